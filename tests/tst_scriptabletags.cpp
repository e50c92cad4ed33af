// SPDX-License-Identifier: MIT
// The scriptable-tags plugin, torvo_scriptabletags: tag and filter
// libraries written in JavaScript, loaded from .qs files in a temporary
// plugin directory by engines that find the built plugins.

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>
#include <torvo/sourcelocation.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>
#include <torvo/util.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "bracketstream.h"

using namespace Torvo;

namespace {

const QString scriptableTags = QStringLiteral("torvo_scriptabletags");

// An object whose properties a script reads; it points at itself.
class Person : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(QObject *self READ self)
public:
    explicit Person(const QString &name)
        : m_name(name)
    {
    }
    QObject *self() { return this; }

private:
    QString m_name;
};

// A thread that runs the jobs it is given, one at a time, and ends with
// this object. (Joining a std::thread waits for its thread-local objects to
// go, which QThread::wait() does not; std's locks are also what
// ThreadSanitizer sees.)
class Worker
{
public:
    // The thread starts from the initializer list, and m_thread is declared after every other
    // member, so the mutex, condition variable, job and flag already exist when loop() first takes
    // the lock.
    Worker()
        : m_thread([this] { loop(); })
    {
    }

    ~Worker()
    {
        {
            // The flag is set under the lock so that loop() cannot check its wait predicate, miss
            // the change and then sleep through the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // Joining here means the thread and its thread-local objects are gone when the destructor
        // returns, so enginesEndWithTheirThreadOrLibrary can read the engine count right after a
        // Worker is destroyed.
        m_thread.join();
    }

    // Runs the job in the thread and returns when it is done.
    void run(std::function<void()> job)
    {
        // One condition variable serves both directions, a job handed in and a job finished, so
        // each side uses notify_all to be sure the waiter that matters wakes.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_wake.notify_all();
        // The wait releases the mutex so loop() can take the job, and it returns only once loop()
        // has cleared m_job after running it; run therefore blocks for the whole job.
        m_wake.wait(lock, [this] { return !m_job; });
    }

private:
    void loop()
    {
        // The mutex stays held while a job runs, so m_job cannot be replaced mid-run and run's
        // caller stays blocked until the job clears.
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            // Stop is checked before any pending job, so the destructor ends the loop even if it
            // finds a job waiting.
            if (m_stop)
                return;
            m_job();
            // Resetting the std::function to empty is what makes run's predicate !m_job true; the
            // notify then wakes the caller.
            m_job = nullptr;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Empty means idle; a non-empty value is a job handed in by run and not yet finished.
    std::function<void()> m_job;
    // Set only by the destructor, under the mutex.
    bool m_stop = false;
    // Declared last so that it is constructed last and its thread starts only once the other
    // members exist.
    std::thread m_thread;
};

// Runs job in a new thread with the given stack and returns once the thread
// has ended, its thread-local objects included.
void runWithStack(size_t stackSize, std::function<void()> job)
{
    // The attributes only carry the stack size; in hostileScripts, patterns and notEnoughStack it
    // is this size that bounds what the script engine may use inside the job.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes; the job is passed by address and stays alive because this function
    // joins before returning.
    const int created = pthread_create(
            &thread, &attributes,
            [](void *argument) -> void * {
                (*static_cast<std::function<void()> *>(argument))();
                return nullptr;
            },
            &job);
    // The attributes can be destroyed once the thread exists, since it has already been created
    // with them.
    pthread_attr_destroy(&attributes);
    // On failure QCOMPARE records it and returns from this helper, so the join below runs only for
    // a thread that was actually created.
    QCOMPARE(created, 0);
    // Joining waits for the thread to end, so its thread-local objects are destroyed before the
    // caller reads what the job wrote.
    pthread_join(thread, nullptr);
}

// What one render gave: the output, or the template's error and its place.
struct Rendered
{
    // Left empty when the template fails to compile, since nothing is rendered then.
    QString output;
    // Empty when neither compiling nor rendering failed; the tests compare it with an empty
    // QString.
    QString error;
    // Compared as template name, line and column; every template here is named "t" by render().
    SourceLocation location;
};

} // namespace

// All test functions share m_engine, made once in initTestCase. Each writes its scripts into m_dir
// under fixed names before compiling templates that load them. init puts the plugin back to no
// time limit before each test.
class tst_ScriptableTags : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt calls this before each test function and before each data row, so a time limit set by one
    // row never reaches the next.
    void init();

    void filters_data();
    void filters();
    void tags_data();
    void tags();
    void loadErrors_data();
    void loadErrors();
    void renderErrors_data();
    void renderErrors();
    void endlessScripts_data();
    void endlessScripts();
    void editedScriptIsReadAgain();
    void missingPlugin();
    void noFileAccess();
    void hostileScripts_data();
    void hostileScripts();
    void patterns_data();
    void patterns();
    void notEnoughStack();
    void valuesWithinOutputLimit_data();
    void valuesWithinOutputLimit();
    void threads();
    void enginesEndWithTheirThreadOrLibrary();

private:
    // An engine that finds the scripts of m_dir and the built plugins, with
    // the standard tags and filters and the scriptable-tags plugin.
    static std::unique_ptr<Engine> newEngine(const QString &scriptDir);
    // The plugin's root object, through which its settings are reached.
    static QObject *plugin(Engine &engine);
    // The text is written as UTF-8, creating the directory if needed; on failure QVERIFY records
    // it and returns from this helper only.
    void writeScript(const QString &name, const QString &source) const;
    // The file sits under vx6/torvo in m_dir with a .qs suffix; for example "lib" gives
    // <dir>/vx6/torvo/lib.qs. Error messages contain this path, so tests build their expected text
    // with it.
    [[nodiscard]] QString scriptPath(const QString &name) const;
    [[nodiscard]] Rendered render(const QString &templateText,
                                  const QVariantHash &values = {}) const;

    // Its path is the first plugin path of every engine made here, and the directory is deleted
    // with the test object.
    QTemporaryDir m_dir;
    // Made once in initTestCase and shared by all tests; valuesWithinOutputLimit changes its
    // output limit and sets it back.
    std::unique_ptr<Engine> m_engine;
};

std::unique_ptr<Engine> tst_ScriptableTags::newEngine(const QString &scriptDir)
{
    auto engine = std::make_unique<Engine>();
    // The script directory comes first, and the build-provided TORVO_PLUGIN_PATH is where the
    // built plugins are found.
    engine->setPluginPaths({scriptDir, QStringLiteral(TORVO_PLUGIN_PATH)});
    // As a default library it is loaded for every template, even one without a load tag;
    // missingPlugin relies on this, since plain text already fails when the plugin cannot be
    // found.
    engine->addDefaultLibrary(scriptableTags);
    return engine;
}

QObject *tst_ScriptableTags::plugin(Engine &engine)
{
    // dynamic_cast gives null if the loaded library is not a QObject; initTestCase checks that the
    // result is non-null.
    return dynamic_cast<QObject *>(engine.loadLibrary(scriptableTags));
}

void tst_ScriptableTags::writeScript(const QString &name, const QString &source) const
{
    const QString path = scriptPath(name);
    // mkpath also succeeds when the directory already exists, so each later write of a script
    // reuses it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    // Truncate keeps a shorter rewrite, such as the empty script in editedScriptIsReadAgain, from
    // leaving the tail of the earlier text behind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it leaves scope, so the text is on disk before any template loads the
    // script.
    file.write(source.toUtf8());
}

