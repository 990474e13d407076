// The generation run: lines built from the fixture's documents, settlements and cost sheet by
// the associations, compacting, the calendar month of a date, the picks and their settings.
#include "generator/GdDirDlg.h"
#include "generator/InvDirList.h"
#include "generator/MoneySheetDirDlg.h"
#include "generator/PzMaker.h"
#include "generator/PzMakerContext.h"
#include "generator/PzMakerService.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/VkDlg.h"

#include <QComboBox>
#include <QDate>
#include <QSet>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the voucher generator from picked sources to finished entry lines and checks each stage:
// building by association, folding, month arithmetic, the pick dialogs with their stored filters,
// and the notices about dates. SetUp puts associations into the ledger and documents into the
// inventory file, then loads the maker. Most tests set the maker's current kind, create a context
// on it and fill in the source list by hand; the last ones go through the service, which finds the
// kind and its data from the ledger. Inventory and ledger are separate databases, so settings of
// the picks go to inv and subjects to ledger().
class PzMakerContextTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        // One association row or more for every category the kinds build.
        const struct {
            // Rows sharing an Rn compete for the same category. For Rn 4 the goods code 1-1 finds
            // both 1-1 and its parent 1, and the longer one wins: the tax goes to 2171-1, not
            // 2171-9. For Rn 8 the empty code stands beside 0001, so 1009 takes what 1001 does
            // not.
            int rn;
            const char* subject;
            const char* fno1;
            const char* fno2;
        } links[] = {{2, "5401", "", ""},        {3, "5501", "1", ""},      {4, "2171-1", "1-1", ""},
                     {4, "2171-9", "1", ""},     {5, "2171-2", "", ""},    {6, "2121", "", ""},
                     {8, "1001", "0001", ""},     {8, "1009", "", ""},       {9, "1244", "1", ""},
                     {10, "1245", "", ""}};
        for (const auto& l : links)
            ledger().Execute(u"Insert Into PzMakerKno(Fn,Rn,ZWNO,FNO1,FNO2,FNO3,FNO4,FNO5) Values(0,?,?,?,?,'','','')"_s,
                             {std::int64_t(l.rn), QString::fromLatin1(l.subject), QString::fromLatin1(l.fno1),
                              QString::fromLatin1(l.fno2)},
                             dbFailOnError);
        // A relocation's incoming line, and a loss-and-gain document whose goods are associated.
        addLine("4", "000005", "02", "1-2", 1, 6, 0, 0);
        // The two lines share warehouse and goods but differ in direction, so a build that netted
        // them would show 2 instead of 5 and 3.
        addLine("5", "000008", "01", "1-1", 1, 5, 0, 0);
        addLine("5", "000008", "01", "1-1", -1, 3, 0, 0);
        // Comes last, since the associations must be in the ledger before the maker loads from it.
        maker.Load(ledger());
    }
    // The inventory is closed while the base fixture still stands, because the base class supplies
    // the path it was opened from.
    void TearDown() override
    {
        inv.Close();
        InventoryFixture::TearDown();
    }
    // Adds a line without its heading in GdDir. Building from a hand-set list works with lines
    // alone; a test that picks the document in a directory has to insert the heading as well. The
    // quantity nu defaults to 0.
    void addLine(const char* type, const char* number, const char* warehouse, const char* goods, int f, double my,
                 double mys, double tax, double nu = 0)
    {
        inv.Execute(
            u"Insert Into P3(YW,GNO,PTT,TT,CER,FNO,CNO,KNO,F,MY,MYS,TAX,NU,RN) Values(?,?,'01','','','1',?,?,?,?,?,?,?,2)"_s,
            {QString::fromLatin1(type), QString::fromLatin1(number), QString::fromLatin1(warehouse),
             QString::fromLatin1(goods), std::int64_t(f), my, mys, tax, nu},
            dbFailOnError);
    }
    // Turns each line into side, subject, amount and summary. Twelve significant digits hide the
    // rounding noise of double sums, so 250 + 42.5 compares as 292.5, while small amounts such as
    // 1.1e-05 stay visible.
    static QStringList table(const CZwP0Array& lines)
    {
        QStringList out;
        for (const CZwP0& l : lines)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.F > 0 ? u"Dr"_s : u"Cr"_s, l.KNO, QString::number(l.MY, 'g', 12), l.MRY);
        return out;
    }

    // The month a reset pick list starts from: today's month of the open year (the fixture's
    // calendar has calendar months), January before February.
    static int defaultMonth()
    {
        const int month = QDate::currentDate().month();
        return month >= 2 ? month : 1;
    }
    // Shows month 01 in a directory; answers the month it showed before.
    static int showMonthOne(CInvDirDlg& directory)
    {
        auto* combo = directory.GetDlgItemAs<QComboBox>(1007);
        const int before = combo ? combo->currentIndex() : -1;
        if (combo)
            combo->setCurrentIndex(1);
        directory.OnCloseUpMonth();
        return before;
    }

    JetDb inv;
    CPzMaker maker;
};

