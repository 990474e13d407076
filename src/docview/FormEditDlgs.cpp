/*
 * Three modal dialogs edit one column, one column-header block or one head or tail field of the
 * CFormTemplate that the caller puts in m_pTemplate. The caller also sets the index and m_bNew
 * before the dialog runs. OnInitDialog loads the record into the controls and sets their ranges;
 * ValidateInput reads them back, refuses bad input with a message and the focus, and writes to the
 * template only once its checks have passed. Nothing here touches the database, so storing the
 * changed template is left to the caller.
 */
#include "docview/FormEditDlgs.h"

#include "docview/FormTemplate.h"
#include "docview/SaveAsTextSheet.h"
#include "docview/VkDoc.h"
#include "ui/VkEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The dialogs' refusals: the text in a box with only OK and no icon, then the focus; false,
// for the check that refuses.
bool Refuse(QWidget* dialog, const QString& text, QWidget* focus)
{
    VkMessageBox(text, MB_OK, QString(), dialog);
    if (focus)
        focus->setFocus();
    return false;
}

} // namespace

// QChar::isSpace also takes tabs and the full-width space, so a name typed as blanks only comes
// back empty and meets the dialogs' empty-text refusals. Leading white space is kept.
QString TrimTrailingSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// ---------------------------------------------------------------- CVkRangeEdit

CVkRangeEdit::CVkRangeEdit(QWidget* parent) : QLineEdit(parent) {}

// Changes only the limits; the text stays as it is, so a value that no longer fits shows up later
// in InRange.
void CVkRangeEdit::SetRange(int low, int high)
{
    m_nLow = low;
    m_nHigh = high;
}

