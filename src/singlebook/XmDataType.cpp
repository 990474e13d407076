/*
 * Plugs the single-entry books into the application: their windows and rights, the tables XM and
 * PX, print formats, carry-forward into the next year and log names. The window numbers from 120
 * up link the templates to the print formats, and the item numbers of the carry-forward link its
 * three methods. CreateTables either builds the tables or passes an existing file to
 * UpgradeBookTables, so both paths must arrive at the same columns. Print layouts and copying
 * steps shared with the ledger are delegated to CZwDataType. Of the two business-month methods,
 * one checks a change of date against PX and the other moves records to the new date.
 */
#include "singlebook/XmDataType.h"

#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "data/VkPrintFormat.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "formula/VkVarTab.h"
#include "ledger/LedgerSchema.h"
#include "ledger/ZwDataType.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "singlebook/XmAccountMonth.h"
#include "singlebook/XmDateEntry.h"
#include "singlebook/XmInterest.h"
#include "singlebook/XmReconcile.h"

namespace {

// The "设置(&S)" popup, tool bar and keys of the module's windows.
void RegisterModuleResource(int resourceId)
{
    CFormResource resource;
    resource.menus = {{QStringLiteral("设置(&S)"),
                       {{43507, QStringLiteral("设置账户...")},
                        {43508, QStringLiteral("年初账户余额...")},
                        {0, {}},
                        {43501, QStringLiteral("外币账户设置...")}}}};
    resource.toolBar = {{57603, QStringLiteral("保存")},
                        {0, {}},
                        {57607, QStringLiteral("打印")},
                        {57609, QStringLiteral("打印预览")},
                        {0, {}},
                        {43112, QStringLiteral("刷新")},
                        {57602, QStringLiteral("关闭")}};
    // Two key combinations may share an id, as Ctrl+C and Ctrl+Ins both give 57634. Ids such as
    // 43507 (F2) and 57603 (Ctrl+S) also stand in the menu or tool bar above, so a changed id must
    // be changed in both places.
    static const struct {
        const char* keys;
        int id;
    } keys[] = {
        {"Ctrl+A", 57642},      {"Ctrl+B", 43401},         {"Ctrl+C", 57634},     {"Ctrl+Ins", 57634},
        {"Ctrl+X", 57635},      {"Shift+Del", 57635},      {"Ctrl+V", 57637},     {"Shift+Ins", 57637},
        {"Ctrl+L", 43402},      {"Ctrl+Z", 57643},         {"Alt+Backspace", 57643}, {"Ctrl+Y", 57644},
        {"Del", 43007},         {"Ctrl+F", 57636},         {"F3", 57640},         {"Ctrl+H", 57641},
        {"Ctrl+N", 57600},      {"Ctrl+O", 57601},         {"Ctrl+S", 57603},     {"Ctrl+P", 57607},
        {"Ctrl+T", 43400},      {"Ctrl+Return", 43404},    {"Shift+Return", 43403}, {"F2", 43507},
        {"Ctrl+PgUp", 43012},   {"Ctrl+PgDown", 43013},    {"F1", 57670},         {"Shift+F1", 57669},
        {"F12", 43002},         {"F6", 57680},             {"Shift+F6", 57681},
    };
    for (const auto& k : keys)
        resource.accelerators.append(CFormAccel{QString::fromLatin1(k.keys), k.id, {}});
    RegisterFormResource(resourceId, resource);
}

// Each step is recognised by one field and adds that field inside its own transaction, so the
// field is there only once the whole step has been committed. The Opno step comes before the fill
// because FillBookEntryOperators names that column.
void UpgradeBookTables(JetDb& db)
{
    if (!db.TableHasField(QStringLiteral("PX"), QStringLiteral("Opno"))) {
        JetTransaction step(db);
        db.AddField(QStringLiteral("PX"), QStringLiteral("Opno"), dbText, 3);
        FillBookEntryOperators(db);
        step.commit();
    }
    // LY alone stands for all five columns of this step. A further column needs a test of its own:
    // put in this block, it would never reach a file that already has LY.
    if (!db.TableHasField(QStringLiteral("PX"), QStringLiteral("LY"))) {
        JetTransaction step(db);
        db.AddField(QStringLiteral("PX"), QStringLiteral("LY"), dbText, 1);
        db.AddField(QStringLiteral("PX"), QStringLiteral("bz"), dbText, 1);
        // Existing rows hold Null in a column just added. '0' is also what RecordOfEntry gives LY
        // and bz in new records.
        ExecuteAll(db, {"Update PX Set LY='0',bz='0'"});
        db.AddField(QStringLiteral("XM"), QStringLiteral("K0"), dbText, 1);
        db.AddField(QStringLiteral("XM"), QStringLiteral("K1"), dbText, 1);
        db.AddField(QStringLiteral("XM"), QStringLiteral("DW"), dbText, 1);
        ExecuteAll(db, {"Update XM Set K0='',K1='',DW=''"});
        step.commit();
    }
}

} // namespace

