/*
 * Tests the template pane of form modules and the property sheet opened from it, against real
 * database files in temporary folders. The base fixture starts the application with two modules,
 * opens a year file and offers helpers that write templates straight into a database and read back
 * what the pane and the tables hold. Such direct writes do not reach the pane by themselves, so a
 * test logs in again when it needs the list to show them. Answers to message boxes and dialogs are
 * queued before the command that asks for them, and the messages are compared afterwards. One
 * derived fixture adds an exchange database for imports, another a document with its sheet; the
 * last test runs pane and sheet commands while the year file is locked.
 */
#include "DocViewTestSupport.h"

#include "data/VkPrintFormat.h"
#include "docview/FormDataType.h"
#include "docview/PublicSheet.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkTemplateList.h"
#include "platform/Clipboard.h"
#include "support/OtherOperatorLock.h"
#include "ui/ListClipboard.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

constexpr int kFlagA = 777;  // copyable: 甲表 (0), 甲表二 (1)
constexpr int kFlagB = 778;  // not copyable: 乙表 (0), open only

// A form module with two templates; module 2 uses the flags ten higher.
class TestFormModule : public CFormDataType {
public:
    // The id is also the factor for the flags that RegisterTemplates hands out, so two modules
    // with the same id would register the same flags.
    TestFormModule(int id, const QString& label)
    {
        m_nId = id;
        m_strLabel = label;
        m_nResourceId = kTestResource;
    }
    void RegisterTemplates() override
    {
        // Module 1 gets offset 0 and so flags 777 and 778; module 2 gets offset 10 and so 787 and
        // 788. Distinct flags keep the stored templates of the two modules apart, as the tables
        // are keyed by flag and form number.
        const int offset = (m_nId - 1) * 10;
        auto* a = new CVkDocTemplate(kTestResource, u"CTestDoc"_s, u"CFormChildFrm"_s, u"CTestView"_s, kFlagA + offset, 1);
        a->m_nModule = m_nId;
        a->AddEntry(0, u"甲表"_s, QString(), 0, u"0101"_s, 130, 0);
        // The two entries differ in right and icon (0101 and 130 against 0102 and 131), which lets
        // a test see from which of them a stored copy takes its own.
        a->AddEntry(1, u"甲表二"_s, u"甲表之二"_s, 0, u"0102"_s, 131, 0);
        AddTemplate(a);
        auto* b = new CVkDocTemplate(kTestResource, u"CTestDoc"_s, u"CFormChildFrm"_s, u"CTestView"_s, kFlagB + offset, 0);
        b->m_nModule = m_nId;
        b->AddEntry(0, u"乙表"_s, QString(), 1, u"0103"_s, 132, 0);
        AddTemplate(b);
        CFormDataType::RegisterTemplates();
    }
};

// The modules' start installs the document command runners for the whole process; a test
// that starts them puts back what was there, so a later test meets the commands greyed.
struct DocRunnersKept {
    // Both values are read by the member initialisers, that is at construction, so the object has
    // to exist before the modules start.
    DocPropertySheetRunner sheet = GetDocPropertySheetRunner();
    DocCommandRunner textExport = GetDocTextExportRunner();
    DocRunnersKept() = default;
    // A copy would put the same runners back a second time, at the end of its own life.
    DocRunnersKept(const DocRunnersKept&) = delete;
    DocRunnersKept& operator=(const DocRunnersKept&) = delete;
    ~DocRunnersKept()
    {
        SetDocPropertySheetRunner(sheet);
        SetDocTextExportRunner(textExport);
    }
};

// Two form modules in the application, year file 2007 open for operator 101.
class FormModuleTest : public ::testing::Test {
protected:
    // Declared ahead of the application, so it is built before it and destroyed after it: the
    // runners are read before SetUp starts the modules and put back once the application object is
    // gone.
    DocRunnersKept runners;
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        CTestDoc::Reset();
        RegisterTestClasses();
        app.SetCommandLine({});
        // The callback has to be set before InitInstance. It hands the modules to the application
        // to keep and leaves plain pointers in the fixture's list, in the order 1, 2, so list(0)
        // belongs to module 1.
        app.onRegisterModules = [this](TestApp& a) {
            for (int id : {1, 2}) {
                auto module = std::make_unique<TestFormModule>(id, id == 1 ? u"复式账"_s : u"单式账"_s);
                modules << module.get();
                module->Initialize();
                a.keep(std::move(module));
            }
        };
        ASSERT_TRUE(app.InitInstance());
        yearPath = makeYearFile(u"示例/2007.rwd"_s, 2007);
        login(yearPath, u"101"_s);
        // The task begun here is the one logNotes reads its entries from.
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    void TearDown() override
    {
        // The window list is a copy, so closing a document does not disturb the loop. Windows that
        // are not form frames, or have no document, are passed over.
        for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
            if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                f->GetDocument()->OnCloseDocument();
        Settle();
    }

    // Creates the folder and the file with its system tables and the defaults of the given year,
    // but does not make it the application's current file; login does that.
    QString makeYearFile(const QString& relative, int year)
    {
        const QString path = folders.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        JetDb made;
        made.Create(path);
        app.CreateSystemTables(made);
        app.InsertSystemDefaults(made, year);
        return path;
    }
    // Closes the current year file and opens the given one for the operator. Rights are loaded
    // before the panes are refreshed, because the ticks in the list come from them. Tests also
    // call this with the same file and operator just to bring stored templates into the list. A
    // failed assertion here leaves this function alone; the calling test goes on.
    void login(const QString& path, const QString& op)
    {
        app.GetYearFile().Close();
        ASSERT_EQ(app.GetYearFile().Open(path, op, 0, u"rwd"_s), 1);
        app.GetYearFile().LoadRights();
        for (CFormDataType* m : modules)
            m->RefreshPane();
    }
    // This is the database of whichever year file login opened last, so after a login to another
    // file the same call reads that one.
    JetDb& db() { return app.GetYearFile().m_database; }
    CVkTemplateList* list(int module = 0) { return modules[module]->GetTemplateList(); }

