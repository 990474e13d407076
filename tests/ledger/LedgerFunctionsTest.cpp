// The ledger's report functions on a small year, evaluated as a report cell does, in this
// process and through zwtool.
#include "LedgerTestSupport.h"
#include "formula/CaculateChild.h"
#include "ledger/ZwDataType.h"
#include "platform/db/JetDb.h"
#include "support/SideFiles.h"
#include "support/ToolPaths.h"

#include <QDate>
#include <QProcess>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Lines as (date, number, subject, direction, amount, quantity, state, mark); the month
// comes from the date, the line numbers from the order.
struct Line {
    const char* t;
    const char* cer;
    const char* kno;
    int f;
    double my;
    double nu;
    const char* mk;
    const char* bz;
};

void FillSmallYear(JetDb& db)
{
    for (const char* kno : {"1001", "1002", "1002-1", "1002-2", "1122", "1122-1", "1122-2", "1122-3", "2101", "6001",
                            "6002"})
        db.Execute(u"INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ) VALUES(?,'科目',?,'0','0')"_s,
                   {QString::fromLatin1(kno), std::int64_t(QString::fromLatin1(kno).count(u'-') + 1)}, dbFailOnError);
    const Line lines[] = {
        // opening rows: an empty voucher number, or four blanks
        {"20070101", "", "1001", 1, 1000, 0, "4", "0"},
        {"20070101", "    ", "2101", -1, 500, 0, "4", "0"},
        // May: all credits of 0001 are 6001, so tl(1001,6001) takes 1001's debit of 100
        {"20070510", "0001", "1001", 1, 100, 2, "4", "0"},
        {"20070510", "0001", "1002-1", 1, 50, 0, "4", "1"},
        {"20070510", "0001", "6001", -1, 150, 0, "4", "0"},
        {"20070512", "0002", "1001", 1, 1134.5, 3, "4", "1"},
        {"20070512", "0002", "6002", -1, 1134.5, 0, "4", "0"},
        {"20070520", "0003", "1001", 1, 999, 0, "0", "0"},  // not posted
        {"20070520", "0003", "6001", -1, 999, 0, "0", "0"},
        // June: other lines on both sides, a voucher tl cannot split
        {"20070601", "0001", "1001", 1, 100, 0, "4", "0"},
        {"20070601", "0001", "1002-2", 1, 50, 0, "4", "0"},
        {"20070601", "0001", "6001", -1, 75, 0, "4", "0"},
        {"20070601", "0001", "6002", -1, 75, 0, "4", "0"},
        // July: sub-codes of 1122 at 100, -30 and 50
        {"20070701", "0001", "1122-1", 1, 100, 0, "4", "0"},
        {"20070701", "0001", "1122-2", -1, 30, 0, "4", "0"},
        {"20070701", "0001", "1122-3", 1, 50, 0, "4", "0"},
        {"20070701", "0001", "2101", -1, 120, 0, "4", "0"},
        {"20070801", "0001", "1001", 1, 0.125, 0, "4", "0"},
        {"20070801", "0001", "6001", -1, 0.125, 0, "4", "0"},
        // September: lines that cancel out
        {"20070901", "0001", "1001", 1, 10, 0, "4", "0"},
        {"20070901", "0001", "1001", -1, 10, 0, "4", "0"},
    };
    int rn = 0;
    for (const Line& l : lines) {
        const QString t = QString::fromLatin1(l.t);
        db.Execute(u"INSERT INTO P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) VALUES(?,?,?,'',?,?,?,?,?,?,'101','0',?)"_s,
                   {t, QString::fromLatin1(l.cer), std::int64_t(++rn), QString::fromLatin1(l.kno), std::int64_t(l.f), l.my,
                    l.nu, QString::fromLatin1(l.mk), t.mid(4, 2), QString::fromLatin1(l.bz)},
                   dbFailOnError);
    }
    ExecAll(db, {
        "INSERT INTO PM(T,CER,RN,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,bz,JC) VALUES('20070510','0001',3,'6001','A1','','',1,70,0,'4','05','0','0')",
        "INSERT INTO PM(T,CER,RN,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,bz,JC) VALUES('20070510','0001',3,'6001','A11','','',1,5,0,'4','05','0','0')",
        "INSERT INTO PM(T,CER,RN,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,bz,JC) VALUES('20070510','0001',3,'6001','B1','','',1,3,0,'4','05','0','0')",
        "INSERT INTO Flxz(KNO,NA,KNOj,KNOd,Use0,Use1) VALUES('0002','收入','1001','6001','1','1')",
    });
}

