// SPDX-License-Identifier: MIT
// Tags that produce text of their own or none: comment, firstof, load,
// lorem, now, templatetag, verbatim, widthratio.

#include "tags_p.h"
#include "values_p.h"

#include <dateformat.h>

#include <torvo/abstractnodefactory.h>
#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/safestring.h>
#include <torvo/util.h>

#include <QtCore/qrandom.h>
#include <QtCore/qregularexpression.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Torvo::DefaultTags {

namespace {

QStringList whitespaceSplit(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

/// A node that writes a fixed text, or nothing.
class TextOutputNode : public Node
{
    Q_OBJECT
public:
    explicit TextOutputNode(const QString &text = {})
        : m_text(text)
    {
    }

    void render(OutputStream *stream, Context *) const override
    {
        if (!m_text.isEmpty())
            *stream << m_text;
    }

private:
    QString m_text;
};

/// {% comment [note] %}...{% endcomment %}: the body is skipped unparsed.
class CommentFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        p->skipPast(QStringLiteral("endcomment"));
        return new TextOutputNode;
    }
};

/*
 * {% templatetag name %}: one of the pieces of template syntax, which
 * cannot be written literally.
 */
class TemplateTagFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *) const override
    {
        static const std::array<std::pair<QLatin1String, QLatin1String>, 8> pieces {{
                {QLatin1String("openblock"), QLatin1String("{%")},
                {QLatin1String("closeblock"), QLatin1String("%}")},
                {QLatin1String("openvariable"), QLatin1String("{{")},
                {QLatin1String("closevariable"), QLatin1String("}}")},
                {QLatin1String("openbrace"), QLatin1String("{")},
                {QLatin1String("closebrace"), QLatin1String("}")},
                {QLatin1String("opencomment"), QLatin1String("{#")},
                {QLatin1String("closecomment"), QLatin1String("#}")},
        }};
        const QStringList words = whitespaceSplit(tagContent);
        if (words.size() != 2)
            throwSyntaxError(QStringLiteral("'templatetag' statement takes one argument"));
        QStringList names;
        for (const auto &[name, text] : pieces) {
            if (words.at(1) == name)
                return new TextOutputNode(text);
            names.append(QLatin1Char('\'') + name + QLatin1Char('\''));
        }
        throwSyntaxError(QStringLiteral("Invalid templatetag argument: '%1'. Must be one of: [%2]")
                                 .arg(words.at(1), names.join(QLatin1String(", "))));
    }
};

/*
 * {% verbatim [name] %}...{% endverbatim [name] %}
 * The body exactly as written, without interpreting its tags, variables and
 * comments; with a name, only the end tag with the same name ends it. The
 * body is the template text from the end of the opening tag to the end of
 * the last token before the closing one, so that smart trimming in front of
 * the closing tag applies as it does to any tag.
 */
class VerbatimFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QString endTag = QStringLiteral("end") + tagContent;
        QList<Token> body;
        while (p->hasNextToken()) {
            const Token token = p->takeNextToken();
            if (token.type == BlockToken && token.content == endTag)
                return new TextOutputNode(sourceOf(body, p));
            body.append(token);
        }
        throw Exception(UnclosedBlockTagError,
                        QStringLiteral("No closing tag found for %1").arg(endTag));
    }

private:
    static QString sourceOf(const QList<Token> &body, const Parser *p)
    {
        if (body.isEmpty())
            return {};
        const Token &first = body.constFirst();
        const Token &last = body.constLast();
        if (first.position >= 0 && last.position >= first.position) {
            const QString text
                    = p->sourceText(first.position, last.position + last.length - first.position);
            if (!text.isNull())
                return text;
        }
        // Tokens that were not cut from the text (a parser without it) are
        // put together again: tags and variables with one space inside
        // their delimiters.
        QString text;
        for (const Token &token : body)
            text += written(token);
        return text;
    }

    static QString written(const Token &token)
    {
        const auto between = [&token](QLatin1String open, QLatin1String close) {
            if (token.content.isEmpty())
                return open + QLatin1Char(' ') + close;
            return open + QLatin1Char(' ') + token.content + QLatin1Char(' ') + close;
        };
        switch (token.type) {
        case VariableToken:
            return between(QLatin1String("{{"), QLatin1String("}}"));
        case BlockToken:
            return between(QLatin1String("{%"), QLatin1String("%}"));
        default:
            return token.content;
        }
    }
};

/*
 * {% firstof a b c [as name] %}
 * Writes the first true value as {{ }} would, or nothing. With a name the
 * text is stored under that name in the innermost scope instead (safe when
 * auto-escaping made it so).
 */
