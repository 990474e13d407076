// The inventory document directory: picking, filters, the browsing rules, deleting whole
// documents and changing receipt formalities.
#include "generator/FrdDlg.h"
#include "generator/GdDirDlg.h"
#include "platform/Prompt.h"
#include "generator/InvDirTest.h"

#include "support/OtherOperatorLock.h"
#include "support/WidgetEvents.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

// Tests the directory of inventory documents, whose parts lie in three tables: the header in
// GdDir, the lines in P3 and the settlement lines in MoneySheet. The dialog takes a filter list
// and writes it back on OK; its seven places are the current number, month, issuer, keeper,
// partner, receipt switch and voucher switch. Most tests add documents, open the dialog in its
// picking or browsing role, send list commands and compare rows, prompts, tables and log. The
// operator is 201, so documents of 202 stand for someone else's.
class GdDirDlgTest : public InvDirTest {
protected:
    // A document of month 02 issued by 201 with one line; fields overrides its header (and
    // Op1 of its line).
    void addDoc(int type, const QString& number, const QMap<QString, QString>& fields = {})
    {
        // The defaults describe an untouched document: issued by 201 for partner 1, with no
        // voucher and no keeper, which the operator may delete.
        inv.Execute(u"Insert Into GdDir(Yw,GNo,PTT,PT,TT,Cer,T,STT,SCer,ST,DPY,DNo,FNo,Op0,Op1,Op2,Op3,Nt0,Nt1) "
                    "Values(?,?,'02','20070215','','','','','','','','','1','201','','','','','')"_s,
                    {QString::number(type), number}, dbFailOnError);
        inv.Execute(u"Insert Into P3(YW,GNO,PTT,PT,TT,CER,T,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,MyPercent,MYS,"
                    "TAX,RN) Values(?,?,'02','20070215','','','','1','201','','','','01','1-1','',1,1,2,0,0,0,0,1)"_s,
                    {QString::number(type), number}, dbFailOnError);
        // A column name cannot be a bound parameter, so the key goes into the SQL text and must be
        // a column of GdDir; the value is bound.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            inv.Execute(u"Update GdDir Set "_s + it.key() + u"=? Where Yw=? And GNo=?"_s,
                        {it.value(), QString::number(type), number}, dbFailOnError);
        // The keeper is held in both header and lines, so an override has to reach both. Other
        // overrides, PTT for one, change the header alone.
        if (fields.contains(u"Op1"_s))
            inv.Execute(u"Update P3 Set Op1=? Where Yw=? And GNo=?"_s, {fields[u"Op1"_s], QString::number(type), number},
                        dbFailOnError);
    }
    void addPartner(int type, const QString& code, const QString& name)
    {
        inv.Execute(u"Insert Into Frd(CLAS,YW,KNO,NA,ISGOODS,FNO) Values(?,?,?,?,'1','')"_s,
                    {std::int64_t(code.count(u'-') + 1), QString::number(type), code, name}, dbFailOnError);
    }
    // Hides the base function of the same name and fills in this directory's title and number.
    static VkDocEntry entry(bool picking) { return InvDirTest::entry(picking, u"购货单"_s, 653); }
    QStringList headers(int type) { return column(inv, u"Select GNo From GdDir Where Yw=? Order By GNo"_s, {QString::number(type)}); }
    // The SQL must have exactly one parameter, for the number. A query without a row counts as 0.
    int count(const QString& sql, const QString& number)
    {
        return column(inv, sql, {number}).value(0).toInt();
    }
    // Replaces the whole set of computed months; an empty list leaves none.
    void setCostMonths(const QList<int>& months)
    {
        inv.Execute(u"Delete From SysCsTab Where Cs=6"_s, dbFailOnError);
        for (int month : months)
            inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(6,?,'','201')"_s, {std::int64_t(month)},
                        dbFailOnError);
    }
};

