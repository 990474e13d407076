/*
 * Lets the user edit a document's form template in a tabbed dialog: general settings, columns,
 * header blocks, and head and tail fields. The sheet loads a working copy, and the three lists
 * hold a pointer to that copy and change it as the user works, so nothing reaches the database
 * before OK. The lists are filled by their Setup, called from OnInitDialog, and after that each
 * list row stands for the template item of the same index. On OK, ValidateInput checks the copy
 * and has Store replace the stored template in one transaction; Run then gives the document's
 * entry the stored number.
 */
#include "docview/PublicSheet.h"

#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "data/VkPrintFormat.h"
#include "docview/FormDataType.h"
#include "docview/FormEditDlgs.h"
#include "docview/SaveAsTextSheet.h"
#include "docview/VkDoc.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkTemplateList.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Inserts "取默认值(De&f)" as the menu's second item.
void InsertDefaultsItem(CVkListCtrl* list, QMenu* popup)
{
    const QList<QAction*> actions = popup->actions();
    // value(1) gives null for a menu with fewer than two items, and insertAction then appends the
    // item.
    popup->insertAction(actions.value(1), list->MakeMenuAction(QStringLiteral("取默认值(De&f)"), ID_TEMPLATE_DEFAULTS));
}

// Replaces the selection by the rows first to last, cut off at the end of the list: in a list of 3
// rows, 2 to 4 selects row 2 alone. Focus and scrolling go to first, and only if that row exists.
void SelectRows(CVkListCtrl* list, int first, int last)
{
    list->ClearSelection();
    for (int row = first; row <= last && row < list->GetItemCount(); ++row)
        list->SetItemSelected(row, true);
    if (first >= 0 && first < list->GetItemCount()) {
        list->SetFocusedItem(first);
        list->EnsureVisible(first);
    }
}

// Clipboard lines: the text split at each LF, what follows the last LF dropped.
QStringList ClipboardLines(int format)
{
    // "a\nb\n" splits into "a", "b" and an empty rest, which is dropped, leaving two lines. A text
    // without any LF therefore gives an empty list, the same result as a clipboard without this
    // format.
    QString text;
    if (!GetClipboardText(text, format))
        return {};
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    return lines;
}

// Blanks around the digits are accepted, so " 12 " gives 12. An empty text, "1.5" or a number too
// big for an int gives false, and value is then 0.
bool WholeNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Whether a text fits a CHAR column of that many GB18030 bytes.
bool Fits(const QString& text, int bytes)
{
    // The limit is in bytes, not characters: a common Chinese character takes two, so 20 bytes
    // hold ten of them.
    return Gb18030Width(text) <= bytes;
}

} // namespace

// ---------------------------------------------------------------- CVkColumnList

CVkColumnList::CVkColumnList(CVkDoc* document, CFormTemplate* form, QWidget* parent)
    : CVkListCtrl(parent), m_pDocument(document), m_pTemplate(form)
{
    setObjectName(QStringLiteral("1007"));
    // The model reports text changes as well as ticks. The tick box sits in column 0, so changes
    // in other columns are dropped here, and OnItemChanged sorts out the rest.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item && item->column() == 0)
            OnItemChanged(item->row());
    });
}

void CVkColumnList::Setup()
{
    Initialize();
    SetViewMode(LVS_REPORT);
    // Editing and deleting work on one column at a time, so one row is the most that can be
    // selected.
    SetSingleSelection(true);
    AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    InsertColumns({QStringLiteral("栏序"), QStringLiteral("栏名称"), QStringLiteral("栏公式"), QStringLiteral("栏类型"),
                   QStringLiteral("值类型"), QStringLiteral("对齐方式"), QStringLiteral("显示宽度"),
                   QStringLiteral("编辑宽度"), QStringLiteral("至少小数位"), QStringLiteral("至多小数位"),
                   QStringLiteral("放缩因子"), QStringLiteral("合计栏")},
                  {50, 100, 100, 50, 50, 60, 60, 60, 75, 75, 75, 70});
    Refill();
}

