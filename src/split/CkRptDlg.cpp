/*
 * Builds and runs the condition dialog of the project and unit detail table, and leaves its
 * choices in public members for the caller to read after OK. Texts and ticks travel through
 * DoDataExchange, whereas the combos are read by the handlers and the OK checks. A handler that
 * changes a text therefore first pulls the controls into the members, then changes a member and
 * pushes the members back. OnInitDialog fills the lists, shows the stored values and collapses the
 * lower part. ValidateOK checks the conditions in order and packs the chosen row elements to the
 * front.
 */
#include "split/CkRptDlg.h"

#include "data/DateText.h"
#include "platform/Prompt.h"
#include "split/CkDwListDlg.h"
#include "split/CkKm.h"
#include "split/CkKmListDlg.h"
#include "split/CkModeDlg.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Selects item `index`, or nothing when a stored value points past the items.
void Select(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The member value of a combo whose first item stands for "none" (-1).
int ElementOf(const QComboBox* combo)
{
    // Index 0, the blank item, gives -1 and index 3 gives 2. A combo with no choice has index -1,
    // which would give -2, so the clamp makes both cases mean none.
    return std::max(combo->currentIndex() - 1, -1);
}

} // namespace

CCkRptDlg::CCkRptDlg(JetDb& db, QWidget* parent) : CVkDlg(IDD, parent), database(db)
{
    setWindowTitle(QStringLiteral("打开项目、单位明细表"));
    const auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        SetControlId(c, id);
        return c;
    };
    const auto edit = [this](int id) {
        auto* e = new CVkEdit(this);
        SetControlId(e, id);
        return e;
    };
    const auto check = [this](int id, const QString& text) {
        auto* c = new QCheckBox(text, this);
        SetControlId(c, id);
        return c;
    };
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    m_pMonth = combo(IDC_MONTH);
    m_pSubject = edit(IDC_SUBJECT);
    m_pSubjectPick = MakeButton(IDC_SUBJECT_PICK, QStringLiteral("…"));
    m_pCategory[0] = combo(IDC_CATEGORY1);
    m_pCategory[1] = combo(IDC_CATEGORY2);
    m_pProject[0] = edit(IDC_PROJECT1);
    m_pProject[1] = edit(IDC_PROJECT2);
    m_pProjectPick[0] = MakeButton(IDC_PROJECT1_PICK, QStringLiteral("…"));
    m_pProjectPick[1] = MakeButton(IDC_PROJECT2_PICK, QStringLiteral("…"));
    m_pUnit = edit(IDC_UNIT);
    m_pUnitPick = MakeButton(IDC_UNIT_PICK, QStringLiteral("…"));

    auto* top = new QGridLayout;
    top->addWidget(label(QStringLiteral("&T.报 告 期："), m_pMonth), 0, 0);
    top->addWidget(m_pMonth, 0, 1);
    top->addWidget(label(QStringLiteral("&Z.会计科目："), m_pSubject), 1, 0);
    top->addWidget(m_pSubject, 1, 1, 1, 2);
    top->addWidget(m_pSubjectPick, 1, 3);
    const QString projectLabels[2] = {QStringLiteral("&Q.第一项目："), QStringLiteral("&W.第二项目：")};
    for (int i = 0; i < 2; ++i) {
        top->addWidget(label(projectLabels[i], m_pCategory[i]), 2 + i, 0);
        top->addWidget(m_pCategory[i], 2 + i, 1);
        top->addWidget(m_pProject[i], 2 + i, 2);
        top->addWidget(m_pProjectPick[i], 2 + i, 3);
    }
    top->addWidget(label(QStringLiteral("&E.单    位："), m_pUnit), 4, 0);
    top->addWidget(m_pUnit, 4, 1, 1, 2);
    top->addWidget(m_pUnitPick, 4, 3);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.打开")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    m_pMoreButton = MakeButton(IDC_MORE, QStringLiteral("&K.更多..."));
    buttons->addWidget(m_pMoreButton);
    buttons->addStretch();

    // The lower part, which "更多..." shows and hides.
    m_pMore = new QGroupBox(this);
    // The layout set on the group makes it the parent of the widgets added below. Hiding the group
    // therefore hides them, and Refuse can ask the group whether a control lies inside it.
    auto* more = new QGridLayout(m_pMore);
    const int rowIds[3] = {IDC_ROW1, IDC_ROW2, IDC_ROW3};
    auto* rowLine = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_pRow[i] = combo(rowIds[i]);
        if (i > 0)
            rowLine->addWidget(new QLabel(QStringLiteral("×"), this));
        rowLine->addWidget(m_pRow[i]);
    }
    more->addWidget(label(QStringLiteral("&R.行 排 列："), m_pRow[0]), 0, 0);
    more->addLayout(rowLine, 0, 1, 1, 4);
    m_pSuppress[0] = check(IDC_SUPPRESS1, QStringLiteral("消空行"));
    m_pSuppress[1] = check(IDC_SUPPRESS2, QStringLiteral("消空行"));
    m_pSuppress[2] = check(IDC_SUPPRESS_UNIT, QStringLiteral("消空行"));
    m_pSuppress[3] = check(IDC_SUPPRESS_SUBJECT, QStringLiteral("消空行"));
    m_pLevel[0] = combo(IDC_LEVEL1);
    m_pLevel[1] = combo(IDC_LEVEL2);
    more->addWidget(new QLabel(QStringLiteral("会计科目："), this), 1, 0);
    more->addWidget(m_pSuppress[3], 1, 4);
    const QString levelLabels[2] = {QStringLiteral("第一项目：至"), QStringLiteral("第二项目：至")};
    for (int i = 0; i < 2; ++i) {
        more->addWidget(label(levelLabels[i], m_pLevel[i]), 2 + i, 0);
        more->addWidget(m_pLevel[i], 2 + i, 1);
        more->addWidget(new QLabel(QStringLiteral("级"), this), 2 + i, 2);
        more->addWidget(m_pSuppress[i], 2 + i, 4);
    }
    more->addWidget(new QLabel(QStringLiteral("单　　位："), this), 4, 0);
    more->addWidget(m_pSuppress[2], 4, 4);
    auto* scope = new QGroupBox(QStringLiteral("&D.汇总范围"), m_pMore);
    auto* scopeLine = new QHBoxLayout(scope);
    m_pOwn = check(IDC_OWN, QStringLiteral("账簿记录"));
    m_pReported = check(IDC_REPORTED, QStringLiteral("报入报表"));
    scopeLine->addWidget(m_pOwn);
    scopeLine->addWidget(m_pReported);
    more->addWidget(scope, 5, 0, 1, 5);
    m_pMoneyUnit = combo(IDC_MONEY_UNIT);
    more->addWidget(label(QStringLiteral("&J.金额单位："), m_pMoneyUnit), 6, 0);
    more->addWidget(m_pMoneyUnit, 6, 1, 1, 2);
    m_pUnreviewed = check(IDC_UNREVIEWED, QStringLiteral("&L.包含未核凭证"));
    more->addWidget(m_pUnreviewed, 7, 0, 1, 5);

    auto* upper = new QHBoxLayout;
    upper->addLayout(top, 1);
    upper->addLayout(buttons);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(upper);
    whole->addWidget(m_pMore);
    // The dialog follows the part that is shown.
    whole->setSizeConstraint(QLayout::SetFixedSize);

    // Runs after the last combo is made, because findChildren sees only children that exist
    // already. It searches recursively, so the combos inside the group are included.
    for (QComboBox* c : findChildren<QComboBox*>())
        c->installEventFilter(this);
    // Qt sends activated and clicked for a user's action, not for setCurrentIndex or setChecked.
    // Filling the dialog or pushing members back therefore does not run these handlers again.
    for (int i = 0; i < 2; ++i)
        connect(m_pCategory[i], &QComboBox::activated, this, [this, i] { RefreshProject(i); });
    for (QComboBox* row : m_pRow)
        connect(row, &QComboBox::activated, this, [this] { UpdateRowControls(); });
    for (QCheckBox* box : m_pSuppress)
        connect(box, &QCheckBox::clicked, this, [this] { OnSuppressClicked(); });
    for (QCheckBox* box : {m_pOwn, m_pReported})
        connect(box, &QCheckBox::clicked, this, [this] { OnScopeClicked(); });
}

