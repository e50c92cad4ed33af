// SPDX-License-Identifier: MIT
// torvo serve: the tool run as a process on a free port, asked over HTTP.

#include "toolprocess.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qtcpsocket.h>
#include <QtTest/QtTest>

#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

// How long a step may take before the test gives up on it.
constexpr int stepTimeoutMs = 20000;

/// torvo serve started on a free port, stopped with SIGTERM.
class Server
{
public:
    Server(const QStringList &arguments, const QString &workDir)
    {
        // The child starts from the test's own environment without QT_LOGGING_RULES, so logging
        // rules set for the test runner never reach the tool or change what it prints.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workDir);
        // Port 0 lets the tool pick a free port; the port actually chosen is learned only from the
        // URL it prints on standard output.
        m_process.start(QStringLiteral(TORVO_TOOL_PATH),
                        QStringList{QStringLiteral("serve"), QStringLiteral("--port"),
                                    QStringLiteral("0")}
                                + arguments);
        static const QRegularExpression urlPattern(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        QElapsedTimer timer;
        timer.start();
        // Stops as soon as a port is found, after the step timeout, or when the process has
        // exited; in the last two cases m_port stays 0, which every caller checks before sending
        // requests.
        while (m_port == 0 && timer.elapsed() < stepTimeoutMs
               && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_out += m_process.readAllStandardOutput();
            // The whole accumulated output is matched each time, because the URL line may arrive
            // split across several reads.
            const QRegularExpressionMatch match = urlPattern.match(QString::fromUtf8(m_out));
            if (match.hasMatch())
                m_port = match.captured(1).toUShort();
        }
    }

    // terminate() sends SIGTERM; if the tool has not exited within the step timeout it is killed,
    // so no server outlives the test.
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(stepTimeoutMs))
                m_process.kill();
        }
    }

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QProcess &process() { return m_process; }

private:
    // Owns the running tool; its standard error stays unread here so tests can inspect it.
    QProcess m_process;
    // Standard output read so far, kept whole until the URL has been seen.
    QByteArray m_out;
    // Zero until the URL has been read; stays zero if the tool failed to start or print it.
    quint16 m_port = 0;
};

// Holds what the tests compare from one reply; fields the request did not fill stay empty, and
// status stays 0 when no HTTP reply came.
struct Response
{
    int status = 0;
    QByteArray headers; ///< the raw header lines, for raw requests
    QByteArray contentType;
    QByteArray location;
    QByteArray allow;
    QByteArray body;
};

// Sends one request of any method through QNetworkAccessManager and waits up to the step timeout
// for it to finish.
Response get(QNetworkAccessManager &network, const QString &url,
             const QByteArray &method = QByteArrayLiteral("GET"))
{
    QNetworkRequest request{QUrl(url)};
    // Redirects are not followed, so a 301 and its Location header reach the caller unchanged.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The unique_ptr deletes the reply when this function returns, whatever the outcome.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy exists before the wait, and the finished check covers a reply that completed before
    // the spy was attached.
    if (!reply->isFinished())
        finished.wait(stepTimeoutMs);
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.contentType = reply->rawHeader("Content-Type");
    response.location = reply->rawHeader("Location");
    response.allow = reply->rawHeader("Allow");
    // For HEAD the body is empty; tests rely on that to tell HEAD from GET.
    response.body = reply->readAll();
    return response;
}

/// A request written as it is, for what QNetworkAccessManager would tidy
/// up (dot segments, the Host header); the status and what follows.
Response rawGet(quint16 port, const QByteArray &target, const QByteArray &hostLine)
{
    // A fresh connection per request; a failed connect returns status 0, which no test row
    // expects.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Response response;
    if (!socket.waitForConnected(stepTimeoutMs))
        return response;
    // The request line and headers are sent byte for byte, so dot segments, percent escapes and a
    // missing Host header reach the server untouched; Connection: close lets the server end the
    // reply.
    socket.write("GET " + target + " HTTP/1.1\r\n" + hostLine + "Connection: close\r\n\r\n");
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Only the header block is needed, so reading stops at the first blank line, on timeout, or
    // when no more data arrives.
    while (!data.contains("\r\n\r\n") && timer.elapsed() < stepTimeoutMs
           && socket.waitForReadyRead(stepTimeoutMs))
        data += socket.readAll();
    // If no blank line arrived, indexOf gives -1 and left(-1) keeps everything received.
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    response.headers = data.left(headerEnd);
    // The status code sits at bytes 9 to 11 of the status line: "HTTP/1.1 404 Not Found" gives
    // 404; short or empty data gives 0.
    response.status = data.mid(9, 3).toInt();
    return response;
}

