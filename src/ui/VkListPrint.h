#pragma once

#include "platform/GdiTypes.h"
#include "ui/VkDlg.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CVkEdit;
class JetDb;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// How one list prints: title, page-header and page-footer texts, the fonts, colours and row
// heights of title, header, footer and body, margins, paper and orientation. Kept per list
// in the SysCsTab rows of the list's database, Cs 9002, CsN = the list's print number; only
// values that differ from the defaults are stored (the three texts always).
class CVkListPrintSettings {
public:
    // Index of title, header, footer and body in the four-value members.
    enum Part { Title = 0, Header = 1, Footer = 2, Body = 3 };
    // Index of the margins.
    enum Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };

    CVkListPrintSettings();
    // Every value at its default (print number and title included).
    void SetDefaults();

    // Applies the stored rows of the print number; a landscape setting holds the paper as
    // printed (width and height swapped). Without a database nothing changes.
    void Load(JetDb* db);
    // Replaces the stored rows of the print number, in one transaction; the paper is written
    // as held (the portrait pair, as the page setup dialog holds it).
    void Save(JetDb* db) const;

    static constexpr int kCs = 9002;

    QString m_strTitle;
    QString m_strHeader;  // lines separated by CR LF
    QString m_strFooter;
    std::array<LOGFONT, 4> m_fonts;
    std::array<COLORREF, 4> m_colors{};
    std::array<std::int32_t, 4> m_rowHeights{};
    std::array<std::int32_t, 4> m_margins{};
    std::int32_t m_nPaperWidth = 2100;
    std::int32_t m_nPaperHeight = 2970;
    std::int32_t m_nOrientation = 0;  // 0 portrait, else landscape
    std::int32_t m_nPrintNumber = 0;
};

// The page setup dialog of a list's printout (947 "列表视图打印页面设置"). The creator sets
// the print number and default title into m_settings, gives the list's database and runs it;
// confirming stores the settings.
class CVkListPageSetupDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkListPageSetupDlg(QWidget* parent = nullptr);

    CVkListPrintSettings m_settings;
    JetDb* m_pDatabase = nullptr;  // the list's database; not owned
    QString m_strPaper;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

    void OnFontButton(int part);
    void OnConfirm();

private:
    // Reads a number box; false (after the message) when it holds no whole number.
    bool ReadNumber(CVkEdit* edit, std::int32_t& value);

    CVkEdit* m_title = nullptr;
    QPlainTextEdit* m_header = nullptr;
    QPlainTextEdit* m_footer = nullptr;
    QComboBox* m_paper = nullptr;
    std::array<CVkEdit*, 4> m_heightEdits{};
    std::array<CVkEdit*, 4> m_marginEdits{};
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
};

// ---- What the page setups of lists and of cards share.

// One stored attribute of a font: members 0 to 12 are numbers (0 for a text that is not
// one), 13 the face name, kept to 31 bytes.
void SetStoredFontMember(LOGFONT& font, int member, const QString& value);
// The attribute rows of a font that differ from its default, as row(base + member, value):
// the numbers first, then the face (cut to 31 bytes).
void ForEachChangedFontMember(const LOGFONT& font, const LOGFONT& byDefault, int base,
                              const std::function<void(int key, const QString& value)>& row);
// The group of the four margin boxes: 左 1023, 上 1024, 右 1026, 下 1025, in the order left,
// top, right, bottom.
QGroupBox* MakeMarginGroup(QWidget* parent, const QString& caption, std::array<CVkEdit*, 4>& edits);
// The orientation group: 纵向(正常) 1034 and 横向 1035.
QGroupBox* MakeOrientationGroup(QWidget* parent, const QString& caption, QRadioButton*& portrait,
                                QRadioButton*& landscape);
// The font dialog on a font and its colour; after OK the changed attributes are written back.
void EditFontAndColour(LOGFONT& font, COLORREF& colour, QWidget* parent);
// Refuses margins wider or longer than the paper (the message, the focus on the left or top
// margin box); false when they fit.
bool RefuseMarginsBeyondPaper(std::int32_t width, std::int32_t length, const std::array<std::int32_t, 4>& margins,
                              const std::array<CVkEdit*, 4>& edits);

// Reads a page setup's number box; false after "请输入一个整数。" (focus on the box) when
// it holds no whole number.
bool ReadWholeNumber(CVkEdit* edit, std::int32_t& value);

// The page setup command of a list: the dialog for the list's print number and title on its
// database file. IDOK when the settings were stored; IDCANCEL also when there is no
// database path (the command then does nothing).
int RunListPageSetup(std::int32_t printNumber, const QString& title, const QString& databasePath,
                     QWidget* parent = nullptr);