class FirstOfNode : public Node
{
    Q_OBJECT
public:
    FirstOfNode(const QList<Argument> &values, const QString &name)
        : m_values(values)
        , m_name(name)
    {
    }

    void render(OutputStream *stream, Context *c) const override
    {
        QVariant first;
        for (const Argument &argument : m_values) {
            const QVariant value = argument.resolve(c);
            if (variantIsTrue(value)) {
                first = value;
                break;
            }
        }
        if (m_name.isEmpty()) {
            if (first.isValid())
                streamValueInContext(stream, first, c);
            return;
        }
        const QString text = first.isValid() ? valueToString(this, first, stream, c) : QString();
        if (c->autoEscape())
            c->insert(m_name, QVariant::fromValue(markSafe(SafeString(text))));
        else
            c->insert(m_name, text);
    }

private:
    QList<Argument> m_values;
    QString m_name;
};

class FirstOfFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        QStringList words = smartSplit(tagContent).mid(1);
        if (words.isEmpty())
            throwSyntaxError(QStringLiteral("'firstof' statement requires at least one argument"));
        QString name;
        if (words.size() >= 2 && words.at(words.size() - 2) == QLatin1String("as")) {
            name = words.takeLast();
            words.removeLast();
        }
        return new FirstOfNode(argumentList(words, p, Missing::None), name);
    }
};

/*
 * {% load library... %} opens each named tag library for the rest of the
 * template. {% load name... from library %} opens the whole library: a
 * library cannot be opened in part.
 */
class LoadFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = whitespaceSplit(tagContent);
        if (words.size() >= 4 && words.at(words.size() - 2) == QLatin1String("from")) {
            p->loadLib(words.last());
        } else {
            for (qsizetype i = 1; i < words.size(); ++i)
                p->loadLib(words.at(i));
        }
        return new TextOutputNode;
    }
};

/*
 * {% lorem [count] [w|p|b] [random] %}
 * Latin filler text: count words (w), paragraphs in <p> elements (p), or
 * plain paragraphs separated by a blank line (b, the default); one unless
 * counted. Unless random is given, the text begins with the classic «Lorem
 * ipsum» paragraph or its first words; the rest is random. Counts above
 * 10000 are cut to 10000, so that no template can ask for more text than
 * memory holds. The least that many words or paragraphs take (a word of
 * two letters and a blank, a paragraph of three such words, a full stop and
 * a blank line) is checked against the output limit first, and the text is
 * written a paragraph at a time.
 */
class LoremNode : public Node
{
    Q_OBJECT
public:
    enum Method { Words, HtmlParagraphs, Paragraphs };

    LoremNode(const Argument &count, Method method, bool common)
        : m_count(count)
        , m_method(method)
        , m_common(common)
    {
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const qlonglong count = std::min(toInteger(m_count.resolve(c)).value_or(1), maxCount);
        // What the text will take at the least, against the output limit
        // before any of it is made.
        if (count > 0)
            stream->checkOutputSize(m_method == Words ? 3 * count - 1 : 11 * count - 2);
        if (m_method == Words) {
            *stream << words(count, m_common);
            return;
        }
        // Paragraph by paragraph, so that an output limit stops the text
        // before more of it is made.
        for (qlonglong i = 0; i < count; ++i) {
            const QString text = m_common && i == 0 ? commonParagraph() : randomParagraph();
            if (i > 0)
                *stream << QStringLiteral("\n\n");
            *stream << (m_method == HtmlParagraphs ? QStringLiteral("<p>%1</p>").arg(text) : text);
        }
    }

private:
    static constexpr qlonglong maxCount = 10000;

    static QString commonParagraph()
    {
        return QStringLiteral(
                "Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor "
                "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis "
                "nostrud "
                "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute "
                "irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat "
                "nulla "
                "pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui "
                "officia "
                "deserunt mollit anim id est laborum.");
    }

    // The first words of the common paragraph.
    static QStringList commonWords()
    {
        return QStringList {QStringLiteral("lorem"),       QStringLiteral("ipsum"),
                            QStringLiteral("dolor"),       QStringLiteral("sit"),
                            QStringLiteral("amet"),        QStringLiteral("consectetur"),
                            QStringLiteral("adipisicing"), QStringLiteral("elit"),
                            QStringLiteral("sed"),         QStringLiteral("do"),
                            QStringLiteral("eiusmod"),     QStringLiteral("tempor"),
                            QStringLiteral("incididunt"),  QStringLiteral("ut"),
                            QStringLiteral("labore"),      QStringLiteral("et"),
                            QStringLiteral("dolore"),      QStringLiteral("magna"),
                            QStringLiteral("aliqua")};
    }

