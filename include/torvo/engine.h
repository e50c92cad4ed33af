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

/**
 * The entry point of the library: holds the configuration of template
 * processing and makes templates.
 *
 * An application usually makes one engine, gives it one or more template
 * loaders, and asks it for templates by name:
 *
 * \code
 * Torvo::Engine engine;
 * auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
 * loader->setTemplateDirs({QStringLiteral("/srv/templates")});
 * engine.addTemplateLoader(loader);
 *
 * Torvo::Template page = engine.loadByName(QStringLiteral("page.html"));
 * Torvo::Context context({{QStringLiteral("user"), userName}});
 * const QString html = page->render(&context);
 * if (page->error() != Torvo::NoError)
 *     qWarning() << page->errorString();
 * \endcode
 *
 * Templates are found by their loaders, in order; tag libraries by name
 * under `<plugin path>/vx6/torvo/` for each plugin path, in order. The
 * plugin paths are Qt's library paths and, last, the directory the Torvo
 * library itself was loaded from, where its tag libraries are installed.
 * Every template opens the default libraries (`torvo_defaulttags`,
 * `torvo_loadertags` and `torvo_defaultfilters` unless changed).
 *
 * An application can also provide a library of its own, without a plugin:
 *
 * \code
 * MyLibrary library; // implements Torvo::TagLibraryInterface
 * engine.addLibrary(QStringLiteral("mytags"), &library);
 * engine.addDefaultLibrary(QStringLiteral("mytags")); // or {% load mytags %}
 * \endcode
 *
 * Errors do not escape as exceptions from the template-making functions:
 * a template that cannot be found or compiled carries its error (see
 * TemplateImpl::error()).
 *
 * \par Threads
 * Configure the engine first, from one thread: its loaders, plugin paths,
 * default libraries, libraries added with addLibrary(), smart trimming,
 * trim blocks, strict variables and the sandbox policy. From then on
 * loadByName(), newTemplate(), mediaUri(), loadLibrary() and
 * loadDefaultLibraries() may be called from any number of threads at once,
 * and so may the shipped loaders (a template that includes or extends
 * another loads it while it renders). Templates made on one thread may be
 * rendered on any other; see TemplateImpl for rendering, Context for
 * what a render needs of its own, and \ref threads.
 *
 * \note A template refers to its engine without owning it
 * (TemplateImpl::engine()). Keep the engine alive while its templates are
 * in use: a template whose engine is gone cannot load the templates it
 * includes or extends, and its render fails there with an error.
 */
class TORVO_EXPORT Engine : public QObject
{
    Q_OBJECT
public:
    /**
     * An engine with no template loaders, Qt's library paths followed by
     * the Torvo library's own directory as plugin paths, and the three
     * standard default libraries.
     */
    explicit Engine(QObject *parent = nullptr);
    /// Destroys the engine; see the note above on templates that outlive it.
    ~Engine() override;

    /// The template loaders, in the order they are asked.
    [[nodiscard]] QList<QSharedPointer<AbstractTemplateLoader>> templateLoaders();
    /// Appends \p loader to the loaders; the engine shares its ownership.
    void addTemplateLoader(QSharedPointer<AbstractTemplateLoader> loader);

    /// Replaces the directories searched for tag libraries, in order.
    void setPluginPaths(const QStringList &dirs);
    /// Puts \p dir in front of the plugin paths, so that it is searched first.
    void addPluginPath(const QString &dir);
    /// Removes every occurrence of \p dir from the plugin paths.
    void removePluginPath(const QString &dir);
    /// The directories searched for tag libraries, in order.
    [[nodiscard]] QStringList pluginPaths() const;

    /// The libraries that every template opens before its first tag, in order.
    [[nodiscard]] QStringList defaultLibraries() const;
    /// Appends \p libName to the default libraries, for templates made from now on.
    void addDefaultLibrary(const QString &libName);
    /// Removes \p libName from the default libraries.
    void removeDefaultLibrary(const QString &libName);

    /**
     * Makes \p library a tag library called \p name, for
     * `{% load name %}` and as a default library.
     *
     * It is found before any plugin or script library of that name, also
     * one loaded already. A later call with the same name replaces it; a
     * null library or an empty name is refused with a warning.
     *
     * \warning The engine does not own \p library: it must outlive the
     * templates compiled with it.
     */
    void addLibrary(const QString &name, TagLibraryInterface *library);

    /**
     * Loads the default libraries ahead of their use.
     *
     * Templates call it as they compile; an application need not. Throws
     * Exception when the scriptable-tags library is a default library and
     * cannot be loaded; a default library that is missing is reported when
     * a template opens it.
     */
    void loadDefaultLibraries();
    /**
     * The tag library called \p name.
     *
     * A library added with addLibrary() comes first; then a plugin already
     * loaded, a script library, and a plugin found under the plugin paths.
     * Used by the parser for `{% load %}`; plugins stay loaded for the life
     * of the application.
     *
     * \throws Exception (SyntaxError) when there is no such library; its
     * description names the directories searched. A name with a path
     * separator, a wildcard or a dot segment is never found.
     */
    TagLibraryInterface *loadLibrary(const QString &name);