// Surrounding blanks are ignored. Text that is not a whole number, empty text included, gives 0,
// so a caller that must tell it from a typed 0 has to pass ok.
int CVkRangeEdit::Value(bool* ok) const
{
    bool parsed = false;
    const int value = text().trimmed().toInt(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

// Needs the parse flag as well as the number: with a range of 0 to 4 an empty edit would otherwise
// pass as 0.
bool CVkRangeEdit::InRange() const
{
    bool ok = false;
    const int value = Value(&ok);
    return ok && value >= m_nLow && value <= m_nHigh;
}

void CVkRangeEdit::keyPressEvent(QKeyEvent* event)
{
    // The two keys are consumed here and not passed on to QLineEdit.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        const int step = event->key() == Qt::Key_Up ? 1 : -1;
        // The result is clamped, so one key press also brings a stray value back: with the range 1
        // to 60, Down on "200" gives 60 and Up on an empty edit gives 1.
        SetValue(qBound(m_nLow, Value() + step, m_nHigh));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- CFormColumnDlg

namespace {

// The object name of the control is its dialog id in decimal, here and in the two helpers below.
CVkRangeEdit* MakeRange(CVkDlg* dialog, int id)
{
    auto* edit = new CVkRangeEdit(dialog);
    edit->setObjectName(QString::number(id));
    return edit;
}

CVkEdit* MakeText(CVkDlg* dialog, int id)
{
    auto* edit = new CVkEdit(dialog);
    edit->setObjectName(QString::number(id));
    return edit;
}

// The explicit group is needed because the radios share the dialog as parent: without it Qt would
// treat them all as one exclusive set, and choosing an alignment would clear the value type.
QRadioButton* MakeRadio(CVkDlg* dialog, int id, const QString& text, QButtonGroup* group)
{
    auto* radio = new QRadioButton(text, dialog);
    radio->setObjectName(QString::number(id));
    group->addButton(radio);
    return radio;
}

} // namespace

// Builds the controls and their connections only. Ranges, list entries and values wait for
// OnInitDialog, because m_bNew, m_pTemplate and m_pDocument are set after construction.
CFormColumnDlg::CFormColumnDlg(int column, QWidget* parent) : CVkPosDlg(854, parent), m_nColumn(column)
{
    setWindowTitle(QStringLiteral("栏属性修改"));
    m_nPlacement = 10;
    m_pPosition = MakeRange(this, 1010);
    m_pKind = new QComboBox(this);
    m_pKind->setObjectName(QStringLiteral("1019"));
    m_pName = MakeText(this, 1014);
    m_pFormula = MakeText(this, 1018);
    auto* types = new QButtonGroup(this);
    m_pNumber = MakeRadio(this, 1012, QStringLiteral("数值"), types);
    m_pText = MakeRadio(this, 1013, QStringLiteral("文字"), types);
    auto* aligns = new QButtonGroup(this);
    m_pLeft = MakeRadio(this, 1015, QStringLiteral("居左"), aligns);
    m_pMid = MakeRadio(this, 1016, QStringLiteral("居中"), aligns);
    m_pRight = MakeRadio(this, 1017, QStringLiteral("居右"), aligns);
    m_pScale = new QComboBox(this);
    m_pScale->setObjectName(QStringLiteral("1028"));
    m_pTotal = new QComboBox(this);
    m_pTotal->setObjectName(QStringLiteral("1030"));
    m_pDisplay = MakeRange(this, 1020);
    m_pEdit = MakeRange(this, 1022);
    m_pMinimum = MakeRange(this, 1024);
    m_pMaximum = MakeRange(this, 1026);

    auto* grid = new QGridLayout;
    int row = 0;
    // Appends one labelled row of up to three widgets; the captured row counter moves on with each
    // call, so the order of the calls is the order on screen.
    const auto add = [&](const QString& label, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        if (c)
            grid->addWidget(c, row, 3);
        ++row;
    };
    add(QStringLiteral("栏  序："), m_pPosition, m_pKind);
    add(QStringLiteral("栏名称："), m_pName);
    add(QStringLiteral("栏公式："), m_pFormula);
    add(QStringLiteral("值类型："), m_pNumber, m_pText);
    add(QStringLiteral("对齐："), m_pLeft, m_pMid, m_pRight);
    add(QStringLiteral("数值放缩因子："), m_pScale);
    add(QStringLiteral("栏合计:"), m_pTotal);
    add(QStringLiteral("显示宽度"), m_pDisplay, new QLabel(QStringLiteral("编辑框宽度"), this), m_pEdit);
    add(QStringLiteral("至少保留"), m_pMinimum, new QLabel(QStringLiteral("位小数"), this));
    add(QStringLiteral("最多保留"), m_pMaximum, new QLabel(QStringLiteral("位小数"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("确定")}, {IDCANCEL, QStringLiteral("取消")}}, IDOK));

    // Connected to clicked, which setChecked does not emit, so SetValueTypeControls can set the
    // radios without coming back here.
    connect(m_pNumber, &QRadioButton::clicked, this, [this] {
        // From 文字 to 数值 the total starts again at "不需要".
        if (!m_pScale->isEnabled())
            m_pTotal->setCurrentIndex(0);
        // Must follow the test above: this call enables the scale box, whose disabled state is
        // what tells that the column was text until now.
        SetValueTypeControls(true);
    });
    connect(m_pText, &QRadioButton::clicked, this, [this] { SetValueTypeControls(false); });
    connect(m_pMinimum, &QLineEdit::editingFinished, this, [this] { OnMinimumLeft(); });
    connect(m_pMaximum, &QLineEdit::editingFinished, this, [this] { OnMaximumLeft(); });
}

// Keeps the radios and the number-only controls in step. Decimals, scale and total are disabled
// for a text column but keep their contents.
void CFormColumnDlg::SetValueTypeControls(bool number)
{
    // In an exclusive group Qt ignores unchecking the checked button, so for text it is the next
    // line that really moves the mark.
    m_pNumber->setChecked(number);
    m_pText->setChecked(!number);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pMinimum, m_pMaximum, m_pScale, m_pTotal})
        w->setEnabled(number);
}

// The maximum can't lie below the minimum, so it is raised along with it: minimum 3 with maximum 2
// turns the maximum into 3 and its range into 3 to 4.
void CFormColumnDlg::OnMinimumLeft()
{
    const int minimum = m_pMinimum->Value();
    m_pMaximum->SetRange(minimum, 4);
    if (m_pMaximum->Value() < minimum)
        m_pMaximum->SetValue(minimum);
}

// Only the minimum's range follows, not its text. With maximum 1 a minimum of 2 stays visible and
// is refused by ValidateInput.
void CFormColumnDlg::OnMaximumLeft()
{
    m_pMinimum->SetRange(0, m_pMaximum->Value());
}

