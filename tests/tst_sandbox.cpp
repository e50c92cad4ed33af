// SPDX-License-Identifier: MIT
// Templates under a sandbox policy: the properties they may read, the
// libraries they may open, and the time and loop passes of a render,
// through the shipped libraries, a library of the application and the
// scriptable-tags plugin.

#include <torvo/abstractnodefactory.h>
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filter.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/metatype.h>
#include <torvo/node.h>
#include <torvo/parser.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtTest/QtTest>

#include <memory>

using namespace Torvo;
using namespace std::chrono_literals;

// Checks that a sandbox policy set on an engine limits which object and gadget properties a
// template can read, which tag libraries it can load, and how many loop passes and how much time a
// render can use. Each test builds a fresh engine with newEngine(), sets or clears a
// SandboxPolicy, then compiles and renders through render(), which adds fixed context entries and
// gathers output, error, message and line into an Outcome. The fixtures are shared across tests:
// the script directory, the in-memory loader and the two accounts. They are set up once in
// initTestCase, which QtTest runs before any other slot. The helper library ApplicationLibrary
// adds a loop tag and a slow filter, so budgets can be tested on code outside the shipped
// libraries.
class Account : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString password READ password CONSTANT)
    Q_PROPERTY(Level level READ level CONSTANT)
public:
    // Q_ENUM lets a template read the level property's key ("Member") and reach the enum by name.
    // Member has the value 1, which the "enumeration key" row expects when unsandboxed.
    enum Level { Guest, Member };
    Q_ENUM(Level)

    using QObject::QObject;
    // Each getter returns a fixed string so rows can compare exact output. The policies in the
    // tests allow name and level but never password.
    [[nodiscard]] QString name() const { return QStringLiteral("ann"); }
    [[nodiscard]] QString password() const { return QStringLiteral("hunter2"); }
    [[nodiscard]] Level level() const { return Member; }
};

// Rows use this class to check that properties allowed on Account are inherited, while allowing
// token here does not open base-class properties such as password.
class AdminAccount : public Account
{
    Q_OBJECT
    Q_PROPERTY(QString token READ token CONSTANT)
public:
    using Account::Account;
    [[nodiscard]] QString token() const { return QStringLiteral("t0k3n"); }
};

// A gadget, not a QObject: the policy names it by its staticMetaObject, and rows expect only
// amount to be readable under the sandbox.
struct Price
{
    Q_GADGET
    Q_PROPERTY(int amount MEMBER amount)
    Q_PROPERTY(int cost MEMBER cost)
public:
    // These defaults, 12 and 7, are the values the gadget rows expect in trusted output.
    int amount = 12;
    int cost = 7;
};

// A type of the application's with a lookup of its own.
struct Badge
{
    // The only field badgeLookup answers for; no policy allows it, yet the sandboxed row still
    // reads it.
    QString label;
};
// Needed for QVariant::fromValue<Badge> in render() and value<Badge>() in badgeLookup.
Q_DECLARE_METATYPE(Badge)

namespace {

// The budget and library rows show these three standard names are loaded by default: a policy that
// allows only standardTags refuses loaderTags even for the plain text "x".
const QString standardTags = QStringLiteral("torvo_defaulttags");
const QString loaderTags = QStringLiteral("torvo_loadertags");
const QString standardFilters = QStringLiteral("torvo_defaultfilters");
const QString scriptableTags = QStringLiteral("torvo_scriptabletags");

// Registered in initTestCase as Badge's lookup operator. It returns the label for "label" and an
// invalid QVariant for any other property name.
QVariant badgeLookup(const QVariant &object, const QString &property)
{
    if (property == QLatin1String("label"))
        return object.value<Badge>().label;
    return {};
}

// Takes its time: a step of a render that cannot be interrupted.
class SlowFilter : public Filter
{
public:
    // Each call sleeps 20 ms and returns its input unchanged, so time passes inside one step. Ten
    // chained calls take about 10 × 20 = 200 ms, which is past the 100 ms limit of the filter row.
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        QThread::msleep(20);
        return input;
    }
};

