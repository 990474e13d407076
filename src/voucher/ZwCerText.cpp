#include "voucher/ZwCerText.h"

#include "admin/VkOpr.h"
#include "app/StandardInterface.h"
#include "app/VkDataType.h"
#include "data/AccountCalendar.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/TextFile.h"
#include "data/TextUtil.h"
#include "ledger/ZwInterface.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwCerDir.h"
#include "voucher/ZwFlxz.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// "%lf" and "%.2lf" as the C library writes them, whatever the locale.
QString Six(double value)
{
    return QString::asprintf("%f", value);
}
QString Two(double value)
{
    return QString::asprintf("%.2f", value);
}

struct SubjectKind {
    QString FZ;
    QString FZN;
};

QHash<QString, SubjectKind> LoadSubjectKinds(JetDb& db, QStringList* codes = nullptr)
{
    QHash<QString, SubjectKind> kinds;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO,FZ,FZN From SUBT Order By KNO")); !rs.isEOF();
         rs.moveNext()) {
        kinds.insert(rs.getText(0), {rs.getText(1), rs.getText(2)});
        if (codes)
            codes->append(rs.getText(0));
    }
    return kinds;
}

int YearOf(JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select PY From SYSTAB"));
    return rs.isEOF() ? 0 : rs.getLong(0);
}

// A field cut to a number of GB18030 bytes without half a character.
QString CutBytes(const QString& text, int bytes)
{
    return CutToGb18030Width(text, bytes);
}

} // namespace

// ---------------------------------------------------------------- exports

bool ExportVouchersText(JetDb& db, const QString& folder)
{
    QList<int> widths;
    GetSubjectLevelWidths(widths, db);
    const QHash<QString, SubjectKind> kinds = LoadSubjectKinds(db);
    QStringList rows;
    // Every line of months 1 to 12 in one query, in month, number and line order.
    JetRecordset rs = db.OpenRecordset(QStringLiteral(
        "Select CERDIR.TT,CERDIR.T,CERDIR.CER,CERDIR.OPP,CERDIR.OPN,CERDIR.PN,CERDIR.MK,P0.MRY,P0.KNO,P0.F,P0.MY,P0.NU "
        "From CERDIR,P0 Where P0.TT=CERDIR.TT And P0.CER=CERDIR.CER And CERDIR.TT>='01' And CERDIR.TT<='12' "
        "Order By CERDIR.TT,CERDIR.CER,P0.RN"));
    for (; !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(8);
        const int f = rs.getLong(9);
        const double my = rs.getDouble(10);
        const double nu = rs.getDouble(11);
        QString currency;
        double rate = 0, foreign = 0, quantity = 0, price = 0;
        if (std::fabs(nu) > 1e-7) {
            const SubjectKind kind = kinds.value(code);
            if (kind.FZ == u"2") {
                currency = kind.FZN;
                rate = my / nu;
                foreign = nu;
            } else if (kind.FZ == u"1") {
                quantity = nu;
                price = my / nu;
            }
        }
        const QString reviewer = rs.getText(4);
        // The summary reads back equal, a tab or a line break included.
        QStringList fields = {rs.getText(0), rs.getText(1), QString(), rs.getText(2), EscapeStandardText(rs.getText(7)),
                              SubjectCodeToInterfaceCode(code, widths), currency, Six(rate), Six(foreign),
                              Two(f > 0 ? my : 0), Two(f > 0 ? 0 : my), Six(quantity), Six(price), rs.getText(3),
                              reviewer, reviewer, QString::number(rs.getLong(5)),
                              QString::number(rs.getText(6) == u"4" ? 1 : 0)};
        rows << fields.join(u'\t');
    }
    return WriteStandardDataFile(QDir(folder).filePath(QStringLiteral("凭证.txt")), rows);
}

