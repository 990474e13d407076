// Split settings of ledger subjects: the candidate checks, enabling, changing and freeing,
// and the two dialogs of "设置核算模式".
#include "ledger/LedgerTestSupport.h"

#include "platform/Prompt.h"
#include "split/CkKm.h"
#include "split/CkModeDlg.h"
#include "split/CkType.h"
#include "ui/VkListCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Subjects: 1801 free; 1802 with a child 1802-01; 1803 used by another subsystem; 1804 with
// a voucher line on it; 1805 a split subject with split lines; 1806 a split subject without;
// 1807 with a line on a descendant code only.
class SplitSettingsTest : public LedgerAppTest {
protected:
    // Each test starts from a fresh year file with these subjects, so a test may change rows
    // freely. The codes are chosen so that each reason for refusing a split has a subject that
    // meets it.
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb& db) {
            const struct {
                const char* code;
                const char16_t* name;
                const char* op;
                const char* k0;
                const char* k1;
                const char* dw;
                int dlf;
            } subjects[] = {{"18", u"项目", "0", "", "", "", 1},         {"1801", u"甲", "0", "", "", "", 1},
                            {"1802", u"乙", "0", "", "", "", 1},         {"1802-01", u"乙一", "0", "", "", "", 1},
                            {"1803", u"丙", "1", "", "", "", 1},         {"1804", u"丁", "0", "", "", "", 1},
                            {"1805", u"戊", "a", "0", "2", "1", -1},     {"1806", u"己", "A", "3", "", "", 0},
                            {"1807", u"庚", "0", "", "", "", 1}};
            // The side goes into DLF as 1 for debit and -1 for credit; 1806 has 0, which the list
            // shows as a debit. 1805 and 1806 differ in the case of OP ("a" and "A"), and both
            // must load as split subjects.
            for (const auto& s : subjects)
                db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                           u"Values(?,?,1,?,'0','','',?,0,?,?,?)"_s,
                           {QString::fromLatin1(s.code), QString::fromUtf16(s.name), QString::fromLatin1(s.op),
                            std::int64_t(s.dlf), QString::fromLatin1(s.k0), QString::fromLatin1(s.k1),
                            QString::fromLatin1(s.dw)},
                           dbFailOnError);
            // 1807-01 has a voucher line but no SUBT row. So 1807 still passes as a lowest-level
            // subject and is refused for the amounts below it, not for having a child.
            for (const char* code : {"1804", "1807-01"})
                db.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO) "
                           u"Values('20070101','',1,'',?,1,5,0,'4','01','101')"_s,
                           {QString::fromLatin1(code)}, dbFailOnError);
            // This one line in PM is what locks 1805: its categories and unit can no longer change
            // and it can't be freed. 1806 has none, so the same calls succeed there.
            db.Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                       u"Values('20070115','0001',1,'','1805','001','201','001',1,5,0,'0','01','101','0','0','0')"_s,
                       dbFailOnError);
            // The second argument marks a category kept by quantity. Categories 0 and 1 have it
            // and 2 has not, so 0 with 1 is refused as a pair while 0 with 2 is accepted.
            // Categories 3 to 9 stay without a name.
            CCkKm::SaveProjectInfo(0, 1, u"工程"_s, db);
            CCkKm::SaveProjectInfo(1, 1, u"产品"_s, db);
            CCkKm::SaveProjectInfo(2, 0, u"部门"_s, db);
        });
    }
    QString settings(const QString& code)
    {
        JetRecordset rs = db().OpenRecordset(u"Select OP,K0,K1,DW,DLF From SUBT Where KNO=?"_s, {code});
        return rs.isEOF() ? u"<none>"_s
                          : QStringList{rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3), rs.getText(4)}.join(
                                u'|');
    }
    // Builds the wanted settings in memory only, as a dialog would hand them over. Name and OP are
    // not set; the calls under test write OP themselves.
    static CZwSubt subject(const QString& code, const char* k0, const char* k1, const char* dw, int dlf)
    {
        CZwSubt s(1);
        s.Code() = code;
        s.Text(CZwSubt::K0) = QString::fromLatin1(k0);
        s.Text(CZwSubt::K1) = QString::fromLatin1(k1);
        s.Text(CZwSubt::DW) = QString::fromLatin1(dw);
        s.Long(CZwSubt::DLF) = dlf;
        return s;
    }
};

