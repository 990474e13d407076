/*
 * Drives a voucher through its life against a real database: insert, lines, review, cancelled
 * review, deletion, closed months, a failure halfway and two processes at once. Ordinary vouchers
 * go through save(), while states the store refuses to create are written straight into the
 * tables. login() sets the operator whom the store compares with preparer and reviewer, and
 * closeMonths() sets how many months are closed, so the order of these calls decides each outcome.
 * Refusal tests compare table dumps taken before and after, and VoucherInvariants is checked along
 * the way.
 */
#include "VoucherTestSupport.h"
#include "support/RoundingCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

// The helpers are public because the lambdas in the case tables reach them through a
// VoucherStoreTest reference. GoogleTest makes each test a derived class, and C++ does not let a
// derived class use protected members through a reference to its base.
class VoucherStoreTest : public VoucherTest {
public:
    // A voucher written straight into the tables, for states the store itself would refuse
    // to produce. Each line is (summary, subject, direction, amount).
    void writeVoucher(const QString& tt, const QString& cer, const QString& opp, const QString& opn,
                      const QList<std::tuple<QString, QString, int, double>>& lines)
    {
        // The status follows from the reviewer: an empty opn gives 0, any other gives 4. Header
        // and lines get the same value, so they agree about the review.
        const QString mk = opn.isEmpty() ? QStringLiteral("0") : QStringLiteral("4");
        exec(QStringLiteral("Insert Into CerDir(T,TT,CER,OPP,OPN,PN,LY,MK,bz) Values(?,?,?,?,?,0,'0',?,'0')"),
             {QStringLiteral("2007") + tt + QStringLiteral("10"), tt, cer, opp, opn, mk});
        // The increment comes before use, so RN runs from 1 without gaps, in the order of the
        // list.
        int rn = 0;
        for (const auto& [mry, kno, f, my] : lines)
            exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                                "Values(?,?,?,?,?,?,?,?,'0','0',?,?,0)"),
                 {QStringLiteral("2007") + tt + QStringLiteral("10"), tt, cer, mk, std::int64_t(++rn), mry, kno, opp,
                  std::int64_t(f), my});
    }
    void clearVouchers()
    {
        // Flxz is emptied too, so an entry type set up by one case cannot refuse the voucher of
        // the next. CerCls is not touched.
        for (const char* table : {"CerDir", "P0", "PM", "Flxz"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(table));
        // Reopens every month, since a case may have closed some.
        closeMonths(0);
    }
    QString mk(const QString& table, const QString& tt, const QString& cer)
    {
        // A single value means that all rows of the voucher agree. Mixed rows would give a list
        // such as 0,4, and no rows an empty text.
        return column(QStringLiteral("Select Distinct MK From %1 Where TT=? And CER=?").arg(table), {tt, cer})
            .join(u',');
    }
    static QString refusal(const QString& key, const char16_t* reason)
    {
        return QStringLiteral("凭证：") + key + QStringLiteral("\n\t") + QString::fromUtf16(reason);
    }
};

using Lines = QList<std::tuple<QString, QString, int, double>>;
const QString kSummary = QStringLiteral("摘要");

