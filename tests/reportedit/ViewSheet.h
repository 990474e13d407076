/*
 * Puts a document and a view of it on the screen and feeds the view made-up Qt events, so that a
 * test goes through the event handlers as a user would. Keys and composed text go to the view,
 * mouse events to its viewport. sendEvent returns once the event is handled, so the readers, which
 * look at the document and not the view, can be asked straight after.
 */
#pragma once
// A shown report pane driven by key, mouse and input-method events.
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

// A report of columns x rows (columns 75 pixels, rows 30, bands 30 x 20 at zoom 100) in a
// shown pane of 400 x 260, the current cell (0, 0).
struct Sheet {
    CVkbbDoc doc;
    // Declared after the document it points to, so that it is destroyed first.
    std::unique_ptr<CVkbbView> view;

    explicit Sheet(int columns = 3, int rows = 3, const QStringList& cells = {})
    {
        doc.bbData.SetGridSize(columns, rows);
        // Cells run row by row: in a 3 x 3 sheet entry 5 is column 2 of row 1. The list must not
        // be longer than the grid has cells.
        for (int i = 0; i < cells.size(); ++i)
            doc.bbData.arCell[i] = cells[i];
        view = std::make_unique<CVkbbView>(&doc);
        view->resize(400, 260);
        view->show();
        QApplication::processEvents();
        // Adds what the frame and scroll bars take, so that the viewport itself is 400 x 260: with
        // a viewport of 384 x 244 the view grows to 416 x 276.
        view->resize(QSize(400, 260) + view->size() - view->viewport()->size());
        view->SetCurrentCell(0, 0);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(view.get(), &release);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_unknown, Qt::NoModifier, c);
    }
    void Compose(const QString& preedit, const QString& commit)
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(view.get(), &event);
    }
    void Mouse(QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The buttons held after the event: none once released, the left one during a move, which
        // makes the move a drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), QPointF(view->viewport()->mapToGlobal(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(view->viewport(), &event);
    }
    // A press and release at a client point.
    void Click(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, point, modifiers);
        Mouse(QEvent::MouseButtonRelease, point, modifiers);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, modifiers);
        Mouse(QEvent::MouseMove, to, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, modifiers);
    }
    // Client point inside a cell (first visible column and row 0).
    static QPoint In(int column, int row) { return QPoint(30 + 75 * column + 10, 20 + 30 * row + 10); }
    CVkbbRect Range() const { return doc.NormalizedRange(); }
    QString Cell(int column, int row) const { return doc.bbData.GetCell(column, row); }
    int Caret() const { return doc.bbData.nEditCaret; }
    QList<int> Kinds() const
    {
        QList<int> kinds;
        for (const CBbUndoRec& entry : doc.undoLog)
            kinds.append(entry.nKind);
        return kinds;
    }
};

