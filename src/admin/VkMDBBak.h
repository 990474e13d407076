#pragma once

#include "data/TableCopy.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class JetDb;
class JetFileHold;
class QFile;
class QWidget;
class CVkArchiveReader;
class CVkArchiveWriter;

// The backup set: a whole database as one sequential file, and such a file turned back into
// the database. The same format serves the year file's backup, the form-template exchange
// and the report data exchange, so sets written by earlier versions of the program restore.
//
// Layout (little-endian; "string" is a length prefix, one byte below 255, else 0xFF and a
// 16-bit length, else 0xFF 0xFFFF and a 32-bit length, followed by the GB18030 bytes):
//   string signature (02 03 06 04 08 1B 15 10 07), string source path, int32 product (6),
//   int32 year, string unit, string operator "name(code)", string time, int32 table count,
//   then per table: string "TABLE(long columns,double columns,text columns)", int32 field
//   count, int32 long count, int32 double count, int32 text count, int32 row count, and the
//   rows, each its longs (int32), doubles (IEEE 754) and texts (string) in descriptor order.
// Whole numbers of every width and yes/no go with the longs, single, double and currency
// numbers with the doubles, texts, memos and dates with the texts (a number kept in a date
// column as its text).
// A Null long is carried as 1246576928, a Null double as -9.123e19 (what the earlier
// recordsets gave for Null), a Null text as an empty text in the prefix's long form (0xFF
// 0x0000, "" to any other reader); all come back as Null.
// The first block, "[TableDefinitions](KIND,TYPE,SIZE,TBL,NAME,FIELDS)", gives every table's
// fields in order (KIND 0, the field's type and text width) and indexes (KIND 1, or 2 for a
// unique one, FIELDS their fields joined by ","): a restore makes from it a table or field the
// database it builds lacks. A set without it (an earlier program's) makes such a table from
// its descriptor (whole numbers, doubles, memos).
class CVkMDBBak {
public:
    // The product number of this suite's sets.
    static constexpr std::int32_t kProductNo = 6;
    static constexpr std::int32_t kNullLong = 1246576928;
    static constexpr double kNullDouble = -9.123e19;

    // For the dynamic creation of the framework: no database.
    CVkMDBBak();
    // For that database; year, unit and operator come from the open year file, whatever
    // database is given, and the time is now.
    explicit CVkMDBBak(JetDb* database);
    virtual ~CVkMDBBak();
    CVkMDBBak(const CVkMDBBak&) = delete;
    CVkMDBBak& operator=(const CVkMDBBak&) = delete;

    // Writes the set of the database to the file. The file takes its name only when the set
    // is complete; a failure has shown its message and leaves nothing under the name (an
    // earlier file of that name stays as it was). The set is read in one transaction, so its
    // tables agree with each other and each count is the number of rows that follow.
    bool Backup(const QString& fileName, QWidget* parent = nullptr);
    // Reads the file in a mode: 0 probe (begins with the signature), 1 header (signature,
    // product and year checked; the members then describe the set), 2 restore with those
    // checks and the table-count question, 3 restore without checks. A restore builds the
    // whole database anew beside the file and puts it in the file's place only when every
    // table went in; until then the database stays open and untouched.
    bool Restore(const QString& fileName, int mode, QWidget* parent = nullptr);

    // The tables a set carries, in order: the ordinary tables as the engine lists them, with
    // "SysTab", "SysCsTab" and "VkReportSQL" (when present, any letter case) first.
    QStringList GetTableList();
    // Whether the last restore replaced the database file.
    bool WasReplaced() const { return m_bReplaced; }
    // Whether the last restore ended at the operator's 否 (nothing failed).
    bool WasDeclined() const { return m_bDeclined; }
    // Empty when the file holds a whole set: a header, and every block's rows to the last
    // byte; else why not, in the operator's words.
    static QString CheckWholeSet(const QString& fileName);

    // What makes the tables of the new database in a restore: the application's year-file
    // tables unless set (form-template and report exchanges make their own).
    std::function<void(JetDb&)> m_createTables;
    // Asked with the path of the complete new database of a restore before it goes in; false
    // ends the restore with the file as it was (WasDeclined).
    std::function<bool(const QString&)> m_confirm;
    // The caller's hold of the database's file, when the restore is one step of a longer
    // work on the file alone (the restore dialog's, with its question): the restore runs
    // under it instead of a hold of its own, and afterwards it holds the file under the name.
    JetFileHold* m_pHold = nullptr;

    QString m_strSignature;
    QString m_strReadSignature;
    QString m_strSourcePath;
    std::int32_t m_nProduct = kProductNo;
    std::int32_t m_nYear = 0;
    QString m_strUnit;
    QString m_strOperator;
    QString m_strTime;
    JetDb* m_pDatabase = nullptr;

protected:
    void WriteSet(CVkArchiveWriter& out);
    void WriteDefinitions(CVkArchiveWriter& out, const QStringList& tables);
    void WriteTable(CVkArchiveWriter& out, const QString& table);
    bool ReadSet(CVkArchiveReader& in, int mode);
    // Reads the definitions block when the set begins with one; true when it did.
    bool ReadDefinitions(CVkArchiveReader& in);
    bool ReadTable(CVkArchiveReader& in, JetDb& target);

private:
    bool OpenSet(QFile& file, const QString& fileName);
    bool Probe(const QString& fileName);
    bool BuildReplacement(CVkArchiveReader& in, int tableCount);
    int CountOrdinaryTables();

    QWidget* m_pParent = nullptr;
    std::int32_t m_nOpenYear = 0;
    bool m_bReplaced = false;
    bool m_bDeclined = false;
    QString m_strTempPath;
    // The set's table definitions, by table name in upper case.
    QMap<QString, TableDefinition> m_definitions;
};
