#include "assets/AstCharges.h"

#include "assets/AstCard.h"
#include "assets/AstDepreciation.h"
#include "data/NumberText.h"
#include "platform/db/JetDb.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// What the card's method charges from its first month to the month before `upToMonth` of
// `year`, one month at a time, never more than its cost less its residual value; nothing for
// a method by workload, which has no calendar.
double ScheduledBefore(const AstChargeCard& card, int year, int upToMonth)
{
    const int months = 12 * (year - card.y0) - card.m0 + upToMonth;
    if (card.method == 1 || months <= 0)
        return 0.0;
    double sum = 0.0;
    for (int k = 0; k < months; ++k) {
        const double month = CalcDepreciation(card.V, card.W, card.H, card.method, card.y0, card.m0,
                                              card.y0 + (card.m0 - 1 + k) / 12, (card.m0 - 1 + k) % 12 + 1, 1);
        if (std::isfinite(month))
            sum += month;
    }
    return std::min(sum, std::max(0.0, card.V - card.W));
}

// The lines of one voucher (or the opening, an empty number) on a subject, in the order of
// their dates: the opening, before the year, first.
struct GroupKey {
    QString TT, CER;
    bool operator<(const GroupKey& o) const
    {
        return std::make_tuple(!CER.isEmpty(), TT, CER) < std::make_tuple(!o.CER.isEmpty(), o.TT, o.CER);
    }
    bool operator==(const GroupKey& o) const { return TT == o.TT && CER == o.CER; }
};

// To the cent below, so that what is given out never exceeds what there is.
double CentsBelow(double amount)
{
    return std::floor(amount * 100 + 1e-6) / 100;
}

} // namespace

void AstSetFirstMonth(AstChargeCard& card)
{
    const int acquiredYear = card.BT.left(4).toInt();
    const int acquiredMonth = card.BT.mid(4).toInt();
    card.y0 = acquiredYear + acquiredMonth / 12;
    card.m0 = acquiredMonth % 12 + 1;
}

CAstCharges::CAstCharges(JetDb& db, int year, bool reviewedOnly) : m_db(db), m_year(year), m_reviewedOnly(reviewedOnly)
{
}

QList<AstChargeCard> CAstCharges::LoadCards(JetDb& db, const QString& month)
{
    QList<AstChargeCard> cards;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral(
             "select zy,uy,zt,Rtrim(kno),Rtrim(k),Rtrim(bt),Rtrim(mo),Rtrim(zo) from ast Order By KNO"));
         !rs.isEOF(); rs.moveNext()) {
        AstChargeCard card;
        card.W = rs.isNull(0) ? 0.0 : rs.getDouble(0);
        card.H = rs.isNull(1) ? 0.0 : rs.getDouble(1);
        card.Z = rs.isNull(2) ? 0.0 : rs.getDouble(2);
        card.KNO = rs.getText(3);
        card.method = AstMethodOf(rs.getText(4));
        card.BT = rs.getText(5);
        card.MO = rs.getText(6);
        card.ZO = rs.getText(7);
        AstSetFirstMonth(card);
        cards << card;
    }
    const QString cost = month.isEmpty()
                             ? QStringLiteral("select iif(Count(*)>0,sum(f*my),0) from p0 where kno=? And mk='4'")
                             : QStringLiteral("select iif(Count(*)>0,sum(f*my),0) from p0 where kno=? and TT<=? And mk='4'");
    for (AstChargeCard& card : cards) {
        JetValues values{card.KNO};
        if (!month.isEmpty())
            values.push_back(month);
        JetRecordset rs = db.OpenRecordset(cost, values);
        card.V = rs.isEOF() || rs.isNull(0) ? 0.0 : rs.getDouble(0);
    }
    return cards;
}

bool CAstCharges::Counts(const QString& tt, const QString& cer)
{
    // An opening belongs to no voucher; a record whose month and number were emptied belonged
    // to a voucher deleted since.
    if (cer.isEmpty()) {
        if (tt.isEmpty() && !m_deadVouchers.contains(QStringLiteral("|")))
            m_deadVouchers << QStringLiteral("|");
        return !tt.isEmpty();
    }
    const QString key = tt + u'|' + cer;
    const auto known = m_voucherStands.constFind(key);
    if (known != m_voucherStands.constEnd())
        return *known;
    JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select Rtrim(MK) From CERDIR Where TT=? And CER=?"), {tt, cer});
    const bool stands = !rs.isEOF() && (!m_reviewedOnly || rs.getText(0) == u"4");
    if (rs.isEOF())
        m_deadVouchers << key;
    m_voucherStands.insert(key, stands);
    return stands;
}

