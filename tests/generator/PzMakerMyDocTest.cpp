// The ledger and related-book balance comparison: the rows, both balances to the cent
// against sums taken here from the lines the test writes, the grouping of a subject's
// associations, the head text, and dialog 946.
#include "generator/PzMakerMyDoc.h"
#include "app/VkMainFrm.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/VkListCommands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The texts are plain pointers that the struct does not own. They point to literals in kSales and
// into m_texts for lines read from the file, so those must outlive the lines.
struct InvLine {
    const char* yw;
    const char* tt;  // the voucher month the generator wrote; "" not generated
    const char* warehouse;
    const char* goods;
    int f;
    double my, mys, tax;
};

// A line adds f * my to its subject's balance, f being 1 or -1. ledgerSum counts it only when mk
// is "4" and tt is not after the month asked for.
struct LedgerLine {
    const char* tt;
    const char* mk;
    const char* subject;
    int f;
    double my;
};

// Sales of several goods in several months, one not turned into a voucher, one after month 3.
const InvLine kSales[] = {
    {"1", "02", "01", "1-2", -1, 12.34, 20.10, 2.05}, {"1", "03", "02", "3", -1, 7.77, 9.99, 1.01},
    {"1", "04", "01", "1-2", -1, 100.00, 150.0, 3.00}, {"1", "", "01", "3", -1, 55.55, 66.0, 4.00},
    {"1", "02", "02", "2-1", -1, 3.50, 4.25, 0.50},    {"3", "03", "02", "2-1", -1, 1.25, 0, 0},
};
// Up to month 3, 5401 comes to 50.00 + 20.11 + 5.00 = 75.11: the 99.00 falls in month 4 and the
// 1000 has mk "0". 1243-1 comes to 300 - 33.33 = 266.67.
const LedgerLine kLedger[] = {
    {"01", "4", "5401", 1, 50.00},  {"03", "4", "5401", 1, 20.11}, {"02", "4", "5401", 1, 5.00},
    {"04", "4", "5401", 1, 99.00},  {"02", "0", "5401", 1, 1000},  {"03", "4", "1243-3", 1, 3.00},
    {"02", "4", "1243-1", 1, 300}, {"03", "4", "1243-1", -1, 33.33},
};

