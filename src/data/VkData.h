#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class JetDb;
class VK_Dbset;
class CVkDataArray;

// What a record class's field declaration decodes to. Field i of a record is a long for
// i < nLongs, a double for the next nDoubles, a text for the rest.
struct CVkSchemaInfo {
    int nLongs = 0;
    int nDoubles = 0;
    int nTexts = 0;
    int nCodeField = -1;   // among the text fields
    int nNameField = -1;   // among the text fields
    int nLevelField = -1;  // among the long fields (equal to its field number)
};

// How one field is checked before it is stored, and what the messages call it.
class CVkFieldDesc {
public:
    void Set(const QString& title, const QString& type, int param1, int param2, int allowEmpty = 1);

    QString m_strField;
    QString m_strTitle;
    QString m_strValue;
    QString m_strType;  // a type descriptor of ValidateTypedText; empty accepts any text
    int m_bAllowEmpty = 1;
    int m_nParam1 = 0;
    int m_nParam2 = 0;  // for the code field: the longest code the column takes
};
using CVkFieldDescArray = QList<CVkFieldDesc>;

// Search modes of Find, LoadList, BuildWhere, BuildOrderBy and the writes.
enum VkSearchMode : int {
    VK_FIND_SELF = 0,      // the record itself
    VK_FIND_SUBTREE = 1,   // its code and every code below it
    VK_FIND_CHILDREN = 2,  // the codes one level below it (any other value acts the same)
};

// One row of a coded master-data table: subjects, accounts, partners, goods. A subclass
// names its table and fields in GetTableInfo ("#" key, "#-#" code with its level
// separator, "?" name, "|" level) and sizes the value arrays in AllocateFields; every
// statement is built from that declaration, decoded afresh by each operation.
class CVkData {
public:
    CVkData() = default;
    CVkData(const CVkData& other);
    CVkData& operator=(const CVkData& other);
    virtual ~CVkData() = default;

    // A new, empty record of the same class; the base makes its temporary records with it.
    virtual std::unique_ptr<CVkData> CreateObject() const = 0;

    virtual void ClearValues();
    virtual void GetTableInfo(QString& table, QStringList& fields);
    virtual void AllocateFields();
    // One "table Where condition" text per table that may refer to this record's code or
    // a code below it; empty when nothing refers to the record.
    virtual void GetReferenceQueries(QStringList& queries);
    // Rewrites, in every referring table, the old record's code and the codes below it so
    // that they begin with this record's code instead.
    virtual void RecodeReferences(JetDb& db, const CVkData& old);
    virtual void GetEditFields(CVkFieldDescArray& fields);
    // May unmark fields of a batch change for this record (the flags are its own copy).
    virtual void AdjustBatchFlags(JetDb& db, CVkData& flags, const CVkData& values);
    // 0 refused (message filled), 1 delete the record and its subtree, 2 delete the record
    // and hand its references to its parent.
    virtual int CheckDelete(JetDb& db, QString& message);
    virtual bool IsEqual(const CVkData& other);
    virtual bool ValidateField(CVkFieldDesc& field);
    virtual QString BuildWhere(const CVkSchemaInfo& schema, const QString& separator, const QStringList& names,
                               const QList<int>& keyFlags, int mode);
    // codeField: the code field's place in the column-name list, -1 when there is none.
    virtual QString BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode);

    void Copy(const CVkData& other);
    void CopyFlaggedValues(const CVkData& other, const QList<int>& flags, int value);
    void GetSchema(QString& table, CVkSchemaInfo& schema, QString& separator, QStringList& names,
                   QList<int>& keyFlags);
    void SetColumnNames(VK_Dbset& recordset, const CVkSchemaInfo& schema, const QStringList& names);
    QString BuildSelectList(const QStringList& names) const;
    QString BuildValueList() const;
    QString BuildSetList(const CVkData& old, const CVkSchemaInfo& schema, const QString& separator,
                         const QStringList& names, const QList<int>& changeFlags) const;

    // Lookups. Find and LoadList show "错误1：" / "错误2：" and what failed (the statement goes
    // to the log) when the engine refuses it, and answer 0; a file another operator holds raises (Locked), so
    // that no caller takes it for a missing record.
    int Find(JetDb& db, int mode, bool order);
    int LoadList(JetDb& db, CVkDataArray& array, int mode, const QString& condition = QString(),
                 const QString& order = QString());
    // The records below this one's code (all of them for an empty code) in tree order: each
    // level in the order of LoadList's children (by the number of the code's own segment),
    // every record followed by its subtree, its name indented by two blanks per level of its
    // parent's code. Read with one statement; a class whose statements differ from the
    // base's, or rows that only the statements can order, are read one level at a time.
    void LoadTree(JetDb& db, CVkDataArray& array);
    int GetMaxCodeLength(JetDb& db);
    QString GetNextCode(JetDb& db);
    static int SplitCodeLevels(QStringList& codes, const QString& code, QChar separator);
    int GetFullName(JetDb& db, QString& fullName, QStringList& codes, QStringList& names);

    // Writes. Each of Insert, Modify and Delete is one transaction: a refusal or an engine
    // error leaves every table as it was.
    bool Validate(bool showMessages);
    int InsertRow(int option, JetDb& db);
    bool Insert(JetDb& db, bool showMessages);
    void UpdateRows(JetDb& db, const CVkData& old, int mode);
    void DeleteRows(int option, int mode, JetDb& db);
    int IsReferenced(JetDb& db);
    bool Delete(JetDb& db, bool showMessages);
    bool Modify(JetDb& db, const CVkData& old, bool showMessages);
    bool Paste(JetDb& destination, JetDb& sourceDb, const CVkData& source, bool showMessages);
    void GetCommonValues(JetDb& db, CVkData& flags, CVkData& common, CVkDataArray& selection);
    void ModifySelection(JetDb& db, const CVkData& flags, const CVkData& values, CVkDataArray& selection);

    QList<std::int32_t> m_longValues;
    QList<double> m_doubleValues;
    QStringList m_textValues;
    QList<int> m_extraValues;  // the subclass's own settings, bound to no column

