// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/metaenumvariable.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>
#include <torvo/textnode.h>
#include <torvo/variablenode.h>

#include <QtTest/QtTest>

using namespace Torvo;

namespace {

// A factory that creates no nodes; it exists only to give an AbstractNodeFactory object to invoke
// smartSplit on.
class SplitFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return nullptr; }
};

QVariant enumValue(int value)
{
    // Wraps a value of Qt::CaseSensitivity. The value 1 is written as "1", and -1, the enumeration
    // itself, is expected to write nothing.
    return QVariant::fromValue(MetaEnumVariable(QMetaEnum::fromType<Qt::CaseSensitivity>(), value));
}

// A stream for another output format: it escapes by bracketing the text.
class BracketStream : public OutputStream
{
public:
    using OutputStream::OutputStream;
    using OutputStream::escape;
    // Wraps every escaped value in brackets, so the output shows which values went through escape
    // and which were written as they are.
    QString escape(const QString &input) const override
    {
        return QLatin1Char('[') + input + QLatin1Char(']');
    }
    // Returns a new BracketStream over the given text stream, so a clone escapes the same way.
    QSharedPointer<OutputStream> clone(QTextStream *stream) const override
    {
        return QSharedPointer<OutputStream>(new BracketStream(stream));
    }
};

// Markup escaping by plain replacement, to compare the stream with: & first,
// so that no entity is escaped again.
QString escapedByReplacing(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// A text node of a plugin that writes its text otherwise.
class ShoutingTextNode : public TextNode
{
    Q_OBJECT
public:
    using TextNode::TextNode;
    // Writes LOUD whatever its text, so the output shows whether this render() ran or the node's
    // text was written directly.
    void render(OutputStream *stream, Context *) const override
    {
        *stream << QStringLiteral("LOUD");
    }
};

// Sets the two marks independently: whether the string is safe, and whether it needs escaping.
SafeString marked(const char *text, bool safe, bool needsEscape)
{
    SafeString s(QString::fromUtf8(text), safe ? SafeString::IsSafe : SafeString::IsNotSafe);
    s.setNeedsEscape(needsEscape);
    return s;
}

} // namespace

class tst_Nodes : public QObject
{
    Q_OBJECT

private slots:
    void streamValue_data();
    void streamValue();
    void streamValueThroughDerivedStream();
    void filtersEscapeThroughTemplateStream();
    void variableNodes();
    void dottedNames_data();
    void dottedNames();
    void escapesEveryPlace();
    void nodeListFlag();
    void nodeListRendersDerivedTextNodes();
    void containerTemplate();
    void smartSplit_data();
    void smartSplit();
};

void tst_Nodes::streamValue_data()
{
    // Each row gives a value and what it should write with auto-escaping on and with it off.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("unescaped");

    QTest::newRow("string") << QVariant(QStringLiteral("a<b")) << "a&lt;b"
                            << "a<b";
    // A safe string is written unchanged either way, while a string marked for escaping is escaped
    // even with auto-escaping off.
    QTest::newRow("safe string") << QVariant::fromValue(marked("<b>", true, false)) << "<b>"
                                 << "<b>";
    QTest::newRow("marked for escaping") << QVariant::fromValue(marked("<", false, true)) << "&lt;"
                                         << "&lt;";
    // A list is written in a Python-like form with u'' around string items; with auto-escaping on,
    // those quotes become &#39;.
    QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")})
                          << "[1, u&#39;a&#39;]"
                          << "[1, u'a']";
    QTest::newRow("enum value") << enumValue(1) << "1"
                                << "1";
    QTest::newRow("enumeration") << enumValue(-1) << ""
                                 << "";
    QTest::newRow("int") << QVariant(5) << "5"
                         << "5";
    QTest::newRow("negative int") << QVariant(-12) << "-12"
                                  << "-12";
    // The extreme 64-bit values are expected to be written in full, digit for digit.
    QTest::newRow("smallest long long") << QVariant(std::numeric_limits<qlonglong>::min())
                                        << "-9223372036854775808"
                                        << "-9223372036854775808";
    QTest::newRow("largest unsigned long long")
            << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615"
            << "18446744073709551615";
    QTest::newRow("unsigned int") << QVariant(0u) << "0"
                                  << "0";
    QTest::newRow("double") << QVariant(1.5) << "1.5"
                            << "1.5";
    QTest::newRow("bool") << QVariant(true) << "true"
                          << "true";
    // A type with no conversion to text, such as QSize, writes nothing.
    QTest::newRow("no conversion") << QVariant::fromValue(QSize(1, 2)) << ""
                                   << "";
}

