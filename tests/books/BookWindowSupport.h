#pragma once

#include "BookFixture.h"
#include "books/ZwSanLDoc.h"
#include "books/ZwSanLView.h"

#include <QFile>
#include <QMenu>
#include <memory>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A book view whose printed pages hold a chosen number of rows (0: as the page gives).
class TestBookView : public CZwSanLView {
public:
    using CZwSanLView::CZwSanLView;
    int printRows = 0;
    int GetRowsPerPage(bool printing) override
    {
        return printing && printRows > 0 ? printRows : CZwSanLView::GetRowsPerPage(printing);
    }
};

class BookWindowTest : public FixtureYearTest {
protected:
    void SetUp() override
    {
        FixtureYearTest::SetUp();
        exec(u"Insert Into WBT(WNO,NA,HO) Values('USD','美元','')"_s);
    }

    // The book as the window opens it from a caller: flag 102 the ledger, 122 the single-entry books.
    std::unique_ptr<CZwSanLDoc> openBook(const QString& code, const QString& start = u"01"_s,
                                         const QString& end = u"12"_s, int wish = 0, int hide = 1, int flag = 102,
                                         int mode = 0)
    {
        auto doc = std::make_unique<CZwSanLDoc>();
        doc->m_nFlag = flag;
        doc->m_nModule = flag == 122 ? 2 : 1;
        doc->InitDocument();
        doc->m_nMultiWish = wish;
        doc->m_nHideEmpty = hide;
        doc->m_nOutputMode = mode;
        if (!doc->OpenWithParams({start, end, code}))
            return nullptr;
        doc->BuildGrid();
        doc->m_bOpen = 1;
        doc->OnOpenFrame();
        return doc;
    }

    std::unique_ptr<TestBookView> makeView(CZwSanLDoc& doc)
    {
        auto view = std::make_unique<TestBookView>(&doc);
        view->ResetView();
        view->resize(1000, 700);
        view->OnInitialUpdate();
        return view;
    }

    // The shown cells of a row for the field codes, joined by "|".
    static QString cells(const CZwSanLDoc& doc, int row, std::initializer_list<int> codes)
    {
        QStringList out;
        for (int code : codes) {
            const int c = doc.GetDataColumnIndex(code);
            out << (c < 0 ? u"-"_s : doc.GetCell(row, c));
        }
        return out.join(u'|');
    }
    static QStringList allRows(const CZwSanLDoc& doc, std::initializer_list<int> codes)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << cells(doc, r, codes);
        return out;
    }
    // Every row with its hidden cells, for comparing the document before and after.
    static QList<QStringList> snapshot(const CZwSanLDoc& doc) { return doc.m_rows; }

    // Forty posted debit lines of 1..40 on 1009 in month 06.
    void fortyLines()
    {
        JetTransaction tx(db);
        for (int k = 1; k <= 40; ++k)
            voucher(u"200706%1"_s.arg(1 + (k - 1) / 2, 2, 10, QChar(u'0')), u"B%1"_s.arg(k, 3, 10, QChar(u'0')),
                    u"第%1笔"_s.arg(k), {{u"1009"_s, 1, double(k)}, {u"2121"_s, -1, double(k)}});
        tx.commit();
    }
};
