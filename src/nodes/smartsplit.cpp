// SPDX-License-Identifier: MIT
#include "smartsplit_p.h"

#include <algorithm>

namespace Torvo {

namespace {

inline bool isSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

inline bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

// The end of the quoted section starting at p, or -1 when it does not close.
qsizetype quotedEnd(QStringView text, qsizetype p)
{
    const char16_t quote = text[p].unicode();
    for (qsizetype i = p + 1; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c == quote)
            return i + 1;
        if (c == u'\\') {
            if (i + 1 >= text.size() || text[i + 1] == u'\n')
                return -1;
            i += 2;
        } else {
            ++i;
        }
    }
    return -1;
}

qsizetype unquotedRunEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && !isSpace(text[i].unicode()) && !isQuote(text[i].unicode()))
        ++i;
    return i;
}

// The end of the word starting at p (p is not white space).
qsizetype wordEnd(QStringView text, qsizetype p)
{
    qsizetype i = unquotedRunEnd(text, p);
    bool quoted = false;
    while (i < text.size() && isQuote(text[i].unicode())) {
        const qsizetype end = quotedEnd(text, i);
        if (end < 0)
            break;
        quoted = true;
        i = unquotedRunEnd(text, end);
    }
    if (quoted)
        return i;
    i = p;
    while (i < text.size() && !isSpace(text[i].unicode()))
        ++i;
    return i;
}

} // namespace

QStringList smartSplit(const QString &text)
{
    QStringList words;
    // Words mostly stand between single spaces; this fits most lists at once.
    words.reserve(std::count(text.cbegin(), text.cend(), u' ') + 1);
    for (qsizetype p = 0; p < text.size();) {
        if (isSpace(text[p].unicode())) {
            ++p;
            continue;
        }
        const qsizetype end = wordEnd(text, p);
        words.append(text.mid(p, end - p));
        p = end;
    }
    return words;
}

} // namespace Torvo
