/*
 * Drives the voucher summary document and its view against a small year file and compares the grid
 * text, the totals, the head fields and the commands with sums worked out by hand. Opening goes
 * through a scripted voucher directory dialog; afterwards a test changes the document's prefix or
 * selection, directly or through a view command, and the rows are built again. Building keeps
 * working rows in SysCsTab under Cs=2000, and the tests check that none are left behind, even when
 * a query fails.
 */
#include "VoucherTestSupport.h"

#include "voucher/ZwCerAllDoc.h"
#include "voucher/ZwCerDirDlg.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Vouchers (all unreviewed, which the summary counts too): 01_0001 1002-01 / 5101 100;
// 01_0002 1001 / 1002-02 50; 01_0003 1002 itself / 5101 10; 02_0001 1002-02 / 5101 30;
// 02_0002, never chosen, 1001 / 5101 999.
class VoucherSummaryTest : public VoucherTest {
public:
    void SetUp() override
    {
        // The base set-up comes first because it creates the database, the subjects and the
        // logged-in operator that the vouchers below need.
        VoucherTest::SetUp();
        app.GetYearFile().m_strRights = u"0115"_s;
        add(u"01"_s, u"0001"_s, u"1002-01"_s, u"5101"_s, 100);
        add(u"01"_s, u"0002"_s, u"1001"_s, u"1002-02"_s, 50);
        add(u"01"_s, u"0003"_s, u"1002"_s, u"5101"_s, 10);
        add(u"02"_s, u"0001"_s, u"1002-02"_s, u"5101"_s, 30);
        add(u"02"_s, u"0002"_s, u"1001"_s, u"5101"_s, 999);
    }
    // Saves a balanced two-line voucher: the debit carries F=1, the credit F=-1, both with the
    // same amount. A failed ASSERT leaves only this helper, so the remaining calls in SetUp still
    // run, but the test body is then skipped.
    void add(const QString& tt, const QString& cer, const QString& debit, const QString& credit, double amount)
    {
        CZwP0Array lines;
        lines << line(u"摘要"_s, debit, 1, amount) << line(u"摘要"_s, credit, -1, amount);
        ASSERT_TRUE(save(header(tt, cer), lines));
    }
    // The summary as the template opens it, the directory choosing `rows` and pressing OK.
    std::unique_ptr<CVkzwpzAllDoc> open(const QStringList& rows)
    {
        auto doc = std::make_unique<CVkzwpzAllDoc>();
        doc->m_nFlag = 101;
        doc->m_nModule = 1;
        doc->InitDocument();
        doc->Params()[0].clear();
        // The script has to be in place before QueryBeforeLoad, which shows the dialog; the lambda
        // may hold rows by reference because it runs inside that call.
        VkModalScript modal;
        modal.then([&rows](CVkDlg& d) {
            auto& dialog = static_cast<CZwCerDirDlg&>(d);
            EXPECT_EQ(dialog.GetMode(), 1);
            dialog.GetList()->ClearSelection();
            dialog.GetList()->SelectItemsByText(rows);
            dialog.SendCommand(IDOK);
        });
        // With no row selected, OK still ends here and the caller gets null, so tests check the
        // pointer before using it.
        if (!doc->QueryBeforeLoad(true))
            return nullptr;
        doc->BuildGrid();
        doc->m_bOpen = 1;
        doc->OnOpenFrame();
        return doc;
    }
    // Joins the cells of a row with bars, so an empty amount stays visible: "1001|现金|50.00|" has
    // four cells, the credit being empty.
    static QStringList shown(const CVkzwpzAllDoc& doc)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < doc.GetDataColumnCount(); ++c)
                cells << doc.GetCell(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    long csRows() { return count(u"Select Count(*) From SysCsTab Where Cs=2000"_s); }
};

TEST_F(VoucherSummaryTest, AddsUpTheChosenVouchersPerSubjectLevel)
{
    auto doc = open({u"01_0001"_s, u"01_0002"_s, u"01_0003"_s, u"02_0001"_s});
    ASSERT_TRUE(doc);
    // The keys are strung together without a separator, from the last chosen to the first, seven
    // characters each: 02_0001, 01_0003, 01_0002, 01_0001.
    EXPECT_EQ(doc->m_strSelection, u"02_000101_000301_000201_0001"_s);
    EXPECT_EQ(doc->Params().size(), 11);
    EXPECT_EQ(csRows(), 0);
    // One row per first segment in numeric order, debit and credit side by side.
    EXPECT_EQ(shown(*doc), (QStringList{u"1001|现金|50.00|"_s, u"1002|银行存款|140.00|50.00"_s,
                                        u"5101|主营业务收入||140.00"_s}));
    CVkzwpzAllView view(doc.get());
    // Both sides come to 50 + 140 = 190, so the second cell, which otherwise names the difference,
    // is empty.
    EXPECT_EQ(view.FooterTexts(0, doc->GetRowCount()),
              (QStringList{u"合      计"_s, QString(), u"190.00"_s, u"190.00"_s}));
    // The head fields: the count, the first and the last voucher in directory order.
    const struct {
        const char16_t* note;
        const char16_t* words;
    } heads[] = {{u"汇总凭证数", u"4"}, {u"起始凭证号", u"01_0001"}, {u"终止凭证号", u"02_0001"}};
    for (const auto& h : heads) {
        CFormHeadNote note;
        note.Set(0, 0, 50, 1, 0, QString::fromUtf16(h.note), u"系统生成"_s);
        view.FillNoteWords(note);
        EXPECT_EQ(note.sWords, QString::fromUtf16(h.words));
    }

    // One level down: 1002's next segment; lines booked on 1002 itself do not count.
    doc->m_strPrefix = u"1002"_s;
    ASSERT_TRUE(doc->BuildRows());
    EXPECT_EQ(shown(*doc), (QStringList{u"1002-01|工行|100.00|"_s, u"1002-02|建行|30.00|50.00"_s}));
    // Without the 10 booked on 1002 the debit is 100 + 30 = 130, and 130 - 50 gives the 80 shown.
    EXPECT_EQ(view.FooterTexts(0, doc->GetRowCount()),
              (QStringList{u"合      计"_s, u"借-贷=80.00"_s, u"130.00"_s, u"50.00"_s}));
    EXPECT_EQ(csRows(), 0);

    // Keys follow the numeric value of their segment, not the text: 901 before 1001.
    add(u"03"_s, u"0001"_s, u"901"_s, u"1001"_s, 7);
    doc->m_strSelection = u"03_0001"_s;
    doc->m_strPrefix.clear();
    ASSERT_TRUE(doc->BuildRows());
    // 901 is not in the subject table; its row is kept with an empty name.
    EXPECT_EQ(shown(*doc), (QStringList{u"901||7.00|"_s, u"1001|现金||7.00"_s}));
}

