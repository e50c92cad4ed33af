// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>
#include <torvo/safestring.h>

#include <QtTest/QtTest>

#include <cmath>

using Torvo::AbstractLocalizer;
using Torvo::SafeString;

namespace {

// Records which operation localize() chose and what it passed on.
class RecordingLocalizer : public AbstractLocalizer
{
public:
    // Holds the tag of the last override reached; mutable because every override is const, and the
    // test clears it between localize() and localizeValue() to see whether the second call reached
    // any override.
    mutable QString call;

    // The locale and catalog operations do nothing here, because the test checks only which
    // formatting overload a value is sent to.
    QString currentLocale() const override { return {}; }
    void pushLocale(const QString &) override { }
    void popLocale() override { }
    void loadCatalog(const QString &, const QString &) override { }
    void unloadCatalog(const QString &) override { }

    // Each override returns a tag naming the overload plus the values it received, so one string
    // comparison shows both the operation chosen and the argument after conversion, e.g.
    // QVariant(7u) must arrive as "int 7".
    QString localizeNumber(int number) const override
    {
        return record(QStringLiteral("int %1").arg(number));
    }
    QString localizeNumber(double number) const override
    {
        return record(QStringLiteral("double %1").arg(number));
    }
    QString localizeMonetaryValue(double, const QString &) const override
    {
        return record(QStringLiteral("money"));
    }
    QString localizeDate(const QDate &date, QLocale::FormatType format) const override
    {
        // The format enum is printed as its integer, matching
        // QString::number(QLocale::ShortFormat) as built in localizeDispatch_data().
        return record(QStringLiteral("date %1 %2").arg(date.toString(Qt::ISODate)).arg(format));
    }
    QString localizeTime(const QTime &time, QLocale::FormatType format) const override
    {
        return record(QStringLiteral("time %1 %2").arg(time.toString(Qt::ISODate)).arg(format));
    }
    QString localizeDateTime(const QDateTime &dateTime, QLocale::FormatType format) const override
    {
        return record(
                QStringLiteral("datetime %1 %2").arg(dateTime.toString(Qt::ISODate)).arg(format));
    }
    QString localizeString(const QString &text, const QVariantList &arguments) const override
    {
        // Only the number of arguments is recorded; strings reached through localize() carry an
        // empty list, hence the trailing " 0" in the expected tags.
        return record(QStringLiteral("string %1 %2").arg(text).arg(arguments.size()));
    }
    QString localizeContextString(const QString &, const QString &,
                                  const QVariantList &) const override
    {
        return record(QStringLiteral("context string"));
    }
    QString localizePluralString(const QString &, const QString &,
                                 const QVariantList &) const override
    {
        return record(QStringLiteral("plural"));
    }
    QString localizePluralContextString(const QString &, const QString &, const QString &,
                                        const QVariantList &) const override
    {
        return record(QStringLiteral("plural context"));
    }

private:
    // Stores and returns the same text, so whenever an override runs, the value returned and call
    // agree.
    QString record(const QString &what) const
    {
        call = what;
        return what;
    }
};

// A type with no conversion to string or number, used to reach the fallback paths for values that
// cannot be formatted.
struct Unconvertible
{
};

// Returns the localizer held by a freshly constructed Context; the tests below check that it
// formats without any locale or catalog.
QSharedPointer<AbstractLocalizer> nullLocalizer()
{
    return Torvo::Context().localizer();
}

// Wraps text in a SafeString marked IsSafe inside a QVariant, for rows checking that safe strings
// are handled by their text.
QVariant safe(const QString &text)
{
    return QVariant::fromValue(SafeString(text, SafeString::IsSafe));
}

} // namespace

// Lets QVariant::fromValue hold an Unconvertible.
Q_DECLARE_METATYPE(Unconvertible)

class tst_Localizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void localizeDispatch_data();
    void localizeDispatch();
    void nullFormatting_data();
    void nullFormatting();
    void nullLocaleOperations();
    void argumentSubstitution_data();
    void argumentSubstitution();
    void pluralSelection_data();
    void pluralSelection();
};

// Localized markers (%L1, %Ln) follow the default locale; German groups
// digits with a full stop, which no other form produces.
void tst_Localizer::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void tst_Localizer::cleanupTestCase()
{
    // Restores the C locale so nothing run later in the process inherits German digit grouping.
    QLocale::setDefault(QLocale::c());
}

