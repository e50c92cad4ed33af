// SPDX-License-Identifier: MIT
#ifndef TORVO_EXPRESSIONSCANNER_P_H
#define TORVO_EXPRESSIONSCANNER_P_H

#include <QtCore/qstringview.h>

namespace Torvo {

/*
 * Finds the tokens of a filter expression: the subject, «|filter» and
 * «:argument». At each position from a starting point onwards it tries, in
 * this order, and takes the first position where one of them matches:
 *
 *   constant    "..." or '...', backslash escaping any character but a
 *               line feed                                  (at 0 only)
 *   localized   _("..."), _('...'), _(number), _(name)     (at 0 only)
 *   name        ASCII letters, digits, _ and .             (at 0 only)
 *   number      [-+.]?digit followed by digits, points and e
 *   filter      | followed by ASCII letters, digits and _
 *   argument    : followed by a constant, localized, name, number or filter
 *
 * Every form takes as many characters as it can, as the equivalent regular
 * expression does.
 */
class ExpressionScanner
{
public:
    struct Match
    {
        qsizetype start = -1;
        qsizetype length = 0;
    };

    explicit ExpressionScanner(QStringView text)
        : m_text(text)
    {
    }

    /// The next token at or after from; start is -1 when there is none.
    [[nodiscard]] Match next(qsizetype from) const;

private:
    [[nodiscard]] qsizetype tokenAt(qsizetype p) const;
    [[nodiscard]] qsizetype quoted(qsizetype p) const;
    [[nodiscard]] qsizetype localized(qsizetype p) const;
    [[nodiscard]] qsizetype name(qsizetype p) const;
    [[nodiscard]] qsizetype number(qsizetype p) const;
    [[nodiscard]] qsizetype filter(qsizetype p) const;
    [[nodiscard]] qsizetype argument(qsizetype p) const;
    [[nodiscard]] char16_t at(qsizetype p) const { return p < m_text.size() ? m_text[p].unicode() : 0; }

    QStringView m_text;
};

} // namespace Torvo

#endif // TORVO_EXPRESSIONSCANNER_P_H