void tst_Nodes::streamValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, escaped);
    QFETCH(QString, unescaped);

    // A node with empty text, used only for streamValueInContext.
    const TextNode node{QString()};
    // Each row is checked with auto-escaping on and then off, with a fresh output string and
    // Context each time.
    for (const bool autoEscape : {true, false}) {
        QString output;
        QTextStream text(&output);
        OutputStream stream(&text);
        Context c;
        c.setAutoEscape(autoEscape);
        node.streamValueInContext(&stream, value, &c);
        // Pushes the buffered text into output before it is compared.
        text.flush();
        QCOMPARE(output, autoEscape ? escaped : unescaped);
    }
}

// A stream of another format escapes every value it is given to escape,
// numbers included.
void tst_Nodes::streamValueThroughDerivedStream()
{
    const TextNode node{QString()};
    QString output;
    BracketStream stream(&output);
    Context c;
    // With auto-escaping on, the numbers 5 and -7 also go through escape and come out bracketed;
    // after it is switched off, 5 is written bare.
    for (const QVariant &value : {QVariant(5), QVariant(-7LL), QVariant(QStringLiteral("s"))})
        node.streamValueInContext(&stream, value, &c);
    c.setAutoEscape(false);
    node.streamValueInContext(&stream, QVariant(5), &c);
    QCOMPARE(output, QStringLiteral("[5][-7][s]5"));
}

// Filters in {{ }} escape as the stream the template renders into does.
void tst_Nodes::filtersEscapeThroughTemplateStream()
{
    Engine engine;
    useTestLibraries(engine);
    const Template t = engine.newTemplate(QStringLiteral("{{ a|escape }}"), QStringLiteral("t"));
    Context c(QVariantHash{{QStringLiteral("a"), QStringLiteral("<")}});
    // With auto-escaping off, only the escape filter escapes. Into the BracketStream "<" comes out
    // as "[<]", while render(&c) uses its own stream and gives "&lt;".
    c.setAutoEscape(false);
    QString output;
    BracketStream stream(&output);
    t->render(&stream, &c);
    QCOMPARE(output, QStringLiteral("[<]"));
    QCOMPARE(t->render(&c), QStringLiteral("&lt;"));
}

// Text is written as it is; a variable that does not resolve writes nothing.
void tst_Nodes::variableNodes()
{
    Engine engine;
    useTestLibraries(engine);
    const Template t = engine.newTemplate(QStringLiteral("<p>{{ missing }}{{ a }}</p>"),
                                          QStringLiteral("t"));
    Context c(QVariantHash{{QStringLiteral("a"), QStringLiteral("&")}});
    // "missing" writes nothing, and "&" becomes "&amp;" only while auto-escaping is on; the
    // template's own tags are never escaped.
    QCOMPARE(t->render(&c), QStringLiteral("<p>&amp;</p>"));
    c.setAutoEscape(false);
    QCOMPARE(t->render(&c), QStringLiteral("<p>&</p>"));
}

/*
 * Escaping examines text several units at a time: a character to replace
 * at any place of the text, next to another one or at either end, is
 * replaced exactly once, into a template's own string and into a stream's.
 */