TEST_F(VoucherStoreTest, InsertRefusals)
{
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0001")), simpleLines()));
    // Without classes a number must be exactly four digits, not 0000, and new within its month.
    // The cases share one table, so an accepted row stays for those after it.
    const struct {
        const char* tt;
        const char* cer;
        bool accepted;
    } plain[] = {
        {"01", "0001", false},  // the month has the number
        {"02", "0001", true},   // another month has not
        {"01", "0000", false},  // serial 0 would keep the month from closing
        {"01", "12", false},
        {"01", " 001", false},
        {"01", "00a1", false},
        {"01", "00012", false},
        {"01", "0002", true},
    };
    for (const auto& c : plain) {
        const long before = count(QStringLiteral("Select Count(*) From CerDir"));
        EXPECT_EQ(CZwCerDir::Insert(header(QString::fromLatin1(c.tt), QString::fromLatin1(c.cer)), db()), c.accepted)
            << c.cer;
        // Counting around each call shows that a refusal writes nothing and an acceptance exactly
        // one row.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerDir")), before + (c.accepted ? 1 : 0)) << c.cer;
    }

    // Only review posts a voucher: a header arriving posted or with a reviewer is refused.
    const struct {
        const char* mk;
        const char* opn;
    } states[] = {{"4", "202"}, {"4", ""}, {"0", "202"}};
    for (const auto& state : states) {
        CZwCerDir posted = header(QStringLiteral("05"), QStringLiteral("0001"));
        posted.MK = QString::fromLatin1(state.mk);
        posted.OPN = QString::fromLatin1(state.opn);
        EXPECT_FALSE(CZwCerDir::Insert(posted, db())) << state.mk << state.opn;
        // The lines are tried only where the header carries a posted status; the case with status
        // 0 and a reviewer is checked on the header alone.
        if (posted.MK != QStringLiteral("0")) {
            EXPECT_FALSE(InsertVoucherEntries(posted, simpleLines(), db())) << state.mk << state.opn;
        }
    }
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerDir Where TT='05'")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT='05'")), 0);

    // The vouchers must go before the classes come, because a class insert is refused while CerDir
    // holds any.
    clearVouchers();
    for (const char* code : {"A", "B"}) {
        CZwCerCls cls{QString::fromLatin1(code), QStringLiteral("类")};
        ASSERT_TRUE(CZwCerCls::Insert(cls, db()));
    }
    // With classes A and B a number needs a known prefix and a three-digit serial above zero. X001
    // and 0001 have no known class, B01 is too short, and A000 has serial 0.
    const struct {
        const char* cer;
        bool accepted;
    } classed[] = {{"X001", false}, {"0001", false}, {"A000", false}, {"B01", false}, {"A001", true}, {"B001", true}};
    for (const auto& c : classed)
        EXPECT_EQ(CZwCerDir::Insert(header(QStringLiteral("03"), QString::fromLatin1(c.cer)), db()), c.accepted)
            << c.cer;
    EXPECT_EQ(column(QStringLiteral("Select CER From CerDir Order By CER")), QStringList({"A001", "B001"}));
}

TEST_F(VoucherStoreTest, LinesNumberedWithoutGapsAndStoredAsTyped)
{
    CZwCerDir h = header(QStringLiteral("02"), QStringLiteral("0001"));
    h.bz = QStringLiteral("3");
    CZwP0Array lines;
    // Five lines go in and three are stored. The zero line and the one of 0.0000005 are skipped,
    // but a line with only a quantity is kept. RN counts the stored lines, so they are numbered 1,
    // 2, 3.
    lines << line(QStringLiteral("O'Hara's 款"), QStringLiteral("1002-01"), 1, 12.3456)
          << line(QStringLiteral("空行"), QStringLiteral("1001"), 1, 0.0)           // nothing to write
          << line(QStringLiteral("极小"), QStringLiteral("1001"), 1, 0.0000005)     // below 1e-6
          << line(QStringLiteral("仅数量"), QStringLiteral("1002-02"), 1, 0.0, 1.23456)
          << line(QStringLiteral("收入"), QStringLiteral("5101"), -1, 12.3456);
    lines[0].OPNO = QStringLiteral("999");  // the preparer is the header's
    ASSERT_TRUE(save(h, lines));
    JetRecordset rs = db().OpenRecordset(
        QStringLiteral("Select RN,MRY,KNO,F,MY,NU,OPNO,MK,LY,bz,T From P0 Where TT='02' And CER='0001' Order By RN"));
    // Amounts are stored with two decimals and quantities with four: 12.3456 becomes 12.35 and
    // 1.23456 becomes 1.2346.
    const struct {
        int rn;
        const char16_t* mry;
        const char* kno;
        int f;
        double my, nu;
    } expected[] = {{1, u"O'Hara's 款", "1002-01", 1, 12.35, 0}, {2, u"仅数量", "1002-02", 1, 0, 1.2346},
                    {3, u"收入", "5101", -1, 12.35, 0}};
    for (const auto& e : expected) {
        ASSERT_FALSE(rs.isEOF());
        EXPECT_EQ(rs.getLong(0), e.rn);
        EXPECT_EQ(rs.getText(1), QString::fromUtf16(e.mry));
        EXPECT_EQ(rs.getText(2), QString::fromLatin1(e.kno));
        EXPECT_EQ(rs.getLong(3), e.f);
        // The comparison is exact on purpose: the stored value has to be the very double that the
        // literal 12.35 denotes, with no remainder from the rounding.
        EXPECT_EQ(rs.getDouble(4), e.my);
        EXPECT_EQ(rs.getDouble(5), e.nu);
        // 201 comes from the header; the 999 typed on the first line was overridden. MK, bz and T
        // below are the header's values as well.
        EXPECT_EQ(rs.getText(6), QStringLiteral("201"));
        EXPECT_EQ(rs.getText(7), QStringLiteral("0"));
        EXPECT_EQ(rs.getText(9), QStringLiteral("3"));
        EXPECT_EQ(rs.getText(10), QStringLiteral("20070215"));
        rs.moveNext();
    }
    EXPECT_TRUE(rs.isEOF());
}