bool ExportBalancesText(JetDb& db, const QString& folder)
{
    QList<int> widths;
    GetSubjectLevelWidths(widths, db);
    QStringList codes;
    const QHash<QString, SubjectKind> kinds = LoadSubjectKinds(db, &codes);
    const int year = YearOf(db);

    // Sums per subject as booked, month, side and kind of row, in two grouped passes.
    struct Sum {
        double my = 0;
        double nu = 0;
    };
    // [month 1..12][0 debit turnover, 1 credit turnover, 2 debit opening, 3 credit opening]
    using Months = std::array<std::array<Sum, 4>, 13>;
    QHash<QString, Months> booked;
    for (int opening = 0; opening < 2; ++opening) {
        const QString rows = opening ? QStringLiteral("(CER='' Or CER Is Null)") : QStringLiteral("CER<>''");
        JetRecordset rs = db.OpenRecordset(
            QStringLiteral("Select KNO,TT,F,Sum(MY),Sum(NU) From P0 Where MK='4' And %1 Group By KNO,TT,F").arg(rows));
        for (; !rs.isEOF(); rs.moveNext()) {
            const int month = StrToInt(rs.getText(1));
            if (month < 1 || month > 12)
                continue;
            const int side = (rs.getLong(2) == 1 ? 0 : 1) + opening * 2;
            Sum& sum = booked[rs.getText(0)][month][side];
            sum.my += rs.getDouble(3);
            sum.nu += rs.getDouble(4);
        }
    }
    // Each subject's totals take its own lines and those of every subject below it.
    QHash<QString, Months> totals;
    for (auto it = booked.cbegin(); it != booked.cend(); ++it) {
        QString code = it.key();
        while (!code.isEmpty()) {
            Months& target = totals[code];
            for (int m = 1; m <= 12; ++m)
                for (int s = 0; s < 4; ++s) {
                    target[m][s].my += it.value()[m][s].my;
                    target[m][s].nu += it.value()[m][s].nu;
                }
            code = TextBeforeLastChar(code, u'-');
        }
    }

    QStringList out;
    for (const QString& code : std::as_const(codes)) {
        const SubjectKind kind = kinds.value(code);
        const Months sums = totals.value(code);
        // Per kind (0 foreign amount, 1 amount, 2 quantity): the turnover and opening values.
        const auto values = [&](const Sum& sum) {
            return std::array<double, 3>{kind.FZ == u"2" ? sum.nu : 0.0, sum.my, kind.FZ == u"1" ? sum.nu : 0.0};
        };
        std::array<double, 3> closingDebit{}, closingCredit{};
        for (int m = 1; m <= 12; ++m) {
            const std::array<double, 3> turnDebit = values(sums[m][0]), turnCredit = values(sums[m][1]);
            std::array<double, 3> openDebit = values(sums[m][2]), openCredit = values(sums[m][3]);
            if (m > 1) {
                openDebit = closingDebit;
                openCredit = closingCredit;
            }
            for (int k = 0; k < 3; ++k) {
                closingDebit[k] = openDebit[k] - openCredit[k] + turnDebit[k] - turnCredit[k];
                closingCredit[k] = 0;
            }
            if (closingDebit[1] < -0.0001)
                for (int k = 0; k < 3; ++k) {
                    closingCredit[k] = 0.0 - closingDebit[k];  // never "-0.000000"
                    closingDebit[k] = 0;
                }
            QString row = QStringLiteral("%1\t%2\t%3\t%4")
                              .arg(year)
                              .arg(m)
                              .arg(SubjectCodeToInterfaceCode(code, widths), kind.FZ == u"2" ? kind.FZN : QString());
            const std::array<const std::array<double, 3>*, 6> groups = {&turnDebit,     &turnCredit, &closingDebit,
                                                                        &closingCredit, &openDebit,  &openCredit};
            for (const std::array<double, 3>* group : groups)
                for (double value : *group)
                    row += u'\t' + Six(value);
            out << row;
        }
    }
    return WriteStandardDataFile(QDir(folder).filePath(QStringLiteral("余额.txt")), out);
}

// ---------------------------------------------------------------- imports

namespace {

// The months of a year file hold voucher numbers 0001 to 9999.
constexpr int kMaxVouchersPerMonth = 9999;

// What every import reads of its section: the data file, field count, code structure and
// the columns of the names it knows.
struct TextSection {
    QString path;
    int count = 0;
    QList<int> widths;
    QMap<QString, int> columns;
    QStringList lines;
    QList<int> numbers;