// Rebuilds the rows from the template in its order, so row i is m_formulas[i]. It also writes to
// the template: the shown state of a column bound to the document is brought in line with the
// document's rule.
void CVkColumnList::Refill()
{
    // AddRow and SetCheck raise itemChanged. The flag makes OnItemChanged ignore them; otherwise a
    // row still without its tick would be taken for a column the user had just hidden.
    m_bRefreshing = true;
    DeleteAllItems();
    QList<CFormFormula>& columns = m_pTemplate->m_formulas;
    for (int i = 0; i < columns.size(); ++i) {
        CFormFormula& f = columns[i];
        QString name, type, align, formula;
        int kind = 0, scale = 0, total = 0;
        f.ParseFormat(name, type, align, kind, formula, scale, total);
        // nFact packs two widths, display width times 100 plus edit width: 1215 shows as 12 and
        // 15. The total is blank for 0, a down arrow for 1 and a right arrow for other values.
        AddRow({QString::number(i + 1), name, formula, ColumnKindText(kind), ValueTypeText(type), AlignmentText(align),
                QString::number(f.nFact / 100), QString::number(f.nFact % 100), QString::number(f.nLess),
                QString::number(f.nMore), ScaleName(scale),
                total == 0   ? QString()
                : total == 1 ? QStringLiteral("√↓")
                             : QStringLiteral("√→")},
               0);
        // nType is a code in the last two digits plus 100 when the column is shown: 103 is code 3,
        // shown, and 3 is the same column hidden. Code 0 has no rule of the document, so its tick
        // stays as it is.
        const int code = f.nType % 100;
        if (code != 0) {
            // Rule 1 forces the column to be shown and 0 forces it hidden; another result keeps
            // the stored state. This must come before SetCheck, which reads the corrected nType.
            const int rule = m_pDocument->BindColumn(*m_pTemplate, i);
            if (rule == 1)
                f.nType = code + 100;
            else if (rule == 0)
                f.nType = code;
        }
        SetCheck(i, f.nType >= 100);
    }
    // A long column name (two lines in the window's head) is read whole.
    WidenColumnToFit(1);
    m_bRefreshing = false;
}

// Carries a tick by the user into the template's nType, or takes the tick back where the document
// decides.
void CVkColumnList::OnItemChanged(int row)
{
    if (m_bRefreshing || row < 0 || row >= m_pTemplate->m_formulas.size())
        return;
    CFormFormula& f = m_pTemplate->m_formulas[row];
    const bool ticked = GetCheck(row);
    // A change of column 0 that leaves the tick equal to the stored state, such as a new text,
    // needs no work.
    if (ticked == (f.nType >= 100))
        return;
    const int code = f.nType % 100;
    if (code != 0 && m_pDocument->BindColumn(*m_pTemplate, row) != 2) {
        // The document decides whether this column is shown.
        m_bRefreshing = true;
        // Setting the tick back raises itemChanged again, so the flag is held around it to keep
        // this method from running a second time for its own correction.
        SetCheck(row, !ticked);
        m_bRefreshing = false;
        return;
    }
    // Only the hundred changes, the code stays: code 5 becomes 105 when ticked and 5 when
    // unticked.
    f.nType = code + (ticked ? 100 : 0);
}

void CVkColumnList::SelectRow(int row)
{
    SelectRows(this, row, row);
}

void CVkColumnList::OnPrepareContextMenu(QMenu* popup)
{
    // Columns have no clipboard form, and with single selection there is nothing for select all or
    // invert to do.
    RemoveMenuCommands(popup,
                       {VkCmd::Open, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::SelectAll, VkCmd::InvertSelection});
    InsertDefaultsItem(this, popup);
}

bool CVkColumnList::IsCommandAllowed(int command)
{
    const QList<int> selected = GetSelectedItems();
    switch (command) {
    case VkCmd::Modify:
    case VkCmd::Open: return selected.size() == 1;
    case VkCmd::Delete:
        // Only columns of code 0 (nType 0 or 100) can be deleted; a column with another code can
        // be hidden at most, and only if its rule allows that.
        return selected.size() == 1 && m_pTemplate->m_formulas.value(selected.first()).nType % 100 == 0;
    case VkCmd::Copy:
    case VkCmd::Cut:
    case VkCmd::Paste: return false;
    default: return true;
    }
}

void CVkColumnList::CollectIcons(QList<int>& iconIds)
{
    iconIds << 626;
}

