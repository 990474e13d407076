/*
 * Maintains the associations between ledger subjects and the codes of a source file. Choices flow
 * one way: a new source closes the old file, opens the next and refills the categories, and a new
 * category rebuilds the association list. Both lists ask the owning dialog for the current source,
 * category and databases instead of keeping copies. Adding and modifying go through the item
 * dialog, which checks the codes against ledger and source file and writes the association itself;
 * the list then refills from the ledger.
 */
#include "generator/PzMakerLinkDlg.h"

#include "admin/VkLogDb.h"
#include "generator/ChSubtDlg.h"
#include "generator/FrdDlg.h"
#include "generator/GdLibDlg.h"
#include "generator/MoneyDirDlg.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"
#include "ui/VkWaitBox.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyle>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLinkTexts = 6;  // ZWNO, FNO1 .. FNO5

// Six empty texts, so that every index from the subject to the fifth code is valid even for a new
// association.
CPzMakerLink EmptyLink()
{
    return CPzMakerLink(kLinkTexts);
}

} // namespace

// ---------------------------------------------------------------- CPzMakerCategoryList

CPzMakerCategoryList::CPzMakerCategoryList(CPzMakerLinkDlg* dialog, QWidget* parent)
    : CPzMakerOpenList(QStringLiteral("完备性检测\tCtrl+O"), parent), m_pDialog(dialog)
{
}

bool CPzMakerCategoryList::IsCommandAllowed(int command)
{
    // Only the completeness check needs the source file; the other commands stay allowed while it
    // is closed.
    return command != VkCmd::Open || m_pDialog->IsSourceOpen();
}

// The associations live in the ledger, so its file is named here and not the source file.
QString CPzMakerCategoryList::GetDatabasePath()
{
    return m_pDialog->Ledger().GetName();
}

void CPzMakerCategoryList::OnOpen()
{
    // Does nothing without an open source file or a selected category, since the check compares
    // the two.
    if (!m_pDialog->IsSourceOpen() || m_pDialog->GetCategory() < 0)
        return;
    CVkWaitBox wait;
    m_pDialog->Maker().CheckCompleteness(m_pDialog->GetSourceIndex(), m_pDialog->GetCategory(), m_pDialog->Source());
}

// ---------------------------------------------------------------- CPzMakerLinkList

CPzMakerLinkList::CPzMakerLinkList(CPzMakerLinkDlg* dialog, QWidget* parent) : CVkListCtrl(parent), m_pDialog(dialog)
{
}

// Keeps m_rows in step with the rows shown: a row number of the list is used directly as an index
// into m_rows when modifying and deleting.
void CPzMakerLinkList::Fill()
{
    DeleteAllItems();
    m_rows.clear();
    if (m_pDialog->GetCategory() < 0)
        return;
    m_pDialog->Maker().LoadLinks(m_pDialog->GetSourceIndex(), m_pDialog->GetCategory(), m_rows);
    // Shows the subject and one code per caption, with two captions the first three texts. m_rows
    // keeps the texts in full, because deleting and updating hand the entire association to the
    // maker.
    const int n = int(m_pDialog->Captions().size());
    for (const CPzMakerLink& row : std::as_const(m_rows))
        AddRow(row.mid(0, n + 1), 0);
}

void CPzMakerLinkList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Open, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::SelectAll});
}

bool CPzMakerLinkList::IsCommandAllowed(int command)
{
    // The list is disabled without a category or an open source file (see RebuildLinks()), which
    // blocks these four commands.
    switch (command) {
    case VkCmd::New:
        return isEnabled();
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete:
        return isEnabled() && GetSelectedCount() >= 1;
    default:
        return true;
    }
}

QString CPzMakerLinkList::GetDatabasePath()
{
    return m_pDialog->Ledger().GetName();
}

// Clears the selection first, so a subject that is not in the list leaves nothing selected.
void CPzMakerLinkList::SelectSubject(const QString& subject)
{
    ClearSelection();
    const int row = SelectItemByText(subject);
    if (row >= 0)
        SelectOnly(row);
}