    // A stored template: one column, one header block, one head field, a print format with
    // a recognisable page row count.
    static void store(JetDb& target, int flag, int form, const QString& title, int nOpen, int pageRow = 30)
    {
        // The template is consistent in itself: type 101 makes one shown column, and the block
        // from column 1, row 1 to column 1, row 1 covers the whole header of one row. The title is
        // also used as the text of the head field.
        CFormTemplate t(&target, flag, form);
        t.sFna = title;
        t.nOpen = nOpen;
        t.nTopNum = 1;
        CFormFormula f;
        f.Set(101, 2010, 0, 0, u"摘要/STRING/LEFT"_s);
        t.m_formulas << f;
        CFormTopWord w;
        w.Set(1, 1, 1, 1, u"摘要"_s);
        t.m_topWords << w;
        CFormHeadNote n;
        n.Set(0, 0, 10, 1, 0, u"单位"_s, title);
        t.m_headNotes << n;
        // List row, formulas, blocks, fields and print format go in within one transaction. The
        // print format takes the form number as text, unlike the template tables.
        JetTransaction trans(target);
        t.InsertListRow();
        t.SaveFormulas();
        t.SaveTopWords();
        t.SaveHeadNotes();
        CVkPrintFormat format;
        format.PageRow = pageRow;
        format.Save(target, flag, QString::number(form));
        trans.commit();
    }
    // "title|nOpen" of every stored template of the flag, by number; "" for none.
    static QStringList stored(JetDb& source, int flag)
    {
        // Each string is the number, the trimmed title and nOpen, parted by blanks, for example "5
        // 我的X 1". A flag without templates gives an empty list.
        QStringList out;
        for (JetRecordset rs = source.OpenRecordset(
                 u"SELECT nForm,Trim(sFna),nOpen FROM VkFormList WHERE nFlag=%1 ORDER BY nForm"_s.arg(flag));
             !rs.isEOF(); rs.moveNext())
            out << u"%1 %2 %3"_s.arg(rs.getText(0), rs.getText(1), rs.getText(2));
        return out;
    }
    static long count(JetDb& source, const QString& table, int flag, int form)
    {
        // The VkForm tables are keyed by the numeric nForm; other tables, such as VKPAGESET, hold
        // the form number as text in SFIELDMODE. The prefix test minds upper and lower case, so
        // VKPAGESET takes the second branch.
        const QString key = table.startsWith(u"VkForm"_s) ? u"nForm=%1"_s.arg(form) : u"SFIELDMODE='%1'"_s.arg(form);
        return ExecScalarLong(source, u"SELECT Count(*) FROM %1 WHERE nFlag=%2 AND %3"_s.arg(table).arg(flag).arg(key));
    }
    static long pageRow(JetDb& source, int flag, int form)
    {
        // Tests store a different row count with each source, so the number read back tells which
        // template a print format came from.
        CVkPrintFormat f;
        f.Load(source, flag, QString::number(form));
        return f.PageRow;
    }
    // "name|flag|form|title|tick|image" per row.
    QStringList rows(int module = 0)
    {
        // The last part is the index of the row's image in the list, not the id of the icon.
        QStringList out;
        CVkTemplateList* l = list(module);
        for (int r = 0; r < l->GetItemCount(); ++r)
            out << QStringList{l->GetItemText(r, 0), l->GetItemText(r, 1), l->GetItemText(r, 2), l->GetItemText(r, 3),
                               l->GetCheck(r) ? u"√"_s : u"-"_s, QString::number(l->GetItemImage(r))}
                       .join(u'|');
        return out;
    }
    void select(std::initializer_list<int> selected, int module = 0)
    {
        // Clearing first makes the selection exactly the rows given; an empty list leaves nothing
        // selected.
        list(module)->ClearSelection();
        for (int r : selected)
            list(module)->SetItemSelected(r, true);
    }
    QStringList logNotes(int code)
    {
        // Reads the entries of the current task and keeps the notes of one code, in the order
        // read. The tests use code 14 for templates added, pasted and deleted.
        CVkLogEntryArray entries;
        CVkLogDb::ReadEntries(app.GetLogTaskPtr()->m_nTask, entries, *app.GetLogDatabasePtr());
        QStringList out;
        for (const CVkLogEntry& e : entries)
            if (e.m_nCode == code)
                out << e.m_strNote;
        return out;
    }
    static void putRows(const QString& path, const QStringList& keys)
    {
        // Puts on the clipboard what the pane's own copy command would: the path of the source
        // file and keys of the form "flag form". Giving another path makes the rows look copied
        // from that file.
        PutClipboardText(BuildListClipboardText(false, path, keys), 519);
    }

    UserFolders folders;
    TestApp app;
    QList<TestFormModule*> modules;
    QString yearPath;
};

TEST_F(FormModuleTest, LogTemplateIsRegisteredOnceForNoModuleAndOpensTheQuery)
{
    int logTemplates = 0;
    for (CVkDocTemplate* t : GetAllDocTemplates())
        if (t->m_nModule == 0) {
            ++logTemplates;
            EXPECT_EQ(t->m_nFlag, 990);
            ASSERT_EQ(t->m_entries.size(), 1);
            const VkDocEntry& e = t->m_entries[0];
            EXPECT_EQ(e.strName, u"操作日志"_s);
            EXPECT_EQ(e.strTitle, u"操作日志查询"_s);
            EXPECT_EQ(e.bOpenOnly, 1);
            EXPECT_EQ(e.strRight, u"0001"_s);
            EXPECT_EQ(e.nIconId, 130);
        }
    EXPECT_EQ(logTemplates, 1);
    // Neither pane lists it.
    EXPECT_EQ(list(0)->GetItemCount(), 3);
    EXPECT_EQ(list(1)->GetItemCount(), 3);

    // 43115 reaches the viewer, which first asks for the task; cancelled, no window.
    {
        VkModalScript script;
        script.cancel();
        EXPECT_TRUE(app.RunSystemCommand(43115));
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].templateId, 859u);
    }
    EXPECT_TRUE(app.GetMainFrame()->GetMdiArea()->subWindowList().isEmpty());

    // With the log switch off the viewer says so and asks nothing.
    app.SetLogOn(false);
    // Both recorders are in place before the call, so a task dialog would be seen in the first and
    // the message in the second.
    VkModalScript script;
    PromptScript prompts;
    EXPECT_TRUE(modules[1]->ViewLog());
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(prompts.messages(), QStringList{u"日志开关未打开！"_s});
}

