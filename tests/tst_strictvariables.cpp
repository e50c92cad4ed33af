// SPDX-License-Identifier: MIT
// Strict variables: every row renders once with the engine's setting off
// and once with it on, through the shipped tag and filter libraries.

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/template.h>

#include <QtTest/QtTest>

using namespace Torvo;

namespace {

// Every template compiled in render() gets this name, which is why the expected strict errors end
// in ", page".
const QString pageName = QStringLiteral("page");

// Builds the one-level hash behind the "user.name" paths. Passing a null QVariant gives the rows
// where the step exists but holds nothing.
QVariantHash user(const QVariant &name)
{
    return {{QStringLiteral("name"), name}};
}

// The outcome of one render: its output, and its error message if any.
struct Outcome
{
    // This stays empty for a render that fails, since no output is kept when compiling fails.
    QString output;
    // An empty string means no error. A compile failure is prefixed "compile: ", and no row
    // expects that prefix, so any compile failure fails the comparison.
    QString error;
};

} // namespace

class tst_StrictVariables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void render_data();
    void render();
    void errorState();
    void fixedAtCreation();

private:
    Outcome render(bool strict, const QString &text, const QVariantHash &variables);
    // Shared by every Engine that render() creates, so each one can find the "part" and "bad"
    // templates.
    QSharedPointer<InMemoryTemplateLoader> m_loader;
};

void tst_StrictVariables::initTestCase()
{
    m_loader = QSharedPointer<InMemoryTemplateLoader>::create();
    m_loader->setTemplate(QStringLiteral("part"), QStringLiteral("PART"));
    // The caught errors are checked through the Outcome instead of the log.
    m_loader->setTemplate(QStringLiteral("bad"), QStringLiteral("b\n{{ nope }}"));
    // Caught errors are logged; the rows check them through the template.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
}

// Builds a new Engine on each call, so the strict setting of one run cannot leak into the next.
// The template's error is read once after compiling and again after rendering, because render sets
// it.
Outcome tst_StrictVariables::render(bool strict, const QString &text,
                                    const QVariantHash &variables)
{
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    engine.addTemplateLoader(m_loader);
    engine.setStrictVariables(strict);
    const Template t = engine.newTemplate(text, pageName);
    if (t->error() != NoError)
        return {QString(), QStringLiteral("compile: ") + t->errorString()};
    Context c(variables);
    // The output is taken before the error is checked. A failed render therefore still returns
    // what it wrote up to the failure.
    Outcome outcome{t->render(&c), QString()};
    if (t->error() != NoError)
        outcome.error = t->errorString();
    return outcome;
}

/*
 * lenient and lenientError: what a render gives with the setting off;
 * strictOutput and strictError: with it on. The output of a failed render
 * is what was written before the error.
 */
