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

/**
 * The string that flows through rendering: a text with two marks.
 *
 * - Its \e safety (Safety): whether the text may reach markup output
 *   unchanged (#IsSafe) or must be escaped while auto-escaping is on
 *   (#IsNotSafe).
 * - Its \e needs-escape mark: set when the text was explicitly marked for
 *   escaping (markForEscaping()); the OutputStream escapes exactly the
 *   strings that carry it.
 *
 * Plain QString values that enter rendering become unsafe SafeStrings;
 * markSafe() makes one safe. Filters receive and return SafeStrings inside a
 * QVariant, where SafeString is its own meta-type ("Torvo::SafeString").
 *
 * Every operation has a fixed rule for the safety of its result: mixing in
 * text that is not known to be safe makes the result unsafe. The text is
 * reached through nested(), a QString whose mutating operations keep the
 * owner's safety up to date (NestedString lists the rule of each). The
 * needs-escape mark is only ever set by the constructors (false), copying
 * (copied) and setNeedsEscape(); results built by operator+() and the
 * by-value operations start without it.
 *
 * \code
 * Torvo::SafeString link(QStringLiteral("<a href=\"/\">home</a>"), Torvo::SafeString::IsSafe);
 * link.nested().append(Torvo::SafeString(QStringLiteral("<br>"), true)); // still safe
 * link.nested().append(userInput);                  // a QString: link is unsafe now
 * const QString &text = link.nested();              // the text, as a QString
 * \endcode
 *
 * A SafeString is a value; copies share their text as QString copies do,
 * and the same threading rules as for QString apply.
 */
class TORVO_EXPORT SafeString
{
public:
    /// Whether a text may be written to markup output as it is.
    enum Safety {
        IsSafe,   ///< may be written without escaping
        IsNotSafe ///< escaped on output when auto-escaping is on
    };

    /**
     * The text of a SafeString: a QString whose operations keep the safety
     * of the SafeString that contains it (its \e owner) up to date.
     *
     * Every QString operation of the base class may be used to read the
     * text. The operations declared here shadow the QString operations of
     * the same name: each performs the QString operation on the text, then
     * sets the owner's safety as its documentation says. The mutating ones
     * return the owner; the by-value ones return a new SafeString and leave
     * the owner alone. None of them changes the owner's needs-escape mark.
     *
     * A NestedString exists only inside a SafeString and is reached through
     * SafeString::nested(); it cannot be copied.
     *
     * \warning The owner's safety is kept up to date only when these
     * operations are called through a NestedString. Calling QString's own
     * (for instance through a QString reference to the text) changes the
     * text without touching the safety.
     */
    class TORVO_EXPORT NestedString : public QString
    {
    public:
        /// An empty text owned by \p safeString; used by SafeString's constructors.
        explicit NestedString(SafeString *safeString);
        /// A copy of \p content owned by \p safeString; used by SafeString's constructors.
        NestedString(const QString &content, SafeString *safeString);
        /// Takes over \p content, owned by \p safeString; used by SafeString's constructors.
        NestedString(QString &&content, SafeString *safeString);

        /// Deleted: a nested string belongs to exactly one SafeString, and
        /// a copy would point at the wrong owner.
        NestedString(const NestedString &) = delete;
        /// Deleted, as the copy constructor is.
        NestedString &operator=(const NestedString &) = delete;

        /**
         * \name Appending and prepending
         * A SafeString argument makes the owner unsafe when it is unsafe and
         * leaves its safety alone when it is safe; plain text makes the
         * owner unsafe.
         */
        //@{
        /// Appends \p str's text; an unsafe \p str makes the owner unsafe. Returns the owner.
        SafeString &append(const SafeString &str);
        /// Appends \p str; the owner becomes unsafe. Returns the owner.
        SafeString &append(const QString &str);
        /// Appends \p str; the owner becomes unsafe. Returns the owner.
        SafeString &append(const QLatin1String &str);
        /// Appends \p ch; the owner becomes unsafe. Returns the owner.
        SafeString &append(QChar ch);

