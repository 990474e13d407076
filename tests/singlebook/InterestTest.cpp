// "利息计算表": balance-days products and interest against figures worked out by hand, for
// both books, the condition and posting dialogs, the window's commands and the posting.
#include "SingleBookTestSupport.h"

#include "app/VkMainFrm.h"
#include "books/ZwSanLDoc.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "singlebook/XmBookEntry.h"
#include "singlebook/XmInterest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// An amount to the cent as the grid and the engine write it: no trailing zeros.
QString cent(double value)
{
    // Fixed notation with two decimals is trimmed from the right. The loop runs only while a point
    // is present, so zeros of the whole part survive: 109.20 becomes 109.2, while 120.00 goes
    // through 120.0 and 120. to 120 and stops there.
    QString text = QString::number(value, 'f', 2);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

// Fixture for both books: add() writes raw records and compute() runs the engine on them without
// any window, while openApp() and open() reach the same calculation through the main frame, the
// condition dialog and a view. Expected rows come from row(), so a test writes its product as
// amount times days. PX holds the single-entry records and P0 the ledger lines; a test that needs
// a window must call openApp() before open().
class InterestTest : public SingleBookTest {
protected:
    void TearDown() override
    {
        // Documents are closed first, while the database and the application of the base fixture
        // still exist. The frame is missing in tests that never called openApp(), hence the null
        // check.
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        // The log database is opened on the way by tests that start the application's work, so it
        // is closed here before the base class tears its own state down.
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
        SingleBookTest::TearDown();
    }
    // A record of PX (mk "4", or "0" for side code "1") or a line of P0 (mk as given).
    void add(const QString& table, const char* t, const char* kno, int f, double my, const char* cer = "0",
             const char* mk = nullptr)
    {
        // The side code decides more than CER: an empty one makes an opening balance with RN 0,
        // any other a dated record with RN 1. Since RN is fixed at 1, two records of one account
        // and day would share a number; tests that select RN>0 rely on openings staying at 0.
        const QString side = QString::fromLatin1(cer);
        const QString mark = mk ? QString::fromLatin1(mk) : side == u"1" ? u"0"_s : u"4"_s;
        db().Execute(u"Insert Into "_s + table +
                         u"(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) Values(?,?,'x',?,?,0,?,?,?,?,'201','0','0')"_s,
                     {QString::fromLatin1(t), QString::fromLatin1(kno), side, std::int64_t(f), my, mark,
                      std::int64_t(side.isEmpty() ? 0 : 1), QString::fromLatin1(t).mid(4, 2)},
                     dbFailOnError);
    }
    // The order of the fields matters, because the test tables fill this aggregate by position and
    // leave the tail to the defaults. The rate is per mille per day. Side 1 counts debits as
    // positive and 0 credits; dayCount 1 takes months of thirty days and 0 the calendar; scope 1
    // lists every level instead of only the next one.
    struct Conditions {
        QString code;
        QString start = u"20070101"_s;
        QString end = u"20071231"_s;
        double rate = 0.3;
        int side = 1, dayCount = 1, scope = 0, counterpart = 0, ownBook = 1, dropZero = 0;
    };
    // "code product interest" per row, to the cent.
    QStringList compute(const Conditions& c, const QString& table = u"PX"_s)
    {
        // The count returned must agree with the rows filled in. Products are compared at two
        // decimals, so an amount such as 0.0009 shows as 0.00 and is told apart only by whether
        // its row is there.
        CXmInterestRowArray rows;
        const int n = ComputeInterestRows(c.code, c.start, c.end, c.rate, c.side, c.dayCount, c.scope, c.counterpart,
                                          c.ownBook, c.dropZero, rows, db(), table);
        EXPECT_EQ(n, rows.size());
        QStringList lines;
        for (const CXmInterestRow& r : rows)
            lines << r.m_strCode + u' ' + QString::number(r.m_dProduct, 'f', 2) + u' ' +
                         QString::number(r.m_dInterest, 'f', 2);
        return lines;
    }
    static QString row(const char* code, double product, double rate = 0.3)
    {
        // The interest is taken from the unrounded product, and the 0.001 turns the per mille rate
        // into a factor: 359000 at 0.3 gives 107.70.
        return QString::fromLatin1(code) + u' ' + QString::number(product, 'f', 2) + u' ' +
               QString::number(product * rate * 0.001, 'f', 2);
    }
    void openApp()
    {
        // An ASSERT in a helper leaves only the helper, so a failure here marks the test as failed
        // but the caller still runs on.
        ASSERT_TRUE(app.CreateMainFrame());
        CVkYearFile& year = app.GetYearFile();
        year.m_strRights = u"010101080201020802130214"_s;
        // The application's year file is pointed at the fixture's database, so records written
        // with add() are the ones the windows read and post to.
        year.m_strPath = db().GetName();
        year.m_strFolder = QFileInfo(db().GetName()).absolutePath();
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // Opens the table of a module (2 single-entry, 1 ledger) through its dialog.
    CVkxmView3* open(int module, const std::function<void(CVkDlg&)>& fill)
    {
        // The template is found by flag and module together: 128 for the single-entry table, 108
        // for the ledger's. Null comes back when none matches, when no document opens or when its
        // first view is of another class, so callers check the view before using it.
        CVkDocTemplate* t = nullptr;
        for (const auto& owned : app.GetDocTemplates())
            if (auto* d = dynamic_cast<CVkDocTemplate*>(owned.get());
                d && d->m_nFlag == (module == 2 ? 128 : 108) && d->m_nModule == module)
                t = d;
        if (!t)
            return nullptr;
        // The script must be in place before OpenEntry, which runs the condition dialog modally:
        // the step fills the fields and then sends 1200, the accept command, as a user would. The
        // lambda may hold fill by reference because both outlive that call.
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            fill(d);
            d.SendCommand(1200);
        });
        CVkDoc* doc = t->OpenEntry(t->m_entries[0], true, true, false);
        return doc ? dynamic_cast<CVkxmView3*>(doc->GetFirstView()) : nullptr;
    }
    static QStringList cells(CVkxmView3* view, int code)
    {
        CVkxmDoc3& doc = *view->GetInterestDoc();
        QStringList out;
        // A code without a column gives a negative index; the loop then never starts and the list
        // is empty rather than read from a wrong column.
        const int c = doc.GetDataColumnIndex(code);
        for (int r = 0; c >= 0 && r < doc.GetRowCount(); ++r)
            out << doc.GetCell(r, c);
        return out;
    }
};

