// The voucher window's view: cell rules and amount arithmetic, the layout switch, the total
// line, numbering, the subject picker, the printed form, and the window's commands (review,
// paging, printing many, inserted lines, the generator, the exchange gain/loss lines).
#include "VoucherTestSupport.h"

#include "admin/VkLogDb.h"
#include "books/ZwSanLDoc.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AccountCalendar.h"
#include "data/NumberText.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubtDlg.h"
#include "support/TempDir.h"
#include "support/VoucherDocSupport.h"
#include "ui/PrintTestSupport.h"
#include "ui/VkDlg.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QMenuBar>
#include <QMenu>
#include "support/KeyPress.h"
#include <functional>
#include <tuple>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {


// The voucher view with the texts it draws recorded and, for printing, a chosen page size.
class CaptureView : public CVkzwpzView {
public:
    using CVkzwpzView::CVkzwpzView;
    void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                       const QString& area, int yOffset) override
    {
        drawn << area + u'|' + text;
        CVkzwpzView::DrawFieldText(row, position, dc, text, alignment, area, yOffset);
    }
    int GetRowsPerPage(bool printing) override
    {
        return printing && printRows > 0 ? printRows : CVkzwpzView::GetRowsPerPage(printing);
    }
    QStringList drawn;
    int printRows = 0;
};

// A generator that hands over fixed lines and a mark.
class KeyingGenerator : public CPzMakerHooks {
public:
    bool CheckBeforeSave(int, const QString&, QString& ly, JetDb&) override
    {
        ly = QStringLiteral("K");
        return true;
    }
    void MarkSourceAfterSave(int, const QString&, const QString&, const QString&, JetDb&) override {}
    void RenumberSourceRefs(const QString&, const QString&, const QString&, const QString&, const QString&,
                            JetDb&) override
    {
    }
    void ClearSourceRefs(const QString&, const QString&, const QString&, JetDb&) override {}
    bool OpenSource(const QString&, const QString&, const QString&) override { return false; }
    bool Run(JetDb&, CPzMakerRun& run) override
    {
        run.kind = 3;
        run.mark = QStringLiteral("M17");
        run.lines = lines;
        return true;
    }
    CZwP0Array lines;
};

// Each print job of the window into a file of its own.
class NumberedPdfHost : public PdfPrintHost {
public:
    NumberedPdfHost(const QString& folder) : PdfPrintHost(folder + QStringLiteral("/first.pdf"), 100), m_folder(folder)
    {
    }
    bool SetPaperSize(int width, int length, int* resolution) override
    {
        const bool ok = PdfPrintHost::SetPaperSize(width, length, resolution);
        files << m_folder + QStringLiteral("/job%1.pdf").arg(files.size() + 1);
        GetPrinter()->setOutputFileName(files.last());
        return ok;
    }
    QStringList files;

private:
    QString m_folder;
};