bool CCkRptDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pSubject->SetInputType(QStringLiteral("STRING 0123456789-"), 25);
    for (CVkEdit* e : m_pProject)
        e->SetInputType(QStringLiteral("STRING 0123456789?*"), 15);
    m_pUnit->SetInputType(QStringLiteral("STRING 0123456789?*"), 4);

    m_pMonth->clear();
    for (int month = 1; month <= 12; ++month)
        m_pMonth->addItem(TwoDigits(month) + QStringLiteral("月"));
    // "01" selects index 0 and "12" index 11. A text that is no number converts to 0, so the index
    // is -1 and ValidateOK later refuses the missing month.
    Select(m_pMonth, sMonth.toInt() - 1);
    CCkKm::FillProjectCombos(2, m_pCategory, database);
    for (int i = 0; i < 2; ++i) {
        // Inserted after the categories are filled, the blank item moves category n to index n +
        // 1, the offset that RefreshProject and ElementOf count on.
        m_pCategory[i]->insertItem(0, QString());
        Select(m_pCategory[i], nProjectNo[i] + 1);
        m_pLevel[i]->clear();
        for (int level = 1; level <= 6; ++level)
            m_pLevel[i]->addItem(QString::number(level));
        Select(m_pLevel[i], nLevel[i]);
    }
    for (int i = 0; i < 3; ++i) {
        m_pRow[i]->clear();
        m_pRow[i]->addItems({QString(), QStringLiteral("第1项目"), QStringLiteral("第2项目"), QStringLiteral("单位"),
                             QStringLiteral("会计科目")});
        Select(m_pRow[i], nRowElement[i] + 1);
    }
    m_pMoneyUnit->clear();
    m_pMoneyUnit->addItems({QStringLiteral("分"), QStringLiteral("元"), QStringLiteral("百元"), QStringLiteral("千元"),
                            QStringLiteral("万元"), QStringLiteral("百万元"), QStringLiteral("亿元")});
    Select(m_pMoneyUnit, nMoneyUnit);
    // The members must reach the edits and boxes before OnMore, whose UpdateRowControls reads the
    // controls back. With the controls still blank, the caller's conditions would be overwritten.
    UpdateData(false);
    OnMore();
    RefreshProject(0);
    RefreshProject(1);
    return true;
}

