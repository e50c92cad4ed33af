// SPDX-License-Identifier: MIT
// The torvo command-line tool, run as a process the way a shell runs it.

#include "diagnostic.h"
#include "toolprocess.h"

#include <torvo/engine.h>

#include <QtCore/qdiriterator.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The sanitizers reserve more address space than a small limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVO_TEST_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TORVO_TEST_SANITIZED
#endif
#endif

namespace {

// The files below dir, by their relative paths, hidden ones included.
QStringList filesBelow(const QString &dir)
{
    QStringList files;
    // QDir::Files leaves out directories, so an empty subdirectory adds no entry, and QDir::Hidden
    // brings in dot files such as .htaccess, which the tree test expects among its outputs. The
    // names are made relative to dir so that the lists compare equal whatever temporary path dir
    // lies at.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    // Sorted so that comparisons with expected lists, and before/after snapshots of a directory,
    // do not depend on the order in which the iterator walks the file system.
    files.sort();
    return files;
}

// The umask of the process, which new files' modes lose.
mode_t currentUmask()
{
    // umask has no call that only reads it. Setting it returns the old mask, so the mask is set to
    // 0 here and put back on the next line, and the process ends up with the mask it had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Used to predict the mode a copied file gets. Under a mask of 022, a source of 0750 gives
    // 0750 & ~022 = 0750; under 077 it would give 0700.
    return mask;
}

} // namespace

// QTest runs each private slot as a test, in the order declared, and a slot named X_data supplies
// the rows that X runs once each. All tests share one temporary directory made with the object, so
// files one test leaves stay for later tests. That is why most tests write the files they use
// before running the tool.
class tst_Tool : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test; if the shared temporary directory could not be made, the whole
    // case fails here instead of every test failing on its own.
    void initTestCase();

    // Rendering one template, its options, its context sources, trimming and locales.
    void render_data();
    void render();
    void standardInput();
    void autoescape_data();
    void autoescape();
    void definitionsOverrideTheContext();
    void typedDefinitions_data();
    void typedDefinitions();
    void environment();
    void yamlContext_data();
    void yamlContext();
    void mappingOrder_data();
    void mappingOrder();
    void contextFromStandardInput_data();
    void contextFromStandardInput();
    void smartTrim();
    void trimBlocks();
    // Rendering a whole source tree into an output tree with --tree.
    void tree();
    void treeErrors_data();
    void treeErrors();
    void treeOutputFiles();
    void treeCopies();
    void treeJobs_data();
    void treeJobs();
    void templateDirs_data();
    void templateDirs();
    void inheritance_data();
    void inheritance();
    void locale_data();
    void locale();
    void tsCatalog();
    void languageTag_data();
    void languageTag();
    void output();
    void outputToSpecialFiles();
    void failedRenderWritesNoFile_data();
    void failedRenderWritesNoFile();

    // Tag libraries from plugin directories, in C++ and in JavaScript.
    void pluginDir();
    void scriptLibraries_data();
    void scriptLibraries();

    // Exit statuses, limits and the format of the error messages.
    void exitStatus_data();
    void exitStatus();
    void sandbox_data();
    void sandbox();
    void templateErrors_data();
    void templateErrors();
    void errorWithoutLocation();
    void outOfMemory();
    void jsonErrors_data();
    void jsonErrors();
    void check();
    void checkDirectory();
    void checkJson();
    void jsonOfUnknownPlaces();
    void help();

    // The shipped examples and the example program.
    void examples_data();
    void examples();
    void checkExamples();
    void exampleProgram();

private:
    // Runs the tool in the test's directory.
    Run tool(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        // The working directory is m_dir, so relative names in arguments, such as render.txt, name
        // the files that tests write through path(). input goes to the tool's standard input and
        // is empty by default.
        return runTool(arguments, input, m_dir.path());
    }
    // An absolute path inside the shared temporary directory, for writing and reading the files
    // that tool() then names relatively.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Made when the test object is constructed and removed with it; every test that calls tool()
    // runs in it.
    QTemporaryDir m_dir;
};

void tst_Tool::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A template with a context file rendered to standard output.
void tst_Tool::render_data()
{
    // The template text, the context file's text, extra options placed before the template, and
    // the exact bytes expected on standard output.
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");

    // The JSON number 36 comes out as 36, and the template's trailing newline is kept in the
    // output.
    QTest::newRow("variables") << QByteArray("{{ name }} is {{ age }}\n")
                               << QByteArray(R"({"name": "Ada", "age": 36})") << QStringList()
                               << QByteArray("Ada is 36\n");
    // A dotted number indexes a list from 0, so langs.1 gives Qt, and a JSON true renders as true.
    QTest::newRow("nested lookups")
            << QByteArray("{{ user.name }} {{ user.langs.1 }} {{ user.admin }}")
            << QByteArray(R"({"user": {"name": "Ada", "langs": ["C", "Qt"], "admin": true}})")
            << QStringList() << QByteArray("Ada Qt true");
    // The null value and the absent value render alike, as nothing.
    QTest::newRow("null renders nothing")
            << QByteArray("[{{ nothing }}]") << QByteArray(R"({"nothing": null})")
            << QStringList() << QByteArray("[]");
    // null is None, which a missing value is not.
    QTest::newRow("null is None")
            << QByteArray("{{ nothing|default_if_none:'none' }}|{{ missing|default_if_none:'none' }}")
            << QByteArray(R"({"nothing": null})") << QStringList() << QByteArray("none|");
    // render.txt would not be escaped by its suffix (see autoescape_data), so the escaping in this
    // row comes from --autoescape on alone.
    QTest::newRow("escaped") << QByteArray("{{ html }}") << QByteArray(R"({"html": "<b>&</b>"})")
                             << QStringList{QStringLiteral("--autoescape"), QStringLiteral("on")}
                             << QByteArray("&lt;b&gt;&amp;&lt;/b&gt;");
    // render.txt is not escaped anyway; this row checks that --no-autoescape is accepted where the
    // option list sits, and that raw markup passes through.
    QTest::newRow("no-autoescape") << QByteArray("{{ html }}")
                                   << QByteArray(R"({"html": "<b>&</b>"})")
                                   << QStringList{QStringLiteral("--no-autoescape")}
                                   << QByteArray("<b>&</b>");
    QTest::newRow("filter") << QByteArray("{{ name|upper }}") << QByteArray(R"({"name": "ada"})")
                            << QStringList() << QByteArray("ADA");
    // Multi-byte UTF-8 characters in both the template and the JSON must come out as the very same
    // bytes; any change of encoding on the way in or out would fail the byte comparison.
    QTest::newRow("utf-8") << QByteArray("{{ word }} \xc3\xa9t\xc3\xa9")
                           << QByteArray("{\"word\": \"\xe2\x82\xac\"}") << QStringList()
                           << QByteArray("\xe2\x82\xac \xc3\xa9t\xc3\xa9");
}

void tst_Tool::render()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QByteArray, context);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);

    // Both files keep fixed names, so each row replaces the files of the row before it.
    writeFile(path(QStringLiteral("render.txt")), templateText);
    writeFile(path(QStringLiteral("render.json")), context);
    // The row's options go between the context and the template, so every row's options are parsed
    // in the same position.
    const Run run = tool(QStringList{QStringLiteral("render"), QStringLiteral("-c"),
                                     QStringLiteral("render.json")}
                         + options + QStringList{QStringLiteral("render.txt")});
    // The other fields mean something only for a run that finished, so this is checked first.
    QVERIFY(run.finished);
    // An empty standard error is required as well as status 0, so a warning would also fail the
    // row.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
}

// "-" reads the template or the context from standard input.
void tst_Tool::standardInput()
{
    // Each of the three runs below reads one of these files and takes the other input from
    // standard input.
    writeFile(path(QStringLiteral("stdin.json")), R"({"who": "file"})");
    writeFile(path(QStringLiteral("stdin.txt")), "hello {{ who }}");

    // A lone - as the template reads the template text from standard input while the context still
    // comes from stdin.json.
    Run run = tool({QStringLiteral("render"), QStringLiteral("-c"), QStringLiteral("stdin.json"),
                    QStringLiteral("-")},
                   "from stdin, {{ who }}");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("from stdin, file"));

    // --context=- is the long form with its value attached: here the context comes from standard
    // input and the template from stdin.txt.
    run = tool({QStringLiteral("render"), QStringLiteral("--context=-"), QStringLiteral("stdin.txt")},
               R"({"who": "stdin"})");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("hello stdin"));

    // Context files are read in order, a later one's variables first.
    writeFile(path(QStringLiteral("stdin.yaml")), "who: yaml\nother: 1\n");
    // stdin.yaml sets who to yaml and standard input then sets it to stdin; the output hello stdin
    // shows that the later source wins.
    run = tool({QStringLiteral("render"), QStringLiteral("-c"), QStringLiteral("stdin.yaml"),
                QStringLiteral("-c"), QStringLiteral("-"), QStringLiteral("stdin.txt")},
               R"({"who": "stdin"})");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("hello stdin"));
    // Standard input is read once.
    run = tool({QStringLiteral("render"), QStringLiteral("-c"), QStringLiteral("stdin.yaml"),
                QStringLiteral("-c"), QStringLiteral("-"), QStringLiteral("-")},
               R"({"who": "stdin"})");
    // With -c - and the template - both asking for standard input, the run is a usage error,
    // status 2, and the message says why.
    QVERIFY(run.finished);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("cannot both come from standard input"), run.err.constData());
}

/*
 * Values are escaped for HTML by the name of the template rendered: markup
 * and standard input escape, other files do not, unless --autoescape or
 * --no-autoescape say otherwise. Included templates follow the one
 * rendered, whatever their own names.
 */
void tst_Tool::autoescape_data()
{
    // The template's file name, extra options, and whether the value should come out escaped.
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("escaped");

    // Rows without options decide by the file name alone.
    const QStringList none;
    // Builds --autoescape and its mode as two separate arguments.
    const auto mode = [](const char *name) {
        return QStringList{QStringLiteral("--autoescape"), QLatin1String(name)};
    };
    QTest::newRow("html") << QStringLiteral("page.html") << none << true;
    QTest::newRow("htm, any case") << QStringLiteral("PAGE.HTM") << none << true;
    QTest::newRow("xhtml") << QStringLiteral("page.xhtml") << none << true;
    QTest::newRow("xml") << QStringLiteral("feed.xml") << none << true;
    QTest::newRow("svg") << QStringLiteral("logo.svg") << none << true;
    // A final .j2, .in or .tpl is looked through to the suffix before it, so page.html.j2 escapes,
    // while in page.html.bak the .html is only in the middle and does not count.
    QTest::newRow("html before .j2") << QStringLiteral("page.html.j2") << none << true;
    QTest::newRow("xml before .in") << QStringLiteral("feed.xml.in") << none << true;
    QTest::newRow("html before .tpl") << QStringLiteral("page.html.tpl") << none << true;
    // Standard input has no name to go by, and it escapes.
    QTest::newRow("standard input") << QStringLiteral("-") << none << true;
    QTest::newRow("ini") << QStringLiteral("app.ini") << none << false;
    QTest::newRow("text") << QStringLiteral("mail.txt") << none << false;
    QTest::newRow("text before .in") << QStringLiteral("mail.txt.in") << none << false;
    QTest::newRow("html in the middle") << QStringLiteral("page.html.bak") << none << false;
    // A file named html has no suffix at all, so it is not taken as markup.
    QTest::newRow("no suffix") << QStringLiteral("html") << none << false;
    // Only the file's own name counts: site.html/page.txt lies in a directory named like markup
    // but ends in .txt.
    QTest::newRow("a directory named like markup")
            << QStringLiteral("site.html/page.txt") << none << false;
    // auto behaves like no option at all: the .ini file stays unescaped.
    QTest::newRow("auto") << QStringLiteral("app.ini") << mode("auto") << false;
    QTest::newRow("on") << QStringLiteral("app.ini") << mode("on") << true;
    QTest::newRow("off") << QStringLiteral("page.html") << mode("off") << false;
    QTest::newRow("no-autoescape") << QStringLiteral("page.html")
                                   << QStringList{QStringLiteral("--no-autoescape")} << false;
    // --no-autoescape together with --autoescape=off agree, so they are accepted; only a
    // contradiction (see exitStatus) is an error.
    QTest::newRow("no-autoescape with off")
            << QStringLiteral("page.html")
            << QStringList{QStringLiteral("--no-autoescape"), QStringLiteral("--autoescape=off")}
            << false;
}

void tst_Tool::autoescape()
{
    QFETCH(QString, templateName);
    QFETCH(QStringList, options);
    QFETCH(bool, escaped);

    // The included part is a .txt file. Since inclusion follows the rendered template, both halves
    // of the output must be escaped alike, whatever the part's own name says.
    const QByteArray text = "{{ name }}|{% include 'escape/part.txt' %}";
    writeFile(path(QStringLiteral("escape/part.txt")), "{{ name }}");
    // For standard input there is no file to write; the same text goes in as input below, and the
    // file rows simply ignore that input.
    if (templateName != QLatin1String("-"))
        writeFile(path(templateName), text);
    // -I m_dir lets escape/part.txt be found from any template, including site.html/page.txt one
    // level down. The defined value holds an apostrophe and an ampersand, the two characters the
    // expected output escapes.
    const Run run = tool(QStringList{QStringLiteral("render"), QStringLiteral("-I"), m_dir.path(),
                                     QStringLiteral("-Dname=O'Brien & Co")}
                                 + options + QStringList{templateName},
                         text);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The apostrophe becomes &#39; and the & becomes &amp;; the text appears twice because the
    // included part renders the same value.
    QCOMPARE(run.out, escaped ? QByteArray("O&#39;Brien &amp; Co|O&#39;Brien &amp; Co")
                              : QByteArray("O'Brien & Co|O'Brien & Co"));
}

void tst_Tool::definitionsOverrideTheContext()
{
    // The file sets a and b; the definitions below replace b and add c and d.
    writeFile(path(QStringLiteral("define.json")), R"({"a": "json", "b": "json"})");
    // In b=x=1 only the first = splits, so b gets x=1; c= defines an empty string; -Dd=<d> is a
    // plain string, escaped because the template comes from standard input.
    const Run run = tool({QStringLiteral("render"), QStringLiteral("-c"),
                          QStringLiteral("define.json"), QStringLiteral("-D"),
                          QStringLiteral("b=x=1"), QStringLiteral("--define"),
                          QStringLiteral("c="), QStringLiteral("-Dd=<d>"), QStringLiteral("-")},
                         "{{ a }} {{ b }} [{{ c }}] {{ d }}");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // a keeps its value from the file because no definition names it, and d shows up escaped.
    QCOMPARE(run.out, QByteArray("json x=1 [] &lt;d&gt;"));
}

// -D NAME:=JSON sets a value of the type JSON gives it.
void tst_Tool::typedDefinitions_data()
{
    // The -D argument, the template, and the exact output.
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QByteArray>("output");

    // := parses 5 as a JSON number, so add:1 gives 6.
    QTest::newRow("number") << QStringLiteral("n:=5") << QByteArray("{{ n|add:1 }}")
                            << QByteArray("6");
    // A JSON list defined on the command line can be looped over like one from a context file.
    QTest::newRow("list") << QStringLiteral("tags:=[\"a\", \"b\"]")
                          << QByteArray("{% for t in tags %}{{ t }};{% endfor %}")
                          << QByteArray("a;b;");
    QTest::newRow("object") << QStringLiteral("user:={\"name\": \"Ada\"}")
                            << QByteArray("{{ user.name }}") << QByteArray("Ada");
    // A JSON false is false in if; compare the last row, where the plain text false is a non-empty
    // string and so true.
    QTest::newRow("false") << QStringLiteral("on:=false")
                           << QByteArray("{% if on %}yes{% else %}no{% endif %}")
                           << QByteArray("no");
    // A JSON null renders as nothing, as it does from a context file (see render_data).
    QTest::newRow("null") << QStringLiteral("n:=null") << QByteArray("[{{ n }}]")
                          << QByteArray("[]");
    // Inside :=, the JSON string keeps its = and loses its quotes.
    QTest::newRow("string") << QStringLiteral("s:=\"x=1\"") << QByteArray("{{ s }}")
                            << QByteArray("x=1");
    QTest::newRow("plain stays a string") << QStringLiteral("on=false")
                                          << QByteArray("{% if on %}yes{% endif %}")
                                          << QByteArray("yes");
}