class VoucherViewTest : public VoucherLogTest {
public:
    void SetUp() override
    {
        VoucherLogTest::SetUp();
        // The program's voucher window is the split-accounting module's, a voucher view by
        // another class name.
        for (const QString& name : {QStringLiteral("CVkzwpzView"), QStringLiteral("CCkView")})
            RegisterViewClass(name, [](CVkDoc* doc, QWidget* parent) -> QWidget* {
                return new CaptureView(static_cast<CVkzwpzDoc*>(doc), parent);
            });
        ASSERT_TRUE(app.CreateMainFrame());
        CVkYearFile& year = app.GetYearFile();
        year.m_strRights = QStringLiteral("0101011401160117011801210124");
        year.SetOperatorName(QStringLiteral("操作员201"));
        const char* rows[] = {
            "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1243','库存商品',1,'1','吨','',0,0)",
            "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1009','美元存款',1,'2','USD','',0,0)",
            "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1010','美元借款',1,'2','USD','',0,0)",
            "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('5503','汇兑损益',1,'0','','',0,0)",
            "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW) Values('1801','分项科目',1,'a','0','','',0,0)",
            "Insert Into WBT(WNO,NA,HO) Values('USD','美元','5503')",
            "Insert Into WBR(WNO,T,MY1,MY2) Values('USD','20070101',1,6.5)",
            "Insert Into WBR(WNO,T,MY1,MY2) Values('USD','20070131',1,6.6)",
        };
        for (const char* sql : rows)
            exec(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        SetVoucherGenerator(nullptr);
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        VoucherLogTest::TearDown();
    }

    CVkDocTemplate* voucherTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100)
                return t;
        return nullptr;
    }
    static CaptureView* viewOf(CVkDoc* doc)
    {
        return doc ? dynamic_cast<CaptureView*>(doc->GetFirstView()) : nullptr;
    }
    // A new voucher window, dated in January; its current cell is the number field.
    CaptureView* newVoucher(const QString& date = QStringLiteral("20070115"))
    {
        CaptureView* view = viewOf(voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false));
        if (!view)
            return nullptr;
        view->resize(1200, 700);
        // Dated as asked, with the first free number of that month.
        CVkzwpzDoc& doc = docOf(view);
        doc.m_current.T = date;
        EXPECT_EQ(doc.ValidateVoucherDate(), QString());
        doc.m_current.CER = NextFreeVoucherNumber(QString(), doc.m_current.TT, db());
        int direction = 1;
        doc.ForEachNoteField(&direction);
        return view;
    }
    CaptureView* openVoucher(const QString& key)
    {
        CaptureView* view = viewOf(voucherTemplate()->OpenEntryWithParams(voucherTemplate()->m_entries[0], {key}, true));
        if (view)
            view->resize(1200, 700);
        return view;
    }
    // A new voucher in the shown main window with a debit line on 1001 and a line on 5101 of
    // the same amount, typed as given; the keyboard is in its grid. Null (and a failure) when
    // the window is not the active one or the grid has no focus.
    CaptureView* typedVoucherInWindow(const QString& amount, int secondColumn)
    {
        CVkMainFrm* frame = app.GetMainFrame();
        frame->show();
        QApplication::setActiveWindow(frame);
        CaptureView* view = newVoucher();
        if (!view) {
            ADD_FAILURE() << "no voucher window";
            return nullptr;
        }
        CVkzwpzDoc& doc = docOf(view);
        type(view, 0, VC_SUMMARY, QStringLiteral("收款"));
        type(view, 0, VC_SUBJECT, QStringLiteral("1001"));
        type(view, 0, VC_DEBIT, amount);
        type(view, 1, VC_SUMMARY, QStringLiteral("收款"));
        type(view, 1, VC_SUBJECT, QStringLiteral("5101"));
        type(view, 1, secondColumn, amount);
        QCoreApplication::processEvents();
        view->setFocus();
        QCoreApplication::processEvents();
        if (frame->GetActiveChildFrame() != doc.GetFrame() || !view->hasFocus()) {
            ADD_FAILURE() << "the voucher window is not active with the keyboard in its grid";
            return nullptr;
        }
        return view;
    }
    static CVkzwpzDoc& docOf(CVkzwpzView* view) { return *view->GetVoucherDoc(); }
    // A new voucher in the shown main window with the keyboard on its first 摘要; null (and a
    // failure) when the keyboard is elsewhere.
    CaptureView* voucherAtFirstSummary(const QString& date = QStringLiteral("20070115"))
    {
        CVkMainFrm* frame = app.GetMainFrame();
        // Room for the whole face: what a repaint leaves out must be on the screen to be seen.
        frame->resize(1500, 1000);
        frame->show();
        QApplication::setActiveWindow(frame);
        CaptureView* view = newVoucher(date);
        if (!view)
            return nullptr;
        view->setFocus();
        QCoreApplication::processEvents();
        view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
        if (QApplication::focusWidget() != view) {
            ADD_FAILURE() << "the keyboard is not in the voucher's grid";
            return nullptr;
        }
        return view;
    }
    // Types a text into a line cell and finishes the edit, as leaving the cell does.
    static void type(CVkzwpzView* view, int row, int code, const QString& text)
    {
        const int column = view->ColumnOf(code);
        ASSERT_GE(column, 0) << code;
        CVkzwpzDoc& doc = docOf(view);
        while (doc.GetRowCount() <= row)
            doc.AppendEmptyRow();
        view->SetTextRowCount(doc.GetRowCount());
        doc.m_rows[row][column] = text;
        view->OnCellEdited(text, row, column, kText);
    }
    // A receipt typed into the first two lines: 1001 debit and 5101 credit of `amount`.
    static void typeReceipt(CVkzwpzView* view, const QString& amount)
    {
        type(view, 0, VC_SUMMARY, QStringLiteral("收款"));
        type(view, 0, VC_SUBJECT, QStringLiteral("1001"));
        type(view, 0, VC_DEBIT, amount);
        type(view, 1, VC_SUMMARY, QStringLiteral("收款"));
        type(view, 1, VC_SUBJECT, QStringLiteral("5101"));
        type(view, 1, VC_CREDIT, amount);
    }
    static QString cell(CVkzwpzView* view, int row, int code)
    {
        const int column = view->ColumnOf(code);
        return column < 0 ? QStringLiteral("<none>") : docOf(view).GetCell(row, column);
    }
    // Moves the cursor onto a line cell and off it again, so that leaving it takes effect.
    static void leave(CVkzwpzView* view, int row, int code)
    {
        view->SetCurrentCell(row, view->ColumnOf(code), 0, kText);
        view->SetCurrentCell(row, view->ColumnOf(VC_SUMMARY), 0, kText);
    }
    void saveVoucher(const QString& cer, const CZwP0Array& lines, const QString& opp = QStringLiteral("201"))
    {
        ASSERT_TRUE(save(header(QStringLiteral("01"), cer, opp), lines)) << cer.toStdString();
    }
    QStringList outBox()
    {
        QStringList lines;
        QListWidget* list = CForthView::GetOutBoxList();
        for (int i = 0; list && i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
};

TEST_F(VoucherViewTest, LineAmountsFollowTheEditedColumn)
{
    const struct {
        bool wide;
        QList<std::pair<int, const char*>> edits;
        const char *quantity, *price, *debit, *credit;
    } cases[] = {
        // One side per line: the credit typed after the debit leaves the credit.
        {false, {{VC_DEBIT, "1000"}, {VC_CREDIT, "1000"}}, "<none>", "<none>", "", "1000"},
        {false, {{VC_CREDIT, "20"}, {VC_DEBIT, "5"}}, "<none>", "<none>", "5", ""},
        // Rate, then foreign amount: the amount; then another amount: the rate.
        {true, {{VC_PRICE, "6.5"}, {VC_QUANTITY, "100"}}, "100", "6.5", "650", ""},
        {true, {{VC_PRICE, "6.5"}, {VC_QUANTITY, "100"}, {VC_DEBIT, "700"}}, "100", "7", "700", ""},
        // A negative rate becomes positive.
        {true, {{VC_QUANTITY, "100"}, {VC_PRICE, "-6.5"}}, "100", "6.5", "650", ""},
        // A credit line keeps its side when the quantity changes; the price keeps 6 places.
        {true, {{VC_CREDIT, "100"}, {VC_QUANTITY, "3"}}, "3", "33.333333", "", "100"},
        {true, {{VC_CREDIT, "100"}, {VC_QUANTITY, "3"}, {VC_QUANTITY, "6"}}, "6", "16.666667", "", "100"},
        // Figures of opposite signs (as a paste brings them) give no price and wipe no amount.
        {true, {{VC_DEBIT, "500"}, {VC_QUANTITY, "-5"}}, "-5", "", "500", ""},
        {true, {{VC_QUANTITY, "-5"}, {VC_PRICE, "100"}, {VC_CREDIT, "20"}}, "-5", "100", "", "20"},
        // Matching negative figures give a positive price.
        {true, {{VC_QUANTITY, "-5"}, {VC_DEBIT, "-500"}}, "-5", "100", "-500", ""},
        // An amount taken back leaves the quantity, and a unit price it no longer gives goes.
        {true, {{VC_QUANTITY, "2"}, {VC_DEBIT, "20"}, {VC_DEBIT, ""}}, "2", "", "", ""},
    };
    for (const auto& c : cases) {
        CaptureView* view = newVoucher();
        ASSERT_TRUE(view);
        if (c.wide)
            docOf(view).SetLayout(1);
        view->OnInitGrid();
        for (const auto& [code, text] : c.edits)
            type(view, 0, code, QString::fromLatin1(text));
        const QString label = QString::number(c.edits.size()) + (c.wide ? u'w' : u'n');
        EXPECT_EQ(cell(view, 0, VC_QUANTITY), QString::fromLatin1(c.quantity)) << label.toStdString();
        EXPECT_EQ(cell(view, 0, VC_PRICE), QString::fromLatin1(c.price)) << label.toStdString();
        EXPECT_EQ(cell(view, 0, VC_DEBIT), QString::fromLatin1(c.debit)) << label.toStdString();
        EXPECT_EQ(cell(view, 0, VC_CREDIT), QString::fromLatin1(c.credit)) << label.toStdString();
        docOf(view).OnCloseDocument();
    }
}

TEST_F(VoucherViewTest, SubjectCellsLookUpMarkAndRefuse)
{
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    const int subject = view->ColumnOf(VC_SUBJECT);
    type(view, 0, VC_SUBJECT, QStringLiteral("1002-01"));
    EXPECT_EQ(cell(view, 0, VC_SUBJECT_NAME), QStringLiteral("银行存款/工行"));
    EXPECT_EQ(doc.m_rowStates[0][subject], u'0');
    // A parent and an unknown code stay, marked blue.
    type(view, 1, VC_SUBJECT, QStringLiteral("1002"));
    type(view, 2, VC_SUBJECT, QStringLiteral("9999"));
    EXPECT_EQ(doc.m_rowStates[1][subject], u'1');
    EXPECT_EQ(doc.m_rowStates[2][subject], u'1');
    EXPECT_EQ(view->GetCellColor(subject, 1, kText), COLORREF(0x00FF0000));
    EXPECT_NE(view->GetCellColor(subject, 0, kText), COLORREF(0x00FF0000));
    // A subject reserved for split accounting is refused by emptying the cell.
    type(view, 3, VC_SUBJECT, QStringLiteral("1801"));
    EXPECT_EQ(cell(view, 3, VC_SUBJECT), QString());
    // Names are never typed; once a line has an amount only a free subject may change.
    EXPECT_FALSE(view->CanEditCell(0, view->ColumnOf(VC_SUBJECT_NAME), kText));
    type(view, 0, VC_DEBIT, QStringLiteral("10"));
    EXPECT_TRUE(view->CanEditCell(0, subject, kText));
    doc.m_rows[0][subject] = QStringLiteral("1801");
    EXPECT_FALSE(view->CanEditCell(0, subject, kText));
    EXPECT_FALSE(view->CanEditCell(0, view->ColumnOf(VC_DEBIT), kText));
    EXPECT_TRUE(view->CanEditCell(0, view->ColumnOf(VC_SUMMARY), kText));
}

TEST_F(VoucherViewTest, TheLayoutSwitchKeepsEveryTypedLine)
{
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    type(view, 0, VC_SUMMARY, QStringLiteral("收款"));
    type(view, 0, VC_SUBJECT, QStringLiteral("1001"));
    type(view, 0, VC_DEBIT, QStringLiteral("654.32"));
    type(view, 1, VC_SUMMARY, QStringLiteral("错码"));
    type(view, 1, VC_SUBJECT, QStringLiteral("9999"));
    type(view, 1, VC_CREDIT, QStringLiteral("50"));
    type(view, 2, VC_SUMMARY, QStringLiteral("购货"));
    type(view, 2, VC_SUBJECT, QStringLiteral("1243"));
    EXPECT_EQ(doc.Layout(), 0);
    leave(view, 2, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 1);
    EXPECT_EQ(view->GetTextColumnCount(), 7);
    type(view, 2, VC_QUANTITY, QStringLiteral("100"));
    type(view, 2, VC_PRICE, QStringLiteral("6.5432"));
    EXPECT_EQ(cell(view, 2, VC_DEBIT), QStringLiteral("654.32"));
    const auto check = [&](const char* stage) {
        EXPECT_EQ(cell(view, 0, VC_SUMMARY), QStringLiteral("收款")) << stage;
        EXPECT_EQ(cell(view, 0, VC_SUBJECT), QStringLiteral("1001")) << stage;
        EXPECT_EQ(StrToDouble(cell(view, 0, VC_DEBIT)), 654.32) << stage;
        EXPECT_EQ(cell(view, 1, VC_SUMMARY), QStringLiteral("错码")) << stage;
        EXPECT_EQ(doc.m_rowStates[1][view->ColumnOf(VC_SUBJECT)], u'1') << stage;
        EXPECT_EQ(StrToDouble(cell(view, 1, VC_CREDIT)), 50.0) << stage;
        EXPECT_EQ(cell(view, 2, VC_SUMMARY), QStringLiteral("购货")) << stage;
        EXPECT_EQ(StrToDouble(cell(view, 2, VC_DEBIT)), 654.32) << stage;
    };
    check("wide");
    // Away from the quantity subject: the quantity the line still holds stays in sight, so the
    // layout stays wide; with the quantity taken back too, narrow; then wide again.
    type(view, 2, VC_SUBJECT, QStringLiteral("1001"));
    leave(view, 2, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 1);
    EXPECT_EQ(cell(view, 2, VC_SUBJECT_NAME), QStringLiteral("现金"));
    EXPECT_EQ(cell(view, 2, VC_QUANTITY), QStringLiteral("100"));
    check("wide on a plain subject");
    type(view, 2, VC_QUANTITY, QString());
    leave(view, 2, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 0);
    check("narrow");
    type(view, 2, VC_SUBJECT, QStringLiteral("1243"));
    leave(view, 2, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 1);
    check("wide again");
    // The amount came back whole: a quantity typed again gives the unit price from it.
    type(view, 2, VC_QUANTITY, QStringLiteral("100"));
    EXPECT_EQ(cell(view, 2, VC_PRICE), QStringLiteral("6.5432"));
    EXPECT_EQ(cell(view, 2, VC_DEBIT), QStringLiteral("654.32"));
}

// A quantity voucher typed from a new voucher: the line's quantity subject widens the grid,
// and its quantity and amount cells then hold no zero for a typed figure to land in front of.
// 50 typed into the quantity is 50 and 15000 into the credit 15,000, on the screen and as
// stored, whether the cell is reached with the mouse (the caret at its start) or with Tab.
TEST_F(VoucherViewTest, FiguresTypedIntoAWidenedLineAreTheFiguresStored)
{
    for (const bool byTab : {false, true}) {
        SCOPED_TRACE(byTab ? "Tab" : "a click");
        CaptureView* view = newVoucher();
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        type(view, 0, VC_SUMMARY, QStringLiteral("购货"));
        type(view, 0, VC_SUBJECT, QStringLiteral("1243"));
        leave(view, 0, VC_SUBJECT);
        ASSERT_EQ(doc.Layout(), 1);
        for (const int code : {VC_QUANTITY, VC_PRICE, VC_DEBIT, VC_CREDIT})
            EXPECT_EQ(cell(view, 0, code), QString()) << "column " << code;
        const auto typeInto = [&](int code, const QString& figure) {
            const int column = view->ColumnOf(code);
            if (byTab) {
                view->SetCurrentCell(0, column - 1, 0, kText);
                PressUserKey(view, Qt::Key_Tab);
            } else {
                view->SetCurrentCell(0, column, 0, kText);
            }
            ASSERT_EQ(view->GetCurrentColumn(), column);
            for (const QChar digit : figure)
                PressUserKey(view, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier, QString(digit));
            view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
        };
        typeInto(VC_QUANTITY, QStringLiteral("50"));
        typeInto(VC_CREDIT, QStringLiteral("15000"));
        EXPECT_EQ(StrToDouble(cell(view, 0, VC_QUANTITY)), 50.0) << cell(view, 0, VC_QUANTITY).toStdString();
        EXPECT_EQ(StrToDouble(cell(view, 0, VC_CREDIT)), 15000.0) << cell(view, 0, VC_CREDIT).toStdString();
        type(view, 1, VC_SUMMARY, QStringLiteral("购货"));
        type(view, 1, VC_SUBJECT, QStringLiteral("1001"));
        type(view, 1, VC_DEBIT, QStringLiteral("15000"));
        PromptScript prompts;
        ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
        const QString tt = doc.m_current.TT, cer = doc.m_current.CER;
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT=? And CER=? And KNO='1243' And F=-1 "
                                       "And MY=15000 And Abs(NU)=50"),
                        {tt, cer}),
                  1);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

