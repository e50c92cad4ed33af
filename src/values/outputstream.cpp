// SPDX-License-Identifier: MIT
#include <torvo/exception.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>

#include "values/outputlimit_p.h"
#include "values/outputstream_p.h"
#include "values/threadlocal_p.h"
#include "values/varianttype_p.h"

#include <QtCore/qalgorithms.h>
#include <QtCore/qtextstream.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

namespace Torvo {

thread_local qsizetype t_renderOutputLimit TORVO_FAST_TLS = 0;

namespace {

// The one error of a render that passes its limit, by a write or a value.
[[noreturn]] void throwOutputLimitExceeded(qsizetype limit)
{
    throw Exception(OutputLimitError,
                    QStringLiteral("Output limit of %1 characters exceeded").arg(limit));
}

} // namespace

void checkValueSize(qsizetype size)
{
    if (t_renderOutputLimit > 0 && size > t_renderOutputLimit)
        throwOutputLimitExceeded(t_renderOutputLimit);
}

void checkValue(const QVariant &value)
{
    if (t_renderOutputLimit == 0)
        return;
    switch (variantTypeId(value)) {
    case QMetaType::QString:
        checkValueSize(static_cast<const QString *>(value.constData())->size());
        return;
    case QMetaType::QVariantList:
        checkValueSize(static_cast<const QVariantList *>(value.constData())->size());
        return;
    case QMetaType::QStringList:
        checkValueSize(static_cast<const QStringList *>(value.constData())->size());
        return;
    default:
        if (value.typeId() == qMetaTypeId<SafeString>())
            checkValueSize(static_cast<const SafeString *>(value.constData())->nested().size());
    }
}

// Whatever was being built is dropped as the std::bad_alloc unwinds; the
// render stops with an error that says why.
Exception outOfMemoryError()
{
    return Exception(OutputLimitError,
                     QStringLiteral("Ran out of memory: a text or value was too large to build"));
}

OutputLimitScope::OutputLimitScope(OutputStream *stream, qsizetype limit)
    : m_stream(stream)
    , m_previousRenderLimit(t_renderOutputLimit)
{
    // A stream with a limit of its own (a nested render, or one the caller
    // limited) keeps it and what it has counted.
    m_setLimit = limit > 0 && stream->outputLimit() == 0;
    if (m_setLimit)
        stream->setOutputLimit(limit);
    t_renderOutputLimit = stream->outputLimit();
}

OutputLimitScope::~OutputLimitScope()
{
    if (m_setLimit)
        m_stream->setOutputLimit(0);
    t_renderOutputLimit = m_previousRenderLimit;
}

/*
 * A buffered stream writes straight into its string, whose whole text is
 * the room to write into (the string is made with its size and no text).
 * The string stays at its full size while the stream writes and is cut
 * back to what was written when the stream is done; shrinking a string
 * that is its own keeps its allocation.
 */
OutputStreamPrivate::OutputStreamPrivate(QString *string, Buffered)
    : stream(nullptr)
    , string(string)
    , outputLimit(t_renderOutputLimit)
{
    if (string->isEmpty()) {
        growBuffer(0);
        return;
    }
    cursor = reinterpret_cast<char16_t *>(string->data());
    limit = cursor + string->size();
}

OutputStreamPrivate::~OutputStreamPrivate()
{
    if (cursor)
        string->resize(cursor - reinterpret_cast<const char16_t *>(string->constData()));
}

// Makes room for needed more units after the cursor: the string is cut
// back to the cursor first, so that growing copies only what was written,
// and then brought up to its new capacity, the room the stream writes into.
void OutputStreamPrivate::growBuffer(qsizetype needed)
{
    const qsizetype used = cursor
            ? cursor - reinterpret_cast<const char16_t *>(string->constData())
            : 0;
    string->resize(used);
    string->reserve(qMax(used + needed, qMax<qsizetype>(64, 2 * string->capacity())));
    string->resize(string->capacity());
    char16_t *begin = reinterpret_cast<char16_t *>(string->data());
    cursor = begin + used;
    limit = begin + string->size();
}

OutputStream::OutputStream()
    : OutputStream(static_cast<QTextStream *>(nullptr))
{
}

OutputStream::OutputStream(QTextStream *stream)
    : d_ptr(new OutputStreamPrivate(stream, nullptr))
{
    d_ptr->q_ptr = this;
}

OutputStream::OutputStream(QString *string)
    : d_ptr(new OutputStreamPrivate(nullptr, string))
{
    d_ptr->q_ptr = this;
}

OutputStream::OutputStream(OutputStreamPrivate *unowned)
    : d_ptr(unowned)
{
    d_ptr->q_ptr = this;
    d_ptr->ownedByStream = false;
}

OutputStream::~OutputStream()
{
    if (d_ptr->ownedByStream)
        delete d_ptr;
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

#ifdef __SSE2__
inline __m128i loadUnits(const char16_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void storeUnits(char16_t *out, __m128i units)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), units);
}

