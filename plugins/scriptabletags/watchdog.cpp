// SPDX-License-Identifier: MIT
#include "watchdog.h"

#include <QtCore/qloggingcategory.h>
#include <QtQml/qjsengine.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace ScriptableTags {

namespace {

using Clock = std::chrono::steady_clock;

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
}

constexpr int defaultTimeLimit = 1000;

int timeLimitFromEnvironment()
{
    const char *const variable = "TORVO_SCRIPT_TIME_LIMIT";
    if (!qEnvironmentVariableIsSet(variable))
        return defaultTimeLimit;
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue(variable, &ok);
    if (ok && limit >= 0)
        return limit;
    qWarning("%s is not a number of milliseconds; scripts get %d ms per call", variable,
             defaultTimeLimit);
    return defaultTimeLimit;
}

std::atomic<int> &limitSetting()
{
    static std::atomic<int> limit(timeLimitFromEnvironment());
    return limit;
}

/*
 * One thread that sleeps until the earliest deadline of the calls being
 * watched and interrupts the engine of each call that passes its deadline.
 * Calls register and unregister under the mutex, so the thread never
 * touches an engine whose call has ended. The thread is only woken when a
 * new deadline comes before the one it sleeps for, which with one limit
 * for all calls is only when it has nothing to watch: a busy renderer does
 * not pay for a wake-up per call.
 *
 * The watchdog lives as long as the process (it is never destroyed, so
 * that no call can outlive it at exit); its thread is detached.
 */
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog *const watchdog = new Watchdog;
        return *watchdog;
    }

    quint64 watch(QJSEngine *engine, std::chrono::milliseconds limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            std::thread(&Watchdog::run, this).detach();
            m_started = true;
        }
        const quint64 token = ++m_lastToken;
        m_calls.emplace(token, Call{deadline, engine, false});
        if (deadline < m_sleepingUntil)
            m_wake.notify_one();
        return token;
    }

    bool release(quint64 token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_calls.find(token);
        const bool fired = it->second.fired;
        m_calls.erase(it);
        return fired;
    }

private:
    struct Call
    {
        Clock::time_point deadline;
        QJSEngine *engine;
        bool fired;
    };

    [[noreturn]] void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            interruptOverdueCalls(Clock::now());
            m_sleepingUntil = earliestDeadline();
            if (m_sleepingUntil == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_sleepingUntil);
        }
    }

    void interruptOverdueCalls(Clock::time_point now)
    {
        for (auto &[token, call] : m_calls) {
            if (!call.fired && call.deadline <= now) {
                call.engine->setInterrupted(true);
                call.fired = true;
            }
        }
    }

    Clock::time_point earliestDeadline() const
    {
        Clock::time_point earliest = Clock::time_point::max();
        for (const auto &[token, call] : m_calls) {
            if (!call.fired && call.deadline < earliest)
                earliest = call.deadline;
        }
        return earliest;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Call> m_calls;
    quint64 m_lastToken = 0;
    Clock::time_point m_sleepingUntil = Clock::time_point::max();
    bool m_started = false;
};

} // namespace

int timeLimit()
{
    return limitSetting().load(std::memory_order_relaxed);
}

void setTimeLimit(int milliseconds)
{
    limitSetting().store(qMax(0, milliseconds), std::memory_order_relaxed);
}

CallWatch::CallWatch(QJSEngine *engine, int limit)
    : m_engine(engine)
    , m_limit(limit >= 0 ? limit : timeLimit())
    , m_remaining(m_limit)
{
    if (m_limit > 0)
        start(m_remaining);
}

CallWatch::~CallWatch()
{
    stop();
}

void CallWatch::start(qint64 milliseconds)
{
    if (milliseconds <= 0) {
        m_engine->setInterrupted(true);
        m_fired = true;
        return;
    }
    m_startedAt = now();
    m_token = Watchdog::instance().watch(m_engine, std::chrono::milliseconds(milliseconds));
}

void CallWatch::stop()
{
    if (m_token == 0)
        return;
    m_fired = Watchdog::instance().release(m_token) || m_fired;
    m_token = 0;
    m_remaining -= now() - m_startedAt;
}

void CallWatch::suspend()
{
    stop();
}

void CallWatch::resume()
{
    if (m_limit > 0 && !m_fired)
        start(m_remaining);
}

bool CallWatch::finish()
{
    stop();
    return m_fired;
}

} // namespace ScriptableTags
