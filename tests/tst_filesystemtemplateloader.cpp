// SPDX-License-Identifier: MIT
#include "stublocalizer.h"
#include "testengine.h"

#include <torvo/abstractlocalizer.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/inmemorytemplateloader.h>

#include <QtTest/QtTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

using namespace Torvo;

namespace {

using MediaUri = std::pair<QString, QString>;

// Records the catalog calls it receives, one line a call.
class RecordingLocalizer : public StubLocalizer
{
public:
    // Each override only appends one line and calls nothing in the stub, so the test sees exactly
    // the catalog calls the loader makes, in order; an empty catalog name leaves a trailing space,
    // as in "load <dir>/ ".
    void loadCatalog(const QString &path, const QString &catalog) override
    {
        calls << QStringLiteral("load %1 %2").arg(path, catalog);
    }
    void unloadCatalog(const QString &catalog) override
    {
        calls << QStringLiteral("unload %1").arg(catalog);
    }

    // Returns the calls so far and leaves the list empty, so each check in catalogCalls sees only
    // the calls made since the previous check.
    QStringList takeCalls() { return std::exchange(calls, {}); }

private:
    QStringList calls;
};

// Parent directories are made first, so any path under the root can be written in one step. A
// failing QVERIFY marks the test failed but returns only from this helper.
void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Both paths are absolute (Tree::create passes them through path()), so the link works wherever it
// sits, and its parent directories are made first.
void makeLink(const QString &target, const QString &link)
{
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(target, link));
}

// A null template renders as a null QString, so rendering a miss compares unequal to any non-null
// expected text.
QString render(const Template &t)
{
    Context context;
    return t ? t->render(&context) : QString();
}

/*
 * A test's files under one temporary root. Template directories are "a" and
 * "b" unless a test says otherwise; "outside" and "a2" (a sibling whose name
 * begins with "a") hold files that no name may reach.
 */
class Tree
{
public:
    // Each Tree writes the two decoy files before a test adds its own entries, so every
    // containment row has the same files to reach for.
    Tree()
    {
        QVERIFY(root.isValid());
        writeFile(path(QStringLiteral("outside/secret.txt")), "outside");
        writeFile(path(QStringLiteral("a2/secret.txt")), "sibling");
    }

    [[nodiscard]] QString path(const QString &relative) const { return root.filePath(relative); }

    // "path=content" writes a file, "path/" makes a directory,
    // "path->target" makes a symbolic link to a path under the root.
    void create(const QStringList &entries) const
    {
        for (const QString &entry : entries) {
            // The link test comes first, so an entry such as "a/t/up->." becomes a link rather
            // than a directory or a file.
            if (entry.contains(QLatin1String("->"))) {
                const QStringList parts = entry.split(QLatin1String("->"));
                // The first part is the link and the second its target; both are resolved under
                // the root, so "a->real" makes root/a point at root/real.
                makeLink(path(parts.at(1)), path(parts.at(0)));
            } else if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path(entry)));
            } else {
                // Everything after the first '=' is content, so "a/logo.png=" writes an empty
                // file.
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                writeFile(path(entry.left(eq)), entry.mid(eq + 1).toUtf8());
            }
        }
    }

    // The directories are absolute paths under the root, kept in the given order, which is the
    // order the loader searches them ("first directory wins").
    [[nodiscard]] QSharedPointer<FileSystemTemplateLoader>
    loader(const QString &theme, const QStringList &dirs = {QStringLiteral("a"),
                                                            QStringLiteral("b")}) const
    {
        auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
        QStringList paths;
        for (const QString &dir : dirs)
            paths << path(dir);
        loader->setTemplateDirs(paths);
        loader->setTheme(theme);
        return loader;
    }

    // QTemporaryDir removes itself and its contents when destroyed by default, so each test's
    // files last only as long as its Tree.
    QTemporaryDir root;
};

// The canonical path of what prefix + name names, as a caller joins them.
QString joined(const MediaUri &uri)
{
    // Plain concatenation with no separator added, so the prefix must end in '/' unless the name
    // begins with one, as in the "leading separator" row; canonicalFilePath() gives an empty
    // string when the file does not exist.
    return QFileInfo(uri.first + uri.second).canonicalFilePath();
}

} // namespace

class TestFileSystemTemplateLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void loadByName_data();
    void loadByName();
    void containment_data();
    void containment();
    void outsideFileEndsSearch();
    void skippedOrigins();
    void unreadableFile();
    void utf8_data();
    void utf8();

    void mediaUri_data();
    void mediaUri();

    void catalogCalls();
    void nullLocalizer();

    void throughEngine();

private:
    // Recreated in init() for every test function and data row, so loaders added to it by one test
    // never reach another.
    std::unique_ptr<Engine> engine;
};

void TestFileSystemTemplateLoader::init()
{
    // Misses and refusals are silent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The previous engine is destroyed here, along with any loaders a test added to it.
    engine = std::make_unique<Engine>();
    useTestLibraries(*engine, {});
}

void TestFileSystemTemplateLoader::loadByName_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // null: a miss

    // A default-constructed QString is null, while a "" literal gives an empty non-null string;
    // loadByName() tells a miss from a hit by isNull(), so an empty expected text would still
    // count as a hit.
    const QString miss;
    QTest::newRow("first directory wins")
            << QStringList{"a/t/x.html=from a", "b/t/x.html=from b"} << "t"
            << "x.html" << "from a";
    QTest::newRow("second directory")
            << QStringList{"a/t/", "b/t/x.html=from b"} << "t" << "x.html" << "from b";
    QTest::newRow("subdirectory") << QStringList{"b/t/mail/x.html=mail"} << "t"
                                  << "mail/x.html" << "mail";
    QTest::newRow("no theme") << QStringList{"a/x.html=plain"} << "" << "x.html" << "plain";
    QTest::newRow("other theme") << QStringList{"a/u/x.html=u"} << "t" << "x.html" << miss;
    QTest::newRow("missing") << QStringList{"a/t/y.html=y"} << "t" << "x.html" << miss;
    // Root/a/t/x.html is a directory here, so the search passes over it and finds the file in b.
    QTest::newRow("directory is not a template")
            << QStringList{"a/t/x.html/", "b/t/x.html=from b"} << "t" << "x.html" << "from b";
    // "mail/../x.html" resolves to a/t/x.html, which is inside the template directory, so it loads
    // even though the name has a parent segment.
    QTest::newRow("dot segments staying inside")
            << QStringList{"a/t/x.html=x", "a/t/mail/"} << "t" << "mail/../x.html" << "x";
    QTest::newRow("template directory through a link")
            << QStringList{"real/t/x.html=real", "a->real"} << "t" << "x.html" << "real";
    QTest::newRow("link inside the directory")
            << QStringList{"a/t/real.html=real", "a/t/alias.html->a/t/real.html"} << "t"
            << "alias.html" << "real";
    // The link leads from theme t to theme u, but both lie under template directory "a", which is
    // the boundary the loader checks, so it loads with u's content.
    QTest::newRow("link to another theme")
            << QStringList{"a/u/x.html=u", "a/t/x.html->a/u/x.html"} << "t" << "x.html" << "u";
    QTest::newRow("empty name") << QStringList{"a/t/x.html=x"} << "t" << "" << miss;
    // The explicit length keeps the NUL and the "y" in the name, so the lookup must miss even
    // though "x.html" alone exists.
    QTest::newRow("NUL in name") << QStringList{"a/t/x.html=x"} << "t"
                                 << QString::fromUtf8("x.html\0y", 8) << miss;
}

void TestFileSystemTemplateLoader::loadByName()
{
    QFETCH(QStringList, files);
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const Tree tree;
    tree.create(files);
    const auto loader = tree.loader(theme);

    // canLoadTemplate() and loadByName() must agree for every row here, since none of these rows
    // leaves the template directory.
    QCOMPARE(loader->canLoadTemplate(name), !expected.isNull());
    const Template t = loader->loadByName(name, engine.get());
    QCOMPARE(t.isNull(), expected.isNull());
    if (t) {
        // The object name is the name as asked for, not a cleaned path, so "mail/../x.html" keeps
        // its dot segments.
        QCOMPARE(t->objectName(), name);
        QCOMPARE(render(t), expected);
    }
}

/*
 * The template directory is "a"; every other file reached by a name must
 * lie inside it. canLoadTemplate() makes no containment test, so it answers
 * true for an existing file outside; loadByName() and getMediaUri() refuse
 * it.
 */