void FillBookEntryOperators(JetDb& db)
{
    // OPNO is text, so Min compares character by character: with 101, 103 and 102 in OPR the
    // result is 102. The iif turns an empty selection into an empty text instead of Null.
    const QString first =
        ExecScalarString(db, QStringLiteral("Select iif(Count(*)>0,Min(OPNO),'') From OPR Where OPNO<>'101'"));
    if (first.isEmpty())
        return;
    db.Execute(QStringLiteral("Update PX Set Opno=? Where (Opno='' Or Opno=NULL)"), {first}, dbFailOnError);
}

CXmDataType::CXmDataType()
{
    // The id is reused as nModule of the templates and as nSoft in InitNewYearFile; the resource
    // id must be the one RegisterModuleResource is called with, or the templates would name
    // another resource.
    m_nId = 2;
    m_nResourceId = 310;
    m_strLabel = QStringLiteral("单式账");
}

void CXmDataType::RegisterTemplates()
{
    RegisterAccountMonthClasses();
    RegisterDateEntryClasses();
    RegisterReconcileClasses();
    RegisterInterestClasses();
    RegisterModuleResource(m_nResourceId);
    // The documents other than 120 are built in other folders and known here by class name;
    // until a class is registered its entry says that the document cannot be made.
    static const struct {
        // The same number selects the layout in GetDefaultPrintFormat and is listed in
        // InitNewYearFile, so a new window has to be considered in all three places.
        int key;
        const char* document;
        const char* view;
        int flag;
        // The last two digits are a code of GetFunctionList: 0213 ends in 13, 数据录入, which both
        // entry windows share.
        const char* right;
        const char16_t* name;
        const char16_t* title;  // empty: the name
        int icon;
    } templates[] = {
        {120, "CVkxmDoc1", "CVkxmView1", 0, "0213", u"按户录入数据", u"按户录入数据", 635},
        {121, "CVkxmDoc2", "CVkxmView2", 0, "0213", u"按日期录入数据", u"按日期录入数据", 609},
        {122, "CZwSanLDoc", "CZwSanLView", 0, "0201", u"会计账簿", u"", 633},
        {127, "CMarkyDoc", "CMarkyView", 1, "0207", u"账簿记录搜索", u"", 634},
        {126, "CZwFaShengEDoc", "CZwFaShengEView", 0, "0206", u"账簿余额及发生额表", u"账簿余额及发生额表", 630},
        {128, "CVkxmDoc3", "CVkxmView3", 1, "0208", u"利息计算表", u"浏览或打印利息计算表", 632},
        {129, "CVkxmDoc4", "CVkxmView4", 1, "0214", u"余额调节表", u"浏览或打印余额调节表", 623},
        {130, "CZwSubtPrnDoc", "CZwSubtPrnView", 1, "0209", u"账户表", u"浏览或打印账户表", 608},
    };
    for (const auto& t : templates) {
        auto* docTemplate = new CVkDocTemplate(m_nResourceId, QString::fromLatin1(t.document),
                                               QStringLiteral("CFormChildFrm"), QString::fromLatin1(t.view), t.key,
                                               t.flag);
        docTemplate->m_nModule = m_nId;
        docTemplate->AddEntry(0, QString::fromUtf16(t.name), QString::fromUtf16(t.title), 1,
                              QString::fromLatin1(t.right), t.icon, 0);
        AddTemplate(docTemplate);
    }
    CFormDataType::RegisterTemplates();
}

