#pragma once

#include "DocViewTestSupport.h"
#include "docview/ForthView.h"

// A statement document: label, amount (total), quantity (total), unit price (no total) and
// a ratio column (amount / quantity, its total the formula over the sums); two header rows
// with blocks, head and tail input fields and fixed fields with system words.
class CLevelsDoc : public CVkDoc {
public:
    static inline int rowCount = 35;
    static inline int pageSum = 0;

    bool IsReadOnly() override { return false; }
    void GetDefaultTitle(CFormTemplate& form) override
    {
        form.sFna = u"明细表"_s;
        form.nTopNum = 2;
        form.bPageSum = pageSum;
    }
    void GetDefaultColumns(CFormTemplate& form) override
    {
        const auto add = [&form](int type, int fact, int less, int more, const QString& format) {
            CFormFormula f;
            f.Set(type, fact, less, more, format);
            form.m_formulas.append(f);
        };
        add(101, 1010, 0, 0, u"摘要/STRING NOT/LEFT/0/0"_s);
        add(102, 1212, 2, 2, u"金额/NUMBER/RIGHT/10/0"_s);
        add(103, 1010, 0, 2, u"数量/NUMBER/RIGHT/10/0"_s);
        add(104, 1010, 0, 2, u"单价/NUMBER/RIGHT/00/0"_s);
        add(100, 1010, 2, 2, u"比率/NUMBER/RIGHT/22/0/#c2/#c3"_s);
    }
    void GetDefaultNotes(CFormTemplate& form) override
    {
        const auto add = [&form](int tail, int row, int colPercent, int use, int system, const QString& note,
                                 const QString& words) {
            CFormHeadNote n;
            n.Set(tail, row, colPercent, use, system, note, words);
            form.m_headNotes.append(n);
        };
        add(0, 0, 1205, 1, 1, u"日期"_s, QString());
        add(0, 1, 810, 0, 1, u"编号"_s, QString());
        add(0, 0, 40, 0, 0, u"主体名"_s, QString());
        add(0, 1, 60, 1, 0, u"当前时间"_s, u"#yy年#mm月#dd日"_s);
        add(1, 0, 5, 0, 0, u"操作员"_s, QString());
        add(1, 0, 30, 0, 0, u"页码"_s, u"#pp/#pt"_s);
        add(1, 0, 860, 1, 1, u"审核"_s, QString());
        add(1, 0, 90, 1, 0, u"套打页码"_s, QString());
    }
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override
    {
        const auto add = [&form](int c1, int r1, int c2, int r2, const QString& words) {
            CFormTopWord w;
            w.Set(c1, r1, c2, r2, words);
            form.m_topWords.append(w);
        };
        add(1, 1, 1, 2, u"项目\\名称"_s);
        add(2, 1, 3, 1, u"本期发生"_s);
        add(2, 2, 2, 2, u"金额"_s);
        add(3, 2, 3, 2, u"数量"_s);
        add(4, 1, 4, 2, u"单价"_s);
        add(5, 1, 5, 2, u"比率\\\\%"_s);
    }
    // Cells go to the shown columns of their field codes, wherever the layout puts them.
    void OnOpenFrame() override
    {
        const auto put = [this](int code, const QString& text) {
            if (const int column = GetDataColumnIndex(code); column >= 0)
                m_rows.last()[column] = text;
        };
        for (int r = 0; r < rowCount; ++r) {
            AppendEmptyRow();
            put(101, u"第%1行"_s.arg(r + 1, 2, 10, QChar(u'0')));
            put(102, QString::number(r + 1));
            put(103, u"2"_s);
            put(104, u"3"_s);
        }
        SetCellText(0, 0, u"HEAD"_s, u"2026-03-05"_s);
        SetCellText(1, 0, u"HEAD"_s, u"NO-123"_s);
        SetCellText(0, 0, u"FOOT"_s, u"王五"_s);
    }
};

// The statement's view: one sum row, a chosen count of rows per printed page, 5 March 2026.
class CLevelsView : public CForthView {
public:
    using CForthView::CForthView;
    int printRows = 0;
    void OnInitGrid() override
    {
        SetAreaSizes(1, 0, 1, 0, 0);
        CForthView::OnInitGrid();
    }
    int GetRowsPerPage(bool printing) override
    {
        return printing && printRows > 0 ? printRows : CForthView::GetRowsPerPage(printing);
    }
    // Selects characters anchor..caret of the current cell.
    void SelectInCell(int anchor, int caret)
    {
        m_nAnchorRow = m_nRow;
        m_nAnchorColumn = m_nColumn;
        m_strAnchorArea = m_strArea;
        m_nAnchorCaret = anchor;
        m_nCaret = caret;
    }

protected:
    QDate CurrentDate() const override { return QDate(2026, 3, 5); }
};

constexpr int kLevelsFlag = 778;

inline void RegisterLevelsClasses()
{
    RegisterDocClass<CLevelsDoc>(u"CLevelsDoc"_s);
    RegisterViewClass(u"CLevelsView"_s, [](CVkDoc* doc, QWidget* parent) { return new CLevelsView(doc, parent); });
}

// The test application with the statement's document template (entry 0 "明细表").
class LevelsDocTest : public DocViewTest {
protected:
    void SetUp() override
    {
        DocViewTest::SetUp();
        RegisterLevelsClasses();
        CLevelsDoc::rowCount = 35;
        CLevelsDoc::pageSum = 0;
        levelsTemplate = std::make_unique<CVkDocTemplate>(kTestResource, u"CLevelsDoc"_s, u"CFormChildFrm"_s,
                                                          u"CLevelsView"_s, kLevelsFlag, 1);
        levelsTemplate->AddEntry(0, u"明细表"_s, QString(), 0, u"0001"_s, 130, 0);
    }
    // The view of the entry's window, opened.
    CLevelsView* openLevels(int entry = 0)
    {
        auto* doc = levelsTemplate->OpenEntry(levelsTemplate->m_entries[entry], true, true, false);
        Settle();
        return doc ? static_cast<CLevelsView*>(doc->GetFirstView()) : nullptr;
    }
    std::unique_ptr<CVkDocTemplate> levelsTemplate;
};
