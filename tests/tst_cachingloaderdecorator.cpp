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
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        ++loads;
        if (throwing)
            throw Exception(SyntaxError, QStringLiteral("broken"));
        if (!names.contains(name))
            return {};
        return engine->newTemplate(name, name);
    }
    MediaUri getMediaUri(const QString &fileName) const override
    {
        return {QStringLiteral("/media/"), fileName};
    }
    bool canLoadTemplate(const QString &name) const override { return names.contains(name); }

    QStringList names;
    bool throwing = false;
    mutable std::atomic<int> loads{0};
};

} // namespace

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

private:
    std::unique_ptr<Engine> engine;
    QSharedPointer<CountingLoader> wrapped;
};

void TestCachingLoaderDecorator::init()
{
    engine = std::make_unique<Engine>();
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
    QCOMPARE(cache.loadByName(QStringLiteral("page"), engine.get()), first);
    // A hit does not need the engine.
    QCOMPARE(cache.loadByName(QStringLiteral("page"), nullptr), first);
    QCOMPARE(wrapped->loads.load(), 1);
    QCOMPARE(cache.size(), 1);
    QVERIFY(!cache.isEmpty());
}

void TestCachingLoaderDecorator::emptyResultsCached()
{
    CachingLoaderDecorator cache(wrapped);
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    QCOMPARE(wrapped->loads.load(), 1);

    // Even once the wrapped loader has the name.
    wrapped->names << QStringLiteral("none");
    QVERIFY(cache.loadByName(QStringLiteral("none"), engine.get()).isNull());
    QCOMPARE(wrapped->loads.load(), 1);

    (void)cache.loadByName(QStringLiteral("page"), engine.get());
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
    QCOMPARE(wrapped->loads.load(), 3);
    QVERIFY(second);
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
    QCOMPARE(overFiles.getMediaUri(QStringLiteral("img/a.png")),
             MediaUri(dir.path() + QStringLiteral("/t/"), QStringLiteral("img/a.png")));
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
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("old 1"));
    memory->setTemplate(QStringLiteral("page"), QStringLiteral("new {{ x }}"));
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("old 1"));
    cache->clear();
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context), QStringLiteral("new 1"));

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
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the misses meet.
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            loaded[t] = cache.loadByName(QStringLiteral("page"), engine.get());
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const int loads = wrapped->loads.load();
    QVERIFY(loads >= 1 && loads <= threadCount);
    QCOMPARE(cache.size(), 1);
    const Template kept = cache.loadByName(QStringLiteral("page"), engine.get());
    for (const Template &t : loaded)
        QCOMPARE(t, kept);
    QCOMPARE(wrapped->loads.load(), loads);
}

QTEST_GUILESS_MAIN(TestCachingLoaderDecorator)
#include "tst_cachingloaderdecorator.moc"
