// SPDX-License-Identifier: MIT
#include "fixture.h"

#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/qtlocalizer.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>

#include <memory>

namespace TorvoFuzz {

namespace {

// Installed by initialize() so that nothing Qt logs reaches the fuzzer's output.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

// Plugin paths are set before loadLibrary(), which searches them. base.html's footer includes
// partial.html, which loops over items, has an empty branch and prints html, so a template
// extending base reaches extends, include and for. It also reaches user.name, all from
// variables().
std::unique_ptr<Torvo::Engine> makeEngine(bool smartTrim)
{
    auto engine = std::make_unique<Torvo::Engine>();
    engine->setPluginPaths(
            {QStringLiteral(TORVO_FUZZ_DATA_DIR), QStringLiteral(TORVO_FUZZ_PLUGIN_PATH)});
    // Script libraries are found once the scriptable-tags plugin is loaded;
    // without it (a build without Qt's QML) fuzzjs stays unknown.
    try {
        // A missing plugin throws; dropping the exception leaves an engine that works the same
        // except for script libraries.
        engine->loadLibrary(QStringLiteral("torvo_scriptabletags"));
    } catch (const Torvo::Exception &) {
    }
    engine->setSmartTrimEnabled(smartTrim);
    // Shared with the engine, which keeps it after this function returns.
    auto loader = QSharedPointer<Torvo::InMemoryTemplateLoader>::create();
    loader->setTemplate(QStringLiteral("base.html"),
                        QStringLiteral("<title>{% block title %}Base{% endblock %}</title>\n"
                                       "{% block content %}{{ user.name }}{% endblock %}\n"
                                       "{% block footer %}{% include \"partial.html\" %}"
                                       "{% endblock %}"));
    loader->setTemplate(QStringLiteral("partial.html"),
                        QStringLiteral("{% for item in items %}<li>{{ item|upper }}</li>"
                                       "{% empty %}none{% endfor %}{{ html }}"));
    engine->addTemplateLoader(loader);
    return engine;
}

} // namespace

// All statics, so a second call neither builds a second application nor breaks it.
// QCoreApplication keeps references to argc and argv, so they must outlive it, and argv ends in a
// null pointer.
void initialize()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler(dropMessage);
}

// Both engines are built on the first call and live until exit. A setting changed on a returned
// engine, such as the output limit, stays for later calls.
Torvo::Engine *engine(bool smartTrim)
{
    static const std::unique_ptr<Torvo::Engine> plain = makeEngine(false);
    static const std::unique_ptr<Torvo::Engine> trimming = makeEngine(true);
    return smartTrim ? trimming.get() : plain.get();
}

// The sizes must match the extern declarations in the header. fuzz_catalog loops over every entry.
const char *const catalogTexts[5] = {"Hello", "Open", "%1 of %2", "%n file(s)",
                                     "%n item(s) in %1"};
const char *const catalogContexts[3] = {"", "menu", "cart"};

// The lambda runs once, so every caller shares one localizer and the catalog is loaded only once.
QSharedPointer<Torvo::AbstractLocalizer> localizer()
{
    static const QSharedPointer<Torvo::AbstractLocalizer> german = [] {
        auto localizer = QSharedPointer<Torvo::QtLocalizer>::create(QLocale(QStringLiteral("de_DE")));
        localizer->loadCatalog(QStringLiteral(TORVO_FUZZ_DATA_DIR), QStringLiteral("fuzz"));
        return localizer;
    }();
    return german;
}

// Built fresh on each call, so a render that changes its context cannot affect the next input.
// "big" is 2^53+1, which a double cannot hold exactly. "now" is UTC, while "joined" uses local
// time.
QVariantHash variables()
{
    const QVariantHash user{
            {QStringLiteral("name"), QStringLiteral("Zoë <b>O'Brien</b> & co")},
            {QStringLiteral("age"), 42},
            {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("joined"), QDateTime(QDate(2008, 1, 2), QTime(10, 30, 15))},
    };
    // Lists nest three levels deep, with a hash beside them.
    const QVariantList nested{QStringLiteral("x"),
                              QVariantList{QStringLiteral("y"),
                                           QVariantList{QStringLiteral("z"), 3}},
                              QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}}};
    return {
            {QStringLiteral("user"), user},
            {QStringLiteral("users"), QVariantList{user, QVariantHash{{QStringLiteral("name"),
                                                                        QStringLiteral("Ann")}}}},
            {QStringLiteral("items"), QVariantList{QStringLiteral("one"), QStringLiteral("two"),
                                                   QStringLiteral("three")}},
            {QStringLiteral("nested"), nested},
            {QStringLiteral("html"), QStringLiteral("<script>alert('x')</script>")},
            {QStringLiteral("text"), QStringLiteral("The quick brown fox, http://example.com/a?b=1"
                                                    " and mail@example.com.\nNew line e\u0301.")},
            {QStringLiteral("number"), 1234567},
            {QStringLiteral("negative"), -3},
            {QStringLiteral("big"), qlonglong(9007199254740993LL)},
            {QStringLiteral("pi"), 3.14159265358979},
            {QStringLiteral("zero"), 0},
            {QStringLiteral("yes"), true},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("none"), QVariant()},
            {QStringLiteral("date"), QDate(2008, 3, 4)},
            {QStringLiteral("time"), QTime(23, 59, 1)},
            {QStringLiteral("now"), QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC)},
    };
}

// Invalid UTF-8 does not fail: fromUtf8() puts replacement characters in its place.
QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace TorvoFuzz
