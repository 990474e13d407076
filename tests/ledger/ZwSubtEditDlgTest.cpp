// The subject edit dialog: the proposed code and its room, the amount layouts, dependent
// amounts, the checks and what an add or a modify writes and logs.
#include "ledger/ZwSubtEditDlg.h"
#include "LedgerDlgTestSupport.h"

#include <QApplication>
#include <QRadioButton>
#include <QToolTip>
#include "ui/VkEdit.h"
#include "support/KeyPress.h"

using namespace Qt::StringLiterals;

namespace {

const char* const kSubjects[] = {
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1001','现金','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'1001-1','人民币','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'1001-2','备用金','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'1001-9','其他','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1002','银行','0','2','0001','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1003','材料','0','1','吨','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'2','二','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'3','三','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'5','五','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'5-2','五二','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(3,'5-2-33','x','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(4,'5-2-33-4','y','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1234567890123456789012','长','0','0','','0')",
    "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'1234567890123456789012-99','长子','0','0','','0')",
    "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
};

class ZwSubtEditDlgTest : public LedgerDlgTest {
protected:
    void SetUp() override
    {
        LedgerDlgTest::SetUp();
        makeYearFile([](JetDb& db) {
            for (const char* sql : kSubjects)
                db.Execute(QString::fromUtf8(sql), dbFailOnError);
        });
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // Runs the dialog with a handler and answers its messages with OK.
    int run(CZwSubtEditDlg& dialog, const std::function<void(CVkDlg&)>& handler)
    {
        VkModalScript script;
        script.then(handler);
        return dialog.DoModal();
    }
    QStringList openingRows()
    {
        return column(u"Select KNO+':'+Trim(Str(F))+':'+Trim(Str(MY))+':'+Trim(Str(NU)) From P0 "
                      "Where strcomp(CER,'    ',0)=0 Order By KNO"_s);
    }
};

TEST_F(ZwSubtEditDlgTest, ProposalsAndRoom)
{
    const struct {
        const char* parent;
        const char* code;
        int add;
        const char* proposal;
        int room;
    } cases[] = {
        {"1001", "1001-2", 1, "10", 20},   // one past the greatest child
        {"1002", "", 1, "1", 20},          // the first child
        {"1234567890123456789012", "", 1, "99", 2},  // "100" does not fit
        {"5", "5-2", 0, "2", 18},          // the subtree's longest code must still fit
        {"", "1001", 0, "1001", 23},
    };
    for (const auto& c : cases) {
        CZwSubtEditDlg dialog(1, db(), QString::fromLatin1(c.parent), QString::fromLatin1(c.code), c.add);
        dialog.Create();
        EXPECT_EQ(text(dialog, 1023), QString::fromLatin1(c.proposal)) << c.parent << ' ' << c.code;
        EXPECT_EQ(dialog.GetRoom(), c.room) << c.parent << ' ' << c.code;
        EXPECT_EQ(text(dialog, 1037), c.parent[0] ? QString::fromLatin1(c.parent) + u'-' : QString());
    }
    // With a top level of 1 to 5 only, the proposal is 6.
    ExecAll(db(), {"Delete From Subt Where Len(KNO)>1"});
    ExecAll(db(), {"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1','一','0','0','','0')",
                   "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'4','四','0','0','','0')"});
    CZwSubtEditDlg top(1, db(), QString(), QString(), 1);
    top.Create();
    EXPECT_EQ(text(top, 1023), u"6"_s);
}

TEST_F(ZwSubtEditDlgTest, AmountLayoutsByAuxiliaryKind)
{
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1003',-1,250,1.2346,'4','01')"});
    const struct {
        const char* code;
        int openBalance;
        int layout;
        const char* title;
        const char* captions;  // 1032|1033|1034|1031
    } cases[] = {
        {"1001-1", 1, 1, "修改账户代码、名称和期初数...", "金    额：|||"},
        {"1003", 1, 2, "修改账户代码、名称和期初数...", "数    量：|单    价：|金    额：|吨"},
        {"1002", 1, 2, "修改账户代码、名称和期初数...", "外 币 数：|汇    率：|本 位 币：|美元"},
        {"1001", 1, 0, "修改账户代码和名称...", "|||"},
        {"1003", 0, 0, "修改账户代码和名称...", "|||"},
    };
    for (const auto& c : cases) {
        CZwSubtEditDlg dialog(1, db(), QString(), QString::fromLatin1(c.code), 0);
        dialog.m_nOpenBalance = c.openBalance;
        dialog.Create();
        dialog.show();
        EXPECT_EQ(dialog.GetAmountLayout(), c.layout) << c.code;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title)) << c.code;
        QStringList shown;
        for (int id : {1032, 1033, 1034, 1031})
            shown << (dialog.GetDlgItem(id)->isVisible() ? text(dialog, id) : QString());
        EXPECT_EQ(shown.join(u'|'), QString::fromUtf8(c.captions)) << c.code;
        EXPECT_EQ(dialog.GetDlgItem(1025)->isVisible(), c.layout > 0) << c.code;
    }
    // The stored credit balance shows as such, the quantity to its four places.
    CZwSubtEditDlg dialog(1, db(), QString(), u"1003"_s, 0);
    dialog.m_nOpenBalance = 1;
    dialog.Create();
    EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(1026)->isChecked());
    EXPECT_EQ(text(dialog, 1027), u"1.2346"_s);
    EXPECT_EQ(text(dialog, 1029), u"250.00"_s);
    EXPECT_EQ(text(dialog, 1028), u"202.4947"_s);
}

