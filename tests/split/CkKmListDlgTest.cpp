// The project subject list (dialog 955) and the project subject dialog (956): levels and
// their lengths, the opening-balance mode, paste, rights, codes and linked opening inputs.
#include "ledger/LedgerTestSupport.h"

#include "data/SysCsTab.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "split/CkKm.h"
#include "split/CkKmDlg.h"
#include "split/CkKmListDlg.h"
#include "split/CkType.h"
#include "split/SplitSetupCommands.h"
#include "ui/ListClipboard.h"
#include "support/OtherOperatorLock.h"
#include "ui/VkListCommands.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Category 0 (plain) with 001 > 00101 > 0010101 and 002; category 1 "产品" counts
// quantities, with 101 and 102 > 10201. 1801 is split by category 1.
class CkKmListDlgTest : public LedgerAppTest {
protected:
    // KNO starts with the category digit, and the code follows in levels of two digits. So 0010101
    // is category 0 with code 010101, three levels deep. The dialogs take and show codes without
    // that digit, which is why the list displays 001 as 01.
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb& db) {
            for (const char* code : {"001", "00101", "0010101", "002", "101", "102", "10201"})
                db.Execute(u"Insert Into PRG(KNO,NA,UN) Values(?,?,'件')"_s,
                           {QString::fromLatin1(code), u"项"_s + QString::fromLatin1(code)}, dbFailOnError);
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                       u"Values('1801','存货',1,'a','0','','',1,0,'1','','')"_s,
                       dbFailOnError);
            CCkKm::SaveProjectInfo(1, 1, u"产品"_s, db);
        });
        // The code lengths are read from db(), so this has to come after makeYearFile. Any test
        // that writes the structure table directly must load them again.
        GetCkType()->LoadCodeStructure(db());
        // The third digit is the one that WithoutTheEditRightOnlyBrowsing turns to 0 to lose
        // editing.
        app.GetYearFile().m_strRights = u"0111"_s;
    }
    // Adds one opening line for subject 1801, marked by an empty CER. The project is a full KNO
    // with its category digit. f is the side, 1 for 借 and -1 for 贷, while my and nu are passed
    // without sign, so a balance is the sum of F*MY. This writes to PM and leaves the totals in P0
    // alone.
    void opening(const char* project, int f, double my, double nu)
    {
        db().Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                     u"Values('20070101','',0,'期 初 余 额','1801',?,'','',?,?,?,'4','01','101','0','0','0')"_s,
                     {QString::fromLatin1(project), std::int64_t(f), my, nu}, dbFailOnError);
    }
    // Gives each stored length as level=length, with levels counted from 0: "3=1" means the fourth
    // level has one digit. A level at its default length has no row, so an empty list means that
    // all lengths are the defaults. Str leaves a blank in front of a positive number, hence the
    // Trim.
    QStringList structureRows()
    {
        return Column(db(), u"Select Trim(Str(CsN))+'='+CsVal From SysCsTab Where Cs=9150 Order By CsN"_s);
    }
    // Empty cells keep their separators, so a row ending in "贷|3||" has a quantity of 3 but
    // neither price nor amount.
    static QStringList rowTexts(CCkKmListDlg& dialog)
    {
        QStringList out;
        CVkCodeList& list = dialog.GetCodeList();
        for (int r = 0; r < list.GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list.GetColumnCount(); ++c)
                cells << list.GetItemText(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    static QStringList comboItems(QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
};

TEST_F(CkKmListDlgTest, LevelsAndTheirLengths)
{
    CCkKmListDlg dialog(db(), 0, u"0"_s, true);
    dialog.Create();
    auto* lengths = dialog.GetDlgItemAs<QComboBox>(CCkKmListDlg::IDC_LEVEL_LENGTH);
    // With lengths 2, 2, 2 the top level may grow to 11.
    EXPECT_EQ(comboItems(lengths).join(u','), u"0,1,2,3,4,5,6,7,8,9,10,11"_s);
    // The items run from 0, so the index of an entry is the length itself. The upper limit comes
    // from the other levels: 11 + 2 + 2 makes 15 digits in all.
    EXPECT_EQ(lengths->currentIndex(), 2);
    EXPECT_EQ(rowTexts(dialog), (QStringList{u"01|项001"_s, u"02|项002"_s}));

    // Entering a subject of level 2 opens level 3 with length 1.
    dialog.m_strLevelCode = u"0101"_s;
    // Setting m_strLevelCode does not refresh the list. FillList has to follow each such change.
    dialog.FillList();
    EXPECT_TRUE(structureRows().isEmpty());
    // Despite its name this call also writes: the fourth level had length 0, so it gets a row with
    // length 1. Merely showing the level above wrote nothing, as the empty result before it
    // proves.
    ASSERT_TRUE(dialog.CanEnterLevel(u"010101"_s));
    EXPECT_EQ(structureRows(), QStringList{u"3=1"_s});
    EXPECT_EQ(GetCkLevelLength(0, 3), 1);
    dialog.GetCodeList().SelectOnly(0);
    dialog.GetCodeList().GoForward();
    EXPECT_EQ(dialog.m_strLevelCode, u"010101"_s);
    EXPECT_EQ(lengths->currentIndex(), 1);
    // Ten entries are the lengths 0 to 9. The three levels above use 2 + 2 + 2 digits, which
    // leaves 9 of the 15.
    EXPECT_EQ(lengths->count(), 10);
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(CCkKmListDlg::IDC_PARENT)->text(), u"(010101)项0010101"_s);

    // Back to 0: the row goes and the list goes one level back.
    {
        // The script must exist before the call that prompts, because it supplies the answer and
        // records the text.
        PromptScript script;
        script.answer(IDYES);
        dialog.ChangeLevelLength(0);
        EXPECT_EQ(script.messages(), QStringList{u"真的要修改项目科目代码的长度吗？"_s});
    }
    EXPECT_TRUE(structureRows().isEmpty());
    EXPECT_EQ(dialog.m_strLevelCode, u"0101"_s);

    // A level length set to its default value leaves no row; the codes follow the length.
    dialog.m_strLevelCode.clear();
    dialog.FillList();
    // The steps build on each other. Length 3 puts a zero before the top-level part, so 001
    // becomes 0001 and its child 00101 becomes 000101. The refused change to 1 must leave both the
    // row and the codes alone. Going back to 2 takes the zeros out again and removes the row, as 2
    // is the default.
    const struct {
        int length;
        int answer;
        const char* rows;
        const char* codes;
    } steps[] = {{3, IDYES, "0=3", "0001,000101,00010101,0002"},
                 {1, IDNO, "0=3", "0001,000101,00010101,0002"},
                 {2, IDYES, "", "001,00101,0010101,002"}};
    for (const auto& s : steps) {
        PromptScript script;
        script.answer(s.answer);
        dialog.ChangeLevelLength(s.length);
        EXPECT_EQ(structureRows().join(u','), QString::fromLatin1(s.rows)) << s.length;
        EXPECT_EQ(Column(db(), u"Select KNO From PRG Where KNO Like '0*' Order By KNO"_s).join(u','),
                  QString::fromLatin1(s.codes))
            << s.length;
        // The box has to agree with the length in force after a refusal too: in the second step it
        // shows 3, not 1.
        EXPECT_EQ(lengths->currentIndex(), GetCkLevelLength(0, 0)) << s.length;
    }
}

// Project 102 collects the lines of its child 10201: 50 on 借 less 10 on 贷 leaves 40 on 借, and with
// quantity 2 the price is 20.00. Project 101 has no amount, so the total is also 40.00.
TEST_F(CkKmListDlgTest, OpeningModeShowsSidesQuantitiesAndTheTotal)
{
    opening("101", -1, 0, 3);  // no amount: the quantity decides the side
    opening("10201", 1, 50, 2);
    opening("10201", -1, 10, 0);
    CCkKmListDlg dialog(db(), 0, u"1"_s, false);
    // The value 0 switches the balance columns on. The plain list below leaves this field
    // untouched and has none. Both fields are set before Create, which fills the list.
    dialog.m_nOpeningMode = 0;
    dialog.m_strSplitSubject = u"1801"_s;
    dialog.Create();
    EXPECT_EQ(rowTexts(dialog), (QStringList{u"01|项101|件|贷|3||"_s, u"02|项102|件|借|2|20.00|40.00"_s}));
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(CCkKmListDlg::IDC_TOTAL_SIDE)->text(), u"借"_s);
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(CCkKmListDlg::IDC_TOTAL_AMOUNT)->text(), u"40.00"_s);
    EXPECT_FALSE(dialog.GetDlgItem(CCkKmListDlg::IDC_CATEGORY)->isEnabled());

    // The plain list of the same category has no balance columns.
    CCkKmListDlg plain(db(), 0, u"1"_s, true);
    plain.Create();
    EXPECT_EQ(rowTexts(plain), (QStringList{u"01|项101|件"_s, u"02|项102|件"_s}));
    // isVisibleTo asks whether the label would show once its dialog does. isVisible would be false
    // for any child of a dialog that is not on screen, whatever the mode.
    EXPECT_FALSE(plain.GetDlgItem(CCkKmListDlg::IDC_TOTAL_SIDE)->isVisibleTo(&plain));
}

