#include "ledger/ZwCarryForward.h"

#include "data/AccountCalendar.h"
#include "data/SysCsTab.h"
#include "data/TableCopy.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkData.h"
#include "ledger/ZwDataType.h"
#include "ledger/ZwOpenBal.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>
#include <cmath>

namespace {

void showItemText(QWidget* progress, const QString& text)
{
    if (!progress)
        return;
    if (progress->metaObject()->indexOfProperty("text") >= 0)
        progress->setProperty("text", text);
    else
        progress->setWindowTitle(text);
    QCoreApplication::processEvents();
}

QString subjectTable(int ledger) { return ledger ? QStringLiteral("SUBT") : QStringLiteral("XM"); }
QString lineTable(int ledger) { return ledger ? QStringLiteral("P0") : QStringLiteral("PX"); }

long countOf(JetDb& db, const QString& sql, const JetValues& params = {})
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

// Runs one write of the target in a transaction of its own. An engine error undoes it and is
// named; a busy file can be tried again, so a body must start from what it reads each time.
template <typename Body> bool inTransaction(JetDb& target, Body body)
{
    bool done = false;
    try {
        RunRetryingBusyFile([&] {
            JetTransaction transaction(target);
            if (!body())
                return;
            transaction.commit();
            done = true;
        });
    } catch (const JetError& error) {
        VkDatabaseErrorBox(error);
    }
    return done;
}

} // namespace

bool CarryForwardSubjects(int ledger, JetDb& source, JetDb& target, QWidget* progress)
{
    return inTransaction(target, [&] {
        const QString table = subjectTable(ledger);
        if (countOf(target, QStringLiteral("Select Count(*) From %1").arg(lineTable(ledger))) == 0) {
            CopyTableRows(source, target, table, progress, {QStringLiteral("KNo")});
            return true;
        }
        CZwSubt reader(ledger);
        CVkDataArray subjects;
        reader.LoadList(source, subjects, VK_FIND_SUBTREE, QString(), QStringLiteral("Order By KNO"));
        for (int i = 0; i < subjects.GetSize(); ++i) {
            auto* subject = static_cast<CZwSubt*>(&subjects.GetAt(i));
            showItemText(progress, subject->m_textValues[CZwSubt::KNO]);
            // An existing code is refused quietly: the new year's subject stays as it is.
            subject->Insert(target, false);
        }
        return true;
    });
}

bool CarryForwardBalances(int ledger, JetDb& source, JetDb& target, QWidget* progress, int fallbackYear,
                          QList<ZwSkippedBalance>* skipped)
{
    const QString lines = lineTable(ledger);
    const QString subjects = subjectTable(ledger);
    struct Balance {
        QString code;
        double amount;
        double quantity;
    };
    QList<Balance> balances;
    QString date;
    // What both years say is read before anything is written. A file the engine cannot read is
    // named with its cause (a busy one may be tried again), not left to the failed item alone.
    for (;;) {
        try {
            balances.clear();
            for (JetRecordset rs = source.OpenRecordset(
                     QStringLiteral("Select Rtrim(KNo),Sum(f*My),Sum(f*Nu) From %1 Where mk='4' Group By KNo").arg(lines));
                 !rs.isEOF(); rs.moveNext())
                balances.append(
                    {rs.getText(0), rs.isNull(1) ? 0.0 : rs.getDouble(1), rs.isNull(2) ? 0.0 : rs.getDouble(2)});
            date = CarryForwardOpeningDate(source, target, fallbackYear);
            // The new year's opening balances are its month-1 figures.
            if (CZwOpenBal::IsClosed(target, ledger)) {
                VkMessageBox(CZwOpenBal::ClosedMessage(), MB_ICONERROR);
                return false;
            }
            break;
        } catch (const JetError& error) {
            if (!VkDatabaseErrorBox(error))
                return false;
        }
    }

    QList<ZwSkippedBalance> missed;
    const bool done = inTransaction(target, [&] {
        missed.clear();
        for (const Balance& b : balances) {
            showItemText(progress, QStringLiteral("结转分类账余额：") + b.code);
            const long found = countOf(target, QStringLiteral("Select Count(*) From %1 Where KNo=? Or KNo Like %2")
                                                   .arg(subjects, JetQuote(b.code + QStringLiteral("-*"))),
                                       {b.code});
            if (found != 1) {
                if (std::fabs(b.amount) + std::fabs(b.quantity) > 1e-6)
                    missed.append({b.code, b.amount, b.quantity});
                continue;
            }
            // Opening rows carry an empty (or all-blank) number or none at all: the layer
            // compares texts without trailing blanks and reads "=NULL" as Is Null.
            target.Execute(QStringLiteral("Delete From %1 Where (Cer='' Or Cer=NULL) And KNo=?")
                               .arg(lines),
                           {b.code}, dbFailOnError);
            if (std::fabs(b.amount) + std::fabs(b.quantity) > 1e-6)
                target.Execute(QStringLiteral("Insert Into %1(TT,T,CER,RN,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) "
                                              "Values('01',?,'',0,'上年结转',?,'',1,?,?,'4','0','0')")
                                   .arg(lines),
                               {date, b.code, RoundAmount(b.amount), RoundDecimals(b.quantity, 6)}, dbFailOnError);
        }
        return true;
    });
    if (done && skipped)
        skipped->append(missed);
    return done;
}

QString CarryForwardOpeningDate(JetDb& source, JetDb& target, int fallbackYear)
{
    QString date = FormatMonthBoundary(target, 1, false);
    if (date.isEmpty())
        date = FormatMonthBoundary(source, 1, false);
    if (date.isEmpty())
        date = QStringLiteral("%1").arg(fallbackYear, 4, 10, QChar(u'0')) + QStringLiteral("0101");
    return date;
}

