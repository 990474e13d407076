// The units dialogs, the opening balances by unit, the split selection dialogs and the
// reported-in data manager.
#include "ledger/LedgerTestSupport.h"
#include "split/SplitTestSupport.h"

#include "app/CmdTarget.h"
#include "data/SysCsTab.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "split/CkDwListDlg.h"
#include "split/CkKmDlg.h"
#include "split/CkKmListDlg.h"
#include "split/CkReportedListDlg.h"
#include "split/CkSelectDlg.h"
#include "split/CkType.h"
#include "split/SplitUnitCommands.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"
#include "support/OtherOperatorLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives the units dialogs, the split selection dialogs and the reported-in data manager against a
// real year file, with scripted answers instead of an operator. The small helpers insert subjects
// and ledger lines and read a list control back as text; the fixture seeds one shared set of
// units, subjects and lines, whose codes and amounts the expected values below are worked out
// from. A modal script supplies the steps run inside boxes that a command opens, a prompt script
// answers and records message boxes, and both must exist before the command is sent. After a
// command the checks look at the control and at the tables, so a screen that disagrees with the
// file shows up.
void AddSubject(JetDb& db, const char* code, const char* op, const char* k0, const char* k1, const char* dw)
{
    // K0 and K1 take the digits of the project categories and DW takes "1" for a subject split by
    // unit; an empty string leaves that split out. The codes go through fromLatin1, so arguments
    // must stay plain ASCII, while the name is a fixed literal.
    db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,'科目',1,?,'0','','',1,0,?,?,?)"_s,
               {QString::fromLatin1(code), QString::fromLatin1(op), QString::fromLatin1(k0), QString::fromLatin1(k1),
                QString::fromLatin1(dw)},
               dbFailOnError);
}

// The defaulted subject is 1801, which is split by unit alone, so the two project codes can stay
// empty in the inserted line.
void AddLine(JetDb& db, const char* jc, const char* dw, const char* tt, const char* cer, double my,
             const char* kno = "1801")
{
    // F is fixed at 1, so my lands on the debit side. JC separates own lines ('0') from
    // reported-in ones ('1'), and an empty CER marks a line that is no voucher line, as opening
    // lines are.
    db.Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
               u"Values('20070101',?,0,'',?,'','',?,1,?,0,'4',?,'101','0','0',?)"_s,
               {QString::fromLatin1(cer), QString::fromLatin1(kno), QString::fromLatin1(dw), my,
                QString::fromLatin1(tt), QString::fromLatin1(jc)},
               dbFailOnError);
}

// Each row becomes one string with its cells joined by a bar. Empty cells keep their bar, so a
// unit without a balance reads "01|甲||" over four columns.
QStringList ListRows(const CVkListCtrl& list, int columns)
{
    QStringList rows;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << list.GetItemText(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

// Unit code length 2; units 01 甲 and 02 乙 (with a location beside the year file). Subjects:
// 1801 split by unit; 1802 by categories 0 and 2 (2 carries quantities); 1803 not split;
// 1804 by category 1 (no name) and unit; 1805 by category 0 alone. Unit 01 holds an opening line of 0.00005 on 1801 and
// reported-in lines of months 01 and 03; 02 one of month 03.
class CkUnitsTest : public LedgerAppTest {
protected:
    // The base fixture goes first because it provides the directory and the year file helpers used
    // here.
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        // Unit 02 is given the location U2 relative to the year file, so the folder has to be
        // there before a test puts that unit's own year file into it.
        QDir(dir.path()).mkpath(u"U2"_s);
        makeYearFile([](JetDb& db) {
            // This parameter row holds the length of a unit code. With '2' the codes 01 and 02
            // fit, and the length tests below read the same row back.
            db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9150,101,'','2')"_s, dbFailOnError);
            AddSubject(db, "1801", "a", "", "", "1");
            AddSubject(db, "1802", "a", "0", "2", "");
            AddSubject(db, "1803", "0", "", "", "");
            AddSubject(db, "1804", "a", "1", "", "1");
            AddSubject(db, "1805", "a", "0", "", "");
            // The first digit is the category and two digits follow for each level: 00101 is
            // category 0, item 01, sub-item 01. Having 001 above 00101 and 201 above 20101 gives
            // the tests codes that are not of the lowest level.
            for (const char* code : {"001", "00101", "00102", "201", "20101", "101"})
                db.Execute(u"Insert Into PRG(KNO,NA,UN) Values(?,'项目','')"_s, {QString::fromLatin1(code)},
                           dbFailOnError);
            // Categories 0 and 2 get names, and the second argument makes 2 carry quantities.
            // Category 1 stays without a name on purpose, since the column kinds of 1804 are
            // expected to show it as 未命名.
            CCkKm::SaveProjectInfo(0, 0, u"工程"_s, db);
            CCkKm::SaveProjectInfo(2, 1, u"材料"_s, db);
            db.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('01','甲','')"_s, dbFailOnError);
            db.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('02','乙','U2')"_s, dbFailOnError);
            // The own opening line is smaller than half a cent: it must come back exactly from the
            // calculation yet show as blank in a list with two decimals.
            AddLine(db, "0", "01", "01", "", 0.00005);
            AddLine(db, "1", "01", "01", "", 11);
            AddLine(db, "1", "01", "03", "0000", 12);
            AddLine(db, "1", "02", "03", "0000", 13);
        });
        // Runs after the year file exists, since it works on the open database.
        GetCkType()->CreateTables(db());
    }
    // One string for each unit, in code order. The expected values carry no trailing blank when
    // the location is empty: "01 甲", but "02 乙 U2".
    QStringList units() { return Column(db(), u"Select KNO+' '+Na+' '+Path From CKDW Order By KNO"_s); }
    // Unit and month of the reported-in lines run together, so "0103" is unit 01, month 03. There
    // is one entry for each line, so a line stored twice would show twice.
    QStringList reported() { return Column(db(), u"Select DW+TT From PM Where JC='1' Order By DW,TT"_s); }
};

