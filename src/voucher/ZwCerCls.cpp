/*
 * Keeps the voucher classes and makes voucher numbers from them. A number is 4 characters: the
 * class code followed by a serial padded with zeros, counted per class and month. With no classes
 * set up the prefix is empty and the whole number is serial. Proposing a number resolves the
 * class, reads the month's serials from CerDir and composes the result, where an empty text means
 * that none is left. Renaming a class rewrites its code in the numbers already given out, in one
 * transaction with the tables that refer to them.
 */
#include "voucher/ZwCerCls.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "voucher/VoucherStore.h"

namespace {

// The number of serial digits left by a prefix.
int SerialWidth(const QString& prefix)
{
    // An empty prefix leaves 4 digits, "A" leaves 3; a code of 4 or more characters gives 0 or
    // less, which ComposeNumber refuses.
    return 4 - int(prefix.size());
}

// The largest serial that fits in the width: 9999, 999, 99.
int LargestSerial(int width)
{
    int largest = 1;
    for (int i = 0; i < width; ++i)
        largest *= 10;
    return largest - 1;
}

// prefix + the serial zero-padded to the width; "" when it does not fit.
QString ComposeNumber(const QString& prefix, int serial)
{
    // Prefix "A" with serial 12 gives "A012"; serial 1000 exceeds the largest, 999, and gives the
    // empty text.
    const int width = SerialWidth(prefix);
    if (width <= 0 || serial < 1 || serial > LargestSerial(width))
        return QString();
    QString text;
    IntToFixedWidth(serial, text, width, true);
    return prefix + text;
}

// "Cer Like 'prefix*'" with the prefix matching only itself.
QString PrefixPattern(const QString& prefix)
{
    return JetQuote(JetLikeLiteral(prefix) + u'*');
}

} // namespace

bool CZwCerCls::Lookup(const QString& code, JetDb& db)
{
    VK_Dbset set(0, 0, 1, db);
    set.m_textNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("SELECT RTrim(Na) FROM CerCls Where RTrim(CNO)=?"), {code});
    if (set.IsEOF())
        return false;
    CNO = code;
    NA = set.m_textValues[0];
    return true;
}

bool CZwCerCls::Insert(const CZwCerCls& cls, JetDb& db)
{
    JetTransaction transaction(db);
    const long added = db.Execute(QStringLiteral("Insert Into CerCls(CNO,NA) Values(?,?)"), {cls.CNO, cls.NA}, dbDenyWrite);
    if (added != 1)
        return false;
    // Counted after the insert, so the new row itself makes 1 and a second row with the same code
    // makes 2. Each early return leaves the transaction uncommitted, which takes the insert back.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerCls Where Trim(CNO)=") + JetQuote(cls.CNO)) != 1)
        return false;
    // Classes prefix the numbers, so they can only be set up before the first voucher.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerDir")) >= 1)
        return false;
    transaction.commit();
    return true;
}

namespace {

struct GeneratedVoucher {
    QString tt, cer, ly;
};

// The generated vouchers (LY other than "0") whose number begins with the class code.
QList<GeneratedVoucher> GeneratedVouchersOfClass(const QString& ofClass, JetDb& db)
{
    QList<GeneratedVoucher> vouchers;
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select TT,CER,LY From CerDir Where LY<>'0' And %1 Order By TT,CER").arg(ofClass));
         !rs.isEOF(); rs.moveNext())
        vouchers.append({rs.getText(0), rs.getText(1), rs.getText(2)});
    return vouchers;
}

} // namespace

