/*
 * Passes application-wide questions and events to the modules in m_modules, in list order, and
 * sets up the system tables of a year file. Questions stop at the first module that decides them,
 * while gathering calls and notifications go through the whole list. Codes and names travel as
 * parallel lists, so entry i of one belongs to entry i of the other. The methods that write to a
 * file keep the system's and the modules' changes in one JetTransaction and commit last.
 * CreateSystemTables has to run before InsertSystemDefaults, which fills those tables and takes
 * its right codes from GetSystemFunctions.
 */
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "data/AccountCalendar.h"
#include "data/TableCopy.h"
#include "data/VkDbset.h"
#include "data/VkPrintFormat.h"
#include "platform/PasswordHash.h"
#include "platform/db/JetQuote.h"

// The hooks through which the shell fans out to the module objects, and the system tables
// of a year file.

namespace {

// Removes every entry whose code equals an earlier one, from both lists.
template <class Code>
void RemoveLaterDuplicates(QList<Code>& codes, QStringList& names)
{
    // The inner loop runs from the end so that a removal shifts only entries already compared.
    // With codes A B A C A and i = 0, the entries at 4 and then 2 go, leaving A B C. Both lists
    // must be equally long on entry.
    for (int i = 0; i < codes.size(); ++i)
        for (int j = int(codes.size()) - 1; j > i; --j)
            if (codes[j] == codes[i]) {
                codes.removeAt(j);
                names.removeAt(j);
            }
}

} // namespace

// Builds the list of rights: the system's own first, then the modules' extra rights, then their
// functions. InsertSystemDefaults relies on this order.
void CVkApp::GetSystemFunctions(QStringList& codes, QStringList& names)
{
    codes.clear();
    names.clear();
    // 0001 has to stay first: InsertSystemDefaults skips index 0 when it grants rights to operator
    // 102.
    codes << QStringLiteral("0001") << QStringLiteral("0006") << QStringLiteral("0003") << QStringLiteral("0004")
          << QStringLiteral("0005") << QStringLiteral("0007");
    names << QStringLiteral("系统管理") << QStringLiteral("数据备份") << QStringLiteral("数据关系检测")
          << QStringLiteral("数据关系主题操纵") << QStringLiteral("特殊打印设置") << QStringLiteral("SQL语言数据维护");
    for (CVkDataType* module : m_modules) {
        QStringList moduleCodes, moduleNames;
        module->GetExtraRights(moduleCodes, moduleNames);
        codes += moduleCodes;
        names += moduleNames;
    }
    // Runs before the function lists are added, so only system and extra rights are compared. A
    // module that repeats 0006 loses its entry, and the system's name for it stays.
    RemoveLaterDuplicates(codes, names);
    for (CVkDataType* module : m_modules) {
        QStringList moduleCodes, moduleNames;
        module->GetFunctionList(moduleCodes, moduleNames);
        // A module knows its functions by its own codes; the module's id goes into the right code
        // before it joins the common list.
        for (QString& code : moduleCodes)
            code = FunctionRightCode(module->GetId(), code);
        codes += moduleCodes;
        names += moduleNames;
    }
}

// Despite the name it returns no count: true means no dependent column holds the value, false that
// at least one row does. The search ends at the first hit.
bool CVkApp::CountReferences(JetDb& db, const QString& key, const QString& value, const int* number)
{
    // A number, when given, takes precedence over the text and goes in unquoted: 7 is compared as
    // 7, while the text 101 becomes a quoted literal. The choice has to suit the type of the
    // dependent columns.
    const QString valueText = number ? QString::number(*number) : JetQuote(value);
    for (CVkDataType* module : m_modules) {
        QStringList tables, columns;
        module->GetDependentTables(key, tables, columns);
        // Table i pairs with column i; the double bound ignores a surplus entry in the longer
        // list.
        for (int i = 0; i < tables.size() && i < columns.size(); ++i) {
            const QString sql =
                QStringLiteral("SELECT COUNT(*) from ") + tables[i] + QStringLiteral(" where ") + columns[i] + u'=' + valueText;
            if (ExecScalarLong(db, sql) > 0)
                return false;
        }
    }
    return true;
}

