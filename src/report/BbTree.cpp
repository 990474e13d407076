/*
 * Shows the report catalogue as a tree and carries out the commands on it. Fill turns catalogue
 * rows into items labelled "(number)name", and those labels are also the way back: GetItemPath
 * reads the keys along the branch, and SplitPath makes a report number and sub-table number of
 * them. Commands that change the catalogue first store in m_arPath the path to return to and then
 * call Fill, whose last step, SelectPath, looks for it. The database pointer comes from
 * AttachYearDatabase, which has to run before a Fill that should show reports. The CBbDataType
 * methods at the end create this tree as the module's pane and forward to it.
 */
#include "report/BbTree.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ui/ListClipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "report/BbDataType.h"
#include "report/BbExchangeDlg.h"
#include "report/BbInfo7.h"
#include "report/VkbbData.h"
#include "report/VkbbPasswordDlg.h"
#include "report/VkbbSaveDlg.h"

#include <QHash>
#include <QMenu>

namespace {

// Makes a sub-table number fit to stand inside a quoted Like pattern. The wildcards are dealt with
// first and the quoting last, because the outcome is pasted into the SQL text and not bound as a
// value.
QString LikeLiteral(const QString& text)
{
    return JetEscape(JetLikeLiteral(text));
}

// The application's report module, or one of our own where no application registered it.
CBbDataType& Module()
{
    if (auto* module = dynamic_cast<CBbDataType*>(FindDataType(3)))
        return *module;
    // Made on the first call that finds no registered module and kept until the program ends, so
    // later calls without a registered module share its state.
    static CBbDataType standalone;
    return standalone;
}

}  // namespace

CVkbbTree::CVkbbTree(QWidget* parent) : CVkTreeCtrl(parent)
{
    // Only items directly below the root switch between the closed image (1) and the open one (2).
    // The root has no parent and a sub-table has a grandparent, so both fail the test and keep the
    // image Fill gave them.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->parent() && !item->parent()->parent() && item->text(0).startsWith(u'('))
            SetImage(item, 2);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->parent() && !item->parent()->parent() && item->text(0).startsWith(u'('))
            SetImage(item, 1);
    });
}

// The pointer is borrowed from the services and replaced on each call; it becomes null when there
// are none. Methods that use it therefore test it, or rely on a caller that has.
void CVkbbTree::AttachYearDatabase()
{
    CVkAppServices* services = GetAppServices();
    m_pDb = services ? services->GetYearDatabasePtr() : nullptr;
}

bool CVkbbTree::Create(QWidget* parent)
{
    AttachYearDatabase();
    setParent(parent);
    setObjectName(QStringLiteral("2003"));
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setMouseTracking(true);
    Initialize();
    // Qt hides a widget whose parent is changed, so showing it has to come after setParent.
    setVisible(true);
    return true;
}

int CVkbbTree::GetClipboardFormat()
{
    return 531;
}

// An empty text stands for "no open database". PasteReport compares this path with the clipboard's
// to decide whether the source is the database already open here.
QString CVkbbTree::GetDatabasePath()
{
    return m_pDb && m_pDb->IsOpen() ? m_pDb->GetName() : QString();
}

void CVkbbTree::CollectIcons(QList<int>& firstIds, QList<int>& secondIds)
{
    firstIds = {304, 600, 601, 625};
    secondIds = firstIds;
}