// Lines keep their amounts and quantities by money's one rounding rule.
TEST_F(VoucherStoreTest, LinesStoreAmountsAndQuantitiesByTheRoundingRule)
{
    CZwP0Array lines;
    // Holds the expected amount and quantity of each line, index for index with lines.
    QList<std::pair<double, double>> expected;
    for (const auto& c : kStoredAmountCases) {
        lines << line(kSummary, QStringLiteral("1001"), 1, c.typed);
        expected.append({c.stored, 0.0});
    }
    for (const auto& c : kStoredQuantityCases) {
        lines << line(kSummary, QStringLiteral("1001"), 1, 0.0, c.typed);
        expected.append({0.0, c.stored});
    }
    ASSERT_TRUE(save(header(QStringLiteral("04"), QStringLiteral("0001")), lines));
    JetRecordset rs = db().OpenRecordset(QStringLiteral("Select MY,NU From P0 Where TT='04' Order By RN"));
    // Row i belongs to case i only as long as no line is skipped. A new case whose amount and
    // quantity both fall below 1e-6 would not be stored and would shift all the rows after it.
    for (int i = 0; i < lines.size(); ++i, rs.moveNext()) {
        ASSERT_FALSE(rs.isEOF()) << i;
        EXPECT_EQ(rs.getDouble(0), expected[i].first) << lines[i].MY;
        EXPECT_EQ(rs.getDouble(1), expected[i].second) << lines[i].NU;
    }
    EXPECT_TRUE(rs.isEOF());
}