TEST_F(InterestTest, ProductsAndInterestFollowDaysAndBalances)
{
    add(u"PX"_s, "20070101", "1001", 1, 1000, "");          // opening debit 1000
    add(u"PX"_s, "20070101", "1002-01", -1, 1000, "");      // opening credit 1000
    add(u"PX"_s, "20071201", "1002-02", 1, 500);            // a receipt on 1 December
    add(u"PX"_s, "20070615", "1243", 1, 200, "1");          // booked by the counterpart only
    // 1009 and 1243 get amounts just below and at a thousandth. Over one calendar day their
    // products are 0.0009 and 0.001, and the drop-zero case expects the first row gone and the
    // second kept, which pins the limit between them.
    add(u"PX"_s, "20071230", "1009", 1, 0.0009);            // one day: 0.0009
    add(u"PX"_s, "20071230", "1243", 1, 0.001);
    // Days run from the record to the end date, the first not counted: 1 January to 31 December is
    // 364 by the calendar and 11 * 30 + 29 = 359 in thirty-day months. A balance older than the
    // start counts from the start, so a period from 1 July gives the openings 183 days. An empty
    // code lists the top accounts with their sub-accounts summed in: 1002 is -359000 + 14500 =
    // -344500.
    const struct {
        const char* name;
        Conditions c;
        QStringList expected;
    } cases[] = {
        // 30 December to 31 December is no day when day 31 counts as day 30.
        {"thirty-day months", {}, {row("1001", 1000 * 359), row("1002", -1000 * 359 + 500 * 29), row("1009", 0),
                                   row("1243", 0)}},
        {"calendar days", {QString(), u"20070101"_s, u"20071231"_s, 0.3, 1, 0},
         {row("1001", 1000 * 364), row("1002", -1000 * 364 + 500 * 30), row("1009", 0.0009), row("1243", 0.001)}},
        {"credit side", {u"1002"_s, u"20070101"_s, u"20071231"_s, 0.3, 0, 0},
         {row("1002-01", 1000 * 364), row("1002-02", -500 * 30)}},
        {"rate 0.5 per mille", {u"1002"_s, u"20070101"_s, u"20071231"_s, 0.5, 0, 0},
         {row("1002-01", 1000 * 364, 0.5), row("1002-02", -500 * 30, 0.5)}},
        {"drop zero", {QString(), u"20070101"_s, u"20071231"_s, 0.3, 1, 0, 0, 0, 1, 1},
         {row("1001", 1000 * 364), row("1002", -1000 * 364 + 500 * 30), row("1243", 0.001)}},
        {"counterpart records", {QString(), u"20070101"_s, u"20071231"_s, 0.3, 1, 0, 0, 1},
         {row("1001", 1000 * 364), row("1002", -1000 * 364 + 500 * 30), row("1009", 0.0009),
          row("1243", 0.001 + 200 * 199)}},
        {"own-book flag changes nothing", {QString(), u"20070101"_s, u"20071231"_s, 0.3, 1, 0, 0, 0, 0},
         {row("1001", 1000 * 364), row("1002", -1000 * 364 + 500 * 30), row("1009", 0.0009), row("1243", 0.001)}},
        // Every level: the parent's row holds its sub-accounts' records too.
        {"all levels", {u"1002"_s, u"20070101"_s, u"20071231"_s, 0.3, 1, 0, 1},
         {row("1002-01", -1000 * 364), row("1002-02", 500 * 30)}},
        {"all levels from the top", {QString(), u"20070701"_s, u"20071231"_s, 0.3, 1, 0, 1},
         {row("1001", 1000 * 183), row("1002", -1000 * 183 + 500 * 30), row("1002-01", -1000 * 183),
          row("1002-02", 500 * 30), row("1009", 0.0009), row("1243", 0.001)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so the order of the accounts and the absence of extra rows
        // are checked along with the figures. With side 0 the signs turn: the opening credit on
        // 1002-01 gives +364000 and the receipt on 1002-02 gives -15000.
        QStringList got = compute(c.c);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(InterestTest, TheLedgerCountsUnreviewedLinesOnlyWhenAsked)
{
    // The account has to be in the chart before its lines in P0 can appear as a row of the table.
    db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values('1131','应收账款',1,'0','0','','',0,0,'','','')"_s,
                 dbFailOnError);
    add(u"P0"_s, "20070101", "1131", 1, 100, "", "4");
    add(u"P0"_s, "20071101", "1131", 1, 50, "0003", "4");
    add(u"P0"_s, "20071201", "1131", -1, 20, "0004", "0");  // not yet reviewed
    Conditions c;
    // Calendar days: 1 November to 31 December is 60 and 1 December to 31 December is 30. The
    // reviewed lines give 36400 + 3000 = 39400.
    c.dayCount = 0;
    const QStringList plain = compute(c, u"P0"_s);
    EXPECT_TRUE(plain.contains(row("1131", 100 * 364 + 50 * 60))) << plain.join(u'|').toStdString();
    // For the ledger the counterpart condition serves as the switch for unreviewed lines. The
    // credit of 20 marked "0" now counts with 20 * 30 = 600, which brings the product down to
    // 38800.
    c.counterpart = 1;
    const QStringList all = compute(c, u"P0"_s);
    EXPECT_TRUE(all.contains(row("1131", 100 * 364 + 50 * 60 - 20 * 30))) << all.join(u'|').toStdString();
    // The single-entry accounts do not take part.
    EXPECT_FALSE(all.join(u'|').contains(u"1001"_s));
}

TEST_F(InterestTest, PostingBooksEachLowestAccountOnceInOneTransaction)
{
    add(u"PX"_s, "20071231", "1001", 1, 5);  // line 1 of that day
    const struct {
        int side;
        int f;
    } sides[] = {{1, 1}, {0, -1}};
    for (const auto& s : sides) {
        SCOPED_TRACE(s.side);
        QStringList skipped;
        // Each entry of the list tries one rule. 1001 is booked, its thousands separator removed
        // and the apostrophe in the summary kept; 1002 has sub-accounts and is reported as
        // skipped; 1002-01, given with a trailing blank, has no amount, and the last entry has no
        // account, so both are passed over without being reported.
        ASSERT_TRUE(PostInterestRows(db(), u"20071231"_s, u"利息 O'Neil"_s, u"20070101"_s, u"20071231"_s,
                                     {u"1001"_s, u"1002"_s, u"1002-01 "_s, u""_s}, {u"1,234.56"_s, u"9"_s, u""_s, u"3"_s},
                                     u"PX"_s, s.side, &skipped));
        EXPECT_EQ(skipped, QStringList{u"1002"_s});
    }
    EXPECT_EQ(rows(u"Select T & ' ' & MRY & ' ' & CER & ' ' & KNO & ' ' & F & ' ' & MY & ' ' & NU & ' ' & MK & ' ' & "
                   "RN & ' ' & TT & ' ' & OPNO & ' ' & LY & ' ' & bz From PX Where RN>1 Order By RN"_s),
              (QStringList{u"20071231 利息 O'Neil 0 1001 1 1234.56 0 4 2 12 201 0 0"_s,
                           u"20071231 利息 O'Neil 0 1001 -1 1234.56 0 4 3 12 201 0 0"_s}));

    // A write refused half-way posts nothing.
    const QStringList before = allRecords();
    // The trigger lets the record of 1001 in and refuses the one of 1002-02 after it. Only a
    // rollback of the whole posting can then leave the table as it was, which is what the
    // comparison with the earlier records proves.
    db().ExecuteNative(u"CREATE TRIGGER px_refuse BEFORE INSERT ON PX WHEN NEW.KNO='1002-02' "
                       "BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    PromptScript prompts;
    EXPECT_FALSE(PostInterestRows(db(), u"20071231"_s, u"利息"_s, u"20070101"_s, u"20071231"_s,
                                  {u"1001"_s, u"1002-02"_s}, {u"1"_s, u"2"_s}, u"PX"_s, 1));
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(allRecords(), before);
}

// The interest of a period is booked once: a second posting over days already posted names
// the earlier one and asks; only 是 books it again, 否 books the other accounts, 取消 nothing.
// A posting of another period, or one whose record was deleted since, asks nothing.
TEST_F(InterestTest, ASecondPostingOverAPostedPeriodAsksNamingTheFirst)
{
    openApp();
    add(u"PX"_s, "20070101", "1002-01", 1, 1000, "");
    add(u"PX"_s, "20070101", "1002-02", 1, 2000, "");
    // Takes one posting through its whole course: open the table for the period, accept the
    // posting dialog with its defaults, answer the questions in order and return every message
    // shown. The default posting date is the end of the period, which is why the records below
    // carry that date.
    const auto post = [&](const char* start, const char* end, std::vector<int> answers) {
        CVkxmView3* view = open(2, [&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1211)->setText(u"1002"_s);
            // The dates are cut out by pointer offset: for "20070331" the text from 0, 4 and 6 is
            // shortened to 4, 2 and 2 characters, giving 2007, 03 and 31. Both strings must
            // therefore be full eight-digit dates.
            for (const auto& [id, text] : {std::pair{1105, start}, {1201, start + 4}, {1202, start + 6},
                                           {1203, end}, {1204, end + 4}, {1205, end + 6}})
                d.GetDlgItemAs<QLineEdit>(id)->setText(QString::fromLatin1(text).left(id == 1105 || id == 1203 ? 4 : 2));
        });
        EXPECT_TRUE(view);
        if (!view)
            return QStringList();
        VkModalScript script;
        script.then([](CVkDlg& d) { d.SendCommand(1229); });
        PromptScript prompts;
        for (const int answer : answers)
            prompts.answer(answer);
        view->OnCmdMsg(ID_XI_POST, nullptr);
        // No answer may be left over; otherwise a question that was expected did not come up.
        EXPECT_EQ(prompts.pending(), 0);
        // A view allows posting only once, so each call closes its document and the next one
        // starts with a fresh view.
        view->GetInterestDoc()->OnCloseDocument();
        return prompts.messages();
    };
    // RN>0 leaves out the opening balances, so the list holds just what was posted.
    const auto records = [&] { return rows(u"Select KNO & ' ' & T & ' ' & RN From PX Where RN>0 Order By KNO,T,RN"_s); };

    // The first posting over January to March asks nothing.
    QStringList said = post("20070101", "20070331", {});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(u"记账完毕！"_s));
    const QStringList once{u"1002-01 20070331 1"_s, u"1002-02 20070331 1"_s};
    ASSERT_EQ(records(), once);

    // Again over the same period: both accounts named with the first posting; 取消 writes nothing.
    said = post("20070101", "20070331", {IDCANCEL});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(u"1002-01：2007.01.01至2007.03.31的利息"_s)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(u"，已于2007.03.31记账（记录号1）"_s)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(u"1002-02："_s)) << said[0].toStdString();
    EXPECT_EQ(records(), once);
    // 否 books only the accounts not posted: none here, and says so.
    said = post("20070201", "20070228", {IDNO});
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[1], u"没有未记过利息的账户，未记账。"_s);
    EXPECT_EQ(records(), once);

    // The record of one account deleted: only the other is named, and 否 books the first again.
    db().Execute(u"Delete From PX Where KNO='1002-01' And RN=1"_s, dbFailOnError);
    said = post("20070101", "20070331", {IDNO});
    ASSERT_EQ(said.size(), 2);
    EXPECT_FALSE(said[0].contains(u"1002-01"_s)) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(u"记账完毕！"_s));
    EXPECT_EQ(records(), once);

    // 是 books it again, as asked; a period after the posted one asks nothing.
    said = post("20070101", "20070331", {IDYES});
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(records().size(), 4);
    said = post("20070401", "20070630", {});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(u"记账完毕！"_s));
    EXPECT_EQ(records().size(), 6);
}

