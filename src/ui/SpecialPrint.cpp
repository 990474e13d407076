/*
 * Lets the operator lay out what is printed on pre-printed forms: where each field stands, its
 * font, and the paper size. The dialog passes the chosen form to its list, whose Reload reads the
 * stored fields, asks the application for the defaults when there are none, and hands the paper
 * size back to the dialog. Fields are added and changed in a second dialog, which stores them
 * itself before the list is read again. Numbers below 1000 belong to the modules and those from
 * 1000 up to the operator, and deleting, restoring and editing all follow that border.
 */
#include "ui/SpecialPrint.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"
#include "ui/VkListPrint.h"
#include "ui/VkListPrintJob.h"
#include "ui/VkPaperText.h"
#include "ui/VkPrintDraw.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

void GetSpecialPrintItems(int second, QList<int>& numbers, QStringList& names)
{
    // Cleared before the application is asked, so a caller's earlier entries never mix with the
    // new ones.
    numbers.clear();
    names.clear();
    // The hook's last argument stood for the database; modules write to the year file.
    if (CVkAppServices* app = GetAppServices())
        app->GetSpecialPrintItems(0, second, numbers, names, 0);
}

// ---------------------------------------------------------------- CPrintCoordJob

void CPrintCoordJob::OnPrint(QPainter& dc, CPrintInfo&)
{
    // Each coordinate is converted from its full value in tenths of a millimetre, so the cut to
    // whole pixels loses less than one pixel and does not add up across the sheet. At 2.36 pixels
    // per tenth, 50 becomes 118 and 2000 becomes 4720.
    const double xs = PixelsPerTenthMmX(dc.device());
    const double ys = PixelsPerTenthMmY(dc.device());
    const auto px = [xs](int tenths) { return int(tenths * xs); };
    const auto py = [ys](int tenths) { return int(tenths * ys); };

    dc.save();
    // Lines of 0.1 mm, whatever the printer's resolution.
    dc.setPen(QPen(Qt::black, std::max(1.0, ys), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    dc.setBrush(Qt::NoBrush);
    // Each square is drawn 51 tenths wide and high, one more than the step of 50, so neighbours
    // overlap at their shared edge and rounding leaves no gap. The last column starts at 1950 and
    // ends at 2001, the last row at 2350 and ends at 2401, so the labels 2000 and 2400 still have
    // a line.
    for (int y = 50; y <= 2350; y += 50)
        for (int x = 50; x <= 1950; x += 50)
            dc.drawRect(QRect(QPoint(px(x), py(y)), QPoint(px(x + 51), py(y + 51))));

    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    // Labels 2.5 mm high: four digits fit the 5 mm strip left of the squares.
    font.lfHeight = -py(25);
    dc.setFont(FontFromLogFont(font, dc.device()));
    dc.setPen(Qt::black);
    // The shift of 10 tenths lifts the text so that it stands beside its line and not below it.
    // The line itself exists because the labels step by 200, a multiple of the 50 between squares.
    for (int label = 200; label <= 2400; label += 200)
        TextOutAt(dc, px(0), py(label - 10), QString::number(label));
    // Along the top the labels move 20 tenths left to sit over their line, at a height of 20,
    // above the first squares at 50.
    for (int label = 200; label <= 2000; label += 200)
        TextOutAt(dc, px(label - 20), py(20), QString::number(label));
    // Gives the painter back with the pen, brush and font it came with.
    dc.restore();
}

// ---------------------------------------------------------------- CSpecialPrintList

CSpecialPrintList::CSpecialPrintList(QWidget* parent) : CVkListCtrl(parent)
{
}

// The order must match the cells Reload puts into each row. The number has to stay first, because
// SelectedNumber reads it back from column 0.
QStringList CSpecialPrintList::ColumnNames()
{
    return {QStringLiteral("序号"), QStringLiteral("字域名称"), QStringLiteral("打印坐标"),
            QStringLiteral("字高"), QStringLiteral("字粗"),     QStringLiteral("斜体"),
            QStringLiteral("下划线"), QStringLiteral("字样"),   QStringLiteral("打印宽度")};
}

// One width for each name in ColumnNames, in the same order.
QList<int> CSpecialPrintList::ColumnWidths()
{
    return {60, 150, 120, 60, 60, 60, 60, 120, 150};
}

// Empty while there is no open database, so rows then carry no source path.
QString CSpecialPrintList::GetDatabasePath()
{
    return m_pDatabase && m_pDatabase->IsOpen() ? m_pDatabase->GetName() : QString();
}

// Puts the two commands of this list where the clipboard commands stood, then takes those away.
// The cut entry marks the place, so it may only be deleted after the insertions.
void CSpecialPrintList::OnPrepareContextMenu(QMenu* popup)
{
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::Cut)
            cut = action;
    // Without a cut entry the pointer is null, and Qt then appends the new entries at the end of
    // the menu.
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("打印坐标图"), ID_PRINT_COORDINATES));
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("恢复默认值"), ID_RESTORE_DEFAULTS));
    popup->insertSeparator(cut);
    // The call returns a copy of the menu's list of actions, so removing entries inside the loop
    // does not disturb it.
    for (QAction* action : popup->actions()) {
        const int command = action->isSeparator() ? 0 : action->data().toInt();
        if (command == VkCmd::Cut || command == VkCmd::Copy || command == VkCmd::Paste) {
            popup->removeAction(action);
            delete action;
        }
    }
}

