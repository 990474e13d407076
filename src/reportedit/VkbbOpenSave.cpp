// Opening a report or sub-table into the document and saving it back, in the file form
// and the database form, with the row and column changes carried into the other sub-tables.
#include "reportedit/VkbbDoc.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/BbDataType.h"
#include "report/BbInfo7.h"
#include "report/BbTree.h"
#include "report/VkbbPasswordDlg.h"
#include "report/VkbbSaveDlg.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDocTemplate.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMdiArea>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

// A save into the year is one transaction: what failed left the year's report as it was.
QString NothingSaved()
{
    return QStringLiteral("\n报表没有保存，数据文件中原有的报表没有改变。");
}


// The largest grid a row or column change may make, as the report files allow.
constexpr qint64 kMaxColumns = 16384;
constexpr qint64 kMaxRows = 1048576;
bool AskPassword(const QString& name, const QString& password, QWidget* parent)
{
    CVkbbPasswordDlg dialog(name, password, parent);
    return dialog.DoModal() == IDOK;
}

// A sub-table file adjusted in memory, waiting to be written.
struct AdjustedFile {
    QString path;
    CVkbbData data;
};

// Every sub-table file (".QRS" in any case) in the folder and the folders below it; links
// are not followed.
QStringList SubTableFilesBelow(const QString& folder)
{
    QStringList files;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).suffix().compare(QStringLiteral("QRS"), Qt::CaseInsensitive) == 0)
            files.append(path);
    }
    // Sorting keeps the order of the work, and of any messages about it, independent of the order
    // in which the file system lists the files.
    files.sort();
    return files;
}

// The sub-table files of a report file: the one beside it named after it, then those in
// the folder named after it, at every level.
QStringList SubTableFilesOf(const QString& reportPath)
{
    const QString folder = CVkFontHelper::GetFolderOfPath(reportPath);
    const QString title = CVkFontHelper::GetFileTitleOnly(reportPath);
    const QString base = folder.isEmpty() ? title : folder + u'/' + title;
    QStringList files;
    // A path without a folder part is looked up in the current directory.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QFileInfo& info : dir.entryInfoList({title + QStringLiteral(".QRS")}, QDir::Files | QDir::NoSymLinks))
        files.append(info.filePath());
    files += SubTableFilesBelow(base);
    return files;
}

} // namespace

// ---- opening --------------------------------------------------------------------------

bool CVkbbDoc::OpenFromDb()
{
    // The sub-table number alone decides what is opened: with one, the document works on layer 3
    // of the cells, without one on layer 0.
    bSubTable = sSubNo.isEmpty() ? 0 : 1;
    nLayer = bSubTable ? 3 : 0;
    JetDb* db = YearDb();
    if (!db || !db->IsOpen())
        return false;
    QWidget* parent = m_pFrame;
    // The report is opened from the tree, a file group or a reference alike: a file another
    // operator holds is read again here (重试); 取消 leaves the window unopened.
    bool exists = false;
    try {
        // The count and the load run in one retried step, so a retry sets exists anew before it
        // reads. A false result means the user gave up on a busy file and returns without a
        // further message; other database errors go to the catch below.
        if (!RunRetryingBusyFile(
                [&] {
                    exists = ExecScalarLong(*db, QStringLiteral("Select Count(*) From bbInfo Where nNo=%1").arg(nNo)) >= 1;
                    if (exists)
                        bbData.LoadFromDb(nNo, sSubNo, false, *db);
                },
                parent))
            return false;
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), parent);
        return false;
    }
    if (!exists) {
        VkMessageBox(QStringLiteral("该报表不存在！"), MB_ICONERROR, QString(), parent);
        return false;
    }
    // A read-only password alone guards writing too, as if it had been set as both.
    const QString writePassword = bbData.sWritePsd.isEmpty() ? bbData.sReadPsd : bbData.sWritePsd;
    // A refused write password does not end the opening: the user may go on read-only, and then
    // has to pass the read password if there is one. Where the read password stands in for a
    // missing write password, the same password is therefore asked a second time. A document
    // opened read-only from the start is asked for the read password and no other.
    if (!bReadOnly && !writePassword.isEmpty()) {
        if (!AskPassword(bbData.sNa, writePassword, parent)) {
            if (VkMessageBox(QStringLiteral("你想以只读方式打开此报表吗？"), MB_YESNO | MB_ICONQUESTION, QString(), parent)
                != IDYES)
                return false;
            bReadOnly = 1;
            if (!bbData.sReadPsd.isEmpty() && !AskPassword(bbData.sNa, bbData.sReadPsd, parent))
                return false;
        }
    } else if (bReadOnly && !bbData.sReadPsd.isEmpty()) {
        if (!AskPassword(bbData.sNa, bbData.sReadPsd, parent))
            return false;
    }
    ClearChangeState();
    return true;
}