TEST_F(VoucherViewTest, CtrlSInTheWindowSavesTheVoucher)
{
    CaptureView* view = typedVoucherInWindow(QStringLiteral("80"), VC_CREDIT);
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    const QString number = doc.m_current.CER;
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER=?"), {number}), 0);

    PromptScript script;
    PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT=? And CER=?"), {doc.m_current.TT, number}), 2)
        << script.messages().join(u'|').toStdString();
    EXPECT_EQ(doc.OutputLines().value(doc.OutputLines().size() - 1), QStringLiteral("存盘成功！"));
}

// A new voucher starts on its 凭证号 field. Enter goes on as in every cell of the form: to the
// next field of the head line (附件数), from the last one to the first line's 摘要; a number
// typed first is written out in full as the field is left.
TEST_F(VoucherViewTest, EnterLeavesTheNumberFieldOfANewVoucher)
{
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view);
    CVkzwpzDoc& doc = docOf(view);
    const auto fieldOf = [&doc](const QString& note) {
        int row = -1, position = -1, side = -1;
        EXPECT_TRUE(doc.FindNoteField(note, row, position, side)) << note.toStdString();
        return std::make_tuple(QString(side ? kFoot : kHead), row, position);
    };
    const auto current = [view] {
        return std::make_tuple(view->GetCurrentArea(), view->GetCurrentRow(), view->GetCurrentColumn());
    };
    const auto press = [](Qt::Key key, const QString& text = QString()) {
        PressUserKey(QApplication::focusWidget(), key, Qt::NoModifier, text);
    };
    const auto numberText = [&doc] {
        QString text = QStringLiteral("凭证号");
        doc.GetNoteFieldText(text);
        return text;
    };
    ASSERT_EQ(current(), fieldOf(QStringLiteral("凭证号")));
    ASSERT_EQ(numberText(), QStringLiteral("0001"));

    press(Qt::Key_Return);
    EXPECT_EQ(current(), fieldOf(QStringLiteral("附件数")));
    press(Qt::Key_Return);
    EXPECT_EQ(current(), std::make_tuple(QString(kText), 0, view->ColumnOf(VC_SUMMARY)));

    // Back on the number, typed anew: 5 becomes 0005 and the same Enter leaves the field.
    view->SetCurrentCell(std::get<1>(fieldOf(QStringLiteral("凭证号"))), std::get<2>(fieldOf(QStringLiteral("凭证号"))),
                         0, kHead);
    press(Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Backspace);
    press(Qt::Key_5, QStringLiteral("5"));
    press(Qt::Key_Return);
    EXPECT_EQ(current(), fieldOf(QStringLiteral("附件数")));
    EXPECT_EQ(numberText(), QStringLiteral("0005"));
}

// Ctrl+P prints the voucher and leaves the keyboard in its grid: the main window, disabled while
// the pages print, lost its focus on the way, and what a person typed next went nowhere until a
// click.
TEST_F(VoucherViewTest, AfterCtrlPTheKeyboardIsStillInTheGrid)
{
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("ctrlp.pdf"));
    PdfPrintHost host(pdf, 100);
    CaptureView* view = typedVoucherInWindow(QStringLiteral("80"), VC_CREDIT);
    ASSERT_TRUE(view);
    type(view, 2, VC_SUMMARY, QString());
    view->SetCurrentCell(2, view->ColumnOf(VC_SUMMARY), 0, kText);

    PressUserKey(view, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("dialog"), QStringLiteral("file")}));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    CVkMainFrm* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->isEnabled());
    // The widget that has the keyboard whenever the window is active (this system's offscreen
    // screen takes the activation from a disabled window; a window manager keeps it).
    EXPECT_EQ(frame->focusWidget(), view);
    QApplication::setActiveWindow(frame);
    QWidget* keyboard = QApplication::focusWidget();
    ASSERT_EQ(keyboard, view);
    PressUserKey(keyboard, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(cell(view, 2, VC_SUMMARY), QStringLiteral("x"));
}

// A credit typed over a debit line and saved while its cell is still open: the save takes the
// typed amount by the rule of a finished cell (the line moves to the credit side), whether it
// comes from Ctrl+S, the menu or the tool bar.
TEST_F(VoucherViewTest, AnAmountStillBeingTypedIsSavedByEveryRoute)
{
    CVkMainFrm* frame = app.GetMainFrame();
    const auto findAction = [](const QList<QAction*>& actions, int id) -> QAction* {
        QList<QAction*> todo = actions;
        while (!todo.isEmpty()) {
            QAction* action = todo.takeFirst();
            if (action->menu())
                todo << action->menu()->actions();
            else if (action->data().toInt() == id)
                return action;
        }
        return nullptr;
    };
    for (const char* route : {"Ctrl+S", "menu", "tool bar"}) {
        SCOPED_TRACE(route);
        CaptureView* view = typedVoucherInWindow(QStringLiteral("500"), VC_DEBIT);
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        // Onto the credit cell of the second line, as a click puts it, and the amount typed.
        view->SetCurrentCell(1, view->ColumnOf(VC_CREDIT), 0, kText);
        for (const QChar digit : QStringLiteral("500"))
            PressUserKey(view, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier, QString(digit));
        ASSERT_EQ(cell(view, 1, VC_CREDIT), QStringLiteral("500"));
        ASSERT_EQ(cell(view, 1, VC_DEBIT), QStringLiteral("500")) << "the cell is still open";

        PromptScript script;
        if (QString::fromLatin1(route) == u"Ctrl+S") {
            PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
        } else {
            QList<QAction*> actions;
            if (QString::fromLatin1(route) == u"menu") {
                actions = frame->menuBar()->actions();
            } else {
                for (QToolBar* bar : frame->findChildren<QToolBar*>())
                    if (bar->isVisible())
                        actions << bar->actions();
            }
            QAction* save = findAction(actions, ID_FILE_SAVE);
            ASSERT_TRUE(save);
            save->trigger();
        }
        QCoreApplication::processEvents();
        const QString tt = doc.m_current.TT, cer = doc.m_current.CER;
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT=? And CER=? And F=-1 And MY=500"), {tt, cer}), 1);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT=? And CER=? And F=1 And MY=500"), {tt, cer}), 1);
        // Balanced, so no difference is named; the window shows the line as it was stored.
        EXPECT_FALSE(script.messages().join(u'|').contains(QStringLiteral("借贷不平")))
            << script.messages().join(u'|').toStdString();
        EXPECT_EQ(doc.OutputLines().value(doc.OutputLines().size() - 1), QStringLiteral("存盘成功！"));
        EXPECT_EQ(cell(view, 1, VC_DEBIT), QString());
        EXPECT_EQ(cell(view, 1, VC_CREDIT), QStringLiteral("500"));
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

TEST_F(VoucherViewTest, TheTotalLineShowsTheDifferenceOnlyAboveATenthOfACent)
{
    const struct {
        const char *debit, *credit;
        const char16_t* difference;  // empty: none drawn
        const char *debitTotal, *creditTotal;
    } cases[] = {
        {"1234.5", "1234.5", u"", "1,234.50", "1,234.50"},
        {"100", "99.99", u"借-贷=0.01", "100.00", "99.99"},
        {"5", "", u"借-贷=5.00", "5.00", "0.00"},
    };
    for (const auto& c : cases) {
        CaptureView* view = newVoucher();
        ASSERT_TRUE(view);
        type(view, 0, VC_SUBJECT, QStringLiteral("1001"));
        type(view, 0, VC_DEBIT, QString::fromLatin1(c.debit));
        type(view, 1, VC_SUBJECT, QStringLiteral("5101"));
        type(view, 1, VC_CREDIT, QString::fromLatin1(c.credit));
        view->drawn.clear();
        view->viewport()->grab();
        const QStringList foot = view->drawn.filter(QRegularExpression(QStringLiteral("^FORMFOOT\\|")));
        EXPECT_EQ(foot.filter(QStringLiteral("借-贷=")),
                  c.difference[0] ? QStringList{QStringLiteral("FORMFOOT|") + QString::fromUtf16(c.difference)}
                                  : QStringList())
            << c.debit;
        EXPECT_TRUE(foot.contains(QStringLiteral("FORMFOOT|") + QString::fromLatin1(c.debitTotal))) << c.debit;
        EXPECT_TRUE(foot.contains(QStringLiteral("FORMFOOT|") + QString::fromLatin1(c.creditTotal))) << c.debit;
        EXPECT_TRUE(foot.contains(QStringLiteral("FORMFOOT|合      计")));
        docOf(view).OnCloseDocument();
    }
}

TEST_F(VoucherViewTest, F2AndCtrlF2NumberTheVoucherOfItsClassAndMonth)
{
    for (const char* cer : {"0001", "0002", "0004"})
        saveVoucher(QString::fromLatin1(cer), simpleLines());
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    ASSERT_EQ(view->NoteAt(view->GetCurrentRow(), view->GetCurrentColumn(), view->GetCurrentArea()),
              QStringLiteral("凭证号"));
    // Head fields take any text but | [ ] ' and the double quote; the date parts digits only.
    QString text, type;
    int width = 0, decimals = 0;
    view->GetCellValue(view->GetCurrentRow(), view->GetCurrentColumn(), view->GetCurrentArea(), text, type, width,
                       decimals);
    EXPECT_EQ(type, QStringLiteral("STRING NOT |[]'\""));
    view->GetCellValue(0, 1, QStringLiteral("HEAD"), text, type, width, decimals);
    EXPECT_EQ(type, QStringLiteral("STRING DIGIT"));
    QString number = QStringLiteral("凭证号");
    EXPECT_TRUE(view->IsCommandAllowed(ID_CER_NEXT_FREE_NUMBER));
    view->OnCmdMsg(ID_CER_KEY_F2, nullptr);
    doc.GetNoteFieldText(number);
    EXPECT_EQ(number, QStringLiteral("0003"));
    view->OnCmdMsg(ID_CER_MAX_NUMBER, nullptr);
    number = QStringLiteral("凭证号");
    doc.GetNoteFieldText(number);
    EXPECT_EQ(number, QStringLiteral("0005"));
    EXPECT_EQ(doc.m_current.CER, QStringLiteral("0005"));
    // A typed "7" becomes "0007".
    view->OnCellEdited(QStringLiteral("7"), view->GetCurrentRow(), view->GetCurrentColumn(), view->GetCurrentArea());
    number = QStringLiteral("凭证号");
    doc.GetNoteFieldText(number);
    EXPECT_EQ(number, QStringLiteral("0007"));
    // An impossible date: the number stays and the operator is told.
    QString& month = doc.m_headTexts[0][1];
    ASSERT_EQ(doc.m_template.m_headNotes[doc.m_headFields[0][1]].sNote, QStringLiteral("制证月"));
    month = QStringLiteral("13");
    PromptScript script;
    view->OnCmdMsg(ID_CER_KEY_F2, nullptr);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("月份超界\n无法产生凭证号！")});
    EXPECT_EQ(outBox(), (QStringList{QStringLiteral("月份超界"), QStringLiteral("无法产生凭证号！")}));
    number = QStringLiteral("凭证号");
    doc.GetNoteFieldText(number);
    EXPECT_EQ(number, QStringLiteral("0007"));
    // In a line cell F2 is the subject picker instead.
    view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
    EXPECT_FALSE(view->IsCommandAllowed(ID_CER_MAX_NUMBER));
}

