/*
 * Works out what a fixed-asset card is charged for a run of months and turns the cards' charges
 * into one voucher. CalcDepreciation is pure arithmetic on a single card; BuildEntries rounds its
 * result, caps it by what CAstCharges says the card may still take, and appends a debit and a
 * credit. BuildEntries also leaves state for the later steps: accepted vouchers for
 * CheckBeforeWrite, charged amounts and the reckoning for WriteAlongside, capped cards for the
 * closing message. Those steps therefore depend on BuildEntries having run first.
 */
#include "assets/AstDepreciation.h"

#include "admin/VkYearFile.h"
#include "assets/AstCard.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <limits>

namespace {

int RoundHalfUp(double x)
{
    // The cast truncates, so for x of 0 or more halves go up: 2.5 gives 3.
    return int(x + 0.5);
}

// Splits z months at the next depreciation anniversary: c1 in the current depreciation
// year, c2 in the next.
void SplitAtAnniversary(double z, int f, bool roundedTest, double& c1, double& c2)
{
    // Months left in the depreciation year, the run month included: f = 14 leaves 10, so z = 12
    // splits into 10 and 2.
    const int a = 12 - f % 12;
    // With the rounded test a fraction does not spill over: z = 10.4 against a = 10 stays whole in
    // c1, where the plain test moves 0.4 to c2.
    if ((roundedTest ? double(RoundHalfUp(z)) : z) <= a) {
        c1 = z;
        c2 = 0.0;
    } else {
        c2 = z - a;
        c1 = RoundHalfUp(z) - RoundHalfUp(c2);
    }
}

} // namespace

double CalcDepreciation(double V, double W, double H, int method, int y0, int m0, int y1, int m1, double Z)
{
    const double L = 12.0 * H;
    // Full months between the first month and the run month: from 2020/3 to 2021/5 is 14. It is 0
    // in the first month itself and negative before depreciation starts, which charges nothing.
    const int f = 12 * (y1 - y0) - m0 + m1;
    if (V < 0.000001 || f + 1 <= 0)
        return 0.0;
    if (method == 4) {
        if (H >= 3)
            return 0.0;
        method = 0;
    }
    if (method < 0 || method > 3)
        return 0.0;
    // Both cases would divide by zero or raise a factor of 0 or less to a negative power below;
    // BuildEntries tests for NaN and lists the card instead of charging it.
    if (H < 0.000001 || (method == 3 && H < 2))
        return std::numeric_limits<double>::quiet_NaN();

    switch (method) {
    case 0: {
        if (f + 1 > L)
            return 0.0;
        // A run reaching past the end of life is cut to the months left: L = 60, f = 58, Z = 3
        // charges 2.
        const double months = f + Z > L ? L - f : Z;
        return (V - W) * months / L;
    }
    case 1:
        // H is the total workload here, so L and f play no part. Work charged in earlier runs is
        // not seen; the cap in BuildEntries accounts for it.
        return Z > H ? 0.0 : (V - W) * Z / H;
    case 2: {
        if (f + 1 > L)
            return 0.0;
        // Twelve months times twice the sum of the digits, which the factor 2 in the numerators
        // cancels. For H = 5 this is 360, and a first-year month takes 2 * 5 / 360 = 1/36 of V -
        // W.
        const double weights = 12.0 * H * (H + 1);
        if (f + Z > L)
            return 2 * (V - W) * (L - f) / weights;
        // The digit of the current year; f / 12 is integer division, so H = 5 and f = 14 give 4,
        // and months after the anniversary weigh 3.
        const int r = int(H - f / 12 + 0.5);
        double c1 = 0, c2 = 0;
        SplitAtAnniversary(Z, f, false, c1, c2);
        return 2 * (V - W) * (r * c1 + (r - 1) * c2) / weights;
    }
    default: {
        if (f + 1 > L)
            return 0.0;
        // q is the part of the book value left after each declining year, and s the month where
        // the last two years begin: H = 5 gives 0.6 and 36.
        const double q = 1 - 2 / H;
        const double s = 12 * (H - 2);
        double amount = 0.0;
        double m = 0.0;
        if (f + Z > s) {
            // Months of the run inside the last two years, which spread the remaining book value
            // less W evenly over 24 months. With s = 36, f = 35 and Z = 3, m is 2 and one month
            // stays declining.
            m = std::min<double>(RoundHalfUp(f + Z - s), Z);
            amount = (V * std::pow(q, H - 2) - W) * m / 24;
        }
        double c1 = 0, c2 = 0;
        SplitAtAnniversary(Z - m, f, true, c1, c2);
        const int n = f / 12;
        // Once the whole run lies in the last two years, Z - m is 0 and this term vanishes.
        return amount + V * (2 / H) / 12 * (c1 * std::pow(q, n) + c2 * std::pow(q, n + 1));
    }
    }
}