// Runs the item dialog once for the current source and category. The result tells OnNew() whether
// to go on; refillAlways makes the list reload after a cancel too.
int CPzMakerLinkList::EditOnce(bool add, CPzMakerLink values, bool refillAlways)
{
    CPzMakerLinkItemDlg dialog(int(m_pDialog->Captions().size()), m_pDialog->Ledger(), m_pDialog->Source(), this);
    // These fields must be set before DoModal(): the dialog builds its labels and edits from them
    // as it opens.
    dialog.m_nFn = m_pDialog->GetSourceIndex();
    dialog.m_nRn = m_pDialog->GetCategory();
    dialog.m_bAdd = add;
    dialog.m_values = std::move(values);
    const int result = dialog.DoModal();
    if (refillAlways || result == IDOK) {
        Fill();
        SelectSubject(dialog.m_values.value(0));
    }
    return result;
}

void CPzMakerLinkList::OnNew()
{
    if (!isEnabled())
        return;
    // Reopens the dialog after each added association until the operator cancels. EditOnce()
    // selects the subject just entered, so the next round starts from its values.
    for (;;) {
        CPzMakerLink values = EmptyLink();
        const QList<int> selected = GetSelectedItems();
        // The selected row is the template, or the last row if none is selected: with five rows
        // that is index 4. An empty list gives -1, and the dialog starts blank.
        const int from = selected.isEmpty() ? int(m_rows.size()) - 1 : selected.first();
        if (from >= 0 && from < m_rows.size())
            values = m_rows[from];
        if (EditOnce(true, values, true) != IDOK)
            break;
    }
}

void CPzMakerLinkList::OnOpen()
{
    if (GetSelectedCount() >= 1)
        OnModify();
}

void CPzMakerLinkList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    // Only the first of several selected rows is edited; the range test guards the index into
    // m_rows.
    if (!isEnabled() || selected.isEmpty() || selected.first() >= m_rows.size())
        return;
    EditOnce(false, m_rows[selected.first()], false);
}

void CPzMakerLinkList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (!isEnabled() || selected.isEmpty() || selected.first() >= m_rows.size())
        return;
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    // Remembered before Fill() clears the rows, to place the selection afterwards.
    const int row = selected.first();
    try {
        m_pDialog->Maker().DeleteLink(m_pDialog->GetSourceIndex(), m_pDialog->GetCategory(), m_rows[row]);
    } catch (const JetError& error) {
        // Nothing is deleted: a file another operator holds goes to the command's 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
        return;
    }
    Fill();
    ClearSelection();
    // The row that moved up takes the selection, or the new last one: after deleting index 4 of
    // five rows, index 3 is selected.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
    // Reached only when the deletion went through; a refusal or an error returns earlier and
    // writes no log entry.
    CVkLogDb(1, 10, QString());
}

// ---------------------------------------------------------------- CPzMakerLinkDlg

CPzMakerLinkDlg::CPzMakerLinkDlg(JetDb& ledger, QWidget* parent)
    : CVkDlg(943, parent), m_ledger(ledger), m_pSource(std::make_unique<JetDb>())
{
    setWindowTitle(QStringLiteral("设置凭证生成器的数据关联"));
    setFont(QFont(QStringLiteral("宋体"), 11));
    m_bEnterMovesFocus = false;
    m_pCombo = new QComboBox(this);
    SetControlId(m_pCombo, 1006);
    // The dialog is passed twice, as the object the list asks for its data and as the Qt parent
    // that owns and deletes it.
    m_pCategories = new CPzMakerCategoryList(this, this);
    SetControlId(m_pCategories, 1007);
    m_pLinks = new CPzMakerLinkList(this, this);
    SetControlId(m_pLinks, 1008);

    auto* sourceRow = new QHBoxLayout;
    auto* sourceLabel = new QLabel(QStringLiteral("&Z.账套："), this);
    sourceLabel->setBuddy(m_pCombo);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_pCombo, 1);
    auto* lists = new QGridLayout;
    // A label's letter moves the focus only to a widget that takes it: the lists' frames pass
    // it on to their views and take none themselves, so the letters name the views.
    auto* categoryLabel = new QLabel(QStringLiteral("&L.类型："), this);
    categoryLabel->setBuddy(m_pCategories->GetDetailsView());
    auto* linkLabel = new QLabel(QStringLiteral("&G.关联："), this);
    linkLabel->setBuddy(m_pLinks->GetDetailsView());
    lists->addWidget(categoryLabel, 0, 0);
    lists->addWidget(linkLabel, 0, 1);
    lists->addWidget(m_pCategories, 1, 0);
    lists->addWidget(m_pLinks, 1, 1);
    lists->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Closing is the only button: associations are written as each one is confirmed, so nothing is
    // left to save here.
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(640, 400);
}