// The expected balances are added up in C++ from single lines, independently of the SQL sums the
// document uses, and both are compared as texts with two decimals.
class PzMakerMyDocTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        // A connection of its own to the inventory file, which ends with SetUp. The documents open
        // the file again through their source.
        JetDb inv;
        inv.Open(inventoryPath);
        // The fixture's purchase (01, 1-1, 250) and sales cost of 1-2 become vouchers of months 2
        // and 3; its cost document of goods 3 one of month 4.
        inv.Execute(u"Update P3 Set TT='02' Where GNO='000001'"_s, dbFailOnError);
        inv.Execute(u"Update P3 Set TT='03' Where GNO='000003'"_s, dbFailOnError);
        inv.Execute(u"Update P3 Set TT='04' Where GNO='000006'"_s, dbFailOnError);
        for (const InvLine& l : kSales)
            inv.Execute(u"Insert Into P3(YW,GNO,PTT,PT,TT,CER,T,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,MyPercent,MYS,"
                        "TAX,RN) Values(?,'000009','01','20070110',?,'','','1','201','','','',?,?,'',1,?,?,0,0,?,?,1)"_s,
                        {QString::fromLatin1(l.yw), QString::fromLatin1(l.tt), QString::fromLatin1(l.warehouse),
                         QString::fromLatin1(l.goods), std::int64_t(l.f), l.my, l.mys, l.tax},
                        dbFailOnError);
        // T is the same January day in every line while TT varies, so a balance limited by T
        // instead of TT would give wrong sums for months 1 to 3.
        for (const LedgerLine& l : kLedger)
            ledger().Execute(u"Insert Into P0(T,TT,CER,RN,MRY,KNO,F,MY,NU,MK,OPNO,LY,bz) "
                             "Values('20070101',?,'0001',1,'',?,?,?,0,?,'201','0','0')"_s,
                             {QString::fromLatin1(l.tt), QString::fromLatin1(l.subject), std::int64_t(l.f), l.my,
                              QString::fromLatin1(l.mk)},
                             dbFailOnError);
    }
    void link(int rn, const char* subject, const char* fno1, const char* fno2 = "")
    {
        // Written straight to the table, without the duplicate check and the marks in SUBT that
        // CPzMaker::InsertLink brings. The comparison needs only the rows.
        ledger().Execute(u"Insert Into PzMakerKno(Fn,Rn,ZWNO,FNO1,FNO2,FNO3,FNO4,FNO5) Values(0,?,?,?,?,'','','')"_s,
                         {std::int64_t(rn), QString::fromLatin1(subject), QString::fromLatin1(fno1),
                          QString::fromLatin1(fno2)},
                         dbFailOnError);
    }
    std::unique_ptr<CPzMakerMyDoc> open(int rn, int month, bool withSource = true)
    {
        auto doc = std::make_unique<CPzMakerMyDoc>();
        doc->m_nFlag = 110;
        doc->m_nModule = 1;
        doc->InitDocument();
        // Category and month are set by hand in place of the choice made in dialog 946. They and
        // the source have to be in place before the rows are filled, and the grid is built first.
        doc->m_nCategory = rn;
        doc->m_nMonth = month;
        if (withSource) {
            EXPECT_TRUE(doc->m_maker.OpenSourceFile(0, &doc->Source()));
        }
        doc->BuildGrid();
        doc->FillRows();
        return doc;
    }
    static QStringList rows(const CPzMakerMyDoc& doc)
    {
        QStringList out;
        // Each row is cut to the data columns, so cells stored beyond them do not enter the
        // comparison.
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << doc.m_rows[r].mid(0, doc.GetDataColumnCount()).join(u'|');
        return out;
    }
    // Every row of the inventory file as (yw, tt, warehouse, goods, f, my, mys, tax), read here.
    QList<InvLine> inventoryLines()
    {
        JetDb inv;
        inv.Open(inventoryPath);
        QList<InvLine> out;
        // Each call empties the store, so lines returned by an earlier call must not be used after
        // the next one.
        m_texts.clear();
        for (JetRecordset rs = inv.OpenRecordset(u"Select YW,TT,CNO,KNO,F,MY,MYS,TAX From P3"_s); !rs.isEOF();
             rs.moveNext()) {
            for (int c = 0; c < 4; ++c)
                m_texts.push_back(rs.getText(c).toStdString());
            out.append({nullptr, nullptr, nullptr, nullptr, rs.getLong(4), rs.getDouble(5), rs.getDouble(6),
                        rs.getDouble(7)});
        }
        // The pointers are set in a second pass, when m_texts has stopped growing. Taken during
        // the first, they would dangle as soon as push_back moved the strings to a larger block.
        // Line i owns the texts 4*i to 4*i+3.
        for (qsizetype i = 0; i < out.size(); ++i) {
            out[i].yw = m_texts[4 * i].c_str();
            out[i].tt = m_texts[4 * i + 1].c_str();
            out[i].warehouse = m_texts[4 * i + 2].c_str();
            out[i].goods = m_texts[4 * i + 3].c_str();
        }
        return out;
    }
    // An empty code covers everything; otherwise the item must equal the code or continue it after
    // a dash. Code "1" covers "1" and "1-2" but not "10".
    static bool under(const char* code, const char* item)
    {
        const std::string c(code), i(item);
        return c.empty() || i == c || i.rfind(c + "-", 0) == 0;
    }
    // An empty month means no voucher and never counts. It has to be tested first, since atoi
    // would turn it into 0, which is below every month.
    static bool upTo(const char* tt, int month) { return *tt && std::atoi(tt) <= month; }
    // Rounded to the cent before formatting, so that binary remainders of a sum do not reach the
    // text compared.
    static QString cents(double value) { return QString::number(std::round(value * 100) / 100, 'f', 2); }
    static double ledgerSum(const char* subject, int month)
    {
        double sum = 0;
        // Subjects are compared whole, without their lower subjects. One with no matching line
        // gives 0, which is why 1243-2 shows 0.00.
        for (const LedgerLine& l : kLedger)
            if (std::string(l.subject) == subject && std::string(l.mk) == "4" && upTo(l.tt, month))
                sum += l.f * l.my;
        return sum;
    }

private:
    std::vector<std::string> m_texts;
};

