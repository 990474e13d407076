// The goods-money settlement directory: filters, rules, picking and deleting sheets whole.
#include "generator/MoneySheetDirDlg.h"
#include "platform/Prompt.h"
#include "generator/InvDirTest.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// Checks the settlement directory dialog against a real database: which rows its filters show,
// when its commands are enabled, what picking hands back and what a deletion leaves behind. SetUp
// adds sheets that differ in operator and voucher state to the base fixture's data, and the tests
// name them by number. The dialog is driven through its list, with prompts and modal steps
// scripted, and the tables are then read back through inv. Sheet numbers are the keys throughout,
// so a sheet added in SetUp changes the expected rows of several tests.
class MoneySheetDirDlgTest : public InvDirTest {
protected:
    void SetUp() override
    {
        // The base runs first because addSheet writes through inv, which the base class provides.
        InvDirTest::SetUp();
        // Payments beside the fixture's 000001: with a voucher, with a voucher number only,
        // and one of another operator; a receipt with a voucher number.
        addSheet(0, u"000003"_s, u"201"_s, u"02"_s, u"0001"_s, u"K"_s);
        // A voucher number with an empty period is the borderline sheet: the filter counts it as
        // having a voucher, yet it can be deleted and its voucher column stays blank.
        addSheet(0, u"000004"_s, u"201"_s, QString(), u"0009"_s, QString());
        addSheet(0, u"000005"_s, u"202"_s, QString(), QString(), QString());
        addSheet(1, u"000006"_s, u"201"_s, QString(), u"0002"_s, QString());
    }
    // Writes one heading and two lines, for goods 000001 and 000007, so that a deletion has lines
    // to take along. The voucher fields go into the heading alone; the lines keep them empty.
    // Period 02 and partner 1 are fixed, which is what separates these sheets from 000001 under
    // the month filter.
    void addSheet(int type, const QString& number, const QString& op, const QString& tt, const QString& cer,
                  const QString& op3)
    {
        inv.Execute(u"Insert Into MoneySheetDir(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3) Values(?,'02','20070220',?,'1',?,?,?,?)"_s,
                    {QString::number(type), number, op, tt, cer, op3}, dbFailOnError);
        for (const char* goods : {"000001", "000007"})
            inv.Execute(u"Insert Into MoneySheet(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3,KNo,PY,PTT,PT,GNo,F,My) "
                        "Values(?,'02','20070220',?,'1',?,'','','','0001','2007','02','20070215',?,-1,1)"_s,
                        {QString::number(type), number, op, QString::fromLatin1(goods)}, dbFailOnError);
    }
    // Hides the base class's entry() and calls it with this directory's title and number, so the
    // tests choose only between browsing and picking.
    static VkDocEntry entry(bool picking) { return InvDirTest::entry(picking, u"应付账款结算单"_s, 315); }
    QStringList sheets(int type)
    {
        return column(inv, u"Select JNo From MoneySheetDir Where Yw=? Order By JNo"_s, {QString::number(type)});
    }
    // Counts payment lines only (Yw 0); a receipt's number would give 0 here.
    int lines(const QString& number)
    {
        return column(inv, u"Select Count(*) From MoneySheet Where Yw='0' And JNo=?"_s, {number}).value(0).toInt();
    }
};

TEST_F(MoneySheetDirDlgTest, FiltersAndRules)
{
    const struct {
        const char* name;
        int type;
        // Positions matter: 1 is the month, 2 the operator, 3 the partner, 4 the voucher state (1
        // with, 2 without). A shorter list leaves the remaining filters open, and a partner code
        // that no longer exists restricts nothing.
        QStringList filters;
        QStringList rows;
    } cases[] = {
        {"all", 0, {}, {u"000001"_s, u"000003"_s, u"000004"_s, u"000005"_s}},
        {"month", 0, {u""_s, u"01"_s}, {u"000001"_s}},
        {"operator", 0, {u""_s, u""_s, u"202"_s}, {u"000005"_s}},
        {"partner gone", 0, {u""_s, u""_s, u""_s, u"7"_s}, {u"000001"_s, u"000003"_s, u"000004"_s, u"000005"_s}},
        {"with voucher number", 0, {u""_s, u""_s, u""_s, u""_s, u"1"_s}, {u"000003"_s, u"000004"_s}},
        {"without", 0, {u""_s, u""_s, u""_s, u""_s, u"2"_s}, {u"000001"_s, u"000005"_s}},
        {"receipts by their number too", 1, {u""_s, u""_s, u""_s, u""_s, u"1"_s}, {u"000006"_s}},
        {"quoted operator", 0, {u""_s, u""_s, u"2' Or ''='"_s}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog gets a list of its own to write to, since the case table is const and the
        // dialog hands its filters back through this argument.
        QStringList filters = c.filters;
        CMoneySheetDirDlg dialog(c.type, filters, entry(false), inv);
        dialog.Create();
        EXPECT_EQ(rows(*dialog.GetList()), c.rows);
    }

    QStringList filters;
    CMoneySheetDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CMoneySheetDirList& list = *dialog.GetList();
    // Rows count from 0 in number order, so row 1 is 000003 and row 2 is 000004.
    EXPECT_EQ(list.GetItemText(1, 5), u"02_0001"_s);
    EXPECT_EQ(list.GetItemText(2, 5), QString());  // a number without period shows nothing
    // Deletion: own sheets without a voucher period only; the same-voucher view needs Op3.
    const struct {
        // Two selected rows enable Delete even though 000003 and 000005 are each refused alone.
        // With several rows the decision falls sheet by sheet during the deletion, as the last
        // test shows.
        QStringList selected;
        bool del, same;
    } rules[] = {
        {{u"000001"_s}, true, false},
        {{u"000003"_s}, false, true},
        {{u"000004"_s}, true, false},
        {{u"000005"_s}, false, false},
        {{u"000003"_s, u"000005"_s}, true, true},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.selected.join(u' ').toStdString());
        choose(list, r.selected);
        EXPECT_EQ(list.IsCommandEnabled(VkCmd::Delete), r.del);
        EXPECT_EQ(list.IsCommandEnabled(InvDirCmd::SameVoucher), r.same);
    }
    // With two rows the view takes the first one's voucher.
    choose(list, {u"000003"_s, u"000004"_s});
    list.SendCommand(InvDirCmd::SameVoucher);
    EXPECT_EQ(rows(list), QStringList{u"000003"_s});
    // The command replaces the same-voucher view instead of narrowing it: 000001 and 000005 were
    // not in that view.
    list.SendCommand(InvDirCmd::WithoutVoucher);
    EXPECT_EQ(rows(list), (QStringList{u"000001"_s, u"000005"_s}));
}