TEST_F(GdDirDlgTest, PickingTakesTheSelectedNumbersWithoutVoucherInRowOrder)
{
    // Each type's documents beside the fixture's one; a type-1 document counts as carrying a
    // voucher by its second voucher only.
    addDoc(0, u"000007"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0003"_s}});
    addDoc(0, u"000008"_s);
    addDoc(0, u"000009"_s);
    // Only STT and SCer are filled here. A type 1 document has two vouchers, and this one must be
    // kept back on account of the second.
    addDoc(1, u"000010"_s, {{u"STT"_s, u"02"_s}, {u"SCer"_s, u"0004"_s}});
    addDoc(5, u"000011"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0005"_s}});
    // Has a voucher too, but type 2 does not look at it, so the document is picked all the same.
    addDoc(2, u"000012"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0006"_s}});
    const struct {
        int type;
        QString withVoucher;  // the document whose pick alone keeps the dialog open
        QString picked;
        QString asked;  // the question of the pick of every row, naming what it leaves out
    } cases[] = {
        {0, u"000007"_s, u"000001000008000009"_s,
         u"下列单据已生成凭证，不再生成：\n“000007”（凭证02_0003）\n\n只用其余单据“000001”、“000008”、“000009”生成凭证吗？"_s},
        {1, u"000010"_s, u"000002"_s, u"下列单据已生成凭证，不再生成：\n“000010”（凭证02_0004）\n\n只用其余单据“000002”生成凭证吗？"_s},
        {5, u"000011"_s, u"000006"_s, u"下列单据已生成凭证，不再生成：\n“000011”（凭证02_0005）\n\n只用其余单据“000006”生成凭证吗？"_s},
        {2, QString(), u"000003000012"_s, QString()},  // no voucher column: every selected row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QStringList filters;
        CGdDirDlg dialog(c.type, filters, entry(true), inv);
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            CGdDirList& list = *dialog.GetList();
            // In the picking role the commands that change documents are off, whatever is
            // selected.
            EXPECT_FALSE(list.IsCommandEnabled(VkCmd::Delete));
            EXPECT_FALSE(list.IsCommandEnabled(InvDirCmd::ChangeReceipt));
            if (!c.withVoucher.isEmpty()) {
                PromptScript prompts;
                choose(list, {c.withVoucher});
                d.SendCommand(IDOK);
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(dialog.GetPicked(), QString());
                // The operator learns why the pick stays open.
                EXPECT_EQ(prompts.messages(), QStringList{u"单据：“%1”已生成凭证！"_s.arg(c.withVoucher)});
            }
            PromptScript prompts;
            // The answer is queued for type 2 as well, where no question comes and it stays
            // unused.
            prompts.answer(IDYES);
            list.SendCommand(VkCmd::SelectAll);
            list.SendCommand(VkCmd::Open);  // as a double-click: the dialog's OK
            EXPECT_EQ(prompts.messages(), c.asked.isEmpty() ? QStringList() : QStringList{c.asked});
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The pick is a run of six-digit numbers without separators: 000001000008000009 is three
        // documents in row order.
        EXPECT_EQ(dialog.GetPicked(), c.picked);
        // The list went in empty and comes back with all seven places filled.
        EXPECT_EQ(filters.size(), 7);
        EXPECT_EQ(filters[0], QString());  // the picking role leaves the current number
    }
}

// A pick of documents some of which have their voucher names every one it leaves out, with its
// voucher, and asks before it generates from the rest: 否 keeps the directory open with the
// choice as it was. A pick of none but such documents names them all.
TEST_F(GdDirDlgTest, APickNamesEveryDocumentItLeavesOutBeforeItGeneratesFromTheRest)
{
    // The two vouchers differ in both parts, so the message must pair each number with its own:
    // TT, an underscore and Cer, as in 03_0001.
    addDoc(0, u"000007"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0003"_s}});
    addDoc(0, u"000008"_s, {{u"TT"_s, u"03"_s}, {u"Cer"_s, u"0001"_s}});
    addDoc(0, u"000009"_s);
    const QString asked =
        u"下列单据已生成凭证，不再生成：\n“000007”（凭证02_0003）、“000008”（凭证03_0001）\n\n只用其余单据“000009”生成凭证吗？"_s;
    const struct {
        const char* name;
        QStringList chosen;
        int answer;  // to the question, 0 none asked
        QStringList messages;
        bool closes;
        QString picked;
    } cases[] = {
        {"every one generated", {u"000007"_s, u"000008"_s}, 0, {u"单据：“000007”、“000008”已生成凭证！"_s}, false, QString()},
        {"mixed, 否", {u"000007"_s, u"000008"_s, u"000009"_s}, IDNO, {asked}, false, QString()},
        {"mixed, 是", {u"000007"_s, u"000008"_s, u"000009"_s}, IDYES, {asked}, true, u"000009"_s},
        {"none generated", {u"000009"_s}, 0, {}, true, u"000009"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList filters;
        CGdDirDlg dialog(0, filters, entry(true), inv);
        bool shown = false;
        QStringList stillChosen;
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            CGdDirList& list = *dialog.GetList();
            choose(list, c.chosen);
            PromptScript prompts;
            // A case that expects no question queues no answer, so an unexpected one would not be
            // met with a prepared reply.
            if (c.answer)
                prompts.answer(c.answer);
            d.SendCommand(IDOK);
            EXPECT_EQ(prompts.messages(), c.messages);
            // Nothing left over means that the expected question really was asked.
            EXPECT_EQ(prompts.pending(), 0);
            shown = d.isVisible();
            // Collected after OK, to show whether a pick that was turned down kept the selection.
            for (int row : list.GetSelectedItems())
                stillChosen << list.GetItemText(row, 0);
            // Still open means not picked, so the dialog is cancelled and DoModal returns
            // IDCANCEL.
            if (shown)
                d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), c.closes ? IDOK : IDCANCEL);
        EXPECT_EQ(!shown, c.closes);
        if (!c.closes) {
            EXPECT_EQ(stillChosen, c.chosen);
        } else {
            EXPECT_EQ(dialog.GetPicked(), c.picked);
        }
    }
}

TEST_F(GdDirDlgTest, FiltersNarrowTheList)
{
    addPartner(0, u"1-1"_s, u"甲一"_s);
    // Code 10 begins with the same digit as 1 without lying under it. A bare prefix match for
    // partner 1 would bring in document 000022.
    addPartner(0, u"10"_s, u"十号"_s);
    addPartner(0, u"2"_s, u"二号"_s);
    addDoc(0, u"000021"_s,
           {{u"FNo"_s, u"1-1"_s}, {u"Op0"_s, u"202"_s}, {u"Op1"_s, u"201"_s}, {u"TT"_s, u"02"_s}, {u"Cer"_s, u"0004"_s}});
    addDoc(0, u"000022"_s, {{u"FNo"_s, u"10"_s}, {u"Op1"_s, u"202"_s}});
    addDoc(0, u"000023"_s, {{u"PTT"_s, u"03"_s}, {u"FNo"_s, u"2"_s}, {u"TT"_s, u"03"_s}, {u"Cer"_s, u"0001"_s}});
    // A filter list may be shorter than seven; places that are absent or empty do not filter. The
    // quoted issuer would match everything if it were put into the SQL text, and has to match
    // nothing.
    const struct {
        const char* name;
        QStringList filters;
        QStringList rows;
    } cases[] = {
        {"none", {}, {u"000001"_s, u"000021"_s, u"000022"_s, u"000023"_s}},
        {"month", {u""_s, u"02"_s}, {u"000021"_s, u"000022"_s}},
        {"issuer", {u""_s, u""_s, u"202"_s}, {u"000021"_s}},
        {"keeper", {u""_s, u""_s, u""_s, u"201"_s}, {u"000021"_s}},
        {"partner and its sub-partners", {u""_s, u""_s, u""_s, u""_s, u"1"_s}, {u"000001"_s, u"000021"_s}},
        {"sub-partner", {u""_s, u""_s, u""_s, u""_s, u"1-1"_s}, {u"000021"_s}},
        {"partner gone from Frd", {u""_s, u""_s, u""_s, u""_s, u"9"_s},
         {u"000001"_s, u"000021"_s, u"000022"_s, u"000023"_s}},
        {"received", {u""_s, u""_s, u""_s, u""_s, u""_s, u"1"_s}, {u"000021"_s, u"000022"_s}},
        {"not received, purchases too", {u""_s, u""_s, u""_s, u""_s, u""_s, u"2"_s}, {u"000001"_s, u"000023"_s}},
        {"with voucher", {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"1"_s}, {u"000021"_s, u"000023"_s}},
        {"without voucher", {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"2"_s}, {u"000001"_s, u"000022"_s}},
        {"quoted issuer", {u""_s, u""_s, u"x' Or ''='"_s}, {}},
        {"month and keeper", {u""_s, u"02"_s, u""_s, u"202"_s}, {u"000022"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the dialog takes a list it can change while the cases are constant.
        QStringList filters = c.filters;
        CGdDirDlg dialog(0, filters, entry(false), inv);
        dialog.Create();
        EXPECT_EQ(rows(*dialog.GetList()), c.rows);
    }

    // The filters come back after OK; a partner no longer in Frd is cleared, switches read
    // as "0", "1" or "2".
    QStringList filters{u"000021"_s, u"02"_s, u"202"_s, u"201"_s, u"9"_s, u"1"_s, u"x"_s};
    CGdDirDlg dialog(0, filters, entry(false), inv);
    VkModalScript modal;
    modal.then([&](CVkDlg& d) {
        // Once partner 9 is dropped, month 02, issuer 202, keeper 201 and "received" together
        // leave only 000021.
        EXPECT_EQ(dialog.GetList()->GetSelectedItems(), QList<int>{0});
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1008)->text(), QString());
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Place 4 lost the unknown partner, and "x" in place 6 has become "0", meaning no voucher
    // filter.
    EXPECT_EQ(filters, (QStringList{u"000021"_s, u"02"_s, u"202"_s, u"201"_s, u""_s, u"1"_s, u"0"_s}));
    EXPECT_EQ(dialog.GetList()->m_current.Op0, u"202"_s);
}

TEST_F(GdDirDlgTest, CombosSwitchesAndTheSameVoucherView)
{
    // 000021 and 000024 share voucher 02_0004, while 000025 has 02_0005. Op3 is set on the first
    // and the last, so the view can be seen to go by voucher and not by Op3.
    addDoc(0, u"000021"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0004"_s}, {u"Op3"_s, u"K"_s}, {u"Op1"_s, u"202"_s}});
    addDoc(0, u"000022"_s);
    addDoc(0, u"000024"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0004"_s}});
    addDoc(0, u"000025"_s, {{u"TT"_s, u"02"_s}, {u"Cer"_s, u"0005"_s}, {u"Op3"_s, u"K"_s}});
    QStringList filters;
    CGdDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CGdDirList& list = *dialog.GetList();
    auto* issuer = dialog.GetDlgItemAs<QComboBox>(1010);
    auto* month = dialog.GetDlgItemAs<QComboBox>(1007);
    // Number and name of the inventory file's operators, the supervisor left out.
    QStringList items;
    for (int i = 0; i < issuer->count(); ++i)
        items << issuer->itemText(i);
    EXPECT_EQ(items, (QStringList{u""_s, u"201_张三"_s, u"202_李四"_s}));
    // A blank entry and twelve months, so the index equals the month number and 0 means the whole
    // year.
    EXPECT_EQ(month->count(), 13);
    EXPECT_EQ(month->itemText(2), u"二  月"_s);
    EXPECT_EQ(month->itemText(12), u"十二月"_s);

    month->setCurrentIndex(2);
    // In Qt setCurrentIndex does not emit activated, so the test calls the handler itself.
    dialog.OnCloseUpMonth();
    EXPECT_EQ(rows(list), (QStringList{u"000021"_s, u"000022"_s, u"000024"_s, u"000025"_s}));
    issuer->setCurrentIndex(2);
    dialog.OnCloseUpIssuer();
    // All four February documents were issued by 201, so adding issuer 202 leaves none; the month
    // filter is still in force.
    EXPECT_EQ(rows(list), QStringList());
    issuer->setCurrentIndex(0);
    dialog.OnCloseUpIssuer();

    // The same-voucher view lasts one refresh.
    choose(list, {u"000022"_s});
    EXPECT_FALSE(list.IsCommandEnabled(InvDirCmd::SameVoucher));  // no Op3
    choose(list, {u"000021"_s, u"000025"_s});
    EXPECT_FALSE(list.IsCommandEnabled(InvDirCmd::SameVoucher));  // two rows
    choose(list, {u"000021"_s});
    ASSERT_TRUE(list.IsCommandEnabled(InvDirCmd::SameVoucher));
    list.SendCommand(InvDirCmd::SameVoucher);
    // 000024 belongs here though it has no Op3; the mark is needed only on the row from which the
    // view is opened.
    EXPECT_EQ(rows(list), (QStringList{u"000021"_s, u"000024"_s}));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});

    // The switches pair up, tick their items and drop the same-voucher view.
    list.SendCommand(InvDirCmd::Received);
    // Back to the month's documents with a keeper, which is 000021 alone; 000024 went with the
    // view.
    EXPECT_EQ(rows(list), QStringList{u"000021"_s});
    list.SendCommand(InvDirCmd::NotReceived);
    // Received and NotReceived exclude each other, so turning one on turns the other off.
    EXPECT_FALSE(list.m_bReceived);
    EXPECT_EQ(rows(list), (QStringList{u"000022"_s, u"000024"_s, u"000025"_s}));
    list.SendCommand(InvDirCmd::WithVoucher);
    // The voucher switch adds to the receipt switch: 000022 has no keeper either but drops out for
    // lack of a voucher.
    EXPECT_EQ(rows(list), (QStringList{u"000024"_s, u"000025"_s}));
    // Brings the ticks up to date before the menu's actions are read.
    list.UpdateMenuState();
    QStringList ticked;
    for (QAction* action : list.GetContextMenu()->actions())
        if (action->isChecked())
            ticked << action->text();
    EXPECT_EQ(ticked, (QStringList{u"显示已作会计凭证的单据"_s, u"显示未办理收发手续的单据"_s}));
    // Sending a command a second time turns its switch off, and with both off the four documents
    // of the month return.
    list.SendCommand(InvDirCmd::WithVoucher);
    list.SendCommand(InvDirCmd::NotReceived);
    EXPECT_EQ(rows(list).size(), 4);
    // Cut, copy, paste, new and modify are gone; the receipt command stands where cut stood.
    QList<int> commands;
    for (QAction* action : list.GetContextMenu()->actions())
        commands << action->data().toInt();
    for (int gone : {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::New, VkCmd::Modify})
        EXPECT_FALSE(commands.contains(gone)) << gone;
    EXPECT_TRUE(commands.contains(InvDirCmd::ChangeReceipt));
}

// The month list opened on December drops beside the box, on screen, with every month in view:
// January can be clicked without scrolling.
TEST_F(GdDirDlgTest, TheMonthListDropsOnScreenWithEveryMonthInView)
{
    // Place 1 holds month 12, which opens the box on its last entry.
    QStringList filters{QString(), u"12"_s, QString(), QString(), QString(), u"0"_s, u"0"_s};
    CGdDirDlg dialog(0, filters, entry(true), inv);
    dialog.Create();
    // Create alone is not enough here; the popup needs a visible window to be placed against.
    dialog.show();
    Settle();
    auto* month = dialog.GetDlgItemAs<QComboBox>(1007);
    ASSERT_EQ(month->currentIndex(), 12);
    month->showPopup();
    Settle();
    QAbstractItemView* list = month->view();
    // The view sits inside the popup, so its top-level window is what has a position on the
    // screen.
    QWidget* popup = list->window();
    ASSERT_TRUE(popup->isVisible());
    const QRect screen = popup->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << "the list runs off the screen";
    // Beside the box: at most its edge line shared.
    const QRect box(month->mapToGlobal(QPoint(0, 0)), month->size());
    // QRect::bottom is the last row inside the rectangle, so comparing with >= and <= allows one
    // shared row and no more.
    EXPECT_TRUE(popup->frameGeometry().top() >= box.bottom() || popup->frameGeometry().bottom() <= box.top())
        << "the list lies over the box";
    // Each month in view, on a row with air above and below its characters.
    for (int item = 0; item < month->count(); ++item) {
        // visualRect answers in viewport coordinates, which is why it is checked against the
        // viewport's own rectangle and not the screen.
        const QRect row = list->visualRect(list->model()->index(item, 0));
        EXPECT_TRUE(list->viewport()->rect().contains(row)) << month->itemText(item).toStdString() << " is out of view";
        EXPECT_GE(row.height(), list->fontMetrics().lineSpacing() + 2) << month->itemText(item).toStdString();
    }
    month->hidePopup();
}

TEST_F(GdDirDlgTest, BrowsingThePartnerSetsOrClearsTheFilter)
{
    addPartner(0, u"10"_s, u"十号"_s);
    addDoc(0, u"000022"_s, {{u"FNo"_s, u"10"_s}});
    // The dialog opens already filtered by partner 1, so the first choice replaces a filter and
    // the second clears one.
    QStringList filters{u""_s, u""_s, u""_s, u""_s, u"1"_s};
    CGdDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    EXPECT_EQ(dialog.GetPartnerDisplay(), u"1 供应商甲"_s);
    EXPECT_EQ(rows(*dialog.GetList()), QStringList{u"000001"_s});
    VkModalScript modal;
    // The steps are used in order: the first browser opened picks 10, the second opens all.
    modal.then([](CVkDlg& d) {
        // The cast relies on command 1050 opening a CFrdDlg; a different dialog would make it
        // invalid.
        auto& browser = static_cast<CFrdDlg&>(d);
        browser.GetCodeList().ClearSelection();
        browser.GetCodeList().SelectItemByText(u"10"_s);
        browser.SendCommand(1053);
    });
    modal.then([](CVkDlg& d) { d.SendCommand(1055); });  // 打开全部
    dialog.SendCommand(1050);
    EXPECT_EQ(dialog.GetPartnerDisplay(), u"10 十号"_s);
    EXPECT_EQ(rows(*dialog.GetList()), QStringList{u"000022"_s});
    dialog.SendCommand(1050);
    // An empty choice means every partner, so the display empties and both documents are listed
    // again.
    EXPECT_EQ(dialog.GetPartnerDisplay(), QString());
    EXPECT_EQ(rows(*dialog.GetList()), (QStringList{u"000001"_s, u"000022"_s}));
    ASSERT_EQ(modal.shown().size(), 2u);
    EXPECT_EQ(modal.shown()[0].templateId, 941u);
}

// Deleting and changing the receipt follow different rules. Another issuer or a voucher bars
// deletion alone, while another keeper or Op2 bars both.
TEST_F(GdDirDlgTest, BrowsingRules)
{
    addDoc(0, u"000031"_s, {{u"PTT"_s, u"03"_s}});
    addDoc(0, u"000032"_s, {{u"PTT"_s, u"03"_s}});
    // Option 0 tightens the receipt rule: with it on, Op3 or a cost month not before the filter's
    // bars the change. For month 03, cost months 2 and 4 bar it and month 2 alone does not. With
    // two rows both commands are on even though 000031 alone could not be deleted; the documents
    // are weighed when the command runs.
    const struct {
        const char* name;
        QMap<QString, QString> fields;
        int option0;
        QString month;
        QList<int> costMonths;
        bool two;  // 000031 and 000032 selected
        bool del, receipt, confirming, same;
    } cases[] = {
        {"untouched, own", {}, 0, {}, {}, false, true, true, true, false},
        {"other issuer", {{u"Op0"_s, u"202"_s}}, 0, {}, {}, false, false, true, true, false},
        {"own receipt", {{u"Op1"_s, u"201"_s}}, 0, {}, {}, false, false, true, false, false},
        {"other keeper", {{u"Op1"_s, u"202"_s}}, 0, {}, {}, false, false, false, true, false},
        {"Op2 set", {{u"Op1"_s, u"201"_s}, {u"Op2"_s, u"203"_s}}, 0, {}, {}, false, false, false, true, false},
        {"Op3 with option 0", {{u"Op1"_s, u"201"_s}, {u"Op3"_s, u"K"_s}}, 1, {}, {}, false, false, false, true, true},
        {"Op3, option 0 off", {{u"Op1"_s, u"201"_s}, {u"Op3"_s, u"K"_s}}, 0, {}, {}, false, false, true, false, true},
        {"voucher", {{u"TT"_s, u"03"_s}, {u"Cer"_s, u"0001"_s}}, 0, {}, {}, false, false, true, true, false},
        {"second voucher", {{u"STT"_s, u"03"_s}}, 0, {}, {}, false, false, true, true, false},
        {"cost month at the filter", {}, 0, u"03"_s, {3}, false, false, true, true, false},
        {"cost month after, option 0", {}, 1, u"03"_s, {2, 4}, false, false, false, true, false},
        {"cost month before", {}, 1, u"03"_s, {2}, false, true, true, true, false},
        {"two rows", {{u"Op0"_s, u"202"_s}, {u"Op3"_s, u"K"_s}}, 0, {}, {}, true, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets every field a case may set, so nothing carries over from the case before.
        inv.Execute(u"Update GdDir Set Op0='201',Op1='',Op2='',Op3='',TT='',Cer='',STT='' Where GNo='000031'"_s,
                    dbFailOnError);
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
            inv.Execute(u"Update GdDir Set "_s + it.key() + u"=? Where GNo='000031'"_s, {it.value()}, dbFailOnError);
        // Removed before it is inserted, so there is one row for option 0 and it holds this case's
        // value.
        inv.Execute(u"Delete From SysCsTab Where Cs=1 And CsN=0"_s, dbFailOnError);
        inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(1,0,'',?)"_s, {QString::number(c.option0)},
                    dbFailOnError);
        setCostMonths(c.costMonths);
        QStringList filters{u""_s, c.month};
        CGdDirDlg dialog(0, filters, entry(false), inv);
        dialog.Create();
        CGdDirList& list = *dialog.GetList();
        choose(list, c.two ? QStringList{u"000031"_s, u"000032"_s} : QStringList{u"000031"_s});
        EXPECT_EQ(list.IsCommandEnabled(VkCmd::Delete), c.del);
        EXPECT_EQ(list.IsCommandEnabled(InvDirCmd::ChangeReceipt), c.receipt);
        EXPECT_EQ(list.IsCommandEnabled(InvDirCmd::SameVoucher), c.same);
        // Opening works on a single document, so two selected rows turn it off.
        EXPECT_EQ(list.IsCommandEnabled(VkCmd::Open), !c.two);
        bool confirming = false;
        // Only the out-parameter matters here: true means the change would enter the operator as
        // keeper, false that it would take his own entry back, as for "own receipt".
        list.CanChangeReceipt(u"000031"_s, confirming);
        EXPECT_EQ(confirming, c.confirming);
    }
}

TEST_F(GdDirDlgTest, DeletingListsRefusalsSevenALineAndRemovesWholeDocuments)
{
    // One deletable purchase, settled by a payment line; fifteen issued by someone else.
    addDoc(0, u"000041"_s);
    inv.Execute(u"Insert Into MoneySheet(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3,KNo,PY,PTT,PT,GNo,F,My) "
                "Values('0','02','20070220','000009','1','201','','','','0001','2007','02','20070215','000041',-1,2)"_s,
                dbFailOnError);
    // 42 to 56 makes fifteen numbers, enough for two full lines of seven and a third with one.
    for (int i = 42; i <= 56; ++i)
        addDoc(0, QStringLiteral("0000%1").arg(i), {{u"Op0"_s, u"202"_s}});
    // The month filter keeps the fixture's 000001 out of the list, so selecting all does not touch
    // it.
    QStringList filters{u""_s, u"02"_s};
    CGdDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CGdDirList& list = *dialog.GetList();
    {
        PromptScript no;
        no.answer(IDNO);
        list.SendCommand(VkCmd::SelectAll);
        list.SendCommand(VkCmd::Delete);
        EXPECT_EQ(no.messages(), QStringList{u"真的要删除此单据吗？"_s});
        // 000001, 000041 and the fifteen others: answering 否 deleted nothing.
        EXPECT_EQ(headers(0).size(), 17);
    }
    PromptScript prompts;
    prompts.answer(IDYES);
    list.SendCommand(VkCmd::SelectAll);
    list.SendCommand(VkCmd::Delete);
    // A single question covers the whole selection; the refusals come together at the end, fifteen
    // numbers as 7 + 7 + 1.
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"真的要删除此单据吗？"_s,
                           u"下列单据不能删除：\n"
                           "\n\t  000042  000043  000044  000045  000046  000047  000048"
                           "\n\t  000049  000050  000051  000052  000053  000054  000055"
                           "\n\t  000056"_s}));
    EXPECT_FALSE(headers(0).contains(u"000041"_s));
    EXPECT_EQ(count(u"Select Count(*) From P3 Where GNo=?"_s, u"000041"_s), 0);
    // The payment line goes with the document, while the next check shows that of 000001 remains.
    EXPECT_EQ(count(u"Select Count(*) From MoneySheet Where GNo=?"_s, u"000041"_s), 0);
    EXPECT_EQ(count(u"Select Count(*) From MoneySheet Where GNo=?"_s, u"000001"_s), 1);
    EXPECT_EQ(logNotes(709), QStringList{u"删除：000041"_s});
    EXPECT_EQ(rows(list).size(), 15);
    EXPECT_EQ(list.GetSelectedCount(), 0);

    // Every selected document refused: the short message, nothing logged.
    PromptScript none;
    none.answer(IDYES);
    choose(list, {u"000042"_s, u"000043"_s});
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(none.messages(), (QStringList{u"真的要删除此单据吗？"_s, u"所选单据都不能删除！"_s}));
    // Still the one note for 000041, so a run of refusals adds none.
    EXPECT_EQ(logNotes(709).size(), 1);
}

TEST_F(GdDirDlgTest, AFailedDeleteLeavesTheWholeDocument)
{
    // Two documents alike in everything but the number; the trigger below singles out 000043, so
    // one deletion succeeds in the same run in which the other fails.
    for (const char* number : {"000041", "000043"}) {
        addDoc(1, QString::fromLatin1(number));
        inv.Execute(u"Insert Into MoneySheet(Yw,JTT,JT,JNo,FNo,Op2,TT,Cer,Op3,KNo,PY,PTT,PT,GNo,F,My) "
                    "Values('1','02','20070220','000009','1','201','','','','0001','2007','02','20070215',?,1,2)"_s,
                    {QString::fromLatin1(number)}, dbFailOnError);
    }
    // The settlement lines go last: the header and lines of 000043 were already deleted.
    inv.ExecuteNative(u"CREATE TRIGGER refuse_43 BEFORE DELETE ON MoneySheet WHEN OLD.GNo='000043' "
                      "BEGIN SELECT RAISE(ABORT,'locked by test'); END"_s);
    QStringList filters{u""_s, u"02"_s};
    CGdDirDlg dialog(1, filters, entry(false), inv);
    dialog.Create();
    PromptScript prompts;
    prompts.answer(IDYES);
    dialog.GetList()->SendCommand(VkCmd::SelectAll);
    dialog.GetList()->SendCommand(VkCmd::Delete);
    // The engine's refusal is named in Chinese under the refused numbers.
    EXPECT_EQ(prompts.messages(), (QStringList{u"真的要删除此单据吗？"_s,
                                               u"下列单据不能删除：\n\n\t  000043\n000043：数据不符合数据表的要求！"_s}));
    // 000002 is the fixture's and lies outside the month filter; 000043 has kept its header.
    EXPECT_EQ(headers(1), (QStringList{u"000002"_s, u"000043"_s}));
    // In SQLite, RAISE(ABORT) undoes only the statement that failed. That header and lines are
    // still here shows the document's earlier deletes were rolled back as well.
    EXPECT_EQ(count(u"Select Count(*) From P3 Where GNo=?"_s, u"000043"_s), 1);
    EXPECT_EQ(count(u"Select Count(*) From MoneySheet Where GNo=?"_s, u"000043"_s), 1);
    // Each document stands for itself: the failure of 000043 does not bring 000041 back.
    EXPECT_EQ(count(u"Select Count(*) From MoneySheet Where GNo=?"_s, u"000041"_s), 0);
    // Deletions of type 1 are logged under 710, those of type 0 under 709.
    EXPECT_EQ(logNotes(710), QStringList{u"删除：000041"_s});
}

// A file another operator is writing is no refusal of the documents: the busy message with
// 重试, which deletes once the other is done; 取消 ends the run without "所选单据都不能删除！".
TEST_F(GdDirDlgTest, ABusyFileOffersRetryInsteadOfRefusingTheDocuments)
{
    addDoc(0, u"000041"_s);
    QStringList filters{u""_s, u"02"_s};
    CGdDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CGdDirList& list = *dialog.GetList();
    // An SQLite IMMEDIATE transaction holds the write lock but lets others read, so the list still
    // works and only the delete is held up.
    OtherOperatorLock other(inv.GetName(), "IMMEDIATE");
    ASSERT_TRUE(other.held());
    {
        PromptScript prompts;
        // The first answer confirms the deletion, the second gives up at the busy message.
        prompts.answer(IDYES).answer(IDCANCEL);
        choose(list, {u"000041"_s});
        list.SendCommand(VkCmd::Delete);
        // Exactly two messages: after 取消 there is no third one listing refused documents.
        ASSERT_EQ(prompts.messages().size(), 2);
        EXPECT_EQ(prompts.messages()[0], u"真的要删除此单据吗？"_s);
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[1], inv.GetName())) << prompts.messages()[1].toStdString();
        EXPECT_EQ(prompts.shown().at(1).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_TRUE(headers(0).contains(u"000041"_s));
    }
    PromptScript prompts;
    // The lock is let go while 重试 is being answered, so the second attempt finds the file free.
    prompts.answer(IDYES).answer(IDRETRY, [&] { other.release(); });
    choose(list, {u"000041"_s});
    list.SendCommand(VkCmd::Delete);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[0], u"真的要删除此单据吗？"_s);
    EXPECT_TRUE(IsBusyMessage(prompts.messages()[1], inv.GetName())) << prompts.messages()[1].toStdString();
    // The retry finishes the same command; the deletion is not asked about again.
    EXPECT_FALSE(headers(0).contains(u"000041"_s));
    EXPECT_EQ(count(u"Select Count(*) From P3 Where GNo=?"_s, u"000041"_s), 0);
}

