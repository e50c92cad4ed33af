// SPDX-License-Identifier: MIT
#include "tsfile.h"

#include "toolerror.h"

#include <QtCore/qhash.h>
#include <QtCore/qxmlstream.h>

#include <algorithm>

namespace TorvoTool {

namespace {

// The translation types that updateContext() reads and writes.
const QString vanished = QStringLiteral("vanished");
const QString obsolete = QStringLiteral("obsolete");
const QString unfinished = QStringLiteral("unfinished");

// ----- reading

// «x1f» (hexadecimal) or «31» (decimal), as lupdate writes characters that
// XML cannot hold.
QString byteCharacter(QStringView value)
{
    bool ok = false;
    // Example: "x1f" gives code 0x1f and "31" gives 31. A value that does not parse yields an
    // empty string, so the character is dropped.
    const uint code = value.startsWith(QLatin1Char('x')) ? value.mid(1).toUInt(&ok, 16)
                                                         : value.toUInt(&ok, 10);
    return ok ? QString(QChar(char16_t(code))) : QString();
}

// Declared ahead because readText() and nestedText() call each other.
QString readText(QXmlStreamReader &xml);

// The text of a nested element: the character a <byte value="..."/> stands
// for, the text of any other.
QString nestedText(QXmlStreamReader &xml)
{
    QString text;
    // A byte element has no text of its own; readText() still has to run to consume its end tag.
    if (xml.name() == QLatin1String("byte"))
        text = byteCharacter(xml.attributes().value(QLatin1String("value")));
    return text + readText(xml);
}

// The text of the current element, up to its end.
QString readText(QXmlStreamReader &xml)
{
    QString text;
    // Nested elements are read to their end by the recursion, so only this element's own end tag
    // stops the loop. An error stops it as well.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.isEndElement()) {
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement())
            text += nestedText(xml);
    }
    return text;
}

// A translation's text, or its numerus forms in a numerus message.
void readTranslation(QXmlStreamReader &xml, TsMessage &message)
{
    message.translationType = xml.attributes().value(QLatin1String("type")).toString();
    QString text;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.isEndElement()) {
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
            message.numerusForms.append(readText(xml));
        else if (xml.isStartElement())
            text += nestedText(xml);
    }
    if (!message.numerus)
        message.translation = text;
}

TsMessage readMessage(QXmlStreamReader &xml)
{
    TsMessage message;
    // A message is numerus only when the attribute is exactly "yes".
    message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    // readNextStartElement() returns false at the message's end tag. Each branch must consume its
    // element fully, which readText(), readTranslation() and skipCurrentElement() do.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("location")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // A missing or non-numeric line attribute makes toInt() give 0.
            message.locations.append({attributes.value(QLatin1String("filename")).toString(),
                                      attributes.value(QLatin1String("line")).toInt()});
            xml.skipCurrentElement();
        } else if (name == QLatin1String("translation")) {
            readTranslation(xml, message);
        } else if (name == QLatin1String("source")) {
            message.source = readText(xml);
        } else if (name == QLatin1String("oldsource")) {
            message.oldSource = readText(xml);
        } else if (name == QLatin1String("comment")) {
            message.comment = readText(xml);
        } else if (name == QLatin1String("oldcomment")) {
            message.oldComment = readText(xml);
        } else if (name == QLatin1String("extracomment")) {
            message.extraComment = readText(xml);
        } else if (name == QLatin1String("translatorcomment")) {
            message.translatorComment = readText(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

TsContext readContext(QXmlStreamReader &xml)
{
    TsContext context;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("name"))
            context.name = readText(xml);
        else if (xml.name() == QLatin1String("message"))
            context.messages.append(readMessage(xml));
        else
            xml.skipCurrentElement();
    }
    return context;
}

// ----- writing

/*
 * Text as lupdate writes it: the five XML entities, line breaks and tabs
 * as they are, every other control character as <byte value="x.."/>.
 */
QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Example: U+0001 becomes <byte value="x1"/>, hexadecimal without padding, which
    // byteCharacter() reads back as 1. A carriage return becomes a byte element too, since only
    // line feed and tab are kept.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'\'':
            result += QLatin1String("&apos;");
            break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                result += QStringLiteral("<byte value=\"x%1\"/>").arg(c.unicode(), 0, 16);
            else
                result += c;
        }
    }
    return result;
}