/*
 * localize() by the value's type; localizeValue() makes the same call for
 * numbers, dates and times only, and gives every other value back as it
 * is (a string is never translated there).
 */
void tst_Localizer::localizeDispatch_data()
{
    // value goes to localize(); expectedCall is the tag the recorder must produce; localizable
    // says whether isLocalizable() accepts the value and so whether localizeValue() forwards it.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expectedCall");
    QTest::addColumn<bool>("localizable");

    // Dates and times are expected in short format, printed as the same integer the recorder
    // appends.
    const QString shortFormat = QString::number(QLocale::ShortFormat);
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29))
                          << QStringLiteral("date 2024-02-29 ") + shortFormat << true;
    QTest::newRow("time") << QVariant(QTime(13, 5, 9))
                          << QStringLiteral("time 13:05:09 ") + shortFormat << true;
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)))
                              << QStringLiteral("datetime 2024-02-29T13:05:09 ") + shortFormat
                              << true;
    // Digits in a string are translated as a string, not formatted.
    QTest::newRow("string of digits") << QVariant(QStringLiteral("42"))
                                      << QStringLiteral("string 42 0") << false;
    // A SafeString is dispatched like a QString: translated as text with no arguments.
    QTest::newRow("safe string") << safe(QStringLiteral("<b>")) << QStringLiteral("string <b> 0")
                                 << false;
    QTest::newRow("double") << QVariant(1.5) << QStringLiteral("double 1.5") << true;
    // A float goes to the double overload; 0.25 is exact in binary, so the tag reads "double
    // 0.25".
    QTest::newRow("float") << QVariant(0.25f) << QStringLiteral("double 0.25") << true;
    QTest::newRow("int") << QVariant(42) << QStringLiteral("int 42") << true;
    // localize() sends a bool through the int overload as 1, but isLocalizable() rejects it, so
    // localizeValue() gives the bool back unchanged.
    QTest::newRow("bool true") << QVariant(true) << QStringLiteral("int 1") << false;
    // long long and unsigned int values within int range are localizable and reach
    // localizeNumber(int).
    QTest::newRow("long long") << QVariant(-7LL) << QStringLiteral("int -7") << true;
    QTest::newRow("unsigned int") << QVariant(7u) << QStringLiteral("int 7") << true;
    // localizeNumber(int) cannot hold these; localizeValue() leaves them.
    QTest::newRow("long long beyond int") << QVariant(1LL << 40) << QStringLiteral("int 0")
                                          << false;
    // 4000000000 exceeds the int range and arrives as 4000000000 − 4294967296 = −294967296;
    // likewise 1 << 40 has all-zero low 32 bits and arrives as 0.
    QTest::newRow("unsigned beyond int") << QVariant(4000000000u)
                                         << QStringLiteral("int -294967296") << false;
    // Invalid values, lists and unconvertible types reach no override: localize() returns an empty
    // string and call stays empty.
    QTest::newRow("invalid") << QVariant() << QString() << false;
    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << QString() << false;
    QTest::newRow("unconvertible type") << QVariant::fromValue(Unconvertible()) << QString()
                                        << false;
}

void tst_Localizer::localizeDispatch()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expectedCall);
    QFETCH(bool, localizable);

    // A fresh recorder for each row, so call starts empty.
    const RecordingLocalizer localizer;
    // localize() must return exactly what the chosen override returned, and that override must be
    // the one recorded.
    QCOMPARE(localizer.localize(value), expectedCall);
    QCOMPARE(localizer.call, expectedCall);

    // Cleared so a tag left by localize() cannot pass for a call made by localizeValue().
    localizer.call.clear();
    QCOMPARE(AbstractLocalizer::isLocalizable(value), localizable);
    const QVariant localized = localizer.localizeValue(value);
    // A value that is not localizable must reach no override at all.
    QCOMPARE(localizer.call, localizable ? expectedCall : QString());
    // Localizable values come back as the formatted QString; the rest keep their meta type, so a
    // bool stays a bool and a list stays a list.
    if (localizable)
        QCOMPARE(localized, QVariant(expectedCall));
    else
        QCOMPARE(localized.metaType(), value.metaType());
}