TEST_F(SplitSettingsTest, CandidateChecksInOrderAndEnabling)
{
    // The order of the checks shows in 1805: it is already split and also has split lines, yet the
    // message is the one for a subject in use. That check must therefore come before the one for
    // amounts.
    const struct {
        const char* code;
        const char16_t* message;
    } cases[] = {{"1899", u"对应会计科目不存在！"},
                 {"1802", u"对应会计科目不是最低级明细科目！"},
                 {"1803", u"对应会计科目已被作它用或已按项目或单位核算！"},
                 {"1805", u"对应会计科目已被作它用或已按项目或单位核算！"},
                 {"1804", u"对应会计科目已有余额或发生额！"},
                 {"1807", u"对应会计科目已有余额或发生额！"},
                 {"1801", u""}};
    for (const auto& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        const QString before = settings(code);
        // The side asked for is -1 while 1801 is stored with 1, so the result below also proves
        // that enabling writes the side.
        CZwSubt s = subject(code, "1", "", "1", -1);
        QString message;
        // An empty message marks the accepted case: its first character is the terminating zero,
        // so 1 is expected, otherwise 0.
        EXPECT_EQ(s.CheckSplitCandidate(message, db()), *c.message ? 0 : 1) << c.code;
        EXPECT_EQ(message, QString::fromUtf16(c.message)) << c.code;
        // The check hands its text back through the argument, while enabling shows it as a prompt.
        // A new script per case keeps the prompts of earlier cases out of the comparison.
        PromptScript script;
        EXPECT_EQ(s.EnableSplitAccounting(db()), *c.message ? 0 : 1) << c.code;
        if (*c.message) {
            EXPECT_EQ(script.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(settings(code), before) << c.code;  // nothing stored
        }
    }
    EXPECT_EQ(settings(u"1801"_s), u"a|1||1|-1"_s);
    // A subject with split lines but free again can still not be split: its lines stay.
    db().Execute(u"Update SUBT Set OP='0' Where KNO='1805'"_s, dbFailOnError);
    QString message;
    // Only OP was reset, so the line in PM still counts. The text begins with 此科目 here, unlike the
    // 对应会计科目 of the voucher lines in P0, which tells the two refusals apart.
    EXPECT_EQ(subject(u"1805"_s, "1", "", "", 1).CheckSplitCandidate(message, db()), 0);
    EXPECT_EQ(message, u"此科目已有余额或发生额！"_s);
}

TEST_F(SplitSettingsTest, ChangeAndFree)
{
    // Holds the settings as stored before the change, for comparison with the wanted ones. It is
    // not reloaded after the first change: its side is then out of date, but its categories and
    // unit still match the row.
    CZwSubt previous(1);
    ASSERT_EQ(previous.LoadSplitSubject(u"1805"_s, db()), 1);
    EXPECT_EQ(previous.Name(), u"戊"_s);
    PromptScript script;
    // With split lines only the side may change.
    EXPECT_EQ(subject(u"1805"_s, "0", "2", "1", 1).ChangeSplitAccounting(previous, db()), 1);
    EXPECT_EQ(settings(u"1805"_s), u"a|0|2|1|1"_s);
    // Dropping the second category (0 and 2 become 0 alone) is more than a change of side, so the
    // split line blocks it and the row keeps the side stored just before.
    EXPECT_EQ(subject(u"1805"_s, "0", "", "1", 1).ChangeSplitAccounting(previous, db()), 0);
    EXPECT_EQ(settings(u"1805"_s), u"a|0|2|1|1"_s);
    EXPECT_EQ(subject(u"1805"_s, "", "", "", 1).DisableSplitAccounting(db()), 0);
    EXPECT_EQ(settings(u"1805"_s), u"a|0|2|1|1"_s);
    // Two refusals, one prompt each: the change and the release. The accepted change of side
    // prompts nothing.
    EXPECT_EQ(script.messages(), QStringList(2, u"此科目已有余额或发生额！"_s));
    // Without lines a change and the release go through; the side stays.
    CZwSubt free(1);
    ASSERT_EQ(free.LoadSplitSubject(u"1806"_s, db()), 1);
    // The stored "A" comes back as "a": a change writes the mark anew along with the categories
    // and the side.
    EXPECT_EQ(subject(u"1806"_s, "1", "4", "", -1).ChangeSplitAccounting(free, db()), 1);
    EXPECT_EQ(settings(u"1806"_s), u"a|1|4||-1"_s);
    // The object passed in says side 1, but the row keeps -1: freeing resets OP to 0 and empties
    // the categories and unit without touching DLF.
    EXPECT_EQ(subject(u"1806"_s, "", "", "", 1).DisableSplitAccounting(db()), 1);
    EXPECT_EQ(settings(u"1806"_s), u"0||||-1"_s);
    // Loading gives 0 both for a subject that exists but is no longer split and for a code that
    // has no row.
    EXPECT_EQ(free.LoadSplitSubject(u"1806"_s, db()), 0);
    EXPECT_EQ(free.LoadSplitSubject(u"1899"_s, db()), 0);
    // A lower-level split subject carries the names of its levels.
    db().Execute(u"Update SUBT Set OP='a' Where KNO='1802-01'"_s, dbFailOnError);
    ASSERT_EQ(free.LoadSplitSubject(u"1802-01"_s, db()), 1);
    EXPECT_EQ(free.Name(), u"乙/乙一"_s);
}

// Runs dialog 953 on 1801 (new) with the controls set, and gives back what it stored and said.
struct ModeCase {
    // Positions in the two combo boxes, not category numbers: 0 is the blank entry and n stands
    // for category n-1.
    int first, second;
    bool unit;
    bool credit;
    const char* stored;      // OP|K0|K1|DW|DLF after OK, or the settings left
    const char16_t* message; // empty: accepted
};

TEST_F(SplitSettingsTest, ModeDialogOrdersAndChecksTheCategories)
{
    // Positions 4 and 2 mean categories 3 and 1, stored as K0=1 and K1=3. Position 3 in the second
    // box alone means category 2, which moves up into K0. Positions 1 and 2 are categories 0 and
    // 1, both kept by quantity, hence the refusal.
    const ModeCase cases[] = {
        {4, 2, false, false, "a|1|3||1", u""},                    // categories 3 and 1 ordered
        {0, 3, true, true, "a|2||1|-1", u""},                     // the second combo alone
        {0, 0, true, false, "a|||1|1", u""},                      // unit only
        {3, 3, false, false, "0||||1", u"核算方式中两组项目应不同！"},
        {0, 0, false, false, "0||||1", u"核算方式应至少选一！"},
        {1, 2, false, false, "0||||1", u"两个核算项目中只能有一个是按数量金额核算的！"},
        {1, 3, false, false, "a|0|2||1", u""},                    // one quantity category
    };
    for (const ModeCase& c : cases) {
        // An accepted case leaves 1801 split, and the next one would then be refused as a subject
        // in use. The row is put back to free, side 1, before each case.
        db().Execute(u"Update SUBT Set OP='0',K0='',K1='',DW='',DLF=1 Where KNO='1801'"_s, dbFailOnError);
        PromptScript prompts;
        VkModalScript modal;
        int result = -1;
        // The handler is queued before the dialog exists and runs while DoModal is waiting, so it
        // has to be registered first.
        modal.then([&](CVkDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle(), u"将某一会计科目指定成分项目或单位核算..."_s);
            auto* first = dlg.GetDlgItemAs<QComboBox>(CCkModeDlg::IDC_FIRST);
            // The blank entry plus the ten digits 0 to 9; a category without a name shows its bare
            // digit.
            ASSERT_EQ(first->count(), 11);
            EXPECT_EQ(first->itemText(0), QString());
            EXPECT_EQ(first->itemText(1), u"0工程"_s);
            EXPECT_EQ(first->itemText(10), u"9"_s);
            // Nothing chosen for the operator: ticking 单位 alone gives a unit-only mode.
            EXPECT_EQ(first->currentIndex(), 0);
            first->setCurrentIndex(c.first);
            dlg.GetDlgItemAs<QComboBox>(CCkModeDlg::IDC_SECOND)->setCurrentIndex(c.second);
            dlg.GetDlgItemAs<QCheckBox>(CCkModeDlg::IDC_UNIT)->setChecked(c.unit);
            dlg.GetDlgItemAs<QRadioButton>(c.credit ? CCkModeDlg::IDC_CREDIT : CCkModeDlg::IDC_DEBIT)->setChecked(true);
            EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(CCkModeDlg::IDC_NAME)->text(), u"甲"_s);
            dlg.SendCommand(IDOK);
        });
        CCkModeDlg dialog(1, u"1801"_s, db());
        result = dialog.DoModal();
        const QString message = QString::fromUtf16(c.message);
        // After a refused OK the handler sends nothing more, and the dialog must not report IDOK.
        EXPECT_EQ(result, message.isEmpty() ? IDOK : IDCANCEL) << c.stored;
        EXPECT_EQ(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        EXPECT_EQ(settings(u"1801"_s), QString::fromLatin1(c.stored));
    }
    // An empty account is refused before anything else.
    PromptScript prompts;
    VkModalScript modal;
    // 1801 is still split from the last case above, yet the only prompt is the one for the missing
    // account. Clearing the code must also empty the name at once, before OK is sent.
    modal.then([](CVkDlg& dlg) {
        dlg.GetDlgItemAs<QLineEdit>(CCkModeDlg::IDC_ACCOUNT)->clear();
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(CCkModeDlg::IDC_NAME)->text(), QString());
        dlg.SendCommand(IDOK);
    });
    CCkModeDlg dialog(1, u"1801"_s, db());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"应指定一个存在的会计科目！"_s});
}

