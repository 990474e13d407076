/*
 * Keeps a list's print layout in SysCsTab rows and lets the user edit it in a page setup dialog.
 * RunListPageSetup opens the database, gives the dialog its print number and default title, and
 * runs it. The dialog loads the settings, moves them to and from its controls in DoDataExchange,
 * and checks and saves them in OnConfirm. Each row carries a numeric key that tells which value it
 * holds, so Load and Save must agree on the key ranges. Load leaves a landscape paper swapped,
 * while the dialog edits and saves the portrait pair.
 */
#include "ui/VkListPrint.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "data/VkPrintField.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "ui/VkEdit.h"
#include "ui/VkFontDlg.h"
#include "ui/VkPaperText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

// ---------------------------------------------------------------- CVkListPrintSettings

namespace {

// A stored face name holds at most 31 bytes.
constexpr int kFaceBytes = 31;
// Header and footer hold at most 200 characters as stored (a line break counts as CR LF).
constexpr int kTextChars = 200;

// The stored form of a multi-line text (CR LF) and the form an edit control shows ("\n").
QString ToStoredLines(const QString& text)
{
    QString lines = text;
    // CR LF is first brought down to LF, so that a text already in stored form does not end up
    // with CR CR LF: "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\n', QStringLiteral("\r\n"));
    return lines;
}

QString ToEditLines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

} // namespace

CVkListPrintSettings::CVkListPrintSettings()
{
    SetDefaults();
}

void CVkListPrintSettings::SetDefaults()
{
    m_strTitle.clear();
    m_strHeader.clear();
    m_strFooter = QStringLiteral("   第 %0/%1 页");
    for (LOGFONT& font : m_fonts)
        CVkFontHelper::GetDefaultLogFont(&font);
    // These lines override the helper's font set just above, so they must follow the loop. The
    // body has no line here and keeps the helper's font as it is.
    m_fonts[Title].lfHeight = 22;
    m_fonts[Title].lfFaceName = QStringLiteral("黑体");
    m_fonts[Header].lfFaceName = QStringLiteral("楷体_GB2312");
    m_fonts[Footer].lfFaceName = QStringLiteral("楷体_GB2312");
    m_colors = {0, 0, 0, 0};
    m_rowHeights = {120, 80, 80, 80};
    m_margins = {200, 200, 200, 200};
    // Paper sizes share the unit of margins and row heights, a tenth of a millimetre: 2100 by 2970
    // is an upright A4 sheet.
    m_nPaperWidth = 2100;
    m_nPaperHeight = 2970;
    m_nOrientation = 0;
    m_nPrintNumber = 0;
}

void CVkListPrintSettings::Load(JetDb* db)
{
    // Only values that have a row are set, and Save writes no row for a number at its default. The
    // object must therefore be at its defaults when Load is called, with the print number set
    // afterwards but before the call.
    if (!db)
        return;
    VK_Dbset set(1, 0, 1, *db);
    // The query names neither of its columns. Jet calls such columns Expr1000, Expr1001 and so on,
    // and the set is bound to them by these names, in the order of the select list.
    set.m_longNames[0] = QStringLiteral("Expr1000");
    set.m_textNames[0] = QStringLiteral("Expr1001");
    set.Open(QStringLiteral("Select Val(CsNA),RTrim(CsVal) From SysCsTab Where Cs=9002 And CsN=%1").arg(m_nPrintNumber));
    for (; !set.IsEOF(); set.MoveNext()) {
        // A font key is 100 * (part + 1) + member: 213 gives 213 / 100 - 1 = 1, the header font,
        // and 213 % 100 = 13, its face name. A key such as 150 fails the test on the remainder,
        // and keys outside the known ranges are passed over.
        const int key = set.m_longValues[0];
        const QString& value = set.m_textValues[0];
        const std::int32_t number = StrToInt(value);
        if (key >= 0 && key <= 3)
            m_rowHeights[std::size_t(key)] = number;
        else if (key == 10)
            m_strTitle = value;
        else if (key == 11)
            m_strHeader = value;
        else if (key == 12)
            m_strFooter = value;
        else if (key >= 20 && key <= 23)
            m_margins[std::size_t(key - 20)] = number;
        else if (key == 30)
            m_nPaperWidth = number;
        else if (key == 31)
            m_nPaperHeight = number;
        else if (key >= 40 && key <= 43)
            m_colors[std::size_t(key - 40)] = COLORREF(number);
        else if (key == 50)
            m_nOrientation = number;
        else if (key >= 100 && key <= 413 && key % 100 <= 13)
            SetStoredFontMember(m_fonts[std::size_t(key / 100 - 1)], key % 100, value);
    }
    // The query sets no row order, so the orientation may arrive before or after the paper sizes;
    // the swap has to wait until the rows are read. A stored 2100 by 2970 in landscape is then
    // held as 2970 by 2100.
    if (m_nOrientation != 0)
        std::swap(m_nPaperWidth, m_nPaperHeight);
}

