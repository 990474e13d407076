// The subject dialog: levels and captions, what open does in each kind, which leaves can be
// entered, the opening-balance columns and totals, the query months, clipboard formats,
// copies losing their marks, deletes and the maintenance right.
#include "ledger/ZwSubtDlg.h"
#include "LedgerDlgTestSupport.h"
#include "data/VkDlgPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Runs the subject list dialog against a small database that SetUp fills for each test, then
// compares list rows, control texts, prompts, stored rows and log notes with literal expectations.
// Tests that need a modal result queue a handler in a VkModalScript and call DoModal; the handler
// gets the dialog and sends it the button commands. Others call Create and send commands directly,
// and there the script catches the nested edit dialog. In both cases the handler has to be queued
// before the call that blocks. Messages raised on the way are gathered by a PromptScript, and
// expected rows depend on the exact subjects seeded here.
class ZwSubtDlgTest : public LedgerDlgTest {
protected:
    void SetUp() override
    {
        LedgerDlgTest::SetUp();
        // The seed gives each display and refusal path its own subject. 1001 has four children:
        // 1001-1 with a credit column six characters wide, 1001-2 counted in 吨, 1001-3 in the
        // currency Wbt names for 0001, and 1001-4 plain. 1002 is a plain leaf, 1003 is split
        // through OP 'a', and 1501 counts as a fixed asset because of its AST row.
        open({"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,'1001','现金','0','0','','1',0,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1001-1','甲','0','0','','0',-1,6)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1001-2','乙','0','1','吨','0',1,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1001-3','丙','0','2','0001','0',1,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1001-4','丁','0','0','','0',1,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,'1002','银行','0','0','','0',0,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,'1003','材料','a','0','','0',0,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,'1501','设备','0','0','','0',0,0)",
              "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
              "Insert Into AST(KNO) Values('1501')"});
    }
    // Flattens each row to its first six columns joined by bars, so an expected string has five
    // bars and an empty cell shows as two adjacent ones. "1001|现金||多栏账||" is thus code, name, an
    // empty third cell, the page kind and two empty cells.
    static QStringList rows(CZwSubtDlg& d)
    {
        QStringList out;
        CVkCodeList& list = d.GetCodeList();
        for (int r = 0; r < list.GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << list.GetItemText(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    static QString buttonText(CVkDlg& d, int id) { return d.GetDlgItemAs<QPushButton>(id)->text(); }
};

TEST_F(ZwSubtDlgTest, LevelsCaptionsAndCloseOrBack)
{
    CZwSubtDlg dialog(1, db(), 0, QString(), 0, 0, 0, 1, 0, 0);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        // The script hands over the base type; the cast gives access to the level code and the
        // list, and holds because this test opens no other dialog.
        auto& s = static_cast<CZwSubtDlg&>(d);
        EXPECT_EQ(d.windowTitle(), u"设置或修改账户"_s);
        EXPECT_EQ(text(d, 1022), u"  "_s);
        EXPECT_EQ(buttonText(d, 1007), u"&X.关闭"_s);
        select(d, u"1001"_s);
        d.SendCommand(1021);  // open enters in kind 0
        EXPECT_EQ(text(d, 1022), u"1001  现金"_s);
        EXPECT_EQ(buttonText(d, 1007), u"&X.后退"_s);
        EXPECT_EQ(rows(s).first(), u"1001-1|甲|||贷方|6个汉字"_s);
        EXPECT_EQ(rows(s).mid(1, 2), (QStringList{u"1001-2|乙|数量(吨)||借方|"_s, u"1001-3|丙|外币(美元)||借方|"_s}));
        d.SendCommand(1007);  // back, not closed
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(s.m_strLevelCode, QString());
        EXPECT_EQ(rows(s).first(), u"1001|现金||多栏账||"_s);
        // Going back selects the subject just left: 1001 is row 0 of the top level.
        EXPECT_EQ(s.GetCodeList().GetSelectedItems(), QList<int>{0});
        // The same button closes the dialog at the top level, which is where DoModal's IDCANCEL
        // comes from.
        d.SendCommand(1007);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // One recorded dialog shows that entering a level refills the same window instead of opening a
    // nested one.
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(ZwSubtDlgTest, OpenByKind)
{
    const struct {
        int kind;
        const char* code;
        int result;
        const char* level;  // the level shown, or the code chosen
    } cases[] = {
        {1, "1001", 0, "1001"},     // an upper-level subject is entered
        {1, "1002", IDOK, "1002"},  // a leaf is chosen
        {2, "1001", IDOK, "1001"},  // any subject is chosen
        {3, "1001", IDOK, "1001"},
        {0, "1002", 0, "1002"},     // a plain leaf shows its empty level
        {0, "1003", 0, ""},         // split accounting: stays
        {0, "1501", 0, ""},         // a fixed-asset card: stays
    };
    for (const auto& c : cases) {
        CZwSubtDlg dialog(1, db(), c.kind, QString(), 0, 0, 0, 1, 0, 0);
        VkModalScript script;
        QString level;
        script.then([&](CVkDlg& d) {
            select(d, QString::fromLatin1(c.code));
            d.SendCommand(1021);
            // Read inside the handler, straight after the command, so it holds the level whether
            // the command entered it, chose a code or stayed put. Choosing sets it too: kind 1 on
            // 1002 ends with IDOK and level 1002.
            level = static_cast<CZwSubtDlg&>(d).m_strLevelCode;
        });
        const int result = dialog.DoModal();
        // Everything except IDOK is folded to 0, since the table separates choosing a subject from
        // not choosing one and does not care how the dialog was closed otherwise.
        EXPECT_EQ(result == IDOK ? IDOK : 0, c.result) << c.kind << ' ' << c.code;
        EXPECT_EQ(level, QString::fromLatin1(c.level)) << c.kind << ' ' << c.code;
        if (result == IDOK) {
            EXPECT_EQ(dialog.m_selectedCodes, QStringList{QString::fromLatin1(c.code)});
        }
    }
}

TEST_F(ZwSubtDlgTest, LeavesThatCannotBeEntered)
{
    // This code is 25 characters long, which leaves no room for a dash and a child segment. The
    // edit dialog's tests show the same total: "1001-" takes 5 and leaves 20.
    ExecAll(db(), {"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1234567890123456789012345','长','0','0','','0')"});
    // The dialog is neither created nor run, so CanEnterLevel has to answer from the database and
    // not from the list.
    CZwSubtDlg dialog(1, db(), 0, QString(), 0, 0, 0, 1, 0, 0);
    // Having children is not required: the plain leaf 1001-4 may be entered, while the quantity
    // leaf 1001-2 and the currency leaf 1001-3 may not. Code 9 does not exist and is refused as
    // well.
    const struct {
        const char* code;
        bool enter;
    } cases[] = {{"1001", true},  {"1001-4", true},  {"1001-2", false}, {"1001-3", false},
                 {"1003", false}, {"1501", false},   {"9", false},      {"1234567890123456789012345", false}};
    for (const auto& c : cases)
        EXPECT_EQ(dialog.CanEnterLevel(QString::fromLatin1(c.code)), c.enter) << c.code;
}

TEST_F(ZwSubtDlgTest, OpeningBalanceColumnsAndTotals)
{
    // F 1 is a debit and -1 a credit. The first amount, 0.0000005, is too small to show and must
    // read as 平 with an empty amount; the quantity -2 on the credit line must appear as 2.
    const struct {
        const char* code;
        int f;
        double my, nu;
    } lines[] = {{"1001-1", 1, 0.0000005, 0}, {"1001-2", -1, 10, -2}, {"1001-3", 1, 1234.5, 150}, {"1001-4", -1, 50, 0}};
    // Four blanks in CER mark a row as an opening balance; a voucher row carries a number there,
    // such as '0001'.
    for (const auto& l : lines)
        db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x',?,?,?,?,'4','01')"_s,
                     {QString::fromLatin1(l.code), std::int64_t(l.f), l.my, l.nu}, dbFailOnError);
    CZwSubtDlg dialog(1, db(), 0, u"1001-1"_s, 0, 1, 0, 1, 0, 0);
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), u"设置修改账户、调整年初账户余额"_s);
    // The fourth column is the rate of a currency leaf: 1,234.50 / 150 = 8.23. The quantity leaf
    // 1001-2 leaves it empty, although 10 / 2 could be worked out.
    EXPECT_EQ(rows(dialog), (QStringList{u"1001-1|甲|||平|"_s, u"1001-2|乙|2||贷|10.00"_s,
                                         u"1001-3|丙|150|8.23|借|1,234.50"_s, u"1001-4|丁|||贷|50.00"_s}));
    // Debit total, credit total and difference: 1,234.50 against 10 + 50 = 60.00 leaves 1,174.50.
    // The tiny debit of 1001-1 does not change the rounded figures.
    EXPECT_EQ(text(dialog, 1015).trimmed(), u"1,234.50"_s);
    EXPECT_EQ(text(dialog, 1016).trimmed(), u"60.00"_s);
    EXPECT_EQ(text(dialog, 1017).trimmed(), u"1,174.50"_s);
    EXPECT_EQ(dialog.GetListColumnFormat(4), LVCFMT_CENTER);
    EXPECT_EQ(dialog.GetListColumnFormat(5), LVCFMT_RIGHT);

    // Open on a leaf edits its opening balance on its own side.
    VkModalScript script;
    // The edit dialog must come up with the credit button checked, because the stored row of
    // 1001-4 has F -1. Only the amount is typed, so the side saved is the one proposed.
    script.then([](CVkDlg& d) {
        EXPECT_EQ(d.GetTemplateId(), 861u);
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1026)->isChecked());
        setText(d, 1029, u"80"_s);
        d.SendCommand(IDOK);
    });
    select(dialog, u"1001-4"_s);
    dialog.SendCommand(1021);
    EXPECT_EQ(rows(dialog).last(), u"1001-4|丁|||贷|80.00"_s);
    // The next leaf, without a balance, is proposed on the side of its class (cash: 借方), not
    // on the side of the leaf edited before: 200 typed there is a debit.
    db().Execute(u"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1001-5','戊','0','0','','0',0,0)"_s,
                 dbFailOnError);
    // A fresh dialog is needed because the first one filled its list before 1001-5 was inserted.
    CZwSubtDlg next(1, db(), 0, u"1001-5"_s, 0, 1, 0, 1, 0, 0);
    next.Create();
    script.then([](CVkDlg& d) {
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1025)->isChecked());
        setText(d, 1029, u"200"_s);
        d.SendCommand(IDOK);
    });
    select(next, u"1001-5"_s);
    next.SendCommand(1021);
    EXPECT_EQ(column(u"Select Trim(Str(F))+':'+Trim(Str(MY)) From P0 Where KNO='1001-5'"_s), QStringList{u"1:200"_s});
}

