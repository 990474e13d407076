/*
 * Moves reports between year files through a data file, in one dialog with two modes: 0 exports, 1
 * loads. The list holds the pairs of source key and reporting number; the tree shows the year's
 * catalogue on export and the expected outcome on load. Export copies the listed tables into a
 * temporary database and backs that up to the chosen path. Load restores the file into a temporary
 * database, fills the list from it, and lets BuildLoadPlan turn the rows into targets. The tree
 * and the final write both use that plan, so the preview and the result follow the same rules.
 */
#include "report/BbExchangeDlg.h"

#include "admin/VkMDBBak.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/CodeText.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "report/VkbbData.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

// Group number of this dialog's rows in the settings table, also used for the unit name inside the
// exported file.
constexpr int kSettingsCs = 9010;
// Rows 0 and 1 of the group hold the last export and load paths, because the mode itself serves as
// row number there; the unit name therefore has to stay clear of both.
constexpr int kUnitCsN = 2;
// Counted in GB18030 bytes, not characters: 40 bytes hold 20 common Chinese characters at two
// bytes each.
constexpr int kUnitBytes = 40;
const QString kExtension = QStringLiteral("bbdata");
const QString kFileSetting = QStringLiteral("报表数据文件");
const QString kUnitSetting = QStringLiteral("上报表单位名称");
// Name given to a level that a loaded sub-table needs above it but that neither the year nor the
// file provides.
const QString kLevelName = QStringLiteral("此表");

void Error(const QString& text, QWidget* parent)
{
    VkMessageBox(text, MB_OK | MB_ICONERROR, QString(), parent);
}

void Information(const QString& text, QWidget* parent)
{
    VkMessageBox(text, MB_OK | MB_ICONINFORMATION, QString(), parent);
}

// Report 3 alone gives "3"; its sub-table "2\1" gives "3\2\1". The list cells and the tree's
// SelectedKey use this same form, which is why they can be compared as plain text.
QString MakeKey(std::int32_t number, const QString& subNumber)
{
    return subNumber.isEmpty() ? QString::number(number) : QString::number(number) + u'\\' + subNumber;
}

bool IsValidKey(const QString& key)
{
    // A report number too large to store would otherwise land on another report's number.
    bool fits = false;
    // Only the part before the first backslash is the report number. An empty key fails here too,
    // since an empty text is no number.
    key.section(u'\\', 0, 0).toInt(&fits);
    return fits && IsValidLevelText(key, -1, u'\\') == 1;
}

// Whether a row's target key (blanks around it dropped) may take its source: both named, the
// target a valid key, and both a report or both a sub-table. The target's numbers are set.
bool TargetMatchesSource(const QString& sourceKey, const QString& targetKey, std::int32_t& targetNumber,
                         QString& targetSub)
{
    // "3" may go to "5" and "3\1" to "5\2", but "3\1" may not go to "5". In that last case the
    // target's numbers have been set although the answer is false, so callers must go by the
    // answer and not by the numbers.
    const QString target = targetKey.trimmed();
    if (target.isEmpty() || sourceKey.isEmpty() || !IsValidKey(target))
        return false;
    std::int32_t sourceNumber = -1;
    QString sourceSub;
    SplitReportKey(sourceKey, sourceNumber, sourceSub);
    SplitReportKey(target, targetNumber, targetSub);
    return sourceSub.isEmpty() == targetSub.isEmpty();
}

// The match is exact on both parts; an empty subNumber finds the report's own entry. Answers -1
// when there is none.
int FindEntry(const QList<CBbInfo7>& list, std::int32_t number, const QString& subNumber)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].nNo == number && list[i].sSubNo == subNumber)
            return int(i);
    return -1;
}

// The sub-table numbers above a sub-table, the nearest first ("3\2\1" gives "3\2", "3").
QStringList LevelsAbove(const QString& subNumber)
{
    QStringList levels;
    // The loop has to stop at position 0: from there the next search would start at -1, which Qt
    // takes as the last character, and the walk would begin again. The report number itself is not
    // part of the result.
    for (qsizetype cut = subNumber.lastIndexOf(u'\\'); cut > 0; cut = subNumber.lastIndexOf(u'\\', cut - 1))
        levels << subNumber.left(cut);
    return levels;
}

QString YearUnitName()
{
    // Empty when no services or no year file are present, which leaves the proposal for the unit
    // blank.
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->GetUnitName() : QString();
}

// The in-place editor of a 上报表号 cell: Enter or leaving it hands its text over once, Esc
// drops it. The text is judged once the editor is gone, so the refusal's message does not
// fight the editor for the focus.
class ReportingNumberEdit : public QLineEdit {
public:
    ReportingNumberEdit(const QString& text, QWidget* parent, std::function<void(const QString&)> done)
        : QLineEdit(text, parent), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("ReportingNumberEdit"));
        // This signal covers leaving the field; Enter is taken in keyPressEvent before the line
        // edit sees it.
        connect(this, &QLineEdit::editingFinished, this, [this] { Finish(true); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Esc ends here as well: the event is not passed on, and the text is dropped by finishing
        // without taking it.
        if (event->key() == Qt::Key_Escape) {
            Finish(false);
            return;
        }
        // Enter ends the edit here: passed on, it would reach the list, whose Enter opens a
        // new editor on the row's old text, and that editor would hand the old text back.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Finish(true);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    void Finish(bool take)
    {
        // Hiding the editor takes its focus, which can emit editingFinished and come back here
        // with take set. Without the flag, Esc would then still store the text, and Enter would
        // store it twice.
        if (m_finished)
            return;
        m_finished = true;
        // deleteLater leaves the widget a child of the list until the event loop runs; without its
        // name it is no longer found as the open editor.
        setObjectName(QString());
        hide();
        deleteLater();
        // The callback and the text are copied into the timer's function because the editor may be
        // gone when it runs. With the parent widget as context, the call is dropped if the list is
        // destroyed first.
        if (take)
            QTimer::singleShot(0, parentWidget(), [done = m_done, text = text()] { done(text); });
    }

    std::function<void(const QString&)> m_done;
    bool m_finished = false;
};

}  // namespace

