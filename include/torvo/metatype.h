// SPDX-License-Identifier: MIT
#ifndef TORVO_METATYPE_H
#define TORVO_METATYPE_H

#include <torvo/torvo_export.h>

#include <QtCore/qvariant.h>

namespace Torvo {

/*
 * Answers every dotted step of a variable after the first: «user.name»,
 * «items.0», «hash.keys», «obj.Mode.name». QObject properties, enumerations
 * and dynamic properties, gadgets, sequences and associative containers are
 * understood directly; any other type is looked up in a process-wide
 * registry of lookup operators keyed by meta-type id. Applications extend
 * the template language to their own types by registering an operator,
 * most simply with registerLookUpOperatorFor<T>().
 *
 * Lookups may run on any number of threads at once and take no lock, also
 * while another thread registers an operator; a registration is seen by the
 * lookups that start after it.
 *
 * A missing attribute gives an invalid QVariant; the lookups of the library
 * itself never throw. A registered operator may throw an Exception (a tag
 * library's value that renders on lookup, for instance), which then passes
 * to the caller, as any error while rendering does.
 */
class TORVO_EXPORT MetaType
{
public:
    /// Returns the attribute, or an invalid QVariant when there is none.
    using LookUpOperator = QVariant (*)(const QVariant &object, const QString &property);

    [[nodiscard]] static QVariant lookup(const QVariant &object, const QString &property);

    /*
     * Whether lookup() shows the property name of a QObject or gadget of
     * class type in the render in progress on this thread: always outside
     * a sandbox; in one, when its policy allows the name for the class or
     * a base class and the class has such a property (SandboxPolicy). A tag
     * library that hands whole objects on, to a script or a serialization,
     * asks it for each property, dynamic ones included.
     */
    [[nodiscard]] static bool isPropertyReadable(const QMetaObject *type, const QString &name);

    /// Sets or replaces the operator of a type, under the registry's lock.
    static void registerLookUpOperator(int id, LookUpOperator op);
    /// True when the type has a non-null operator; takes no lock.
    [[nodiscard]] static bool lookupAlreadyRegistered(int id);

    /// The registry's lock (recursive), so that a check and a registration
    /// form one step.
    static void internalLock();
    static void internalUnlock();

    MetaType() = delete;
};

/*
 * Registers op as the lookup operator of T unless T has one already, as one
 * atomic step under the registry's lock. Returns T's meta-type id.
 *
 *     QVariant pointLookup(const QVariant &object, const QString &property)
 *     {
 *         const auto point = object.value<QPoint>();
 *         if (property == QLatin1String("x"))
 *             return point.x();
 *         ...
 *     }
 *     Torvo::registerLookUpOperatorFor<QPoint>(pointLookup);
 */
template <typename T>
int registerLookUpOperatorFor(MetaType::LookUpOperator op)
{
    const int id = QMetaType::fromType<T>().id();
    struct Locker
    {
        Locker() { MetaType::internalLock(); }
        ~Locker() { MetaType::internalUnlock(); }
    } locker;
    if (!MetaType::lookupAlreadyRegistered(id))
        MetaType::registerLookUpOperator(id, op);
    return id;
}

} // namespace Torvo

#endif // TORVO_METATYPE_H