// The date window numbers a day's records afresh at every save: a posting is still known by
// its record when a record typed in before it moved it down, named under its number now, and
// two postings alike of one account and day count only while both records stand.
TEST_F(InterestTest, APostingIsKnownByItsRecordWhateverNumberASaveGaveIt)
{
    openApp();
    login(u"102"_s);
    add(u"PX"_s, "20070101", "1002-01", 1, 1000, "");
    add(u"PX"_s, "20070101", "1002-02", 1, 2000, "");
    const QStringList codes{u"1002-01"_s, u"1002-02"_s};
    ASSERT_TRUE(PostInterestRows(db(), u"20070331"_s, u"利息"_s, u"20070101"_s, u"20070331"_s, codes,
                                 {u"27"_s, u"54"_s}, u"PX"_s, 1));
    // The same account, day, summary, period and amount as before: the two postings differ only in
    // their record number. The posting numbers within account and day, so 1002-01 gets 1 and 2
    // while 1002-02 starts again at 1.
    ASSERT_TRUE(PostInterestRows(db(), u"20070331"_s, u"利息"_s, u"20070101"_s, u"20070331"_s, {u"1002-01"_s},
                                 {u"27"_s}, u"PX"_s, 1));
    // Loads and saves the whole day with an empty account code, as the window by date does. The
    // save numbers the records in the order of the array, across all accounts, so a change to the
    // array's order is a change of numbers.
    const auto saveTheDay = [&](const std::function<void(CXmBookEntryArray&)>& change) {
        CXmBookEntryArray day;
        LoadBookEntries(QString(), u"20070331"_s, day, db(), XM_BY_DATE);
        change(day);
        ASSERT_TRUE(SaveBookEntries(QString(), u"20070331"_s, day, db(), XM_BY_DATE));
    };
    // The period asked for lies within the posted quarter, so every posting that still stands is
    // found. The list is sorted so that the order of the search does not matter.
    const auto named = [&] {
        QStringList out;
        for (const CXmInterestPosting& p :
             FindInterestPostings(db(), u"PX"_s, codes, u"20070201"_s, u"20070228"_s))
            out << p.account + u' ' + QString::number(p.number) + u' ' + QString::number(p.amount, 'f', 2);
        out.sort();
        return out;
    };
    ASSERT_EQ(named(), (QStringList{u"1002-01 1 27.00"_s, u"1002-01 2 27.00"_s, u"1002-02 1 54.00"_s}));

    // A fee typed first: the day's records are numbered 1 to 4 across its accounts.
    saveTheDay([](CXmBookEntryArray& day) {
        CXmBookEntry fee;
        fee.T = u"20070331"_s;
        fee.KNO = u"1002-02"_s;
        fee.MRY = u"支付手续费"_s;
        fee.CER = u"0"_s;
        fee.F = -1;
        fee.MY = 20;
        day.prepend(fee);
    });
    ASSERT_EQ(rows(u"Select KNO & ' ' & RN & ' ' & MY From PX Where T='20070331' Order By RN"_s),
              (QStringList{u"1002-02 1 20"_s, u"1002-01 2 27"_s, u"1002-02 3 54"_s, u"1002-01 4 27"_s}));
    // Every posting has moved: 1 and 2 of 1002-01 are now 2 and 4, and 1002-02 went from 1 to 3.
    // The fee has taken number 1 of 1002-02, so a search by the old number would land on the fee
    // instead of the interest.
    EXPECT_EQ(named(), (QStringList{u"1002-01 2 27.00"_s, u"1002-01 4 27.00"_s, u"1002-02 3 54.00"_s}));

    // One of the two alike deleted in the window: one posting of 1002-01 stands.
    saveTheDay([](CXmBookEntryArray& day) { day.removeLast(); });
    EXPECT_EQ(named(), (QStringList{u"1002-01 2 27.00"_s, u"1002-02 3 54.00"_s}));
}