void TestFileSystemTemplateLoader::containment_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists"); // what canLoadTemplate() says

    QTest::newRow("parent segments") << QStringList{"a/t/"} << "a" << "t"
                                     << "../../outside/secret.txt" << true;
    QTest::newRow("parent segments, no theme")
            << QStringList{"a/"} << "a" << "" << "../outside/secret.txt" << true;
    // Root/a2 begins with the same characters as root/a, so comparing paths as plain strings would
    // not tell them apart; only a comparison by whole path segments keeps a2 out.
    QTest::newRow("sibling sharing the name's start")
            << QStringList{"a/t/"} << "a" << "t" << "../../a2/secret.txt" << true;
    QTest::newRow("sibling sharing the name's start, no theme")
            << QStringList{"a/"} << "a" << "" << "../a2/secret.txt" << true;
    // For an absolute name canLoadTemplate() answers false, unlike the other rows, whose files it
    // reports as existing.
    QTest::newRow("absolute path") << QStringList{"a/t/"} << "a" << "t"
                                   << "<root>/outside/secret.txt" << false;
    QTest::newRow("link to a file outside")
            << QStringList{"a/t/x.html->outside/secret.txt"} << "a" << "t" << "x.html" << true;
    QTest::newRow("link to a file outside, no theme")
            << QStringList{"a/x.html->outside/secret.txt"} << "a" << "" << "x.html" << true;
    QTest::newRow("link to a directory outside")
            << QStringList{"a/t/sub->outside"} << "a" << "t" << "sub/secret.txt" << true;
    QTest::newRow("link to the sibling")
            << QStringList{"a/t/x.html->a2/secret.txt"} << "a" << "t" << "x.html" << true;
    // The template directory is itself a link, and the name climbs out of the real directory
    // behind it; the file is still refused.
    QTest::newRow("template directory given through a link")
            << QStringList{"real/t/", "a->real"} << "a" << "t" << "../../outside/secret.txt"
            << true;
    // The target "." is the temporary root, so "up/outside/secret.txt" reaches the outside file
    // through a link inside the theme directory.
    QTest::newRow("link to an ancestor")
            << QStringList{"a/t/up->."} << "a" << "t" << "up/outside/secret.txt" << true;
}

void TestFileSystemTemplateLoader::containment()
{
    QFETCH(QStringList, files);
    QFETCH(QString, dir);
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(bool, exists);

    const Tree tree;
    tree.create(files);
    // The root's path is only known once the Tree exists, so the absolute-path row carries a
    // placeholder that is filled in here.
    name.replace(QLatin1String("<root>"), tree.root.path());
    const auto loader = tree.loader(theme, {dir});

    QCOMPARE(loader->canLoadTemplate(name), exists);
    QVERIFY(loader->loadByName(name, engine.get()).isNull());
    // A refusal gives a pair of null strings, the same as a name that is not found at all.
    QCOMPARE(loader->getMediaUri(name), MediaUri());
}

void TestFileSystemTemplateLoader::outsideFileEndsSearch()
{
    const Tree tree;
    // Directory a has the name but points outside, while b has a valid file of the same name.
    tree.create({"a/t/x.html->outside/secret.txt", "b/t/x.html=from b"});
    const auto loader = tree.loader(QStringLiteral("t"));

    QVERIFY(loader->canLoadTemplate(QStringLiteral("x.html")));
    // The refused file in a ends the search, so b's valid file is never returned, although
    // canLoadTemplate() saw a file.
    QVERIFY(loader->loadByName(QStringLiteral("x.html"), engine.get()).isNull());
    QCOMPARE(loader->getMediaUri(QStringLiteral("x.html")), MediaUri());
}

/*
 * A template's origin is the canonical path of its file; skipping it goes
 * on to the next directory that has the name, the same file reached through
 * a linked directory is skipped with it, and a file outside still ends the
 * search.
 */
