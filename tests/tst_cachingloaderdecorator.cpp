// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/cachingloaderdecorator.h>
#include <torvo/exception.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/inmemorytemplateloader.h>

#include <QtTest/QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Torvo;

namespace {

using MediaUri = std::pair<QString, QString>;

// A loader that counts its loads and makes a template of any name it is
// told to have; other names give an empty result, or an exception.
class CountingLoader : public AbstractTemplateLoader
{
public:
    // Every call is counted, including those that throw or find nothing. The engine is only used
    // for a known name, so a cache hit can pass nullptr.
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        ++loads;
        if (throwing)
            throw Exception(SyntaxError, QStringLiteral("broken"));
        if (!names.contains(name))
            return {};
        return engine->newTemplate(name, name);
    }
    // A fixed prefix paired with the file name shows that the decorator forwards the call
    // unchanged.
    MediaUri getMediaUri(const QString &fileName) const override
    {
        return {QStringLiteral("/media/"), fileName};
    }
    // Reads names live, so changing names later changes the answer, which shows the decorator does
    // not answer from its cache.
    bool canLoadTemplate(const QString &name) const override { return names.contains(name); }

    QStringList names;
    bool throwing = false;
    // Mutable because loadByName is const, and atomic because concurrentLoads calls it from eight
    // threads at once.
    mutable std::atomic<int> loads{0};
};

// The templates of the reload tests, and the output of «child.html».
const QHash<QString, QByteArray> siteFiles{
        {QStringLiteral("base.html"), "B1 {% block c %}{% endblock %}"},
        {QStringLiteral("layout.html"),
         "{% extends 'base.html' %}{% block c %}L1 {% block d %}{% endblock %}{% endblock %}"},
        {QStringLiteral("child.html"),
         "{% extends 'layout.html' %}{% block d %}C1 {% include 'inc.html' %}{% endblock %}"},
        {QStringLiteral("inc.html"), "I1"},
        {QStringLiteral("other.html"), "O1"}};
// base.html writes "B1 ", layout.html fills block c with "L1 ", and child.html fills block d with
// "C1 " followed by inc.html's "I1".
const QString siteOutput = QStringLiteral("B1 L1 C1 I1");

// Files keep a fixed time, so a rewrite can keep it ("unchanged") or move it one hour later
// (laterTime).
const QDateTime loadedTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
const QDateTime laterTime = loadedTime.addSecs(3600);

// Writes a file and gives it the modification time modified.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    // Truncate, so that shorter content leaves none of the old bytes behind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Written out first, or closing the file would set the time again.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Every site file gets loadedTime, so the rows of reload_data start from one known state.
void writeSiteFiles(const QTemporaryDir &dir)
{
    for (auto it = siteFiles.cbegin(); it != siteFiles.cend(); ++it)
        writeFile(dir.filePath(it.key()), it.value(), loadedTime);
}

// An engine with the standard libraries over a decorator over dir's files.
struct Site
{
    // Only the decorator is added to the engine, so every engine load passes through the cache;
    // files is kept so tests can change its directories.
    explicit Site(const QString &dir)
        : files(QSharedPointer<FileSystemTemplateLoader>::create())
        , cache(QSharedPointer<CachingLoaderDecorator>::create(files))
    {
        engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
        files->setTemplateDirs({dir});
        engine.addTemplateLoader(cache);
    }

    // The returned template is rendered even when loading failed, so the output and the error
    // together show what an include left behind.
    [[nodiscard]] QString render(const QString &name, QString *error = nullptr)
    {
        const Template t = engine.loadByName(name);
        Context c;
        const QString output = t->render(&c);
        if (error)
            *error = t->errorString();
        return output;
    }

    Engine engine;
    QSharedPointer<FileSystemTemplateLoader> files;
    QSharedPointer<CachingLoaderDecorator> cache;
};

} // namespace

// The first group runs against CountingLoader directly; the reload group uses real files through
// Site.
class TestCachingLoaderDecorator : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sameTemplateOnHit();
    void emptyResultsCached();
    void clear();
    void exceptionNotCached();
    void passesQueriesThrough();
    void nullLoader();
    void throughEngine();
    void concurrentLoads();

    void reload_data();
    void reload();
    void reloadInterval();
    void reloadOffByDefault();
    void sourcesOfOneName();