TEST_F(GdDirDlgTest, ReceiptsAreConfirmedByAnyoneAndCancelledByTheirKeeper)
{
    // One document for each situation the operator 201 can meet: no keeper, another keeper, and
    // himself as keeper.
    addDoc(3, u"000051"_s);
    addDoc(3, u"000052"_s, {{u"Op1"_s, u"202"_s}});
    addDoc(3, u"000053"_s, {{u"Op1"_s, u"201"_s}});
    addDoc(3, u"000054"_s, {{u"Op1"_s, u"202"_s}});
    QStringList filters{u""_s, u"02"_s};
    CGdDirDlg dialog(3, filters, entry(false), inv);
    dialog.Create();
    CGdDirList& list = *dialog.GetList();
    PromptScript prompts;
    choose(list, {u"000051"_s, u"000052"_s, u"000053"_s});
    // One command works in both directions: 000051 gains keeper 201 and 000053 loses it, while
    // 000052, kept by 202, is refused.
    list.SendCommand(InvDirCmd::ChangeReceipt);
    EXPECT_EQ(prompts.messages(), QStringList{u"下列单据不能变动：\n\n\t  000052"_s});
    // Reads the same columns from either table, so header and lines can be held against one
    // expected list.
    auto keepers = [&](const QString& table) {
        return column(inv, u"Select GNo+':'+Op1 From "_s + table + u" Where Yw='3' And PTT='02' Order By GNo"_s);
    };
    const QStringList expected{u"000051:201"_s, u"000052:202"_s, u"000053:"_s, u"000054:202"_s};
    EXPECT_EQ(keepers(u"GdDir"_s), expected);
    EXPECT_EQ(keepers(u"P3"_s), expected);
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});  // the last changed, 000053

    choose(list, {u"000052"_s, u"000054"_s});
    list.SendCommand(InvDirCmd::ChangeReceipt);
    EXPECT_EQ(prompts.messages().last(), u"所选单据都不能变动！"_s);
    EXPECT_EQ(keepers(u"GdDir"_s), expected);
    // A change of receipt writes no note under 712, whether it succeeds or is refused.
    EXPECT_EQ(logNotes(712), QStringList());
}