TEST_F(CkKmListDlgTest, CopyAndPaste)
{
    opening("102", 1, 5, 0);  // 102 is no leaf; a line on 10201 below makes 10201 used
    opening("10201", 1, 5, 0);
    CCkKmListDlg dialog(db(), 0, u"102"_s, true);
    dialog.Create();
    // The third constructor argument names a subject to start at, and the list opens on the level
    // that holds it. For 102 that is the top level, so 01 can be found there. Clearing first makes
    // sure that 01 alone is copied.
    dialog.GetCodeList().ClearSelection();
    dialog.GetCodeList().SelectItemByText(u"01"_s);
    dialog.CopyToClipboard(false);
    QString text;
    ASSERT_TRUE(GetClipboardText(text, CCkKmListDlg::kClipboardFormat));
    // The text is the word for copying, the path of the source database, then one full KNO per
    // line. Paste relies on that path to find the source.
    EXPECT_EQ(text, u"复制"_s + db().GetName() + u"\n101\n"_s);

    // Into a used lowest-level subject nothing is pasted.
    dialog.m_strLevelCode = u"0201"_s;
    dialog.FillList();
    {
        PromptScript script;
        // The clipboard still holds 101 from the copy above. The target 10201 has no children and
        // carries an opening line, so turning it into a parent must be refused.
        dialog.Paste();
        EXPECT_EQ(script.messages(), QStringList{u"该项为最低级且已被引用，不能在此粘贴！"_s});
    }

    // From another year file: read by its path, copied with its subtree.
    const QString other = dir.file(u"2006.rwd"_s);
    {
        // The block ends the life of this connection before Paste opens the same file by its path.
        JetDb source;
        source.Create(other);
        app.CreateSystemTables(source);
        app.InsertSystemDefaults(source, 2006);
        ExecAll(source, {"Insert Into PRG(KNO,NA,UN) Values('105','外来','')",
                         "Insert Into PRG(KNO,NA,UN) Values('10501','外来一','')"});
    }
    dialog.m_strLevelCode.clear();
    dialog.FillList();
    // Just 105 is put on the clipboard. Its child 10501 has to arrive through the copying of the
    // subtree.
    PutClipboardText(BuildListClipboardText(false, other, {u"105"_s}), CCkKmListDlg::kClipboardFormat);
    {
        PromptScript script;
        dialog.Paste();
        EXPECT_TRUE(script.messages().isEmpty());
    }
    EXPECT_EQ(Column(db(), u"Select KNO+':'+NA From PRG Where KNO Like '105*' Order By KNO"_s),
              (QStringList{u"105:外来"_s, u"10501:外来一"_s}));
    // The other file is closed again: it can be removed.
    EXPECT_TRUE(QFile::remove(other));

    // A source that cannot be opened must end in one message with its path.
    PutClipboardText(BuildListClipboardText(false, dir.file(u"missing.rwd"_s), {u"105"_s}), CCkKmListDlg::kClipboardFormat);
    PromptScript script;
    dialog.Paste();
    EXPECT_EQ(script.messages(), QStringList{u"打开源数据库："_s + dir.file(u"missing.rwd"_s) + u" 失败！"_s});
}

