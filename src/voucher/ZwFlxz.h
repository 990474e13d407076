#pragma once

#include <QList>
#include <QString>
#include <utility>

class CZwP0Array;
class JetDb;

// Subject-code pattern lists of one booking direction: (debit patterns, credit patterns),
// each a ";"-separated list.
using EntryPatternPair = std::pair<QString, QString>;

// One entry type (a Flxz row): a kind of booking named by its debit and credit subject
// patterns, with its rule in its own direction (Use0: 0 forbidden, 1 allowed as a clean
// booking) and reversed (Use1: the same, 2 no rule).
class CZwFlxz {
public:
    bool Load(const QString& code, JetDb& db);
    // Add or change the type; a code that another type has is refused with its message.
    bool Insert(JetDb& db);
    bool Update(const QString& oldCode, JetDb& db);
    static bool Delete(const QString& code, JetDb& db);

    // How the voucher's lines meet the booking: 0 when the debit or the credit side has no
    // matching line, 2 when both sides also hold other lines, else 1 with the matched amount
    // of the side that holds other lines (the debit side's when neither does). Lines below
    // 0.00001 do not count.
    static int MatchVoucher(const QString& debitPatterns, const QString& creditPatterns, const CZwP0Array& lines,
                            double& matchedAmount);
    // Checks the lines against every entry type in code order; false at the first type
    // they break, whose values this record then takes.
    bool CheckVoucher(const CZwP0Array& lines, JetDb& db);
    // Whether the lines break this type's rules (its own direction, then the reversed one).
    bool IsViolatedBy(const CZwP0Array& lines) const;

    QString KNO;
    QString NA;
    QString KNOJ;
    QString KNOD;
    int Use0 = 1;
    int Use1 = 1;
};

class CZwFlxzArray : public QList<CZwFlxz> {
public:
    // Appends the types that meet the condition (a whole Where clause, or empty) in code
    // order; returns the number read.
    static int LoadAll(CZwFlxzArray& types, JetDb& db, const QString& condition);
};

// True when the code matches one of the ";"-separated patterns, or lies below a code that
// does.
bool MatchesEntryPatterns(const QString& code, const QString& patterns);
// True when every debit pattern of `first` meets one of `second`'s and every credit pattern
// likewise; an empty list is one empty pattern.
bool EntryPatternsOverlap(const EntryPatternPair& first, const EntryPatternPair& second);
// False, with the indexes of the first pair found, when two types allow overlapping clean
// bookings (a direction whose rule is 1 overlapping another's).
bool CheckEntryTypesUnique(const CZwFlxzArray& types, int& first, int& second);
// The code after the largest, four digits ("0001" for none).
QString NextEntryTypeCode(JetDb& db);
