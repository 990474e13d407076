#pragma once

#include "report/VkbbData.h"
#include "ui/VkDlg.h"

#include <QList>

class QLineEdit;

// Dialog 829 "行高列宽设置": the height of a range of rows and the width of a range of columns,
// in millimetres with one decimal (stored in 0.1 mm). A size whose "保持原状" radio is on is
// left as it is. Range: left / right the start and end column, top / bottom the start and
// end row, 0-based.
class CVkbbRowHeightDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkbbRowHeightDlg(QWidget* parent = nullptr);

    // The step of a spin (1006, 1008, 1010, 1026, 1029, 1031; a negative step is up); false,
    // with a beep, at a limit.
    bool OnSpin(int spinId, int delta);
    // Turns the keep radio of the rows (1015) or the columns (1016) on or off.
    void SetKeep(int radioId, bool keep);
    // Whether the text of a field is inside its limits (a field left out of them beeps).
    bool IsFieldInRange(int editId) const;

    QList<std::int32_t> m_rowHeights;
    QList<std::int32_t> m_colWidths;
    int m_nRows = 0;
    int m_nColumns = 0;
    CVkbbRect m_range;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bSetWidth = false;
    bool m_bSetHeight = false;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(int id) const;
    void FillRows();
    void FillColumns();
    bool Refuse(const QString& message, int focusId);

    bool m_bKeepRows = false;
    bool m_bKeepColumns = false;
};
