#pragma once

#include "formula/Caculate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

// The summary rows the project and unit detail table reads its formula cells from: one row
// per group of split lines (subject, first project, second project, unit, mark) with the
// group's right-trimmed texts and ten sums: 0 the amount balance at the end of the report
// month, 1 and 2 the debit and credit of the month's voucher lines, 3 and 4 the same up to the
// month, 5..9 the same five for quantities.
class CCkSummaryRows {
public:
    enum Field { Subject = 0, Project0 = 1, Project1 = 2, Unit = 3, Mark = 4 };
    enum { FieldCount = 5, SumCount = 10 };

    void Clear();
    // `sums` holds SumCount values. Appending drops the key index.
    void Append(const QString& subject, const QString& project0, const QString& project1, const QString& unit,
                const QString& mark, const double* sums);
    qsizetype Count() const { return m_texts[0].size(); }
    const QString& Text(int field, qsizetype row) const { return m_texts[size_t(field)][row]; }
    double Sum(int sum, qsizetype row) const { return m_sums[size_t(sum)][row]; }

    // Sorts the rows by each of the four keys, so that a cell reads only the rows of its path.
    // Call it once after the last Append; without it FindRows walks every row.
    void BuildIndex();
    bool IsIndexed() const { return m_indexed; }
    // The rows, in their order, whose text of `field` (Subject..Unit) equals `key`, or with
    // `prefix` begins with it.
    std::vector<qsizetype> FindRows(int field, const QString& key, bool prefix) const;
    // The rows, in their order, on a path of up to three keys: for each k with fields[k]
    // (Subject..Unit, -1 none) and a key, the row's text equals keys[k] (a project field: begins
    // with it). Indexed, only the rows of the narrowest key are read.
    std::vector<qsizetype> FindPath(const int fields[3], const QString keys[3]) const;
    // Orders rows by their subject text (rows of one subject keep their order).
    void SortBySubject(std::vector<qsizetype>& rows) const;
    // Appends the rows of `bySubject` (ordered by SortBySubject) whose subject is `code` or
    // one of its sub-codes ("code-...").
    void AppendSubjectRows(const std::vector<qsizetype>& bySubject, const QString& code,
                           std::vector<qsizetype>& out) const;

private:
    std::array<QStringList, FieldCount> m_texts;
    std::array<QList<double>, SumCount> m_sums;
    std::array<std::vector<qsizetype>, 4> m_order;  // row numbers sorted by each key text
    // Per key and row: the rank of the row's text among the key's distinct texts, so that
    // rows sort by integers (the texts repeat a few hundred times over many rows).
    std::array<std::vector<int>, 4> m_rank;
    bool m_indexed = false;
};

// What the formula functions read of the detail table: the row element at each nesting
// position (-1 none, 0 first project, 1 second project, 2 unit, 3 subject) and the money unit
// (0 分, 1 元, 2 百元, 3 千元, 4 万元, 5 百万元, 6 亿元).
struct CCkRptLayout {
    int nRowElement[3] = {0, 1, -1};
    int nMoneyUnit = 1;
};

// A value in a money unit: divided by the unit's divisor, two decimals for 分 and none for
// the others, trailing zeros dropped, zero as "", no thousands separator. An unknown unit
// counts as 元.
QString CkFormatMoney(double value, int moneyUnit);

// The evaluator of the detail table's number columns: "prg" reads a key of the current row,
// the balance and turnover family ("y", "yc", "fd", "nj", ... with optional mark digits)
// sums the summary rows on the row's path. Other names go to the base evaluator.
class CCkCaculate : public CCaculate {
public:
    bool EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type) override;
    // Shares the rows and the layout, copies the row keys.
    void CopyContextTo(CCaculate* child) override;
    std::unique_ptr<CCaculate> CreateInstance() const override;

    // Neither is owned; both must outlive the evaluations. Without a layout the functions fail.
    const CCkSummaryRows* m_pRows = nullptr;
    const CCkRptLayout* m_pDoc = nullptr;
    // The current grid row's hidden key cells, nesting positions 1..3 (empty beyond its depth).
    QStringList m_rowKeys;
    // The summary rows on the current row's path when the caller found them once for all the
    // row's cells (CCkSummaryRows::FindPath with the row keys); not owned. Null: each cell
    // finds them.
    const std::vector<qsizetype>* m_pPathRows = nullptr;
    // The same rows ordered by SortBySubject, when the caller has them: a subject given by
    // plain codes then reads only its own rows.
    const std::vector<qsizetype>* m_pPathRowsBySubject = nullptr;

    // The summary field a row element's key is compared with (-1 for none).
    static int FieldOfElement(int element);

private:
    bool PrgFunction(const QString& arguments, QString& result, int& type);
    bool SumFunction(const QString& name, const QString& arguments, QString& result, int& type);
    QString RowKey(int position) const;
    std::vector<qsizetype> RowsOnPath() const;
};