TEST_F(PzMakerMyDocTest, AnEmptyCategoryOpensAnEmptyGridWithTheDefaultColumns)
{
    // No association exists for category 3, yet the grid must have its six columns, in the order
    // of the codes below.
    auto doc = open(3, 3);
    EXPECT_EQ(doc->GetRowCount(), 0);
    ASSERT_EQ(doc->GetDataColumnCount(), 6);
    const int codes[] = {PZMY_SUBJECT, PZMY_NAME, PZMY_ITEM, PZMY_LEDGER, PZMY_RELATED, PZMY_DIFFERENCE};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc->GetDataColumnIndex(codes[i]), i);
    EXPECT_EQ(doc->m_template.sFna, u"会计账簿与相关账簿余额对照表"_s);
}

TEST_F(PzMakerMyDocTest, ASubjectsAssociationsAreGroupedUnderItsBalance)
{
    link(2, "5401", "1-1");
    link(2, "5401", "1-2");
    link(2, "5401", "3");
    // Added last but expected first, because the rows follow the subject and not the order of
    // entry.
    link(2, "1243-3", "2");
    const int month = 3;
    auto doc = open(2, month);
    // Category 2: the sales cost of the goods, -Σ F·My of the sales (Yw 1) with a voucher month.
    const QList<InvLine> lines = inventoryLines();
    auto related = [&](const char* goods) {
        double sum = 0;
        for (const InvLine& l : lines)
            if (std::string(l.yw) == "1" && upTo(l.tt, month) && under(goods, l.goods))
                sum += -1 * l.f * l.my;
        return sum;
    };
    const double r11 = related("1-1"), r12 = related("1-2"), r3 = related("3"), r2 = related("2");
    // Both sums must differ from zero, otherwise the comparison would also pass for a document
    // that found no lines at all.
    ASSERT_NE(r12, 0.0);
    ASSERT_NE(r2, 0.0);
    const double l5401 = ledgerSum("5401", month);
    const double l124303 = ledgerSum("1243-3", month);
    // The ledger balance and the difference stand only in the first row of a subject, and the
    // difference takes off all its associations: 5401 less 1-1, 1-2 and 3 together. The rows below
    // it leave those cells blank and show just their own related balance.
    EXPECT_EQ(rows(*doc),
              (QStringList{u"1243-3|其他|2|"_s + cents(l124303) + u'|' + cents(r2) + u'|' + cents(l124303 - r2),
                           u"5401|主营业务成本|1-1|"_s + cents(l5401) + u'|' + cents(r11) + u'|'
                               + cents(l5401 - r11 - r12 - r3),
                           u"||1-2||"_s + cents(r12) + u'|', u"||3||"_s + cents(r3) + u'|'}));
}

TEST_F(PzMakerMyDocTest, CategoryZeroWithBothCodesEmptyTakesEveryLineWithAVoucherMonth)
{
    link(0, "1243-3", "", "");
    // None of the lines in kSales has month 1, month 3 takes part of them and month 12 every one
    // with a voucher month. The document is opened anew each time.
    for (int month : {1, 3, 12}) {
        SCOPED_TRACE(month);
        auto doc = open(0, month);
        double all = 0, goods1 = 0, goods2 = 0;
        for (const InvLine& l : inventoryLines())
            if (upTo(l.tt, month)) {
                // Unlike category 2, every kind of line counts here, whatever its Yw, and F keeps
                // its sign.
                all += l.f * l.my;
                goods1 += under("1", l.goods) ? l.f * l.my : 0;
                goods2 += under("2", l.goods) ? l.f * l.my : 0;
            }
        const QStringList shown = rows(*doc);
        ASSERT_EQ(shown.size(), 3);
        const double l1 = ledgerSum("1243-1", month), l3 = ledgerSum("1243-3", month);
        // The two codes are joined by an underscore, and an empty one is shown as 全部. The first
        // two rows come from the fixture's own associations and the third from the link above.
        EXPECT_EQ(shown[0], u"1243-1|粮油|全部_1|"_s + cents(l1) + u'|' + cents(goods1) + u'|' + cents(l1 - goods1));
        EXPECT_EQ(shown[1], u"1243-2|日用品|全部_2|0.00|"_s + cents(goods2) + u'|' + cents(-goods2));
        EXPECT_EQ(shown[2], u"1243-3|其他|全部_全部|"_s + cents(l3) + u'|' + cents(all) + u'|' + cents(l3 - all));
    }
}