/*
 * {% times n %}...{% endtimes %}: a loop of a library of others, which
 * counts its passes with Context::countLoopPass().
 */
class TimesNode : public Node
{
    Q_OBJECT
public:
    // The parser is passed as parent, so the node's lifetime follows the parser's object tree.
    TimesNode(const FilterExpression &count, QObject *parent)
        : Node(parent)
        , m_count(count)
    {
    }
    void setBody(const NodeList &body) { m_body = body; }
    void render(OutputStream *stream, Context *c) const override
    {
        // The count is resolved on every render. With 1000000000 the loop has no other bound, and
        // the budget rows expect the render to stop with a limit error, so the stop has to come
        // from the context's budget.
        const qint64 count = m_count.resolve(c).toLongLong();
        for (qint64 i = 0; i < count; ++i) {
            // Counted before the body renders, so a pass counts even when the body is empty, as it
            // is in every row that uses this tag.
            c->countLoopPass();
            m_body.render(stream, c);
        }
    }

private:
    FilterExpression m_count;
    NodeList m_body;
};

class TimesFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        // words[0] is the tag name and words[1] the count expression. value(1) gives an empty
        // string when no count is written.
        const QStringList words = smartSplit(tagContent);
        auto *node = new TimesNode(FilterExpression(words.value(1), p), p);
        // Parsing stops at endtimes without consuming it; the next line drops that token so
        // parsing resumes after it.
        node->setBody(p->parse(node, QStringLiteral("endtimes")));
        p->removeNextToken();
        return node;
    }
};

class ApplicationLibrary : public TagLibraryInterface
{
public:
    // The library name is ignored: the same instance is registered as both "apptags" and
    // "apptags_alias", and each call hands out new factory and filter objects.
    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        return {{QStringLiteral("times"), new TimesFactory}};
    }
    QHash<QString, Filter *> filters(const QString &) override
    {
        return {{QStringLiteral("slow"), new SlowFilter}};
    }
};

// Holds either a compile error (output empty) or the output and render error of a completed
// render. line stays 0 when nothing is reported.
struct Outcome
{
    QString output;
    Error error = NoError;
    QString message;
    int line = 0;
};

} // namespace

class tst_Sandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void properties_data();
    void properties();
    void strictProperties_data();
    void strictProperties();
    void libraries_data();
    void libraries();
    void budgets_data();
    void budgets();
    void timeLimitMargin_data();
    void timeLimitMargin();
    void policyIsFixedWhenTemplateIsMade();
    void policyIsAValue();
    void noPolicyNoBudget();

private:
    // Each test gets its own engine, so a policy set in one test never reaches another.
    [[nodiscard]] std::unique_ptr<Engine> newEngine(const QStringList &extraLibraries = {});
    Outcome render(Engine &engine, const QString &text, const QVariantHash &variables = {});
    void writeScript(const QString &name, const QString &source) const;

    // Root of the first plugin path. writeScript places scripts under vx6/torvo/ here, where the
    // "scripted" library is found.
    QTemporaryDir m_scripts;
    // The engine receives a pointer to it, so it must outlive every engine made by newEngine.
    ApplicationLibrary m_library;
    QSharedPointer<InMemoryTemplateLoader> m_loader;
    // initTestCase gives it an objectName, a dynamic "pin" property and one child. The property
    // rows expect all three to vanish under the sandbox.
    Account m_account;
    AdminAccount m_admin;
};

