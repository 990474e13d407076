#include "formula/CaculateChild.h"
#include "formula/FormulaTestSupport.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    bool ok = false;
    QString text;
    int type = 0;
    int code = 0;
    QString message;
};

Outcome Evaluated(CCaculateChild& calc, const QString& formula)
{
    Outcome o;
    o.ok = calc.Evaluate(o.text, o.type, formula);
    int position = 0;
    calc.GetError(&o.code, o.message, &position);
    return o;
}

class ChildEvaluatorTest : public FormulaFileTest {};

TEST_F(ChildEvaluatorTest, VariablesComeFromTheTableAndAreFormulasThemselves)
{
    exec({"INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#rate','0.05 {年利率}',' ',4)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#base','1000*2',' ',100)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#lx','#base*#rate // 利息',' ',4)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#name','\"单位\"',' ',4)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#loop','#back+1',' ',100)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#back','abs(#loop)',' ',100)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,1,'#rate','9',' ',4)"});
    CCaculateChild calc;
    calc.m_varTab.Load(db);
    ASSERT_EQ(calc.m_varTab.vars.size(), 6);

    const struct {
        const char16_t* formula;
        bool ok;
        const char16_t* text;
        int typeOrCode;
    } cases[] = {
        {u"#rate", true, u"0.05", 4},           // the variable's formula runs in comment mode
        {u"#lx", true, u"100", 4},              // variables inside variables
        {u"#lx+round(#rate*100)", true, u"105", 4}, // and inside function arguments
        {u"#lx-#lx+iif(1, #lx, 0)", true, u"100", 4}, // used again after it was resolved: no loop
        {u"#base+\"元\"", true, u"2000元", 5},
        {u"#name", false, nullptr, -14},        // declared a number, gives a text
        {u"#Rate", false, nullptr, -6},         // names are exact
        {u"#loop", false, nullptr, -6},         // a variable that comes back to itself
        {u"len(#undefined)", false, nullptr, -6},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluated(calc, QString::fromUtf16(c.formula));
        EXPECT_EQ(o.ok, c.ok) << QString::fromUtf16(c.formula).toStdString();
        if (c.ok) {
            EXPECT_EQ(o.text, QString::fromUtf16(c.text));
            EXPECT_EQ(o.type, c.typeOrCode);
        } else {
            EXPECT_EQ(o.code, c.typeOrCode) << QString::fromUtf16(c.formula).toStdString();
        }
    }
}

TEST_F(ChildEvaluatorTest, DayGivesTheDaysOfAMonth)
{
    const struct {
        const char16_t* formula;
        const char16_t* text;
        int code;
    } cases[] = {
        {u"day(2008, 2)", u"29", 0}, {u"day(1900, 2)", u"28", 0}, {u"day(2000, 2)", u"29", 0}, {u"day(2007, 4)", u"30", 0},
        {u"day(0, 2)", u"29", 0},    {u"day(2007, 12.9)", u"31", 0},
        {u"day(2007, 13)", nullptr, -205}, {u"day(2007, 0)", nullptr, -205}, {u"day(-1, 1)", nullptr, -204},
        {u"day(\"2007\", 1)", nullptr, -14}, {u"day(2007)", nullptr, -11}, {u"day(2007, 1, 1)", nullptr, -12},
    };
    CCaculateChild calc;
    for (const auto& c : cases) {
        const Outcome o = Evaluated(calc, QString::fromUtf16(c.formula));
        EXPECT_EQ(o.ok, c.code == 0) << QString::fromUtf16(c.formula).toStdString();
        if (c.code == 0) {
            EXPECT_EQ(o.text, QString::fromUtf16(c.text));
            EXPECT_EQ(o.type, 4);
        } else {
            EXPECT_EQ(o.code, c.code);
        }
    }
    const Outcome o = Evaluated(calc, u"day(2007, 13)"_s);
    EXPECT_EQ(o.message, u"取月末日函数据的月参数出错！"_s);
}

TEST_F(ChildEvaluatorTest, ZwNamesTheOpenYearFile)
{
    CCaculateChild calc;
    Outcome o = Evaluated(calc, u"zw()"_s);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.text, db.GetName());
    EXPECT_EQ(o.type, 5);
    o = Evaluated(calc, u"zw(1)"_s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, -12);
}