TEST_F(SplitSettingsTest, ModifyModeShowsTheStoredSettings)
{
    PromptScript prompts;
    VkModalScript modal;
    modal.then([](CVkDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"修改核算模式..."_s);
        EXPECT_FALSE(dlg.GetDlgItem(CCkModeDlg::IDC_ACCOUNT)->isEnabled());
        // Stored categories 0 and 2 appear at positions 1 and 3, because the blank entry comes
        // first.
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(CCkModeDlg::IDC_FIRST)->currentIndex(), 1);
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(CCkModeDlg::IDC_SECOND)->currentIndex(), 3);
        EXPECT_TRUE(dlg.GetDlgItemAs<QCheckBox>(CCkModeDlg::IDC_UNIT)->isChecked());
        EXPECT_TRUE(dlg.GetDlgItemAs<QRadioButton>(CCkModeDlg::IDC_CREDIT)->isChecked());
        // The side alone changes, split lines or not.
        dlg.GetDlgItemAs<QRadioButton>(CCkModeDlg::IDC_DEBIT)->setChecked(true);
        dlg.SendCommand(IDOK);
    });
    // The first argument picks the mode: 0 changes an existing split subject and locks its account
    // field, 1 sets up a new one.
    CCkModeDlg dialog(0, u"1805"_s, db());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(settings(u"1805"_s), u"a|0|2|1|1"_s);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(SplitSettingsTest, ModeDialogsAnswerWithTheirOwnChineseButtons)
{
    PromptScript prompts;
    // Shared by both dialogs. It looks at the buttons while the dialog is open, since visibility
    // and width mean something only then, and finally cancels so that DoModal returns.
    const auto checkButtons = [](CVkDlg& dlg) {
        for (const auto& [id, text] : {std::pair{int(IDOK), u"确定"_s}, std::pair{int(IDCANCEL), u"取消"_s}}) {
            auto* button = dlg.GetDlgItemAs<QPushButton>(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_EQ(button->text(), text);
            EXPECT_TRUE(button->isVisible()) << id;
            EXPECT_GT(button->width(), 0) << id;
        }
        dlg.SendCommand(IDCANCEL);
    };
    {
        // The inner block ends the first script before the second one is created, so the two never
        // overlap.
        VkModalScript modal;
        modal.then(checkButtons);
        CCkModeDlg dialog(1, u"1801"_s, db());
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    VkModalScript modal;
    modal.then(checkButtons);
    CCkModeListDlg dialog(0, QString(), db());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(SplitSettingsTest, TheListOfSplitSubjects)
{
    // Category 7 was given no name in SetUp, which lets the second row show the fallback to the
    // bare number.
    db().Execute(u"Update SUBT Set K0='7' Where KNO='1806'"_s, dbFailOnError);
    PromptScript prompts;
    VkModalScript modal;
    modal.then([&](CVkDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"设置核算模式"_s);
        auto* list = dlg.GetDlgItemAs<CCkModeListCtrl>(CCkModeListDlg::IDC_LIST);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetItemCount(), 2);
        const QStringList first{list->GetItemText(0, 0), list->GetItemText(0, 1), list->GetItemText(0, 2),
                                list->GetItemText(0, 3)};
        // The mode text joins digit and name of each category with ×, then adds 单位 when the unit
        // is set: 0工程, 2部门, 单位. Side -1 reads 贷.
        EXPECT_EQ(first, (QStringList{u"1805"_s, u"戊"_s, u"0工程×2部门×单位"_s, u"贷"_s}));
        // A category without a name shows its number; side 0 is a debit.
        EXPECT_EQ(list->GetItemText(1, 2), u"7"_s);
        EXPECT_EQ(list->GetItemText(1, 3), u"借"_s);
        // The code passed to the constructor decides which row is selected on opening.
        EXPECT_EQ(list->SelectedCode(), u"1806"_s);
        for (int id : {VkCmd::Copy, VkCmd::Cut, VkCmd::Paste})
            EXPECT_FALSE(list->IsCommandAllowed(id)) << id;
        // Freeing a subject with split lines is refused and its row stays.
        list->SelectOnly(0);
        list->OnDelete();
        EXPECT_EQ(list->GetItemCount(), 2);
        // The last row freed: the row before it is selected.
        list->SelectOnly(1);
        list->OnDelete();
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->SelectedCode(), u"1805"_s);
        dlg.SendCommand(IDCANCEL);
    });
    CCkModeListDlg dialog(0, u"1806"_s, db());
    dialog.DoModal();
    // One prompt only, from the refused release of 1805; freeing 1806 goes through silently and
    // keeps its side 0.
    EXPECT_EQ(prompts.messages(), QStringList{u"此科目已有余额或发生额！"_s});
    EXPECT_EQ(settings(u"1806"_s), u"0||||0"_s);
    EXPECT_EQ(settings(u"1805"_s), u"a|0|2|1|-1"_s);
}

