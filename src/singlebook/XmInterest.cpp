// "利息计算表": balance-days products and interest of the accounts below an account, for the
// ledger and the single-entry books, with the condition dialog and the posting of interest.
#include "singlebook/XmInterest.h"

#include "admin/VkYearFile.h"
#include "books/BookText.h"
#include "books/ZwBookRow.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "singlebook/XmBookEntry.h"
#include "ui/VkEdit.h"
#include "ui/VkProgressDlg.h"
#include "ui/VkWaitBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {


// The name is compared without regard to case, and any name other than P0 counts as the
// single-entry table, so callers fall back to PX and its accounts.
bool IsLedgerTable(const QString& table)
{
    return table.compare(QLatin1String("P0"), Qt::CaseInsensitive) == 0;
}

// The account itself and every account below it, bound.
const QString kAccountCondition = QStringLiteral(" And (KNO=? Or Left(KNO,?)=?)");

// Gives the three values in the order of the question marks in kAccountCondition. For "101" they
// are "101", 4 and "101-": the dash is part of the compared prefix, so "101-01" matches while
// "1012" does not.
JetValues AccountValues(const QString& code)
{
    return {code, std::int64_t(code.size() + 1), code + u'-'};
}

// Reads the first column of the first row, or 0.0 when no row comes back. The sums passed in wrap
// themselves in iif(Count(*)>0, ...), so that an account without records yields 0 instead of Null.
double ScalarDouble(JetDb& db, const QString& sql, const JetValues& params)
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() ? 0.0 : rs.getDouble(0);
}

} // namespace

// ---------------------------------------------------------------- computation

int ComputeInterestRows(const QString& code, const QString& start, const QString& end, double dailyRate, int side,
                        int dayCount, int scope, int counterpart, int, int dropZero, CXmInterestRowArray& rows,
                        JetDb& db, const QString& table)
{
    // For each account the product is the sum of signed amount times days up to the end date.
    // Records inside the period count from their own date, while earlier records and opening
    // records count for the whole period. Rows are appended to what the array already holds, and
    // the returned number is the size of the whole array.
    const bool ledger = IsLedgerTable(table);
    const QString lines = ledger ? QStringLiteral("P0") : QStringLiteral("PX");
    CZwSubt top(ledger ? 1 : 0);
    top.Code() = code;
    CVkDataArray accounts;
    // Scope 1 takes the accounts of the whole tree, any other value takes the next level down.
    // Either way a row covers the account and all below it, so under scope 1 the same record adds
    // to its own account and to each parent listed.
    if (scope == 1)
        top.LoadTree(db, accounts);
    else
        top.LoadList(db, accounts, VK_FIND_CHILDREN);

    // Without the counterpart flag only what counts in the balance: reviewed lines of the
    // ledger, the own books' records of the single-entry books.
    const QString status = CZwBookRow().GetStatusFilter(counterpart, 0);
    // The filter may be empty, and then no And may be added, or the statement would end up with
    // two in a row.
    const QString statusCondition = status.isEmpty() ? QString() : QStringLiteral(" And ") + status;
    // The T bounds take in both the start and the end date. Cer<>'' leaves out the opening
    // records, which openingSql sums by itself. f is 1 or -1 and turns My into a signed amount,
    // debit positive.
    const QString periodSql = QStringLiteral("Select Trim(T),f*My From ") + lines +
                              QStringLiteral(" Where Cer<>'' And T>=? And T<=?") + statusCondition + kAccountCondition;
    // T<? stops short of the start date, where periodSql begins with T>=?, so a record falls into
    // one of the two sums and not both.
    const QString beforeSql = QStringLiteral("Select iif(Count(*)>0,sum(f*My),0) From ") + lines +
                              QStringLiteral(" Where Cer<>'' And T<?") + statusCondition + kAccountCondition;
    // Opening records are picked by their empty Cer, without a date or a status condition, so the
    // status boxes of the dialog do not change them.
    const QString openingSql =
        QStringLiteral("Select iif(Count(*)>0,sum(f*My),0) From ") + lines + QStringLiteral(" Where Cer=''") +
        kAccountCondition;
    // Day count 1 is the 等月法 button of the dialog, 0 is 实月法. The same flag must go into every
    // DaysBetween call here, or the period and the single records would be measured differently.
    const bool thirty = dayCount == 1;
    // Taken once, because balances that stood before the start bear interest for all these days.
    // With 90 days, an earlier balance of 1000 gives 90000, and a further 500 entered 30 days
    // before the end adds 15000, together 105000.
    const int wholePeriod = DaysBetween(start, end, thirty);

    std::unique_ptr<CVkProgressDlg> progress;
    // The progress window appears from three accounts on; with fewer the pointer stays empty,
    // which is why the loop tests it before each step.
    if (accounts.GetSize() > 2) {
        progress = std::make_unique<CVkProgressDlg>();
        progress->Create(accounts.GetSize());
        progress->Show();
    }
    for (int i = 0; i < accounts.GetSize(); ++i) {
        if (progress)
            progress->StepIt();
        // The code is trimmed before AccountValues uses it, because the length handed to Left() is
        // counted from it and trailing blanks would make the prefix miss the accounts below.
        const QString account = accounts[i].m_textValues[CZwSubt::KNO].trimmed();
        const JetValues codeValues = AccountValues(account);
        double product = 0.0;
        JetValues periodValues = {start, end};
        // The values are bound by position: start and end first, then the three account values,
        // just as the question marks follow each other in periodSql.
        periodValues.insert(periodValues.end(), codeValues.begin(), codeValues.end());
        for (JetRecordset rs = db.OpenRecordset(periodSql, periodValues); !rs.isEOF(); rs.moveNext())
            product += DaysBetween(rs.getText(0), end, thirty) * rs.getDouble(1);
        JetValues beforeValues = {start};
        beforeValues.insert(beforeValues.end(), codeValues.begin(), codeValues.end());
        product += wholePeriod * ScalarDouble(db, beforeSql, beforeValues);
        product += wholePeriod * ScalarDouble(db, openingSql, codeValues);
        // The test is on the product, before the sign is turned and the rate applied, so it does
        // not depend on the rate. Without the flag, accounts with a zero product keep their row.
        if (std::fabs(product) < 0.001 && dropZero)
            continue;
        // Credit amounts come out of the sums negative. With the credit side chosen the sign is
        // turned, so a credit balance shows positive interest and a debit balance negative; with
        // side 1 it is the other way round.
        if (side == 0)
            product = -product;
        CXmInterestRow row;
        row.m_strCode = account;
        row.m_strName = accounts[i].m_textValues[CZwSubt::NA];
        row.m_dProduct = product;
        // The rate is per mille and per day, hence the 0.001. A product of 105000 at a rate of 0.3
        // gives 31.5.
        row.m_dInterest = product * dailyRate * 0.001;
        rows.append(row);
    }
    return int(rows.size());
}

namespace {

// Group number of the SysCsTab rows that note posted interest. PostInterestRows writes under it
// and FindInterestPostings reads under it; with another number the notes already stored would no
// longer be found.
constexpr std::int32_t kInterestPostingCs = 9210;

// Removes white space at the end and leaves the front as it is. Writing, finding and sorting out
// postings all pass codes through here, so that a padded grid or table code equals the noted one.
QString TrimmedCode(QString code)
{
    while (!code.isEmpty() && code.back().isSpace())
        code.chop(1);
    return code;
}

} // namespace