// Rebuilds the menu in a new order out of the base class's own actions, so that the reused ones
// keep their texts and connections. All actions are first taken out, the separators and Cut are
// destroyed, and the rest are put back between the report commands.
void CVkbbTree::OnPrepareContextMenu(QMenu* popup)
{
    // The base menu without Cut, then the report commands in their places.
    const QList<QAction*> base = popup->actions();
    QHash<int, QAction*> byCommand;
    for (QAction* action : base)
        if (!action->isSeparator())
            byCommand.insert(action->data().toInt(), action);
    // removeAction only detaches an action and does not delete it, so the pointers in byCommand
    // stay good for reuse below.
    for (QAction* action : base)
        popup->removeAction(action);
    // From here on the list still holds the addresses of the deleted separators, so it must not be
    // walked again.
    for (QAction* action : base)
        if (action->isSeparator())
            delete action;
    delete byCommand.take(VkCmd::Cut);

    const auto add = [this, popup](int command, const char16_t* text) {
        QAction* action = popup->addAction(QString::fromUtf16(text));
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    };
    // Expects the base menu to have had the command: a missing one would give a null action, which
    // Qt does not insert.
    const auto reuse = [popup, &byCommand](int command) { popup->addAction(byCommand.value(command)); };
    reuse(VkCmd::New);
    reuse(VkCmd::Open);
    reuse(VkCmd::Modify);
    reuse(VkCmd::Delete);
    popup->addSeparator();
    add(BbCmd::MonthSubTables, u"产生当前报表的月子表");
    add(BbCmd::QuarterSubTables, u"产生当前报表的季子表");
    add(BbCmd::UnitSubTables, u"产生当前报表的单位子表");
    popup->addSeparator();
    add(BbCmd::RenameModule, u"修改模块标签标题 ...");
    popup->addSeparator();
    add(BbCmd::OpenFileDialog, u"用文件对话框打开 ...");
    popup->addSeparator();
    add(BbCmd::OpenByGroup, u"用报表(文件)组打开 ...");
    add(BbCmd::EditGroups, u"报表(文件)组 ...");
    add(BbCmd::EditGroupFormats, u"报表(文件)组格式 ...");
    popup->addSeparator();
    add(BbCmd::ToggleTemplateBox, u"关闭文档模板框(&X)");
    popup->addSeparator();
    reuse(VkCmd::Copy);
    add(BbCmd::PasteStructure, u"粘贴子表结构 ...");
    reuse(VkCmd::Paste);
    popup->addSeparator();
    add(BbCmd::Refresh, u"刷新");
    popup->addSeparator();
    add(BbCmd::ExportReports, u"导出报表 ...");
    add(BbCmd::ImportReports, u"载入报表 ...");
    popup->addSeparator();
    reuse(VkCmd::Help);
    reuse(VkCmd::Calculator);
}

bool CVkbbTree::IsSupervisor() const
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile && yearFile->GetOperatorNo() == QStringLiteral("101");
}

// Decides by operator, selection and rights. The three commands that need neither a selection nor
// a right are let through first; the operator for whom IsSupervisor holds is refused everything
// else.
bool CVkbbTree::IsCommandAllowed(int command)
{
    if (command == VkCmd::Calculator || command == BbCmd::Refresh || command == VkCmd::Help)
        return true;
    if (IsSupervisor())
        return false;
    // n is -1 with nothing selected, 0 on the root, and the depth below it otherwise. So n > 0
    // asks for a report or sub-table, while New is also allowed on the root, where it starts a new
    // report.
    QStringList path;
    const int n = GetItemPath(path);
    const auto hasRight = [](const char* code) {
        CVkAppServices* services = GetAppServices();
        return services && services->HasRight(QString::fromLatin1(code));
    };
    switch (command) {
    case BbCmd::MonthSubTables:
    case BbCmd::QuarterSubTables:
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete:
    case VkCmd::Copy:
        return n > 0;
    case BbCmd::UnitSubTables:
        return n > 0 && m_pDb && m_pDb->TableExists(QStringLiteral("PM"));
    case VkCmd::New:
        return n >= 0;
    case BbCmd::PasteStructure:
        return n > 0 && ClipboardHasFormat(m_nClipboardFormat);
    case BbCmd::EditGroups: return hasRight("0301");
    case BbCmd::EditGroupFormats: return hasRight("0302");
    case BbCmd::ExportReports: return hasRight("0303");
    case BbCmd::ImportReports: return hasRight("0304");
    case VkCmd::Cut: return false;
    // Paste ends up here too, whatever is selected or on the clipboard; PasteReport itself returns
    // when the clipboard does not suit.
    default: return true;
    }
}

// The key between the first pair of brackets: "(12)name" gives "12". Only the first closing
// bracket counts, so brackets in the name do no harm. A label that does not open with a bracket,
// such as the root's, gives an empty key.
QString CVkbbTree::ItemKey(const QString& text)
{
    if (!text.startsWith(u'('))
        return QString();
    const qsizetype close = text.indexOf(u')');
    return close < 0 ? text.mid(1) : text.mid(1, close - 1);
}

