/*
 * Drives a code-list dialog over a real database file and checks what its keys, commands and
 * clipboard do to the SUBT rows. SubjectListDlg gives CVkCodeListDlg the overrides it needs, all
 * of them working on m_pWorkDb, and adds helpers with which a test sets the level, selects codes
 * and reads the rows back. Codes form a tree through their text: 1002-02-01 lies below 1002-02,
 * which lies below 1002, and the empty level is the top. The fixture writes the same subjects and
 * one voucher line before each test, so expected lists can be written out in full. What would need
 * an operator is scripted beforehand: edits answers the add and modify dialog, PromptScript the
 * message boxes and VkModalScript the modal runs.
 */
#include "ListTestSupport.h"

#include "platform/Prompt.h"
#include "platform/db/JetQuote.h"
#include "support/JetFixture.h"
#include "ui/ListClipboard.h"
#include "ui/VkCodeListDlg.h"

#include <QFile>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <deque>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The subject list as a derived code-list dialog writes it: codes and names of SUBT, a code
// referenced when voucher lines use it.
class SubjectListDlg : public CVkCodeListDlg {
public:
    SubjectListDlg(JetDb* db, int mode) : CVkCodeListDlg(760, 1050, db, mode)
    {
        setWindowTitle(u"会计科目"_s);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&GetCodeList());
        layout->addWidget(MakeButton(IDCANCEL, u"关闭(&C)"_s));
        resize(400, 300);
    }

    // The code has to stay in column 0, because Rows and Selected read that column to tell which
    // subjects are shown.
    void SetupColumns() override { GetCodeList().InsertColumns({u"科目代码"_s, u"科目名称"_s}, {120, 200}); }
    void FillList() override
    {
        CVkCodeList& list = GetCodeList();
        // The list is refilled whenever the level or the data changes, so old rows go first;
        // otherwise the rows of two levels would stand together.
        list.DeleteAllItems();
        for (JetRecordset rs = m_pWorkDb->OpenRecordset(u"Select KNO, NA From SUBT Order By KNO"_s); !rs.isEOF();
             rs.moveNext()) {
            // The query returns the whole tree and this test keeps one level of it. At level 1002
            // the rows 1002-01 and 1002-02 stay, while 1002-02-01 is dropped because its parent is
            // 1002-02.
            if (GetParentCode(rs.getText(0)) == m_strLevelCode)
                list.AddRow({rs.getText(0), rs.getText(1)});
        }
    }
    // False stops the command. With an empty filter list everything passes, which is what the
    // tests that do not set it rely on.
    bool FilterCommand(int command) override { return !filtered.contains(command); }
    bool CodeExists(const QString& code) override
    {
        return count(*m_pWorkDb, u"Select Count(*) From SUBT Where KNO="_s + JetQuote(code)) > 0;
    }
    bool IsLowestLevel(const QString& code) override
    {
        // The empty code stands for the top level and is never lowest. Otherwise a code is lowest
        // when no row lies below it: 1002-01 is, 1002-02 is not because of 1002-02-01. An unknown
        // code has nothing below it either, so true does not prove that the code exists;
        // CodeExists answers that.
        return !code.isEmpty() && count(*m_pWorkDb, u"Select Count(*) From SUBT Where KNO Like "_s + Below(code)) == 0;
    }
    // Counts voucher lines with exactly this code; a line on 1002-01 does not make 1002
    // referenced.
    bool IsCodeReferenced(const QString& code) override
    {
        return count(*m_pWorkDb, u"Select Count(*) From P0 Where KNO="_s + JetQuote(code)) > 0;
    }
    // Takes the place of the add and modify dialog by using up one entry of edits per call. An
    // empty queue means the operator cancelled, and this is what ends the repeated adding after
    // Ctrl+N. For an existing code just the name is written, so a scripted change must repeat the
    // code it is applied to.
    bool EditItem(QString& code, bool isNew) override
    {
        if (edits.empty())
            return false;
        // The pair is copied, not bound by reference, because pop_front destroys the element on
        // the next line while both values are still needed below.
        const auto [newCode, name] = edits.front();
        edits.pop_front();
        if (isNew)
            m_pWorkDb->Execute(u"Insert Into SUBT(KNO,NA) Values("_s + JetQuote(newCode) + u","_s + JetQuote(name) + u")"_s,
                               dbFailOnError);
        else
            m_pWorkDb->Execute(u"Update SUBT Set NA="_s + JetQuote(name) + u" Where KNO="_s + JetQuote(code),
                               dbFailOnError);
        // The code goes back to the caller through the reference, so that a newly added subject is
        // known by the code under which it was stored.
        code = newCode;
        return true;
    }
    bool CanDelete(const QString& code) override
    {
        if (IsCodeReferenced(code)) {
            VkMessageBox(u"科目已被使用，不能删除："_s + code);
            return false;
        }
        return true;
    }
    // Removes the whole subtree. The code itself needs its own condition because the pattern from
    // Below does not match it.
    void DeleteItem(const QString& code) override
    {
        m_pWorkDb->Execute(u"Delete From SUBT Where KNO="_s + JetQuote(code) + u" Or KNO Like "_s + Below(code),
                           dbFailOnError);
    }
    // Copies the code and its subtree under the new code; a cut removes the old ones.
    bool PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut) override
    {
        // Recorded before any exit, so the list has one entry for each call, refused or not. Tests
        // use it both to count the calls and to see how the source was opened.
        sourcesReadOnly << source.IsReadOnly();
        JetRecordset rs = source.OpenRecordset(u"Select KNO, NA From SUBT Where KNO="_s + JetQuote(code)
                                               + u" Or KNO Like "_s + Below(code) + u" Order By KNO"_s);
        // Both refusals come before the transaction: a code the source does not have, and a target
        // code that is already taken. Nothing has been written at this point.
        if (rs.isEOF() || CodeExists(newCode))
            return false;
        // The subtree is written as a whole: commit is reached only when the inserts, and for a
        // cut the delete, have gone through without an error.
        JetTransaction transaction(*m_pWorkDb);
        // Each row keeps the part of its code behind the copied root and gets the new root in
        // front. Pasting 1002-02 as 1003-02 turns 1002-02-01 into 1003-02 plus -01, so 1003-02-01;
        // for the root itself the rest is empty.
        for (; !rs.isEOF(); rs.moveNext())
            m_pWorkDb->Execute(u"Insert Into SUBT(KNO,NA) Values("_s + JetQuote(newCode + rs.getText(0).mid(code.size()))
                                   + u","_s + JetQuote(rs.getText(1)) + u")"_s,
                               dbFailOnError);
        // DeleteItem works on m_pWorkDb, not on source, so cut may be set only when both are the
        // same database. It also has to follow the inserts, which read the rows it removes.
        if (cut)
            DeleteItem(code);
        transaction.commit();
        return true;
    }

    // Shows the level as back and forward would.
    void GoTo(const QString& level)
    {
        // The level is set directly and not through a command, so a test can start anywhere, even
        // at a level that has no codes yet.
        m_strLevelCode = level;
        FillList();
    }
    void Select(const QStringList& codes)
    {
        GetCodeList().ClearSelection();
        GetCodeList().SelectItemsByText(codes);
    }
    QStringList Rows()
    {
        QStringList rows;
        for (int r = 0; r < GetCodeList().GetItemCount(); ++r)
            rows << GetCodeList().GetItemText(r, 0);
        return rows;
    }
    QStringList Selected()
    {
        QStringList rows;
        for (int r : GetCodeList().GetSelectedItems())
            rows << GetCodeList().GetItemText(r, 0);
        return rows;
    }
    QWidget* Keys() { return GetCodeList().GetView(); }

    std::deque<std::pair<QString, QString>> edits;
    QList<int> filtered;
    QList<bool> sourcesReadOnly;