bool CarryForwardRates(JetDb& source, JetDb& target, QWidget* progress)
{
    return inTransaction(target, [&] {
        QStringList codes, dates;
        for (JetRecordset rs = source.OpenRecordset(QStringLiteral("Select Rtrim(WNo),Rtrim(Max(T)) From Wbr Group By WNo"));
             !rs.isEOF(); rs.moveNext()) {
            codes << rs.getText(0);
            dates << rs.getText(1);
        }
        for (int i = 0; i < codes.size(); ++i) {
            showItemText(progress, QStringLiteral("结转外币汇率：") + codes[i]);
            if (countOf(target, QStringLiteral("Select Count(*) From Wbt Where WNo=?"), {codes[i]}) <= 0)
                continue;
            JetRecordset rate =
                source.OpenRecordset(QStringLiteral("Select My1,My2 From Wbr Where WNo=? And T=?"), {codes[i], dates[i]});
            if (rate.isEOF())
                continue;
            const double my1 = rate.getDouble(0), my2 = rate.getDouble(1);
            target.Execute(QStringLiteral("Delete From Wbr Where WNo=? And T=?"), {codes[i], dates[i]}, dbFailOnError);
            target.Execute(QStringLiteral("Insert Into Wbr(WNO,T,MY1,MY2) Values(?,?,?,?)"),
                           {codes[i], dates[i], my1, my2}, dbFailOnError);
        }
        return true;
    });
}

QString SkippedBalancesText(const QList<ZwSkippedBalance>& skipped)
{
    QStringList lines;
    const QLocale c = QLocale::c();
    for (const ZwSkippedBalance& s : skipped.mid(0, kSkippedBalancesShown))
        lines << s.code + QStringLiteral("  ") + c.toString(s.amount, 'f', 2) +
                     (std::fabs(s.quantity) > 1e-9 ? QStringLiteral("  ") + c.toString(s.quantity, 'f', 4) : QString());
    if (skipped.size() > kSkippedBalancesShown)
        lines << QStringLiteral("……另有%1项未列出").arg(skipped.size() - kSkippedBalancesShown);
    return lines.join(u'\n');
}

// --- the module's items ---

void CZwDataType::GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts)
{
    numbers << 100 << 101 << 0 << 1 << 2 << 3 << 4 << 5 << 6;
    names << QStringLiteral("外币科目") << QStringLiteral("外币汇率") << QStringLiteral("会计科目")
          << QStringLiteral("会计凭证类别") << QStringLiteral("分录类型") << QStringLiteral("会计分录模板")
          << QStringLiteral("会计账余额") << QStringLiteral("凭证生成器") << QStringLiteral("固定资产");
    texts << QStringLiteral("Wbt") << QStringLiteral("Wbr") << QStringLiteral("Subt") << QStringLiteral("CerCls")
          << QStringLiteral("Flxz") << QStringLiteral("AutDir AutCer") << QStringLiteral("P0")
          << QStringLiteral("PzMakerKno") << QStringLiteral("Ast");
}

QList<int> CZwDataType::GetCarryForwardPrerequisites(int number)
{
    switch (number) {
    case 101:  // rates only of the currencies the new year knows
    case 0:    // a subject's currency (FZN)
        return {100};
    case 2:  // the entry types' debit and credit subjects
    case 3:  // the templates' lines
    case 4:  // balances
    case 5:  // the generator's subjects
    case 6:  // the cards' asset, depreciation and expense subjects
        return {0};
    default:
        return {};
    }
}

bool CZwDataType::CarryForwardTable(int number, const QString&, JetDb& thisYear, JetDb& nextYear, QWidget* progress)
{
    return CarryForwardLedgerItem(1, number, thisYear, nextYear, progress);
}

bool CZwDataType::CarryForwardLedgerItem(int ledger, int number, JetDb& source, JetDb& target, QWidget* progress)
{
    const auto copy = [&](std::initializer_list<std::pair<const char*, QStringList>> tables) {
        return inTransaction(target, [&] {
            for (const auto& [table, keys] : tables)
                CopyTableRows(source, target, QString::fromUtf8(table), progress, keys);
            return true;
        });
    };
    const QString n = QStringLiteral("N");
    switch (number) {
    case 0:
        return CarryForwardSubjects(ledger, source, target, progress);
    case 1:
        return copy({{"CerCls", {QStringLiteral("CNo")}}});
    case 2:
        return copy({{"Flxz", {QStringLiteral("KNO")}}});
    case 3:
        return copy({{"AUTDIR", {n}}, {"AUTCER", {n, QStringLiteral("RN")}}});
    case 4: {
        int year = 0;
        if (CVkAppServices* app = GetAppServices())
            if (CVkYearFile* file = app->GetYearFilePtr())
                year = file->GetYear();
        QList<ZwSkippedBalance> skipped;
        const bool done = CarryForwardBalances(ledger, source, target, progress, year, &skipped);
        if (done && !skipped.isEmpty())
            VkMessageBox(QStringLiteral("以下科目在新年度中不存在或已有下级科目，余额未结转：\n") +
                             SkippedBalancesText(skipped),
                         MB_ICONWARNING);
        return done;
    }
    case 5:
        return copy({{"PzMakerKno",
                      {QStringLiteral("Fn"), QStringLiteral("Rn"), QStringLiteral("FNO1"), QStringLiteral("FNO2"),
                       QStringLiteral("FNO3"), QStringLiteral("FNO4"), QStringLiteral("FNO5")}}});
    case 6:
        return copy({{"Ast", {QStringLiteral("KNO")}}});
    case 100:
        return copy({{"Wbt", {QStringLiteral("WNo")}}});
    case 101:
        return CarryForwardRates(source, target, progress);
    default:
        return true;
    }
}