/// Asks for the event stream of a page of generation since.
bool openEventStream(QTcpSocket &stream, quint16 port, int since)
{
    // Leaves the socket open after the request, without Connection: close, because the event
    // stream stays open and sends events as they happen.
    stream.connectToHost(QHostAddress::LocalHost, port);
    if (!stream.waitForConnected(stepTimeoutMs))
        return false;
    // The since value is the generation the page was made from; the server compares it with the
    // current one to decide whether to announce a change at once.
    stream.write("GET /_torvo/events?since=" + QByteArray::number(since)
                 + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return true;
}

/// Reads an event stream until it holds text, or the time runs out.
bool waitForStreamText(QTcpSocket &stream, QByteArray *received, const QByteArray &text)
{
    QElapsedTimer timer;
    timer.start();
    // Text accumulates in *received across calls, so a later wait also searches what earlier waits
    // read; each wait therefore looks for text not yet sent, such as a higher generation number.
    while (!received->contains(text) && timer.elapsed() < stepTimeoutMs) {
        stream.waitForReadyRead(200);
        *received += stream.readAll();
    }
    return received->contains(text);
}

} // namespace

// Most tests share one server started in initTestCase on a temporary site; the ones that need
// other options start their own Server and stop it when it leaves scope.
class tst_Serve : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void routing_data();
    void routing();
    void head();
    void methods_data();
    void methods();
    void containment_data();
    void containment();
    void hostCheck_data();
    void hostCheck();
    void errorPage();
    void errorPageOfAnInclude();
    void liveReload();
    void timeLimit();
    void contextFileError();
    void boundElsewhere();
    void portInUse();
    void interrupted();

private:
    // Holds the site folder, a folder outside it and the context file; the shared server runs with
    // this as its working directory.
    QTemporaryDir m_dir;
    QString m_site;
    // Started once and reset in cleanupTestCase; tests read its port after initTestCase has run.
    std::unique_ptr<Server> m_server;
    // One manager serves every get() call in the tests.
    QNetworkAccessManager m_network;
};

void tst_Serve::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // All paths passed to the tool are relative to m_dir, so "site" and "context.json" resolve
    // through the working directory set in Server.
    m_site = m_dir.filePath(QStringLiteral("site"));
    writeFile(m_site + QStringLiteral("/_base.html"),
              "<html><body>{% block body %}{% endblock %}</body></html>\n");
    writeFile(m_site + QStringLiteral("/index.html"),
              "{% extends \"_base.html\" %}{% block body %}Hello {{ name }}{% endblock %}");
    writeFile(m_site + QStringLiteral("/style.css"), "p { content: \"{{ name }}\"; }\n");
    writeFile(m_site + QStringLiteral("/notes.txt"), "{{ name }}\n");
    writeFile(m_site + QStringLiteral("/raw.html"), "<p>{{ name }}</p>\n");
    // The byte sequence holds template syntax after non-text bytes, so the routing rows can show a
    // binary file is sent unrendered.
    static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR{{ x }}";
    writeFile(m_site + QStringLiteral("/logo.png"), QByteArray(png, sizeof png - 1));
    writeFile(m_site + QStringLiteral("/docs/index.html"), "docs {{ name }}");
    writeFile(m_site + QStringLiteral("/_partials/menu.html"), "menu");
    writeFile(m_site + QStringLiteral("/draft.html"), "draft");
    QVERIFY(QDir().mkpath(m_site + QStringLiteral("/empty")));
    // secret.txt lives beside the site, not inside it; the two links below reach it from inside
    // the site and must be refused.
    writeFile(m_dir.filePath(QStringLiteral("outside/secret.txt")), "secret");
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("outside/secret.txt")),
                        m_site + QStringLiteral("/secret.txt")));
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("outside")),
                        m_site + QStringLiteral("/outside")));
    // This link stays inside the site and must be served like the file it points to.
    QVERIFY(QFile::link(m_site + QStringLiteral("/notes.txt"),
                        m_site + QStringLiteral("/linked.txt")));
    // A named pipe under an HTML name; opening it for reading would block, so the server must
    // refuse it without opening it.
    QCOMPARE(::mkfifo(QFile::encodeName(m_site + QStringLiteral("/pipe.html")).constData(), 0600),
             0);
    writeFile(m_site + QStringLiteral("/broken.html"),
              "<h1>{{ title }}</h1>\n<p>\n{% if %}</p>\n<p>{{ \"<b>\" }}</p>\n");
    writeFile(m_site + QStringLiteral("/outer.html"), "outer\n{% include \"_inner.html\" %}\n");
    writeFile(m_site + QStringLiteral("/_inner.html"), "inner\n\n  {{ name|nosuchfilter }}\n");
    // The name holds angle brackets so escaping shows in HTML output and its absence shows in CSS
    // and text.
    writeFile(m_dir.filePath(QStringLiteral("context.json")), R"({"name": "<Ann>"})");

    // raw.html is copied unrendered, and anything matching draft.* is excluded from serving.
    m_server = std::make_unique<Server>(
            QStringList{QStringLiteral("site"), QStringLiteral("-c"),
                        QStringLiteral("context.json"), QStringLiteral("--copy"),
                        QStringLiteral("raw.html"), QStringLiteral("--exclude"),
                        QStringLiteral("draft.*")},
            m_dir.path());
    // On failure the tool's standard error becomes the failure message.
    QVERIFY2(m_server->port() != 0, m_server->process().readAllStandardError().constData());
}