TEST_F(ZwSubtDlgTest, OpeningBalancesChangeOnlyWhileMonthOneIsOpen)
{
    db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1001-4',-1,50,0,'4','01')"_s,
                 dbFailOnError);
    const QString refused = u"本月已作月结，不能再修改年初余额！"_s;
    // The cases run in order on one database. The first turns the stored 50 into 80, and the later
    // ones start from that 80, so reordering them would break the expectations.
    const struct {
        int closedMonths;
        const char* amount;
        bool credit;
        QStringList messages;
        const char* shown;  // the leaf's row afterwards
        const char* stored;
    } cases[] = {
        {0, "80", true, {}, "1001-4|丁|||贷|80.00", "-1:80"},
        {1, "90", true, {refused}, "1001-4|丁|||贷|80.00", "-1:80"},
        {3, "80", false, {refused}, "1001-4|丁|||贷|80.00", "-1:80"},  // the side alone is a change too
        {3, "80", true, {}, "1001-4|丁|||贷|80.00", "-1:80"},          // unchanged: nothing to refuse
    };
    for (const auto& c : cases) {
        // MM counts the closed months: 0 leaves month 1 open, while 1 and 3 both lock the opening
        // balances.
        db().Execute(u"Update SYSTAB Set MM=?"_s, {std::int64_t(c.closedMonths)}, dbFailOnError);
        CZwSubtDlg dialog(1, db(), 0, u"1001-4"_s, 0, 1, 0, 1, 0, 0);
        dialog.Create();
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            setText(d, 1029, QString::fromLatin1(c.amount));
            d.GetDlgItemAs<QRadioButton>(c.credit ? 1026 : 1025)->setChecked(true);
            d.SendCommand(IDOK);
        });
        select(dialog, u"1001-4"_s);
        dialog.SendCommand(1021);
        EXPECT_EQ(prompts.messages(), c.messages) << c.closedMonths << ' ' << c.amount;
        EXPECT_EQ(rows(dialog).last(), QString::fromUtf8(c.shown)) << c.closedMonths << ' ' << c.amount;
        EXPECT_EQ(column(u"Select Trim(Str(F))+':'+Trim(Str(MY)) From P0 Where KNO='1001-4'"_s),
                  QStringList{QString::fromLatin1(c.stored)})
            << c.closedMonths << ' ' << c.amount;
    }
}