// Collects the keys from the report down to the item, the selected one when none is passed. With
// "(2)月" below report "(5)…" the keys are "5", "2" and the result is 2. The root gives 0 and no
// item gives -1, both with an empty list.
int CVkbbTree::GetItemPath(QStringList& keys, QTreeWidgetItem* item)
{
    keys.clear();
    if (!item)
        item = GetSelectedItem();
    if (!item)
        return -1;
    // Stops at the item without a parent, so the root never adds a key; prepending turns the
    // upward walk into top-down order.
    for (; item && item->parent(); item = item->parent())
        keys.prepend(ItemKey(item->text(0)));
    return int(keys.size());
}

// The first key is the report and the rest are rejoined as the catalogue stores them: "5", "2",
// "1" become 5 and "2\1". An empty path, from the root or from no selection, gives -1 and an empty
// sub-table number.
void CVkbbTree::SplitPath(const QStringList& path, std::int32_t& number, QString& subNumber)
{
    subNumber.clear();
    if (path.isEmpty()) {
        number = -1;
        return;
    }
    number = StrToInt(path.first());
    subNumber = path.mid(1).join(u'\\');
}

QStringList CVkbbTree::SelectedTable(std::int32_t& number, QString& subNumber)
{
    QStringList path;
    GetItemPath(path);
    SplitPath(path, number, subNumber);
    return path;
}

// The numbers in use are 0 for the root, 1 and 2 for a closed and an open report, and 3 for a
// sub-table. The number is stored even when the image list is too short for it; the icon is then
// left alone.
void CVkbbTree::SetImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, BbTreeImageRole, image);
    if (image < m_firstImages.size())
        item->setIcon(0, m_firstImages[image]);
}

// Adds the direct children of one table and calls itself for each, with one query per item. The
// caller must have checked that the database is open.
void CVkbbTree::InsertSubTables(QTreeWidgetItem* parent, std::int32_t number, const QString& subNumber)
{
    QList<CBbInfo7> entries;
    if (subNumber.isEmpty()) {
        // Val sorts by number, so 2 comes before 10. SelectPath depends on this ascending order
        // among siblings.
        CBbInfo7::LoadList(
            QStringLiteral("Where nNo=? And sSubNo <>'' And sSubNo Not Like '*\\*' Order by val(sSubNo)"),
            {std::int64_t(number)}, entries, *m_pDb);
    } else {
        // The first pattern takes everything below the table, the second removes what lies deeper
        // than one level. Mid counts from 1, hence the + 2: for "2" it starts at character 3, so
        // "2\10" sorts by 10.
        const QString literal = LikeLiteral(subNumber);
        CBbInfo7::LoadList(QStringLiteral("Where nNo=? And sSubNo Like '%1\\*' And sSubNo Not Like '%1\\*\\*' \t\t"
                                          "Order by val(Mid(sSubNo,%2,15))")
                               .arg(literal, QString::number(subNumber.size() + 2)),
                           {std::int64_t(number)}, entries, *m_pDb);
    }
    for (const CBbInfo7& entry : entries) {
        // The label carries only the last level, since GetItemPath puts the levels together again.
        // QString counts from 0, so here + 1 skips the parent's number and the backslash: "2\10"
        // gives "10".
        const QString key = subNumber.isEmpty() ? entry.sSubNo : entry.sSubNo.mid(subNumber.size() + 1);
        auto* item = new QTreeWidgetItem(parent, {QStringLiteral("(%1)%2").arg(key, entry.sNa)});
        SetImage(item, 3);
        InsertSubTables(item, number, entry.sSubNo);
    }
}