// Checks the sums by unit for a subject and up to two project codes. The first three lines count;
// the other three each break one condition: unit 09 does not exist, CER is filled, or JC is '1'.
// Their amounts of 100, 50 and 70 are large enough to stand out if one slipped in.
TEST_F(CkUnitsTest, OpeningBalancesByUnit)
{
    // Own opening lines of 1802 (and lines that are no own opening lines, or name no unit).
    const struct {
        const char* jc;
        const char* cer;
        const char* dw;
        const char* kno0;
        const char* kno1;
        int f;
        double my;
    } lines[] = {{"0", "", "01", "00101", "20101", 1, 10}, {"0", "", "01", "001", "", 1, 5},
                 {"0", "", "02", "00101", "", -1, 3},      {"0", "", "09", "00101", "", 1, 100},
                 {"0", "0001", "01", "00101", "", 1, 50},  {"1", "", "01", "00101", "", 1, 70}};
    // F is the sign of the amount: F = -1 with MY = 3 counts as -3 for unit 02.
    for (const auto& l : lines)
        db().Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                     u"Values('20070101',?,0,'','1802',?,?,?,?,?,0,'4','01','101','0','0',?)"_s,
                     {QString::fromLatin1(l.cer), QString::fromLatin1(l.kno0), QString::fromLatin1(l.kno1),
                      QString::fromLatin1(l.dw), std::int64_t(l.f), l.my, QString::fromLatin1(l.jc)},
                     dbFailOnError);
    // An empty project code sets no condition, so 1802 alone gives unit 01 10 + 5 = 15. A given
    // code must match exactly: 001 finds the line of 5 and not the 10 booked on 00101 below it.
    // For 1801 the reported-in 11 and 12 stay out and 0.00005 remains.
    const struct {
        const char* subject;
        const char* first;
        const char* second;
        QList<double> amounts;  // of units 01 and 02
    } cases[] = {
        {"1802", "", "", {15, -3}},          {"1802", "00101", "", {10, -3}}, {"1802", "00101", "20101", {10, 0}},
        {"1802", "001", "", {5, 0}},         {"1801", "", "", {0.00005, 0}},  {"1803", "", "", {0, 0}},
    };
    // The units and the amounts come back as parallel lists, one place for each unit even where
    // the balance is 0, and the return value is their count.
    for (const auto& c : cases) {
        CCkDwArray units;
        QList<double> amounts;
        EXPECT_EQ(CCkDw::GetOpeningByUnit(QString::fromLatin1(c.subject), QString::fromLatin1(c.first),
                                          QString::fromLatin1(c.second), db(), units, amounts),
                  2);
        // Stops the test before units[1] would be read from a shorter list.
        ASSERT_EQ(units.size(), 2);
        EXPECT_EQ(units[1].NA, u"乙"_s);
        EXPECT_EQ(amounts, c.amounts) << c.subject << ' ' << c.first << ' ' << c.second;
    }
    // Without units the count is 0, although ledger lines still name units 01 and 02. The amounts
    // list enters with a leftover value, as a caller reusing it might pass it.
    db().Execute(u"Delete From CKDW"_s, dbFailOnError);
    CCkDwArray units;
    QList<double> amounts{1.0};
    EXPECT_EQ(CCkDw::GetOpeningByUnit(u"1802"_s, QString(), QString(), db(), units, amounts), 0);
}

