/*
 * Opens, changes and saves reports and sub-tables through the report template, both as files and
 * as records in the year's database, and compares what is stored afterwards. Most tests follow one
 * path: write a starting report, open it as a CVkbbDoc, change its data, save it and read the
 * store again. Prompts and dialogs are answered by scripts, which must be set up before the call
 * that raises them. A structural change has two parts that belong together, the new grid size and
 * an entry in rowColLog, from which the save brings the sub-tables into step. Further tests cover
 * passwords, a full disk, a busy database and the status bar.
 */
#include "reportedit/ReportEditFixture.h"

#include "report/VkbbPasswordDlg.h"
#include "report/ReportTreeSupport.h"
#include "report/VkbbSaveDlg.h"
#include "reportedit/VkbbView.h"
#include "support/KeyPress.h"
#include "support/OtherOperatorLock.h"
#include "support/SmallDisk.h"
#include "ui/VkEdit.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A sub-table file of columns x rows whose cells are "<prefix><row>.<column>".
void WriteSubTable(const QString& path, int columns, int rows, const QString& prefix)
{
    // The grid must be sized first, since CellIndex and the cell array depend on it.
    CVkbbData data;
    data.SetGridSize(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            data.arCell[data.CellIndex(c, r)] = prefix + QStringLiteral("%1.%2").arg(r).arg(c);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
    // and fails at its own checks.
    ASSERT_TRUE(data.SaveFile(path));
}

CVkbbData LoadedFile(const QString& path)
{
    CVkbbData data;
    // ASSERT cannot be used in a function that returns a value, so a failed load is only recorded
    // and the caller gets the data as the load left it.
    EXPECT_TRUE(data.LoadFile(path)) << path.toStdString();
    return data;
}

// Opens reports in either form and closes them, and builds the parent report with its four
// sub-table files that several tests start from.
class ReportOpenSaveTest : public ReportEditTest {
protected:
    CVkbbDoc* open(const QString& path, bool readOnly = false)
    {
        // Form 0 is the file form: the path names the report and the number is -1. Form 1, used by
        // openDb, leaves the path empty and goes by number and sub-table number, where -1 stands
        // for a new report.
        return reportTemplate()->OpenReport(path, 0, -1, QString(), readOnly, false);
    }
    CVkbbDoc* openDb(std::int32_t number, const QString& subNo = QString(), bool readOnly = false)
    {
        return reportTemplate()->OpenReport(QString(), 1, number, subNo, readOnly, false);
    }
    static void close(CVkbbDoc* doc)
    {
        if (doc) {
            // deleteLater only takes effect once the event loop runs, hence the Settle after it.
            // Null is accepted, so a test may close whatever it has.
            doc->GetFrame()->deleteLater();
            Settle();
        }
    }
    // The document's window shown at 800 x 600, its pane holding the keys.
    static CVkbbView* shown(CVkbbDoc* doc)
    {
        CVkbbChildFrm* frame = doc->GetFrame();
        frame->resize(800, 600);
        frame->show();
        Settle();
        // The frame may have no active view, and then null is returned, so callers check the
        // result before sending keys.
        CVkbbView* view = frame->GetActiveView();
        if (view)
            view->setFocus();
        return view;
    }
    // A parent report file 5 x 10 whose cells are "p<row>.<column>", and its sub-table files:
    // one beside it, two in its folder and one a level below.
    QString makeReportWithSubTables(QStringList& subFiles)
    {
        // Only row 0 gets texts; the other rows stay empty. Sub-table texts are therefore refused
        // in row 0 and accepted from row 1 down, and the tests use both.
        QStringList cells;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c)
                cells << (r == 0 ? QStringLiteral("p%1.%2").arg(r).arg(c) : QString());
        const QString report = writeReport(u"损益.QRX"_s, 5, 10, cells);
        // The tests rely on this order: the index is also the number in each file's cell texts, so
        // a cell "s1:2.1" comes from 损益/1.QRS, row 2, column 1. One name has its extension in
        // small letters.
        subFiles = {folders.path(u"损益.QRS"_s), folders.path(u"损益/1.QRS"_s), folders.path(u"损益/2.qrs"_s),
                    folders.path(u"损益/1/1.QRS"_s)};
        for (int i = 0; i < subFiles.size(); ++i)
            WriteSubTable(subFiles[i], 5, 10, QStringLiteral("s%1:").arg(i));
        return report;
    }
};

TEST_F(ReportOpenSaveTest, ASubTableFileRoundTrip)
{
    QStringList subFiles;
    const QString report = makeReportWithSubTables(subFiles);
    // Opening the sub-table's file opens the report it belongs to, with the sub-table's texts
    // merged in as layer 3. That is why sFilePath is the parent's path while the title names the
    // sub-table.
    CVkbbDoc* doc = open(subFiles[1]);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->sFilePath, report);
    EXPECT_EQ(doc->bSubTable, 1);
    EXPECT_EQ(doc->nLayer, 3);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"1.QRS"_s);
    // Row 0 has parent texts: the sub-table's texts there are not taken; below they are layer 3.
    EXPECT_EQ(CVkbbDoc::GetPlainLayer(doc->bbData.GetCell(1, 0), 3), u""_s);
    EXPECT_EQ(CVkbbDoc::GetPlainLayer(doc->bbData.GetCell(1, 2), 3), u"s1:2.1"_s);
    EXPECT_EQ(doc->GetDisplayText(1, 2, false, false), u"s1:2.1"_s);

    doc->SetCellText(1, 2, u"99"_s);
    // The record holds kind 0 for a single cell, column 1, row 2, layer 3, text position 0 and the
    // text before the change.
    doc->RecordUndo(CBbUndoRec{0, 1, 2, 3, 0, u"s1:2.1"_s}, false, true, true);
    ASSERT_TRUE(doc->IsModified());
    PromptScript prompts;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    EXPECT_FALSE(doc->IsModified());

    // The sub-table file holds its own texts only; the report file none of them.
    const CVkbbData sub = LoadedFile(subFiles[1]);
    EXPECT_EQ(sub.GetCell(1, 2), u"99"_s);
    // The file had "s1:0.1" here. The parent text kept it out when the files were merged, so the
    // save writes the cell empty.
    EXPECT_EQ(sub.GetCell(1, 0), u""_s);
    EXPECT_EQ(sub.GetCell(4, 9), u"s1:9.4"_s);
    const CVkbbData parent = LoadedFile(report);
    // The parent's file must not take in layer 3, or the sub-table's text would be stored in two
    // places.
    EXPECT_EQ(CVkbbDoc::GetPlainLayer(parent.GetCell(1, 2), 3), u""_s);
    EXPECT_EQ(parent.GetCell(1, 0), u"p0.1"_s);
    close(doc);
}

