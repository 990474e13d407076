/*
 * Lets an operator maintain entry templates: an upper list of templates, a lower list with the
 * lines of the one selected, and an edit dialog for each kind of record. The buttons act on the
 * list that last had the focus, and that list edits or deletes through the database classes and
 * then reads itself again. A selection change in the upper list drives the lower one through
 * ShowSelectedLines, with m_strCurrent naming the template on show. Both lists keep their records
 * in row order, so row numbers index the record arrays. In picking mode the dialog hands back the
 * chosen template number.
 */
#include "voucher/ZwAutDirDlg.h"

#include "admin/VkLogDb.h"
#include "app/CmdTarget.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "platform/Clipboard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {


void WriteTemplateLog(const QString& note)
{
    CVkLogDb(1, 3, note);
}

// Compares absolute paths as text, so a relative and an absolute spelling of one file match.
bool SameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Runs an edit dialog's save: an engine error is shown, a taken number reported with the
// focus on its box, a saved record logged. True when saved.
bool SaveEdited(QWidget* dialog, const std::function<bool()>& save, const QString& taken, QWidget* numberBox,
                const QString& logNote)
{
    // A false from save is read as a taken number. That relies on the callers checking emptiness
    // and the range 1 to 999 beforehand, which leaves the duplicate as the cause.
    try {
        if (!save()) {
            VkMessageBox(taken, MB_ICONWARNING, kProgramCaption, dialog);
            numberBox->setFocus();
            return false;
        }
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), dialog);
        return false;
    }
    WriteTemplateLog(logNote);
    return true;
}

// Removes the cut command and, when given, renames the open command.
void AdjustMenu(QMenu* popup, const QString& openText)
{
    // actions() returns a copy of the list, so taking an action out of the menu does not disturb
    // the loop.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        if (action->data().toInt() == VkCmd::Cut) {
            popup->removeAction(action);
            // removeAction just detaches the action, so it is deleted here.
            delete action;
        } else if (action->data().toInt() == VkCmd::Open && !openText.isEmpty()) {
            action->setText(openText);
        }
    }
}

// A multi-line formula box keeps what the typed-edit template "STRING NOT |[]'" keeps, and at
// most `limit` characters.
void KeepFormulaText(QPlainTextEdit* edit, int limit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        QString kept = text;
        // Characters are removed before the cut to length, so forbidden ones use up no room: 252
        // characters with two brackets keep the other 250 at a limit of 250.
        kept.remove(QRegularExpression(QStringLiteral("[|\\[\\]']")));
        kept.truncate(limit);
        if (kept != text) {
            // Without the blocker setPlainText would emit textChanged and enter this handler
            // again. It also puts the cursor at the start, hence the move to the end.
            const QSignalBlocker block(edit);
            edit->setPlainText(kept);
            edit->moveCursor(QTextCursor::End);
        }
    });
}

// The record an add series starts from: the first selected row's, else the last row's, else
// a cleared one.
template <class Record>
Record AddPrototype(const VkListWindow& list, const QList<Record>& records)
{
    QList<int> rows;
    GetSelectedListItems(list, rows);
    if (!rows.isEmpty())
        return records.value(rows.first());
    if (!records.isEmpty())
        return records.last();
    Record cleared;
    cleared.Clear();
    return cleared;
}

// After a change: the list read again with only the row numbered `number` selected.
template <class List>
void RefillSelecting(List& list, const QString& number)
{
    list.Refill();
    list.ClearSelection();
    // Selected by number rather than by row, since a changed number can move the record to another
    // row.
    list.SelectItemByText(number);
}

// After a paste: the list read again, the last pasted row selected when there is one.
template <class List>
void RefillAfterPaste(List& list, const QString& lastPasted)
{
    list.Refill();
    if (!lastPasted.isEmpty()) {
        list.ClearSelection();
        // The clipboard text is brought to the form shown in the list, so "007" finds the row "7".
        list.SelectItemByText(QString::number(TemplateNumberValue(lastPasted)));
    }
}

} // namespace

void GetSelectedListItems(const VkListWindow& list, QList<int>& indexes)
{
    indexes = list.GetSelectedItems();
}

// Leaves source open on true and closed on false. The message has then been shown, so callers just
// return; all three tables must exist for the file to count as yearly data.
bool OpenTemplateSource(const QString& path, JetDb& source, QWidget* parent)
{
    try {
        source.Open(path, true);
        if (source.TableExists(QStringLiteral("SYSTAB")) && source.TableExists(QStringLiteral("AUTDIR")) &&
            source.TableExists(QStringLiteral("AUTCER")))
            return true;
    } catch (const JetError& error) {
        // Another operator holding it is no fault of the file: the busy message, with 重试.
        if (source.IsOpen())
            source.Close();
        PassOnBusyFile(error);
    }
    if (source.IsOpen())
        source.Close();
    VkMessageBox(QStringLiteral("“") + path + QStringLiteral("”不是可用的年度账务数据文件！"), MB_ICONERROR, QString(),
                 parent);
    return false;
}