void tst_Tool::typedDefinitions()
{
    QFETCH(QString, definition);
    QFETCH(QByteArray, templateText);
    QFETCH(QByteArray, output);

    // The template comes from standard input, so only the definition supplies variables.
    const Run run = tool({QStringLiteral("render"), QStringLiteral("-D"), definition,
                          QStringLiteral("-")},
                         templateText);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
}

// The environment is there as env.NAME with --env, and only then.
void tst_Tool::environment()
{
    // Set in this process before the tool starts so that the child inherits it; it is removed
    // again at the end of the test.
    qputenv("TORVO_TEST_GREETING", "from the environment");
    const QByteArray text = "[{{ env.TORVO_TEST_GREETING }}]";
    Run run = tool({QStringLiteral("render"), QStringLiteral("--env"), QStringLiteral("-")}, text);
    QVERIFY(run.finished);
    QCOMPARE(run.out, QByteArray("[from the environment]"));
    // Without --env there is no env, so the lookup renders as nothing and only the brackets
    // remain.
    run = tool({QStringLiteral("render"), QStringLiteral("-")}, text);
    QCOMPARE(run.out, QByteArray("[]"));
    // A definition comes after the environment.
    run = tool({QStringLiteral("render"), QStringLiteral("--env"), QStringLiteral("-Denv=x"),
                QStringLiteral("-")},
               "{{ env }}");
    // -Denv=x replaces the whole env mapping with the string x.
    QCOMPARE(run.out, QByteArray("x"));
    qunsetenv("TORVO_TEST_GREETING");
}

// A context file is YAML by its extension; its errors give line and column.
void tst_Tool::yamlContext_data()
{
    // The context file's name, its text, the expected status, and either the output or the error
    // text.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("result"); // the output, or the error

    // langs is a flow sequence inside a block mapping, and count is read as the number 3, since
    // add:1 gives 4.
    QTest::newRow("yaml") << QStringLiteral("context.yaml")
                          << QByteArray("user:\n  name: Ada\n  langs: [C, Qt]\ncount: 3\n")
                          << 0 << QByteArray("Ada Qt 4");
    // The extension check ignores case, and a whole document in flow style is YAML too.
    QTest::newRow("yml, any case") << QStringLiteral("context.YML")
                                   << QByteArray("{user: {name: Ada, langs: [C, Qt]}, count: 3}")
                                   << 0 << QByteArray("Ada Qt 4");
    QTest::newRow("syntax error")
            << QStringLiteral("context.yaml") << QByteArray("user:\n  name: [Ada\ncount: 3\n")
            << 2 << QByteArray("torvo: context.yaml:3:6: end of sequence flow not found\n");
    QTest::newRow("not a mapping") << QStringLiteral("bad.yml") << QByteArray("\n- a\n- b\n") << 2
                                   << QByteArray("torvo: bad.yml:2:1: the context must be a "
                                                 "mapping of names to values\n");
    // A context file that is not .yaml or .yml is parsed as JSON, so YAML text in a .txt file
    // fails with a JSON error at its first character.
    QTest::newRow("json by default") << QStringLiteral("context.txt") << QByteArray("user: x")
                                     << 2 << QByteArray("torvo: context.txt:1:1: illegal value\n");
    // 10 KB of text, repeated 100,000 times by aliases: refused unbuilt.
    QByteArray repeated = "a: &a \"" + QByteArray(10000, 'x') + "\"\nb: &b [*a";
    // Anchor a is 10,000 characters; b lists a 100 times (1 + 99) and c lists b 1,000 times (1 +
    // 999), so c alone stands for 100,000 copies of a, 1,000,000,000 characters in all, far above
    // the 256 MiB that the message names.
    repeated += QByteArray(", *a").repeated(99) + "]\nc: [*b" + QByteArray(", *b").repeated(999)
            + "]\n";
    QTest::newRow("text repeated by aliases")
            << QStringLiteral("big.yaml") << repeated << 2
            << QByteArray("torvo: big.yaml:1:4: the values expand to more than 256 MiB of text\n");
    // "a: " takes columns 1 to 3, the 600 opening brackets columns 4 to 603, and the 600 closing
    // ones 604 to 1203, so column 1204 is just past the last bracket.
    QTest::newRow("nested too deep")
            << QStringLiteral("deep.yaml") << "a: " + QByteArray(600, '[') + QByteArray(600, ']')
            << 2 << QByteArray("torvo: deep.yaml:1:1204: values nested too deep\n");
}

void tst_Tool::yamlContext()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, context);
    QFETCH(int, status);
    QFETCH(QByteArray, result);

    // Each row writes a file of its own name, so a later row never reads an earlier row's context.
    writeFile(path(fileName), context);
    // The template reads a nested field, a list item and a number, so the output shows whether the
    // whole mapping was parsed with its types.
    const Run run = tool({QStringLiteral("render"), QStringLiteral("-c"), fileName,
                          QStringLiteral("-")},
                         "{{ user.name }} {{ user.langs.1 }} {{ count|add:1 }}");
    QVERIFY(run.finished);
    QCOMPARE(run.status, status);
    // On success the output is compared, and otherwise standard error; the other stream is not
    // checked.
    QCOMPARE(status == 0 ? run.out : run.err, result);
}

/*
 * Objects of context files and definitions keep the order written, and
 * hashes (the environment) come in the order of their keys, in every run:
 * Qt seeds its hashes anew in each process unless QT_HASH_SEED is 0. The
 * attribute loop is Django's django/forms/widgets/attrs.html.
 */
void tst_Tool::mappingOrder_data()
{
    // An optional context file name with its text, extra options, the template and the expected
    // output.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QByteArray>("output");

    // items over a mapping gives name and value pairs. The expected order id, class, required is
    // the order written, not the order of the keys, which would put class first.
    const QByteArray attrs = R"({% for name, value in widget.attrs.items %} {{ name }}="{{ value }}"{% endfor %})";
    const QByteArray attrsOutput = R"( id="x" class="c" required="1")";
    QTest::newRow("json") << QStringLiteral("order.json")
                          << QByteArray(R"({"widget": {"attrs": {"id": "x", "class": "c", "required": 1}}})")
                          << QStringList() << attrs << attrsOutput;
    QTest::newRow("yaml") << QStringLiteral("order.yaml")
                          << QByteArray("widget:\n  attrs:\n    id: x\n    class: c\n    required: 1\n")
                          << QStringList() << attrs << attrsOutput;
    // No file name and no context: the definition alone supplies the mapping, as nested JSON.
    QTest::newRow("definition")
            << QString() << QByteArray()
            << QStringList{QStringLiteral("-D"),
                           QStringLiteral(R"(widget:={"attrs": {"id": "x", "class": "c", "required": 1}})")}
            << attrs << attrsOutput;
    // json_script must write z before a and y before b, as written, so any sorting of the keys
    // would show in the output.
    QTest::newRow("json_script") << QStringLiteral("order.json")
                                 << QByteArray(R"({"d": {"z": 1, "a": [{"y": 2, "b": 3}]}})")
                                 << QStringList() << QByteArray("{{ d|json_script:'i' }}")
                                 << QByteArray(R"(<script id="i" type="application/json">{"z": 1, "a": [{"y": 2, "b": 3}]}</script>)");
    // The five variables come out A to E, the order of their names, although they are set D, B, E,
    // A, C; slice:'12:' drops the twelve characters of TORVO_ORDER_ to leave the letter.
    QTest::newRow("environment by name")
            << QString() << QByteArray() << QStringList{QStringLiteral("--env")}
            << QByteArray("{% for name in env %}{% if 'TORVO_ORDER_' in name %}{{ name|slice:'12:' }}"
                          "{% endif %}{% endfor %}")
            << QByteArray("ABCDE");
}

void tst_Tool::mappingOrder()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, context);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, templateText);
    QFETCH(QByteArray, output);

    // The arguments are built once and reused for all seven runs below.
    QStringList arguments{QStringLiteral("render")};
    // Rows with an empty file name take their data from options or the environment only.
    if (!fileName.isEmpty()) {
        writeFile(path(fileName), context);
        arguments << QStringLiteral("-c") << fileName;
    }
    arguments << options << QStringLiteral("-");
    // Set in a scrambled order so that the order of setting and the order of the names differ.
    for (const char *name : {"TORVO_ORDER_D", "TORVO_ORDER_B", "TORVO_ORDER_E", "TORVO_ORDER_A",
                             "TORVO_ORDER_C"})
        qputenv(name, "1");
    // No seed (a new one in every process) several times, then the fixed one.
    for (const char *seed : {"", "", "", "", "", "", "0"}) {
        // An empty entry removes QT_HASH_SEED, so each of those six runs gets a new random seed in
        // the new process; the last run fixes the seed at 0. All seven must print the same text.
        if (*seed)
            qputenv("QT_HASH_SEED", seed);
        else
            qunsetenv("QT_HASH_SEED");
        const Run run = tool(arguments, templateText);
        QVERIFY(run.finished);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, output);
    }
    // Restored so that later tests start their tools with a random seed again.
    qunsetenv("QT_HASH_SEED");
    for (const char *name : {"TORVO_ORDER_D", "TORVO_ORDER_B", "TORVO_ORDER_E", "TORVO_ORDER_A",
                             "TORVO_ORDER_C"})
        qunsetenv(name);
}

// Standard input holds JSON or YAML, told apart by the text.
void tst_Tool::contextFromStandardInput_data()
{
    // Text on standard input, the expected status, and the output or the error.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("result"); // the output, or the error

    // Whitespace before the opening brace does not stop the text from being read as JSON.
    QTest::newRow("json") << QByteArray(" {\"name\": \"Ann\", \"n\": 1}") << 0
                          << QByteArray("Ann 2");
    QTest::newRow("yaml") << QByteArray("name: Ann\nn: 1") << 0 << QByteArray("Ann 2");
    // A YAML comment in front of a flow mapping; a JSON parser would reject the #.
    QTest::newRow("yaml after a comment")
            << QByteArray("# data\n{name: Ann, n: 1}") << 0 << QByteArray("Ann 2");
    // This text and the json error row both begin with a brace, yet this one renders and the other
    // gets a JSON error message, so a leading brace alone does not decide which parser reports.
    QTest::newRow("yaml flow mapping") << QByteArray("{name: Ann, n: 1}") << 0
                                       << QByteArray("Ann 2");
    // An empty mapping: both variables are missing, name renders as nothing, and so does add:1 on
    // a missing n, leaving only the space between them.
    QTest::newRow("empty json object") << QByteArray("{ }") << 0 << QByteArray(" ");
    QTest::newRow("json error")
            << QByteArray("{\n  \"name\": }") << 2
            << QByteArray("torvo: <stdin>:2:11: object is missing after a comma\n");
    QTest::newRow("yaml error") << QByteArray("name: Ann\n- x\n") << 2
                                << QByteArray("torvo: <stdin>:2:1: end of map not found\n");
    // A sequence is valid YAML but not a mapping, so it is refused like an array in JSON.
    QTest::newRow("yaml sequence")
            << QByteArray("- Ann\n") << 2
            << QByteArray("torvo: <stdin>:1:1: the context must be a mapping of names to "
                          "values\n");
}

void tst_Tool::contextFromStandardInput()
{
    QFETCH(QByteArray, context);
    QFETCH(int, status);
    QFETCH(QByteArray, result);

    // The template is a file because standard input carries the context.
    writeFile(path(QStringLiteral("stdin-context.txt")), "{{ name }} {{ n|add:1 }}");
    const Run run = tool({QStringLiteral("render"), QStringLiteral("-c"), QStringLiteral("-"),
                          QStringLiteral("stdin-context.txt")},
                         context);
    QVERIFY(run.finished);
    // The output or error is compared before the status so that a failure shows the text that
    // explains it.
    QCOMPARE(status == 0 ? run.out : run.err, result);
    QCOMPARE(run.status, status);
}

void tst_Tool::smartTrim()
{
    // The if tag is indented by two spaces and followed by two more, and x=1 makes it true.
    const QByteArray text = "a\n  {% if x %}  \nb\n{% endif %}\nc\n";
    Run run = tool({QStringLiteral("render"), QStringLiteral("-Dx=1"), QStringLiteral("-")}, text);
    QVERIFY(run.finished);
    // Without trimming the tags vanish but their lines stay: the two spaces before and after the
    // if tag join into four, and the endif tag leaves an empty line.
    QCOMPARE(run.out, QByteArray("a\n    \nb\n\nc\n"));
    // With --smart-trim the line break after a and the indentation before the if tag go, the two
    // spaces after it stay (giving "a  "), and the endif line goes entirely.
    run = tool({QStringLiteral("render"), QStringLiteral("-Dx=1"), QStringLiteral("--smart-trim"),
                QStringLiteral("-")},
               text);
    QVERIFY(run.finished);
    // The line break and indentation in front of a tag alone on its line go.
    QCOMPARE(run.out, QByteArray("a  \nb\nc\n"));
}

// --trim-blocks drops the lines of lone tags, whatever their line ends.
void tst_Tool::trimBlocks()
{
    // Each kind of line end gets its own run; the \r\n run checks that a lone tag's line goes with
    // its \r, leaving no stray carriage return.
    for (const char *lineEnd : {"\n", "\r\n"}) {
        QByteArray text = "a\n  {% if x %}  \n{{ x }}\n{% endif %}\nc\n";
        // The template and the expected output get the same line ends, so each run compares like
        // with like.
        text.replace("\n", lineEnd);
        QByteArray expected = "a\n1\nc\n";
        expected.replace("\n", lineEnd);
        // Unlike --smart-trim, the spaces around the tag go with its line: the expected output has
        // no trailing spaces.
        const Run run = tool({QStringLiteral("render"), QStringLiteral("-Dx=1"),
                              QStringLiteral("--trim-blocks"), QStringLiteral("-")},
                             text);
        QVERIFY(run.finished);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, expected);
    }
}

/*
 * --tree renders every file of a small site but partials and excluded
 * ones, finding parents and includes in the tree and the -I directories; a
 * failing file gets an error line and no output, the others are written.
 */