// 设置核算模式 kept for changes: 确定 closes it, once; Enter in the list changes the selected
// subject's mode (修改核算模式) and leaves the list open.
TEST_F(SplitSettingsTest, OkClosesTheListAndEnterInTheListModifies)
{
    PromptScript prompts;
    QStringList opened;
    VkModalScript modal;
    modal.then([&](CVkDlg& dlg) {
        auto* list = dlg.GetDlgItemAs<CCkModeListCtrl>(CCkModeListDlg::IDC_LIST);
        ASSERT_TRUE(list);
        // The focus decides what IDOK means: with the list focused it opens the change dialog for
        // the selected row, with the button focused it closes the list.
        list->setFocus();
        list->SelectOnly(0);
        dlg.SendCommand(IDOK);  // as Enter reaching the dialog from the list
        EXPECT_TRUE(dlg.isVisible());
        auto* ok = dlg.GetDlgItemAs<QPushButton>(IDOK);
        ok->setFocus();
        ok->click();
    });
    // Runs nested inside the first handler, during its SendCommand(IDOK). Cancelling here returns
    // control to that handler, which then finds the list still open.
    modal.then([&](CVkDlg& dlg) {
        opened << dlg.windowTitle();
        dlg.SendCommand(IDCANCEL);
    });
    CCkModeListDlg dialog(0, QString(), db());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Exactly one title shows that the click on 确定 did not open the change dialog a second time.
    EXPECT_EQ(opened, QStringList{u"修改核算模式..."_s});
    EXPECT_EQ(modal.pending(), 0);
}

