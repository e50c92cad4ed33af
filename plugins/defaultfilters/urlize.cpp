// SPDX-License-Identifier: MIT
// urlize and urlizetrunc: links for the URLs and e-mail addresses in text.

#include "filters_p.h"
#include "values_p.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qurl.h>

namespace Torvo::DefaultFilters {

namespace {

constexpr qsizetype maxUrlLength = 2048;

// The character references that links in text commonly hold; others stay.
QString unescapeEntities(const QString &text)
{
    static const QRegularExpression reference(
            QStringLiteral("&(#[0-9]+;?|#[xX][0-9a-fA-F]+;?|[A-Za-z][A-Za-z0-9]{0,31};?)"));
    static const QHash<QString, QString> named = {
            {QStringLiteral("amp"), QStringLiteral("&")},
            {QStringLiteral("lt"), QStringLiteral("<")},
            {QStringLiteral("gt"), QStringLiteral(">")},
            {QStringLiteral("quot"), QStringLiteral("\"")},
            {QStringLiteral("apos"), QStringLiteral("'")},
            {QStringLiteral("nbsp"), QString(QChar(0xa0))},
    };
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString name = match.captured(1);
        const bool terminated = name.endsWith(QLatin1Char(';'));
        if (terminated)
            name.chop(1);
        QString replacement;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1
                    && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            bool ok = false;
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
                const char32_t c = char32_t(code);
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (terminated || name.size() <= 4) {
            replacement = named.value(name);
        }
        if (replacement.isNull())
            continue;
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += replacement;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// Python's slicing: a negative index counts from the end, and indices past
// either end are clamped.
QString pySlice(const QString &text, qsizetype from, qsizetype to)
{
    const qsizetype n = text.size();
    const auto index = [n](qsizetype i) { return std::clamp<qsizetype>(i < 0 ? i + n : i, 0, n); };
    const qsizetype start = index(from);
    const qsizetype end = index(to);
    return end > start ? text.mid(start, end - start) : QString();
}

struct WordParts
{
    QString lead;
    QString middle;
    QString trail;
};

/*
 * Moves opening brackets at the start to lead, closing brackets at the end
 * (when unbalanced) and trailing punctuation ".,:;!" to trail, until the
 * middle stops changing. Punctuation is judged on the unescaped text, so
 * that the ";" of an entity is not taken for punctuation.
 */
WordParts trimPunctuation(const QString &word)
{
    static const std::array<std::pair<QChar, QChar>, 2> wrapping
            = {{{QLatin1Char('('), QLatin1Char(')')}, {QLatin1Char('['), QLatin1Char(']')}}};
    static const QLatin1String trailing(".,:;!");

    WordParts parts {QString(), word, QString()};
    bool trimmed = true;
    while (trimmed) {
        trimmed = false;
        for (const auto &[opening, closing] : wrapping) {
            if (parts.middle.startsWith(opening)) {
                parts.middle.remove(0, 1);
                parts.lead += opening;
                trimmed = true;
            }
            if (parts.middle.endsWith(closing)
                && parts.middle.count(closing) == parts.middle.count(opening) + 1) {
                parts.middle.chop(1);
                parts.trail.prepend(closing);
                trimmed = true;
            }
        }
        const QString unescaped = unescapeEntities(parts.middle);
        qsizetype strippedLength = unescaped.size();
        while (strippedLength > 0 && trailing.contains(unescaped.at(strippedLength - 1)))
            --strippedLength;
        if (strippedLength != unescaped.size()) {
            // The lengths of the unescaped text index the escaped one, as
            // Django does.
            parts.trail.prepend(pySlice(parts.middle, strippedLength, parts.middle.size()));
            parts.middle = pySlice(parts.middle, 0, strippedLength - unescaped.size());
            trimmed = true;
        }
    }
    return parts;
}

bool isEmailSimple(const QString &value)
{
    if (!value.contains(QLatin1Char('@')) || value.startsWith(QLatin1Char('@'))
        || value.endsWith(QLatin1Char('@')))
        return false;
    const QStringList parts = value.split(QLatin1Char('@'));
    if (parts.size() != 2)
        return false;
    const QString &domain = parts.at(1);
    return domain.size() <= 63 && domain.contains(QLatin1Char('.'))
            && !domain.startsWith(QLatin1Char('.'));
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

/*
 * A host name in ASCII form (IDNA): labels with other characters become
 * "xn--" labels. No result for an empty or overlong label.
 */
std::optional<QString> asciiDomain(const QString &domain)
{
    if (isAscii(domain)) {
        const QStringList labels = domain.split(QLatin1Char('.'));
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels.at(i).isEmpty() || labels.at(i).size() > 63)
                return std::nullopt;
        }
        if (labels.last().size() > 63)
            return std::nullopt;
        return domain;
    }
    static const QRegularExpression dots(QStringLiteral("[.\\x{3002}\\x{ff0e}\\x{ff61}]"));
    QStringList labels = domain.split(dots);
    const bool trailingDot = labels.size() > 1 && labels.last().isEmpty();
    if (trailingDot)
        labels.removeLast();
    for (QString &label : labels) {
        if (!isAscii(label)) {
            label = QString::fromLatin1(QUrl::toAce(label));
        }
        if (label.isEmpty() || label.size() > 63)
            return std::nullopt;
    }
    return labels.join(QLatin1Char('.')) + (trailingDot ? QStringLiteral(".") : QString());
}

QString unquoteQuote(const QString &segment)
{
    return percentEncode(percentDecode(segment), u"!$&'()*+,;=:/?#[]@~");
}

// Python's quote_plus(): blanks become "+", everything else but letters,
// digits and "_.-~" is percent-encoded.
QString quotePlus(const QString &text)
{
    return percentEncode(text, u" ").replace(QLatin1Char(' '), QLatin1Char('+'));
}

// The query with each name and value decoded and encoded again.
QString requoteQuery(const QString &query)
{
    QStringList pairs;
    for (const QString &field : query.split(QLatin1Char('&'))) {
        if (field.isEmpty())
            continue;
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        QString name = equals < 0 ? field : field.left(equals);
        QString value = equals < 0 ? QString() : field.mid(equals + 1);
        name = percentDecode(percentDecode(name.replace(QLatin1Char('+'), QLatin1Char(' '))));
        value = percentDecode(percentDecode(value.replace(QLatin1Char('+'), QLatin1Char(' '))));
        pairs.append(quotePlus(name) + QLatin1Char('=') + quotePlus(value));
    }
    return pairs.join(QLatin1Char('&'));
}

/*
 * Quotes a URL unless it already is: the host in ASCII form, path and
 * fragment decoded and encoded again, each query field likewise. A URL
 * that cannot be taken apart is decoded and encoded as a whole.
 */
QString smartUrlQuote(QString url)
{
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QString scheme;
    QString rest = url;
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon > 0 && url.at(0).unicode() < 0x80 && url.at(0).isLetter()) {
        const QStringView candidate = QStringView(url).left(colon);
        const bool valid = std::all_of(candidate.begin(), candidate.end(), [](QChar c) {
            return c.unicode() < 0x80
                    && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-')
                        || c == QLatin1Char('.'));
        });
        if (valid) {
            scheme = candidate.toString().toLower();
            rest = url.mid(colon + 1);
        }
    }
    QString netloc;
    if (rest.startsWith(QLatin1String("//"))) {
        qsizetype end = rest.size();
        for (const QChar delimiter : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = rest.indexOf(delimiter, 2);
            if (at >= 0)
                end = std::min(end, at);
        }
        netloc = rest.mid(2, end - 2);
        rest = rest.mid(end);
        if (netloc.contains(QLatin1Char('[')) != netloc.contains(QLatin1Char(']')))
            return unquoteQuote(url);
    }
    QString fragment;
    QString query;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }

    const std::optional<QString> host = asciiDomain(netloc);
    if (!host)
        return unquoteQuote(url);
    if (!query.isEmpty())
        query = requoteQuery(query);
    QString path = unquoteQuote(rest);
    fragment = unquoteQuote(fragment);

    static const QStringList schemesWithHost = {QString(),
                                                QStringLiteral("ftp"),
                                                QStringLiteral("http"),
                                                QStringLiteral("gopher"),
                                                QStringLiteral("nntp"),
                                                QStringLiteral("telnet"),
                                                QStringLiteral("imap"),
                                                QStringLiteral("wais"),
                                                QStringLiteral("file"),
                                                QStringLiteral("mms"),
                                                QStringLiteral("https"),
                                                QStringLiteral("shttp"),
                                                QStringLiteral("snews"),
                                                QStringLiteral("prospero"),
                                                QStringLiteral("rtsp"),
                                                QStringLiteral("rtspu"),
                                                QStringLiteral("rsync"),
                                                QStringLiteral("svn"),
                                                QStringLiteral("svn+ssh"),
                                                QStringLiteral("sftp"),
                                                QStringLiteral("nfs"),
                                                QStringLiteral("git"),
                                                QStringLiteral("git+ssh"),
                                                QStringLiteral("ws"),
                                                QStringLiteral("wss")};
    QString result = path;
    if (!host->isEmpty()
        || (!scheme.isEmpty() && schemesWithHost.contains(scheme)
            && !path.startsWith(QLatin1String("//")))) {
        if (!result.isEmpty() && !result.startsWith(QLatin1Char('/')))
            result.prepend(QLatin1Char('/'));
        result = QLatin1String("//") + *host + result;
    }
    if (!scheme.isEmpty())
        result = scheme + QLatin1Char(':') + result;
    if (!query.isEmpty())
        result += QLatin1Char('?') + query;
    if (!fragment.isEmpty())
        result += QLatin1Char('#') + fragment;
    return result;
}

