// SPDX-License-Identifier: MIT
#ifndef TORVO_SANDBOX_P_H
#define TORVO_SANDBOX_P_H

#include <torvo/sandboxpolicy.h>

#include "values/stackfloor_p.h"
#include "values/threadlocal_p.h"

#include <QtCore/qhash.h>
#include <QtCore/qset.h>

#include <chrono>
#include <optional>
#include <utility>

namespace Torvo {

class ContextPrivate;

class SandboxPolicyPrivate : public QSharedData
{
public:
    [[nodiscard]] static const SandboxPolicyPrivate *get(const SandboxPolicy &policy)
    {
        return policy.d.constData();
    }

    [[nodiscard]] bool allowsProperty(const QMetaObject *type, const QString &name) const;
    [[nodiscard]] bool hasBudget() const
    {
        return timeLimit.count() > 0 || iterationLimit > 0;
    }

    // The names allowed for each class, not counting its base classes.
    QHash<const QMetaObject *, QSet<QString>> properties;
    QStringList libraries;
    bool restrictsLibraries = false;
    std::chrono::milliseconds timeLimit{0};
    qint64 iterationLimit = 0;
};

namespace Sandbox {

// The policy of the render in progress on this thread; null outside a
// sandboxed render. Read by the lookups of properties, which have no
// context to ask.
extern thread_local const SandboxPolicyPrivate *t_current TORVO_FAST_TLS;

[[nodiscard]] inline const SandboxPolicyPrivate *current()
{
    return t_current;
}

} // namespace Sandbox

/*
 * The time and loop passes that one render may still spend. Made by the
 * render that starts it; renders nested in it (included templates) use the
 * same budget through their context.
 */
class RenderBudget
{
public:
    using Clock = std::chrono::steady_clock;

    explicit RenderBudget(const SandboxPolicyPrivate &policy);

    // Throws RenderLimitError past the iteration limit or the time limit.
    void countPasses(qint64 passes)
    {
        if (m_iterationLimit > 0) {
            m_passes += qMax<qint64>(0, passes);
            if (m_passes > m_iterationLimit)
                throwIterationsSpent();
        }
        checkTime();
    }

    // Throws RenderLimitError once the time limit has passed.
    void checkTime() const
    {
        if (m_timeLimit.count() > 0 && Clock::now() >= m_deadline)
            throwTimeSpent();
    }

    // The time left; -1 ms without a time limit, 0 once it has passed.
    [[nodiscard]] std::chrono::milliseconds timeLeft() const;

    // The render's stack floor, which the context gives up for the
    // budget's checks while the budget lasts (ContextPrivate::needsChecks).
    [[nodiscard]] bool nestedTooDeeply() const
    {
        return currentFrameAddress() < m_stackFloor;
    }
    void takeStackFloor(quintptr *floor)
    {
        m_stackFloor = std::exchange(*floor, ~quintptr(0));
    }
    void returnStackFloor(quintptr *floor) const { *floor = m_stackFloor; }

private:
    [[noreturn]] void throwIterationsSpent() const;
    [[noreturn]] void throwTimeSpent() const;

    const std::chrono::milliseconds m_timeLimit;
    const qint64 m_iterationLimit;
    const Clock::time_point m_deadline;
    qint64 m_passes = 0;
    quintptr m_stackFloor = 0;
};

/*
 * The sandbox of one render with a policy, for as long as it runs: the
 * policy becomes this thread's current one, and the render gets a budget
 * unless its context has one already (a render nested in another keeps
 * counting against the outer render's). Renders without a policy make
 * none.
 */
class SandboxScope
{
public:
    SandboxScope(ContextPrivate *context, const SandboxPolicyPrivate *policy);
    ~SandboxScope();

private:
    Q_DISABLE_COPY(SandboxScope)

    ContextPrivate *const m_context;
    const SandboxPolicyPrivate *m_previousPolicy = nullptr;
    std::optional<RenderBudget> m_budget;
};

} // namespace Torvo

#endif // TORVO_SANDBOX_P_H
