// The split voucher window: its frame (splitter, fetch-flag box, panes), the voucher grid's
// acceptance of split subjects and the attached-lines pane driven by cell events.
#include "SplitStoreFixture.h"

#include "app/VkMainFrm.h"
#include "data/NumberText.h"
#include "data/VkPrintFormat.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "split/CkChild.h"
#include "split/CkKjView.h"
#include "split/CkView.h"
#include "split/CkpzChild.h"
#include "split/CkDoc.h"
#include "split/CkDwListDlg.h"
#include "split/CkKmListDlg.h"
#include "support/KeyPress.h"
#include "support/TempDir.h"
#include "support/VoucherDocSupport.h"
#include "ui/PrintTestSupport.h"
#include "ui/VkDlg.h"
#include "voucher/ZwCerDir.h"

#include <QImage>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {


int g_beeps = 0;
void CountBeep()
{
    ++g_beeps;
}

QStringList g_bookParams;

// Stands for the detail ledger: records what it is opened with and opens nothing.
class BookProbeDoc : public CVkDoc {
public:
    bool OpenWithParams(QStringList params) override
    {
        g_bookParams = params;
        return false;
    }
    bool QueryBeforeLoad(bool) override { return false; }
};

// A pane of the window's document that records the texts it draws.
class CapturePane : public CCkKjView {
public:
    using CCkKjView::CCkKjView;
    void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                       const QString& area, int yOffset) override
    {
        drawn << area + u'|' + text;
        CCkKjView::DrawFieldText(row, position, dc, text, alignment, area, yOffset);
    }
    QStringList drawn;
};

// Besides the split store's subjects: 1804 split by category 3 (quantities; projects 301 and
// 302) and 1805 by category 4, whose only project 401 needs no column.
class CkVoucherPaneTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        ExecAll(db, {"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,3,'数量项目','1')",
                     "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,4,'单项目','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1804','科目1804',1,'a','0','','',1,0,'3','','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1805','科目1805',1,'a','0','','',1,0,'4','','')",
                     "Insert Into PRG(KNO,NA,UN) Values('301','项目301','吨')",
                     "Insert Into PRG(KNO,NA,UN) Values('302','项目302','吨')",
                     "Insert Into PRG(KNO,NA,UN) Values('401','项目401','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1405','库存商品',1,'0','1','吨','',0,0,'','','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1406','原材料',1,'0','1','吨','',0,0,'','','')"});
    }
    void SetUp() override
    {
        SplitStoreTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        g_beeps = 0;
        CCkKjView::SetBeepHook(&CountBeep);
    }
    void TearDown() override
    {
        CCkKjView::SetBeepHook(nullptr);
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        SplitStoreTest::TearDown();
    }

    CVkDocTemplate* voucherTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100)
                return t;
        return nullptr;
    }
    // A new voucher window; the cursor in the first line's summary.
    // An operator who may enter vouchers, template 1 分摊 (1802 split 10 onto each project, 1001
    // the balance) and a new voucher's window.
    CCkView* openWithSplitTemplate()
    {
        app.GetYearFile().m_strOperatorNo = u"201"_s;
        app.GetYearFile().m_strRights = u"011401160121"_s;
        ExecAll(db(), {"Insert Into AUTDIR(N,NA,bz) Values(1,'分摊',4)",
                       "Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'\"分摊\"','1802',1,'10','')",
                       "Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,2,'\"结转\"','1001',-1,'p()','')"});
        return open();
    }
    CCkView* open()
    {
        CVkDocTemplate* t = voucherTemplate();
        CVkDoc* doc = t ? t->OpenEntry(t->m_entries[0], false, true, false) : nullptr;
        auto* view = doc ? dynamic_cast<CCkView*>(doc->GetFirstView()) : nullptr;
        if (!view)
            return nullptr;
        view->resize(1000, 400);
        if (CCkKjView* pane = view->GetPane())
            pane->resize(1000, 300);
        view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
        return view;
    }
    static CCkDoc& docOf(CCkView* view) { return *view->GetCkDoc(); }
    // The main window shown and active, as the keyboard needs it for the window's keys.
    void showMainWindow()
    {
        CVkMainFrm* frame = app.GetMainFrame();
        frame->resize(1500, 1000);
        frame->show();
        QApplication::setActiveWindow(frame);
    }
    // A voucher of the year opened in a window of its own by its key "TT_CER".
    CCkView* openStored(const QString& key)
    {
        CVkDocTemplate* t = voucherTemplate();
        CVkDoc* doc = t ? t->OpenEntryWithParams(t->m_entries[0], {key}, true) : nullptr;
        auto* view = doc ? dynamic_cast<CCkView*>(doc->GetFirstView()) : nullptr;
        if (view)
            view->setFocus();
        return view;
    }
    // The lines of a stored voucher: subject, side, amount and quantity.
    QStringList p0(const QString& key)
    {
        QStringList lines;
        for (JetRecordset rs = db().OpenRecordset(u"Select KNO,F,MY,NU From P0 Where TT=? And CER=? Order By RN"_s,
                                                  {key.left(2), key.mid(3)});
             !rs.isEOF(); rs.moveNext())
            lines << u"%1|%2|%3|%4"_s.arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getDouble(2)).arg(rs.getDouble(3));
        return lines;
    }
    // A new voucher's window for an operator who may enter vouchers, in the shown main window.
    CCkView* openAsPreparer()
    {
        app.GetYearFile().m_strOperatorNo = u"201"_s;
        app.GetYearFile().m_strRights = u"01140116"_s;
        showMainWindow();
        return open();
    }
    // Closes the voucher's window as the operator does, the window's question first (answered
    // 否); what it asked.
    static QStringList closeAsked(CCkView* view)
    {
        PromptScript closing;
        closing.answer(IDNO);
        CCkDoc& doc = docOf(view);
        EXPECT_TRUE(doc.SaveModified());
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
        return closing.messages();
    }
    // A window's lines as figures: summary, subject, quantity, debit, credit.
    static QStringList linesShown(CCkView* view)
    {
        QStringList lines;
        CCkDoc& doc = docOf(view);
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            if (doc.RowCell(r, VC_SUBJECT).trimmed().isEmpty())
                continue;
            lines << u"%1|%2|%3|%4|%5"_s.arg(doc.RowCell(r, VC_SUMMARY), doc.RowCell(r, VC_SUBJECT))
                         .arg(StrToDouble(doc.RowCell(r, VC_QUANTITY)))
                         .arg(StrToDouble(doc.RowCell(r, VC_DEBIT)))
                         .arg(StrToDouble(doc.RowCell(r, VC_CREDIT)));
        }
        return lines;
    }

    // Types into a voucher line cell and finishes the edit.
    static void type(CCkView* view, int row, int code, const QString& text)
    {
        const int column = view->ColumnOf(code);
        ASSERT_GE(column, 0) << code;
        CCkDoc& doc = docOf(view);
        while (doc.GetRowCount() <= row)
            doc.AppendEmptyRow();
        view->SetTextRowCount(doc.GetRowCount());
        doc.m_rows[row][column] = text;
        view->OnCellEdited(text, row, column, kText);
    }
    // Moves the voucher cursor onto a line cell.
    static void go(CCkView* view, int row, int code) { view->SetCurrentCell(row, view->ColumnOf(code), 0, kText); }
    static QString cell(CCkView* view, int row, int code) { return docOf(view).GetCell(row, view->ColumnOf(code)); }

    // Types into a pane cell (appending rows as needed) and finishes the edit.
    static void typePane(CCkKjView* pane, int row, int kind, const QString& text)
    {
        CCkDoc& doc = *pane->GetCkDoc();
        const int column = doc.FindAttachedColumn(kind);
        ASSERT_GE(column, 0) << kind;
        while (doc.GetAttachedCount() <= row)
            pane->ResizeRows(1);
        pane->SetTextRowCount(doc.GetAttachedCount());
        pane->SetCellValue(row, column, kText, text);
        pane->OnCellEdited(text, row, column, kText);
    }
    // 1801 (first project and unit) debit on the voucher's first line, 25 on its attached line.
    static void typeSplitDebit(CCkView* view, CCkKjView* pane)
    {
        type(view, 0, VC_SUBJECT, u"1801"_s);
        go(view, 0, VC_DEBIT);
        typePane(pane, 0, CCkDoc::AC_AMOUNT, u"25"_s);
    }
    // A voucher of 100: 1802 debit split onto the second projects 0101 (30) and 0102 (70), the
    // voucher's cursor left on that debit, and 1001 credit.
    static void typeSplitVoucher(CCkView* view, CCkKjView* pane)
    {
        type(view, 0, VC_SUBJECT, u"1802"_s);
        go(view, 0, VC_DEBIT);
        typePane(pane, 0, CCkDoc::AC_SECOND, u"0101"_s);
        typePane(pane, 0, CCkDoc::AC_AMOUNT, u"30"_s);
        typePane(pane, 1, CCkDoc::AC_SECOND, u"0102"_s);
        typePane(pane, 1, CCkDoc::AC_AMOUNT, u"70"_s);
        type(view, 1, VC_SUBJECT, u"1001"_s);
        type(view, 1, VC_CREDIT, u"100"_s);
    }
    static QString paneCell(CCkKjView* pane, int row, int kind)
    {
        CCkDoc& doc = *pane->GetCkDoc();
        QString text, type;
        int width = 0, decimals = 0;
        doc.GetAttachedCell(row, doc.FindAttachedColumn(kind), text, type, width, decimals);
        return text;
    }
    static QImage paint(CCkKjView* pane)
    {
        QImage image(pane->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        pane->viewport()->render(&image);
        return image;
    }
};