QString tst_ScriptableTags::scriptPath(const QString &name) const
{
    // %1 takes the library name as written in the load tag.
    return m_dir.filePath(QStringLiteral("vx6/torvo/%1.qs").arg(name));
}

Rendered tst_ScriptableTags::render(const QString &templateText, const QVariantHash &values) const
{
    // Naming every template "t" is why compile errors end in ", t" and why render locations name
    // "t".
    const Template t = m_engine->newTemplate(templateText, QStringLiteral("t"));
    // A compile error returns at once with empty output, so loading problems show up here and not
    // as render errors.
    if (t->error() != NoError)
        return {{}, t->errorString(), t->errorLocation()};
    Context c(values);
    const QString output = t->render(&c);
    // After rendering, errorString and errorLocation describe a render error, or are empty when
    // the render succeeded.
    return {output, t->errorString(), t->errorLocation()};
}

void tst_ScriptableTags::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_engine = newEngine(m_dir.path());
    // The real plugin, not the tests' stand-in of the same name: only the
    // real one has settings.
    QObject *root = plugin(*m_engine);
    QVERIFY(root);
    // A timeLimit property exists only on the real plugin, so its presence tells the two apart.
    QVERIFY(root->property("timeLimit").isValid());
}

// Calls in this test run without a limit unless a test sets one.
void tst_ScriptableTags::init()
{
    // The property is set on the shared engine's plugin, so the 500 ms limit used by
    // endlessScripts does not carry over to later tests.
    plugin(*m_engine)->setProperty("timeLimit", 0);
}

/*
 * Filters from the issue's example and variations: arguments, safety,
 * escaping and the conversion of values both ways. The library is "lib",
 * written anew for each row.
 */
void tst_ScriptableTags::filters_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("output");

    // argument is undefined when the template passes none, which is what selects "!" as the
    // default; isSafe marks the filter as one whose result stays safe when its input was.
    const QString shout = QStringLiteral(R"JS(
Library.addFilter("shout", function (input, argument, autoescape) {
    return input.toUpperCase() + (argument === undefined ? "!" : argument);
}, { isSafe: true });
Library.addFilter("plain", function (input) { return input; });
)JS");
    // Unless it is marked safe, "<b>" is escaped on output.
    const QVariantHash html{{QStringLiteral("v"), QStringLiteral("<b>")}};
    // "<b>" upper-cased is "<B>", plus the default "!" gives "<B>!"; the input was not safe, so
    // the output is escaped to "&lt;B&gt;!".
    QTest::newRow("no argument") << shout << "{% load lib %}{{ v|shout }}" << html << "&lt;B&gt;!";
    QTest::newRow("argument") << shout << "{% load lib %}{{ v|shout:'?' }}" << html << "&lt;B&gt;?";
    // The safe filter makes the input safe and shout is declared isSafe, so "<B>!" is written
    // unescaped.
    QTest::newRow("safe filter keeps safe input safe")
            << shout << "{% load lib %}{{ v|safe|shout }}" << html << "<B>!";
    // plain has no isSafe option, so its result is plain text and is escaped even though the input
    // was safe.
    QTest::newRow("other filters make it unsafe")
            << shout << "{% load lib %}{{ v|safe|plain }}" << html << "&lt;b&gt;";
    QTest::newRow("autoescape off") << shout
                                    << "{% load lib %}{% autoescape off %}{{ v|shout }}{% endautoescape %}"
                                    << html << "<B>!";

    // markSafe and escape return safe text. Joining safe text with a string by + gives plain text
    // again, and escaping already safe text changes nothing, as the rows below show.
    const QString safety = QStringLiteral(R"JS(
Library.addFilter("bold", function (input) {
    return Library.markSafe("<b>" + Library.escape(input) + "</b>");
});
Library.addFilter("joined", function (input) { return Library.markSafe("<i>") + input; });
Library.addFilter("twice", function (input) { return Library.escape(Library.escape(input)); });
Library.addFilter("flag", function (input, argument, autoescape) { return autoescape; });
)JS");
    QTest::newRow("markSafe and escape") << safety << "{% load lib %}{{ v|bold }}" << html
                                         << "<b>&lt;b&gt;</b>";
    // Safe "<i>" joined with "<b>" becomes plain "<i><b>", which the output escapes entirely.
    QTest::newRow("safe text joined with other text is plain")
            << safety << "{% load lib %}{{ v|joined }}" << html << "&lt;i&gt;&lt;b&gt;";
    // The first escape returns safe "&lt;b&gt;", which the second escape leaves alone, so the text
    // is escaped only once.
    QTest::newRow("escape leaves safe text as it is")
            << safety << "{% load lib %}{{ v|twice }}" << html << "&lt;b&gt;";
    // The third argument is true under normal escaping and false inside autoescape off; booleans
    // print as "true" and "false".
    QTest::newRow("autoescape flag")
            << safety << "{% load lib %}{{ v|flag }} {% autoescape off %}{{ v|flag }}{% endautoescape %}"
            << html << "true false";

    // kind describes a value by its type, recursing into arrays and into objects with sorted keys;
    // for example, kind(7) is "number:7". make returns the property named by its input, so an
    // unknown name gives undefined.
    const QString kinds = QStringLiteral(R"JS(
function kind(value) {
    if (value === undefined) return "undefined";
    if (value === null) return "null";
    if (Array.isArray(value)) return "array:" + value.map(kind).join(",");
    if (value instanceof Date) return "date:" + value.getUTCFullYear();
    if (typeof value === "object")
        return "object:" + Object.keys(value).sort().map(function (k) { return k + "=" + kind(value[k]); }).join(",");
    return typeof value + ":" + value;
}
Library.addFilter("kind", function (input, argument) { return kind(input) + " " + kind(argument); });
Library.addFilter("make", function (input, argument) {
    return { number: 42, half: 0.5, big: 1e12, yes: true, list: [1, "a", null], text: "t",
             nested: { deep: [[argument]] }, when: new Date(Date.UTC(2024, 1, 3, 12)) }[input];
});
)JS");
    // The empty list under hash is why the row below expects "object:k=array:", since an empty
    // array joins to nothing.
    QVariantHash values{{QStringLiteral("s"), QStringLiteral("text")},
                        {QStringLiteral("i"), 7},
                        {QStringLiteral("d"), 2.5},
                        {QStringLiteral("b"), true},
                        {QStringLiteral("list"), QVariantList{1, QStringLiteral("x")}},
                        {QStringLiteral("strings"), QStringList{QStringLiteral("p"), QStringLiteral("q")}},
                        {QStringLiteral("hash"), QVariantHash{{QStringLiteral("k"), QVariantList{}}}},
                        {QStringLiteral("map"), QVariantMap{{QStringLiteral("m"), 1}}},
                        {QStringLiteral("date"), QDateTime(QDate(2021, 6, 1), QTime(12, 0), Qt::UTC)},
                        {QStringLiteral("day"), QDate(2022, 6, 1)}};
    QTest::newRow("strings, numbers, booleans")
            << kinds << "{% load lib %}{{ s|kind:i }} {{ d|kind:b }} {{ 'lit'|kind:1.5 }}" << values
            << "string:text number:7 number:2.5 boolean:true string:lit number:1.5";
    // An unknown variable reaches the script as undefined, and a filter with no argument gets
    // undefined too.
    QTest::newRow("nothing is undefined") << kinds << "{% load lib %}{{ missing|kind }}" << values
                                          << "undefined undefined";
    // QVariantList, QStringList, QVariantHash and QVariantMap all arrive as script arrays or plain
    // objects, as in "array:string:p,string:q".
    QTest::newRow("lists and hashes")
            << kinds << "{% load lib %}{{ list|kind:strings }} {{ hash|kind:map }}" << values
            << "array:number:1,string:x array:string:p,string:q object:k=array: object:m=number:1";
    // The UTC QDateTime and the plain QDate both become script Dates; their UTC years are 2021 and
    // 2022.
    QTest::newRow("dates") << kinds << "{% load lib %}{{ date|kind:day }}" << values
                           << "date:2021 date:2022";
    // Only the properties are seen: name, the inherited objectName, which is empty, and self,
    // which the row expects to arrive as null. filters() deletes the Person after rendering.
    QTest::newRow("objects are read, not called")
            << kinds << "{% load lib %}{{ person|kind }}"
            << QVariantHash{{QStringLiteral("person"),
                             QVariant::fromValue<QObject *>(new Person(QStringLiteral("Ada")))}}
            << "object:name=string:Ada,objectName=string:,self=null undefined";

    // 1e12 prints as 1000000000000, not in exponent form; [1, "a", null] joined with "-" gives
    // "1-a-" because null prints as nothing; undefined prints nothing, which leaves the closing
    // ".".
    QTest::newRow("results") << kinds
                             << "{% load lib %}{{ 'number'|make }} {{ 'half'|make }} {{ 'big'|make }} "
                                "{{ 'yes'|make }} {{ 'text'|make }} {{ 'list'|make|join:'-' }} "
                                "{{ 'missing'|make }}."
                             << values << "42 0.5 1000000000000 true t 1-a- .";
    // The argument "<x>" comes back inside nested arrays and is escaped on output because it is
    // not safe. Date.UTC(2024, 1, 3, 12) counts months from 0, so the date filter shows
    // 2024-02-03.
    QTest::newRow("results nested") << kinds
                                    << "{% load lib %}{% with n='nested'|make:'<x>' w='when'|make %}"
                                       "{{ n.deep.0.0 }} {{ w|date:'Y-m-d' }}{% endwith %}"
                                    << values << "&lt;x&gt; 2024-02-03";
    // Replacing toString with one that throws does not change the output, so the text of a safe
    // string is taken without calling its toString.
    QTest::newRow("a safe string is its text, whatever its toString does")
            << QStringLiteral("var s = Library.markSafe('<x>');\n"
                              "s.toString = function () { throw new Error('no'); };\n"
                              "Library.addFilter('own', function () { return s; });")
            << "{% load lib %}{{ 1|own }}" << QVariantHash() << "<x>";
    // Results passed back into a script convert again: the null in the list returns as undefined,
    // and the absent argument is undefined in both calls.
    QTest::newRow("results back into scripts")
            << kinds << "{% load lib %}{{ 'list'|make|kind }} {{ 'nested'|make:2|kind }}" << values
            << "array:number:1,string:a,undefined undefined "
               "object:deep=array:array:number:2 undefined";
}

