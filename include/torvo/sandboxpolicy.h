// SPDX-License-Identifier: MIT
#ifndef TORVO_SANDBOXPOLICY_H
#define TORVO_SANDBOXPOLICY_H

#include <torvo/torvo_export.h>

#include <QtCore/qshareddata.h>
#include <QtCore/qstringlist.h>

#include <chrono>

QT_BEGIN_NAMESPACE
struct QMetaObject;
QT_END_NAMESPACE

namespace Torvo {

class SandboxPolicyPrivate;

/**
 * The rules for templates written by people the application does not
 * trust: which properties of its objects they may read, which tag libraries
 * they may open, and how long and how many loop passes one render may take.
 *
 * An engine given a policy (Engine::setSandboxPolicy()) makes every
 * template from then on follow it.
 *
 * \code
 * Torvo::SandboxPolicy policy;
 * policy.allowProperties(&Customer::staticMetaObject, {"name", "email"});
 * policy.setAllowedLibraries({"torvo_defaulttags", "torvo_loadertags",
 *                             "torvo_defaultfilters", "i18n"});
 * policy.setTimeLimit(std::chrono::seconds(2));
 * policy.setIterationLimit(1000000);
 * engine.setSandboxPolicy(policy);
 * engine.setOutputLimit(64 * 1024 * 1024);
 * \endcode
 *
 * \par Properties
 * A QObject or gadget value exposes only the properties allowed for its
 * class or one of its base classes. Everything else on it reads as
 * missing: other properties, \c objectName, \c children, dynamic
 * properties and enumerations. Plain data (hashes, maps, lists, strings,
 * numbers, dates, JSON values) and the lookups an application registered
 * itself (registerLookUpOperatorFor()) are read as without a policy. A
 * template with strict variables reports a property that is not allowed as
 * an UndefinedVariableError that says so.
 *
 * \par Libraries
 * Once setAllowedLibraries() was called, a template may open only those,
 * as default libraries or with <tt>{% load %}</tt>: plugins, script
 * libraries and libraries added with Engine::addLibrary() alike. A library
 * is allowed under any name that leads to the same library (allowing
 * \c torvo_i18ntags allows \c i18n and \c l10n, which are links to it).
 * Any other is refused when the template compiles, with SandboxError.
 * Before the first call every library may be opened.
 *
 * \par Budgets
 * The wall-clock time of one render, and the passes of loops that one
 * render makes in all (<tt>{% for %}</tt> and every other tag that repeats
 * its body, in included templates and script tags too). A render that goes
 * beyond either stops with RenderLimitError, keeping what it wrote. 0
 * means no limit, the default for both. Tag libraries of others take part
 * by calling Context::countLoopPass() once for each pass of their loops.
 *
 * \par Output
 * The output limit is the engine's (Engine::setOutputLimit()); it bounds
 * what one render writes and every value the render builds.
 *
 * \par Copies and threads
 * A policy is a value, implicitly shared: copies are cheap, and a change
 * to one copy leaves the others (and the engines given them) as they are.
 * The same threading rules as for Qt's implicitly shared values apply.
 */
class TORVO_EXPORT SandboxPolicy
{
public:
    /// A policy that allows no properties, every library and unlimited renders.
    SandboxPolicy();
    /// A copy that shares the rules until either policy changes.
    SandboxPolicy(const SandboxPolicy &other);
    /// Takes over the rules of \p other.
    SandboxPolicy(SandboxPolicy &&other) noexcept;
    /// Makes this policy a copy of \p other.
    SandboxPolicy &operator=(const SandboxPolicy &other);
    /// Takes over the rules of \p other.
    SandboxPolicy &operator=(SandboxPolicy &&other) noexcept;
    ~SandboxPolicy();

    /// Allows reading the properties \p names on values of class \p type and
    /// of every class derived from it, in addition to those allowed before.
    /// A null \p type is ignored.
    void allowProperties(const QMetaObject *type, const QStringList &names);
    /// Whether a value of class \p type, or of a class derived from it,
    /// shows the property \p name.
    [[nodiscard]] bool isPropertyAllowed(const QMetaObject *type, const QString &name) const;

    /// Restricts the libraries templates may open to \p names (an empty
    /// list allows none), replacing the names given before.
    void setAllowedLibraries(const QStringList &names);
    /// The names given to setAllowedLibraries(); empty before it was called.
    [[nodiscard]] QStringList allowedLibraries() const;
    /// False until setAllowedLibraries() is called: every library allowed.
    [[nodiscard]] bool restrictsLibraries() const;

    /// Sets the wall-clock time one render may take; 0 (or less) means no limit.
    void setTimeLimit(std::chrono::milliseconds limit);
    /// The wall-clock time one render may take; 0 for no limit.
    [[nodiscard]] std::chrono::milliseconds timeLimit() const;

    /// Sets the loop passes one render may make in all; 0 (or less) means no limit.
    void setIterationLimit(qint64 passes);
    /// The loop passes one render may make in all; 0 for no limit.
    [[nodiscard]] qint64 iterationLimit() const;

private:
    friend class SandboxPolicyPrivate;
    QSharedDataPointer<SandboxPolicyPrivate> d;
};

} // namespace Torvo

#endif // TORVO_SANDBOXPOLICY_H
