/*
 * Connects a form module with its document templates: it registers them, shows their entries in a
 * list pane and opens documents from a selected row or from a flag and form number. The templates
 * belong to the application and are filtered by module number, with module 0 kept for the
 * operation log that the modules share. A row in the pane is an index running through the entries
 * of the module's templates in order, so GetEntryAt and GetEntryIndex must count alike. The pane's
 * view mode is kept in the settings database.
 */
#include "docview/FormDataType.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/PublicSheet.h"
#include "docview/SaveAsTextSheet.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkLogDoc.h"
#include "docview/VkTemplateList.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QMenu>

namespace {

constexpr int kPaneStyleCs = 1201;
constexpr int kLogResource = 308;
constexpr int kLogFlag = 990;

// The classes and command runners every form module's program needs, once.
void RegisterLogClasses()
{
    // This runs again for each module that is initialised, so a runner already installed is kept.
    // Registering the document and view classes again merely replaces a maker with an equal one.
    if (!GetDocTextExportRunner())
        SetDocTextExportRunner(&CSaveAsTextSheet::Run);
    if (!GetDocPropertySheetRunner())
        SetDocPropertySheetRunner(&CVkPublicSheet::Run);
    RegisterDocClass<CVkLogDoc>(QStringLiteral("CVkLogDoc"));
    RegisterViewClass(QStringLiteral("CVkLogView"),
                      [](CVkDoc* doc, QWidget* parent) -> QWidget* { return new CVkLogView(doc, parent); });
    if (!FindFormResource(kLogResource)) {
        CFormResource res;
        res.toolBar = {{57607, QStringLiteral("打印")}, {57609, QStringLiteral("打印预览")}, {0, {}},
                       {57636, QStringLiteral("查找")}, {0, {}}, {57602, QStringLiteral("关闭")}};
        res.accelerators = {{QStringLiteral("Ctrl+P"), 57607, {}}, {QStringLiteral("Ctrl+F"), 57636, {}}};
        RegisterFormResource(kLogResource, res);
    }
}

} // namespace

// The pointers are borrowed from the application, which keeps ownership. Templates of another type
// are left out by the cast.
QList<CVkDocTemplate*> GetAllDocTemplates()
{
    QList<CVkDocTemplate*> out;
    if (CVkApp* app = GetVkApp())
        for (const auto& t : app->GetDocTemplates())
            if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()))
                out << docTemplate;
    return out;
}

void CFormDataType::Initialize()
{
    RegisterTemplates();
    RegisterLogTemplate();
}

void CFormDataType::RegisterTemplates()
{
    CVkDataType::RegisterTemplates();
}

bool CFormDataType::CreatePane(QWidget* parent)
{
    auto* list = new CVkTemplateList(this);
    // The member is set only after Create succeeds, so m_pPane never points at the list deleted
    // here.
    if (!list->Create(parent, m_nId)) {
        delete list;
        return false;
    }
    m_pPane = list;
    return true;
}

CVkTemplateList* CFormDataType::GetTemplateList() const
{
    return qobject_cast<CVkTemplateList*>(m_pPane);
}

void CFormDataType::RefreshPane()
{
    if (CVkTemplateList* list = GetTemplateList())
        list->Refresh();
}

void CFormDataType::LoadPaneSettings()
{
    CVkTemplateList* list = GetTemplateList();
    JetDb* settings = GetSettingsDatabase();
    if (!list || !settings || !settings->IsOpen())
        return;
    CSysCsTab row;
    // Any result other than 1 leaves the list in its present view mode, as does a stored value
    // that is not a number.
    if (CSysCsTab(settings).Read(kPaneStyleCs, m_nId, row) != 1)
        return;
    bool ok = false;
    const int value = row.CsVal.trimmed().toInt(&ok);
    // The mask keeps the mode within 0 to 3 whatever was stored: 6, for example, becomes 2.
    if (ok)
        list->SetViewMode(value & 3);
}

