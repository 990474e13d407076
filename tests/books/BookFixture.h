/*
 * Gives the account-book tests a fresh year database in a temporary folder, with ways to fill it
 * and read it back. The database belongs to the application object, so code that goes through the
 * application and SQL run by a test see the same data. voucher() writes a heading row and hands
 * each entry to line(), while opening balances go to line() directly. The RowText() overloads
 * share one text layout, so loaded and expected rows compare as lists of strings. A derived
 * SetUp() must call the base one first, since it creates the tables the helpers insert into.
 */
#pragma once

#include "admin/VkYearFile.h"
#include "books/ZwBookRow.h"
#include "data/AccountCalendar.h"
#include "platform/db/JetDb.h"
#include "ZwApp.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

// A year file of 2007 made the way the program makes one (system tables, every module's
// tables, the calendar: business months are calendar months), and helpers that write subjects
// and voucher lines as the voucher store leaves them.
class BookYearTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before db.Create, so the default is in place when the year file is made.
        JetDb::SetDefaultBusyTimeout(200);
        app.SetAppIdentity();
        app.RegisterModules();
        db.Create(dir.file(QStringLiteral("2007.rwd")));
        app.CreateSystemTables(db);
        // The defaults go in after the system tables, which must exist to take them.
        app.InsertSystemDefaults(db, 2007);
        // The year record has to describe the file just created through db: the path is the same
        // expression as the one given to Create, and the year matches the defaults above.
        CVkYearFile& year = app.GetYearFile();
        year.m_nYear = 2007;
        year.m_strFolder = dir.path();
        year.m_strPath = dir.file(QStringLiteral("2007.rwd"));
        year.m_strExt = QStringLiteral("rwd");
    }

    void exec(const QString& sql) { db.Execute(sql, dbFailOnError); }
    // Takes the first field of each row, in the order the query gives them; a query without rows
    // gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // Takes the first field of the first row. A query without rows also gives 0.0, so a test that
    // must tell a missing row from a zero has to count rows.
    double number(const QString& sql)
    {
        JetRecordset rs = db.OpenRecordset(sql);
        return rs.isEOF() ? 0.0 : rs.getDouble(0);
    }

    // CLAS is worked out from the code as its dashes plus one: "5502" is level 1, "5502-3-1" level
    // 3. The table name is put into the text because SQL cannot bind a name; the values are bound.
    void subject(const QString& kno, const QString& na, const QString& fz = QStringLiteral("0"),
                 const QString& fzn = QString(), int dlf = 0, int dlw = 0, const QString& table = QStringLiteral("SUBT"))
    {
        db.Execute(QStringLiteral("Insert Into %1(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                  "Values(?,?,?,'0',?,?,'0',?,?,'','','')")
                       .arg(table),
                   {kno, na, int(kno.count(u'-') + 1), fz, fzn, dlf, dlw}, dbFailOnError);
    }

    // One line: cer empty (or blanks) for an opening-balance line; mk "4" posted, "0" not.
    void line(const QString& t, const QString& cer, int rn, const QString& mry, const QString& kno, int f, double my,
              double nu = 0.0, const QString& mk = QStringLiteral("4"), const QString& opno = QStringLiteral("102"),
              const QString& table = QStringLiteral("P0"))
    {
        // TT is the month cut from a yyyymmdd date, "20070215" giving "02". A line without a
        // voucher number gets "01" whatever its date, and a number of blanks counts as none,
        // though CER keeps the blanks as given.
        const QString tt = cer.trimmed().isEmpty() ? QStringLiteral("01") : t.mid(4, 2);
        db.Execute(QStringLiteral("Insert Into %1(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                  "Values(?,?,?,?,?,?,?,?,?,?,?,'0','0')")
                       .arg(table),
                   {t, cer, rn, mry, kno, f, my, nu, mk, tt, opno}, dbFailOnError);
    }

    // The order of these members matters: db is bound through app, so app must be declared before
    // it, and folders is set up before app and outlives it.
    UserFolders folders;
    CZwApp app;
    TempDir dir;
    // The application's year file, so the windows read what the tests write.
    JetDb& db = app.GetYearFile().m_database;
};

// What a test expects of one amount-book row.
struct ExpectedRow {
    // The date is the row's year, month and day run together, as RowText joins them; the strings
    // must end in a null character.
    const char16_t* date;
    const char16_t* cer;
    const char16_t* mry;
    double debit;
    double credit;
    double balance;
    int side;
};

// An amount to the cent (or a quantity to 4 places) as text, so rows compare as a whole.
inline QString Fixed(double value, int decimals = 2)
{
    // Any count of decimals other than 2 is scaled by 10000, so only 2 and 4 give a matching
    // result.
    const double scale = decimals == 2 ? 100.0 : 10000.0;
    // Rounding through an integer drops floating-point residue and the sign of a tiny negative:
    // -0.001 becomes 0 units and prints "0.00", not "-0.00".
    const long long units = std::llround(value * scale);
    return QString::number(double(units) / scale, 'f', decimals);
}

// Must keep the same fields, order and separators as the overload for ExpectedRow, or equal rows
// would compare as different. All three amounts go through Fixed() on both sides.
inline QString RowText(const CZwBookRow& r)
{
    return QStringLiteral("%1%2%3|%4|%5|%6|%7|%8|%9")
        .arg(r.m_strYear, r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, Fixed(r.m_dDebit), Fixed(r.m_dCredit),
             Fixed(r.m_dBalance))
        .arg(r.m_nSide);
}

inline QString RowText(const ExpectedRow& e)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(QString::fromUtf16(e.date), QString::fromUtf16(e.cer), QString::fromUtf16(e.mry), Fixed(e.debit),
             Fixed(e.credit), Fixed(e.balance))
        .arg(e.side);
}

