// SPDX-License-Identifier: MIT
#ifndef TORVO_SUBSTITUTION_P_H
#define TORVO_SUBSTITUTION_P_H

#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

// The two text algorithms that every localizer of the library applies to
// its strings in the same form.

namespace Torvo::Substitution {

/*
 * The arguments put into the text's place markers, numbered as
 * QString::arg numbers them: the first argument goes to the lowest marker
 * number, the second to the next, and so on; markers left over stay, and so
 * does the text when there are no arguments. Substituted text is never read
 * again for markers.
 */
QString substituteArguments(const QString &text, const QVariantList &arguments);

/// %n replaced by the count, %Ln by the count in the default locale's form;
/// the text unchanged for a negative count.
QString substituteCount(const QString &text, int count);

/// The same for a count as it was given, written as an argument is (so
/// 1e+300 and 9223372036854775807 stay what they are); the text unchanged
/// for a count below 0.
QString substituteCount(const QString &text, const QVariant &count);

/*
 * The number by which a translation chooses the plural form for a count as
 * it was given: translators take an int, so the count is clamped to that
 * range and rounded, as QVariant rounds; NaN and what is not a number
 * count as 0.
 */
int pluralNumber(const QVariant &count);

} // namespace Torvo::Substitution

#endif // TORVO_SUBSTITUTION_P_H
