/*
 * Turns picked documents, settlements or a month of cost rows from the source file into voucher
 * lines. Run() loads the options and opens the picker of the kind in use; BuildLines() reads the
 * rows that the pick left in m_strList, sums them per association and side into m_lines, then
 * prunes and checks them. The kKinds table drives both halves, choosing reader, sides, categories
 * and summaries. m_strList holds six-character numbers strung together for documents and
 * settlements, but a two-digit month for costs. DateNotice() reads the same list, so it makes
 * sense only after a pick.
 */
#include "generator/PzMakerContext.h"

#include "data/DateText.h"
#include "data/SysCsTab.h"
#include "docview/VkDocEntry.h"
#include "generator/CostSheetDlg.h"
#include "generator/GdDirDlg.h"
#include "generator/InvData.h"
#include "generator/MoneySheetDirDlg.h"
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkWaitBox.h"

#include <QDate>
#include <cmath>

namespace {

// Sums of doubles seldom land on exactly 0, so figures up to this size count as nothing: such a
// line is dropped, such a quantity is taken as missing, and an unmatched row of such an amount is
// not reported.
constexpr double kDropAt = 0.00001;

enum class RunKind { Documents, Settlements, Cost };
// Which option must be 0 for a side to be built (0: always).
struct Side {
    // 1 books a debit and -1 a credit. 0 marks an unused slot: the empty braces in kKinds zero the
    // whole Side, and BuildLines() skips it.
    int sign;
    // Index into the categories of the maker's source; Build() also chooses the row's amount and
    // the code to compare by it.
    int category;
    const char16_t* summary;
    // Index into m_nOptions. The input tax side of the first row has 2 here, so it is built only
    // while m_nOptions[2] is 0.
    int needsZeroOption;
};
struct KindRow {
    RunKind run;
    int subKind;
    Side sides[3];
};
// The position in this table is the kind, as held in the maker's m_nCurrent. The code below also
// tests kinds 0, 4, 5, 6 and 7 by number, so a row inserted or moved here needs those tests
// changed with it. The sides are built in the order given.
const KindRow kKinds[] = {
    {RunKind::Documents, 0, {{1, 0, u"购进", 0}, {1, 4, u"进项税", 2}, {-1, 6, u"应付购货款", 0}}},
    {RunKind::Cost, 1, {{1, 2, u"销售成本", 0}, {-1, 0, u"销售成本", 0}, {}}},
    {RunKind::Cost, 2, {{1, 9, u"内部调拨转入", 0}, {-1, 0, u"内部调拨转出", 0}, {-1, 10, u"进销差价", 0}}},
    {RunKind::Cost, 3, {{1, 3, u"领用存货成本", 0}, {-1, 0, u"领用存货成本", 0}, {}}},
    {RunKind::Cost, 4, {{1, 0, u"移库存货成本", 0}, {-1, 0, u"移库存货成本", 0}, {}}},
    {RunKind::Documents, 5, {{1, 0, u"处理存货损溢", 0}, {-1, 0, u"处理存货损溢", 0}, {}}},
    {RunKind::Documents, 1, {{1, 7, u"应收销货款", 0}, {-1, 1, u"销售收入", 0}, {-1, 5, u"销项税", 3}}},
    {RunKind::Settlements, 0, {{1, 6, u"付货款", 0}, {-1, 8, u"付货款", 0}, {}}},
    {RunKind::Settlements, 1, {{1, 8, u"收货款", 0}, {-1, 7, u"收货款", 0}, {}}},
};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// Gives an empty text past the end, so an association with fewer texts can still be asked for its
// second code. Index 0 is the subject, 1 and 2 are the codes Build() compares.
QString Link(const CPzMakerLink& row, int i)
{
    return i < row.size() ? row[i] : QString();
}

// The entry named "ZW" opens a directory in its picking role.
VkDocEntry PickingEntry(int type, const QString& title, int icon)
{
    VkDocEntry entry;
    entry.strName = QStringLiteral("ZW");
    entry.nForm = type;
    entry.strTitle = title;
    entry.nIconId = icon;
    return entry;
}

} // namespace

