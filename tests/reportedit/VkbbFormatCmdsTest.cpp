#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbAlignDlg.h"
#include "reportedit/VkbbFormatCmds.h"
#include "reportedit/VkbbLineDlg.h"
#include "reportedit/VkbbView.h"

#include "ui/VkDlg.h"
#include "ui/VkFontDlg.h"

#include "support/KeyPress.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace {

// A 5 x 5 report in a pane, with a span, a thick line, a coloured line and a background.
struct FormatPane {
    CVkbbDoc doc;
    std::unique_ptr<CVkbbView> view;
    FormatPane()
    {
        CVkbbData& d = doc.bbData;
        d.SetGridSize(5, 5);
        for (int i = 0; i < 25; ++i)
            d.arCell[i] = u"%1"_s.arg(i);
        d.arAlign[d.CellIndex(3, 3)] = {2, 1};
        d.arLineStyle[d.PointIndex(2, 2)] = {2, 3};
        d.arLineColor[d.PointIndex(1, 2)] = {0xFF, 0xFF00};
        d.arBackColor[d.CellIndex(1, 1)] = 0xEEEEEE;
        d.ptCur = {1, 1};
        view = std::make_unique<CVkbbView>(&doc);
    }
    void Run(int id) { view->OnFormatCmdMsg(id, nullptr); }
    bool Checked(int id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view->OnFormatCmdMsg(id, &ui));
        return ui.m_nCheck == 1;
    }
    void Select(const CVkbbRect& range, const QList<CVkbbRect>& extra = {})
    {
        doc.bbData.nSelMode = 2;
        doc.bbData.rectSel = range;
        doc.bbData.arArea = extra;
    }
    CVkbbPair Style(int c, int r) const { return doc.bbData.arLineStyle[doc.bbData.PointIndex(c, r)]; }
    CVkbbPair Colour(int c, int r) const { return doc.bbData.arLineColor[doc.bbData.PointIndex(c, r)]; }
    CVkbbPair Align(int c, int r) const { return doc.bbData.arAlign[doc.bbData.CellIndex(c, r)]; }
};

struct Formats {
    QList<CVkbbPair> align, from, to, styles, colours;
    QList<COLORREF> backgrounds;
    explicit Formats(const CVkbbData& d)
        : align(d.arAlign), from(d.arSpanFrom), to(d.arSpanTo), styles(d.arLineStyle), colours(d.arLineColor),
          backgrounds(d.arBackColor)
    {
    }
    bool operator==(const Formats&) const = default;
};

const int kPresetIds[9] = {43336, 43337, 43338, 43339, 43340, 43341, 43342, 43343, 33354};
const int kAlignIds[12] = {43310, 43312, 43311, 43327, 43328, 43330, 43329, 43331, 43334, 43333, 43332, 43335};

TEST(VkbbFormatCmds, FormatCommandsNeedARowAColumnAndAWritableReport)
{
    const struct {
        int columns, rows;
        bool readOnly;
        bool enabled;
    } cases[] = {
        {3, 2, false, true}, {1, 1, false, true}, {0, 2, false, false},
        {3, 0, false, false}, {3, 2, true, false}, {0, 0, true, false},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData.SetGridSize(c.columns, c.rows);
        doc.bReadOnly = c.readOnly;
        CVkbbView view(&doc);
        CCmdUI ui(ID_FORMAT_FONT);
        ui.Enable(!c.enabled);
        EXPECT_EQ(view.OnUpdateFormatCommand(&ui), c.enabled) << c.columns << "x" << c.rows << " " << c.readOnly;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.columns << "x" << c.rows << " " << c.readOnly;
        // The presets and the dialogs follow the rule; the toggles do not.
        for (int id : {ID_LINES_NO_GRID, ID_FORMAT_LINES, ID_FORMAT_ALIGNMENT, ID_NUMBER_FORMAT}) {
            CCmdUI other(id);
            ASSERT_TRUE(view.OnFormatCmdMsg(id, &other));
            EXPECT_EQ(other.m_bEnabled, c.enabled) << id;
        }
        CCmdUI bold(ID_FORMAT_BOLD);
        ASSERT_TRUE(view.OnFormatCmdMsg(ID_FORMAT_BOLD, &bold));
        EXPECT_TRUE(bold.m_bEnabled);
    }
}

