// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTFILTERS_VALUES_P_H
#define TORVO_DEFAULTFILTERS_VALUES_P_H

#include <torvo/safestring.h>

#include "numbers.h"
#include "text.h"

#include <QtCore/qvariant.h>

#include <optional>

/*
 * How the standard filters see template values. The filters follow
 * Django's, so these helpers give Qt values the meaning that Python gives
 * the corresponding objects: int() and float() conversions, str(), repr(),
 * len(), str.split() and URL quoting.
 */

namespace Torvo::DefaultFilters {

/// A QString or a SafeString.
[[nodiscard]] bool isString(const QVariant &value);
/// A list-like value: QVariantList, QStringList or another sequential
/// container; strings and byte arrays are not sequences here.
[[nodiscard]] bool isSequence(const QVariant &value);
/// A hash-like value: QVariantHash, QVariantMap or another associative container.
[[nodiscard]] bool isMapping(const QVariant &value);
/// The elements of a sequence; empty for anything else.
[[nodiscard]] QVariantList toList(const QVariant &value);
/// The value that stands for Python's None: an invalid QVariant, a null
/// pointer or a null QObject pointer.
[[nodiscard]] bool isNone(const QVariant &value);

/// Python's truth: zero and negative numbers differ here from the library's
/// variantIsTrue(), which counts negative numbers as false.
[[nodiscard]] bool isTrue(const QVariant &value);

/// The string form the string filters work on: strings with their marks,
/// lists in their printed form, nothing for None, else the value's text.
[[nodiscard]] SafeString text(const QVariant &value);
/// The plain text of a value, without marks.
[[nodiscard]] QString plainText(const QVariant &value);

/// Python's int(): integers, bool, doubles truncated, and strings of an
/// optionally signed decimal integer with blanks around it.
[[nodiscard]] std::optional<qlonglong> toInteger(const QVariant &value);
using PluginSupport::isNumber;
/// Python's float(): numbers, bool, and strings of a decimal number, inf or nan.
[[nodiscard]] std::optional<double> toFloat(const QVariant &value);

/// Python's repr() of a double: the shortest text that reads back as the
/// same number, "2.0", "1e+16", "1.5e-05", "inf", "nan".
[[nodiscard]] QString doubleRepr(double value);
/// Python's repr() of a string: in quotes, with backslash escapes.
[[nodiscard]] QString stringRepr(const QString &text);
/// A Python-like literal of a value: numbers, quoted strings, [lists] and
/// {hashes} with sorted keys; booleans and None in their Qt forms.
[[nodiscard]] QString repr(const QVariant &value);

/// [item, ...] for a sequence, {key: item, ...} for a mapping (keys sorted),
/// printed by the functions given; nothing for other values.
[[nodiscard]] std::optional<QString> printedContainer(const QVariant &value,
                                                      QString (*printItem)(const QVariant &),
                                                      QString (*printKey)(const QString &));

/// The number of characters as Python counts them (code points).
[[nodiscard]] qsizetype characterCount(const QString &text);

// text in the normalization form, the same as QString::normalized() gives,
// in time linear in its length (see the definition).
[[nodiscard]] QString normalized(const QString &text, QString::NormalizationForm form);
using PluginSupport::characters;

/// Python's idea of whitespace (str.isspace()).
[[nodiscard]] bool isSpace(QChar c);
/// Python's str.split() without arguments: the words between runs of whitespace.
[[nodiscard]] QStringList splitWords(const QString &text);

/// Percent-encodes the UTF-8 bytes of text except letters, digits, "_.-~"
/// and the ASCII characters in safe, as Python's urllib.parse.quote().
[[nodiscard]] QString percentEncode(const QString &text, QStringView safe);
/// Decodes %XX sequences as UTF-8, as Python's urllib.parse.unquote().
[[nodiscard]] QString percentDecode(const QString &text);

/// Replaces blanks by no-break spaces so that a phrase stays on one line.
[[nodiscard]] QString avoidWrapping(QString text);

} // namespace Torvo::DefaultFilters

#endif // TORVO_DEFAULTFILTERS_VALUES_P_H