private:
    std::unique_ptr<Engine> engine;
    QSharedPointer<CountingLoader> wrapped;
};

// Runs before each test function: a new engine with no default libraries, and a loader that knows
// only "page" and has counted no loads.
void TestCachingLoaderDecorator::init()
{
    engine = std::make_unique<Engine>();
    // An empty list removes every default library and adds none.
    useTestLibraries(*engine, {});
    wrapped = QSharedPointer<CountingLoader>::create();
    wrapped->names = QStringList{QStringLiteral("page")};
}

void TestCachingLoaderDecorator::sameTemplateOnHit()
{
    CachingLoaderDecorator cache(wrapped);
    QVERIFY(cache.isEmpty());

    const Template first = cache.loadByName(QStringLiteral("page"), engine.get());
    QVERIFY(first);
    // The same Template handle is returned, not a second compiled one.
    QCOMPARE(cache.loadByName(QStringLiteral("page"), engine.get()), first);
    // A hit does not need the engine.
    QCOMPARE(cache.loadByName(QStringLiteral("page"), nullptr), first);
    // Three lookups, one load: only the first reached the wrapped loader.
    QCOMPARE(wrapped->loads.load(), 1);
    QCOMPARE(cache.size(), 1);
    QVERIFY(!cache.isEmpty());
}

void TestCachingLoaderDecorator::emptyResultsCached()
{
    CachingLoaderDecorator cache(wrapped);
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    // A missing name is cached as well, so the second miss does not reach the wrapped loader.
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    QCOMPARE(wrapped->loads.load(), 1);

    // Even once the wrapped loader has the name.
    wrapped->names << QStringLiteral("none");
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    // The cached miss still stands, and the wrapped loader is not asked again.
    QCOMPARE(wrapped->loads.load(), 1);

    (void)cache.loadByName(QStringLiteral("page"), engine.get());
    // The size counts cached misses: "none" and "page" make 2.
    QCOMPARE(cache.size(), 2);
}

void TestCachingLoaderDecorator::clear()
{
    CachingLoaderDecorator cache(wrapped);
    const Template first = cache.loadByName(QStringLiteral("page"), engine.get());
    (void)cache.loadByName(QStringLiteral("none"), engine.get());
    QCOMPARE(cache.size(), 2);

    cache.clear();
    QCOMPARE(cache.size(), 0);
    QVERIFY(cache.isEmpty());
    const Template second = cache.loadByName(QStringLiteral("page"), engine.get());
    // Three loads: "page" and "none" before clear(), then "page" again afterwards.
    QCOMPARE(wrapped->loads.load(), 3);
    QVERIFY(second);
    // After clear() the template is compiled again, so the handle differs.
    QVERIFY(second != first);
}

void TestCachingLoaderDecorator::exceptionNotCached()
{
    CachingLoaderDecorator cache(wrapped);
    wrapped->throwing = true;
    QVERIFY_THROWS_EXCEPTION(Exception,
                             (void)cache.loadByName(QStringLiteral("page"), engine.get()));
    QVERIFY(cache.isEmpty());

    wrapped->throwing = false;
    QVERIFY(cache.loadByName(QStringLiteral("page"), engine.get()));
    // Two loads: the one that threw and the one that succeeded, which shows the failure was not
    // remembered as a miss.
    QCOMPARE(wrapped->loads.load(), 2);
}