TEST_F(ChildEvaluatorTest, CoReadsTheUnitOfTheNamedFile)
{
    const QString other = otherFile(u"外单位"_s);
    app->operatorName = u"管理员"_s;
    CCaculateChild calc;
    withDefaults(calc);
    const struct {
        QString formula;
        QString text;
    } cases[] = {
        {u"co()"_s, u"示范单位"_s},
        {u"co(0)"_s, u"示范单位"_s},
        {u"co(1)"_s, u"张主管"_s},
        {u"co(2)"_s, u"李法人"_s},
        {u"co(3)"_s, u"管理员"_s},
        {u"co(7)"_s, u"示范单位"_s},
        {u"co(1.9)"_s, u"张主管"_s},
        {u"co(0, \""_s + other + u"\")"_s, u"外单位"_s},
        {u"co(2, \""_s + other + u"\")"_s, u"赵法人"_s},
        {u"co(3, \""_s + other + u"\")"_s, u"管理员"_s},
        {u"co(1, zw())"_s, u"张主管"_s},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluated(calc, c.formula);
        ASSERT_TRUE(o.ok) << c.formula.toStdString() << " " << o.code;
        EXPECT_EQ(o.text, c.text) << c.formula.toStdString();
        EXPECT_EQ(o.type, 5);
    }
    EXPECT_EQ(calc.m_pQueryDb, &db);

    Outcome o = Evaluated(calc, u"co(1, \"D:\\a.rwd\")"_s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, -206);
    EXPECT_EQ(o.message, u"打开数据库失败！"_s);
    o = Evaluated(calc, u"co(1, 2, 3)"_s);
    EXPECT_EQ(o.code, -12);
    o = Evaluated(calc, u"co(\"a\")"_s);
    EXPECT_EQ(o.code, -14);

    exec(u"DELETE FROM SYSTAB"_s);
    o = Evaluated(calc, u"co(1)"_s);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.text, QString());
}

TEST_F(ChildEvaluatorTest, WithoutHashZTheNamedFileIsStillTheOneQueried)
{
    const QString other = otherFile(u"外单位"_s);
    CCaculateChild calc; // no variables at all
    Outcome o = Evaluated(calc, u"co()"_s);
    EXPECT_EQ(o.code, -6);
    o = Evaluated(calc, u"co(0, \""_s + other + u"\")"_s);
    ASSERT_TRUE(o.ok) << o.code;
    EXPECT_EQ(o.text, u"外单位"_s);
    // A file that cannot be opened leaves nothing to query: the call fails, it never runs
    // on whatever file was queried before.
    o = Evaluated(calc, u"co(0, \""_s + dir.file(u"missing.rwd"_s) + u"\")"_s);
    EXPECT_EQ(o.code, -206);
    o = Evaluated(calc, u"sql(\"SELECT Max(NA) FROM SYSTAB\", 2, \""_s + dir.file(u"missing.rwd"_s) + u"\")"_s);
    EXPECT_EQ(o.code, -206);
    EXPECT_EQ(Evaluated(calc, u"co(0, \""_s + other + u"\")"_s).text, u"外单位"_s);
}

TEST_F(ChildEvaluatorTest, OpenDataFileChoosesTheYearFileTheDefaultFileOrAnother)
{
    const QString other = otherFile(u"外单位"_s);
    CCaculateChild calc;
    calc.m_varTab.vars.append(CVkVar(u"#z"_s, u"\""_s + other + u"\""_s, 5, QString()));
    ASSERT_TRUE(calc.OpenDataFile(db.GetName()));
    EXPECT_EQ(calc.m_pQueryDb, &db);
    ASSERT_TRUE(calc.OpenDataFile(other));
    ASSERT_NE(calc.m_pQueryDb, nullptr);
    EXPECT_NE(calc.m_pQueryDb, &db);
    EXPECT_TRUE(calc.m_pQueryDb->IsReadOnly());
    // The files formulas open run queries only.
    EXPECT_THROW(calc.m_pQueryDb->Execute(u"DELETE FROM SUBT"_s, dbFailOnError), JetError);
    // A "\" separates levels as "/" does.
    QString backslashed = other;
    backslashed.replace(u'/', u'\\');
    JetDb* before = calc.m_pQueryDb;
    ASSERT_TRUE(calc.OpenDataFile(backslashed));
    EXPECT_EQ(calc.m_pQueryDb, before);

    CCaculateChild broken;
    broken.m_varTab.vars.append(CVkVar(u"#z"_s, u"1/0"_s, 100, QString()));
    EXPECT_FALSE(broken.UseDataFile(other));
    EXPECT_EQ(broken.m_nError, -206);
    EXPECT_FALSE(broken.OpenDataFile(other));
    EXPECT_EQ(broken.m_nError, -212);
}

