#pragma once

#include "ui/VkDlg.h"

class QLineEdit;

// Dialog 825 "行、栏操作": where and how many rows and columns to insert (mode 1) or delete
// (mode 0). Rows are shown from 1, columns as letters; the results are 0-based.
class CVkbbRowColDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkbbRowColDlg(int mode, QWidget* parent = nullptr);

    // The step of spin 1026, 1028, 1030 or 1032 (a negative step is up); false, with a beep,
    // at a limit.
    bool OnSpin(int spinId, int delta);

    int m_nMode;
    int m_nRows = 0;
    int m_nColumns = 0;
    int m_nCurrentRow = 0;
    int m_nCurrentColumn = 0;
    int m_nStartRow = 0;
    int m_nStartColumn = 0;
    int m_nRowCount = 0;
    int m_nColumnCount = 0;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    QLineEdit* Edit(int id) const;
    bool Refuse(const QString& message, int focusId);
};
