// The fixed-asset card window opened through its document template: the list of a group's
// cards, the form's save, delete and selection, and the printed card.
#include "AssetTestSupport.h"

#include "app/VkMainFrm.h"
#include "assets/AssetSetupCommands.h"
#include "assets/AstCardWnd.h"
#include "assets/AstDepreciation.h"
#include "assets/CardPageSet.h"
#include "data/AppServices.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkFormView.h"
#include "ledger/ZwSubtDlg.h"
#include "support/KeyPress.h"
#include "support/OtherOperatorLock.h"
#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"
#include "ui/VkDlg.h"
#include "ui/VkEdit.h"
#include "ui/VkPhraseCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class CardWindowTest : public AssetTest {
public:
    void SetUp() override
    {
        AssetTest::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        ASSERT_TRUE(app.CreateMainFrame());
        app.GetYearFile().m_strRights = u"01290130"_s;
        app.GetYearFile().SetOperatorName(u"操作员201"_s);
        for (const char* code : {"1601-1", "1601-2", "1601-3"})
            saved(QString::fromLatin1(code)).Insert(db());
    }
    void TearDown() override
    {
        EXPECT_TRUE(unexpected.messages().isEmpty()) << unexpected.messages().join(u'|').toStdString();
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        AssetTest::TearDown();
    }

    // A complete card as stored.
    static CAstCard saved(const QString& code)
    {
        CAstCard c = card(code, u"1602-1"_s, u"5502-1"_s, 0, 10, 2, 100);
        c.ggtz = u"C6140"_s;
        c.cfdd = u"一号仓库"_s;
        c.sybm = u"一车间"_s;
        c.mmy = 4800;
        c.Amy = 200;
        return c;
    }

    CVkDocTemplate* cardTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 111)
                return t;
        return nullptr;
    }
    // Opens the window; the subject dialog answers with the group (empty: cancel).
    CAstCardDoc* open(const QString& group, QStringList* proposed = nullptr)
    {
        CVkDocTemplate* t = cardTemplate();
        if (!t)
            return nullptr;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            if (proposed)
                *proposed = t->m_conditions;
            auto& dialog = static_cast<CZwSubtDlg&>(d);
            if (group.isEmpty()) {
                dialog.SendCommand(IDCANCEL);
                return;
            }
            dialog.GetCodeList().ClearSelection();
            dialog.m_strLevelCode = group;
            dialog.CloseOK();
        });
        auto* doc = dynamic_cast<CAstCardDoc*>(t->OpenEntry(t->m_entries[0], true, true, false));
        if (doc) {
            // Shown and active, so the focus can be followed.
            QWidget* window = doc->GetFormView()->window();
            window->resize(1000, 700);
            window->show();
            window->activateWindow();
            QApplication::setActiveWindow(window);
            QCoreApplication::processEvents();
        }
        return doc;
    }
    static QStringList rows(CAstCardListView* list)
    {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, 0) + u' ' + list->GetItemText(r, 1);
        return out;
    }
    template <class T = QWidget>
    static T* item(CAstCardDoc* doc, int id)
    {
        return qobject_cast<T*>(doc->GetFormView()->GetDlgItem(id));
    }
    // Sets a control as the operator types it.
    static void set(CAstCardDoc* doc, int id, const QString& text)
    {
        QWidget* control = doc->GetFormView()->GetDlgItem(id);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(text);
            ASSERT_EQ(edit->text(), text) << id;
        } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
            combo->setEditText(text);
        } else if (combo) {
            // Chosen from the list, as the operator does.
            combo->setCurrentIndex(text.toInt());
            emit combo->activated(combo->currentIndex());
        } else if (auto* remark = qobject_cast<QPlainTextEdit*>(control)) {
            remark->setPlainText(text);
        }
    }
    static int focusId()
    {
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().toInt() == 0)
            focus = focus->parentWidget();
        return focus ? focus->objectName().toInt() : 0;
    }
    // Messages no test step expected: answered with the default button, never shown.
    PromptScript unexpected;

    QString storedText(const QString& column, const QString& code)
    {
        const QStringList values = this->column(u"Select %1 From AST Where KNO=?"_s.arg(column), {code});
        return values.value(0, u"(none)"_s);
    }
};

TEST_F(CardWindowTest, ListsTheCardsBelowTheGroupAndRemembersGroupAndCard)
{
    const char* subjects[][2] = {{"17", "设备"}, {"17-1", "车床"}, {"17-2", "机组"}, {"17-2-3", "电机"},
                                 {"171", "其他"}, {"171-1", "钻床"}};
    for (const auto& s : subjects)
        exec(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,?,1,'','','',0,0)"_s,
             {QString::fromLatin1(s[0]), QString::fromUtf8(s[1])});
    for (const char* code : {"17", "17-1", "17-2-3", "171-1"})
        saved(QString::fromLatin1(code)).Insert(db());

    QStringList proposed;
    CAstCardDoc* doc = open(u"17"_s, &proposed);
    ASSERT_TRUE(doc);
    EXPECT_EQ(proposed, (QStringList{u"171"_s, QString()}));
    EXPECT_EQ(rows(doc->GetListView()), (QStringList{u"17-1 车床"_s, u"17-2-3 电机"_s}));
    EXPECT_EQ(item<QLineEdit>(doc, 1013)->text(), u"17"_s);
    EXPECT_EQ(item<QLineEdit>(doc, 1014)->text(), u"设备"_s);
    EXPECT_EQ(doc->GetListView()->GetSelectedCount(), 0);

    doc->GetListView()->SelectOnly(1);
    EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"17-2-3"_s);
    EXPECT_EQ(item<QComboBox>(doc, 1028)->currentText(), u"C6140"_s);
    doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
    QCoreApplication::processEvents();

    doc = open(u"17"_s, &proposed);
    ASSERT_TRUE(doc);
    EXPECT_EQ(proposed, (QStringList{u"17"_s, u"17-2-3"_s}));
    EXPECT_EQ(doc->GetListView()->GetSelectedItems(), QList<int>{1});
    EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"17-2-3"_s);

    // Cancelling the group opens nothing.
    EXPECT_EQ(open(QString()), nullptr);
}

