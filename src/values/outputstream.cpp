// SPDX-License-Identifier: MIT
#include <torvo/outputstream.h>
#include <torvo/safestring.h>

#include <QtCore/qtextstream.h>

namespace Torvo {

OutputStream::OutputStream()
    : m_stream(nullptr)
{
}

OutputStream::OutputStream(QTextStream *stream)
    : m_stream(stream)
{
}

OutputStream::~OutputStream() = default;

namespace {

inline bool needsEntity(char16_t c)
{
    // The five characters all lie below '?', so one comparison clears most text.
    return c <= u'>' && (c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'');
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
    const char16_t *runStart = begin;
    for (; p != end; ++p) {
        if (!needsEntity(*p))
            continue;
        result.append(QStringView(runStart, p));
        runStart = p + 1;
        switch (*p) {
        case u'<':
            result.append(QLatin1String("&lt;"));
            break;
        case u'>':
            result.append(QLatin1String("&gt;"));
            break;
        case u'&':
            result.append(QLatin1String("&amp;"));
            break;
        case u'"':
            result.append(QLatin1String("&quot;"));
            break;
        default:
            result.append(QLatin1String("&#39;"));
        }
    }
    result.append(QStringView(runStart, end));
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

OutputStream &OutputStream::operator<<(const QString &input)
{
    if (m_stream)
        *m_stream << input;
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    if (!m_stream)
        return *this;
    if (input.needsEscape())
        *m_stream << escape(static_cast<const QString &>(input.nested()));
    else
        *m_stream << static_cast<const QString &>(input.nested());
    return *this;
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    if (m_stream && stream)
        *m_stream << stream->readAll();
    return *this;
}

} // namespace Torvo