TEST_F(FormModuleTest, PaneStyleIsTheStoredValuesTwoLowBits)
{
    JetDb& settings = *app.GetSettingsDatabasePtr();
    settings.Execute(u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(1201,1,'','5')"_s, dbFailOnError);
    modules[0]->LoadPaneSettings();
    // The stored 5 is 101 in binary; its two low bits are 01, so the view mode is 1.
    EXPECT_EQ(list(0)->GetViewMode(), 1);
    // Module 2 has no row: its default stays.
    const int before = list(1)->GetViewMode();
    modules[1]->LoadPaneSettings();
    EXPECT_EQ(list(1)->GetViewMode(), before);

    // LVS_LIST is 3. Saving has to replace the row that held 5: there is still one row, and it
    // reads "3", so the higher bit of the old value is not carried over.
    list(0)->SetViewMode(LVS_LIST);
    modules[0]->SavePaneSettings();
    EXPECT_EQ(ExecScalarLong(settings, u"SELECT Count(*) FROM SysCsTab WHERE Cs=1201 AND CsN=1"_s), 1);
    CSysCsTab row;
    ASSERT_EQ(CSysCsTab(&settings).Read(1201, 1, row), 1);
    EXPECT_EQ(row.CsVal, u"3"_s);
}

TEST_F(FormModuleTest, RowsShowEntriesCopiesIconsAndTheOperatorsRights)
{
    // The title starts with a tab, which must not appear in the pane: the expected rows show the
    // name without it.
    store(db(), kFlagA, 5, u"\t我的甲表"_s, 1);
    db().Execute(u"INSERT INTO PWR(OPNO,PWR) VALUES('102','0102')"_s, dbFailOnError);
    const struct {
        const char16_t* op;
        QStringList expected;
    } cases[] = {
        {u"101",
         {u"甲表|777|0|甲表|√|0"_s, u"甲表二|777|1|甲表之二|√|1"_s, u"我的甲表|777|5|我的甲表|√|2"_s, u"乙表|778|0|乙表|√|3"_s}},
        // The copy takes the right of the template's last registered entry.
        {u"102",
         {u"甲表|777|0|甲表|-|0"_s, u"甲表二|777|1|甲表之二|√|1"_s, u"我的甲表|777|5|我的甲表|√|2"_s, u"乙表|778|0|乙表|-|3"_s}},
    };
    for (const auto& c : cases) {
        // The same file is opened for each operator in turn. Operator 102 was granted 0102 alone,
        // so the entries needing 0101 and 0103 lose their tick, while the rows themselves stay
        // listed.
        login(yearPath, QString::fromUtf16(c.op));
        EXPECT_EQ(rows(), c.expected) << QString::fromUtf16(c.op).toStdString();
    }
    QList<int> icons;
    list()->CollectIcons(icons);
    // Image indexes run 0 to 3 by row, whereas the icon ids repeat: the copy in row 2 uses 131,
    // the icon of 甲表二, the last registered entry of its template.
    EXPECT_EQ(icons, (QList<int>{130, 131, 131, 132}));

    // The ticks cannot be changed: not by the keyboard, not through the model.
    list()->SetViewMode(LVS_REPORT);
    QAbstractItemView* view = list()->GetView();
    // Operator 102 is still logged in from the last case, so rows 0 and 3 start without a tick.
    // The space key is tried on row 0 and a direct change of the model on row 3; row 1 shows that
    // a granted tick stays.
    view->setCurrentIndex(view->model()->index(0, 0));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QApplication::sendEvent(view, &space);
    view->model()->setData(view->model()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(list()->GetCheck(0));
    EXPECT_FALSE(list()->GetCheck(3));
    EXPECT_TRUE(list()->GetCheck(1));
}

TEST_F(FormModuleTest, CommandRulesFollowSelectionRightsAndEntries)
{
    store(db(), kFlagA, 5, u"我的甲表"_s, 1);
    login(yearPath, u"101"_s);
    CVkTemplateList& l = *list();
    // Rows are 甲表, 甲表二, the copy and 乙表. Delete is refused for a single registered row but allowed
    // for rows 0 and 1 together, so being allowed does not mean that anything will be removed:
    // OnDelete passes over registered entries.
    const struct {
        std::initializer_list<int> rows;
        int command;
        bool allowed;
    } cases[] = {
        {{0}, VkCmd::New, true},          {{3}, VkCmd::New, false},  // open only
        {{3}, VkCmd::Open, true},         {{0, 1}, VkCmd::Open, false},
        {{0}, VkCmd::Delete, false},      {{2}, VkCmd::Delete, true},
        {{0, 1}, VkCmd::Delete, true},    {{0}, ID_ADD_TEMPLATE, true},
        {{3}, ID_ADD_TEMPLATE, false},    {{}, ID_EXPORT_TEMPLATES, false},
        {{0, 3}, ID_EXPORT_TEMPLATES, true}, {{1}, ID_TEMPLATE_PROPERTIES, true},
    };
    for (const auto& c : cases) {
        select(c.rows);
        EXPECT_EQ(l.IsCommandAllowed(c.command), c.allowed) << c.command;
    }
    // The operator without rights may neither open nor create.
    login(yearPath, u"102"_s);
    // No PWR row was stored for operator 102 in this test, so he holds none of the rights.
    select({0});
    EXPECT_FALSE(list()->IsCommandAllowed(VkCmd::New));
    EXPECT_FALSE(list()->IsCommandAllowed(VkCmd::Open));

    // The context menu: modify and cut gone, the list's own commands before the copy.
    QStringList commands;
    // Separators are left out, so the order below is that of the commands alone.
    for (QAction* a : list()->GetContextMenu()->actions())
        if (!a->isSeparator())
            commands << QString::number(a->data().toInt());
    EXPECT_FALSE(commands.contains(u"43006"_s));
    EXPECT_FALSE(commands.contains(u"57635"_s));
    const int add = int(commands.indexOf(u"43407"_s));
    ASSERT_GE(add, 0);
    // Taking seven items from the position of 43407 checks that they follow one another with
    // nothing in between, ending with the copy command 57634.
    EXPECT_EQ(commands.mid(add, 7),
              (QStringList{u"43407"_s, u"43405"_s, u"43410"_s, u"43411"_s, u"43122"_s, u"43101"_s, u"57634"_s}));
}

TEST_F(FormModuleTest, NewOpenAndCloseGoThroughTheSelectedEntry)
{
    // New on an open-only entry does nothing.
    select({3});
    modules[0]->NewFromSelected();
    EXPECT_TRUE(app.GetMainFrame()->GetMdiArea()->subWindowList().isEmpty());
    // Two rows selected: nothing.
    select({0, 1});
    // The return value 2 stands for the refusal of a selection of more than one row.
    EXPECT_EQ(modules[0]->OpenSelectedEntry(true, false), 2);
    EXPECT_TRUE(app.GetMainFrame()->GetMdiArea()->subWindowList().isEmpty());

    select({1});
    modules[0]->OpenSelected();
    Settle();
    ASSERT_EQ(app.GetMainFrame()->GetMdiArea()->subWindowList().size(), 1);
    auto* frame = qobject_cast<CFormChildFrm*>(app.GetMainFrame()->GetMdiArea()->subWindowList()[0]);
    ASSERT_TRUE(frame && frame->GetDocument());
    // Row 1 was selected, and the document has to carry that entry, not the first one of the
    // template it shares with 甲表.
    EXPECT_EQ(frame->GetDocument()->m_entry.strName, u"甲表二"_s);
    EXPECT_FALSE(IsTemplateBoxVisible());
    // Closing rebuilds the list and keeps the entry selected.
    frame->GetDocument()->OnCloseDocument();
    Settle();
    EXPECT_EQ(list()->GetSelectedItems(), QList<int>{1});

    // By key from program code; a missing entry opens nothing.
    EXPECT_EQ(modules[0]->OpenDocumentByKey(kFlagA, 9, {}), nullptr);
    // The index counts entries across the module's templates: 甲表 is 0, 甲表二 is 1, 乙表 is 2. Flag 778
    // has no form 1, which gives -1.
    EXPECT_EQ(modules[0]->GetEntryIndex(kFlagB, 0), 2);
    EXPECT_EQ(modules[0]->GetEntryIndex(kFlagB, 1), -1);
}

// A double-click or Enter reaches every entry, ticked or not: one the operator holds no right
// to is refused in words naming him, the entry and the right, and nothing opens; one he holds
// opens.
TEST_F(FormModuleTest, OpeningAnEntryWithoutTheRightSaysWhy)
{
    db().Execute(u"INSERT INTO PWR(OPNO,PWR) VALUES('102','0102')"_s, dbFailOnError);
    login(yearPath, u"102"_s);
    const QString who = u"操作员102（%1）"_s.arg(app.GetYearFile().GetOperatorName());
    // The entry that opens comes last, since its window stays open and the count of windows is
    // taken over the whole test. No copy is stored here, so row 2 is 乙表.
    const struct {
        int row;
        QStringList messages;
        int windows;
    } cases[] = {
        {0, {who + u"没有“甲表”的操作权限（0101），不能使用！\n请与系统管理员联系。"_s}, 0},
        {2, {who + u"没有“乙表”的操作权限（0103），不能使用！\n请与系统管理员联系。"_s}, 0},
        {1, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        select({c.row});
        PromptScript prompts;
        // The key goes to the view rather than to a command, so the refusal is reached even though
        // the command rules grey Open for an entry without its right.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QApplication::sendEvent(list()->GetView(), &enter);
        Settle();
        EXPECT_EQ(prompts.messages(), c.messages);
        if (!prompts.shown().empty()) {
            EXPECT_EQ(MessageBoxIconKind(prompts.shown()[0].style), unsigned(MB_ICONERROR));
        }
        EXPECT_EQ(app.GetMainFrame()->GetMdiArea()->subWindowList().size(), c.windows);
    }
}

TEST_F(FormModuleTest, AddTemplateCopiesTheLastStoredTemplateOnce)
{
    // The last template (甲表二) was never stored: nothing happens.
    select({0});
    // Row 0 merely names the template; what gets copied is the template's last entry, here number
    // 1.
    list()->OnAddTemplate();
    EXPECT_TRUE(stored(db(), kFlagA).isEmpty());
    EXPECT_TRUE(logNotes(14).isEmpty());

    // No new login is needed: the command finds the stored template in the database, although the
    // pane was not refreshed since. The row count 44 is there to be recognised in the copy.
    store(db(), kFlagA, 1, u"甲表之二"_s, 0, 44);
    list()->OnAddTemplate();
    // The copy gets the number after the last entry, the prefix 复件_ and nOpen 1, while the
    // original keeps nOpen 0. Its formulas, blocks, fields and print format are copied along, as
    // the counts below check.
    EXPECT_EQ(stored(db(), kFlagA), (QStringList{u"1 甲表之二 0"_s, u"2 复件_甲表之二 1"_s}));
    EXPECT_EQ(count(db(), u"VkFormFormula"_s, kFlagA, 2), 1);
    EXPECT_EQ(count(db(), u"VkFormTopWord"_s, kFlagA, 2), 1);
    EXPECT_EQ(count(db(), u"VkFormHeadNote"_s, kFlagA, 2), 1);
    EXPECT_EQ(pageRow(db(), kFlagA, 2), 44);
    EXPECT_EQ(list()->GetSelectedItems(), QList<int>{2});
    EXPECT_EQ(list()->GetItemText(2, 0), u"复件_甲表之二"_s);

    // The last entry is now the copy: its copy gets the next number and no second prefix.
    select({0});
    // Row 0 is chosen again and still does not matter: the last entry is now number 2, so the new
    // copy gets 3.
    list()->OnAddTemplate();
    EXPECT_EQ(stored(db(), kFlagA).last(), u"3 复件_甲表之二 1"_s);
    EXPECT_EQ(logNotes(14), (QStringList{u"增加文档模板：复件_甲表之二"_s, u"增加文档模板：复件_甲表之二"_s}));
}

TEST_F(FormModuleTest, DeleteRemovesOnlyCopiesAndKeepsRegisteredRowsSelected)
{
    store(db(), kFlagA, 2, u"复件一"_s, 1);
    store(db(), kFlagA, 3, u"复件二"_s, 1);
    login(yearPath, u"101"_s);
    // rows: 甲表, 甲表二, 复件一, 复件二, 乙表
    select({0, 2, 4});
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        list()->OnDelete();
        EXPECT_EQ(prompts.messages(), QStringList{u"真的要删除文档模扳吗？"_s});
    }
    EXPECT_EQ(stored(db(), kFlagA).size(), 2);

    PromptScript prompts;
    prompts.answer(IDYES);
    list()->OnDelete();
    // Of the three selected rows only the copy 复件一 is deleted, along with its print format. 乙表
    // then moves up from row 4 to row 3, which is why the kept selection is 0 and 3.
    EXPECT_EQ(stored(db(), kFlagA), QStringList{u"3 复件二 1"_s});
    EXPECT_EQ(count(db(), u"VKPAGESET"_s, kFlagA, 2), 0);
    EXPECT_EQ(list()->GetItemCount(), 4);
    EXPECT_EQ(list()->GetSelectedItems(), (QList<int>{0, 3}));
    EXPECT_EQ(list()->GetItemText(3, 0), u"乙表"_s);
    EXPECT_EQ(logNotes(14), QStringList{u"删除文档模板：复件一"_s});
}

TEST_F(FormModuleTest, PasteWithinTheFileMakesACopyAfterTheLastEntry)
{
    store(db(), kFlagA, 1, u"甲表之二"_s, 0);
    store(db(), kFlagB, 0, u"乙表"_s, 0);
    select({1});
    list()->CopyToClipboard(false);
    QString text;
    ASSERT_TRUE(GetClipboardText(text, 519));
    // The copied text names the open database and the key "777 1", flag before form number.
    EXPECT_EQ(text, BuildListClipboardText(false, db().GetName(), {u"777 1"_s}));
    list()->OnPaste();
    // The source path is the file's own, so the paste does not replace number 1 but makes the next
    // number, 2, with prefix and nOpen 1.
    EXPECT_EQ(stored(db(), kFlagA), (QStringList{u"1 甲表之二 0"_s, u"2 复件_甲表之二 1"_s}));
    EXPECT_EQ(list()->GetSelectedItems(), QList<int>{2});
    EXPECT_EQ(logNotes(14), QStringList{u"从"_s + db().GetName() + u"粘贴文档模板：复件_甲表之二"_s});

    // Two copied rows paste nothing.
    putRows(db().GetName(), {u"777 1"_s, u"777 2"_s});
    list()->OnPaste();
    EXPECT_EQ(stored(db(), kFlagA).size(), 2);

    // A template that may not be copied, and one never stored.
    const struct {
        const char16_t* key;
        const char16_t* message;
    } refusals[] = {
        {u"778 0", u"系统不能产生该种文档模扳的复件！"},
        {u"777 0", u"源文档模板尚未存在盘，无法粘帖！"},
        {u"799 0", u"源文档模板尚未存在盘，无法粘帖！"},
    };
    // 778 0 is stored, yet its template was registered as not copyable. 777 0 is a registered
    // entry without a stored template, and 799 0 is known nowhere; both get the message about the
    // missing source.
    for (const auto& r : refusals) {
        PromptScript prompts;
        putRows(db().GetName(), {QString::fromUtf16(r.key)});
        list()->OnPaste();
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(r.message)}) << QString::fromUtf16(r.key).toStdString();
    }
    // Once 799 is stored, the same key passes the check for a stored source and is refused for the
    // next reason: no registered template has that flag.
    store(db(), 799, 0, u"无主"_s, 0);
    PromptScript prompts;
    putRows(db().GetName(), {u"799 0"_s});
    list()->OnPaste();
    EXPECT_EQ(prompts.messages(), QStringList{u"系统不能接受该种文档模扳！"_s});
}

