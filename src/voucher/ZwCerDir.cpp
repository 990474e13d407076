/*
 * Reads and writes vouchers, each a header row in CerDir and its entry lines in P0, joined by
 * month (TT) and number (CER). A new header gets its date, month and number first, then header and
 * lines are stored by separate calls in the entered state "0". Review checks the lines and moves
 * the voucher to state "4" with the reviewer's number; cancelling leads back, and only an
 * unreviewed voucher can be deleted. Each writing method opens a transaction and relies on a
 * return before commit to drop what it wrote. All of them refuse a closed month.
 */
#include "voucher/ZwCerDir.h"

#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwFlxz.h"

#include <QDate>
#include <cmath>

namespace {

// Jet names the columns that have no alias Expr1000, Expr1001 and so on, in order. HeaderSet binds
// by these names and ReadHeader by position, so a column added or moved here has to be followed in
// both.
const QString kHeaderColumns = QStringLiteral("Select trim(T),trim(TT),trim(CER),trim(OPP),trim(OPN),"
                                              "trim(LY),Rtrim(MK),Rtrim(bz),PN From CerDir");

VK_Dbset HeaderSet(JetDb& db)
{
    // One long, no double and eight text columns, matching the names assigned below.
    VK_Dbset set(1, 0, 8, db);
    set.m_longNames = {QStringLiteral("PN")};
    for (int i = 0; i < 8; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    return set;
}

void ReadHeader(const VK_Dbset& set, CZwCerDir& header)
{
    header.T = set.m_textValues[0];
    header.TT = set.m_textValues[1];
    header.CER = set.m_textValues[2];
    header.OPP = set.m_textValues[3];
    header.OPN = set.m_textValues[4];
    header.LY = set.m_textValues[5];
    header.MK = set.m_textValues[6];
    header.bz = set.m_textValues[7];
    header.PN = set.m_longValues[0];
}

QString ReviewPrefix(const QString& tt, const QString& cer)
{
    return QStringLiteral("凭证：") + tt + u'_' + cer + QStringLiteral("\n\t");
}

void SetVoucherState(JetDb& db, const QString& tt, const QString& cer, const QString& mk, const QString& reviewer)
{
    // The state is kept twice, in the header and in each line, and the modules are told of it as
    // well. All four steps run in the caller's transaction, so they take effect together or not at
    // all.
    db.Execute(QStringLiteral("Update CerDir Set MK=?,OPN=? Where TT=? And CER=?"), {mk, reviewer, tt, cer},
               dbFailOnError);
    db.Execute(QStringLiteral("Update P0 Set MK=? Where TT=? And CER=?"), {mk, tt, cer}, dbFailOnError);
    NotifyVoucherModules(db, kCerdirUpdateOpno, tt, cer, reviewer);
    NotifyVoucherModules(db, kCerdirUpdateMk, tt, cer, mk);
}

} // namespace

int CountSubjectAndBelow(const QString& code, JetDb& db)
{
    // The count includes the subject itself: 0 means that it does not exist, 1 that it has nothing
    // below it, and more that it is a parent. ReviewLinesRefusal relies on these three cases.
    CZwSubt subject(1);
    subject.Code() = code;
    return subject.Find(db, VK_FIND_SUBTREE, false);
}

// ---------------------------------------------------------------- records

void CZwP0::Clear()
{
    MRY.clear();
    KNO.clear();
    F = 0;
    MY = 0.0;
    NU = 0.0;
    OPNO.clear();
    Extra.clear();
}

bool CZwP0::operator==(const CZwP0& other) const
{
    // Amounts and quantities are compared with a tolerance, so that 0.1 + 0.2 equals 0.3 while a
    // difference of 0.01 still counts as a change.
    return MRY == other.MRY && KNO == other.KNO && OPNO == other.OPNO && Extra == other.Extra && F == other.F
        && std::fabs(MY - other.MY) < 1e-6 && std::fabs(NU - other.NU) < 1e-6;
}

int CZwP0Array::LoadVoucher(const QString& tt, const QString& cer, CZwP0Array& lines, JetDb& db)
{
    // The lines are appended in RN order to what the array already holds, and the result counts
    // only those read here. Extra is not read and stays empty.
    VK_Dbset set(1, 2, 3, db);
    set.m_longNames = {QStringLiteral("F")};
    set.m_doubleNames = {QStringLiteral("MY"), QStringLiteral("NU")};
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("Select rtrim(MRY),rtrim(KNO),rtrim(OPNO),F,MY,NU From P0 Where TT=? And CER=? Order By RN"),
             {tt, cer});
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count) {
        CZwP0 line;
        line.MRY = set.m_textValues[0];
        line.KNO = set.m_textValues[1];
        line.OPNO = set.m_textValues[2];
        line.F = set.m_longValues[0];
        line.MY = set.m_doubleValues[0];
        line.NU = set.m_doubleValues[1];
        lines << line;
    }
    return count;
}

