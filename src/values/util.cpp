// SPDX-License-Identifier: MIT
#include <torvo/exception.h>
#include <torvo/metaenumvariable.h>
#include <torvo/orderedmap.h>
#include <torvo/util.h>

#include <QtCore/qassociativeiterable.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qobject.h>
#include <QtCore/qsequentialiterable.h>

#include <algorithm>
#include <array>
#include <cmath>


namespace Torvo {

namespace {

template <typename T>
const T &stored(const QVariant &variant)
{
    return *static_cast<const T *>(variant.constData());
}

int safeStringId()
{
    static const int id = qMetaTypeId<SafeString>();
    return id;
}

int metaEnumVariableId()
{
    static const int id = qMetaTypeId<MetaEnumVariable>();
    return id;
}

bool isQObjectPointer(const QVariant &variant)
{
    return variant.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// A QObject can state its own truth through a "__true__" property.
bool objectIsTrue(const QObject *object)
{
    if (!object)
        return false;
    const QVariant truth = object->property("__true__");
    return truth.isValid() ? truth.toBool() : true;
}

} // namespace

/*
 * Three passes over the text without its quotes, in this order:
 * \' becomes ', \" becomes ", \\ becomes \. No other escape is known.
 */
QString unescapeStringLiteral(const QString &input)
{
    if (input.size() < 2)
        return {};
    QString text = input.mid(1, input.size() - 2);
    text.replace(QLatin1String("\\'"), QLatin1String("'"));
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

/*
 *   bool                    its value
 *   int, long long, double,
 *   float, char             greater than zero (negative numbers are false)
 *   unsigned types          not zero
 *   QVariantList, QVariantHash, OrderedMap and other sequences and
 *   associative containers  not empty
 *   QObject pointers        not null, and the "__true__" property if it has one
 *   anything else           its text is not empty
 */
bool variantIsTrue(const QVariant &variant)
{
    switch (variant.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return stored<bool>(variant);
    case QMetaType::Int:
        return stored<int>(variant) > 0;
    case QMetaType::UInt:
        return stored<uint>(variant) != 0;
    case QMetaType::LongLong:
        return stored<qlonglong>(variant) > 0;
    case QMetaType::ULongLong:
        return stored<qulonglong>(variant) != 0;
    case QMetaType::Double:
        return stored<double>(variant) > 0.0;
    case QMetaType::Float:
        return stored<float>(variant) > 0.0f;
    case QMetaType::Char:
        return static_cast<signed char>(stored<char>(variant)) > 0;
    case QMetaType::QVariantList:
        return !stored<QVariantList>(variant).isEmpty();
    case QMetaType::QVariantHash:
        return !stored<QVariantHash>(variant).isEmpty();
    case QMetaType::QString:
        return !stored<QString>(variant).isEmpty();
    default:
        break;
    }
    if (variant.typeId() == safeStringId())
        return !stored<SafeString>(variant).nested().isEmpty();
    if (variant.typeId() == qMetaTypeId<OrderedMap>())
        return !stored<OrderedMap>(variant).isEmpty();
    // Pointers to QObject subclasses are judged like QObject pointers.
    if (isQObjectPointer(variant))
        return objectIsTrue(variant.value<QObject *>());

    const QMetaType type = variant.metaType();
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantList>()))
        return variant.value<QSequentialIterable>().size() > 0;
    if (QMetaType::canConvert(type, QMetaType::fromType<QVariantHash>()))
        return variant.value<QAssociativeIterable>().size() > 0;
    return !getSafeString(variant).nested().isEmpty();
}

SafeString getSafeString(const QVariant &input)
{
    if (input.typeId() == safeStringId())
        return stored<SafeString>(input);
    if (input.typeId() == QMetaType::QString)
        return SafeString(stored<QString>(input), SafeString::IsNotSafe);
    return SafeString(input.toString(), SafeString::IsNotSafe);
}

SafeString markSafe(const SafeString &input)
{
    SafeString safe(input);
    safe.setSafety(SafeString::IsSafe);
    return safe;
}

SafeString markForEscaping(const SafeString &input)
{
    SafeString marked(input);
    if (!input.isSafe() && !input.needsEscape())
        marked.setNeedsEscape(true);
    return marked;
}

bool isSafeString(const QVariant &input)
{
    return input.typeId() == QMetaType::QString || input.typeId() == safeStringId();
}

bool supportedOutputType(const QVariant &input)
{
    static const std::array<int, 9> types{
        safeStringId(),    QMetaType::QString, QMetaType::Bool,
        QMetaType::Int,    QMetaType::Double,  QMetaType::Float,
        QMetaType::QDate,  QMetaType::QTime,   QMetaType::QDateTime,
    };
    return std::find(types.cbegin(), types.cend(), input.typeId()) != types.cend();
}

/*
 *   SafeString  SafeString     texts equal, whatever the marks
 *   SafeString  QString        texts equal (either order)
 *   SafeString  anything else  false
 *   enum value  enum value     same enumeration and number
 *   int         enum value     the int equals the number (either order)
 *   enum value  anything else  false (either order)
 *   anything else              QVariant's own equality
 */
bool equals(const QVariant &lhs, const QVariant &rhs)
{
    const int left = lhs.typeId();
    const int right = rhs.typeId();
    if (left == safeStringId()) {
        if (right == safeStringId())
            return stored<SafeString>(lhs) == stored<SafeString>(rhs);
        if (right == QMetaType::QString)
            return stored<SafeString>(lhs) == stored<QString>(rhs);
        return false;
    }
    if (left == QMetaType::QString && right == safeStringId())
        return stored<SafeString>(rhs) == stored<QString>(lhs);
    if (right == metaEnumVariableId()) {
        if (left == metaEnumVariableId())
            return stored<MetaEnumVariable>(lhs) == stored<MetaEnumVariable>(rhs);
        if (left == QMetaType::Int)
            return stored<int>(lhs) == stored<MetaEnumVariable>(rhs).value;
        return false;
    }
    if (left == metaEnumVariableId()) {
        if (right == QMetaType::Int)
            return stored<MetaEnumVariable>(lhs).value == stored<int>(rhs);
        return false;
    }
    return lhs == rhs;
}

/*
 * Sizes of 0 and ±1 are answered before the multiplier applies. Otherwise
 * the product is expressed in the largest unit below it, up to YiB or YB,
 * with its sign.
 */
std::pair<qreal, QString> calcFileSize(qreal size, int unitSystem, qreal multiplier)
{
    static const std::array<QLatin1String, 9> binaryUnits{
        QLatin1String("bytes"), QLatin1String("KiB"), QLatin1String("MiB"),
        QLatin1String("GiB"),   QLatin1String("TiB"), QLatin1String("PiB"),
        QLatin1String("EiB"),   QLatin1String("ZiB"), QLatin1String("YiB")};
    static const std::array<QLatin1String, 9> decimalUnits{
        QLatin1String("bytes"), QLatin1String("KB"), QLatin1String("MB"),
        QLatin1String("GB"),    QLatin1String("TB"), QLatin1String("PB"),
        QLatin1String("EB"),    QLatin1String("ZB"), QLatin1String("YB")};
    static const std::array<double, 10> decimalPowers{1.0,  1e3,  1e6,  1e9,  1e12,
                                                      1e15, 1e18, 1e21, 1e24, 1e27};

    if (unitSystem != 2 && unitSystem != 10) {
        qWarning("Unrecognized file size unit system. Falling back to decimal unit system.");
        unitSystem = 10;
    }
    if (size == 0.0)
        return {0.0, QStringLiteral("bytes")};
    if (size == 1.0 || size == -1.0)
        return {1.0, QStringLiteral("byte")};

    const bool binary = unitSystem == 2;
    const auto power = [binary](int exponent) {
        return binary ? std::ldexp(1.0, 10 * exponent) : decimalPowers[exponent];
    };
    const double product = size * multiplier;
    const double magnitude = std::fabs(product);
    int unit = 0;
    while (unit < 8 && !(magnitude < power(unit + 1)))
        ++unit;
    const double value = magnitude / power(unit);
    const auto &units = binary ? binaryUnits : decimalUnits;
    return {product < 0 ? -value : value, units[unit]};
}

namespace {

void printList(const QVariantList &list, QString &output)
{
    checkNestingDepth(QStringLiteral("List"));
    output += QLatin1Char('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            output += QLatin1String(", ");
        const QVariant &item = list.at(i);
        switch (item.typeId()) {
        case QMetaType::QString:
            output += QLatin1String("u'") + stored<QString>(item) + QLatin1Char('\'');
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            output += item.toString();
            break;
        case QMetaType::QVariantList:
            printList(stored<QVariantList>(item), output);
            break;
        default:
            if (item.typeId() == safeStringId())
                output += QLatin1String("u'") + stored<SafeString>(item).nested()
                        + QLatin1Char('\'');
        }
    }
    output += QLatin1Char(']');
}

} // namespace

/*
 * Strings as u'text', numbers as themselves, inner lists recursively; any
 * other element leaves an empty place between its separators. The inner
 * lists are printed into the one result, so the time is linear in its size.
 */
SafeString toString(const QVariantList &list)
{
    QString output;
    printList(list, output);
    return SafeString(output, SafeString::IsNotSafe);
}

} // namespace Torvo