// --- CZwAutDirList ---

CZwAutDirList::CZwAutDirList(CZwAutDirDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog) {}

QString CZwAutDirList::GetDatabasePath()
{
    return m_pDb ? m_pDb->GetName() : QString();
}

// Row i shows m_records[i], and the handlers look records up by row, so the two must be filled
// together. The array is emptied first because LoadAll appends.
void CZwAutDirList::Refill()
{
    DeleteAllItems();
    m_records.clear();
    if (!m_pDb)
        return;
    CZwAutDir::LoadAll(m_records, *m_pDb);
    for (const CZwAutDir& record : std::as_const(m_records))
        AddRow({record.N, record.NA, QString::number(record.bz)}, 0);
}

void CZwAutDirList::OnPrepareContextMenu(QMenu* popup)
{
    AdjustMenu(popup, m_bPicking ? QStringLiteral("利用模板生成凭证(&O)") : QString());
}

// Without the edit right the list still allows copying, and opening while picking. Paste also
// needs template data on the clipboard.
bool CZwAutDirList::IsCommandAllowed(int command)
{
    const int selected = GetSelectedCount();
    switch (command) {
    case VkCmd::New:
        return m_bEditable;
    case VkCmd::Open:
        return selected == 1 && (m_bEditable || m_bPicking);
    case VkCmd::Modify:
        return m_bEditable && selected == 1;
    case VkCmd::Delete:
        return m_bEditable && selected > 0;
    case VkCmd::Cut:
        return false;
    case VkCmd::Copy:
        return selected > 0;
    case VkCmd::Paste:
        return m_bEditable && ClipboardHasFormat(CF_ZWAUTDIR);
    default:
        return true;
    }
}

void CZwAutDirList::OnNew()
{
    if (!m_bEditable)
        return;
    // The prototype supplies name and flag; the edit dialog proposes its own number.
    m_prototype = AddPrototype(*this, m_records);
    // Adding goes on until the operator cancels. A saved record becomes the next prototype, so a
    // series of similar templates needs few changes.
    for (;;) {
        CZwAutDirEditDlg dlg(m_pDb, m_prototype, true, m_pDialog);
        if (dlg.DoModal() != IDOK)
            break;
        RefillSelecting(*this, dlg.m_record.N);
        m_prototype = dlg.m_record;
        m_pDialog->ShowSelectedLines();
    }
    m_pDialog->UpdateButtons();
}

// While picking, opening a template means choosing it, by the same command as the dialog's OK
// button; otherwise it means editing.
void CZwAutDirList::OnOpen()
{
    if (m_bPicking)
        m_pDialog->SendCommand(IDOK);
    else
        OnModify();
}

void CZwAutDirList::OnModify()
{
    QList<int> rows;
    GetSelectedListItems(*this, rows);
    if (!m_bEditable || rows.size() != 1)
        return;
    const CZwAutDir old = m_records.value(rows.first());
    CZwAutDirEditDlg dlg(m_pDb, old, false, m_pDialog);
    if (dlg.DoModal() == IDOK && !(dlg.m_record == old)) {
        RefillSelecting(*this, dlg.m_record.N);
        // ShowSelectedLines reads again when the number differs from m_strCurrent. Renaming
        // template 5 keeps the number, so the caption could go on showing the old name without
        // this.
        m_pDialog->m_strCurrent.clear();
        m_pDialog->ShowSelectedLines();
    }
    m_pDialog->UpdateButtons();
}

void CZwAutDirList::OnDelete()
{
    QList<int> rows;
    GetSelectedListItems(*this, rows);
    if (!m_bEditable || rows.isEmpty())
        return;
    QString note = QStringLiteral("删除分录模板：");
    for (int row : std::as_const(rows)) {
        // The rows stay valid through the loop because m_records changes in Refill, after the last
        // deletion. The name is kept for the log.
        const CZwAutDir record = m_records.value(row);
        CZwAutDir::Delete(record.N, *m_pDb);
        note += record.NA + u' ';
    }
    WriteTemplateLog(note);
    Refill();
    // With no template left the dialog closes as cancelled, and the steps below, which need a row,
    // are passed by.
    if (GetItemCount() == 0) {
        m_pDialog->EndDialog(IDCANCEL);
        return;
    }
    SelectOnly(std::min(int(rows.size()), GetItemCount() - 1));
    m_pDialog->ShowSelectedLines();
    m_pDialog->UpdateButtons();
}

