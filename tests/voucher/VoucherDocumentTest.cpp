/*
 * Exercises the voucher document from opening to saving, renumbering, emptying and paging, with
 * its head fields and rows set as an operator would fill them. The helpers give a new document or
 * open a stored one by a key of month and number, such as 01_0001. SaveData then checks the rows,
 * stores header and lines, and reports through prompts, the output lines and the title. Outcomes
 * are judged both on the document and on dumps of the voucher tables, so that a refused save can
 * be shown to have changed nothing. The generator hook is shared state outside the document, and
 * the logged-in operator and the rights decide what may be opened or changed.
 */
#include "VoucherTestSupport.h"
#include "support/VoucherDocSupport.h"

#include "voucher/PzMakerHooks.h"
#include "voucher/ZwCerDoc.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Row = VoucherRow;

// A generator that refuses or records what the voucher window asked of it.
class FakeGenerator : public CPzMakerHooks {
public:
    // The call is recorded before the answer is given, so a refused check appears in the list too.
    // On acceptance ly returns K, which the document keeps as m_current.LY and passes back when
    // the voucher is renumbered.
    bool CheckBeforeSave(int, const QString& mark, QString& ly, JetDb&) override
    {
        calls << QStringLiteral("check ") + mark;
        if (!accept)
            return false;
        ly = QStringLiteral("K");
        return true;
    }
    void MarkSourceAfterSave(int, const QString& mark, const QString& tt, const QString& cer, JetDb&) override
    {
        calls << QStringLiteral("mark %1 %2_%3").arg(mark, tt, cer);
    }
    void RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer, const QString& newTT,
                            const QString& newCer, JetDb&) override
    {
        calls << QStringLiteral("renumber %1 %2_%3 %4_%5").arg(ly, oldTT, oldCer, newTT, newCer);
    }
    void ClearSourceRefs(const QString&, const QString&, const QString&, JetDb&) override {}
    bool OpenSource(const QString&, const QString&, const QString&) override { return false; }
    bool Run(JetDb&, CPzMakerRun&) override { return false; }

    bool accept = true;
    // One string per call, in the order of the calls, so a single comparison proves both the
    // sequence and the arguments.
    QStringList calls;
};

// A derived voucher document whose split hook refuses.
class RefusingSplitDoc : public CVkzwpzDoc {
public:
    bool OnHeaderInserted(CZwCerDir, CZwP0Array&, JetDb&) override { return false; }
};

// A view whose changed mark a test sets.
class MarkView : public QWidget, public CVkDocViewHook {
public:
    bool IsChangedMarkSet() const override { return changed; }
    void SetChangedMark(bool on) override { changed = on; }
    // The mark starts set, so a document with this view goes on to compare its data. With the mark
    // off, a document reports no change at all.
    bool changed = true;
};

class VoucherDocumentTest : public VoucherTest {
public:
    void SetUp() override
    {
        VoucherTest::SetUp();
        // Making vouchers needs more than the leading 0114: the first test cuts the rights down to
        // that and a new document is refused.
        app.GetYearFile().m_strRights = QStringLiteral("0114011601170118");
        // The document shows the preparer as this name followed by the operator code in brackets,
        // 操作员201(201), while the header stores only 201.
        app.GetYearFile().SetOperatorName(QStringLiteral("操作员201"));
        // Two subjects with different extra checks: rows of 1243 are checked for the sign of the
        // quantity, and rows of 1009 for the sign of the foreign amount.
        exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1243','库存商品',1,'1','','',0,0)"));
        exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1009','外币存款',1,'2','','',0,0)"));
    }
    void TearDown() override
    {
        // Tests register generators that live on their own stack and are gone by now. The pointer
        // has to be cleared here, or the next save in another test could call a destroyed object.
        SetVoucherGenerator(nullptr);
        VoucherTest::TearDown();
    }

    // The pointer is null when the document refuses to open, for example without the right to make
    // vouchers, so callers test it before use.
    template <class Doc = CVkzwpzDoc>
    std::unique_ptr<Doc> newDoc()
    {
        return NewVoucherDoc<Doc>();
    }
    std::unique_ptr<CVkzwpzDoc> openDoc(const QString& key) { return OpenVoucherDoc(key); }
    // A row lists summary, subject, debit, credit and, where needed, a quantity. Amounts are
    // texts, as they would be typed into the cells.
    static void setRows(CVkzwpzDoc& doc, std::initializer_list<Row> rows) { SetVoucherRows(doc, rows); }
    // Returns a reference to the value of the head field, so assigning to it stands for typing
    // into that field.
    static QString& note(CVkzwpzDoc& doc, const QString& name) { return VoucherNote(doc, name); }
    // A stored, balanced voucher of the operator: 01_0001, debit cash 100, credit income.
    void storeFirst()
    {
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        // A new voucher takes the current month, so the month is fixed here to make the key
        // 01_0001 whatever the day of the test run.
        note(*doc, QStringLiteral("制证月")) = QStringLiteral("01");
        setRows(*doc, {{u"收款", "1001", "100", ""}, {u"收款", "5101", "", "100"}});
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
    }
};