TEST_F(VoucherViewTest, EnterOnAParentCodePicksAChildWithItsName)
{
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    const int subject = view->ColumnOf(VC_SUBJECT);
    view->SetCurrentCell(0, subject, 0, kText);
    docOf(view).m_rows[0][subject] = QStringLiteral("1002");
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        CVkCodeList& list = static_cast<CZwSubtDlg&>(d).GetCodeList();
        if (list.SelectItemByText(QStringLiteral("1002-02")) < 0) {
            list.SelectOnly(list.SelectItemByText(QStringLiteral("1002")));
            d.SendCommand(1021);
        }
        list.SelectOnly(list.SelectItemByText(QStringLiteral("1002-02")));
        d.SendCommand(1021);
    });
    EXPECT_EQ(view->OnEnterKey(), 1);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), QStringLiteral("1002-02"));
    EXPECT_EQ(cell(view, 0, VC_SUBJECT_NAME), QStringLiteral("银行存款/建行"));
    EXPECT_EQ(docOf(view).m_rowStates[0][subject], u'0');
    // On a lowest-level code Enter is the grid's.
    EXPECT_EQ(view->OnEnterKey(), 0);
}

TEST_F(VoucherViewTest, TheRateFillsOnlyWhileTheOutputBoxIsShown)
{
    for (bool shown : {false, true}) {
        CaptureView* view = newVoucher();
        ASSERT_TRUE(view);
        docOf(view).SetLayout(1);
        view->OnInitGrid();
        type(view, 0, VC_SUBJECT, QStringLiteral("1009"));
        type(view, 0, VC_QUANTITY, QStringLiteral("100"));
        app.GetMainFrame()->GetInfoBox()->setVisible(shown);
        view->SetCurrentCell(0, view->ColumnOf(VC_SUBJECT), 0, kText);
        if (shown) {
            EXPECT_EQ(outBox(), (QStringList{QStringLiteral("代码：1009"), QStringLiteral("名称：美元存款"),
                                             QStringLiteral("1  级：美元存款")}));
        }
        view->SetCurrentCell(0, view->ColumnOf(VC_PRICE), 0, kText);
        // The rate of the voucher date (15 January: the rate of the 1st).
        EXPECT_EQ(cell(view, 0, VC_PRICE), shown ? QStringLiteral("6.5") : QString()) << shown;
        EXPECT_EQ(cell(view, 0, VC_DEBIT), shown ? QStringLiteral("650") : QString()) << shown;
        docOf(view).OnCloseDocument();
    }
}

TEST_F(VoucherViewTest, APrintedVoucherNumbersItsPagesAndSignsTheForm)
{
    TempDir dir;
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    view->printRows = 5;
    for (int r = 0; r < 12; ++r) {
        type(view, r, VC_SUMMARY, QStringLiteral("第%1行").arg(r + 1));
        type(view, r, VC_SUBJECT, r % 2 ? QStringLiteral("5101") : QStringLiteral("1001"));
        type(view, r, r % 2 ? VC_CREDIT : VC_DEBIT, QStringLiteral("10"));
    }
    view->SetTextRowCount(doc.GetRowCount());
    view->OnCellEdited(QStringLiteral("5"), view->GetCurrentRow(), view->GetCurrentColumn(), view->GetCurrentArea());
    const QString pdf = dir.file(QStringLiteral("voucher.pdf"));
    PdfPrintHost host(pdf, 150);
    ASSERT_TRUE(view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr));
    ASSERT_EQ(PdfPageCount(pdf), 3);
    const QString page2 = PdfPageLines(pdf, 2).join(u'\n');
    EXPECT_TRUE(page2.contains(QStringLiteral("第0005(2/3)号"))) << page2.toStdString();
    EXPECT_EQ(page2.count(QStringLiteral("0005")), 1) << page2.toStdString();
    EXPECT_TRUE(page2.contains(QRegularExpression(QStringLiteral("合\\s+计"))));
    for (const char16_t* signature : {u"会计主管：", u"记账：", u"出纳：", u"复核：", u"制证：", u"操作员201(201)"})
        EXPECT_TRUE(page2.contains(QString::fromUtf16(signature))) << QString::fromUtf16(signature).toStdString();
}

TEST_F(VoucherViewTest, CommandsAreEnabledByTheirRules)
{
    saveVoucher(QStringLiteral("0001"), simpleLines());
    const struct {
        int id;
        const char* op;
        const char* opn;  // the shown header's reviewer
        int closed;
        const char* rights;
        bool text;        // cursor in the lines (else on the number field)
        int position;
        bool expected;
    } cases[] = {
        {ID_CER_REVIEW, "202", "", 0, "0117", true, -1, true},
        {ID_CER_REVIEW, "201", "", 0, "0117", true, -1, false},       // the preparer
        {ID_CER_REVIEW, "202", "202", 0, "0117", true, -1, false},    // reviewed already
        {ID_CER_REVIEW, "202", "", 0, "0118", true, -1, false},       // no right
        {ID_CER_CANCEL_REVIEW, "202", "202", 0, "0118", true, -1, true},
        {ID_CER_CANCEL_REVIEW, "202", "202", 1, "0118", true, -1, false},  // month closed
        {ID_CER_CANCEL_REVIEW, "203", "202", 0, "0118", true, -1, false},  // not the reviewer
        {ID_CER_CANCEL_REVIEW, "202", "202", 0, "0117", true, -1, false},
        {ID_CER_NEXT_VOUCHER, "201", "", 0, "", true, -1, false},
        {ID_CER_PRINT_MANY, "201", "", 0, "", true, 0, true},
        {ID_CER_SUBJECT_BOOK, "201", "", 0, "0101", true, -1, true},
        {ID_CER_SUBJECT_BOOK, "201", "", 0, "0101", false, -1, false},
        {ID_CER_SUBJECT_BOOK, "201", "", 0, "0117", true, -1, false},
        {ID_CER_ENTRY_TEMPLATE, "201", "", 0, "0122", true, -1, true},
        {ID_CER_ENTRY_TEMPLATE, "201", "", 0, "0117", true, -1, false},
        {ID_CER_EXCHANGE, "201", "", 0, "01160124", true, -1, true},
        {ID_CER_EXCHANGE, "201", "", 0, "01160124", false, -1, false},
        {ID_CER_EXCHANGE, "201", "", 0, "0116", true, -1, false},
        {ID_CER_EXCHANGE, "202", "", 0, "01160124", true, -1, false},  // another's voucher: read-only
        {ID_CER_GENERATOR, "201", "", 0, "01160125", true, -1, true},
        {ID_CER_GENERATOR, "201", "", 0, "0116", true, -1, false},
        {ID_CER_GENERATOR, "201", "", 0, "01160125", false, -1, true},  // from the header: lines go in at row 1
        {ID_CER_MAX_NUMBER, "201", "", 0, "0116", false, -1, true},
        {ID_CER_MAX_NUMBER, "201", "", 0, "0116", true, -1, false},
        {ID_CER_MAX_NUMBER, "202", "", 0, "0116", false, -1, false},
    };
    for (const auto& c : cases) {
        login(QString::fromLatin1(c.op));
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        closeMonths(c.closed);
        CaptureView* view = openVoucher(QStringLiteral("01_0001"));
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        doc.m_current.OPN = QString::fromLatin1(c.opn);
        doc.m_nPosition = c.position;
        doc.UpdateReadOnly();
        int row = 0, position = 0, side = 0;
        doc.FindNoteField(QStringLiteral("凭证号"), row, position, side);
        if (c.text)
            view->SetCurrentCell(0, 0, 0, kText);
        else
            view->SetCurrentCell(row, position, 0, QStringLiteral("HEAD"));
        CCmdUI ui(c.id);
        EXPECT_TRUE(view->OnCmdMsg(c.id, &ui));
        EXPECT_EQ(ui.m_bEnabled, c.expected) << c.id << ' ' << c.op << ' ' << c.rights;
        doc.OnCloseDocument();
    }
    // The context menu carries the commands before 剪切, with their separators.
    CaptureView* view = openVoucher(QStringLiteral("01_0001"));
    ASSERT_TRUE(view);
    QStringList items;
    for (QAction* action : view->PrepareContextMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : QString::number(action->data().toInt()));
    const QString expected = QStringLiteral("43704 43202 43502 43505 43710 43111 - 43012 43013 - 43701 43702 - 43706 - "
                                            "43711 43712 - 57635");
    EXPECT_TRUE(items.join(u' ').contains(expected)) << items.join(u' ').toStdString();
    // The window's own menu is the ledger's setup popup, with the review and numbering commands.
    auto* frame = qobject_cast<CFormChildFrm*>(docOf(view).GetFrame());
    ASSERT_TRUE(frame);
    // Its popups (外币核算, 分录模板 ...) count with it.
    QList<int> setupCommands;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            action->menu() ? collect(action->menu()) : void(setupCommands << action->data().toInt());
    };
    for (QMenu* menu : frame->GetMenus())
        if (menu->title() == QStringLiteral("设置(&S)"))
            collect(menu);
    for (int id : {ID_CER_REVIEW, ID_CER_CANCEL_REVIEW, ID_CER_MAX_NUMBER, ID_CER_EXCHANGE, ID_CER_ENTRY_TEMPLATE})
        EXPECT_TRUE(setupCommands.contains(id)) << id;
}

