/*
 * Keeps the print and screen settings of one card as numbered rows in the settings database and
 * lets the user edit them. The dialog loads the record, turns the paper upright, moves values
 * between record and fields, checks them on confirmation and saves before it closes. Paper
 * orientation is the thing to watch: loading hands out a landscape paper as printed, while the
 * dialog and saving work with it upright. The reset values are part of the storage format, because
 * most settings equal to them are not written.
 */
#include "assets/CardPageSet.h"

#include "data/NumberText.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkListPrint.h"
#include "ui/VkPaperText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

// These values double as the baseline of Save, which leaves out settings equal to them. Changing
// one here also changes what existing records without that row mean. The key is cleared too, so it
// has to be set after a reset.
void CVkCardPageSet::Reset()
{
    m_strTitle.clear();
    CVkFontHelper::GetDefaultLogFont(&m_titleFont);
    m_titleFont.lfHeight = 24;
    m_titleFont.lfFaceName = QStringLiteral("黑体");
    CVkFontHelper::GetDefaultLogFont(&m_bodyFont);
    m_bodyFont.lfHeight = 12;
    m_titleColour = m_bodyColour = 0;
    // Tenths of a millimetre: 20 mm margins on paper of 210 x 297 mm.
    m_margins = {200, 200, 200, 200};
    m_nPaperWidth = 2100;
    m_nPaperLength = 2970;
    m_nScreenWidth = m_nScreenHeight = 0;
    m_nLandscape = 0;
    m_nKey = 0;
}

// Rows that are absent leave the member as it was, so the record should start from its reset
// values with only the key and the caller's own presets filled in.
void CVkCardPageSet::Load(JetDb& db)
{
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select Val(CsNA),RTrim(CsVal) From SysCsTab Where Cs=9003 And CsN=?"),
             {std::int64_t(m_nKey)});
         !rs.isEOF(); rs.moveNext()) {
        // The row number selects the member: 21 is the top margin, as index 1 of the margins, and
        // 205 is member 5 of the body font. Numbers outside the ranges below are ignored.
        const int n = int(rs.getDouble(0));
        const QString value = rs.getText(1);
        const std::int32_t number = StrToInt(value);
        if (n < 20)
            m_strTitle = value;
        else if (n >= 20 && n <= 23)
            m_margins[std::size_t(n - 20)] = number;
        else if (n == 30)
            m_nPaperWidth = number;
        else if (n == 31)
            m_nPaperLength = number;
        else if (n == 40)
            m_titleColour = COLORREF(number);
        else if (n == 41)
            m_bodyColour = COLORREF(number);
        else if (n >= 50 && n <= 59)
            m_nLandscape = number;
        else if (n == 60)
            m_nScreenWidth = number;
        else if (n == 61)
            m_nScreenHeight = number;
        else if ((n / 100 == 1 || n / 100 == 2) && n % 100 <= 13)
            SetStoredFontMember(n / 100 == 1 ? m_titleFont : m_bodyFont, n % 100, value);
    }
    // Waits until all rows are in, since the query sets no order and the orientation may arrive
    // before the paper. A stored 2100 x 2970 becomes 2970 x 2100.
    if (m_nLandscape != 0)
        std::swap(m_nPaperWidth, m_nPaperLength);
}

