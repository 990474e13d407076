#pragma once

#include "platform/GdiTypes.h"
#include "reportedit/VkbbDoc.h"
#include "ui/VkDlg.h"

class QPainter;
class QToolButton;

// Dialog 828 "表线设置": the frame edges, inner lines, line colours and background of the
// selection. Edges: 0 top, 1 bottom, 2 left, 3 right, 4 the inner lines; styles 0 none,
// 1 thin, 2 thick, 3 dotted and 4 "保持原状" (left as it is). A colour whose set flag is 0 is
// left as it is too.
class CVkbbLineDlg : public CVkDlg {
    Q_OBJECT
public:
    static constexpr int kKeep = 4;

    // The state as the selection has it (GetSelectionLines: a flag 0 where it varies).
    explicit CVkbbLineDlg(const CVkbbLines& lines, QWidget* parent = nullptr);

    // The choice as SetSelectionLines takes it: a flag 1 for each value to set.
    CVkbbLines GetResult() const;

    int GetEdge() const { return m_nEdge; }
    int GetEdgeStyle(int edge) const { return m_style[edge]; }
    // Chooses the edge the style radios and the line colour stand for.
    void SelectEdge(int edge);
    void SelectStyle(int style);
    // Opens the colour picker below the button (43003 the edge's colour, 1009 the background).
    void OnColorButton(int id);

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowEdge();
    void DrawSwatch(QPainter& painter, const QRect& rect, COLORREF color, bool set) const;
    void DrawPreview(QPainter& painter, const QRect& rect) const;

    int m_nEdge = 0;
    int m_style[5] = {};
    COLORREF m_color[5] = {};
    bool m_colorSet[5] = {};
    COLORREF m_background = 0;
    bool m_bBackgroundSet = false;
    QWidget* m_pLineSwatch = nullptr;
    QWidget* m_pBackSwatch = nullptr;
    QWidget* m_pPreview = nullptr;
};
