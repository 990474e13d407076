// "余额调节表": the account's balance in the own books beside the counterpart's, reconciled
// through the records only one side has booked.
#include "singlebook/XmReconcile.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "books/BookText.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "singlebook/XmBookEntry.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Slices by position, so "20240315" becomes "2024.03.15"; the argument has to be an eight-digit
// date.
QString DottedDate(const QString& date)
{
    return date.left(4) + u'.' + date.mid(4, 2) + u'.' + date.mid(6, 2);
}

namespace {

// Result of one "Count(*),Sum(...)" query; the sum stays 0.0 when no record matched.
struct CountSum {
    int count = 0;
    double sum = 0.0;
};

// The statement passed in has to select the count as column 0 and the sum as column 1, since the
// columns are read by position.
CountSum QueryCountSum(JetDb& db, const QString& sql, const JetValues& params)
{
    CountSum result;
    JetRecordset rs = db.OpenRecordset(sql, params);
    if (!rs.isEOF()) {
        result.count = int(rs.getLong(0));
        // SQL gives Null as the sum of no records, so the sum is read only when the count shows
        // there was something to add.
        if (result.count != 0)
            result.sum = rs.getDouble(1);
    }
    return result;
}

// One line of a side. Besides the records it also carries the payments total, which has a summary
// and an amount but no date.
struct Item {
    QString date;
    QString summary;
    double amount = 0.0;
};

// side is the CER value to list: BuildStatement asks for '1' for the own column and '0' for the
// counterpart's. Ordering by -1*F puts the receipts (F = 1, key -1) before the payments (F = -1,
// key 1), each group by date, and SideColumn relies on that order.
QList<Item> QueryItems(JetDb& db, const QString& account, const QString& end, const QString& side)
{
    QList<Item> items;
    // The conditions on KNO, T, RN and CER are the same as in the outstanding totals of
    // BuildStatement. If they drifted apart, the listed items would no longer add up to the totals
    // and the receipt count would no longer mark where the payments begin.
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select T,Rtrim(MRY),MY From PX Where Trim(KNO)=? And T<=? And RN>0 And "
                       "Trim(CER)=? Order By -1*F,T"),
        {account, end, side});
    for (; !rs.isEOF(); rs.moveNext())
        items.append({rs.getText(0).trimmed(), rs.getText(1), rs.getDouble(2)});
    return items;
}

// One side of the statement from row 3 on: the receipts, the outstanding payments' line,
// then the payments.
QList<Item> SideColumn(const QList<Item>& items, int receipts, double payments)
{
    QList<Item> column;
    // With two receipts and one payment, receipts is 2: the total line goes in at i = 2, just
    // before the payment, and the column has four lines.
    for (int i = 0; i < items.size(); ++i) {
        if (i == receipts)
            column.append({QString(), QStringLiteral("减：未达支出"), payments});
        column.append({DottedDate(items[i].date), items[i].summary, items[i].amount});
    }
    // Without payments the loop ends before i reaches receipts, so the total line is added here.
    // An empty list gets it too, so a side has at least one line.
    if (receipts >= items.size())
        column.append({QString(), QStringLiteral("减：未达支出"), payments});
    return column;
}

} // namespace

// ---------------------------------------------------------------- shared

CXmPeriodDlg::CXmPeriodDlg(std::uint32_t templateId, JetDb& db, const int ids[6], int parts, QWidget* parent)
    : CVkDlg(templateId, parent), m_db(db), m_nParts(parts)
{
    // ids has to follow the order of m_fields: year, month, day, then the same for the end. k % 3
    // is 0 for a year, which gets four digits; months and days get two.
    for (int k = 0; k < m_nParts; ++k) {
        m_ids[k] = ids[k];
        m_edits[k] = AddEdit(ids[k], k % 3 == 0 ? 4 : 2, QStringLiteral("STRING DIGIT"));
    }
}

// Each change of text saves the whole dialog through UpdateData(true). Code that sets the text of
// such an edit has to block its signals first.
CVkEdit* CXmPeriodDlg::AddEdit(int id, int length, const QString& type)
{
    auto* e = new CVkEdit(this);
    SetControlId(e, id);
    e->SetInputType(type, length);
    e->setMaxLength(length);
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateData(true); });
    return e;
}