/*
 * One bit per unit of the eight that needs an entity, the first unit's
 * lowest. Three comparisons find the five: " is 0x22; & and ' are 0x26 and
 * 0x27, the only units that or 1 makes 0x27; < and > are 0x3C and 0x3E, the
 * only ones that or 2 makes 0x3E.
 */
inline uint entityBits(__m128i units)
{
    const __m128i quote = _mm_cmpeq_epi16(units, _mm_set1_epi16(u'"'));
    const __m128i ampersandOrApostrophe = _mm_cmpeq_epi16(
            _mm_or_si128(units, _mm_set1_epi16(1)), _mm_set1_epi16(u'\''));
    const __m128i angle = _mm_cmpeq_epi16(_mm_or_si128(units, _mm_set1_epi16(2)),
                                          _mm_set1_epi16(u'>'));
    const __m128i hits = _mm_or_si128(quote, _mm_or_si128(ampersandOrApostrophe, angle));
    return uint(_mm_movemask_epi8(_mm_packs_epi16(hits, _mm_setzero_si128())));
}
#endif

// The first unit from p on that needs an entity, or end; eight units at a
// time where the processor allows.
const char16_t *findEntityCharacter(const char16_t *p, const char16_t *const end)
{
#ifdef __SSE2__
    for (; end - p >= 8; p += 8) {
        if (const uint bits = entityBits(loadUnits(p)))
            return p + qCountTrailingZeroBits(bits);
    }
#endif
    while (p != end && !needsEntity(*p))
        ++p;
    return p;
}

// Hands text to write with < > & " ' replaced by their entities, passing
// the runs between them whole.
template <typename Write>
void forEachEscapedPiece(QStringView text, Write write)
{
    const char16_t *runStart = text.utf16();
    const char16_t *const end = runStart + text.size();
    for (const char16_t *p = findEntityCharacter(runStart, end); p != end;
         p = findEntityCharacter(p, end)) {
        write(QStringView(runStart, p));
        write(entity(*p));
        runStart = ++p;
    }
    write(QStringView(runStart, end));
}

// The entities as blocks of eight units, so that one store writes any of
// them, indexed by the character minus '"'; with their lengths.
struct EntityBlock
{
    char16_t units[8];
    qsizetype length;
};

constexpr EntityBlock entityBlock(char16_t c)
{
    switch (c) {
    case u'<':
        return {{u'&', u'l', u't', u';'}, 4};
    case u'>':
        return {{u'&', u'g', u't', u';'}, 4};
    case u'&':
        return {{u'&', u'a', u'm', u'p', u';'}, 5};
    case u'"':
        return {{u'&', u'q', u'u', u'o', u't', u';'}, 6};
    case u'\'':
        return {{u'&', u'#', u'3', u'9', u';'}, 5};
    default:
        return {{}, 0};
    }
}

template <std::size_t... I>
constexpr std::array<EntityBlock, sizeof...(I)> entityBlocks(std::index_sequence<I...>)
{
    return {{entityBlock(char16_t(u'"' + I))...}};
}

constexpr std::array<EntityBlock, u'>' - u'"' + 1> entityTable
        = entityBlocks(std::make_index_sequence<u'>' - u'"' + 1>());

// Writes the entity of c at out, with room for eight units there; returns
// the end of the entity.
inline char16_t *writeEntity(char16_t *out, char16_t c)
{
    const EntityBlock &block = entityTable[c - u'"'];
    std::memcpy(out, block.units, sizeof block.units);
    return out + block.length;
}

// The room escapeInto() needs past the end of the escaped text.
constexpr qsizetype EscapeSlack = 4;

// Room enough for size units of text escaped, whatever they are: an entity
// is at most six units long.
constexpr qsizetype escapeRoom(qsizetype size)
{
    return 6 * size + EscapeSlack;
}

// The length of the text from p to end once escaped.
qsizetype escapedLength(const char16_t *p, const char16_t *const end)
{
    qsizetype length = end - p;
    for (p = findEntityCharacter(p, end); p != end; p = findEntityCharacter(p + 1, end))
        length += entityTable[*p - u'"'].length - 1;
    return length;
}

#ifdef __SSE2__
/*
 * Escapes text a block of eight units at a time while at least two blocks
 * remain: the units of a block that need entities are found together, and
 * the runs between them are copied as blocks of eight, which the second
 * block keeps within the text. Moves p and out past what it escaped.
 */
inline void escapeBlocksInto(char16_t *&out, const char16_t *&p, const char16_t *const end)
{
    while (end - p >= 16) {
        const __m128i units = loadUnits(p);
        uint bits = entityBits(units);
        if (!bits) {
            storeUnits(out, units);
            p += 8;
            out += 8;
            continue;
        }
        const char16_t *const blockEnd = p + 8;
        do {
            const uint run = qCountTrailingZeroBits(bits);
            storeUnits(out, loadUnits(p));
            out += run;
            p += run;
            out = writeEntity(out, *p++);
            bits >>= run + 1;
        } while (bits);
        storeUnits(out, loadUnits(p));
        out += blockEnd - p;
        p = blockEnd;
    }
}
#endif