struct Case {
    QString formula;
    QString expected;  // the result, or "error <code>"
    bool operator==(const Case&) const = default;
};

QString Today(int part)
{
    const QDate d = QDate::currentDate();
    return QString::number(part == 0 ? d.year() : (part == 1 ? d.month() : d.year() * 10000 + d.month() * 100 + d.day()));
}

const QList<Case>& Cases()
{
    static const QList<Case> cases = {
        {u"fj(1001,5)"_s, u"1234.5"_s},           // posted debits of May, the unposted voucher left out
        {u"FJ(1001,5)"_s, u"5"_s},                // the quantities instead
        {u"fd(6001,5)"_s, u"150"_s},
        {u"nj(6001,8)"_s, u"-0.125"_s},
        {u"nd(6001,8)"_s, u"0.125"_s},
        {u"nj(1001,9)"_s, u""_s},                 // zero is empty
        {u"fj(9999,5)"_s, u"error 0"_s},          // no such subject: an error, never 0
        {u"fj(1002,5)"_s, u"50"_s},               // a parent sums its sub-codes
        {u"fj(1002-2;1001,6)"_s, u"150"_s},
        {u"fj(1001,5:6)"_s, u"1334.5"_s},
        {u"fj(1001,5;7)"_s, u"1234.5"_s},
        {u"yjc(1001,1)"_s, u"1000"_s},            // the opening rows
        {u"ydm(2101,12)"_s, u"620"_s},            // a credit balance as a positive number
        {u"ydc(2101,7)"_s, u"500"_s},
        {u"y(1001,6)"_s, u"2334.5"_s},
        {u"fj1(1001,5)"_s, u"1134.5"_s},          // lines marked 1 only
        {u"fj01(1001,5)"_s, u"1234.5"_s},
        {u"fj1a(1001,5)"_s, u"error -7"_s},       // not a ledger function
        {u"tjm(1122,7)"_s, u"150"_s},
        {u"tdm(1122,7)"_s, u"30"_s},
        {u"yjm(1122,7)"_s, u"120"_s},
        {u"fj(6001\\A1,5)"_s, u"75"_s},           // split lines, a prefix match on the project
        {u"fj(6001\\A1\\\\\\,5)"_s, u"75"_s},
        {u"fj(6001\\B,5)"_s, u"3"_s},
        // each split key counts its own lines once, also where A11 begins with A1
        {u"tjm(6001\\A1,5)"_s, u"75"_s},
        {u"fj(6001\\A\\\\\\\\1,5)"_s, u"error 0"_s},  // six parts
        {u"tl(1001,6001,5)"_s, u"100"_s},
        {u"tl(1001,6001,6)"_s, u"error -210"_s},  // a voucher that cannot be split
        {u"tl(1001,6001,7)"_s, u""_s},
        {u"tll(1001,6001,5)"_s, u"100"_s},
        {u"tll(6001,1001,5)"_s, u"-100"_s},
        {u"tp(2,5)"_s, u"100"_s},
        {u"tp(\"1;2\",5)"_s, u"100"_s},           // a type missing from Flxz adds no term
        {u"tp(1,5)"_s, u""_s},
        {u"tpp(2,5)"_s, u"100"_s},
        {u"k(1001,6001,5)"_s, u"-50"_s},          // nj(6001) + tl(1001,6001) - tl(6001,1001)
        {u"kd(1001,6001,5)"_s, u"-1134.5"_s},     // nd(1001) + tl(1001,6001) - tl(6001,1001)
        {u"fj(1001,5)+fd(6001,5) // a comment"_s, u"1384.5"_s},
        {u"pzt()"_s, Today(2)},
        {u"pzt(0)"_s, Today(0)},
        {u"#n"_s, Today(0)},
        {u"pk()"_s, u""_s},
        {u"pk(4)"_s, u"error 0"_s},
        {u"p()"_s, u""_s},
        {u"fj()"_s, u"error -11"_s},
        {u"fj(1001,5,#z,1)"_s, u"error -12"_s},
        {u"tl(1001)"_s, u"error -11"_s},
        {u"p(1)"_s, u"error -12"_s},
        {u"yjc(1001,1;2)"_s, u"error -209"_s},
        {u"yjm(1001,1:2)"_s, u"error -208"_s},
        {u"fj(1001,5,\"/no/such/2007.rwd\")"_s, u"error -206"_s},
        {u"fj(1122,5)"_s, u""_s},                 // a subject without lines that month
        {u"yjm(2101;9998,7)"_s, u"error 0"_s},    // one of the codes unknown
        {u"tjm(9999\\A1,5)"_s, u"error 0"_s},    // the subject part of a split code
        {u"fj(99*,5)"_s, u"error 0"_s},           // a pattern that matches no subject, as an unknown code
        // Slips in a formula: each an error, never a figure.
        {u"fj(1002,1:3)-"_s, u"error -9"_s},      // an operator without its operand
        {u"fj(1002,1:3)*"_s, u"error -9"_s},
        {u"fjd(1002,1)"_s, u"error -7"_s},        // a name is read whole
        {u"yjmc(1002,1)"_s, u"error -7"_s},
        {u"fj(1002,13)"_s, u"error 0"_s},         // a month outside the year
        {u"fj(1002,0:3)"_s, u"error 0"_s},
        {u"yjm(1002,13)"_s, u"error 0"_s},
        {u"yjm(1002,99)"_s, u"error 0"_s},
        {u"fj(99*,1:3)"_s, u"error 0"_s},
        // Blanks between the tokens of an argument are ignored; a token left over is refused.
        {u"fj(1002-2 ;1001,6)"_s, u"150"_s},
        {u"fj(1001, 5 :6 )"_s, u"1334.5"_s},
        {u"fj(1001,5: 6)"_s, u"1334.5"_s},
        {u"fj(1001,5 6)"_s, u"error -8"_s},
        {u"fj(1001 9,5)"_s, u"error -8"_s},
        {u"fj(1001,5:6 x)"_s, u"error -8"_s},
        {u"fj(1001,5)+iif(1,fj(1001,5 6),0)"_s, u"error -8"_s},
        // The same functions written well keep their figures.
        {u"jf(1001,5)"_s, u"1234.5"_s},
        {u"fj(10*,5)"_s, u"1284.5"_s},            // 1001 and 1002-1 (a pattern matching subjects)
        {u"fj(1001,12)"_s, u""_s},
        {u"fj(1001,1:12)"_s, u"1344.625"_s},
        {u"dy(2101,12)"_s, u"620"_s},
        {u"fj(1001,5)-fj(1001,6)"_s, u"1134.5"_s},
        {u"fj(1001,5)*2"_s, u"2469"_s},
    };
    return cases;
}

class LedgerFunctionsTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile(FillSmallYear);
        evaluator.m_bComments = true;
        evaluator.m_varTab.nSoft = 1;
        evaluator.m_varTab.Load(db());
    }

    QString evaluate(const QString& formula)
    {
        QString result;
        int type = 0;
        if (evaluator.Evaluate(result, type, formula))
            return result;
        int code = 0, position = 0;
        QString text;
        evaluator.GetError(&code, text, &position);
        return u"error "_s + QString::number(code);
    }

    CCaculateChild evaluator;
};

TEST_F(LedgerFunctionsTest, NewFileHoldsTheModuleVariables)
{
    ASSERT_EQ(evaluator.m_varTab.vars.size(), 3);
    EXPECT_EQ(evaluator.m_varTab.vars[0], CVkVar(u"#n"_s, u"pzt(0)"_s, 4, u"凭证年"_s));
    EXPECT_EQ(evaluator.m_varTab.vars[1], CVkVar(u"#y"_s, u"pzt(1)"_s, 4, u"凭证月"_s));
    EXPECT_EQ(evaluator.m_varTab.vars[2], CVkVar(u"#z"_s, u"zw()"_s, 5, u"当前账务数据文件名"_s));
}

TEST_F(LedgerFunctionsTest, FormulasInProcess)
{
    for (const Case& c : Cases())
        EXPECT_EQ(evaluate(c.formula), c.expected) << c.formula.toStdString();
    // Without a month argument the current month counts.
    QString result;
    int type = 0;
    ASSERT_TRUE(evaluator.Evaluate(result, type, u"fj(1001,#y)-fj(1001)"_s));
    EXPECT_EQ(result, QString());
    ASSERT_TRUE(evaluator.Evaluate(result, type, u"pzt()"_s));
    EXPECT_EQ(type, 5);
    ASSERT_TRUE(evaluator.Evaluate(result, type, u"tp(1,5)"_s));
    EXPECT_EQ(type, 4);
    // The unknown code is named.
    for (const auto& [formula, code] : {std::pair{u"fj(9999,5)"_s, u"9999"_s}, std::pair{u"yjm(2101;9998,7)"_s, u"9998"_s}}) {
        ASSERT_FALSE(evaluator.Evaluate(result, type, formula));
        int error = 0, position = 0;
        QString text;
        evaluator.GetError(&error, text, &position);
        EXPECT_EQ(text, u"科目“"_s + code + u"”不存在"_s);
    }
    // A month or a pattern that selects nothing is named.
    for (const auto& [formula, message] : {std::pair{u"fj(1002,13)"_s, u"月份13不在1～12之内！"_s},
                                           std::pair{u"yjm(1002,99)"_s, u"月份99不在1～12之内！"_s},
                                           std::pair{u"fj(99*,1:3)"_s, u"科目“99*”不存在"_s}}) {
        ASSERT_FALSE(evaluator.Evaluate(result, type, formula));
        int error = 0, position = 0;
        QString text;
        evaluator.GetError(&error, text, &position);
        EXPECT_EQ(text, message) << formula.toStdString();
    }
}