// Without a form no command is allowed. Delete also needs exactly one selected row that belongs to
// the operator: number 999 is refused, 1000 is accepted.
bool CSpecialPrintList::IsCommandAllowed(int command)
{
    if (m_nForm < 0)
        return false;
    if (command == VkCmd::Delete) {
        int row = 0;
        int number = 0;
        // SelectedNumber fills in the number, so it has to run before the comparison.
        return GetSelectedCount() == 1 && SelectedNumber(row, number) && number >= 1000;
    }
    return true;
}

bool CSpecialPrintList::OnCommand(int command)
{
    switch (command) {
    case ID_PRINT_COORDINATES: OnPrintCoordinates(); return true;
    case ID_RESTORE_DEFAULTS: OnRestoreDefaults(); return true;
    default: return CVkListCtrl::OnCommand(command);
    }
}

// The row is written even when the result is false, while the number is then left as the caller
// set it.
bool CSpecialPrintList::SelectedNumber(int& row, int& number) const
{
    row = GetFirstSelectedItem(*this);
    std::int32_t value = 0;
    if (row < 0 || !ScanLeadingInt(GetItemText(row, 0), &value))
        return false;
    number = value;
    return true;
}

// Rebuilds the rows from the database, so it must follow each change of the form or of stored
// fields. Without a form or database the list stays empty and the dialog gets the size a new print
// job starts with.
void CSpecialPrintList::Reload()
{
    DeleteAllItems();
    CVkPrintJob paper;
    if (m_nForm >= 0 && m_pDatabase) {
        QList<CVkPrintField> fields;
        CVkPrintField::ReadAll(m_nForm, fields, m_pDatabase);
        // A form without stored fields is being used for the first time: the module is asked to
        // store its defaults, and the second read picks them up. The returned numbers and names
        // are not needed here. If the module stores nothing, the list stays empty.
        if (fields.isEmpty()) {
            QList<int> numbers;
            QStringList names;
            GetSpecialPrintItems(m_nForm, numbers, names);
            CVkPrintField::ReadAll(m_nForm, fields, m_pDatabase);
        }
        for (const CVkPrintField& f : fields)
            AddRow({QString::number(f.m_nNumber), f.m_strName, QStringLiteral("(%1,%2)").arg(f.m_nX).arg(f.m_nY),
                    QString::number(f.m_nHeight), QString::number(f.m_nWeight),
                    f.m_nItalic ? QStringLiteral("是") : QStringLiteral("否"),
                    f.m_nUnderline ? QStringLiteral("有") : QStringLiteral("无"), f.m_strFaceName,
                    QString::number(f.m_nPrintWidth)});
        paper.LoadPaperSize(m_nForm, m_pDatabase);
    }
    // Passed on even when no form was read, so the dialog does not go on showing the size of an
    // earlier form.
    if (m_pDialog)
        m_pDialog->SetPaperSize(paper.m_nPaperWidth, paper.m_nPaperHeight);
}

