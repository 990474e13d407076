#pragma once

#include "data/VkPrintFormat.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QWidget>

#include <functional>

class CVkPageSetupDlg;
class QGridLayout;
class QLineEdit;
class QRadioButton;

// The area fonts of a print format as a list: title, head, body and foot with face, style,
// size, strike-out, underline and colour name. Open or Modify edits the selected area's font.
class CVkAreaFontList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkAreaFontList(CVkPageSetupDlg& dialog, QWidget* parent = nullptr);

    void Fill(const CVkPrintFormat& format);
    // The name of one of the sixteen standard colours, else "自定义色".
    static QString ColourName(COLORREF colour);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;
    void OnModify() override;

private:
    CVkPageSetupDlg& m_dialog;
};

// An up-down control beside an edit: up gives a negative delta, down a positive one.
class CVkSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CVkSpinButton(QWidget* parent = nullptr);

signals:
    void deltaPos(int delta);
};

// One line of `grid`: a caption, its edit (`editId`, at most 80 wide, watched by the
// dialog's event filter) and a spin button (`spinId`) whose steps go to `onSpin`.
void AddSpinRow(CVkDlg* dialog, QGridLayout* grid, int line, const QString& label, int editId, int spinId,
                const std::function<void(int delta)>& onSpin);

// Reads millimetres from an edit: an empty text gives 0 and a text with any character other
// than a digit or "." gives -1, both invalid; otherwise the number read in the C locale.
bool ParseMillimetres(const QLineEdit* edit, double& value);

// Page setup (dialog 850) of a grid view's print format: paper, row spacing and margins in
// millimetres, orientation, line colours and the four area fonts. It edits the format it
// is given; the caller keeps the format or not.
class CVkPageSetupDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkPageSetupDlg(CVkPrintFormat* format, int flag, int productNo, QWidget* parent = nullptr);

    // The up-down step of a spin control (1026, 1027, 1040, 1028, 1000, 1030, 1031): a
    // negative delta adds 0.1, another subtracts it; false (a beep) when refused.
    bool OnSpin(int spinId, int delta);
    // Edits the font of the list's selected area (exactly one row selected).
    void EditAreaFont();
    void OnDefaults();
    void OnLineColour(int buttonId);
    void FillControls();

    CVkPrintFormat* GetFormat() const { return m_pFormat; }
    CVkAreaFontList* GetFontList() const { return m_pFontList; }

    int m_nProductNo;
    double m_fWidth = 0, m_fLength = 0, m_fRow = 0, m_fTop = 0, m_fBottom = 0, m_fLeft = 0, m_fRight = 0;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(int id) const;
    double* ValueOf(int editId);
    void SetButtonsEnabled(bool on);
    void PaintSwatches();
    bool Refuse(const QString& message, int editId);

    CVkPrintFormat* m_pFormat;
    int m_nFlag;
    CVkAreaFontList* m_pFontList = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
    QWidget* m_pLineSwatch = nullptr;
    QWidget* m_pFrameSwatch = nullptr;
};