void CZwCerDir::Clear()
{
    T.clear();
    TT.clear();
    CER.clear();
    OPP.clear();
    OPN.clear();
    PN = 0;
    // The three flags start as "0" and not empty; Insert and InsertVoucherEntries accept a header
    // only with MK "0".
    LY = QStringLiteral("0");
    MK = QStringLiteral("0");
    bz = QStringLiteral("0");
}

// ---------------------------------------------------------------- reading

bool CZwCerDir::Load(const QString& tt, const QString& cer, CZwCerDir& header, JetDb& db)
{
    // Cleared before the query, so a voucher that is not found leaves a blank header and not the
    // values of an earlier load.
    header.Clear();
    VK_Dbset set = HeaderSet(db);
    set.Open(kHeaderColumns + QStringLiteral(" Where TT=? And CER=?"), {tt, cer});
    if (set.IsEOF())
        return false;
    ReadHeader(set, header);
    return true;
}

int LoadVoucherHeaders(const QString& where, CZwCerDirArray& headers, JetDb& db)
{
    VK_Dbset set = HeaderSet(db);
    QString sql = kHeaderColumns;
    // The condition goes into the statement as it stands, without the word Where, so the values in
    // it must already be quoted. An empty one reads all vouchers.
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    set.Open(sql + QStringLiteral(" Order By TT,CER"));
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count) {
        CZwCerDir header;
        ReadHeader(set, header);
        headers << header;
    }
    return count;
}

// ---------------------------------------------------------------- new header

void CZwCerDir::InitNew(JetDb& db, const QString& date)
{
    Clear();
    // A date of 8 characters is taken as given. Otherwise today's month and day are put into the
    // year of the open year file: 5 March in the file of 2024 gives 2024 * 10000 + 300 + 5 =
    // 20240305.
    if (date.size() == 8) {
        T = date;
    } else {
        CVkAppServices* services = GetAppServices();
        CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
        const int year = yearFile ? yearFile->GetYear() : 0;
        const QDate today = QDate::currentDate();
        T = QString::number(year * 10000 + today.month() * 100 + today.day());
    }
    // A date outside the year is moved to its nearer end, so that the period lies within 1 to 12
    // and T agrees with it.
    int period = PeriodOfDate(T, db);
    if (period < 1) {
        T = FormatMonthBoundary(db, 1, false);
        period = 1;
    } else if (period > 12) {
        T = FormatMonthBoundary(db, 12, true);
        period = 12;
    }
    // A closed month takes no voucher: the date moves to the first day of the first open one.
    if (const int closed = ClosedMonthCode(db).toInt(); period <= closed && closed < 12) {
        // With month 3 closed, a date in period 2 moves to period 4. When all 12 are closed there
        // is no open month to move to, and the date stays.
        period = closed + 1;
        T = FormatMonthBoundary(db, period, false);
    }
    // The month is stored with two digits, 4 as "04", and must be set before the number, which is
    // searched within it.
    TT = QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
    OPP = CurrentOperatorNo();
    // The number is only proposed, not reserved: another operator may store it first, which Insert
    // finds out. It is empty when the month has no gap left, and Insert refuses that by its
    // length.
    CER = NextFreeVoucherNumber(QString(), TT, db);
}

// ---------------------------------------------------------------- writing