// Names through hashes and maps, whose values a variable reads in place,
// and the steps that fall back to the general lookup.
void tst_Nodes::dottedNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hash key") << "{{ h.name }}" << "&lt;b&gt;";
    // h has a key named "items", so the key's value wins over the hash's items attribute, and
    // h.size counts its three keys.
    QTest::newRow("key before attribute") << "{{ h.items }}" << "key wins";
    QTest::newRow("hash in hash") << "{{ h.inner.x }}" << "1";
    QTest::newRow("attribute of a hash") << "{{ h.size }}" << "3";
    // A missing key, a key that holds an invalid variant, and a step past the int 1 each render as
    // empty text.
    QTest::newRow("missing key") << "{{ h.missing.x }}" << "";
    QTest::newRow("invalid value") << "{{ h.inner.none }}" << "";
    QTest::newRow("past a number") << "{{ h.inner.x.y }}" << "";
    QTest::newRow("map key") << "{{ m.k }}" << "v";
    // upper works on a plain string in the context and on a hash value alike; the result of "<b>"
    // is still escaped.
    QTest::newRow("string method") << "{{ s.upper }}" << "ABC";
    QTest::newRow("string method of a value") << "{{ h.name.upper }}" << "&lt;B&gt;";
    // l.0 reaches the map inside the list, and k then gives its value.
    QTest::newRow("list index then key") << "{{ l.0.k }}" << "v";
}

void tst_Nodes::dottedNames()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    Engine engine;
    useTestLibraries(engine);
    const Template t = engine.newTemplate(source, QStringLiteral("t"));
    // An empty error string shows the source parsed before it is rendered.
    QCOMPARE(t->errorString(), QString());
    const QVariantMap map{{QStringLiteral("k"), QStringLiteral("v")}};
    const QVariantHash inner{{QStringLiteral("x"), 1}, {QStringLiteral("none"), QVariant()}};
    Context c(QVariantHash{
            {QStringLiteral("h"),
             QVariantHash{{QStringLiteral("name"), QStringLiteral("<b>")},
                          {QStringLiteral("items"), QStringLiteral("key wins")},
                          {QStringLiteral("inner"), inner}}},
            {QStringLiteral("m"), map},
            {QStringLiteral("s"), QStringLiteral("abc")},
            {QStringLiteral("l"), QVariantList{map}}});
    QCOMPARE(t->render(&c), expected);
}

void tst_Nodes::escapesEveryPlace()
{
    Engine engine;
    useTestLibraries(engine);
    const Template t = engine.newTemplate(QStringLiteral("{{ s }}"), QStringLiteral("t"));
    const QString specials = QStringLiteral("<>&\"'");
    // For each length and place, a special character goes at place, another at length - 1 - place
    // / 2, and ü at (place + length / 2) % length; later writes overwrite earlier ones where
    // places meet. For length 4 and place 1: '>' goes at 1, the quote ' at 3, and then ü also at
    // 3, giving "a>aü".
    for (int length = 1; length <= 26; ++length) {
        for (int place = 0; place < length; ++place) {
            QString text(length, QLatin1Char('a'));
            text[place] = specials.at(place % specials.size());
            text[length - 1 - place / 2] = specials.at(length % specials.size());
            text[(place + length / 2) % length] = QChar(0x00fc);
            // escapedByReplacing leaves ü as it is. The expected text is checked three ways:
            // rendered to a string, rendered into an OutputStream over a QString, and through
            // stream.escape directly.
            const QString expected = escapedByReplacing(text);
            Context c(QVariantHash{{QStringLiteral("s"), text}});
            QCOMPARE(t->render(&c), expected);
            QString output;
            OutputStream stream(&output);
            t->render(&stream, &c);
            QCOMPARE(output, expected);
            QCOMPARE(stream.escape(text), expected);
        }
    }
}

void tst_Nodes::nodeListFlag()
{
    // owner parents every node, so all of them are deleted with it; the lists only hold pointers.
    QObject owner;
    const QList<Node *> texts{new TextNode(QStringLiteral("a"), &owner),
                              new TextNode(QString(), &owner)};
    NodeList list(texts);
    QVERIFY(!list.containsNonText());

    Node *variable = new VariableNode(FilterExpression(), &owner);
    list.append(variable);
    QVERIFY(list.containsNonText());
    // Removing the variable does not clear the flag: once set, it stays set.
    list.removeAll(variable);
    QVERIFY(list.containsNonText());

    NodeList other;
    // Appending a list of text nodes keeps the flag off, and appending a list that contains the
    // variable sets it.
    other.append(texts);
    QVERIFY(!other.containsNonText());
    other.append(QList<Node *>{texts.first(), variable});
    QVERIFY(other.containsNonText());
    QVERIFY(NodeList(QList<Node *>{variable}).containsNonText());

    // A copy keeps the flag and all four pointers.
    const NodeList copy = other;
    QVERIFY(copy.containsNonText());
    QCOMPARE(copy.size(), 4);
}

