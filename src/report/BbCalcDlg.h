#pragma once

#include <functional>

#include "report/BbCalc.h"
#include "ui/VkDlg.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog 834: report calculation of one open table. It works on the report model and the
// table's identity; after OK the caller writes GetValueArray into the value layer and
// GetFormulaArray into layer 1 (CVkbbData::MergeLayerArray). Cancel changes nothing; during
// a run it stops the run after the cell being calculated.
class CBbCalcDlg : public CVkDlg {
public:
    CBbCalcDlg(const CVkbbData& model, const CBbTableId& table, QWidget* parent = nullptr);
    ~CBbCalcDlg() override;

    const QStringList& GetValueArray() const { return m_run->m_values; }
    const QStringList& GetFormulaArray() const { return m_run->m_formulas; }
    CBbCalcRun& GetRun() { return *m_run; }

    bool ValidateInput() override;
    void OnNext();
    void OnPauseOnError();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void ShowState();
    // After a step of the run: a file another operator holds is told with 重试, which runs
    // `again` from the cell that met it; false when the operator gave up (取消): the dialog
    // then ends with IDCANCEL and the report stays as it was.
    bool RetryOnBusyFile(const std::function<void()>& again);
    void UpdateButtons();
    // Once the run reaches its end: the hint says how many cells were computed and how many
    // failed (never the last cell's "正确!" or "无公式!"), and the failed ones are listed.
    void TellEnd();

    const CVkbbData& m_model;
    CBbTableId m_table;
    std::unique_ptr<CBbCalcRun> m_run;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pNext = nullptr;
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pFormula = nullptr;
    QLabel* m_pResult = nullptr;
    QLabel* m_pHint = nullptr;
    QLabel* m_pArea = nullptr;
    QCheckBox* m_pPause = nullptr;
    bool m_bRunning = false;  // inside Run: commands wait, Cancel stops the run
    bool m_bEndTold = false;
};