bool CFormColumnDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pName->SetInputType(QStringLiteral("MDBSTRING"), 50);
    m_pName->setMaxLength(50);
    m_pFormula->SetInputType(QStringLiteral("MDBSTRING"), 180);
    m_pFormula->setMaxLength(180);
    // Without a template the dialog still opens, but empty, and ValidateInput then refuses to
    // close it with OK.
    if (!m_pTemplate)
        return true;
    const QList<CFormFormula>& columns = m_pTemplate->m_formulas;
    // A new column may also go behind the last one: with 3 columns the position runs from 1 to 4,
    // for an existing column from 1 to 3.
    m_pPosition->SetRange(1, int(columns.size()) + (m_bNew ? 1 : 0));
    m_pPosition->SetValue(columns.isEmpty() ? 1 : m_nColumn + 1);

    // QList::value gives a default record for an index outside the list instead of failing.
    const CFormFormula column = m_bNew ? CFormFormula() : columns.value(m_nColumn);
    int displayHigh = 60;
    int editHigh = 60;
    // The low two digits of nType are nonzero only for a column that has a default in the
    // document; other columns keep the general limit of 60 for both widths.
    if (!m_bNew && column.nType % 100 != 0 && m_pDocument) {
        // The defaults are built in a copy, so asking the document for them leaves the edited
        // template alone.
        CFormTemplate defaults = *m_pTemplate;
        defaults.m_formulas.clear();
        m_pDocument->GetDefaultColumns(defaults);
        const CFormFormula d = defaults.m_formulas.value(m_nColumn);
        // nFact packs both widths as display * 100 + edit: 1210 allows a display width up to 12
        // and an edit width up to 10.
        displayHigh = d.nFact / 100;
        editHigh = d.nFact % 100;
    }
    m_pDisplay->SetRange(1, displayHigh);
    m_pEdit->SetRange(1, editHigh);
    m_pMinimum->SetRange(0, 4);
    m_pMaximum->SetRange(0, 4);

    QString name, type, align, formula;
    int kind = 0, scale = 0, total = 0;
    // For a new column the format is empty, so this yields the parser's defaults: text, left, kind
    // 0 and no total. The block below then replaces type, alignment and kind.
    column.ParseFormat(name, type, align, kind, formula, scale, total);
    if (m_bNew) {
        type = QStringLiteral("NUMBER");
        align = QStringLiteral("RIGHT");
        kind = 1;
    }
    m_pName->setText(name);
    m_pFormula->setText(formula);
    m_pKind->clear();
    // The list depends on the column: kinds 1 and 2 are entries 0 and 1, while kind 0 gets a list
    // of its own with the single entry "固定栏". ValidateInput must therefore not read the index of a
    // fixed column as a kind.
    if (m_bNew || kind > 0) {
        m_pKind->addItems({QStringLiteral("公式栏"), QStringLiteral("运算栏")});
        m_pKind->setCurrentIndex(kind - 1);
    } else {
        m_pKind->addItem(QStringLiteral("固定栏"));
        m_pKind->setCurrentIndex(0);
    }
    m_pScale->clear();
    m_pScale->addItems(ScaleNames());
    // Scales start at -6, so scale 0 is entry 6 and scale -2 is entry 4; ValidateInput subtracts
    // the 6 again. The order of ScaleNames has to keep to this.
    m_pScale->setCurrentIndex(scale + 6);
    m_pTotal->clear();
    m_pTotal->addItems({QStringLiteral("不需要"), QStringLiteral("垂直求和产生"), QStringLiteral("水平运算产生")});
    m_pTotal->setCurrentIndex(total);
    SetValueTypeControls(type.startsWith(QLatin1String("NUMBER")));
    // A fixed column keeps its formula, kind and value type; name, alignment, widths, decimals and
    // position can still be changed.
    const bool fixed = !m_bNew && kind == 0;
    m_pFormula->setEnabled(!fixed);
    m_pKind->setEnabled(!fixed);
    m_pNumber->setEnabled(!fixed);
    m_pText->setEnabled(!fixed);
    (align == u"RIGHT" ? m_pRight : align == u"MID" ? m_pMid : m_pLeft)->setChecked(true);
    if (m_bNew) {
        m_pDisplay->SetValue(10);
        m_pEdit->SetValue(10);
        m_pMinimum->SetValue(2);
        m_pMaximum->SetValue(2);
    } else {
        m_pDisplay->SetValue(column.nFact / 100);
        m_pEdit->SetValue(column.nFact % 100);
        m_pMinimum->SetValue(column.nLess);
        m_pMaximum->SetValue(column.nMore);
    }
    return true;
}

