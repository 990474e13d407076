/*
 * Runs the format commands of the report view and keeps the format bar and status bar in line with
 * the selection. OnFormatCmdMsg answers menu queries and starts commands; the methods that change
 * alignment and lines read the selection, change it through the document, redraw, and log the
 * difference from copies taken before. Choices in the bar's lists reach the pane last active,
 * whose close-up methods read the entry first and then let TakeComboChoice accept it once.
 * RefreshFormatBar works the other way, from the cells to the lists and to the document fields
 * that give the menu its check marks.
 */
#include "reportedit/VkbbFormatCmds.h"

#include "data/CodeText.h"
#include "platform/Prompt.h"
#include "reportedit/VkbbAlignDlg.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbLineDlg.h"
#include "reportedit/VkbbView.h"
#include "ui/VkFontDlg.h"

#include <QComboBox>
#include <QLabel>

namespace {

CVkbbFormatBar* FormatBarOf(const CVkbbDoc* doc)
{
    CVkbbChildFrm* frame = doc ? doc->GetFrame() : nullptr;
    return frame ? frame->GetFormatBar() : nullptr;
}

// The pane the frame's lists speak to: the one that had the focus last.
CVkbbView* ListTarget(CVkbbDoc* doc)
{
    CVkbbChildFrm* frame = doc ? doc->GetFrame() : nullptr;
    return frame ? frame->GetActiveView() : nullptr;
}

// The lists report a choice only when they close with one (activated), never while the
// operator scrolls through them.
void ConnectFormatBar(CVkbbFormatBar* bar, CVkbbDoc* doc)
{
    QComboBox* face = bar->GetFaceCombo();
    // InitFormatBar stops early only once the face list has entries, and would connect again if no
    // face name were found; the property on the list keeps a choice from running twice.
    if (face->property("zqConnected").toBool())
        return;
    face->setProperty("zqConnected", true);
    // A QPointer turns null when the document is deleted, so a list that outlives it finds no pane
    // and does nothing.
    const QPointer<CVkbbDoc> target(doc);
    const auto route = [target](void (CVkbbView::*closeUp)()) {
        return [target, closeUp](int) {
            if (CVkbbView* view = ListTarget(target)) {
                // Comes before the close-up method, since TakeComboChoice refuses any choice for
                // which m_bComboChoice is not set.
                view->OnFormatComboSelEndOk();
                (view->*closeUp)();
            }
        };
    };
    QObject::connect(face, &QComboBox::activated, face, route(&CVkbbView::OnFontNameCloseUp));
    QObject::connect(bar->GetSizeCombo(), &QComboBox::activated, bar->GetSizeCombo(),
                     route(&CVkbbView::OnFontSizeCloseUp));
    QObject::connect(bar->GetZoomCombo(), &QComboBox::activated, bar->GetZoomCombo(),
                     route(&CVkbbView::OnZoomCloseUp));
}

// The look of the selection with the face or size of the list's entry; false without one.
bool ListFont(CVkbbDoc* doc, const QComboBox* list, bool size, CVkbbFontState& state)
{
    if (list->currentIndex() < 0)
        return false;
    QString varying;
    // Fills the whole look first, so that only the face or the height differs from the selection's
    // own look when ApplyFont gets it.
    doc->GetSelectionFontState(state, varying);
    const QString entry = list->itemText(list->currentIndex());
    // A size entry's number is stored as it stands: "12" is height 12.
    if (size)
        state.font.lfHeight = entry.trimmed().toInt();
    else
        state.font.lfFaceName = entry;
    return true;
}

// Codes below 10 are horizontal settings and the rest are vertical ones raised by 10, so that one
// number says which of the two to set: ID_ALIGN_ROWS_TOP gives 12, a vertical value of 2. An id
// that is no alignment gives -1.
int AlignCodeOf(int id)
{
    switch (id) {
    case ID_ALIGN_LEFT: return 0;
    case ID_ALIGN_RIGHT: return 1;
    case ID_ALIGN_CENTER: return 2;
    case ID_ALIGN_DISTRIBUTE: return 3;
    case ID_ALIGN_SPAN_LEFT: return 4;
    case ID_ALIGN_SPAN_RIGHT: return 5;
    case ID_ALIGN_SPAN_CENTER: return 6;
    case ID_ALIGN_SPAN_DISTRIBUTE: return 7;
    case ID_ALIGN_MIDDLE: return 10;
    case ID_ALIGN_ROWS_BOTTOM: return 11;
    case ID_ALIGN_ROWS_TOP: return 12;
    case ID_ALIGN_ROWS_MIDDLE: return 14;
    default: return -1;
    }
}

// The position found here is the index into kPresets, so both arrays must keep the same order.
// ID_LINES_FRAME_THICK stands at 3, and entry 3 sets the frame to style 2 and leaves the inner
// lines alone.
int LinePresetOf(int id)
{
    static const int ids[9] = {ID_LINES_FRAME_THICK_GRID_THIN, ID_LINES_FRAME_THICK_NO_GRID, ID_LINES_ALL_THIN,
                               ID_LINES_FRAME_THICK,           ID_LINES_FRAME_THIN,          ID_LINES_GRID_THICK,
                               ID_LINES_GRID_THIN,             ID_LINES_NO_GRID,             ID_LINES_NO_FRAME};
    for (int p = 0; p < 9; ++p)
        if (ids[p] == id)
            return p;
    return -1;
}

// The nine presets: frame style and inner style (-1 left alone), and whether the frame's
// colour becomes black. The inner colour becomes black whenever the inner style is set.
struct LinePreset {
    int frame;
    bool frameColour;
    int inner;
};
const LinePreset kPresets[9] = {
    {2, true, 1}, {2, true, 0}, {1, true, 1}, {2, true, -1}, {1, true, -1},
    {-1, false, 2}, {-1, false, 1}, {-1, false, 0}, {0, false, 0},
};

} // namespace

