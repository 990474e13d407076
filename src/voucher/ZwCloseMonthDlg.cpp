/*
 * Closes an accounting month by raising MM in SysTab by one, once the month's vouchers pass their
 * checks, and runs the dialog that asks for it. The dialog reads the month to offer when it opens;
 * OK compares that month with the database again, runs the checks, asks for confirmation and hands
 * over to CloseAccountingMonth. That function repeats the checks inside its transaction, because
 * other operators can book or close while a question is on the screen. Refusals travel as message
 * text, and an empty text means no objection.
 */
#include "voucher/ZwCloseMonthDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "voucher/ZwCerDoc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kWarningCaption = QStringLiteral("黄牌警告：");

// The month is closed when the signed sum of its lines stays within this.
constexpr double kClosingTolerance = 0.00001;

// Takes the first column of the first row, and 0.0 when the query yields no row, so callers need
// no check of their own.
double ScalarDouble(JetDb& db, const QString& sql, const JetValues& params)
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() ? 0.0 : rs.getDouble(0);
}

long ScalarLong(JetDb& db, const QString& sql, const JetValues& params)
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

// The zero padding matters because months are compared as text, with TT in the queries and with
// "12" in the dialog: 3 gives "03", 13 gives "13".
QString MonthText(long month)
{
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// The month after the last closed one, two digits.
QString MonthToClose(JetDb& db)
{
    return MonthText(ExecScalarLong(db, QStringLiteral("Select Max(MM)+1 From SysTab")));
}

QString ClosedMeanwhile(const QString& tt)
{
    return tt + QStringLiteral("月份已由其他操作员结账，本次结账未做任何改动！");
}

} // namespace

int CountMonthVouchers(const QString& tt, JetDb& db)
{
    return int(ScalarLong(db, QStringLiteral("Select Count(*) From CerDir Where TT=?"), {tt}));
}

// The checks run from cheapest to explain to broadest, and the first failure ends them. The
// function only reads, so the dialog can call it before asking and CloseAccountingMonth can call
// it again under the lock.
QString MonthClosingRefusal(const QString& tt, JetDb& db)
{
    // The operator is told which voucher to review first, in the directory's order.
    if (const long unreviewed = ScalarLong(db, QStringLiteral("Select Count(*) From CerDir Where TT=? And MK<>'4'"), {tt});
        unreviewed >= 1) {
        JetRecordset first = db.OpenRecordset(QStringLiteral("Select CER From CerDir Where TT=? And MK<>'4' Order By CER"), {tt});
        return QStringLiteral("本月尚有%1张凭证未复核（第一张：第%2号），不能结账！")
            .arg(unreviewed)
            .arg(first.isEOF() ? QString() : first.getText(0));
    }

    // Without voucher classes the whole month is one number series. Distinct whole numbers from 1
    // up have no gap exactly when their count equals the largest: 1, 2, 4 gives count 3 against 4
    // and is refused.
    if (ExecScalarLong(db, QStringLiteral("Select Count(*) From CerCls")) < 1) {
        const double largest = ScalarDouble(db, QStringLiteral("Select Max(Val(CER)) From CerDir Where TT=?"), {tt});
        if (CountMonthVouchers(tt, db) != largest)
            return QStringLiteral("本月凭证号不连续，不能结账!");
    } else {
        // One length is read for the whole table, so all class codes are expected to be equally
        // long; it decides where a voucher number splits into prefix and running number.
        const long length = ExecScalarLong(db, QStringLiteral("Select Len(Trim(CNO)) From CerCls"));
        const QString width = QString::number(length);
        // Every prefix that occurs is tested, with its case: "a" is not class "A".
        QStringList prefixes;
        // A set is used instead of comparing with the previous row, because Jet sorts text without
        // regard to case and "A" and "a" may come mixed.
        QSet<QString> seen;
        for (JetRecordset rs = db.OpenRecordset(
                 QStringLiteral("Select Left(CER,%1) From CerDir Where TT=? Order By Left(CER,%1)").arg(width), {tt});
             !rs.isEOF(); rs.moveNext()) {
            const QString prefix = rs.getText(0);
            if (!seen.contains(prefix)) {
                seen.insert(prefix);
                prefixes << prefix;
            }
        }
        // The last argument 0 makes strcomp compare binary, so the count and the maximum below
        // cover exactly the prefix collected above; a plain = in Jet would join "a" and "A".
        const QString ofPrefix = QStringLiteral("strcomp(Left(CER,%1),?,0)=0").arg(width);
        for (const QString& prefix : prefixes) {
            const long count =
                ScalarLong(db, QStringLiteral("Select Count(*) From CerDir Where TT=? And ") + ofPrefix, {tt, prefix});
            // The running number starts after the prefix: with width 1, "A0012" gives Mid from
            // position 2, "0012", and Val makes it 12.
            const double largest = ScalarDouble(
                db, QStringLiteral("Select Max(Val(Mid(CER,%1+1))) From CerDir Where TT=? And ").arg(width) + ofPrefix,
                {tt, prefix});
            if (count != largest)
                return QStringLiteral("本月“") + prefix + QStringLiteral("”类凭证号不连续，不能结账!");
        }
    }

    // Every line of the month counts, the opening rows of month 01 too.
    VK_Dbset sum(0, 1, 0, db);
    // Expr1000 is the name Jet gives the first unnamed result column; the set finds its value by
    // it, so adding an unnamed column before the sum would shift the name.
    sum.m_doubleNames = {QStringLiteral("Expr1000")};
    sum.Open(QStringLiteral("Select Sum(F*MY) From P0 Where TT=?"), {tt});
    // F carries the sign of the direction, so a debit of 100 and a credit of 100 add up to 0. The
    // tolerance absorbs binary rounding and is still far below one cent.
    if (!sum.IsEOF() && std::fabs(sum.m_doubleValues[0]) > kClosingTolerance)
        return QStringLiteral("本月账务未平衡，不能结账!");
    return QString();
}

