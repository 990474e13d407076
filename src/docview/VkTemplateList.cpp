/*
 * Shows the document templates of one module as a checkable list and lets the operator copy,
 * delete, paste, export and import them. The rows come from the module's own template entries plus
 * the copies stored in the year database. Refresh rebuilds both, so the commands that change
 * stored templates write first, then refresh. LoadStored and WriteStored carry a whole template
 * between databases and serve add, paste, export and import alike. Export and import go through a
 * temporary database, which CVkMDBBak turns into the exchange file or fills from it. Database
 * errors arrive as JetError, and each command either offers a retry for a busy file or shows the
 * message.
 */
#include "docview/VkTemplateList.h"

#include "admin/VkLogDb.h"
#include "admin/VkMDBBak.h"
#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "data/VkPrintFormat.h"
#include "docview/FormDataType.h"
#include "docview/FormTemplate.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/ListClipboard.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

constexpr int kClipboardFormat = 519;
constexpr int kPathCs = 9009;
// The settings table keeps the last export path and the last import path in separate rows under
// kPathCs, so neither dialog disturbs the proposal of the other.
constexpr int kExportCsN = 10;
constexpr int kImportCsN = 11;
constexpr int kAddOrDeleteLog = 14;
const QString kCopyPrefix = QStringLiteral("复件_");

// A form template with every part and its print format, as one unit that moves between
// templates and databases.
struct StoredTemplate {
    CFormTemplate form;
    CVkPrintFormat format;
};

// Returns false when there is neither a stored template nor an unstored layout under the key; a
// database failure is thrown as JetError instead. Callers tell the two apart: export and import
// skip a false, while paste reports it.
bool LoadStored(JetDb& db, std::int32_t flag, std::int32_t number, StoredTemplate& out)
{
    out.form.Bind(&db, flag, number);
    if (out.form.LoadHead()) {
        out.form.LoadFormulas();
        out.form.LoadTopWords();
        out.form.LoadHeadNotes();
    } else if (!CFormTemplate::FindUnstored(&db, flag, number, out.form)) {
        return false;
    }
    // A layout a read-only window made and kept unwritten is copied and exported as a stored one.
    out.format.Load(db, flag, QString::number(number));
    return true;
}

// Replaces whatever is stored under the key by the template, in one transaction: the list
// never holds two rows of one key, and a refused row leaves the old template in place.
void WriteStored(JetDb& db, std::int32_t flag, std::int32_t number, const StoredTemplate& in)
{
    JetTransaction transaction(db);
    CFormTemplate::DeleteTemplate(flag, number, db);
    // Works on copies of the parts, because Bind points the form at the target database and key.
    // The caller's template stays unchanged and can be written again on a retry or under another
    // number.
    CFormTemplate form = in.form;
    form.Bind(&db, flag, number);
    form.InsertListRow();
    form.SaveFormulas();
    form.SaveTopWords();
    form.SaveHeadNotes();
    CVkPrintFormat format = in.format;
    format.Save(db, flag, QString::number(number));
    transaction.commit();
}

// A copy of a copy keeps a single prefix: "A" becomes "复件_A", and "复件_A" stays as it is. Two
// copies may therefore share a name, and only their form number distinguishes them.
QString WithCopyPrefix(const QString& name)
{
    return name.startsWith(kCopyPrefix) ? name : kCopyPrefix + name;
}

// The extension is that of the data files with "templ" added, so the fallback "rwd" gives
// "rwdtempl".
QString ExchangeExtension()
{
    CVkAppServices* services = GetAppServices();
    return (services ? services->GetDataFileExtension() : QStringLiteral("rwd")) + QStringLiteral("templ");
}

QString ExchangeFilter(const QString& extension)
{
    return QStringLiteral("文档结构文件(*.%1)|*.%1||").arg(extension);
}

QString UnitName()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->GetUnitName() : QString();
}

// Gives an empty text when the settings database is closed or does not hold exactly one matching
// row. Callers take that as no file remembered and start from the home folder.
QString StoredPath(int csn)
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return QString();
    CSysCsTab row;
    if (CSysCsTab(settings).Read(kPathCs, csn, row) != 1)
        return QString();
    return row.CsVal.trimmed();
}