void tst_Sandbox::initTestCase()
{
    QVERIFY(m_scripts.isValid());
    // Must be registered before any render, or badge.label would have no lookup.
    registerLookUpOperatorFor<Badge>(badgeLookup);
    m_account.setObjectName(QStringLiteral("acct"));
    // A dynamic property is not a declared Q_PROPERTY, so no policy can allow it. Trusted output
    // shows 1234; sandboxed output shows nothing.
    m_account.setProperty("pin", 1234);
    // Parented to m_account, so children|length is 1 when trusted and 0 in the sandbox.
    new QObject(&m_account); // a child
    m_loader = QSharedPointer<InMemoryTemplateLoader>::create();
    // Included once per outer pass in the budget rows. Its own loop's passes count toward the
    // including page's limit.
    m_loader->setTemplate(QStringLiteral("row"), QStringLiteral("{% for i in items %}.{% endfor %}"));
    // Reads password from an included template, to show the page's policy applies inside includes.
    m_loader->setTemplate(QStringLiteral("secret"), QStringLiteral("[{{ user.password }}]"));
    // repeat calls its body again and again, spin never returns, and keys lists the property names
    // the script sees on an object.
    writeScript(QStringLiteral("scripted"), QStringLiteral(R"(
Library.addBlockTag("repeat", "endrepeat", function (body, times) {
    var out = ""; for (var i = 0; i < times; ++i) out += body(); return out;
});
Library.addFilter("spin", function (input) { for (;;) {} });
Library.addFilter("keys", function (input) { return Object.keys(input).join(","); });
)"));
    // Caught errors are logged; the rows check them through the template.
    QLoggingCategory::setFilterRules(
            QStringLiteral("vx.torvo.warning=false\nvx.torvo.customtyperegistry.warning=false"));
}

// A failed QVERIFY here returns only from this helper and marks the test failed.
void tst_Sandbox::writeScript(const QString &name, const QString &source) const
{
    // The file name is the library name, so this script loads as "{% load scripted %}".
    const QString path = m_scripts.filePath(QStringLiteral("vx6/torvo/%1.qs").arg(name));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(source.toUtf8());
}

// Extra names are added as default libraries, loaded for every template. libraries_data uses this
// to put the scriptable-tags plugin in or out.
std::unique_ptr<Engine> tst_Sandbox::newEngine(const QStringList &extraLibraries)
{
    auto engine = std::make_unique<Engine>();
    // The temporary script directory comes first, so scripts written by writeScript are found
    // alongside the built plugins.
    engine->setPluginPaths({m_scripts.path(), QStringLiteral(TORVO_PLUGIN_PATH)});
    engine->addTemplateLoader(m_loader);
    engine->addLibrary(QStringLiteral("apptags"), &m_library);
    engine->addLibrary(QStringLiteral("apptags_alias"), &m_library);
    for (const QString &name : extraLibraries)
        engine->addDefaultLibrary(name);
    return engine;
}

// A compile error returns at once with empty output. Otherwise the caller's variables come first,
// then the fixed user, admin, price, badge and plain entries are inserted.
Outcome tst_Sandbox::render(Engine &engine, const QString &text, const QVariantHash &variables)
{
    const Template t = engine.newTemplate(text, QStringLiteral("page"));
    if (t->error() != NoError)
        return {{}, t->error(), t->errorString(), t->errorLocation().line};
    Context c(variables);
    c.insert(QStringLiteral("user"), &m_account);
    c.insert(QStringLiteral("admin"), &m_admin);
    c.insert(QStringLiteral("price"), QVariant::fromValue(Price{}));
    c.insert(QStringLiteral("badge"), QVariant::fromValue(Badge{QStringLiteral("gold")}));
    // A plain hash whose key shares a name with the refused property. Rows expect hash keys to
    // stay readable under the sandbox, since the policy governs object and gadget properties.
    c.insert(QStringLiteral("plain"),
             QVariantHash{{QStringLiteral("password"), QStringLiteral("data")}});
    const QString output = t->render(&c);
    // Render errors are read from the context after the render returns, not from the template.
    return {output, c.renderError(), c.renderErrorString(), c.renderErrorLocation().line};
}

// Account allows name and level; AdminAccount adds token; Price allows amount.
void tst_Sandbox::properties_data()
{
    // Each row gives the text, the expected output under the sandbox policy, and the expected
    // output without it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sandboxed");
    QTest::addColumn<QString>("trusted");

    QTest::newRow("allowed") << "{{ user.name }}" << "ann" << "ann";
    QTest::newRow("not allowed") << "{{ user.password }}" << "" << "hunter2";
    QTest::newRow("allowed enumeration property") << "{{ user.level.key }}" << "Member"
                                                   << "Member";
    QTest::newRow("inherited from the base class") << "{{ admin.name }}" << "ann" << "ann";
    QTest::newRow("allowed on the derived class") << "{{ admin.token }}" << "t0k3n" << "t0k3n";
    QTest::newRow("base class not allowed what the derived allows")
            << "{{ admin.password }}" << "" << "hunter2";
    QTest::newRow("objectName") << "{{ user.objectName }}" << "" << "acct";
    QTest::newRow("children") << "{{ user.children|length }}" << "0" << "1";
    QTest::newRow("dynamic property") << "{{ user.pin }}" << "" << "1234";
    QTest::newRow("enumeration") << "{{ user.Level.name }}" << "" << "Level";
    QTest::newRow("enumeration key") << "{{ user.Member.value }}" << "" << "1";
    QTest::newRow("gadget allowed") << "{{ price.amount }}" << "12" << "12";
    QTest::newRow("gadget not allowed") << "{{ price.cost }}" << "" << "7";
    QTest::newRow("plain data") << "{{ plain.password }}" << "data" << "data";
    QTest::newRow("registered lookup") << "{{ badge.label }}" << "gold" << "gold";
    // Both users group under their password. In the sandbox it reads as empty, so one group prints
    // "[]". Without the sandbox both share the same password, so one group prints it.
    QTest::newRow("through a tag")
            << "{% regroup users by password as groups %}{% for g in groups %}[{{ g.grouper }}]"
               "{% endfor %}"
            << "[]" << "[hunter2]";
    // users holds the Account and the AdminAccount, both named ann. The sandbox drops only the
    // password half of each pass.
    QTest::newRow("in a loop") << "{% for u in users %}{{ u.name }}{{ u.password }};{% endfor %}"
                               << "ann;ann;" << "annhunter2;annhunter2;";
    QTest::newRow("in an included template") << "{% include \"secret\" %}" << "[]"
                                              << "[hunter2]";
    // A refused property is falsy, so the else branch renders.
    QTest::newRow("if") << "{% if user.password %}yes{% else %}no{% endif %}" << "no" << "yes";
    // The script sees only allowed properties: "name,level" for user and "amount" for price.
    // Trusted, it also sees objectName, password and the dynamic pin, but not token, because user
    // is a plain Account.
    QTest::newRow("handed to a script") << "{% load scripted %}{{ user|keys }} {{ price|keys }}"
                                        << "name,level amount"
                                        << "objectName,name,password,level,pin amount,cost";
}

void tst_Sandbox::properties()
{
    QFETCH(QString, text);
    QFETCH(QString, sandboxed);
    QFETCH(QString, trusted);

    // QObject pointers so the loop and regroup rows iterate over both accounts.
    const QVariantHash variables{{QStringLiteral("users"),
                                  QVariantList{QVariant::fromValue<QObject *>(&m_account),
                                               QVariant::fromValue<QObject *>(&m_admin)}}};
    // The same engine renders before and after the policy is set, so only the policy changes the
    // output.
    const auto engine = newEngine({scriptableTags});
    const Outcome open = render(*engine, text, variables);
    // Rows with refused properties must still render without any error message, since strict
    // variables are off.
    QCOMPARE(open.message, QString());
    QCOMPARE(open.output, trusted);

    SandboxPolicy policy;
    policy.allowProperties(&Account::staticMetaObject,
                           {QStringLiteral("name"), QStringLiteral("level")});
    policy.allowProperties(&AdminAccount::staticMetaObject, {QStringLiteral("token")});
    policy.allowProperties(&Price::staticMetaObject, {QStringLiteral("amount")});
    engine->setSandboxPolicy(policy);
    const Outcome closed = render(*engine, text, variables);
    QCOMPARE(closed.message, QString());
    QCOMPARE(closed.output, sandboxed);
}

void tst_Sandbox::strictProperties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("allowed") << "{{ user.name }}" << "";
    QTest::newRow("not allowed")
            << "{{ user.password }}"
            << "Undefined variable: user.password (password of user is not allowed in the "
               "sandbox), line 0, page";
    QTest::newRow("no such property")
            << "{{ user.nothing }}"
            << "Undefined variable: user.nothing (nothing of user is not allowed in the "
               "sandbox), line 0, page";
    QTest::newRow("objectName")
            << "{{ user.objectName }}"
            << "Undefined variable: user.objectName (objectName of user is not allowed in the "
               "sandbox), line 0, page";
    QTest::newRow("gadget") << "{{ price.cost }}"
                            << "Undefined variable: price.cost (cost of price is not allowed in "
                               "the sandbox), line 0, page";
    // For plain data the message reports a missing key, not a refusal, because the policy does not
    // govern hashes.
    QTest::newRow("plain data is missing, not refused")
            << "{{ plain.nothing }}"
            << "Undefined variable: plain.nothing (plain has no nothing), line 0, page";
}