// Checks first, then builds the changed column in a local copy and puts it into the template at
// the end, so a refusal at any point leaves the template unchanged.
bool CFormColumnDlg::ValidateInput()
{
    if (!m_pTemplate)
        return false;
    const QString name = TrimTrailingSpace(m_pName->text());
    if (name.isEmpty())
        return Refuse(this, QStringLiteral("栏名不能为空，重输！"), m_pName);
    if (!m_pPosition->InRange())
        return Refuse(this, QStringLiteral("栏顺序号超界！"), m_pPosition);
    if (!m_pDisplay->InRange())
        return Refuse(this, QStringLiteral("显示宽度超界！"), m_pDisplay);
    if (!m_pEdit->InRange())
        return Refuse(this, QStringLiteral("编辑宽度超界！"), m_pEdit);
    if (!m_pMinimum->InRange())
        return Refuse(this, QStringLiteral("至少保留小数位数不合适！"), m_pMinimum);
    // The comparison is needed besides the range, as the two ranges are only brought into line
    // when an edit is left.
    if (!m_pMaximum->InRange() || m_pMaximum->Value() < m_pMinimum->Value())
        return Refuse(this, QStringLiteral("最多保留小数位数不合适！"), m_pMaximum);
    if (m_pKind->currentIndex() < 0)
        return Refuse(this, QStringLiteral("未选择栏类型！"), m_pKind);
    if (m_pScale->currentIndex() < 0)
        return Refuse(this, QStringLiteral("未选择放缩因子！"), m_pScale);

    QList<CFormFormula>& columns = m_pTemplate->m_formulas;
    CFormFormula column = m_bNew ? CFormFormula() : columns.value(m_nColumn);
    // 100 marks the column as shown (ShownColumns counts types from 100) and has no fixed type in
    // its low two digits.
    if (m_bNew)
        column.nType = 100;
    // Both widths go back into one number: display 12 and edit 10 are stored as 1210.
    column.nFact = m_pDisplay->Value() * 100 + m_pEdit->Value();
    column.nLess = m_pMinimum->Value();
    column.nMore = m_pMaximum->Value();
    QString oldName, type, oldAlign, oldFormula;
    int kind = 0, oldScale = 0, oldTotal = 0;
    // Parsed again from the stored format, because a fixed column has to keep its kind and type
    // whatever the controls show. The other values read here are not used.
    column.ParseFormat(oldName, type, oldAlign, kind, oldFormula, oldScale, oldTotal);
    int total = m_pTotal->currentIndex();
    // Entries 0 and 1 become kinds 1 and 2. For a text column the total is dropped, since its
    // disabled box may still hold an earlier choice.
    if (m_bNew || kind > 0) {
        kind = m_pKind->currentIndex() + 1;
        type = m_pText->isChecked() ? QStringLiteral("MDBSTRING") : QStringLiteral("NUMBER");
        if (m_pText->isChecked())
            total = 0;
    }
    if (total < 0)
        total = 0;
    // The horizontal total is kept only for an "运算栏" (kind 2); with a lower kind, entry 2 falls
    // back to the vertical sum.
    if (total == 2 && kind < 2)
        total = 1;
    const QString align = m_pRight->isChecked() ? QStringLiteral("RIGHT")
                          : m_pMid->isChecked() ? QStringLiteral("MID")
                                                : QStringLiteral("LEFT");
    column.SetFormat(name, type, align, kind, m_pFormula->text(), m_pScale->currentIndex() - 6, total);
    // The limit is for the whole packed format, with name, type, alignment and separators, so a
    // formula within its own 180 characters can still be too long together with a long name.
    if (column.sFormula.size() > 200)
        return Refuse(this, QStringLiteral("公式长度超界！"), m_pFormula);

    int index = m_nColumn;
    if (m_bNew) {
        // An index outside the list is pulled to the nearest end, because QList::insert needs one
        // from 0 to size.
        index = qBound(0, index, int(columns.size()));
        columns.insert(index, column);
    } else {
        columns[index] = column;
    }
    const int target = m_pPosition->Value() - 1;
    // The move comes after the insert, so a new column is already counted in the size. Index 1
    // with position 4 becomes move(1, 3), and the columns between close up.
    columns.move(index, qBound(0, target, int(columns.size()) - 1));
    // From here the member holds the position from 1, no longer the index it had on entry.
    m_nColumn = target + 1;
    return true;
}

// ---------------------------------------------------------------- CFormTopWordDlg