void tst_Localizer::nullFormatting_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");

    // Results are computed here, so each row pairs the null localizer's output with what Qt
    // produces without a locale.
    const auto null = nullLocalizer();
    const QDate date(2024, 2, 29);
    const QTime time(13, 5, 9);
    const QDateTime dateTime(date, time);

    // No digit grouping is applied, even though the default locale is German during these tests.
    QTest::newRow("int") << null->localizeNumber(-1234567) << QStringLiteral("-1234567");
    // Doubles keep six significant digits, as the 'g' format does: pi gives 3.14159, and 1e6
    // switches to exponent form, 1e+06.
    QTest::newRow("double pi") << null->localizeNumber(M_PI) << QStringLiteral("3.14159");
    QTest::newRow("double million") << null->localizeNumber(1e6) << QStringLiteral("1e+06");
    // The currency code is dropped; the same bare number comes back with a code or without one.
    QTest::newRow("money EUR") << null->localizeMonetaryValue(1.5, QStringLiteral("EUR"))
                               << QStringLiteral("1.5");
    QTest::newRow("money no code") << null->localizeMonetaryValue(1.5, QString())
                                   << QStringLiteral("1.5");
    // Every format type, long or narrow, gives the same Qt::TextDate form.
    QTest::newRow("date long format") << null->localizeDate(date, QLocale::LongFormat)
                                      << date.toString(Qt::TextDate);
    QTest::newRow("time narrow format") << null->localizeTime(time, QLocale::NarrowFormat)
                                        << time.toString(Qt::TextDate);
    QTest::newRow("datetime long format")
            << null->localizeDateTime(dateTime, QLocale::LongFormat)
            << dateTime.toString(Qt::TextDate);
    // localize() dispatches the same way here: a date in text form, an int as plain digits, a
    // string untouched with its %1 left in place, and an invalid value as an empty string.
    QTest::newRow("localize date") << null->localize(date) << date.toString(Qt::TextDate);
    QTest::newRow("localize int") << null->localize(42) << QStringLiteral("42");
    QTest::newRow("localize string") << null->localize(QStringLiteral("%1 stays"))
                                     << QStringLiteral("%1 stays");
    QTest::newRow("localize invalid") << null->localize(QVariant()) << QString();
}

void tst_Localizer::nullFormatting()
{
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(result, expected);
}

void tst_Localizer::nullLocaleOperations()
{
    const auto null = nullLocalizer();
    // The locale name stays null before and after every push, load and pop below.
    QVERIFY(null->currentLocale().isNull());
    // Shared by every context, it is never cloned: pushing does nothing.
    QVERIFY(!null->clone());
    // Pushing a locale and loading a catalog from a path that does not exist must neither fail nor
    // change the locale.
    null->pushLocale(QStringLiteral("de_DE"));
    null->loadCatalog(QStringLiteral("/nonexistent"), QStringLiteral("catalog"));
    QVERIFY(null->currentLocale().isNull());
    // Formatting after the push still ignores German: 1234.5 has no grouping and keeps a full stop
    // as its decimal point.
    QCOMPARE(null->localizeNumber(1234.5), QStringLiteral("1234.5"));
    null->unloadCatalog(QStringLiteral("catalog"));
    // Popping twice, more often than was pushed, is accepted and leaves the locale null.
    null->popLocale();
    null->popLocale();
    QVERIFY(null->currentLocale().isNull());
}