TEST_F(CkKmListDlgTest, WithoutTheEditRightOnlyBrowsing)
{
    app.GetYearFile().m_strOperatorNo = u"007"_s;
    app.GetYearFile().m_strRights = u"0101"_s;
    CCkKmListDlg dialog(db(), 0, u"0"_s, true);
    dialog.Create();
    dialog.GetCodeList().SelectOnly(0);
    for (int id : {CCkKmListDlg::IDC_NEW, CCkKmListDlg::IDC_MODIFY, CCkKmListDlg::IDC_DELETE,
                   CCkKmListDlg::IDC_CATEGORY_NAME, CCkKmListDlg::IDC_LEVEL_LENGTH})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    // Besides the disabled buttons, the list commands have to be refused as well, since they are a
    // second way to the same changes.
    for (int command : {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::Paste, VkCmd::Cut})
        EXPECT_FALSE(dialog.IsListCommandAllowed(command)) << command;
    EXPECT_TRUE(dialog.IsListCommandAllowed(VkCmd::Open));
    QString code = u"01"_s;
    VkModalScript modal;
    // EditItem checks the right itself and returns before any dialog opens, which the empty
    // modal.shown() confirms.
    EXPECT_FALSE(dialog.EditItem(code, false));
    EXPECT_TRUE(modal.shown().empty());

    // Command 43802 opens the list, browsing is allowed without the right.
    modal.then([](CVkDlg& d) {
        EXPECT_EQ(static_cast<CCkKmListDlg&>(d).GetCodeList().GetItemCount(), 2);
        EXPECT_TRUE(d.GetDlgItem(CCkKmListDlg::IDC_CATEGORY)->isEnabled());
    });
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_PROJECTS, nullptr));
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 955u);

    // As the project picker it starts at the given code and hands back the chosen leaf.
    modal.then([](CVkDlg& d) {
        auto& list = static_cast<CCkKmListDlg&>(d);
        EXPECT_FALSE(list.GetDlgItem(CCkKmListDlg::IDC_CATEGORY)->isEnabled());
        // The picker is given 0201 and opens on its parent level 02, where the full code 0201 is
        // listed.
        EXPECT_EQ(list.m_strLevelCode, u"02"_s);
        list.GetCodeList().ClearSelection();
        list.GetCodeList().SelectItemByText(u"0201"_s);
        d.SendCommand(IDOK);
    });
    // The code goes in as the starting point and comes back as the choice. It has no category
    // digit, because the category is passed separately as 1.
    QString picked = u"0201"_s;
    EXPECT_TRUE(PickProjectSubject(db(), 1, picked, nullptr));
    EXPECT_EQ(picked, u"0201"_s);
}

