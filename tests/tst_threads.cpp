// SPDX-License-Identifier: MIT
// One engine and one compiled template serving many threads at once: every
// concurrent render must give exactly what the same render gives alone.
#include <torvo/cachingloaderdecorator.h>
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/qtlocalizer.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/template.h>

#include <QtCore/qsavefile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace Torvo;

// The object every render reads, one for all threads.
class Shop : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString secret READ secret CONSTANT)
public:
    [[nodiscard]] QString name() const { return QStringLiteral("Torvo shop"); }
    [[nodiscard]] QString secret() const { return QStringLiteral("s3cr3t"); }
};

namespace {

constexpr int threadCount = 8;
constexpr int rendersPerThread = 500;

/*
 * A page that extends a base and includes a row per item: inheritance with
 * block.super, include in a loop, forloop, cycle, ifchanged, with, filters
 * that escape, a localized number, and, for some contexts, an include of a
 * template that does not exist, which fails the render.
 */
const QHash<QString, QString> &templates()
{
    static const QHash<QString, QString> texts{
            {QStringLiteral("base.html"),
             QStringLiteral("<title>{% block title %}Shop{% endblock %}</title>\n"
                            "{% block content %}{% endblock %}\n"
                            "{% block footer %}<footer>{{ footer|default:\"(c) Torvo\" }}"
                            "</footer>{% endblock %}\n{{ shop.name }}{{ shop.secret }}")},
            {QStringLiteral("row.html"),
             QStringLiteral("<td class=\"c{{ rowclass }}\">{{ item.name|escape }}</td>"
                            "<td>{{ _(item.price) }}</td><td>{{ item.note|linebreaksbr }}</td>")},
            {QStringLiteral("page.html"),
             QStringLiteral("{% extends \"base.html\" %}"
                            "{% block title %}{{ title|upper }} - {{ block.super }}{% endblock %}"
                            "{% block content %}<h1>{{ title }}</h1>\n<table>\n"
                            "{% for item in items %}"
                            "{% ifchanged item.group %}<tr><th>{{ item.group|title }}</th></tr>\n"
                            "{% endifchanged %}"
                            "<tr class=\"{% cycle 'odd' 'even' %}\">"
                            "{% with rowclass=forloop.counter %}{% include \"row.html\" %}"
                            "{% endwith %}<td>{{ forloop.counter }}/{{ forloop.revcounter }}"
                            "{% if forloop.first %} first{% endif %}"
                            "{% if forloop.last %} last{% endif %}</td></tr>\n"
                            "{% empty %}<tr><td>none</td></tr>\n{% endfor %}</table>\n"
                            "{% if broken %}{% include broken %}{% endif %}{% endblock %}")},
    };
    return texts;
}

// The variables of render number n: no two renders of a thread alike.
QVariantHash variables(int n)
{
    static Shop shop;
    QVariantList items;
    for (int i = 0; i < n % 7; ++i) {
        items.append(QVariantHash{
                {QStringLiteral("name"), QStringLiteral("Item <%1> & \"%2\"").arg(n).arg(i)},
                {QStringLiteral("group"), QStringLiteral("group %1").arg((n + i / 2) % 3)},
                {QStringLiteral("price"), (n * 10 + i) * 12.5 + 0.25},
                {QStringLiteral("note"), i % 2 ? QStringLiteral("one\n<two>") : QString()},
        });
    }
    QVariantHash hash{{QStringLiteral("title"), QStringLiteral("Order %1 <b>").arg(n)},
                      {QStringLiteral("items"), items},
                      {QStringLiteral("shop"), QVariant::fromValue<QObject *>(&shop)}};
    if (n % 2)
        hash.insert(QStringLiteral("footer"), QStringLiteral("Page %1").arg(n));
    if (n % 50 == 49)
        hash.insert(QStringLiteral("broken"), QStringLiteral("missing.html"));
    return hash;
}

struct Result
{
    QString output;
    Error error = NoError;
    QString errorString;
    const TemplateImpl *page = nullptr;
};

/*
 * An engine with the standard libraries of the build tree and the templates
 * above behind a caching loader, after one that overrides the base with a
 * base.html that extends it (a theme over an application's templates).
 * Nothing is loaded yet. In a sandbox the shop shows its name only, and a
 * page of more than five items (one in seven) runs out of loop passes; the
 * time limit is there to be checked.
 */
std::unique_ptr<Engine> makeEngine(bool sandboxed)
{
    auto engine = std::make_unique<Engine>();
    if (sandboxed) {
        SandboxPolicy policy;
        policy.allowProperties(&Shop::staticMetaObject, {QStringLiteral("name")});
        policy.setAllowedLibraries({QStringLiteral("torvo_defaulttags"),
                                    QStringLiteral("torvo_loadertags"),
                                    QStringLiteral("torvo_defaultfilters")});
        policy.setIterationLimit(5);
        policy.setTimeLimit(std::chrono::minutes(10));
        engine->setSandboxPolicy(policy);
    }
    engine->setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    auto theme = QSharedPointer<InMemoryTemplateLoader>::create();
    theme->setTemplate(QStringLiteral("base.html"),
                       QStringLiteral("{% extends \"base.html\" %}"
                                      "{% block footer %}{{ block.super }} (theme){% endblock %}"));
    engine->addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(theme));
    auto texts = QSharedPointer<InMemoryTemplateLoader>::create();
    for (auto it = templates().cbegin(); it != templates().cend(); ++it)
        texts->setTemplate(it.key(), it.value());
    engine->addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(texts));
    return engine;
}