TEST_F(CkVoucherPaneTest, TheWindowSplitsIntoTheVoucherAndItsAttachedLines)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    auto* frame = dynamic_cast<CCkpzChild*>(doc.GetFrame());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->GetSplitter());
    EXPECT_EQ(frame->GetSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(frame->GetUpperPane(), view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(frame->GetLowerPane(), pane);
    EXPECT_EQ(doc.GetViews(), (QList<QWidget*>{view, pane}));

    // The box sits after the context-help button; "0" to "9".
    CCkFlagBox* box = frame->GetFlagBox();
    ASSERT_TRUE(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, QStringList({u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}));
    const QList<QAction*> actions = frame->GetFrameToolBar()->actions();
    int help = -1, slot = -1;
    for (int i = 0; i < actions.size(); ++i) {
        if (CommandOf(actions[i]) == ID_CONTEXT_HELP)
            help = i;
        if (frame->GetFrameToolBar()->widgetForAction(actions[i]) == box)
            slot = i;
    }
    ASSERT_GE(help, 0);
    EXPECT_EQ(slot, help + 2);  // a gap between

    // A close-up shows and sets the voucher's bz; without a pick it picks "0".
    doc.m_current.bz = u"3"_s;
    view->OnInitGrid();
    EXPECT_EQ(box->currentIndex(), 3);
    view->m_bModified = 0;
    box->setCurrentIndex(5);
    box->hidePopup();
    EXPECT_EQ(doc.m_current.bz, u"5"_s);
    EXPECT_EQ(view->m_bModified, 1);
    view->m_bModified = 0;
    box->setCurrentIndex(-1);
    box->hidePopup();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(doc.m_current.bz, u"0"_s);
    EXPECT_EQ(view->m_bModified, 1);

    // On a line that is not split the attached lines' pane takes nothing: F6 and 窗口切换
    // are greyed and the voucher grid keeps the keyboard.
    go(view, 0, VC_SUMMARY);
    EXPECT_FALSE(pane->isEnabled());
    for (int id : {int(ID_NEXT_PANE), int(ID_CK_SWITCH_PANE)}) {
        CCmdUI ui(id);
        EXPECT_TRUE(id == ID_NEXT_PANE ? frame->OnCmdMsg(id, &ui) : view->OnCmdMsg(id, &ui));
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
    // F6 and Shift+F6 go to the other pane of a split line; 43805 of each pane too.
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_CREDIT);
    ASSERT_TRUE(pane->isEnabled());
    EXPECT_EQ(frame->GetActivePane(), view);
    EXPECT_TRUE(frame->OnCmdMsg(ID_NEXT_PANE, nullptr));
    EXPECT_EQ(frame->GetActivePane(), pane);
    EXPECT_TRUE(frame->OnCmdMsg(ID_PREV_PANE, nullptr));
    EXPECT_EQ(frame->GetActivePane(), view);
    EXPECT_TRUE(view->OnCmdMsg(ID_CK_SWITCH_PANE, nullptr));
    EXPECT_EQ(frame->GetActivePane(), pane);
    // Both context menus lead with the pane switch, the pane's with its own commands.
    const auto before = [](QMenu* menu, int count) {
        QStringList texts;
        const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->data().toInt() == ID_GRID_CUT)
                for (int j = std::max(0, i - count); j < i; ++j)
                    texts << (items[j]->isSeparator() ? u"-"_s : items[j]->text());
        return texts;
    };
    EXPECT_EQ(before(pane->PrepareContextMenu(), 8),
              (QStringList{u"窗口切换\tF6"_s, u"-"_s, u"单位或部门...\tF2"_s,
                           u"项目科目...\tF2"_s, u"查明细账"_s, u"显示摘要栏"_s, u"名称前显示代码"_s, u"-"_s}));
    EXPECT_EQ(before(view->PrepareContextMenu(), 2), (QStringList{u"窗口切换\tF6"_s, u"-"_s}));
    // The pane forwards the box to the voucher grid.
    CCmdUI ui(ID_CK_FLAG_BOX);
    EXPECT_TRUE(frame->OnCmdMsg(ID_CK_FLAG_BOX, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
}

TEST_F(CkVoucherPaneTest, TheSideOfASplitLineAndTheSumPushedIntoIt)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);

    // A first credit amount makes a credit line: 30 and 70 push 100 into its credit cell.
    type(view, 0, VC_SUBJECT, u"1803"_s);
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), u"1803"_s);
    go(view, 0, VC_CREDIT);
    EXPECT_EQ(doc.m_nSide, -1);
    EXPECT_TRUE(pane->IsLinked());
    EXPECT_TRUE(pane->isEnabled());
    const struct {
        int row;
        const char* first;
        const char* second;
        const char* amount;
    } lines[] = {{0, "0101", "0101", "30"}, {1, "0102", "0102", "70"}};
    for (const auto& l : lines) {
        typePane(pane, l.row, CCkDoc::AC_FIRST, QString::fromLatin1(l.first));
        typePane(pane, l.row, CCkDoc::AC_SECOND, QString::fromLatin1(l.second));
        typePane(pane, l.row, CCkDoc::AC_AMOUNT, QString::fromLatin1(l.amount));
    }
    EXPECT_EQ(g_beeps, 0);
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"100"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QString());
    // An amount typed into the split line's own cells is refused with the reason: it comes
    // from the pane.
    for (int code : {VC_DEBIT, VC_CREDIT}) {
        PromptScript prompts;
        go(view, 0, code);
        view->InsertTypedText(u"5"_s);
        ASSERT_EQ(prompts.messages().size(), 1) << code;
        EXPECT_TRUE(prompts.messages().front().contains(u"F6"_s)) << prompts.messages().front().toStdString();
    }
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"100"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QString());
    EXPECT_EQ(doc.m_attached[doc.GetAttachedIndex(1)].KNOx[0], u"10102"_s);
    EXPECT_EQ(doc.m_attached[doc.GetAttachedIndex(1)].KNOx[1], u"20102"_s);

    // The next line of the subject takes the side left free, whatever the column; only the
    // side's amount cell is linked.
    type(view, 1, VC_SUBJECT, u"1803"_s);
    go(view, 1, VC_CREDIT);
    EXPECT_EQ(doc.m_nSide, 1);
    EXPECT_FALSE(pane->IsLinked());
    EXPECT_EQ(pane->GetTextRowCount(), 1);  // its own empty line
    go(view, 1, VC_DEBIT);
    EXPECT_TRUE(pane->IsLinked());
    typePane(pane, 0, CCkDoc::AC_FIRST, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_SECOND, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"100"_s);
    EXPECT_EQ(cell(view, 1, VC_DEBIT), u"100"_s);

    // Back on the first line the pane shows its two lines again.
    go(view, 0, VC_SUMMARY);
    EXPECT_EQ(doc.m_nSide, -1);
    EXPECT_EQ(pane->GetTextRowCount(), 2);
    EXPECT_FALSE(pane->IsLinked());

    // A third line of the subject is refused by emptying its subject; another subject stays.
    type(view, 2, VC_SUBJECT, u"1803"_s);
    EXPECT_EQ(cell(view, 2, VC_SUBJECT), QString());
    type(view, 2, VC_SUBJECT, u"1802"_s);
    EXPECT_EQ(cell(view, 2, VC_SUBJECT), u"1802"_s);
    // A plain subject leaves the pane disabled.
    type(view, 3, VC_SUBJECT, u"1001"_s);
    go(view, 3, VC_DEBIT);
    EXPECT_FALSE(pane->isEnabled());
    EXPECT_FALSE(pane->IsLinked());
}