// Rebuilds the whole tree. All old items are destroyed, so item pointers do not survive a call and
// the place to return to must already be in m_arPath as keys. Without an open database just the
// root appears.
void CVkbbTree::Fill()
{
    setEnabled(false);
    clear();
    m_strDatabasePath = GetDatabasePath();
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("我的报表")});
    SetImage(root, 0);
    if (m_pDb && m_pDb->IsOpen()) {
        // An engine error (a file another operator holds) reaches the caller with the tree
        // usable again, never left greyed.
        try {
            QList<CBbInfo7> reports;
            CBbInfo7::LoadList(QStringLiteral("Where sSubNo='' Order by nNo"), {}, reports, *m_pDb);
            for (const CBbInfo7& report : reports) {
                auto* item = new QTreeWidgetItem(root, {QStringLiteral("(%1)%2").arg(report.nNo).arg(report.sNa)});
                SetImage(item, 1);
                InsertSubTables(item, report.nNo, QString());
            }
        } catch (const JetError&) {
            setEnabled(true);
            throw;
        }
    }
    SelectPath(false);
    setEnabled(true);
    // A disabled widget cannot take the focus, so this has to follow setEnabled.
    setFocus();
}

// Follows m_arPath down from the root and selects the entry or, if it is gone, a near one. With
// `unordered` false the siblings must ascend by number, because the search for 3 among 1, 2, 4
// stops at 4; among 1, 2 it ends on the last, 2.
void CVkbbTree::SelectPath(bool unordered)
{
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root)
        return;
    const auto select = [this](QTreeWidgetItem* item) {
        clearSelection();
        setCurrentItem(item);
        item->setSelected(true);
        scrollToItem(item);
    };
    root->setExpanded(true);
    if (root->childCount() == 0)
        return;
    // An empty path, as after a refresh with the root selected, leads to the first report and not
    // back to the root.
    if (m_arPath.isEmpty()) {
        select(root->child(0));
        return;
    }
    QTreeWidgetItem* parent = root;
    int index = 0;
    for (int level = 0; level < m_arPath.size(); ++level) {
        const int wanted = StrToInt(m_arPath[level]);
        const bool last = level == m_arPath.size() - 1;
        for (;;) {
            QTreeWidgetItem* item = parent->child(index);
            const int key = StrToInt(ItemKey(item->text(0)));
            const bool lastSibling = index == parent->childCount() - 1;
            if (key == wanted) {
                // A matching item without children ends the search even when the path goes deeper:
                // after a report's only sub-table is deleted, the report itself is selected.
                if (last || item->childCount() == 0) {
                    if (last || !unordered) {
                        select(item);
                        return;
                    }
                }
                if (item->childCount() > 0) {
                    item->setExpanded(true);
                    // Descending happens only into an item with children and restarts at its
                    // first, so child(index) is never null; the last-sibling test below keeps
                    // index within range.
                    parent = item;
                    index = 0;
                    break;
                }
                // Unordered and childless: the item stays the place to look from.
                select(item);
                return;
            }
            if ((!unordered && key > wanted) || lastSibling) {
                select(item);
                return;
            }
            ++index;
        }
    }
}

void CVkbbTree::OnOpen()
{
    if (!IsCommandEnabled(VkCmd::Open))
        return;
    std::int32_t number = -1;
    QString subNumber;
    SelectedTable(number, subNumber);
    Module().OpenReport(QString(), 1, number, subNumber, false, this);
}

void CVkbbTree::OnNew()
{
    if (!IsCommandEnabled(VkCmd::New) || !m_pDb)
        return;
    QStringList path;
    const int n = GetItemPath(path);
    CBbDataType& module = Module();
    // On the root a new report is opened, with -1 for its number and no dialog. On a report or
    // sub-table the dialog asks for the new sub-table's entry first.
    if (n == 0) {
        module.OpenReport(QString(), 1, -1, QString(), false, this);
        return;
    }
    std::int32_t number = -1;
    QString subNumber;
    SplitPath(path, number, subNumber);
    CVkbbSaveDlg dialog(2, number, subNumber, *m_pDb, window());
    if (dialog.DoModal() != IDOK) {
        setFocus();
        return;
    }
    // Name and reporting number are not part of the OpenReport call, so they are handed to the
    // opener afterwards, together with the document they belong to.
    if (QObject* document = module.OpenReport(QString(), 1, dialog.m_parent.nNo, dialog.m_sub.sSubNo, false, this))
        if (CVkbbReportOpener* opener = CBbDataType::GetReportOpener())
            opener->SetNewSubTableEntry(document, dialog.m_sub.sNa, dialog.m_sub.srptNo);
}

