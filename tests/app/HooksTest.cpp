/*
 * Checks how the application passes a question or an event to its registered modules and joins
 * their answers. Three test modules with ids 1 to 3 write each hook they receive to CallLog, so a
 * test can compare who was asked, in what order and where the asking stopped. Some hooks collect
 * from the modules into lists, others end at the first decisive answer. The later tests follow
 * references to a key through tables the modules name, against a real database file.
 */
#include "AppTestSupport.h"

#include "data/AccountCalendar.h"
#include "support/JetFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Three test modules registered in order, over a year file with the ledger's tables.
class HooksTest : public JetFileTest {
protected:
    // The base SetUp runs first, then the modules are added in id order, which the expected call
    // logs depend on. The log is emptied last so that a test sees just its own calls.
    void SetUp() override
    {
        JetFileTest::SetUp();
        first = app.add(1, u"复式账"_s);
        second = app.add(2, u"单式账"_s);
        third = app.add(3, u"报表"_s);
        CallLog().clear();
    }

    UserFolders folders;
    TestApp app;
    TestModule* first = nullptr;
    TestModule* second = nullptr;
    TestModule* third = nullptr;
};

TEST_F(HooksTest, ModulesJoinTheListInRegistrationOrderOnlyThroughTheirTemplate)
{
    // The last argument leaves the module without a template, so it never enters the module list:
    // the size stays 3 and a lookup of id 4 finds nothing.
    app.add(4, u"无模板"_s, 0, false);
    ASSERT_EQ(app.GetModules().size(), 3);
    EXPECT_EQ(app.GetModules()[0], first);
    EXPECT_EQ(app.GetModules()[2], third);
    EXPECT_EQ(app.GetDocTemplates().size(), 3u);
    EXPECT_EQ(FindDataType(2), second);
    EXPECT_EQ(FindDataType(4), nullptr);
    EXPECT_EQ(GetCurrentDataType(), nullptr);  // no main window yet
}

TEST_F(HooksTest, RightListHasSystemRightsSharedRightsOnceThenModuleRights)
{
    // Both modules offer the shared right 0002. It is listed once, under the name the first module
    // gave it. The second module's 0001 is already a system right, so it is dropped along with its
    // name.
    first->extraCodes = {u"0002"_s};
    first->extraNames = {u"外币账户设置"_s};
    second->extraCodes = {u"0002"_s, u"0001"_s};
    second->extraNames = {u"别名"_s, u"重复"_s};
    first->functionCodes = {u"12"_s, u"13"_s};
    first->functionNames = {u"凭证审核"_s, u"记账"_s};
    // A module's own rights get its id as a two-digit prefix, so 12 of module 2 becomes 0212.
    // Repeats among these are kept, which is why 0212 appears twice.
    second->functionCodes = {u"12"_s, u"12"_s};
    second->functionNames = {u"甲"_s, u"乙"_s};

    // The stale entries must be gone afterwards, as the lists are refilled and not extended.
    QStringList codes{u"stale"_s}, names{u"stale"_s};
    app.GetSystemFunctions(codes, names);
    EXPECT_EQ(codes, (QStringList{u"0001"_s, u"0006"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0007"_s, u"0002"_s,
                                  u"0112"_s, u"0113"_s, u"0212"_s, u"0212"_s}));
    EXPECT_EQ(names.mid(0, 7), (QStringList{u"系统管理"_s, u"数据备份"_s, u"数据关系检测"_s, u"数据关系主题操纵"_s,
                                            u"特殊打印设置"_s, u"SQL语言数据维护"_s, u"外币账户设置"_s}));
    EXPECT_EQ(names.mid(7), (QStringList{u"凭证审核"_s, u"记账"_s, u"甲"_s, u"乙"_s}));
}