class TsWriter
{
public:
    QString write(const TsFile &file)
    {
        // Output accumulates in m_text, which write() never clears, so each TsWriter serves a
        // single file.
        line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        line(QStringLiteral("<!DOCTYPE TS>"));
        QString ts = QStringLiteral("<TS version=\"2.1\"");
        // Empty language attributes are left out, so a file read without them is written back
        // without them.
        if (!file.language.isEmpty())
            ts += QStringLiteral(" language=\"%1\"").arg(escaped(file.language));
        if (!file.sourceLanguage.isEmpty())
            ts += QStringLiteral(" sourcelanguage=\"%1\"").arg(escaped(file.sourceLanguage));
        line(ts + QLatin1Char('>'));
        for (const TsContext &context : file.contexts)
            writeContext(context);
        line(QStringLiteral("</TS>"));
        return m_text;
    }

private:
    void line(const QString &text, int indent = 0)
    {
        // Four spaces per level: context at 0, its name and messages at 1, message children at 2,
        // numerus forms at 3.
        m_text += QString(indent * 4, QLatin1Char(' ')) + text + QLatin1Char('\n');
    }

    void element(const QString &name, const QString &text, int indent)
    {
        line(QStringLiteral("<%1>%2</%1>").arg(name, escaped(text)), indent);
    }

    void optionalElement(const QString &name, const QString &text, int indent)
    {
        // An empty optional element is left out. Reading gives an empty string for an absent
        // element, so read and write agree.
        if (!text.isEmpty())
            element(name, text, indent);
    }

    void writeContext(const TsContext &context)
    {
        line(QStringLiteral("<context>"));
        element(QStringLiteral("name"), context.name, 1);
        for (const TsMessage &message : context.messages)
            writeMessage(message);
        line(QStringLiteral("</context>"));
    }

    void writeMessage(const TsMessage &message)
    {
        line(message.numerus ? QStringLiteral("<message numerus=\"yes\">")
                             : QStringLiteral("<message>"),
             1);
        for (const auto &[file, number] : message.locations)
            line(QStringLiteral("<location filename=\"%1\" line=\"%2\"/>")
                         .arg(escaped(file), QString::number(number)),
                 2);
        // The source is always written, even when empty. Elements come out in this fixed order
        // whatever order they were read in.
        element(QStringLiteral("source"), message.source, 2);
        optionalElement(QStringLiteral("oldsource"), message.oldSource, 2);
        optionalElement(QStringLiteral("comment"), message.comment, 2);
        optionalElement(QStringLiteral("oldcomment"), message.oldComment, 2);
        optionalElement(QStringLiteral("extracomment"), message.extraComment, 2);
        optionalElement(QStringLiteral("translatorcomment"), message.translatorComment, 2);
        writeTranslation(message);
        line(QStringLiteral("</message>"), 1);
    }

    void writeTranslation(const TsMessage &message)
    {
        QString open = QStringLiteral("<translation");
        if (!message.translationType.isEmpty())
            open += QStringLiteral(" type=\"%1\"").arg(escaped(message.translationType));
        open += QLatin1Char('>');
        if (!message.numerus) {
            // A plain translation stays on one line even when empty, as in <translation
            // type="unfinished"></translation>.
            line(open + escaped(message.translation) + QStringLiteral("</translation>"), 2);
            return;
        }
        line(open, 2);
        for (const QString &form : message.numerusForms)
            element(QStringLiteral("numerusform"), form, 3);
        line(QStringLiteral("</translation>"), 2);
    }

    QString m_text;
};

// ----- updating

bool isTranslated(const TsMessage &message)
{
    if (!message.numerus)
        return !message.translation.isEmpty();
    // A numerus message counts as translated when any one of its forms is filled.
    return std::any_of(message.numerusForms.cbegin(), message.numerusForms.cend(),
                       [](const QString &form) { return !form.isEmpty(); });
}

using MessageKey = std::pair<QString, QString>;

MessageKey keyOf(const TsMessage &message)
{
    // Messages are matched on source text and comment only; locations and other fields do not
    // affect the match.
    return {message.source, message.comment};
}

// A message found again: the new one, with what translators gave the old.
TsMessage updated(const TsMessage &found, const TsMessage &old, int formCount)
{
    // Locations, source and comments come from the new scan; translator comment and old source and
    // comment come from the old message.
    TsMessage message = found;
    message.translatorComment = old.translatorComment;
    message.oldSource = old.oldSource;
    message.oldComment = old.oldComment;
    // When numerus changes, the old translation cannot fit and is dropped. A numerus message gets
    // formCount empty forms, and either kind becomes unfinished.
    if (old.numerus != found.numerus) {
        message.translationType = unfinished;
        message.numerusForms = found.numerus ? QStringList(formCount, QString()) : QStringList();
        return message;
    }
    message.translation = old.translation;
    message.numerusForms = old.numerusForms;
    // A vanished message found again is finished again, an obsolete one needs review as
    // unfinished, and any other type, such as unfinished, carries over.
    if (old.translationType == vanished)
        message.translationType.clear();
    else if (old.translationType == obsolete)
        message.translationType = unfinished;
    else
        message.translationType = old.translationType;
    return message;
}