TEST_F(VoucherViewTest, F11ReviewsAndTakesTheReviewBack)
{
    VoucherInvariants invariants(db());
    saveVoucher(QStringLiteral("0001"), simpleLines());
    // The preparer's own unreviewed voucher: nothing happens.
    CaptureView* own = openVoucher(QStringLiteral("01_0001"));
    ASSERT_TRUE(own);
    own->OnCmdMsg(ID_CER_KEY_F11, nullptr);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerDir Where MK='4'")), 0);
    docOf(own).OnCloseDocument();

    login(QStringLiteral("202"));
    app.GetYearFile().SetOperatorName(QStringLiteral("操作员202"));
    app.GetYearFile().m_strRights = QStringLiteral("01170118");
    CaptureView* view = openVoucher(QStringLiteral("01_0001"));
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    view->OnCmdMsg(ID_CER_KEY_F11, nullptr);
    EXPECT_EQ(column(QStringLiteral("Select MK From CerDir")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(doc.m_current.OPN, QStringLiteral("202"));
    view->drawn.clear();
    view->viewport()->grab();
    EXPECT_EQ(view->drawn.filter(QStringLiteral("操作员202(202)")).size(), 2) << view->drawn.join(u' ').toStdString();
    EXPECT_VOUCHER_INVARIANTS(invariants);
    view->OnCmdMsg(ID_CER_KEY_F11, nullptr);
    EXPECT_EQ(column(QStringLiteral("Select MK From CerDir")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(doc.m_current.OPN, QString());
    EXPECT_EQ(doc.m_strReviewer, QString());
    EXPECT_VOUCHER_INVARIANTS(invariants);
    // An unbalanced voucher: the store's refusal is shown.
    CZwP0Array unbalanced = simpleLines();
    unbalanced[1].MY = 90;
    login(QStringLiteral("201"));
    saveVoucher(QStringLiteral("0002"), unbalanced);
    login(QStringLiteral("202"));
    CaptureView* second = openVoucher(QStringLiteral("01_0002"));
    ASSERT_TRUE(second);
    PromptScript script;
    second->OnCmdMsg(ID_CER_KEY_F11, nullptr);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith(QStringLiteral("凭证：01_0002\n\t")));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// F11 is the key of 复核登账 and 取消复核 and obeys their rules: without the reviewing right it
// reviews nothing, without the right to take a review back it leaves the review standing.
TEST_F(VoucherViewTest, F11NeedsTheRightOfTheItemItStandsFor)
{
    saveVoucher(QStringLiteral("0001"), simpleLines());
    const struct {
        const char* rights;
        const char* markAfterF11;
    } steps[] = {{"0118", "0"}, {"0117", "4"}, {"0117", "4"}, {"01170118", "0"}};
    login(QStringLiteral("202"));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rights);
        app.GetYearFile().m_strRights = QString::fromLatin1(step.rights);
        CaptureView* view = openVoucher(QStringLiteral("01_0001"));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->IsCommandAllowed(ID_CER_KEY_F11),
                  view->IsCommandAllowed(ID_CER_REVIEW) || view->IsCommandAllowed(ID_CER_CANCEL_REVIEW));
        view->OnCmdMsg(ID_CER_KEY_F11, nullptr);
        EXPECT_EQ(column(QStringLiteral("Select MK From CerDir")), QStringList{QString::fromLatin1(step.markAfterF11)});
        docOf(view).OnCloseDocument();
    }
}

TEST_F(VoucherViewTest, PagingAndPrintingTheChosenVouchers)
{
    for (int i = 1; i <= 5; ++i)
        saveVoucher(QStringLiteral("000%1").arg(i), simpleLines(100.0 * i));
    CaptureView* view = openVoucher(QStringLiteral("01_0001"));
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    // The directory writes the chosen rows from the last to the first.
    const auto choose = [&](int n) {
        doc.m_strChosen.clear();
        for (int i = n; i >= 1; --i)
            doc.m_strChosen += QStringLiteral("01_000%1").arg(i);
        doc.m_bBrowse = 1;
        doc.m_nPosition = n - 1;
    };
    choose(3);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        view->OnCmdMsg(ID_CER_NEXT_VOUCHER, nullptr);
        shown << doc.m_current.CER;
    }
    EXPECT_EQ(shown, (QStringList{"0002", "0003", "0001", "0002"}));
    EXPECT_EQ(StrToDouble(cell(view, 0, VC_DEBIT)), 200.0);
    view->OnCmdMsg(ID_CER_PREV_VOUCHER, nullptr);
    EXPECT_EQ(doc.m_current.CER, QStringLiteral("0001"));

    choose(5);
    TempDir dir;
    NumberedPdfHost host(dir.path());
    view->OnCmdMsg(ID_CER_PRINT_MANY, nullptr);
    EXPECT_EQ(host.dialogs, 0);
    ASSERT_EQ(host.files.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(PdfPageLines(host.files[i], 1).join(u'\n').contains(QStringLiteral("第000%1号").arg(i + 1))) << i;
    EXPECT_EQ(doc.m_current.CER, QStringLiteral("0001"));
}

TEST_F(VoucherViewTest, InsertedLinesPushTheRestDown)
{
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    type(view, 0, VC_SUMMARY, QStringLiteral("甲"));
    type(view, 1, VC_SUMMARY, QStringLiteral("乙"));
    view->SetCurrentCell(1, view->ColumnOf(VC_DEBIT), 0, kText);
    CZwP0Array lines;
    lines << line(QStringLiteral("贷款"), QStringLiteral("5101"), -1, 30.0)
          << line(QStringLiteral("进货"), QStringLiteral("1243"), 1, 30.0, 3.0);
    view->InsertEntryLines(lines);
    ASSERT_EQ(doc.GetRowCount(), 4);
    EXPECT_EQ(doc.Layout(), 1);
    QStringList summaries;
    for (int r = 0; r < 4; ++r)
        summaries << cell(view, r, VC_SUMMARY);
    EXPECT_EQ(summaries, (QStringList{"甲", "贷款", "进货", "乙"}));
    EXPECT_EQ(StrToDouble(cell(view, 1, VC_CREDIT)), 30.0);
    EXPECT_EQ(cell(view, 1, VC_DEBIT), QString());
    EXPECT_EQ(cell(view, 2, VC_DEBIT), QStringLiteral("30"));
    EXPECT_EQ(cell(view, 2, VC_QUANTITY), QStringLiteral("3"));
    EXPECT_EQ(cell(view, 2, VC_PRICE), QStringLiteral("10"));
    EXPECT_EQ(cell(view, 2, VC_SUBJECT_NAME), QStringLiteral("库存商品"));
    EXPECT_EQ(view->GetCurrentRow(), 3);
    PromptScript script;
    view->InsertEntryLines({});
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("没有有效的凭证分录行！")});
}

// A line that cannot go in whole (its subject unknown, not of the lowest level, reserved, or a
// text its column refuses) is named with its reason, and the voucher stays as it was, also
// when a line before it had widened the layout.
TEST_F(VoucherViewTest, LinesGoInWholeOrTheVoucherStaysAsItWas)
{
    const struct {
        const char* what;
        CZwP0 line;
        QString reason;
    } cases[] = {
        {"a level beginning with 0", line(u"付款"_s, u"1002-01"_s, -1, 30.0), u"“会计科目”栏不接受“1002-01”"_s},
        {"an unknown subject", line(u"付款"_s, u"9999"_s, -1, 30.0), u"会计科目不存在"_s},
        {"a parent subject", line(u"付款"_s, u"1002"_s, -1, 30.0), u"会计科目非最低级"_s},
        {"no subject", line(u"付款"_s, QString(), -1, 30.0), u"没有会计科目"_s},
        {"a reserved subject", line(u"付款"_s, u"1801"_s, -1, 30.0),
         u"科目有专门用途（凭证生成器或分项目核算），不能录入此行"_s},
        {"a quote in the summary", line(u"付'款"_s, u"5101"_s, -1, 30.0), u"“摘      要”栏不接受“付'款”"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureView* view = newVoucher();
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        type(view, 0, VC_SUMMARY, u"甲"_s);
        view->SetCurrentCell(0, view->ColumnOf(VC_DEBIT), 0, kText);
        const QList<QStringList> rows = doc.m_rows;
        const QStringList states = doc.m_rowStates;
        CZwP0Array lines;
        lines << line(u"进货"_s, u"1243"_s, 1, 30.0, 3.0) << c.line;
        PromptScript script;
        EXPECT_FALSE(view->InsertEntryLines(lines));
        EXPECT_EQ(script.messages(),
                  QStringList{u"下列分录不能放入凭证，凭证没有改动：\n第2条（"_s + c.line.MRY + u" 贷 "_s + c.line.KNO
                              + u" 30）："_s + c.reason});
        EXPECT_EQ(doc.Layout(), 0) << "the quantity line's wide layout is taken back";
        EXPECT_EQ(doc.m_rows, rows);
        EXPECT_EQ(doc.m_rowStates, states);
        EXPECT_EQ(view->GetCurrentRow(), 0);
        EXPECT_EQ(view->GetCurrentColumn(), view->ColumnOf(VC_DEBIT));
        doc.OnCloseDocument();
    }
}

TEST_F(VoucherViewTest, TheGeneratorFillsTheVoucherOnce)
{
    app.GetYearFile().m_strRights = QStringLiteral("01160125");
    KeyingGenerator generator;
    generator.lines << line(QStringLiteral("销售"), QStringLiteral("1801"), 1, 80.0)
                    << line(QStringLiteral("销售"), QStringLiteral("5101"), -1, 80.0);
    SetVoucherGenerator(&generator);
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    view->SetCurrentCell(0, 0, 0, kText);
    ASSERT_TRUE(view->IsCommandAllowed(ID_CER_GENERATOR));
    view->OnCmdMsg(ID_CER_GENERATOR, nullptr);
    EXPECT_EQ(doc.m_strGeneratorMark, QStringLiteral("M17"));
    EXPECT_EQ(doc.m_nGeneratorKind, 3);
    // The reserved subject came in with its amount: the generator may write it.
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), QStringLiteral("1801"));
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QStringLiteral("80"));
    EXPECT_EQ(cell(view, 1, VC_CREDIT), QStringLiteral("80"));
    EXPECT_EQ(view->m_bEditAll, 0);
    EXPECT_EQ(logNotes(108).size(), 1);
    EXPECT_FALSE(view->IsCommandAllowed(ID_CER_GENERATOR));
}

