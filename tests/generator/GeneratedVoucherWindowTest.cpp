// The voucher generator driven through the voucher window as an operator uses it, on the
// fixture pair: a new voucher, 凭证生成器... from its context menu, the document picked in the
// document directory, the lines shown with their subjects and names, Ctrl+S, the voucher
// deleted in the voucher directory, and the same voucher generated again.
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "generator/GdDirDlg.h"
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/PaintedVoucherView.h"
#include "ui/VkDlg.h"
#include "voucher/MenuCommand.h"
#include "voucher/ZwCerDirDlg.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

#include <QComboBox>
#include <QDate>
#include <QMdiSubWindow>

using namespace Qt::StringLiterals;

namespace {

class GeneratedVoucherWindowTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        for (CVkDataType* module : app.GetModules())
            module->CreateTables(ledger());
        startLog();
        RegisterPaintedVoucherView();
        // The payable side of a purchase, as an operator adds it in 数据关联.
        CPzMaker maker;
        maker.Load(ledger());
        ASSERT_TRUE(maker.InsertLink(0, 6, {u"2121"_s, QString(), QString(), {}, {}, {}}));
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        frame->resize(1200, 800);
        frame->show();
        QApplication::setActiveWindow(frame);
        inv.Open(inventoryPath, true);
    }
    void TearDown() override
    {
        inv.Close();
        {
            PromptScript prompts;
            frame->GetMdiArea()->closeAllSubWindows();
            Settle();
        }
        InventoryFixture::TearDown();
    }

    // 记账凭证 opened new; the keyboard in its first line.
    PaintedCkView* newVoucher()
    {
        PaintedCkView* view = OpenPaintedVoucher(app);
        if (view)
            view->SetCurrentCell(0, 0, 0, kText);
        return view;
    }
    // 凭证生成器... from the view's context menu, document 000001 picked in the purchase
    // directory after turning its month to 一月; the month it opened on is kept.
    void generate(PaintedCkView* view, int& shownMonth, QStringList& messages)
    {
        QAction* command = FindMenuCommand(view->PrepareContextMenu(), ID_CER_GENERATOR);
        ASSERT_TRUE(command && command->isEnabled());
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            auto& directory = static_cast<CGdDirDlg&>(dialog);
            auto* month = directory.GetDlgItemAs<QComboBox>(1007);
            shownMonth = month->currentIndex();
            month->setCurrentIndex(1);
            emit month->activated(1);
            directory.GetList()->ClearSelection();
            directory.GetList()->SelectItemsByText({u"000001"_s});
            dialog.SendCommand(IDOK);
        });
        PromptScript prompts;
        command->trigger();
        Settle();
        messages = prompts.messages();
        EXPECT_EQ(script.shown().size(), 1u);
    }
    // What the run says of document 000001 (of 2007.01.10) put into a voucher of that date: its
    // month named where it is not the voucher's.
    static QStringList dateNotice(const QString& voucherDate)
    {
        const int month = voucherDate.mid(4, 2).toInt();
        if (month == 1)
            return {};
        const QString dotted = voucherDate.left(4) + u'.' + voucherDate.mid(4, 2) + u'.' + voucherDate.mid(6, 2);
        return {u"凭证日期为%1（%2月），所选单据中“000001”（2007.01.10）不是%2月的。\n"
                u"生成的分录行按凭证日期记入%2月；如应记入单据的月份，请在存盘前改正凭证日期。"_s.arg(dotted)
                    .arg(month)};
    }
    static QString cell(CVkzwpzView* view, int row, int code)
    {
        const int column = view->ColumnOf(code);
        return column < 0 ? u"<none>"_s : view->GetVoucherDoc()->GetCell(row, column);
    }
    // A line of the grid as "subject name debit credit".
    static QString line(CVkzwpzView* view, int row)
    {
        return QStringList{cell(view, row, VC_SUBJECT), cell(view, row, VC_SUBJECT_NAME), cell(view, row, VC_DEBIT),
                           cell(view, row, VC_CREDIT)}
            .join(u' ');
    }
    // Where the inventory file's purchase document 000001 says its voucher is.
    QStringList documentRefs()
    {
        QStringList out = column(inv, u"Select TT+'_'+Cer From GdDir Where Yw='0' And GNo='000001'"_s);
        out << column(inv, u"Select TT+'_'+CER From P3 Where YW='0' And GNO='000001' Order By RN"_s);
        return out;
    }

    CVkMainFrm* frame = nullptr;
    JetDb inv;
};