TEST_F(ChildEvaluatorTest, SqlReturnsOneValueOfThreeKinds)
{
    exec({"INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1001','现金',1)", "INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1002','银行存款',1)",
          "INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1002-01','工行',2)",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1001',1,1234.5,'4','01')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1002',-1,0.0000123,'4','01')"});
    const QString other = otherFile(u"外单位"_s);
    CCaculateChild calc;
    withDefaults(calc);
    const struct {
        QString formula;
        QString text;
        int type;
    } cases[] = {
        {u"sql(\"SELECT Count(*) FROM SUBT\")"_s, u"3"_s, 4},
        {u"sql(\"SELECT Count(*) FROM SUBT Where KNO Like '9*'\")"_s, QString(), 4},
        {u"sql(\"SELECT Count(*)*1000 FROM SUBT\", 0)"_s, u"3000"_s, 4},
        {u"sql(\"SELECT Sum(MY) FROM P0\", 1)"_s, u"1234.500012"_s, 4},
        {u"sql(\"SELECT Sum(MY) FROM P0\", \"1\")"_s, u"1234.500012"_s, 4},
        {u"sql(\"SELECT Max(NA) FROM SUBT\", 2)"_s, u"银行存款"_s, 5},
        {u"sql(\"SELECT Max(NA) FROM SUBT Where CLAS=9\", 2)"_s, QString(), 5},
        {u"sql(\"SELECT Max(NA) FROM SUBT\", 2, \""_s + other + u"\")"_s, u"现金"_s, 5},
        {u"sql(\"SELECT Count(*) FROM SUBT Where KNO Like '\"+\"1002*'\")"_s, u"2"_s, 4},
    };
    for (const auto& c : cases) {
        const Outcome o = Evaluated(calc, c.formula);
        ASSERT_TRUE(o.ok) << c.formula.toStdString() << " " << o.code;
        EXPECT_EQ(o.text, c.text) << c.formula.toStdString();
        EXPECT_EQ(o.type, c.type) << c.formula.toStdString();
    }

    Outcome o = Evaluated(calc, u"sql(\"\")"_s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, 0);
    o = Evaluated(calc, u"sql()"_s);
    EXPECT_EQ(o.code, -11);
    o = Evaluated(calc, u"sql(1,2,3,4)"_s);
    EXPECT_EQ(o.code, -12);
}

TEST_F(ChildEvaluatorTest, SqlRunsOneQueryAndNeverSeesOperatorsOrWrites)
{
    exec(u"INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1001','现金',1)"_s);
    CCaculateChild calc;
    withDefaults(calc);
    const char16_t* refused[] = {
        u"sql(\"SELECT Max(PSD) FROM OPR\", 2)",
        u"sql(\"SELECT Count(*) FROM PWR\")",
        u"sql(\"SELECT Count(*) FROM SUBT Where KNO In (SELECT OPNO FROM opr)\")",
        u"sql(\"DELETE FROM SUBT\")",
        u"sql(\"UPDATE SUBT SET NA='x'\")",
        u"sql(\"INSERT INTO SUBT(KNO) VALUES('9')\")",
        u"sql(\"DROP TABLE SUBT\")",
    };
    for (const char16_t* formula : refused) {
        QString result;
        int type = 0;
        EXPECT_THROW(calc.Evaluate(result, type, QString::fromUtf16(formula)), JetError) << QString::fromUtf16(formula).toStdString();
    }
    // A statement that writes is told in the operator's words, never the engine's.
    for (const char16_t* formula : {u"sql(\"DELETE FROM SUBT\")", u"sql(\"UPDATE SUBT SET NA='x'\")",
                                    u"sql(\"DROP TABLE SUBT\")"}) {
        SCOPED_TRACE(QString::fromUtf16(formula).toStdString());
        QString result;
        int type = 0;
        try {
            calc.Evaluate(result, type, QString::fromUtf16(formula));
            ADD_FAILURE() << "ran";
        } catch (const JetError& error) {
            EXPECT_EQ(DatabaseErrorText(error), u"语句不是查询语句，只有查询语句才能读出数据！"_s)
                << error.message().toStdString();
        }
    }
    EXPECT_EQ(text(u"SELECT Count(*) FROM SUBT"_s), u"1"_s);
    EXPECT_EQ(text(u"SELECT Max(NA) FROM SUBT"_s), u"现金"_s);
    EXPECT_EQ(text(u"SELECT Max(PSD) FROM OPR"_s), u"secret"_s);
    // The application's own connection keeps every right.
    exec(u"UPDATE SUBT SET NA='库存现金'"_s);
    EXPECT_EQ(Evaluated(calc, u"sql(\"SELECT Max(NA) FROM SUBT\", 2)"_s).text, u"库存现金"_s);
}

// The reports' modify and read-only passwords stay out of reach of sql(), however the
// statement names them; the rest of the report header stays readable.
TEST_F(ChildEvaluatorTest, SqlNeverReadsReportPasswords)
{
    exec(u"Insert into bbInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) "
         "Values(1,'资产负债表','','改写密码','只读密码',20,6)"_s);
    CCaculateChild calc;
    withDefaults(calc);
    const char16_t* refused[] = {
        u"sql(\"Select Rtrim(sWritePsd) From bbInfo Where nNo=1\",2)",
        u"sql(\"Select Rtrim(sReadPsd) From bbInfo Where nNo=1\",2)",
        u"sql(\"SELECT SWRITEPSD FROM BBINFO\",2)",
        u"sql(\"Select Max(b.sReadPsd) From bbInfo As b\",2)",
        u"sql(\"Select Count(*) From bbInfo Where sWritePsd Like '改*'\")",
        u"sql(\"Select Rtrim(sNa) From bbInfo Where nNo In (Select nNo From bbInfo Where sReadPsd<>'')\",2)",
        u"sql(\"Select * From bbInfo\",2)",
    };
    for (const char16_t* formula : refused) {
        QString result;
        int type = 0;
        try {
            calc.Evaluate(result, type, QString::fromUtf16(formula));
            ADD_FAILURE() << "read: " << QString::fromUtf16(formula).toStdString() << " -> " << result.toStdString();
        } catch (const JetError&) {
        }
    }
    EXPECT_EQ(Evaluated(calc, u"sql(\"Select Rtrim(sNa) From bbInfo Where nNo=1\",2)"_s).text, u"资产负债表"_s);
    EXPECT_EQ(Evaluated(calc, u"sql(\"Select nRowNum*100+nColNum From bbInfo\")"_s).text, u"2006"_s);
    // The report folder's own connection still reads them to check a typed password.
    EXPECT_EQ(text(u"Select Rtrim(sWritePsd) From bbInfo"_s), u"改写密码"_s);
}

TEST_F(ChildEvaluatorTest, SqlInsideTheApplicationsTransactionLetsItCommit)
{
    exec(u"INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1001','现金',1)"_s);
    CCaculateChild calc;
    withDefaults(calc);
    // A first call outside any transaction keeps its connection for later calls.
    EXPECT_EQ(Evaluated(calc, u"sql(\"SELECT Count(*) FROM SUBT\")"_s).text, u"1"_s);
    {
        JetTransaction transaction(db);
        exec(u"INSERT INTO SUBT(KNO,NA,CLAS) VALUES('1002','银行存款',1)"_s);
        // The statement reads what is committed; its read must not outlive the call.
        EXPECT_EQ(Evaluated(calc, u"sql(\"SELECT Count(*) FROM SUBT\")"_s).text, u"1"_s);
        EXPECT_EQ(Evaluated(calc, u"co()"_s).text, u"示范单位"_s);
        EXPECT_NO_THROW(transaction.commit());
    }
    EXPECT_EQ(Evaluated(calc, u"sql(\"SELECT Count(*) FROM SUBT\")"_s).text, u"2"_s);
}

TEST_F(ChildEvaluatorTest, UnknownNamesGoToTheModulesInTurn)
{
    std::vector<QString> seenBy;
    const QString zwName = db.GetName();
    // Module 1 knows nothing; module 2 owns "ye" and "bad"; module 3 owns "ye" too but is
    // never asked for it.
    app->modules.push_back([&](CCaculateChild*, const QString&, const QString&, QString&, int&) {
        seenBy.push_back(u"m1"_s);
        return 0;
    });
    app->modules.push_back([&](CCaculateChild* calc, const QString& name, const QString& args, QString& result, int& type) {
        seenBy.push_back(u"m2"_s);
        if (name == u"ye") {
            // A module function: its code argument becomes a condition on the query database.
            QString codes = CCaculate::GetArgument(args, 0).trimmed();
            if (!calc->BuildCodeCondition(codes, u"KNO"_s, u"-"_s) || !calc->UseDataFile(zwName))
                return -1;
            result = CCaculate::NumberText(ExecScalarDouble(*calc->m_pQueryDb, u"SELECT Sum(F*MY) FROM P0 Where MK='4' And "_s + codes));
            type = 4;
            return 1;
        }
        if (name == u"bad") {
            calc->m_nError = -207;
            return -1;
        }
        return 0;
    });
    app->modules.push_back([&](CCaculateChild*, const QString& name, QString const&, QString& result, int& type) {
        seenBy.push_back(u"m3"_s);
        if (name == u"ye" || name == u"m3only") {
            result = u"m3"_s;
            type = 5;
            return 1;
        }
        return 0;
    });
    exec({"INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1002-01',1,100,'4','01')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1002',-1,30,'4','01')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1003',1,5,'4','01')"});

    CCaculateChild calc;
    Outcome o = Evaluated(calc, u"ye(1002)*2"_s);
    ASSERT_TRUE(o.ok) << o.code;
    EXPECT_EQ(o.text, u"140"_s);
    EXPECT_EQ(seenBy, (std::vector<QString>{u"m1"_s, u"m2"_s}));

    seenBy.clear();
    o = Evaluated(calc, u"m3only()"_s);
    EXPECT_EQ(o.text, u"m3"_s);
    EXPECT_EQ(seenBy, (std::vector<QString>{u"m1"_s, u"m2"_s, u"m3"_s}));

    o = Evaluated(calc, u"abs(bad(1))"_s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, -207);
    EXPECT_EQ(o.message, u"月参数出错！"_s);

    seenBy.clear();
    o = Evaluated(calc, u"nobody(1)"_s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, -7);
    EXPECT_EQ(o.message, u"函数名出错！"_s);
    EXPECT_EQ(seenBy.size(), 3u);

    // Built-in and data-context names never reach the modules; names are exact.
    seenBy.clear();
    EXPECT_TRUE(Evaluated(calc, u"abs(day(2007,2))+len(zw())"_s).ok);
    EXPECT_TRUE(seenBy.empty());
    EXPECT_EQ(Evaluated(calc, u"Day(2007,2)"_s).code, -7);
    EXPECT_EQ(seenBy.size(), 3u);
}

TEST(ChildEvaluatorNoAppTest, WithoutAnApplicationUnknownNamesFailAndNothingIsQueried)
{
    ASSERT_EQ(GetAppServices(), nullptr);
    CCaculateChild calc;
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Evaluate(result, type, u"ye(1001)"_s));
    EXPECT_EQ(calc.m_nError, -7);
    ASSERT_TRUE(calc.Evaluate(result, type, u"zw()"_s));
    EXPECT_EQ(result, QString());
    calc.m_varTab.SetDefaults();
    // #z names no file: nothing to query.
    EXPECT_FALSE(calc.Evaluate(result, type, u"sql(\"SELECT Count(*) FROM SUBT\")"_s));
    EXPECT_EQ(calc.m_nError, -206);
    EXPECT_EQ(calc.m_pQueryDb, nullptr);
    EXPECT_FALSE(calc.Evaluate(result, type, u"co()"_s));
    EXPECT_EQ(calc.m_nError, -206);
}

