/*
 * Drives the special print setup dialog, its field dialog, the coordinate chart and the printing
 * of a stored layout against a throwaway database, then checks the SysCsTab rows or the PDF that
 * results. A stub application supplies two forms and writes default fields when asked, so that the
 * dialogs find something to list. Modal dialogs are worked from script steps queued before the
 * dialog opens, since the call that opens one returns after it has closed. Message boxes are
 * recorded and answered by a prompt script. Fields and paper sizes share one table: the row with
 * CsN 0 holds a form's paper size, and higher numbers hold its fields.
 */
#include "PrintTestSupport.h"

#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "support/StubAppServices.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "ui/SpecialPrint.h"
#include "ui/VkEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// These numbers are also the Cs values of the stored rows. Some tests spell 9101 out in their SQL
// and in the expected list texts, so a changed value must be changed there too.
constexpr int kCheque = 9101;
constexpr int kCover = 9102;

// The application as the special print setup sees it: a module that offers two forms and
// stores the cheque form's twelve default fields when asked for them.
class FormsApp : public StubAppServices {
public:
    explicit FormsApp(JetDb* year) : StubAppServices(year) {}

    // A second argument of -1 asks for the list of forms; a form number asks the module to store
    // that form's defaults. The defaults go straight into the database, not into the two output
    // lists.
    void GetSpecialPrintItems(int first, int second, QList<int>& numbers, QStringList& names, int) override
    {
        asked << second;
        // Cleared on each call, so a request for the cover form, which matches neither branch,
        // comes back empty and stores nothing.
        numbers.clear();
        names.clear();
        if (second == -1) {
            numbers << kCheque << kCover;
            names << u"支票套打"_s << u"凭证封面"_s;
        } else if (second == kCheque) {
            // Field n stands at x = 100 * n and y = 200, so a row can be told by its position:
            // field 3 is (300,200) and field 12 is (1200,200).
            for (int n = 1; n <= 12; ++n) {
                CVkPrintField f;
                f.m_nNumber = n;
                f.m_strName = u"项目%1"_s.arg(n);
                f.m_nX = 100 * n;
                f.m_nY = 200;
                f.Save(kCheque, m_year);
            }
        }
    }

    // The second argument of each call in order, which lets a test prove when defaults were
    // requested and when they were not.
    QList<int> asked;
};

// Gives each test an empty SysCsTab in a new database file, with helpers that read the rows back
// without going through the dialogs.
class SpecialPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(u"2007.rwd"_s));
        db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
    }
    // Field numbers of a form in ascending order. The condition CsN>0 keeps the paper size row
    // out, so storing a paper size does not disturb the expected field lists.
    QStringList numbers(int form = kCheque)
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(
                 u"Select CsN From SysCsTab Where Cs=%1 And CsN>0 Order By CsN"_s.arg(form));
             !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    QString value(int form, int csn)
    {
        JetRecordset rs = db.OpenRecordset(u"Select CsVal From SysCsTab Where Cs=%1 And CsN=%2"_s.arg(form).arg(csn));
        return rs.isEOF() ? u"<none>"_s : rs.getText(0);
    }
    // The cheque form's default fields, as the module stores them.
    void seedCheque()
    {
        // Calls the module directly, for tests that need the fields before a setup dialog has
        // opened. This module is gone when the helper returns; the callers build their own
        // FormsApp afterwards.
        FormsApp module(&db);
        QList<int> numbers;
        QStringList names;
        module.GetSpecialPrintItems(0, kCheque, numbers, names, 0);
    }
    // The position is left at its initial 0,0. Numbers from 1000 up belong to the operator; lower
    // ones count as built-in fields.
    void addUserField(int number, const QString& name = u"自定义"_s)
    {
        CVkPrintField f;
        f.m_nNumber = number;
        f.m_strName = name;
        f.Save(kCheque, &db);
    }
    // Runs the setup dialog; the handler works in it.
    void runDialog(const std::function<void(CSpecialPrintDlg&)>& work, VkModalScript& script)
    {
        CSpecialPrintDlg dlg(&db);
        // The step has to be queued before DoModal, which blocks until the dialog closes. An
        // ASSERT that fails inside the handler returns from the handler alone, so IDCANCEL is
        // still sent and the test does not hang.
        script.then([&](CVkDlg& d) {
            // The cast is unchecked: it holds because this step meets the setup dialog opened just
            // below. Dialogs opened from inside the handler need a script of their own.
            work(static_cast<CSpecialPrintDlg&>(d));
            d.SendCommand(IDCANCEL);
        });
        dlg.DoModal();
    }
    static QStringList listNumbers(CSpecialPrintList& list)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out << list.GetItemText(r, 0);
        return out;
    }

    // Members are destroyed in reverse order, so the database goes before the directory that holds
    // its file.
    UserFolders folders;
    TempDir dir;
    JetDb db;
};