TEST_F(InterestTest, TheConditionDialogKeepsTheRateInItsUnit)
{
    add(u"PX"_s, "20070101", "1001", 1, 1000, "");
    add(u"PX"_s, "20070301", "1001", 1, 10);
    // The rate is kept per day and only shown in the chosen unit: 0 is the day, 1 the month of 30
    // days and 2 the year of 360, so 0.3 reads as 0.3, 9 and 108.
    EXPECT_EQ(CXmInterestDlg::RateText(0.3, 0), u"0.3"_s);
    EXPECT_EQ(CXmInterestDlg::RateText(0.3, 1), u"9"_s);
    EXPECT_EQ(CXmInterestDlg::RateText(0.3, 2), u"108"_s);
    {
        CXmInterestDlg dialog(0, db(), QString(), u"20070101"_s, u"20071231"_s, 1, 0.3, 1, 1, 0, 0, 1, 0);
        VkModalScript script;
        QString shown, yearly, hiddenLedgerBox;
        script.then([&](CVkDlg& d) {
            shown = d.GetDlgItemAs<QLineEdit>(1206)->text();
            auto* unit = d.GetDlgItemAs<QComboBox>(1000);
            unit->setCurrentIndex(2);
            // Qt sends no activated signal for an index set in code, so the handler is called
            // directly to convert the text in the field.
            static_cast<CXmInterestDlg&>(d).OnRateUnitChanged();
            yearly = d.GetDlgItemAs<QLineEdit>(1206)->text();
            hiddenLedgerBox = d.GetDlgItem(1052)->isHidden() ? u"hidden"_s : u"shown"_s;
            d.GetDlgItemAs<QCheckBox>(1057)->setChecked(true);
            d.SendCommand(1200);
        });
        QString code, start, end;
        double rate = 0;
        int side = 0, dayCount = 0, unit = 0;
        ASSERT_TRUE(dialog.Run(code, start, end, rate, side, dayCount, unit));
        EXPECT_EQ(shown, u"9"_s);
        EXPECT_EQ(yearly, u"108"_s);
        EXPECT_EQ(hiddenLedgerBox, u"hidden"_s);
        // Though the field showed 108 when the dialog was accepted, the result is the daily rate
        // again, 108 / 360 = 0.3, with the unit returned beside it.
        EXPECT_DOUBLE_EQ(rate, 0.3);
        EXPECT_EQ(unit, 2);
        EXPECT_EQ(dialog.m_nCounterpart, 1);
        EXPECT_EQ(dialog.m_nUnreviewed, 1);
    }
    // Each refused case has one fault, so its message and the field that takes the focus can be
    // tied to it. The end must lie after the start, the same day being refused, and 30 February
    // fails even in the leap year 2008. The last case, with an empty message, is accepted: a
    // period may span several years and the rate need only be above zero.
    const struct {
        const char* fields[6];
        const char* code;
        const char* rate;
        const char16_t* message;
        int focus;
    } cases[] = {
        {{"1989", "1", "1", "2007", "12", "31"}, "", "0.3", u"起息日的年度不合理，请重输!", 1105},
        {{"2007", "13", "1", "2007", "12", "31"}, "", "0.3", u"起息日的月份不合理，请重输!", 1201},
        {{"2007", "4", "31", "2007", "12", "31"}, "", "0.3", u"起息日的日不合理，请重输!", 1202},
        {{"2007", "1", "1", "10000", "12", "31"}, "", "0.3", u"止息日的年度不合理，请重输!", 1203},
        {{"2007", "1", "1", "2007", "0", "31"}, "", "0.3", u"止息日的月份不合理，请重输!", 1204},
        {{"2007", "1", "1", "2008", "2", "30"}, "", "0.3", u"止息日的日不合理，请重输!", 1205},
        {{"2007", "5", "1", "2007", "5", "1"}, "", "0.3", u"止息日不合理，请重输!", 1203},
        {{"2007", "1", "1", "2007", "12", "31"}, "9999", "0.3", u"指定账户不存在，请重输!", 1211},
        {{"2007", "1", "1", "2007", "12", "31"}, "1002", "0", u"日利率是一个千分数，且不得小于或等“0”，请重输!", 1206},
        {{"2006", "1", "1", "2008", "12", "31"}, "1002", "0.0001", u"", 0},
    };
    static const int ids[6] = {1105, 1201, 1202, 1203, 1204, 1205};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fields[0]) + c.fields[1] + c.fields[2] + c.code);
        CXmInterestDlg dialog(0, db(), QString(), u"20070101"_s, u"20071231"_s, 0, 0.3, 1, 1, 0, 0, 1, 0);
        PromptScript prompts;
        VkModalScript script;
        QString focused;
        script.then([&](CVkDlg& d) {
            for (int k = 0; k < 6; ++k) {
                auto* edit = d.GetDlgItemAs<QLineEdit>(ids[k]);
                // The limit is widened so that the five digits of 10000 reach the check instead of
                // being cut off by the field.
                edit->setMaxLength(8);
                edit->setText(QString::fromLatin1(c.fields[k]));
            }
            d.GetDlgItemAs<QLineEdit>(1211)->setText(QString::fromLatin1(c.code));
            d.GetDlgItemAs<QLineEdit>(1206)->setText(QString::fromLatin1(c.rate));
            d.SendCommand(1200);
            // A refused command leaves the dialog up, so the focus is read inside the script,
            // before the dialog goes away. focusWidget() names the child that last took the focus
            // even when the window is not active.
            if (d.focusWidget())
                focused = d.focusWidget()->objectName();
        });
        QString code, start, end;
        double rate = 0;
        int side = 0, dayCount = 0, unit = 0;
        const bool accepted = dialog.Run(code, start, end, rate, side, dayCount, unit);
        if (c.message[0] == 0) {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(start + u' ' + end, u"20060101 20081231"_s);
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(focused, QString::number(c.focus));
        }
    }
    // Nothing to compute without records of the own books.
    db().Execute(u"Delete From PX"_s, dbFailOnError);
    // The single record left carries side code "1", booked by the counterpart only, and no opening
    // remains. Such a record does not count as data of the own book, so the otherwise valid
    // conditions are refused.
    add(u"PX"_s, "20070301", "1001", 1, 10, "1");
    CXmInterestDlg dialog(0, db(), QString(), u"20070101"_s, u"20071231"_s, 0, 0.3, 1, 1, 0, 0, 1, 0);
    PromptScript prompts;
    VkModalScript script;
    script.then([](CVkDlg& d) { d.SendCommand(1200); });
    QString code, start, end;
    double rate = 0;
    int side = 0, dayCount = 0, unit = 0;
    EXPECT_FALSE(dialog.Run(code, start, end, rate, side, dayCount, unit));
    EXPECT_EQ(prompts.messages(), QStringList{u"本年度无任何数据，无需计息！"_s});
}

