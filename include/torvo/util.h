// SPDX-License-Identifier: MIT
#ifndef TORVO_UTIL_H
#define TORVO_UTIL_H

#include <torvo/safestring.h>
#include <torvo/torvo_export.h>

#include <QtCore/qvariant.h>

#include <utility>

/**
 * \file
 * What values mean in templates: truth, equality, string forms and safety
 * marks, the printed form of lists, string literals, readable file sizes;
 * and the guard of the stack against deep nesting. For tag libraries and
 * filters, which treat values as the built-in ones do.
 */

namespace Torvo {

/// The text of a quoted literal without its quotes, with backslashes
/// before quotes and backslashes removed: «"say \"hi\""» gives «say "hi"».
TORVO_EXPORT QString unescapeStringLiteral(const QString &input);

/// The truth of a value in conditions: empty strings, lists and hashes,
/// zero, negative numbers, false and null are false.
TORVO_EXPORT bool variantIsTrue(const QVariant &variant);

/// The value as a SafeString: SafeStrings as they are, everything else
/// converted to text and not safe.
TORVO_EXPORT SafeString getSafeString(const QVariant &input);

/// A copy marked safe.
TORVO_EXPORT SafeString markSafe(const SafeString &input);

/// A copy marked for escaping, unless the string is safe.
TORVO_EXPORT SafeString markForEscaping(const SafeString &input);

/// True when the value holds a QString or a SafeString.
TORVO_EXPORT bool isSafeString(const QVariant &input);

/// True for the types that are written out directly: strings, bool, numbers
/// (int, double, float), dates and times.
TORVO_EXPORT bool supportedOutputType(const QVariant &input);

/// Equality as templates see it: strings by text whatever their marks,
/// enumeration values by enumeration and number.
TORVO_EXPORT bool equals(const QVariant &lhs, const QVariant &rhs);

/**
 * \p size times \p multiplier in readable units: the number and its unit.
 *
 * \p unitSystem 2 gives KiB, MiB, ... (powers of 1024); 10 gives KB, MB,
 * ... (powers of 1000); any other value logs a warning and counts as 10.
 * Sizes below one unit are in "bytes" ("byte" for 1).
 */
TORVO_EXPORT std::pair<qreal, QString> calcFileSize(qreal size, int unitSystem = 10,
                                                    qreal multiplier = 1.0);

/// The printed form of a list, «[u'a', 2, [1.5]]», not safe. Throws
/// Exception when the list is nested too deeply to print.
TORVO_EXPORT SafeString toString(const QVariantList &list);

/**
 * Whether the calling thread has used up its stack but for the reserve
 * that rendering keeps (a quarter of the stack, between 64 and 256 KiB).
 *
 * The stack is the thread's real one, as the system reports its bounds;
 * where it cannot, a stack of 512 KiB is assumed. Code that recurses over
 * nested templates or values asks at each level, so that hostile nesting
 * ends in an error instead of a crash, whatever the thread's stack size
 * (see checkNestingDepth()).
 */
[[nodiscard]] TORVO_EXPORT bool stackNearlyExhausted();

/**
 * The bytes of the calling thread's stack still free below the caller's
 * frame, by the bounds stackNearlyExhausted() uses (its reserve counts as
 * free).
 *
 * For code that hands the thread to an engine that limits only its own
 * depth, such as a script engine, to see first that the stack can take
 * that depth.
 */
[[nodiscard]] TORVO_EXPORT quintptr stackLeft();

/// Throws Exception (SyntaxError, "<what> nested too deeply") when
/// stackNearlyExhausted(); \p what names what is nested, such as "Block tags".
TORVO_EXPORT void checkNestingDepth(const QString &what);

} // namespace Torvo

#endif // TORVO_UTIL_H
