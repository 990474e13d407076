/*
 * Gives the document tests a running application with a year file, an operation log and one
 * document template whose document answers from settable statics. DocViewTest::SetUp resets those
 * statics, registers the classes by name, creates and opens the year file and then builds the
 * template, through which open() makes a document with its window. The document's hooks and the
 * view write to one shared HookLog, so a test can compare the order of the calls. Tests set the
 * statics after SetUp and before the step that reads them, because SetUp puts the defaults back.
 */
#pragma once

#include "app/AppTestSupport.h"

#include "admin/VkLogDb.h"
#include "app/VkMainFrm.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDoc.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "support/WidgetEvents.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <memory>

using namespace Qt::StringLiterals;

// The hooks a test document was asked, in order.
inline QStringList& HookLog()
{
    // A static inside an inline function is one object for the whole program, so the document and
    // the view append to the same list that the tests read. It outlives a test and is emptied by
    // CTestDoc::Reset().
    static QStringList log;
    return log;
}

// A voucher-like test document: fixed, number, computed ("#c" ranges, "@NN", a "1:" pass),
// hidden and formula columns, head and tail fields; rows loaded when opened. Every hook it
// overrides is recorded and then runs the base.
class CTestDoc : public CVkDoc {
public:
    CTestDoc() { ++alive; }
    ~CTestDoc() override { --alive; }

    // Raised by the constructor and lowered by the destructor, so a test can tell whether closing
    // a window really deleted its document. Reset() leaves the count alone.
    static inline int alive = 0;
    // What the next document answers and loads.
    static inline bool acceptParams = false;
    // The hooks read these statics at the moment they run and copy nothing into the document, so a
    // change also reaches a document that is already open. A new static needs a line in Reset(),
    // or its value carries over into the next test.
    static inline bool acceptQuery = true;
    static inline bool modified = false;
    static inline bool readOnly = false;
    static inline bool saveSucceeds = true;
    static inline int saves = 0;
    static inline QList<QStringList> loadRows;
    static void Reset()
    {
        HookLog().clear();
        acceptParams = false;
        acceptQuery = true;
        modified = false;
        readOnly = false;
        saveSucceeds = true;
        saves = 0;
        // loadRows is empty until this line fills it. The first row has a number with a thousands
        // comma; the second ends in four blank cells.
        loadRows = {{u"工资"_s, u"1,234.5"_s, u"2"_s, u"x"_s, u""_s, u"9"_s, u"y(1)"_s},
                    {u"奖金"_s, u"10"_s, u"0.5"_s, u""_s, u""_s, u""_s, u""_s}};
    }