// A date line takes seven grid columns: the caption in 0, the edits in 1, 3 and 5, the units in 2,
// 4 and 6. For the end month, k = 4, the line is row + 1 and the edit's column 1 + 2 * 1 = 3. With
// three parts endCaption is not used.
void CXmPeriodDlg::AddDateRows(QGridLayout* grid, int row, const QString& startCaption, const QString& endCaption)
{
    static const char16_t* units[3] = {u"年", u"月", u"日"};
    for (int k = 0; k < m_nParts; ++k) {
        const int line = row + k / 3;
        if (k % 3 == 0)
            grid->addWidget(new QLabel(k == 0 ? startCaption : endCaption, this), line, 0);
        grid->addWidget(m_edits[k], line, 1 + 2 * (k % 3));
        grid->addWidget(new QLabel(QString::fromUtf16(units[k % 3]), this), line, 2 + 2 * (k % 3));
    }
}

void CXmPeriodDlg::ExchangeDates(bool save)
{
    for (int k = 0; k < m_nParts; ++k) {
        // Without the blocker, setText would fire textChanged and so a save while the later edits
        // still hold their old text, overwriting the fields that are yet to be shown.
        const QSignalBlocker blocker(m_edits[k]);
        if (save)
            m_fields[k] = m_edits[k]->text().trimmed();
        else
            m_edits[k]->setText(m_fields[k]);
    }
}

// code has to be a member that the derived class exchanges with the edit. The first UpdateData
// hands the typed text to the browser, the second shows the chosen code; after a cancelled browser
// the code stays as typed.
void CXmPeriodDlg::BrowseAccount(int ledger, int kind, QString& code, QWidget* edit)
{
    UpdateData(true);
    CZwSubtDlg dialog(ledger, m_db, kind, code, 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() == IDOK) {
        code = dialog.m_strCurrent;
        UpdateData(false);
    }
    edit->setFocus();
}

QString CXmPeriodDlg::StartDate() const
{
    // The parts pass through integers, so a month typed as "3" or as "03" gives the same date.
    return BookDateText(StrToInt(m_fields[0]), StrToInt(m_fields[1]), StrToInt(m_fields[2]));
}

QString CXmPeriodDlg::EndDate() const
{
    if (m_nParts < 6)
        return StartDate();
    return BookDateText(StrToInt(m_fields[3]), StrToInt(m_fields[4]), StrToInt(m_fields[5]));
}

// messages needs one text per part in use, in field order. Year and month are checked before the
// day, so DaysInMonth gets a valid pair. For 30 February 2024 the first two parts pass, then 30 >
// 29 fails at k = 2: messages[2] is shown and m_ids[2] gets the focus.
bool CXmPeriodDlg::CheckDates(const char16_t* const messages[])
{
    int v[6];
    for (int k = 0; k < 6; ++k)
        v[k] = StrToInt(m_fields[k]);
    for (int k = 0; k < m_nParts; ++k) {
        bool good = false;
        switch (k % 3) {
        case 0: good = v[k] >= 1990 && v[k] <= 9999; break;
        case 1: good = v[k] >= 1 && v[k] <= 12; break;
        default: good = v[k] >= 1 && v[k] <= DaysInMonth(v[k - 2], v[k - 1]); break;
        }
        if (!good)
            return Refuse(QString::fromUtf16(messages[k]), m_ids[k]);
    }
    return true;
}

// The result is false in every case, so a check can show its message and fail in one return
// statement.
bool CXmPeriodDlg::Refuse(const QString& message, int focusId)
{
    VkMessageBox(message, MB_OK | MB_ICONERROR, kProgramCaption);
    if (QWidget* w = GetDlgItem(focusId))
        w->setFocus();
    return false;
}

// The reference lets callers write straight into the template's list, where the values outlast the
// document. Without a template the document's own list is used, which ends with it.
QStringList& CXmQueryDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

// "20240131" gives "2024", "01", "31". The six entries stand in the order of
// CXmPeriodDlg::m_fields, so a dialog can read them back by index.
QStringList CXmQueryDoc::PeriodConditions(const QString& start, const QString& end)
{
    return {start.left(4), start.mid(4, 2), start.right(2), end.left(4), end.mid(4, 2), end.right(2)};
}

