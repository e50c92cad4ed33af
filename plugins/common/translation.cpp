// SPDX-License-Identifier: MIT
#include "translation.h"
#include "tagsyntax.h"

#include <torvo/exception.h>
#include <torvo/util.h>

#include <QtCore/qhash.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>

namespace Torvo::PluginSupport {

namespace {

// QString::arg numbers markers up to 99.
constexpr int maxMarkerNumber = 99;

/*
 * The options of a tag after its fixed words, taken one by one. An option
 * may be given once.
 */
class TagOptions
{
public:
    // m_seen starts empty and records only words given out by next(), so a repeated option is
    // found, but values taken by value() or through words() are never counted as options.
    explicit TagOptions(QStringList words)
        : m_words(std::move(words))
    { }

    // The next option, or nothing after the last.
    std::optional<QString> next()
    {
        if (m_words.isEmpty())
            return std::nullopt;
        QString option = m_words.takeFirst();
        // For example «as x as y» throws at the second "as", since x was taken as a value and not
        // recorded.
        if (m_seen.contains(option))
            throwSyntaxError(
                    QStringLiteral("The '%1' option was specified more than once.").arg(option));
        m_seen.insert(option);
        return option;
    }

    // The word after an option; throws missing when there is none.
    QString value(const QString &missing)
    {
        if (m_words.isEmpty())
            throwSyntaxError(missing);
        return m_words.takeFirst();
    }