TEST_F(MoneySheetDirDlgTest, PickingAndReturnedFilters)
{
    // The month 02 and operator 201 leave 000003 and 000004 in the list. The final 9 is no valid
    // voucher state and has to come back as 0.
    QStringList filters{u""_s, u"02"_s, u"201"_s, u"1"_s, u"9"_s};
    CMoneySheetDirDlg dialog(0, filters, entry(true), inv);
    VkModalScript modal;
    // The step runs inside DoModal. A refused OK leaves the dialog open, so the same step can
    // correct the selection and press OK again.
    modal.then([&](CVkDlg& d) {
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1010)->currentText(), u"201_张三"_s);
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1007)->currentIndex(), 2);
        CMoneySheetDirList& list = *dialog.GetList();
        EXPECT_FALSE(list.IsCommandEnabled(VkCmd::Delete));
        choose(list, {u"000003"_s});
        PromptScript prompts;
        d.SendCommand(IDOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompts.messages(), QStringList{u"单据：“000003”已生成凭证！"_s});
        // With several rows selected, the sheet that has a voucher is left out and the rest are
        // picked, whereas alone it was refused with a message.
        list.SendCommand(VkCmd::SelectAll);
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPicked(), u"000004"_s);  // 000003 has its voucher
    EXPECT_EQ(filters, (QStringList{u""_s, u"02"_s, u"201"_s, u"1"_s, u"0"_s}));
}

TEST_F(MoneySheetDirDlgTest, DeletingTakesEachSheetWithItsLinesOrNothing)
{
    // The trigger makes the database refuse the lines of 000004, a sheet the rules themselves
    // would let go. That separates a failure during deletion from a refusal by rule.
    inv.ExecuteNative(u"CREATE TRIGGER refuse_4 BEFORE DELETE ON MoneySheet WHEN OLD.JNo='000004' "
                      "BEGIN SELECT RAISE(ABORT,'locked by test'); END"_s);
    QStringList filters;
    CMoneySheetDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CMoneySheetDirList& list = *dialog.GetList();
    PromptScript prompts;
    prompts.answer(IDYES);
    choose(list, {u"000001"_s, u"000003"_s, u"000004"_s});
    list.SendCommand(VkCmd::Delete);
    // Both refused sheets are listed, but only 000004 gets a reason line, because its refusal came
    // from the database.
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"真的要删除此结算吗？"_s, u"下列单据不能删除：\n\n\t  000003  000004\n000004：数据不符合数据表的要求！"_s}));
    EXPECT_EQ(sheets(0), (QStringList{u"000003"_s, u"000004"_s, u"000005"_s}));
    EXPECT_EQ(lines(u"000001"_s), 0);
    // Heading and both lines of 000004 are still there, so a failed sheet is kept whole while
    // 000001, deleted in the same run, stays deleted.
    EXPECT_EQ(lines(u"000004"_s), 2);
    EXPECT_EQ(logNotes(804), QStringList{u"删除：000001"_s});
    EXPECT_EQ(rows(list), sheets(0));

    // None deleted: the refusal text alone, nothing logged.
    PromptScript none;
    none.answer(IDYES);
    choose(list, {u"000003"_s, u"000005"_s});
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(none.messages(),
              (QStringList{u"真的要删除此结算吗？"_s, u"下列单据不能删除：\n\n\t  000003  000005"_s}));
    // Still the one entry from the first deletion.
    EXPECT_EQ(logNotes(804).size(), 1);
}

}  // namespace