// Runs the column dialog on the shared template. A new column needs no selection, and the dialog
// then starts from index 0; editing without a selection does nothing.
void CVkColumnList::EditColumn(bool bNew)
{
    const QList<int> selected = GetSelectedItems();
    if (!bNew && selected.isEmpty())
        return;
    CFormColumnDlg dialog(selected.isEmpty() ? 0 : selected.first(), window());
    dialog.m_bNew = bNew;
    dialog.m_pDocument = m_pDocument;
    dialog.m_pTemplate = m_pTemplate;
    if (dialog.DoModal() != IDOK)
        return;
    Refill();
    // The dialog's m_nColumn counts from 1 and the rows from 0: column 4 is row 3.
    SelectRow(dialog.m_nColumn - 1);
}

void CVkColumnList::OnNew() { EditColumn(true); }
void CVkColumnList::OnOpen() { EditColumn(false); }
void CVkColumnList::OnModify() { EditColumn(false); }

// Makes the same test as IsCommandAllowed before it removes anything, so a column with a code
// other than 0 stays even if the command gets here.
void CVkColumnList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1 || m_pTemplate->m_formulas.value(selected.first()).nType % 100 != 0)
        return;
    const int row = selected.first();
    m_pTemplate->m_formulas.removeAt(row);
    // A full refill rather than the removal of one row, because the first column shows running
    // numbers that shift for the rows behind the deleted one.
    Refill();
    // The row that moved up into the gap is selected, or the new last one: after deleting row 4 of
    // 5 rows, row 3.
    SelectRow(qMin(row, GetItemCount() - 1));
}

bool CVkColumnList::OnCommand(int command)
{
    if (command == ID_TEMPLATE_DEFAULTS) {
        // The list is emptied before the document fills in its default columns, so the user's own
        // columns and settings go too. This changes only the working copy, and Cancel still drops
        // it.
        m_pTemplate->m_formulas.clear();
        m_pDocument->GetDefaultColumns(*m_pTemplate);
        Refill();
        return true;
    }
    return CVkListCtrl::OnCommand(command);
}

// ---------------------------------------------------------------- CVkTemplateItemList

template <class Item>
CVkTemplateItemList<Item>::CVkTemplateItemList(CVkDoc* document, CFormTemplate* form, Kind kind, QWidget* parent)
    : CVkListCtrl(parent), m_pDocument(document), m_pTemplate(form), m_kind(std::move(kind))
{
    // The parameter kind was moved from in the initializer list, so from here on only m_kind may
    // be read.
    setObjectName(QString::number(m_kind.control));
}

// Headers and widths come from m_kind, the rows from the derived list's Refill. That is why this
// cannot be done in the constructor, where the derived part does not exist yet; the sheet calls it
// from OnInitDialog.
template <class Item>
void CVkTemplateItemList<Item>::Setup()
{
    Initialize();
    SetViewMode(LVS_REPORT);
    AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    InsertColumns(m_kind.headers, m_kind.widths);
    Refill();
}

template <class Item>
void CVkTemplateItemList<Item>::OnPrepareContextMenu(QMenu* popup)
{
    // Unlike the column list, these lists keep Copy and Paste, and they allow several selected
    // rows.
    RemoveMenuCommands(popup, {VkCmd::Open, VkCmd::Cut});
    InsertDefaultsItem(this, popup);
}

template <class Item>
bool CVkTemplateItemList<Item>::IsCommandAllowed(int command)
{
    const QList<int> selected = GetSelectedItems();
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify: return selected.size() == 1;
    // value() gives a default item for an index outside the list, where operator[] would not be
    // allowed.
    case VkCmd::Delete: return selected.size() == 1 && CanDelete(Items().value(selected.first()));
    case VkCmd::Cut: return false;
    default: return true;
    }
}

// The bool parameter is ignored, as Cut is not offered here. Each selected item adds its fixed
// number of lines, each ended by LF, which is the form OnPaste expects. Without a selection the
// clipboard keeps what it had.
template <class Item>
void CVkTemplateItemList<Item>::CopyToClipboard(bool)
{
    QString text;
    for (int row : GetSelectedItems())
        text += ToClipboard(Items()[row]);
    if (!text.isEmpty())
        PutClipboardText(text, m_kind.format);
}

