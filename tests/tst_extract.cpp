// SPDX-License-Identifier: MIT
// torvo extract, run as a process: the .ts files it writes and updates, as
// Qt's Linguist tools read them, and the way back from a translated .ts
// file to rendered templates.

#include "toolprocess.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/qtlocalizer.h>
#include <torvo/template.h>

#include <QtCore/qtemporarydir.h>
#include <QtTest/QtTest>

namespace {

// Builds the exact bytes extract is expected to write: XML header, doctype, a TS 2.1 element and
// one context named ZD_FILENAME holding the messages. The language attribute is left out when
// language is empty, and the context is left out when messages is empty. For example, tsFile({},
// {}) yields only the header, the doctype and an empty TS element.
QByteArray tsFile(const QByteArray &language, const QByteArray &messages)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\""
            + (language.isEmpty() ? QByteArray() : " language=\"" + language + "\"") + ">\n"
            + (messages.isEmpty()
                       ? QByteArray()
                       : "<context>\n    <name>ZD_FILENAME</name>\n" + messages + "</context>\n")
            + "</TS>\n";
}

// A message as written for a template string: found at each of lines in file.
QByteArray message(const QByteArray &file, const QList<int> &lines, const QByteArray &source,
                   const QByteArray &rest
                   = "        <translation type=\"unfinished\"></translation>\n",
                   const QByteArray &attributes = QByteArray())
{
    // Callers pass attributes with a leading space, for example " numerus=\"yes\"", because they
    // are appended straight after "<message".
    QByteArray text = "    <message" + attributes + ">\n";
    // There is one location element per line number. An empty list yields no location at all,
    // which is how vanished and obsolete messages appear.
    for (int line : lines)
        text += "        <location filename=\"" + file + "\" line=\"" + QByteArray::number(line)
                + "\"/>\n";
    return text + "        <source>" + source + "</source>\n" + rest + "    </message>\n";
}

// The type string also needs a leading space. Each entry in forms becomes one numerusform, so {"",
// ""} gives two empty forms.
QByteArray numerusTranslation(const QByteArray &type, const QList<QByteArray> &forms)
{
    QByteArray text = "        <translation" + type + ">\n";
    for (const QByteArray &form : forms)
        text += "            <numerusform>" + form + "</numerusform>\n";
    return text + "        </translation>\n";
}

// Replaces the unfinished translation that follows a source text.
void fillIn(QByteArray &ts, const QByteArray &source, const QByteArray &translation)
{
    // Only the first message with this exact source is changed, so a source text that appears
    // twice gets only its first translation filled in.
    const qsizetype at = ts.indexOf("<source>" + source + "</source>");
    // On failure this records the error and returns from this helper only. The calling test keeps
    // running.
    QVERIFY2(at >= 0, source.constData());
    // The replaced span runs from the unfinished opening tag through the first closing tag after
    // it. A numerus translation is therefore swapped out whole.
    const qsizetype start = ts.indexOf("<translation type=\"unfinished\">", at);
    const qsizetype end = ts.indexOf("</translation>", start) + qsizetype(strlen("</translation>"));
    ts.replace(start, end - start, translation);
}

// Runs one of Qt's Linguist tools; true when it succeeded.
bool runLinguistTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The tool counts as successful only if it finishes within 60 seconds, exits normally and
    // returns exit code 0. A timeout, a crash or a non-zero code all give false.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

// TORVO_LRELEASE comes from the build as the path to lrelease. lconvert is looked up in the same
// directory.
const QString lrelease = QStringLiteral(TORVO_LRELEASE);
const QString lconvert = QFileInfo(lrelease).dir().filePath(QStringLiteral("lconvert"));

} // namespace

class tst_Extract : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everyKindOfString();
    void readByLinguistTools();
    void standardOutput();
    void problems();
    void unreadableInputs_data();
    void unreadableInputs();
    void update();
    void directories();
    void trimming_data();
    void trimming();
    void numerusForms_data();
    void numerusForms();
    void roundTrip();

