/*
 * Reads, compares and stores one asset card and fills in what the ledger knows about it. Load
 * reads the row and can go on to LoadLedgerFigures, which looks up the subject names, sums the
 * cost and leaves the depreciation to OwnDepreciation; that one runs CAstCharges over the cards
 * sharing a depreciation subject. Insert writes only the row's own fields, since the names and the
 * two figures are derived afresh from the ledger.
 */
#include "assets/AstCard.h"

#include "admin/VkYearFile.h"
#include "assets/AstCharges.h"
#include "data/AppServices.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <cmath>

namespace {

double LedgerBalance(JetDb& db, const QString& sql, const QString& code)
{
    // No row and a null sum both count as a balance of 0.
    JetRecordset rs = db.OpenRecordset(sql, {code});
    return rs.isEOF() || rs.isNull(0) ? 0.0 : rs.getDouble(0);
}

} // namespace

QString AstSubjectFullName(JetDb& db, const QString& code)
{
    CZwSubt subject(1);
    subject.Code() = code;
    QString fullName;
    QStringList codes, names;
    return subject.GetFullName(db, fullName, codes, names) > 0 ? fullName : QString();
}

bool AstIsLowestSubject(JetDb& db, const QString& code)
{
    if (code.isEmpty())
        return false;
    CZwSubt subject(1);
    subject.Code() = code;
    return subject.Find(db, VK_FIND_SUBTREE, false) == 1;
}

int AstMethodOf(const QString& text)
{
    // Only the text is checked here, not the range: " 2 " gives 2, "x" gives 0, and "7" stays 7.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CAstCard::Clear()
{
    K = 0;
    uy = nu = mmy = Amy = zy = zt = my = 0.0;
    for (QString* text : {&KNO, &ggtz, &cfdd, &sybm, &dw, &MO, &ZO, &BT, &gb, &bz, &m_strSubjectName,
                          &m_strDepreciationName, &m_strExpenseName})
        text->clear();
    m_dCost = m_dDepreciation = 0.0;
}

bool CAstCard::IsEqual(const CAstCard& o) const
{
    if (K != o.K)
        return false;
    const double mine[] = {uy, nu, mmy, Amy, zy, zt, my, m_dCost, m_dDepreciation};
    const double theirs[] = {o.uy, o.nu, o.mmy, o.Amy, o.zy, o.zt, o.my, o.m_dCost, o.m_dDepreciation};
    // The test is negated so that a NaN on either side counts as a difference, because a
    // comparison with NaN is false.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(mine[i] - theirs[i]) < 0.000001))
            return false;
    return KNO == o.KNO && ggtz == o.ggtz && cfdd == o.cfdd && sybm == o.sybm && dw == o.dw && MO == o.MO &&
           ZO == o.ZO && BT == o.BT && gb == o.gb && bz == o.bz && m_strSubjectName == o.m_strSubjectName &&
           m_strDepreciationName == o.m_strDepreciationName && m_strExpenseName == o.m_strExpenseName;
}

bool CAstCard::Load(bool withLedgerFigures, const QString& code, JetDb& db)
{
    Clear();
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select uy,nu,mmy,Amy,zy,zt,my,RTrim(K),RTrim(KNO),RTrim(ggtz),RTrim(cfdd),RTrim(sybm),"
                       "RTrim(dw),RTrim(MO),RTrim(ZO),RTrim(BT),RTrim(gb),RTrim(bz) From AST Where KNO=?"),
        {code});
    if (rs.isEOF())
        return false;
    // Columns are read by place: numbers at 0 to 6, the method at 7, texts at 8 to 17. A change to
    // the Select list needs the same change in these arrays.
    double* numbers[] = {&uy, &nu, &mmy, &Amy, &zy, &zt, &my};
    for (int i = 0; i < 7; ++i)
        *numbers[i] = rs.isNull(i) ? 0.0 : rs.getDouble(i);
    K = AstMethodOf(rs.getText(7));
    QString* texts[] = {&KNO, &ggtz, &cfdd, &sybm, &dw, &MO, &ZO, &BT, &gb, &bz};
    for (int i = 0; i < 10; ++i)
        *texts[i] = rs.getText(8 + i);
    if (withLedgerFigures)
        LoadLedgerFigures(db);
    return true;
}