TEST_F(CkVoucherPaneTest, CodesNotFoundShowBlueSoundAndStayOutOfTheSum)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_bShowSummary = doc.m_bShowCodes = 0;
    type(view, 0, VC_SUBJECT, u"1801"_s);  // first project and unit
    go(view, 0, VC_DEBIT);
    ASSERT_TRUE(pane->IsLinked());
    const int first = doc.FindAttachedColumn(CCkDoc::AC_FIRST), unit = doc.FindAttachedColumn(CCkDoc::AC_UNIT);
    ASSERT_GE(first, 0);
    ASSERT_GE(unit, 0);
    const struct {
        const char* project;
        const char* unit;
        int beeps;        // sounded by this line's codes
        bool projectBlue;
        bool unitBlue;
    } rows[] = {
        {"0101", "0001", 0, false, false},  // both exist
        {"0199", "0001", 1, true, false},   // no such project
        {"0102", "0002", 1, false, true},   // no such unit
        {"01", "0003", 1, true, false},     // a project with sub-projects
        {"0", "0003", 0, true, false},      // one character: not looked up
        {"", "0001", 0, true, false},       // no project at all: said so where it is missing
    };
    for (int r = 0; r < int(std::size(rows)); ++r) {
        const int before = g_beeps;
        typePane(pane, r, CCkDoc::AC_FIRST, QString::fromLatin1(rows[r].project));
        typePane(pane, r, CCkDoc::AC_UNIT, QString::fromLatin1(rows[r].unit));
        typePane(pane, r, CCkDoc::AC_AMOUNT, u"10"_s);
        EXPECT_EQ(g_beeps - before, rows[r].beeps) << r;
        EXPECT_EQ(pane->GetFieldColor(first, r, kText) == COLORREF(0x00FF0000), rows[r].projectBlue) << r;
        EXPECT_EQ(pane->GetFieldColor(unit, r, kText) == COLORREF(0x00FF0000), rows[r].unitBlue) << r;
        // The amount of a line the sum leaves out is marked as soon as it is typed.
        EXPECT_EQ(pane->GetFieldColor(doc.FindAttachedColumn(CCkDoc::AC_AMOUNT), r, kText) == COLORREF(0x00FF0000),
                  rows[r].projectBlue || rows[r].unitBlue)
            << r;
    }
    // Only the first line's amount reaches the voucher line.
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"10"_s);
    EXPECT_EQ(doc.m_firstNames[doc.GetAttachedIndex(0)], u"项目10101"_s);
    EXPECT_EQ(doc.m_firstNames[doc.GetAttachedIndex(3)], u"项目101"_s);
    EXPECT_EQ(doc.m_firstNames[doc.GetAttachedIndex(4)], QString());
    EXPECT_EQ(doc.m_unitNames[doc.GetAttachedIndex(0)], u"甲"_s);
    // A project name, or with the option its code in brackets first.
    auto* probe = new CapturePane(&doc, nullptr);
    std::unique_ptr<CapturePane> owned(probe);
    probe->OnInitialUpdate();
    probe->Refresh(0);
    probe->resize(1000, 300);
    paint(probe);
    EXPECT_TRUE(probe->drawn.contains(u"TEXT|项目10101"_s)) << probe->drawn.join(u' ').toStdString();
    EXPECT_TRUE(probe->drawn.contains(u"TEXT|10.00"_s));
    EXPECT_TRUE(probe->drawn.contains(u"FORMFOOT|10.00"_s));  // the codes not found left out
    EXPECT_EQ(probe->drawn.count(u"TEXT|（未填）"_s), 1) << probe->drawn.join(u' ').toStdString();
    // A code not found keeps the code typed in sight, with the name when it has one.
    for (const QString& shown : {u"TEXT|(0199)"_s, u"TEXT|(0002)"_s, u"TEXT|(01)项目101"_s, u"TEXT|(0)"_s})
        EXPECT_TRUE(probe->drawn.contains(shown)) << shown.toStdString() << ": " << probe->drawn.join(u' ').toStdString();
    EXPECT_TRUE(pane->OnCmdMsg(ID_CK_SHOW_CODES, nullptr));
    EXPECT_EQ(doc.m_bShowCodes, 1);
    CCmdUI check(ID_CK_SHOW_CODES);
    pane->OnCmdMsg(ID_CK_SHOW_CODES, &check);
    EXPECT_EQ(check.m_nCheck, 1);
    probe->drawn.clear();
    probe->Refresh(0);
    paint(probe);
    EXPECT_TRUE(probe->drawn.contains(u"TEXT|(0101)项目10101"_s)) << probe->drawn.join(u' ').toStdString();
}

TEST_F(CkVoucherPaneTest, QuantityAndPriceMakeTheAmount)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    type(view, 0, VC_SUBJECT, u"1804"_s);
    go(view, 0, VC_DEBIT);
    ASSERT_EQ(doc.m_bQuantityUsed, 1);
    const struct {
        QList<std::pair<int, const char*>> edits;
        const char* amount;
        const char* price;
    } cases[] = {
        {{{CCkDoc::AC_QUANTITY, "2"}, {CCkDoc::AC_PRICE, "15"}}, "30", "15"},
        {{{CCkDoc::AC_PRICE, "15"}, {CCkDoc::AC_QUANTITY, "3"}}, "45", "15"},
        {{{CCkDoc::AC_QUANTITY, "3"}}, "", ""},                              // no price: no amount
        {{{CCkDoc::AC_QUANTITY, "4"}, {CCkDoc::AC_AMOUNT, "10"}}, "10", "2.5"},
        {{{CCkDoc::AC_QUANTITY, "4"}, {CCkDoc::AC_AMOUNT, "-10"}}, "-10", ""},   // no negative price
        {{{CCkDoc::AC_AMOUNT, "10"}, {CCkDoc::AC_PRICE, "-1"}}, "10", "-1"},     // nor amount from one
    };
    for (int r = 0; r < int(std::size(cases)); ++r) {
        typePane(pane, r, CCkDoc::AC_FIRST, u"01"_s);
        for (const auto& [kind, text] : cases[r].edits)
            typePane(pane, r, kind, QString::fromLatin1(text));
        EXPECT_EQ(paneCell(pane, r, CCkDoc::AC_AMOUNT), QString::fromLatin1(cases[r].amount)) << r;
        EXPECT_EQ(paneCell(pane, r, CCkDoc::AC_PRICE), QString::fromLatin1(cases[r].price)) << r;
    }
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"85"_s);
}

TEST_F(CkVoucherPaneTest, TheGreetingStandsInForTheGridOfAPlainLine)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    const QColor grey(192, 192, 192);
    type(view, 0, VC_SUBJECT, u"1001"_s);
    go(view, 0, VC_DEBIT);
    const QImage plain = paint(pane);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.pixelColor(3, 3), grey);
    EXPECT_EQ(plain.pixelColor(plain.width() - 4, plain.height() - 4), grey);
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_CREDIT);
    EXPECT_NE(paint(pane).pixelColor(3, 3), grey);
}

TEST_F(CkVoucherPaneTest, TheTotalsRowLabelsTheFirstNameColumnOnly)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    type(view, 0, VC_SUBJECT, u"1805"_s);  // its only project needs no column
    type(view, 1, VC_SUBJECT, u"1802"_s);
    const struct {
        int row;
        int summary;
        bool label;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}};
    for (const auto& c : cases) {
        doc.m_bShowSummary = c.summary;
        CapturePane probe(&doc);
        probe.OnInitialUpdate();
        probe.Refresh(c.row);
        probe.resize(800, 300);
        paint(&probe);
        EXPECT_EQ(probe.drawn.contains(u"FORMFOOT|合      计"_s), c.label) << c.row << c.summary;
        EXPECT_TRUE(probe.drawn.contains(u"FORMFOOT|"_s)) << c.row;  // the total of no amount
    }
}