// The password is the report's, so it is also asked for when one of its sub-tables is changed or
// deleted. A report without one passes unasked. A missing database or a header that cannot be
// loaded gives false, which lets the callers use m_pDb after a true result.
bool CVkbbTree::CheckModifyPassword(std::int32_t number)
{
    CVkbbData header;
    if (!m_pDb || !header.LoadHeaderFromDb(number, *m_pDb))
        return false;
    if (header.sWritePsd.isEmpty())
        return true;
    CVkbbPasswordDlg dialog(header.sNa, header.sWritePsd, window());
    return dialog.DoModal() == IDOK;
}

void CVkbbTree::OnModify()
{
    if (!IsCommandEnabled(VkCmd::Modify))
        return;
    std::int32_t number = -1;
    QString subNumber;
    SelectedTable(number, subNumber);
    if (!CheckModifyPassword(number))
        return;
    CVkbbSaveDlg dialog(subNumber.isEmpty() ? 3 : 4, number, subNumber, *m_pDb, window());
    if (dialog.DoModal() != IDOK) {
        setFocus();
        return;
    }
    // The path is taken from the dialog and not from the old selection, so that the selection
    // follows an entry whose number was changed.
    if (subNumber.isEmpty())
        SplitSubTableNumber(m_arPath, dialog.m_parent.nNo, QString());
    else
        SplitSubTableNumber(m_arPath, dialog.m_sub.nNo, dialog.m_sub.sSubNo);
    Fill();
}

void CVkbbTree::OnDelete()
{
    if (!IsCommandEnabled(VkCmd::Delete))
        return;
    std::int32_t number = -1;
    QString subNumber;
    const QStringList path = SelectedTable(number, subNumber);
    if (!CheckModifyPassword(number))
        return;
    if (VkMessageBox(QStringLiteral("真的要删除此表吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES) {
        setFocus();
        return;
    }
    CBbInfo7::Delete(number, subNumber, *m_pDb);
    // The deleted entry's own path is kept on purpose: SelectPath then stops at its neighbour.
    // With 2 deleted from 1, 2, 3 it selects 3, and from 1, 2 it selects 1.
    m_arPath = path;
    Fill();
}

// Creates a whole set of children below the selected table: 12 months, 4 quarters, or one per row
// of CKDW. It is all or nothing, and a table that already has anything below it is refused, so the
// new numbers cannot meet existing ones.
void CVkbbTree::MakeSubTables(int command)
{
    if (!IsCommandEnabled(command) || !m_pDb)
        return;
    std::int32_t number = -1;
    QString s;
    const QStringList path = SelectedTable(number, s);
    JetDb& db = *m_pDb;
    const std::int32_t existing =
        s.isEmpty() ? CountOf(db, QStringLiteral("Select Count(*) From bbinfo7 Where nNo=? And sSubNo<>''"),
                              {std::int64_t(number)})
                    : CountOf(db,
                              QStringLiteral("Select Count(*) From bbinfo7 Where nNo=? And sSubNo Like '%1\\*'")
                                  .arg(LikeLiteral(s)),
                              {std::int64_t(number)});
    if (existing >= 1) {
        VkMessageBox(QStringLiteral("该表已有子表！"), MB_OK | MB_ICONERROR, QString(), this);
        return;
    }
    const QString prefix = s.isEmpty() ? QString() : s + u'\\';
    // Every number and name to insert, checked before anything is written.
    QList<QPair<QString, QString>> entries;
    if (command == BbCmd::MonthSubTables || command == BbCmd::QuarterSubTables) {
        const bool months = command == BbCmd::MonthSubTables;
        for (int i = 1; i <= (months ? 12 : 4); ++i)
            entries.append({prefix + QString::number(i), months ? QStringLiteral("月") : QStringLiteral("季")});
    } else {
        QHash<QString, QString> codeOfNumber;
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Rtrim(Mid(Val(KNO),1,15)),Trim(KNO),Trim(NA) "
                                                               "From CKDW Order By KNO"));
             !rs.isEOF(); rs.moveNext()) {
            const QString unitNumber = rs.getText(0).trimmed();
            // Val drops leading zeros and stops at the first character that is no part of a
            // number, so codes "01" and "1" both give 1. Two sub-tables would then share a number;
            // the message names both units and nothing is inserted.
            if (codeOfNumber.contains(unitNumber)) {
                VkMessageBox(QStringLiteral("单位“%1”和单位“%2”产生相同的子表号“%3”，不能产生单位子表！")
                                 .arg(codeOfNumber.value(unitNumber), rs.getText(1), prefix + unitNumber),
                             MB_OK | MB_ICONERROR, QString(), this);
                return;
            }
            codeOfNumber.insert(unitNumber, rs.getText(1));
            entries.append({prefix + unitNumber, rs.getText(2)});
        }
    }
    // The limit applies to the full number, parent included. Below "1\2\3\4\5\6\7" (13 characters)
    // the prefix takes 14, so the quarters 1 to 4 just fit in 15, while month 10 would need 16 and
    // the whole set of months is refused.
    for (const auto& entry : entries)
        if (entry.first.size() > kMaxSubNumber) {
            VkMessageBox(QStringLiteral("该表子表的长度不够！"), MB_OK | MB_ICONERROR, QString(), this);
            return;
        }
    {
        // An insert that fails throws because of dbFailOnError and so skips the commit. The block
        // ends the transaction before Fill reads the catalogue again.
        JetTransaction transaction(db);
        for (const auto& entry : entries)
            db.Execute(QStringLiteral("Insert Into bbinfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
                       {std::int64_t(number), entry.first, entry.second}, dbFailOnError);
        transaction.commit();
    }
    m_arPath = path;
    Fill();
}

