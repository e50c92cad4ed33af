// SPDX-License-Identifier: MIT
#include <torvo/exception.h>
#include <torvo/sandboxpolicy.h>

#include "render/context_p.h"
#include "render/sandbox_p.h"

#include <QtCore/qmetaobject.h>

namespace Torvo {

// SandboxPolicy --------------------------------------------------------------

SandboxPolicy::SandboxPolicy()
    : d(new SandboxPolicyPrivate)
{
}

SandboxPolicy::SandboxPolicy(const SandboxPolicy &other) = default;
SandboxPolicy::SandboxPolicy(SandboxPolicy &&other) noexcept = default;
SandboxPolicy &SandboxPolicy::operator=(const SandboxPolicy &other) = default;
SandboxPolicy &SandboxPolicy::operator=(SandboxPolicy &&other) noexcept = default;
SandboxPolicy::~SandboxPolicy() = default;

void SandboxPolicy::allowProperties(const QMetaObject *type, const QStringList &names)
{
    // A null class is ignored. Names add to any already allowed for the class rather than
    // replacing them, and a name given twice is kept once.
    if (!type)
        return;
    // The first call for a class creates its set, even when names is empty; an empty set allows
    // nothing.
    QSet<QString> &allowed = d->properties[type];
    for (const QString &name : names)
        allowed.insert(name);
}

bool SandboxPolicy::isPropertyAllowed(const QMetaObject *type, const QString &name) const
{
    // A name allowed on a base class is allowed on every class derived from it, because the lookup
    // walks up the chain of base classes.
    return d->allowsProperty(type, name);
}

void SandboxPolicy::setAllowedLibraries(const QStringList &names)
{
    // Any call turns the restriction on, even with an empty list, and no member here turns it off
    // again.
    d->libraries = names;
    d->restrictsLibraries = true;
}

QStringList SandboxPolicy::allowedLibraries() const
{
    return d->libraries;
}

bool SandboxPolicy::restrictsLibraries() const
{
    return d->restrictsLibraries;
}

void SandboxPolicy::setTimeLimit(std::chrono::milliseconds limit)
{
    // A negative limit becomes 0, which hasBudget() treats as no time limit.
    d->timeLimit = qMax(limit, std::chrono::milliseconds(0));
}

std::chrono::milliseconds SandboxPolicy::timeLimit() const
{
    return d->timeLimit;
}

void SandboxPolicy::setIterationLimit(qint64 passes)
{
    // For example, -5 becomes 0, meaning no limit on passes.
    d->iterationLimit = qMax<qint64>(0, passes);
}

qint64 SandboxPolicy::iterationLimit() const
{
    return d->iterationLimit;
}

// The class itself first, then each base class.
bool SandboxPolicyPrivate::allowsProperty(const QMetaObject *type, const QString &name) const
{
    // The loop stops after the root class, whose superClass() is null.
    for (; type; type = type->superClass()) {
        const auto it = properties.constFind(type);
        if (it != properties.cend() && it->contains(name))
            return true;
    }
    return false;
}

// Rendering ------------------------------------------------------------------

thread_local const SandboxPolicyPrivate *Sandbox::t_current TORVO_FAST_TLS = nullptr;

// The deadline is fixed when the render starts. With a limit of 0 it equals the start time, but
// checkTime() tests the limit before the deadline, so it never fires.
RenderBudget::RenderBudget(const SandboxPolicyPrivate &policy)
    : m_timeLimit(policy.timeLimit)
    , m_iterationLimit(policy.iterationLimit)
    , m_deadline(Clock::now() + policy.timeLimit)
{
}

std::chrono::milliseconds RenderBudget::timeLeft() const
{
    using std::chrono::milliseconds;
    // -1 ms means "unlimited", the same value Context::renderTimeLeft() returns without a budget.
    if (m_timeLimit.count() <= 0)
        return milliseconds(-1);
    // Rounded up: whoever waits that long finds the time spent.
    const auto left = std::chrono::ceil<milliseconds>(m_deadline - Clock::now());
    // For example, 2.3 ms left reports 3 ms, and a deadline already passed reports 0 rather than a
    // negative value.
    return qMax(left, milliseconds(0));
}

void RenderBudget::throwIterationsSpent() const
{
    throw Exception(RenderLimitError,
                    QStringLiteral("Loop limit of %1 passes exceeded").arg(m_iterationLimit));
}

void RenderBudget::throwTimeSpent() const
{
    throw Exception(RenderLimitError,
                    QStringLiteral("Time limit of %1 ms exceeded").arg(m_timeLimit.count()));
}

SandboxScope::SandboxScope(ContextPrivate *context, const SandboxPolicyPrivate *policy)
    : m_context(context)
{
    // The outer policy is restored by the destructor, so nested scopes must end in the reverse
    // order of their creation.
    m_previousPolicy = std::exchange(Sandbox::t_current, policy);
    // A nested render counts against the budget its context already has, and a policy without
    // limits makes no budget. With a new budget, the context's floor becomes the highest address,
    // so needsChecks() holds on every frame while the budget checks the real floor.
    if (!context->budget && policy->hasBudget()) {
        m_budget.emplace(*policy);
        m_budget->takeStackFloor(&context->stackFloor);
        context->budget = &*m_budget;
    }
}

SandboxScope::~SandboxScope()
{
    Sandbox::t_current = m_previousPolicy;
    // Only the scope that made the budget gives back the floor and clears the pointer, and only
    // while the context still points at that budget.
    if (m_budget && m_context->budget == &*m_budget) {
        m_budget->returnStackFloor(&m_context->stackFloor);
        m_context->budget = nullptr;
    }
}

// Context --------------------------------------------------------------------

void Context::countLoopPass(qint64 passes)
{
    // Without a budget, loop passes cost nothing and time is not checked.
    if (RenderBudget *budget = d_func()->budget)
        budget->countPasses(passes);
}

void Context::checkRenderTime() const
{
    if (const RenderBudget *budget = d_func()->budget)
        budget->checkTime();
}

std::chrono::milliseconds Context::renderTimeLeft() const
{
    const RenderBudget *budget = d_func()->budget;
    return budget ? budget->timeLeft() : std::chrono::milliseconds(-1);
}

} // namespace Torvo