// Every preset and alignment code on a range, one cell and two Ctrl ranges, each undone.
TEST(VkbbFormatCmds, EachPresetAndAlignmentUndoesToTheSameArrays)
{
    const struct {
        const char* name;
        bool range;
        CVkbbRect rect;
        QList<CVkbbRect> extra;
    } selections[] = {
        {"3x3", true, {1, 1, 3, 3}, {}},
        {"cell", false, {}, {}},
        {"ctrl", true, {3, 3, 4, 4}, {{0, 0, 1, 1}}},
    };
    QList<int> ids(std::begin(kPresetIds), std::end(kPresetIds));
    ids.append(QList<int>(std::begin(kAlignIds), std::end(kAlignIds)));
    for (const auto& s : selections)
        for (int id : ids) {
            FormatPane e;
            if (s.range)
                e.Select(s.rect, s.extra);
            const Formats before(e.doc.bbData);
            e.Run(id);
            const bool changed = !(Formats(e.doc.bbData) == before);
            EXPECT_EQ(e.doc.undoLog.size(), changed ? 1 : 0) << s.name << " " << id;
            // On the range every command changes something; on Ctrl ranges only the plain
            // alignment codes do (lines never apply to several ranges).
            const bool line = id == 33354 || (id >= 43336 && id <= 43343);
            const bool span = id == 43335 || (id >= 43328 && id <= 43331);
            if (s.range) {
                EXPECT_EQ(changed, s.extra.isEmpty() || (!line && !span)) << s.name << " " << id;
            }
            e.view->OnEditUndo();
            EXPECT_TRUE(Formats(e.doc.bbData) == before) << s.name << " " << id;
        }
}