TEST_F(CardWindowTest, SaveRefusesInOrderWithTheFocusOnTheField)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardFrmView* form = doc->GetFormView();
    // Everything wrong at once: each refusal is mended in turn and the next one shows.
    const struct {
        int id;
        const char* wrong;
        const char* right;
        const char16_t* message;
    } steps[] = {
        {1019, "-1", "100", u"残值应不小于零！"},
        {1025, "-1", "2", u"本期折旧期长(或工作量)应不小于零！"},
        {1024, "-1", "10", u"使用年限(或总工作量)应不小于零！"},
        {1015, "0.5", "1", u"数量应不小于1！"},
        {1017, "-1", "4800", u"买价应不小于零！"},
        {1018, "-1", "0", u"安装费应不小于零！"},
        {1027, "-1", "1", u"折旧方法不正确！"},
        {1030, "", "台", u"未给出固定资产计量单位！"},
        {1031, "", "小时", u"未给出固定资产工作量的计量单位！"},
        {1022, "200613", "200612", u"未录入有效的固定资产购建年月！"},
        {1012, "1601", "1601-9", u"固定资产应为最低级会计科目！"},
        {1012, "1601-9", "1601-2", u"固定资产应为最低级会计科目！"},
        {1020, "1602", "1602-1", u"累计折旧科目应为最低级会计科目！"},
        {1021, "", "5502-2", u"折旧费科目应为最低级会计科目！"},
    };
    for (const auto& s : steps)
        set(doc, s.id, QString::fromUtf8(s.wrong));
    item<QComboBox>(doc, 1027)->setCurrentIndex(-1);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.id);
        PromptScript prompts;
        EXPECT_FALSE(form->SaveCard());
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(s.message)});
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(MessageBoxIconKind(prompts.shown()[0].style), unsigned(MB_ICONERROR));
        EXPECT_EQ(focusId(), s.id);
        set(doc, s.id, QString::fromUtf8(s.right));
    }
    EXPECT_EQ(count(u"Select Count(*) From AST"_s), 3);
    // Method 1 keeps its workload unit; the card replaces the one stored under 1601-2 and the
    // others stay as they were.
    PromptScript prompts;
    EXPECT_TRUE(form->SaveCard());
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(focusId(), 1012);
    EXPECT_EQ(storedText(u"gb"_s, u"1601-2"_s), u"小时"_s);
    EXPECT_EQ(storedText(u"ZO"_s, u"1601-2"_s), u"5502-2"_s);
    EXPECT_EQ(storedText(u"ZO"_s, u"1601-1"_s), u"5502-1"_s);
    EXPECT_EQ(count(u"Select Count(*) From AST"_s), 3);
}

// The program ending with the card window open: the frame is deleted while a pane holds the
// focus, which leaves only after the frame's own part and its splitter are gone.
TEST_F(CardWindowTest, TheFrameFollowsTheFocusAndIsDeletedWithItInAPane)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardFrmView* form = doc->GetFormView();
    auto* frame = qobject_cast<CAstCardChildFrm*>(doc->GetFrame());
    ASSERT_TRUE(frame);
    item(doc, 1012)->setFocus();
    ASSERT_EQ(focusId(), 1012);
    QWidget* active = frame->GetActivePane();
    EXPECT_TRUE(active && (active == form || active->isAncestorOf(form)));
    delete frame;
    EXPECT_EQ(focusId(), 0);
}

TEST_F(CardWindowTest, AcquisitionMonthMethodAndUnchangedSaves)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(0);
    CAstCardFrmView* form = doc->GetFormView();
    const struct {
        const char* month;
        bool accepted;
    } months[] = {{"200613", false}, {"200612", true}, {"200600", false}, {"099912", false},
                  {"100001", true},  {"20061", false}};
    for (const auto& m : months) {
        set(doc, 1022, QString::fromLatin1(m.month));
        PromptScript prompts;
        EXPECT_EQ(form->SaveCard(), m.accepted) << m.month;
        EXPECT_EQ(prompts.messages().isEmpty(), m.accepted) << m.month;
    }
    set(doc, 1022, u"200612"_s);

    // Method 0 drops a workload unit typed under method 1, on the form and when saved.
    set(doc, 1027, u"1"_s);
    form->OnMethodChosen();
    EXPECT_TRUE(item(doc, 1031)->isEnabled());
    set(doc, 1031, u"小时"_s);
    set(doc, 1027, u"0"_s);
    form->OnMethodChosen();
    EXPECT_FALSE(item(doc, 1031)->isEnabled());
    EXPECT_EQ(item<QComboBox>(doc, 1031)->currentText(), QString());
    set(doc, 1031, u"小时"_s);
    ASSERT_TRUE(form->SaveCard());
    EXPECT_EQ(storedText(u"gb"_s, u"1601-1"_s), QString());
    EXPECT_EQ(item<QComboBox>(doc, 1031)->currentText(), QString());

    // A save of an unchanged card writes nothing: what another hand stored stays.
    exec(u"Update AST Set bz='别处改过' Where KNO='1601-1'"_s);
    PromptScript prompts;
    EXPECT_TRUE(form->SaveCard());
    EXPECT_EQ(storedText(u"bz"_s, u"1601-1"_s), u"别处改过"_s);
    QString prompt;
    EXPECT_FALSE(doc->IsDataModified(prompt));
    set(doc, 1026, u"第一行\n第二行"_s);
    EXPECT_TRUE(doc->IsDataModified(prompt));
    ASSERT_TRUE(form->SaveCard());
    EXPECT_EQ(storedText(u"bz"_s, u"1601-1"_s), u"第一行\r\n第二行"_s);
}