// A split fetch takes a project code as the windows show it, without its category digit:
// the subject's category goes in front (or the one category where it is a project); typed
// with its digit it stays; a code that is no project fails naming it, never an empty figure.
TEST_F(LedgerFunctionsTest, SplitFetchesTakeTheProjectCodeAsShown)
{
    ExecAll(db(), {
        "INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) VALUES('6601','费用',5,'0','0','','',1,0,'','','')",
        "INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) VALUES('6601-8','工程费',5,'a','0','','',1,0,'0','','')",
        "INSERT INTO PRG(KNO,NA,UN) VALUES('001','甲工程','')",
        "INSERT INTO PRG(KNO,NA,UN) VALUES('002','乙工程','')",
        "INSERT INTO PRG(KNO,NA,UN) VALUES('102','丙类','')",
        "INSERT INTO PM(T,CER,RN,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,bz,JC) VALUES('20070510','0004',1,'6601-8','001','','',1,60,0,'4','05','0','0')",
        "INSERT INTO PM(T,CER,RN,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,bz,JC) VALUES('20070510','0004',2,'6601-8','002','','',1,40,0,'4','05','0','0')",
    });
    const struct {
        const char16_t* formula;
        const char16_t* result;   // or the error's message
    } cases[] = {
        {u"fj(6601-8\\01,5)", u"60"},                 // as shown: the subject's category 0 in front
        {u"fj(6601-8\\001,5)", u"60"},                // typed with its category digit
        {u"fj(6601-8\\01;02,5)", u"100"},
        {u"fj(6601\\01,5)", u"60"},                    // a parent without a category: the one that fits
        {u"fj(6601-8\\03,5)", u"项目代码“03”不存在！"},
        {u"fj(\\02,5)", u"项目代码“02”属于多个项目类别，请在代码前加类别号！"},  // 002 and 102
    };
    for (const auto& c : cases) {
        const QString formula = QString::fromUtf16(c.formula);
        QString result;
        int type = 0;
        if (evaluator.Evaluate(result, type, formula)) {
            EXPECT_EQ(result, QString::fromUtf16(c.result)) << formula.toStdString();
            continue;
        }
        int code = 0, position = 0;
        QString text;
        evaluator.GetError(&code, text, &position);
        EXPECT_EQ(text, QString::fromUtf16(c.result)) << formula.toStdString();
    }
}

