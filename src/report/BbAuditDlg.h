#pragma once

#include "report/BbCalc.h"
#include "ui/VkDlg.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Dialog 838: report audit of one open table; lists per cell whether its audit formula
// holds. The report is never changed.
class CBbAuditDlg : public CVkDlg {
public:
    CBbAuditDlg(const CVkbbData& model, const CBbTableId& table, QWidget* parent = nullptr);
    ~CBbAuditDlg() override;

    CBbAuditRun& GetRun() { return *m_run; }
    void OnNext();
    void OnPauseOnError();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;

private:
    void ShowLine();
    void UpdateButtons();

    const CVkbbData& m_model;
    CBbTableId m_table;
    std::unique_ptr<CBbAuditRun> m_run;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pNext = nullptr;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pArea = nullptr;
    QCheckBox* m_pPause = nullptr;
};