// The cost and accumulated depreciation on the sheet follow the codes just saved, without
// reopening the window.
TEST_F(CardWindowTest, ASavedCardShowsItsLedgerFiguresAtOnce)
{
    exec(u"Delete From AST Where KNO='1601-3'"_s);
    ledgerLine(u"01"_s, QString(), u"1601-3"_s, 1, 5000);
    ledgerLine(u"02"_s, u"0001"_s, u"1602-2"_s, -1, 120);
    ledgerLine(u"02"_s, u"0002"_s, u"1602-2"_s, -1, 999, u"0"_s);  // not reviewed: no figure
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(0);
    const auto figure = [doc](const QString& caption) {
        const QList<CVkCardCell>& cells = doc->m_sheet.m_cells;
        for (int i = 0; i + 1 < cells.size(); ++i)
            if (cells[i].m_strText == caption)
                return cells[i + 1].m_strText;
        return u"(no cell)"_s;
    };
    EXPECT_EQ(figure(u"原值"_s), QString());
    // The operator types a card of its own for the car and saves it.
    set(doc, 1012, u"1601-3"_s);
    set(doc, 1020, u"1602-2"_s);
    ASSERT_TRUE(doc->GetFormView()->SaveCard());
    EXPECT_EQ(figure(u"原值"_s), u"5,000.00"_s);
    EXPECT_EQ(figure(u"已提折旧"_s), u"120.00"_s);
    EXPECT_EQ(figure(u"名称"_s), u"固定资产/汽车"_s);
    EXPECT_EQ(rows(doc->GetListView()), (QStringList{u"1601-1 车床"_s, u"1601-2 厂房"_s, u"1601-3 汽车"_s}));
    QString prompt;
    EXPECT_FALSE(doc->IsDataModified(prompt));
}

TEST_F(CardWindowTest, EnterMovesOnFromALowestSubjectAndPicksOtherwise)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(0);
    CAstCardFrmView* form = doc->GetFormView();
    const struct {
        int field;
        const char* typed;
        int focusAfter;
        int pickers;        // subject dialogs shown
        const char* value;  // the field afterwards
    } cases[] = {
        {1012, "1601-2", 1028, 0, "1601-2"},
        {1020, "1602-2", 1021, 0, "1602-2"},
        {1021, "5502-1", 1022, 0, "5502-1"},
        {1021, "5502", 1021, 1, "5502-2"},   // not the lowest level: the picker, which gives 5502-2
        {1012, "", 1012, 1, "1601-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        set(doc, c.field, QString::fromLatin1(c.typed));
        item(doc, c.field)->setFocus();
        const QString picked = c.field == 1012 ? u"1601-3"_s : u"5502-2"_s;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CZwSubtDlg&>(d);
            dialog.GetCodeList().ClearSelection();
            dialog.m_strLevelCode = picked;
            dialog.CloseOK();
        });
        form->OnEnter();
        // The window is active again once the dialog has gone, with the focus it was given.
        QApplication::setActiveWindow(form->window());
        QCoreApplication::processEvents();
        EXPECT_EQ(int(script.shown().size()), c.pickers);
        EXPECT_EQ(focusId(), c.focusAfter);
        EXPECT_EQ(item<QLineEdit>(doc, c.field)->text(), QString::fromLatin1(c.value));
    }
    // A picked code brings its subject's full name onto the card.
    EXPECT_EQ(doc->m_card.m_strExpenseName, u"管理费用/车间折旧"_s);
    EXPECT_EQ(doc->m_sheet.m_cells[27].m_strText, u"管理费用/车间折旧"_s);
}

// The window opens with the focus in the list of cards; from there Tab goes through the card as
// it reads, row by row and left to right, each "..." just after the code it fills, and Enter on
// a field that is no subject code goes the same way. Shift+Tab walks back. The workload unit
// is passed over unless the method is 工作量法.
TEST_F(CardWindowTest, TabGoesThroughTheCardAsItReads)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->GetListView()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == doc->GetListView())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    const QList<int> reading = {1037, 1012, 1036, 1028, 1029, 1032, 1015, 1030, 1017, 1018, 1019,
                                1020, 1034, 1021, 1035, 1022, 1027, 1024, 1025, 1026};
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        QCoreApplication::processEvents();
    };
    QList<int> visited;
    press(Qt::Key_Tab);
    for (int i = 0; i < reading.size(); ++i) {
        visited << focusId();
        press(Qt::Key_Tab);
    }
    EXPECT_EQ(visited, reading);
    // The group button says what it does, whole.
    auto* groupButton = item<QPushButton>(doc, 1037);
    EXPECT_EQ(groupButton->text(), u"&B.选择类组..."_s);
    EXPECT_GE(groupButton->width(), groupButton->fontMetrics().horizontalAdvance(u"B.选择类组..."_s));
    QList<int> back;
    item(doc, 1026)->setFocus();
    for (int i = 0; i < reading.size() - 1; ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(focusId());
    }
    back << 1026;
    EXPECT_EQ(back, reading);
    // Enter on a field that is no subject code is Tab.
    item(doc, 1029)->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(focusId(), 1032);
    item(doc, 1019)->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(focusId(), 1020);
}