void StorePath(int csn, const QString& path, QWidget* parent)
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return;
    // The file has been written or read by now: the path is stored here, with 重试 for a
    // file another operator holds, rather than the whole command being run again.
    try {
        RunRetryingBusyFile(
            [&] {
                // Everything is built inside the lambda so that each retry starts afresh. Deleting
                // before inserting within one transaction keeps a single row per key, which
                // StoredPath needs, since it accepts a path only when Read gives 1.
                CSysCsTab table(settings);
                CSysCsTab row;
                row.Set(kPathCs, csn, QStringLiteral("文档结构文件"), path);
                JetTransaction transaction(*settings);
                table.Delete(kPathCs, csn);
                table.Insert(row, nullptr, dbFailOnError);
                transaction.commit();
            },
            parent);
    } catch (const JetError& error) {
        // Only the proposal of the next file dialog is lost.
        LogDatabaseError(error);
    }
}

// The folder a file dialog starts in: that of the remembered file, else the home folder
// (where drive "A:" was the default).
QString StartFolder(const QString& remembered)
{
    if (!remembered.isEmpty()) {
        // Only the folder has to exist, not the file: a remembered "D:/x/a.rwdtempl" gives "D:/x"
        // even after the file itself is gone.
        const QFileInfo info(remembered);
        if (info.dir().exists())
            return info.absolutePath();
    }
    return QDir::homePath();
}

void Error(const QString& text, QWidget* parent)
{
    VkMessageBox(text, MB_OK | MB_ICONERROR, QString(), parent);
}

} // namespace

CVkTemplateList::CVkTemplateList(CFormDataType* module, QWidget* parent) : CVkListCtrl(parent), m_pModule(module)
{
    // The tick box sits in column 0, so changes to the other columns cannot be a click on it and
    // are ignored.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item && item->column() == 0)
            OnItemChanged(item->row());
    });
}

CVkTemplateList::~CVkTemplateList()
{
    // Covers a temporary file whose removal failed earlier, as the path is kept until a removal
    // succeeds.
    DeleteTempDatabase();
}

bool CVkTemplateList::Create(QWidget* parent, int moduleId)
{
    setParent(parent);
    setObjectName(QStringLiteral("1301"));
    m_nModule = moduleId;
    Initialize();
    // The large-icon view until the module applies its stored style.
    SetViewMode(LVS_ICON);
    AddExtendedStyle(LVS_EX_CHECKBOXES);
    InsertColumns({QStringLiteral("文档模板"), QStringLiteral("模板号"), QStringLiteral("序号"), QStringLiteral("功能说明")},
                  {250, 60, 40, 600});
    return true;
}

// ---------------------------------------------------------------- rows

void CVkTemplateList::RemoveCopyEntries()
{
    for (CVkDocTemplate* docTemplate : m_pModule->GetModuleTemplates()) {
        if (docTemplate->m_bCopyable != 1)
            continue;
        docTemplate->m_entries.removeIf([](const VkDocEntry& e) { return e.bCopy == 1; });
    }
}

void CVkTemplateList::AddCopyEntries()
{
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return;
    for (CVkDocTemplate* docTemplate : m_pModule->GetModuleTemplates()) {
        if (docTemplate->m_bCopyable != 1 || docTemplate->m_entries.isEmpty())
            continue;
        // The last entry serves as the pattern: a copy takes over its right, icon and other
        // settings, and only the number, names and copy mark are replaced. It is held by value
        // because appending to the same list may move the elements.
        const VkDocEntry model = docTemplate->m_entries.last();
        // A nonzero nOpen marks a stored row as a copy. Rows with 0 are changed versions of the
        // module's own entries, which are listed already. The order by nForm puts the
        // highest-numbered copy last, and the numbering of new copies builds on that.
        JetRecordset rs = db->OpenRecordset(
            QStringLiteral("SELECT Trim(sFna),nForm FROM VkFormList WHERE nFlag=%1 And nOpen<>0 ORDER BY nForm")
                .arg(docTemplate->m_nFlag));
        for (; !rs.isEOF(); rs.moveNext()) {
            VkDocEntry copy = model;
            QString name = rs.getText(0);
            if (name.startsWith(u'\t'))
                name.remove(0, 1);
            copy.nForm = std::int32_t(rs.getLong(1));
            copy.strName = copy.strTitle = name.trimmed();
            copy.bCopy = 1;
            docTemplate->m_entries.append(copy);
        }
    }
}