// Appends the clipboard's items to the template, either the whole lot or nothing: they are
// collected in a list of their own first, and one item that cannot be read ends the paste with the
// template unchanged.
template <class Item>
void CVkTemplateItemList<Item>::OnPaste()
{
    const QStringList lines = ClipboardLines(m_kind.format);
    const int n = m_kind.linesPerItem;
    // The lines must make up whole items. With 2 lines per header block, 4 lines are two blocks
    // and 5 lines are refused.
    if (lines.isEmpty() || lines.size() % n != 0)
        return;
    QList<Item> pasted;
    for (int i = 0; i < lines.size(); i += n) {
        Item item;
        if (!FromClipboard(lines.mid(i, n), item))
            return;
        pasted << item;
    }
    // The old count is the index of the first pasted item and must be taken before the append:
    // with 3 items and 2 pasted, rows 3 and 4 get selected.
    const int first = int(Items().size());
    Items() += pasted;
    Refill();
    SelectRows(this, first, GetItemCount() - 1);
}

// Runs the derived list's dialog and rebuilds the rows only after OK. A new item is looked for at
// the end of the list; an edited one keeps its row. Editing needs exactly one selected row.
template <class Item>
void CVkTemplateItemList<Item>::Edit(bool bNew)
{
    const QList<int> selected = GetSelectedItems();
    if (!bNew && selected.size() != 1)
        return;
    if (!RunDialog(bNew, selected.value(0)))
        return;
    Refill();
    const int row = bNew ? GetItemCount() - 1 : selected.value(0);
    SelectRows(this, row, row);
}

template <class Item>
void CVkTemplateItemList<Item>::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1 || !CanDelete(Items().value(selected.first())))
        return;
    Items().removeAt(selected.first());
    // No column here shows a running number, so taking out the one row keeps rows and items in
    // step without a refill.
    DeleteItem(selected.first());
}

template <class Item>
bool CVkTemplateItemList<Item>::OnCommand(int command)
{
    if (command == ID_TEMPLATE_DEFAULTS) {
        // The member pointers in m_kind choose which list is emptied and which method of the
        // document fills it again, so this one body serves both derived lists.
        Items().clear();
        (m_pDocument->*m_kind.defaults)(*m_pTemplate);
        Refill();
        return true;
    }
    return CVkListCtrl::OnCommand(command);
}

// The member bodies above are in this source file, so the two instances used elsewhere are
// generated here for the linker to find.
template class CVkTemplateItemList<CFormTopWord>;
template class CVkTemplateItemList<CFormHeadNote>;

// ---------------------------------------------------------------- CVkHeaderBlockList

CVkHeaderBlockList::CVkHeaderBlockList(CVkDoc* document, CFormTemplate* form, QWidget* parent)
    : CVkTemplateItemList(document, form,
                          {1008, 541, 627, 2, &CFormTemplate::m_topWords, &CVkDoc::MakeDefaultHeaderBlocks,
                           {QStringLiteral("栏名"), QStringLiteral("左上角(栏,行)"), QStringLiteral("右下角(栏,行)")},
                           {250, 100, 100}},
                          parent)
{
}

void CVkHeaderBlockList::Refill()
{
    DeleteAllItems();
    for (const CFormTopWord& w : std::as_const(m_pTemplate->m_topWords))
        AddRow({w.sWords, QStringLiteral("(%1,%2)").arg(w.nCol1).arg(w.nRow1), QStringLiteral("(%1,%2)").arg(w.nCol2).arg(w.nRow2)},
               0);
}

// Gives two lines, the caption and then "col1,row1,col2,row2". The caption has a line to itself,
// so commas in it do not disturb the numbers.
QString CVkHeaderBlockList::ToClipboard(const CFormTopWord& w) const
{
    return w.sWords + u'\n' + QStringLiteral("%1,%2,%3,%4\n").arg(w.nCol1).arg(w.nRow1).arg(w.nCol2).arg(w.nRow2);
}

// Reverses ToClipboard. OnPaste hands over exactly linesPerItem lines, so lines[0] and lines[1]
// exist. Whether the corners are in order is not tested here; CheckHeaderBlocks does that on OK.
bool CVkHeaderBlockList::FromClipboard(const QStringList& lines, CFormTopWord& block) const
{
    const QStringList numbers = lines[1].split(u',');
    int v[4] = {};
    if (numbers.size() != 4 || !Fits(lines[0], 100))
        return false;
    for (int k = 0; k < 4; ++k)
        if (!WholeNumber(numbers[k], v[k]))
            return false;
    // Reached only after the caption's length and the four numbers have passed, so a refused text
    // leaves block untouched.
    block.Set(v[0], v[1], v[2], v[3], lines[0]);
    return true;
}