void TestFileSystemTemplateLoader::skippedOrigins()
{
    const Tree tree;
    tree.create({"a/t/x.html=from a", "b->a", "c/t/x.html=from c",
                 "d/t/x.html->outside/secret.txt", "e/t/x.html=from e"});
    // Directory b is a link to a, d holds a link to the outside file, and e has a valid file after
    // it.
    const auto loader = tree.loader(QStringLiteral("t"), {"a", "b", "c", "d", "e"});
    const QString name = QStringLiteral("x.html");

    const Template first = loader->loadByName(name, engine.get());
    QCOMPARE(first->origin(), QFileInfo(tree.path(QStringLiteral("a/t/x.html"))).canonicalFilePath());
    // An empty skip list behaves like plain loadByName().
    QCOMPARE(loader->loadByNameSkipping(name, engine.get(), {})->origin(), first->origin());
    // Skipping a's canonical path also skips b, whose file has the same canonical path through the
    // link, so the search lands on c.
    const Template next = loader->loadByNameSkipping(name, engine.get(), {first->origin()});
    QCOMPARE(render(next), QStringLiteral("from c"));
    QCOMPARE(next->objectName(), name);
    QCOMPARE(next->origin(), QFileInfo(tree.path(QStringLiteral("c/t/x.html"))).canonicalFilePath());
    // With a and c skipped the search reaches d, whose file lies outside; that ends the search, so
    // e's file is never returned.
    QVERIFY(loader->loadByNameSkipping(name, engine.get(), {first->origin(), next->origin()})
                    .isNull());
    QVERIFY(loader->loadByNameSkipping(QStringLiteral("y.html"), engine.get(), {}).isNull());
}

/*
 * A file that exists but cannot be read is a miss. Root reads any file
 * whatever its permission bits, so a test run as root checks as "nobody".
 */
void TestFileSystemTemplateLoader::unreadableFile()
{
#ifndef Q_OS_UNIX
    QSKIP("Needs POSIX permissions");
#else
    const Tree tree;
    tree.create({"a/t/x.html=secret"});
    const QString file = tree.path(QStringLiteral("a/t/x.html"));
    // The owner keeps only write permission, so the file exists but cannot be opened for reading.
    QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    // Search permission for group and others lets another user pass through the root to the file,
    // so the only bar left is the file's missing read bit.
    QVERIFY(QFile::setPermissions(tree.root.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                          | QFileDevice::ExeOther));
    // The file loader is added before the memory loader, and the memory loader has a template
    // under the same name.
    const auto files = tree.loader(QStringLiteral("t"), {QStringLiteral("a")});
    const auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
    memory->setTemplate(QStringLiteral("x.html"), QStringLiteral("from memory"));
    engine->addTemplateLoader(files);
    engine->addTemplateLoader(memory);

    const uid_t rootUid = 0;
    const bool asRoot = geteuid() == rootUid;
    if (asRoot) {
        // If no "nobody" account exists or the switch fails, the effective user is unchanged and
        // the test is skipped.
        const passwd *nobody = getpwnam("nobody");
        if (!nobody || seteuid(nobody->pw_uid) != 0)
            QSKIP("Cannot act as nobody");
    }
    // All three lookups are made while acting as nobody, and their results are only checked after
    // the user is switched back, so a failing check cannot return early and leave the process
    // running as nobody.
    const bool canLoad = files->canLoadTemplate(QStringLiteral("x.html"));
    const Template direct = files->loadByName(QStringLiteral("x.html"), engine.get());
    const Template viaEngine = engine->loadByName(QStringLiteral("x.html"));
    if (asRoot)
        QVERIFY(seteuid(rootUid) == 0);

    // The file is still there, so the miss comes from reading it, not from its absence.
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(!canLoad);
    QVERIFY(direct.isNull());
    // The engine treats the file loader's miss as not found and goes on to the memory loader.
    QCOMPARE(render(viaEngine), QStringLiteral("from memory"));
#endif
}

void TestFileSystemTemplateLoader::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("non-ASCII letters")
            << QByteArray("na\xc3\xafve \xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80")
            << QStringLiteral("na\u00efve \u00e9t\u00e9 \u2713 \U0001F600");
    // A leading UTF-8 byte-order mark is dropped, leaving only the text after it.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("x");
    // Not UTF-8 at all: each row gives what Qt's UTF-8 decoder makes of it.
    for (const QByteArray &bytes :
         {QByteArray("Latin-1 caf\xe9"), QByteArray("\xff\xfe\x00\x41", 4),
          QByteArray("cut at the end \xe2\x82"), QByteArray("overlong \xc0\xaf"),
          QByteArray("surrogate \xed\xa0\x80")})
        QTest::newRow(bytes.left(8).toHex().constData()) << bytes << QString::fromUtf8(bytes);
}

