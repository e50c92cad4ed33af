// SPDX-License-Identifier: MIT
// urlize and urlizetrunc: links for the URLs and e-mail addresses in text.

#include "filters_p.h"
#include "values_p.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qurl.h>

namespace Torvo::DefaultFilters {

namespace {

constexpr qsizetype maxUrlLength = 2048;

/*
 * A character reference at the start of text, as links in text commonly
 * hold them:
 *
 *   &#NNN;  &#xHHH;   a code point (the ";" may be missing)
 *   &name;            amp, lt, gt, quot, apos, nbsp; without the ";" only
 *                     when the name has at most four characters
 *
 * length is what the reference covers (0 when text does not begin with
 * one); replacement is null when it is kept as written. A reference never
 * holds a second "&", so the references of a text are independent.
 */
struct Reference
{
    qsizetype length = 0;
    QString replacement;
};

Reference referenceAt(QStringView text)
{
    static const QHash<QString, QString> named = {
            {QStringLiteral("amp"), QStringLiteral("&")},
            {QStringLiteral("lt"), QStringLiteral("<")},
            {QStringLiteral("gt"), QStringLiteral(">")},
            {QStringLiteral("quot"), QStringLiteral("\"")},
            {QStringLiteral("apos"), QStringLiteral("'")},
            {QStringLiteral("nbsp"), QString(QChar(0xa0))},
    };
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto isHexDigit = [&](QChar c) {
        return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    const auto isLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    const auto run = [&](qsizetype from, qsizetype most, auto accepts) {
        qsizetype end = from;
        while (end < text.size() && end - from < most && accepts(text.at(end)))
            ++end;
        return end;
    };
    const auto withSemicolon = [&](qsizetype end) {
        return end < text.size() && text.at(end) == QLatin1Char(';') ? end + 1 : end;
    };
    constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();

    Reference reference;
    if (text.size() < 2 || text.at(0) != QLatin1Char('&'))
        return reference;
    if (text.at(1) == QLatin1Char('#')) {
        if (text.size() < 3)
            return reference;
        const bool hex = !isDigit(text.at(2))
                && (text.at(2) == QLatin1Char('x') || text.at(2) == QLatin1Char('X'));
        const qsizetype digitsStart = hex ? 3 : 2;
        const qsizetype digitsEnd = hex ? run(digitsStart, unbounded, isHexDigit)
                                        : run(digitsStart, unbounded, isDigit);
        if (digitsEnd == digitsStart)
            return reference;
        reference.length = withSemicolon(digitsEnd);
        bool ok = false;
        const uint code = text.mid(digitsStart, digitsEnd - digitsStart).toUInt(&ok, hex ? 16 : 10);
        if (ok && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
            const char32_t c = char32_t(code);
            reference.replacement = QString::fromUcs4(&c, 1);
        }
        return reference;
    }
    if (!isLetter(text.at(1)))
        return reference;
    const qsizetype nameEnd = run(2, 31, [&](QChar c) { return isLetter(c) || isDigit(c); });
    reference.length = withSemicolon(nameEnd);
    if (reference.length > nameEnd || nameEnd - 1 <= 4)
        reference.replacement = named.value(text.mid(1, nameEnd - 1).toString());
    return reference;
}

// The character references that links in text commonly hold; others stay.
QString unescapeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0;
         at = text.indexOf(QLatin1Char('&'), at + 1)) {
        const Reference reference = referenceAt(QStringView(text).mid(at));
        if (reference.replacement.isNull())
            continue;
        result += QStringView(text).mid(last, at - last);
        result += reference.replacement;
        last = at + reference.length;
    }
    result += QStringView(text).mid(last);
    return result;
}

struct WordParts
{
    QString lead;
    QString middle;
    QString trail;
};

bool isTrailingPunctuation(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(':')
            || c == QLatin1Char(';') || c == QLatin1Char('!');
}

/*
 * The middle of a word while its punctuation is trimmed: a window
 * [begin, end) on the word, with the count of each bracket inside, and
 * the word cut into pieces at its "&"s, each piece unescaped on its own
 * (a reference never holds an "&", so that is the unescaping of the
 * whole). Only the piece the end falls in is unescaped again as the end
 * moves; so each step costs what it trims, not the length of the word.
 */
class Middle
{
public:
    explicit Middle(const QString &word)
        : m_word(word)
        , m_end(word.size())
    {
        for (const QChar c : word)
            count(c, 1);
        qsizetype unescapedBefore = 0;
        for (qsizetype start = 0; start < word.size();) {
            qsizetype next = word.indexOf(QLatin1Char('&'), start + 1);
            if (next < 0)
                next = word.size();
            const QStringView text = QStringView(word).mid(start, next - start);
            const Piece piece {start, next, referenceAt(text), unescapedBefore};
            unescapedBefore += next - start - piece.reference.length
                    + headOf(piece.start, piece.reference).size();
            m_pieces.append(piece);
            start = next;
        }
    }