// A non-null ui asks for the command's state and a null one runs it. True means the id was
// recognised, even if the command then does nothing; false means it belongs to none of these
// commands.
bool CVkbbView::OnFormatCmdMsg(int id, CCmdUI* ui)
{
    if (!m_pDocument)
        return false;
    CVkbbDoc& doc = *m_pDocument;
    const auto checked = [ui](bool check) {
        ui->Enable(true);
        ui->SetCheck(check ? 1 : 0);
        return true;
    };
    switch (id) {
    case ID_FORMAT_FONT:
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        OnFormatFont();
        return true;
    case ID_FORMAT_BOLD:
    case ID_FORMAT_ITALIC:
    case ID_FORMAT_UNDERLINE: {
        const int attribute = id == ID_FORMAT_BOLD ? 0 : id == ID_FORMAT_ITALIC ? 1 : 2;
        if (ui)
            return checked((attribute == 0 ? doc.bBold : attribute == 1 ? doc.bItalic : doc.bUnderline) != 0);
        ToggleFontAttribute(attribute);
        return true;
    }
    case ID_FORMAT_ALIGNMENT:
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        ApplyAlignment(-1);
        return true;
    case ID_FORMAT_LINES:
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        ApplyLines(-1);
        return true;
    case ID_INSERT_ROWS_COLUMNS:
        if (ui)
            return OnUpdateInsertRowsCols(ui), true;
        OnInsertRowsCols();
        return true;
    case ID_DELETE_ROWS_COLUMNS:
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        OnDeleteRowsCols();
        return true;
    case ID_ROW_COLUMN_SIZE:
        // Also in a read-only report, whose changes are never saved.
        if (ui)
            return ui->Enable(!IsEmptyReport()), true;
        OnFormatSizes();
        return true;
    case ID_NUMBER_FORMAT:
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        OnFormatNumber();
        return true;
    default: break;
    }
    if (const int code = AlignCodeOf(id); code >= 0) {
        // Mixed alignment is kept as -1 by RefreshFormatBar and matches no code, so no entry is
        // checked.
        if (ui)
            return checked(code < 10 ? doc.nHAlign == code : doc.nVAlign == code - 10);
        ApplyAlignment(code);
        return true;
    }
    if (const int preset = LinePresetOf(id); preset >= 0) {
        if (ui)
            return OnUpdateFormatCommand(ui), true;
        ApplyLines(preset);
        return true;
    }
    return false;
}

// ---- format bar ------------------------------------------------------------------------

