// The project and unit detail ledger: caption and layout, opening with and without the
// condition dialog, the multi-column form's columns, an unknown unit, and its figures
// against the ledger's own book and the single-unit books.
#include "SplitStoreFixture.h"

#include "ZwApp.h"
#include "books/BookText.h"
#include "books/ZwSanLDoc.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "split/CkBookDoc.h"
#include "split/CkColumnBook.h"
#include "split/CkSelectDlg.h"
#include "ui/VkDlg.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Category 2 keeps quantities. Subject 1801 has the fixture's ledgerLines1801, each own
// line also posted to the ledger (P0).
class CkBookDocTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        CCkKm::SaveProjectInfo(2, 1, u"材料"_s, db);
        int rn = 0;
        QString previous;
        for (const LineRow& r : ledgerLines1801()) {
            // Lines go in one at a time, so the current line is already stored when the Update
            // below looks for it.
            addLines(db, {r});
            // Lines with another mark stay out of P0. They are skipped before the numbering, so
            // they neither take a number nor break a run.
            if (QString::fromLatin1(r.jc) != u"0"_s)
                continue;
            const QString cer = QString::fromLatin1(r.cer);
            // Numbers the lines within a voucher: 0002, 0002, 0003 get 1, 2, 1. Lines of one
            // voucher must therefore be adjacent in the fixture, or the count restarts.
            rn = cer == previous ? rn + 1 : 1;
            previous = cer;
            const QString t = QString::fromLatin1(r.t);
            // Voucher number, date and amount together have to identify a single line; two lines
            // equal in all three would both take the later number.
            db.Execute(u"Update PM Set RN=? Where CER=? And T=? And MY=?"_s, {std::int64_t(rn), cer, t, r.my},
                       dbFailOnError);
            // The same line goes to the ledger table with the same voucher and line number. The
            // month column is cut from the date, so 20070215 gives 02.
            db.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                       "Values(?,?,?,?,'1801',?,?,0,?,?,'101','0','0')"_s,
                       {t, cer, std::int64_t(rn), QString::fromUtf16(r.mry), std::int64_t(r.f), r.my,
                        QString::fromLatin1(r.mk), t.mid(4, 2)},
                       dbFailOnError);
        }
    }

    // A book as a caller opens it: stored conditions (the defaults when empty), then the
    // four texts, the grid and the loading hook.
    std::unique_ptr<CCkBookDoc> openBook(const QStringList& params, const QStringList& conditions = {})
    {
        auto doc = std::make_unique<CCkBookDoc>();
        // The same flag by which the template test below finds this book's template.
        doc->m_nFlag = 260;
        doc->m_nModule = 1;
        // Conditions are set before InitDocument and the opening call, so both work from the
        // stored values.
        doc->Conditions() = conditions;
        doc->InitDocument();
        // A refused opening gives a null pointer, which is why the tests assert the result before
        // using it.
        if (!doc->OpenWithParams(params))
            return nullptr;
        doc->BuildGrid();
        // The order follows the opening of a frame: the grid is built and the book marked open
        // before the hook loads its rows.
        doc->m_bOpen = 1;
        doc->OnOpenFrame();
        return doc;
    }
    // Stored conditions with the detail option, the multi-column switch, its dimension and
    // the hide-empty switch.
    static QStringList conditions(int option, int multi = 0, int dimension = 0, int hide = 1,
                                  const QString& start = u"01"_s, const QString& end = u"12"_s)
    {
        // The order is fixed, since the book reads these by position. Position 3 is the output
        // mode and 4 the detail flag. Positions 7 to 10 stay empty because subject, projects and
        // unit come through the opening texts here; the dialog puts the subject at 7 and the first
        // project at 8. The last three are the multi-column switch, its dimension (0 first
        // project, 1 second project, 2 unit) and the hide-empty switch.
        return {start, end, u""_s, QString::number(option), u"1"_s, u"0"_s, u"1"_s, u""_s, u""_s, u""_s, u""_s,
                QString::number(multi), QString::number(dimension), QString::number(hide)};
    }

    static QString cell(const CZwSanLDoc& doc, int row, int code)
    {
        // A column that the layout lacks reads as "-", so it can't be mistaken for an empty cell.
        const int c = doc.GetDataColumnIndex(code);
        return c < 0 ? u"-"_s : doc.GetCell(row, c);
    }
    static QStringList amountRows(const CZwSanLDoc& doc)
    {
        // Each row becomes one text, for instance 01|10|0001|一月|10||借|110, so two books can be
        // compared whole and a mismatch prints readably.
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            QStringList cells;
            // The split monthly book spaces its total texts apart further than the ledger's.
            for (int code : {BF_MONTH, BF_DAY, BF_CER, BF_SUMMARY, BF_DEBIT, BF_CREDIT, BF_SIDE, BF_BALANCE})
                cells << (code == BF_SUMMARY ? books::CompactSummary(cell(doc, r, code)) : cell(doc, r, code));
            out << cells.join(u'|');
        }
        return out;
    }
    // The balance of the last row that shows one, debit positive.
    static double closing(const CZwSanLDoc& doc)
    {
        // Searches from the bottom, because rows below the last balance may leave the side empty.
        for (int r = doc.GetRowCount() - 1; r >= 0; --r) {
            const QString side = cell(doc, r, BF_SIDE);
            if (side.isEmpty())
                continue;
            // The cell holds the amount without its side: 贷 with 5 gives -5. A book in which no
            // row shows a side gives 0, the same as a true zero balance.
            return (side == u"贷"_s ? -1 : 1) * cell(doc, r, BF_BALANCE).toDouble();
        }
        return 0;
    }
    // The column cells of the multi-column form's last "本 年 累 计" row.
    static QStringList yearTotals(const CZwSanLDoc& doc)
    {
        // The spaced text is compared exactly as the multi-column form writes it, without
        // CompactSummary. A book with no such row gives an empty list.
        const int summary = doc.GetDataColumnIndex(BF_SUMMARY);
        for (int r = doc.GetRowCount() - 1; r >= 0; --r) {
            if (doc.GetCell(r, summary) != u"本 年 累 计"_s)
                continue;
            QStringList out;
            // The amount columns begin directly to the right of the summary, debit columns first,
            // in the order of m_colCodes and m_colNames.
            for (int k = 0; k < doc.m_nColumnCount; ++k)
                out << doc.GetCell(r, summary + 1 + k);
            return out;
        }
        return {};
    }
    static QString summaryOf(const CZwSanLDoc& doc, int row)
    {
        return books::CompactSummary(cell(doc, row, BF_SUMMARY));
    }
    static QStringList headerWords(const CZwSanLDoc& doc)
    {
        QStringList out;
        for (const CFormTopWord& block : doc.m_template.m_topWords)
            out << block.sWords;
        return out;
    }
};