void CAstCard::LoadLedgerFigures(JetDb& db)
{
    m_strSubjectName.clear();
    m_strDepreciationName.clear();
    m_strExpenseName.clear();
    m_dCost = m_dDepreciation = 0.0;
    if (!KNO.isEmpty())
        m_strSubjectName = AstSubjectFullName(db, KNO);
    if (!MO.isEmpty())
        m_strDepreciationName = AstSubjectFullName(db, MO);
    if (!ZO.isEmpty())
        m_strExpenseName = AstSubjectFullName(db, ZO);
    // The cost is set before OwnDepreciation runs, which uses it as V for a card that is not
    // stored yet.
    if (!KNO.isEmpty())
        m_dCost = LedgerBalance(
            db, QStringLiteral("Select iif(Count(*)>0,sum(f*my),0) From P0 Where KNO=? And Mk='4'"), KNO);
    if (!MO.isEmpty())
        m_dDepreciation = OwnDepreciation(db);
}

// Works on the fields in memory, so values not yet stored in MO, zy, uy, K and BT count as well.
double CAstCard::OwnDepreciation(JetDb& db) const
{
    // The card as shown, among the stored cards of its depreciation subject.
    const auto asShown = [this](AstChargeCard& card) {
        card.MO = MO;
        card.W = zy;
        card.H = uy;
        card.method = K;
        card.BT = BT;
        AstSetFirstMonth(card);
    };
    QList<AstChargeCard> cards;
    bool shown = false;
    for (AstChargeCard card : CAstCharges::LoadCards(db)) {
        // The values shown are laid over the stored copy before MO is compared. A card moved to
        // another depreciation subject is therefore reckoned among the cards of the new one.
        if (card.KNO == KNO) {
            asShown(card);
            shown = true;
        }
        if (card.MO == MO)
            cards << card;
    }
    if (!shown) {
        AstChargeCard card;
        card.KNO = KNO;
        card.V = m_dCost;
        asShown(card);
        cards << card;
    }
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    // Without a year file the year passed is 0.
    CAstCharges charges(db, yearFile ? yearFile->GetYear() : 0, true);
    charges.Reckon(cards);
    return charges.Held(KNO);
}

int CAstCard::ListCodes(const QString& group, QStringList& codes, QStringList& names, JetDb& db)
{
    codes.clear();
    names.clear();
    // Group 171 gives the pattern 171-*, which takes 171-01 but neither 171 itself nor 1710.
    const QString below = group.isEmpty() ? QString()
                                          : QStringLiteral(" Where KNO Like %1").arg(JetQuote(group + QStringLiteral("-*")));
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO From AST%1 Order By KNO").arg(below));
         !rs.isEOF(); rs.moveNext())
        codes << rs.getText(0);
    // One empty name per code keeps both lists the same length, so a name can be put at its code's
    // index below.
    for (int i = 0; i < codes.size(); ++i)
        names << QString();
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO,NA From SUBT%1 Order By KNO").arg(below));
         !rs.isEOF(); rs.moveNext()) {
        // The subject query also returns subjects without a card; indexOf gives -1 for those and
        // they are skipped.
        const qsizetype at = codes.indexOf(rs.getText(0));
        if (at >= 0)
            names[at] = rs.getText(1);
    }
    return int(codes.size());
}

void CAstCard::Delete(const QString& code, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From AST Where KNO=?"), {code}, dbFailOnError);
}

void CAstCard::Insert(JetDb& db) const
{
    db.Execute(QStringLiteral("Insert Into AST(uy,nu,mmy,Amy,zy,zt,my,K,KNO,ggtz,cfdd,sybm,dw,MO,ZO,BT,gb,bz) "
                              "Values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {uy, nu, mmy, Amy, zy, zt, my, QString::number(K), KNO, ggtz, cfdd, sybm, dw, MO, ZO, BT, gb, bz},
               dbFailOnError);
}

void CAstCard::Save(JetDb& db) const
{
    // Deleting first keeps the code from being stored twice. For a code without a card the delete
    // removes nothing and the insert adds the first row.
    JetTransaction transaction(db);
    Delete(KNO, db);
    Insert(db);
    transaction.commit();
}
