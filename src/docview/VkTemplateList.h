#pragma once

#include "app/CmdTarget.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QString>
#include <cstdint>

class CFormDataType;
class CVkDocTemplate;
class JetDb;
class VkDocEntry;

// Commands of the template list beyond the list base's and the main frame's 43101 and 43122.
enum : int {
    ID_ADD_TEMPLATE = 43407,
    ID_EXPORT_TEMPLATES = 43410,
    ID_IMPORT_TEMPLATES = 43411,
};

// The pane of a module with document templates (control 1301): one row per entry of the
// module's templates ("文档模板", "模板号", "序号", "功能说明"), ticked where the operator holds
// the entry's right (the ticks cannot be changed by the operator). From it the operator opens
// or creates documents, opens the property sheet, adds, pastes and deletes user copies of
// templates (VkFormList rows with nOpen <> 0, listed as extra entries of their template), and
// exports and imports stored templates through a template exchange file (a backup set of a
// temporary database holding the form-template and print-format tables).
class CVkTemplateList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkTemplateList(CFormDataType* module, QWidget* parent = nullptr);
    ~CVkTemplateList() override;

    // Makes the control under the parent for that module id.
    bool Create(QWidget* parent, int moduleId);
    // Rebuilds the user-copy entries from VkFormList and the rows from the entries.
    void Refresh();
    // Removes a stored template with its print format, in one transaction.
    static void DeleteTemplate(std::int32_t flag, std::int32_t form, JetDb& database);

    int GetModuleId() const { return m_nModule; }
    std::int32_t GetRowFlag(int row) const { return m_rowFlags.value(row); }
    std::int32_t GetRowForm(int row) const { return m_rowForms.value(row); }
    // The row of (flag, number); -1 when none.
    int FindRow(std::int32_t flag, std::int32_t form) const;
    // Selects, focuses and shows that row alone.
    void SelectRow(int row);

    // The commands of the list.
    void OnToggleTemplateBox();
    void OnAddTemplate();
    void OnExportTemplates();
    void OnImportTemplates();
    void OnProperties();
    // Copies the templates of the selected rows that are stored into the exchange database;
    // false when none was written.
    bool ExportTemplates(JetDb& target);
    // Merges the templates of the exchange database into the year file; false when it holds none.
    bool ImportTemplates(JetDb& source);
    // The temporary exchange database of the export or import in progress ("" outside one).
    QString GetTempDatabasePath() const { return m_strTempPath; }

    // --- the list base's operations ---
    int GetSelectedTexts(QStringList& texts) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnNew() override;
    void OnOpen() override;
    void OnDelete() override;
    void OnPaste() override;

protected:
    bool OnCommand(int command) override;

private:
    // The entry of a row; null template when the row has none.
    CVkDocTemplate* EntryOfRow(int row, VkDocEntry& entry) const;
    void RemoveCopyEntries();
    void AddCopyEntries();
    bool CreateTempDatabase(JetDb& temp);
    void DeleteTempDatabase();
    // Blocks operator changes of the check boxes (the list's item-changing rule).
    void OnItemChanged(int row);

    CFormDataType* m_pModule;
    bool m_bRefreshing = false;
    QList<std::int32_t> m_rowFlags;
    QList<std::int32_t> m_rowForms;
    QList<bool> m_rowTicks;
    int m_nModule = 0;
    QString m_strTempPath;
    QString m_strTempFolder;
};