TEST(VkbbFormatCmds, WhatThePresetsAndCodesDo)
{
    {
        // 框粗网细 on the 3 x 3 range: a thick frame, thin black inner lines.
        FormatPane e;
        e.Select({3, 3, 1, 1});
        e.Run(ID_LINES_FRAME_THICK_GRID_THIN);
        EXPECT_EQ(e.Style(1, 1), CVkbbPair(2, 2));
        EXPECT_EQ(e.Style(4, 2).first, 2);   // right edge
        EXPECT_EQ(e.Style(2, 4).second, 2);  // bottom edge
        EXPECT_EQ(e.Style(2, 2), CVkbbPair(1, 1));
        EXPECT_EQ(e.Colour(1, 2), CVkbbPair(0, 0));
        EXPECT_EQ(e.doc.bbData.arBackColor[e.doc.bbData.CellIndex(1, 1)], 0xEEEEEEu);
        // 去掉网格线 then removes the inner lines only.
        e.Run(ID_LINES_NO_GRID);
        EXPECT_EQ(e.Style(2, 2), CVkbbPair(0, 0));
        EXPECT_EQ(e.Style(3, 3), CVkbbPair(0, 0));
        EXPECT_EQ(e.Style(1, 2).first, 2);
        EXPECT_EQ(e.Style(2, 1).second, 2);
        EXPECT_EQ(e.doc.undoLog.size(), 2);
    }
    {
        // 去掉边框线 keeps the frame's colours.
        FormatPane e;
        e.Select({1, 1, 3, 3});
        e.Run(ID_LINES_NO_FRAME);
        EXPECT_EQ(e.Style(1, 2), CVkbbPair(0, 0));
        EXPECT_EQ(e.Style(4, 3).first, 0);
        EXPECT_EQ(e.Colour(1, 2).first, 0xFF);
        EXPECT_EQ(e.Style(2, 2), CVkbbPair(0, 0));
        EXPECT_EQ(e.Colour(2, 2), CVkbbPair(0, 0));
    }
    {
        // A span code on the current cell stores the plain code; the check marks follow.
        FormatPane e;
        e.doc.bbData.ptCur = {3, 3};
        e.Run(ID_ALIGN_SPAN_LEFT);
        EXPECT_EQ(e.Align(3, 3), CVkbbPair(0, 1));
        EXPECT_EQ(e.doc.bbData.arSpanTo[e.doc.bbData.CellIndex(3, 3)], CVkbbPair(0, 0));
        EXPECT_EQ(e.doc.undoLog.size(), 1);
        // A range: 跨行居中 spans the rows; its button alone is checked after the refresh.
        e.Select({0, 0, 1, 2});
        e.Run(ID_ALIGN_ROWS_MIDDLE);
        EXPECT_EQ(e.Align(1, 2), CVkbbPair(0, 4));
        EXPECT_EQ(e.doc.bbData.arSpanTo[e.doc.bbData.CellIndex(1, 2)].second, 2);
        e.doc.nVAlign = 0;
        e.view->RefreshFormatBar();
        for (int id : {ID_ALIGN_MIDDLE, ID_ALIGN_ROWS_BOTTOM, ID_ALIGN_ROWS_TOP, ID_ALIGN_ROWS_MIDDLE})
            EXPECT_EQ(e.Checked(id), id == ID_ALIGN_ROWS_MIDDLE) << id;
        EXPECT_TRUE(e.Checked(ID_ALIGN_LEFT));
        // The same horizontal code again on a uniform range records nothing.
        e.Run(ID_ALIGN_LEFT);
        EXPECT_EQ(e.doc.undoLog.size(), 2);
    }
    {
        // Two Ctrl ranges: a plain code reaches both, a span code neither.
        FormatPane e;
        e.Select({3, 3, 4, 4}, {{0, 0, 1, 1}});
        e.Run(ID_ALIGN_RIGHT);
        EXPECT_EQ(e.Align(0, 0).first, 1);
        EXPECT_EQ(e.Align(4, 4).first, 1);
        EXPECT_EQ(e.Align(2, 2).first, 0);
        e.Run(ID_ALIGN_SPAN_CENTER);
        EXPECT_EQ(e.Align(0, 0).first, 1);
        EXPECT_EQ(e.doc.undoLog.size(), 1);
    }
}

TEST(VkbbFormatCmds, BoldSetsUnlessEverythingIsBold)
{
    const struct {
        QStringList cells;
        QStringList expected;
        int bold;
    } cases[] = {
        {{u"~Ga"_s, u"~Gb"_s}, {u"a"_s, u"b"_s}, 0},
        {{u"~Ga"_s, u"b"_s}, {u"~Ga"_s, u"~Gb"_s}, 1},
        {{u"a"_s, u"~Gb"_s}, {u"~Ga"_s, u"~Gb"_s}, 1},
    };
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData.SetGridSize(2, 1);
        doc.bbData.arCell = {Coded(c.cells[0]), Coded(c.cells[1])};
        doc.bbData.nSelMode = 2;
        doc.bbData.rectSel = {0, 0, 1, 0};
        CVkbbView view(&doc);
        view.OnBold();
        EXPECT_EQ(doc.bbData.arCell, QStringList({Coded(c.expected[0]), Coded(c.expected[1])})) << qPrintable(c.cells.join(u','));
        EXPECT_EQ(doc.bBold, c.bold);
        view.RefreshFormatBar();
        EXPECT_EQ(doc.bBold, c.bold);
        view.OnEditUndo();
        EXPECT_EQ(doc.bbData.arCell, QStringList({Coded(c.cells[0]), Coded(c.cells[1])}));
    }
}