// The source file was opened by this dialog and is closed with it; the ledger belongs to the
// caller and is left alone.
CPzMakerLinkDlg::~CPzMakerLinkDlg()
{
    if (m_pSource->IsOpen())
        m_pSource->Close();
}

bool CPzMakerLinkDlg::IsSourceOpen() const
{
    return m_pSource->IsOpen();
}

// Empty when no source or category is chosen. The number of captions decides how many code columns
// the list shows and how many code fields the item dialog has.
QStringList CPzMakerLinkDlg::Captions() const
{
    if (m_nSource < 0 || m_nSource >= m_maker.m_sources.size())
        return {};
    const QList<CPzMakerCategory>& categories = m_maker.m_sources[m_nSource].categories;
    if (m_nCategory < 0 || m_nCategory >= categories.size())
        return {};
    return categories[m_nCategory].captions;
}

bool CPzMakerLinkDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_maker.Load(m_ledger);
    // Items are added in the order of m_sources, so the combo's index serves as the source index.
    for (const CPzMakerSource& source : std::as_const(m_maker.m_sources))
        m_pCombo->addItem(source.name + QStringLiteral("  ") + source.pattern);
    for (CVkListCtrl* list : {static_cast<CVkListCtrl*>(m_pCategories), static_cast<CVkListCtrl*>(m_pLinks)}) {
        list->SetViewMode(LVS_REPORT);
        list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        list->Initialize();
    }
    m_pCategories->SetSingleSelection(true);
    m_pCategories->InsertColumns({QStringLiteral("数据关联类别")}, {180});
    // Connected before the first fill, because OnSourceChanged() ends by selecting a category and
    // leaves it to this signal to build the association list.
    connect(m_pCategories->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnCategoryChanged(); });
    // activated comes only from the operator's choice and not from setCurrentIndex(), so the first
    // source is loaded by the direct call below.
    connect(m_pCombo, &QComboBox::activated, this, [this](int index) { OnSourceChanged(index); });
    if (m_pCombo->count() > 0)
        m_pCombo->setCurrentIndex(0);
    OnSourceChanged(m_pCombo->currentIndex());
    return true;
}

void CPzMakerLinkDlg::OnSourceChanged(int index)
{
    if (index == m_nSource)
        return;
    m_nSource = index;
    // One JetDb object serves all sources in turn, so the previous file has to be closed before
    // the next is opened.
    if (m_pSource->IsOpen())
        m_pSource->Close();
    // The combo's change is no command that could be tried again: a source file another
    // operator holds is offered again here (重试); 取消 leaves it closed.
    if (index >= 0 && index < m_maker.m_sources.size())
        RunRetryingBusyFile([&] { m_maker.OpenSourceFile(index, m_pSource.get()); }, this);
    m_pCategories->DeleteAllItems();
    // Forgets the old category before the new ones appear. If it stayed at 0, selecting the first
    // category of the new source would look unchanged to OnCategoryChanged(), and its associations
    // would not be shown.
    m_nCategory = -1;
    RebuildLinks();
    if (index < 0 || index >= m_maker.m_sources.size())
        return;
    for (const CPzMakerCategory& category : std::as_const(m_maker.m_sources[index].categories))
        m_pCategories->AddRow({category.name}, 0);
    // Every category's whole name shows: the column and the list grow to the longest.
    QTreeView* view = m_pCategories->GetDetailsView();
    view->resizeColumnToContents(0);
    const int column = qMax(180, view->columnWidth(0));
    view->setColumnWidth(0, column);
    const QStyle* style = view->style();
    // Leaves room beside the column for a scroll bar, both frame edges and 4 pixels: a column of
    // 200 with a 17 pixel bar and 1 pixel frames gives 223.
    m_pCategories->setMinimumWidth(column + style->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4);
    if (m_pCategories->GetItemCount() > 0)
        m_pCategories->SelectOnly(0);
}