TEST_F(VoucherSummaryTest, TheCommandsGoDownAndBackToTheSubjectOpened)
{
    auto doc = open({u"01_0001"_s, u"01_0002"_s, u"02_0001"_s});
    ASSERT_TRUE(doc);
    CVkzwpzAllView view(doc.get());
    view.OnInitialUpdate();
    EXPECT_FALSE(view.IsCommandAllowed(ID_SUMMARY_UP));
    view.SetCurrentCell(0, 0, 0, u"TEXT"_s);
    EXPECT_FALSE(view.IsCommandAllowed(ID_SUMMARY_DOWN)) << "1001 has no sub-accounts";
    // Row 1 is 1002, between 1001 and 5101. Going down puts the cursor on row 0 of the new level,
    // and going up must bring it back to this row.
    view.SetCurrentCell(1, 0, 0, u"TEXT"_s);
    ASSERT_TRUE(view.IsCommandAllowed(ID_SUMMARY_DOWN));
    view.OnCmdMsg(ID_SUMMARY_DOWN, nullptr);
    EXPECT_EQ(doc->m_strPrefix, u"1002"_s);
    EXPECT_EQ(doc->GetCell(0, 0), u"1002-01"_s);
    EXPECT_EQ(view.GetCurrentRow(), 0);
    view.OnCmdMsg(ID_SUMMARY_UP, nullptr);
    EXPECT_TRUE(doc->m_strPrefix.isEmpty());
    EXPECT_EQ(view.GetCurrentRow(), 1);
    EXPECT_EQ(doc->GetCell(view.GetCurrentRow(), 0), u"1002"_s);

    // 刷新 shows what changed meanwhile.
    exec(u"Update P0 Set MY=70 Where TT='02' And CER='0001'"_s);
    view.OnCmdMsg(ID_SUMMARY_REFRESH, nullptr);
    // The debit of 1002 was 100 + 30; with the second voucher now at 70 it is 100 + 70 = 170.
    EXPECT_EQ(doc->GetCell(1, 2), u"170.00"_s);
    EXPECT_EQ(csRows(), 0);
}

TEST_F(VoucherSummaryTest, AFailingQueryLeavesNoChosenVoucherRows)
{
    auto doc = open({u"01_0001"_s, u"01_0002"_s});
    ASSERT_TRUE(doc);
    // The trigger is created after open(), which builds the rows once itself. ABORT undoes only
    // the refused statement, so a row put in by an earlier one would stay unless BuildRows clears
    // it away.
    db().ExecuteNative(u"CREATE TRIGGER refuse_second AFTER INSERT ON SYSCSTAB WHEN NEW.CSNA='0002' "
                       "BEGIN SELECT RAISE(ABORT,'refused by test'); END"_s);
    PromptScript prompts;
    EXPECT_FALSE(doc->BuildRows());
    // The refusal named in Chinese, the engine's text in the log.
    EXPECT_EQ(prompts.messages(), QStringList{u"数据不符合数据表的要求！"_s});
    // The rows from the successful opening are gone too, so the grid shows no outdated sums after
    // a failure.
    EXPECT_EQ(doc->GetRowCount(), 0);
    EXPECT_EQ(csRows(), 0);
}

TEST_F(VoucherSummaryTest, NothingChosenOpensNothingAndSubjectInfoNamesTheLevels)
{
    EXPECT_EQ(open({}), nullptr);
    // A subject with sub-accounts gets a warning line ahead of its code, name and levels; a
    // lowest-level one starts directly with the code.
    EXPECT_EQ(SubjectInfoLines(u"1002"_s, db()),
              (QStringList{u"科目：1002 非最低级！"_s, u"代码：1002"_s, u"名称：银行存款"_s, u"1  级：银行存款"_s}));
    const QStringList lowest = SubjectInfoLines(u"1002-01"_s, db());
    // ASSERT rather than EXPECT, since the lines below index into the list up to 3.
    ASSERT_EQ(lowest.size(), 4);
    EXPECT_EQ(lowest[0], u"代码：1002-01"_s);
    EXPECT_EQ(lowest[3], u"2  级：工行"_s);
    EXPECT_EQ(SubjectInfoLines(u"9999"_s, db()), QStringList{u"科目：9999 不存在！"_s});
}

} // namespace