// The extension decides the state. A QRX file is the report itself; a QRS file is a sub-table, for
// which the owning report is found and loaded first, as the sub-table's texts are laid over the
// report's cells. A QRX path that does not exist is accepted as a new report, while a QRS file
// without its report is refused.
bool CVkbbDoc::OpenFromFile(const QString& path)
{
    QWidget* parent = m_pFrame;
    const QString extension = CVkFontHelper::GetFileExtension(path);
    if (extension == QStringLiteral("QRX")) {
        sFilePath = path;
        bSubTable = 0;
        nLayer = 0;
        if (!QFileInfo::exists(path)) {
            // A report that is still to be written under this name.
            ResetAsNew();
            return true;
        }
    } else if (extension == QStringLiteral("QRS")) {
        const QString owner = CVkFontHelper::IsReportFilePath(path);
        if (owner.isEmpty()) {
            VkMessageBox(path + QStringLiteral("\n\n无母表文件!"), MB_ICONERROR, QString(), parent);
            return false;
        }
        sFilePath = owner;
        sSubFilePath = path;
        bSubTable = 1;
        nLayer = 3;
    } else {
        VkMessageBox(path + QStringLiteral("\n\n该文件名无效!"), MB_ICONERROR, QString(), parent);
        return false;
    }

    // The file is read twice. The first read, with the flag set, supplies the passwords to ask
    // for, and the second reads the report once the password has been accepted.
    if (!bbData.LoadFile(sFilePath, true, parent))
        return false;
    // Reading asks for the read password; writing asks for the write password and falls back on
    // the read password. Unlike in OpenFromDb, a refusal ends the opening here, with no offer of
    // read-only.
    QString password = bReadOnly ? bbData.sReadPsd : bbData.sWritePsd;
    if (!bReadOnly && password.isEmpty())
        password = bbData.sReadPsd;
    if (!password.isEmpty() && !AskPassword(sFilePath, password, parent))
        return false;
    if (!bbData.LoadFile(sFilePath, false, parent))
        return false;
    ClearChangeState();
    if (!bSubTable)
        return true;

    // A sub-table file not written yet opens empty, in the state asked for.
    if (!QFileInfo::exists(sSubFilePath))
        return true;
    CVkbbData sub;
    if (!sub.LoadFile(sSubFilePath, false, parent))
        return false;
    // The parent's grid rules, so a sub-table of another size can be opened only with the user's
    // consent, as part of it may not fit.
    if (sub.nColNum != bbData.nColNum || sub.nRowNum != bbData.nRowNum) {
        const QString question = sFilePath + QStringLiteral(":%1栏,%2行\n").arg(bbData.nColNum).arg(bbData.nRowNum)
                                 + sSubFilePath + QStringLiteral(":%1栏,%2行\n\n").arg(sub.nColNum).arg(sub.nRowNum)
                                 + QStringLiteral("该表和母表的栏、行数目不相等,打开吗?");
        if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION, QString(), parent) != IDYES)
            return false;
    }
    // Only the area common to both grids is taken over. With a parent of 10 columns and 20 rows
    // and a sub-table of 8 and 25, 8 columns and 20 rows are copied, and the sub-table's last 5
    // rows do not get into the document. Empty texts are passed over and leave the parent's cell
    // untouched.
    const int rows = std::min(sub.nRowNum, bbData.nRowNum);
    const int columns = std::min(sub.nColNum, bbData.nColNum);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (const QString text = sub.GetCell(c, r); !text.isEmpty())
                SetCellLayer(bbData.arCell[bbData.CellIndex(c, r)], text, 3);
    return true;
}