TEST_F(HooksTest, LogOperationNamesAppendAndDropLaterDuplicates)
{
    // The expected total of 24 counts the whole list: 2 entries already there, 20 of the 21 system
    // operations because code 3 is taken, and 2 of this module's three because 7 is a system code.
    // The module's 4 and 20 therefore end the list, after 22 and 23.
    second->systemLogCodes = {4, 7, 20};
    QList<int> codes{99, 3};
    QStringList names{u"已有"_s, u"已有口令"_s};
    EXPECT_EQ(app.GetSystemLogOperations(codes, names), 2 + 20 + 2);
    EXPECT_EQ(codes.mid(0, 4), (QList<int>{99, 3, 0, 1}));
    EXPECT_EQ(names[1], u"已有口令"_s);  // the earlier entry keeps its name
    EXPECT_FALSE(names.contains(u"口令更改"_s));
    EXPECT_EQ(codes.count(7), 1);
    EXPECT_EQ(names[codes.indexOf(7)], u"设置业务月"_s);
    EXPECT_EQ(names.last(), u"单式账的操作20"_s);
    EXPECT_EQ(codes.mid(codes.indexOf(22)), (QList<int>{22, 23, 4, 20}));
}

TEST_F(HooksTest, FormulaDispatchStopsAtTheFirstModuleThatAnswers)
{
    QString result;
    int type = 4;
    EXPECT_EQ(app.DispatchFormulaFunction(nullptr, u"zw"_s, u"1001"_s, result, type), 0);
    EXPECT_EQ(CallLog(), (QStringList{u"1:Evaluate zw"_s, u"2:Evaluate zw"_s, u"3:Evaluate zw"_s}));

    CallLog().clear();
    // Zero means the module has no answer and the next one is asked. Any other value ends the
    // search, so -1 from module 2 is returned and module 3 is not asked, although it would give 1.
    second->formulaAnswer = -1;
    third->formulaAnswer = 1;
    EXPECT_EQ(app.DispatchFormulaFunction(nullptr, u"xmye"_s, QString(), result, type), -1);
    EXPECT_EQ(CallLog(), (QStringList{u"1:Evaluate xmye"_s, u"2:Evaluate xmye"_s}));

    second->formulaAnswer = 0;
    EXPECT_EQ(app.DispatchFormulaFunction(nullptr, u"bb"_s, u"a1"_s, result, type), 1);
    EXPECT_EQ(result, u"报表:a1"_s);
    EXPECT_EQ(type, 5);
}

// A module that only registers itself takes part in every fan-out without effect.
TEST(PlainModuleTest, DefaultsChangeNothing)
{
    struct Plain : CVkDataType {
        Plain() { m_nId = 5; }
        void RegisterTemplates() override
        {
            AddTemplate(new CMultiDocTemplate(0));
            CVkDataType::RegisterTemplates();
        }
    };
    UserFolders folders;
    TestApp app;
    auto module = std::make_unique<Plain>();
    module->Initialize();
    // The application takes over ownership here, so the module stays alive for the calls below.
    app.keep(std::move(module));
    ASSERT_EQ(app.GetModules().size(), 1);

    JetDb db;
    db.Create(folders.path(u"2007.rwd"_s));
    app.CreateSystemTables(db);
    app.InsertSystemDefaults(db, 2007);
    EXPECT_EQ(db.Tables().size(), 12u);
    QStringList codes, names;
    app.GetSystemFunctions(codes, names);
    EXPECT_EQ(codes.size(), 6);
    QList<int> logCodes;
    EXPECT_EQ(app.GetSystemLogOperations(logCodes, names), 21);
    // True means that no row refers to the value. A module that names no dependent tables can't
    // hold a reference, so the answer is true.
    EXPECT_TRUE(app.CountReferences(db, u"OPR"_s, u"101"_s, nullptr));
    QString result;
    int type = 4;
    EXPECT_EQ(app.DispatchFormulaFunction(nullptr, u"f"_s, QString(), result, type), 0);
    EXPECT_TRUE(app.CanChangeBusinessMonths(1, u"20070102"_s, u"20070101"_s));
    QList<int> numbers;
    app.GetSpecialPrintItems(0, 0, numbers, names, 0);
    EXPECT_TRUE(numbers.isEmpty());
    EXPECT_EQ(app.GetModules()[0]->GetLabel(), QString());
    EXPECT_EQ(app.GetModules()[0]->GetStandardSections(), QString());
    EXPECT_FALSE(app.GetModules()[0]->ViewLog());
    EXPECT_EQ(app.GetModules()[0]->GetSetupMenu(), nullptr);
}

