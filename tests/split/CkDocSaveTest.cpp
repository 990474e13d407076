/*
 * Runs the saving of a voucher document against a test year file and compares the tables PM, P0
 * and CerDir with expected rows. A test types a voucher through the document's cells and its pane
 * of attached lines, saves it, then reads the tables by SQL or opens the voucher again by its
 * month_number key. A PromptScript in scope during a save gathers the messages, so a refusal is
 * checked by its text and by tables left as they were. The database, the year file and the
 * logged-in operator are shared state within a test, so the order of its steps matters.
 */
#include "CkDocSupport.h"

#include "support/VoucherInvariants.h"

#include <functional>
#include <vector>

namespace {

class CkDocSaveTest : public CkDocTest {
protected:
    // The base data goes in first: it holds subjects 1805 and 2101, which the typed voucher uses
    // beside the ones added here.
    void fill(JetDb& db) override
    {
        CkDocTest::fill(db);
        // Split by category 4, which has no project.
        db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "Values('1806','科目1806',1,'a','0','','',1,0,'4','','')"),
                   dbFailOnError);
        // Two subjects kept in quantities.
        for (const char* code : {"1405", "1406"})
            db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                      "Values(?,'库存商品',1,'0','1','吨','',1,0,'','','')"),
                       {QString::fromLatin1(code)}, dbFailOnError);
    }

    // Voucher 01_0001: 1801 debit 100 over two projects and units, 1805 debit 50 over a
    // project of category 2 (category 3's one project untyped), 2101 credit 150. Codes typed
    // in the pane's columns, without the category digit.
    std::unique_ptr<CCkDoc> typedVoucher()
    {
        // A function that returns a value can't use ASSERT, so a failed creation comes back as
        // null and the callers assert on the pointer.
        auto doc = newDoc();
        if (!doc)
            return nullptr;
        // Month and day end up in the stored rows: 01 and 15 give TT 01 and T 20070115.
        VoucherNote(*doc, QStringLiteral("制证月")) = QStringLiteral("01");
        VoucherNote(*doc, QStringLiteral("制证日")) = QStringLiteral("15");
        // This value comes back as 3 in the bz column of the stored PM rows.
        doc->m_current.bz = QStringLiteral("3");
        // The rows have to exist before typeCodes, which selects them by index. Debits 100 + 50
        // equal the credit 150, so the voucher balances.
        setRows(*doc, {{u"领料", "1801", "100", ""}, {u"工程", "1805", "50", ""}, {u"结转", "2101", "", "150"}});
        typeCodes(*doc, 0, {{"0101", "", "0001", "30"}, {"0102", "", "0003", "70"}});
        typeCodes(*doc, 1, {{"0102", "", "0001", "50"}});
        return doc;
    }
    // Makes the attached lines of voucher line `row` exactly `lines`, cell by cell as if typed,
    // replacing what was there. A failed ASSERT leaves only this helper, and the calling test runs
    // on.
    static void typeCodes(CCkDoc& doc, int row, std::initializer_list<Attached> lines)
    {
        // The pane calls below work on the selected voucher line, so the selection comes first.
        ASSERT_EQ(doc.SelectVoucherLine(row), 2);
        // ResizeAttached takes a change in the number of lines, not a new total: with 2 lines
        // present and 1 wanted it gets -1.
        doc.ResizeAttached(int(lines.size()) - doc.GetAttachedCount());
        int n = 0;
        for (const Attached& a : lines) {
            // A kind without a column for the selected line gives a negative index, and its text
            // is passed over. The amount is entered last, after the codes.
            for (const auto& [kind, text] : {std::pair{CCkDoc::AC_FIRST, a.first}, std::pair{CCkDoc::AC_SECOND, a.second},
                                             std::pair{CCkDoc::AC_UNIT, a.unit}, std::pair{CCkDoc::AC_AMOUNT, a.amount}})
                if (const int column = doc.FindAttachedColumn(kind); column >= 0)
                    doc.SetAttachedCell(n, column, QString::fromLatin1(text));
            ++n;
        }
    }
    // Each row of a query as its cells joined by "|" (numbers as the shortest text).
    QStringList rowsOf(const QString& sql, const JetValues& values = {})
    {
        // An empty cell keeps its place between the bars, as in "10101||0001", so a column can be
        // found by its position.
        QStringList rows;
        for (JetRecordset rs = db().OpenRecordset(sql, values); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c) {
                const JetValue& v = rs.value(c);
                // QString::number keeps six significant digits: 100.0 reads "100", but 1234567
                // would read "1.23457e+06". Expected amounts have to stay short.
                if (const auto* d = std::get_if<double>(&v))
                    cells << QString::number(*d);
                else
                    cells << rs.getText(c);
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    // Selects by voucher number alone, without the month, which is enough while a test keeps to
    // one month. The renumbering test relies on Cer being the fourth column, so a change of the
    // column list has to be carried there.
    QStringList pmRows(const QString& cer = QStringLiteral("0001"))
    {
        return rowsOf(QStringLiteral("Select RN,T,TT,Cer,Mry,KNO,KNO0,KNO1,DW,F,MY,Mk,OPNO,LY,bz,JC From PM "
                                     "Where Cer=? Order By RN"),
                      {cer});
    }
    // For saves that must succeed. Messages alone are no failure; they are only printed when
    // SaveData returns false.
    void save(CCkDoc& doc)
    {
        PromptScript script;
        ASSERT_TRUE(doc.SaveData(false)) << script.messages().join(u'|').toStdString();
    }
};

TEST_F(CkDocSaveTest, AttachedLinesAreSavedNumberedWithTheHeaderAndReloadEqual)
{
    VoucherInvariants invariants(db());
    auto doc = typedVoucher();
    ASSERT_TRUE(doc);
    // The line shows less than its attached lines: it takes their sum.
    doc->SetRowCell(0, VC_DEBIT, QStringLiteral("90"));
    // Below 0.001: neither stored nor counted.
    typeCodes(*doc, 1, {{"0102", "", "0001", "50"}, {"0101", "", "0001", "0.0009"}});
    save(*doc);
    // The typed codes are stored with their category digit: 0101 under category 1 becomes 10101,
    // 0102 under category 2 becomes 20102. The untyped second project of 1805 is stored as 301. RN
    // runs on from 1 to 3 across both voucher lines, and the 0.0009 line has no row.
    EXPECT_EQ(pmRows(), (QStringList{
                            QStringLiteral("1|20070115|01|0001|领料|1801|10101||0001|1|30|0|101|0|3|0"),
                            QStringLiteral("2|20070115|01|0001|领料|1801|10102||0003|1|70|0|101|0|3|0"),
                            QStringLiteral("3|20070115|01|0001|工程|1805|20102|301|0001|1|50|0|101|0|3|0"),
                        }));
    // P0 holds one row per voucher line, with F as 1 for debit and -1 for credit and MY unsigned.
    // 1801 has 100, the sum 30 + 70, not the 90 typed over it.
    EXPECT_EQ(rowsOf(QStringLiteral("Select KNO,F,MY From P0 Where Cer='0001' Order By RN")),
              (QStringList{QStringLiteral("1801|1|100"), QStringLiteral("1805|1|50"), QStringLiteral("2101|-1|150")}));
    // The open document is corrected as well, so the window agrees with the file without
    // reopening.
    EXPECT_EQ(doc->RowCell(0, VC_DEBIT).toDouble(), 100.0);
    EXPECT_VOUCHER_INVARIANTS(invariants);

    auto reopened = openDoc(QStringLiteral("01_0001"));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_attached.size(), 3);
    // Reads the stored lines straight through CCkPm, without the document, to have an independent
    // list to compare with.
    const CCkPmArray expected = [&] {
        CCkPmArray list;
        CCkPm().LoadVoucherLines(list, QStringLiteral("01"), QStringLiteral("0001"), db());
        return list;
    }();
    for (int i = 0; i < 3; ++i) {
        const CCkPm& a = reopened->m_attached[i];
        EXPECT_EQ(a.KNO + a.KNOx[0] + a.KNOx[1] + a.DW + a.Mry, expected[i].KNO + expected[i].KNOx[0] + expected[i].KNOx[1] + expected[i].DW + expected[i].Mry);
        EXPECT_EQ(a.F, 1);
    }
    // The amount texts run parallel to m_attached and cover the attached lines of the whole
    // voucher.
    EXPECT_EQ(reopened->m_amountTexts, (QStringList{QStringLiteral("30"), QStringLiteral("70"), QStringLiteral("50")}));
    ASSERT_EQ(reopened->SelectVoucherLine(0), 2);
    EXPECT_EQ(reopened->GetAttachedCount(), 2);
    EXPECT_DOUBLE_EQ(reopened->SumAttached(0, 2), 100.0);
    EXPECT_EQ(reopened->m_unitFlags, QStringLiteral("111"));

    // Saved again unchanged, the rows are rewritten the same.
    const QStringList before = pmRows();
    // The reopened document still holds the codes in stored form, so this would show a category
    // digit added twice or rows stored double.
    save(*reopened);
    EXPECT_EQ(pmRows(), before);
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(CkDocSaveTest, AttachedLinesThatCannotAllBeStoredRefuseTheSaveAndKeepTheStoredVoucher)
{
    {
        // The cases below each open this stored voucher again; the block ends the first document
        // before they start.
        auto doc = typedVoucher();
        ASSERT_TRUE(doc);
        save(*doc);
    }
    // The refusal names the codes as the pane shows them: without the category digit.
    const struct Case {
        const char* name;
        // Spoils the opened voucher or the database just before the save. It runs inside the
        // case's transaction, so a database change doesn't reach the next case.
        std::function<void(JetDb&, CCkDoc&)> change;
        // Each of these has to occur somewhere in the one message; the text between them is left
        // open.
        std::vector<const char*> fragments;
    } cases[] = {
        {"unknown project",
         [](JetDb&, CCkDoc& doc) { typeCodes(doc, 0, {{"0101", "", "0001", "30"}, {"0909", "", "0003", "70"}}); },
         {"第1行（1801）：附表第2行“领料”（金额70）：项目“0909”不存在或不是最低级"}},
        {"a project of another category",
         [](JetDb&, CCkDoc& doc) {
             // Written straight into the array, because a code typed in the pane gets the category
             // digit of its column and could not name category 2 here. GetAttachedIndex turns the
             // pane's row 1 into the array index. The message shows 20101 as 0101.
             ASSERT_EQ(doc.SelectVoucherLine(0), 2);
             doc.m_attached[doc.GetAttachedIndex(1)].KNOx[0] = QStringLiteral("20101");
         },
         {"第1行（1801）：附表第2行“领料”（金额70）：项目“0101”不存在或不是最低级"}},
        {"a project with sub-projects",
         [](JetDb&, CCkDoc& doc) { typeCodes(doc, 0, {{"01", "", "0001", "100"}}); },
         {"第1行（1801）：附表第1行“领料”（金额100）：项目“01”不存在或不是最低级"}},
        {"missing unit",
         [](JetDb&, CCkDoc& doc) { typeCodes(doc, 0, {{"0101", "", "", "100"}}); },
         {"第1行（1801）：附表第1行“领料”（金额100）：单位未填"}},
        {"no unit at all",
         [](JetDb& db, CCkDoc&) { db.Execute(QStringLiteral("Delete From CkDw"), dbFailOnError); },
         {"第1行（1801）：附表第1行“领料”（金额30）：还没有设置单位", "第2行（1805）：附表第1行“工程”（金额50）：还没有设置单位"}},
        {"a category without projects",
         [](JetDb&, CCkDoc& doc) {
             // 1806 is split by category 4, which has no project to choose. One line is added and
             // its amount put in the last row, so the refusal comes from the missing projects and
             // not from a missing amount.
             doc.SetRowCell(1, VC_SUBJECT, QStringLiteral("1806"));
             ASSERT_EQ(doc.SelectVoucherLine(1), 2);
             doc.ResizeAttached(1);
             doc.SetAttachedCell(doc.GetAttachedCount() - 1, doc.FindAttachedColumn(CCkDoc::AC_AMOUNT), QStringLiteral("50"));
         },
         {"第2行（1806）：附表第1行“工程”（金额50）：项目类别4中没有项目"}},
        {"an amount whose attached lines store nothing",
         [](JetDb&, CCkDoc& doc) { typeCodes(doc, 1, {{"0102", "", "0001", "0.0004"}}); },
         {"第2行（1805）", "金额50没有可存的项目、单位附表行"}},
        {"attached lines summing to zero",
         [](JetDb&, CCkDoc& doc) { typeCodes(doc, 1, {{"0102", "", "0001", "50"}, {"0101", "", "0003", "-50"}}); },
         {"第2行（1805）", "合计为零"}},
        {"two lines of one split subject and side",
         [](JetDb&, CCkDoc& doc) { doc.SetRowCell(1, VC_SUBJECT, QStringLiteral("1801")); },
         {"科目“1801”有两行借方分录"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoucherInvariants invariants(db());
        // Taken before the transaction starts, as the state that the refused save has to leave.
        const auto before = DumpVoucherTables(db());
        {
            // Never committed, so the case's changes are undone at the end of the block. Declared
            // before the document, it also outlives it.
            JetTransaction transaction(db());
            auto doc = openDoc(QStringLiteral("01_0001"));
            ASSERT_TRUE(doc);
            c.change(db(), *doc);
            PromptScript script;
            EXPECT_FALSE(doc->SaveData(false));
            ASSERT_EQ(script.messages().size(), 1) << script.messages().join(u'|').toStdString();
            const QString message = script.messages().first();
            for (const char* fragment : c.fragments)
                EXPECT_TRUE(message.contains(QString::fromUtf8(fragment))) << message.toStdString() << " lacks " << fragment;
            EXPECT_TRUE(message.endsWith(QStringLiteral("不能存盘！")));
            // Compared while the transaction is still open, so it shows that the save itself wrote
            // nothing; after the rollback the tables would match in any case.
            EXPECT_EQ(DumpVoucherTables(db()), before);
            EXPECT_VOUCHER_INVARIANTS(invariants);
            // The test's own change of CKDW goes back with its transaction.
        }
    }
    EXPECT_EQ(pmRows().size(), 3);
}

// A copy of a split line without its amount is refused for that: its subject's attached
// lines belong to the line that holds them, which is valid, and the refusal does not name them.
TEST_F(CkDocSaveTest, ARefusalNamesTheFaultOfTheLineItNames)
{
    auto doc = typedVoucher();
    ASSERT_TRUE(doc);
    // The third line repeats 1801 with neither debit nor credit. The attached lines typed for the
    // first line still sum to its 100.
    setRows(*doc, {{u"领料", "1801", "100", ""}, {u"工程", "1805", "50", ""}, {u"领料", "1801", "", ""},
                   {u"结转", "2101", "", "150"}});
    const auto before = DumpVoucherTables(db());
    PromptScript script;
    EXPECT_FALSE(doc->SaveData(false));
    // The whole text is compared, so a further complaint about 1801's attached lines would fail
    // here.
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("一共有 1 行记录有问题\n第3行：无金额！\n\n不能存盘！")});
    EXPECT_EQ(DumpVoucherTables(db()), before);
}

// A line with a quantity and no amount is a line the check accepts: the save stores it with
// amount 0, new or when Delete took a stored line's amount, never dropping it unseen.
TEST_F(CkDocSaveTest, AQuantityLineWithoutAnAmountIsStored)
{
    // Splits a key such as 01_0001 into the month (first two characters) and the number (from the
    // fourth on), skipping the underscore.
    const auto p0 = [&](const QString& key) {
        return rowsOf(QStringLiteral("Select KNO,F,MY,NU From P0 Where TT=? And CER=? Order By RN"), {key.left(2), key.mid(3)});
    };
    QString key;
    {
        auto doc = newDoc();
        ASSERT_TRUE(doc);
        VoucherNote(*doc, QStringLiteral("制证月")) = QStringLiteral("01");
        // The layout is set before the rows, whose fifth value is the quantity. The reopened
        // voucher is expected to come back in layout 1.
        doc->SetLayout(1);
        setRows(*doc, {{u"入库", "1405", "100", "", "5"}, {u"入库", "1406", "", "", "5"}, {u"付款", "2101", "", "100"}});
        save(*doc);
        // The key is read after the save, so the test doesn't depend on which number the new
        // voucher got.
        key = doc->m_current.TT + u'_' + doc->m_current.CER;
    }
    EXPECT_EQ(p0(key), (QStringList{QStringLiteral("1405|1|100|5"), QStringLiteral("1406|1|0|5"),
                                    QStringLiteral("2101|-1|100|0")}));
    // Opened again, the amount of the first line taken away: the line stays with its quantity.
    auto doc = openDoc(key);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->Layout(), 1);
    ASSERT_EQ(doc->RowCell(1, VC_QUANTITY).toDouble(), 5.0);
    EXPECT_EQ(doc->RowCell(1, VC_DEBIT), QString());  // a zero amount is an empty cell
    doc->SetRowCell(0, VC_DEBIT, QString());
    PromptScript script;
    ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
    // Debits are now 0 against a credit of 100, hence -100.00. The imbalance is reported but
    // doesn't stop the save.
    EXPECT_TRUE(script.messages().join(u'|').contains(QStringLiteral("借贷不平：借-贷=-100.00")));
    EXPECT_EQ(p0(key), (QStringList{QStringLiteral("1405|1|0|5"), QStringLiteral("1406|1|0|5"),
                                    QStringLiteral("2101|-1|100|0")}));
    // The window holds what the file holds, line for line.
    auto again = openDoc(key);
    ASSERT_TRUE(again);
    // Equal counts are asserted first, since the loop reads both documents by the same row index.
    ASSERT_EQ(again->GetRowCount(), doc->GetRowCount());
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        for (const int code : {VC_SUMMARY, VC_SUBJECT})
            EXPECT_EQ(again->RowCell(r, code), doc->RowCell(r, code)) << r << ' ' << code;
        // Amounts are compared as numbers because an empty cell and a written zero both convert to
        // 0.
        for (const int code : {VC_QUANTITY, VC_DEBIT, VC_CREDIT})
            EXPECT_EQ(again->RowCell(r, code).toDouble(), doc->RowCell(r, code).toDouble()) << r << ' ' << code;
    }
}

