#pragma once

#include "books/ZwBookRow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class JetDb;
class CZwQtyBookRow;
class CZwAutCer;
class CZwAutCerArray;
class CZwSubt;
class CCaculateChild;
class VK_Dbset;
class CCkPm;

using CCkPmArray = QList<CCkPm>;
// The first and second project codes (KNO0, KNO1 of PM), in that order.
using CCkProjects = std::array<QString, 2>;
// The account patterns of a template line: subject, first project, second project, unit.
using CCkPatterns = std::array<QString, 4>;
// Per voucher line made from a template: the position of its first split line and their number.
using CCkExpandIndex = QList<std::pair<int, int>>;

// One split line of PM: a line attached to a voucher line of a split subject, an opening
// balance (empty Cer, month "01") or a total reported in from a subordinate unit. The record
// holds neither RN nor JC: both are given when lines are written. The store operations
// write inside the caller's transaction unless they say otherwise; engine errors reach the
// caller. Every value enters SQL bound or quoted.
class CCkPm {
public:
    CCkPm() = default;
    virtual ~CCkPm() = default;

    void Clear();

    // --- reading ---
    // Fills the record from the current row of a line query (the columns of LoadList).
    void ReadRow(const VK_Dbset& row);
    // Appends the lines the WHERE text selects (with its bound values) in the order given
    // (an ORDER BY list without the words) and returns the array's size. The array is not
    // emptied; the record holds the last line read.
    int LoadList(const QString& where, const QString& orderBy, CCkPmArray& list, JetDb& db,
                 const QStringList& whereValues = {});
    // Appends the reviewed totals up to a month (JC filter: 0 own, 1 reported in, negative
    // both), one per direction, month, kind (opening: Cer "", voucher lines: Cer "0000"),
    // subject, projects and bz, with the group's amount and quantity. Returns the size.
    int LoadTotals(int jc, const QString& lastMonth, CCkPmArray& list, JetDb& db);
    // The split lines of one voucher in RN order; returns the array's size.
    int LoadVoucherLines(CCkPmArray& list, const QString& month, const QString& number, JetDb& db);

    // --- writing ---
    // Writes the record as one row (MY to 2, NU to 4 decimals) unless both are within 1e-6
    // of 0. True when a row was written.
    bool Insert(int jc, int rn, JetDb& db) const;
    // Writes the lines in order, numbering the written ones 1, 2, ... without gaps; deletes
    // nothing and opens no transaction. Returns the number written.
    static int InsertList(int jc, const CCkPmArray& lines, JetDb& db);
    // Replaces the own opening balance of the record's subject, projects and unit (KNO, KNO0,
    // KNO1, DW, F, MY, NU set by the caller) and sets the subject's opening line of the ledger
    // to the sum of its own opening lines. Everything is checked before anything is written,
    // then all is written in one transaction. False after the refusal's message.
    bool SaveOpening(JetDb& db);
    // The stored own opening balance of the record's subject, projects and unit (0 and 0 when
    // there is none).
    void GetOpening(double& amount, double& quantity, JetDb& db) const;

    // --- the split ledger (CkLedgerQuery.cpp): own lines only, reported-in ones never ---
    // "Where JC='0' And KNO=subject", each non-empty project code and the unit code as a
    // prefix, and reviewed lines only unless unreviewed ones are included. Values quoted.
    static QString BuildCondition(const QString& subject, const CCkProjects& projects, const QString& unit,
                                  int includeUnreviewed);
    // The detail book from the first to the last month ("01".."12"): the opening row (lines
    // before the first month and opening lines), each line, "  本 月 合 计" after a month of
    // two lines or more, "  本 年 累 计" after every month closed but the first. Appended;
    // returns the array's size.
    static int LoadAmountBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                              int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                              QList<CZwBookRow>& rows, JetDb& db);
    // The book by month: the opening row, then "本  月  合  计" of every month with lines and
    // "本  年  累  计" after every month but the first listed.
    static int LoadMonthlyBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                               int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                               QList<CZwBookRow>& rows, JetDb& db);
    // The detail book with quantities beside the amounts.
    static int LoadQtyBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                           int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                           QList<CZwQtyBookRow>& rows, JetDb& db);

    // --- the split balance and turnover table (CkBalanceSums.cpp) ---
    // Fills the six sums (ZwBalanceSum order) of every listed code from one grouped query
    // over the own lines of the subject: grouped by first project (0), second project (1) or
    // unit (2), each group added to every listed code it begins with, turnover counting the
    // voucher lines from the first date on and the closing balance every line up to the last
    // date. Quantities enter a code only when the quantity flag is set and the grouping is
    // not the quantity dimension, or when the group is the code itself; the flag comes back
    // 0 when it was the quantity dimension and no group was a listed code. Codes with a zero
    // closing balance, then with zero turnover, leave codes, names and sums when asked;
    // project codes come back without their category digit. Returns the codes left.
    static int LoadBalanceSums(int includeUnreviewed, int dropZeroBalance, int dropZeroTurnover, const QString& subject,
                               const CCkProjects& projects, const QString& unit, const QString& firstDate,
                               const QString& lastDate, JetDb& db, int grouping, int quantityDimension,
                               int& quantityFlag, QStringList& codes, QStringList& names, CZwBalanceSums& sums);

    // --- entry templates (CkTemplate.cpp) ---
    // The voucher lines of one template line: every lowest-level subject its subject pattern
    // selects (from the chart, or from the reviewed lines when the line takes the
    // sub-subjects in use) whose use is plain ("0") or split ("a"), each with its split
    // lines "subject\project\project\unit" and an index entry. The first pattern ends as
    // the last code taken. Returns the number of codes the pattern selected, those left out
    // included; 0 for a blank or invalid pattern.
    static int ExpandTemplateLine(CZwAutCerArray& lines, CZwAutCerArray& splitLines, CCkExpandIndex& index,
                                  CCkPatterns& patterns, CZwAutCer line, CCaculateChild& evaluator, JetDb& db);
    // Every combination of the lowest-level projects and the units the patterns select, for
    // the dimensions the subject is split by. Returns the number appended.
    static int ExpandFromLists(CZwAutCerArray& splitLines, CZwSubt subject, const CCkPatterns& patterns,
                               CZwAutCer line, CCaculateChild& evaluator, JetDb& db);
    // The combinations the subject's reviewed own lines use. Returns the number appended.
    static int ExpandFromEntries(CZwAutCerArray& splitLines, CZwSubt subject, const CCkPatterns& patterns,
                                 CZwAutCer line, CCaculateChild& evaluator, JetDb& db);

    QString T;
    QString TT;
    QString Cer;
    QString Mry;
    QString KNO;
    CCkProjects KNOx;  // KNOx[0] is column KNO0 (first project), KNOx[1] column KNO1
    QString DW;
    QString Opno;
    QString LY;
    QString bz;
    int F = 0;
    double MY = 0.0;
    double NU = 0.0;
    int Mk = 0;
};