TEST_F(SpecialPrintTest, OpensOnTheFirstFormWithItsDefaultFieldsAndPaper)
{
    // The dialog is never handed this object; having it alive while the dialog runs is what makes
    // the two forms appear.
    FormsApp app(&db);
    VkModalScript script;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            auto* forms = d.GetDlgItemAs<QComboBox>(1000);
            ASSERT_EQ(forms->count(), 2);
            EXPECT_EQ(forms->itemText(0), u"9101 支票套打"_s);
            EXPECT_EQ(forms->itemText(1), u"9102 凭证封面"_s);
            EXPECT_EQ(d.GetFormNumber(), kCheque);
            CSpecialPrintList& list = *d.GetList();
            ASSERT_EQ(list.GetItemCount(), 12);
            // Rows count from 0, so row 2 is field 3.
            EXPECT_EQ(list.GetItemText(2, 0), u"3"_s);
            EXPECT_EQ(list.GetItemText(2, 1), u"项目3"_s);
            EXPECT_EQ(list.GetItemText(2, 2), u"(300,200)"_s);
            EXPECT_EQ(list.GetItemText(2, 5), u"否"_s);
            EXPECT_EQ(list.GetItemText(2, 6), u"无"_s);
            EXPECT_EQ(list.GetItemText(2, 7), u"宋体"_s);
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1008)->currentText(), u"2100 x 2970 A4纸"_s);
            EXPECT_EQ(d.GetDlgItemAs<QPushButton>(1009)->text(), u"纸张"_s);
            EXPECT_FALSE(d.GetDlgItem(1010)->isVisible());
            EXPECT_FALSE(d.GetDlgItem(1008)->isEnabled());

            // Another form: no stored fields and none offered.
            forms->setCurrentIndex(1);
            // Setting the index from code does not emit activated, which Qt keeps for a choice
            // made by the user, so the test emits it itself.
            emit forms->activated(1);
            EXPECT_EQ(d.GetFormNumber(), kCover);
            EXPECT_EQ(list.GetItemCount(), 0);
        },
        script);
    // One request for the forms, then one for each form as it is shown without stored fields.
    EXPECT_EQ(app.asked, (QList<int>{-1, kCheque, kCover}));
    // The dialog was left with IDCANCEL, yet the defaults stay stored: they are written when the
    // form is shown, not on closing.
    EXPECT_EQ(numbers().size(), 12);
}

// No FormsApp is created here, so there is no form to choose and the form number is -1.
TEST_F(SpecialPrintTest, WithoutFormsEverythingIsDisabled)
{
    VkModalScript script;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            EXPECT_EQ(d.GetFormNumber(), -1);
            CSpecialPrintList& list = *d.GetList();
            for (int command : {int(VkCmd::New), int(VkCmd::Modify), int(VkCmd::Delete), int(VkCmd::Print),
                                int(ID_PRINT_COORDINATES), int(ID_RESTORE_DEFAULTS)})
                EXPECT_FALSE(list.IsCommandEnabled(command)) << command;
            // The paper button must not start an edit either, as there is no form to store a size
            // for.
            d.SendCommand(1009);
            EXPECT_FALSE(d.IsEditingPaper());
            EXPECT_EQ(d.GetDlgItemAs<QPushButton>(1009)->text(), u"纸张"_s);
        },
        script);
}