TEST_F(ReportEditTest, TheFormatBarFillsOnceAndItsListsApplyWhenTheyClose)
{
    CVkbbDoc* doc = reportTemplate()->OpenReport(QString(), 0, -1, QString(), false, false);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    CVkbbFormatBar* bar = frame->GetFormatBar();
    QComboBox* face = bar->GetFaceCombo();
    QComboBox* size = bar->GetSizeCombo();
    QComboBox* zoom = bar->GetZoomCombo();
    EXPECT_EQ(face->currentText(), u"宋体"_s);
    EXPECT_EQ(size->count(), 16);
    EXPECT_EQ(size->currentText(), u"12"_s);
    EXPECT_EQ(zoom->count(), 8);
    EXPECT_EQ(zoom->currentIndex(), 3);
    const int faces = face->count();
    // A second pane finds the lists filled and only selects its zoom.
    doc->bbData.nScrFact = 150;
    frame->GetViews()[1]->InitFormatBar();
    EXPECT_EQ(face->count(), faces);
    EXPECT_EQ(zoom->currentIndex(), 5);

    doc->bbData.SetGridSize(3, 3);
    doc->bbData.ptCur = {2, 1};
    doc->bbData.arCell[doc->bbData.CellIndex(2, 1)] = u"x"_s;
    doc->bbData.nSelMode = 2;
    doc->bbData.rectSel = {2, 1, 2, 1};
    CVkbbView* view = frame->GetActiveView();
    const struct {
        int entry;
        int zoom;
        int counter;
    } zooms[] = {{0, 25, 1}, {7, 200, 2}, {7, 200, 2}};
    doc->bbData.nScrFact = 100;
    for (const auto& z : zooms) {
        zoom->setCurrentIndex(z.entry);
        emit zoom->activated(z.entry);
        EXPECT_EQ(doc->bbData.nScrFact, z.zoom);
        EXPECT_EQ(doc->nChange[8], z.counter);
    }
    // Scrolling through a list applies nothing; the list closing with a choice does.
    view->OnZoomCloseUp();
    EXPECT_EQ(doc->nChange[8], 2);
    size->setCurrentIndex(size->findText(u"20"_s));
    emit size->activated(size->currentIndex());
    face->setCurrentIndex(face->findText(u"黑体"_s));
    emit face->activated(face->currentIndex());
    const QString cell = doc->bbData.GetCell(2, 1);
    EXPECT_TRUE(cell.contains(Coded(u"~P20"_s))) << qPrintable(cell);
    EXPECT_TRUE(cell.contains(Coded(u"~O黑体"_s))) << qPrintable(cell);
    EXPECT_EQ(doc->undoLog.size(), 2);

    // The refresh shows the cell's look and its position.
    face->setCurrentIndex(0);
    view->RefreshFormatBar();
    EXPECT_EQ(face->currentText(), u"黑体"_s);
    EXPECT_EQ(size->currentText(), u"20"_s);
    EXPECT_EQ(frame->GetStatusPane(2)->text(), u"C栏,2行"_s);
}

