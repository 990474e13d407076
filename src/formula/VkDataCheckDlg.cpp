/*
 * Keeps a list of check topics in the year file's settings table and evaluates their formulas for
 * a chosen month, where a result near zero means the data agree. The list reads and edits the
 * stored topics, while the dialog holds the check states in two parallel lists, states and topic
 * numbers, indexed by row. A check writes states by row and then has the list refreshed, which
 * carries them over by topic number and turns them into row images. The topic dialog stores its
 * own row, so the list only has to refresh after its OK.
 */
#include "formula/VkDataCheckDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "formula/VkVarTab.h"
#include "formula/VkVarTabDlg.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Gives null both when there is no year database and when it is not open, so callers have one test
// to make before using it.
JetDb* OpenYearDatabase()
{
    JetDb* db = GetYearDatabase();
    return db && db->IsOpen() ? db : nullptr;
}

// The highest topic number in use, 0 when there is none.
int LastTopicNumber(JetDb& db)
{
    // Max over no rows is Null, so the iif turns an empty topic list into 0 and the first topic
    // gets number 1. The 9005 repeats CS_CHECKTOPICS and has to change with it.
    return ExecScalarLong(db, QStringLiteral("Select iif(Count(*)>0,max(CsN),0) From SysCsTab Where Cs=9005"));
}

// The shared variable table (module 0, table 0) as stored.
CVkVarTab LoadSharedVariables(JetDb& db)
{
    // A new table has module and table number 0, which is what makes Load pick the shared rows.
    CVkVarTab table;
    table.Load(db);
    return table;
}

} // namespace

// --- CVkCheckTopicList ---

CVkCheckTopicList::CVkCheckTopicList(CVkDataCheckDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog)
{
}

void CVkCheckTopicList::Refresh(bool keepSelection)
{
    // The selection has to be taken before the rows are deleted; afterwards there is nothing left
    // to read it from.
    QStringList selected;
    GetSelectedTexts(selected);
    DeleteAllItems();

    CSysCsTabArray topics;
    if (JetDb* db = OpenYearDatabase())
        CSysCsTab().ReadAll(CS_CHECKTOPICS, topics, db);

    QList<int> states;
    QList<int> numbers;
    for (const CSysCsTab& topic : std::as_const(topics)) {
        // States follow the topic number, not the row. With numbers 1, 2, 3 and states 2, 3, 0,
        // deleting topic 2 leaves numbers 1, 3 with states 2, 0. A number not listed before starts
        // as not run.
        const qsizetype before = m_pDialog->m_topicNumbers.indexOf(topic.CsN);
        const int state = before >= 0 ? m_pDialog->m_states.value(before, CHECK_NOTRUN) : CHECK_NOTRUN;
        AddRow({QString::number(topic.CsN), topic.CsNa, topic.CsVal}, state);
        states << state;
        numbers << topic.CsN;
    }
    // Replaced only after the loop, because the lookups above still need the old lists. Both lists
    // are set together so that one index means the same row in each; without an open year file
    // both become empty.
    m_pDialog->m_states = states;
    m_pDialog->m_topicNumbers = numbers;
    if (keepSelection)
        SelectItemsByText(selected);
}

void CVkCheckTopicList::OnPrepareContextMenu(QMenu* popup)
{
    // actions() returns a list of its own, so removing and deleting an action inside the loop does
    // not disturb the iteration.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        if (action->data().toInt() == VkCmd::Cut) {
            popup->removeAction(action);
            delete action;
        } else if (action->data().toInt() == VkCmd::Open) {
            action->setText(QStringLiteral("检测"));
        }
    }
}

// Changing topics needs right 0004 and running the check 0003. Modify and Delete also want exactly
// one selected row, since their handlers work on the first selected row only.
bool CVkCheckTopicList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::New:
    // A paste adds topics, so it needs the right to add them.
    case VkCmd::Paste:
        return HasRight(QStringLiteral("0004"));
    case VkCmd::Open:
        return HasRight(QStringLiteral("0003"));
    case VkCmd::Modify:
    case VkCmd::Delete:
        return GetSelectedCount() == 1 && HasRight(QStringLiteral("0004"));
    case VkCmd::Cut:
        return false;
    default:
        return true;
    }
}

QString CVkCheckTopicList::GetDatabasePath()
{
    JetDb* db = OpenYearDatabase();
    return db ? db->GetName() : QString();
}

void CVkCheckTopicList::CollectIcons(QList<int>& iconIds)
{
    iconIds << 703 << 702 << 700 << 701;
}

void CVkCheckTopicList::OnOpen()
{
    // Opening a topic takes the path of the check button, so it ends in the dialog's ValidateInput
    // and checks the selected rows.
    m_pDialog->SendCommand(IDOK);
}

