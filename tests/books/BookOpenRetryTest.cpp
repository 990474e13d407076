// The account book opened through its window template while another operator holds the year
// file: the query 查询选取账户 is answered, the book then meets the hold, and 重试 once he has
// let go opens the book of the account and months chosen, without asking again.
#include "BookWindowSupport.h"
#include "support/OtherOperatorLock.h"

#include "app/VkChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"

#include <QLineEdit>

namespace {

// The busy message names the work and the file.
const QString kBusy = u"打开分类账：数据文件“2007.rwd”正忙，请稍后再试！"_s;

class BookOpenRetryTest : public BookWindowTest {
protected:
    CVkDocTemplate* bookTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 102)
                return t;
        return nullptr;
    }
    // What the query showed when it came: the account in its box, the months, the row chosen.
    struct QueryShown {
        QString current, start, end, selected;
    };
    static QueryShown shownBy(CZwSubtDlg& dialog)
    {
        const QList<int> rows = dialog.GetCodeList().GetSelectedItems();
        return {dialog.GetDlgItemAs<QLineEdit>(1000)->text(), dialog.GetDlgItemAs<QLineEdit>(1001)->text(),
                dialog.GetDlgItemAs<QLineEdit>(1009)->text(),
                rows.size() == 1 ? dialog.GetCodeList().GetItemText(rows.first(), 0) : QString()};
    }
};

// The operator goes into 5502 and picks 5502-3 for months 02 to 04; as the query closes,
// another operator takes the file alone. The book meets his hold: the busy message with 重试.
// 重试 once he is done opens the book of 5502-3 for 02 to 04: the query is not asked again.
TEST_F(BookOpenRetryTest, RetryAfterABusyOpenOpensTheBookChosenWithoutAskingAgain)
{
    CVkDocTemplate* books = bookTemplate();
    ASSERT_TRUE(books && !books->m_entries.isEmpty());
    std::unique_ptr<OtherOperatorLock> held;
    std::vector<QueryShown> shown;

    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CZwSubtDlg&>(d);
        shown.push_back(shownBy(dialog));
        CVkCodeList& list = dialog.GetCodeList();
        list.ClearSelection();
        ASSERT_EQ(list.SelectItemsByText({u"5502"_s}), 1);
        list.GoForward();  // into 5502
        list.ClearSelection();
        ASSERT_EQ(list.SelectItemsByText({u"5502-3"_s}), 1);
        dialog.GetDlgItemAs<QLineEdit>(1001)->setText(u"02"_s);
        dialog.GetDlgItemAs<QLineEdit>(1009)->setText(u"04"_s);
        dialog.CloseOK();
        held = std::make_unique<OtherOperatorLock>(db.GetName(), "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    });
    // Were the query asked again, it would be answered at the top account as it stands.
    script.then([&](CVkDlg& d) {
        auto& dialog = static_cast<CZwSubtDlg&>(d);
        shown.push_back(shownBy(dialog));
        dialog.GetCodeList().ClearSelection();
        dialog.GetDlgItemAs<QLineEdit>(1000)->setText(u"1001"_s);
        dialog.GetDlgItemAs<QLineEdit>(1001)->setText(u"01"_s);
        dialog.GetDlgItemAs<QLineEdit>(1009)->setText(u"12"_s);
        dialog.CloseOK();
    });
    PromptScript prompts;
    prompts.answer(IDRETRY, [&] { held.reset(); });

    CVkDoc* opened = books->OpenEntry(books->m_entries[0], true, true, false);
    held.reset();
    ASSERT_TRUE(opened) << prompts.messages().join(u'|').toStdString();
    const std::unique_ptr<QWidget> frame(opened->GetFrame());
    EXPECT_EQ(prompts.messages(), QStringList{kBusy});
    EXPECT_EQ(prompts.pending(), 0);
    ASSERT_EQ(shown.size(), 1u) << "the query was asked again, at " << shown.back().current.toStdString();
    EXPECT_EQ(script.pending(), 1);

    auto* book = dynamic_cast<CZwSanLDoc*>(opened);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->m_strCode, u"5502-3"_s);
    EXPECT_EQ(book->m_strStart + u'-' + book->m_strEnd, u"02-04"_s);
    EXPECT_TRUE(book->GetTitle().contains(u"5502-3 管理费用/招待费"_s)) << book->GetTitle().toStdString();
    EXPECT_EQ(books->m_conditions.value(2), u"5502-3"_s);
    EXPECT_FALSE(books->m_bRetryingOpen);
}

} // namespace