// The clipboard holds template numbers and the path of their file, not the records. They are read
// from that file now, so it must still be there and open correctly.
void CZwAutDirList::OnPaste()
{
    QStringList numbers;
    bool cut = false;
    QString sourcePath;
    if (!m_bEditable || !ReadListClipboard(CF_ZWAUTDIR, numbers, cut, sourcePath) || numbers.isEmpty())
        return;
    // In one file each number would clash with its own original, so the paste is refused before
    // anything is opened.
    if (SameFile(sourcePath, m_pDb->GetName())) {
        VkMessageBox(QStringLiteral("不能就地粘贴！"), MB_OK, QString(), this);
        return;
    }
    JetDb source;
    if (!OpenTemplateSource(sourcePath, source, this))
        return;
    QString last;
    try {
        for (const QString& number : std::as_const(numbers)) {
            // A busy file: 重试 copies this template again, 取消 ends the paste here.
            bool copied = false;
            if (!RunRetryingBusyFile([&] { copied = CZwAutDir::CopyFrom(number, *m_pDb, source); }, this))
                break;
            // A number already used here gives false and is left out, so `last` names the last
            // template really added.
            if (copied)
                last = number;
        }
    } catch (const JetError& error) {
        // CopyFrom commits template by template, so those copied before the error stay.
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    source.Close();
    RefillAfterPaste(*this, last);
    m_pDialog->ShowSelectedLines();
    WriteTemplateLog(QStringLiteral("从") + sourcePath + QStringLiteral("粘贴凭证分录模板"));
    m_pDialog->UpdateButtons();
}

void CZwAutDirList::SelectAll()
{
    CVkListCtrl::SelectAll();
    m_pDialog->UpdateButtons();
}

// --- CZwAutCerList ---

CZwAutCerList::CZwAutCerList(CZwAutDirDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog) {}

QString CZwAutCerList::GetDatabasePath()
{
    return m_pDb ? m_pDb->GetName() : QString();
}

// An empty m_strTemplate stands for no single template selected and leaves the list blank.
// LoadTemplate appends, so m_lines is emptied first.
void CZwAutCerList::Refill()
{
    DeleteAllItems();
    m_lines.clear();
    if (!m_pDb || m_strTemplate.isEmpty())
        return;
    CZwAutCerArray::LoadTemplate(m_strTemplate, m_lines, *m_pDb);
    for (const CZwAutCer& line : std::as_const(m_lines))
        AddRow({line.RN, line.MRY, line.KNO, line.direction == -1 ? QStringLiteral("贷") : QStringLiteral("借"), line.FML,
                line.FMLNU},
               0);
}

void CZwAutCerList::OnPrepareContextMenu(QMenu* popup)
{
    AdjustMenu(popup, QString());
}

// The lines shown belong to the one selected template, so with none or several selected the
// changing commands are refused whatever the line selection.
bool CZwAutCerList::IsCommandAllowed(int command)
{
    const bool oneTemplate = m_pDialog->GetTemplateList()->GetSelectedCount() == 1;
    switch (command) {
    case VkCmd::New:
    case VkCmd::Delete:
    case VkCmd::Paste:
        return m_bEditable && oneTemplate;
    case VkCmd::Open:
    case VkCmd::Modify:
        return m_bEditable && oneTemplate && GetSelectedCount() == 1;
    default:
        return true;
    }
}

void CZwAutCerList::OnNew()
{
    if (!IsCommandAllowed(VkCmd::New) || m_strTemplate.isEmpty())
        return;
    m_prototype = AddPrototype(*this, m_lines);
    for (;;) {
        CZwAutCerEditDlg dlg(m_pDb, m_strTemplate, m_prototype, true, m_pDialog);
        if (dlg.DoModal() != IDOK)
            break;
        RefillSelecting(*this, dlg.m_line.RN);
        // Subject, formulas and direction carry over from one added line to the next; the number
        // is proposed anew by the dialog.
        m_prototype = dlg.m_line;
    }
    m_pDialog->UpdateButtons();
}

void CZwAutCerList::OnModify()
{
    QList<int> rows;
    GetSelectedListItems(*this, rows);
    if (!IsCommandAllowed(VkCmd::Modify) || rows.size() != 1)
        return;
    const CZwAutCer old = m_lines.value(rows.first());
    CZwAutCerEditDlg dlg(m_pDb, m_strTemplate, old, false, m_pDialog);
    if (dlg.DoModal() == IDOK && !(dlg.m_line == old)) {
        RefillSelecting(*this, dlg.m_line.RN);
    }
    m_pDialog->UpdateButtons();
}

void CZwAutCerList::OnDelete()
{
    QList<int> rows;
    GetSelectedListItems(*this, rows);
    if (!IsCommandAllowed(VkCmd::Delete) || rows.isEmpty())
        return;
    for (int row : std::as_const(rows))
        CZwAutCer::Delete(m_strTemplate, m_lines.value(row).RN, *m_pDb);
    // Logged whether or not lines remain.
    WriteTemplateLog(QStringLiteral("删除凭证分录模板记录"));
    Refill();
    if (GetItemCount() > 0)
        SelectOnly(GetItemCount() - 1);
    m_pDialog->UpdateButtons();
}

void CZwAutCerList::OnCopy()
{
    QList<int> rows;
    GetSelectedListItems(*this, rows);
    if (rows.isEmpty() || m_strTemplate.isEmpty())
        return;
    QStringList texts{m_strTemplate};
    for (int row : std::as_const(rows))
        texts << m_lines.value(row).RN;
    PutClipboardText(BuildListClipboardText(false, GetDatabasePath(), texts), CF_ZWAUTCER);
}

// Needs at least two clipboard rows, the template number and one line. A line number already used
// in the target template is skipped: pasting 2 and 5 where 5 exists adds just 2.
void CZwAutCerList::OnPaste()
{
    QStringList rows;
    bool cut = false;
    QString sourcePath;
    if (!IsCommandAllowed(VkCmd::Paste) || m_strTemplate.isEmpty() ||
        !ReadListClipboard(CF_ZWAUTCER, rows, cut, sourcePath) || rows.size() < 2)
        return;
    // Lines may be copied between templates of one file; another file is only read.
    JetDb other;
    // `source` points to the open database or to `other`, which is declared outside the block so
    // that it outlives the loop.
    JetDb* source = m_pDb;
    if (!SameFile(sourcePath, m_pDb->GetName())) {
        if (!OpenTemplateSource(sourcePath, other, this))
            return;
        source = &other;
    }
    QString last;
    try {
        for (int i = 1; i < rows.size(); ++i) {
            // A busy file: 重试 copies this line again, 取消 ends the paste here.
            bool copied = false;
            if (!RunRetryingBusyFile([&] { copied = CZwAutCer::CopyLine(m_strTemplate, *m_pDb, rows[0], rows[i], *source); },
                                     this))
                break;
            if (copied)
                last = rows[i];
        }
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    if (other.IsOpen())
        other.Close();
    RefillAfterPaste(*this, last);
    WriteTemplateLog(QStringLiteral("从") + sourcePath + QStringLiteral("粘贴凭证分录模板记录"));
    m_pDialog->UpdateButtons();
}

void CZwAutCerList::SelectAll()
{
    CVkListCtrl::SelectAll();
    m_pDialog->UpdateButtons();
}

// --- CZwAutDirDlg ---

CZwAutDirDlg::CZwAutDirDlg(JetDb* db, bool picking, QWidget* parent)
    : CVkDlg(IDD, parent), m_pDb(db), m_bPicking(picking)
{
    setWindowTitle(QStringLiteral("模板及分录取数公式定义..."));
    m_pTemplates = new CZwAutDirList(this);
    SetControlId(m_pTemplates, IDC_TEMPLATES);
    m_pLines = new CZwAutCerList(this);
    SetControlId(m_pLines, IDC_LINES);
    m_pCaption = new QLabel(this);
    SetControlId(m_pCaption, IDC_CAPTION);
    m_pMark = new QLabel(this);
    SetControlId(m_pMark, IDC_MARK);
    m_pMark->setFixedSize(29, 29);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTemplates, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pMark);
    middle->addWidget(m_pCaption, 1);
    layout->addLayout(middle);
    layout->addWidget(m_pLines, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(IDC_NEW, QStringLiteral("&A.新增")));
    buttons->addWidget(MakeButton(IDC_MODIFY, QStringLiteral("&M.修改")));
    buttons->addWidget(MakeButton(IDC_DELETE, QStringLiteral("&D.删除")));
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.打开")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    layout->addLayout(buttons);
    resize(760, 520);
}

bool CZwAutDirDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_bEditable = HasFunctionRight(1, QStringLiteral("22"));
    m_pTemplates->m_bEditable = m_bEditable;
    m_pTemplates->m_pDb = m_pDb;
    m_pTemplates->m_bPicking = m_bPicking;
    m_pLines->m_bEditable = m_bEditable;
    m_pLines->m_pDb = m_pDb;

    m_pTemplates->Initialize();
    m_pTemplates->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pTemplates->InsertColumns({QStringLiteral("模板序号"), QStringLiteral("模板名称"), QStringLiteral("取数标志")},
                                {80, 280, 140});
    m_pLines->Initialize();
    m_pLines->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pLines->InsertColumns({QStringLiteral("序号"), QStringLiteral("摘   要"), QStringLiteral("会计科目"),
                             QStringLiteral("借/贷"), QStringLiteral("金额取数公式"), QStringLiteral("取数量外币数公式")},
                            {50, 150, 150, 50, 110, 120});
    m_pTemplates->Refill();
    // Connected after the first Refill, so that the first filling of the list does not reach these
    // handlers.
    connect(m_pTemplates->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowSelectedLines(); UpdateButtons(); });
    connect(m_pLines->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    for (CVkListCtrl* list : {static_cast<CVkListCtrl*>(m_pTemplates), static_cast<CVkListCtrl*>(m_pLines)}) {
        // The focus may land on the list or on the view inside it, so both are watched.
        list->installEventFilter(this);
        list->GetDetailsView()->installEventFilter(this);
    }
    if (m_pTemplates->GetItemCount() > 0)
        m_pTemplates->SelectOnly(0);
    // Called outright for the case of an empty list, where no selection change comes.
    ShowSelectedLines();
    // UpdateButtons returns at once without the edit right, so the three buttons are switched off
    // here for good.
    if (!m_bEditable)
        for (int id : {IDC_NEW, IDC_MODIFY, IDC_DELETE})
            GetDlgItem(id)->setEnabled(false);
    SetFocusList(true);
    return true;
}