// ---- saving ---------------------------------------------------------------------------

bool CVkbbDoc::DoFileSave()
{
    // In the database form the report's number is passed on only if bbInfo still holds it;
    // otherwise -1 makes SaveToDbForm ask for a new one. A document without a number skips the
    // query and ends up there as well.
    if (nSaveForm == 1) {
        JetDb* db = YearDb();
        std::int32_t stored = 0;
        if (db && db->IsOpen() && nNo >= 0) {
            const auto count = [&] {
                stored = ExecScalarLong(*db, QStringLiteral("Select Count(*) From bbInfo Where nNo=%1").arg(nNo));
            };
            try {
                if (!RunRetryingBusyFile(count, m_pFrame))
                    return false;
            } catch (const JetError& error) {
                VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), m_pFrame);
                return false;
            }
        }
        return DoSave(QString(), stored >= 1 ? nNo : -1);
    }
    // A report file that is missing or cannot be written goes to DoSave with an empty path, which
    // brings up the file prompt. A sub-table goes straight on, since SaveFileForm writes it to
    // sSubFilePath.
    if (!bSubTable) {
        const QFileInfo info(sFilePath);
        if (sFilePath.isEmpty() || !info.exists() || !info.isWritable())
            return DoSave(QString(), -1);
    }
    return DoSave(sFilePath, -1);
}

// The arguments select the way of saving. In the database form number counts and path is ignored;
// in the file form an empty path asks for a name, and any other means saving in place. The path's
// text itself is not used for writing, as SaveFileForm takes sFilePath and sSubFilePath.
bool CVkbbDoc::DoSave(const QString& path, std::int32_t number)
{
    if (bReadOnly)
        return false;
    if (nSaveForm == 1)
        return SaveToDbForm(number);

    QWidget* parent = m_pFrame;
    if (!path.isEmpty()) {
        // Logged row or column changes have to be carried into the sub-table files too, which a
        // plain SaveFileForm would not do.
        if (!rowColLog.isEmpty())
            return SaveStructural();
    } else {
        QString chosen = PromptForFile(FileChoice::Save, QString(), sFilePath,
                                       QStringLiteral("Zelquin报表文件(*.QRX)|*.QRX||"), parent);
        if (chosen.isEmpty())
            return false;
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".QRX");
        // These three are changed before the write because SaveFileForm reads them, so they are
        // kept to be put back if the write fails.
        const QString oldPath = sFilePath;
        const int oldLayer = nLayer;
        const int oldSubTable = bSubTable;
        // A sub-table saved under a new name becomes the parent table of that file; its texts
        // stay in memory as layer 3.
        sFilePath = chosen;
        nLayer = 0;
        bSubTable = 0;
        bool saved = false;
        {
            // The inner block takes the wait box away before the steps that follow the write.
            CVkWaitBox wait;
            saved = SaveFileForm(true);
        }
        if (!saved) {
            sFilePath = oldPath;
            nLayer = oldLayer;
            bSubTable = oldSubTable;
            return false;
        }
        TakeSnapshot();
        bSaveChangesOnly = 1;
        return true;
    }
    bool saved = false;
    {
        CVkWaitBox wait;
        saved = SaveFileForm(true);
    }
    if (saved)
        TakeSnapshot();
    bSaveChangesOnly = 1;
    return saved;
}

// Both forms come here when the log is not empty. The log is cleared at the end of a successful
// save, by SaveFileForm or AfterDbSave, so after a failure it is still there for the next attempt.
bool CVkbbDoc::SaveStructural()
{
    bool saved = false;
    {
        CVkWaitBox wait;
        saved = SaveWithRowColLog();
    }
    if (saved)
        TakeSnapshot();
    bSaveChangesOnly = 1;
    return saved;
}