void CVkTemplateList::Refresh()
{
    // The entry chosen stays chosen (a login refreshes the pane): File New and Open act on it.
    const QList<int> selected = GetSelectedItems();
    const int chosenFlag = selected.size() == 1 ? m_rowFlags.value(selected.first(), -1) : -1;
    const int chosenForm = selected.size() == 1 ? m_rowForms.value(selected.first(), -1) : -1;
    // Setting ticks and item flags below makes the model emit itemChanged. The mark keeps
    // OnItemChanged from treating those changes as clicks while the row lists are only partly
    // filled.
    m_bRefreshing = true;
    // The pane is refreshed after commands and at a login alike: a file another operator holds
    // is offered again here (重试); 取消 leaves the copies out until the next refresh.
    try {
        // Both steps belong to the retried unit: if reading stops halfway, the next attempt first
        // removes the copies already appended and so adds none twice.
        RunRetryingBusyFile(
            [this] {
                RemoveCopyEntries();
                AddCopyEntries();
            },
            this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    QList<int> icons;
    CollectIcons(icons);
    LoadImageIcons(icons);
    m_strDatabasePath = GetDatabasePath();
    DeleteAllItems();
    m_rowFlags.clear();
    m_rowForms.clear();
    m_rowTicks.clear();
    int row = 0;
    for (CVkDocTemplate* docTemplate : m_pModule->GetModuleTemplates()) {
        // The entry is taken by reference because its bEnabled is written back into the module's
        // own list. The three row lists grow in step with the rows, so index r means the same
        // entry in each of them.
        for (VkDocEntry& entry : docTemplate->m_entries) {
            AddRow({entry.strName, QString::number(docTemplate->m_nFlag), QString::number(entry.nForm), entry.strTitle},
                   row);
            m_rowFlags << docTemplate->m_nFlag;
            m_rowForms << entry.nForm;
            const bool enabled = HasRight(entry.strRight);
            entry.bEnabled = enabled ? 1 : 0;
            m_rowTicks << enabled;
            SetCheck(row, enabled);
            // Without this flag the box still shows its tick but no longer reacts to a click.
            if (QStandardItem* item = m_model->item(row, 0))
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            ++row;
        }
    }
    for (int r = 0; r < m_rowFlags.size(); ++r)
        if (m_rowFlags[r] == chosenFlag && m_rowForms[r] == chosenForm) {
            SelectOnly(r);
            break;
        }
    m_bRefreshing = false;
}

void CVkTemplateList::OnItemChanged(int row)
{
    if (m_bRefreshing || row < 0 || row >= m_rowTicks.size())
        return;
    if (GetCheck(row) == m_rowTicks[row])
        return;
    // The tick shows the operator's right: it goes back to what it was.
    m_bRefreshing = true;
    SetCheck(row, m_rowTicks[row]);
    m_bRefreshing = false;
}

CVkDocTemplate* CVkTemplateList::EntryOfRow(int row, VkDocEntry& entry) const
{
    std::int32_t flag = 0;
    return m_pModule->GetEntryAt(row, flag, entry);
}

// Returns -1 when the key is not listed. SelectRow ignores that value, so the result can be passed
// straight on after a refresh.
int CVkTemplateList::FindRow(std::int32_t flag, std::int32_t form) const
{
    for (int i = 0; i < m_rowFlags.size(); ++i)
        if (m_rowFlags[i] == flag && m_rowForms[i] == form)
            return i;
    return -1;
}

void CVkTemplateList::SelectRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    SelectOnly(row);
    SetFocusedItem(row);
    EnsureVisible(row);
}

void CVkTemplateList::DeleteTemplate(std::int32_t flag, std::int32_t form, JetDb& database)
{
    CFormTemplate::DeleteTemplate(flag, form, database);
}

// ---------------------------------------------------------------- list operations

int CVkTemplateList::GetSelectedTexts(QStringList& texts)
{
    texts.clear();
    for (int row : GetSelectedItems())
        texts << QStringLiteral("%1 %2").arg(GetRowFlag(row)).arg(GetRowForm(row));
    return int(texts.size());
}

void CVkTemplateList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Modify});
    // The Cut entry marks the place where the new items go, which is why it is removed only after
    // they are inserted. If the menu has no such entry, the pointer stays null and insertAction
    // appends at the end.
    QAction* before = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == VkCmd::Cut)
            before = action;
    const struct {
        const char16_t* text;
        int command;
    } items[] = {
        {u"增加文档模板(&A)", ID_ADD_TEMPLATE},
        {u"文档属性 ...", ID_TEMPLATE_PROPERTIES},
        {u"卸出文档结构 ...", ID_EXPORT_TEMPLATES},
        {u"载入文档结构 ...", ID_IMPORT_TEMPLATES},
        {u"", 0},
        {u"修改模块标签标题 ...", ID_RENAME_MODULE},
        {u"关闭文档模板框(&X)", ID_VIEW_TEMPLATEBOX},
        {u"", 0},
    };
    for (const auto& item : items) {
        QAction* action = nullptr;
        // Command 0 in the table stands for a separator.
        if (item.command == 0) {
            action = new QAction(popup);
            action->setSeparator(true);
        } else {
            action = MakeMenuAction(QString::fromUtf16(item.text), item.command);
        }
        popup->insertAction(before, action);
    }
    RemoveMenuCommands(popup, {VkCmd::Cut});
}