// Each return before the commit leaves the transaction to roll back when it goes out of scope, so
// a refusal changes nothing.
bool CloseAccountingMonth(const QString& tt, bool emptyMonth, JetDb& db, QString& refusal)
{
    refusal.clear();
    // The write lock comes first: what is checked below is what the update closes.
    JetTransaction transaction(db);
    const long closed = ExecScalarLong(db, QStringLiteral("Select Max(MM) From SysTab"));
    // If the dialog offered "05" and MM is still 4, the texts agree; if someone else closed May,
    // MM is 5, "06" differs from "05" and the closing is refused.
    if (MonthText(closed + 1) != tt) {
        refusal = ClosedMeanwhile(tt);
        return false;
    }
    const bool empty = CountMonthVouchers(tt, db) == 0;
    // The operator agreed to close a month without vouchers; one that arrived since then makes
    // that answer void, even if it would pass the checks.
    if (emptyMonth && !empty) {
        refusal = QStringLiteral("本月已有新的凭证，请重新结账！");
        return false;
    }
    if (!empty) {
        refusal = MonthClosingRefusal(tt, db);
        if (!refusal.isEmpty())
            return false;
    }
    // The old value in the Where clause ties the update to the month just checked, and the row
    // count must be exactly 1: no hit or several hits end without a commit.
    if (db.Execute(QStringLiteral("Update SysTab Set MM=MM+1 Where MM=?"), {std::int64_t(closed)}, dbFailOnError) != 1) {
        refusal = ClosedMeanwhile(tt);
        return false;
    }
    transaction.commit();
    return true;
}

// ---------------------------------------------------------------- CZwCloseMonthDlg