TEST_F(VoucherDocumentTest, ANewVoucherStartsWithTheDefaultsAndTheTablesOfTheWindow)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    const QStringList params = doc->Params();
    ASSERT_EQ(params.size(), 14);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(params[0], QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(params[1], QStringLiteral("0001"));
    // The date joins the open year 2007 with today's month and day: on 15 March it is 2007 * 10000
    // + 3 * 100 + 15 = 20070315.
    EXPECT_EQ(params[2], QString::number(2007 * 10000 + today.month() * 100 + today.day()));
    EXPECT_EQ(params.mid(3), (QStringList{"0", "0", "", "", "", "", "0", "0", "", "1", "1"}));

    // Narrow layout: summary, subject, name, debit, credit, and four hidden cells.
    EXPECT_EQ(doc->GetDataColumnCount(), 5);
    EXPECT_EQ(doc->m_nExtraCells, 4);
    // The formula text holds several parts separated by slashes, and the first of them is the
    // column heading.
    EXPECT_EQ(doc->m_template.m_formulas[0].sFormula.section(u'/', 0, 0), QStringLiteral("摘      要"));
    // The head fields as a stored layout reads them back (by side, row and place), found by name.
    ASSERT_EQ(doc->m_template.m_headNotes.size(), 23);
    // A name that is not found records a failure and yields a default note, so the remaining
    // checks still run without a bad index.
    const auto headField = [&](const QString& name) {
        for (const CFormHeadNote& n : doc->m_template.m_headNotes)
            if (n.sNote == name)
                return n;
        ADD_FAILURE() << "no head field " << name.toStdString();
        return CFormHeadNote();
    };
    EXPECT_EQ(headField(QStringLiteral("凭证号")).nColPecent, 462);
    EXPECT_EQ(headField(QStringLiteral("主体名")).sWords, QStringLiteral("系统生成"));
    EXPECT_EQ(doc->m_template.m_headNotes[0].sNote, QStringLiteral("主体名"));

    // The new voucher: the open year, the first free number, the operator as preparer.
    EXPECT_EQ(doc->m_current.CER, QStringLiteral("0001"));
    EXPECT_EQ(doc->m_current.OPP, QStringLiteral("201"));
    EXPECT_EQ(doc->m_strPreparer, QStringLiteral("操作员201(201)"));
    EXPECT_EQ(note(*doc, QStringLiteral("制证年")), QStringLiteral("2007"));
    EXPECT_EQ(note(*doc, QStringLiteral("凭证号")), QStringLiteral("0001"));
    EXPECT_EQ(doc->GetRowCount(), 1);
    EXPECT_FALSE(doc->IsReadOnly());

    // Without the making right no window opens.
    app.GetYearFile().m_strRights = QStringLiteral("0114");
    PromptScript script;
    // The refusal shows up twice: as a null document and as the message naming the missing right.
    EXPECT_FALSE(newDoc());
    EXPECT_EQ(script.messages(), QStringList{"您无记账凭证制作权！"});
}

// A voucher's title names it, so that its windows can be told apart in the window menu: "(新)"
// before the first save (the second new one open at once "(新2)"), then its month and number;
// a voucher opened from the store is named so at once.
TEST_F(VoucherDocumentTest, TheTitleNamesTheVoucherNewThenByMonthAndNumber)
{
    // Both documents must stay alive, because the number in the title depends on how many unsaved
    // vouchers are open at the same time.
    auto first = newDoc();
    auto second = newDoc();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->GetTitle().endsWith(u"(新)"_s)) << first->GetTitle().toStdString();
    EXPECT_TRUE(second->GetTitle().endsWith(u"(新2)"_s)) << second->GetTitle().toStdString();
    // The month is typed without its zero. The title shows it as 3月, while the voucher is stored
    // under 03 and reopened below as 03_0001.
    note(*second, QStringLiteral("制证月")) = QStringLiteral("3");
    note(*second, QStringLiteral("凭证号")) = QStringLiteral("0001");
    setRows(*second, {{u"收款", "1001", "100", ""}, {u"收款", "5101", "", "100"}});
    {
        PromptScript script;
        ASSERT_TRUE(second->SaveData(false)) << script.messages().join(u'|').toStdString();
    }
    EXPECT_TRUE(second->GetTitle().endsWith(u" 3月 0001"_s)) << second->GetTitle().toStdString();
    // With the second saved, a new one is the second new voucher again.
    auto third = newDoc();
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->GetTitle().endsWith(u"(新2)"_s)) << third->GetTitle().toStdString();
    auto stored = openDoc(u"03_0001"_s);
    ASSERT_TRUE(stored);
    // The window that saved the voucher and the one that opened it from the store must agree on
    // the title.
    EXPECT_EQ(stored->GetTitle(), second->GetTitle());
}

