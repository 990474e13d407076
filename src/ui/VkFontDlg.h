#pragma once

#include "platform/GdiTypes.h"
#include "ui/VkDlg.h"

#include <QRect>
#include <QString>
#include <array>

class QLabel;
class QListWidget;
class QRadioButton;
class QTabBar;
class QToolButton;

// The font-spec string: ESC followed by one letter per attribute the font dialog set.
constexpr char16_t kFontSpecEsc = 27;
namespace FontSpec {
// Face, size and colour set; bold, italic, underline and strike-out on / off.
constexpr char16_t Face = u'O', Size = u'P', Colour = u'Q';
constexpr char16_t BoldOn = u'G', BoldOff = u'H', ItalicOn = u'A', ItalicOff = u'B';
constexpr char16_t UnderlineOn = u'C', UnderlineOff = u'D', StrikeOutOn = u'E', StrikeOutOff = u'F';
}  // namespace FontSpec
// ESC and the letter.
QString FontSpecCode(char16_t letter);
// Whether a font-spec string holds the code.
bool FontSpecHas(const QString& spec, char16_t letter);

// The sixteen-colour popup that a colour button opens below itself (dialog 827). OK with a
// colour clicked, or with "保持原状" (no colour: the attribute is left as it is); cancel
// with "取消选择".
class CVkColorDlg : public CVkDlg {
    Q_OBJECT
public:
    // x, y: where the popup's top left goes (screen); buttonHeight: the height of the button
    // it opens under, to open above it when there is no room below. An initial colour that
    // is none of the sixteen highlights no cell.
    CVkColorDlg(COLORREF initial, int x, int y, int buttonHeight, QWidget* parent = nullptr);

    static constexpr int kColourCount = 16;
    static COLORREF ColourAt(int index);
    static QString LabelAt(int index);

    // The cell of a colour in the dialog's coordinates (after initialisation).
    QRect GetCellRect(int index) const { return m_cells[std::size_t(index)]; }
    int GetHighlighted() const { return m_nHighlighted; }

    bool m_bChosen = false;
    COLORREF m_crChosen;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutCells();
    int CellAt(const QPoint& point) const;

    COLORREF m_crInitial;
    int m_nX, m_nY, m_nButtonHeight;
    int m_nHighlighted = -1;
    QWidget* m_frame = nullptr;
    std::array<QRect, kColourCount> m_cells;
};

// The font dialog (830): face, size, bold, italic, underline, strike-out and colour, each of
// which can be set or left as it is ("保持原状") for a selection whose members differ. The
// answer is written into the caller's font and colour, with the font-spec string naming
// what was set.
class CVkFontDlg : public CVkDlg {
    Q_OBJECT
public:
    enum AttributeState { StateOn = 0, StateOff = 1, StateKeep = 2 };
    enum Attribute { Bold = 0, Italic = 1, Underline = 2, StrikeOut = 3 };

    // keepCodes: a font-spec string naming the attributes that start left as they are.
    CVkFontDlg(const LOGFONT& font, COLORREF colour, const QString& keepCodes, QWidget* parent = nullptr);

    // After OK: the set attributes into the caller's font and colour, their codes into spec.
    void BuildFontSpec(LOGFONT* font, COLORREF* colour, QString* spec) const;

    AttributeState GetState(Attribute attribute) const { return m_states[std::size_t(attribute)]; }
    bool IsColourSet() const { return m_bColorSet; }
    COLORREF GetCurrentColour() const { return m_crCurrent; }
    // The font the preview shows (faces and sizes as selected, the attributes not left alone).
    LOGFONT GetPreviewFont() const;

    static QStringList SizeTexts();
    // The program's faces, then the system's families, each name once.
    static QStringList FaceNames();

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

    void OnColorButton();
    void DrawColorSwatch(QPainter& painter, const QRect& rect);
    void DrawPreview(QPainter& painter, const QRect& rect);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFontFamily(const QString& family);
    void FillSizes();
    void ShowTabState();
    void SetCurrentState(AttributeState state);

    LOGFONT m_font;
    COLORREF m_crGiven;
    COLORREF m_crCurrent;
    QString m_strKeep;
    QString m_strFace;
    QString m_strSize;
    bool m_bColorChanged = false;
    bool m_bFaceChanged = false;
    bool m_bSizeChanged = false;
    bool m_bColorSet = true;
    std::array<AttributeState, 4> m_states{};
    int m_nTab = 0;
    bool m_bFilling = false;

    QListWidget* m_faces = nullptr;
    QListWidget* m_sizes = nullptr;
    QTabBar* m_tabs = nullptr;
    QRadioButton* m_on = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_keep = nullptr;
    QWidget* m_swatch = nullptr;
    QToolButton* m_colorButton = nullptr;
    QWidget* m_preview = nullptr;
};