// The add and modify dialogs of the opening balances open at the bottom right inside the main
// window, never past the screen's edges, wherever the main window stands.
TEST_F(ZwSubtDlgTest, TheEditDialogOpensAtTheMainWindowsCornerOnScreen)
{
    QMainWindow main;
    SetMainWindow(&main);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect main;
        bool inside;  // the whole main window is on the screen
    } cases[] = {
        {"a window in the middle",
         QRect(area.left() + area.width() / 8, area.top() + area.height() / 8, area.width() * 3 / 4,
               area.height() * 3 / 4),
         true},
        {"a window as large as the screen", area, true},
        {"a window reaching past the bottom right",
         QRect(area.center().x(), area.center().y(), area.width(), area.height()), false},
    };
    for (const auto& c : cases) {
        for (int button : {1005, 1006}) {
            SCOPED_TRACE(std::string(c.name) + (button == 1005 ? " add" : " modify"));
            // Resets the shared placement object before each opening, so nothing kept in it from
            // one round can decide where the next dialog appears.
            GetDialogPlacement() = CVkDlgPlacement();
            main.setGeometry(c.main);
            main.show();
            CZwSubtDlg dialog(1, db(), 0, u"1001-4"_s, 0, 1, 0, 1, 0, 0);
            dialog.Create();
            select(dialog, u"1001-4"_s);
            QRect opened;
            bool shown = false;
            VkModalScript script;
            script.then([&](CVkDlg& d) {
                // The geometry is taken while the dialog is still up, as the command below returns
                // only after it has ended.
                opened = d.frameGeometry();
                shown = d.isVisible();
                d.EndDialog(IDCANCEL);
            });
            dialog.SendCommand(button);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(area.contains(opened)) << opened.x() << ',' << opened.y() << ' ' << opened.width() << 'x'
                                               << opened.height();
            const QRect m = main.frameGeometry();
            if (c.inside) {
                EXPECT_TRUE(m.contains(opened)) << opened.x() << ',' << opened.y() << ' ' << opened.width() << 'x'
                                                << opened.height() << " in " << m.width() << 'x' << m.height();
                // Together with the containment check this keeps the gap to the main window's
                // right and bottom edges between 0 and 12 pixels.
                EXPECT_LE(m.right() - opened.right(), 12);
                EXPECT_LE(m.bottom() - opened.bottom(), 12);
            }
        }
    }
    main.hide();
    SetMainWindow(nullptr);
}

