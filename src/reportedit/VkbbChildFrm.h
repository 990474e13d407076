#pragma once

#include "app/VkChildFrm.h"

#include <QList>
#include <QPointer>
#include <QToolBar>

class CVkbbDoc;
class CVkbbView;
class QComboBox;
class QLabel;
class QMenuBar;
class QMainWindow;
class QSplitter;
class QStatusBar;

// Command ids of the report frame's bars.
enum : int {
    ID_REPORT_FORMAT_BAR = 43306,
    ID_REPORT_TOOLBAR = 59392,
    ID_REPORT_STATUS_BAR = 59393,
    ID_FONT_FACE_COMBO = 1070,
    ID_FONT_SIZE_COMBO = 1071,
    ID_ZOOM_COMBO = 1072,
};

// The format bar (tool bar 411): 28 items, separators, check and push buttons of the format
// commands, and the combo boxes of the font face (1070, editable, sorted), the font size
// (1071, editable) and the zoom (1072, a list) over their placeholders. Each button's object
// name is its command id; its picture is drawn at run time.
class CVkbbFormatBar : public QToolBar {
    Q_OBJECT
public:
    explicit CVkbbFormatBar(QWidget* parent = nullptr);

    // Sets the 28 items and the combo boxes; false when one cannot be made.
    bool Create();
    QComboBox* GetFaceCombo() const { return m_pFace; }
    QComboBox* GetSizeCombo() const { return m_pSize; }
    QComboBox* GetZoomCombo() const { return m_pZoom; }

private:
    QComboBox* m_pFace = nullptr;
    QComboBox* m_pSize = nullptr;
    QComboBox* m_pZoom = nullptr;
};

// The window of one report document: its own status bar (five panes), tool bar 304 and
// format bar 411 above a 2 x 2 splitter whose second row and column start collapsed and
// open by dragging; each pane is a CVkbbView of the document. The menus and accelerators of
// resource 304.
class CVkbbChildFrm : public CVkChildFrm {
    Q_OBJECT
public:
    explicit CVkbbChildFrm(QWidget* parent = nullptr);
    ~CVkbbChildFrm() override;

    // Makes the bars, the accelerators, the menus and the panes for the document; false when a
    // bar cannot be made (the frame is then destroyed by its maker).
    bool OnCreate(CVkbbDoc* document);

    CVkbbDoc* GetDocument() const { return m_pDocument; }
    QStatusBar* GetStatusBar() const { return m_pStatusBar; }
    QLabel* GetStatusPane(int index) const;
    QToolBar* GetFrameToolBar() const { return m_pToolBar; }
    CVkbbFormatBar* GetFormatBar() const { return m_pFormatBar; }
    QSplitter* GetRowSplitter() const { return m_pRows; }
    const QList<QSplitter*>& GetColumnSplitters() const { return m_columns; }
    // The four panes, row by row.
    QList<CVkbbView*> GetViews() const;
    // The pane that had the focus last (the first at start).
    CVkbbView* GetActiveView() const;

    // Shows a text in pane 0 at once, clearing a passing message that would hide it.
    void SetStatusText(const QString& text);

    // The active pane, the document, then the bars. A command run hands the keys back to the
    // pane it acted on (after its dialog, say), caret where it was.
    bool OnCmdMsg(int id, CCmdUI* ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The panes' focus; and the window's keys (F2 to F12, Ctrl+S …) while the program's menu
    // bar holds the keys (Alt+R, then Esc): they end its menu mode and act on this window, when
    // it is the current one, as they do from the sheet.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CreateStatusBar();
    bool CreateToolBar();
    bool CreateFormatBar();
    void CreateMenus();
    void LoadAccelerators();
    void UpdateToolBarState();
    // Pane 1 names the layer that typing goes into, always in sight.
    void ShowLayer();
    void WatchMenuBar();
    bool RouteCommand(int id, CCmdUI* ui);
    void GiveFocusBack(CVkbbView* pane);

    QPointer<CVkbbDoc> m_pDocument;
    QMainWindow* m_pInner = nullptr;
    QStatusBar* m_pStatusBar = nullptr;
    QList<QLabel*> m_panes;
    QToolBar* m_pToolBar = nullptr;
    CVkbbFormatBar* m_pFormatBar = nullptr;
    QSplitter* m_pRows = nullptr;
    QList<QSplitter*> m_columns;
    QList<CVkbbView*> m_views;
    QPointer<CVkbbView> m_pLastPane;
    QPointer<QMenuBar> m_pMenuBar;  // the program's, watched for this window's keys
};
