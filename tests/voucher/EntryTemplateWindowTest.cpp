// 分录模板... in the program's own voucher window (the split-accounting view): the template's
// lines come in with their subject names, keep them through Ctrl+S and reopening, and the
// command says why it does nothing where it can put no line.
#include "VoucherTestSupport.h"

#include "app/VkMainFrm.h"
#include "support/PaintedVoucherView.h"
#include "support/VoucherDocSupport.h"
#include "ui/VkDlg.h"
#include "voucher/MenuCommand.h"
#include "voucher/ZwCerView.h"

#include <QMdiArea>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs against a real main frame with painted voucher views. SetUp() stores template 1 with one
// debit and one credit line of 100 each, so a voucher filled from it balances and can be saved.
class EntryTemplateWindowTest : public VoucherLogTest {
public:
    void SetUp() override
    {
        VoucherLogTest::SetUp();
        // Has to come before any voucher is opened, because the helpers below hand out the windows
        // as PaintedCkView, whose painted text the tests read.
        RegisterPaintedVoucherView();
        app.GetYearFile().m_strRights = u"0101011401160117011801210122"_s;
        app.GetYearFile().SetOperatorName(u"操作员201"_s);
        exec(u"Insert Into AUTDIR(N,NA,bz) Values(1,'收到货款模板',3)"_s);
        // The summary is stored with its double quotes, since MRY holds an expression and not the
        // finished text.
        exec(u"Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'\"收到货款\"','1001',1,'100','')"_s);
        exec(u"Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,2,'\"收到货款\"','5101',-1,'100','')"_s);
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        frame->resize(1200, 800);
        frame->show();
        QApplication::setActiveWindow(frame);
    }
    void TearDown() override
    {
        {
            // Closing a window may bring up a message; the PromptScript takes it, so that the
            // teardown does not wait for a user. The windows go before the base fixture takes its
            // own setup down.
            PromptScript prompts;
            frame->GetMdiArea()->closeAllSubWindows();
            Settle();
        }
        VoucherLogTest::TearDown();
    }

    PaintedCkView* newVoucher() { return OpenPaintedVoucher(app); }
    // The key is the voucher's TT and CER joined by an underscore, such as 01_0001.
    PaintedCkView* openVoucher(const QString& key) { return OpenPaintedVoucher(app, key); }
    // 分录模板... from the view's context menu (a VkModalScript answers its dialogs); the
    // messages it showed.
    QStringList runTemplate(PaintedCkView* view)
    {
        QAction* command = FindMenuCommand(view->PrepareContextMenu(), ID_CER_ENTRY_TEMPLATE);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // the null check before trigger() is therefore still needed. Qt ignores trigger() on a
        // disabled action, so this line also tells that case from a command that ran silently.
        EXPECT_TRUE(command && command->isEnabled());
        PromptScript prompts;
        if (command)
            command->trigger();
        Settle();
        return prompts.messages();
    }
    static QString cell(CVkzwpzView* view, int row, int code)
    {
        const int column = view->ColumnOf(code);
        return column < 0 ? u"<none>"_s : view->GetVoucherDoc()->GetCell(row, column);
    }
    // The lines as "subject name debit credit", and whether the names are painted.
    static QStringList lines(PaintedCkView* view)
    {
        QStringList out;
        CVkzwpzDoc& doc = *view->GetVoucherDoc();
        for (int r = 0; r < doc.GetRowCount(); ++r)
            if (!cell(view, r, VC_SUBJECT).isEmpty())
                out << QStringList{cell(view, r, VC_SUBJECT), cell(view, r, VC_SUBJECT_NAME), cell(view, r, VC_DEBIT),
                                   cell(view, r, VC_CREDIT)}
                           .join(u'|');
        // A name can be in the cell and still not be drawn. Each missing one adds an entry to the
        // result, so a single comparison with kTemplateLines checks both cells and painting.
        const QStringList painted = view->paintLines();
        for (const QString& name : {u"现金"_s, u"主营业务收入"_s})
            if (!painted.contains(name))
                out << name + u" not painted"_s;
        return out;
    }