TEST_F(PzMakerMyDocTest, TheRelatedStatementsFollowTheCategoryAndQuoteTheCodes)
{
    // The apostrophe in the first code must come out doubled in the statement, or it would end the
    // text literal early.
    const CPzMakerLink row{u"1131"_s, u"0'1"_s, u"2"_s, {}, {}, {}};
    const QString m = u"03"_s;
    // A source other than 0 and a category past 10 have no statement and give an empty text.
    EXPECT_EQ(CPzMaker::GetRelatedBalanceSql(1, 0, m, row), QString());
    EXPECT_EQ(CPzMaker::GetRelatedBalanceSql(0, 11, m, row), QString());
    // Months are compared as two-digit texts, so '' would sort before '03' and needs its own
    // exclusion. The count turns the Null that Sum gives over no rows into 0. The warehouse must
    // match exactly, while the goods code also takes in its lower items.
    EXPECT_EQ(CPzMaker::GetRelatedBalanceSql(0, 0, m, row),
              u"Select iif(Count(*)>0,Sum(F*My),0) From P3 Where TT<='03' And TT<>'' And CNO='0''1'"
              " And (KNO='2' Or KNO Like '2-*')"_s);
    EXPECT_EQ(CPzMaker::GetRelatedBalanceSql(0, 8, m, row),
              u"Select iif(Count(*)>0,-1*Sum(F*My),0) From MoneySheet Where TT<='03' And TT<>'' And KNO='0''1'"_s);
    // A star within the code is an ordinary character: the equality uses it as it is, and the Like
    // pattern puts it in brackets so that it does not match any text.
    EXPECT_EQ(CPzMaker::GetRelatedBalanceSql(0, 7, m, {u"1131"_s, u"1*"_s, {}, {}, {}, {}}),
              u"Select iif(Count(*)>0,Sum(F*My),0) From MoneySheet Where JTT<='03' And JTT<>'' And Yw='1'"
              " And (FNO='1*' Or FNO Like '1[*]-*')"_s);
    // Each statement runs on the inventory file.
    JetDb inv;
    inv.Open(inventoryPath);
    // Comparing texts does not show that a statement can be run, so the file has to accept each of
    // the eleven, with the apostrophe in the code.
    for (int rn = 0; rn <= 10; ++rn) {
        SCOPED_TRACE(rn);
        EXPECT_NO_THROW(inv.OpenRecordset(CPzMaker::GetRelatedBalanceSql(0, rn, m, row)));
    }
}

TEST_F(PzMakerMyDocTest, TheHeadShowsTheYearAndTheMonthsEnd)
{
    auto doc = open(1, 3);
    CPzMakerMyView view(doc.get());
    CFormHeadNote note;
    note.Set(0, 0, 40, 1, 0, u"时间"_s, u"系统生成"_s);
    // The words are filled in by the note's name, here for a note built by hand. The month chosen
    // in open() appears without a leading zero.
    view.FillNoteWords(note);
    EXPECT_EQ(note.sWords, u"2007年 3月末"_s);
    const QList<CFormHeadNote>& notes = doc->m_template.m_headNotes;
    ASSERT_EQ(notes.size(), 6);
    EXPECT_EQ(notes[0].sNote, u"时间"_s);
}