void CVkApp::UpdateReferences(JetDb& db, const QString& key, const QString& oldValue, const QString& newValue,
                              const int* oldNumber, const int* newNumber)
{
    const QString oldText = oldNumber ? QString::number(*oldNumber) : JetQuote(oldValue);
    // oldNumber alone decides between number and text, for the new value too. With oldNumber 5 and
    // no newNumber the rows are set to 0; without oldNumber, newNumber is ignored.
    const QString newText = oldNumber ? QString::number(newNumber ? *newNumber : 0) : JetQuote(newValue);
    // All tables change or none: a half-done renumbering would cut rows from their key.
    JetTransaction transaction(db);
    for (CVkDataType* module : m_modules) {
        QStringList tables, columns;
        module->GetDependentTables(key, tables, columns);
        for (int i = 0; i < tables.size() && i < columns.size(); ++i)
            db.Execute(QStringLiteral("update ") + tables[i] + QStringLiteral(" set ") + columns[i] + u'=' + newText
                           + QStringLiteral(" where ") + columns[i] + u'=' + oldText,
                       dbFailOnError);
    }
    transaction.commit();
}

void CVkApp::GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format)
{
    for (CVkDataType* module : m_modules)
        module->GetDefaultPrintFormat(flag, fieldMode, format);
}

// Appends to the caller's lists without clearing them, so entries already there come first, win
// over equal codes and count in the result.
int CVkApp::GetSystemLogOperations(QList<int>& codes, QStringList& names)
{
    // The rows stand in the order in which they are listed, not by code: 19 follows 7. A module's
    // entry with a code used here is dropped below.
    static const struct {
        int code;
        const char16_t* name;
    } operations[] = {
        {0, u"操作员注册"},   {1, u"结束工作"},     {2, u"年度文件信息"}, {3, u"口令更改"},
        {5, u"建新年度数据文件"}, {6, u"年末转账"}, {7, u"设置业务月"},   {19, u"设置相关账套"},
        {8, u"整理数据文件"}, {9, u"整理日志文件"}, {10, u"操作员管理"},  {11, u"操作日志清理"},
        {12, u"新建文档"},    {13, u"打开文档"},     {14, u"文档模板"},    {15, u"文档属性"},
        {16, u"文档页面设置"}, {17, u"打印文档"},    {18, u"套打页面设置"}, {22, u"数据备份"},
        {23, u"数据恢复"},
    };
    for (const auto& op : operations) {
        codes << op.code;
        names << QString::fromUtf16(op.name);
    }
    for (CVkDataType* module : m_modules)
        module->AddSystemLogOperations(codes, names);
    RemoveLaterDuplicates(codes, names);
    return int(codes.size());
}

bool CVkApp::CanAddSubLevel(const QString&, const QString&)
{
    return true;
}

// One refusal is enough, and the modules after it are not asked, so a module cannot count on
// seeing each request.
bool CVkApp::CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate)
{
    for (CVkDataType* module : m_modules)
        if (!module->CanChangeBusinessMonths(row, newDate, oldDate))
            return false;
    return true;
}

void CVkApp::OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate)
{
    for (CVkDataType* module : m_modules)
        module->OnBusinessMonthsChanged(row, newDate, oldDate);
}

// The first non-zero answer wins and is handed back unchanged; 0 means that no module took the
// function. When two modules know the same name, the earlier in m_modules answers it.
int CVkApp::DispatchFormulaFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                    QString& result, int& type)
{
    for (CVkDataType* module : m_modules)
        if (const int answer = module->EvaluateFunction(evaluator, name, arguments, result, type))
            return answer;
    return 0;
}

void CVkApp::GetSpecialPrintItems(int first, int second, QList<int>& numbers, QStringList& names, int last)
{
    numbers.clear();
    names.clear();
    for (CVkDataType* module : m_modules)
        module->GetSpecialPrintItems(first, second, numbers, names, last);
}

// ---------------------------------------------------------------- system tables

