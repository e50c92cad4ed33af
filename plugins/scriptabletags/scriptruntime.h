// SPDX-License-Identifier: MIT
#ifndef TORVO_SCRIPTABLETAGS_SCRIPTRUNTIME_H
#define TORVO_SCRIPTABLETAGS_SCRIPTRUNTIME_H

#include "scriptvalues.h"

#include <torvo/context.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>
#include <QtQml/qjsvalue.h>

#include <exception>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QJSEngine;
QT_END_NAMESPACE

namespace ScriptableTags {

class CallWatch;
class LibraryApi;

/// One filter or tag that a script defines.
struct Definition
{
    enum Kind { Filter, SimpleTag, BlockTag };

    Kind kind = Filter;
    QString name;
    /// The closing tag of a block tag.
    QString endTag;
    /// A filter that keeps safe input safe.
    bool isSafe = false;
};

/// The filter or tag being called, as messages name it. (Where it stands
/// in the template comes with the error as data, from the node list.)
struct Callee
{
    Definition::Kind kind = Definition::Filter;
    QString name;
    // The context of the render that calls, whose time limit bounds the
    // call's; null when unknown.
    Torvo::Context *context = nullptr;
};

/*
 * A script library run in a JavaScript engine of its own. A QJSEngine
 * belongs to the thread that made it and is not thread-safe, so a runtime
 * is used only by the thread that created it (see ScriptLibrary, which
 * keeps one runtime per library and thread).
 *
 * The engine has only the standard ECMAScript objects and the script API
 * (the global "Library"): no file, network or process access, no timers,
 * no module loading. Promise is removed, because its reactions would run
 * later from the thread's event loop, outside any call and its time limit;
 * Proxy too, and two array methods are wrapped: through them a script
 * could make the engine overflow the stack. So is RegExp, with the string
 * methods that make patterns of strings: a pattern made at run time is
 * refused when its groups nest too deeply or it is too long. Each entry
 * into the engine needs a stack of a fixed size left in the calling
 * thread.
 *
 * Every entry into the engine (the script's top level, each call) runs
 * under a CallWatch. Errors become Torvo::Exception with the script's file
 * and line where the engine knows them.
 */
class ScriptRuntime
{
public:
    using Escape = std::function<QString(const QString &)>;
    using RenderBody = std::function<QString()>;

    /// Runs the script's top level; throws Torvo::Exception when it fails.
    ScriptRuntime(const QString &path, const QString &source);
    ~ScriptRuntime();

    /// How many runtimes exist in the process.
    [[nodiscard]] static int count();

    /// What the script defined while it loaded, in order, each name once.
    [[nodiscard]] const QList<Definition> &definitions() const { return m_definitions; }

    /*
     * Calls a filter (with input, argument, autoescape) or a tag (with its
     * resolved arguments; a block tag's body function goes first).
     * Library.escape() escapes with escape meanwhile; body renders the
     * body of a block tag. Throws Torvo::Exception when the function
     * throws, runs out of time or returns a value templates cannot use;
     * an error in the body is rethrown as it was.
     */
    QVariant call(const Callee &callee, const QVariantList &arguments, const Escape &escape,
                  const RenderBody *body = nullptr);

private:
    Q_DISABLE_COPY(ScriptRuntime)

    [[nodiscard]] static int callLimit(Torvo::Context *context);
    friend class LibraryApi;

    // One call in progress, innermost last.
    struct Frame
    {
        quint64 id;
        const Escape *escape;
        const RenderBody *body;
        CallWatch *watch;
        std::exception_ptr bodyError;
        bool bodyRendered;
    };

    void load(const QString &source);
    void define(const Definition &definition, const QJSValue &function);
    [[nodiscard]] QString escape(const QString &text) const;
    [[nodiscard]] QString renderBody(quint64 frameId);
    [[nodiscard]] QJSValue scriptArguments(const QVariantList &arguments, const Frame &frame);
    [[nodiscard]] QString scriptLine(const QJSValue &error) const;
    [[nodiscard]] QString location(const QString &line) const;

    const QString m_path;
    // The path as the engine writes it in stack traces.
    const QString m_scriptUrl;
    // The engine is made first and destroyed last: every QJSValue below
    // must go before it.
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<LibraryApi> m_api;
    std::unique_ptr<ScriptValues> m_values;
    QJSValue m_invoke;
    QJSValue m_makeBody;
    QHash<QString, QJSValue> m_filters;
    QHash<QString, QJSValue> m_tags;
    QList<Definition> m_definitions;
    QList<Frame *> m_frames;
    quint64 m_lastFrameId = 0;
    bool m_loading = false;
};

} // namespace ScriptableTags

#endif // TORVO_SCRIPTABLETAGS_SCRIPTRUNTIME_H