TEST_F(PzMakerContextTest, EveryKindBuildsItsLinesFromTheAssociations)
{
    const struct {
        // The document kinds take six-digit document numbers as their list, the cost sheet kinds a
        // two-digit month such as 01.
        const char* name;
        int kind;
        const char* list;
        std::function<void(CInvOptions&)> options;
        // An empty list means the build must fail. A case with both lines and a message is one
        // that builds but warns: with 42.5 of tax left off the payable, debits of 292.5 face a
        // credit of 250 and the text names 42.50. On the revenue side 80 faces 93.6, giving
        // -13.60, so the difference is debit less credit.
        QStringList lines;
        QString message;  // the part the message must hold
    } cases[] = {
        {"purchase, input tax on the payable (options 2 = 0, 7 = 1); the child association wins", 0, "000001",
         [](CInvOptions& o) { o.m_nOptions[2] = 0; o.m_nOptions[7] = 1; },
         {u"Dr 1243-1 250 购进"_s, u"Dr 2171-1 42.5 进项税"_s, u"Cr 2121 292.5 应付购货款"_s}, {}},
        {"purchase, the default option 2 = 1: no tax line", 0, "000001", [](CInvOptions& o) { o.m_nOptions[2] = 1; },
         {u"Dr 1243-1 250 购进"_s, u"Cr 2121 250 应付购货款"_s}, {}},
        {"purchase, tax not on the payable: named difference", 0, "000001",
         [](CInvOptions& o) { o.m_nOptions[2] = 0; o.m_nOptions[7] = 0; },
         {u"Dr 1243-1 250 购进"_s, u"Dr 2171-1 42.5 进项税"_s, u"Cr 2121 250 应付购货款"_s}, u"42.50"_s},
        {"sales cost", 1, "01", {}, {u"Dr 5401 50 销售成本"_s, u"Cr 1243-1 50 销售成本"_s}, {}},
        {"internal transfer with the price difference", 2, "01", {},
         {u"Dr 1244 45 内部调拨转入"_s, u"Cr 1243-1 30 内部调拨转出"_s, u"Cr 1245 15 进销差价"_s}, {}},
        {"requisition by unit", 3, "01", {}, {u"Dr 5501 6 领用存货成本"_s, u"Cr 1243-2 6 领用存货成本"_s}, {}},
        {"relocation: each line on its own side", 4, "01", {},
         {u"Dr 1243-1 6 移库存货成本"_s, u"Cr 1243-1 6 移库存货成本"_s}, {}},
        {"loss and gain by direction", 5, "000008", {},
         {u"Dr 1243-1 5 处理存货损溢"_s, u"Cr 1243-1 3 处理存货损溢"_s}, {}},
        {"sales revenue, tax on the receivable (option 3 = 0, 6 = 1)", 6, "000002",
         [](CInvOptions& o) { o.m_nOptions[3] = 0; o.m_nOptions[6] = 1; },
         {u"Dr 1131 93.6 应收销货款"_s, u"Cr 5101 80 销售收入"_s, u"Cr 2171-2 13.6 销项税"_s}, {}},
        {"sales revenue, tax not on the receivable (3 = 0, 6 = 0): named difference", 6, "000002",
         [](CInvOptions& o) { o.m_nOptions[3] = 0; o.m_nOptions[6] = 0; },
         {u"Dr 1131 80 应收销货款"_s, u"Cr 5101 80 销售收入"_s, u"Cr 2171-2 13.6 销项税"_s}, u"-13.60"_s},
        {"payment", 7, "000001", {}, {u"Dr 2121 292.5 付货款"_s, u"Cr 1001 292.5 付货款"_s}, {}},
        {"receipt: the empty code takes the account no other row took", 8, "000002", {},
         {u"Dr 1009 93.6 收货款"_s, u"Cr 1131 93.6 收货款"_s}, {}},
        {"a loss-and-gain document whose goods no association covers is refused", 5, "000006", {}, {},
         u"单据：000006  代码：02/3  类别：存货(资产类)"_s},
        {"a cost month without rows of the kind", 1, "02", {}, {}, u"本月无此类存货单据!"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        maker.m_nCurrent = c.kind;
        // A new context for each case, so that lines, options and unmatched rows of the previous
        // kind do not carry over.
        CPzMakerContext context(maker, inv);
        // Load comes before the case's own options, which would otherwise be overwritten by the
        // stored ones.
        context.m_options.Load(inv);
        if (c.options)
            c.options(context.m_options);
        context.m_strList = QString::fromLatin1(c.list);
        // Has to exist before BuildLines so that it catches the messages of the run.
        PromptScript script;
        const bool built = context.BuildLines();
        // The return value follows the lines, not the messages: a named difference still counts as
        // built.
        EXPECT_EQ(built, !c.lines.isEmpty());
        EXPECT_EQ(table(context.m_lines), c.lines);
        if (c.message.isEmpty()) {
            EXPECT_EQ(script.messages(), QStringList());
        } else {
            // Stops the test here when no message came, since first() on an empty list is not
            // allowed.
            ASSERT_EQ(script.messages().size(), 1);
            EXPECT_TRUE(script.messages().first().contains(c.message)) << script.messages().first().toStdString();
        }
    }
}

// A line on a subject kept by quantity carries the quantity of the goods it books; a line on
// any other subject carries none (a foreign-currency subject's second figure is no quantity);
// a quantity subject's line left without one is named.
TEST_F(PzMakerContextTest, LinesOnQuantitySubjectsCarryTheSheetsQuantity)
{
    // 40 台 of class 1 for 6,000 and 100 个 of class 2 for 4,000 on one purchase sheet.
    addLine("0", "000010", "01", "1-1", 1, 6000, 0, 0, 40);
    // Different goods class and unit from the line above. The quantities 40 and 100 must stay with
    // their own subjects, and the payable of 10000 carries neither nor their sum.
    addLine("0", "000010", "02", "2-1", 1, 4000, 0, 0, 100);
    addLine("0", "000011", "01", "1-1", 1, 700, 0, 0, 0);
    const struct {
        const char* name;
        int kind;
        const char* list;
        // One character for each subject: 1 keeps it by quantity, 2 by foreign currency, 0 by
        // amount only. With 12 the second subject therefore books 4000 and a quantity of 0.
        const char* fz12;  // FZ of 1243-1 and 1243-2
        QStringList lines;
        QString message;  // empty: none
    } cases[] = {
        {"purchase on two quantity subjects", 0, "000010", "11",
         {u"Dr 1243-1 6000 40"_s, u"Dr 1243-2 4000 100"_s, u"Cr 2121 10000 0"_s}, {}},
        {"a foreign-currency subject takes no quantity", 0, "000010", "12",
         {u"Dr 1243-1 6000 40"_s, u"Dr 1243-2 4000 0"_s, u"Cr 2121 10000 0"_s}, {}},
        {"subjects kept by amount only", 0, "000010", "00",
         {u"Dr 1243-1 6000 0"_s, u"Dr 1243-2 4000 0"_s, u"Cr 2121 10000 0"_s}, {}},
        {"a sheet line without a quantity is named", 0, "000011", "11", {u"Dr 1243-1 700 0"_s, u"Cr 2121 700 0"_s},
         u"下列分录行的科目按数量核算，生成的分录行没有数量，请补录：\n借 1243-1 700.00（购进）"_s},
        {"the cost sheet's quantity on the inventory side", 1, "01", "11",
         {u"Dr 5401 50 0"_s, u"Cr 1243-1 50 20"_s}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both subjects are set in every case because the ledger keeps the values of the case
        // before. The maker is not loaded again, so the flag has to be read from the ledger after
        // that load.
        for (int i = 0; i < 2; ++i)
            ledger().Execute(u"Update SUBT Set FZ=? Where KNO=?"_s,
                             {QString(QLatin1Char(c.fz12[i])), i == 0 ? u"1243-1"_s : u"1243-2"_s}, dbFailOnError);
        maker.m_nCurrent = c.kind;
        CPzMakerContext context(maker, inv);
        context.m_options.Load(inv);
        // Option 2 is fixed so that the expected lines do not depend on the stored setting.
        context.m_options.m_nOptions[2] = 1;  // no tax line
        context.m_strList = QString::fromLatin1(c.list);
        PromptScript script;
        // A missing quantity is reported but does not stop the build, so this holds for sheet
        // 000011 too.
        ASSERT_TRUE(context.BuildLines());
        QStringList lines;
        for (const CZwP0& l : context.m_lines)
            lines << QStringLiteral("%1 %2 %3 %4").arg(l.F > 0 ? u"Dr"_s : u"Cr"_s, l.KNO, QString::number(l.MY, 'g', 12),
                                                      QString::number(l.NU, 'g', 12));
        EXPECT_EQ(lines, c.lines);
        // Compares the whole message, with side, subject, amount and summary of the line
        // concerned, and demands silence in the other cases.
        EXPECT_EQ(script.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// One uncovered row is enough to refuse the whole run. The record of unmatched rows is complete,
// while the message is cut to stay readable.
TEST_F(PzMakerContextTest, UnmatchedRowsAreListedUpToTenAndOnlyWhenTheyCarryAnAmount)
{
    // Twelve purchase lines of a warehouse-and-goods pair no association covers, and one of
    // them worth only 0.00001, which does not count.
    for (int i = 0; i < 12; ++i)
        addLine("0", "000009", "02", "9", 1, i == 0 ? 0.00001 : 1, 0, 0);
    maker.m_nCurrent = 0;
    CPzMakerContext context(maker, inv);
    context.m_options.Load(inv);
    context.m_strList = u"000009"_s;
    PromptScript script;
    EXPECT_FALSE(context.BuildLines());
    EXPECT_TRUE(context.m_lines.isEmpty());
    // Twelve rows less the one worth 0.00001. Identical rows are not merged, or one would be left.
    EXPECT_EQ(context.m_unmatched.size(), 11);
    ASSERT_EQ(script.messages().size(), 1);
    const QStringList shown = script.messages().first().split(u'\n');
    // A heading, ten rows and the dots that stand for the eleventh.
    EXPECT_EQ(shown.size(), 1 + 10 + 1);
    EXPECT_EQ(shown.last(), u"…………"_s);
    EXPECT_EQ(shown[1], u"单据：000009  代码：02/9  类别：存货(资产类)"_s);
}

TEST_F(PzMakerContextTest, CompactingDropsTinyLinesThenFoldsBySubjectAndSide)
{
    maker.m_nCurrent = 0;
    CPzMakerContext context(maker, inv);
    // The limit lies between the first two rows: 0.00001 goes, 0.000011 stays. The last row shows
    // that the size counts and not the sign.
    const struct {
        const char* subject;
        int f;
        double my;
        const char16_t* summary;
    } lines[] = {{"1001", 1, 0.00001, u"tiny"}, {"1002", 1, 0.000011, u"kept"},  {"2121", -1, 5, u"first"},
                 {"2121", -1, -5, u"cancel"},   {"1001", -1, 2, u"credit"},      {"1001", 1, 3, u"debit"},
                 {"1001", -1, 4, u"more"},      {"1001", 1, -0.000005, u"tiny"}};
    for (const auto& l : lines) {
        CZwP0 line;
        line.KNO = QString::fromLatin1(l.subject);
        line.F = l.f;
        line.MY = l.my;
        line.MRY = QString::fromUtf16(l.summary);
        context.m_lines.append(line);
    }
    // Tiny lines have to go before the folding. Otherwise the first row would open the group for
    // 1001 debit, putting it at the top with the summary "tiny".
    context.CompactLines();
    // Groups stand in the order of their first line and keep its summary: credits 2 and 4 on 1001
    // give 6 under "credit". The debit of 3 on the same subject is not set off against them. 5 and
    // -5 on 2121 leave a line of 0, since nothing is dropped after folding.
    EXPECT_EQ(table(context.m_lines),
              (QStringList{u"Dr 1002 1.1e-05 kept"_s, u"Cr 2121 0 first"_s, u"Cr 1001 6 credit"_s, u"Dr 1001 3 debit"_s}));
}

TEST_F(PzMakerContextTest, TheMonthOfADateFollowsTheSourceFilesCalendar)
{
    CPzMakerContext context(maker, inv);
    const struct {
        const char* date;
        int month;
    } cases[] = {{"20061231", 0}, {"20070101", 1}, {"20070615", 6}, {"20071201", 12}, {"20071231", 12}, {"20080101", 13}};
    for (const auto& c : cases)
        EXPECT_EQ(context.PeriodOfDate(QString::fromLatin1(c.date)), c.month) << c.date;
}

// The filters of the last pick are stored as a numbered list, under 150 for documents (7 items)
// and 160 for settlements (5 items). A list of another length cannot be matched to the filters by
// position, so it is dropped as a whole.
TEST_F(PzMakerContextTest, PicksResetStoredSettingsOfTheWrongSizeAndKeepThemOnCancel)
{
    CSysCsTab settings(&inv);
    // Deletes before saving, so that a case starts with exactly the items given and not with what
    // the previous pick stored.
    const auto storeList = [&](int csn, const QStringList& items) {
        settings.DeleteNumberedList(9000, csn, 0, &inv);
        settings.SaveNumberedList(9000, csn, 0, items, &inv);
    };
    const auto storedList = [&](int csn) {
        QStringList items;
        settings.GetNumberedList(9000, csn, 0, items, &inv);
        return items;
    };
    // One item too few and one too many around the valid 7. The x entries would show up in the
    // filters or in the stored list if part of the old list were used.
    for (int size : {6, 8}) {
        SCOPED_TRACE(size);
        QStringList items(size, u"x"_s);
        items[0] = u"000001"_s;
        storeList(150, items);
        maker.m_nCurrent = 0;
        CPzMakerContext context(maker, inv);
        context.m_nSubKind = 0;
        // Stays -1 if the dialog step never ran, which the comparison with the default month then
        // reveals.
        int shownMonth = -1;
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            // The cast is unchecked and relies on kind 0 opening a document directory; the
            // settlement pick below relies on its own dialog type in the same way.
            auto& directory = static_cast<CGdDirDlg&>(dialog);
            shownMonth = showMonthOne(directory);
            // Clears whatever the directory selected on opening, so that the pick consists of the
            // named row alone.
            directory.GetList()->ClearSelection();
            directory.GetList()->SelectItemsByText({u"000001"_s});
            dialog.SendCommand(IDOK);
        });
        ASSERT_TRUE(context.PickDocuments());
        EXPECT_EQ(context.m_strList, u"000001"_s);
        EXPECT_EQ(shownMonth, defaultMonth());
        const QStringList stored = storedList(150);
        ASSERT_EQ(stored.size(), 7);
        EXPECT_EQ(stored[0], u"000001"_s);
        // Item 0 is the pick and item 1 the month, which is covered by shownMonth; the rest must
        // be back at their defaults with no x left.
        EXPECT_EQ(stored.mid(2), (QStringList{u""_s, u""_s, u""_s, u"0"_s, u"0"_s}));
    }
    // A settlement list of the wrong size is reset whole; Cancel keeps what is stored.
    storeList(160, {u"000002"_s, u"x"_s, u"x"_s, u"x"_s});
    maker.m_nCurrent = 7;
    CPzMakerContext context(maker, inv);
    context.m_nSubKind = 0;
    VkModalScript cancel;
    cancel.cancel();
    EXPECT_FALSE(context.PickSettlements());
    // Still four items: the reset happens in memory and reaches the table only when a pick is
    // confirmed.
    EXPECT_EQ(storedList(160).size(), 4);
    VkModalScript ok;
    ok.then([&](CVkDlg& dialog) {
        auto& directory = static_cast<CMoneySheetDirDlg&>(dialog);
        EXPECT_EQ(showMonthOne(directory), defaultMonth());
        directory.GetList()->SelectItemsByText({u"000001"_s});
        dialog.SendCommand(IDOK);
    });
    // The same context is used again after Cancel, so a cancelled pick must leave it fit for
    // another one.
    ASSERT_TRUE(context.PickSettlements());
    EXPECT_EQ(context.m_strList, u"000001"_s);
    EXPECT_EQ(storedList(160).size(), 5);
}

// Covers the whole path behind the voucher window. The service gets only the ledger and a run to
// fill, so the fixture's maker and contexts play no part here.
TEST_F(PzMakerContextTest, TheInstalledGeneratorRunsTheKindInUseForTheVoucherWindow)
{
    // The heading makes 000007 appear in the directory, and the line added below gives it an
    // amount. Its goods 1-2 fall under the same inventory subject as those of 000001.
    inv.Execute(u"Insert Into GdDir(Yw,GNo,PTT,PT,TT,Cer,STT,SCer,FNo) Values('0','000007','01','20070112','','','','','1')"_s,
                dbFailOnError);
    addLine("0", "000007", "01", "1-2", 1, 10, 0, 1.3);
    CSysCsTab settings(&inv);
    // Stores month 01 with the valid length of 7, so the directory opens on January, where both
    // documents lie, whatever today's date is.
    settings.SaveNumberedList(9000, 150, 0, {u""_s, u"01"_s, u""_s, u""_s, u""_s, u"0"_s, u"0"_s}, &inv);
    CPzMakerService service;
    VkModalScript script;
    script.then([](CVkDlg& dialog) {
        auto& directory = static_cast<CGdDirDlg&>(dialog);
        directory.GetList()->ClearSelection();
        directory.GetList()->SelectItemsByText({u"000001"_s, u"000007"_s});
        dialog.SendCommand(IDOK);
    });
    CPzMakerRun run;
    PromptScript prompts;
    ASSERT_TRUE(service.Run(ledger(), run)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(run.kind, 0);
    EXPECT_EQ(run.mark.size(), 12);
    // The mark is the picked numbers joined without a separator, six characters each. They are
    // compared as a set, so the order of the two is left open.
    EXPECT_EQ(QSet<QString>({run.mark.left(6), run.mark.mid(6)}), (QSet<QString>{u"000001"_s, u"000007"_s}));
    // 250 and 10 fold into one line for each subject. The tax of 1.3 appears nowhere, as under
    // option 2 = 1.
    EXPECT_EQ(table(run.lines), (QStringList{u"Dr 1243-1 260 购进"_s, u"Cr 2121 260 应付购货款"_s}));

    // Cancel hands nothing back.
    VkModalScript cancel;
    cancel.cancel();
    // A separate run, because the first still holds its lines and would hide whether Cancel filled
    // anything in.
    CPzMakerRun none;
    EXPECT_FALSE(service.Run(ledger(), none));
    EXPECT_TRUE(none.lines.isEmpty());
}

// The lines carry no date: the voucher keeps its own. A source of another month than the
// voucher's date is named with its date, so the operator can correct the voucher's date.
TEST_F(PzMakerContextTest, SourcesOfAnotherMonthThanTheVoucherAreNamedWithTheirDates)
{
    // A heading without lines is enough here, since DateNotice is called without building
    // anything.
    inv.Execute(u"Insert Into GdDir(Yw,GNo,PTT,PT,TT,Cer,STT,SCer,FNo) Values('0','000009','02','20070215','','','','','1')"_s,
                dbFailOnError);
    // The closing sentence shared by the March cases; the February cases spell out their own.
    const QString booked3 = u"\n生成的分录行按凭证日期记入3月；如应记入单据的月份，请在存盘前改正凭证日期。"_s;
    const struct {
        const char* name;
        int kind;
        QString list;
        // Months are compared, not days: a voucher of 15 January accepts the document of 10
        // January silently. With a voucher of 28 February only 000001 is named and 000009 is left
        // out. An empty date gives no notice.
        QString date;
        QString notice;
    } cases[] = {
        {"documents of two other months", 0, u"000001000009"_s, u"20070331"_s,
         u"凭证日期为2007.03.31（3月），所选单据中“000001”（2007.01.10）、“000009”（2007.02.15）不是3月的。"_s + booked3},
        {"one of the voucher's month, one not", 0, u"000001000009"_s, u"20070228"_s,
         u"凭证日期为2007.02.28（2月），所选单据中“000001”（2007.01.10）不是2月的。"
         u"\n生成的分录行按凭证日期记入2月；如应记入单据的月份，请在存盘前改正凭证日期。"_s},
        {"the voucher's month", 0, u"000001"_s, u"20070115"_s, QString()},
        {"no voucher date", 0, u"000001"_s, QString(), QString()},
        {"a settlement", 7, u"000001"_s, u"20070331"_s,
         u"凭证日期为2007.03.31（3月），所选单据中“000001”（2007.01.20）不是3月的。"_s + booked3},
        {"a cost sheet", 3, u"01"_s, u"20070210"_s,
         u"凭证日期为2007.02.10（2月），所选的是1月的出库成本计算表。"
         u"\n生成的分录行按凭证日期记入2月；如应记入1月，请在存盘前改正凭证日期。"_s},
        {"the cost sheet of the voucher's month", 3, u"01"_s, u"20070131"_s, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        maker.m_nCurrent = c.kind;
        CPzMakerContext context(maker, inv);
        context.m_nSubKind = c.kind == 7 ? 0 : c.kind == 3 ? 3 : 0;
        context.m_strList = c.list;
        context.m_strVoucherDate = c.date;
        // A cost sheet has no date of its own, so its notice speaks of the month in the list, 01,
        // instead of naming documents.
        EXPECT_EQ(context.DateNotice(), c.notice);
    }
}

// A directory without stored filters opens on the voucher's month (not the calendar's); the
// month a pick stored stands. The run hands back what the operator is to know of the dates.
TEST_F(PzMakerContextTest, TheDirectoriesOpenOnTheVouchersMonth)
{
    CSysCsTab settings(&inv);
    const struct {
        const char* name;
        int kind;
        QString date;
        // Stored filters outrank the voucher's date: a March voucher then opens on January. The
        // notice comes all the same, because it depends on the picked source and not on the month
        // shown.
        bool stored;  // the last pick left month 01 in the settings
        int shownMonth;
        bool noticed;
    } cases[] = {
        {"documents, March voucher", 0, u"20070331"_s, false, 3, true},
        {"documents, no date", 0, QString(), false, defaultMonth(), false},
        {"documents, stored month", 0, u"20070331"_s, true, 1, true},
        {"documents, January voucher", 0, u"20070120"_s, false, 1, false},
        {"settlements, February voucher", 7, u"20070228"_s, false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A confirmed pick stores its filters, so without this the second case would open on the
        // month left by the first.
        settings.DeleteNumberedList(9000, 150, 0, &inv);
        settings.DeleteNumberedList(9000, 160, 0, &inv);
        if (c.stored) {
            // The lengths 7 and 5 are the valid ones; any other would be reset and the stored
            // month lost.
            settings.SaveNumberedList(9000, 150, 0, {u""_s, u"01"_s, u""_s, u""_s, u""_s, u"0"_s, u"0"_s}, &inv);
            settings.SaveNumberedList(9000, 160, 0, {u""_s, u"01"_s, u""_s, u""_s, u"0"_s}, &inv);
        }
        // The service reads the kind in use from this ledger setting, where the tests above set
        // m_nCurrent on their own maker.
        ledger().Execute(u"Update SysCsTab Set CsVal=? Where Cs=9131 And CsN=1"_s, {QString::number(c.kind)},
                         dbFailOnError);
        CPzMakerService service;
        int shown = -1;
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            auto* combo = dialog.GetDlgItemAs<QComboBox>(1007);
            // A failed assertion leaves only this step, not the test; the checks after Run still
            // follow.
            ASSERT_TRUE(combo);
            shown = combo->currentIndex();
            // Every month, then the January source.
            combo->setCurrentIndex(0);
            static_cast<CInvDirDlg&>(dialog).OnCloseUpMonth();
            // Looks the list up by its common base class, so that one step serves both the
            // document and the settlement directory.
            auto* list = dialog.findChild<CInvDirList*>();
            ASSERT_TRUE(list);
            list->ClearSelection();
            list->SelectItemsByText({u"000001"_s});
            dialog.SendCommand(IDOK);
        });
        CPzMakerRun run;
        // The date is an input of the run; mark, lines and notice are what comes back.
        run.date = c.date;
        PromptScript prompts;
        ASSERT_TRUE(service.Run(ledger(), run)) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(shown, c.shownMonth);
        EXPECT_EQ(run.mark, u"000001"_s);
        // Checks only whether there is a notice; its wording is covered by the test before this
        // one. Both sources numbered 000001 are of January, hence silence for the January voucher
        // and for the one without a date.
        EXPECT_EQ(!run.notice.isEmpty(), c.noticed) << run.notice.toStdString();
    }
}

} // namespace