TEST_F(CkBookDocTest, CaptionLayoutAndDetailFlag)
{
    // The first fields are the opening texts and conditions, the rest what the book must make of
    // them. Layout 0 is the plain form, 1 quantity-amount and 9 multi-column. The subject sits in
    // the second head text and moves up to the first only when both a project and a unit follow
    // it; two projects share one text, joined by ×. Multi-column is refused when its dimension is
    // already fixed, as with leaf 10101 by first project, while 101 can still be split.
    const struct {
        const char* name;
        const char* subject;
        const char *first, *second, *unit;
        int option, multi, dimension;
        const char *start, *end;
        int layout, several, detail;
        const char16_t *limit1, *limit2, *limit3;
        const char *firstAfter, *secondAfter, *unitAfter;
    } cases[] = {
        {"subject only; an unused second project is cleared", "1801", "", "20101", "", 0, 0, 0, "01", "12", 0, 1, 0,
         u"", u"账户：(1801)科目1801", u"", "1", "", ""},
        {"fixed leaf and unit, one month", "1801", "10101", "", "0001", 0, 0, 0, "05", "05", 0, 0, 1,
         u"账户：(1801)科目1801", u"科目：(0101)项目10101(吨)", u"单位：(0001)甲", "10101", "", "0001"},
        {"multi-column by the first project", "1801", "101", "", "", 0, 1, 0, "02", "04", 9, 1, 1, u"",
         u"账户：(1801)科目1801", u"科目：(01)项目101", "101", "", ""},
        {"multi-column refused: first project fixed", "1801", "10101", "", "", 0, 1, 0, "01", "12", 0, 1, 0, u"",
         u"账户：(1801)科目1801", u"科目：(0101)项目10101(吨)", "10101", "", ""},
        {"multi-column refused: unit fixed", "1801", "", "", "0003", 0, 1, 2, "01", "12", 0, 1, 0, u"",
         u"账户：(1801)科目1801", u"单位：(0003)乙", "1", "", "0003"},
        {"multi-column by unit", "1801", "", "", "", 0, 1, 2, "01", "12", 9, 1, 1, u"", u"账户：(1801)科目1801", u"",
         "1", "", ""},
        {"a project not in PRG", "1801", "109", "", "0001", 0, 0, 0, "01", "12", 0, 1, 0, u"账户：(1801)科目1801",
         u"科目：(09)", u"单位：(0001)甲", "109", "", "0001"},
        {"quantity leaf forces quantity-amount", "1803", "", "20101", "", 0, 1, 0, "01", "12", 1, 1, 0, u"",
         u"账户：(1803)科目1803", u"科目：(0101)项目20101(吨)", "1", "20101", ""},
        {"both projects", "1803", "101", "20101", "", 1, 0, 0, "01", "12", 1, 1, 1, u"", u"账户：(1803)科目1803",
         u"科目：(01)项目101×(0101)项目20101(吨)", "101", "20101", ""},
        {"multi-column by the second project", "1803", "10101", "", "", 0, 1, 1, "01", "12", 9, 1, 1, u"",
         u"账户：(1803)科目1803", u"科目：(0101)项目10101(吨)", "10101", "2", ""},
        {"no unit dimension: the unit is cleared", "1802", "101", "", "0001", 2, 0, 0, "01", "12", 0, 1, 0, u"",
         u"账户：(1802)科目1802", u"", "", "2", ""},
        {"detail option forced", "1801", "", "", "", 1, 0, 0, "01", "12", 0, 1, 1, u"", u"账户：(1801)科目1801", u"",
         "1", "", ""},
        {"summary option forced", "1801", "10101", "", "0001", 2, 0, 0, "01", "12", 0, 0, 0, u"账户：(1801)科目1801",
         u"科目：(0101)项目10101(吨)", u"单位：(0001)甲", "10101", "", "0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts go in as given; the book itself clears a dimension the subject doesn't have
        // and fills an open project with its bare category digit, so "" becomes "1" for the first
        // project of 1801.
        auto doc = openBook({QString::fromLatin1(c.subject), QString::fromLatin1(c.first),
                             QString::fromLatin1(c.second), QString::fromLatin1(c.unit)},
                            conditions(c.option, c.multi, c.dimension, 1, QString::fromLatin1(c.start),
                                       QString::fromLatin1(c.end)));
        ASSERT_TRUE(doc);
        // The document and its template each hold the layout number, and the two have to agree.
        EXPECT_EQ(doc->m_nLayout, c.layout);
        EXPECT_EQ(doc->m_template.nForm, c.layout);
        EXPECT_EQ(doc->m_nSeveral, c.several);
        EXPECT_EQ(doc->m_nDetail, c.detail);
        EXPECT_EQ(doc->m_limitTexts[0], QString::fromUtf16(c.limit1));
        EXPECT_EQ(doc->m_limitTexts[1], QString::fromUtf16(c.limit2));
        EXPECT_EQ(doc->m_limitTexts[2], QString::fromUtf16(c.limit3));
        // The string_view makes this compare the characters; two plain const char pointers would
        // compare addresses. Equal months give the short form, as 05 to 05 does.
        EXPECT_EQ(doc->m_strPeriod, c.start == std::string_view(c.end)
                                        ? u"2007 年 %1 月"_s.arg(QString::fromLatin1(c.start))
                                        : u"2007 年 %1 月至 %2 月"_s.arg(QString::fromLatin1(c.start),
                                                                       QString::fromLatin1(c.end)));
        // Stored codes keep the category digit that the head texts leave out: 10101 is shown as
        // (0101).
        EXPECT_EQ(doc->m_projects[0].KNO, QString::fromLatin1(c.firstAfter));
        EXPECT_EQ(doc->m_projects[1].KNO, QString::fromLatin1(c.secondAfter));
        EXPECT_EQ(doc->m_unit.KNO, QString::fromLatin1(c.unitAfter));
        EXPECT_EQ(doc->m_template.sFna, u"项目、单位明细账"_s);
        // The view shows the head texts and the period in their fields.
        CCkBookView view(doc.get());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(view.GetHeadFieldText(u"限制%1"_s.arg(i + 1)), doc->m_limitTexts[size_t(i)]);
        EXPECT_EQ(view.GetHeadFieldText(u"日期"_s), doc->m_strPeriod);
        // The subject is shown through the head texts above, so the account code field stays empty
        // for this book.
        EXPECT_EQ(view.GetHeadFieldText(u"账户代码"_s), QString());
    }
}

// Through the template as the voucher pane's "查明细账" opens it: four texts need no dialog,
// three or five show dialog 959, whose OK stores the conditions.
TEST_F(CkBookDocTest, FourTextsOpenWithoutTheDialog)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkDocTemplate* books = nullptr;
    // The list holds templates of more than one kind; the cast yields null for the others, and the
    // null test keeps their flag from being read.
    for (const auto& t : app.GetDocTemplates())
        if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()); docTemplate && docTemplate->m_nFlag == 260)
            books = docTemplate;
    ASSERT_TRUE(books);
    const VkDocEntry entry = books->m_entries[0];
    {
        // Each step has its own script object, so its record of shown dialogs starts empty.
        VkModalScript modal;
        CVkDoc* opened = books->OpenEntryWithParams(entry, {u"1801"_s, u"10101"_s, u""_s, u"0001"_s}, true);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(modal.shown().empty());
        auto* doc = dynamic_cast<CCkBookDoc*>(opened);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(dynamic_cast<CCkBookView*>(doc->GetFirstView()));
        EXPECT_EQ(doc->m_limitTexts[2], u"单位：(0001)甲"_s);
        // Exactly that position: the opening and January's debit of 10101 at unit 0001.
        EXPECT_EQ(amountRows(*doc), (QStringList{u"01|01||上年结转|||借|100"_s, u"01|10|0001|一月|10||借|110"_s}));
        // The stored conditions stay as they were.
        EXPECT_EQ(books->m_conditions.value(7), QString());
        doc->OnCloseDocument();
    }
    const QList<QStringList> others = {{u"1801"_s, u"10101"_s, u""_s}, {u"1801"_s, u"10101"_s, u""_s, u"0001"_s, u"x"_s}};
    for (const QStringList& params : others) {
        VkModalScript modal;
        // Cancelling must open no book, and one dialog must have been shown for the call. The size
        // is asserted first because the next check reads element 0.
        modal.cancel();
        EXPECT_EQ(books->OpenEntryWithParams(entry, params, true), nullptr);
        ASSERT_EQ(modal.shown().size(), 1u);
        EXPECT_EQ(modal.shown()[0].templateId, 959u);
    }
    VkModalScript modal;
    // The project is typed without its category digit, and 01 is stored as 101. The month list
    // starts at January, so index 2 is March. click() is used because, unlike setChecked(), it
    // also emits clicked, as a user's click would. The dimension is found by its text rather than
    // by a position in the list.
    modal.then([](CVkDlg& dialog) {
        dialog.GetDlgItemAs<QLineEdit>(CCkSelectDlg::IDC_SUBJECT)->setText(u"1801"_s);
        dialog.GetDlgItemAs<QLineEdit>(CCkSelectDlg::IDC_PROJECT1)->setText(u"01"_s);
        dialog.GetDlgItemAs<QComboBox>(CCkSelectDlg::IDC_TO)->setCurrentIndex(2);
        dialog.GetDlgItemAs<QCheckBox>(CCkSelectDlg::IDC_MULTI)->click();
        auto* kind = dialog.GetDlgItemAs<QComboBox>(CCkSelectDlg::IDC_KIND);
        kind->setCurrentIndex(kind->findText(u"(2)单位"_s));
        dialog.SendCommand(IDOK);
    });
    // No texts at all also lead to the dialog. Start month and hide switch are left alone, so
    // their defaults 01 and 1 appear in the stored conditions.
    auto* doc = dynamic_cast<CCkBookDoc*>(books->OpenEntryWithParams(entry, {}, true));
    ASSERT_TRUE(doc);
    EXPECT_EQ(books->m_conditions, (QStringList{u"01"_s, u"03"_s, u""_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s, u"1801"_s,
                                                u"101"_s, u""_s, u""_s, u"1"_s, u"2"_s, u"1"_s}));
    EXPECT_EQ(doc->m_nLayout, 9);
    EXPECT_EQ(doc->m_colNames, (QStringList{u"甲"_s, u"乙"_s}));
    doc->OnCloseDocument();
}