// The five texts go into one arg() call, which fills %1 to %5 in a single step; the record number
// is an int and follows in a second call that takes the remaining %6.
QString CXmInterestPosting::Text() const
{
    return QStringLiteral("%1：%2至%3的利息%4，已于%5记账（记录号%6）")
        .arg(account, DottedDate(start), DottedDate(end), FormatNumber(amount, 0, 2, 2), DottedDate(date))
        .arg(number);
}

// Works in two passes. The notes of the wanted accounts are first grouped by account, date and
// amount, then each group is paired with the records still in the table. A note whose record has
// been deleted finds no partner and is not reported; the tables are only read.
QList<CXmInterestPosting> FindInterestPostings(JetDb& db, const QString& table, const QStringList& codes,
                                               const QString& start, const QString& end)
{
    const QString lines = IsLedgerTable(table) ? QStringLiteral("P0") : QStringLiteral("PX");
    QSet<QString> wanted;
    for (const QString& code : codes)
        wanted.insert(TrimmedCode(code));
    CSysCsTabArray notes;
    CSysCsTab(&db).ReadAll(kInterestPostingCs, notes);
    // A posting's record is known by its account, date and amount: the entry windows number a
    // day's records afresh at every save, so the record number noted may since be another's.
    // Postings alike share the records alike that remain, one each, the first noted first.
    QMap<QString, QList<CXmInterestPosting>> alike;
    // The map sorts by key, so this list keeps the keys in the order in which they first appeared,
    // and the result follows the notes.
    QStringList order;
    for (const CSysCsTab& note : std::as_const(notes)) {
        // The fields are the ones PostInterestRows joins: table, period start, period end, posting
        // date, record number and amount. A note with another number of fields or for the other
        // book's table is passed over.
        const QStringList fields = note.CsVal.split(u'|');
        if (fields.size() != 6 || fields[0] != lines || !wanted.contains(note.CsNa))
            continue;
        CXmInterestPosting posting{note.CsNa, fields[1], fields[2], fields[3], fields[4].toInt(),
                                   StrToDouble(fields[5])};
        // The amount enters the key with two decimals, so 12.5 and 12.50 fall into the same group
        // and tiny differences of the double do not split it.
        const QString key = posting.account + u'|' + posting.date + u'|' + QString::number(posting.amount, 'f', 2);
        if (!alike.contains(key))
            order << key;
        alike[key].append(posting);
    }
    QList<CXmInterestPosting> found;
    for (const QString& key : std::as_const(order)) {
        const QList<CXmInterestPosting>& postings = alike[key];
        const CXmInterestPosting& first = postings.first();
        QList<int> records;
        // Half a cent of tolerance stands in for equality, as the stored amount and the parsed one
        // may differ in the last binary digits. The order by RN makes the pairing with the notes
        // repeatable.
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select RN From ") + lines +
                                                    QStringLiteral(" Where KNO=? And T=? And RN>0 And Abs(MY-?)<0.005 "
                                                                   "Order By RN"),
                                                {first.account, first.date, first.amount});
             !rs.isEOF(); rs.moveNext())
            records << int(rs.getLong(0));
        // The shorter list ends the pairing. With three notes alike and two records left, the
        // first two notes get the records and the third counts as deleted.
        for (qsizetype i = 0; i < postings.size() && i < records.size(); ++i) {
            CXmInterestPosting posting = postings[i];
            // The period is tested after the pairing, so a posting of another period still uses up
            // its own record instead of leaving it to the next note. Dates compare as yyyymmdd
            // text, and one shared day is an overlap: 20240101 to 20240331 meets 20240331 to
            // 20240630.
            if (posting.start > end || start > posting.end)
                continue;
            // The record found today replaces the number in the note, so the text shown to the
            // user points to a record that exists now.
            posting.number = records[i];
            found.append(posting);
        }
    }
    return found;
}

// Writes one record and one note per lowest-level account, all committed together. codes and
// interests run in parallel by index. On a database error the message is shown here and false
// returned, so the caller must not show a second one.
bool PostInterestRows(JetDb& db, const QString& date, const QString& summary, const QString& start,
                      const QString& end, const QStringList& codes, const QStringList& interests, const QString& table,
                      int side, QStringList* skipped)
{
    const QString lines = IsLedgerTable(table) ? QStringLiteral("P0") : QStringLiteral("PX");
    const QString accounts = IsLedgerTable(table) ? QStringLiteral("Subt") : QStringLiteral("XM");
    QString month;
    // This goes into TT, the column on which the month conditions of the xm report functions rest,
    // so it has to be the accounting month of the posting date in two digits.
    IntToFixedWidth(PeriodOfDate(date, db), month, 2, true);
    const QString operatorNo = BookOperatorNo();
    // The date and summary are chosen already: a file another operator holds is written again
    // here (重试), whole, rather than the command asking again.
    try {
        // The block may run more than once. Whatever it builds up must therefore be set afresh
        // inside it: the list of skipped accounts, the transaction and the next note number.
        return RunRetryingBusyFile(
            [&] {
                // A failed first try may already have listed some accounts, which would be named
                // twice without this.
                if (skipped)
                    skipped->clear();
                JetTransaction transaction(db);
                // Highest note number in use, 0 when there is none, so the first note gets 1. It
                // is read within the block, since another operator may have added notes before a
                // repeated try.
                std::int32_t note = std::int32_t(ExecScalarLong(
                    db, QStringLiteral("Select iif(Count(*)>0,Max(CsN),0) From SysCsTab Where Cs=%1").arg(kInterestPostingCs)));
                for (int i = 0; i < codes.size(); ++i) {
                    const QString code = TrimmedCode(codes[i]);
                    if (code.isEmpty())
                        continue;
                    // Records belong on lowest-level accounts. For "101" this counts codes
                    // beginning with "101-"; one hit is enough to pass the account over and hand
                    // its code back in skipped.
                    JetRecordset below = db.OpenRecordset(
                        QStringLiteral("Select Count(*) From ") + accounts + QStringLiteral(" Where Left(KNO,?)=?"),
                        {std::int64_t(code.size() + 1), code + u'-'});
                    if (!below.isEOF() && below.getLong(0) > 0) {
                        if (skipped)
                            skipped->append(code);
                        continue;
                    }
                    // The amounts arrive as grid text, where "1,234.50" must lose its comma before
                    // it is read as a number. value(i) gives an empty text instead of failing when
                    // the list is shorter than the codes.
                    const double amount = StrToDouble(QString(interests.value(i)).remove(u','));
                    // An amount of zero gets neither record nor note, and it is not named among
                    // the skipped accounts either.
                    if (std::fabs(amount) < 0.0001)
                        continue;
                    // RN counts within one account and one day: when the highest there is 3, the
                    // new record becomes 4. The next loop step sees records inserted by earlier
                    // ones, so an account given twice gets two numbers.
                    JetRecordset last = db.OpenRecordset(QStringLiteral("Select Max(RN) From ") + lines +
                                                             QStringLiteral(" Where KNO=? And T=?"),
                                                         {code, date});
                    const std::int64_t line = (last.isEOF() ? 0 : last.getLong(0)) + 1;
                    // F carries the side, 1 for debit and -1 for credit, while MY holds the amount
                    // as the table shows it. CER '0' is not empty, which keeps the record out of
                    // the opening sums, and MK '4' makes it one the xm functions count.
                    db.Execute(QStringLiteral("Insert InTo ") + lines +
                                   QStringLiteral(" (T,MRY,CER,KNO,F,MY,NU,MK,RN,TT,OPNO,LY,bz) "
                                                  "VALUES(?,?,'0',?,?,?,0,'4',?,?,?,'0','0')"),
                               {date, summary, code, std::int64_t(side == 1 ? 1 : -1), FormatNumberFixed(amount, 2), line,
                                month, operatorNo},
                               dbFailOnError);
                    // The note keeps the period, which the record itself does not hold; without it
                    // a later posting over the same days could not be recognised. The order of the
                    // fields and the two decimals must match what FindInterestPostings takes
                    // apart.
                    CSysCsTab posting;
                    posting.Set(kInterestPostingCs, ++note, code,
                                QStringList{lines, start, end, date, QString::number(line), QString::number(amount, 'f', 2)}
                                    .join(u'|'));
                    CSysCsTab(&db).Insert(posting, nullptr, dbFailOnError);
                }
                // The commit stands after the loop, so records and notes of all accounts are
                // stored together, and inside the block, so a busy file met at this point leads to
                // a new try as well.
                transaction.commit();
            },
            nullptr);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_OK | MB_ICONERROR, kProgramCaption);
        return false;
    }
}