void tst_ScriptableTags::filters()
{
    QFETCH(QString, script);
    QFETCH(QString, templateText);
    QFETCH(QVariantHash, values);
    QFETCH(QString, output);

    writeScript(QStringLiteral("lib"), script);
    const Rendered rendered = render(templateText, values);
    QCOMPARE(rendered.error, QString());
    QCOMPARE(rendered.output, output);
    // value<QObject *>() is null for every non-object value, so only the Person made by the
    // "objects are read" row is deleted.
    for (const QVariant &value : std::as_const(values)) {
        if (auto *object = value.value<QObject *>())
            delete object;
    }
}

// Simple tags and block tags, with the issue's examples.
void tst_ScriptableTags::tags_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("output");

    // greet gets "Ada" and "Hi" and returns "Hi, Ada".
    QTest::newRow("simple") << "{% greet user.name 'Hi' %}" << "Hi, Ada";
    // greeting is undefined, so the || in greet falls back to "Hello".
    QTest::newRow("default argument") << "{% greet user.name %}" << "Hello, Ada";
    // Tag arguments are filter expressions resolved before the call: user.name|upper is "ADA" and
    // greeting|lower is "hey".
    QTest::newRow("filter expressions") << "{% greet user.name|upper greeting|lower %}" << "hey, ADA";
    // greet returns plain text, so its "<b>" is escaped.
    QTest::newRow("result escaped") << "{% greet '<b>' %}" << "Hello, &lt;b&gt;";
    QTest::newRow("safe result") << "{% link user.name %}" << "<a>Ada</a>";
    // times arrives as the number 3, and each body() call renders the body once more.
    QTest::newRow("body repeated") << "{% repeat 3 %}x{% endrepeat %}" << "xxx";
    QTest::newRow("body not called") << "{% repeat 0 %}x{% endrepeat %}!" << "!";
    QTest::newRow("body sees the context")
            << "{% repeat 2 %}{{ user.name }}{% endrepeat %}" << "AdaAda";
    // keep returns what body() gave, which is the rendered body as safe text: the literal <b>
    // stays, and only the html value inside is escaped.
    QTest::newRow("body returned as it is stays safe")
            << "{% keep %}<b>{{ html }}</b>{% endkeep %}" << "<b>&lt;i&gt;</b>";
    // Concatenating the bodies with + gives plain text, so the literal "<b>" of each is escaped.
    QTest::newRow("joined body is escaped again")
            << "{% repeat 2 %}<b>{% endrepeat %}" << "&lt;b&gt;&lt;b&gt;";
    QTest::newRow("joined and marked safe")
            << "{% repeatsafe 2 %}<b>{{ html }}</b>{% endrepeatsafe %}"
            << "<b>&lt;i&gt;</b><b>&lt;i&gt;</b>";
    QTest::newRow("nested block tags")
            << "{% repeatsafe 2 %}[{% repeatsafe 2 %}{{ html }}{% endrepeatsafe %}]{% endrepeatsafe %}"
            << "[&lt;i&gt;&lt;i&gt;][&lt;i&gt;&lt;i&gt;]";
    QTest::newRow("block tag with a script filter inside")
            << "{% keep %}{{ user.name|shout }}{% endkeep %}" << "ADA!";
    // A for loop over the string '12' runs once per character, and keep renders each character
    // through its body.
    QTest::newRow("body in a loop") << "{% for i in '12' %}{% keep %}{{ i }}{% endkeep %}{% endfor %}"
                                    << "12";
}