bool CVkHeaderBlockList::RunDialog(bool bNew, int row)
{
    CFormTopWordDlg dialog(window());
    dialog.m_bNew = bNew;
    dialog.m_nBlock = row;
    dialog.m_pTemplate = m_pTemplate;
    return dialog.DoModal() == IDOK;
}

// ---------------------------------------------------------------- CVkHeadNoteList

CVkHeadNoteList::CVkHeadNoteList(CVkDoc* document, CFormTemplate* form, QWidget* parent)
    : CVkTemplateItemList(document, form,
                          {1009, 542, 628, 7, &CFormTemplate::m_headNotes, &CVkDoc::GetDefaultNotes,
                           {QStringLiteral("字域提示"), QStringLiteral("显示内容"), QStringLiteral("头或尾"),
                            QStringLiteral("行次"), QStringLiteral("栏位置"), QStringLiteral("编辑框长度"),
                            QStringLiteral("套打吗")},
                           {100, 75, 50, 40, 50, 75, 50}},
                          parent)
{
}

// nRow is stored from 0 and shown from 1. nColPecent packs the edit box's length times 100 plus
// the position in percent: 1525 shows as position 25％ and length 15.
void CVkHeadNoteList::Refill()
{
    DeleteAllItems();
    for (const CFormHeadNote& n : std::as_const(m_pTemplate->m_headNotes))
        AddRow({n.sNote, n.sWords, n.bIsTail ? QStringLiteral("表尾") : QStringLiteral("表头"), QString::number(n.nRow + 1),
                QStringLiteral("%1％").arg(n.nColPecent % 100), QString::number(n.nColPecent / 100),
                n.bIsUse ? QStringLiteral("套打") : QStringLiteral("不套打")},
               0);
}

// Gives seven lines, two texts and five numbers, matching the 7 in the constructor. The numbers
// are the stored values, not the shown ones: the row counts from 0 and nColPecent stays packed.
QString CVkHeadNoteList::ToClipboard(const CFormHeadNote& n) const
{
    return n.sNote + u'\n' + n.sWords + u'\n'
           + QStringLiteral("%1\n%2\n%3\n%4\n%5\n").arg(n.bIsTail).arg(n.nRow).arg(n.nColPecent).arg(n.bIsUse).arg(n.bIsSystem);
}

// Reads the five numbers in the order ToClipboard wrote them; that order, the argument order of
// Set and the line count of 7 must be changed together. The texts may take 20 and 200 bytes.
bool CVkHeadNoteList::FromClipboard(const QStringList& lines, CFormHeadNote& field) const
{
    int v[5] = {};
    if (!Fits(lines[0], 20) || !Fits(lines[1], 200))
        return false;
    for (int k = 0; k < 5; ++k)
        if (!WholeNumber(lines[2 + k], v[k]))
            return false;
    field.Set(v[0], v[1], v[2], v[3], v[4], lines[0], lines[1]);
    return true;
}

bool CVkHeadNoteList::RunDialog(bool bNew, int row)
{
    CFormHeadNoteDlg dialog(bNew, window());
    dialog.m_nField = row;
    dialog.m_pDocument = m_pDocument;
    dialog.m_pTemplate = m_pTemplate;
    return dialog.DoModal() == IDOK;
}

// ---------------------------------------------------------------- CVkPublicSheet