TEST_F(SpecialPrintTest, ContextMenuHasTheChartAndRestoreInPlaceOfTheClipboard)
{
    FormsApp app(&db);
    VkModalScript script;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            QList<int> commands;
            // Separators are recorded as 0, so their place in the order can be checked along with
            // the commands.
            for (QAction* action : d.GetList()->GetContextMenu()->actions())
                commands << (action->isSeparator() ? 0 : action->data().toInt());
            for (int gone : {int(VkCmd::Cut), int(VkCmd::Copy), int(VkCmd::Paste)})
                EXPECT_FALSE(commands.contains(gone)) << gone;
            const qsizetype chart = commands.indexOf(ID_PRINT_COORDINATES);
            ASSERT_GE(chart, 0);
            EXPECT_EQ(commands.value(chart + 1), ID_RESTORE_DEFAULTS);
            // value() also gives 0 past the end of the list, so this line alone would accept a
            // menu that stops here; the SelectAll check after it rules that out.
            EXPECT_EQ(commands.value(chart + 2), 0);
            EXPECT_EQ(commands.value(chart + 3), int(VkCmd::SelectAll));
        },
        script);
}

// One text typed as the paper size and its outcome: either a message with nothing stored, or a
// stored value with the text shown for it.
struct PaperCase {
    const char16_t* typed;
    const char16_t* message;  // null: stored
    const char16_t* stored;
    const char16_t* shown;
};

TEST_F(SpecialPrintTest, PaperSizeIsStoredOnConfirm)
{
    FormsApp app(&db);
    // A size is named by width and length in that order, so A4 turned round is a free size with
    // its own suffix. A width of 499 is too small, and so is 2100 with no length after it; text
    // that does not give a width gets the other message.
    const PaperCase cases[] = {
        {u"2970 x 2100", nullptr, u"2970 2100", u"2970 x 2100 自定义"},
        {u"2100x2970", nullptr, u"2100 2970", u"2100 x 2970 A4纸"},
        {u"  1840 x 2600 16开", nullptr, u"1840 2600", u"1840 x 2600 16开"},
        {u"499 x 600", u"纸张太小！", nullptr, nullptr},
        {u"2100", u"纸张太小！", nullptr, nullptr},
        {u"0210 x 2970", u"未录入有效的纸张宽度！", nullptr, nullptr},
        {u"A4", u"未录入有效的纸张宽度！", nullptr, nullptr},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        // Each case must start from the default A4. Without this, the 1840 x 2600 stored by the
        // third case would show up after the cancel in the fourth, and the check for an absent row
        // would fail.
        db.Execute(u"Delete From SysCsTab Where CsN=0"_s);
        PromptScript prompts;
        VkModalScript script;
        runDialog(
            [&](CSpecialPrintDlg& d) {
                auto* paper = d.GetDlgItemAs<QComboBox>(1008);
                // The same button has two roles: the first press opens the size for editing, the
                // second confirms it.
                d.SendCommand(1009);
                ASSERT_TRUE(d.IsEditingPaper());
                EXPECT_EQ(d.GetDlgItemAs<QPushButton>(1009)->text(), u"确认"_s);
                EXPECT_TRUE(d.GetDlgItem(1010)->isVisible());
                EXPECT_FALSE(d.GetDlgItem(1000)->isEnabled());
                EXPECT_FALSE(d.GetDlgItem(1004)->isEnabled());
                paper->setEditText(QString::fromUtf16(c.typed));
                d.SendCommand(1009);
                if (c.message) {
                    // A rejected size keeps the edit open, so the operator can correct the text.
                    EXPECT_TRUE(d.IsEditingPaper());
                    EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
                    // The mask leaves just the icon bits of the style, so the check does not
                    // depend on the buttons.
                    EXPECT_EQ(prompts.shown().back().style & MB_ICONMASK, unsigned(MB_ICONERROR));
                    // Cancel drops what was typed.
                    d.SendCommand(1010);
                    EXPECT_FALSE(d.IsEditingPaper());
                    EXPECT_EQ(paper->currentText(), u"2100 x 2970 A4纸"_s);
                } else {
                    EXPECT_FALSE(d.IsEditingPaper());
                    EXPECT_TRUE(prompts.messages().isEmpty());
                    EXPECT_EQ(paper->currentText(), QString::fromUtf16(c.shown));
                    EXPECT_EQ(d.GetDlgItemAs<QPushButton>(1009)->text(), u"纸张"_s);
                }
            },
            script);
        // Read after the dialog has closed: a rejected text must have left no row behind.
        EXPECT_EQ(value(kCheque, 0), c.stored ? QString::fromUtf16(c.stored) : u"<none>"_s);
    }
    // Reopened, a free size shows once with its suffix, also after a cancelled edit.
    VkModalScript script;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            // The presses in turn: start editing, confirm 2970 x 2100, start again on the text
            // that now carries the suffix, then cancel. A suffix added to the shown text instead
            // of the stored size would appear twice.
            d.SendCommand(1009);
            d.GetDlgItemAs<QComboBox>(1008)->setEditText(u"2970 x 2100"_s);
            d.SendCommand(1009);
            d.SendCommand(1009);
            d.GetDlgItemAs<QComboBox>(1008)->setEditText(u"123"_s);
            d.SendCommand(1010);
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1008)->currentText(), u"2970 x 2100 自定义"_s);
        },
        script);
}