// The old list is deleted and the new one written inside one transaction, committed after both
// steps, so that the stored filters are replaced as a whole. They go into the source file, so each
// source file has its own.
void CPzMakerContext::SavePickSettings(int csn, const QStringList& items)
{
    CSysCsTab settings(&m_source);
    JetTransaction transaction(m_source);
    settings.DeleteNumberedList(9000, csn, 0, &m_source);
    settings.SaveNumberedList(9000, csn, 0, items, &m_source);
    transaction.commit();
}

CPzMakerContext::CPzMakerContext(CPzMaker& maker, JetDb& source) : m_maker(maker), m_source(source) {}

// Read from the maker at each call and not checked here: code that indexes kKinds must test the
// range first.
int CPzMakerContext::Kind() const
{
    return m_maker.m_nCurrent;
}

bool CPzMakerContext::Run()
{
    // Options are loaded here and not in BuildLines(); a caller that goes straight to BuildLines()
    // works with whatever m_options already holds.
    m_options.Load(m_source);
    const int kind = Kind();
    if (kind < 0 || kind >= kKindCount)
        return false;
    // Must be set before the pick, because the pickers pass it to their dialogs.
    m_nSubKind = kKinds[kind].subKind;
    bool picked = false;
    switch (kKinds[kind].run) {
    case RunKind::Documents: picked = PickDocuments(); break;
    case RunKind::Settlements: picked = PickSettlements(); break;
    case RunKind::Cost: picked = PickCostMonth(); break;
    }
    if (!picked)
        return false;
    CVkWaitBox wait;
    return BuildLines();
}

bool CPzMakerContext::BuildLines()
{
    const int kind = Kind();
    if (kind < 0 || kind >= kKindCount)
        return false;
    const KindRow& row = kKinds[kind];
    m_nSubKind = row.subKind;
    // Build() appends to m_lines and m_unmatched, so both start empty; otherwise a second build
    // would add its lines to those of the first.
    m_lines.clear();
    m_unmatched.clear();
    CPzMakerRowArray rows;
    switch (row.run) {
    case RunKind::Documents: CollectDocumentRows(rows); break;
    case RunKind::Settlements: CollectSettlementRows(rows); break;
    case RunKind::Cost:
        CollectCostRows(rows);
        if (rows.isEmpty()) {
            VkMessageBox(QStringLiteral("本月无此类存货单据!"), MB_ICONERROR);
            return false;
        }
        break;
    }
    for (const Side& side : row.sides) {
        if (side.sign == 0 || (side.needsZeroOption && m_options.m_nOptions[side.needsZeroOption] != 0))
            continue;
        const QString summary = QString::fromUtf16(side.summary);
        switch (row.run) {
        case RunKind::Documents: AddLines(rows, side.sign, side.category, summary); break;
        case RunKind::Settlements: AddSettlementLines(rows, side.sign, side.category, summary); break;
        case RunKind::Cost: AddCostLines(rows, side.sign, side.category, summary); break;
        }
    }
    // A row no association takes would vanish from the voucher while its document is marked
    // as done: the run refuses and names the rows.
    if (!m_unmatched.isEmpty()) {
        QString text = QStringLiteral("下列记录没有对应的关联科目，不能生成凭证：");
        for (qsizetype i = 0; i < m_unmatched.size() && i < 10; ++i)
            text += u'\n' + m_unmatched[i];
        if (m_unmatched.size() > 10)
            text += QStringLiteral("\n…………");
        VkMessageBox(text, MB_ICONERROR);
        // A refused run leaves no half-built lines behind for the caller.
        m_lines.clear();
        return false;
    }
    // The order matters: folding adds up the quantities of equal subjects first, so the next step
    // judges the total of a line and not its parts.
    CompactLines();
    KeepQuantitiesOfQuantitySubjects();
    if (!m_withoutQuantity.isEmpty())
        VkMessageBox(QStringLiteral("下列分录行的科目按数量核算，生成的分录行没有数量，请补录：\n")
                         + m_withoutQuantity.join(u'\n'),
                     MB_ICONEXCLAMATION);
    // Only the tax options of purchases and sales can leave the sides apart; a loss or gain
    // is one-sided by nature.
    if (kind != 0 && kind != 6)
        return true;
    // Debits count plus and credits minus, so a balanced voucher sums to about 0. The lines are
    // kept either way; the operator only gets a warning.
    double difference = 0.0;
    for (const CZwP0& line : m_lines)
        difference += line.F * line.MY;
    // Half of the last decimal shown: a smaller difference would print as 0.00.
    if (std::fabs(difference) >= 0.005)
        VkMessageBox(QStringLiteral("生成的凭证借贷不平，借方减贷方的差额为%1，请检查存货数据文件的税金选项！")
                         .arg(QString::number(difference, 'f', 2)),
                     MB_ICONEXCLAMATION);
    return true;
}