bool CZwCerDir::Insert(const CZwCerDir& header, JetDb& db)
{
    // The write lock is taken before anything is read, so the count below sees every number
    // another operator committed, and no one commits the same number until this ends.
    // A voucher is posted only by its review, which checks it: a new one comes in entered.
    if (header.MK != QStringLiteral("0") || !header.OPN.isEmpty())
        return false;
    JetTransaction transaction(db);
    if (IsMonthClosed(header.TT, db))
        return false;
    db.Execute(QStringLiteral("Insert Into CerDir(T,TT,CER,OPP,OPN,PN,LY,MK,bz) \t\tValues(?,?,?,?,?,?,?,?,?)"),
               {header.T, header.TT, header.CER, header.OPP, header.OPN, std::int64_t(header.PN), header.LY,
                header.MK, header.bz},
               dbDenyWrite);
    // The row is counted after it was written: 2 means that the number was already taken, 0 that
    // the row was not stored. Either way the transaction ends without a commit.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerDir Where TT=%1 And Cer=%2")
                               .arg(JetQuote(header.TT), JetQuote(header.CER)))
        != 1)
        return false;
    // The longest class code is the length of the prefix, 0 in a year without classes, where the
    // whole number is the serial.
    const int prefixLength = ExecScalarLong(db, QStringLiteral("Select iif(Count(*)>0,max(len(CNO)),0) From CerCls"));
    // The comparison runs from the number to the classes: "A001" is matched against each code
    // followed by "*", and at least one has to fit.
    if (prefixLength > 0
        && ExecScalarLong(db, QStringLiteral("Select Count(*) From CerCls Where %1 Like Trim(CNO)+'*'")
                                  .arg(JetQuote(header.CER)))
               < 1)
        return false;
    if (header.CER.size() != 4)
        return false;
    // Of the four characters, the serial gets what the prefix leaves: three digits after "A", two
    // after "AB", four without classes.
    const int width = 4 - prefixLength;
    if (width <= 0)
        return false;
    const QString serial = header.CER.right(width);
    // The value is turned back into padded digits and compared with the text. "012" gives 12, then
    // 10012, whose last three digits are "012" again; a serial such as "12x" or " 12" cannot
    // match.
    const int value = ScanDecimalInt(serial);
    // Serial 0 is refused: a month holding it could never show continuous numbers.
    if (value <= 0 || QString::number(value + 10000).right(width) != serial)
        return false;
    transaction.commit();
    return true;
}

bool InsertVoucherEntries(const CZwCerDir& header, const CZwP0Array& lines, JetDb& db)
{
    // Lines carry their header's state; posted lines come only from a review.
    if (header.MK != QStringLiteral("0"))
        return false;
    // One transaction holds all lines, so a failure in the middle leaves none of them. The header
    // row is neither written nor checked here.
    JetTransaction transaction(db);
    if (IsMonthClosed(header.TT, db))
        return false;
    int rn = 0;
    for (const CZwP0& line : lines) {
        // A line without amount and quantity is dropped and uses up no line number: of three lines
        // with an empty second one, the others get RN 1 and 2.
        if (std::fabs(line.MY) + std::fabs(line.NU) < 1e-6)
            continue;
        // The operator stored with each line is the header's OPP; the OPNO carried by the line
        // itself is not used.
        db.Execute(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                                  "Values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {header.T, header.TT, header.CER, header.MK, std::int64_t(++rn), line.MRY, line.KNO, header.OPP,
                    header.LY, header.bz, std::int64_t(line.F), RoundAmount(line.MY), RoundQuantity(line.NU)},
                   dbFailOnError);
    }
    transaction.commit();
    return true;
}

bool CZwCerDir::Delete(const QString& tt, const QString& cer, JetDb& db, bool clearReferences)
{
    // An empty number would name the month's opening-balance rows, which belong to no voucher.
    if (cer.trimmed().isEmpty())
        return false;
    // The generator's source is attached before the transaction begins, and the header is read
    // ahead just to learn its LY.
    GeneratorSourceScope sources(db);
    CZwCerDir header;
    if (clearReferences && Load(tt, cer, header, db))
        sources.Attach(header.LY);
    JetTransaction transaction(db);
    if (IsMonthClosed(tt, db))
        return false;
    // Read again inside the transaction, because the header may have changed since the first read
    // and this one decides whether deletion is allowed.
    const bool stored = Load(tt, cer, header, db);
    if (stored) {
        // Only the operator who entered the voucher may delete it, and only while it has no
        // reviewer. The Delete statement repeats both conditions, so a row that no longer meets
        // them is not removed.
        const QString op = CurrentOperatorNo();
        if (op != header.OPP || !header.OPN.isEmpty())
            return false;
        const long removed =
            db.Execute(QStringLiteral("Delete From CerDir Where (OPN='' Or OPN=NULL) And TT=? And CER=? And OPP=?"),
                       {tt, cer, op}, dbFailOnError);
        // The lines go only with their header.
        if (removed < 1)
            return false;
    }
    // This also runs when no header was found, which clears lines left without one.
    db.Execute(QStringLiteral("Delete From P0 Where TT=? And CER=?"), {tt, cer}, dbFailOnError);
    NotifyVoucherModules(db, kCerdirDelete, tt, cer);
    if (clearReferences) {
        NotifyVoucherModules(db, kCerdirUpdateCer, tt, cer);
        // The generator's source documents forget the voucher in the same commit.
        if (stored)
            FollowGeneratedVoucher(db, header.LY, tt, cer);
    }
    transaction.commit();
    return true;
}

