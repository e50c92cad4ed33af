// SPDX-License-Identifier: MIT
#include "parallelfiles.h"

#include <QtCore/qbytearray.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace TorvoTool {

namespace {

constexpr qsizetype maxProgressWidth = 79;

void writeStandardError(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

/*
 * The files of one run and what the threads found so far; the threads
 * fill it in, the main thread prints from it.
 */
class Run
{
public:
    Run(const QStringList &files, const std::function<FileOutcome(qsizetype)> &work)
        : m_files(files)
        , m_work(work)
        , m_outcomes(size_t(files.size()))
    {
    }

    /// Takes the next file, runs it, and so on until none is left.
    void work()
    {
        for (;;) {
            const qsizetype index = m_next.fetch_add(1);
            if (index >= m_files.size())
                return;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_current = index;
            }
            m_changed.notify_one();
            FileOutcome outcome = runOne(index);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_outcomes[size_t(index)] = std::move(outcome);
                ++m_done;
            }
            m_changed.notify_one();
        }
    }

    /// Prints reports and progress until every file is done; the outcomes.
    QList<FileOutcome> report(bool showProgress)
    {
        const qsizetype total = m_files.size();
        qsizetype printed = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (printed < total) {
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
            QByteArray text;
            while (printed < total && m_outcomes[size_t(printed)]) {
                text += m_outcomes[size_t(printed)]->report.toUtf8();
                ++printed;
            }
            if (showProgress) {
                QString progress = QStringLiteral("[%1/%2] %3")
                                           .arg(m_done)
                                           .arg(total)
                                           .arg(m_current < 0 ? QString() : m_files.at(m_current));
                // One line of a narrow terminal, which \r can go back over.
                if (progress.size() > maxProgressWidth)
                    progress = QStringLiteral("...") + progress.right(maxProgressWidth - 3);
                // Back to the start of the line, which is cleared first.
                text = "\r\x1b[K" + text + (printed < total ? progress.toUtf8() : QByteArray());
            }
            if (!text.isEmpty())
                writeStandardError(text);
        }
        QList<FileOutcome> outcomes;
        outcomes.reserve(total);
        for (std::optional<FileOutcome> &outcome : m_outcomes)
            outcomes.append(std::move(*outcome));
        return outcomes;
    }

private:
    /// A file's outcome; one whose work throws failed with the message.
    FileOutcome runOne(qsizetype index) const
    {
        try {
            return m_work(index);
        } catch (const ToolError &error) {
            return {FileOutcome::Failed, error.status,
                    QStringLiteral("torvo: ") + error.message + QLatin1Char('\n')};
        }
    }

    const QStringList &m_files;
    const std::function<FileOutcome(qsizetype)> &m_work;
    std::atomic<qsizetype> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<FileOutcome>> m_outcomes; ///< guarded by m_mutex
    qsizetype m_done = 0; ///< guarded by m_mutex
    qsizetype m_current = -1; ///< the file last started; guarded by m_mutex
};

} // namespace

QList<FileOutcome> runFiles(const QStringList &files, int jobs,
                            const std::function<FileOutcome(qsizetype)> &work)
{
    Run run(files, work);
    const qsizetype threadCount = std::clamp<qsizetype>(files.size(), 0, jobs);
    std::vector<std::thread> threads;
    threads.reserve(size_t(threadCount));
    for (qsizetype i = 0; i < threadCount; ++i)
        threads.emplace_back([&run] { run.work(); });
    QList<FileOutcome> outcomes = run.report(::isatty(STDERR_FILENO) == 1);
    for (std::thread &thread : threads)
        thread.join();
    return outcomes;
}

} // namespace TorvoTool