QString CXmQueryDoc::AccountName(bool ledger, const QString& code) const
{
    if (code.isEmpty() || !m_pDatabase)
        return QString();
    CZwSubt account(ledger ? 1 : 0);
    account.Code() = code;
    return account.Find(*m_pDatabase, VK_FIND_SELF, false) > 0 ? account.Name() : QString();
}

// The returned reference points into m_rows and must not be kept past the next append.
QStringList& CXmQueryDoc::AppendCodedRow(std::initializer_list<std::pair<int, QString>> cells)
{
    QStringList row;
    QString state;
    MakeEmptyRow(row, state);
    for (const auto& [code, text] : cells) {
        const int c = GetDataColumnIndex(code);
        // A negative index means that the form has no such column; the text is dropped instead of
        // being written outside the row.
        if (c >= 0)
            row[c] = text;
    }
    // Text and state are appended together, so that one index means the same row in both lists.
    m_rows.append(row);
    m_rowStates.append(state);
    return m_rows.last();
}

void CXmQueryDoc::HideOutBox()
{
    CVkApp* app = GetVkApp();
    if (CVkMainFrm* frame = app ? app->GetMainFrame() : nullptr)
        if (frame->GetInfoBox())
            frame->ShowControlBar(frame->GetInfoBox(), false);
}

// ---------------------------------------------------------------- the statement

void CXmReconcileRow::BuildStatement(const QString& end, const QString& account, double counterpart, JetDb& db,
                                     QList<CXmReconcileRow>& rows)
{
    // Every item still open at the end date is outstanding, also one booked before the period
    // began: the own balance counts all the own records up to the end date, so leaving an
    // earlier item out would keep the two adjusted balances apart by it.
    const double own = QueryCountSum(db,
                                     QStringLiteral("Select Count(*),Sum(F*MY) From PX Where Trim(KNO)=? And T<=? "
                                                    "And Trim(CER)<>'1'"),
                                     {account, end})
                           .sum;
    // f is 1 for receipts and -1 for payments. Unlike the own balance, which sums F*MY, this sums
    // MY alone, so the payments have to be subtracted below. The own balance also has no RN
    // condition: records with RN of 0 or less count in it but are not listed as items.
    const auto outstanding = [&](int f, const char* side) {
        return QueryCountSum(db,
                             QStringLiteral("Select Count(*),Sum(MY) From PX Where Trim(KNO)=? And T<=? "
                                            "And RN>0 And F=? And Trim(CER)=?"),
                             {account, end, std::int64_t(f), QString::fromLatin1(side)});
    };
    // Records with CER '1' are left out of the own balance above, so they adjust the own side.
    // Records with '0' are already in it, so they adjust the counterpart's side.
    const CountSum r1 = outstanding(1, "1"), p1 = outstanding(-1, "1");
    const CountSum r0 = outstanding(1, "0"), p0 = outstanding(-1, "0");
    // The receipt count is passed as the position at which the payments total splits the list.
    const QList<Item> left = SideColumn(QueryItems(db, account, end, QStringLiteral("1")), r1.count, p1.sum);
    const QList<Item> right = SideColumn(QueryItems(db, account, end, QStringLiteral("0")), r0.count, p0.sum);

    CXmReconcileRow row;
    row.m_strOwnSummary = QStringLiteral("调节前本账户余额");
    row.m_dOwnAmount = own;
    row.m_strOtherSummary = QStringLiteral("调节前对方账户余额");
    row.m_dOtherAmount = counterpart;
    rows.append(row);
    row.Clear();
    row.m_strOwnSummary = row.m_strOtherSummary = QStringLiteral("加：未达收入");
    row.m_dOwnAmount = r1.sum;
    row.m_dOtherAmount = r0.sum;
    rows.append(row);
    // The sides are paired by position only; the two items on one line need not belong together.
    // The shorter side stays empty after Clear(), and the two payments totals stand on different
    // lines when the receipt counts differ.
    for (int i = 0; i < std::max(left.size(), right.size()); ++i) {
        row.Clear();
        if (i < left.size()) {
            row.m_strOwnDate = left[i].date;
            row.m_strOwnSummary = left[i].summary;
            row.m_dOwnAmount = left[i].amount;
        }
        if (i < right.size()) {
            row.m_strOtherDate = right[i].date;
            row.m_strOtherSummary = right[i].summary;
            row.m_dOtherAmount = right[i].amount;
        }
        rows.append(row);
    }
    row.Clear();
    row.m_strOwnSummary = QStringLiteral("调节后本账户余额");
    // Example: own balance 1000, receipts 200 and payments 50 under '1' give 1150; a counterpart
    // balance of 1100 with receipts 80 and payments 30 under '0' gives 1150 as well. The listed
    // items are not added again, as the totals already contain them.
    row.m_dOwnAmount = own + r1.sum - p1.sum;
    row.m_strOtherSummary = QStringLiteral("调节后对方账户余额");
    row.m_dOtherAmount = counterpart + r0.sum - p0.sum;
    rows.append(row);
}