// A size picked with only the current cell chosen (no range, no text marked in it) is the
// whole cell's, shown at once, as for a range of that one cell, and undone in one step; with
// text marked in the cell, only that text takes it. A code left at the caret would change
// nothing on the screen, not even what is typed after it.
TEST_F(ReportEditTest, ASizeFromTheListIsTheCurrentCellsOrTheMarkedTexts)
{
    CVkbbDoc* doc = reportTemplate()->OpenReport(QString(), 0, -1, QString(), false, false);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    QComboBox* size = frame->GetFormatBar()->GetSizeCombo();
    CVkbbView* view = frame->GetActiveView();
    doc->bbData.SetGridSize(3, 3);
    const int at = doc->bbData.CellIndex(1, 2);
    const auto pick = [&](const QString& entry) {
        size->setCurrentIndex(size->findText(entry));
        emit size->activated(size->currentIndex());
    };
    const auto sizeAt = [&](int position) {
        CVkbbFontState state;
        CVkbbDoc::GetFontStateAt(doc->bbData.arCell[at], position, state);
        return int(state.font.lfHeight);
    };

    // The caret at the end of 合计, nothing marked: both characters take 22.
    doc->bbData.arCell[at] = u"合计"_s;
    doc->bbData.ptCur = {1, 2};
    doc->bbData.nSelMode = 0;
    doc->bbData.nEditCaret = doc->bbData.nEditSelFrom = doc->bbData.nEditSelTo = 4;
    pick(u"22"_s);
    EXPECT_EQ(doc->bbData.arCell[at], Coded(u"~P22|合计"_s));
    EXPECT_EQ(sizeAt(2), 22);
    EXPECT_EQ(size->currentText(), u"22"_s);
    // What is typed after it has the cell's size.
    view->OnChar(u"数"_s);
    EXPECT_EQ(doc->bbData.arCell[at], Coded(u"~P22|合计数"_s));
    view->OnEditUndo();
    view->OnEditUndo();
    EXPECT_EQ(doc->bbData.arCell[at], u"合计"_s);

    // 计 marked: only it.
    doc->bbData.ptCur = {1, 2};
    doc->bbData.nSelMode = 1;
    doc->bbData.nEditSelFrom = 2;
    doc->bbData.nEditSelTo = 4;
    pick(u"20"_s);
    EXPECT_EQ(doc->bbData.arCell[at], Coded(u"合~P20|计"_s));
    EXPECT_EQ(sizeAt(2), CVkbbFontState::Default().font.lfHeight);
    EXPECT_EQ(sizeAt(4), 20);

    // An empty cell: what is typed into it has the size picked.
    const int empty = doc->bbData.CellIndex(0, 0);
    doc->bbData.ptCur = {0, 0};
    doc->bbData.nSelMode = 0;
    doc->bbData.nEditCaret = doc->bbData.nEditSelFrom = doc->bbData.nEditSelTo = 0;
    pick(u"16"_s);
    view->OnChar(u"项"_s);
    CVkbbFontState state;
    CVkbbDoc::GetFontStateAt(doc->bbData.arCell[empty], 2, state);
    EXPECT_EQ(state.font.lfHeight, 16) << qPrintable(doc->bbData.arCell[empty]);
}

