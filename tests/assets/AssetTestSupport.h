#pragma once

#include "assets/AstCard.h"
#include "assets/AstDepreciation.h"
#include "ui/VkEdit.h"
#include "voucher/VoucherTestSupport.h"

// The voucher fixture's year file 2007 with fixed-asset subjects: 1601 (assets: 1601-1,
// 1601-2, 1601-3), 1602 (accumulated depreciation: 1602-1, 1602-2) and 5502 (expenses:
// 5502-1, 5502-2).
class AssetTest : public VoucherTest {
public:
    void SetUp() override
    {
        VoucherTest::SetUp();
        const struct {
            const char* code;
            const char16_t* name;
            int level;
        } subjects[] = {{"1601", u"固定资产", 1},   {"1601-1", u"车床", 2},     {"1601-2", u"厂房", 2},
                        {"1601-3", u"汽车", 2},     {"1602", u"累计折旧", 1},   {"1602-1", u"设备折旧", 2},
                        {"1602-2", u"房屋折旧", 2}, {"5502", u"管理费用", 1},   {"5502-1", u"折旧费", 2},
                        {"5502-2", u"车间折旧", 2}};
        for (const auto& s : subjects)
            exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,?,?,'','','',0,0)"),
                 {QString::fromLatin1(s.code), QString::fromUtf16(s.name), std::int64_t(s.level)});
    }

    static CAstCard card(const QString& kno, const QString& mo, const QString& zo, int method, double life,
                         double months, double residual = 0.0, const QString& bt = QStringLiteral("200612"))
    {
        CAstCard c;
        c.KNO = kno;
        c.MO = mo;
        c.ZO = zo;
        c.K = method;
        c.uy = life;
        c.zt = months;
        c.zy = residual;
        c.nu = 1;
        c.dw = QStringLiteral("台");
        c.BT = bt;
        return c;
    }
    // Runs the dialog for `month` on the 28th as voucher `cer`, answering 是 to a run again,
    // which ends with `result` (IDOK: a voucher written); gives the messages shown, that
    // question left out.
    QStringList depreciate(const QString& month, const QString& cer, int result = IDOK)
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        CAstDepreciationDlg dialog(db(), month);
        VkModalScript modal;
        modal.then([&cer](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1003)->setText(QStringLiteral("28"));
            d.GetDlgItemAs<CVkEdit>(1004)->setText(cer);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(QStringLiteral("0"));
            d.SendCommand(IDOK);
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), result);
        QStringList messages = prompts.messages();
        if (!messages.isEmpty() && messages.first().contains(QStringLiteral("是否再次计提")))
            messages.removeFirst();
        return messages;
    }
    // "subject direction amount" of each line of voucher (month, cer), as stored.
    QStringList lines(const QString& month, const QString& cer)
    {
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select KNO,F,MY From P0 Where TT=? And CER=? Order By RN"), {month, cer});
             !rs.isEOF(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3").arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getDouble(2), 0, 'f', 2);
        return out;
    }
    // A ledger line of voucher `cer` in month `tt` (an opening line with an empty number).
    void ledgerLine(const QString& tt, const QString& cer, const QString& kno, int f, double my,
                    const QString& mk = QStringLiteral("4"), const QString& mry = QStringLiteral("期初"))
    {
        exec(QStringLiteral("Insert Into P0(T,TT,CER,RN,MRY,KNO,F,MY,NU,MK,OPNO,LY,bz) "
                            "Values('20070101',?,?,1,?,?,?,?,0,?,'201','0','0')"),
             {tt, cer, mry, kno, std::int64_t(f), my, mk});
    }
};
