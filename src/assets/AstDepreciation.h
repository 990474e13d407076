#pragma once

#include "assets/AstCharges.h"
#include "voucher/ZwCerWriteDlg.h"

#include <QPair>
#include <QStringList>
#include <optional>

// The unrounded depreciation of one card for one run. V cost, W residual value, H life in
// years (or the total workload), method 0 straight line, 1 units of production, 2 sum of the
// years' digits, 3 double-declining (4 is straight line below a life of 3, otherwise nothing;
// other codes nothing); depreciation starts in y0/m0, the run is y1/m1 and charges Z months
// (or Z of the workload) from the run month on. A card for which the method gives no
// meaningful amount (a life or workload of 0, double-declining below 2 years) answers NaN.
double CalcDepreciation(double V, double W, double H, int method, int y0, int m0, int y1, int m1, double Z);

// The monthly depreciation run: one voucher with a debit on each card's expense subject ZO
// and a credit on its accumulated-depreciation subject MO.
class CAstDepreciationDlg : public CZwCerWriteDlg {
    Q_OBJECT
public:
    CAstDepreciationDlg(JetDb& database, const QString& month, QWidget* parent = nullptr);

    // 0 (nothing written) when the operator declines to charge a month again.
    int BuildEntries() override;
    // Refuses the write when the month was charged by a voucher the operator was not asked
    // about: another run got in between the question and the write.
    QString CheckBeforeWrite() override;
    // Keeps what each card was charged beside the voucher, under its month and number (the
    // voucher has one line per subject, whatever the number of its cards), and the cards'
    // shares of their subjects reckoned for the run.
    void WriteAlongside() override;
    // Names the cards charged less than their amount, or nothing, at the residual value.
    void AfterWrite() override;
    // A run that leaves no line names those cards before it is refused.
    bool CheckEntries() override;

private:
    // The depreciation vouchers of the run month: those holding the cards' records, and those
    // whose lines on the accumulated-depreciation subjects carry the run's summary.
    QStringList ChargedVouchers();
    void ShowCappedCards();

    QStringList m_depreciationSubjects;
    QStringList m_acceptedVouchers;  // those the operator agreed to charge again after
    QStringList m_cappedCards;       // "code（应计提…，只计提…）" of this run
    QList<QPair<QString, double>> m_charged;  // card and amount of this run
    std::optional<CAstCharges> m_charges;     // what each card holds, as this run reckoned it
};
