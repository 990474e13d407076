/*
 * Holds one open report and handles its naming, change tracking, closing and export as text.
 * nSaveForm picks the storage: 0 means files named by sFilePath and sSubFilePath, 1 a database
 * entry numbered nNo. Menu and key commands arrive through OnCmdMsg. Closing runs from OnFileClose
 * through SaveModified, which asks IsModified, to OnCloseDocument. TakeSnapshot has to come after
 * a new or opened report is in place, so that bbDataOrg holds its starting state.
 */
#include "reportedit/VkbbDoc.h"

#include "app/VkApp.h"
#include "data/AppServices.h"
#include "data/TextFile.h"
#include "data/TextUtil.h"
#include "docview/VkDoc.h"
#include "docview/VkDocTemplate.h"
#include "platform/FileNameText.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDocTemplate.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

namespace {


void ShowWriteFailure(const QString& path, const QString& reason, QWidget* parent)
{
    // The two-string arg fills both places in one pass, so a "%2" inside the path is not taken for
    // a placeholder.
    VkMessageBox(QStringLiteral("不能写入文件：\n\n%1\n\n原因：%2").arg(QDir::toNativeSeparators(path), reason)
                     + KeptLine(path),
                 MB_ICONERROR, QString(), parent);
}

} // namespace

CVkbbDoc::CVkbbDoc()
{
    bbData.ptCur = {0, 0};
}