TEST_F(SplitSettingsTest, PickingASplitSubject)
{
    // With 1801 split as well, the list has three rows: 1801, 1805 and 1806. Row 1 is therefore
    // 1805.
    db().Execute(u"Update SUBT Set OP='a',K0='1' Where KNO='1801'"_s, dbFailOnError);
    VkModalScript modal;
    // Picking needs exactly one selected row; none or two must not end the dialog with IDOK.
    const struct {
        QList<int> rows;
        bool picked;
    } cases[] = {{{}, false}, {{0, 2}, false}, {{1}, true}};
    for (const auto& c : cases) {
        modal.then([&](CVkDlg& dlg) {
            auto* list = dlg.GetDlgItemAs<CCkModeListCtrl>(CCkModeListDlg::IDC_LIST);
            // Drops whatever selection the dialog opened with, so that only the rows of the case
            // count.
            list->ClearSelection();
            for (int row : c.rows)
                list->SetItemSelected(row, true);
            dlg.SendCommand(IDOK);
        });
        CCkModeListDlg dialog(1, QString(), db());
        EXPECT_EQ(dialog.DoModal(), c.picked ? IDOK : IDCANCEL) << c.rows.size();
        if (c.picked) {
            // The picked subject is read from the dialog after it has closed, and it carries the
            // stored name and side, not just the code.
            EXPECT_EQ(dialog.m_subject.Code(), u"1805"_s);
            EXPECT_EQ(dialog.m_subject.Name(), u"戊"_s);
            EXPECT_EQ(dialog.m_subject.Long(CZwSubt::DLF), -1);
        }
    }
}

} // namespace