void tst_Serve::cleanupTestCase()
{
    // Stops the shared server through Server's destructor at the end of the run.
    m_server.reset();
}

void tst_Serve::routing_data()
{
    // An empty contentType skips the type check, and an empty body matches any body.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); ///< contained in the body

    const QByteArray html = "text/html; charset=utf-8";
    QTest::newRow("root renders index.html, escaped")
            << "/" << 200 << html << QByteArray("<html><body>Hello &lt;Ann&gt;");
    QTest::newRow("index.html by name") << "/index.html" << 200 << html << QByteArray("Hello");
    QTest::newRow("a folder with its slash") << "/docs/" << 200 << html << QByteArray("docs");
    // Expects Location "/docs/" built from the path plus a slash.
    QTest::newRow("a folder without redirects") << "/docs" << 301 << QByteArray() << QByteArray();
    QTest::newRow("css is rendered, not escaped")
            << "/style.css" << 200 << QByteArray("text/css; charset=utf-8")
            << QByteArray("content: \"<Ann>\"");
    QTest::newRow("plain text") << "/notes.txt" << 200 << QByteArray("text/plain; charset=utf-8")
                                << QByteArray("<Ann>");
    QTest::newRow("--copy sends it as it is")
            << "/raw.html" << 200 << QByteArray("text/html") << QByteArray("<p>{{ name }}</p>");
    QTest::newRow("binary as it is") << "/logo.png" << 200 << QByteArray("image/png")
                                     << QByteArray("IHDR{{ x }}");
    QTest::newRow("a link inside") << "/linked.txt" << 200
                                   << QByteArray("text/plain; charset=utf-8") << QByteArray("<Ann>");
    // 404 pages are HTML, so each 404 row also expects the live-reload script.
    QTest::newRow("missing") << "/nothing.html" << 404 << html << QByteArray("Not found");
    QTest::newRow("partial") << "/_base.html" << 404 << html << QByteArray();
    QTest::newRow("inside a partial folder") << "/_partials/menu.html" << 404 << html << QByteArray();
    QTest::newRow("excluded") << "/draft.html" << 404 << html << QByteArray();
    QTest::newRow("folder without index is not listed") << "/empty/" << 404 << html << QByteArray();
    QTest::newRow("FIFO never opened") << "/pipe.html" << 404 << html << QByteArray();
    QTest::newRow("a file with a slash") << "/notes.txt/" << 404 << html << QByteArray();
}

void tst_Serve::routing()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    // The path goes through QUrl, so rows needing exact bytes are in containment instead.
    const Response response = get(m_network, m_server->url(path));
    QCOMPARE(response.status, status);
    if (!contentType.isEmpty())
        QCOMPARE(response.contentType, contentType);
    QVERIFY2(response.body.contains(body), response.body.constData());
    if (status == 301)
        QCOMPARE(response.location, path.toUtf8() + '/');
    // Every HTML page carries the live-reload script.
    if (contentType.startsWith("text/html"))
        QVERIFY2(response.body.contains("new EventSource('/_torvo/events?since="),
                 response.body.constData());
    else
        QVERIFY(!response.body.contains("EventSource"));
}

