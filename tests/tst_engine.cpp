// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/abstracttemplateloader.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/util.h>

#include <QtTest/QtTest>

#include <thread>
#include <vector>

using namespace Torvo;

namespace {

// A loader whose answers the test sets.
class StubLoader : public AbstractTemplateLoader
{
public:
    Template loadByName(const QString &, const Engine *) const override
    {
        ++loads;
        return result;
    }
    std::pair<QString, QString> getMediaUri(const QString &) const override { return media; }
    bool canLoadTemplate(const QString &) const override { return canLoad; }

    bool canLoad = true;
    Template result;
    std::pair<QString, QString> media;
    mutable int loads = 0;
};

const QString pluginDir = QStringLiteral(TORVO_TEST_PLUGIN_PATH "/vx6/torvo/");

// The file of a test plugin, as the build made it.
QString pluginFile(const QString &name)
{
    const QStringList files = QDir(pluginDir).entryList({name + QLatin1Char('*')});
    return files.isEmpty() ? QString() : pluginDir + files.constFirst();
}

// Copies a test plugin into <root>/vx6/torvo/ under another file name.
void installPlugin(const QString &root, const QString &plugin, const QString &fileName)
{
    QVERIFY(QDir().mkpath(root + QStringLiteral("/vx6/torvo")));
    QVERIFY(QFile::copy(pluginFile(plugin), root + QStringLiteral("/vx6/torvo/") + fileName));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Takes what a library hands out, as the parser does, and deletes it.
QStringList takeTags(TagLibraryInterface *library)
{
    const auto factories = library->nodeFactories(QString());
    const auto filters = library->filters(QString());
    QStringList names = factories.keys() + filters.keys();
    qDeleteAll(factories);
    qDeleteAll(filters);
    names.sort();
    return names;
}

// A tag library inside the application: {% app %} writes «app», the filter
// «app» prefixes its input. It counts the objects it handed out that live.
class AppLibrary : public TagLibraryInterface
{
public:
    static inline int alive = 0;

    class AppNode : public Node
    {
    public:
        void render(OutputStream *stream, Context *) const override
        {
            *stream << QStringLiteral("app");
        }
    };

    class AppFactory : public AbstractNodeFactory
    {
    public:
        AppFactory() { ++alive; }
        ~AppFactory() override { --alive; }
        Node *getNode(const QString &, Parser *) const override { return new AppNode; }
    };

    class AppFilter : public Filter
    {
    public:
        AppFilter() { ++alive; }
        ~AppFilter() override { --alive; }
        QVariant apply(const QVariant &input, const QVariant &, bool) const override
        {
            return QString(QStringLiteral("app:") + getSafeString(input).nested());
        }
    };

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        return {{QStringLiteral("app"), new AppFactory}};
    }
    QHash<QString, Filter *> filters(const QString &) override
    {
        return {{QStringLiteral("app"), new AppFilter}};
    }
};

QString loadError(Engine &engine, const QString &name)
{
    try {
        engine.loadLibrary(name);
    } catch (const Exception &e) {
        return QString::number(e.errorCode()) + QLatin1Char(' ') + e.message();
    }
    return QString();
}

// The description of the error of a library load.
QString loadDescription(Engine &engine, const QString &name)
{
    try {
        engine.loadLibrary(name);
    } catch (const Exception &e) {
        return e.description();
    }
    return QString();
}

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void pluginPaths();
    void defaultLibraries();
    void templateNotFound();
    void loaderOrder();
    void mediaUri();
    void pluginSearch();
    void pluginCache();
    void refusedNames_data();
    void refusedNames();
    void scriptLibraries();
    void scriptThroughLoader();
    void defaultLibraryLoading();
    void scriptableDefaultLibrary();
    void applicationLibrary();
    void refusedApplicationLibrary_data();
    void refusedApplicationLibrary();
    void concurrentUse();
};

void tst_Engine::defaults()
{
    const Engine engine;
    QCOMPARE(engine.defaultLibraries(),
             (QStringList{"torvo_defaulttags", "torvo_loadertags", "torvo_defaultfilters"}));
    // Last the directory the library was loaded from, where its plugins are.
    QCOMPARE(engine.pluginPaths(), QCoreApplication::libraryPaths()
                                           + QStringList{QStringLiteral(TORVO_LIBRARY_DIR)});
    QVERIFY(!engine.smartTrimEnabled());
}

void tst_Engine::pluginPaths()
{
    Engine engine;
    engine.setPluginPaths({QStringLiteral("z")});
    engine.addPluginPath(QStringLiteral("a"));
    engine.addPluginPath(QStringLiteral("b"));
    QCOMPARE(engine.pluginPaths(), (QStringList{"b", "a", "z"}));
    engine.addPluginPath(QStringLiteral("a"));
    QCOMPARE(engine.pluginPaths(), (QStringList{"a", "b", "a", "z"}));
    engine.removePluginPath(QStringLiteral("a"));
    QCOMPARE(engine.pluginPaths(), (QStringList{"b", "z"}));
}