TEST_F(CardWindowTest, DeleteSelectsTheNewLastRowOrNoneAfterSeveral)
{
    exec(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1601-4','吊车',2,'','','',0,0)"_s);
    saved(u"1601-4"_s).Insert(db());
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardListView* list = doc->GetListView();
    ASSERT_EQ(list->GetItemCount(), 4);
    list->SelectOnly(3);
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        list->SendCommand(VkCmd::Delete);
        // The question names the card it deletes.
        EXPECT_EQ(prompts.messages(), QStringList{u"真的要删除被选择固定资产卡片吗？\n1601-4 吊车"_s});
        EXPECT_EQ(list->GetItemCount(), 4);
    }
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        list->SendCommand(VkCmd::Delete);
        EXPECT_EQ(rows(list), (QStringList{u"1601-1 车床"_s, u"1601-2 厂房"_s, u"1601-3 汽车"_s}));
        EXPECT_EQ(list->GetSelectedItems(), QList<int>{2});
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-3"_s);
    }
    list->SetItemSelected(0, true);
    EXPECT_EQ(list->GetSelectedCount(), 2);
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        list->SendCommand(VkCmd::Delete);
        EXPECT_EQ(rows(list), QStringList{u"1601-2 厂房"_s});
        EXPECT_EQ(list->GetSelectedCount(), 0);
        // The card shown was deleted: the form is empty, and a card typed there is new.
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), QString());
        EXPECT_EQ(item<QLineEdit>(doc, 1017)->text(), QString());
        QString prompt;
        EXPECT_FALSE(doc->IsDataModified(prompt));
    }
    EXPECT_EQ(column(u"Select KNO From AST Order By KNO"_s), QStringList{u"1601-2"_s});
}

// The window opened on another group than last time shows no card of the old group: the form
// is empty beside the new group's list; a card of the group kept from last time stays.
TEST_F(CardWindowTest, OpenedOnAnotherGroupTheWindowShowsNoCardOfTheOldOne)
{
    exec(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('2211','应付工资',1,'','','',0,0)"_s);
    const struct {
        const char* group;
        const char* shown;
    } cases[] = {{"2211", ""}, {"1601", "1601-2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        CAstCardDoc* doc = open(u"1601"_s);
        ASSERT_TRUE(doc);
        doc->GetListView()->SelectOnly(1);
        doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
        QCoreApplication::processEvents();
        doc = open(QString::fromLatin1(c.group));
        ASSERT_TRUE(doc);
        EXPECT_EQ(item<QLineEdit>(doc, 1013)->text(), QString::fromLatin1(c.group));
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(doc->m_card.KNO, QString::fromLatin1(c.shown));
        doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
        QCoreApplication::processEvents();
    }
}

// 新建 (Ctrl+N) in the card window makes a new card: a changed card is asked about first, then
// the form is empty with the focus in the code, and the card typed there is saved as new.
// Without the right to edit cards the command is greyed.
TEST_F(CardWindowTest, NewInTheCardWindowStartsANewCard)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardListView* list = doc->GetListView();
    list->SelectOnly(0);
    set(doc, 1028, u"CA6150"_s);
    {
        PromptScript prompts;
        prompts.answer(IDCANCEL);
        app.GetMainFrame()->SendCommand(ID_FILE_NEW);
        EXPECT_EQ(prompts.messages(), QStringList{u"当前文档已发生了变化，存盘吗？"_s});
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-1"_s);
    }
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        app.GetMainFrame()->SendCommand(ID_FILE_NEW);
        QCoreApplication::processEvents();
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), QString());
        EXPECT_EQ(item<QComboBox>(doc, 1028)->currentText(), QString());
        EXPECT_EQ(list->GetSelectedCount(), 0);
        EXPECT_EQ(focusId(), 1012);
        QString prompt;
        EXPECT_FALSE(doc->IsDataModified(prompt));
    }
    EXPECT_EQ(storedText(u"ggtz"_s, u"1601-1"_s), u"C6140"_s);
    app.GetYearFile().m_strRights = u"0129"_s;
    CCmdUI ui(ID_FILE_NEW);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_NEW, &ui));
    EXPECT_FALSE(ui.m_bEnabled);
}

TEST_F(CardWindowTest, WithoutTheEditRightTheCardIsOnlyShown)
{
    app.GetYearFile().m_strRights = u"0129"_s;
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardListView* list = doc->GetListView();
    list->SelectOnly(0);
    EXPECT_TRUE(doc->UpdateReadOnly());
    for (int id : {1012, 1028, 1015, 1017, 1020, 1022, 1026, 1027, 1031, 1036, 1034})
        EXPECT_FALSE(item(doc, id)->isEnabled()) << id;
    EXPECT_TRUE(item(doc, 1037)->isEnabled());
    CCmdUI save(ID_FILE_SAVE);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, &save));
    EXPECT_FALSE(save.m_bEnabled);
    EXPECT_FALSE(list->IsCommandEnabled(VkCmd::Delete));
    PromptScript prompts;
    list->SendCommand(VkCmd::Delete);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(count(u"Select Count(*) From AST"_s), 3);
    // Nothing is asked when another card is chosen.
    set(doc, 1012, u"1601-2"_s);
    list->SelectOnly(2);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-3"_s);
}

TEST_F(CardWindowTest, ChoosingAnotherCardAsksAboutTheChangedOne)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardListView* list = doc->GetListView();
    list->SelectOnly(0);
    const struct {
        int answer;
        QList<int> selected;
        const char* shownCode;
        const char* storedSpec;  // ggtz of 1601-1 afterwards
    } cases[] = {
        {IDCANCEL, {0}, "1601-1", "C6140"},
        {IDNO, {1}, "1601-2", "C6140"},
    };
    for (const auto& c : cases) {
        list->SelectOnly(0);
        set(doc, 1028, u"CA6150"_s);
        PromptScript prompts;
        prompts.answer(c.answer);
        list->SelectOnly(1);
        EXPECT_EQ(prompts.messages(), QStringList{u"当前文档已发生了变化，存盘吗？"_s});
        EXPECT_EQ(list->GetSelectedItems(), c.selected) << c.answer;
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), QString::fromLatin1(c.shownCode));
        EXPECT_EQ(storedText(u"ggtz"_s, u"1601-1"_s), QString::fromLatin1(c.storedSpec));
    }
    // Yes saves the change and then shows the other card.
    list->SelectOnly(0);
    set(doc, 1028, u"CA6150"_s);
    PromptScript prompts;
    prompts.answer(IDYES);
    list->SelectOnly(2);
    EXPECT_EQ(storedText(u"ggtz"_s, u"1601-1"_s), u"CA6150"_s);
    EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-3"_s);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>{2});
    // An unchanged card is left without a question.
    list->SelectOnly(1);
    EXPECT_EQ(prompts.messages().size(), 1);
}

