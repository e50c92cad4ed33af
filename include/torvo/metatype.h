// SPDX-License-Identifier: MIT
#ifndef TORVO_METATYPE_H
#define TORVO_METATYPE_H

#include <torvo/torvo_export.h>

#include <QtCore/qvariant.h>

namespace Torvo {

/**
 * Answers every dotted step of a variable after the first: \c user.name,
 * \c items.0, \c hash.keys, \c obj.Mode.name.
 *
 * QObject properties, enumerations and dynamic properties, gadgets,
 * sequences and associative containers are understood directly; any other
 * type is looked up in a process-wide registry of lookup operators keyed by
 * meta-type id. Applications extend the template language to their own
 * types by registering an operator, most simply with
 * registerLookUpOperatorFor<T>().
 *
 * Lookups may run on any number of threads at once and take no lock, also
 * while another thread registers an operator; a registration is seen by the
 * lookups that start after it.
 *
 * A missing attribute gives an invalid QVariant; the lookups of the library
 * itself never throw. A registered operator may throw an Exception (a tag
 * library's value that renders on lookup, for instance), which then passes
 * to the caller, as any error while rendering does.
 *
 * The class has only static members and cannot be constructed.
 */
class TORVO_EXPORT MetaType
{
public:
    /**
     * A lookup operator: the attribute \p property of \p object, a value of
     * the type it was registered for, or an invalid QVariant when there is
     * none.
     *
     * It may be called on several threads at once.
     */
    using LookUpOperator = QVariant (*)(const QVariant &object, const QString &property);

    /**
     * The attribute \p property of \p object, or an invalid QVariant when it
     * has none.
     *
     * The first of these that fits the object's type answers:
     * 1. a QObject pointer: \c objectName, \c children, a property
     *    (enumerations as MetaEnumVariable), an enumeration or one of its
     *    keys, a dynamic property;
     * 2. a sequence: \c size, \c count, an index;
     * 3. an associative container (OrderedMap included): a key, then
     *    \c size, \c count, \c items, \c keys, \c values;
     * 4. a gadget: a property, an enumeration or one of its keys;
     * 5. the operator registered for the type; without one a warning is
     *    logged.
     *
     * A QString answers the string methods (\c upper, \c isdigit ...) as a
     * SafeString does. Within a sandbox only what its SandboxPolicy allows
     * is found on objects and gadgets.
     *
     * \throws Exception only when a registered operator throws one.
     */
    [[nodiscard]] static QVariant lookup(const QVariant &object, const QString &property);

    /**
     * Whether lookup() shows the property \p name of a QObject or gadget of
     * class \p type in the render in progress on this thread.
     *
     * Always true outside a sandbox; in one, true when its policy allows the
     * name for the class or a base class and the class has such a property
     * (see SandboxPolicy). A tag library that hands whole objects on, to a
     * script or a serialization, asks it for each property, dynamic ones
     * included.
     */
    [[nodiscard]] static bool isPropertyReadable(const QMetaObject *type, const QString &name);

    /**
     * Sets or replaces the operator of the type with meta-type id \p id,
     * under the registry's lock.
     *
     * Safe to call while other threads look values up; registrations are
     * kept until the process ends. registerLookUpOperatorFor<T>() is the
     * simpler way, and does not replace an operator that is there already.
     */
    static void registerLookUpOperator(int id, LookUpOperator op);
    /// True when the type with meta-type id \p id has a non-null operator;
    /// takes no lock.
    [[nodiscard]] static bool lookupAlreadyRegistered(int id);

    /**
     * Takes the registry's lock (recursive), so that a check and a
     * registration form one step; registerLookUpOperatorFor<T>() uses it.
     * Every call must be matched by internalUnlock() on the same thread.
     */
    static void internalLock();
    /// Releases the lock taken by internalLock().
    static void internalUnlock();

    /// Deleted: MetaType has only static members.
    MetaType() = delete;
};

/**
 * Registers \p op as the lookup operator of \p T unless \p T has one
 * already, as one atomic step under the registry's lock. Returns \p T's
 * meta-type id.
 *
 * Then templates can read the attributes of \p T values in a context:
 * \code
 * QVariant pointLookup(const QVariant &object, const QString &property)
 * {
 *     const auto point = object.value<QPoint>();
 *     if (property == QLatin1String("x"))
 *         return point.x();
 *     if (property == QLatin1String("y"))
 *         return point.y();
 *     return {};
 * }
 *
 * Torvo::registerLookUpOperatorFor<QPoint>(pointLookup);
 * context.insert(QStringLiteral("origin"), QPoint(3, 4)); // {{ origin.x }} gives 3
 * \endcode
 *
 * The operator is seen by every engine of the process. It may be called
 * from any thread (see MetaType).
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