void tst_Engine::defaultLibraries()
{
    Engine engine;
    engine.addDefaultLibrary(QStringLiteral("torvo_loadertags"));
    QCOMPARE(engine.defaultLibraries().count(QStringLiteral("torvo_loadertags")), 2);
    engine.removeDefaultLibrary(QStringLiteral("torvo_loadertags"));
    QCOMPARE(engine.defaultLibraries(), (QStringList{"torvo_defaulttags", "torvo_defaultfilters"}));
}

void tst_Engine::templateNotFound()
{
    const Engine engine;
    const Template t = engine.loadByName(QStringLiteral("missing.html"));
    QVERIFY(t);
    QCOMPARE(t->error(), SyntaxError);
    QCOMPARE(t->errorString(), QStringLiteral("Template not found, missing.html"));
    QCOMPARE(t->objectName(), QStringLiteral("missing.html"));
    QCOMPARE(t->engine(), &engine);
}

// Loaders are asked in order; one that cannot load or delivers nothing
// passes the name on to the next.
void tst_Engine::loaderOrder()
{
    Engine engine;
    useTestLibraries(engine);
    auto refusing = QSharedPointer<StubLoader>::create();
    refusing->canLoad = false;
    auto empty = QSharedPointer<StubLoader>::create();
    auto first = QSharedPointer<StubLoader>::create();
    first->result = engine.newTemplate(QStringLiteral("one"), QStringLiteral("n"));
    auto second = QSharedPointer<StubLoader>::create();
    second->result = engine.newTemplate(QStringLiteral("two"), QStringLiteral("n"));
    for (const auto &loader : {refusing, empty, first, second})
        engine.addTemplateLoader(loader);
    QCOMPARE(engine.templateLoaders().size(), 4);

    QCOMPARE(engine.loadByName(QStringLiteral("n")), first->result);
    QCOMPARE(refusing->loads, 0);
    QCOMPARE(empty->loads, 1);
    QCOMPARE(second->loads, 0);
}

void tst_Engine::mediaUri()
{
    Engine engine;
    QCOMPARE(engine.mediaUri(QStringLiteral("a.png")), std::make_pair(QString(), QString()));

    auto partial = QSharedPointer<StubLoader>::create();
    partial->media = {QStringLiteral("/first/"), QString()};
    engine.addTemplateLoader(partial);
    QCOMPARE(engine.mediaUri(QStringLiteral("a.png")), partial->media);

    auto complete = QSharedPointer<StubLoader>::create();
    complete->media = {QStringLiteral("/second/"), QStringLiteral("a.png")};
    engine.addTemplateLoader(complete);
    auto later = QSharedPointer<StubLoader>::create();
    later->media = {QStringLiteral("/third/"), QStringLiteral("a.png")};
    engine.addTemplateLoader(later);
    QCOMPARE(engine.mediaUri(QStringLiteral("a.png")), complete->media);
}

/*
 * The first plugin path that has a file beginning with the library's name
 * wins; within a directory only the first such file by name is tried, and a
 * file that is not a tag library sends the search on to the next path.
 */
void tst_Engine::pluginSearch()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    installPlugin(a, QStringLiteral("torvo_othertags"), QStringLiteral("torvo_both.so"));
    installPlugin(b, QStringLiteral("torvo_testtags"), QStringLiteral("torvo_both.so"));
    installPlugin(a, QStringLiteral("torvo_othertags"), QStringLiteral("torvo_pair_extra.so"));
    installPlugin(a, QStringLiteral("torvo_testtags"), QStringLiteral("torvo_pair.so"));
    installPlugin(a, QStringLiteral("torvo_plain"), QStringLiteral("torvo_notlib.so"));
    installPlugin(b, QStringLiteral("torvo_othertags"), QStringLiteral("torvo_notlib.so"));

    Engine engine;
    engine.setPluginPaths({dir.filePath(QStringLiteral("missing")), a, b});
    QVERIFY(takeTags(engine.loadLibrary(QStringLiteral("torvo_both"))).contains("other"));
    QVERIFY(takeTags(engine.loadLibrary(QStringLiteral("torvo_pair"))).contains("wrap"));
    QVERIFY(takeTags(engine.loadLibrary(QStringLiteral("torvo_notlib"))).contains("other"));
    QCOMPARE(loadError(engine, QStringLiteral("torvo_nowhere")),
             QStringLiteral("6 Plugin library 'torvo_nowhere' not found."));
}

