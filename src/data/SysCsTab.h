#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class JetDb;
class CSysCsTab;

using CSysCsTabArray = QList<CSysCsTab>;

// One row of the settings table SysCsTab (settings number, sub-number, name, value) and the
// accessor through which the year file's, the personal settings database's and an exchange
// file's settings are read and written. The database the record is bound to is the default
// of every operation; an operation's own database argument overrides it; with neither the
// reads give their "no database" results and the writes do nothing. Engine errors are not
// caught here. Texts enter the statements quoted, so a value may hold a "'".
class CSysCsTab {
public:
    CSysCsTab() = default;
    explicit CSysCsTab(JetDb* database) : m_pDatabase(database) {}
    // Copies take the four values only: a copy has no database, an assigned record keeps its own.
    CSysCsTab(const CSysCsTab& other) : Cs(other.Cs), CsN(other.CsN), CsNa(other.CsNa), CsVal(other.CsVal) {}
    CSysCsTab& operator=(const CSysCsTab& other)
    {
        CopyValues(other);
        return *this;
    }
    virtual ~CSysCsTab() = default;

    void CopyValues(const CSysCsTab& other);
    // Equal when the four values are; texts compared exactly; the database is not compared.
    bool operator==(const CSysCsTab& other) const;
    bool operator!=(const CSysCsTab& other) const { return !(*this == other); }

    void Set(std::int32_t cs, std::int32_t csn, const QString& csna, const QString& csval);
    void Clear();

    // Read from the record's own database only. The first row's value; "" for no row.
    QString GetValue(std::int32_t cs, std::int32_t csn);
    // -1.0 when the value is empty or absent; else the number at its start ("%lf"), 0.0
    // when it does not begin with one.
    double GetValueDouble(std::int32_t cs, std::int32_t csn);
    // A value list of the inventory file: as many entries as row (5, cs) says, "未定义" for
    // each entry without a row. Returns that count (0 and an empty list when not positive).
    int GetValueList(std::int32_t cs, QStringList& values);

    // 1 found (out holds the first row), 0 not found, -1 no database; out is cleared first.
    int Read(std::int32_t cs, std::int32_t csn, CSysCsTab& out, JetDb* database = nullptr);
    // The value of the first row with that name; "" for none; a text of the one character
    // U+00FF (what callers test for "no value") when there is no database.
    QString GetValueByName(std::int32_t cs, std::int32_t csn, const QString& csna, JetDb* database = nullptr);
    // Appends the rows of cs in CsN order (the appended records have no database); returns
    // how many, or -1 without a database.
    int ReadAll(std::int32_t cs, CSysCsTabArray& rows, JetDb* database = nullptr);

    // Inserts the record's values; the options go to the engine (dbFailOnError or 0).
    void Insert(CSysCsTab record, JetDb* database = nullptr, int options = 0);
    void InsertAll(const CSysCsTabArray& rows, JetDb* database = nullptr, int options = 0);
    void UpdateValue(std::int32_t cs, std::int32_t csn, const QString& value, JetDb* database = nullptr);
    void Delete(std::int32_t cs, std::int32_t csn, JetDb* database = nullptr);

    // Numbered lists: the texts of one list kept under (cs, csn) with the list number in
    // CsNa and each value prefixed by its position in three characters ("%3d"), so a list
    // reloads in the order it was saved (at most 1000 entries).
    int GetNumberedList(std::int32_t cs, std::int32_t csn, int list, QStringList& values, JetDb* database = nullptr);
    // Needs its database argument; the caller deletes the old list first.
    void SaveNumberedList(std::int32_t cs, std::int32_t csn, int list, const QStringList& values, JetDb* database);
    void DeleteNumberedList(std::int32_t cs, std::int32_t csn, int list, JetDb* database = nullptr);

    JetDb* m_pDatabase = nullptr;
    std::int32_t Cs = 0;
    std::int32_t CsN = 0;
    QString CsNa;
    QString CsVal;

private:
    JetDb* DatabaseOr(JetDb* database) const { return database ? database : m_pDatabase; }
};

// The number at the start of a text as "%lf" reads it (leading white space, sign, digits,
// point, exponent); 0.0 when there is none.
double ScanDecimalDouble(QStringView text);