TEST_F(GdDirDlgTest, LinesAndTheLastCostMonth)
{
    addDoc(0, u"000061"_s);
    // This line has RN 0 and the one from addDoc has RN 1, so reading by line number puts it first
    // although it was inserted later.
    inv.Execute(u"Insert Into P3(YW,GNO,PTT,PT,TT,CER,T,FNO,OP0,OP1,OP2,OP3,CNO,KNO,MRY,NU,F,MY,MYM,MyPercent,MYS,TAX,RN) "
                "Values('0','000061','02','20070215','','','','1','201','','','','02','2-1','补',3,-1,7.25,0,0,0,0.5,0)"_s,
                dbFailOnError);
    QList<CP3LineRec> lines;
    // The return value is the number of lines read into the list.
    ASSERT_EQ(P3ReadLines(0, u"000061"_s, lines, inv), 2);
    EXPECT_EQ(lines[0].KNo, u"2-1"_s);  // by line number
    EXPECT_EQ(lines[0].F, -1);
    EXPECT_DOUBLE_EQ(lines[0].My, 7.25);
    EXPECT_DOUBLE_EQ(lines[0].Tax, 0.5);
    EXPECT_EQ(lines[1].CNo, u"01"_s);
    P3DeleteLines(0, u"000061"_s, inv);
    EXPECT_EQ(count(u"Select Count(*) From P3 Where GNo=?"_s, u"000061"_s), 0);
    // The fixture's 000001 has one line of the same type, which shows that the deletion goes by
    // number.
    EXPECT_EQ(count(u"Select Count(*) From P3 Where GNo=?"_s, u"000001"_s), 1);

    EXPECT_EQ(GetLastCostMonth(inv), 1);
    // Given out of order, so the answer must be the highest month and not the last row added.
    setCostMonths({3, 11, 5});
    EXPECT_EQ(GetLastCostMonth(inv), 11);
    setCostMonths({});
    // With no cost sheet at all the answer is 0, which lies below every month.
    EXPECT_EQ(GetLastCostMonth(inv), 0);
}

