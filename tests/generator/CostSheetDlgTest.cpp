// The cost-sheet months of the inventory file: their rows, the pick by cost kind and the
// deletion of the last month.
#include "generator/CostSheetDlg.h"
#include "platform/Prompt.h"
#include "generator/InvDirTest.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the dialog that lists the computed cost sheets and CanDeleteCostSheet, the rule behind
// its delete command. A sheet is a SysCsTab row with Cs=6, holding the month in CsN, the voucher
// slots in CsNa and the operator in CsVal. SetUp empties these rows, so each test sees the months
// it adds itself, and row numbers follow from them. The tests then look at the list, pick or
// delete in it, and compare the table, the prompts and the log.
class CostSheetDlgTest : public InvDirTest {
protected:
    void SetUp() override
    {
        InvDirTest::SetUp();
        // The fixture brings cost rows of its own; left in place they would shift the rows and the
        // last month.
        inv.Execute(u"Delete From SysCsTab Where Cs=6"_s, dbFailOnError);
    }
    // The default operator 201 is the one the tests run as: a sheet by 202 is refused below for a
    // differing operator.
    void addSheet(int month, const QString& voucherSlots, const QString& op = u"201"_s)
    {
        inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(6,?,?,?)"_s, {std::int64_t(month), voucherSlots, op},
                    dbFailOnError);
    }
    QStringList months() { return column(inv, u"Select CsN From SysCsTab Where Cs=6 Order By CsN"_s); }
    static QStringList row(const CCostSheetList& list, int r)
    {
        // Six cells: the month, the operator and four voucher slots.
        QStringList out;
        for (int c = 0; c < 6; ++c)
            out << list.GetItemText(r, c);
        return out;
    }
};

TEST_F(CostSheetDlgTest, RowsShowTheFourSlots)
{
    // A slot is 7 characters wide: 01_0005, seven blanks, 01_0007. The text ends there, so the
    // fourth slot reads as empty.
    addSheet(1, u"01_0005       01_0007"_s);  // 21: three slots, the second blank
    addSheet(2, u"01_000101_000201_000301_0004"_s);
    // 27 is no multiple of 7, so the text cannot be cut into slots and is shown uncut.
    addSheet(3, u"01_000101_000201_000301_000"_s);  // 27 characters: whole in each cell
    addSheet(12, QString(), u"202"_s);
    CCostSheetDlg dialog(3, u"出库成本计算表"_s, 650, inv);
    dialog.Create();
    const CCostSheetList& list = *dialog.GetList();
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(row(list, 0), (QStringList{u"1  月"_s, u"201"_s, u"01_0005"_s, u""_s, u"01_0007"_s, u""_s}));
    EXPECT_EQ(row(list, 1),
              (QStringList{u"2  月"_s, u"201"_s, u"01_0001"_s, u"01_0002"_s, u"01_0003"_s, u"01_0004"_s}));
    const QString whole = u"01_000101_000201_000301_000"_s;
    EXPECT_EQ(row(list, 2), (QStringList{u"3  月"_s, u"201"_s, whole, whole, whole, whole}));
    // One blank after "12" and two after "1" keep the month texts equally wide.
    EXPECT_EQ(row(list, 3), (QStringList{u"12 月"_s, u"202"_s, u""_s, u""_s, u""_s, u""_s}));
    // The constructor's month 3 stands in row 2, behind months 1 and 2.
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});  // the given month
    EXPECT_EQ(list.GetViewMode(), LVS_ICON);
    EXPECT_EQ(dialog.windowTitle(), u"出库成本计算表"_s);

    CCostSheetDlg other(7, QString(), 650, inv);
    other.Create();
    EXPECT_EQ(other.GetList()->GetSelectedItems(), QList<int>{0});  // no such month: the first
}

