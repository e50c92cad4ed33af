// SPDX-License-Identifier: MIT
#include <torvo/safestring.h>

#include <QtCore/qdebug.h>

namespace Torvo {

/*
 * Safety of results, in short:
 *   - text of unknown origin (QString, QLatin1String, QChar, numbers) makes
 *     the owner unsafe when it is appended, prepended, replaced or removed;
 *   - a SafeString argument lowers the owner to unsafe when it is unsafe and
 *     leaves a safe owner safe;
 *   - insert() of plain text, push_back()/push_front() and the replacements
 *     by a SafeString take their rule from the tables of the class
 *     documentation and are implemented one by one below;
 *   - by-value results (left, trimmed, ...) carry the owner's safety, except
 *     toLower() and toUpper(), which are never safe.
 */

SafeString::SafeString()
    : m_nestedString(this)
    , m_safety(IsNotSafe)
    , m_needsEscape(false)
{
}

// The bool maps to IsSafe when true and to IsNotSafe when false. The needsEscape flag starts false
// either way.
SafeString::SafeString(const QString &str, bool safe)
    : m_nestedString(str, this)
    , m_safety(safe ? IsSafe : IsNotSafe)
    , m_needsEscape(false)
{
}

// The Safety value is taken as given. Both text constructors pass `this` to the nested string, so
// its mutators can report back to this object.
SafeString::SafeString(const QString &str, Safety safety)
    : m_nestedString(str, this)
    , m_safety(safety)
    , m_needsEscape(false)
{
}

// The nested string gets this object as its owner, not the source's owner, so later edits through
// the copy change only the copy's safety. Text, safety and escape flag are all taken from the
// source.
SafeString::SafeString(const SafeString &safeString)
    : m_nestedString(safeString.m_nestedString, this)
    , m_safety(safeString.m_safety)
    , m_needsEscape(safeString.m_needsEscape)
{
}

// The same rule as the copy applies: the new nested string is tied to this object, and safety and
// escape flag are read from the source.
SafeString::SafeString(SafeString &&safeString) noexcept
    : m_nestedString(std::move(safeString.m_nestedString.text()), this)
    , m_safety(safeString.m_safety)
    , m_needsEscape(safeString.m_needsEscape)
{
}

SafeString::~SafeString() = default;

// Only the text is assigned into the existing nested string, which keeps pointing at this object.
// Safety and escape flag follow the source, and self-assignment returns at once.
SafeString &SafeString::operator=(const SafeString &str)
{
    if (&str == this)
        return *this;
    m_nestedString.text() = str.m_nestedString.text();
    m_safety = str.m_safety;
    m_needsEscape = str.m_needsEscape;
    return *this;
}

// As in copy assignment, the owner pointer inside m_nestedString stays at this object, and only
// its text takes the source's content.
SafeString &SafeString::operator=(SafeString &&str) noexcept
{
    if (&str == this)
        return *this;
    m_nestedString.text() = std::move(str.m_nestedString.text());
    m_safety = str.m_safety;
    m_needsEscape = str.m_needsEscape;
    return *this;
}

// Only the text is compared. A safe and an unsafe string with equal text are equal, and
// needsEscape is ignored as well.
bool SafeString::operator==(const SafeString &other) const
{
    return m_nestedString.text() == other.m_nestedString.text();
}

bool SafeString::operator==(const QString &other) const
{
    // The comparison with a plain QString is by text alone, so the owner's marks have no effect.
    return m_nestedString.text() == other;
}

// A QString operand is of unknown origin, so the sum is unsafe whatever this string's safety. The
// result's needsEscape is false.
SafeString SafeString::operator+(const QString &str) const
{
    return SafeString(m_nestedString.text() + str, IsNotSafe);
}

// The sum keeps this string's safety only when str is safe: safe + safe gives safe, unsafe + safe
// gives unsafe, and safe + unsafe gives unsafe.
SafeString SafeString::operator+(const SafeString &str) const
{
    return SafeString(m_nestedString.text() + str.m_nestedString.text(),
                      str.isSafe() ? m_safety : IsNotSafe);
}

// The owner is marked unsafe before the text grows. The needsEscape flag is left as it was.
SafeString &SafeString::operator+=(const QString &str)
{
    m_safety = IsNotSafe;
    m_nestedString.text() += str;
    return *this;
}

// Safety can only go down here: a safe str leaves an unsafe owner unsafe.
SafeString &SafeString::operator+=(const SafeString &str)
{
    if (!str.isSafe())
        m_safety = IsNotSafe;
    m_nestedString.text() += str.m_nestedString.text();
    return *this;
}

// The text is written through the QString base, so the debug output shows it without any safety
// marks.
QDebug operator<<(QDebug debug, const SafeString &str)
{
    return debug << static_cast<const QString &>(str.nested());
}

// NestedString ---------------------------------------------------------------

using NestedString = SafeString::NestedString;

// m_safeString is the back-pointer that every mutator below uses to update the owning SafeString's
// safety and to return that owner for chaining.
NestedString::NestedString(SafeString *safeString)
    : m_safeString(safeString)
{
}

NestedString::NestedString(const QString &content, SafeString *safeString)
    : QString(content)
    , m_safeString(safeString)
{
}

NestedString::NestedString(QString &&content, SafeString *safeString)
    : QString(std::move(content))
    , m_safeString(safeString)
{
}

// Builds an independent SafeString from content with the owner's current safety. The by-value
// results below all rely on it, and needsEscape is not carried over.
SafeString NestedString::withOwnerSafety(const QString &content) const
{
    return SafeString(content, m_safeString->m_safety);
}

// The owner's safety is set unconditionally and the owner is returned, so a call such as
// s.nested().append(x) yields the SafeString rather than the QString.
SafeString &NestedString::setOwnerSafety(Safety safety)
{
    m_safeString->m_safety = safety;
    return *m_safeString;
}

// Safety is never raised: a safe other leaves the owner as it is, and an unsafe one makes it
// unsafe.
SafeString &NestedString::lowerOwnerSafetyTo(const SafeString &other)
{
    if (!other.isSafe())
        m_safeString->m_safety = IsNotSafe;
    return *m_safeString;
}

// The text is edited first, then safety is adjusted, and the owner is returned.
SafeString &NestedString::append(const SafeString &str)
{
    QString::append(str.nested().text());
    return lowerOwnerSafetyTo(str);
}

// Plain QString text makes the owner unsafe whatever it was. The Latin-1 and QChar overloads that
// follow do the same.
SafeString &NestedString::append(const QString &str)
{
    QString::append(str);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::append(const QLatin1String &str)
{
    QString::append(str);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::append(QChar ch)
{
    QString::append(ch);
    return setOwnerSafety(IsNotSafe);
}

// Prepending follows the append rules: a SafeString only lowers safety, and any other text makes
// the owner unsafe.
SafeString &NestedString::prepend(const SafeString &str)
{
    QString::prepend(str.nested().text());
    return lowerOwnerSafetyTo(str);
}

SafeString &NestedString::prepend(const QString &str)
{
    QString::prepend(str);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::prepend(const QLatin1String &str)
{
    QString::prepend(str);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::prepend(QChar ch)
{
    QString::prepend(ch);
    return setOwnerSafety(IsNotSafe);
}

// Inserting a SafeString lowers the owner's safety to that of the inserted string, as append does.
SafeString &NestedString::insert(int position, const SafeString &str)
{
    QString::insert(position, str.nested().text());
    return lowerOwnerSafetyTo(str);
}

// Inserting plain text leaves the owner's safety as it was.
SafeString &NestedString::insert(int position, const QString &str)
{
    QString::insert(position, str);
    return *m_safeString;
}

SafeString &NestedString::insert(int position, const QLatin1String &str)
{
    QString::insert(position, str);
    return *m_safeString;
}

SafeString &NestedString::insert(int position, const QChar *unicode, int size)
{
    QString::insert(position, unicode, size);
    return *m_safeString;
}

SafeString &NestedString::insert(int position, QChar ch)
{
    QString::insert(position, ch);
    return *m_safeString;
}

// Unlike append, the owner takes str's safety outright. A safe str pushed onto an unsafe owner
// makes the owner safe, and an unsafe str makes it unsafe. Nothing is returned, so the call cannot
// be chained.
void NestedString::push_back(const SafeString &str)
{
    QString::push_back(str.nested().text());
    m_safeString->m_safety = str.m_safety;
}

// The same rule as push_back applies, at the front of the text.
void NestedString::push_front(const SafeString &str)
{
    QString::push_front(str.nested().text());
    m_safeString->m_safety = str.m_safety;
}

// Any chop, even of zero characters, leaves the owner unsafe, and no owner is returned.
void NestedString::chop(int n)
{
    QString::chop(n);
    m_safeString->m_safety = IsNotSafe;
}

// After the fill the whole text is made of ch, and the owner becomes unsafe.
SafeString &NestedString::fill(QChar ch, int size)
{
    QString::fill(ch, size);
    return setOwnerSafety(IsNotSafe);
}

// Every remove overload leaves the owner unsafe, whatever was removed and even when nothing
// matched.
SafeString &NestedString::remove(int position, int n)
{
    QString::remove(position, n);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::remove(QChar ch, Qt::CaseSensitivity cs)
{
    QString::remove(ch, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::remove(const SafeString &str, Qt::CaseSensitivity cs)
{
    // Copy first: str may be this very string.
    const QString needle = str.nested().text();
    QString::remove(needle, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::remove(const QString &str, Qt::CaseSensitivity cs)
{
    QString::remove(str, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::remove(const QRegularExpression &rx)
{
    QString::remove(rx);
    return setOwnerSafety(IsNotSafe);
}

// A SafeString replacement sets the owner's safety to after's, overriding the previous state. A
// safe owner with an unsafe after ends unsafe, and an unsafe owner with a safe after ends safe.
SafeString &NestedString::replace(int position, int n, const SafeString &after)
{
    QString::replace(position, n, after.nested().text());
    return setOwnerSafety(after.m_safety);
}

// Replacement text given as plain QString, raw QChar data or a single QChar makes the owner
// unsafe.
SafeString &NestedString::replace(int position, int n, const QString &after)
{
    QString::replace(position, n, after);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(int position, int n, const QChar *unicode, int size)
{
    QString::replace(position, n, unicode, size);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(int position, int n, QChar after)
{
    QString::replace(position, n, after);
    return setOwnerSafety(IsNotSafe);
}

// As in the positional form, every match is replaced by after's text and the owner takes after's
// safety.
SafeString &NestedString::replace(const QRegularExpression &rx, const SafeString &after)
{
    QString::replace(rx, after.nested().text());
    return setOwnerSafety(after.m_safety);
}

SafeString &NestedString::replace(const QRegularExpression &rx, const QString &after)
{
    QString::replace(rx, after);
    return setOwnerSafety(IsNotSafe);
}

// Only after's safety counts, and before's safety is ignored.
SafeString &NestedString::replace(const SafeString &before, const SafeString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before.nested().text(), after.nested().text(), cs);
    return setOwnerSafety(after.m_safety);
}

// A plain QString after makes the owner unsafe even though the pattern is a SafeString.
SafeString &NestedString::replace(const SafeString &before, const QString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before.nested().text(), after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(const SafeString &before, const QLatin1String &after,
                                  Qt::CaseSensitivity cs)
{
    // Read the pattern's safety first: the pattern may be the owner itself.
    const Safety patternSafety = before.m_safety;
    QString::replace(before.nested().text(), after, cs);
    // The owner ends with the safety read from before, since the Latin-1 after carries none of its
    // own.
    return setOwnerSafety(patternSafety);
}

// A QString pattern makes the result unsafe even when after is a SafeString. The Latin-1 and QChar
// patterns below take after's safety instead.
SafeString &NestedString::replace(const QString &before, const SafeString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after.nested().text(), cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(const QString &before, const QString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(const QString &before, const QLatin1String &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

// A Latin-1 pattern with a SafeString after behaves like the SafeString-pattern form: the owner
// takes after's safety.
SafeString &NestedString::replace(const QLatin1String &before, const SafeString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after.nested().text(), cs);
    return setOwnerSafety(after.m_safety);
}

SafeString &NestedString::replace(const QLatin1String &before, const QString &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(const QLatin1String &before, const QLatin1String &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

// A single-character pattern with a SafeString after also hands after's safety to the owner.
SafeString &NestedString::replace(QChar before, const SafeString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after.nested().text(), cs);
    return setOwnerSafety(after.m_safety);
}

SafeString &NestedString::replace(QChar before, const QString &after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(QChar before, const QLatin1String &after,
                                  Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(QChar before, QChar after, Qt::CaseSensitivity cs)
{
    QString::replace(before, after, cs);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::replace(const QChar *before, int beforeLength, const QChar *after,
                                  int afterLength, Qt::CaseSensitivity cs)
{
    QString::replace(before, beforeLength, after, afterLength, cs);
    return setOwnerSafety(IsNotSafe);
}

// Every setNum overload replaces the text with the number written in base and makes the owner
// unsafe. For example, setNum(255, 16) leaves "ff", marked unsafe.
SafeString &NestedString::setNum(int n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(unsigned int n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(long n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(unsigned long n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(long long n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(unsigned long long n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(short n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(unsigned short n, int base)
{
    QString::setNum(n, base);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setNum(double n, char format, int precision)
{
    QString::setNum(n, format, precision);
    return setOwnerSafety(IsNotSafe);
}

// The float is widened to double, which is exact, so the double overload does the formatting.
SafeString &NestedString::setNum(float n, char format, int precision)
{
    QString::setNum(static_cast<double>(n), format, precision);
    return setOwnerSafety(IsNotSafe);
}

// Replacing the text from raw UTF-16 data makes the owner unsafe, as setUtf16 below does.
SafeString &NestedString::setUnicode(const QChar *unicode, int size)
{
    QString::setUnicode(unicode, size);
    return setOwnerSafety(IsNotSafe);
}

SafeString &NestedString::setUtf16(const unsigned short *unicode, int size)
{
    QString::setUtf16(unicode, size);
    return setOwnerSafety(IsNotSafe);
}

// Results by value carry the owner's safety without changing the owner. On a safe "abcdef",
// left(3) returns a safe "abc".
SafeString NestedString::left(int n) const
{
    return withOwnerSafety(QString::left(n));
}

SafeString NestedString::right(int n) const
{
    return withOwnerSafety(QString::right(n));
}

SafeString NestedString::mid(int position, int n) const
{
    return withOwnerSafety(QString::mid(position, n));
}

// Padding with fill, or truncating when asked, keeps the owner's safety even though fill is a
// plain QChar.
SafeString NestedString::leftJustified(int width, QChar fill, bool truncate) const
{
    return withOwnerSafety(QString::leftJustified(width, fill, truncate));
}

SafeString NestedString::rightJustified(int width, QChar fill, bool truncate) const
{
    return withOwnerSafety(QString::rightJustified(width, fill, truncate));
}

// Normalization may change the characters, yet the result keeps the owner's safety.
SafeString NestedString::normalized(QString::NormalizationForm mode) const
{
    return withOwnerSafety(QString::normalized(mode));
}

SafeString NestedString::normalized(QString::NormalizationForm mode,
                                    QChar::UnicodeVersion version) const
{
    return withOwnerSafety(QString::normalized(mode, version));
}

// repeated(0) gives an empty string, which is still marked with the owner's safety.
SafeString NestedString::repeated(int times) const
{
    return withOwnerSafety(QString::repeated(times));
}

SafeString NestedString::section(QChar separator, int start, int end,
                                 QString::SectionFlags flags) const
{
    return withOwnerSafety(QString::section(separator, start, end, flags));
}

SafeString NestedString::section(const QString &separator, int start, int end,
                                 QString::SectionFlags flags) const
{
    return withOwnerSafety(QString::section(separator, start, end, flags));
}

// The separator's safety has no effect, and the section takes the owner's safety.
SafeString NestedString::section(const SafeString &separator, int start, int end,
                                 QString::SectionFlags flags) const
{
    return withOwnerSafety(QString::section(separator.nested().text(), start, end, flags));
}

SafeString NestedString::section(const QRegularExpression &rx, int start, int end,
                                 QString::SectionFlags flags) const
{
    return withOwnerSafety(QString::section(rx, start, end, flags));
}

SafeString NestedString::simplified() const
{
    return withOwnerSafety(QString::simplified());
}

SafeString NestedString::trimmed() const
{
    return withOwnerSafety(QString::trimmed());
}

// Case conversion gives an unsafe result even from a safe owner.
SafeString NestedString::toLower() const
{
    return SafeString(QString::toLower(), IsNotSafe);
}

SafeString NestedString::toUpper() const
{
    return SafeString(QString::toUpper(), IsNotSafe);
}

// Plain QStrings are returned, so the pieces carry no safety mark. A SafeString separator
// contributes only its text.
QStringList NestedString::split(const SafeString &separator, Qt::SplitBehavior behavior,
                                Qt::CaseSensitivity cs) const
{
    return QString::split(separator.nested().text(), behavior, cs);
}

QStringList NestedString::split(const QString &separator, Qt::SplitBehavior behavior,
                                Qt::CaseSensitivity cs) const
{
    return QString::split(separator, behavior, cs);
}

QStringList NestedString::split(const QChar &separator, Qt::SplitBehavior behavior,
                                Qt::CaseSensitivity cs) const
{
    return QString::split(separator, behavior, cs);
}

QStringList NestedString::split(const QRegularExpression &separator,
                                Qt::SplitBehavior behavior) const
{
    return QString::split(separator, behavior);
}

} // namespace Torvo
