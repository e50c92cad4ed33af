// SPDX-License-Identifier: MIT
#ifndef TORVO_EXCEPTION_H
#define TORVO_EXCEPTION_H

#include <torvo/sourcelocation.h>
#include <torvo/torvo_export.h>

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace Torvo {

/**
 * What went wrong while a template was compiled, loaded or rendered.
 *
 * Exception carries one; TemplateImpl::error() tells the outcome of the
 * last compile or render with one. Tag libraries may throw any of them.
 */
enum Error {
    NoError, ///< nothing went wrong; never thrown
    EmptyVariableError, ///< a variable tag with nothing in it, or a filter argument left out
    EmptyBlockTagError, ///< a block tag without a tag name, or a tag that made no node
    InvalidBlockTagError, ///< a tag that no loaded library provides, such as a closing tag where another is expected
    UnclosedBlockTagError, ///< a block tag whose closing tag never comes
    UnknownFilterError, ///< a filter that no loaded library provides
    SyntaxError, ///< any other fault of a template's text, a library that cannot be loaded, a template that does not exist
    UndefinedVariableError, ///< a strict template names a variable the context lacks
    OutputLimitError, ///< a render would write more than its engine's output limit allows
    SandboxError, ///< a template opens a library that its sandbox policy does not allow
    RenderLimitError ///< a render ran past the time or loop passes its sandbox policy allows
};

/**
 * The one exception type of the library: an error code, a finished message
 * and, as data, where the error arose.
 *
 * Parsing, expressions, library loading, template loaders and tag libraries
 * throw it, by value; the library throws no other exception type of its own. A
 * template catches it where it is compiled or rendered and turns it into
 * its error state, so that TemplateImpl::setContent() and
 * TemplateImpl::render() never throw. Calls outside a template that may
 * throw say so (Engine::loadLibrary(), InMemoryTemplateLoader::loadByName()).
 * It has no standard exception as a base: catch it by reference.
 *
 * \code
 * // In a node factory: reject a tag written with a wrong number of arguments.
 * if (parts.size() != 2)
 *     throw Torvo::Exception(Torvo::SyntaxError,
 *                            QStringLiteral("%1 expects one argument").arg(parts.first()));
 * \endcode
 *
 * The place is attached once, where the error arises from the construct
 * that failed: the parser locates the errors of the tokens it parses, a
 * template's node list those of the node that was rendering. Tags that
 * render other templates (<tt>{% include %}</tt>, <tt>{% extends %}</tt>)
 * add their own place when an error passes through them, so that trace()
 * leads from the failing construct back to the template the render started
 * with.
 *
 * The message is the library's text, which for some errors names a line
 * counted from 0 and the template (<tt>"..., line 2, page.html"</tt>). The
 * description() says what went wrong without such details of place, for
 * callers that show the location themselves.
 */
class TORVO_EXPORT Exception
{
public:
    /// An error with the code \p errorCode and the finished text \p message;
    /// no place yet.
    Exception(Error errorCode, const QString &message);
    virtual ~Exception();

    /// What kind of error this is.
    [[nodiscard]] Error errorCode() const { return m_errorCode; }
    /// The full text of the error, as the library logs and shows it.
    [[nodiscard]] QString message() const { return m_message; }
    /// What went wrong at location(); the message when nothing else was set.
    [[nodiscard]] QString description() const;

    /// Where the error arose: the first entry of the trace; unknown without one.
    [[nodiscard]] SourceLocation location() const;
    /// The failing construct, then the include or extends tag in each
    /// template that led to it; empty while the place is not known.
    [[nodiscard]] QList<SourceLocation> trace() const { return m_trace; }

    /// Tells the same error in other words; the description stays as it was
    /// (the former message, when none was set).
    void setMessage(const QString &message);
    /// Sets what description() gives: what went wrong, without the place.
    void setDescription(const QString &description);
    /**
     * Sets where the error arose, unless that is known already: the
     * innermost place counts.
     *
     * A location without a line leaves the place to whoever catches the
     * error next.
     */
    void setLocation(const SourceLocation &location);
    /// Appends the place of a tag that the error passed through on its way out.
    void addTraceEntry(const SourceLocation &location);
    /// Takes the trace of an error that this one reports, such as the
    /// error of a template that could not be included.
    void setTrace(const QList<SourceLocation> &trace);

private:
    Error m_errorCode;
    QString m_message;
    QString m_description;
    QList<SourceLocation> m_trace;
};

} // namespace Torvo

#endif // TORVO_EXCEPTION_H