void CVkbbView::InitFormatBar()
{
    m_bComboChoice = false;
    CVkbbFormatBar* bar = FormatBarOf(m_pDocument);
    if (!bar || !m_pDocument)
        return;
    QComboBox* face = bar->GetFaceCombo();
    QComboBox* size = bar->GetSizeCombo();
    QComboBox* zoom = bar->GetZoomCombo();
    // Entries go up by 25 from 25%, so a zoom of 100 is entry (100 - 25) / 25 = 3; OnZoomCloseUp
    // turns it back.
    const int zoomEntry = (m_pDocument->bbData.nScrFact - 25) / 25;
    // A bar already filled needs only its zoom set. setCurrentIndex does not emit activated, so
    // showing a value here never runs a close-up method.
    if (face->count() > 0) {
        zoom->setCurrentIndex(zoomEntry);
        return;
    }
    ConnectFormatBar(bar, m_pDocument);
    for (const QString& name : CVkFontDlg::FaceNames())
        if (face->findText(name, Qt::MatchExactly) < 0)
            face->addItem(name);
    face->setCurrentIndex(face->findText(QStringLiteral("宋体"), Qt::MatchExactly));
    if (size->count() == 0) {
        size->addItems(CVkFontDlg::SizeTexts());
        size->setCurrentIndex(5);
        zoom->addItems({QStringLiteral(" 25%"), QStringLiteral(" 50%"), QStringLiteral(" 75%"), QStringLiteral("100%"),
                        QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("175%"),
                        QStringLiteral("200%")});
        zoom->setCurrentIndex(3);
    }
    size->setCurrentIndex(size->findText(QStringLiteral("12"), Qt::MatchExactly));
    zoom->setCurrentIndex(zoomEntry);
}

void CVkbbView::RefreshFormatBar()
{
    if (!m_pDocument)
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbFontState state;
    QString varying;
    doc.GetSelectionFontState(state, varying);
    // varying lists the codes of what differs within the selection; an attribute differs if either
    // its on or its off code is there.
    const auto varies = [&varying](char16_t on, char16_t off) {
        return varying.contains(FontSpecCode(on)) || varying.contains(FontSpecCode(off));
    };
    if (CVkbbFormatBar* bar = FormatBarOf(m_pDocument)) {
        QComboBox* face = bar->GetFaceCombo();
        QComboBox* size = bar->GetSizeCombo();
        // -1 leaves the list blank, both for mixed faces and for a face the list lacks.
        face->setCurrentIndex(varying.contains(FontSpecCode(FontSpec::Face))
                                  ? -1
                                  : face->findText(state.font.lfFaceName, Qt::MatchExactly));
        size->setCurrentIndex(varying.contains(FontSpecCode(FontSpec::Size))
                                  ? -1
                                  : size->findText(QString::number(state.font.lfHeight), Qt::MatchExactly));
    }
    // These fields feed the check marks in OnFormatCmdMsg; a partly bold selection counts as not
    // bold, in line with ToggleFontAttribute, which then sets it everywhere.
    doc.bBold = !varies(FontSpec::BoldOn, FontSpec::BoldOff) && state.font.lfWeight == 700;
    doc.bItalic = !varies(FontSpec::ItalicOn, FontSpec::ItalicOff) && state.font.lfItalic;
    doc.bUnderline = !varies(FontSpec::UnderlineOn, FontSpec::UnderlineOff) && state.font.lfUnderline;

    CVkbbPair align;
    bool uniform[2] = {};
    bool several = false;
    doc.GetSelectionAlignment(align, uniform, several);
    doc.nHAlign = uniform[0] && align.first >= 0 ? align.first : -1;
    doc.nVAlign = uniform[1] && align.second >= 0 ? align.second : -1;
    ShowCellPosition();
}

// Gives the pane its focus back even when no choice is waiting, and clears the flag so that one
// choice is applied once. An empty report leaves both as they were.
bool CVkbbView::TakeComboChoice()
{
    if (IsEmptyReport())
        return false;
    setFocus();
    if (!m_bComboChoice)
        return false;
    m_bComboChoice = false;
    return true;
}