// The operator selects cells with the mouse, opens the size list by its arrow and picks a size
// with the mouse or the keys, or types one into the list's field: the selected cells take it,
// the others do not, and the list's entries are as large as the program's other texts.
TEST_F(ReportEditTest, ASizePickedFromTheFormatBarListChangesTheSelectedCells)
{
    CVkbbDoc* doc = openShownReport(3, 3);
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 9; ++i)
        doc->bbData.arCell[i] = u"x"_s;
    CVkbbChildFrm* frame = doc->GetFrame();
    // The program's window is active, so focus moves as the mouse and the lists move it.
    frame->window()->activateWindow();
    QApplication::setActiveWindow(frame->window());
    CVkbbView* view = frame->GetActiveView();
    QComboBox* size = frame->GetFormatBar()->GetSizeCombo();
    ASSERT_TRUE(view && size);
    ASSERT_TRUE(size->isVisible());
    EXPECT_GE(QFontInfo(size->view()->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());

    const struct {
        const char* how;
        int size;
    } picks[] = {{"mouse", 20}, {"keys", 24}, {"typed", 15}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.how);
        // Cells B1..C2 dragged over with the mouse.
        const QPoint scroll = view->GetScrollPosition();
        SendMouse(view->viewport(), QEvent::MouseButtonPress, view->GetCellRect(1, 0).center() - scroll);
        SendMouse(view->viewport(), QEvent::MouseMove, view->GetCellRect(2, 1).center() - scroll);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, view->GetCellRect(2, 1).center() - scroll);
        Settle();
        ASSERT_EQ(doc->bbData.nSelMode, 2);
        const CVkbbRect range = doc->NormalizedRange();
        ASSERT_EQ(QList<int>({range.left, range.top, range.right, range.bottom}), QList<int>({1, 0, 2, 1}));

        const QString entry = QString::number(pick.size);
        if (std::string_view(pick.how) == "typed") {
            QLineEdit* field = size->lineEdit();
            ASSERT_NE(field, nullptr);
            SendMouse(field, QEvent::MouseButtonPress, field->rect().center());
            SendMouse(field, QEvent::MouseButtonRelease, field->rect().center());
            field->selectAll();
            for (QChar c : entry)
                PressUserKey(field, Qt::Key(Qt::Key_0 + c.digitValue()), Qt::NoModifier, QString(c));
            PressUserKey(field, Qt::Key_Return);
        } else {
            QAbstractItemView* list = ClickListArrow(size);
            ASSERT_TRUE(list->isVisible());
            const int row = size->findText(entry);
            ASSERT_GE(row, 0);
            if (std::string_view(pick.how) == "mouse") {
                const QModelIndex index = list->model()->index(row, 0);
                list->scrollTo(index);
                const QPoint at = list->visualRect(index).center();
                SendMouse(list->viewport(), QEvent::MouseMove, at);
                Wait(QApplication::doubleClickInterval() + 100);
                SendMouse(list->viewport(), QEvent::MouseButtonPress, at);
                SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
            } else {
                const int from = list->currentIndex().row();
                for (int r = from; r != row; r += row > from ? 1 : -1)
                    PressUserKey(list, row > from ? Qt::Key_Down : Qt::Key_Up);
                PressUserKey(list, Qt::Key_Return);
            }
        }
        Settle();
        EXPECT_FALSE(size->view()->isVisible());
        // The pane has the focus back, and taking it showed the cells' look in the lists.
        EXPECT_TRUE(view->hasFocus());
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const bool inside = column >= 1 && row <= 1;
                EXPECT_EQ(doc->bbData.GetCell(column, row).contains(Coded(u"~P"_s + entry)), inside)
                    << column << ',' << row << ' ' << qPrintable(doc->bbData.GetCell(column, row));
            }
        EXPECT_EQ(size->currentText(), entry);
    }
}

// The line dialog keeps what the operator leaves alone.
TEST_F(ReportEditTest, LineDialogKeepsWhatItShowsAsKept)
{
    FormatPane e;
    CVkbbData& d = e.doc.bbData;
    // Inner lines of one style in two colours.
    d.arLineColor[d.PointIndex(2, 1)].first = 0xFF;
    e.Select({1, 1, 3, 3});
    const QList<CVkbbPair> colours = d.arLineColor;
    {
        VkModalScript script;
        script.then([](CVkDlg& dialog) {
            auto& lines = dynamic_cast<CVkbbLineDlg&>(dialog);
            // The top edge: thin, shown as such; the inner lines' colour is kept.
            EXPECT_TRUE(lines.GetDlgItemAs<QRadioButton>(1003)->isChecked());
            lines.GetDlgItemAs<QRadioButton>(1020)->click();
            EXPECT_EQ(lines.GetEdge(), 4);
            EXPECT_FALSE(lines.GetResult().innerColorFlag);
            lines.GetDlgItemAs<QRadioButton>(1002)->click();
            lines.SendCommand(IDOK);
        });
        e.Run(ID_FORMAT_LINES);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].caption, u"表线设置"_s);
    }
    EXPECT_EQ(e.Style(2, 2), CVkbbPair(0, 0));
    EXPECT_EQ(e.Style(1, 1), CVkbbPair(1, 1));  // the frame as it was
    EXPECT_EQ(e.Style(2, 2 + 1).first, 0);
    EXPECT_EQ(d.arLineColor, colours);
    EXPECT_EQ(e.doc.undoLog.size(), 1);

    // The top edge's colour from the picker; the background picker's "保持原状" sets nothing.
    int index = 0;
    while (CVkColorDlg::ColourAt(index) == 0 || CVkColorDlg::ColourAt(index) == 0xC0C0C0)
        ++index;
    const COLORREF chosen = CVkColorDlg::ColourAt(index);
    {
        VkModalScript script;
        script.then([index](CVkDlg& dialog) {
            VkModalScript pickers;
            pickers
                .then([index](CVkDlg& picker) {
                    auto& colours = dynamic_cast<CVkColorDlg&>(picker);
                    const QPointF at = colours.GetCellRect(index).center();
                    QMouseEvent press(QEvent::MouseButtonPress, at, colours.mapToGlobal(at), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(&colours, &press);
                })
                .then([](CVkDlg& picker) { picker.SendCommand(1008); });
            dialog.GetDlgItemAs<QToolButton>(43003)->click();
            dialog.GetDlgItemAs<QToolButton>(1009)->click();
            EXPECT_EQ(pickers.shown().size(), 2u);
            const CVkbbLines result = dynamic_cast<CVkbbLineDlg&>(dialog).GetResult();
            EXPECT_FALSE(result.backgroundFlag);
            EXPECT_TRUE(result.colorFlag[1]);
            dialog.SendCommand(IDOK);
        });
        e.Run(ID_FORMAT_LINES);
    }
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(COLORREF(e.Colour(c, 1).second), chosen) << c;
    EXPECT_EQ(COLORREF(e.Colour(1, 2).first), 0xFFu);
    EXPECT_EQ(d.arBackColor[d.CellIndex(1, 1)], 0xEEEEEEu);
    EXPECT_EQ(e.doc.undoLog.size(), 2);

    // Cancel changes nothing.
    VkModalScript script;
    script.cancel();
    e.Run(ID_FORMAT_LINES);
    EXPECT_EQ(e.doc.undoLog.size(), 2);
}