// The account book's output-mode commands act on this book and keep the mode in its
// fourteen conditions.
TEST_F(CkBookDocTest, OutputModeCommandsAreKept)
{
    // A fixed leaf and unit make this a single position, for which automatic mode lists line by
    // line; a wider selection would be summed by month.
    auto doc = openBook({u"1801"_s, u"10101"_s, u""_s, u"0001"_s}, conditions(0));
    ASSERT_TRUE(doc);
    CCkBookView view(doc.get());
    view.ResetView();
    view.resize(1000, 700);
    view.OnInitialUpdate();
    // The row count is 2 in each mode, the opening and January, so it can't tell the modes apart;
    // the cell checks after the loop do that.
    const struct {
        int command;
        const char *mode, *detail;
        int rows;
    } cases[] = {{ID_BOOK_MODE_SUMMARY, "2", "0", 2}, {ID_BOOK_MODE_DETAIL, "1", "1", 2},
                 {ID_BOOK_MODE_AUTO, "0", "1", 2}};
    // The order matters: summary comes first because the detail condition starts at 1 and has to
    // be seen changing, and automatic comes last because the check after the loop reads its
    // line-by-line result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(view.OnCmdMsg(c.command, nullptr));
        EXPECT_EQ(doc->Conditions().size(), CCkBookDoc::kConditionCount);
        EXPECT_EQ(doc->Conditions().value(3), QString::fromLatin1(c.mode));
        EXPECT_EQ(doc->Conditions().value(4), QString::fromLatin1(c.detail));
        EXPECT_EQ(doc->GetRowCount(), c.rows);
    }
    // By month January's one line is a month total; by line it is the line itself.
    EXPECT_EQ(cell(*doc, 1, BF_CER), u"0001"_s);
    view.OnCmdMsg(ID_BOOK_MODE_SUMMARY, nullptr);
    EXPECT_EQ(summaryOf(*doc, 1), u"本月合计"_s);
}