    QString field(const QString& line, const QString& name) const
    {
        return columns.contains(name) ? TrimInterfaceField(GetField(line, columns[name], u'\t', QChar())) : QString();
    }
    // A text as written, leading blanks included (the year file keeps them); only the
    // trailing ones go, as the year file drops them too.
    QString text(const QString& line, const QString& name) const
    {
        if (!columns.contains(name))
            return QString();
        QString value = GetField(line, columns[name], u'\t', QChar());
        while (value.endsWith(u' '))
            value.chop(1);
        return value;
    }
    double number(const QString& line, const QString& name) const
    {
        return columns.contains(name) ? StrToDouble(field(line, name)) : 0.0;
    }
    // The first of the named fields that holds no number (an empty one reads as 0), as the
    // reason to name; "" when all are numbers.
    QString notNumber(const QString& line, const QStringList& names) const
    {
        for (const QString& name : names) {
            const QString text = field(line, name);
            if (!text.isEmpty() && !IsValidNumber(text, 0, 0))
                return QStringLiteral("%1“%2”不是数值").arg(name, text);
        }
        return QString();
    }
};

// False when the section is not there (error stays empty) or cannot be read: its data file,
// code structure, field count or a required column is missing or wrong, or a field is none
// of the section's `names` (the reason in error). `known` are the names the reader maps.
bool ReadSection(const QString& description, const QString& folder, const QString& name, int minimumCount,
                 const QStringList& names, const QStringList& known, const QStringList& required, TextSection& section,
                 QString& error)
{
    const QString text = GetIniSection(description, name);
    if (text.isEmpty())
        return false;
    section.path = InterfaceDataFile(text, folder, &error);
    if (section.path.isEmpty())
        return false;
    // Codes need the structure; a year without subjects exports none, and no line either.
    if (ReadInterfaceCodeStructure(description, section.widths) < 1 && QFileInfo(section.path).size() > 0) {
        error = QStringLiteral("格式文件中的科目结构有误：\n科目结构=") +
                GetIniValue(GetIniSection(description, QStringLiteral("科目")), QStringLiteral("科目结构"), 0);
        return false;
    }
    section.count = InterfaceFieldCount(text);
    if (section.count < minimumCount) {
        error = QStringLiteral("格式文件中[%1]段的字段数有误：\n字段数=%2")
                    .arg(name, GetIniValue(text, QStringLiteral("字段数"), 0));
        return false;
    }
    error = StandardFieldListRefusal(description, name, names, required);
    if (!error.isEmpty())
        return false;
    section.columns = InterfaceFieldColumns(text, section.count, known);
    return ReadInterfaceLines(section.path, section.lines, &section.numbers, &error);
}

QString SkippedLine(const QString& file, int number, const QString& reason)
{
    return QStringLiteral("%1 第%2行：%3").arg(file, QString::number(number), reason);
}

// The subjects of the year file being filled, to name lines whose code is none of them.
struct SubjectCodes {
    QSet<QString> codes;
    QSet<QString> parents;

    explicit SubjectCodes(JetDb& db)
    {
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Rtrim(KNO) From SUBT")); !rs.isEOF();
             rs.moveNext()) {
            const QString code = rs.getText(0).toCaseFolded();
            codes.insert(code);
            const QString parent = TextBeforeLastChar(code, u'-');
            if (!parent.isEmpty())
                parents.insert(parent);
        }
    }
    bool known(const QString& code) const { return codes.contains(code.toCaseFolded()); }
    // "" for a lowest-level subject, else why the code takes no lines.
    QString refusal(const QString& code) const
    {
        const QString key = code.toCaseFolded();
        if (!codes.contains(key))
            return QStringLiteral("科目%1不存在").arg(code);
        if (parents.contains(key))
            return QStringLiteral("科目%1非最低级").arg(code);
        return QString();
    }
};

} // namespace

QString ZwTextImportReport::Text() const
{
    QStringList text;
    // Every row read is counted in one of the parts, so that they add up to it.
    if (balanceLines > 0) {
        QStringList parts{QStringLiteral("将导入年初余额%1条").arg(openingRows)};
        if (openingZero > 0)
            parts << QStringLiteral("余额为零、无须导入%1条").arg(openingZero);
        if (openingParents > 0)
            parts << QStringLiteral("上级科目的余额%1条（导入后由其下级科目的余额汇总而成）").arg(openingParents);
        if (otherPeriods > 0)
            parts << QStringLiteral("其他期间%1行").arg(otherPeriods);
        if (openingRepeated > 0)
            parts << QStringLiteral("同一科目重复的%1行（以后一行为准）").arg(openingRepeated);
        if (const int skippedBalances = balanceLines - openingRows - openingZero - openingParents - otherPeriods
                                        - openingRepeated - openingRemoved;
            skippedBalances > 0)
            parts << QStringLiteral("跳过%1行").arg(skippedBalances);
        if (openingRemoved > 0)
            parts << QStringLiteral("删除非最低级或不存在科目的余额%1条").arg(openingRemoved);
        text << QStringLiteral("余额.txt：读入%1行，").arg(balanceLines) + parts.join(QStringLiteral("，")) + u'。';
    }
    if (voucherLines > 0)
        text << QStringLiteral("凭证.txt：读入%1行，将导入凭证%2张、分录%3行。").arg(voucherLines).arg(vouchers).arg(linesImported);
    if (!skipped.isEmpty())
        text << QStringLiteral("跳过的行（%1行）：").arg(skipped.size()) << skipped;
    if (!dropped.isEmpty())
        text << QStringLiteral("以下凭证含有误的行，整张未导入（%1张）：").arg(droppedVouchers) << dropped;
    if (!unposted.isEmpty())
        text << QStringLiteral("以下凭证未能通过复核，以未过账导入：") << unposted;
    if (!warnings.isEmpty())
        text << QStringLiteral("警告：") << warnings;
    return text.join(u'\n');
}