// ---------------------------------------------------------------- the condition dialog

namespace {
// Year, month and day of the start, then the same for the end. The position in this list is also
// the position in m_fields and in the messages of ValidateInput, so the three must be changed
// together.
const int kInterestDateIds[6] = {1105, 1201, 1202, 1203, 1204, 1205};
const int kPostDateIds[6] = {1105, 1230, 1231};
}

// The values are put into the members first and the controls built afterwards; OnInitDialog later
// copies the one into the other. The rate comes in per day whatever the unit, and the unit decides
// how it is shown.
CXmInterestDlg::CXmInterestDlg(int ledger, JetDb& db, const QString& code, const QString& start, const QString& end,
                               int rateUnit, double dailyRate, int side, int dayCount, int scope, int counterpart,
                               int ownBook, int dropZero, QWidget* parent)
    : CXmPeriodDlg(866, db, kInterestDateIds, 6, parent), m_nLedger(ledger)
{
    setWindowTitle(QStringLiteral("Zelquin软件(利息计算)"));
    // A date such as 20240131 is cut into 2024, 01 and 31.
    m_fields[0] = start.left(4);
    m_fields[1] = start.mid(4, 2);
    m_fields[2] = start.mid(6, 2);
    m_fields[3] = end.left(4);
    m_fields[4] = end.mid(4, 2);
    m_fields[5] = end.mid(6, 2);
    m_strCode = code;
    m_nRateUnit = rateUnit;
    m_strRate = RateText(dailyRate, rateUnit);
    m_nSide = side;
    m_nDayCount = dayCount;
    m_nScope = scope;
    m_nCounterpart = counterpart;
    m_nUnreviewed = counterpart;
    m_nOwnBook = ownBook;
    m_nDropZero = dropZero;

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("输入下列条件"), this), 0, 0, 1, 7);
    AddDateRows(grid, 1, QStringLiteral("起息时间:"), QStringLiteral("止息时间:"));
    m_code = AddEdit(1211, 25, QStringLiteral("CLASSNOSTRING"));
    grid->addWidget(new QLabel(QStringLiteral("账户代码:"), this), 3, 0);
    grid->addWidget(m_code, 3, 1, 1, 4);
    QPushButton* browse = MakeButton(1212, QStringLiteral("浏览..."));
    grid->addWidget(browse, 3, 5, 1, 2);
    m_rate = AddEdit(1206, 14, QStringLiteral("NUMBER 0123456789."));
    grid->addWidget(new QLabel(QStringLiteral("利    率:"), this), 4, 0);
    grid->addWidget(m_rate, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("‰"), this), 4, 3);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, 1000);
    grid->addWidget(m_unit, 4, 4, 1, 3);
    // activated comes from a choice by the user and not from setCurrentIndex, so selecting the
    // stored unit in OnInitDialog does not set off a conversion of the rate.
    connect(m_unit, &QComboBox::activated, this, [this] { OnRateUnitChanged(); });

    // Builds one framed pair of radio buttons and stores them from the given slot on: slots 0 and
    // 1 the method, 2 and 3 the side, 4 and 5 the accounts. Qt makes radio buttons exclusive among
    // those with the same parent, so each pair needs its own box.
    const auto group = [this, grid](const QString& title, int row, std::initializer_list<std::pair<int, const char16_t*>> items,
                                    QRadioButton** radios) {
        auto* box = new QGroupBox(title, this);
        auto* layout = new QHBoxLayout(box);
        int k = 0;
        for (const auto& [id, text] : items) {
            radios[k] = new QRadioButton(QString::fromUtf16(text), box);
            SetControlId(radios[k], id);
            layout->addWidget(radios[k]);
            ++k;
        }
        grid->addWidget(box, row, 0, 1, 7);
    };
    group(QStringLiteral("计息方法"), 5, {{1207, u"等月法"}, {1208, u"实月法"}}, &m_radios[0]);
    group(QStringLiteral("余额方向"), 6, {{1209, u"借"}, {1210, u"贷"}}, &m_radios[2]);
    group(QStringLiteral("账户"), 7, {{1045, u"下一级"}, {1046, u"所有下级"}}, &m_radios[4]);
    auto* states = new QGroupBox(QStringLiteral("账簿记录状态"), this);
    auto* stateLayout = new QHBoxLayout(states);
    static const struct {
        int id;
        const char16_t* text;
    } checks[4] = {{1054, u"本账"}, {1057, u"对方账户"}, {1052, u"&P.包含未复核凭证"}, {1008, u"去掉利息为零的账户"}};
    // Slots 0 to 2 sit in the frame of record states, the fourth belongs to the dialog and goes
    // below it. DoDataExchange and OnInitDialog address the boxes by these slots.
    for (int k = 0; k < 4; ++k) {
        m_checks[k] = new QCheckBox(QString::fromUtf16(checks[k].text), k < 3 ? static_cast<QWidget*>(states) : this);
        SetControlId(m_checks[k], checks[k].id);
        if (k < 3)
            stateLayout->addWidget(m_checks[k]);
    }
    grid->addWidget(states, 8, 0, 1, 7);
    grid->addWidget(m_checks[3], 9, 0, 1, 7);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1200, QStringLiteral("&S.确认")));
    QPushButton* cancel = MakeButton(2, QStringLiteral("&X.取消"));
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 10, 0, 1, 7);
    // Enter goes from field to field in the focus order and a focused button takes it: 浏览...
    // comes last, so Enter from the account code reaches the rate, never the browser.
    setTabOrder(cancel, browse);
}