// A negative number asks the user for a new one and writes the whole report; any other number
// writes over that report. The document's number and names are changed before the write, since the
// write reads them, and are put back by restore if it fails.
bool CVkbbDoc::SaveToDbForm(std::int32_t number)
{
    QWidget* parent = m_pFrame;
    JetDb* db = YearDb();
    if (!db || !db->IsOpen())
        return false;
    bSaveChangesOnly = 1;
    const std::int32_t oldNo = nNo;
    const QString oldName = bbData.sNa;
    const QString oldSubNo = sSubNo;
    const QString oldTableName = bbData.sTabNa;
    const QString oldReportingNo = bbData.srptNo;
    const auto restore = [&] {
        nNo = oldNo;
        bbData.sNa = oldName;
        sSubNo = oldSubNo;
        bbData.sTabNa = oldTableName;
        bbData.srptNo = oldReportingNo;
        bSaveChangesOnly = 1;
    };
    // A new report saved with its first sub-table: the report's own reporting number, typed in
    // the same dialog.
    std::optional<QString> parentReportingNo;
    try {
        if (number < 0) {
            for (;;) {
                // The dialog comes up again until the user picks a free number or cancels.
                // Cancelling returns without restore, as up to here none of the document's numbers
                // or names has been changed.
                CVkbbSaveDlg dialog(bSubTable ? 1 : 0, -1, QString(), *db, parent);
                if (dialog.DoModal() != IDOK)
                    return false;
                // A number the catalogue holds is another report: never written over. The number
                // is chosen already: a file another operator holds is asked again here (重试).
                std::int64_t taken = 0;
                if (!RunRetryingBusyFile(
                        [&] {
                            taken = ExecScalarLong(*db, QStringLiteral("Select Count(*) From bbInfo7 Where nNo=%1 And sSubNo=''")
                                                            .arg(dialog.m_parent.nNo))
                                    + ExecScalarLong(*db, QStringLiteral("Select Count(*) From bbInfo Where nNo=%1")
                                                              .arg(dialog.m_parent.nNo));
                        },
                        parent))
                    return false;
                if (taken > 0) {
                    VkMessageBox(QStringLiteral("该报表已存在！"), MB_ICONERROR, QString(), parent);
                    continue;
                }
                // For a report the table name is the report's own name. For a sub-table bbData
                // carries the sub-table's name and reporting number, so the parent's reporting
                // number has to be kept apart for the update further down.
                bbData.sNa = dialog.m_parent.sNa;
                nNo = dialog.m_parent.nNo;
                if (bSubTable) {
                    sSubNo = dialog.m_sub.sSubNo;
                    bbData.sTabNa = dialog.m_sub.sNa;
                    bbData.srptNo = dialog.m_sub.srptNo;
                    parentReportingNo = dialog.m_parent.srptNo;
                } else {
                    bbData.sTabNa = dialog.m_parent.sNa;
                    bbData.srptNo = dialog.m_parent.srptNo;
                }
                // Nothing is stored under the new number yet, so saving the changes alone would
                // not be enough.
                bSaveChangesOnly = 0;
                break;
            }
        } else {
            // SaveStructural writes under nNo and is not given number, so the two have to be equal
            // here, as they are when DoFileSave passes nNo.
            if (!rowColLog.isEmpty())
                return SaveStructural();
            nNo = number;
        }
        bool saved = false;
        {
            CVkWaitBox wait;
            // A file another operator holds is offered again (重试) at the write, which is whole
            // or nothing: what was chosen before it stands.
            RunRetryingBusyFile(
                [&] {
                    // The transaction is opened inside the retried step, so each attempt begins
                    // with one of its own.
                    JetTransaction whole(*db);
                    saved = bbData.SaveChangesToDb(bbDataOrg, bSaveChangesOnly != 0, nNo, sSubNo, *db, parent);
                    // The row with an empty sSubNo is the report itself. It gets the reporting
                    // number typed for the parent, within the same transaction as the rest.
                    if (saved && parentReportingNo)
                        ExecOrThrow(*db, QStringLiteral("Update bbInfo7 Set srptNo=? Where nNo=? And sSubNo=''"),
                                    {*parentReportingNo, std::int64_t(nNo)});
                    if (saved)
                        whole.commit();
                },
                parent);
        }
        // saved is still false if the write was refused or the user gave up on a busy file before
        // it was done; both put the old number and names back.
        if (!saved) {
            restore();
            return false;
        }
    } catch (const JetError& error) {
        // restore has to come before PassOnBusyFile: a command that is started again must find the
        // old number and names and not those picked in the failed attempt.
        restore();
        // The save dialog's catalogue read: the command asks again from its start.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error) + NothingSaved(), MB_ICONERROR, QString(), parent);
        return false;
    }
    AfterDbSave();
    TakeSnapshot();
    bSaveChangesOnly = 1;
    return true;
}