void CVkCheckTopicList::OnNew()
{
    // The dialog comes back after each stored topic until it is cancelled, so several can be
    // entered in a row. The typed number goes through StrToInt and back because the list shows the
    // plain number: a typed 0007 has to be looked up as 7.
    for (;;) {
        CVkCheckTopicDlg dlg(true, 0, m_pDialog);
        if (dlg.DoModal() != IDOK)
            break;
        Refresh(false);
        SelectItemByText(QString::number(StrToInt(dlg.m_strNumber)));
    }
    setFocus(Qt::OtherFocusReason);
}

void CVkCheckTopicList::OnModify()
{
    const int row = GetFirstSelectedItem(*this);
    if (row < 0)
        return;
    CVkCheckTopicDlg dlg(false, StrToInt(GetItemText(row, 0)), m_pDialog);
    if (dlg.DoModal() == IDOK) {
        Refresh(false);
        SelectItemByText(QString::number(StrToInt(dlg.m_strNumber)));
    }
    setFocus(Qt::OtherFocusReason);
}

void CVkCheckTopicList::OnDelete()
{
    const int row = GetFirstSelectedItem(*this);
    JetDb* db = OpenYearDatabase();
    if (row < 0 || !db)
        return;
    if (VkMessageBox(QStringLiteral("真的以删除此主题吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    CSysCsTab().Delete(CS_CHECKTOPICS, StrToInt(GetItemText(row, 0)), db);
    Refresh(false);
    // Selects the topic that moved up into the deleted place, or the new last one: deleting row 4
    // of five rows leaves four, and min(4, 3) selects row 3. An emptied list selects nothing.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
    setFocus(Qt::OtherFocusReason);
}

void CVkCheckTopicList::OnCopy()
{
    // Topic numbers are left out, because a paste gives the topics new ones.
    QString text;
    for (int row : GetSelectedItems())
        text += GetItemText(row, 1) + u'\n' + GetItemText(row, 2) + u'\n';
    if (!text.isEmpty())
        PutClipboardText(text, CF_VKCHECKTOPIC);
}

void CVkCheckTopicList::OnPaste()
{
    QString rest;
    JetDb* db = OpenYearDatabase();
    if (!db || !GetClipboardText(rest, CF_VKCHECKTOPIC))
        return;
    CSysCsTabArray topics;
    int number = LastTopicNumber(*db) + 1;
    // Reads pairs of lines, topic then formula, and numbers them on from the highest in use. With
    // 7 as the highest, the lines A, F1, B, F2 become topic 8 (A, F1) and topic 9 (B, F2). A topic
    // line must end in a line break or reading stops, but the last formula may lack one.
    while (rest.size() > 1) {
        const qsizetype end = rest.indexOf(u'\n');
        if (end < 0)
            break;
        const QString topic = rest.left(end);
        rest.remove(0, end + 1);
        const qsizetype formulaEnd = rest.indexOf(u'\n');
        const QString formula = formulaEnd < 0 ? rest : rest.left(formulaEnd);
        rest.remove(0, formulaEnd < 0 ? rest.size() : formulaEnd + 1);
        CSysCsTab row;
        row.Set(CS_CHECKTOPICS, number++, topic, formula);
        topics.append(row);
    }
    if (topics.isEmpty())
        return;
    // The texts come from outside: all topics go in or none, and a text the table refuses
    // (longer than its column) is reported instead of being skipped silently.
    try {
        // Declared inside the try block, so the transaction object is already gone when the
        // handler shows its message, and no transaction stays open while the operator reads it.
        JetTransaction transaction(*db);
        CSysCsTab().InsertAll(topics, db, dbFailOnError);
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
        return;
    }
    Refresh(false);
    QStringList numbers;
    for (const CSysCsTab& topic : std::as_const(topics))
        numbers << QString::number(topic.CsN);
    SelectItemsByText(numbers);
}

// --- CVkDataCheckDlg ---

CVkDataCheckDlg::CVkDataCheckDlg(QWidget* parent) : CVkDlg(797, parent, 128)
{
    setWindowTitle(QStringLiteral("数据关系检测..."));
    m_pList = new CVkCheckTopicList(this);
    SetControlId(m_pList, 1068);
    m_pMonth = new QComboBox(this);
    SetControlId(m_pMonth, 1072);
    m_pMonth->setEditable(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("月份："), this));
    bottom->addWidget(m_pMonth);
    bottom->addStretch();
    bottom->addWidget(MakeButton(1069, QStringLiteral("&V.变量表")));
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.检测"));
    ok->setDefault(true);
    bottom->addWidget(ok);
    bottom->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(bottom);
    resize(458, 266);
}

bool CVkDataCheckDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    if (JetDb* db = OpenYearDatabase()) {
        // Stores the default variables only when the year file has no shared variable at all, so
        // an edited table is never overwritten here.
        if (ExecScalarLong(*db, QStringLiteral("Select Count(*) From VkVar Where nSoft=0")) < 1) {
            CVkVarTab shared;
            shared.SetDefaults();
            shared.Save(*db);
        }
    }
    m_pList->Initialize();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->InsertColumns({QStringLiteral("序号"), QStringLiteral("主题"), QStringLiteral("公式")}, {60, 250, 400});
    m_pList->Refresh(false);

    for (int month = 1; month <= 12; ++month)
        m_pMonth->addItem(QStringLiteral("%1月").arg(month, -3));
    // Index 0 is January, so March is index 2; ValidateInput adds the 1 back.
    m_pMonth->setCurrentIndex(QDate::currentDate().month() - 1);
    return true;
}

bool CVkDataCheckDlg::OnCommand(int id)
{
    if (id == 1069) {
        OnEditVariables();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CVkDataCheckDlg::EnableControls(bool enable)
{
    // The casts give the braced list a single element type, which the loop needs to compile.
    for (int id : {int(IDOK), int(IDCANCEL), 1069})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enable);
    m_pList->setEnabled(enable);
    m_pMonth->setEnabled(enable);
}

void CVkDataCheckDlg::OnEditVariables()
{
    JetDb* db = OpenYearDatabase();
    if (!db)
        return;
    // Kept unchanged beside the dialog's copy to tell whether anything was edited. The comparison
    // covers the variables and their order, so an OK without changes writes nothing.
    const CVkVarTab stored = LoadSharedVariables(*db);
    CVkVarTabDlg dlg(stored, this);
    if (dlg.DoModal() != IDOK || dlg.m_tabResult == stored)
        return;
    try {
        dlg.m_tabResult.Save(*db);
    } catch (const JetError& error) {
        // The table is saved whole or not at all: the stored variables stay as they were.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
}

bool CVkDataCheckDlg::ValidateInput()
{
    const int month = m_pMonth->currentIndex() + 1;
    if (month < 1) {
        VkMessageBox(QStringLiteral("未选择月份！"), MB_ICONERROR, QString(), this);
        m_pMonth->setFocus(Qt::OtherFocusReason);
        return false;
    }

    // One evaluator serves all topics of a run: the shared variables are read once, and the file,
    // date and options are set before Prepare is called.
    CCaculateChild evaluator;
    if (JetDb* db = OpenYearDatabase()) {
        evaluator.OpenDataFile(db->GetName());
        evaluator.m_varTab = LoadSharedVariables(*db);
        // The month reaches the ledger's functions as the default report's date (the year
        // file's year, that month, day 1).
        if (db->TableExists(QStringLiteral("SYSTAB")) && db->TableHasField(QStringLiteral("SYSTAB"), QStringLiteral("PY")))
            evaluator.EditDefaultReport().m_nYear = int(ExecScalarLong(*db, QStringLiteral("Select Max(PY) From SYSTAB")));
    }
    // Month and day are set even without an open year file; only the year depends on one.
    evaluator.EditDefaultReport().m_nMonth = month;
    evaluator.EditDefaultReport().m_nDay = 1;
    evaluator.m_bComments = true;
    evaluator.m_bPassFilter = false;
    evaluator.Prepare();

    EnableControls(false);
    {
        CVkWaitBox wait;
        // The rows are collected before the loop, and no selection means the whole list.
        QList<int> rows = m_pList->GetSelectedItems();
        if (rows.isEmpty())
            for (int row = 0; row < m_pList->GetItemCount(); ++row)
                rows << row;
        for (int row : std::as_const(rows)) {
            // Each result is stored by row in m_states, so a row beyond that list is passed over
            // rather than written outside it.
            if (row >= m_states.size())
                continue;
            double value = 0.0;
            bool evaluated = false;
            // The operator's formulas may name tables that do not exist: that is this
            // topic's error, not the end of the check.
            try {
                evaluated = evaluator.EvaluateNumber(&value, m_pList->GetItemText(row, 2));
            } catch (const JetError& error) {
                // A file another operator holds is no topic's error: the check stops, the
                // dialog usable, and the button's 重试 runs it again.
                if (error.kind() == JetErrorClass::Locked)
                    EnableControls(true);
                PassOnBusyFile(error);
                evaluated = false;
            }
            // A formula states a difference that should be zero, and amounts under 0.1 either way
            // count as none: 0.05 and -0.05 pass, 0.1 and -3 fail. A formula that could not be
            // evaluated is an error whatever value holds.
            if (!evaluated)
                m_states[row] = CHECK_ERROR;
            else
                m_states[row] = std::fabs(value) >= 0.1 ? CHECK_FAILED : CHECK_PASSED;
        }
        EnableControls(true);
        // The rows still show their old images here; the refresh rebuilds them from m_states and
        // keeps the selection, so the same topics can be checked again at once.
        m_pList->Refresh(true);
    }
    return false;
}

// --- CVkCheckTopicDlg ---

CVkCheckTopicDlg::CVkCheckTopicDlg(bool adding, int number, QWidget* parent)
    : CVkPosDlg(798, parent, 128), m_bAdding(adding), m_nOldNumber(number)
{
    setWindowTitle(QStringLiteral("数据检测主题"));
    m_pNumber = new CVkEdit(this);
    SetControlId(m_pNumber, 1071);
    m_pTopic = new CVkEdit(this);
    SetControlId(m_pTopic, 1072);
    m_pFormula = new CVkEdit(this);
    SetControlId(m_pFormula, 1073);

    auto* grid = new QGridLayout;
    // The three labels share H: Alt+H reaches the first; the others show their letter without
    // the underline, so that the key is not claimed three times.
    const struct { const char16_t* label; QWidget* edit; } rows[] = {
        {u"&H.序号：", m_pNumber}, {u"H.主题：", m_pTopic}, {u"H.公式：", m_pFormula}};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf16(rows[i].label), this);
        label->setBuddy(rows[i].edit);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].edit, i, 1);
    }
    auto* buttons = new QVBoxLayout;
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.确认"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(362, 119);
}

