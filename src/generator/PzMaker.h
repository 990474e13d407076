#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;
class JetError;

// A category under which a ledger subject is associated with codes of a data source: its
// name, the use mark it leaves in SUBT.OP and one caption per external code.
struct CPzMakerCategory {
    QString name;
    char mark = '0';
    QStringList captions;
};

// A data source of the generator: the file it reads (a pattern until it was opened, then the
// file's full path, "" after a failed open) and the table that identifies such a file.
struct CPzMakerSource {
    QString name;
    QString pattern;
    QString table;
    QList<CPzMakerCategory> categories;
};

// A kind of voucher the generator makes: which reference descriptor and source it uses.
struct CPzMakerKind {
    QString name;
    int descriptor = 0;
    int source = 0;
};

// Where a generated voucher is recorded in the source file: in table i its month goes to
// period field i and its number to number field i. The kind character is the voucher's LY.
struct CPzMakerRefDesc {
    int source = 0;
    char kind = '0';
    QStringList tables;
    QStringList periodFields;
    QStringList numberFields;
};

// An association row in memory: ZWNO, FNO1 .. FNO5.
using CPzMakerLink = QStringList;

// The voucher generator's definition: one data source (the inventory file), its eleven
// association categories, nine business kinds and seven reference descriptors, fixed in
// code; how the source file of the open year is found; and the association table
// PzMakerKno of the ledger year file. Built by each user for one occasion.
class CPzMaker {
public:
    CPzMaker();
    ~CPzMaker();

    // Remembers the ledger database and builds the tables; a source whose Cs 9130 row holds a
    // value takes it as its pattern. Must come first.
    void Load(JetDb& ledger);

    // The kind in use (Cs 9131 CsN 1), -1 when none is set.
    int GetCurrentIndex();
    // Reads the kind in use and opens its source file into db; shows why not and answers false.
    bool OpenCurrentSource(JetDb& db);
    // Finds the source file of the open year (title = the year, any letter case) with the
    // source's pattern, resolved against the year file's folder, and opens it read-write into
    // db (a temporary database when null), attached to host's connection when one is given.
    // False, with the path emptied, when it is missing, cannot be opened (an attach inside a
    // transaction cannot) or lacks the identifying table. Shows nothing; why a file it found
    // did not open is kept for SourceOpenMessage.
    bool OpenSourceFile(int source, JetDb* db, JetDb* host = nullptr);
    // The message of the last failed OpenSourceFile: `notFound` when no file was found (or it
    // lacks the identifying table), else "打开关联数据文件失败！" with the file and the cause
    // (busy, damaged, no database, kept with a write-ahead log, or the engine's words).
    QString SourceOpenMessage(const QString& notFound) const;
    // An empty association code matches every code; otherwise the code equals it or begins
    // with it followed by the separator (case-sensitive: 01 covers 01-003, not 013).
    static bool MatchCode(const QString& code, const QString& linkCode, const QString& separator = QStringLiteral("-"));

    // Associations of the ledger database.
    int LoadLinks(int fn, int rn, QList<CPzMakerLink>& rows);
    bool InsertLink(int fn, int rn, const CPzMakerLink& row);
    bool UpdateLink(int fn, int rn, const CPzMakerLink& oldRow, const CPzMakerLink& newRow);
    void DeleteLink(int fn, int rn, const CPzMakerLink& row);
    // The query listing every external-code tuple of a category in the source file ("" for
    // an unknown category).
    static QString ListSourceCodes(int rn);
    bool SourceCodeExists(int fn, int rn, int position, const QString& code, JetDb& source);
    // Whether the category's associations cover every lowest item of the source file;
    // shows the result either way.
    bool CheckCompleteness(int fn, int rn, JetDb& source);
    // The one-value query, on the source file, of the balance of an association's items up
    // to month text m ("01".."12"): what the generator has turned into vouchers. "" for any
    // source but 0 or an unknown category. The codes enter quoted.
    static QString GetRelatedBalanceSql(int fn, int rn, const QString& m, const CPzMakerLink& row);

    // References of generated vouchers in the source file (the voucher store's hooks).
    // `source` is the database object the source file is opened into, attached to the ledger
    // database's connection before the voucher's transaction begins (CheckBeforeSave and
    // AttachSourceOf do it), so that one commit writes both files or neither. What runs before
    // the transaction shows its message and answers false (AttachSourceOf raises); what runs
    // inside raises a JetError carrying the message, so both files stay as they were.
    void AttachSourceOf(const QString& ly, JetDb& source);
    // The kind character of kind k ('0' for an unknown kind).
    char KindChar(int kind) const;
    bool CheckBeforeSave(int kind, const QString& list, QString& ly, JetDb& source);
    void MarkSourceAfterSave(int kind, const QString& list, const QString& tt, const QString& cer, JetDb& source);
    void RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer, const QString& newTT,
                            const QString& newCer, JetDb& source);
    void ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& source);
    bool CheckNotGenerated(int kind, const QString& list, JetDb& source);
    void WriteSourceRefs(int kind, const QString& list, const QString& tt, const QString& cer, JetDb& source);
    void RenumberCostSheetRef(char kind, const QString& oldTT, const QString& oldCer, const QString& newTT,
                              const QString& newCer, JetDb& source);
    void ClearCostSheetRef(char kind, const QString& tt, const QString& cer, JetDb& source);

    int m_nCurrent = -1;
    JetDb* m_pDatabase = nullptr;
    QList<CPzMakerRefDesc> m_refDescs;
    QList<CPzMakerKind> m_kinds;
    QList<CPzMakerSource> m_sources;

private:
    static QString DescribeOpenError(const QString& path, const JetError& error);

    // Why the last OpenSourceFile could not open the file it found; "" otherwise.
    QString m_strOpenError;

    // SUBT.OP of a subject from all its association rows: '1' while a row of a category
    // with mark '1' names it, and a '1' back to '0' when none does; other marks stay.
    void RefreshSubjectMark(const QString& subject);
    long CountLinkCodes(int fn, int rn, const CPzMakerLink& row);
    const CPzMakerRefDesc* FindRefDesc(const QString& ly) const;
    // Opens the source of a descriptor unless `source` already holds it; raises when it cannot.
    void RequireSource(int sourceIndex, JetDb& source);
    // Moves the cost-sheet slot of kind character c holding `from` to `to`; raises when no
    // row holds it.
    void MoveCostSheetSlot(char c, const QString& from, const QString& to, JetDb& source);
};

// Finds, with a file pattern that may be written the Windows way ("\" between levels, a
// relative pattern resolved against baseFolder), the first file whose title (name without
// extension) equals title ignoring case. Folders are skipped; "" when there is none.
QString FindFileTitled(const QString& pattern, const QString& baseFolder, const QString& title);
// The year of the open year file as text; without an application, the title of the given
// database's file (year files and their inventory files are named by the year).
QString OpenYearText(const JetDb* fallback);