TEST_F(CardWindowTest, ARememberedCardThatIsGoneOpensEmptyWithItsCode)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(1);
    doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
    QCoreApplication::processEvents();
    exec(u"Delete From AST Where KNO='1601-2'"_s);

    QStringList proposed;
    doc = open(u"1601"_s, &proposed);
    ASSERT_TRUE(doc);
    EXPECT_EQ(proposed, (QStringList{u"1601"_s, u"1601-2"_s}));
    EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-2"_s);
    EXPECT_EQ(item<QComboBox>(doc, 1028)->currentText(), QString());
    EXPECT_EQ(item<QLineEdit>(doc, 1017)->text(), QString());
    EXPECT_EQ(doc->GetListView()->GetSelectedCount(), 0);
    QString prompt;
    EXPECT_FALSE(doc->IsDataModified(prompt));
}

// ---------------------------------------------------------------- a file another operator holds

// Every fixed-asset command that meets a file another operator holds says "数据文件正忙，请稍后
// 再试！" with 重试 and 取消, never the engine's text or a statement: 取消 leaves things as they
// were, 重试 once the other has let go does what was asked.
// 打开固定资产卡片: group 1601 is chosen where 1001 is proposed, and as the choice closes another
// operator takes the year file alone. The window meets his hold once: the busy message naming
// the work; 重试, once he is done, opens the window on 1601 with its cards without asking for
// the group again; 取消 opens nothing.
TEST_F(CardWindowTest, RetryAfterABusyOpenListsTheGroupChosenWithoutAskingAgain)
{
    constexpr int kTimeout = 1000, kBoxAfter = 200;
    const BusyWaitTimings timings(kTimeout, kBoxAfter, &db());
    CVkDocTemplate* t = cardTemplate();
    ASSERT_TRUE(t);
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        t->m_conditions = {u"1001"_s, QString()};
        std::unique_ptr<OtherOperatorLock> held;
        int asked = 0;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            ++asked;
            auto& dialog = static_cast<CZwSubtDlg&>(d);
            dialog.GetCodeList().ClearSelection();
            dialog.m_strLevelCode = u"1601"_s;
            dialog.CloseOK();
            held = std::make_unique<OtherOperatorLock>(db().GetName(), "EXCLUSIVE");
            ASSERT_TRUE(held->held());
        });
        // Asked again, the operator would take what it proposes.
        script.then([&](CVkDlg& d) {
            ++asked;
            static_cast<CZwSubtDlg&>(d).CloseOK();
        });
        BusyWaitWatch watch;
        watch.start(nullptr);
        PromptScript prompts;
        AnswerTheBusyMessageLettingGo(prompts, answer, watch, held);
        auto* doc = dynamic_cast<CAstCardDoc*>(t->OpenEntry(t->m_entries[0], true, true, false));
        held.reset();
        QCoreApplication::processEvents();

        ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], db().GetName())) << prompts.messages()[0].toStdString();
        EXPECT_TRUE(prompts.messages()[0].startsWith(u"打开固定资产卡片："_s)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(watch.boxesAsked, 1);
        EXPECT_EQ(watch.boxes, 1) << "the opening waited again";
        EXPECT_EQ(asked, 1) << "the group was asked for again";
        if (answer == IDCANCEL) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_strGroupCode, u"1601"_s);
        EXPECT_EQ(item<QLineEdit>(doc, 1013)->text(), u"1601"_s);
        EXPECT_EQ(item<QLineEdit>(doc, 1014)->text(), u"固定资产"_s);
        EXPECT_EQ(rows(doc->GetListView()), (QStringList{u"1601-1 车床"_s, u"1601-2 厂房"_s, u"1601-3 汽车"_s}));
        doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
        QCoreApplication::processEvents();
    }
}