void tst_Sandbox::strictProperties()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    const auto engine = newEngine();
    // Strict variables turn each refused or missing lookup into an UndefinedVariableError whose
    // message names the cause.
    engine->setStrictVariables(true);
    SandboxPolicy policy;
    // Only name is allowed, so password, an unknown property and objectName are all refused.
    policy.allowProperties(&Account::staticMetaObject, {QStringLiteral("name")});
    engine->setSandboxPolicy(policy);
    const Outcome outcome = render(*engine, text);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.error, message.isEmpty() ? NoError : UndefinedVariableError);
}

void tst_Sandbox::libraries_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QStringList>("defaults");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // The three libraries every engine loads, which each allowed list needs unless a row tests
    // their refusal.
    const QStringList standard{standardTags, loaderTags, standardFilters};
    const QString notAllowed = QStringLiteral("Library '%1' is not allowed in the sandbox");

    QTest::newRow("standard libraries") << standard << QStringList() << "{{ 3|add:4 }}" << "";
    QTest::newRow("load refused") << standard << QStringList() << "{% load i18n %}"
                                  << notAllowed.arg(QStringLiteral("i18n"));
    // Allowing the file name torvo_i18ntags lets the template load it under the names i18n and
    // l10n.
    QTest::newRow("allowed under its file name, loaded under a link")
            << (standard + QStringList{QStringLiteral("torvo_i18ntags")}) << QStringList()
            << "{% load i18n l10n %}{% localize off %}1{% endlocalize %}" << "";
    // The reverse: allowing the name l10n lets the template load the library by its file name.
    QTest::newRow("allowed under a link, loaded under its file name")
            << (standard + QStringList{QStringLiteral("l10n")}) << QStringList()
            << "{% load torvo_i18ntags %}{% translate \"x\" %}" << "";
    QTest::newRow("a library that does not exist")
            << standard << QStringList() << "{% load nowhere %}"
            << notAllowed.arg(QStringLiteral("nowhere"));
    // Allowing a name that matches no library does not admit another unknown name.
    QTest::newRow("a name of no library is no alias of an allowed one")
            << (standard + QStringList{QStringLiteral("nowhere")}) << QStringList()
            << "{% load elsewhere %}" << notAllowed.arg(QStringLiteral("elsewhere"));
    QTest::newRow("default library refused")
            << QStringList{standardTags} << QStringList() << "x"
            << notAllowed.arg(loaderTags);
    // Allowing "apptags" admits "apptags_alias", since both names are registered with the same
    // instance.
    QTest::newRow("library of the application allowed")
            << (standard + QStringList{QStringLiteral("apptags")}) << QStringList()
            << "{% load apptags_alias %}{% times 2 %}a{% endtimes %}" << "";
    QTest::newRow("library of the application refused")
            << standard << QStringList() << "{% load apptags %}"
            << notAllowed.arg(QStringLiteral("apptags"));
    // The plugin itself is allowed and loaded by default, but each script library it provides must
    // also be allowed by name.
    QTest::newRow("script library refused")
            << (standard + QStringList{scriptableTags}) << QStringList{scriptableTags}
            << "{% load scripted %}" << notAllowed.arg(QStringLiteral("scripted"));
    QTest::newRow("script library allowed")
            << (standard + QStringList{scriptableTags, QStringLiteral("scripted")})
            << QStringList{scriptableTags} << "{% load scripted %}{% repeat 2 %}b{% endrepeat %}"
            << "";
    // A default library outside the allowed list fails compilation even for text with no tags.
    QTest::newRow("scriptable-tags plugin refused as a default")
            << standard << QStringList{scriptableTags} << "x" << notAllowed.arg(scriptableTags);
}