// Takes the units list through its three uses: managing units, picking units for a caller, and
// editing one subject's opening balances by unit. The parts share the database, so what one part
// adds must be gone or accounted for in the next.
TEST_F(CkUnitsTest, ListDialogModesAndTheOpeningBalanceList)
{
    // Management: OK opens the selected unit for modification and the list stays open.
    {
        // The first argument chooses management (0) or picking (1); the second is the code to be
        // selected at the start.
        CCkDwListDlg dialog(0, u"02"_s, db());
        dialog.Create();
        EXPECT_EQ(ListRows(*dialog.GetList(), 3), (QStringList{u"01|甲|"_s, u"02|乙|U2"_s}));
        EXPECT_EQ(dialog.GetList()->SelectedCodes(), QStringList{u"02"_s});
        VkModalScript modal;
        // This step runs while the box opened by OK is up, so it has to be scripted before the
        // command is sent. It must also end the box, here with IDCANCEL, or the command would not
        // return.
        modal.then([](CVkDlg& unit) {
            EXPECT_EQ(unit.windowTitle(), u"修改部门或单位"_s);
            EXPECT_EQ(unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_NAME)->text(), u"乙"_s);
            // No subject was set on this list, so there is no balance to edit and the amount is
            // closed. Further down, with 1801 set, the same field is typed into.
            EXPECT_FALSE(unit.GetDlgItem(CCkDwDlg::IDC_AMOUNT)->isEnabled());
            unit.SendCommand(IDCANCEL);
        });
        dialog.SendCommand(IDOK);
        ASSERT_EQ(modal.shown().size(), 1u);
        EXPECT_EQ(modal.shown()[0].templateId, 958u);
        // A result of 0 means the dialog has not been ended.
        EXPECT_EQ(dialog.GetResult(), 0);
        EXPECT_TRUE(dialog.GetList()->GetContextMenu());
        // Units cannot be cut: the list's menu must offer no such entry, while copy, paste and
        // delete are used on it further down.
        for (QAction* action : dialog.GetList()->GetContextMenu()->actions())
            EXPECT_NE(action->data().toInt(), VkCmd::Cut);
    }
    // Picking: three rows give three codes, the first as the unit, unchecked.
    {
        // Unit 03 exists just for this part. It is removed again below, which leaves units 01 and
        // 02 for the balances that follow.
        db().Execute(u"Insert Into CKDW(KNO,Na,Path) Values('03','丙','')"_s, dbFailOnError);
        CCkDwListDlg dialog(1, u"07"_s, db());
        dialog.Create();
        // 07 is no unit: nothing chosen, the nearest code current, and OK waits for a pick.
        EXPECT_EQ(dialog.GetList()->SelectedCodes(), QStringList{});
        EXPECT_EQ(dialog.GetList()->GetItemText(dialog.GetList()->GetFocusedItem(), 0), u"01"_s);
        dialog.SendCommand(IDOK);
        EXPECT_EQ(dialog.GetResult(), 0);
        // Selected in the order 03, 01, 02, but returned in the order of the rows, so unit is 01
        // and not the code named first.
        dialog.GetList()->SelectCodes({u"03"_s, u"01"_s, u"02"_s});
        // The row goes from the table while it still stands in the list. OK returns 03 all the
        // same, because the picked codes come from the rows and are not looked up again.
        db().Execute(u"Delete From CKDW Where KNO='03'"_s, dbFailOnError);
        dialog.SendCommand(IDOK);
        EXPECT_EQ(dialog.GetResult(), IDOK);
        EXPECT_EQ(dialog.codes, (QStringList{u"01"_s, u"02"_s, u"03"_s}));
        EXPECT_EQ(dialog.unit.KNO, u"01"_s);
    }
    // The opening balances of 1801 by unit: 0.00005 shows nothing and the total is even;
    // 100 entered as 贷 is a credit, −100 as 贷 a debit.
    CCkDwListDlg dialog(0, QString(), db());
    // The subject and the balance kind are set before Create, so that the first filling already
    // has the balance columns; the first case checks the list before anything was modified.
    dialog.GetList()->subject = u"1801"_s;
    dialog.GetList()->balanceKind = 2;
    dialog.Create();
    auto* total = dialog.GetDlgItemAs<QLabel>(CCkDwListDlg::IDC_TOTAL);
    const struct {
        const char* amount;
        // Index in the direction box: 0 is 借 and 1 is 贷.
        int direction;
        QStringList rows;
        const char16_t* total;
        const char* stored;  // F and MY of 02's opening line
    } cases[] = {
        {nullptr, 0, {u"01|甲||"_s, u"02|乙||"_s}, u"年初余额合计：平", ""},
        {"100", 1, {u"01|甲||"_s, u"02|乙|贷|100.00"_s}, u"年初余额合计：贷100.00", "-1|100"},
        {"-100", 1, {u"01|甲||"_s, u"02|乙|借|100.00"_s}, u"年初余额合计：借100.00", "1|100"},
        {"1234.5", 0, {u"01|甲||"_s, u"02|乙|借|1,234.50"_s}, u"年初余额合计：借1,234.50", "1|1234.5"},
    };
    // The cases build on each other, since each one overwrites the opening line of unit 02 left by
    // the one before. The sign follows from side and amount together: 贷 with -100 gives a debit of
    // 100, stored as F = 1 and MY = 100, so MY itself stays positive.
    for (const auto& c : cases) {
        // The null amount stands for the list as first filled, with no command sent.
        if (c.amount) {
            dialog.GetList()->SelectCodes({u"02"_s});
            VkModalScript modal;
            modal.then([&](CVkDlg& unit) {
                unit.GetDlgItemAs<QComboBox>(CCkDwDlg::IDC_DIRECTION)->setCurrentIndex(c.direction);
                unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_AMOUNT)->setText(QString::fromLatin1(c.amount));
                unit.SendCommand(IDOK);
            });
            PromptScript prompts;
            dialog.GetList()->SendCommand(VkCmd::Modify);
            // A leftover message would mean that the amount was refused and the old balance kept.
            EXPECT_EQ(prompts.messages(), QStringList()) << c.amount;
        }
        EXPECT_EQ(ListRows(*dialog.GetList(), 4), c.rows) << (c.amount ? c.amount : "");
        EXPECT_EQ(total->text(), QString::fromUtf16(c.total));
        // The expected text is a single row, which also proves that a changed balance replaces the
        // old opening line instead of adding a second one. With no line stored the result is
        // empty.
        EXPECT_EQ(Rows(db(), u"Select F,MY From PM Where JC='0' And DW='02' And Cer=''"_s).join(u','),
                  QString::fromLatin1(c.stored));
    }
    // 新增 opens the box again after each unit: the next one starts empty, with the next code,
    // whatever the last one was given.
    {
        // The second box is read into this list and compared after the command has returned. Its
        // direction must be back at 借 although 丙 was entered with 贷, and its code is 04 because 丙
        // took 03.
        QStringList shown;
        VkModalScript modal;
        modal
            .then([](CVkDlg& unit) {
                unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_NAME)->setText(u"丙"_s);
                unit.GetDlgItemAs<QComboBox>(CCkDwDlg::IDC_DIRECTION)->setCurrentIndex(1);
                unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_AMOUNT)->setText(u"50"_s);
                unit.SendCommand(IDOK);
            })
            .then([&shown](CVkDlg& unit) {
                shown << unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_CODE)->text()
                      << unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_NAME)->text()
                      << unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_LOCATION)->text()
                      << unit.GetDlgItemAs<QComboBox>(CCkDwDlg::IDC_DIRECTION)->currentText()
                      << unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_AMOUNT)->text();
                unit.SendCommand(IDCANCEL);
            });
        dialog.GetList()->SendCommand(VkCmd::New);
        EXPECT_EQ(shown, (QStringList{u"04"_s, QString(), QString(), u"借"_s, QString()}));
        EXPECT_EQ(Rows(db(), u"Select F,MY From PM Where JC='0' And DW='03' And Cer=''"_s), QStringList{u"-1|50"_s});
        // Modify works on the selection, so unit 02 is selected again after the new unit was
        // added.
        dialog.GetList()->SelectCodes({u"02"_s});
    }
    // The modify dialog shows the stored balance with its side, and OK keeps it.
    VkModalScript modal;
    modal.then([](CVkDlg& unit) {
        EXPECT_EQ(unit.GetDlgItemAs<QComboBox>(CCkDwDlg::IDC_DIRECTION)->currentIndex(), 0);
        // The edit field holds the plain number, while the list shows the same balance as
        // 1,234.50.
        EXPECT_EQ(unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_AMOUNT)->text(), u"1234.5"_s);
        unit.SendCommand(IDOK);
    });
    dialog.GetList()->SendCommand(VkCmd::Modify);
    EXPECT_EQ(Rows(db(), u"Select F,MY From PM Where JC='0' And DW='02' And Cer=''"_s), QStringList{u"1|1234.5"_s});
}