        /// Prepends \p str's text; an unsafe \p str makes the owner unsafe. Returns the owner.
        SafeString &prepend(const SafeString &str);
        /// Prepends \p str; the owner becomes unsafe. Returns the owner.
        SafeString &prepend(const QString &str);
        /// Prepends \p str; the owner becomes unsafe. Returns the owner.
        SafeString &prepend(const QLatin1String &str);
        /// Prepends \p ch; the owner becomes unsafe. Returns the owner.
        SafeString &prepend(QChar ch);
        //@}

        /**
         * \name Inserting
         * A SafeString argument makes the owner unsafe when it is unsafe;
         * plain text leaves the owner's safety as it was.
         *
         * \warning Unlike append() and prepend(), inserting plain text keeps
         * a safe owner safe: insert only text that is fit for markup output
         * there, or call SafeString::setSafety() afterwards.
         */
        //@{
        /// Inserts \p str's text at \p position; an unsafe \p str makes the
        /// owner unsafe. Returns the owner.
        SafeString &insert(int position, const SafeString &str);
        /// Inserts \p str at \p position; the owner's safety stays as it was.
        /// Returns the owner.
        SafeString &insert(int position, const QString &str);
        /// Inserts \p str at \p position; the owner's safety stays as it was.
        /// Returns the owner.
        SafeString &insert(int position, const QLatin1String &str);
        /// Inserts \p size characters from \p unicode at \p position; the
        /// owner's safety stays as it was. Returns the owner.
        SafeString &insert(int position, const QChar *unicode, int size);
        /// Inserts \p ch at \p position; the owner's safety stays as it was.
        /// Returns the owner.
        SafeString &insert(int position, QChar ch);
        //@}

        /**
         * \name Other changes
         */
        //@{
        /// Appends \p str's text; the owner takes \p str's safety, whichever it is.
        void push_back(const SafeString &str);
        /// Prepends \p str's text; the owner takes \p str's safety, whichever it is.
        void push_front(const SafeString &str);

        /// Removes \p n characters from the end; the owner becomes unsafe.
        void chop(int n);
        /// Sets every character to \p ch (resizing to \p size unless it is
        /// -1); the owner becomes unsafe. Returns the owner.
        SafeString &fill(QChar ch, int size = -1);
        //@}

        /**
         * \name Removing
         */
        //@{
        /**
         * Removes text as QString::remove() does; the owner becomes unsafe.
         *
         * Removing part of a markup text may leave broken markup, hence the
         * loss of safety. Removing a SafeString from itself is well defined;
         * the regular expression form removes every match. Returns the owner.
         */
        SafeString &remove(int position, int n);
        SafeString &remove(QChar ch, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const SafeString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QString &str, Qt::CaseSensitivity cs = Qt::CaseSensitive);
        SafeString &remove(const QRegularExpression &rx);
        //@}

        /**
         * \name Replacing a range or the matches of a regular expression
         * A SafeString replacement gives the owner its safety; plain text
         * makes the owner unsafe.
         */
        //@{
        /// Replaces \p n characters at \p position by \p after's text; the
        /// owner takes \p after's safety. Returns the owner.
        SafeString &replace(int position, int n, const SafeString &after);
        /// Replaces \p n characters at \p position by \p after; the owner
        /// becomes unsafe. Returns the owner.
        SafeString &replace(int position, int n, const QString &after);
        /// Replaces \p n characters at \p position by \p size characters
        /// from \p unicode; the owner becomes unsafe. Returns the owner.
        SafeString &replace(int position, int n, const QChar *unicode, int size);
        /// Replaces \p n characters at \p position by \p after; the owner
        /// becomes unsafe. Returns the owner.
        SafeString &replace(int position, int n, QChar after);
        /// Replaces every match of \p rx by \p after's text; the owner takes
        /// \p after's safety. Returns the owner.
        SafeString &replace(const QRegularExpression &rx, const SafeString &after);
        /// Replaces every match of \p rx by \p after; the owner becomes
        /// unsafe. Returns the owner.
        SafeString &replace(const QRegularExpression &rx, const QString &after);
        //@}