CVkPublicSheet::CVkPublicSheet(CVkDoc* document, const QString& caption, QWidget* parent)
    : CVkDlg(852, parent), m_pDocument(document)
{
    setWindowTitle(caption);
    m_template.Bind(document->m_pDatabase, document->m_nFlag, document->m_entry.nForm);
    // The stored template is preferred to the document's copy in memory. Without an open database,
    // or when no head is found under this flag and number, the sheet starts from the document's
    // copy.
    if (document->m_pDatabase && document->m_pDatabase->IsOpen() && m_template.LoadHead()) {
        m_template.LoadFormulas();
        m_template.LoadTopWords();
        m_template.LoadHeadNotes();
        document->FixStoredColumns(m_template);
    } else {
        m_template = document->m_template;
        // Bound again after the assignment, so that the working copy stands under the entry's
        // database, flag and number whatever the document's template was bound to.
        m_template.Bind(document->m_pDatabase, document->m_nFlag, document->m_entry.nForm);
    }

    m_pTabs = new QTabWidget(this);
    auto* general = new QWidget(m_pTabs);
    general->setObjectName(QStringLiteral("852"));
    m_pTitle = new CVkEdit(general);
    m_pTitle->setObjectName(QStringLiteral("1004"));
    m_pFlag = new QLabel(general);
    m_pFlag->setObjectName(QStringLiteral("1012"));
    m_pNumber = new QLineEdit(general);
    m_pNumber->setObjectName(QStringLiteral("1011"));
    m_pTopRows = new CVkRangeEdit(general);
    m_pTopRows->setObjectName(QStringLiteral("1005"));
    m_pPageSum = new QCheckBox(QStringLiteral("打印输出时单页求和"), general);
    m_pPageSum->setObjectName(QStringLiteral("1031"));
    auto* grid = new QGridLayout(general);
    grid->addWidget(new QLabel(QStringLiteral("标题名称："), general), 0, 0);
    grid->addWidget(m_pTitle, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("模 板 号："), general), 1, 0);
    grid->addWidget(m_pFlag, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("序    号："), general), 2, 0);
    grid->addWidget(m_pNumber, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("栏头行数："), general), 3, 0);
    grid->addWidget(m_pTopRows, 3, 1);
    grid->addWidget(m_pPageSum, 4, 1);
    grid->setRowStretch(5, 1);

    // The lists get the address of the sheet's own m_template, so a change in one of them is at
    // once seen by the checks and by the other pages.
    m_pColumns = new CVkColumnList(document, &m_template, m_pTabs);
    m_pBlocks = new CVkHeaderBlockList(document, &m_template, m_pTabs);
    m_pNotes = new CVkHeadNoteList(document, &m_template, m_pTabs);
    m_pTabs->addTab(general, QStringLiteral("综合设置"));
    m_pTabs->addTab(m_pColumns, QStringLiteral("栏 属 性  "));
    m_pTabs->addTab(m_pBlocks, QStringLiteral("栏头属性"));
    m_pTabs->addTab(m_pNotes, QStringLiteral("表头表尾属性"));
    // Header blocks may have changed on their page meanwhile, and they decide the smallest header
    // row count, so the general page is brought up to date when it is shown again.
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            OnGeneralPageActive();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addLayout(buttons);
    resize(720, 420);
}

bool CVkPublicSheet::OnInitDialog()
{
    m_pTitle->SetInputType(QStringLiteral("STRING NOT |[]'/\"\\"), 200);
    m_pTitle->setMaxLength(200);
    m_pTopRows->SetRange(1, 10);
    // The number can be typed only for an entry with bCopy 1. Otherwise the field just shows it,
    // and nForm keeps its old value through ValidateInput.
    m_pNumber->setEnabled(m_pDocument->m_entry.bCopy == 1);
    m_pColumns->Setup();
    m_pBlocks->Setup();
    m_pNotes->Setup();
    CVkDlg::OnInitDialog();
    // Narrows the range 1 to 10 set above to what the header blocks need.
    OnGeneralPageActive();
    return true;
}

bool CVkPublicSheet::DoDataExchange(bool save)
{
    if (!save) {
        m_pTitle->setText(m_template.sFna);
        m_pFlag->setText(QString::number(m_template.nFlag));
        m_pNumber->setText(QString::number(m_template.nForm));
        m_pTopRows->SetValue(m_template.nTopNum);
        m_pPageSum->setChecked(m_template.bPageSum != 0);
        return true;
    }
    // The way back into the template. Input that does not fit leaves the old value: a text that is
    // no number keeps nForm, and a row count out of range keeps nTopNum until ValidateInput
    // reports it.
    m_template.sFna = m_pTitle->text();
    bool ok = false;
    const int number = m_pNumber->text().trimmed().toInt(&ok);
    if (ok)
        m_template.nForm = number;
    if (m_pTopRows->InRange())
        m_template.nTopNum = m_pTopRows->Value();
    m_template.bPageSum = m_pPageSum->isChecked() ? 1 : 0;
    return true;
}