void tst_Sandbox::libraries()
{
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, defaults);
    QFETCH(QString, text);
    QFETCH(QString, error);

    const auto engine = newEngine(defaults);
    SandboxPolicy policy;
    policy.setAllowedLibraries(allowed);
    engine->setSandboxPolicy(policy);
    const Template t = engine->newTemplate(text, QStringLiteral("page"));
    // Library refusals are compile errors, reported in the template's error description as
    // SandboxError.
    QCOMPARE(t->errorDescription(), error);
    QCOMPARE(t->error(), error.isEmpty() ? NoError : SandboxError);

    // The same template compiles without the policy, unless the library
    // does not exist.
    engine->clearSandboxPolicy();
    const Template open = engine->newTemplate(text, QStringLiteral("page"));
    // Without a policy, only the rows whose text names a library that does not exist, "nowhere" or
    // "elsewhere", still fail to compile.
    QCOMPARE(open->error() == NoError, !text.contains(QLatin1String("where")));
}

/*
 * Each budget through what loops: for, nested and in included templates,
 * a tag library's loop, a script tag that renders its body again and
 * again; and the time limit through slow filters and a script that never
 * returns. The limits are far below what the template would take.
 */
void tst_Sandbox::budgets_data()
{
    QTest::addColumn<qint64>("iterations");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line"); // -1: any line of the slow steps

    const QString loops = QStringLiteral("Loop limit of %1 passes exceeded");
    const QString time = QStringLiteral("Time limit of %1 ms exceeded");

    QTest::newRow("for, under the limit") << qint64(10) << 0
                                          << "{% for i in items %}{{ i }}{% endfor %}" << ""
                                          << 0;
    QTest::newRow("for, over the limit") << qint64(9) << 0
                                         << "a\n{% for i in items %}{{ i }}{% endfor %}"
                                         << loops.arg(9) << 2;
    // Inner passes count too: the outer first pass (1) plus its ten inner passes (11) and so on,
    // 110 in all, which passes 50 within the fifth outer pass.
    QTest::newRow("nested for counts every pass")
            << qint64(50) << 0
            << "{% for i in items %}\n{% for j in items %}{% endfor %}{% endfor %}" << loops.arg(50)
            << 2;
    QTest::newRow("loops in included templates count with the page")
            << qint64(25) << 0 << "{% for i in items %}{% include \"row\" %}{% endfor %}"
            << loops.arg(25) << 1;
    // A value of 0 for milliseconds leaves time unlimited in these rows, so only the pass count
    // stops this loop.
    QTest::newRow("a tag library's loop")
            << qint64(1000) << 0 << "{% load apptags %}{% times 1000000000 %}{% endtimes %}"
            << loops.arg(1000) << 1;
    // The row expects each time the script renders its body to count as a pass: 1000 repeats stop
    // at 30.
    QTest::newRow("a script tag's body")
            << qint64(30) << 0 << "{% load scripted %}{% repeat 1000 %}x{% endrepeat %}"
            << loops.arg(30) << 1;
    // An iteration limit of 0 leaves passes unlimited here, so only the 100 ms time limit ends
    // these nested loops.
    QTest::newRow("time, through loops")
            << qint64(0) << 100
            << "{% load apptags %}{% times 1000000000 %}{% times 1000000000 %}{% endtimes %}"
               "{% endtimes %}"
            << time.arg(100) << 1;
    QTest::newRow("time, through filters")
            << qint64(0) << 100
            << "{% load apptags %}{{ 1|slow|slow|slow|slow|slow|slow|slow|slow|slow|slow }}"
            << time.arg(100) << 1;
    // Twenty lines of 20 ms each. The limit runs out partway through, and which line that is
    // depends on timing.
    QTest::newRow("time, through nodes")
            << qint64(0) << 100
            << QStringLiteral("{% load apptags %}\n") + QStringLiteral("{{ 1|slow }}\n").repeated(20)
            << time.arg(100) << -1;
    // spin never returns, so the row expects the time limit to stop script code as well.
    QTest::newRow("time, through a script that does not return")
            << qint64(0) << 100 << "{% load scripted %}{{ 1|spin }}" << time.arg(100) << 1;
}