TEST_F(ReportOpenSaveTest, SizeMismatchMergesTheCommonAreaOnly)
{
    const QString report = writeReport(u"大表.QRX"_s, 10, 20, {});
    const QString subFile = folders.path(u"大表/1.QRS"_s);
    WriteSubTable(subFile, 8, 25, u"v"_s);
    {
        PromptScript prompts;
        // Declining the size question gives up the open, so no document comes back.
        prompts.answer(IDNO);
        EXPECT_EQ(open(subFile), nullptr);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages()[0], report + u":10栏,20行\n"_s + subFile
                                             + u":8栏,25行\n\n该表和母表的栏、行数目不相等,打开吗?"_s);
    }
    PromptScript prompts;
    prompts.answer(IDYES);
    CVkbbDoc* doc = open(subFile);
    ASSERT_NE(doc, nullptr);
    // The report is 10 x 20 and the sub-table 8 x 25. Columns 8 and 9 get nothing, and the
    // sub-table's rows 20 to 24 have no place in the report, which leaves 8 * 20 = 160 cells with
    // text.
    int withText = 0;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 10; ++c)
            if (!CVkbbDoc::GetPlainLayer(doc->bbData.GetCell(c, r), 3).isEmpty()) {
                ++withText;
                EXPECT_TRUE(c < 8) << c << "," << r;
            }
    EXPECT_EQ(withText, 8 * 20);
    // The last cell both tables have, so the merge reaches the very corner of the common area.
    EXPECT_EQ(CVkbbDoc::GetPlainLayer(doc->bbData.GetCell(7, 19), 3), u"v19.7"_s);
    close(doc);
}

TEST_F(ReportOpenSaveTest, PathsThatCannotOpenAndAMissingReportFile)
{
    const struct {
        QString path;
        QString message;
    } refused[] = {
        {folders.path(u"孤儿/1.QRS"_s), u"\n\n无母表文件!"_s},
        {folders.path(u"报表.TXT"_s), u"\n\n该文件名无效!"_s},
    };
    for (const auto& r : refused) {
        PromptScript prompts;
        EXPECT_EQ(open(r.path), nullptr);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages()[0], r.path + r.message);
    }
    // A refused open must not leave a half-made document in the template's list.
    EXPECT_TRUE(reportTemplate()->GetDocuments().isEmpty());

    // A report file still to be written: an empty report under that path, not modified; saving
    // asks for the name.
    const QString missing = folders.path(u"新.QRX"_s);
    CVkbbDoc* doc = open(missing);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->sFilePath, missing);
    EXPECT_EQ(doc->GetTitle(), u"新.QRX"_s);
    EXPECT_FALSE(doc->IsModified());
    doc->bbData.SetGridSize(2, 2);
    PromptScript prompts;
    // The name is given without an extension, and the save adds .QRX to it. The document then goes
    // on under the new path.
    prompts.answerFile(folders.path(u"另存"_s));
    ASSERT_TRUE(doc->DoFileSave());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].filter, u"Zelquin报表文件(*.QRX)|*.QRX||"_s);
    EXPECT_EQ(doc->sFilePath, folders.path(u"另存.QRX"_s));
    EXPECT_EQ(LoadedFile(doc->sFilePath).nColNum, 2);
    close(doc);
}

TEST_F(ReportOpenSaveTest, StructuralFileSaveInsertsRowsInEverySubTable)
{
    QStringList subFiles;
    const QString report = makeReportWithSubTables(subFiles);
    CVkbbDoc* doc = open(report);
    ASSERT_NE(doc, nullptr);
    // Two rows inserted at row 3 (the report's own rows below it are empty), and the log.
    doc->bbData.SetGridSize(5, 12);
    // The entry reads: at column 0 and row 3, no columns and two rows more. The save replays it on
    // each sub-table, so it must agree with the grid size set above, 10 + 2 = 12 rows.
    doc->rowColLog.append({0, 3, 0, 2});
    ASSERT_TRUE(doc->IsModified());

    PromptScript prompts;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    // The log is emptied by a successful save; if it stayed, the next save would insert the same
    // rows again.
    EXPECT_TRUE(doc->rowColLog.isEmpty());
    EXPECT_FALSE(doc->IsModified());
    for (int i = 0; i < subFiles.size(); ++i) {
        const CVkbbData sub = LoadedFile(subFiles[i]);
        EXPECT_EQ(sub.nRowNum, 12) << i;
        EXPECT_EQ(sub.nColNum, 5) << i;
        // With five columns, indexes 15 to 24 are rows 3 and 4, the two inserted rows, which must
        // be empty.
        for (int k = 15; k < 25; ++k)
            EXPECT_EQ(sub.arCell.value(k), u""_s) << i << " " << k;
        const QString prefix = QStringLiteral("s%1:").arg(i);
        // Row 2 lies above the insertion and stays where it was, while the old last row 9 is found
        // at row 11.
        EXPECT_EQ(sub.GetCell(4, 2), prefix + u"2.4"_s);
        EXPECT_EQ(sub.GetCell(0, 5), prefix + u"3.0"_s);  // the old row 3, two rows down
        EXPECT_EQ(sub.GetCell(4, 11), prefix + u"9.4"_s);
    }
    EXPECT_EQ(LoadedFile(report).nRowNum, 12);
    close(doc);
}