void CFormDataType::SavePaneSettings()
{
    CVkTemplateList* list = GetTemplateList();
    JetDb* settings = GetSettingsDatabase();
    if (!list || !settings || !settings->IsOpen())
        return;
    CSysCsTab table(settings);
    CSysCsTab row;
    row.Set(kPaneStyleCs, m_nId, QString(), QString::number(list->GetViewMode() & 3));
    // The old row is deleted and the new one inserted in one transaction, so the setting is not
    // left without a row between the two steps.
    JetTransaction transaction(*settings);
    table.Delete(kPaneStyleCs, m_nId);
    table.Insert(row, nullptr, dbFailOnError);
    transaction.commit();
}

// Builds a popup from the first menu of the module's resource. It has no parent, so the caller has
// to delete it; null means there is no resource or it has no menus.
QMenu* CFormDataType::GetSetupMenu()
{
    const CFormResource* res = FindFormResource(m_nResourceId);
    if (!res || res->menus.isEmpty())
        return nullptr;
    const CFormMenu& popup = res->menus.first();
    auto* menu = new QMenu(popup.title);
    for (const CFormMenuItem& item : popup.items) {
        // The id travels as the action's data, which is where CommandOf reads it.
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(item.text)->setData(item.id);
    }
    return menu;
}

bool CFormDataType::ViewLog()
{
    // The log template is found by module number 0 and its flag. The result is true even when
    // nothing was opened, so it does not tell whether the log is showing.
    for (CVkDocTemplate* docTemplate : GetAllDocTemplates()) {
        if (docTemplate->m_nModule != 0)
            continue;
        if (docTemplate->m_entries.isEmpty())
            break;
        if (docTemplate->m_nFlag != kLogFlag)
            continue;
        if (docTemplate->OpenEntry(docTemplate->m_entries.first(), true, true, false))
            ShowTemplateBox(false);
        break;
    }
    return true;
}

void CFormDataType::NewFromSelected()
{
    OpenSelectedEntry(false, false);
}

void CFormDataType::OpenSelected()
{
    OpenSelectedEntry(true, false);
}

bool CFormDataType::CanActOnSelected(bool open)
{
    CVkTemplateList* list = GetTemplateList();
    return list && list->IsCommandEnabled(open ? VkCmd::Open : VkCmd::New);
}

void CFormDataType::ShowSelectedProperties()
{
    OpenSelectedEntry(true, true);
}

CVkDoc* CFormDataType::OpenDocumentByKey(std::int32_t flag, std::int32_t form, const QStringList& params)
{
    VkDocEntry entry;
    CVkDocTemplate* docTemplate = FindEntry(entry, flag, form);
    // A disabled entry gives null without a message, unlike OpenSelectedEntry, so the caller must
    // deal with the refusal.
    if (!docTemplate || !entry.bEnabled)
        return nullptr;
    return docTemplate->OpenEntryWithParams(entry, params, true);
}

CVkDoc* CFormDataType::OpenDocumentWithParam(std::int32_t flag, std::int32_t form, const QString& text)
{
    return OpenDocumentByKey(flag, form, QStringList{text});
}

CVkDoc* OpenModuleDocumentByKey(int module, std::int32_t flag, std::int32_t form, const QStringList& params)
{
    // Null also covers a module that is unknown or whose data type is not a form type.
    auto* type = dynamic_cast<CFormDataType*>(FindDataType(module));
    return type ? type->OpenDocumentByKey(flag, form, params) : nullptr;
}

QList<CVkDocTemplate*> CFormDataType::GetModuleTemplates() const
{
    QList<CVkDocTemplate*> out;
    for (CVkDocTemplate* docTemplate : GetAllDocTemplates())
        if (docTemplate->m_nModule == m_nId)
            out << docTemplate;
    return out;
}

CVkDocTemplate* CFormDataType::FindDocTemplate(std::int32_t flag) const
{
    // The first template with the flag wins, so flags should be unique within a module; FindEntry
    // looks for the form in that one template only.
    for (CVkDocTemplate* docTemplate : GetModuleTemplates())
        if (docTemplate->m_nFlag == flag)
            return docTemplate;
    return nullptr;
}

