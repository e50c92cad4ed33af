// SPDX-License-Identifier: MIT
#ifndef TORVO_OUTPUTSTREAM_H
#define TORVO_OUTPUTSTREAM_H

#include <torvo/torvo_export.h>

#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>

#include <cstring>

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

    OutputStream &operator<<(const QString &input)
    {
        write(input);
        return *this;
    }
    OutputStream &operator<<(const SafeString &input);
    /// Copies everything that remains in another text stream.
    OutputStream &operator<<(QTextStream *stream);

private:
    Q_DISABLE_COPY(OutputStream)

    // A stream that renders into a string of its own writes straight into
    // the string's text, all of which is room to write into, and cuts the
    // string to what was written when it is destroyed.
    enum class Buffered { Yes };
    OutputStream(QString *string, Buffered);
    void growBuffer(qsizetype needed);
    friend class TemplateImpl;
    friend class OutputLimitScope;

    void countOutput(qsizetype size);
    // Every write: inline into the buffer when it has room and no limit is
    // counted, else through writeOutsideBuffer().
    void write(QStringView text)
    {
        if (!appendToBuffer(text.utf16(), text.size()))
            writeOutsideBuffer(text);
    }
    void writeOutsideBuffer(QStringView text);

    /*
     * The common write, inline: size units into the spare room of a stream
     * that renders into a string of its own and counts no limit. False,
     * having written nothing, when the text must go through
     * writeOutsideBuffer().
     */
    bool appendToBuffer(const char16_t *text, qsizetype size)
    {
        if (m_limit - m_cursor < size || m_outputLimit != 0)
            return false;
        copyUnits(m_cursor, text, size);
        m_cursor += size;
        return true;
    }

    // Texts written while rendering are mostly short (the text between two
    // tags, a number, a name): up to sixteen units are copied with two
    // overlapping loads and stores instead of a call to memcpy.
    static void copyUnits(char16_t *out, const char16_t *in, qsizetype size)
    {
        if (size > 16) {
            std::memcpy(out, in, size_t(size) * sizeof(char16_t));
        } else if (size >= 8) {
            copyOverlapping<16>(out, in, size);
        } else if (size >= 4) {
            copyOverlapping<8>(out, in, size);
        } else if (size >= 2) {
            copyOverlapping<4>(out, in, size);
        } else if (size == 1) {
            *out = *in;
        }
    }

    // Copies size units, bytes / 2 <= size <= bytes, as a block of bytes
    // at each end.
    template <size_t Bytes>
    static void copyOverlapping(char16_t *out, const char16_t *in, qsizetype size)
    {
        constexpr qsizetype Units = Bytes / sizeof(char16_t);
        unsigned char head[Bytes];
        unsigned char tail[Bytes];
        std::memcpy(head, in, Bytes);
        std::memcpy(tail, in + size - Units, Bytes);
        std::memcpy(out, head, Bytes);
        std::memcpy(out + size - Units, tail, Bytes);
    }

    // The decimal digits of a number, written backwards from the end of a
    // buffer of at least 20 units.
    template <typename Unsigned>
    static char16_t *formatDigits(Unsigned value, char16_t *end)
    {
        do {
            *--end = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value);
        return end;
    }

    void writeNumber(qlonglong number)
    {
        char16_t buffer[24];
        char16_t *const end = buffer + 24;
        const qulonglong magnitude = number < 0 ? 0 - qulonglong(number) : qulonglong(number);
        char16_t *begin = formatDigits(magnitude, end);
        if (number < 0)
            *--begin = u'-';
        write(QStringView(begin, end));
    }
    void writeNumber(qulonglong number)
    {
        char16_t buffer[24];
        char16_t *const end = buffer + 24;
        write(QStringView(formatDigits(number, end), end));
    }

    // Whether escape() is this class's own markup escaping, which the fast
    // paths of rendering may apply without calling it. Found out once: the
    // class of a stream does not change after construction.
    [[nodiscard]] bool escapesAsMarkup() const
    {
        if (m_escapesAsMarkup < 0)
            m_escapesAsMarkup = findEscapesAsMarkup() ? 1 : 0;
        return m_escapesAsMarkup != 0;
    }
    [[nodiscard]] bool findEscapesAsMarkup() const;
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
    mutable signed char m_escapesAsMarkup = -1;
};

} // namespace Torvo

#endif // TORVO_OUTPUTSTREAM_H