CAstDepreciationDlg::CAstDepreciationDlg(JetDb& database, const QString& month, QWidget* parent)
    : CZwCerWriteDlg(database, month, QString(), parent)
{
    m_strIntroduction = QStringLiteral("　　此处提供生成固定资产折旧凭证，折旧的计提根据固定资产") +
                        QStringLiteral("卡片，影响折旧数额的因素有固定资产的折旧方法、原值、残值、") +
                        QStringLiteral("使用年限(或总工作量)、折旧计提期(或当期折旧计提的工作量)等。") +
                        QStringLiteral("因此，在生成固定资产折旧凭证前应当确保固定资产卡片内容准确无误。");
}

int CAstDepreciationDlg::BuildEntries()
{
    const QString month = m_header.TT;
    const QString summary = QStringLiteral("计提%1月折旧").arg(month);
    const QList<AstChargeCard> cards = CAstCharges::LoadCards(m_database, month);

    // A month already charged is only charged again when the operator says so.
    m_depreciationSubjects.clear();
    m_acceptedVouchers.clear();
    for (const AstChargeCard& card : cards)
        if (!m_depreciationSubjects.contains(card.MO))
            m_depreciationSubjects << card.MO;
    // Needs m_depreciationSubjects filled above, since ChargedVouchers searches those subjects.
    const QStringList vouchers = ChargedVouchers();
    if (!vouchers.isEmpty()) {
        const QString question = QStringLiteral("本月已计提过折旧（%1月凭证：%2），是否再次计提？")
                                     .arg(month, vouchers.join(QStringLiteral("、")));
        if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QString(), this) != IDYES)
            return 0;
        m_acceptedVouchers = vouchers;
    }

    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    const int runYear = yearFile ? yearFile->GetYear() : 0;
    const int runMonth = month.toInt();

    // What each card holds of its subject, every voucher counted (reviewed or not, of any
    // month): its own records and its share of what no record stands for.
    m_charges.emplace(m_database, runYear, false);
    m_charges->Reckon(cards);

    QStringList skipped;
    m_cappedCards.clear();
    m_charged.clear();
    for (const AstChargeCard& card : cards) {
        const double raw = CalcDepreciation(card.V, card.W, card.H, card.method, card.y0, card.m0, runYear, runMonth,
                                            card.Z);
        if (!std::isfinite(raw)) {
            skipped << card.KNO;
            continue;
        }
        double amount = FormatNumberFixed(raw, 2);
        const double left = m_charges->Room(card);
        // Never past the residual value; to the cent below, so debits and credits agree.
        const double computed = amount;
        // The small addend keeps binary error from costing a cent: 0.29 * 100 comes out just under
        // 29. A negative room gives 0.
        if (left < amount)
            amount = std::max(0.0, std::floor(left * 100 + 1e-7) / 100);
        if (amount < computed && computed >= 0.01)
            m_cappedCards << (amount >= 0.01 ? QStringLiteral("%1（应计提%2，只计提%3）")
                                                   .arg(card.KNO, QString::number(computed, 'f', 2),
                                                        QString::number(amount, 'f', 2))
                                             : QStringLiteral("%1（应计提%2，已提到残值，未计提）")
                                                   .arg(card.KNO, QString::number(computed, 'f', 2)));
        if (!(amount >= 0.01))
            continue;
        m_charged << qMakePair(card.KNO, amount);
        CZwP0 debit;
        debit.MRY = summary;
        debit.KNO = card.ZO;
        debit.F = 1;
        debit.MY = amount;
        CZwP0 credit = debit;
        credit.KNO = card.MO;
        credit.F = -1;
        // Equal amounts with opposite signs keep the voucher balanced.
        m_entries << debit << credit;
    }
    if (!skipped.isEmpty())
        VkMessageBox(QStringLiteral("下列固定资产卡片的使用年限(或总工作量)无法计算折旧，未计提：\n%1")
                         .arg(skipped.join(QStringLiteral("\n"))),
                     MB_OK | MB_ICONWARNING, QString(), this);
    return 1;
}

