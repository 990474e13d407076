#pragma once

#include <QString>
#include <QStringList>

class JetDb;

// One fixed-asset card (a row of AST, keyed by the asset's lowest-level subject) with the
// full names of its three subjects and two figures from the ledger: the cost is the debit
// balance of the card subject over every reviewed line of the year, opening rows included;
// the accumulated depreciation is the card's own part of MO's reviewed balance (CAstCharges),
// never the part other cards on MO hold.
class CAstCard {
public:
    CAstCard() { Clear(); }

    void Clear();
    // Methods equal, the nine numbers within 0.000001, the thirteen texts identical.
    bool IsEqual(const CAstCard& other) const;

    // Clears, then reads the card of `code`; false (cleared) when there is none.
    bool Load(bool withLedgerFigures, const QString& code, JetDb& db);
    // The three subjects' full names and the two ledger figures of the card's codes, read afresh.
    void LoadLedgerFigures(JetDb& db);
    // The cards below the group subject (all cards for an empty group), by code, with the
    // subjects' own names (empty when the subject is missing). Returns their number.
    static int ListCodes(const QString& group, QStringList& codes, QStringList& names, JetDb& db);
    // Engine errors are raised, not caught.
    static void Delete(const QString& code, JetDb& db);
    void Insert(JetDb& db) const;
    // Replaces the stored card of this code in one transaction: a failed insert keeps the old card.
    void Save(JetDb& db) const;

    int K;  // method 0 to 3
    double uy, nu, mmy, Amy, zy, zt, my;
    QString KNO, ggtz, cfdd, sybm, dw, MO, ZO, BT, gb, bz;
    QString m_strSubjectName, m_strDepreciationName, m_strExpenseName;  // full names of KNO, MO, ZO
    double m_dCost, m_dDepreciation;

private:
    double OwnDepreciation(JetDb& db) const;
};

// A text's integer value as the card's method: 0 when it is not a number.
int AstMethodOf(const QString& text);
// The full name of a ledger subject (its ancestors' names and its own, joined by "/");
// empty when there is no such subject.
QString AstSubjectFullName(JetDb& db, const QString& code);
// Whether the code names exactly one subject among itself and its descendants: an existing
// lowest-level subject.
bool AstIsLowestSubject(JetDb& db, const QString& code);