    [[nodiscard]] bool startsWith(QChar c) const
    {
        return m_begin < m_end && m_word.at(m_begin) == c;
    }
    [[nodiscard]] bool endsWith(QChar c) const
    {
        return m_begin < m_end && m_word.at(m_end - 1) == c;
    }
    [[nodiscard]] qsizetype countOf(QChar c) const
    {
        const qsizetype index = bracketIndex(c);
        return index < 0 ? 0 : m_brackets[index];
    }
    [[nodiscard]] qsizetype size() const { return m_end - m_begin; }
    [[nodiscard]] QString text() const { return m_word.mid(m_begin, size()); }
    [[nodiscard]] QStringView slice(qsizetype from, qsizetype to) const
    {
        return QStringView(m_word).mid(m_begin + from, to - from);
    }

    void dropFirst()
    {
        count(m_word.at(m_begin), -1);
        ++m_begin;
    }

    void dropLast(qsizetype n)
    {
        for (qsizetype i = m_end - n; i < m_end; ++i)
            count(m_word.at(i), -1);
        m_end -= n;
    }

    /*
     * The length of the unescaped middle, and how many characters at its
     * end are trailing punctuation. Openings trimmed at the start are
     * plain characters of the first piece.
     */
    [[nodiscard]] std::pair<qsizetype, qsizetype> unescapedLengthAndPunctuation() const
    {
        if (size() == 0)
            return {0, 0};
        qsizetype last = m_pieces.size() - 1;
        while (m_pieces.at(last).start >= m_end)
            --last;
        const Piece &piece = m_pieces.at(last);
        // The reference that opens the piece changes only where the end
        // cuts into it.
        const Reference reference = m_end >= piece.start + piece.reference.length
                ? piece.reference
                : referenceAt(QStringView(m_word).mid(piece.start, m_end - piece.start));
        const QStringView head = headOf(piece.start, reference);
        const qsizetype literalStart = piece.start + reference.length;
        const qsizetype length = piece.unescapedBefore - m_begin + head.size() + m_end - literalStart;

        // Backwards through the unescaped text: the plain rest of the last
        // piece, its reference, then whole earlier pieces.
        qsizetype punctuation = 0;
        const auto countBack = [&punctuation](QStringView text) {
            qsizetype i = text.size();
            while (i > 0 && isTrailingPunctuation(text.at(i - 1)))
                --i;
            punctuation += text.size() - i;
            return i == 0;
        };
        const qsizetype plainStart = std::max(literalStart, m_begin);
        if (!countBack(QStringView(m_word).mid(plainStart, m_end - plainStart)) || !countBack(head))
            return {length, punctuation};
        for (qsizetype i = last - 1; i >= 0; --i) {
            const Piece &earlier = m_pieces.at(i);
            const qsizetype start = std::max(earlier.start + earlier.reference.length, m_begin);
            if (!countBack(QStringView(m_word).mid(start, earlier.end - start))
                || !countBack(headOf(earlier.start, earlier.reference)))
                break;
        }
        return {length, punctuation};
    }

private:
    struct Piece
    {
        qsizetype start;
        qsizetype end;
        Reference reference;
        qsizetype unescapedBefore;
    };

    // What a piece begins with once unescaped: the replacement of its
    // reference, or the reference as written when it has none.
    [[nodiscard]] QStringView headOf(qsizetype start, const Reference &reference) const
    {
        if (!reference.replacement.isNull())
            return reference.replacement;
        return QStringView(m_word).mid(start, reference.length);
    }

    static qsizetype bracketIndex(QChar c)
    {
        switch (c.unicode()) {
        case '(':
            return 0;
        case ')':
            return 1;
        case '[':
            return 2;
        case ']':
            return 3;
        default:
            return -1;
        }
    }

    void count(QChar c, qsizetype delta)
    {
        const qsizetype index = bracketIndex(c);
        if (index >= 0)
            m_brackets[index] += delta;
    }