void CVkListPrintSettings::Save(JetDb* db) const
{
    if (!db)
        return;
    // A freshly built object supplies the values to compare with, so a change in SetDefaults also
    // changes what lists without a stored row will print with.
    const CVkListPrintSettings defaults;
    const QString prefix =
        QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,%1,'").arg(m_nPrintNumber);
    // Writes a row only for a changed number. A body row height of 90 for print number 5 becomes
    // Values(9002,5,'3','90'); the key is stored as text, which is why Load reads it through Val.
    const auto number = [&](int key, std::int32_t value, std::int32_t byDefault) {
        if (value != byDefault)
            db->Execute(prefix + QStringLiteral("%1','%2')").arg(key).arg(value), dbFailOnError);
    };
    // Texts go in quoted, so a "'" in a header is kept as typed.
    const auto text = [&](int key, const QString& value) {
        db->Execute(prefix + QString::number(key) + QStringLiteral("',") + JetQuote(value) + QStringLiteral(")"),
                    dbFailOnError);
    };

    JetTransaction transaction(*db);
    // The old rows go first, since a value set back to its default writes no row and its earlier
    // one would otherwise stay in force.
    db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=9002 And CsN=%1").arg(m_nPrintNumber), dbFailOnError);
    for (int i = 0; i < 4; ++i)
        number(i, m_rowHeights[std::size_t(i)], defaults.m_rowHeights[std::size_t(i)]);
    // The title is stored even when empty. Its default comes from the caller of the dialog, so
    // without a row a title the user cleared would return at the next opening.
    text(10, m_strTitle);
    text(11, m_strHeader);
    text(12, m_strFooter);
    for (int i = 0; i < 4; ++i)
        number(20 + i, m_margins[std::size_t(i)], defaults.m_margins[std::size_t(i)]);
    // The pair must be upright here whatever the orientation, because Load swaps it again for
    // landscape.
    number(30, m_nPaperWidth, defaults.m_nPaperWidth);
    number(31, m_nPaperHeight, defaults.m_nPaperHeight);
    for (int i = 0; i < 4; ++i)
        number(40 + i, std::int32_t(m_colors[std::size_t(i)]), std::int32_t(defaults.m_colors[std::size_t(i)]));
    number(50, m_nOrientation, defaults.m_nOrientation);
    // The bases 100, 200, 300 and 400 stand for title, header, footer and body, the reverse of the
    // key arithmetic in Load.
    for (int f = 0; f < 4; ++f)
        ForEachChangedFontMember(m_fonts[std::size_t(f)], defaults.m_fonts[std::size_t(f)], 100 * (f + 1), text);
    // An error thrown by a statement above skips this line, so the deletion is not committed
    // without the new rows.
    transaction.commit();
}

// ---------------------------------------------------------------- CVkListPageSetupDlg

namespace {

// Keeps a multi-line box within the stored length: a change that makes it longer is undone.
void LimitStoredLength(QPlainTextEdit* edit)
{
    // The last accepted text is shared with the handler and lives as long as the connection. It
    // starts empty, like the box.
    auto last = std::make_shared<QString>();
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, last] {
        const QString text = edit->toPlainText();
        // The length is measured in stored form: 199 characters and one line break count as 201
        // and are refused. A paste that is too long is undone as a whole, not cut.
        if (ToStoredLines(text).size() <= kTextChars) {
            *last = text;
            return;
        }
        // Without the blocker, setPlainText would raise textChanged and enter this handler again.
        // The cursor is then moved because setPlainText leaves it at the start.
        const QSignalBlocker block(edit);
        edit->setPlainText(*last);
        edit->moveCursor(QTextCursor::End);
    });
}

} // namespace