// The lists' entries are read before TakeComboChoice gives the pane its focus back: the pane
// taking the focus shows the current cell's look in the lists, which would undo the choice.
void CVkbbView::OnFontNameCloseUp()
{
    CVkbbFormatBar* bar = FormatBarOf(m_pDocument);
    CVkbbFontState state;
    const bool listed = !IsEmptyReport() && bar && ListFont(m_pDocument, bar->GetFaceCombo(), false, state);
    // TakeComboChoice is called first so that focus returns and the flag clears even if the list
    // had no entry; swapped, the short circuit would skip both.
    if (TakeComboChoice() && listed) {
        ApplyFont(state.font, state.color, FontSpecCode(FontSpec::Face));
        // The caret takes the new height and the lists show the look the cells now have.
        SetCurrentCell(m_pDocument->bbData.ptCur.first, m_pDocument->bbData.ptCur.second, kRepaintFocus);
    }
}

void CVkbbView::OnFontSizeCloseUp()
{
    CVkbbFormatBar* bar = FormatBarOf(m_pDocument);
    CVkbbFontState state;
    const bool listed = !IsEmptyReport() && bar && ListFont(m_pDocument, bar->GetSizeCombo(), true, state);
    if (TakeComboChoice() && listed) {
        ApplyFont(state.font, state.color, FontSpecCode(FontSpec::Size));
        // The caret takes the new height and the lists show the look the cells now have.
        SetCurrentCell(m_pDocument->bbData.ptCur.first, m_pDocument->bbData.ptCur.second, kRepaintFocus);
    }
}

void CVkbbView::OnZoomCloseUp()
{
    CVkbbFormatBar* bar = FormatBarOf(m_pDocument);
    const int entry = bar ? bar->GetZoomCombo()->currentIndex() : -1;
    if (!TakeComboChoice() || !bar)
        return;
    if (entry < 0)
        return;
    CVkbbDoc& doc = *m_pDocument;
    // The reverse of InitFormatBar's sum: entry 5 gives 6 * 25 = 150.
    const int zoom = (entry + 1) * 25;
    if (zoom == doc.bbData.nScrFact)
        return;
    doc.bbData.nScrFact = zoom;
    RedrawAllPanes(true);
    EnsureCellVisible(false);
    // Zoom is part of the report's data but gets no undo entry here, so it is only counted as a
    // change, and not at all in a read-only report.
    if (!doc.bReadOnly)
        doc.CountUnloggedChange(8);
}

// ---- fonts -----------------------------------------------------------------------------

void CVkbbView::ToggleFontAttribute(int attribute)
{
    if (IsEmptyReport())
        return;
    setFocus();
    CVkbbDoc& doc = *m_pDocument;
    CVkbbFontState state;
    QString varying;
    doc.GetSelectionFontState(state, varying);
    static const char16_t on[3] = {FontSpec::BoldOn, FontSpec::ItalicOn, FontSpec::UnderlineOn};
    static const char16_t off[3] = {FontSpec::BoldOff, FontSpec::ItalicOff, FontSpec::UnderlineOff};
    const bool varies = varying.contains(FontSpecCode(on[attribute])) || varying.contains(FontSpecCode(off[attribute]));
    const bool isOn = attribute == 0 ? state.font.lfWeight == 700
                      : attribute == 1 ? state.font.lfItalic != 0
                                       : state.font.lfUnderline != 0;
    // Set on the whole selection unless every character has it already.
    const int value = !varies && isOn ? 0 : 1;
    switch (attribute) {
    case 0:
        // The document's field follows at once so that the menu mark is right before the next
        // refresh.
        doc.bBold = value;
        state.font.lfWeight = value ? 700 : 400;
        break;
    case 1:
        doc.bItalic = value;
        state.font.lfItalic = std::uint8_t(value);
        break;
    default:
        doc.bUnderline = value;
        state.font.lfUnderline = std::uint8_t(value);
        break;
    }
    ApplyFont(state.font, state.color, FontSpecCode(value ? on[attribute] : off[attribute]));
}

void CVkbbView::OnFormatFont()
{
    if (IsEmptyReport())
        return;
    CVkbbFontState state;
    QString varying;
    m_pDocument->GetSelectionFontState(state, varying);
    // varying tells the dialog which attributes differ; BuildFontSpec then gives the font, the
    // colour and the codes that ApplyFont is to apply.
    CVkFontDlg dialog(state.font, state.color, varying);
    if (dialog.DoModal() != IDOK)
        return;
    QString spec;
    dialog.BuildFontSpec(&state.font, &state.color, &spec);
    ApplyFont(state.font, state.color, spec);
}