// Records which list had the focus last. Focus moving to a button changes nothing, so pressing 修改
// still works on the list used before; the event itself goes on to the base class.
bool CZwAutDirDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const bool templates = watched == m_pTemplates || watched == m_pTemplates->GetDetailsView();
        const bool lines = watched == m_pLines || watched == m_pLines->GetDetailsView();
        if (templates || lines)
            SetFocusList(templates);
    }
    return CVkDlg::eventFilter(watched, event);
}

void CZwAutDirDlg::SetFocusList(bool templates)
{
    m_bTemplateFocus = templates;
    DrawMark();
    UpdateButtons();
}

void CZwAutDirDlg::DrawMark()
{
    // The mark points at the list the buttons work on: up for the templates, down for the lines.
    QPixmap picture(29, 29);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_bTemplateFocus ? QColor(0, 96, 192) : QColor(0, 144, 64));
    const QPolygon up({QPoint(14, 3), QPoint(26, 17), QPoint(19, 17), QPoint(19, 26), QPoint(9, 26), QPoint(9, 17),
                       QPoint(2, 17)});
    QPolygon arrow = up;
    // Mirrors the arrow inside the 29-pixel square, whose rows run 0 to 28: the tip at 3 goes to
    // 25 and the base at 26 to 2.
    if (!m_bTemplateFocus)
        for (QPoint& p : arrow)
            p.setY(28 - p.y());
    painter.drawPolygon(arrow);
    painter.end();
    m_pMark->setPixmap(picture);
    m_pMark->setProperty("picture", m_bTemplateFocus ? 415 : 416);
}