void tst_Sandbox::budgets()
{
    QFETCH(qint64, iterations);
    QFETCH(int, milliseconds);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, line);

    const auto engine = newEngine({scriptableTags});
    SandboxPolicy policy;
    policy.setIterationLimit(iterations);
    policy.setTimeLimit(std::chrono::milliseconds(milliseconds));
    engine->setSandboxPolicy(policy);
    QVariantList items;
    // Ten items, 0 to 9, which the pass counts in budgets_data are worked out from.
    for (int i = 0; i < 10; ++i)
        items.append(i);
    const Outcome outcome = render(*engine, text, {{QStringLiteral("items"), items}});
    QCOMPARE(outcome.message, message);
    // Every exceeded budget reports RenderLimitError.
    QCOMPARE(outcome.error, message.isEmpty() ? NoError : RenderLimitError);
    // Which of equal slow steps the time runs out in depends on the clock.
    if (line >= 0)
        QCOMPARE(outcome.line, line);
    else
        QVERIFY(outcome.line > 2);
}

/*
 * A render stops soon after its time limit, whatever it does: the limit is
 * 200 ms, and each template would run for minutes without it. The bound is
 * generous, for loaded machines; what matters is the order of magnitude.
 */
void tst_Sandbox::timeLimitMargin_data()
{
    QTest::addColumn<QString>("text");

    // Two nested loops of a billion passes each.
    QTest::newRow("empty loops") << "{% load apptags %}{% times 1000000000 %}{% times 1000000000 %}"
                                    "{% endtimes %}{% endtimes %}";
    // Six nested loops over 20 items make 20^6 = 64,000,000 passes, far more than 200 ms of work.
    QTest::newRow("nested for")
            << "{% for a in items %}{% for b in items %}{% for c in items %}{% for d in items %}"
               "{% for e in items %}{% for f in items %}{% endfor %}{% endfor %}{% endfor %}"
               "{% endfor %}{% endfor %}{% endfor %}";
    // 10000 × 2 × 20 ms is about 400 seconds without the limit.
    QTest::newRow("slow filters")
            << QStringLiteral("{% load apptags %}") + QStringLiteral("{{ 1|slow|slow }}").repeated(10000);
    QTest::newRow("script") << "{% load scripted %}{{ 1|spin }}";
}