void CPzMakerLinkDlg::OnCategoryChanged()
{
    const QList<int> selected = m_pCategories->GetSelectedItems();
    // No selection becomes -1, which empties and disables the association list.
    const int category = selected.isEmpty() ? -1 : selected.first();
    if (category == m_nCategory)
        return;
    m_nCategory = category;
    RebuildLinks();
}

void CPzMakerLinkDlg::RebuildLinks()
{
    m_pLinks->DeleteAllItems();
    // The number and names of the code columns depend on the category, so all columns go before
    // the new ones are inserted. The loop ends when DeleteColumn() finds none left.
    while (m_pLinks->DeleteColumn(0)) {
    }
    // With the source file closed the associations are still listed, as they come from the ledger,
    // but they cannot be edited: checking a code needs the source file.
    m_pLinks->setEnabled(m_nCategory >= 0 && IsSourceOpen());
    if (m_nCategory < 0)
        return;
    QStringList headings{QStringLiteral("会计科目")};
    headings += Captions();
    m_pLinks->InsertColumns(headings, QList<int>(headings.size(), 90));
    m_pLinks->Fill();
}

// ---------------------------------------------------------------- CPzMakerLinkItemDlg

CPzMakerLinkItemDlg::CPzMakerLinkItemDlg(int codes, JetDb& ledger, JetDb& source, QWidget* parent)
    : CVkPosDlg(945, parent), m_values(EmptyLink()), m_nCodes(std::clamp(codes, 0, kLinkTexts - 1)), m_ledger(ledger),
      m_source(source)
{
    m_nPlacement = 10;
    // Loads its own sources from the ledger, as the calling dialog did; m_nFn and m_nRn are
    // indexes taken from that dialog, so both must see the sources and categories in the same
    // order.
    m_maker.Load(ledger);
}

bool CPzMakerLinkItemDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    setWindowTitle(m_bAdd ? QStringLiteral("增加凭证生成器数据关联项") : QStringLiteral("修改凭证生成器数据关联项"));
    // Pads short values to six texts, so that the fields below and ReadEdits() can index them
    // freely.
    while (m_values.size() < kLinkTexts)
        m_values << QString();
    // Copied after the padding and before any edit: ValidateInput() detects a change by it, and
    // UpdateLink() receives it as the old association.
    m_before = m_values;

    QStringList captions;
    if (m_nFn >= 0 && m_nFn < m_maker.m_sources.size() && m_nRn >= 0
        && m_nRn < m_maker.m_sources[m_nFn].categories.size())
        captions = m_maker.m_sources[m_nFn].categories[m_nRn].captions;

    auto* grid = new QGridLayout;
    // Each row takes three control ids in a fixed pattern: row 2 has label 1006, edit 1007 and
    // button 1008. OnCommand() finds the row from the button's id, so the two formulas must agree.
    for (int i = 0; i <= m_nCodes; ++i) {
        const QString text = i == 0 ? QStringLiteral("&K.会计科目：") : captions.value(i - 1) + QStringLiteral("：");
        auto* label = new QLabel(text, this);
        SetControlId(label, 1000 + 3 * i);
        auto* edit = new CVkEdit(this);
        SetControlId(edit, 1001 + 3 * i);
        edit->SetInputType(QStringLiteral("MDBSTRING"), 25);
        edit->setMaxLength(25);
        edit->setText(m_values[i]);
        label->setBuddy(edit);
        QPushButton* browse = MakeButton(1002 + 3 * i, i == 0 ? QStringLiteral("&B.浏览") : QStringLiteral("浏览"));
        // Qt makes push buttons in a dialog auto-default; without this, Enter could open a picker
        // instead of confirming.
        browse->setAutoDefault(false);
        // Tab and Enter go from field to field: the pickers are reached by a click, and the
        // subject's by its Alt+B too.
        browse->setFocusPolicy(Qt::ClickFocus);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(browse, i, 2);
        m_edits << edit;
    }
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.确认"));
    ok->setDefault(true);
    grid->addWidget(ok, m_nCodes + 1, 1, Qt::AlignRight);
    grid->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")), m_nCodes + 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // One step of 31 pixels per field row and one for the buttons: with two codes there are four,
    // giving a height of 164.
    resize(360, 40 + 31 * (m_nCodes + 2));
    m_edits.first()->setFocus();
    return true;
}