bool CZwCerCls::Rename(const QString& oldCode, const CZwCerCls& cls, JetDb& db)
{
    const QString length = QString::number(oldCode.size());
    const QString ofClass = QStringLiteral("Left(Trim(CER),%1)=%2").arg(length, JetQuote(oldCode));
    // Generated vouchers are renumbered with their source documents, whose file must join
    // the transaction from its start.
    GeneratorSourceScope sources(db);
    // A change of name alone leaves the numbers as they are, so no source file is needed.
    if (cls.CNO != oldCode)
        for (const GeneratedVoucher& v : GeneratedVouchersOfClass(ofClass, db))
            sources.Attach(v.ly);
    JetTransaction transaction(db);
    const long changed = db.Execute(QStringLiteral("Update CerCls Set CNO=?,NA=? Where Trim(CNO)=?"),
                                    {cls.CNO, cls.NA, oldCode}, dbDenyWrite);
    if (changed < 1)
        return false;
    // The renamed row counts as 1; more means the new code belongs to another class already.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerCls Where Trim(CNO)=") + JetQuote(cls.CNO)) > 1)
        return false;
    if (cls.CNO == oldCode) {
        transaction.commit();
        return true;
    }

    // A closed month keeps its numbers.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerDir Where TT<=%1 And %2")
                               .arg(JetQuote(ClosedMonthCode(db)), ofClass))
        > 0)
        return false;
    // Read before the updates, since afterwards the old code no longer matches and the old numbers
    // are gone.
    const QList<GeneratedVoucher> generated = GeneratedVouchersOfClass(ofClass, db);
    // From "A" to "B", "A012" becomes "B" plus its last 3 characters, "B012". CerDir and P0 must
    // change alike, as the lines in P0 carry their voucher's number.
    const QString renumber = QStringLiteral("Update %1 Set CER=%2+Right(CER,Len(CER)-%3) Where %4");
    db.Execute(renumber.arg(QStringLiteral("CerDir"), JetQuote(cls.CNO), length, ofClass), dbFailOnError);
    db.Execute(renumber.arg(QStringLiteral("P0"), JetQuote(cls.CNO), length, ofClass), dbFailOnError);
    // The modules' rows that die with a voucher carry its number too.
    for (const VoucherReference& ref : VoucherReferences(kCerdirDelete, false)) {
        const QString field = ref.numberField;
        db.Execute(QStringLiteral("Update %1 Set %2=%3+Right(%2,Len(%2)-%4) Where Left(Trim(%2),%4)=%5")
                       .arg(ref.table, field, JetQuote(cls.CNO), length, JetQuote(oldCode)),
                   dbFailOnError);
    }
    // Hands on the old number and the new one; the month is the same on both sides, as only the
    // class code changes.
    for (const GeneratedVoucher& v : generated)
        FollowGeneratedVoucher(db, v.ly, v.tt, v.cer, v.tt, cls.CNO + v.cer.mid(oldCode.size()));
    transaction.commit();
    return true;
}

int LoadVoucherClasses(CZwCerClsArray& classes, JetDb& db)
{
    VK_Dbset set(0, 0, 2, db);
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    set.Open(QStringLiteral("SELECT RTrim(CNo),RTrim(Na) FROM CerCls Order By CNo"));
    int count = 0;
    for (; !set.IsEOF(); set.MoveNext(), ++count) {
        CZwCerCls cls;
        cls.CNO = set.m_textValues[0];
        cls.NA = set.m_textValues[1];
        classes << cls;
    }
    return count;
}

QString VoucherClassName(const QString& code, JetDb& db)
{
    return ExecScalarString(db, QStringLiteral("Select RTrim(NA) From CerCls Where Trim(CNO)=") + JetQuote(code));
}

int FindVoucherClass(const QString& code, const CZwCerClsArray& classes)
{
    for (int i = 0; i < classes.size(); ++i)
        if (classes[i].CNO == code)
            return i;
    // An unknown code gives the first index, the same as a hit there, and so does an empty list;
    // callers cannot tell them apart by the result.
    return 0;
}

QString ResolveVoucherClass(const QString& code, JetDb& db)
{
    CZwCerCls cls;
    if (cls.Lookup(code, db))
        return code;
    CZwCerClsArray classes;
    LoadVoucherClasses(classes, db);
    return classes.isEmpty() ? QString() : classes.first().CNO;
}