// ---------------------------------------------------------------- the list

CBbExchangeList::CBbExchangeList(int mode, QWidget* parent) : CVkListCtrl(parent), m_nMode(mode)
{
    setObjectName(QStringLiteral("1095"));
}

// Must run before rows are added, since AddReport and the checks need the year file. The pointer
// is only borrowed: the database has to outlive the list.
void CBbExchangeList::Setup(JetDb* year)
{
    m_pYear = year;
    AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    SetSingleSelection(true);
    Initialize();
    InsertColumns({QStringLiteral("上报表号"), QStringLiteral("原表号"), QStringLiteral("原表名")}, {100, 100, 160});
    // The key sent is the one the tree shows: the source key on export, where the tree is the
    // year's catalogue, and the reporting number on load, where it shows the targets.
    connect(GetDetailsView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit rowSelected(GetItemText(current.row(), m_nMode == 0 ? SourceKey : ReportingNumber));
            });
}

void CBbExchangeList::CollectIcons(QList<int>& iconIds)
{
    // The position is the image number of a row: 0 is the ordinary icon, 1 marks a row that cannot
    // be loaded. RowIcon and UpdateIcons rely on this order.
    iconIds = {625, 700};
}

void CBbExchangeList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::SelectAll, VkCmd::New, VkCmd::Open});
    for (QAction* action : popup->actions())
        if (action->data().toInt() == VkCmd::Modify)
            action->setText(QStringLiteral("编辑上报表号(&M)\tCtrl+M"));
}

// Refuses the same commands that the context menu leaves out, so that a shortcut key cannot reach
// what the menu does not offer.
bool CBbExchangeList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::Modify:
    case VkCmd::Delete: return GetSelectedCount() > 0;
    case VkCmd::New:
    case VkCmd::Open:
    case VkCmd::Cut:
    case VkCmd::Copy:
    case VkCmd::Paste:
    case VkCmd::SelectAll: return false;
    default: return true;
    }
}

bool CBbExchangeList::OnKeyPress(QKeyEvent* event)
{
    // Plain Enter edits the selected row and is consumed here, so the base list does not act on it
    // as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        SendIfEnabled(VkCmd::Modify);
        return true;
    }
    return CVkListCtrl::OnKeyPress(event);
}

void CBbExchangeList::OnDoubleClick()
{
    SendIfEnabled(VkCmd::Modify);
}

void CBbExchangeList::OnModify()
{
    EditReportingNumber();
}

void CBbExchangeList::EditReportingNumber()
{
    if (!IsCommandEnabled(VkCmd::Modify))
        return;
    const int row = GetFirstSelectedItem(*this);
    if (row < 0)
        return;
    // The editor is placed by the details view's cell rectangle, so that view has to be showing,
    // and the cell has to be scrolled into sight before its rectangle is read.
    SetViewMode(LVS_REPORT);
    QTreeView* view = GetDetailsView();
    const QModelIndex index = m_model->index(row, ReportingNumber);
    view->scrollTo(index);
    // The child of the viewport, because visualRect answers in viewport coordinates. The editor
    // deletes itself when it finishes. It remembers the row by number only, and SetReportingNumber
    // checks that the number is still in range.
    auto* editor = new ReportingNumberEdit(GetItemText(row, ReportingNumber), view->viewport(),
                                           [this, row](const QString& text) { SetReportingNumber(row, text); });
    editor->setGeometry(view->visualRect(index));
    editor->selectAll();
    editor->show();
    editor->setFocus();
}

void CBbExchangeList::OnDelete()
{
    const int row = GetFirstSelectedItem(*this);
    if (row < 0)
        return;
    DeleteItem(row);
    // Removing a report's row can leave sub-table rows without the report they were to go under,
    // so the other rows are judged again. This comes before the selection, as it may make rows
    // anew.
    UpdateIcons();
    // The row that moved up is selected, or the new last one: deleting row 4 of rows 0 to 4 leaves
    // four rows and selects row 3.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
    emit rowsChanged();
}

// Compares the whole cell text and answers the first match, or -1.
int CBbExchangeList::FindRow(int column, const QString& key) const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemText(row, column) == key)
            return row;
    return -1;
}

void CBbExchangeList::PlaceRow(int row, const QStringList& texts, int image)
{
    // A text missing from the list becomes an empty cell, because value() answers an empty string
    // beyond the end.
    InsertItem(row, texts.value(0), image);
    SetItemText(row, SourceKey, texts.value(1));
    SetItemText(row, SourceName, texts.value(2));
}

void CBbExchangeList::AppendRow(const QString& reportingNumber, const QString& key, const QString& name)
{
    PlaceRow(GetItemCount(), {reportingNumber, key, name}, 0);
}

int CBbExchangeList::RowIcon(int row) const
{
    return GetItemImage(row) == 1 ? 700 : 625;
}

void CBbExchangeList::UpdateIcons()
{
    // On export no row is marked: reporting numbers are judged against the year file only when
    // loading.
    if (m_nMode != 1)
        return;
    // Worked out once, before the loop, because whether a sub-table row is acceptable depends on
    // the other rows and not on its own text alone.
    const QSet<std::int32_t> reports = ReportsAfterLoad();
    for (int row = 0; row < GetItemCount(); ++row) {
        const int image =
            RowProblem(GetItemText(row, SourceKey), GetItemText(row, ReportingNumber), reports).isEmpty() ? 0 : 1;
        if (GetItemImage(row) == image)
            continue;
        // The list sets a row's image when the row is made: the row is made again.
        const QStringList texts = {GetItemText(row, 0), GetItemText(row, 1), GetItemText(row, 2)};
        // Deleting the row loses its selection, so it is noted first and given back. The row
        // returns to the same index, which keeps the loop's count right.
        const bool selected = IsItemSelected(row);
        DeleteItem(row);
        PlaceRow(row, texts, image);
        if (selected)
            SelectOnly(row);
    }
}