TEST_F(VoucherDocumentTest, ASavedVoucherReopensEqualInItsLayout)
{
    // The checker is made before the first save, so what it verifies at the end covers both
    // rounds.
    VoucherInvariants checker(db());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        if (wide)
            doc->SetLayout(1);
        note(*doc, QStringLiteral("制证月")) = QStringLiteral("3");  // stored as "03"
        note(*doc, QStringLiteral("制证日")) = QStringLiteral("9");
        note(*doc, QStringLiteral("附件数")) = QStringLiteral("2");
        // Both rounds store into month 03, so the second one needs a number of its own.
        note(*doc, QStringLiteral("凭证号")) = wide ? QStringLiteral("0002") : QStringLiteral("0001");
        // The wide rows carry a quantity: 250.50 for 5 pieces gives the price 50.1000 read back
        // below. The narrow rows use 0.1 + 0.2 against 0.3, which are not equal as binary doubles,
        // so the balance must not rest on an exact comparison.
        if (wide)
            setRows(*doc, {{u"进货", "1243", "250.50", "", "5"}, {u"付款", "1002-01", "", "250.5"}});
        else
            setRows(*doc, {{u"收款", "1001", "0.1", ""}, {u"收款", "1001", "0.2", ""}, {u"收入", "5101", "", "0.3"}});
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
        EXPECT_TRUE(script.messages().isEmpty());
        EXPECT_EQ(doc->OutputLines().last(), QStringLiteral("存盘成功！"));
        EXPECT_EQ(doc->OutputLines().at(1), QStringLiteral("全部记录行正确！"));
        const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
        EXPECT_EQ(doc->m_current.T, QStringLiteral("20070309"));
        // Saving writes the key and the date back into the parameters. Index 11 is also the date
        // that a following new voucher starts from, which a later test relies on.
        EXPECT_EQ(doc->Params()[8], key);
        EXPECT_EQ(doc->Params()[11], QStringLiteral("20070309"));

        auto again = openDoc(key);
        ASSERT_TRUE(again);
        // The whole header is compared, so a field that was saved but not read back, or changed on
        // the way, is noticed.
        EXPECT_EQ(again->m_current, doc->m_current);
        EXPECT_EQ(again->Layout(), wide ? 1 : 0);
        EXPECT_EQ(again->m_strPreparer, QStringLiteral("操作员201(201)"));
        EXPECT_TRUE(again->m_strReviewer.isEmpty());
        EXPECT_EQ(note(*again, QStringLiteral("附件数")), QStringLiteral("2"));
        if (wide) {
            EXPECT_EQ(again->RowCell(0, VC_SUBJECT_NAME), QStringLiteral("库存商品"));
            EXPECT_EQ(again->RowCell(0, VC_QUANTITY), QStringLiteral("5.0000"));
            EXPECT_EQ(again->RowCell(0, VC_PRICE), QStringLiteral("50.1000"));
            EXPECT_EQ(again->RowCell(0, VC_DEBIT), QStringLiteral("250.50"));
            EXPECT_EQ(again->RowCell(1, VC_CREDIT), QStringLiteral("250.50"));
        } else {
            EXPECT_EQ(again->RowCell(2, VC_SUBJECT_NAME), QStringLiteral("主营业务收入"));
            EXPECT_EQ(again->RowCell(1, VC_DEBIT), QStringLiteral("0.20"));
        }
        // Balanced to the cent as stored.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT='03' And CER=? And F=1"), {doc->m_current.CER}),
                  wide ? 1 : 2);
        CZwP0Array lines;
        CZwP0Array::LoadVoucher(doc->m_current.TT, doc->m_current.CER, lines, db());
        double sum = 0;
        // F is 1 or -1, so the sum is debit minus credit. The tolerance of 0.005 is half a cent.
        for (const CZwP0& l : lines)
            sum += l.F * l.MY;
        EXPECT_NEAR(sum, 0.0, 0.005);
        // m_bOpen is 1 for a document that stands for a stored voucher and 0 for a new one.
        EXPECT_EQ(again->m_bOpen, 1);
        EXPECT_FALSE(again->IsReadOnly());
    }
    EXPECT_VOUCHER_INVARIANTS(checker);
}

