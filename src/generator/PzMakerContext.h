#pragma once

#include "generator/InvOptions.h"
#include "voucher/ZwCerDir.h"

#include <QList>
#include <QString>

class CPzMaker;
class JetDb;

// One source row of a run, whatever it came from: a document line, a settlement line or a
// cost-sheet row. `number` is the document or settlement it belongs to.
struct CPzMakerRow {
    QString number, warehouse, goods, partner, account;
    int F = 0;
    double My = 0.0, Mys = 0.0, Tax = 0.0;
    double Nu = 0.0;  // the quantity of goods, where the row has one
};
using CPzMakerRowArray = QList<CPzMakerRow>;

// One generation run on the open source file: the operator picks documents, settlements or
// a cost month of the kind in use; the picked rows are summed per associated ledger subject
// and side. Lives for one command.
class CPzMakerContext {
public:
    CPzMakerContext(CPzMaker& maker, JetDb& source);

    // Picks, then builds. False when a pick was cancelled or the lines cannot be built (the
    // message was shown); after true m_strList and m_lines are the result.
    bool Run();
    // Builds the lines of the kind in use from m_strList (what a pick leaves). False, after
    // a message, when a source row matches no association or a cost month has no rows.
    bool BuildLines();

    bool PickDocuments();
    bool PickSettlements();
    bool PickCostMonth();
    void CollectDocumentRows(CPzMakerRowArray& rows);
    void CollectSettlementRows(CPzMakerRowArray& rows);
    void CollectCostRows(CPzMakerRowArray& rows);
    // One side of the voucher: a line per association row of the category, in subject order.
    void AddLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary);
    void AddSettlementLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary);
    void AddCostLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary);
    // Drops lines of at most 0.00001, then folds lines of equal subject and side into the first.
    void CompactLines();
    // A quantity is kept only on a subject kept by quantity (a foreign-currency subject's
    // second figure is no quantity); the lines on such subjects left without one are named.
    void KeepQuantitiesOfQuantitySubjects();
    // The accounting month 0..13 of a yyyymmdd date in the source file's calendar.
    int PeriodOfDate(const QString& date);
    // What the operator is to know of the voucher's date once the lines are in: the picked
    // sources (documents, settlements, the cost month) of another month than the voucher date's
    // named with their dates; "" when every one is of the voucher's month, or no date is known.
    // The voucher keeps its own date: the lines carry none.
    QString DateNotice();

    // The date of the voucher the lines go into (yyyymmdd), "" when it has none yet: a
    // directory without stored filters opens on its month.
    QString m_strVoucherDate;

    CPzMaker& m_maker;
    JetDb& m_source;
    QString m_strList;
    CZwP0Array m_lines;
    int m_nSubKind = 0;
    CInvOptions m_options;
    // Rows that matched no association, as shown to the operator.
    QStringList m_unmatched;
    // Lines on a quantity subject without a quantity, as shown to the operator.
    QStringList m_withoutQuantity;

private:
    enum class Builder { Documents, Settlements, Cost };
    void Build(Builder builder, const CPzMakerRowArray& rows, int sign, int category, const QString& summary);
    QString DefaultMonth();
    // The voucher's month as two digits ("01".."12"), "" without a voucher date in the year.
    QString VoucherMonth();
    void SavePickSettings(int csn, const QStringList& items);
    int Kind() const;
};