// The reports a sub-table may be put under: those the year holds and those the rows would bring.
// With reports 1 and 2 in the year and a row "7" to "3", the answer is 1, 2 and 3, so a row "7\1"
// to "3\1" is accepted. Without a year file the set is empty.
QSet<std::int32_t> CBbExchangeList::ReportsAfterLoad() const
{
    QSet<std::int32_t> reports;
    if (!m_pYear)
        return reports;
    QList<CBbInfo7> held;
    CBbInfo7::LoadList(QStringLiteral("Where sSubNo=''"), {}, held, *m_pYear);
    for (const CBbInfo7& entry : held)
        reports.insert(entry.nNo);
    for (int row = 0; row < GetItemCount(); ++row) {
        std::int32_t number = -1;
        QString sub;
        if (TargetMatchesSource(GetItemText(row, SourceKey), GetItemText(row, ReportingNumber), number, sub)
            && sub.isEmpty())
            reports.insert(number);
    }
    return reports;
}

// Answers the first reason a row cannot be loaded, or an empty text if it can. The icons, the plan
// and the final message use the same answer. The order gives the most exact reason: a missing
// source would otherwise be reported as a mix of report and sub-table.
QString CBbExchangeList::RowProblem(const QString& sourceKey, const QString& targetKey,
                                    const QSet<std::int32_t>& reports)
{
    const QString target = targetKey.trimmed();
    if (target.isEmpty())
        return QStringLiteral("未填上报表号");
    if (!IsValidKey(target))
        return QStringLiteral("上报表号中有非法字符");
    if (sourceKey.isEmpty())
        return QStringLiteral("无原表号");
    std::int32_t targetNumber = -1;
    QString targetSub;
    if (!TargetMatchesSource(sourceKey, target, targetNumber, targetSub))
        return QStringLiteral("报表与子表不能互相载入");
    // Asked for sub-tables only, since a report creates its own number.
    if (!targetSub.isEmpty() && !reports.contains(targetNumber))
        return QStringLiteral("本年度没有报表%1，也未一同载入").arg(targetNumber);
    return QString();
}

bool CBbExchangeList::AddReport(std::int32_t number, const QString& subNumber)
{
    if (!m_pYear || number < 0)
        return false;
    const QString key = MakeKey(number, subNumber);
    // A table can be listed once. Choosing it again selects its row and answers false, as nothing
    // was added.
    if (const int row = FindRow(SourceKey, key); row >= 0) {
        SelectOnly(row);
        return false;
    }
    CBbInfo7 entry;
    if (!entry.Load(number, subNumber, *m_pYear))
        return false;
    QString name = entry.sNa;
    // The row of a sub-table shows the name of the report it belongs to; its own name is read
    // again from the year file when CopyReportsToTemp runs.
    if (!subNumber.isEmpty()) {
        CBbInfo7 report;
        if (!report.Load(number, QString(), *m_pYear))
            return false;
        name = report.sNa;
    }
    AppendRow(entry.srptNo, key, name);
    SelectOnly(GetItemCount() - 1);
    return true;
}

// The numbers stored in the file become the source keys, and the reporting numbers stored with
// them the proposed targets. Icons are set after all rows are in, because a sub-table's report may
// come in a later row.
void CBbExchangeList::FillFromFile(JetDb& file)
{
    DeleteAllItems();
    QList<CBbInfo7> entries;
    CBbInfo7::LoadList(QString(), {}, entries, file);
    for (const CBbInfo7& entry : entries)
        AppendRow(entry.srptNo, MakeKey(entry.nNo, entry.sSubNo), entry.sNa);
    UpdateIcons();
    emit rowsChanged();
}

bool CBbExchangeList::CheckRow(const QString& sourceKey, const QString& targetKey) const
{
    return RowProblem(sourceKey, targetKey, ReportsAfterLoad()).isEmpty();
}