TEST_F(VoucherStoreTest, ReviewRefusalsInTheirOrder)
{
    const QString key = QStringLiteral("01_0001");
    // The cases follow the order in which Review reports its reasons. Where a voucher has two
    // faults, the expected message tells which check comes first, so a reordering of the checks
    // shows up here.
    const struct {
        const char* what;
        const char* reviewer;
        std::function<void(VoucherStoreTest&)> setUp;
        QString message;
    } cases[] = {
        {"no such voucher", "202", [](VoucherStoreTest&) {}, refusal(key, u"不存在！")},
        {"the preparer, even the supervisor", "101",
         [](VoucherStoreTest& t) {
             // Preparer and reviewer are both 101. The voucher balances and its month is open, so
             // the shared operator is the only reason to refuse.
             t.writeVoucher("01", "0001", "101", "", Lines{{kSummary, "1001", 1, 5}, {kSummary, "5101", -1, 5}});
         },
         refusal(key, u"操作员与复核员相同，不能复核！")},
        {"reviewed already", "202",
         [](VoucherStoreTest& t) {
             // A reviewer in the fourth argument makes the helper write status 4, so the voucher
             // is already posted.
             t.writeVoucher("01", "0001", "201", "101", Lines{{kSummary, "1001", 1, 5}, {kSummary, "5101", -1, 5}});
         },
         refusal(key, u"已经被复核！")},
        {"closed month", "202",
         [](VoucherStoreTest& t) {
             // The voucher has no lines either, yet the closed month is reported: that check runs
             // before the one for an empty voucher.
             t.writeVoucher("01", "0001", "201", "", Lines{});
             t.closeMonths(1);
         },
         refusal(key, u"已被月结，不能复核！")},
        {"no lines", "202", [](VoucherStoreTest& t) { t.writeVoucher("01", "0001", "201", "", Lines{}); },
         refusal(key, u"为空凭证，不能复核！")},
        {"empty summary before the unknown subject", "202",
         [](VoucherStoreTest& t) {
             // The second line has both an empty summary and the unknown subject 9999; the summary
             // is reported.
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", 1, 5}, {"", "9999", -1, 5}});
         },
         refusal(key, u"有空摘要的分录行，不能复核！")},
        {"unknown subject", "202",
         [](VoucherStoreTest& t) {
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", 1, 5}, {kSummary, "9999", -1, 5}});
         },
         refusal(key, u"科目：9999不存在，不能复核！")},
        {"parent subject", "202",
         [](VoucherStoreTest& t) {
             // Only a subject of the lowest level may be booked, and 1002 has subjects below it,
             // such as 1002-01.
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1002", 1, 5}, {kSummary, "5101", -1, 5}});
         },
         refusal(key, u"科目：1002非最低级，不能复核！")},
        {"out of balance by 0.0011", "202",
         [](VoucherStoreTest& t) {
             // The sides differ by 0.0011, just over the tolerance. BalanceWithinAThousandthPosts
             // holds the other side of the limit, where 0.001 is accepted.
             t.writeVoucher("01", "0001", "201", "",
                            Lines{{kSummary, "1001", 1, 100.0011}, {kSummary, "5101", -1, 100}});
         },
         refusal(key, u"借贷不平，不能复核！")},
        {"out of balance by a cent", "202",
         [](VoucherStoreTest& t) {
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", 1, 100.01}, {kSummary, "5101", -1, 100}});
         },
         refusal(key, u"借贷不平，不能复核！")},
        {"three debit lines summing to zero", "202",
         [](VoucherStoreTest& t) {
             // 100 + 50 - 150 is 0, so the voucher passes the balance check and reaches the test
             // for a missing credit side.
             t.writeVoucher("01", "0001", "201", "",
                            Lines{{kSummary, "1001", 1, 100}, {kSummary, "1002-01", 1, 50}, {kSummary, "5101", 1, -150}});
         },
         refusal(key, u"此凭证没有贷方分录，不能复核！")},
        {"credit lines only", "202",
         [](VoucherStoreTest& t) {
             // The mirror case: -100 and +100 on the credit side cancel out, and no debit line
             // exists.
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", -1, 100}, {kSummary, "5101", -1, -100}});
         },
         refusal(key, u"此凭证没有借方分录，不能复核！")},
        {"an entry type forbids the booking", "202",
         [](VoucherStoreTest& t) {
             // The voucher is sound in itself: it balances and has both sides. Only the entry type
             // added below, for debit 1001 against credit 5*, makes Review refuse it.
             t.writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", 1, 5}, {kSummary, "5101", -1, 5}});
             CZwFlxz type;
             type.KNO = QStringLiteral("0003");
             type.NA = QStringLiteral("现金收入");
             type.KNOJ = QStringLiteral("1001");
             type.KNOD = QStringLiteral("5*");
             type.Use0 = 0;
             type.Use1 = 2;
             ASSERT_TRUE(type.Insert(t.db()));
         },
         QStringLiteral("凭证：01_0001不符合：\n(0003)现金收入\n对分录的限制！\n\t不能复核！")},
    };
    for (const auto& c : cases) {
        // The order matters: clear first, then set up, and take the dump last, so that only what
        // Review itself writes could make a difference.
        clearVouchers();
        c.setUp(*this);
        login(QString::fromLatin1(c.reviewer));
        VoucherInvariants invariants(db());
        const auto before = DumpVoucherTables(db());
        // The starting text shows that each refusal really sets the message.
        QString message = QStringLiteral("untouched");
        // A refusal is an ordinary result, false with a message. Exceptions are left to engine
        // errors, as FailureInTheMiddleChangesNothing shows.
        EXPECT_FALSE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0001"), db())) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(DumpVoucherTables(db()), before) << c.what;
        EXPECT_VOUCHER_INVARIANTS(invariants);
    }
}

TEST_F(VoucherStoreTest, BalanceWithinAThousandthPosts)
{
    writeVoucher("01", "0001", "201", "", Lines{{kSummary, "1001", 1, 100.001}, {kSummary, "5101", -1, 100}});
    // The first voucher has the larger debit and this one the larger credit, so the tolerance of
    // 0.001 is tried in both directions.
    writeVoucher("01", "0002", "201", "", Lines{{kSummary, "5101", -1, 100.001}, {kSummary, "1001", 1, 100}});
    login(QStringLiteral("202"));
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
    EXPECT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0002"), db()));
    // A successful review leaves the message as it was, so callers must go by the return value and
    // not by the text.
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_EQ(mk(QStringLiteral("P0"), QStringLiteral("01"), QStringLiteral("0002")), QStringLiteral("4"));
}