CVkListPageSetupDlg::CVkListPageSetupDlg(QWidget* parent) : CVkDlg(947, parent)
{
    setWindowTitle(QStringLiteral("列表视图打印页面设置"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("标题："), this), row, 0);
    m_title = new CVkEdit(this);
    SetControlId(m_title, 1015);
    grid->addWidget(m_title, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("页头："), this), row, 0);
    m_header = new QPlainTextEdit(this);
    m_header->setTabChangesFocus(true);
    m_header->setFixedHeight(56);
    SetControlId(m_header, 1016);
    LimitStoredLength(m_header);
    grid->addWidget(m_header, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("页脚："), this), row, 0);
    m_footer = new QPlainTextEdit(this);
    m_footer->setTabChangesFocus(true);
    m_footer->setFixedHeight(56);
    SetControlId(m_footer, 1017);
    LimitStoredLength(m_footer);
    grid->addWidget(m_footer, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("纸张："), this), row, 0);
    m_paper = new QComboBox(this);
    m_paper->setEditable(true);
    m_paper->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_paper, 1019);
    grid->addWidget(m_paper, row++, 1, 1, 3);

    auto* heights = new QGroupBox(QStringLiteral("行高(0.1毫米)"), this);
    auto* heightGrid = new QGridLayout(heights);
    // The order must follow the Part enum, not the control numbers, because DoDataExchange pairs
    // box i with m_rowHeights[i]. Box 3, the body, lands in grid row 1 with its label in column 2
    // and its edit in column 3.
    const std::pair<int, const char16_t*> heightBoxes[4] = {
        {1021, u"标题"}, {1022, u"页头"}, {1033, u"页脚"}, {1032, u"正文"}};
    for (int i = 0; i < 4; ++i) {
        heightGrid->addWidget(new QLabel(QString::fromUtf16(heightBoxes[i].second), heights), i / 2, (i % 2) * 2);
        m_heightEdits[std::size_t(i)] = new CVkEdit(heights);
        SetControlId(m_heightEdits[std::size_t(i)], heightBoxes[i].first);
        heightGrid->addWidget(m_heightEdits[std::size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    grid->addWidget(heights, row, 0, 1, 2);
    grid->addWidget(MakeMarginGroup(this, QStringLiteral("纸边距(0.1毫米)"), m_marginEdits), row++, 2, 1, 2);

    auto* fonts = new QGroupBox(QStringLiteral("字体"), this);
    auto* fontRow = new QHBoxLayout(fonts);
    fontRow->addWidget(MakeButton(1028, QStringLiteral("标题")));
    fontRow->addWidget(MakeButton(1029, QStringLiteral("页头")));
    // The buttons show the body before the footer, unlike the Part enum; OnCommand maps each
    // number to its part, so their order here is free.
    fontRow->addWidget(MakeButton(1030, QStringLiteral("正文")));
    fontRow->addWidget(MakeButton(1031, QStringLiteral("页脚")));
    grid->addWidget(fonts, row, 0, 1, 2);
    grid->addWidget(MakeOrientationGroup(this, QStringLiteral("方向"), m_portrait, m_landscape), row++, 2, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The button has its own number instead of IDOK, and OnCommand takes it to OnConfirm, which
    // closes the dialog only after a successful save.
    buttons->addWidget(MakeButton(1027, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, row, 0, 1, 4);
}

bool CVkListPageSetupDlg::OnInitDialog()
{
    m_settings.Load(m_pDatabase);
    // Undoes the swap made by Load. If it were left out, confirming a landscape layout would store
    // width and height exchanged, and the paper would turn at each opening.
    if (m_settings.m_nOrientation != 0)
        std::swap(m_settings.m_nPaperWidth, m_settings.m_nPaperHeight);
    m_paper->clear();
    m_paper->addItems(PaperPresets());
    // The text is built from the upright pair, so it must come after the swap above and before the
    // controls are filled.
    m_strPaper = PaperText(m_settings.m_nPaperWidth, m_settings.m_nPaperHeight);
    m_title->SetInputType(QStringLiteral("MDBSTRING"), 200, -1);
    for (CVkEdit* edit : m_heightEdits)
        edit->SetInputType(QStringLiteral("STRING DIGIT"), 3, -1);
    for (CVkEdit* edit : m_marginEdits)
        edit->SetInputType(QStringLiteral("STRING DIGIT"), 3, -1);
    return CVkDlg::OnInitDialog();
}

bool CVkListPageSetupDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_title->setText(m_settings.m_strTitle);
        m_header->setPlainText(ToEditLines(m_settings.m_strHeader));
        m_footer->setPlainText(ToEditLines(m_settings.m_strFooter));
        ShowPaperText(*m_paper, m_strPaper);
        for (int i = 0; i < 4; ++i) {
            m_heightEdits[std::size_t(i)]->setText(QString::number(m_settings.m_rowHeights[std::size_t(i)]));
            m_marginEdits[std::size_t(i)]->setText(QString::number(m_settings.m_margins[std::size_t(i)]));
        }
        (m_settings.m_nOrientation == 0 ? m_portrait : m_landscape)->setChecked(true);
        return true;
    }
    // The values go straight into m_settings, and the first bad number stops the reading. Fields
    // before it have then changed already, but nothing is stored until OnConfirm has passed its
    // checks.
    m_settings.m_strTitle = m_title->text();
    m_settings.m_strHeader = ToStoredLines(m_header->toPlainText());
    m_settings.m_strFooter = ToStoredLines(m_footer->toPlainText());
    // The paper is kept as text here; OnConfirm turns it into sizes once the number boxes are
    // read.
    m_strPaper = m_paper->currentText();
    for (int i = 0; i < 4; ++i)
        if (!ReadNumber(m_heightEdits[std::size_t(i)], m_settings.m_rowHeights[std::size_t(i)]))
            return false;
    for (int i = 0; i < 4; ++i)
        if (!ReadNumber(m_marginEdits[std::size_t(i)], m_settings.m_margins[std::size_t(i)]))
            return false;
    m_settings.m_nOrientation = m_landscape->isChecked() ? 1 : 0;
    return true;
}

bool CVkListPageSetupDlg::ReadNumber(CVkEdit* edit, std::int32_t& value)
{
    return ReadWholeNumber(edit, value);
}

// ---------------------------------------------------------------- shared by the page setups

void SetStoredFontMember(LOGFONT& font, int member, const QString& value)
{
    // The width is counted in GB18030 bytes, not characters: "楷体_GB2312" takes 4 + 7 = 11 of the
    // 31.
    if (member == 13)
        font.lfFaceName = CutToGb18030Width(value, kFaceBytes);
    else
        SetLogFontMember(font, member, StrToInt(value));
}

void ForEachChangedFontMember(const LOGFONT& font, const LOGFONT& byDefault, int base,
                              const std::function<void(int, const QString&)>& row)
{
    for (int m = 0; m <= 12; ++m)
        if (LogFontMember(font, m) != LogFontMember(byDefault, m))
            row(base + m, QString::number(LogFontMember(font, m)));
    // The face is cut before it is compared, so a difference beyond the 31 bytes does not produce
    // a row. With base 200 the face goes out under key 213.
    const QString face = CutToGb18030Width(font.lfFaceName, kFaceBytes);
    if (face != byDefault.lfFaceName)
        row(base + 13, face);
}

QGroupBox* MakeMarginGroup(QWidget* parent, const QString& caption, std::array<CVkEdit*, 4>& edits)
{
    auto* margins = new QGroupBox(caption, parent);
    auto* marginGrid = new QGridLayout(margins);
    // The order is that of the Side enum, which the callers use to index both edits and margins.
    // The control numbers do not run in step with it: right is 1026 and bottom 1025.
    const std::pair<int, const char16_t*> boxes[4] = {{1023, u"左"}, {1024, u"上"}, {1026, u"右"}, {1025, u"下"}};
    for (int i = 0; i < 4; ++i) {
        marginGrid->addWidget(new QLabel(QString::fromUtf16(boxes[i].second), margins), i / 2, (i % 2) * 2);
        edits[std::size_t(i)] = new CVkEdit(margins);
        edits[std::size_t(i)]->setObjectName(QString::number(boxes[i].first));
        marginGrid->addWidget(edits[std::size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    return margins;
}

QGroupBox* MakeOrientationGroup(QWidget* parent, const QString& caption, QRadioButton*& portrait,
                                QRadioButton*& landscape)
{
    auto* orientation = new QGroupBox(caption, parent);
    auto* orientationRow = new QHBoxLayout(orientation);
    // Radio buttons with the same parent exclude each other, so the group box is enough to link
    // the two. Neither is checked here; that is left to the dialog.
    portrait = new QRadioButton(QStringLiteral("纵向(正常)"), orientation);
    landscape = new QRadioButton(QStringLiteral("横向"), orientation);
    portrait->setObjectName(QStringLiteral("1034"));
    landscape->setObjectName(QStringLiteral("1035"));
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    return orientation;
}

void EditFontAndColour(LOGFONT& font, COLORREF& colour, QWidget* parent)
{
    CVkFontDlg dlg(font, colour, QString(), parent);
    if (dlg.DoModal() == IDOK) {
        QString spec;
        // The font and the colour are the results wanted here; the text form in spec is dropped.
        dlg.BuildFontSpec(&font, &colour, &spec);
    }
}

bool RefuseMarginsBeyondPaper(std::int32_t width, std::int32_t length, const std::array<std::int32_t, 4>& margins,
                              const std::array<CVkEdit*, 4>& edits)
{
    // Returns true so that a refusal can be reported and passed on in one statement; true from
    // this function means the caller must stop.
    const auto refuse = [](const QString& message, QWidget* focus) {
        VkMessageBox(message, MB_ICONERROR);
        focus->setFocus();
        return true;
    };
    // Only a sum larger than the paper is refused: on a width of 2100, margins of 1100 and 1000
    // pass, while 1100 and 1001 do not.
    if (width < margins[CVkListPrintSettings::Left] + margins[CVkListPrintSettings::Right])
        return refuse(QStringLiteral("纸张宽度无法与纸边距匹配！"), edits[CVkListPrintSettings::Left]);
    if (length < margins[CVkListPrintSettings::Top] + margins[CVkListPrintSettings::Bottom])
        return refuse(QStringLiteral("纸张长度无法与纸边距匹配！"), edits[CVkListPrintSettings::Top]);
    return false;
}

bool ReadWholeNumber(CVkEdit* edit, std::int32_t& value)
{
    const QString text = edit->text().trimmed();
    std::int32_t number = 0;
    qsizetype used = 0;
    // The number must use up the whole trimmed text: "12a" scans as 12 with 2 of 3 characters used
    // and is refused. value is written only on success, so the caller keeps its old number
    // otherwise.
    if (!ScanLeadingInt(text, &number, &used) || used != text.size()) {
        VkMessageBox(QStringLiteral("请输入一个整数。"), MB_ICONEXCLAMATION);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = number;
    return true;
}

bool CVkListPageSetupDlg::OnCommand(int id)
{
    switch (id) {
    case 1027: OnConfirm(); return true;
    case 1028: OnFontButton(CVkListPrintSettings::Title); return true;
    case 1029: OnFontButton(CVkListPrintSettings::Header); return true;
    case 1030: OnFontButton(CVkListPrintSettings::Body); return true;
    case 1031: OnFontButton(CVkListPrintSettings::Footer); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CVkListPageSetupDlg::OnFontButton(int part)
{
    // The change goes into m_settings at once but reaches the database only through OnConfirm, so
    // cancelling the dialog leaves the stored font alone.
    EditFontAndColour(m_settings.m_fonts[std::size_t(part)], m_settings.m_colors[std::size_t(part)], this);
}

void CVkListPageSetupDlg::OnConfirm()
{
    if (!UpdateData(true))
        return;
    std::int32_t width = 0;
    // Starts from the held height, which stands if ParsePaperText leaves it as it is.
    std::int32_t height = m_settings.m_nPaperHeight;
    bool hasHeight = false;
    const auto refuse = [this](const char16_t* message, QWidget* focus) {
        VkMessageBox(QString::fromUtf16(message), MB_ICONERROR);
        focus->setFocus();
    };
    if (!ParsePaperText(m_strPaper, width, height, hasHeight))
        return refuse(u"未录入有效的纸张宽度！", m_paper);
    // The smallest paper accepted is 50 mm each way, 500 in tenths of a millimetre.
    if (width < 500 || height < 500)
        return refuse(u"纸张术小！", m_paper);
    if (RefuseMarginsBeyondPaper(width, height, m_settings.m_margins, m_marginEdits))
        return;
    // Rows per page are counted by dividing by the body's row height.
    if (m_settings.m_rowHeights[CVkListPrintSettings::Body] <= 0)
        return refuse(u"正文行高不能为0！", m_heightEdits[CVkListPrintSettings::Body]);
    // The sizes are taken over only after the checks have passed, so a refused entry does not
    // alter the held paper.
    m_settings.m_nPaperWidth = width;
    m_settings.m_nPaperHeight = height;
    try {
        m_settings.Save(m_pDatabase);
    } catch (const JetError& error) {
        // The save is whole or nothing: the button's 重试 confirms again.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        // The dialog stays open with the user's entries, so the save can be tried again.
        return;
    }
    EndDialog(IDOK);
}

int RunListPageSetup(std::int32_t printNumber, const QString& title, const QString& databasePath, QWidget* parent)
{
    if (databasePath.isEmpty())
        return IDCANCEL;
    // Declared before the dialog, which holds only a pointer to it, so the database outlives the
    // dialog.
    JetDb db;
    try {
        db.Open(databasePath);
    } catch (const JetError& error) {
        // A file another operator holds goes to the list command's 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return IDCANCEL;
    }
    CVkListPageSetupDlg dlg(parent);
    // The print number must be set before DoModal, as Load selects the rows by it. The title
    // passed in is only a starting value: a stored title row replaces it.
    dlg.m_settings.m_nPrintNumber = printNumber;
    dlg.m_settings.m_strTitle = title;
    dlg.m_pDatabase = &db;
    return dlg.DoModal();
}