TEST_F(CostSheetDlgTest, APickNeedsTheKindsSlotEmpty)
{
    // Only the first slot is filled, which is the one kind 1 looks at; kind 2 finds its own slot
    // blank and may pick the month.
    addSheet(4, u"01_0005"_s);  // sales cost made, the rest blank
    addSheet(5, QString());
    const struct {
        int kind;
        int row;
        bool closes;
    } cases[] = {
        {2, 0, true},   // internal transfer from month 4
        {1, 0, false},  // its sales slot is filled
        {0, 0, true},   // no kind: any month
        {1, 1, true},
    };
    for (const auto& c : cases) {
        // The trace packs both numbers, so 11 means kind 1, row 1.
        SCOPED_TRACE(c.kind * 10 + c.row);
        CCostSheetDlg dialog(0, QString(), 650, inv);
        dialog.SetCostKind(c.kind);
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            dialog.GetList()->SelectOnly(c.row);
            d.SendCommand(IDOK);
        });
        PromptScript prompts;
        // A refused pick does not end the dialog, which then finishes as cancelled.
        EXPECT_EQ(dialog.DoModal(), c.closes ? IDOK : IDCANCEL);
        if (c.closes) {
            // The rows hold months 4 and 5, so the month is 4 plus the row.
            EXPECT_EQ(dialog.GetMonth(), 4 + c.row);
            EXPECT_TRUE(prompts.messages().isEmpty());
        } else {
            // The month stays open, and the operator learns why.
            EXPECT_EQ(prompts.messages(), QStringList{u"4月份的此类凭证已生成！"_s});
        }
    }
}

// The seeded months each break one rule first: 3 lies before others, 6 has a voucher, and 7 is the
// last but belongs to 202.
TEST_F(CostSheetDlgTest, OnlyTheLastMonthGoesByItsOperatorAfterTheQuestion)
{
    addSheet(3, QString());
    addSheet(5, QString());
    addSheet(6, u"01_0009"_s);
    addSheet(7, QString(), u"202"_s);
    // Month 6 is not the last either, yet its voucher is what gets named, so that rule is weighed
    // before the one on middle months.
    const struct {
        int month;
        QString explanation;
    } rules[] = {
        {3, u"不能删除中间月份的成本单！"_s},
        {6, u"本月成本单已作会计处理！"_s},
        {7, u"操作员不一致！"_s},
        {9, QString()},  // no sheet
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.month);
        // Starting from a leftover text proves that a permitted deletion clears the explanation.
        QString explanation = u"stale"_s;
        EXPECT_EQ(CanDeleteCostSheet(r.month, explanation, true, inv), r.explanation.isEmpty());
        EXPECT_EQ(explanation, r.explanation);
    }
    QString explanation;
    // Month 3 was refused with true; with false the same month passes.
    EXPECT_TRUE(CanDeleteCostSheet(3, explanation, false, inv));

    // Leaves 3 and 5, making 5 the last month, with blank slots and the right operator.
    inv.Execute(u"Delete From SysCsTab Where Cs=6 And CsN>5"_s, dbFailOnError);
    CCostSheetDlg dialog(3, QString(), 650, inv);
    dialog.Create();
    CCostSheetList& list = *dialog.GetList();
    EXPECT_FALSE(list.IsCommandEnabled(VkCmd::Delete));  // month 3, 5 computed
    list.SelectOnly(1);
    ASSERT_TRUE(list.IsCommandEnabled(VkCmd::Delete));
    {
        // This script lives in its own block, so it is gone before the next one answers the same
        // question with yes.
        PromptScript no;
        no.answer(IDNO);
        list.SendCommand(VkCmd::Delete);
        EXPECT_EQ(no.messages(), QStringList{u"真的要删除吗？"_s});
        EXPECT_EQ(months(), (QStringList{u"3"_s, u"5"_s}));
    }
    PromptScript yes;
    yes.answer(IDYES);
    list.SendCommand(VkCmd::Delete);
    // The refusal above changed nothing, so this one deletion accounts for the missing month 5.
    EXPECT_EQ(months(), QStringList{u"3"_s});
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(logNotes(714), QStringList{u"删除 5 月份成本计算单。"_s});
    // Month 3 is the last now.
    list.SelectOnly(0);
    EXPECT_TRUE(list.IsCommandEnabled(VkCmd::Delete));
}

}  // namespace
