// The inventory file's data layer: document headers, settlements, money accounts and
// opening stock rows.
#include "generator/InvData.h"
#include "support/InventoryFixture.h"
#include "support/RoundingCases.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the inventory file's data functions by calling them on an open connection and reading the
// tables back with SQL. The tests go from document headers through settlements and money accounts
// to opening stock. An opening is a P3 row with an empty GNO, kept for a warehouse and item beside
// the lines of documents, so queries on P3 have to tell the two apart. Steps within a test build
// on each other: rows inserted or renamed early are what later expectations count.
class InvDataTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
    }
    // Gives the first column of the first row, and 0 when the query returns no row.
    long count(const QString& sql, const JetValues& params = {})
    {
        JetRecordset rs = inv.OpenRecordset(sql, params);
        return rs.isEOF() ? 0 : rs.getLong(0);
    }
    QString nextCode()
    {
        QString code;
        MoneyDirNextCode(code, inv);
        return code;
    }

    JetDb inv;
};

TEST_F(InvDataTest, HeadersCarryTheirTypesNotes)
{
    CGdDirRec rec;
    ASSERT_TRUE(GdDirRead(0, u"000001"_s, rec, inv));
    EXPECT_EQ(rec.GNo, u"000001"_s);
    EXPECT_EQ(rec.PT, u"20070110"_s);
    EXPECT_EQ(rec.FNo, u"1"_s);
    EXPECT_EQ(rec.Nt.size(), 2);
    QStringList captions;
    EXPECT_EQ(GdDirGetNoteCaptions(u"0"_s, captions, inv), 2);
    EXPECT_EQ(captions, (QStringList{u"发票号"_s, u"运单号"_s}));

    // Sales documents have no note count: no note columns are read, and an absent document
    // leaves a cleared record.
    ASSERT_TRUE(GdDirRead(1, u"000002"_s, rec, inv));
    EXPECT_EQ(rec.Cer, u"0005"_s);
    // rec still held the purchase's two notes before this read, so an empty Nt shows that they
    // were dropped.
    EXPECT_TRUE(rec.Nt.isEmpty());
    EXPECT_FALSE(GdDirRead(1, u"000009"_s, rec, inv));
    EXPECT_EQ(rec.GNo, QString());

    // A count above the captions stored: the rest are "未定义".
    inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(5,42,'','2')"_s, dbFailOnError);
    // The row 5/42 promises two notes while only caption 0 is stored here, so the second caption
    // has no row to come from.
    inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(42,0,'','合同号')"_s, dbFailOnError);
    EXPECT_EQ(GdDirGetNoteCaptions(u"2"_s, captions, inv), 2);
    EXPECT_EQ(captions, (QStringList{u"合同号"_s, u"未定义"_s}));

    CGdDirRecArray list;
    // The filter is SQL text that starts with And, because it continues a condition on the
    // document type.
    EXPECT_EQ(GdDirReadList(5, u" And PTT='01'"_s, list, inv), 1);
    EXPECT_EQ(list[0].GNo, u"000006"_s);
}

TEST_F(InvDataTest, KeeperMarksHeaderAndLines)
{
    // GdDirSetKeeper takes no operator argument; the mark it writes is this logged-in number.
    app.GetYearFile().m_strOperatorNo = u"201"_s;
    GdDirSetKeeper(0, u"000001"_s, true, inv);
    EXPECT_EQ(column(inv, u"Select Op1 From GdDir Where Yw='0' And GNo='000001'"_s), QStringList{u"201"_s});
    EXPECT_EQ(column(inv, u"Select Op1 From P3 Where Yw='0' And GNo='000001'"_s), QStringList{u"201"_s});
    GdDirSetKeeper(0, u"000001"_s, false, inv);
    // Asks only that 201 is gone, so an empty Op1 and a null one both pass.
    EXPECT_EQ(count(u"Select Count(*) From P3 Where Op1='201' And GNo='000001'"_s), 0);
}