inline QStringList RowTexts(const CZwBookRowArray& rows)
{
    QStringList out;
    for (const CZwBookRow& r : rows)
        out << RowText(r);
    return out;
}

inline QStringList RowTexts(std::initializer_list<ExpectedRow> rows)
{
    QStringList out;
    for (const ExpectedRow& r : rows)
        out << RowText(r);
    return out;
}

// The year most tests read: opening lines (one written with a number of four blanks), a
// quantity subject, a foreign-currency subject, the expense subject 5502 with columns for
// the multi-column book, posted vouchers in months 02 to 05 and one unposted voucher in 04.
class FixtureYearTest : public BookYearTest {
protected:
    void SetUp() override
    {
        BookYearTest::SetUp();
        // One transaction spans all the subjects and vouchers below and is committed after the
        // last of them.
        JetTransaction tx(db);
        subject(QStringLiteral("1001"), QStringLiteral("现金"));
        subject(QStringLiteral("1002"), QStringLiteral("银行存款"));
        // FZ "2" goes with a currency in FZN and FZ "1" with a unit of quantity; the plain
        // subjects keep "0".
        subject(QStringLiteral("1002-1"), QStringLiteral("美元户"), QStringLiteral("2"), QStringLiteral("USD"));
        subject(QStringLiteral("1009"), QStringLiteral("其他货币资金"));
        subject(QStringLiteral("1012"), QStringLiteral("备用金"));
        subject(QStringLiteral("1211"), QStringLiteral("原材料"), QStringLiteral("1"), QStringLiteral("吨"));
        subject(QStringLiteral("1403"), QStringLiteral("包装物"), QStringLiteral("1"), QStringLiteral("个"));
        subject(QStringLiteral("1404"), QStringLiteral("低值易耗品"), QStringLiteral("1"), QStringLiteral("件"));
        // No line is written to 1405 here, so it stands for a subject without movement.
        subject(QStringLiteral("1405"), QStringLiteral("委托加工物资"), QStringLiteral("1"), QStringLiteral("件"));
        subject(QStringLiteral("2121"), QStringLiteral("应付账款"));
        subject(QStringLiteral("5502"), QStringLiteral("管理费用"));
        subject(QStringLiteral("5502-1"), QStringLiteral("办公费"), QStringLiteral("0"), QString(), 1, 8);
        subject(QStringLiteral("5502-2"), QStringLiteral("差旅费"), QStringLiteral("0"), QString(), -1, 6);
        subject(QStringLiteral("5502-3"), QStringLiteral("招待费"), QStringLiteral("0"), QString(), 0, 3);
        // One level below a column subject: its lines carry the code 5502-3-1, not 5502-3.
        subject(QStringLiteral("5502-3-1"), QStringLiteral("餐费"));

        const QString open = QStringLiteral("20070101");
        const QString blanks = QStringLiteral("    ");
        line(open, blanks, 0, QStringLiteral("年初余额"), QStringLiteral("1001"), 1, 1000);
        line(open, QString(), 0, QStringLiteral("年初余额"), QStringLiteral("1002-1"), 1, 6800, 1000);
        // Two opening lines on opposite sides, 300 and -100, so 1009 opens at 200.
        line(open, QString(), 0, QStringLiteral("期初一"), QStringLiteral("1009"), 1, 300);
        line(open, blanks, 0, QStringLiteral("期初二"), QStringLiteral("1009"), -1, 100, 0, QStringLiteral("4"),
             QStringLiteral("103"));
        line(open, blanks, 0, QStringLiteral("年初结存"), QStringLiteral("1211"), 1, 500, 10, QStringLiteral("4"),
             QStringLiteral("103"));

        // Voucher numbers start again at A001 each month, so a number names a voucher only
        // together with its month. The posted lines take 1001 from 1000 to 1200 here, 1500 in
        // March and 1400 at the end of April.
        voucher(QStringLiteral("20070215"), QStringLiteral("A001"), QStringLiteral("收回欠款"),
                {{QStringLiteral("1001"), 1, 200}, {QStringLiteral("2121"), -1, 200}});
        voucher(QStringLiteral("20070220"), QStringLiteral("A002"), QStringLiteral("办公用品"),
                {{QStringLiteral("5502-1"), 1, 30}, {QStringLiteral("2121"), -1, 30}});

        voucher(QStringLiteral("20070305"), QStringLiteral("A001"), QStringLiteral("收款"),
                {{QStringLiteral("1001"), 1, 300}, {QStringLiteral("2121"), -1, 300}});
        voucher(QStringLiteral("20070310"), QStringLiteral("A002"), QStringLiteral("购料"),
                {{QStringLiteral("1211"), 1, 250, 5}, {QStringLiteral("2121"), -1, 250}});
        // 1012 takes 40 here, then 60 and -100 in April, so its balance returns to exactly zero.
        voucher(QStringLiteral("20070312"), QStringLiteral("A003"), QStringLiteral("暂付"),
                {{QStringLiteral("1012"), 1, 40}, {QStringLiteral("2121"), -1, 40}});
        // Amount and quantity part company: 1404 gets 2 pieces for no money, and the next voucher
        // takes the whole 100 off 1403 without a quantity, leaving 3 pieces at amount 0.
        voucher(QStringLiteral("20070315"), QStringLiteral("A004"), QStringLiteral("数量入"),
                {{QStringLiteral("1403"), 1, 100, 3}, {QStringLiteral("1404"), 1, 0, 2}, {QStringLiteral("2121"), -1, 100}});
        voucher(QStringLiteral("20070320"), QStringLiteral("A005"), QStringLiteral("数量出"),
                {{QStringLiteral("1403"), -1, 100}, {QStringLiteral("2121"), 1, 100}});

        voucher(QStringLiteral("20070402"), QStringLiteral("A001"), QStringLiteral("付办公费"),
                {{QStringLiteral("5502-1"), 1, 100}, {QStringLiteral("5502-3-1"), 1, 50}, {QStringLiteral("1001"), -1, 150}});
        voucher(QStringLiteral("20070420"), QStringLiteral("A002"), QStringLiteral("退回差旅"),
                {{QStringLiteral("1001"), 1, 50}, {QStringLiteral("5502-2"), -1, 50}});
        voucher(QStringLiteral("20070422"), QStringLiteral("A003"), QStringLiteral("杂项"),
                {{QStringLiteral("5502"), 1, 7}, {QStringLiteral("2121"), -1, 7}});
        // Adds cost without quantity: 1211 goes from 750 for 15 to 780 for 15, and the next
        // voucher leaves 580 for 11.
        voucher(QStringLiteral("20070424"), QStringLiteral("A004"), QStringLiteral("运杂费"),
                {{QStringLiteral("1211"), 1, 30, 0}, {QStringLiteral("2121"), -1, 30}});
        voucher(QStringLiteral("20070425"), QStringLiteral("A005"), QStringLiteral("领料"),
                {{QStringLiteral("1211"), -1, 200, 4}, {QStringLiteral("2121"), 1, 200}});
        voucher(QStringLiteral("20070426"), QStringLiteral("A006"), QStringLiteral("暂付"),
                {{QStringLiteral("1012"), 1, 60}, {QStringLiteral("2121"), -1, 60}});
        voucher(QStringLiteral("20070427"), QStringLiteral("A007"), QStringLiteral("收回暂付"),
                {{QStringLiteral("1012"), -1, 100}, {QStringLiteral("2121"), 1, 100}});
        // Both amounts fall together: 6800 less 680 leaves 6120, and 1000 less 100 leaves 900 in
        // the currency.
        voucher(QStringLiteral("20070428"), QStringLiteral("A008"), QStringLiteral("购汇"),
                {{QStringLiteral("1002-1"), -1, 680, 100}, {QStringLiteral("2121"), 1, 680}});
        // The only voucher here with MK "0". Counting it would lift 1001 from 1400 to 2399, so a
        // wrong choice of posted or unposted lines shows at once.
        voucher(QStringLiteral("20070429"), QStringLiteral("A009"), QStringLiteral("未审"),
                {{QStringLiteral("1001"), 1, 999}, {QStringLiteral("5502-1"), 1, 888}, {QStringLiteral("2121"), -1, 1887}},
                QStringLiteral("0"));

        voucher(QStringLiteral("20070510"), QStringLiteral("A001"), QStringLiteral("交通费"),
                {{QStringLiteral("5502-1"), 1, 20}, {QStringLiteral("2121"), -1, 20}});
        tx.commit();
    }

    // The side is in f, 1 for debit and -1 for credit, and my is written unsigned; nu may be left
    // out where a line has no quantity.
    struct Entry {
        QString kno;
        int f;
        double my;
        double nu = 0.0;
    };
    // Writes the CERDIR row and then the lines in P0 with the same date, number and mk, so heading
    // and lines agree on being posted. Nothing checks that the entries balance; the caller sees to
    // it.
    void voucher(const QString& t, const QString& cer, const QString& mry, std::initializer_list<Entry> entries,
                 const QString& mk = QStringLiteral("4"))
    {
        db.Execute(QStringLiteral("Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,'102','',0,'0',?,?,'0')"),
                   {t, cer, mk, t.mid(4, 2)}, dbFailOnError);
        // Lines are numbered from 1 in the order given; the opening lines above use 0.
        int rn = 0;
        for (const Entry& e : entries)
            line(t, cer, ++rn, mry, e.kno, e.f, e.my, e.nu, mk);
    }
};