CZwCloseMonthDlg::CZwCloseMonthDlg(JetDb& database, QWidget* parent) : CVkDlg(879, parent), m_database(database)
{
    // The box says what it does: the month it offers is the month to close.
    setWindowTitle(QStringLiteral("结账"));
    auto* caption = new QLabel(QStringLiteral("结账月份："), this);
    m_pMonth = new QLabel(this);
    SetControlId(m_pMonth, 1109);
    m_pMonth->setAlignment(Qt::AlignCenter);
    QFont font = m_pMonth->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    m_pMonth->setFont(font);
    m_pOk = MakeButton(IDOK, QStringLiteral("&S.确认"));
    m_pCancel = MakeButton(IDCANCEL, QStringLiteral("&X.取消"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_pMonth);
    layout->addLayout(buttons);
}

bool CZwCloseMonthDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_strMonth = MonthToClose(m_database);
    // Text comparison is enough here because both sides have two digits; after December the month
    // reads "13" and there is nothing left to offer.
    if (m_strMonth > QStringLiteral("12")) {
        VkMessageBox(QStringLiteral("本年度12月份已月结！"), MB_OK, QString(), this);
        EndDialog(IDCANCEL);
        return false;
    }
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    // Without services or an open year file the caption shows year 0; the closing itself does not
    // use the year.
    const int year = yearFile ? yearFile->GetYear() : 0;
    m_pMonth->setText(QStringLiteral("%1 年 %2 月").arg(year, 4).arg(m_strMonth));
    // Enter answers Cancel unless the operator moves to OK.
    m_bEnterMovesFocus = false;
    SetDefID(IDCANCEL);
    m_pCancel->setDefault(true);
    m_pCancel->setFocus();
    return false;
}

// Ending the dialog forces a fresh start: the month is read again when it is next opened.
void CZwCloseMonthDlg::Refuse(const QString& message)
{
    VkMessageBox(message, MB_OK | MB_ICONERROR, kProgramCaption, this);
    EndDialog(IDCANCEL);
}

void CZwCloseMonthDlg::Close(bool emptyMonth)
{
    QString refusal;
    if (!CloseAccountingMonth(m_strMonth, emptyMonth, m_database, refusal)) {
        Refuse(refusal);
        return;
    }
    // Logging and the update of open windows follow the successful return, so neither happens for
    // a closing that was rolled back.
    CVkLogDb(1, 4, m_strMonth + QStringLiteral(" 月份结账"));
    // No open voucher window goes on proposing the month just closed.
    CVkzwpzDoc::FollowClosedMonths(m_database);
    VkMessageBox(QStringLiteral("%1月已结账").arg(m_strMonth.toInt()), MB_OK | MB_ICONINFORMATION, QStringLiteral("结账"), this);
    // An empty month ends with IDCANCEL although it was closed, so a caller cannot conclude from
    // IDCANCEL that MM is unchanged.
    EndDialog(emptyMonth ? IDCANCEL : IDOK);
}

void CZwCloseMonthDlg::OnOK()
{
    // This keeps OK from being pressed again while the checks and questions run. It is not enabled
    // again, since all paths below end the dialog.
    m_pOk->setEnabled(false);
    // Another operator may have closed the month since the dialog opened.
    if (MonthToClose(m_database) != m_strMonth) {
        Refuse(ClosedMeanwhile(m_strMonth));
        return;
    }
    // An empty month skips the voucher checks, which have nothing to test, and gets its own
    // warning with No as the default button.
    if (CountMonthVouchers(m_strMonth, m_database) == 0) {
        const int answer =
            VkMessageBox(QStringLiteral("    本月没有处理任何账务，建议不做月结；若要坚持\n\n"
                                        "进行月结，则月结后将永远不能在本月处理任何账务。\n\n您是否坚持现在就做月结？"),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, kWarningCaption, this);
        if (answer == IDYES)
            Close(true);
        else
            EndDialog(IDCANCEL);
        return;
    }
    // Checking before the question spares the operator from confirming a closing that would be
    // refused; the result is not relied on later, as Close checks again.
    if (const QString refusal = MonthClosingRefusal(m_strMonth, m_database); !refusal.isEmpty()) {
        Refuse(refusal);
        return;
    }
    const int answer = VkMessageBox(QStringLiteral("结账后，永远不能操纵本月数据。\n\n立即结账吗？"),
                                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, kWarningCaption, this);
    if (answer != IDYES) {
        EndDialog(IDCANCEL);
        return;
    }
    Close(false);
}
