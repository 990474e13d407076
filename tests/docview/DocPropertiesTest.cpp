// The property sheet run from an open grid window: a stored change builds the document again
// under its template and the view takes the new layout, keeping its current cell.
#include "DocViewTestSupport.h"
#include "GridFixture.h"
#include "LevelsTestSupport.h"

#include "docview/FormEditDlgs.h"
#include "docview/PublicSheet.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace {

const QString T = u"TEXT"_s;

class DocPropertiesTest : public LevelsDocTest {
protected:
    void SetUp() override
    {
        LevelsDocTest::SetUp();
        SetDocPropertySheetRunner(&CVkPublicSheet::Run);
        levelsTemplate->AddEntry(5, u"我的明细"_s, QString(), 0, u"0001"_s, 130, 1);  // a user copy
    }
    void TearDown() override
    {
        SetDocPropertySheetRunner(nullptr);
        LevelsDocTest::TearDown();
    }
    // 文档属性 of the active window, the handler driving the sheet; the messages shown.
    QStringList properties(const std::function<void(CVkPublicSheet&)>& handler, std::initializer_list<int> answers = {})
    {
        PromptScript prompts;
        for (int answer : answers)
            prompts.answer(answer);
        VkModalScript script;
        script.then([&](CVkDlg& d) { handler(static_cast<CVkPublicSheet&>(d)); });
        EXPECT_TRUE(frame->SendCommand(ID_DOCUMENT_PROPERTIES));
        Settle();
        return prompts.messages();
    }
    // One edit dialog of the sheet's pages, opened by `open`, driven by the handler.
    template <class Dlg>
    static void edit(const std::function<void()>& open, const std::function<void(Dlg&)>& handler)
    {
        VkModalScript inner;
        inner.then([&](CVkDlg& d) { handler(static_cast<Dlg&>(d)); });
        open();
    }
    static void set(CVkDlg& d, int id, const QString& text) { d.GetDlgItemAs<QLineEdit>(id)->setText(text); }
    static QStringList cells(const CVkDoc* doc, int row)
    {
        QStringList out;
        for (int c = 0; c < doc->GetDataColumnCount(); ++c)
            out << doc->GetCell(row, c);
        return out;
    }
    QList<int> storedNumbers()
    {
        QList<int> out;
        for (JetRecordset rs = db().OpenRecordset(
                 u"SELECT nForm FROM VkFormList WHERE nFlag=%1 ORDER BY nForm"_s.arg(kLevelsFlag));
             !rs.isEOF(); rs.moveNext())
            out << rs.getText(0).toInt();
        return out;
    }
    static CFormTopWord block(int c1, int r1, int c2, int r2, const QString& words)
    {
        CFormTopWord w;
        w.Set(c1, r1, c2, r2, words);
        return w;
    }
};

}  // namespace

TEST_F(DocPropertiesTest, AColumnAddedAndMovedInTheSheetRelaysTheWindow)
{
    CLevelsView* view = openLevels(0);
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();
    view->SetCurrentCell(20, 4, 0, T);
    // Before: 比率 is 金额 / 数量.
    ASSERT_EQ(cells(doc, 1), (QStringList{u"第02行"_s, u"2"_s, u"2"_s, u"3"_s, u"1"_s}));

    const QStringList messages = properties([](CVkPublicSheet& s) {
        CVkColumnList& columns = *s.GetColumnList();
        // A text column after the last, then 单价 moved to the second place.
        columns.SelectRow(4);
        edit<CFormColumnDlg>([&] { columns.OnNew(); }, [](CFormColumnDlg& d) {
            set(d, 1014, u"备注"_s);
            d.GetDlgItemAs<QRadioButton>(1013)->click();
            set(d, 1010, u"6"_s);
            d.SendCommand(IDOK);
        });
        columns.SelectRow(3);
        edit<CFormColumnDlg>([&] { columns.OnModify(); }, [](CFormColumnDlg& d) {
            set(d, 1010, u"2"_s);
            d.SendCommand(IDOK);
        });
        // The new column's header block over both header rows completes the blocks.
        edit<CFormTopWordDlg>([&] { s.GetBlockList()->OnNew(); }, [](CFormTopWordDlg& d) {
            set(d, 1028, u"备注"_s);
            set(d, 1035, u"2"_s);
            d.SendCommand(IDOK);
        });
        s.SendCommand(IDOK);
    });
    EXPECT_EQ(messages, QStringList{});

    // The rows are loaded again under the new columns and 比率 (#c2/#c3) is now 单价 / 金额.
    ASSERT_EQ(doc->GetDataColumnCount(), 6);
    EXPECT_EQ(doc->GetRowCount(), 35);
    EXPECT_EQ(cells(doc, 1), (QStringList{u"第02行"_s, u"3"_s, u"2"_s, u"2"_s, u"1.5"_s, QString()}));
    EXPECT_EQ(cells(doc, 3), (QStringList{u"第04行"_s, u"3"_s, u"4"_s, u"2"_s, u"0.75"_s, QString()}));
    EXPECT_EQ(doc->m_template.m_topWords.size(), 7);

    // The view shows the new layout and the same current cell.
    EXPECT_EQ(view->GetTextColumnCount(), 6);
    EXPECT_EQ(view->GetTextRowCount(), 35);
    EXPECT_EQ(view->GetFormHeadRowCount(), 2);
    EXPECT_EQ(view->GetColumnWidths(), (QList<int>{10, 10, 12, 10, 10, 10}));
    EXPECT_EQ(view->GetCurrentArea(), T);
    EXPECT_EQ(view->GetCurrentRow(), 20);
    EXPECT_EQ(view->GetCurrentColumn(), 4);
    QString text, type;
    int width = 0, decimals = 0;
    view->GetCellValue(20, 1, T, text, type, width, decimals);
    EXPECT_EQ(text, u"3"_s);
    view->GetCellValue(20, 5, T, text, type, width, decimals);
    EXPECT_EQ(type, u"MDBSTRING"_s);
}