    void InitDocument() override { note(u"InitDocument"_s); CVkDoc::InitDocument(); }
    void OnInitDocument() override { note(u"OnInitDocument"_s); }
    void BuildGrid() override { note(u"BuildGrid"_s); CVkDoc::BuildGrid(); }
    void GetDefaultTitle(CFormTemplate& form) override
    {
        note(u"GetDefaultTitle"_s);
        form.sFna = u"测试凭证"_s;
        form.nTopNum = 2;
    }
    void GetDefaultColumns(CFormTemplate& form) override
    {
        note(u"GetDefaultColumns"_s);
        // Columns keep the order of these calls, and BindColumn tells the hidden one by its
        // position. Counted from 0, 隐藏 is the seventh call and has position 6, so a column added
        // before it means changing the number there.
        const auto add = [&form](int type, int fact, int less, int more, const QString& format) {
            CFormFormula f;
            f.Set(type, fact, less, more, format);
            form.m_formulas.append(f);
        };
        add(101, 2010, 0, 0, u"摘要/STRING/LEFT/0/0"_s);
        add(102, 1212, 0, 2, u"金额\\甲/NUMBER/RIGHT/10/0"_s);
        add(103, 1010, 0, 4, u"数量/NUMBER/RIGHT/10/0"_s);
        add(100, 1212, 0, 2, u"小计/NUMBER/RIGHT/12/0/#c2:3"_s);
        add(100, 1212, 0, 2, u"合计/NUMBER/RIGHT/12/0/@04*2"_s);
        add(100, 1212, 0, 2, u"复核/NUMBER/RIGHT/12/0/1:#c5:4"_s);
        add(107, 808, 0, 0, u"隐藏/STRING/LEFT/0/0"_s);
        add(100, 1010, 0, 0, u"公式/STRING/LEFT/1/0/y(1)"_s);
        // The base runs after the columns are appended, so it finds them in the form.
        CVkDoc::GetDefaultColumns(form);
    }
    void FixStoredColumns(CFormTemplate& form) override { note(u"FixStoredColumns"_s); CVkDoc::FixStoredColumns(form); }
    // Like IsReadOnly and IsDataModified, this hook writes nothing to HookLog, so an expected log
    // must not list it.
    int BindColumn(CFormTemplate&, int column) override
    {
        // The hidden column may never be shown; the others are the user's choice.
        return column == 6 ? 0 : 2;
    }
    void GetDefaultNotes(CFormTemplate& form) override
    {
        note(u"GetDefaultNotes"_s);
        CFormHeadNote n;
        n.Set(0, 0, 1062, 1, 1, u"日期"_s, u"日期："_s);
        form.m_headNotes.append(n);
        n.Set(0, 0, 1008, 1, 1, u"编号"_s, u"编号："_s);
        form.m_headNotes.append(n);
        n.Set(0, 1, 2000, 1, 0, u"单位"_s, u"测试单位"_s);
        form.m_headNotes.append(n);
        n.Set(1, 0, 1050, 0, 1, u"制单"_s, u"制单："_s);
        form.m_headNotes.append(n);
    }
    void OnTemplateReady(CFormTemplate&) override { note(u"OnTemplateReady"_s); }
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override
    {
        note(u"MakeDefaultHeaderBlocks"_s);
        CVkDoc::MakeDefaultHeaderBlocks(form);
    }
    void OnColumnsMapped(CFormTemplate&) override { note(u"OnColumnsMapped"_s); }
    bool IsReadOnly() override { return readOnly; }
    bool OpenWithParams(QStringList params) override
    {
        note(u"OpenWithParams "_s + params.join(u','));
        return acceptParams;
    }
    bool QueryBeforeLoad(bool bOpen) override
    {
        note(u"QueryBeforeLoad %1"_s.arg(bOpen));
        return acceptQuery;
    }
    bool OnNewDocument() override { note(u"OnNewDocument"_s); return CVkDoc::OnNewDocument(); }
    void OnNewFrame() override { note(u"OnNewFrame"_s); CVkDoc::OnNewFrame(); }
    void OnOpenFrame() override
    {
        note(u"OnOpenFrame"_s);
        for (const QStringList& cells : loadRows) {
            QStringList row;
            QString state;
            MakeEmptyRow(row, state);
            // Copies up to the shorter of the two lengths: surplus cells are ignored, and columns
            // without a cell keep what MakeEmptyRow put there.
            for (int i = 0; i < cells.size() && i < row.size(); ++i)
                row[i] = cells[i];
            // Row and state are appended together because both lists are indexed by the same row
            // number.
            m_rows.append(row);
            m_rowStates.append(state);
        }
    }
    void AppendEmptyRow() override { note(u"AppendEmptyRow"_s); CVkDoc::AppendEmptyRow(); }
    void EvalAllRows() override { note(u"EvalAllRows"_s); CVkDoc::EvalAllRows(); }
    int FormatNumberColumns() override { note(u"FormatNumberColumns"_s); return CVkDoc::FormatNumberColumns(); }
    bool IsDataModified(QString& prompt) override
    {
        prompt.clear();
        return modified;
    }
    // Stores nothing: it records the call and answers saveSucceeds. The counter stands for
    // attempts, so a refused save raises it too.
    bool SaveData(bool bSaveAs) override
    {
        note(u"SaveData %1"_s.arg(bSaveAs));
        ++saves;
        return saveSucceeds;
    }

private:
    static void note(const QString& hook) { HookLog() << hook; }
};