bool ImportBalancesText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report)
{
    const QString yearName = QStringLiteral("会计年度"), periodName = QStringLiteral("会计期间"),
                  codeName = QStringLiteral("科目代码"), foreignDebit = QStringLiteral("原币期初借方余额"),
                  amountDebit = QStringLiteral("本位币期初借方余额"), quantityDebit = QStringLiteral("期初借方数量"),
                  foreignCredit = QStringLiteral("原币期初贷方余额"), amountCredit = QStringLiteral("本位币期初贷方余额"),
                  quantityCredit = QStringLiteral("期初贷方数量");
    TextSection section;
    if (!ReadSection(description, folder, QStringLiteral("余额"), 2, LedgerBalanceFieldNames(),
                     {yearName, periodName, codeName, foreignDebit, amountDebit, quantityDebit, foreignCredit,
                      amountCredit, quantityCredit},
                     {periodName, codeName, amountDebit, amountCredit}, section, report.refusal)) {
        if (report.refusal.isEmpty())
            report.warnings << QStringLiteral("格式文件中无[余额]段，未导入年初余额。");
        return report.refusal.isEmpty();
    }
    const QString file = QStringLiteral("余额.txt");
    const QString firstDay = FormatMonthBoundary(db, 1, false);
    const int year = YearOf(db);
    const SubjectCodes subjects(db);
    // The net opening (debit less credit) of each lowest-level subject as written, and the
    // rows of parents, which the export writes too and which the children's rows carry.
    QHash<QString, double> leafOpening;
    struct ParentRow {
        QString code;
        double net = 0;
        int line = 0;
    };
    QList<ParentRow> parentRows;
    JetTransaction transaction(db);
    for (int i = 0; i < section.lines.size(); ++i) {
        const QString& line = section.lines[i];
        const int number = section.numbers[i];
        ++report.balanceLines;
        if (CountFields(line, u'\t', QChar()) != section.count) {
            report.skipped << SkippedLine(file, number, QStringLiteral("字段数不符"));
            continue;
        }
        if (section.columns.contains(yearName) && StrToLong(section.field(line, yearName)) != year) {
            report.skipped << SkippedLine(file, number, QStringLiteral("非本年度"));
            continue;
        }
        if (section.field(line, periodName) != u"1") {
            ++report.otherPeriods;
            continue;
        }
        const QString code = InterfaceCodeToSubjectCode(section.field(line, codeName), section.widths);
        if (code.isEmpty()) {
            report.skipped << SkippedLine(file, number, QStringLiteral("科目代码为空或不合科目结构"));
            continue;
        }
        // A value that is no number, or a subject the folder does not hold, means the folder
        // is not what it claims: nothing is imported.
        const QString bad = section.notNumber(
            line, {amountDebit, amountCredit, quantityDebit, quantityCredit, foreignDebit, foreignCredit});
        if (!bad.isEmpty()) {
            report.refusal = StandardLineRefusal(file, number, bad + QStringLiteral("！"));
            return false;
        }
        if (const QString refused = subjects.refusal(code); !refused.isEmpty()) {
            if (!subjects.known(code)) {
                report.refusal = StandardLineRefusal(file, number, refused + QStringLiteral("！"));
                return false;
            }
            // A parent's row, which the program's own export writes too: its children carry
            // the balance, which is checked once every row is read.
            parentRows.append({code, section.number(line, amountDebit) - section.number(line, amountCredit), number});
            ++report.openingParents;
            continue;
        }
        const double net = section.number(line, amountDebit) - section.number(line, amountCredit);
        const bool again = leafOpening.contains(code.toCaseFolded());
        leafOpening.insert(code.toCaseFolded(), net);
        const int f = net >= -0.00001 ? 1 : -1;
        const double my = f * net;
        double nu = f * (section.number(line, quantityDebit) - section.number(line, quantityCredit));
        if (std::fabs(nu) < 1e-7)
            nu = f * (section.number(line, foreignDebit) - section.number(line, foreignCredit));
        // A later row of the subject replaces an earlier one.
        const long replaced =
            db.Execute(QStringLiteral("Delete From P0 Where (CER='' Or CER=NULL) And KNO=?"), {code}, dbFailOnError);
        if (again) {
            // The earlier row of the subject is counted as replaced, not as imported.
            ++report.openingRepeated;
            --(replaced > 0 ? report.openingRows : report.openingZero);
        }
        if (std::fabs(my) < 0.00001 && std::fabs(nu) < 1e-7) {
            ++report.openingZero;
        } else {
            db.Execute(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                      "Values(?,'',0,'年初余额',?,?,?,?,'4','01','102','0','0')"),
                       {firstDay, code, std::int64_t(f), FormatNumberFixed(my, 2), nu}, dbFailOnError);
            ++report.openingRows;
        }
    }
    // Only a parent's row that its children do not add up to is worth naming.
    for (const ParentRow& parent : std::as_const(parentRows)) {
        const QString below = parent.code.toCaseFolded() + u'-';
        double children = 0;
        for (auto it = leafOpening.cbegin(); it != leafOpening.cend(); ++it)
            if (it.key().startsWith(below))
                children += it.value();
        if (std::fabs(children - parent.net) > 0.005)
            report.skipped << SkippedLine(file, parent.line,
                                          QStringLiteral("科目%1非最低级，其余额%2与下级科目合计%3不符")
                                              .arg(parent.code, Two(parent.net), Two(children)));
    }
    long removedAfter =
        db.Execute(QStringLiteral("Delete From P0 Where 0<(Select Count(*) From Subt Where Subt.KNO Like Rtrim(P0.KNO)+'-*')"),
                   dbFailOnError);
    removedAfter += db.Execute(QStringLiteral("Delete From P0 Where KNO Not In (Select KNO From Subt)"), dbFailOnError);
    // Rows written above and removed now are counted once, as removed.
    report.openingRemoved += int(removedAfter);
    report.openingRows -= int(std::min<long>(removedAfter, report.openingRows));
    JetRecordset sum = db.OpenRecordset(
        QStringLiteral("Select iif(Count(*)>0,Sum(F*MY),0) From P0 Where (CER='' Or CER=NULL) And TT='01'"));
    const double difference = sum.isEOF() ? 0.0 : sum.getDouble(0);
    if (std::fabs(difference) > 0.005)
        report.warnings << QStringLiteral("年初余额借贷不平：借-贷=%1").arg(Two(difference));
    transaction.commit();
    return true;
}