bool CVkCheckTopicDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pNumber->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    m_pTopic->SetInputType(QStringLiteral("MDBSTRING"), 200);
    m_pFormula->SetInputType(QStringLiteral("MDBSTRING"), 200);
    JetDb* db = OpenYearDatabase();
    if (m_bAdding) {
        setWindowTitle(QStringLiteral("新增数据关系检测主题"));
        // Suggests the number after the highest in use, or 1 without an open year file. It is only
        // a suggestion; ValidateInput tests the number finally entered.
        m_strNumber = QString::number(db ? LastTopicNumber(*db) + 1 : 1);
    } else {
        setWindowTitle(QStringLiteral("修改数据关系检测主题"));
        CSysCsTab row;
        // The topic is read from the table again rather than taken from the list, so one that has
        // gone since the last refresh is noticed and the dialog closes as cancelled.
        if (!db || CSysCsTab().Read(CS_CHECKTOPICS, m_nOldNumber, row, db) != 1) {
            VkMessageBox(QStringLiteral("无此主题！"), MB_ICONERROR, QString(), this);
            EndDialog(IDCANCEL);
            return false;
        }
        m_strNumber = QString::number(row.CsN);
        m_strTopic = row.CsNa;
        m_strFormula = row.CsVal;
    }
    // Has to come after the members are filled, since it copies them into the edits.
    UpdateData(false);
    return true;
}