TEST_F(CkVoucherPaneTest, ThePaneIsPrintedWithTheFormatOfItsLayout)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    type(view, 0, VC_SUBJECT, u"1802"_s);
    type(view, 1, VC_SUBJECT, u"1803"_s);
    go(view, 1, VC_DEBIT);
    const int both = doc.GetLayoutNumber();
    go(view, 0, VC_DEBIT);
    const int second = doc.GetLayoutNumber();
    ASSERT_NE(both, second);
    CVkPrintFormat format;
    format.ResetForView(100, QString::number(second));
    format.PageWidth = 1500;
    format.PageLength = 2400;
    format.PageCopies = 1;
    format.Save(db(), 100, QString::number(second));
    TempDir dir;
    for (int row : {0, 1}) {
        go(view, row, VC_SUMMARY);
        EXPECT_EQ(pane->m_printFormat.FieldMode, QString::number(row == 0 ? second : both));
        PdfPrintHost host(dir.file(u"pane%1.pdf"_s.arg(row)), 100);
        ASSERT_TRUE(pane->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr));
        ASSERT_GE(host.paperRequests, 1);
        if (row == 0)
            EXPECT_EQ(host.lastPaper, std::make_pair(1500, 2400));
        else
            EXPECT_NE(host.lastPaper, std::make_pair(1500, 2400));
    }
}

TEST_F(CkVoucherPaneTest, TheDetailLedgerOfTheAttachedLine)
{
    RegisterDocClass<BookProbeDoc>(u"CCkBookDoc"_s);
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    app.GetYearFile().m_strOperatorNo = u"201"_s;
    app.GetYearFile().m_strRights = u"0101"_s;
    const struct {
        const char* subject;
        const char* first;
        const char* unit;
        QStringList texts;
    } cases[] = {
        {"1801", "0102", "0003", {u"1801"_s, u"10102"_s, QString(), u"0003"_s}},
        {"1802", "", "", {u"1802"_s, QString(), QString(), QString()}},
        {"1805", "", "", {u"1805"_s, u"401"_s, QString(), QString()}},
    };
    int row = 0;
    for (const auto& c : cases) {
        type(view, row, VC_SUBJECT, QString::fromLatin1(c.subject));
        go(view, row, VC_DEBIT);
        if (*c.first)
            typePane(pane, 0, CCkDoc::AC_FIRST, QString::fromLatin1(c.first));
        if (*c.unit)
            typePane(pane, 0, CCkDoc::AC_UNIT, QString::fromLatin1(c.unit));
        g_bookParams.clear();
        EXPECT_TRUE(pane->OnCmdMsg(ID_CK_DETAIL_BOOK, nullptr));
        EXPECT_EQ(g_bookParams, c.texts) << c.subject;
        ++row;
    }
    // Only with the ledger right.
    app.GetYearFile().m_strRights = u"0114"_s;
    CCmdUI ui(ID_CK_DETAIL_BOOK);
    pane->OnCmdMsg(ID_CK_DETAIL_BOOK, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
}

TEST_F(CkVoucherPaneTest, PickersPutTheChosenCodeIntoTheLine)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    typeSplitDebit(view, pane);
    const int first = doc.FindAttachedColumn(CCkDoc::AC_FIRST), unit = doc.FindAttachedColumn(CCkDoc::AC_UNIT);
    // Enter on an empty project opens the picker; F2 on the unit the unit list.
    pane->SetCurrentCell(0, first, 0, kText);
    VkModalScript modal;
    modal.then([](CVkDlg& d) {
        auto& list = static_cast<CCkKmListDlg&>(d);
        list.GetCodeList().ClearSelection();
        list.GetCodeList().SelectItemByText(u"02"_s);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(pane->OnEnterKey(), 1);
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 955u);
    EXPECT_EQ(doc.m_attached[doc.GetAttachedIndex(0)].KNOx[0], u"102"_s);
    EXPECT_EQ(doc.m_firstFlags[doc.GetAttachedIndex(0)], u'1');
    // Now found: Enter moves on.
    EXPECT_EQ(pane->OnEnterKey(), 0);
    pane->SetCurrentCell(0, unit, 0, kText);
    modal.then([](CVkDlg& d) {
        auto& units = static_cast<CCkDwListDlg&>(d);
        units.GetList()->SelectOnly(1);
        d.SendCommand(IDOK);
    });
    EXPECT_TRUE(pane->OnCmdMsg(ID_CER_KEY_F2, nullptr));
    ASSERT_EQ(modal.shown().size(), 2u);
    EXPECT_EQ(modal.shown()[1].templateId, 957u);
    EXPECT_EQ(doc.m_attached[doc.GetAttachedIndex(0)].DW, u"0003"_s);
    EXPECT_EQ(doc.m_unitNames[doc.GetAttachedIndex(0)], u"乙"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"25"_s);
    EXPECT_EQ(pane->m_bModified, 1);
}

// Enter on an empty project or unit cell opens its picker; the keys typed on after it were meant
// for the line: the picker closes with nothing chosen and the cell holds what was typed. Arrows
// and Enter in the picker still choose.
TEST_F(CkVoucherPaneTest, KeysTypedOnIntoThePickerEnterOpenedGoToTheLine)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    typeSplitDebit(view, pane);
    using Keys = std::vector<std::pair<Qt::Key, QString>>;
    const Keys typedOn{{Qt::Key_7, u"7"_s}, {Qt::Key_Period, u"."_s}, {Qt::Key_5, u"5"_s}, {Qt::Key_Return, u"\r"_s}};
    const Keys arrows{{Qt::Key_Down, QString()}, {Qt::Key_Return, u"\r"_s}};
    const struct {
        const char* what;
        int kind;
        unsigned dialog;
        Keys keys;
        bool chosen;
    } cases[] = {
        {"project, typed on", CCkDoc::AC_FIRST, 955, typedOn, false},
        {"project, Down and Enter", CCkDoc::AC_FIRST, 955, arrows, true},
        {"unit, typed on", CCkDoc::AC_UNIT, 957, typedOn, false},
        {"unit, Down and Enter", CCkDoc::AC_UNIT, 957, arrows, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typePane(pane, 0, c.kind, QString());
        const int column = doc.FindAttachedColumn(c.kind);
        pane->SetCurrentCell(0, column, 0, kText);
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            for (const auto& [key, text] : c.keys) {
                QWidget* focus = d.focusWidget();
                ASSERT_TRUE(focus);
                PressUserKey(focus, key, Qt::NoModifier, text);
            }
        });
        EXPECT_EQ(pane->OnEnterKey(), 1);
        ASSERT_EQ(modal.shown().size(), 1u);
        EXPECT_EQ(modal.shown()[0].templateId, c.dialog);
        EXPECT_FALSE(modal.shown()[0].leftOpen);
        const CCkPm& line = doc.m_attached[doc.GetAttachedIndex(0)];
        const QString code = c.kind == CCkDoc::AC_UNIT ? line.DW : line.KNOx[0];
        if (c.chosen) {
            EXPECT_EQ(modal.shown()[0].result, IDOK);
            EXPECT_FALSE(code.isEmpty());
            continue;
        }
        EXPECT_EQ(modal.shown()[0].result, IDCANCEL);
        // What the cell takes of the keys stands on the line as typed; no code was picked for them.
        EXPECT_TRUE(code.startsWith(u'7') || code.mid(1).startsWith(u'7')) << code.toStdString();
    }
}

} // namespace

namespace {

TEST_F(CkVoucherPaneTest, ASplitTemplateFillsTheLineItsAttachedLinesAndTheBox)
{
    PromptScript prompts;
    CCkView* view = openWithSplitTemplate();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    doc.m_current.T = u"20070115"_s;
    ASSERT_EQ(doc.ValidateVoucherDate(), QString());
    VkModalScript script;
    ScriptFirstTemplateRun(script);
    view->OnCmdMsg(ID_CER_ENTRY_TEMPLATE, nullptr);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u' ').toStdString();
    // The split line keeps its amount although the grid refuses typed amounts on it.
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), u"1802"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"20"_s);
    EXPECT_EQ(cell(view, 1, VC_CREDIT), u"20"_s);
    EXPECT_EQ(doc.m_current.bz, u"4"_s);
    auto* frame = dynamic_cast<CCkpzChild*>(doc.GetFrame());
    ASSERT_TRUE(frame && frame->GetFlagBox());
    EXPECT_EQ(frame->GetFlagBox()->currentIndex(), 4);
    // The pane follows the cursor; on the split line it shows the two projects' lines.
    EXPECT_EQ(doc.m_subject.Code(), cell(view, view->GetCurrentRow(), VC_SUBJECT));
    go(view, 0, VC_DEBIT);
    CCkKjView* pane = view->GetPane();
    ASSERT_EQ(pane->GetTextRowCount(), 2);
    EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_SECOND), u"0101"_s);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"10"_s);
    EXPECT_TRUE(pane->IsLinked());
}