void tst_ScriptableTags::tags()
{
    QFETCH(QString, templateText);
    QFETCH(QString, output);

    writeScript(QStringLiteral("tags"), QStringLiteral(R"JS(
Library.addSimpleTag("greet", function (name, greeting) {   // {% greet user.name "Hi" %}
    return (greeting || "Hello") + ", " + name;
});
Library.addSimpleTag("link", function (name) {
    return Library.markSafe("<a>" + Library.escape(name) + "</a>");
});
Library.addBlockTag("repeat", "endrepeat", function (body, times) {  // {% repeat 3 %}...{% endrepeat %}
    var out = ""; for (var i = 0; i < times; ++i) out += body(); return out;
});
Library.addBlockTag("repeatsafe", "endrepeatsafe", function (body, times) {
    var out = ""; for (var i = 0; i < times; ++i) out += body(); return Library.markSafe(out);
});
Library.addBlockTag("keep", "endkeep", function (body) { return body(); });
Library.addFilter("shout", function (input) { return input.toUpperCase() + "!"; });
)JS"));
    const QVariantHash values{
            {QStringLiteral("user"), QVariantHash{{QStringLiteral("name"), QStringLiteral("Ada")}}},
            {QStringLiteral("greeting"), QStringLiteral("HEY")},
            {QStringLiteral("html"), QStringLiteral("<i>")}};
    // The load tag is prepended to every row, so no row needs to name the library.
    const Rendered rendered = render(QStringLiteral("{% load tags %}") + templateText, values);
    QCOMPARE(rendered.error, QString());
    QCOMPARE(rendered.output, output);
}

/*
 * A script that cannot load makes the template that loads it fail to
 * compile, with the script's file and line.
 */
void tst_ScriptableTags::loadErrors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("syntax error") << "var a = 1;\n\nfunction (" << 3
                                  << "SyntaxError: Expected token `identifier'";
    QTest::newRow("throws") << "var a = 1;\nthrow new TypeError('no');" << 2 << "TypeError: no";
    QTest::newRow("throws a string") << "throw 'plain';" << 1 << "plain";
    QTest::newRow("throws in a function") << "function f() {\n  return null.x;\n}\nf();" << 2
                                          << "TypeError: Cannot read property 'x' of null";
    QTest::newRow("filter name") << "\nLibrary.addFilter('a-b', function () {});" << 2
                                 << "TypeError: Library.addFilter: 'a-b' is not a name "
                                    "(letters, digits and '_')";
    QTest::newRow("filter function") << "Library.addFilter('a', 'b');" << 1
                                     << "TypeError: Library.addFilter: a function is needed";
    QTest::newRow("filter options") << "Library.addFilter('a', function () {}, 5);" << 1
                                    << "TypeError: Library.addFilter: the options must be an object";
    QTest::newRow("tag name") << "Library.addSimpleTag('a b', function () {});" << 1
                              << "TypeError: Library.addSimpleTag: 'a b' is not a name "
                                 "(one word without spaces)";
    QTest::newRow("end tag") << "Library.addBlockTag('a', 'a', function () {});" << 1
                             << "TypeError: Library.addBlockTag: the closing tag needs a name "
                                "of its own";
    // The missing closing tag name is shown as the text 'undefined'.
    QTest::newRow("missing end tag") << "Library.addBlockTag('a', undefined, function () {});" << 1
                                     << "TypeError: Library.addBlockTag: 'undefined' is not a "
                                        "name (one word without spaces)";
}

void tst_ScriptableTags::loadErrors()
{
    QFETCH(QString, script);
    QFETCH(int, line);
    QFETCH(QString, error);

    writeScript(QStringLiteral("broken"), script);
    // The script is loaded while the template compiles, so a broken script shows up as a compile
    // error, SyntaxError, and not as a render error.
    const Template t = m_engine->newTemplate(QStringLiteral("{% load broken %}"), QStringLiteral("t"));
    QCOMPARE(t->error(), SyntaxError);
    QCOMPARE(t->errorString(), QStringLiteral("Script library failed (%1:%2): %3, line 0, t")
                                       .arg(scriptPath(QStringLiteral("broken")))
                                       .arg(line)
                                       .arg(error));

    // Mended, it loads.
    writeScript(QStringLiteral("broken"),
                QStringLiteral("Library.addSimpleTag('ok', function () { return 'ok'; });"));
    // Rewriting the file under the same name makes the next compile read it again.
    QCOMPARE(render(QStringLiteral("{% load broken %}{% ok %}")).output, QStringLiteral("ok"));
}

/*
 * A function that throws or returns what a template cannot use stops the
 * render with an error naming the filter or tag (with its template) and
 * the script's file and line.
 */
void tst_ScriptableTags::renderErrors_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("error");

    // The script is loaded first, by 17 characters: "{% load errors %}".
    QTest::newRow("filter throws") << "{{ 1|fails }}" << 18
                                   << "Script filter 'fails' failed (%1:2): Error: fails";
    // A thrown string has no file line, so only the path appears inside the parentheses.
    QTest::newRow("filter throws a string")
            << "{{ 1|throwsString }}" << 18 << "Script filter 'throwsString' failed (%1): plain";
    QTest::newRow("tag throws") << "{% failing %}" << 18
                                << "Script tag 'failing' failed (%1:4): "
                                   "TypeError: Cannot read property 'x' of undefined";
    QTest::newRow("returns a function")
            << "{{ 1|function }}" << 18
            << "Script filter 'function' failed (%1): returned a function, which templates cannot use";
    // o.o = o never ends, so conversion stops once it passes 64 levels.
    QTest::newRow("returns itself")
            << "{% cyclic %}" << 18
            << "Script tag 'cyclic' failed (%1): returned a value nested more than "
               "64 levels deep, which templates cannot use";
    QTest::newRow("returns an error") << "{{ 1|error }}" << 18
                                      << "Script filter 'error' failed (%1): returned an error "
                                         "object, which templates cannot use";
    // "{% keep %}" takes 10 more columns: 17 + 10 + 1 = 28. The error is placed at the filter
    // inside the body, not at keep.
    QTest::newRow("error in the body stays as it is")
            << "{% keep %}{{ 1|fails }}{% endkeep %}" << 28
            << "Script filter 'fails' failed (%1:2): Error: fails";
    // "{% swallow %}" is 13 columns wide: 17 + 13 + 1 = 31. The render still fails even though the
    // script caught the exception from body().
    QTest::newRow("error in the body, caught by the script")
            << "{% swallow %}{% failing %}{% endswallow %}" << 31
            << "Script tag 'failing' failed (%1:4): "
               "TypeError: Cannot read property 'x' of undefined";
    QTest::newRow("body kept for later")
            << "{% steal %}x{% endsteal %}{{ 1|useStolen }}" << 44
            << "Script filter 'useStolen' failed (%1:12): Error: body() works only while its own "
               "tag runs";
    // Here the stolen body is called from a filter inside that same body while steal has not yet
    // returned, and it is still refused; column 17 + 11 + 1 = 29.
    QTest::newRow("body of an outer tag")
            << "{% steal %}{{ 1|useStolen }}{% endsteal %}" << 29
            << "Script filter 'useStolen' failed (%1:12): Error: body() works only while its own "
               "tag runs";
    QTest::newRow("definitions at render time")
            << "{{ 1|defineLater }}" << 18
            << "Script filter 'defineLater' failed (%1:13): Error: Library.addFilter works only "
               "while the script loads";
    QTest::newRow("getter of the result throws")
            << "{{ 1|badGetter }}" << 18
            << "Script filter 'badGetter' failed (%1:15): Error: getter";
    QTest::newRow("getter of a nested result throws")
            << "{% badNested %}" << 18
            << "Script tag 'badNested' failed (%1:17): TypeError: nested";
    QTest::newRow("getter of an array element throws")
            << "{{ 1|badElement }}" << 18
            << "Script filter 'badElement' failed (%1:19): Error: element";
    // toString of the thrown object itself throws, so the message is the text of that second
    // error, with no line.
    QTest::newRow("text of the thrown value throws")
            << "{{ 1|badThrow }}" << 18
            << "Script filter 'badThrow' failed (%1): Error: thrown";
    // renderErrors passes a value nested 70 lists deep, beyond the limit of 64 levels.
    QTest::newRow("input nested too deeply")
            << "{{ deep|fails }}" << 18
            << "Script filter 'fails' failed (%1): cannot take a value nested more than 64 levels deep";
}

