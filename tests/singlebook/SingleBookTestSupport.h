/*
 * Prepares a 2007 year file with operators, currency rates and accounts for the single-book tests,
 * and gives them short ways to write and read PX records. SetUp builds the file first and then
 * sets the open year and operator, so a test starts logged in and can add records at once. Results
 * are read back as plain text lines, which compare easily and print readably on failure. TearDown
 * checks that the test left no transaction open.
 */
#pragma once

#include "ledger/LedgerTestSupport.h"
#include "platform/Prompt.h"
#include "singlebook/XmBookEntry.h"

#include <QFile>
#include <QProcess>
#include <QThread>

// GoogleTest finds this overload by argument type and prints the text itself instead of a list of
// characters. It must stay in the global namespace, where QString lives.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A year file 2007 with the default calendar, operators 101, 201 and 202 and the accounts
// 1001 现金, 1002 银行存款 (with 1002-01 工行 and 1002-02 建行), 1243 库存商品 (quantities in 吨)
// and 1009 美元存款 (foreign currency USD, rates 6.5 from January 1 and 6.6 from January 31).
// Operator 201 is logged in.
class SingleBookTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb& db) {
            ExecAll(db, {
                "Insert Into OPR(OPNO,NA,PSD) Values('201','张三','')",
                "Insert Into OPR(OPNO,NA,PSD) Values('202','李四','')",
                "Insert Into WBT(WNO,NA,HO) Values('USD','美元','')",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('USD','20070101',1,6.5)",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('USD','20070131',1,6.6)",
            });
            // fz selects the kind of account: "0" plain, "1" with quantities, "2" in foreign
            // currency. fzn then holds the unit or the currency code, which has to match a WNO
            // inserted above.
            const struct {
                const char* code;
                const char16_t* name;
                int level;
                const char* fz;
                const char16_t* fzn;
            } accounts[] = {
                {"1001", u"现金", 1, "0", u""},       {"1002", u"银行存款", 1, "0", u""},
                {"1002-01", u"工行", 2, "0", u""},    {"1002-02", u"建行", 2, "0", u""},
                {"1243", u"库存商品", 1, "1", u"吨"}, {"1009", u"美元存款", 1, "2", u"USD"},
            };
            for (const auto& a : accounts)
                db.Execute(QStringLiteral("Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                          "Values(?,?,?,'0',?,?,'',0,0,'','','')"),
                           {QString::fromLatin1(a.code), QString::fromUtf16(a.name), std::int64_t(a.level),
                            QString::fromLatin1(a.fz), QString::fromUtf16(a.fzn)},
                           dbFailOnError);
        });
        app.GetYearFile().m_nYear = 2007;
        login(QStringLiteral("201"));
    }
    // The workspace is one shared instance, so a transaction left open would reach beyond the test
    // that began it.
    void TearDown() override { EXPECT_EQ(JetWorkspace::Instance().depth(), 0) << "a transaction was left open"; }

    // Only sets the operator number, with no password check, so a test can switch operators
    // midway.
    void login(const QString& op) { app.GetYearFile().m_strOperatorNo = op; }

    // A record written straight into PX; RN 0 makes an opening record.
    void addRecord(const QString& t, const QString& kno, int f, double my, const QString& cer = QStringLiteral("0"),
                   int rn = 1, const QString& op = QStringLiteral("201"), double nu = 0.0)
    {
        // Same rule as in the reconciliation tests: a record with CER 1 gets MK 0, all others 4.
        const QString mk = cer == u"1" ? QStringLiteral("0") : QStringLiteral("4");
        db().Execute(QStringLiteral("Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                                    "Values(?,?,'摘要',?,?,?,?,?,?,?,?,'0','0')"),
                     {t, kno, cer, std::int64_t(f), nu, my, mk, std::int64_t(rn), t.mid(4, 2), op}, dbFailOnError);
    }
    // One text line per record of the query's rows: the first column of each row.
    QStringList rows(const QString& sql, const JetValues& params = {})
    {
        // Only column 0 is read, so a query needing several fields must join them into one. No
        // matching record gives an empty list.
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // Every record of PX as "T|KNO|MRY|CER|F|NU|MY|MK|RN|TT|OPNO", in a stable order.
    QStringList allRecords()
    {
        // The & operator turns numbers into text and a null into an empty part, so each line keeps
        // its eleven positions.
        return rows(QStringLiteral(
            "Select T & '|' & KNO & '|' & MRY & '|' & CER & '|' & F & '|' & NU & '|' & MY & '|' & MK & '|' & RN & '|' & "
            "TT & '|' & OPNO From PX Order By OPNO,KNO,T,RN"));
    }

public:
    // Fills an entry in memory without touching the database. Note the order of the optional
    // arguments: the quantity comes before the account code, so passing a code means passing nu
    // too.
    static CXmBookEntry entry(const QString& t, const QString& mry, int f, double my, const QString& cer = QStringLiteral("0"),
                              double nu = 0.0, const QString& kno = QString())
    {
        CXmBookEntry e;
        e.T = t;
        e.MRY = mry;
        e.F = f;
        e.MY = my;
        e.CER = cer;
        e.NU = nu;
        e.KNO = kno;
        return e;
    }
};