TEST_F(CkVoucherPaneTest, UndoingASplitTemplateTakesItsAttachedLinesAndFlagBackAndRedoGivesThemAgain)
{
    PromptScript prompts;
    CCkView* view = openWithSplitTemplate();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    VoucherNote(doc, u"制证月"_s) = u"01"_s;
    VoucherNote(doc, u"制证日"_s) = u"15"_s;
    // The voucher's own lines: 1803 credit 30 split onto two projects, 1001 debit 30.
    type(view, 0, VC_SUMMARY, u"自有"_s);
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_CREDIT);
    typePane(pane, 0, CCkDoc::AC_FIRST, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_SECOND, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"30"_s);
    type(view, 1, VC_SUMMARY, u"自有"_s);
    type(view, 1, VC_SUBJECT, u"1001"_s);
    type(view, 1, VC_DEBIT, u"30"_s);
    ASSERT_EQ(cell(view, 0, VC_CREDIT), u"30"_s);
    go(view, 1, VC_SUMMARY);

    const auto rows = [&] {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << doc.m_rows[r].join(u'|');
        return out;
    };
    // The attached lines that hold something, with their shown texts.
    const auto filled = [&](const QString& table) {
        CCkDoc copy;
        copy.SetAttachedTableText(table);
        QStringList out;
        for (qsizetype i = 0; i < copy.m_attached.size(); ++i) {
            const CCkPm& l = copy.m_attached[i];
            if (l.MY != 0 || l.NU != 0 || !(l.KNOx[0] + l.KNOx[1] + l.DW + l.Mry).isEmpty())
                out << QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                           .arg(l.KNO, QString::number(l.F), l.KNOx[0], l.KNOx[1], l.DW, l.Mry, copy.m_amountTexts[i],
                                copy.m_secondNames[i]);
        }
        return out.join(u' ').toStdString();
    };
    const QString tableBefore = doc.AttachedTableText();
    const QStringList rowsBefore = rows();
    const QString flagBefore = doc.m_current.bz;
    ASSERT_NE(flagBefore, u"4"_s);

    VkModalScript script;
    ScriptFirstTemplateRun(script);
    view->OnCmdMsg(ID_CER_ENTRY_TEMPLATE, nullptr);
    ASSERT_EQ(script.shown().size(), 2u);
    ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u' ').toStdString();
    const QString tableAfter = doc.AttachedTableText();
    const QStringList rowsAfter = rows();
    ASSERT_NE(tableAfter, tableBefore);
    ASSERT_EQ(doc.m_current.bz, u"4"_s);
    const auto lineOf = [&](const QString& subject) {
        QStringList out;
        for (const CCkPm& line : doc.m_attached)
            if (line.KNO == subject && line.MY != 0)  // the pane's empty line aside
                out << line.KNOx[1] + u':' + QString::number(line.MY);
        return out;
    };
    ASSERT_EQ(lineOf(u"1802"_s).join(u' ').toStdString(), "20101:10 20102:10");

    // One undo takes the lines, the flag and the attached table back, the box and the pane too.
    view->OnCmdMsg(ID_GRID_UNDO, nullptr);
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(filled(doc.AttachedTableText()), filled(tableBefore));
    EXPECT_TRUE(doc.AttachedTableText() == tableBefore);
    EXPECT_EQ(lineOf(u"1802"_s).join(u' ').toStdString(), "");
    EXPECT_EQ(doc.m_current.bz, flagBefore);
    auto* frame = dynamic_cast<CCkpzChild*>(doc.GetFrame());
    ASSERT_TRUE(frame && frame->GetFlagBox());
    EXPECT_EQ(frame->GetFlagBox()->currentIndex(), StrToInt(flagBefore));
    EXPECT_EQ(doc.m_subject.Code(), cell(view, view->GetCurrentRow(), VC_SUBJECT));

    // Redo gives all of it back (the pane, following the cursor, may add an empty line of its own).
    view->OnCmdMsg(ID_GRID_REDO, nullptr);
    EXPECT_EQ(rows(), rowsAfter);
    EXPECT_EQ(filled(doc.AttachedTableText()), filled(tableAfter));
    EXPECT_EQ(doc.m_current.bz, u"4"_s);
    EXPECT_EQ(frame->GetFlagBox()->currentIndex(), 4);

    // Undone again and saved: no trace of the template in the stored voucher.
    view->OnCmdMsg(ID_GRID_UNDO, nullptr);
    EXPECT_EQ(filled(doc.AttachedTableText()), filled(tableBefore));
    ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(Column(db(), u"Select KNO&':'&F&':'&MY&':'&bz From PM Order By RN"_s),
              (QStringList{u"1803:-1:30:0"_s}));
    EXPECT_EQ(Column(db(), u"Select KNO&':'&F&':'&MY From P0 Order By KNO"_s),
              (QStringList{u"1001:1:30"_s, u"1803:-1:30"_s}));
    EXPECT_EQ(Column(db(), u"Select bz From CERDIR"_s), QStringList{flagBefore});
}

TEST_F(CkVoucherPaneTest, ARefusedSplitTemplateTakesItsAttachedLinesBack)
{
    app.GetYearFile().m_strOperatorNo = u"201"_s;
    app.GetYearFile().m_strRights = u"011401160121"_s;
    PromptScript prompts;
    prompts.answer(IDOK);
    // The split line would go in; the second line's summary is longer than its column takes.
    ExecAll(db(), {"Insert Into AUTDIR(N,NA,bz) Values(1,'分摊',4)",
                   "Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'\"分摊\"','1802',1,'10','')"});
    db().Execute(u"Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,2,?,'1001',-1,'p()','')"_s,
                 {u'"' + QString(38, u'摘') + u'"'}, dbFailOnError);
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    doc.m_current.T = u"20070115"_s;
    ASSERT_EQ(doc.ValidateVoucherDate(), QString());
    const CCkPmArray before = doc.m_attached;
    VkModalScript script;
    ScriptFirstTemplateRun(script);
    view->OnCmdMsg(ID_CER_ENTRY_TEMPLATE, nullptr);
    ASSERT_EQ(script.shown().size(), 2u);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"下列分录不能放入凭证"_s)) << prompts.messages()[0].toStdString();
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), QString());
    ASSERT_EQ(doc.m_attached.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(doc.m_attached[i].KNO + doc.m_attached[i].KNOx[1], before[i].KNO + before[i].KNOx[1]);
    // A 1802 debit line typed next starts with its own empty attached line, not the run's two.
    type(view, 0, VC_SUBJECT, u"1802"_s);
    go(view, 0, VC_DEBIT);
    EXPECT_EQ(view->GetPane()->GetTextRowCount(), 1);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), QString());
}

} // namespace

namespace {

TEST_F(CkVoucherPaneTest, LinesWithoutASideTakeTheLinkedCellsSide)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_CREDIT);
    ASSERT_TRUE(pane->IsLinked());
    // An option toggled rebuilds the pane from the line's cells, which hold no side yet.
    const int summary = doc.m_bShowSummary;
    EXPECT_TRUE(pane->OnCmdMsg(ID_CK_SHOW_SUMMARY, nullptr));
    EXPECT_EQ(doc.m_bShowSummary, summary ? 0 : 1);
    ASSERT_EQ(doc.m_nSide, 0);
    typePane(pane, 0, CCkDoc::AC_FIRST, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_SECOND, u"0101"_s);
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"40"_s);
    EXPECT_EQ(doc.m_nSide, -1);
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"40"_s);
    for (const CCkPm& line : doc.m_attached) {
        if (line.KNO == u"1803"_s) {
            EXPECT_EQ(line.F, -1);
        }
    }
}

} // namespace

namespace {

TEST_F(CkVoucherPaneTest, AfterPagingThePaneShowsTheVouchersFirstLine)
{
    // Stored: 01_0001 with a split line of 1802 (second project 20101, 30) and 01_0002 plain.
    for (const char* number : {"0001", "0002"}) {
        CZwCerDir header;
        header.T = u"20070115"_s;
        header.TT = u"01"_s;
        header.CER = QString::fromLatin1(number);
        header.OPP = u"101"_s;
        header.LY = header.MK = header.bz = u"0"_s;
        CZwP0Array lines;
        CZwP0 debit, credit;
        debit.KNO = QString::fromLatin1(number) == u"0001"_s ? u"1802"_s : u"1001"_s;
        debit.F = 1;
        credit.KNO = u"1001"_s;
        credit.F = -1;
        debit.MY = credit.MY = 30;
        lines << debit << credit;
        JetTransaction transaction(db());
        ASSERT_TRUE(CZwCerDir::Insert(header, db()));
        ASSERT_TRUE(InsertVoucherEntries(header, lines, db()));
        transaction.commit();
    }
    Line attached;
    attached.kno = u"1802"_s;
    attached.kno1 = u"20101"_s;
    attached.my = 30;
    attached.mk = u"0"_s;
    addLine(db(), attached);

    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_DEBIT);
    for (int r = 0; r < 3; ++r)
        typePane(pane, r, CCkDoc::AC_AMOUNT, u"1"_s);
    ASSERT_EQ(pane->GetTextRowCount(), 3);
    // As the voucher directory leaves a chosen pair of vouchers, the second one shown.
    doc.m_strChosen = u"01_000101_0002"_s;
    doc.m_nPosition = 1;
    ASSERT_TRUE(view->OnCmdMsg(ID_CER_NEXT_VOUCHER, nullptr));
    ASSERT_EQ(doc.m_current.CER, u"0001"_s);
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), u"1802"_s);
    EXPECT_EQ(doc.m_subject.Code(), u"1802"_s);
    EXPECT_EQ(pane->GetTextRowCount(), 1);
    EXPECT_EQ(pane->GetTextColumnCount(), doc.GetAttachedColumnCount());
    EXPECT_EQ(pane->m_printFormat.FieldMode, QString::number(doc.GetLayoutNumber()));
    EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_SECOND), u"0101"_s);
    EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"30"_s);
    EXPECT_TRUE(pane->isEnabled());
}

} // namespace

