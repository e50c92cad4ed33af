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

} // namespace Torvo::Substitution

#endif // TORVO_SUBSTITUTION_P_H
