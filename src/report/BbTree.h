#pragma once

#include "ui/VkTreeCtrl.h"

#include <QStringList>
#include <cstdint>

class JetDb;

// Commands the report tree adds to the tree base's.
namespace BbCmd {
constexpr int MonthSubTables = 33355;
constexpr int QuarterSubTables = 33356;
constexpr int UnitSubTables = 33357;
constexpr int OpenByGroup = 43347;
constexpr int EditGroups = 43345;
constexpr int EditGroupFormats = 43346;
constexpr int OpenFileDialog = 43350;
constexpr int PasteStructure = 43351;
constexpr int ExportReports = 43352;
constexpr int ImportReports = 43353;
constexpr int RenameModule = 43122;
constexpr int ToggleTemplateBox = 43101;
constexpr int Refresh = 43112;
}  // namespace BbCmd

// The report module's pane: "我的报表" with the reports of the year file's catalogue and,
// below each, its sub-tables to any depth, ordered by number at every level. A refill keeps
// the remembered path selected, or the nearest item after it when it is gone.
class CVkbbTree : public CVkTreeCtrl {
    Q_OBJECT
public:
    explicit CVkbbTree(QWidget* parent = nullptr);

    // Takes the open year database and builds the tree window (control id 2003) in parent.
    bool Create(QWidget* parent);
    JetDb* GetDatabase() const { return m_pDb; }
    // Takes the application's open year database again.
    void AttachYearDatabase();

    int GetClipboardFormat() override;
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& firstIds, QList<int>& secondIds) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    // The keys of the item and its ancestors, the report first: -1 nothing selected, 0 the
    // root, else their count.
    int GetItemPath(QStringList& keys, QTreeWidgetItem* item = nullptr) override;
    void OnDelete() override;
    void OnNew() override;
    void OnModify() override;
    void OnOpen() override;
    void OnPaste() override;

    // Rebuilds the tree from the catalogue and reselects the remembered path.
    virtual void Fill();
    virtual void OnOpenByGroup();
    virtual void OnEditGroups();
    virtual void OnEditGroupFormats();

    void SelectPath(bool unordered = false);
    void MakeSubTables(int command);
    // Report mode pastes a copied report as a new report; structure mode copies the
    // sub-table entries below the copied item to below the selected one.
    void PasteReport(bool structure);
    void OnRefresh();
    virtual void OnExportReports();
    virtual void OnImportReports();

    // A path into a report number (-1 for an empty path) and a sub-table number.
    static void SplitPath(const QStringList& path, std::int32_t& number, QString& subNumber);
    // The text between an item's leading "(" and the first ")".
    static QString ItemKey(const QString& text);

    // The path every refill reselects.
    QStringList m_arPath;

protected:
    bool OnCommand(int command) override;

private:
    void InsertSubTables(QTreeWidgetItem* parent, std::int32_t number, const QString& subNumber);
    void SetImage(QTreeWidgetItem* item, int image);
    // The selected item's path, split into report and sub-table number.
    QStringList SelectedTable(std::int32_t& number, QString& subNumber);
    // The report's modify password asked for when it has one; false when the report is not
    // found or the password was not confirmed.
    bool CheckModifyPassword(std::int32_t number);
    bool IsSupervisor() const;

    JetDb* m_pDb = nullptr;
};

// The data role holding an item's image number (0 root, 1 report, 2 expanded report, 3 sub-table).
constexpr int BbTreeImageRole = Qt::UserRole + 1;
