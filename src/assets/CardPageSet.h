#pragma once

#include "platform/GdiTypes.h"
#include "ui/VkDlg.h"

#include <QString>
#include <array>
#include <cstdint>

class CVkEdit;
class JetDb;
class QComboBox;
class QRadioButton;

// How one card kind prints and shows: title, title and body fonts with their colours,
// margins and paper (0.1 mm), landscape flag and the screen area the card is scaled to.
// Stored per user in the personal settings database, SysCsTab rows Cs 9003, CsN the key
// (10 x module flag + card index); only values that differ from the reset record are
// written, the title and the screen size always.
class CVkCardPageSet {
public:
    enum Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };

    CVkCardPageSet() { Reset(); }
    void Reset();
    // The stored rows of the key over the current values; a landscape record then holds the
    // paper as printed (width and length exchanged).
    void Load(JetDb& db);
    // Replaces the rows of the key in one transaction; the paper as held (portrait).
    void Save(JetDb& db) const;

    static constexpr int kCs = 9003;

    QString m_strTitle;
    LOGFONT m_titleFont;
    LOGFONT m_bodyFont;
    COLORREF m_titleColour = 0;
    COLORREF m_bodyColour = 0;
    std::array<std::int32_t, 4> m_margins{};
    std::int32_t m_nPaperWidth = 2100;
    std::int32_t m_nPaperLength = 2970;
    std::int32_t m_nScreenWidth = 0;
    std::int32_t m_nScreenHeight = 0;
    std::int32_t m_nLandscape = 0;
    std::int32_t m_nKey = 0;
};

// Dialog 970 "列表视图打印页面设置" of the card views. The caller sets the record's key and
// title, the screen size and the database, then runs it; OK stores the confirmed values.
class CVkCardPageDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkCardPageDlg(QWidget* parent = nullptr);

    CVkCardPageSet m_set;
    JetDb* m_pDatabase = nullptr;  // not owned
    QString m_strPaper;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

    void OnFontButton(LOGFONT& font, COLORREF& colour);
    void OnConfirm();

private:
    CVkEdit* m_title = nullptr;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    std::array<CVkEdit*, 4> m_marginEdits{};
    CVkEdit* m_screenWidth = nullptr;
    CVkEdit* m_screenHeight = nullptr;
};
