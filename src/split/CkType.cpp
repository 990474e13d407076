/*
 * Sets up the split-accounting ledger module and answers questions about the lengths of project
 * and unit codes. Registration ties class names to factories and then describes each window by
 * those names. The code lengths live in one in-memory table, filled with defaults and overlaid
 * with the rows stored in a database. The free functions at the end reach that table through the
 * registered module 1, so they return 0 or no level until it is registered and its table is
 * filled.
 */
#include "split/CkType.h"

#include "app/VkApp.h"
#include "data/NumberText.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "platform/db/JetDb.h"
#include "split/CkBookDoc.h"
#include "split/CkChild.h"
#include "split/CkView.h"
#include "split/CkpzChild.h"
#include "split/CkKmListDlg.h"
#include "split/CkRptDoc.h"
#include "split/CkSelectDlg.h"

#include <QMenu>

namespace {

constexpr int kProjectRows = 60;  // ten categories of six levels

// For project keys csn % 6 is the level: levels 0 to 2 default to two characters and levels 3 to 5
// to none, so the longest default project code has 1 + 2 + 2 + 2 = 7 characters.
QString DefaultLength(int csn)
{
    if (csn == kCkUnitCodeLengthKey)
        return QStringLiteral("3");
    return csn % 6 < 3 ? QStringLiteral("2") : QStringLiteral("0");
}

} // namespace

CCkType::CCkType() = default;

void CCkType::RegisterTemplates()
{
    m_nId = 1;
    m_nResourceId = 309;
    m_strLabel = QStringLiteral("复式账");
    RegisterSplitClasses();
    CCkSelectDlg::SetProjectPicker(PickProjectSubject);
    // Document, frame and view are given as class names in text, so renaming a class registered in
    // RegisterSplitClasses means changing the string here as well; the compiler does not check it.
    static const struct {
        int key;
        const char* document;
        const char* frame;
        const char* view;
        int copyable;
        int openOnly;
        const char16_t* name;
        const char16_t* title;  // empty: the name
        const char* right;
        int icon;
    } templates[] = {
        {100, "CCkDoc", "CCkpzChild", "CCkView", 0, 0, u"记账凭证", u"记账凭证", "0114", 636},
        {101, "CVkzwpzAllDoc", "CCkChild", "CVkzwpzAllView", 1, 1, u"记账凭证汇总表", u"记账凭证汇总表", "0115", 637},
        {102, "CZwSanLDoc", "CCkChild", "CZwSanLView", 0, 1, u"分类账", u"", "0101", 633},
        {260, "CCkBookDoc", "CCkChild", "CCkBookView", 0, 1, u"项目、单位明细账", u"", "0101", 671},
        {107, "CMarkyDoc", "CCkChild", "CMarkyView", 1, 1, u"分类账记录搜索", u"搜索分类账记录", "0107", 634},
        {106, "CCkFseDoc", "CCkChild", "CCkFseView", 0, 1, u"余额及发生额表", u"", "0106", 630},
        {261, "CCkRptDoc", "CCkChild", "CCkRptView", 1, 1, u"项目、单位明细表", u"提供各种分项目、单位报表", "0106", 669},
        {108, "CVkxmDoc3", "CCkChild", "CVkxmView3", 1, 1, u"利息计算表", u"浏览或打印利息计算表", "0108", 632},
        {110, "CPzMakerMyDoc", "CFormChildFrm", "CPzMakerMyView", 1, 1, u"会计账簿与相关账簿余额对照表",
         u"会计账簿与相关账簿余额对照表", "0106", 623},
        {109, "CZwSubtPrnDoc", "CFormChildFrm", "CZwSubtPrnView", 1, 1, u"账户表", u"浏览或打印账户表", "0109", 608},
        {111, "CAstCardDoc", "CAstCardChildFrm", "CAstCardListView", 1, 1, u"固定资产卡片", u"", "0129", 674},
    };
    for (const auto& t : templates) {
        auto* docTemplate = new CVkDocTemplate(m_nResourceId, QString::fromLatin1(t.document),
                                               QString::fromLatin1(t.frame), QString::fromLatin1(t.view), t.key,
                                               t.copyable);
        docTemplate->m_nModule = m_nId;
        docTemplate->AddEntry(0, QString::fromUtf16(t.name), QString::fromUtf16(t.title), t.openOnly,
                              QString::fromLatin1(t.right),
                              t.icon, 0);
        AddTemplate(docTemplate);
    }
    // The form module's registration (the tab label), not the ledger's own list.
    CFormDataType::RegisterTemplates();
}

void CCkType::CreateTables(JetDb& db)
{
    // A file without Subt leaves the lengths already in memory untouched, while the base tables
    // are handled in either case.
    if (db.TableExists(QStringLiteral("Subt")))
        LoadCodeStructure(db);
    CZwDataType::CreateTables(db);
}

void CCkType::GetFunctionList(QStringList& codes, QStringList& names)
{
    CZwDataType::GetFunctionList(codes, names);
    codes << QStringLiteral("40") << QStringLiteral("41");
    names << QStringLiteral("数据转换") << QStringLiteral("数据报出载入");
}

// tables and columns are parallel lists, so each appended table needs exactly one field list.
// Other keys get only the ledger's answer.
void CCkType::GetDependentTables(const QString& key, QStringList& tables, QStringList& columns)
{
    CZwDataType::GetDependentTables(key, tables, columns);
    const char* fields = nullptr;
    if (key == u"OPR")
        fields = "OPNO";
    else if (key == u"CERDIR_DELETE")
        fields = "TT,Cer";
    else if (key == u"CERDIR_UPDATE_MK")
        fields = "TT,Cer,Mk";
    if (!fields)
        return;
    tables << QStringLiteral("PM");
    columns << QString::fromLatin1(fields);
}