TEST_F(ZwSubtDlgTest, QueryMonths)
{
    // The start month is checked first, then the end month, then their order: 5 to 3 passes both
    // range checks and fails on the last. An empty month is refused like 0.
    const struct {
        const char* start;
        const char* end;
        const char* message;  // "" accepted
    } cases[] = {
        {"1", "12", ""},
        {"0", "12", "起始月份必须在1～12之内，请重输！"},
        {"", "3", "起始月份必须在1～12之内，请重输！"},
        {"1", "13", "终止月份必须在1～12之内，请重输！"},
        {"5", "3", "终止月份不得小于起始月份，请重输！"},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        CZwSubtDlg dialog(1, db(), 3, u"1001"_s, 1, 1, 0, 1, 0, 0);
        // The string holds the year, the start month and the end month: 20070312 fills the fields
        // with 2007, 03 and 12.
        dialog.m_strQueryTime = u"20070312"_s;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.windowTitle(), u"查询选取账户"_s);
            EXPECT_EQ(text(d, 1008), u"查询时间：2007 年"_s);
            EXPECT_EQ(text(d, 1001) + text(d, 1009), u"0312"_s);
            EXPECT_FALSE(d.GetDlgItem(1015)->isVisible());  // no totals in a query
            EXPECT_TRUE(d.GetDlgItem(1012)->isVisible());    // 1001 is an upper-level subject
            setText(d, 1001, QString::fromLatin1(c.start));
            setText(d, 1009, QString::fromLatin1(c.end));
            d.SendCommand(1021);
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(prompts.messages().join(QString()), QString::fromUtf8(c.message)) << c.start << ' ' << c.end;
        if (!*c.message) {
            EXPECT_EQ(result, IDOK);
            // Typed months come back padded to two digits, so 1 and 12 give "01" and "12".
            EXPECT_EQ(dialog.m_strStartMonth + dialog.m_strEndMonth, u"0112"_s);
        }
    }
}

