// The split-accounting module object: its code structure and lookups, its windows, rights,
// reference answers, print defaults and settings popup.
#include "ledger/LedgerTestSupport.h"

#include "app/VkMainFrm.h"
#include "data/SysCsTab.h"
#include "data/VkPrintFormat.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "split/CkChild.h"
#include "split/CkView.h"
#include "split/CkpzChild.h"
#include "split/CkType.h"
#include "split/SplitSetupCommands.h"
#include "app/CmdTarget.h"
#include "ui/VkDlg.h"
#include "voucher/ZwCerDoc.h"

#include <QMdiArea>
#include <QMenu>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stores one value of the code structure under key `csn`. The old row is deleted first, so a key
// that already has a value ends up with a single row.
void SetLength(JetDb& db, int csn, const QString& value)
{
    db.Execute(u"Delete From SysCsTab Where Cs=9150 And CsN=?"_s, {std::int64_t(csn)}, dbFailOnError);
    db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9150,?,'',?)"_s, {std::int64_t(csn), value},
               dbFailOnError);
}

class CkTypeTest : public LedgerAppTest {
protected:
    // Dereferences without a check, so the module must be registered by the time a test calls
    // this.
    CCkType& module() { return *GetCkType(); }
};

TEST_F(CkTypeTest, LookupsFollowTheStoredStructureAndItsDefaults)
{
    // A level's key is category * 6 + level: 6 to 11 belong to category 1, and 12 is the first
    // level of category 2. Levels not stored here keep their defaults, so category 1 still starts
    // with 2.
    makeYearFile([](JetDb& db) {
        // Category 1: levels 2, 0, 3; category 2 stores a value that is no number.
        SetLength(db, 6 + 1, u"0"_s);
        SetLength(db, 6 + 2, u"3"_s);
        SetLength(db, 12, u"x"_s);
        SetLength(db, 70, u"9"_s);  // no such key: ignored
    });
    ASSERT_TRUE(GetCkType());
    module().CreateTables(db());  // what the login does with every module
    // Ten categories of six levels make keys 0 to 59, and the unit code's key 101 comes last: 61
    // entries, with the stored key 70 not among them.
    EXPECT_EQ(module().GetCodeStructure().size(), 61);
    EXPECT_EQ(module().GetCodeStructure().last().CsN, 101);
    // Nothing is written into the file.
    EXPECT_EQ(Column(db(), u"Select Count(*) From SysCsTab Where Cs=9150"_s), QStringList{u"4"_s});

    // The first character names the category and the rest is measured against the running total of
    // its level lengths. Category 0 has 2, 2, 2, so 01234 leaves four characters and is level 1,
    // while 0123 leaves three and fits none. An empty code gives -2, a category alone -1, and a
    // length that ends no level -3.
    const struct {
        const char* code;
        int level;
    } levels[] = {{"", -2}, {"0", -1}, {"012", 0}, {"0123", -3}, {"01234", 1}, {"0123456", 2}, {"012345678", -3},
                  // 2, 0, 3: length 3 is level 0 (the first match), 6 is level 2.
                  {"112", 0}, {"112345", 2}, {"11234", -3},
                  // A first level that reads as no number takes no characters.
                  {"2", -1}, {"212", 1}, {"2123", -3}};
    for (const auto& c : levels)
        EXPECT_EQ(GetCkCodeLevel(QString::fromLatin1(c.code)), c.level) << c.code;
    // The total runs up to and including the given level and leaves out the category character: 2
    // + 0 + 3 = 5 for category 1 at level 2. Level -1 stands for no level at all and gives 0.
    EXPECT_EQ(GetCkCodeLengthToLevel(0, -1), 0);
    EXPECT_EQ(GetCkCodeLengthToLevel(0, 5), 6);
    EXPECT_EQ(GetCkCodeLengthToLevel(1, 2), 5);
    EXPECT_EQ(GetCkLevelLength(1, 1), 0);
    EXPECT_EQ(GetCkLevelLength(0, 3), 0);
    // The stored "x" reads as 0, and a key outside the structure gives 0 as well.
    EXPECT_EQ(GetCkCodeLength(12), 0);
    EXPECT_EQ(GetCkCodeLength(70), 0);
    EXPECT_EQ(GetCkUnitCodeLength(), 3);
}