bool CPzMakerContext::PickDocuments()
{
    CSysCsTab settings(&m_source);
    QStringList items;
    settings.GetNumberedList(9000, 150, 0, items, &m_source);
    // A stored list of any other length is replaced by defaults, though its first entry is kept;
    // value(0) yields an empty text when nothing is stored.
    if (items.size() != 7)
        items = {items.value(0), DefaultMonth(), QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0")};
    const int kind = Kind();
    const VkDocEntry entry = PickingEntry(
        m_nSubKind, kind == 5 ? QStringLiteral("存货损溢单") : kind == 6 ? QStringLiteral("销货单") : QStringLiteral("购货单"),
        kind == 5 ? 657 : kind == 6 ? 654 : 653);
    CGdDirDlg dialog(m_nSubKind, items, entry, m_source);
    if (dialog.DoModal() != IDOK)
        return false;
    m_strList = dialog.GetPicked();
    // Reached only after OK, so a cancelled pick leaves the stored filters as they were.
    SavePickSettings(150, items);
    return true;
}

bool CPzMakerContext::PickSettlements()
{
    CSysCsTab settings(&m_source);
    QStringList items;
    settings.GetNumberedList(9000, 160, 0, items, &m_source);
    // Settlements have their own list, 160, with five entries; here a list of another length is
    // replaced entirely.
    if (items.size() != 5)
        items = {QString(), DefaultMonth(), QString(), QString(), QStringLiteral("0")};
    const VkDocEntry entry = PickingEntry(
        m_nSubKind, Kind() == 7 ? QStringLiteral("应付账款结算单") : QStringLiteral("应收账款结算单"), Kind() == 7 ? 315 : 643);
    CMoneySheetDirDlg dialog(m_nSubKind, items, entry, m_source);
    if (dialog.DoModal() != IDOK)
        return false;
    m_strList = dialog.GetPicked();
    SavePickSettings(160, items);
    return true;
}

bool CPzMakerContext::PickCostMonth()
{
    const int last = GetLastCostMonth(m_source);
    // A last month above 12 ends the run without a message, before the dialog opens.
    if (last > 12)
        return false;
    CCostSheetDlg dialog(last, QStringLiteral("出库成本计算表"), 659, m_source);
    dialog.SetCostKind(m_nSubKind);
    if (dialog.DoModal() != IDOK)
        return false;
    // Two digits are needed because this text is compared as it stands, with PTT in
    // CollectCostRows() and with VoucherMonth() in DateNotice().
    m_strList = TwoDigits(dialog.GetMonth());
    return true;
}

void CPzMakerContext::CollectDocumentRows(CPzMakerRowArray& rows)
{
    rows.clear();
    // Each number takes six characters: a list of 12 gives k = 0 and k = 6. A remainder shorter
    // than six is ignored.
    for (qsizetype k = 0; k + 6 <= m_strList.size(); k += 6) {
        const QString number = m_strList.mid(k, 6);
        QList<CP3LineRec> lines;
        P3ReadLines(m_nSubKind, number, lines, m_source);
        CPzMakerRowArray block;
        // The braces fill CPzMakerRow by position: CNo becomes the warehouse, KNo the goods and
        // FNO the partner. A field added to the struct anywhere but at its end would shift these
        // values.
        for (const CP3LineRec& l : lines)
            block.append({number, l.CNo, l.KNo, l.FNO, QString(), l.F, l.My, l.Mys, l.Tax, l.Nu});
        rows = block + rows;  // the last picked document's lines come first
    }
}

void CPzMakerContext::CollectSettlementRows(CPzMakerRowArray& rows)
{
    rows.clear();
    for (qsizetype k = 0; k + 6 <= m_strList.size(); k += 6) {
        const QString number = m_strList.mid(k, 6);
        CMoneySheetRecArray lines;
        MoneySheetReadLines(m_nSubKind, number, lines, m_source);
        CPzMakerRowArray block;
        // Here KNo is the money account and not goods as in a document line. Goods and warehouse
        // stay empty, and the quantity keeps its default of 0.
        for (const CMoneySheetRec& l : lines)
            block.append({number, QString(), QString(), l.FNo, l.KNo, l.F, l.My, 0.0, 0.0});
        rows = block + rows;
    }
}

void CPzMakerContext::CollectCostRows(CPzMakerRowArray& rows)
{
    rows.clear();
    JetRecordset rs = m_source.OpenRecordset(
        QStringLiteral("Select Trim(GNO),Trim(KNO),Trim(CNO),Trim(FNO),F,MY,MYS,NU From P3 Where PTT=? And Yw=?"),
        {m_strList, QString::number(m_nSubKind)});
    // Columns 1 and 2 are swapped on the way in: the query reads KNO before CNO, while the row
    // wants the warehouse first. A NU that is null counts as 0.
    for (; !rs.isEOF(); rs.moveNext())
        rows.append({rs.getText(0), rs.getText(2), rs.getText(1), rs.getText(3), QString(), int(rs.getLong(4)),
                     rs.getDouble(5), rs.getDouble(6), 0.0, rs.isNull(7) ? 0.0 : rs.getDouble(7)});
}

// The three Add methods differ only in the Builder they pass, which tells Build() how to read
// code, amount and quantity from a row.
void CPzMakerContext::AddLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary)
{
    Build(Builder::Documents, rows, sign, category, summary);
}

