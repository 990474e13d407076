// The single-entry module object: its templates, rights and resource, its tables in a new
// and an older year file, print defaults, the calendar hooks and the carry-forward items.
#include "SingleBookTestSupport.h"

#include "data/VkPrintFormat.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "singlebook/XmDataType.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Exercises CXmDataType at three depths. The first test only registers the modules in an
// application and reads back what this one declares; no year file is opened. XmSchemaTest gives a
// module object of its own a bare database, so that CreateTables can meet old, broken and new
// table shapes. XmModuleFileTest works on the year file SingleBookTest sets up and fetches the
// registered module through this helper, to try its print defaults, calendar hooks and
// carry-forward. The expected values are literals, and most lists are compared in order, so
// reordering a list in the module fails a test too.
CXmDataType* BookModule(CZwApp& app)
{
    // The 1 looks the module up in the application; it is not its id, which the first test expects
    // to be 2. The cast gives null for a null entry and for a module of another class, so callers
    // assert the result before they use it.
    return dynamic_cast<CXmDataType*>(app.GetModules().value(1));
}

// Compares by position: the templates must come in the order of the table, where 127 stands before
// 126. Adding a template or moving one means changing the table as well.
TEST(XmModuleTest, RegistersItsEightTemplatesRightsAndResource)
{
    // Declared ahead of app because locals are destroyed in reverse order: the folders outlive the
    // application that uses them.
    UserFolders folders;
    CZwApp app;
    app.SetAppIdentity();
    app.RegisterModules();
    CXmDataType* module = BookModule(app);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetId(), 2);
    EXPECT_EQ(module->GetResourceId(), 310);
    const struct {
        int key;
        const char* doc;
        // Compared with m_bCopyable below: 1 for the search, the interest table, the adjustment
        // table and the account table, 0 for the four others.
        int flag;
        const char16_t* name;
        const char16_t* title;
        // Both entry forms, 120 and 121, carry 0213, so one right opens either of them.
        const char* right;
        int icon;
    } expected[] = {
        {120, "CVkxmDoc1", 0, u"按户录入数据", u"按户录入数据", "0213", 635},
        {121, "CVkxmDoc2", 0, u"按日期录入数据", u"按日期录入数据", "0213", 609},
        {122, "CZwSanLDoc", 0, u"会计账簿", u"会计账簿", "0201", 633},
        {127, "CMarkyDoc", 1, u"账簿记录搜索", u"账簿记录搜索", "0207", 634},
        {126, "CZwFaShengEDoc", 0, u"账簿余额及发生额表", u"账簿余额及发生额表", "0206", 630},
        {128, "CVkxmDoc3", 1, u"利息计算表", u"浏览或打印利息计算表", "0208", 632},
        {129, "CVkxmDoc4", 1, u"余额调节表", u"浏览或打印余额调节表", "0214", 623},
        {130, "CZwSubtPrnDoc", 1, u"账户表", u"浏览或打印账户表", "0209", 608},
    };
    const QList<CVkDocTemplate*> templates = module->GetModuleTemplates();
    // An assertion and not an expectation, because the loop indexes the table by the template's
    // position and a longer list would read past its end.
    ASSERT_EQ(templates.size(), int(std::size(expected)));
    for (int i = 0; i < templates.size(); ++i) {
        const auto& e = expected[i];
        CVkDocTemplate* t = templates[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(t->m_nFlag, e.key);
        EXPECT_EQ(t->GetDocClass(), QString::fromLatin1(e.doc));
        EXPECT_EQ(t->GetFrameClass(), u"CFormChildFrm"_s);
        EXPECT_EQ(t->GetResourceId(), 310);
        EXPECT_EQ(t->m_bCopyable, e.flag);
        ASSERT_EQ(t->m_entries.size(), 1);
        const VkDocEntry& entry = t->m_entries[0];
        EXPECT_EQ(entry.nForm, 0);
        EXPECT_EQ(entry.strName, QString::fromUtf16(e.name));
        EXPECT_EQ(entry.strTitle, QString::fromUtf16(e.title));
        EXPECT_EQ(entry.strRight, QString::fromLatin1(e.right));
        EXPECT_EQ(entry.nIconId, e.icon);
        EXPECT_EQ(entry.bOpenOnly, 1);
    }

    QStringList codes, names;
    module->GetFunctionList(codes, names);
    // The last two digits of each right in the table above occur here, for example 13 of 0213.
    // Codes 11 and 12 belong to no template of the table.
    EXPECT_EQ(codes, (QStringList{u"01"_s, u"06"_s, u"07"_s, u"08"_s, u"09"_s, u"11"_s, u"12"_s, u"13"_s, u"14"_s}));
    // Index 7 is code 13 in the list just checked, the one both entry forms use.
    EXPECT_EQ(names.value(7), u"数据录入"_s);
    codes.clear();
    names.clear();
    module->GetExtraRights(codes, names);
    EXPECT_EQ(codes, QStringList{u"0002"_s});
    QStringList tables, columns;
    module->GetDependentTables(u"OPR"_s, tables, columns);
    EXPECT_EQ(tables, QStringList{u"PX"_s});
    EXPECT_EQ(columns, QStringList{u"opno"_s});
    // The lists still hold PX and opno from the call before, so a size of 1 shows that nothing was
    // added behind them.
    module->GetDependentTables(u"CERDIR_DELETE"_s, tables, columns);
    EXPECT_EQ(tables.size(), 1);
    QList<int> ops;
    names.clear();
    module->GetLogOperations(ops, names);
    EXPECT_EQ(ops, (QList<int>{0, 1, 2}));
    EXPECT_EQ(names, (QStringList{u"账户设置"_s, u"账户年初余额"_s, u"数据操纵"_s}));

    // The caller takes over the menu; the smart pointer deletes it, and its actions with it, at
    // the end of the test.
    std::unique_ptr<QMenu> setup{module->GetSetupMenu()};
    ASSERT_TRUE(setup);
    QStringList items;
    // An action becomes its command id, a blank and its text; a separator becomes a dash, so its
    // place between the items is checked as well.
    for (QAction* a : setup->actions())
        items << (a->isSeparator() ? u"-"_s : QString::number(a->data().toInt()) + u' ' + a->text());
    EXPECT_EQ(items, (QStringList{u"43507 设置账户..."_s, u"43508 年初账户余额..."_s, u"-"_s, u"43501 外币账户设置..."_s}));
    const CFormResource* resource = FindFormResource(310);
    ASSERT_NE(resource, nullptr);
    QStringList keys;
    // The keys are gathered in the order of the resource, not in that of the condition. A second
    // accelerator for one of the three commands would lengthen the list and fail the comparison.
    for (const CFormAccel& a : resource->accelerators)
        if (a.id == 43507 || a.id == 43404 || a.id == 43013)
            keys << a.keys;
    EXPECT_EQ(keys, (QStringList{u"Ctrl+Return"_s, u"F2"_s, u"Ctrl+PgDown"_s}));
}

