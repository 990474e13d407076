/*
 * Builds the test data for a ledger year from arithmetic rules and fixed random seeds, so equal
 * arguments give equal data. MakeLedgerChart lays out codes in tree order and marks which are
 * leaves; GenerateLedgerLines then writes lines on those leaves only, first the openings and then
 * vouchers month by month. A running count of written lines bounds both phases. The remaining
 * helpers turn clock readings into seconds and measurements into a median.
 */
#include "LedgerYear.h"

#include "platform/db/JetDb.h"

#include <algorithm>
#include <cmath>
#include <random>

std::vector<ChartCode> MakeLedgerChart(int count)
{
    std::vector<ChartCode> chart;
    for (int i = 0; int(chart.size()) < count; ++i) {
        // Sixty top codes per thousand: i = 0 gives 1001, i = 59 gives 1060 and i = 60 gives 2001.
        const QString top = QString::number((1 + i / 60) * 1000 + 1 + i % 60);
        chart.push_back({top, 1, true});
        // i = 5 gives a top code without children; i = 1 gives 3 + 7 % 6 = 4 children.
        const int children = i % 5 == 0 ? 0 : 3 + (i * 7) % 6;
        // Each loop checks the count as well, so the chart may stop in the middle of a family but
        // does not exceed the count.
        for (int j = 1; j <= children && int(chart.size()) < count; ++j) {
            const QString child = top + QStringLiteral("-%1").arg(j, 2, 10, QLatin1Char('0'));
            chart.push_back({child, 2, true});
            // i = 1 and j = 2 add up to 3, which gives 2 + 3 % 5 = 5 codes below that child.
            const int grandChildren = (i + j) % 3 == 0 ? 2 + (i + j) % 5 : 0;
            for (int k = 1; k <= grandChildren && int(chart.size()) < count; ++k)
                chart.push_back({child + QStringLiteral("-%1").arg(k), 3, true});
        }
    }
    // In chart order a code has children exactly when the next code starts with it.
    for (size_t i = 0; i + 1 < chart.size(); ++i)
        if (chart[i + 1].text.startsWith(chart[i].text + QLatin1Char('-')))
            chart[i].leaf = false;
    return chart;
}

void GenerateLedgerLines(JetDb& db, const std::vector<ChartCode>& chart, long lines, bool marks)
{
    // At least one leaf is required: pickLeaf subtracts 1 from the unsigned size, which would wrap
    // around at zero.
    std::vector<QString> leaves;
    for (const ChartCode& c : chart)
        if (c.leaf)
            leaves.push_back(c.text);

    // One text, so the layer translates and prepares it once and binds every row.
    const QString insert = QStringLiteral(
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString memos[] = {QStringLiteral("收到货款"), QStringLiteral("支付货款"), QStringLiteral("提取现金"),
                             QStringLiteral("报销差旅费"), QStringLiteral("计提工资"), QStringLiteral("结转成本")};
    std::mt19937 rng(20070101);
    // Marks and quantities draw from their own generator, so switching marks on or off leaves
    // dates, codes and amounts unchanged.
    std::mt19937 markRng(20071231);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto pickLeaf = [&] {
        const double u = unit(rng);
        // Squaring u favours the front of the list: half of the draws have u below 0.5 and land in
        // the first quarter of the leaves.
        return leaves[std::min(leaves.size() - 1, size_t(double(leaves.size()) * u * u))];
    };
    // The exponential spreads amounts evenly over magnitudes, from 1.01 to roughly 59,900, so
    // small sums are as usual as in real books.
    auto cents = [&] { return std::round(std::exp(unit(rng) * 11.0) * 100.0) / 100.0 + 0.01; };

    long written = 0;
    auto add = [&](const QString& t, const QString& cer, int rn, const QString& memo, const QString& kno, int f,
                   double my, QChar mk, const QString& tt) {
        QString mark = QStringLiteral("0");
        double quantity = 0.0;
        if (marks) {
            // Of 20 values, 0 and 1 give mark 1 (10%) and 2 gives mark 2 (5%).
            const unsigned draw = markRng() % 20;
            mark = draw < 2 ? QStringLiteral("1") : (draw == 2 ? QStringLiteral("2") : mark);
            // Codes ending in 3 keep quantities: whole units up to 99.
            if (kno.endsWith(QLatin1Char('3')))
                quantity = double(1 + markRng() % 99);
        }
        db.Execute(insert,
                   {t, cer, std::int64_t(rn), memo, kno, std::int64_t(f), my, quantity, QString(mk), tt,
                    QStringLiteral("101"), QStringLiteral("0"), mark},
                   dbFailOnError);
        ++written;
    };

    JetTransaction transaction(db);
    for (const QString& leaf : leaves) {
        if (written >= lines)
            break;
        add(QStringLiteral("20070101"), QString(), 0, QStringLiteral("上年结转"), leaf, 1, cents(), u'4',
            QStringLiteral("01"));
    }
    // With 1,000,000 lines and 500 openings each month gets 83,291 lines, and December takes the
    // remainder, 83,299. The minimum of 1 keeps the months filling when few lines are left.
    const long perMonth = std::max(1L, (lines - written) / 12);
    for (int month = 1; month <= 12 && written < lines; ++month) {
        const QString tt = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        const long monthEnd = month == 12 ? lines : std::min(lines, written + perMonth);
        // Numbers restart at 1 each month. Voucher 12345 is written C345, as index 12 of the
        // character list is C; the leading characters repeat from 36,000 on.
        for (int voucher = 1; written < monthEnd; ++voucher) {
            // Four characters hold the month's 20,000-odd numbers: a leading letter past 9,999.
            const QString cer = QLatin1Char("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[voucher / 1000 % 36])
                                + QStringLiteral("%1").arg(voucher % 1000, 3, 10, QLatin1Char('0'));
            // Days run from 1 to 28, so the date exists in February too.
            const QString t = QStringLiteral("2007%1%2").arg(tt).arg(1 + voucher % 28, 2, 10, QLatin1Char('0'));
            const QChar mk = rng() % 100 < 4 ? QChar(char16_t(u'0' + rng() % 4)) : QChar(u'4');
            const QString& memo = memos[rng() % std::size(memos)];
            // Two to six lines, cut to what the month has left, so written does not pass monthEnd.
            const int n = int(std::min<long>(2 + rng() % 5, monthEnd - written));
            double total = 0;
            for (int rn = 1; rn <= n; ++rn) {
                // The last line credits what the others debited: debits of 10.01 and 20.01 are
                // closed by a credit of 30.02.
                const bool last = rn == n && n > 1;
                const double my = last ? total : cents();
                total += last ? 0 : my;
                add(t, cer, rn, memo, pickLeaf(), last ? -1 : 1, my, mk, tt);
            }
        }
    }
    transaction.commit();
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's list in its order. For 1, 2, 4, 9 the result is (2
// + 4) / 2 = 3. The list must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