CVkbbDoc::~CVkbbDoc()
{
    // Covers a document destroyed without OnCloseDocument. After a normal close this may be a
    // second call, so RemoveDocument has to accept a document it has already dropped.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

CVkbbChildFrm* CVkbbDoc::GetFrame() const
{
    return m_pFrame;
}

JetDb* CVkbbDoc::YearDb()
{
    return GetYearDatabase();
}

// ---- the framework's document --------------------------------------------------------

void CVkbbDoc::SetTitle(const QString& title)
{
    // A title of width 32 is cut to at most 28 and gets three dots; one of width 30 stays whole.
    m_strTitle = Gb18030Width(title) > 30 ? CutToGb18030Width(title, 28) + QStringLiteral("...") : title;
    if (m_pFrame)
        m_pFrame->setWindowTitle(m_strTitle);
    emit titleChanged(m_strTitle);
}

void CVkbbDoc::SetPathName(const QString&, bool)
{
    // Both arguments are ignored: the name is derived from the document's own fields, so those
    // must be up to date before the call. In the database form, number 5, name A and sub-table 2
    // give "(5)A\2".
    if (nSaveForm == 1) {
        QString name;
        if (nNo < 0)
            name = QStringLiteral("新报表");
        else if (bSubTable)
            name = QStringLiteral("(%1)%2\\%3").arg(nNo).arg(bbData.sNa, sSubNo);
        else
            name = QStringLiteral("(%1)%2").arg(nNo).arg(bbData.sNa);
        m_strPathName = name;
        SetTitle(name);
        return;
    }
    // There is no recent-file list here; the title is the file's name, as the framework gives.
    if (sFilePath.isEmpty())
        m_strPathName = QStringLiteral("新报表文件");
    else
        m_strPathName = bSubTable ? sSubFilePath : sFilePath;
    SetTitle(sFilePath.isEmpty() ? m_strPathName : QFileInfo(m_strPathName).fileName());
}

bool CVkbbDoc::IsModified()
{
    // A report without cells or opened read-only never counts as changed, so closing it asks
    // nothing.
    if (bbData.nRowNum <= 0 || bbData.nColNum <= 0 || bReadOnly)
        return false;
    // A report with no place yet in the current storage form counts as changed even if nothing was
    // typed. Switching the form can therefore turn an unchanged report into a modified one.
    if (nSaveForm == 0 ? sFilePath.isEmpty() : nNo < 0)
        return true;
    if (!rowColLog.isEmpty())
        return true;
    // The test is for non-zero, not for positive, so a counter below zero counts as a change too.
    for (int counter : nChange)
        if (counter != 0)
            return true;
    return false;
}

bool CVkbbDoc::OnNewDocument()
{
    sFilePath.clear();
    sSubFilePath.clear();
    ResetAsNew();
    TakeSnapshot();
    return true;
}

bool CVkbbDoc::OnOpenDocument(const QString& path)
{
    // The path matters only in the file form; OpenFromDb gets no argument and has to find the
    // report from the document's own fields.
    const bool opened = nSaveForm == 1 ? OpenFromDb() : OpenFromFile(path);
    if (!opened)
        return false;
    TakeSnapshot();
    return true;
}

void CVkbbDoc::OnCloseDocument()
{
    // Must be set before the window is closed: the frame's closeEvent refuses and calls
    // OnFileClose again as long as the document is not closing.
    m_bClosing = true;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    // Without a frame nothing owns the document, so it deletes itself, but only from the event
    // loop, because callers may still be running inside it.
    if (m_pFrame)
        CloseDocumentWindow(m_pFrame);  // the document is the frame's child and goes with it
    else
        deleteLater();
}

bool CVkbbDoc::SaveModified()
{
    // The result means "go on closing", not "saved": it is also true when nothing changed or the
    // operator answers no.
    if (!IsModified())
        return true;
    QString prompt;
    const QString changed = QStringLiteral("\n\n    已被改变，存盘吗？");
    const QString resized = QStringLiteral("\n\n    的行栏数已被改变，存盘吗？");
    if (nSaveForm == 1) {
        if (nNo < 0) {
            prompt = QStringLiteral("新建报表存盘吗？");
        } else {
            const QString sub = bSubTable ? QStringLiteral("\\") + sSubNo : QString();
            prompt = QStringLiteral("当前报表：\n\n  (%1)%2%3").arg(nNo).arg(bbData.sNa, sub)
                     + (rowColLog.isEmpty() ? changed : resized);
        }
    } else if (sFilePath.isEmpty()) {
        prompt = QStringLiteral("新建报表存盘吗？");
    } else if (!rowColLog.isEmpty()) {
        // A changed row or column count takes precedence over the sub-table wording, so that
        // prompt names only the parent file.
        prompt = QStringLiteral("当前报表：\n\n  ") + sFilePath + resized;
    } else if (bSubTable) {
        prompt = QStringLiteral("当前报表：\n\n  ") + sFilePath + QStringLiteral("\n  ") + sSubFilePath + changed;
    } else {
        prompt = QStringLiteral("当前报表：\n\n  ") + sFilePath + changed;
    }
    switch (VkMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return false;
    // A save that fails or is given up returns false here, and the report stays open.
    case IDYES: return DoFileSave();
    default: return true;
    }
}

void CVkbbDoc::ShowSavedSign()
{
    // As a voucher does: the window's status bar says the report was written, with the time.
    if (m_pFrame)
        m_pFrame->SetStatusText(SavedSignText());
}

void CVkbbDoc::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

bool CVkbbDoc::OnCmdMsg(int id, CCmdUI* ui)
{
    // With ui set, the call only asks for the state of a menu entry or button; with ui null it
    // runs the command. Returning true ends the routing in the frame, even when a save is refused.
    switch (id) {
    case ID_FILE_SAVE_REPORT:
    case ID_FILE_SAVE_AS_REPORT:
    case ID_FILE_SAVE_REPORT_TEXT:
        if (ui) {
            ui->Enable(CanSave());
            return true;
        }
        // A command reached by an accelerator or a direct call checks its rule again.
        if (!CanSave())
            return true;
        // The saved sign appears only after a save that returned true; the text export shows none,
        // since it does not store the report itself.
        if (id == ID_FILE_SAVE_REPORT_TEXT)
            OnSaveAsText();
        else if (id == ID_FILE_SAVE_REPORT ? DoFileSave() : DoSave(QString(), -1))
            ShowSavedSign();
        return true;
    case ID_SAVE_FORM_FILE:
    case ID_SAVE_FORM_DB: {
        const int form = id == ID_SAVE_FORM_FILE ? 0 : 1;
        if (ui) {
            ui->SetCheck(nSaveForm == form ? 1 : 0);
        } else {
            // The title is built differently for each form, so it has to be renewed with the
            // switch. Nothing is written until the next save.
            nSaveForm = form;
            SetPathName();
        }
        return true;
    }
    case 57602:  // close
        if (!ui)
            OnFileClose();
        return true;
    default:
        return false;
    }
}

// ---- state ----------------------------------------------------------------------------

void CVkbbDoc::ResetAsNew()
{
    nLayer = 0;
    bSubTable = 0;
    bbData.varTab.RemoveAll();
    bbData.varTab.nSoft = 3;
    // Copies the document's number, so nNo has to be set before the reset.
    bbData.varTab.nNo = nNo;
    bbData.varTab.nFlag = 0;
    bbData.varTab.SetDefaults();
    ClearChangeState();
}

void CVkbbDoc::ClearChangeState()
{
    for (int& counter : nChange)
        counter = 0;
    bBold = bItalic = bUnderline = 0;
    nHAlign = nVAlign = 0;
}

void CVkbbDoc::TakeSnapshot()
{
    bbDataOrg = bbData;
    // The report's assignment leaves the variables out.
    bbDataOrg.varTab.vars = bbData.varTab.vars;
}

bool CVkbbDoc::CanSave() const
{
    // The same conditions that open IsModified, so a report that cannot be saved never brings up
    // the save question either.
    return bbData.nRowNum > 0 && bbData.nColNum > 0 && !bReadOnly;
}

void CVkbbDoc::GetCellFormat(int column, int row, int styles[4], COLORREF colors[4], COLORREF& background,
                             CVkbbPair& align, CVkbbPair& spanFrom, CVkbbPair& spanTo) const
{
    const CVkbbData& d = bbData;
    const bool inside = column >= 0 && row >= 0 && column < d.nColNum && row < d.nRowNum;
    const qsizetype cell = inside ? qsizetype(row) * d.nColNum + column : -1;
    // An index outside the list, -1 included, yields the fallback, so short or empty lists read as
    // default formatting.
    const auto at = [](const auto& list, qsizetype index, auto fallback) {
        return index >= 0 && index < list.size() ? list[index] : fallback;
    };
    background = at(d.arBackColor, cell, CVkbbData::kDefaultBackColor);
    align = at(d.arAlign, cell, CVkbbPair(0, 0));
    spanFrom = at(d.arSpanFrom, cell, CVkbbPair(0, 0));
    spanTo = at(d.arSpanTo, cell, CVkbbPair(0, 0));

    // Lines are stored with one more column than the cells, to hold the right edge of the last
    // one. With 3 columns, the cell at row 1, column 2 has cell index 5 but line index 1 * 4 + 2 =
    // 6; its right neighbour is 7 and the one below 10.
    const qsizetype stride = qsizetype(d.nColNum) + 1;
    const qsizetype g = inside ? qsizetype(row) * stride + column : -1;
    // Set to -1 separately, because g + 1 would be 0 for an outside cell and read the first
    // entry's line.
    const qsizetype right = inside ? g + 1 : -1;
    const qsizetype below = inside ? g + stride : -1;
    const CVkbbPair defaultStyle(1, 1);
    const CVkbbPair defaultColor(CVkbbData::kDefaultLineColor, CVkbbData::kDefaultLineColor);
    // Each entry keeps its left line in first and its top line in second. The right edge is thus
    // the left line of the next entry, and the bottom edge the top line of the entry below. Order
    // of the results: left, top, right, bottom.
    styles[0] = at(d.arLineStyle, g, defaultStyle).first;
    styles[1] = at(d.arLineStyle, g, defaultStyle).second;
    styles[2] = at(d.arLineStyle, right, defaultStyle).first;
    styles[3] = at(d.arLineStyle, below, defaultStyle).second;
    colors[0] = COLORREF(at(d.arLineColor, g, defaultColor).first);
    colors[1] = COLORREF(at(d.arLineColor, g, defaultColor).second);
    colors[2] = COLORREF(at(d.arLineColor, right, defaultColor).first);
    colors[3] = COLORREF(at(d.arLineColor, below, defaultColor).second);
}

// ---- text export ----------------------------------------------------------------------

QString CVkbbDoc::GetTextFileName(const QString& folder) const
{
    QString name = QStringLiteral("××表");
    if (!bbData.sNa.isEmpty()) {
        // Name A, sub-table number 1\2 and table name B give "A(1-2B)", so the backslash does not
        // reach the file name as a separator.
        if (bSubTable)
            name = QStringLiteral("%1(%2%3)").arg(bbData.sNa, QString(sSubNo).replace(u'\\', u'-'), bbData.sTabNa);
        else
            name = bbData.sNa;
    }
    // A name is one level of the folder, and no hidden file: a "/" the operator typed reads
    // as "-", other separators, control characters and leading dots become "_".
    name.replace(u'/', u'-');
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(FileNamePartOf(name) + QStringLiteral(".TXT"));
}

QString CVkbbDoc::WriteTexts(const QString& path) const
{
    CVkTextFile file;
    bool written = file.OpenWrite(path);
    if (written) {
        // A negative count is taken as 0 and produces an empty file rather than an error.
        const int columns = std::max(bbData.nColNum, 0);
        const int rows = std::max(bbData.nRowNum, 0);
        for (int r = 0; r < rows; ++r) {
            QString line;
            for (int c = 0; c < columns; ++c) {
                const QString cell = bbData.GetCell(c, r);
                QString text = CVkbbData::GetPlainLayer(cell, 0);
                // The trim runs on a copy, so the exported text keeps its own spaces. When
                // TrimText returns true, layer 3, the sub-table body, takes the place of layer 0,
                // the parent body.
                QString blank = text;
                if (TrimText(blank, 0))
                    text = CVkbbData::GetLayer(cell, 3);
                // The tab goes before every cell but the first, empty ones included, so columns
                // stay aligned: 3 columns always give 2 separators.
                if (c > 0)
                    line += u'\t';
                line += text;
            }
            WriteText(file, line, QStringLiteral("\n"));
        }
        // The file that was there is replaced only by the complete new one.
        written = file.Close();
    }
    return written ? QString() : file.Reason();
}

bool CVkbbDoc::WriteTextFile(const QString& path, QWidget* parent) const
{
    // An empty reason means success. OnSaveAsText calls WriteTexts directly instead of this
    // method, because the message here would appear while its wait box is still up.
    const QString reason = WriteTexts(path);
    if (reason.isEmpty())
        return true;
    ShowWriteFailure(path, reason, parent);
    return false;
}

void CVkbbDoc::OnSaveAsText()
{
    QWidget* parent = m_pFrame;
    QString path = PromptForFile(FileChoice::Save, QString(), GetTextFileName(),
                                 QStringLiteral("文本文档(*.TXT;*.XLS)|*.TXT;*.XLS||"), parent);
    if (path.isEmpty())
        return;
    // An extension the operator chose is kept. A name ending in .XLS receives the same
    // tab-separated text, as WriteTexts does not look at the suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".TXT");
    QString reason;
    {
        CVkWaitBox wait;
        reason = WriteTexts(path);
    }
    // The wait box is gone before the failure is shown.
    if (!reason.isEmpty())
        ShowWriteFailure(path, reason, parent);
}
