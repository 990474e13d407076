#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class JetDb;

// One card as its depreciation is reckoned: cost V (its subject's reviewed lines through the
// month asked), residual value W, life or total workload H, this run's months or workload Z,
// method, and the first month of depreciation y0/m0 (the month after its acquisition BT).
struct AstChargeCard {
    QString KNO, MO, ZO, BT;
    double V = 0, W = 0, H = 0, Z = 0;
    int method = 0;
    int y0 = 0, m0 = 0;
};

// Sets y0/m0 from BT: depreciation starts in the month after the acquisition (a December one
// in January of the next year).
void AstSetFirstMonth(AstChargeCard& card);

// A part of one voucher's lines (or of the opening) on a card's accumulated-depreciation
// subject, given to the card.
struct AstCardShare {
    QString KNO, TT, CER;
    double MY = 0;
};

// Each card's own accumulated depreciation in a year. A card holds its records (table ASTDEP):
// what each run charged it, under the run's voucher; its opening carried from the year before
// (empty number); and its shares of lines no record stood for. A record counts while its
// voucher stands (an opening always): a deleted voucher takes its records with it, an edited
// one keeps them, whatever its summary says.
//
// What a subject holds beyond its cards' records (an opening no run has shared yet, a voucher
// typed by hand) is the cards' by the dates of its lines: an opening only of cards whose
// depreciation began before the year, a voucher's lines only of cards begun by its month (when
// none of the subject's cards had begun, the lines are theirs all the same); among those the
// oldest first, each as far as its method had charged it by then; what is left then goes up to
// each one's residual value, to the cards by workload first (no calendar tells their part),
// then to the others, the oldest first. What no card may take stays no card's. A run stores
// those shares once (StoreShares): a card added later takes only what no card holds. Openings
// beyond the subject's opening (it was corrected since) are shared again. A voucher that takes
// depreciation off the subject while it credits cards' own subjects (a card sold or scrapped)
// takes it off those cards, each up to what it holds, as a record of its own (a negative share).
// A deleted card's records stay what they were: what it held becomes no other card's.
class CAstCharges {
public:
    // `reviewedOnly`: only reviewed vouchers' lines and records count (what the books show and
    // a year-end carries); else every voucher's (what a run may never charge past).
    CAstCharges(JetDb& db, int year, bool reviewedOnly);

    // The cards of table AST by code, each with its cost through `month` ("" every month).
    static QList<AstChargeCard> LoadCards(JetDb& db, const QString& month = QString());

    // Reads the records and the lines of the cards' subjects and shares out what no card holds.
    void Reckon(const QList<AstChargeCard>& cards);

    // The card's accumulated depreciation: its records and its shares.
    double Held(const QString& card) const { return m_held.value(card); }
    // What the card may still be charged above its residual value.
    double Room(const AstChargeCard& card) const { return card.V - card.W - Held(card.KNO); }
    // The part of the subject's balance that no card holds (below 0 when records exceed it).
    double Unheld(const QString& subject) const { return m_unheld.value(subject); }
    // The shares this reckoning gave out, not stored yet.
    const QList<AstCardShare>& Shares() const { return m_shares; }

    // Inside the caller's transaction: stores the shares as the cards' records, and drops the
    // records whose voucher is gone. Only after a reckoning with every voucher.
    void StoreShares();

private:
    bool Counts(const QString& tt, const QString& cer);

    JetDb& m_db;
    int m_year;
    bool m_reviewedOnly;
    QMap<QString, double> m_held;
    QMap<QString, double> m_unheld;
    QList<AstCardShare> m_shares;
    QMap<QString, bool> m_voucherStands;  // "TT|CER"
    QStringList m_deadVouchers;           // "TT|CER" of records no voucher stands behind
    QStringList m_staleOpenings;          // cards whose openings their subject no longer holds
};

// What each card of the year holds at its end, reviewed vouchers only: the openings a
// year-end gives the next year.
QMap<QString, double> AstCardDepreciationAtYearEnd(JetDb& db, int year);
