// SPDX-License-Identifier: MIT
#include "l10n/catalogcheck_p.h"

#include <QtCore/qendian.h>

#include <cstring>

#include <vector>

namespace Torvo {

namespace {

constexpr uchar magic[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                           0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
constexpr qsizetype magicLength = sizeof(magic);
// The zeros after a file's bytes; see checkContexts().
constexpr qsizetype catalogPadding = 256;

// The sections of a catalog: a tag byte and a 32-bit length before each.
enum SectionTag : uchar {
    ContextsTag = 0x2f,
    HashesTag = 0x42,
    MessagesTag = 0x69,
    NumerusRulesTag = 0x88,
    DependenciesTag = 0x96,
    LanguageTag = 0xa7,
};

// The fields of a message record.
enum MessageTag : uchar {
    EndTag = 1,
    TranslationTag = 3,
    Obsolete1Tag = 5,
    SourceTextTag = 6,
    ContextTag = 7,
    CommentTag = 8,
};

// A hash table entry: the hash of a source text, the offset of its message.
constexpr qsizetype hashEntrySize = 8;

uchar byteAt(QByteArrayView data, qsizetype offset)
{
    return uchar(data[offset]);
}

quint32 read32(QByteArrayView data, qsizetype offset)
{
    return qFromBigEndian<quint32>(data.data() + offset);
}

quint16 read16(QByteArrayView data, qsizetype offset)
{
    return qFromBigEndian<quint16>(data.data() + offset);
}

// The sections QTranslator keeps: for a tag given twice, the last one.
struct Sections
{
    QByteArrayView contexts;
    QByteArrayView contextsToEnd; // from the context table to the end of the file
    QByteArrayView hashes;
    QByteArrayView messages;
    bool dependencies = false;
};

/*
 * Reads the sections as QTranslator reads data (the file and the zeros
 * after it): up to a zero tag or length, or until fewer than six bytes are
 * left. Each section must lie within the file.
 */
QString readSections(QByteArrayView data, qsizetype fileSize, Sections *sections)
{
    qsizetype offset = magicLength;
    while (offset < data.size() - 5) {
        const uchar tag = byteAt(data, offset);
        const quint32 length = read32(data, offset + 1);
        offset += 5;
        if (tag == 0 || length == 0)
            break;
        if (offset > fileSize || length > quint64(fileSize - offset))
            return QStringLiteral("a section runs past the end of the file");
        const QByteArrayView block = data.sliced(offset, qsizetype(length));
        switch (tag) {
        case ContextsTag:
            sections->contexts = block;
            sections->contextsToEnd = data.first(fileSize).sliced(offset);
            break;
        case HashesTag:
            sections->hashes = block;
            break;
        case MessagesTag:
            sections->messages = block;
            break;
        case DependenciesTag:
            sections->dependencies = true;
            break;
        default: // the language and the plural rules QTranslator checks itself
            break;
        }
        offset += qsizetype(length);
    }
    return {};
}

/*
 * Hash entries may point into the middle of each other's records, so each
 * position is checked once: a position already passed by a sound walk is
 * sound onwards.
 */
class SoundPositions
{
public:
    explicit SoundPositions(qsizetype size)
        : m_sound(size_t(size), false)
    { }

    [[nodiscard]] bool contains(qsizetype offset) const
    {
        return offset < qsizetype(m_sound.size()) && m_sound[size_t(offset)];
    }

    void add(const std::vector<qsizetype> &offsets)
    {
        for (const qsizetype offset : offsets)
            m_sound[size_t(offset)] = true;
    }

private:
    std::vector<bool> m_sound;
};

/*
 * The message record at offset, as QTranslator reads it: tagged fields up
 * to an end tag, an unknown tag or the end of the messages; each field
 * with a length lies within the messages. QTranslator stops at an odd
 * translation length, and reads the first byte of a comment.
 */
QString checkMessage(QByteArrayView messages, qsizetype offset, SoundPositions *sound)
{
    const QString outside = QStringLiteral("a message runs past the end of its section");
    std::vector<qsizetype> passed;
    while (offset < messages.size() && !sound->contains(offset)) {
        passed.push_back(offset);
        const uchar tag = byteAt(messages, offset++);
        if (tag == EndTag)
            break;
        if (tag == Obsolete1Tag) {
            offset += 4;
            continue;
        }
        if (tag != TranslationTag && tag != SourceTextTag && tag != ContextTag
            && tag != CommentTag)
            return QStringLiteral("a message holds an unknown field (%1)").arg(tag);
        if (messages.size() - offset < 4)
            return outside;
        const quint32 length = read32(messages, offset);
        offset += 4;
        if (tag == TranslationTag && (length & 1))
            break;
        if (length > quint64(messages.size() - offset)
            || (tag == CommentTag && offset >= messages.size()))
            return outside;
        offset += qsizetype(length);
    }
    sound->add(passed);
    return {};
}

QString checkHashes(const Sections &sections)
{
    const QByteArrayView hashes = sections.hashes;
    if (hashes.size() % hashEntrySize != 0)
        return QStringLiteral("the hash table ends inside an entry");
    SoundPositions sound(sections.messages.size());
    for (qsizetype entry = 0; entry < hashes.size(); entry += hashEntrySize) {
        const quint32 offset = read32(hashes, entry + 4);
        if (offset >= quint64(sections.messages.size()))
            return QStringLiteral("the hash table points past the messages");
        if (QString fault = checkMessage(sections.messages, qsizetype(offset), &sound);
            !fault.isNull())
            return fault;
    }
    return {};
}

/*
 * The context table: its size (a 16-bit count of buckets, which QTranslator
 * divides by) and the buckets (16-bit offsets, in 16-bit units from the end
 * of the buckets, of chains of names) within the section, and the start of
 * each chain within the data. From there QTranslator reads names (a length
 * byte and the bytes) until one matches the context it looks for or a
 * length is zero. lrelease ends no chain with a zero (the next chain
 * follows, and after the last one the next section), so for a context that
 * is not there QTranslator reads on past the table, even in a sound
 * catalog. The zeros after the file's bytes end every such walk: a step
 * goes at most 256 bytes on.
 */
QString checkContexts(QByteArrayView contexts, QByteArrayView toEnd)
{
    if (contexts.isEmpty())
        return {};
    const QString outside = QStringLiteral("the context table runs past the end of its section");
    if (contexts.size() < 2)
        return outside;
    const qsizetype buckets = read16(contexts, 0);
    if (buckets == 0)
        return QStringLiteral("the context table has no buckets");
    const qsizetype chains = 2 + 2 * buckets;
    if (chains > contexts.size())
        return outside;
    for (qsizetype bucket = 0; bucket < buckets; ++bucket) {
        const qsizetype start = read16(contexts, 2 + 2 * bucket);
        if (start != 0 && chains + 2 * start >= toEnd.size())
            return QStringLiteral("a context chain starts past the end of the file");
    }
    return {};
}

QString catalogFault(QByteArrayView data, qsizetype fileSize)
{
    if (fileSize < magicLength || std::memcmp(data.data(), magic, magicLength) != 0)
        return QStringLiteral("not a translation catalog (.qm file)");
    Sections sections;
    if (QString fault = readSections(data, fileSize, &sections); !fault.isNull())
        return fault;
    if (sections.dependencies)
        return QStringLiteral("depends on other catalogs, which are not loaded");
    if (QString fault = checkHashes(sections); !fault.isNull())
        return fault;
    return checkContexts(sections.contexts, sections.contextsToEnd);
}

} // namespace

QByteArray checkedCatalog(const QByteArray &file, QString *fault)
{
    const QByteArray data = file + QByteArray(catalogPadding, '\0');
    *fault = catalogFault(data, file.size());
    return fault->isNull() ? data : QByteArray();
}

} // namespace Torvo