// Works out what a load would do without writing anything. Targets and sources run in parallel,
// index by index, and an empty source means that only a catalogue entry is made. Rows passed over
// go into left with their reasons, and shown adds the year's existing entries above the targets
// for the tree. The steps depend on each other: rows become targets, reports move to the front,
// and then the missing levels are appended.
void CBbExchangeList::BuildLoadPlan(const QString& unitName, LoadPlan& plan) const
{
    plan = LoadPlan();
    if (!m_pYear)
        return;
    QList<CBbInfo7> catalogue;
    CBbInfo7::LoadList(QStringLiteral("Order by nNo,sSubNo"), {}, catalogue, *m_pYear);
    // A sub-table may go under a report that the same load brings.
    const QSet<std::int32_t> reports = ReportsAfterLoad();
    const auto left = [this](int row, const QString& why) {
        return QStringLiteral("%1 %2：%3").arg(GetItemText(row, SourceKey), GetItemText(row, SourceName), why);
    };

    QList<int> rows;  // the list row of each target
    for (int row = 0; row < GetItemCount(); ++row) {
        const QString source = GetItemText(row, SourceKey);
        const QString targetKey = GetItemText(row, ReportingNumber);
        if (const QString problem = RowProblem(source, targetKey, reports); !problem.isEmpty()) {
            plan.left << left(row, problem);
            continue;
        }
        std::int32_t targetNumber = -1;
        QString targetSub;
        TargetMatchesSource(source, targetKey, targetNumber, targetSub);
        CBbInfo7 entry(targetNumber, targetSub, GetItemText(row, SourceName), QString());
        // A report keeps the name from the file; only sub-tables are renamed, and one that already
        // exists in the year keeps the year's name.
        if (!targetSub.isEmpty()) {
            const int existing = FindEntry(catalogue, targetNumber, targetSub);
            // A new sub-table is named after the reporting unit; with no unit it keeps the name
            // it came with rather than coming in nameless.
            if (existing >= 0)
                entry.sNa = catalogue[existing].sNa;
            else if (!unitName.isEmpty())
                entry.sNa = unitName;
        }
        // Two rows onto one key: the later one is what the load leaves there.
        if (const int twice = FindEntry(plan.targets, targetNumber, targetSub); twice >= 0) {
            // The earlier row gives up its place, and the slot is reused so that targets, sources
            // and rows stay parallel. With rows 0, 2 and 5 all going to "3", rows 0 and 2 are
            // listed as left and row 5 is loaded.
            plan.left << left(rows[twice], QStringLiteral("上报表号与后面的行相同"));
            plan.targets[twice] = entry;
            plan.sources[twice] = source;
            rows[twice] = row;
            continue;
        }
        plan.targets.append(entry);
        plan.sources.append(source);
        rows.append(row);
    }
    // Reports are written first, so that a sub-table finds the report loaded with it.
    QList<qsizetype> order(plan.targets.size());
    // Indexes are partitioned rather than the targets, so that each source can follow its target.
    // The stable form keeps the list's order within both groups: "3\1", "3", "4" becomes "3", "4",
    // "3\1". The rows list is not reordered and must not be used from here on.
    std::iota(order.begin(), order.end(), 0);
    std::stable_partition(order.begin(), order.end(), [&](qsizetype i) { return plan.targets[i].sSubNo.isEmpty(); });
    {
        LoadPlan sorted;
        for (qsizetype i : order) {
            sorted.targets.append(plan.targets[i]);
            sorted.sources.append(plan.sources[i]);
        }
        plan.targets = sorted.targets;
        plan.sources = sorted.sources;
    }

    // The size is read again on each pass because the loop appends to the list. Appended levels
    // are visited too, and find their own upper levels already there.
    for (qsizetype i = 0; i < plan.targets.size(); ++i) {
        // A copy, not a reference: appending to the list below may move its elements.
        const CBbInfo7 target = plan.targets[i];
        for (const QString& level : LevelsAbove(target.sSubNo)) {
            const int inYear = FindEntry(catalogue, target.nNo, level);
            const int inTargets = FindEntry(plan.targets, target.nNo, level);
            if (inYear < 0 && inTargets < 0) {
                // For a target "3\2\1" in a year without "3\2", the entry "3\2" is added with an
                // empty source, and Load writes just its catalogue row.
                plan.targets.append(CBbInfo7(target.nNo, level, kLevelName, QString()));
                plan.sources.append(QString());
            } else if (inYear >= 0 && inTargets >= 0) {
                // A level that is loaded itself and also stands in the year takes the year's name
                // and reporting number; its contents still come from the source.
                plan.targets[inTargets] = catalogue[inYear];
            }
        }
    }

    for (const CBbInfo7& entry : catalogue) {
        if (FindEntry(plan.targets, entry.nNo, entry.sSubNo) >= 0)
            continue;
        bool above = false;
        for (const CBbInfo7& target : plan.targets) {
            if (target.nNo != entry.nNo || target.sSubNo.isEmpty())
                continue;
            // The backslash is part of the comparison so that whole levels are matched: "1" is
            // above "1\2" but not above "12\1". An empty sSubNo is the report, which is above all
            // its sub-tables.
            if (entry.sSubNo.isEmpty() || target.sSubNo.startsWith(entry.sSubNo + u'\\')) {
                above = true;
                break;
            }
        }
        if (above)
            plan.shown.append(entry);
    }
    // The untouched entries give the tree the parents under which the targets hang.
    plan.shown += plan.targets;
}

bool CBbExchangeList::SetReportingNumber(int row, const QString& text)
{
    // The editor calls this from the event loop after it has closed, so the row may no longer
    // exist.
    if (row < 0 || row >= GetItemCount())
        return false;
    QString key = text;
    while (!key.isEmpty() && QStringLiteral(" \t\r\n").contains(key.front()))
        key.remove(0, 1);
    while (!key.isEmpty() && QStringLiteral(" \t\r\n").contains(key.back()))
        key.chop(1);
    // An emptied cell is refused as well, because a key needs a report number. The old text then
    // stays in the list.
    if (!IsValidKey(key)) {
        Error(QStringLiteral("上报表号中有非法字符！"), this);
        return false;
    }
    const bool changed = key != GetItemText(row, ReportingNumber);
    SetItemText(row, ReportingNumber, key);
    // The order matters: rowsChanged makes the dialog rebuild the tree, and only then does the new
    // key exist for rowSelected to find. On export the text simply waits in the list until
    // CopyReportsToTemp stores it.
    if (changed && m_nMode == 1) {
        UpdateIcons();
        emit rowsChanged();
        emit rowSelected(key);
    }
    return true;
}

// ---------------------------------------------------------------- the tree

CBbExChangeTree::CBbExChangeTree(CBbExchangeDlg& dialog, int mode, QWidget* parent)
    : CVkbbTree(parent), m_dialog(dialog), m_nMode(mode)
{
}

void CBbExChangeTree::OnPrepareContextMenu(QMenu* popup)
{
    // Starts from the general tree menu and not from CVkbbTree's. The refresh entry is placed
    // before Cut, so it has to be inserted while Cut is still in the menu.
    CVkTreeCtrl::OnPrepareContextMenu(popup);
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == VkCmd::Cut)
            cut = action;
    QAction* refresh = new QAction(QStringLiteral("刷新"), popup);
    refresh->setData(BbCmd::Refresh);
    // As the tree's own menu commands: a file another operator holds offers 重试.
    connect(refresh, &QAction::triggered, this, [this] { SendCommand(BbCmd::Refresh); });
    popup->insertAction(cut, refresh);
    RemoveMenuCommands(popup, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste});
    // actions() answers a copy of the list, so an entry can be removed while the loop runs.
    for (QAction* action : popup->actions()) {
        if (action->data().toInt() != VkCmd::Open)
            continue;
        if (m_nMode == 0)
            action->setText(QStringLiteral("此表导出(&o)\tCtrl+O"));
        else
            popup->removeAction(action);
    }
}

// A short list of what is allowed here: anything not named is refused, even where the ordinary
// catalogue tree would permit it. Open and Modify both mean adding the selected table to the
// export list, so they need export mode and a selected table.
bool CBbExChangeTree::IsCommandAllowed(int command)
{
    if (command == VkCmd::Calculator || command == BbCmd::Refresh || command == VkCmd::Help)
        return true;
    if (!CVkbbTree::IsCommandAllowed(command))
        return false;
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify: {
        QStringList path;
        return m_nMode == 0 && GetItemPath(path) > 0;
    }
    default: return false;
    }
}