void CAstCharges::Reckon(const QList<AstChargeCard>& cards)
{
    m_held.clear();
    m_unheld.clear();
    m_shares.clear();
    m_voucherStands.clear();
    m_deadVouchers.clear();
    m_staleOpenings.clear();

    struct Record {
        QString KNO;
        GroupKey key;
        double MY;
    };
    QList<Record> records;
    if (m_db.TableExists(QStringLiteral("ASTDEP")))
        for (JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select Rtrim(KNO),Rtrim(TT),Rtrim(CER),MY From ASTDEP"));
             !rs.isEOF(); rs.moveNext()) {
            const Record record{rs.getText(0), {rs.getText(1), rs.getText(2)}, rs.isNull(3) ? 0.0 : rs.getDouble(3)};
            if (!Counts(record.key.TT, record.key.CER))
                continue;
            records << record;
            m_held[record.KNO] += record.MY;
        }

    QStringList subjects;
    for (const AstChargeCard& card : cards)
        if (!subjects.contains(card.MO))
            subjects << card.MO;
    const QString lines = m_reviewedOnly
                              ? QStringLiteral("Select Rtrim(TT),Rtrim(CER),Sum(-1*F*MY) From P0 Where KNO=? And MK='4' Group By TT,CER")
                              : QStringLiteral("Select Rtrim(TT),Rtrim(CER),Sum(-1*F*MY) From P0 Where KNO=? Group By TT,CER");
    for (const QString& subject : std::as_const(subjects)) {
        QList<const AstChargeCard*> shared;
        for (const AstChargeCard& card : cards)
            if (card.MO == subject)
                shared << &card;
        // The oldest first; cards of one age by code.
        std::stable_sort(shared.begin(), shared.end(), [](const AstChargeCard* a, const AstChargeCard* b) {
            return std::tie(a->y0, a->m0) < std::tie(b->y0, b->m0);
        });

        QMap<GroupKey, double> groups;
        double balance = 0.0;
        for (JetRecordset rs = m_db.OpenRecordset(lines, {subject}); !rs.isEOF(); rs.moveNext()) {
            const double amount = rs.isNull(2) ? 0.0 : rs.getDouble(2);
            groups[{rs.getText(0), rs.getText(1)}] += amount;
            balance += amount;
        }
        // What the subject's cards hold of each group, and what a card held up to a group.
        const auto onSubject = [&](const QString& code) {
            return std::any_of(shared.cbegin(), shared.cend(), [&](const AstChargeCard* c) { return c->KNO == code; });
        };
        // A deleted card's records still stand for their lines: what it held is no other card's.
        const auto deletedCard = [&](const QString& code) {
            return std::none_of(cards.cbegin(), cards.cend(), [&](const AstChargeCard& c) { return c.KNO == code; });
        };
        // Openings beyond the subject's opening (it was corrected since they were fixed) stand
        // for nothing the year holds: the opening is shared again.
        double openingLines = 0.0, openingHeld = 0.0;
        for (auto group = groups.cbegin(); group != groups.cend(); ++group)
            openingLines += group.key().CER.isEmpty() ? group.value() : 0.0;
        for (const Record& r : std::as_const(records))
            openingHeld += r.key.CER.isEmpty() && onSubject(r.KNO) ? r.MY : 0.0;
        if (openingHeld > openingLines + 0.005) {
            for (qsizetype i = records.size() - 1; i >= 0; --i)
                if (records[i].key.CER.isEmpty() && onSubject(records[i].KNO)) {
                    m_held[records[i].KNO] -= records[i].MY;
                    if (!m_staleOpenings.contains(records[i].KNO))
                        m_staleOpenings << records[i].KNO;
                    records.removeAt(i);
                }
        }
        const auto heldOf = [&](const GroupKey& key) {
            double held = 0.0;
            for (const Record& r : std::as_const(records))
                held += r.key == key && (onSubject(r.KNO) || deletedCard(r.KNO)) ? r.MY : 0.0;
            for (const AstCardShare& s : std::as_const(m_shares))
                held += GroupKey{s.TT, s.CER} == key && onSubject(s.KNO) ? s.MY : 0.0;
            return held;
        };
        const auto heldUpTo = [&](const QString& card, const GroupKey& key) {
            double held = 0.0;
            for (const Record& r : std::as_const(records))
                if (r.KNO == card && !(key < r.key))
                    held += r.MY;
            for (const AstCardShare& s : std::as_const(m_shares))
                held += s.KNO == card ? s.MY : 0.0;
            return held;
        };

        // A voucher that takes depreciation off the subject while it takes cost off cards (a
        // card sold or scrapped) takes it off those cards, each up to what it holds: a card
        // gone from the books holds none of what the subject no longer has.
        const auto writeOff = [&](const GroupKey& key, double amount) {
            const QString costs = m_reviewedOnly
                                      ? QStringLiteral("Select Sum(F*MY) From P0 Where TT=? And CER=? And KNO=? And MK='4'")
                                      : QStringLiteral("Select Sum(F*MY) From P0 Where TT=? And CER=? And KNO=?");
            for (const AstChargeCard* card : std::as_const(shared)) {
                if (amount < 0.005)
                    break;
                JetRecordset rs = m_db.OpenRecordset(costs, {key.TT, key.CER, card->KNO});
                if (rs.isEOF() || rs.isNull(0) || rs.getDouble(0) > -0.005)
                    continue;
                const double taken = std::min(amount, RoundAmount(m_held.value(card->KNO)));
                if (taken < 0.005)
                    continue;
                m_shares << AstCardShare{card->KNO, key.TT, key.CER, -taken};
                m_held[card->KNO] -= taken;
                amount = RoundAmount(amount - taken);
            }
        };
        for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
            const GroupKey& key = group.key();
            double rest = RoundAmount(group.value() - heldOf(key));
            if (rest <= -0.005 && !key.CER.isEmpty()) {
                writeOff(key, -rest);
                continue;
            }
            if (rest < 0.005)
                continue;
            const bool opening = key.CER.isEmpty();
            const int month = key.TT.toInt();
            // A card holds only lines of a time when it was being depreciated; lines of a time
            // when none of the subject's cards was can be no other's than theirs.
            const auto begunBy = [&](const AstChargeCard& card) {
                return opening ? card.y0 < m_year : std::tie(card.y0, card.m0) <= std::make_tuple(m_year, month);
            };
            const bool anyBegun = std::any_of(shared.cbegin(), shared.cend(),
                                              [&](const AstChargeCard* card) { return begunBy(*card); });
            const auto began = [&](const AstChargeCard& card) { return !anyBegun || begunBy(card); };
            // What the methods had charged by then first; the rest first to the cards by workload,
            // whose share no calendar tells, then to the others, each up to its residual value.
            QList<const AstChargeCard*> restOrder;
            for (const bool byWorkload : {true, false})
                for (const AstChargeCard* card : std::as_const(shared))
                    if ((card->method == 1) == byWorkload)
                        restOrder << card;
            for (const bool scheduled : {true, false})
                for (const AstChargeCard* card : scheduled ? std::as_const(shared) : std::as_const(restOrder)) {
                    if (rest < 0.005)
                        break;
                    if (!began(*card))
                        continue;
                    const double room = card->V - card->W - m_held.value(card->KNO);
                    const double want =
                        scheduled ? ScheduledBefore(*card, m_year, opening ? 1 : month + 1) - heldUpTo(card->KNO, key)
                                  : room;
                    const double take = std::min(rest, std::max(0.0, std::min(want, room)));
                    const double given = take >= rest ? rest : CentsBelow(take);
                    if (given < 0.005)
                        continue;
                    m_shares << AstCardShare{card->KNO, key.TT, key.CER, given};
                    m_held[card->KNO] += given;
                    rest = RoundAmount(rest - given);
                }
        }
        double held = 0.0;
        for (const AstChargeCard* card : std::as_const(shared))
            held += m_held.value(card->KNO);
        m_unheld[subject] = balance - held;
    }
}