bool ReadVouchersText(const QString& description, const QString& folder, QList<ZwTextVoucher>& vouchers,
                      ZwTextImportReport& report)
{
    const QString periodName = QStringLiteral("期间"), dateName = QStringLiteral("凭证日期"),
                  className = QStringLiteral("凭证字"), numberName = QStringLiteral("凭证号"),
                  summaryName = QStringLiteral("摘要"), codeName = QStringLiteral("科目代码"),
                  foreignName = QStringLiteral("原币金额"), debitName = QStringLiteral("借方金额"),
                  creditName = QStringLiteral("贷方金额"), quantityName = QStringLiteral("数量"),
                  attachName = QStringLiteral("附单据数"), postedName = QStringLiteral("是否已过账"),
                  preparerName = QStringLiteral("制单人"), reviewerName = QStringLiteral("审核人");
    TextSection section;
    if (!ReadSection(description, folder, QStringLiteral("凭证"), 3, LedgerVoucherFieldNames(),
                     {periodName, dateName, className, numberName, summaryName, codeName, foreignName, debitName,
                      creditName, quantityName, preparerName, reviewerName, attachName, postedName},
                     {periodName, numberName, codeName, debitName, creditName}, section, report.refusal)) {
        if (report.refusal.isEmpty())
            report.warnings << QStringLiteral("格式文件中无[凭证]段，未导入凭证。");
        return false;
    }
    const QString file = QStringLiteral("凭证.txt");
    // Vouchers by month, class word and number as the year file compares texts (no case).
    QHash<QString, int> index;
    for (int i = 0; i < section.lines.size(); ++i) {
        const QString& line = section.lines[i];
        const int lineNumber = section.numbers[i];
        ++report.voucherLines;
        if (CountFields(line, u'\t', QChar()) != section.count) {
            report.skipped << SkippedLine(file, lineNumber, QStringLiteral("字段数不符"));
            continue;
        }
        const int month = StrToInt(section.field(line, periodName));
        if (month < 1 || month > 12) {
            report.skipped << SkippedLine(file, lineNumber, QStringLiteral("期间不在1至12"));
            continue;
        }
        const QString code = InterfaceCodeToSubjectCode(section.field(line, codeName), section.widths);
        if (code.isEmpty()) {
            report.skipped << SkippedLine(file, lineNumber, QStringLiteral("科目代码为空或不合科目结构"));
            continue;
        }
        // A value that cannot be what its field claims means a damaged file: the voucher
        // would arrive without the line or with a guess, so nothing is imported.
        QString bad = section.notNumber(line, {debitName, creditName, quantityName, foreignName});
        const QString date = section.field(line, dateName);
        if (bad.isEmpty() && section.columns.contains(dateName) && (date.size() != 8 || CheckDateString(date) != 0))
            bad = QStringLiteral("凭证日期“%1”不是有效日期").arg(date);
        const QString attachments = section.field(line, attachName);
        if (bad.isEmpty() && !IsAllDigits(attachments))
            bad = QStringLiteral("附单据数“%1”不是整数").arg(attachments);
        const QString posted = section.field(line, postedName);
        if (bad.isEmpty() && !posted.isEmpty() && posted != u"0" && posted != u"1")
            bad = QStringLiteral("是否已过账“%1”应为0或1").arg(posted);
        if (!bad.isEmpty()) {
            report.refusal = StandardLineRefusal(file, lineNumber, bad + QStringLiteral("！"));
            return false;
        }

        ZwTextVoucher::Line entry;
        entry.KNO = code;
        entry.T = date;
        entry.lineNumber = lineNumber;
        entry.MRY = CutBytes(UnescapeStandardName(section.text(line, summaryName)), 40);
        const double credit = section.number(line, creditName);
        if (std::fabs(credit) > 0.00001) {
            entry.F = -1;
            entry.MY = credit;
        } else {
            entry.F = 1;
            entry.MY = section.number(line, debitName);
        }
        // A quantity or foreign amount keeps its sign as written, like the amount: the
        // line's direction already says which side it is on (times F, a credit line's
        // quantity would count against its own side).
        entry.NU = section.number(line, quantityName);
        if (std::fabs(entry.NU) < 1e-7)
            entry.NU = section.number(line, foreignName);
        if (std::fabs(entry.MY) < 0.00001 && std::fabs(entry.NU) < 1e-7) {
            report.skipped << SkippedLine(file, lineNumber, QStringLiteral("金额与数量均为零"));
            continue;
        }
        const QString tt = QStringLiteral("%1").arg(month, 2, 10, QChar(u'0'));
        const QString classWord = CutBytes(UnescapeStandardName(section.field(line, className)), 10);
        const QString number = CutBytes(UnescapeStandardName(section.field(line, numberName)), 10);
        const QString key = tt + u'\t' + classWord.toCaseFolded() + u'\t' + number.toCaseFolded();
        auto found = index.constFind(key);
        if (found == index.cend()) {
            ZwTextVoucher voucher;
            voucher.TT = tt;
            voucher.T = date.left(8);
            voucher.classWord = classWord;
            voucher.number = number;
            voucher.PN = StrToInt(attachments);
            voucher.posted = !section.columns.contains(postedName) || posted == u"1";
            voucher.preparer = section.field(line, preparerName).trimmed();
            voucher.reviewer = section.field(line, reviewerName).trimmed();
            voucher.reviewerGiven = section.columns.contains(reviewerName);
            found = index.insert(key, int(vouchers.size()));
            vouchers.append(voucher);
        }
        vouchers[*found].lines.append(entry);
    }
    // Numbered per month in the text order of class word and number (10 before 9).
    std::stable_sort(vouchers.begin(), vouchers.end(), [](const ZwTextVoucher& a, const ZwTextVoucher& b) {
        if (a.TT != b.TT)
            return a.TT < b.TT;
        const int byClass = a.classWord.compare(b.classWord, Qt::CaseInsensitive);
        if (byClass != 0)
            return byClass < 0;
        return a.number.compare(b.number, Qt::CaseInsensitive) < 0;
    });
    return true;
}

