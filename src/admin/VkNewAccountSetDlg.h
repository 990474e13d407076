#pragma once

#include "platform/SystemNames.h"
#include "ui/VkDlg.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <optional>

class CVkEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// A mounted file system as the account-set search sees it.
struct CVkVolume {
    QString mountPoint;
    QString type;
};
// The volumes the search walks, from the mount table ("/proc/self/mounts" form): every mount
// but optical discs and the kernel's own file systems, each mount point once.
QList<CVkVolume> SearchableVolumes(const QString& mountTable);
// Every mount point of the table, which a walk of one volume does not enter.
QStringList AllMountPoints(const QString& mountTable);

// The account-set search (808 "建立新账套"): finds the folders that hold year files, on every
// mounted volume or below a chosen folder, lists the years of the folder picked and hands
// back the chosen year file. The search keeps the window alive: it paints its progress and
// "取消" stops it.
class CVkNewAccountSetDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkNewAccountSetDlg(int openButton, QWidget* parent = nullptr);

    // The chosen year file after OK ("" before).
    QString GetResultPath() const { return m_strResult; }
    // The location text: the folder searched.
    QString GetLocation() const { return m_strLocation; }
    QListWidget* GetFolderList() const { return m_pFolders; }
    QListWidget* GetYearList() const { return m_pYears; }
    bool IsSearching() const { return m_bSearching; }

    void OnSearch();
    void FillYears(const QString& folder);
    // Walks the folder and every folder below it; a folder holding a year file is listed.
    void SearchFolder(const QString& folder);
    // Walks every mounted volume but optical discs.
    void SearchDrives();
    // One tick of the search's progress: the animation and the location shown.
    void OnTick();

    QString m_strLocation;
    // The mount table the drive search reads; tests give their own.
    QString m_strMountTable = GetMountTablePath();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;
    void OnCancel() override;

private:
    void SearchFolderIn(const QString& folder, int depth);
    bool IsYearFileOf(const QFileInfo& file) const;

    int m_nOpenButton;
    QString m_strResult;
    CVkEdit* m_pLocation = nullptr;
    QListWidget* m_pFolders = nullptr;
    QListWidget* m_pYears = nullptr;
    QLabel* m_pAnimation = nullptr;
    QPushButton* m_pSearch = nullptr;
    QTimer* m_pTimer = nullptr;
    int m_nTick = 0;
    int m_nFrame = 0;
    bool m_bSearching = false;
    bool m_bStop = false;
    QStringList m_mountPoints;
    QString m_strVolume;
    // While a search runs: what each file looked into was found to be, so that a file another
    // operator holds is waited for once by a search, not again by the years it then lists.
    mutable std::optional<QHash<QString, bool>> m_looked;
};