TEST_F(ReportOpenSaveTest, ADamagedSubTableFileStopsTheWholeStructuralSave)
{
    QStringList subFiles;
    const QString report = makeReportWithSubTables(subFiles);
    // The damaged file is the third of the four, so files ahead of it in the list are readable.
    // They too must stay unwritten, which needs every sub-table read before the first one is
    // stored.
    QFile damaged(subFiles[2]);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a sub-table");
    damaged.close();
    // The bytes of the sub-tables and of the report are kept, since comparing only the loaded
    // cells could miss a file that was written again.
    QMap<QString, QByteArray> before;
    for (const QString& file : subFiles + QStringList{report})
        before[file] = ReadBytes(file);

    CVkbbDoc* doc = open(report);
    ASSERT_NE(doc, nullptr);
    doc->bbData.SetGridSize(5, 12);
    doc->rowColLog.append({0, 3, 0, 2});
    PromptScript prompts;
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_FALSE(prompts.messages().isEmpty());
    EXPECT_TRUE(prompts.messages().last().endsWith(u"\n\n无法读出该表的数据！"_s))
        << prompts.messages().join(u'|').toStdString();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(ReadBytes(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(doc->IsModified());
    // The log entry stays after the failure, so a later save still knows which rows to insert.
    EXPECT_EQ(doc->rowColLog.size(), 1);
    close(doc);
}

TEST_F(ReportOpenSaveTest, RowColumnLogErrorCodes)
{
    // One change is replayed on a table of 5 x 10 for a report of 5 x 12. Deleting two columns at
    // column 4 would need 4 + 2 = 6 columns and gives -4. One row more makes 11, not 12, and gives
    // -5, while two rows at row 3 fit and give 0.
    const struct {
        CBbRowColChange change;
        int code;
        const char16_t* text;
    } cases[] = {
        {{4, 0, -2, 0}, -4, u"\n\n删除区域过大，修改失败！"},      // two columns at column 4 of 5
        {{6, 0, 1, 0}, -3, u"\n\n行、栏起始坐标不合理，修改失败！"},  // beyond the columns
        {{-1, 0, 1, 0}, -3, u"\n\n行、栏起始坐标不合理，修改失败！"},
        {{5, 10, -1, -1}, -3, u"\n\n行、栏起始坐标不合理，修改失败！"}, // a deletion at the far corner
        {{0, 0, -1, 3}, -2, u"\n\n行栏增减数目不合理，修改失败！"},     // counts of both signs
        {{0, 0, 0, 1}, -5, u"\n\n该表和母表的栏、行数目不相等，修改失败！"},
        {{0, 3, 0, 2}, 0, u""},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData.SetGridSize(5, 12);
        doc.rowColLog = {c.change};
        CVkbbData other;
        other.SetGridSize(5, 10);
        // No case expects 99, so a call that leaves the code unset is noticed.
        int code = 99;
        PromptScript prompts;
        EXPECT_EQ(doc.ApplyRowColLog(u"表"_s, other, &code), c.code == 0);
        EXPECT_EQ(code, c.code) << c.change.nCol << " " << c.change.nRow;
        if (c.code == 0) {
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(other.nRowNum, 12);
        } else {
            ASSERT_EQ(prompts.messages().size(), 1);
            // The first argument is used only as the name at the head of the message here.
            EXPECT_EQ(prompts.messages()[0], u"表"_s + QString::fromUtf16(c.text));
        }
    }
}

TEST_F(ReportOpenSaveTest, StructuralDatabaseSaveIsAllOrNothing)
{
    CVkbbData stored;
    stored.SetGridSize(5, 10);
    stored.sNa = u"资产表"_s;
    ASSERT_TRUE(stored.SaveToDb(8, QString(), false, db()));
    // One sub-table directly under the report and one a level below it, so the save has to reach
    // nested numbers as well.
    for (const QString& sub : {u"1"_s, u"1\\1"_s}) {
        CVkbbData table = stored;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c)
                table.arCell[table.CellIndex(c, r)] = sub + QStringLiteral(":%1.%2").arg(r).arg(c);
        ASSERT_TRUE(table.SaveSubTableToDb(8, sub, true, db()));
    }
    // The table counts columns and rows from 1, the grid from 0, hence the + 1. A cell without a
    // stored row reads as an empty string, because value(0) of an empty list does.
    const auto cell = [this](const QString& sub, int c, int r) {
        return column(u"Select sValue From bbInfo6 Where nNo=8 And sSubNo=? And nx=? And ny=?"_s,
                      {sub, std::int64_t(c + 1), std::int64_t(r + 1)})
            .value(0);
    };

    CVkbbDoc* doc = openDb(8);
    ASSERT_NE(doc, nullptr);
    doc->bbData.SetGridSize(5, 12);
    doc->rowColLog.append({0, 3, 0, 2});

    // A cell too long for its column refuses the report's save: the sub-tables stay as they were.
    doc->bbData.arCell[0] = QString(300, u'x');
    PromptScript prompts;
    EXPECT_FALSE(doc->DoFileSave());
    // Row 3 of the sub-table still has its own text, so the rows inserted there were undone or
    // never written when the report itself was refused.
    EXPECT_EQ(cell(u"1"_s, 0, 3), u"1:3.0"_s);
    EXPECT_EQ(count(u"Select nRowNum From bbInfo Where nNo=8"_s), 10);
    EXPECT_TRUE(doc->IsModified());

    // With the long text gone the same document is saved again. The log entry survived the
    // refusal, and the rows are now inserted exactly once.
    doc->bbData.arCell[0].clear();
    ASSERT_TRUE(doc->DoFileSave());
    for (const QString& sub : {u"1"_s, u"1\\1"_s}) {
        EXPECT_EQ(cell(sub, 0, 2), sub + u":2.0"_s);
        // Row 3 is the first inserted row and has no text; the old row 3 is found two rows down.
        EXPECT_EQ(cell(sub, 0, 3), QString());
        EXPECT_EQ(cell(sub, 0, 5), sub + u":3.0"_s);
        EXPECT_EQ(cell(sub, 4, 11), sub + u":9.4"_s);
    }
    EXPECT_EQ(count(u"Select nRowNum From bbInfo Where nNo=8"_s), 12);
    EXPECT_FALSE(doc->IsModified());
    close(doc);
}

// A report saved into the year on a disk without room: the message names the year file and
// the full disk and says the stored report was kept; it is as it was. (The year of the
// fixture lies on the ordinary disk: the full disk is injected at the engine's writes.)
TEST_F(ReportOpenSaveTest, AReportSavedIntoTheYearOnAFullDiskNamesTheFileAndKeepsTheReport)
{
    CVkbbData stored;
    stored.SetGridSize(5, 10);
    stored.sNa = u"资产表"_s;
    stored.arCell[stored.CellIndex(1, 1)] = u"原有"_s;
    ASSERT_TRUE(stored.SaveToDb(8, QString(), false, db()));
    // Ordering by column and row makes the two lists comparable cell by cell, whatever order the
    // engine stores them in.
    const QStringList before = column(u"Select sValue From bbInfo6 Where nNo=8 Order By nx,ny"_s, JetValues{});
    CVkbbDoc* doc = openDb(8);
    ASSERT_NE(doc, nullptr);
    doc->SetCellText(1, 1, u"新的"_s);
    // A single-cell record for column 1, row 1, layer 0 with the old text, after which the
    // document counts as modified.
    doc->RecordUndo(CBbUndoRec{0, 1, 1, 0, 0, u"原有"_s}, false, true, true);
    ASSERT_TRUE(doc->IsModified());
    {
        SmallDisk disk(folders.path(u"injected"_s), 256 * 1024, false);
        disk.Fill(0);
        PromptScript prompts;
        EXPECT_FALSE(doc->DoFileSave());
        // The room is given back before the stored cells are read again, so the check after it is
        // about what the failed save left behind.
        disk.Unfill();
        EXPECT_EQ(prompts.messages(), QStringList{u"磁盘已满，无法写入数据文件“"_s + db().GetName()
                                                  + u"”！\n报表没有保存，数据文件中原有的报表没有改变。"_s});
    }
    EXPECT_EQ(column(u"Select sValue From bbInfo6 Where nNo=8 Order By nx,ny"_s, JetValues{}), before);
    // The change is still unsaved and must stay marked so, or closing the window could lose it.
    EXPECT_TRUE(doc->IsModified());
    close(doc);
}

// Saving a stored sub-table while another operator reads, writes or holds the year file: the
// window is painted while the save waits, the waiting box with 取消 shows, then the busy message
// with 重试 (not only 确定), and 重试 once he is done stores the changed cell.
TEST_F(ReportOpenSaveTest, ASubTableSaveBehindAnotherOperatorOffersRetry)
{
    CVkbbData stored;
    stored.SetGridSize(3, 3);
    stored.sNa = u"资产表"_s;
    ASSERT_TRUE(stored.SaveToDb(8, QString(), false, db()));
    ASSERT_TRUE(stored.SaveSubTableToDb(8, u"1"_s, true, db()));
    // The same two numbers, 800 and 100, go to ExpectOneWaitThenTheBusyMessage below and must be
    // changed together.
    const BusyWaitTimings timings(800, 100, &db());
    // A window of the program on the screen, which must keep being painted.
    QWidget shown;
    shown.resize(300, 200);
    shown.show();
    QCoreApplication::processEvents();
    int value = 0;
    // The three ways another connection can hold the file: a reader, a writer that still lets
    // others read, and one that shuts out everybody.
    for (const char* lock : {"SHARED", "IMMEDIATE", "EXCLUSIVE"}) {
        SCOPED_TRACE(lock);
        CVkbbDoc* doc = openDb(8, u"1"_s);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->bSubTable, 1);
        // Each round types another number, 100, 200 and 300, so a value left by an earlier round
        // cannot pass for this round's save.
        const QString typed = QString::number(++value * 100);
        doc->SetCellText(1, 1, typed);
        doc->RecordUndo(CBbUndoRec{0, 1, 1, 3, 0, QString()}, false, true, true);
        // The lock is taken only after the document is open, so it is the save that meets it. It
        // is held by pointer so that the answer to the prompt can release it.
        auto other = std::make_unique<OtherOperatorLock>(db().GetName(), lock);
        ASSERT_TRUE(other->held());
        BusyWaitWatch watch;
        PromptScript prompts;
        // The other operator lets go while the message is still up, so the retry that follows
        // finds the file free.
        prompts.answer(IDRETRY, [&] {
            watch.asked();
            other.reset();
        });
        watch.start(&shown);
        EXPECT_TRUE(doc->DoFileSave());
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], db().GetName())) << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        ExpectOneWaitThenTheBusyMessage(watch, 800, 100);
        EXPECT_FALSE(doc->IsModified());
        // nx and ny count from 1, so this is the cell (1, 1) that was typed.
        EXPECT_EQ(column(u"Select sValue From bbInfo6 Where nNo=8 And sSubNo='1' And nx=2 And ny=2"_s).value(0), typed);
        close(doc);
    }
}