// A loaded plugin is found again without searching.
void tst_Engine::pluginCache()
{
    Engine engine;
    useTestLibraries(engine);
    TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("torvo_testtags"));
    engine.setPluginPaths({});
    QCOMPARE(engine.loadLibrary(QStringLiteral("torvo_testtags")), library);
}

void tst_Engine::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent directory") << "../plugins/vx6/torvo/torvo_testtags";
    QTest::newRow("absolute path") << pluginDir + QStringLiteral("torvo_testtags");
    QTest::newRow("backslash") << "x\\torvo_testtags";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
    QTest::newRow("wildcard") << "torvo_test*";
    QTest::newRow("single character wildcard") << "torvo_testtag?";
}

// Library names come from templates; they must not reach other files.
void tst_Engine::refusedNames()
{
    QFETCH(QString, name);
    Engine engine;
    useTestLibraries(engine);
    QCOMPARE(loadError(engine, name), QStringLiteral("6 Plugin library '%1' not found.").arg(name));
}

/*
 * Once the scriptable-tags library is loaded, a script file in a plugin
 * path is a library of its own: one container, which hands out tags and
 * filters built anew from the file, a set of their own for each caller.
 * Without the scriptable-tags library, script files are ignored.
 */
void tst_Engine::scriptLibraries()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("vx6/torvo/lib.qs")), "tag hello Hello\nfilter bang !\n");
    Engine engine;
    engine.setPluginPaths({dir.path(), QStringLiteral(TORVO_TEST_PLUGIN_PATH)});

    QCOMPARE(loadError(engine, QStringLiteral("lib")),
             QStringLiteral("6 Plugin library 'lib' not found."));
    QCOMPARE(loadDescription(engine, QStringLiteral("lib")),
             QStringLiteral("Plugin library 'lib' not found. Searched for lib* in: %1/vx6/torvo/, "
                            TORVO_TEST_PLUGIN_PATH "/vx6/torvo/")
                     .arg(QDir::cleanPath(dir.path())));

    engine.loadLibrary(QStringLiteral("torvo_scriptabletags"));
    QVERIFY(loadDescription(engine, QStringLiteral("nolib"))
                    .startsWith(QLatin1String("Plugin library 'nolib' not found. Searched for "
                                              "nolib* or nolib.qs in: ")));
    TagLibraryInterface *library = engine.loadLibrary(QStringLiteral("lib"));
    QCOMPARE(takeTags(library), (QStringList{"bang", "hello"}));

    writeFile(dir.filePath(QStringLiteral("vx6/torvo/lib.qs")), "tag bye Bye\n");
    QCOMPARE(engine.loadLibrary(QStringLiteral("lib")), library);
    QCOMPARE(takeTags(library), QStringList{"bye"});

    const auto first = library->nodeFactories(QStringLiteral("ignored"));
    const auto second = library->nodeFactories(QString());
    QCOMPARE(first.keys(), QStringList{"bye"});
    QCOMPARE(second.keys(), QStringList{"bye"});
    QVERIFY(first.value(QStringLiteral("bye")) != second.value(QStringLiteral("bye")));
    qDeleteAll(first);
    qDeleteAll(second);
}

void tst_Engine::scriptThroughLoader()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("vx6/torvo/media.qs")), "tag hi Hi\n");
    Engine engine;
    useTestLibraries(engine);
    auto loader = QSharedPointer<StubLoader>::create();
    loader->media = {dir.path(), QStringLiteral("/vx6/torvo/media.qs")};
    engine.addTemplateLoader(loader);
    engine.loadLibrary(QStringLiteral("torvo_scriptabletags"));
    QCOMPARE(takeTags(engine.loadLibrary(QStringLiteral("media"))), QStringList{"hi"});
}

/*
 * One call loads at most one default library besides the scriptable-tags
 * library: the first that is not loaded yet. Missing ones are left to the
 * parser to report, unless the scriptable-tags library itself is missing.
 */
void tst_Engine::defaultLibraryLoading()
{
    Engine engine;
    useTestLibraries(engine, {QStringLiteral("nosuch"), QStringLiteral("torvo_testtags"),
                              QStringLiteral("torvo_othertags")});
    const auto loaded = [&engine] {
        const QStringList paths = engine.pluginPaths();
        engine.setPluginPaths({});
        QStringList names;
        for (const QString &name : {QStringLiteral("torvo_testtags"), QStringLiteral("torvo_othertags")}) {
            if (loadError(engine, name).isEmpty())
                names.append(name);
        }
        engine.setPluginPaths(paths);
        return names;
    };
    engine.loadDefaultLibraries();
    QCOMPARE(loaded(), QStringList{"torvo_testtags"});
    engine.loadDefaultLibraries();
    QCOMPARE(loaded(), (QStringList{"torvo_testtags", "torvo_othertags"}));

    engine.addDefaultLibrary(QStringLiteral("torvo_scriptabletags"));
    engine.setPluginPaths({});
    try {
        engine.loadDefaultLibraries();
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("Could not load scriptable tags library"));
        QCOMPARE(e.errorCode(), SyntaxError);
    }
}