    // The vocabulary of random text: the words of the passage of Cicero's
    // De finibus that lorem ipsum descends from.
    static const QStringList &vocabulary()
    {
        static const QStringList words
                = QStringLiteral("sed ut perspiciatis unde omnis iste natus error sit voluptatem "
                                 "accusantium "
                                 "doloremque laudantium totam rem aperiam eaque ipsa quae ab illo "
                                 "inventore "
                                 "veritatis et quasi architecto beatae vitae dicta sunt explicabo "
                                 "nemo enim ipsam "
                                 "quia voluptas aspernatur aut odit fugit consequuntur magni "
                                 "dolores eos qui "
                                 "ratione sequi nesciunt neque porro quisquam est dolorem ipsum "
                                 "dolor amet "
                                 "consectetur adipisci velit non numquam eius modi tempora "
                                 "incidunt labore dolore "
                                 "magnam aliquam quaerat ad minima veniam quis nostrum "
                                 "exercitationem ullam "
                                 "corporis suscipit laboriosam nisi aliquid ex ea commodi "
                                 "consequatur autem vel "
                                 "eum iure reprehenderit in voluptate esse quam nihil molestiae "
                                 "illum fugiat quo "
                                 "nulla pariatur")
                          .split(QLatin1Char(' '));
        return words;
    }

    static int randomBetween(int lowest, int highest)
    {
        return QRandomGenerator::global()->bounded(lowest, highest + 1);
    }

    // count different words of the vocabulary, in random order.
    static QStringList sample(qsizetype count)
    {
        QStringList words = vocabulary();
        count = std::min(count, words.size());
        for (qsizetype i = 0; i < count; ++i)
            words.swapItemsAt(i, i + QRandomGenerator::global()->bounded(words.size() - i));
        return words.mid(0, count);
    }

    static QString randomSentence()
    {
        QStringList sections;
        const int sectionCount = randomBetween(1, 5);
        for (int i = 0; i < sectionCount; ++i)
            sections.append(sample(randomBetween(3, 12)).join(QLatin1Char(' ')));
        QString sentence = sections.join(QLatin1String(", "));
        sentence[0] = sentence.at(0).toUpper();
        return sentence + (randomBetween(0, 1) ? QLatin1Char('?') : QLatin1Char('.'));
    }

    static QString randomParagraph()
    {
        QStringList sentences;
        const int sentenceCount = randomBetween(1, 4);
        for (int i = 0; i < sentenceCount; ++i)
            sentences.append(randomSentence());
        return sentences.join(QLatin1Char(' '));
    }

    // The common words first, cut to count (a negative count drops words
    // from the end, as a Python slice does); then random words as needed.
    static QString words(qlonglong count, bool common)
    {
        QStringList words = common ? commonWords() : QStringList();
        if (count > words.size()) {
            count -= words.size();
            while (count > 0) {
                const qsizetype taken = std::min<qlonglong>(count, vocabulary().size());
                words.append(sample(taken));
                count -= taken;
            }
        } else {
            words = words.mid(0, count >= 0 ? count : std::max<qlonglong>(0, words.size() + count));
        }
        return words.join(QLatin1Char(' '));
    }

    Argument m_count;
    Method m_method;
    bool m_common;
};

class LoremFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        QStringList words = smartSplit(tagContent);
        const QString tag = words.first();
        const bool common = words.last() != QLatin1String("random");
        if (!common)
            words.removeLast();
        LoremNode::Method method = LoremNode::Paragraphs;
        if (words.last() == QLatin1String("w") || words.last() == QLatin1String("p")
            || words.last() == QLatin1String("b")) {
            const QString letter = words.takeLast();
            method = letter == QLatin1String("w")  ? LoremNode::Words
                    : letter == QLatin1String("p") ? LoremNode::HtmlParagraphs
                                                   : LoremNode::Paragraphs;
        }
        const QString count = words.size() > 1 ? words.takeLast() : QStringLiteral("1");
        const Argument countArgument(count, p);
        if (words.size() != 1)
            throwSyntaxError(QStringLiteral("Incorrect format for '%1' tag").arg(tag));
        return new LoremNode(countArgument, method, common);
    }
};

