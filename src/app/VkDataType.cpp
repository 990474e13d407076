/*
 * Keeps a data type's tab label in the user's registry settings, passes its document templates to
 * the application, and gives neutral answers for everything else. RegisterTemplates reads the
 * label and SaveTabLabel writes it, under the same key and value name. The remaining methods do no
 * work: they leave their reference arguments untouched and return a constant or an empty value.
 */
#include "app/VkDataType.h"

#include "app/DocTemplate.h"
#include "app/VkApp.h"
#include "data/RegKey.h"

#include <QSettings>

namespace {

// Reading and writing share this name, so changing it would orphan saved labels. Id 7 gives
// tablabel_7.
QString TabLabelName(int id)
{
    return QStringLiteral("tablabel_%1").arg(id);
}

} // namespace

void CVkDataType::Initialize()
{
    RegisterTemplates();
}

// Loads only the label; no template is added here. m_nId must be set before, as it selects the
// value.
void CVkDataType::RegisterTemplates()
{
    CVkApp* app = GetVkApp();
    if (!app)
        return;
    CVkRegKey key;
    if (key.Open(RegRoot::CurrentUser, app->GetRegistryKey()) != RegSuccess)
        return;
    // Read into a local, so that a failed query leaves m_strLabel as it was.
    QString label;
    if (key.QueryString(label, TabLabelName(m_nId)) == RegSuccess)
        m_strLabel = label;
}

bool CVkDataType::CreatePane(QWidget*)
{
    return true;
}

void CVkDataType::RefreshPane() {}
void CVkDataType::LoadPaneSettings() {}
void CVkDataType::SavePaneSettings() {}
void CVkDataType::CreateTables(JetDb&) {}
void CVkDataType::InitNewYearFile(JetDb&, int) {}
void CVkDataType::GetFunctionList(QStringList&, QStringList&) {}
void CVkDataType::GetExtraRights(QStringList&, QStringList&) {}
void CVkDataType::GetDependentTables(const QString&, QStringList&, QStringList&) {}
void CVkDataType::GetDefaultPrintFormat(int, const QString&, CVkPrintFormat&) {}
void CVkDataType::CopyNewYearTables(JetDb&, JetDb&) {}
void CVkDataType::GetCarryForwardTables(QList<int>&, QStringList&, QStringList&) {}
// Reports success although nothing is copied.
bool CVkDataType::CarryForwardTable(int, const QString&, JetDb&, JetDb&, QWidget*) { return true; }
QList<int> CVkDataType::GetCarryForwardPrerequisites(int) { return {}; }
int CVkDataType::GetOwnUnitCodeLength() { return 0; }

bool CVkDataType::CanChangeBusinessMonths(int, const QString&, const QString&)
{
    return true;
}

void CVkDataType::OnBusinessMonthsChanged(int, const QString&, const QString&) {}

int CVkDataType::EvaluateFunction(CCaculateChild*, const QString&, const QString&, QString&, int&)
{
    return 0;
}

void CVkDataType::GetSpecialPrintItems(int, int, QList<int>&, QStringList&, int) {}

QString CVkDataType::GetStandardSections()
{
    return QString();
}

QString CVkDataType::ExportStandardData(const QString&)
{
    return QString();
}

// Succeeds without reading anything, and the report stays as the caller passed it.
bool CVkDataType::ImportStandardData(JetDb&, const QString&, const QString&, StandardImportReport&)
{
    return true;
}

void CVkDataType::GetStandardCounts(JetDb&, QList<StandardCount>&) {}
void CVkDataType::GetStandardRecordKinds(QList<StandardRecordKind>&) {}
QStringList CVkDataType::GetStandardImportNotes(const QString&)
{
    return {};
}
void CVkDataType::GetStandardImportChanges(JetDb&, JetDb&, QStringList&) {}
void CVkDataType::GetStandardNotCarried(QStringList&) {}
void CVkDataType::GetTemplateVariables(CVkVarTab&) {}

// Null means no menu, so callers must test the result.
QMenu* CVkDataType::GetSetupMenu()
{
    return nullptr;
}

bool CVkDataType::ViewLog()
{
    return false;
}

void CVkDataType::NewFromSelected() {}
void CVkDataType::OpenSelected() {}
bool CVkDataType::CanActOnSelected(bool) { return true; }
void CVkDataType::AddSystemLogOperations(QList<int>&, QStringList&) {}
void CVkDataType::GetLogOperations(QList<int>&, QStringList&) {}

// The caller gives the template away: without an application it is deleted here, and the pointer
// must not be used afterwards.
void CVkDataType::AddTemplate(CMultiDocTemplate* docTemplate)
{
    if (CVkApp* app = GetVkApp())
        app->AddModuleTemplate(this, docTemplate);
    else
        delete docTemplate;
}

// Stores the present m_strLabel for the next RegisterTemplates. Without an application or settings
// it returns silently, so callers cannot tell that nothing was saved.
void CVkDataType::SaveTabLabel()
{
    CVkApp* app = GetVkApp();
    if (!app)
        return;
    const auto settings = OpenRegistrySettings(app->GetRegistryKey());
    if (!settings)
        return;
    settings->setValue(TabLabelName(m_nId), m_strLabel);
    // Writes the value out now instead of leaving it to QSettings' own later sync.
    settings->sync();
}
