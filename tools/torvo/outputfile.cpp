// SPDX-License-Identifier: MIT
#include "outputfile.h"

#include "toolerror.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TorvoTool {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of data to fd, resuming after interruptions; false with errno
// set on failure.
bool writeAll(int fd, const QByteArray &data)
{
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// The standard stream a path names, or -1.
int standardStreamOf(const QString &path)
{
    if (path == QLatin1String("/dev/stdout") || path == QLatin1String("/dev/fd/1")
        || path == QLatin1String("/proc/self/fd/1"))
        return STDOUT_FILENO;
    if (path == QLatin1String("/dev/stderr") || path == QLatin1String("/dev/fd/2")
        || path == QLatin1String("/proc/self/fd/2"))
        return STDERR_FILENO;
    return -1;
}

// Into a file that is not a regular one (a FIFO, a device): as it is.
void writeDirectly(const QString &path, const QByteArray &data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(path, systemError(errno));
    const bool written = writeAll(fd, data);
    const int writeError = errno;
    if (::close(fd) != 0 && written)
        throw fileError(path, systemError(errno));
    if (!written)
        throw fileError(path, systemError(writeError));
}

/*
 * The umask of the process, read once at start-up: reading it means
 * setting it, which must not happen while files of a tree are written
 * from several threads.
 */
const mode_t processUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

/// Fills a new file; false with errno set on failure.
using Filler = std::function<bool(int fd)>;

/*
 * Into a new file in the directory of target, which then replaces target
 * by rename: readers see the old content or the whole new one, and a
 * failure leaves target as it was. A file that is replaced keeps its
 * owner, group and permissions (a user who may not give the new file its
 * owner fails); a new one gets newMode less the umask.
 */
void writeAtomically(const QString &path, const QString &target, const Filler &fill,
                     const struct stat *existing, mode_t newMode)
{
    QByteArray temporary = QFile::encodeName(target) + ".torvo-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw fileError(path, systemError(errno));
    const mode_t mode = existing ? existing->st_mode & 07777 : newMode & ~processUmask;
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw fileError(path, systemError(error));
    };
    // The owner first: changing it may clear the set-ID bits of the mode.
    if (existing && ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        fail(errno);
    if (::fchmod(fd, mode) != 0 || !fill(fd) || ::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw fileError(path, systemError(error));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw fileError(path, systemError(error));
    }
}

// A regular file that is there to be replaced must be writable: by its
// mode, which root's own access rights do not override, and by the user.
void checkWritable(const QString &path, const QString &target, const struct stat &status)
{
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
        || ::access(QFile::encodeName(target).constData(), W_OK) != 0)
        throw fileError(path, systemError(EACCES));
}

/*
 * A regular file, or none yet, written by fill (see writeAtomically());
 * anything else goes to writeOther, or is refused without it.
 */
void writeFile(const QString &path, const Filler &fill, mode_t newMode,
               const std::function<void()> &writeOther)
{
    // A symbolic link stays; the file it points to is the one replaced.
    const QString linked = QFileInfo(path).symLinkTarget();
    const QString target = linked.isEmpty() ? path : linked;
    struct stat status;
    if (::stat(QFile::encodeName(target).constData(), &status) != 0) {
        if (errno != ENOENT)
            throw fileError(path, systemError(errno));
        writeAtomically(path, target, fill, nullptr, newMode);
        return;
    }
    if (S_ISDIR(status.st_mode))
        throw fileError(path, systemError(EISDIR));
    if (S_ISREG(status.st_mode)) {
        checkWritable(path, target, status);
        writeAtomically(path, target, fill, &status, newMode);
    } else if (writeOther) {
        writeOther();
    } else {
        throw fileError(path, QStringLiteral("not a regular file"));
    }
}

// Copies what is left of source to fd; false with errno set on failure.
bool copyAll(int source, int fd)
{
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(source, buffer.data(), size_t(buffer.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        if (!writeAll(fd, QByteArray::fromRawData(buffer.constData(), count)))
            return false;
    }
}

} // namespace

void writeOutputFile(const QString &path, const QByteArray &data, OutputFiles allowed)
{
    const int stream = allowed == OutputFiles::AnyFile ? standardStreamOf(path) : -1;
    if (stream >= 0) {
        if (!writeAll(stream, data))
            throw fileError(path, systemError(errno));
        return;
    }
    std::function<void()> writeOther;
    if (allowed == OutputFiles::AnyFile)
        writeOther = [&] { writeDirectly(path, data); };
    writeFile(path, [&](int fd) { return writeAll(fd, data); }, 0666, writeOther);
}

void copyOutputFile(const QString &path, const QString &sourcePath)
{
    const int source = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        throw fileError(sourcePath, systemError(errno));
    const std::unique_ptr<const int, void (*)(const int *)> closer(
            &source, [](const int *fd) { ::close(*fd); });
    struct stat status;
    if (::fstat(source, &status) != 0)
        throw fileError(sourcePath, systemError(errno));
    // The times go onto the new file before it replaces the old one.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    writeFile(
            path, [&](int fd) { return copyAll(source, fd) && ::futimens(fd, times) == 0; },
            status.st_mode & 07777, {});
}

void writeStandardOutput(const QByteArray &data)
{
    std::fflush(stdout);
    if (!writeAll(STDOUT_FILENO, data))
        throw fileError(QStringLiteral("standard output"), systemError(errno));
}

} // namespace TorvoTool