TEST_F(VoucherViewTest, ExchangeDifferencesOfTheReviewedLines)
{
    // Reviewed lines of January (reviewed by 202); the month-end rate 6.6 from the 31st.
    const auto post = [&](const QString& cer, const CZwP0Array& lines) {
        login(QStringLiteral("201"));
        saveVoucher(cer, lines);
        login(QStringLiteral("202"));
        QString message;
        ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), cer, db())) << message.toStdString();
        login(QStringLiteral("201"));
    };
    const auto build = [&]() {
        CaptureView* view = newVoucher();
        CZwP0Array result;
        if (view) {
            view->BuildExchangeCarryLines(QStringLiteral("01"), result);
            docOf(view).OnCloseDocument();
        }
        QStringList out;
        for (const CZwP0& l : result)
            out << QStringLiteral("%1 %2 %3 %4").arg(l.MRY, l.KNO).arg(l.F).arg(l.MY, 0, 'f', 2);
        return out;
    };
    CZwP0Array first;
    first << line(QStringLiteral("存入"), QStringLiteral("1009"), 1, 650.0, 100.0)
          << line(QStringLiteral("存入"), QStringLiteral("5101"), -1, 650.0);
    post(QStringLiteral("0001"), first);
    EXPECT_EQ(build(), (QStringList{"转出1月份汇兑收益 1009 1 10.00", "转入1月份汇兑收益 5503 -1 10.00"}));
    // An unreviewed line changes nothing.
    saveVoucher(QStringLiteral("0002"), first);
    EXPECT_EQ(build().size(), 2);
    // A second subject of the currency loses 4: one shared credit of 6.
    CZwP0Array second;
    second << line(QStringLiteral("借入"), QStringLiteral("1001"), 1, 260.0)
           << line(QStringLiteral("借入"), QStringLiteral("1010"), -1, 260.0, 40.0);
    post(QStringLiteral("0003"), second);
    EXPECT_EQ(build(), (QStringList{"转出1月份汇兑收益 1009 1 10.00", "转出1月份汇兑损失 1010 -1 4.00",
                                    "转入1月份汇兑收益 5503 -1 6.00"}));
    // Differences under a tenth of a cent give no line.
    exec(QStringLiteral("Update WBR Set MY2=6.500001 Where T='20070131'"));
    EXPECT_EQ(build(), QStringList());
}

TEST_F(VoucherViewTest, ExchangeLinesWithFractionsOfACentMakeAVoucherThatPasses)
{
    VoucherInvariants invariants(db());
    app.GetYearFile().m_strRights = QStringLiteral("01160124");
    // Two subjects of one currency, each 10.333 richer at 6.60333: lines of 10.33 each and a
    // shared credit of 20.66, not 20.67.
    CZwP0Array lines;
    lines << line(QStringLiteral("存入"), QStringLiteral("1009"), 1, 650.0, 100.0)
          << line(QStringLiteral("存入"), QStringLiteral("1010"), 1, 650.0, 100.0)
          << line(QStringLiteral("存入"), QStringLiteral("5101"), -1, 1300.0);
    saveVoucher(QStringLiteral("0001"), lines);
    login(QStringLiteral("202"));
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
    login(QStringLiteral("201"));
    exec(QStringLiteral("Update WBR Set MY1=3,MY2=19.81 Where T='20070131'"));
    CaptureView* view = newVoucher(QStringLiteral("20070131"));
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    view->SetCurrentCell(0, 0, 0, kText);
    view->OnCmdMsg(ID_CER_EXCHANGE, nullptr);
    EXPECT_EQ(logNotes(106), QStringList{QStringLiteral("结转汇兑损益")});
    ASSERT_EQ(doc.GetRowCount(), 4);  // three lines and the empty row they stood before
    EXPECT_EQ(cell(view, 2, VC_SUBJECT), QStringLiteral("5503"));
    EXPECT_EQ(cell(view, 2, VC_CREDIT), QStringLiteral("20.66"));
    int direction = 0;
    doc.ForEachNoteField(&direction);
    {
        PromptScript script;
        ASSERT_TRUE(doc.SaveData(false)) << script.messages().join(u'|').toStdString();
    }
    login(QStringLiteral("202"));
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), doc.m_current.CER, db())) << message.toStdString();
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

} // namespace

namespace {

TEST_F(VoucherViewTest, AnEntryTemplateFillsTheVoucherAndItsFetchFlag)
{
    app.GetYearFile().m_strRights = QStringLiteral("01160121");
    exec(QStringLiteral("Insert Into AUTDIR(N,NA,bz) Values(1,'收款',2)"));
    exec(QStringLiteral("Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'\"收现\"','1001',1,'120.5','')"));
    exec(QStringLiteral("Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,2,'\"收现\"','5101',-1,'120.5','')"));
    CaptureView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    view->SetCurrentCell(0, 0, 0, kText);
    VkModalScript script;
    ScriptFirstTemplateRun(script);
    view->OnCmdMsg(ID_CER_ENTRY_TEMPLATE, nullptr);
    EXPECT_EQ(script.shown().size(), 2u);
    ASSERT_EQ(doc.GetRowCount(), 3);
    EXPECT_EQ(cell(view, 0, VC_SUMMARY), QStringLiteral("收现"));
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QStringLiteral("120.5"));
    EXPECT_EQ(cell(view, 1, VC_SUBJECT_NAME), QStringLiteral("主营业务收入"));
    EXPECT_EQ(cell(view, 1, VC_CREDIT), QStringLiteral("120.5"));
    EXPECT_EQ(doc.m_current.bz, QStringLiteral("2"));
}

} // namespace

namespace {

TEST_F(VoucherViewTest, TheAccountBookOfALineOpensForTheWholeYear)
{
    saveVoucher(QStringLiteral("0001"), simpleLines());
    CaptureView* view = openVoucher(QStringLiteral("01_0001"));
    ASSERT_TRUE(view);
    view->SetCurrentCell(1, view->ColumnOf(VC_SUMMARY), 0, kText);
    view->OnCmdMsg(ID_CER_SUBJECT_BOOK, nullptr);
    QStringList opened;
    for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
        if (auto* f = qobject_cast<CFormChildFrm*>(w))
            if (auto* book = dynamic_cast<CZwSanLDoc*>(f->GetDocument()))
                opened << book->m_strStart + u' ' + book->m_strEnd + u' ' + book->m_strCode;
    EXPECT_EQ(opened, QStringList{QStringLiteral("01 12 5101")});
}

} // namespace

namespace {

// What the window tells in its status bar (the main window's when its own is hidden).
QString StatusWord(CVkzwpzView* view)
{
    auto* frame = qobject_cast<CFormChildFrm*>(view->GetVoucherDoc()->GetFrame());
    if (frame && frame->GetFrameStatusBar() && frame->GetFrameStatusBar()->isVisible())
        return frame->GetFrameStatusBar()->currentMessage();
    CVkMainFrm* main = GetVkApp() ? GetVkApp()->GetMainFrame() : nullptr;
    return main ? main->statusBar()->currentMessage() : QString();
}

} // namespace

namespace {

// The road of an accountant who types a voucher by keyboard: Enter after an amount ends the
// line, Tab from the last column goes on to the next line, and each cell entered by a key takes
// what is typed in place of what it held. What is stored is what was typed.
TEST_F(VoucherViewTest, TheKeyRoadStoresWhatWasTyped)
{
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    PromptScript prompts;
    PressKeys(view, u"提现{Tab}1001{Tab}{Tab}100{Enter}"_s);
    EXPECT_EQ(std::make_pair(view->GetCurrentRow(), view->GetCurrentColumn()),
              std::make_pair(1, view->ColumnOf(VC_SUMMARY)));
    PressKeys(view, u"提现{Tab}5101{Tab}{Tab}{Tab}100{Enter}"_s);
    EXPECT_EQ(std::make_pair(view->GetCurrentRow(), view->GetCurrentColumn()),
              std::make_pair(2, view->ColumnOf(VC_SUMMARY)));
    // Tab in the last column goes on as Enter does, and the figure there is taken whole.
    view->SetCurrentCell(1, view->ColumnOf(VC_CREDIT), 0, kText);
    PressKeys(view, u"{Tab}"_s);
    EXPECT_EQ(std::make_pair(view->GetCurrentRow(), view->GetCurrentColumn()),
              std::make_pair(2, view->ColumnOf(VC_SUMMARY)));
    view->SetCurrentCell(1, view->ColumnOf(VC_DEBIT), 0, kText);
    PressKeys(view, u"{Tab}100{Enter}{Ctrl+S}"_s);
    QCoreApplication::processEvents();
    const QString tt = doc.m_current.TT, cer = doc.m_current.CER;
    const QString said = prompts.messages().join(u'|');
    EXPECT_EQ(count(u"Select Count(*) From P0 Where TT=? And CER=?"_s, {tt, cer}), 2) << said.toStdString();
    EXPECT_EQ(count(u"Select Count(*) From P0 Where TT=? And CER=? And KNO='1001' And F=1 And MY=100 And MRY='提现'"_s,
                    {tt, cer}),
              1);
    EXPECT_EQ(count(u"Select Count(*) From P0 Where TT=? And CER=? And KNO='5101' And F=-1 And MY=100 "
                    u"And MRY='提现'"_s,
                    {tt, cer}),
              1);
    EXPECT_FALSE(prompts.messages().join(u'|').contains(u"借贷不平"_s)) << prompts.messages().join(u'|').toStdString();
}

// A key a cell cannot take is told in words in the status bar (and beside the cell), not by a
// beep alone; the cell keeps its text.
TEST_F(VoucherViewTest, ARefusedKeyIsToldInWords)
{
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    const struct {
        int code;
        const char16_t* typed;
        const char16_t* kept;
        const char16_t* told;
    } cases[] = {
        {VC_DEBIT, u"12提", u"12", u"借方金额栏只能输入数字"},
        {VC_CREDIT, u"12-", u"12", u"贷方金额栏的正负号只能在数字最前面"},
        {VC_CREDIT, u"7.005", u"7.00", u"贷方金额栏最多2位小数"},
        {VC_SUBJECT, u"7.", u"7", u"会计科目栏只能输入数字和“-”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        view->SetCurrentCell(0, view->ColumnOf(c.code), 0, kText);
        if (CVkMainFrm* main = app.GetMainFrame())
            main->statusBar()->clearMessage();
        if (auto* frame = qobject_cast<CFormChildFrm*>(docOf(view).GetFrame()); frame && frame->GetFrameStatusBar())
            frame->GetFrameStatusBar()->clearMessage();
        PressKeys(view, QString::fromUtf16(c.typed));
        EXPECT_EQ(cell(view, 0, c.code), QString::fromUtf16(c.kept));
        EXPECT_EQ(StatusWord(view), QString::fromUtf16(c.told));
        view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
        type(view, 0, c.code, QString());
    }
}

// Delete on a mistaken quantity takes back the quantity and its price, never the amount typed.
TEST_F(VoucherViewTest, DeleteOnAQuantityKeepsTheAmount)
{
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    type(view, 0, VC_SUMMARY, u"购货"_s);
    type(view, 0, VC_SUBJECT, u"1243"_s);
    leave(view, 0, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 1);
    view->SetCurrentCell(0, view->ColumnOf(VC_CREDIT), 0, kText);
    PressKeys(view, u"19655"_s);
    view->SetCurrentCell(0, view->ColumnOf(VC_QUANTITY) - 1, 0, kText);
    PressKeys(view, u"{Tab}3"_s);
    view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
    EXPECT_EQ(cell(view, 0, VC_PRICE), u"6551.666667"_s);
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"19655"_s);
    view->SetCurrentCell(0, view->ColumnOf(VC_QUANTITY), 0, kText);
    PressKeys(view, u"{Delete}"_s);
    view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
    EXPECT_EQ(cell(view, 0, VC_QUANTITY), QString());
    EXPECT_EQ(cell(view, 0, VC_PRICE), QString());
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"19655"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QString());
}