namespace {

// Header blocks are placed on the shown columns only: with types 101, 3 and 100 there are 2 of
// them.
int ShownColumns(const CFormTemplate& form)
{
    int shown = 0;
    for (const CFormFormula& f : form.m_formulas)
        shown += f.nType >= 100;
    return shown;
}

// Both corners belong to the block and count from 1: a block from column 2 to 3 in row 1 covers
// (3, 1) but not (4, 1).
bool Covers(const CFormTopWord& w, int column, int row)
{
    return column >= w.nCol1 && column <= w.nCol2 && row >= w.nRow1 && row <= w.nRow2;
}

} // namespace

CFormTopWordDlg::CFormTopWordDlg(QWidget* parent) : CVkPosDlg(856, parent)
{
    setWindowTitle(QStringLiteral("修改栏名、栏头单元块坐标"));
    m_pWords = MakeText(this, 1028);
    m_pCol1 = MakeRange(this, 1029);
    m_pRow1 = MakeRange(this, 1031);
    m_pCol2 = MakeRange(this, 1033);
    m_pRow2 = MakeRange(this, 1035);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("栏名称："), this), 0, 0);
    grid->addWidget(m_pWords, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("左上角："), this), 1, 0);
    grid->addWidget(m_pCol1, 1, 1);
    grid->addWidget(m_pRow1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("右下角："), this), 2, 0);
    grid->addWidget(m_pCol2, 2, 1);
    grid->addWidget(m_pRow2, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("确定")}, {IDCANCEL, QStringLiteral("取消")}}, IDOK));
}

// For a new block the dialog proposes the first free header cell; for an existing one it shows the
// block at m_nBlock.
bool CFormTopWordDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pWords->SetInputType(QStringLiteral("STRING NOT |[]'\""), 50);
    m_pWords->setMaxLength(50);
    if (!m_pTemplate)
        return true;
    const int shown = ShownColumns(*m_pTemplate);
    const int rows = m_pTemplate->nTopNum;
    CFormTopWord block;
    if (m_bNew) {
        bool found = false;
        // Searches row by row from the left. With 3 shown columns and a block over columns 1 and 2
        // of row 1, the proposal is the single cell (3, 1). With no header rows or no shown
        // columns nothing is found either.
        for (int r = 1; r <= rows && !found; ++r)
            for (int c = 1; c <= shown && !found; ++c) {
                bool covered = false;
                for (const CFormTopWord& w : std::as_const(m_pTemplate->m_topWords))
                    covered = covered || Covers(w, c, r);
                if (!covered) {
                    block.Set(c, r, c, r, QString());
                    found = true;
                }
            }
        if (!found) {
            VkMessageBox(QStringLiteral("栏头单元块已被定义完毕！"), MB_KIND_REFUSED, QString(), this);
            // With no free cell there is nothing to define, so the dialog ends as cancelled before
            // the controls are filled.
            EndDialog(IDCANCEL);
            return true;
        }
    } else {
        block = m_pTemplate->m_topWords.value(m_nBlock);
    }
    // With one header row both row edits can only be 1, so they are locked.
    m_pRow1->setEnabled(rows != 1);
    m_pRow2->setEnabled(rows != 1);
    m_pCol1->SetRange(1, shown);
    m_pCol2->SetRange(1, shown);
    m_pRow1->SetRange(1, rows);
    m_pRow2->SetRange(1, rows);
    m_pWords->setText(block.sWords);
    m_pCol1->SetValue(block.nCol1);
    m_pRow1->SetValue(block.nRow1);
    m_pCol2->SetValue(block.nCol2);
    m_pRow2->SetValue(block.nRow2);
    return true;
}