// A script library among the default libraries serves every template.
void tst_Engine::scriptableDefaultLibrary()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("vx6/torvo/lib.qs")), "tag hello Hello\nfilter bang !\n");
    Engine engine;
    useTestLibraries(engine, {QStringLiteral("torvo_scriptabletags"), QStringLiteral("lib")});
    engine.addPluginPath(dir.path());
    Context c(QVariantHash{{QStringLiteral("a"), QStringLiteral("x")}});
    for (int i = 0; i < 2; ++i) {
        const Template t = engine.newTemplate(QStringLiteral("{% hello %} {{ a|bang }}"),
                                              QStringLiteral("t"));
        QCOMPARE(t->errorString(), QString());
        QCOMPARE(t->render(&c), QStringLiteral("Hello x!"));
    }
}

/*
 * Threads that load libraries, compile templates and load them by name at
 * the same time all get the same libraries and correct templates.
 */
void tst_Engine::concurrentUse()
{
    Engine engine;
    useTestLibraries(engine, {QStringLiteral("torvo_testtags"), QStringLiteral("torvo_othertags")});
    auto texts = QSharedPointer<InMemoryTemplateLoader>::create();
    texts->setTemplate(QStringLiteral("page"),
                       QStringLiteral("{% wrap %}{{ a|safeupper }}{% endwrap %}"));
    engine.addTemplateLoader(texts);

    constexpr int threadCount = 8;
    std::vector<QSet<TagLibraryInterface *>> libraries(threadCount);
    std::vector<QStringList> outputs(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                libraries[t] << engine.loadLibrary(QStringLiteral("torvo_testtags"))
                             << engine.loadLibrary(QStringLiteral("torvo_othertags"));
                Context c(QVariantHash{{QStringLiteral("a"), QString::number(i)}});
                const Template compiled = engine.newTemplate(
                        QStringLiteral("{{ a|safeupper }}{% other %}"), QStringLiteral("compiled"));
                const Template loaded = engine.loadByName(QStringLiteral("page"));
                outputs[t] << compiled->render(&c) + loaded->render(&c);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const QSet<TagLibraryInterface *> expected{engine.loadLibrary(QStringLiteral("torvo_testtags")),
                                               engine.loadLibrary(QStringLiteral("torvo_othertags"))};
    for (int t = 0; t < threadCount; ++t) {
        QCOMPARE(libraries[t], expected);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(outputs[t].at(i), QStringLiteral("%1other[%1]").arg(i));
    }
}

/*
 * A library of the application serves {% load %} and the default
 * libraries, before a plugin of the same name, also one loaded already.
 * What it hands out belongs to the templates, as a plugin's does.
 */
void tst_Engine::applicationLibrary()
{
    Engine engine;
    useTestLibraries(engine); // for {% load %}
    AppLibrary library;
    const QString name = QStringLiteral("torvo_othertags");
    QVERIFY(engine.loadLibrary(name) != &library);
    engine.addLibrary(name, &library);
    QCOMPARE(engine.loadLibrary(name), &library);

    Context c(QVariantHash{{QStringLiteral("x"), QStringLiteral("a")}});
    Template t = engine.newTemplate(QStringLiteral("{% load torvo_othertags %}{% app %} {{ x|app }}"),
                                    QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    // The test library's {% load %} writes «[]».
    QCOMPARE(t->render(&c), QStringLiteral("[]app app:a"));

    engine.addDefaultLibrary(name);
    t = engine.newTemplate(QStringLiteral("{% app %} {{ x|app }}"), QStringLiteral("t"));
    QCOMPARE(t->render(&c), QStringLiteral("app app:a"));
    t.reset();
    QCOMPARE(AppLibrary::alive, 0);
}

void tst_Engine::refusedApplicationLibrary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("null");

    QTest::newRow("null library") << QStringLiteral("app") << true;
    QTest::newRow("empty name") << QString() << false;
}

// A null library or an empty name changes nothing and says so.
void tst_Engine::refusedApplicationLibrary()
{
    QFETCH(QString, name);
    QFETCH(bool, null);

    Engine engine;
    useTestLibraries(engine, {});
    AppLibrary library;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("addLibrary")));
    engine.addLibrary(name, null ? nullptr : &library);
    QCOMPARE(loadError(engine, name), QStringLiteral("6 Plugin library '%1' not found.").arg(name));
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