void tst_Tool::tree()
{
    // A directory of its own, so that the tree and the out directory hold only what this test puts
    // there.
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // Writes a file at a path relative to the site, creating its directories.
    const auto write = [&site](const char *name, const char *text) {
        writeFile(site.filePath(QString::fromUtf8(name)), text);
    };
    // Files whose names, or whose directory's names, begin with _ are not rendered to outputs of
    // their own, but can be extended and included.
    write("src/_base.html", "<h1>{% block title %}{% endblock %}</h1>{% block body %}{% endblock %}\n");
    write("src/_partials/nav.html", "nav:{{ site }}");
    write("src/index.html", "{% extends '_base.html' %}{% block title %}Home{% endblock %}"
                            "{% block body %}{% include '_partials/nav.html' %}{% endblock %}");
    write("src/blog/post.html", "{% extends '_base.html' %}{% block title %}Post{% endblock %}"
                                "{% block body %}{% include 'shared.txt' %}{% endblock %}");
    // A hidden file is rendered like any other and keeps its name in the output.
    write("src/.htaccess", "site {{ site }}");
    // Removed from the tree by --exclude *.bak below.
    write("src/notes.bak", "never");
    // Removed by --exclude=drafts below, which matches the directory and so everything in it.
    write("src/drafts/wip.html", "never");
    write("src/bad.html", "ok\n{{ x|nosuch }}");
    // A render error, since the missing include is only looked up when rendering.
    write("src/fails.html", "{% include 'missing.html' %}");
    // inc lies outside src, so shared.txt is found only through -I inc.
    write("inc/shared.txt", "shared {{ site }}");

    // Run in the site directory so that src, out and inc are relative names there; the errors
    // therefore name src/bad.html and not an absolute path.
    const Run run = runTool({QStringLiteral("render"), QStringLiteral("-Dsite=S"),
                             QStringLiteral("--tree"), QStringLiteral("src"),
                             QStringLiteral("--out"), QStringLiteral("out"), QStringLiteral("-I"),
                             QStringLiteral("inc"), QStringLiteral("--exclude"),
                             QStringLiteral("*.bak"), QStringLiteral("--exclude=drafts")},
                            {}, site.path());
    QVERIFY(run.finished);
    // The two failing files are reported in file order, each with its source line and marker, and
    // a last line counts index.html, blog/post.html and .htaccess as rendered.
    QCOMPARE(run.err, QByteArray("torvo: src/bad.html:2:1: Unknown filter: nosuch\n"
                                 "    2 | {{ x|nosuch }}\n"
                                 "      | ^~~~~~~~~~~~~~\n"
                                 "torvo: src/fails.html:1:1: Template fails.html cannot include "
                                 "missing.html: Template not found, missing.html\n"
                                 "    1 | {% include 'missing.html' %}\n"
                                 "      | ^~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                 "torvo: 3 rendered, 0 copied, 2 failed\n"));
    // Status 1 is the status of template errors; no file error happened, so it does not rise to 2.
    QCOMPARE(run.status, 1);
    // A tree writes its outputs to files, never to standard output.
    QCOMPARE(run.out, QByteArray());
    const QString out = site.filePath(QStringLiteral("out"));
    // Only three files lie below out: nothing for excluded, partial or failing files, not even an
    // empty one.
    QCOMPARE(filesBelow(out), (QStringList{QStringLiteral(".htaccess"),
                                           QStringLiteral("blog/post.html"),
                                           QStringLiteral("index.html")}));
    // The parent and the partial are found relative to the tree, and site comes from -Dsite=S.
    QCOMPARE(readFile(out + QStringLiteral("/index.html")), QByteArray("<h1>Home</h1>nav:S\n"));
    QCOMPARE(readFile(out + QStringLiteral("/blog/post.html")),
             QByteArray("<h1>Post</h1>shared S\n"));
    QCOMPARE(readFile(out + QStringLiteral("/.htaccess")), QByteArray("site S"));
}

/*
 * A tree whose output would mix with its sources or leave the output
 * directory is refused before anything is written. In the messages, DIR
 * stands for the directory the tool runs in.
 */
void tst_Tool::treeErrors_data()
{
    // The --out argument and the expected standard error.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QByteArray>("error");

    // An output inside the source would be walked as source on a later run, so it is refused.
    QTest::newRow("output inside the source")
            << QStringLiteral("src/out")
            << QByteArray("torvo: the output directory src/out must not be the source "
                          "directory src or lie inside it\n");
    QTest::newRow("output is the source")
            << QStringLiteral("src")
            << QByteArray("torvo: the output directory src must not be the source directory "
                          "src or lie inside it\n");
    // The link resolves to an absolute path, which the message shows; DIR is replaced by the
    // site's resolved path before comparing.
    QTest::newRow("link leading outside")
            << QStringLiteral("out")
            << QByteArray("torvo: src/link.html: a link that leads outside the source "
                          "directory, to DIR/outside.html\n");
    QTest::newRow("link leading nowhere")
            << QStringLiteral("out")
            << QByteArray("torvo: src/dangling.html: a link that leads nowhere\n");
    QTest::newRow("link loop")
            << QStringLiteral("out")
            << QByteArray("torvo: src/loop.html: a link that leads round in a loop\n");
    // out/sub is a link to elsewhere, so writing src/sub/page.html through it would land outside
    // out.
    QTest::newRow("link in the output")
            << QStringLiteral("out")
            << QByteArray("torvo: src/sub/page.html: its output out/sub/page.html would be "
                          "written to DIR/elsewhere/page.html, outside the output directory\n");
    // The only row without src, which the tool cannot find.
    QTest::newRow("missing source") << QStringLiteral("out")
                                    << QByteArray("torvo: src: No such directory\n");
}

void tst_Tool::treeErrors()
{
    QFETCH(QString, out);
    QFETCH(QByteArray, error);

    QTemporaryDir site;
    QVERIFY(site.isValid());
    // canonicalFilePath resolves any links in the temporary directory's own path, so dir matches
    // the fully resolved paths that the tool prints.
    const QString dir = QFileInfo(site.path()).canonicalFilePath();
    // The data tag chooses which files and links to create for the row.
    const QByteArray tag = QTest::currentDataTag();
    // Every row but the missing source has a src with a nested file, so sub/ exists for the link
    // rows.
    if (tag != "missing source") {
        writeFile(site.filePath(QStringLiteral("src/a.html")), "a");
        writeFile(site.filePath(QStringLiteral("src/sub/page.html")), "page");
    }
    // outside.html sits beside src; it is the target of the link that leads outside.
    writeFile(site.filePath(QStringLiteral("outside.html")), "outside");
    if (tag == "link leading outside")
        QVERIFY(QFile::link(QStringLiteral("../outside.html"),
                            site.filePath(QStringLiteral("src/link.html"))));
    if (tag == "link leading nowhere")
        QVERIFY(QFile::link(QStringLiteral("nosuch.html"),
                            site.filePath(QStringLiteral("src/dangling.html"))));
    // loop.html links to itself, so following it never ends.
    if (tag == "link loop")
        QVERIFY(QFile::link(QStringLiteral("loop.html"), site.filePath(QStringLiteral("src/loop.html"))));
    if (tag == "link in the output") {
        // out is made first so that the link can be placed inside it; the link target is relative
        // to out.
        QVERIFY(QDir(dir).mkpath(QStringLiteral("out")));
        QVERIFY(QDir(dir).mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(QStringLiteral("../elsewhere"), site.filePath(QStringLiteral("out/sub"))));
    }
    // A snapshot of every file under the site, to show afterwards that the refusal wrote, renamed
    // or deleted nothing.
    const QStringList before = filesBelow(dir);

    const Run run = runTool({QStringLiteral("render"), QStringLiteral("--tree"),
                             QStringLiteral("src"), QStringLiteral("--out"), out},
                            {}, site.path());
    QVERIFY(run.finished);
    // A QByteArray copy is made because replace changes the array it is called on.
    QCOMPARE(run.err, QByteArray(error).replace("DIR", dir.toUtf8()));
    // A refused layout is a usage-like error, status 2, not a template error.
    QCOMPARE(run.status, 2);
    QCOMPARE(filesBelow(dir), before);
}

// Extended and included templates come from the template's own directory,
// then from the -I directories in order, within the --theme subdirectory.
/*
 * Each output of a tree is a regular file: a FIFO there is an error for
 * that file (never opened, so nothing blocks), and so is a file without
 * write permission, even for root. A file replaced keeps its owner and
 * mode. The other files are written, and the tree exits with the worst
 * status of its files.
 */
void tst_Tool::treeOutputFiles()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // Each source renders to its own name as text, so new.html gives "new" and owned.html gives
    // "owned".
    for (const char *name : {"fifo", "owned", "readonly", "new"})
        writeFile(site.filePath(QStringLiteral("src/%1.html").arg(QLatin1String(name))), name);
    // A compile error as well, so the run mixes a template error with file errors.
    writeFile(site.filePath(QStringLiteral("src/bad.html")), "{{ x|nosuch }}");
    const QString out = site.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // mkfifo returns 0 on success; the FIFO must still be one after the run, which lstat checks at
    // the end.
    QCOMPARE(::mkfifo(QFile::encodeName(out + QStringLiteral("/fifo.html")).constData(), 0600), 0);
    // Kept as encoded bytes because chmod, chown and stat take a C string.
    const QByteArray owned = QFile::encodeName(out + QStringLiteral("/owned.html"));
    writeFile(QFile::decodeName(owned), "old");
    // 0640 is set on the existing output so that keeping it can be told apart from the mode a new
    // file would get.
    QCOMPARE(::chmod(owned.constData(), 0640), 0);
    // Root can give the file to someone else, as the user it belonged to.
    const bool root = ::geteuid() == 0;
    // As root the file is handed to a fixed other user and group, so a replacement created by root
    // itself would show as a change of owner; otherwise the user gives the file to itself, which
    // always succeeds.
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    QCOMPARE(::chown(owned.constData(), owner, group), 0);
    // Made read-only for everyone. Root is not stopped by file permissions when opening, so the
    // Permission denied expected below cannot come from opening the file alone.
    const QString readOnly = out + QStringLiteral("/readonly.html");
    writeFile(readOnly, "old");
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const Run run = runTool({QStringLiteral("render"), QStringLiteral("--tree"),
                             QStringLiteral("src"), QStringLiteral("--out"), QStringLiteral("out")},
                            {}, site.path());
    QVERIFY(run.finished);
    // Two rendered (new and owned) and three failed: bad.html, the FIFO and the read-only file,
    // whose errors follow the template error.
    QCOMPARE(run.err, QByteArray("torvo: src/bad.html:1:1: Unknown filter: nosuch\n"
                                 "    1 | {{ x|nosuch }}\n"
                                 "      | ^~~~~~~~~~~~~~\n"
                                 "torvo: out/fifo.html: not a regular file\n"
                                 "torvo: out/readonly.html: Permission denied\n"
                                 "torvo: 2 rendered, 0 copied, 3 failed\n"));
    // The file errors raise the status from 1 to 2, the worst of the files.
    QCOMPARE(run.status, 2);
    QCOMPARE(readFile(out + QStringLiteral("/new.html")), QByteArray("new"));
    // The replaced file has the new text but keeps the owner, group and mode it had before.
    QCOMPARE(readFile(QFile::decodeName(owned)), QByteArray("owned"));
    struct stat status;
    QCOMPARE(::stat(owned.constData(), &status), 0);
    QCOMPARE(status.st_uid, owner);
    QCOMPARE(status.st_gid, group);
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    // The read-only file still holds its old text.
    QCOMPARE(readFile(readOnly), QByteArray("old"));
    // lstat and not stat, so the FIFO itself is examined at the path.
    QCOMPARE(::lstat(QFile::encodeName(out + QStringLiteral("/fifo.html")).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

/*
 * A tree copies what is not a template byte for byte, keeping its mode and
 * times: binary files (NUL bytes, or text that is not UTF-8) and the text
 * files that --copy matches. A copy replacing a file keeps that file's
 * mode, as a rendered file does. A check of the directory skips the binary
 * files, which would not compile.
 */
void tst_Tool::treeCopies()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // The length is given because the literal holds NUL bytes, which would end a C string early.
    // Its template syntax and non-UTF-8 byte would make rendering fail or alter it, so only a
    // byte-for-byte copy matches.
    const QByteArray image("\x89PNG\r\n\x1a\n\0\0{{ \xff }}{% x %}", 22);
    const QString imagePath = site.filePath(QStringLiteral("src/img/logo.png"));
    writeFile(imagePath, image);
    // 0750 on the source, to compare with the copy's mode below.
    QCOMPARE(::chmod(QFile::encodeName(imagePath).constData(), 0750), 0);
    // A fixed modification time, so that a copy stamped with the current time would differ.
    const QDateTime time(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        // Scoped so the file is closed again before the tool runs.
        QFile file(imagePath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // A byte that is not valid UTF-8 makes this a binary file, copied with its tags untouched.
    writeFile(site.filePath(QStringLiteral("src/img/latin1.txt")), "caf\xe9 {{ x }}");
    // Both files in raw are matched by --copy raw below, so they are copied although they hold
    // tags that would render.
    writeFile(site.filePath(QStringLiteral("src/raw/keep.html")), "{{ x }}");
    writeFile(site.filePath(QStringLiteral("src/raw/mode.js")), "{{ x }}");
    writeFile(site.filePath(QStringLiteral("src/index.html")), "{{ x }}");
    // An existing output with mode 0604, to show that the copy keeps the replaced file's mode
    // instead of taking the source's.
    const QString replaced = site.filePath(QStringLiteral("out/raw/mode.js"));
    writeFile(replaced, "old");
    QCOMPARE(::chmod(QFile::encodeName(replaced).constData(), 0604), 0);

    const Run run = runTool({QStringLiteral("render"), QStringLiteral("-Dx=X"),
                             QStringLiteral("--tree"), QStringLiteral("src"),
                             QStringLiteral("--out"), QStringLiteral("out"),
                             QStringLiteral("--copy"), QStringLiteral("raw")},
                            {}, site.path());
    QVERIFY(run.finished);
    // One rendered, index.html; four copied: logo.png, latin1.txt, keep.html and mode.js.
    QCOMPARE(run.err, QByteArray("torvo: 1 rendered, 4 copied, 0 failed\n"));
    QCOMPARE(run.status, 0);
    const QString out = site.filePath(QStringLiteral("out"));
    QCOMPARE(readFile(out + QStringLiteral("/img/logo.png")), image);
    QCOMPARE(readFile(out + QStringLiteral("/img/latin1.txt")), QByteArray("caf\xe9 {{ x }}"));
    QCOMPARE(readFile(out + QStringLiteral("/raw/keep.html")), QByteArray("{{ x }}"));
    QCOMPARE(readFile(replaced), QByteArray("{{ x }}"));
    QCOMPARE(readFile(out + QStringLiteral("/index.html")), QByteArray("X"));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(out + QStringLiteral("/img/logo.png")).constData(), &status),
             0);
    // A new copy gets the source's mode less the umask, as any new file would: 0750 & ~022 = 0750.
    QCOMPARE(status.st_mode & 07777, mode_t(0750) & ~currentUmask());
    // Compared in UTC because time was given in UTC.
    QCOMPARE(QFileInfo(out + QStringLiteral("/img/logo.png")).lastModified().toUTC(), time);
    QCOMPARE(::stat(QFile::encodeName(replaced).constData(), &status), 0);
    // The replaced file kept 0604, not the source's mode.
    QCOMPARE(status.st_mode & 07777, mode_t(0604));

    // check compiles the text files, the raw ones included, whose {{ x }} is valid; the two binary
    // files are skipped, so no error results.
    const Run check = runTool({QStringLiteral("check"), QStringLiteral("src")}, {}, site.path());
    QVERIFY(check.finished);
    QCOMPARE(check.err, QByteArray());
    QCOMPARE(check.status, 0);
}

/*
 * Files rendered on one thread or on several give the same outputs, and
 * the same reports in the order of the files; a failing file (a template
 * error, an output that cannot be written) leaves the others written, and
 * the tree exits with the worst status.
 */
void tst_Tool::treeJobs_data()
{
    // Whether an output is made unwritable, and the status expected then.
    QTest::addColumn<bool>("fileError");
    QTest::addColumn<int>("status");

    // Template errors only give status 1.
    QTest::newRow("template errors") << false << 1;
    // A file error on top raises the status to 2.
    QTest::newRow("and a file error") << true << 2;
}

void tst_Tool::treeJobs()
{
    QFETCH(bool, fileError);
    QFETCH(int, status);

    QTemporaryDir site;
    QVERIFY(site.isValid());
    // The parent every page except the failing ones extends.
    writeFile(site.filePath(QStringLiteral("src/_base.html")),
              "<title>{% block title %}{% endblock %}</title>{{ site }}");
    // 40 pages spread over d0 to d3 by i % 4; those with i % 13 == 5, that is 5, 18 and 31, use an
    // unknown filter and fail to compile.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("src/d%1/page%2.html").arg(i % 4).arg(i);
        // The failing pages use a filter name with the page's number in it, so each error message
        // is distinct.
        const QByteArray text = i % 13 == 5
                ? "{% for x in items %}{{ x|nosuch" + QByteArray::number(i) + " }}{% endfor %}"
                : "{% extends '_base.html' %}{% block title %}" + QByteArray::number(i)
                        + " {{ items|join:',' }}{% endblock %}";
        writeFile(site.filePath(name), text);
    }
    QStringList outputs;
    QList<QByteArray> errors;
    // The same source is rendered once with one job and once with four, into out1 and out4.
    for (const QString &jobs : {QStringLiteral("1"), QStringLiteral("4")}) {
        const QString out = QStringLiteral("out") + jobs;
        // A directory at the path of page10's output makes it unwritable; page10 (i = 10, so d2)
        // renders fine otherwise.
        if (fileError)
            QVERIFY(QDir(site.path()).mkpath(out + QStringLiteral("/d2/page10.html")));
        const Run run = runTool({QStringLiteral("render"), QStringLiteral("-Dsite=S"),
                                 QStringLiteral("-Ditems:=[1,2]"), QStringLiteral("--tree"),
                                 QStringLiteral("src"), QStringLiteral("--out"), out,
                                 QStringLiteral("-j"), jobs},
                                {}, site.path());
        QVERIFY(run.finished);
        QCOMPARE(run.status, status);
        // Without the directory 37 render and 3 fail; with it 36 render and 4 fail.
        QVERIFY(run.err.endsWith(fileError ? "torvo: 36 rendered, 0 copied, 4 failed\n"
                                           : "torvo: 37 rendered, 0 copied, 3 failed\n"));
        // Each output tree is flattened into name=content lines so that the two trees compare as
        // one string.
        QString files;
        for (const QString &file : filesBelow(site.filePath(out)))
            files += file + QLatin1Char('=')
                    + QString::fromUtf8(readFile(site.filePath(out + QLatin1Char('/') + file)))
                    + QLatin1Char('\n');
        outputs.append(files);
        // The output directory's name differs between the two runs, so it is replaced by OUT
        // before the reports are compared.
        errors.append(QByteArray(run.err).replace(out.toUtf8(), "OUT"));
    }
    // Four jobs must give the very outputs and reports of one job.
    QCOMPARE(outputs.at(1), outputs.at(0));
    QCOMPARE(errors.at(1), errors.at(0));
    // page39 is in d3 (39 % 4 = 3) and renders through the parent with items joined.
    QVERIFY(outputs.at(0).contains(QLatin1String("d3/page39.html=<title>39 1,2</title>S\n")));
    // page5 failed to compile, so it has no output file at all.
    QVERIFY(!outputs.at(0).contains(QLatin1String("page5.html")));
    const QByteArray &err = errors.at(0);
    // Reports follow the order of the files even with four jobs: page5 in d1, page18 in d2, page31
    // in d3.
    QVERIFY(err.indexOf("page5.html") < err.indexOf("page18.html"));
    QVERIFY(err.indexOf("page18.html") < err.indexOf("page31.html"));
    // The file error is reported exactly when the directory was put in its way.
    QCOMPARE(err.contains("torvo: OUT/d2/page10.html: Is a directory\n"), fileError);
}

void tst_Tool::templateDirs_data()
{
    // Options before the template and the exact output.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");

    // page.txt includes part.txt, and the copy beside it is found first.
    QTest::newRow("own directory") << QStringList() << QByteArray("page: own");
    // Even with a -I directory that has its own part.txt, the template's own directory comes
    // first.
    QTest::newRow("own directory first")
            << QStringList{QStringLiteral("-I"), QStringLiteral("dirs/one")}
            << QByteArray("page: own");
    // Without a part.txt beside page.txt, dirs/one/part.txt is found first; the base.txt it
    // extends is only in dirs/two, the second directory, which gives one extends two.
    QTest::newRow("-I in order")
            << QStringList{QStringLiteral("-I"), QStringLiteral("dirs/one"),
                           QStringLiteral("--template-dir=dirs/two")}
            << QByteArray("page: one extends two");
    // With --theme dark, lookups go into the dark subdirectory of each -I directory:
    // dirs/one/dark/part.txt, which includes name.txt, found only in dirs/two/dark.
    QTest::newRow("theme")
            << QStringList{QStringLiteral("-I"), QStringLiteral("dirs/one"),
                           QStringLiteral("-I"), QStringLiteral("dirs/two"),
                           QStringLiteral("--theme"), QStringLiteral("dark")}
            << QByteArray("page: dark two");
}

void tst_Tool::templateDirs()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);

    // All files are written every row, so a part.txt removed by an earlier row is back.
    writeFile(path(QStringLiteral("dirs/page/page.txt")), "page: {% include \"part.txt\" %}");
    writeFile(path(QStringLiteral("dirs/page/part.txt")), "own");
    writeFile(path(QStringLiteral("dirs/one/part.txt")),
              "one {% extends \"base.txt\" %}{% block b %}extends{% endblock %}");
    writeFile(path(QStringLiteral("dirs/two/base.txt")), "{% block b %}{% endblock %} two");
    writeFile(path(QStringLiteral("dirs/one/dark/part.txt")), "dark {% include \"name.txt\" %}");
    writeFile(path(QStringLiteral("dirs/two/dark/name.txt")), "two");

    // Rows whose tag begins with own keep the sibling part.txt; the others delete it so that
    // lookups fall through to the -I directories.
    const bool own = QLatin1String(QTest::currentDataTag()).startsWith(QLatin1String("own"));
    if (!own)
        QVERIFY(QFile::remove(path(QStringLiteral("dirs/page/part.txt"))));
    const Run run = tool(QStringList{QStringLiteral("render")} + options
                         + QStringList{QStringLiteral("dirs/page/page.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, output);
}

/*
 * Django's trees for extending a template of one's own name and for
 * relative names, with Django 3.2's outputs: the directories searched are
 * the template's own and the -I ones, and a template given on the command
 * line is named as its directory (or the --tree source) names it.
 */
void tst_Tool::inheritance_data()
{
    // Tool arguments, the output file to read (empty for standard output), the expected output,
    // the expected standard error and the status.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outputFile"); // empty: standard output
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<int>("status");

    // Splits a command line at single spaces; no argument here contains one.
    const auto args = [](const char *line) { return QString::fromLatin1(line).split(QLatin1Char(' ')); };
    // fs/recursive.html extends its own name: the lookup goes on past the current file into fs2
    // and then fs3, so three levels stack their blocks from fs3 up.
    QTest::newRow("django: extend recursive")
            << args("render -I fs2 -I fs3 fs/recursive.html") << QString()
            << QByteArray("fs3/recursive fs2/recursive fs/recursive") << QByteArray() << 0;
    // A template of another name that extends recursive.html gets the same chain, starting from
    // fs/recursive.html.
    QTest::newRow("django: extend recursive from another name")
            << args("render -I fs2 -I fs3 fs/other-recursive.html") << QString()
            << QByteArray("fs3/recursive fs2/recursive fs/recursive") << QByteArray() << 0;
    // d1/page.html extends base.html, found beside it in d1; that base extends base.html again,
    // found in d2 and then d3. Block a joins as 1, then 2, then 3, giving <123>.
    QTest::newRow("a base that extends its own name further down")
            << args("render -I d2 -I d3 d1/page.html") << QString() << QByteArray("<123>")
            << QByteArray() << 0;
    // With no other self.html further down, a template extending its own name is a cycle, reported
    // as a compile error with status 1.
    QTest::newRow("django: extend self")
            << args("render fs/self.html") << QString() << QByteArray()
            << QByteArray("torvo: fs/self.html:1:1: Template self.html cannot extend self.html: "
                          "inheritance cycle self.html -> self.html\n"
                          "    1 | {% extends \"self.html\" %}\n"
                          "      | ^~~~~~~~~~~~~~~~~~~~~~~~~\n")
            << 1;
    // ./include_content.html is looked up in dir2, the directory of the including file.
    QTest::newRow("django: relative include")
            << args("render rel/dir1/dir2/inc2.html") << QString() << QByteArray("dir2 include")
            << QByteArray() << 0;
    // dir1/two.html extends ./dir2/one.html, which extends ./../../two.html (rel/two.html), then
    // ./one.html and ./three.html; the blocks join as three one two dir2 one dir1 two. Seven files
    // render once the error files and looped.html are excluded.
    QTest::newRow("django: relative names through a tree")
            << args("render --tree rel --out out --exclude error_* --exclude looped.html")
            << QStringLiteral("out/dir1/two.html") << QByteArray("three one two dir2 one dir1 two")
            << QByteArray("torvo: 7 rendered, 0 copied, 0 failed\n") << 0;
    // Three files render: app/list, app/layout and page; _snippets/item is only included. Relative
    // names are resolved from each file's place in the tree.
    QTest::newRow("relative names in the tree's own files")
            << args("render --tree site --out out -I theme") << QStringLiteral("out/app/list.html")
            << QByteArray("[item]") << QByteArray("torvo: 3 rendered, 0 copied, 0 failed\n") << 0;
    // site/page.html extends page.html: its own file is passed over and theme/page.html from -I is
    // used.
    QTest::newRow("a tree's file extends its namesake in -I")
            << args("render --tree site --out out -I theme") << QStringLiteral("out/page.html")
            << QByteArray("<theme site>") << QByteArray("torvo: 3 rendered, 0 copied, 0 failed\n")
            << 0;
    // ./../three.html climbs above the directory the template's name starts from, and that is
    // refused.
    QTest::newRow("django: relative include outside the hierarchy")
            << args("render rel/error_include.html") << QString() << QByteArray()
            << QByteArray("torvo: rel/error_include.html:1:1: The relative path "
                          "'\"./../three.html\"' points outside the file hierarchy that template "
                          "'error_include.html' is in.\n"
                          "    1 | {% include \"./../three.html\" %}\n"
                          "      | ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n")
            << 1;
    // check compiles only, but an extends by a literal relative name is still resolved and refused
    // like the include above.
    QTest::newRow("check: relative extends outside the hierarchy")
            << args("check rel/error_extends.html") << QString() << QByteArray()
            << QByteArray("torvo: rel/error_extends.html:1:1: The relative path "
                          "'\"./../two.html\"' points outside the file hierarchy that template "
                          "'error_extends.html' is in.\n"
                          "    1 | {% extends \"./../two.html\" %}\n"
                          "      | ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n")
            << 1;
}

void tst_Tool::inheritance()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outputFile);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    QFETCH(int, status);

    // %1 is a marker replaced with each file's label by QByteArray::replace, not a QString
    // argument.
    const QByteArray recursive = "{% extends \"recursive.html\" %}{% block content %}"
                                 "{{ block.super }} %1{% endblock %}";
    const QByteArray overriding = "{% extends \"base.html\" %}{% block a %}%1{{ block.super }}{% endblock %}";
    const QByteArray relative = "{% extends \"%1\" %}{% block content %}{{ block.super }} %2{% endblock %}";
    // Paths relative to the temporary directory, mapped to their contents; all of them are written
    // for every row.
    const QHash<QString, QByteArray> files{
            {QStringLiteral("fs/recursive.html"), QByteArray(recursive).replace("%1", "fs/recursive")},
            {QStringLiteral("fs/other-recursive.html"), "{% extends \"recursive.html\" %}"},
            {QStringLiteral("fs/self.html"), "{% extends \"self.html\" %}"},
            {QStringLiteral("fs2/recursive.html"), QByteArray(recursive).replace("%1", "fs2/recursive")},
            {QStringLiteral("fs3/recursive.html"), "{% block content %}fs3/recursive{% endblock %}"},
            {QStringLiteral("d1/page.html"), "{% extends \"base.html\" %}"},
            {QStringLiteral("d1/base.html"), QByteArray(overriding).replace("%1", "1")},
            {QStringLiteral("d2/base.html"), QByteArray(overriding).replace("%1", "2")},
            {QStringLiteral("d3/base.html"), "<{% block a %}3{% endblock %}>"},
            {QStringLiteral("rel/one.html"), QByteArray(relative).replace("%1", "./three.html").replace("%2", "one")},
            {QStringLiteral("rel/two.html"), QByteArray(relative).replace("%1", "./one.html").replace("%2", "two")},
            {QStringLiteral("rel/three.html"), "{% block content %}three{% endblock %}"},
            {QStringLiteral("rel/error_extends.html"), "{% extends \"./../two.html\" %}"},
            {QStringLiteral("rel/error_include.html"), "{% include \"./../three.html\" %}"},
            {QStringLiteral("rel/dir1/two.html"),
             QByteArray(relative).replace("%1", "./dir2/one.html").replace("%2", "dir1 two")},
            {QStringLiteral("rel/dir1/looped.html"), "{% extends \"./dir2/../looped.html\" %}"},
            {QStringLiteral("rel/dir1/dir2/one.html"),
             QByteArray(relative).replace("%1", "./../../two.html").replace("%2", "dir2 one")},
            {QStringLiteral("rel/dir1/dir2/inc2.html"), "{% include \"./include_content.html\" %}"},
            {QStringLiteral("rel/dir1/dir2/include_content.html"), "dir2 include"},
            {QStringLiteral("site/app/list.html"),
             "{% extends \"./layout.html\" %}{% block body %}"
             "{% include \"../_snippets/item.html\" %}{% endblock %}"},
            {QStringLiteral("site/app/layout.html"), "[{% block body %}{% endblock %}]"},
            {QStringLiteral("site/_snippets/item.html"), "item"},
            {QStringLiteral("site/page.html"), "{% extends \"page.html\" %}{% block b %}site{% endblock %}"},
            {QStringLiteral("theme/page.html"), "<theme {% block b %}{% endblock %}>"}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(dir.filePath(it.key()), it.value());

    const Run run = runTool(arguments, {}, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.err, error);
    QCOMPARE(run.status, status);
    // For tree rows the output is read from the named file, since the tree writes nothing to
    // standard output.
    QCOMPARE(outputFile.isEmpty() ? run.out : readFile(dir.filePath(outputFile)), output);
}

// --locale formats localized values for the locale and translates through
// the catalogs of the theme.
void tst_Tool::locale_data()
{
    // Locale options and the expected output.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");

    // Without a locale, _() leaves numbers as they are, page.html is not translated, and the plain
    // string s is never localized in any row.
    QTest::newRow("none") << QStringList() << QByteArray("1234.5 1234567 1234.5 Hello, New\n");
    // German grouping and decimal comma for the _() values, and the German catalog of the theme
    // for page.html.
    QTest::newRow("de_DE") << QStringList{QStringLiteral("--locale"), QStringLiteral("de_DE")}
                           << QByteArray("1.234,50 1.234.567 1234.5 Hallo (neu), Neu\n");
    // A language without a country, de, gives the same formats and translation as de_DE here.
    QTest::newRow("language only") << QStringList{QStringLiteral("--locale=de")}
                                   << QByteArray("1.234,50 1.234.567 1234.5 Hallo (neu), Neu\n");
}

void tst_Tool::locale()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);

    // The theme "new" of the test catalogs has page.html and its German
    // catalog in <translations>/themes/a/new/.
    const QString themes = QStringLiteral(TORVO_TEST_TRANSLATIONS "/themes/a");
    // The options are appended after the - template argument, so they are parsed there too.
    const Run run = tool(QStringList{QStringLiteral("render"), QStringLiteral("-D"),
                                     QStringLiteral("s=1234.5"), QStringLiteral("-I"), themes,
                                     QStringLiteral("--theme"), QStringLiteral("new"),
                                     QStringLiteral("-")}
                                 + options,
                         "{{ _(1234.5) }} {{ _(1234567) }} {{ s }} {% include \"page.html\" %}");
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, output);
}

