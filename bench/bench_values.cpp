// SPDX-License-Identifier: MIT
// The steps every rendered variable takes: escaping on output, the first
// name part from the context's scopes, and every further part through
// MetaType::lookup on hashes, lists and QObject properties.
#include <torvo/context.h>
#include <torvo/metatype.h>
#include <torvo/outputstream.h>

#include <QtCore/qobject.h>

#include <benchmark/benchmark.h>

namespace {

// About 1000 characters of text, with or without a character to escape in
// every sentence.
QString escapeInput(bool withSpecials)
{
    const QString sentence = withSpecials
            ? QStringLiteral("Tom & <Jerry> say \"hi\" to O'Brien in the garden. ")
            : QStringLiteral("Tom and Jerry say hello to Brian in the old garden. ");
    QString text;
    while (text.size() < 1000)
        text += sentence;
    return text;
}

void escape(benchmark::State &state, bool withSpecials)
{
    const Torvo::OutputStream stream;
    const QString input = escapeInput(withSpecials);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.escape(input));
    state.SetItemsProcessed(state.iterations() * input.size());
    state.counters["chars"] = double(input.size());
}
BENCHMARK_CAPTURE(escape, plain_text, false);
BENCHMARK_CAPTURE(escape, with_specials, true);

// A name held by the outermost of depth scopes, each holding a few other
// names, looked up from the innermost.
void contextLookup(benchmark::State &state)
{
    const auto depth = int(state.range(0));
    Torvo::Context c({{QStringLiteral("user"), QStringLiteral("Ada")}});
    for (int i = 1; i < depth; ++i) {
        c.push();
        c.insert(QStringLiteral("item"), i);
        c.insert(QStringLiteral("forloop"), i);
    }
    const QString name = QStringLiteral("user");
    for (auto _ : state)
        benchmark::DoNotOptimize(c.lookup(name));
}
BENCHMARK(contextLookup)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void metaTypeLookup(benchmark::State &state, const QVariant &object, const QString &property)
{
    if (!Torvo::MetaType::lookup(object, property).isValid()) {
        state.SkipWithError("the lookup finds nothing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Torvo::MetaType::lookup(object, property));
}

QVariant userHash()
{
    return QVariantHash{{QStringLiteral("name"), QStringLiteral("Ada")},
                        {QStringLiteral("email"), QStringLiteral("ada@example.com")},
                        {QStringLiteral("score"), 42}};
}

QVariant numberList()
{
    QVariantList list;
    for (int i = 0; i < 10; ++i)
        list.append(i);
    return list;
}

class User : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int score READ score CONSTANT)
public:
    [[nodiscard]] QString name() const { return QStringLiteral("Ada"); }
    [[nodiscard]] int score() const { return 42; }
};

QVariant userObject()
{
    static User user;
    return QVariant::fromValue<QObject *>(&user);
}

BENCHMARK_CAPTURE(metaTypeLookup, hash, userHash(), QStringLiteral("email"));
BENCHMARK_CAPTURE(metaTypeLookup, list_index, numberList(), QStringLiteral("7"));
BENCHMARK_CAPTURE(metaTypeLookup, qobject_property, userObject(), QStringLiteral("score"));

} // namespace

BENCHMARK_MAIN();

#include "bench_values.moc"
