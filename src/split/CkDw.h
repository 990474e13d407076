#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;
class CCkDw;

using CCkDwArray = QList<CCkDw>;

// One unit or department of CKDW: its code (decimal digits written to the unit code length
// of the code structure), name and the folder of its own account set. The only writer of
// CKDW. Each change runs in one transaction with what it recodes in PM, so a refusal or an
// engine error leaves both tables as they were; engine errors reach the caller. Codes, names
// and folders enter SQL as bound values.
class CCkDw {
public:
    CCkDw() = default;
    CCkDw(const QString& code, const QString& name = QString(), const QString& path = QString())
        : KNO(code), NA(name), Path(path)
    {
    }
    virtual ~CCkDw() = default;

    void Clear();

    // The highest numeric code + 1 (1 for no unit) written to the unit code length; "" when
    // that number no longer fits the length. The record is not changed.
    QString NextCode(JetDb& db) const;
    // Appends the units the WHERE text selects (with its bound values; empty: every unit) in
    // code order and returns the array's size; the record holds the last unit read.
    int LoadList(CCkDwArray& list, JetDb& db, const QString& where = QString(), const QStringList& whereValues = {});
    // True and the record filled when the code exists (the code kept as passed); false and
    // the record unchanged when not.
    bool Load(const QString& code, JetDb& db);
    // 1 when inserted; 0 after "该代码已被使用！" when the code is taken.
    int Insert(JetDb& db);
    // Rewrites the unit of the old code with this record; a new code recodes DW of every own
    // and reported-in split line with it. 0 after "目标代码已存在！" when the new code belongs to
    // another unit or the old code is gone.
    int Modify(const QString& oldCode, JetDb& db);
    // Deletes the unit of the code; 0 after "此单位已被引用！" when a split line names it.
    int Delete(const QString& code, JetDb& db);
    // Recodes every unit and every DW of PM from the old to the new length, both in one
    // transaction (a caller that stores the new length in the code structure opens its own
    // transaction around both). 0 after "单位或部门代码的长度过小！" when the greatest code has
    // more digits than the new length.
    static int ChangeCodeLength(int oldLength, int newLength, JetDb& db);
    // 0 no unit, 2 more than one (record unchanged), 1 exactly one, now in the record.
    int LoadSingleUnit(JetDb& db);

    // --- unit sums and reported-in data (CkReported.cpp) ---
    // Appends every unit and sets `amounts` to each unit's own opening balance of the subject
    // (debit positive), counting only lines whose projects equal the non-empty codes given.
    // Returns the array's size, 0 when there is no unit.
    static int GetOpeningByUnit(const QString& subject, const QString& first, const QString& second, JetDb& db,
                                CCkDwArray& units, QList<double>& amounts);
    // Appends every unit; `reported` is 1 where the unit has reported-in lines of the month.
    static int GetReportedUnits(JetDb& db, const QString& month, CCkDwArray& units, QList<int>& reported);

    QString KNO;
    QString NA;
    QString Path;
};