bool CVkTemplateList::IsCommandAllowed(int command)
{
    const QList<int> selected = GetSelectedItems();
    VkDocEntry entry;
    // With several rows selected, only the first one's entry is looked up; the cases that use it
    // also require a single selection through `one`.
    CVkDocTemplate* docTemplate = selected.isEmpty() ? nullptr : EntryOfRow(selected.first(), entry);
    const bool one = selected.size() == 1 && docTemplate;
    switch (command) {
    case VkCmd::New: return one && HasRight(entry.strRight) && entry.bOpenOnly == 0;
    case VkCmd::Open:
    case ID_TEMPLATE_PROPERTIES: return one && HasRight(entry.strRight);
    // A single row must be a copy, but a multiple selection is let through unchecked. OnDelete
    // then sorts out the rows that are not copies and keeps them.
    case VkCmd::Delete: return selected.size() > 1 || (one && entry.bCopy == 1);
    case ID_ADD_TEMPLATE: return one && docTemplate->m_bCopyable == 1;
    case ID_EXPORT_TEMPLATES: return !selected.isEmpty();
    default: return true;
    }
}

int CVkTemplateList::GetClipboardFormat()
{
    return kClipboardFormat;
}

QString CVkTemplateList::GetDatabasePath()
{
    JetDb* db = GetYearDatabase();
    return db && db->IsOpen() ? db->GetName() : QString();
}

void CVkTemplateList::CollectIcons(QList<int>& iconIds)
{
    if (!m_pModule)
        return;
    for (CVkDocTemplate* docTemplate : m_pModule->GetModuleTemplates())
        for (const VkDocEntry& entry : std::as_const(docTemplate->m_entries))
            iconIds << entry.nIconId;
}

void CVkTemplateList::OnNew()
{
    m_pModule->NewFromSelected();
}

void CVkTemplateList::OnOpen()
{
    m_pModule->OpenSelected();
}

void CVkTemplateList::OnProperties()
{
    m_pModule->ShowSelectedProperties();
}

bool CVkTemplateList::OnCommand(int command)
{
    switch (command) {
    case ID_VIEW_TEMPLATEBOX: OnToggleTemplateBox(); return true;
    case ID_ADD_TEMPLATE: OnAddTemplate(); return true;
    case ID_EXPORT_TEMPLATES: OnExportTemplates(); return true;
    case ID_IMPORT_TEMPLATES: OnImportTemplates(); return true;
    case ID_TEMPLATE_PROPERTIES: OnProperties(); return true;
    case ID_RENAME_MODULE:
        if (CVkApp* app = GetVkApp(); app && app->GetMainFrame())
            app->GetMainFrame()->GetTemplateBox()->OnRenameModule();
        return true;
    // These are reported as handled without doing anything, so they do not reach the base list's
    // handling.
    case VkCmd::Modify:
    case VkCmd::MoveUp:
    case VkCmd::MoveDown: return true;
    default: return CVkListCtrl::OnCommand(command);
    }
}

void CVkTemplateList::OnToggleTemplateBox()
{
    ShowTemplateBox(!IsTemplateBoxVisible());
}