bool ImportVouchersText(const QString& description, const QString& folder, JetDb& db, ZwTextImportReport& report)
{
    QList<ZwTextVoucher> vouchers;
    if (!ReadVouchersText(description, folder, vouchers, report))
        return report.refusal.isEmpty();
    const QString file = QStringLiteral("凭证.txt");
    const auto refuse = [&](int line, const QString& reason) {
        report.refusal = StandardLineRefusal(file, line, reason);
        return false;
    };
    const auto name = [](const ZwTextVoucher& voucher) {
        return QStringLiteral("%1月 %2%3").arg(voucher.TT, voucher.classWord, voucher.number);
    };
    const SubjectCodes subjects(db);
    // Each voucher's lines against the year file being filled: its subjects, each line's
    // date in the line's month, and the balance of what claims to be posted.
    for (ZwTextVoucher& voucher : vouchers) {
        const int month = voucher.TT.toInt();
        double difference = 0.0;
        for (const ZwTextVoucher::Line& entry : std::as_const(voucher.lines)) {
            if (const QString refused = subjects.refusal(entry.KNO); !refused.isEmpty()) {
                if (!subjects.known(entry.KNO))
                    return refuse(entry.lineNumber, refused + QStringLiteral("！"));
                // A parent subject takes no lines: the voucher stays out and is named.
                const QString reason = SkippedLine(file, entry.lineNumber, refused);
                report.skipped << reason;
                voucher.problems << reason;
            }
            if (!entry.T.isEmpty() && PeriodOfDate(entry.T, db) != month)
                return refuse(entry.lineNumber, QStringLiteral("凭证日期%1不在第%2期间（%3至%4）内！")
                                                    .arg(entry.T, QString::number(month),
                                                         FormatMonthBoundary(db, month, false),
                                                         FormatMonthBoundary(db, month, true)));
            difference += entry.F * FormatNumberFixed(entry.MY, 2);
        }
        if (std::fabs(difference) > kBalanceTolerance) {
            const QString unbalanced =
                QStringLiteral("%1借贷不平：借-贷=%2").arg(name(voucher), QString::asprintf("%.2f", difference));
            // A posted voucher balances, so lines are missing or wrong; one not yet posted may
            // have been saved so, and arrives as it was.
            if (voucher.posted)
                return refuse(voucher.lines.back().lineNumber,
                              QStringLiteral("已过账的凭证%1（第%2行起），凭证的行不全或有误！")
                                  .arg(unbalanced, QString::number(voucher.lines.front().lineNumber)));
            report.warnings << unbalanced + QStringLiteral("（未过账，原样导入）");
        }
        // Without a date column the voucher is dated at the start of its month.
        if (voucher.T.isEmpty())
            voucher.T = FormatMonthBoundary(db, month, false);
    }
    // A month holds voucher numbers 0001 to 9999 (vouchers in numbering order).
    QHash<QString, int> perMonth;
    for (const ZwTextVoucher& voucher : std::as_const(vouchers))
        if (voucher.problems.isEmpty() && !voucher.lines.isEmpty() && ++perMonth[voucher.TT] > kMaxVouchersPerMonth)
            return refuse(voucher.lines.front().lineNumber,
                          QStringLiteral("%1月的凭证超过%2张，年度数据文件存不下！").arg(voucher.TT).arg(kMaxVouchersPerMonth));
    JetTransaction transaction(db);
    QString month;
    int serial = 0;
    for (const ZwTextVoucher& voucher : std::as_const(vouchers)) {
        if (voucher.TT != month) {
            month = voucher.TT;
            serial = 0;
        }
        if (!voucher.problems.isEmpty() || voucher.lines.isEmpty()) {
            if (!voucher.problems.isEmpty()) {
                report.dropped << name(voucher) + QStringLiteral("：") + voucher.problems.join(QStringLiteral("；"));
                ++report.droppedVouchers;
            }
            continue;
        }
        const QString cer = QStringLiteral("%1").arg(++serial, 4, 10, QChar(u'0'));
        if (!voucher.classWord.isEmpty() || !IsAllDigits(voucher.number) || voucher.number.size() > 9
            || voucher.number.toInt() != serial)
            report.renumbered << QStringLiteral("%1月%2%3号改为%4号").arg(voucher.TT, voucher.classWord, voucher.number, cer);
        CZwP0Array lines;
        for (const ZwTextVoucher::Line& entry : voucher.lines) {
            CZwP0 line;
            line.MRY = entry.MRY;
            line.KNO = entry.KNO;
            line.F = entry.F;
            line.MY = entry.MY;
            line.NU = entry.NU;
            lines.append(line);
        }
        // Posted only what review would accept; the rest arrives to be reviewed here.
        bool posted = voucher.posted;
        if (posted) {
            QString refusal = ReviewLinesRefusal(lines, db);
            CZwFlxz violated;
            if (refusal.isEmpty() && !violated.CheckVoucher(lines, db))
                refusal = QStringLiteral("不符合(%1)%2对分录的限制").arg(violated.KNO, violated.NA);
            if (!refusal.isEmpty()) {
                report.unposted << QStringLiteral("%1_%2（%3%4）：%5")
                                       .arg(voucher.TT, cer, voucher.classWord, voucher.number, refusal);
                posted = false;
            }
        }
        report.postedArrived |= posted;
        const QString reviewer = posted ? QStringLiteral("103") : QString();
        if ((!voucher.preparer.isEmpty() && voucher.preparer != u"102")
            || (voucher.reviewerGiven && voucher.reviewer != reviewer))
            ++report.operatorsChanged;
        const QString mk = posted ? QStringLiteral("4") : QStringLiteral("0");
        db.Execute(QStringLiteral("Insert Into CerDir(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,'102',?,?,'0',?,?,'0')"),
                   {voucher.T, cer, reviewer, std::int64_t(voucher.PN), mk,
                    voucher.TT},
                   dbFailOnError);
        for (int rn = 0; rn < voucher.lines.size(); ++rn) {
            const ZwTextVoucher::Line& entry = voucher.lines[rn];
            db.Execute(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                      "Values(?,?,?,?,?,?,?,?,?,?,'102','0','0')"),
                       {voucher.T, cer, std::int64_t(rn + 1), entry.MRY, entry.KNO, std::int64_t(entry.F),
                        FormatNumberFixed(entry.MY, 2), entry.NU, mk, voucher.TT},
                       dbFailOnError);
        }
        ++report.vouchers;
        report.linesImported += int(voucher.lines.size());
    }
    CVkOpr reviewer;
    if (report.postedArrived && !LoadOperator(QStringLiteral("103"), reviewer, db))
        db.Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','复核员',?)"), {HashPassword(QString())},
                   dbFailOnError);
    transaction.commit();
    return true;
}