CVkListCtrl* CZwAutDirDlg::FocusedList() const
{
    return m_bTemplateFocus ? static_cast<CVkListCtrl*>(m_pTemplates) : static_cast<CVkListCtrl*>(m_pLines);
}

// With exactly one template selected the lower list shows its lines; with none or several it is
// cleared. m_strCurrent and the lower list's m_strTemplate are set together so that they name the
// same template.
void CZwAutDirDlg::ShowSelectedLines()
{
    if (m_pTemplates->GetSelectedCount() == 1) {
        const CZwAutDir record = m_pTemplates->m_records.value(m_pTemplates->GetSelectedItems().first());
        // A repeated call for the same template reads nothing, which keeps the selection among its
        // lines.
        if (record.N != m_strCurrent) {
            m_strCurrent = record.N;
            m_pLines->m_strTemplate = m_strCurrent;
            m_pLines->Refill();
            // Both arguments are put in by one call, so a %1 or %2 within a name is not replaced
            // in turn.
            m_strCaption = QStringLiteral("(%1)%2的分录：").arg(record.N, record.NA);
        }
    } else {
        m_strCurrent.clear();
        m_strCaption.clear();
        m_pLines->m_strTemplate.clear();
        m_pLines->Refill();
    }
    m_pCaption->setText(m_strCaption);
}

// A new template needs no selection, whereas a new line needs one template to belong to. 修改 takes
// a single row and 删除 one or more.
void CZwAutDirDlg::UpdateButtons()
{
    if (!m_bEditable)
        return;
    CVkListCtrl* list = FocusedList();
    const int rows = list->GetItemCount();
    const int selected = list->GetSelectedCount();
    GetDlgItem(IDC_MODIFY)->setEnabled(rows > 0 && selected == 1);
    GetDlgItem(IDC_DELETE)->setEnabled(rows > 0 && selected > 0);
    GetDlgItem(IDC_NEW)->setEnabled(m_bTemplateFocus || m_pTemplates->GetSelectedCount() == 1);
}