void CXmDataType::GetStandardRecordKinds(QList<StandardRecordKind>& kinds)
{
    kinds.append({QStringLiteral("XM"), QStringLiteral("单式账科目"), QStringLiteral("个")});
    kinds.append({QStringLiteral("PX"), QStringLiteral("单式账账簿记录"), QStringLiteral("条")});
}

void CXmDataType::CreateTables(JetDb& db)
{
    // XM answers for PX too, since both are created in one transaction. A file that has XM never
    // reaches the statements below, so a column added there also needs a step in
    // UpgradeBookTables.
    if (db.TableExists(QStringLiteral("XM"))) {
        UpgradeBookTables(db);
        return;
    }
    {
        JetTransaction step(db);
        ExecuteAll(db, {
            "CREATE TABLE XM(KNO CHAR(25),NA CHAR(30),CLAS LONG,\t\tOP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
            "DLF LONG,DLW LONG,\t\tK0 CHAR(1),K1 CHAR(1),DW CHAR(1))",
            "CREATE INDEX XM ON XM(KNO)",
            "CREATE INDEX XM1 ON XM(CLAS,KNO)",
            "CREATE TABLE PX(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),\t\tKNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
            "MK CHAR(1),\t\tTT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
            "CREATE INDEX PX ON PX(T,RN)",
            "CREATE INDEX PX1 ON PX(KNO,T)",
            "CREATE INDEX PX2 ON PX(KNO,TT)",
        });
        step.commit();
    }
    CreateCurrencyTables(db);
}

void CXmDataType::InitNewYearFile(JetDb& db, int)
{
    CVkVarTab variables;
    variables.nSoft = m_nId;
    variables.nNo = 0;
    variables.Save(db);
    CreateDefaultPrintFormats(db, {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130});
}

// Codes and names are appended in step and belong together by position. Codes 11 and 12 have no
// template; they name the account setup and opening balances found in the 设置 menu.
void CXmDataType::GetFunctionList(QStringList& codes, QStringList& names)
{
    static const struct {
        const char* number;
        const char16_t* name;
    } functions[] = {
        {"01", u"会计账簿"}, {"06", u"账簿余额及发生额表"}, {"07", u"账簿记录搜索"},
        {"08", u"计算利息"}, {"09", u"账户查询、打印"},     {"11", u"账户设置"},
        {"12", u"年初账户余额"}, {"13", u"数据录入"},       {"14", u"余额调节"},
    };
    for (const auto& f : functions) {
        codes << QString::fromLatin1(f.number);
        names << QString::fromUtf16(f.name);
    }
}

void CXmDataType::GetExtraRights(QStringList& codes, QStringList& names)
{
    codes << QStringLiteral("0002");
    names << QStringLiteral("外币账户设置");
}

// Only the operator table has dependants here: PX refers to it through opno. For another key the
// lists stay as they were passed in.
void CXmDataType::GetDependentTables(const QString& key, QStringList& tables, QStringList& columns)
{
    if (key.compare(u"OPR", Qt::CaseInsensitive) != 0)
        return;
    tables << QStringLiteral("PX");
    columns << QStringLiteral("opno");
}

