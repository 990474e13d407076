/*
 * Checks the records behind a voucher: their cleared state, the equality of lines, and the loading
 * of headers and lines from CerDir and P0. The equality test needs no database; the others store
 * rows through save() or a plain Insert and compare what the loaders return. Plain inserts serve
 * where the stored order or the exact text of the number matters.
 */
#include "VoucherTestSupport.h"

namespace {

using VoucherRecordTest = VoucherTest;

// The suite name differs from VoucherRecordTest on purpose: GoogleTest does not allow TEST and
// TEST_F to share one suite name.
TEST(VoucherRecords, ClearedHeaderAndLineEquality)
{
    CZwCerDir h;
    EXPECT_EQ(h.T, QString());
    EXPECT_EQ(h.PN, 0);
    EXPECT_EQ(h.LY, QStringLiteral("0"));
    EXPECT_EQ(h.MK, QStringLiteral("0"));
    EXPECT_EQ(h.bz, QStringLiteral("0"));

    CZwP0 base;
    base.MRY = QStringLiteral("摘要");
    base.KNO = QStringLiteral("1001");
    base.F = 1;
    base.MY = 10.0;
    base.NU = 2.0;
    // Amount and quantity are compared with a tolerance: a difference of 5e-7 still counts as
    // equal, 2e-6 does not. Direction, Extra and operator must match exactly.
    const struct {
        const char* what;
        std::function<void(CZwP0&)> change;
        bool equal;
    } cases[] = {
        {"MY by 5e-7", [](CZwP0& l) { l.MY += 5e-7; }, true},
        {"NU by 5e-7", [](CZwP0& l) { l.NU -= 5e-7; }, true},
        {"MY by 2e-6", [](CZwP0& l) { l.MY += 2e-6; }, false},
        {"NU by 2e-6", [](CZwP0& l) { l.NU += 2e-6; }, false},
        {"direction", [](CZwP0& l) { l.F = -1; }, false},
        {"Extra", [](CZwP0& l) { l.Extra = QStringLiteral("x"); }, false},
        {"operator", [](CZwP0& l) { l.OPNO = QStringLiteral("201"); }, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        CZwP0 other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal) << c.what;
    }
    CZwP0 cleared = base;
    // base leaves Extra empty, so it is filled here to show that Clear resets it too.
    cleared.Extra = QStringLiteral("x");
    cleared.Clear();
    EXPECT_EQ(cleared, CZwP0());
}

TEST_F(VoucherRecordTest, LoadsHeadersAndLinesAsStored)
{
    // The target starts filled, which makes it visible that a failed Load clears it instead of
    // leaving old values.
    CZwCerDir missing = header(QStringLiteral("01"), QStringLiteral("0009"));
    EXPECT_FALSE(CZwCerDir::Load(QStringLiteral("01"), QStringLiteral("0009"), missing, db()));
    EXPECT_EQ(missing, CZwCerDir());

    CZwCerDir h = header(QStringLiteral("02"), QStringLiteral("0001"));
    // PN and bz differ from a cleared header's 0, so a load that skipped either column would fail
    // the comparison.
    h.PN = 3;
    h.bz = QStringLiteral("7");
    ASSERT_TRUE(save(h, simpleLines()));
    CZwCerDir loaded;
    ASSERT_TRUE(CZwCerDir::Load(QStringLiteral("02"), QStringLiteral("0001"), loaded, db()));
    EXPECT_EQ(loaded, h);

    // Lines come in RN order whatever the order they were stored in, and are appended.
    for (int rn : {3, 1, 2})
        exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                            "Values('20070310','03','0001','0',?,?,'1001','201','0','0',1,?,0)"),
             {std::int64_t(rn), QStringLiteral("行%1").arg(rn), double(rn)});
    CZwP0Array lines;
    // One blank line is already in the array. The return value counts only the 3 lines read, while
    // the size grows to 4 and the loaded lines start at index 1.
    lines << CZwP0();
    EXPECT_EQ(CZwP0Array::LoadVoucher(QStringLiteral("03"), QStringLiteral("0001"), lines, db()), 3);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].MRY, QStringLiteral("行1"));
    EXPECT_EQ(lines[2].MRY, QStringLiteral("行2"));
    EXPECT_EQ(lines[3].MRY, QStringLiteral("行3"));
    EXPECT_EQ(lines[3].OPNO, QStringLiteral("201"));
    EXPECT_EQ(lines[3].Extra, QString());
}

TEST_F(VoucherRecordTest, HeadersListedByMonthThenNumber)
{
    for (const auto& [tt, cer] : {std::pair{"02", "0002"}, {"01", "0002"}, {"02", "0001"}, {"01", "0001"}})
        ASSERT_TRUE(save(header(QString::fromLatin1(tt), QString::fromLatin1(cer)), simpleLines()));
    CZwCerDirArray all;
    // An empty condition selects every header; otherwise the text is an SQL condition, as in the
    // February call below.
    EXPECT_EQ(LoadVoucherHeaders(QString(), all, db()), 4);
    QStringList keys;
    for (const CZwCerDir& h : all)
        keys << h.TT + u'_' + h.CER;
    EXPECT_EQ(keys, QStringList({"01_0001", "01_0002", "02_0001", "02_0002"}));
    CZwCerDirArray february;
    EXPECT_EQ(LoadVoucherHeaders(QStringLiteral("TT='02'"), february, db()), 2);
    EXPECT_EQ(february[0].CER, QStringLiteral("0001"));
}

// The opening-balance entry writes the empty number as four blanks, the import as an empty
// text; both are stored as one empty number and read as opening rows.
TEST_F(VoucherRecordTest, OpeningRowNumberIsOneEmptyText)
{
    for (const char* cer : {"    ", ""})
        exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                            "Values('20070101','01',?,'4',0,'期初','1001','201','0','0',1,50,0)"),
             {QString::fromLatin1(cer)});
    // Each comparison finds both rows: blanks and empty text match either way round, and both have
    // length 0.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER=''")), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER='    '")), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where Len(CER)=0")), 2);
    CZwP0Array lines;
    // An empty number thus collects the month's opening rows together, whichever way each was
    // entered.
    EXPECT_EQ(CZwP0Array::LoadVoucher(QStringLiteral("01"), QString(), lines, db()), 2);
}

} // namespace