void CPzMakerContext::AddSettlementLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary)
{
    Build(Builder::Settlements, rows, sign, category, summary);
}

void CPzMakerContext::AddCostLines(const CPzMakerRowArray& rows, int sign, int category, const QString& summary)
{
    Build(Builder::Cost, rows, sign, category, summary);
}

// Builds one side: first a line with amount 0 for each association of the category, then each row
// is added to the line of the first association that takes it. Lines that got nothing stay in
// m_lines until CompactLines() removes them.
void CPzMakerContext::Build(Builder builder, const CPzMakerRowArray& rows, int sign, int category,
                            const QString& summary)
{
    const int source = Kind() >= 0 && Kind() < m_maker.m_kinds.size() ? m_maker.m_kinds[Kind()].source : 0;
    QList<CPzMakerLink> links;
    m_maker.LoadLinks(source, category, links);
    // Association i belongs to m_lines[first + i]. Nothing may be inserted or removed in m_lines
    // before the rows are summed, or amounts would land on the wrong subject.
    const qsizetype first = m_lines.size();
    for (const CPzMakerLink& link : links) {
        CZwP0 line;
        line.MRY = summary;
        line.KNO = Link(link, 0);
        line.F = sign;
        m_lines.append(line);
    }
    const int* options = m_options.m_nOptions;
    // In these two kinds a row's own F says which side it belongs to, so a row with F = 1 feeds
    // the debit side alone. In the others a row feeds every side that is built.
    const bool byDirection = Kind() == 4 || Kind() == 5;
    for (const CPzMakerRow& row : rows) {
        if (byDirection && row.F != sign)
            continue;
        // What the row is compared with (FNO1, and FNO2 for the inventory category) and adds.
        QString code1 = row.goods, code2;
        bool twoCodes = false;
        double amount = row.My;
        // Only a line that books the goods themselves counts their quantity: not a tax, a
        // partner or a money account.
        bool countsGoods = false;
        switch (builder) {
        case Builder::Documents:
            countsGoods = category == 0 || category == 1;
            if (category == 0) {
                twoCodes = true;
            } else if (category == 1) {
                amount = row.Mys;
            } else if (category == 2 || category == 3) {
                amount = 0.0;
            } else if (category == 4 || category == 5) {
                amount = row.Tax;
            } else if (category == 6) {
                code1 = row.partner;
                // The payable takes up the tax only when the tax side is built and option 7 is
                // set. With My 100 and Tax 13, the debits are 100 and 13 and the credit is 113. If
                // option 7 is 0 the credit stays 100, and BuildLines() reports a difference of
                // 13.00.
                amount = row.My + (options[2] == 0 && options[7] != 0 ? row.Tax : 0.0);
            } else if (category == 7) {
                code1 = row.partner;
                // The same rule for sales, with options 3 and 6: the receivable is Mys plus tax,
                // against revenue Mys and the output tax on the credit side.
                amount = row.Mys + (options[3] == 0 && options[6] != 0 ? row.Tax : 0.0);
            } else {
                amount = 0.0;
            }
            break;
        case Builder::Settlements:
            // Both sides of a settlement use My; only the code differs, the money account for
            // category 8 and the partner otherwise.
            code1 = category == 8 ? row.account : row.partner;
            break;
        case Builder::Cost:
            countsGoods = category != 3 && category != 9 && category != 10;
            if (category == 0) {
                twoCodes = true;
            } else if (category == 3 || category == 9 || category == 10) {
                code1 = row.partner;
                // These amounts balance a transfer: with Mys 100 and My 80, category 9 debits 100,
                // while category 0 credits 80 and category 10 credits the remaining 20.
                amount = category == 3 ? row.My : category == 9 ? row.Mys : row.Mys - row.My;
            }
            break;
        }
        if (twoCodes) {
            code1 = row.warehouse;
            code2 = row.goods;
        }
        bool matched = false;
        // The first match wins and ends the search, so a row is never counted twice on one side.
        // Where the codes of two associations overlap, their order from LoadLinks() decides.
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (CPzMaker::MatchCode(code1, Link(links[i], 1)) && (!twoCodes || CPzMaker::MatchCode(code2, Link(links[i], 2)))) {
                m_lines[first + i].MY += amount;
                if (countsGoods)
                    m_lines[first + i].NU += row.Nu;
                matched = true;
                break;
            }
        }
        if (!matched && std::fabs(amount) > kDropAt) {
            // value() gives an empty source when the index is out of range; the message then shows
            // the category's number instead of its name.
            const QList<CPzMakerCategory>& categories = m_maker.m_sources.value(source).categories;
            const QString name = category < categories.size() ? categories[category].name : QString::number(category);
            m_unmatched << QStringLiteral("单据：%1  代码：%2  类别：%3")
                               .arg(row.number, twoCodes ? code1 + u'/' + code2 : code1, name);
        }
    }
}