TEST_F(FormModuleTest, PasteFromAnotherYearFileKeepsTheNumberAndAsksBeforeReplacing)
{
    const QString other = makeYearFile(u"其他/2007.rwd"_s, 2007);
    {
        JetDb source;
        source.Open(other);
        // The number 1 exists in both files and 7 in this one alone; the row count 55 marks the
        // foreign print format.
        store(source, kFlagA, 1, u"外来表"_s, 0, 55);
        store(source, kFlagA, 7, u"外来副本"_s, 1);
    }
    store(db(), kFlagA, 1, u"本地表"_s, 0);
    putRows(other, {u"777 1"_s});
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        list()->OnPaste();
        EXPECT_EQ(prompts.messages(), QStringList{u"该文档模扳已存在，覆盖吗？"_s});
    }
    EXPECT_EQ(stored(db(), kFlagA), QStringList{u"1 本地表 0"_s});

    PromptScript prompts;
    prompts.answer(IDYES);
    // The clipboard is filled afresh before the second try, so this try does not depend on what
    // the first one left there.
    putRows(other, {u"777 1"_s});
    list()->OnPaste();
    // Replaced under its number, still a registered entry's template, one list row.
    EXPECT_EQ(stored(db(), kFlagA), QStringList{u"1 外来表 0"_s});
    // The foreign row count and a single formula row show that the old template was replaced as a
    // whole, not added to.
    EXPECT_EQ(pageRow(db(), kFlagA, 1), 55);
    EXPECT_EQ(count(db(), u"VkFormFormula"_s, kFlagA, 1), 1);

    // A number this file does not have: taken over as it is, without a prefix.
    putRows(other, {u"777 7"_s});
    list()->OnPaste();
    // Between files the number is kept: 7 is free here, so it stays 7 and no question is asked. A
    // paste within one file would have given the next number and the prefix.
    EXPECT_EQ(stored(db(), kFlagA).last(), u"7 外来副本 1"_s);
    // With nothing selected the fallback is row 0, whose name differs, so the check fails instead
    // of reading a missing row.
    EXPECT_EQ(list()->GetItemText(list()->GetSelectedItems().value(0, 0), 0), u"外来副本"_s);
}

