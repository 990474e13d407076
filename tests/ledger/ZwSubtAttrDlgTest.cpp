// The subject attributes dialog: which boxes an upper-level subject, a leaf or a batch
// offers, the required unit or currency, and what a batch writes and leaves alone.
#include "ledger/ZwSubtAttrDlg.h"
#include "LedgerDlgTestSupport.h"

#include <QCheckBox>
#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// Every test opens the same small tree under 1002: a plain leaf, an upper-level subject with a
// currency, its child, and a leaf with a unit. Dialogs are either created and inspected, or run
// modally with a script working the controls, after which row() and logNotes() show what was
// written.
class ZwSubtAttrDlgTest : public LedgerDlgTest {
protected:
    void SetUp() override
    {
        LedgerDlgTest::SetUp();
        // FZ is the auxiliary kind (0 none, 1 unit, 2 currency) and FZN its unit or currency
        // number. DL is the multi-column mark, DLF the side as 1 or -1, and DLW the width.
        open({"Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(1,'1002','银行','0','0','','1',0,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1002-1','甲','0','0','','0',1,8)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1002-2','乙','0','2','0001','1',-1,8)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(3,'1002-2-1','丙','0','0','','0',1,0)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL,DLF,DLW) Values(2,'1002-3','丁','0','1','吨','0',1,8)",
              "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
              "Insert Into Wbt(WNO,NA,HO) Values('0002','港币','')"});
    }
    static QCheckBox* box(CVkDlg& d, int id) { return d.GetDlgItemAs<QCheckBox>(id); }
    // Gives the five attributes in the order FZ, FZN, DL, DLF, DLW, so 2|0002|0|-1|8 is a currency
    // subject with number 0002, no multi-column, side -1 and width 8.
    QString row(const char* code)
    {
        JetRecordset rs = db().OpenRecordset(u"Select FZ,FZN,DL,DLF,DLW From Subt Where KNO=?"_s,
                                             {QString::fromLatin1(code)});
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << rs.getText(i);
        return out.join(u'|');
    }
};

TEST_F(ZwSubtAttrDlgTest, WhatEachSelectionOffers)
{
    // Each enabled string has one digit for each control, in the order of the ids above it: 001100
    // means only 1041 and 1048 can be used. The box 1041 is partly checked when the chosen
    // subjects differ in DL, as 1002-1 and 1002-2 do.
    const struct {
        const char* parent;
        QStringList codes;
        const char* enabled;  // 1038 1039 1041 1048 1001 1040
        Qt::CheckState multi;
    } cases[] = {
        {"1002", {u"1002-2"_s}, "001100", Qt::Checked},     // upper level: no auxiliary kind
        {"1002", {u"1002-3"_s}, "110110", Qt::Unchecked},   // a leaf with a unit: no multi-column
        {"1002", {u"1002-1"_s, u"1002-3"_s}, "001100", Qt::Unchecked},  // kinds differ
        {"1002", {u"1002-1"_s, u"1002-2"_s}, "001100", Qt::PartiallyChecked},
        {"", {u"1002"_s}, "001000", Qt::Checked},            // top level: no multi-column parent
    };
    for (const auto& c : cases) {
        CZwSubtAttrDlg dialog(1, db(), QString::fromLatin1(c.parent), c.codes);
        dialog.Create();
        QString enabled;
        for (int id : {1038, 1039, 1041, 1048, 1001, 1040})
            enabled += dialog.GetDlgItem(id)->isEnabled() ? u'1' : u'0';
        EXPECT_EQ(enabled, QString::fromLatin1(c.enabled)) << c.codes.join(u',').toStdString();
        EXPECT_EQ(box(dialog, 1041)->checkState(), c.multi) << c.codes.join(u',').toStdString();
        EXPECT_EQ(dialog.windowTitle(), u"账户属性设置、修改"_s);
    }
    // The stored values of a single leaf are loaded into the controls: FZ 1 checks 1038, the unit
    // goes to 1001, the width to 1044, and DLF 1 checks 1048.
    CZwSubtAttrDlg leaf(1, db(), u"1002"_s, {u"1002-3"_s});
    leaf.Create();
    EXPECT_TRUE(box(leaf, 1038)->isChecked());
    EXPECT_EQ(text(leaf, 1001), u"吨"_s);
    EXPECT_EQ(text(leaf, 1044), u"8"_s);
    EXPECT_TRUE(box(leaf, 1048)->isChecked());
}

