#include "split/CkCarryForward.h"

#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TableCopy.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkType.h"

#include <QSet>
#include <cmath>

namespace {

struct Group {
    double amount = 0;
    double quantity = 0;
    QString kno, kno0, kno1, dw, jc;

    // The account as the operator writes it on a split line: subject, the projects without
    // their category digit (the subject's split names the category), unit, joined by "\",
    // trailing empty parts left out.
    QString Text() const
    {
        QStringList parts{kno, kno0.mid(1), kno1.mid(1), dw};
        while (parts.size() > 1 && parts.last().isEmpty())
            parts.removeLast();
        return parts.join(u'\\');
    }
};

// Whether the target can take the group: a lowest-level split subject, project subjects
// of the lowest level, a known unit.
bool Fits(JetDb& target, const Group& g)
{
    if (CountOf(target, QStringLiteral("Select Count(*) From Subt Where KNO=? And OP='a'"), {g.kno}) != 1)
        return false;
    if (CountOf(target, QStringLiteral("Select Count(*) From Subt Where KNO Like ?"), {g.kno + QStringLiteral("-*")}) != 0)
        return false;
    for (const QString& project : {g.kno0, g.kno1}) {
        if (project.isEmpty())
            continue;
        if (CountOf(target, QStringLiteral("Select Count(*) From PRG Where KNO=?"), {project}) != 1 ||
            CountOf(target, QStringLiteral("Select Count(*) From PRG Where KNO Like ?"), {project + u'*'}) != 1)
            return false;
    }
    return g.dw.isEmpty() || CountOf(target, QStringLiteral("Select Count(*) From CKDW Where KNO=?"), {g.dw}) == 1;
}

QList<Group> ReadGroups(JetDb& source)
{
    QList<Group> groups;
    for (JetRecordset rs = source.OpenRecordset(
             QStringLiteral("Select Sum(f*My),Sum(f*nu),Rtrim(KNO),Rtrim(KNO0),Rtrim(KNO1),Rtrim(DW),Rtrim(JC) From PM "
                            "Where mk='4' Group By Rtrim(KNO),Rtrim(KNO0),Rtrim(KNO1),Rtrim(DW),Rtrim(JC)"));
         !rs.isEOF(); rs.moveNext())
        groups.append({rs.getDouble(0), rs.getDouble(1), rs.getText(2), rs.getText(3), rs.getText(4), rs.getText(5),
                       rs.getText(6)});
    return groups;
}

const QString kGroupNotCarried = QStringLiteral("新年度中无对应的科目、项目或单位");

} // namespace

QList<ZwSkippedBalance> SplitBalancesLeftOut(JetDb& source, JetDb& target)
{
    QList<ZwSkippedBalance> leftOut;
    for (const Group& g : ReadGroups(source))
        if (!IsZeroBalance(g.amount, g.quantity) && !Fits(target, g))
            leftOut.append({g.Text(), g.amount, g.quantity, kGroupNotCarried});
    return leftOut;
}

void CarryForwardProjects(JetDb& source, JetDb& target, QWidget* progress)
{
    CCkType* type = GetCkType();
    if (!type || !(type->CompareCodeStructure(source) & 1))
        return;
    if (CountOf(target, QStringLiteral("Select Count(*) From PM")) <= 0) {
        CopyTableRows(source, target, QStringLiteral("PRG"), progress, {QStringLiteral("KNO")});
        return;
    }
    for (int category = 0; category < 10; ++category) {
        CCkKmArray projects;
        CCkKm(QString::number(category)).LoadList(source, projects, 1);
        for (CCkKm& project : projects) {
            ShowCopyProgress(progress, project.KNO);
            // A code the new year has is refused quietly and stays as it is there.
            project.Insert(target, false);
        }
    }
}

void CarryForwardUnits(JetDb& source, JetDb& target, QWidget* progress)
{
    CCkType* type = GetCkType();
    if (!type || type->CompareCodeStructure(source) != 3)
        return;
    if (CountOf(target, QStringLiteral("Select Count(*) From PM")) <= 0) {
        CopyTableRows(source, target, QStringLiteral("CkDw"), progress, {QStringLiteral("KNO")});
        return;
    }
    CCkDwArray units;
    CCkDw().LoadList(units, source);
    for (CCkDw& unit : units) {
        ShowCopyProgress(progress, unit.KNO);
        // A code the new year has stays as it is there.
        if (!CCkDw().Load(unit.KNO, target))
            unit.Insert(target);
    }
}

