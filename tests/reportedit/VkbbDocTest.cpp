/*
 * Checks how a report document names itself, when it counts as modified and what it then asks, how
 * it is written out as text, and how its windows hide and restore the main frame's bars. The title
 * and prompt tests set the document's fields directly and need no window. The export tests write
 * into the fixture's folders and compare the bytes on disk. A PromptScript stands in for the user:
 * it gives the queued answers and records the messages shown, so an empty record proves that
 * nothing was asked.
 */
#include "reportedit/ReportEditFixture.h"

#include "app/VkTemplateBox.h"
#include "support/SmallDisk.h"

#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// With form 1 the names come from the number, the report's name and the sub-table number; with
// form 0 they come from the file paths, and the title is the file name alone. A number of -1 or an
// empty path marks a new report, which gets a fixed name.
TEST(VkbbDocTitle, PathNamesAndTitles)
{
    // A character outside the 16-bit range: two QChars, four bytes in GB18030. In its case "(1)"
    // and 22 letters make 25 bytes, and 4 more would end at 29, past the 28 that are kept, so the
    // cut falls before it. In the case above it 3 + 10 + 10 + 5 bytes give exactly 28, a Chinese
    // character counting as two.
    const QString wide = QString::fromUcs4(U"\U00020000");
    const struct {
        int form;
        std::int32_t nNo;
        bool subTable;
        QString name;
        QString subNo;
        QString filePath;
        QString subFilePath;
        QString pathName;
        QString title;
    } cases[] = {
        {1, 12, true, u"资产负债表"_s, u"1\\3"_s, {}, {}, u"(12)资产负债表\\1\\3"_s, u"(12)资产负债表\\1\\3"_s},
        {1, 12, false, u"资产负债表"_s, {}, {}, {}, u"(12)资产负债表"_s, u"(12)资产负债表"_s},
        {1, -1, false, u"资产负债表"_s, {}, {}, {}, u"新报表"_s, u"新报表"_s},
        // 40 bytes: the first 28 and "...".
        {1, 7, false, u"0123456789利润分配表0123456789"_s, {}, {}, {}, u"(7)0123456789利润分配表0123456789"_s,
         u"(7)0123456789利润分配表01234..."_s},
        // A four-byte character across byte 28 is left out whole.
        {1, 1, false, u"abcdefghijklmnopqrstuv"_s + wide + u"xyz"_s, {}, {}, {},
         u"(1)abcdefghijklmnopqrstuv"_s + wide + u"xyz"_s, u"(1)abcdefghijklmnopqrstuv..."_s},
        {0, -1, false, {}, {}, {}, {}, u"新报表文件"_s, u"新报表文件"_s},
        {0, -1, false, {}, {}, u"/data/利润表.QRX"_s, {}, u"/data/利润表.QRX"_s, u"利润表.QRX"_s},
        {0, -1, true, {}, {}, u"/data/利润表.QRX"_s, u"/data/利润表/1.QRS"_s, u"/data/利润表/1.QRS"_s, u"1.QRS"_s},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.nSaveForm = c.form;
        doc.nNo = c.nNo;
        doc.bSubTable = c.subTable;
        doc.bbData.sNa = c.name;
        doc.sSubNo = c.subNo;
        doc.sFilePath = c.filePath;
        doc.sSubFilePath = c.subFilePath;
        // The argument appears in no expected result: path and title must come from the fields set
        // above.
        doc.SetPathName(u"ignored"_s);
        EXPECT_EQ(doc.GetPathName(), c.pathName);
        EXPECT_EQ(doc.GetTitle(), c.title) << c.name.toStdString();
    }
}

