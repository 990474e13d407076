#pragma once

#include "formula/CaculateChild.h"
#include "formula/FormulaHost.h"
#include "support/JetFixture.h"
#include "support/StubAppServices.h"

#include <functional>
#include <vector>

// A module's answer to a formula function: 0 not its own, 1 evaluated, -1 its own but failed.
using TestFormulaModule = std::function<int(CCaculateChild*, const QString&, const QString&, QString&, int&)>;

// The application as the formula folder sees it: the year database and the dispatch hook
// asking the test's modules in order, first non-zero answer wins. Installed while it lives.
class TestAppServices : public StubAppServices, public CFormulaHost {
public:
    explicit TestAppServices(JetDb* year) : StubAppServices(year, &m_settings) { SetFormulaHost(this); }
    ~TestAppServices() override { SetFormulaHost(nullptr); }

    int DispatchFormulaFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                QString& result, int& type) override
    {
        for (const TestFormulaModule& module : modules) {
            asked << name;
            if (const int answer = module(evaluator, name, arguments, result, type))
                return answer;
        }
        return 0;
    }

    QString GetOperatorName() override { return operatorName; }
    bool GetTemplateVariables(int module, CVkVarTab& table) override
    {
        if (module != 1)
            return false;
        table.vars.append(CVkVar(QStringLiteral("#m"), QStringLiteral("1"), 4, QStringLiteral("模块")));
        return true;
    }

    std::vector<TestFormulaModule> modules;
    QStringList asked;
    QString operatorName;

private:
    JetDb m_settings;
};

// A year file with the ledger tables and the system tables formulas read, and the
// application installed over it.
class FormulaFileTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        exec({"CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),\t\tAN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))",
              "CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))",
              "CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))",
              "CREATE INDEX PWR ON PWR(OPNO)",
              "CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)",
              "Create Index VKVAR On VKVAR(nSoft,nNo)",
              "INSERT INTO SYSTAB(NA,KJ,PY,MM,JT,T1,T13) VALUES('示范单位','张主管',2007,0,'031','李法人','')",
              "INSERT INTO OPR(OPNO,NA,PSD) VALUES('101','管理员','secret')",
              "INSERT INTO PWR(OPNO,PWR) VALUES('101','0001')"});
        app = std::make_unique<TestAppServices>(&db);
    }
    void TearDown() override { app.reset(); }

    // A second year file of another unit, for formulas that name another data file.
    QString otherFile(const QString& unit)
    {
        const QString path = dir.file(QStringLiteral("2006.rwd"));
        JetDb other;
        other.Create(path);
        other.Execute(QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
                      dbFailOnError);
        other.Execute(QStringLiteral("CREATE TABLE SUBT(KNO CHAR(25),NA CHAR(30))"), dbFailOnError);
        other.Execute(QStringLiteral("INSERT INTO SYSTAB(NA,KJ,T1) VALUES(?,'王主管','赵法人')"), {unit}, dbFailOnError);
        other.Execute(QStringLiteral("INSERT INTO SUBT(KNO,NA) VALUES('1001','现金')"), dbFailOnError);
        other.Close();
        return path;
    }

    // An evaluator with the shared default variables (#z names the open year file).
    void withDefaults(CCaculateChild& calc)
    {
        calc.m_varTab.SetDefaults();
    }

    std::unique_ptr<TestAppServices> app;
};