// Fills the field dialog's boxes.
void SetEdit(CVkDlg& d, int id, const QString& text)
{
    auto* edit = d.GetDlgItemAs<QLineEdit>(id);
    // The assertion leaves this function alone; the caller goes on, so a missing box is reported
    // without being dereferenced.
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}

TEST_F(SpecialPrintTest, AddingFieldsProposesNumbersFromOneThousand)
{
    FormsApp app(&db);
    VkModalScript outer;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            CSpecialPrintList& list = *d.GetList();
            QString secondNumber, secondName, firstCaption;
            VkModalScript script;
            // One New command opens the field dialog again after each accepted field, so the two
            // steps serve two dialogs in turn until the second is cancelled.
            script
                .then([&](CVkDlg& f) {
                    firstCaption = f.windowTitle();
                    EXPECT_EQ(f.GetDlgItemAs<QLineEdit>(1005)->text(), u"1000"_s);
                    EXPECT_FALSE(f.GetDlgItemAs<QLineEdit>(1005)->isReadOnly());
                    SetEdit(f, 1006, u"收款人"_s);
                    SetEdit(f, 1009, u"250"_s);
                    SetEdit(f, 1010, u"300"_s);
                    SetEdit(f, 1008, u"700"_s);
                    SetEdit(f, 1014, u"20"_s);
                    f.GetDlgItemAs<QComboBox>(1011)->setCurrentIndex(1);
                    f.GetDlgItemAs<QCheckBox>(1013)->setChecked(true);
                    f.SendCommand(IDOK);
                })
                .then([&](CVkDlg& f) {
                    // The next field starts from the one just added, with the next number.
                    secondNumber = f.GetDlgItemAs<QLineEdit>(1005)->text();
                    secondName = f.GetDlgItemAs<QLineEdit>(1006)->text();
                    // Both refusals leave the dialog open, which is why the test can go on typing:
                    // 999 is below the operator's range, and 1000 has just been taken by the first
                    // field.
                    SetEdit(f, 1005, u"999"_s);
                    PromptScript prompts;
                    f.SendCommand(IDOK);
                    EXPECT_EQ(prompts.messages(), QStringList{u"用户自定义字域的序号应不小于1000！"_s});
                    SetEdit(f, 1005, u"1000"_s);
                    f.SendCommand(IDOK);
                    EXPECT_EQ(prompts.messages().value(1), u"字域序号重复！"_s);
                    f.SendCommand(IDCANCEL);
                });
            // Returns after both field dialogs have closed, so the captured texts are filled in
            // when they are checked below.
            list.SendCommand(VkCmd::New);
            EXPECT_EQ(firstCaption, u"增加打印字域"_s);
            EXPECT_EQ(secondNumber, u"1001"_s);
            EXPECT_EQ(secondName, u"收款人"_s);
            EXPECT_EQ(list.GetItemCount(), 13);
            // Twelve defaults fill rows 0 to 11, so the added field is row 12, and it is left
            // selected.
            ASSERT_EQ(list.GetSelectedItems(), QList<int>{12});
            EXPECT_EQ(list.GetItemText(12, 0), u"1000"_s);
            EXPECT_EQ(list.GetItemText(12, 2), u"(250,300)"_s);
            EXPECT_EQ(list.GetItemText(12, 6), u"有"_s);
        },
        outer);
    // The value starts with x and y as typed. The 16 was not touched in the dialog and is the same
    // as in the default fields.
    EXPECT_EQ(value(kCheque, 1000), u"250 300 16 700 0 201 黑体"_s);

    // With 1003 stored the next proposal is 1004.
    addUserField(1003);
    CPrintFieldDlg dlg(&db, kCheque, 0, true);
    VkModalScript script;
    QString proposed;
    script.then([&](CVkDlg& f) { proposed = f.GetDlgItemAs<QLineEdit>(1005)->text(); });
    dlg.DoModal();
    EXPECT_EQ(proposed, u"1004"_s);
}