TEST_F(ZwSubtEditDlgTest, EnterGoesDownTheFormToConfirm)
{
    const struct {
        const char* code;
        int add;
        int openBalance;
        int start;  // the field that has the focus first, 0 the one the dialog gives it
        const char* path;  // ids focused by each Enter, radio buttons left out, to the confirm button "1"
    } cases[] = {
        {"1001", 1, 0, 0, "1023 1024 1"},            // a new subject: code, then the name it needs
        {"1001-1", 0, 0, 0, "1023 1024 1"},          // renaming
        {"1001-1", 0, 1, 0, "1029 1"},               // the opening amount comes first and ends the form
        {"1001-1", 0, 1, 1023, "1024 1029 1"},       // from the code down through the amount
        {"1003", 0, 1, 1024, "1027 1028 1029 1"},    // quantity, price, amount in the order shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.openBalance ? " with the opening balance" : ""));
        CZwSubtEditDlg dialog(1, db(), c.add ? u"1001"_s : QString(), QString::fromLatin1(c.code), c.add);
        dialog.m_nOpenBalance = c.openBalance;
        dialog.Create();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QCoreApplication::processEvents();
        if (c.start)
            dialog.GetDlgItem(c.start)->setFocus();
        QStringList path;
        if (!c.start)
            path << QApplication::focusWidget()->objectName();
        for (int presses = 0; presses < 10 && path.value(path.size() - 1) != u"1"_s; ++presses) {
            PressUserKey(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            ASSERT_TRUE(dialog.isVisible()) << "Enter confirmed before the form's end";
            if (!qobject_cast<QRadioButton*>(focus))
                path << focus->objectName();
        }
        EXPECT_EQ(path.join(u' '), QString::fromLatin1(c.path));
    }
}

TEST_F(ZwSubtEditDlgTest, DependentAmounts)
{
    CZwSubtEditDlg dialog(1, db(), QString(), u"1003"_s, 0);
    dialog.m_nOpenBalance = 1;
    dialog.Create();
    const struct {
        const char* quantity;
        const char* price;
        const char* amount;
        int leave;  // 0 quantity, 1 price, 2 amount
        const char* priceAfter;
        const char* amountAfter;
    } cases[] = {
        {"3", "", "10", 0, "3.3333", "10"},
        {"3", "", "10", 2, "3.3333", "10"},
        {"0", "9", "10", 0, "", "10"},
        {"-3", "", "10", 2, "", "10"},
        {"4", "2.5", "", 1, "2.5", "10.00"},
        {"4", "", "7", 1, "", "7"},
        {"4", "0.0001", "", 1, "0.0001", ""},
    };
    for (const auto& c : cases) {
        setText(dialog, 1027, QString::fromLatin1(c.quantity));
        setText(dialog, 1028, QString::fromLatin1(c.price));
        setText(dialog, 1029, QString::fromLatin1(c.amount));
        if (c.leave == 0)
            dialog.OnQuantityKillFocus();
        else if (c.leave == 1)
            dialog.OnPriceKillFocus();
        else
            dialog.OnAmountKillFocus();
        EXPECT_EQ(text(dialog, 1028), QString::fromLatin1(c.priceAfter)) << c.quantity << ' ' << c.amount;
        EXPECT_EQ(text(dialog, 1029), QString::fromLatin1(c.amountAfter)) << c.quantity << ' ' << c.price;
    }
}

TEST_F(ZwSubtEditDlgTest, CodeBelowOneIsRefused)
{
    for (const char* code : {"0", "", "000"}) {
        PromptScript prompts;
        CZwSubtEditDlg dialog(1, db(), u"1001"_s, QString(), 1);
        bool stayed = false;
        run(dialog, [&](CVkDlg& d) {
            setText(d, 1023, QString::fromLatin1(code));
            setText(d, 1024, u"新"_s);
            d.SendCommand(IDOK);
            stayed = d.isVisible();
        });
        EXPECT_TRUE(stayed) << code;
        EXPECT_EQ(prompts.messages(), QStringList{u"账户代码不能为空值或小于1！"_s}) << code;
    }
    EXPECT_EQ(column(u"Select Count(*) From Subt Where KNO Like '1001-*'"_s), QStringList{u"3"_s});
}

// The side an opening balance is proposed on is the subject's own: its opening row's, else the
// 余额方向 a split subject states (DLF), else its class's by the first digit of its code, read
// in the chart the year keeps (five classes, or six once a subject of class 6 exists). The DLF
// of a subject not split is a multi-column page's column side: -1 there, as the 属性 dialog
// writes it for a subject saved without 借方栏, proposes nothing.
TEST_F(ZwSubtEditDlgTest, TheSideProposedIsTheSubjectsOwn)
{
    const auto subject = [&](const char* code, int dlf = 0, const char* op = "0") {
        db().Execute(u"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,?,'科目',?,'0','','0',?,0)"_s,
                     {QString::fromLatin1(code), QString::fromLatin1(op), std::int64_t(dlf)}, dbFailOnError);
    };
    for (const char* code : {"1122", "2202", "3101", "4101", "5101", "5401"})
        subject(code);
    subject("1231", -1, "a");  // a split subject's stated credit side
    subject("1405", -1);       // a column side, no balance side
    db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1122',-1,5,0,'4','01')"_s,
                 dbFailOnError);
    const auto proposed = [&](const QString& code) {
        CZwSubtEditDlg dialog(1, db(), QString(), code, 0);
        dialog.m_nOpenBalance = 1;
        int side = 0;
        run(dialog, [&](CVkDlg& d) {
            side = d.GetDlgItemAs<QRadioButton>(1025)->isChecked() ? 1 : d.GetDlgItemAs<QRadioButton>(1026)->isChecked() ? -1 : 0;
            d.SendCommand(IDCANCEL);
        });
        return side;
    };
    const struct {
        const char* code;
        int side;
    } fiveClasses[] = {{"1122", -1}, {"1231", -1}, {"1405", 1},  {"1001-1", 1}, {"2202", -1},
                       {"3101", -1}, {"4101", 1},  {"5101", -1}, {"5401", 1}},
      sixClasses[] = {{"3001", 1}, {"4001", -1}, {"5001", 1}, {"6001", -1}, {"6301", -1}, {"6602", 1}, {"2202", -1}};
    for (const auto& c : fiveClasses)
        EXPECT_EQ(proposed(QString::fromLatin1(c.code)), c.side) << c.code;
    for (const char* code : {"3001", "4001", "5001", "6001", "6301", "6602"})
        subject(code);
    for (const auto& c : sixClasses)
        EXPECT_EQ(proposed(QString::fromLatin1(c.code)), c.side) << c.code;

    // A new top-level subject's side follows the code typed, until the operator picks one.
    CZwSubtEditDlg add(1, db(), QString(), QString(), 1);
    add.m_nOpenBalance = 1;
    run(add, [&](CVkDlg& d) {
        auto* code = d.GetDlgItemAs<QLineEdit>(1023);
        code->setFocus();
        code->selectAll();
        PressUserKey(code, Qt::Key_unknown, Qt::NoModifier, u"2"_s);
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1026)->isChecked());
        d.GetDlgItemAs<QRadioButton>(1025)->click();
        PressUserKey(code, Qt::Key_unknown, Qt::NoModifier, u"2"_s);
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1025)->isChecked());
        d.SendCommand(IDCANCEL);
    });
}