// The test calls SetPathName just once, at the start, so the later titles show that the save form
// commands renew the title themselves. The first title also shows that a fresh document starts in
// the file form.
TEST(VkbbDocTitle, SwitchingTheSaveFormRetitles)
{
    CVkbbDoc doc;
    doc.SetPathName();
    EXPECT_EQ(doc.GetTitle(), u"新报表文件"_s);
    CCmdUI ui(ID_SAVE_FORM_DB);
    ASSERT_TRUE(doc.OnCmdMsg(ID_SAVE_FORM_DB, &ui));
    EXPECT_EQ(ui.m_nCheck, 0);
    doc.OnCmdMsg(ID_SAVE_FORM_DB, nullptr);
    EXPECT_EQ(doc.nSaveForm, 1);
    EXPECT_EQ(doc.GetTitle(), u"新报表"_s);
    ASSERT_TRUE(doc.OnCmdMsg(ID_SAVE_FORM_DB, &ui));
    EXPECT_EQ(ui.m_nCheck, 1);
    doc.OnCmdMsg(ID_SAVE_FORM_FILE, nullptr);
    EXPECT_EQ(doc.GetTitle(), u"新报表文件"_s);
}

// A report is modified when it is new, when its row and column log has an entry or when a change
// is counted. The prompt is picked in that order of weight: the case with both a log entry and a
// count asks about rows and columns, and names the main file alone although a sub-table is open.
TEST(VkbbDocModified, RuleAndPromptsByForm)
{
    const QString changed = u"\n\n    已被改变，存盘吗？"_s;
    const QString resized = u"\n\n    的行栏数已被改变，存盘吗？"_s;
    const struct {
        int form;
        bool isNew;
        bool structural;
        bool subTable;
        bool counted;
        QString prompt;  // "" not modified: no prompt
    } cases[] = {
        {1, true, false, false, false, u"新建报表存盘吗？"_s},
        {1, false, false, false, true, u"当前报表：\n\n  (5)损益表"_s + changed},
        {1, false, true, false, false, u"当前报表：\n\n  (5)损益表"_s + resized},
        {1, false, false, true, true, u"当前报表：\n\n  (5)损益表\\2\\1"_s + changed},
        {1, false, false, false, false, u""_s},
        {0, true, false, false, false, u"新建报表存盘吗？"_s},
        {0, false, false, false, true, u"当前报表：\n\n  /r/损益.QRX"_s + changed},
        {0, false, true, true, true, u"当前报表：\n\n  /r/损益.QRX"_s + resized},
        {0, false, false, true, true, u"当前报表：\n\n  /r/损益.QRX\n  /r/损益/1.QRS"_s + changed},
        {0, false, false, false, false, u""_s},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData.SetGridSize(2, 2);
        doc.bbData.sNa = u"损益表"_s;
        doc.nSaveForm = c.form;
        // Being new is not a flag: it is a number of -1 in form 1 and an empty file path in form
        // 0.
        doc.nNo = c.form == 1 && !c.isNew ? 5 : -1;
        doc.sFilePath = c.form == 0 && !c.isNew ? u"/r/损益.QRX"_s : QString();
        doc.sSubFilePath = u"/r/损益/1.QRS"_s;
        doc.bSubTable = c.subTable;
        doc.sSubNo = u"2\\1"_s;
        if (c.structural)
            doc.rowColLog.append({0, 1, 0, 1});
        if (c.counted)
            doc.nChange[8] = 1;
        EXPECT_EQ(doc.IsModified(), !c.prompt.isEmpty()) << c.prompt.toStdString();

        PromptScript script;
        // The answers are used up in order: the first SaveModified that asks gets Cancel, the
        // second gets No. An unmodified report asks nothing and returns true at once.
        script.answer(IDCANCEL).answer(IDNO);
        EXPECT_EQ(doc.SaveModified(), c.prompt.isEmpty());  // Cancel refuses closing
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(script.messages().isEmpty());
            continue;
        }
        EXPECT_TRUE(doc.SaveModified());  // No closes without saving
        ASSERT_EQ(script.messages().size(), 2);
        EXPECT_EQ(script.messages()[0], c.prompt);
        EXPECT_EQ(script.shown()[0].style & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
    }

    // Without rows or columns, or read-only, a report is never modified.
    CVkbbDoc empty;
    // The count alone would make a report modified; here there is no grid to save.
    empty.nChange[0] = 3;
    EXPECT_FALSE(empty.IsModified());
    // Writable, this report would count as modified, being in the file form without a path, so the
    // read-only flag is what decides.
    CVkbbDoc readOnly;
    readOnly.bbData.SetGridSize(1, 1);
    readOnly.bReadOnly = 1;
    EXPECT_FALSE(readOnly.IsModified());
    for (int id : {ID_FILE_SAVE_REPORT, ID_FILE_SAVE_AS_REPORT, ID_FILE_SAVE_REPORT_TEXT}) {
        CCmdUI ui(id);
        // OnCmdMsg still returns true: the command is recognised but shown disabled.
        ASSERT_TRUE(readOnly.OnCmdMsg(id, &ui));
        EXPECT_FALSE(ui.m_bEnabled) << id;
        ASSERT_TRUE(empty.OnCmdMsg(id, &ui));
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
}

// A cell's text is split into layers by kSep. The first layer is the parent's text; where that is
// blank once its format codes are gone, a sub-table's export takes the layer after the third
// separator instead, with its spaces kept, as in " 7 ".
TEST_F(ReportEditTest, TextExportOfASubTable)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(3, 2);
    doc.bbData.sNa = u"资产表"_s;
    doc.bbData.sTabNa = u"一月"_s;
    doc.bSubTable = 1;
    doc.sSubNo = u"1\\2"_s;
    const QString bold = kEsc + u"B"_s;
    doc.bbData.arCell = {
        bold + u"项目"_s + kSep + u"f"_s + kSep + kSep + u"x"_s,  // parent text: codes go, layer 3 is ignored
        u" "_s + kSep + kSep + kSep + u"12.5"_s,                  // blank parent: the sub-table text
        u""_s,
        u"现金"_s,
        bold + kSep + kSep + kSep + u" 7 "_s,                     // codes alone are blank; taken as stored
        u"€"_s,
    };
    // The sub-table number "1\\2" becomes "1-2" and is joined with the table's name in brackets.
    // The folder does not exist yet, so asking for the name must not depend on it.
    const QString name = doc.GetTextFileName(folders.path(u"out"_s));
    EXPECT_EQ(QFileInfo(name).fileName(), u"资产表(1-2一月).TXT"_s);
    EXPECT_EQ(QFileInfo(doc.GetTextFileName()).absolutePath(), QDir::homePath());

    QDir().mkpath(folders.path(u"out"_s));
    PromptScript script;
    ASSERT_TRUE(doc.WriteTextFile(name));
    // Cells are parted by tabs with none after the last, rows end in CR LF, and an empty cell
    // still keeps its place: the first row ends in a tab because its third cell is empty.
    const QByteArray expected = ToGb18030(u"项目\t12.5\t\r\n现金\t 7 \t€\r\n"_s);
    EXPECT_EQ(ReadBytes(name), expected);

    // A parent table's name; an unnamed report.
    doc.bSubTable = 0;
    EXPECT_EQ(QFileInfo(doc.GetTextFileName()).fileName(), u"资产表.TXT"_s);
    doc.bbData.sNa.clear();
    EXPECT_EQ(QFileInfo(doc.GetTextFileName()).fileName(), u"××表.TXT"_s);

    // A folder that cannot be written: the reason is shown.
    const QString missing = folders.path(u"none/x.TXT"_s);
    EXPECT_FALSE(doc.WriteTextFile(missing));
    // The script has been recording since before the successful export, so one message also shows
    // that the success was silent.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0], u"不能写入文件：\n\n"_s + missing + u"\n\n原因：文件或文件夹不存在"_s);
    EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_FALSE(QFile::exists(missing));

    // A full disk: the file and the reason, and the older file kept as it was.
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 256 * 1024, mount);
        const QString older = disk.Put(u"资产表.TXT"_s, "an older export");
        disk.Fill(0);
        // A script of its own, so that the messages of the earlier failure and of the other round
        // are not counted.
        PromptScript full;
        EXPECT_FALSE(doc.WriteTextFile(older));
        disk.Unfill();
        EXPECT_EQ(full.messages(), QStringList{u"不能写入文件：\n\n"_s + older + u"\n\n原因：磁盘已满\n原有的文件没有改变。"_s});
        EXPECT_EQ(ReadBytes(older), QByteArray("an older export"));
    }
}