TEST_F(CkBookDocTest, ColumnsHiddenWhenEmptyAndOnTheCreditSide)
{
    // A unit without any lines on 1801, so it appears as a column just when empty columns are
    // kept.
    addUnit(db(), u"0005"_s, u"丙"_s);
    // The credit side turns the sign of each column: 113 becomes -113. The unit columns add up to
    // 109 while the balance is 115, so the balance can't be obtained by adding the columns.
    const struct {
        const char* name;
        const char* subject;
        int dlf, hide, dimension;
        QStringList columns;
        int debitColumns;
        QStringList totals;
    } cases[] = {
        {"debit side, empty unit hidden", "1801", 1, 1, 2, {u"甲"_s, u"乙"_s}, 2, {u"113"_s, u"-4"_s}},
        {"debit side, empty unit kept", "1801", 1, 0, 2, {u"甲"_s, u"乙"_s, u"丙"_s}, 3, {u"113"_s, u"-4"_s, u""_s}},
        {"credit side", "1801", -1, 1, 2, {u"甲"_s, u"乙"_s}, 0, {u"-113"_s, u"4"_s}},
        {"projects, credit side", "1801", -1, 0, 0, {u"项目101"_s, u"项目102"_s}, 0, {u"-112"_s, u"-3"_s}},
        {"no rows: no columns", "1802", 1, 1, 1, {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The side is stored with the subject and read when the book opens, so it is set first.
        // The change stays in the database, and each case sets its own value.
        db().Execute(u"Update SUBT Set DLF=? Where KNO=?"_s, {c.dlf, QString::fromLatin1(c.subject)}, dbFailOnError);
        auto doc = openBook({QString::fromLatin1(c.subject), u""_s, u""_s, u""_s}, conditions(0, 1, c.dimension, c.hide));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->m_nLayout, 9);
        EXPECT_EQ(doc->m_colNames, c.columns);
        // Names, widths and codes are parallel lists indexed by column, so hiding a column has to
        // remove its entry from all of them.
        EXPECT_EQ(doc->m_colWidths.size(), c.columns.size());
        EXPECT_EQ(doc->m_colCodes.size(), c.columns.size());
        EXPECT_EQ(doc->m_nColumnCount, c.columns.size());
        EXPECT_EQ(doc->m_nDebitColumns, c.debitColumns);
        EXPECT_EQ(yearTotals(*doc), c.totals);
        const QStringList words = headerWords(*doc);
        // A side's heading appears just when it has columns. With no columns at all, both headings
        // are missing.
        EXPECT_EQ(words.contains(u"借     方"_s), c.debitColumns > 0);
        EXPECT_EQ(words.contains(u"贷     方"_s), int(c.columns.size()) > c.debitColumns);
        // The balance is debit positive whatever the side of the columns.
        if (!c.totals.isEmpty()) {
            EXPECT_EQ(closing(*doc), 115);
        }
    }
}

TEST_F(CkBookDocTest, UnknownUnitIsReportedAndShowsNoRows)
{
    // "000" begins both units' codes: as a prefix it would show every unit's lines.
    const struct {
        // The first two cases cover both forced output modes of the plain form, the third the
        // multi-column form, where the unknown unit must also leave no columns.
        int option, multi, dimension;
        int layout;
    } cases[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option * 10 + c.multi);
        // A new script for each case, so the message list compared below holds this opening's
        // messages alone.
        PromptScript script;
        auto doc = openBook({u"1801"_s, u""_s, u""_s, u"000"_s}, conditions(c.option, c.multi, c.dimension));
        // The unknown unit is reported but does not stop the opening: the book comes up with one
        // blank row, and the head text shows the code with no name after it.
        ASSERT_TRUE(doc);
        EXPECT_EQ(script.messages(), QStringList{u"单位或部门“000”不存在！"_s});
        EXPECT_EQ(doc->m_nLayout, c.layout);
        EXPECT_EQ(doc->GetRowCount(), 1);
        EXPECT_EQ(cell(*doc, 0, BF_SUMMARY), QString());
        EXPECT_EQ(doc->m_nColumnCount, 0);
        EXPECT_EQ(doc->m_limitTexts[2], u"单位：(000)"_s);
    }
    // A project code is a plain prefix in every lookup: "?" matches only itself.
    QStringList codes, names;
    // In a Jet Like pattern "?" stands for any one character, so 10? used as a pattern would find
    // 101 and 102.
    QList<int> widths;
    EXPECT_EQ(LoadCkProjectColumns(u"10?"_s, codes, names, widths, db()), 0);
    CCkKm probe(u"10?"_s);
    EXPECT_EQ(probe.Find(db(), 1), 0);
    // The same lookup with a real code gives a result, which shows that the 0 above comes from the
    // "?" and not from a lookup that never finds anything.
    EXPECT_EQ(CCkKm(u"101"_s).Find(db(), 1), 3);
}

