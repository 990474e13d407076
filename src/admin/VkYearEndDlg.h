#pragma once

#include "platform/db/JetDb.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CVkYearFile;
class CVkYearEndDlg;
class QLabel;
class QProgressBar;

// The carry-forward items of dialog 809 (list 1026): one column "结转项目"; the open
// command, Enter and a double-click carry the selected items forward.
class CVkYearEndList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkYearEndList(CVkYearEndDlg* dialog);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;

private:
    CVkYearEndDlg* m_pDialog;
};

// The year-end carry-forward dialog (809 "年末转账"): the nearest earlier year file of the
// account set (one to ten years back) is the source, opened read-only for the dialog's life;
// every module offers its items (a shared item once, under the first module that offers
// it); each chosen item is carried by its module into the open year file.
class CVkYearEndDlg : public CVkPosDlg {
    Q_OBJECT
public:
    explicit CVkYearEndDlg(CVkYearFile& yearFile, QWidget* parent = nullptr);
    ~CVkYearEndDlg() override;

    // The nearest earlier year file (one to ten years back) when it opens for the supervisor;
    // "" when there is none. The nearest one held by another operator is the busy message naming
    // the work with 重试; one that cannot be used (unreadable, its inner year another, …) is
    // named with its reason: then "" too, with *told set. An older year is never taken in the
    // nearest one's place.
    QString FindSourceFile(bool* told = nullptr) const;
    // Refills the items with their icons (612 all tables empty in the open year, 613 not).
    void FillItems();
    // Whether every table named (blank-separated) is empty in the open year file.
    bool IsItemEmpty(const QString& tables);

    QString GetSourcePath() const { return m_strSourcePath; }
    const QList<int>& GetItemNumbers() const { return m_numbers; }
    const QStringList& GetItemNames() const { return m_names; }
    CVkYearEndList* GetList() const { return m_pList; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Whether any of the tables named (blank-separated) holds a row; a missing table holds none.
    static bool HoldsRows(JetDb& db, const QString& tables);
    // The row of a module's item (a shared one wherever it is listed); -1 when not listed.
    int FindItemRow(int module, int number) const;
    // The row of an item the item at `row` needs that is not carried: chosen this time and
    // not carried, or not chosen while the new year lacks its rows and the earlier year has
    // them; -1 when none.
    int MissingPrerequisite(int row, const QList<int>& chosen, const QSet<int>& notCarried);
    static QString CannotOpenSourceText(const QString& path, const QString& reason);

    CVkYearFile& m_yearFile;
    JetDb m_source;
    QString m_strSourcePath;
    QList<int> m_numbers;
    QStringList m_names;
    QStringList m_tables;
    CVkYearEndList* m_pList = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pUnit = nullptr;
    QLabel* m_pCurrent = nullptr;
    QLabel* m_pSourceYear = nullptr;
    QLabel* m_pTargetYear = nullptr;
    QLabel* m_pArrow = nullptr;
};