QString ClassOfVoucherNumber(const QString& number, JetDb& db)
{
    // The pattern stands on the column side: number "A012" is Like 'A*', the class code with a
    // star. If several codes fit, the first in order is taken.
    return ExecScalarString(db, QStringLiteral("SELECT RTrim(CNo) FROM CerCls Where %1 Like Trim(CNo)+'*' Order By CNo")
                                    .arg(JetQuote(number)));
}

QString NextMaxVoucherNumber(const QString& code, const QString& tt, JetDb& db)
{
    const QString prefix = ResolveVoucherClass(code, db);
    const int width = SerialWidth(prefix);
    // Max over no rows is Null, so the count turns an empty month into 0 and serial 1 is proposed.
    // With 1, 2 and 5 in use the result is 6: gaps are not filled.
    const double largest = ExecScalarDouble(
        db, QStringLiteral("Select iif(Count(*)>0,Max(Val(Right(CER,%1))),0) From Cerdir Where TT=%2 And Cer Like %3")
                .arg(QString::number(width), JetQuote(tt), PrefixPattern(prefix)));
    // Past the last serial there is no number to propose (the all-zero serial cannot be stored).
    if (largest >= LargestSerial(width))
        return QString();
    return ComposeNumber(prefix, int(largest) + 1);
}

QString NextFreeVoucherNumber(const QString& code, const QString& tt, JetDb& db)
{
    const QString prefix = ResolveVoucherClass(code, db);
    const int width = SerialWidth(prefix);
    VK_Dbset set(0, 1, 0, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    set.Open(QStringLiteral("Select Val(Right(CER,%1)) From Cerdir Where TT=%2 And Cer Like %3 Order By CER")
                 .arg(QString::number(width), JetQuote(tt), PrefixPattern(prefix)));
    int k = 0;
    // Zero padding makes text order the same as serial order. With 1, 2 and 4 stored, k stops at 2
    // and serial 3 is returned; with no gap it is the one after the last.
    for (; !set.IsEOF() && set.m_doubleValues[0] == k + 1; set.MoveNext())
        ++k;
    return ComposeNumber(prefix, k + 1);
}

QStringList SkippedVoucherNumbers(const QString& number, const QString& tt, JetDb& db, const QString& exceptCER)
{
    const QString prefix = ClassOfVoucherNumber(number, db);
    const int width = SerialWidth(prefix);
    if (width <= 0 || number.size() != 4)
        return {};
    const int serial = number.right(width).toInt();
    const double largest = ExecScalarDouble(
        db, QStringLiteral("Select iif(Count(*)>0,Max(Val(Right(CER,%1))),0) From Cerdir Where TT=%2 And Cer Like %3 "
                           "And CER<>%4")
                .arg(QString::number(width), JetQuote(tt), PrefixPattern(prefix), JetQuote(exceptCER)));
    // "A008" after a largest of "A005" returns "A006" and "A007", the two ends of the gap; one
    // missing number appears as both. The voucher named by exceptCER does not count towards the
    // largest.
    if (serial <= int(largest) + 1)
        return {};
    return {ComposeNumber(prefix, int(largest) + 1), ComposeNumber(prefix, serial - 1)};
}

QString NormalizeVoucherNumber(QString& number, JetDb& db)
{
    CZwCerClsArray classes;
    LoadVoucherClasses(classes, db);
    const int length = classes.isEmpty() ? 0 : int(classes.first().CNO.size());
    const QString invalid = QStringLiteral("未录入有效分类号！");
    if (number.size() < length) {
        number.clear();
        return invalid;
    }
    const QString prefix = number.left(length);
    if (length > 0) {
        bool known = false;
        for (const CZwCerCls& cls : classes)
            known = known || cls.CNO == prefix;
        if (!known) {
            number.clear();
            return invalid;
        }
    }
    // With class "A", "A7" becomes "A007"; a missing or zero serial becomes 1, so "A" gives
    // "A001".
    int serial = ScanDecimalInt(QStringView(number).mid(length));
    if (serial <= 0)
        serial = 1;
    QString rest;
    IntToFixedWidth(serial, rest, 4 - length, true);
    number = prefix + rest;
    return QString();
}