TEST_F(VoucherDocumentTest, EachRefusalLeavesTheStoredVoucherAsItWas)
{
    storeFirst();
    auto other = newDoc();  // a second voucher 01_0002 by the same operator
    note(*other, QStringLiteral("制证月")) = QStringLiteral("01");
    note(*other, QStringLiteral("凭证号")) = QStringLiteral("0002");
    setRows(*other, {{u"收款", "1001", "5", ""}, {u"收款", "5101", "", "5"}});
    {
        PromptScript script;
        ASSERT_TRUE(other->SaveData(false));
    }
    FakeGenerator generator;
    // A prepare step may change the document, the database or the generator hook. An empty message
    // stands for the generator, which refuses without a prompt from the window.
    const struct {
        const char* name;
        std::function<void(CVkzwpzDoc&)> prepare;
        QString message;  // empty: no message of the window's own
    } cases[] = {
        {"closed month", [this](CVkzwpzDoc&) { closeMonths(1); }, QStringLiteral("本月已作月结，不能再作凭证！\n\n不能存盘！")},
        {"used number", [](CVkzwpzDoc& d) { note(d, QStringLiteral("凭证号")) = QStringLiteral("0002"); },
         QStringLiteral("该凭证号已存在，不能存盘！")},
        {"reviewed meanwhile",
         [this](CVkzwpzDoc&) {
             // Another operator does the review while the document is already open. Logging in as
             // 201 again makes the save come from the preparer, so only the review can be the
             // ground for refusal.
             login(QStringLiteral("202"));
             QString message;
             ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
             login(QStringLiteral("201"));
         },
         QStringLiteral("原凭证已被复核，不能存盘！")},
        {"rejected row", [](CVkzwpzDoc& d) { d.SetRowCell(1, VC_SUBJECT, QString()); },
         QStringLiteral("一共有 1 行记录有问题\n第2行：会计科目不存在\n\n不能存盘！")},
        {"generator",
         [&generator](CVkzwpzDoc& d) {
             SetVoucherGenerator(&generator);
             generator.accept = false;
             d.m_strGeneratorMark = QStringLiteral("S1");
         },
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = openDoc(QStringLiteral("01_0001"));
        ASSERT_TRUE(doc);
        // The summary is changed before each save, so a refusal that still wrote something would
        // show in the dump.
        doc->SetRowCell(0, VC_SUMMARY, QStringLiteral("改了"));
        const auto before = DumpVoucherTables(db());
        VoucherInvariants checker(db());
        c.prepare(*doc);
        // Closing a month or reviewing writes to the database by itself, so the save is measured
        // against the state after the preparation. The earlier dump serves to prove that the
        // clean-up below restored everything.
        const auto dumpPrepared = DumpVoucherTables(db());
        PromptScript script;
        EXPECT_FALSE(doc->SaveData(false));
        EXPECT_EQ(DumpVoucherTables(db()), dumpPrepared);
        EXPECT_EQ(script.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // The failure line in the output belongs to refusals that the window itself reports; the
        // silent generator case is left out.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(doc->OutputLines().last(), QStringLiteral("存盘失败！"));
            // A refusal is a warning, and looks it.
            ASSERT_FALSE(script.shown().empty());
            EXPECT_EQ(script.shown().front().style & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        }
        EXPECT_VOUCHER_INVARIANTS(checker);
        // Undo what the case prepared.
        closeMonths(0);
        SetVoucherGenerator(nullptr);
        // A filled OPN marks a reviewed voucher. Operator 202 cancels the review, and 201 is
        // logged in again for the next case.
        if (count(QStringLiteral("Select Count(*) From CerDir Where OPN<>''")) > 0) {
            login(QStringLiteral("202"));
            QString message;
            ASSERT_TRUE(CZwCerDir::CancelReview(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
            login(QStringLiteral("201"));
        }
        EXPECT_EQ(DumpVoucherTables(db()), before);
    }
    // The split hook of a derived document refuses: its header goes again, the old version stays.
    auto split = std::make_unique<RefusingSplitDoc>();
    // The derived class is opened by hand, in the order needed: flag and InitDocument, then the
    // key, then the grid, then the open mark and OnOpenFrame.
    split->m_nFlag = 100;
    split->InitDocument();
    ASSERT_TRUE(split->OpenWithParams({QStringLiteral("01_0001")}));
    split->BuildGrid();
    split->m_bOpen = 1;
    split->OnOpenFrame();
    const auto before = DumpVoucherTables(db());
    PromptScript script;
    // The hook refuses after the new header has been inserted, so leaving the tables equal to the
    // dump means that the insertion was taken back as well. No message appears.
    EXPECT_FALSE(split->SaveData(false));
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(DumpVoucherTables(db()), before);
}

TEST_F(VoucherDocumentTest, RenumberingMovesTheVoucherAndAGeneratedOnesSourceReferences)
{
    FakeGenerator generator;
    SetVoucherGenerator(&generator);
    VoucherInvariants checker(db());
    auto doc = newDoc();
    note(*doc, QStringLiteral("制证月")) = QStringLiteral("02");
    setRows(*doc, {{u"销售", "1001", "80", ""}, {u"销售", "5101", "", "80"}});
    // The mark makes this save pass through the generator: a check before it and a mark after it.
    // A successful save clears it, so the next save does not ask again.
    doc->m_strGeneratorMark = QStringLiteral("S7");
    PromptScript script;
    ASSERT_TRUE(doc->SaveData(false));
    EXPECT_EQ(doc->m_current.LY, QStringLiteral("K"));
    EXPECT_TRUE(doc->m_strGeneratorMark.isEmpty());

    auto opened = openDoc(QStringLiteral("02_0001"));
    ASSERT_TRUE(opened);
    // Number and month change together. As the number is typed, 0005 is kept in the new month and
    // not replaced by that month's next one.
    note(*opened, QStringLiteral("凭证号")) = QStringLiteral("0005");
    note(*opened, QStringLiteral("制证月")) = QStringLiteral("04");
    ASSERT_TRUE(opened->SaveData(false));
    // The second save adds only the renumbering, called with the K from the first check and with
    // both the old and the new key, so that the source can follow the voucher.
    EXPECT_EQ(generator.calls, (QStringList{"check S7", "mark S7 02_0001", "renumber K 02_0001 04_0005"}));
    EXPECT_EQ(column(QStringLiteral("Select TT+'_'+CER From CerDir")), QStringList{"04_0005"});
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT='04' And CER='0005'")), 2);
    // The lines must leave the old number completely; copying them would let the voucher appear
    // twice in P0.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER='0001'")), 0);
    // Save As of a generated voucher is off.
    CCmdUI ui(ID_FILE_SAVE_AS);
    // The document carries a source in LY by now, and that turns the command off.
    opened->OnCmdMsg(ID_FILE_SAVE_AS, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_VOUCHER_INVARIANTS(checker);
}

TEST_F(VoucherDocumentTest, RowsAreCheckedAndAnEmptiedVoucherIsDeleted)
{
    storeFirst();
    auto doc = openDoc(QStringLiteral("01_0001"));
    ASSERT_TRUE(doc);
    // The rows below use the quantity cell, which belongs to the wide layout, so the layout is
    // switched before they are set.
    doc->SetLayout(1);
    // Rejected rows name their reason; blank rows pass without a word.
    setRows(*doc, {{u"", "", "", ""},
                   {u"进货", "1243", "100", "", "-2"},
                   {u"进货", "1001", "100", "", "-2"},
                   {u"无科目", "", "3", ""},
                   {u"上级", "1002", "3", ""},
                   {u"外币", "1009", "", "7", "-2"},
                   {u"数量", "1001", "", "", "4"}});
    CZwP0Array lines;
    // The result counts the rejected rows, while the array receives the accepted ones. Row numbers
    // in the messages count the blank first row too, so the first rejected row is 第2行.
    EXPECT_EQ(doc->CheckEntryLines(lines), 4);
    EXPECT_EQ(doc->OutputLines(),
              (QStringList{"文档存盘信息：", "第2行：数量、金额的符号不匹配！", "第4行：会计科目不存在",
                           "第5行：会计科目非最低级", "第6行：外币与本位币金额的符号不匹配！"}));
    // Rows 3 and 7 are accepted. Row 3 has a negative quantity, but its subject 1001 is not
    // subject to the sign check that rejects the same figures for 1243.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].F, 1);  // only a quantity: a debit line without amount
    EXPECT_EQ(lines[1].MY, 0.0);

}

// A stored voucher saved with no line left is deleted only when the operator agrees: 否 (the
// default) leaves the file and the window as they were; 是 deletes it, says so instead of a
// success, and the window becomes a new voucher.
TEST_F(VoucherDocumentTest, AnEmptiedVoucherIsDeletedOnlyWhenTheOperatorAgrees)
{
    const QString question = u"凭证1月 0001的分录已全部删除，删除这张凭证吗？"_s;
    const struct {
        int answer;
        bool saved;
        QStringList said;
        int vouchers;
    } cases[] = {
        {IDNO, false, {question}, 1},
        {IDYES, true, {question, u"凭证1月 0001已删除"_s}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each round stores 01_0001 afresh, so the round before must have left both tables empty.
        storeFirst();
        auto doc = openDoc(u"01_0001"_s);
        ASSERT_TRUE(doc);
        const QString title = doc->GetTitle();
        // A single blank row counts as no line at all, which turns the save into a question about
        // deletion.
        setRows(*doc, {{u"", "", "", ""}});
        const auto before = DumpVoucherTables(db());
        PromptScript script;
        script.answer(c.answer);
        EXPECT_EQ(doc->SaveData(false), c.saved);
        EXPECT_EQ(script.messages(), c.said);
        ASSERT_FALSE(script.shown().empty());
        // The second button is the default, so pressing Enter without reading keeps the voucher.
        EXPECT_TRUE(script.shown().front().style & MB_DEFBUTTON2);
        EXPECT_FALSE(doc->OutputLines().contains(u"存盘成功！"_s)) << doc->OutputLines().join(u'|').toStdString();
        EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), c.vouchers);
        // storeFirst writes two lines for its voucher, so the expected number is 2 or 0 along with
        // the header.
        EXPECT_EQ(count(u"Select Count(*) From P0 Where CER<>''"_s), 2 * c.vouchers);
        if (c.saved) {
            EXPECT_EQ(doc->m_strSaveOutcome, u"凭证1月 0001已删除"_s);
            EXPECT_TRUE(doc->GetTitle().endsWith(u"(新)"_s)) << doc->GetTitle().toStdString();
            // With m_bOpen at 0 and the loaded header emptied, the window no longer refers to the
            // deleted voucher, and a further save starts as a new one.
            EXPECT_EQ(doc->m_bOpen, 0);
            EXPECT_TRUE(doc->m_loaded.CER.isEmpty());
        } else {
            EXPECT_EQ(DumpVoucherTables(db()), before);
            EXPECT_EQ(doc->GetTitle(), title);
            EXPECT_EQ(doc->m_bOpen, 1);
            // The answer no leaves the voucher in the store, so it is removed by hand before the
            // next round saves the same number.
            exec(u"Delete From P0"_s);
            exec(u"Delete From CerDir"_s);
        }
    }
}

// A new voucher without a line stores nothing and says so; it keeps no number in its title,
// and the next new voucher draws the same number.
TEST_F(VoucherDocumentTest, AnEmptyNewVoucherIsNotStoredAndTakesNoNumber)
{
    // Two ways of having no line: the untouched first row of a new document, and rows that were
    // set but are blank.
    for (const bool blankLines : {false, true}) {
        SCOPED_TRACE(blankLines);
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        const QString drawn = doc->m_current.CER;
        if (blankLines)
            setRows(*doc, {{u"", "", "", ""}, {u"", "", "", ""}});
        PromptScript script;
        EXPECT_FALSE(doc->SaveData(false));
        EXPECT_EQ(script.messages(), QStringList{u"凭证中没有分录，未存盘"_s});
        EXPECT_FALSE(doc->OutputLines().contains(u"存盘成功！"_s)) << doc->OutputLines().join(u'|').toStdString();
        EXPECT_TRUE(doc->GetTitle().endsWith(u"(新)"_s)) << doc->GetTitle().toStdString();
        EXPECT_EQ(doc->m_bOpen, 0);
        EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), 0);
        // The document is closed before the next one is made, so the number drawn again is not
        // affected by a voucher still open.
        doc.reset();
        auto next = newDoc();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->m_current.CER, drawn);
    }
}

// A voucher moved to another month takes that month's next number unless the operator typed
// the number: the month it lands in gets no gap the operator did not make.
TEST_F(VoucherDocumentTest, AVoucherMovedToAnotherMonthTakesThatMonthsNextNumber)
{
    // Three vouchers in December: a new one draws 12 0004.
    for (int i = 0; i < 3; ++i) {
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        // The number is left as drawn. The month is moved to 12 each time, so the three saves take
        // 0001, 0002 and 0003 there.
        note(*doc, u"制证月"_s) = u"12"_s;
        setRows(*doc, {{u"收款", "1001", "5", ""}, {u"收款", "5101", "", "5"}});
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
    }
    // The cases build on each other: the first leaves 02_0001 behind, the second stores 0007,
    // which the clean-up removes, and the third therefore gets 0002. Changing their order changes
    // the expected numbers.
    const struct {
        const char* name;
        bool stored;      // a stored December voucher moved, else a new one
        QString typed;    // the number typed; "" as drawn
        QString expected;
    } cases[] = {
        {"new, number as drawn", false, QString(), u"0001"_s},
        {"new, number typed", false, u"0007"_s, u"0007"_s},
        {"stored, number as it was", true, QString(), u"0002"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CVkzwpzDoc> doc;
        if (c.stored) {
            doc = openDoc(u"12_0003"_s);
        } else {
            // A new voucher as the window makes it after a December save: on that date.
            doc = std::make_unique<CVkzwpzDoc>();
            doc->m_nFlag = 100;
            doc->m_nModule = 1;
            doc->InitDocument();
            // The start date must be set after InitDocument and before QueryBeforeLoad, so that
            // the number is drawn for December. With three vouchers there, the draw is 0004.
            doc->Params()[11] = u"20071210"_s;
            ASSERT_TRUE(doc->QueryBeforeLoad(false));
            doc->BuildGrid();
            doc->OnNewFrame();
            setRows(*doc, {{u"收款", "1001", "5", ""}, {u"收款", "5101", "", "5"}});
        }
        // The number shown before the move is checked, because the save treats a number still as
        // drawn or loaded differently from a typed one.
        ASSERT_EQ(note(*doc, u"凭证号"_s), c.stored ? u"0003"_s : u"0004"_s);
        note(*doc, u"制证月"_s) = u"02"_s;
        if (!c.typed.isEmpty())
            note(*doc, u"凭证号"_s) = c.typed;
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
        EXPECT_EQ(doc->m_current.TT, u"02"_s);
        EXPECT_EQ(doc->m_current.CER, c.expected);
        EXPECT_EQ(note(*doc, u"凭证号"_s), c.expected);
        EXPECT_TRUE(doc->GetTitle().endsWith(u" 2月 "_s + c.expected)) << doc->GetTitle().toStdString();
        EXPECT_EQ(count(u"Select Count(*) From CerDir Where TT='02' And CER=?"_s, {c.expected}), 1);
        // Everything in February except 0001 is deleted, so each case after the first finds one
        // voucher in that month.
        exec(u"Delete From P0 Where TT='02' And CER<>'0001'"_s);
        exec(u"Delete From CerDir Where TT='02' And CER<>'0001'"_s);
    }
}

// A voucher that does not balance is saved as before, but the operator is told at once, in a
// message and in the information box, by how much it is out; one that balances but that review
// would refuse all the same (a line without a summary) is told why.
TEST_F(VoucherDocumentTest, AnUnbalancedVoucherIsSavedAndTheDifferenceIsShownAtOnce)
{
    // The difference is debit minus credit with two decimals: 300 against 200 gives 100.00, and
    // 0.1 against 0.35 gives -0.25.
    const auto out = [](const char* difference) {
        return u"借贷不平：借-贷=%1，此凭证不能复核！"_s.arg(QString::fromLatin1(difference));
    };
    const struct {
        const char* what;
        std::initializer_list<Row> rows;
        QString said;  // "" nothing
    } cases[] = {
        {"debit over", {{u"差", "1001", "300", ""}, {u"差", "5101", "", "200"}}, out("100.00")},
        {"credit over", {{u"差", "1001", "0.1", ""}, {u"差", "5101", "", "0.35"}}, out("-0.25")},
        {"one side only", {{u"差", "1001", "12.5", ""}}, out("12.50")},
        {"balanced to the cent", {{u"平", "1001", "0.1", ""}, {u"平", "1001", "0.2", ""}, {u"平", "5101", "", "0.3"}},
         QString()},
        {"a line without a summary", {{u"提取现金", "1001", "20", ""}, {u"", "5101", "", "20"}},
         u"有空摘要的分录行，不能复核！"_s},
    };
    int number = 0;
    for (const auto& c : cases) {
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        // Each voucher gets its own number, 0001 upwards, because the vouchers before it stay
        // stored.
        note(*doc, QStringLiteral("凭证号")) = QStringLiteral("%1").arg(++number, 4, 10, QLatin1Char('0'));
        setRows(*doc, c.rows);
        PromptScript script;
        ASSERT_TRUE(doc->SaveData(false)) << c.what;
        EXPECT_EQ(script.messages(), c.said.isEmpty() ? QStringList() : QStringList{c.said}) << c.what;
        if (!c.said.isEmpty()) {
            ASSERT_FALSE(script.shown().empty()) << c.what;
            EXPECT_EQ(script.shown().front().style & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION)) << c.what;
        }
        EXPECT_TRUE(doc->OutputLines().contains(QStringLiteral("存盘成功！"))) << c.what;
        // The same text must be in the output lines as in the prompt. For the balanced voucher the
        // text is empty, so the check then asks that the output contains no empty line.
        EXPECT_EQ(doc->OutputLines().contains(c.said), !c.said.isEmpty()) << c.what;
        // Stored all the same, for review to refuse later.
        EXPECT_EQ(count(u"Select Count(*) From CerDir Where CER='%1'"_s.arg(doc->m_current.CER)), 1) << c.what;
    }
}

TEST_F(VoucherDocumentTest, ReadOnlyVouchersAreNotSavedAndChangesAreDetected)
{
    storeFirst();
    {
        // The voucher was prepared by 201, so for 202 it opens read-only and the save stops before
        // touching it.
        login(QStringLiteral("202"));
        auto doc = openDoc(QStringLiteral("01_0001"));
        ASSERT_TRUE(doc->IsReadOnly());
        PromptScript script;
        EXPECT_FALSE(doc->SaveData(false));
        EXPECT_EQ(script.messages(), QStringList{"该文档是只读的，不能存盘！"});
        login(QStringLiteral("201"));
    }
    // changedMark is what the attached view reports, and modified is the expected answer. Without
    // the mark even a changed amount counts as no change. With it the data decides: 100.0000001
    // against 100 differs by less than 1e-6 and is ignored, while a row or a date that could not
    // be saved still counts as a change.
    const struct {
        const char* name;
        bool changedMark;
        std::function<void(CVkzwpzDoc&)> edit;
        bool modified;
    } cases[] = {
        {"untouched", true, [](CVkzwpzDoc&) {}, false},
        {"no view changes", false, [](CVkzwpzDoc& d) { d.SetRowCell(0, VC_DEBIT, QStringLiteral("99")); }, false},
        {"amount", true, [](CVkzwpzDoc& d) { d.SetRowCell(0, VC_DEBIT, QStringLiteral("99")); }, true},
        {"amount below 1e-6", true, [](CVkzwpzDoc& d) { d.SetRowCell(0, VC_DEBIT, QStringLiteral("100.0000001")); }, false},
        {"summary", true, [](CVkzwpzDoc& d) { d.SetRowCell(1, VC_SUMMARY, QStringLiteral("x")); }, true},
        {"rejected row", true, [](CVkzwpzDoc& d) { d.SetRowCell(1, VC_SUBJECT, QStringLiteral("9999")); }, true},
        {"attachments", true, [](CVkzwpzDoc& d) { note(d, QStringLiteral("附件数")) = QStringLiteral("4"); }, true},
        {"extra line", true,
         [](CVkzwpzDoc& d) {
             // The stored voucher has two rows, so the appended one has index 2.
             d.AppendEmptyRow();
             d.SetRowCell(2, VC_SUBJECT, QStringLiteral("1001"));
             d.SetRowCell(2, VC_DEBIT, QStringLiteral("1"));
         },
         true},
        {"bad date", true, [](CVkzwpzDoc& d) { note(d, QStringLiteral("制证日")) = QStringLiteral("45"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = openDoc(QStringLiteral("01_0001"));
        ASSERT_TRUE(doc);
        MarkView view;
        view.changed = c.changedMark;
        doc->AddView(&view);
        c.edit(*doc);
        QString prompt;
        EXPECT_EQ(doc->IsDataModified(prompt), c.modified);
    }
    // A new voucher with no accepted line is unchanged; with one it is changed.
    auto fresh = newDoc();
    MarkView view;
    fresh->AddView(&view);
    QString prompt;
    EXPECT_FALSE(fresh->IsDataModified(prompt));
    // The view's mark was set all along, so it is this first acceptable line that turns the answer
    // from unchanged to changed.
    setRows(*fresh, {{u"a", "1001", "1", ""}});
    EXPECT_TRUE(fresh->IsDataModified(prompt));
}

TEST_F(VoucherDocumentTest, PagingSkipsDeletedVouchersAndKeepsTheLayoutOfTheLines)
{
    storeFirst();
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0002")), simpleLines(7)));
    CZwP0Array wide;
    // The quantity of 3 on the first line is what makes this voucher open in the wide layout,
    // unlike its neighbours.
    wide << line(QStringLiteral("进货"), QStringLiteral("1243"), 1, 30, 3) << line(QStringLiteral("付"), QStringLiteral("1001"), -1, 30);
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0003")), wide));
    auto doc = openDoc(QStringLiteral("01_0001"));
    // The chosen keys stand one after another without a separator, seven characters each: 01_0003,
    // 01_0002, 01_0001. Position 2, counted from zero, is the voucher opened above.
    // MoveToVoucher(true) goes towards the front of this string and false towards its end.
    doc->m_strChosen = QStringLiteral("01_000301_000201_0001");
    doc->m_nPosition = 2;
    // Browsing makes the document read-only even though 201 is the preparer.
    doc->m_bBrowse = 1;
    EXPECT_TRUE(doc->IsReadOnly());
    ASSERT_TRUE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0002"), db(), false));
    ASSERT_TRUE(doc->MoveToVoucher(true));  // 0002 is gone: on to 0003
    EXPECT_EQ(doc->m_current.CER, QStringLiteral("0003"));
    EXPECT_EQ(doc->Layout(), 1);
    EXPECT_EQ(doc->RowCell(0, VC_QUANTITY), QStringLiteral("3.0000"));
    // Going back passes the deleted 0002 again and returns to 0001, whose lines have no quantity,
    // so the layout has to switch back to narrow.
    ASSERT_TRUE(doc->MoveToVoucher(false));
    EXPECT_EQ(doc->m_current.CER, QStringLiteral("0001"));
    EXPECT_EQ(doc->Layout(), 0);
    ASSERT_TRUE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0003"), db(), false));
    // 0001 is the last key in the string, so there is nothing further on; the call fails and the
    // document keeps the voucher it shows.
    EXPECT_FALSE(doc->MoveToVoucher(false));
    EXPECT_EQ(doc->m_current.CER, QStringLiteral("0001"));

    EXPECT_TRUE(doc->IsSubjectFree(QString()));
    // A code that no subject has counts as free, and the quote in it must not upset the query.
    EXPECT_TRUE(doc->IsSubjectFree(QStringLiteral("9'9")));
    // A filled OP in the subject's row is enough to make the subject no longer free.
    exec(QStringLiteral("Update SUBT Set OP='a' Where KNO='1001'"));
    EXPECT_FALSE(doc->IsSubjectFree(QStringLiteral("1001")));
}

} // namespace