TEST_F(InvDataTest, SettlementsAndTheLinesOfADocument)
{
    CMoneySheetDirRec header;
    ASSERT_EQ(MoneySheetDirRead(1, u"000002"_s, header, inv), 1);
    EXPECT_EQ(header.JT, u"20070125"_s);
    CMoneySheetRecArray lines;
    ASSERT_EQ(MoneySheetReadLines(1, u"000002"_s, lines, inv), 1);
    EXPECT_EQ(lines[0].KNo, u"0002"_s);
    EXPECT_EQ(lines[0].F, 1);
    EXPECT_DOUBLE_EQ(lines[0].My, 93.6);

    // A purchase deletes only payment lines (F -1) of its year, a sale only receipts.
    inv.Execute(u"Insert Into MoneySheet(Yw,JNo,KNo,PY,GNo,F,My) Values('0','000003','0001','2007','000001',1,5)"_s,
                dbFailOnError);
    inv.Execute(u"Insert Into MoneySheet(Yw,JNo,KNo,PY,GNo,F,My) Values('0','000004','0001','2006','000001',-1,5)"_s,
                dbFailOnError);
    // With an empty year the line taken is the payment of 2007. 000003 stays because its F is 1,
    // and 000004 because its PY is 2006.
    MoneySheetDeleteForDocument(0, u"000001"_s, QString(), inv);
    EXPECT_EQ(column(inv, u"Select JNo From MoneySheet Where Yw='0' Order By JNo"_s),
              (QStringList{u"000003"_s, u"000004"_s}));
    MoneySheetDeleteForDocument(6, u"000001"_s, u"2006"_s, inv);  // type 6 is a purchase again
    // Naming 2006 now takes 000004, while 000003 is still kept by its F of 1.
    EXPECT_EQ(column(inv, u"Select JNo From MoneySheet Where Yw='0'"_s), QStringList{u"000003"_s});
    MoneySheetDeleteForDocument(1, u"000002"_s, u"2007"_s, inv);
    EXPECT_EQ(count(u"Select Count(*) From MoneySheet Where Yw='1'"_s), 0);
}

TEST_F(InvDataTest, NextMoneyAccountCode)
{
    // The proposal is one above the highest code taken as a number: 1, 2 and 10 give 11, although
    // 2 sorts last as text. Leading zeros are not carried over, so 0001 and 0007 give 8. It stops
    // at 9999, even when that code is in use.
    const struct {
        std::vector<const char*> codes;
        const char* next;
    } cases[] = {{{}, "1"}, {{"1", "2", "10"}, "11"}, {{"0001", "0007"}, "8"}, {{"9998"}, "9999"}, {{"9999"}, "9999"}};
    for (const auto& c : cases) {
        inv.Execute(u"Delete From MoneyDir"_s, dbFailOnError);
        for (const char* code : c.codes)
            inv.Execute(u"Insert Into MoneyDir(KNo,Na,MNo) Values(?,'账户','')"_s, {QString::fromLatin1(code)},
                        dbFailOnError);
        EXPECT_EQ(nextCode(), QString::fromLatin1(c.next)) << c.codes.size();
    }
    // After 9999 the proposal is taken, and the insert is refused.
    EXPECT_FALSE(MoneyDirInsert({u"9999"_s, u"又一个"_s, QString()}, inv));
    // The last case left the single row 9999, so a count of 1 shows that the refused insert added
    // nothing.
    EXPECT_EQ(count(u"Select Count(*) From MoneyDir"_s), 1);
}