TEST_F(ZwSubtDlgTest, FormatsAndCopiesLoseTheirMarks)
{
    CZwSubtDlg subjects(1, db(), 0, QString(), 0, 0, 0, 1, 0, 0);
    CZwSubtDlg accounts(0, db(), 0, QString(), 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(subjects.GetListClipboardFormat(), 520);
    EXPECT_EQ(accounts.GetListClipboardFormat(), 532);

    // 1-2 has a child, so the copy has to take a subtree along. 1-30 begins with the text of the
    // target 1-3 without belonging to it, and must keep its marks when those of the copies are
    // cleared.
    ExecAll(db(), {"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,K0,K1,DW) Values(1,'1','一','0','0','','0','','','')",
                   "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,K0,K1,DW) Values(2,'1-2','二','a','0','','0','1','2','3')",
                   "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,K0,K1,DW) Values(3,'1-2-1','三','b','0','','0','1','','')",
                   "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,K0,K1,DW) Values(2,'1-30','四','a','0','','0','9','','')"});
    subjects.m_strLevelCode = u"1"_s;
    QString target = u"1-3"_s;
    ASSERT_TRUE(subjects.PasteItem(db(), u"1-2"_s, target, false));
    EXPECT_EQ(target, u"1-3"_s);
    EXPECT_EQ(column(u"Select KNO+':'+OP+':'+K0+':'+K1+':'+DW From Subt Where KNO Like '1-*' Order By KNO"_s),
              (QStringList{u"1-2:a:1:2:3"_s, u"1-2-1:b:1::"_s, u"1-3:0:::"_s, u"1-3-1:0:::"_s, u"1-30:a:9::"_s}));
    // Copying the whole subtree writes a single note, naming just its top code.
    EXPECT_EQ(logNotes(), QStringList{u"100:复制：科目：1-2->1-3"_s});
}

TEST_F(ZwSubtDlgTest, DeleteLogsAndRefusesReferencedSubjects)
{
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070105','0001',1,'x','1001-1',1,5,0,'4','01')"});
    PromptScript prompts;
    prompts.answer(IDYES).answer(IDOK);
    CZwSubtDlg dialog(1, db(), 0, u"1001-1"_s, 0, 0, 0, 1, 0, 0);
    dialog.Create();
    // 1001-1 is already selected through the constructor's code; this adds 1001-2, so a single
    // delete command covers a referenced subject and a free one.
    dialog.GetCodeList().SetItemSelected(dialog.GetCodeList().SelectItemByText(u"1001-2"_s), true);
    dialog.SendCommand(1003);
    // One question covers the whole selection, and refusing 1001-1 does not stop 1001-2 from being
    // deleted. The log names the deleted subject alone.
    EXPECT_EQ(prompts.messages(), (QStringList{u"真的要删除吗？"_s, u"“1001-1”已被引用，不能删除！"_s}));
    EXPECT_EQ(column(u"Select KNO From Subt Where KNO Like '1001-*' Order By KNO"_s),
              (QStringList{u"1001-1"_s, u"1001-3"_s, u"1001-4"_s}));
    EXPECT_EQ(logNotes(), QStringList{u"100:删除科目：1001-2"_s});
}

TEST_F(ZwSubtDlgTest, MaintenanceNeedsTheRight)
{
    // The second character of the rights decides these cases: 1 lets ledger 1 be maintained, 2
    // does not, yet 2 is enough for ledger 0. Empty rights refuse ledger 1.
    const struct {
        int ledger;
        const char* rights;
        bool maintain;
    } cases[] = {{1, "", false}, {1, "0111", true}, {1, "0211", false}, {0, "0211", true}};
    for (const auto& c : cases) {
        app.GetYearFile().m_strOperatorNo = u"007"_s;
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        CZwSubtDlg dialog(c.ledger, db(), 0, QString(), 0, 0, 0, 1, 0, 0);
        dialog.Create();
        EXPECT_EQ(dialog.HasMaintenanceRight(), c.maintain) << c.ledger << c.rights;
        for (int id : {1005, 1006, 1003, 1047})
            EXPECT_EQ(dialog.GetDlgItem(id)->isEnabled(), c.maintain) << id;
        EXPECT_EQ(dialog.IsListCommandAllowed(VkCmd::Paste), c.maintain);
        QString code;
        VkModalScript script;  // no handler: an edit dialog would be recorded
        EXPECT_FALSE(dialog.EditItem(code, true));  // unanswered or refused
        // EditItem returns false either way, so the number of dialogs recorded is what tells a
        // refusal from an edit dialog that opened and got no answer.
        EXPECT_EQ(script.shown().size(), c.maintain ? 1u : 0u);
    }
}

} // namespace