TEST_F(CardWindowTest, ABusyFileIsToldInTheProgramsWordsAndRetryDoesTheCommand)
{
    // A short wait, with the waiting box early in it and room enough after its delay for a
    // loaded machine to show it before the wait ends.
    constexpr int kTimeout = 1000, kBoxAfter = 200;
    const BusyWaitTimings timings(kTimeout, kBoxAfter, &db());
    GetSettingsDatabase()->SetBusyTimeout(kTimeout);
    const QString year = db().GetName();
    const QString settings = GetSettingsDatabase()->GetName();
    app.GetYearFile().m_strRights = u"012901300131"_s;
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    ledgerLine(u"01"_s, QString(), u"1601-1"_s, 1, 1200);

    CAstCardDoc* doc = nullptr;
    // The window on group 1601, its first card chosen when `first`.
    const auto openCards = [&](bool first) {
        doc = open(u"1601"_s);
        ASSERT_TRUE(doc);
        if (first)
            doc->GetListView()->SelectOnly(0);
    };
    CVkCardSheet sheet;
    int dialogsShown = 0;
    const struct {
        const char* name;
        QString file;                           // the file the other operator holds
        bool readsWait;                         // held alone, else for writing only
        std::function<void()> prepare;          // before the file is held
        std::function<void(const std::function<void()>& hold)> run;  // calls hold() just before the command
        std::function<bool()> done;             // what the command does is there
        std::vector<int> asked = {};            // answers to what the command asks before it meets the file
        QStringList after = {};                 // what it says once done
        QStringList undone = {};                // what it says it did not do after 取消
    } cases[] = {
        {"卡片: 存盘 (Ctrl+S)", year, false,
         [&] {
             openCards(true);
             ASSERT_TRUE(doc);
             set(doc, 1028, u"CA6150"_s);
             item(doc, 1028)->setFocus();
         },
         [&](const auto& hold) {
             hold();
             PressUserKey(item(doc, 1028), Qt::Key_S, Qt::ControlModifier);
             // Whatever the answer, what was typed is still on the card.
             EXPECT_EQ(item<QComboBox>(doc, 1028)->currentText(), u"CA6150"_s);
         },
         [&] { return storedText(u"ggtz"_s, u"1601-1"_s) == u"CA6150"_s; },
         {},
         {},
         {u"卡片“1601-1”没有存盘：数据文件“"_s + QFileInfo(year).fileName() + u"”正忙。"_s}},
        {"卡片列表: 删除", year, false, [&] { openCards(true); },
         [&](const auto& hold) {
             hold();
             doc->GetListView()->SendCommand(VkCmd::Delete);
         },
         [&] { return count(u"Select Count(*) From AST Where KNO='1601-1'"_s) == 0 && doc->GetListView()->GetItemCount() == 2; },
         {IDYES},
         {},
         {u"固定资产卡片没有删除：数据文件“"_s + QFileInfo(year).fileName() + u"”正忙。"_s}},
        {"卡片列表: 选另一张卡片", year, true, [&] { openCards(true); },
         [&](const auto& hold) {
             hold();
             doc->GetListView()->SelectOnly(1);
             EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-2"_s);
         },
         [&] { return item<QComboBox>(doc, 1028)->currentText() == u"C6140"_s; }},
        {"卡片列表: 读入", year, true, [&] { openCards(false); },
         [&](const auto& hold) {
             hold();
             doc->GetListView()->FillRows();
         },
         [&] { return doc->GetListView()->GetItemCount() == 3; }},
        {"页面设置: 确认", settings, false, [&] { openCards(false); },
         [&](const auto& hold) {
             VkModalScript modal;
             modal.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<QLineEdit>(1015)->setText(u"设备卡片"_s);
                 hold();
                 d.SendCommand(1027);
                 if (d.isVisible())
                     d.SendCommand(IDCANCEL);
             });
             doc->GetFormView()->OnCmdMsg(ID_GRID_PAGE_SETUP, nullptr);
         },
         [&] {
             CVkCardPageSet stored;
             stored.m_nKey = 1110;
             stored.Load(*GetSettingsDatabase());
             return stored.m_strTitle == u"设备卡片"_s;
         }},
        {"卡片: 读入页面设置", settings, true,
         [&] {
             CVkCardPageSet stored;
             stored.m_nKey = 1110;
             stored.m_strTitle = u"设备卡片"_s;
             stored.Save(*GetSettingsDatabase());
             sheet = CVkCardSheet();
         },
         [&](const auto& hold) {
             hold();
             sheet.LoadPageSet(1110, 10, u"固定资产卡片"_s);
             EXPECT_FALSE(sheet.m_title.m_strText.isEmpty());
         },
         [&] { return sheet.m_title.m_strText == u"设备卡片"_s; }},
        {"设置 → 计提固定资产折旧...", year, true, [&] { dialogsShown = 0; },
         [&](const auto& hold) {
             // The attempt the busy file stops takes a step of the script without showing the
             // dialog; the one after 重试 shows it.
             const auto shown = [&](CVkDlg& d) {
                 ++dialogsShown;
                 d.SendCommand(IDCANCEL);
             };
             VkModalScript modal;
             modal.then(shown).then(shown);
             hold();
             frame->SendCommand(ID_ASSET_DEPRECIATION);
         },
         [&] { return dialogsShown == 1; }},
        {"计提固定资产折旧: 确认", year, false, [] {},
         [&](const auto& hold) {
             CAstDepreciationDlg dialog(db(), u"03"_s);
             VkModalScript modal;
             modal.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<CVkEdit>(1003)->setText(u"31"_s);
                 d.GetDlgItemAs<CVkEdit>(1004)->setText(u"0001"_s);
                 d.GetDlgItemAs<CVkEdit>(1005)->setText(u"0"_s);
                 hold();
                 d.SendCommand(IDOK);
                 if (d.isVisible())
                     d.SendCommand(IDCANCEL);
             });
             dialog.DoModal();
         },
         [&] { return count(u"Select Count(*) From P0 Where TT='03' And KNO='1602-1'"_s) == 1; },
         {}, {u"凭证生成完毕！"_s}},
    };
    for (const auto& c : cases) {
        for (const int answer : {IDCANCEL, IDRETRY}) {
            SCOPED_TRACE(std::string(c.name) + (answer == IDRETRY ? " 重试" : " 取消"));
            // Each run starts from the fixture's three cards, no voucher and no page settings.
            if (CAstCardDoc* open = std::exchange(doc, nullptr))
                open->OnCloseDocument();
            QCoreApplication::processEvents();
            exec(u"Delete From AST"_s);
            exec(u"Delete From P0 Where TT='03'"_s);
            exec(u"Delete From CerDir"_s);
            for (const char* code : {"1601-1", "1601-2", "1601-3"})
                saved(QString::fromLatin1(code)).Insert(db());
            GetSettingsDatabase()->Execute(u"Delete From SysCsTab Where Cs=9003"_s, {}, dbFailOnError);
            c.prepare();
            if (HasFatalFailure())
                return;

            std::unique_ptr<OtherOperatorLock> held;
            BusyWaitWatch watch;
            PromptScript prompts;
            for (int asked : c.asked)
                prompts.answer(asked);
            if (answer == IDRETRY)
                prompts.answer(IDRETRY, [&] {
                    watch.asked();
                    held.reset();
                });
            else
                prompts.answer(IDCANCEL, [&] { watch.asked(); }).answer(IDCANCEL).answer(IDCANCEL);
            // Alone (reads wait too), as another operator's compaction holds it, or for writing, as
            // his long save does (reads go on, writes wait).
            // What the operator sees while the command waits: the window painted again, the
            // waiting box with 取消.
            c.run([&] {
                held = std::make_unique<OtherOperatorLock>(c.file, c.readsWait ? "EXCLUSIVE" : "IMMEDIATE");
                EXPECT_TRUE(held->held());
                watch.start(frame);
            });
            EXPECT_TRUE(watch.paintedAsked) << "the window was not painted while the command waited";
            EXPECT_GE(watch.boxMs, kBoxAfter);
            EXPECT_TRUE(watch.boxHasCancel);
            EXPECT_TRUE(held || answer == IDRETRY) << "the file was never held";
            held.reset();
            QCoreApplication::processEvents();

            const qsizetype asked = qsizetype(c.asked.size());
            ASSERT_GT(prompts.shown().size(), size_t(asked));
            EXPECT_TRUE(IsBusyMessage(prompts.messages()[asked], c.file)) << prompts.messages()[asked].toStdString();
            EXPECT_EQ(prompts.messages().mid(asked + 1), answer == IDRETRY ? c.after : c.undone);
            EXPECT_EQ(prompts.shown()[std::size_t(asked)].style, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
            ExpectNoEngineText(prompts.messages());
            EXPECT_EQ(c.done(), answer == IDRETRY);
            EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        }
    }
}