// The name proposed for the text export is one file in the folder offered, never a hidden one,
// whatever the report's or the sub-table's name holds.
TEST_F(ReportEditTest, TheProposedTextFileNameStaysInItsFolderAndIsNotHidden)
{
    // A slash becomes "-", while a backslash or line break in the report's name becomes "_". Dots
    // are replaced at the start of the name, so "../" turns into "__-"; those in a table's name
    // stay, since they stand inside the brackets and cannot hide the file.
    const struct {
        const char16_t* report;
        bool subTable;
        const char16_t* table;
        const char16_t* expected;
    } cases[] = {
        {u"../逃逸", false, u"", u"__-逃逸.TXT"},
        {u".x", false, u"", u"_x.TXT"},
        {u"..", false, u"", u"__.TXT"},
        {u"资产\\负债", false, u"", u"资产_负债.TXT"},
        {u"资产/负债", false, u"", u"资产-负债.TXT"},
        {u"行\n名", false, u"", u"行_名.TXT"},
        {u".隐", true, u"../一月", u"_隐(1-2..-一月).TXT"},
    };
    const QString folder = folders.path(u"out"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.report).toStdString());
        CVkbbDoc doc;
        doc.bbData.sNa = QString::fromUtf16(c.report);
        doc.bbData.sTabNa = QString::fromUtf16(c.table);
        doc.bSubTable = c.subTable ? 1 : 0;
        doc.sSubNo = u"1\\2"_s;
        const QString path = doc.GetTextFileName(folder);
        // A separator left in the name would show up here as a different folder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf16(c.expected));
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(u'.'));
    }
}