// Writes the open sub-table, the report, or both, each from a copy, so that bbData keeps all its
// layers in memory. A read-only document returns true with nothing written.
bool CVkbbDoc::SaveFileForm(bool parentToo)
{
    if (bReadOnly)
        return true;
    QWidget* parent = m_pFrame;
    if (bSubTable) {
        // The sub-table file gets the texts of layer 3 as its plain cell texts. OpenFromFile does
        // the reverse and puts them back into layer 3.
        CVkbbData sub = bbData;
        for (QString& cell : sub.arCell)
            cell = CVkbbData::GetLayer(cell, 3);
        // The folder for the sub-tables may not exist before the first of them is saved.
        QDir().mkpath(CVkFontHelper::GetFolderOfPath(sSubFilePath));
        if (!sub.SaveFile(sSubFilePath, parent))
            return false;
        SetPathName();
    }
    if (!bSubTable || parentToo) {
        // The report file holds no sub-table texts.
        CVkbbData report = bbData;
        report.varTab = bbData.varTab;
        for (QString& cell : report.arCell) {
            // Layer 3 belongs to the sub-table; left in, its texts would become part of the report
            // file. Emptying it can leave empty layers at the end of the cell, which are dropped
            // next.
            if (CVkbbData::HasLayer(cell, 3))
                SetCellLayer(cell, QString(), 3);
            CVkbbData::DropEmptyTrailingLayers(cell);
        }
        if (!report.SaveFile(sFilePath, parent))
            return false;
        if (!bSubTable)
            SetPathName();
    }
    // The change counters and the log are cleared after the writes, so a write that fails returns
    // earlier and leaves them standing.
    for (int& counter : nChange)
        counter = 0;
    rowColLog.clear();
    return true;
}

// ---- row and column changes -----------------------------------------------------------