void tst_StrictVariables::render_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantHash>("variables");
    QTest::addColumn<QString>("lenient");
    QTest::addColumn<QString>("lenientError");
    QTest::addColumn<QString>("strictOutput");
    QTest::addColumn<QString>("strictError");

    const QVariantHash none;
    // With "l", index 1 gives 2. "n" holds a null value, which renders empty in both modes. "name"
    // holds "part", so including by name loads the PART template.
    const QVariantHash ada{{QStringLiteral("user"), user(QStringLiteral("Ada"))},
                           {QStringLiteral("l"), QVariantList{1, 2}},
                           {QStringLiteral("n"), QVariant()},
                           {QStringLiteral("name"), QStringLiteral("part")}};
    const QVariantHash nullName{{QStringLiteral("user"), user(QVariant())}};
    // The lenient error column is always empty here. Only the include row builds its row directly,
    // because its lenient run fails too.
    const auto row = [](const char *name, const char *text, const QVariantHash &variables,
                        const char *lenient, const char *strictOutput, const char *strictError) {
        QTest::newRow(name) << QString::fromUtf8(text) << variables << QString::fromUtf8(lenient)
                            << QString() << QString::fromUtf8(strictOutput)
                            << QString::fromUtf8(strictError);
    };
    // Both modes give the same output, and strict mode gives no error.
    const auto same = [&row](const char *name, const char *text, const QVariantHash &variables,
                             const char *output) { row(name, text, variables, output, output, ""); };

    // {{ }}: the subject, a name or any step of a dotted path.
    row("missing name", "[{{ missing }}]", none, "[]", "[",
        "Undefined variable: missing, line 0, page");
    same("present name", "{{ user.name }} {{ l.1 }}", ada, "Ada 2");
    same("null value", "[{{ n }}]", ada, "[]");
    row("missing step", "{{ user.naem }}", ada, "", "",
        "Undefined variable: user.naem (user has no naem), line 0, page");
    same("null step", "[{{ user.name }}]", nullName, "[]");
    row("step beyond a null", "{{ user.name.first }}", nullName, "", "",
        "Undefined variable: user.name.first (user.name has no first), line 0, page");
    row("index out of range", "{{ l.5 }}", ada, "", "",
        "Undefined variable: l.5 (l has no 5), line 0, page");
    row("line of the variable", "a\nb\n{{ missing }}", none, "a\nb\n", "a\nb\n",
        "Undefined variable: missing, line 2, page");
    row("through a filter", "{{ missing|upper }}", none, "", "",
        "Undefined variable: missing, line 0, page");
    row("localized", "{{ _(missing) }}", none, "", "", "Undefined variable: missing, line 0, page");
    row("unknown Qt name", "{{ Qt.NoSuchThing }}", none, "", "",
        "Undefined variable: Qt.NoSuchThing (Qt has no NoSuchThing), line 0, page");
    same("literal", "{{ 'x' }}{{ 5 }}", none, "x5");
    same("default", "{{ missing|default:'x' }}", none, "x");
    same("default_if_none", "[{{ missing|default_if_none:'x' }}]", none, "[x]");
    // Strict mode fails because "missing" reaches upper before default can replace it. Lenient
    // mode passes an empty value along, so default gives "x".
    row("default later in the chain", "{{ missing|upper|default:'x' }}", none, "x", "",
        "Undefined variable: missing, line 0, page");
    same("filter argument", "{{ user.name|default:missing }}", ada, "Ada");

    // for and include.
    row("for over a missing name", "{% for x in missing %}{{ x }}{% empty %}none{% endfor %}",
        none, "none", "", "Undefined variable: missing, line 0, page");
    row("for over a missing step", "a\n{% for x in user.things %}{% endfor %}", ada, "a\n", "a\n",
        "Undefined variable: user.things (user has no things), line 1, page");
    same("for over a list", "{% for x in l %}{{ x }}{{ forloop.counter }}{% endfor %}", ada,
         "1122");
    same("for with default", "{% for x in missing|default:'ab' %}{{ x }}{% endfor %}", none, "ab");
    // The first pass writes "1" and then fails on x.y, so strict output is "1". Lenient mode goes
    // on through both items and writes "12".
    row("inside a loop body", "{% for x in l %}{{ x }}{{ x.y }}{% endfor %}", ada, "12", "1",
        "Undefined variable: x.y (x has no y), line 0, page");
    // Here the lenient run fails as well, at include time, because the name resolves to an empty
    // string. Strict mode fails earlier, at the lookup.
    QTest::newRow("include of a missing name")
            << QStringLiteral("{% include missing %}") << none << QString()
            << QStringLiteral("Invalid template name in 'include' tag of template page: "
                              "'missing' is empty")
            << QString() << QStringLiteral("Undefined variable: missing, line 0, page");
    same("include of a name", "{% include name %}", ada, "PART");
    row("included template", "{% include 'bad' %}", none, "b\n", "b\n",
        "Undefined variable: nope, line 1, bad");

    // Conditions stay lenient, and so do other tags.
    same("if", "{% if missing %}y{% elif user.naem %}z{% else %}n{% endif %}", ada, "n");
    same("firstof", "{% firstof missing user.naem 'x' %}", ada, "x");
    same("ifchanged", "{% for x in l %}{% ifchanged missing %}c{% endifchanged %}{% endfor %}",
         ada, "c");
    same("with", "{% with y=missing %}[{{ y }}]{% endwith %}", none, "[]");
}

// Each row renders twice: with the setting off, then on. In each case the error is compared before
// the output.
void tst_StrictVariables::render()
{
    QFETCH(QString, text);
    QFETCH(QVariantHash, variables);
    QFETCH(QString, lenient);
    QFETCH(QString, lenientError);
    QFETCH(QString, strictOutput);
    QFETCH(QString, strictError);

    // Compares the run with strict mode off against the lenient columns.
    const Outcome off = render(false, text, variables);
    QCOMPARE(off.error, lenientError);
    QCOMPARE(off.output, lenient);

    const Outcome on = render(true, text, variables);
    QCOMPARE(on.error, strictError);
    QCOMPARE(on.output, strictOutput);
}

// The error is the template's, like any render error; a later render that
// finds the name clears it.
void tst_StrictVariables::errorState()
{
    // Builds its own engine instead of going through render(), so the template's error can be
    // watched across two renders.
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    engine.setStrictVariables(true);
    QVERIFY(engine.strictVariables());
    const Template t = engine.newTemplate(QStringLiteral("{{ a }}"), pageName);
    QVERIFY(t->strictVariables());
    Context empty;
    // The failed strict render returns empty output. The undefined-variable error is stored on the
    // template.
    QCOMPARE(t->render(&empty), QString());
    QCOMPARE(t->error(), UndefinedVariableError);

    Context filled(QVariantHash{{QStringLiteral("a"), 1}});
    // Rendering the same template with a context that defines "a" resets the error to NoError.
    QCOMPARE(t->render(&filled), QStringLiteral("1"));
    QCOMPARE(t->error(), NoError);
}

// A template keeps the setting it was made with.
void tst_StrictVariables::fixedAtCreation()
{
    Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    QVERIFY(!engine.strictVariables());
    // "lenient" is made while the setting is off and "strict" after it is turned on. The setting
    // is turned off again before either one renders.
    const Template lenient = engine.newTemplate(QStringLiteral("{{ a }}"), pageName);
    engine.setStrictVariables(true);
    const Template strict = engine.newTemplate(QStringLiteral("{{ a }}"), pageName);
    engine.setStrictVariables(false);

    // One empty context serves both templates, so only the setting read at creation differs. Only
    // the strict template reports an error.
    Context c;
    (void)lenient->render(&c);
    QCOMPARE(lenient->error(), NoError);
    (void)strict->render(&c);
    QCOMPARE(strict->error(), UndefinedVariableError);
}

QTEST_MAIN(tst_StrictVariables)

#include "tst_strictvariables.moc"
