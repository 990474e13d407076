// "余额调节表": the statement computed from the records each side booked alone, its window and
// the condition dialog's checks.
#include "SingleBookTestSupport.h"

#include "app/VkMainFrm.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "singlebook/XmReconcile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>

using namespace Qt::StringLiterals;

namespace {

// One statement line as "own date|own summary|own amount||other date|other summary|other amount",
// amounts to the cent.
QString Line(const CXmReconcileRow& row)
{
    // Two fixed decimals make the comparison exact to the cent, so binary rounding noise in a sum,
    // such as 1149.9999999, still reads 1150.00.
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    return row.m_strOwnDate + u'|' + row.m_strOwnSummary + u'|' + amount(row.m_dOwnAmount) + u"||"_s +
           row.m_strOtherDate + u'|' + row.m_strOtherSummary + u'|' + amount(row.m_dOtherAmount);
}

// Builds the expected line through the same row type and formatter as an actual one, so the two
// sides of a comparison can differ only in their data.
QString Line(const char* ownDate, const char16_t* own, double ownAmount, const char* otherDate,
             const char16_t* other, double otherAmount)
{
    CXmReconcileRow row;
    row.m_strOwnDate = QString::fromLatin1(ownDate);
    row.m_strOwnSummary = QString::fromUtf16(own);
    row.m_dOwnAmount = ownAmount;
    row.m_strOtherDate = QString::fromLatin1(otherDate);
    row.m_strOtherSummary = QString::fromUtf16(other);
    row.m_dOtherAmount = otherAmount;
    return Line(row);
}

// The accounts and the logged-in operator come from SingleBookTest; each test adds the PX records
// it needs. The statement tests call BuildStatement directly, while the last two tests reach it or
// its conditions through the dialog and the window.
class ReconcileTest : public SingleBookTest {
protected:
    // The expectations below show what cer means: "2" is booked by both sides, "0" by the own
    // books alone, "1" by the counterpart alone. An opening record passes an empty cer with rn 0.
    void add(const char* t, int f, double my, const char* cer, const char16_t* summary, int rn = 1,
             const char* kno = "1001")
    {
        // MK follows CER, '0' for a counterpart-only record and '4' for the rest, and TT is the
        // month cut from the date: 20070310 gives 03.
        db().Execute(u"Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                     "Values(?,?,?,?,?,0,?,?,?,?,'201','0','0')"_s,
                     {QString::fromLatin1(t), QString::fromLatin1(kno), QString::fromUtf16(summary),
                      QString::fromLatin1(cer), std::int64_t(f), my, QString::fromLatin1(*cer == '1' ? "0" : "4"),
                      std::int64_t(rn), QString::fromLatin1(t).mid(4, 2)},
                     dbFailOnError);
    }
    QStringList statement(const QString& end, double counterpart, const QString& account = u"1001"_s)
    {
        CXmReconcileRowArray rows;
        CXmReconcileRow::BuildStatement(end, account, counterpart, db(), rows);
        QStringList lines;
        for (const CXmReconcileRow& row : rows)
            lines << Line(row);
        return lines;
    }
};

// Records with CER 2 count in the own balance, 1000 + 200 - 50 = 1150, but are no items, so just
// the balances and the two zero headings remain. The counterpart's 1200 need not agree: the
// adjusted figures simply stay 1150 and 1200.
TEST_F(ReconcileTest, RecordsBookedByBothSidesLeaveFourLines)
{
    add("20070101", 1, 1000, "", u"年初", 0);
    add("20070105", 1, 200, "2", u"收款");
    add("20070210", -1, 50, "2", u"付款");
    const double own = 1000 + 200 - 50;
    EXPECT_EQ(statement(u"20071231"_s, 1200),
              (QStringList{Line("", u"调节前本账户余额", own, "", u"调节前对方账户余额", 1200),
                           Line("", u"加：未达收入", 0, "", u"加：未达收入", 0),
                           Line("", u"减：未达支出", 0, "", u"减：未达支出", 0),
                           Line("", u"调节后本账户余额", own, "", u"调节后对方账户余额", 1200)}));
}

// The income items are added out of date order, March 1 before January 15, to show that the
// statement sorts them by date.
TEST_F(ReconcileTest, ItemsBookedByOneSideAreListedBesideEachOther)
{
    add("20070101", 1, 1000, "", u"年初", 0);
    add("20070301", 1, 300, "1", u"对方收甲");
    add("20070115", 1, 120, "1", u"对方收乙");
    add("20070220", -1, 80, "1", u"对方付");
    add("20070310", 1, 60, "0", u"本方收");
    // Must stay out of a statement for 1001: counted by mistake, it would raise the own balance to
    // 1065 and add a second item on the counterpart's side.
    add("20070320", 1, 5, "0", u"他户", 1, "1009");
    add("20080105", 1, 7, "1", u"期后对方收");  // after the end date: neither balance nor item
    const double own = 1000 + 60;         // the own books: opening and own-only records
    const double other = own + 120 + 300 - 80 - 60;  // what a counterpart in step would report
    // The two columns fill independently. The own side has two income items, so its expense
    // heading comes one row later than the other side's, and the shorter column is padded with
    // empty cells until both adjusted balances share the last row. Here both come to 1400: 1060 +
    // 420 - 80 and 1340 + 60.
    EXPECT_EQ(statement(u"20071231"_s, other),
              (QStringList{Line("", u"调节前本账户余额", own, "", u"调节前对方账户余额", other),
                           Line("", u"加：未达收入", 120 + 300, "", u"加：未达收入", 60),
                           Line("2007.01.15", u"对方收乙", 120, "2007.03.10", u"本方收", 60),
                           Line("2007.03.01", u"对方收甲", 300, "", u"减：未达支出", 0),
                           Line("", u"减：未达支出", 80, "", u"", 0),
                           Line("2007.02.20", u"对方付", 80, "", u"", 0),
                           Line("", u"调节后本账户余额", own + 420 - 80, "", u"调节后对方账户余额", other + 60)}));
    // The two adjusted balances agree when the counterpart reported in step.
    EXPECT_DOUBLE_EQ(own + 420 - 80, other + 60);
    // The end date bounds the own balance and the items.
    const QStringList early = statement(u"20070110"_s, 0);
    // On January 10 only the opening 1000 counts. The earliest one-sided record is dated January
    // 15, so no item joins the four fixed lines.
    EXPECT_EQ(early.first(), Line("", u"调节前本账户余额", 1000, "", u"调节前对方账户余额", 0));
    EXPECT_EQ(early.size(), 4);
}

// A statement from a later start date: the items still open at its end date that were booked
// before the start are outstanding too (the own balance counts every own record up to the
// end), so with a counterpart in step both adjusted balances agree, to the cent by hand.
TEST_F(ReconcileTest, ItemsOpenFromBeforeTheStartAreOutstandingSoBothSidesAgree)
{
    add("20070101", 1, 50000, "", u"年初", 0);
    add("20070110", 1, 3255, "2", u"一月存入");
    add("20070225", 1, 80, "1", u"二月利息（银行已记）");       // before the start, the bank's alone
    add("20070227", -1, 100, "0", u"二月支票（银行未付）");      // before the start, ours alone
    add("20070305", 1, 3100, "1", u"三月托收（银行已记）");
    add("20070320", -1, 2000, "0", u"三月支票（银行未付）");
    add("20070402", 1, 999, "1", u"四月到账");                  // after the end
    // Ours: 50000 + 3255 - 100 - 2000 = 51155. The bank's: 50000 + 3255 + 80 + 3100 = 56435.
    const QStringList lines = statement(u"20070331"_s, 56435);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), Line("", u"调节前本账户余额", 51155, "", u"调节前对方账户余额", 56435));
    EXPECT_EQ(lines[1], Line("", u"加：未达收入", 80 + 3100, "", u"加：未达收入", 0));
    // Each column holds its balance, two headings and two items, five rows without padding, and
    // the adjusted balances make the sixth. The size must hold before the later rows are indexed.
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    // The counterpart's side has no income items, so its expense heading, 100 + 2000 = 2100,
    // already stands beside the first own item.
    EXPECT_EQ(lines[2], Line("2007.02.25", u"二月利息（银行已记）", 80, "", u"减：未达支出", 2100));
    EXPECT_EQ(lines[3], Line("2007.03.05", u"三月托收（银行已记）", 3100, "2007.02.27", u"二月支票（银行未付）", 100));
    EXPECT_EQ(lines[4], Line("", u"减：未达支出", 0, "2007.03.20", u"三月支票（银行未付）", 2000));
    // 51155 + 3180 = 54335 = 56435 - 100 - 2000.
    EXPECT_EQ(lines.last(), Line("", u"调节后本账户余额", 54335, "", u"调节后对方账户余额", 54335));
}