// ---------------------------------------------------------------- the condition dialog

namespace {
// The order has to match m_fields: CXmPeriodDlg pairs ids and fields by index, and a refused part
// gets the focus through its id.
const int kReconcileDateIds[6] = {1105, 1221, 1223, 1220, 1222, 1224};
}

CXmReconcileDlg::CXmReconcileDlg(JetDb& db, const QStringList& conditions, QWidget* parent)
    : CXmPeriodDlg(882, db, kReconcileDateIds, 6, parent)
{
    setWindowTitle(QStringLiteral("Zelquin软件(余额调节)"));
    // value() gives an empty text past the end of the list, so a short list leaves fields blank.
    // Entry 6 is the account and 7 the balance, the order in which QueryBeforeLoad stores them.
    // The edits show these values only after UpdateData(false) in OnInitDialog.
    for (int k = 0; k < 6; ++k)
        m_fields[k] = conditions.value(k);
    m_strCode = conditions.value(6);
    m_strBalance = conditions.value(7);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("输入下列条件"), this), 0, 0, 1, 7);
    AddDateRows(grid, 1, QStringLiteral("起始时间:"), QStringLiteral("终止时间:"));
    m_code = AddEdit(1225, 20, QStringLiteral("CLASSNOSTRING"));
    // Any sign: a counterpart may report a credit balance.
    m_balance = AddEdit(1227, 14, QStringLiteral("NUMBER"));
    grid->addWidget(new QLabel(QStringLiteral("账 户 代 码:"), this), 3, 0);
    grid->addWidget(m_code, 3, 1, 1, 4);
    QPushButton* browse = MakeButton(1226, QStringLiteral("浏览..."));
    grid->addWidget(browse, 3, 5, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("对方账户余额:"), this), 4, 0);
    grid->addWidget(m_balance, 4, 1, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1228, QStringLiteral("&S.确认")));
    QPushButton* cancel = MakeButton(2, QStringLiteral("&X.取消"));
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 7);
    // Enter goes from field to field in the focus order and a focused button takes it: 浏览...
    // comes last, so Enter from the code reaches the balance and from the balance 确认, never
    // the account browser.
    setTabOrder(cancel, browse);
}

bool CXmReconcileDlg::OnInitDialog()
{
    const bool result = CVkDlg::OnInitDialog();
    // Without an account in XM no input could pass ValidateInput, so the dialog closes at once as
    // cancelled.
    if (ExecScalarLong(m_db, QStringLiteral("Select Count(*) From XM")) == 0) {
        VkMessageBox(QStringLiteral("本年度尚未设置账户"), MB_OK | MB_ICONWARNING, kProgramCaption);
        EndDialog(IDCANCEL);
        return false;
    }
    // The year edits are locked when the book year lies within one calendar year and the start
    // year is the open one. A book year from 20240401 to 20250331 spans two years and leaves them
    // editable.
    const QString first = FormatMonthBoundary(m_db, 1, false), last = FormatMonthBoundary(m_db, 12, true);
    if (first.left(4) == last.left(4) && m_fields[0] == QString::number(BookOpenYear())) {
        m_edits[0]->setEnabled(false);
        m_edits[3]->setEnabled(false);
    }
    UpdateData(false);
    return result;
}

bool CXmReconcileDlg::DoDataExchange(bool saveAndValidate)
{
    ExchangeDates(saveAndValidate);
    // Both edits are blocked before either is written: setting the code would otherwise trigger a
    // save and replace m_strBalance with the old text of the balance edit.
    const QSignalBlocker code(m_code), balance(m_balance);
    if (saveAndValidate) {
        m_strCode = m_code->text().trimmed();
        m_strBalance = m_balance->text().trimmed();
    } else {
        m_code->setText(m_strCode);
        m_balance->setText(m_strBalance);
    }
    return true;
}

