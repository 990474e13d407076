/*
 * Lets the user name the generator's source files and choose the business kind in use.
 * OnGeneratorSetupCommand is the way in: it checks the rights and runs a modal dialog on the open
 * year file. Each dialog here loads a CPzMaker to show the present settings and writes the new
 * ones in its ValidateInput, inside a transaction on the ledger. A database error is first offered
 * to PassOnBusyFile, and only what comes back from it is shown as a message that keeps the dialog
 * open.
 */
#include "generator/PzMakerSetupDlg.h"

#include "admin/VkLogDb.h"
#include "app/CmdTarget.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "generator/PzMakerLinkDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Deleting before inserting leaves one row for the key whether or not it existed. Call it inside a
// transaction, or a failed insert loses the old setting.
void ReplaceSetting(JetDb& db, int cs, int csn, const QString& name, const QString& value)
{
    CSysCsTab settings(&db);
    settings.Delete(cs, csn);
    CSysCsTab row;
    row.Set(cs, csn, name, value);
    settings.Insert(row, &db, dbFailOnError);
}

} // namespace

// ---------------------------------------------------------------- CPzMakerFileDlg

CPzMakerFileDlg::CPzMakerFileDlg(JetDb& ledger, QWidget* parent) : CVkDlg(942, parent), m_ledger(ledger)
{
    setWindowTitle(QStringLiteral("设置凭证生成器的数据源文件"));
}

bool CPzMakerFileDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_maker.Load(m_ledger);
    // Row pairs are built in the order of m_sources, so m_edits[i] belongs to source i;
    // ValidateInput relies on that. Source 2 has its label in grid row 4 and its edit in row 5.
    auto* grid = new QGridLayout;
    for (int i = 0; i < m_maker.m_sources.size(); ++i) {
        auto* label = new QLabel(m_maker.m_sources[i].name + QStringLiteral("："), this);
        SetControlId(label, 1000 + 2 * i);
        label->setFixedHeight(18);
        auto* edit = new CVkEdit(this);
        SetControlId(edit, 1001 + 2 * i);
        edit->SetInputType(QStringLiteral("MDBSTRING"), 200);
        edit->setMaxLength(200);
        edit->setFixedHeight(24);
        edit->setText(m_maker.m_sources[i].pattern);
        grid->addWidget(label, 2 * i, 0, 1, 2);
        // Ten pixels in column 0 indent the edit under its label, which spans both columns.
        grid->addItem(new QSpacerItem(10, 0), 2 * i + 1, 0);
        grid->addWidget(edit, 2 * i + 1, 1);
        m_edits << edit;
    }
    QHBoxLayout* buttons = MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}, IDOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    // Each source adds 52 pixels: three sources give a height of 216.
    resize(420, 60 + 52 * int(m_edits.size()));
    if (!m_edits.isEmpty())
        m_edits.first()->setFocus();
    return true;
}

// Goes through all sources even after a failure, so that the good ones are stored and each bad one
// is named. One failure is enough to return false, and pressing OK again writes the good ones once
// more.
bool CPzMakerFileDlg::ValidateInput()
{
    CVkAppServices* services = GetAppServices();
    const QString pattern = QFileInfo(m_ledger.GetName()).absolutePath() + QStringLiteral("/*.") +
                            (services ? services->GetDataFileExtension() : QString());
    bool result = true;
    bool stored = false;
    for (int i = 0; i < m_edits.size(); ++i) {
        const QString typed = m_edits[i]->text();
        // The typed text has to be in the maker before the source is opened, since it is this text
        // that is being tried.
        m_maker.m_sources[i].pattern = typed;
        // On the year file's connection, so that the two rows below commit as one.
        JetDb source;
        if (!m_maker.OpenSourceFile(i, &source, &m_ledger)) {
            VkMessageBox(m_maker.SourceOpenMessage(QStringLiteral("数据文件“%1”描述不正确！").arg(typed)), MB_ICONERROR);
            // Each failure takes the focus, so it ends on the last edit that failed.
            m_edits[i]->setFocus();
            result = false;
            continue;
        }
        try {
            // The year file's row and the source file's link back change together.
            JetTransaction transaction(m_ledger);
            ReplaceSetting(m_ledger, 9130, i, m_maker.m_sources[i].name, typed);
            ReplaceSetting(source, 0, 0, QStringLiteral("会计账套"), pattern);
            transaction.commit();
            // Set only after the commit, so an attempt in which nothing was stored is not logged.
            stored = true;
        } catch (const JetError& error) {
            // Each file's rows are whole or nothing, and writing them again changes nothing:
            // a file another operator holds goes to the OK button's 重试.
            PassOnBusyFile(error);
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
            m_edits[i]->setFocus();
            result = false;
        }
    }
    // One log entry covers the whole OK, even when other sources failed.
    if (stored)
        CVkLogDb(1, 9, QString());
    return result;
}

// ---------------------------------------------------------------- CPzMakerOpenList, CPzMakerSelectList

CPzMakerOpenList::CPzMakerOpenList(const QString& openText, QWidget* parent)
    : CVkListCtrl(parent), m_strOpenText(openText)
{
}

void CPzMakerOpenList::OnPrepareContextMenu(QMenu* popup)
{
    // The list is a copy, so removing an action from the menu does not shift the positions still
    // to be visited. Separators count among the nine.
    const QList<QAction*> actions = popup->actions();
    for (int i = 0; i < actions.size() && i < 9; ++i) {
        QAction* action = actions[i];
        if (action->isSeparator())
            continue;
        if (action->data().toInt() != VkCmd::Open)
            popup->removeAction(action);
        else if (!m_strOpenText.isEmpty())
            action->setText(m_strOpenText);
    }
}