namespace {

QPoint PaneCellPoint(CCkKjView* pane, int row, int column)
{
    const QRect box = pane->GetCellRect(row, column, kText);
    return QPoint(box.center().x(), box.center().y())
           - QPoint(pane->horizontalScrollBar()->value(), pane->GetFirstVisibleRow());
}

void ClickPane(CCkKjView* pane, int row, int column)
{
    const QPoint point = PaneCellPoint(pane, row, column);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), pane->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &event);
    }
}

// Wherever the voucher's cursor stands, the split line reads the sum of its attached lines:
// key by key, after the edit, after an undo in the pane, and as the save stores it.
TEST_F(CkVoucherPaneTest, TheLineReadsItsAttachedSumWhereverTheVoucherCursorStands)
{
    PromptScript prompts;
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    typeSplitVoucher(view, pane);
    ASSERT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
    const struct {
        int where;           // the voucher cell the cursor stands on
        const char* typed;   // the second attached amount typed over
        const char* line;    // what the line then reads
    } cases[] = {
        {VC_SUMMARY, "65", "95"},
        {VC_SUBJECT, "5", "35"},
        {VC_CREDIT, "170", "200"},
        {VC_DEBIT, "70", "100"},
        {VC_SUMMARY, "60", "90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        go(view, 0, c.where);
        ASSERT_EQ(pane->GetTextRowCount(), 2);
        typePane(pane, 1, CCkDoc::AC_AMOUNT, QString::fromLatin1(c.typed));
        EXPECT_EQ(cell(view, 0, VC_DEBIT), QString::fromLatin1(c.line));
        EXPECT_EQ(cell(view, 0, VC_CREDIT), QString());
        EXPECT_EQ(view->GetCurrentColumn(), view->ColumnOf(c.where));
    }
    // A key typed reaches the line before the edit is finished; an undo in the pane takes
    // the line back with it.
    go(view, 0, VC_SUMMARY);
    const int amount = doc.FindAttachedColumn(CCkDoc::AC_AMOUNT);
    pane->SetCurrentCell(1, amount, 0, kText);
    pane->ReloadCurrentCell();
    pane->InsertTypedText(u"1"_s);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"160"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"190"_s);
    pane->OnCmdMsg(ID_GRID_UNDO, nullptr);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"60"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"90"_s);
    pane->OnCmdMsg(ID_GRID_REDO, nullptr);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"190"_s);
    pane->OnCmdMsg(ID_GRID_UNDO, nullptr);

    // Saved as shown: the line of 90 against the credit of 100 is stored and named unequal.
    ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    EXPECT_TRUE(prompts.messages().join(u'|').contains(u"借-贷=-10.00"_s)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(Column(db(), u"Select KNO&':'&F&':'&MY From P0 Order By KNO"_s),
              (QStringList{u"1001:-1:100"_s, u"1802:1:90"_s}));
    EXPECT_EQ(Column(db(), u"Select KNO1&':'&MY From PM Order By RN"_s), (QStringList{u"20101:30"_s, u"20102:60"_s}));
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"90"_s);
}

// An attached amount entered by Tab or by an arrow is taken whole: 705 typed over 70 makes
// the line 30 + 705, never 30 + 70570; Esc gives back the 70 and the line its 100.
TEST_F(CkVoucherPaneTest, AnAmountEnteredByAKeyIsReplacedByWhatIsTypedAndEscGivesItBack)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    typeSplitVoucher(view, pane);
    ASSERT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
    // Room for its lines, as the window gives it: a pane without a line shown takes no key.
    pane->resize(900, 300);
    ASSERT_GE(pane->GetRowsPerPage(false), 2);
    go(view, 0, VC_SUMMARY);
    ASSERT_TRUE(pane->isEnabled());
    ASSERT_EQ(pane->GetTextRowCount(), 2);
    const int amount = doc.FindAttachedColumn(CCkDoc::AC_AMOUNT);
    ASSERT_GT(amount, 0);
    const struct {
        const char* what;
        int fromRow, fromColumn;
        Qt::Key key;
    } roads[] = {{"Tab", 1, amount - 1, Qt::Key_Tab}, {"Down", 0, amount, Qt::Key_Down}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        pane->SetCurrentCell(road.fromRow, road.fromColumn, 0, kText);
        PressUserKey(pane, road.key);
        ASSERT_EQ(pane->GetCurrentRow(), 1);
        ASSERT_EQ(pane->GetCurrentColumn(), amount);
        for (const QChar digit : u"705"_s)
            PressUserKey(pane, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier, QString(digit));
        EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"705"_s);
        EXPECT_EQ(cell(view, 0, VC_DEBIT), u"735"_s);
        PressUserKey(pane, Qt::Key_Escape);
        EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"70"_s);
        EXPECT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
    }
}

// A typed code that is no project or unit is never stored as another: the picker opens at
// the nearest code with nothing chosen, OK takes nothing, Esc leaves the code as typed (blue,
// and the save refuses naming it as typed). A click into a filled code cell takes it whole.
TEST_F(CkVoucherPaneTest, ATypedCodeThatIsNoneIsNeverTakenForAnother)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    type(view, 0, VC_SUBJECT, u"1801"_s);  // first project (category 1) and unit
    go(view, 0, VC_DEBIT);
    typePane(pane, 0, CCkDoc::AC_FIRST, u"0109"_s);
    typePane(pane, 0, CCkDoc::AC_UNIT, u"0009"_s);
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"10"_s);
    const int first = doc.FindAttachedColumn(CCkDoc::AC_FIRST), unit = doc.FindAttachedColumn(CCkDoc::AC_UNIT);
    const struct {
        int column;
        unsigned dialog;
        const char* nearest;  // the current row of the picker
        const char* stored;   // the line's code after the picker
    } pickers[] = {{first, 955u, "0101", "10109"}, {unit, 957u, "0001", "0009"}};
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.dialog);
        pane->SetCurrentCell(0, p.column, 0, kText);
        for (int press : {IDOK, IDCANCEL}) {
            VkModalScript modal;
            QString current;
            qsizetype chosen = -1;
            bool stayed = false;
            modal.then([&](CVkDlg& d) {
                VkListWindow* list = nullptr;
                if (auto* projects = dynamic_cast<CCkKmListDlg*>(&d))
                    list = &projects->GetCodeList();
                else if (auto* units = dynamic_cast<CCkDwListDlg*>(&d))
                    list = units->GetList();
                ASSERT_TRUE(list);
                chosen = list->GetSelectedItems().size();
                current = list->GetItemText(list->GetFocusedItem(), 0);
                // Enter with nothing chosen takes nothing: the picker stays.
                d.SendCommand(press);
                stayed = d.isVisible();
                if (stayed)
                    d.SendCommand(IDCANCEL);
            });
            EXPECT_EQ(pane->OnEnterKey(), 1);
            ASSERT_EQ(modal.shown().size(), 1u);
            EXPECT_EQ(modal.shown()[0].templateId, p.dialog);
            EXPECT_EQ(chosen, 0);
            EXPECT_EQ(current, QString::fromLatin1(p.nearest));
            EXPECT_EQ(stayed, press == IDOK);
            const CCkPm& line = doc.m_attached[doc.GetAttachedIndex(0)];
            EXPECT_EQ(p.column == first ? line.KNOx[0] : line.DW, QString::fromLatin1(p.stored));
            EXPECT_EQ(pane->GetFieldColor(p.column, 0, kText), COLORREF(0x00FF0000));
        }
    }
    // Left so, the save refuses and names the codes as they were typed.
    PromptScript prompts;
    EXPECT_FALSE(doc.SaveData(false));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(u"项目“0109”不存在或不是最低级，单位“0009”不存在"_s))
        << prompts.messages()[0].toStdString();
    EXPECT_EQ(Column(db(), u"Select Count(*) From PM"_s), QStringList{u"0"_s});

    // A click into the filled project cell takes its code whole: 0101 typed replaces 0109.
    pane->setFocus();
    ClickPane(pane, 0, first);
    EXPECT_EQ(pane->GetCurrentColumn(), first);
    EXPECT_EQ(pane->GetAnchorCaret(), 0);
    EXPECT_EQ(pane->GetCaretIndex(), 4);
    for (const QChar key : u"0101"_s)
        pane->InsertTypedText(QString(key));
    EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_FIRST), u"0101"_s);
    // A click into an amount just puts the caret there.
    ClickPane(pane, 0, doc.FindAttachedColumn(CCkDoc::AC_AMOUNT));
    EXPECT_EQ(pane->GetAnchorCaret(), pane->GetCaretIndex());
}

