// The account table: directions under multi-column parents, stepping in and back, the date.
#include "BookWindowSupport.h"

#include "books/ZwFaShengEDoc.h"
#include "books/ZwSubtPrnDoc.h"
#include "platform/Prompt.h"

namespace {

class SubjectTableTest : public BookWindowTest {
protected:
    // Plays the opening steps of the account table without a window. The flag and module go in
    // before InitDocument, the parent after it and before QueryBeforeLoad, and the grid is built
    // once the query has agreed. A refusal comes back as a null pointer, so a caller must test the
    // result before using it.
    std::unique_ptr<CZwSubtPrnDoc> openTable(const QString& parent, int flag = 109)
    {
        auto doc = std::make_unique<CZwSubtPrnDoc>();
        doc->m_nFlag = flag;
        doc->m_nModule = flag == 130 ? 2 : 1;
        doc->InitDocument();
        doc->m_strParent = parent;
        if (!doc->QueryBeforeLoad(true))
            return nullptr;
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
    // Joins the data columns of each row with bars, so an empty cell shows as two bars side by
    // side. In "5502|管理费用|1|多栏||" the fourth cell is the multi-column mark, and the fifth and
    // sixth are empty.
    static QStringList rows(const CZwSubtPrnDoc& doc)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << doc.m_rows[r].mid(0, doc.GetDataColumnCount()).join(u'|');
        return out;
    }
};

TEST_F(SubjectTableTest, DirectionsFollowTheParentsMultiColumnFlag)
{
    exec(u"Update SUBT Set DL='1' Where KNO='5502'"_s);
    auto doc = openTable(QString());
    ASSERT_TRUE(doc);
    const QStringList all = rows(*doc);
    EXPECT_TRUE(all.contains(u"1211|原材料|1|||数量核算"_s)) << all.join(u'\n').toStdString();
    EXPECT_TRUE(all.contains(u"1002-1|  美元户|2|||外币核算"_s));
    EXPECT_TRUE(all.contains(u"5502|管理费用|1|多栏||"_s));
    const int expense = int(all.indexOf(u"5502|管理费用|1|多栏||"_s));
    // Directions reach one level down: 5502-3-1 has none, because its own parent 5502-3 carries no
    // multi-column mark.
    EXPECT_EQ(all.mid(expense + 1, 4).join(u'\n').toStdString(),
              "5502-1|  办公费|2||借|\n5502-2|  差旅费|2||贷|\n5502-3|  招待费|2||借|\n5502-3-1|    餐费|3|||");
    // Below a multi-column parent the first level shows its directions.
    auto below = openTable(u"5502"_s);
    EXPECT_EQ(rows(*below).first().toStdString(), "5502-1|  办公费|2||借|");
}

TEST_F(SubjectTableTest, ForwardAndBackWithTheCursorOnTheAccountLeft)
{
    auto doc = openTable(u"5502"_s);
    // The view gets a raw pointer to the document, so the document is declared first and destroyed
    // last.
    auto view = std::make_unique<CZwSubtPrnView>(doc.get());
    // A fixed day, set before the view is reset, keeps the date expected below independent of the
    // clock.
    view->m_today = QDate(2007, 3, 9);
    view->ResetView();
    view->OnInitialUpdate();
    EXPECT_EQ(view->GetHeadFieldText(u"日期"_s), u"2007 年 3 月 9 日"_s);
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);  // 5502-1, a leaf
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));
    view->SetCurrentCell(2, 0, 0, u"TEXT"_s);  // 5502-3
    ASSERT_TRUE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));
    view->OnCmdMsg(ID_BALANCE_DOWN, nullptr);
    EXPECT_EQ(doc->m_strParent, u"5502-3"_s);
    EXPECT_TRUE(doc->GetTitle().endsWith(u"5502-3"_s)) << doc->GetTitle().toStdString();
    EXPECT_EQ(doc->Conditions(), QStringList{u"5502-3"_s});
    EXPECT_EQ(doc->GetRowCount(), 1);
    // Going up loads the parent's list again. The row is read through GetCurrentRow, because what
    // counts is that the cursor stands on the account just left, wherever it is listed.
    view->OnCmdMsg(ID_BALANCE_UP, nullptr);
    EXPECT_EQ(doc->m_strParent, u"5502"_s);
    EXPECT_EQ(doc->GetCell(view->GetCurrentRow(), 0), u"5502-3"_s);
    view->OnCmdMsg(ID_BALANCE_UP, nullptr);
    // An empty parent is the top of the tree, from which the command to go up is refused.
    EXPECT_EQ(doc->m_strParent, QString());
    EXPECT_EQ(doc->GetCell(view->GetCurrentRow(), 0), u"5502"_s);
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_UP, nullptr));
    // The title names the parent shown, so that the window menu tells the window from others.
    EXPECT_FALSE(doc->GetTitle().contains(u"5502"_s)) << doc->GetTitle().toStdString();

    // No accounts of the kind: refused with the message, no dialog.
    PromptScript prompts;
    EXPECT_FALSE(openTable(QString(), 130));
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(prompts.messages(), QStringList{u"本年度尚未建立账户目录"_s});
}

} // namespace