TEST_F(SpecialPrintTest, ModifyingKeepsNumbersUniqueAndBuiltInFieldsNamed)
{
    // The field dialog is opened directly here, with no setup dialog to request the defaults, so
    // they are stored beforehand.
    seedCheque();
    FormsApp app(&db);
    addUserField(1003, u"备注"_s);
    addUserField(1005, u"附言"_s);

    struct ModifyCase {
        const char* name;
        int field;
        std::function<void(CVkDlg&)> edit;
        const char16_t* message;
        QStringList afterNumbers;  // user fields afterwards
    };
    const QStringList builtIns = {u"1"_s, u"2"_s, u"3"_s, u"4"_s,  u"5"_s,  u"6"_s,
                                  u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s};
    // The cases run in order on one database and build on each other: the second turns 1003 into
    // 1006, and the third expects to find 1006 still there.
    const ModifyCase cases[] = {
        {"renumbered onto an existing field", 1003, [](CVkDlg& f) { SetEdit(f, 1005, u"1005"_s); },
         u"字域序号重复！", {u"1003"_s, u"1005"_s}},
        {"renumbered to a free number", 1003,
         [](CVkDlg& f) {
             SetEdit(f, 1005, u"1006"_s);
             SetEdit(f, 1009, u"77"_s);
         },
         nullptr, {u"1005"_s, u"1006"_s}},
        {"a built-in field moves and keeps its number and name", 4,
         [](CVkDlg& f) {
             EXPECT_TRUE(f.GetDlgItemAs<QLineEdit>(1005)->isReadOnly());
             EXPECT_TRUE(f.GetDlgItemAs<QLineEdit>(1006)->isReadOnly());
             // Number and name are read-only for a built-in field, so the focus starts on the x
             // box.
             EXPECT_EQ(QApplication::focusWidget(), f.GetDlgItem(1009));
             SetEdit(f, 1010, u"888"_s);
         },
         nullptr, {u"1005"_s, u"1006"_s}},
    };
    for (const ModifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintFieldDlg dlg(&db, kCheque, c.field, false);
        PromptScript prompts;
        VkModalScript script;
        QString caption;
        script.then([&](CVkDlg& f) {
            caption = f.windowTitle();
            c.edit(f);
            f.SendCommand(IDOK);
            // A refused edit leaves the dialog open; it has to be cancelled or DoModal would not
            // return.
            if (f.isVisible())
                f.SendCommand(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_EQ(caption, u"修改打印字域属性"_s);
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf16(c.message)} : QStringList());
        EXPECT_EQ(numbers(), builtIns + c.afterNumbers);
    }
    // The renumbered row carries the typed x of 77 and the y of 0 it had as 1003.
    EXPECT_EQ(value(kCheque, 1006), u"77 0 16 400 0 0 宋体"_s);
    // Field 4 keeps its x of 4 * 100, while y goes from 200 to the typed 888.
    EXPECT_EQ(value(kCheque, 4), u"400 888 16 400 0 0 宋体"_s);
    EXPECT_EQ(db.OpenRecordset(u"Select CsNa From SysCsTab Where Cs=9101 And CsN=4"_s).getText(0), u"项目4"_s);

    // A field that is not there.
    PromptScript prompts;
    VkModalScript script;
    script.ok();
    CPrintFieldDlg missing(&db, kCheque, 1234, false);
    EXPECT_EQ(missing.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"该字域不存在！"_s});
}