void tst_Serve::head()
{
    // The GET reply gives the type that HEAD must report too.
    const Response whole = get(m_network, m_server->url(QStringLiteral("/")));
    const Response head = get(m_network, m_server->url(QStringLiteral("/")), "HEAD");
    QCOMPARE(head.status, 200);
    QCOMPARE(head.contentType, whole.contentType);
    QVERIFY(head.body.isEmpty());
}

void tst_Serve::methods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("PUT") << QByteArray("PUT");
    QTest::newRow("DELETE") << QByteArray("DELETE");
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS");
}

void tst_Serve::methods()
{
    QFETCH(QByteArray, method);
    // Every method other than GET and HEAD is refused with 405 and an Allow header naming the two.
    const Response response = get(m_network, m_server->url(QStringLiteral("/")), method);
    QCOMPARE(response.status, 405);
    QCOMPARE(response.allow, QByteArray("GET, HEAD"));
}

void tst_Serve::containment_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // Sent raw because QNetworkAccessManager would resolve dot segments before sending.
    QTest::newRow("dot dot") << QByteArray("/../outside/secret.txt") << 404;
    // Refused although it resolves inside the site: a dot-dot segment gives 404 wherever it leads.
    QTest::newRow("dot dot inside") << QByteArray("/docs/../notes.txt") << 404;
    QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/outside/secret.txt") << 404;
    QTest::newRow("encoded slash") << QByteArray("/docs%2f..%2f..%2foutside%2fsecret.txt") << 404;
    QTest::newRow("encoded backslash") << QByteArray("/..%5coutside%5csecret.txt") << 404;
    QTest::newRow("encoded NUL") << QByteArray("/notes.txt%00.html") << 404;
    QTest::newRow("link to a file outside") << QByteArray("/secret.txt") << 404;
    QTest::newRow("link to a folder outside") << QByteArray("/outside/secret.txt") << 404;
    QTest::newRow("absolute path") << QByteArray("//etc/passwd") << 404;
    // "%65" decodes to "e", giving notes.txt, so escapes inside a name still decode and the file
    // is served.
    QTest::newRow("encoded name inside") << QByteArray("/not%65s.txt") << 200;
}

void tst_Serve::containment()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    const Response response = rawGet(m_server->port(), target, "Host: localhost\r\n");
    QCOMPARE(response.status, status);
}

void tst_Serve::hostCheck_data()
{
    QTest::addColumn<QByteArray>("hostLine");
    QTest::addColumn<int>("status");
    // The port is known here because initTestCase runs before this data function.
    const QByteArray port = QByteArray::number(m_server->port());
    QTest::newRow("localhost") << QByteArray("Host: localhost\r\n") << 200;
    QTest::newRow("localhost with port") << "Host: localhost:" + port + "\r\n" << 200;
    QTest::newRow("LOCALHOST") << QByteArray("Host: LOCALHOST\r\n") << 200;
    QTest::newRow("127.0.0.1 with port") << "Host: 127.0.0.1:" + port + "\r\n" << 200;
    QTest::newRow("[::1]") << QByteArray("Host: [::1]\r\n") << 200;
    QTest::newRow("[::1] with port") << "Host: [::1]:" + port + "\r\n" << 200;
    QTest::newRow("another name") << QByteArray("Host: attacker.example\r\n") << 403;
    QTest::newRow("another name, our port") << "Host: attacker.example:" + port + "\r\n" << 403;
    QTest::newRow("localhost as a prefix") << QByteArray("Host: localhost.attacker.example\r\n")
                                           << 403;
    // A port that is not a number fails the check even after an allowed name.
    QTest::newRow("not a port") << QByteArray("Host: localhost:x\r\n") << 403;
    // An empty hostLine sends the request with no Host header at all.
    QTest::newRow("no Host") << QByteArray() << 403;
}

void tst_Serve::hostCheck()
{
    QFETCH(QByteArray, hostLine);
    QFETCH(int, status);
    // rawGet is needed because QNetworkAccessManager always writes its own Host header.
    QCOMPARE(rawGet(m_server->port(), "/", hostLine).status, status);
}