void tst_ScriptableTags::renderErrors()
{
    QFETCH(QString, templateText);
    QFETCH(int, column);
    QFETCH(QString, error);

    writeScript(QStringLiteral("errors"), QStringLiteral(R"JS(Library.addFilter("fails", function () {
    throw new Error("fails"); });
Library.addFilter("throwsString", function () { throw "plain"; });
Library.addSimpleTag("failing", function () { return undefined.x; });
Library.addFilter("function", function () { return function () {}; });
Library.addSimpleTag("cyclic", function () { var o = {}; o.o = o; return o; });
Library.addFilter("error", function () { return new Error("x"); });
Library.addBlockTag("keep", "endkeep", function (body) { return body(); });
Library.addBlockTag("swallow", "endswallow", function (body) { try { body(); } catch (e) {} return "ok"; });
var stolen;
Library.addBlockTag("steal", "endsteal", function (body) { stolen = body; return body(); });
Library.addFilter("useStolen", function () { return stolen(); });
Library.addFilter("defineLater", function () { Library.addFilter("x", function () {}); });
Library.addFilter("badGetter", function () {
    return { get a() { throw new Error("getter"); } }; });
Library.addSimpleTag("badNested", function () {
    return { ok: [1, { get b() { throw new TypeError("nested"); } }] }; });
var element = [1, 2];
Object.defineProperty(element, 1, { get: function () { throw new Error("element"); } });
Library.addFilter("badElement", function () { return element; });
Library.addFilter("badThrow", function () { throw { toString: function () { throw new Error("thrown"); } }; });
)JS"));
    // 1 wrapped in 70 lists; every row gets it, but only the last row reads it.
    QVariant deep = 1;
    for (int i = 0; i < 70; ++i)
        deep = QVariantList{deep};
    const Rendered rendered = render(QStringLiteral("{% load errors %}") + templateText,
                                     {{QStringLiteral("deep"), deep}});
    QCOMPARE(rendered.error, error.arg(scriptPath(QStringLiteral("errors"))));
    // Every template here is one line long, so only the column differs between rows.
    QCOMPARE(rendered.location, (SourceLocation{QStringLiteral("t"), 1, column}));

    // The engine works on.
    QCOMPARE(render(QStringLiteral("{% load errors %}{% keep %}fine{% endkeep %}")).output,
             QStringLiteral("fine"));
}

/*
 * Scripts that never end are interrupted after the time limit, set here
 * through the plugin's property, wherever they run: at load, in a call,
 * while their result is read, or inside the body of another tag. The
 * engine is usable afterwards. The limit is far above what the other calls
 * of a row take, also in a sanitizer build on a busy machine, and is set
 * only once the library has loaded, except for the row that never loads.
 */
void tst_ScriptableTags::endlessScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("error");

    const QString calls = QStringLiteral(R"JS(
Library.addFilter("spin", function () { for (;;) {} });
Library.addFilter("stubborn", function () { for (;;) { try { for (;;) {} } catch (e) {} } });
Library.addFilter("getter", function () { return { get a() { for (;;) {} } }; });
Library.addSimpleTag("spintag", function () { while (true) {} });
Library.addBlockTag("keep", "endkeep", function (body) { return body(); });
Library.addBlockTag("spinafter", "endspinafter", function (body) { body(); for (;;) {} });
Library.addBlockTag("bodies", "endbodies", function (body) { for (;;) body(); });
Library.addFilter("fine", function (input) { return input + "!"; });
)JS");
    // This script never mentions Library, which is how endlessScripts tells that it never finishes
    // loading and sets the limit before compiling.
    QTest::newRow("at load") << "var i = 0; while (true) ++i;" << "{{ 1 }}"
                             << "Script library failed (%1): interrupted after 500 ms, line 0, t";
    QTest::newRow("filter") << calls << "{{ 1|spin }}"
                            << "Script filter 'spin' failed (%1): interrupted after 500 ms";
    // The endless inner loop sits in try/catch inside another endless loop, yet the row expects
    // the same interruption, so catching does not keep the script running.
    QTest::newRow("catching everything") << calls << "{{ 1|stubborn }}"
                                         << "Script filter 'stubborn' failed (%1): interrupted after 500 ms";
    QTest::newRow("getter of the result") << calls << "{{ 1|getter }}"
                                          << "Script filter 'getter' failed (%1): interrupted after 500 ms";
    QTest::newRow("tag") << calls << "{% spintag %}"
                         << "Script tag 'spintag' failed (%1): interrupted after 500 ms";
    QTest::newRow("inside a body") << calls << "{% keep %}{{ 1|spin }}{% endkeep %}"
                                   << "Script filter 'spin' failed (%1): interrupted after 500 ms";
    QTest::newRow("after the body") << calls << "{% spinafter %}{{ 1|fine }}{% endspinafter %}"
                                    << "Script tag 'spinafter' failed (%1): "
                                       "interrupted after 500 ms";
    // The body takes far longer than the script's share of each round:
    // only the first rendering of the body is not counted.
    const QString digits = QStringLiteral("{% for i in '0123456789' %}");
    // Four nested loops over ten digits render the innermost empty part 10 × 10 × 10 × 10 = 10000
    // times for each body() call, and bodies calls body() endlessly.
    QTest::newRow("body rendered without end")
            << calls
            << "{% bodies %}" + digits.repeated(4) + QStringLiteral("{% endfor %}").repeated(4)
                    + "{% endbodies %}"
            << "Script tag 'bodies' failed (%1): interrupted after 500 ms";
}

void tst_ScriptableTags::endlessScripts()
{
    QFETCH(QString, script);
    QFETCH(QString, templateText);
    QFETCH(QString, error);

    QObject *root = plugin(*m_engine);
    // Among the rows, only the load row's script lacks "Library".
    const bool loads = script.contains(QLatin1String("Library"));
    if (!loads)
        root->setProperty("timeLimit", 500);
    writeScript(QStringLiteral("endless"), script);
    const Template t = m_engine->newTemplate(QStringLiteral("{% load endless %}") + templateText,
                                             QStringLiteral("t"));
    if (loads) {
        // For the other rows compiling must succeed, and the limit is set only afterwards so that
        // loading is not timed.
        QCOMPARE(t->errorString(), QString());
        root->setProperty("timeLimit", 500);
        Context c;
        // An interrupted render gives empty output; its message is read from the template below.
        QCOMPARE(t->render(&c), QString());
    }
    // For the load row this is the compile error; for the others it is the error left by the
    // render above.
    QCOMPARE(t->errorString(), error.arg(scriptPath(QStringLiteral("endless"))));

    // The same library, in the same engine, works on.
    if (loads) {
        // The limit is lifted again before rendering with the same library, so "fine" is not
        // timed.
        root->setProperty("timeLimit", 0);
        const Rendered again =
                render(QStringLiteral("{% load endless %}{% keep %}{{ 1|fine }}{% endkeep %}"));
        QCOMPARE(again.error, QString());
        QCOMPARE(again.output, QStringLiteral("1!"));
    }
}

/*
 * A script changed on disk is read again when a template next loads it;
 * templates compiled before keep the version they were compiled with.
 */