void tst_Localizer::argumentSubstitution_data()
{
    // text holds numbered markers, plain or localized (%L), filled from arguments in order of
    // marker number.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QDateTime dateTime(QDate(2024, 2, 29), QTime(13, 5, 9));

    QTest::newRow("two ints") << QStringLiteral("%1 of %2") << QVariantList{3, 7}
                              << QStringLiteral("3 of 7");
    // Order in the text does not matter: %1 takes 3 and %2 takes 7.
    QTest::newRow("lowest marker first") << QStringLiteral("%2 after %1") << QVariantList{3, 7}
                                         << QStringLiteral("7 after 3");
    // Markers are ranked, not indexed: the lowest, %3, takes the first argument 1, and %5 takes
    // the second, 2, giving "2 1".
    QTest::newRow("numbers need not be consecutive")
            << QStringLiteral("%5 %3") << QVariantList{1, 2} << QStringLiteral("2 1");
    // Every occurrence of a marker takes the same argument.
    QTest::newRow("repeated marker") << QStringLiteral("%1-%1") << QVariantList{4}
                                     << QStringLiteral("4-4");
    // %10 is read as one two-digit marker; %2 is the lower, so it takes "a" and %10 takes "b",
    // giving "ba".
    QTest::newRow("two-digit marker")
            << QStringLiteral("%10%2") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("ba");
    QTest::newRow("double") << QStringLiteral("%1") << QVariantList{0.5} << QStringLiteral("0.5");
    QTest::newRow("double six digits") << QStringLiteral("%1") << QVariantList{M_PI}
                                       << QStringLiteral("3.14159");
    // %L formats with the German default locale: 1234 becomes 1.234 and 1234.5 becomes 1.234,5.
    QTest::newRow("localized int") << QStringLiteral("%L1") << QVariantList{1234}
                                   << QStringLiteral("1.234");
    QTest::newRow("localized double") << QStringLiteral("%L1") << QVariantList{1234.5}
                                      << QStringLiteral("1.234,5");
    // %1 and %L1 share one number and so one argument, each formatted in its own way.
    QTest::newRow("plain and localized") << QStringLiteral("%1 %L1") << QVariantList{1234}
                                         << QStringLiteral("1234 1.234");
    // Only exactly int and double are numbers; the rest is converted to text.
    QTest::newRow("long long as text") << QStringLiteral("%L1") << QVariantList{1234LL}
                                       << QStringLiteral("1234");
    // A datetime argument is written in its Qt::TextDate form.
    QTest::newRow("datetime") << QStringLiteral("at %1") << QVariantList{dateTime}
                              << QStringLiteral("at ") + dateTime.toString(Qt::TextDate);
    QTest::newRow("string") << QStringLiteral("hello %1") << QVariantList{QStringLiteral("you")}
                            << QStringLiteral("hello you");
    // Strings looked up in a context are SafeStrings; their text counts.
    QTest::newRow("safe string") << QStringLiteral("hello %1")
                                 << QVariantList{safe(QStringLiteral("<b>you</b>"))}
                                 << QStringLiteral("hello <b>you</b>");
    // A SafeString built without IsSafe is substituted by its text all the same.
    QTest::newRow("unsafe string")
            << QStringLiteral("hello %1")
            << QVariantList{QVariant::fromValue(SafeString(QStringLiteral("you")))}
            << QStringLiteral("hello you");
    // An invalid or unconvertible argument fills its marker with nothing, leaving only the
    // brackets.
    QTest::newRow("invalid") << QStringLiteral("[%1]") << QVariantList{QVariant()}
                             << QStringLiteral("[]");
    QTest::newRow("unconvertible") << QStringLiteral("[%1]")
                                   << QVariantList{QVariant::fromValue(Unconvertible())}
                                   << QStringLiteral("[]");
    // A marker with no argument left stays as written; extra arguments are ignored.
    QTest::newRow("fewer arguments than markers") << QStringLiteral("%1 %2") << QVariantList{1}
                                                  << QStringLiteral("1 %2");
    QTest::newRow("more arguments than markers") << QStringLiteral("%1") << QVariantList{1, 2}
                                                 << QStringLiteral("1");
    // A percent sign without a digit after it stays as it is, and so does %1 when no arguments are
    // given.
    QTest::newRow("no markers") << QStringLiteral("100% sure") << QVariantList{1}
                                << QStringLiteral("100% sure");
    QTest::newRow("no arguments") << QStringLiteral("%1") << QVariantList{}
                                  << QStringLiteral("%1");
    // In "%%1" only the second percent sign starts the marker, so the first stays and the result
    // is "%5".
    QTest::newRow("percent before marker") << QStringLiteral("%%1") << QVariantList{5}
                                           << QStringLiteral("%5");
    // %n belongs to plural handling and takes no numbered argument, so %1 still takes the 5.
    QTest::newRow("count marker is no argument marker") << QStringLiteral("%n %1")
                                                        << QVariantList{5}
                                                        << QStringLiteral("%n 5");
    // An argument is never read again for markers: a value holding %2 stays.
    QTest::newRow("marker inside argument")
            << QStringLiteral("%1 and %2")
            << QVariantList{QStringLiteral("50%2"), QStringLiteral("x")}
            << QStringLiteral("50%2 and x");
    // Nor are digits that come to stand after a percent sign of the text.
    QTest::newRow("digits after a percent sign") << QStringLiteral("%%5%3") << QVariantList{1, 2}
                                                 << QStringLiteral("%21");
    // Empty text stays empty whatever the arguments.
    QTest::newRow("empty text") << QString() << QVariantList{1} << QString();
}

