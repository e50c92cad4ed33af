// SPDX-License-Identifier: MIT
#include "yamlcontext.h"

#include <torvo/orderedmap.h>

#include <QtCore/qlocale.h>
#include <QtCore/qregularexpression.h>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <optional>
#include <limits>

namespace TorvoTool {

namespace {

// Aliases let a short file stand for a huge tree of values; a context file
// has no use for more than this many.
constexpr int maxValues = 1000000;
// Deeper nesting than this is no data a template walks.
constexpr int maxDepth = 500;

// A fault at a node of the document.
struct YamlFault
{
    YAML::Mark mark;
    QString message;
};

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The number of an integer scalar of the core schema; nullopt if it is none.
std::optional<QVariant> integerValue(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression prefixed(QStringLiteral("^0([xo])([0-9a-fA-F]+)$"));
    bool ok = false;
    qlonglong value = 0;
    if (decimal.match(text).hasMatch()) {
        value = text.toLongLong(&ok, 10);
    } else if (const QRegularExpressionMatch m = prefixed.match(text); m.hasMatch()) {
        value = m.captured(2).toLongLong(&ok, m.captured(1) == QLatin1String("x") ? 16 : 8);
    } else {
        return std::nullopt;
    }
    if (!ok) // beyond 64 bits: a number still, as JSON has it
        return text.toDouble();
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return int(value);
    return value;
}

std::optional<QVariant> floatValue(const QString &text)
{
    static const QRegularExpression number(
            QStringLiteral("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$"));
    static const QRegularExpression infinity(QStringLiteral("^([-+]?)\\.(inf|Inf|INF)$"));
    static const QRegularExpression notANumber(QStringLiteral("^\\.(nan|NaN|NAN)$"));
    if (number.match(text).hasMatch())
        return text.toDouble();
    if (const QRegularExpressionMatch m = infinity.match(text); m.hasMatch())
        return m.captured(1) == QLatin1String("-") ? -qInf() : qInf();
    if (notANumber.match(text).hasMatch())
        return qQNaN();
    return std::nullopt;
}

// A plain scalar by the core schema; a quoted one is always a string.
QVariant scalarValue(const YAML::Node &node)
{
    const QString text = fromStd(node.Scalar());
    if (node.Tag() == "!")
        return text;
    static const QStringList nulls{QString(), QStringLiteral("~"), QStringLiteral("null"),
                                   QStringLiteral("Null"), QStringLiteral("NULL")};
    if (nulls.contains(text))
        return QVariant::fromValue(nullptr);
    static const QStringList trues{QStringLiteral("true"), QStringLiteral("True"),
                                   QStringLiteral("TRUE")};
    static const QStringList falses{QStringLiteral("false"), QStringLiteral("False"),
                                    QStringLiteral("FALSE")};
    if (trues.contains(text))
        return true;
    if (falses.contains(text))
        return false;
    if (std::optional<QVariant> integer = integerValue(text))
        return *integer;
    if (std::optional<QVariant> real = floatValue(text))
        return *real;
    return text;
}

/*
 * The size of a document with its aliases expanded, measured before any
 * value is built: a short file can stand for a huge tree of values, or
 * repeat a long text many times. Throws at the first node past a bound.
 */
class Bounds
{
public:
    explicit Bounds(qsizetype maxBytes)
        : m_maxBytes(maxBytes)
    { }

