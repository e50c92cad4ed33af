// SPDX-License-Identifier: MIT
#include "serve.h"

#include "errorpage.h"
#include "toolerror.h"
#include "tree.h"

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qfilesystemwatcher.h>
#include <QtCore/qmimedatabase.h>
#include <QtCore/qpointer.h>
#include <QtCore/qset.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurlquery.h>
#include <QtHttpServer/qhttpserverrequest.h>
#include <QtHttpServer/qhttpserverresponder.h>
#include <QtNetwork/qtcpserver.h>
#include <QtNetwork/qtcpsocket.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qsocketnotifier.h>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace TorvoTool {

namespace {

using Status = QHttpServerResponder::StatusCode;

// Where a page's script learns of changes; no file is served under a name
// that begins with '_'.
const QString eventsPath = QStringLiteral("/_torvo/events");

// How long a burst of file events is gathered into one change, and how
// often an idle event stream is written to, so that a closed one is seen.
constexpr int changeGatherMs = 30;
// The ": keep-alive" comment written this often makes no message in the page; the write lets a
// closed socket leave ConnectedState so sendToStreams drops it.
constexpr int keepAliveMs = 15000;

// The added '/' keeps "/srv/site2" from counting as inside "/srv/site"; the directory itself
// counts.
bool isInside(const QString &path, const QString &dir)
{
    return path == dir || path.startsWith(dir + QLatin1Char('/'));
}

/*
 * The path of a request below the served directory, its segments decoded;
 * none when a segment is "." or "..", holds a slash, backslash or NUL once
 * decoded (no escapes by percent-encoding), or is empty inside the path.
 * A path that ends in "/" keeps its slash.
 */
std::optional<QString> relativePathOf(const QString &encodedPath)
{
    if (!encodedPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Dropping the leading slash, "/" gives one empty segment and so "", and "/a/" gives "a" and
    // "" and so "a/".
    const QStringList segments = encodedPath.mid(1).split(QLatin1Char('/'));
    QStringList parts;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Each segment is decoded only after splitting, so "%2F" becomes a '/' inside a segment
        // and is refused instead of acting as a separator, and "%2e%2e" is caught as "..".
        const QString part =
                QString::fromUtf8(QByteArray::fromPercentEncoding(segments.at(i).toUtf8()));
        // An empty segment is accepted only at the end, so "a//b" is refused while "a/" keeps its
        // trailing slash.
        const bool last = i == segments.size() - 1;
        if (part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\'))
            || part.contains(QChar(0)) || (part.isEmpty() && !last))
            return std::nullopt;
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

/// A header of the request, whatever the case of its name.
QByteArray headerOf(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &[key, value] : headers) {
        // The first header whose name matches is returned; with none, an empty value.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

/// Whether a Host header names this machine by loopback: localhost,
/// 127.0.0.1 or [::1], with or without a port.
bool isLoopbackHost(const QByteArray &host)
{
    QByteArray name = host.toLower();
    const qsizetype colon = name.lastIndexOf(':');
    // A colon counts as the port separator only after the last ']', so "[::1]:8080" loses ":8080"
    // while "[::1]" keeps all its colons.
    if (colon >= 0 && colon > name.lastIndexOf(']')) {
        const QByteArray port = name.mid(colon + 1);
        // The port must be 1 to 5 ASCII digits: "localhost:" and "localhost:80a" are refused,
        // "LocalHost:8080" passes as "localhost".
        if (port.isEmpty() || port.size() > 5
            || !std::all_of(port.cbegin(), port.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        name.truncate(colon);
    }
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

/// The MIME type for a header: text types in UTF-8 where they are ours.
QByteArray contentType(const QMimeType &type, bool utf8)
{
    QByteArray name = type.name().toUtf8();
    // Only rendered output passes utf8; files sent as they are get no charset, since their
    // encoding is not known.
    if (utf8 && (name.startsWith("text/") || type.inherits(QStringLiteral("text/plain"))))
        name += "; charset=utf-8";
    return name;
}

/// Writes a whole response; HEAD gets the headers only.
void send(QHttpServerResponder &responder, const QHttpServerRequest &request, Status status,
          const QByteArray &type, const QByteArray &body,
          const QList<std::pair<QByteArray, QByteArray>> &extraHeaders = {})
{
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    // Content-Length is the full body size even for HEAD, so HEAD reports what GET would send.
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : extraHeaders)
        responder.writeHeader(name, value);
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray()
                                                                              : body);
}

void sendText(QHttpServerResponder &responder, const QHttpServerRequest &request, Status status,
              const QByteArray &text,
              const QList<std::pair<QByteArray, QByteArray>> &extraHeaders = {})
{
    // A newline is appended to the text, and Content-Length counts it.
    send(responder, request, status, "text/plain; charset=utf-8", text + '\n', extraHeaders);
}

// A signal is written to this pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

void writeSignal(int)
{
    const char signal = 1;
    // A signal handler makes only this write(2); the pipe is non-blocking, so a full pipe cannot
    // hang it, and the result is ignored.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &signal, 1);
}

} // namespace

/// A kept response that announces the generations of the files.
struct PreviewServer::EventStream
{
    // A QPointer, so a destroyed socket reads as null and is pruned rather than written to.
    QPointer<QTcpSocket> socket;
    QHttpServerResponder responder;
};

PreviewServer::PreviewServer(const ServeOptions &options, PreviewRenderer renderer,
                             QObject *parent)
    : QAbstractHttpServer(parent)
    , m_options(options)
    , m_renderer(std::move(renderer))
    , m_watcher(new QFileSystemWatcher(this))
    , m_changeTimer(new QTimer(this))
    , m_keepAliveTimer(new QTimer(this))
{
    const QFileInfo root(options.rootDir);
    if (!root.isDir())
        throw fileError(options.rootDir, root.exists() ? QStringLiteral("Not a directory")
                                                       : QStringLiteral("No such directory"));
    // Canonical, links resolved, because serveFile compares it with canonical file paths.
    m_root = root.canonicalFilePath();

    // Single-shot and restarted by every file event, so a burst of saves gives one
    // announceGeneration 30 ms after the last event.
    m_changeTimer->setSingleShot(true);
    m_changeTimer->setInterval(changeGatherMs);
    connect(m_changeTimer, &QTimer::timeout, this, &PreviewServer::announceGeneration);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        // An editor that saves by renaming replaces the file watched.
        if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
            m_watcher->addPath(path);
        noteChange();
    });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        // Rescans the changed directory so entries created in it are watched too; watchTree passes
        // only new paths.
        watchTree(path);
        noteChange();
    });
    m_keepAliveTimer->setInterval(keepAliveMs);
    connect(m_keepAliveTimer, &QTimer::timeout, this,
            [this] { sendToStreams(QByteArrayLiteral(": keep-alive\n\n")); });
    m_keepAliveTimer->start();
}

