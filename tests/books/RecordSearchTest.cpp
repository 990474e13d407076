// The record search: the dialog's checks, the query it builds, the rows and the total row.
#include "BookWindowSupport.h"

#include "books/MarkyDoc.h"
#include "platform/Prompt.h"
#include "support/RoundingCases.h"
#include "ui/VkEdit.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

struct Search {
    const char16_t* summary = u"";
    const char16_t* code = u"";
    const char16_t* amount1 = u"";
    const char16_t* amount2 = u"";
    const char16_t* start = u"01";
    const char16_t* end = u"12";
    int side = 3;  // 1 借方, 2 贷方, 3 自动
};

class RecordSearchTest : public BookWindowTest {
protected:
    // Runs the dialog with the search; the document when it opened, else null with the
    // message and the focused control.
    std::unique_ptr<CMarkyDoc> search(const Search& s, int flag = 107)
    {
        auto doc = std::make_unique<CMarkyDoc>();
        doc->m_nFlag = flag;
        doc->m_nModule = flag == 127 ? 2 : 1;
        doc->InitDocument();
        VkModalScript script;
        PromptScript prompts;
        focus = 0;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1018)->setText(QString::fromUtf16(s.summary));
            d.GetDlgItemAs<QLineEdit>(1019)->setText(QString::fromUtf16(s.code));
            d.GetDlgItemAs<QLineEdit>(1187)->setText(QString::fromUtf16(s.amount1));
            d.GetDlgItemAs<QLineEdit>(1105)->setText(QString::fromUtf16(s.amount2));
            d.GetDlgItemAs<QLineEdit>(1112)->setText(QString::fromUtf16(s.start));
            d.GetDlgItemAs<QLineEdit>(1113)->setText(QString::fromUtf16(s.end));
            auto& dialog = static_cast<CMarkyDlg&>(d);
            (s.side == 1 ? dialog.m_pDebit : s.side == 2 ? dialog.m_pCredit : dialog.m_pBoth)->setChecked(true);
            openEnabled = d.GetDlgItem(1)->isEnabled();
            d.SendCommand(1);
            if (d.isVisible())
                focus = d.focusWidget() ? d.focusWidget()->objectName().toInt() : -1;
        });
        const bool opened = doc->QueryBeforeLoad(true);
        messages = prompts.messages();
        if (!opened)
            return nullptr;
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
    static QStringList found(const CMarkyDoc& doc)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r)
            out << doc.m_rows[r].mid(0, doc.GetDataColumnCount()).join(u'|');
        return out;
    }
    QStringList messages;
    int focus = 0;
    bool openEnabled = false;
};

