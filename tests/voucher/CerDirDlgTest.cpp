/*
 * Drives the voucher directory dialog over a test database: filters, menu commands, deletion,
 * review, paste, and the hand-over of the chosen vouchers to the voucher window. Most tests create
 * the dialog without running it modally, work its controls directly and compare the list with the
 * tables. The string list params goes into the dialog with the filters and chosen rows and comes
 * back with the new ones, so it links one opening to the next. PromptScript supplies the answers
 * to message boxes and has to be set up before the command that raises them. Vouchers are saved
 * before their month is closed.
 */
#include "VoucherTestSupport.h"

#include "platform/Clipboard.h"
#include "ui/ListClipboard.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/ZwCerDirDlg.h"
#include "voucher/ZwCerDoc.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

// A generator that records the references it was asked to clear.
class ClearingGenerator : public CPzMakerHooks {
public:
    bool CheckBeforeSave(int, const QString&, QString&, JetDb&) override { return true; }
    void MarkSourceAfterSave(int, const QString&, const QString&, const QString&, JetDb&) override {}
    void RenumberSourceRefs(const QString&, const QString&, const QString&, const QString&, const QString&,
                            JetDb&) override
    {
    }
    void ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb&) override
    {
        // The entry reads like a row of the list with the source in front, for example K 02_0002.
        cleared << ly + u' ' + tt + u'_' + cer;
    }
    bool OpenSource(const QString&, const QString&, const QString&) override { return false; }
    bool Run(JetDb&, CPzMakerRun&) override { return false; }
    QStringList cleared;
};

class CerDirDlgTest : public VoucherLogTest {
public:
    void SetUp() override
    {
        // The base set-up comes first; the lines after it replace the rights and the operator's
        // name for these tests.
        VoucherLogTest::SetUp();
        app.GetYearFile().m_strRights = u"01140116011701180115"_s;
        app.GetYearFile().SetOperatorName(u"操作员201"_s);
        // The filter tests show some of the places: 0 holds the month, 6 the preparer, 8 the
        // chosen rows and 9 the box for unreviewed vouchers. The four places set to 0 below are
        // the ticks of the boxes; an empty text elsewhere means no filter.
        params = QStringList(14, QString());
        for (int i : {3, 4, 9, 10})
            params[i] = u"0"_s;
    }
    void TearDown() override
    {
        // A test may have registered a generator that is a local variable of its body. That object
        // is gone by now, so the pointer has to be dropped before anything else can use it.
        SetVoucherGenerator(nullptr);
        VoucherLogTest::TearDown();
    }

    // A balanced voucher of `opp`, reviewed by `opn` when given.
    void addVoucher(const QString& tt, const QString& cer, const QString& opp, const QString& opn = QString(),
                    const QString& ly = u"0"_s)
    {
        CZwCerDir h = header(tt, cer, opp);
        h.LY = ly;
        ASSERT_TRUE(save(h, simpleLines()));
        // The review is written straight into both tables, which makes it possible to prepare
        // reviews by an operator other than the current one. Header and P0 rows must get the same
        // mark, or the voucher would contradict itself.
        if (!opn.isEmpty()) {
            exec(u"Update CerDir Set OPN=?,MK='4' Where TT=? And CER=?"_s, {opn, tt, cer});
            exec(u"Update P0 Set MK='4' Where TT=? And CER=?"_s, {tt, cer});
        }
    }
    static QStringList rows(const CZwCerDirList& list)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out << list.GetItemText(r, 0);
        return out;
    }
    static void choose(CZwCerDirList& list, const QStringList& texts)
    {
        list.ClearSelection();
        // SelectItemsByText returns how many rows it selected, so a text that is not listed fails
        // here and does not silently shrink the choice.
        ASSERT_EQ(list.SelectItemsByText(texts), texts.size());
    }
    static QStringList chosen(const CZwCerDirList& list)
    {
        QStringList out;
        for (int r : list.GetSelectedItems())
            out << list.GetItemText(r, 0);
        return out;
    }
    // Builds the same text as the first column of the list, so that the table and the list can be
    // compared directly.
    QStringList vouchers() { return column(u"Select TT+'_'+CER From CerDir Order By TT,CER"_s); }

    QStringList params;
};