PreviewServer::~PreviewServer() = default;

QString PreviewServer::start()
{
    const QString bindAddress = m_options.bindAddress;
    // "localhost" becomes the IPv4 loopback; any other text must parse as an IP address, so a host
    // name gives a null address and a usage error.
    m_address = bindAddress == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                           : QHostAddress(bindAddress);
    if (m_address.isNull())
        throw ToolError{UsageFailed,
                        QStringLiteral("--bind needs an IP address, not '%1'").arg(bindAddress)};
    auto *tcpServer = new QTcpServer(this);
    // Port 0 lets the system pick a port; serverPort below then reads the one actually bound.
    if (!tcpServer->listen(m_address, quint16(m_options.port)))
        throw ToolError{UsageFailed, QStringLiteral("cannot listen on %1 port %2: %3")
                                             .arg(m_address.toString())
                                             .arg(m_options.port)
                                             .arg(tcpServer->errorString())};
    bind(tcpServer);
    m_port = tcpServer->serverPort();

    QHostAddress shown = m_address;
    // A wildcard address cannot be opened in a browser, so the URL shows the loopback of the same
    // family instead.
    if (m_address == QHostAddress::Any || m_address == QHostAddress::AnyIPv4)
        shown = QHostAddress(QHostAddress::LocalHost);
    else if (m_address == QHostAddress::AnyIPv6)
        shown = QHostAddress(QHostAddress::LocalHostIPv6);
    // An IPv6 address goes in brackets so its colons are not read as the port separator.
    const QString host = shown.protocol() == QAbstractSocket::IPv6Protocol
            ? QLatin1Char('[') + shown.toString() + QLatin1Char(']')
            : shown.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(m_port);
}

void PreviewServer::watch(const QStringList &paths)
{
    for (const QString &path : paths)
        watchTree(path);
}