void CAstDepreciationDlg::WriteAlongside()
{
    // Rows of an earlier voucher of this month and number are a deleted voucher's: the number
    // is this run's now, and counted beside its rows they would take another card's share.
    m_database.Execute(QStringLiteral("Delete From ASTDEP Where TT=? And CER=?"), {m_header.TT, m_header.CER},
                       dbFailOnError);
    // The shares this run reckoned are the cards' from now on: a card added later takes only
    // what no card holds.
    if (m_charges)
        m_charges->StoreShares();
    // Must come after both deletions: StoreShares also removes rows of vouchers found gone, and
    // this number may be among them.
    for (const auto& [card, amount] : std::as_const(m_charged))
        m_database.Execute(QStringLiteral("Insert Into ASTDEP(KNO,TT,CER,MY) Values(?,?,?,?)"),
                           {card, m_header.TT, m_header.CER, amount}, dbFailOnError);
}

void CAstDepreciationDlg::ShowCappedCards()
{
    if (!m_cappedCards.isEmpty())
        VkMessageBox(QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n%1")
                         .arg(m_cappedCards.join(QStringLiteral("\n"))),
                     MB_OK | MB_ICONWARNING, QString(), this);
}

void CAstDepreciationDlg::AfterWrite()
{
    ShowCappedCards();
}

bool CAstDepreciationDlg::CheckEntries()
{
    // With entries present the message waits for AfterWrite.
    if (m_entries.isEmpty())
        ShowCappedCards();
    return CZwCerWriteDlg::CheckEntries();
}

QStringList CAstDepreciationDlg::ChargedVouchers()
{
    const QString month = m_header.TT;
    const QString summary = QStringLiteral("计提%1月折旧").arg(month);
    QStringList vouchers;
    // A run's records name its voucher whatever its summary became since.
    for (JetRecordset rs = m_database.OpenRecordset(
             QStringLiteral("Select Distinct Rtrim(A.CER) From ASTDEP A,CERDIR C Where A.TT=? And A.CER<>'' "
                            "And C.TT=A.TT And C.CER=A.CER"),
             {month});
         !rs.isEOF(); rs.moveNext())
        vouchers << rs.getText(0);
    // Finds vouchers that have no records in ASTDEP; one already found there is not added twice.
    for (const QString& subject : std::as_const(m_depreciationSubjects))
        for (JetRecordset rs = m_database.OpenRecordset(
                 QStringLiteral("Select Distinct CER From P0 Where TT=? And MRY=? And KNO=? And CER<>'' Order By CER"),
                 {month, summary, subject});
             !rs.isEOF(); rs.moveNext())
            if (!vouchers.contains(rs.getText(0)))
                vouchers << rs.getText(0);
    vouchers.sort();
    return vouchers;
}

QString CAstDepreciationDlg::CheckBeforeWrite()
{
    // Queried afresh: if 0012 was accepted and 0015 has appeared since, the write is refused.
    const QStringList vouchers = ChargedVouchers();
    for (const QString& voucher : vouchers)
        if (!m_acceptedVouchers.contains(voucher))
            return QStringLiteral("本月已计提过折旧（%1月凭证：%2），不能再次计提！")
                .arg(m_header.TT, vouchers.join(QStringLiteral("、")));
    return QString();
}