TEST_F(RecordSearchTest, RefusalsInTheirOrderWithTheirFocus)
{
    const struct {
        Search s;
        const char16_t* message;
        int focus;
    } cases[] = {
        {{u"", u"9999"}, u"给定的科代码不存在，请重输!", 1019},
        {{u"", u"", u"1.2.3"}, u"非法的金额，请重输!", 1187},
        {{u"", u"", u"100", u"2-"}, u"非法的金额，请重输!", 1105},
        {{u"", u"", u"300", u"200"}, u"后一个金额应不小于前一个金额", 1105},
        {{u"收", u"", u"", u"", u"0"}, u"起始月份不合理，请重输!", 1112},
        {{u"收", u"", u"", u"", u"05", u"04"}, u"终止月份不合理，请重输!", 1113},
        // 200 to 0 is a range that holds nothing.
        {{u"", u"", u"200", u"0"}, u"没有满足条件的记录", 1018},
        {{u"没有这样的摘要"}, u"没有满足条件的记录", 1018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.message).toStdString());
        EXPECT_FALSE(search(c.s));
        EXPECT_EQ(messages, QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(focus, c.focus);
    }
    // Nothing given: 打开 stays disabled.
    EXPECT_FALSE(search({}));
    EXPECT_FALSE(openEnabled);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordSearchTest, FoundLinesInOrderWithTheTotalRow)
{
    // By date, with a net total of 平.
    auto doc = search({u"暂付"});
    ASSERT_TRUE(doc) << messages.join(u'|').toStdString();
    const QStringList rows = found(*doc);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.first().toStdString(), "03|12|A003|1012|暂付|借|40");
    EXPECT_EQ(rows[4].toStdString(), "04|27|A007|1012|收回暂付|贷|100");
    EXPECT_EQ(rows.last().toStdString(), "||||  合      计|平|");
    EXPECT_EQ(doc->m_strCaption, u"  2007 年 1 月 至 12 月 摘要包含“暂付”"_s);
    EXPECT_EQ(doc->Conditions()[0], u"暂付"_s);

    // Amounts: a range, and one amount alone, counted independently.
    const auto count = [&](const QString& where) {
        return int(number(u"Select Count(*) From P0 Where MK='4' And "_s + where));
    };
    auto range = search({u"", u"", u"100", u"200"});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->GetRowCount(), count(u"MY>=100 And MY<=200"_s) + 1);
    auto exact = search({u"", u"", u"100"});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->GetRowCount(), count(u"MY=100"_s) + 1);
    EXPECT_TRUE(exact->m_strCaption.endsWith(u" 限制金额 = 100.00"_s));

    // One line: no total row.
    auto single = search({u"", u"5502-2"});
    ASSERT_TRUE(single);
    EXPECT_EQ(found(*single), QStringList{u"04|20|A002|5502-2|退回差旅|贷|50"_s});
    EXPECT_TRUE(single->m_strCaption.startsWith(u"账户：差旅费  2007 年"_s));

    // 100 debit and 30 credit: the total is 借 70.
    voucher(u"20070605"_s, u"D001"_s, u"测试"_s, {{u"1009"_s, 1, 100}, {u"2121"_s, -1, 100}});
    voucher(u"20070606"_s, u"D002"_s, u"测试"_s, {{u"1009"_s, -1, 30}, {u"2121"_s, 1, 30}});
    auto net = search({u"测试", u"1009"});
    ASSERT_TRUE(net);
    EXPECT_EQ(found(*net).last().toStdString(), "||||  合      计|借|70");
    auto debits = search({u"测试", u"", u"", u"", u"06", u"06", 1});
    ASSERT_TRUE(debits);
    EXPECT_EQ(debits->GetRowCount(), 3);  // 1009 debit 100, 2121 debit 30, the total
    EXPECT_TRUE(debits->m_strCaption.contains(u"(借方)"_s));
}

// A typed amount is searched for as the voucher store keeps it, by money's one rounding rule:
// 1.005 finds the stored 1.01, where "%.2f" of its binary value would look for 1.00; a range
// takes its ends the same way.
TEST_F(RecordSearchTest, TypedAmountsAreSearchedForAsTheyAreStored)
{
    int n = 0;
    for (const auto& c : kStoredAmountCases) {
        ++n;
        voucher(u"200707%1"_s.arg(n, 2, 10, QLatin1Char('0')), u"R%1"_s.arg(n, 3, 10, QLatin1Char('0')), u"舍入"_s,
                {{u"1009"_s, 1, c.stored}, {u"2121"_s, -1, c.stored}});
    }
    // The voucher numbers of the rows found (the total row has none).
    const auto numbers = [](const CMarkyDoc& doc) {
        QStringList out;
        for (const QString& row : found(doc))
            out << row.section(u'|', 2, 2);
        return out;
    };
    n = 0;
    for (const auto& c : kStoredAmountCases) {
        ++n;
        const std::u16string typed = QString::number(c.typed, 'g', 15).toStdU16String();
        auto doc = search({u"舍入", u"1009", typed.c_str()});
        ASSERT_TRUE(doc) << c.typed << " " << messages.join(u'|').toStdString();
        EXPECT_EQ(numbers(*doc), QStringList{u"R%1"_s.arg(n, 3, 10, QLatin1Char('0'))}) << c.typed;
        EXPECT_TRUE(doc->m_strCaption.contains(u" 限制金额 = "_s + QString::asprintf("%.2f", c.stored) + u' ')) << c.typed;
    }
    auto range = search({u"舍入", u"1009", u"1.005", u"2.675"});
    ASSERT_TRUE(range) << messages.join(u'|').toStdString();
    EXPECT_EQ(found(*range), (QStringList{u"07|01|R001|1009|舍入|借|1.01"_s, u"07|02|R002|1009|舍入|借|2.68"_s,
                                          u"||||  合      计|借|3.69"_s}));
    EXPECT_TRUE(range->m_strCaption.contains(u" 金额在[1.01 ～ 2.68]内 "_s)) << range->m_strCaption.toStdString();
}

