// The trading partners of the inventory file: levels, recoding within one type, deletion,
// pasting between types and between files, and picking.
#include "generator/ChSubtDlg.h"
#include "generator/FrdDlg.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Runs the partner browser and its edit dialog on table Frd, where a partner is identified by its
// type YW together with its code KNO; the same code under two types means two partners. The tests
// change partners through the dialogs and then check Frd, the document tables that name a partner,
// and the notes logged under 800. The clipboard carries state from one browser to the next, so in
// the pasting tests the order of the browse calls matters. The expectations count on the fixture's
// own partners: 1 in type 0, 1 and 2 in type 1, and 1 in type 3.
class FrdDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        startLog();
    }
    // Takes the database as an argument so that a second inventory file can be filled too. YW is
    // stored as text, and CLAS is the number of dashes plus one.
    static void addPartner(JetDb& db, int type, const QString& code, const QString& name, bool partner = true)
    {
        db.Execute(u"Insert Into Frd(CLAS,YW,KNO,NA,ISGOODS,FNO) Values(?,?,?,?,?,'')"_s,
                   {std::int64_t(code.count(u'-') + 1), QString::number(type), code, name,
                    partner ? u"1"_s : u"0"_s},
                   dbFailOnError);
    }
    // Joins code and name, so "7:客户乙" shows at once which partner holds a code after a move.
    QStringList partners(JetDb& db, int type)
    {
        return column(db, u"Select KNO+':'+NA From Frd Where YW=? Order By KNO"_s, {QString::number(type)});
    }
    // Runs the browser of a type; the handler gets it shown.
    int browse(JetDb& db, int type, int mode, const QString& start, const std::function<void(CFrdDlg&)>& handler,
               QString* chosen = nullptr)
    {
        CFrdDlg dialog(db, mode, type, start);
        VkModalScript modal;
        modal.then([&](CVkDlg&) {
            handler(dialog);
            // A handler that picked something has already closed the dialog and its IDOK stands;
            // one that merely looked leaves it open, and it is cancelled here.
            if (dialog.isVisible())
                dialog.SendCommand(IDCANCEL);
        });
        const int result = dialog.DoModal();
        // Read whatever the result was, so a caller checks the result before relying on the code.
        if (chosen)
            *chosen = dialog.m_strLevelCode;
        return result;
    }
    static QStringList codes(CVkCodeListDlg& dialog)
    {
        QStringList out;
        for (int row = 0; row < dialog.GetCodeList().GetItemCount(); ++row)
            out << dialog.GetCodeList().GetItemText(row, 0);
        return out;
    }
    static void select(CVkCodeListDlg& dialog, const QString& code)
    {
        // Cleared first so that a row selected on opening is not picked along with the wanted one.
        dialog.GetCodeList().ClearSelection();
        dialog.GetCodeList().SelectItemByText(code);
    }

    JetDb inv;
};