// Feeds the new-unit box one bad field at a time and then two good entries. A one-digit code is
// filled up to the code length, so "3" is stored as 03.
TEST_F(CkUnitsTest, UnitDialogChecksInOrder)
{
    // Locations are taken relative to the year file's folder, so this folder lets "beside\" pass
    // while "nowhere" fails. The location is stored as typed, trailing separator included.
    QDir(dir.path()).mkpath(u"beside"_s);
    const struct {
        const char* code;
        const char16_t* name;
        const char* location;
        const char16_t* message;  // empty: stored
        const char* stored;
    } cases[] = {
        {"", u"丙", "", u"代码为空或代码不合适！", nullptr},
        {"00", u"丙", "", u"代码为空或代码不合适！", nullptr},
        {"3", u"", "", u"名称不能为空！", nullptr},
        {"3", u"丙", "nowhere", u"账套位置不存在！", nullptr},
        {"01", u"丙", "", u"该代码已被使用！", nullptr},
        {"3", u"丙", "beside\\", u"", "03 丙 beside\\"},
        {"4", u"丁", "../", u"", "04 丁 ../"},
    };
    for (const auto& c : cases) {
        VkModalScript modal;
        PromptScript prompts;
        // The step captures the case by reference, which holds because DoModal runs it within the
        // same pass of the loop.
        modal.then([&](CVkDlg& unit) {
            EXPECT_EQ(unit.windowTitle(), u"新增部门或单位"_s);
            unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_CODE)->setText(QString::fromLatin1(c.code));
            unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_NAME)->setText(QString::fromUtf16(c.name));
            unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_LOCATION)->setText(QString::fromLatin1(c.location));
            unit.SendCommand(IDOK);
        });
        CCkDwDlg dialog(1, QString(), db());
        const int result = dialog.DoModal();
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message}) << c.code;
        // A refused OK does not end the box with IDOK, so DoModal reports IDCANCEL and nothing is
        // stored.
        EXPECT_EQ(result, message.isEmpty() ? IDOK : IDCANCEL) << c.code;
        if (c.stored) {
            // The stored text contains Chinese characters and needs fromUtf8, unlike the code and
            // the location, which are ASCII.
            EXPECT_TRUE(units().contains(QString::fromUtf8(c.stored))) << c.code;
        }
    }
    // Two units from the fixture and the two accepted ones, 03 and 04; the five refused entries
    // left nothing behind.
    EXPECT_EQ(units().size(), 4);
    // The next code is proposed: 05.
    VkModalScript modal;
    modal.then([](CVkDlg& unit) {
        EXPECT_EQ(unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_CODE)->text(), u"05"_s);
        unit.SendCommand(IDCANCEL);
    });
    CCkDwDlg(1, QString(), db()).DoModal();
}

