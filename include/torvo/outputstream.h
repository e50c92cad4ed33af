// SPDX-License-Identifier: MIT
#ifndef TORVO_OUTPUTSTREAM_H
#define TORVO_OUTPUTSTREAM_H

#include <torvo/torvo_export.h>

#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

namespace Torvo {

class OutputStreamPrivate;
class SafeString;

/**
 * The sink that rendering writes into, with the escaping policy of the
 * output format.
 *
 * A stream writes to a QTextStream or appends to a QString, neither of
 * which it owns; a stream made with neither drops what is written to it,
 * while its escaping still works. Templates render into a stream
 * (Template::render()), and tags write their output into the stream they
 * are given.
 *
 * A SafeString is escaped on output exactly when its needs-escape mark is
 * set (SafeString::needsEscape()); its safety plays no part here. The
 * default escape() is for HTML and XML; derive from this class and
 * override escape() and clone() for other output formats:
 *
 * @code
 * class LatexStream : public Torvo::OutputStream
 * {
 * public:
 *     using OutputStream::OutputStream;
 *     using OutputStream::escape;
 *     QString escape(const QString &input) const override;
 *     QSharedPointer<OutputStream> clone(QTextStream *stream) const override
 *     {
 *         return QSharedPointer<OutputStream>(new LatexStream(stream));
 *     }
 * };
 * @endcode
 *
 * A stream may carry an output limit: a write that would take it past
 * that many characters throws an Exception with the code OutputLimitError
 * and writes nothing. While a template renders with its engine's limit
 * (Engine::setOutputLimit()), every stream made on that thread (the
 * clones that tags capture their bodies with, of whichever class) gets the
 * same limit.
 *
 * A stream is used by one thread at a time and cannot be copied.
 */
class TORVO_EXPORT OutputStream
{
public:
    /**
     * Makes a stream that drops everything written to it; escape() and
     * conditionalEscape() still work.
     */
    OutputStream();
    /**
     * Makes a stream that writes to @p stream, which is not owned and
     * must outlive this stream; a null @p stream drops what is written.
     */
    explicit OutputStream(QTextStream *stream);
    /**
     * Makes a stream that appends everything written to @p string, without
     * a text stream between; the string is not owned and must outlive this
     * stream. A null @p string drops what is written.
     */
    explicit OutputStream(QString *string);
    /** Destroys the stream; the text stream or string it wrote to stays. */
    virtual ~OutputStream();

    /**
     * Returns @p input escaped for the output format.
     *
     * The default replaces < > & " ' by the entities @c &lt; @c &gt;
     * @c &amp; @c &quot; and @c &#39;, in one pass: nothing is escaped twice
     * within one call, and text without any of the five characters comes
     * back without a copy. Derived streams override it for other formats.
     */
    [[nodiscard]] virtual QString escape(const QString &input) const;
    /**
     * Returns the text of @p input escaped by escape(), whatever its marks
     * say.
     */
    [[nodiscard]] QString escape(const SafeString &input) const;
    /**
     * Returns the text of @p input unchanged when it is safe
     * (SafeString::isSafe()), escaped by escape() otherwise.
     */
    [[nodiscard]] QString conditionalEscape(const SafeString &input) const;

    /**
     * Returns a new stream of the same kind (the same escaping) that writes
     * to @p stream, or drops what is written when @p stream is null.
     *
     * Tags use it to capture the output of their bodies. Derived streams
     * override it to return their own class.
     */
    [[nodiscard]] virtual QSharedPointer<OutputStream> clone(QTextStream *stream) const;

    /**
     * Allows at most @p characters more characters to be written from now
     * on; 0 (or less) removes the limit. What was counted so far is
     * forgotten.
     */
    void setOutputLimit(qsizetype characters);
    /** Returns the output limit, or 0 when there is none. */
    [[nodiscard]] qsizetype outputLimit() const;
    /**
     * Returns how many more characters may be written before the limit is
     * reached, or the largest qsizetype when there is no limit.
     */
    [[nodiscard]] qsizetype remainingOutput() const;
    /**
     * Throws the Exception (OutputLimitError) of a write that passes the
     * limit when @p size more characters would pass it; does nothing
     * otherwise.
     *
     * For code about to build a large text for this stream, so that it can
     * stop before it allocates.
     */
    void checkOutputSize(qsizetype size) const;

    /** Writes @p input as it is, unescaped; returns this stream. */
    OutputStream &operator<<(const QString &input);
    /**
     * Writes the text of @p input, escaped by escape() when it is marked
     * for escaping (SafeString::needsEscape()); returns this stream.
     */
    OutputStream &operator<<(const SafeString &input);
    /**
     * Writes everything that remains to be read from @p stream, unescaped;
     * returns this stream. A null @p stream writes nothing.
     */
    OutputStream &operator<<(QTextStream *stream);

private:
    Q_DISABLE_COPY(OutputStream)

    // A stream around data that the library made and owns elsewhere (on
    // the stack of a render): the stream does not delete it.
    explicit OutputStream(OutputStreamPrivate *unowned);
    friend class SilentOutputStream;

    // The rendering code writes through the data directly.
    friend class TemplateImpl;
    friend class Node;
    friend class TextNode;
    friend class VariableNode;

    Q_DECLARE_PRIVATE(OutputStream)
    OutputStreamPrivate *const d_ptr;
};

} // namespace Torvo

#endif // TORVO_OUTPUTSTREAM_H