// Only the texts that have a field are overwritten; any further codes in m_values keep what the
// caller passed.
void CPzMakerLinkItemDlg::ReadEdits()
{
    for (int i = 0; i < m_edits.size(); ++i)
        m_values[i] = m_edits[i]->text();
}

// Returns false in every case, so a check can report, set the focus to the field at fault and
// leave in one statement. Field 0 is the subject.
bool CPzMakerLinkItemDlg::Refuse(const QString& message, int code)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    m_edits[code]->setFocus();
    return false;
}

// Checks from the subject to the codes, asks where needed, and writes the association as its last
// step. A failed write therefore also returns false.
bool CPzMakerLinkItemDlg::ValidateInput()
{
    ReadEdits();
    if (m_values[0].isEmpty())
        return Refuse(QStringLiteral("会计科目不能为空！"), 0);
    if (m_nFn < 0 || m_nFn >= m_maker.m_sources.size())
        return false;
    const QList<CPzMakerCategory>& categories = m_maker.m_sources[m_nFn].categories;
    if (m_nRn < 0 || m_nRn >= categories.size())
        return false;
    // The subject must be its own only candidate: no lower subject that could carry the
    // association, and its own use flag free or already the category's.
    const QString mark(QChar::fromLatin1(categories[m_nRn].mark));
    // Counts the subject together with its lower subjects, those that continue with a hyphen, if
    // their Op is 0 or the category's mark. If 1001 and 1001-01 both qualify, the count is 2 and
    // 1001 is refused; the lower subject has to be entered instead.
    JetRecordset count = m_ledger.OpenRecordset(
        QStringLiteral("Select Count(*) From Subt Where (KNO=? Or KNO Like ?) And (Op='0' Or Op=?)"),
        {m_values[0], JetLikeLiteral(m_values[0]) + QStringLiteral("-*"), mark});
    if (count.isEOF() || count.getLong(0) != 1)
        return Refuse(QStringLiteral("符合条件的会计科目不存在！"), 0);
    // Empty codes are skipped, as they stand for all codes. The maker counts codes without the
    // subject, hence i - 1.
    for (int i = 1; i <= m_nCodes; ++i)
        if (!m_values[i].isEmpty() && !m_maker.SourceCodeExists(m_nFn, m_nRn, i - 1, m_values[i], m_source))
            return Refuse(QStringLiteral("符合条件的对应科目不存在！"), i);
    // Empty codes stand for all codes: every document of the category would post to this
    // subject, which is rarely what codes left empty by a slip mean, so it is asked.
    bool allCodes = m_nCodes > 0;
    // For a category without codes the flag starts false and stays so: the question is not asked,
    // and m_edits[1], which would not exist, is not touched.
    for (int i = 1; i <= m_nCodes; ++i)
        allCodes = allCodes && m_values[i].isEmpty();
    if (allCodes
        && VkMessageBox(QStringLiteral("对应科目为空，表示所有的对应科目都关联到会计科目“%1”。\n确实要这样设置吗？")
                            .arg(m_values[0]),
                        MB_ICONQUESTION | MB_YESNO, QString(), this)
               != IDYES) {
        m_edits[1]->setFocus();
        return false;
    }
    if (m_bAdd)
        return m_maker.InsertLink(m_nFn, m_nRn, m_values);
    // Confirming without a change succeeds without touching the ledger or writing a log entry.
    if (m_values == m_before)
        return true;
    if (!m_maker.UpdateLink(m_nFn, m_nRn, m_before, m_values))
        return false;
    CVkLogDb(1, 10, QString());
    return true;
}

