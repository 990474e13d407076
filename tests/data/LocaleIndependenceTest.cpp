/*
 * Runs one fixed set of number, date and typed-text calls twice, first under the locale in force
 * and then under a German one, and demands identical results. Compute gathers the results in a
 * Results value, and GermanLocale switches the process-wide C and Qt locales for the length of a
 * scope. The plain results are also checked against literal values, so two runs that were wrong in
 * the same way would still fail.
 */
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/TypedText.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// What a user with a German desktop has: "," as the decimal point, "." between thousands.
class GermanLocale {
public:
    // setlocale returns a pointer into storage that a later call may overwrite, so the old name is
    // copied into a string before anything is changed.
    GermanLocale() : m_savedC(std::setlocale(LC_ALL, nullptr)), m_savedQt(QLocale())
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
            // A null result means the locale is not installed and leaves the current one in force.
            // The first name that works is kept; the French and Russian ones also write a decimal
            // comma.
            if (std::setlocale(LC_ALL, name)) {
                m_cLocale = name;
                break;
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Both locales are process-wide, so they are put back even when an ASSERT leaves the test
    // early; otherwise later tests would run under German rules.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, m_savedC.c_str());
        QLocale::setDefault(m_savedQt);
    }
    // Whether the C library itself now writes a decimal comma (the locale is installed).
    bool cLibraryUsesComma() const
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        return std::string(buffer) == "1,5";
    }

private:
    std::string m_savedC;
    QLocale m_savedQt;
    const char* m_cLocale = nullptr;
};

// Fixed-size slots filled by Compute; an index has the same meaning in both runs.
struct Results {
    QString formatted[5];
    QString words;
    double parsed[3];
    int valid[3];
    int accepted[2];
    double rounded;

    // Doubles are compared without tolerance, since the same input must give the same value under
    // either locale. A field added to Results has to be added here too, or a difference in it goes
    // unnoticed.
    bool operator==(const Results& o) const
    {
        for (int i = 0; i < 5; ++i)
            if (formatted[i] != o.formatted[i])
                return false;
        for (int i = 0; i < 3; ++i)
            if (parsed[i] != o.parsed[i] || valid[i] != o.valid[i])
                return false;
        return words == o.words && accepted[0] == o.accepted[0] && accepted[1] == o.accepted[1]
            && rounded == o.rounded;
    }
};

Results Compute()
{
    Results r;
    r.formatted[0] = FormatNumber(1234567.891, 0, 0, 2);
    r.formatted[1] = FormatNumber(-1234.5, 12, 2, 2);
    r.formatted[2] = FormatNumber(0.5, 0, 0, 6);
    r.formatted[3] = DoubleToStr(1000, 0, 2, 2);
    r.formatted[4] = FormatPeriodText(u"20070101"_s, u"20070331"_s);
    r.words = FormatAmountInWords(1409.5);
    r.parsed[0] = StrToDouble(u"1234.5"_s);
    // The comma is no decimal point here, so the text is not a number and reads as 0, not 1.5.
    r.parsed[1] = StrToDouble(u"1,5"_s);
    r.parsed[2] = FormatNumberFixed(2.675, 2);
    r.valid[0] = IsValidNumber(u"1.5"_s, 0, 0);
    r.valid[1] = IsValidNumber(u"1,5"_s, 0, 0);
    r.valid[2] = StrToInt(u"12.7"_s);
    r.accepted[0] = ValidateTypedText(u"12.5"_s, QString(), 0, u"NUMBER 0 13"_s, 2, 2);
    r.accepted[1] = ValidateTypedText(u"12,5"_s, QString(), 0, u"NUMBER"_s, 0, 0);
    r.rounded = FormatNumberFixed(0.125, 2);
    return r;
}

TEST(LocaleIndependence, SameResultsUnderAGermanLocale)
{
    // Has to run before the switch, as the reference for the second run.
    const Results plain = Compute();
    EXPECT_EQ(plain.formatted[0], u"1,234,567.89"_s);
    EXPECT_EQ(plain.formatted[1], u"   -1,234.50"_s);
    EXPECT_EQ(plain.formatted[2], u"0.5"_s);
    EXPECT_EQ(plain.formatted[3], u"1,000.00"_s);
    EXPECT_EQ(plain.parsed[0], 1234.5);
    EXPECT_EQ(plain.parsed[1], 0.0);
    EXPECT_EQ(plain.valid[0], 1);
    EXPECT_EQ(plain.valid[1], 0);
    EXPECT_EQ(plain.accepted[0], 1);
    EXPECT_EQ(plain.accepted[1], 0);

    // Declared outside the inner scope, so that it outlives the German locale and the comparison
    // runs after the old one is back.
    Results german;
    {
        GermanLocale locale;
        // The switch is real for Qt's default locale; for the C library when it is installed.
        ASSERT_EQ(QLocale().toString(1234.5, 'f', 1), u"1.234,5"_s);
        // Without such a C locale the test goes on and still covers Qt's default locale; the note
        // says that the C side was not exercised.
        if (!locale.cLibraryUsesComma())
            std::fprintf(stderr, "note: no comma-decimal C locale installed; only Qt's default locale is German\n");
        german = Compute();
    }
    EXPECT_TRUE(german == plain);
    EXPECT_EQ(german.formatted[0], u"1,234,567.89"_s);
    EXPECT_EQ(german.parsed[0], 1234.5);
    EXPECT_EQ(german.valid[1], 0);
}

} // namespace