TEST_F(ZwSubtEditDlgTest, AddWritesSubjectOpeningAndLog)
{
    const struct {
        const char* code;
        const char* amount;
        bool credit;
        const char* opening;  // "" none
    } cases[] = {
        {"007", "0.00005", false, ""},
        {"11", "1234.5", true, "1001-11:-1:1234.5:0"},
    };
    for (const auto& c : cases) {
        CZwSubtEditDlg dialog(1, db(), u"1001"_s, u"1001-2"_s, 1);
        dialog.m_nOpenBalance = 1;
        ASSERT_EQ(run(dialog,
                      [&](CVkDlg& d) {
                          EXPECT_EQ(text(d, 1024), QString());  // never the selected row's name
                          setText(d, 1023, QString::fromLatin1(c.code));
                          setText(d, 1024, u"新户"_s);
                          setText(d, 1029, QString::fromLatin1(c.amount));
                          d.GetDlgItemAs<QRadioButton>(c.credit ? 1026 : 1025)->setChecked(true);
                          d.SendCommand(IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(dialog.m_nDirection, c.credit ? -1 : 1);
    }
    EXPECT_EQ(column(u"Select KNO+':'+NA+':'+Trim(Str(CLAS)) From Subt Where KNO Like '1001-?' Or KNO Like '1001-?" "?'"
                     " Order By KNO"_s),
              (QStringList{u"1001-1:人民币:2"_s, u"1001-11:新户:2"_s, u"1001-2:备用金:2"_s, u"1001-7:新户:2"_s,
                           u"1001-9:其他:2"_s}));
    EXPECT_EQ(openingRows(), QStringList{u"1001-11:-1:1234.5:0"_s});
    EXPECT_EQ(logNotes(), (QStringList{u"100:增加科目：新户(1001-7)"_s, u"100:增加科目：新户(1001-11)"_s,
                                       u"101:录入科目新户(1001-11)的期初余额：1234.5"_s}));
}

// "1601-1" typed into the code of 增加新账户: the field holds this level's digits only, so the
// "-" is told beside the field (how a sub-subject is added), never dropped unseen, and the
// code stored is the code the field shows.
TEST_F(ZwSubtEditDlgTest, ACodeCharacterTheFieldRefusesIsToldAndTheCodeStoredIsTheOneShown)
{
    CZwSubtEditDlg dialog(1, db(), QString(), QString(), 1);
    QString told, shown;
    ASSERT_EQ(run(dialog,
                  [&](CVkDlg& d) {
                      auto* code = d.GetDlgItemAs<CVkEdit>(1023);
                      ASSERT_TRUE(code);
                      code->setFocus();
                      code->clear();
                      QToolTip::hideText();
                      for (const QChar ch : u"1601-1"_s) {
                          PressUserKey(code, ch == u'-' ? Qt::Key_Minus : Qt::Key(Qt::Key_0 + ch.digitValue()),
                                       Qt::NoModifier, QString(ch));
                          if (ch == u'-')
                              told = QToolTip::isVisible() ? QToolTip::text() : QString();
                      }
                      shown = code->text();
                      setText(d, 1024, u"长期投资"_s);
                      d.SendCommand(IDOK);
                  }),
              IDOK);
    QToolTip::hideText();
    EXPECT_TRUE(told.startsWith(u"不能输入“-”："_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"下级账户"_s)) << told.toStdString();
    EXPECT_EQ(shown, u"16011"_s);
    EXPECT_EQ(column(u"Select KNO From Subt Where NA='长期投资'"_s), QStringList{shown});
}

// 新增 with a subject selected that has an opening balance: the new subject starts with an
// empty name and no amount, the code following the selection; Enter down the form asks for a
// name instead of storing one nobody typed; a code too long for a number says so.
TEST_F(ZwSubtEditDlgTest, ANewSubjectStartsEmptyWhateverIsSelected)
{
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1001-2',1,-81758.73,0,'4','01')"});
    bool stayed = false;
    {
        const QStringList openingBefore = openingRows();
        CZwSubtEditDlg dialog(1, db(), u"1001"_s, u"1001-2"_s, 1);
        dialog.m_nOpenBalance = 1;
        PromptScript prompts;
        QString name, amount, code;
        int layout = -1;
        run(dialog, [&](CVkDlg& d) {
            name = text(d, 1024);
            amount = text(d, 1029);
            code = text(d, 1023);
            layout = static_cast<CZwSubtEditDlg&>(d).GetAmountLayout();
            // Confirmed as it opened: nothing nobody typed is stored.
            d.SendCommand(IDOK);
            stayed = d.isVisible();
            d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(name, QString());
        EXPECT_EQ(amount, QString());
        EXPECT_EQ(code, u"10"_s) << "the code proposed follows the codes of the level";
        EXPECT_EQ(layout, 1);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(prompts.messages(), QStringList{u"账户名称不能为空！"_s});
        EXPECT_EQ(column(u"Select Count(*) From Subt Where KNO='1001-10'"_s), QStringList{u"0"_s});
        EXPECT_EQ(openingRows(), openingBefore);
    }

    // 25 digits: too long for a code, and said so.
    PromptScript tooLong;
    CZwSubtEditDlg second(1, db(), QString(), QString(), 1);
    stayed = false;
    run(second, [&](CVkDlg& d) {
        setText(d, 1023, u"1234567890123456789012345"_s);
        setText(d, 1024, u"长代码"_s);
        d.SendCommand(IDOK);
        stayed = d.isVisible();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(tooLong.messages(),
              QStringList{u"账户代码“1234567890123456789012345”太长：本级代码最多18位数字！"_s});
}

TEST_F(ZwSubtEditDlgTest, ModifyReplacesOrRemovesTheOpeningRow)
{
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1003',1,250,5,'4','01')"});
    const struct {
        const char* quantity;
        const char* amount;
        const char* rows;
    } cases[] = {
        {"5", "", "1003:1:0:5"},
        {"", "", ""},
        {"2", "30", "1003:1:30:2"},
    };
    for (const auto& c : cases) {
        CZwSubtEditDlg dialog(1, db(), QString(), u"1003"_s, 0);
        dialog.m_nOpenBalance = 1;
        ASSERT_EQ(run(dialog,
                      [&](CVkDlg& d) {
                          setText(d, 1027, QString::fromLatin1(c.quantity));
                          setText(d, 1029, QString::fromLatin1(c.amount));
                          d.SendCommand(IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(openingRows().join(u','), QString::fromLatin1(c.rows)) << c.quantity << ' ' << c.amount;
    }
    EXPECT_EQ(logNotes().first(), u"100:修改科目：材料(1003)成材料(1003)"_s);
    EXPECT_EQ(logNotes().last(), u"101:将(1003)的期初余额修改成：30"_s);

    // A new code recodes the subject.
    CZwSubtEditDlg dialog(1, db(), QString(), u"1003"_s, 0);
    ASSERT_EQ(run(dialog, [&](CVkDlg& d) { setText(d, 1023, u"1008"_s); d.SendCommand(IDOK); }), IDOK);
    EXPECT_EQ(dialog.GetFullCode(), u"1008"_s);
    EXPECT_EQ(column(u"Select KNO From P0"_s), QStringList{u"1008"_s});
}

// Once month 1 is closed an opening balance stays as it is, whatever the dialog is asked:
// a refused OK leaves subject and balance untouched, a plain rename still goes through.
TEST_F(ZwSubtEditDlgTest, AClosedMonthOneKeepsTheOpeningBalances)
{
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x','1003',1,250,5,'4','01')",
                   "Update SYSTAB Set MM=1"});
    const QString refused = u"本月已作月结，不能再修改年初余额！"_s;
    const struct {
        const char* what;
        const char* parent;
        const char* code;  // "" adds under the parent
        const char* segment;
        const char* name;
        const char* quantity;
        const char* amount;
        int result;
        QStringList messages;
        const char* subjects;  // codes and names under the parent, or the subject itself
    } cases[] = {
        {"amount changed", "", "1003", "1003", "新名", "5", "300", IDCANCEL, {refused}, "1003:材料"},
        {"quantity changed", "", "1003", "1003", "材料", "6", "250", IDCANCEL, {refused}, "1003:材料"},
        {"balance cleared", "", "1003", "1003", "材料", "", "", IDCANCEL, {refused}, "1003:材料"},
        {"renamed only", "", "1003", "1003", "原料", "5", "250", IDOK, {}, "1003:原料"},
        {"added with a balance", "1001", "", "7", "新户", "", "10", IDCANCEL, {refused}, ""},
        {"added without one", "1001", "", "8", "新户", "", "", IDOK, {}, "1001-8:新户"},
    };
    for (const auto& c : cases) {
        const QString parent = QString::fromLatin1(c.parent);
        CZwSubtEditDlg dialog(1, db(), parent, QString::fromLatin1(c.code), c.code[0] ? 0 : 1);
        dialog.m_nOpenBalance = 1;
        PromptScript prompts;
        const int result = run(dialog, [&](CVkDlg& d) {
            setText(d, 1023, QString::fromLatin1(c.segment));
            setText(d, 1024, QString::fromUtf8(c.name));
            if (d.GetDlgItem(1027)->isVisible())
                setText(d, 1027, QString::fromLatin1(c.quantity));
            setText(d, 1029, QString::fromLatin1(c.amount));
            d.SendCommand(IDOK);
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(prompts.messages(), c.messages) << c.what;
        const QString full = parent.isEmpty() ? QString::fromLatin1(c.code) : parent + u'-' + QString::fromLatin1(c.segment);
        EXPECT_EQ(column(u"Select KNO+':'+NA From Subt Where KNO='%1'"_s.arg(full)).join(u','), QString::fromUtf8(c.subjects))
            << c.what;
        EXPECT_EQ(openingRows(), QStringList{u"1003:1:250:5"_s}) << c.what;
    }
    // Open again, the same change goes through.
    ExecAll(db(), {"Update SYSTAB Set MM=0"});
    CZwSubtEditDlg dialog(1, db(), QString(), u"1003"_s, 0);
    dialog.m_nOpenBalance = 1;
    ASSERT_EQ(run(dialog, [&](CVkDlg& d) { setText(d, 1029, u"300"_s); d.SendCommand(IDOK); }), IDOK);
    EXPECT_EQ(openingRows(), QStringList{u"1003:1:300:5"_s});
}

TEST_F(ZwSubtEditDlgTest, OpeningWithoutCalendarSavesTheSubjectAndSaysSo)
{
    ExecAll(db(), {"Delete From SysCsTab Where Cs=4"});
    PromptScript prompts;
    CZwSubtEditDlg dialog(1, db(), QString(), QString(), 1);
    dialog.m_nOpenBalance = 1;
    ASSERT_EQ(run(dialog,
                  [&](CVkDlg& d) {
                      setText(d, 1023, u"9"_s);
                      setText(d, 1024, u"九"_s);
                      setText(d, 1029, u"10"_s);
                      d.SendCommand(IDOK);
                  }),
              IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{u"请先设置业务月，否则不能保存期初余额。"_s});
    EXPECT_EQ(column(u"Select NA From Subt Where KNO='9'"_s), QStringList{u"九"_s});
    EXPECT_TRUE(openingRows().isEmpty());
}

} // namespace
