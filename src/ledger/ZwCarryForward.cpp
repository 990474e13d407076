/*
 * Carries a year's ledger or single-entry books into the next year's database, item by item.
 * CarryForwardLedgerItem picks the routine for an item number, and the writes run through
 * inTransaction, which may run a body again after a busy file. For balances the order matters:
 * first a read-only check and a question to the operator, then the write, then a report of what
 * stayed behind. The check and the write share the rules of WhyNotCarried and IsZeroBalance, so a
 * change to one side's selection must be made on the other too.
 */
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
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QWidget>
#include <cmath>

namespace {

void showItemText(QWidget* progress, const QString& text)
{
    if (!progress)
        return;
    // A widget with a "text" property, such as a label, shows the text itself; another shows it in
    // its title bar.
    if (progress->metaObject()->indexOfProperty("text") >= 0)
        progress->setProperty("text", text);
    else
        progress->setWindowTitle(text);
    // The carry loops block the event loop, so without this the new text would not be painted
    // until the item ends.
    QCoreApplication::processEvents();
}

// Any nonzero ledger means the double-entry tables, zero the single-entry ones. The two helpers
// must agree, since balances from one table are checked against subjects in the other.
QString subjectTable(int ledger) { return ledger ? QStringLiteral("SUBT") : QStringLiteral("XM"); }
QString lineTable(int ledger) { return ledger ? QStringLiteral("P0") : QStringLiteral("PX"); }

long countOf(JetDb& db, const QString& sql, const JetValues& params = {})
{
    // Reads the first column of the first row, so it serves for any single whole number, not just
    // counts; a query without rows gives 0.
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

// Runs one write of the target in a transaction of its own. An engine error undoes it and is
// named; a busy file can be tried again, so a body must start from what it reads each time.
template <typename Body> bool inTransaction(JetDb& target, Body body)
{
    // Set only after the commit, so a body that answers false, an engine error and a retry given
    // up on all return false.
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
        // With no lines in the new year yet, a plain row copy keyed by KNo is enough. Once lines
        // exist, subjects go in one at a time through the record's own Insert.
        if (countOf(target, QStringLiteral("Select Count(*) From %1").arg(lineTable(ledger))) == 0) {
            CopyTableRows(source, target, table, progress, {QStringLiteral("KNo")});
            return true;
        }
        CZwSubt reader(ledger);
        CVkDataArray subjects;
        // An empty code with the subtree search asks for the whole list. Ordering by KNO puts a
        // code ahead of longer ones that begin with it, so a parent comes before its children.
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

namespace {

// Why the target cannot take a balance of that code, "" when it can: the subject must be
// there and of the lowest level.
QString WhyNotCarried(int ledger, JetDb& target, const QString& code)
{
    const QString subjects = subjectTable(ledger);
    // Exactly one match is required, so a code that appears twice is refused like one that is
    // absent.
    if (countOf(target, QStringLiteral("Select Count(*) From %1 Where KNo=?").arg(subjects), {code}) != 1)
        return QStringLiteral("新年度中无此科目");
    // Children are recognised by the hyphen after the parent's code: for 1001 the pattern is
    // 1001-*, which finds 1001-01 but not 10011.
    if (countOf(target, QStringLiteral("Select Count(*) From %1 Where KNo Like %2")
                            .arg(subjects, JetQuote(code + QStringLiteral("-*"))))
        != 0)
        return QStringLiteral("新年度中已有下级科目");
    return QString();
}

QString AmountWithSeparators(double amount)
{
    // Qt's C locale leaves group separators out by default; resetting the options brings them
    // back, so 1234.5 becomes 1,234.50. The sign is dropped because the callers name the side in
    // words.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(std::fabs(amount), 'f', 2);
}

QString ImbalanceText(double imbalance)
{
    // Positive means more debit: -20 reads 贷方合计多 20.00. Zero would also read as credit, so callers
    // test for half a cent before they ask for this text.
    return QStringLiteral("%1方合计多 %2").arg(imbalance > 0 ? QStringLiteral("借") : QStringLiteral("贷"),
                                              AmountWithSeparators(imbalance));
}

QString CarriedSummary() { return QString::fromUtf16(kCarriedOpeningSummary); }

} // namespace

QString BalanceSideText(double amount)
{
    // A zero amount is shown on the debit side, as happens for a balance that has a quantity only.
    return (amount < 0 ? QStringLiteral("贷 ") : QStringLiteral("借 ")) + AmountWithSeparators(amount);
}

ZwBalanceCheck CheckCarriedBalances(int ledger, JetDb& source, JetDb& target)
{
    ZwBalanceCheck check;
    QSet<QString> carried;
    double carriedSum = 0;
    // f carries the side as a sign, so the sums are debit minus credit. Only lines with mk '4'
    // count, and the filter must stay the same as in CarryForwardBalances or the question would
    // describe another carry.
    for (JetRecordset rs = source.OpenRecordset(
             QStringLiteral("Select Rtrim(KNo),Sum(f*My),Sum(f*Nu) From %1 Where mk='4' Group By KNo").arg(lineTable(ledger)));
         !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(0);
        const double amount = rs.isNull(1) ? 0.0 : rs.getDouble(1);
        const double quantity = rs.isNull(2) ? 0.0 : rs.getDouble(2);
        const QString why = WhyNotCarried(ledger, target, code);
        if (why.isEmpty()) {
            // Nil balances are recorded as well, because the carry deletes the subject's old
            // opening even when it writes no new one. Such an opening must not be counted as kept
            // below.
            carried.insert(code);
            if (!IsZeroBalance(amount, quantity))
                carriedSum += RoundAmount(amount);
        } else if (!IsZeroBalance(amount, quantity)) {
            check.leftOut.append({code, amount, quantity, why});
        }
    }
    // The openings the new year keeps: the operator's own, of the subjects no balance replaces.
    // What an earlier carry wrote goes in any case.
    double kept = 0;
    // The separate Null test is needed because a comparison with Null is not true in SQL: without
    // it, openings that have no summary would drop out of the check.
    for (JetRecordset rs = target.OpenRecordset(
             QStringLiteral("Select Rtrim(KNo),Sum(f*My),Sum(f*Nu) From %1 Where (Cer='' Or Cer=NULL) "
                            "And (Mry Is Null Or Mry<>?) Group By KNo Order By KNo")
                 .arg(lineTable(ledger)),
             {CarriedSummary()});
         !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(0);
        const double amount = rs.isNull(1) ? 0.0 : rs.getDouble(1);
        const double quantity = rs.isNull(2) ? 0.0 : rs.getDouble(2);
        if (carried.contains(code) || IsZeroBalance(amount, quantity))
            continue;
        kept += amount;
        check.kept.append({code, amount, quantity, QString()});
    }
    // With 100.00 debit and 80.00 credit carried and a kept credit of 20.00, the sums are 20.00
    // and -20.00 and the year opens in balance.
    check.imbalance = RoundAmount(carriedSum + kept);
    return check;
}

bool AskCarryBalancesInPart(const ZwBalanceCheck& check, const QList<ZwSkippedBalance>& alsoLeftOut,
                            const QString& alsoWhat)
{
    const bool inPart = !check.leftOut.isEmpty() || !alsoLeftOut.isEmpty();
    // With nothing left out and nothing kept there is no choice to offer, so the carry goes ahead
    // unasked, whatever the imbalance. That figure reaches the operator through the report
    // afterwards.
    if (!inPart && check.kept.isEmpty())
        return true;
    // What is asked comes first: a long list below it scrolls, the question stays in sight.
    QStringList head;
    if (!check.leftOut.isEmpty())
        head << QStringLiteral("有%1个科目的余额无法结转到新年度（见下）。").arg(check.leftOut.size());
    if (!alsoLeftOut.isEmpty())
        head << QStringLiteral("另有%1项余额无法结转（见下）。").arg(alsoLeftOut.size());
    if (!check.kept.isEmpty())
        head << QStringLiteral("新年度中有%1个科目的期初余额不是结转所写，保留不动（见下）。").arg(check.kept.size());
    // The imbalance covers this check's subjects alone, so it is not mentioned when only the
    // caller's additional items stay behind.
    if (!check.leftOut.isEmpty() || !check.kept.isEmpty()) {
        if (std::fabs(check.imbalance) < 0.005)
            head << QStringLiteral("结转后，新年度期初余额借贷平衡。");
        else
            head << QStringLiteral("结转后，新年度期初余额借贷不平：%1。").arg(ImbalanceText(check.imbalance));
    }
    // The wording follows the case: 其余 (the rest) makes sense only if something is left out, not
    // if openings are merely kept.
    head << (inPart ? QStringLiteral("只结转其余的余额吗？（选“否”则本项一笔也不结转）")
                    : QStringLiteral("结转余额吗？（选“否”则本项一笔也不结转）"));
    QStringList lists;
    if (!check.leftOut.isEmpty())
        lists << QStringLiteral("以下科目的余额无法结转到新年度：\n") + SkippedBalancesText(check.leftOut);
    if (!alsoLeftOut.isEmpty())
        lists << alsoWhat + u'\n' + SkippedBalancesText(alsoLeftOut);
    if (!check.kept.isEmpty())
        lists << QStringLiteral("新年度中保留的期初余额（不是结转所写）：\n") + SkippedBalancesText(check.kept);
    const QString text = head.join(u'\n') + QStringLiteral("\n\n") + lists.join(QStringLiteral("\n\n"));
    // The second button is the default, so pressing Enter without reading declines the carry.
    return VkMessageBox(text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

bool IsZeroBalance(double amount, double quantity)
{
    // The two magnitudes are added before the test: an amount of 0 with quantity 3 is still
    // carried, and 0.0000006 in both gives 0.0000012, which is no longer nil.
    return std::fabs(amount) + std::fabs(quantity) <= 1e-6;
}

bool CheckAndAskCarryBalances(int ledger, JetDb& source, JetDb& target,
                              const std::function<QList<ZwSkippedBalance>()>& alsoLeftOut, const QString& alsoWhat)
{
    ZwBalanceCheck check;
    QList<ZwSkippedBalance> also;
    // Both reads belong to one attempt, so after a retry the check and the additional list are
    // read afresh together. Refusing the retry ends the item before the operator is asked
    // anything.
    for (;;) {
        try {
            check = CheckCarriedBalances(ledger, source, target);
            if (alsoLeftOut)
                also = alsoLeftOut();
            break;
        } catch (const JetError& error) {
            if (!VkDatabaseErrorBox(error))
                return false;
        }
    }
    if (!AskCarryBalancesInPart(check, also, alsoWhat)) {
        // Only a refusal by the operator is noted as declined; an engine error given up on above
        // returns false without this note.
        CarryForwardReport::NoteDeclined(QStringLiteral("有余额无法结转，未结转"));
        return false;
    }
    return true;
}

QStringList LeftOutEntries(const QList<ZwSkippedBalance>& skipped)
{
    QStringList entries;
    for (const ZwSkippedBalance& s : skipped)
        entries << s.code + QStringLiteral("（") + s.why + QStringLiteral("）");
    return entries;
}

bool CarryForwardBalances(int ledger, JetDb& source, JetDb& target, QWidget* progress, int fallbackYear,
                          QList<ZwSkippedBalance>* skipped)
{
    const QString lines = lineTable(ledger);
    const QString subjects = subjectTable(ledger);
    // The closing figures of one subject, signed debit minus credit. They are kept in memory so
    // that a repeated transaction does not have to sum the source again.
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
            // A retry starts the query over, so rows from a broken attempt must go or their
            // subjects would be carried twice.
            balances.clear();
            for (JetRecordset rs = source.OpenRecordset(
                     QStringLiteral("Select Rtrim(KNo),Sum(f*My),Sum(f*Nu) From %1 Where mk='4' Group By KNo").arg(lines));
                 !rs.isEOF(); rs.moveNext())
                balances.append(
                    {rs.getText(0), rs.isNull(1) ? 0.0 : rs.getDouble(1), rs.isNull(2) ? 0.0 : rs.getDouble(2)});
            date = CarryForwardOpeningDate(source, target, fallbackYear);
            // The new year's opening balances are its month-1 figures.
            if (CZwOpenBal::IsClosed(target, ledger)) {
                // This runs before the transaction opens, so a closed first month leaves the
                // target untouched, earlier carried openings included.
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
        // The body may run more than once, and each run has to list its left-out subjects from the
        // start.
        missed.clear();
        // A carry replaces whatever an earlier one wrote: a subject whose balance is nil now, or
        // that the source lists no more, would keep a carried opening nothing stands behind.
        target.Execute(QStringLiteral("Delete From %1 Where (Cer='' Or Cer=NULL) And Mry=?").arg(lines), {CarriedSummary()},
                       dbFailOnError);
        for (const Balance& b : balances) {
            showItemText(progress, QStringLiteral("结转分类账余额：") + b.code);
            // The subject is tested again here against the target as it is during the write. A
            // refused subject is skipped before the delete below, so an opening the operator typed
            // for it survives.
            if (const QString why = WhyNotCarried(ledger, target, b.code); !why.isEmpty()) {
                if (!IsZeroBalance(b.amount, b.quantity))
                    missed.append({b.code, b.amount, b.quantity, why});
                continue;
            }
            // Opening rows carry an empty (or all-blank) number or none at all: the layer
            // compares texts without trailing blanks and reads "=NULL" as Is Null.
            target.Execute(QStringLiteral("Delete From %1 Where (Cer='' Or Cer=NULL) And KNo=?")
                               .arg(lines),
                           {b.code}, dbFailOnError);
            // F is 1 and the side stays in the sign of MY: a credit balance of 500 is stored as
            // -500. MK '4' lets next year's sums include the row. The summary must match
            // kCarriedOpeningSummary, by which a later carry finds and deletes its predecessor's
            // rows. A nil balance gets no row, but its old opening is already gone.
            if (!IsZeroBalance(b.amount, b.quantity))
                target.Execute(QStringLiteral("Insert Into %1(TT,T,CER,RN,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) "
                                              "Values('01',?,'',0,'上年结转',?,'',1,?,?,'4','0','0')")
                                   .arg(lines),
                               {date, b.code, RoundAmount(b.amount), RoundDecimals(b.quantity, 6)}, dbFailOnError);
        }
        return true;
    });
    // The caller's list grows only after a commit, so a failed carry adds nothing to it.
    if (done && skipped)
        skipped->append(missed);
    return done;
}

QString CarryForwardOpeningDate(JetDb& source, JetDb& target, int fallbackYear)
{
    QString date = FormatMonthBoundary(target, 1, false);
    if (date.isEmpty())
        date = FormatMonthBoundary(source, 1, false);
    // The year is padded to four digits: 2024 gives 20240101, and the 0 passed when no year file
    // is open would give 00000101.
    if (date.isEmpty())
        date = QStringLiteral("%1").arg(fallbackYear, 4, 10, QChar(u'0')) + QStringLiteral("0101");
    return date;
}

bool CarryForwardRates(JetDb& source, JetDb& target, QWidget* progress)
{
    return inTransaction(target, [&] {
        QStringList codes, dates;
        // One row per currency with its greatest T. The two lists share an index: dates[i] is the
        // date of the rate to carry for codes[i].
        for (JetRecordset rs = source.OpenRecordset(QStringLiteral("Select Rtrim(WNo),Rtrim(Max(T)) From Wbr Group By WNo"));
             !rs.isEOF(); rs.moveNext()) {
            codes << rs.getText(0);
            dates << rs.getText(1);
        }
        for (int i = 0; i < codes.size(); ++i) {
            showItemText(progress, QStringLiteral("结转外币汇率：") + codes[i]);
            // A rate for a currency missing from the target's Wbt would belong to nothing, so it
            // is passed over without a message. This is why item 101 depends on item 100.
            if (countOf(target, QStringLiteral("Select Count(*) From Wbt Where WNo=?"), {codes[i]}) <= 0)
                continue;
            JetRecordset rate =
                source.OpenRecordset(QStringLiteral("Select My1,My2 From Wbr Where WNo=? And T=?"), {codes[i], dates[i]});
            if (rate.isEOF())
                continue;
            const double my1 = rate.getDouble(0), my2 = rate.getDouble(1);
            // Removing the row of the same currency and date first keeps a repeated carry from
            // doubling it; the target's rates of other dates stay.
            target.Execute(QStringLiteral("Delete From Wbr Where WNo=? And T=?"), {codes[i], dates[i]}, dbFailOnError);
            target.Execute(QStringLiteral("Insert Into Wbr(WNO,T,MY1,MY2) Values(?,?,?,?)"),
                           {codes[i], dates[i], my1, my2}, dbFailOnError);
        }
        return true;
    });
}

namespace {
// Shared by the whole process and null until set. CarryForwardAssetCards tests it twice, once to
// read the depreciation and once to write the openings, and both steps are skipped without it.
CardDepreciationReader g_cardDepreciation = nullptr;
}

void SetCardDepreciationReader(CardDepreciationReader reader)
{
    g_cardDepreciation = reader;
}

bool CarryForwardAssetCards(JetDb& source, JetDb& target, QWidget* progress, QStringList* leftOut)
{
    // Each card's own depreciation, read before anything is written: the openings of its cards.
    QMap<QString, double> held;
    if (g_cardDepreciation) {
        for (;;) {
            try {
                // The count helper is used here to fetch the year number itself from SYSTAB; it
                // gives 0 if the table has no row.
                const long year = countOf(source, QStringLiteral("Select PY From SYSTAB"));
                held = g_cardDepreciation(source, int(year));
                break;
            } catch (const JetError& error) {
                if (!VkDatabaseErrorBox(error))
                    return false;
            }
        }
    }
    QStringList missed;
    const bool done = inTransaction(target, [&] {
        missed.clear();
        QStringList dropped;  // cards left out that the new year did not hold before
        // This pass has to come before the copy: afterwards the target would hold the source's
        // cards, and nothing would tell which ones it had already.
        for (JetRecordset rs = source.OpenRecordset(QStringLiteral("Select Rtrim(KNO),Rtrim(MO),Rtrim(ZO) From AST"));
             !rs.isEOF(); rs.moveNext()) {
            const QString card = rs.getText(0);
            QStringList absent;
            // The three columns are the card's own code, MO and ZO, each of which must be a
            // subject of the target. Empty codes are not required, and a code used twice on a card
            // is named once.
            for (int i = 0; i < 3; ++i) {
                const QString code = rs.getText(i);
                if (!code.isEmpty() && !absent.contains(code)
                    && countOf(target, QStringLiteral("Select Count(*) From SUBT Where KNO=?"), {code}) != 1)
                    absent << code;
            }
            if (absent.isEmpty())
                continue;
            missed << card + QStringLiteral("（科目 ") + absent.join(QStringLiteral("、")) + QStringLiteral(" 新年度中不存在）");
            // A card the new year already held is still reported, but not marked for removal, so
            // the target's own record is not lost.
            if (countOf(target, QStringLiteral("Select Count(*) From AST Where KNO=?"), {card}) == 0)
                dropped << card;
        }
        // A card on a subject the new year lacks would stand in no book and fail every run.
        CopyTableRows(source, target, QStringLiteral("Ast"), progress, {QStringLiteral("KNO")});
        // The copy brings over rows of the whole table, so the cards noted above are taken out
        // again in the same transaction.
        for (const QString& card : std::as_const(dropped))
            target.Execute(QStringLiteral("Delete From AST Where KNO=?"), {card}, dbFailOnError);
        if (g_cardDepreciation) {
            // The openings an earlier carry wrote, and the shares of them the new year's runs
            // gave, make way for this carry's.
            target.Execute(QStringLiteral("Delete From ASTDEP Where CER='' Or CER Is Null"), dbFailOnError);
            // Walks the cards the target now holds, so a dropped card gets no opening. A card the
            // reader did not report counts as 0, and figures below half a cent, negative ones
            // included, write no row: 0.004 is skipped, 0.01 is stored.
            for (JetRecordset rs = target.OpenRecordset(QStringLiteral("Select Rtrim(KNO) From AST")); !rs.isEOF();
                 rs.moveNext())
                if (const double opening = held.value(rs.getText(0)); opening >= 0.005)
                    target.Execute(QStringLiteral("Insert Into ASTDEP(KNO,TT,CER,MY) Values(?,'01','',?)"),
                                   {rs.getText(0), opening}, dbFailOnError);
        }
        return true;
    });
    if (done && leftOut)
        leftOut->append(missed);
    return done;
}

QString SkippedBalancesText(const QList<ZwSkippedBalance>& skipped)
{
    QStringList lines;
    const QLocale c = QLocale::c();
    // An amount of -1234.5 with quantity 3 gives the code, then 贷 1,234.50, 数量 3.0000 and the
    // reason. A zero quantity and an empty reason, as on kept openings, leave no gap in the line.
    for (const ZwSkippedBalance& s : skipped)
        lines << s.code + QStringLiteral("  ") + BalanceSideText(s.amount) +
                     (std::fabs(s.quantity) > 1e-9 ? QStringLiteral("  数量 ") + c.toString(s.quantity, 'f', 4) : QString())
                     + (s.why.isEmpty() ? QString() : QStringLiteral("  ") + s.why);
    return lines.join(u'\n');
}

double OpeningImbalance(int ledger, JetDb& target)
{
    JetRecordset rs = target.OpenRecordset(
        QStringLiteral("Select Sum(f*My) From %1 Where Cer='' Or Cer=NULL").arg(lineTable(ledger)));
    // Sum over no rows still returns one row, holding Null, so both tests are needed to read an
    // empty year as 0. Carried openings and the operator's own are summed alike.
    return rs.isEOF() || rs.isNull(0) ? 0.0 : RoundAmount(rs.getDouble(0));
}

long UnreviewedVoucherCount(int ledger, JetDb& source)
{
    // Null has to be named separately, as Mk<>'4' alone would miss lines whose mark was never set.
    const QString notReviewed = QStringLiteral("(Mk Is Null Or Mk<>'4')");
    if (!ledger)
        return countOf(source, QStringLiteral("Select Count(*) From PX Where ") + notReviewed);
    long count = 0;
    // A voucher with five unreviewed lines counts once, since TT and Cer identify it; Jet has no
    // Count(Distinct), hence the loop. Opening rows have no number and are left out by Cer<>''.
    for (JetRecordset rs = source.OpenRecordset(
             QStringLiteral("Select Distinct TT,Cer From P0 Where Cer<>'' And ") + notReviewed);
         !rs.isEOF(); rs.moveNext())
        ++count;
    return count;
}

void ReportCarriedBalances(int ledger, JetDb& source, JetDb& target, const QList<ZwSkippedBalance>& skipped)
{
    // Both database reads come before the first note. An engine error therefore leaves the report
    // untouched, and a retry or the fallback in ReportCarriedBalancesTold cannot enter the same
    // items twice.
    const long unreviewed = UnreviewedVoucherCount(ledger, source);
    // The single-entry books keep accounts one by one: their openings have no balance to keep.
    const double imbalance = ledger ? OpeningImbalance(ledger, target) : 0.0;
    CarryForwardReport::NoteLeftOut(LeftOutEntries(skipped));
    // Only reviewed lines are carried: the others are said, never dropped in silence.
    if (unreviewed > 0)
        CarryForwardReport::NoteNotice(QStringLiteral("“%1”中有%2%3未复核，未结转")
                                           .arg(QFileInfo(source.GetName()).fileName())
                                           .arg(unreviewed)
                                           .arg(ledger ? QStringLiteral("张凭证") : QStringLiteral("笔账目")));
    if (std::fabs(imbalance) >= 0.005)
        CarryForwardReport::NoteNotice(QStringLiteral("结转后新年度期初余额借贷不平：") + ImbalanceText(imbalance));
}

void ReportCarriedBalancesTold(int ledger, JetDb& source, JetDb& target, const QList<ZwSkippedBalance>& skipped)
{
    bool told = false;
    try {
        // Stays false both when an engine error is thrown and when the operator gives up on a busy
        // file, so either way ends in the fallback notes below.
        told = RunRetryingBusyFile([&] { ReportCarriedBalances(ledger, source, target, skipped); });
    } catch (const JetError& error) {
        VkDatabaseErrorBox(error);
    }
    // The carry is done; what could not be checked is not claimed balanced.
    if (!told) {
        CarryForwardReport::NoteLeftOut(LeftOutEntries(skipped));
        CarryForwardReport::NoteNotice(QStringLiteral("未能核对结转后的期初余额"));
    }
}

// --- the module's items ---

void CZwDataType::GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts)
{
    // The three lists are parallel and must stay equal in length and order. The numbers are the
    // keys that GetCarryForwardPrerequisites and CarryForwardLedgerItem switch on. Currencies
    // stand ahead of subjects, which depend on them.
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
    // Only direct prerequisites are given: balances name the subjects, and the subjects in turn
    // name the currencies, so the full chain for item 4 is 100, 0, 4.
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
    // This module is always the double-entry ledger, hence the fixed 1.
    return CarryForwardLedgerItem(1, number, thisYear, nextYear, progress);
}

bool CZwDataType::CarryForwardLedgerItem(int ledger, int number, JetDb& source, JetDb& target, QWidget* progress)
{
    // All tables of one call share a transaction, so the template headers and their lines in item
    // 3 arrive together or not at all. The names beside each table are the key columns given to
    // CopyTableRows.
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
        // Serves only as the last resort for the opening date, when neither database yields a
        // start of month 1; it stays 0 without an open year file.
        int year = 0;
        if (CVkAppServices* app = GetAppServices())
            if (CVkYearFile* file = app->GetYearFilePtr())
                year = file->GetYear();
        // The balances the new year cannot take are asked about before anything is written:
        // the rest alone leaves its openings out of balance.
        if (!CheckAndAskCarryBalances(ledger, source, target))
            return false;
        QList<ZwSkippedBalance> skipped;
        if (!CarryForwardBalances(ledger, source, target, progress, year, &skipped))
            return false;
        // The balances are committed by now, so trouble while reporting is told but does not turn
        // the item into a failure.
        ReportCarriedBalancesTold(ledger, source, target, skipped);
        return true;
    }
    case 5:
        // The key takes seven columns together, so rows that differ in any one of them count as
        // different.
        return copy({{"PzMakerKno",
                      {QStringLiteral("Fn"), QStringLiteral("Rn"), QStringLiteral("FNO1"), QStringLiteral("FNO2"),
                       QStringLiteral("FNO3"), QStringLiteral("FNO4"), QStringLiteral("FNO5")}}});
    case 6: {
        QStringList leftOut;
        const bool done = CarryForwardAssetCards(source, target, progress, &leftOut);
        // Cards left out are reported only after a commit; the item still counts as done, since
        // the other cards were carried.
        if (done)
            CarryForwardReport::NoteLeftOut(leftOut);
        return done;
    }
    case 100:
        return copy({{"Wbt", {QStringLiteral("WNo")}}});
    case 101:
        return CarryForwardRates(source, target, progress);
    // An unknown number writes nothing and counts as success, so an item added to the lists above
    // also needs its case here.
    default:
        return true;
    }
}