bool CXmReconcileDlg::OnCommand(int id)
{
    switch (id) {
    case 1228: OnOK(); return true;
    case 1226: OnBrowse(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CXmReconcileDlg::OnBrowse()
{
    BrowseAccount(0, 1, m_strCode, m_code);
}

// The checks run from the dates to the account and stop at the first refusal, so the user sees one
// message at a time.
bool CXmReconcileDlg::ValidateInput()
{
    static const char16_t* const messages[6] = {
        u"起始时间的年度不合理，请重输!", u"起始时间的月份不合理，请重输!", u"起始时间的日不合理，请重输!",
        u"终止时间的年度不合理，请重输!", u"终止时间的月份不合理，请重输!", u"终止时间的日不合理，请重输!",
    };
    if (!CheckDates(messages))
        return false;
    // The dates are compared as texts, which orders eight-digit dates correctly. This comes after
    // CheckDates, when all six parts are known to be in range.
    const QString start = StartDate(), end = EndDate();
    if (start < FormatMonthBoundary(m_db, 1, false))
        return Refuse(QStringLiteral("起始时间小于本年度的年初日，请重输!"), 1105);
    if (end > FormatMonthBoundary(m_db, 12, true))
        return Refuse(QStringLiteral("终止时间大于本年度的年末日，请重输!"), 1220);
    if (m_strCode.isEmpty())
        return Refuse(QStringLiteral("指定账户不能为空，请重输!"), 1225);
    // Counts the code itself and the codes below it. An unknown code gives 0; "101" beside
    // "101-01" gives 2 and is refused, as it is not a lowest account. The '-' belongs to the
    // compared prefix, so "1011" does not count as lying below "101".
    JetRecordset lowest = m_db.OpenRecordset(
        QStringLiteral("Select Count(*) From XM Where Trim(KNO)=? Or Left(KNO,?)=?"),
        {m_strCode, std::int64_t(m_strCode.size() + 1), m_strCode + u'-'});
    if (lowest.isEOF() || lowest.getLong(0) != 1)
        return Refuse(QStringLiteral("指定账户不存在或非明细账户，请重输!"), 1225);
    // One record is enough, whatever its date or CER value, so an account whose records all lie
    // after the end date still passes.
    JetRecordset records =
        m_db.OpenRecordset(QStringLiteral("Select Count(*) From PX Where Trim(KNO)=?"), {m_strCode});
    if (records.isEOF() || records.getLong(0) <= 0)
        return Refuse(QStringLiteral("指定账户本年度无任何数据，请重新指定其他账户！"), 1225);
    return true;
}

// The parameters are written only after OK; a cancelled dialog leaves the caller's values as they
// were.
bool CXmReconcileDlg::Run(QString& start, QString& end, QString& account, double& counterpart)
{
    if (DoModal() != IDOK)
        return false;
    start = StartDate();
    end = EndDate();
    account = m_strCode;
    counterpart = StrToDouble(m_strBalance);
    return true;
}

// ---------------------------------------------------------------- the document

void CVkxmDoc4::OnInitDocument()
{
    HideOutBox();
    // A reference, so the defaults filled in below stay in the template's list when there is one.
    QStringList& c = Conditions();
    // Eight entries make a complete list: six date parts, the account and the counterpart balance.
    // Anything shorter is replaced by the whole calendar year, no account and a balance of 0.
    if (c.size() < 8) {
        const QString year = QString::number(BookOpenYear());
        c = {year,           QStringLiteral("01"), QStringLiteral("01"), year,
             QStringLiteral("12"), QStringLiteral("31"), QString(),            QStringLiteral("0")};
    }
}

void CVkxmDoc4::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("余额调节表"), 2);
}

void CVkxmDoc4::GetDefaultColumns(CFormTemplate& form)
{
    // The first number of each entry is the field code under which LoadData hands over its texts;
    // a column missing from the form just loses its text.
    books::SetDefaultColumns(*this, form,
                             {{XR_OWN_DATE, 808, 0, 0, QStringLiteral("本账日期/CLASSNOSTRING/LEFT")},
                              {XR_OWN_SUMMARY, 3030, 0, 0, QStringLiteral("本账摘要/MDBSTRING/LEFT")},
                              {XR_OWN_AMOUNT, 1212, 2, 2, QStringLiteral("本账金额/NUMBER/RIGHT")},
                              {XR_OTHER_DATE, 808, 0, 0, QStringLiteral("对方日期/CLASSNOSTRING/LEFT")},
                              {XR_OTHER_SUMMARY, 3030, 0, 0, QStringLiteral("对方摘要/MDBSTRING/LEFT")},
                              {XR_OTHER_AMOUNT, 1212, 2, 2, QStringLiteral("对方金额/NUMBER/RIGHT")}});
}

// Only the last two decimal digits of nType count, so 120 would match XR_OWN_AMOUNT (20). An index
// outside the formulas gets the same answer as an unknown code.
int CVkxmDoc4::BindColumn(CFormTemplate& form, int column)
{
    if (column < 0 || column >= form.m_formulas.size())
        return 2;
    switch (form.m_formulas[column].nType % 100) {
    case XR_OWN_DATE:
    case XR_OWN_SUMMARY:
    case XR_OTHER_DATE:
    case XR_OTHER_SUMMARY:
    case XR_OWN_AMOUNT:
    case XR_OTHER_AMOUNT: return 1;
    default: return 2;
    }
}

void CVkxmDoc4::GetDefaultNotes(CFormTemplate& form)
{
    books::SetDefaultNotes(form, {{u"账户代码：", u"账户代码前导", 0, 0, 0},
                                  {u"系统生成", u"账户代码", 0, 0, 9},
                                  {u"账户名称：", u"账户前导", 0, 1, 0},
                                  {u"系统生成", u"账户名称", 0, 1, 9},
                                  {u"系统生成", u"时间", 0, 1, 38},
                                  {u"第 #pp 页", u"页码", 0, 1, 90},
                                  {u"#pp", u"套打页码", 0, 1, 91},
                                  {u"会计主管：", u"主管前导", 1, 0, 0},
                                  {u"系统生成", u"主管名", 1, 0, 10},
                                  {u"制表：", u"制表员前导", 1, 0, 80},
                                  {u"", u"操作员(制表)", 1, 0, 88}});
}

void CVkxmDoc4::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    if (!books::BeginHeaderBlocks(*this, form))
        return;
    books::AddGroupBlocks(*this, form, {XR_OWN_DATE, XR_OWN_SUMMARY, XR_OWN_AMOUNT}, 3, QStringLiteral("本 账 账 户"),
                          {{XR_OWN_DATE, QStringLiteral("日期")},
                           {XR_OWN_SUMMARY, QStringLiteral("摘     要")},
                           {XR_OWN_AMOUNT, QStringLiteral("金  额")}});
    books::AddGroupBlocks(*this, form, {XR_OTHER_DATE, XR_OTHER_SUMMARY, XR_OTHER_AMOUNT}, 3,
                          QStringLiteral("对 账 账 户"),
                          {{XR_OTHER_DATE, QStringLiteral("日期")},
                           {XR_OTHER_SUMMARY, QStringLiteral("摘     要")},
                           {XR_OTHER_AMOUNT, QStringLiteral("金  额")}});
}