TEST_F(InterestTest, ThePostingDialogChecksDateAndSummary)
{
    // The day must exist and also lie in the registered year: 1 January 2008 and 31 December 2006
    // are proper dates just outside 2007 and are sent back to the year field. An empty message
    // marks the accepted cases, which include the first and the last day of the year.
    const struct {
        const char* fields[4];
        const char16_t* message;
        int focus;
    } cases[] = {
        {{"1989", "12", "31", "利息"}, u"记账日期的年度不合理，请重输!", 1105},
        {{"2007", "13", "31", "利息"}, u"记账日期的月份不合理，请重输!", 1230},
        {{"2007", "11", "31", "利息"}, u"记账日期的日不合理，请重输!", 1231},
        {{"2008", "1", "1", "利息"}, u"记账日期已不在当前注册年度内，请重输!", 1105},
        {{"2006", "12", "31", "利息"}, u"记账日期已不在当前注册年度内，请重输!", 1105},
        {{"2007", "12", "31", "利息"}, u"", 0},
        {{"2007", "1", "1", "年息"}, u"", 0},
    };
    static const int ids[4] = {1105, 1230, 1231, 1232};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fields[0]) + c.fields[1] + c.fields[2]);
        CXmInterestPostDlg dialog(db(), u"20071231"_s);
        PromptScript prompts;
        VkModalScript script;
        QString focused, initial;
        bool enabledEmpty = true;
        script.then([&](CVkDlg& d) {
            for (int id : ids)
                initial += d.GetDlgItemAs<QLineEdit>(id)->text() + u' ';
            // The summary is emptied only to see that the posting button goes dead; the loop below
            // fills it again before the command is sent.
            d.GetDlgItemAs<QLineEdit>(1232)->setText(QString());
            enabledEmpty = d.GetDlgItem(1229)->isEnabled();
            for (int k = 0; k < 4; ++k)
                d.GetDlgItemAs<QLineEdit>(ids[k])->setText(QString::fromUtf8(c.fields[k]));
            d.SendCommand(1229);
            if (d.focusWidget())
                focused = d.focusWidget()->objectName();
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(initial, u"2007 12 31 利息 "_s);
        EXPECT_FALSE(enabledEmpty);
        if (c.message[0] == 0) {
            EXPECT_EQ(result, IDOK);
            QString date, summary;
            dialog.GetResult(date, summary);
            // Month and day are padded to two digits in the expectation, so the entry 2007, 1, 1
            // must come back as 20070101.
            EXPECT_EQ(date + u' ' + summary, QStringLiteral("%1%2%3 %4")
                                                 .arg(QString::fromLatin1(c.fields[0]))
                                                 .arg(QString::fromLatin1(c.fields[1]).toInt(), 2, 10, QLatin1Char('0'))
                                                 .arg(QString::fromLatin1(c.fields[2]).toInt(), 2, 10, QLatin1Char('0'))
                                                 .arg(QString::fromUtf8(c.fields[3])));
        } else {
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(focused, QString::number(c.focus));
        }
    }
}