    CVkMainFrm* frame = nullptr;
};

// Direction 1 fills the debit column and -1 the credit column; the other one stays empty, hence
// the bar at the end of the first line and the double bar in the second.
const QStringList kTemplateLines{u"1001|现金|100|"_s, u"5101|主营业务收入||100"_s};

TEST_F(EntryTemplateWindowTest, TemplateLinesCarryTheirNamesAfterInsertAndAfterSave)
{
    PaintedCkView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = *view->GetVoucherDoc();
    // The command inserts before the cursor's entry line, so the cursor has to be on one first; a
    // new voucher starts on the voucher number, where the command refuses.
    view->SetCurrentCell(0, 0, 0, kText);
    VkModalScript script;
    ScriptFirstTemplateRun(script);
    EXPECT_EQ(runTemplate(view), QStringList());
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(lines(view), kTemplateLines);
    // The voucher takes over bz from the template, which SetUp() stored as 3.
    EXPECT_EQ(doc.m_current.bz, u"3"_s);

    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(frame, view);
        // value() gives an empty text when there is no output at all, so the check fails with the
        // collected messages and does not index outside the list.
        ASSERT_EQ(doc.OutputLines().value(doc.OutputLines().size() - 1), u"存盘成功！"_s)
            << (doc.OutputLines() + prompts.messages()).join(u'|').toStdString();
    }
    EXPECT_EQ(lines(view), kTemplateLines);
    // The key is put together while the document is still open, since it is needed after the close
    // to find the saved voucher again.
    const QString key = doc.m_current.TT + u'_' + doc.m_current.CER;
    doc.OnCloseDocument();
    Settle();
    PaintedCkView* reopened = openVoucher(key);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(lines(reopened), kTemplateLines);
}

// Where the command can put no line it says why, shows no dialog and leaves the voucher as it is.
TEST_F(EntryTemplateWindowTest, WhereNoLineCanGoTheCommandSaysWhy)
{
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    // Operator 202 reviews the voucher and 201 logs in again, so the cases run as 201 and a
    // voucher made by 202 counts as someone else's.
    login(u"202"_s);
    QString refusal;
    ASSERT_TRUE(CZwCerDir::Review(refusal, u"01"_s, u"0001"_s, db())) << refusal.toStdString();
    login(u"201"_s);
    const struct {
        const char* what;
        // A function and not a ready view: each voucher is set up and opened only when its turn
        // comes in the loop.
        std::function<PaintedCkView*()> open;
        QString message;
    } cases[] = {
        {"a reviewed voucher", [&] { return openVoucher(u"01_0001"_s); },
         u"此凭证已被复核登账，不能修改！\n若要修改，请先取消复核。"_s},
        {"another operator's voucher",
         [&] {
             exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070116','0002','202','',0,'0','0','01','0')"_s);
             return openVoucher(u"01_0002"_s);
         },
         u"此凭证由操作员202(202)制作，只有制作员本人才能修改！"_s},
        {"the cursor on the voucher number", [&] { return newVoucher(); },
         u"请先把光标移到凭证的分录行上，分录模板的分录放在光标所在行之前！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintedCkView* view = c.open();
        ASSERT_TRUE(view);
        // A copy by value, so later changes to the document's rows do not reach it and the
        // comparison below is a real one.
        const QList<QStringList> before = view->GetVoucherDoc()->m_rows;
        // The script has no steps; it is there to count dialogs, and shown() has to stay at 0.
        VkModalScript script;
        EXPECT_EQ(runTemplate(view), QStringList{c.message});
        EXPECT_EQ(script.shown().size(), 0u);
        EXPECT_EQ(view->GetVoucherDoc()->m_rows, before);
        view->GetVoucherDoc()->OnCloseDocument();
        Settle();
    }
}

} // namespace