// {% language %} switches the names, numbers and catalogs inside it, also
// without --locale; outside it the output is as the options say.
void tst_Tool::languageTag_data()
{
    // Locale options and the expected output of the three sections.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");

    // Without --locale only the middle section, inside the language tag, is German; the sections
    // before and after stay English.
    QTest::newRow("no locale") << QStringList()
                               << QByteArray("May 1,234.50 Hello, New\n|Mai 1.234,50 Hallo (neu), "
                                             "Neu\n|May 1,234.50");
    // With de_DE all three sections are German, the language tag changing nothing.
    QTest::newRow("de_DE") << QStringList{QStringLiteral("--locale"), QStringLiteral("de_DE")}
                           << QByteArray("Mai 1.234,50 Hallo (neu), Neu\n|Mai 1.234,50 Hallo "
                                         "(neu), Neu\n|Mai 1.234,50");
}

void tst_Tool::languageTag()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);

    const QString themes = QStringLiteral(TORVO_TEST_TRANSLATIONS "/themes/a");
    // date:'F' prints the month name, and floatformat:'2g' gives two decimals with grouping:
    // 1234.5 becomes 1,234.50 in English and 1.234,50 in German.
    const QString part = QStringLiteral("{{ d|date:'F' }} {{ n|floatformat:'2g' }}");
    // %1 in the template text is filled with part by arg, once for each of its three places.
    const Run run = tool(QStringList{QStringLiteral("render"), QStringLiteral("-D"),
                                     QStringLiteral("d=2020-05-03"), QStringLiteral("-D"),
                                     QStringLiteral("n:=1234.5"), QStringLiteral("-I"), themes,
                                     QStringLiteral("--theme"), QStringLiteral("new"),
                                     QStringLiteral("-")}
                                 + options,
                         QStringLiteral("{% load i18n %}%1 {% include 'page.html' %}|{% language "
                                        "'de_DE' %}%1 {% include 'page.html' %}{% endlanguage %}|%1")
                                 .arg(part)
                                 .toUtf8());
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, output);
}

