// SPDX-License-Identifier: MIT
#ifndef TORVO_SCRIPTABLETAGS_WATCHDOG_H
#define TORVO_SCRIPTABLETAGS_WATCHDOG_H

#include <QtCore/qglobal.h>

QT_BEGIN_NAMESPACE
class QJSEngine;
QT_END_NAMESPACE

namespace ScriptableTags {

/*
 * How long one call into a script may run, in milliseconds; 0 means no
 * limit. It starts as the environment variable TORVO_SCRIPT_TIME_LIMIT
 * says, or 1000 when that is unset or not a number of 0 or more, and may be
 * changed at any time; a call keeps the limit it started with.
 */
int timeLimit();
void setTimeLimit(int milliseconds);

/*
 * Watches one call into a script engine for as long as it lives. When the
 * call outlasts the time limit, a watchdog thread interrupts the engine
 * (QJSEngine::setInterrupted), which makes the running script stop with an
 * error. The engine stays interrupted until the watch that fired says so:
 * finish() then returns true, and the caller clears the interruption once
 * the engine has returned.
 *
 * The watch can be suspended while the script waits for the template (a
 * block tag's body renders), so that only the script's own time counts.
 */
class CallWatch
{
public:
    /// Watches with the time limit, or with limit when it is 0 or more.
    explicit CallWatch(QJSEngine *engine, int limit = -1);
    ~CallWatch();

    void suspend();
    void resume();
    /// Stops watching; true when the limit was reached.
    bool finish();
    [[nodiscard]] int limit() const { return m_limit; }

private:
    Q_DISABLE_COPY(CallWatch)

    void start(qint64 milliseconds);
    void stop();

    QJSEngine *m_engine;
    const int m_limit;
    qint64 m_remaining;
    qint64 m_startedAt = 0;
    quint64 m_token = 0;
    bool m_fired = false;
};

} // namespace ScriptableTags

#endif // TORVO_SCRIPTABLETAGS_WATCHDOG_H