// The exchange database of an import, built the way an export builds it.
class TemplateImportTest : public FormModuleTest {
protected:
    void makeSource(const QList<std::tuple<int, int, QString, int>>& templates)
    {
        // Each call makes a new database under a new number, exchange1, exchange2 and so on, and
        // drops the object of the one before.
        source = std::make_unique<JetDb>();
        source->Create(folders.path(u"exchange%1.rwdtmp"_s.arg(++made)));
        app.CreateSystemTables(*source);
        // The page row count is 60 plus the form number, so a template that is renumbered on
        // import can be traced: a 61 came from form 1.
        for (const auto& [flag, form, title, nOpen] : templates)
            store(*source, flag, form, title, nOpen, 60 + form);
    }
    std::unique_ptr<JetDb> source;
    int made = 0;
};

TEST_F(TemplateImportTest, MergeAsksPerKnownKeyAndNumbersCopiesAfterTheLastEntry)
{
    // No module registers flag 999. Its template is replaced without a question, unlike those of
    // the registered entries.
    store(db(), 999, 3, u"旧外模块"_s, 0);
    makeSource({{kFlagA, 0, u"甲表X"_s, 0},
                {kFlagA, 1, u"甲表二X"_s, 0},
                {kFlagA, 5, u"我的X"_s, 1},
                {kFlagB, 0, u"乙表X"_s, 0},
                {999, 3, u"外模块X"_s, 0}});
    PromptScript prompts;
    // Three answers serve five templates, because the copy 777 5 and the foreign 999 3 are not
    // asked about. Nothing is stored under 777 or 778 yet, so being a registered entry is enough
    // for the question.
    prompts.answer(IDYES).answer(IDNO).answer(IDCANCEL);
    EXPECT_TRUE(list()->ImportTemplates(*source));
    // The questions use the entry's name from the pane, 甲表, not the incoming title 甲表X.
    EXPECT_EQ(prompts.messages(), (QStringList{u"甲表\n\n　　已存在，覆盖吗？"_s, u"甲表二\n\n　　已存在，覆盖吗？"_s,
                                              u"乙表\n\n　　已存在，覆盖吗？"_s}));
    // Yes replaced 0 as a registered template; No made copy 2; 5 came under its key; Cancel
    // left 乙表 alone; the key of no entry replaced the one stored.
    EXPECT_EQ(stored(db(), kFlagA), (QStringList{u"0 甲表X 0"_s, u"2 甲表二X 1"_s, u"5 我的X 1"_s}));
    // 61 is 60 plus form 1, so copy 2 brought the print format of the template it was made from.
    EXPECT_EQ(pageRow(db(), kFlagA, 2), 61);
    EXPECT_TRUE(stored(db(), kFlagB).isEmpty());
    EXPECT_EQ(stored(db(), 999), QStringList{u"3 外模块X 0"_s});
    EXPECT_EQ(count(db(), u"VkFormFormula"_s, 999, 3), 1);
    // Three registered entries plus the copies 2 and 5.
    EXPECT_EQ(list()->GetItemCount(), 5);

    // Copies of one import into one template take consecutive numbers after its last entry.
    makeSource({{kFlagA, 0, u"甲表Y"_s, 0}, {kFlagA, 1, u"甲表二Y"_s, 0}, {kFlagB, 0, u"乙表Y"_s, 0}});
    PromptScript again;
    // The last entry of 777 is now 5, so refusing to replace forms 0 and 1 gives copies 6 and 7.
    // For 乙表 the same answer asks for a copy its template does not permit, hence one more message
    // after the three questions.
    again.answer(IDNO).answer(IDNO).answer(IDNO);
    EXPECT_TRUE(list()->ImportTemplates(*source));
    EXPECT_EQ(again.messages().last(), u"乙表\n\n　　系统不能产生该种文档模扳的复件！"_s);
    // Skipping three leaves out 0, 2 and 5 from the first import.
    EXPECT_EQ(stored(db(), kFlagA).mid(3), (QStringList{u"6 甲表Y 1"_s, u"7 甲表二Y 1"_s}));

    makeSource({});
    PromptScript empty;
    EXPECT_FALSE(list()->ImportTemplates(*source));
    EXPECT_EQ(empty.messages(), QStringList{u"没有可载入的文档结构！"_s});
}

TEST_F(FormModuleTest, ExportedFileImportsIntoAnotherFileOfTheSameYearOnly)
{
    store(db(), kFlagA, 0, u"甲表A"_s, 0);
    store(db(), kFlagA, 1, u"甲表二A"_s, 0);
    store(db(), kFlagA, 5, u"我的A"_s, 1);
    login(yearPath, u"101"_s);
    const QString file = folders.path(u"home/模板.rwdtempl"_s);
    // The exchange's temporary databases go to a folder of this test's own, where nothing else
    // makes any: each one made must be gone at the end.
    const QString temporary = folders.path(u"tmp"_s);
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    // The guard puts the variable back on every way out, including a failed ASSERT, so later tests
    // in the process do not inherit this folder. It is made after oldTemporary has been read.
    const auto restoreTemporary = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });
    // Confirms that Qt really takes its temporary path from the variable here; otherwise the
    // checks for leftovers would look at the wrong folder.
    ASSERT_EQ(QDir::tempPath(), temporary);
    const auto tempFolders = [&] {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };

    // Nothing stored among the selection: nothing to write.
    {
        // Row 3 is 乙表, the one entry without a stored template. The export then says so and makes
        // no file, even though a path was chosen.
        select({3});
        PromptScript prompts;
        prompts.answerFile(file);
        list()->OnExportTemplates();
        EXPECT_EQ(prompts.messages(), QStringList{u"没有卸出文档结构！"_s});
        EXPECT_FALSE(QFile::exists(file));
    }
    // With all four rows selected, 乙表 is passed over and the three stored templates are written.
    select({0, 1, 2, 3});
    {
        PromptScript prompts;
        prompts.answerFile(file);
        list()->OnExportTemplates();
        EXPECT_EQ(prompts.messages(), QStringList{u"已成功地将文档结构卸出到文件：%1！"_s.arg(file)});
    }
    ASSERT_TRUE(QFile::exists(file));
    CSysCsTab row;
    // The path of the export is remembered in the settings database, so it outlasts the year file.
    ASSERT_EQ(CSysCsTab(app.GetSettingsDatabasePtr()).Read(9009, 10, row), 1);
    EXPECT_EQ(row.CsVal, file);

    // A second file for 2007, with nothing stored in it; the export's year matches, so the import
    // is let through.
    login(makeYearFile(u"乙/2007.rwd"_s, 2007), u"101"_s);
    {
        PromptScript prompts;
        QStringList whileAsked;
        // The No is for form 0 and the Yes for form 1; form 5 belongs to no registered entry and
        // raises no question. The callback lists the temporary folder while the first question is
        // open, the moment at which the import must still have its source.
        prompts.answerFile(file).answer(IDNO, [&] { whileAsked = tempFolders(); }).answer(IDYES);
        list()->OnImportTemplates();
        EXPECT_EQ(prompts.messages().last(), u"已成功地从文件：%1中载入文档结构！"_s.arg(file));
        // The import reads through one temporary folder of its own, there while it asks.
        ASSERT_EQ(whileAsked.size(), 1) << whileAsked.join(u' ').toStdString();
        EXPECT_TRUE(whileAsked[0].startsWith(u"zelquin-templ-"_s)) << whileAsked[0].toStdString();
    }
    // 0 copied as 2 (No), 1 replaced (Yes), the copy 5 taken over under its own number.
    EXPECT_EQ(stored(db(), kFlagA), (QStringList{u"1 甲表二A 0"_s, u"2 甲表A 1"_s, u"5 我的A 1"_s}));

    // Another year's file is refused, with its reason.
    login(makeYearFile(u"丙/2008.rwd"_s, 2008), u"101"_s);
    {
        PromptScript prompts;
        prompts.answerFile(file);
        list()->OnImportTemplates();
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(u"2007年度"_s)) << prompts.messages()[0].toStdString();
    }
    EXPECT_TRUE(stored(db(), kFlagA).isEmpty());
    // Covers the empty export, the full one, the import that worked and the one that was refused:
    // none may leave a temporary folder behind.
    EXPECT_EQ(tempFolders(), QStringList());
}