    void check(const YAML::Node &node, int depth)
    {
        if (++m_values > maxValues)
            throw YamlFault{node.Mark(), QStringLiteral("more than %1 values; aliases expand "
                                                        "too far")
                                                 .arg(maxValues)};
        if (depth > maxDepth)
            throw YamlFault{node.Mark(),
                            QStringLiteral("values nested more than %1 deep").arg(maxDepth)};
        switch (node.Type()) {
        case YAML::NodeType::Scalar:
            addText(node);
            break;
        case YAML::NodeType::Sequence:
            for (const YAML::Node &element : node)
                check(element, depth + 1);
            break;
        case YAML::NodeType::Map:
            for (const auto &entry : node) {
                if (entry.first.IsScalar())
                    addText(entry.first);
                check(entry.second, depth + 1);
            }
            break;
        default:
            break;
        }
    }

private:
    void addText(const YAML::Node &scalar)
    {
        m_bytes += qsizetype(scalar.Scalar().size());
        if (m_bytes > m_maxBytes)
            throw YamlFault{scalar.Mark(),
                            QStringLiteral("the values expand to more than %1 of text")
                                    .arg(QLocale::c().formattedDataSize(
                                            m_maxBytes, 0, QLocale::DataSizeIecFormat))};
    }

    qsizetype m_maxBytes;
    qsizetype m_bytes = 0;
    int m_values = 0;
};

// Turns the nodes of a document, within its Bounds, into template values.
class Converter
{
public:
    QVariant convert(const YAML::Node &node)
    {
        switch (node.Type()) {
        case YAML::NodeType::Scalar:
            return scalarValue(node);
        case YAML::NodeType::Sequence: {
            QVariantList list;
            list.reserve(qsizetype(node.size()));
            for (const YAML::Node &element : node)
                list.append(convert(element));
            return list;
        }
        case YAML::NodeType::Map: {
            // In the order written; a key given twice keeps its first place.
            Torvo::OrderedMap map;
            for (const auto &entry : node)
                map.insert(key(entry.first), convert(entry.second));
            return QVariant::fromValue(map);
        }
        case YAML::NodeType::Null:
            return QVariant::fromValue(nullptr);
        case YAML::NodeType::Undefined:
            return {};
        }
        return {};
    }

private:
    static QString key(const YAML::Node &node)
    {
        if (!node.IsScalar())
            throw YamlFault{node.Mark(), QStringLiteral("a key must be a plain value")};
        return fromStd(node.Scalar());
    }
};

/// Line and column (from 1, the column in characters) of a mark.
JsonError positionOf(const QByteArray &yaml, const YAML::Mark &mark)
{
    JsonError position;
    if (mark.is_null() || mark.line < 0) {
        position.line = 1;
        position.column = 1;
        return position;
    }
    qsizetype lineStart = 0;
    for (int line = 0; line < mark.line && lineStart >= 0; ++line) {
        lineStart = yaml.indexOf('\n', lineStart);
        if (lineStart >= 0)
            ++lineStart;
    }
    const QByteArray before = yaml.mid(qMax(lineStart, qsizetype(0)), qMax(mark.column, 0));
    position.line = mark.line + 1;
    position.column = int(QString::fromUtf8(before).toUcs4().size()) + 1;
    return position;
}

} // namespace

bool parseYamlContext(const QByteArray &yaml, QVariantHash *variables, JsonError *error,
                      qsizetype maxBytes)
{
    try {
        const YAML::Node document = YAML::Load(yaml.toStdString());
        if (!document.IsMap()) {
            if (document.IsNull() || !document.IsDefined()) {
                variables->clear(); // an empty file: no variables
                return true;
            }
            throw YamlFault{document.Mark(),
                            QStringLiteral("the context must be a mapping of names to values")};
        }
        Bounds(maxBytes).check(document, 0);
        *variables = Converter().convert(document).value<Torvo::OrderedMap>().toHash();
        return true;
    } catch (const YAML::DeepRecursion &e) { // the parser's own bound, near ours
        *error = positionOf(yaml, e.mark);
        error->message = QStringLiteral("values nested too deep");
    } catch (const YAML::Exception &e) {
        *error = positionOf(yaml, e.mark);
        error->message = fromStd(e.msg);
    } catch (const YamlFault &fault) {
        *error = positionOf(yaml, fault.mark);
        error->message = fault.message;
    }
    return false;
}

} // namespace TorvoTool