bool CZwAutDirDlg::OnCommand(int id)
{
    const int command = id == IDC_NEW ? VkCmd::New : id == IDC_MODIFY ? VkCmd::Modify : id == IDC_DELETE ? VkCmd::Delete : 0;
    if (command) {
        CVkListCtrl* list = FocusedList();
        if (list->IsCommandEnabled(command)) {
            if (command == VkCmd::New)
                list->OnNew();
            else if (command == VkCmd::Modify)
                list->OnModify();
            else
                list->OnDelete();
        }
        // Handled even when the list refuses the command, so it does not reach the base class.
        return true;
    }
    return CVkDlg::OnCommand(id);
}

// Returns true just when picking from the template list, with the number left in m_strChosen. In
// the other cases 打开 edits the selected row, if that is allowed, and the dialog stays open.
bool CZwAutDirDlg::ValidateInput()
{
    CVkListCtrl* list = FocusedList();
    if (list->GetSelectedCount() != 1)
        return false;
    if (m_bPicking && m_bTemplateFocus) {
        m_strChosen = m_pTemplates->m_records.value(m_pTemplates->GetSelectedItems().first()).N;
        return true;
    }
    if (list->IsCommandEnabled(VkCmd::Modify))
        list->OnModify();
    return false;
}

// --- CZwAutDirEditDlg ---

CZwAutDirEditDlg::CZwAutDirEditDlg(JetDb* db, const CZwAutDir& record, bool add, QWidget* parent)
    : CVkDlg(IDD, parent), m_record(record), m_pDb(db), m_bAdd(add), m_strOldNumber(record.N)
{
    // m_strOldNumber keeps the number the record was opened with, as the key for Update when the
    // operator types another.
    setWindowTitle(add ? QStringLiteral("增加自动凭证模板目录...") : QStringLiteral("修改自动凭证模板目录..."));
    m_pNumber = new CVkEdit(this);
    SetControlId(m_pNumber, IDC_NUMBER);
    m_pNumber->SetInputType(QStringLiteral("STRING DIGIT"), 3);
    m_pNumber->setMaxLength(3);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'\""), 40);
    m_pName->setMaxLength(40);
    m_pFlag = new QComboBox(this);
    SetControlId(m_pFlag, IDC_FLAG);
    // Items stand in flag order, so the index in the box is the flag itself; OnInitDialog and
    // ValidateInput rely on this.
    for (int flag = 0; flag <= 9; ++flag)
        m_pFlag->addItem(QString::number(flag));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("模板序号："), this), 0, 0);
    grid->addWidget(m_pNumber, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("模板名称："), this), 1, 0);
    grid->addWidget(m_pName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("取数标志："), this), 2, 0);
    grid->addWidget(m_pFlag, 2, 1);
    LayOutAboveConfirmCancel(grid);
}

bool CZwAutDirEditDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    QString number = m_record.N;
    if (m_bAdd) {
        const int next = CZwAutDir::NextNumber(*m_pDb);
        // With 998 as the highest number 999 is proposed. With 999 the next would be 1000, too
        // long for the three-digit box, so 999 is shown and the save refuses it until a free
        // number is typed.
        number = QString::number(next >= 1000 ? 999 : next);
    }
    m_pNumber->setText(number);
    m_pName->setText(m_record.NA);
    // A stored flag outside 0 to 9 has no item, so it is brought to the nearest one: 12 shows as
    // 9.
    m_pFlag->setCurrentIndex(std::clamp(m_record.bz, 0, 9));
    return true;
}

bool CZwAutDirEditDlg::ValidateInput()
{
    const QString number = m_pNumber->text().trimmed();
    const QString name = m_pName->text().trimmed();
    if (number.isEmpty()) {
        VkMessageBox(QStringLiteral("模板序号不能为空，请重输!"), MB_ICONERROR, QString(), this);
        m_pNumber->setFocus();
        return false;
    }
    // Leading zeros vanish here: "007" is 7 and is saved as "7". "000" gives -1 and fails the
    // range.
    const long value = TemplateNumberValue(number);
    if (value < 1 || value > 999) {
        VkMessageBox(QStringLiteral("模板序号应为1～999的整数，请重输!"), MB_ICONERROR, QString(), this);
        m_pNumber->setFocus();
        return false;
    }
    if (name.isEmpty()) {
        VkMessageBox(QStringLiteral("模板名称不能为空，请重输!"), MB_ICONERROR, QString(), this);
        m_pName->setFocus();
        return false;
    }
    // Built apart from m_record, which takes the new values after the save. A refused save leaves
    // m_record as it was for another try.
    CZwAutDir record;
    record.N = QString::number(value);
    record.NA = name;
    record.bz = std::clamp(m_pFlag->currentIndex(), 0, 9);
    if (!SaveEdited(this, [&] { return m_bAdd ? record.Insert(*m_pDb) : record.Update(m_strOldNumber, *m_pDb); },
                    QStringLiteral("模板序号已存在，请重输!"), m_pNumber,
                    (m_bAdd ? QStringLiteral("增加") : QStringLiteral("修改")) + QStringLiteral("凭证分录模板")))
        return false;
    m_record = record;
    return true;
}

