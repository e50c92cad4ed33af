// SPDX-License-Identifier: MIT
#include "outputfile.h"

#include "toolerror.h"

#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
 * Into a new file in the directory of target, which then replaces target
 * by rename: readers see the old content or the whole new one, and a
 * failure leaves target as it was. A file that is replaced keeps its
 * owner, group and permissions (a user who may not give the new file its
 * owner fails); a new one gets the usual ones (0666 less the umask).
 */
void writeAtomically(const QString &path, const QString &target, const QByteArray &data,
                     const struct stat *existing)
{
    QByteArray temporary = QFile::encodeName(target) + ".torvo-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw fileError(path, systemError(errno));
    mode_t mode = 0;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw fileError(path, systemError(error));
    };
    // The owner first: changing it may clear the set-ID bits of the mode.
    if (existing && ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        fail(errno);
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data) || ::fsync(fd) != 0)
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

} // namespace

void writeOutputFile(const QString &path, const QByteArray &data, OutputFiles allowed)
{
    const int stream = allowed == OutputFiles::AnyFile ? standardStreamOf(path) : -1;
    if (stream >= 0) {
        if (!writeAll(stream, data))
            throw fileError(path, systemError(errno));
        return;
    }
    // A symbolic link stays; the file it points to is the one replaced.
    const QString linked = QFileInfo(path).symLinkTarget();
    const QString target = linked.isEmpty() ? path : linked;
    struct stat status;
    if (::stat(QFile::encodeName(target).constData(), &status) != 0) {
        if (errno != ENOENT)
            throw fileError(path, systemError(errno));
        writeAtomically(path, target, data, nullptr);
        return;
    }
    if (S_ISDIR(status.st_mode))
        throw fileError(path, systemError(EISDIR));
    if (S_ISREG(status.st_mode)) {
        checkWritable(path, target, status);
        writeAtomically(path, target, data, &status);
    } else if (allowed == OutputFiles::AnyFile) {
        writeDirectly(path, data);
    } else {
        throw fileError(path, QStringLiteral("not a regular file"));
    }
}

void writeStandardOutput(const QByteArray &data)
{
    std::fflush(stdout);
    if (!writeAll(STDOUT_FILENO, data))
        throw fileError(QStringLiteral("standard output"), systemError(errno));
}

} // namespace TorvoTool