void CXmDataType::GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format)
{
    switch (flag) {
    case 120:
        format.SetFieldWidths({3, 50, 12, 12, 4});
        break;
    case 121:
        format.SetFieldWidths({30, 40, 12, 12, 4});
        break;
    // The books' windows over PX are laid out as their ledger counterparts: the book
    // (narrow for field modes 0 and 9 to 12), the balance table (narrow for 0 to 3), the
    // record search and the account table.
    case 122:
    case 126:
    case 127:
    case 130: {
        // Subtracting 20 would not do for every window: 122, 126 and 127 become 102, 106 and 107,
        // but 130 becomes 109.
        const int ledgerFlag = flag == 122 ? 102 : flag == 126 ? 106 : flag == 127 ? 107 : 109;
        CZwDataType().GetDefaultPrintFormat(ledgerFlag, fieldMode, format);
        break;
    }
    // Windows without a case, such as 128 and 129, leave the format as the caller passed it.
    default:
        break;
    }
}

// The four lists are parallel. The numbers come back in CarryForwardTable and
// GetCarryForwardPrerequisites, and their order here already puts each item after the one it
// depends on.
void CXmDataType::GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts)
{
    numbers << 100 << 101 << 0 << 1;
    names << QStringLiteral("外币科目") << QStringLiteral("外币汇率") << QStringLiteral("单式账科目")
          << QStringLiteral("单式账账簿余额");
    texts << QStringLiteral("Wbt") << QStringLiteral("Wbr") << QStringLiteral("XM") << QStringLiteral("PX");
}

bool CXmDataType::CarryForwardTable(int number, const QString&, JetDb& thisYear, JetDb& nextYear, QWidget* progress)
{
    // The ledger's steps with the single-entry flag: item 1 is its balances step (4).
    switch (number) {
    case 0:
    case 100:
    case 101:
        return CZwDataType::CarryForwardLedgerItem(0, number, thisYear, nextYear, progress);
    case 1:
        return CZwDataType::CarryForwardLedgerItem(0, 4, thisYear, nextYear, progress);
    // An unlisted number copies nothing and still returns true.
    default:
        return true;
    }
}

// Only the direct prerequisite is returned. Balances (1) give 0 and accounts (0) give 100, so the
// dependence of balances on the currencies shows only by following the chain.
QList<int> CXmDataType::GetCarryForwardPrerequisites(int number)
{
    switch (number) {
    case 0:
    case 101:
        return {100};
    case 1:
        return {0};
    default:
        return {};
    }
}

// Refuses the change when PX has records with a nonempty Cer between the two dates, both ends
// included. Without an open year database there is nothing to check and the change is allowed.
bool CXmDataType::CanChangeBusinessMonths(int, const QString& newDate, const QString& oldDate)
{
    JetDb* db = GetYearDatabase();
    if (!db)
        return true;
    // Either date may be the earlier one, so the range is asked both ways and the reversed one
    // matches nothing. Moving from 20240115 to 20240201, the first range is empty and the second
    // covers 20240115 to 20240201. Eight-digit texts compare in date order.
    JetRecordset count = db->OpenRecordset(
        QStringLiteral("Select Count(*) From PX Where Cer<>'' And ((T>=? And T<=?) Or (T>=? And T<=?))"),
        {newDate, oldDate, oldDate, newDate});
    if (!count.isEOF() && count.getLong(0) > 0) {
        VkMessageBox(QStringLiteral("在修改的范围内已有单式账账簿记录，修改失败!"), MB_OK);
        return false;
    }
    return true;
}

// Acts on row 1 only. Every record whose Cer is blank takes the new date, whatever date it had,
// because the old date is not consulted.
void CXmDataType::OnBusinessMonthsChanged(int row, const QString& newDate, const QString&)
{
    if (row != 1)
        return;
    if (JetDb* db = GetYearDatabase())
        db->Execute(QStringLiteral("Update PX Set T=? Where Trim(Cer)=''"), {newDate}, dbFailOnError);
}

void CXmDataType::AddSystemLogOperations(QList<int>& codes, QStringList& names)
{
    codes << 20;
    names << QStringLiteral("外币账户设置");
}

void CXmDataType::GetLogOperations(QList<int>& codes, QStringList& names)
{
    codes << 0 << 1 << 2;
    names << QStringLiteral("账户设置") << QStringLiteral("账户年初余额") << QStringLiteral("数据操纵");
}