// --- CZwAutCerEditDlg ---

CZwAutCerEditDlg::CZwAutCerEditDlg(JetDb* db, const QString& templateNumber, const CZwAutCer& line, bool add,
                                   QWidget* parent)
    : CVkDlg(IDD, parent), m_line(line), m_pDb(db), m_strTemplate(templateNumber), m_bAdd(add),
      m_strOldNumber(line.RN)
{
    setWindowTitle((add ? QStringLiteral("增加模板(") : QStringLiteral("修改模板(")) + templateNumber +
                   QStringLiteral(")分录取数公式..."));
    m_pNumber = new CVkEdit(this);
    SetControlId(m_pNumber, IDC_NUMBER);
    m_pNumber->SetInputType(QStringLiteral("STRING DIGIT"), 3);
    m_pNumber->setMaxLength(3);
    m_pSummary = new CVkEdit(this);
    SetControlId(m_pSummary, IDC_SUMMARY);
    m_pSummary->SetInputType(QStringLiteral("STRING NOT |[]'"), 40);
    m_pSummary->setMaxLength(40);
    m_pSubject = new CVkEdit(this);
    SetControlId(m_pSubject, IDC_SUBJECT);
    m_pSubject->SetInputType(QStringLiteral("STRING 0123456789-\\;\"*?"), 200);
    m_pSubject->setMaxLength(200);
    m_pAll = new QRadioButton(QStringLiteral("所有子目"), this);
    SetControlId(m_pAll, IDC_ALL);
    m_pInUse = new QRadioButton(QStringLiteral("在使用子目"), this);
    SetControlId(m_pInUse, IDC_IN_USE);
    m_pDebit = new QRadioButton(QStringLiteral("借方"), this);
    SetControlId(m_pDebit, IDC_DEBIT);
    m_pCredit = new QRadioButton(QStringLiteral("贷方"), this);
    SetControlId(m_pCredit, IDC_CREDIT);
    // The four radio buttons share one parent, so without separate groups Qt would let just one of
    // them be checked. The groups keep choice and side independent.
    auto* choiceGroup = new QButtonGroup(this);
    choiceGroup->addButton(m_pAll);
    choiceGroup->addButton(m_pInUse);
    auto* sideGroup = new QButtonGroup(this);
    sideGroup->addButton(m_pDebit);
    sideGroup->addButton(m_pCredit);
    m_pAmount = new QPlainTextEdit(this);
    SetControlId(m_pAmount, IDC_AMOUNT);
    // QPlainTextEdit has no maximum length of its own, so the limit is set by this handler.
    KeepFormulaText(m_pAmount, 250);
    m_pQuantity = new QPlainTextEdit(this);
    SetControlId(m_pQuantity, IDC_QUANTITY);
    KeepFormulaText(m_pQuantity, 250);
    // Tab goes on to the next field, as in every dialog's text box; a formula needs no tab.
    m_pAmount->setTabChangesFocus(true);
    m_pQuantity->setTabChangesFocus(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("分录序号："), this), 0, 0);
    grid->addWidget(m_pNumber, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("分录摘要："), this), 1, 0);
    grid->addWidget(m_pSummary, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("会计科目："), this), 2, 0);
    grid->addWidget(m_pSubject, 2, 1);
    grid->addWidget(MakeButton(IDC_PICK, QStringLiteral("…")), 2, 2);
    // The picker right after its field.
    SetTabChain({m_pSubject, GetDlgItem(IDC_PICK)});
    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("若此科目有子目，则取它的"), this));
    choices->addWidget(m_pAll);
    choices->addWidget(m_pInUse);
    choices->addStretch();
    choices->addWidget(m_pDebit);
    choices->addWidget(m_pCredit);
    grid->addLayout(choices, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("金额取数公式："), this), 4, 0);
    grid->addWidget(m_pAmount, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("数量外币数公式："), this), 5, 0);
    grid->addWidget(m_pQuantity, 5, 1, 1, 2);
    LayOutAboveConfirmCancel(grid);
    resize(520, 380);
}

