// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>
#include <torvo/template.h>

#include <QtTest/QtTest>

#include <limits>

using Torvo::Exception;
using Torvo::OutputStream;
using Torvo::SafeString;

namespace {

SafeString marked(const QString &text, bool safe, bool needsEscape)
{
    SafeString str(text, safe ? SafeString::IsSafe : SafeString::IsNotSafe);
    str.setNeedsEscape(needsEscape);
    return str;
}

// A stream for another output format: it escapes by bracketing the text.
class BracketStream : public OutputStream
{
public:
    using OutputStream::OutputStream;
    using OutputStream::escape;

    QString escape(const QString &input) const override
    {
        return QLatin1Char('[') + input + QLatin1Char(']');
    }
    QSharedPointer<OutputStream> clone(QTextStream *stream) const override
    {
        return QSharedPointer<OutputStream>(new BracketStream(stream));
    }
};

// Markup escaping a unit at a time, as plainly as it can be written: what
// the escaping of whole blocks of text must agree with.
QString escapedUnitByUnit(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'"':
            escaped += QLatin1String("&quot;");
            break;
        case u'\'':
            escaped += QLatin1String("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

class tst_OutputStream : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void escapeEveryPosition_data();
    void escapeEveryPosition();
    void write_data();
    void write();
    void conditionalEscape();
    void withoutTextStream();
    void copiesTextStream();
    void clone();
    void derivedEscaping();
    void intoString();
    void outputLimit();
};

void tst_OutputStream::escape_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("markup") << QStringLiteral("a<b & 'word' \"q\" >")
                            << QStringLiteral("a&lt;b &amp; &#39;word&#39; &quot;q&quot; &gt;");
    QTest::newRow("entity escaped again") << QStringLiteral("&lt;") << QStringLiteral("&amp;lt;");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("nothing to escape") << QStringLiteral("plain text, 1 + 1 = 2")
                                       << QStringLiteral("plain text, 1 + 1 = 2");
    QTest::newRow("non-ascii") << QStringLiteral("Grüße <ü> €") << QStringLiteral("Grüße &lt;ü&gt; €");
    QTest::newRow("only specials") << QStringLiteral("<<>>") << QStringLiteral("&lt;&lt;&gt;&gt;");
}

void tst_OutputStream::escape()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const OutputStream stream;
    QCOMPARE(stream.escape(input), expected);
    // The SafeString form escapes whatever the marks say.
    QCOMPARE(stream.escape(marked(input, true, false)), expected);
}

void tst_OutputStream::escapeEveryPosition_data()
{
    QTest::addColumn<QString>("text");

    const auto letters = [](int size) {
        QString text;
        for (int i = 0; i < size; ++i)
            text += QChar(u'a' + i % 26);
        return text;
    };
    QTest::newRow("empty") << QString();
    QTest::newRow("shorter than a block") << letters(5);
    QTest::newRow("one block") << letters(8);
    QTest::newRow("block and a unit") << letters(9);
    QTest::newRow("two blocks but a unit") << letters(15);
    QTest::newRow("two blocks") << letters(16);
    QTest::newRow("two blocks and a unit") << letters(17);
    QTest::newRow("long run") << letters(45);
    QTest::newRow("only entities") << QStringLiteral("<>&\"'<>&\"'<>&\"'<>");
    // Units whose low byte, or whose value with a low bit set, is that of a
    // special character; surrogate pairs; text beyond Latin-1.
    QTest::newRow("look-alike units") << QString::fromUtf16(
            u"\u0122\u0126\u0127\u013C\u013E\u2026\uFF1C\u0A22\u0027\u003D\u003F\u0023\u0025x");
    QTest::newRow("surrogate pairs") << QString::fromUtf16(u"\U0001F600 \U0001F4A9<\U0001F600>\U0001F4A9 ok");
    QTest::newRow("non-ascii") << QStringLiteral("Grüße aus Köln, 東京 und Zürich");
}

// Each of the five characters at every position of each text: escape(), a
// stream writing into a string, and a render (whose stream escapes into the
// room of its output string, the first time for a small string and then for
// one sized after the output before) all agree with escaping unit by unit.
void tst_OutputStream::escapeEveryPosition()
{
    QFETCH(QString, text);

    // A variable needs no tag library: the test needs no plugin.
    Torvo::Engine engine;
    const QStringList libraries = engine.defaultLibraries();
    for (const QString &library : libraries)
        engine.removeDefaultLibrary(library);
    const Torvo::Template page = engine.newTemplate(QStringLiteral("{{ text }}"),
                                                     QStringLiteral("page"));
    const OutputStream stream;
    const auto check = [&](const QString &input) {
        const QString expected = escapedUnitByUnit(input);
        QCOMPARE(stream.escape(input), expected);
        QString written;
        OutputStream into(&written);
        into << marked(input, false, true);
        QCOMPARE(written, expected);
        Torvo::Context c;
        c.insert(QStringLiteral("text"), input);
        QCOMPARE(page->render(&c), expected);
        QCOMPARE(page->render(&c), expected);
    };

    check(text);
    for (int i = 0; i < text.size(); ++i) {
        for (const char16_t special : {u'<', u'>', u'&', u'"', u'\''}) {
            QString changed = text;
            changed[i] = QChar(special);
            check(changed);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at %1 of %2").arg(i).arg(changed)));
        }
    }
}

