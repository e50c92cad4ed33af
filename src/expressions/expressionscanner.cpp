// SPDX-License-Identifier: MIT
#include "expressionscanner_p.h"

namespace Torvo {

namespace {

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isWordChar(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

inline bool isNameChar(char16_t c)
{
    return isWordChar(c) || c == u'.';
}

} // namespace

// Each form returns the length of its match at p, or 0 when it does not match.

qsizetype ExpressionScanner::quoted(qsizetype p) const
{
    // Returns the length including both quotes, so «"ab"» at p gives 4.
    const char16_t quote = at(p);
    if (quote != u'"' && quote != u'\'')
        return 0;
    for (qsizetype i = p + 1; i < m_text.size();) {
        const char16_t c = at(i);
        if (c == quote)
            return i + 1 - p;
        if (c == u'\\') {
            // A backslash at the end of the text or before a line feed ends the match with
            // nothing, as does a string that is never closed (the 0 after the loop).
            if (i + 1 >= m_text.size() || at(i + 1) == u'\n')
                return 0;
            i += 2;
        } else {
            ++i;
        }
    }
    return 0;
}

qsizetype ExpressionScanner::number(qsizetype p) const
{
    qsizetype i = p;
    const char16_t first = at(i);
    // A sign or a point counts only when a digit follows, so «-x» and a lone «.» are not numbers;
    // the two characters are then taken together.
    if ((first == u'-' || first == u'+' || first == u'.') && isDigit(at(i + 1)))
        i += 2;
    else if (isDigit(first))
        i += 1;
    else
        return 0;
    // Digits, points and e may follow in any order and number: «1.2.3e» is taken whole, with
    // length 6.
    while (i < m_text.size() && (isDigit(at(i)) || at(i) == u'.' || at(i) == u'e'))
        ++i;
    return i - p;
}

qsizetype ExpressionScanner::name(qsizetype p) const
{
    qsizetype i = p;
    // Points are allowed, so «user.name.first» is one token; a filter name may not hold them.
    while (i < m_text.size() && isNameChar(at(i)))
        ++i;
    return i - p;
}

qsizetype ExpressionScanner::filter(qsizetype p) const
{
    if (at(p) != u'|')
        return 0;
    qsizetype i = p + 1;
    while (i < m_text.size() && isWordChar(at(i)))
        ++i;
    // A bare | with no name after it is no match.
    return i > p + 1 ? i - p : 0;
}

// _( then a string, a number or a name, then ): the first that is followed
// by the closing parenthesis.
qsizetype ExpressionScanner::localized(qsizetype p) const
{
    if (at(p) != u'_' || at(p + 1) != u'(')
        return 0;
    const qsizetype inner = p + 2;
    // at() gives 0 past the end, so looking at the character after the inner form never reads
    // beyond the text.
    const auto closed = [&](qsizetype length) { return length > 0 && at(inner + length) == u')'; };
    // For _("a"), the quoted inner form has length 3 and the ) sits at inner+3, so the token is
    // 2+3+1 = 6 characters.
    if (const qsizetype length = quoted(inner); closed(length))
        return inner + length + 1 - p;
    if (const qsizetype length = number(inner); closed(length))
        return inner + length + 1 - p;
    if (const qsizetype length = name(inner); closed(length))
        return inner + length + 1 - p;
    return 0;
}

qsizetype ExpressionScanner::argument(qsizetype p) const
{
    if (at(p) != u':')
        return 0;
    const qsizetype value = p + 1;
    qsizetype length = quoted(value);
    if (length == 0)
        length = localized(value);
    // Name is tried before number and also takes digits, so «:12» counts as a name of length 2;
    // number still catches «:-1» or «:.5», which a name cannot start.
    if (length == 0)
        length = name(value);
    if (length == 0)
        length = number(value);
    if (length == 0)
        length = filter(value);
    return length > 0 ? length + 1 : 0;
}

qsizetype ExpressionScanner::tokenAt(qsizetype p) const
{
    // Each form is tried only when the ones before it did not match.
    qsizetype length = 0;
    // Only position 0 may hold the subject; there a leading «12» is taken as a name, since name
    // accepts digits and comes before number.
    if (p == 0) {
        length = quoted(0);
        if (length == 0)
            length = localized(0);
        if (length == 0)
            length = name(0);
        if (length > 0)
            return length;
    }
    length = number(p);
    if (length == 0)
        length = filter(p);
    if (length == 0)
        length = argument(p);
    return length;
}

ExpressionScanner::Match ExpressionScanner::next(qsizetype from) const
{
    // Characters that start no form are skipped one at a time, and the first position with a match
    // wins even when a longer match starts later.
    for (qsizetype p = from; p < m_text.size(); ++p) {
        if (const qsizetype length = tokenAt(p))
            return {p, length};
    }
    return {};
}

} // namespace Torvo
