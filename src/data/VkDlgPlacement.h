#pragma once

#include <QList>
#include <cstdint>

class JetDb;
class QWidget;

// The remembered screen rectangles of dialogs, one per dialog template id, kept in the
// personal settings database as rows Cs 9001, CsN the template id, CsVal "left top right
// bottom". Loaded at start-up and saved at shutdown by the application; dialogs that
// reappear where the operator left them read and record their place here. Only the
// top-left corner places a dialog; its size stays its own.
class CVkDlgPlacement {
public:
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    // Replaces the memory by the stored rows; returns their count. A database that is not
    // open changes nothing and gives 0.
    int Load(JetDb& settings);
    // Writes the memory back: rows of dialogs whose corner moved are updated, new dialogs
    // inserted, rows of dialogs not shown in this run left alone.
    void Save(JetDb& settings);

    // The index of the template's entry (its rectangle copied out), -1 when none.
    int Find(std::int32_t templateId, Rect& rect) const;
    // Records the window's rectangle for the template (no window: nothing).
    void Remember(std::int32_t templateId, const QWidget* window);
    void Remember(std::int32_t templateId, const Rect& rect);
    // Moves the window, keeping its size, to the remembered corner; false when there is no
    // window or no entry.
    bool Restore(std::int32_t templateId, QWidget* window) const;
    // Restores the window, else places it by a rule relative to the reference window: 10 at
    // its bottom right, 11 centred below it (lifted to the screen's bottom edge), other rules
    // where it stands; rule 0 only restores. Without a reference the main window is used (the
    // window's parent when useParent is set or there is no main window); false when there is
    // neither, or no window.
    bool Place(std::int32_t templateId, QWidget* window, int rule, bool useParent, QWidget* reference = nullptr) const;

    QList<std::int32_t> m_ids;
    QList<Rect> m_rects;
};