bool CVkCheckTopicDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNumber = m_pNumber->text();
        m_strTopic = m_pTopic->text();
        m_strFormula = m_pFormula->text();
    } else {
        m_pNumber->setText(m_strNumber);
        m_pTopic->setText(m_strTopic);
        m_pFormula->setText(m_strFormula);
    }
    return true;
}

bool CVkCheckTopicDlg::ValidateInput()
{
    JetDb* db = OpenYearDatabase();
    if (!db)
        return false;
    const int number = StrToInt(m_strNumber);
    CSysCsTab existing;
    // When modifying with the number unchanged, the topic's own row would be found, so the test is
    // skipped. Changing 5 to 7 does run it and is refused if 7 exists.
    if ((m_bAdding || number != m_nOldNumber) && CSysCsTab().Read(CS_CHECKTOPICS, number, existing, db) == 1) {
        VkMessageBox(QStringLiteral("此序号的主题已存在！"), MB_ICONERROR, QString(), this);
        m_pNumber->setFocus(Qt::OtherFocusReason);
        return false;
    }
    CSysCsTab row;
    row.Set(CS_CHECKTOPICS, number, m_strTopic, m_strFormula);
    // The old row goes only together with the new one going in.
    JetTransaction transaction(*db);
    // Deletes by the old number, so changing 5 to 7 leaves no topic 5 behind. It runs before the
    // insert so that an unchanged number does not stand in two rows.
    if (!m_bAdding)
        CSysCsTab().Delete(CS_CHECKTOPICS, m_nOldNumber, db);
    CSysCsTab().Insert(row, db, dbFailOnError);
    transaction.commit();
    return true;
}