void CVkApp::CreateSystemTables(JetDb& db)
{
    // Executed from top to bottom, so an index must follow the table it is built on.
    static const char* const statements[] = {
        "CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),\t\tAN CHAR(10),PY LONG,MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))",
        "CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\tCSNA CHAR(200),CSVAL CHAR(200))",
        "CREATE Index SYSCSTAB On SysCsTab(CS)",
        // PSD holds the password's hash, which is longer than a typed password.
        "CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))",
        "CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))",
        "CREATE INDEX PWR ON PWR(OPNO)",
        "CREATE TABLE VkFormList(nFlag Long,nForm Long,\t\tsFna Char(200),nOpen Long,nTopNum Long)",
        "CREATE TABLE VkFormFormula(nFlag Long,nForm Long,\t\tnCol Long,nType Long,nFact Long,nLess Long,nMore Long,"
        "\t\tsFormula Char(200))",
        "CREATE TABLE VkFormTopWord(nFlag Long,nForm Long,\t\tnCol1 Long,nRow1 Long,nCol2 Long,nRow2 Long,"
        "sWords Char(100))",
        "CREATE TABLE VkFormHeadNote(nFlag Long,nForm Long,bIsTail Long,\t\tnRow Long,nColPecent Long,bIsUse Long,"
        "bIsSystem Long,sNote Char(20),sWords Char(200))",
        "CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)",
        "Create Index VKVAR On VKVAR(nSoft,nNo)",
    };
    JetTransaction transaction(db);
    for (const char* sql : statements)
        db.Execute(QString::fromUtf8(sql), dbFailOnError);
    CreatePageSetTables(db);
    CreateFontTable(db);
    // Module tables come after the system's, inside the same transaction: a module that raises
    // here leaves no system tables behind either.
    for (CVkDataType* module : m_modules)
        module->CreateTables(db);
    transaction.commit();
}

void CVkApp::InsertSystemDefaults(JetDb& db, int year)
{
    // Both operators start without a password: its hash goes in, never the text.
    const QString supervisorPassword = HashPassword(QString());
    const QString operatorPassword = HashPassword(QString());
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("INSERT INTO SYSTAB(NA,KJ,PY,MM,JT,T1,T13) \t\tVALUES('××单位','×××',%1,0,'031','×××','')")
                   .arg(year),
               dbFailOnError);
    // The hash is bound as a parameter instead of being put into the SQL text, so its characters
    // need no quoting.
    db.Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) VALUES('101','管理员',?)"), {supervisorPassword}, dbFailOnError);
    db.Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) VALUES('102','×××',?)"), {operatorPassword}, dbFailOnError);
    db.Execute(QStringLiteral("INSERT INTO PWR(OPNO,PWR) VALUES('101','0001')"), dbFailOnError);
    QStringList codes, names;
    GetSystemFunctions(codes, names);
    // Operator 101 gets the single right 0001, and 102 gets one row for each other code, from 0006
    // to the last module function. The PWR column is four characters wide, which the modules'
    // right codes have to fit.
    for (int i = 1; i < codes.size(); ++i)
        db.Execute(QStringLiteral("INSERT INTO PWR(OPNO,PWR) VALUES('102',%1)").arg(JetQuote(codes[i])), dbFailOnError);
    ResetCalendar(db, year);
    // Modules add their own rows last, when the system rows and the calendar for the year are
    // already in place.
    for (CVkDataType* module : m_modules)
        module->InitNewYearFile(db, year);
    transaction.commit();
}

// Brings the table structures across first and then the rows, since a table must exist in the new
// file before it can be filled. Failure leaves by an exception; the only value returned is true.
bool CVkApp::CopyNewYearTables(JetDb& previous, JetDb& next)
{
    // SYSTAB is not among these: its row carries the year (PY), which differs in the new file.
    static const char* const tables[] = {"OPR",           "PWR",           "VKFONT",         "VKPAGESET",
                                         "FIELDWIDTH",    "VkFormList",    "VkFormFormula",  "VkFormTopWord",
                                         "VkFormHeadNote", "SysCsTab",     "VKVAR"};
    // A row that cannot be taken over undoes the whole copy, so the caller can report it
    // and no year file starts with half its operators or settings.
    JetTransaction transaction(next);
    // The new year has every table the earlier one has, the operator's own among them, with
    // every field, as that year defines them; of their rows only those below are taken over.
    for (const JetTableInfo& t : previous.Tables())
        if (t.updatable && !(t.attributes & dbSystemObject))
            MakeTableLike(next, ReadTableDefinition(previous, t.name));
    for (const char* name : tables) {
        const QString table = QString::fromLatin1(name);
        // An older file may lack a table: there is nothing of it to take over.
        if (!previous.TableExists(table))
            continue;
        CopyTableRows(previous, next, table);
    }
    for (CVkDataType* module : m_modules)
        module->CopyNewYearTables(previous, next);
    transaction.commit();
    return true;
}