void CVkbbTree::OnPaste()
{
    PasteReport(false);
}

// Two kinds of paste share the clipboard path. With `structure`, the entries below the copied
// table are added below the selected one; without it, a whole report is copied and the selection
// plays no part.
void CVkbbTree::PasteReport(bool structure)
{
    if (!m_pDb)
        return;
    QStringList source;
    bool cut = false;
    if (!ReadClipboard(source, cut))
        return;
    QStringList target;
    const int n = GetItemPath(target);
    // A path of one key is a report, so a copied sub-table can only be pasted as structure. That
    // kind also needs a target below the root, hence n > 0.
    if (structure ? (source.isEmpty() || n <= 0) : source.size() != 1)
        return;
    std::int32_t sourceNumber = -1;
    QString sourceSub;
    SplitPath(source, sourceNumber, sourceSub);

    JetDb other;
    // Source and target may be one database; then the open connection serves for both. `other` is
    // declared outside the branch because `from` may point to it until the copying is done.
    JetDb* from = m_pDb;
    if (m_strClipboardSourcePath != GetDatabasePath()) {
        try {
            other.Open(m_strClipboardSourcePath, true);
        } catch (const std::exception& error) {
            // A source file another operator holds is busy, not unopenable: it goes to the paste
            // command's 重试.
            if (const auto* engine = dynamic_cast<const JetError*>(&error))
                PassOnBusyFile(*engine);
            VkMessageBox(QStringLiteral("打开源数据库：") + m_strClipboardSourcePath + QStringLiteral(" 失败！"),
                         MB_OK | MB_ICONERROR, QString(), this);
            return;
        }
        from = &other;
    }
    if (structure) {
        std::int32_t targetNumber = -1;
        QString targetSub;
        SplitPath(target, targetNumber, targetSub);
        CBbInfo7::CopySubTables(sourceNumber, sourceSub, targetNumber, targetSub, *m_pDb, *from);
        m_arPath = target;
    } else {
        std::int32_t newNumber = -1;
        if (!CBbInfo7::CopyReport(sourceNumber, newNumber, *m_pDb, *from)) {
            VkMessageBox(QStringLiteral("源报表已不存在！"), MB_OK | MB_ICONERROR, QString(), this);
            return;
        }
        // CopyReport may have had to choose another number than the source's, so the new report is
        // looked for under the number it returned.
        m_arPath = QStringList{QString::number(newNumber)};
    }
    Fill();
}

void CVkbbTree::OnRefresh()
{
    // The selection has to be read before Fill, which clears the items it is read from.
    GetItemPath(m_arPath);
    Fill();
}