namespace {

// The list menu's item texts, without separators.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text() + u'=' + QString::number(action->data().toInt());
    return texts;
}

TEST_F(ZwSubtDlgTest, ContextMenuAttributesAndChoosing)
{
    for (int parentsMayBeChosen : {0, 1}) {
        CZwSubtDlg dialog(1, db(), 2, QString(), 0, 0, 0, 1, 0, 0);
        dialog.m_nParentsMayBeChosen = parentsMayBeChosen;
        dialog.Create();
        const QStringList texts = MenuTexts(dialog.GetCodeList().GetContextMenu());
        const qsizetype attributes = texts.indexOf(u"属性(&K)=43500"_s);
        // indexOf gives -1 for a missing entry, and the next line would then look at the first
        // menu item instead.
        ASSERT_GE(attributes, 0);
        EXPECT_TRUE(texts.value(attributes + 1).startsWith(u"删除(&R)"_s));
        EXPECT_EQ(texts.contains(u"打开(&O)=43523"_s), parentsMayBeChosen == 1);
        // Allowing parents to be chosen swaps command 43005 for 打开 with 43523; the two are not
        // offered together.
        EXPECT_EQ(texts.filter(u"=43005"_s).size(), parentsMayBeChosen ? 0 : 1);
    }
    // Choosing an upper-level subject directly when parents may be chosen.
    CZwSubtDlg dialog(1, db(), 1, QString(), 0, 0, 0, 1, 0, 0);
    dialog.m_nParentsMayBeChosen = 1;
    VkModalScript script;
    script.then([](CVkDlg& d) {
        select(d, u"1001"_s);
        d.SendCommand(1021);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Level 1001 alone would prove little, since kind 1 without the flag enters 1001 and gives the
    // same code; the IDOK above is what shows it was chosen.
    EXPECT_EQ(dialog.m_strLevelCode, u"1001"_s);
}

} // namespace