TEST_F(DocPropertiesTest, UnsavedRowsStayInTheirColumnsAndTheCurrentCellStaysInside)
{
    CLevelsView* view = openLevels(0);
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();

    // Cancel lays nothing out again: a cell changed behind the view's back stays.
    doc->SetCellText(0, 0, T, u"改"_s);
    view->SetCurrentCell(2, 3, 0, T);
    EXPECT_EQ(properties([](CVkPublicSheet& s) { s.SendCommand(IDCANCEL); }), QStringList{});
    EXPECT_EQ(doc->GetCell(0, 0), u"改"_s);
    EXPECT_EQ(doc->GetDataColumnCount(), 5);
    EXPECT_EQ(view->GetCurrentColumn(), 3);

    // Typed but unsaved: the row is kept, not loaded again.
    view->SetCurrentCell(7, 0, 0, T);
    PressKey(view, Qt::Key_unknown, Qt::NoModifier, u"甲"_s);
    ASSERT_EQ(doc->GetCell(7, 0), u"甲第08行"_s);
    ASSERT_TRUE(doc->HasUnsavedEdits());
    ASSERT_FALSE(view->m_undoList.isEmpty());
    view->SetCellValue(0, 0, u"HEAD"_s, u"2026-04-01"_s);
    view->SetCurrentCell(7, 4, 0, T);

    // 数量 and 单价 hidden, the blocks fitted to the three columns left.
    const QStringList messages = properties([](CVkPublicSheet& s) {
        QAbstractItemModel* model = s.GetColumnList()->GetView()->model();
        for (int row : {2, 3})
            model->setData(model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
        s.GetTemplate().m_topWords = {block(1, 1, 1, 2, u"项目"_s), block(2, 1, 2, 1, u"本期发生"_s),
                                      block(2, 2, 2, 2, u"金额"_s), block(3, 1, 3, 2, u"比率"_s)};
        s.SendCommand(IDOK);
    });
    EXPECT_EQ(messages, QStringList{});

    ASSERT_EQ(doc->GetDataColumnCount(), 3);
    EXPECT_EQ(doc->GetRowCount(), 35);
    EXPECT_EQ(cells(doc, 7), (QStringList{u"甲第08行"_s, u"8"_s, u"4"_s}));
    EXPECT_EQ(cells(doc, 0), (QStringList{u"改"_s, u"1"_s, u"0.5"_s}));
    EXPECT_EQ(doc->m_rowStates.value(7), u"000"_s);
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetCellText(0, 0, u"HEAD"_s, text, type, width, decimals);
    EXPECT_EQ(text, u"2026-04-01"_s);
    // Still unsaved; the undo steps of the old columns are gone; the cell kept inside the grid.
    EXPECT_TRUE(doc->HasUnsavedEdits());
    EXPECT_TRUE(view->m_undoList.isEmpty());
    EXPECT_EQ(view->GetTextColumnCount(), 3);
    EXPECT_EQ(view->GetCurrentRow(), 7);
    EXPECT_EQ(view->GetCurrentColumn(), 2);
}

TEST_F(DocPropertiesTest, ARenumberedCopyKeepsItsNewNumberInTheWindow)
{
    CLevelsView* view = openLevels(1);
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();
    ASSERT_EQ(storedNumbers(), QList<int>{5});

    EXPECT_EQ(properties([](CVkPublicSheet& s) {
                  set(s, 1011, u"6"_s);
                  s.SendCommand(IDOK);
              }),
              QStringList{});
    EXPECT_EQ(storedNumbers(), QList<int>{6});
    EXPECT_EQ(doc->m_entry.nForm, 6);
    EXPECT_EQ(doc->m_template.nForm, 6);
    EXPECT_EQ(view->m_printFormat.FieldMode, u"6"_s);

    // The next run edits the template under its new number and stores nothing under the old.
    EXPECT_EQ(properties([](CVkPublicSheet& s) {
                  EXPECT_EQ(s.GetDlgItemAs<QLineEdit>(1011)->text(), u"6"_s);
                  set(s, 1004, u"我的明细表"_s);
                  s.SendCommand(IDOK);
              }),
              QStringList{});
    EXPECT_EQ(storedNumbers(), QList<int>{6});
    EXPECT_EQ(ExecScalarLong(db(), u"SELECT Count(*) FROM VkFormList WHERE nFlag=778 AND sFna='我的明细表'"_s), 1);
    EXPECT_EQ(doc->m_template.sFna, u"我的明细表"_s);
}