TEST_F(GeneratedVoucherWindowTest, APurchaseIsGeneratedSavedDeletedAndGeneratedAgainInTheWindows)
{
    EXPECT_EQ(documentRefs(), (QStringList{u"_"_s, u"_"_s}));
    PaintedCkView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = *view->GetVoucherDoc();
    const QString key = doc.m_current.TT + u'_' + doc.m_current.CER;

    int shownMonth = -1;
    QStringList messages;
    generate(view, shownMonth, messages);
    EXPECT_EQ(messages, dateNotice(doc.m_current.T));
    // A first pick starts on the voucher's month: a new voucher's is today's of the open year.
    EXPECT_EQ(shownMonth, QDate::currentDate().month());
    const QStringList generated{u"1243-1 库存商品/粮油 250  "_s.simplified(), u"2121 应付账款  250"_s.simplified()};
    ASSERT_EQ(doc.GetRowCount(), 3);
    EXPECT_EQ(line(view, 0).simplified(), generated[0]);
    EXPECT_EQ(line(view, 1).simplified(), generated[1]);
    EXPECT_EQ(cell(view, 0, VC_SUMMARY), u"购进"_s);
    EXPECT_EQ(cell(view, 1, VC_SUMMARY), u"应付购货款"_s);
    // The names are on screen, not only in the cells.
    const QStringList painted = view->paintLines();
    for (const QString& text : {u"1243-1"_s, u"库存商品/粮油"_s, u"2121"_s, u"应付账款"_s, u"购进"_s})
        EXPECT_TRUE(painted.contains(text)) << text.toStdString() << " not painted: " << painted.join(u'|').toStdString();
    EXPECT_FALSE(doc.m_strGeneratorMark.isEmpty());

    // Ctrl+S in the window stores the voucher and points the document at it.
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(frame, view);
        ASSERT_EQ(doc.OutputLines().value(doc.OutputLines().size() - 1), u"存盘成功！"_s)
            << (doc.OutputLines() + prompts.messages()).join(u'|').toStdString();
    }
    EXPECT_EQ(column(ledger(), u"Select LY From CERDIR Where TT+'_'+CER=?"_s, {key}), QStringList{u"1"_s});
    EXPECT_EQ(documentRefs(), (QStringList{key, key}));
    const QStringList firstLines = dump(ledger(), u"P0"_s);
    EXPECT_EQ(firstLines.size(), 2);
    doc.OnCloseDocument();
    Settle();

    // 记账凭证 opened: in its directory the voucher is chosen and deleted, which frees the document.
    VkModalScript directory;
    directory.then([&](CVkDlg& dialog) {
        auto& vouchers = static_cast<CZwCerDirDlg&>(dialog);
        vouchers.GetList()->ClearSelection();
        vouchers.GetList()->SelectItemsByText({key});
        PromptScript prompts;
        prompts.answer(IDYES);
        vouchers.GetList()->SendCommand(VkCmd::Delete);
        EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
        dialog.SendCommand(IDCANCEL);
    });
    CVkDocTemplate* vouchers = VoucherWindowTemplate(app);
    ASSERT_TRUE(vouchers);
    EXPECT_FALSE(vouchers->OpenEntry(vouchers->m_entries[0], true, true, false));
    EXPECT_EQ(directory.shown().size(), 1u);
    EXPECT_EQ(column(ledger(), u"Select CER From CERDIR"_s), QStringList());
    EXPECT_EQ(documentRefs(), (QStringList{u"_"_s, u"_"_s}));

    // Generated again: the same voucher, and the document points at it again.
    view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& again = *view->GetVoucherDoc();
    generate(view, shownMonth, messages);
    EXPECT_EQ(messages, dateNotice(again.m_current.T));
    EXPECT_EQ(shownMonth, 1) << "the month last used";
    EXPECT_EQ(line(view, 0).simplified(), generated[0]);
    EXPECT_EQ(line(view, 1).simplified(), generated[1]);
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(frame, view);
    }
    EXPECT_EQ(again.m_current.TT + u'_' + again.m_current.CER, key);
    EXPECT_EQ(dump(ledger(), u"P0"_s), firstLines);
    EXPECT_EQ(documentRefs(), (QStringList{key, key}));
}

// An association to a code the voucher's subject column refuses (a level beginning with 0, which
// no subject dialog lets anyone make): the run names the line and why, the voucher stays as it
// was, and nothing is marked as generated.
TEST_F(GeneratedVoucherWindowTest, ALineTheVoucherCannotTakeIsNamedAndNothingIsShownAsGenerated)
{
    ledger().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW) Values('1243-01','旧粮油',2,'1','','','',0,0)"_s,
                     dbFailOnError);
    ledger().Execute(u"Update PzMakerKno Set ZWNO='1243-01' Where ZWNO='1243-1'"_s, dbFailOnError);
    PaintedCkView* view = newVoucher();
    ASSERT_TRUE(view);
    CVkzwpzDoc& doc = *view->GetVoucherDoc();
    const QList<QStringList> before = doc.m_rows;
    int shownMonth = -1;
    QStringList messages;
    generate(view, shownMonth, messages);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], u"下列分录不能放入凭证，凭证没有改动：\n第1条（购进 借 1243-01 250）：“会计科目”栏不接受“1243-01”"_s);
    EXPECT_EQ(doc.m_rows, before);
    EXPECT_TRUE(doc.m_strGeneratorMark.isEmpty());
    EXPECT_TRUE(view->IsCommandAllowed(ID_CER_GENERATOR)) << "the operator may run it again once mended";
}

} // namespace