void CarryForwardCk(JetDb& source, JetDb& target, QWidget* progress, int fallbackYear, QList<ZwSkippedBalance>* skipped)
{
    const QString date = CarryForwardOpeningDate(source, target, fallbackYear);

    const QList<Group> groups = ReadGroups(source);

    // What an earlier carry wrote goes first: a group whose balance is nil now, or that the
    // source lists no more, would keep a carried opening nothing stands behind.
    target.Execute(QStringLiteral("Delete From PM Where Cer='' And Mry=?"), {QString::fromUtf16(kCarriedOpeningSummary)},
                   dbFailOnError);
    QSet<QString> kept;  // subjects whose ledger opening line stays as carried
    for (const Group& g : std::as_const(groups)) {
        const QString path = g.Text();
        ShowCopyProgress(progress, QStringLiteral("结转项目单位账余额：") + path);
        if (!Fits(target, g)) {
            if (!IsZeroBalance(g.amount, g.quantity)) {
                if (skipped)
                    skipped->append({path, g.amount, g.quantity, kGroupNotCarried});
                // Reported-in lines never enter the ledger's opening line.
                if (g.jc != u"1")
                    kept.insert(g.kno);
            }
            continue;
        }
        const JetValues key{g.kno, g.kno0, g.kno1, g.dw, g.jc};
        target.Execute(QStringLiteral("Delete From PM Where Cer='' And KNO=? And KNO0=? And KNO1=? And DW=? And JC=?"), key,
                       dbFailOnError);
        if (IsZeroBalance(g.amount, g.quantity))
            continue;
        target.Execute(QStringLiteral("Insert Into PM(TT,T,CER,RN,MRY,KNO,KNO0,KNO1,DW,JC,OPNO,F,MY,NU,MK,LY,bz) "
                                      "Values('01',?,'',0,'上年结转',?,?,?,?,?,'',1,?,?,'4','0','0')"),
                       {date, g.kno, g.kno0, g.kno1, g.dw, g.jc, RoundAmount(g.amount), RoundQuantity(g.quantity)},
                       dbFailOnError);
    }

    // The ledger opening line of a split subject is the sum of its own opening split lines;
    // reported-in lines and the new year's vouchers stay out.
    QStringList subjects;
    for (JetRecordset rs = target.OpenRecordset(QStringLiteral("Select Rtrim(KNO) From Subt Where OP='a' Order By KNO"));
         !rs.isEOF(); rs.moveNext())
        subjects << rs.getText(0);
    for (const QString& subject : std::as_const(subjects)) {
        if (kept.contains(subject))
            continue;
        target.Execute(QStringLiteral("Delete From P0 Where (Cer='' Or Cer=NULL) And KNO=?"), {subject}, dbFailOnError);
        JetRecordset rs = target.OpenRecordset(
            QStringLiteral("Select Count(*),Sum(F*MY),Sum(F*NU),Max(MK) From PM Where KNO=? And JC='0' And Cer=''"), {subject});
        if (rs.isEOF() || rs.getDouble(0) <= 0)
            continue;
        const double amount = rs.getDouble(1), quantity = rs.getDouble(2);
        if (IsZeroBalance(amount, quantity))
            continue;
        target.Execute(QStringLiteral("Insert Into P0(RN,F,MY,NU,T,TT,Cer,Mry,KNO,Mk,Opno,LY,bz) "
                                      "Values(0,1,?,?,?,'01','','上年结转',?,?,'','0','0')"),
                       {RoundAmount(amount), RoundQuantity(quantity), date, subject, rs.getText(3)}, dbFailOnError);
    }
}

// ---------------------------------------------------------------- the module's items

bool CCkType::CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear, QWidget* progress)
{
    if (number != 0 && number != 4)
        return CZwDataType::CarryForwardTable(number, text, thisYear, nextYear, progress);
    // What the new year cannot take is asked about before anything is written.
    if (number == 4
        && !CheckAndAskCarryBalances(1, thisYear, nextYear, [&] { return SplitBalancesLeftOut(thisYear, nextYear); },
                                     QStringLiteral("以下项目、单位账余额在新年度中无对应的科目、项目或单位，无法结转"
                                                    "（其科目保留会计账结转的余额）：")))
        return false;
    QList<ZwSkippedBalance> skipped, splitSkipped;
    // An engine error undoes the item and is named; a busy file can be tried again.
    bool done = false;
    try {
        RunRetryingBusyFile([&] {
            skipped.clear();
            splitSkipped.clear();
            JetTransaction transaction(nextYear);
            if (number == 0) {
                if (!CarryForwardSubjects(1, thisYear, nextYear, progress))
                    return;
                CarryForwardProjects(thisYear, nextYear, progress);
                CarryForwardUnits(thisYear, nextYear, progress);
            } else {
                int year = 0;
                if (CVkAppServices* app = GetAppServices())
                    if (CVkYearFile* file = app->GetYearFilePtr())
                        year = file->GetYear();
                if (!CarryForwardBalances(1, thisYear, nextYear, progress, year, &skipped))
                    return;
                CarryForwardCk(thisYear, nextYear, progress, year, &splitSkipped);
            }
            transaction.commit();
            done = true;
        });
    } catch (const JetError& error) {
        VkDatabaseErrorBox(error);
    }
    if (!done)
        return false;
    if (number == 4)
        ReportCarriedBalancesTold(1, thisYear, nextYear, skipped + splitSkipped);
    return true;
}