QString ReviewLinesRefusal(const CZwP0Array& lines, JetDb& db)
{
    // The checks stop at the first failure, and its text is the result; an empty string means that
    // the lines may be reviewed.
    if (lines.isEmpty())
        return QStringLiteral("为空凭证，不能复核！");
    int debits = 0;
    int credits = 0;
    double sum = 0.0;
    for (const CZwP0& line : lines) {
        if (line.F > 0)
            ++debits;
        else
            ++credits;
        if (line.MRY.isEmpty())
            return QStringLiteral("有空摘要的分录行，不能复核！");
        const int subjects = CountSubjectAndBelow(line.KNO, db);
        if (subjects < 1)
            return QStringLiteral("科目：") + line.KNO + QStringLiteral("不存在，不能复核！");
        if (subjects > 1)
            return QStringLiteral("科目：") + line.KNO + QStringLiteral("非最低级，不能复核！");
        // F carries the sign of the side: a debit of 100 with F 1 and a credit of 100 with F -1
        // add up to 0.
        sum += line.F * line.MY;
    }
    if (std::fabs(sum) > kBalanceTolerance)
        return QStringLiteral("借贷不平，不能复核！");
    // A zero sum does not prove that both sides are there: debits of 100 and -100 balance without
    // any credit line.
    if (debits < 1)
        return QStringLiteral("此凭证没有借方分录，不能复核！");
    if (credits < 1)
        return QStringLiteral("此凭证没有贷方分录，不能复核！");
    return QString();
}

bool CZwCerDir::Review(QString& message, const QString& tt, const QString& cer, JetDb& db)
{
    const QString prefix = ReviewPrefix(tt, cer);
    auto refuse = [&message, &prefix](const QString& reason) {
        message = prefix + reason;
        return false;
    };
    // Opened before the header is read, so the checks and the change of state belong to one
    // transaction.
    JetTransaction transaction(db);
    CZwCerDir header;
    if (!Load(tt, cer, header, db))
        return refuse(QStringLiteral("不存在！"));
    const QString op = CurrentOperatorNo();
    // A voucher needs two people: the one who entered it cannot review it.
    if (op == header.OPP)
        return refuse(QStringLiteral("操作员与复核员相同，不能复核！"));
    if (!header.OPN.isEmpty())
        return refuse(QStringLiteral("已经被复核！"));
    if (IsMonthClosed(tt, db))
        return refuse(QStringLiteral("已被月结，不能复核！"));
    CZwP0Array lines;
    CZwP0Array::LoadVoucher(tt, cer, lines, db);
    const QString refusal = ReviewLinesRefusal(lines, db);
    if (!refusal.isEmpty())
        return refuse(refusal);
    // When a rule fails, CheckVoucher leaves its KNO and NA in this object for the message, which
    // has its own layout and so does not go through refuse.
    CZwFlxz violated;
    if (!violated.CheckVoucher(lines, db)) {
        message = QStringLiteral("凭证：%1_%2不符合：\n(%3)%4\n对分录的限制！\n\t不能复核！")
                      .arg(tt, cer, violated.KNO, violated.NA);
        return false;
    }
    // The reviewer's number and state "4" are set together. The message is left untouched on
    // success.
    SetVoucherState(db, tt, cer, QStringLiteral("4"), op);
    transaction.commit();
    return true;
}

bool CZwCerDir::CancelReview(QString& message, const QString& tt, const QString& cer, JetDb& db)
{
    const QString prefix = ReviewPrefix(tt, cer);
    auto refuse = [&message, &prefix](const QString& reason) {
        message = prefix + reason;
        return false;
    };
    JetTransaction transaction(db);
    CZwCerDir header;
    if (!Load(tt, cer, header, db))
        return refuse(QStringLiteral("不存在！"));
    // The missing reviewer is tested first, so an unreviewed voucher gets its own message and not
    // the one about another person's review.
    if (header.OPN.isEmpty())
        return refuse(QStringLiteral("没有被复核！不必取消它的复核！"));
    if (CurrentOperatorNo() != header.OPN)
        return refuse(QStringLiteral("非您复核的凭证，不能取消它的复核！"));
    if (IsMonthClosed(tt, db))
        return refuse(QStringLiteral("已被月结，不能取消它的复核！"));
    // State "0" with an empty reviewer is what a newly entered voucher has, so it can be reviewed
    // again, or deleted by the operator who entered it.
    SetVoucherState(db, tt, cer, QStringLiteral("0"), QString());
    transaction.commit();
    return true;
}