TEST_F(InterestTest, TheWindowWalksTheChartAndPostsOnce)
{
    openApp();
    add(u"PX"_s, "20070101", "1002-01", 1, 1000, "");
    add(u"PX"_s, "20070101", "1002-02", 1, 2000, "");
    add(u"PX"_s, "20070101", "1001", 1, 300, "");
    CVkxmView3* view = open(2, [](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1211)->setText(u"1002"_s);
        // The unit is switched to the month before the rate is typed. The other way round, the
        // change of unit would convert the 9 just entered; as it stands, 9 per month gives the
        // daily 0.3 checked below.
        d.GetDlgItemAs<QComboBox>(1000)->setCurrentIndex(1);
        static_cast<CXmInterestDlg&>(d).OnRateUnitChanged();
        d.GetDlgItemAs<QLineEdit>(1206)->setText(u"9"_s);
        d.GetDlgItemAs<QRadioButton>(1208)->setChecked(true);
    });
    ASSERT_TRUE(view);
    CVkxmDoc3& doc = *view->GetInterestDoc();
    EXPECT_FALSE(doc.IsLedger());
    EXPECT_DOUBLE_EQ(doc.m_dRate, 0.3);
    EXPECT_EQ(doc.Conditions().value(7), u"0.3"_s);
    EXPECT_EQ(doc.Conditions().value(10), u"1"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"利率名称"_s), u"月 利 率："_s);
    EXPECT_EQ(view->GetHeadFieldText(u"利率"_s), u"9‰"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"计息方法"_s), u"实月法"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"时间"_s), u"2007年01月01日 至 2007年12月31日"_s);
    EXPECT_EQ(cells(view, XI_CODE), (QStringList{u"1002-01"_s, u"1002-02"_s}));
    // Calendar days were chosen, so the interest is 1000 * 364 * 0.0003 = 109.2 and 2000 * 364 *
    // 0.0003 = 218.4, written without trailing zeros.
    EXPECT_EQ(cells(view, XI_INTEREST), (QStringList{cent(1000 * 364 * 0.3 * 0.001), cent(2000 * 364 * 0.3 * 0.001)}));
    EXPECT_EQ(doc.Extra(1, XI_EXTRA_INTEREST), cells(view, XI_INTEREST).value(1));
    EXPECT_EQ(doc.m_template.bPageSum, 1);

    // 子目 only where the row has sub-accounts; 后退 to the parent, the row kept.
    view->SetCurrentCell(0, doc.GetDataColumnIndex(XI_CODE), 0, u"TEXT"_s);
    EXPECT_FALSE(view->IsCommandAllowed(ID_XI_DOWN, nullptr));
    view->OnCmdMsg(ID_XI_UP, nullptr);
    EXPECT_EQ(doc.m_strCode, QString());
    EXPECT_EQ(cells(view, XI_CODE).value(view->GetCurrentRow()), u"1002"_s);
    EXPECT_TRUE(view->IsCommandAllowed(ID_XI_DOWN, nullptr));
    view->OnCmdMsg(ID_XI_UP, nullptr);  // already at the top: nothing changes
    EXPECT_EQ(doc.m_strCode, QString());
    view->OnCmdMsg(ID_XI_DOWN, nullptr);
    EXPECT_EQ(doc.m_strCode, u"1002"_s);
    EXPECT_EQ(view->GetCurrentRow(), 0);

    // Every level: no page sums, also after switching back and forth.
    view->OnCmdMsg(ID_XI_ALL_LEVELS, nullptr);
    EXPECT_EQ(doc.m_nScope, 1);
    // A page sum over every level would count the sub-accounts twice, as the 327.6 of 1002 already
    // contains 109.2 and 218.4. Going back to the next level must switch the sums on again.
    EXPECT_EQ(doc.m_template.bPageSum, 0);
    EXPECT_EQ(view->GetFormFootRowCount(), 0);
    view->OnCmdMsg(ID_XI_NEXT_LEVEL, nullptr);
    EXPECT_EQ(doc.m_template.bPageSum, 1);
    EXPECT_EQ(doc.Conditions().value(11), u"0"_s);

    // 记账: the parent named, the rest booked, once per view.
    doc.m_strCode.clear();
    view->OnCmdMsg(ID_XI_ALL_LEVELS, nullptr);
    ASSERT_EQ(cells(view, XI_CODE), (QStringList{u"1001"_s, u"1002"_s, u"1002-01"_s, u"1002-02"_s, u"1009"_s, u"1243"_s}));
    EXPECT_TRUE(view->IsCommandAllowed(ID_XI_POST, nullptr));
    {
        VkModalScript script;
        script.then([](CVkDlg& d) { d.SendCommand(1229); });
        PromptScript prompts;
        view->OnCmdMsg(ID_XI_POST, nullptr);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].startsWith(u"记账完毕！"_s));
        EXPECT_TRUE(prompts.messages()[0].contains(u"1002"_s));
    }
    // Of the six rows shown three are booked: 1002 is a parent, and 1009 and 1243 have no balance
    // in this test and so no interest. The smallest amount is 300 * 364 * 0.0003 = 32.76.
    EXPECT_EQ(rows(u"Select KNO & ' ' & MY From PX Where RN>0 Order By KNO"_s),
              (QStringList{u"1001 "_s + cent(300 * 364 * 0.3 * 0.001), u"1002-01 "_s + cent(1000 * 364 * 0.3 * 0.001),
                           u"1002-02 "_s + cent(2000 * 364 * 0.3 * 0.001)}));
    EXPECT_FALSE(view->IsCommandAllowed(ID_XI_POST, nullptr));

    // 查账 opens the account's book of the year.
    view->SetCurrentCell(2, doc.GetDataColumnIndex(XI_CODE), 0, u"TEXT"_s);
    view->OnCmdMsg(ID_XI_OPEN_BOOK, nullptr);
    QStringList opened;
    for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
        if (auto* f = qobject_cast<CFormChildFrm*>(w))
            if (auto* book = dynamic_cast<CZwSanLDoc*>(f->GetDocument()))
                opened << QString::number(book->m_nFlag) + u' ' + book->m_strCode;
    EXPECT_EQ(opened, QStringList{u"122 1002-01"_s});
}