TsMessage added(const TsMessage &found, int formCount)
{
    TsMessage message = found;
    // Example: a new numerus message in a "ru" file gets three empty forms and is unfinished.
    message.translationType = unfinished;
    if (message.numerus)
        message.numerusForms = QStringList(formCount, QString());
    return message;
}

} // namespace

TsFile readTsFile(const QByteArray &data, const QString &path)
{
    QXmlStreamReader xml(data);
    TsFile file;
    if (xml.readNextStartElement()) {
        // raiseError() stops the reader, so the loop below reads nothing, and the error is thrown
        // after it.
        if (xml.name() != QLatin1String("TS"))
            xml.raiseError(QStringLiteral("not a Qt Linguist translation file"));
        file.language = xml.attributes().value(QLatin1String("language")).toString();
        file.sourceLanguage = xml.attributes().value(QLatin1String("sourcelanguage")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("context"))
                file.contexts.append(readContext(xml));
            else
                xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        throw ToolError {UsageFailed,
                         QStringLiteral("%1:%2: %3")
                                 .arg(path, QString::number(xml.lineNumber()), xml.errorString())};
    return file;
}

QString writeTsFile(const TsFile &file)
{
    // A fresh writer is needed on each call because write() appends to its text.
    return TsWriter().write(file);
}

/*
 * The languages whose count differs from two, as Qt's plural rules have
 * them; a language of no rule has one form.
 */
int numerusFormCount(const QString &language)
{
    // The table is built once, on the first call.
    static const QHash<QString, int> counts = [] {
        QHash<QString, int> table;
        const auto add = [&table](int count, const char *languages) {
            for (const QString &code : QString::fromLatin1(languages).split(QLatin1Char(' ')))
                table.insert(code, count);
        };
        add(1, "bm bo dz fa hu id ig ii ja jv ko ms my sg su th tr vi yo zh");
        add(3, "be bs cs dv ga gv hr ik iu lt lv mi mk pl ro ru sa se sk sm sr uk");
        add(4, "gd mt sl");
        add(5, "cy");
        add(6, "ar");
        return table;
    }();
    // Only the part before '_' or '-' counts, lowercased. Example: "pt_BR" gives "pt", which is
    // absent, so 2; "ru-RU" gives 3; "ZH" gives 1; an empty language gives 1.
    const QString code = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (code.isEmpty())
        return 1;
    return counts.value(code.toLower(), 2);
}

void updateContext(TsFile &file, const TsContext &found)
{
    const auto existing
            = std::find_if(file.contexts.begin(), file.contexts.end(),
                           [&found](const TsContext &c) { return c.name == found.name; });
    // Copied because the old context is erased further down.
    const QList<TsMessage> oldMessages
            = existing != file.contexts.end() ? existing->messages : QList<TsMessage>();
    QHash<MessageKey, qsizetype> oldIndex;
    // Going backwards means the earliest of several messages with the same key ends up in the
    // index. Example: duplicates at 2 and 5 insert 5, then 2, so 2 wins.
    for (qsizetype i = oldMessages.size() - 1; i >= 0; --i)
        oldIndex.insert(keyOf(oldMessages.at(i)), i);

    const int formCount = numerusFormCount(file.language);
    TsContext context {found.name, {}};
    // Marks which old messages were matched; a later duplicate, such as index 5 above, is never
    // marked.
    QList<bool> foundAgain(oldMessages.size(), false);
    for (const TsMessage &message : found.messages) {
        const auto old = oldIndex.constFind(keyOf(message));
        if (old == oldIndex.cend()) {
            context.messages.append(added(message, formCount));
            continue;
        }
        // Two found messages with the same key both map to the same old message and both take its
        // translation.
        foundAgain[*old] = true;
        context.messages.append(updated(message, oldMessages.at(*old), formCount));
    }
    for (qsizetype i = 0; i < oldMessages.size(); ++i) {
        TsMessage message = oldMessages.at(i);
        // Unmatched old messages follow the found ones, and only translated ones are kept;
        // untranslated ones are dropped.
        if (foundAgain.at(i) || !isTranslated(message))
            continue;
        // They no longer occur in the sources, so no location applies.
        message.locations.clear();
        // A finished or already vanished message becomes vanished; an unfinished or obsolete one
        // becomes obsolete.
        const bool finished
                = message.translationType.isEmpty() || message.translationType == vanished;
        message.translationType = finished ? vanished : obsolete;
        context.messages.append(message);
    }

    // The context is replaced. A context with no found messages and no translated old ones
    // disappears from the file.
    if (existing != file.contexts.end())
        file.contexts.erase(existing);
    if (!context.messages.isEmpty())
        file.contexts.append(context);
    // Stable, so contexts with equal names keep their relative order.
    std::stable_sort(file.contexts.begin(), file.contexts.end(),
                     [](const TsContext &a, const TsContext &b) { return a.name < b.name; });
}

} // namespace TorvoTool