// A voucher whose month changed takes the next number of its new month at the save, and its
// face shows that number at once; a stored voucher moved out of its month below the last
// number says what it leaves behind there.
TEST_F(VoucherViewTest, TheFaceShowsTheNumberStoredAndAMoveNamesItsGap)
{
    for (const char* cer : {"0001", "0002"})
        ASSERT_TRUE(save(header(u"02"_s, QString::fromLatin1(cer)), simpleLines()));
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    const auto numberShown = [&] {
        QString text = QStringLiteral("凭证号");
        doc.GetNoteFieldText(text);
        return text;
    };
    ASSERT_EQ(numberShown(), u"0001"_s);
    type(view, 0, VC_SUBJECT, u"1001"_s);
    type(view, 0, VC_DEBIT, u"5"_s);
    type(view, 1, VC_SUBJECT, u"5101"_s);
    type(view, 1, VC_CREDIT, u"5"_s);
    doc.m_current.T = u"20070215"_s;
    int direction = 1;
    doc.ForEachNoteField(&direction);
    QCoreApplication::processEvents();
    view->drawn.clear();
    PromptScript prompts;
    PressKeys(view, u"{Ctrl+S}"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.m_loaded.TT + u'_' + doc.m_loaded.CER, u"02_0003"_s) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(count(u"Select Count(*) From CerDir Where TT='02' And CER='0003'"_s), 1);
    // Painted as the window repaints by itself, nothing forced.
    EXPECT_TRUE(view->drawn.contains(u"HEAD|0003"_s)) << view->drawn.join(u' ').toStdString();
    EXPECT_FALSE(view->drawn.contains(u"HEAD|0001"_s)) << view->drawn.join(u' ').toStdString();

    // Moved back to January, below nothing: no gap, no word. Then 02_0002 to January.
    doc.OnCloseDocument();
    QCoreApplication::processEvents();
    for (const auto& [key, told] : {std::pair{u"02_0002"_s, u"2月留下空号0002"_s}, std::pair{u"02_0003"_s, QString()}}) {
        SCOPED_TRACE(key.toStdString());
        CaptureView* moved = openVoucher(key);
        ASSERT_TRUE(moved);
        CVkzwpzDoc& movedDoc = docOf(moved);
        movedDoc.m_current.T = u"20070120"_s;
        movedDoc.ForEachNoteField(&direction);
        PromptScript script;
        ASSERT_TRUE(movedDoc.SaveData(false)) << script.messages().join(u'|').toStdString();
        const QString said = script.messages().join(u'|');
        if (told.isEmpty())
            EXPECT_FALSE(said.contains(u"空号"_s)) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(told)) << said.toStdString();
        movedDoc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// Ctrl+N proposes the date the operator used last, whichever layout the voucher before had,
// and never a closed month.
TEST_F(VoucherViewTest, CtrlNProposesTheLastDateUsedInAnOpenMonth)
{
    // The window's conditions live in the operator's settings file, as in the program.
    ASSERT_TRUE(app.OpenSettingsDatabase());
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    type(view, 0, VC_SUMMARY, u"购货"_s);
    type(view, 0, VC_SUBJECT, u"1243"_s);
    leave(view, 0, VC_SUBJECT);
    ASSERT_EQ(doc.Layout(), 1);
    type(view, 0, VC_QUANTITY, u"2"_s);
    type(view, 0, VC_DEBIT, u"30"_s);
    type(view, 1, VC_SUBJECT, u"1001"_s);
    type(view, 1, VC_CREDIT, u"30"_s);
    doc.m_current.T = u"20070320"_s;
    int direction = 1;
    doc.ForEachNoteField(&direction);
    PromptScript prompts;
    PressKeys(view, u"{Ctrl+S}"_s);
    ASSERT_EQ(doc.m_loaded.TT, u"03"_s) << prompts.messages().join(u'|').toStdString();
    const auto renewed = [this] {
        PressKeys(QApplication::focusWidget(), u"{Ctrl+N}"_s);
        QCoreApplication::processEvents();
        CFormChildFrm* frame = qobject_cast<CFormChildFrm*>(app.GetMainFrame()->GetActiveChildFrame());
        return frame ? dynamic_cast<CVkzwpzDoc*>(frame->GetDocument()) : nullptr;
    };
    CVkzwpzDoc* next = renewed();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_current.T, u"20070320"_s);
    EXPECT_EQ(next->m_current.TT, u"03"_s);
    closeMonths(3);
    next = renewed();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_current.TT, u"04"_s);
    EXPECT_EQ(next->m_current.T, FormatMonthBoundary(db(), 4, false));
}

// A click into the voucher's number field and a digit typed: the number is the digit, written
// out in full, as in the month and day fields; never a digit put into the old number.
TEST_F(VoucherViewTest, TypingIntoTheNumberFieldReplacesIt)
{
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    int row = -1, position = -1, side = -1;
    ASSERT_TRUE(doc.FindNoteField(u"凭证号"_s, row, position, side));
    const QString area = side ? kFoot : kHead;
    const QRect box = view->GetCellRect(row, position, area);
    const QPoint point = QPoint(box.left() + box.width() / 3, box.center().y())
                         - QPoint(view->horizontalScrollBar()->value(), view->GetFirstVisibleRow());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(point), view->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_EQ(std::make_tuple(view->GetCurrentArea(), view->GetCurrentRow(), view->GetCurrentColumn()),
              std::make_tuple(area, row, position));
    PressKeys(view, u"4{Enter}"_s);
    QString number = u"凭证号"_s;
    doc.GetNoteFieldText(number);
    EXPECT_EQ(number, u"0004"_s);
}

// A quantity and an amount of opposite signs are refused where the figure is typed, in words,
// and nothing typed before is wiped; matching signs go in with their price.
TEST_F(VoucherViewTest, AFigureOfTheWrongSignIsRefusedAndWipesNothing)
{
    const QString quantityWord = u"数量、金额的符号不匹配！"_s;
    const struct {
        const char* subject;
        const char16_t* road;  // typed from the line's quantity cell
        const char *quantity, *price, *debit;
        const QString told;
    } cases[] = {
        // The amount first, then the quantity typed negative: the quantity is refused.
        {"1243", u"{Tab}{Tab}500{Shift+Tab}{Shift+Tab}-5{Tab}", "", "", "500", quantityWord},
        // The rate of the day comes in with the rate cell, and stays.
        {"1009", u"{Tab}{Tab}500{Shift+Tab}{Shift+Tab}-5{Tab}", "", "6.5", "500", u"外币与本位币金额的符号不匹配！"_s},
        // The quantity first, then an amount of the other sign: the amount is refused.
        {"1243", u"-5{Tab}{Tab}500{Enter}", "-5", "", "", quantityWord},
        // Signs that agree.
        {"1243", u"-5{Tab}{Tab}-500{Enter}", "-5", "100", "-500", QString()},
        {"1243", u"{Tab}{Tab}500{Shift+Tab}{Shift+Tab}5{Tab}", "5", "100", "500", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.subject) + u' ' + QString::fromUtf16(c.road)).toStdString());
        CaptureView* view = voucherAtFirstSummary();
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        type(view, 0, VC_SUMMARY, u"购货"_s);
        type(view, 0, VC_SUBJECT, QString::fromLatin1(c.subject));
        leave(view, 0, VC_SUBJECT);
        ASSERT_EQ(doc.Layout(), 1);
        view->SetCurrentCell(0, view->ColumnOf(VC_QUANTITY), 0, kText);
        if (auto* frame = qobject_cast<CFormChildFrm*>(doc.GetFrame()); frame && frame->GetFrameStatusBar())
            frame->GetFrameStatusBar()->clearMessage();
        app.GetMainFrame()->statusBar()->clearMessage();
        PromptScript prompts;
        PressKeys(view, QString::fromUtf16(c.road));
        EXPECT_EQ(cell(view, 0, VC_QUANTITY), QString::fromLatin1(c.quantity));
        EXPECT_EQ(cell(view, 0, VC_PRICE), QString::fromLatin1(c.price));
        EXPECT_EQ(cell(view, 0, VC_DEBIT), QString::fromLatin1(c.debit));
        EXPECT_EQ(StatusWord(view), c.told);
        // Taken back, the refused figure does not come again with an undo: the figure before
        // it is undone instead.
        if (!c.told.isEmpty()) {
            const QString refused = QString::fromUtf16(c.road).contains(u"-5{Tab}{Tab}500"_s) ? u"500"_s : u"-5"_s;
            const int column = view->ColumnOf(refused == u"500"_s ? VC_DEBIT : VC_QUANTITY);
            view->UndoRedo(true);
            EXPECT_NE(doc.GetCell(0, column), refused);
            EXPECT_FALSE(doc.GetCell(0, column).startsWith(refused.left(1)) && doc.GetCell(0, column) != QString())
                << doc.GetCell(0, column).toStdString();
        }
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// Shift+Tab steps back a cell as Tab steps on, across lines, and what is typed next goes into
// the cell it reached, whole: a debit retyped, a quantity typed. A key typed while two cells are
// selected goes nowhere, and the window says so.
TEST_F(VoucherViewTest, ShiftTabStepsBackAndTheKeysTypedNextGoIn)
{
    CaptureView* view = voucherAtFirstSummary();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    const auto at = [&] { return std::make_pair(view->GetCurrentRow(), view->GetCurrentColumn()); };
    PressKeys(view, u"收款{Tab}1001{Tab}{Tab}50{Tab}{Shift+Tab}60{Enter}"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"60"_s);
    EXPECT_EQ(at(), std::make_pair(1, view->ColumnOf(VC_SUMMARY)));
    // From a line's first cell back to the last cell of the line above.
    PressKeys(view, u"{Shift+Tab}"_s);
    ASSERT_EQ(at(), std::make_pair(0, view->ColumnOf(VC_CREDIT)));
    EXPECT_EQ(view->GetAnchorColumn(), view->GetCurrentColumn());
    PressKeys(view, u"{Shift+Tab}70{Enter}"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"70"_s);
    // A quantity typed after Shift+Tab from the price.
    PressKeys(view, u"购货{Tab}1243{Tab}{Tab}{Tab}{Shift+Tab}3{Tab}{Tab}30{Enter}"_s);
    ASSERT_EQ(doc.Layout(), 1);
    EXPECT_EQ(cell(view, 1, VC_QUANTITY), u"3"_s);
    EXPECT_EQ(cell(view, 1, VC_PRICE), u"10"_s);
    EXPECT_EQ(cell(view, 1, VC_DEBIT), u"30"_s);
    // Two cells selected: the key is told, nothing changes.
    view->SetCurrentCell(0, view->ColumnOf(VC_DEBIT), 0, kText);
    view->SetCurrentCell(0, view->ColumnOf(VC_CREDIT), 0, kText, 0, 0, false);
    PressKeys(view, u"5"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"70"_s);
    EXPECT_EQ(cell(view, 0, VC_CREDIT), QString());
    EXPECT_EQ(StatusWord(view), kBlockSelectedNote);
}