TEST_F(ReportOpenSaveTest, ASecondWindowBlocksAStructuralSaveAndIsNamed)
{
    QStringList subFiles;
    const QString report = makeReportWithSubTables(subFiles);
    CVkbbDoc* first = open(report);
    // This window shows one of the report's sub-tables and is read-only. It blocks the save all
    // the same, since its data would no longer fit the file once rows are inserted.
    CVkbbDoc* second = open(subFiles[1], true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->bbData.SetGridSize(5, 12);
    first->rowColLog.append({0, 3, 0, 2});
    const QByteArray before = ReadBytes(subFiles[1]);
    PromptScript prompts;
    EXPECT_FALSE(first->DoFileSave());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0], u"    请关闭下列已打开的报表后，\n才可以将当前的报表存盘！\n\n    "_s + subFiles[1]);
    // The refusal comes before anything is written.
    EXPECT_EQ(ReadBytes(subFiles[1]), before);
    close(second);
    close(first);
}

TEST_F(ReportOpenSaveTest, SavingUnderANewNumberRefusesOneTheCatalogueHolds)
{
    AddReport(db(), 3, u"已有"_s);
    // The number -1 opens a new report that has no number yet, so saving it asks for one.
    CVkbbDoc* doc = openDb(-1);
    ASSERT_NE(doc, nullptr);
    doc->bbData.SetGridSize(2, 2);
    doc->bbData.arCell[0] = u"新表"_s;
    VkModalScript dialogs;
    // Makes the answer to one showing of the save dialog: number in control 1045, name in 1046,
    // then OK. Both values are captured by copy because the answer runs later, inside DoFileSave.
    const auto saveAs = [](int number, const QString& name) {
        return [number, name](CVkDlg& dialog) {
            dialog.GetDlgItemAs<CVkEdit>(1045)->setText(QString::number(number));
            dialog.GetDlgItemAs<CVkEdit>(1046)->setText(name);
            dialog.SendCommand(IDOK);
        };
    };
    // Number 3 is taken, so the first OK brings a message and the dialog is needed a second time,
    // where 4 is accepted. DoFileSave succeeds in that one call.
    dialogs.then(saveAs(3, u"重号"_s)).then(saveAs(4, u"新表"_s));
    PromptScript prompts;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(prompts.messages(), QStringList({u"该报表已存在！"_s}));
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(doc->nNo, 4);
    EXPECT_EQ(doc->GetTitle(), u"(4)新表"_s);
    // The report that held number 3 keeps its name; the refused attempt did not write over it.
    EXPECT_EQ(column(u"Select sNa From bbInfo Where nNo=3"_s), QStringList({u"已有"_s}));
    EXPECT_EQ(column(u"Select sNa From bbInfo7 Where nNo=4 And sSubNo=''"_s), QStringList({u"新表"_s}));
    EXPECT_FALSE(doc->IsModified());
    close(doc);
}

