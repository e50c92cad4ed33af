// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_JSONCONTEXT_H
#define TORVO_TOOL_JSONCONTEXT_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

namespace TorvoTool {

/// Where and why a JSON text failed to parse; line and column count from 1.
struct JsonError
{
    int line = 0;
    int column = 0;
    QString message;
};

/*
 * The template value of a JSON text that Qt's parser accepts
 * (QJsonDocument::fromJson()):
 *
 *     object          Torvo::OrderedMap, its members in the order written
 *     array           QVariantList
 *     string          QString
 *     integer         int, or long long when it does not fit an int
 *     other number    double
 *     true, false     bool
 *     null            a null value, std::nullptr_t (None to the filters;
 *                     renders as nothing)
 *
 * As Qt's parser does, a number is an integer when its value is integral
 * and fits 64 bits, so 2.0 and 2e3 arrive as integers too, and a key
 * written twice in an object takes the last value (in the first place, as
 * Python's json module has it).
 */
[[nodiscard]] QVariant jsonToVariant(const QByteArray &json);

/*
 * Parses a context file: a JSON object whose members become the variables.
 * On failure returns false and fills error with the position of the fault
 * in the text.
 */
[[nodiscard]] bool parseJsonContext(const QByteArray &json, QVariantHash *variables,
                                    JsonError *error);

} // namespace TorvoTool

#endif // TORVO_TOOL_JSONCONTEXT_H