// 删除 over the whole row of a split line takes the line, its amount and its attached lines
// away in one step; one undo brings all of them back.
TEST_F(CkVoucherPaneTest, DeletingASplitLineTakesItsAttachedLinesInOneStep)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    typeSplitVoucher(view, pane);
    const auto attached = [&] {
        QStringList out;
        for (const CCkPm& line : doc.m_attached)
            if (line.KNO == u"1802"_s && line.MY != 0)
                out << line.KNOx[1] + u':' + QString::number(line.MY);
        return out.join(u' ');
    };
    ASSERT_EQ(attached(), u"20101:30 20102:70"_s);
    // The first row selected whole, as a click on its row header selects it.
    view->SetCurrentCell(0, view->GetTextColumnCount() - 1, 0, kText);
    view->m_bExtend = 1;
    view->SetCurrentCell(0, 0, 0, kText);
    view->m_bExtend = 0;
    ASSERT_TRUE(view->OnCmdMsg(ID_GRID_DELETE, nullptr));
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), u"1001"_s);
    EXPECT_EQ(cell(view, 0, VC_CREDIT), u"100"_s);
    EXPECT_EQ(attached(), QString());
    EXPECT_FALSE(doc.GetRowCount() > 1 && cell(view, 1, VC_SUBJECT) == u"1802"_s);

    view->OnCmdMsg(ID_GRID_UNDO, nullptr);
    EXPECT_EQ(cell(view, 0, VC_SUBJECT), u"1802"_s);
    EXPECT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
    EXPECT_EQ(cell(view, 1, VC_SUBJECT), u"1001"_s);
    EXPECT_EQ(attached(), u"20101:30 20102:70"_s);
    go(view, 0, VC_SUMMARY);
    EXPECT_EQ(pane->GetTextRowCount(), 2);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"70"_s);
}

// An attached amount typed over in the pane is a step of the voucher's own history: its undo
// gives back the screen before it whole, the line's sum with the attached lines, and the
// step before that its own screen; redo gives them again.
TEST_F(CkVoucherPaneTest, TheVouchersUndoGivesBackTheAttachedLinesWithTheirSum)
{
    PromptScript prompts;
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    typeSplitVoucher(view, pane);
    ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    const auto screen = [&] {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << cell(view, r, VC_SUMMARY) + u'|' + cell(view, r, VC_SUBJECT) + u'|' + cell(view, r, VC_DEBIT) +
                       u'|' + cell(view, r, VC_CREDIT);
        for (const CCkPm& line : doc.m_attached)
            if (line.KNO == u"1802"_s)
                out << line.KNOx[1] + u':' + QString::number(line.MY);
        return out;
    };
    const QStringList saved = screen();
    go(view, 0, VC_SUMMARY);
    view->ReloadCurrentCell();
    view->InsertTypedText(u"改"_s);
    const QStringList typed = screen();
    ASSERT_NE(typed, saved);
    // The voucher's cursor stays on the summary while the pane's first amount becomes 35.
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"35"_s);
    ASSERT_EQ(cell(view, 0, VC_DEBIT), u"105"_s);
    const QStringList edited = screen();
    const struct {
        int command;
        QStringList expected;
        const char* name;
    } steps[] = {{ID_GRID_UNDO, typed, "undo the attached edit"},
                 {ID_GRID_UNDO, saved, "undo the summary"},
                 {ID_GRID_REDO, typed, "redo the summary"},
                 {ID_GRID_REDO, edited, "redo the attached edit"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        view->OnCmdMsg(step.command, nullptr);
        EXPECT_EQ(screen(), step.expected);
    }
    ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(Column(db(), u"Select KNO&':'&F&':'&MY From P0 Where KNO='1802'"_s), QStringList{u"1802:1:105"_s});
}

} // namespace

namespace {

// 文件→新建 in the voucher window, from either pane, closes the voucher and opens a new one.
TEST_F(CkVoucherPaneTest, FileNewFromEitherPaneOpensANewVoucher)
{
    for (bool fromPane : {false, true}) {
        SCOPED_TRACE(fromPane);
        CCkView* view = open();
        ASSERT_TRUE(view);
        QPointer<CVkDoc> doc = &docOf(view);
        auto* frame = dynamic_cast<CCkpzChild*>(doc->GetFrame());
        ASSERT_TRUE(frame);
        type(view, 0, VC_SUBJECT, u"1802"_s);
        go(view, 0, VC_DEBIT);
        if (fromPane)
            frame->ActivateNextPane(false);
        ASSERT_EQ(frame->GetActivePane() == view->GetPane(), fromPane);
        PromptScript prompts;
        prompts.answer(IDNO);  // the unsaved line is not kept
        CCmdUI ui(ID_GRID_FILE_NEW);
        frame->OnCmdMsg(ID_GRID_FILE_NEW, &ui);
        EXPECT_TRUE(ui.m_bEnabled);
        frame->OnCmdMsg(ID_GRID_FILE_NEW, nullptr);
        QCoreApplication::processEvents();
        int vouchers = 0;
        for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
            if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument() != doc.data()
                                                             && dynamic_cast<CCkDoc*>(f->GetDocument()))
                ++vouchers;
        EXPECT_EQ(vouchers, 1) << prompts.messages().join(u'|').toStdString();
        for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
            if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

} // namespace

namespace {

// A click as the user makes it, on a cell of a grid's viewport.
void ClickCell(CVkFormView* grid, int row, int column)
{
    const QPoint at = grid->GetCellRect(row, column, kText).center()
                      - QPoint(grid->horizontalScrollBar()->value(), grid->GetFirstVisibleRow());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), grid->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    }
}

// Attached lines typed while their line has no side yet (no code given, so their sum is 0 and
// decides none) stay the line's when the voucher's amount cell is clicked: they take the side
// of the cell, the pane still shows them and the save names them.
TEST_F(CkVoucherPaneTest, LinesTypedBeforeTheSideIsKnownStayWhenTheAmountCellIsClicked)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    type(view, 0, VC_SUBJECT, u"1801"_s);
    go(view, 0, VC_SUMMARY);
    typePane(pane, 0, CCkDoc::AC_AMOUNT, u"710"_s);
    typePane(pane, 1, CCkDoc::AC_AMOUNT, u"90"_s);
    ASSERT_EQ(doc.m_nSide, 0);
    ASSERT_EQ(pane->GetTextRowCount(), 2);

    ClickCell(view, 0, view->ColumnOf(VC_DEBIT));
    ASSERT_EQ(view->GetCurrentColumn(), view->ColumnOf(VC_DEBIT));
    EXPECT_EQ(doc.m_nSide, 1);
    EXPECT_EQ(pane->GetTextRowCount(), 2);
    EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"710"_s);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"90"_s);
    int unsided = 0;
    for (const CCkPm& line : doc.m_attached)
        unsided += line.KNO == u"1801"_s && line.F == 0;
    EXPECT_EQ(unsided, 0);
    // Back on the summary and on the debit again: still the same two lines.
    ClickCell(view, 0, view->ColumnOf(VC_SUMMARY));
    ClickCell(view, 0, view->ColumnOf(VC_DEBIT));
    EXPECT_EQ(pane->GetTextRowCount(), 2);
    EXPECT_EQ(paneCell(pane, 1, CCkDoc::AC_AMOUNT), u"90"_s);

    // The save refuses them by name rather than dropping them.
    PromptScript prompts;
    doc.m_current.T = u"20070115"_s;
    EXPECT_FALSE(doc.SaveData(false));
    EXPECT_TRUE(prompts.messages().join(u'|').contains(u"1801"_s)) << prompts.messages().join(u'|').toStdString();
}