// Asks for the conditions and leaves them in the members from which LoadData works later. On
// cancel, neither the members nor the stored conditions change.
bool CVkxmDoc4::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    QStringList& c = Conditions();
    CXmReconcileDlg dialog(*m_pDatabase, c);
    if (!dialog.Run(m_strStart, m_strEnd, m_strCode, m_dCounterpart))
        return false;
    // The balance goes back into the dialog's edit next time, so the grouping commas are taken
    // out: 1,234.5 is kept as 1234.5.
    c = PeriodConditions(m_strStart, m_strEnd) +
        QStringList{m_strCode, FormatNumber(m_dCounterpart, 0, 0, 6).remove(u',')};
    // Reads like 2024年01月01日至2024年12月31日 and fills the "时间" note of the form.
    m_strPeriod = c[0] + QStringLiteral("年") + c[1] + QStringLiteral("月") + c[2] + QStringLiteral("日至") + c[3] +
                  QStringLiteral("年") + c[4] + QStringLiteral("月") + c[5] + QStringLiteral("日");
    return true;
}

void CVkxmDoc4::OnOpenFrame()
{
    LoadData();
}

// Works only from the members set by QueryBeforeLoad, so it can run again for a refresh without
// asking. The records are read anew, while the counterpart balance stays as entered.
void CVkxmDoc4::LoadData()
{
    if (!m_pDatabase)
        return;
    CVkWaitBox wait;
    // Rows and states are emptied together, since AppendCodedRow adds to both; without this a
    // refresh would put a second statement below the first.
    m_rows.clear();
    m_rowStates.clear();
    CXmReconcileRowArray statement;
    // Only the end date goes in. The start date serves the period text and the stored conditions.
    CXmReconcileRow::BuildStatement(m_strEnd, m_strCode, m_dCounterpart, *m_pDatabase, statement);
    m_strName = AccountName(false, m_strCode);
    for (const CXmReconcileRow& line : statement)
        AppendCodedRow({{XR_OWN_DATE, line.m_strOwnDate},
                        {XR_OWN_SUMMARY, line.m_strOwnSummary},
                        {XR_OTHER_DATE, line.m_strOtherDate},
                        {XR_OTHER_SUMMARY, line.m_strOtherSummary},
                        {XR_OWN_AMOUNT, BookCellNumber(line.m_dOwnAmount, 2)},
                        {XR_OTHER_AMOUNT, BookCellNumber(line.m_dOtherAmount, 2)}});
}

