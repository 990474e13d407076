#pragma once

#include "split/CkKm.h"
#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QComboBox;
class QLabel;

// Dialog 956: adds ("增加项目科目...") or modifies ("修改项目科目...") one project subject of
// the project list and, in the list's opening mode, records the split subject's opening
// balance for it: side, amount and, for a quantity category, quantity and price. Opening and
// quantity inputs apply only to a lowest-level subject; rows that do not apply are hidden
// and the dialog closes up. After IDOK m_strSavedCode holds the saved code without its
// category digit.
class CCkKmDlg : public CVkPosDlg {
    Q_OBJECT
public:
    enum {
        IDD = 956,
        IDC_CODE = 1008,
        IDC_NAME = 1009,
        IDC_PARENT = 1010,
        IDC_QUANTITY = 1011,
        IDC_UNIT = 1012,
        IDC_PRICE = 1013,
        IDC_AMOUNT = 1014,
        IDC_SIDE = 1020,
        IDC_UNIT_LABEL = 1067,
        IDC_QUANTITY_LABEL = 1068,
        IDC_PRICE_LABEL = 1069,
        IDC_AMOUNT_LABEL = 1070,
    };
    // parent and code leave out the category digit; for a new subject code is the selected
    // row (possibly empty).
    CCkKmDlg(JetDb& db, int category, const QString& parent, const QString& code, bool isNew,
             QWidget* parentWindow = nullptr);

    // The list's opening mode: -1 none, 0 or 1 by first or second project of the split
    // subject, with the other project and the unit.
    int m_nOpeningMode = -1;
    QString m_strSplitSubject;
    QString m_strOtherProject;
    QString m_strUnit;

    QString m_strSavedCode;

    // The length of the edited level: the one below the parent.
    int LevelLength() const;
    // Linked inputs: an edited quantity, price or amount recomputes the amount or price.
    void OnQuantityEdited();
    void OnPriceEdited();
    void OnAmountEdited();

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    void LoadOpening();
    void SaveOpening(const QString& fullCode);
    bool Refuse(const QString& message, QWidget* focus);

    JetDb& m_db;
    int m_nCategory;
    QString m_strParent;
    QString m_strCode;
    bool m_bNew;
    bool m_bOpening = false;
    bool m_bQuantity = false;
    CCkKm m_previous;

    QLabel* m_pParent;
    CVkEdit* m_pCode;
    CVkEdit* m_pName;
    CVkEdit* m_pUnit;
    QComboBox* m_pSide;
    CVkEdit* m_pQuantity;
    CVkEdit* m_pPrice;
    CVkEdit* m_pAmount;
};