// -o writes the file and nothing to standard output; - is standard output.
// A .ts file given to --catalog is compiled by Qt's lrelease on the way.
void tst_Tool::tsCatalog()
{
    // A .ts file is XML; the tool compiles it with lrelease before using it as a catalog.
    writeFile(path(QStringLiteral("ts/de.ts")),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
              "<TS version=\"2.1\" language=\"de_DE\"><context><name>ZD_FILENAME</name>"
              "<message><source>Hello</source><translation>Hallo</translation></message>"
              "</context></TS>\n");
    // Cut-short XML that lrelease cannot compile.
    writeFile(path(QStringLiteral("ts/broken.ts")), "<TS version=\"2.1\"><context>\n");
    const QByteArray text = "{{ _('Hello') }}";

    Run run = tool({QStringLiteral("render"), QStringLiteral("--locale"), QStringLiteral("de_DE"),
                    QStringLiteral("--catalog"), QStringLiteral("ts/de.ts"), QStringLiteral("-")},
                   text);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray("Hallo"));

    run = tool({QStringLiteral("render"), QStringLiteral("--locale"), QStringLiteral("de_DE"),
                QStringLiteral("--catalog"), QStringLiteral("ts/broken.ts"), QStringLiteral("-")},
               text);
    // A catalog that cannot be used is an error of status 2, and nothing is rendered.
    QCOMPARE(run.status, 2);
    // Only the beginning is compared, since the rest is lrelease's own message.
    QVERIFY2(run.err.startsWith("torvo: ts/broken.ts: lrelease could not compile it: "), run.err);
    QCOMPARE(run.out, QByteArray());
}

void tst_Tool::output()
{
    const QString file = path(QStringLiteral("out/output.txt"));
    // The directory is made first: -o does not create it (see the unwritable output row in
    // exitStatus).
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    Run run = tool({QStringLiteral("render"), QStringLiteral("-o"), file, QStringLiteral("-D"),
                    QStringLiteral("x=1"), QStringLiteral("-")},
                   "x is {{ x }}\n");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(file), QByteArray("x is 1\n"));
    // Only output.txt is in out, so nothing written aside is left behind.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files),
             QStringList{QStringLiteral("output.txt")});

    // --output=- sends the output to standard output.
    run = tool({QStringLiteral("render"), QStringLiteral("--output=-"), QStringLiteral("-")}, "out");
    QVERIFY(run.finished);
    QCOMPARE(run.out, QByteArray("out"));
}

/*
 * Only a regular file (or none) is replaced atomically. A FIFO and a device
 * are written as they are, /dev/stdout is the tool's standard output
 * whatever that is (here a pipe), and a symbolic link stays a link to the
 * file that gets the output.
 */
void tst_Tool::outputToSpecialFiles()
{
    // The special files of this test live in a directory of their own.
    const QString fifo = path(QStringLiteral("special/fifo"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("special"))));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // A reader thread opens the FIFO. Opening for reading waits until the tool opens it for
    // writing, and readAll returns once the tool closes it.
    QThread *reader = QThread::create([&] {
        QFile file(fifo);
        if (file.open(QIODevice::ReadOnly))
            received = file.readAll();
    });
    reader->start();
    // The tool runs while the reader waits; without a reader, the tool's opening of the FIFO for
    // writing would wait for ever.
    Run run = tool({QStringLiteral("render"), QStringLiteral("-o"), fifo, QStringLiteral("-")},
                   "through a fifo");
    // Waits up to 60 seconds for the reader; a QThread must not be deleted while it still runs, so
    // it is waited for first.
    QVERIFY(reader->wait(60000));
    delete reader;
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(received, QByteArray("through a fifo"));
    struct stat status;
    // Still a FIFO afterwards: the tool wrote into it and did not replace it with a regular file.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));

    // /dev/stdout is the tool's standard output, here the pipe to the test, so the text arrives in
    // run.out.
    run = tool({QStringLiteral("render"), QStringLiteral("-o"), QStringLiteral("/dev/stdout"),
                QStringLiteral("-")},
               "to standard output");
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray("to standard output"));

    run = tool({QStringLiteral("render"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-")},
               "nowhere");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // /dev/null is still a character device after the run; replacing it by a rename would have
    // made it a regular file.
    QCOMPARE(::stat("/dev/null", &status), 0);
    QVERIFY(S_ISCHR(status.st_mode));

    const QString target = path(QStringLiteral("special/target.txt"));
    const QString link = path(QStringLiteral("special/link.txt"));
    writeFile(target, "old");
    // QFile::link makes a symbolic link on Unix; the link points to target.txt by its absolute
    // path.
    QVERIFY(QFile::link(target, link));
    run = tool({QStringLiteral("render"), QStringLiteral("-o"), link, QStringLiteral("-")}, "new");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // The link stays a link, and its target gets the new text.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new"));
    // Only the three names are in the directory, hidden and system files included, so nothing
    // written aside was left behind.
    QCOMPARE(QDir(path(QStringLiteral("special"))).entryList(QDir::Files | QDir::System | QDir::Hidden),
             (QStringList{QStringLiteral("fifo"), QStringLiteral("link.txt"),
                          QStringLiteral("target.txt")}));
}

// A template that fails to compile or render, or an unusable context, leaves
// the output file as it was: absent, or with its old content. The render
// error comes after text was written, so a partial render would show.
void tst_Tool::failedRenderWritesNoFile_data()
{
    // The template text and the expected status.
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<int>("status");

    // The include fails only after "{{ x }} written " has rendered.
    QTest::newRow("render error")
            << QByteArray("{{ x }} written {% include \"nosuch.txt\" %} more") << 1;
    // A compile error, before anything renders.
    QTest::newRow("compile error") << QByteArray("{{ x|nosuch }}") << 1;
    // The context file below is cut short after its key, a JSON error of status 2; the template
    // itself is fine.
    QTest::newRow("context error") << QByteArray("{{ x }}") << 2;
}

void tst_Tool::failedRenderWritesNoFile()
{
    QFETCH(QByteArray, templateText);
    QFETCH(int, status);

    // A directory per data row so that one row's files never meet another's.
    const QString dir = path(QStringLiteral("failed/") + QLatin1String(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    const QString fresh = dir + QStringLiteral("/fresh.txt");
    const QString existing = dir + QStringLiteral("/existing.txt");
    writeFile(existing, "old content\n");
    // Only the context-error row uses the broken file.
    const QString context = status == 2 ? QStringLiteral("broken.json") : QStringLiteral("ok.json");
    writeFile(path(QStringLiteral("broken.json")), "{\"x\": ");
    writeFile(path(QStringLiteral("ok.json")), R"({"x": "value"})");

    // Once to a file that does not exist and once over one that does.
    for (const QString &file : {fresh, existing}) {
        const Run run = tool({QStringLiteral("render"), QStringLiteral("-c"), context,
                              QStringLiteral("-o"), file, QStringLiteral("-")},
                             templateText);
        QVERIFY(run.finished);
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.isEmpty());
    }
    // The failed run made no file where none was.
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(readFile(existing), QByteArray("old content\n"));
    // Only existing.txt remains, so no file written aside was left behind, hidden ones included.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("existing.txt")});
}

// --plugin-dir adds a directory of tag libraries that templates can load.
void tst_Tool::pluginDir()
{
    // torvo_othertags lives in the test plugin directory and provides the other tag.
    const QByteArray text = "{% load torvo_othertags %}{% other %}";
    // With that directory, loading the library works and the tag renders its text.
    Run run = tool({QStringLiteral("render"), QStringLiteral("--plugin-dir"),
                    QStringLiteral(TORVO_TEST_PLUGIN_PATH), QStringLiteral("-")},
                   text);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray("other"));

    // A library not found names the directories searched, --plugin-dir first.
    run = tool({QStringLiteral("render"), QStringLiteral("--plugin-dir"), QStringLiteral("flat"),
                QStringLiteral("-")},
               text);
    // Status 1: a library not found is a template error at the load tag.
    QVERIFY(run.finished);
    QCOMPARE(run.status, 1);
    // Splitting at newlines gives four parts: the message, the source line, the marker line, and
    // the empty text after the last newline.
    const QList<QByteArray> lines = run.err.split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).startsWith("torvo: <stdin>:1:1: Plugin library 'torvo_othertags' not "
                                    "found. Searched for torvo_othertags* in: flat/vx6/torvo/, "),
             lines.at(0));
    // The last directory searched also ends in /vx6/torvo/, the layout every plugin directory is
    // searched in.
    QVERIFY2(lines.at(0).endsWith("/vx6/torvo/"), lines.at(0));
    QCOMPARE(lines.at(1), QByteArray("    1 | {% load torvo_othertags %}{% other %}"));
    QCOMPARE(lines.at(2), QByteArray("      | ^~~~~~~~~~~~~~~~~~~~~~~~~~"));
}

/*
 * A library written in JavaScript, NAME.qs in a --plugin-dir: its errors
 * are template errors, and TORVO_SCRIPT_TIME_LIMIT limits each call (far
 * above what the scripts that end take).
 */
void tst_Tool::scriptLibraries_data()
{
    // The script's text, the template, the expected status, and the output or error.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");

    const QByteArray shout = "Library.addFilter('shout', function (s) { return s + '!'; });";
    // v is <a>, and the template comes from standard input, so the filter's result is escaped: the
    // filter does not mark it safe.
    QTest::newRow("filter") << shout << QByteArray("{% load lib %}{{ v|shout }}") << 0
                            << QByteArray("&lt;a&gt;!");
    // The script throws on its second line; the message names the script and that line, with %1
    // standing for the script's path, filled in by the test.
    QTest::newRow("error at load")
            << QByteArray("var a;\nthrow new Error('no');") << QByteArray("\n{% load lib %}") << 1
            << QByteArray("torvo: <stdin>:2:1: Script library failed (%1:2): Error: no\n"
                          "    2 | {% load lib %}\n"
                          "      | ^~~~~~~~~~~~~~\n");
    // An endless loop in a filter is interrupted after the 500 ms set below; column 15 is where {{
    // v|spin }} starts, after the 14 characters of the load tag.
    QTest::newRow("endless") << QByteArray("Library.addFilter('spin', function () { for (;;) {} });")
                             << QByteArray("{% load lib %}{{ v|spin }}") << 1
                             << QByteArray("torvo: <stdin>:1:15: Script filter 'spin' failed (%1): "
                                           "interrupted after 500 ms\n"
                                           "    1 | {% load lib %}{{ v|spin }}\n"
                                           "      |               ^~~~~~~~~~~~\n");
}

void tst_Tool::scriptLibraries()
{
#ifdef TORVO_HAVE_SCRIPTABLETAGS
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, templateText);
    QFETCH(int, status);
    QFETCH(QByteArray, output);

    // The library sits in vx6/torvo/ inside the --plugin-dir, the layout that the search uses (see
    // pluginDir).
    const QString scriptPath = path(QStringLiteral("scripts/vx6/torvo/lib.qs"));
    writeFile(scriptPath, script);
    // Set before the tool starts so that the child inherits it, and removed right after the run.
    qputenv("TORVO_SCRIPT_TIME_LIMIT", "500");
    const Run run = tool({QStringLiteral("render"), QStringLiteral("--plugin-dir"),
                          path(QStringLiteral("scripts")), QStringLiteral("-Dv=<a>"),
                          QStringLiteral("-")},
                         templateText);
    qunsetenv("TORVO_SCRIPT_TIME_LIMIT");
    QVERIFY(run.finished);
    QCOMPARE(run.status, status);
    // %1 in the expected text is replaced with the script's path by QString::arg.
    QCOMPARE(status == 0 ? run.out : run.err, QString::fromUtf8(output).arg(scriptPath).toUtf8());
#else
    QSKIP("The scriptable-tags plugin is not built (Qt Qml is missing).");
#endif
}