TEST_F(CkBookDocTest, FiguresAgreeWithTheLedgerAndTheUnitBooks)
{
    // Both forced modes are compared, by line and by month, because each lists the rows in a
    // different way.
    for (int option : {1, 2}) {
        SCOPED_TRACE(option);
        // The whole subject: the ledger's own book of 1801, row for row.
        auto split = openBook({u"1801"_s, u""_s, u""_s, u""_s}, conditions(option));
        ASSERT_TRUE(split);
        // The ledger book reads the lines that fill() posted to P0, so equal rows show that the
        // split tables and the ledger give the same figures.
        CZwSanLDoc ledger;
        ledger.m_nFlag = 102;
        ledger.InitDocument();
        // Set after InitDocument and before the opening, so that the rows are loaded in the mode
        // under test. This book takes the months first and then the subject, unlike the split
        // book.
        ledger.m_nOutputMode = option;
        ASSERT_TRUE(ledger.OpenWithParams({u"01"_s, u"12"_s, u"1801"_s}));
        ledger.BuildGrid();
        ledger.m_bOpen = 1;
        ledger.OnOpenFrame();
        EXPECT_EQ(amountRows(*split), amountRows(ledger));
        // Two empty books would also be equal; this makes sure there was something to compare.
        EXPECT_GT(split->GetRowCount(), 3);
    }
    // The multi-column book by unit: each column's year total is that unit's own book's
    // closing balance, and its balance the subject's.
    auto columns = openBook({u"1801"_s, u""_s, u""_s, u""_s}, conditions(0, 1, 2));
    ASSERT_TRUE(columns);
    // Asserted because the loop below indexes the codes and totals for two columns.
    ASSERT_EQ(columns->m_nColumnCount, 2);
    const QStringList totals = yearTotals(*columns);
    ASSERT_EQ(totals.size(), 2);
    auto whole = openBook({u"1801"_s, u""_s, u""_s, u""_s}, conditions(1));
    ASSERT_TRUE(whole);
    EXPECT_DOUBLE_EQ(closing(*columns), closing(*whole));
    for (int k = 0; k < 2; ++k) {
        // The column's own code serves as the unit text, so the comparison does not depend on the
        // order of the columns.
        auto unit = openBook({u"1801"_s, u""_s, u""_s, columns->m_colCodes[k]}, conditions(1));
        ASSERT_TRUE(unit);
        EXPECT_DOUBLE_EQ(totals[k].toDouble(), closing(*unit)) << columns->m_colCodes[k].toStdString();
    }
    // By first project for February to March: the column book computed directly agrees.
    auto projects = openBook({u"1801"_s, u""_s, u""_s, u""_s}, conditions(0, 1, 0, 1, u"02"_s, u"03"_s));
    ASSERT_TRUE(projects);
    // The direct call takes the book's own column codes, so this checks the amounts and not the
    // choice of columns.
    CZwColBookRowArray rows;
    LoadCkColumnBook(0, 1, u"1801"_s, {u"1"_s, u""_s}, QString(), {u"1"_s, u""_s}, 1, 0, projects->m_colCodes,
                     u"02"_s, u"03"_s, rows, db(), 0);
    // last() needs a non-empty list, so the test stops here when nothing was loaded.
    ASSERT_FALSE(rows.isEmpty());
    QStringList expected;
    // The form leaves an amount below half a cent blank, and the expected texts do the same: 0.004
    // gives an empty text and 112 gives "112".
    for (double amount : rows.last().m_amounts)
        expected << (std::fabs(amount) < 0.005 ? QString() : QString::number(amount));
    EXPECT_EQ(yearTotals(*projects), expected);
}

} // namespace