    // The remaining words, for callers that consume several of them in place, as takeAssignments()
    // does for with and count; words removed this way are not recorded in m_seen.
    QStringList &words() { return m_words; }

private:
    QStringList m_words;
    QSet<QString> m_seen;
};

/*
 * Text of the template that translation would read as a place marker: %1
 * to %99 and %L1 ... always, %n and %Ln for a message with a count. Qt has
 * no way to write them as plain text, so the tag refuses them.
 */
void checkNoMarkers(const QString &text, const BlockTranslateTag &tag)
{
    // Only the start of a marker is matched, so %10 or %L12 is caught by its first digit; without
    // count no %n marker is placed in the message, so %n is then accepted as text.
    static const QRegularExpression numbered(QStringLiteral("%L?[0-9]"));
    static const QRegularExpression numberedOrCount(QStringLiteral("%L?[0-9n]"));
    const QRegularExpressionMatch found = (tag.count ? numberedOrCount : numbered).match(text);
    if (found.hasMatch())
        throwSyntaxError(QStringLiteral("The text in '%1' may not contain \"%2\": translation "
                                        "reads it as a place marker")
                                 .arg(tag.tagName, found.captured()));
}

// White space around line breaks becomes one space; the ends are trimmed.
QString trimWhitespace(const QString &text)
{
    static const QRegularExpression aroundLineBreaks(
            QStringLiteral("\\s*\\n\\s*"), QRegularExpression::UseUnicodePropertiesOption);
    // Trimming happens first, so «  a \n   b » gives «a b» and leading or trailing line breaks
    // leave no space behind.
    return text.trimmed().replace(aroundLineBreaks, QStringLiteral(" "));
}

} // namespace

TranslateTag parseTranslateTag(const QStringList &words)
{
    // words must hold at least the tag name: constFirst() is read before the size check.
    const QString &name = words.constFirst();
    if (words.size() < 2)
        throwSyntaxError(QStringLiteral("'%1' takes at least one argument").arg(name));
    TranslateTag tag;
    // The message is kept as written, an expression with its filters still unparsed.
    tag.message = words.at(1);
    TagOptions options(words.mid(2));
    while (const std::optional<QString> option = options.next()) {
        if (*option == QLatin1String("noop")) {
            tag.noop = true;
        } else if (*option == QLatin1String("context")) {
            tag.context = options.value(QStringLiteral("No argument provided to the '%1' tag for "
                                                       "the context option.")
                                                .arg(name));
            // A context of "as" or "noop" means the next option word was taken as its value, so
            // «context as x» throws rather than translating with context "as".
            if (tag.context == QLatin1String("as") || tag.context == QLatin1String("noop"))
                throwSyntaxError(QStringLiteral("Invalid argument '%1' provided to the '%2' tag "
                                                "for the context option")
                                         .arg(tag.context, name));
        } else if (*option == QLatin1String("as")) {
            tag.asName = options.value(
                    QStringLiteral("No argument provided to the '%1' tag for the as option.")
                            .arg(name));
        } else {
            throwSyntaxError(QStringLiteral("Unknown argument for '%1' tag: '%2'. The only "
                                            "options available are 'noop', 'context' \"xxx\", "
                                            "and 'as VAR'.")
                                     .arg(name, *option));
        }
    }
    return tag;
}

BlockTranslateTag parseBlockTranslateTag(const QStringList &words)
{
    BlockTranslateTag tag;
    tag.tagName = words.constFirst();
    TagOptions options(words.mid(1));
    while (const std::optional<QString> option = options.next()) {
        if (*option == QLatin1String("with")) {
            // takeAssignments() removes the assignments from the remaining words in place, so the
            // loop goes on with the word after them.
            tag.with = takeAssignments(options.words());
            if (tag.with.isEmpty())
                throwSyntaxError(QStringLiteral("\"with\" in '%1' tag needs at least one keyword "
                                                "argument.")
                                         .arg(tag.tagName));
        } else if (*option == QLatin1String("count")) {
            const QList<Assignment> count = takeAssignments(options.words());
            // Zero assignments and two or more are both refused; the count variable later becomes
            // the %n marker.
            if (count.size() != 1)
                throwSyntaxError(QStringLiteral("\"count\" in '%1' tag expected exactly one "
                                                "keyword argument.")
                                         .arg(tag.tagName));
            tag.count = count.constFirst();
        } else if (*option == QLatin1String("context")) {
            tag.context = options.value(
                    QStringLiteral("\"context\" in '%1' tag expected exactly one argument.")
                            .arg(tag.tagName));
        } else if (*option == QLatin1String("trimmed")) {
            tag.trimmed = true;
        } else if (*option == QLatin1String("asvar")) {
            tag.asName = options.value(
                    QStringLiteral("No argument provided to the '%1' tag for the asvar option.")
                            .arg(tag.tagName));
        } else {
            throwSyntaxError(QStringLiteral("Unknown argument for '%1' tag: '%2'.")
                                     .arg(tag.tagName, *option));
        }
    }
    return tag;
}

BlockTranslateBody readBlockTranslateBody(const BlockTranslateTag &tag,
                                          const std::function<std::optional<Token>()> &nextToken)
{
    BlockTranslateBody body;
    // form points at the list that receives tokens; it moves to the plural list at most once.
    QList<Token> *form = &body.singular;
    for (std::optional<Token> token = nextToken(); token; token = nextToken()) {
        // Every token that is not a block tag goes into the current form unchecked; blockMessage()
        // reads text tokens as text and all others as variables.
        if (token->type != BlockToken) {
            form->append(*token);
            continue;
        }
        const bool inPlural = form == &body.plural;
        if (token->content == tag.endTag()) {
            // A tag with count that reaches its end tag still in the singular form has no plural
            // and is refused.
            if (tag.count && !inPlural)
                throwSyntaxError(QStringLiteral("'%1' with a count needs a {% plural %} form")
                                         .arg(tag.tagName));
            return body;
        }
        // {% plural %} is accepted only with count and only once: a second one, or one without
        // count, falls through to the error below.
        if (token->content == QLatin1String("plural") && tag.count && !inPlural) {
            form = &body.plural;
            continue;
        }
        throwSyntaxError(QStringLiteral("'%1' doesn't allow other block tags (seen '%2') inside it")
                                 .arg(tag.tagName, token->content));
    }
    // nextToken() ran out before the end tag: the template ends inside the block.
    throw Exception(UnclosedBlockTagError,
                    QStringLiteral("No closing tag found for %1").arg(tag.endTag()));
}

BlockMessage blockMessage(const BlockTranslateTag &tag, const BlockTranslateBody &body)
{
    BlockMessage message;
    // Maps each variable to its marker number; operator[] inserts 0 for a variable not yet seen,
    // which marks it as new.
    QHash<QString, int> numbers;
    const auto marker = [&](const QString &variable) -> QString {
        if (variable.isEmpty())
            throwSyntaxError(QStringLiteral("Empty variable in '%1'").arg(tag.tagName));
        // The count variable always becomes %n and never gets a number or an entry in variables.
        if (tag.count && variable == tag.count->first)
            return QStringLiteral("%n");
        // Both forms share numbers, so a variable in singular and plural has the same marker: «{{
        // a }} and {{ b }} and {{ a }}» gives «%1 and %2 and %1» with variables [a, b].
        int &number = numbers[variable];
        if (number == 0) {
            // The 100th different variable throws, since markers only go up to %99.
            if (message.variables.size() == maxMarkerNumber)
                throwSyntaxError(QStringLiteral("'%1' may hold at most %2 different variables")
                                         .arg(tag.tagName)
                                         .arg(maxMarkerNumber));
            message.variables.append(variable);
            number = int(message.variables.size());
        }
        return QLatin1Char('%') + QString::number(number);
    };
    const auto text = [&](const QList<Token> &tokens) -> QString {
        QString form;
        for (const Token &token : tokens) {
            if (token.type == TextToken) {
                // Each text token is checked on its own, before any marker is added next to it.
                checkNoMarkers(token.content, tag);
                form += token.content;
            } else {
                form += marker(token.content);
            }
        }
        // Trimming is applied to the finished form, after the markers are in place.
        return tag.trimmed ? trimWhitespace(form) : form;
    };
    message.singular = text(body.singular);
    // Without count, plural stays empty even if the body held plural tokens, which
    // readBlockTranslateBody() does not allow.
    if (tag.count)
        message.plural = text(body.plural);
    return message;
}

std::pair<QString, QString> splitSubject(const QString &expression)
{
    // quote is null outside a string literal and holds the opening quote inside one.
    QChar quote;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (!quote.isNull()) {
            // Inside a literal a backslash skips the next character, so in «'it\'s|x'|lower»
            // neither the escaped quote nor the bar inside ends the subject.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('|')) {
            // The first bar outside quotes splits the expression; the rest keeps its bar.
            return {expression.left(i), expression.mid(i)};
        }
    }
    // With no bar outside quotes the whole expression is the subject and the rest is empty.
    return {expression, QString()};
}

// The same test as the one by which a variable becomes a string literal.
std::optional<QString> stringLiteral(const QString &subject)
{
    // Only the first character is tested, so the subject should already be split from its filters
    // by splitSubject().
    if (!subject.startsWith(QLatin1Char('"')) && !subject.startsWith(QLatin1Char('\'')))
        return std::nullopt;
    return unescapeStringLiteral(subject);
}

} // namespace Torvo::PluginSupport
