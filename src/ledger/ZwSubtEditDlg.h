#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;

// Adds a subject (or single-entry account) under a parent, or changes one's code and name,
// and with the opening-balance flag enters the opening balance of a lowest-level one:
// amount only, or quantity (foreign amount), unit price (rate) and amount.
class CZwSubtEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    // parent: the parent's code ("" at the top level); code: the subject to modify, or for
    // an add the code of the row selected in the list ("" for none).
    CZwSubtEditDlg(int ledger, JetDb& db, const QString& parent, const QString& code, int add,
                   QWidget* parentWindow = nullptr);

    // Set by the caller before DoModal.
    int m_nOpenBalance = 0;
    // 1 debit, -1 credit: the side of the subject's opening row, else the side proposed for
    // it (CZwOpenBal::ProposedSide); after OK the side stored.
    int m_nDirection = 1;

    // After OK: the saved subject's whole code.
    QString GetFullCode() const { return m_strParent; }
    int GetRoom() const { return m_nRoom; }
    int GetAmountLayout() const { return m_nAmountLayout; }

    // Leaving quantity, unit price or amount: the dependent field follows.
    void OnQuantityKillFocus();
    void OnPriceKillFocus();
    void OnAmountKillFocus();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ProposeSegment();
    void HideAmountPart();
    // Checks 借方 (1) or 贷方 (-1) without counting it as the operator's choice.
    void ShowSide(int side);
    void OnCodeEdited(const QString& segment);
    bool SaveOpening(const QString& note);
    // Whether OK would store an opening balance other than the one stored now.
    bool OpeningWouldChange();

    CVkEdit* m_pName;
    CVkEdit* m_pAmount;
    CVkEdit* m_pPrice;
    CVkEdit* m_pQuantity;
    CVkEdit* m_pCode;
    QLabel* m_pParentCaption;
    QLabel* m_pUnit;
    QLabel* m_pQuantityCaption;
    QLabel* m_pPriceCaption;
    QLabel* m_pAmountCaption;
    QLabel* m_pDirectionCaption;
    QGroupBox* m_pDirectionFrame;
    QRadioButton* m_pDebit;
    QRadioButton* m_pCredit;
    QGridLayout* m_pGrid;

    QString m_strCode;
    QString m_strQuantity;
    QString m_strPrice;
    QString m_strAmount;
    QString m_strName;
    int m_nLedger;
    QString m_strParent;  // the parent's code with "-"; after OK the saved whole code
    QString m_strPassedCode;
    QString m_strOldName;
    JetDb& m_db;
    int m_nAdd;
    int m_nRoom = 25;
    int m_nAmountLayout = 0;
    QString m_strFZ = QStringLiteral("0");
    // Set once the operator picks a side: the code typed no longer moves it.
    bool m_bSideChosen = false;
};