// Moves texts and ticks only. ValidateOK reads the month, money unit, row elements and levels from
// their combos, and the handlers keep the category in step.
bool CCkRptDlg::DoDataExchange(bool save)
{
    // The two arrays run in parallel, box k belonging to value k in both directions. A new box
    // needs an entry at the same place in each, and a higher count in both loops.
    QCheckBox* const flags[7] = {m_pSuppress[0], m_pSuppress[1], m_pSuppress[2], m_pSuppress[3],
                                 m_pOwn,         m_pReported,    m_pUnreviewed};
    int* const values[7] = {&bSuppress[0], &bSuppress[1], &bSuppress[2], &bSuppress[3],
                            &bOwnRecords,  &bReportedData, &bUnreviewed};
    if (save) {
        sSubject = m_pSubject->text();
        for (int i = 0; i < 2; ++i)
            sProject[i] = m_pProject[i]->text();
        sUnit = m_pUnit->text();
        for (int k = 0; k < 7; ++k)
            *values[k] = flags[k]->isChecked() ? 1 : 0;
        return true;
    }
    m_pSubject->setText(sSubject);
    for (int i = 0; i < 2; ++i)
        m_pProject[i]->setText(sProject[i]);
    m_pUnit->setText(sUnit);
    for (int k = 0; k < 7; ++k)
        flags[k]->setChecked(*values[k] != 0);
    return true;
}

bool CCkRptDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (combo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            combo->showPopup();
            return true;
        }
    }
    return CVkDlg::eventFilter(watched, event);
}