// ---------------------------------------------------------------- the property sheet

class PropertySheetTest : public FormModuleTest {
protected:
    // The document of row 0 (甲表, flag 777, number 0) in its window; its defaults stored.
    CVkDoc* openFirst(int row = 0)
    {
        // Takes the first window of the area, so no other document may be open at the time. With
        // no window, value(0) gives null, the cast keeps it null and the result is null.
        select({row});
        modules[0]->OpenSelected();
        Settle();
        auto* frame = qobject_cast<CFormChildFrm*>(app.GetMainFrame()->GetMdiArea()->subWindowList().value(0));
        return frame ? frame->GetDocument() : nullptr;
    }
    // Runs the sheet of the selected row (properties only) with the handler.
    QStringList properties(int row, const std::function<void(CVkPublicSheet&)>& handler)
    {
        // The handler is queued before the sheet is shown and runs while it is up. It must end the
        // sheet itself, by an accepted OK or by Cancel. The cast relies on the property sheet
        // being the dialog that takes the queued step. Returned are the messages shown meanwhile.
        select({row});
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) { handler(static_cast<CVkPublicSheet&>(d)); });
        modules[0]->ShowSelectedProperties();
        return prompts.messages();
    }
    static void set(CVkDlg& d, int id, const QString& text) { d.GetDlgItemAs<QLineEdit>(id)->setText(text); }
    // The sheet of row 0's document in its window, set up but not run.
    void openSheet()
    {
        // If no document opens, sheet stays null, which is why the tests using it assert on it
        // first.
        doc = openFirst();
        if (!doc)
            return;
        sheet = std::make_unique<CVkPublicSheet>(doc, u"文档属性"_s);
        sheet->Create();
    }
    void TearDown() override
    {
        // The sheet was built on the document, so it has to go before the base class closes that
        // document.
        sheet.reset();
        FormModuleTest::TearDown();
    }
    CVkDoc* doc = nullptr;
    std::unique_ptr<CVkPublicSheet> sheet;
};