CPzMakerSelectList::CPzMakerSelectList(JetDb& ledger, CVkDlg* dialog, QWidget* parent)
    : CPzMakerOpenList(QStringLiteral("选择(&O)\tCtrl+O"), parent), m_ledger(ledger), m_pDialog(dialog)
{
    // Loaded here because the dialog reads the kinds and the current index from this maker when it
    // fills the list.
    m_maker.Load(ledger);
}

bool CPzMakerSelectList::IsCommandAllowed(int command)
{
    // Opening needs exactly one row; other commands pass, and the changing ones have empty
    // handlers in the base class.
    return command != VkCmd::Open || GetSelectedCount() == 1;
}

bool CPzMakerSelectList::OnKeyPress(QKeyEvent* event)
{
    // Enter chooses the row drawn as current: with nothing stored the first row is drawn so
    // without being selected, and the dialog's OK would keep "none" without a word.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && GetSelectedCount() == 0) {
        if (const int row = GetFocusedItem(); row >= 0)
            SelectOnly(row);
    }
    return CPzMakerOpenList::OnKeyPress(event);
}

QString CPzMakerSelectList::GetDatabasePath()
{
    return m_ledger.GetName();
}

// Ends in the dialog's OK, so a choice made by opening a row is checked and stored the same way as
// one made by the button.
void CPzMakerSelectList::OnOpen()
{
    if (GetSelectedCount() == 1)
        m_pDialog->SendCommand(IDOK);
}

// ---------------------------------------------------------------- CPzMakerSelectDlg

CPzMakerSelectDlg::CPzMakerSelectDlg(JetDb& ledger, QWidget* parent) : CVkDlg(944, parent), m_ledger(ledger)
{
    setWindowTitle(QStringLiteral("选择当前在使用凭证生成器"));
    // Enter has to reach the list, where it chooses a row, so the dialog must not use it to move
    // the focus.
    m_bEnterMovesFocus = false;
    m_pList = new CPzMakerSelectList(ledger, this, this);
    SetControlId(m_pList, 1004);
    QHBoxLayout* buttons = MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}, IDOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(280, 320);
}

bool CPzMakerSelectDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pList->SetSingleSelection(true);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->Initialize();
    m_pList->InsertColumns({QStringLiteral("凭证生成器")}, {220});
    const QList<CPzMakerKind>& kinds = m_pList->Maker().m_kinds;
    // Row number and kind index are the same, and ValidateInput stores the row number. Sorting or
    // skipping rows here would store the wrong kind.
    for (int i = 0; i < kinds.size(); ++i)
        m_pList->InsertItem(i, kinds[i].name, 0);
    const int current = m_pList->Maker().GetCurrentIndex();
    // A stored index outside the list selects nothing.
    if (current >= 0 && current < kinds.size()) {
        m_pList->SelectOnly(current);
        m_pList->EnsureVisible(current);
    }
    return true;
}

bool CPzMakerSelectDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    // -1 stands for no selection and is compared with the stored index like a real choice.
    const int chosen = selected.isEmpty() ? -1 : selected.first();
    if (chosen == m_pList->Maker().GetCurrentIndex())
        return true;
    try {
        JetTransaction transaction(m_ledger);
        CSysCsTab settings(&m_ledger);
        // The old row goes in either case, so with nothing selected the setting is simply gone.
        // Choosing the fifth row stores "4".
        settings.Delete(9131, 1);
        if (chosen >= 0) {
            CSysCsTab row;
            row.Set(9131, 1, QStringLiteral("在使用凭证生成器索引"), QString::number(chosen));
            settings.Insert(row, &m_ledger, dbFailOnError);
        }
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    // Reached only after the commit; a failed write has returned by then and leaves no log entry.
    CVkLogDb(1, 11, QString());
    return true;
}

// ---------------------------------------------------------------- commands

namespace {

// Choosing the kind asks only for its right, so it also works while a document window is active.
// The other two need their function right and no active child frame; without a main frame that
// last condition counts as met.
bool IsAllowed(int id)
{
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return false;
    if (id == ID_PZMAKER_SELECT)
        return HasRight(QStringLiteral("0128"));
    CVkApp* app = GetVkApp();
    CVkMainFrm* frame = app ? app->GetMainFrame() : nullptr;
    const QString function = id == ID_PZMAKER_LINK ? QStringLiteral("27") : QStringLiteral("26");
    return HasFunctionRight(1, function) && !(frame && frame->GetActiveChildFrame());
}

} // namespace

// True means the command was recognised, not that a dialog ran: one that is not allowed is
// swallowed in silence.
bool OnGeneratorSetupCommand(int id, CCmdUI* ui)
{
    if (id != ID_PZMAKER_FILE && id != ID_PZMAKER_LINK && id != ID_PZMAKER_SELECT)
        return false;
    if (ui) {
        ui->Enable(IsAllowed(id));
        return true;
    }
    if (!IsAllowed(id))
        return true;
    if (id == ID_PZMAKER_FILE) {
        // IsAllowed has just found the year database present and open, so the pointer can be
        // dereferenced.
        CPzMakerFileDlg dialog(*GetYearDatabase());
        dialog.DoModal();
    } else if (id == ID_PZMAKER_LINK) {
        CPzMakerLinkDlg dialog(*GetYearDatabase());
        dialog.DoModal();
    } else {
        CPzMakerSelectDlg dialog(*GetYearDatabase());
        dialog.DoModal();
    }
    return true;
}
