// The entry-template run with split lines, and the voucher document taking its result.
#include "CkDocSupport.h"

#include "split/CkAutCerRunDlg.h"
#include "ui/VkDlg.h"

namespace {

// Writes an entry template into the database, runs it through the modal dialog and checks the two
// results: the ordinary lines and the attached lines made for projects. The define method must
// come before run, which starts the template through the voucher document and answers the dialog
// from a script. The texts methods turn both kinds of line into strings, so that whole lists can
// be compared at once. One test opens the dialog without a document to read its list of failed
// lines, and another checks only how patterns are split.
class CkAutCerRunTest : public CkDocTest {
protected:
    struct TemplateLine {
        const char* kno;
        int f;
        const char* fml;
        // Summaries are formulas too. By default the line takes the code of its second project, so
        // the row for 20101 gets the summary 20101.
        const char* mry = "pk(2)";
    };
    // Template 1 "分摊" with fetch flag 4 and the lines in order.
    void define(std::initializer_list<TemplateLine> lines)
    {
        db().Execute(QStringLiteral("Insert Into AUTDIR(N,NA,bz) Values(1,'分摊',4)"), dbFailOnError);
        // RN numbers the lines from 1 in the order given. The order counts, because p() in a later
        // line works on the amounts of the lines before it.
        int rn = 0;
        for (const TemplateLine& l : lines)
            db().Execute(QStringLiteral("Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,?,?,?,?,?,'')"),
                         {std::int64_t(++rn), QString::fromLatin1(l.mry), QString::fromLatin1(l.kno),
                          std::int64_t(l.f), QString::fromLatin1(l.fml)},
                         dbFailOnError);
    }
    // Runs the template through the document to the end and confirms (or cancels).
    bool run(CCkDoc& doc, CZwP0Array& lines, bool confirm = true)
    {
        VkModalScript script;
        // Queued before the run starts, because RunEntryTemplate returns only when the dialog has
        // ended.
        script.then([confirm](CVkDlg& dialog) {
            dialog.SendCommand(IDOK);  // every row at once
            // The first command may already have closed the dialog; the second, which confirms or
            // cancels the result, is sent only while it still shows.
            if (dialog.isVisible())
                dialog.SendCommand(confirm ? IDOK : IDCANCEL);
        });
        return doc.RunEntryTemplate(QStringLiteral("1"), nullptr, lines);
    }
    static QStringList texts(const CCkPmArray& list)
    {
        QStringList out;
        for (const CCkPm& a : list)
            out << QStringLiteral("%1\\%2\\%3\\%4|%5|%6|%7|%8")
                       .arg(a.KNO, a.KNOx[0], a.KNOx[1], a.DW)
                       .arg(a.F)
                       .arg(a.MY)
                       .arg(a.NU)
                       .arg(a.Mry);
        return out;
    }
    static QStringList texts(const CZwP0Array& list)
    {
        QStringList out;
        for (const CZwP0& l : list)
            out << QStringLiteral("%1|%2|%3").arg(l.KNO).arg(l.F).arg(l.MY);
        return out;
    }
};

// Splitting keeps empty fields and leaves the quotes on a quoted one. It doesn't limit their
// number: five fields come back as five, and refusing them is left to the run. The literals double
// each backslash, so the second pattern is 1801\101*\\0001.
TEST_F(CkAutCerRunTest, PatternFieldsSplitAtBackslashesOutsideQuotes)
{
    const struct {
        const char* pattern;
        QStringList fields;
    } cases[] = {
        {"1801", {"1801"}},
        {"1801\\101*\\\\0001", {"1801", "101*", "", "0001"}},
        {"\"18\\01\"\\1", {"\"18\\01\"", "1"}},
        {"a\\b\\c\\d\\e", {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCkAutCerRunDlg::SplitPatternFields(QString::fromLatin1(c.pattern)), c.fields) << c.pattern;
}

TEST_F(CkAutCerRunTest, ASplitRowMakesAnAttachedLinePerProjectAndTheirSum)
{
    // Each child's amount and summary come from its own second-project code.
    define({{"1802", 1, "val(pk(2))-20000"}, {"2101", -1, "p()", "\"结转\""}});
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    // The document may already hold attached lines, so only those from this index on belong to the
    // run.
    const qsizetype before = doc->m_attached.size();
    CZwP0Array lines;
    ASSERT_TRUE(run(*doc, lines));
    EXPECT_EQ(texts(lines), (QStringList{QStringLiteral("1802|1|203"), QStringLiteral("2101|-1|203")}));
    const CCkPmArray made = doc->m_attached.mid(before);
    // No quantity on attached lines; the rest is filled when the voucher is saved.
    EXPECT_EQ(texts(made), (QStringList{QStringLiteral("1802\\\\20101\\|1|101|0|20101"),
                                        QStringLiteral("1802\\\\20102\\|1|102|0|20102")}));
    // The texts and flags run parallel to m_attached, with one entry or character per line, so the
    // same offset picks out the new ones.
    EXPECT_EQ(doc->m_amountTexts.mid(before), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(doc->m_secondFlags.mid(before), QStringLiteral("11"));

    // The lines in the grid as the voucher view puts them, saved: the run's attached lines
    // are the split line's.
    doc->m_rows.clear();
    doc->m_rowStates.clear();
    for (const CZwP0& l : lines) {
        doc->AppendEmptyRow();
        const int r = doc->GetRowCount() - 1;
        doc->SetRowCell(r, VC_SUMMARY, l.MRY.isEmpty() ? QStringLiteral("分摊") : l.MRY);
        doc->SetRowCell(r, VC_SUBJECT, l.KNO);
        // The sign of F picks the column. Both lines amount to 203, so the voucher balances.
        doc->SetRowCell(r, l.F > 0 ? VC_DEBIT : VC_CREDIT, QString::number(l.MY));
    }
    VoucherNote(*doc, QStringLiteral("制证月")) = QStringLiteral("01");
    VoucherNote(*doc, QStringLiteral("制证日")) = QStringLiteral("15");
    PromptScript prompts;
    ASSERT_TRUE(doc->SaveData(false)) << prompts.messages().join(u'|').toStdString();
    // The numbers 1 and 2 and the sum of 203 show that saving kept both attached lines and that
    // they still add up to their voucher line.
    EXPECT_EQ(Column(db(), QStringLiteral("Select RN&':'&KNO1&':'&Mry From PM Order By RN")),
              (QStringList{QStringLiteral("1:20101:20101"), QStringLiteral("2:20102:20102")}));
    EXPECT_EQ(Column(db(), QStringLiteral("Select Sum(MY) From PM")), QStringList{QStringLiteral("203")});
}

// The row for 20101 succeeds, since 20101 - 20098 asks for pk(3), but it is dropped with its
// failing sibling. Thus p() sees only the 7 of the line for 1801.
TEST_F(CkAutCerRunTest, AFailingChildDropsItsRowsAttachedLinesAndTheRunGoesOn)
{
    // 20101 evaluates; 20102 asks pk(4), an error.
    define({{"1802", 1, "len(pk(2))+len(pk(val(pk(2))-20098))"},
            {"1801\\10101\\\\0001", 1, "7"},
            {"2101", -1, "p()", "\"结转\""}});
    CCkAutCerRunDlg dialog(QStringLiteral("1"), 2007, 1, 31);
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.SendCommand(IDOK);
        if (d.isVisible())
            d.SendCommand(IDOK);
    });
    PromptScript prompts;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(texts(dialog.GetLinesMade()), (QStringList{QStringLiteral("1801|1|7"), QStringLiteral("2101|-1|7")}));
    // The subject names its project and DW itself, so it makes one attached line. Its second
    // project is empty, and so is the summary from pk(2).
    EXPECT_EQ(texts(dialog.GetAttachedMade()), QStringList{QStringLiteral("1801\\10101\\\\0001|1|7|0|")});
    // One entry for the template line, naming the row that failed and not the one that succeeded.
    ASSERT_EQ(dialog.GetFailedLines().size(), 1);
    EXPECT_TRUE(dialog.GetFailedLines().first().startsWith(QStringLiteral("1802\\\\20102\\：")));
}

// The pattern 1802\\20101\\x has the fields 1802, empty, 20101, empty and x, one more than
// subject, two projects and DW can take.
TEST_F(CkAutCerRunTest, AFiveFieldPatternIsRefusedAndTheOtherLinesRun)
{
    define({{"1802\\\\20101\\\\x", 1, "5"}, {"2101", -1, "5", "\"结转\""}});
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    CZwP0Array lines;
    PromptScript prompts;
    ASSERT_TRUE(run(*doc, lines));
    EXPECT_EQ(texts(lines), QStringList{QStringLiteral("2101|-1|5")});
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_EQ(prompts.messages().first(), QStringLiteral("科目“1802\\\\20101\\\\x”出错！"));
    // The style can carry other bits as well, so only those of the icon are compared.
    EXPECT_EQ(prompts.shown().front().style & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
}

TEST_F(CkAutCerRunTest, AnEmptyOrCancelledRunLeavesTheVoucherAsItWas)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    const CCkPmArray before = doc->m_attached;
    const QString firstFlags = doc->m_firstFlags;
    {
        // A template header without any lines in AUTCER: the run returns false with a message and
        // hands back nothing.
        db().Execute(QStringLiteral("Insert Into AUTDIR(N,NA,bz) Values(1,'空',0)"), dbFailOnError);
        CZwP0Array lines;
        PromptScript prompts;
        EXPECT_FALSE(run(*doc, lines));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("此模板未定义凭证分录行！")});
        EXPECT_TRUE(lines.isEmpty());
        // Removes the header because define inserts template 1 again.
        db().Execute(QStringLiteral("Delete From AUTDIR"), dbFailOnError);
    }
    define({{"1802", 1, "5"}});
    CZwP0Array lines;
    // The rows are run before the cancel, so this shows that the result reaches the voucher only
    // on confirmation.
    EXPECT_FALSE(run(*doc, lines, false));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(doc->m_attached.size(), before.size());
    EXPECT_EQ(doc->m_firstFlags, firstFlags);
}

} // namespace