// The number a new voucher opens on is taken whole: the first key replaces it. A number typed
// past the next of its month leaves a gap the closing refuses: the save names it first and
// stores the number as typed only when the operator agrees.
TEST_F(VoucherViewTest, ANewVouchersNumberIsTakenWholeAndAGapIsNamedBeforeTheSave)
{
    // The month a new voucher proposes (today's in the open year) holds 0001 to 0005.
    QString tt;
    {
        CaptureView* probe = viewOf(voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false));
        ASSERT_TRUE(probe);
        tt = docOf(probe).m_current.TT;
        docOf(probe).OnCloseDocument();
        QCoreApplication::processEvents();
    }
    for (const char* cer : {"0001", "0002", "0003", "0004", "0005"})
        ASSERT_TRUE(save(header(tt, QString::fromLatin1(cer)), simpleLines()));
    const QString skipped = u"凭证号0012跳过了%1月的0007～0011号"_s.arg(tt.toInt());
    const struct {
        const char16_t* typed;
        int answer;
        const char* stored;  // "" nothing stored
        QString said;        // what the save says first
    } cases[] = {
        {u"6", IDYES, "0006", u"存盘成功"_s},
        {u"12", IDNO, "", skipped},
        {u"12", IDYES, "0012", skipped},
        {u"4", IDOK, "", u"该凭证号已存在，不能存盘！"_s},
    };
    CVkMainFrm* frame = app.GetMainFrame();
    frame->resize(1500, 1000);
    frame->show();
    QApplication::setActiveWindow(frame);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        CaptureView* view = viewOf(voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false));
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        ASSERT_EQ(doc.m_current.TT, tt);
        view->setFocus();
        QCoreApplication::processEvents();
        const long before = count(u"Select Count(*) From CerDir"_s);
        PressKeys(view, QString::fromUtf16(c.typed) + u"{Enter}"_s);
        QString number = u"凭证号"_s;
        doc.GetNoteFieldText(number);
        EXPECT_EQ(number, QString::fromUtf16(c.typed).rightJustified(4, u'0'));
        typeReceipt(view, u"5"_s);
        PromptScript prompts;
        prompts.answer(c.answer);
        PressKeys(view, u"{Ctrl+S}"_s);
        QCoreApplication::processEvents();
        const QString said = prompts.messages().join(u'|');
        EXPECT_TRUE(said.contains(c.said) || (c.said == u"存盘成功"_s && said.isEmpty())) << said.toStdString();
        if (*c.stored) {
            EXPECT_EQ(count(u"Select Count(*) From CerDir Where TT=? And CER=?"_s, {tt, QString::fromLatin1(c.stored)}), 1);
            EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), before + 1);
        } else {
            EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), before);
        }
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// The face shows at once the number the save will give: a month typed into the date gives that
// month's next number, and the voucher's own month typed back gives its own number again. A
// number typed stays whatever the month.
TEST_F(VoucherViewTest, AMonthTypedGivesTheFaceThatMonthsNumberAtOnce)
{
    for (const char* cer : {"0001", "0002"})
        ASSERT_TRUE(save(header(u"02"_s, QString::fromLatin1(cer)), simpleLines()));
    CVkMainFrm* frame = app.GetMainFrame();
    frame->resize(1500, 1000);
    frame->show();
    QApplication::setActiveWindow(frame);
    const auto numberShown = [](CVkzwpzDoc& doc) {
        QString text = u"凭证号"_s;
        doc.GetNoteFieldText(text);
        return text;
    };
    // A new voucher: the keys start on its number field; two Shift+Tabs reach the month.
    {
        CaptureView* view = newVoucher(u"20070115"_s);
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        view->setFocus();
        view->ReloadCurrentCell();
        ASSERT_EQ(numberShown(doc), u"0001"_s);
        PressKeys(view, u"{Shift+Tab}{Shift+Tab}2{Tab}"_s);
        EXPECT_EQ(doc.m_current.T.mid(4, 2), u"02"_s);
        EXPECT_EQ(numberShown(doc), u"0003"_s);
        PressKeys(view, u"{Shift+Tab}1{Tab}"_s);
        EXPECT_EQ(numberShown(doc), u"0001"_s);
        // A number the operator typed is his, whatever month follows.
        PressKeys(view, u"{Tab}7{Shift+Tab}{Shift+Tab}2{Tab}"_s);
        EXPECT_EQ(numberShown(doc), u"0007"_s);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
    // A stored voucher of February moved to January: January's next; back in February, its own.
    {
        ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
        CaptureView* view = openVoucher(u"02_0001"_s);
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = docOf(view);
        view->setFocus();
        int row = -1, position = -1, side = -1;
        ASSERT_TRUE(doc.FindNoteField(u"制证月"_s, row, position, side));
        view->SetCurrentCell(row, position, 0, side ? kFoot : kHead);
        view->TakeCellWhole();
        PressKeys(view, u"1{Tab}"_s);
        EXPECT_EQ(numberShown(doc), u"0002"_s);
        PressKeys(view, u"{Shift+Tab}2{Tab}"_s);
        EXPECT_EQ(numberShown(doc), u"0001"_s);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// Ctrl+N in an open voucher window right after 结账 run from that window proposes the first
// day of the first open month, never the month just closed.
TEST_F(VoucherViewTest, CtrlNAfterClosingAMonthFromTheWindowProposesAnOpenMonth)
{
    ASSERT_TRUE(app.OpenSettingsDatabase());
    app.GetYearFile().m_strRights += u"0119"_s;
    CaptureView* view = voucherAtFirstSummary(u"20070131"_s);
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = docOf(view);
    typeReceipt(view, u"8"_s);
    {
        PromptScript prompts;
        PressKeys(view, u"{Ctrl+S}"_s);
        ASSERT_EQ(doc.m_loaded.TT + u'_' + doc.m_loaded.CER, u"01_0001"_s) << prompts.messages().join(u'|').toStdString();
    }
    // Reviewed by another operator, so that January closes.
    login(u"202"_s);
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, u"01"_s, u"0001"_s, db())) << message.toStdString();
    login(u"201"_s);
    const auto activeVoucher = [this]() -> CVkzwpzDoc* {
        auto* frame = qobject_cast<CFormChildFrm*>(app.GetMainFrame()->GetActiveChildFrame());
        return frame ? dynamic_cast<CVkzwpzDoc*>(frame->GetDocument()) : nullptr;
    };
    // The next voucher proposed on the last date used, in January, its window left open.
    PressKeys(view, u"{Ctrl+N}"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(activeVoucher());
    ASSERT_EQ(activeVoucher()->m_current.T, u"20070131"_s);
    for (const int month : {1, 2}) {
        SCOPED_TRACE(month);
        {
            VkModalScript script;
            script.then([](CVkDlg& dialog) { dialog.SendCommand(IDOK); });
            PromptScript prompts;
            prompts.answer(IDYES).answer(IDOK);
            app.GetMainFrame()->SendCommand(43506);
            QCoreApplication::processEvents();
            ASSERT_EQ(count(u"Select Max(MM) From SysTab"_s), month) << prompts.messages().join(u'|').toStdString();
        }
        // The window open when the month closed no longer offers it: a new voucher there now
        // stands on the first day of the next month, with its number.
        CVkzwpzDoc* shown = activeVoucher();
        ASSERT_TRUE(shown && !shown->m_bOpen);
        EXPECT_EQ(shown->m_current.T, FormatMonthBoundary(db(), month + 1, false));
        QString shownNumber = u"凭证号"_s;
        shown->GetNoteFieldText(shownNumber);
        EXPECT_EQ(shownNumber, u"0001"_s);
        // The keyboard is back in the voucher's grid, as the window system gives it back.
        QApplication::setActiveWindow(app.GetMainFrame());
        if (auto* active = qobject_cast<CFormChildFrm*>(app.GetMainFrame()->GetActiveChildFrame()))
            if (CaptureView* grid = viewOf(active->GetDocument()))
                grid->setFocus();
        QCoreApplication::processEvents();
        PromptScript prompts;
        PressKeys(QApplication::focusWidget(), u"{Ctrl+N}"_s);
        QCoreApplication::processEvents();
        CVkzwpzDoc* next = activeVoucher();
        ASSERT_TRUE(next) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(next->m_current.TT, u"%1"_s.arg(month + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(next->m_current.T, FormatMonthBoundary(db(), month + 1, false));
        QString number = u"凭证号"_s;
        next->GetNoteFieldText(number);
        EXPECT_EQ(number, u"0001"_s);
        if (auto* grid = viewOf(next))
            grid->setFocus();
        QCoreApplication::processEvents();
    }
}

} // namespace