// The corners are checked against their ranges first, then against each other, and last against
// the other blocks of the template.
bool CFormTopWordDlg::ValidateInput()
{
    if (!m_pTemplate)
        return false;
    if (!m_pCol1->InRange())
        return Refuse(this, QStringLiteral("左上角栏坐标超界！"), m_pCol1);
    if (!m_pRow1->InRange())
        return Refuse(this, QStringLiteral("左上角行坐标超界！"), m_pRow1);
    if (!m_pCol2->InRange())
        return Refuse(this, QStringLiteral("右下角栏坐标超界！"), m_pCol2);
    if (!m_pRow2->InRange())
        return Refuse(this, QStringLiteral("右下角行坐标超界！"), m_pRow2);
    CFormTopWord block;
    block.Set(m_pCol1->Value(), m_pRow1->Value(), m_pCol2->Value(), m_pRow2->Value(), TrimTrailingSpace(m_pWords->text()));
    // An unchanged block is accepted before the rules below are applied, so OK without an edit
    // also works on a stored block that has no text or overlaps another.
    if (!m_bNew && block == m_pTemplate->m_topWords.value(m_nBlock))
        return true;
    // Equal corners are allowed and give a block of one cell.
    if (block.nCol2 < block.nCol1 || block.nRow2 < block.nRow1)
        return Refuse(this, QStringLiteral("单元块定义不合适！"), m_pCol1);
    if (block.sWords.isEmpty())
        return Refuse(this, QStringLiteral("栏名不能为空！"), m_pWords);
    const QList<CFormTopWord>& blocks = m_pTemplate->m_topWords;
    for (int i = 0; i < blocks.size(); ++i) {
        // The edited block is left out, or it would collide with its own old place.
        if (!m_bNew && i == m_nBlock)
            continue;
        // One shared cell is enough to refuse: beside a block over columns 1 to 2 of row 1,
        // columns 2 to 3 are refused and column 3 alone is accepted.
        for (int c = block.nCol1; c <= block.nCol2; ++c)
            for (int r = block.nRow1; r <= block.nRow2; ++r)
                if (Covers(blocks[i], c, r))
                    return Refuse(this, QStringLiteral("当前定义的单元块与已定义的重叠！"), m_pCol1);
    }
    if (m_bNew)
        m_pTemplate->m_topWords.append(block);
    else
        m_pTemplate->m_topWords[m_nBlock] = block;
    return true;
}

// ---------------------------------------------------------------- CFormHeadNoteDlg

CFormHeadNoteDlg::CFormHeadNoteDlg(bool bNew, QWidget* parent) : CVkPosDlg(858, parent), m_bNew(bNew)
{
    setWindowTitle(QStringLiteral("表头表尾属性修改"));
    m_pNote = MakeText(this, 1047);
    m_pWords = MakeText(this, 1048);
    m_pRow = MakeRange(this, 1039);
    auto* sides = new QButtonGroup(this);
    m_pHead = MakeRadio(this, 1037, QStringLiteral("表头"), sides);
    m_pTail = MakeRadio(this, 1038, QStringLiteral("表尾"), sides);
    m_pPosition = MakeRange(this, 1041);
    auto* overlay = new QButtonGroup(this);
    m_pOverlay = MakeRadio(this, 1043, QStringLiteral("套打"), overlay);
    m_pNoOverlay = MakeRadio(this, 1044, QStringLiteral("不套打"), overlay);
    m_pLength = MakeRange(this, 1045);
    auto* grid = new QGridLayout;
    int row = 0;
    const auto add = [&](const QString& label, QWidget* a, QWidget* b = nullptr) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(a, row, 1);
        if (b)
            grid->addWidget(b, row, 2);
        ++row;
    };
    add(QStringLiteral("字域提示："), m_pNote);
    add(QStringLiteral("显示内容："), m_pWords);
    add(QStringLiteral("显  示  行  次"), m_pRow);
    add(QString(), m_pHead, m_pTail);
    add(QStringLiteral("栏位置在表宽的"), m_pPosition, new QLabel(QStringLiteral("%处"), this));
    add(QString(), m_pOverlay, m_pNoOverlay);
    add(QStringLiteral("编辑框的长度为"), m_pLength, new QLabel(QStringLiteral("个字符"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("确定")}, {IDCANCEL, QStringLiteral("取消")}}, IDOK));
}