TEST_F(InvDataTest, MoneyAccountsKeepTheirCodesUnique)
{
    // The quote in the name has to survive storing; the list read below compares it.
    EXPECT_TRUE(MoneyDirInsert({u"0003"_s, u"建行'S"_s, u"x"_s}, inv));
    EXPECT_FALSE(MoneyDirInsert({u"0001"_s, u"重复"_s, QString()}, inv));
    CVkStringTripleArray list;
    EXPECT_EQ(MoneyDirReadAll(list, inv), 3);
    EXPECT_EQ(list[2], (CVkStringTriple{u"0003"_s, u"建行'S"_s, u"x"_s}));
    EXPECT_EQ(FindTripleByCode(u"0001"_s, list), 0);
    EXPECT_EQ(FindTripleByCode(u"0003"_s, list), 2);
    EXPECT_EQ(FindTripleByCode(u"0009"_s, list), -1);

    // A rename reaches every settlement line; a rename onto a used code changes nothing.
    EXPECT_TRUE(MoneyDirUpdate(u"0001"_s, {u"0005"_s, u"现金"_s, QString()}, inv));
    EXPECT_EQ(column(inv, u"Select KNo From MoneySheet Where Yw='0'"_s), QStringList{u"0005"_s});
    // Both tables are captured because a rename writes to both, and a refused one must not leave
    // half of its work behind.
    const QStringList before = dump(inv, u"MoneyDir"_s) + dump(inv, u"MoneySheet"_s);
    EXPECT_FALSE(MoneyDirUpdate(u"0005"_s, {u"0002"_s, u"现金"_s, QString()}, inv));
    EXPECT_EQ(dump(inv, u"MoneyDir"_s) + dump(inv, u"MoneySheet"_s), before);

    // 0002 is still named by the settlement line of document 000002, whereas 0003 was added above
    // and has no lines.
    EXPECT_FALSE(MoneyDirDelete(u"0002"_s, inv));
    EXPECT_TRUE(MoneyDirDelete(u"0003"_s, inv));
    EXPECT_EQ(count(u"Select Count(*) From MoneyDir"_s), 2);
}

TEST_F(InvDataTest, OpeningRows)
{
    CQtyAmount pair;
    ASSERT_EQ(P3ReadOpening(u"01"_s, u"1-1"_s, pair, inv), 1);
    EXPECT_DOUBLE_EQ(pair.qty, 10);
    EXPECT_DOUBLE_EQ(pair.amount, 25);
    EXPECT_EQ(P3ReadOpening(u"02"_s, u"1-1"_s, pair, inv), 0);
    // pair held 25 from the read before, so a read that finds no row must reset it.
    EXPECT_EQ(pair.amount, 0.0);

    // Kept to six decimals and to the cent; a negative opening stays negative.
    P3SaveOpening(u"02"_s, u"20070101"_s, u"期初"_s, u"201"_s, u"1-2"_s, -1.23456789, 1234.567, inv);
    ASSERT_EQ(P3ReadOpening(u"02"_s, u"1-2"_s, pair, inv), 1);
    EXPECT_DOUBLE_EQ(pair.qty, -1.234568);
    EXPECT_DOUBLE_EQ(pair.amount, 1234.57);
    // MRY is chosen by the save itself. This text is used while last year's file is absent; the
    // end of this test shows the other one.
    EXPECT_EQ(column(inv, u"Select MRY From P3 Where CNO='02' And KNO='1-2' And GNO=''"_s),
              QStringList{u"期 初 余 额"_s});

    // A tiny entry only deletes.
    P3SaveOpening(u"01"_s, u"20070101"_s, QString(), u"201"_s, u"1-1"_s, 0, 0.000004, inv);
    EXPECT_EQ(count(u"Select Count(*) From P3 Where KNO='1-1' And CNO='01' And (GNO='' Or GNO=NULL)"_s), 0);
    EXPECT_EQ(count(u"Select Count(*) From P3 Where KNO='1-1'"_s), 2);  // the documents' lines stay

    // With last year's file beside the year file the row is a carry-over.
    JetDb previous;
    // Creating the file is enough to change the text; the test puts nothing into it.
    previous.Create(folder + u"/2006.rwd"_s);
    P3SaveOpening(u"01"_s, u"20070101"_s, QString(), u"201"_s, u"3"_s, 1, 5, inv);
    EXPECT_EQ(column(inv, u"Select MRY From P3 Where CNO='01' And KNO='3'"_s), QStringList{u"上 年 结 转"_s});
}