// ---------------------------------------------------------------- printing

class CardPrintTest : public CardWindowTest {
public:
    // Rows of a rendered page with a dark run of at least `length` pixels: the card's lines.
    static int RuledRows(const QString& pdf, const QString& name)
    {
        const QString png = RenderFolder() + u'/' + name;
        if (!RenderPdfPage(pdf, 1, png, 50))
            return -1;
        const QImage image(png + u".png"_s);
        int ruled = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0, longest = 0;
            for (int x = 0; x < image.width(); ++x) {
                run = qGray(image.pixel(x, y)) < 160 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest >= image.width() / 2)
                ++ruled;
        }
        return ruled;
    }
    static bool valueCellsEmpty(CAstCardDoc* doc)
    {
        for (int cell : {1, 5, 7, 9, 13, 15, 17, 19, 21, 23, 26, 29, 31, 33, 35, 39, 41})
            if (!doc->m_sheet.m_cells.value(cell).m_strText.isEmpty())
                return false;
        return true;
    }
};

TEST_F(CardPrintTest, PrintsEveryValueTheTitleAndATwoLineRemark)
{
    ledgerLine(u"01"_s, QString(), u"1601-1"_s, 1, 5000);
    ledgerLine(u"03"_s, u"0001"_s, u"1602-1"_s, -1, 300);
    exec(u"Update AST Set bz=?, K='1', gb='小时' Where KNO='1601-1'"_s, {u"第一行\r\n第二行"_s});
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(0);
    CAstCardFrmView* form = doc->GetFormView();
    TempDir out;
    const QString pdf = out.file(u"card.pdf"_s);
    PdfPrintHost host(pdf, 300);
    PromptScript prompts;
    form->OnFilePrint(true);
    EXPECT_TRUE(prompts.messages().isEmpty());
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QString text = PdfPageLines(pdf, 1).join(u'\n');
    for (const char* value : {"固定资产卡片", "1601-1", "固定资产/车床", "C6140", "一号仓库", "一车间", "5,000.00",
                              "台", "4,800.00", "200.00", "100.00", "1602-1", "累计折旧/设备折旧", "5502-1",
                              "管理费用/折旧费", "200612", "工作量法", "小时", "300.00", "代码", "备"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value;
    // The remark's two lines stand one above the other in the upper and lower half of cell 41
    // (300 dpi: 2571 to 3271 pixels down, points = pixels x 72 / 300).
    const QList<PdfWord> words = PdfPageWords(pdf, 1);
    QRectF first, second;
    for (const PdfWord& w : words) {
        if (w.text == u"第一行"_s)
            first = w.box;
        if (w.text == u"第二行"_s)
            second = w.box;
    }
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const double top = 2571 * 0.24, middle = (2571 + 3271) / 2 * 0.24, bottom = 3271 * 0.24;
    EXPECT_GT(first.center().y(), top);
    EXPECT_LT(first.center().y(), middle);
    EXPECT_GT(second.center().y(), middle);
    EXPECT_LT(second.center().y(), bottom);
    EXPECT_GT(RuledRows(pdf, u"card-plain"_s), 5);
    // The screen shows the controls over empty value cells again.
    EXPECT_TRUE(valueCellsEmpty(doc));
    EXPECT_EQ(doc->m_sheet.m_cells[11].m_strText, u"5,000.00"_s);
}

TEST_F(CardPrintTest, OverlayPrintsOnlyTextsAndTheScreenStaysAsItWas)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    doc->GetListView()->SelectOnly(1);
    CAstCardFrmView* form = doc->GetFormView();
    TempDir out;
    const QString pdf = out.file(u"overlay.pdf"_s);
    PdfPrintHost host(pdf, 300);
    form->OnOverlayPrint();
    EXPECT_EQ(form->m_bOverlay, 0);
    const QString text = PdfPageLines(pdf, 1).join(u'\n');
    EXPECT_TRUE(text.contains(u"1601-2"_s));
    EXPECT_TRUE(text.contains(u"C6140"_s));
    EXPECT_FALSE(text.contains(u"固定资产卡片"_s));
    EXPECT_EQ(RuledRows(pdf, u"card-overlay"_s), 0);

    // A preview (drawn) and a failed or cancelled print leave the screen as it was.
    QList<QRect> places;
    for (int id : {1012, 1028, 1026, 1036})
        places << item(doc, id)->geometry();
    const QImage screen = form->GetForm()->grab().toImage();
    host.onPreview = [&](QPrintPreviewDialog& dialog) { emit dialog.paintRequested(host.GetPrinter()); };
    form->OnCmdMsg(ID_CARD_OVERLAY_PREVIEW, nullptr);
    EXPECT_EQ(form->m_bOverlay, 0);
    host.cancelDialog = true;
    form->OnFilePrint(false);
    host.noPrinter = true;
    {
        PromptScript prompts;
        form->OnFilePrint(false);
        EXPECT_EQ(prompts.messages(), QStringList{u"未安装打印机！"_s});
    }
    EXPECT_TRUE(valueCellsEmpty(doc));
    QList<QRect> after;
    for (int id : {1012, 1028, 1026, 1036})
        after << item(doc, id)->geometry();
    EXPECT_EQ(after, places);
    EXPECT_EQ(form->GetForm()->grab().toImage(), screen);
    EXPECT_EQ(form->GetSettingsKey(), 1110);
}

TEST_F(CardPrintTest, StoredPageSettingsShowTheirTitleAtOnceAndTheScreenSizeAfterASetup)
{
    CVkCardPageSet stored;
    stored.m_nKey = 1110;
    stored.m_strTitle = u"设备卡片"_s;
    stored.m_nScreenWidth = 800;
    stored.m_nScreenHeight = 500;
    stored.m_nLandscape = 1;
    stored.Save(*GetSettingsDatabase());

    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardFrmView* form = doc->GetFormView();
    EXPECT_EQ(doc->m_sheet.m_title.m_strText, u"设备卡片"_s);
    EXPECT_EQ(form->GetForm()->size(), QSize(662, 470));
    EXPECT_EQ(std::tie(doc->m_sheet.m_nPaperWidth, doc->m_sheet.m_nPaperLength), std::make_tuple(2970, 2100));
    const QRect before = item(doc, 1012)->geometry();

    VkModalScript script;
    script.ok();
    form->OnCmdMsg(ID_GRID_PAGE_SETUP, nullptr);
    EXPECT_EQ(form->GetForm()->size(), QSize(800, 500));
    // The controls follow their cells.
    const CVkCardRect cell = doc->m_sheet.GetCellRect(1, false);
    EXPECT_EQ(item(doc, 1012)->x(), cell.left + 10);
    EXPECT_NE(item(doc, 1012)->geometry(), before);
    EXPECT_EQ(std::tie(doc->m_sheet.m_nPaperWidth, doc->m_sheet.m_nPaperLength), std::make_tuple(2970, 2100));
    EXPECT_EQ(doc->m_sheet.m_nLandscape, 1);
}

TEST_F(CardPrintTest, TheGridBasedCardViewPrintsTheSameCard)
{
    CVkCardDoc doc;
    doc.m_nFlag = 111;
    doc.m_entry.strName = u"卡片"_s;
    CVkCardCell cell;
    cell.Set(u"车床"_s, 0, 0, 100, 10, 1, 1, 1, 1, 1, 0, 1, 0, 0, 2, 2, 1);
    doc.m_sheet.m_cells = {cell};
    CVkCardView view(&doc);
    view.resize(800, 600);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetSettingsKey(), 1110);
    EXPECT_EQ(doc.m_sheet.m_title.m_strText, u"卡片"_s);
    EXPECT_EQ(doc.m_sheet.m_title.m_nBottom, 30);
    EXPECT_GT(doc.m_sheet.m_fScreenScaleX, 0.0);

    TempDir out;
    const QString pdf = out.file(u"view.pdf"_s);
    PdfPrintHost host(pdf, 300);
    view.OnCmdMsg(ID_GRID_PRINT, nullptr);
    QString text = PdfPageLines(pdf, 1).join(u'\n');
    EXPECT_TRUE(text.contains(u"卡片"_s));
    EXPECT_TRUE(text.contains(u"车床"_s));
    view.OnCmdMsg(ID_CARD_OVERLAY_PRINT, nullptr);
    text = PdfPageLines(pdf, 1).join(u'\n');
    EXPECT_TRUE(text.contains(u"车床"_s));
    EXPECT_FALSE(text.contains(u"卡片"_s));
    EXPECT_EQ(RuledRows(pdf, u"card-view-overlay"_s), 0);
}