bool CZwAutCerEditDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    QString number = m_line.RN;
    if (m_bAdd) {
        const int next = CZwAutCer::NextLineNumber(m_strTemplate, *m_pDb);
        number = QString::number(next > 999 ? 999 : next);
    }
    m_pNumber->setText(number);
    m_pSummary->setText(m_line.MRY);
    m_pSubject->setText(m_line.KNO);
    (m_line.direction == -1 ? m_pCredit : m_pDebit)->setChecked(true);
    (m_line.choice == 1 ? m_pInUse : m_pAll)->setChecked(true);
    // Passes through the KeepFormulaText handler, so a stored formula is held to the same rules
    // when shown.
    m_pAmount->setPlainText(m_line.FML);
    m_pQuantity->setPlainText(m_line.FMLNU);
    return true;
}

bool CZwAutCerEditDlg::OnCommand(int id)
{
    if (id == IDC_PICK) {
        OnPickSubject();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

// Checks the required fields in screen order, then the number range, then saves. The quantity
// formula may stay empty.
bool CZwAutCerEditDlg::ValidateInput()
{
    // The rows are used again by index further down: 0 number, 1 summary, 2 subject, 3 amount. A
    // new row must not shift them.
    const struct {
        QWidget* control;
        QString text;
        const char16_t* message;
    } required[] = {
        {m_pNumber, m_pNumber->text().trimmed(), u"分录序号不能为空，请重输!"},
        {m_pSummary, m_pSummary->text().trimmed(), u"分录摘要不能为空，请重输!"},
        {m_pSubject, m_pSubject->text().trimmed(), u"会计科目不能为空，请重输!"},
        {m_pAmount, m_pAmount->toPlainText().trimmed(), u"分录金额取数分式不能为空，请重输!"},
    };
    for (const auto& r : required)
        if (r.text.isEmpty()) {
            VkMessageBox(QString::fromUtf16(r.message), MB_ICONWARNING, kProgramCaption, this);
            r.control->setFocus();
            return false;
        }
    const long number = TemplateNumberValue(required[0].text);
    if (number < 1 || number > 999) {
        VkMessageBox(QStringLiteral("分录序号应为1～999的整数，请重输!"), MB_ICONWARNING, kProgramCaption, this);
        m_pNumber->setFocus();
        return false;
    }
    CZwAutCer line;
    line.RN = QString::number(number);
    line.MRY = required[1].text;
    line.KNO = required[2].text;
    // The two radio pairs go back to the values StoredF packs: 贷方 with 在使用子目 is stored as F = -1 *
    // (1 + 1) = -2.
    line.direction = m_pDebit->isChecked() ? 1 : -1;
    line.choice = m_pInUse->isChecked() ? 1 : 0;
    line.FML = required[3].text;
    line.FMLNU = m_pQuantity->toPlainText().trimmed();
    if (!SaveEdited(
            this,
            [&] {
                // Update gets the number the line was opened with as key, and the number in `line`
                // as the new one.
                return m_bAdd ? CZwAutCer::Insert(m_strTemplate, line, *m_pDb)
                              : CZwAutCer::Update(m_strTemplate, m_strOldNumber, line, *m_pDb);
            },
            QStringLiteral("分录序号已存在，请重输!"), m_pNumber,
            (m_bAdd ? QStringLiteral("增加") : QStringLiteral("修改")) + QStringLiteral("凭证分录模板记录")))
        return false;
    m_line = line;
    return true;
}

void CZwAutCerEditDlg::OnPickSubject()
{
    CZwSubtDlg dlg(1, *m_pDb, 3, m_pSubject->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The current subject wins over the multiple selection, of which the first code is taken.
    // value(0) is empty without a selection, and the field then keeps its text.
    const QString picked = !dlg.m_strCurrent.isEmpty() ? dlg.m_strCurrent : dlg.m_selectedCodes.value(0);
    if (!picked.isEmpty())
        m_pSubject->setText(picked);
}

// Serves two calls: with `ui` it just sets the menu state, without it the dialog opens if the
// rights allow. Its own id answers true either way, even when nothing opens.
bool OnEntryTemplateCommand(int id, CCmdUI* ui)
{
    if (id != ID_ZW_ENTRY_TEMPLATES)
        return false;
    JetDb* db = GetYearDatabase();
    const bool enabled = db && db->IsOpen() && HasRight(QStringLiteral("0121"));
    if (ui) {
        ui->Enable(enabled);
    } else if (enabled) {
        CZwAutDirDlg dlg(db, false);
        dlg.DoModal();
    }
    return true;
}