TEST_F(SpecialPrintTest, DeleteOnlyUserFieldsAndEnterModifies)
{
    seedCheque();
    FormsApp app(&db);
    addUserField(1000, u"甲"_s);
    addUserField(1001, u"乙"_s);
    VkModalScript outer;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            CSpecialPrintList& list = *d.GetList();
            // Twelve defaults and two operator fields: row 3 is field 4, row 12 is 1000 and row 13
            // is 1001.
            ASSERT_EQ(list.GetItemCount(), 14);
            list.SelectOnly(3);
            EXPECT_FALSE(list.IsCommandEnabled(VkCmd::Delete));
            EXPECT_TRUE(list.IsCommandEnabled(VkCmd::Modify));
            // Both selected rows are operator fields, so it is the number of rows selected that
            // turns Delete off here, not their kind.
            list.SelectOnly(12);
            list.SetItemSelected(13, true);
            EXPECT_FALSE(list.IsCommandEnabled(VkCmd::Delete));
            list.SelectOnly(13);
            ASSERT_TRUE(list.IsCommandEnabled(VkCmd::Delete));
            // Present to show that deleting a field asks no question.
            PromptScript none;
            list.SendCommand(VkCmd::Delete);
            EXPECT_TRUE(none.shown().empty());
            EXPECT_EQ(list.GetItemCount(), 13);
            // The row at the same place, or the last one.
            EXPECT_EQ(list.GetSelectedItems(), QList<int>{12});
            EXPECT_EQ(list.GetItemText(12, 0), u"1000"_s);

            // Enter opens the selected field and the dialog stays open.
            VkModalScript fieldScript;
            QString opened;
            fieldScript.then([&](CVkDlg& f) {
                opened = f.GetDlgItemAs<QLineEdit>(1005)->text();
                f.SendCommand(IDCANCEL);
            });
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            // sendEvent delivers at once, so the field dialog has opened and closed when it
            // returns, and the event may live on the stack.
            QApplication::sendEvent(list.GetView(), &enter);
            EXPECT_EQ(opened, u"1000"_s);
            // Return must be taken by the list; had it reached the dialog as its default key, the
            // dialog could have closed.
            EXPECT_TRUE(d.isVisible());
        },
        outer);
    EXPECT_EQ(numbers().mid(12), QStringList{u"1000"_s});
}

TEST_F(SpecialPrintTest, TheFieldListPrintsAsAList)
{
    FormsApp app(&db);
    VkModalScript outer;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            // The host installs itself when constructed and withdraws when destroyed, so it must
            // stay alive across the Print command.
            PdfPrintHost host(dir.file(u"fields.pdf"_s), 300);
            CSpecialPrintList& list = *d.GetList();
            ASSERT_TRUE(list.IsCommandEnabled(VkCmd::Print));
            list.SendCommand(VkCmd::Print);
            EXPECT_EQ(host.dialogs, 1);
            const QString text = PdfPageLines(dir.file(u"fields.pdf"_s), 1).join(u'\n');
            // Titled with the dialog's caption, as its print key gives it.
            for (const QString& expected : {u"特殊打印设置"_s, u"字域名称"_s, u"项目12"_s, u"(1200,200)"_s})
                EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
        },
        outer);
}