bool CFormHeadNoteDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    // The prompt is kept in 20 characters (sNote).
    m_pNote->SetInputType(QStringLiteral("STRING NOT |[]'"), 20);
    m_pNote->setMaxLength(20);
    m_pWords->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
    m_pWords->setMaxLength(50);
    m_pRow->SetRange(1, 15);
    m_pPosition->SetRange(0, 99);
    if (!m_pTemplate)
        return true;
    // A new field starts in the first row at the left edge with length 0; the length edit is
    // locked, so it is stored with 0.
    if (m_bNew) {
        m_pLength->SetRange(0, 10);
        m_pLength->setEnabled(false);
        m_pRow->SetValue(1);
        m_pPosition->SetValue(0);
        m_pLength->SetValue(0);
        m_pHead->setChecked(true);
        m_pOverlay->setChecked(true);
        return true;
    }
    const CFormHeadNote field = m_pTemplate->m_headNotes.value(m_nField);
    // A system field takes its longest length from the document's own default for it, found by the
    // prompt. Its prompt and text are locked, which also keeps that search working.
    if (field.bIsSystem != 0) {
        CFormTemplate defaults = *m_pTemplate;
        defaults.m_headNotes.clear();
        if (m_pDocument)
            m_pDocument->GetDefaultNotes(defaults);
        // The first default serves when no prompt matches.
        CFormHeadNote model = defaults.m_headNotes.value(0);
        for (const CFormHeadNote& d : std::as_const(defaults.m_headNotes))
            if (d.sNote == field.sNote) {
                model = d;
                break;
            }
        m_pLength->SetRange(1, model.nColPecent / 100);
        m_pNote->setEnabled(false);
        m_pWords->setEnabled(false);
    } else {
        m_pLength->SetRange(0, 50);
        m_pLength->setEnabled(false);
    }
    m_pNote->setText(field.sNote);
    m_pWords->setText(field.sWords);
    (field.bIsTail ? m_pTail : m_pHead)->setChecked(true);
    // Rows are stored from 0 and shown from 1, so the range 1 to 15 stands for stored rows 0 to
    // 14.
    m_pRow->SetValue(field.nRow + 1);
    // nColPecent packs length * 100 + position: 1235 is an edit of 12 characters at 35% of the
    // table width.
    m_pPosition->SetValue(field.nColPecent % 100);
    m_pLength->SetValue(field.nColPecent / 100);
    (field.bIsUse ? m_pOverlay : m_pNoOverlay)->setChecked(true);
    return true;
}

// Checks ranges, texts and clashes with the other fields before anything is written to the
// template.
bool CFormHeadNoteDlg::ValidateInput()
{
    if (!m_pTemplate)
        return false;
    const QString note = TrimTrailingSpace(m_pNote->text());
    const QString words = TrimTrailingSpace(m_pWords->text());
    if (!m_pRow->InRange())
        return Refuse(this, QStringLiteral("显示行次超界！"), m_pRow);
    if (!m_pPosition->InRange())
        return Refuse(this, QStringLiteral("栏位置超界！"), m_pPosition);
    if (!m_pLength->InRange())
        return Refuse(this, QStringLiteral("编辑框长度不合适！"), m_pLength);
    if (note.isEmpty())
        return Refuse(this, QStringLiteral("字域提示不能为空，重输！"), m_pNote);
    if (words.isEmpty())
        return Refuse(this, QStringLiteral("显示内容不能为空，重输！"), m_pWords);
    const int tail = m_pTail->isChecked() ? 1 : 0;
    const int row = m_pRow->Value() - 1;
    const int position = m_pPosition->Value();
    QList<CFormHeadNote>& fields = m_pTemplate->m_headNotes;
    for (int i = 0; i < fields.size(); ++i) {
        if (!m_bNew && i == m_nField)
            continue;
        const CFormHeadNote& other = fields[i];
        // Two fields share a place when row, side and percentage agree; % 100 takes the length out
        // of the comparison, so 1235 and 35 clash in the same row.
        if (m_bNew && other.nRow == row && other.bIsTail == tail && other.nColPecent % 100 == position)
            return Refuse(this, QStringLiteral("该字域的位置已存在!"), m_pPosition);
    }
    // The prompt has to be unique among head and tail fields together, as it identifies a field,
    // for example when its default is looked up.
    for (int i = 0; i < fields.size(); ++i)
        if ((m_bNew || i != m_nField) && fields[i].sNote == note)
            return Refuse(this, QStringLiteral("该字域提示已存在!"), m_pNote);
    // An existing field starts from its stored record, so its system mark survives the edit.
    CFormHeadNote field = m_bNew ? CFormHeadNote() : fields.value(m_nField);
    field.bIsTail = tail;
    field.bIsUse = m_pOverlay->isChecked() ? 1 : 0;
    // The position must stay below 100, or it would run into the length; its range of 0 to 99 sees
    // to that.
    field.nColPecent = m_pLength->Value() * 100 + position;
    field.sNote = note;
    field.sWords = words;
    field.nRow = row;
    if (m_bNew) {
        // A field added here is the user's own, so its prompt and text can be edited when it is
        // opened again.
        field.bIsSystem = 0;
        fields.append(field);
    } else {
        fields[m_nField] = field;
    }
    return true;
}