void CVkPublicSheet::OnGeneralPageActive()
{
    // The header must be at least as high as its lowest block: with a block reaching down to row
    // 3, the range is 3 to 10. Without blocks it starts at 1.
    int lower = 1;
    for (const CFormTopWord& w : std::as_const(m_template.m_topWords))
        lower = std::max({lower, w.nRow1, w.nRow2});
    m_pTopRows->SetRange(lower, 10);
    m_pTopRows->SetValue(m_template.nTopNum);
    DoDataExchange(false);
}

// Returns 1 if the blocks cover the header, else 0 with a question in message. The tests build on
// each other: corners in order first, then no cell twice, then the number of cells.
int CVkPublicSheet::CheckHeaderBlocks(QString& message) const
{
    int shown = 0;
    for (const CFormFormula& f : m_template.m_formulas)
        shown += f.nType >= 100;
    // Each block is spread into its single cells: (1,1) to (2,2) gives four. The corner test above
    // guarantees that both loops run at least once.
    QList<std::pair<int, int>> cells;
    for (const CFormTopWord& w : m_template.m_topWords) {
        if (w.nCol2 < w.nCol1 || w.nRow2 < w.nRow1) {
            message = QStringLiteral("警告：栏头单元格定义存在不合适的矩形块\n左上角(%1,%2)，右下角(%3,%4)！！\n存盘吗？")
                          .arg(w.nCol1)
                          .arg(w.nRow1)
                          .arg(w.nCol2)
                          .arg(w.nRow2);
            return 0;
        }
        for (int c = w.nCol1; c <= w.nCol2; ++c)
            for (int r = w.nRow1; r <= w.nRow2; ++r)
                cells.append({c, r});
    }
    QList<std::pair<int, int>> sorted = cells;
    // Sorting brings equal cells next to each other, so comparing neighbours finds a cell that two
    // blocks share.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        message = QStringLiteral("警告：栏头单元格定义存在重复矩形块！！ 存盘吗？");
        return 0;
    }
    // With doubles ruled out, the count is enough to tell a gap: 5 shown columns and 2 header rows
    // need 10 cells. It compares counts, not positions.
    if (cells.size() != shown * m_template.nTopNum) {
        message = QStringLiteral("警告：栏头单元块未定义完备！ 存盘吗？");
        return 0;
    }
    return 1;
}

// Checks from the cheapest to the costliest and stores last. False keeps the user in the sheet. A
// header warning can be accepted with yes; the other checks cannot be passed over.
bool CVkPublicSheet::ValidateInput()
{
    const std::int32_t oldNumber = m_pDocument->m_entry.nForm;
    const QString oldTitle = m_pDocument->m_template.sFna;
    // Trimmed before the test, so a title of blanks counts as empty, and the trimmed title is what
    // gets stored.
    m_template.sFna = TrimTrailingSpace(m_template.sFna);
    if (m_template.sFna.isEmpty()) {
        VkMessageBox(QStringLiteral("标题名称不能为空，返回修改。"), MB_OK, QString(), this);
        return false;
    }
    if (!m_pTopRows->InRange()) {
        VkMessageBox(QStringLiteral("栏头行数不合适，返回修改。"), MB_OK, QString(), this);
        return false;
    }
    m_template.nTopNum = m_pTopRows->Value();
    QString warning;
    if (!CheckHeaderBlocks(warning) && VkMessageBox(warning, MB_YESNO, QString(), this) != IDYES)
        return false;
    JetDb* db = m_pDocument->m_pDatabase;
    // Asked only for a changed number, since the template's own row would otherwise count as
    // taken. The module's entries are asked as well as the table, so a number known only to them
    // is refused too.
    if (m_template.nForm != oldNumber) {
        bool taken = db && ExecScalarLong(*db, QStringLiteral("SELECT Count(*) FROM VkFormList WHERE nFlag=%1 AND nForm=%2")
                                                   .arg(m_template.nFlag)
                                                   .arg(m_template.nForm))
                               > 0;
        VkDocEntry entry;
        if (auto* module = dynamic_cast<CFormDataType*>(FindDataType(m_pDocument->m_nModule)))
            taken = taken || module->FindEntry(entry, m_template.nFlag, m_template.nForm);
        if (taken) {
            VkMessageBox(QStringLiteral("文档模板的序号已被使用，返回修改！"), MB_OK | MB_ICONERROR, QString(), this);
            m_pTabs->setCurrentIndex(0);
            m_pNumber->setFocus();
            return false;
        }
    }
    // Reset on each try, because Run reads it afterwards: OK without a change must count as not
    // stored.
    m_bStored = false;
    CFormTemplate before = m_pDocument->m_template;
    // The copy gets the entry's number, so that a difference in number alone between the
    // document's template and its entry does not pass for a change by the user.
    before.nForm = oldNumber;
    if (m_template != before) {
        try {
            Store(oldNumber);
        } catch (const JetError& error) {
            // A file another operator holds goes to the OK button's 重试; the store is whole or
            // nothing, so pressing OK again is safe.
            PassOnBusyFile(error);
            VkMessageBox(DatabaseErrorText(error), MB_OK | MB_ICONERROR, QString(), this);
            return false;
        }
        m_bStored = true;
    }
    // The template list shows the old state only if the number or the title changed. It is
    // refreshed before the row is looked up, since the new number is not in it earlier.
    if (m_template.nForm == oldNumber && m_template.sFna == oldTitle)
        return true;
    if (auto* module = dynamic_cast<CFormDataType*>(FindDataType(m_pDocument->m_nModule)))
        if (CVkTemplateList* list = module->GetTemplateList()) {
            list->Refresh();
            list->SelectRow(list->FindRow(m_template.nFlag, m_template.nForm));
        }
    return true;
}