// Expects the paper upright; a record straight from Load with landscape set must be turned back
// first, or the next Load would exchange the sides the wrong way.
void CVkCardPageSet::Save(JetDb& db) const
{
    const CVkCardPageSet reset;
    const auto row = [&](int n, const QString& value) {
        db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9003,?,?,?)"),
                   {std::int64_t(m_nKey), QString::number(n), value}, dbFailOnError);
    };
    // Writes nothing for a default value. The old rows are deleted beforehand, so a setting put
    // back to its default loses its row and comes from Reset again.
    const auto number = [&](int n, std::int32_t value, std::int32_t byDefault) {
        if (value != byDefault)
            row(n, QString::number(value));
    };

    // Deletion and all inserts belong to one transaction, and commit is the last step: an error on
    // the way leaves it unreached.
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From SysCsTab Where Cs=9003 And CsN=?"), {std::int64_t(m_nKey)}, dbFailOnError);
    // Written even when empty, and the same holds for the screen size below. EditPageSet presets
    // these members before loading, so a missing row would leave the preset in place of the saved
    // value.
    row(10, m_strTitle);
    for (int i = 0; i < 4; ++i)
        number(20 + i, m_margins[std::size_t(i)], reset.m_margins[std::size_t(i)]);
    number(30, m_nPaperWidth, reset.m_nPaperWidth);
    number(31, m_nPaperLength, reset.m_nPaperLength);
    number(40, std::int32_t(m_titleColour), 0);
    number(41, std::int32_t(m_bodyColour), 0);
    number(50, m_nLandscape, 0);
    row(60, QString::number(m_nScreenWidth));
    row(61, QString::number(m_nScreenHeight));
    // The bases 100 and 200 are what Load takes apart again with n / 100 and n % 100.
    ForEachChangedFontMember(m_titleFont, reset.m_titleFont, 100, row);
    ForEachChangedFontMember(m_bodyFont, reset.m_bodyFont, 200, row);
    transaction.commit();
}

CVkCardPageDlg::CVkCardPageDlg(QWidget* parent) : CVkDlg(970, parent)
{
    setWindowTitle(QStringLiteral("列表视图打印页面设置"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_title = new CVkEdit(this);
    SetControlId(m_title, 1015);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&T.标题："), m_title), row, 0);
    grid->addWidget(m_title, row++, 1, 1, 3);
    auto* fonts = new QHBoxLayout;
    fonts->addWidget(MakeButton(1028, QStringLiteral("&B.标题字体")));
    fonts->addWidget(MakeButton(1030, QStringLiteral("&W.正文字体")));
    fonts->addStretch();
    grid->addLayout(fonts, row++, 0, 1, 4);
    m_paper = new QComboBox(this);
    grid->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&P.纸张："), m_paper), row, 0);
    // Editable, so a size outside the presets can be typed; NoInsert keeps such texts from being
    // added to the list.
    m_paper->setEditable(true);
    m_paper->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_paper, 1019);
    grid->addWidget(m_paper, row++, 1, 1, 3);

    // Two groups share one grid row: only the second call advances the counter. The same pattern
    // is used for the screen size and the note beside it.
    grid->addWidget(MakeOrientationGroup(this, QStringLiteral("打印方向"), m_portrait, m_landscape), row, 0, 1, 2);
    grid->addWidget(MakeMarginGroup(this, QStringLiteral("纸边距"), m_marginEdits), row++, 2, 1, 2);

    auto* screen = new QGroupBox(QStringLiteral("屏幕大小(单位：像素)"), this);
    auto* screenRow = new QHBoxLayout(screen);
    m_screenWidth = new CVkEdit(screen);
    m_screenHeight = new CVkEdit(screen);
    SetControlId(m_screenWidth, 1029);
    SetControlId(m_screenHeight, 1031);
    screenRow->addWidget(m_screenWidth);
    screenRow->addWidget(new QLabel(QStringLiteral("x"), screen));
    screenRow->addWidget(m_screenHeight);
    grid->addWidget(screen, row, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("注：纸张和纸边距的度量\n　　单位均为0.1毫米。"), this), row++, 2, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1027, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, row, 0, 1, 4);
}

// The paper text is made only after the paper has been turned upright, and before DoDataExchange
// shows it.
bool CVkCardPageDlg::OnInitDialog()
{
    if (m_pDatabase)
        m_set.Load(*m_pDatabase);
    // Undoes the exchange made by Load, so a landscape record shows as 2100 x 2970 and is in the
    // form Save expects.
    if (m_set.m_nLandscape != 0)
        std::swap(m_set.m_nPaperWidth, m_set.m_nPaperLength);
    m_paper->clear();
    m_paper->addItems(PaperPresets());
    m_strPaper = PaperText(m_set.m_nPaperWidth, m_set.m_nPaperLength);
    m_title->SetInputType(QStringLiteral("MDBSTRING"), 200, -1);
    return CVkDlg::OnInitDialog();
}

