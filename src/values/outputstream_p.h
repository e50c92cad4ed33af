// SPDX-License-Identifier: MIT
#ifndef TORVO_OUTPUTSTREAM_P_H
#define TORVO_OUTPUTSTREAM_P_H

#include <torvo/outputstream.h>

#include "values/outputlimit_p.h"

#include <QtCore/qstring.h>
#include <QtCore/qstringview.h>

#include <cstring>

namespace Torvo {

/*
 * The state of an OutputStream and the writes that rendering makes inline:
 * the nodes of the library reach it through the stream's d-pointer, so that
 * the common write (a short text into the spare room of the render's
 * string) takes no call.
 *
 * A render's own stream keeps this on the render's stack (made first, then
 * the stream around it); every other stream allocates its own.
 */
class OutputStreamPrivate
{
public:
    OutputStreamPrivate(QTextStream *stream, QString *string)
        : stream(stream)
        , string(string)
        , outputLimit(t_renderOutputLimit)
    { }

    // A stream that renders into a string of its own writes straight into
    // the string's text, all of which is room to write into, and cuts the
    // string to what was written when this is destroyed.
    enum class Buffered { Yes };
    OutputStreamPrivate(QString *string, Buffered);
    ~OutputStreamPrivate();

    Q_DISABLE_COPY(OutputStreamPrivate)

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
        if (limit - cursor < size || outputLimit != 0)
            return false;
        copyUnits(cursor, text, size);
        cursor += size;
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

    // Whether escape() is OutputStream's own markup escaping, which the
    // fast paths of rendering may apply without calling it. Found out once:
    // the class of a stream does not change after construction.
    [[nodiscard]] bool escapesAsMarkup() const
    {
        if (escapesAsMarkupState < 0)
            escapesAsMarkupState = findEscapesAsMarkup() ? 1 : 0;
        return escapesAsMarkupState != 0;
    }
    [[nodiscard]] bool findEscapesAsMarkup() const;

    void writeEscaped(QStringView text);
    // The text of a value as rendering writes it: a plain string is escaped
    // when auto-escaping is on; a SafeString when it is marked for escaping,
    // or when auto-escaping is on and it is not safe.
    void writeString(const QString &text, bool autoEscape);
    void writeString(const SafeString &text, bool autoEscape);

    [[nodiscard]] qsizetype remainingOutput() const;
    void checkOutputSize(qsizetype size) const;
    void countOutput(qsizetype size);
    void growBuffer(qsizetype needed);

    // The stream around this data; set by the stream's constructor.
    const OutputStream *q_ptr = nullptr;
    QTextStream *stream;
    QString *string;
    char16_t *cursor = nullptr;
    char16_t *limit = nullptr;
    qsizetype outputLimit;
    qsizetype written = 0;
    mutable signed char escapesAsMarkupState = -1;
    // False for data that lives on a render's stack.
    bool ownedByStream = true;
};

/*
 * A stream that writes nowhere, for the filters of an expression whose
 * value is not written as it is (they may escape with it): its data lives
 * with it, so that making one allocates nothing.
 */
class SilentOutputStream
{
public:
    SilentOutputStream()
        : m_data(nullptr, nullptr)
        , m_stream(&m_data)
    { }

    [[nodiscard]] OutputStream *stream() { return &m_stream; }

private:
    Q_DISABLE_COPY(SilentOutputStream)

    OutputStreamPrivate m_data;
    OutputStream m_stream;
};

} // namespace Torvo

#endif // TORVO_OUTPUTSTREAM_P_H