// 01_0001 by 201; 01_0002 by 202 with a null reviewer; 01_0003 by 202 reviewed by 201 in the
// closed month 01; 02_0001 by 202 reviewed by 201; 02_0002 by 201 reviewed by 202.
class CerDirFilterTest : public CerDirDlgTest {
public:
    void SetUp() override
    {
        CerDirDlgTest::SetUp();
        addVoucher(u"01"_s, u"0001"_s, u"201"_s);
        addVoucher(u"01"_s, u"0002"_s, u"202"_s);
        // Replaces whatever the save stored as reviewer with a real NULL, which a plain comparison
        // with an empty text would miss in SQL.
        exec(u"Update CerDir Set OPN=NULL Where TT='01' And CER='0002'"_s);
        addVoucher(u"01"_s, u"0003"_s, u"202"_s, u"201"_s);
        addVoucher(u"02"_s, u"0001"_s, u"202"_s, u"201"_s);
        addVoucher(u"02"_s, u"0002"_s, u"201"_s, u"202"_s);
        // Closing comes last, after the three vouchers of month 01 are stored.
        closeMonths(1);
    }
};

TEST_F(CerDirFilterTest, FilterCombinationsListTheirVouchers)
{
    VoucherInvariants invariants(db());
    // Reviewable and unreviewed differ by the preparer: both 01_0001 and 01_0002 are unreviewed,
    // but 201 prepared the first and may not review it. Of the two vouchers 201 reviewed, 01_0003
    // lies in the closed month, so 02_0001 is the one whose review may be cancelled.
    const struct {
        const char* name;
        std::function<void(CZwCerDirDlg&)> set;
        QStringList expected;
    } cases[] = {
        {"no filter", [](CZwCerDirDlg&) {},
         {u"01_0001"_s, u"01_0002"_s, u"01_0003"_s, u"02_0001"_s, u"02_0002"_s}},
        {"month 02", [](CZwCerDirDlg& d) { d.GetDlgItemAs<QComboBox>(1001)->setCurrentIndex(2); },
         {u"02_0001"_s, u"02_0002"_s}},
        {"preparer 202",
         [](CZwCerDirDlg& d) {
             // The entries read number_name. Were the text missing, findText would return -1 and
             // leave the combo without a current entry, so the case would not test the filter it
             // names.
             auto* c = d.GetDlgItemAs<QComboBox>(1005);
             c->setCurrentIndex(c->findText(u"202_操作员202"_s));
         },
         {u"01_0002"_s, u"01_0003"_s, u"02_0001"_s}},
        {"reviewer 201 in month 02",
         [](CZwCerDirDlg& d) {
             // Operator 201 reviewed 01_0003 and 02_0001; the month set next leaves the second.
             auto* c = d.GetDlgItemAs<QComboBox>(1006);
             c->setCurrentIndex(c->findText(u"201_操作员201"_s));
             d.GetDlgItemAs<QComboBox>(1001)->setCurrentIndex(2);
         },
         {u"02_0001"_s}},
        {"reviewable by 201 (null reviewer counts as none)",
         [](CZwCerDirDlg& d) { d.GetDlgItemAs<QCheckBox>(1003)->click(); }, {u"01_0002"_s}},
        {"review 201 may cancel (open months only)", [](CZwCerDirDlg& d) { d.GetDlgItemAs<QCheckBox>(1004)->click(); },
         {u"02_0001"_s}},
        {"unreviewed", [](CZwCerDirDlg& d) { d.GetDlgItemAs<QCheckBox>(1008)->click(); },
         {u"01_0001"_s, u"01_0002"_s}},
        {"reviewed", [](CZwCerDirDlg& d) { d.GetDlgItemAs<QCheckBox>(1007)->click(); },
         {u"01_0003"_s, u"02_0001"_s, u"02_0002"_s}},
        {"reviewed, preparer 201",
         [](CZwCerDirDlg& d) {
             // Three vouchers are reviewed, and 02_0002 is the one of them that 201 prepared.
             d.GetDlgItemAs<QCheckBox>(1007)->click();
             auto* c = d.GetDlgItemAs<QComboBox>(1005);
             c->setCurrentIndex(c->findText(u"201_操作员201"_s));
         },
         {u"02_0002"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dialogs write their filters back into params, so the places are reset here to keep one
        // case from filtering the next.
        params[0].clear();
        for (int i : {5, 6, 7})
            params[i].clear();
        for (int i : {3, 4, 9, 10})
            params[i] = u"0"_s;
        CZwCerDirDlg dialog(params, db(), 0);
        // Create builds the dialog and returns, unlike DoModal, so the test can work the controls
        // from outside without a script.
        dialog.Create();
        c.set(dialog);
        EXPECT_EQ(rows(*dialog.GetList()), c.expected);
    }
    // Filter values are quoted: a class text with a quote lists nothing and breaks nothing.
    CZwCerDirFilter hostile;
    // Placed between quotes unchanged, this text would turn the condition into a comparison with A
    // followed by Or 'x'='x', which is true for every row. Taken as one value it matches no class,
    // hence the expected 0.
    hostile.cls = u"A' Or 'x'='x"_s;
    CZwCerDirArray headers;
    EXPECT_EQ(LoadVoucherHeaders(BuildVoucherDirectoryCondition(hostile, u"201"_s, u"01"_s), headers, db()), 0);
    EXPECT_EQ(invariants.violations(), QStringList());
}

TEST_F(CerDirFilterTest, BoxesExcludeEachOtherAndTheParametersRoundTrip)
{
    {
        // The block ends the first dialog before params is checked and given to the second one.
        CZwCerDirDlg dialog(params, db(), 0);
        dialog.Create();
        auto box = [&dialog](int id) { return dialog.GetDlgItemAs<QCheckBox>(id); };
        box(1007)->click();
        box(1004)->click();  // cancellable clears reviewable and unreviewed only
        EXPECT_TRUE(box(1007)->isChecked());
        box(1003)->click();  // reviewable clears cancellable and reviewed
        EXPECT_FALSE(box(1007)->isChecked());
        EXPECT_FALSE(box(1004)->isChecked());
        // At this point 1007 and 1004 are already clear, so after this click no box is ticked, and
        // the next one leaves 1008 as the single filter.
        box(1003)->click();  // unticking refills without touching the others
        box(1008)->click();
        EXPECT_EQ(rows(*dialog.GetList()), (QStringList{u"01_0001"_s, u"01_0002"_s}));
        // The supervisor is offered in neither operator list.
        for (int id : {1005, 1006}) {
            auto* combo = dialog.GetDlgItemAs<QComboBox>(id);
            // Entries begin with the operator number, as in 201_操作员201, so matching the start is
            // enough to find the supervisor under any name.
            EXPECT_EQ(combo->findText(u"101"_s, Qt::MatchStartsWith), -1);
            EXPECT_EQ(combo->count(), 3);
        }
        auto* preparer = dialog.GetDlgItemAs<QComboBox>(1005);
        preparer->setCurrentIndex(preparer->findText(u"202_操作员202"_s));
        // With preparer 202 added to the unreviewed filter, 01_0002 is the one row left, and it is
        // the text expected in place 8 after the cancel.
        choose(*dialog.GetList(), {u"01_0002"_s});
        dialog.SendCommand(IDCANCEL);
    }
    // Cancel stores the filters and the choice too.
    EXPECT_EQ(params.mid(3, 8), (QStringList{u"0"_s, u"0"_s, QString(), u"202"_s, QString(), u"01_0002"_s, u"1"_s, u"0"_s}));
    // The second dialog is to start with month 01 and no other filter. Place 9 still holds the
    // tick for unreviewed and place 6 the preparer 202, and either would hide 01_0003.
    params[0] = u"01"_s;
    params[9] = u"0"_s;
    params[6].clear();
    // Row texts follow each other without a separator, seven characters each: this one splits into
    // 01_0003 and 01_0001.
    params[8] = u"01_000301_0001"_s;
    CZwCerDirDlg again(params, db(), 0);
    again.Create();
    // Entry 0 stands for no month, so the index equals the month number.
    EXPECT_EQ(again.GetDlgItemAs<QComboBox>(1001)->currentIndex(), 1);
    EXPECT_EQ(rows(*again.GetList()), (QStringList{u"01_0001"_s, u"01_0002"_s, u"01_0003"_s}));
    // The choice was stored in reverse, but the rows come back in the order of the list.
    EXPECT_EQ(chosen(*again.GetList()), (QStringList{u"01_0001"_s, u"01_0003"_s}));
    // OK without a chosen row keeps the dialog open; with rows it stores them last row first.
    again.GetList()->ClearSelection();
    again.SendCommand(IDOK);
    EXPECT_NE(again.GetResult(), IDOK);
    choose(*again.GetList(), {u"01_0001"_s, u"01_0002"_s});
    again.SendCommand(IDOK);
    EXPECT_EQ(again.GetResult(), IDOK);
    EXPECT_EQ(params[8], u"01_000201_0001"_s);
}

TEST_F(CerDirDlgTest, CommandsFollowModeAndRights)
{
    addVoucher(u"01"_s, u"0001"_s, u"201"_s);
    addVoucher(u"01"_s, u"0002"_s, u"201"_s);
    {
        // The list's menu: no new, modify or cut; the directory's items in their places.
        CZwCerDirDlg dialog(params, db(), 0);
        dialog.Create();
        QList<int> commands;
        // Separators become 0, so the comparison covers the grouping of the menu as well as its
        // order.
        for (QAction* action : dialog.GetList()->GetContextMenu()->actions())
            commands << (action->isSeparator() ? 0 : action->data().toInt());
        for (int id : {VkCmd::New, VkCmd::Modify, VkCmd::Cut})
            EXPECT_FALSE(commands.contains(id)) << id;
        const QList<int> expected{VkCmd::Open,       ID_CERDIR_BROWSE,     VkCmd::Delete, 0,
                                  ID_CERDIR_REVIEW,  ID_CERDIR_CANCEL_REVIEW, 0,          VkCmd::Copy,
                                  VkCmd::Paste,      ID_CERDIR_REFRESH,    VkCmd::SelectAll};
        // Just the beginning is compared; entries after SelectAll may follow without failing the
        // test.
        EXPECT_EQ(commands.mid(0, expected.size()), expected);
    }
    // Mode and rights work together: the same rights that enable everything listed in mode 0 leave
    // just the review in mode 1, where Open, Browse and Delete are off. With the rights of the
    // last row, mode 1 enables Open and turns the review off.
    const struct {
        int mode;
        const char* rights;
        QList<int> enabled;
        QList<int> disabled;
    } cases[] = {
        {0, "0114011601170118", {VkCmd::Open, ID_CERDIR_BROWSE, VkCmd::Delete, ID_CERDIR_REVIEW, ID_CERDIR_CANCEL_REVIEW},
         {VkCmd::New, VkCmd::Modify}},
        {0, "0116", {VkCmd::Open, VkCmd::Delete}, {ID_CERDIR_BROWSE, ID_CERDIR_REVIEW, ID_CERDIR_CANCEL_REVIEW}},
        {1, "0114011601170118", {ID_CERDIR_REVIEW}, {VkCmd::Open, ID_CERDIR_BROWSE, VkCmd::Delete}},
        {1, "0115", {VkCmd::Open}, {ID_CERDIR_BROWSE, VkCmd::Delete, ID_CERDIR_REVIEW}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        // Set before the dialog is built, so that each dialog starts with the rights of its own
        // case.
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        CZwCerDirDlg dialog(params, db(), c.mode);
        dialog.Create();
        // Rows are chosen so that a disabled command is due to the mode or the rights and not to
        // an empty choice.
        choose(*dialog.GetList(), {u"01_0001"_s, u"01_0002"_s});
        for (int id : c.enabled)
            EXPECT_TRUE(dialog.GetList()->IsCommandEnabled(id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(dialog.GetList()->IsCommandEnabled(id)) << id;
    }
}

// The vouchers that cannot be deleted are refused one at a time before the question, which asks
// only about the others and names them; a voucher the engine then refuses is named and the
// deletion goes on.
TEST_F(CerDirDlgTest, DeletingSeveralRefusesTheUndeletableFirstAndAsksAboutTheRest)
{
    ClearingGenerator generator;
    // The generator is a local object; TearDown unregisters it after the test body has ended.
    SetVoucherGenerator(&generator);
    // Each voucher has its part. 01_0001 will be in the closed month, 02_0001 is reviewed and
    // 02_0003 belongs to another operator, so these are refused. 02_0002 has a source to clear,
    // 02_0004 meets the engine error below, and 03_0001 is an ordinary deletion.
    addVoucher(u"01"_s, u"0001"_s, u"201"_s);
    addVoucher(u"02"_s, u"0001"_s, u"201"_s, u"202"_s);
    addVoucher(u"02"_s, u"0002"_s, u"201"_s, QString(), u"K"_s);
    addVoucher(u"02"_s, u"0003"_s, u"202"_s);
    addVoucher(u"02"_s, u"0004"_s, u"201"_s);
    addVoucher(u"03"_s, u"0001"_s, u"201"_s);
    closeMonths(1);
    // An engine error on one voucher: the database refuses to delete 02_0004.
    db().ExecuteNative(u"CREATE TRIGGER refuse_0004 BEFORE DELETE ON CERDIR WHEN OLD.TT='02' AND OLD.CER='0004' "
                       "BEGIN SELECT RAISE(ABORT,'locked by test'); END"_s);
    VoucherInvariants invariants(db());
    PromptScript prompts;
    // Answers are used in the order of the boxes: three refusals to confirm, then Yes to the
    // question. The box for the engine error comes after them with no answer queued.
    prompts.answer(IDOK).answer(IDOK).answer(IDOK).answer(IDYES);
    CZwCerDirDlg dialog(params, db(), 0);
    dialog.Create();
    choose(*dialog.GetList(), {u"01_0001"_s, u"02_0001"_s, u"02_0002"_s, u"02_0003"_s, u"02_0004"_s, u"03_0001"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    const QStringList messages = prompts.messages();
    // The messages are read by index below, so a wrong number has to stop the test here.
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0], u"01月份 0001号凭证已被月结，不能删除！"_s);
    EXPECT_EQ(messages[1], u"02月份 0001号凭证已被复核登账，不能删除！\n\t若真的要删除，请先取消复核。"_s);
    EXPECT_EQ(messages[2], u"02月份 0003号凭证不能被201(操作员201)操作员删除！"_s);
    // Six rows were chosen and three refused, which leaves the three named. 02_0004 is still among
    // them because its failure shows up only when the deletion is tried.
    EXPECT_EQ(messages[3], u"真的要删除这 3 张凭证吗？\n02_0002、02_0004、03_0001"_s);
    // The mask keeps the button bits of the style and drops the icon, which this check is not
    // about.
    EXPECT_EQ(prompts.shown()[3].style & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_TRUE(messages[4].startsWith(u"02月份 0004号凭证无法被删除！"_s)) << messages[4].toStdString();
    for (int i : {0, 1, 2})
        EXPECT_EQ(MessageBoxIconKind(prompts.shown()[i].style), unsigned(MB_ICONERROR)) << i;
    EXPECT_EQ(MessageBoxIconKind(prompts.shown()[4].style), unsigned(MB_ICONERROR));
    EXPECT_EQ(vouchers(), (QStringList{u"01_0001"_s, u"02_0001"_s, u"02_0003"_s, u"02_0004"_s}));
    // The header could not be deleted, so the two P0 rows must be there as well: a failed deletion
    // may not leave half a voucher.
    EXPECT_EQ(count(u"Select Count(*) From P0 Where TT='02' And CER='0004'"_s), 2);
    // 03_0001 was deleted too, but its source is 0, so the generator must not be asked about it.
    EXPECT_EQ(generator.cleared, QStringList{u"K 02_0002"_s});
    EXPECT_EQ(rows(*dialog.GetList()), vouchers());
    // One note covers the whole run and lists the vouchers really deleted, without 02_0004.
    EXPECT_EQ(logNotes(105), QStringList{u"删除凭证：02_0002 03_0001"_s});
    EXPECT_EQ(invariants.violations(), QStringList());

    // Answering No deletes nothing; a choice of none but vouchers that cannot be deleted asks
    // nothing.
    PromptScript no;
    no.answer(IDNO);
    // No rule forbids deleting 02_0004, so the question does appear and No is what ends the
    // command.
    choose(*dialog.GetList(), {u"02_0004"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    EXPECT_EQ(vouchers().size(), 4);
    PromptScript refusedOnly;
    // This voucher belongs to 202. The refusal must be the single message, since no voucher is
    // left to ask about.
    choose(*dialog.GetList(), {u"02_0003"_s});
    dialog.GetList()->SendCommand(VkCmd::Delete);
    EXPECT_EQ(refusedOnly.messages(), QStringList{u"02月份 0003号凭证不能被201(操作员201)操作员删除！"_s});
    EXPECT_EQ(vouchers().size(), 4);
}

// Opened again, the directory has the focus in its list with the vouchers chosen last time:
// Delete asks about them and Enter opens them, without a click into the list first.
TEST_F(CerDirDlgTest, ReopenedTheListHasTheFocusForDeleteAndEnter)
{
    addVoucher(u"01"_s, u"0001"_s, u"201"_s);
    addVoucher(u"01"_s, u"0002"_s, u"201"_s);
    // Stands for the choice stored by an earlier opening.
    params[8] = u"01_0002"_s;
    QString focusedOn;
    QStringList asked;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        // Qt reports a focus widget only while a window of the application is active, so the
        // window is activated and the pending events handled before asking.
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        auto* list = static_cast<CZwCerDirDlg&>(d).GetList();
        // The focus may sit on a child widget of the list, so an ancestor of the focused widget
        // counts too. Otherwise the name of that widget is kept, which shows in the failure text.
        focusedOn = focus && (focus == list || list->isAncestorOf(focus)) ? u"list"_s
                    : focus                                               ? focus->objectName()
                                                                          : u"none"_s;
        EXPECT_EQ(chosen(*list), QStringList{u"01_0002"_s});
        {
            PromptScript prompts;
            // No keeps the voucher, which the Enter key below still has to open.
            prompts.answer(IDNO);
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            // Sent to whatever has the focus and not to the list itself; sent to the list, the key
            // would work even with the focus elsewhere and prove nothing.
            QApplication::sendEvent(QApplication::focusWidget(), &del);
            asked = prompts.messages();
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QApplication::sendEvent(QApplication::focusWidget(), &enter);
    });
    CZwCerDirDlg dialog(params, db(), 0);
    // The Enter key ends the dialog with IDOK, and the chosen row is then stored in params again.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(focusedOn, u"list"_s);
    EXPECT_EQ(asked, QStringList{u"真的要删除这 1 张凭证吗？\n01_0002"_s});
    EXPECT_EQ(params[8], u"01_0002"_s);
}

TEST_F(CerDirDlgTest, AReviewRunReviewsWhatItMayAndChoosesTheRowsAgain)
{
    for (const char* cer : {"0001", "0002", "0003", "0004", "0005"})
        addVoucher(u"02"_s, QString::fromLatin1(cer), u"202"_s);
    // Prepared by 201, who is also the operator running the review, so this one must be refused.
    addVoucher(u"02"_s, u"0006"_s, u"201"_s);
    // Changes one side of 02_0003 directly in the table, since the voucher has to be out of
    // balance after it was saved in balance.
    exec(u"Update P0 Set MY=90 Where TT='02' And CER='0003' And F=-1"_s);
    // Created after the vouchers are saved, so it affects the review alone: the update of the
    // header of 0005 fails inside the database.
    db().ExecuteNative(u"CREATE TRIGGER refuse_0005 BEFORE UPDATE ON CERDIR WHEN OLD.CER='0005' "
                       "BEGIN SELECT RAISE(ABORT,'locked by test'); END"_s);
    // Built after the voucher was put out of balance, so that this prepared state is part of the
    // starting point.
    VoucherInvariants invariants(db());
    PromptScript prompts;
    CZwCerDirDlg dialog(params, db(), 0);
    dialog.Create();
    // 02_0002 is left out on purpose: it stays unreviewed and serves below as the one whose review
    // cannot be cancelled.
    const QStringList picked{u"02_0001"_s, u"02_0003"_s, u"02_0004"_s, u"02_0005"_s, u"02_0006"_s};
    choose(*dialog.GetList(), picked);
    dialog.GetList()->SendCommand(ID_CERDIR_REVIEW);
    const QStringList messages = prompts.messages();
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], u"凭证：02_0003\n\t借贷不平，不能复核！"_s);
    // Just the start is compared, because the rest of the text comes from the failed database
    // call.
    EXPECT_TRUE(messages[1].startsWith(u"凭证：02_0005\n\t"_s)) << messages[1].toStdString();
    EXPECT_EQ(messages[2], u"凭证：02_0006\n\t操作员与复核员相同，不能复核！"_s);
    // The run ends with how many it reviewed.
    EXPECT_EQ(messages[3], u"已复核登账2张凭证，3张未能复核。"_s);
    EXPECT_EQ(MessageBoxIconKind(prompts.shown()[3].style), unsigned(MB_ICONWARNING));
    EXPECT_EQ(column(u"Select TT+'_'+CER From CerDir Where OPN='201' Order By CER"_s),
              (QStringList{u"02_0001"_s, u"02_0004"_s}));
    // Two reviewed vouchers with two rows each make 4. A higher number would mean that rows of
    // 02_0005 kept the mark although its header was refused.
    EXPECT_EQ(count(u"Select Count(*) From P0 Where MK='4'"_s), 4);
    EXPECT_EQ(chosen(*dialog.GetList()), picked);
    EXPECT_EQ(logNotes(105), QStringList{u"复核：02_0001 02_0004"_s});

    prompts.answer(IDOK);
    // The first voucher was reviewed by the run above and the second was not, so one cancellation
    // succeeds and one fails.
    choose(*dialog.GetList(), {u"02_0001"_s, u"02_0002"_s});
    dialog.GetList()->SendCommand(ID_CERDIR_CANCEL_REVIEW);
    EXPECT_EQ(column(u"Select CER From CerDir Where OPN='201'"_s), QStringList{u"0004"_s});
    // Index 1 is the second note, after the one from the review. With value a missing note gives
    // an empty text and a failed comparison instead of an index error.
    EXPECT_EQ(logNotes(105).value(1), u"取消复核：02_0001"_s);
    // The script still holds the messages of the review, so the last one is taken.
    EXPECT_EQ(prompts.messages().constLast(), u"已取消复核1张凭证，1张未能取消。"_s);
    EXPECT_EQ(invariants.violations(), QStringList());
}

TEST_F(CerDirDlgTest, PasteCopiesVouchersOfAnotherYearFileAsNewOnes)
{
    const QString otherPath = folders.path(u"other.rwd"_s);
    {
        // The scope ends this connection before the dialog opens the same file through the path on
        // the clipboard.
        JetDb other;
        other.Create(otherPath);
        app.CreateSystemTables(other);
        app.InsertSystemDefaults(other, 2007);
        const struct {
            const char* t;
            const char* tt;
            const char* cer;
            const char* opn;
        } source[] = {{"20070110", "01", "0007", ""},   {"20070212", "02", "0005", "202"},
                      {"20070213", "02", "0001", ""},   {"20061231", "12", "0009", ""},
                      {"20070301", "03", "0002", "201"}};
        for (const auto& s : source) {
            // A source voucher with a reviewer gets the mark 4 in header and rows, the same pair
            // addVoucher writes.
            const QString mk = *s.opn ? u"4"_s : u"0"_s;
            other.Execute(u"Insert Into CerDir(T,TT,CER,OPP,OPN,PN,LY,MK,bz) Values(?,?,?,'301',?,2,'0',?,'0')"_s,
                          {QString::fromLatin1(s.t), QString::fromLatin1(s.tt), QString::fromLatin1(s.cer),
                           QString::fromLatin1(s.opn), mk},
                          dbFailOnError);
            // Two rows with the same amount of 55.5 on opposite sides keep the voucher in balance;
            // they are numbered 1 and 2.
            for (int f : {1, -1})
                other.Execute(u"Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                              "Values(?,?,?,?,?,'转来','1001','301','0','0',?,55.5,0)"_s,
                              {QString::fromLatin1(s.t), QString::fromLatin1(s.tt), QString::fromLatin1(s.cer), mk,
                               std::int64_t(f > 0 ? 1 : 2), std::int64_t(f)},
                              dbFailOnError);
        }
    }
    addVoucher(u"02"_s, u"0001"_s, u"201"_s);
    closeMonths(1);
    VoucherInvariants invariants(db());
    const QStringList before = vouchers();

    // Rows of this year file itself are refused.
    ASSERT_TRUE(PutClipboardText(BuildListClipboardText(false, db().GetName(), {u"02_0001"_s}), CF_ZWCERDIR));
    {
        PromptScript prompts;
        CZwCerDirDlg dialog(params, db(), 0);
        dialog.Create();
        dialog.GetList()->SendCommand(VkCmd::Paste);
        EXPECT_EQ(prompts.messages(), QStringList{u"不能在本账中粘贴凭证！"_s});
        EXPECT_EQ(vouchers(), before);
    }

    // Of the five, 01_0007 falls into the closed month, 02_0001 meets a number already in use, and
    // 12_0009, dated in 2006, is refused as well. 02_0005 and 03_0002 remain to be pasted.
    ASSERT_TRUE(PutClipboardText(BuildListClipboardText(false, otherPath,
                                                        {u"01_0007"_s, u"02_0005"_s, u"02_0001"_s, u"12_0009"_s,
                                                         u"03_0002"_s}),
                                 CF_ZWCERDIR));
    PromptScript prompts;
    CZwCerDirDlg dialog(params, db(), 0);
    dialog.Create();
    dialog.GetList()->SendCommand(VkCmd::Paste);
    // All refused vouchers share one message box, however many there are.
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();
    EXPECT_TRUE(message.startsWith(u"下列凭证没有粘贴："_s));
    for (const char* named : {"01_0007", "02_0001", "12_0009"})
        EXPECT_TRUE(message.contains(QString::fromLatin1(named))) << named << message.toStdString();
    EXPECT_TRUE(message.contains(u"01月份已被月结"_s));
    EXPECT_TRUE(message.contains(u"02月份已有0001号凭证"_s));
    // A voucher that was pasted must not be named in the list of those left out.
    EXPECT_FALSE(message.contains(u"02_0005"_s));
    EXPECT_EQ(vouchers(), (QStringList{u"02_0001"_s, u"02_0005"_s, u"03_0002"_s}));
    // The copies are new, unreviewed vouchers of the operator, posted source or not.
    EXPECT_EQ(DumpTable(db(), u"CerDir"_s, u"CER<>'0001'"_s),
              (QStringList{u"20070212|0005|201||2|0|0|02|0"_s, u"20070301|0002|201||2|0|0|03|0"_s}));
    // The source rows carry operator 301, and those of both vouchers are marked 4. Each copy must
    // read 0 and 201 instead, in two rows for each of the two vouchers.
    EXPECT_EQ(column(u"Select Rtrim(MK)+OPNO From P0 Where CER In ('0005','0002') Order By CER,RN"_s),
              (QStringList{u"0201"_s, u"0201"_s, u"0201"_s, u"0201"_s}));
    // The pasted vouchers are chosen afterwards, so the next command applies to them.
    EXPECT_EQ(chosen(*dialog.GetList()), (QStringList{u"02_0005"_s, u"03_0002"_s}));
    EXPECT_EQ(invariants.violations(), QStringList());
}

TEST_F(CerDirDlgTest, TheVoucherWindowOpensWhatTheDirectoryChose)
{
    addVoucher(u"01"_s, u"0001"_s, u"201"_s);
    addVoucher(u"01"_s, u"0002"_s, u"201"_s);
    const struct {
        const char* name;
        bool browse;
        QString last;
        int position;
    } cases[] = {{"browse", true, u"01_0001"_s, 1}, {"open", false, u"01_0001"_s, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that the browse state of the first cannot reach the
        // second.
        CVkzwpzDoc doc;
        doc.m_nFlag = 100;
        doc.m_nModule = 1;
        doc.m_pDatabase = &db();
        doc.InitDocument();
        // With no month set the directory lists both vouchers. It is cleared after InitDocument,
        // so that nothing set there can bring a month back.
        doc.Params()[0].clear();
        VkModalScript modal;
        // The step has to be queued first, because QueryBeforeLoad runs the directory modally and
        // returns after the choice.
        modal.then([&c](CVkDlg& d) {
            auto& dialog = static_cast<CZwCerDirDlg&>(d);
            dialog.GetList()->ClearSelection();
            dialog.GetList()->SelectItemsByText({u"01_0001"_s, u"01_0002"_s});
            if (c.browse)
                dialog.GetList()->SendCommand(ID_CERDIR_BROWSE);
            else
                dialog.SendCommand(IDOK);
        });
        ASSERT_TRUE(doc.QueryBeforeLoad(true));
        // Both ways of leaving the dialog store the choice in the same form, last row first.
        EXPECT_EQ(doc.Params()[8], u"01_000201_0001"_s);
        EXPECT_EQ(VoucherRowText(doc.m_current.TT, doc.m_current.CER), c.last);
        EXPECT_EQ(doc.m_bBrowse, c.browse ? 1 : 0);
        // Browsing starts at position 1, the second of the stored texts counted from 0, which is
        // 01_0001. Opening for work uses no position and keeps -1.
        EXPECT_EQ(doc.m_nPosition, c.position);
        EXPECT_EQ(doc.IsReadOnly(), c.browse);
    }
}

} // namespace