// Replaces the stored template: moves the rows kept under the old number, deletes the old template
// and writes the new one. An error leaves by exception before the commit, and ValidateInput
// catches it.
void CVkPublicSheet::Store(std::int32_t oldNumber)
{
    JetDb& db = *m_pDocument->m_pDatabase;
    const std::int32_t flag = m_template.nFlag;
    const std::int32_t number = m_template.nForm;
    // The template, its print format and the document's settings move together or stay as
    // they were: a new number reaches the settings file through the year file's connection,
    // which commits both files as one.
    JetDb settings;
    // Needed only when the number changes. If the settings file is not open, settings stays
    // closed, and the IsOpen test below skips its update.
    if (number != oldNumber)
        if (JetDb* own = GetSettingsDatabase(); own && own->IsOpen())
            settings.OpenAttached(db, own->GetName());
    JetTransaction transaction(db);
    if (number != oldNumber) {
        // SFIELDMODE holds the number as text, hence QString::number for both values. Table names
        // cannot be bound as parameters, so they come from this fixed list.
        for (const char* table : {"VKPAGESET", "VKFONT", "FIELDWIDTH"})
            db.Execute(QStringLiteral("Update %1 Set SFIELDMODE=? WHERE nFlag=? AND SFIELDMODE=?").arg(QLatin1String(table)),
                       {QString::number(number), qint64(flag), QString::number(oldNumber)}, dbFailOnError);
        if (settings.IsOpen())
            settings.Execute(QStringLiteral("Update SysCsTab Set CsNa=? Where Cs=9000 And CsN=? And CsNa=?"),
                             {QString::number(number), qint64(flag), QString::number(oldNumber)}, dbFailOnError);
    }
    m_pDocument->FixStoredColumns(m_template);
    // Read before the delete and saved again after the inserts, so the print format outlasts
    // whatever DeleteTemplate removes. It is loaded under the new number, so it must come after
    // the updates that moved the rows there.
    CVkPrintFormat format;
    format.Load(db, flag, QString::number(number));
    // The old number is deleted, not the new one; with an unchanged number the two are the same,
    // and the inserts below then find the place free.
    CFormTemplate::DeleteTemplate(flag, oldNumber, db);
    // Binding a copy to the new number leaves the sheet's own template bound as before.
    CFormTemplate stored = m_template;
    stored.Bind(&db, flag, number);
    stored.InsertListRow();
    stored.SaveFormulas();
    stored.SaveTopWords();
    stored.SaveHeadNotes();
    format.Save(db, flag, QString::number(number));
    transaction.commit();
}

// True only if OK really stored something; Cancel, or OK without a change, gives false and leaves
// the entry alone. The entry gets its number only after the dialog, because ValidateInput reads
// the old number from it. The document's m_template is not reloaded here.
bool CVkPublicSheet::Run(CVkDoc* document)
{
    CVkPublicSheet sheet(document, QStringLiteral("文档属性"), GetMainWindow());
    if (sheet.DoModal() != IDOK || !sheet.WasStored())
        return false;
    // The template, its print format and settings now stand under this number.
    document->m_entry.nForm = sheet.m_template.nForm;
    return true;
}