// Usage, file and JSON errors exit with 2, template errors with 1; errors
// go to standard error, and nothing goes to standard output.
void tst_Tool::exitStatus_data()
{
    // Tool arguments, the expected status and the exact standard error.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error");

    // Splits a command line at single spaces; no argument here contains one.
    const auto args = [](const char *line) {
        return QString::fromUtf8(line).split(QLatin1Char(' '));
    };
    // With no arguments at all the tool names the problem and where help is.
    QTest::newRow("no command") << QStringList() << 2
                                << QByteArray("torvo: no command given (see 'torvo --help')\n");
    QTest::newRow("unknown command")
            << args("draw x") << 2
            << QByteArray("torvo: unknown command 'draw' (see 'torvo --help')\n");
    QTest::newRow("unknown option")
            << args("render --frobnicate x") << 2
            << QByteArray("torvo: Unknown option 'frobnicate' (see 'torvo render --help')\n");
    QTest::newRow("missing value")
            << args("render x -c") << 2
            << QByteArray("torvo: Missing value after '-c' (see 'torvo render --help')\n");
    QTest::newRow("no template") << args("render") << 2
                                 << QByteArray("torvo: render needs a TEMPLATE (see 'torvo "
                                               "render --help')\n");
    QTest::newRow("two templates") << args("render a b") << 2
                                   << QByteArray("torvo: render takes one TEMPLATE, not 2 (see "
                                                 "'torvo render --help')\n");
    QTest::newRow("check without templates")
            << args("check") << 2
            << QByteArray("torvo: check needs at least one TEMPLATE_OR_DIR (see 'torvo check "
                          "--help')\n");
    // -D with neither = nor := is refused.
    QTest::newRow("define without =")
            << args("render -D name ok.txt") << 2
            << QByteArray("torvo: -D needs NAME=VALUE or NAME:=JSON, not 'name' (see 'torvo "
                          "render --help')\n");
    QTest::newRow("define without name")
            << args("render -D =v ok.txt") << 2
            << QByteArray("torvo: -D needs NAME=VALUE or NAME:=JSON, not '=v' (see 'torvo "
                          "render --help')\n");
    // The text shared by the three rows about variable names.
    const QByteArray notAName = "a variable name is a letter followed by letters, digits and "
                                "underscores; for a value inside another, use -D NAME:=JSON or "
                                "a context file (see 'torvo render --help')\n";
    QTest::newRow("define of a dotted name")
            << args("render -D a.b=x ok.txt") << 2 << "torvo: -D 'a.b': " + notAName;
    // A name must begin with a letter, so _a is refused.
    QTest::newRow("define of an underscore name")
            << args("render -D _a=x ok.txt") << 2 << "torvo: -D '_a': " + notAName;
    QTest::newRow("define of a typed dotted name")
            << args("render -D a.b:=1 ok.txt") << 2 << "torvo: -D 'a.b': " + notAName;
    // The row's split at spaces makes [1, one argument and ok.txt the template; [1, is not one
    // JSON value.
    QTest::newRow("define of bad JSON")
            << args("render -D n:=[1, ok.txt") << 2
            << QByteArray("torvo: -D n:= needs one JSON value, not '[1,' (object is missing "
                          "after a comma) (see 'torvo render --help')\n");
    // 1,2 is two JSON values, and only one is allowed.
    QTest::newRow("define of two JSON values")
            << args("render -D n:=1,2 ok.txt") << 2
            << QByteArray("torvo: -D n:= needs one JSON value, not '1,2' (see 'torvo render "
                          "--help')\n");
    QTest::newRow("both trims")
            << args("render --smart-trim --trim-blocks ok.txt") << 2
            << QByteArray("torvo: --smart-trim and --trim-blocks cannot be combined (see "
                          "'torvo --help')\n");
    QTest::newRow("tree and template")
            << args("render --tree src --out out ok.txt") << 2
            << QByteArray("torvo: --tree takes no TEMPLATE and no --output (see 'torvo render "
                          "--help')\n");
    QTest::newRow("tree without out")
            << args("render --tree src") << 2
            << QByteArray("torvo: --tree needs SRC_DIR and --out OUT_DIR (see 'torvo render "
                          "--help')\n");
    QTest::newRow("out without tree")
            << args("render --out out ok.txt") << 2
            << QByteArray("torvo: --out, --exclude, --copy and -j go with --tree (see 'torvo "
                          "render --help')\n");
    QTest::newRow("copy without tree")
            << args("render --copy *.txt ok.txt") << 2
            << QByteArray("torvo: --out, --exclude, --copy and -j go with --tree (see 'torvo "
                          "render --help')\n");
    // The allowed range is 1 to 1024, and 0 is below it.
    QTest::newRow("no jobs")
            << args("render --tree src --out out -j 0") << 2
            << QByteArray("torvo: -j needs a number of files from 1 to 1024, not '0' (see "
                          "'torvo render --help')\n");
    // +4 is refused although it reads as a number with a sign.
    QTest::newRow("jobs not a number")
            << args("render --tree src --out out --jobs=+4") << 2
            << QByteArray("torvo: -j needs a number of files from 1 to 1024, not '+4' (see "
                          "'torvo render --help')\n");
    // --strict makes a missing attribute an error: user is the string Ada and has no name.
    QTest::newRow("strict")
            << args("render --strict strict.txt") << 1
            << QByteArray("torvo: strict.txt:2:1: Undefined variable: user.name (user has no "
                          "name)\n"
                          "    2 | {{ user.name }}{% endwith %}\n"
                          "      | ^~~~~~~~~~~~~~~\n");
    QTest::newRow("unknown locale")
            << args("render --locale xx_QQ ok.txt") << 2
            << QByteArray("torvo: unknown locale 'xx_QQ' (see 'torvo render --help')\n");
    QTest::newRow("bad autoescape")
            << args("render --autoescape yes ok.txt") << 2
            << QByteArray("torvo: --autoescape takes auto, on or off, not 'yes' (see 'torvo "
                          "render --help')\n");
    QTest::newRow("autoescape and no-autoescape")
            << args("render --autoescape on --no-autoescape ok.txt") << 2
            << QByteArray("torvo: --no-autoescape contradicts --autoescape on (see 'torvo "
                          "render --help')\n");
    QTest::newRow("stdin twice")
            << args("render -c - -") << 2
            << QByteArray("torvo: the template and the context cannot both come from standard "
                          "input (see 'torvo render --help')\n");
    QTest::newRow("missing template") << args("render nosuch.txt") << 2
                                      << QByteArray("torvo: nosuch.txt: No such file or "
                                                    "directory\n");
    QTest::newRow("template is a directory")
            << args("render subdir") << 2 << QByteArray("torvo: subdir: Is a directory\n");
    QTest::newRow("missing context")
            << args("render -c nosuch.json ok.txt") << 2
            << QByteArray("torvo: nosuch.json: No such file or directory\n");
    // /dev/zero never ends; reading stops at the 256 MiB limit on a context.
    QTest::newRow("endless context device")
            << args("render -c /dev/zero ok.txt") << 2
            << QByteArray("torvo: /dev/zero: larger than 256 MiB\n");
    // The directory of the output does not exist, and -o does not create it.
    QTest::newRow("unwritable output")
            << args("render -o nosuchdir/out.txt ok.txt") << 2
            << QByteArray("torvo: nosuchdir/out.txt: No such file or directory\n");
    QTest::newRow("catalog without locale")
            << args("render --catalog de.qm ok.txt") << 2
            << QByteArray("torvo: --catalog needs a --locale (see 'torvo render --help')\n");
    QTest::newRow("missing catalog") << args("render --locale de_DE --catalog nosuch.qm ok.txt")
                                     << 2 << QByteArray("torvo: nosuch.qm: No such file\n");
    QTest::newRow("not a catalog")
            << args("render --locale de_DE --catalog bad.txt ok.txt") << 2
            << QByteArray("torvo: bad.txt: not a translation catalog (.qm file)\n");
    // broken.qm is a real catalog with its last byte removed, written by the test below.
    QTest::newRow("corrupted catalog")
            << args("render --locale de_DE --catalog broken.qm ok.txt") << 2
            << QByteArray("torvo: broken.qm: a section runs past the end of the file\n");
    QTest::newRow("compile error") << args("render bad.txt") << 1
                                   << QByteArray("torvo: bad.txt:2:1: Unknown filter: nosuch\n"
                                                 "    2 | {{ x|nosuch }}\n"
                                                 "      | ^~~~~~~~~~~~~~\n");
    QTest::newRow("render error")
            << args("render fails.txt") << 1
            << QByteArray("torvo: fails.txt:1:3: Template fails.txt cannot include nosuch.txt: "
                          "Template not found, nosuch.txt\n"
                          "    1 | a {% include \"nosuch.txt\" %}\n"
                          "      |   ^~~~~~~~~~~~~~~~~~~~~~~~~~\n");
    // ok.txt renders "ok", two characters; a limit of 1 fails, and the limit 2 passes (see within
    // output limit).
    QTest::newRow("output limit") << args("render --max-output 1 ok.txt") << 1
                                  << QByteArray("torvo: ok.txt:1:1: Output limit of 1 characters "
                                                "exceeded\n"
                                                "    1 | ok\n"
                                                "      | ^\n");
    QTest::newRow("bad output limit")
            << args("render --max-output 1X ok.txt") << 2
            << QByteArray("torvo: --max-output needs a size such as 5000, 64K or 2M, not '1X' "
                          "(see 'torvo render --help')\n");
    // A limit of 0 is refused as a size; see bad passes in sandbox_data for where 0 is allowed.
    QTest::newRow("zero output limit")
            << args("render --max-output 0 ok.txt") << 2
            << QByteArray("torvo: --max-output needs a size such as 5000, 64K or 2M, not '0' "
                          "(see 'torvo render --help')\n");
    // Every write to /dev/full fails for lack of space, so failing to write the output is reported
    // with status 2.
    QTest::newRow("full disk") << args("render -o /dev/full ok.txt") << 2
                               << QByteArray("torvo: /dev/full: No space left on device\n");
    QTest::newRow("success") << args("render ok.txt") << 0 << QByteArray();
    QTest::newRow("within output limit") << args("render --max-output 2 ok.txt") << 0 << QByteArray();
    // A lower-case k suffix is accepted.
    QTest::newRow("output limit in K") << args("render --max-output 1k ok.txt") << 0 << QByteArray();
}

void tst_Tool::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, error);

    // Every row sees the same files, written anew before each run.
    writeFile(path(QStringLiteral("ok.txt")), "ok");
    writeFile(path(QStringLiteral("bad.txt")), "line 1\n{{ x|nosuch }}");
    writeFile(path(QStringLiteral("fails.txt")), "a {% include \"nosuch.txt\" %}");
    writeFile(path(QStringLiteral("strict.txt")), "{% with user='Ada' %}\n{{ user.name }}{% endwith %}");
    // A directory, for the row that gives a directory as the template.
    QVERIFY(QDir().mkpath(path(QStringLiteral("subdir"))));
    // A real catalog cut short.
    QFile catalog(QStringLiteral(TORVO_TEST_TRANSLATIONS "/catalogs/de_DE/older.qm"));
    QVERIFY(catalog.open(QIODevice::ReadOnly));
    // chopped(1) drops the last byte, so the catalog's last section runs past the end of the file.
    writeFile(path(QStringLiteral("broken.qm")), catalog.readAll().chopped(1));
    const Run run = tool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.err, error);
    QCOMPARE(run.status, status);
    // Only successful runs print ok; every failing row must leave standard output empty.
    QCOMPARE(run.out, status == 0 ? QByteArray("ok") : QByteArray());
}

/*
 * Templates written by others: --sandbox and the budgets of a render. The
 * six nested loops over 20 items would make 64 million passes; each limit
 * stops them long before, well within the time limit.
 */
void tst_Tool::sandbox_data()
{
    // The arguments as one string, the template, the expected status, and the output.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // of an error, alternatives split by tabs

    const QByteArray sixLoops = "{% for a in x %}{% for b in x %}{% for c in x %}{% for d in x %}"
                                "{% for e in x %}{% for f in x %}{% endfor %}{% endfor %}"
                                "{% endfor %}{% endfor %}{% endfor %}{% endfor %}";
    // The caret lands on column 81, the sixth loop tag: each {% for X in x %} is 16 characters, so
    // five take 80 columns; the marker spans 16 characters, the innermost tag.
    const QByteArray marks = "      |                                                          "
                             "                       ^~~~~~~~~~~~~~~~\n";
    // A slow build (with sanitizers, say) may reach the time limit first.
    QTest::newRow("six nested loops, sandbox")
            << "render --sandbox -" << sixLoops << 1
            << "torvo: <stdin>:1:81: Loop limit of 1000000 passes exceeded\n    1 | " + sixLoops
                    + "\n" + marks + "\tTime limit of 2000 ms exceeded";
    // With --max-iterations 0 the loop limit does not stop the loops first; the 300 ms time limit
    // does.
    QTest::newRow("six nested loops, time limit")
            << "render --sandbox --max-iterations 0 --time-limit 300ms -" << sixLoops << 1
            << QByteArray("Time limit of 300 ms exceeded\n    1 | " + sixLoops);
    // 19 passes allowed for 20 items, so the twentieth pass fails; the next row allows 20 and
    // succeeds.
    QTest::newRow("loop passes without a sandbox")
            << "render --max-iterations 19 -" << QByteArray("\n{% for a in x %}{% endfor %}") << 1
            << QByteArray("torvo: <stdin>:2:1: Loop limit of 19 passes exceeded");
    QTest::newRow("within the limits")
            << "render --max-iterations 20 --time-limit 2s -"
            << QByteArray("{% for a in x %}{% endfor %}ok") << 0 << QByteArray("ok");
    // Under the sandbox the i18n and l10n libraries can be loaded by these names.
    QTest::newRow("i18n under its names")
            << "render --sandbox -"
            << QByteArray("{% load i18n %}{% load l10n %}{% translate \"ok\" %}") << 0
            << QByteArray("ok");
    QTest::newRow("other libraries refused")
            << "render --sandbox -" << QByteArray("{% load torvo_othertags %}") << 1
            << QByteArray("torvo: <stdin>:1:1: Library 'torvo_othertags' is not allowed in the "
                          "sandbox");
    // A given --max-output replaces the sandbox's own output budget, so 1 character fails even on
    // "ok".
    QTest::newRow("an output limit given wins")
            << "render --sandbox --max-output 1 -" << QByteArray("ok") << 1
            << QByteArray("torvo: <stdin>:1:1: Output limit of 1 characters exceeded");
    // The sandbox refuses options that would expose the environment or load code from other
    // directories.
    QTest::newRow("no environment")
            << "render --sandbox --env -" << QByteArray("ok") << 2
            << QByteArray("torvo: --sandbox does not allow --env (see 'torvo render --help')\n");
    QTest::newRow("no plugin directories")
            << "render --sandbox --plugin-dir . -" << QByteArray("ok") << 2
            << QByteArray("torvo: --sandbox does not allow --plugin-dir (see 'torvo render "
                          "--help')\n");
    QTest::newRow("bad duration")
            << "render --time-limit 2 -" << QByteArray("ok") << 2
            << QByteArray("torvo: --time-limit needs a duration such as 500ms or 2s, not '2' "
                          "(see 'torvo render --help')\n");
    QTest::newRow("bad passes")
            << "render --max-iterations -1 -" << QByteArray("ok") << 2
            << QByteArray("torvo: --max-iterations needs a number of 0 or more, not '-1' (see "
                          "'torvo render --help')\n");
}

void tst_Tool::sandbox()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, templateText);
    QFETCH(int, status);
    QFETCH(QByteArray, output);

    // The row's string is split at spaces and the 20-item list x goes in after the command, at
    // index 1.
    QStringList argumentList = arguments.split(QLatin1Char(' '));
    argumentList.insert(1, QStringLiteral("-Dx:=[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
                                          "19,20]"));
    // Times the whole run, the process start included.
    QElapsedTimer timer;
    timer.start();
    const Run run = tool(argumentList, templateText);
    QVERIFY(run.finished);
    // Far below the minutes the loops would take, for loaded machines too.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(run.status, status);
    if (status == 0) {
        QCOMPARE(run.out, output);
        return;
    }
    // The expected error may be one of several alternatives separated by tabs; standard error must
    // start with "torvo: " and contain any one of them.
    const QList<QByteArray> alternatives = output.split('\t');
    QVERIFY2(run.err.startsWith("torvo: ")
                     && std::any_of(alternatives.cbegin(), alternatives.cend(),
                                    [&run](const QByteArray &text) { return run.err.contains(text); }),
             run.err.constData());
}

