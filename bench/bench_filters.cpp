// SPDX-License-Identifier: MIT
// Filter expressions resolved in a context: a name alone, and the same name
// through a chain of four filters from torvo_defaultfilters. Then filters
// on hostile inputs of growing size (the argument): the time per input
// should grow with its size, not with its square.
#include "workloads.h"

#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filterexpression.h>
#include <torvo/parser.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

// Set in main once the engine exists; the benchmarks run inside main, so the pointer stays valid
// while they read it.
const Torvo::Engine *filterEngine = nullptr;

void resolve(benchmark::State &state, const QString &expression)
{
    Torvo::TemplateImpl t(filterEngine);
    try {
        // A parser over no tokens, used only to parse the expression. A Torvo::Exception thrown
        // while parsing or resolving skips the benchmark with its message.
        Torvo::Parser parser({}, &t);
        const Torvo::FilterExpression fe(expression, &parser);
        // The name has a space for cut to remove, and at 19 characters it is longer than
        // truncatechars:12 keeps.
        Torvo::Context c({{QStringLiteral("user"),
                           QVariantHash{{QStringLiteral("name"),
                                         QStringLiteral("Ada Lovelace & <Co>")}}}});
        for (auto _ : state)
            benchmark::DoNotOptimize(fe.resolve(&c));
    } catch (const Torvo::Exception &e) {
        state.SkipWithError(e.message().toUtf8().constData());
    }
}

// value made by make(state.range(0)) as v, through expression.
void hostile(benchmark::State &state, const QString &expression, QVariant (*make)(qsizetype))
{
    Torvo::TemplateImpl t(filterEngine);
    try {
        Torvo::Parser parser({}, &t);
        const Torvo::FilterExpression fe(expression, &parser);
        Torvo::Context c({{QStringLiteral("v"), make(qsizetype(state.range(0)))}});
        for (auto _ : state)
            benchmark::DoNotOptimize(fe.resolve(&c));
        // Records the input size so that Complexity() can fit the time against it across the
        // registered sizes.
        state.SetComplexityN(state.range(0));
    } catch (const Torvo::Exception &e) {
        state.SkipWithError(e.message().toUtf8().constData());
    }
}

QVariant bracketedUrl(qsizetype n)
{
    return QString(n, QLatin1Char('(')) + QStringLiteral("http://example.com/")
            + QString(n, QLatin1Char(')'));
}

QVariant accented(qsizetype n)
{
    return QString(n, QChar(0xe9));
}

QVariant decomposed(qsizetype n)
{
    // Each repetition is a base letter plus a combining accent, two UTF-16 units, so n = 100000
    // gives 200000 units.
    return QStringLiteral("e\u0301").repeated(n);
}

QVariant nestedList(qsizetype depth)
{
    QVariantList list{QStringLiteral("item")};
    // Each pass wraps the list one level deeper: depth 3 gives [item, [item, [item]]], and depth 1
    // or less gives the flat [item].
    for (qsizetype i = 1; i < depth; ++i)
        list = QVariantList{QStringLiteral("item"), list};
    return list;
}

void registerHostile(const char *name, const QString &expression, QVariant (*make)(qsizetype),
                     qsizetype smallest)
{
    // RangeMultiplier(2) makes the sizes smallest, 2×, 4× and 8× smallest, for example 10000 to
    // 80000 for urlize. Complexity() then reports the fitted growth order.
    benchmark::RegisterBenchmark(name, hostile, expression, make)
            ->RangeMultiplier(2)
            ->Range(smallest, 8 * smallest)
            ->Complexity()
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    filterEngine = engine.get();
    benchmark::RegisterBenchmark("resolve/no_filter", resolve, QStringLiteral("user.name"));
    benchmark::RegisterBenchmark("resolve/filter_chain", resolve,
                                 QStringLiteral("user.name|lower|cut:\" \"|truncatechars:12|upper"));
    // The smallest size differs per filter: 10000 brackets, 100000 characters, or 250 levels of
    // nesting.
    registerHostile("hostile/urlize_brackets", QStringLiteral("v|urlize"), bracketedUrl, 10000);
    registerHostile("hostile/slugify_accented", QStringLiteral("v|slugify"), accented, 100000);
    registerHostile("hostile/truncatechars_combining", QStringLiteral("v|truncatechars:9"),
                    decomposed, 100000);
    registerHostile("hostile/unordered_list_depth", QStringLiteral("v|unordered_list"), nestedList,
                    250);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