// Derives from the plain test class and has no application: the file holds just the tables a test
// makes, and CreateTables runs only when a test calls it.
class XmSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before Create, so the default is already in force when db opens its file.
        JetDb::SetDefaultBusyTimeout(200);
        db.Create(dir.file(u"2007.rwd"_s));
    }
    // Names are raised to upper case because the tables spell them differently, such as bz and
    // Opno; the order of the columns is kept.
    QStringList fields(const QString& table)
    {
        QStringList out;
        for (const JetFieldInfo& f : db.Fields(table))
            out << f.name.toUpper();
        return out;
    }
    // An old-shaped file: XM without the project flags, PX without Opno, LY and bz (as
    // given), two records without operator and operators as given.
    void makeOldFile(bool withOpno, bool withLy, const QStringList& operators)
    {
        // Nine fields; K0, K1 and DW, which the upgrade adds, bring them to the twelve a new file
        // has.
        ExecAll(db, {"CREATE TABLE XM(KNO CHAR(25),NA CHAR(30),CLAS LONG,OP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
                     "DLF LONG,DLW LONG)",
                     "Insert Into XM(KNO,NA,CLAS) Values('1001','现金',1)"});
        QString px = u"CREATE TABLE PX(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,MY DOUBLE,"
                     "NU DOUBLE,MK CHAR(1),TT CHAR(2)"_s;
        // The optional fields go at the end, in the order a new file has them: OPNO, then LY and
        // bz.
        if (withOpno)
            px += u",OPNO CHAR(3)"_s;
        if (withLy)
            px += u",LY CHAR(1),bz CHAR(1)"_s;
        db.Execute(px + u')', dbFailOnError);
        // The inserts don't name OPNO, LY or bz, so where those fields exist they stay null. That
        // is why the case that starts with OPNO expects an empty operator after the upgrade.
        ExecAll(db, {"Insert Into PX(T,CER,RN,KNO,F,MY,MK,TT) Values('20070101','',0,'1001',1,10,'4','01')",
                     "Insert Into PX(T,CER,RN,KNO,F,MY,MK,TT) Values('20070105','0',1,'1001',1,5,'4','01')"});
        // An empty list makes no OPR table at all, which is different from a table without rows;
        // the failing upgrade below depends on it.
        if (!operators.isEmpty()) {
            ExecAll(db, {"CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))"});
            for (const QString& op : operators)
                db.Execute(u"Insert Into OPR(OPNO,NA,PSD) Values(?,'x','')"_s, {op}, dbFailOnError);
        }
    }

    // Declared before db, so that db is destroyed first, while its folder still stands.
    TempDir dir;
    JetDb db;
};