// An attached amount typed over by keys is one edit: one Ctrl+Z gives back the amount as it
// was and the line's sum with it, whether the cell was left first or not; Ctrl+Y gives the
// edit again.
TEST_F(CkVoucherPaneTest, OneUndoTakesBackAWholeEditOfAnAttachedAmount)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    doc.m_current.T = u"20070115"_s;
    typeSplitVoucher(view, pane);
    pane->resize(900, 300);
    go(view, 0, VC_SUMMARY);
    ASSERT_EQ(pane->GetTextRowCount(), 2);
    ASSERT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
    const int amount = doc.FindAttachedColumn(CCkDoc::AC_AMOUNT);
    ASSERT_GT(amount, 0);
    for (const bool leaveFirst : {true, false}) {
        SCOPED_TRACE(leaveFirst ? "the cell left by Tab" : "Ctrl+Z in the cell");
        pane->SetCurrentCell(0, amount - 1, 0, kText);
        PressUserKey(pane, Qt::Key_Tab);
        ASSERT_EQ(pane->GetCurrentColumn(), amount);
        for (const QChar digit : u"35"_s)
            PressUserKey(pane, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier, QString(digit));
        ASSERT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"35"_s);
        ASSERT_EQ(cell(view, 0, VC_DEBIT), u"105"_s);
        if (leaveFirst)
            PressUserKey(pane, Qt::Key_Tab);
        PressUserKey(pane, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"30"_s);
        EXPECT_EQ(cell(view, 0, VC_DEBIT), u"100"_s);
        PressUserKey(pane, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"35"_s);
        EXPECT_EQ(cell(view, 0, VC_DEBIT), u"105"_s);
        PressUserKey(pane, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(paneCell(pane, 0, CCkDoc::AC_AMOUNT), u"30"_s);
    }
}

// Each project column of the pane is headed with its category's name, so that two projects
// of a line can be told apart.
TEST_F(CkVoucherPaneTest, EachProjectColumnIsHeadedWithItsCategorysName)
{
    CCkView* view = open();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    CCkKjView* pane = view->GetPane();
    ASSERT_TRUE(pane);
    ExecAll(db(), {"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,1,'工程项目','0')",
                   "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,2,'合同','0')"});
    type(view, 0, VC_SUBJECT, u"1803"_s);
    go(view, 0, VC_DEBIT);
    ASSERT_EQ(doc.m_subject.Text(CZwSubt::K0).trimmed(), u"1"_s);
    ASSERT_EQ(doc.m_subject.Text(CZwSubt::K1).trimmed(), u"2"_s);
    const int first = doc.FindAttachedColumn(CCkDoc::AC_FIRST), second = doc.FindAttachedColumn(CCkDoc::AC_SECOND);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const auto heading = [&](int column) {
        for (const CFormTopWord& block : pane->GetTemplateSource()->m_topWords)
            if (block.nCol1 == column + 1 && block.nCol2 == column + 1)
                return block.sWords;
        return QString();
    };
    EXPECT_EQ(heading(first), u"工程项目"_s);
    EXPECT_EQ(heading(second), u"合同"_s);
    EXPECT_EQ(pane->CellCaption(0, first, kText), u"工程项目"_s);
    EXPECT_EQ(pane->CellCaption(0, second, kText), u"合同"_s);
}

// The road of a new user typing a quantity voucher: a line with a quantity and no amount is
// stored as the window shows it between the others, and so is a stored line whose amount
// Delete took away. After each save the window shows what the file holds and closes without
// a question.
TEST_F(CkVoucherPaneTest, AQuantityLineWithoutAnAmountIsStoredAsShown)
{
    CCkView* view = openAsPreparer();
    ASSERT_TRUE(view);
    view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view);
    QString key;
    {
        PromptScript prompts;
        PressKeys(view, u"入库{Tab}1405{Tab}{Tab}5{Tab}{Tab}100{Enter}"
                        u"入库{Tab}1406{Tab}{Tab}5{Tab}{Tab}{Tab}{Tab}"
                        u"付款{Tab}1001{Tab}{Tab}{Tab}{Tab}{Tab}100{Enter}{Ctrl+S}"_s);
        QCoreApplication::processEvents();
        CCkDoc& doc = docOf(view);
        key = doc.m_loaded.TT + u'_' + doc.m_loaded.CER;
        ASSERT_EQ(doc.m_bOpen, 1) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(doc.OutputLines().contains(u"有效记录：3行"_s)) << doc.OutputLines().join(u'|').toStdString();
    }
    const QStringList typed{u"入库|1405|5|100|0"_s, u"入库|1406|5|0|0"_s, u"付款|1001|0|0|100"_s};
    EXPECT_EQ(linesShown(view), typed);
    EXPECT_EQ(p0(key), (QStringList{u"1405|1|100|5"_s, u"1406|1|0|5"_s, u"1001|-1|100|0"_s}));
    EXPECT_EQ(closeAsked(view), QStringList());
    // Opened again: the same lines; Delete on the first line's amount, taken whole as the keys
    // reach it, and the save keeps the line with its quantity.
    view = openStored(key);
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    EXPECT_EQ(linesShown(view), typed);
    view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
    {
        PromptScript prompts;
        PressKeys(view, u"{Tab}{Tab}{Tab}{Tab}{Tab}{Delete}{Enter}{Ctrl+S}"_s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompts.messages().join(u'|').contains(u"借贷不平：借-贷=-100.00"_s))
            << prompts.messages().join(u'|').toStdString();
    }
    const QStringList left{u"入库|1405|5|0|0"_s, u"入库|1406|5|0|0"_s, u"付款|1001|0|0|100"_s};
    EXPECT_EQ(linesShown(view), left);
    EXPECT_EQ(cell(view, 0, VC_PRICE), QString());  // the unit price went with the amount
    EXPECT_EQ(p0(key), (QStringList{u"1405|1|0|5"_s, u"1406|1|0|5"_s, u"1001|-1|100|0"_s}));
    EXPECT_EQ(closeAsked(view), QStringList());
    view = openStored(key);
    ASSERT_TRUE(view);
    EXPECT_EQ(linesShown(view), left);
}

// Closing asks only about what a save would store: a new voucher whose date alone changed
// closes without a question; a stored one whose attached line alone changed asks.
TEST_F(CkVoucherPaneTest, ClosingAsksOnlyAboutWhatASaveWouldStore)
{
    CCkView* view = openAsPreparer();
    ASSERT_TRUE(view);
    CCkDoc& doc = docOf(view);
    int row = -1, position = -1, side = -1;
    ASSERT_TRUE(doc.FindNoteField(u"制证日"_s, row, position, side));
    view->setFocus();
    view->SetCurrentCell(row, position, 0, side ? kFoot : kHead);
    view->TakeCellWhole();
    PressKeys(view, u"28{Tab}"_s);
    ASSERT_EQ(doc.m_current.T.right(2), u"28"_s);
    {
        PromptScript closing;
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_TRUE(closing.messages().isEmpty()) << closing.messages().join(u'|').toStdString();
    }
    // A stored split voucher; its attached line's project retyped, nothing else.
    view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
    typeSplitVoucher(view, view->GetPane());
    {
        PromptScript prompts;
        ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    }
    const QString key = doc.m_loaded.TT + u'_' + doc.m_loaded.CER;
    doc.OnCloseDocument();
    QCoreApplication::processEvents();
    view = openStored(key);
    ASSERT_TRUE(view);
    go(view, 0, VC_DEBIT);
    CCkKjView* pane = view->GetPane();
    pane->setFocus();
    pane->SetCurrentCell(0, docOf(view).FindAttachedColumn(CCkDoc::AC_SECOND), 0, kText);
    pane->TakeCellWhole();
    PressKeys(pane, u"0102{Enter}"_s);
    pane->SetCurrentCell(1, docOf(view).FindAttachedColumn(CCkDoc::AC_SECOND), 0, kText);
    pane->TakeCellWhole();
    PressKeys(pane, u"0101{Enter}"_s);
    ASSERT_EQ(linesShown(view), (QStringList{u"|1802|0|100|0"_s, u"|1001|0|0|100"_s}));
    PromptScript closing;
    closing.answer(IDCANCEL);
    EXPECT_FALSE(docOf(view).SaveModified());
    EXPECT_EQ(closing.messages(), QStringList{u"当前文档已发生了变化，存盘吗？"_s});
}

} // namespace