// Turns the daily rate into the shown unit with months of 30 days and years of 12 months: 0.3 a
// day is 9 a month and 108 a year. The comma is taken out because the rate field admits digits and
// a point.
QString CXmInterestDlg::RateText(double dailyRate, int unit)
{
    double rate = dailyRate;
    if (unit == 1 || unit == 2)
        rate *= 30;
    if (unit == 2)
        rate *= 12;
    return FormatNumber(rate, 0, 0, 4).remove(u',');
}

bool CXmInterestDlg::OnInitDialog()
{
    const bool result = CVkDlg::OnInitDialog();
    // The ledger loses the own-book and counterpart boxes, the single-entry books the box for
    // unreviewed vouchers. The boxes still exist, so DoDataExchange can fill and read all four.
    const QList<QCheckBox*> hidden =
        m_nLedger ? QList<QCheckBox*>{m_checks[0], m_checks[1]} : QList<QCheckBox*>{m_checks[2]};
    for (QCheckBox* box : hidden) {
        box->setEnabled(false);
        box->hide();
    }
    const QString accounts = m_nLedger ? QStringLiteral("Subt") : QStringLiteral("XM");
    // Without accounts the dialog closes as cancelled, which makes Run return false and so stops
    // the document from loading. The same happens below when the book has no record with MK '4'.
    if (ExecScalarLong(m_db, QStringLiteral("Select Count(*) From ") + accounts) == 0) {
        VkMessageBox(QStringLiteral("本年度未建立账户无需计息！"), MB_OK | MB_ICONERROR, kProgramCaption);
        EndDialog(IDCANCEL);
        return false;
    }
    const QString lines = m_nLedger ? QStringLiteral("P0") : QStringLiteral("PX");
    if (ExecScalarLong(m_db, QStringLiteral("Select Count(*) From ") + lines + QStringLiteral(" Where MK='4'")) == 0) {
        VkMessageBox(QStringLiteral("本年度无任何数据，无需计息！"), MB_OK | MB_ICONERROR, kProgramCaption);
        EndDialog(IDCANCEL);
        return false;
    }
    // Each entry must begin with its unit digit, as OnRateUnitChanged reads the unit from the
    // first character. Clearing first keeps the entries from doubling if the dialog is initialised
    // again.
    m_unit->clear();
    m_unit->addItems({QStringLiteral("0 日利率"), QStringLiteral("1 月利率"), QStringLiteral("2 年利率")});
    // A stored unit outside 0 to 2 would select nothing, so the nearest entry is taken.
    m_unit->setCurrentIndex(std::clamp(m_nRateUnit, 0, 2));
    UpdateData(false);
    return result;
}

// Moves the values between members and controls and checks nothing, which is left to
// ValidateInput. The rate unit is not exchanged here: it changes in OnRateUnitChanged, together
// with the rate it belongs to.
bool CXmInterestDlg::DoDataExchange(bool saveAndValidate)
{
    ExchangeDates(saveAndValidate);
    // While the texts are set, the two edits send no change signals, so filling them cannot set
    // off reactions meant for typing.
    const QSignalBlocker code(m_code), rate(m_rate);
    if (saveAndValidate) {
        m_strCode = m_code->text().trimmed();
        m_strRate = m_rate->text().trimmed();
        // For the method and the side the first button of the pair means 1; for the accounts it is
        // the second, 所有下级. The writing branch below must keep the same mapping.
        m_nDayCount = m_radios[0]->isChecked() ? 1 : 0;
        m_nSide = m_radios[2]->isChecked() ? 1 : 0;
        m_nScope = m_radios[5]->isChecked() ? 1 : 0;
        m_nOwnBook = m_checks[0]->isChecked() ? 1 : 0;
        // One flag behind both names: unreviewed vouchers in the ledger, the counterpart's
        // records in the single-entry books; the box of the other book is hidden.
        m_nCounterpart = m_nUnreviewed = (m_nLedger ? m_checks[2] : m_checks[1])->isChecked() ? 1 : 0;
        m_nDropZero = m_checks[3]->isChecked() ? 1 : 0;
    } else {
        m_code->setText(m_strCode);
        m_rate->setText(m_strRate);
        m_radios[m_nDayCount == 1 ? 0 : 1]->setChecked(true);
        m_radios[m_nSide == 1 ? 2 : 3]->setChecked(true);
        m_radios[m_nScope == 1 ? 5 : 4]->setChecked(true);
        m_checks[0]->setChecked(m_nOwnBook != 0);
        m_checks[1]->setChecked(m_nCounterpart != 0);
        m_checks[2]->setChecked(m_nUnreviewed != 0);
        m_checks[3]->setChecked(m_nDropZero != 0);
    }
    return true;
}

// Converts the typed rate when another unit is chosen, by way of the daily rate. With 9 a month
// typed, choosing the year gives 9 / 30 = 0.3 and then 0.3 * 360 = 108.
void CXmInterestDlg::OnRateUnitChanged()
{
    UpdateData(true);
    // m_nRateUnit still holds the former unit here, the one the typed number is in. It may be
    // overwritten only after the division.
    double daily = StrToDouble(m_strRate);
    if (m_nRateUnit == 1)
        daily /= 30;
    else if (m_nRateUnit == 2)
        daily /= 360;
    // The unit is the leading digit of the entry, so "2 年利率" gives 2; an empty box counts as the
    // daily rate.
    const QString item = m_unit->currentText();
    m_nRateUnit = item.isEmpty() ? 0 : StrToInt(item.left(1));
    m_strRate = RateText(daily, m_nRateUnit);
    UpdateData(false);
}