// Saving stops at the first number that cannot be read; the fields before it have then already
// been copied into m_set. The paper stays text here and is taken apart in OnConfirm.
bool CVkCardPageDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_title->setText(m_set.m_strTitle);
        ShowPaperText(*m_paper, m_strPaper);
        for (int i = 0; i < 4; ++i)
            m_marginEdits[std::size_t(i)]->setText(QString::number(m_set.m_margins[std::size_t(i)]));
        m_screenWidth->setText(QString::number(m_set.m_nScreenWidth));
        m_screenHeight->setText(QString::number(m_set.m_nScreenHeight));
        (m_set.m_nLandscape == 0 ? m_portrait : m_landscape)->setChecked(true);
        return true;
    }
    m_set.m_strTitle = m_title->text();
    m_strPaper = m_paper->currentText();
    for (int i = 0; i < 4; ++i)
        if (!ReadWholeNumber(m_marginEdits[std::size_t(i)], m_set.m_margins[std::size_t(i)]))
            return false;
    if (!ReadWholeNumber(m_screenWidth, m_set.m_nScreenWidth) || !ReadWholeNumber(m_screenHeight, m_set.m_nScreenHeight))
        return false;
    m_set.m_nLandscape = m_landscape->isChecked() ? 1 : 0;
    return true;
}

bool CVkCardPageDlg::OnCommand(int id)
{
    switch (id) {
    case 1027: OnConfirm(); return true;
    case 1028: OnFontButton(m_set.m_titleFont, m_set.m_titleColour); return true;
    case 1030: OnFontButton(m_set.m_bodyFont, m_set.m_bodyColour); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

// Changes go straight into m_set but reach the database only through OnConfirm; after a cancel the
// caller drops the record.
void CVkCardPageDlg::OnFontButton(LOGFONT& font, COLORREF& colour)
{
    EditFontAndColour(font, colour, this);
}

// The paper's sides enter m_set only after every check has passed. Each refusal returns before
// EndDialog, so the dialog stays open for a correction.
void CVkCardPageDlg::OnConfirm()
{
    if (!UpdateData(true))
        return;
    const auto refuse = [](const char16_t* message, QWidget* focus) {
        VkMessageBox(QString::fromUtf16(message), MB_ICONERROR);
        focus->setFocus();
    };
    std::int32_t width = 0;
    std::int32_t length = 0;
    bool hasLength = false;
    // The width must open the text: a leading blank is refused here.
    if (m_strPaper.startsWith(u' ') || !ParsePaperText(m_strPaper, width, length, hasLength))
        return refuse(u"未录入有效的纸张宽度！", m_paper);
    // A text with a width alone gets length 0 and so fails the size check below as too small.
    if (!hasLength)
        length = 0;
    // Each side has to be at least 50 mm.
    if (width < 500 || length < 500)
        return refuse(u"纸张太小！", m_paper);
    if (RefuseMarginsBeyondPaper(width, length, m_set.m_margins, m_marginEdits))
        return;
    if (m_set.m_nScreenWidth < 50 || m_set.m_nScreenHeight < 50)
        return refuse(u"屏幕尺寸太小！", m_screenWidth);
    m_set.m_nPaperWidth = width;
    m_set.m_nPaperLength = length;
    // Without a database the confirmed values still go back to the caller through m_set, they are
    // just not stored.
    if (m_pDatabase) {
        try {
            m_set.Save(*m_pDatabase);
        } catch (const JetError& error) {
            // A file another operator holds goes on to the button, which offers 重试.
            PassOnBusyFile(error);
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
            return;
        }
    }
    EndDialog(IDOK);
}