void CVkbbTree::OnExportReports()
{
    if (!m_pDb || !m_pDb->IsOpen())
        return;
    CBbExchangeDlg dialog(0, *m_pDb, window());
    dialog.DoModal();
    // An export may have stored new reporting numbers in the catalogue.
    OnRefresh();
}

void CVkbbTree::OnImportReports()
{
    if (!m_pDb || !m_pDb->IsOpen())
        return;
    CBbExchangeDlg dialog(1, *m_pDb, window());
    dialog.DoModal();
    OnRefresh();
}

void CVkbbTree::OnOpenByGroup()
{
    Module().OpenByGroup(this);
}

void CVkbbTree::OnEditGroups()
{
    Module().EditGroups(this);
}

void CVkbbTree::OnEditGroupFormats()
{
    Module().EditGroupFormats(this);
}

// True means the command is dealt with, and that includes a disabled one, which is dropped without
// a message. What the switch does not know goes to the base class.
bool CVkbbTree::OnCommand(int command)
{
    // Calculator, Help and Refresh are exempt because IsCommandAllowed grants them to everyone;
    // Paste is exempt here but tested in its own case.
    if (command != VkCmd::Paste && command != VkCmd::Calculator && command != VkCmd::Help
        && command != BbCmd::Refresh && !IsCommandEnabled(command))
        return true;
    switch (command) {
    case VkCmd::Paste:
        if (IsCommandEnabled(command))
            PasteReport(false);
        return true;
    case BbCmd::MonthSubTables:
    case BbCmd::QuarterSubTables:
    case BbCmd::UnitSubTables: MakeSubTables(command); return true;
    case BbCmd::PasteStructure: PasteReport(true); return true;
    case BbCmd::RenameModule:
        if (CVkApp* app = GetVkApp(); app && app->GetMainFrame())
            app->GetMainFrame()->GetTemplateBox()->OnRenameModule();
        return true;
    case BbCmd::ToggleTemplateBox:
        if (CVkApp* app = GetVkApp(); app && app->GetMainFrame())
            app->GetMainFrame()->SendCommand(BbCmd::ToggleTemplateBox);
        return true;
    case BbCmd::OpenFileDialog:
        Module().OpenReportFileDialog(this);
        return true;
    case BbCmd::OpenByGroup: OnOpenByGroup(); return true;
    case BbCmd::EditGroups: OnEditGroups(); return true;
    case BbCmd::EditGroupFormats: OnEditGroupFormats(); return true;
    case BbCmd::Refresh: OnRefresh(); return true;
    case BbCmd::ExportReports: OnExportReports(); return true;
    case BbCmd::ImportReports: OnImportReports(); return true;
    default: return CVkTreeCtrl::OnCommand(command);
    }
}

// ---------------------------------------------------------------- the module's pane

bool CBbDataType::CreatePane(QWidget* parent)
{
    auto* tree = new CVkbbTree;
    // Create makes the parent widget the tree's owner under Qt's rules, so m_pPane is no more than
    // a reference. It is set only after success, so a failed tree can be deleted here without
    // leaving it dangling.
    if (!tree->Create(parent)) {
        delete tree;
        return false;
    }
    m_pPane = tree;
    return true;
}

void CBbDataType::RefreshPane()
{
    // qobject_cast gives null for a null pane as well as for another type, so this and the methods
    // below do nothing before CreatePane has run.
    if (auto* tree = qobject_cast<CVkbbTree*>(m_pPane)) {
        // A login may have opened another year file since the pane was made.
        tree->AttachYearDatabase();
        tree->Fill();
    }
}

void CBbDataType::NewFromSelected()
{
    if (auto* tree = qobject_cast<CVkbbTree*>(m_pPane))
        tree->OnNew();
}

// Tells whether Open or New would work on the current selection; without a pane the answer is
// false.
bool CBbDataType::CanActOnSelected(bool open)
{
    auto* tree = qobject_cast<CVkbbTree*>(m_pPane);
    return tree && tree->IsCommandEnabled(open ? VkCmd::Open : VkCmd::New);
}

void CBbDataType::OpenSelected()
{
    if (auto* tree = qobject_cast<CVkbbTree*>(m_pPane))
        tree->OnOpen();
}