// ---------------------------------------------------------------- the ledger's hook

namespace {

class CZwCerTextFiles : public CZwInterfaceFiles {
public:
    QString ExportFiles(JetDb& db, const QString& folder) override
    {
        if (!ExportVouchersText(db, folder))
            return StandardWriteFailure(QDir(folder).filePath(QStringLiteral("凭证.txt")));
        if (!ExportBalancesText(db, folder))
            return StandardWriteFailure(QDir(folder).filePath(QStringLiteral("余额.txt")));
        return QString();
    }
    bool ImportFiles(const QString& description, const QString& folder, JetDb& db, StandardImportReport& report,
                     QString& error) override
    {
        // An engine error (a full disk) goes to the import, which names the file it was writing.
        ZwTextImportReport read;
        if (!ImportBalancesText(description, folder, db, read) || !ImportVouchersText(description, folder, db, read)) {
            error = read.refusal;
            return false;
        }
        if (const QString text = read.Text(); !text.isEmpty())
            report.read << text;
        // The format's rule: whoever made and reviewed a voucher, it arrives made by 102 and,
        // posted, reviewed by 103.
        if (read.operatorsChanged > 0)
            report.notes << QStringLiteral("凭证.txt中有%1张凭证的制单人或审核人不是102、103，导入后每张凭证的制单人都将记为102、"
                                           "已审核凭证的审核人都将记为103，原来的制单人和审核人不保留。")
                                .arg(read.operatorsChanged);
        else if (read.vouchers > 0)
            report.read << QStringLiteral("导入的凭证，制单人都记为102，已审核凭证的审核人都记为103。");
        // Vouchers are numbered anew per month in the order of their class words and numbers:
        // a number that was another (a class's own numbering, gaps) is said with the voucher.
        if (!read.renumbered.isEmpty())
            report.notes << QStringLiteral("凭证.txt中有%1张凭证导入后将按月重新编号：%2。")
                                .arg(QString::number(read.renumbered.size()),
                                     StandardNameList(read.renumbered, QStringLiteral("张")));
        return true;
    }
    QStringList ImportNotes(const QString& description) override
    {
        // Without the field the lines carry the month alone: each voucher is dated the
        // month's first day, which changes what the books show by day.
        const QString section = GetIniSection(description, QStringLiteral("凭证"));
        const QString dateName = QStringLiteral("凭证日期");
        if (section.isEmpty() || InterfaceFieldColumns(section, InterfaceFieldCount(section), {dateName}).contains(dateName))
            return {};
        return {QStringLiteral("格式文件的[凭证]段中没有“凭证日期”字段，导入的凭证都将记为所在月份的第一天（如20070110记为20070101）。")};
    }
};

} // namespace

void InstallVoucherInterfaceFiles()
{
    static CZwCerTextFiles files;
    SetVoucherInterfaceFiles(&files);
}