void tst_Sandbox::timeLimitMargin()
{
    QFETCH(QString, text);

    const auto engine = newEngine({scriptableTags});
    SandboxPolicy policy;
    policy.setTimeLimit(200ms);
    engine->setSandboxPolicy(policy);
    QVariantList items;
    for (int i = 0; i < 20; ++i)
        items.append(i);
    const Template t = engine->newTemplate(text, QStringLiteral("page"));
    // Compilation must succeed; the limit applies only while rendering.
    QCOMPARE(t->errorString(), QString());
    Context c({{QStringLiteral("items"), items}});
    QElapsedTimer timer;
    timer.start();
    (void)t->render(&c);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(c.renderError(), RenderLimitError);
    // The render must not stop before the 200 ms limit, yet must stop within 5000 ms whatever it
    // does.
    QVERIFY2(elapsed >= 200, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void tst_Sandbox::policyIsFixedWhenTemplateIsMade()
{
    const auto engine = newEngine();
    // Compiled before any policy is set.
    const Template before = engine->newTemplate(QStringLiteral("{{ user.password }}"),
                                                QStringLiteral("before"));
    // A default policy allows no properties, so the template made while it is set renders password
    // as empty.
    engine->setSandboxPolicy(SandboxPolicy());
    QVERIFY(engine->hasSandboxPolicy());
    const Template during = engine->newTemplate(QStringLiteral("{{ user.password }}"),
                                                QStringLiteral("during"));
    engine->clearSandboxPolicy();
    QVERIFY(!engine->hasSandboxPolicy());
    const Template after = engine->newTemplate(QStringLiteral("{{ user.password }}"),
                                               QStringLiteral("after"));

    // Each template keeps the policy, or its absence, that the engine had when it was compiled.
    // Later changes to the engine do not reach it.
    QVERIFY(!before->hasSandboxPolicy());
    QVERIFY(during->hasSandboxPolicy());
    QVERIFY(!after->hasSandboxPolicy());
    Context c;
    c.insert(QStringLiteral("user"), &m_account);
    QCOMPARE(before->render(&c), QStringLiteral("hunter2"));
    QCOMPARE(during->render(&c), QString());
    QCOMPARE(after->render(&c), QStringLiteral("hunter2"));
}

void tst_Sandbox::policyIsAValue()
{
    SandboxPolicy policy;
    policy.setIterationLimit(5);
    policy.setAllowedLibraries({standardTags});
    // A copy is independent: changing its limit or allowed properties leaves the original as it
    // was.
    SandboxPolicy copy = policy;
    copy.setIterationLimit(7);
    copy.allowProperties(&AdminAccount::staticMetaObject, {QStringLiteral("token")});
    QCOMPARE(policy.iterationLimit(), qint64(5));
    QCOMPARE(copy.iterationLimit(), qint64(7));
    QVERIFY(!policy.isPropertyAllowed(&AdminAccount::staticMetaObject, QStringLiteral("token")));
    QVERIFY(copy.isPropertyAllowed(&AdminAccount::staticMetaObject, QStringLiteral("token")));
    // Allowing a property on the derived class does not allow it on the base class.
    QVERIFY(!copy.isPropertyAllowed(&Account::staticMetaObject, QStringLiteral("token")));
    // Setting an allowed-library list restricts libraries; a default policy restricts none.
    QVERIFY(copy.restrictsLibraries());
    QVERIFY(!SandboxPolicy().restrictsLibraries());

    // The engine keeps the policy as it was given.
    const auto engine = newEngine();
    engine->setSandboxPolicy(policy);
    // Changing the local policy after handing it to the engine does not change the engine's stored
    // limit.
    policy.setIterationLimit(100);
    QCOMPARE(engine->sandboxPolicy().iterationLimit(), qint64(5));
}

void tst_Sandbox::noPolicyNoBudget()
{
    Context c;
    // Without a policy the context reports -1 ms, meaning no time budget.
    QCOMPARE(c.renderTimeLeft(), -1ms);
    // Neither counting passes nor checking time raises an error on a context that has no budget.
    for (int i = 0; i < 10; ++i)
        c.countLoopPass();
    c.checkRenderTime();

    // Only budgets make one: a policy of properties alone leaves loops be.
    const auto engine = newEngine();
    engine->setSandboxPolicy(SandboxPolicy());
    // 100000 passes finish cleanly, because a policy with no limits sets no budget.
    const Outcome outcome = render(*engine, QStringLiteral("{% load apptags %}{% times 100000 %}{% endtimes %}"));
    QCOMPARE(outcome.error, NoError);
}

// The .moc include is needed because Q_OBJECT classes are declared in this .cpp file.
QTEST_MAIN(tst_Sandbox)
#include "tst_sandbox.moc"