/*
 * {% now "format" [as name] %}
 * The current local date and time in Django's date format characters, or
 * in a named format such as "SHORT_DATE_FORMAT", with the names of months
 * and days of the context's locale, if it has one; an empty format means
 * DATE_FORMAT. The text is written as it is; with a name it is stored in
 * the innermost scope instead.
 */
class NowNode : public Node
{
    Q_OBJECT
public:
    NowNode(const QString &format, const QString &name)
        : m_format(PluginSupport::DateFormat::namedFormat(
                format.isEmpty() ? QStringLiteral("DATE_FORMAT") : format))
        , m_name(name)
    {
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const QString now = PluginSupport::DateFormat(QDateTime::currentDateTime())
                                    .format(m_format, PluginSupport::DateNames::of(c))
                                    .value_or(QString());
        if (m_name.isEmpty())
            *stream << now;
        else
            c->insert(m_name, now);
    }

private:
    QString m_format;
    QString m_name;
};

class NowFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *) const override
    {
        QStringList words = smartSplit(tagContent);
        QString name;
        if (words.size() == 4 && words.at(2) == QLatin1String("as")) {
            name = words.takeLast();
            words.removeLast();
        }
        if (words.size() != 2)
            throwSyntaxError(QStringLiteral("'now' statement takes one argument"));
        // The format is the argument without its first and last character,
        // its quotes.
        const QString &format = words.at(1);
        return new NowNode(format.mid(1, format.size() - 2), name);
    }
};

/*
 * {% widthratio value maximum width [as name] %}
 * value / maximum × width, rounded to the nearest integer (halves to even),
 * for bar charts. A value or maximum that is not a number gives nothing, a
 * maximum of 0 gives 0; a width that is not an integer fails the render.
 * A ratio that is infinite or beyond the 64-bit integers gives nothing.
 * With a name the result is stored in the innermost scope instead.
 */
class WidthRatioNode : public Node
{
    Q_OBJECT
public:
    WidthRatioNode(const Argument &value, const Argument &maximum, const Argument &width,
                   const QString &name)
        : m_value(value)
        , m_maximum(maximum)
        , m_width(width)
        , m_name(name)
    {
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const std::optional<double> value = toFloat(m_value.resolve(c));
        const std::optional<double> maximum = toFloat(m_maximum.resolve(c));
        const std::optional<qlonglong> width = toInteger(m_width.resolve(c));
        if (!width)
            throw Exception(SyntaxError,
                            QStringLiteral("widthratio final argument must be a number"));

        const QString result = ratio(value, maximum, *width);
        if (m_name.isEmpty())
            *stream << result;
        else
            c->insert(m_name, result);
    }

private:
    static QString ratio(std::optional<double> value, std::optional<double> maximum,
                         qlonglong width)
    {
        if (!value || !maximum)
            return {};
        if (*maximum == 0.0)
            return QStringLiteral("0");
        // nearbyint rounds halves to even in the default rounding mode, as
        // Python's round() does; adding 0.0 turns a negative zero into 0.
        const double rounded = std::nearbyint(*value / *maximum * static_cast<double>(width)) + 0.0;
        // Like an infinite ratio, one beyond the 64-bit integers is no width.
        if (!std::isfinite(rounded) || std::fabs(rounded) >= 0x1p63)
            return {};
        return QString::number(qlonglong(rounded));
    }

    Argument m_value;
    Argument m_maximum;
    Argument m_width;
    QString m_name;
};

class WidthRatioFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        QString name;
        if (words.size() == 6) {
            if (words.at(4) != QLatin1String("as"))
                throwSyntaxError(
                        QStringLiteral("Invalid syntax in widthratio tag. Expecting 'as' keyword"));
            name = words.at(5);
        } else if (words.size() != 4) {
            throwSyntaxError(QStringLiteral("widthratio takes at least three arguments"));
        }
        return new WidthRatioNode(Argument(words.at(1), p), Argument(words.at(2), p),
                                  Argument(words.at(3), p), name);
    }
};

} // namespace

void addTextTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("comment"), new CommentFactory);
    factories.insert(QStringLiteral("firstof"), new FirstOfFactory);
    factories.insert(QStringLiteral("load"), new LoadFactory);
    factories.insert(QStringLiteral("lorem"), new LoremFactory);
    factories.insert(QStringLiteral("now"), new NowFactory);
    factories.insert(QStringLiteral("templatetag"), new TemplateTagFactory);
    factories.insert(QStringLiteral("verbatim"), new VerbatimFactory);
    factories.insert(QStringLiteral("widthratio"), new WidthRatioFactory);
}

} // namespace Torvo::DefaultTags

#include "texttags.moc"
