#pragma once

#include "app/CmdTarget.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QList>
#include <QPixmap>
#include <QSize>

class QMainWindow;

// The ids of the frame's dock bars, which also say where a bar is: docked at a side, or
// floating.
enum : int {
    AFX_IDW_DOCKBAR_TOP = 59419,
    AFX_IDW_DOCKBAR_LEFT = 59420,
    AFX_IDW_DOCKBAR_RIGHT = 59421,
    AFX_IDW_DOCKBAR_BOTTOM = 59422,
    AFX_IDW_DOCKBAR_FLOAT = 59423,
};

// The dock styles a frame and its bars are given.
enum : int {
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
};

// A small caption button of a docking bar: owner-drawn, with a tool tip. In flat style it is
// drawn raised while the mouse is over it and sunken while pressed; otherwise it always has
// a two-pixel 3-D border.
class CVkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CVkButton(QWidget* parent = nullptr);

    // The glyph, drawn stretched into the button.
    void SetIcon(const QPixmap& icon, int width, int height);
    const QPixmap& GetIcon() const { return m_icon; }
    void SetFlat(bool flat);
    bool IsFlat() const { return m_bFlat; }
    // Whether the hover highlight is painted.
    bool IsHighlighted() const { return m_bHighlight; }

    QSize sizeHint() const override { return QSize(12, 12); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect GetIconRect() const;

    QPixmap m_icon;
    int m_cxIcon = 0;
    int m_cyIcon = 0;
    bool m_bFlat = true;
    bool m_bHighlight = false;
};

// A bar that docks at any side of the main frame or floats. Docked, its caption strip shows
// a two-line gripper and two caption buttons, hide (43020) and minimise (43021, which floats
// a docked bar and docks a floating one). The strip runs along the top of a bar docked at
// the left or right and down the left side of one docked at the top or bottom. Floating,
// the strip is the small window's caption: the bar's title and the hide button. The docked
// thickness is changed by dragging the frame's separator, never below the minimum size.
class CVkBar : public QDockWidget, public CVkCmdTarget {
    Q_OBJECT
public:
    explicit CVkBar(QWidget* parent = nullptr);
    ~CVkBar() override;

    // Makes the bar a child of the frame with the control id (its objectName), the caption
    // and the size all three remembered sizes start from. The caption image list must be
    // set before.
    virtual bool Create(QMainWindow* frame, int id, const QString& caption, int width, int height);
    virtual bool IsFloating() const;
    bool IsHorzDocked() const;
    bool IsVertDocked() const;
    // The id of the dock bar that holds the bar (AFX_IDW_DOCKBAR_*); floating when not docked.
    int GetDockBarId() const;
    QMainWindow* GetDockingFrame() const { return m_pFrame; }

    // The caption glyphs (0 hide, 1 minimise docked left or right, 2 minimise docked top or
    // bottom); not owned.
    void SetImageList(const QList<QPixmap>* images) { m_pImages = images; }

    // Sets all three remembered sizes.
    void SetSizes(const QSize& size);
    // Hides the bar at once (43020).
    void OnHideBar();
    // Floats a docked bar, docks a floating one where it was last docked (43021).
    void OnToggleDocking();

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    QWidget* GetCaptionBar() const;
    CVkButton* GetHideButton() const { return m_pHideButton; }
    CVkButton* GetMinimizeButton() const { return m_pMinButton; }

    bool m_bShowGripper = true;
    bool m_bShowButtons = true;
    int m_cxEdge = 5;
    // The menu shown on a right click; 0 (every bar of the system): none.
    int m_nContextMenuId = 0;
    QSize m_szMin{32, 32};
    // Its height is the thickness docked at the top or bottom.
    QSize m_szHorz{200, 200};
    // Its width is the thickness docked at the left or right.
    QSize m_szVert{200, 200};
    QSize m_szFloat{200, 200};

signals:
    // The bar docked elsewhere or started or stopped floating.
    void dockChanged(int dockBarId);

protected:
    // Places the caption buttons and the content after the bar moved to another dock bar.
    virtual void OnWindowPosChanged();
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class CaptionBar;
    void PlaceCaptionButtons();

    QMainWindow* m_pFrame = nullptr;
    const QList<QPixmap>* m_pImages = nullptr;
    CaptionBar* m_pCaption = nullptr;
    CVkButton* m_pHideButton = nullptr;
    CVkButton* m_pMinButton = nullptr;
};

// One of the main frame's dock bars: a side of the frame (or the floating state) by id.
class CVkDockBar {
public:
    CVkDockBar(QMainWindow* frame, int id) : m_pFrame(frame), m_nId(id) {}

    int GetDlgCtrlID() const { return m_nId; }
    Qt::DockWidgetArea GetArea() const { return AreaOf(m_nId); }
    // The visible bars docked here.
    QList<QDockWidget*> GetDockedBars() const;

    // The side of a dock bar id; none for the floating id and for ids of no dock bar.
    static Qt::DockWidgetArea AreaOf(int id);
    static int IdOf(Qt::DockWidgetArea area);
    static bool IsDockBarId(int id) { return id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_FLOAT; }

private:
    QMainWindow* m_pFrame;
    int m_nId;
};