// Changes the length of the unit codes there and back, then pastes, deletes and finally lets the
// engine fail. The steps share one dialog and one database, so the unit lists expected later
// contain what earlier steps stored.
TEST_F(CkUnitsTest, CodeLengthAndPaste)
{
    CCkDwListDlg dialog(0, QString(), db());
    dialog.Create();
    auto* length = dialog.GetDlgItemAs<QComboBox>(CCkDwListDlg::IDC_LENGTH);
    // The index is one less than the length: 1 stands for two digits, 2 for three.
    EXPECT_EQ(length->currentIndex(), 1);
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        length->setCurrentIndex(2);
        // Setting the index from code does not emit activated, so the handler is called directly
        // as if the operator had chosen the entry.
        dialog.OnCodeLengthChosen();
        // After 否 the box must return to the length still in force, or it would show three digits
        // over two-digit codes.
        EXPECT_EQ(length->currentIndex(), 1);
        EXPECT_EQ(units(), (QStringList{u"01 甲"_s, u"02 乙 U2"_s}));
        prompts.answer(IDYES);
        length->setCurrentIndex(2);
        dialog.OnCodeLengthChosen();
        EXPECT_EQ(prompts.messages(), QStringList(2, u"真的要修改单位或部门代码的长度吗？"_s));
    }
    // Widening puts a zero in front, 01 becoming 001. The ledger lines have to follow in the same
    // change, or they would name units that no longer exist.
    EXPECT_EQ(units(), (QStringList{u"001 甲"_s, u"002 乙 U2"_s}));
    EXPECT_EQ(Column(db(), u"Select Distinct DW From PM Order By DW"_s), (QStringList{u"001"_s, u"002"_s}));
    EXPECT_EQ(GetCkUnitCodeLength(), 3);
    EXPECT_EQ(ListRows(*dialog.GetList(), 1), (QStringList{u"001"_s, u"002"_s}));
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        length->setCurrentIndex(1);
        dialog.OnCodeLengthChosen();
    }
    // Narrowing drops the zero again, and the new length is found both through the function and in
    // the parameter row.
    EXPECT_EQ(GetCkUnitCodeLength(), 2);
    EXPECT_EQ(Column(db(), u"Select CsVal From SysCsTab Where Cs=9150 And CsN=101"_s), QStringList{u"2"_s});

    // A unit pasted onto itself becomes the next code with the same name and location.
    dialog.GetList()->SelectCodes({u"02"_s});
    // Copy and paste within the same year file: code 02 is taken, so the copy gets 03. The pasted
    // unit becomes the selection.
    dialog.GetList()->SendCommand(VkCmd::Copy);
    dialog.GetList()->SendCommand(VkCmd::Paste);
    EXPECT_EQ(units(), (QStringList{u"01 甲"_s, u"02 乙 U2"_s, u"03 乙 U2"_s}));
    EXPECT_EQ(dialog.GetList()->SelectedCodes(), QStringList{u"03"_s});

    // From another year file: 0123 does not fit two digits, 7 becomes 07.
    const QString other = dir.file(u"other/2007.rwd"_s);
    QDir(dir.path()).mkpath(u"other"_s);
    {
        // The block ends before the paste, so this connection is closed by the time the list opens
        // the file as its source.
        JetDb source;
        source.Create(other);
        app.CreateSystemTables(source);
        source.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('0123','远','x')"_s, dbFailOnError);
        source.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('7','近','y')"_s, dbFailOnError);
    }
    // The clipboard text is built by hand to name a source file and codes that this dialog did not
    // copy itself.
    PutClipboardText(BuildListClipboardText(false, other, {u"0123"_s, u"7"_s}), kCkUnitClipboardFormat);
    dialog.GetList()->SendCommand(VkCmd::Paste);
    // A unit from another file keeps its own code if that fits: 7 becomes 07 and not the next code
    // 04. The code 0123 is left out and the rest of the paste still goes through.
    EXPECT_EQ(units(), (QStringList{u"01 甲"_s, u"02 乙 U2"_s, u"03 乙 U2"_s, u"07 近"_s}));
    EXPECT_EQ(dialog.GetList()->SelectedCodes(), QStringList{u"07"_s});
    // A source that is no year file is not opened.
    PutClipboardText(BuildListClipboardText(false, dir.file(u"nothing.rwd"_s), {u"7"_s}), kCkUnitClipboardFormat);
    // This script stays in place for the deletes below as well, so its first message is the failed
    // opening and mid(1) skips it.
    PromptScript prompts;
    dialog.GetList()->SendCommand(VkCmd::Paste);
    EXPECT_EQ(prompts.messages(), QStringList{u"打开源数据库："_s + dir.file(u"nothing.rwd"_s) + u" 失败！"_s});
    EXPECT_EQ(units().size(), 4);

    // Delete asks nothing; a unit with lines stays.
    dialog.GetList()->SelectCodes({u"07"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    dialog.GetList()->SelectCodes({u"01"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    EXPECT_EQ(prompts.messages().mid(1), QStringList{u"此单位已被引用！"_s});
    // Unit 07 is gone, while 01 stays because ledger lines use it.
    EXPECT_EQ(units().size(), 3);

    // The engine failing halfway through a length change or a delete: its message, nothing changed.
    db().ExecuteNative(u"CREATE TRIGGER pm_full BEFORE UPDATE ON PM BEGIN SELECT RAISE(ABORT,'disk full'); END"_s);
    db().ExecuteNative(u"CREATE TRIGGER dw_full BEFORE DELETE ON CKDW BEGIN SELECT RAISE(ABORT,'disk full'); END"_s);
    const QStringList before = units();
    PromptScript failing;
    failing.answer(IDYES);
    length->setCurrentIndex(3);
    dialog.OnCodeLengthChosen();
    // No line uses unit 03, so the delete gets past the check for use and reaches the trigger on
    // CKDW.
    dialog.GetList()->SelectCodes({u"03"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    // The question about the length, the failure of the change and the failure of the delete, in
    // that order. The size is asserted because the next checks read by index.
    ASSERT_EQ(failing.messages().size(), 3);
    EXPECT_TRUE(failing.messages()[1].endsWith(u"数据不符合数据表的要求！"_s)) << failing.messages()[1].toStdString();
    EXPECT_TRUE(failing.messages()[2].endsWith(u"数据不符合数据表的要求！"_s)) << failing.messages()[2].toStdString();
    EXPECT_EQ(units(), before);
    EXPECT_EQ(length->currentIndex(), 1);
    EXPECT_EQ(GetCkUnitCodeLength(), 2);
    EXPECT_EQ(Column(db(), u"Select CsVal From SysCsTab Where Cs=9150 And CsN=101"_s), QStringList{u"2"_s});
}

// Types a subject into the chooser and checks which fields open, then what OK says to the values
// entered. Afterwards it covers the column kinds of a ledger condition and the controls the
// opening-balance chooser hides.
TEST_F(CkUnitsTest, SelectionDialogs)
{
    const auto open = [](CVkDlg& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); };
    const auto type = [](CVkDlg& dlg, int id, const QString& text) { dlg.GetDlgItemAs<QLineEdit>(id)->setText(text); };
    // The split being listed stays closed and the subject's other splits open. Listing 1802 by its
    // first project (kind 0) therefore opens the second: "0101" is 20101, refused because category
    // 2 carries quantities, and "01" is 201, refused because 20101 lies below it. Kind 1 on 1801
    // and kind 2 on 1805 ask for a split the subject does not have.
    const struct {
        int kind;  // 0..2 opening balances, 3 book condition
        const char* subject;
        const char* project1;
        const char* project2;
        const char* unit;
        bool firstOpen, secondOpen, unitOpen;
        const char16_t* message;  // empty: accepted
    } cases[] = {
        {0, "1802", "", "0101", "", false, true, false, u"第2项目按数量金额核算，不能用此种方式录入年初余额！!"},
        {0, "1802", "", "01", "", false, true, false, u"第2项目的科目应为某一最低级科目!"},
        {1, "1802", "0101", "", "", true, false, false, u""},
        {1, "1801", "", "", "01", false, false, true, u"该会计科目不按第2项目核算!"},
        {2, "1805", "0101", "", "", true, false, false, u"该会计科目不按单位或部门核算!"},
        {2, "1801", "", "", "", false, false, false, u""},
        {0, "1804", "", "", "09", false, false, true, u"应指定一个存在的单位或部门!"},
        {0, "1803", "", "", "", false, false, false, u"科目“1803”不是项目或单位核算科目！"},
        {3, "1803", "", "", "", false, false, false, u"科目“1803”不是项目或单位核算科目！"},
        {0, "", "", "", "", false, false, false, u"未指定会计科目！"},
        {3, "9999", "", "", "", false, false, false, u"科目“9999”不存在！"},
        {3, "1802", "", "", "", true, true, false, u""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CCkSelectDlg> dialog;
        // Kinds 0 to 2 share one dialog class with a different starting kind; the book condition
        // starts with no subject, no projects and months 05 to 03.
        if (c.kind < 3) {
            dialog = std::make_unique<CCkInitBalDlg>(c.kind, db());
        } else {
            const CCkKm none[2];
            dialog = std::make_unique<CCkBookCondDlg>(CZwSubt(1), none, CCkDw(), 0, u"05"_s, u"03"_s, db());
        }
        dialog->Create();
        // Entering the subject is what opens and closes the other fields, so it goes in first and
        // their state is checked before they are filled.
        type(*dialog, CCkSelectDlg::IDC_SUBJECT, QString::fromLatin1(c.subject));
        EXPECT_EQ(open(*dialog, CCkSelectDlg::IDC_PROJECT1), c.firstOpen) << c.kind << c.subject;
        EXPECT_EQ(open(*dialog, CCkSelectDlg::IDC_PROJECT2), c.secondOpen) << c.kind << c.subject;
        EXPECT_EQ(open(*dialog, CCkSelectDlg::IDC_UNIT), c.unitOpen) << c.kind << c.subject;
        type(*dialog, CCkSelectDlg::IDC_PROJECT1, QString::fromLatin1(c.project1));
        type(*dialog, CCkSelectDlg::IDC_PROJECT2, QString::fromLatin1(c.project2));
        type(*dialog, CCkSelectDlg::IDC_UNIT, QString::fromLatin1(c.unit));
        PromptScript prompts;
        dialog->SendCommand(IDOK);
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message}) << c.kind << c.subject;
        // After a refusal the result is still 0, since the dialog stays up for a correction.
        EXPECT_EQ(dialog->GetResult(), message.isEmpty() ? IDOK : 0) << c.kind << c.subject;
        if (!message.isEmpty())
            continue;
        if (c.kind == 1) {
            // The category digit is not typed: "0101" in the first project field becomes 00101.
            // The second project stays empty, as it is what will be listed.
            EXPECT_EQ(std::pair(dialog->projects[0].KNO, dialog->projects[1].KNO), std::pair(u"00101"_s, QString()));
        }
        if (c.kind == 3) {
            // The project digits alone stand for their categories; the months are taken reversed.
            EXPECT_EQ(std::pair(dialog->projects[0].KNO, dialog->projects[1].KNO), std::pair(u"0"_s, u"2"_s));
            EXPECT_EQ(std::pair(dialog->months[0], dialog->months[1]), std::pair(u"05"_s, u"03"_s));
        }
    }
    // The column kinds of a ledger condition: "(0)1.未命名" for an unnamed category, then the unit.
    CZwSubt subject(1);
    subject.LoadSplitSubject(u"1804"_s, db());
    const CCkKm none[2];
    CCkBookCondDlg condition(subject, none, CCkDw(), 1, u"01"_s, u"12"_s, db());
    // The column kind and the layout are set before Create, which fills the box and selects the
    // entry from them.
    condition.columnKind = 2;
    condition.multiColumn = 1;
    condition.Create();
    auto* kinds = condition.GetDlgItemAs<QComboBox>(CCkSelectDlg::IDC_KIND);
    // The number in brackets is the kind itself, not the place in the box. 1804 has no second
    // project, so kind 1 is missing and kind 2, the unit, stands at index 1; mapping kind to index
    // directly would miss it.
    ASSERT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->itemText(0), u"(0)1.未命名"_s);
    EXPECT_EQ(kinds->itemText(1), u"(2)单位"_s);
    EXPECT_EQ(kinds->currentIndex(), 1);
    EXPECT_TRUE(kinds->isEnabled());
    EXPECT_TRUE(condition.GetDlgItemAs<QCheckBox>(CCkSelectDlg::IDC_UNREVIEWED)->isChecked());
    // The kind of column matters to the multi-column layout alone, so switching that off closes
    // the box.
    condition.GetDlgItemAs<QCheckBox>(CCkSelectDlg::IDC_MULTI)->click();
    EXPECT_FALSE(kinds->isEnabled());
    // The opening-balance chooser hides the period and the layout.
    CCkInitBalDlg chooser(0, db());
    chooser.Create();
    // isHidden reports a control that was itself hidden, whereas isVisible would also be false for
    // a control in a window that is not on screen.
    for (int id : {CCkSelectDlg::IDC_FROM, CCkSelectDlg::IDC_TO, CCkSelectDlg::IDC_UNREVIEWED, CCkSelectDlg::IDC_MULTI})
        EXPECT_TRUE(chooser.GetDlgItem(id)->isHidden()) << id;
}

// Each command alternates between the chooser and the list: an accepted choice opens the list,
// closing the list brings the chooser back, and cancelling the chooser ends the command. That
// makes three boxes for one round.
TEST_F(CkUnitsTest, OpeningBalancesLoopUntilTheChooserIsCancelled)
{
    const struct {
        int command;
        const char* subject;
        std::uint32_t list;
    } cases[] = {{ID_SPLIT_OPENING_UNIT, "1801", 957u}, {ID_SPLIT_OPENING_FIRST, "1805", 955u}};
    for (const auto& c : cases) {
        VkModalScript modal;
        modal.then([&](CVkDlg& chooser) {
            chooser.GetDlgItemAs<QLineEdit>(CCkSelectDlg::IDC_SUBJECT)->setText(QString::fromLatin1(c.subject));
            chooser.SendCommand(IDOK);
        });
        modal.then([&](CVkDlg& list) {
            // The cast gives null when the box shown is the project subjects' list, and that
            // decides which set of checks applies.
            if (auto* units = list.GetDlgItemAs<CCkDwListCtrl>(CCkDwListDlg::IDC_LIST)) {
                EXPECT_EQ(units->subject, u"1801"_s);
                EXPECT_EQ(units->balanceKind, 2);
                EXPECT_EQ(list.GetDlgItemAs<QLabel>(CCkDwListDlg::IDC_TOTAL)->text(), u"年初余额合计：平"_s);
            } else {
                // Reached for template 955, which is checked after the command, so the box is
                // known to be the project list here.
                auto& projects = static_cast<CCkKmListDlg&>(list);
                EXPECT_EQ(projects.m_nOpeningMode, 0);
                EXPECT_EQ(projects.m_strSplitSubject, u"1805"_s);
                EXPECT_EQ(projects.GetCategory(), 0);
            }
            list.SendCommand(IDCANCEL);
        });
        modal.cancel();
        CCmdUI ui(c.command);
        // With a CCmdUI the call just sets the enabled state. It opens no box, so the scripted
        // steps are still waiting for the call with nullptr, which runs the command.
        EXPECT_TRUE(OnSplitUnitCommand(c.command, &ui));
        EXPECT_TRUE(ui.m_bEnabled);
        EXPECT_TRUE(OnSplitUnitCommand(c.command, nullptr));
        ASSERT_EQ(modal.shown().size(), 3u) << c.command;
        EXPECT_EQ(modal.shown()[0].templateId, 959u);
        EXPECT_EQ(modal.shown()[1].templateId, c.list);
        EXPECT_EQ(modal.shown()[2].templateId, 959u);
    }
}

// Shows by month which units have reported in, deletes a month and a whole year, reads a unit's
// own file in, and checks that the chosen month survives closing. The steps depend on each other
// through the reported-in lines that are left.
TEST_F(CkUnitsTest, ReportedDataManager)
{
    const auto rows = [](CCkReportedDataDlg& dlg) { return ListRows(*dlg.GetList(), 3); };
    const auto enabled = [](CCkReportedDataDlg& dlg, int id) { return dlg.GetList()->IsCommandEnabled(id); };
    // Unit 02 reads its own year file beside ours: one reviewed line of month 02.
    {
        // The block closes the unit's file before the dialog reads it.
        JetDb unitFile;
        unitFile.Create(dir.file(u"U2/2007.rwd"_s));
        app.CreateSystemTables(unitFile);
        app.InsertSystemDefaults(unitFile, 2007);
        AddLine(unitFile, "0", "", "02", "0001", 40);
    }
    CCkReportedDataDlg dialog(db());
    dialog.Create();
    auto* month = dialog.GetDlgItemAs<QComboBox>(CCkReportedDataDlg::IDC_MONTH);
    // No month has been stored yet, so the dialog starts with the current one; the index counts
    // from 0.
    EXPECT_EQ(month->currentIndex(), QDate::currentDate().month() - 1);
    const struct {
        int index;
        QStringList rows;
    } months[] = {{0, {u"01|甲|√"_s, u"02|乙|"_s}}, {1, {u"01|甲|"_s, u"02|乙|"_s}}, {2, {u"01|甲|√"_s, u"02|乙|√"_s}}};
    // The mark follows the fixture's reported-in lines: unit 01 has months 01 and 03, unit 02 has
    // 03. Month 02 is empty for both, although unit 02's own file has a line there, because that
    // file has not been read in.
    for (const auto& m : months) {
        month->setCurrentIndex(m.index);
        dialog.OnMonthChosen();
        EXPECT_EQ(rows(dialog), m.rows) << m.index;
    }
    // Without a month neither delete command is open, the one for the year included. Reading in
    // does not depend on the month, just on a selected unit having a location.
    month->setCurrentIndex(-1);
    dialog.OnMonthChosen();
    dialog.GetList()->SelectCodes({u"01"_s});
    EXPECT_FALSE(enabled(dialog, ID_REPORTED_DELETE_MONTH));
    EXPECT_FALSE(enabled(dialog, ID_REPORTED_DELETE_YEAR));
    EXPECT_FALSE(enabled(dialog, ID_REPORTED_READ_IN));  // 01 has no location
    dialog.GetList()->SelectCodes({u"01"_s, u"02"_s});
    // One unit with a location is enough to open the command, although 01 in the same selection
    // has none.
    EXPECT_TRUE(enabled(dialog, ID_REPORTED_READ_IN));

    month->setCurrentIndex(2);
    dialog.OnMonthChosen();
    dialog.GetList()->SelectCodes({u"01"_s});
    {
        PromptScript prompts;
        // The answers are used in order: the first delete is declined and must leave all three
        // lines, the second goes through.
        prompts.answer(IDNO).answer(IDYES);
        dialog.GetList()->SendCommand(ID_REPORTED_DELETE_MONTH);
        EXPECT_EQ(reported(), (QStringList{u"0101"_s, u"0103"_s, u"0203"_s}));
        dialog.GetList()->SendCommand(ID_REPORTED_DELETE_MONTH);
        EXPECT_EQ(prompts.messages(), (QStringList{u"真的要删除被选择单位03月的报入数据吗？"_s,
                                                   u"真的要删除被选择单位03月的报入数据吗？"_s, u"数据删除完毕！"_s}));
    }
    EXPECT_EQ(reported(), (QStringList{u"0101"_s, u"0203"_s}));
    EXPECT_EQ(rows(dialog), (QStringList{u"01|甲|"_s, u"02|乙|√"_s}));
    EXPECT_EQ(dialog.GetList()->SelectedCodes(), QStringList{u"01"_s});
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        // Deleting by year ignores the month shown: the line of month 01 goes while the box stands
        // at 03. Unit 02 is not selected and keeps its line.
        dialog.GetList()->SendCommand(ID_REPORTED_DELETE_YEAR);
        EXPECT_EQ(prompts.messages().value(0), u"真的要删除被选择单位全年的报入数据吗？"_s);
    }
    EXPECT_EQ(reported(), QStringList{u"0203"_s});
    // The own opening line of unit 01 must survive both deletes, which concern reported-in lines.
    EXPECT_EQ(Column(db(), u"Select Count(*) From PM Where JC='0'"_s), QStringList{u"1"_s});

    // Read in: 01 has no location and is passed over; 02's lines become its year file's totals.
    dialog.GetList()->SelectCodes({u"01"_s, u"02"_s});
    {
        PromptScript prompts;
        dialog.GetList()->SendCommand(ID_REPORTED_READ_IN);
        EXPECT_EQ(prompts.messages(), QStringList{u"数据汇入完毕！"_s});
    }
    // The earlier 0203 is gone: reading in replaces what the unit had reported, so reading twice
    // cannot count its amounts twice.
    EXPECT_EQ(reported(), QStringList{u"0202"_s});
    EXPECT_EQ(dialog.GetList()->SelectedCodes(), (QStringList{u"01"_s, u"02"_s}));

    // Closing keeps the month, which the next dialog shows.
    month->setCurrentIndex(1);
    dialog.OnMonthChosen();
    EXPECT_EQ(rows(dialog), (QStringList{u"01|甲|"_s, u"02|乙|√"_s}));
    // OK does not end this dialog; it closes by IDCANCEL, which is also when the month is stored.
    dialog.SendCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), 0);
    dialog.SendCommand(IDCANCEL);
    CCkReportedDataDlg again(db());
    again.Create();
    EXPECT_EQ(again.GetDlgItemAs<QComboBox>(CCkReportedDataDlg::IDC_MONTH)->currentIndex(), 1);
    // The month is stored with two digits and counts from 1, so index 1 is written as "02".
    EXPECT_EQ(Column(db(), u"Select CsVal From SysCsTab Where Cs=9152 And CsN=1000"_s), QStringList{u"02"_s});
}