// ---------------------------------------------------------------- dialog 956

TEST_F(CkKmListDlgTest, CodesOfTheEditedLevel)
{
    CSysCsTab table(&db());
    CSysCsTab row;
    row.Set(kCkCodeStructureCs, 1, QString(), u"3"_s);
    table.Insert(row);
    // The row was inserted past ChangeLevelLength, so the loaded lengths must be refreshed by
    // hand. Existing codes are not rewritten by this.
    GetCkType()->LoadCodeStructure(db());
    // The second level now has three digits, so a typed 7 is filled up to 007 and appended to the
    // parent 01, giving 01007. Codes made of zeros are refused, with or without the right length.
    // Saved subjects stay in the file for the later cases, so the accepted numbers must differ.
    const struct {
        const char* typed;
        const char* message;  // empty: saved
        const char* saved;
    } cases[] = {{"7", "", "01007"}, {"0", "代码不合适!", ""}, {"0000", "代码不合适!", ""}, {"8", "", "01008"}};
    for (const auto& c : cases) {
        // An empty code with true at the end makes a new subject below 01. The tests for existing
        // subjects pass their code and false.
        CCkKmDlg dialog(db(), 0, u"01"_s, QString(), true);
        QString proposed;
        bool amountShown = true;
        VkModalScript modal;
        // The lambda runs inside DoModal, while the controls exist. What it sees is kept in outer
        // variables and checked after the dialog has closed.
        modal.then([&](CVkDlg& d) {
            proposed = d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_CODE)->text();
            amountShown = d.GetDlgItem(CCkKmDlg::IDC_AMOUNT)->isVisible() || d.GetDlgItem(CCkKmDlg::IDC_UNIT)->isVisible();
            d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_CODE)->setText(QString::fromLatin1(c.typed));
            d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_NAME)->setText(u"新项目"_s);
            d.SendCommand(IDOK);
        });
        PromptScript script;
        const int result = dialog.DoModal();
        EXPECT_FALSE(amountShown) << c.typed;
        if (*c.message) {
            EXPECT_EQ(script.messages(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
            EXPECT_NE(result, IDOK);
        } else {
            EXPECT_EQ(result, IDOK) << c.typed;
            EXPECT_EQ(dialog.m_strSavedCode, QString::fromLatin1(c.saved));
            // The saved code lacks the category, so the 0 is put in front to get the KNO.
            EXPECT_EQ(Column(db(), u"Select NA From PRG Where KNO='0"_s + dialog.m_strSavedCode + u"'"_s),
                      QStringList{u"新项目"_s});
        }
        // The proposal: the highest number of the level plus one, three digits.
        EXPECT_EQ(proposed.size(), 3) << c.typed;
    }
}