// 全选 and 查找 act on the list of cards while it has the focus: 查找 asks for the text and
// selects the card that shows it. In the card's form they have nothing to act on and are
// greyed, so no item offers a command that does nothing.
TEST_F(CardWindowTest, SelectAllAndFindActOnTheListAndAreGreyedInTheForm)
{
    CAstCardDoc* doc = open(u"1601"_s);
    ASSERT_TRUE(doc);
    CAstCardListView* list = doc->GetListView();
    CVkMainFrm* frame = app.GetMainFrame();
    ASSERT_EQ(list->GetItemCount(), 3);
    list->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->QueryCommand(VkCmd::SelectAll).m_bEnabled);
    EXPECT_TRUE(frame->QueryCommand(VkCmd::Find).m_bEnabled);
    {
        VkModalScript script;
        script.then([](CVkDlg& d) {
            d.findChild<QComboBox*>()->setEditText(u"1601-2"_s);
            d.SendCommand(IDOK);
        });
        frame->SendCommand(VkCmd::Find);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(list->GetSelectedItems(), QList<int>{1});
        EXPECT_EQ(item<QLineEdit>(doc, 1012)->text(), u"1601-2"_s);
    }
    frame->SendCommand(VkCmd::SelectAll);
    EXPECT_EQ(list->GetSelectedItems(), (QList<int>{0, 1, 2}));

    QApplication::setActiveWindow(doc->GetFormView()->window());
    item(doc, 1012)->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(focusId(), 1012);
    EXPECT_FALSE(frame->QueryCommand(VkCmd::SelectAll).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommand(VkCmd::Find).m_bEnabled);
}

} // namespace