void tst_Serve::errorPage()
{
    // broken.html fails to parse at its empty if tag, giving a 500 error page.
    const Response response = get(m_network, m_server->url(QStringLiteral("/broken.html")));
    QCOMPARE(response.status, 500);
    QCOMPARE(response.contentType, QByteArray("text/html; charset=utf-8"));
    const QString page = QString::fromUtf8(response.body);
    // The message and its place, the line marked with a caret under the
    // tag, the lines around it, all escaped.
    QVERIFY2(page.contains(QStringLiteral("site/broken.html:3:1")), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("<tr class=\"error\"><th>3</th><td>{% if %}&lt;/p&gt;</td>")),
             qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("<tr class=\"caret\"><th></th><td>^~~~~~~~</td>")),
             qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("<th>1</th><td>&lt;h1&gt;{{ title }}&lt;/h1&gt;</td>")));
    QVERIFY(page.contains(QStringLiteral("<th>4</th><td>&lt;p&gt;{{ &quot;&lt;b&gt;&quot; }}")));
    QVERIFY(!page.contains(QStringLiteral("<b>")));
    // The names in the context, and the script that brings the page back.
    QVERIFY(page.contains(QStringLiteral("<li>name</li>")));
    QVERIFY(page.contains(QStringLiteral("new EventSource(")));
}

void tst_Serve::errorPageOfAnInclude()
{
    // The error lies in the included file, so the page names it first and then where it was
    // included from.
    const Response response = get(m_network, m_server->url(QStringLiteral("/outer.html")));
    QCOMPARE(response.status, 500);
    const QString page = QString::fromUtf8(response.body);
    QVERIFY2(page.contains(QStringLiteral("site/_inner.html:3:3")), qPrintable(page));
    // The caret line keeps the two leading spaces so the caret sits under the filter.
    QVERIFY(page.contains(QStringLiteral("<td>  ^~~~~~~~~~~~~~~~~~~~~~~</td>")));
    QVERIFY2(page.contains(QStringLiteral("Included from <code>site/outer.html:2:1</code>")),
             qPrintable(page));
    QVERIFY(page.contains(
            QStringLiteral("<tr class=\"error\"><th>2</th><td>{% include &quot;_inner.html&quot; %}")));
}

/*
 * A page names its generation; the event stream announces a newer one as
 * soon as a template, an included template or a context file changes, and
 * the next render shows the change.
 */
void tst_Serve::liveReload()
{
    // The generation is read from the script the server adds to the page.
    const Response before = get(m_network, m_server->url(QStringLiteral("/")));
    static const QRegularExpression generationPattern(QStringLiteral("var generation = (\\d+);"));
    const QRegularExpressionMatch match = generationPattern.match(QString::fromUtf8(before.body));
    QVERIFY(match.hasMatch());
    const int generation = match.captured(1).toInt();

    QTcpSocket stream;
    // Asked with the page's own generation, the server has nothing newer yet, so only the headers
    // and retry line arrive, with no data.
    QVERIFY(openEventStream(stream, m_server->port(), generation));
    QByteArray received;
    QVERIFY(waitForStreamText(stream, &received, "retry: 1000\n\n"));
    QVERIFY2(received.contains("Content-Type: text/event-stream"), received.constData());
    QVERIFY(!received.contains("data:"));

    // The base that index.html extends.
    writeFile(m_site + QStringLiteral("/_base.html"),
              "<html><body><main>{% block body %}{% endblock %}</main></body></html>\n");
    // Changing the base template raises the generation by one, and the stream sends it as an
    // event.
    QVERIFY2(waitForStreamText(stream, &received,
                               "data: " + QByteArray::number(generation + 1) + "\n\n"),
             received.constData());
    QVERIFY(get(m_network, m_server->url(QStringLiteral("/"))).body.contains("<main>Hello"));

    // The context file.
    writeFile(m_dir.filePath(QStringLiteral("context.json")), R"({"name": "Bo"})");
    // The context file is watched too; this second change brings generation + 2.
    QVERIFY2(waitForStreamText(stream, &received,
                               "data: " + QByteArray::number(generation + 2) + "\n\n"),
             received.constData());
    QVERIFY(get(m_network, m_server->url(QStringLiteral("/"))).body.contains("<main>Hello Bo"));

    // A page made from an older generation hears of the newer one at once.
    QTcpSocket late;
    // Asking with the original generation, now two behind, gets the current generation at once,
    // without waiting for a change.
    QVERIFY(openEventStream(late, m_server->port(), generation));
    QByteArray lateReceived;
    QVERIFY(waitForStreamText(late, &lateReceived,
                              "data: " + QByteArray::number(generation + 2) + "\n\n"));

    // Both files go back to their first content so later tests see the original site; at least
    // generation + 3 must follow, whether the two writes make one change or two.
    writeFile(m_dir.filePath(QStringLiteral("context.json")), R"({"name": "<Ann>"})");
    writeFile(m_site + QStringLiteral("/_base.html"),
              "<html><body>{% block body %}{% endblock %}</body></html>\n");
    QVERIFY(waitForStreamText(stream, &received, "data: "
                                      + QByteArray::number(generation + 3) + "\n\n"));
}

