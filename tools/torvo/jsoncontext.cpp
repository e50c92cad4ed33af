// SPDX-License-Identifier: MIT
#include "jsoncontext.h"

#include <torvo/orderedmap.h>

#include <QtCore/qjsondocument.h>

#include <cmath>
#include <limits>

namespace TorvoTool {

using Torvo::OrderedMap;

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


/*
 * Reads a JSON text that Qt's parser has accepted into template values,
 * keeping the members of objects in the order they are written: Qt's own
 * document sorts them. Since the text is known to be valid, every step can
 * take the next token for what it must be. The values are those Qt's
 * parser gives: a key written twice keeps its first place and takes the
 * last value; a number is an integer when it is one and fits 64 bits (so
 * 2.0 and 2e3 are integers too), else a double.
 */
class DocumentReader
{
public:
    explicit DocumentReader(const QByteArray &json)
        : m_json(json)
    {
        // Qt's parser passes over a byte order mark.
        if (m_json.startsWith("\xef\xbb\xbf"))
            m_position = 3;
    }

    QVariant value()
    {
        skipWhitespace();
        switch (peek()) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            return string();
        case 't':
            m_position += 4;
            return true;
        case 'f':
            m_position += 5;
            return false;
        case 'n':
            m_position += 4;
            return QVariant::fromValue(nullptr);
        default:
            return number();
        }
    }

private:
    [[nodiscard]] char peek() const
    {
        return m_position < m_json.size() ? m_json.at(m_position) : '\0';
    }

    void skipWhitespace()
    {
        while (m_position < m_json.size() && isJsonWhitespace(m_json.at(m_position)))
            ++m_position;
    }

    // Takes the next character, after whitespace, when it is c.
    bool take(char c)
    {
        skipWhitespace();
        if (peek() != c)
            return false;
        ++m_position;
        return true;
    }

    QVariant object()
    {
        ++m_position; // {
        OrderedMap members;
        if (take('}'))
            return QVariant::fromValue(members);
        do {
            skipWhitespace();
            const QString key = string();
            take(':');
            members.insert(key, value());
        } while (take(','));
        take('}');
        return QVariant::fromValue(members);
    }

    QVariant array()
    {
        ++m_position; // [
        QVariantList elements;
        if (take(']'))
            return elements;
        do
            elements.append(value());
        while (take(','));
        take(']');
        return elements;
    }

    QString string()
    {
        ++m_position; // "
        QString text;
        qsizetype plainStart = m_position;
        const auto flushPlain = [&] {
            text += QString::fromUtf8(m_json.constData() + plainStart, m_position - plainStart);
        };
        while (m_position < m_json.size() && m_json.at(m_position) != '"') {
            if (m_json.at(m_position) != '\\') {
                ++m_position;
                continue;
            }
            flushPlain();
            text += escaped(m_json.at(m_position + 1));
            plainStart = m_position;
        }
        flushPlain();
        ++m_position; // "
        return text;
    }

    // The character of the escape at the current position, which it passes.
    QChar escaped(char kind)
    {
        m_position += 2;
        switch (kind) {
        case 'b':
            return QLatin1Char('\b');
        case 'f':
            return QLatin1Char('\f');
        case 'n':
            return QLatin1Char('\n');
        case 'r':
            return QLatin1Char('\r');
        case 't':
            return QLatin1Char('\t');
        case 'u': {
            // One UTF-16 unit; a surrogate pair is two escapes in a row.
            const char16_t unit = char16_t(m_json.mid(m_position, 4).toUShort(nullptr, 16));
            m_position += 4;
            return QChar(unit);
        }
        default: // " \ /
            return QLatin1Char(kind);
        }
    }

    QVariant number()
    {
        const qsizetype start = m_position;
        bool integral = true;
        while (m_position < m_json.size()) {
            const char c = m_json.at(m_position);
            if (c == '.' || c == 'e' || c == 'E')
                integral = false;
            else if (c != '-' && c != '+' && (c < '0' || c > '9'))
                break;
            ++m_position;
        }
        const QByteArray text = m_json.mid(start, m_position - start);
        bool ok = false;
        if (integral) {
            const qlonglong integer = text.toLongLong(&ok);
            if (ok)
                return integerValue(integer);
        }
        const double number = text.toDouble();
        // An integral double within 64 bits is an integer, as Qt keeps it.
        if (number >= -9223372036854775808.0 && number < 9223372036854775808.0
            && number == std::trunc(number))
            return integerValue(qlonglong(number));
        return number;
    }

    static QVariant integerValue(qlonglong integer)
    {
        if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
            return int(integer);
        return integer;
    }

    const QByteArray &m_json;
    qsizetype m_position = 0;
};

} // namespace

QVariant jsonToVariant(const QByteArray &json)
{
    return DocumentReader(json).value();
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
    *variables = jsonToVariant(json).value<OrderedMap>().toHash();
    return true;
}

} // namespace TorvoTool