TEST_F(ReconcileTest, AnAccountCodeWithAQuoteChangesNoStatement)
{
    add("20070101", 1, 1000, "", u"年初", 0);
    // The quote has to remain part of the account code. If it ended the literal in the query, the
    // condition would hold for every record and the opening 1000 would appear instead of 0.
    const QStringList lines = statement(u"20071231"_s, 0, u"1001' Or ''='"_s);
    EXPECT_EQ(lines.first(), Line("", u"调节前本账户余额", 0, "", u"调节前对方账户余额", 0));
}

// Each case fills the whole dialog, confirms it and expects either one message with the focus on
// the offending edit, or the accepted values.
TEST_F(ReconcileTest, TheDialogChecksItsConditionsInOrder)
{
    // Gives 1001 a record in 2007; without it the code would be refused for having no data, as
    // 1243 is below.
    add("20070105", 1, 200, "2", u"收款");
    // The year 1989 also lies before the open year, yet the message is the one about the year
    // itself, so that check comes first. 2007 has no February 29 and November no 31st. 1002 exists
    // but has sub-accounts, 9999 does not exist, and 1243 has no records. The last case shows that
    // a start after the end is accepted while both dates lie in 2007.
    const struct {
        const char* fields[6];
        const char* code;
        const char16_t* message;  // empty: accepted
        int focus;
    } cases[] = {
        {{"1989", "1", "1", "2007", "12", "31"}, "1001", u"起始时间的年度不合理，请重输!", 1105},
        {{"2007", "13", "1", "2007", "12", "31"}, "1001", u"起始时间的月份不合理，请重输!", 1221},
        {{"2007", "2", "29", "2007", "12", "31"}, "1001", u"起始时间的日不合理，请重输!", 1223},
        {{"2007", "1", "1", "1989", "12", "31"}, "1001", u"终止时间的年度不合理，请重输!", 1220},
        {{"2007", "1", "1", "2007", "0", "31"}, "1001", u"终止时间的月份不合理，请重输!", 1222},
        {{"2007", "1", "1", "2007", "11", "31"}, "1001", u"终止时间的日不合理，请重输!", 1224},
        {{"2006", "12", "31", "2007", "12", "31"}, "1001", u"起始时间小于本年度的年初日，请重输!", 1105},
        {{"2007", "1", "1", "2008", "1", "1"}, "1001", u"终止时间大于本年度的年末日，请重输!", 1220},
        {{"2007", "1", "1", "2007", "12", "31"}, "", u"指定账户不能为空，请重输!", 1225},
        {{"2007", "1", "1", "2007", "12", "31"}, "1002", u"指定账户不存在或非明细账户，请重输!", 1225},
        {{"2007", "1", "1", "2007", "12", "31"}, "9999", u"指定账户不存在或非明细账户，请重输!", 1225},
        {{"2007", "1", "1", "2007", "12", "31"}, "1243", u"指定账户本年度无任何数据，请重新指定其他账户！", 1225},
        {{"2007", "3", "1", "2007", "2", "1"}, "1001", u"", 0},
    };
    // Edit ids in the order of the fields array: start year, month and day, then end year, month
    // and day. The ids of the two dates alternate, so they cannot be counted up.
    static const int ids[6] = {1105, 1221, 1223, 1220, 1222, 1224};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + c.fields[0] + c.fields[1] + c.fields[2]);
        // A start year other than the open year keeps both year edits open.
        CXmReconcileDlg dialog(db(), {u"2006"_s, u"01"_s, u"01"_s, u"2007"_s, u"12"_s, u"31"_s, QString(), u"0"_s});
        // Fresh for each case, so the message list compared below holds nothing from an earlier
        // one.
        PromptScript prompts;
        VkModalScript script;
        QString focused;
        // Registered before Run, because the step acts on the dialog while Run is showing it.
        script.then([&](CVkDlg& d) {
            for (int k = 0; k < 6; ++k)
                d.GetDlgItemAs<QLineEdit>(ids[k])->setText(QString::fromLatin1(c.fields[k]));
            d.GetDlgItemAs<QLineEdit>(1225)->setText(QString::fromLatin1(c.code));
            d.GetDlgItemAs<QLineEdit>(1227)->setText(u"-12.5"_s);
            d.SendCommand(1228);
            // The focus is read right after the command, while the dialog still exists. Its
            // controls carry their id as object name, which is what the focus column is compared
            // with.
            if (d.focusWidget())
                focused = d.focusWidget()->objectName();
        });
        QString start, end, account;
        double balance = 0;
        const bool accepted = dialog.Run(start, end, account, balance);
        if (c.message[0] == 0) {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(prompts.messages().isEmpty());
            // Single digits come back padded: 2007, 3, 1 becomes 20070301.
            EXPECT_EQ(start + u' ' + end + u' ' + account, u"20070301 20070201 1001"_s);
            EXPECT_DOUBLE_EQ(balance, -12.5);
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(focused, QString::number(c.focus));
        }
    }
    // Has to follow the loop, whose cases need the accounts. With XM empty the dialog refuses with
    // its own message.
    db().Execute(u"Delete From XM"_s, dbFailOnError);
    CXmReconcileDlg dialog(db(), {});
    PromptScript prompts;
    VkModalScript script;
    script.then([](CVkDlg& d) { d.SendCommand(1228); });
    QString start, end, account;
    double balance = 0;
    EXPECT_FALSE(dialog.Run(start, end, account, balance));
    EXPECT_EQ(prompts.messages(), QStringList{u"本年度尚未设置账户"_s});
}