void tst_Localizer::argumentSubstitution()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);

    // Any warning during substitution fails the row, so invalid or unconvertible arguments must be
    // handled without one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const auto null = nullLocalizer();
    // The context variant must substitute in exactly the same way; the context "menu" leaves the
    // output of this localizer unchanged.
    QCOMPARE(null->localizeString(text, arguments), expected);
    QCOMPARE(null->localizeContextString(text, QStringLiteral("menu"), arguments), expected);
}

void tst_Localizer::pluralSelection_data()
{
    // The first argument is the count that chooses between singular and plural.
    QTest::addColumn<QString>("singular");
    QTest::addColumn<QString>("plural");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("%n file");
    const QString files = QStringLiteral("%n files");

    // Exactly 1 takes the singular text, every other count the plural text.
    QTest::newRow("0") << file << files << QVariantList{0} << QStringLiteral("0 files");
    QTest::newRow("1") << file << files << QVariantList{1} << QStringLiteral("1 file");
    QTest::newRow("2") << file << files << QVariantList{2} << QStringLiteral("2 files");
    // A negative count chooses the plural text and fills no %n.
    QTest::newRow("-1") << file << files << QVariantList{-1} << QStringLiteral("%n files");
    // The count is converted to a number first: the string "1" and the double 1.0 both choose the
    // singular text.
    QTest::newRow("count as string") << file << files << QVariantList{QStringLiteral("1")}
                                     << QStringLiteral("1 file");
    QTest::newRow("count as double") << file << files << QVariantList{1.0}
                                     << QStringLiteral("1 file");
    // A count that cannot be converted is taken as 0 and so chooses the plural text.
    QTest::newRow("unconvertible count is 0")
            << file << files << QVariantList{QVariant::fromValue(Unconvertible())}
            << QStringLiteral("0 files");
    // Every %n in the chosen text is replaced, not just the first.
    QTest::newRow("every %n") << QStringLiteral("%n of %n") << QStringLiteral("%n of %n!")
                              << QVariantList{3} << QStringLiteral("3 of 3!");
    // %Ln formats the count with the German locale, 1234 as 1.234, while %n in the same text
    // prints plain digits.
    QTest::newRow("localized count") << QStringLiteral("%Ln file (%n)")
                                     << QStringLiteral("%Ln files (%n)") << QVariantList{1234}
                                     << QStringLiteral("1.234 files (1234)");
    // The count is used up by %n, so the remaining arguments fill %1 onward and "docs" lands in
    // %1.
    QTest::newRow("count and arguments") << QStringLiteral("%n file in %1")
                                         << QStringLiteral("%n files in %1")
                                         << QVariantList{2, QStringLiteral("docs")}
                                         << QStringLiteral("2 files in docs");
    // Without %n in the singular text the count stays the first argument.
    QTest::newRow("count as %1") << QStringLiteral("one file") << QStringLiteral("%1 files")
                                 << QVariantList{3} << QStringLiteral("3 files");
    // A count of 1 chooses the singular text, which has no markers and comes back as written.
    QTest::newRow("count as %1, singular") << QStringLiteral("one file")
                                           << QStringLiteral("%1 files") << QVariantList{1}
                                           << QStringLiteral("one file");
    // Here the count 5 chooses the plural text and fills %1, while %Ln is left as written: "%Ln
    // files 5".
    QTest::newRow("localized marker alone is no count marker")
            << QStringLiteral("%Ln file") << QStringLiteral("%Ln files %1") << QVariantList{5}
            << QStringLiteral("%Ln files 5");
    // A caller error: no count to choose by.
    QTest::newRow("no arguments") << file << files << QVariantList{} << files;
}

void tst_Localizer::pluralSelection()
{
    QFETCH(QString, singular);
    QFETCH(QString, plural);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);

    // Both plural variants must give the same text; the context "menu" leaves the output
    // unchanged.
    const auto null = nullLocalizer();
    QCOMPARE(null->localizePluralString(singular, plural, arguments), expected);
    QCOMPARE(null->localizePluralContextString(singular, plural, QStringLiteral("menu"), arguments),
             expected);
}

// Runs the test class without creating an application object.
QTEST_APPLESS_MAIN(tst_Localizer)

#include "tst_localizer.moc"