// The chosen name has no extension, and the command must add ".TXT" before writing.
TEST_F(ReportEditTest, TheCommandExportsToTheChosenFile)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(1, 1);
    doc.bbData.arCell = {u"甲"_s};
    const QString path = folders.path(u"导出"_s);
    PromptScript script;
    script.answerFile(path);
    doc.OnCmdMsg(ID_FILE_SAVE_REPORT_TEXT, nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].filter, u"文本文档(*.TXT;*.XLS)|*.TXT;*.XLS||"_s);
    EXPECT_EQ(ReadBytes(path + u".TXT"_s), ToGb18030(u"甲\r\n"_s));
}

TEST_F(ReportEditTest, ReportWindowsHideTheMainBarsUntilTheLastCloses)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    Settle();
    ASSERT_FALSE(frame->GetToolBar()->isHidden());
    ASSERT_TRUE(IsTemplateBoxVisible());
    // Shown on purpose, so that finding it hidden later means something. Unlike the other bars, it
    // is expected to stay hidden after the last report closes.
    frame->ShowControlBar(frame->GetInfoBox(), true);

    CBbDataType* module = dynamic_cast<CBbDataType*>(FindDataType(3));
    ASSERT_NE(module, nullptr);
    // The second argument picks the save form: the report opened with 1 carries the title of a new
    // form 1 report.
    QObject* first = module->OpenReport(QString(), 0, -1, QString(), false);
    QObject* second = module->OpenReport(QString(), 1, -1, QString(), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Settle();
    EXPECT_EQ(reportTemplate()->GetDocuments().size(), 2);
    EXPECT_EQ(static_cast<CVkbbDoc*>(second)->GetTitle(), u"新报表"_s);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
    const auto barsHidden = [frame] {
        return frame->GetToolBar()->isHidden() && frame->statusBar()->isHidden() && !IsTemplateBoxVisible()
               && frame->GetInfoBox()->isHidden();
    };
    EXPECT_TRUE(barsHidden());

    // A new report without rows closes without asking.
    PromptScript script;
    static_cast<CVkbbDoc*>(first)->GetFrame()->close();
    Settle();
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(barsHidden());

    static_cast<CVkbbDoc*>(second)->GetFrame()->close();
    Settle();
    EXPECT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(frame->GetToolBar()->isHidden());
    EXPECT_FALSE(frame->statusBar()->isHidden());
    EXPECT_TRUE(IsTemplateBoxVisible());
    EXPECT_TRUE(frame->GetInfoBox()->isHidden());
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(reportTemplate()->GetDocuments().isEmpty());
}

} // namespace