TEST_F(CkKmListDlgTest, OpeningBalanceOfAProject)
{
    opening("102", -1, 200, 0);
    const struct {
        const char* code;
        bool shown;         // the opening inputs
        const char* side;   // as shown
        const char* amount;
        const char* quantity;
    } cases[] = {{"01", true, "借", "", ""}, {"0201", true, "贷", "200", ""}, {"02", false, "借", "", ""}};
    for (const auto& c : cases) {
        // The order of the cases matters. The opening line starts on 102 and is moved to the leaf
        // 10201 here, before the second case, and it stays there for the rest of the test. The
        // third case then shows that 02, now without a line of its own, hides its inputs and does
        // not display the 200 of its child.
        if (QByteArray(c.code) == "0201")
            db().Execute(u"Update PM Set KNO0='10201'"_s, dbFailOnError);
        // The parent is the code without its last two digits: 02 for 0201, and empty for 01.
        CCkKmDlg dialog(db(), 1, QString::fromLatin1(c.code).left(QString::fromLatin1(c.code).size() - 2),
                        QString::fromLatin1(c.code), false);
        dialog.m_nOpeningMode = 0;
        dialog.m_strSplitSubject = u"1801"_s;
        QStringList shown;
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            shown << (d.GetDlgItem(CCkKmDlg::IDC_AMOUNT)->isVisible() ? u"yes"_s : u"no"_s)
                  << d.GetDlgItemAs<QComboBox>(CCkKmDlg::IDC_SIDE)->currentText()
                  << d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_AMOUNT)->text()
                  << d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_QUANTITY)->text();
        });
        dialog.DoModal();
        // The amount is shown as 200 without a sign, because the side 贷 already expresses it.
        EXPECT_EQ(shown, (QStringList{c.shown ? u"yes"_s : u"no"_s, QString::fromUtf8(c.side),
                                      QString::fromLatin1(c.amount), QString::fromLatin1(c.quantity)}))
            << c.code;
    }

    // A non-leaf stores no balance.
    const auto openingLines = [this] {
        return Column(db(), u"Select KNO0+'|'+Trim(Str(F*MY))+'|'+Trim(Str(F*NU)) From PM Where CER='' Order By KNO0"_s);
    };
    {
        CCkKmDlg dialog(db(), 1, QString(), u"02"_s, false);
        dialog.m_nOpeningMode = 0;
        dialog.m_strSplitSubject = u"1801"_s;
        VkModalScript modal;
        modal.ok();
        PromptScript script;
        EXPECT_EQ(dialog.DoModal(), IDOK) << script.messages().join(u'/').toStdString();
    }
    // Pressing OK on the non-leaf 02 must neither add a line for 102 nor disturb the one on 10201.
    EXPECT_EQ(openingLines(), QStringList{u"10201|-200|0"_s});

    // Linked inputs: 10 x 2.5 gives 25, then 30 gives the price 3; saved with its quantity.
    CCkKmDlg dialog(db(), 1, QString(), u"01"_s, false);
    dialog.m_nOpeningMode = 0;
    dialog.m_strSplitSubject = u"1801"_s;
    QStringList linked;
    VkModalScript modal;
    modal.then([&](CVkDlg& d) {
        auto* quantity = d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_QUANTITY);
        auto* price = d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_PRICE);
        auto* amount = d.GetDlgItemAs<QLineEdit>(CCkKmDlg::IDC_AMOUNT);
        quantity->setText(u"10"_s);
        // setText does not emit textEdited, which Qt keeps for typing by the user. The signal is
        // sent by hand so that the linked fields are recalculated.
        Q_EMIT quantity->textEdited(quantity->text());
        price->setText(u"2.5"_s);
        Q_EMIT price->textEdited(price->text());
        linked << amount->text();
        amount->setText(u"30"_s);
        Q_EMIT amount->textEdited(amount->text());
        // Changing the amount keeps the quantity and adjusts the price: 30 / 10 = 3.
        linked << price->text();
        d.SendCommand(IDOK);
    });
    PromptScript script;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(linked, (QStringList{u"25"_s, u"3"_s}));
    EXPECT_EQ(openingLines(), (QStringList{u"101|30|10"_s, u"10201|-200|0"_s}));
    // The total of the subject covers all its projects: 30 on 借 less 200 on 贷 is -170. As
    // opening() does not touch P0, saving must take in the line of the other project too.
    EXPECT_EQ(Column(db(), u"Select Trim(Str(F*MY)) From P0 Where KNO='1801' And CER=''"_s), QStringList{u"-170"_s});
}

} // namespace