TEST(ChildEvaluatorNoAppTest, ErrorTextsOfTheDataContext)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-200, "报表区域参数出错！"}, {-201, "未设置默认报表！"}, {-202, "无此报表！"},
        {-203, "文件名参数不能多于两个文件！"}, {-204, "取月末日函数据的年参数出错！"},
        {-205, "取月末日函数据的月参数出错！"}, {-206, "打开数据库失败！"}, {-207, "月参数出错！"},
        {-208, "不能使用块参数！"}, {-209, "不能使用并列参数！"}, {-210, "同类分录出错！"},
        {-211, "默认表名出错！"}, {-212, "默认账务文件名出错！"}, {-14, "数据类型不匹配！"}, {-300, ""},
    };
    CCaculateChild calc;
    for (const auto& c : cases) {
        calc.m_nError = c.code;
        int code = 0, position = -1;
        QString text = u"x"_s;
        EXPECT_TRUE(calc.GetError(&code, text, &position));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(position, 0);
    }
}

TEST(ChildEvaluatorNoAppTest, ChildrenShareTheContextButNotTheDatabases)
{
    CCaculateChild calc;
    calc.m_nCurCol = 3;
    calc.m_nCurRow = 7;
    calc.m_varTab.vars.append(CVkVar(u"#a"_s, u"1"_s, 4, QString()));
    calc.m_bComments = true;
    const std::unique_ptr<CCaculate> child = calc.CreateChild();
    auto* c = dynamic_cast<CCaculateChild*>(child.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nCurCol, 3);
    EXPECT_EQ(c->m_nCurRow, 7);
    EXPECT_EQ(c->m_varTab, calc.m_varTab);
    EXPECT_FALSE(c->m_bComments);
    EXPECT_EQ(c->m_pQueryDb, nullptr);
}

} // namespace
