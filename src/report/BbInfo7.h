#pragma once

#include "platform/db/JetValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The longest sub-table number a report may have.
inline constexpr int kMaxSubNumber = 15;

class JetDb;
class QWidget;

// One entry of the report catalogue (bbInfo7): a report (empty sub-table number) or one of
// its sub-tables (levels of decimal numbers joined by "\", at most 15 characters). A report's
// rows in bbInfo to bbInfo7 and its variables (VKVAR, module 3) move and go together; a
// sub-table's entry and cell texts (bbInfo6) move and go with it and its children. Every
// change runs in one transaction: a refusal leaves every table as it was.
class CBbInfo7 {
public:
    CBbInfo7() = default;
    CBbInfo7(std::int32_t number, const QString& subNumber, const QString& name, const QString& reportingNumber)
        : nNo(number), sSubNo(subNumber), sNa(name), srptNo(reportingNumber) {}
    virtual ~CBbInfo7() = default;
    CBbInfo7(const CBbInfo7&) = default;
    CBbInfo7& operator=(const CBbInfo7&) = default;
    bool operator==(const CBbInfo7& other) const
    {
        return nNo == other.nNo && sSubNo == other.sSubNo && sNa == other.sNa && srptNo == other.srptNo;
    }

    void Clear();
    // The entry of (number, sub-table number); false leaves this entry as it was.
    bool Load(std::int32_t number, const QString& subNumber, JetDb& db);
    // Appends the entries that a WHERE/ORDER BY text selects (its values bound as `?`);
    // returns the list's new size.
    static int LoadList(const QString& whereAndOrder, const JetValues& values, QList<CBbInfo7>& list, JetDb& db);
    // The index of the first entry of that number and sub-table number, copied here; -1.
    int FindIn(std::int32_t number, const QString& subNumber, const QList<CBbInfo7>& list);
    // Gives the entry `old` describes this entry's number, sub-table number, name and
    // reporting number, across all report tables. False after "该报表已存在！",
    // "该子表已存在！" or "修改成目标表号后表号超长！", or without a message for a change of kind.
    bool Update(const CBbInfo7& old, JetDb& db, QWidget* parent = nullptr) const;
    // A report with all its rows and variables, or a sub-table with its children.
    static void Delete(std::int32_t number, const QString& subNumber, JetDb& db);
    // Copies a report with its sub-tables into target (which may be the source): under its
    // own number when the target has none of it, else under the next free number and named
    // "复件_" once. False when the source has no such report.
    static bool CopyReport(std::int32_t sourceNumber, std::int32_t& newNumber, JetDb& target, JetDb& source);
    // Copies the catalogue entries below a report or sub-table of the source to below a
    // report or sub-table of the target (no cell texts); entries whose number would pass 15
    // characters are skipped, entries the target has get the names only.
    static bool CopySubTables(std::int32_t sourceNumber, const QString& sourceSubNumber, std::int32_t targetNumber,
                              const QString& targetSubNumber, JetDb& target, JetDb& source);

    std::int32_t nNo = 0;
    QString sSubNo;
    QString sNa;
    QString srptNo;
};

// Whether bbInfo6 holds texts of that report.
bool HasSubTableData(std::int32_t number, JetDb& db);
// A key "number\sub-table number": the number (0 when not a number) and the rest; an empty
// key gives -1 and "".
void SplitReportKey(const QString& key, std::int32_t& number, QString& subNumber);
// The number and each level of the sub-table number, as the catalogue tree remembers an
// item; empty for a negative number.
void SplitSubTableNumber(QStringList& parts, std::int32_t number, const QString& subNumber);
