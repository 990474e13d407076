// Warehouse records of the inventory file.
#include "generator/GdLib.h"
#include "support/InventoryFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the warehouse functions on an open inventory file and checks them by reading the tables
// back with SQL. The connection inv is opened in SetUp, after the base fixture's own SetUp, and is
// passed to the functions under test. rec builds input and expected records. tables captures GdLib
// together with P3 and BenToZw, which refer to a warehouse by its code, so that a refused call can
// be shown to have changed none of the three.
class GdLibTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
    }
    QStringList tables() { return dump(inv, u"GdLib"_s) + dump(inv, u"P3"_s) + dump(inv, u"BenToZw"_s); }
    static CGdLibRec rec(const QString& code, const QString& name, const QStringList& attributes = {})
    {
        CGdLibRec r;
        r.KNo = code;
        r.Na = name;
        r.Nt = attributes;
        return r;
    }

    JetDb inv;
};

TEST_F(GdLibTest, ReadsWithTheAttributesInUse)
{
    CGdLibRecArray list;
    EXPECT_EQ(GdLibReadAll(list, inv), 2);
    EXPECT_EQ(list[1], rec(u"02"_s, u"二号库"_s, {u"西街2号"_s, u"5550002"_s}));
    // The read fills the name and attributes but leaves KNo alone, so "mine" must still be there
    // afterwards.
    CGdLibRec one = rec(u"mine"_s, QString());
    ASSERT_TRUE(GdLibRead(u"01"_s, one, inv));
    EXPECT_EQ(one, rec(u"mine"_s, u"一号库"_s, {u"东街1号"_s, u"5550001"_s}));
    EXPECT_FALSE(GdLibRead(u"09"_s, one, inv));

    // Without the count row no attribute is read, and an insert still fills all ten columns.
    inv.Execute(u"Delete From SysCsTab Where Cs=5 And CsN=10"_s, dbFailOnError);
    // Emptied so that list[0] below can only come from the second read.
    list.clear();
    GdLibReadAll(list, inv);
    EXPECT_TRUE(list[0].Nt.isEmpty());
    ASSERT_TRUE(GdLibInsert(rec(u"03"_s, u"三号库"_s, {u"北街"_s}), inv));
    QStringList stored;
    JetRecordset rs = inv.OpenRecordset(u"Select * From GdLib Where KNo='03'"_s);
    for (int i = 0; i < 10; ++i) {
        const int c = rs.requireColumn(u"NT%1"_s.arg(i));
        // NT0 gets the one attribute given and NT1 to NT9 must hold empty text, so null is checked
        // apart from the text compared below.
        EXPECT_FALSE(rs.isNull(c)) << i;
        stored << rs.getText(c);
    }
    EXPECT_EQ(stored, QStringList{u"北街"_s} + QStringList(9, QString()));
}

TEST_F(GdLibTest, InsertNeedsAFreeCode)
{
    const QStringList before = tables();
    EXPECT_FALSE(GdLibInsert(rec(u"01"_s, u"又一号库"_s), inv));
    // Code 04 is free, so only the name of 51 characters can cause this refusal.
    EXPECT_FALSE(GdLibInsert(rec(u"04"_s, QString(51, u'长')), inv));  // refused by the column
    EXPECT_EQ(tables(), before);
}

TEST_F(GdLibTest, RecodingCarriesReferencesOrNothing)
{
    // Onto a code another warehouse has: everything rolls back, P3 and BenToZw included.
    const QStringList before = tables();
    EXPECT_FALSE(GdLibUpdate(rec(u"02"_s, u"二号库"_s), rec(u"01"_s, u"二号库"_s), inv));
    EXPECT_EQ(tables(), before);

    // Name only: the references are untouched.
    inv.ExecuteNative(u"CREATE TRIGGER no_p3 BEFORE UPDATE ON P3 BEGIN SELECT RAISE(ABORT,'p3'); END"_s);
    inv.ExecuteNative(u"CREATE TRIGGER no_ben BEFORE UPDATE ON BenToZw BEGIN SELECT RAISE(ABORT,'ben'); END"_s);
    // With both triggers in place, updating a row of P3 or BenToZw would abort, so success shows
    // that neither was written.
    EXPECT_TRUE(GdLibUpdate(rec(u"02"_s, u"二号库"_s), rec(u"02"_s, u"中心库"_s, {u"南街"_s}), inv));
    CGdLibRec changed;
    ASSERT_TRUE(GdLibRead(u"02"_s, changed, inv));
    EXPECT_EQ(changed.Na, u"中心库"_s);
    EXPECT_EQ(changed.Nt, (QStringList{u"南街"_s, u"5550002"_s}));  // attributes beyond the record's stay
    inv.ExecuteNative(u"DROP TRIGGER no_p3"_s);
    inv.ExecuteNative(u"DROP TRIGGER no_ben"_s);

    // A new free code: the lines and cost links follow.
    EXPECT_TRUE(GdLibUpdate(rec(u"02"_s, u"中心库"_s), rec(u"05"_s, u"中心库"_s), inv));
    EXPECT_EQ(column(inv, u"Select CNo From BenToZw"_s), QStringList{u"05"_s});
    EXPECT_EQ(column(inv, u"Select Count(*) From P3 Where CNO='02'"_s), QStringList{u"0"_s});
    EXPECT_EQ(column(inv, u"Select Count(*) From P3 Where CNO='05'"_s), QStringList{u"2"_s});
    // An unchanged record is no write at all (the table is read-only now).
    inv.ExecuteNative(u"CREATE TRIGGER no_lib BEFORE UPDATE ON GdLib BEGIN SELECT RAISE(ABORT,'lib'); END"_s);
    EXPECT_TRUE(GdLibUpdate(rec(u"05"_s, u"中心库"_s), rec(u"05"_s, u"中心库"_s), inv));
}

TEST_F(GdLibTest, DeleteRefusedWhileUsed)
{
    inv.Execute(u"Insert Into GdLib(KNo,Na) Values('03','空库')"_s, dbFailOnError);
    inv.Execute(u"Insert Into GdLib(KNo,Na) Values('04','成本库')"_s, dbFailOnError);
    inv.Execute(u"Insert Into BenToZw(CNo) Values('04')"_s, dbFailOnError);
    EXPECT_FALSE(GdLibDelete(u"01"_s, inv));  // stock lines
    EXPECT_FALSE(GdLibDelete(u"04"_s, inv));  // a cost link only
    // Of the three codes tried, 03 alone has neither stock lines nor a cost link.
    EXPECT_TRUE(GdLibDelete(u"03"_s, inv));
    EXPECT_EQ(column(inv, u"Select KNo From GdLib Order By KNo"_s), (QStringList{u"01"_s, u"02"_s, u"04"_s}));
}

TEST_F(GdLibTest, IndexOfACode)
{
    // The result is the index of the last warehouse whose code is not above the one asked for.
    // With 01 and 02 stored, 015 sorts between them and gives 0, 99 gives 1, and 00 lies before
    // the first and gives -1.
    const struct {
        const char* code;
        int index;
    } cases[] = {{"00", -1}, {"01", 0}, {"02", 1}, {"015", 0}, {"99", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GdLibIndexOf(QString::fromLatin1(c.code), inv), c.index) << c.code;
}

}  // namespace