// ---------------------------------------------------------------- the view

CVkxmView4::CVkxmView4(CVkxmDoc4* document, QWidget* parent) : CZwQueryView(document, parent) {}

// The plain cast holds because the constructor takes nothing but a CVkxmDoc4.
CVkxmDoc4* CVkxmView4::GetReconcileDoc() const
{
    return static_cast<CVkxmDoc4*>(GetDocument());
}

void CVkxmView4::OnInitGrid()
{
    // A column holds balances, totals and the items behind those totals, so a page sum would count
    // the same money more than once.
    if (CVkxmDoc4* doc = GetReconcileDoc())
        doc->m_template.bPageSum = 0;
    SetAreaSizes(GetTextRowCount(), GetFormHeadRowCount(), 0, GetHeadLineCount(), GetFootLineCount());
    CZwQueryView::OnInitGrid();
}

// The names are those given to the notes in GetDefaultNotes; a note renamed there has to be
// renamed here and in FillNoteWords too.
QString CVkxmView4::GetHeadFieldText(const QString& field) const
{
    const CVkxmDoc4* doc = GetReconcileDoc();
    if (!doc)
        return QString();
    if (field == u"账户代码")
        return doc->m_strCode;
    if (field == u"账户名称")
        return doc->m_strName;
    if (field == u"时间")
        return doc->m_strPeriod;
    return QString();
}

void CVkxmView4::FillNoteWords(CFormHeadNote& note)
{
    if (note.sNote == u"账户代码" || note.sNote == u"账户名称" || note.sNote == u"时间")
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

bool CVkxmView4::IsCommandAllowed(int id, CCmdUI* ui)
{
    // "向下" has nothing to go down to in a statement.
    const bool allowed = id != 43013;
    if (ui)
        ui->Enable(allowed);
    return allowed;
}

// With ui set the call only asks for the command's state; without it the command is carried out.
// 43013 is answered here in both cases, so the base class does not get to run it.
bool CVkxmView4::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id == 43013) {
        IsCommandAllowed(id, ui);
        return true;
    }
    if (id != ID_GRID_REFRESH)
        return CZwQueryView::OnCmdMsg(id, ui);
    if (ui)
        ui->Enable(true);
    else
        OnRefresh();
    return true;
}

// The rows have to be rebuilt before the grid is reloaded, or it would show the old statement.
void CVkxmView4::OnRefresh()
{
    if (CVkxmDoc4* doc = GetReconcileDoc())
        doc->LoadData();
    ReloadGrid();
}

void RegisterReconcileClasses()
{
    RegisterDocClass<CVkxmDoc4>(QStringLiteral("CVkxmDoc4"));
    RegisterViewClass(QStringLiteral("CVkxmView4"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        // The factory can be handed any CVkDoc; a document of another class gets no view, which
        // also keeps the cast in GetReconcileDoc valid.
        auto* statement = dynamic_cast<CVkxmDoc4*>(doc);
        return statement ? new CVkxmView4(statement, parent) : nullptr;
    });
}