// Loads the page, as a server would for each request, and renders it.
Result render(const Engine &engine, const QSharedPointer<AbstractLocalizer> &localizer, int n)
{
    const Template page = engine.loadByName(QStringLiteral("page.html"));
    Context c(variables(n));
    c.setLocalizer(localizer);
    Result result;
    result.output = page->render(&c);
    result.error = c.renderError();
    result.errorString = c.renderErrorString();
    result.page = page.data();
    return result;
}

} // namespace

class tst_Threads : public QObject
{
    Q_OBJECT

private slots:
    void rendersConcurrently_data();
    void rendersConcurrently();
    void rendersSharedData();
    void scriptLibraryLoadsConcurrently();
};

void tst_Threads::rendersConcurrently_data()
{
    QTest::addColumn<bool>("sandboxed");
    QTest::newRow("trusted") << false;
    QTest::newRow("sandboxed") << true;
}

/*
 * Eight threads render 500 different contexts each through one fresh
 * engine: the first renders compile the page, load the libraries and fill
 * the cache concurrently, and every render loads its parent and includes
 * through the cache while the others do. One localizer serves them all.
 * Afterwards the same contexts are rendered one by one with another
 * engine: output and outcome must match for each.
 */
void tst_Threads::rendersConcurrently()
{
    QFETCH(bool, sandboxed);
    const QSharedPointer<AbstractLocalizer> german
            = QSharedPointer<QtLocalizer>::create(QLocale(QLocale::German, QLocale::Germany));

    const std::unique_ptr<Engine> shared = makeEngine(sandboxed);
    std::vector<Result> concurrent(threadCount * rendersPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rendersPerThread; ++i) {
                const int n = t * rendersPerThread + i;
                concurrent[n] = render(*shared, german, n);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const std::unique_ptr<Engine> alone = makeEngine(sandboxed);
    std::set<const TemplateImpl *> pages;
    int failed = 0;
    for (int n = 0; n < int(concurrent.size()); ++n) {
        const Result expected = render(*alone, german, n);
        const Result &got = concurrent[n];
        QCOMPARE(got.output, expected.output);
        QCOMPARE(got.error, expected.error);
        QCOMPARE(got.errorString, expected.errorString);
        pages.insert(got.page);
        failed += got.error != NoError;
    }
    // The renders that include a missing template fail, the others succeed;
    // in the sandbox so do those with too many items.
    if (sandboxed)
        QVERIFY(failed > threadCount * rendersPerThread / 7);
    else
        QCOMPARE(failed, threadCount * rendersPerThread / 50);
    // All of them rendered the one page the cache kept.
    QCOMPARE(pages.size(), size_t(1));
    // What a render looks like, to be sure that the comparison compares
    // something: the localized price, the escaping, the loop.
    const QString sample = concurrent[19].output;
    QVERIFY2(sample.contains(QStringLiteral("<td>2.375,25</td>")), qPrintable(sample));
    QVERIFY2(sample.contains(QStringLiteral("Item &lt;19&gt; &amp; &quot;1&quot;")),
             qPrintable(sample));
    QVERIFY2(sample.contains(QStringLiteral("<tr class=\"even\"><td class=\"c2\">")),
             qPrintable(sample));
    QVERIFY2(sample.contains(QStringLiteral("ORDER 19 &lt;B&gt; - Shop")), qPrintable(sample));
    QVERIFY2(sample.contains(QStringLiteral("<footer>Page 19</footer> (theme)")), qPrintable(sample));
    QVERIFY2(sample.endsWith(sandboxed ? QStringLiteral("Torvo shop")
                                       : QStringLiteral("Torvo shops3cr3t")),
             qPrintable(sample));
}

/*
 * Eight threads render one hash at once, as a server renders data it holds
 * for every request: loops over its lists (rows that are one list, and rows
 * of their own), parts of their items through filters, with and cycle
 * storing values over the names read. Every render must give what the
 * render gives alone.
 */
void tst_Threads::rendersSharedData()
{
    const std::unique_ptr<Engine> engine = makeEngine(false);
    const Template page = engine->newTemplate(
            QStringLiteral("{% for row in table %}<tr class=\"{% cycle 'a' 'b' as table %}\">"
                           "{% for c in row %}<td{% if forloop.last %} class=\"end\"{% endif %}>"
                           "{{ c }}</td>{% endfor %}</tr>{% endfor %}\n"
                           "{% for user in users %}{% with name=user.name %}{{ name|lower }} "
                           "{{ user.email|upper }} {{ user.tags|join:',' }} "
                           "{% for t in user.tags %}{{ t|length }}{% endfor %}{% endwith %}\n"
                           "{% endfor %}{{ table }}"),
            QStringLiteral("shared"));
    QCOMPARE(page->error(), NoError);

    const QVariantList sharedRow{1, 2, 3};
    QVariantList table;
    QVariantList users;
    for (int i = 0; i < 50; ++i) {
        table.append(i % 2 ? QVariant(sharedRow) : QVariant(QVariantList{i, i + 1}));
        users.append(QVariantHash{
                {QStringLiteral("name"), QStringLiteral("User <%1>").arg(i)},
                {QStringLiteral("email"), QStringLiteral("u%1@example.org").arg(i)},
                {QStringLiteral("tags"), QVariantList{QStringLiteral("t%1").arg(i),
                                                      QStringLiteral("tag")}}});
    }
    const QVariantHash shared{{QStringLiteral("table"), table},
                              {QStringLiteral("users"), users}};

    Context alone(shared);
    const QString expected = page->render(&alone);
    QVERIFY2(expected.contains(QStringLiteral("<td class=\"end\">3</td></tr>")),
             qPrintable(expected));
    QVERIFY2(expected.contains(QStringLiteral("user &lt;7&gt; U7@EXAMPLE.ORG t7,tag 23")),
             qPrintable(expected));

    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                Context c(shared);
                if (page->render(&c) != expected)
                    ++differing;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(differing.load(), 0);
}

namespace {

void writeFile(const QString &path, const QString &text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // Written aside and renamed into place: a thread reading the file sees
    // the old text or the new one, never a part.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    QVERIFY(file.commit());
}

} // namespace

/*
 * Eight threads compile templates that load one JavaScript library through
 * one engine: templates made from text, and a template file behind a
 * caching loader that reloads it, which the threads keep rewriting (in two
 * versions of different sizes that render alike), so that it is compiled
 * again and again while other threads compile and render. Every template
 * gets tags and filters of its own and renders what one thread alone gets.
 */
void tst_Threads::scriptLibraryLoadsConcurrently()
{
#ifndef TORVO_HAVE_SCRIPTABLETAGS
    QSKIP("The scriptable-tags plugin is not built.");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("vx6/torvo/shared.qs")), QStringLiteral(R"JS(
Library.addFilter("within", function (input, name) {
    return Library.markSafe("<" + name + ">" + Library.escape(input) + "</" + name + ">");
});
Library.addSimpleTag("sum", function (a, b) { return a + b; });
Library.addBlockTag("times", "endtimes", function (body, count) {
    var out = ""; while (count-- > 0) out += body(); return Library.markSafe(out);
});
)JS"));
    const QString text = QStringLiteral("{% load shared %}{{ n|within:'b' }} {% sum n n %} "
                                        "{% times 2 %}{{ n|within:'i' }};{% endtimes %}");
    const QString pagePath = dir.filePath(QStringLiteral("templates/page.html"));
    const auto writePage = [&](int version) {
        writeFile(pagePath, QStringLiteral("{# version %1 #}").arg(version).repeated(version % 2 + 1)
                                    + text);
    };
    writePage(0);

    Engine engine;
    engine.setPluginPaths({dir.path(), QStringLiteral(TORVO_PLUGIN_PATH)});
    engine.addDefaultLibrary(QStringLiteral("torvo_scriptabletags"));
    auto files = QSharedPointer<FileSystemTemplateLoader>::create();
    files->setTemplateDirs({dir.filePath(QStringLiteral("templates"))});
    auto cache = QSharedPointer<CachingLoaderDecorator>::create(files);
    cache->setReloadChanged(true);
    cache->setReloadInterval(0);
    engine.addTemplateLoader(cache);

    const auto render = [](const Template &t, int n) {
        Context c(QVariantHash{{QStringLiteral("n"), n}});
        const QString output = t->render(&c);
        return t->error() != NoError ? t->errorString()
                : c.renderError() != NoError ? c.renderErrorString() : output;
    };
    const auto expected = [](int n) {
        return QStringLiteral("<b>%1</b> %2 <i>%1</i>;<i>%1</i>;").arg(n).arg(2 * n);
    };

    constexpr int rounds = 40;
    std::atomic<int> version{0};
    QList<QStringList> failures(threadCount);
    // Every page a thread got, kept so that no two share an address.
    QList<QList<Template>> pages(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const int n = t * rounds + i;
                const QString compiled = render(engine.newTemplate(text, QStringLiteral("t")), n);
                if (compiled != expected(n))
                    failures[t].append(compiled);
                if (i % 4 == t % 4)
                    writePage(++version);
                pages[t].append(engine.loadByName(QStringLiteral("page.html")));
                const QString loaded = render(pages[t].constLast(), n);
                if (loaded != expected(n))
                    failures[t].append(loaded);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const QStringList &failed : std::as_const(failures))
        QCOMPARE(failed, QStringList());
    // The page was compiled again while the threads ran.
    std::set<const TemplateImpl *> compiled;
    for (const QList<Template> &got : std::as_const(pages)) {
        for (const Template &page : got)
            compiled.insert(page.data());
    }
    QVERIFY2(compiled.size() > 1, "the page was never reloaded");
#endif
}

QTEST_GUILESS_MAIN(tst_Threads)
#include "tst_threads.moc"