void TestCachingLoaderDecorator::passesQueriesThrough()
{
    CachingLoaderDecorator cache(wrapped);
    QVERIFY(cache.canLoadTemplate(QStringLiteral("page")));
    QVERIFY(!cache.canLoadTemplate(QStringLiteral("other")));
    // canLoadTemplate() asks the wrapped loader every time, not the cache.
    (void)cache.loadByName(QStringLiteral("page"), engine.get());
    wrapped->names.clear();
    // The name is cached, yet the answer follows the wrapped loader's current names.
    QVERIFY(!cache.canLoadTemplate(QStringLiteral("page")));
    QCOMPARE(cache.getMediaUri(QStringLiteral("a.png")),
             MediaUri(QStringLiteral("/media/"), QStringLiteral("a.png")));

    // Over a file-system loader, its media answers.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("t/img")));
    QFile file(dir.filePath(QStringLiteral("t/img/a.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    auto files = QSharedPointer<FileSystemTemplateLoader>::create();
    files->setTemplateDirs({dir.path()});
    files->setTheme(QStringLiteral("t"));
    CachingLoaderDecorator overFiles(files);
    // A media file resolves under the theme directory, "<dir>/t/", with the relative name kept as
    // the second part.
    QCOMPARE(overFiles.getMediaUri(QStringLiteral("img/a.png")),
             MediaUri(dir.path() + QStringLiteral("/t/"), QStringLiteral("img/a.png")));
    // A missing media file gives an empty pair.
    QCOMPARE(overFiles.getMediaUri(QStringLiteral("img/b.png")), MediaUri());
}

// A decorator around no loader has nothing to offer and caches nothing.
void TestCachingLoaderDecorator::nullLoader()
{
    CachingLoaderDecorator cache(nullptr);
    QVERIFY(!cache.canLoadTemplate(QStringLiteral("page")));
    QVERIFY(cache.loadByName(QStringLiteral("page"), engine.get()).isNull());
    QCOMPARE(cache.getMediaUri(QStringLiteral("a.png")), MediaUri());
    QVERIFY(cache.isEmpty());
}

// Changes to the wrapped loader's texts are seen only after clear().
void TestCachingLoaderDecorator::throughEngine()
{
    auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
    memory->setTemplate(QStringLiteral("page"), QStringLiteral("old {{ x }}"));
    auto cache = QSharedPointer<CachingLoaderDecorator>::create(memory);
    engine->addTemplateLoader(cache);

    Context context({{QStringLiteral("x"), 1}});
    // The first load compiles "old {{ x }}" with x = 1.
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("old 1"));
    memory->setTemplate(QStringLiteral("page"), QStringLiteral("new {{ x }}"));
    // The source changed, but the cache still returns the template it compiled before.
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("old 1"));
    cache->clear();
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("new 1"));

    // When no loader has the name, the engine returns a template that carries the not-found error.
    QCOMPARE(engine->loadByName(QStringLiteral("none"))->errorString(),
             QStringLiteral("Template not found, none"));
}

/*
 * Threads that ask for one name at once, the cache still empty, all get the
 * template that the cache keeps, and later loads get it without asking the
 * wrapped loader again.
 */
void TestCachingLoaderDecorator::concurrentLoads()
{
    CachingLoaderDecorator cache(wrapped);
    constexpr int threadCount = 8;
    std::vector<Template> loaded(threadCount);
    // Each thread decrements the counter and spins until it reaches zero, so all of them ask
    // together while the cache is still empty.
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the misses meet.
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            // Each thread writes only its own slot, so the results need no lock.
            loaded[t] = cache.loadByName(QStringLiteral("page"), engine.get());
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const int loads = wrapped->loads.load();
    // Misses that meet may each reach the wrapped loader, so from one to eight loads are allowed;
    // only one template may be kept.
    QVERIFY(loads >= 1 && loads <= threadCount);
    QCOMPARE(cache.size(), 1);
    const Template kept = cache.loadByName(QStringLiteral("page"), engine.get());
    for (const Template &t : loaded)
        QCOMPARE(t, kept);
    // The final lookup is a hit and adds no load.
    QCOMPARE(wrapped->loads.load(), loads);
}

/*
 * A change to one file of «child.html» extends «layout.html» extends
 * «base.html», the child including «inc.html», seen on the next render of
 * the child: the changed template and those depending on it are compiled
 * again, the others not.
 */