// Opening stock keeps its amount to the cent and its quantity to six places by money's one
// rounding rule.
TEST_F(InvDataTest, OpeningRowsStoreFiguresByTheRoundingRule)
{
    CQtyAmount pair;
    for (const auto& c : kStoredAmountCases) {
        // Every case saves to the same warehouse and item, so each save must replace the one
        // before it, or the read could return an earlier case's figure.
        P3SaveOpening(u"02"_s, u"20070101"_s, QString(), u"201"_s, u"1-2"_s, 1, c.typed, inv);
        ASSERT_EQ(P3ReadOpening(u"02"_s, u"1-2"_s, pair, inv), 1) << c.typed;
        // Compared exactly, without the small tolerance of EXPECT_DOUBLE_EQ, so the figure read
        // back must be the very double expected.
        EXPECT_EQ(pair.amount, c.stored) << c.typed;
    }
    // Halves at the seventh place round away from zero, 3.0000025 to 3.000003 and -3.0000025 to
    // -3.000003, while 1.0000004999 falls just short of a half and drops to 1.
    const StoredFigureCase quantities[] = {{3.0000025, 3.000003}, {-3.0000025, -3.000003}, {1.0000004999, 1.0}};
    for (const auto& c : quantities) {
        P3SaveOpening(u"02"_s, u"20070101"_s, QString(), u"201"_s, u"1-2"_s, c.typed, 1, inv);
        ASSERT_EQ(P3ReadOpening(u"02"_s, u"1-2"_s, pair, inv), 1) << c.typed;
        EXPECT_EQ(pair.qty, c.stored) << c.typed;
    }
}

TEST_F(InvDataTest, OpeningOfAListGoesToEachItemOrItsClass)
{
    P3SaveOpening(u"01"_s, u"20070101"_s, QString(), u"201"_s, u"1-2"_s, 4, 12, inv);
    P3SaveOpening(u"01"_s, u"20070101"_s, QString(), u"201"_s, u"2-1"_s, 3, 3.6, inv);
    P3SaveOpening(u"02"_s, u"20070101"_s, QString(), u"201"_s, u"1-2"_s, 100, 300, inv);
    // The second text of a key is 0 for a class and 1 for a single item.
    const QList<CGoodsItemKey> items{{u"1"_s, u"0"_s}, {u"1-2"_s, u"1"_s}, {u"2-1"_s, u"1"_s}};
    QList<CQtyAmount> out;
    P3ReadOpeningByPrefix(u"01"_s, QString(), items, out, inv);
    ASSERT_EQ(out.size(), 3);
    // The class takes 1-1 and 1-2 (listed first), but no quantity.
    EXPECT_DOUBLE_EQ(out[0].amount, 37);
    EXPECT_EQ(out[0].qty, 0.0);
    // An opening is given to one entry only. Class 1 comes first and takes the 12 of 1-2 on top of
    // the 25 of 1-1, which makes 37 and leaves 0 here. The 300 stored for warehouse 02 is not
    // counted.
    EXPECT_EQ(out[1].amount, 0.0);
    EXPECT_DOUBLE_EQ(out[2].qty, 3);
    out.clear();
    // The prefix 1 keeps 2-1 out, so its amount is 0 although 3.6 is stored. With no class in the
    // list, 1-2 now gets its own 12.
    P3ReadOpeningByPrefix(u"01"_s, u"1"_s, {{u"1-2"_s, u"1"_s}, {u"2-1"_s, u"1"_s}}, out, inv);
    EXPECT_DOUBLE_EQ(out[0].amount, 12);
    EXPECT_EQ(out[1].amount, 0.0);
}

}  // namespace