/// Watches path and, for a directory, what lies below it (links not followed).
void PreviewServer::watchTree(const QString &path)
{
    // Everything already watched is gathered into one set so that only new paths reach addPaths.
    const QStringList files = m_watcher->files();
    const QStringList directories = m_watcher->directories();
    QSet<QString> watched(files.cbegin(), files.cend());
    watched.unite(QSet<QString>(directories.cbegin(), directories.cend()));
    QStringList added;
    const auto add = [&](const QString &entry) {
        if (!watched.contains(entry))
            added.append(entry);
    };
    add(path);
    if (QFileInfo(path).isDir()) {
        // Hidden and system entries are included; links to directories are not descended into, as
        // QDirIterator is not asked to follow them.
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            add(it.next());
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void PreviewServer::noteChange()
{
    m_changeTimer->start();
}

void PreviewServer::announceGeneration()
{
    // Generations start at 1; filesChanged is emitted before the streams are told, so listeners
    // can drop what they read first.
    ++m_generation;
    emit filesChanged();
    sendToStreams(QByteArrayLiteral("data: ") + QByteArray::number(m_generation) + "\n\n");
}

void PreviewServer::sendToStreams(const QByteArray &event)
{
    // Closed or destroyed sockets are pruned before writing so each event goes only to live
    // streams.
    m_streams.erase(std::remove_if(m_streams.begin(), m_streams.end(),
                                   [](const std::unique_ptr<EventStream> &stream) {
                                       return !stream->socket
                                               || stream->socket->state()
                                               != QAbstractSocket::ConnectedState;
                                   }),
                    m_streams.end());
    for (const std::unique_ptr<EventStream> &stream : m_streams)
        stream->responder.writeBody(event);
}

bool PreviewServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // Only a GET from an allowed host opens a stream; anything else, even for this path, goes to
    // respond as an ordinary request.
    if (request.method() == QHttpServerRequest::Method::Get && isAllowedHost(request)
        && request.url().path() == eventsPath)
        openEventStream(request, std::move(responder));
    else
        respond(request, responder);
    // Every request is answered here, whatever its path.
    return true;
}

void PreviewServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    sendText(responder, request, Status::NotFound, "Not found");
}

bool PreviewServer::isAllowedHost(const QHttpServerRequest &request) const
{
    // Bound to a non-loopback address, any Host is answered; bound to loopback, the Host header
    // must name loopback.
    return !m_address.isLoopback() || isLoopbackHost(headerOf(request, "Host"));
}

void PreviewServer::respond(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    if (!isAllowedHost(request)) {
        sendText(responder, request, Status::Forbidden,
                 "Forbidden: this server answers requests for localhost only");
        return;
    }
    const QHttpServerRequest::Method method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        sendText(responder, request, Status::MethodNotAllowed, "Method not allowed",
                 {{"Allow", "GET, HEAD"}});
        return;
    }
    const std::optional<QString> relativePath =
            relativePathOf(request.url().path(QUrl::FullyEncoded));
    if (!relativePath) {
        sendText(responder, request, Status::NotFound, "Not found");
        return;
    }
    serveFile(request, responder, *relativePath);
}