TEST_F(ReconcileTest, TheWindowShowsTheStatement)
{
    ASSERT_TRUE(app.CreateMainFrame());
    app.GetYearFile().m_strRights = u"02010214"_s;
    app.GetYearFile().m_strPath = db().GetName();
    ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    add("20070101", 1, 1000, "", u"年初", 0);
    add("20070115", -1, 30, "1", u"对方付");
    CVkDocTemplate* t = nullptr;
    // The window's template is found by flag and module; the loop does not stop at a match, so the
    // last one would win.
    for (const auto& owned : app.GetDocTemplates())
        if (auto* d = dynamic_cast<CVkDocTemplate*>(owned.get()); d && d->m_nFlag == 129 && d->m_nModule == 2)
            t = d;
    ASSERT_TRUE(t);
    // The script must be in place before OpenEntry, which brings up the condition dialog. It sets
    // the account alone, so the dates checked below are the dialog's defaults.
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1225)->setText(u"1001"_s);
        d.SendCommand(1228);
    });
    CVkDoc* opened = t->OpenEntry(t->m_entries[0], true, true, false);
    ASSERT_TRUE(opened);
    auto* doc = dynamic_cast<CVkxmDoc4*>(opened);
    auto* view = doc ? dynamic_cast<CVkxmView4*>(doc->GetFirstView()) : nullptr;
    // A view is obtained only through a valid document, so this check covers doc as well.
    ASSERT_TRUE(view);
    // A counterpart balance of 0 is kept as the empty text.
    EXPECT_EQ(t->m_conditions, (QStringList{u"2007"_s, u"01"_s, u"01"_s, u"2007"_s, u"12"_s, u"31"_s, u"1001"_s,
                                            QString()}));
    EXPECT_EQ(view->GetHeadFieldText(u"账户名称"_s), u"现金"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"时间"_s), u"2007年01月01日至2007年12月31日"_s);
    // Reads the cells anew on each call, so it can be used again after the refresh.
    const auto column = [&](int code) {
        QStringList cells;
        const int c = doc->GetDataColumnIndex(code);
        for (int r = 0; r < doc->GetRowCount(); ++r)
            cells << doc->GetCell(r, c);
        return cells;
    };
    // The counterpart's balance of 0 shows as an empty cell.
    EXPECT_EQ(column(XR_OTHER_AMOUNT), QStringList(5, QString()));
    // Five rows: balance, empty income heading, expense heading 30, the item of 30, and 1000 - 30
    // = 970. Zero amounts show as empty cells.
    EXPECT_EQ(column(XR_OWN_AMOUNT), (QStringList{u"1000"_s, QString(), u"30"_s, u"30"_s, u"970"_s}));
    EXPECT_EQ(column(XR_OWN_DATE), (QStringList{QString(), QString(), QString(), u"2007.01.15"_s, QString()}));
    // Each heading block becomes "first column,first row-last column,last row words". The first
    // heading row has one block of three columns per side, the second names the single columns.
    QStringList blocks;
    for (const CFormTopWord& w : doc->m_template.m_topWords)
        blocks << QStringLiteral("%1,%2-%3,%4 %5").arg(w.nCol1).arg(w.nRow1).arg(w.nCol2).arg(w.nRow2).arg(w.sWords);
    EXPECT_EQ(blocks, (QStringList{u"1,1-3,1 本 账 账 户"_s, u"1,2-1,2 日期"_s, u"2,2-2,2 摘     要"_s,
                                   u"3,2-3,2 金  额"_s, u"4,1-6,1 对 账 账 户"_s, u"4,2-4,2 日期"_s,
                                   u"5,2-5,2 摘     要"_s, u"6,2-6,2 金  额"_s}));
    CCmdUI down(43013);
    view->OnCmdMsg(43013, &down);
    EXPECT_FALSE(down.m_bEnabled);
    // Written behind the open window's back, so it can appear only through the refresh; row 1 is
    // the income heading, whose total becomes 7.
    add("20070116", 1, 7, "0", u"本方收");
    view->OnCmdMsg(ID_GRID_REFRESH, nullptr);
    EXPECT_EQ(column(XR_OTHER_AMOUNT).value(1), u"7"_s);
    doc->OnCloseDocument();
    // Lets events posted by the closing be handled before the log database is closed.
    QCoreApplication::processEvents();
    if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
        log->Close();
}

} // namespace
