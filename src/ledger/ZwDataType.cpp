/*
 * Defines the double-entry ledger as a module: its window templates, tables, rights, log
 * operations and default print formats. When a year file is opened for table setup, CreateTables
 * tests for SUBT and either builds the whole ledger schema or brings an older one up to date step
 * by step. InitNewYearFile then stores the template variables and print formats. The numeric id
 * set in the constructor ties these together, as it marks both the templates and the saved
 * variables. Most of the other methods append to parallel lists, where entries at the same
 * position belong together.
 */
#include "ledger/ZwDataType.h"

#include "app/DocTemplate.h"
#include "docview/VkDocTemplate.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "data/VkPrintFormat.h"
#include "formula/VkVarTab.h"
#include "ledger/LedgerSchema.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

namespace {

// A field an upgrade adds, unless an earlier, interrupted version of the step left it.
void AddMissingField(JetDb& db, const QString& table, const QString& field, int type, int size = 0)
{
    if (!db.TableHasField(table, field))
        db.AddField(table, field, type, size);
}

void Inform(const char16_t* text)
{
    VkMessageBox(QString::fromUtf16(text), MB_OK | MB_ICONINFORMATION);
}

// Jet treats index names without regard to case, so the comparison does too; an index stored as
// "p03" counts as P03.
bool HasIndex(JetDb& db, const QString& table, const QString& index)
{
    for (const JetIndexInfo& info : db.Indexes(table))
        if (info.name.compare(index, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Both the new-file path and the upgrade path use this text, so either way the table starts with
// Use0 and Use1 and the later check for Use0 finds nothing to do.
const char kFlxzTable[] =
    "CREATE TABLE Flxz(KNO CHAR(4),NA CHAR(250),KNOj CHAR(250),KNOd CHAR(250),Use0 CHAR(1),Use1 CHAR(1))";
// Each voucher's lines are read by date and number (transfers between subject groups).
const char kVoucherLineIndex[] = "CREATE INDEX P03 ON P0(T,CER)";

// Brings an existing ledger up to date. Each block looks for a field, table or index and acts only
// if it is absent, so running it again on a finished file changes nothing. Messages are shown
// before the step's transaction begins, so no transaction stays open while the operator has yet to
// press OK.
void UpgradeLedgerTables(JetDb& db)
{
    // Opno is both the new field and the sign that this step is done. Adding it and filling it
    // share one transaction; if the field stayed without its values, the next run would skip the
    // filling.
    if (!db.TableHasField(QStringLiteral("P0"), QStringLiteral("Opno"))) {
        Inform(u"该年度数据需要升级！");
        JetTransaction step(db);
        db.AddField(QStringLiteral("P0"), QStringLiteral("Opno"), dbText, 3);
        FillLedgerEntryOperators(db);
        step.commit();
    }
    // The presence of PRG tells a file that already has split accounting from one that does not.
    // With PRG, only the later additions NU and Path are checked; without it, the split tables and
    // the mark fields are added in one step.
    if (db.TableExists(QStringLiteral("PRG"))) {
        if (!db.TableHasField(QStringLiteral("PM"), QStringLiteral("NU"))) {
            Inform(u"该年度数据需要升级：支持分项目的数量核算！");
            JetTransaction step(db);
            db.AddField(QStringLiteral("PM"), QStringLiteral("NU"), dbDouble);
            // A field added to existing rows holds Null, and Null spreads through arithmetic and
            // fails comparisons, so the rows get a definite 0 here, as other steps write '' or
            // '0'.
            db.Execute(QStringLiteral("Update PM Set NU=0"), dbFailOnError);
            // Only PM's NU was tested above, so UN may already exist and is added conditionally.
            AddMissingField(db, QStringLiteral("Prg"), QStringLiteral("UN"), dbText, 10);
            db.Execute(QStringLiteral("Update Prg Set UN=''"), dbFailOnError);
            step.commit();
        }
        if (!db.TableHasField(QStringLiteral("CKDW"), QStringLiteral("Path"))) {
            Inform(u"该年度数据需要升级：支持单位的账套位置！");
            JetTransaction step(db);
            db.AddField(QStringLiteral("CkDw"), QStringLiteral("Path"), dbText, 255);
            db.Execute(QStringLiteral("Update CkDw Set Path=''"), dbFailOnError);
            step.commit();
        }
    } else {
        Inform(u"该年度数据需要升级：支持分项目、单位核算！");
        JetTransaction step(db);
        CreateSplitAccountingTables(db);
        AddMissingField(db, QStringLiteral("P0"), QStringLiteral("LY"), dbText, 1);
        AddMissingField(db, QStringLiteral("P0"), QStringLiteral("bz"), dbText, 1);
        AddMissingField(db, QStringLiteral("CerDir"), QStringLiteral("bz"), dbText, 1);
        AddMissingField(db, QStringLiteral("AutDir"), QStringLiteral("bz"), dbText, 1);
        // The values are written once all the mark fields exist, in the same transaction, so
        // existing vouchers and lines never show up with half of their marks set.
        ExecuteAll(db, {"Update P0 Set LY='0',bz='0'", "Update CerDir Set bz='0'", "Update AUTDIR Set bz='0'"});
        AddMissingField(db, QStringLiteral("SUBT"), QStringLiteral("K0"), dbText, 1);
        AddMissingField(db, QStringLiteral("SUBT"), QStringLiteral("K1"), dbText, 1);
        AddMissingField(db, QStringLiteral("SUBT"), QStringLiteral("DW"), dbText, 1);
        ExecuteAll(db, {"Update SUBT Set K0='',K1='',DW=''"});
        step.commit();
    }
    if (db.TableExists(QStringLiteral("Flxz"))) {
        if (!db.TableHasField(QStringLiteral("Flxz"), QStringLiteral("Use0"))) {
            JetTransaction step(db);
            db.AddField(QStringLiteral("Flxz"), QStringLiteral("Use0"), dbText, 1);
            AddMissingField(db, QStringLiteral("Flxz"), QStringLiteral("Use1"), dbText, 1);
            ExecuteAll(db, {"Update Flxz Set Use0='1',Use1='1'"});
            step.commit();
        }
    } else {
        Inform(u"该年度数据需要升级：支持分录类型定义！");
        // This is a single statement with no rows to fill in, so unlike the other steps it opens
        // no transaction.
        ExecuteAll(db, {kFlxzTable});
    }
    // The index has its own test because no field or table reveals whether it was made; a file
    // that passed every check above can still lack it.
    if (!HasIndex(db, QStringLiteral("P0"), QStringLiteral("P03")))
        ExecuteAll(db, {kVoucherLineIndex});
}

// Builds the ledger schema for a file without SUBT. The caller must hold a transaction: SUBT is
// created first and is also what CreateTables tests, so a lone SUBT left by a failure would send
// the next run to the upgrade path, which expects P0 to exist.
void CreateNewLedgerTables(JetDb& db)
{
    // The definitions already contain the fields that upgrades add, such as OPNO, LY and bz in P0
    // and K0, K1 and DW in SUBT. A field added to an upgrade step has to be added here as well, or
    // new files will differ from upgraded ones.
    ExecuteAll(db, {
        "CREATE TABLE SUBT(KNO CHAR(25),NA CHAR(30),CLAS LONG,\t\tOP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
        "DLF LONG,DLW LONG,\t\tK0 CHAR(1),K1 CHAR(1),DW CHAR(1))",
        "CREATE INDEX SUBT ON SUBT(KNO)",
        "CREATE INDEX SUBT1 ON SUBT(CLAS,KNO)",
        "CREATE TABLE P0(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),\t\tKNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
        "MK CHAR(1),\t\tTT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
        "CREATE INDEX P0 ON P0(TT,CER)",
        "CREATE INDEX P01 ON P0(KNO,T)",
        "CREATE INDEX P02 ON P0(KNO,TT)",
        kVoucherLineIndex,
        kFlxzTable,
    });
    CreateSplitAccountingTables(db);
    ExecuteAll(db, {
        "CREATE TABLE CERCLS(CNO CHAR(2),NA CHAR(20))",
        "CREATE TABLE AUTDIR(N LONG,NA CHAR(40),bz CHAR(1))",
        "CREATE TABLE AUTCER(N LONG,RN LONG,MRY CHAR(40),\t\tKNO CHAR(200),F LONG,FML CHAR(250),FMLNU CHAR(250))",
        "CREATE TABLE CERDIR(T CHAR(8),CER CHAR(4),OPP CHAR(3),OPN CHAR(3),\t\tPN LONG,LY CHAR(1),MK CHAR(1),TT CHAR(2),"
        "bz CHAR(1))",
        "CREATE INDEX CERDIR ON CERDIR(T,CER)",
        "CREATE INDEX CERDIR1 ON CERDIR(TT,CER)",
    });
}

} // namespace

CZwDataType::CZwDataType()
{
    m_nId = 1;
    m_nResourceId = 309;
    m_strLabel = QStringLiteral("复式账");
}

// Turns each row of the table into a template owned by this module, then lets the base class
// register its own. The right is "01" followed by a number from GetFunctionList: key 111 carries
// "0129", which is function "29". Keys and rights need not match one to one, as keys 106 and 110
// both use "0106".
void CZwDataType::RegisterTemplates()
{
    // Their documents and views live in the folders above, which register the classes by
    // name; until a class is registered its entry reports that the document cannot be made.
    static const struct {
        int key;
        const char* document;
        const char* view;
        int copyable;
        const char* right;
        const char16_t* name;
        const char16_t* title;  // empty: the name
        int icon;
    } templates[] = {
        {100, "CVkzwpzDoc", "CVkzwpzView", 0, "0114", u"记账凭证", u"记账凭证", 636},
        {101, "CVkzwpzAllDoc", "CVkzwpzAllView", 1, "0115", u"记账凭证汇总表", u"记账凭证汇总表", 637},
        {102, "CZwSanLDoc", "CZwSanLView", 0, "0101", u"会计账簿", u"", 633},
        {107, "CMarkyDoc", "CMarkyView", 1, "0107", u"分类账记录搜索", u"搜索分类账记录", 634},
        {106, "CZwFaShengEDoc", "CZwFaShengEView", 0, "0106", u"账簿余额及发生额表", u"账簿余额及发生额表", 630},
        {108, "CVkxmDoc3", "CVkxmView3", 1, "0108", u"利息计算表", u"浏览或打印利息计算表", 632},
        {110, "CPzMakerMyDoc", "CPzMakerMyView", 1, "0106", u"会计账簿与相关账簿余额对照表",
         u"会计账簿与相关账簿余额对照表", 623},
        {109, "CZwSubtPrnDoc", "CZwSubtPrnView", 1, "0109", u"账户表", u"浏览或打印账户表", 608},
        {111, "CAstCardDoc", "CAstCardListView", 1, "0129", u"固定资产卡片", u"", 674},
    };
    for (const auto& t : templates) {
        // The asset card list, key 111, has a frame class of its own; the other templates share
        // the form frame.
        const QString frame = t.key == 111 ? QStringLiteral("CAstCardChildFrm") : QStringLiteral("CFormChildFrm");
        auto* docTemplate = new CVkDocTemplate(m_nResourceId, QString::fromLatin1(t.document), frame,
                                               QString::fromLatin1(t.view), t.key, t.copyable);
        docTemplate->m_nModule = m_nId;
        docTemplate->AddEntry(0, QString::fromUtf16(t.name), QString::fromUtf16(t.title), 0, QString::fromLatin1(t.right),
                              t.icon, 0);
        AddTemplate(docTemplate);
    }
    CFormDataType::RegisterTemplates();
}

void CZwDataType::CreateTables(JetDb& db)
{
    if (!db.TableExists(QStringLiteral("PzMakerKno")))
        ExecuteAll(db, {"CREATE TABLE PzMakerKno(Fn Long,Rn Long,ZWNO Char(25),\t\tFNO1 CHAR(25),FNO2 CHAR(25),"
                        "FNO3 CHAR(25),FNO4 CHAR(25),FNO5 CHAR(25))"});
    // Only the table's existence is tested, so table and index are created in one transaction.
    // Were the table kept without its index, later runs would never add it. ASTDEP below follows
    // the same rule.
    if (!db.TableExists(QStringLiteral("AST"))) {
        JetTransaction step(db);
        ExecuteAll(db, {"CREATE TABLE AST(KNO Char(25),ggtz Char(60),cfdd Char(60),sybm Char(30),uy Double,nu Double,"
                        "dw Char(10),mmy Double,Amy Double,zy Double,MO Char(25),ZO Char(25),BT Char(6),K Char(1),"
                        "gb Char(10),bz Char(250),zt Double,my Double)",
                        "CREATE INDEX AST ON AST(KNO)"});
        step.commit();
    }
    // Each card's own depreciation: what each run charged it, under the run's voucher, and its
    // share of what its subject held before (an opening has an empty number).
    if (!db.TableExists(QStringLiteral("ASTDEP"))) {
        JetTransaction step(db);
        ExecuteAll(db, {"CREATE TABLE ASTDEP(KNO Char(25),TT Char(2),CER Char(4),MY Double)",
                        "CREATE INDEX ASTDEP ON ASTDEP(KNO)"});
        step.commit();
    }
    if (db.TableExists(QStringLiteral("SUBT"))) {
        UpgradeLedgerTables(db);
    } else {
        JetTransaction step(db);
        CreateNewLedgerTables(db);
        step.commit();
    }
    // Runs for new and upgraded files alike, once the ledger tables are in place.
    CreateCurrencyTables(db);
}

void CZwDataType::GetExtraRights(QStringList& codes, QStringList& names)
{
    codes << QStringLiteral("0002");
    names << QStringLiteral("外币账户设置");
}

void CZwDataType::InitNewYearFile(JetDb& db, int)
{
    CVkVarTab variables;
    variables.nSoft = m_nId;
    variables.nNo = 0;
    // The saved defaults come from the same method that supplies the module's variables, so a
    // variable added there also reaches new year files.
    GetTemplateVariables(variables);
    variables.Save(db);
    CreateDefaultPrintFormats(db, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
}

// The numbers are two-digit text because they are joined to "01" to form a right code: "06" gives
// "0106". Changing a number would detach the templates that name its right.
void CZwDataType::GetFunctionList(QStringList& codes, QStringList& names)
{
    static const struct {
        const char* number;
        const char16_t* name;
    } functions[] = {
        {"01", u"会计账簿"},         {"06", u"账簿余额及发生额表"},   {"07", u"分类账记录搜索"},
        {"08", u"利息表计算"},       {"09", u"会计科目查询、打印"},   {"11", u"会计科目设置"},
        {"12", u"年初会计科目余额"}, {"14", u"凭证查询"},             {"15", u"凭证汇总"},
        {"16", u"凭证制作"},         {"17", u"凭证复核登账"},         {"18", u"取消凭证复核"},
        {"19", u"结账"},             {"20", u"凭证分类设置"},         {"32", u"分录类型"},
        {"21", u"凭证分录模板引用"}, {"22", u"凭证分录模板设置"},     {"23", u"分录模板变量表"},
        {"24", u"结转汇兑损益"},     {"25", u"用凭证生成器生成凭证"}, {"26", u"设置凭证生成器的数据源文件"},
        {"27", u"设置凭证生成器的数据关联"}, {"28", u"选择在使用凭证生成器"}, {"29", u"固定资产卡片查询"},
        {"30", u"固定资产卡片编辑"}, {"31", u"计提固定资产折旧"},
    };
    for (const auto& f : functions) {
        codes << QString::fromLatin1(f.number);
        names << QString::fromUtf16(f.name);
    }
}

void CZwDataType::GetDependentTables(const QString& key, QStringList& tables, QStringList& columns)
{
    // A deleted voucher's card records are no card's any more: they count no longer, and a
    // later voucher of the same number never takes them for its own.
    if (key == u"CERDIR_UPDATE_CER") {
        tables << QStringLiteral("ASTDEP");
        // One entry naming two columns: a card record belongs to a voucher by month and number
        // together, since the number alone repeats from month to month.
        columns << QStringLiteral("TT,CER");
        return;
    }
    if (key.compare(u"OPR", Qt::CaseInsensitive) != 0)
        return;
    // Tables and columns pair up by position, so cerdir is listed twice, once for opp and once for
    // opn.
    tables << QStringLiteral("cerdir") << QStringLiteral("cerdir") << QStringLiteral("P0");
    columns << QStringLiteral("opp") << QStringLiteral("opn") << QStringLiteral("opno");
}

// Changes only the settings named for the given key; everything else keeps the value the caller's
// format came with. Keys without a case, such as 108, leave the format untouched.
void CZwDataType::GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format)
{
    const int m = StrToInt(fieldMode);
    auto landscapeA4 = [&format] {
        // Page sizes are in tenths of a millimetre: 2970 by 2100 is A4 on its side, 297 by 210 mm.
        format.PageWidth = 2970;
        format.PageLength = 2100;
        format.PageCopies = 0;
    };
    switch (flag) {
    case 100:
        landscapeA4();
        format.PageLeft = 600;
        format.PageTop = 500;
        format.PageRight = 200;
        format.PageBottom = 450;
        format.PageRow = 22;
        format.TextFont.lfHeight = -14;
        format.SetFieldWidths({30, 40, 12, 12});
        break;
    case 101:
        landscapeA4();
        format.SetFieldWidths({20, 40, 12, 12});
        break;
    case 102:
    case 105:
    case 106:
    case 260: {
        landscapeA4();
        format.PageBottom = 150;
        format.PageRow = 22;
        // The same field mode means different layouts by key. Mode 9 is narrow for 102 and 260 but
        // wide for 105 and 106; mode 3 is the reverse, and mode 0 is narrow for all four. Narrow
        // has 8 columns, wide has 14 and therefore smaller fonts.
        const bool narrow = (flag == 102 || flag == 260) ? (m == 0 || (m >= 9 && m <= 12)) : (m >= 0 && m <= 3);
        if (narrow) {
            format.TextFont.lfHeight = -14;
            format.SetFieldWidths({3, 3, 4, 40, 12, 12, 2, 12});
        } else {
            format.HeadFont.lfHeight = -12;
            format.TextFont.lfHeight = -10;
            format.TailFont.lfHeight = -12;
            format.SetFieldWidths({3, 3, 4, 36, 12, 12, 12, 12, 12, 12, 2, 12, 12, 12});
        }
        break;
    }
    case 107:
        format.SetFieldWidths({3, 3, 4, 30, 35, 2, 12});
        break;
    case 109:
        format.SetFieldWidths({14, 42, 4, 4, 8, 10});
        break;
    default:
        break;
    }
}

bool CZwDataType::CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate)
{
    // The dates are compared as text, which follows the calendar only while they are fixed-width
    // and written year first, like the eight-character T column.
    if (row == 13 && newDate > oldDate)
        return true;
    JetDb* db = GetYearDatabase();
    const QString n = JetEscape(newDate);
    const QString o = JetEscape(oldDate);
    // The boundary may move either way, so both orders of the bounds are tried, and the reversed
    // one matches nothing. Moving from 20240101 to 20240105, the first pair asks for T>=20240105
    // and T<=20240101, while the second finds vouchers from the 1st to the 5th. Both ends count,
    // so a voucher dated on either boundary refuses the change.
    const int vouchers = ExecScalarLong(
        *db, QStringLiteral("Select Count(*) From CerDir Where (T>='%1' And T<='%2') Or (T>='%2' And T<='%1')").arg(n, o));
    if (vouchers > 0) {
        VkMessageBox(QStringLiteral("在修改的范围内已有会计记录，修改失败!"), MB_OK);
        return false;
    }
    return true;
}

void CZwDataType::OnBusinessMonthsChanged(int row, const QString& newDate, const QString&)
{
    if (row != 1)
        return;
    JetDb& db = *GetYearDatabase();
    JetTransaction transaction(db);
    // An empty Cer marks an opening row. Lines that belong to a voucher have a number and keep
    // their dates.
    db.Execute(QStringLiteral("Update P0 Set T=? Where Cer=''"), {newDate}, dbFailOnError);
    db.Execute(QStringLiteral("Update PM Set T=? Where Cer=''"), {newDate}, dbFailOnError);
    transaction.commit();
}

void CZwDataType::GetTemplateVariables(CVkVarTab& table)
{
    // Both #n and #y call pzt, which reads the default report entry's date; the argument selects
    // the part, 0 for the year and 1 for the month.
    table.vars << CVkVar(QStringLiteral("#z"), QStringLiteral("zw()"), 5, QStringLiteral("当前账务数据文件名"))
               << CVkVar(QStringLiteral("#n"), QStringLiteral("pzt(0)"), 4, QStringLiteral("凭证年"))
               << CVkVar(QStringLiteral("#y"), QStringLiteral("pzt(1)"), 4, QStringLiteral("凭证月"));
}

void CZwDataType::AddSystemLogOperations(QList<int>& codes, QStringList& names)
{
    // These codes lie above the 0 to 11 given out by GetLogOperations, so the two lists do not
    // collide. The module's own list can grow to code 19 before it would.
    codes << 20 << 21;
    names << QStringLiteral("外币账户设置") << QStringLiteral("变量表");
}

void CZwDataType::GetLogOperations(QList<int>& codes, QStringList& names)
{
    static const char16_t* const operations[] = {
        u"会计科目设置",   u"会计科目年初余额", u"凭证分类设置",         u"分录模板",
        u"结账",           u"记账凭证操作",     u"结转汇兑损益",         u"分录模板变量表",
        u"用凭证生成器生成凭证", u"设置凭证生成器的数据源文件", u"设置凭证生成器的数据关联", u"选择在使用凭证生成器",
    };
    // The code is the position in the array, so "结账" is 4 and "记账凭证操作" is 5. New operations belong
    // at the end; one inserted earlier would shift the codes of all that follow it.
    for (int i = 0; i < int(std::size(operations)); ++i) {
        codes << i;
        names << QString::fromUtf16(operations[i]);
    }
}