// A template caught in a loop fails at the time limit with its error page.
void tst_Serve::timeLimit()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("site/loop.html")),
              "{% for a in items %}{% for b in items %}{% for c in items %}"
              "{% for d in items %}x{% endfor %}{% endfor %}{% endfor %}{% endfor %}");
    // items holds 1000 ones (999 "1," then "1"), so the four nested loops would run 1000^4 = 10^12
    // times, far beyond the 200 ms limit.
    Server server({QStringLiteral("site"), QStringLiteral("-D"),
                   QStringLiteral("items:=[") + QStringLiteral("1,").repeated(999)
                           + QStringLiteral("1]"),
                   QStringLiteral("--time-limit"), QStringLiteral("200ms")},
                  dir.path());
    QVERIFY(server.port() != 0);
    const Response response = get(m_network, server.url(QStringLiteral("/loop.html")));
    QCOMPARE(response.status, 500);
    // The error page names the template and line where rendering stopped.
    QVERIFY2(response.body.contains("site/loop.html:1:"), response.body.constData());
}

void tst_Serve::contextFileError()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("site/index.html")), "{{ a }}");
    // The file is not valid JSON, and the "<b>" in it must show escaped on the error page.
    writeFile(dir.filePath(QStringLiteral("bad.json")), "{\"a\": <b>}");
    Server server({QStringLiteral("site"), QStringLiteral("-c"), QStringLiteral("bad.json")},
                  dir.path());
    QVERIFY(server.port() != 0);
    const Response response = get(m_network, server.url(QStringLiteral("/")));
    QCOMPARE(response.status, 500);
    // The error names the context file relative to the working directory, with its line.
    QVERIFY2(response.body.contains("<h2>bad.json:1:"), response.body.constData());
    QVERIFY(!response.body.contains("<b>"));
}

// Bound to all addresses, the server warns and answers any host.
void tst_Serve::boundElsewhere()
{
    // A separate server on the shared site, without the context file.
    Server server({QStringLiteral("site"), QStringLiteral("--bind"), QStringLiteral("0.0.0.0")},
                  m_dir.path());
    QVERIFY(server.port() != 0);
    // The warning is expected on standard error by the time the URL has been read.
    QVERIFY(server.process().readAllStandardError().startsWith(
            "torvo: warning: listening on 0.0.0.0, which other machines may reach"));
    // With this bind address the Host check is off, so a name refused by the shared server gets
    // 200 here.
    QCOMPARE(rawGet(server.port(), "/", "Host: attacker.example\r\n").status, 200);
}

void tst_Serve::portInUse()
{
    // The shared server still holds this port, so a second tool asked to use it must fail.
    const Run run = runTool({QStringLiteral("serve"), QStringLiteral("site"), QStringLiteral("--port"),
                             QString::number(m_server->port())},
                            QByteArray(), m_dir.path());
    QVERIFY(run.finished);
    // The tool exits with status 2 when it cannot listen.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith("torvo: cannot listen on 127.0.0.1 port "), run.err.constData());
}

void tst_Serve::interrupted()
{
    Server server({QStringLiteral("site")}, m_dir.path());
    QVERIFY(server.port() != 0);
    ::kill(pid_t(server.process().processId()), SIGINT);
    QVERIFY(server.process().waitForFinished(stepTimeoutMs));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Serve)
#include "tst_serve.moc"