TEST_F(PzMakerMyDocTest, TheDialogTakesItsChoiceAndRefusesWithoutTheSourceFile)
{
    auto doc = std::make_unique<CPzMakerMyDoc>();
    doc->m_nFlag = 110;
    // The conditions are three texts in fixed order: source, category, month. The dialog starts
    // from them and writes the accepted choice back.
    doc->InitDocument();
    // Without stored settings: source 0, category 0 and this month.
    EXPECT_EQ(doc->Conditions(), (QStringList{u"0"_s, u"0"_s, QString::number(QDate::currentDate().month())}));
    doc->Conditions() = {u"0"_s, u"7"_s, u"5"_s};
    {
        VkModalScript dialogs;
        dialogs.then([](CVkDlg& d) {
            EXPECT_EQ(d.GetTemplateId(), 946u);
            auto& dialog = static_cast<CPzMakerMyDlg&>(d);
            EXPECT_EQ(dialog.GetList()->GetSelectedItems(), QList<int>{7});
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1011)->currentText(), u"5"_s);
            // No category: refused without a word.
            PromptScript prompts;
            dialog.GetList()->ClearSelection();
            EXPECT_FALSE(dialog.ValidateInput());
            EXPECT_TRUE(prompts.messages().isEmpty());
            dialog.GetList()->SelectOnly(4);
            // The list of months starts at 1, so index 2 is month 3, as the stored condition shows
            // afterwards.
            d.GetDlgItemAs<QComboBox>(1011)->setCurrentIndex(2);
            d.SendCommand(IDOK);
        });
        EXPECT_TRUE(doc->QueryBeforeLoad(true));
    }
    EXPECT_EQ(doc->Conditions(), (QStringList{u"0"_s, u"4"_s, u"3"_s}));
    EXPECT_EQ(std::tuple(doc->m_nSource, doc->m_nCategory, doc->m_nMonth), std::tuple(0, 4, 3));
    // The source opened for the dialog's choice stays open in the document, which reads the
    // related balances from it.
    EXPECT_TRUE(doc->Source().IsOpen());

    // Cancelled: not opened, settings kept.
    {
        VkModalScript dialogs;
        dialogs.cancel();
        EXPECT_FALSE(doc->QueryBeforeLoad(true));
        EXPECT_EQ(doc->Conditions(), (QStringList{u"0"_s, u"4"_s, u"3"_s}));
    }

    // The source file cannot be opened: OK is refused with the reason, and so is opening a row.
    ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9130,0,'存货账套','/nowhere/*.CHD')"_s,
                     dbFailOnError);
    // A new document is used because the first one was initialised before the path was changed.
    auto missing = std::make_unique<CPzMakerMyDoc>();
    missing->m_nFlag = 110;
    missing->InitDocument();
    VkModalScript dialogs;
    PromptScript prompts;
    dialogs.then([](CVkDlg& d) {
        auto& dialog = static_cast<CPzMakerMyDlg&>(d);
        EXPECT_FALSE(dialog.IsSourceOpen());
        // The refused OK leaves the dialog open, so the script can go on to test the row command
        // and must then cancel to end it. Just one message is expected, so asking whether the row
        // may be opened shows none.
        d.SendCommand(IDOK);
        EXPECT_FALSE(dialog.GetList()->IsCommandAllowed(VkCmd::Open));
        d.SendCommand(IDCANCEL);
    });
    EXPECT_FALSE(missing->QueryBeforeLoad(true));
    EXPECT_EQ(prompts.messages(), QStringList{u"打开关联数据文件失败！"_s});
}

TEST_F(PzMakerMyDocTest, TheLedgersTemplateOpensTheComparisonWindow)
{
    link(2, "5401", "1-1");
    ASSERT_TRUE(app.OpenSettingsDatabase());
    ASSERT_TRUE(app.CreateMainFrame());
    auto* module = dynamic_cast<CFormDataType*>(app.GetModules().at(0));
    ASSERT_TRUE(module);
    CVkDocTemplate* docTemplate = module->FindDocTemplate(110);
    ASSERT_TRUE(docTemplate);
    VkModalScript dialogs;
    // The script must be in place before OpenEntry, since opening the entry brings up the dialog
    // and waits for its answer.
    dialogs.then([](CVkDlg& d) {
        static_cast<CPzMakerMyDlg&>(d).GetList()->SelectOnly(2);
        d.GetDlgItemAs<QComboBox>(1011)->setCurrentIndex(2);
        d.SendCommand(IDOK);
    });
    PromptScript prompts;
    CVkDoc* doc = docTemplate->OpenEntry(docTemplate->m_entries[0], true, true, false);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    auto* comparison = dynamic_cast<CPzMakerMyDoc*>(doc);
    ASSERT_TRUE(comparison);
    EXPECT_NE(dynamic_cast<CPzMakerMyView*>(doc->GetFirstView()), nullptr);
    EXPECT_EQ(comparison->m_nMonth, 3);
    // The single association of category 2 gives a single row, which shows that the dialog's
    // choice reached the grid.
    ASSERT_EQ(doc->GetRowCount(), 1);
    EXPECT_EQ(doc->GetCell(0, 0), u"5401"_s);
    doc->OnCloseDocument();
    // Events queued by the closing are handled here, while the main frame and the fixture still
    // exist.
    QCoreApplication::processEvents();
}

} // namespace