// ---------------------------------------------------------------- add, delete, paste

void CVkTemplateList::OnAddTemplate()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    VkDocEntry entry;
    CVkDocTemplate* docTemplate = EntryOfRow(selected.first(), entry);
    if (!docTemplate || docTemplate->m_entries.isEmpty() || docTemplate->m_bCopyable != 1)
        return;
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return;
    // The copy is made of the template's last entry, whichever of its rows is selected.
    const VkDocEntry source = docTemplate->m_entries.last();
    const std::int32_t flag = docTemplate->m_nFlag;
    // The new number follows the last entry, so gaps are not refilled: with forms 0, 1, 3 and 5
    // the copy is made of 5 and becomes 6.
    const std::int32_t number = source.nForm + 1;
    StoredTemplate stored;
    try {
        if (!LoadStored(*db, flag, source.nForm, stored))
            return;
        stored.form.sFna = WithCopyPrefix(stored.form.sFna);
        // This marks the stored row as a copy. With 0, AddCopyEntries would not read it back and
        // the new template would not appear in the list.
        stored.form.nOpen = 1;
        WriteStored(*db, flag, number, stored);
    } catch (const JetError& error) {
        // Nothing is written yet, or the copy whole: the command's 重试 makes it afresh.
        PassOnBusyFile(error);
        Error(DatabaseErrorText(error), this);
        return;
    }
    Refresh();
    SelectRow(FindRow(flag, number));
    setFocus();
    CVkLogDb(kAddOrDeleteLog, QStringLiteral("增加文档模板：") + stored.form.sFna);
}