// A file another operator holds, met by a command of the units' and project subjects' dialogs
// or by a choice in one of their boxes: the busy message with 重试 and 取消, never a plain
// message or the engine's text; 取消 leaves things as they were, and 重试 once he is done does
// the work.
TEST_F(CkUnitsTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    const BusyWaitTimings timings(150, OtherOperatorWaitDelay(), &db());
    app.GetYearFile().m_strRights = u"0111"_s;
    const QString yearPath = db().GetName();
    // Binds the year file's path, so the check can be passed to count_if as a condition on the
    // text alone.
    const auto busy = [&](const QString& text) { return IsBusyMessage(text, yearPath); };
    const QString unitPath = dir.file(u"U2/2007.rwd"_s);
    {
        JetDb unitFile;
        unitFile.Create(unitPath);
        app.CreateSystemTables(unitFile);
        app.InsertSystemDefaults(unitFile, 2007);
        AddLine(unitFile, "0", "", "02", "0001", 40);
    }
    // What the file held before each case.
    QStringList unitsBefore, reportedBefore;
    // Shared between the case that takes the lock and the answer to the busy message that releases
    // it, so it lives outside both.
    std::unique_ptr<OtherOperatorLock> held;
    // Remembered separately because the answer 重试 has already released the lock by the time the
    // loop checks that there was one.
    bool wasHeld = false;
    const auto hold = [&](const QString& path) {
        held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        wasHeld = held->held();
    };

    // Each case takes the lock as late as possible, after its dialog has been built and filled, so
    // that the command is the first to meet the held file. The functions capture by reference and
    // so see the state saved just before their own run.
    const struct {
        const char* name;
        std::function<void()> run;    // calls hold() just before the command
        std::function<void()> after;  // what is left: the work done after 重试, nothing after 取消
        bool retry = false;           // 重试 once the other has let go, else 取消
        std::vector<int> asked = {};  // answers to what the command asks before it meets the file
    } cases[] = {
        {"部门或单位: 确认",
         [&] {
             VkModalScript modal;
             modal.then([&](CVkDlg& unit) {
                 unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_CODE)->setText(u"3"_s);
                 unit.GetDlgItemAs<QLineEdit>(CCkDwDlg::IDC_NAME)->setText(u"丙"_s);
                 // Taken inside the step, since opening the box reads the year file for the
                 // proposed code.
                 hold(yearPath);
                 unit.SendCommand(IDOK);
             });
             CCkDwDlg dialog(1, QString(), db());
             EXPECT_EQ(dialog.DoModal(), IDOK);
         },
         [&] { EXPECT_EQ(units(), unitsBefore + QStringList{u"03 丙"_s}); }, true},
        {"部门或单位列表: 代码长度",
         [&] {
             CCkDwListDlg dialog(0, QString(), db());
             dialog.Create();
             auto* length = dialog.GetDlgItemAs<QComboBox>(CCkDwListDlg::IDC_LENGTH);
             length->setCurrentIndex(2);
             hold(yearPath);
             // The signal is emitted to go through the dialog's own connection, as a choice by the
             // operator would; setCurrentIndex alone would not trigger it.
             emit length->activated(2);
             EXPECT_EQ(length->currentIndex(), 1);
         },
         [&] {
             EXPECT_EQ(units(), unitsBefore);
             EXPECT_EQ(GetCkUnitCodeLength(), 2);
         },
         false, {IDYES}},
        {"报入数据管理: 汇入",
         [&] {
             CCkReportedDataDlg dialog(db());
             dialog.Create();
             dialog.GetList()->SelectCodes({u"02"_s});
             // Here the unit's own file is held and the year file stays free. After 重试 the read-in
             // finishes and unit 02's month 03 gives way to month 02.
             hold(unitPath);
             dialog.GetList()->SendCommand(ID_REPORTED_READ_IN);
         },
         [&] { EXPECT_EQ(reported(), (QStringList{u"0101"_s, u"0103"_s, u"0202"_s})); }, true},
        {"报入数据管理: 选择月份",
         [&] {
             CCkReportedDataDlg dialog(db());
             dialog.Create();
             auto* month = dialog.GetDlgItemAs<QComboBox>(CCkReportedDataDlg::IDC_MONTH);
             month->setCurrentIndex(2);
             hold(yearPath);
             emit month->activated(2);
         },
         [&] { EXPECT_EQ(reported(), reportedBefore); }},
        {"报入数据管理: 关闭",
         [&] {
             CCkReportedDataDlg dialog(db());
             dialog.Create();
             hold(yearPath);
             // Closing stores the month and so writes to the held file. 取消 gives up the storing
             // but not the closing, so the operator is not shut in by another's lock.
             dialog.SendCommand(IDCANCEL);
             EXPECT_EQ(dialog.GetResult(), IDCANCEL) << "the dialog stayed open";
         },
         [&] { EXPECT_TRUE(Column(db(), u"Select CsVal From SysCsTab Where Cs=9152 And CsN=1000"_s).isEmpty()); }},
        {"项目科目列表: 代码长度",
         [&] {
             CCkKmListDlg dialog(db(), 0, u"0"_s, true);
             dialog.Create();
             hold(yearPath);
             emit dialog.GetDlgItemAs<QComboBox>(CCkKmListDlg::IDC_LEVEL_LENGTH)->activated(3);
         },
         [&] {
             // The level length and the codes must both be unchanged; one without the other would
             // leave codes that can no longer be split into levels.
             EXPECT_EQ(GetCkLevelLength(0, 0), 2);
             EXPECT_EQ(Column(db(), u"Select KNO From PRG Where KNO Like '0*' Order By KNO"_s),
                       (QStringList{u"001"_s, u"00101"_s, u"00102"_s}));
         },
         false, {IDYES}},
        {"项目科目: 确认",
         [&] {
             VkModalScript modal;
             modal.then([&](CVkDlg& subject) {
                 subject.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_CODE)->setText(u"03"_s);
                 subject.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_NAME)->setText(u"新项目"_s);
                 hold(yearPath);
                 subject.SendCommand(IDOK);
             });
             // The box works within category 0, so the typed code 03 is stored as 003.
             CCkKmDlg dialog(db(), 0, QString(), QString(), true);
             EXPECT_EQ(dialog.DoModal(), IDOK);
         },
         [&] { EXPECT_EQ(Column(db(), u"Select NA From PRG Where KNO='003'"_s), QStringList{u"新项目"_s}); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wasHeld = false;
        // Taken before the lock, while the file can still be read.
        unitsBefore = units();
        reportedBefore = reported();
        PromptScript prompts;
        // Questions the command asks first are answered first, so the answer to the busy message
        // must be queued behind them.
        for (int answer : c.asked)
            prompts.answer(answer);
        if (c.retry)
            prompts.answer(IDRETRY, [&] { held.reset(); });
        else
            prompts.answer(IDCANCEL);
        c.run();
        // Without a real lock the command would simply succeed and the case would prove nothing.
        EXPECT_TRUE(wasHeld) << "the file was never held";
        // Released before the after step, which has to read the file itself; the pending events
        // are then run so that late messages are counted too.
        held.reset();
        QCoreApplication::processEvents();
        const size_t asked = c.asked.size();
        // The busy message comes right after the questions, so asked is its index; the assertion
        // keeps that index in range.
        ASSERT_GT(prompts.shown().size(), asked);
        EXPECT_TRUE(busy(prompts.shown()[asked].text)) << prompts.shown()[asked].text.toStdString();
        EXPECT_EQ(prompts.shown()[asked].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        // Whatever follows (a command's closing word after 重试) is no second word of the file.
        const QStringList messages = prompts.messages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), busy), 1) << messages.join(u" / ").toStdString();
        // An unused answer would mean that an expected message never came.
        EXPECT_EQ(prompts.pending(), 0);
        ExpectNoEngineText(prompts.messages());
        // A cancelled command must not leave a transaction open, or the next case would run inside
        // it.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        c.after();
    }
}

} // namespace