bool CVkbbDoc::SaveWithRowColLog()
{
    QWidget* parent = m_pFrame;
    if (nSaveForm == 1) {
        JetDb* db = YearDb();
        if (!db || !db->IsOpen())
            return false;
        // Saved from the window's command or as it closes alike: a file another operator holds
        // is written again here (重试), whole, since nothing of it stays behind.
        bool saved = false;
        try {
            if (!RunRetryingBusyFile(
                    [&] {
                        // Returning from the step without setting saved is how a refusal gets out:
                        // the retry itself succeeds, and the test of saved below turns it into
                        // false.
                        if (HasSubTableData(nNo, *db) && CheckOtherWindows())
                            return;
                        // The sub-tables and the report are written together or not at all.
                        JetTransaction transaction(*db);
                        // The sub-tables have to go before the report. ApplyLogToDbSubTables takes
                        // the grid from the stored report and replays the log on it, so if the
                        // report were saved first, the log would be applied to a grid that already
                        // has the changes.
                        if (HasSubTableData(nNo, *db) && !ApplyLogToDbSubTables())
                            return;
                        if (!bbData.SaveToDb(nNo, sSubNo, false, *db, parent))
                            return;
                        transaction.commit();
                        saved = true;
                    },
                    parent)
                || !saved)
                return false;
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error) + NothingSaved(), MB_ICONERROR, QString(), parent);
            return false;
        }
        AfterDbSave();
        return true;
    }

    // Without sub-table files there is nothing to carry the log into, so the check of other
    // windows is skipped and the report is saved directly.
    const QStringList files = SubTableFilesOf(sFilePath);
    if (!files.isEmpty()) {
        if (CheckOtherWindows())
            return false;
        // Every sub-table is adjusted in memory before the first is written, the report last.
        QList<AdjustedFile> adjusted;
        for (const QString& file : files) {
            AdjustedFile item{file, CVkbbData()};
            if (!item.data.LoadFile(file, false, parent)) {
                ShowRowColLogError(file, -1);
                return false;
            }
            if (!ApplyRowColLog(file, item.data))
                return false;
            adjusted.append(item);
        }
        for (const AdjustedFile& item : adjusted)
            if (!item.data.SaveFile(item.path, parent))
                return false;
    }
    return SaveFileForm(true);
}

// Replays the log on another table's cells, which lie row by row, so the cell at column c and row
// r has the index columns * r + c. The table is changed in place and may be half changed when
// false is returned, so callers then drop it. Errors found here are also shown here, and
// errorCode, if given, receives 0 or the code.
bool CVkbbDoc::ApplyRowColLog(const QString& title, CVkbbData& other, int* errorCode) const
{
    CVkApp* app = GetVkApp();
    CVkMainFrm* mainFrame = app ? app->GetMainFrame() : nullptr;
    if (auto* frame = mainFrame ? qobject_cast<CVkbbChildFrm*>(mainFrame->GetActiveChildFrame()) : nullptr)
        frame->SetStatusText(QStringLiteral("处理:") + title);
    else if (m_pFrame)
        m_pFrame->SetStatusText(QStringLiteral("处理:") + title);

    int code = 0;
    for (const CBbRowColChange& change : rowColLog) {
        // The sizes are taken as 64-bit numbers so that the products below do not overflow. A grid
        // of more than 46340 columns is refused at once, as its square no longer fits 32 bits.
        const qint64 columns = std::max(other.nColNum, 0);
        const qint64 rows = std::max(other.nRowNum, 0);
        if (columns * columns > std::numeric_limits<std::int32_t>::max()) {
            code = -2;
            break;
        }
        if (change.nCol < 0 || change.nRow < 0) {
            code = -3;
            break;
        }
        // Deletions are logged with negative counts, which are turned positive here. A count still
        // negative afterwards means a change that deletes in one direction and inserts in the
        // other, or an insertion with a negative count, and is refused.
        const bool deletion = change.IsDeletion();
        const qint64 nCols = deletion ? -qint64(change.nCols) : change.nCols;
        const qint64 nRows = deletion ? -qint64(change.nRows) : change.nRows;
        if (nCols < 0 || nRows < 0) {
            code = -2;
            break;
        }
        // A position equal to the size is allowed, because an insertion there appends after the
        // last column or row.
        if (change.nCol > columns || change.nRow > rows) {
            code = -3;
            break;
        }
        // A deletion must lie wholly inside the grid: with 10 columns, deleting 3 from column 8
        // would reach 11 and gives -4. An insertion is measured by the size it leads to, in
        // columns, rows and cells.
        if (deletion) {
            if (change.nCol == columns && change.nRow == rows) {
                code = -3;
                break;
            }
            if (change.nCol + nCols > columns || change.nRow + nRows > rows) {
                code = -4;
                break;
            }
        } else if (columns + nCols > kMaxColumns || rows + nRows > kMaxRows
                   || (columns + nCols) * (rows + nRows) > kMaxCells) {
            code = -2;
            break;
        }
        QStringList& cells = other.arCell;
        // A cell list shorter or longer than its grid is brought to the exact size first, or the
        // positions computed below would be wrong.
        cells.resize(columns * rows);
        qint64 newRows = rows;
        // Rows go first, while each row still has the old width. In a grid of 4 columns, inserting
        // 2 rows at row 3 puts 8 empty cells at index 12.
        if (nRows > 0) {
            const qsizetype at = qsizetype(columns * change.nRow);
            if (deletion) {
                cells.remove(at, qsizetype(nRows * columns));
                newRows -= nRows;
            } else {
                cells.insert(at, qsizetype(nRows * columns), QString());
                newRows += nRows;
            }
        }
        qint64 newColumns = columns;
        if (nCols > 0) {
            newColumns = deletion ? columns - nCols : columns + nCols;
            // Going from the top, the rows above row i already have their new width, so row i
            // starts at newColumns * i. Inserting 1 column at column 2 of 4 hits index 2 in row 0
            // and 5 * 1 + 2 = 7 in row 1. The number of rows is the new one, as the rows were
            // changed just before.
            for (qint64 i = 0; i < newRows; ++i) {
                const qsizetype at = qsizetype(newColumns * i + change.nCol);
                if (deletion)
                    cells.remove(at, qsizetype(nCols));
                else
                    cells.insert(at, qsizetype(nCols), QString());
            }
        }
        other.nColNum = std::int32_t(newColumns);
        other.nRowNum = std::int32_t(newRows);
    }
    // After the whole log the table must have the size of the open report; a table that differed
    // before the changes is caught here.
    if (code == 0 && (other.nColNum != bbData.nColNum || other.nRowNum != bbData.nRowNum))
        code = -5;
    if (errorCode)
        *errorCode = code;
    if (code != 0) {
        ShowRowColLogError(title, code);
        return false;
    }
    // The formats follow the cells, so the other table's lists agree with its grid.
    const QStringList cells = other.arCell;
    // The cells are held aside while the grid is emptied and built again at its new size, then put
    // back in place of the blank ones.
    const int columns = other.nColNum;
    const int rows = other.nRowNum;
    other.nColNum = other.nRowNum = 0;
    other.arCell.clear();
    other.SetGridSize(columns, rows);
    other.arCell = cells;
    return true;
}