CVkDocTemplate* CFormDataType::FindEntry(VkDocEntry& entry, std::int32_t flag, std::int32_t form) const
{
    CVkDocTemplate* docTemplate = FindDocTemplate(flag);
    if (!docTemplate)
        return nullptr;
    for (const VkDocEntry& e : std::as_const(docTemplate->m_entries))
        if (e.nForm == form) {
            // Copied out for the caller; when null is returned, entry keeps what it held before.
            entry = e;
            return docTemplate;
        }
    return nullptr;
}

CVkDocTemplate* CFormDataType::GetEntryAt(int n, std::int32_t& flag, VkDocEntry& entry) const
{
    if (n < 0)
        return nullptr;
    for (CVkDocTemplate* docTemplate : GetModuleTemplates()) {
        if (n < docTemplate->m_entries.size()) {
            flag = docTemplate->m_nFlag;
            entry = docTemplate->m_entries[n];
            return docTemplate;
        }
        // Makes n relative to the next template. With templates of 3 and 2 entries, row 4 becomes
        // 1, the second entry of the second template.
        n -= int(docTemplate->m_entries.size());
    }
    return nullptr;
}

// The reverse of GetEntryAt: with 3 and 2 entries, the second entry of the second template gives
// 4. A pair that is not found gives -1.
int CFormDataType::GetEntryIndex(std::int32_t flag, std::int32_t form) const
{
    int n = 0;
    for (CVkDocTemplate* docTemplate : GetModuleTemplates())
        for (const VkDocEntry& e : std::as_const(docTemplate->m_entries)) {
            if (docTemplate->m_nFlag == flag && e.nForm == form)
                return n;
            ++n;
        }
    return -1;
}

// Returns how many rows were selected, not whether a document opened: a refused or failed entry
// still gives 1. With none or several selected, nothing is opened.
int CFormDataType::OpenSelectedEntry(bool bOpen, bool bPropertiesOnly)
{
    CVkTemplateList* list = GetTemplateList();
    if (!list)
        return 0;
    const QList<int> selected = list->GetSelectedItems();
    if (selected.size() != 1)
        return int(selected.size());
    std::int32_t flag = 0;
    VkDocEntry entry;
    CVkDocTemplate* docTemplate = GetEntryAt(selected.first(), flag, entry);
    if (!docTemplate)
        return 1;
    // A double-click reaches an entry whatever its tick: one the operator holds no right to is
    // refused in words, never passed over.
    if (!entry.bEnabled) {
        // The year file may be absent, in which case the message speaks of the current operator
        // without number or name.
        CVkYearFile* year = GetAppServices() ? GetAppServices()->GetYearFilePtr() : nullptr;
        const QString who = year ? QStringLiteral("操作员%1（%2）").arg(year->GetOperatorNo(), year->GetOperatorName())
                                 : QStringLiteral("当前操作员");
        VkMessageBox(QStringLiteral("%1没有“%2”的操作权限（%3），不能使用！\n请与系统管理员联系。")
                         .arg(who, entry.strName, entry.strRight),
                     MB_KIND_REFUSED, QString(), list);
        return 1;
    }
    // An entry marked open-only cannot start a new document, so the request ends here without a
    // message.
    if (!bOpen && entry.bOpenOnly)
        return 1;
    // The template box is closed only after a successful open, so after a failure the user can
    // choose again.
    if (docTemplate->OpenEntry(entry, bOpen, true, bPropertiesOnly))
        ShowTemplateBox(false);
    return 1;
}

void CFormDataType::RegisterLogTemplate()
{
    CVkApp* app = GetVkApp();
    if (!app)
        return;
    RegisterLogClasses();
    for (CVkDocTemplate* docTemplate : GetAllDocTemplates())
        if (docTemplate->m_nModule == 0)
            return;
    auto* docTemplate = new CVkDocTemplate(kLogResource, QStringLiteral("CVkLogDoc"), QStringLiteral("CFormChildFrm"),
                                           QStringLiteral("CVkLogView"), kLogFlag, 1);
    docTemplate->m_nModule = 0;
    docTemplate->AddEntry(0, QStringLiteral("操作日志"), QStringLiteral("操作日志查询"), 1, QStringLiteral("0001"), 130, 0);
    AddTemplate(docTemplate);
}
