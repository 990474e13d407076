// The inventory file's options and the ledger file it is linked to.
#include "generator/InvOptions.h"
#include "support/InventoryFixture.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class InvOptionsTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
    }
    void set(int cs, int csn, const QString& value)
    {
        inv.Execute(u"Delete From SysCsTab Where Cs=? And CsN=?"_s, {std::int64_t(cs), std::int64_t(csn)}, dbFailOnError);
        inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(?,?,'',?)"_s,
                    {std::int64_t(cs), std::int64_t(csn), value}, dbFailOnError);
    }
    // A file that looks like a year file to the table test (SUBT and CERDIR, or only SUBT).
    void makeLedgerLike(const QString& name, bool complete = true)
    {
        JetDb db;
        db.Create(folder + u'/' + name);
        db.Execute(u"CREATE TABLE SUBT(KNO CHAR(25))"_s, dbFailOnError);
        if (complete)
            db.Execute(u"CREATE TABLE CERDIR(CER CHAR(4))"_s, dbFailOnError);
    }

    JetDb inv;
};

TEST_F(InvOptionsTest, DefaultsStandInForMissingRows)
{
    CInvOptions options;
    options.Load(inv);
    const int expected[11] = {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, -1};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(options.m_nOptions[i], expected[i]) << i;
    // The default pattern finds the year file itself beside the inventory file.
    EXPECT_EQ(options.m_strLedgerFile, QString());  // "2007.rwd" is not a ".CWD" file
    set(1, 2, u"0"_s);
    set(1, 8, u"3.9"_s);
    set(1, 9, u"-4"_s);
    options.Load(inv);
    EXPECT_EQ(options.m_nOptions[2], 0);
    EXPECT_EQ(options.m_nOptions[8], 3);
    EXPECT_EQ(options.m_nOptions[9], 0);
}

TEST_F(InvOptionsTest, OptionTenMustIndexItsList)
{
    const struct {
        const char* stored;
        const char* listSize;  // nullptr: no row Cs 5 CsN 12
        int expected;
    } cases[] = {{"3", "3", -1}, {"2", "3", 2}, {"0", nullptr, -1}, {"2", nullptr, -1}, {"-1", "3", -1}};
    for (const auto& c : cases) {
        inv.Execute(u"Delete From SysCsTab Where Cs=5 And CsN=12"_s, dbFailOnError);
        if (c.listSize)
            set(5, 12, QString::fromLatin1(c.listSize));
        set(1, 10, QString::fromLatin1(c.stored));
        CInvOptions options;
        options.Load(inv);
        EXPECT_EQ(options.m_nOptions[10], c.expected) << c.stored << " of " << (c.listSize ? c.listSize : "none");
    }
}

TEST_F(InvOptionsTest, LedgerFileOfTheYear)
{
    makeLedgerLike(u"2007a.CWD"_s);
    makeLedgerLike(u"2006.CWD"_s);
    CInvOptions options;
    EXPECT_FALSE(options.HasLedgerFile(inv));

    makeLedgerLike(u"2007.cwd"_s);
    EXPECT_TRUE(options.HasLedgerFile(inv));
    EXPECT_EQ(options.m_strLedgerFile, QDir::cleanPath(folder + u"/2007.cwd"_s));

    // A stored pattern in Windows form, and the year file named by its own path.
    set(0, 0, u".\\*.rwd"_s);
    EXPECT_TRUE(options.HasLedgerFile(inv));
    EXPECT_EQ(options.m_strLedgerFile, QDir::cleanPath(yearPath));
}

TEST_F(InvOptionsTest, TheFirstFileOfTheYearDecides)
{
    // "2007.CWD" sorts before "2007.cwd": it lacks CERDIR, and the good one is not tried.
    makeLedgerLike(u"2007.CWD"_s, false);
    makeLedgerLike(u"2007.cwd"_s);
    QString pattern = u"*.cwd"_s;
    CInvOptions options;
    EXPECT_FALSE(options.FindLedgerFile(pattern, inv));
    EXPECT_EQ(pattern, QString());
    QFile::remove(folder + u"/2007.CWD"_s);
    pattern = u"*.cwd"_s;
    EXPECT_TRUE(options.FindLedgerFile(pattern, inv));
}

}  // namespace