// A month chosen while another operator holds the inventory file alone: the
// choice comes from no command that could try again, so the list offers 重试 itself
// ("数据文件正忙，请稍后再试！" with 重试 and 取消) rather than let the engine's error end the
// program, and 重试 once he has let go lists the documents.
TEST_F(GdDirDlgTest, AComboChoiceBehindAnotherOperatorsHoldOffersRetry)
{
    addDoc(0, u"000021"_s, {{u"TT"_s, u"02"_s}, {u"Op1"_s, u"202"_s}});
    addDoc(0, u"000022"_s);
    const BusyWaitTimings timings(150, 600000, &inv);
    QStringList filters;
    CGdDirDlg dialog(0, filters, entry(false), inv);
    dialog.Create();
    CGdDirList& list = *dialog.GetList();
    const struct {
        const char* name;
        int combo;
        int index;
        QStringList listed;
    } cases[] = {
        {"二月", 1007, 2, {u"000021"_s, u"000022"_s}},
        {"全年", 1007, 0, {u"000001"_s, u"000021"_s, u"000022"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* combo = dialog.GetDlgItemAs<QComboBox>(c.combo);
        ASSERT_TRUE(combo);
        // Emptied first, so rows seen at the end can only come from the refresh made after the
        // retry.
        list.DeleteAllItems();
        // An SQLite EXCLUSIVE lock keeps readers out as well, so even listing meets the busy file.
        // Held by pointer so that the answer below can end it.
        auto held = std::make_unique<OtherOperatorLock>(inv.GetName(), "EXCLUSIVE");
        ASSERT_TRUE(held->held());
        PromptScript prompts;
        prompts.answer(IDRETRY, [&] { held.reset(); });
        combo->setCurrentIndex(c.index);
        // A user's choice emits activated and setCurrentIndex does not, so the signal is sent by
        // hand.
        emit combo->activated(c.index);
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        // Does nothing if the answer already released the lock; if it was never asked for, this
        // frees the file for the next case.
        held.reset();
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0])) << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        // The list shows the month chosen during the hold: 000001 is absent for February and
        // appears for the whole year.
        EXPECT_EQ(rows(list), c.listed);
    }
}

}  // namespace
