#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;
class QComboBox;
class CCkKm;

using CCkKmArray = QList<CCkKm>;

// One project subject of PRG: its code (the category digit, then the level segments written
// with leading zeros to the lengths of the code structure), name and quantity unit. The only
// writer of PRG. Every change runs in one transaction together with what it recodes, so a
// refusal or an engine error leaves PRG and PM as they were. Codes, names and units enter
// SQL as bound values; in the searches below a code is a plain prefix ("*" or "?" in it
// match only themselves).
//
// Search modes: 0 the code itself, 1 the code and every code below it (the category digit:
// the whole category; an empty code: every row; a code of no level: none), 2 the direct
// children (of the category digit: the level-0 codes).
class CCkKm {
public:
    CCkKm() = default;
    CCkKm(const QString& code, const QString& name = QString(), const QString& unit = QString())
        : KNO(code), NA(name), UN(unit)
    {
    }
    virtual ~CCkKm() = default;

    virtual void Clear();
    bool IsEqual(const CCkKm& other) const { return KNO == other.KNO; }

    // --- queries ---
    // Loads the first row of the mode's search in code order and returns the number of rows
    // (0 and the record unchanged when none). An engine error shows "执行SQL查询语句出错:\n"
    // with what failed (the statement goes to the log) and answers 0; a busy file raises.
    int Find(JetDb& db, int mode);
    // Appends the rows (the WHERE text when given, with its values, else the mode's search)
    // and returns the array's size; the record holds the last row.
    int LoadList(JetDb& db, CCkKmArray& list, int mode, const QString& where = QString(),
                 const QStringList& whereValues = {});
    // The parent of a full code: the category digit for level 0, "" for a code of one
    // character or less or of no level.
    static QString GetParentCode(const QString& code);
    // The longest code in the subject's subtree, its own length when there is none.
    int GetMaxCodeLength(JetDb& db);
    // The next free code under this code (the category digit: a level-0 code): the highest
    // child number + 1 written to the child level's length. "" after a message when that
    // number no longer fits the level (or the level has no length); this code itself when
    // it has no child level.
    QString GetNextCode(JetDb& db, bool showMessages = true);
    // The descendants down to a level (0..5) in code order, the subject's own row left out.
    void LoadDescendants(JetDb& db, CCkKmArray& list, int level);
    // The only lowest-level subject of a category: 0 none, 1 one (loaded), 2 more.
    int FindOnlyLeaf(int category, JetDb& db);
    bool IsReferenced(JetDb& db);
    // 1 when the subject may be deleted, else 0 and "“code”已被引用，不能删除！".
    int CheckDelete(JetDb& db, QString& message);
    // The direct children of this code (a project code or a category digit of the split
    // column's category) with their opening balances on the split subject (own opening lines
    // of PM), restricted by the other column's project and the unit when given. `ownLine`
    // becomes 1 when an opening line sits on a child's own code and the category carries
    // quantities. Returns the number of children.
    int LoadChildBalances(const QString& subject, const QString& otherProject, const QString& unit, int column,
                          JetDb& db, CCkKmArray& children, QList<double>& amounts, QList<double>& quantities,
                          int& ownLine);

    // --- changes ---
    bool Validate(bool showMessages);
    // Inserts the row and returns how many rows carry the code.
    int InsertRow(int options, JetDb& db);
    // Inserts the subject; when it is its parent's first child, the split lines booked on the
    // parent and below move to it.
    bool Insert(JetDb& db, bool showMessages);
    // Gives the old subject this record's code, name and unit; a new code moves the subtree
    // and the split lines of both project columns.
    bool Modify(JetDb& db, const CCkKm& old, bool showMessages);
    void DeleteRows(int options, int mode, JetDb& db);
    // Deletes the subject and its subtree unless a split line uses one of them.
    bool Delete(JetDb& db, bool showMessages);
    // The codes under the old record's code (mode 1) begin with this record's code instead.
    void RecodeSubtree(JetDb& db, const CCkKm& old, int mode);
    // The same in KNO0 and KNO1 of PM.
    void RecodeReferences(JetDb& db, const CCkKm& old);
    // A new length of a category's level in PRG and PM (the caller then stores it in Cs 9150
    // and reloads the structure). Refuses "代码长度超界！" past 15 characters and "本级代码长度
    // 过小！" when a number at the level would not fit.
    static bool ChangeLevelLength(JetDb& db, int category, int level, int oldLength, int newLength);
    // Copies the source subject with its subtree under the destination parent (a category
    // digit or a code). The source code becomes the new code without its category digit.
    // False, with nothing pasted, when the subject or any subject below it cannot be pasted.
    bool Paste(JetDb& destination, JetDb& source, const QString& parent, QString& sourceCode);

    // --- project categories (settings Cs 9011) ---
    // Ten entries: "%d%s" with the category's name, or "%d" when it has no row.
    static void GetProjectNames(QStringList& names, JetDb& db);
    static void FillProjectCombo(QComboBox* combo, JetDb& db);
    static void FillProjectCombos(int count, QComboBox* const* combos, JetDb& db);
    static void GetProjectInfo(int category, int& quantity, QString& name, JetDb& db);
    static void SaveProjectInfo(int category, int quantity, const QString& name, JetDb& db);

    QString KNO;
    QString NA;
    QString UN;

private:
    struct Where {
        QString sql;
        QStringList values;
    };
    Where BuildWhere(int mode) const;
    bool PasteTree(JetDb& destination, JetDb& source, const QString& parent, QString& sourceCode);
};