TEST_F(SpecialPrintTest, RestoreDefaultsAsksFirstAndKeepsOperatorFields)
{
    FormsApp app(&db);
    VkModalScript outer;
    runDialog(
        [&](CSpecialPrintDlg& d) {
            CSpecialPrintList& list = *d.GetList();
            // The operator moved a field, deleted another and added one of his own.
            db.Execute(u"Update SysCsTab Set CsVal='1 1 16 400 0 0 宋体' Where Cs=9101 And CsN=4"_s);
            db.Execute(u"Delete From SysCsTab Where Cs=9101 And CsN=5"_s);
            addUserField(1000, u"甲"_s);
            SaveLayoutPaperSize(kCheque, &db, 1820, 900);
            // Drops the requests made while opening, so that what follows counts those of the
            // restore alone.
            app.asked.clear();
            {
                // The inner scope ends this prompt script before the second one, with the opposite
                // answer, is set up.
                PromptScript prompts;
                prompts.answer(IDNO);
                list.SendCommand(ID_RESTORE_DEFAULTS);
                EXPECT_EQ(prompts.messages(), QStringList{u"真的要恢复默认值值？"_s});
                EXPECT_EQ(prompts.shown().front().style, unsigned(MB_ICONQUESTION | MB_YESNO));
            }
            EXPECT_TRUE(app.asked.isEmpty());
            EXPECT_EQ(value(kCheque, 4), u"1 1 16 400 0 0 宋体"_s);
            PromptScript prompts;
            prompts.answer(IDYES);
            list.SendCommand(ID_RESTORE_DEFAULTS);
            EXPECT_EQ(app.asked, QList<int>{kCheque});
            // Field 5 is back and the operator's 1000 is kept: 12 + 1 rows. The stored paper size
            // survives as well.
            EXPECT_EQ(list.GetItemCount(), 13);
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1008)->currentText(), u"1820 x 900 自定义"_s);

            // A form whose module stores no defaults keeps what it has.
            d.GetDlgItemAs<QComboBox>(1000)->setCurrentIndex(1);
            emit d.GetDlgItemAs<QComboBox>(1000)->activated(1);
            CVkPrintField own;
            // The number 3 lies below 1000, so the field is not protected as an operator's own. It
            // survives because the module stored nothing to replace it with.
            own.m_nNumber = 3;
            own.m_strName = u"封面标题"_s;
            own.Save(kCover, &db);
            PromptScript again;
            again.answer(IDYES);
            list.SendCommand(ID_RESTORE_DEFAULTS);
            EXPECT_EQ(list.GetItemCount(), 1);
        },
        outer);
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QString::number(n);
    EXPECT_EQ(numbers(), expected + QStringList{u"1000"_s});
    EXPECT_EQ(value(kCheque, 4), u"400 200 16 400 0 0 宋体"_s);
    EXPECT_EQ(value(kCheque, 0), u"1820 900"_s);
    EXPECT_EQ(numbers(kCover), QStringList{u"3"_s});
}