void tst_ScriptableTags::editedScriptIsReadAgain()
{
    writeScript(QStringLiteral("edited"),
                QStringLiteral("Library.addFilter('version', function () { return 1; });"));
    const QString text = QStringLiteral("{% load edited %}{{ 0|version }}");
    // This template keeps the library as it was when compiled, which returns 1.
    const Template first = m_engine->newTemplate(text, QStringLiteral("first"));
    Context c;
    QCOMPARE(first->render(&c), QStringLiteral("1"));

    writeScript(QStringLiteral("edited"),
                QStringLiteral("Library.addFilter('version', function () { return 2; });\n"
                               "Library.addSimpleTag('added', function () { return 'new'; });"));
    // render() compiles a new template, which reads the rewritten file: version now returns 2, and
    // the tag added in the rewrite exists.
    QCOMPARE(render(QStringLiteral("{% load edited %}{{ 0|version }} {% added %}")).output,
             QStringLiteral("2 new"));
    QCOMPARE(first->render(&c), QStringLiteral("1"));

    // Removed from the script, a filter is unknown to templates compiled next.
    writeScript(QStringLiteral("edited"), QString());
    // An empty script loads without error but defines nothing, so compiling fails on the filter.
    QCOMPARE(render(text).error, QStringLiteral("Unknown filter: version, line 0, t"));
}

void tst_ScriptableTags::missingPlugin()
{
    QTemporaryDir empty;
    // newEngine makes the scriptable-tags library a default one, so every template tries to load
    // it.
    auto engine = newEngine(m_dir.path());
    // Only an empty directory is searched now, so neither the scripts nor the built plugins can be
    // found.
    engine->setPluginPaths({empty.path()});
    // Plain text with no tags still fails, because the default library is loaded at compile time.
    const Template t = engine->newTemplate(QStringLiteral("text"), QStringLiteral("t"));
    QCOMPARE(t->error(), SyntaxError);
    QCOMPARE(t->errorString(), QStringLiteral("Could not load scriptable tags library"));
}

/*
 * A script has the standard JavaScript objects only: every way of reaching
 * a file that JavaScript hosts offer fails, and the file's text never
 * reaches the template.
 */
void tst_ScriptableTags::noFileAccess()
{
    // The file lies in m_dir but outside the script directory, and its text is the one that must
    // not appear in the output.
    const QString secret = m_dir.filePath(QStringLiteral("secret.mjs"));
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("export var secret = 'SECRET';\n");
    }
    writeScript(QStringLiteral("reader"), QStringLiteral(R"JS(
Library.addFilter("read", function (path) {
    var attempts = [
        function () { var r = new XMLHttpRequest(); r.open("GET", "file://" + path, false); r.send(); return r.responseText; },
        function () { return Qt.include(path); },
        function () { return require("fs").readFileSync(path); },
        function () { return eval("import(path)"); },
        function () { return eval("import * as m from path; m"); },
        function () { return Promise.resolve(path); },
        function () { return console.log(path); },
        function () { return fetch(path); },
        function () { return readFile(path); },
    ];
    var results = [];
    for (var i = 0; i < attempts.length; ++i) {
        try { results.push(String(attempts[i]())); } catch (e) { results.push(e.name); }
    }
    return results.join(" ");
});
)JS"));
    // The file's full path reaches the script as the filter's input.
    const Rendered rendered = render(QStringLiteral("{% load reader %}{{ path|read }}"),
                                     {{QStringLiteral("path"), secret}});
    QCOMPARE(rendered.error, QString());
    // One error name per attempt, in the order of the list; nine names for nine attempts, so none
    // of them returned the file's text.
    QCOMPARE(rendered.output,
             QStringLiteral("ReferenceError ReferenceError ReferenceError SyntaxError SyntaxError "
                            "ReferenceError ReferenceError ReferenceError ReferenceError"));
}

/*
 * Scripts that would make the engine overflow the stack end in an error:
 * deep recursion, also through built-ins, and arrays nested deeper than
 * the engine's built-ins follow safely. They run in a thread that has
 * little more than the stack a call needs, so that the stack a call may
 * take is seen to suffice.
 */
void tst_ScriptableTags::hostileScripts_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");

    // 100000 nested arrays, which the built-ins that turn an array into text would follow one
    // level per call.
    const QString nested = QStringLiteral("var a = []; for (var i = 0; i < 100000; ++i) a = [a]; ");
    const QString overflow = QStringLiteral("RangeError: Maximum call stack size exceeded.");
    QTest::newRow("recursion") << "function r() { return r(); } return r();" << overflow;
    QTest::newRow("recursion through a built-in")
            << "var o = { toJSON: function () { return JSON.stringify(o); } }; "
               "return JSON.stringify(o);"
            << overflow;
    QTest::newRow("nested arrays as text") << nested + "return String(a);" << overflow;
    QTest::newRow("nested arrays as local text") << nested + "return a.toLocaleString();" << overflow;
    QTest::newRow("nested arrays joined") << nested + "return a.join('-');" << overflow;
    // The error message names the object by its text, and producing that text overflows, so the
    // overflow message appears inside the TypeError.
    QTest::newRow("nested arrays named in an error")
            << nested + "return a.nothing();"
            << "TypeError: Property 'nothing' of object " + overflow + " is not a function";
    // Proxy does not exist in the script's global object, so the chain fails at once with a
    // ReferenceError.
    QTest::newRow("chain of proxies") << "var p = {}; for (var i = 0; i < 100000; ++i) "
                                         "p = new Proxy(p, {}); return p.x;"
                                      << "ReferenceError: Proxy is not defined";
}

void tst_ScriptableTags::hostileScripts()
{
    QFETCH(QString, body);
    QFETCH(QString, error);

    // A 10 s limit leaves room to build 100000 nested arrays, even in a slow build.
    plugin(*m_engine)->setProperty("timeLimit", 10000);
    writeScript(QStringLiteral("hostile"),
                QStringLiteral("Library.addFilter('f', function () { %1 });").arg(body));
    // What a call needs (4 MiB), and what rendering takes before it.
    constexpr size_t stack = (4 + 1) * 1024 * 1024;
    Rendered rendered;
    // The template is compiled and rendered inside the small-stack thread, so the script loads and
    // runs there.
    runWithStack(stack, [&] { rendered = render(QStringLiteral("{% load hostile %}{{ 1|f }}")); });
    // Passing both values to one arg call fills %1 and %2 together, so a % in the path or the
    // error text is not substituted again.
    QCOMPARE(rendered.error, QStringLiteral("Script filter 'f' failed (%1:1): %2")
                                     .arg(scriptPath(QStringLiteral("hostile")), error));
}

/*
 * Regular expressions made at run time are refused, with a SyntaxError at
 * the script's line, when their groups nest deeper than the engine can
 * compile safely or they are too long, on every way a string becomes a
 * pattern; otherwise they work as JavaScript's. A row gives the filter's
 * body and its output, or its error. They run on a thread with little
 * more stack than a call needs, as hostileScripts do.
 */