TEST_F(RecordSearchTest, RestoredTextsWithQuotesAndBlanksAreSearchedFor)
{
    // The edit fields refuse quotes and blanks while typing; texts restored from the
    // condition list reach the checks as they are.
    voucher(u"20070607"_s, u"D003"_s, u"付O'Brien款"_s, {{u"5502-1"_s, 1, 12}, {u"2121"_s, -1, 12}});
    CMarkyDlg dialog(1, db, {u"O'Bri en "_s, QString(), QString(), QString(), u"2007"_s, u"01"_s, u"12"_s, u"0"_s,
                             u"3"_s},
                     u"2007"_s);
    PromptScript prompts;
    ASSERT_TRUE(dialog.CheckAndBuild()) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(dialog.m_strSummary, u"O'Brien"_s);
    EXPECT_TRUE(dialog.m_strCaption.endsWith(u" 摘要包含“O'Brien”"_s));

    QList<CMarkyRow> rows;
    CMarkyRow::LoadResults(dialog.m_strSql, rows, db, u"SUBT"_s);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].m_strName, u"办公费"_s);
    EXPECT_EQ(rows[1].m_strName, u"应付账款"_s);
    EXPECT_EQ(rows[2].m_strMry, u"  合      计"_s);

    // A code with a quote is looked up as a code, and refused as unknown.
    CMarkyDlg quoted(1, db, {QString(), u"1001' Or '1'='1"_s, QString(), QString(), u"2007"_s, u"01"_s, u"12"_s,
                             u"0"_s, u"3"_s},
                     u"2007"_s);
    EXPECT_FALSE(quoted.CheckAndBuild());
    EXPECT_EQ(prompts.messages(), QStringList{u"给定的科代码不存在，请重输!"_s});
}

TEST_F(RecordSearchTest, SingleEntrySearchOrdersByDateAccountAndRecord)
{
    subject(u"X01"_s, u"单式现金"_s, u"0"_s, QString(), 0, 0, u"XM"_s);
    subject(u"X02"_s, u"单式银行"_s, u"0"_s, QString(), 0, 0, u"XM"_s);
    line(u"20070301"_s, u"0"_s, 2, u"存入"_s, u"X02"_s, 1, 10, 0, u"4"_s, u"102"_s, u"PX"_s);
    line(u"20070301"_s, u"0"_s, 1, u"存入"_s, u"X01"_s, -1, 10, 0, u"4"_s, u"102"_s, u"PX"_s);
    line(u"20070228"_s, u"0"_s, 3, u"存入"_s, u"X02"_s, 1, 5, 0, u"4"_s, u"102"_s, u"PX"_s);
    auto doc = search({u"存入"}, 127);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->m_strSql.endsWith(u" Order By T,KNO,RN"_s));
    EXPECT_EQ(doc->GetDataColumnIndex(5), -1);  // no voucher number column
    QStringList order;
    for (int r = 0; r + 1 < doc->GetRowCount(); ++r)
        order << doc->GetCell(r, doc->GetDataColumnIndex(6));
    EXPECT_EQ(order, (QStringList{u"X02"_s, u"X01"_s, u"X02"_s}));
}

} // namespace
