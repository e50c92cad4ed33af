// SPDX-License-Identifier: MIT
#include "testengine.h"

#include <torvo/outputstream.h>
#include <torvo/rendercontext.h>

#include <QtTest/QtTest>

using namespace Torvo;

namespace {

// «name:line:column» for each entry, innermost first.
QString describe(const QList<SourceLocation> &trace)
{
    QStringList entries;
    for (const SourceLocation &l : trace)
        entries << QStringLiteral("%1:%2:%3").arg(l.templateName).arg(l.line).arg(l.column);
    return entries.join(QLatin1String(", "));
}

} // namespace

class tst_Template : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void freshTemplate();
    void failedCompileKeepsNodes();
    void emptyContentChangesNothing();
    void warningPerError();
    void renderError();
    void contextKeepsItsRendersOutcome();
    void errorLocation_data();
    void errorLocation();
    void errorOfTheWholeTemplate();
    void allocationFailure_data();
    void allocationFailure();
    void renderStateIsPerRender();
    void outlivesEngine();
    void smartTrimIsFixedAtCreation();
    void trimModes_data();
    void trimModes();
    void largeOutput();
    void textLentByTheCaller();

private:
    Engine m_engine;
};

void tst_Template::init()
{
    useTestLibraries(m_engine);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void tst_Template::freshTemplate()
{
    const TemplateImpl t(&m_engine);
    Context c;
    QCOMPARE(t.render(&c), QString());
    QCOMPARE(t.error(), NoError);
    QVERIFY(t.nodeList().isEmpty());
    QCOMPARE(t.engine(), &m_engine);
}

// A failed compile keeps the nodes of the last good one; a render afterwards
// renders them and clears the error.
void tst_Template::failedCompileKeepsNodes()
{
    const Template t = m_engine.newTemplate(QStringLiteral("good {{ a }}"), QStringLiteral("t"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid block tag")));
    t->setContent(QStringLiteral("{% nosuch %}"));
    QCOMPARE(t->error(), InvalidBlockTagError);
    QCOMPARE(t->nodeList().size(), 3);

    Context c(QVariantHash{{QStringLiteral("a"), 1}});
    QCOMPARE(t->render(&c), QStringLiteral("good 1"));
    QCOMPARE(t->error(), NoError);
    QCOMPARE(t->errorString(), QString());

    // On a fresh template the node list stays empty.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid block tag")));
    const Template fresh = m_engine.newTemplate(QStringLiteral("{% nosuch %}"), QStringLiteral("f"));
    QVERIFY(fresh->nodeList().isEmpty());
}

void tst_Template::emptyContentChangesNothing()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unknown filter")));
    const Template t = m_engine.newTemplate(QStringLiteral("{{ a|nosuch }}"), QStringLiteral("t"));
    t->setContent(QString());
    QCOMPARE(t->error(), UnknownFilterError);
    t->setContent(QStringLiteral("x"));
    QCOMPARE(t->error(), NoError);
    t->setContent(QString());
    QCOMPARE(t->nodeList().size(), 1);
}

// Each caught error is logged once, in "vx.torvo", as a quoted string.
void tst_Template::warningPerError()
{
    QTest::ignoreMessage(QtWarningMsg, "\"Unknown filter: nosuch, line 0, t\"");
    const Template t = m_engine.newTemplate(QStringLiteral("{{ a|nosuch }}"), QStringLiteral("t"));
    QCOMPARE(t->error(), UnknownFilterError);

    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
    const Template quiet = m_engine.newTemplate(QStringLiteral("{% nosuch %}"), QStringLiteral("q"));
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(quiet->error(), InvalidBlockTagError);
}

// An error while rendering keeps what was written before it and pops the
// render context's level.
void tst_Template::renderError()
{
    const Template t = m_engine.newTemplate(QStringLiteral("{% count %} before {% fail %} after"),
                                            QStringLiteral("t"));
    QCOMPARE(t->error(), NoError);
    Context c;
    QTest::ignoreMessage(QtWarningMsg, "\"render failed\"");
    QCOMPARE(t->render(&c), QStringLiteral("1 before partial"));
    QCOMPARE(t->error(), InvalidBlockTagError);
    QCOMPARE(t->errorString(), QStringLiteral("render failed"));

    // The failed render's node data is gone: the count starts again.
    QString output;
    QTextStream text(&output);
    OutputStream stream(&text);
    QTest::ignoreMessage(QtWarningMsg, "\"render failed\"");
    QCOMPARE(t->render(&stream, &c), &stream);
    text.flush();
    QCOMPARE(output, QStringLiteral("1 before partial"));
}

/*
 * The template tells how its last render ended, whichever context it used;
 * each context tells how the last render made with it ended.
 */
void tst_Template::contextKeepsItsRendersOutcome()
{
    const Template t = m_engine.newTemplate(QStringLiteral("{% ifset boom %}{% fail %}{% endifset %}"),
                                            QStringLiteral("t"));
    Context failing(QVariantHash{{QStringLiteral("boom"), true}});
    Context fine;
    QCOMPARE(failing.renderError(), NoError);
    QCOMPARE(failing.renderErrorString(), QString());

    QTest::ignoreMessage(QtWarningMsg, "\"render failed\"");
    QCOMPARE(t->render(&failing), QStringLiteral("partial"));
    // The whole state, its place included.
    QCOMPARE(t->error(), InvalidBlockTagError);
    const QList<SourceLocation> trace = t->errorTrace();
    QVERIFY(!trace.isEmpty());
    const QString description = t->errorDescription();

    QCOMPARE(t->render(&fine), QString());
    QCOMPARE(t->error(), NoError);
    QCOMPARE(fine.renderError(), NoError);
    QVERIFY(fine.renderErrorTrace().isEmpty());
    QCOMPARE(failing.renderError(), InvalidBlockTagError);
    QCOMPARE(failing.renderErrorString(), QStringLiteral("render failed"));
    QCOMPARE(failing.renderErrorDescription(), description);
    QCOMPARE(failing.renderErrorTrace(), trace);
    QCOMPARE(failing.renderErrorLocation(), trace.constFirst());

    // A later successful render with the same context clears its outcome.
    failing.insert(QStringLiteral("boom"), QVariant());
    QCOMPARE(t->render(&failing), QString());
    QCOMPARE(failing.renderError(), NoError);
    QCOMPARE(failing.renderErrorString(), QString());
}

/*
 * A failed compile or render knows where it failed: the construct at fault,
 * line and column from 1, and the message without the place that some
 * messages name, counted from 0.
 */
void tst_Template::errorLocation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("atRender");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("description");

    QTest::newRow("unknown filter") << "a\n  {{ x|nosuch }}" << false << "page:2:3"
                                    << "Unknown filter: nosuch";
    QTest::newRow("multi-byte text before") << "\u00e9\U0001F600 {{ x|nosuch }}" << false
                                            << "page:1:5" << "Unknown filter: nosuch";
    QTest::newRow("unknown tag") << "\n\n{% bogus %}" << false << "page:3:1"
                                 << "Invalid block tag: 'bogus'. Did you forget to register or "
                                    "load this tag?";
    QTest::newRow("unknown tag in a body")
            << "{% wrap %}\n x {% bogus %}{% endwrap %}" << false << "page:2:4"
            << "Invalid block tag: 'bogus', expected 'endwrap'";
    QTest::newRow("tag error two bodies deep")
            << "{% wrap %}\n{% cond %}{% throw a b %}{% endcond %}{% endwrap %}" << false
            << "page:2:11" << "bad tag: throw a b";
    QTest::newRow("unclosed tag") << "x\n {% wrap %}{{ a }}" << false << "page:2:2"
                                  << "Unclosed tag in template page. Expected one of: (endwrap)";
    QTest::newRow("empty variable") << "ab {{ }} cd" << false << "page:1:4"
                                    << "Empty variable before \" cd\"";
    QTest::newRow("empty tag") << "{%%}x" << false << "page:1:1" << "Empty block tag before \"x\"";
    QTest::newRow("no node") << "\n{% null %}" << false << "page:2:1"
                             << "Failed to get node from null";
    QTest::newRow("leading node after a variable") << "{{ a }}{% lead %}" << false << "page:1:8"
                                                   << "Node appeared twice in template: LeadNode";
    QTest::newRow("library not found") << "{% wrap %}{% load nosuch %}{% endwrap %}" << false
                                       << "page:1:11"
                                       << "Plugin library 'nosuch' not found. Searched for "
                                          "nosuch* in: " TORVO_TEST_PLUGIN_PATH "/vx6/torvo/";
    QTest::newRow("render error") << "ok\n{% wrap %}{% fail %}{% endwrap %}" << true
                                  << "page:2:11" << "render failed";
    QTest::newRow("filter error") << "\n\t{{ a|boom }}" << true << "page:2:2" << "boom";
}

void tst_Template::errorLocation()
{
    QFETCH(QString, text);
    QFETCH(bool, atRender);
    QFETCH(QString, trace);
    QFETCH(QString, description);

    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const Template t = m_engine.newTemplate(text, QStringLiteral("page"));
    if (atRender) {
        QCOMPARE(t->error(), NoError);
        Context c;
        (void)t->render(&c);
    }
    QVERIFY(t->error() != NoError);
    QCOMPARE(describe(t->errorTrace()), trace);
    QCOMPARE(t->errorLocation(), t->errorTrace().constFirst());
    QCOMPARE(t->errorDescription(), description);

    // Success clears the place along with the error.
    t->setContent(QStringLiteral("fine"));
    QCOMPARE(t->errorTrace(), QList<SourceLocation>());
    QCOMPARE(t->errorLocation(), SourceLocation());
    QCOMPARE(t->errorDescription(), QString());
}

// An error before any token, or of a template no loader has, concerns the
// template as a whole: line and column 0.
void tst_Template::errorOfTheWholeTemplate()
{
    m_engine.addDefaultLibrary(QStringLiteral("nosuch"));
    QTest::ignoreMessage(QtWarningMsg, "\"Plugin library 'nosuch' not found.\"");
    const Template t = m_engine.newTemplate(QStringLiteral("{{ a }}"), QStringLiteral("page"));
    QCOMPARE(describe(t->errorTrace()), QStringLiteral("page:0:0"));
    QVERIFY(t->errorDescription().startsWith(t->errorString()));

    const Template missing = m_engine.loadByName(QStringLiteral("nowhere"));
    QCOMPARE(describe(missing->errorTrace()), QStringLiteral("nowhere:0:0"));
    QCOMPARE(missing->errorDescription(), QStringLiteral("Template not found, nowhere"));
}

/*
 * An allocation that fails while rendering (Qt throws std::bad_alloc) stops
 * the render with an error placed at the construct that asked for it; what
 * was written before stays, and nothing reaches the caller.
 */
void tst_Template::allocationFailure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("output");

    QTest::newRow("tag") << "ab\n{% hoard %}"
                         << "page:2:1"
                         << "ab\npartial";
    QTest::newRow("filter") << "ab {{ x|hoard }}"
                            << "page:1:4"
                            << "ab ";
    QTest::newRow("in a body") << "{% wrap %}\n {% hoard %}{% endwrap %}"
                               << "page:2:2"
                               << "[\n partial";
}