bool CCkRptDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_SUBJECT_PICK: OnPickSubject(); return true;
    case IDC_PROJECT1_PICK: PickProject(0); return true;
    case IDC_PROJECT2_PICK: PickProject(1); return true;
    case IDC_UNIT_PICK: OnPickUnit(); return true;
    case IDC_MORE: OnMore(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

// Brings the stored category in line with the combo and drops the project code when the category
// changed, because its digits belong to the old one. Going from index 1 to index 3 turns
// nProjectNo from 0 to 2 and clears the text. An unchanged category keeps the typed code, so
// ValidateOK can call this again.
void CCkRptDlg::RefreshProject(int i)
{
    // Reads the other edits and boxes first, or the UpdateData(false) below would put older member
    // values over what the user has just typed.
    UpdateData(true);
    const int selected = m_pCategory[i]->currentIndex();
    if (selected != nProjectNo[i] + 1 || selected <= 0) {
        nProjectNo[i] = std::max(selected - 1, -1);
        sProject[i].clear();
        UpdateData(false);
    }
    const bool open = nProjectNo[i] >= 0;
    m_pProject[i]->setEnabled(open);
    m_pProjectPick[i]->setEnabled(open);
}

void CCkRptDlg::OnPickSubject()
{
    UpdateData(true);
    CCkModeListDlg picker(1, sSubject, database, this);
    if (picker.DoModal() == IDOK) {
        sSubject = picker.m_subject.Code();
        UpdateData(false);
    }
    m_pSubject->setFocus();
}

// The list works with full codes that begin with the category digit, while sProject holds the
// rest: category 2 with 01 passes 201, and a picked 20103 is stored as 0103. Without a category no
// list opens, and a cancelled or empty pick leaves the code as it was.
void CCkRptDlg::PickProject(int i)
{
    UpdateData(true);
    nProjectNo[i] = ElementOf(m_pCategory[i]);
    if (nProjectNo[i] < 0)
        return;
    // A condition may name a project at any level, so any subject of the category is taken.
    CCkKmListDlg picker(database, CVkCodeListDlg::PickAnyMode, QString::number(nProjectNo[i]) + sProject[i], false,
                        this);
    if (picker.DoModal() == IDOK && !picker.m_selectedCodes.isEmpty()) {
        sProject[i] = picker.m_selectedCodes.first().mid(1);
        UpdateData(false);
    }
    m_pProject[i]->setFocus();
}

void CCkRptDlg::OnPickUnit()
{
    UpdateData(true);
    CCkDwListDlg picker(1, sUnit, database, this);
    if (picker.DoModal() == IDOK) {
        sUnit = picker.unit.KNO;
        UpdateData(false);
    }
    m_pUnit->setFocus();
}

// `before` must be copied from the members before this call, because UpdateData(true) replaces
// them with the state after the click. If {0,0,1,0} loses its one tick, the new values are all
// zero, so the old ones go back and the box is ticked again.
void CCkRptDlg::KeepOneTicked(int* const* values, int count, const int* before, int fallback)
{
    UpdateData(true);
    bool anyNow = false, anyBefore = false;
    for (int k = 0; k < count; ++k) {
        anyNow = anyNow || *values[k] != 0;
        anyBefore = anyBefore || before[k] != 0;
    }
    if (anyNow)
        return;
    for (int k = 0; k < count; ++k)
        *values[k] = before[k];
    if (!anyBefore)
        *values[fallback] = 1;
    UpdateData(false);
}

void CCkRptDlg::OnSuppressClicked()
{
    const int before[4] = {bSuppress[0], bSuppress[1], bSuppress[2], bSuppress[3]};
    int* const values[4] = {&bSuppress[0], &bSuppress[1], &bSuppress[2], &bSuppress[3]};
    KeepOneTicked(values, 4, before, 2);
}

void CCkRptDlg::OnScopeClicked()
{
    const int before[2] = {bOwnRecords, bReportedData};
    int* const values[2] = {&bOwnRecords, &bReportedData};
    KeepOneTicked(values, 2, before, 0);
}

// Enables a level combo or a "消空行" box while the lower part is open and its element is chosen in a
// row combo. With elements 0 and 2 chosen, that is the first project's level and box and the
// unit's box. A disabled control keeps its value, which still reaches the members.
void CCkRptDlg::UpdateRowControls()
{
    UpdateData(true);
    bool chosen[4] = {false, false, false, false};
    for (QComboBox* row : m_pRow) {
        const int element = ElementOf(row);
        if (element >= 0 && element < 4)
            chosen[element] = true;
    }
    const bool expanded = bExpanded != 0;
    for (QComboBox* row : m_pRow)
        row->setEnabled(expanded);
    for (int i = 0; i < 2; ++i) {
        m_pLevel[i]->setEnabled(chosen[i] && expanded);
        nProjectNo[i] = ElementOf(m_pCategory[i]);
    }
    for (int k = 0; k < 4; ++k)
        m_pSuppress[k]->setEnabled(chosen[k] && expanded);
}

// The flag flips first because UpdateRowControls reads it. Relayout comes last, when the group's
// new visibility decides the size.
void CCkRptDlg::OnMore()
{
    bExpanded = !bExpanded;
    UpdateRowControls();
    const bool expanded = bExpanded != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pMoneyUnit, m_pUnreviewed, m_pOwn, m_pReported})
        w->setEnabled(expanded);
    m_pMore->setVisible(expanded);
    Relayout();
}