void CPzMakerContext::CompactLines()
{
    CZwP0Array kept;
    for (const CZwP0& line : m_lines)
        if (std::fabs(line.MY) > kDropAt)
            kept.append(line);
    CZwP0Array folded;
    for (const CZwP0& line : kept) {
        bool merged = false;
        for (CZwP0& earlier : folded) {
            // The side is part of the key, so debit and credit of one subject stay apart: debits
            // of 30 and 20 and a credit of 50 become a debit of 50 and a credit of 50. The folded
            // line keeps the summary of the first.
            if (earlier.KNO == line.KNO && earlier.F == line.F) {
                earlier.MY += line.MY;
                earlier.NU += line.NU;
                merged = true;
                break;
            }
        }
        if (!merged)
            folded.append(line);
    }
    m_lines = folded;
}

void CPzMakerContext::KeepQuantitiesOfQuantitySubjects()
{
    m_withoutQuantity.clear();
    // Without a ledger database the subjects cannot be looked up, and the quantities stay as
    // summed.
    if (!m_maker.m_pDatabase)
        return;
    for (CZwP0& line : m_lines) {
        JetRecordset rs = m_maker.m_pDatabase->OpenRecordset(QStringLiteral("Select Trim(FZ) From SUBT Where KNO=?"),
                                                             {line.KNO});
        // A subject that is not found, or whose FZ is null or anything but 1, counts as not kept
        // by quantity, and its line loses the figure.
        const bool byQuantity = !rs.isEOF() && !rs.isNull(0) && rs.getText(0) == u"1";
        if (!byQuantity)
            line.NU = 0.0;
        else if (std::fabs(line.NU) <= kDropAt)
            m_withoutQuantity << QStringLiteral("%1 %2 %3（%4）")
                                     .arg(line.F > 0 ? QStringLiteral("借") : QStringLiteral("贷"), line.KNO,
                                          QString::number(line.MY, 'f', 2), line.MRY);
    }
}

