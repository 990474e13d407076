#pragma once

#include <QList>
#include <QString>

class JetDb;

// Entry templates: numbered recipes for the lines of a voucher (AUTDIR) and their lines
// (AUTCER), whose formulas the template run evaluates against the ledger.
//
// Numbers travel as decimal texts; every operation reads them as integers and binds them, so
// a text that is not a number from 1 up finds nothing and is refused by the writers.

class CZwAutDir;
class CZwAutCer;

class CZwAutDirArray : public QList<CZwAutDir> {
public:
    int Add(const CZwAutDir& record);
};

class CZwAutCerArray : public QList<CZwAutCer> {
public:
    int Add(const CZwAutCer& line);
    // Appends the lines of template N in RN order; an empty or invalid number reads nothing.
    // Returns the number of lines read.
    static int LoadTemplate(const QString& N, CZwAutCerArray& lines, JetDb& db);
};

// One template: its number, name and fetch flag (0 to 9).
class CZwAutDir {
public:
    CZwAutDir() { Clear(); }
    void Clear();
    bool operator==(const CZwAutDir& other) const = default;

    // Reads template N into this record and returns its name; an absent template returns ""
    // and leaves the record as it was.
    QString Load(const QString& N, JetDb& db);
    // Appends every template in number order; returns the array's size.
    static int LoadAll(CZwAutDirArray& records, JetDb& db);
    // The index of the first record numbered N, 0 when none is.
    static int FindIndex(const QString& N, const CZwAutDirArray& records);
    // The highest number plus 1 (1 for an empty table).
    static int NextNumber(JetDb& db);

    // Adds this template; false, nothing written, when the number is taken or not a number.
    bool Insert(JetDb& db) const;
    // Rewrites template oldN as this record; a new number moves the template's lines with it,
    // in the same transaction. False, nothing changed, when the new number is taken.
    bool Update(const QString& oldN, JetDb& db) const;
    // Removes template N and its lines, both or neither.
    static void Delete(const QString& N, JetDb& db);
    // Copies template N with its lines from `source` into `target`: all or nothing. A number
    // the target already has is skipped with its lines (false).
    static bool CopyFrom(const QString& N, JetDb& target, JetDb& source);

    QString N;
    QString NA;
    int bz = 0;
};

// One template line. The stored F packs the direction and the sub-subject choice:
// F = direction * (choice + 1), so 1, 2, -1 or -2.
class CZwAutCer {
public:
    CZwAutCer() { Clear(); }
    // Texts empty, debit, all sub-subjects.
    void Clear();
    bool operator==(const CZwAutCer& other) const = default;

    // The stored F of this line.
    int StoredF() const { return direction * (choice + 1); }

    // Adds the line to template N; false, nothing written, when the line number is taken in
    // that template or a number is not one.
    static bool Insert(const QString& N, const CZwAutCer& line, JetDb& db);
    // Rewrites line oldRN of template N; false, nothing changed, when the new number is taken.
    static bool Update(const QString& N, const QString& oldRN, const CZwAutCer& line, JetDb& db);
    static void Delete(const QString& N, const QString& RN, JetDb& db);
    // The index of the first line numbered RN, 0 when none is.
    static int FindIndex(const QString& RN, const CZwAutCerArray& lines);
    // The highest line number of template N plus 1 (1 without lines).
    static int NextLineNumber(const QString& N, JetDb& db);
    // Copies line RN of template sourceN in `source` into template targetN of `target` under
    // the same line number; false when there is no such line or the number is taken.
    static bool CopyLine(const QString& targetN, JetDb& target, const QString& sourceN, const QString& RN,
                         JetDb& source);

    QString RN;
    QString MRY;    // summary formula
    QString KNO;    // subject pattern
    int direction;  // +1 debit, -1 credit
    int choice;     // 0 all sub-subjects, 1 sub-subjects in use
    QString FML;    // amount formula
    QString FMLNU;  // quantity or foreign amount formula
};

// A template or line number text as a bound value: its integer when it is all digits and
// from 1 up to the 32-bit limit, else -1.
long TemplateNumberValue(const QString& text);