void PreviewServer::serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder,
                              const QString &relativePath)
{
    // "" and "docs/" both mean an index: they become "index.html" and "docs/index.html".
    const bool wantsDirectory = relativePath.isEmpty() || relativePath.endsWith(QLatin1Char('/'));
    const QString name = wantsDirectory ? relativePath + QStringLiteral("index.html") : relativePath;
    const QString path = QDir::cleanPath(m_options.rootDir + QLatin1Char('/') + name);
    const QFileInfo info(path);
    const auto notFound = [&] {
        const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                "<title>Not found</title>"
                + liveReloadScript() + "</head><body><h1>Not found</h1><p>"
                + request.url().path().toHtmlEscaped().toUtf8() + "</p></body></html>\n";
        send(responder, request, Status::NotFound, "text/html; charset=utf-8", page);
    };
    // Canonical paths resolve links, so a link leading out of m_root, or a missing file whose
    // canonical path is empty, gives the same 404.
    if (!isTreeEntry(name, Partials::Excluded, m_options.excludes) || !info.exists()
        || !isInside(info.canonicalFilePath(), m_root)) {
        notFound();
        return;
    }
    if (info.isDir()) {
        // Here the name already ends in index.html, so an index.html that is itself a directory is
        // not found rather than redirected.
        if (wantsDirectory) {
            notFound();
            return;
        }
        // "/docs?x=1" is redirected to "/docs/?x=1": the slash goes onto the path, and the query
        // is kept after it.
        QByteArray location = request.url().path(QUrl::FullyEncoded).toUtf8() + '/';
        if (request.url().hasQuery())
            location += '?' + request.url().query(QUrl::FullyEncoded).toUtf8();
        sendText(responder, request, Status::MovedPermanently, "Moved permanently",
                 {{"Location", location}});
        return;
    }
    // FIFOs, devices and sockets are never opened.
    if (!info.isFile()) {
        notFound();
        return;
    }
    QFile file(path);
    // A file that exists but cannot be opened gets 403, not 404.
    if (!file.open(QIODevice::ReadOnly)) {
        sendText(responder, request, Status::Forbidden, "Forbidden: the file cannot be read");
        return;
    }
    const QByteArray data = file.readAll();
    const QMimeDatabase mimeTypes;
    // Files matched by --copy, and anything the renderer would not take as template text, are sent
    // unchanged; only HTML among them gets the reload script.
    if (matchesGlob(name, m_options.copies) || !isTemplateText(data)) {
        const QMimeType type = mimeTypes.mimeTypeForFileNameAndData(name, data);
        const bool isHtml = type.inherits(QStringLiteral("text/html"));
        send(responder, request, Status::Ok, contentType(type, false),
             isHtml ? withLiveReload(data) : data);
        return;
    }

    // Rendered afresh for every request; a failure gives a 500 error page that still carries the
    // reload script, so fixing the template reloads it.
    const PreviewPage page = m_renderer(path, name);
    if (page.failed) {
        const QString html = errorPage(page.diagnostic, page.contextNames,
                                       QString::fromUtf8(liveReloadScript()));
        send(responder, request, Status::InternalServerError, "text/html; charset=utf-8",
             html.toUtf8());
        return;
    }
    // Output no longer matches the file's bytes, so the type comes from the name's extension
    // alone.
    const QMimeType type = mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QByteArray output = page.output.toUtf8();
    send(responder, request, Status::Ok, contentType(type, true),
         type.inherits(QStringLiteral("text/html")) ? withLiveReload(output) : output);
}

void PreviewServer::openEventStream(const QHttpServerRequest &request,
                                    QHttpServerResponder &&responder)
{
    // Taken before the responder is moved into the stream.
    QTcpSocket *socket = responder.socket();
    responder.writeStatusLine(Status::Ok);
    responder.writeHeader("Content-Type", "text/event-stream");
    responder.writeHeader("Cache-Control", "no-store");
    // A dropped stream is opened again after a second.
    QByteArray start = "retry: 1000\n\n";
    // A missing or non-numeric since reads as 0, which never equals a generation since they start
    // at 1, so the current one is sent at once.
    const quint64 since = QUrlQuery(request.url())
                                  .queryItemValue(QStringLiteral("since"))
                                  .toULongLong();
    // A page of another generation (or of a server run before this one)
    // is out of date.
    if (since != m_generation)
        start += "data: " + QByteArray::number(m_generation) + "\n\n";
    responder.writeBody(start);
    // The raw socket captured here is compared with each stream's QPointer to find the stream to
    // drop.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_streams.erase(std::remove_if(m_streams.begin(), m_streams.end(),
                                       [socket](const std::unique_ptr<EventStream> &stream) {
                                           return stream->socket == socket;
                                       }),
                        m_streams.end());
    });
    // The responder moves into the stream and outlives this call, so later events can be written
    // to the same response.
    m_streams.push_back(std::unique_ptr<EventStream>(
            new EventStream{QPointer<QTcpSocket>(socket), std::move(responder)}));
}

QByteArray PreviewServer::liveReloadScript() const
{
    return "<script>/* torvo serve: reload when the files change */\n"
           "(function () {\n"
           "  var generation = " + QByteArray::number(m_generation) + ";\n"
           "  var events = new EventSource('" + eventsPath.toUtf8() + "?since=' + generation);\n"
           "  events.onmessage = function (event) {\n"
           "    if (Number(event.data) !== generation) {\n"
           "      events.close();\n"
           "      location.reload();\n"
           "    }\n"
           "  };\n"
           "})();\n"
           "</script>\n";
}

/// The page with the live-reload script before its last </body>, or at its
/// end when it has none.
QByteArray PreviewServer::withLiveReload(QByteArray html) const
{
    // QByteArray::toLower changes ASCII letters only and keeps the length, so an index found in
    // the lowered copy is valid in html; "</BODY>" is found too.
    const qsizetype bodyEnd = html.toLower().lastIndexOf("</body>");
    html.insert(bodyEnd < 0 ? html.size() : bodyEnd, liveReloadScript());
    return html;
}

void quitOnInterrupt()
{
    // Runs once: a pipe already made, or a failing pipe2, leaves everything as it is.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Parented to the application object, so one must exist before this is called.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls cut short by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace TorvoTool