TEST_F(FrdDlgTest, LevelsAreWholeNumbersWithinFourteenCharacters)
{
    // Partner 12 makes 13 the next free top-level code, and the 11 characters of 5-12345-789 limit
    // how far group 5 can be lengthened.
    addPartner(inv, 0, u"12"_s, u"华东"_s, false);
    addPartner(inv, 0, u"12-3"_s, u"上海"_s, false);
    addPartner(inv, 0, u"5"_s, u"华北"_s, false);
    addPartner(inv, 0, u"5-12345-789"_s, u"深层"_s);
    // A level is read as a whole number: "x" reads as 0, which no code level may be.
    const struct {
        const char* parent;
        const char* code;
        bool isNew;
        bool partner;
        const char* typed;  // null: left as proposed
        int room;
        const char* stored;  // null: refused
        const char* shownLevel;
    } cases[] = {{"12-3", "", true, true, "007", 9, "12-3-7", "7"},
                 {"12-3", "", true, true, "x", 9, nullptr, "0"},
                 {"", "5", false, false, "6", 4, "6", "6"},
                 {"", "", true, false, nullptr, 14, "13", "13"}};
    for (const auto& c : cases) {
        PromptScript prompts;
        VkModalScript modal;
        QString shown;
        modal.then([&](CVkDlg& d) {
            if (c.typed)
                d.GetDlgItemAs<CVkEdit>(1001)->setText(QString::fromLatin1(c.typed));
            d.GetDlgItemAs<CVkEdit>(1003)->setText(u"某某"_s);
            d.SendCommand(IDOK);
            // Read after OK, because the box then shows the number as understood: "007" has become
            // 7 and "x" has become 0.
            shown = d.GetDlgItemAs<CVkEdit>(1001)->text();
            // A refused OK keeps the dialog up, so it is cancelled to let DoModal return.
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        CFrdEditDlg dialog(inv, 0, QString::fromLatin1(c.parent), QString::fromLatin1(c.code), c.isNew, c.partner);
        const int result = dialog.DoModal();
        EXPECT_EQ(dialog.GetMaxLevelLength(), c.room) << c.shownLevel;
        EXPECT_EQ(shown, QString::fromLatin1(c.shownLevel));
        if (!c.stored) {
            EXPECT_EQ(result, IDCANCEL);
            // The message can be spelled out because only the "x" case is refused.
            EXPECT_EQ(prompts.messages(), QStringList{u"客户代码 ：“12-3-0”不合适！"_s});
            continue;
        }
        ASSERT_EQ(result, IDOK) << c.stored;
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(dialog.GetFullCode(), QString::fromLatin1(c.stored));
        // The level must match the stored code: 12-3-7 has two dashes and needs CLAS 3.
        EXPECT_EQ(column(inv, u"Select CLAS From Frd Where YW='0' And KNO=?"_s, {QString::fromLatin1(c.stored)}),
                  QStringList{QString::number(QString::fromLatin1(c.stored).count(u'-') + 1)});
    }
    // The group's subtree moved with it.
    EXPECT_EQ(column(inv, u"Select KNO From Frd Where YW='0' And KNO Like '6*' Order By KNO"_s),
              (QStringList{u"6"_s, u"6-12345-789"_s}));
    // The refused code leaves no note. The others carry the type before the code, so 0_5 is code 5
    // of type 0.
    EXPECT_EQ(logNotes(800), (QStringList{u"增加：0_12-3-7"_s, u"修改：0_5->0_6"_s, u"增加：0_13"_s}));
}

// Code 1 exists in both types, so an update that forgot to compare YW would also recode the
// supplier's documents.
TEST_F(FrdDlgTest, ARecodeReachesTheRowsOfItsTypeOnly)
{
    const QString tables[] = {u"P3"_s, u"GdDir"_s, u"MoneySheetDir"_s, u"MoneySheet"_s};
    // Gives one "table:codes" text per table for a type, so a failure shows which table was
    // missed.
    auto named = [&](const char* type) {
        QStringList out;
        for (const QString& table : tables)
            out << table + u':'
                       + column(inv, u"Select FNO From "_s + table + u" Where YW=?"_s, {QString::fromLatin1(type)})
                             .join(u',');
        return out;
    };
    // Taken before the change, to be compared with the same query afterwards.
    const QStringList supplierRows = named("0");
    VkModalScript modal;
    modal.then([&](CVkDlg& d) {
        d.GetDlgItemAs<CVkEdit>(1001)->setText(u"7"_s);
        d.SendCommand(IDOK);
    });
    CFrdEditDlg dialog(inv, 1, QString(), u"1"_s, false, true);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Recoding 1 to 7 must reach the partner column of all four tables, not just Frd.
    EXPECT_EQ(named("1"), (QStringList{u"P3:7"_s, u"GdDir:7"_s, u"MoneySheetDir:7"_s, u"MoneySheet:7"_s}));
    EXPECT_EQ(named("0"), supplierRows);
    EXPECT_EQ(partners(inv, 1), (QStringList{u"2:客户丙"_s, u"7:客户乙"_s}));
    EXPECT_EQ(partners(inv, 0), QStringList{u"1:供应商甲"_s});
}

TEST_F(FrdDlgTest, DeletionWeighsReferencesOfTheSameTypeOnly)
{
    // Type 0 documents name "2", which type 0 has and type 1 has too.
    addPartner(inv, 0, u"2"_s, u"供应商乙"_s);
    // Now type 0 documents use code 2 while no type 1 document is given it, so the two runs below
    // differ only in the type.
    inv.Execute(u"Update GdDir Set FNo='2' Where Yw='0'"_s, dbFailOnError);
    for (int type : {0, 1}) {
        browse(inv, type, 2, QString(), [&](CFrdDlg& dialog) {
            PromptScript prompts;
            const bool allowed = dialog.CanDelete(u"2"_s);
            // Were references looked up by code alone, type 1 would be refused as well.
            EXPECT_EQ(allowed, type == 1);
            EXPECT_EQ(prompts.messages(), type == 0 ? QStringList{u"“2”已被引用，不能删除！"_s} : QStringList());
            if (allowed)
                dialog.DeleteItem(u"2"_s);
        });
    }
    EXPECT_EQ(partners(inv, 0), (QStringList{u"1:供应商甲"_s, u"2:供应商乙"_s}));
    EXPECT_EQ(partners(inv, 1), QStringList{u"1:客户乙"_s});
    EXPECT_EQ(logNotes(800), QStringList{u"删除：1_2"_s});
}

// A cut is a move only if source and target have the same type; otherwise the source rows stay.
TEST_F(FrdDlgTest, ACutPastedIntoAnotherTypeIsACopy)
{
    addPartner(inv, 0, u"5"_s, u"供应商丁"_s);
    addPartner(inv, 1, u"3"_s, u"华南"_s, false);
    // The browser is started at 5, and the cut takes that partner with no further selection.
    browse(inv, 0, 2, u"5"_s, [&](CFrdDlg& dialog) { dialog.GetCodeList().OnCut(); });
    browse(inv, 1, 2, u"3"_s, [&](CFrdDlg& dialog) {
        // Enters group 3, so the paste lands below it and the partner keeps its last level: 5
        // becomes 3-5.
        dialog.GetCodeList().GoForward();
        dialog.GetCodeList().OnPaste();
        EXPECT_EQ(codes(dialog), QStringList{u"3-5"_s});
    });
    EXPECT_EQ(partners(inv, 0), (QStringList{u"1:供应商甲"_s, u"5:供应商丁"_s}));
    EXPECT_EQ(partners(inv, 1), (QStringList{u"1:客户乙"_s, u"2:客户丙"_s, u"3:华南"_s, u"3-5:供应商丁"_s}));
    // A copy is logged with file path, type and code on both sides, since either may differ.
    EXPECT_EQ(logNotes(800), QStringList{u"复制："_s + inventoryPath + u" 0_5->"_s + inventoryPath + u" 1_3-5"_s});

    // Within its own type a cut moves, taking the rows that name it along.
    browse(inv, 1, 2, u"2"_s, [&](CFrdDlg& dialog) { dialog.GetCodeList().OnCut(); });
    browse(inv, 1, 2, u"3"_s, [&](CFrdDlg& dialog) {
        dialog.GetCodeList().GoForward();
        dialog.GetCodeList().OnPaste();
    });
    EXPECT_EQ(partners(inv, 1), (QStringList{u"1:客户乙"_s, u"3:华南"_s, u"3-2:客户丙"_s, u"3-5:供应商丁"_s}));
    // A move stays in one file and type, so the note needs only the codes.
    EXPECT_EQ(logNotes(800).last(), u"移动：2->3-2"_s);
}

TEST_F(FrdDlgTest, PickingAndOpeningAll)
{
    // These two rows and the NT0 value below prepare the attribute text that column 3 is expected
    // to show for partner 2.
    inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(5,21,'','1')"_s, dbFailOnError);
    inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(21,0,'','联系人')"_s, dbFailOnError);
    inv.Execute(u"Update Frd Set NT0='王' Where YW='1' And KNO='2'"_s, dbFailOnError);
    addPartner(inv, 1, u"3"_s, u"华南"_s, false);
    addPartner(inv, 1, u"3-1"_s, u"广州"_s);
    // A starting value that no code equals, so a result that was never written would be noticed.
    QString chosen = u"unchanged"_s;
    EXPECT_EQ(browse(inv, 1, 3, u"3-1"_s,
                     [&](CFrdDlg& dialog) {
                         EXPECT_EQ(dialog.GetParentLine(), u"3：华南"_s);
                         // The browser starts inside group 3, where 3-1 lives; going back shows
                         // the top level.
                         dialog.GetCodeList().GoBack();
                         // Class groups first, then partners with their attribute texts.
                         EXPECT_EQ(codes(dialog), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
                         EXPECT_EQ(dialog.GetCodeList().GetItemText(0, 2), u"类组"_s);
                         EXPECT_EQ(dialog.GetCodeList().GetItemText(2, 3), u"王"_s);
                         select(dialog, u"3"_s);
                         // A class group can be the choice itself: 3 is returned rather than
                         // entered.
                         dialog.SendCommand(1053);
                     },
                     &chosen),
              IDOK);
    EXPECT_EQ(chosen, u"3"_s);
    EXPECT_EQ(browse(inv, 1, 3, u"3-1"_s, [&](CFrdDlg& dialog) { dialog.SendCommand(1055); }, &chosen), IDOK);
    // Opening all is an IDOK with an empty code, so the starting code 3-1 must not be returned.
    EXPECT_EQ(chosen, QString());
    // Outside the picking modes "打开全部" is not there.
    EXPECT_NE(browse(inv, 1, 0, QString(), [&](CFrdDlg& dialog) {
                  EXPECT_FALSE(dialog.GetCodeList().IsCommandEnabled(CFrdDlg::kOpenAll));
                  dialog.SendCommand(1055);
              }),
              IDOK);
}

TEST_F(FrdDlgTest, CtrlNAddsAClassGroupAnd增客户APartner)
{
    QStringList titles;
    browse(inv, 3, 2, QString(), [&](CFrdDlg& dialog) {
        VkModalScript inner;
        // Queues a handler and a cancel for each of the two commands below, in the order they are
        // sent.
        for (int i = 0; i < 2; ++i) {
            inner.then([&](CVkDlg& d) {
                titles << d.windowTitle();
                d.GetDlgItemAs<CVkEdit>(1003)->setText(u"二车间"_s);
                d.SendCommand(IDOK);
            });
            inner.cancel();
        }
        dialog.GetCodeList().SendCommand(VkCmd::New);
        dialog.SendCommand(1008);
    });
    EXPECT_EQ(titles, (QStringList{u"新增类组..."_s, u"新增客户..."_s}));
    // Code and ISGOODS are joined: "11" is the fixture's partner 1, "20" the new group 2 and "31"
    // the new partner 3.
    EXPECT_EQ(column(inv, u"Select KNO+ISGOODS From Frd Where YW='3' Order By KNO"_s),
              (QStringList{u"11"_s, u"20"_s, u"31"_s}));
}

// Rows cut in another inventory file are copied; a path that is no inventory file is not read.
TEST_F(FrdDlgTest, PastingFromAnotherInventoryFile)
{
    const QString otherPath = folder + u"/其他/2007.CHD"_s;
    // The folder must exist before the second file can be created in it.
    QDir().mkpath(folder + u"/其他"_s);
    MakeInventoryFile(otherPath);
    JetDb other;
    other.Open(otherPath);
    addPartner(other, 0, u"8"_s, u"外来供应商"_s);
    other.Execute(u"Insert Into CH(CLAS,BEN,TAXRATE,KNO,NA,ISGOODS) Values(1,0,13,'8','外来存货','1')"_s,
                  dbFailOnError);

    // The cut is made in one file and pasted in the next call from another, with only the
    // clipboard linking them.
    browse(other, 0, 2, u"8"_s, [&](CFrdDlg& dialog) { dialog.GetCodeList().OnCut(); });
    browse(inv, 0, 2, QString(), [&](CFrdDlg& dialog) { dialog.GetCodeList().OnPaste(); });
    {
        // The browse helper is for partners, so the goods go through the same two steps here by
        // hand.
        CChSubtDlg goods(other, 2, u"8"_s);
        VkModalScript modal;
        modal.then([&](CVkDlg&) {
            goods.GetCodeList().OnCut();
            goods.SendCommand(IDCANCEL);
        });
        goods.DoModal();
    }
    {
        CChSubtDlg goods(inv, 2, QString());
        VkModalScript modal;
        modal.then([&](CVkDlg&) {
            goods.GetCodeList().OnPaste();
            goods.SendCommand(IDCANCEL);
        });
        goods.DoModal();
    }
    EXPECT_EQ(partners(inv, 0), (QStringList{u"1:供应商甲"_s, u"8:外来供应商"_s}));
    // The source keeps partner 8 even though it was cut; across files a cut leaves its rows in
    // place.
    EXPECT_EQ(partners(other, 0), (QStringList{u"1:供应商甲"_s, u"8:外来供应商"_s}));
    EXPECT_EQ(column(inv, u"Select NA From CH Where KNO='8'"_s), QStringList{u"外来存货"_s});
    EXPECT_EQ(column(other, u"Select NA From CH Where KNO='8'"_s), QStringList{u"外来存货"_s});

    // Codes that claim to come from the year file are not read.
    PutClipboardText(BuildListClipboardText(false, yearPath, {u"1"_s, u"0"_s}), 517);
    // Created after the pastes above, so its messages belong to the refused one alone.
    PromptScript prompts;
    browse(inv, 1, 2, QString(), [&](CFrdDlg& dialog) { dialog.GetCodeList().OnPaste(); });
    EXPECT_EQ(prompts.messages(), QStringList{u"打开源数据库："_s + yearPath + u" 失败！"_s});
    // A refused source leaves the target as it was.
    EXPECT_EQ(partners(inv, 1), (QStringList{u"1:客户乙"_s, u"2:客户丙"_s}));
}

}  // namespace