void TestFileSystemTemplateLoader::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const Tree tree;
    // The bytes are written directly, because Tree::create() converts a QString with toUtf8() and
    // could not produce bytes that are not valid UTF-8.
    writeFile(tree.path(QStringLiteral("a/t/x.html")), bytes);
    const auto loader = tree.loader(QStringLiteral("t"));

    const Template t = loader->loadByName(QStringLiteral("x.html"), engine.get());
    QVERIFY(t);
    // Bytes that are not valid UTF-8 still load without error; only the decoded text differs.
    QCOMPARE(t->error(), NoError);
    QCOMPARE(render(t), expected);
}

void TestFileSystemTemplateLoader::mediaUri_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    // A prefix under the root, compared after the absolute root path is put in front of it.
    QTest::addColumn<QString>("prefix"); // under the root; null: not found

    const QStringList ab{"a", "b"};
    QTest::newRow("no theme") << QStringList{"a/logo.png="} << ab << "" << "logo.png" << "a/";
    QTest::newRow("theme and subdirectory")
            << QStringList{"a/t/img/a.png="} << ab << "t" << "img/a.png" << "a/t/";
    QTest::newRow("second directory")
            << QStringList{"a/t/", "b/t/img/a.png="} << ab << "t" << "img/a.png" << "b/t/";
    QTest::newRow("first directory wins") << QStringList{"a/t/a.png=", "b/t/a.png="} << ab
                                          << "t" << "a.png" << "a/t/";
    // Directory b is created so that "b/../a/" resolves, and the expected prefix shows the
    // directory given in that form is reported as "a/t/".
    QTest::newRow("directory not in clean form")
            << QStringList{"a/t/a.png=", "b/"} << QStringList{"b/../a/"} << "t" << "a.png"
            << "a/t/";
    // The prefix has no trailing separator here, because the name supplies it.
    QTest::newRow("leading separator")
            << QStringList{"a/t/lib/x.qs="} << ab << "t" << "/lib/x.qs" << "a/t";
    // Names not in clean form: the prefix is the theme directory, so that
    // prefix + name still names the file found.
    QTest::newRow("dot segment") << QStringList{"a/t/a.png="} << ab << "t" << "./a.png"
                                 << "a/t/";
    QTest::newRow("parent segment staying inside")
            << QStringList{"a/t/a.png=", "a/t/img/"} << ab << "t" << "img/../a.png" << "a/t/";
    QTest::newRow("missing") << QStringList{"a/t/", "b/t/"} << ab << "t" << "a.png" << QString();
}

void TestFileSystemTemplateLoader::mediaUri()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(QString, prefix);

    const Tree tree;
    tree.create(files);
    const auto loader = tree.loader(theme, dirs);

    const MediaUri uri = loader->getMediaUri(name);
    if (prefix.isNull()) {
        QCOMPARE(uri, MediaUri());
        return;
    }
    // The loader reports absolute paths, so the expected prefix is built from the root's absolute
    // path plus a separator.
    const QString absoluteRoot = QDir(tree.root.path()).absolutePath() + QLatin1Char('/');
    QCOMPARE(uri, MediaUri(absoluteRoot + prefix, name));
    QVERIFY(QFileInfo(uri.first).isAbsolute());
    // Joining with an extra '/' can give "a/t//./a.png"; canonicalFilePath() reduces both sides,
    // so only the file named is compared.
    const QString file = tree.path(prefix + QLatin1Char('/') + name);
    QCOMPARE(joined(uri), QFileInfo(file).canonicalFilePath());
}

