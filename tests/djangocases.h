// SPDX-License-Identifier: MIT
#ifndef TORVO_TESTS_DJANGOCASES_H
#define TORVO_TESTS_DJANGOCASES_H

// Test rows written as JSON for the comparison scripts under scripts/, which
// render the same templates with Django.

#include <torvo/orderedmap.h>
#include <torvo/safestring.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qobject.h>

inline QJsonValue encodeForDjango(const QVariant &value);

// A mapping as a dict: a JSON object sorts its keys, so "k" carries the
// order in which the library walks them (the entries' order for an
// OrderedMap, key order for a QVariantMap or QVariantHash).
template<typename Mapping>
QJsonObject encodeMappingForDjango(const Mapping &mapping)
{
    QJsonObject items;
    QJsonArray keys;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        items.insert(it.key(), encodeForDjango(it.value()));
        keys.append(it.key());
    }
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("dict")},
                       {QStringLiteral("v"), items},
                       {QStringLiteral("k"), keys}};
}

// A value as JSON tagged with its type, as the scripts decode it. An invalid
// QVariant is a missing value, which the scripts leave out of the context; a
// null one is None.
inline QJsonValue encodeForDjango(const QVariant &value)
{
    const auto tagged = [](const char *type, const QJsonValue &v) {
        return QJsonObject{{QStringLiteral("t"), QLatin1String(type)}, {QStringLiteral("v"), v}};
    };
    if (value.typeId() == qMetaTypeId<Torvo::SafeString>()) {
        const Torvo::SafeString s = value.value<Torvo::SafeString>();
        return tagged(s.isSafe() ? "safe" : "str", s.nested());
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return tagged("missing", QJsonValue());
    case QMetaType::Nullptr:
        return tagged("none", QJsonValue());
    case QMetaType::QString:
        return tagged("str", value.toString());
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return tagged("int", value.toString());
    case QMetaType::Double:
        return tagged("float", QString::number(value.toDouble(), 'g', 17));
    case QMetaType::QDate:
        return tagged("date", value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return tagged("time", value.toTime().toString(Qt::ISODateWithMs));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QJsonObject o = tagged("datetime", dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        if (dt.timeSpec() != Qt::LocalTime)
            o.insert(QStringLiteral("tz"), dt.offsetFromUtc());
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray items;
        for (const QVariant &item : value.toList())
            items.append(encodeForDjango(item));
        return tagged("list", items);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        // The library walks a hash in key order, as a map.
        return encodeMappingForDjango(value.toMap());
    default:
        break;
    }
    if (value.typeId() == qMetaTypeId<Torvo::OrderedMap>())
        return encodeMappingForDjango(value.value<Torvo::OrderedMap>());
    if (auto *object = value.value<QObject *>()) {
        QJsonObject attributes;
        const QMetaObject *meta = object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            attributes.insert(QLatin1String(meta->property(i).name()),
                              encodeForDjango(meta->property(i).read(object)));
        return tagged("object", attributes);
    }
    return tagged("unsupported", value.toString());
}

#endif // TORVO_TESTS_DJANGOCASES_H
