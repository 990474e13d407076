// The 合计 row of the split tables writes its figures as their rows do, on the screen and in
// print: two projects of 1,023.33 and 910.00 give "1,933.33", never "1933.33".
#include "CkRptDocSupport.h"
#include "SplitStoreFixture.h"

#include "data/NumberText.h"
#include "docview/ForthView.h"
#include "split/CkFse.h"
#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"

#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The texts a view draws in its body and in its sum row, on the screen and on paper.
struct DrawnTexts {
    QStringList shownCells, shownSums, printedCells, printedSums;
};

template <class View>
class DrawnTextsProbe : public View {
public:
    template <class Doc>
    DrawnTextsProbe(Doc* doc, DrawnTexts& drawn) : View(doc), m_drawn(drawn)
    {
    }
    void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                       const QString& area, int yOffset) override
    {
        if (area == u"FORMFOOT"_s)
            (dc.printing ? m_drawn.printedSums : m_drawn.shownSums) << text;
        else if (area == u"TEXT"_s)
            (dc.printing ? m_drawn.printedCells : m_drawn.shownCells) << text;
        View::DrawFieldText(row, position, dc, text, alignment, area, yOffset);
    }

private:
    DrawnTexts& m_drawn;
};

// The figures of a text list that read as numbers of a thousand or more once any separators
// are taken out, as they were drawn.
QStringList BigFigures(const QStringList& texts)
{
    static const QRegularExpression number(u"^-?[0-9,]+(\\.[0-9]+)?$"_s);
    QStringList out;
    for (const QString& text : texts)
        if (number.match(text.trimmed()).hasMatch() && std::fabs(StrToDouble(QString(text).remove(u','))) >= 1000.0)
            out << text.trimmed();
    return out;
}

// Subject 1801 (first project, unit): 10101 of unit 0001 debit 1,023.33 in January, 102 of
// unit 0003 debit 910.00 in February, both reviewed; the ledger's P0 holds the same lines.
class CkSumRowTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        addLines(db, {{"20070115", "0001", "10101", "0001", 1, 1023.33, 0, "4", "0", "1801"},
                      {"20070215", "0002", "102", "0003", 1, 910.00, 0, "4", "0", "1801"}});
        db.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                   u"Select T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz From PM Where JC='0'"_s,
                   dbFailOnError);
    }

    // The balance table of the year on `code` ("" the ledger's own table) by `mode`.
    static std::unique_ptr<CCkFseDoc> balanceTable(const QString& code, const QString& first, int mode)
    {
        auto doc = std::make_unique<CCkFseDoc>();
        doc->m_nFlag = 106;
        doc->m_nModule = 1;
        doc->InitDocument();
        doc->m_strCode = code;
        doc->m_projects = {first, QString()};
        doc->m_nOutputMode = mode;
        doc->m_strLevel = u"1"_s;
        doc->m_strStart = u"20070101"_s;
        doc->m_strEnd = u"20071231"_s;
        doc->m_nWithTurnover = 1;
        doc->m_nLayout = doc->LayoutNumber();
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
    // Lays the view out as its window does, paints it and prints it.
    static void paintAndPrint(CForthView& view)
    {
        view.ResetView();
        view.resize(1400, 700);
        view.OnInitialUpdate();
        QImage image(view.viewport()->size(), QImage::Format_ARGB32);
        view.viewport()->render(&image);
        TempDir out;
        PdfPrintHost host(out.file(u"table.pdf"_s), 150);
        view.OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    }

    // The texts drawn by the window of a case.
    struct Window {
        const char* name;
        bool detail;         // 项目、单位明细表, else the balance table of `code` by `mode`
        const char16_t* code;
        const char16_t* first;
        int mode;
        QStringList rowFigures;  // among the figures the rows show
        int sums;                // how many of the sum row's figures are 1,933.33
    };
    static DrawnTexts show(const Window& w)
    {
        DrawnTexts drawn;
        if (w.detail) {
            // In 元 with cents, so that the figures are the fixture's.
            auto doc = OpenCkRptDoc([](CCkRptDoc& d) { d.nMoneyUnit = 0; });
            DrawnTextsProbe<CCkRptView> view(doc.get(), drawn);
            paintAndPrint(view);
        } else {
            auto doc = balanceTable(QString::fromUtf16(w.code), QString::fromUtf16(w.first), w.mode);
            DrawnTextsProbe<CCkFseView> view(doc.get(), drawn);
            paintAndPrint(view);
        }
        return drawn;
    }
};

TEST_F(CkSumRowTest, EveryTablesSumRowWritesItsFiguresAsItsRowsDo)
{
    // In the balance tables the debit turnover and the closing balance of the two lines.
    const Window windows[] = {
        {"项目余额表 by first project", false, u"1801", u"1", 0, {u"1,023.33"_s}, 2},
        {"项目余额表 by unit", false, u"1801", u"1", 2, {u"1,023.33"_s}, 2},
        {"余额及发生额表 of the ledger's subjects", false, u"", u"", 0, {u"1,933.33"_s}, 2},
        {"项目、单位明细表", true, u"", u"", 0, {u"1,023.33"_s}, 1},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        const DrawnTexts drawn = show(w);
        for (const auto& [where, cells, sums] :
             {std::tuple{"on the screen", drawn.shownCells, drawn.shownSums},
              std::tuple{"in print", drawn.printedCells, drawn.printedSums}}) {
            SCOPED_TRACE(where);
            for (const QString& figure : w.rowFigures) {
                EXPECT_TRUE(cells.contains(figure)) << cells.join(u' ').toStdString();
            }
            EXPECT_EQ(sums.count(u"1,933.33"_s), w.sums) << sums.join(u' ').toStdString();
            for (const QString& figure : BigFigures(sums)) {
                EXPECT_TRUE(figure.contains(u',')) << figure.toStdString();
            }
        }
    }
}

} // namespace