void tst_ScriptableTags::patterns_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("result");

    // 50000 groups inside each other, which is far beyond the 100 allowed.
    const QString nested = QStringLiteral("var p = '('.repeat(50000) + 'a' + ')'.repeat(50000); ");
    const QString tooDeep = QStringLiteral(
            "SyntaxError: the pattern nests groups more than 100 levels deep");
    QTest::newRow("new RegExp") << nested + "return new RegExp(p).test('a');" << tooDeep;
    QTest::newRow("RegExp called") << nested + "return RegExp(p, 'g').test('a');" << tooDeep;
    QTest::newRow("constructor of a literal")
            << nested + "return new (/x/.constructor)(p).test('a');" << tooDeep;
    QTest::newRow("compile") << nested + "return /x/.compile(p).test('a');" << tooDeep;
    QTest::newRow("match") << nested + "return 'a'.match(p);" << tooDeep;
    QTest::newRow("search") << nested + "return 'a'.search(p);" << tooDeep;
    QTest::newRow("non-capturing groups")
            << "return new RegExp('(?:'.repeat(50000) + ')'.repeat(50000)).source;" << tooDeep;
    QTest::newRow("lookaheads")
            << "return new RegExp('(?='.repeat(50000) + ')'.repeat(50000)).source;" << tooDeep;
    QTest::newRow("pattern of an object")
            << nested + "return new RegExp({ toString: function () { return p; } }).source;"
            << tooDeep;
    // 101 levels is the first depth refused; "deepest allowed" below uses 100.
    QTest::newRow("one level too many")
            << "return new RegExp('('.repeat(101) + ')'.repeat(101)).source;" << tooDeep;
    // 65537 characters is one over the 65536 that "longest allowed" accepts.
    QTest::newRow("too long") << "return new RegExp('a'.repeat(65537)).source;"
                              << "SyntaxError: the pattern is longer than 65536 characters";

    // exec returns the whole match plus one entry per group: 1 + 100 = 101.
    QTest::newRow("deepest allowed")
            << "return new RegExp('('.repeat(100) + 'a' + ')'.repeat(100)).exec('a').length;"
            << "101";
    QTest::newRow("longest allowed") << "return new RegExp('a'.repeat(65536)).source.length;"
                                     << "65536";
    // In the script the string holds \( and [(((], that is, escaped parentheses and classes; 200
    // of each match 400 "(" characters without any group, so no depth error arises.
    QTest::newRow("escaped parentheses and classes are characters")
            << "return new RegExp('\\\\('.repeat(200) + '[(((]'.repeat(200)).test('('.repeat(400));"
            << "true";
    // Strings given to split and replace are not made into patterns: "a(b" splits to a-b, "a"
    // split by p has length 1, and replace finds no p, leaving "a".
    QTest::newRow("split and replace take a string as it is")
            << nested + "return 'a(b'.split('(').join('-') + 'a'.split(p).length + 'a'.replace(p, 'b');"
            << "a-b1a";
    // Expected in order: group "b", source "a+", flags "g" copied, flags "i" replacing them, two
    // identity checks, index 1 of the dot, index 2 of "c", "ab" once the digits are removed, and
    // the empty pattern matching "".
    QTest::newRow("patterns work")
            << "return [new RegExp('a(b)c', 'g').exec('xabcx')[1], RegExp('a+').source,"
               " new RegExp(/x/g).flags, new RegExp(/x/g, 'i').flags,"
               " /x/.constructor === RegExp, new RegExp('a') instanceof RegExp,"
               " 'a.b'.match('\\\\.').index, 'abc'.search('c'), 'a1b2'.replace(/\\d/g, ''),"
               " new RegExp().test('')].join(' ');"
            << "b a+ g i true true 1 2 ab true";
    // Objects with Symbol.match or Symbol.search methods are called as they are, with no pattern
    // being built.
    QTest::newRow("objects that match for themselves")
            << "var o = {}; o[Symbol.match] = function (s) { return 'match:' + s; };"
               " o[Symbol.search] = function (s) { return 'search:' + s; };"
               " return 'abc'.match(o) + ' ' + 'abc'.search(o);"
            << "match:abc search:abc";
    // A subclass of RegExp keeps both its prototypes and its flags.
    QTest::newRow("subclass") << "class R extends RegExp {} var r = new R('a', 'g');"
                                 " return [r instanceof R, r instanceof RegExp, r.flags].join(' ');"
                              << "true true g";
}

void tst_ScriptableTags::patterns()
{
    QFETCH(QString, body);
    QFETCH(QString, result);

    writeScript(QStringLiteral("patterns"),
                QStringLiteral("Library.addFilter('f', function () { %1 });").arg(body));
    constexpr size_t stack = (4 + 1) * 1024 * 1024;
    Rendered rendered;
    runWithStack(stack, [&] { rendered = render(QStringLiteral("{% load patterns %}{{ 1|f }}")); });
    const QString error = QStringLiteral("Script filter 'f' failed (%1:1): %2")
                                  .arg(scriptPath(QStringLiteral("patterns")), result);
    // Rows whose result starts with SyntaxError expect the render error; the others expect the
    // output.
    QCOMPARE(rendered.error.isEmpty() ? rendered.output : rendered.error,
             result.startsWith(QLatin1String("SyntaxError")) ? error : result);
}

/*
 * A thread with too little stack left for the engine gets an error, both
 * when it loads a library and when it renders a template that uses one
 * (which runs the script in that thread first).
 */
void tst_ScriptableTags::notEnoughStack()
{
    // The same script under two names: one loads before the small-stack thread runs, and the other
    // loads inside it.
    const QString script = QStringLiteral("Library.addFilter('f', function (x) { return x; });");
    writeScript(QStringLiteral("small"), script);
    writeScript(QStringLiteral("fresh"), script);
    // Compiled on this thread, so the small library has loaded here; rendering in the other thread
    // runs the script there first.
    const Template t = m_engine->newTemplate(QStringLiteral("{% load small %}{{ 1|f }}"),
                                             QStringLiteral("t"));
    QCOMPARE(t->errorString(), QString());
    Rendered rendered;
    Rendered loaded;
    // 1 MiB is below the 4096 KiB the error says a call needs.
    runWithStack(1024 * 1024, [&] {
        Context c;
        // The render error is taken from the Context, which holds it after a render on that
        // context.
        rendered = {t->render(&c), c.renderErrorString(), c.renderErrorLocation()};
        loaded = render(QStringLiteral("{% load fresh %}"));
    });
    // The free stack reported after "has " depends on the thread, so only the beginning of the
    // message is compared.
    const QString error = QStringLiteral("Script library failed (%1): needs 4096 KiB of free "
                                         "stack, and the thread has ");
    const QString small = error.arg(scriptPath(QStringLiteral("small")));
    QCOMPARE(rendered.output, QString());
    QVERIFY2(rendered.error.startsWith(small), qPrintable(rendered.error));
    // The load tag "{% load small %}" is 16 columns wide, so the failing filter node begins at
    // column 17.
    QCOMPARE(rendered.location, (SourceLocation{QStringLiteral("t"), 1, 17}));
    const QString fresh = error.arg(scriptPath(QStringLiteral("fresh")));
    QVERIFY2(loaded.error.startsWith(fresh), qPrintable(loaded.error));
    // Loading fresh fails at its load tag, which starts the template at column 1.
    QCOMPARE(loaded.location, (SourceLocation{QStringLiteral("t"), 1, 1}));
}

/*
 * What a script returns is held to the output limit as other values are,
 * also when it is never written: a sparse array or an object is counted by
 * its elements before it is converted.
 */
void tst_ScriptableTags::valuesWithinOutputLimit_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("fits");

    // 1001 characters is one over the limit of 1000 that valuesWithinOutputLimit sets.
    QTest::newRow("text") << "return 'x'.repeat(1001);" << false;
    QTest::newRow("text at the limit") << "return 'x'.repeat(1000);" << true;
    QTest::newRow("text object") << "return new String('x'.repeat(1001));" << false;
    // A length of 4000000000 with no elements must be refused by its length before any conversion,
    // as the comment above the function explains.
    QTest::newRow("sparse array") << "var a = []; a.length = 4000000000; return a;" << false;
    QTest::newRow("text in an array") << "return [1, 'x'.repeat(1001)];" << false;
    // 1001 keys, which is one more than the limit.
    QTest::newRow("object") << "var o = {}; for (var i = 0; i < 1001; ++i) o['k' + i] = i; "
                               "return o;"
                            << false;
}

