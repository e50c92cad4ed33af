// SPDX-License-Identifier: MIT
#include "stringmethods_p.h"

#include <torvo/safestring.h>

#include <QtCore/qhash.h>
#include <QtCore/qregularexpression.h>

/*
 * The methods that templates may call on strings, in the manner of Python's
 * str: «name.upper», «title.istitle», «text.splitlines». Predicates answer
 * the strings "True" and "False", as a template would print them.
 * Characters are UTF-16 code units classified by QChar; word boundaries in
 * title and istitle are ASCII ones (letters, digits and underscore).
 */

namespace Torvo {
namespace {

using Method = QVariant (*)(const SafeString &);

// Predicates return text rather than a bool, so a rendered result prints as the word "True" or
// "False".
QVariant truth(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// This is true for an empty string, so callers that must reject empty text check for it
// themselves, as isalpha does.
template <typename Predicate>
bool allOf(const QString &text, Predicate predicate)
{
    return std::all_of(text.cbegin(), text.cend(), predicate);
}

// As a function-local static, the pattern is compiled once, on first use, and every call to title
// shares it.
const QRegularExpression &wordStart()
{
    // The pattern captures the character after each word boundary. For "hello world" the captures
    // are 'h', ' ' (after the end of the first word) and 'w', giving "Hello World", because
    // toUpper leaves the space unchanged.
    static const QRegularExpression rx(QStringLiteral("\\b(.)"),
                                       QRegularExpression::InvertedGreedinessOption);
    return rx;
}

const QRegularExpression &lowerWordStart()
{
    // istitle answers "False" as soon as a lowercase ASCII letter follows a boundary. For example,
    // "Hello world" matches at 'w'.
    static const QRegularExpression rx(QStringLiteral("\\b[a-z]"),
                                       QRegularExpression::InvertedGreedinessOption);
    return rx;
}

QVariant capitalize(const SafeString &str)
{
    // The work is done on a copy, and only index 0 changes; the rest of the string keeps its case.
    QString text = str.nested();
    // Without this guard, index 0 of an empty string would be out of range.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QVariant isalnum(const SafeString &str)
{
    return truth(allOf(str.nested(), [](QChar c) { return c.isLetterOrNumber(); }));
}

QVariant isalpha(const SafeString &str)
{
    const QString &text = str.nested();
    return truth(!text.isEmpty() && allOf(text, [](QChar c) { return c.isLetter(); }));
}

QVariant isdigit(const SafeString &str)
{
    return truth(allOf(str.nested(), [](QChar c) { return c.isNumber(); }));
}

QVariant islower(const SafeString &str)
{
    const QString &text = str.nested();
    // The text is compared with its lowered copy, so text with no cased letters, such as "123" or
    // "", counts as lower.
    return truth(text == text.toLower());
}

QVariant isupper(const SafeString &str)
{
    const QString &text = str.nested();
    return truth(text == text.toUpper());
}

QVariant isspace(const SafeString &str)
{
    return truth(str.nested().trimmed().nested().isEmpty());
}

QVariant istitle(const SafeString &str)
{
    return truth(!lowerWordStart().match(str.nested()).hasMatch());
}

QVariant lower(const SafeString &str)
{
    return QVariant::fromValue(str.nested().toLower());
}

QVariant upper(const SafeString &str)
{
    return QVariant::fromValue(str.nested().toUpper());
}

QVariant strip(const SafeString &str)
{
    return QVariant::fromValue(str.nested().trimmed());
}

QVariant splitlines(const SafeString &str)
{
    QVariantList lines;
    // The split is on '\n' only, with empty parts kept, so "a\nb\n" gives ["a", "b", ""] and any
    // '\r' stays in its line.
    const QStringList parts = str.nested().split(QLatin1Char('\n'));
    lines.reserve(parts.size());
    // The QStringList is converted element by element into the QVariantList, which was reserved
    // above so it never regrows.
    for (const QString &part : parts)
        lines.append(part);
    return lines;
}

QVariant swapcase(const SafeString &str)
{
    QString text = str.nested();
    // The non-const loop edits the UTF-16 units of the copy in place, and units without case pass
    // through unchanged.
    for (QChar &c : text) {
        if (c.isUpper())
            c = c.toLower();
        else if (c.isLower())
            c = c.toUpper();
    }
    return text;
}

// Upper-cases the first character after every word boundary and keeps
// everything else as it is.
QVariant title(const SafeString &str)
{
    const QString &text = str.nested();
    QString result;
    result.reserve(text.size());
    // `copied` marks how much of the text is already in result. Each match appends the untouched
    // run before its capture, then the capture upper-cased.
    qsizetype copied = 0;
    auto it = wordStart().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result.append(QStringView(text).mid(copied, match.capturedStart(1) - copied));
        result.append(match.captured(1).toUpper());
        copied = match.capturedEnd(1);
    }
    // This appends the tail after the last capture, or the whole text when nothing matched, as
    // with an empty string.
    result.append(QStringView(text).mid(copied));
    return result;
}

const QHash<QString, Method> &methods()
{
    // The table is built once, and its keys are the names a template may write after the dot.
    static const QHash<QString, Method> table{
        {QStringLiteral("capitalize"), capitalize}, {QStringLiteral("isalnum"), isalnum},
        {QStringLiteral("isalpha"), isalpha},       {QStringLiteral("isdigit"), isdigit},
        {QStringLiteral("islower"), islower},       {QStringLiteral("isupper"), isupper},
        {QStringLiteral("isspace"), isspace},       {QStringLiteral("istitle"), istitle},
        {QStringLiteral("lower"), lower},           {QStringLiteral("upper"), upper},
        {QStringLiteral("strip"), strip},           {QStringLiteral("splitlines"), splitlines},
        {QStringLiteral("swapcase"), swapcase},     {QStringLiteral("title"), title},
    };
    return table;
}

} // namespace

bool StringMethods::has(const QString &name)
{
    // This lets the caller check that a name is a string method before calling it.
    return methods().contains(name);
}

QVariant StringMethods::call(const SafeString &str, const QString &name)
{
    // value() gives a null function pointer for an unknown name, so call returns an invalid
    // QVariant instead of calling through null.
    const Method method = methods().value(name);
    return method ? method(str) : QVariant();
}

} // namespace Torvo