        /**
         * \name Replacing a pattern
         */
        //@{
        /**
         * Replaces every occurrence of \p before by \p after; the owner's
         * safety afterwards depends on the kinds of both. Returns the owner.
         *
         * | \p before \\ \p after | SafeString         | QString | QLatin1String      | QChar  |
         * |-------------------------|--------------------|---------|--------------------|--------|
         * | SafeString              | \p after's safety  | unsafe  | \p before's safety | -      |
         * | QString                 | unsafe             | unsafe  | unsafe             | -      |
         * | QLatin1String           | \p after's safety  | unsafe  | unsafe             | -      |
         * | QChar                   | \p after's safety  | unsafe  | unsafe             | unsafe |
         *
         * The character-array form makes the owner unsafe.
         */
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
        //@}

        /**
         * \name Setting a number or raw characters
         */
        //@{
        /** Sets the text as the QString function of the same name does; the
         * owner becomes unsafe.
         *
         * Returns the owner. */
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
        //@}

        /**
         * \name Parts and forms of the text
         */
        //@{
        /** What the QString function of the same name gives, as a new
         * SafeString with the owner's safety.
         *
         * The result has no needs-escape mark; a SafeString separator
         * contributes only its text. The owner is unchanged. */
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
        /// The text in lower case, as a new SafeString that is never safe
        /// (changing the case breaks the entities of escaped text, such as \c \&amp;).
        SafeString toLower() const;
        /// The text in upper case, as a new SafeString that is never safe.
        SafeString toUpper() const;
        //@}

        /**
         * \name Splitting
         */
        //@{
        /** The pieces that QString::split() gives, as plain strings without
         * marks.
         *
         * A SafeString separator contributes only its text. */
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
        //@}

    private:
        QString &text() { return *this; }
        const QString &text() const { return *this; }
        SafeString withOwnerSafety(const QString &content) const;
        SafeString &setOwnerSafety(Safety safety);
        SafeString &lowerOwnerSafetyTo(const SafeString &other);

        friend class SafeString;
        SafeString *m_safeString;
    };

    /// A null text, not safe.
    SafeString();
    /// A copy of \p str, safe when \p safe is true.
    SafeString(const QString &str, bool safe);
    /// A copy of \p str with the given \p safety (not safe by default), so
    /// that a QString converts to an unsafe SafeString.
    SafeString(const QString &str, Safety safety = IsNotSafe);
    /// A copy with the same text (shared) and the same marks.
    SafeString(const SafeString &safeString);
    /// Takes over the text and the marks of \p safeString.
    SafeString(SafeString &&safeString) noexcept;
    ~SafeString();

    /// Copies the text and both marks; assigning a string to itself changes nothing.
    SafeString &operator=(const SafeString &str);
    /// Takes over the text and both marks of \p str.
    SafeString &operator=(SafeString &&str) noexcept;

    /// Sets whether the text may be written without escaping.
    void setSafety(Safety safety) { m_safety = safety; }
    /// True when the safety is #IsSafe.
    [[nodiscard]] bool isSafe() const { return m_safety == IsSafe; }

    /// Sets the mark that makes the output stream escape the text.
    void setNeedsEscape(bool needsEscape) { m_needsEscape = needsEscape; }
    /// Whether the text was marked for escaping.
    [[nodiscard]] bool needsEscape() const { return m_needsEscape; }

    /// The text, to read as a QString and to change through the
    /// NestedString operations, which keep the safety up to date.
    NestedString &nested() { return m_nestedString; }
    /// The text, to read as a \c const QString&.
    const NestedString &nested() const { return m_nestedString; }

    /**
     * \name Comparison
     */
    //@{
    /** Compares the text only; the safety and the needs-escape mark are ignored. */
    [[nodiscard]] bool operator==(const SafeString &other) const;
    [[nodiscard]] bool operator==(const QString &other) const;
    [[nodiscard]] bool operator!=(const SafeString &other) const { return !(*this == other); }
    [[nodiscard]] bool operator!=(const QString &other) const { return !(*this == other); }
    //@}

    /// This text followed by \p str, as a new SafeString that is not safe.
    [[nodiscard]] SafeString operator+(const QString &str) const;
    /// This text followed by \p str's text, as a new SafeString: unsafe when
    /// \p str is, else with this string's safety.
    [[nodiscard]] SafeString operator+(const SafeString &str) const;
    /// Appends \p str; this string becomes unsafe. The needs-escape mark stays.
    SafeString &operator+=(const QString &str);
    /// Appends \p str's text; this string becomes unsafe when \p str is, and
    /// keeps its safety otherwise. The needs-escape mark stays.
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
