#pragma once

#include <QList>
#include <QString>

class JetDb;

// One formula variable: a name beginning with "#" that stands for a formula. Names compare
// exactly (case-sensitive).
class CVkVar {
public:
    CVkVar() = default;
    CVkVar(const QString& name, const QString& formula, int type, const QString& note)
        : strName(name), strFormula(formula), nType(type), strNote(note) {}
    virtual ~CVkVar() = default;
    CVkVar(const CVkVar&) = default;
    CVkVar& operator=(const CVkVar&) = default;

    bool operator==(const CVkVar& other) const
    {
        return strName == other.strName && strFormula == other.strFormula && nType == other.nType
               && strNote == other.strNote;
    }
    bool operator!=(const CVkVar& other) const { return !(*this == other); }

    QString strName;     // SVAR
    QString strFormula;  // SEXP
    int nType = 0;       // NTYPE: 4 number, 5 text, 100 either
    QString strNote;     // SNOTE
};

// The variables of one module (0 the shared table) and table number, stored as rows of VKVAR
// in the year file. A plain value: owners copy it, hand copies to dialogs and evaluators,
// compare the edited copy with the one they started from and save when it changed.
class CVkVarTab {
public:
    CVkVarTab() = default;
    virtual ~CVkVarTab() = default;
    CVkVarTab(const CVkVarTab&) = default;
    CVkVarTab& operator=(const CVkVarTab&) = default;

    // Module, table number and flag to 0, no variables.
    void RemoveAll();
    // Same variables in the same order; module, table number and flag are not compared.
    bool operator==(const CVkVarTab& other) const { return vars == other.vars; }
    bool operator!=(const CVkVarTab& other) const { return !(*this == other); }
    // The first variable of that exact name, copied into *found when given.
    bool Find(const QString& name, CVkVar* found) const;
    // The same, in place (nullptr when there is none): valid while the table is unchanged.
    const CVkVar* Find(const QString& name) const;
    // Appends the default variables of the table's module (the three shared ones for module
    // 0, else what the module object offers). False, with the table unchanged, when no module
    // has that number.
    bool SetDefaults();
    // Appends the stored variables of (nSoft, nNo), ordered by name.
    void Load(JetDb& db);
    // Replaces the stored rows of (nSoft, nNo) by the variables, in one transaction: a row the
    // table refuses (a text too long for its column) raises and leaves the stored rows as
    // they were.
    void Save(JetDb& db) const;

    int nSoft = 0;   // module: 0 shared, else the module object's id
    int nNo = 0;     // table number within the module
    int nFlag = 0;
    QList<CVkVar> vars;
};