TEST(HooksWithoutModulesTest, NothingAnswersAndNothingRefuses)
{
    UserFolders folders;
    TestApp app;
    QString result;
    int type = 4;
    // With no module to ask, a formula gets 0 for no answer and a month change is allowed. The six
    // system rights are still listed.
    EXPECT_EQ(app.DispatchFormulaFunction(nullptr, u"bb"_s, QString(), result, type), 0);
    EXPECT_TRUE(app.CanChangeBusinessMonths(1, u"20070101"_s, u"20070101"_s));
    QStringList codes, names;
    app.GetSystemFunctions(codes, names);
    EXPECT_EQ(codes.size(), 6);
}

TEST_F(HooksTest, CalendarChangesAreAskedInOrderAndTheFirstRefusalWins)
{
    EXPECT_TRUE(app.CanChangeBusinessMonths(3, u"20070315"_s, u"20070301"_s));
    app.OnBusinessMonthsChanged(3, u"20070315"_s, u"20070301"_s);
    EXPECT_EQ(CallLog(), (QStringList{u"1:CanChange 3 20070315"_s, u"2:CanChange 3 20070315"_s,
                                      u"3:CanChange 3 20070315"_s, u"1:Changed 3"_s, u"2:Changed 3"_s,
                                      u"3:Changed 3"_s}));
    CallLog().clear();
    // Module 2 refuses, so the log ends at two calls. The refusal covers months and leaves
    // CanAddSubLevel below unaffected.
    second->allowMonths = false;
    EXPECT_FALSE(app.CanChangeBusinessMonths(1, u"20061226"_s, u"20070101"_s));
    EXPECT_EQ(CallLog().size(), 2);
    EXPECT_TRUE(app.CanAddSubLevel(u"Subt"_s, u"1001"_s));
}

TEST_F(HooksTest, SpecialPrintItemsStartFromEmptyLists)
{
    // Unlike the log operations, these lists are cleared first: the 7 and its name must not
    // survive.
    QList<int> numbers{7};
    QStringList names{u"旧"_s};
    app.GetSpecialPrintItems(0, 0, numbers, names, 0);
    EXPECT_EQ(numbers, (QList<int>{10, 20, 30}));
    EXPECT_EQ(names, (QStringList{u"复式账"_s, u"单式账"_s, u"报表"_s}));
}

TEST_F(HooksTest, DefaultPrintFormatsComeFromTheModules)
{
    CreatePageSetTables(db);
    CreateFontTable(db);
    // Every module is asked about each flag, so the callback tests the flag before it changes the
    // format.
    first->printDefaults = [](int flag, CVkPrintFormat& f) {
        if (flag == 101)
            f.SetFieldWidths({300, 120});
    };
    third->printDefaults = [](int flag, CVkPrintFormat& f) {
        if (flag == 301)
            f.PageRow = 40;
    };
    CVkPrintFormat loaded;
    loaded.Load(db, 301, u"0"_s);  // never saved: the defaults with the modules' part
    EXPECT_EQ(loaded.PageRow, 40);
    EXPECT_TRUE(loaded.FieldWidths.isEmpty());  // the width step finds no rows
    EXPECT_EQ(CallLog(), (QStringList{u"1:GetDefaultPrintFormat 301 0"_s, u"2:GetDefaultPrintFormat 301 0"_s,
                                      u"3:GetDefaultPrintFormat 301 0"_s}));

    CreateDefaultPrintFormats(db, {101, 301});
    loaded.Load(db, 101, u"0"_s);
    EXPECT_EQ(loaded.FieldWidths, (QList<std::int32_t>{300, 120}));
    EXPECT_EQ(loaded.PageRow, 25);
    // The same object is loaded again, so Load must replace the widths 300 and 120 left by flag
    // 101.
    loaded.Load(db, 301, u"0"_s);
    EXPECT_EQ(loaded.PageRow, 40);
    EXPECT_TRUE(loaded.FieldWidths.isEmpty());  // not the other flag's widths
    EXPECT_EQ(text(u"Select Count(*) From VKPAGESET"_s), u"2"_s);
    // An empty flag list adds no rows and leaves the two saved ones in place.
    CreateDefaultPrintFormats(db, {});
    EXPECT_EQ(text(u"Select Count(*) From VKPAGESET"_s), u"2"_s);
}

