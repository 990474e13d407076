#pragma once

#include "voucher/ZwCerWriteDlg.h"

#include <QMap>
#include <QPair>
#include <QStringList>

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
    // Keeps what each card was charged beside the voucher: the voucher has one line per
    // subject, whatever the number of its cards.
    void WriteAlongside() override;
    // Names the cards charged less than their amount, or nothing, at the residual value.
    void AfterWrite() override;
    // A run that leaves no line names those cards before it is refused.
    bool CheckEntries() override;

private:
    struct Card {
        double W = 0, H = 0, Z = 0, V = 0;
        QString KNO, BT, MO, ZO;
        int method = 0;
        int y0 = 0, m0 = 0;  // the first month of depreciation
    };
    // The depreciation vouchers of the run month on the accumulated-depreciation subjects.
    QStringList ChargedVouchers();
    // What each card (by code) may still be charged above its residual value.
    QMap<QString, double> CardRooms(const QList<Card>& cards, int runYear, int runMonth);
    void ShowCappedCards();

    QStringList m_depreciationSubjects;
    QStringList m_acceptedVouchers;  // those the operator agreed to charge again after
    QStringList m_cappedCards;       // "code（应计提…，只计提…）" of this run
    QList<QPair<QString, double>> m_charged;  // card and amount of this run
};
