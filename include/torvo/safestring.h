// SPDX-License-Identifier: MIT
#ifndef TORVO_SAFESTRING_H
#define TORVO_SAFESTRING_H

#include <torvo/torvo_export.h>

#include <QtCore/qmetatype.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

QT_BEGIN_NAMESPACE
class QDebug;
QT_END_NAMESPACE

namespace Torvo {

/*
 * The string that flows through rendering: a text with two marks.
 *
 * safety       whether the text may reach markup output unchanged (IsSafe) or
 *              must be escaped while auto-escaping is on (IsNotSafe);
 * needs-escape set when the text was explicitly marked for escaping; the
 *              output stream escapes exactly the strings that carry it.
 *
 * Every operation has a fixed rule for the safety of its result: mixing in
 * text that is not known to be safe makes the result unsafe. The text is
 * reached through nested(), a QString whose mutating operations keep the
 * owner's safety up to date. The needs-escape mark is only ever set by the
 * constructors (false), copying (copied) and setNeedsEscape().
 */
class TORVO_EXPORT SafeString
{
public:
    enum Safety {
        IsSafe,   ///< may be written without escaping
        IsNotSafe ///< escaped on output when auto-escaping is on
    };

    /*
     * The text of a SafeString. Its mutating operations change the text and
     * then the safety of the SafeString that contains it; the by-value
     * operations return SafeStrings that carry the owner's safety.
     */
    class TORVO_EXPORT NestedString : public QString
    {
    public:
        explicit NestedString(SafeString *safeString);
        NestedString(const QString &content, SafeString *safeString);
        NestedString(QString &&content, SafeString *safeString);

        // A nested string belongs to exactly one SafeString; a copy would
        // point at the wrong owner.
        NestedString(const NestedString &) = delete;
        NestedString &operator=(const NestedString &) = delete;

        SafeString &append(const SafeString &str);
        SafeString &append(const QString &str);
        SafeString &append(const QLatin1String &str);
        SafeString &append(QChar ch);

        SafeString &prepend(const SafeString &str);
        SafeString &prepend(const QString &str);
        SafeString &prepend(const QLatin1String &str);
        SafeString &prepend(QChar ch);

        SafeString &insert(int position, const SafeString &str);
        SafeString &insert(int position, const QString &str);
        SafeString &insert(int position, const QLatin1String &str);
        SafeString &insert(int position, const QChar *unicode, int size);
        SafeString &insert(int position, QChar ch);

        void push_back(const SafeString &str);
        void push_front(const SafeString &str);

        void chop(int n);
        SafeString &fill(QChar ch, int size = -1);

        SafeString &remove(int position, int n);
        SafeString &remove(QChar ch, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const SafeString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QRegularExpression &rx);

        SafeString &replace(int position, int n, const SafeString &after);
        SafeString &replace(int position, int n, const QString &after);
        SafeString &replace(int position, int n, const QChar *unicode, int size);
        SafeString &replace(int position, int n, QChar after);
        SafeString &replace(const QRegularExpression &rx, const SafeString &after);
        SafeString &replace(const QRegularExpression &rx, const QString &after);

