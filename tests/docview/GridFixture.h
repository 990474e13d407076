/*
 * Gives the grid tests a view with known content and the means to act on it like a user.
 * MakeGridView returns a view that is filled, shown and initialised; CellCentre finds a cell's
 * place on the window, and the GridInput functions send mouse events to such a point. Current then
 * takes the resulting cell as a value that a test can compare and print.
 */
#pragma once

#include "GridTestView.h"
#include "platform/Fonts.h"
#include "ui/ListTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>
#include <ostream>

// 30 rows of five columns, three HEAD lines and three FOOT lines with the middle ones empty.
inline std::unique_ptr<CGridTestView> MakeGridView(int rows = 30, QSize size = QSize(800, 600), bool editable = true)
{
    InstallFontSubstitutions();
    auto view = std::make_unique<CGridTestView>();
    view->columns = {{QStringLiteral("STRING NOT"), 10, 0},
                     {QStringLiteral("NUMBER"), 12, 2},
                     {QStringLiteral("MDBSTRING"), 20, 0},
                     {QStringLiteral("CLASSNOSTRING"), 8, 12},
                     {QStringLiteral("STRING NOT"), 6, 0}};
    // Row 3, for example, reads r3, 30, 中文3, 1-4 and an empty last cell; the five values match the
    // five columns above.
    for (int r = 0; r < rows; ++r)
        view->rows.append({QStringLiteral("r%1").arg(r), QString::number(r * 10), QStringLiteral("中文%1").arg(r),
                           QStringLiteral("1-%1").arg(r + 1), QString()});
    view->headLines = {{QPoint(0, 6), QPoint(500, 6)}, {}, {QPoint(200, 4)}};
    view->footLines = {{QPoint(100, 6)}, {}, {QPoint(600, 6)}};
    view->editable = editable ? 1 : 0;
    // Comes after the columns, rows and lines are in place, so that the view is reset with its
    // content known.
    view->ResetView();
    view->m_printFormat.FormLine = RGB(0, 0, 255);
    view->m_printFormat.OutBox = RGB(255, 0, 0);
    view->resize(size);
    view->show();
    // Lets the show and resize events arrive before the initial update; the second round deals
    // with what that update left in the queue.
    QCoreApplication::processEvents();
    view->OnInitialUpdate();
    QCoreApplication::processEvents();
    return view;
}

// Both scroll offsets are taken off as they stand, so GetFirstVisibleRow() has to be in the units
// of logical.y(), not a row index.
inline QPoint ClientPoint(CVkFormView& view, QPoint logical)
{
    return logical - QPoint(view.horizontalScrollBar()->value(), view.GetFirstVisibleRow());
}

// For a cell that is scrolled out of sight the point lies outside the visible area.
inline QPoint CellCentre(CVkFormView& view, int row, int column, const QString& area)
{
    return ClientPoint(view, view.GetCellRect(row, column, area).center());
}

// A snapshot of the current position. EXPECT_EQ needs the comparison, and the stream operator
// below makes a failure readable.
struct Cell {
    QString area;
    int row, column, caret;
    bool operator==(const Cell&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Cell& c)
{
    return out << c.area.toStdString() << "(" << c.row << "," << c.column << ") caret " << c.caret;
}
inline Cell Current(const CVkFormView& view)
{
    return {view.GetCurrentArea(), view.GetCurrentRow(), view.GetCurrentColumn(), view.GetCaretIndex()};
}

// Selects the block from (r1, c1) to the current cell (r2, c2), as a drag does.
inline void SelectBlock(CVkFormView& view, int r1, int c1, int r2, int c2)
{
    view.SetCurrentCell(r1, c1, 0, QStringLiteral("TEXT"));
    // The first call sets the fixed corner, and the second stretches the block from there because
    // the flag is set. It is cleared afterwards, or the next move would extend the selection too.
    view.m_bExtend = 1;
    view.SetCurrentCell(r2, c2, 0, QStringLiteral("TEXT"));
    view.m_bExtend = 0;
}

// Events as the window system delivers them.
namespace GridInput {

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Follows Qt's rules: a move has no button of its own, and a release reports the buttons still
    // held, which is none. A move reports the left button as held, so it acts as a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    // Delivered at once, so the widget has handled the event before this returns.
    QApplication::sendEvent(widget, &event);
}
inline void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Mouse(w, QEvent::MouseButtonPress, p, m);
}
inline void Move(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseMove, p); }
inline void Release(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, p); }
// The modifiers go with the press alone; the release is sent without them.
inline void Click(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Press(w, p, m);
    Release(w, p);
}

} // namespace GridInput