void tst_OutputStream::write_data()
{
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("needsEscape");
    QTest::addColumn<QString>("expected");

    // Only the needs-escape mark decides; safety plays no part in writing.
    QTest::newRow("unsafe, not marked") << false << false << QStringLiteral("<i>");
    QTest::newRow("unsafe, marked") << false << true << QStringLiteral("&lt;i&gt;");
    QTest::newRow("safe, marked") << true << true << QStringLiteral("&lt;i&gt;");
    QTest::newRow("safe, not marked") << true << false << QStringLiteral("<i>");
}

void tst_OutputStream::write()
{
    QFETCH(bool, safe);
    QFETCH(bool, needsEscape);
    QFETCH(QString, expected);

    QString output;
    QTextStream text(&output);
    OutputStream stream(&text);
    stream << marked(QStringLiteral("<i>"), safe, needsEscape) << QStringLiteral("<raw>");
    text.flush();
    QCOMPARE(output, expected + QStringLiteral("<raw>"));
}

void tst_OutputStream::conditionalEscape()
{
    const OutputStream stream;
    QCOMPARE(stream.conditionalEscape(marked(QStringLiteral("<b>"), true, true)),
             QStringLiteral("<b>"));
    QCOMPARE(stream.conditionalEscape(marked(QStringLiteral("<b>"), false, false)),
             QStringLiteral("&lt;b&gt;"));
}

void tst_OutputStream::withoutTextStream()
{
    OutputStream stream;
    QString pending = QStringLiteral("unread");
    QTextStream other(&pending);
    stream << QStringLiteral("x") << marked(QStringLiteral("<"), false, true) << &other;
    // The other stream is not even read.
    QCOMPARE(other.readAll(), QStringLiteral("unread"));
    QCOMPARE(stream.escape(QStringLiteral("<")), QStringLiteral("&lt;"));
}

void tst_OutputStream::copiesTextStream()
{
    QString output;
    QTextStream text(&output);
    OutputStream stream(&text);

    QString source = QStringLiteral("head <kept as is>");
    QTextStream other(&source);
    other.read(5);
    stream << &other << static_cast<QTextStream *>(nullptr);
    text.flush();
    QCOMPARE(output, QStringLiteral("<kept as is>"));
    QVERIFY(other.atEnd());
}

void tst_OutputStream::clone()
{
    const OutputStream original;
    QString output;
    QTextStream text(&output);
    const QSharedPointer<OutputStream> copy = original.clone(&text);
    *copy << marked(QStringLiteral("a&b"), false, true);
    text.flush();
    QCOMPARE(output, QStringLiteral("a&amp;b"));
}

// A derived stream's escape() serves every escaping path of the base class,
// and its clone() hands out streams of its own kind.
void tst_OutputStream::derivedEscaping()
{
    const BracketStream brackets;
    const QSharedPointer<OutputStream> base = brackets.clone(nullptr);
    QCOMPARE(base->escape(marked(QStringLiteral("x"), true, false)), QStringLiteral("[x]"));
    QCOMPARE(base->conditionalEscape(marked(QStringLiteral("x"), false, false)),
             QStringLiteral("[x]"));

    QString output;
    QTextStream text(&output);
    const QSharedPointer<OutputStream> writer = brackets.clone(&text);
    *writer << marked(QStringLiteral("y"), false, true);
    text.flush();
    QCOMPARE(output, QStringLiteral("[y]"));
}

// A stream over a string appends to it directly, escaping as any stream does.
void tst_OutputStream::intoString()
{
    QString output = QStringLiteral(">");
    OutputStream stream(&output);
    QString rest = QStringLiteral("tail");
    QTextStream other(&rest);
    stream << QStringLiteral("<a>") << marked(QStringLiteral("\"&'"), false, true) << &other;
    QCOMPARE(output, QStringLiteral("><a>&quot;&amp;&#39;tail"));

    QString bracketed;
    BracketStream brackets(&bracketed);
    brackets << marked(QStringLiteral("x"), false, true);
    QCOMPARE(bracketed, QStringLiteral("[x]"));
}

// A limited stream takes text up to its limit, escaped text as escaped; a
// write past it throws and writes nothing. A stream that writes nowhere
// counts nothing.
void tst_OutputStream::outputLimit()
{
    QString output;
    OutputStream stream(&output);
    QCOMPARE(stream.outputLimit(), 0);
    QCOMPARE(stream.remainingOutput(), std::numeric_limits<qsizetype>::max());
    stream.setOutputLimit(10);
    stream << QStringLiteral("12345");
    QCOMPARE(stream.remainingOutput(), 5);
    QVERIFY_THROWS_EXCEPTION(Exception, stream.checkOutputSize(6));
    stream.checkOutputSize(5);
    stream << marked(QStringLiteral("<"), false, true);
    QCOMPARE(stream.remainingOutput(), 1);
    try {
        stream << QStringLiteral("ab");
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.errorCode(), Torvo::OutputLimitError);
        QCOMPARE(e.message(), QStringLiteral("Output limit of 10 characters exceeded"));
    }
    QCOMPARE(output, QStringLiteral("12345&lt;"));

    OutputStream nowhere;
    nowhere.setOutputLimit(1);
    nowhere << QStringLiteral("more than one");
    QCOMPARE(nowhere.remainingOutput(), 1);
}

QTEST_APPLESS_MAIN(tst_OutputStream)
#include "tst_outputstream.moc"