/*
 * Text split into words at runs of whitespace, quotes and angle brackets;
 * the words that look like URLs (http://..., https://..., www...., or a
 * name ending in .com, .edu, .gov, .int, .mil, .net or .org) or like e-mail
 * addresses become links with rel="nofollow" (not for mailto links). Link
 * text longer than the limit is cut to limit - 1 characters and an ellipsis.
 *
 * Unless the input is safe, auto-escaping escapes all text around and in
 * the links; the href is always escaped.
 */
QString urlizeText(const Filter &filter, const SafeString &input, std::optional<qlonglong> limit,
                   bool autoescape)
{
    static const QRegularExpression separator(QStringLiteral("[\\s<>\"']+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression simpleUrl(
            QStringLiteral("^https?://\\[?\\w"),
            QRegularExpression::CaseInsensitiveOption
                    | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression simpleUrl2(
            QStringLiteral("^www\\.|^(?!http)\\w[^@]+\\.(com|edu|gov|int|mil|net|org)($|/.*)$"),
            QRegularExpression::CaseInsensitiveOption
                    | QRegularExpression::UseUnicodePropertiesOption);

    const bool safeInput = input.isSafe();
    const QString &text = input.nested();
    const auto escape = [&](const QString &s) {
        return s.isEmpty() ? s : QString(filter.escape(s).nested());
    };
    const auto trimUrl = [&](const QString &url) {
        if (!limit || characterCount(url) <= *limit)
            return url;
        return characters(url).mid(0, qsizetype(std::max<qlonglong>(0, *limit - 1))).join(QString())
                + QChar(0x2026);
    };
    // A word that is not made a link.
    const auto plain
            = [&](const QString &word) { return !safeInput && autoescape ? escape(word) : word; };

    QString result;
    const auto processWord = [&](const QString &word) {
        if (!word.contains(QLatin1Char('.')) && !word.contains(QLatin1Char('@'))
            && !word.contains(QLatin1Char(':'))) {
            result += plain(word);
            return;
        }
        WordParts parts = trimPunctuation(word);
        QString url;
        QString nofollow = QStringLiteral(" rel=\"nofollow\"");
        if (parts.middle.size() <= maxUrlLength && simpleUrl.match(parts.middle).hasMatch()) {
            url = smartUrlQuote(unescapeEntities(parts.middle));
        } else if (parts.middle.size() <= maxUrlLength
                   && simpleUrl2.match(parts.middle).hasMatch()) {
            url = smartUrlQuote(QLatin1String("http://") + unescapeEntities(parts.middle));
        } else if (!parts.middle.contains(QLatin1Char(':')) && isEmailSimple(parts.middle)) {
            const qsizetype at = parts.middle.lastIndexOf(QLatin1Char('@'));
            const std::optional<QString> domain = asciiDomain(parts.middle.mid(at + 1));
            if (!domain) {
                // Left exactly as it was written.
                result += word;
                return;
            }
            url = QLatin1String("mailto:") + parts.middle.left(at) + QLatin1Char('@') + *domain;
            nofollow.clear();
        }
        if (url.isEmpty()) {
            result += plain(word);
            return;
        }
        QString trimmed = trimUrl(parts.middle);
        if (autoescape && !safeInput) {
            parts.lead = escape(parts.lead);
            parts.trail = escape(parts.trail);
            trimmed = escape(trimmed);
        }
        result += parts.lead + QLatin1String("<a href=\"") + escape(url) + QLatin1Char('"')
                + nofollow + QLatin1Char('>') + trimmed + QLatin1String("</a>") + parts.trail;
    };

    qsizetype last = 0;
    QRegularExpressionMatchIterator separators = separator.globalMatch(text);
    while (separators.hasNext()) {
        const QRegularExpressionMatch match = separators.next();
        processWord(text.mid(last, match.capturedStart() - last));
        result += plain(match.captured());
        last = match.capturedEnd();
    }
    processWord(text.mid(last));
    return result;
}

} // namespace

QVariant urlize(const Filter &filter, const QVariant &input, const QVariant &, bool autoescape)
{
    return QVariant::fromValue(SafeString(urlizeText(filter, text(input), std::nullopt, autoescape),
                                          SafeString::IsSafe));
}

// As urlize, with link texts cut to the length in the argument; an
// argument that is not a number leaves the input as it is.
QVariant urlizetrunc(const Filter &filter, const QVariant &input, const QVariant &argument,
                     bool autoescape)
{
    const std::optional<qlonglong> limit = toInteger(argument);
    if (!limit)
        return input;
    return QVariant::fromValue(
            SafeString(urlizeText(filter, text(input), limit, autoescape), SafeString::IsSafe));
}

} // namespace Torvo::DefaultFilters