    const QString &m_word;
    qsizetype m_begin = 0;
    qsizetype m_end;
    std::array<qsizetype, 4> m_brackets {};
    QList<Piece> m_pieces;
};

/*
 * Moves opening brackets at the start to lead, closing brackets at the end
 * (when unbalanced) and trailing punctuation ".,:;!" to trail, until the
 * middle stops changing. Punctuation is judged on the unescaped text, so
 * that the ";" of an entity is not taken for punctuation; as in Django,
 * the lengths of the unescaped text then index the escaped one.
 */
WordParts trimPunctuation(const QString &word)
{
    static const std::array<std::pair<QChar, QChar>, 2> wrapping
            = {{{QLatin1Char('('), QLatin1Char(')')}, {QLatin1Char('['), QLatin1Char(']')}}};

    QString lead;
    QStringList trail; // pieces in reverse order
    Middle middle(word);
    bool trimmed = true;
    while (trimmed) {
        trimmed = false;
        for (const auto &[opening, closing] : wrapping) {
            if (middle.startsWith(opening)) {
                middle.dropFirst();
                lead += opening;
                trimmed = true;
            }
            if (middle.endsWith(closing)
                && middle.countOf(closing) == middle.countOf(opening) + 1) {
                middle.dropLast(1);
                trail.append(QString(closing));
                trimmed = true;
            }
        }
        const auto [unescapedLength, punctuation] = middle.unescapedLengthAndPunctuation();
        if (punctuation > 0) {
            const qsizetype strippedLength = unescapedLength - punctuation;
            trail.append(middle.slice(std::min(strippedLength, middle.size()), middle.size())
                                 .toString());
            middle.dropLast(std::min(punctuation, middle.size()));
            trimmed = true;
        }
    }
    std::reverse(trail.begin(), trail.end());
    return {lead, middle.text(), trail.join(QString())};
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

// Whether a word's middle starts as Django's simple URLs do: "http://" or
// "https://" in any case, an optional "[", then a letter, digit or "_".
bool looksLikeHttpUrl(QStringView middle)
{
    static constexpr QStringView http = u"http";
    if (!middle.startsWith(http, Qt::CaseInsensitive))
        return false;
    qsizetype i = http.size();
    if (i < middle.size() && (middle.at(i) == QLatin1Char('s') || middle.at(i) == QLatin1Char('S')))
        ++i;
    if (!middle.mid(i).startsWith(u"://"))
        return false;
    i += 3;
    if (i < middle.size() && middle.at(i) == QLatin1Char('['))
        ++i;
    if (i >= middle.size())
        return false;
    char32_t c = middle.at(i).unicode();
    if (middle.at(i).isHighSurrogate() && i + 1 < middle.size())
        c = QChar::surrogateToUcs4(middle.at(i), middle.at(i + 1));
    return c == U'_' || QChar::isLetterOrNumber(c);
}

/*
 * Whether smartUrlQuote() gives url back as it is: a lowercase "http" or
 * "https" URL with a host, whose characters (ASCII letters, digits and
 * "-._~/!$'()*+,;=:@") need no quoting, with no query, fragment or
 * percent-escape to normalize and host labels of 1 to 63 characters.
 */
bool isUrlPunctuation(char16_t c)
{
    switch (c) {
    case u'-': case u'.': case u'_': case u'~': case u'/': case u'!': case u'$': case u'\'':
    case u'(': case u')': case u'*': case u'+': case u',': case u';': case u'=': case u':':
    case u'@':
        return true;
    default:
        return false;
    }
}

bool isQuotedHttpUrl(QStringView url)
{
    qsizetype i = url.startsWith(u"http://") ? 7 : url.startsWith(u"https://") ? 8 : 0;
    if (i == 0)
        return false;
    const qsizetype hostStart = i;
    qsizetype labelStart = i;
    bool inHost = true;
    for (; i < url.size(); ++i) {
        const char16_t c = url.at(i).unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                || (c >= u'0' && c <= u'9');
        if (!plain && !isUrlPunctuation(c))
            return false;
        if (!inHost)
            continue;
        if (c == u'/' || c == u'.') {
            if (i == labelStart || i - labelStart > 63)
                return false;
            labelStart = i + 1;
            inHost = c == u'.';
        }
    }
    return !inHost || (i > hostStart && i - labelStart <= 63 && i > labelStart);
}

bool isUrlSeparator(QChar c)
{
    return isSpace(c) || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"')
            || c == QLatin1Char('\'');
}

/*
 * Text split into words at runs of whitespace, quotes and angle brackets;
 * the words that look like URLs (http://..., https://..., www...., or a
 * name ending in .com, .edu, .gov, .int, .mil, .net or .org) or like e-mail
 * addresses become links with rel="nofollow" (not for mailto links). Link
 * text longer than the limit is cut to limit - 1 characters and an ellipsis.
 *
 * Unless the input is safe, auto-escaping escapes all text around and in
 * the links; the href is always escaped. The text between links is escaped
 * in one piece, not word by word: escaping goes character by character.
 */
QString urlizeText(const Filter &filter, const SafeString &input, std::optional<qlonglong> limit,
                   bool autoescape)
{
    static const QRegularExpression simpleUrl2(
            QStringLiteral("^www\\.|^(?!http)\\w[^@]+\\.(com|edu|gov|int|mil|net|org)($|/.*)$"),
            QRegularExpression::CaseInsensitiveOption
                    | QRegularExpression::UseUnicodePropertiesOption);

    const bool escapeText = !input.isSafe() && autoescape;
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

    QString result;
    // The end of the text written so far; what follows it up to the next
    // link is written in one piece.
    qsizetype written = 0;
    const auto writeUpTo = [&](qsizetype end) {
        if (end == written)
            return;
        const QString between = text.mid(written, end - written);
        result += escapeText ? escape(between) : between;
        written = end;
    };
    // Writes the link that the word [start, end) becomes, if any.
    const auto linkWord = [&](qsizetype start, qsizetype end) {
        const QStringView word = QStringView(text).mid(start, end - start);
        // Only a word with a dot, "@" or ":" may be a link.
        bool candidate = false;
        bool bracketsOrEntities = false;
        for (const QChar c : word) {
            switch (c.unicode()) {
            case u'.': case u'@': case u':':
                candidate = true;
                break;
            case u'&': case u'(': case u')': case u'[': case u']':
                bracketsOrEntities = true;
                break;
            default:
                break;
            }
        }
        if (!candidate)
            return;
        WordParts parts;
        if (bracketsOrEntities) {
            parts = trimPunctuation(word.toString());
        } else {
            // Only trailing punctuation to trim, and nothing to unescape.
            qsizetype middleEnd = word.size();
            while (middleEnd > 0 && isTrailingPunctuation(word.at(middleEnd - 1)))
                --middleEnd;
            parts.middle = word.left(middleEnd).toString();
            parts.trail = word.mid(middleEnd).toString();
        }
        QString url;
        bool nofollow = true;
        if (parts.middle.size() <= maxUrlLength && looksLikeHttpUrl(parts.middle)) {
            url = isQuotedHttpUrl(parts.middle) ? parts.middle
                                                : smartUrlQuote(unescapeEntities(parts.middle));
        } else if (parts.middle.size() <= maxUrlLength
                   && simpleUrl2.match(parts.middle).hasMatch()) {
            url = smartUrlQuote(QLatin1String("http://") + unescapeEntities(parts.middle));
        } else if (!parts.middle.contains(QLatin1Char(':')) && isEmailSimple(parts.middle)) {
            const qsizetype at = parts.middle.lastIndexOf(QLatin1Char('@'));
            const std::optional<QString> domain = asciiDomain(parts.middle.mid(at + 1));
            if (!domain) {
                // Left exactly as it was written, unescaped.
                writeUpTo(start);
                result += word;
                written = end;
                return;
            }
            url = QLatin1String("mailto:") + parts.middle.left(at)
                    + QLatin1Char('@') + *domain;
            nofollow = false;
        }
        if (url.isEmpty())
            return;
        QString trimmed = trimUrl(parts.middle);
        if (escapeText) {
            parts.lead = escape(parts.lead);
            parts.trail = escape(parts.trail);
            trimmed = escape(trimmed);
        }
        if (result.isEmpty())
            result.reserve(text.size() * 2 + 64);
        writeUpTo(start);
        result += parts.lead;
        result += u"<a href=\"";
        result += escape(url);
        result += nofollow ? QStringView(u"\" rel=\"nofollow\">") : QStringView(u"\">");
        result += trimmed;
        result += u"</a>";
        result += parts.trail;
        written = end;
        // Django's trimming may repeat text of a word in its trail, so the
        // result can outgrow the input many times over.
        filter.checkOutputSize(result.size());
    };

    qsizetype wordStart = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || isUrlSeparator(text.at(i));
        if (separator && wordStart >= 0) {
            linkWord(wordStart, i);
            wordStart = -1;
        } else if (!separator && wordStart < 0) {
            wordStart = i;
        }
    }
    if (written == 0)
        return escapeText ? escape(text) : text;
    writeUpTo(text.size());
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