// A view that only shows the document's title.
class CTestView : public QLabel, public CVkDocViewHook {
public:
    CTestView(CVkDoc* doc, QWidget* parent) : QLabel(parent), m_doc(doc) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }
    // Turns the rows into the label's text, one line per row with the cells joined by " | ", so a
    // test can read what was loaded from text(). Later changes of the document do not reach the
    // text until this runs again.
    void OnInitialUpdate() override
    {
        HookLog() << u"OnInitialUpdate"_s;
        QString text;
        for (int r = 0; r < m_doc->GetRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m_doc->GetDataColumnCount(); ++c)
                cells << m_doc->GetCell(r, c);
            text += cells.join(u" | "_s) + u'\n';
        }
        setText(text);
    }
    bool IsChangedMarkSet() const override { return changed; }
    void SetChangedMark(bool on) override { changed = on; }
    CVkDoc* m_doc;
    bool changed = false;
};

constexpr int kTestResource = 9309;
// rows() writes this number out in its SQL, so the two must be changed together.
constexpr int kTestFlag = 777;

inline void RegisterTestClasses()
{
    // The template built in SetUp names its classes by these strings, so a renamed class must be
    // changed in both places.
    RegisterDocClass<CTestDoc>(u"CTestDoc"_s);
    RegisterViewClass(u"CTestView"_s, [](CVkDoc* doc, QWidget* parent) { return new CTestView(doc, parent); });
    CFormResource res;
    res.menus = {{u"凭证(&P)"_s, {{43450, u"审核"_s}, {0, {}}, {43451, u"记账"_s}}}};
    res.toolBar = {{ID_FILE_SAVE, u"保存"_s}, {0, {}}, {ID_FILE_CLOSE, u"关闭"_s}};
    res.accelerators = {{u"Ctrl+S"_s, ID_FILE_SAVE, {}}};
    RegisterFormResource(kTestResource, res);
}

// An application with its main frame, a year file with the system tables, operator 101 logged
// in and the operation log open; a document template of the test document.
class DocViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        CTestDoc::Reset();
        RegisterTestClasses();
        app.SetCommandLine({});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        const QString path = folders.path(u"示例/2007.rwd"_s);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // The inner block destroys this database object before the same file is opened below
            // as the year file.
            JetDb made;
            made.Create(path);
            app.CreateSystemTables(made);
            app.InsertSystemDefaults(made, 2007);
        }
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
        docTemplate = std::make_unique<CVkDocTemplate>(kTestResource, u"CTestDoc"_s, u"CFormChildFrm"_s,
                                                       u"CTestView"_s, kTestFlag, 1);
        docTemplate->AddEntry(0, u"测试凭证录入"_s, QString(), 0, u"0001"_s, 130, 0);
        Settle();
    }
    void TearDown() override
    {
        // Null when SetUp stopped before it had a main frame. subWindowList() returns its list by
        // value, so windows that go away as their documents close do not disturb the loop.
        if (frame)
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        Settle();
    }

    JetDb& db() { return app.GetYearFile().m_database; }
    const VkDocEntry& entry() const { return docTemplate->m_entries[0]; }
    CTestDoc* open(bool bOpen = true)
    {
        // The cast is unchecked and holds only while docTemplate names CTestDoc as its document
        // class.
        auto* doc = static_cast<CTestDoc*>(docTemplate->OpenEntry(entry(), bOpen, true, false));
        Settle();
        return doc;
    }
    // Log entries of this run's task as "code note".
    QStringList logEntries()
    {
        CVkLogEntryArray entries;
        CVkLogDb::ReadEntries(app.GetLogTaskPtr()->m_nTask, entries, *app.GetLogDatabasePtr());
        QStringList out;
        // Entries with a code below 12 are left out, so an expected list names only those from 12
        // up.
        for (const CVkLogEntry& e : entries)
            if (e.m_nCode >= 12)
                out << QString::number(e.m_nCode) + u' ' + e.m_strNote;
        return out;
    }
    long rows(const QString& table)
    {
        return ExecScalarLong(db(), u"SELECT Count(*) FROM "_s + table + u" WHERE nFlag=777"_s);
    }

    // Members are destroyed in reverse order: the template goes first, then the application, and
    // the folders holding the year file last. Keep this order when adding members.
    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
    std::unique_ptr<CVkDocTemplate> docTemplate;
};