/*
 * A template error is reported as a compiler reports one: the file, line
 * and column of the construct at fault (from 1), the message of the library
 * without the place it names itself, the source line with the construct
 * marked, and a note for each include or extends that led there.
 */
void tst_Tool::templateErrors_data()
{
    // The template, whether check also reports the error, and the error without its "torvo: "
    // prefix.
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<bool>("checkFinds"); // check, which compiles only
    QTest::addColumn<QByteArray>("error");

    // Line and column count from 1, and the marker covers the whole construct.
    QTest::newRow("first line") << QByteArray("{{ x|nosuch }}") << true
                                << QByteArray("errors.txt:1:1: Unknown filter: nosuch\n"
                                              "    1 | {{ x|nosuch }}\n"
                                              "      | ^~~~~~~~~~~~~~\n");
    // Column 3 is where {{ starts after "c "; the marker spans {{ x| }}, eight characters.
    QTest::newRow("expression") << QByteArray("a\nb\nc {{ x| }} d") << true
                                << QByteArray("errors.txt:3:3: Could not parse the remainder, | "
                                              "from x|\n"
                                              "    3 | c {{ x| }} d\n"
                                              "      |   ^~~~~~~~\n");
    // A fault inside nested block tags is reported at its own line, not at the tag that contains
    // it.
    QTest::newRow("inside a block tag")
            << QByteArray("{% if a %}\n\n{% for x in b %}\n{{ x|nosuch }}{% endfor %}\n{% endif %}")
            << true
            << QByteArray("errors.txt:4:1: Unknown filter: nosuch\n"
                          "    4 | {{ x|nosuch }}{% endfor %}\n"
                          "      | ^~~~~~~~~~~~~~\n");
    QTest::newRow("tag error") << QByteArray("\n{% cycle %}") << true
                               << QByteArray("errors.txt:2:1: 'cycle' tag requires at least two "
                                             "arguments\n"
                                             "    2 | {% cycle %}\n"
                                             "      | ^~~~~~~~~~~\n");
    // The message of the library says "on line 2", counted from 0.
    QTest::newRow("unknown tag") << QByteArray("a\n\n    {% bogus %}") << true
                                 << QByteArray("errors.txt:3:5: Invalid block tag: 'bogus'. Did "
                                               "you forget to register or load this tag?\n"
                                               "    3 |     {% bogus %}\n"
                                               "      |     ^~~~~~~~~~~\n");
    QTest::newRow("unknown tag inside a block tag")
            << QByteArray("{% if a %}\n\n{% bogus %}{% endif %}") << true
            << QByteArray("errors.txt:3:1: Invalid block tag: 'bogus', expected 'elif', 'else', "
                          "'endif'\n"
                          "    3 | {% bogus %}{% endif %}\n"
                          "      | ^~~~~~~~~~~\n");
    // Column 3, after two spaces of indentation.
    QTest::newRow("malformed closing tag") << QByteArray("{% if a %}\n  {% endif a %}") << true
                                           << QByteArray("errors.txt:2:3: Malformed template tag: "
                                                         "\"endif a\"\n"
                                                         "    2 |   {% endif a %}\n"
                                                         "      |   ^~~~~~~~~~~~~\n");
    QTest::newRow("empty variable") << QByteArray("\n{{ }}") << true
                                    << QByteArray("errors.txt:2:1: Empty variable before \"\"\n"
                                                  "    2 | {{ }}\n"
                                                  "      | ^~~~~\n");
    // An unclosed for is reported at its opening tag, with the closing tags it would accept.
    QTest::newRow("unclosed tag")
            << QByteArray("\n{% for x in y %}\n") << true
            << QByteArray("errors.txt:2:1: Unclosed tag in template errors.txt. Expected one of: "
                          "(empty endfor)\n"
                          "    2 | {% for x in y %}\n"
                          "      | ^~~~~~~~~~~~~~~~\n");
    // Tabs stay tabs under the source; a character of two UTF-16 units
    // takes one column on the screen.
    QTest::newRow("tab and wide characters before")
            << QByteArray("\t\xf0\x9f\x98\x80 \xc3\xa9 {{ x|nosuch }} {% endif %}") << true
            << QByteArray("errors.txt:1:7: Unknown filter: nosuch\n"
                          "    1 | \t\xf0\x9f\x98\x80 \xc3\xa9 {{ x|nosuch }} {% endif %}\n"
                          "      | \t    ^~~~~~~~~~~~~~\n");
    QTest::newRow("line 100")
            << QByteArray(99, '\n') + QByteArray("{{ x|nosuch }}\r\n") << true
            << QByteArray("errors.txt:100:1: Unknown filter: nosuch\n"
                          "  100 | {{ x|nosuch }}\n"
                          "      | ^~~~~~~~~~~~~~\n");
    // The include name comes from a variable, known only at render time, so check, which only
    // compiles, finds nothing here.
    QTest::newRow("render error") << QByteArray("ok\n {% include name %}") << false
                                  << QByteArray("errors.txt:2:2: Invalid template name in "
                                                "'include' tag of template errors.txt: 'name' is "
                                                "empty\n"
                                                "    2 |  {% include name %}\n"
                                                "      |  ^~~~~~~~~~~~~~~~~~\n");
    QTest::newRow("in an included template")
            << QByteArray("a\n{% include \"sub/part.txt\" %}") << true
            << QByteArray("sub/part.txt:3:1: Invalid block tag: 'bogus'. Did you forget to "
                          "register or load this tag?\n"
                          "    3 | {% bogus %}\n"
                          "      | ^~~~~~~~~~~\n"
                          "torvo: sub/part.txt:3:1: note: included from errors.txt:2:1\n");
    // Notes go from the innermost include outward: sub/outer.txt at column 4, after "ab ", then
    // errors.txt.
    QTest::newRow("two includes deep")
            << QByteArray("{% include \"sub/outer.txt\" %}") << true
            << QByteArray("sub/part.txt:3:1: Invalid block tag: 'bogus'. Did you forget to "
                          "register or load this tag?\n"
                          "    3 | {% bogus %}\n"
                          "      | ^~~~~~~~~~~\n"
                          "torvo: sub/part.txt:3:1: note: included from sub/outer.txt:1:4\n"
                          "torvo: sub/part.txt:3:1: note: included from errors.txt:1:1\n");
    QTest::newRow("in a parent template")
            << QByteArray("{% extends \"sub/base.txt\" %}") << true
            << QByteArray("sub/base.txt:2:3: Unknown filter: nosuch\n"
                          "    2 |   {{ x|nosuch }}\n"
                          "      |   ^~~~~~~~~~~~~~\n"
                          "torvo: sub/base.txt:2:3: note: extended by errors.txt:1:1\n");
    QTest::newRow("render error in a parent's parent")
            << QByteArray("\n{% extends \"sub/middle.txt\" %}") << true
            << QByteArray("sub/top.txt:1:1: Template sub/top.txt cannot include nosuch.txt: "
                          "Template not found, nosuch.txt\n"
                          "    1 | {% include \"nosuch.txt\" %}\n"
                          "      | ^~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                          "torvo: sub/top.txt:1:1: note: extended by sub/middle.txt:1:1\n"
                          "torvo: sub/top.txt:1:1: note: extended by errors.txt:2:1\n");
    // The missing parent is reported in the file that extends it, with no note.
    QTest::newRow("missing parent template")
            << QByteArray("{% extends \"nosuch.txt\" %}") << true
            << QByteArray("errors.txt:1:1: Template errors.txt cannot extend nosuch.txt: Template "
                          "not found, nosuch.txt\n"
                          "    1 | {% extends \"nosuch.txt\" %}\n"
                          "      | ^~~~~~~~~~~~~~~~~~~~~~~~~~\n");
}

void tst_Tool::templateErrors()
{
    QFETCH(QByteArray, templateText);
    QFETCH(bool, checkFinds);
    QFETCH(QByteArray, error);

    // The row's template, and the helper files that the rows include or extend, written again for
    // every row.
    writeFile(path(QStringLiteral("errors.txt")), templateText);
    writeFile(path(QStringLiteral("sub/part.txt")), "x\ny\n{% bogus %}");
    writeFile(path(QStringLiteral("sub/outer.txt")), "ab {% include \"sub/part.txt\" %}");
    writeFile(path(QStringLiteral("sub/base.txt")), "x\n  {{ x|nosuch }}");
    writeFile(path(QStringLiteral("sub/middle.txt")), "{% extends \"sub/top.txt\" %}");
    writeFile(path(QStringLiteral("sub/top.txt")), "{% include \"nosuch.txt\" %}");
    // check follows what a template extends and includes by a literal name,
    // and sees what a render would see there; a name an expression gives is
    // known only when the template renders.
    for (const char *command : {"render", "check"}) {
        // Both commands run on the same file and must print the same report, except for rows whose
        // fault only rendering shows.
        const Run run = tool({QLatin1String(command), QStringLiteral("errors.txt")});
        QVERIFY(run.finished);
        // For those rows check finds nothing and succeeds.
        if (!checkFinds && qstrcmp(command, "check") == 0) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.status, 0);
            continue;
        }
        // The data leave out the "torvo: " prefix so that the standard input run can replace the
        // file name in every line.
        QCOMPARE(run.err, QByteArray("torvo: ") + error);
        QCOMPARE(run.status, 1);
    }
    // From standard input the file is <stdin>.
    const Run run = tool({QStringLiteral("render"), QStringLiteral("-")}, templateText);
    // Every errors.txt in the report, notes included, becomes <stdin>.
    QCOMPARE(run.err, QByteArray("torvo: ") + QByteArray(error).replace("errors.txt", "<stdin>"));
}

/*
 * Without an output limit, a value that memory cannot hold fails the render
 * like any other error, at the tag that built it: exit status 1 and a
 * message that says so, in a process whose address space is small. The
 * process does not abort.
 */
void tst_Tool::outOfMemory()
{
#ifdef TORVO_TEST_SANITIZED
    QSKIP("The sanitizers need more address space than this test leaves.");
#else
    // 50 doublings of a 10-character string would make 10 × 2^50 characters, far beyond the
    // address space allowed below, so some doubling fails to allocate.
    constexpr int depth = 50;
    QByteArray text = "{% with a='abcdefghij' %}";
    for (int i = 0; i < depth; ++i)
        text += "{% with a=a|add:a %}";
    text += "{{ a|length }}";
    // depth + 1 endwith tags close the 50 inner with tags and the outer one.
    for (int i = 0; i <= depth; ++i)
        text += "{% endwith %}";
    writeFile(path(QStringLiteral("huge.html")), text);

    // QProcess is used directly so that the child can be given a resource limit.
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // Runs in the child between fork and exec, so the limit applies only to the tool and not to
    // the test.
    process.setChildProcessModifier([] {
        // 1 << 30 bytes, 1 GiB of address space, as both the soft and the hard limit.
        const rlim_t size = rlim_t(1) << 30;
        const rlimit limit {size, size};
        setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(TORVO_TOOL_PATH),
                  {QStringLiteral("render"), QStringLiteral("huge.html")});
    QVERIFY(process.waitForFinished(60000));
    // NormalExit means the tool neither crashed nor aborted on the failed allocation.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray error = process.readAllStandardError();
    QVERIFY2(error.startsWith("torvo: huge.html:1:"), error.constData());
    QVERIFY2(error.contains(": Ran out of memory: a text or value was too large to build\n"),
             error.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
#endif
}

// An error whose place in the template is not known names the file only.
void tst_Tool::errorWithoutLocation()
{
    // An engine given no loaders, so nowhere.txt cannot be found and the error carries no place in
    // a template.
    Torvo::Engine engine;
    const Torvo::Template missing = engine.loadByName(QStringLiteral("nowhere.txt"));
    // The callback maps a template name to the file shown in the report, here by adding dir/.
    const QString report = TorvoTool::templateErrorReport(*missing, [](const QString &name) {
        return TorvoTool::TemplateFile{QStringLiteral("dir/") + name, QString()};
    });
    // With no line or column, the report is the file name and the message only, with no source
    // line or marker.
    QCOMPARE(report, QStringLiteral("torvo: dir/nowhere.txt: Template not found, nowhere.txt\n"));
}

// JSON errors give the context file, the line and the column (from 1, in
// characters) of the fault.
void tst_Tool::jsonErrors_data()
{
    // The context text and the expected place and message, without the file name.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("missing value") << QByteArray("{\"a\": 1,\n \"b\": }")
                                   << QByteArray("2:7: object is missing after a comma");
    QTest::newRow("missing comma") << QByteArray("{\n  \"a\": 1\n  \"b\": 2\n}")
                                   << QByteArray("3:3: unterminated object");
    // Columns count characters, not bytes: the key holds two two-byte UTF-8 characters, so tru
    // starts at column 9 although it begins at byte 11.
    QTest::newRow("bad literal") << QByteArray("{\"\xc3\xa9t\xc3\xa9\": tru}")
                                 << QByteArray("1:9: illegal value");
    // The second closing brace is column 9, after a complete object.
    QTest::newRow("garbage") << QByteArray("{\"a\": 1}}") << QByteArray("1:9: garbage at the end "
                                                                        "of the document");
    // "   2,," puts the second comma at column 6.
    QTest::newRow("double comma") << QByteArray("{\"a\":\n  [1,\n   2,,\n]}")
                                  << QByteArray("3:6: illegal value");
    QTest::newRow("unterminated string") << QByteArray("{\"a\": \"x")
                                         << QByteArray("1:8: unterminated string");
    // An empty file is an illegal value at 1:1.
    QTest::newRow("empty") << QByteArray("") << QByteArray("1:1: illegal value");
    QTest::newRow("array") << QByteArray("\n  [1, 2]")
                           << QByteArray("2:3: the context must be a JSON object");
}

void tst_Tool::jsonErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, error);

    // A file name with a placeholder in it reaches the message unchanged.
    writeFile(path(QStringLiteral("context%2.json")), json);
    // The context comes from a file, and the message names that file.
    Run run = tool({QStringLiteral("render"), QStringLiteral("-c"),
                    QStringLiteral("context%2.json"), QStringLiteral("-")},
                   "never rendered");
    QVERIFY(run.finished);
    // The error line is the file name, the row's place and message, and a newline.
    QCOMPARE(run.err, QByteArray("torvo: context%2.json:") + error + '\n');
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());

    writeFile(path(QStringLiteral("template.txt")), "never rendered");
    // -c- has its value attached: - reads the context from standard input, and the message names
    // <stdin>.
    run = tool({QStringLiteral("render"), QStringLiteral("-c-"), QStringLiteral("template.txt")},
               json);
    QCOMPARE(run.err, QByteArray("torvo: <stdin>:") + error + '\n');
}