TEST_F(CkDocSaveTest, AVoucherLeftWithoutLinesIsNotStored)
{
    {
        auto doc = typedVoucher();
        ASSERT_TRUE(doc);
        save(*doc);
    }
    VoucherInvariants invariants(db());
    auto doc = openDoc(QStringLiteral("01_0001"));
    ASSERT_TRUE(doc);
    // A line still showing a summary and a subject is refused for want of an amount; blank,
    // it is no line. The voucher left without a line goes when the operator agrees.
    setRows(*doc, {{u"", "", "", ""}});
    {
        PromptScript script;
        // The answer is queued before the save, which asks its question while it runs.
        script.answer(IDYES);
        ASSERT_TRUE(doc->SaveData(false)) << script.messages().join(u'|').toStdString();
        // value(0) gives an empty string when no message came, so a missing question fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(script.messages().value(0), QStringLiteral("凭证1月 0001的分录已全部删除，删除这张凭证吗？"));
    }
    // The header has to go along with the lines, not stay behind as an empty voucher.
    EXPECT_EQ(Column(db(), QStringLiteral("Select Count(*) From CerDir")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(pmRows().isEmpty());
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(CkDocSaveTest, RenumberReviewAndDeleteReachTheAttachedLines)
{
    {
        auto doc = typedVoucher();
        ASSERT_TRUE(doc);
        save(*doc);
    }
    VoucherInvariants invariants(db());
    const QStringList saved = pmRows();
    ASSERT_EQ(saved.size(), 3);

    // Saved under another number: the rows move with the voucher.
    auto doc = openDoc(QStringLiteral("01_0001"));
    ASSERT_TRUE(doc);
    VoucherNote(*doc, QStringLiteral("凭证号")) = QStringLiteral("0005");
    save(*doc);
    EXPECT_TRUE(pmRows().isEmpty());
    QStringList moved;
    for (const QString& row : saved) {
        QStringList cells = row.split(u'|');
        // Cell 3 is Cer in the column order of pmRows. The other cells, RN included, must be
        // unchanged by the move.
        cells[3] = QStringLiteral("0005");
        moved << cells.join(u'|');
    }
    EXPECT_EQ(pmRows(QStringLiteral("0005")), moved);
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // Review and its cancellation carry the mark into the rows.
    db().Execute(QStringLiteral("Delete From OPR Where OPNO='201'"), dbFailOnError);
    db().Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('201','复核员','')"), dbFailOnError);
    // The review is done under another operator than 101, who prepared the voucher.
    app.GetYearFile().m_strOperatorNo = QStringLiteral("201");
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0005"), db())) << message.toStdString();
    // Distinct gives a single value only when all rows of the voucher carry the same mark, so one
    // row left behind would show as a second entry.
    EXPECT_EQ(Column(db(), QStringLiteral("Select Distinct Mk From PM Where Cer='0005'")), QStringList{QStringLiteral("4")});
    EXPECT_VOUCHER_INVARIANTS(invariants);
    ASSERT_TRUE(CZwCerDir::CancelReview(message, QStringLiteral("01"), QStringLiteral("0005"), db())) << message.toStdString();
    EXPECT_EQ(Column(db(), QStringLiteral("Select Distinct Mk From PM Where Cer='0005'")), QStringList{QStringLiteral("0")});
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // Deleted by its preparer: the rows go with it, other vouchers' and opening rows stay.
    Line opening;
    // Same project and unit as the first stored row but no voucher number: a delete that went by
    // codes would take this row too.
    opening.kno0 = QStringLiteral("10101");
    opening.dw = QStringLiteral("0001");
    opening.my = 8;
    opening.cer.clear();
    addLine(db(), opening);
    // Back to the preparer, in whose name the voucher is deleted.
    app.GetYearFile().m_strOperatorNo = QStringLiteral("101");
    ASSERT_TRUE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0005"), db(), true));
    EXPECT_TRUE(pmRows(QStringLiteral("0005")).isEmpty());
    // Three voucher rows and one opening row were there; the one left is the opening row.
    EXPECT_EQ(Column(db(), QStringLiteral("Select Count(*) From PM")), QStringList{QStringLiteral("1")});
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

} // namespace
