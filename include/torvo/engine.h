// SPDX-License-Identifier: MIT
#ifndef TORVO_ENGINE_H
#define TORVO_ENGINE_H

#include <torvo/sandboxpolicy.h>
#include <torvo/template.h>
#include <torvo/torvo_export.h>

#include <QtCore/qobject.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstringlist.h>

#include <memory>
#include <utility>

namespace Torvo {

class AbstractTemplateLoader;
class TagLibraryInterface;
class EnginePrivate;

/*
 * The entry point of the library: holds the configuration of template
 * processing and makes templates.
 *
 *     Torvo::Engine engine;
 *     auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
 *     loader->setTemplateDirs({QStringLiteral("/srv/templates")});
 *     engine.addTemplateLoader(loader);
 *
 *     Torvo::Template page = engine.loadByName(QStringLiteral("page.html"));
 *     Torvo::Context context({{QStringLiteral("user"), userName}});
 *     const QString html = page->render(&context);
 *
 * Templates are found by their loaders, in order; tag libraries by name
 * under "<plugin path>/vx6/torvo/" for each plugin path, in order. The
 * plugin paths are Qt's library paths and, last, the directory the Torvo
 * library itself was loaded from, where its tag libraries are installed.
 * Every template opens the default libraries ("torvo_defaulttags",
 * "torvo_loadertags", "torvo_defaultfilters" unless changed).
 *
 * An application can also provide a library of its own, without a plugin:
 *
 *     MyLibrary library; // implements Torvo::TagLibraryInterface
 *     engine.addLibrary(QStringLiteral("mytags"), &library);
 *     engine.addDefaultLibrary(QStringLiteral("mytags")); // or {% load mytags %}
 *
 * Threads: configure the engine first, from one thread: its loaders, plugin
 * paths, default libraries, libraries added with addLibrary(), smart
 * trimming, trim blocks, strict variables and the sandbox policy. From then on loadByName(),
 * newTemplate(), mediaUri(), loadLibrary() and loadDefaultLibraries() may
 * be called from any number of threads at once, and so may the shipped
 * loaders (a template that includes or extends another loads it while it
 * renders). Templates made on one thread may be rendered on any other; see
 * TemplateImpl for rendering and Context for what a render needs of its own.
 */
class TORVO_EXPORT Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(QObject *parent = nullptr);
    ~Engine() override;

    [[nodiscard]] QList<QSharedPointer<AbstractTemplateLoader>> templateLoaders();
    void addTemplateLoader(QSharedPointer<AbstractTemplateLoader> loader);

    void setPluginPaths(const QStringList &dirs);
    /// Puts dir in front of the plugin paths.
    void addPluginPath(const QString &dir);
    void removePluginPath(const QString &dir);
    [[nodiscard]] QStringList pluginPaths() const;

    [[nodiscard]] QStringList defaultLibraries() const;
    void addDefaultLibrary(const QString &libName);
    void removeDefaultLibrary(const QString &libName);

    /*
     * Makes library a tag library called name, for {% load name %} and as
     * a default library. It is found before any plugin or script library
     * of that name, also one loaded already. The engine does not own it:
     * it must outlive the templates compiled with it. A later call with
     * the same name replaces it; a null library or an empty name is
     * refused with a warning.
     */
    void addLibrary(const QString &name, TagLibraryInterface *library);

    void loadDefaultLibraries();
    /// The library of that name; throws Exception when there is none.
    TagLibraryInterface *loadLibrary(const QString &name);

    /// The template from the first loader that has it; a template carrying
    /// the error "Template not found, <name>" when none has.
    [[nodiscard]] Template loadByName(const QString &name) const;
    /// As above, from the first source, in loader order, whose origin is
    /// not in skippedOrigins (AbstractTemplateLoader::loadByNameSkipping()).
    [[nodiscard]] Template loadByName(const QString &name,
                                      const QStringList &skippedOrigins) const;
    /// A template compiled from content; errors are inside the template.
    [[nodiscard]] Template newTemplate(const QString &content, const QString &name) const;

    /// Where the first loader that has fileName keeps it: a prefix and the
    /// name relative to it.
    [[nodiscard]] std::pair<QString, QString> mediaUri(const QString &fileName) const;

    void setSmartTrimEnabled(bool enabled);
    [[nodiscard]] bool smartTrimEnabled() const;

    /// Drops the lines that hold nothing but one block tag or comment
    /// (apart from spaces and tabs); takes precedence over smart trimming.
    void setTrimBlocks(bool enabled);
    [[nodiscard]] bool trimBlocks() const;

    /// Makes a {{ }}, for or include whose subject the context lacks a
    /// render error; see the README for the exact rules.
    void setStrictVariables(bool enabled);
    [[nodiscard]] bool strictVariables() const;

    /*
     * The most characters one render of this engine's templates may write:
     * a render that would write more stops with the error OutputLimitError
     * ("Output limit of N characters exceeded"), keeping what was written
     * before. Tags that capture their bodies are held to the same limit,
     * and so is every value that a filter, a tag or a script builds, written
     * or not: none may be longer than the limit (a list counts its
     * elements), and large ones are checked before they are built (see
     * Filter::checkOutputSize). 0, the default, means no limit.
     *
     * With a limit or without, an allocation that fails while rendering
     * stops the render with the same error, saying that memory ran out.
     */
    void setOutputLimit(qsizetype characters);
    [[nodiscard]] qsizetype outputLimit() const;

    /*
     * Makes the templates made from now on follow policy, for templates
     * written by people the application does not trust (see
     * SandboxPolicy). Templates made before keep the rules they were made
     * with: an application that changes the policy also clears the cache
     * of a caching loader. clearSandboxPolicy() ends the sandbox for the
     * templates made after it.
     */
    void setSandboxPolicy(const SandboxPolicy &policy);
    void clearSandboxPolicy();
    [[nodiscard]] bool hasSandboxPolicy() const;
    /// The engine's policy; a default one when it has none.
    [[nodiscard]] SandboxPolicy sandboxPolicy() const;

private:
    [[nodiscard]] Template notFoundTemplate(const QString &name) const;

    Q_DECLARE_PRIVATE(Engine)
    std::unique_ptr<EnginePrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_ENGINE_H