void tst_Template::allocationFailure()
{
    QFETCH(QString, text);
    QFETCH(QString, trace);
    QFETCH(QString, output);

    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const Template t = m_engine.newTemplate(text, QStringLiteral("page"));
    Context c;
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->error(), OutputLimitError);
    QCOMPARE(describe(t->errorTrace()), trace);
    QCOMPARE(t->errorDescription(),
             QStringLiteral("Ran out of memory: a text or value was too large to build"));
}

// Node data lasts for one render; external media are cleared when a render starts.
void tst_Template::renderStateIsPerRender()
{
    const Template t = m_engine.newTemplate(QStringLiteral("{% count %}{% wrap %}{% count %}"
                                                           "{% endwrap %}{% count %}"),
                                            QStringLiteral("t"));
    Context c;
    c.addExternalMedia(QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(t->render(&c), QStringLiteral("1[1]1"));
    QVERIFY(c.externalMedia().isEmpty());
    QCOMPARE(t->render(&c), QStringLiteral("1[1]1"));
}

void tst_Template::outlivesEngine()
{
    Template t;
    {
        Engine engine;
        useTestLibraries(engine);
        t = engine.newTemplate(QStringLiteral("{% wrap %}{{ a }}{% endwrap %}"), QStringLiteral("t"));
        QCOMPARE(t->engine(), &engine);
    }
    QVERIFY(!t->engine());
    Context c(QVariantHash{{QStringLiteral("a"), QStringLiteral("<")}});
    QCOMPARE(t->render(&c), QStringLiteral("[&lt;]"));

    // Without an engine no library can be opened: text and variables still compile.
    t->setContent(QStringLiteral("plain {{ a }}"));
    QCOMPARE(t->error(), NoError);
    QCOMPARE(t->render(&c), QStringLiteral("plain &lt;"));
}

void tst_Template::smartTrimIsFixedAtCreation()
{
    m_engine.setSmartTrimEnabled(true);
    const Template t = m_engine.newTemplate(QStringLiteral("a\n  {% count %}\nb"),
                                            QStringLiteral("t"));
    m_engine.setSmartTrimEnabled(false);
    QVERIFY(!m_engine.smartTrimEnabled());
    t->setContent(QStringLiteral("x\n  {% count %}\ny"));
    Context c;
    QCOMPARE(t->render(&c), QStringLiteral("x1\ny"));
}

/*
 * The engine's two trimming settings over LF and CR LF texts: smart
 * trimming joins a line holding only a variable to the line before; trim
 * blocks removes the lines of lone tags and keeps every other line, and
 * wins when both are on.
 */
void tst_Template::trimModes_data()
{
    QTest::addColumn<bool>("smartTrim");
    QTest::addColumn<bool>("trimBlocks");
    QTest::addColumn<QString>("output"); // for LF; CR LF gives the same with \r\n

    QTest::newRow("neither") << false << false << QStringLiteral("a\n    \n1\n\nb\n");
    QTest::newRow("smart trim") << true << false << QStringLiteral("a  1\nb\n");
    QTest::newRow("trim blocks") << false << true << QStringLiteral("a\n1\nb\n");
    QTest::newRow("both") << true << true << QStringLiteral("a\n1\nb\n");
}

void tst_Template::trimModes()
{
    QFETCH(bool, smartTrim);
    QFETCH(bool, trimBlocks);
    QFETCH(QString, output);

    const QString text = QStringLiteral("a\n  {% ifset x %}  \n{{ x }}\n{% endifset %}\nb\n");
    m_engine.setSmartTrimEnabled(smartTrim);
    m_engine.setTrimBlocks(trimBlocks);
    QCOMPARE(m_engine.trimBlocks(), trimBlocks);
    Context c(QVariantHash{{QStringLiteral("x"), 1}});
    const Template lf = m_engine.newTemplate(text, QStringLiteral("lf"));
    QCOMPARE(lf->render(&c), output);

    // Smart trimming takes the line feed alone: the carriage return stays.
    const Template crlf = m_engine.newTemplate(QString(text).replace(QStringLiteral("\n"),
                                                                     QStringLiteral("\r\n")),
                                               QStringLiteral("crlf"));
    QString crlfOutput = output;
    crlfOutput.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    if (smartTrim && !trimBlocks)
        crlfOutput = QStringLiteral("a\r  \r1\r\r\nb\r\n");
    QCOMPARE(crlf->render(&c), crlfOutput);

    // The setting is the engine's when the template is made.
    m_engine.setTrimBlocks(!trimBlocks);
    lf->setContent(text);
    QCOMPARE(lf->render(&c), output);
    m_engine.setSmartTrimEnabled(false);
    m_engine.setTrimBlocks(false);
}

// Output of any size arrives whole, also when the next render is smaller.
void tst_Template::largeOutput()
{
    const QString text = QStringLiteral("0123456789").repeated(7000);
    const Template t = m_engine.newTemplate(text + QStringLiteral("{{ a }}") + text,
                                            QStringLiteral("t"));
    Context c(QVariantHash{{QStringLiteral("a"), QStringLiteral("<&>").repeated(5000)}});
    const QString expected = text + QStringLiteral("&lt;&amp;&gt;").repeated(5000) + text;
    QCOMPARE(t->render(&c), expected);
    QCOMPARE(t->render(&c), expected);
    c.insert(QStringLiteral("a"), QString());
    QCOMPARE(t->render(&c), text + text);
}

QTEST_GUILESS_MAIN(tst_Template)
/*
 * A template's text nodes read its text in place. A text the caller only
 * lent (QString::fromRawData()) may change or go once the template is made:
 * the template renders what it was given, through a second compile too.
 */
void tst_Template::textLentByTheCaller()
{
    char16_t first[] = u"<p>{{ a }} and some text</p>\n";
    char16_t second[] = u"yes {{ a }} and more";
    const auto lent = [](const char16_t *units, size_t size) {
        return QString::fromRawData(reinterpret_cast<const QChar *>(units), qsizetype(size) - 1);
    };
    const Template t = m_engine.newTemplate(lent(first, std::size(first)), QStringLiteral("t"));
    std::fill(std::begin(first), std::end(first) - 1, u'x');
    const NodeList firstNodes = t->nodeList();
    t->setContent(lent(second, std::size(second)));
    std::fill(std::begin(second), std::end(second) - 1, u'x');

    Context c(QVariantHash{{QStringLiteral("a"), 1}});
    QCOMPARE(t->render(&c), QStringLiteral("yes 1 and more"));
    t->setNodeList(firstNodes);
    QCOMPARE(t->render(&c), QStringLiteral("<p>1 and some text</p>\n"));
}

#include "tst_template.moc"
