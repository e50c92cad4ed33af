// SPDX-License-Identifier: MIT
#ifndef TORVO_SCRIPTABLETAGS_SCRIPTLIBRARY_H
#define TORVO_SCRIPTABLETAGS_SCRIPTLIBRARY_H

#include "scriptruntime.h"

#include <memory>

namespace ScriptableTags {

/*
 * One version of a script file: its text and what it defines. Shared by
 * the filters, factories and nodes made from it, which may be used from
 * any number of threads at once.
 *
 * Calls run in a ScriptRuntime of the calling thread, made on the
 * thread's first call and kept for the next ones. A runtime is destroyed
 * in its own thread: when the thread ends, or when the library is gone and
 * that thread next calls into any script library (or right away, when the
 * library goes in that thread). So a thread that stops calling scripts
 * keeps the engines of libraries that went meanwhile until it ends.
 */
class ScriptLibrary
{
public:
    /// Runs the script in the calling thread, whose runtime is kept;
    /// throws Torvo::Exception when it fails.
    static std::shared_ptr<const ScriptLibrary> load(const QString &path, const QString &source);
    ~ScriptLibrary();

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &source() const { return m_source; }
    [[nodiscard]] const QList<Definition> &definitions() const { return m_definitions; }

    /// ScriptRuntime::call in the calling thread's runtime.
    QVariant call(const Callee &callee, const QVariantList &arguments,
                  const ScriptRuntime::Escape &escape,
                  const ScriptRuntime::RenderBody *body = nullptr) const;

private:
    ScriptLibrary(const QString &path, const QString &source, const QList<Definition> &definitions);
    Q_DISABLE_COPY(ScriptLibrary)

    const quint64 m_id;
    const QString m_path;
    const QString m_source;
    const QList<Definition> m_definitions;
};

} // namespace ScriptableTags

#endif // TORVO_SCRIPTABLETAGS_SCRIPTLIBRARY_H
