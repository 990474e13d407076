#pragma once

#include <QList>
#include <QString>
#include <cstdint>

class JetDb;
class CVkDataArray;

// The opening balance of one subject: its opening row (a posted line of month "01", line
// 0, an empty voucher number) in P0 (ledger flag 1) or in the single-entry books' PX (0).
class CZwOpenBal {
public:
    CZwOpenBal() = default;
    explicit CZwOpenBal(int ledger) : m_nLedger(ledger) {}

    void Reset() { m_dQuantity = m_dAmount = 0; }
    // Fills quantity and amount as stored and answers the row's direction (1 debit, -1
    // credit); 0 with both zero when the subject has no opening row.
    int Read(const QString& code, JetDb& db);
    // Appends one record per child (CZwSubt records of one level, in list order) holding
    // the signed sum of the opening rows of that child and the codes below it. A row goes
    // to the first child whose code it equals or continues with "-". Children without
    // auxiliary accounting (FZ "0") get quantity 0.
    static void SumChildren(const QString& parent, const CVkDataArray& children, QList<CZwOpenBal>& balances,
                            JetDb& db, int ledger = 1);
    // Replaces the opening row of the subject (and removes its parent's) in one
    // transaction; nothing is written below 0.0001 in all. False when the accounting
    // calendar gives no first day of the year.
    // Nothing is written, and the answer is false, once month 1 of the ledger is closed.
    bool Save(const QString& code, int direction, double quantity, double amount, JetDb& db) const;

    // The side a subject's opening balance is proposed on, 1 debit or -1 credit: the side of
    // its opening row; else a split subject's 余额方向 (DLF 1 or -1 where OP is "a"; elsewhere
    // DLF is only the side of a multi-column page's column, and the 属性 dialog writes -1 for
    // any subject saved without 借方栏); else, for a ledger subject, the side of its class, read
    // from the first digit of its code (liabilities, equity and revenues credit, the rest debit).
    static int ProposedSide(const QString& code, JetDb& db, int ledger = 1);

    // Opening balances are month-1 figures: once the ledger's month 1 is closed they stay
    // as they are. Read from the file, since another operator may close the month.
    static bool IsClosed(JetDb& db, int ledger = 1);
    static QString ClosedMessage();

    std::int32_t m_nLedger = 1;
    double m_dQuantity = 0;  // quantity, or the foreign amount of a foreign-currency subject
    double m_dAmount = 0;    // the base-currency amount

private:
    QString Table() const;
};
using CZwOpenBalArray = QList<CZwOpenBal>;