bool CBbExChangeTree::OnCommand(int command)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
        if (IsCommandEnabled(command))
            OnOpen();
        return true;
    case BbCmd::Refresh:
    case VkCmd::Help:
    case VkCmd::Calculator: return CVkbbTree::OnCommand(command);
    // Other commands count as handled, which keeps them from the base tree, where they could act
    // on the catalogue itself.
    default: return true;
    }
}

void CBbExChangeTree::OnOpen()
{
    if (m_nMode != 0)
        return;
    QStringList path;
    if (GetItemPath(path) <= 0)
        return;
    std::int32_t number = -1;
    QString subNumber;
    // The path splits into the report number and the sub-table number, the same pair that the list
    // builds its key from.
    SplitPath(path, number, subNumber);
    m_dialog.GetList()->AddReport(number, subNumber);
}

void CBbExChangeTree::OnModify()
{
    OnOpen();
}

QString CBbExChangeTree::SelectedKey()
{
    QStringList path;
    if (GetItemPath(path) <= 0)
        return QString();
    // Gives the form of MakeKey, such as "3\2\1", so that FindRow can compare it with a list cell.
    // Without a selected table the answer is empty.
    return path.join(u'\\');
}

void CBbExChangeTree::SelectKey(const QString& key)
{
    // An empty key, such as a reporting number not yet filled in, leaves the tree's selection as
    // it is.
    if (key.isEmpty())
        return;
    m_arPath = key.split(u'\\');
    SelectPath(m_nMode == 1);
}

// On export the base class shows the year's catalogue. On load the tree is built from the plan, so
// it shows the targets and the entries above them as they would stand after the load, before
// anything is written.
void CBbExChangeTree::Fill()
{
    if (m_nMode == 0) {
        CVkbbTree::Fill();
        return;
    }
    setEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("我的报表")});
    const auto image = [this](QTreeWidgetItem* item, int index) {
        item->setData(0, BbTreeImageRole, index);
        if (index < m_firstImages.size())
            item->setIcon(0, m_firstImages[index]);
    };
    image(root, 0);
    CBbExchangeList::LoadPlan plan;
    // An engine error (a file another operator holds) reaches the caller with the tree usable
    // again, never left greyed.
    try {
        m_dialog.BuildLoadPlan(plan);
    } catch (const JetError&) {
        setEnabled(true);
        throw;
    }
    // Parents before children whatever the plan's order, each level's items in that order.
    QList<CBbInfo7> entries = plan.shown;
    // A report has depth 0, "2" has 1 and "2\1" has 2. The plan appends missing levels after the
    // sub-tables that need them, so its own order would reach children before their parents.
    std::stable_sort(entries.begin(), entries.end(), [](const CBbInfo7& a, const CBbInfo7& b) {
        const auto depth = [](const CBbInfo7& e) { return e.sSubNo.isEmpty() ? 0 : e.sSubNo.count(u'\\') + 1; };
        return depth(a) < depth(b);
    });
    QHash<QString, QTreeWidgetItem*> items;
    for (const CBbInfo7& entry : entries) {
        const QString key = MakeKey(entry.nNo, entry.sSubNo);
        if (items.contains(key))
            continue;
        QTreeWidgetItem* parent = root;
        QString text;
        if (entry.sSubNo.isEmpty()) {
            text = QStringLiteral("(%1)%2").arg(entry.nNo).arg(entry.sNa);
        } else {
            // "2\1" of report 3 hangs under the item "3\2" and is labelled with its last part,
            // "(1)"; "2" has no backslash and hangs under the report "3".
            const qsizetype cut = entry.sSubNo.lastIndexOf(u'\\');
            const QString parentKey = MakeKey(entry.nNo, cut < 0 ? QString() : entry.sSubNo.left(cut));
            parent = items.value(parentKey, nullptr);
            // An entry whose parent has no item is not shown, and neither is anything below it.
            if (!parent)
                continue;
            text = QStringLiteral("(%1)%2").arg(entry.sSubNo.mid(cut + 1), entry.sNa);
        }
        auto* item = new QTreeWidgetItem(parent, {text});
        image(item, entry.sSubNo.isEmpty() ? 1 : 3);
        items.insert(key, item);
    }
    expandAll();
    SelectPath(true);
    setEnabled(true);
}

// ---------------------------------------------------------------- the dialog

struct CBbExchangeDlg::TempDatabase {
    // Left empty when no temporary folder could be made. DeleteTemp removes the folder with
    // everything in it.
    QString folder;
    QString path;
    JetDb db;
};