int CPzMakerContext::PeriodOfDate(const QString& date)
{
    // Counts the calendar entries on or before the date; yyyymmdd texts sort like dates. With
    // entries 20240101, 20240201 and 20240301, the date 20240215 gives 2, and a date before the
    // first entry gives 0.
    JetRecordset rs = m_source.OpenRecordset(
        QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Trim(CsVal)<=?"), {date});
    const int n = rs.isEOF() ? 0 : rs.getLong(0);
    if (n < 13)
        return n;
    JetRecordset last = m_source.OpenRecordset(QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Trim(CsVal)=?"),
                                               {date});
    // From the thirteenth entry on, a date equal to exactly one entry still belongs to month 12.
    // If that entry is 20241231, the day itself gives 12 and the next day 13.
    return !last.isEOF() && last.getLong(0) == 1 ? 12 : 13;
}

QString CPzMakerContext::DefaultMonth()
{
    // The voucher's month where it has a date: the documents it is written for. Else the
    // calendar's month of the open year, as a voucher without a date is dated.
    if (const QString month = VoucherMonth(); !month.isEmpty())
        return month;
    const int month = PeriodOfDate(OpenYearText(m_maker.m_pDatabase) + QDate::currentDate().toString(QStringLiteral("MMdd")));
    // Periods 0, 1 and 13 all end up as 01, so the directory opens on a real month.
    return month >= 2 && month <= 12 ? TwoDigits(month) : QStringLiteral("01");
}

QString CPzMakerContext::VoucherMonth()
{
    if (m_strVoucherDate.size() != 8)
        return QString();
    const int month = PeriodOfDate(m_strVoucherDate);
    // Periods 0 and 13 lie outside the twelve months and give an empty text, which DateNotice()
    // takes as nothing to report.
    return month >= 1 && month <= 12 ? TwoDigits(month) : QString();
}

QString CPzMakerContext::DateNotice()
{
    const QString voucherMonth = VoucherMonth();
    if (voucherMonth.isEmpty())
        return QString();
    // 20240305 becomes 2024.03.05; a text of another length is shown unchanged.
    const auto dotted = [](const QString& date) {
        return date.size() == 8 ? date.left(4) + u'.' + date.mid(4, 2) + u'.' + date.mid(6, 2) : date;
    };
    const int kind = Kind();
    if (kind < 0 || kind >= kKindCount)
        return QString();
    const QString voucher = QStringLiteral("凭证日期为%1（%2月），").arg(dotted(m_strVoucherDate)).arg(voucherMonth.toInt());
    const QString booked = QStringLiteral("\n生成的分录行按凭证日期记入%1月；如应记入").arg(voucherMonth.toInt());
    if (kKinds[kind].run == RunKind::Cost) {
        if (m_strList == voucherMonth)
            return QString();
        return voucher + QStringLiteral("所选的是%1月的出库成本计算表。").arg(m_strList.toInt()) + booked
               + QStringLiteral("%1月，请在存盘前改正凭证日期。").arg(m_strList.toInt());
    }
    QStringList others;
    for (qsizetype k = 0; k + 6 <= m_strList.size(); k += 6) {
        const QString number = m_strList.mid(k, 6);
        QString month, date;
        if (kKinds[kind].run == RunKind::Documents) {
            CGdDirRec header;
            // A document whose header cannot be read is passed over, and the notice does not name
            // it.
            if (!GdDirRead(m_nSubKind, number, header, m_source))
                continue;
            month = header.PTT;
            date = header.PT;
        } else {
            CMoneySheetDirRec header;
            if (MoneySheetDirRead(m_nSubKind, number, header, m_source) < 1)
                continue;
            month = header.JTT;
            date = header.JT;
        }
        // The month stored in the header has precedence; the date is used only when that month is
        // empty. With neither, the entry is left out of the notice.
        if (month.isEmpty() && date.size() == 8)
            month = TwoDigits(PeriodOfDate(date));
        if (!month.isEmpty() && month != voucherMonth)
            others << QStringLiteral("“%1”（%2）").arg(number, dotted(date));
    }
    if (others.isEmpty())
        return QString();
    return voucher
           + QStringLiteral("所选单据中%1不是%2月的。").arg(ListedForMessage(others, QStringLiteral("张"))).arg(voucherMonth.toInt())
           + booked + QStringLiteral("单据的月份，请在存盘前改正凭证日期。");
}
