#pragma once

#include "admin/VkLogDb.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QString>

class QComboBox;
class CVkLogQueryDlg;

// The task list of the log query (control 1000): the work tasks that pass the filters, and
// the filters themselves. Tasks other than the operator's current one can be deleted.
class CVkLogTaskList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkLogTaskList(CVkLogQueryDlg* dialog);

    // Rebuilds the rows from the filters; searches the entries again when the flag is set.
    void Refresh();
    // Deletes the selected tasks after the delete question; the current task is refused.
    void DeleteSelected();
    // The task number of a row.
    int TaskOfRow(int row) const;
    // Selects the row of that task alone; false when it is not listed.
    bool SelectTask(int task);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;
    void OnDelete() override;

    CVkLogDb m_task;
    QString m_strDate;       // yyyymm, then dd when a day is chosen
    QString m_strComputer;
    QString m_strOperator;
    QString m_strModule;     // the software module's number (or "number name")
    QString m_strOperation;  // "code name", or empty
    QString m_strTaskList;   // " n " per task of the last entry search, or "all"
    int m_bSearch = 1;

    // The statements of the last refresh, for who wants to see what was asked.
    QString m_strTaskFilter;
    QString m_strEntryFilter;
    int m_nEntrySearches = 0;

private:
    CVkLogQueryDlg* m_pDialog;
};

// The log query (dialog 859, "操作日志"): the seven filter lists and the task list; OK with
// exactly one selected task chooses it.
class CVkLogQueryDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkLogQueryDlg(const CVkLogDb& task, const QString& date, const QString& computer, const QString& operatorText,
                   const QString& operation, QWidget* parent = nullptr);

    bool ValidateInput() override;

    CVkLogTaskList* GetTaskList() const { return m_pList; }
    // The filters and the chosen task, for the owner after OK.
    const CVkLogDb& GetTask() const { return m_pList->m_task; }
    QString GetDate() const { return m_pList->m_strDate; }
    QString GetComputer() const { return m_pList->m_strComputer; }
    QString GetOperator() const { return m_pList->m_strOperator; }
    QString GetOperation() const { return m_pList->m_strOperation; }

    // A list's choice as the operator makes it (the drop-down closed on that item).
    void ChooseItem(int comboId, const QString& text);

protected:
    bool OnInitDialog() override;

private:
    void InitFilters();
    void FillDays();
    void FillOperations();
    void OnListChosen(int comboId);
    QComboBox* Combo(int id) const;

    CVkLogTaskList* m_pList = nullptr;
};