    /**
     * The template called \p name, from the first loader that has it.
     *
     * Never null: when no loader has it, the result is a template carrying
     * the error "Template not found, <name>"; a template that fails to
     * compile carries its compile error. Check TemplateImpl::error().
     */
    [[nodiscard]] Template loadByName(const QString &name) const;
    /**
     * As loadByName(const QString &) const, from the first source, in
     * loader order, whose origin is not in \p skippedOrigins.
     *
     * Used by `{% extends %}` to reach a template of the same name further
     * down the search path (see AbstractTemplateLoader::loadByNameSkipping()
     * and TemplateImpl::origin()).
     */
    [[nodiscard]] Template loadByName(const QString &name,
                                      const QStringList &skippedOrigins) const;
    /**
     * A template compiled from \p content and called \p name (the name
     * errors show).
     *
     * Never null; a compile error is kept inside the template
     * (TemplateImpl::error()).
     */
    [[nodiscard]] Template newTemplate(const QString &content, const QString &name) const;

    /**
     * Where the first loader that has \p fileName keeps it: a prefix and
     * the name relative to it; two empty strings when no loader has it.
     *
     * For tag libraries that write media URLs
     * (AbstractTemplateLoader::getMediaUri()).
     */
    [[nodiscard]] std::pair<QString, QString> mediaUri(const QString &fileName) const;

    /**
     * Turns smart trimming on or off for the templates made from now on.
     *
     * With smart trimming, a tag, variable or comment that stands alone
     * on its line takes the line break and indentation in front of it
     * away, so that tag lines leave no empty lines behind in plain text.
     * Off by default.
     */
    void setSmartTrimEnabled(bool enabled);
    /// Whether templates made now are smart-trimmed; see setSmartTrimEnabled().
    [[nodiscard]] bool smartTrimEnabled() const;

    /**
     * Turns trim blocks on or off for the templates made from now on.
     *
     * Trim blocks drops the lines that hold nothing but one block tag or
     * comment (apart from spaces and tabs); it takes precedence over smart
     * trimming. Off by default.
     */
    void setTrimBlocks(bool enabled);
    /// Whether templates made now trim blocks; see setTrimBlocks().
    [[nodiscard]] bool trimBlocks() const;

    /**
     * Turns strict variables on or off for the templates made from now on.
     *
     * With strict variables, the subject of a `{{ }}`, the sequence of a
     * `{% for %}` or the name of an `{% include %}` that the context lacks
     * is a render error (UndefinedVariableError) naming the variable,
     * instead of rendering as nothing. An expression whose filter chain
     * begins with `default` is exempt, and so are conditions and filter
     * arguments. Off by default. Tag libraries follow the setting through
     * Parser::strictVariables() and FilterExpression::setStrict(). The
     * exact rules are in \ref strict_variables.
     */
    void setStrictVariables(bool enabled);
    /// Whether templates made now have strict variables; see setStrictVariables().
    [[nodiscard]] bool strictVariables() const;

    /**
     * Sets the most characters one render of this engine's templates may
     * write; 0, the default, means no limit.
     *
     * A render that would write more stops with the error OutputLimitError
     * ("Output limit of N characters exceeded"), keeping what was written
     * before. Tags that capture their bodies are held to the same limit,
     * and so is every value that a filter, a tag or a script builds, written
     * or not: none may be longer than the limit (a list counts its
     * elements), and large ones are checked before they are built (see
     * Filter::checkOutputSize()). A negative value counts as 0.
     *
     * Unlike the other settings, the limit is read when a render starts,
     * so it applies to templates made before the call as well.
     *
     * With a limit or without, an allocation that fails while rendering
     * stops the render with the same error, saying that memory ran out.
     * See \ref output_limit.
     */
    void setOutputLimit(qsizetype characters);
    /// The output limit of a render, in characters; 0 when there is none.
    [[nodiscard]] qsizetype outputLimit() const;

    /**
     * Makes the templates made from now on follow \p policy, for templates
     * written by people the application does not trust (see SandboxPolicy
     * and \ref sandbox).
     *
     * Templates made before keep the rules they were made with: an
     * application that changes the policy also clears the cache of a
     * caching loader (CachingLoaderDecorator).
     */
    void setSandboxPolicy(const SandboxPolicy &policy);
    /// Ends the sandbox for the templates made from now on.
    void clearSandboxPolicy();
    /// Whether templates made now follow a sandbox policy.
    [[nodiscard]] bool hasSandboxPolicy() const;
    /// The engine's policy; a default-constructed one when it has none.
    [[nodiscard]] SandboxPolicy sandboxPolicy() const;

private:
    [[nodiscard]] Template notFoundTemplate(const QString &name) const;

    Q_DECLARE_PRIVATE(Engine)
    std::unique_ptr<EnginePrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_ENGINE_H