void CVkTemplateList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    if (VkMessageBox(QStringLiteral("真的要删除文档模扳吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return;
    QList<int> kept;
    QStringList names;
    try {
        // The chosen templates go together or stay, so that the command's 重试 for a file
        // another operator holds finds them all still there.
        JetTransaction transaction(*db);
        for (int row : selected) {
            VkDocEntry entry;
            CVkDocTemplate* docTemplate = EntryOfRow(row, entry);
            if (docTemplate && entry.bCopy == 1) {
                DeleteTemplate(docTemplate->m_nFlag, entry.nForm, *db);
                names << entry.strName;
            } else {
                // Predicts where a kept row stands after the refresh, by subtracting the copies
                // deleted before it. With rows 2, 4 and 5 selected in that order and only 2 and 4
                // deletable, row 5 becomes 5 - 2 = 3.
                kept << row - int(names.size());
            }
        }
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        // The transaction was not committed, so there is nothing to log and the selected rows keep
        // their old positions.
        names.clear();
        kept = selected;
        Error(DatabaseErrorText(error), this);
    }
    for (const QString& name : std::as_const(names))
        CVkLogDb(kAddOrDeleteLog, QStringLiteral("删除文档模板：") + name);
    Refresh();
    // Refresh may have selected a row again by its key; the selection is cleared so that just the
    // kept rows end up selected.
    ClearSelection();
    for (int row : std::as_const(kept)) {
        SetItemSelected(row, true);
        EnsureVisible(row);
    }
    if (!kept.isEmpty())
        SetFocusedItem(kept.first());
}

void CVkTemplateList::OnPaste()
{
    QStringList rows;
    bool cut = false;
    if (ReadClipboard(rows, cut) != 1)
        return;
    // Missing parts come back as empty texts, which toInt refuses, so a row without two whole
    // numbers ends the paste quietly.
    const QStringList key = rows.first().simplified().split(u' ');
    bool okFlag = false;
    bool okForm = false;
    const std::int32_t flag = key.value(0).toInt(&okFlag);
    const std::int32_t form = key.value(1).toInt(&okForm);
    if (!okFlag || !okForm)
        return;
    JetDb* year = GetYearDatabase();
    if (!year || !year->IsOpen())
        return;
    const QString sourcePath = GetClipboardSourcePath();
    // The source decides the numbering. From another year file the template keeps its number and
    // may replace an existing one; within the same file it always becomes a new copy with the next
    // number and the copy prefix.
    const bool other = !SameDatabasePath(sourcePath, year->GetName());

    StoredTemplate stored;
    try {
        // Another year file is only read: it is opened read-only.
        std::unique_ptr<JetDb> opened;
        JetDb* source = year;
        if (other) {
            source = OpenListPasteSource(sourcePath, opened, this);
            if (!source)
                return;
        }
        if (!LoadStored(*source, flag, form, stored)) {
            Error(QStringLiteral("源文档模板尚未存在盘，无法粘帖！"), this);
            return;
        }
    } catch (const JetError& error) {
        // Nothing is written yet: a file another operator holds goes to the command's 重试.
        PassOnBusyFile(error);
        Error(DatabaseErrorText(error), this);
        return;
    }

    std::int32_t target = form;
    std::int32_t nOpen = 1;
    VkDocEntry existing;
    if (other && m_pModule->FindEntry(existing, flag, form)) {
        if (VkMessageBox(QStringLiteral("该文档模扳已存在，覆盖吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
            return;
        // An overwritten entry keeps its kind. If one of the module's own entries were stored with
        // 1, the next refresh would read it as a copy and list it a second time.
        nOpen = existing.bCopy;
    } else {
        VkDocEntry first;
        // The form number itself may be unknown here, so the lookup uses form 0 of the same flag
        // just to learn whether the module has this kind of template and permits copies.
        CVkDocTemplate* docTemplate = m_pModule->FindEntry(first, flag, 0);
        if (!docTemplate) {
            Error(QStringLiteral("系统不能接受该种文档模扳！"), this);
            return;
        }
        if (docTemplate->m_bCopyable == 0) {
            Error(QStringLiteral("系统不能产生该种文档模扳的复件！"), this);
            return;
        }
        if (!other) {
            if (docTemplate->m_entries.isEmpty()) {
                Error(QStringLiteral("文档模扳异常！"), this);
                return;
            }
            // For example, if form 2 is pasted into its own file and the last entry is 7, the copy
            // is stored as 8. From another file, a form that is not listed here keeps its number.
            target = docTemplate->m_entries.last().nForm + 1;
        }
    }
    if (!other)
        stored.form.sFna = WithCopyPrefix(stored.form.sFna);
    stored.form.nOpen = nOpen;
    try {
        WriteStored(*year, flag, target, stored);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        Error(DatabaseErrorText(error), this);
        return;
    }
    Refresh();
    SelectRow(FindRow(flag, target));
    setFocus();
    CVkLogDb(kAddOrDeleteLog, QStringLiteral("从") + sourcePath + QStringLiteral("粘贴文档模板：") + stored.form.sFna);
}

// ---------------------------------------------------------------- exchange file

bool CVkTemplateList::CreateTempDatabase(JetDb& temp)
{
    DeleteTempDatabase();
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zelquin-templ-XXXXXX"));
    // The folder has to outlive this function, because the database in it is used by the caller;
    // DeleteTempDatabase removes it later.
    folder.setAutoRemove(false);
    CVkAppServices* services = GetAppServices();
    const QString extension = services ? services->GetDataFileExtension() : QStringLiteral("rwd");
    m_strTempFolder = folder.isValid() ? folder.path() : QDir::tempPath();
    m_strTempPath = m_strTempFolder + QStringLiteral("/FormTemplMDB.%1tmp").arg(extension);
    try {
        temp.Create(m_strTempPath, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        if (services)
            services->CreateSystemTables(temp);
        temp.Close();
        temp.Open(m_strTempPath);
    } catch (const JetError& error) {
        if (temp.IsOpen())
            temp.Close();
        Error(QStringLiteral("建立临时数据库“%1”失败！").arg(m_strTempPath) + u'\n' + DatabaseErrorText(error), this);
        return false;
    }
    return true;
}

// The database must be closed before this call, since an open file may refuse to be removed. With
// no path noted it does nothing, so repeated calls do no harm.
void CVkTemplateList::DeleteTempDatabase()
{
    if (m_strTempPath.isEmpty())
        return;
    if (QFile::exists(m_strTempPath) && !QFile::remove(m_strTempPath)) {
        Error(QStringLiteral("删除临时数据库“%1”失败！").arg(m_strTempPath), this);
        // The paths are kept on failure so that a later call can try again.
        return;
    }
    // If no folder of its own could be made, the file lay directly in the system's temporary
    // folder, which must never be removed with its contents.
    if (m_strTempFolder != QDir::tempPath())
        QDir(m_strTempFolder).removeRecursively();
    m_strTempPath.clear();
    m_strTempFolder.clear();
}

// True means that at least one template was written. Rows for which LoadStored finds nothing are
// skipped. A retry runs the whole function again, counting from 0 and replacing what an earlier
// attempt left in the target.
bool CVkTemplateList::ExportTemplates(JetDb& target)
{
    JetDb* year = GetYearDatabase();
    if (!year || !year->IsOpen())
        return false;
    int written = 0;
    JetTransaction transaction(target);
    for (int row : GetSelectedItems()) {
        const std::int32_t flag = GetRowFlag(row);
        const std::int32_t form = GetRowForm(row);
        StoredTemplate stored;
        if (!LoadStored(*year, flag, form, stored))
            continue;
        WriteStored(target, flag, form, stored);
        ++written;
    }
    transaction.commit();
    return written > 0;
}

void CVkTemplateList::OnExportTemplates()
{
    const QString extension = ExchangeExtension();
    const QString folder = StartFolder(StoredPath(kExportCsN));
    const QString proposal = QStringLiteral("%1/%2文档结构.%3").arg(folder, UnitName(), extension);
    const QString path = PromptForFile(FileChoice::Save, QString(), proposal, ExchangeFilter(extension), this);
    if (path.isEmpty())
        return;
    CVkWaitBox wait;
    JetDb temp;
    if (CreateTempDatabase(temp)) {
        bool written = false;
        bool stopped = false;
        // The file is chosen already: a year file another operator holds is read again here
        // (重试), whole, rather than the command asking for the file again.
        try {
            stopped = !RunRetryingBusyFile([&] { written = ExportTemplates(temp); }, this);
        } catch (const JetError& error) {
            // The wait box is hidden before each message shown here, so that it does not stand
            // beside a question or result.
            wait.Hide();
            Error(DatabaseErrorText(error), this);
            stopped = true;
        }
        if (stopped) {
            // Told already: the busy message given up, or what failed.
        } else if (!written) {
            wait.Hide();
            Error(QStringLiteral("没有卸出文档结构！"), this);
        } else {
            CVkMDBBak set(&temp);
            if (set.Backup(path, this)) {
                wait.Hide();
                VkMessageBox(QStringLiteral("已成功地将文档结构卸出到文件：%1！").arg(path), MB_OK | MB_ICONINFORMATION,
                             QString(), this);
            }
        }
        temp.Close();
    }
    // Runs after the database is closed, whatever the outcome. The chosen path is remembered even
    // if the export failed, so the next dialog starts in the same folder.
    DeleteTempDatabase();
    StorePath(kExportCsN, path, this);
}

// False means that nothing was written: no year file is open, the file holds no templates, or the
// operator gave up on a busy file. A database error is passed on to the caller after the list has
// been refreshed.
bool CVkTemplateList::ImportTemplates(JetDb& source)
{
    JetDb* year = GetYearDatabase();
    if (!year || !year->IsOpen())
        return false;
    QList<std::pair<std::int32_t, std::int32_t>> keys;
    for (JetRecordset rs = source.OpenRecordset(QStringLiteral("SELECT nFlag,nForm FROM VkFormList Order by nFlag,nForm"));
         !rs.isEOF(); rs.moveNext())
        keys.append({std::int32_t(rs.getLong(0)), std::int32_t(rs.getLong(1))});
    if (keys.isEmpty()) {
        Error(QStringLiteral("没有可载入的文档结构！"), this);
        return false;
    }
    // The operator answers for every template first; then all go in together, so that a file
    // another operator holds is written again here (重试) without asking again, and 取消 leaves
    // the year file as it was.
    struct Chosen {
        std::int32_t flag;
        std::int32_t number;
        StoredTemplate stored;
    };
    QList<Chosen> chosen;
    bool done = false;
    try {
        for (const auto& [flag, form] : keys) {
            StoredTemplate stored;
            if (!LoadStored(source, flag, form, stored))
                continue;
            // A template that matches no existing entry keeps the number and copy mark it has in
            // the file.
            std::int32_t number = form;
            VkDocEntry entry;
            if (CVkDocTemplate* docTemplate = m_pModule->FindEntry(entry, flag, form)) {
                const int answer = VkMessageBox(entry.strName + QStringLiteral("\n\n　　已存在，覆盖吗？"),
                                                MB_YESNOCANCEL | MB_ICONQUESTION, QString(), this);
                // 取消 skips just this template; the questions go on with the next one.
                if (answer == IDCANCEL)
                    continue;
                if (answer == IDYES) {
                    // The template takes the kind of the entry it replaces, as in OnPaste, so one
                    // of the module's own entries is not turned into a copy.
                    stored.form.nOpen = entry.bCopy;
                } else {
                    if (docTemplate->m_bCopyable == 0) {
                        VkMessageBox(entry.strName + QStringLiteral("\n\n　　系统不能产生该种文档模扳的复件！"),
                                     MB_OK | MB_ICONINFORMATION, QString(), this);
                        continue;
                    }
                    if (docTemplate->m_entries.isEmpty()) {
                        VkMessageBox(entry.strName + QStringLiteral("\n\n　　文档模扳异常！"), MB_OK | MB_ICONINFORMATION,
                                     QString(), this);
                        continue;
                    }
                    // 否 stores the template beside the existing one. If the last entry is 5, this
                    // copy becomes 6 and, as it is appended below, the next one of the same
                    // template becomes 7 instead of replacing it.
                    number = docTemplate->m_entries.last().nForm + 1;
                    stored.form.nOpen = 1;
                    // The copy counts as an entry of its template for the rest of the import.
                    VkDocEntry copy = docTemplate->m_entries.last();
                    copy.nForm = number;
                    copy.strName = copy.strTitle = stored.form.sFna;
                    copy.bCopy = 1;
                    docTemplate->m_entries.append(copy);
                }
            }
            chosen.append({flag, number, stored});
        }
        // No question is asked inside the retried part. The answers and numbers in `chosen` are
        // fixed by now, so every attempt writes the same templates.
        done = RunRetryingBusyFile(
            [&] {
                JetTransaction transaction(*year);
                for (const Chosen& c : std::as_const(chosen))
                    WriteStored(*year, c.flag, c.number, c.stored);
                transaction.commit();
            },
            this);
    } catch (const JetError&) {
        // Drops the entries appended above for copies that were never stored and lists again what
        // the database holds. The refresh after a normal end does the same when the operator gives
        // up.
        Refresh();
        throw;
    }
    Refresh();
    return done;
}

void CVkTemplateList::OnImportTemplates()
{
    const QString extension = ExchangeExtension();
    QString proposal = StoredPath(kImportCsN);
    if (proposal.isEmpty())
        proposal = QStringLiteral("%1/%2文档结构.%3").arg(QDir::homePath(), UnitName(), extension);
    const QString path = PromptForFile(FileChoice::Open, QString(), proposal, ExchangeFilter(extension), this);
    if (path.isEmpty())
        return;
    CVkWaitBox wait;
    JetDb temp;
    if (CreateTempDatabase(temp)) {
        // The header first, so that a file of another product or year is refused with a reason.
        CVkMDBBak header(&temp);
        if (!header.Restore(path, 1, this)) {
            wait.Hide();
            // The header fields tell the two refusals apart: a differing signature or product
            // number means a foreign file, and otherwise the year read from the header is named in
            // the message.
            if (header.m_strReadSignature != header.m_strSignature || header.m_nProduct != CVkMDBBak::kProductNo)
                Error(QStringLiteral("文件“%1”不是本系统的文档结构文件，不能载入！").arg(path), this);
            else
                Error(QStringLiteral("文件“%1”是%2年度的文档结构，与当前年度数据文件不符，不能载入！")
                          .arg(path, QString::number(header.m_nYear)),
                      this);
        } else {
            CVkMDBBak set(&temp);
            if (set.Restore(path, 2, this)) {
                try {
                    // A false result needs no success message; the reasons an operator can act on
                    // have been shown by then.
                    if (ImportTemplates(temp)) {
                        wait.Hide();
                        VkMessageBox(QStringLiteral("已成功地从文件：%1中载入文档结构！").arg(path),
                                     MB_OK | MB_ICONINFORMATION, QString(), this);
                    }
                } catch (const JetError& error) {
                    wait.Hide();
                    Error(DatabaseErrorText(error), this);
                }
            }
        }
        if (temp.IsOpen())
            temp.Close();
    }
    DeleteTempDatabase();
    StorePath(kImportCsN, path, this);
}