TEST_F(VoucherStoreTest, MainRoad)
{
    VoucherInvariants invariants(db());
    CZwCerDir h;
    // Month 03 has no voucher yet, so InitNew proposes serial 1.
    h.InitNew(db(), QStringLiteral("20070305"));
    EXPECT_EQ(h.CER, QStringLiteral("0001"));
    ASSERT_TRUE(save(h, simpleLines(250.5)));
    // Adds a PM row, so that each later step must carry its status into all three tables.
    addSplitLine(QStringLiteral("03"), QStringLiteral("0001"));
    EXPECT_VOUCHER_INVARIANTS(invariants);

    const QString tt = QStringLiteral("03"), cer = QStringLiteral("0001");
    QString message;
    // 201 prepared the voucher, so the first review attempt fails on the shared operator.
    login(QStringLiteral("201"));
    EXPECT_FALSE(CZwCerDir::Review(message, tt, cer, db()));
    EXPECT_EQ(message, refusal(QStringLiteral("03_0001"), u"操作员与复核员相同，不能复核！"));

    login(QStringLiteral("202"));
    ASSERT_TRUE(CZwCerDir::Review(message, tt, cer, db())) << message.toStdString();
    CZwCerDir posted;
    ASSERT_TRUE(CZwCerDir::Load(tt, cer, posted, db()));
    // Review writes status 4 and the reviewer into the header, and the same status into the lines
    // and split lines. The three tables must not disagree.
    EXPECT_EQ(posted.MK, QStringLiteral("4"));
    EXPECT_EQ(posted.OPN, QStringLiteral("202"));
    EXPECT_EQ(mk(QStringLiteral("P0"), tt, cer), QStringLiteral("4"));
    EXPECT_EQ(mk(QStringLiteral("PM"), tt, cer), QStringLiteral("4"));
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // Nobody deletes a posted voucher, its preparer included.
    login(QStringLiteral("201"));
    EXPECT_FALSE(CZwCerDir::Delete(tt, cer, db(), true));
    // Both lines are still there after the refused deletion.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where TT='03'")), 2);

    // Only the reviewer may cancel. 101 neither prepared nor reviewed this voucher, and is turned
    // away although the review tests treat it as the supervisor.
    login(QStringLiteral("101"));
    EXPECT_FALSE(CZwCerDir::CancelReview(message, tt, cer, db()));
    EXPECT_EQ(message, refusal(QStringLiteral("03_0001"), u"非您复核的凭证，不能取消它的复核！"));
    login(QStringLiteral("202"));
    ASSERT_TRUE(CZwCerDir::CancelReview(message, tt, cer, db()));
    ASSERT_TRUE(CZwCerDir::Load(tt, cer, posted, db()));
    // Cancelling restores the state before the review: status 0 in all three tables and no
    // reviewer in the header.
    EXPECT_EQ(posted.MK, QStringLiteral("0"));
    EXPECT_EQ(posted.OPN, QString());
    EXPECT_EQ(mk(QStringLiteral("P0"), tt, cer), QStringLiteral("0"));
    EXPECT_EQ(mk(QStringLiteral("PM"), tt, cer), QStringLiteral("0"));
    // The second attempt meets a voucher that is no longer reviewed, and gets a different message
    // from the one for a number that does not exist.
    EXPECT_FALSE(CZwCerDir::CancelReview(message, tt, cer, db()));
    EXPECT_EQ(message, refusal(QStringLiteral("03_0001"), u"没有被复核！不必取消它的复核！"));
    EXPECT_FALSE(CZwCerDir::CancelReview(message, tt, QStringLiteral("0002"), db()));
    EXPECT_EQ(message, refusal(QStringLiteral("03_0002"), u"不存在！"));
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // Only the preparer deletes.
    EXPECT_FALSE(CZwCerDir::Delete(tt, cer, db(), true));
    // 202 was still logged in for the attempt above, so that deletion failed although the voucher
    // was open again. With the preparer logged in, the same call succeeds.
    login(QStringLiteral("201"));
    EXPECT_TRUE(CZwCerDir::Delete(tt, cer, db(), true));
    for (const char* table : {"CerDir", "P0", "PM"})
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1").arg(QString::fromLatin1(table))), 0) << table;
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(VoucherStoreTest, DeleteRules)
{
    // Plays the part of a table that another module owns and that refers to vouchers by month and
    // number.
    exec(QStringLiteral("Create Table REFS(TT CHAR(2),CER CHAR(4),NOTE CHAR(10))"));
    // Registers the table and its key columns under the event that Delete uses to clear references
    // when its last argument is true.
    splitModule->dependents[QStringLiteral("CERDIR_UPDATE_CER")] = {{QStringLiteral("REFS"), QStringLiteral("TT,CER")}};
    // Opening-balance rows of month 01 share the empty number.
    exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                        "Values('20070101','01','    ','4',0,'期初','1001','201','0','0',1,50,0)"));
    for (const char* cer : {"0001", "0002", "0003"}) {
        ASSERT_TRUE(save(header(QStringLiteral("01"), QString::fromLatin1(cer)), simpleLines()));
        addSplitLine(QStringLiteral("01"), QString::fromLatin1(cer));
        exec(QStringLiteral("Insert Into REFS(TT,CER,NOTE) Values('01',?,'单据')"), {QString::fromLatin1(cer)});
    }
    // Hands 0002 to another preparer directly in the table, which gives the first case a voucher
    // that the current operator may not delete.
    exec(QStringLiteral("Update CerDir Set OPP='202' Where CER='0002'"));
    // Lines and split lines whose header is gone.
    exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                        "Values('20070110','01','0009','0',1,'孤行','1001','201','0','0',1,5,0)"));
    addSplitLine(QStringLiteral("01"), QStringLiteral("0009"));
    VoucherInvariants invariants(db());

    // An empty number is refused because it would match the opening rows of the month. Rows whose
    // header is gone can still be deleted by their number.
    const struct {
        const char* what;
        const char* cer;
        bool clear;
        bool deleted;
    } cases[] = {
        {"another operator's voucher", "0002", true, false},
        {"the opening rows' empty number", "", true, false},
        {"own voucher, references kept", "0001", false, true},
        {"own voucher, references cleared", "0003", true, true},
        {"lines left without a header", "0009", true, true},
    };
    for (const auto& c : cases) {
        const QString cer = QString::fromLatin1(c.cer);
        const auto before = DumpVoucherTables(db());
        // REFS gets a dump of its own, so that a refused deletion is also shown to leave the
        // references alone.
        const QStringList refsBefore = DumpTable(db(), QStringLiteral("REFS"));
        EXPECT_EQ(CZwCerDir::Delete(QStringLiteral("01"), cer, db(), c.clear), c.deleted) << c.what;
        if (!c.deleted) {
            EXPECT_EQ(DumpVoucherTables(db()), before) << c.what;
            EXPECT_EQ(DumpTable(db(), QStringLiteral("REFS")), refsBefore) << c.what;
            continue;
        }
        for (const char* table : {"CerDir", "P0", "PM"})
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1 Where TT='01' And CER=?").arg(QString::fromLatin1(table)),
                            {cer}),
                      0)
                << c.what << table;
        // Clearing does not delete the reference row but blanks its month and number, so it is no
        // longer found under the old key. Without clearing, the row for 0001 keeps pointing at the
        // deleted number.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From REFS Where TT='01' And CER=?"), {cer}), c.clear ? 0 : 1)
            << c.what;
    }
    // This is the row of 0003, the only deleted voucher that had a reference and was deleted with
    // clearing.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From REFS Where TT='' And CER=''")), 1);
    // The opening row is still present after all the deletions in its month.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where CER=''")), 1);
    EXPECT_EQ(column(QStringLiteral("Select CER From CerDir")), QStringList({"0002"}));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(VoucherStoreTest, CancelOnlyWhileTheMonthIsOpen)
{
    ASSERT_TRUE(save(header(QStringLiteral("03"), QStringLiteral("0001")), simpleLines()));
    login(QStringLiteral("202"));
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("03"), QStringLiteral("0001"), db()));
    // Months 01 and 02 are closed, so month 03 is still open and the review can be cancelled.
    closeMonths(2);
    EXPECT_TRUE(CZwCerDir::CancelReview(message, QStringLiteral("03"), QStringLiteral("0001"), db()));
    // Posted again, so that the closed month is the only obstacle to the next cancellation.
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("03"), QStringLiteral("0001"), db()));
    // Now month 03 itself is closed, and the same call by the same reviewer is refused.
    closeMonths(3);
    VoucherInvariants invariants(db());
    const auto before = DumpVoucherTables(db());
    EXPECT_FALSE(CZwCerDir::CancelReview(message, QStringLiteral("03"), QStringLiteral("0001"), db()));
    EXPECT_EQ(message, refusal(QStringLiteral("03_0001"), u"已被月结，不能取消它的复核！"));
    EXPECT_EQ(DumpVoucherTables(db()), before);
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(VoucherStoreTest, EveryChangeRefusedInAClosedMonth)
{
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0001")), simpleLines()));
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0002")), simpleLines()));
    addSplitLine(QStringLiteral("01"), QStringLiteral("0002"));
    login(QStringLiteral("202"));
    QString message;
    // 0001 is posted and 0002 is not, which leaves one voucher for the cancel attempt and one for
    // the review attempt.
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
    // A month closed behind the store's back with an unreviewed voucher in it.
    closeMonths(1);
    VoucherInvariants invariants(db());
    const auto before = DumpVoucherTables(db());

    // The preparer is logged in for insert and delete, and the reviewer further down. The operator
    // is thus right each time, and only the closed month can cause the refusal.
    login(QStringLiteral("201"));
    EXPECT_FALSE(CZwCerDir::Insert(header(QStringLiteral("01"), QStringLiteral("0003")), db()));
    EXPECT_FALSE(InsertVoucherEntries(header(QStringLiteral("01"), QStringLiteral("0002")), simpleLines(), db()));
    EXPECT_FALSE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0002"), db(), true));
    // The month is checked even for a number that has no rows at all.
    EXPECT_FALSE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0009"), db(), true));
    login(QStringLiteral("202"));
    EXPECT_FALSE(CZwCerDir::Review(message, QStringLiteral("01"), QStringLiteral("0002"), db()));
    EXPECT_EQ(message, refusal(QStringLiteral("01_0002"), u"已被月结，不能复核！"));
    EXPECT_FALSE(CZwCerDir::CancelReview(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
    EXPECT_EQ(message, refusal(QStringLiteral("01_0001"), u"已被月结，不能取消它的复核！"));
    EXPECT_EQ(DumpVoucherTables(db()), before);
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // The next month is open.
    login(QStringLiteral("201"));
    // The same operator may save in month 02 at once: closing month 01 blocks nothing after it.
    EXPECT_TRUE(save(header(QStringLiteral("02"), QStringLiteral("0001")), simpleLines()));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// An engine failure in the middle of any multi-table change leaves every table as it was.
TEST_F(VoucherStoreTest, FailureInTheMiddleChangesNothing)
{
    CZwCerCls cls{QStringLiteral("A"), QStringLiteral("收款")};
    ASSERT_TRUE(CZwCerCls::Insert(cls, db()));
    ASSERT_TRUE(save(header(QStringLiteral("02"), QStringLiteral("A001")), simpleLines()));
    ASSERT_TRUE(save(header(QStringLiteral("02"), QStringLiteral("A002")), simpleLines()));
    addSplitLine(QStringLiteral("02"), QStringLiteral("A001"));
    addSplitLine(QStringLiteral("02"), QStringLiteral("A002"));
    login(QStringLiteral("202"));
    QString message;
    // The cancel case needs a posted voucher, A002, while the delete and review cases need the
    // open one, A001.
    ASSERT_TRUE(CZwCerDir::Review(message, QStringLiteral("02"), QStringLiteral("A002"), db()));
    // The trigger makes the engine fail on any line booked to subject BOOM. It is written in the
    // engine's own SQL, hence ExecuteNative.
    db().ExecuteNative(QStringLiteral("CREATE TRIGGER injected_failure BEFORE INSERT ON P0 WHEN NEW.KNO='BOOM' "
                                      "BEGIN SELECT RAISE(ABORT,'injected'); END"));
    // Its dependents are set per case to a table that does not exist, so the statement for that
    // table fails while the change is under way.
    TestModule* broken = app.addModule(10, QStringLiteral("坏"));
    const QString missing = QStringLiteral("NOSUCHTABLE");
    VoucherInvariants invariants(db());
    const auto before = DumpVoucherTables(db());

    const struct {
        const char* what;
        const char* event;  // the event the broken module answers with a missing table
        const char* op;
        std::function<void(VoucherStoreTest&)> run;
    } cases[] = {
        {"save", nullptr, "201",
         [](VoucherStoreTest& t) {
             // The bad line stands behind two good ones, so the save fails only after it has got
             // past sound lines.
             CZwP0Array lines = t.simpleLines();
             lines << t.line(QStringLiteral("坏行"), QStringLiteral("BOOM"), 1, 1);
             t.save(t.header(QStringLiteral("02"), QStringLiteral("A003")), lines);
         }},
        {"delete", "CERDIR_DELETE", "201",
         [](VoucherStoreTest& t) { CZwCerDir::Delete(QStringLiteral("02"), QStringLiteral("A001"), t.db(), false); }},
        {"delete clearing references", "CERDIR_UPDATE_CER", "201",
         [](VoucherStoreTest& t) { CZwCerDir::Delete(QStringLiteral("02"), QStringLiteral("A001"), t.db(), true); }},
        {"review", "CERDIR_UPDATE_MK", "202",
         [](VoucherStoreTest& t) {
             QString m;
             CZwCerDir::Review(m, QStringLiteral("02"), QStringLiteral("A001"), t.db());
         }},
        {"cancel", "CERDIR_UPDATE_OPNO", "202",
         [](VoucherStoreTest& t) {
             QString m;
             CZwCerDir::CancelReview(m, QStringLiteral("02"), QStringLiteral("A002"), t.db());
         }},
    };
    for (const auto& c : cases) {
        // Only one event may be broken at a time; a leftover entry could make a later case fail at
        // another step than the one it names.
        broken->dependents.clear();
        if (c.event) {
            const QString event = QString::fromLatin1(c.event);
            // These two events set a status besides finding the row, so their column list names MK
            // after the two key columns.
            const bool setsValue = event == QStringLiteral("CERDIR_UPDATE_MK") || event == QStringLiteral("CERDIR_UPDATE_OPNO");
            broken->dependents[event] = {{missing, setsValue ? QStringLiteral("TT,CER,MK") : QStringLiteral("TT,CER")}};
        }
        login(QString::fromLatin1(c.op));
        // An engine error must reach the caller as JetError, unlike a refusal, which returns
        // false.
        EXPECT_THROW(c.run(*this), JetError) << c.what;
        // Depth 0 shows that the exception closed every transaction level; one left open would
        // swallow the work of the next case.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0) << c.what;
        EXPECT_EQ(DumpVoucherTables(db()), before) << c.what;
    }
    broken->dependents.clear();
    // Rename fails with only this event broken, which shows that it finds the tables to renumber
    // through the delete event's list.
    broken->dependents[QStringLiteral("CERDIR_DELETE")] = {{missing, QStringLiteral("TT,CER")}};
    EXPECT_THROW(CZwCerCls::Rename(QStringLiteral("A"), CZwCerCls{QStringLiteral("C"), QStringLiteral("现收")}, db()),
                 JetError);
    // The class row is covered as far as the dump goes, and the voucher numbers still carry A.
    EXPECT_EQ(DumpVoucherTables(db()), before);
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// ---------------------------------------------------------------- two processes

// Run only by the concurrency test, in two processes at once: waits for the start signal, then
// tries to insert numbers 0001 to 0030 of month 01 and prints how many it committed.
TEST(VoucherChildProcess, DISABLED_InsertsNumbers)
{
    // The DISABLED_ prefix keeps this test out of ordinary runs. If it is started by hand without
    // a database path, it skips instead of failing.
    const QString path = ChildDatabasePath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by VoucherStoreTest.TwoProcessesNeverCommitOneNumberTwice";
    // Set before the database is opened, so that a process finding the file locked by the other
    // waits instead of failing at once.
    JetDb::SetDefaultBusyTimeout(20000);
    JetDb db;
    db.Open(path);
    // Reports ready and waits for the signal; without it one process could finish all its inserts
    // before the other had started.
    ASSERT_TRUE(ChildReadyAndGo(path));
    int committed = 0;
    for (int n = 1; n <= 30; ++n) {
        CZwCerDir h;
        h.T = QStringLiteral("20070110");
        h.TT = QStringLiteral("01");
        h.CER = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        h.OPP = QStringLiteral("201");
        // Losing a number to the other process is an expected refusal, so it is only left out of
        // the count.
        committed += CZwCerDir::Insert(h, db) ? 1 : 0;
    }
    // The parent picks the count out of this output by the key committed, so the two spellings
    // must stay the same.
    std::printf("committed=%d\n", committed);
    std::fflush(stdout);
}

TEST_F(VoucherStoreTest, TwoProcessesNeverCommitOneNumberTwice)
{
    const QString path = db().GetName();
    // The parent gives up its own connection while the children work on the file, and opens it
    // again to look at the result.
    db().Close();
    const int committed = RunTwoChildren(path, QStringLiteral("VoucherChildProcess.DISABLED_InsertsNumbers"),
                                         QStringLiteral("committed"));
    db().Open(path);
    // Two processes try 30 numbers each, 60 attempts in all, and exactly 30 may succeed. A higher
    // sum would mean that both believed they had the same number.
    EXPECT_EQ(committed, 30);
    // The rows are counted as well, so a commit that was reported but not stored would also be
    // noticed.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerDir Where TT='01'")), 30);
    VoucherInvariants invariants(db());
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

} // namespace