TEST_F(CkTypeTest, OpeningAFileLoadsItsStructure)
{
    makeYearFile([](JetDb& db) { SetLength(db, 101, u"4"_s); });
    EXPECT_EQ(GetCkUnitCodeLength(), 0);  // nothing loaded before the login's table step
    module().CreateTables(db());
    EXPECT_EQ(GetCkUnitCodeLength(), 4);
    // What the year-file information asks of a typed identification code, through the application.
    ASSERT_TRUE(GetAppServices());
    EXPECT_EQ(GetAppServices()->GetOwnUnitCodeLength(), 4);
    // The defaults give the first three levels of every category two characters and the other
    // three none; only key 101 was stored in this file.
    for (int key = 0; key < 60; ++key)
        EXPECT_EQ(GetCkCodeLength(key), key % 6 < 3 ? 2 : 0) << key;
    // A file without the ledger leaves the structure as it was.
    JetDb bare;
    bare.Create(dir.file(u"bare.rwd"_s));
    module().CreateTables(bare);
    EXPECT_EQ(GetCkUnitCodeLength(), 4);
}

TEST_F(CkTypeTest, CompareCodeStructure)
{
    makeYearFile([](JetDb&) {});
    // 3 means the structures agree, 1 that the unit code length differs, 0 that a project level
    // does. A missing row counts as its default, so a file with no rows and one that stores the
    // default 3 under key 101 both give 3. Key 59, the last level of the last category, shows that
    // the comparison reaches the end.
    const struct {
        int csn;
        const char* value;
        int expected;
    } cases[] = {{-1, nullptr, 3}, {101, "4", 1}, {0, "3", 0}, {59, "1", 0}, {101, "3", 3}};
    int n = 0;
    for (const auto& c : cases) {
        const QString other = dir.file(u"other%1.rwd"_s.arg(++n));
        {
            // The inner block ends the life of the writing database object before the same file is
            // opened again for the comparison.
            JetDb db;
            db.Create(other);
            app.CreateSystemTables(db);
            if (c.value)
                SetLength(db, c.csn, QString::fromLatin1(c.value));
        }
        JetDb db;
        db.Open(other, true);
        // The second case makes the danger plain: the other file has a unit length of 4, yet
        // lookups must answer 3 again once the call returns.
        EXPECT_EQ(module().CompareCodeStructure(db), c.expected) << c.csn;
        // The year file's structure is the one left loaded.
        EXPECT_EQ(GetCkUnitCodeLength(), 3);
        EXPECT_EQ(GetCkLevelLength(0, 0), 2);
    }
}

TEST_F(CkTypeTest, RightsReferencesAndPrintDefaults)
{
    QStringList codes, names;
    module().GetFunctionList(codes, names);
    // The module's own two rights come at the end of the list, behind those that start with 01.
    EXPECT_EQ(codes.mid(codes.size() - 2), (QStringList{u"40"_s, u"41"_s}));
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{u"数据转换"_s, u"数据报出载入"_s}));
    EXPECT_EQ(codes.first(), u"01"_s);
    // The application's list puts the module's two digits before each code, so 41 is looked up as
    // 0141. Were it absent, indexOf would give -1 and value an empty name, which fails the check.
    app.GetSystemFunctions(codes, names);
    EXPECT_EQ(names.value(codes.indexOf(u"0141"_s)), u"数据报出载入"_s);

    // Keys are matched by case: "OPR" adds a PM entry, "opr" does not.
    const struct {
        const char* key;
        const char* pmFields;  // null: no PM entry
    } keys[] = {{"OPR", "OPNO"},
                {"CERDIR_DELETE", "TT,Cer"},
                {"CERDIR_UPDATE_MK", "TT,Cer,Mk"},
                {"CERDIR_UPDATE_CER", nullptr},
                {"CERDIR_UPDATE_OPNO", nullptr},
                {"opr", nullptr}};
    for (const auto& k : keys) {
        QStringList tables, columns;
        module().GetDependentTables(QString::fromLatin1(k.key), tables, columns);
        QStringList ledgerTables, ledgerColumns;
        // The qualified call goes past the module's override to the ledger's own answer. The
        // override must begin with that same list and may only add PM behind it, which is why the
        // last column entry is PM's.
        module().CZwDataType::GetDependentTables(QString::fromLatin1(k.key), ledgerTables, ledgerColumns);
        ASSERT_EQ(tables.mid(0, ledgerTables.size()), ledgerTables) << k.key;
        EXPECT_EQ(tables.count(u"PM"_s), k.pmFields ? 1 : 0) << k.key;
        if (k.pmFields) {
            EXPECT_EQ(columns.last(), QString::fromLatin1(k.pmFields)) << k.key;
        }
    }

    // 260 is the key of 项目、单位明细账 and 102 that of 分类账; the split ledger's print defaults are held
    // against the plain ledger's in every mode listed.
    for (const QString& mode : {u"0"_s, u"1"_s, u"9"_s}) {
        CVkPrintFormat split, book;
        module().GetDefaultPrintFormat(260, mode, split);
        module().GetDefaultPrintFormat(102, mode, book);
        EXPECT_EQ(split.Compare(book), 1) << mode.toStdString();
    }
}