// The reporting number typed in 保存母表 is what the catalogue keeps, also after the report is
// opened again, changed and saved.
TEST_F(ReportOpenSaveTest, TheReportingNumberTypedWhenSavingIsKept)
{
    CVkbbDoc* doc = openDb(-1);
    ASSERT_NE(doc, nullptr);
    doc->bbData.SetGridSize(2, 2);
    doc->bbData.arCell[0] = u"月末资产表"_s;
    VkModalScript dialogs;
    dialogs.then([](CVkDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"保存母表"_s);
        dialog.GetDlgItemAs<CVkEdit>(1045)->setText(u"1"_s);
        dialog.GetDlgItemAs<CVkEdit>(1046)->setText(u"月末资产表"_s);
        // Control 1047 takes the reporting number, which is a text of its own and not the report's
        // number, although both are 1 here.
        dialog.GetDlgItemAs<CVkEdit>(1047)->setText(u"1"_s);
        dialog.SendCommand(IDOK);
    });
    ASSERT_TRUE(doc->DoFileSave());
    // The value is read without trailing blanks, so padding in the stored text does not matter.
    const QString reportingNumber = u"Select rtrim(srptNo) From bbInfo7 Where nNo=1 And sSubNo=''"_s;
    EXPECT_EQ(column(reportingNumber), QStringList{u"1"_s});
    close(doc);

    doc = openDb(1);
    ASSERT_NE(doc, nullptr);
    // The number must be loaded with the report: the next save writes the whole record again, and
    // a number not read would be stored empty.
    EXPECT_EQ(doc->bbData.srptNo, u"1"_s);
    doc->bbData.sNa = u"月末资产负债表"_s;
    doc->bbData.arCell[1] = u"改"_s;
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(column(reportingNumber), QStringList{u"1"_s});
    EXPECT_EQ(column(u"Select rtrim(sNa) From bbInfo7 Where nNo=1 And sSubNo=''"_s), QStringList{u"月末资产负债表"_s});
    close(doc);

    // A new report saved with its first sub-table: both numbers typed in 新增母、子表 are kept.
    doc = openDb(-1);
    ASSERT_NE(doc, nullptr);
    // Marked as a sub-table, a new report has neither a parent number nor a sub-table number, so
    // the save asks for both in one dialog.
    doc->bSubTable = 1;
    doc->bbData.SetGridSize(2, 2);
    VkModalScript both;
    both.then([](CVkDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"新增母、子表"_s);
        // Controls 1045 to 1047 belong to the parent report and 1048 to 1050 to the sub-table,
        // each time number, name and reporting number. The numbers 7 and 71 differ so that a
        // mix-up would show.
        dialog.GetDlgItemAs<CVkEdit>(1045)->setText(u"2"_s);
        dialog.GetDlgItemAs<CVkEdit>(1046)->setText(u"利润表"_s);
        dialog.GetDlgItemAs<CVkEdit>(1047)->setText(u"7"_s);
        dialog.GetDlgItemAs<CVkEdit>(1048)->setText(u"1"_s);
        dialog.GetDlgItemAs<CVkEdit>(1049)->setText(u"一月"_s);
        dialog.GetDlgItemAs<CVkEdit>(1050)->setText(u"71"_s);
        dialog.SendCommand(IDOK);
    });
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(column(u"Select rtrim(srptNo) From bbInfo7 Where nNo=2 And sSubNo=''"_s), QStringList{u"7"_s});
    EXPECT_EQ(column(u"Select rtrim(srptNo) From bbInfo7 Where nNo=2 And sSubNo='1'"_s), QStringList{u"71"_s});
    close(doc);
}

