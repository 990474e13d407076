/*
 * Keeps the screen rectangles of dialogs in memory, exchanges them with the settings database and
 * positions windows from them. m_ids and m_rects run in parallel: the same index in both belongs
 * to one dialog, so entries must be added and removed in pairs. Load fills the lists, Remember
 * changes them, Restore and Place read them, and Save merges them with the stored rows.
 */
#include "data/VkDlgPlacement.h"

#include "data/SysCsTab.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// Reads up to four integers as "%d%d%d%d" does: the fields after the first that does not
// parse stay 0.
CVkDlgPlacement::Rect ParseRect(const QString& text)
{
    int values[4] = {0, 0, 0, 0};
    int pos = 0;
    const int n = int(text.size());
    for (int& value : values) {
        while (pos < n && text[pos].isSpace())
            ++pos;
        bool negative = false;
        if (pos < n && (text[pos] == u'-' || text[pos] == u'+'))
            negative = text[pos++] == u'-';
        // isDigit also accepts digits of other scripts, hence the limit of 127. A sign without a
        // digit right after it ends the reading too: "10 - 5" gives 10 0 0 0, whereas "10 -5"
        // gives 10 -5 0 0.
        if (pos >= n || !text[pos].isDigit() || text[pos].unicode() > 127)
            break;
        long long v = 0;
        while (pos < n && text[pos].unicode() >= '0' && text[pos].unicode() <= '9') {
            // Digits stop being added once the value reaches the int limit, so v cannot overflow,
            // however long the number. "99999999999" stops at 9999999999 and is then cut to
            // 2147483647.
            if (v < 0x7FFFFFFF)
                v = v * 10 + (text[pos].unicode() - '0');
            ++pos;
        }
        if (v > 0x7FFFFFFF)
            v = 0x7FFFFFFF;
        value = int(negative ? -v : v);
    }
    return {values[0], values[1], values[2], values[3]};
}

QString FormatRect(const CVkDlgPlacement::Rect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

} // namespace

int CVkDlgPlacement::Load(JetDb& settings)
{
    if (!settings.IsOpen())
        return 0;
    CSysCsTabArray rows;
    CSysCsTab(&settings).ReadAll(9001, rows);
    // The lists are cleared after ReadAll has returned, so an error while reading leaves the
    // memory as it was.
    m_ids.clear();
    m_rects.clear();
    for (const CSysCsTab& row : rows) {
        m_ids.append(row.CsN);
        m_rects.append(ParseRect(row.CsVal));
    }
    return int(m_ids.size());
}

void CVkDlgPlacement::Save(JetDb& settings)
{
    if (!settings.IsOpen())
        return;
    // Load below replaces both lists by the stored rows, so the places of this run are set aside
    // first and compared with them.
    const QList<std::int32_t> ids = m_ids;
    const QList<Rect> rects = m_rects;
    // An engine error (another copy of the program holding the file) keeps the places in
    // memory, so that saving again stores them all.
    try {
        Load(settings);
        CSysCsTab table(&settings);
        for (int i = 0; i < ids.size(); ++i) {
            const QString text = FormatRect(rects[i]);
            const int found = int(m_ids.indexOf(ids[i]));
            if (found >= 0) {
                // A changed size alone is not written: stored 10 20 300 200 against 10 20 400 200
                // in memory leaves the row as it is.
                if (m_rects[found].left != rects[i].left || m_rects[found].top != rects[i].top)
                    table.UpdateValue(9001, ids[i], text);
                // Matched entries leave the lists, so after a successful Save the members hold
                // just the stored rows without a counterpart in memory. Load has to run again
                // before they are used for lookups.
                m_ids.removeAt(found);
                m_rects.removeAt(found);
            } else {
                CSysCsTab row;
                row.Set(9001, ids[i], QString(), text);
                table.Insert(row, nullptr, 0);
            }
        }
    } catch (...) {
        m_ids = ids;
        m_rects = rects;
        throw;
    }
}

int CVkDlgPlacement::Find(std::int32_t templateId, Rect& rect) const
{
    const int index = int(m_ids.indexOf(templateId));
    // Without an entry, rect keeps what the caller put in it.
    if (index >= 0)
        rect = m_rects[index];
    return index;
}

void CVkDlgPlacement::Remember(std::int32_t templateId, const QWidget* window)
{
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    // The right and bottom edges are computed because QRect::right() is one less than left plus
    // width: left 100 and width 300 are stored as 400, not 399.
    Remember(templateId, Rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()});
}

void CVkDlgPlacement::Remember(std::int32_t templateId, const Rect& rect)
{
    // An existing entry is replaced, so remembering a dialog again does not add a second one.
    const int index = int(m_ids.indexOf(templateId));
    if (index >= 0) {
        m_rects[index] = rect;
    } else {
        m_ids.append(templateId);
        m_rects.append(rect);
    }
}

bool CVkDlgPlacement::Restore(std::int32_t templateId, QWidget* window) const
{
    if (!window)
        return false;
    Rect rect;
    if (Find(templateId, rect) < 0)
        return false;
    // move() sets the corner of the window including its frame, which matches the frameGeometry()
    // recorded by Remember.
    window->move(rect.left, rect.top);
    window->update();
    return true;
}

bool CVkDlgPlacement::Place(std::int32_t templateId, QWidget* window, int rule, bool useParent,
                            QWidget* reference) const
{
    if (!window)
        return false;
    if (Restore(templateId, window))
        return true;
    // The result is true although nothing was moved, since rule 0 asks for no placement beyond the
    // remembered one.
    if (rule == 0)
        return true;
    if (!reference) {
        QWidget* main = nullptr;
        // The first main window among the top-level widgets is taken.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w)) {
                main = w;
                break;
            }
        }
        reference = (useParent || !main) ? window->parentWidget() : main;
    }
    if (!reference)
        return false;

    const QRect d = window->frameGeometry();
    const QRect r = reference->frameGeometry();
    QStyle* style = window->style();
    const int fx = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int fy = fx;
    const int cy = style->pixelMetric(QStyle::PM_TitleBarHeight);
    QPoint corner = d.topLeft();
    if (rule == 10) {
        // The dialog's lower right corner lies one frame width inside that of the reference. With
        // the reference at left 100 and 800 wide, a frame of 4 and a dialog 200 wide, x is 100 +
        // 800 - 4 - 200 = 696.
        corner = QPoint(r.left() + r.width() - fx - d.width(), r.top() + r.height() - fy - d.height());
    } else if (rule == 11) {
        corner = QPoint(r.left() + (r.width() - d.width()) / 2, r.top() + r.height() + 2 * fy + cy);
        if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
            const int screenHeight = screen->geometry().height();
            // Lifts the dialog by as much as it would pass the screen height: at y 1000 with
            // height 300 on a screen of 1080 it moves up 220 to 780. If no screen is known the
            // corner stays as computed.
            if (corner.y() + d.height() > screenHeight)
                corner.ry() -= corner.y() + d.height() - screenHeight;
        }
    }
    window->move(corner);
    window->update();
    return true;
}