void CCkType::GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format)
{
    CZwDataType::GetDefaultPrintFormat(flag == 260 ? 102 : flag, fieldMode, format);
}

QMenu* CCkType::GetSetupMenu()
{
    return NewSplitSetupMenu();
}

int CCkType::GetOwnUnitCodeLength()
{
    // Reads through the registered module 1, not through this object's own table.
    return GetCkUnitCodeLength();
}

void CCkType::ResetCodeStructure()
{
    m_codeStructure.clear();
    // The loop runs one past the project rows so that the unit length lands last, at index 60.
    // CompareCodeStructure depends on that order.
    for (int csn = 0; csn <= kProjectRows; ++csn) {
        const int key = csn < kProjectRows ? csn : kCkUnitCodeLengthKey;
        CSysCsTab row;
        row.Set(kCkCodeStructureCs, key, QString(), DefaultLength(key));
        m_codeStructure << row;
    }
}

void CCkType::LoadCodeStructure(JetDb& db)
{
    ResetCodeStructure();
    CSysCsTabArray stored;
    CSysCsTab(&db).ReadAll(kCkCodeStructureCs, stored);
    // Stored rows replace defaults in place, so the table keeps its 61 rows and their order
    // however few rows the file has. If a key is stored twice, the one read last wins.
    for (const CSysCsTab& row : stored)
        for (CSysCsTab& mine : m_codeStructure)
            if (mine.CsN == row.CsN)
                mine = row;
}

int CCkType::CompareCodeStructure(JetDb& other)
{
    LoadCodeStructure(other);
    // This has to be a copy, because loading the year file below overwrites m_codeStructure.
    // Without an open year file the other structure is compared with the defaults.
    const CSysCsTabArray theirs = m_codeStructure;
    if (JetDb* year = GetYearDatabase(); year && year->IsOpen())
        LoadCodeStructure(*year);
    else
        ResetCodeStructure();
    // Counts the equal rows from the start. All 61 equal gives 3; a stop at index 60, the unit
    // row, gives 1; a difference in category 2, level 1 stops at 13 and gives 0.
    int equal = 0;
    while (equal < m_codeStructure.size() && equal < theirs.size() && m_codeStructure[equal] == theirs[equal])
        ++equal;
    if (equal >= kProjectRows + 1)
        return 3;
    return equal == kProjectRows ? 1 : 0;
}

CCkType* GetCkType()
{
    return dynamic_cast<CCkType*>(FindDataType(1));
}

int GetCkCodeLength(int key)
{
    const CCkType* type = GetCkType();
    if (!type)
        return 0;
    for (const CSysCsTab& row : type->GetCodeStructure())
        if (row.CsN == key)
            return StrToInt(row.CsVal);
    return 0;
}

int GetCkLevelLength(int category, int level)
{
    // Six keys per category: category 3, level 2 is key 20. A level outside 0 to 5 would read a
    // neighbouring category's key.
    return GetCkCodeLength(category * 6 + level);
}

int GetCkCodeLengthToLevel(int category, int level)
{
    int total = 0;
    // The bound of 6 keeps a too high level from running into the next category. With the default
    // lengths, level 1 gives 4 and level 2 gives 6.
    for (int l = 0; l <= level && l < 6; ++l)
        total += GetCkLevelLength(category, l);
    return total;
}

int GetCkCodeLevel(const QString& code)
{
    const int length = int(code.size());
    if (length == 0)
        return -2;
    if (length == 1)
        return -1;
    const int category = StrToInt(code.left(1));
    // Only the length decides, plus one for the category digit: by default 5 characters are level
    // 1. Levels of length 0 repeat the total before them, so 7 characters fit levels 2 to 5 and
    // the lowest, 2, is returned.
    for (int level = 0; level < 6; ++level)
        if (length == GetCkCodeLengthToLevel(category, level) + 1)
            return level;
    return -3;
}

void RegisterSplitClasses()
{
    RegisterFrameClass<CCkChild>(QStringLiteral("CCkChild"));
    RegisterFrameClass<CCkpzChild>(QStringLiteral("CCkpzChild"));
    CompleteLedgerResource();
    RegisterDocClass<CCkDoc>(QStringLiteral("CCkDoc"));
    // The view factories return null when the document is not of the type the view needs, so a
    // wrongly paired template yields no view instead of a bad cast. The view belongs to the given
    // parent.
    RegisterViewClass(QStringLiteral("CCkView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* voucher = dynamic_cast<CVkzwpzDoc*>(doc);
        return voucher ? new CCkView(voucher, parent) : nullptr;
    });
    RegisterDocClass<CCkBookDoc>(QStringLiteral("CCkBookDoc"));
    RegisterViewClass(QStringLiteral("CCkBookView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* book = dynamic_cast<CCkBookDoc*>(doc);
        return book ? new CCkBookView(book, parent) : nullptr;
    });
    RegisterDocClass<CCkFseDoc>(QStringLiteral("CCkFseDoc"));
    RegisterViewClass(QStringLiteral("CCkFseView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* table = dynamic_cast<CZwFaShengEDoc*>(doc);
        return table ? new CCkFseView(table, parent) : nullptr;
    });
    RegisterReportClasses();
}
