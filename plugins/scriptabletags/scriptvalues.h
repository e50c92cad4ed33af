// SPDX-License-Identifier: MIT
#ifndef TORVO_SCRIPTABLETAGS_SCRIPTVALUES_H
#define TORVO_SCRIPTABLETAGS_SCRIPTVALUES_H

#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>
#include <QtQml/qjsvalue.h>

QT_BEGIN_NAMESPACE
class QJSEngine;
QT_END_NAMESPACE

namespace ScriptableTags {

/// A value that cannot cross between a template and a script; what says why.
struct UnusableValue
{
    QString what;
};

/// The script stopped while its value was being read (see CallWatch).
struct ConversionInterrupted
{
};

/// Code of the script run while its value was read (a getter) threw error.
struct ScriptThrew
{
    QJSValue error;
};

/*
 * The conversions between the values of templates and those of scripts,
 * for one engine.
 *
 * To scripts: nothing becomes undefined; strings (safe or not), booleans
 * and numbers their JavaScript kind; date-times and dates a Date; lists and
 * other sequences arrays; hashes, maps and other associations objects; the
 * readable properties of QObjects and gadgets objects as well, so that a
 * script reads them but cannot call the object (an object met again inside
 * its own properties is null there). Other values become their
 * string form, or undefined when they have none.
 *
 * From scripts: undefined and null become nothing; strings that
 * Library.markSafe() or Library.escape() made a safe SafeString, other
 * strings a QString; integral numbers int (or long long when larger), other
 * numbers double; a Date a QDateTime; arrays a QVariantList; other objects
 * a QVariantHash of their own enumerable properties. Functions, symbols,
 * errors and regular expressions are refused with UnusableValue, as is
 * anything nested deeper than 64 levels (such as an object that contains
 * itself). Reading a value runs the script's getters: what they throw ends
 * the conversion with ScriptThrew.
 */
class ScriptValues
{
public:
    /// The property that marks a String object as safe.
    static const QString safeMark;

    /*
     * reader has the functions property(object, key), keys(object) and
     * string(stringObject), made before any script ran, each of which
     * returns [true, result] or [false, what was thrown].
     */
    ScriptValues(QJSEngine *engine, const QJSValue &reader);

    [[nodiscard]] QJSValue toScript(const QVariant &value) const;
    /// Throws UnusableValue, ScriptThrew, or ConversionInterrupted when the
    /// engine is interrupted meanwhile (getters run script code).
    [[nodiscard]] QVariant fromScript(const QJSValue &value) const;

private:
    [[nodiscard]] QJSValue toScript(const QVariant &value, int depth) const;
    [[nodiscard]] QJSValue objectToScript(const QObject *object, int depth) const;
    [[nodiscard]] QJSValue gadgetToScript(const QVariant &gadget, int depth) const;
    [[nodiscard]] QVariant fromScript(const QJSValue &value, int depth) const;
    [[nodiscard]] QVariant objectFromScript(const QJSValue &value, int depth) const;
    void checkDepth(int depth) const;
    /// What a function of the reader returns, or ScriptThrew.
    [[nodiscard]] QJSValue read(const QJSValue &function, const QJSValueList &arguments) const;

    QJSEngine *m_engine;
    QJSValue m_readProperty;
    QJSValue m_readKeys;
    QJSValue m_readString;
    QJSValue m_stringPrototype;
    // The QObjects being converted, outermost first.
    mutable QList<const QObject *> m_objectPath;
};

} // namespace ScriptableTags

#endif // TORVO_SCRIPTABLETAGS_SCRIPTVALUES_H