// Runs the upgrade on four starting shapes, since the operator field and the LY fields can be
// missing independently of each other.
TEST_F(XmSchemaTest, OldFilesUpgradeOnceStepByStep)
{
    const struct {
        bool withOpno, withLy;
        QStringList operators;
        const char* operatorAfter;  // of both records
        bool xmFlags;               // K0, K1 and DW added to XM
    } cases[] = {
        {false, false, {u"101"_s, u"205"_s, u"203"_s}, "203", true},  // both steps, the lowest operator but 101
        {false, true, {u"101"_s, u"203"_s}, "203", false},            // Opno alone: XM is not touched
        {false, false, {u"101"_s}, "", true},                         // only the supervisor: no operator given
        {true, false, {u"101"_s}, "", true},                          // LY alone
    };
    for (const auto& c : cases) {
        // The pointer difference is the index of the case, so a failure names the shape it came
        // from.
        SCOPED_TRACE(int(&c - cases));
        // The file is closed before it is removed and made anew; otherwise the tables of the case
        // before would still be there and makeOldFile could not create its own.
        db.Close();
        QFile::remove(dir.file(u"2007.rwd"_s));
        db.Create(dir.file(u"2007.rwd"_s));
        makeOldFile(c.withOpno, c.withLy, c.operators);
        CXmDataType module;
        module.CreateTables(db);
        EXPECT_TRUE(fields(u"PX"_s).contains(u"OPNO"_s));
        EXPECT_TRUE(fields(u"PX"_s).contains(u"LY"_s) && fields(u"PX"_s).contains(u"BZ"_s));
        // The XM fields come with the LY step and not with the operator step: the second case
        // lacks only OPNO, and its XM stays as it was.
        EXPECT_EQ(fields(u"XM"_s).contains(u"K0"_s), c.xmFlags);
        EXPECT_EQ(fields(u"XM"_s).contains(u"DW"_s), c.xmFlags);
        EXPECT_EQ(Column(db, u"Select Opno From PX Order By T"_s),
                  (QStringList{QString::fromLatin1(c.operatorAfter), QString::fromLatin1(c.operatorAfter)}));
        // Only a step that ran fills its fields. Old records get "0" in both LY and bz, hence
        // "00"; the new XM fields stay empty, hence nothing between the brackets.
        if (!c.withLy) {
            EXPECT_EQ(Column(db, u"Select LY & bz From PX"_s), (QStringList{u"00"_s, u"00"_s}));
            EXPECT_EQ(Column(db, u"Select '[' & K0 & K1 & DW & ']' From XM"_s), QStringList{u"[]"_s});
        }
        // An existing file never gets the currency tables from this module.
        EXPECT_FALSE(db.TableExists(u"WBT"_s));
        // The next open finds nothing to do.
        const QStringList before = fields(u"PX"_s) + fields(u"XM"_s);
        module.CreateTables(db);
        EXPECT_EQ(fields(u"PX"_s) + fields(u"XM"_s), before);
    }
}