// ---- alignment and lines ---------------------------------------------------------------

void CVkbbView::ApplyAlignment(int code)
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbPair align;
    bool uniform[2] = {};
    bool several = false;
    doc.GetSelectionAlignment(align, uniform, several);
    // Code -1 asks through the dialog, 0 to 9 sets the horizontal value and higher ones the
    // vertical: 12 makes v 2 and sets setV. setH and setV say which of the pair is written, so the
    // other may stay mixed.
    int h = align.first, v = align.second;
    bool setH = false, setV = false;
    if (code == -1) {
        CVkbbAlignDlg dialog;
        dialog.m_nH = h;
        dialog.m_nV = v;
        dialog.m_bSetH = uniform[0];
        dialog.m_bSetV = uniform[1];
        dialog.m_bSeveral = several;
        if (dialog.DoModal() != IDOK)
            return;
        h = dialog.m_nH;
        v = dialog.m_nV;
        setH = dialog.m_bSetH;
        setV = dialog.m_bSetV;
    } else if (code < 10) {
        // Nothing to do when the whole selection has this alignment already; a mixed selection
        // goes on even if h happens to equal the code.
        if (uniform[0] && h == code)
            return;
        h = doc.nHAlign = code;
        setH = true;
    } else {
        v = doc.nVAlign = code - 10;
        setV = true;
    }
    // Taken before the change, as DiffAlignment compares them with the new state. It returns false
    // when nothing differs, and then no undo step is logged.
    const QList<CVkbbPair> before = d.arAlign, from = d.arSpanFrom, to = d.arSpanTo;
    if (doc.SetSelectionAlignment(h, v, setH, setV))
        RedrawAllPanes(false);
    CBbUndoRec entry;
    if (doc.DiffAlignment(before, from, to, entry))
        doc.RecordUndo(entry, true, true, true);
}

void CVkbbView::ApplyLines(int preset)
{
    if (IsEmptyReport() || preset < -1 || preset > 8)
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbLines lines;
    if (!doc.GetSelectionLines(lines))
        return;
    // Line styles, colours and backgrounds are logged together as one step, so all three are
    // copied before the change.
    const QList<CVkbbPair> styles = d.arLineStyle, colors = d.arLineColor;
    const QList<COLORREF> backgrounds = d.arBackColor;
    if (preset == -1) {
        CVkbbLineDlg dialog(lines);
        if (dialog.DoModal() != IDOK)
            return;
        lines = dialog.GetResult();
    } else {
        const LinePreset& p = kPresets[preset];
        for (int side = 0; side < 4; ++side) {
            // A frame of -1 clears the flag and std::max turns the style into 0, so a preset such
            // as {-1, false, 2} leaves the sides alone and sets only the inner lines.
            lines.styleFlag[side] = p.frame >= 0;
            lines.style[side] = std::max(p.frame, 0);
            lines.colorFlag[side] = p.frameColour;
            lines.color[side] = 0;
        }
        lines.innerStyleFlag = lines.innerColorFlag = p.inner >= 0;
        lines.innerStyle = std::max(p.inner, 0);
        lines.innerColor = 0;
        lines.backgroundFlag = false;
    }
    doc.SetSelectionLines(lines);
    RedrawAllPanes(false);
    CBbUndoRec entry;
    if (doc.DiffLines(styles, colors, backgrounds, entry))
        doc.RecordUndo(entry, true, true, true);
}

// ---- status bar ------------------------------------------------------------------------

void CVkbbView::ShowStatusText(int pane, const QString& text)
{
    if (IsEmptyReport())
        return;
    CVkbbChildFrm* frame = m_pDocument->GetFrame();
    if (QLabel* label = frame ? frame->GetStatusPane(pane) : nullptr) {
        label->setText(text);
        // repaint draws at once, so the text shows even if the event loop is kept busy afterwards.
        label->repaint();
    }
}

void CVkbbView::ShowCellPosition()
{
    if (!m_pDocument)
        return;
    const CVkbbPair cell = m_pDocument->bbData.ptCur;
    // Rows count from 0 inside and from 1 for the operator: row 4 reads as 5.
    ShowStatusText(2, QStringLiteral("%1栏,%2行").arg(ColumnNumberToLetters(cell.first)).arg(cell.second + 1));
}