void TestCachingLoaderDecorator::reload_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addColumn<bool>("laterTime");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("recompiled");

    const QString child = QStringLiteral("child.html");
    const QString layout = QStringLiteral("layout.html");
    const QString base = QStringLiteral("base.html");
    const QString inc = QStringLiteral("inc.html");
    // Only the child changed, so only the child is compiled again.
    QTest::newRow("child") << child
                           << QByteArray("{% extends 'layout.html' %}{% block d %}C2 "
                                         "{% include 'inc.html' %}{% endblock %}")
                           << true << QStringLiteral("B1 L1 C2 I1") << QString()
                           << QStringList{child};
    // A changed parent is compiled again along with the child that extends it.
    QTest::newRow("parent")
            << layout
            << QByteArray("{% extends 'base.html' %}{% block c %}L2 {% block d %}{% endblock %}"
                          "{% endblock %}")
            << true << QStringLiteral("B1 L2 C1 I1") << QString() << QStringList{child, layout};
    QTest::newRow("grandparent") << base << QByteArray("B2 {% block c %}{% endblock %}") << true
                                 << QStringLiteral("B2 L1 C1 I1") << QString()
                                 << QStringList{child, layout, base};
    // A changed include brings back the child that includes it, but not the templates the child
    // extends.
    QTest::newRow("include") << inc << QByteArray("I2") << true << QStringLiteral("B1 L1 C1 I2")
                             << QString() << QStringList{child, inc};
    // "I22" is kept at loadedTime, so only the size differs from "I1"; that is enough to be seen.
    QTest::newRow("size only") << inc << QByteArray("I22") << false
                               << QStringLiteral("B1 L1 C1 I22") << QString()
                               << QStringList{child, inc};
    // Same content with a later time: base.html and every template above it are compiled again,
    // and the output is unchanged.
    QTest::newRow("time only") << base << siteFiles.value(base) << true << siteOutput << QString()
                               << QStringList{child, layout, base};
    // The same size and time: a change that cannot be seen.
    QTest::newRow("unchanged") << inc << QByteArray("I3") << false << siteOutput << QString()
                               << QStringList();
    // The include fails while rendering, so the output stops after "C1 " and the error names both
    // templates.
    QTest::newRow("include removed")
            << inc << QByteArray() << false << QStringLiteral("B1 L1 C1 ")
            << QStringLiteral("Template child.html cannot include inc.html: Template not found, "
                              "inc.html")
            << QStringList{child, inc};
}

void TestCachingLoaderDecorator::reload()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, laterTime);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QStringList, recompiled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSiteFiles(dir);
    Site site(dir.path());
    // Reload is on, and with an interval of 0 every load checks the file.
    site.cache->setReloadChanged(true);
    site.cache->setReloadInterval(0);
    // Handles from before the change, compared by identity afterwards to find what was compiled
    // again.
    QHash<QString, Template> before;
    for (const QString &name : siteFiles.keys())
        before.insert(name, site.engine.loadByName(name));
    QCOMPARE(site.render(QStringLiteral("child.html")), siteOutput);

    if (content.isEmpty()) {
        QVERIFY(QFile::remove(dir.filePath(file)));
    } else {
        // ::laterTime names the global time, which the fetched bool laterTime hides.
        writeFile(dir.filePath(file), content, laterTime ? ::laterTime : loadedTime);
    }

    QString renderError;
    QCOMPARE(site.render(QStringLiteral("child.html"), &renderError), output);
    QCOMPARE(renderError, error);
    QStringList compiledAgain;
    for (const QString &name : siteFiles.keys()) {
        // A template counts as compiled again when the engine now returns a different handle for
        // it.
        if (site.engine.loadByName(name) != before.value(name))
            compiledAgain.append(name);
    }
    // Both lists are sorted, since siteFiles.keys() comes in hash order.
    compiledAgain.sort();
    recompiled.sort();
    QCOMPARE(compiledAgain, recompiled);
}

// A file is looked at no more than once per interval: with a long one, a
// change waits; with none, it is seen at once.
void TestCachingLoaderDecorator::reloadInterval()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSiteFiles(dir);
    Site site(dir.path());
    // Reloading is checked at most once per interval; the default interval is 1000.
    QCOMPARE(site.cache->reloadInterval(), 1000);
    site.cache->setReloadChanged(true);
    site.cache->setReloadInterval(3600 * 1000);
    QCOMPARE(site.render(QStringLiteral("child.html")), siteOutput);

    writeFile(dir.filePath(QStringLiteral("inc.html")), "I2", laterTime);
    // Within the long interval the file is not looked at, so the old include still renders.
    QCOMPARE(site.render(QStringLiteral("child.html")), siteOutput);
    site.cache->setReloadInterval(0);
    // With an interval of 0 the next load looks at the file and sees "I2".
    QCOMPARE(site.render(QStringLiteral("child.html")), QStringLiteral("B1 L1 C1 I2"));
}