// check reports every failing template on its own line and goes on; a file
// error outranks template errors in the exit status.
void tst_Tool::check()
{
    // A template that compiles, between bad ones in the runs below.
    writeFile(path(QStringLiteral("check/good.txt")), "{% if x %}{{ x|upper }}{% endif %}");
    writeFile(path(QStringLiteral("check/bad1.txt")), "\n{{ x|nosuch }}");
    writeFile(path(QStringLiteral("check/bad2.txt")), "{% if x %}");
    // A file name with a placeholder in it reaches the message unchanged.
    writeFile(path(QStringLiteral("check/bad%1.txt")), "\n\n{% %1 %}");

    // A good file gives no text at all, on either stream.
    Run run = tool({QStringLiteral("check"), QStringLiteral("check/good.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out + run.err, QByteArray());

    // check reports both bad files in argument order, skipping the good one between them.
    run = tool({QStringLiteral("check"), QStringLiteral("check/bad1.txt"),
                QStringLiteral("check/good.txt"), QStringLiteral("check/bad2.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("torvo: check/bad1.txt:2:1: Unknown filter: nosuch\n"
                                 "    2 | {{ x|nosuch }}\n"
                                 "      | ^~~~~~~~~~~~~~\n"
                                 "torvo: check/bad2.txt:1:1: Unclosed tag in template "
                                 "bad2.txt. Expected one of: (elif else endif)\n"
                                 "    1 | {% if x %}\n"
                                 "      | ^~~~~~~~~~\n"));

    // A %1 in the file name and in the tag reaches the message unchanged.
    run = tool({QStringLiteral("check"), QStringLiteral("check/bad%1.txt")});
    QCOMPARE(run.err, QByteArray("torvo: check/bad%1.txt:3:1: Invalid block tag: '%1'. Did you "
                                 "forget to register or load this tag?\n"
                                 "    3 | {% %1 %}\n"
                                 "      | ^~~~~~~~\n"));

    // The missing file is reported where it stands in the arguments and raises the status to 2;
    // the standard input template {{ ok }} passes.
    run = tool({QStringLiteral("check"), QStringLiteral("check/missing.txt"),
                QStringLiteral("check/bad1.txt"), QStringLiteral("-")},
               "{{ ok }}");
    QVERIFY(run.finished);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("torvo: check/missing.txt: No such file or directory\n"
                                 "torvo: check/bad1.txt:2:1: Unknown filter: nosuch\n"
                                 "    2 | {{ x|nosuch }}\n"
                                 "      | ^~~~~~~~~~~~~~\n"));
}

/*
 * check of a directory compiles every file below it, partials too, and
 * what they extend and include by a literal name, looked up from the
 * directory as --tree does (a name beginning with ./ from the template's
 * own); each template is checked once, and an error in an included
 * template comes with the way there.
 */
void tst_Tool::checkDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&dir](const char *name, const char *text) {
        writeFile(dir.filePath(QString::fromUtf8(name)), text);
    };
    // page.html and again.html both reach inc/part.html, one through outer.html and one directly
    // as well.
    write("site/page.html", "a\n{% include \"inc/outer.html\" %}");
    write("site/again.html", "{% include 'inc/outer.html' %}{% include 'inc/part.html' %}");
    // ./part.html is looked up from inc/outer.html's own directory, while again.html names
    // inc/part.html from the checked directory.
    write("site/inc/outer.html", "ab {% include \"./part.html\" %}");
    write("site/inc/part.html", "x\ny\n{{ x|nosuch }}");
    // A partial that nothing uses: checking a directory compiles it anyway.
    write("site/_unused.html", "{% if %}");
    write("site/post.html", "{% extends '_base.html' %}{% block b %}{{ v }}{% endblock %}");
    write("site/_base.html", "{% block b %}{% endblock %}\n {% include 'gone.html' %}");
    // The include name comes from a variable, so check cannot follow it.
    write("site/name.html", "{% include name %}");

    const Run run = runTool({QStringLiteral("check"), QStringLiteral("site")}, {}, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    // Reports follow the files' order: _base, _unused, then inc/part, reported once, with the way
    // from again.html, which comes before inc/ and page.html.
    QCOMPARE(run.err, QByteArray(
            "torvo: site/_base.html:2:2: Template _base.html cannot include gone.html: "
            "Template not found, gone.html\n"
            "    2 |  {% include 'gone.html' %}\n"
            "      |  ^~~~~~~~~~~~~~~~~~~~~~~~~\n"
            "torvo: site/_unused.html:1:1: Unexpected end of expression in if tag.\n"
            "    1 | {% if %}\n"
            "      | ^~~~~~~~\n"
            "torvo: site/inc/part.html:3:1: Unknown filter: nosuch\n"
            "    3 | {{ x|nosuch }}\n"
            "      | ^~~~~~~~~~~~~~\n"
            "torvo: site/inc/part.html:3:1: note: included from site/inc/outer.html:1:4\n"
            "torvo: site/inc/part.html:3:1: note: included from site/again.html:1:1\n"));

    // A template given by itself finds the others in its own directory.
    const Run page = runTool({QStringLiteral("check"), QStringLiteral("site/page.html"),
                              QStringLiteral("site/post.html")},
                             {}, dir.path());
    // Given one by one, files are checked in argument order, and each error comes with the way
    // from the named file: page.html's include, then post.html's extends.
    QCOMPARE(page.status, 1);
    QCOMPARE(page.err, QByteArray(
            "torvo: site/inc/part.html:3:1: Unknown filter: nosuch\n"
            "    3 | {{ x|nosuch }}\n"
            "      | ^~~~~~~~~~~~~~\n"
            "torvo: site/inc/part.html:3:1: note: included from site/inc/outer.html:1:4\n"
            "torvo: site/inc/part.html:3:1: note: included from site/page.html:2:1\n"
            "torvo: site/_base.html:2:2: Template _base.html cannot include gone.html: "
            "Template not found, gone.html\n"
            "    2 |  {% include 'gone.html' %}\n"
            "      |  ^~~~~~~~~~~~~~~~~~~~~~~~~\n"
            "torvo: site/_base.html:2:2: note: extended by site/post.html:1:1\n"));

    // A name that an expression gives is known only when the template renders.
    const Run good = runTool({QStringLiteral("check"), QStringLiteral("site/name.html")},
                             {}, dir.path());
    // name.html alone passes, since its include is only known when rendering.
    QCOMPARE(good.status, 0);
    QCOMPARE(good.err, QByteArray());
}

// --format json: one array of diagnostics on standard output, nothing else.
void tst_Tool::checkJson()
{
    // Before the include come a two-byte and a four-byte UTF-8 character and a space: one, two and
    // one UTF-16 units, so the include starts at column 5.
    writeFile(path(QStringLiteral("json/page.html")),
              "\xc3\xa9\xf0\x9f\x98\x80 {% include 'deep.html' %}");
    writeFile(path(QStringLiteral("json/deep.html")), "{% include 'bad.html' %}");
    writeFile(path(QStringLiteral("json/bad.html")), "\n  {{ x|nosuch }}");
    writeFile(path(QStringLiteral("json/good.html")), "{{ x }}");

    Run run = tool({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"),
                    QStringLiteral("json/page.html"), QStringLiteral("json/good.html")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray());
    QJsonParseError error;
    // The whole of standard output must parse as one JSON document.
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Builds the place part of a diagnostic: file, line and column.
    const auto at = [](const char *file, int line, int column) {
        return QJsonObject{{QStringLiteral("file"), QLatin1String(file)},
                           {QStringLiteral("line"), line},
                           {QStringLiteral("column"), column}};
    };
    // A trace step is a place with a note saying how it led to the error.
    const auto step = [&at](const char *file, int line, int column) {
        QJsonObject entry = at(file, line, column);
        entry.insert(QStringLiteral("note"), QStringLiteral("included from"));
        return entry;
    };
    QJsonObject expected = at("json/bad.html", 2, 3);
    expected.insert(QStringLiteral("message"), QStringLiteral("Unknown filter: nosuch"));
    expected.insert(QStringLiteral("severity"), QStringLiteral("error"));
    // The column counts UTF-16 units: the emoji takes two.
    expected.insert(QStringLiteral("trace"),
                    QJsonArray{step("json/deep.html", 1, 1), step("json/page.html", 1, 5)});
    // The whole document is compared, so any extra diagnostic or field would fail.
    QCOMPARE(document, QJsonDocument(QJsonArray{expected}));

    run = tool({QStringLiteral("check"), QStringLiteral("--format=json"),
                QStringLiteral("json/good.html")});
    QCOMPARE(run.status, 0);
    // No diagnostics still give valid JSON, an empty array.
    QCOMPARE(QJsonDocument::fromJson(run.out), QJsonDocument(QJsonArray()));

    // File errors are not diagnostics of a template: they go to standard
    // error, and the status says so.
    run = tool({QStringLiteral("check"), QStringLiteral("--format=json"),
                QStringLiteral("json/missing.html"), QStringLiteral("json/page.html"),
                QStringLiteral("json/gone.html")});
    // page.html's one diagnostic stays on standard output, while the two missing files go to
    // standard error.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("torvo: json/missing.html: No such file or directory\n"
                                 "torvo: json/gone.html: No such file or directory\n"));
    QCOMPARE(QJsonDocument::fromJson(run.out).array().size(), 1);

    run = tool({QStringLiteral("check"), QStringLiteral("--format=xml"),
                QStringLiteral("json/good.html")});
    // An unknown format is a usage error naming the two accepted formats.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("torvo: --format takes human or json, not 'xml' (see 'torvo "
                                 "check --help')\n"));
}

// A place not known is null in JSON; a warning says so.
void tst_Tool::jsonOfUnknownPlaces()
{
    TorvoTool::Diagnostic whole;
    // Line and column 0 mean not known; they become null in the JSON.
    whole.at = {QStringLiteral("page.html"), 0, 0};
    whole.message = QStringLiteral("Template not found, page.html");
    TorvoTool::Diagnostic noColumn;
    noColumn.at = {QStringLiteral("page.html"), 3, 0};
    // whole sets no severity and comes out as an error, so error is the default; this one is a
    // warning.
    noColumn.severity = TorvoTool::Diagnostic::Warning;
    // The trace step's unknown place becomes null too.
    noColumn.trace.append({{QStringLiteral("base.html"), 0, 0}, QStringLiteral("extended by")});
    const QJsonArray array =
            QJsonDocument::fromJson(TorvoTool::diagnosticsJson({whole, noColumn})).array();
    QCOMPARE(array.size(), 2);
    QVERIFY(array.at(0)[QLatin1String("line")].isNull());
    QVERIFY(array.at(0)[QLatin1String("column")].isNull());
    QCOMPARE(array.at(0)[QLatin1String("severity")].toString(), QStringLiteral("error"));
    QCOMPARE(array.at(1)[QLatin1String("line")].toInt(), 3);
    QVERIFY(array.at(1)[QLatin1String("column")].isNull());
    QCOMPARE(array.at(1)[QLatin1String("severity")].toString(), QStringLiteral("warning"));
    const QJsonValue traceStep = array.at(1)[QLatin1String("trace")][0];
    QVERIFY(traceStep[QLatin1String("line")].isNull());
    QCOMPARE(traceStep[QLatin1String("note")].toString(), QStringLiteral("extended by"));
}

void tst_Tool::help()
{
    // Each help text starts with "Usage: torvo" and --version prints "torvo " first; all go to
    // standard output with status 0.
    for (const char *arguments :
         {"--help", "render --help", "check -h", "extract --help", "--version"}) {
        const Run run = runTool(QString::fromLatin1(arguments).split(QLatin1Char(' ')), {},
                                m_dir.path());
        QVERIFY(run.finished);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.startsWith("Usage: torvo") || run.out.startsWith("torvo "), run.out);
    }
    // The main help mentions --version.
    QVERIFY(tool({QStringLiteral("--help")}).out.contains("--version"));
}

// The examples render as shown in tests/expected/.
void tst_Tool::examples_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    // The examples are read from the source tree, and their expected outputs lie beside the tests.
    const QString examples = QStringLiteral(TORVO_SOURCE_DIR "/examples/");
    QTest::newRow("report") << QStringList{QStringLiteral("render"), QStringLiteral("-c"),
                                           examples + QStringLiteral("report/report.json"),
                                           examples + QStringLiteral("report/report.html")}
                            << QStringLiteral("report.html");
    // --smart-trim and --trim-blocks must give the same output for this template, since both rows
    // compare with order.txt.
    QTest::newRow("e-mail") << QStringList{QStringLiteral("render"), QStringLiteral("--smart-trim"),
                                           QStringLiteral("--no-autoescape"), QStringLiteral("-c"),
                                           examples + QStringLiteral("email/order.json"),
                                           examples + QStringLiteral("email/order.txt")}
                            << QStringLiteral("order.txt");
    QTest::newRow("e-mail, trim blocks")
            << QStringList{QStringLiteral("render"), QStringLiteral("--trim-blocks"),
                           QStringLiteral("--no-autoescape"), QStringLiteral("-c"),
                           examples + QStringLiteral("email/order.json"),
                           examples + QStringLiteral("email/order.txt")}
            << QStringLiteral("order.txt");
    QTest::newRow("configuration file")
            << QStringList{QStringLiteral("render"), QStringLiteral("--trim-blocks"),
                           QStringLiteral("--no-autoescape"), QStringLiteral("-c"),
                           examples + QStringLiteral("config/service.json"),
                           examples + QStringLiteral("config/service.ini")}
            << QStringLiteral("service.ini");
#ifdef TORVO_EXAMPLE_PLUGIN_PATH
    // Only when the example plugin is built.
    QTest::newRow("plugin") << QStringList{QStringLiteral("render"), QStringLiteral("--plugin-dir"),
                                           QStringLiteral(TORVO_EXAMPLE_PLUGIN_PATH),
                                           QStringLiteral("--autoescape=on"),
                                           QStringLiteral("-Dword=<hello>"),
                                           examples + QStringLiteral("plugin/shout.txt")}
                            << QStringLiteral("shout.txt");
#endif
#ifdef TORVO_HAVE_SCRIPTABLETAGS
    // Only when the scriptable tags are built.
    QTest::newRow("script") << QStringList{QStringLiteral("render"), QStringLiteral("--plugin-dir"),
                                           examples + QStringLiteral("script"),
                                           QStringLiteral("-Dname=Ada"), QStringLiteral("-Dword=<hello>"),
                                           examples + QStringLiteral("script/greetings.html")}
                            << QStringLiteral("greetings.html");
#endif
}

void tst_Tool::examples()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    Run run = tool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // The output must match the stored file byte for byte, and standard error must be empty.
    QCOMPARE(run.out, readFile(QStringLiteral(TORVO_SOURCE_DIR "/tests/expected/") + expected));
}

// Every template of the examples compiles.
void tst_Tool::checkExamples()
{
    const QDir examples(QStringLiteral(TORVO_SOURCE_DIR "/examples"));
    // One check run over all the example templates, with the plugin directories the optional ones
    // need.
    QStringList arguments{QStringLiteral("check")};
#ifdef TORVO_EXAMPLE_PLUGIN_PATH
    arguments << QStringLiteral("--plugin-dir") << QStringLiteral(TORVO_EXAMPLE_PLUGIN_PATH)
              << examples.filePath(QStringLiteral("plugin/shout.txt"));
#endif
#ifdef TORVO_HAVE_SCRIPTABLETAGS
    arguments << QStringLiteral("--plugin-dir") << examples.filePath(QStringLiteral("script"))
              << examples.filePath(QStringLiteral("script/greetings.html"));
#endif
    // The application's invoice uses tags of the application itself, which
    // the tool does not have.
    for (const char *file : {"report/base.html", "report/report.html", "report/region_row.html",
                             "email/order.txt", "config/service.ini"})
        arguments << examples.filePath(QLatin1String(file));
    // check prints nothing and exits 0 when every template compiles.
    const Run run = tool(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
}

// The example application renders its invoice.
void tst_Tool::exampleProgram()
{
#ifdef TORVO_EXAMPLE_INVOICE_PATH
    // Runs the built example program, which takes no arguments, and compares its output with the
    // stored invoice.
    QProcess process;
    process.start(QStringLiteral(TORVO_EXAMPLE_INVOICE_PATH), QStringList());
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(),
             readFile(QStringLiteral(TORVO_SOURCE_DIR "/tests/expected/invoice.txt")));
#else
    QSKIP("The examples are not built (TORVO_BUILD_EXAMPLES=OFF).");
#endif
}

// Creates a QCoreApplication, with no GUI, and runs the test object's slots.
QTEST_GUILESS_MAIN(tst_Tool)
#include "tst_tool.moc"