TEST_F(ReportOpenSaveTest, PasswordsByFormAndReadOnlyChoice)
{
    enum Outcome { Writable, ReadOnly, Refused };
    // Each row is one open. With W1 and R1 set and a writable open, cancelling the first dialog
    // brings the read-only question; IDYES then asks for R1, and the report opens read-only. When
    // read-only is asked for from the start, the modify password is not asked for at all.
    const struct {
        QString modify;
        QString read;
        bool askReadOnly;
        QStringList typed;    // answers to the password dialogs, in order ("" cancels)
        int answerQuestion;   // to "你想以只读方式打开此报表吗？", 0 when not asked
        QStringList expected; // the passwords asked for
        Outcome outcome;
    } cases[] = {
        {u"W1"_s, {}, false, {u"W1"_s}, 0, {u"W1"_s}, Writable},
        {u"W1"_s, {}, false, {u""_s}, IDYES, {u"W1"_s}, ReadOnly},
        {u"W1"_s, {}, false, {u""_s}, IDNO, {u"W1"_s}, Refused},
        {u"W1"_s, {}, true, {}, 0, {}, ReadOnly},
        {u"W1"_s, u"R1"_s, false, {u""_s, u"R1"_s}, IDYES, {u"W1"_s, u"R1"_s}, ReadOnly},
        {u"W1"_s, u"R1"_s, true, {u"R1"_s}, 0, {u"R1"_s}, ReadOnly},
        {u"W1"_s, u"R1"_s, true, {u""_s}, 0, {u"R1"_s}, Refused},
        {{}, u"R1"_s, false, {u"R1"_s}, 0, {u"R1"_s}, Writable},  // a read-only password alone guards writing
        {{}, u"R1"_s, true, {u"R1"_s}, 0, {u"R1"_s}, ReadOnly},
        {{}, {}, false, {}, 0, {}, Writable},
        {{}, {}, true, {}, 0, {}, ReadOnly},
    };
    int number = 20;
    for (int form : {0, 1}) {
        for (const auto& c : cases) {
            // Counted up before each case and not reset between the forms, so the 22 opens use the
            // numbers 21 to 42 and no case meets another's report.
            ++number;
            QString path;
            if (form == 0) {
                path = writeReport(QStringLiteral("%1.QRX").arg(number), 2, 2, {}, c.modify, c.read);
            } else {
                CVkbbData data;
                data.SetGridSize(2, 2);
                data.sNa = QStringLiteral("表%1").arg(number);
                data.sWritePsd = c.modify;
                data.sReadPsd = c.read;
                ASSERT_TRUE(data.SaveToDb(number, QString(), false, db()));
            }
            QStringList asked;
            VkModalScript dialogs;
            for (const QString& typed : c.typed)
                dialogs.then([typed, &asked](CVkDlg& dialog) {
                    // The dialog is given the password it has to match, which tells which of the
                    // two is being asked for. asked is held by reference and must outlive the
                    // open.
                    asked << static_cast<CVkbbPasswordDlg&>(dialog).m_strPassword;
                    if (typed.isEmpty()) {
                        dialog.SendCommand(IDCANCEL);
                        return;
                    }
                    dialog.GetDlgItemAs<CVkEdit>(1045)->setText(typed);
                    dialog.SendCommand(IDOK);
                });
            PromptScript prompts;
            // An answer is queued only where the question is expected, which is in the database
            // form.
            if (c.answerQuestion && form == 1)
                prompts.answer(c.answerQuestion);
            CVkbbDoc* doc = form == 0 ? open(path, c.askReadOnly) : openDb(number, QString(), c.askReadOnly);
            const std::string label = QStringLiteral("form %1 modify %2 read %3 askReadOnly %4")
                                          .arg(form)
                                          .arg(c.modify, c.read)
                                          .arg(c.askReadOnly)
                                          .toStdString();
            if (form == 0 && c.answerQuestion) {
                // The file form asks no read-only question: the refused password fails the open.
                EXPECT_EQ(doc, nullptr) << label;
                EXPECT_EQ(asked, QStringList({c.expected.first()})) << label;
                continue;
            }
            EXPECT_EQ(asked, c.expected) << label;
            // One message where the question is due and none elsewhere, so an unexpected question
            // fails the case even if the open ends well.
            EXPECT_EQ(prompts.messages().size(), c.answerQuestion ? 1 : 0) << label;
            if (c.outcome == Refused) {
                EXPECT_EQ(doc, nullptr) << label;
                continue;
            }
            ASSERT_NE(doc, nullptr) << label;
            EXPECT_EQ(doc->bReadOnly, c.outcome == ReadOnly ? 1 : 0) << label;
            close(doc);
        }
    }
}

