// An application of the installed library: it renders a template with the
// three default tag libraries (a tag, a loader tag and a filter), which the
// engine finds beside the library it loaded, wherever the installation is.
//
//     consumer TEMPLATE_DIR
#include <torvo/torvo.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer TEMPLATE_DIR\n");
        return 2;
    }

    Torvo::Engine engine;
    // The last plugin path holds the plugins the package says it has.
    const QString pluginDir = QFileInfo(engine.pluginPaths().constLast()
                                        + QStringLiteral("/vx6/torvo"))
                                      .canonicalFilePath();
    if (pluginDir != QFileInfo(QStringLiteral(TORVO_PLUGIN_DIR)).canonicalFilePath()) {
        std::fprintf(stderr, "plugins looked for in %s, installed in %s\n", qPrintable(pluginDir),
                     TORVO_PLUGIN_DIR);
        return 1;
    }

    auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({QString::fromLocal8Bit(argv[1])});
    engine.addTemplateLoader(loader);
    const Torvo::Template page = engine.loadByName(QStringLiteral("page.txt"));
    Torvo::Context context(QVariantHash{{QStringLiteral("name"), QStringLiteral("torvo")}});
    const QString output = page->render(&context);
    if (page->error() != Torvo::NoError) {
        std::fprintf(stderr, "%s\n", qPrintable(page->errorString()));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return output == QLatin1String("Hello TORVO!") ? 0 : 1;
}
