// SPDX-License-Identifier: MIT
#include <torvo/exception.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>

#include "values/outputlimit_p.h"

#include <QtCore/qtextstream.h>

#include <cstring>
#include <limits>
#include <typeinfo>

namespace Torvo {

namespace {

// The limit of the render in progress on this thread, for the streams that
// its tags make; 0 outside a limited render.
thread_local qsizetype t_renderOutputLimit = 0;

} // namespace

OutputLimitScope::OutputLimitScope(OutputStream *stream, qsizetype limit)
    : m_stream(stream)
    , m_previousRenderLimit(t_renderOutputLimit)
{
    // A stream with a limit of its own (a nested render, or one the caller
    // limited) keeps it and what it has counted.
    m_setLimit = limit > 0 && stream->m_outputLimit == 0;
    if (m_setLimit)
        stream->setOutputLimit(limit);
    t_renderOutputLimit = stream->m_outputLimit;
}

OutputLimitScope::~OutputLimitScope()
{
    if (m_setLimit)
        m_stream->setOutputLimit(0);
    t_renderOutputLimit = m_previousRenderLimit;
}

OutputStream::OutputStream()
    : m_stream(nullptr)
    , m_string(nullptr)
    , m_outputLimit(t_renderOutputLimit)
{
}

OutputStream::OutputStream(QTextStream *stream)
    : m_stream(stream)
    , m_string(nullptr)
    , m_outputLimit(t_renderOutputLimit)
{
}

OutputStream::OutputStream(QString *string)
    : m_stream(nullptr)
    , m_string(string)
    , m_outputLimit(t_renderOutputLimit)
{
}

OutputStream::OutputStream(QString *string, Buffered)
    : m_stream(nullptr)
    , m_string(string)
    , m_outputLimit(t_renderOutputLimit)
{
    growBuffer(0);
}

OutputStream::~OutputStream()
{
    if (m_cursor)
        m_string->resize(m_cursor - reinterpret_cast<char16_t *>(m_string->data()));
}

// Makes room for needed more units after the cursor: the string's size is
// brought up to the cursor first, so that growing keeps what was written.
void OutputStream::growBuffer(qsizetype needed)
{
    const qsizetype used = m_cursor
            ? m_cursor - reinterpret_cast<char16_t *>(m_string->data())
            : m_string->size();
    m_string->resize(used);
    if (m_string->capacity() - used < needed || m_string->capacity() == 0)
        m_string->reserve(qMax(used + needed, qMax<qsizetype>(64, 2 * m_string->capacity())));
    char16_t *begin = reinterpret_cast<char16_t *>(m_string->data());
    m_cursor = begin + used;
    m_limit = begin + m_string->capacity();
}

namespace {

inline bool needsEntity(char16_t c)
{
    // The five characters all lie below '?', so one comparison clears most text.
    return c <= u'>' && (c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'');
}

inline QStringView entity(char16_t c)
{
    switch (c) {
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'&':
        return u"&amp;";
    case u'"':
        return u"&quot;";
    default:
        return u"&#39;";
    }
}

// Hands text to write with < > & " ' replaced by their entities, passing
// the runs between them whole.
template <typename Write>
void forEachEscapedPiece(QStringView text, Write write)
{
    const char16_t *runStart = text.utf16();
    const char16_t *const end = runStart + text.size();
    for (const char16_t *p = runStart; p != end; ++p) {
        if (!needsEntity(*p))
            continue;
        write(QStringView(runStart, p));
        write(entity(*p));
        runStart = p + 1;
    }
    write(QStringView(runStart, end));
}

// The decimal digits of a number, written backwards from the end of a buffer.
template <typename Unsigned>
char16_t *formatDigits(Unsigned value, char16_t *end)
{
    do {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    return end;
}

} // namespace

/*
 *  <  &lt;     >  &gt;     &  &amp;     "  &quot;     '  &#39;
 *
 * Each character is examined once and replacements are never rescanned, so
 * nothing is escaped twice within one call. Text without any of the five
 * characters is returned as it is, without copying.
 */
QString OutputStream::escape(const QString &input) const
{
    const char16_t *const begin = reinterpret_cast<const char16_t *>(input.constData());
    const char16_t *const end = begin + input.size();
    const char16_t *p = begin;
    while (p != end && !needsEntity(*p))
        ++p;
    if (p == end)
        return input;

    QString result;
    result.reserve(qMax<qsizetype>(0, qsizetype(double(input.size()) * 1.1)));
    forEachEscapedPiece(QStringView(begin, end), [&result](QStringView piece) {
        result.append(piece);
    });
    result.squeeze();
    return result;
}

QString OutputStream::escape(const SafeString &input) const
{
    return escape(static_cast<const QString &>(input.nested()));
}

QString OutputStream::conditionalEscape(const SafeString &input) const
{
    if (input.isSafe())
        return input.nested();
    return escape(static_cast<const QString &>(input.nested()));
}

QSharedPointer<OutputStream> OutputStream::clone(QTextStream *stream) const
{
    return QSharedPointer<OutputStream>(new OutputStream(stream));
}

void OutputStream::setOutputLimit(qsizetype characters)
{
    m_outputLimit = qMax<qsizetype>(0, characters);
    m_written = 0;
}

qsizetype OutputStream::outputLimit() const
{
    return m_outputLimit;
}

qsizetype OutputStream::remainingOutput() const
{
    if (m_outputLimit == 0)
        return std::numeric_limits<qsizetype>::max();
    return qMax<qsizetype>(0, m_outputLimit - m_written);
}

void OutputStream::checkOutputSize(qsizetype size) const
{
    if (size > remainingOutput())
        throw Exception(OutputLimitError,
                        QStringLiteral("Output limit of %1 characters exceeded").arg(m_outputLimit));
}

// Counts size more characters written, after checking them against the
// limit. Writes that go nowhere are not counted.
void OutputStream::countOutput(qsizetype size)
{
    if (!m_string && !m_stream)
        return;
    checkOutputSize(size);
    m_written += size;
}

void OutputStream::write(QStringView text)
{
    if (text.isEmpty())
        return;
    countOutput(text.size());
    if (m_cursor) {
        if (m_limit - m_cursor < text.size())
            growBuffer(text.size());
        std::memcpy(m_cursor, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        m_cursor += text.size();
    } else if (m_string) {
        m_string->append(text);
    } else if (m_stream) {
        *m_stream << text;
    }
}

void OutputStream::writeNumber(qlonglong number)
{
    char16_t buffer[24];
    char16_t *const end = buffer + std::size(buffer);
    const qulonglong magnitude = number < 0 ? 0 - qulonglong(number) : qulonglong(number);
    char16_t *begin = formatDigits(magnitude, end);
    if (number < 0)
        *--begin = u'-';
    write(QStringView(begin, end));
}

void OutputStream::writeNumber(qulonglong number)
{
    char16_t buffer[24];
    char16_t *const end = buffer + std::size(buffer);
    write(QStringView(formatDigits(number, end), end));
}

// Whether escape() is this class's own markup escaping, which the fast
// paths of rendering may apply without calling it.
bool OutputStream::escapesAsMarkup() const
{
    return typeid(*this) == typeid(OutputStream);
}

void OutputStream::writeEscaped(QStringView text)
{
    if (m_cursor && escapesAsMarkup()) {
        // An entity is at most six units long: with room for the worst
        // case, the escaped text goes into the buffer without checks.
        if (m_limit - m_cursor < 6 * text.size())
            growBuffer(6 * text.size());
        char16_t *out = m_cursor;
        const char16_t *const end = text.utf16() + text.size();
        for (const char16_t *p = text.utf16(); p != end; ++p) {
            if (!needsEntity(*p)) {
                *out++ = *p;
                continue;
            }
            const QStringView replacement = entity(*p);
            for (const QChar r : replacement)
                *out++ = r.unicode();
        }
        // Counted once its escaped length is known; past the limit, the
        // cursor stays where it was and the text is not written.
        countOutput(out - m_cursor);
        m_cursor = out;
    } else if (m_string && escapesAsMarkup()) {
        forEachEscapedPiece(text, [this](QStringView piece) { write(piece); });
    } else if (m_string || m_stream) {
        write(escape(text.toString()));
    }
}

OutputStream &OutputStream::operator<<(const QString &input)
{
    write(input);
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    if (input.needsEscape())
        writeEscaped(input.nested());
    else
        write(input.nested());
    return *this;
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    if ((m_string || m_stream) && stream)
        write(stream->readAll());
    return *this;
}

} // namespace Torvo