bool CXmInterestDlg::OnCommand(int id)
{
    // The confirm button has the id 1200 and not the usual OK id, so it has to be led to OnOK
    // here.
    switch (id) {
    case 1200: OnOK(); return true;
    case 1212: OnBrowse(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CXmInterestDlg::OnBrowse()
{
    BrowseAccount(m_nLedger, 2, m_strCode, m_code);
}

bool CXmInterestDlg::ValidateInput()
{
    static const char16_t* const messages[6] = {
        u"起息日的年度不合理，请重输!", u"起息日的月份不合理，请重输!", u"起息日的日不合理，请重输!",
        u"止息日的年度不合理，请重输!", u"止息日的月份不合理，请重输!", u"止息日的日不合理，请重输!",
    };
    if (!CheckDates(messages))
        return false;
    // Dates as yyyymmdd text sort like dates. Equal dates are refused too, and the cursor goes to
    // 1203, the year of the end date.
    if (StartDate() >= EndDate())
        return Refuse(QStringLiteral("止息日不合理，请重输!"), 1203);
    // An empty account is allowed and stands for the top of the account tree. A code given must
    // exist itself or have accounts below it.
    if (!m_strCode.isEmpty()) {
        JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select Count(*) From ") +
                                                 (m_nLedger ? QStringLiteral("Subt") : QStringLiteral("XM")) +
                                                 QStringLiteral(" Where KNO=? Or Left(KNO,?)=?"),
                                             AccountValues(m_strCode));
        if (rs.isEOF() || rs.getLong(0) < 1)
            return Refuse(QStringLiteral("指定账户不存在，请重输!"), 1211);
    }
    // The number is tested as typed, in the chosen unit, before Run converts it to the daily rate.
    if (StrToDouble(m_strRate) < 0.000001)
        return Refuse(QStringLiteral("日利率是一个千分数，且不得小于或等“0”，请重输!"), 1206);
    return true;
}

// On cancel nothing is written, so the caller keeps its former values. The rate goes out per day,
// as ComputeInterestRows needs it: 108 a year becomes 0.3. The scope and the flags are not handed
// over here; QueryBeforeLoad reads them from the dialog.
bool CXmInterestDlg::Run(QString& code, QString& start, QString& end, double& dailyRate, int& side, int& dayCount,
                         int& rateUnit)
{
    if (DoModal() != IDOK)
        return false;
    code = m_strCode;
    start = StartDate();
    end = EndDate();
    dailyRate = StrToDouble(m_strRate);
    if (m_nRateUnit == 1)
        dailyRate /= 30;
    else if (m_nRateUnit == 2)
        dailyRate /= 360;
    side = m_nSide;
    dayCount = m_nDayCount;
    rateUnit = m_nRateUnit;
    return true;
}

// ---------------------------------------------------------------- the posting dialog

CXmInterestPostDlg::CXmInterestPostDlg(JetDb& db, const QString& date, QWidget* parent)
    : CXmPeriodDlg(867, db, kPostDateIds, 3, parent)
{
    setWindowTitle(QStringLiteral("Zelquin软件(利息记账)"));
    // Going through an int drops leading zeros, so 20240501 is offered as 2024, 5 and 1.
    m_fields[0] = QString::number(date.left(4).toInt());
    m_fields[1] = QString::number(date.mid(4, 2).toInt());
    m_fields[2] = QString::number(date.mid(6, 2).toInt());
    m_strSummary = QStringLiteral("利息");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("输入下列相关内容"), this), 0, 0, 1, 7);
    AddDateRows(grid, 1, QStringLiteral("记账日期:"), QString());
    m_summary = AddEdit(1232, 40, QStringLiteral("STRING NOT |[]'\""));
    grid->addWidget(new QLabel(QStringLiteral("摘    要:"), this), 2, 0);
    grid->addWidget(m_summary, 2, 1, 1, 6);
    auto* buttons = new QHBoxLayout;
    m_confirm = MakeButton(1229, QStringLiteral("&S.确认"));
    buttons->addWidget(m_confirm);
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 3, 0, 1, 7);
}

bool CXmInterestPostDlg::OnInitDialog()
{
    const bool result = CVkDlg::OnInitDialog();
    UpdateData(false);
    return result;
}

bool CXmInterestPostDlg::DoDataExchange(bool saveAndValidate)
{
    ExchangeDates(saveAndValidate);
    const QSignalBlocker summary(m_summary);
    if (saveAndValidate)
        m_strSummary = m_summary->text().trimmed();
    else
        m_summary->setText(m_strSummary);
    // The confirm button follows the values at each exchange: it is active while the three date
    // parts and the summary are all filled.
    m_confirm->setEnabled(!m_fields[0].isEmpty() && !m_fields[1].isEmpty() && !m_fields[2].isEmpty() &&
                          !m_strSummary.isEmpty());
    return true;
}

bool CXmInterestPostDlg::OnCommand(int id)
{
    // The command is checked against the button's state once more, as it need not come from a
    // click. A disabled button still counts as handled, so the base class does not see the id.
    if (id == 1229) {
        if (m_confirm->isEnabled())
            OnOK();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

bool CXmInterestPostDlg::ValidateInput()
{
    static const char16_t* const messages[3] = {
        u"记账日期的年度不合理，请重输!", u"记账日期的月份不合理，请重输!", u"记账日期的日不合理，请重输!"};
    if (!CheckDates(messages))
        return false;
    const QString date = StartDate();
    // The posting has to fall between the first day of month 1 and the last day of month 12, as
    // its record goes into the table of this year's file.
    if (date < FormatMonthBoundary(m_db, 1, false) || date > FormatMonthBoundary(m_db, 12, true))
        return Refuse(QStringLiteral("记账日期已不在当前注册年度内，请重输!"), 1105);
    if (m_strSummary.isEmpty())
        return Refuse(QStringLiteral("摘要不能为空，请重输!"), 1232);
    // Kept once every check has passed, so GetResult is meaningful after the dialog has ended with
    // OK.
    m_strDate = date;
    return true;
}

void CXmInterestPostDlg::GetResult(QString& date, QString& summary) const
{
    date = m_strDate;
    summary = m_strSummary;
}

// ---------------------------------------------------------------- the document

CVkxmDoc3::CVkxmDoc3() = default;

bool CVkxmDoc3::IsLedger() const
{
    return m_nModule == 1 || m_nFlag == 108;
}

// The hidden cells of a row lie behind its m_nDataCols visible ones. A row out of range or a cell
// not there gives an empty text, so callers need no test of their own.
QString CVkxmDoc3::Extra(int row, int which) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(m_nDataCols + which) : QString();
}

void CVkxmDoc3::OnInitDocument()
{
    HideOutBox();
    // One hidden cell each for name, product and interest, which LoadData fills behind the visible
    // columns. The number must cover the highest XI_EXTRA index used there.
    m_nExtraCells = 3;
    QStringList& c = Conditions();
    // A list that has not exactly fifteen entries is replaced whole: the full year, no account,
    // 0.3‰ a day, debit side, 等月法, next level, own book, and zero rows kept.
    if (c.size() != 15)
        c = {QString(),           QStringLiteral("01"), QStringLiteral("01"), QString(),
             QStringLiteral("12"), QStringLiteral("31"), QString(),            QStringLiteral("0.3"),
             QStringLiteral("1"),  QStringLiteral("1"),  QStringLiteral("0"),  QStringLiteral("0"),
             QStringLiteral("0"),  QStringLiteral("1"),  QStringLiteral("0")};
    // Both years are set to the open year even in a stored list, so conditions saved in one year
    // apply to the same days of the next. For 2024 the defaults give 20240101 to 20241231.
    c[0] = QString::number(BookOpenYear());
    c[3] = c[0];
    m_strStart = c[0] + c[1] + c[2];
    m_strEnd = c[3] + c[4] + c[5];
    m_strCode = c[6];
    m_dRate = StrToDouble(c[7]);
    m_nSide = StrToInt(c[8]);
    m_nDayCount = StrToInt(c[9]);
    m_nRateUnit = StrToInt(c[10]);
    m_nScope = StrToInt(c[11]);
    m_nCounterpart = StrToInt(c[12]);
    m_nOwnBook = StrToInt(c[13]);
    m_nDropZero = StrToInt(c[14]);
}

void CVkxmDoc3::GetDefaultTitle(CFormTemplate& form)
{
    books::SetDefaultTitle(form, QStringLiteral("利息计算表"), 1);
}

void CVkxmDoc3::GetDefaultColumns(CFormTemplate& form)
{
    // The 100 added to three of the codes is taken off again by nType % 100, as in BindColumn; the
    // code column goes without it.
    books::SetDefaultColumns(*this, form,
                             {{XI_CODE, 1414, 0, 0, QStringLiteral("账户代码/CLASSNOSTRING/LEFT")},
                              {100 + XI_NAME, 4550, 0, 0, QStringLiteral("账户名称/MDBSTRING/LEFT")},
                              {100 + XI_PRODUCT, 1515, 2, 2, QStringLiteral("积    数/NUMBER/RIGHT")},
                              {100 + XI_INTEREST, 1515, 2, 2, QStringLiteral("利    息/NUMBER/RIGHT")}});
}

int CVkxmDoc3::BindColumn(CFormTemplate& form, int column)
{
    if (column < 0 || column >= form.m_formulas.size())
        return 2;
    return form.m_formulas[column].nType % 100 == XI_CODE ? 1 : 2;
}

void CVkxmDoc3::GetDefaultNotes(CFormTemplate& form)
{
    // The names in the second place, such as 账户代码, 利率 and 时间, are the ones FillNoteWords and
    // GetHeadFieldText test for. A name changed here must be changed there too, or the field falls
    // to the base class.
    books::SetDefaultNotes(form, {{u"账户代码：", u"账户代码前导", 0, 0, 0},
                                  {u"系统生成", u"账户代码", 0, 0, 9},
                                  {u"账户名称：", u"账户名称前导", 0, 1, 0},
                                  {u"系统生成", u"账户名称", 0, 1, 9},
                                  {u"系统生成", u"利率名称", 0, 2, 0},
                                  {u"系统生成", u"利率", 0, 2, 9},
                                  {u"计息方法：", u"计息方法前导", 0, 3, 0},
                                  {u"系统生成", u"计息方法", 0, 3, 9},
                                  {u"系统生成", u"时间", 0, 3, 38},
                                  {u"第 #pp 页", u"页码", 0, 3, 88},
                                  {u"#pp", u"套打页码", 0, 3, 89},
                                  {u"会计主管：", u"主管前导", 1, 0, 0},
                                  {u"系统生成", u"主管名", 1, 0, 10},
                                  {u"制表：", u"制表员前导", 1, 0, 80},
                                  {u"", u"操作员", 1, 0, 88}});
}

// Shows the dialog with the present values and stores the answer. Cancelling, or a document
// without a database, returns false and leaves members and conditions unchanged.
bool CVkxmDoc3::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    CXmInterestDlg dialog(IsLedger() ? 1 : 0, *m_pDatabase, m_strCode, m_strStart, m_strEnd, m_nRateUnit, m_dRate,
                          m_nSide, m_nDayCount, m_nScope, m_nCounterpart, m_nOwnBook, m_nDropZero);
    if (!dialog.Run(m_strCode, m_strStart, m_strEnd, m_dRate, m_nSide, m_nDayCount, m_nRateUnit))
        return false;
    // Run hands back seven values; these four are read from the dialog before it goes out of
    // scope.
    m_nScope = dialog.m_nScope;
    m_nCounterpart = dialog.m_nCounterpart;
    m_nOwnBook = dialog.m_nOwnBook;
    m_nDropZero = dialog.m_nDropZero;
    const auto n = [](int v) { return QString::number(v); };
    // Six date parts and nine values make the fifteen entries OnInitDocument asks for, in the
    // order it reads them. A value added on one side needs its place and the new size on the
    // other.
    Conditions() = PeriodConditions(m_strStart, m_strEnd) +
                   QStringList{m_strCode,      FormatNumber(m_dRate, 0, 0, 6).remove(u','),
                               n(m_nSide),     n(m_nDayCount),
                               n(m_nRateUnit), n(m_nScope),
                               n(m_nCounterpart), n(m_nOwnBook),
                               n(m_nDropZero)};
    return true;
}