void CSpecialPrintList::AddFields()
{
    if (!m_pDatabase)
        return;
    // The same dialog runs again for the next field, starting from the one just added.
    CPrintFieldDlg dlg(m_pDatabase, m_nForm, 0, true, window());
    // Each confirmed run has already stored its field, so the list is read again before the new
    // row can be selected. The loop ends with the first run that is not confirmed.
    while (dlg.DoModal() == IDOK) {
        Reload();
        SelectItemByText(QString::number(dlg.m_field.m_nNumber));
    }
}

void CSpecialPrintList::ModifyField()
{
    int row = 0;
    int number = 0;
    if (!m_pDatabase || !SelectedNumber(row, number))
        return;
    CPrintFieldDlg dlg(m_pDatabase, m_nForm, number, false, window());
    if (dlg.DoModal() == IDOK) {
        Reload();
        // Selected by the number the dialog ended with, since the operator may have changed it,
        // for example from 1003 to 1010.
        SelectItemByText(QString::number(dlg.m_field.m_nNumber));
    }
}

void CSpecialPrintList::DeleteField()
{
    int row = 0;
    int number = 0;
    // The border of 1000 is checked again here, so a call that did not pass through
    // IsCommandAllowed cannot delete a module's field either.
    if (!m_pDatabase || !SelectedNumber(row, number) || number < 1000)
        return;
    CSysCsTab().Delete(m_nForm, number, m_pDatabase);
    Reload();
    // Keeps the selection at the same place. After deleting row 4, the last of five, four rows
    // remain and row 3 is selected.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
}

void CSpecialPrintList::OnPrintCoordinates()
{
    CPrintCoordJob job;
    job.Print(ID_FILE_PRINT_DIRECT);
}

void CSpecialPrintList::OnRestoreDefaults()
{
    // Any answer but yes leaves the stored fields alone.
    if (VkMessageBox(QStringLiteral("真的要恢复默认值值？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    if (m_pDatabase) {
        // The module stores its fields afresh; the old ones go first, or each would be there
        // twice. A module that stores none leaves the fields as they were.
        JetTransaction transaction(*m_pDatabase);
        // The bounds spare the operator's own fields from 1000 up, and also rows numbered 0 or
        // below.
        m_pDatabase->Execute(
            QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN>0 And CsN<1000").arg(m_nForm), dbFailOnError);
        QList<int> numbers;
        QStringList names;
        // Called for its effect on the table; the count that follows, and not the returned lists,
        // shows whether fields were stored.
        GetSpecialPrintItems(m_nForm, numbers, names);
        if (ExecScalarLong(*m_pDatabase,
                           QStringLiteral("Select Count(*) From SysCsTab Where Cs=%1 And CsN>0 And CsN<1000").arg(m_nForm))
            > 0)
            transaction.commit();
    }
    // Stands outside the transaction's block, so the list shows what was finally kept, whether or
    // not the defaults were replaced.
    Reload();
}

// ---------------------------------------------------------------- CSpecialPrintDlg

CSpecialPrintDlg::CSpecialPrintDlg(JetDb* db, QWidget* parent) : CVkDlg(819, parent), m_pDatabase(db)
{
    setWindowTitle(QStringLiteral("特殊打印设置"));
    // Enter is needed for modifying the selected field, so it must not move the focus.
    m_bEnterMovesFocus = false;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("表单："), this));
    m_forms = new QComboBox(this);
    m_forms->setMinimumWidth(220);
    SetControlId(m_forms, 1000);
    top->addWidget(m_forms, 1);
    top->addWidget(new QLabel(QStringLiteral("纸张尺寸："), this));
    m_paper = new QComboBox(this);
    m_paper->setEditable(true);
    // A size typed by hand is not added to the presets.
    m_paper->setInsertPolicy(QComboBox::NoInsert);
    m_paper->setMinimumWidth(200);
    SetControlId(m_paper, 1008);
    top->addWidget(m_paper, 1);
    // OnCommand tells the two paper buttons apart by these ids, so both places must change
    // together.
    m_paperButton = MakeButton(1009, QStringLiteral("纸张"));
    m_cancelButton = MakeButton(1010, QStringLiteral("取消"));
    top->addWidget(m_paperButton);
    top->addWidget(m_cancelButton);
    layout->addLayout(top);
    m_list = new CSpecialPrintList(this);
    m_list->setMinimumSize(760, 320);
    SetControlId(m_list, 1004);
    // The list needs the database to read from and the dialog to report the paper size to; both
    // must be set before its first Reload.
    m_list->SetDatabase(db);
    m_list->SetDialog(this);
    layout->addWidget(m_list, 1);
    // Qt sends this signal only when the user picks an entry, so filling the box in OnInitDialog
    // starts no extra reload.
    connect(m_forms, &QComboBox::activated, this, [this] { OnFormCloseUp(); });
}

bool CSpecialPrintDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_forms->clear();
    QList<int> numbers;
    QStringList names;
    GetSpecialPrintItems(-1, numbers, names);
    // The number is padded on the right to five characters so the names line up roughly: 12 takes
    // three blanks, 1200 one. A missing name gives an empty text instead of an index error.
    for (int i = 0; i < numbers.size(); ++i)
        m_forms->addItem(QStringLiteral("%1").arg(numbers[i], -5) + names.value(i), numbers[i]);
    if (m_forms->count() > 0)
        m_forms->setCurrentIndex(0);
    m_paper->clear();
    m_paper->addItems(PaperPresets());
    // Columns come before rows, and ReadSelectedForm comes before Reload, which otherwise would
    // still see form -1.
    m_list->Initialize();
    m_list->InsertColumns(CSpecialPrintList::ColumnNames(), CSpecialPrintList::ColumnWidths());
    ReadSelectedForm();
    m_list->Reload();
    UpdateControls();
    return true;
}