void CAstCharges::StoreShares()
{
    if (m_reviewedOnly)
        return;
    for (const QString& dead : std::as_const(m_deadVouchers))
        m_db.Execute(QStringLiteral("Delete From ASTDEP Where TT=? And CER=?"),
                     {dead.section(u'|', 0, 0), dead.section(u'|', 1)}, dbFailOnError);
    for (const QString& card : std::as_const(m_staleOpenings))
        m_db.Execute(QStringLiteral("Delete From ASTDEP Where KNO=? And (CER='' Or CER Is Null) And TT<>''"), {card},
                     dbFailOnError);
    for (const AstCardShare& share : std::as_const(m_shares))
        m_db.Execute(QStringLiteral("Insert Into ASTDEP(KNO,TT,CER,MY) Values(?,?,?,?)"),
                     {share.KNO, share.TT, share.CER, share.MY}, dbFailOnError);
}

QMap<QString, double> AstCardDepreciationAtYearEnd(JetDb& db, int year)
{
    CAstCharges charges(db, year, true);
    const QList<AstChargeCard> cards = CAstCharges::LoadCards(db);
    charges.Reckon(cards);
    QMap<QString, double> held;
    for (const AstChargeCard& card : cards)
        held.insert(card.KNO, RoundAmount(charges.Held(card.KNO)));
    return held;
}