TEST_F(ReportOpenSaveTest, AMissingSubTableFileOpensEmptyInTheStateAsked)
{
    const QString report = writeReport(u"母.QRX"_s, 3, 3, {});
    CVkbbDoc* doc = open(folders.path(u"母/7.QRS"_s), true);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->bReadOnly, 1);
    CCmdUI ui(ID_FILE_SAVE_REPORT);
    // The command must be handled before its state means anything: if nobody answered, the
    // disabled check would say nothing about the document.
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_REPORT, &ui));
    EXPECT_FALSE(ui.m_bEnabled);
    // Read-only has to hold in DoSave itself and not just in the menu, as the call here goes past
    // the command. No file may appear on disk either.
    EXPECT_FALSE(doc->DoSave(report, -1));
    EXPECT_FALSE(QFile::exists(folders.path(u"母/7.QRS"_s)));
    close(doc);
}

// Another operator holds the year file alone while a stored report is opened, saved after rows
// were inserted, or saved under a new number: "数据文件正忙，请稍后再试！" with 重试 and 取消,
// never the engine's text or a plain 确定, and 重试 once he has let go does the work.
TEST_F(ReportOpenSaveTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    CVkbbData stored;
    stored.SetGridSize(3, 4);
    stored.sNa = u"资产表"_s;
    ASSERT_TRUE(stored.SaveToDb(8, QString(), false, db()));
    const BusyWaitTimings timings(150, 600000, &db());
    std::unique_ptr<OtherOperatorLock> held;
    // A failed ASSERT in here leaves only the lambda; the loop below looks at HasFatalFailure to
    // stop the test.
    const auto hold = [&] {
        held = std::make_unique<OtherOperatorLock>(db().GetName(), "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    };
    CVkbbDoc* doc = nullptr;
    // run does the work with the file held and done tells whether it was carried out after the
    // retry. The order matters: the first case expects the stored report with 4 rows, and the
    // second makes 6 of them.
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> done;
    } cases[] = {
        {"打开报表",
         [&] {
             hold();
             doc = openDb(8);
         },
         [&] { return doc && doc->bbData.nRowNum == 4; }},
        {"存盘: 插入的行",
         [&] {
             doc = openDb(8);
             ASSERT_NE(doc, nullptr);
             doc->bbData.SetGridSize(3, 6);
             doc->rowColLog.append({0, 2, 0, 2});
             // Taken after the open, which needs the file too, so that only the save meets the
             // lock.
             hold();
             EXPECT_TRUE(doc->DoFileSave());
         },
         [&] { return count(u"Select nRowNum From bbInfo Where nNo=8"_s) == 6; }},
        {"存盘: 新表号",
         [&] {
             doc = openDb(-1);
             ASSERT_NE(doc, nullptr);
             doc->bbData.SetGridSize(2, 2);
             doc->bbData.arCell[0] = u"新表"_s;
             VkModalScript dialogs;
             dialogs.then([&](CVkDlg& dialog) {
                 dialog.GetDlgItemAs<CVkEdit>(1045)->setText(u"4"_s);
                 dialog.GetDlgItemAs<CVkEdit>(1046)->setText(u"新表"_s);
                 // Taken while the dialog is up, just before OK, so the new number is checked and
                 // stored against a held file.
                 hold();
                 dialog.SendCommand(IDOK);
             });
             EXPECT_TRUE(doc->DoFileSave());
         },
         [&] { return column(u"Select sNa From bbInfo7 Where nNo=4 And sSubNo=''"_s) == QStringList{u"新表"_s}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc = nullptr;
        PromptScript prompts;
        // The lock is dropped inside the answer, so the one retry succeeds. Whether held is null
        // afterwards also shows that the question was asked.
        prompts.answer(IDRETRY, [&] { held.reset(); });
        c.run();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        // Let go in any case, so that done() can read the database even when the retry never came.
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not do the work: " << prompts.messages().join(u'|').toStdString();
        // No transaction may be left open after the wait, as the next case would then run inside
        // it.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        close(doc);
    }
}

} // namespace

namespace {

// Ctrl+S in the report window says the report was written, as the voucher window does: pane
// 0 of the status bar shows "存盘成功！" with the time, after a second save again, in a parent
// report's window as in a sub-table's, whatever was said there before (the layer or print
// band chosen is said in the same pane); a save that is not made shows nothing.
TEST_F(ReportOpenSaveTest, CtrlSShowsTheSaveInTheStatusBar)
{
    enum : int { ID_ROW_PRINT = 43325 };
    const struct {
        const char* name;
        bool subTable;
        // Puts the window into the state under test before the first save, by a key or a command,
        // and said is the text pane 0 must show then.
        std::function<void(CVkbbView&)> before;
        QString said;  // what the window says after `before`, "" nothing
    } cases[] = {
        {"parent report", false, [](CVkbbView&) {}, QString()},
        {"parent report after F4", false, [](CVkbbView& v) { PressUserKey(&v, Qt::Key_F4); }, u"取数公式编辑状态"_s},
        {"parent report after F2", false, [](CVkbbView& v) { PressUserKey(&v, Qt::Key_F2); }, u"母表正文编辑状态"_s},
        {"parent report after 逐行打印状态", false, [](CVkbbView& v) { v.OnCmdMsg(ID_ROW_PRINT, nullptr); },
         u"逐行打印状态"_s},
        {"sub-table", true, [](CVkbbView&) {}, QString()},
        {"sub-table after F4", true, [](CVkbbView& v) { PressUserKey(&v, Qt::Key_F4); }, u"取数公式编辑状态"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList subFiles;
        // The files are written anew for each case, so nothing saved by the case before can
        // satisfy the checks.
        const QString report = makeReportWithSubTables(subFiles);
        const QString path = c.subTable ? subFiles[1] : report;
        CVkbbDoc* doc = open(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->bSubTable, c.subTable ? 1 : 0);
        CVkbbChildFrm* frame = doc->GetFrame();
        CVkbbView* view = shown(doc);
        ASSERT_TRUE(view);
        QLabel* pane = frame->GetStatusPane(0);
        ASSERT_TRUE(pane);
        c.before(*view);
        Settle();
        if (!c.said.isEmpty()) {
            EXPECT_EQ(pane->text(), c.said);
            EXPECT_TRUE(pane->isVisible());
        }
        // Two saves with different texts: the second proves that both the file and the message are
        // written again.
        for (const QString& text : {u"b"_s, u"c"_s}) {
            SCOPED_TRACE(text.toStdString());
            doc->SetCellText(1, 1, text);
            // The save's wait box took the window's activation with it; a click gives it back.
            QApplication::setActiveWindow(frame->window());
            view->setFocus();
            Settle();
            PromptScript prompts;
            PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
            Settle();
            EXPECT_EQ(prompts.messages(), QStringList());
            // Written: a sub-table's own texts to its file, the other layers to the report's.
            const int layer = doc->nLayer;
            // Cell (1, 1) lies below the row with parent texts, so a sub-table's layer 3 is
            // accepted there. After F4 the layer is 1, and the text is looked up in the report's
            // file even in a sub-table's window.
            const QString stored = layer == 3 ? LoadedFile(path).GetCell(1, 1)
                                              : CVkbbData::GetLayer(LoadedFile(report).GetCell(1, 1), layer);
            EXPECT_EQ(stored, text) << layer;
            // Seen: the pane itself shows, no passing message of the bar covers it.
            EXPECT_TRUE(pane->text().startsWith(u"存盘成功！"_s)) << pane->text().toStdString();
            EXPECT_TRUE(pane->isVisible());
            EXPECT_EQ(frame->GetStatusBar()->currentMessage(), QString());
            // Emptied so that the next save has to write the message itself, and so that the
            // cancelled save below can be seen to add nothing.
            pane->clear();
        }
        // A save the operator cancels at the file chooser is no save.
        {
            PromptScript prompts;
            // An empty file name is the chooser's cancel.
            prompts.answerFile(QString());
            doc->OnCmdMsg(ID_FILE_SAVE_AS_REPORT, nullptr);
            Settle();
        }
        EXPECT_EQ(pane->text(), QString());
        close(doc);
    }
}

// A fetch formula still being typed is tried at Ctrl+S, as leaving its cell would try it: told
// before the save, stored as typed all the same, and not told again when the cell is left.
TEST_F(ReportOpenSaveTest, AFormulaStillBeingTypedIsTriedBeforeTheSave)
{
    const QString report = writeReport(u"资产.QRX"_s, 3, 3, {});
    CVkbbDoc* doc = open(report);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    CVkbbView* view = shown(doc);
    ASSERT_TRUE(view);
    QApplication::setActiveWindow(frame->window());
    view->setFocus();
    // F4 switches to the formula layer, so what is typed next is taken as a fetch formula.
    PressUserKey(view, Qt::Key_F4);
    view->SetCurrentCell(1, 1);
    Settle();
    PromptScript prompts;
    // Ctrl+S comes while the cell is still being edited, without leaving it first.
    PressKeys(view, u"abs(1 3){Ctrl+S}"_s);
    Settle();
    // Cell (1, 1) is called B2 in the message. The 3 is the seventh character of "abs(1 3)", where
    // the parser finds a second number with no operator before it.
    EXPECT_EQ(prompts.messages(), QStringList{u"B2 的取数公式有误：\n\nabs(1 3)\n第 7 个字符处：符号出错！"_s});
    // The faulty formula is stored as typed: the message is a warning and does not stop the save.
    EXPECT_EQ(CVkbbData::GetLayer(LoadedFile(report).GetCell(1, 1), 1), u"abs(1 3)"_s);
    EXPECT_TRUE(frame->GetStatusPane(0)->text().startsWith(u"存盘成功！"_s)) << frame->GetStatusPane(0)->text().toStdString();
    // Leaving the cell would normally try the formula. It was already told at the save, so the
    // cell is left and the message count stays at one.
    PressUserKey(view, Qt::Key_Down);
    Settle();
    EXPECT_EQ(doc->bbData.ptCur, CVkbbPair(1, 2));
    EXPECT_EQ(prompts.messages().size(), 1);
    close(doc);
}

} // namespace