TEST_F(LedgerFunctionsTest, FormulasThroughZwtool)
{
    QStringList formulas;
    for (const Case& c : Cases())
        formulas << c.formula;
    app.GetYearFile().Close();
    QProcess tool;
    tool.start(ZwtoolPath(), QStringList{u"eval"_s, path} + formulas);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    ASSERT_EQ(lines.size(), formulas.size() + 1) << tool.readAllStandardError().toStdString();
    bool anyError = false;
    for (int i = 0; i < formulas.size(); ++i) {
        const QString& expected = Cases()[i].expected;
        if (expected.startsWith(u"error ")) {
            anyError = true;
            // "error <code> <position> <text>"
            const QStringList parts = lines[i].split(u' ');
            ASSERT_GE(parts.size(), 4) << lines[i].toStdString();
            EXPECT_EQ(parts[0] + u' ' + parts[1], expected) << formulas[i].toStdString();
        } else {
            EXPECT_EQ(lines[i], expected) << formulas[i].toStdString();
        }
    }
    EXPECT_TRUE(anyError);
    EXPECT_EQ(tool.exitCode(), 1);
    // Told at the name, and a month outside the year as an error with its reason.
    EXPECT_EQ(lines[17], u"error -7 0 函数名出错！"_s);
    EXPECT_EQ(lines[Cases().indexOf(Case{u"fj(1002,13)"_s, u"error 0"_s})], u"error 0 8 月份13不在1～12之内！"_s);
    EXPECT_EQ(lines[Cases().indexOf(Case{u"fj(1001,5 6)"_s, u"error -8"_s})], u"error -8 10 符号出错！"_s);
}

// Where a slip is told: at the token left over, at the operator without operand, at a name
// no function has, inside an argument of an argument too (1-based characters).
TEST_F(LedgerFunctionsTest, AnErrorIsToldWhereTheSlipStands)
{
    const struct {
        QString formula;
        int code;
        int character;
    } cases[] = {
        {u"fj(1002,1:3)-"_s, -9, 13},
        {u"fdx(1002,1)"_s, -7, 1},
        {u"2+fdx(1002,1)"_s, -7, 3},
        {u"fj(1001,5 6)"_s, -8, 11},
        {u"fj(1001 9,5)"_s, -8, 9},
        {u"fj(1001,5:6 x)"_s, -8, 13},
        {u"fj(1002-2 ;1001 x,6)"_s, -8, 17},
        {u"1+iif(1,fj(1001,5 6),0)"_s, -8, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        QString result;
        int type = 0;
        ASSERT_FALSE(evaluator.Evaluate(result, type, c.formula));
        EXPECT_EQ(evaluator.m_nError, c.code);
        EXPECT_EQ(evaluator.ErrorCharacter(), c.character);
    }
}

TEST_F(LedgerFunctionsTest, ZwtoolExitCodes)
{
    app.GetYearFile().Close();
    const QFileInfo before(path);
    const struct {
        QStringList args;
        int exitCode;
        QString output;
    } cases[] = {
        {{u"eval"_s, path, u"fj(1001,5)"_s, u"tl(1001,6001,5)"_s}, 0, u"1234.5\n100\n"_s},
        {{u"eval"_s, path, u"fj(1001,5)"_s, u"nosuch(1)"_s}, 1, u"1234.5\nerror -7 0 函数名出错！\n"_s},
        // A statement sql() refuses for writing is told as the window tells it, the file untouched.
        {{u"eval"_s, path, u"sql(\"Delete From P0\")"_s, u"sql(\"Update SUBT Set NA='x'\")"_s}, 1,
         u"error 0 0 语句不是查询语句，只有查询语句才能读出数据！\nerror 0 0 语句不是查询语句，只有查询语句才能读出数据！\n"_s},
        // Read as a report cell reads it: text after a formula, or a name split by a blank, is an
        // error where it stands (byte offsets, comments counted), never a figure.
        {{u"eval"_s, path, u"fj(1001,5) 5"_s}, 1, u"error -8 11 符号出错！\n"_s},
        {{u"eval"_s, path, u"fj(1001,5)*1 2"_s}, 1, u"error -8 13 符号出错！\n"_s},
        {{u"eval"_s, path, u"fj(1001,5)fj(1001,6)"_s}, 1, u"error -8 10 符号出错！\n"_s},
        {{u"eval"_s, path, u"f j(1001,5)"_s}, 1, u"error -8 2 符号出错！\n"_s},
        {{u"eval"_s, path, u"fj(1001,5) /* 注 */ 5"_s}, 1, u"error -8 20 符号出错！\n"_s},
        {{u"eval"_s, path, u"fj (1001,5)"_s, u"fj(1001 ;1002,5)"_s}, 0, u"1234.5\n1284.5\n"_s},
        {{u"eval"_s, dir.file(u"2009.rwd"_s), u"fj(1001,5)"_s}, 1, QString()},
        {{u"eval"_s, path}, 2, QString()},
        {{u"calc"_s, path, u"1"_s}, 2, QString()},
        {{}, 2, QString()},
    };
    for (const auto& c : cases) {
        QProcess tool;
        tool.start(ZwtoolPath(), c.args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), c.output) << c.args.join(u' ').toStdString();
    }
    EXPECT_EQ(QFileInfo(path).lastModified(), before.lastModified());
}