// Flattens a popup to text so that a whole menu compares as one string: "-" for a separator,
// title[items] for a submenu, by recursion, and the command number for the rest. An action without
// a number in its data would show as 0.
QStringList MenuItems(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            items << u"-"_s;
        else if (action->menu())
            items << action->menu()->title() + u"["_s + MenuItems(*action->menu()).join(u' ') + u"]"_s;
        else
            items << QString::number(action->data().toInt());
    }
    return items;
}

const QString kSplitMenu =
    u"43502 43503 - 分项目、单位核算[43802 43803 43804 - 43808 43809 43810 - 43811 43812 - 43813 43814 43815] "
    u"43714 外币核算[43501 43706] - 43715 43504 - 分录模板[43505 43119] 凭证生成器[43708 43709 40010] - 43506 - "
    u"43701 43702 43202 43704"_s;

TEST_F(CkTypeTest, SetupPopupOfMenu316)
{
    // The caller owns the popup it gets, hence the unique_ptr.
    std::unique_ptr<QMenu> menu{module().GetSetupMenu()};
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), u"设置(&S)"_s);
    EXPECT_EQ(MenuItems(*menu).join(u' '), kSplitMenu);
    const QList<QAction*> actions = menu->actions();
    // Positions count separators too: entry 3 is the 分项目、单位核算 submenu and its entry 2 is command
    // 43804. The fourth from the end, below, is 43701.
    EXPECT_EQ(actions[3]->menu()->actions()[2]->text(), u"设置核算模式 ..."_s);
    EXPECT_EQ(actions.last()->text(), u"产生连续凭证号"_s);
    EXPECT_EQ(actions[actions.size() - 4]->text(), u"凭证复核登账\tF11"_s);
    // A new popup on every call.
    std::unique_ptr<QMenu> again{module().GetSetupMenu()};
    // The first popup is still alive here, so a different address proves that a second one was
    // built.
    EXPECT_NE(again.get(), menu.get());
}

TEST_F(CkTypeTest, TheElevenWindowsInOrder)
{
    // Order matters: row i is compared with the i-th template that the application registered for
    // module 1, and the end of the test opens the fourth row, 260, by its index.
    const struct {
        int key;
        const char* document;
        const char* frame;
        const char* view;
        int copyable;
        int openOnly;
        const char16_t* name;
        const char16_t* title;
        const char* right;
        int icon;
    } expected[] = {
        {100, "CCkDoc", "CCkpzChild", "CCkView", 0, 0, u"记账凭证", u"记账凭证", "0114", 636},
        {101, "CVkzwpzAllDoc", "CCkChild", "CVkzwpzAllView", 1, 1, u"记账凭证汇总表", u"记账凭证汇总表", "0115", 637},
        {102, "CZwSanLDoc", "CCkChild", "CZwSanLView", 0, 1, u"分类账", u"分类账", "0101", 633},
        {260, "CCkBookDoc", "CCkChild", "CCkBookView", 0, 1, u"项目、单位明细账", u"项目、单位明细账", "0101", 671},
        {107, "CMarkyDoc", "CCkChild", "CMarkyView", 1, 1, u"分类账记录搜索", u"搜索分类账记录", "0107", 634},
        {106, "CCkFseDoc", "CCkChild", "CCkFseView", 0, 1, u"余额及发生额表", u"余额及发生额表", "0106", 630},
        {261, "CCkRptDoc", "CCkChild", "CCkRptView", 1, 1, u"项目、单位明细表", u"提供各种分项目、单位报表", "0106", 669},
        {108, "CVkxmDoc3", "CCkChild", "CVkxmView3", 1, 1, u"利息计算表", u"浏览或打印利息计算表", "0108", 632},
        {110, "CPzMakerMyDoc", "CFormChildFrm", "CPzMakerMyView", 1, 1, u"会计账簿与相关账簿余额对照表",
         u"会计账簿与相关账簿余额对照表", "0106", 623},
        {109, "CZwSubtPrnDoc", "CFormChildFrm", "CZwSubtPrnView", 1, 1, u"账户表", u"浏览或打印账户表", "0109", 608},
        {111, "CAstCardDoc", "CAstCardChildFrm", "CAstCardListView", 1, 1, u"固定资产卡片", u"固定资产卡片", "0129", 674},
    };
    QList<CVkDocTemplate*> mine;
    for (const auto& t : app.GetDocTemplates())
        if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()); docTemplate && docTemplate->m_nModule == 1)
            mine << docTemplate;
    // The loop below indexes `expected` by position, so a different number of templates has to
    // stop the test here.
    ASSERT_EQ(mine.size(), int(std::size(expected)));
    for (int i = 0; i < mine.size(); ++i) {
        const CVkDocTemplate& t = *mine[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(t.GetResourceId(), 309);
        EXPECT_EQ(t.m_nFlag, e.key);
        EXPECT_EQ(t.m_bCopyable, e.copyable);
        EXPECT_EQ(t.GetDocClass(), QString::fromLatin1(e.document));
        EXPECT_EQ(t.GetFrameClass(), QString::fromLatin1(e.frame));
        EXPECT_EQ(t.GetViewClass(), QString::fromLatin1(e.view));
        ASSERT_EQ(t.m_entries.size(), 1);
        const VkDocEntry& entry = t.m_entries[0];
        EXPECT_EQ(entry.nForm, 0);
        EXPECT_EQ(entry.bOpenOnly, e.openOnly);
        EXPECT_EQ(entry.strRight, QString::fromLatin1(e.right));
        EXPECT_EQ(entry.strName, QString::fromUtf16(e.name));
        EXPECT_EQ(entry.strTitle, QString::fromUtf16(e.title));
        EXPECT_EQ(entry.nIconId, e.icon);
    }
    EXPECT_EQ(app.GetModules().at(0)->GetLabel(), u"复式账"_s);
    EXPECT_EQ(app.GetModules().at(0)->GetResourceId(), 309);
    // The project and unit ledger makes its document: opening it asks for its condition.
    makeYearFile([](JetDb&) {});
    PromptScript script;
    VkModalScript modal;
    // The answer is set up before the window is opened, since the condition dialog comes up inside
    // OpenEntry. Cancelling it must yield no document and no message.
    modal.cancel();
    EXPECT_EQ(mine[3]->OpenEntry(mine[3]->m_entries[0], true, false, false), nullptr);
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 959u);
    EXPECT_TRUE(script.messages().isEmpty());
}

