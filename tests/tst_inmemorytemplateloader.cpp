// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/exception.h>
#include <torvo/inmemorytemplateloader.h>

#include <QtTest/QtTest>

using namespace Torvo;

// Each slot gets a fresh Engine from init(), which QtTest runs before every test function, so a
// loader added to the engine in one test never reaches another.
class TestInMemoryTemplateLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void loadByName();
    void missingNameThrows();
    void mediaUri();
    void throughEngine();

private:
    std::unique_ptr<Engine> engine;
};

void TestInMemoryTemplateLoader::init()
{
    engine = std::make_unique<Engine>();
    useTestLibraries(*engine, {});
}

void TestInMemoryTemplateLoader::loadByName()
{
    InMemoryTemplateLoader loader;
    loader.setTemplate(QStringLiteral("page"), QStringLiteral("first"));
    // Setting a name a second time replaces its text, so the render below gives "second 2" and
    // "first" is gone.
    loader.setTemplate(QStringLiteral("page"), QStringLiteral("second {{ x }}"));

    QVERIFY(loader.canLoadTemplate(QStringLiteral("page")));
    // Lookups match the name exactly: a different case or a trailing blank is another name.
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("Page")));
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("page ")));

    Context context({{QStringLiteral("x"), 2}});
    const Template t = loader.loadByName(QStringLiteral("page"), engine.get());
    // The loaded template takes the name it was asked for as its object name.
    QCOMPARE(t->objectName(), QStringLiteral("page"));
    QCOMPARE(t->render(&context), QStringLiteral("second 2"));
    // Parsed anew on every call.
    QVERIFY(loader.loadByName(QStringLiteral("page"), engine.get()) != t);

    // Asked without an engine, the loader has nothing to build with.
    QVERIFY(loader.loadByName(QStringLiteral("page"), nullptr).isNull());
}

void TestInMemoryTemplateLoader::missingNameThrows()
{
    InMemoryTemplateLoader loader;
    loader.setTemplate(QStringLiteral("page"), QStringLiteral("text"));
    try {
        (void)loader.loadByName(QStringLiteral("Page"), engine.get());
        // Reached only if loadByName() returns for a name that is not stored.
        QFAIL("no exception");
    } catch (const Exception &e) {
        // A missing template is reported with the SyntaxError code, and the message quotes the
        // name as it was asked for, here "Page".
        QCOMPARE(e.errorCode(), SyntaxError);
        QCOMPARE(e.message(),
                 QStringLiteral("Couldn't load template Page. Template does not exist."));
    }
}

void TestInMemoryTemplateLoader::mediaUri()
{
    InMemoryTemplateLoader loader;
    loader.setTemplate(QStringLiteral("logo.png"), QStringLiteral("text"));
    using MediaUri = std::pair<QString, QString>;
    // The pair is empty whether or not a template of that name is stored.
    QCOMPARE(loader.getMediaUri(QStringLiteral("logo.png")), MediaUri());
    QCOMPARE(loader.getMediaUri(QStringLiteral("other.png")), MediaUri());
}

// The engine asks canLoadTemplate() first, so a missing name gives its
// fallback template, not the loader's exception.
void TestInMemoryTemplateLoader::throughEngine()
{
    // The engine takes the loader as a QSharedPointer, so the loader is made with create() rather
    // than on the stack.
    auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
    loader->setTemplate(QStringLiteral("page"), QStringLiteral("Hello {{ name }}"));
    engine->addTemplateLoader(loader);

    Context context({{QStringLiteral("name"), QStringLiteral("Ada")}});
    QCOMPARE(engine->loadByName(QStringLiteral("page"))->render(&context),
             QStringLiteral("Hello Ada"));

    // The missing name does not throw here: loadByName() returns a template that carries the error
    // code and text.
    const Template missing = engine->loadByName(QStringLiteral("nope"));
    QCOMPARE(missing->error(), SyntaxError);
    QCOMPARE(missing->errorString(), QStringLiteral("Template not found, nope"));
}

QTEST_GUILESS_MAIN(TestInMemoryTemplateLoader)
#include "tst_inmemorytemplateloader.moc"