TEST_F(CkKmListDlgTest, MnemonicLabelsUnderlineTheirLetterInsteadOfShowingTheAmpersand)
{
    CCkKmListDlg list(db(), 0, u"0"_s, true);
    list.Create();
    CCkKmDlg project(db(), 1, QString(), u"01"_s, false);
    for (QWidget* dialog : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&project)}) {
        int mnemonics = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().contains(u'&'))
                continue;
            ++mnemonics;
            // A QLabel treats & as a mnemonic only when it has a buddy. Without one the character
            // is drawn as it stands.
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
        // The minimum keeps the loop from passing when it finds no such label at all.
        EXPECT_GE(mnemonics, 3);
    }
}

namespace {

// Another operator in the middle of a write: the change of a code length is told "数据文件
// 正忙，请稍后再试！" with 重试 and 取消, never the engine's words or the statement, and 取消
// changes nothing.
TEST_F(CkKmListDlgTest, ABusyFileIsToldInTheProgramsWordsAndChangesNothing)
{
    CCkKmListDlg dialog(db(), 0, u"0"_s, true);
    dialog.Create();
    // A short wait lets the blocked write give up quickly instead of holding up the test.
    db().SetBusyTimeout(100);
    OtherOperatorLock other(db().GetName(), "IMMEDIATE");
    // Without the lock the change would succeed and the rest would test nothing, so the test stops
    // here.
    ASSERT_TRUE(other.held());
    {
        PromptScript script;
        // The answers are used in order: yes to the question, then cancel in the busy box. A retry
        // would meet the same lock, which is held until release().
        script.answer(IDYES).answer(IDCANCEL);
        dialog.ChangeLevelLength(3);
        ASSERT_EQ(script.messages().size(), 2);
        EXPECT_EQ(script.messages()[0], u"真的要修改项目科目代码的长度吗？"_s);
        EXPECT_TRUE(IsBusyMessage(script.messages()[1], db().GetName())) << script.messages()[1].toStdString();
        // The mask keeps the bits for the buttons and drops the others, such as the icon.
        EXPECT_EQ(script.shown().at(1).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
    }
    other.release();
    // Lengths and codes have to stay in step. A row 0=3 beside codes still built with two digits
    // would make every level be cut in the wrong place, so both are checked.
    EXPECT_TRUE(structureRows().isEmpty());
    EXPECT_EQ(Column(db(), u"Select KNO From PRG Where KNO Like '0*' Order By KNO"_s).join(u','),
              u"001,00101,0010101,002"_s);
}

} // namespace