/*
 * Escapes text into out, which has room for the escaped text plus
 * EscapeSlack units. Blocks of eight units (of the text, and each entity)
 * are stored whole: units past the end of a piece are written over by the
 * next one, and a store runs at most four units (eight minus the shortest
 * entity) past the end of the escaped text. The last units that make no
 * block, and all text where the processor has no vector unit, go a unit at
 * a time.
 */
char16_t *escapeInto(char16_t *out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
#ifdef __SSE2__
    escapeBlocksInto(out, p, end);
    // The last eight units or more: each block starts at the next unit
    // that the one before did not escape.
    while (end - p >= 8) {
        storeUnits(out, loadUnits(p));
        const uint bits = entityBits(loadUnits(p));
        if (!bits) {
            p += 8;
            out += 8;
            continue;
        }
        const uint plain = qCountTrailingZeroBits(bits);
        p += plain;
        out = writeEntity(out + plain, *p++);
    }
#endif
    for (; p != end; ++p) {
        if (needsEntity(*p))
            out = writeEntity(out, *p);
        else
            *out++ = *p;
    }
    return out;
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
    const char16_t *const first = findEntityCharacter(begin, end);
    if (first == end)
        return input;

    // Sized once, exactly, so that the result needs no reallocation.
    const qsizetype length = (first - begin) + escapedLength(first, end);
    QString result(length + EscapeSlack, Qt::Uninitialized);
    escapeInto(reinterpret_cast<char16_t *>(result.data()), QStringView(begin, end));
    result.truncate(length);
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
    Q_D(OutputStream);
    d->outputLimit = qMax<qsizetype>(0, characters);
    d->written = 0;
}

qsizetype OutputStream::outputLimit() const
{
    return d_func()->outputLimit;
}

qsizetype OutputStream::remainingOutput() const
{
    return d_func()->remainingOutput();
}

void OutputStream::checkOutputSize(qsizetype size) const
{
    d_func()->checkOutputSize(size);
}

qsizetype OutputStreamPrivate::remainingOutput() const
{
    if (outputLimit == 0)
        return std::numeric_limits<qsizetype>::max();
    return qMax<qsizetype>(0, outputLimit - written);
}

void OutputStreamPrivate::checkOutputSize(qsizetype size) const
{
    if (size > remainingOutput())
        throwOutputLimitExceeded(outputLimit);
}

// Counts size more characters written, after checking them against the
// limit. Writes that go nowhere, and writes while there is no limit, are
// not counted: setting a limit starts the count afresh.
void OutputStreamPrivate::countOutput(qsizetype size)
{
    if (outputLimit == 0 || (!string && !stream))
        return;
    checkOutputSize(size);
    written += size;
}

void OutputStreamPrivate::writeOutsideBuffer(QStringView text)
{
    if (text.isEmpty())
        return;
    countOutput(text.size());
    if (cursor) {
        if (limit - cursor < text.size())
            growBuffer(text.size());
        std::memcpy(cursor, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        cursor += text.size();
    } else if (string) {
        string->append(text);
    } else if (stream) {
        *stream << text;
    }
}

bool OutputStreamPrivate::findEscapesAsMarkup() const
{
    return typeid(*q_ptr) == typeid(OutputStream);
}

void OutputStreamPrivate::writeEscaped(QStringView text)
{
    if (cursor && escapesAsMarkup()) {
        // The escaped text goes into the buffer without checks, given room
        // for the worst case (an entity is at most six units long) or, short
        // of that, for its exact escaped length: a buffer reserved for the
        // size of the output grows only when the text does not fit.
        if (limit - cursor < escapeRoom(text.size())) {
            const qsizetype needed = escapedLength(text.utf16(), text.utf16() + text.size())
                    + EscapeSlack;
            if (limit - cursor < needed)
                growBuffer(needed);
        }
        char16_t *const out = escapeInto(cursor, text);
        // Counted once its escaped length is known; past the limit, the
        // cursor stays where it was and the text is not written.
        countOutput(out - cursor);
        cursor = out;
    } else if (string && escapesAsMarkup()) {
        forEachEscapedPiece(text, [this](QStringView piece) { write(piece); });
    } else if (string || stream) {
        write(q_ptr->escape(text.toString()));
    }
}

void OutputStreamPrivate::writeString(const QString &text, bool autoEscape)
{
    if (autoEscape)
        writeEscaped(text);
    else
        write(text);
}

void OutputStreamPrivate::writeString(const SafeString &text, bool autoEscape)
{
    if (text.needsEscape() || (autoEscape && !text.isSafe()))
        writeEscaped(text.nested());
    else
        write(text.nested());
}

OutputStream &OutputStream::operator<<(const QString &input)
{
    d_func()->write(input);
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    Q_D(OutputStream);
    if (input.needsEscape())
        d->writeEscaped(input.nested());
    else
        d->write(input.nested());
    return *this;
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    Q_D(OutputStream);
    if ((d->string || d->stream) && stream)
        d->write(stream->readAll());
    return *this;
}

} // namespace Torvo
