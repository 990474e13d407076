/*
 * Holds formula variables in memory and moves them to and from their VKVAR rows. The module and
 * table number in the object select the rows, so they must be set before Load or Save. Load and
 * SetDefaults append, so a caller wanting only their result starts with an empty list.
 */
#include "formula/VkVarTab.h"

#include "data/VkDbset.h"
#include "formula/FormulaHost.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

void CVkVarTab::RemoveAll()
{
    nSoft = 0;
    nNo = 0;
    nFlag = 0;
    vars.clear();
}

bool CVkVarTab::Find(const QString& name, CVkVar* found) const
{
    const CVkVar* var = Find(name);
    if (var && found)
        *found = *var;
    return var != nullptr;
}

const CVkVar* CVkVarTab::Find(const QString& name) const
{
    for (const CVkVar& var : vars)
        if (var.strName == name)
            return &var;
    return nullptr;
}

bool CVkVarTab::SetDefaults()
{
    if (nSoft != 0) {
        CFormulaHost* host = GetFormulaHost();
        // Without an installed host a module table has no defaults, and the call fails.
        return host && host->GetTemplateVariables(nSoft, *this);
    }
    nNo = 0;
    nFlag = 0;
    vars.append(CVkVar(QStringLiteral("#z"), QStringLiteral("zw()"), 5, QStringLiteral("当前账务数据文件名")));
    vars.append(CVkVar(QStringLiteral("#y"), QStringLiteral("pzt(1)"), 4, QStringLiteral("当前业务月")));
    vars.append(CVkVar(QStringLiteral("#y1"), QStringLiteral("\"1:\"+str(pzt(1))"), 5, QStringLiteral("一月至当前业务月")));
    return true;
}

void CVkVarTab::Load(JetDb& db)
{
    VK_Dbset set(1, 0, 3, db);
    set.m_longNames[0] = QStringLiteral("NTYPE");
    // The RTRIM columns have no alias, so Jet names them Expr1000 onward in select order;
    // reordering them would mix up the texts.
    set.m_textNames = {QStringLiteral("EXpr1000"), QStringLiteral("EXpr1001"), QStringLiteral("EXpr1002")};
    set.Open(QStringLiteral("SELECT RTRIM(SVAR),RTRIM(SEXP),RTRIM(SNOTE),NTYPE FROM VKVAR \t\tWhere nSoft=%1 And nNo=%2 Order By SVAR")
                 .arg(nSoft)
                 .arg(nNo));
    for (; !set.IsEOF(); set.MoveNext())
        vars.append(CVkVar(set.m_textValues[0], set.m_textValues[1], set.m_longValues[0], set.m_textValues[2]));
    set.Close();
}

void CVkVarTab::Save(JetDb& db) const
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("DELETE FROM VKVAR Where nSoft=%1 And nNo=%2").arg(nSoft).arg(nNo), dbFailOnError);
    // All texts go into one arg call, which fills the places in a single pass: a %1 inside a
    // formula stays as typed.
    for (const CVkVar& var : vars)
        db.Execute(QStringLiteral("INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) \t\t\tVALUES(%1,%2,'%3','%4','%5',%6)")
                       .arg(QString::number(nSoft), QString::number(nNo), JetEscape(var.strName),
                            JetEscape(var.strFormula), JetEscape(var.strNote), QString::number(var.nType)),
                   dbFailOnError);
    transaction.commit();
}