void tst_ScriptableTags::valuesWithinOutputLimit()
{
    QFETCH(QString, body);
    QFETCH(bool, fits);

    writeScript(QStringLiteral("large"),
                QStringLiteral("Library.addFilter('f', function () { %1 });").arg(body));
    m_engine->setOutputLimit(1000);
    // The guard puts the limit back to 0 even when a QCOMPARE returns early, so later tests share
    // an engine without a limit.
    const auto unlimit = qScopeGuard([this] { m_engine->setOutputLimit(0); });
    // Warnings in the vx.torvo category are silenced while the limit is exceeded; the guard below
    // clears the rules again.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const Rendered rendered
            = render(QStringLiteral("{% load large %}{% with v=1|f %}{% endwith %}"));
    QCOMPARE(rendered.error,
             fits ? QString() : QStringLiteral("Output limit of 1000 characters exceeded"));
}

/*
 * Several threads use one script library at once: each thread has an
 * engine of its own whose templates share the library, and one compiled
 * template with a script filter, a simple and a block tag is shared by all
 * threads, which render it through streams that escape differently. Every
 * output equals the single-threaded one.
 */
void tst_ScriptableTags::threads()
{
    plugin(*m_engine)->setProperty("timeLimit", 10000);
    writeScript(QStringLiteral("shared"), QStringLiteral(R"JS(
Library.addFilter("wrap", function (input, argument) {
    return Library.markSafe("(" + Library.escape(input + argument) + ")");
});
Library.addSimpleTag("twice", function (value) { return value + value; });
Library.addBlockTag("each", "endeach", function (body, items) {
    var out = ""; for (var i = 0; i < items.length; ++i) out += body(); return Library.markSafe(out);
});
)JS"));
    // Each thread compiles this in its own engine; its output must be the shared template's output
    // up to the first space.
    const QString ownText = QStringLiteral("{% load shared %}{{ n|wrap:'<' }}");
    // Compiled once on this thread and then rendered by all threads at the same time.
    const Template sharedTemplate = m_engine->newTemplate(
            QStringLiteral("{% load shared %}{{ n|wrap:'<' }} {% twice n %} "
                           "{% each items %}{{ n|wrap:'>' }};{% endeach %}"),
            QStringLiteral("shared"));
    QCOMPARE(sharedTemplate->errorString(), QString());

    // The output for n, or the error; odd numbers go through a stream that
    // escapes by bracketing.
    const auto render = [](const Template &t, int n) {
        Context c(QVariantHash{{QStringLiteral("n"), n},
                               {QStringLiteral("items"), QVariantList{1, 2}}});
        QString output;
        {
            // Both streams write into output, but only the one chosen by the parity of n is used;
            // the block ends before output is read.
            BracketStream bracketing(&output);
            OutputStream plain(&output);
            t->render(n % 2 ? &bracketing : &plain, &c);
        }
        // A failed render gives its error text, so a failure in a thread shows up as a differing
        // string.
        return c.renderError() == NoError ? output : c.renderErrorString();
    };

    constexpr int threadCount = 8;
    constexpr int renders = 100;
    QStringList expected;
    // The expected outputs are rendered on this thread first, one for each n that the threads will
    // use.
    for (int n = 0; n < threadCount * renders; ++n)
        expected.append(render(sharedTemplate, n));
    // For n 0: wrap turns "0<" into "(0&lt;)", twice makes 0 + 0 = 0, and each renders its body
    // once for each of the two items.
    QCOMPARE(expected.at(0), QStringLiteral("(0&lt;) 0 (0&gt;);(0&gt;);"));
    // For n 1 the bracketing stream wraps unsafe text in brackets instead of escaping it: "1<"
    // becomes "[1<]", and the unsafe 1 + 1 = 2 from twice becomes "[2]".
    QCOMPARE(expected.at(1), QStringLiteral("([1<]) [2] ([1>]);([1>]);"));

    // One list per thread, written only by its own thread, so no lock is needed; they are compared
    // after every thread has been joined.
    QList<QStringList> failures(threadCount);
    std::vector<std::thread> workers;
    for (int index = 0; index < threadCount; ++index) {
        workers.emplace_back([&, index] {
            // Each thread has an engine of its own, made and destroyed in that thread.
            auto engine = newEngine(m_dir.path());
            const Template own = engine->newTemplate(ownText, QStringLiteral("own"));
            for (int i = 0; i < renders; ++i) {
                const int n = index * renders + i;
                const QString filtered = render(own, n);
                // The expected text of this n must begin with the thread's own output followed by
                // a space.
                if (!expected.at(n).startsWith(filtered + QLatin1Char(' ')))
                    failures[index].append(filtered);
                const QString shared = render(sharedTemplate, n);
                if (shared != expected.at(n))
                    failures[index].append(shared);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    for (const QStringList &failed : std::as_const(failures))
        QCOMPARE(failed, QStringList());
}

/*
 * A thread's JavaScript engines end with the thread; those of a library
 * that is gone end in their thread when it next calls a script, or at once
 * in the thread where the library went.
 */
void tst_ScriptableTags::enginesEndWithTheirThreadOrLibrary()
{
    QObject *root = plugin(*m_engine);
    // engineCount is read from the plugin and counts script engines across all threads.
    const auto engines = [root] { return root->property("engineCount").toInt(); };
    writeScript(QStringLiteral("lifetime"), QStringLiteral("Library.addFilter('f', function (x) { return x; });"));
    writeScript(QStringLiteral("other"), QStringLiteral("Library.addFilter('g', function (x) { return x; });"));

    Template t = m_engine->newTemplate(QStringLiteral("{% load lifetime %}{{ 1|f }}"), QStringLiteral("t"));
    // This count already includes the engine that compiling t made on this thread.
    const int before = engines();

    // What a thread renders, and a job that renders a template there.
    QString output;
    const auto renderIn = [&output](const Template &target) {
        return [&output, target] {
            Context c;
            output = target->render(&c);
        };
    };

    // A thread that ends.
    Worker().run(renderIn(t));
    QCOMPARE(output, QStringLiteral("1"));
    QCOMPARE(engines(), before);

    // A thread that lives on while the library goes.
    auto worker = std::make_unique<Worker>();
    const Template other = m_engine->newTemplate(QStringLiteral("{% load other %}{{ 1|g }}"),
                                                 QStringLiteral("other"));
    // Loading other on this thread adds one engine, so before + 1.
    QCOMPARE(engines(), before + 1);
    output.clear();
    worker->run(renderIn(t));
    QCOMPARE(output, QStringLiteral("1"));
    // The worker now has an engine of lifetime as well: before + 2.
    QCOMPARE(engines(), before + 2);
    // The library's last user goes: this thread's engine of it at once,
    // the worker's when the worker next calls a script, whose engine it
    // then makes.
    t.reset();
    // Only this thread's engine of lifetime is gone: before + 2 - 1.
    QCOMPARE(engines(), before + 1);
    worker->run(renderIn(other));
    QCOMPARE(output, QStringLiteral("1"));
    // The worker's engine of lifetime ends and its new engine of other is made, so the count stays
    // at before + 1.
    QCOMPARE(engines(), before + 1);

    worker.reset();
    // Joining the worker ends its engine of other, which leaves the count where it started.
    QCOMPARE(engines(), before);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_ScriptableTags)
#include "tst_scriptabletags.moc"