        SafeString &replace(const SafeString &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const SafeString &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const SafeString &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QString &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QLatin1String &before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar before, const SafeString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar before, const QString &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar before, const QLatin1String &after,
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(QChar before, QChar after, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &replace(const QChar *before, int beforeLength, const QChar *after,
                            int afterLength, Qt::CaseSensitivity cs = Qt::CaseSensitive);

        SafeString &setNum(int n, int base = 10);
        SafeString &setNum(unsigned int n, int base = 10);
        SafeString &setNum(long n, int base = 10);
        SafeString &setNum(unsigned long n, int base = 10);
        SafeString &setNum(long long n, int base = 10);
        SafeString &setNum(unsigned long long n, int base = 10);
        SafeString &setNum(short n, int base = 10);
        SafeString &setNum(unsigned short n, int base = 10);
        SafeString &setNum(double n, char format = 'g', int precision = 6);
        SafeString &setNum(float n, char format = 'g', int precision = 6);

        SafeString &setUnicode(const QChar *unicode, int size);
        SafeString &setUtf16(const unsigned short *unicode, int size);

        SafeString left(int n) const;
        SafeString right(int n) const;
        SafeString mid(int position, int n = -1) const;
        SafeString leftJustified(int width, QChar fill = QLatin1Char(' '),
                                 bool truncate = false) const;
        SafeString rightJustified(int width, QChar fill = QLatin1Char(' '),
                                  bool truncate = false) const;
        SafeString normalized(QString::NormalizationForm mode) const;
        SafeString normalized(QString::NormalizationForm mode,
                              QChar::UnicodeVersion version) const;
        SafeString repeated(int times) const;
        SafeString section(QChar separator, int start, int end = -1,
                           QString::SectionFlags flags = QString::SectionDefault) const;
        SafeString section(const QString &separator, int start, int end = -1,
                           QString::SectionFlags flags = QString::SectionDefault) const;
        SafeString section(const SafeString &separator, int start, int end = -1,
                           QString::SectionFlags flags = QString::SectionDefault) const;
        SafeString section(const QRegularExpression &rx, int start, int end = -1,
                           QString::SectionFlags flags = QString::SectionDefault) const;
        SafeString simplified() const;
        SafeString trimmed() const;
        SafeString toLower() const;
        SafeString toUpper() const;

        QStringList split(const SafeString &separator,
                          Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QString &separator,
                          Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QChar &separator,
                          Qt::SplitBehavior behavior = Qt::KeepEmptyParts,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
        QStringList split(const QRegularExpression &separator,
                          Qt::SplitBehavior behavior = Qt::KeepEmptyParts) const;

    private:
        QString &text() { return *this; }
        const QString &text() const { return *this; }
        SafeString withOwnerSafety(const QString &content) const;
        SafeString &setOwnerSafety(Safety safety);
        SafeString &lowerOwnerSafetyTo(const SafeString &other);

        friend class SafeString;
        SafeString *m_safeString;
    };

    SafeString();
    SafeString(const QString &str, bool safe);
    SafeString(const QString &str, Safety safety = IsNotSafe);
    SafeString(const SafeString &safeString);
    SafeString(SafeString &&safeString) noexcept;
    ~SafeString();

    SafeString &operator=(const SafeString &str);
    SafeString &operator=(SafeString &&str) noexcept;

    void setSafety(Safety safety) { m_safety = safety; }
    [[nodiscard]] bool isSafe() const { return m_safety == IsSafe; }

    void setNeedsEscape(bool needsEscape) { m_needsEscape = needsEscape; }
    [[nodiscard]] bool needsEscape() const { return m_needsEscape; }

    NestedString &nested() { return m_nestedString; }
    const NestedString &nested() const { return m_nestedString; }

    [[nodiscard]] bool operator==(const SafeString &other) const;
    [[nodiscard]] bool operator==(const QString &other) const;
    [[nodiscard]] bool operator!=(const SafeString &other) const { return !(*this == other); }
    [[nodiscard]] bool operator!=(const QString &other) const { return !(*this == other); }

    [[nodiscard]] SafeString operator+(const QString &str) const;
    [[nodiscard]] SafeString operator+(const SafeString &str) const;
    SafeString &operator+=(const QString &str);
    SafeString &operator+=(const SafeString &str);

private:
    NestedString m_nestedString;
    Safety m_safety;
    bool m_needsEscape;
};

/// Writes the text as QDebug writes a QString.
TORVO_EXPORT QDebug operator<<(QDebug debug, const SafeString &str);

} // namespace Torvo

Q_DECLARE_METATYPE(Torvo::SafeString)

#endif // TORVO_SAFESTRING_H