void CSpecialPrintDlg::ReadSelectedForm()
{
    // The number travels with the item: read from its text, a number of other than four
    // digits would not come back.
    m_nForm = m_forms->currentIndex() < 0 ? -1 : m_forms->currentData().toInt();
    m_list->SetForm(m_nForm);
}

void CSpecialPrintDlg::OnFormCloseUp()
{
    // Picking the same form again changes nothing and causes no new read.
    const int before = m_nForm;
    ReadSelectedForm();
    // A combo's choice is no command that could be tried again: a file another operator holds
    // is offered again here (重试).
    if (m_nForm != before)
        RunRetryingBusyFile([this] { m_list->Reload(); }, this);
}

// The text is kept besides being shown, because OnPaperCancel returns to it.
void CSpecialPrintDlg::SetPaperSize(std::int32_t width, std::int32_t length)
{
    m_strPaper = PaperText(width, length);
    ShowPaperText(*m_paper, m_strPaper);
}

// While the paper size is edited the form and the list are locked, so the size cannot end up
// stored under another form. The paper button serves both steps and changes its caption with the
// state.
void CSpecialPrintDlg::UpdateControls()
{
    m_forms->setEnabled(!m_bEditingPaper);
    m_list->setEnabled(!m_bEditingPaper);
    m_paper->setEnabled(m_bEditingPaper);
    m_cancelButton->setEnabled(m_bEditingPaper);
    m_cancelButton->setVisible(m_bEditingPaper);
    m_paperButton->setText(m_bEditingPaper ? QStringLiteral("确认") : QStringLiteral("纸张"));
}