void TestCachingLoaderDecorator::reloadOffByDefault()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSiteFiles(dir);
    Site site(dir.path());
    // Reloading is off unless setReloadChanged(true) is called, whatever the interval.
    QVERIFY(!site.cache->reloadChanged());
    site.cache->setReloadInterval(0);
    const Template child = site.engine.loadByName(QStringLiteral("child.html"));
    QCOMPARE(site.render(QStringLiteral("child.html")), siteOutput);

    writeFile(dir.filePath(QStringLiteral("inc.html")), "I2", laterTime);
    QCOMPARE(site.render(QStringLiteral("child.html")), siteOutput);
    // Even with an interval of 0 the cached handle is kept, because reloading is off.
    QCOMPARE(site.engine.loadByName(QStringLiteral("child.html")), child);
    // What a template extends or includes by a literal name is known.
    QCOMPARE(child->templateDependencies(), QStringList({QStringLiteral("layout.html"),
                                                         QStringLiteral("inc.html")}));
}

/*
 * The templates of one name that extend each other from three directories
 * are cached apart, each once, whichever template extends them (the
 * counts are Django's); a change of the one further down is seen.
 */
void TestCachingLoaderDecorator::sourcesOfOneName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray overriding = "{% extends 'recursive.html' %}{% block content %}"
                                  "{{ block.super }} %1{% endblock %}";
    QStringList dirs;
    // The directories are searched in this order: fs, then fs2, then fs3.
    for (const char *name : {"fs", "fs2", "fs3"}) {
        dirs.append(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(QDir().mkpath(dirs.constLast()));
    }
    writeFile(dirs.at(0) + QStringLiteral("/recursive.html"),
              QByteArray(overriding).replace("%1", "fs/recursive"), loadedTime);
    writeFile(dirs.at(0) + QStringLiteral("/other-recursive.html"),
              "{% extends 'recursive.html' %}", loadedTime);
    writeFile(dirs.at(1) + QStringLiteral("/recursive.html"),
              QByteArray(overriding).replace("%1", "fs2/recursive"), loadedTime);
    writeFile(dirs.at(2) + QStringLiteral("/recursive.html"),
              "{% block content %}fs3/recursive{% endblock %}", loadedTime);
    // Site starts on dir.path(), then its file loader is switched to the three directories.
    Site site(dir.path());
    site.files->setTemplateDirs(dirs);
    site.cache->setReloadChanged(true);
    site.cache->setReloadInterval(0);

    // fs3's block comes first, then fs2 and fs each append theirs after block.super, nearest
    // source last.
    const QString output = QStringLiteral("fs3/recursive fs2/recursive fs/recursive");
    QCOMPARE(site.render(QStringLiteral("recursive.html")), output);
    // One entry per source: each of the three recursive.html files is cached apart.
    QCOMPARE(site.cache->size(), 3);
    // The name resolves to the first directory's file, by its canonical path.
    QCOMPARE(site.engine.loadByName(QStringLiteral("recursive.html"))->origin(),
             QFileInfo(dirs.at(0) + QStringLiteral("/recursive.html")).canonicalFilePath());
    QCOMPARE(site.render(QStringLiteral("other-recursive.html")), output);
    // Only other-recursive.html is new; the three recursive.html entries are reused.
    QCOMPARE(site.cache->size(), 4);

    writeFile(dirs.at(1) + QStringLiteral("/recursive.html"),
              QByteArray(overriding).replace("%1", "fs2/changed"), laterTime);
    // fs2's file is further down the chain, yet its change still reaches a template that extends
    // the name.
    QCOMPARE(site.render(QStringLiteral("other-recursive.html")),
             QStringLiteral("fs3/recursive fs2/changed fs/recursive"));
}

// Creates a QCoreApplication, with no GUI, and runs every private slot above.
QTEST_GUILESS_MAIN(TestCachingLoaderDecorator)
#include "tst_cachingloaderdecorator.moc"