// A mode other than 1 is taken as export. The year file is held by reference and must outlive the
// dialog. The controls are only made here; the tree is filled in OnInitDialog, because on load it
// asks the list for the plan.
CBbExchangeDlg::CBbExchangeDlg(int mode, JetDb& year, QWidget* parent)
    : CVkDlg(794, parent), m_nMode(mode == 1 ? 1 : 0), m_year(year)
{
    setWindowTitle(m_nMode == 0 ? QStringLiteral("导出报表") : QStringLiteral("载入报表"));
    auto* grid = new QGridLayout;
    m_pPath = new QLineEdit(this);
    SetControlId(m_pPath, 1045);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&K.备份件："), m_pPath), 0, 0);
    grid->addWidget(m_pPath, 0, 1);
    grid->addWidget(MakeButton(1096, QStringLiteral("&B.浏览…")), 0, 2);
    m_pTree = new CBbExChangeTree(*this, m_nMode);
    m_pTree->Create(this);
    m_pTree->setObjectName(QStringLiteral("1094"));
    grid->addWidget(m_pTree, 1, 0, 1, 3);
    m_pList = new CBbExchangeList(m_nMode, this);
    m_pList->Setup(&m_year);
    grid->addWidget(m_pList, 2, 0, 1, 3);
    m_pUnit = new CVkEdit(this);
    SetControlId(m_pUnit, 1046);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&R.上报单位："), m_pUnit), 3, 0);
    grid->addWidget(m_pUnit, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, m_nMode == 0 ? QStringLiteral("&S.导出") : QStringLiteral("&S.载入")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    setLayout(grid);
    resize(480, 520);
}

CBbExchangeDlg::~CBbExchangeDlg()
{
    // Covers a dialog that goes away without Cancel; a failed removal is not reported at this
    // point.
    DeleteTemp(m_pTemp, false);
}

bool CBbExchangeDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pUnit->SetInputType(QStringLiteral("MDBSTRING"), kUnitBytes);
    if (m_nMode == 0) {
        // The unit used last is proposed, and failing that the year file's own. On load the field
        // stays blank until a file brings the sender's unit.
        QString unit = ReadSetting(kUnitCsN);
        if (unit.isEmpty())
            unit = YearUnitName();
        SetUnitName(unit);
    }
    m_pTree->Fill();

    connect(m_pList, &CBbExchangeList::rowSelected, this, [this](const QString& key) {
        // List and tree select each other's entries. The flag stops the answer to a selection from
        // being taken as a new one, which would send the two back and forth.
        if (m_bSyncing)
            return;
        m_bSyncing = true;
        m_pTree->SelectKey(key);
        m_bSyncing = false;
    });
    // Edits and typing reach these from no command that could be tried again: a file another
    // operator holds is offered again here (重试).
    connect(m_pList, &CBbExchangeList::rowsChanged, this, [this] {
        if (m_nMode == 1)
            RunRetryingBusyFile([this] { m_pTree->Fill(); }, this);
    });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_bSyncing)
            return;
        // The same choice of column as in the list's own signal: source keys on export, reporting
        // numbers on load.
        const int row = m_pList->FindRow(m_nMode == 0 ? CBbExchangeList::SourceKey : CBbExchangeList::ReportingNumber,
                                         m_pTree->SelectedKey());
        if (row < 0)
            return;
        m_bSyncing = true;
        m_pList->SelectOnly(row);
        m_bSyncing = false;
    });
    // A path typed and Enter reads the file, as the browse button's choice does.
    connect(m_pPath, &QLineEdit::returnPressed, this, [this] {
        if (m_nMode == 1 && !GetPath().isEmpty())
            TakeFile(GetPath());
    });
    connect(m_pUnit, &QLineEdit::textChanged, this, [this] {
        // New sub-tables are named after the unit, so the names in the tree change as it is typed.
        if (m_nMode == 1)
            RunRetryingBusyFile([this] { m_pTree->Fill(); }, this);
    });
    return true;
}

QString CBbExchangeDlg::GetPath() const
{
    return m_pPath->text().trimmed();
}

void CBbExchangeDlg::SetPath(const QString& path)
{
    m_pPath->setText(path);
}

QString CBbExchangeDlg::GetUnitName() const
{
    // The cut is made on reading as well as on setting, so text that was typed in is also held to
    // the width before it is stored.
    return CutToGb18030Width(m_pUnit->text().trimmed(), kUnitBytes);
}

void CBbExchangeDlg::SetUnitName(const QString& name)
{
    m_pUnit->setText(CutToGb18030Width(name.trimmed(), kUnitBytes));
}

bool CBbExchangeDlg::IsFileOpen() const
{
    return m_pTemp && m_pTemp->db.IsOpen();
}

QString CBbExchangeDlg::ReadSetting(int csn)
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return QString();
    try {
        CSysCsTab row;
        // Anything but exactly one row read counts as no setting and gives an empty text.
        if (CSysCsTab(settings).Read(kSettingsCs, csn, row) != 1)
            return QString();
        return row.CsVal.trimmed();
    } catch (const JetError& error) {
        // Read as the dialog opens or a file is chosen: a file another operator holds goes to
        // that command's 重试, not an empty proposal.
        PassOnBusyFile(error);
        return QString();
    }
}

void CBbExchangeDlg::WriteSetting(int csn, const QString& name, const QString& value)
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return;
    // Written once the work is done: a file another operator holds is offered again here
    // (重试) rather than the whole export or choice being run again.
    try {
        RunRetryingBusyFile(
            [&] {
                CSysCsTab table(settings);
                CSysCsTab row;
                row.Set(kSettingsCs, csn, name, value);
                JetTransaction transaction(*settings);
                // Delete and insert in one transaction replace the row whether or not it existed,
                // and the old value survives if the insert fails. The whole block can also be run
                // again on a retry.
                table.Delete(kSettingsCs, csn);
                table.Insert(row, nullptr, dbFailOnError);
                transaction.commit();
            },
            nullptr);
    } catch (const JetError& error) {
        // Only a proposal of the next dialog is lost.
        LogDatabaseError(error);
    }
}

QString CBbExchangeDlg::DefaultPath() const
{
    // Where a floppy drive was the default, the home folder is.
    return QDir(QDir::homePath()).filePath(QStringLiteral("%1报表数据.%2").arg(GetUnitName(), kExtension));
}

void CBbExchangeDlg::OnChooseFile()
{
    QString path = GetPath();
    if (path.isEmpty()) {
        // The mode is the row number, so export and load each remember their own path.
        path = ReadSetting(m_nMode);
        if (path.isEmpty())
            path = DefaultPath();
        // The proposal goes into the path box before the prompt, so it stays there even if the
        // operator cancels.
        SetPath(path);
    }
    const QString filter = QStringLiteral("报表数据文件(*.%1)|*.%1||").arg(kExtension);
    const QString chosen =
        PromptForFile(m_nMode == 0 ? FileChoice::Save : FileChoice::Open, QString(), path, filter, this);
    if (chosen.isEmpty())
        return;
    SetPath(chosen);
    TakeFile(chosen);
}

void CBbExchangeDlg::TakeFile(const QString& path)
{
    // On export, choosing a path only remembers it; the file is written when OK is pressed.
    if (m_nMode == 1) {
        OpenFile(path);
        m_pTree->Fill();
    }
    WriteSetting(m_nMode, kFileSetting, path);
}