bool CSpecialPrintDlg::OnCommand(int id)
{
    switch (id) {
    case 1009: OnPaperButton(); return true;
    case 1010: OnPaperCancel(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

bool CSpecialPrintDlg::ValidateInput()
{
    if (!m_bEditingPaper)
        m_list->ModifyField();
    return false;
}

// The first press only opens the size for editing; the second checks and stores it. A refused size
// leaves editing on, so the operator can correct the text or cancel.
void CSpecialPrintDlg::OnPaperButton()
{
    if (m_nForm <= 0)
        return;
    if (!m_bEditingPaper) {
        m_bEditingPaper = true;
        UpdateControls();
        return;
    }
    std::int32_t width = 0;
    std::int32_t length = 0;
    bool hasLength = false;
    if (!ParsePaperText(m_paper->currentText(), width, length, hasLength)) {
        VkMessageBox(QStringLiteral("未录入有效的纸张宽度！"), MB_ICONERROR);
        m_paper->setFocus();
        return;
    }
    // A width without a length counts as length 0 and is refused just below as too small.
    if (!hasLength)
        length = 0;
    // Both sides must reach 500: 499 is refused, 500 is accepted.
    if (width < 500 || length < 500) {
        VkMessageBox(QStringLiteral("纸张太小！"), MB_ICONERROR);
        m_paper->setFocus();
        return;
    }
    CVkPrintJob paper;
    paper.m_nPaperWidth = width;
    paper.m_nPaperHeight = length;
    paper.SavePaperSize(m_nForm, m_pDatabase);
    // Shows the stored size in its standard wording and makes it the text a later cancel returns
    // to.
    SetPaperSize(width, length);
    m_bEditingPaper = false;
    UpdateControls();
}

void CSpecialPrintDlg::OnPaperCancel()
{
    if (m_bEditingPaper)
        ShowPaperText(*m_paper, m_strPaper);
    m_bEditingPaper = false;
    UpdateControls();
}

// ---------------------------------------------------------------- CPrintFieldDlg

QStringList CPrintFieldDlg::FaceNames()
{
    // A stored field may use a face that is not offered here; the dialog then selects none and
    // keeps the stored one.
    return {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体_GB2312"),
            QStringLiteral("仿宋_GB2312")};
}

CPrintFieldDlg::CPrintFieldDlg(JetDb* db, int form, int field, bool add, QWidget* parent)
    : CVkPosDlg(821, parent), m_pDatabase(db), m_nForm(form), m_nFieldNumber(field), m_bAdd(add)
{
    auto* grid = new QGridLayout(this);
    // Places a label and the edit to its right, so each pair takes two grid columns and the column
    // passed is 0 or 2.
    const auto edit = [this, grid](int id, const QString& label, int row, int column) {
        grid->addWidget(new QLabel(label, this), row, column);
        auto* control = new CVkEdit(this);
        SetControlId(control, id);
        grid->addWidget(control, row, column + 1);
        return control;
    };
    m_number = edit(1005, QStringLiteral("序  号："), 0, 0);
    m_name = edit(1006, QStringLiteral("字域名："), 0, 2);
    m_x = edit(1009, QStringLiteral("打印位置坐标：水平"), 1, 0);
    m_y = edit(1010, QStringLiteral("垂直"), 1, 2);
    m_height = edit(1007, QStringLiteral("字  高："), 2, 0);
    m_weight = edit(1008, QStringLiteral("字粗："), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("字样名："), this), 3, 0);
    m_face = new QComboBox(this);
    SetControlId(m_face, 1011);
    grid->addWidget(m_face, 3, 1);
    m_width = edit(1014, QStringLiteral("打印宽度(字符数)："), 3, 2);
    m_italic = new QCheckBox(QStringLiteral("斜体"), this);
    m_underline = new QCheckBox(QStringLiteral("下划线"), this);
    SetControlId(m_italic, 1012);
    SetControlId(m_underline, 1013);
    grid->addWidget(m_italic, 4, 1);
    grid->addWidget(m_underline, 4, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 5, 0, 1, 4);
}

bool CPrintFieldDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    if (m_bAdd) {
        setWindowTitle(QStringLiteral("增加打印字域"));
        // Only the number is new. The other values stay in m_field from the previous run, which
        // lets a series of similar fields be entered quickly.
        m_field.m_nNumber = m_pDatabase ? ProposeUserFieldNumber(m_nForm, *m_pDatabase) : 1000;
    } else {
        setWindowTitle(QStringLiteral("修改打印字域属性"));
        // The row may have gone since the list was read; the dialog then closes without showing
        // empty values.
        if (m_field.Read(m_nForm, m_nFieldNumber, m_pDatabase) != 1) {
            VkMessageBox(QStringLiteral("该字域不存在！"), MB_OK);
            EndDialog(IDCANCEL);
            return false;
        }
    }
    m_number->SetInputType(QStringLiteral("NUMBER 1"), 4, 0);
    m_name->SetInputType(QStringLiteral("MDBSTRING"), 50, -1);
    m_x->SetInputType(QStringLiteral("NUMBER 1"), 5, 0);
    m_y->SetInputType(QStringLiteral("NUMBER 1"), 5, 0);
    m_height->SetInputType(QStringLiteral("NUMBER 1"), 4, 0);
    m_weight->SetInputType(QStringLiteral("NUMBER 100 900"), 3, 0);
    m_width->SetInputType(QStringLiteral("NUMBER 0"), 3, 0);
    m_face->clear();
    m_face->addItems(FaceNames());
    // The index is -1 for a face not in the list, which leaves the box without a choice.
    m_face->setCurrentIndex(int(FaceNames().indexOf(m_field.m_strFaceName)));
    // A module's field keeps its number and name, so the focus goes straight to the horizontal
    // position, the first value that can be changed.
    const bool builtIn = m_field.m_nNumber < 1000;
    m_number->setReadOnly(builtIn);
    m_name->setReadOnly(builtIn);
    UpdateData(false);
    if (builtIn) {
        m_x->setFocus();
        return false;
    }
    return true;
}

// Only fills the controls. Reading them back is left to ValidateInput, which can refuse a value
// and place the focus.
bool CPrintFieldDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_number->setText(QString::number(m_field.m_nNumber));
        m_name->setText(m_field.m_strName);
        m_x->setText(QString::number(m_field.m_nX));
        m_y->setText(QString::number(m_field.m_nY));
        m_height->setText(QString::number(m_field.m_nHeight));
        m_weight->setText(QString::number(m_field.m_nWeight));
        m_width->setText(QString::number(m_field.m_nPrintWidth));
        m_italic->setChecked(m_field.m_nItalic != 0);
        m_underline->setChecked(m_field.m_nUnderline != 0);
    }
    return true;
}

