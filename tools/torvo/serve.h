// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_SERVE_H
#define TORVO_TOOL_SERVE_H

#include "commandline.h"
#include "diagnostic.h"

#include <QtHttpServer/qabstracthttpserver.h>
#include <QtNetwork/qhostaddress.h>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace TorvoTool {

/// What a template gave torvo serve: its output, or why it failed.
struct PreviewPage
{
    bool failed = false;
    QString output;
    Diagnostic diagnostic; ///< when it failed
    QStringList contextNames; ///< the variables it saw, for the error page
};

/// Renders the template at path (below the served directory, relativePath
/// there).
using PreviewRenderer =
        std::function<PreviewPage(const QString &path, const QString &relativePath)>;

/*
 * The HTTP side of torvo serve: a request maps to a file below the served
 * directory; "/" and every path that ends in "/" to its index.html. A
 * template (as a tree render selects them: not a partial, not excluded,
 * UTF-8 text not matched by --copy) is rendered for each request, any other
 * regular file is sent as it is with the MIME type its name and content
 * give. Nothing outside the directory is reached (no "..", no link that
 * leads out), nothing but regular files is opened, directories are never
 * listed, and on a loopback address only requests for localhost,
 * 127.0.0.1 or [::1] are answered.
 *
 * Every text/html response carries a script that reloads the page when a
 * watched file changes: it holds an event stream (/_torvo/events, a name no
 * file can be served under, since partials are not served) that announces
 * each generation of the files; a page knows the generation it was made
 * from, so a change while it loads is not missed.
 */
class PreviewServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    PreviewServer(const ServeOptions &options, PreviewRenderer renderer,
                  QObject *parent = nullptr);
    ~PreviewServer() override;

    /*
     * Listens on the options' address and port; the URL to open. Throws
     * ToolError (UsageFailed) when the address is no address or cannot be
     * bound.
     */
    [[nodiscard]] QString start();

    /// The address listened on, once started.
    [[nodiscard]] QHostAddress boundAddress() const { return m_address; }

    /// Watches these files and directories (directories with everything
    /// below them) for changes.
    void watch(const QStringList &paths);

    /// The number of the current state of the watched files: one more for
    /// each change.
    [[nodiscard]] quint64 generation() const { return m_generation; }

Q_SIGNALS:
    /// A watched file changed: drop what was read from the files.
    void filesChanged();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct EventStream;

    void respond(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder,
                   const QString &relativePath);
    void openEventStream(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    [[nodiscard]] bool isAllowedHost(const QHttpServerRequest &request) const;
    [[nodiscard]] QByteArray liveReloadScript() const;
    [[nodiscard]] QByteArray withLiveReload(QByteArray html) const;
    void watchTree(const QString &path);
    void noteChange();
    void announceGeneration();
    void sendToStreams(const QByteArray &event);

    ServeOptions m_options;
    PreviewRenderer m_renderer;
    QString m_root; ///< the canonical path of the served directory
    QHostAddress m_address;
    quint16 m_port = 0;
    quint64 m_generation = 1;
    QFileSystemWatcher *m_watcher;
    QTimer *m_changeTimer;
    QTimer *m_keepAliveTimer;
    std::vector<std::unique_ptr<EventStream>> m_streams;
};

/*
 * Makes SIGINT (Ctrl-C) and SIGTERM quit the application's event loop, so
 * that what it holds is released as on any other return.
 */
void quitOnInterrupt();

} // namespace TorvoTool

#endif // TORVO_TOOL_SERVE_H