TEST_F(ZwSubtAttrDlgTest, SingleLeafNeedsItsUnitOrCurrency)
{
    PromptScript prompts;
    CZwSubtAttrDlg dialog(1, db(), u"1002"_s, {u"1002-1"_s});
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        // Choosing the unit kind opens the unit box, but OK with that box empty only prompts and
        // keeps the dialog open.
        box(d, 1038)->click();
        EXPECT_TRUE(d.GetDlgItem(1001)->isEnabled());
        d.SendCommand(IDOK);
        EXPECT_TRUE(d.isVisible());
        // The two kinds exclude each other: checking the currency box clears the unit box and
        // closes its field.
        box(d, 1039)->click();
        EXPECT_FALSE(box(d, 1038)->isChecked());
        EXPECT_FALSE(d.GetDlgItem(1001)->isEnabled());
        d.SendCommand(IDOK);
        EXPECT_TRUE(d.isVisible());
        // Index 1 is the second currency, 0002. None is chosen beforehand, which is why the OK
        // before this was refused.
        d.GetDlgItemAs<QComboBox>(1040)->setCurrentIndex(1);
        // The box was checked for DLF 1; the click clears it, so -1 is stored.
        box(d, 1048)->click();
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(prompts.messages(), (QStringList{u"你已设置了数量金额式核算，请确定计量单位。"_s, u"你已设置了外币核算，请选择币种。"_s}));
    EXPECT_EQ(row("1002-1"), u"2|0002|0|-1|8"_s);
    EXPECT_EQ(logNotes(), QStringList{u"100:修改科目：1002-1的属性。"_s});
}

TEST_F(ZwSubtAttrDlgTest, BatchLeavesDifferingValuesAndUpperLevelKinds)
{
    CZwSubtAttrDlg dialog(1, db(), u"1002"_s, {u"1002-1"_s, u"1002-2"_s, u"1002-3"_s});
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        // Different kinds: the auxiliary boxes stay as they are; the width is left at 8.
        EXPECT_FALSE(box(d, 1038)->isEnabled());
        // The sides are 1, -1 and 1. Left in the third state, the box must not change any of them.
        EXPECT_EQ(box(d, 1048)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(text(d, 1044), u"8"_s);
        box(d, 1041)->click();  // leaves the third state
        EXPECT_FALSE(box(d, 1041)->isTristate());
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The expected mark is read from the box, so the test does not depend on which state the click
    // leads to.
    const QString multi = box(dialog, 1041)->isChecked() ? u"1"_s : u"0"_s;
    // Only DL becomes the same for all three; kind, unit or currency, and side keep their own
    // values.
    EXPECT_EQ(row("1002-1"), u"0||"_s + multi + u"|1|8"_s);
    EXPECT_EQ(row("1002-2"), u"2|0001|"_s + multi + u"|-1|8"_s);
    EXPECT_EQ(row("1002-3"), u"1|吨|"_s + multi + u"|1|8"_s);
    // One log line covers the batch; it names the first two subjects and puts 等 for the rest.
    EXPECT_EQ(logNotes(), QStringList{u"100:修改科目：1002-1、1002-2等的属性。"_s});

    // Two subjects of one kind, one of them upper-level: only the leaf takes the unit.
    ExecAll(db(), {"Update Subt Set FZ='0',FZN='',DL='0' Where KNO='1002-1' Or KNO='1002-2'"});
    CZwSubtAttrDlg batch(1, db(), u"1002"_s, {u"1002-1"_s, u"1002-2"_s});
    VkModalScript second;
    second.then([&](CVkDlg& d) {
        EXPECT_EQ(box(d, 1041)->checkState(), Qt::Unchecked);
        box(d, 1038)->click();
        setText(d, 1001, u"件"_s);
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(batch.DoModal(), IDOK);
    EXPECT_EQ(row("1002-1"), u"1|件|0|1|8"_s);
    // Only kind and unit are compared: the upper-level subject must still have FZ 0 and an empty
    // FZN.
    EXPECT_EQ(row("1002-2").left(3), u"0||"_s);
}

TEST_F(ZwSubtAttrDlgTest, NoCurrencyNoForeignBoxAndDeletedSubjectCancels)
{
    // The currencies go before the dialog is made, so the foreign currency box is disabled from
    // the start.
    ExecAll(db(), {"Delete From Wbt"});
    PromptScript prompts;
    CZwSubtAttrDlg dialog(1, db(), u"1002"_s, {u"1002-1"_s});
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_FALSE(d.GetDlgItem(1039)->isEnabled());
        // The subject disappears while the dialog is open, as if removed by another operator. OK
        // then ends as a cancel, with one message and no log line.
        ExecAll(db(), {"Delete From Subt Where KNO='1002-1'"});
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"被选择对象已被删除，无法更新设置！"_s});
    EXPECT_TRUE(logNotes().isEmpty());
}

} // namespace
