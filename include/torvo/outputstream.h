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

class SafeString;

/*
 * The sink that rendering writes into: a QTextStream or a QString (not
 * owned; neither means writes are dropped) plus the escaping policy of the
 * output format.
 *
 * A SafeString is escaped on output exactly when its needs-escape mark is
 * set; its safety plays no part here. The default escape() is for HTML and
 * XML; derive and override escape() and clone() for other formats.
 *
 * A stream may carry an output limit: a write that would take it past that
 * many characters throws an Exception (OutputLimitError) and writes
 * nothing. While a template renders with its engine's limit, every stream
 * made on that thread (the clones that tags capture their bodies with, of
 * whichever class) gets the same limit.
 */
class TORVO_EXPORT OutputStream
{
public:
    /// A stream that drops everything written to it; escaping still works.
    OutputStream();
    explicit OutputStream(QTextStream *stream);
    /// Appends everything written to string, without a text stream between.
    explicit OutputStream(QString *string);
    virtual ~OutputStream();

    /// Replaces < > & " ' by their entities, in one pass.
    [[nodiscard]] virtual QString escape(const QString &input) const;
    [[nodiscard]] QString escape(const SafeString &input) const;
    /// The text unchanged when the string is safe, escaped otherwise.
    [[nodiscard]] QString conditionalEscape(const SafeString &input) const;

    /// A new stream of the same kind writing to another text stream.
    [[nodiscard]] virtual QSharedPointer<OutputStream> clone(QTextStream *stream) const;

    /// At most characters may be written from now on; 0 means no limit.
    void setOutputLimit(qsizetype characters);
    /// The limit; 0 when there is none.
    [[nodiscard]] qsizetype outputLimit() const;
    /// How many more characters may be written; the largest qsizetype
    /// when there is no limit.
    [[nodiscard]] qsizetype remainingOutput() const;
    /*
     * Throws the Exception of a write that passes the limit when size more
     * characters would. For code about to build a large text for this
     * stream, so that it can stop before it allocates.
     */
    void checkOutputSize(qsizetype size) const;

    OutputStream &operator<<(const QString &input);
    OutputStream &operator<<(const SafeString &input);
    /// Copies everything that remains in another text stream.
    OutputStream &operator<<(QTextStream *stream);

private:
    Q_DISABLE_COPY(OutputStream)

    // A stream that renders into a string of its own writes straight into
    // the string's spare capacity and sets its size when it is destroyed.
    enum class Buffered { Yes };
    OutputStream(QString *string, Buffered);
    void growBuffer(qsizetype needed);
    friend class TemplateImpl;
    friend class OutputLimitScope;

    void countOutput(qsizetype size);
    void write(QStringView text);
    void writeNumber(qlonglong number);
    void writeNumber(qulonglong number);
    [[nodiscard]] bool escapesAsMarkup() const;
    void writeEscaped(QStringView text);
    void writeString(const QString &text, bool autoEscape);
    void writeString(const SafeString &text, bool autoEscape);
    friend class Node;
    friend class VariableNode;

    QTextStream *m_stream;
    QString *m_string;
    char16_t *m_cursor = nullptr;
    char16_t *m_limit = nullptr;
    qsizetype m_outputLimit;
    qsizetype m_written = 0;
};

} // namespace Torvo

#endif // TORVO_OUTPUTSTREAM_H