void TestFileSystemTemplateLoader::catalogCalls()
{
    const Tree tree;
    const QString a = tree.path(QStringLiteral("a"));
    const QString b = tree.path(QStringLiteral("b"));
    const QString c = tree.path(QStringLiteral("c"));
    auto localizer = QSharedPointer<RecordingLocalizer>::create();
    // Constructing the loader makes no catalog calls.
    auto loader = std::make_unique<FileSystemTemplateLoader>(localizer);
    QCOMPARE(localizer->takeCalls(), QStringList());

    // Without a theme the catalog path ends in a separator and the name is empty.
    loader->setTemplateDirs({a, b});
    // Each directory gets one load call, in the order the directories were given.
    QCOMPARE(localizer->takeCalls(), (QStringList{"load " + a + "/ ", "load " + b + "/ "}));

    loader->setTheme(QStringLiteral("old"));
    // Changing the theme unloads the old catalog once per directory, which is the empty name twice
    // here, then loads each directory's new theme catalog.
    QCOMPARE(localizer->takeCalls(),
             (QStringList{"unload ", "unload ", "load " + a + "/old old",
                          "load " + b + "/old old"}));

    loader->setTheme(QStringLiteral("new"));
    QCOMPARE(localizer->takeCalls(),
             (QStringList{"unload old", "unload old", "load " + a + "/new new",
                          "load " + b + "/new new"}));
    QCOMPARE(loader->themeName(), QStringLiteral("new"));

    loader->setTemplateDirs({c});
    // New directories unload the current theme once per old directory (two here), then load it
    // once per new directory.
    QCOMPARE(localizer->takeCalls(),
             (QStringList{"unload new", "unload new", "load " + c + "/new new"}));
    QCOMPARE(loader->templateDirs(), QStringList{c});

    loader.reset();
    // Destroying the loader unloads the current theme's catalog once for the single directory c.
    QCOMPARE(localizer->takeCalls(), QStringList{"unload new"});
}

void TestFileSystemTemplateLoader::nullLocalizer()
{
    const Tree tree;
    tree.create({"a/t/x.html=x"});
    // Without a localizer no catalog calls are made, and loading still works.
    FileSystemTemplateLoader loader(nullptr);
    loader.setTemplateDirs({tree.path(QStringLiteral("a"))});
    loader.setTheme(QStringLiteral("t"));
    QCOMPARE(render(loader.loadByName(QStringLiteral("x.html"), engine.get())),
             QStringLiteral("x"));
    // Asked without an engine, a loader has nothing to build with.
    QVERIFY(loader.loadByName(QStringLiteral("x.html"), nullptr).isNull());
}

void TestFileSystemTemplateLoader::throughEngine()
{
    const Tree tree;
    tree.create({"a/plain/page.html=Hello {{ name }}!", "a/fancy/page.html=Hi {{ name }}!",
                 "a/fancy/up.html->outside/secret.txt"});
    // Theme "fancy" is chosen first; the "plain" theme holds different text under the same name.
    const auto files = tree.loader(QStringLiteral("fancy"), {QStringLiteral("a")});
    engine->addTemplateLoader(files);

    Context context({{QStringLiteral("name"), QStringLiteral("Ada")}});
    const Template page = engine->loadByName(QStringLiteral("page.html"));
    QCOMPARE(page->error(), NoError);
    QCOMPARE(page->objectName(), QStringLiteral("page.html"));
    QCOMPARE(page->render(&context), QStringLiteral("Hi Ada!"));

    // The theme changes on a loader already added to the engine, and the next lookup through the
    // engine uses it.
    files->setTheme(QStringLiteral("plain"));
    QCOMPARE(engine->loadByName(QStringLiteral("page.html"))->render(&context),
             QStringLiteral("Hello Ada!"));

    // A missing name and a name the loader can see but refuses both end in
    // the engine's fallback.
    for (const QString &name : {QStringLiteral("none.html"), QStringLiteral("../fancy/up.html"),
                               QStringLiteral("../../outside/secret.txt")}) {
        const Template missing = engine->loadByName(name);
        // The engine returns a non-null template that carries the error, rather than a null one.
        QCOMPARE(missing->error(), SyntaxError);
        QCOMPARE(missing->errorString(), QStringLiteral("Template not found, ") + name);
    }

    // A refused name goes on to the next loader.
    const auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
    memory->setTemplate(QStringLiteral("../fancy/up.html"), QStringLiteral("from memory"));
    // The memory loader is added after the file loader, so it is asked only once the file loader
    // has refused the name.
    engine->addTemplateLoader(memory);
    QCOMPARE(engine->loadByName(QStringLiteral("../fancy/up.html"))->render(&context),
             QStringLiteral("from memory"));
}

QTEST_GUILESS_MAIN(TestFileSystemTemplateLoader)
#include "tst_filesystemtemplateloader.moc"
