#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "split/CkPm.h"

class JetDb;

// Reported-in split data: the lines a superior account set holds for its units (PM rows with
// JC "1" and the unit's code in DW), read from a unit's own year file or from an exchange
// file. Every replacement of a unit's lines runs in one transaction after every incoming row
// was read and checked, so a refusal or an engine error keeps the lines the unit had.

// Whether a text is an accounting month "01".."12".
bool IsReportMonth(const QString& tt);

// Whether a line may be stored: TT a month "01".."12", F 1 or -1, finite numbers, Cer empty
// or "0000", texts within their PM columns.
bool IsValidReportedLine(const CCkPm& line);

// Replaces the unit's reported-in lines of the months up to `upToMonth` ("" every month) by
// `lines` (totals as CCkPm::LoadTotals gives them), in one transaction: each written with JC
// "1", DW the unit, MK "4", RN 1, 2 ... in order, MRY "<unit name><month>月报表数据", T the first day of its month for an opening total
// and the last day for a voucher total, by this file's calendar. Lines whose amount and
// quantity are both within 1e-6 of zero are not written. Returns the number written.
int ReplaceReportedLines(JetDb& db, const QString& unitCode, const QString& unitName, const QString& upToMonth,
                         CCkPmArray lines);

// Deletes the reported-in lines of the units, of one month or ("" ) of every month.
void DeleteReportedData(JetDb& db, const QString& month, const QStringList& codes);

// Opens a unit's year file read-only: "文件“%s”不存在！" when the path is missing or a folder,
// "打开数据文件“%s”失败！" when the engine refuses it. 1 or 0.
int OpenUnitDatabase(const QString& path, JetDb& unitDb);

// The folder a unit's location names: relative locations from the year file's folder, "\"
// read as "/", one trailing separator dropped. "" for an empty location.
QString ResolveUnitFolder(JetDb& db, const QString& location);

// The year file a unit's location names: the location taken relative to the folder of the
// open year file, "\" read as "/", one trailing separator dropped, then the open year file's
// own name (the same year). "" for an empty location.
QString UnitYearFilePath(JetDb& db, const QString& location);

// Replaces the unit's reported-in lines of every month by the reviewed totals of its own
// year file (own and reported-in lines up to month 12). Nothing happens for an empty
// location; a missing or unreadable file says so and keeps the old lines. True when the
// lines were replaced.
bool ImportReportedData(JetDb& db, const QString& unitCode, const QString& unitName, const QString& location);

// The distinct non-empty values of a column, right-trimmed, appended after emptying `codes`.
int LoadDistinctCodes(const QString& table, const QString& column, QStringList& codes, JetDb& db);

// Whether every used code is defined and of the lowest level among the defined ones; the
// offending codes are listed in `out`, each followed by a tab, every fourth by a line break.
// project 0: subject codes (levels joined by "-"); 1: project codes (listed as the category
// digit, "-" and the rest).
int FindUndefinedCodes(const QStringList& used, const QStringList& defined, QString& out, int project);
