// SPDX-License-Identifier: MIT
#include "templatestrings.h"

#include "translation.h"

#include <torvo/exception.h>
#include <torvo/tokenizer.h>
#include <torvo/util.h>

#include <optional>

namespace TorvoTool {

namespace {

using namespace Torvo::PluginSupport;

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Just past the quoted section that starts at i; the end of the text when
// it does not close.
qsizetype quotedEnd(const QString &text, qsizetype i)
{
    const QChar quote = text.at(i);
    // A backslash skips the character after it, so the escaped quote in "a\"b" does not end the
    // section.
    for (++i; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == quote)
            return i + 1;
    }
    // An unclosed quote runs to the end of the text, so callers that resume at the returned index
    // stop scanning.
    return text.size();
}

// Whether the _ at i begins a name of its own rather than ending another.
bool startsName(const QString &text, qsizetype i)
{
    if (i == 0)
        return true;
    const QChar before = text.at(i - 1);
    // A letter, digit, _ or . before the _ makes it part of another name, as in my_("x") or
    // obj._("x"), which are not markers.
    return !before.isLetterOrNumber() && before != QLatin1Char('_') && before != QLatin1Char('.');
}

/*
 * The texts of the string literals wrapped in _( ) in the content of a
 * variable or tag, in order: «_("a")», «x|default:_('b')». Quoted sections
 * are passed over, so a _( inside a string is text.
 */
QStringList localizedLiterals(const QString &content)
{
    QStringList found;
    for (qsizetype i = 0; i < content.size();) {
        // Quoted sections are skipped whole before any marker test, so a _(" inside a string stays
        // text.
        if (isQuote(content.at(i))) {
            i = quotedEnd(content, i);
            continue;
        }
        // The quote must follow the ( directly: _( "a") is not taken.
        const bool opens = content.at(i) == QLatin1Char('_') && i + 2 < content.size()
                && content.at(i + 1) == QLatin1Char('(') && isQuote(content.at(i + 2))
                && startsName(content, i);
        if (!opens) {
            ++i;
            continue;
        }
        const qsizetype end = quotedEnd(content, i + 2);
        // Only a literal closed directly by ) is taken. For _("a") the quote at 2 closes at 4, end
        // is 5 and content[5] is ')', so mid(2, 3) gives "a" in quotes to unescape; _("a"|upper)
        // is passed over.
        if (end < content.size() && content.at(end) == QLatin1Char(')'))
            found.append(Torvo::unescapeStringLiteral(content.mid(i + 2, end - i - 2)));
        i = end;
    }
    return found;
}

// The text of a literal expression without filters; nothing for others.
std::optional<QString> literalExpression(const QString &expression)
{
    // Any filter rules out a plain literal; stringLiteral decides for the subject.
    const auto [subject, filters] = splitSubject(expression);
    if (!filters.isEmpty())
        return std::nullopt;
    return stringLiteral(subject);
}

class TemplateReader
{
public:
    TemplateReader(const QString &text, Torvo::Trimming trimming)
        : m_tokens(Torvo::tokenize(text, trimming))
    { }

    TemplateStrings read()
    {
        // readToken may itself consume further tokens through next() (skipPast, a blocktranslate
        // body), so this loop resumes after them.
        while (const std::optional<Torvo::Token> token = next()) {
            try {
                readToken(*token);
            } catch (const Torvo::Exception &e) {
                // A malformed tag becomes an error on its line and reading goes on with the next
                // token, so one bad tag does not hide later strings.
                m_result.problems.append({lineOf(*token), e.message(), true});
            }
        }
        return m_result;
    }

private:
    std::optional<Torvo::Token> next()
    {
        if (m_next == m_tokens.size())
            return std::nullopt;
        return m_tokens.at(m_next++);
    }

    static int lineOf(const Torvo::Token &token) { return token.lineNumber + 1; }

    void readToken(const Torvo::Token &token)
    {
        if (token.type == Torvo::VariableToken) {
            addLiterals(token);
            return;
        }
        // The empty check comes before words.constFirst() below.
        if (token.type != Torvo::BlockToken || token.content.isEmpty())
            return;
        const QStringList words = Torvo::smartSplit(token.content);
        const QString &tag = words.constFirst();
        if (tag == QLatin1String("comment")) {
            skipPast(QStringLiteral("endcomment"));
            return;
        }
        if (tag == QLatin1String("verbatim")) {
            // The end tag repeats the whole content, so {% verbatim foo %} ends only at {%
            // endverbatim foo %}.
            skipPast(QStringLiteral("end") + token.content);
            return;
        }
        // Translation tags also have their _() literals collected before their own message is
        // read.
        addLiterals(token);
        if (tag == QLatin1String("translate") || tag == QLatin1String("trans"))
            readTranslate(token, words);
        else if (tag == QLatin1String("blocktranslate") || tag == QLatin1String("blocktrans"))
            readBlockTranslate(token, words);
    }

    void addLiterals(const Torvo::Token &token)
    {
        for (const QString &literal : localizedLiterals(token.content))
            m_result.strings.append({literal, QString(), false, QString(), lineOf(token)});
    }

    // The context of a tag as a disambiguation, or nothing (with a note)
    // when it is not a string literal.
    std::optional<QString> disambiguation(const Torvo::Token &token, const QString &tag,
                                          const QString &context)
    {
        // No context gives an empty disambiguation rather than nothing, so the string is still
        // recorded.
        if (context.isEmpty())
            return QString();
        std::optional<QString> text = literalExpression(context);
        // A non-literal context is noted as a non-error problem and yields nothing, which makes
        // the caller drop the string.
        if (!text)
            m_result.problems.append(
                    {lineOf(token),
                     QStringLiteral("'%1' left out: its context %2 is not a string literal")
                             .arg(tag, context),
                     false});
        return text;
    }

    void readTranslate(const Torvo::Token &token, const QStringList &words)
    {
        const TranslateTag tag = parseTranslateTag(words);
        const std::optional<QString> message = stringLiteral(splitSubject(tag.message).first);
        // A message that is not a literal is dropped without a problem.
        if (!message)
            return;
        if (const std::optional<QString> context
            = disambiguation(token, words.constFirst(), tag.context))
            m_result.strings.append({*message, *context, false, QString(), lineOf(token)});
    }

    void readBlockTranslate(const Torvo::Token &token, const QStringList &words)
    {
        const BlockTranslateTag tag = parseBlockTranslateTag(words);
        // The body is read through next(), so its tokens are consumed here and are not read again
        // as top-level tokens.
        const BlockTranslateBody body = readBlockTranslateBody(tag, [this] { return next(); });
        const BlockMessage message = blockMessage(tag, body);
        if (const std::optional<QString> context = disambiguation(token, tag.tagName, tag.context))
            m_result.strings.append({message.singular, *context, tag.count.has_value(),
                                     message.plural, lineOf(token)});
    }

    // Drops the tokens up to and including the block tag with that content.
    void skipPast(const QString &endTag)
    {
        while (const std::optional<Torvo::Token> token = next()) {
            // Without the end tag, every remaining token is dropped.
            if (token->type == Torvo::BlockToken && token->content == endTag)
                return;
        }
    }

    QList<Torvo::Token> m_tokens;
    qsizetype m_next = 0;
    TemplateStrings m_result;
};

} // namespace

TemplateStrings translatableStrings(const QString &templateText, Torvo::Trimming trimming)
{
    // A fresh reader per call, so tokens, position and results are never shared between texts.
    return TemplateReader(templateText, trimming).read();
}

} // namespace TorvoTool