private:
    // The declaration as one operation decodes it.
    struct Decoded {
        QString table;
        CVkSchemaInfo schema;
        QString separator;
        QStringList names;
        QList<int> keyFlags;
        int CodeIndex() const { return schema.nCodeField < 0 ? -1 : schema.nLongs + schema.nDoubles + schema.nCodeField; }
        int NameIndex() const { return schema.nNameField < 0 ? -1 : schema.nLongs + schema.nDoubles + schema.nNameField; }
    };
    Decoded Decode();
    // One row of the tree's statement, with its code in ASCII lower case.
    struct TreeRow {
        QList<std::int32_t> longs;
        QList<double> doubles;
        QStringList texts;
        QString folded;
    };
    bool LoadTreeAtOnce(JetDb& db, const Decoded& d, CVkDataArray& array);
    void LoadTreeByLevel(JetDb& db, CVkDataArray& array);
    // Appends the children of `code` among `rows` (byCode: row numbers by folded code) and
    // their subtrees; false when only the statements per level can give the answer.
    static bool ListChildren(const Decoded& d, const std::vector<TreeRow>& rows, const std::vector<int>& byCode,
                             const QString& code, std::vector<int>& order, std::vector<int>& parentLevels);
    std::unique_ptr<CVkData> Duplicate() const;
    QString CodeValue(const Decoded& d) const;
    void SetCodeValue(const Decoded& d, const QString& code);
    CVkFieldDescArray EditFields(const Decoded& d);
    void RefreshSelection(JetDb& db, CVkDataArray& selection);
    bool OtherKeysEqual(const Decoded& d, const CVkData& other) const;
};

// Records of one class held by value (each element its own copy).
class CVkDataArray {
public:
    CVkDataArray() = default;
    CVkDataArray(const CVkDataArray& other);
    CVkDataArray& operator=(const CVkDataArray& other);
    CVkDataArray(CVkDataArray&&) = default;
    CVkDataArray& operator=(CVkDataArray&&) = default;

    int Add(const CVkData& record);
    int GetSize() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CVkData& GetAt(int i) { return *m_items[size_t(i)]; }
    const CVkData& GetAt(int i) const { return *m_items[size_t(i)]; }
    CVkData& operator[](int i) { return GetAt(i); }
    const CVkData& operator[](int i) const { return GetAt(i); }
    void RemoveAt(int i);
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<CVkData>> m_items;
};