private:
    // The dash belongs to the pattern: for 1002 it gives 1002-*, which matches 1002-01 and
    // 1002-02-01 but neither 1002 itself nor a sibling such as 10021. The star is added after
    // JetLikeLiteral has run, so that call sees the code alone.
    static QString Below(const QString& code) { return JetQuote(JetLikeLiteral(code) + u"-*"_s); }
    static long count(JetDb& db, const QString& sql)
    {
        JetRecordset rs = db.OpenRecordset(sql);
        return rs.isEOF() ? 0 : rs.getLong(0);
    }
};

class CodeListTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        // The tests rely on the shape of this tree: 1002 has two children, 1002-02 has one of its
        // own, and 1001, 1003 and 2202 have none. The top level therefore shows 1001, 1002, 1003
        // and 2202 as rows 0 to 3.
        Subjects(db, {{"1001", "现金"}, {"1002", "银行存款"}, {"1002-01", "工行"}, {"1002-02", "建行"},
                      {"1002-02-01", "建行北京"}, {"1003", "存放中央银行款项"}, {"2202", "应付账款"}});
        // The one voucher line makes 1001 the single subject that is both lowest and referenced;
        // pasting below it and deleting it are refused for that reason.
        exec(u"Insert Into P0(T,CER,KNO,MY,MK) Values('20070105','0001','1001',100,'4')"_s);
        // The clipboard outlives a test, so a copy left by an earlier one could be pasted here or
        // be taken for this test's own.
        QApplication::clipboard()->clear();
    }
    static void Subjects(JetDb& target, std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        // The texts are put between the quotes as they are, without JetQuote, so the rows given
        // here must not contain an apostrophe.
        for (const auto& [code, name] : rows)
            target.Execute(u"Insert Into SUBT(KNO,NA) Values('%1','%2')"_s.arg(QString::fromUtf8(code), QString::fromUtf8(name)),
                           dbFailOnError);
    }
    // Another year file of the same account set.
    void MakeOtherYear(JetDb& other, const QString& name)
    {
        // The new file gets the same tables but no rows; the test adds the subjects it needs with
        // Subjects.
        other.Create(dir.file(name));
        for (const char* ddl : kLedgerTables)
            other.Execute(QString::fromUtf8(ddl), dbFailOnError);
    }
    QStringList Codes(JetDb& from) { return ColumnOf(from, u"Select KNO From SUBT Order By KNO"_s); }
    static QStringList ColumnOf(JetDb& from, const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = from.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    static void DoubleClickRow(SubjectListDlg& dlg, int row)
    {
        // visualRect gives viewport coordinates, and the item view takes its mouse events through
        // the viewport, so both events are sent there and not to the view.
        QTreeView* view = dlg.GetCodeList().GetDetailsView();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        const QPoint global = view->viewport()->mapToGlobal(at);
        // The press has to come first. Qt's item views remember the pressed index and handle a
        // double click on any other index as a plain press, so the second event alone would not
        // open the row.
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dbl);
    }
};

} // namespace