QString SetupItems(CVkChildFrm* frame)
{
    for (QMenu* menu : frame->GetMenus())
        if (menu->title() == u"设置(&S)"_s)
            return MenuItems(*menu).join(u' ');
    return u"<none>"_s;
}

TEST_F(CkTypeTest, VoucherWindowShowsTheSplitSetupPopupOnce)
{
    makeYearFile([](JetDb&) {});
    ASSERT_TRUE(app.CreateMainFrame());
    CVkDocTemplate* voucher = nullptr;
    for (const auto& t : app.GetDocTemplates())
        if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()); docTemplate && docTemplate->m_nFlag == 100)
            voucher = docTemplate;
    ASSERT_TRUE(voucher);
    CVkDoc* first = voucher->OpenEntry(voucher->m_entries[0], false, true, false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(dynamic_cast<CCkDoc*>(first));
    EXPECT_TRUE(dynamic_cast<CCkView*>(first->GetFirstView()));
    auto* frame = dynamic_cast<CCkpzChild*>(first->GetFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(SetupItems(frame), kSplitMenu);
    // SetupItems stops at the first match and would not notice a second popup, so the number of
    // menus is compared as well.
    const int menuCount = int(frame->GetMenus().size());
    // Merged once: a further merge or a second window changes nothing.
    frame->MergeModuleMenu();
    EXPECT_EQ(SetupItems(frame), kSplitMenu);
    EXPECT_EQ(int(frame->GetMenus().size()), menuCount);
    CVkDoc* second = voucher->OpenEntry(voucher->m_entries[0], false, true, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(SetupItems(second->GetFrame()), kSplitMenu);
    EXPECT_EQ(SetupItems(frame), kSplitMenu);
    // The plain ledger's frame keeps the popup of its resource.
    auto plain = std::make_unique<CFormChildFrm>();
    // The same resource number as the split windows' templates, so the different popup does not
    // come from the resource.
    plain->SetTemplateResource(309);
    plain->MergeModuleMenu();
    EXPECT_FALSE(SetupItems(plain.get()).contains(u"分项目"_s));
    EXPECT_TRUE(SetupItems(plain.get()).contains(u"43701"_s));
    for (CVkDoc* doc : {second, first})
        doc->OnCloseDocument();
}

} // namespace

namespace {

TEST_F(CkTypeTest, TheModesCommandOpensItsList)
{
    // With a CCmdUI the call only asks for the command's state; with a null pointer, as further
    // down, it carries the command out. The query returns true even while the command is disabled,
    // because a handler was found.
    CCmdUI closed(ID_SPLIT_MODES);
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_MODES, &closed));
    EXPECT_FALSE(closed.m_bEnabled);  // no year file yet
    makeYearFile([](JetDb&) {});
    CCmdUI open(ID_SPLIT_MODES);
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_MODES, &open));
    EXPECT_TRUE(open.m_bEnabled);
    VkModalScript modal;
    // Cancel is set up first, as the list is modal and opens within the command call.
    modal.cancel();
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_MODES, nullptr));
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 952u);
}

} // namespace