bool CPrintFieldDlg::ValidateInput()
{
    std::int32_t number = m_field.m_nNumber;
    ScanLeadingInt(m_number->text(), &number);
    if (m_bAdd && number < 1000) {
        VkMessageBox(QStringLiteral("用户自定义字域的序号应不小于1000！"));
        m_number->setFocus();
        return false;
    }
    // The input goes into a copy, so a refusal or a failed write leaves m_field as it was.
    CVkPrintField field = m_field;
    field.m_nNumber = number;
    ScanLeadingInt(m_x->text(), &field.m_nX);
    ScanLeadingInt(m_y->text(), &field.m_nY);
    ScanLeadingInt(m_height->text(), &field.m_nHeight);
    ScanLeadingInt(m_weight->text(), &field.m_nWeight);
    field.m_strName = m_name->text();
    field.m_nPrintWidth = StrToInt(m_width->text());
    // With no choice in the box the copy keeps the face it was read with.
    if (m_face->currentIndex() >= 0)
        field.m_strFaceName = m_face->currentText();
    field.m_nItalic = m_italic->isChecked() ? 1 : 0;
    field.m_nUnderline = m_underline->isChecked() ? 1 : 0;

    const int oldNumber = m_bAdd ? -1 : m_nFieldNumber;
    if (!m_pDatabase)
        return false;
    // A field that keeps its number is not checked, since it would find its own row. Changing 1003
    // to 1005 is checked, and so is each added field.
    if ((m_bAdd || number != oldNumber) && LayoutFieldExists(m_nForm, number, *m_pDatabase)) {
        VkMessageBox(QStringLiteral("字域序号重复！"));
        m_number->setFocus();
        return false;
    }
    // The old row goes and the new one comes in one step, so a failure loses no field.
    JetTransaction transaction(*m_pDatabase);
    if (!m_bAdd)
        CSysCsTab().Delete(m_nForm, oldNumber, m_pDatabase);
    field.Save(m_nForm, m_pDatabase);
    transaction.commit();
    // Taken over only after the commit: the list selects the row by this number, and the next
    // addition starts from these values.
    m_field = field;
    // The field is now stored under this number, so a further run must read and replace it there.
    if (!m_bAdd)
        m_nFieldNumber = field.m_nNumber;
    return true;
}