// Lists write plain text nodes themselves; a class derived from TextNode
// still renders through its own render(), however it joined the list.
void tst_Nodes::nodeListRendersDerivedTextNodes()
{
    QObject owner;
    Node *plain = new TextNode(QStringLiteral("a"), &owner);
    Node *derived = new ShoutingTextNode(QStringLiteral("b"), &owner);
    NodeList appended;
    appended.append(plain);
    appended.append(derived);
    NodeList fromList(QList<Node *>{derived, plain});
    NodeList appendedList;
    appendedList.append(QList<Node *>{plain, derived, plain});

    Context c;
    QString output;
    {
        OutputStream stream(&output);
        appended.render(&stream, &c);
        fromList.render(&stream, &c);
        appendedList.render(&stream, &c);
    }
    // appended writes "aLOUD", fromList writes "LOUDa" and appendedList writes "aLOUDa", which
    // join into the expected text.
    QCOMPARE(output, QStringLiteral("aLOUDLOUDaaLOUDa"));
}

void tst_Nodes::containerTemplate()
{
    Engine engine;
    TemplateImpl t(&engine);
    auto *outer = new TextNode(QString(), &t);
    auto *inner = new TextNode(QString(), outer);
    // A node finds its template by walking up its parents, from inner to outer to t; a node with
    // no parent gives null.
    QCOMPARE(inner->containerTemplate(), &t);
    QCOMPARE(outer->containerTemplate(), &t);
    const TextNode orphan{QString()};
    QVERIFY(!orphan.containerTemplate());
}

void tst_Nodes::smartSplit_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("words");

    // Splitting happens on white space outside quotes. A quoted part stays one word with its
    // quotes, quotes inside a word keep it whole, and doubled single quotes and a _(...) call each
    // stay one word.
    QTest::newRow("quoted words") << "if a and \"b c\""
                                  << QStringList{"if", "a", "and", "\"b c\""};
    QTest::newRow("quotes inside a word") << "with x=\"a b\" y"
                                          << QStringList{"with", "x=\"a b\"", "y"};
    QTest::newRow("single quotes and call") << "cycle 'it''s' _(\"x y\")"
                                            << QStringList{"cycle", "'it''s'", "_(\"x y\")"};
    // An unclosed quote does not join the words after it, and a backslash-escaped quote does not
    // end the quoted part. White space alone or empty input gives no words.
    QTest::newRow("unclosed quote") << "a \"unclosed b"
                                    << QStringList{"a", "\"unclosed", "b"};
    QTest::newRow("escaped quote") << "\"a\\\"b\" c"
                                   << QStringList{"\"a\\\"b\"", "c"};
    QTest::newRow("white space only") << " \t " << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

// smartSplit is the factory's one meta-object method, callable by name.
void tst_Nodes::smartSplit()
{
    QFETCH(QString, input);
    QFETCH(QStringList, words);

    SplitFactory factory;
    const QMetaObject *meta = &AbstractNodeFactory::staticMetaObject;
    // methodOffset is the index of the first method this class declares itself rather than
    // inherits, so the difference counts only AbstractNodeFactory's own methods.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 1);
    const QMetaMethod method = meta->method(meta->methodOffset());
    QCOMPARE(method.methodSignature(), QByteArray("smartSplit(QString)"));
    QCOMPARE(method.parameterNames(), QList<QByteArray>{"str"});

    QStringList result;
    // The method is found by name on the derived object, and the list comes back through
    // Q_RETURN_ARG; invokeMethod returns false if no method matches the name and argument types.
    QVERIFY(QMetaObject::invokeMethod(&factory, "smartSplit", Q_RETURN_ARG(QStringList, result),
                                      Q_ARG(QString, input)));
    QCOMPARE(result, words);
}

// Creates a QCoreApplication without a GUI before running the tests.
QTEST_GUILESS_MAIN(tst_Nodes)
#include "tst_nodes.moc"
