#pragma once

#include "ui/VkDlg.h"

#include <QLineEdit>
#include <QString>

class CFormTemplate;
class CVkDoc;
class CVkEdit;
class QButtonGroup;
class QComboBox;
class QRadioButton;

// The text without its trailing white space (the edit dialogs' and the sheet's checks).
QString TrimTrailingSpace(const QString& text);

// A whole-number edit with the range of its up-down: Up and Down step inside the range; a
// typed value is only compared with the range when the dialog checks it.
class CVkRangeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CVkRangeEdit(QWidget* parent = nullptr);
    void SetRange(int low, int high);
    int Low() const { return m_nLow; }
    int High() const { return m_nHigh; }
    void SetValue(int value) { setText(QString::number(value)); }
    // The typed number; ok false when the text is not a whole number.
    int Value(bool* ok = nullptr) const;
    // A whole number inside the range.
    bool InRange() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nLow = 0;
    int m_nHigh = 0;
};

// Dialog 854 "栏属性修改": adds or changes one column of a template copy, then moves it to
// the position chosen (m_nColumn: the index in, the final position from 1 out).
class CFormColumnDlg : public CVkPosDlg {
    Q_OBJECT
public:
    explicit CFormColumnDlg(int column, QWidget* parent = nullptr);

    bool ValidateInput() override;

    int m_nColumn = 0;
    bool m_bNew = false;
    CVkDoc* m_pDocument = nullptr;
    CFormTemplate* m_pTemplate = nullptr;

protected:
    bool OnInitDialog() override;

private:
    void SetValueTypeControls(bool number);
    void OnMinimumLeft();
    void OnMaximumLeft();

    CVkRangeEdit* m_pPosition;
    QComboBox* m_pKind;
    CVkEdit* m_pName;
    CVkEdit* m_pFormula;
    QRadioButton* m_pNumber;
    QRadioButton* m_pText;
    QRadioButton* m_pLeft;
    QRadioButton* m_pMid;
    QRadioButton* m_pRight;
    QComboBox* m_pScale;
    QComboBox* m_pTotal;
    CVkRangeEdit* m_pDisplay;
    CVkRangeEdit* m_pEdit;
    CVkRangeEdit* m_pMinimum;
    CVkRangeEdit* m_pMaximum;
};

// Dialog 856 "修改栏名、栏头单元块坐标": adds or changes one column-header block.
class CFormTopWordDlg : public CVkPosDlg {
    Q_OBJECT
public:
    explicit CFormTopWordDlg(QWidget* parent = nullptr);

    bool ValidateInput() override;

    CFormTemplate* m_pTemplate = nullptr;
    bool m_bNew = false;
    int m_nBlock = 0;

protected:
    bool OnInitDialog() override;

private:
    CVkEdit* m_pWords;
    CVkRangeEdit* m_pCol1;
    CVkRangeEdit* m_pRow1;
    CVkRangeEdit* m_pCol2;
    CVkRangeEdit* m_pRow2;
};

// Dialog 858 "表头表尾属性修改": adds or changes one head or tail field.
class CFormHeadNoteDlg : public CVkPosDlg {
    Q_OBJECT
public:
    explicit CFormHeadNoteDlg(bool bNew, QWidget* parent = nullptr);

    bool ValidateInput() override;

    CVkDoc* m_pDocument = nullptr;
    CFormTemplate* m_pTemplate = nullptr;
    int m_nField = 0;
    bool m_bNew = false;

protected:
    bool OnInitDialog() override;

private:
    CVkEdit* m_pNote;
    CVkEdit* m_pWords;
    CVkRangeEdit* m_pRow;
    QRadioButton* m_pHead;
    QRadioButton* m_pTail;
    CVkRangeEdit* m_pPosition;
    QRadioButton* m_pOverlay;
    QRadioButton* m_pNoOverlay;
    CVkRangeEdit* m_pLength;
};
