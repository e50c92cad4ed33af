// SPDX-License-Identifier: MIT
#include "jsoncontext.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <limits>

namespace TorvoTool {

namespace {

bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/*
 * The byte at which a parse error lies. Qt's parser reports the offset just
 * past the character it stopped at, except for garbage after the document
 * and invalid UTF-8, where it points at the offending byte itself; after
 * whitespace it points at the next token already.
 */
qsizetype faultOffset(const QByteArray &json, const QJsonParseError &error)
{
    qsizetype offset = qBound(qsizetype(0), qsizetype(error.offset), json.size());
    const bool exact = error.error == QJsonParseError::GarbageAtEnd
            || error.error == QJsonParseError::IllegalUTF8String;
    if (!exact && offset > 0 && !isJsonWhitespace(json.at(offset - 1)))
        --offset;
    while (offset > 0 && offset < json.size() && isUtf8Continuation(json.at(offset)))
        --offset;
    return offset;
}

/// Line and column (from 1, columns in characters) of a byte offset.
JsonError positionOf(const QByteArray &json, qsizetype offset)
{
    const QByteArray before = json.left(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    JsonError position;
    position.line = int(before.count('\n')) + 1;
    position.column = int(QString::fromUtf8(before.mid(lineStart)).toUcs4().size()) + 1;
    return position;
}

qsizetype firstNonWhitespace(const QByteArray &json)
{
    qsizetype i = 0;
    while (i < json.size() && isJsonWhitespace(json.at(i)))
        ++i;
    return i;
}

} // namespace

QVariant jsonToVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QVariantHash hash;
        for (auto it = object.begin(); it != object.end(); ++it)
            hash.insert(it.key(), jsonToVariant(it.value()));
        return hash;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &element : array)
            list.append(jsonToVariant(element));
        return list;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() != QMetaType::LongLong)
            return number.toDouble();
        const qlonglong integer = number.toLongLong();
        if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
            return int(integer);
        return integer;
    }
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Null:
        return QVariant::fromValue(nullptr);
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

bool parseJsonContext(const QByteArray &json, QVariantHash *variables, JsonError *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = positionOf(json, faultOffset(json, parseError));
        error->message = parseError.errorString();
        return false;
    }
    if (!document.isObject()) {
        *error = positionOf(json, firstNonWhitespace(json));
        error->message = QStringLiteral("the context must be a JSON object");
        return false;
    }
    *variables = jsonToVariant(document.object()).toHash();
    return true;
}

} // namespace TorvoTool
