#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class JetDb;
class QWidget;

// A closing balance the carry-forward could not open in the new year: the subject is
// missing there or has been split into children.
struct ZwSkippedBalance {
    QString code;
    double amount = 0;
    double quantity = 0;
    QString why;  // what the new year lacks
};

// What carrying the closing balances would leave out, read before anything is written, the
// openings of the new year no carry wrote that stay as they are (of subjects the carry does not
// write; `why` empty), and what the new year's openings would then be out by (debit minus
// credit).
struct ZwBalanceCheck {
    QList<ZwSkippedBalance> leftOut;
    QList<ZwSkippedBalance> kept;
    double imbalance = 0;
};

// The summary of the opening rows a carry writes. Openings of any other summary are the
// operator's own (typed in, imported) and a carry never removes them from a subject it does not
// write.
inline constexpr char16_t kCarriedOpeningSummary[] = u"上年结转";

// Year-end carry-forward of the ledger (ledger 1: SUBT and P0) or the single-entry books
// (ledger 0: XM and PX) from the earlier year's database into the new one. Each runs in one
// transaction on the target: false after an engine error, with the target as it was.
// progress (may be null) shows the code being carried.

// Subjects: a row copy while the target has no lines, else record inserts that leave
// existing codes alone.
bool CarryForwardSubjects(int ledger, JetDb& source, JetDb& target, QWidget* progress);
// Closing balances become one "上年结转" opening row per lowest-level subject of the target,
// dated at the start of the target's year (else the source's, else January 1 of
// fallbackYear). Every opening an earlier carry wrote goes first, so a subject whose balance is
// now nil, or that the source no longer lists, keeps none. Balances the target cannot take are
// appended to skipped. A target whose month 1 is closed takes none: the message says so and
// the answer is false.
bool CarryForwardBalances(int ledger, JetDb& source, JetDb& target, QWidget* progress, int fallbackYear,
                          QList<ZwSkippedBalance>* skipped = nullptr);
// The closing balances the target cannot take (CarryForwardBalances' rule), with the opening
// imbalance carrying the rest would give. Only reads; an engine error is raised.
ZwBalanceCheck CheckCarriedBalances(int ledger, JetDb& source, JetDb& target);
// Before anything of the balances is written: the balances left out (each subject, 借/贷 and
// amount, why), the openings kept, the imbalance, and what else stays behind (lines of text,
// may be empty) in a question whose default is 否, the question before the lists (a long list
// scrolls in the box). Asked only when something is left out or kept. True to carry.
bool AskCarryBalancesInPart(const ZwBalanceCheck& check, const QList<ZwSkippedBalance>& alsoLeftOut = {},
                            const QString& alsoWhat = QString());
// Both before the balances are written: CheckCarriedBalances (a busy file can be tried again,
// another engine error is told), with what else stays behind (`alsoLeftOut`, read in the same
// try), then AskCarryBalancesInPart. False when the operator
// gives up or declines; a declined item is noted as not carried (CarryForwardReport).
bool CheckAndAskCarryBalances(int ledger, JetDb& source, JetDb& target,
                              const std::function<QList<ZwSkippedBalance>()>& alsoLeftOut = {},
                              const QString& alsoWhat = QString());
// Once the balances are carried: tells the year-end (CarryForwardReport) what was left out,
// how many vouchers of the source are not reviewed and so not carried, and (the ledger's, not
// the single-entry books') the imbalance of the target's openings when they are out of
// balance. Reads only; an engine error is raised.
void ReportCarriedBalances(int ledger, JetDb& source, JetDb& target, const QList<ZwSkippedBalance>& skipped);
// The same with an engine error told (a busy file may be tried again); given up on, the report
// says the openings were not checked.
void ReportCarriedBalancesTold(int ledger, JetDb& source, JetDb& target, const QList<ZwSkippedBalance>& skipped);
// The target's openings, debit minus credit, rounded to the cent.
double OpeningImbalance(int ledger, JetDb& target);
// The vouchers of the source with lines not reviewed (the single-entry books: the entries).
long UnreviewedVoucherCount(int ledger, JetDb& source);
// "借 1,234.50" / "贷 …": a balance's side and amount with thousands separators.
QString BalanceSideText(double amount);
// Whether a balance is nothing to carry (amount and quantity both within a millionth).
bool IsZeroBalance(double amount, double quantity);
// The entries the year-end lists for balances left out: "code（why）".
QStringList LeftOutEntries(const QList<ZwSkippedBalance>& skipped);
// The date of carried opening rows: the start of the target's month 1, else the source's,
// else January 1 of fallbackYear.
QString CarryForwardOpeningDate(JetDb& source, JetDb& target, int fallbackYear);
// The latest rate of every currency the target knows.
bool CarryForwardRates(JetDb& source, JetDb& target, QWidget* progress);
// Fixed-asset cards: every card of the source whose card, depreciation and expense subjects
// all exist in the target (codes the target has stay as they are there), each with its
// accumulated depreciation at the source's year end as its own opening record in the target
// (ASTDEP, month "01", no number), in place of the openings an earlier carry wrote. The cards
// left out are appended to leftOut as "card（科目 code 新年度中不存在）".
bool CarryForwardAssetCards(JetDb& source, JetDb& target, QWidget* progress, QStringList* leftOut);
// What each fixed-asset card of a year holds of its accumulated-depreciation subject at the
// year's end (reviewed vouchers only), by card: the fixed assets reckon it and set this reader
// as they are registered. Without one no opening record is written, and the new year's runs
// share the carried balance out by its date.
using CardDepreciationReader = QMap<QString, double> (*)(JetDb& year, int yearNumber);
void SetCardDepreciationReader(CardDepreciationReader reader);
// The skipped balances as the lines of a message ("code  借/贷 amount  quantity  why"), every one
// of them: the message box scrolls what the screen cannot hold.
QString SkippedBalancesText(const QList<ZwSkippedBalance>& skipped);