TEST_F(ReportEditTest, AlignmentDialogInitialCasesAndOk)
{
    const struct {
        const char* name;
        QList<CVkbbRect> extra;
        bool mixedH, mixedV;
        int clickId;                // 0: none
        QList<int> checked;         // radios checked at the start
        CVkbbPair expected;         // cell (0, 0) afterwards
        bool changed;
    } cases[] = {
        {"uniform", {}, false, false, 1043, {1041, 1049}, {2, 0}, true},
        {"mixed, nothing chosen", {}, true, true, 0, {}, {0, 0}, false},
        {"mixed horizontal, vertical chosen", {}, true, false, 1051, {1049}, {0, 2}, true},
        {"ctrl ranges", {{3, 3, 3, 3}}, false, false, 0, {1041, 1049}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        FormatPane e;
        CVkbbData& d = e.doc.bbData;
        for (qsizetype i = 0; i < d.arAlign.size(); ++i)
            d.arAlign[i] = {0, 0};
        if (c.mixedH)
            d.arAlign[d.CellIndex(1, 1)].first = 1;
        if (c.mixedV)
            d.arAlign[d.CellIndex(1, 0)].second = 1;
        e.Select({0, 0, 1, 1}, c.extra);
        VkModalScript script;
        script.then([&c](CVkDlg& dialog) {
            QList<int> checked;
            for (int id = 1041; id <= 1052; ++id)
                if (dialog.GetDlgItemAs<QRadioButton>(id)->isChecked())
                    checked << id;
            EXPECT_EQ(checked, c.checked) << c.name;
            for (int id : {1045, 1046, 1047, 1048, 1052})
                EXPECT_EQ(dialog.GetDlgItem(id)->isEnabled(), c.extra.isEmpty()) << c.name << id;
            if (c.clickId)
                dialog.GetDlgItemAs<QRadioButton>(c.clickId)->click();
            dialog.SendCommand(IDOK);
        });
        e.Run(ID_FORMAT_ALIGNMENT);
        EXPECT_EQ(e.Align(0, 0), c.expected) << c.name;
        EXPECT_EQ(e.doc.undoLog.size(), c.changed ? 1 : 0) << c.name;
    }
}

} // namespace