// References to an operator number in the voucher tables of two modules.
class ReferencesTest : public HooksTest {
protected:
    void SetUp() override
    {
        HooksTest::SetUp();
        first->dependents[u"OPR"_s] = {{u"P0"_s, u"OPNO"_s}};
        third->dependents[u"OPR"_s] = {{u"CERDIR"_s, u"OPP"_s}, {u"CERDIR"_s, u"OPN"_s}};
        third->dependents[u"PN"_s] = {{u"CERDIR"_s, u"PN"_s}};
        // Operator 102 stands in P0 and in CERDIR, 103 and 104 in CERDIR alone, and 105 nowhere.
        // Modules 1 and 3 name these tables, while module 2 names none.
        exec({"INSERT INTO P0(T,CER,RN,KNO,F,MY,MK,TT,OPNO) VALUES('20070105','0001',1,'1001',1,10,'4','01','102')",
              "INSERT INTO CERDIR(T,CER,OPP,OPN,PN,MK,TT) VALUES('20070105','0001','102','103',2,'4','01')",
              "INSERT INTO CERDIR(T,CER,OPP,OPN,PN,MK,TT) VALUES('20070106','0002','104','',0,'0','01')"});
        CallLog().clear();
    }
};

TEST_F(ReferencesTest, CountReferencesAsksEveryModuleUntilARowRefers)
{
    // O'Neil checks that an apostrophe in the value doesn't break the SQL statement.
    const struct {
        const char16_t* value;
        bool free;
    } cases[] = {{u"102", false}, {u"103", false}, {u"104", false}, {u"105", true}, {u"O'Neil", true}};
    for (const auto& c : cases)
        EXPECT_EQ(app.CountReferences(db, u"OPR"_s, QString::fromUtf16(c.value), nullptr), c.free)
            << QString::fromUtf16(c.value).toStdString();

    CallLog().clear();
    EXPECT_FALSE(app.CountReferences(db, u"OPR"_s, u"102"_s, nullptr));
    EXPECT_EQ(CallLog(), QStringList{u"1:GetDependentTables OPR"_s});  // the first referring row ends it

    // Numeric keys come through the pointer, with the text left empty. PN 2 is in the first CERDIR
    // row, and 3 is in neither.
    const int two = 2, three = 3;
    EXPECT_FALSE(app.CountReferences(db, u"PN"_s, QString(), &two));
    EXPECT_TRUE(app.CountReferences(db, u"PN"_s, QString(), &three));
    EXPECT_TRUE(app.CountReferences(db, u"Subt"_s, u"1001"_s, nullptr));
}

TEST_F(ReferencesTest, UpdateReferencesRenumbersEveryReferringColumn)
{
    // One call changes 102 to 105 in the tables of both modules. Rows holding 104, 103 or an empty
    // number must stay as they are.
    app.UpdateReferences(db, u"OPR"_s, u"102"_s, u"105"_s, nullptr, nullptr);
    EXPECT_EQ(column(u"Select OPNO From P0"_s), QStringList{u"105"_s});
    EXPECT_EQ(column(u"Select OPP From CERDIR Order By CER"_s), (QStringList{u"105"_s, u"104"_s}));
    EXPECT_EQ(column(u"Select OPN From CERDIR Order By CER"_s), (QStringList{u"103"_s, u""_s}));

    const int two = 2, nine = 9;
    app.UpdateReferences(db, u"PN"_s, QString(), QString(), &two, &nine);
    EXPECT_EQ(column(u"Select PN From CERDIR Order By CER"_s), (QStringList{u"9"_s, u"0"_s}));

    app.UpdateReferences(db, u"OPR"_s, u"105"_s, u"O'N"_s, nullptr, nullptr);
    EXPECT_EQ(column(u"Select OPNO From P0"_s), QStringList{u"O'N"_s});
}

TEST_F(ReferencesTest, AFailingStatementUndoesTheWholeUpdate)
{
    // The missing table stands last in module 3's list, behind P0 and both CERDIR columns. Its
    // failure must also take back the changes to those, so 102 is expected in both tables again.
    third->dependents[u"OPR"_s].append({u"NOSUCHTABLE"_s, u"OPNO"_s});
    EXPECT_THROW(app.UpdateReferences(db, u"OPR"_s, u"102"_s, u"105"_s, nullptr, nullptr), JetError);
    EXPECT_EQ(column(u"Select OPNO From P0"_s), QStringList{u"102"_s});
    EXPECT_EQ(column(u"Select OPP From CERDIR Order By CER"_s), (QStringList{u"102"_s, u"104"_s}));
    // Depth 0 shows that the exception left no transaction open, which would otherwise enclose
    // later work.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

} // namespace