TEST_F(SpecialPrintTest, CoordinateChartLabelsAreTrueAtEveryResolution)
{
    struct Place {
        double left = 0, top = 0;
    };
    // Label positions in points by resolution, then by label text with L or T appended, since the
    // same number can stand on both axes.
    QMap<int, QMap<QString, Place>> found;
    for (int dpi : {300, 600, 1200}) {
        const QString file = dir.file(u"chart%1.pdf"_s.arg(dpi));
        // The minimum margins are 40 tenths of a millimetre, the 4 mm that the expected positions
        // below add to each coordinate.
        PdfPrintHost host(file, dpi, 40, 40);
        CSpecialPrintList list;
        list.SetForm(kCheque);
        list.OnPrintCoordinates();
        EXPECT_EQ(host.dialogs, 0);
        ASSERT_EQ(PdfPageCount(file), 1);
        // Left labels start at 4 mm, about 11 points, so a limit of 20 points separates them from
        // the top labels checked below.
        for (const PdfWord& w : PdfPageWords(file, 1))
            found[dpi][w.text + (w.box.left() < 20 ? u"L"_s : u"T"_s)] = {w.box.left(), w.box.top()};
        if (dpi == 600) {
            EXPECT_TRUE(RenderPdfPage(file, 1, RenderFolder() + u"/special-print-chart"_s, 100));
        }
    }
    // The top labels stand 2 mm below the printable edge, centred near their x; the left ones
    // at the printable left edge just above their y (4 mm minimum margins).
    for (int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        const auto& words = found[dpi];
        ASSERT_TRUE(words.contains(u"1000T"_s));
        ASSERT_TRUE(words.contains(u"2000T"_s));
        ASSERT_TRUE(words.contains(u"2400L"_s));
        // The label starts 20 tenths before its coordinate: 40 + 1000 - 20 = 1020 tenths, about
        // 289 points. The tolerance of 1 point is about 0.35 mm, and the same figures must hold at
        // each resolution.
        EXPECT_NEAR(words[u"1000T"_s].left, (40 + 980) * kPointsPerTenthMm, 1);
        EXPECT_NEAR(words[u"2000T"_s].left, (40 + 1980) * kPointsPerTenthMm, 1);
        EXPECT_NEAR(words[u"2400L"_s].left, 40 * kPointsPerTenthMm, 1);
        // The box starts 10 tenths above the coordinate: 40 + 2400 - 10 = 2430 tenths, about 689
        // points.
        EXPECT_NEAR(words[u"2400L"_s].top, (40 + 2390) * kPointsPerTenthMm, 1.5);
        // This label has no presence check of its own; on a const map a missing key yields a place
        // at 0,0, which fails here.
        EXPECT_NEAR(words[u"1000L"_s].top, (40 + 990) * kPointsPerTenthMm, 1.5);
        EXPECT_FALSE(words.contains(u"2200T"_s));
    }
}

TEST_F(SpecialPrintTest, AStoredLayoutPrintsItsFieldsOnItsPaper)
{
    CVkPrintField amount;
    amount.m_nNumber = 2;
    amount.m_strName = u"金额"_s;
    amount.m_nX = 400;
    amount.m_nY = 500;
    amount.Save(kCheque, &db);
    addUserField(1000, u"现金支票"_s);
    SaveLayoutPaperSize(kCheque, &db, 1820, 900);

    PdfPrintHost host(dir.file(u"cheque.pdf"_s), 300);
    CVkPrintJob job;
    job.LoadPaperSize(kCheque, &db);
    CVkPrintField::ReadAll(kCheque, job.m_fields, &db);
    // Field 2 alone is given a text. The operator's field 1000 gets none and is expected to print
    // its name.
    for (CVkPrintField& f : job.m_fields)
        if (f.m_nNumber == 2)
            f.m_strText = u"¥1,234.50"_s;
    ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    const QSizeF size = PdfPageSize(dir.file(u"cheque.pdf"_s));
    // 1820 tenths of a millimetre are about 516 points and 900 about 255, so the page takes the
    // stored cheque size, not A4.
    EXPECT_NEAR(size.width(), 1820 * kPointsPerTenthMm, 1);
    EXPECT_NEAR(size.height(), 900 * kPointsPerTenthMm, 1);
    const QString text = PdfPageLines(dir.file(u"cheque.pdf"_s), 1).join(u'\n');
    EXPECT_TRUE(text.contains(u"¥1,234.50"_s));
    EXPECT_TRUE(text.contains(u"现金支票"_s));
}

} // namespace