void CVkxmDoc3::OnOpenFrame()
{
    LoadData();
}

// Rebuilds the rows from the members as they stand, without asking. Menu commands and moves
// between levels change a member first and then call this, so they reach the same computation as
// the dialog.
void CVkxmDoc3::LoadData()
{
    if (!m_pDatabase)
        return;
    CVkWaitBox wait;
    m_rows.clear();
    m_rowStates.clear();
    const bool ledger = IsLedger();
    CXmInterestRowArray rows;
    ComputeInterestRows(m_strCode, m_strStart, m_strEnd, m_dRate, m_nSide, m_nDayCount, m_nScope, m_nCounterpart,
                        m_nOwnBook, m_nDropZero, rows, *m_pDatabase,
                        ledger ? QStringLiteral("P0") : QStringLiteral("PX"));
    m_strName = AccountName(ledger, m_strCode);
    for (const CXmInterestRow& line : rows) {
        const QString product = BookCellNumber(line.m_dProduct, 2);
        const QString interest = BookCellNumber(line.m_dInterest, 2);
        QStringList& row = AppendCodedRow(
            {{XI_CODE, line.m_strCode}, {XI_NAME, line.m_strName}, {XI_PRODUCT, product}, {XI_INTEREST, interest}});
        // Name, product and interest are also kept in the hidden cells, where they stay available
        // when a column has been removed; DrawCustomField relies on this for the name.
        row[m_nDataCols + XI_EXTRA_NAME] = line.m_strName;
        row[m_nDataCols + XI_EXTRA_PRODUCT] = product;
        row[m_nDataCols + XI_EXTRA_INTEREST] = interest;
    }
    // The grid keeps at least one row. It has no code, so opening a book and posting must pass it
    // by.
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// ---------------------------------------------------------------- the view

CVkxmView3::CVkxmView3(CVkxmDoc3* document, QWidget* parent) : CZwQueryView(document, parent) {}

CVkxmDoc3* CVkxmView3::GetInterestDoc() const
{
    return static_cast<CVkxmDoc3*>(GetDocument());
}

void CVkxmView3::OnInitGrid()
{
    CVkxmDoc3* doc = GetInterestDoc();
    // A parent's row already holds its sub-accounts' amounts: no page sums over every level.
    const int sums = doc && doc->m_nScope == 0 ? 1 : 0;
    // The template and the area sizes must agree on the number of page sum rows, and both are set
    // before the base class builds the grid.
    if (doc)
        doc->m_template.bPageSum = sums;
    SetAreaSizes(GetTextRowCount(), GetFormHeadRowCount(), sums, GetHeadLineCount(), GetFootLineCount());
    CZwQueryView::OnInitGrid();
}

QString CVkxmView3::GetHeadFieldText(const QString& field) const
{
    const CVkxmDoc3* doc = GetInterestDoc();
    if (!doc)
        return QString();
    if (field == u"账户代码")
        return doc->m_strCode;
    if (field == u"账户名称")
        return doc->m_strName;
    if (field == u"利率名称")
        return doc->m_nRateUnit == 1   ? QStringLiteral("月 利 率：")
               : doc->m_nRateUnit == 2 ? QStringLiteral("年 利 率：")
                                       : QStringLiteral("日 利 率：");
    if (field == u"利率")
        return CXmInterestDlg::RateText(doc->m_dRate, doc->m_nRateUnit) + QStringLiteral("‰");
    if (field == u"计息方法")
        return doc->m_nDayCount == 1 ? QStringLiteral("等月法") : QStringLiteral("实月法");
    if (field == u"时间") {
        const QString& s = doc->m_strStart;
        const QString& e = doc->m_strEnd;
        return s.left(4) + QStringLiteral("年") + s.mid(4, 2) + QStringLiteral("月") + s.mid(6, 2) +
               QStringLiteral("日 至 ") + e.left(4) + QStringLiteral("年") + e.mid(4, 2) + QStringLiteral("月") +
               e.mid(6, 2) + QStringLiteral("日");
    }
    // An unknown name gives an empty text. FillNoteWords passes on just the names of its own list,
    // which must hold each one answered here.
    return QString();
}

void CVkxmView3::FillNoteWords(CFormHeadNote& note)
{
    static const QStringList fields = {QStringLiteral("账户代码"), QStringLiteral("账户名称"),
                                       QStringLiteral("利率名称"), QStringLiteral("利率"),
                                       QStringLiteral("计息方法"), QStringLiteral("时间")};
    if (fields.contains(note.sNote))
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

int CVkxmView3::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    const CVkxmDoc3* doc = GetInterestDoc();
    // The drawing is taken over for the code column alone, and there only while the name column is
    // missing; the code is then followed by the full name. Returning 0 leaves the cell to the
    // usual drawing.
    if (!doc || area != kText || row < 0 || row >= doc->GetRowCount() || doc->GetDataColumnIndex(XI_NAME) >= 0 ||
        column < 0 || column != doc->GetDataColumnIndex(XI_CODE))
        return 0;
    DrawFieldText(row, column, dc, doc->GetCell(row, column) + u' ' + doc->Extra(row, XI_EXTRA_NAME),
                  doc->GetDataColumn(column).align, area, 0);
    return 1;
}

QList<CZwQueryView::MenuItem> CVkxmView3::GetContextMenuItems()
{
    const CVkxmDoc3* doc = GetInterestDoc();
    // Without a document the menu is built as for the ledger, so that posting is not offered.
    const bool ledger = !doc || doc->IsLedger();
    // Empty items are separators. The true marks entries with a check mark, whose state
    // IsCommandAllowed supplies.
    QList<MenuItem> items = {{ID_XI_DOWN, QStringLiteral("子目")},
                             {ID_XI_UP, QStringLiteral("后退")},
                             {},
                             {ID_XI_NEXT_LEVEL, QStringLiteral("下级同级账户"), true},
                             {ID_XI_ALL_LEVELS, QStringLiteral("所有下级账户"), true},
                             {}};
    if (!ledger)
        items << MenuItem{ID_XI_OWN_BOOK, QStringLiteral("含本账户账簿记录"), true};
    items << MenuItem{ID_XI_COUNTERPART, ledger ? QStringLiteral("包含未核凭证") : QStringLiteral("含对方账户账簿记录"),
                      true}
          << MenuItem{ID_XI_DROP_ZERO, QStringLiteral("去掉利息为零的账户"), true} << MenuItem{}
          << MenuItem{ID_XI_OPEN_BOOK, QStringLiteral("查账")} << MenuItem{};
    if (!ledger)
        items << MenuItem{ID_XI_POST, QStringLiteral("记账")} << MenuItem{};
    return items;
}

bool CVkxmView3::HasSubAccounts(const QString& code) const
{
    const CVkxmDoc3* doc = GetInterestDoc();
    if (!doc || !doc->m_pDatabase || code.isEmpty())
        return false;
    CZwSubt account(doc->IsLedger() ? 1 : 0);
    account.Code() = code;
    // The subtree count takes in the account itself, so an account with nothing below it gives 1
    // and more than 1 means sub-accounts.
    return account.Find(*doc->m_pDatabase, VK_FIND_SUBTREE, false) > 1;
}

// Serves two callers: with a ui object it sets the state of the menu entry, and without one it
// tells OnCmdMsg whether the command may run. Both thus follow the same conditions.
bool CVkxmView3::IsCommandAllowed(int id, CCmdUI* ui)
{
    CVkxmDoc3* doc = GetInterestDoc();
    bool enabled = doc != nullptr;
    int check = 0;
    if (doc) {
        const bool body = m_strArea == kText && GetCurrentRow() >= 0 && GetCurrentRow() < doc->GetRowCount();
        const int codeColumn = doc->GetDataColumnIndex(XI_CODE);
        const QString rowCode = body && codeColumn >= 0 ? doc->GetCell(GetCurrentRow(), codeColumn) : QString();
        switch (id) {
        case ID_XI_NEXT_LEVEL: check = doc->m_nScope == 0; break;
        case ID_XI_ALL_LEVELS: check = doc->m_nScope == 1; break;
        case ID_XI_COUNTERPART: check = doc->m_nCounterpart != 0; break;
        case ID_XI_OWN_BOOK:
            enabled = !doc->IsLedger();
            check = doc->m_nOwnBook != 0;
            break;
        case ID_XI_DROP_ZERO: check = doc->m_nDropZero != 0; break;
        // Going down needs a row with sub-accounts, as the new table would otherwise be empty.
        // Going up is open on the empty row too, which is how one leaves an account without rows.
        case ID_XI_DOWN: enabled = body && codeColumn >= 0 && HasSubAccounts(rowCode); break;
        case ID_XI_UP: enabled = body && codeColumn >= 0; break;
        case ID_XI_OPEN_BOOK:
            enabled = body && HasRight(doc->IsLedger() ? QStringLiteral("0101") : QStringLiteral("0201"));
            break;
        case ID_XI_POST:
            // Both columns must be present because OnPostInterest reads codes and amounts from the
            // visible cells. m_bCanPost is cleared after a posting, which turns the entry off.
            enabled = !doc->IsLedger() && m_bCanPost && codeColumn >= 0 && doc->GetDataColumnIndex(XI_INTEREST) >= 0 &&
                      HasRight(QStringLiteral("0213"));
            break;
        default: break;
        }
    }
    if (ui) {
        ui->Enable(enabled);
        ui->SetCheck(check);
    }
    return enabled;
}

bool CVkxmView3::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_XI_DOWN:
    case ID_XI_UP:
    case ID_XI_NEXT_LEVEL:
    case ID_XI_ALL_LEVELS:
    case ID_XI_COUNTERPART:
    case ID_XI_OWN_BOOK:
    case ID_XI_DROP_ZERO:
    case ID_XI_OPEN_BOOK:
    case ID_XI_POST:
    case ID_GRID_REFRESH: break;
    default: return CZwQueryView::OnCmdMsg(id, ui);
    }
    // A call with a ui object asks for the state and must not carry anything out.
    if (ui) {
        IsCommandAllowed(id, ui);
        return true;
    }
    CVkxmDoc3* doc = GetInterestDoc();
    // A command not allowed at the moment still counts as handled, so it is not offered to anyone
    // else.
    if (!doc || !IsCommandAllowed(id, nullptr))
        return true;
    // The first four commands do their own work and return. The others change one setting, or none
    // for a plain refresh, and go on to OnRefresh, which computes the table anew.
    switch (id) {
    case ID_XI_DOWN: OnGoDown(); return true;
    case ID_XI_UP: OnGoUp(); return true;
    case ID_XI_OPEN_BOOK: OnOpenBook(); return true;
    case ID_XI_POST: OnPostInterest(); return true;
    case ID_XI_NEXT_LEVEL: doc->m_nScope = 0; break;
    case ID_XI_ALL_LEVELS: doc->m_nScope = 1; break;
    case ID_XI_COUNTERPART: doc->m_nCounterpart = !doc->m_nCounterpart; break;
    case ID_XI_OWN_BOOK: doc->m_nOwnBook = !doc->m_nOwnBook; break;
    case ID_XI_DROP_ZERO: doc->m_nDropZero = !doc->m_nDropZero; break;
    default: break;
    }
    OnRefresh();
    return true;
}