TEST_F(InterestTest, TheLedgersTableIsTheSameClassWithoutPosting)
{
    openApp();
    db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values('1131','应收账款',1,'0','0','','',0,0,'','','')"_s,
                 dbFailOnError);
    add(u"P0"_s, "20070101", "1131", 1, 100, "", "4");
    // Marked "0", so not reviewed: it counts only with box 1052 ticked. From 1 June to 31 December
    // are 213 days, which adds 50 * 213 = 10650 to the 36400 of the opening.
    add(u"P0"_s, "20070601", "1131", 1, 50, "0007", "0");
    bool ownBookHidden = false;
    CVkxmView3* view = open(1, [&](CVkDlg& d) {
        // The two dialogs share a layout and hide each other's boxes: 1054 and 1057 do not show
        // for the ledger, and 1052 does not show for the single-entry book.
        ownBookHidden = d.GetDlgItem(1054)->isHidden() && d.GetDlgItem(1057)->isHidden();
        d.GetDlgItemAs<QCheckBox>(1052)->setChecked(true);
        d.GetDlgItemAs<QRadioButton>(1208)->setChecked(true);
    });
    ASSERT_TRUE(view);
    CVkxmDoc3& doc = *view->GetInterestDoc();
    EXPECT_TRUE(ownBookHidden);
    EXPECT_TRUE(doc.IsLedger());
    EXPECT_EQ(doc.m_nCounterpart, 1);
    const int row = int(cells(view, XI_CODE).indexOf(u"1131"_s));
    // indexOf gives -1 for a missing account, and the checks below need a real row, so the test
    // stops here in that case.
    ASSERT_GE(row, 0);
    EXPECT_EQ(cells(view, XI_PRODUCT).value(row), QString::number(100 * 364 + 50 * 213));
    EXPECT_FALSE(view->IsCommandAllowed(ID_XI_POST, nullptr));
    // The command turns the condition off again and recomputes at once, leaving 36400 from the
    // reviewed opening alone.
    view->OnCmdMsg(ID_XI_COUNTERPART, nullptr);
    EXPECT_EQ(cells(view, XI_PRODUCT).value(row), QString::number(100 * 364));
    QStringList labels;
    for (const auto& item : view->GetContextMenuItems())
        labels << item.text;
    EXPECT_TRUE(labels.contains(u"包含未核凭证"_s));
    EXPECT_FALSE(labels.contains(u"记账"_s));
}

} // namespace