// Code 0 and codes not listed here show nothing.
void CVkbbDoc::ShowRowColLogError(const QString& title, int code)
{
    QString text;
    switch (code) {
    case -1: text = QStringLiteral("\n\n无法读出该表的数据！"); break;
    case -2: text = QStringLiteral("\n\n行栏增减数目不合理，修改失败！"); break;
    case -3: text = QStringLiteral("\n\n行、栏起始坐标不合理，修改失败！"); break;
    case -4: text = QStringLiteral("\n\n删除区域过大，修改失败！"); break;
    case -5: text = QStringLiteral("\n\n该表和母表的栏、行数目不相等，修改失败！"); break;
    default: return;
    }
    VkMessageBox(title + text, MB_ICONERROR);
}

// Loads, adjusts and saves a single file. A failure before the save leaves the file as it was,
// since the changes are made in memory.
bool CVkbbDoc::ApplyLogToFile(const QString& path)
{
    CVkbbData other;
    if (!other.LoadFile(path, false, m_pFrame)) {
        ShowRowColLogError(path, -1);
        return false;
    }
    if (!ApplyRowColLog(path, other))
        return false;
    return other.SaveFile(path, m_pFrame);
}

void CVkbbDoc::ApplyLogInFolder(const QString& pattern, const QString& folder)
{
    // A pattern containing a space, a separator or one of the other characters listed is ignored
    // without a message.
    for (const QChar c : pattern)
        if (QStringView(u" #%;/\\").contains(c))
            return;
    // Trailing separators are cut off, but a lone "/" is kept, as it is the root folder.
    QString base = folder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    QDirIterator it(base, {pattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    // The names are gathered before the first file is written, so the writing cannot disturb the
    // search. A file that fails does not stop the ones after it.
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString& file : files)
        ApplyLogToFile(file);
}

// Reads each stored sub-table in the old grid, replays the log on it and writes it back. It opens
// no transaction of its own: SaveWithRowColLog calls it within one, and a false result keeps that
// from being committed.
bool CVkbbDoc::ApplyLogToDbSubTables()
{
    JetDb* db = YearDb();
    if (!db || !db->IsOpen())
        return false;
    // A report not stored yet has no sub-tables to adjust, which counts as success.
    if (ExecScalarLong(*db, QStringLiteral("Select Count(*) From bbInfo Where nNo=%1").arg(nNo)) < 1)
        return true;
    CVkbbData stored;
    stored.LoadFromDb(nNo, QString(), false, *db);
    const int columns = stored.nColNum;
    const int rows = stored.nRowNum;
    QStringList subNumbers;
    {
        // The numbers are collected and the set goes out of scope before the loop below starts
        // writing.
        VK_Dbset set(0, 0, 1, *db);
        set.m_textNames[0] = QStringLiteral("sSubNo");
        for (set.Open(QStringLiteral("Select distinct sSubNo From bbInfo6 Where nNo=%1").arg(nNo)); !set.IsEOF();
             set.MoveNext())
            subNumbers.append(set.m_textValues[0]);
    }
    for (const QString& subNumber : subNumbers) {
        // Each sub-table starts from a fresh copy of the stored report, so the changes made for
        // one do not carry over into the next.
        CVkbbData table = stored;
        table.nColNum = columns;
        table.nRowNum = rows;
        table.LoadSubTableFromDb(nNo, subNumber, true, *db);
        const QString title = QStringLiteral("(%1)%2/%3").arg(nNo).arg(stored.sNa, subNumber);
        if (!ApplyRowColLog(title, table))
            return false;
        if (!table.SaveSubTableToDb(nNo, subNumber, true, *db, m_pFrame))
            return false;
    }
    return true;
}

// Returns true when the save has to wait, after listing the windows in the way. These are the
// other documents on the same report, or on its sub-tables, in the same form: they hold the grid
// as it was before the changes, which would no longer agree with what is stored.
bool CVkbbDoc::CheckOtherWindows() const
{
    if (!m_pDocTemplate)
        return false;
    QString text = QStringLiteral("    请关闭下列已打开的报表后，\n") + QStringLiteral("才可以将当前的报表存盘！\n");
    bool listed = false;
    for (CVkbbDoc* other : m_pDocTemplate->GetDocuments()) {
        if (other == this || other->nSaveForm != nSaveForm)
            continue;
        if (nSaveForm == 1) {
            // -1 marks a document that has no number yet, which cannot be the same report.
            if (other->nNo == -1 || other->nNo != nNo)
                continue;
            text += QStringLiteral("\n    ")
                    + (other->bSubTable ? QStringLiteral("(%1)%2/%3").arg(other->nNo).arg(other->bbData.sNa, other->sSubNo)
                                        : QStringLiteral("(%1)%2").arg(other->nNo).arg(other->bbData.sNa));
        } else {
            if (other->sFilePath.isEmpty() || other->sFilePath != sFilePath)
                continue;
            text += QStringLiteral("\n    ") + (other->bSubTable ? other->sSubFilePath : other->sFilePath);
        }
        listed = true;
    }
    if (listed)
        VkMessageBox(text, MB_ICONERROR);
    return listed;
}

// Runs after the database write has succeeded. The tree is given the path of the saved report
// before it is filled again, and is left out if its module or pane is not there. Clearing the log
// matters most: left standing, it would be replayed on the sub-tables at the next save.
void CVkbbDoc::AfterDbSave()
{
    if (CVkDataType* module = FindDataType(3)) {
        if (auto* tree = qobject_cast<CVkbbTree*>(module->GetPane())) {
            QStringList path;
            SplitSubTableNumber(path, nNo, sSubNo);
            tree->m_arPath = path;
            tree->Fill();
        }
    }
    for (int& counter : nChange)
        counter = 0;
    rowColLog.clear();
    SetPathName();
}
