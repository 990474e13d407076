#pragma once

#include "report/VkbbData.h"
#include "ui/VkDlg.h"

#include <QList>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// Dialog 831 "Zelquin软件--页面设置": paper, margins, fixed reference rows and columns, page
// breaks, print scale, order and orientation of one report, with a drawn preview. Sizes are
// kept in 0.1 mm and shown in millimetres or centimetres. The caller fills the members
// before DoModal and reads them after IDOK; nothing outside the dialog changes before.
class CVkbbPageSetupDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkbbPageSetupDlg(QWidget* parent = nullptr);

    // Spin controls: a negative delta increases; false (a beep) when refused.
    bool OnSpin(int spinId, int delta);
    // Millimetres (1036) or centimetres (1035).
    void OnUnit(int radioId);
    // Print order: 1026 column first (picture 409), 1025 row first (picture 410).
    void OnOrder(int radioId);
    // An edit lost the focus: the fit flags again; a beep when its axis does not fit.
    void OnEditLeft(int editId);
    void OnScaleChosen();
    // Toggles the caret entry of the page-break list last focused (Ctrl with an arrow key).
    void ToggleCaretEntry();

    // Reads the shown paper and margins back into the members (0.1 mm).
    void ReadSizes();
    bool IsCentimetres() const { return m_bCentimetres; }
    bool FitsHorizontally() const { return m_bFitH; }
    bool FitsVertically() const { return m_bFitV; }
    int GetOrderPicture() const { return m_bColFirst ? 409 : 410; }
    int GetLastList() const { return m_nLastList; }

    QList<std::int32_t> m_arColBreak;
    QList<std::int32_t> m_arRowBreak;
    CVkbbRect m_rectBound{200, 250, 200, 200};  // margins left, top, right, bottom
    CVkbbRect m_rectStatic{1, 2, 1, 1};         // fixed columns left, rows top, columns right, rows bottom
    int m_nPaperWidth = 2100;
    int m_nPaperLength = 2970;
    int m_nScale = 100;
    int m_nRows = 0;
    int m_nCols = 0;
    QList<std::int32_t> m_arRowHeight;
    QList<std::int32_t> m_arColWidth;
    bool m_bColFirst = false;
    bool m_bRowFirst = true;
    bool m_bPortrait = true;
    bool m_bLandscape = false;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(int id) const;
    void ShowSize(int editId, int tenths);
    int ReadSize(int editId) const;
    void UpdateFitFlags(bool allowEqual);
    void UpdateResultTexts();
    void UpdatePreview();
    void PaintPreview(QWidget& area);
    void PaintOrderPicture(QWidget& area);
    bool Refuse(const QString& message, int controlId);

    bool m_bCentimetres = false;
    bool m_bFitH = true;
    bool m_bFitV = true;
    int m_nLastList = 0;  // 1032 or 1033, 0 none yet
    QComboBox* m_pScale = nullptr;
    QListWidget* m_pRowBreaks = nullptr;
    QListWidget* m_pColBreaks = nullptr;
    QLabel* m_pWidthText = nullptr;
    QLabel* m_pLengthText = nullptr;
    QWidget* m_pPreview = nullptr;
    QWidget* m_pOrder = nullptr;
    QRadioButton* m_pMm = nullptr;
    QRadioButton* m_pCm = nullptr;
    QRadioButton* m_pColFirst = nullptr;
    QRadioButton* m_pRowFirst = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
};