// The upgrade has to be repeatable after an error: what a step had begun is undone, the steps
// after it don't run, and the next call starts from the same old shape.
TEST_F(XmSchemaTest, AFailedStepChangesNothingAndRunsAgain)
{
    // No operator table: the operator fill fails, so the new field goes too.
    makeOldFile(false, false, {});
    CXmDataType module;
    EXPECT_THROW(module.CreateTables(db), JetError);
    // A depth of 0 shows that the exception left no transaction open; one left open would also
    // take in the statements that follow.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    EXPECT_FALSE(fields(u"PX"_s).contains(u"OPNO"_s));
    EXPECT_FALSE(fields(u"PX"_s).contains(u"LY"_s));
    // With the operator table in place the same module object is called again; 102 is now the
    // lowest operator other than 101 and goes into both records.
    ExecAll(db, {"CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(128))",
                 "Insert Into OPR(OPNO,NA,PSD) Values('102','x','')"});
    module.CreateTables(db);
    EXPECT_EQ(Column(db, u"Select Opno From PX"_s), (QStringList{u"102"_s, u"102"_s}));
    EXPECT_TRUE(fields(u"XM"_s).contains(u"K1"_s));
}

// Neither XM nor PX exists here, which is what makes the file count as new. Only then does the
// module look after the currency tables too.
TEST_F(XmSchemaTest, ANewFileGetsItsTablesAndTheMissingCurrencyTables)
{
    ExecAll(db, {"CREATE TABLE WBT(WNO CHAR(4),NA CHAR(10),HO CHAR(25))", "Insert Into WBT(WNO,NA,HO) Values('USD','美元','')"});
    CXmDataType module;
    module.CreateTables(db);
    EXPECT_EQ(fields(u"PX"_s), (QStringList{u"T"_s, u"CER"_s, u"RN"_s, u"MRY"_s, u"KNO"_s, u"F"_s, u"MY"_s, u"NU"_s,
                                            u"MK"_s, u"TT"_s, u"OPNO"_s, u"LY"_s, u"BZ"_s}));
    EXPECT_EQ(fields(u"XM"_s).size(), 12);
    // WBT was there and kept its row; WBR was missing and is made with its index.
    EXPECT_EQ(Column(db, u"Select WNO From WBT"_s), QStringList{u"USD"_s});
    ASSERT_TRUE(db.TableExists(u"WBR"_s));
    QStringList indexes;
    for (const char* table : {"XM", "PX", "WBR"})
        for (const JetIndexInfo& info : db.Indexes(QString::fromLatin1(table)))
            indexes << info.name.toUpper() + u'(' + info.fields.join(u',').toUpper() + u')';
    // Sorted so that the order in which the database lists the indexes doesn't matter. The bracket
    // sorts before digits, so PX(T,RN) precedes PX1(KNO,T).
    indexes.sort();
    EXPECT_EQ(indexes, (QStringList{u"PX(T,RN)"_s, u"PX1(KNO,T)"_s, u"PX2(KNO,TT)"_s, u"WBR(WNO,T)"_s, u"XM(KNO)"_s,
                                    u"XM1(CLAS,KNO)"_s}));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class XmModuleFileTest : public SingleBookTest {};

TEST_F(XmModuleFileTest, NewYearFileHoldsThePrintDefaults)
{
    const struct {
        int flag;
        const char* mode;
        // A 0 here or in textFont means that the module leaves the value as CVkPrintFormat
        // constructs it.
        int pageWidth;
        int textFont;
        QList<int> widths;
    } cases[] = {
        {120, "", 0, 0, {3, 50, 12, 12, 4}},
        {121, "", 0, 0, {30, 40, 12, 12, 4}},
        {122, "0", 2970, -14, {3, 3, 4, 40, 12, 12, 2, 12}},
        {122, "10", 2970, -14, {3, 3, 4, 40, 12, 12, 2, 12}},
        {122, "5", 2970, -10, {3, 3, 4, 36, 12, 12, 12, 12, 12, 12, 2, 12, 12, 12}},
        {126, "3", 2970, -14, {3, 3, 4, 40, 12, 12, 2, 12}},
        {126, "4", 2970, -10, {3, 3, 4, 36, 12, 12, 12, 12, 12, 12, 2, 12, 12, 12}},
        {127, "", 0, 0, {3, 3, 4, 30, 35, 2, 12}},
        {130, "", 0, 0, {14, 42, 4, 4, 8, 10}},
    };
    CXmDataType* module = BookModule(app);
    ASSERT_NE(module, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        CVkPrintFormat format;
        // Never passed to the module; it supplies the constructor's values for the cases marked 0.
        CVkPrintFormat untouched;
        module->GetDefaultPrintFormat(c.flag, QString::fromLatin1(c.mode), format);
        EXPECT_EQ(format.PageWidth, c.pageWidth ? c.pageWidth : untouched.PageWidth);
        EXPECT_EQ(format.TextFont.lfHeight, c.textFont ? c.textFont : untouched.TextFont.lfHeight);
        EXPECT_EQ(QList<int>(format.FieldWidths.begin(), format.FieldWidths.end()), c.widths);
    }
    // The new file was given the module's defaults under field mode "0".
    EXPECT_EQ(rows(u"Select NWIDTH From FIELDWIDTH Where NFLAG=120 Order By NFIELD"_s).join(u','), u"3,50,12,12,4"_s);
    // The query selects by NFLAG alone, so eight widths also show that no second set was stored,
    // such as the fourteen of mode "5".
    EXPECT_EQ(rows(u"Select NWIDTH From FIELDWIDTH Where NFLAG=122 Order By NFIELD"_s).join(u','),
              u"3,3,4,40,12,12,2,12"_s);
    EXPECT_EQ(rows(u"Select Count(*) From FIELDWIDTH Where NFLAG=128"_s), QStringList{u"0"_s});
}

// The hooks take the month, its new first day and its old one. A change is refused when an
// ordinary record lies between the two days; opening records don't block it, they move along.
TEST_F(XmModuleFileTest, CalendarMovesOpeningRecordsAndRefusesOverRecords)
{
    addRecord(u"20070101"_s, u"1001"_s, 1, 100, QString(), 0);   // an opening record
    addRecord(u"20070510"_s, u"1001"_s, 1, 50);
    CXmDataType* module = BookModule(app);
    ASSERT_NE(module, nullptr);
    {
        PromptScript script;
        // The first month may start a day earlier: only the opening record lies between.
        EXPECT_TRUE(module->CanChangeBusinessMonths(1, u"20061231"_s, u"20070101"_s));
        // Month 5 may not move over the record of May 10, in either direction.
        EXPECT_FALSE(module->CanChangeBusinessMonths(5, u"20070515"_s, u"20070501"_s));
        // From June 1 back to May 5 the span takes in May 10. The next call moves June 1 on to
        // June 5, where no record lies, and is allowed.
        EXPECT_FALSE(module->CanChangeBusinessMonths(6, u"20070505"_s, u"20070601"_s));
        EXPECT_TRUE(module->CanChangeBusinessMonths(6, u"20070605"_s, u"20070601"_s));
        // Two refusals, two messages: the changes that are allowed say nothing.
        EXPECT_EQ(script.messages(), (QStringList{u"在修改的范围内已有单式账账簿记录，修改失败!"_s,
                                                  u"在修改的范围内已有单式账账簿记录，修改失败!"_s}));
    }
    // No record is dated May 1, so nothing moves. The next call takes the opening record from
    // January 1 to December 31 and leaves the one of May 10 alone.
    module->OnBusinessMonthsChanged(5, u"20070502"_s, u"20070501"_s);
    EXPECT_EQ(rows(u"Select T From PX Order By RN"_s), (QStringList{u"20070101"_s, u"20070510"_s}));
    module->OnBusinessMonthsChanged(1, u"20061231"_s, u"20070101"_s);
    EXPECT_EQ(rows(u"Select T From PX Order By RN"_s), (QStringList{u"20061231"_s, u"20070510"_s}));
}

// The currencies come first in the list of items, then the accounts, then the balances; the loop
// below carries them in that same order.
TEST_F(XmModuleFileTest, CarryForwardItemsReachTheNextYear)
{
    CXmDataType* module = BookModule(app);
    ASSERT_NE(module, nullptr);
    QList<int> numbers;
    QStringList names, texts;
    module->GetCarryForwardTables(numbers, names, texts);
    EXPECT_EQ(numbers, (QList<int>{100, 101, 0, 1}));
    EXPECT_EQ(names, (QStringList{u"外币科目"_s, u"外币汇率"_s, u"单式账科目"_s, u"单式账账簿余额"_s}));

    addRecord(u"20070101"_s, u"1001"_s, 1, 1000, QString(), 0);
    // Account 1001 closes with 1000 - 300.25 = 699.75. Had the record of 55 been counted, it would
    // be 754.75.
    addRecord(u"20070310"_s, u"1001"_s, -1, 300.25);
    addRecord(u"20070311"_s, u"1001"_s, 1, 55, u"1"_s);          // counterpart only: not in the balance
    addRecord(u"20070312"_s, u"1002-01"_s, -1, 80, u"2"_s);
    addRecord(u"20070312"_s, u"1243"_s, 1, 700, u"0"_s, 1, u"201"_s, 7);

    JetDb next;
    next.Create(dir.file(u"2008.rwd"_s));
    app.CreateSystemTables(next);
    app.InsertSystemDefaults(next, 2008);
    // The new year already has its own USD and EUR, to show that carrying the currencies neither
    // overwrites a name nor doubles a code.
    next.Execute(u"Insert Into WBT(WNO,NA,HO) Values('USD','美金','')"_s, dbFailOnError);
    next.Execute(u"Insert Into WBT(WNO,NA,HO) Values('EUR','欧元','')"_s, dbFailOnError);
    PromptScript script;
    for (int number : {100, 101, 0, 1})
        EXPECT_TRUE(module->CarryForwardTable(number, QString(), db(), next, nullptr)) << number;
    EXPECT_EQ(Column(next, u"Select WNO & '=' & NA From WBT Order By WNO"_s),
              (QStringList{u"EUR=欧元"_s, u"USD=美金"_s}));
    // The rate goes over with its old date, January 31, 2007.
    EXPECT_EQ(Column(next, u"Select WNO & ' ' & T & ' ' & MY2 From WBR"_s), QStringList{u"USD 20070131 6.6"_s});
    // Accounts go over whether or not they have a balance: 1002, 1002-02 and 1009 have no records
    // here and are missing from the balances below.
    EXPECT_EQ(Column(next, u"Select KNO From XM Order By KNO"_s),
              (QStringList{u"1001"_s, u"1002"_s, u"1002-01"_s, u"1002-02"_s, u"1009"_s, u"1243"_s}));
    // Multiplying by F gives signed figures, so the credit balance of 1002-01 shows as -80. Each
    // balance becomes one opening record with number 0, month 01 and mark 4, and 1243 keeps its
    // quantity of 7.
    EXPECT_EQ(Column(next, u"Select KNO & ' ' & F*MY & ' ' & F*NU & ' ' & RN & ' ' & TT & ' ' & MK & ' ' & MRY & ' ' & "
                           u"Left(T,4) From PX Order By KNO"_s),
              (QStringList{u"1001 699.75 0 0 01 4 上年结转 2008"_s, u"1002-01 -80 0 0 01 4 上年结转 2008"_s,
                           u"1243 700 7 0 01 4 上年结转 2008"_s}));
    next.Close();
}

} // namespace
