#pragma once

#include "report/BbConsolidate.h"
#include "ui/VkDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Dialog 839 "报表汇总": consolidation into the open table. It works on the report model and
// the table's identity; after OK the caller writes GetValueArray into the value layer
// (CVkbbData::MergeLayerArray). A confirmed change of the source program, also after Cancel,
// is IsProgramChanged with GetStoredProgram the report's new sHzProg.
class CBbConsolidateDlg : public CVkDlg {
public:
    CBbConsolidateDlg(const CVkbbData& model, const CBbTableId& table, const QString& targetName,
                      QWidget* parent = nullptr);

    const QStringList& GetValueArray() const { return m_run.m_values; }
    bool IsProgramChanged() const { return m_bProgramChanged; }
    QString GetStoredProgram() const { return m_strNewStored; }
    CBbConsolidation& GetRun() { return m_run; }

    // Mode 0 shows the source program, 1 the source list; the edit box is stored first.
    void SetEditMode(int mode);
    void OnGenerateSources();
    // Stores the program and settings; with ask, a change is confirmed first.
    void SaveProgram(bool ask);
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;

private:
    void StoreEditBox();
    void ReadSettings();

    const CVkbbData& m_model;
    CBbConsolidation m_run;
    QString m_strTargetName;
    QString m_strProgram;
    QString m_strSources;
    int m_nMode = 0;
    bool m_bProgramChanged = false;
    QString m_strNewStored;
    QLabel* m_pTarget = nullptr;
    QPlainTextEdit* m_pEdit = nullptr;
    QPushButton* m_pEditProgram = nullptr;
    QPushButton* m_pEditSources = nullptr;
    QLineEdit* m_pScaleName = nullptr;
    QSpinBox* m_pScale = nullptr;
    QLineEdit* m_pDecimalsText = nullptr;
    QSpinBox* m_pDecimals = nullptr;
    QCheckBox* m_pClear = nullptr;
};
