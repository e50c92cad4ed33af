// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTFILTERS_VALUES_P_H
#define TORVO_DEFAULTFILTERS_VALUES_P_H

#include <torvo/safestring.h>

#include "text.h"
#include "values.h"

#include <QtCore/qvariant.h>

#include <optional>

/*
 * How the standard filters see template values. The filters follow
 * Django's, so these helpers give Qt values the meaning that Python gives
 * the corresponding objects: repr(), len(), str.split() and URL quoting,
 * beside the rules shared with the tags (values.h: int(), float(), str(),
 * truth and order).
 */

namespace Torvo::DefaultFilters {

// The rules for values that the tags share (values.h).
using PluginSupport::compareValues;
using PluginSupport::isMapping;
using PluginSupport::isNull;
using PluginSupport::isNumber;
using PluginSupport::isSequence;
using PluginSupport::isSpace;
using PluginSupport::isString;
using PluginSupport::plainText;
using PluginSupport::pythonTruth;
using PluginSupport::text;
using PluginSupport::toFloat;
using PluginSupport::toInteger;
using PluginSupport::toList;

/// Python's repr() of a double: the shortest text that reads back as the
/// same number, "2.0", "1e+16", "1.5e-05", "inf", "nan".
[[nodiscard]] QString doubleRepr(double value);
/// Python's repr() of a string: in quotes, with backslash escapes.
[[nodiscard]] QString stringRepr(const QString &text);
/// A Python-like literal of a value: numbers, quoted strings, [lists] and
/// {mappings} in their own order (toOrderedMap()); booleans and None in
/// their Qt forms.
[[nodiscard]] QString repr(const QVariant &value);
/// repr() with the keys of every mapping in it sorted, as Python's pprint
/// writes dicts.
[[nodiscard]] QString sortedRepr(const QVariant &value);

/// The order of the keys when a mapping is printed.
enum class KeyOrder { Mapping, Sorted };

/// [item, ...] for a sequence, {key: item, ...} for a mapping, printed by
/// the functions given; nothing for other values.
[[nodiscard]] std::optional<QString> printedContainer(const QVariant &value,
                                                      QString (*printItem)(const QVariant &),
                                                      QString (*printKey)(const QString &),
                                                      KeyOrder order);

/// The number of characters as Python counts them (code points).
[[nodiscard]] qsizetype characterCount(const QString &text);

// text in the normalization form, the same as QString::normalized() gives,
// in time linear in its length (see the definition).
[[nodiscard]] QString normalized(const QString &text, QString::NormalizationForm form);
using PluginSupport::characters;

/// The words of a text, as Python's str.split() without arguments finds them.
struct WordCount
{
    qsizetype words = 0;
    /// Whether the words are joined by single blanks, with no whitespace
    /// around them: whether " ".join(text.split()) gives text back.
    bool joinedByBlanks = true;
};
[[nodiscard]] WordCount countWords(QStringView text);
/// The first count words of text (as Python's str.split() finds them),
/// joined by single blanks, with room for spare more characters.
[[nodiscard]] QString joinWords(QStringView text, qsizetype count, qsizetype spare = 0);

/// Percent-encodes the UTF-8 bytes of text except letters, digits, "_.-~"
/// and the ASCII characters in safe, as Python's urllib.parse.quote().
[[nodiscard]] QString percentEncode(const QString &text, QStringView safe);
/// Decodes %XX sequences as UTF-8, as Python's urllib.parse.unquote().
[[nodiscard]] QString percentDecode(const QString &text);

/// Replaces blanks by no-break spaces so that a phrase stays on one line.
[[nodiscard]] QString avoidWrapping(QString text);

} // namespace Torvo::DefaultFilters

#endif // TORVO_DEFAULTFILTERS_VALUES_P_H