std::unique_ptr<CBbExchangeDlg::TempDatabase> CBbExchangeDlg::CreateTemp()
{
    auto temp = std::make_unique<TempDatabase>();
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zelquin-bbdata-XXXXXX"));
    // The QTemporaryDir object ends with this method while its folder has to live as long as the
    // database. DeleteTemp takes over the removal.
    folder.setAutoRemove(false);
    temp->folder = folder.isValid() ? folder.path() : QString();
    temp->path = QDir(temp->folder).filePath(QStringLiteral("BbDataMDB.%1").arg(kExtension));
    if (temp->folder.isEmpty()) {
        Error(QStringLiteral("建立临时数据库“%1”失败！").arg(temp->path), this);
        return nullptr;
    }
    try {
        temp->db.Create(temp->path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        if (CVkAppServices* services = GetAppServices())
            services->CreateSystemTables(temp->db);
    } catch (const JetError&) {
        // The database is closed before its folder goes, because an open file may not be
        // removable.
        if (temp->db.IsOpen())
            temp->db.Close();
        if (!temp->folder.isEmpty())
            QDir(temp->folder).removeRecursively();
        Error(QStringLiteral("建立临时数据库“%1”失败！").arg(temp->path), this);
        return nullptr;
    }
    return temp;
}

// No database counts as removed. The file must be closed before it is deleted, and the folder goes
// only when the file has gone. The pointer is cleared in either case, so a second call does
// nothing.
bool CBbExchangeDlg::DeleteTemp(std::unique_ptr<TempDatabase>& temp, bool report)
{
    if (!temp)
        return true;
    if (temp->db.IsOpen())
        temp->db.Close();
    bool removed = !QFile::exists(temp->path) || QFile::remove(temp->path);
    if (removed && !temp->folder.isEmpty())
        QDir(temp->folder).removeRecursively();
    if (!removed && report)
        Error(QStringLiteral("删除临时数据库“%1”失败！").arg(temp->path), this);
    temp.reset();
    return removed;
}

bool CBbExchangeDlg::CopyReportsToTemp(JetDb& temp)
{
    struct Row {
        std::int32_t number = -1;
        QString subNumber;
        QString reportingNumber;
        QString name;  // the table's own name
        CBbInfo7 report;
    };
    // The reporting numbers the operator changed go into the year file first, in a transaction
    // of their own; the temporary file, which nobody else sees, is filled in another. One
    // transaction may write one file only.
    QList<Row> rows;
    {
        JetTransaction transaction(m_year);
        for (int i = 0; i < m_pList->GetItemCount(); ++i) {
            Row row;
            row.reportingNumber = m_pList->GetItemText(i, CBbExchangeList::ReportingNumber);
            SplitReportKey(m_pList->GetItemText(i, CBbExchangeList::SourceKey), row.number, row.subNumber);
            CBbInfo7 entry;
            // A row whose table has left the catalogue since it was listed is passed over and does
            // not reach the file.
            if (row.number < 0 || !entry.Load(row.number, row.subNumber, m_year))
                continue;
            if (!row.report.Load(row.number, QString(), m_year))
                continue;
            row.name = entry.sNa;
            // Only changed numbers are written. After this transaction commits they stay in the
            // year file even if filling the copy fails, and a retry then finds them equal and
            // writes nothing.
            if (entry.srptNo != row.reportingNumber) {
                CBbInfo7 changed = entry;
                changed.srptNo = row.reportingNumber;
                if (!changed.Update(entry, m_year, this))
                    return false;
            }
            rows << row;
        }
        transaction.commit();
    }
    JetTransaction transaction(temp);
    for (const Row& row : std::as_const(rows)) {
        CVkbbData data;
        if (row.subNumber.isEmpty()) {
            data.LoadFromDb(row.number, QString(), false, m_year);
            data.srptNo = row.reportingNumber;
            if (!data.SaveToDb(row.number, QString(), false, temp, this))
                return false;
        } else {
            data.LoadFromDb(row.number, row.subNumber, true, m_year);
            // The sub-table's own name travels with it: the file is all the receiver gets, and a
            // receiver without a unit name stores the sub-table under this name.
            data.sTabNa = row.name;
            data.srptNo = row.reportingNumber;
            if (!data.SaveSubTableToDb(row.number, row.subNumber, true, temp, this))
                return false;
        }
    }
    CSysCsTab unit;
    // Stored under the same group and row as in the settings, which is where OpenFile looks for
    // the sender's unit name on the receiving side.
    unit.Set(kSettingsCs, kUnitCsN, kUnitSetting, GetUnitName());
    CSysCsTab(&temp).Insert(unit, nullptr, dbFailOnError);
    transaction.commit();
    return true;
}

bool CBbExchangeDlg::Export()
{
    const QString path = GetPath();
    if (path.isEmpty()) {
        Error(QStringLiteral("未指定备份件！"), this);
        return false;
    }
    if (m_pList->GetItemCount() == 0) {
        Error(QStringLiteral("未选择源报表！"), this);
        return false;
    }
    bool done = false;
    {
        CVkWaitBox wait;
        DeleteTemp(m_pTemp, true);
        std::unique_ptr<TempDatabase> temp = CreateTemp();
        if (temp) {
            bool copied = false;
            // The file is chosen and the reports listed: a year file another operator holds is
            // read again here (重试), into the same empty copy.
            try {
                // A retry runs the whole copy again. The earlier attempt did not commit its
                // transaction on the temporary file, so no rows of it are in the way.
                RunRetryingBusyFile([&] { copied = CopyReportsToTemp(temp->db); }, this);
            } catch (const JetError& error) {
                wait.Hide();
                Error(DatabaseErrorText(error), this);
            }
            if (copied) {
                CVkMDBBak set(&temp->db);
                if (set.Backup(path, this)) {
                    wait.Hide();
                    done = true;
                    Information(QStringLiteral("已成功地将报表卸出到文件：\n\t%1！").arg(path), this);
                }
            }
            // The copy is removed whether or not the backup worked; only the file at the chosen
            // path remains.
            DeleteTemp(temp, true);
        }
    }
    // Remembered even when the export failed, so the unit does not have to be typed again.
    WriteSetting(kUnitCsN, kUnitSetting, GetUnitName());
    return done;
}

bool CBbExchangeDlg::OpenFile(const QString& path)
{
    CVkWaitBox wait;
    // A new database in its own folder, so the one opened earlier stays intact while this file is
    // being read.
    std::unique_ptr<TempDatabase> temp = CreateTemp();
    if (!temp)
        return false;
    CVkMDBBak set(&temp->db);
    if (!set.Restore(path, 3, this) || !temp->db.IsOpen()) {
        DeleteTemp(temp, true);
        return false;
    }
    try {
        m_pList->FillFromFile(temp->db);
        CSysCsTab unit;
        // Setting the unit also fires the field's change signal, which rebuilds the tree with the
        // sender's name on new sub-tables.
        if (CSysCsTab(&temp->db).Read(kSettingsCs, kUnitCsN, unit) == 1)
            SetUnitName(unit.CsVal);
    } catch (const JetError& error) {
        wait.Hide();
        DeleteTemp(temp, true);
        // A year file another operator holds goes to the command's 重试, which reads the
        // file again.
        PassOnBusyFile(error);
        Error(DatabaseErrorText(error), this);
        return false;
    }
    // Only a file that opened replaces the one opened before.
    DeleteTemp(m_pTemp, true);
    m_pTemp = std::move(temp);
    wait.Hide();
    Information(QStringLiteral("已成功打开报表数据文件：\n\t%1，\n请选择要载入的报表！").arg(path), this);
    return true;
}

void CBbExchangeDlg::BuildLoadPlan(CBbExchangeList::LoadPlan& plan) const
{
    // Uses the unit as trimmed and cut for storage, so the names in the tree are the names that
    // Load writes.
    m_pList->BuildLoadPlan(GetUnitName(), plan);
}

// Writes the plan into the year file in one transaction, in the plan's order, with reports before
// their sub-tables. A true answer means the plan was stored; rows passed over are named in the
// closing message and do not make it false.
bool CBbExchangeDlg::Load()
{
    if (GetPath().isEmpty()) {
        Error(QStringLiteral("未指定备份件！"), this);
        return false;
    }
    if (!IsFileOpen()) {
        Error(QStringLiteral("未未打开指定备份件！"), this);
        return false;
    }
    CVkWaitBox wait;
    CBbExchangeList::LoadPlan plan;
    // Worked out afresh from the list as it stands now, by the same rules as the tree.
    BuildLoadPlan(plan);
    if (plan.targets.isEmpty()) {
        wait.Hide();
        Error(QStringLiteral("没有可载入的报表！") + (plan.left.isEmpty() ? QString() : u'\n' + plan.left.join(u'\n')),
              this);
        return false;
    }
    JetDb& file = m_pTemp->db;
    try {
        // Every target or none: a refused table leaves the year file as it was.
        JetTransaction transaction(m_year);
        for (qsizetype i = 0; i < plan.targets.size(); ++i) {
            const CBbInfo7& target = plan.targets[i];
            CVkbbData data;
            // A level without a source gets a catalogue row with its name and reporting number,
            // and no contents.
            if (plan.sources[i].isEmpty()) {
                data.sTabNa = target.sNa;
                data.srptNo = target.srptNo;
                data.SaveCatalogueEntry(target.nNo, target.sSubNo, m_year);
                continue;
            }
            std::int32_t sourceNumber = -1;
            QString sourceSub;
            SplitReportKey(plan.sources[i], sourceNumber, sourceSub);
            bool saved = false;
            if (target.sSubNo.isEmpty()) {
                data.LoadFromDb(sourceNumber, QString(), false, file);
                data.sNa = target.sNa;
                data.sTabNa = target.sNa;
                // The sender's reporting number has done its work as the target number; the report
                // is stored here without one of its own.
                data.srptNo.clear();
                saved = data.SaveToDb(target.nNo, QString(), false, m_year, this);
            } else {
                // The header comes from the receiving report and the cells from the file. The
                // report must therefore be in the year file already, which is why the plan puts
                // reports first.
                data.LoadHeaderFromDb(target.nNo, m_year);
                data.LoadSubTableFromDb(sourceNumber, sourceSub, true, file);
                data.sTabNa = target.sNa;
                data.srptNo = target.srptNo;
                saved = data.SaveSubTableToDb(target.nNo, target.sSubNo, true, m_year, this);
            }
            // Leaving without the commit also undoes the targets saved earlier in the loop.
            if (!saved)
                return false;
        }
        transaction.commit();
    } catch (const JetError& error) {
        // The load is whole or nothing: a file another operator holds goes to the OK
        // button's 重试.
        wait.Hide();
        PassOnBusyFile(error);
        Error(DatabaseErrorText(error), this);
        return false;
    }
    wait.Hide();
    // The catalogue has changed, so entries that were new in the preview are now read from the
    // year file.
    m_pTree->Fill();
    // A row passed over is named with its reason: the load must not read as complete.
    if (plan.left.isEmpty())
        Information(QStringLiteral("数据载入完毕！"), this);
    else
        VkMessageBox(QStringLiteral("数据载入完毕！\n以下报表未载入：\n") + plan.left.join(u'\n'),
                     MB_OK | MB_ICONWARNING, QString(), this);
    return true;
}

bool CBbExchangeDlg::OnCommand(int id)
{
    if (id == 1096) {
        OnChooseFile();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

// The base class is not called, so OK does its work without closing the dialog through it, and
// further files can be exported or loaded.
void CBbExchangeDlg::OnOK()
{
    if (m_nMode == 0)
        Export();
    else
        Load();
}

void CBbExchangeDlg::OnCancel()
{
    // On load a temporary file that cannot be removed is reported. The pointer is cleared here, so
    // the destructor finds nothing left to do.
    DeleteTemp(m_pTemp, m_nMode == 1);
    CVkDlg::OnCancel();
}