void CCkRptDlg::Relayout()
{
    // Applies the pending layout change at once, so that adjustSize and the frame read below see
    // the new height instead of the old one.
    layout()->activate();
    adjustSize();
    QRect area;
    if (QWidget* owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

// Gives false in every case, so a check can report and stop in one return. OnMore is a toggle,
// hence the test of bExpanded: on an open dialog it would hide the control.
bool CCkRptDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    // A refused control of the lower part is shown, so that it can take the focus.
    if (!bExpanded && m_pMore->isAncestorOf(focus))
        OnMore();
    focus->setFocus();
    return false;
}

// Members are filled between the checks, so a refusal leaves the earlier ones updated. The combos
// keep their state and the next OK reads them again.
bool CCkRptDlg::ValidateOK()
{
    const int month = m_pMonth->currentIndex();
    if (month < 0)
        return Refuse(QStringLiteral("未选择报告期!"), m_pMonth);
    sMonth = TwoDigits(month + 1);
    nMoneyUnit = m_pMoneyUnit->currentIndex();
    if (nMoneyUnit < 0)
        return Refuse(QStringLiteral("未选择金额单位!"), m_pMoneyUnit);
    // Pulls the latest texts and ticks into the members and ticks a scope box if both are clear.
    // The two calls after it clear a project code that has no category.
    OnScopeClicked();
    RefreshProject(0);
    RefreshProject(1);
    for (int i = 0; i < 3; ++i)
        nRowElement[i] = ElementOf(m_pRow[i]);
    if (nRowElement[0] < 0 && nRowElement[1] < 0 && nRowElement[2] < 0)
        return Refuse(QStringLiteral("未选择行输出要素!"), m_pRow[0]);
    // Compares the pairs (0,1), (0,2) and (1,2). Empty positions are skipped, since -1 in two
    // places is no repetition.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (nRowElement[i] >= 0 && nRowElement[i] == nRowElement[j])
                return Refuse(QStringLiteral("行输出要素重复使用!"), m_pRow[0]);
    for (int e = 0; e < 2; ++e) {
        nLevel[e] = m_pLevel[e]->currentIndex();
        nProjectNo[e] = ElementOf(m_pCategory[e]);
        // A level is demanded only of a project that stands among the rows; one that serves merely
        // as a condition may have none.
        const bool used = std::find(std::begin(nRowElement), std::end(nRowElement), e) != std::end(nRowElement);
        if (used && nLevel[e] < 0)
            return Refuse(QStringLiteral("第%1项目未选择输出级次!").arg(e + 1), m_pLevel[e]);
    }
    // The chosen elements move to the front, in their order.
    int kept = 0;
    // {-1, 2, 0} becomes {2, 0, -1}. The write index never passes the read index, so no element is
    // overwritten unread. The document's BuildRows stops at the first -1, and a gap would cut off
    // the elements behind it.
    for (int i = 0; i < 3; ++i)
        if (nRowElement[i] >= 0)
            nRowElement[kept++] = nRowElement[i];
    for (int i = kept; i < 3; ++i)
        nRowElement[i] = -1;
    return true;
}
