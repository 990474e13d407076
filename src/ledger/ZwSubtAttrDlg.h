#pragma once

#include "ledger/ZwSubt.h"
#include "ui/VkDlg.h"

#include <QStringList>

class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QSpinBox;

// The attributes of one or several subjects: auxiliary accounting (quantity with a unit,
// or a foreign currency) and the multi-column book settings. Boxes whose subjects differ
// show the third state and leave those values as they are.
class CZwSubtAttrDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CZwSubtAttrDlg(int ledger, JetDb& db, const QString& parent, const QStringList& codes,
                   QWidget* parentWindow = nullptr);

    // The fields a confirmation writes (text "1" or long 1 marks one).
    const CZwSubt& GetChangeMask() const { return m_mask; }

    void FillCurrencies();
    void InitSingle();
    void InitSelection();
    void OnQuantityClicked();
    void OnCurrencyClicked();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    void SyncEnables();
    void SelectCurrency(const QString& code);

    QComboBox* m_pCurrency;
    QSpinBox* m_pSpin;
    CVkEdit* m_pUnit;
    QString m_strUnit;
    JetDb& m_db;
    QString m_strParent;
    QStringList m_codes;
    int m_nLedger;
    CZwSubt m_mask;

    QCheckBox* m_pQuantity;
    QCheckBox* m_pForeign;
    QCheckBox* m_pMulti;
    QCheckBox* m_pDebitColumn;
    CVkEdit* m_pWidth;
    bool m_bMultiParent = false;
    bool m_bHasCurrencies = false;
};