// Turns a browse button's id back into its field: 1005 is field 1. Other ids, including OK and
// cancel, go to the base class.
bool CPzMakerLinkItemDlg::OnCommand(int id)
{
    for (int i = 0; i <= m_nCodes && i < m_edits.size(); ++i)
        if (id == 1002 + 3 * i) {
            Browse(i);
            return true;
        }
    return CVkPosDlg::OnCommand(id);
}

void CPzMakerLinkItemDlg::Browse(int code)
{
    // The picker opens on what is typed now, not on the value the dialog started with.
    ReadEdits();
    const QString start = m_values[code];
    QString picked;
    // Stays false after a cancel and for fields that have no picker, so their text is left as
    // typed.
    bool chosen = false;
    if (code == 0) {
        CZwSubtDlg picker(1, m_ledger, 3, start, 0, 0, 0, 0, 0, 0, this);
        if (picker.DoModal() == IDOK) {
            // The current subject has precedence over the first of the selected ones; when both
            // are empty, OK counts as no choice.
            picked = !picker.m_strCurrent.isEmpty() ? picker.m_strCurrent : picker.m_selectedCodes.value(0);
            chosen = !picked.isEmpty();
        }
    } else if (!m_source.IsOpen()) {
        // The remaining pickers list records of the source file, so there is nothing to show while
        // it is closed.
        return;
    } else if (m_nFn == 0 && code == 1) {
        // Only the first source has pickers for its codes. For category 0 the first code is the
        // warehouse and the second the goods, the same order in which Build() of the generator
        // compares them.
        switch (m_nRn) {
        case 0: {
            CGdLibDlg picker(m_source, start, 1, this);
            // The comparison binds before the assignment, so chosen records whether OK was pressed
            // and is tested at once.
            if ((chosen = picker.DoModal() == IDOK))
                picked = picker.GetCode();
            break;
        }
        case 1:
        case 2:
        case 4:
        case 5: {
            CChSubtDlg picker(m_source, 2, start, this);
            if ((chosen = picker.DoModal() == IDOK))
                picked = picker.m_strLevelCode;
            break;
        }
        case 8: {
            CMoneyDirDlg picker(m_source, start, 1, this);
            if ((chosen = picker.DoModal() == IDOK))
                picked = picker.GetCode();
            break;
        }
        default: {
            // Partners: consuming units (3), suppliers (6), customers (7), retail points.
            const int type = m_nRn == 3 ? 3 : m_nRn == 6 ? 0 : m_nRn == 7 ? 1 : 2;
            // Category 3 opens type 3, category 6 type 0 and category 7 type 1; any other category
            // that gets here, such as 9 or 10, opens type 2.
            CFrdDlg picker(m_source, 2, type, start, this);
            if ((chosen = picker.DoModal() == IDOK))
                picked = picker.m_strLevelCode;
            break;
        }
        }
    } else if (m_nFn == 0 && m_nRn == 0 && code == 2) {
        CChSubtDlg picker(m_source, 2, start, this);
        if ((chosen = picker.DoModal() == IDOK))
            picked = picker.m_strLevelCode;
    }
    // Only the edit is changed; ValidateInput() reads the edits again, so a picked code is checked
    // just like a typed one.
    if (chosen)
        m_edits[code]->setText(picked);
}