TEST_F(CodeListTest, CopiedCodesArePastedUnderTheCurrentLevel)
{
    PromptScript prompts;
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    // A start code without children is not entered: the dialog opens the level of its parent and
    // selects it there. The code has to be set before Create, which reads it.
    dlg.m_strLevelCode = u"1002-01"_s;
    dlg.Create();
    EXPECT_EQ(dlg.m_strLevelCode, u"1002"_s);
    EXPECT_EQ(dlg.Rows(), (QStringList{u"1002-01"_s, u"1002-02"_s}));
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002-01"_s});

    dlg.Select({u"1002-01"_s, u"1002-02"_s});
    PressKey(dlg.Keys(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard text is the word for copy joined to the database's file name, then one code
    // per line, each line ended by a newline. Later tests build this text by hand.
    EXPECT_EQ(ClipboardText(), u"复制"_s + db.GetName() + u"\n1002-01\n1002-02\n"_s);

    PressKey(dlg.Keys(), Qt::Key_Left);  // back to the top level, 1002 selected
    EXPECT_EQ(dlg.m_strLevelCode, QString());
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002"_s});
    dlg.Select({u"1003"_s});
    PressKey(dlg.Keys(), Qt::Key_Right);  // into 1003, which has no codes yet
    EXPECT_EQ(dlg.m_strLevelCode, u"1003"_s);
    EXPECT_TRUE(dlg.Rows().isEmpty());

    PressKey(dlg.Keys(), Qt::Key_V, Qt::ControlModifier);
    // The last part of each code is kept below the new level: 1002-01 becomes 1003-01 and 1002-02
    // becomes 1003-02. The latter brings its child along as 1003-02-01, which this level does not
    // show but the query below finds.
    EXPECT_EQ(dlg.Rows(), (QStringList{u"1003-01"_s, u"1003-02"_s}));
    EXPECT_EQ(dlg.Selected(), (QStringList{u"1003-01"_s, u"1003-02"_s}));
    EXPECT_EQ(ColumnOf(db, u"Select NA From SUBT Where KNO Like '1003-*' Order By KNO"_s),
              (QStringList{u"工行"_s, u"建行"_s, u"建行北京"_s}));
    EXPECT_TRUE(Codes(db).contains(u"1002-02-01"_s));  // a copy leaves the source

    // At the top level nothing stands in front of the last part, so 1002-01 becomes 01 and
    // 1002-02-01 becomes 02-01. The second paste also shows that a copy, unlike a cut, can be
    // pasted again.
    dlg.GoTo(QString());
    PressKey(dlg.Keys(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Codes(db).contains(u"01"_s));
    EXPECT_TRUE(Codes(db).contains(u"02-01"_s));
    EXPECT_TRUE(prompts.shown().empty());
    // PasteItem ran once per code: two codes in each of two pastes.
    EXPECT_EQ(dlg.sourcesReadOnly, (QList<bool>{false, false, false, false}));  // the list's own database
}

TEST_F(CodeListTest, ACutIsRefusedIntoItselfOrBelowItself)
{
    // The three targets are a code below the cut one, the cut code itself, and the level it
    // already stands on. In the first two the rows would be inserted below the code and then
    // removed again with its subtree; in the third the new code would equal the old one.
    const struct {
        QString level;    // where the cut is made
        QString code;
        QString target;   // where it is pasted
    } cases[] = {
        {QString(), u"1002"_s, u"1002-01"_s},
        {QString(), u"1002"_s, u"1002"_s},
        {u"1002"_s, u"1002-01"_s, u"1002"_s},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        const QStringList before = Codes(db);
        SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
        dlg.Create();
        dlg.GoTo(c.level);
        dlg.Select({c.code});
        PressKey(dlg.Keys(), Qt::Key_X, Qt::ControlModifier);
        dlg.GoTo(c.target);
        dlg.GetCodeList().SendCommand(VkCmd::Paste);
        EXPECT_EQ(prompts.messages(), QStringList{u"不能剪切："_s + c.code}) << c.target.toStdString();
        EXPECT_EQ(Codes(db), before);
        EXPECT_FALSE(ClipboardHasFormat(512));  // the cut was consumed
    }
}

TEST_F(CodeListTest, ACutMovesTheSubtreeAndIsPastedOnce)
{
    PromptScript prompts;
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    dlg.GoTo(u"1002"_s);
    dlg.Select({u"1002-02"_s});
    dlg.GetCodeList().SendCommand(VkCmd::Cut);
    dlg.GoTo(u"1003"_s);
    EXPECT_TRUE(dlg.GetCodeList().IsCommandEnabled(VkCmd::Paste));
    dlg.GetCodeList().SendCommand(VkCmd::Paste);
    // The child moved with its root, and 1002 itself stays with the one child it has left.
    EXPECT_EQ(Codes(db), (QStringList{u"1001"_s, u"1002"_s, u"1002-01"_s, u"1003"_s, u"1003-02"_s, u"1003-02-01"_s,
                                      u"2202"_s}));
    EXPECT_EQ(dlg.Selected(), QStringList{u"1003-02"_s});
    EXPECT_FALSE(dlg.GetCodeList().IsCommandEnabled(VkCmd::Paste));
    // The paste is sent although the command is now disabled, so the refusal has to hold in the
    // command itself and not just in the menu.
    dlg.GoTo(u"2202"_s);
    dlg.GetCodeList().SendCommand(VkCmd::Paste);
    EXPECT_FALSE(Codes(db).contains(u"2202-02"_s));
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(CodeListTest, CodesFromAnotherYearAreCopiedFromTheFileOpenedReadOnly)
{
    PromptScript prompts;
    JetDb other;
    MakeOtherYear(other, u"2006.rwd"_s);
    Subjects(other, {{"1002", "银行存款"}, {"1002-05", "农行"}, {"1002-05-01", "农行东城"}});

    SubjectListDlg previous(&other, CVkCodeListDlg::BrowseMode);
    previous.Create();
    previous.GoTo(u"1002"_s);
    previous.Select({u"1002-05"_s});
    // The cut is made in a dialog on the other year's file. As the clipboard names a file other
    // than the target's own, the paste opens it read-only and treats the cut as a copy.
    previous.GetCodeList().SendCommand(VkCmd::Cut);

    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    dlg.GoTo(u"1002"_s);
    dlg.GetCodeList().SendCommand(VkCmd::Paste);
    EXPECT_TRUE(Codes(db).contains(u"1002-05"_s));
    EXPECT_TRUE(Codes(db).contains(u"1002-05-01"_s));
    EXPECT_EQ(Codes(other), (QStringList{u"1002"_s, u"1002-05"_s, u"1002-05-01"_s}));  // copied, not moved
    EXPECT_EQ(dlg.sourcesReadOnly, QList<bool>{true});
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002-05"_s});
    EXPECT_TRUE(prompts.shown().empty());

    // A code that would break out of its quotes finds nothing and changes nothing.
    const QStringList before = Codes(db);
    // In PasteItem the whole line is compared as one quoted value, so no KNO equals it and the
    // recordset is empty at once.
    PutClipboardText(u"复制"_s + other.GetName() + u"\n1002-05' Or KNO Like '*\n"_s, 512);
    dlg.GetCodeList().SendCommand(VkCmd::Paste);
    EXPECT_EQ(Codes(db), before);
    EXPECT_EQ(Codes(other), (QStringList{u"1002"_s, u"1002-05"_s, u"1002-05-01"_s}));
}

TEST_F(CodeListTest, APasteReadsOnlyFromAnExistingYearFile)
{
    QFile text(dir.file(u"notes.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("1001\n");
    text.close();
    QFile fake(dir.file(u"2005.rwd"_s));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a database");
    fake.close();
    JetDb otherKind;
    otherKind.Create(dir.file(u"2004.mdb"_s));
    // Closed so that the paste finds a finished database on disk that the test no longer holds
    // open.
    otherKind.Close();

    const QString paths[] = {
        dir.file(u"missing/2003.rwd"_s),  // no such file
        dir.file(u"notes.txt"_s),         // not a year file
        dir.file(u"2004.mdb"_s),          // a database, but not a year file
        dir.file(u"2005.rwd"_s),          // named as one, but no database
        dir.path(),                       // a folder
    };
    for (const QString& path : paths) {
        PromptScript prompts;
        const QStringList before = Codes(db);
        SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
        dlg.Create();
        dlg.GoTo(u"1003"_s);
        PutClipboardText(u"复制"_s + path + u"\n1002-01\n"_s, 512);
        dlg.GetCodeList().SendCommand(VkCmd::Paste);
        EXPECT_EQ(prompts.messages(), QStringList{u"打开源数据库："_s + path + u" 失败！"_s});
        EXPECT_EQ(Codes(db), before);
        // PasteItem was not reached at all; the file is refused before any code is looked up.
        EXPECT_TRUE(dlg.sourcesReadOnly.isEmpty());
    }
}

TEST_F(CodeListTest, NothingIsPastedUnderAReferencedLowestLevelCode)
{
    PromptScript prompts;
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    dlg.GoTo(u"1002"_s);
    dlg.Select({u"1002-01"_s});
    dlg.GetCodeList().SendCommand(VkCmd::Copy);
    // 1001 has no children and a voucher line. A child would turn it into a parent code while the
    // line still refers to it. Both conditions are needed: 1003 is lowest as well, but
    // unreferenced, and accepts a paste.
    dlg.GoTo(u"1001"_s);
    dlg.GetCodeList().SendCommand(VkCmd::Paste);
    EXPECT_EQ(prompts.messages(), QStringList{u"该项为最低级且已被引用，不能在此粘贴！"_s});
    EXPECT_FALSE(Codes(db).contains(u"1001-01"_s));
}

TEST_F(CodeListTest, TheStartCodeDecidesTheFirstLevelInPickLowestMode)
{
    const struct {
        QString start;
        QString level;
        QStringList selected;
    } cases[] = {
        {u"1002"_s, u"1002"_s, {u"1002-01"_s}},        // has children: they are shown, the first row selected
        {u"1002-01"_s, u"1002"_s, {u"1002-01"_s}},     // lowest: its level with it selected
        {u"9999"_s, QString(), {u"1001"_s}},           // unknown: the top level
        {QString(), QString(), {u"1001"_s}},
    };
    for (const auto& c : cases) {
        SubjectListDlg dlg(&db, CVkCodeListDlg::PickLowestMode);
        dlg.m_strLevelCode = c.start;
        dlg.Create();
        EXPECT_EQ(dlg.m_strLevelCode, c.level) << c.start.toStdString();
        EXPECT_EQ(dlg.Selected(), c.selected) << c.start.toStdString();
    }
}

TEST_F(CodeListTest, OpeningARowEntersItsLevelOrPicksIt)
{
    {
        SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
        dlg.Create();
        // Shown so that the view is laid out and visualRect gives the row a real place to click.
        dlg.show();
        DoubleClickRow(dlg, 1);  // 1002
        EXPECT_EQ(dlg.m_strLevelCode, u"1002"_s);
        EXPECT_EQ(dlg.Selected(), QStringList{u"1002-01"_s});
    }
    const struct {
        int mode;
        int row;             // at the top level
        int result;
        QString picked;
    } cases[] = {
        {CVkCodeListDlg::PickAnyMode, 1, IDOK, u"1002"_s},
        {CVkCodeListDlg::PickLowestMode, 0, IDOK, u"1001"_s},
        {CVkCodeListDlg::PickLowestMode, 1, IDCANCEL, u"1002"_s},  // not lowest: goes into it, stays open
    };
    for (const auto& c : cases) {
        SubjectListDlg dlg(&db, c.mode);
        VkModalScript script;
        script.then([&c](CVkDlg& d) { DoubleClickRow(static_cast<SubjectListDlg&>(d), c.row); });
        // In the third case the double click only changes the level. The dialog is still open when
        // the step ends, and the script then cancels it, which gives IDCANCEL.
        EXPECT_EQ(dlg.DoModal(), c.result) << c.mode << " " << c.row;
        EXPECT_EQ(dlg.m_strLevelCode, c.picked);
    }

    // Enter is OK, and OK opens the selected row without closing in browse mode.
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    VkModalScript script;
    QString level;
    script.then([&level](CVkDlg& d) {
        auto& subjects = static_cast<SubjectListDlg&>(d);
        subjects.Select({u"1002"_s});
        PressKey(subjects.Keys(), Qt::Key_Return);
        level = subjects.m_strLevelCode;
    });
    dlg.DoModal();
    EXPECT_EQ(level, u"1002"_s);
    EXPECT_TRUE(script.shown().at(0).leftOpen);
}

TEST_F(CodeListTest, DeletingTheLastCodeOfALevelGoesBackToItsParent)
{
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    // This level holds a single code, so deleting it leaves the level empty.
    dlg.GoTo(u"1002-02"_s);
    dlg.Select({u"1002-02-01"_s});
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        PressKey(dlg.Keys(), Qt::Key_Delete);
        EXPECT_EQ(prompts.messages(), QStringList{u"真的要删除吗？"_s});
        EXPECT_EQ(prompts.shown().at(0).style, unsigned(MB_ICONQUESTION | MB_YESNO));
        EXPECT_TRUE(Codes(db).contains(u"1002-02-01"_s));
    }
    PromptScript prompts;
    prompts.answer(IDYES);
    PressKey(dlg.Keys(), Qt::Key_Delete);
    EXPECT_FALSE(Codes(db).contains(u"1002-02-01"_s));
    EXPECT_EQ(dlg.m_strLevelCode, u"1002"_s);
    // The dialog went up from 1002-02 to 1002 and selected the code whose level it left.
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002-02"_s});
}

TEST_F(CodeListTest, CodesTheDialogRefusesToDeleteStaySelected)
{
    PromptScript prompts;
    prompts.answer(IDYES);
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    dlg.Select({u"1001"_s, u"1003"_s});
    PressKey(dlg.Keys(), Qt::Key_Delete);
    // The question is asked once for the whole selection; the refusal follows for 1001 alone, and
    // 1003 is still deleted.
    EXPECT_EQ(prompts.messages(), (QStringList{u"真的要删除吗？"_s, u"科目已被使用，不能删除：1001"_s}));
    EXPECT_EQ(dlg.Rows(), (QStringList{u"1001"_s, u"1002"_s, u"2202"_s}));
    EXPECT_EQ(dlg.Selected(), QStringList{u"1001"_s});
}

TEST_F(CodeListTest, BackAndForwardNeedALevelAndOneRow)
{
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    PressKey(dlg.Keys(), Qt::Key_Left);
    EXPECT_EQ(dlg.m_strLevelCode, QString());
    EXPECT_FALSE(dlg.GetCodeList().IsCommandEnabled(VkCmd::MoveUp));
    // With two rows selected it is not clear which level to enter, so the right arrow does
    // nothing.
    dlg.Select({u"1002"_s, u"1003"_s});
    PressKey(dlg.Keys(), Qt::Key_Right);
    EXPECT_EQ(dlg.m_strLevelCode, QString());
    EXPECT_FALSE(dlg.GetCodeList().IsCommandEnabled(VkCmd::Modify));

    dlg.GetCodeList().UpdateMenuState();
    QStringList items;
    for (QAction* action : dlg.GetCodeList().GetContextMenu()->actions())
        items << (action->isSeparator() ? QString() : action->text());
    // Separators were collected as empty strings. The five entries from index 4 are a separator,
    // back, forward, another separator and cut.
    EXPECT_EQ(items.mid(4, 5),
              (QStringList{QString(), u"后退(&X)\t←"_s, u"前进(&I)\t→"_s, QString(), u"剪切(&T)\tCtrl+X"_s}));
}

TEST_F(CodeListTest, NewReopensTheAddDialogUntilCancelled)
{
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.Create();
    dlg.GoTo(u"1002"_s);
    // Two entries make three EditItem calls: two add a code, and the third finds the queue empty
    // and ends the loop. The code added last stays selected.
    dlg.edits = {{u"1002-03"_s, u"农行"_s}, {u"1002-04"_s, u"中行"_s}};
    PressKey(dlg.Keys(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dlg.Rows(), (QStringList{u"1002-01"_s, u"1002-02"_s, u"1002-03"_s, u"1002-04"_s}));
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002-04"_s});

    dlg.edits = {{u"1002-04"_s, u"中国银行"_s}};
    PressKey(dlg.Keys(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(ColumnOf(db, u"Select NA From SUBT Where KNO='1002-04'"_s), QStringList{u"中国银行"_s});
    EXPECT_EQ(dlg.Selected(), QStringList{u"1002-04"_s});
}

TEST_F(CodeListTest, TheDialogsFilterStopsCommands)
{
    SubjectListDlg dlg(&db, CVkCodeListDlg::BrowseMode);
    dlg.filtered = {VkCmd::Copy, VkCmd::MoveDown};
    dlg.Create();
    dlg.Select({u"1002"_s});
    PressKey(dlg.Keys(), Qt::Key_C, Qt::ControlModifier);
    // The handler is called directly as well, so the filter has to hold there and not just on the
    // way from the key.
    dlg.GetCodeList().OnCopy();
    EXPECT_FALSE(ClipboardHasFormat(512));
    PressKey(dlg.Keys(), Qt::Key_Right);
    EXPECT_EQ(dlg.m_strLevelCode, QString());
}