void CVkxmView3::OnRefresh()
{
    if (CVkxmDoc3* doc = GetInterestDoc())
        doc->LoadData();
    // The grid set-up again: the page sums follow the scope.
    ReloadGrid();
}

void CVkxmView3::OnGoDown()
{
    CVkxmDoc3* doc = GetInterestDoc();
    const int column = doc ? doc->GetDataColumnIndex(XI_CODE) : -1;
    if (column < 0 || GetCurrentRow() >= doc->GetRowCount())
        return;
    doc->m_strCode = doc->GetCell(GetCurrentRow(), column);
    // The new table may have fewer rows than the old one, so cursor and anchor go back to the
    // first row before the grid is reloaded.
    m_nRow = m_nAnchorRow = 0;
    doc->LoadData();
    ReloadGrid();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

// Moves the table one level up and puts the cursor on the account it came from. With the table on
// "101-02" and the cursor on "101-02-03", the remembered row is "101-02" and the new table account
// "101".
void CVkxmView3::OnGoUp()
{
    CVkxmDoc3* doc = GetInterestDoc();
    // An empty code is the top of the tree, above which there is nothing.
    if (!doc || doc->m_strCode.isEmpty())
        return;
    const int column = doc->GetDataColumnIndex(XI_CODE);
    const int current = GetCurrentRow();
    const QString rowCode =
        column >= 0 && current >= 0 && current < doc->GetRowCount() ? doc->GetCell(current, column) : QString();
    // The row's parent is the row to come back to; an empty row stands below the table's account.
    const QString remembered = rowCode.isEmpty() ? doc->m_strCode : TextBeforeLastChar(rowCode, u'-');
    doc->m_strCode = TextBeforeLastChar(remembered, u'-');
    doc->LoadData();
    int row = 0;
    // The remembered account is looked for in the new rows. If it is not there, for example
    // because zero rows are dropped, the cursor stays on row 0.
    for (int r = 0; column >= 0 && r < doc->GetRowCount(); ++r)
        if (doc->GetCell(r, column) == remembered) {
            row = r;
            break;
        }
    // Area and row are set before the reload, and the scrolling comes after it, when the grid
    // knows its new rows.
    m_strArea = m_strAnchorArea = kText;
    m_nRow = m_nAnchorRow = row;
    ReloadGrid();
    EnsureCurrentCellVisible();
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

void CVkxmView3::OnOpenBook()
{
    CVkxmDoc3* doc = GetInterestDoc();
    const int column = doc ? doc->GetDataColumnIndex(XI_CODE) : -1;
    if (column < 0 || GetCurrentRow() < 0 || GetCurrentRow() >= doc->GetRowCount())
        return;
    const QString code = doc->GetCell(GetCurrentRow(), column);
    if (code.isEmpty())
        return;
    const bool ledger = doc->IsLedger();
    OpenModuleDocumentByKey(ledger ? 1 : 2, ledger ? 102 : 122, 0, {QStringLiteral("01"), QStringLiteral("12"), code});
}

// Asks for date and summary, gathers the visible rows, asks about interest already booked for
// overlapping days, then hands the rest to PostInterestRows. Nothing is written before that call,
// so each earlier return leaves the book as it was.
void CVkxmView3::OnPostInterest()
{
    CVkxmDoc3* doc = GetInterestDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    // The end of the interest period is offered as the posting date.
    CXmInterestPostDlg dialog(*doc->m_pDatabase, doc->m_strEnd, this);
    if (dialog.DoModal() != IDOK)
        return;
    QString date, summary;
    dialog.GetResult(date, summary);
    const int codeColumn = doc->GetDataColumnIndex(XI_CODE);
    const int interestColumn = doc->GetDataColumnIndex(XI_INTEREST);
    if (codeColumn < 0 || interestColumn < 0)
        return;
    // The two lists belong together by index, so an entry is added to or removed from both at
    // once.
    QStringList codes, interests;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        if (doc->GetCell(r, codeColumn).isEmpty())
            continue;
        codes << doc->GetCell(r, codeColumn);
        interests << doc->GetCell(r, interestColumn);
    }
    // The interest of a period is booked once: a posting over days already posted is asked about.
    const QList<CXmInterestPosting> earlier =
        FindInterestPostings(*doc->m_pDatabase, QStringLiteral("PX"), codes, doc->m_strStart, doc->m_strEnd);
    if (!earlier.isEmpty()) {
        QStringList named;
        QSet<QString> posted;
        for (const CXmInterestPosting& posting : earlier) {
            named << posting.Text();
            posted.insert(posting.account);
        }
        // The second button, No, is the default, so a hasty Enter does not book the same interest
        // twice.
        const int answer = VkMessageBox(
            QStringLiteral("以下账户在%1至%2之间已记过利息：\n\n%3\n\n再记一次吗？\n\n"
                           "“是”：全部再记一次；“否”：只记其余账户；“取消”：不记账。")
                .arg(DottedDate(doc->m_strStart), DottedDate(doc->m_strEnd), named.join(u'\n')),
            MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, kProgramCaption);
        if (answer == IDCANCEL)
            return;
        if (answer == IDNO) {
            // Runs from the end so that a removal does not shift the entries still to be looked
            // at. The codes are trimmed for the comparison because the accounts in the notes are.
            for (qsizetype i = codes.size() - 1; i >= 0; --i)
                if (posted.contains(TrimmedCode(codes[i]))) {
                    codes.removeAt(i);
                    interests.removeAt(i);
                }
            if (codes.isEmpty()) {
                VkMessageBox(QStringLiteral("没有未记过利息的账户，未记账。"), MB_OK, kProgramCaption);
                return;
            }
        }
    }
    QStringList skipped;
    // On failure the user has already seen the message. m_bCanPost stays as it is, so the command
    // can be tried again.
    if (!PostInterestRows(*doc->m_pDatabase, date, summary, doc->m_strStart, doc->m_strEnd, codes, interests,
                          QStringLiteral("PX"), doc->m_nSide, &skipped))
        return;
    QString message = QStringLiteral("记账完毕！");
    // A parent's interest goes nowhere: say which were passed over rather than claim them booked.
    if (!skipped.isEmpty())
        message += QStringLiteral("\n\n以下账户有下级账户，未记账：") + skipped.join(QStringLiteral("、"));
    VkMessageBox(message, MB_OK, kProgramCaption);
    // Cleared after success, so the posting command is disabled in this window and a second click
    // books nothing.
    m_bCanPost = 0;
}

void RegisterInterestClasses()
{
    RegisterDocClass<CVkxmDoc3>(QStringLiteral("CVkxmDoc3"));
    // The view is made for its own kind of document; with any other the cast gives null and so
    // does the factory, which spares GetInterestDoc a check in its static cast.
    RegisterViewClass(QStringLiteral("CVkxmView3"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* table = dynamic_cast<CVkxmDoc3*>(doc);
        return table ? new CVkxmView3(table, parent) : nullptr;
    });
}