private:
    // Runs the tool with the temporary directory as its working directory, so relative input
    // paths, output paths and written locations all resolve against it.
    Run tool(const QStringList &arguments) { return runTool(arguments, {}, m_dir->path()); }
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Replaced before every test function. The previous temporary directory goes with its
    // QTemporaryDir, which removes it by default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Extract::init()
{
    // init runs before each test function, so every test starts in a new, empty directory.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Every kind of translatable string, in template order; strings found
// twice are one message with two locations, relative to the .ts file.
void tst_Extract::everyKindOfString()
{
    writeFile(path(QStringLiteral("tpl/page.html")),
              "{% load i18n %}{% translate \"Hello & <you>\" %}\n"
              "{{ _(\"Literal\") }} {{ x|default:_('Fallback') }} {% if a == _(\"If\") %}{% endif "
              "%}\n"
              "{% trans \"Open\" context \"menu\" %}{% trans \"Open\" noop %}{% trans var %}\n"
              "{% blocktranslate count n=items|length with who=user.name %}{{ who }} has one item"
              "{% plural %}{{ who }} has {{ n }} items{% endblocktranslate %}\n"
              "{% blocktrans trimmed with a=_(\"With\") %}\n  {{ b }} of\n  {{ a }} {{ b }}\n"
              "{% endblocktrans %}\n"
              "{% comment %}{% trans \"Comment\" %}{% endcomment %}{% verbatim %}{{ _(\"V\") }}"
              "{% endverbatim %}\n"
              "{{ \"_('not')\" }} {% trans \"Hello & <you>\" %}\n");
    // The ts directory is created so that it exists before extract writes ts/de.ts into it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("ts"))));
    const Run run
            = tool({QStringLiteral("extract"), QStringLiteral("-o"), QStringLiteral("ts/de.ts"),
                    QStringLiteral("--locale"), QStringLiteral("de_DE"), QStringLiteral("tpl")});
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // With -o the file is the only output, so standard output stays empty.
    QCOMPARE(run.out, QByteArray());

    // Locations are written relative to the directory of the .ts file. Since the output is in ts/,
    // the template is reached through "../".
    const QByteArray file = "../tpl/page.html";
    // The two "Hello" strings merge into one message with locations 1 and 10, and & and <> are
    // escaped. The context of "Open" becomes a comment, while noop still yields a plain message.
    // In the plural, who becomes %1 and the count n becomes %n. Trimming turns the block text into
    // "%1 of %2 %1": b was seen first, and its repeat reuses %1. de_DE adds two empty forms.
    const QByteArray expected = tsFile(
            "de_DE",
            message(file, {1, 10}, "Hello &amp; &lt;you&gt;") + message(file, {2}, "Literal")
                    + message(file, {2}, "Fallback") + message(file, {2}, "If")
                    + message(file, {3}, "Open",
                              "        <comment>menu</comment>\n"
                              "        <translation type=\"unfinished\"></translation>\n")
                    + message(file, {3}, "Open")
                    + message(file, {4}, "%1 has one item",
                              "        <extracomment>Plural form: %1 has %n items</extracomment>\n"
                                      + numerusTranslation(" type=\"unfinished\"", {"", ""}),
                              " numerus=\"yes\"")
                    + message(file, {5}, "With") + message(file, {5}, "%1 of %2 %1"));
    QCOMPARE(readFile(path(QStringLiteral("ts/de.ts"))), expected);
}

// lconvert writes the file again as it is, and lrelease compiles it.
void tst_Extract::readByLinguistTools()
{
    // The input mixes an escaped quote, a tab escape, a context containing &, a plural block, a CR
    // LF line break and a 0x01 control byte, to exercise escaping against the Linguist tools.
    writeFile(path(QStringLiteral("page.txt")),
              "{% trans \"a\\\"b'c\" %}{% trans \"tab\\there\" context \"x&y\" %}\n"
              "{% blocktrans count n=c %}{{ n }} thing{% plural %}{{ n }} things{% endblocktrans %}"
              "{% blocktrans %}line\r\nbreak\u0001{% endblocktrans %}");
    const Run run
            = tool({QStringLiteral("extract"), QStringLiteral("--locale=pl_PL"),
                    QStringLiteral("-o"), QStringLiteral("pl.ts"), QStringLiteral("page.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    const QByteArray written = readFile(path(QStringLiteral("pl.ts")));
    // The CR and the 0x01 byte are written as byte elements, while the LF stays a literal newline
    // inside the source text.
    QVERIFY(written.contains(
            "<source>line<byte value=\"xd\"/>\nbreak<byte value=\"x1\"/></source>"));

    QVERIFY(runLinguistTool(lconvert,
                            {path(QStringLiteral("pl.ts")), QStringLiteral("-o"),
                             path(QStringLiteral("again.ts"))}));
    // lconvert reads the file and writes it out again byte for byte, so extract's serialization
    // matches what the Linguist tools produce themselves.
    QCOMPARE(readFile(path(QStringLiteral("again.ts"))), written);
    // lrelease must also accept the file and compile a .qm from it.
    QVERIFY(runLinguistTool(lrelease,
                            {QStringLiteral("-silent"), path(QStringLiteral("pl.ts")),
                             QStringLiteral("-qm"), path(QStringLiteral("pl.qm"))}));
}

// Without -o the file goes to standard output, located from the current
// directory.
void tst_Extract::standardOutput()
{
    writeFile(path(QStringLiteral("a/b.txt")), "{{ _(\"x\") }}");
    const Run run = tool({QStringLiteral("extract"), QStringLiteral("a/b.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // Without --locale the TS element has no language attribute. The location is the path as
    // given, relative to the working directory.
    QCOMPARE(run.out, tsFile({}, message("a/b.txt", {1}, "x")));
}

// A malformed tag is reported with its file and line; the rest of the
// template and the other files are read, and the file is written.
void tst_Extract::problems()
{
    writeFile(path(QStringLiteral("a.txt")),
              "{% trans \"one\" %}\n{% trans \"two\" foo %}\n"
              "{% blocktrans %}x{% if y %}{% endif %}{% endblocktrans %}\n{% trans \"three\" %}\n"
              "{% trans \"Open\" context where %}{% blocktrans %}50%1{% endblocktrans %}");
    writeFile(path(QStringLiteral("b.txt")), "\n\n{% blocktrans count n=1 %}unclosed");
    writeFile(path(QStringLiteral("c.txt")), "{% trans \"four\" %}");
    const Run run
            = tool({QStringLiteral("extract"), QStringLiteral("-o"), QStringLiteral("out.ts"),
                    QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    QVERIFY(run.finished);
    // Status 1 means problems were reported but the output was still written. This differs from
    // status 2 in unreadableInputs, where nothing is written.
    QCOMPARE(run.status, 1);
    // Errors keep file order and line order, and the non-literal context is reported only as a
    // warning.
    QCOMPARE(run.err,
             QByteArray("torvo: a.txt:2: Unknown argument for 'trans' tag: 'foo'. The only options "
                        "available are 'noop', 'context' \"xxx\", and 'as VAR'.\n"
                        "torvo: a.txt:3: 'blocktrans' doesn't allow other block tags (seen 'if y') "
                        "inside it\n"
                        "torvo: a.txt:5: warning: 'trans' left out: its context where is not a "
                        "string literal\n"
                        "torvo: a.txt:5: The text in 'blocktrans' may not contain \"%1\": "
                        "translation reads it as a place marker\n"
                        "torvo: b.txt:3: No closing tag found for endblocktrans\n"));
    // Only the well-formed strings remain, including "three", which comes after two faulty tags,
    // and the string from c.txt, which is read after the errors in a.txt and b.txt.
    QCOMPARE(readFile(path(QStringLiteral("out.ts"))),
             tsFile({},
                    message("a.txt", {1}, "one") + message("a.txt", {4}, "three")
                            + message("c.txt", {1}, "four")));
}

// Inputs that cannot be read write nothing: a missing directory would
// otherwise mark all its strings vanished.
void tst_Extract::unreadableInputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("oldFile");
    QTest::addColumn<QByteArray>("error");

    // The existing output holds a finished translation, so each row checks that a failed run
    // leaves those bytes untouched.
    const QByteArray translated = tsFile(
            "de_DE", message("ok.txt", {1}, "ok", "        <translation>gut</translation>\n"));
    // ok.txt is readable, yet the one missing path is enough to stop all output.
    QTest::newRow("missing path") << QStringList {QStringLiteral("nosuch"),
                                                  QStringLiteral("ok.txt")}
                                  << translated
                                  << QByteArray("torvo: nosuch: No such file or directory\n"
                                                "torvo: no output written\n");
    // The old output file is malformed XML. Its parse error is reported with the line in out.ts
    // where it was found.
    QTest::newRow("not a .ts file")
            << QStringList {QStringLiteral("ok.txt")} << QByteArray("<TS>\n<context>\n</TS>\n")
            << QByteArray("torvo: out.ts:3: Opening and ending tag "
                          "mismatch.\n");
    // Well-formed XML whose root is not TS is rejected as well.
    QTest::newRow("other XML") << QStringList {QStringLiteral("ok.txt")} << QByteArray("<html/>\n")
                               << QByteArray("torvo: out.ts:1: not a Qt Linguist translation "
                                             "file\n");
}

void tst_Extract::unreadableInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, oldFile);
    QFETCH(QByteArray, error);

    writeFile(path(QStringLiteral("ok.txt")), "{% trans \"ok\" %}");
    writeFile(path(QStringLiteral("out.ts")), oldFile);
    const Run run = tool(
            QStringList {QStringLiteral("extract"), QStringLiteral("-o"), QStringLiteral("out.ts")}
            + arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.err, error);
    // Status 2 marks a run that wrote nothing. The file is then compared with what was there
    // before.
    QCOMPARE(run.status, 2);
    QCOMPARE(readFile(path(QStringLiteral("out.ts"))), oldFile);
}

/*
 * Updating keeps what translators did: translations and their comments
 * stay with strings found again, a vanished one comes back, strings no
 * longer found are marked vanished (finished) or obsolete (unfinished) or
 * dropped (never translated), and other contexts stay as they were.
 */
void tst_Extract::update()
{
    writeFile(path(QStringLiteral("page.txt")),
              "{% trans \"Kept\" %}{% trans \"Back\" %}{% trans \"Back, unfinished\" %}\n"
              "{% trans \"New\" %}{% blocktrans count n=c %}{{ n }} file{% plural %}{{ n }} files"
              "{% endblocktrans %}");
    const QByteArray other = "<context>\n    <name>Other</name>\n    <message>\n"
                             "        <source>Mine</source>\n"
                             "        <translation>Meins</translation>\n    </message>\n"
                             "</context>\n";
    // The old file has one message for each update case: finished with a translator comment,
    // vanished, obsolete, finished but gone, unfinished but gone, never translated, and a
    // translated plural.
    QByteArray old = tsFile(
            "de_DE",
            message("old.txt", {7}, "Kept",
                    "        <translatorcomment>checked</translatorcomment>\n"
                    "        <translation>Behalten</translation>\n")
                    + message({}, {}, "Back",
                              "        <translation type=\"vanished\">Zurück</translation>\n")
                    + message({}, {}, "Back, unfinished",
                              "        <translation type=\"obsolete\">Zurück?</translation>\n")
                    + message("old.txt", {1}, "Gone", "        <translation>Weg</translation>\n")
                    + message("old.txt", {2}, "Gone, unfinished",
                              "        <translation type=\"unfinished\">Weg?</translation>\n")
                    + message("old.txt", {3}, "Never translated")
                    + message("old.txt", {4}, "%n file",
                              numerusTranslation({}, {"%n Datei", "%n Dateien"}),
                              " numerus=\"yes\""));
    // A second context is placed after the template context. It must survive the update unchanged.
    old.replace("</TS>\n", other + "</TS>\n");
    writeFile(path(QStringLiteral("de.ts")), old);

    const Run run = tool({QStringLiteral("extract"), QStringLiteral("-o"), QStringLiteral("de.ts"),
                          QStringLiteral("page.txt")});
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Found messages follow template order and get new locations. Vanished comes back as finished,
    // and obsolete comes back as unfinished. The gone finished message becomes vanished, and the
    // gone unfinished one becomes obsolete, both without locations. "Never translated" is dropped.
    // The plural keeps its forms and gains the plural extracomment.
    QByteArray expected = tsFile(
            "de_DE",
            message("page.txt", {1}, "Kept",
                    "        <translatorcomment>checked</translatorcomment>\n"
                    "        <translation>Behalten</translation>\n")
                    + message("page.txt", {1}, "Back",
                              "        <translation>Zurück</translation>\n")
                    + message("page.txt", {1}, "Back, unfinished",
                              "        <translation type=\"unfinished\">Zurück?</translation>\n")
                    + message("page.txt", {2}, "New")
                    + message("page.txt", {2}, "%n file",
                              "        <extracomment>Plural form: %n files</extracomment>\n"
                                      + numerusTranslation({}, {"%n Datei", "%n Dateien"}),
                              " numerus=\"yes\"")
                    + message({}, {}, "Gone",
                              "        <translation type=\"vanished\">Weg</translation>\n")
                    + message({}, {}, "Gone, unfinished",
                              "        <translation type=\"obsolete\">Weg?</translation>\n"));
    // In the updated file the other context comes before the template context, the reverse of the
    // old file.
    expected.replace("<context>", other + "<context>");
    QCOMPARE(readFile(path(QStringLiteral("de.ts"))), expected);
}

// Every file below a directory, in path order, but hidden ones, translation
// files and files with NUL bytes.
void tst_Extract::directories()
{
    // Only single.txt, t/a/z.txt and t/b.html should be read. The hidden file, the .git directory,
    // the .ts and .qm files and the PNG containing a NUL byte must all be skipped.
    writeFile(path(QStringLiteral("t/b.html")), "{{ _(\"b\") }}");
    writeFile(path(QStringLiteral("t/a/z.txt")), "{{ _(\"z\") }}");
    writeFile(path(QStringLiteral("t/.hidden.txt")), "{{ _(\"hidden\") }}");
    writeFile(path(QStringLiteral("t/.git/x.txt")), "{{ _(\"git\") }}");
    writeFile(path(QStringLiteral("t/old.ts")), "{{ _(\"ts\") }}");
    writeFile(path(QStringLiteral("t/de/t.qm")), "{{ _(\"qm\") }}");
    writeFile(path(QStringLiteral("t/logo.png")),
              QByteArray("\x89PNG") + QByteArray(1, '\0') + "{{ _(\"png\") }}");
    writeFile(path(QStringLiteral("single.txt")), "{{ _(\"single\") }}");
    const Run run
            = tool({QStringLiteral("extract"), QStringLiteral("single.txt"), QStringLiteral("t")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // Argument order comes first, so single.txt comes before t. Inside t, paths are sorted, so
    // t/a/z.txt precedes t/b.html.
    QCOMPARE(run.out,
             tsFile({},
                    message("single.txt", {1}, "single") + message("t/a/z.txt", {1}, "z")
                            + message("t/b.html", {1}, "b")));
}

// Trimming changes the text of a block, as it does when rendering.
void tst_Extract::trimming_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("source");
    // Without options the block text keeps both newlines. --smart-trim drops the one before the
    // end tag, and --trim-blocks drops the one after the opening tag.
    QTest::newRow("none") << QStringList() << QByteArray("\nHello\n");
    QTest::newRow("smart trim") << QStringList{QStringLiteral("--smart-trim")}
                                << QByteArray("\nHello");
    QTest::newRow("trim blocks") << QStringList{QStringLiteral("--trim-blocks")}
                                 << QByteArray("Hello\n");
}

void tst_Extract::trimming()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, source);
    writeFile(path(QStringLiteral("p.txt")), "{% blocktrans %}\nHello\n{% endblocktrans %}\n");
    const Run run = tool(QStringList{QStringLiteral("extract"), QStringLiteral("p.txt")} + options);
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, tsFile({}, message("p.txt", {1}, source)));
}

// New plural messages get as many empty forms as the language has.
void tst_Extract::numerusForms_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("forms");
    // The expected form counts per locale: one without a language, two for German, three for
    // Polish, one for Japanese and six for Arabic.
    QTest::newRow("no language") << QStringList() << 1;
    QTest::newRow("de_DE") << QStringList {QStringLiteral("--locale"), QStringLiteral("de_DE")}
                           << 2;
    QTest::newRow("pl_PL") << QStringList {QStringLiteral("--locale"), QStringLiteral("pl_PL")}
                           << 3;
    QTest::newRow("ja") << QStringList {QStringLiteral("--locale"), QStringLiteral("ja")} << 1;
    QTest::newRow("ar_EG") << QStringList {QStringLiteral("--locale"), QStringLiteral("ar_EG")}
                           << 6;
}

void tst_Extract::numerusForms()
{
    QFETCH(QStringList, options);
    QFETCH(int, forms);
    writeFile(path(QStringLiteral("p.txt")),
              "{% blocktrans count n=c %}one{% plural %}many{% endblocktrans %}");
    const Run run
            = tool(QStringList {QStringLiteral("extract"), QStringLiteral("p.txt")} + options);
    QVERIFY(run.finished);
    QCOMPARE(run.status, 0);
    // Only empty numerusform elements are counted, which is what a new plural message gets.
    QCOMPARE(run.out.count("<numerusform></numerusform>"), forms);
}

/*
 * Templates of a theme -> torvo extract -> translations filled in ->
 * lrelease -> the theme's catalog folder -> rendered in German, plurals
 * included: by a QtLocalizer through the theme, and by torvo render with
 * the catalog.
 */
void tst_Extract::roundTrip()
{
    // The theme folder sits under templates, which is both the input to extract and the loader's
    // template directory.
    const QString theme = QStringLiteral("fancy");
    const QString themeDir = path(QStringLiteral("templates/fancy"));
    writeFile(themeDir + QStringLiteral("/page.html"),
              "{% load i18n %}{% translate \"Welcome\" %}, {{ name }}!\n"
              "{% blocktranslate count n=items|length with who=name %}{{ who }} has one item"
              "{% plural %}{{ who }} has {{ n }} items{% endblocktranslate %}\n"
              "{% translate \"Open\" context \"menu\" %} {{ _(\"Close\") }}\n");
    Run run = tool({QStringLiteral("extract"), QStringLiteral("--locale"), QStringLiteral("de_DE"),
                    QStringLiteral("-o"), QStringLiteral("de.ts"), QStringLiteral("templates")});
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());

    QByteArray ts = readFile(path(QStringLiteral("de.ts")));
    // The replacements are finished translations, so lrelease compiles them into the catalog.
    fillIn(ts, "Welcome", "<translation>Willkommen</translation>");
    // trimmed strips the leading indentation and the trailing newline from the numerus element,
    // because fillIn replaces only the tag itself and keeps the whitespace around it.
    fillIn(ts, "%1 has one item",
           numerusTranslation({}, {"%1 hat einen Eintrag", "%1 hat %n Einträge"}).trimmed());
    fillIn(ts, "Open", "<translation>Öffnen</translation>");
    fillIn(ts, "Close", "<translation>Schließen</translation>");
    writeFile(path(QStringLiteral("de.ts")), ts);
    // The catalog goes into the theme folder under the locale name and the theme name, where the
    // theme-aware loading in this test is expected to find it.
    const QString qm = themeDir + QStringLiteral("/de_DE/fancy.qm");
    QVERIFY(QDir().mkpath(QFileInfo(qm).path()));
    QVERIFY(runLinguistTool(
            lrelease,
            {QStringLiteral("-silent"), path(QStringLiteral("de.ts")), QStringLiteral("-qm"), qm}));

    // A count of 1 picks the singular form. Any other count uses the plural with the number filled
    // in; for example, 3 gives "Ada hat 3 Einträge".
    const auto expected = [](int count) {
        return QStringLiteral("Willkommen, Ada!\n%1\nÖffnen Schließen\n")
                .arg(count == 1 ? QStringLiteral("Ada hat einen Eintrag")
                                : QStringLiteral("Ada hat %1 Einträge").arg(count));
    };
    // The same localizer is given to the loader, which knows the theme, and to each context used
    // for rendering.
    auto localizer = QSharedPointer<Torvo::QtLocalizer>::create(QLocale(QStringLiteral("de_DE")));
    Torvo::Engine engine;
    engine.addPluginPath(QStringLiteral(TORVO_PLUGIN_PATH));
    auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create(localizer);
    loader->setTemplateDirs({path(QStringLiteral("templates"))});
    loader->setTheme(theme);
    engine.addTemplateLoader(loader);
    const Torvo::Template page = engine.loadByName(QStringLiteral("page.html"));
    QCOMPARE(page->errorString(), QString());
    // Rendering with 1 and with 3 items reaches both German plural forms, since items|length
    // supplies the count.
    for (int count : {1, 3}) {
        QVariantList items;
        for (int i = 0; i < count; ++i)
            items.append(i);
        Torvo::Context c({{QStringLiteral("name"), QStringLiteral("Ada")},
                          {QStringLiteral("items"), items}});
        c.setLocalizer(localizer);
        QCOMPARE(page->render(&c), expected(count));
    }

    // The render command gets the catalog path directly and reads its context from JSON. Two items
    // select the plural, "Ada hat 2 Einträge".
    writeFile(path(QStringLiteral("items.json")), R"({"name": "Ada", "items": [1, 2]})");
    run = tool({QStringLiteral("render"), QStringLiteral("--locale"), QStringLiteral("de_DE"),
                QStringLiteral("--catalog"), qm, QStringLiteral("-c"), QStringLiteral("items.json"),
                themeDir + QStringLiteral("/page.html")});
    QVERIFY(run.finished);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QString::fromUtf8(run.out), expected(2));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, without GUI support, before running the tests.
QTEST_GUILESS_MAIN(tst_Extract)
#include "tst_extract.moc"