TEST_F(PropertySheetTest, OkChecksTitleRowsAndWritesOnlyWhatChanged)
{
    store(db(), kFlagA, 0, u"甲表"_s, 0);
    const QStringList storedBefore = stored(db(), kFlagA);
    // A copy stored behind the list's back shows whether the list was rebuilt.
    store(db(), kFlagA, 9, u"暗中副本"_s, 1);
    // Taken without a refresh, so copy 9 is not counted: the number stays the same until something
    // rebuilds the list and then grows by one.
    const int rowsBefore = list()->GetItemCount();

    QStringList messages = properties(0, [](CVkPublicSheet& s) {
        set(s, 1004, u"   "_s);
        s.SendCommand(IDOK);
        EXPECT_TRUE(s.isVisible());
        // The block lies in header row 2, so the row count of 1 entered below is too small for it.
        CFormTopWord w;
        w.Set(1, 2, 1, 2, u"深"_s);
        s.GetTemplate().m_topWords = {w};
        s.GetTabs()->setCurrentIndex(1);
        s.GetTabs()->setCurrentIndex(0);
        set(s, 1004, u"甲表"_s);
        set(s, 1005, u"1"_s);  // above the deepest block
        s.SendCommand(IDOK);
        EXPECT_TRUE(s.isVisible());
        s.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(messages, (QStringList{u"标题名称不能为空，返回修改。"_s, u"栏头行数不合适，返回修改。"_s}));

    // OK without a change: nothing written, the list not rebuilt.
    messages = properties(0, [](CVkPublicSheet& s) {
        // The sheet closes, but WasStored stays false: nothing differed from the template it was
        // opened with.
        s.SendCommand(IDOK);
        EXPECT_FALSE(s.WasStored());
    });
    EXPECT_EQ(stored(db(), kFlagA), storedBefore + QStringList{u"9 暗中副本 1"_s});
    EXPECT_EQ(list()->GetItemCount(), rowsBefore);

    // The title alone: the same number rewritten, the list rebuilt.
    properties(0, [](CVkPublicSheet& s) {
        set(s, 1004, u"甲表新"_s);
        s.SendCommand(IDOK);
    });
    // The title is rewritten under number 0 with nOpen still 0; the count below makes sure the old
    // row was replaced and not joined by a second.
    EXPECT_EQ(stored(db(), kFlagA).first(), u"0 甲表新 0"_s);
    EXPECT_EQ(ExecScalarLong(db(), u"SELECT Count(*) FROM VkFormList WHERE nFlag=777 AND nForm=0"_s), 1);
    // One row more than before is copy 9, now visible, which proves the rebuild. The edited entry
    // is still the selected one.
    EXPECT_EQ(list()->GetItemCount(), rowsBefore + 1);
    EXPECT_EQ(list()->GetSelectedItems(), QList<int>{0});
}

TEST_F(PropertySheetTest, RenumberingMovesPrintFormatAndSettingsOrNothing)
{
    store(db(), kFlagA, 5, u"我的副本"_s, 1, 47);
    JetDb& settings = *app.GetSettingsDatabasePtr();
    // The settings are kept in another database than the template, under flag and form number, so
    // a renumbering has to change both files.
    settings.Execute(u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(9000,777,'5','  0条件')"_s, dbFailOnError);
    login(yearPath, u"101"_s);
    const int copyRow = 2;
    ASSERT_EQ(list()->GetItemText(copyRow, 2), u"5"_s);

    // The number of a registered entry is taken even though it was never stored; a write that
    // fails leaves template, print format and settings as they were.
    QStringList messages = properties(copyRow, [](CVkPublicSheet& s) {
        // The number can be edited because the row is a copy. Number 1 belongs to the registered
        // 甲表二 and is refused; 7 is free, so the second OK gets as far as writing and fails there
        // on the formula that is too long.
        EXPECT_TRUE(s.GetDlgItem(1011)->isEnabled());
        set(s, 1011, u"1"_s);
        s.SendCommand(IDOK);
        EXPECT_TRUE(s.isVisible());
        set(s, 1011, u"7"_s);
        CFormFormula tooLong;
        tooLong.Set(0, 1010, 0, 0, QString(210, u'长'));  // hidden: the blocks stay complete
        s.GetTemplate().m_formulas << tooLong;
        s.SendCommand(IDOK);
        EXPECT_TRUE(s.isVisible());
        s.SendCommand(IDCANCEL);
    });
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], u"文档模板的序号已被使用，返回修改！"_s);
    // After both refusals the old number 5 still holds the template, its print format with 47 rows
    // and its settings row.
    EXPECT_EQ(stored(db(), kFlagA), QStringList{u"5 我的副本 1"_s});
    EXPECT_EQ(pageRow(db(), kFlagA, 5), 47);
    EXPECT_EQ(ExecScalarLong(settings, u"SELECT Count(*) FROM SysCsTab WHERE Cs=9000 AND CsN=777 AND CsNa='5'"_s), 1);

    properties(copyRow, [](CVkPublicSheet& s) {
        set(s, 1011, u"6"_s);
        s.SendCommand(IDOK);
    });
    EXPECT_EQ(stored(db(), kFlagA), QStringList{u"6 我的副本 1"_s});
    EXPECT_EQ(pageRow(db(), kFlagA, 6), 47);
    // Moved, not copied: the print format is found under 6 and no longer under 5.
    EXPECT_EQ(count(db(), u"VKPAGESET"_s, kFlagA, 5), 0);
    EXPECT_EQ(ExecScalarLong(settings, u"SELECT Count(*) FROM SysCsTab WHERE Cs=9000 AND CsN=777 AND CsNa='6'"_s), 1);
    EXPECT_EQ(list()->GetSelectedItems(), QList<int>{copyRow});
    EXPECT_EQ(list()->GetItemText(copyRow, 2), u"6"_s);
}

TEST_F(PropertySheetTest, HeaderBlockWarnings)
{
    openSheet();
    ASSERT_TRUE(sheet);
    CFormTemplate& form = sheet->GetTemplate();
    int shown = 0;
    // Counts the shown columns, those with a type of 100 or more. With nTopNum at 1 the header is
    // a grid of one row and that many cells, which the blocks must cover exactly once.
    for (const CFormFormula& f : form.m_formulas)
        shown += f.nType >= 100;
    form.nTopNum = 1;
    const auto block = [](int c1, int r1, int c2, int r2) {
        CFormTopWord w;
        w.Set(c1, r1, c2, r2, u"块"_s);
        return w;
    };
    // In turn: one block over the full width; one that stops a cell short; a full block with cell
    // (2,1) covered twice; and a block whose left column 3 lies right of its right column 2.
    const struct {
        QList<CFormTopWord> blocks;
        QString message;  // empty: consistent
    } cases[] = {
        {{block(1, 1, shown, 1)}, QString()},
        {{block(1, 1, shown - 1, 1)}, u"警告：栏头单元块未定义完备！ 存盘吗？"_s},
        {{block(1, 1, shown, 1), block(2, 1, 2, 1)}, u"警告：栏头单元格定义存在重复矩形块！！ 存盘吗？"_s},
        {{block(3, 1, 2, 1)}, u"警告：栏头单元格定义存在不合适的矩形块\n左上角(3,1)，右下角(2,1)！！\n存盘吗？"_s},
    };
    for (const auto& c : cases) {
        form.m_topWords = c.blocks;
        QString message;
        // The result is 1 for a consistent header and 0 when a warning has been put into message.
        EXPECT_EQ(sheet->CheckHeaderBlocks(message), c.message.isEmpty() ? 1 : 0);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(PropertySheetTest, EachPageTakesTheDocumentsDefaultsFromItsMenu)
{
    openSheet();
    ASSERT_TRUE(sheet);
    CFormTemplate& form = sheet->GetTemplate();
    // The expected state is built on a copy of the template by asking the document directly for
    // its defaults. Each group is emptied first, so nothing of the old content stays in it, and
    // the columns are filled before the blocks are made for them.
    CFormTemplate expected = form;
    expected.m_formulas.clear();
    doc->GetDefaultColumns(expected);
    expected.m_topWords.clear();
    doc->MakeDefaultHeaderBlocks(expected);
    expected.m_headNotes.clear();
    doc->GetDefaultNotes(expected);

    // Every group is damaged in the template itself, then the lists are refilled to show it. The
    // changed nFact tests that existing columns are reset too, not merely missing ones added.
    form.m_formulas.removeLast();
    form.m_formulas[0].nFact = 505;
    form.m_topWords.removeFirst();
    form.m_headNotes.removeFirst();
    sheet->GetColumnList()->Refill();
    sheet->GetBlockList()->Refill();
    sheet->GetNoteList()->Refill();
    for (CVkListCtrl* page : {static_cast<CVkListCtrl*>(sheet->GetColumnList()),
                              static_cast<CVkListCtrl*>(sheet->GetBlockList()),
                              static_cast<CVkListCtrl*>(sheet->GetNoteList())}) {
        const QList<QAction*> items = page->GetContextMenu()->actions();
        ASSERT_GE(items.size(), 2);
        EXPECT_EQ(items[1]->text(), u"取默认值(De&f)"_s);
        // The menu item is found by its place, the second, and checked by its text before it is
        // used.
        items[1]->trigger();
    }
    EXPECT_EQ(form.m_formulas, expected.m_formulas);
    EXPECT_EQ(form.m_topWords, expected.m_topWords);
    EXPECT_EQ(form.m_headNotes, expected.m_headNotes);
    EXPECT_EQ(sheet->GetColumnList()->GetItemCount(), expected.m_formulas.size());
    EXPECT_EQ(sheet->GetBlockList()->GetItemCount(), expected.m_topWords.size());
    EXPECT_EQ(sheet->GetNoteList()->GetItemCount(), expected.m_headNotes.size());
}

TEST_F(PropertySheetTest, PagesKeepBoundColumnsAndPasteWholeGroupsOnly)
{
    openSheet();
    ASSERT_TRUE(sheet);
    CFormTemplate& form = sheet->GetTemplate();
    CVkColumnList& columns = *sheet->GetColumnList();
    // The test document never shows column 7 (index 6): a refill corrects it, a tick is refused.
    form.m_formulas[6].nType = 107;
    // 107 is type 7 with the shown mark of 100 added. Refill takes the mark off again in the
    // template as well as in the list.
    columns.Refill();
    EXPECT_FALSE(columns.GetCheck(6));
    EXPECT_EQ(form.m_formulas[6].nType, 7);
    columns.GetView()->model()->setData(columns.GetView()->model()->index(6, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(columns.GetCheck(6));
    EXPECT_EQ(form.m_formulas[6].nType, 7);
    // A free column may be hidden by the operator.
    columns.GetView()->model()->setData(columns.GetView()->model()->index(7, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Index 7 is a free column: clearing its tick is accepted and leaves type 0.
    EXPECT_EQ(form.m_formulas[7].nType, 0);
    // Deleting the last (free) column selects the new last row; a bound one cannot go.
    const int count = columns.GetItemCount();
    columns.SelectRow(count - 1);
    columns.OnDelete();
    EXPECT_EQ(columns.GetItemCount(), count - 1);
    // With the last row, count - 1, gone, the new last row is count - 2.
    EXPECT_EQ(columns.GetSelectedItems(), QList<int>{count - 2});
    columns.SelectRow(0);
    EXPECT_FALSE(columns.IsCommandAllowed(VkCmd::Delete));

    // Blocks: three lines paste nothing; copied blocks paste doubled, which OK warns of.
    CVkHeaderBlockList& blocks = *sheet->GetBlockList();
    const qsizetype before = form.m_topWords.size();
    ASSERT_GT(before, 0);
    // A block takes two lines, its text and four numbers, so three lines do not make whole blocks
    // and not even the good first pair is taken. The next try has whole lines but an x among the
    // numbers.
    PutClipboardText(u"甲\n1,1,1,1\n乙\n"_s, 541);
    blocks.OnPaste();
    EXPECT_EQ(form.m_topWords.size(), before);
    PutClipboardText(u"甲\n1,1,x,1\n"_s, 541);
    blocks.OnPaste();
    EXPECT_EQ(form.m_topWords.size(), before);
    blocks.SelectAll();
    blocks.CopyToClipboard(false);
    blocks.OnPaste();
    // The pasted blocks cover the same cells as the originals. Paste itself does not object;
    // CheckHeaderBlocks reports the duplicates.
    EXPECT_EQ(form.m_topWords.size(), 2 * before);
    EXPECT_EQ(blocks.GetItemCount(), 2 * before);
    QString warning;
    EXPECT_EQ(sheet->CheckHeaderBlocks(warning), 0);
    EXPECT_EQ(warning, u"警告：栏头单元格定义存在重复矩形块！！ 存盘吗？"_s);

    // Fields: ten lines paste nothing, seven a field (a system one stays system).
    CVkHeadNoteList& notes = *sheet->GetNoteList();
    const qsizetype fields = form.m_headNotes.size();
    PutClipboardText(QString(u"x\n"_s).repeated(10), 542);
    notes.OnPaste();
    EXPECT_EQ(form.m_headNotes.size(), fields);
    // Seven lines make one field: two texts, then five numbers. The value 512 arrives in
    // nColPecent unchanged, while the list shows it as 12％.
    PutClipboardText(u"贴入\n内容\n1\n0\n512\n1\n1\n"_s, 542);
    notes.OnPaste();
    ASSERT_EQ(form.m_headNotes.size(), fields + 1);
    EXPECT_EQ(form.m_headNotes.last().bIsSystem, 1);
    EXPECT_EQ(form.m_headNotes.last().nColPecent, 512);
    EXPECT_EQ(notes.GetItemText(int(fields), 4), u"12％"_s);
    notes.SelectAll();
    notes.ClearSelection();
    // The new field is selected alone; being a system field, it may not be deleted by command.
    notes.SetItemSelected(int(fields), true);
    EXPECT_FALSE(notes.IsCommandAllowed(VkCmd::Delete));
}

} // namespace

// ---------------------------------------------------------------- another operator's hold

namespace {

const QString kBusy = u"数据文件“2007.rwd”正忙，请稍后再试！"_s;

// The template pane's commands and the property sheet's OK, met by another operator holding
// the year file alone: each says "数据文件正忙，请稍后再试！" with 重试 and 取消, never the
// engine's text, and 重试 once he has let go does the command's work.
TEST_F(PropertySheetTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    JetDb::SetDefaultBusyTimeout(150);
    // The default alone is not enough: the year file was opened in SetUp, before it changed, so
    // its connection is given the short wait itself.
    db().SetBusyTimeout(150);
    const QString file = folders.path(u"home/忙时模板.rwdtempl"_s);
    std::unique_ptr<OtherOperatorLock> held;
    // The assertion inside a lambda leaves only the lambda, so a failed hold is caught in the loop
    // by HasFatalFailure.
    const auto hold = [&] {
        held = std::make_unique<OtherOperatorLock>(yearPath, "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    };
    const auto has = [&](const QString& row) { return stored(db(), kFlagA).contains(row); };

    // The cases share one year file and build on each other: the first leaves templates 1 and 2,
    // the second deletes 2, the third pastes it again, the fourth adds 7. Their order therefore
    // matters. asked holds the answers to questions that come before the busy message.
    const struct {
        const char* name;
        std::function<void(PromptScript&)> run;  // prepares, then holds the file and gives the command
        std::function<bool()> done;
        std::vector<int> asked = {};
    } cases[] = {
        {"增加文档模板",
         [&](PromptScript&) {
             // Preparation such as storing, logging in and selecting comes before hold in each
             // case; once the file is held, the preparation itself would be shut out.
             store(db(), kFlagA, 1, u"甲表之二"_s, 0);
             select({0});
             hold();
             list()->SendCommand(ID_ADD_TEMPLATE);
         },
         [&] { return has(u"2 复件_甲表之二 1"_s); }},
        {"删除",
         [&](PromptScript&) {
             login(yearPath, u"101"_s);
             select({2});
             hold();
             list()->SendCommand(VkCmd::Delete);
         },
         [&] { return !has(u"2 复件_甲表之二 1"_s); },
         {IDYES}},
        {"粘贴",
         [&](PromptScript&) {
             // Number 2 was deleted by the case before, so the last entry is 1 and the paste makes
             // 2 again.
             putRows(db().GetName(), {u"777 1"_s});
             hold();
             list()->SendCommand(VkCmd::Paste);
         },
         [&] { return has(u"2 复件_甲表之二 1"_s); }},
        {"载入文档结构",
         [&](PromptScript& prompts) {
             store(db(), kFlagA, 7, u"我的表"_s, 1);
             login(yearPath, u"101"_s);
             // Row 3 is copy 7, after the two registered entries and copy 2.
             select({3});
             {
                 PromptScript exported;
                 exported.answerFile(file);
                 list()->OnExportTemplates();
                 ASSERT_TRUE(QFile::exists(file));
             }
             // Number 7 is deleted after its export, so the import can bring it back under its own
             // number without a question, and done can tell that it did.
             CFormTemplate::DeleteTemplate(kFlagA, 7, db());
             login(yearPath, u"101"_s);
             prompts.answerFile(file);
             hold();
             list()->SendCommand(ID_IMPORT_TEMPLATES);
         },
         [&] { return has(u"7 我的表 1"_s); }},
        {"文档属性: 确定",
         [&](PromptScript&) {
             store(db(), kFlagA, 0, u"甲表"_s, 0);
             select({0});
             VkModalScript sheet;
             sheet.then([&](CVkDlg& s) {
                 set(s, 1004, u"甲表改"_s);
                 // The file is held while the sheet is already up, so the sheet can be opened
                 // normally and the lock is met by OK.
                 hold();
                 s.SendCommand(IDOK);
                 // Ends the sheet if the OK did not go through, so a failing test does not stay
                 // inside the modal dialog.
                 if (s.isVisible())
                     s.SendCommand(IDCANCEL);
             });
             modules[0]->ShowSelectedProperties();
         },
         [&] { return has(u"0 甲表改 0"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        for (int answer : c.asked)
            prompts.answer(answer);
        // The lock is released from within the answer, just before the command tries again. The
        // answers to earlier questions are queued first, as answers are used in order.
        prompts.answer(IDRETRY, [&] { held.reset(); });
        c.run(prompts);
        if (HasFatalFailure())
            return;
        // An empty pointer proves that the retry was asked, since its callback is what lets go of
        // the file. The reset after it frees the file in any case, so one failure does not block
        // the next case.
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        held.reset();
        // The first message after the questions asked (a file chooser is no message).
        const QStringList messages = prompts.messages();
        // Deleting asks its own question first, so its busy message is at index 1; the other
        // commands have theirs at index 0.
        ASSERT_GT(messages.size(), qsizetype(c.asked.size()));
        EXPECT_TRUE(IsBusyMessage(messages[qsizetype(c.asked.size())], u"2007.rwd"_s))
            << messages[qsizetype(c.asked.size())].toStdString();
        const auto busy = std::find_if(prompts.shown().begin(), prompts.shown().end(),
                                       [](const PromptRecord& r) { return IsBusyMessage(r.text, u"2007.rwd"_s); });
        // Has to stop here when no busy message was recorded, as the iterator is used next.
        ASSERT_NE(busy, prompts.shown().end());
        EXPECT_EQ(busy->style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        // No queued answer may be left over: one remaining would mean that a question expected by
        // the case never came.
        EXPECT_EQ(prompts.pending(), 0);
        ExpectNoEngineText(prompts.messages());
        EXPECT_TRUE(c.done()) << "重试 did not do the command's work" << messages.join(u'|').toStdString();
        // The depth must be back at 0 after the refused attempt and the repeated one, so the next
        // case does not start inside a transaction.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

} // namespace