// A FIFO as the year file's journal: zwtool says which file it cannot open, and ends.
TEST_F(LedgerFunctionsTest, ZwtoolRefusesAYearFileWhoseJournalIsAFifo)
{
    app.GetYearFile().Close();
    const QString journal = path + u"-journal"_s;
    ASSERT_TRUE(side_files::MakeFifo(journal));
    QProcess tool;
    tool.start(ZwtoolPath(), {u"eval"_s, path, u"fj(1001,5)"_s});
    const bool ended = tool.waitForFinished(120000);
    EXPECT_TRUE(ended) << "zwtool waited on the FIFO";
    if (!ended) {
        tool.kill();
        tool.waitForFinished();
    }
    EXPECT_EQ(tool.exitCode(), 1);
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(errors.contains(u"zwtool: 无法打开此文件！\n数据文件旁的“%1”不是普通文件，无法打开数据文件！: %2\n"_s.arg(journal, path)))
        << errors.toStdString();
    EXPECT_EQ(side_files::KindOf(journal), 'p');
}

// A year file that lacks a table the command reads: zwtool names the file and the table in
// the operator's words, not the engine's text and statement.
TEST_F(LedgerFunctionsTest, ZwtoolNamesTheFileAndTheTableItLacks)
{
    db().Execute(u"Drop Table SysCsTab"_s, dbFailOnError);
    app.GetYearFile().Close();
    QProcess tool;
    tool.start(ZwtoolPath(), {u"balance"_s, path, u"20070101"_s, u"20071231"_s});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(errors.contains(u"zwtool: %1: 数据文件中没有表“SysCsTab”！\n"_s.arg(path))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"no such table"_s)) << errors.toStdString();
}

// The hot cell and tl's read of one voucher's lines are index searches.
TEST_F(LedgerFunctionsTest, QueryPlansUseIndexes)
{
    auto plan = [this](const QString& jetSql) {
        const QByteArray sql = "EXPLAIN QUERY PLAN " + db().Translate(jetSql).toUtf8();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db().handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
        QStringList details;
        while (sqlite3_step(st) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return details.join(u" / "_s);
    };
    const QString cell = plan(
        u"Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk = '4' And (KNO='1001' Or KNO Like '1001-*') And  ((TT='05') AND CER<>'')"_s);
    EXPECT_TRUE(cell.contains(u"SEARCH P0 USING INDEX P0__P02"_s) || cell.contains(u"SEARCH P0 USING INDEX P0__P01"_s))
        << cell.toStdString();
    const QString voucher = plan(
        u"SELECT iif(((KNO='1001' Or KNO Like '1001-*') And F=1) Or ((KNO='6001' Or KNO Like '6001-*') And F=-1),1,0),F,MY "
        "FROM P0 \t\tWHERE T='20070510' AND CER='0001' Order By Rn"_s);
    EXPECT_TRUE(voucher.contains(u"SEARCH P0 USING INDEX P0__P03"_s)) << voucher.toStdString();
}

} // namespace

namespace {

TEST(LedgerNumberTextTest, SixDecimalsWithoutSeparators)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234567.125, "1234567.125"}, {-9876543.5, "-9876543.5"}, {1.0 / 3.0, "0.333333"}, {2.675, "2.675"},
        {0.0000004, ""},  // rounds to zero at six decimals
        {0.00000005, ""}, {0.0, ""}, {100.0, "100"}, {-0.125, "-0.125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

} // namespace
