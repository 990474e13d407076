/*
 * Lets the user pick a subject, up to two project codes and a unit, either to enter opening
 * balances or to open a split book. A change in a code field reads the widgets into the members,
 * looks the code up in the database and writes the names back, with m_bUpdating keeping that write
 * from starting another round. The subject leads: its flags decide which project and unit fields
 * are open and which column kinds are offered, so it is handled before the others. The two derived
 * dialogs fill the starting conditions, and their ValidateInput decides whether the entries are
 * acceptable.
 */
#include "split/CkSelectDlg.h"

#include "data/DateText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDwListDlg.h"
#include "split/CkModeDlg.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One picker shared by every dialog of this kind. It is empty until SetProjectPicker is called, so
// OnPickProject tests it before calling.
CCkSelectDlg::ProjectPicker& ProjectPickerHook()
{
    static CCkSelectDlg::ProjectPicker picker;
    return picker;
}

// Why a subject typed for a split book or balance is refused, "" when it is a split subject
// (loaded into `subject`): none typed, none of that code, or one not split by project or unit.
QString SplitSubjectRefusal(CZwSubt& subject, JetDb& db)
{
    // Copied first because Code() gives access to the subject's own field, and the load below
    // works on that same subject.
    const QString code = subject.Code();
    if (code.isEmpty())
        return QStringLiteral("未指定会计科目！");
    if (subject.LoadSplitSubject(code, db))
        return QString();
    // Reached only when the load failed. The count tells a code that does not exist from one that
    // exists but is not split, so the user gets the fitting message.
    if (db.OpenRecordset(QStringLiteral("Select Count(*) From SUBT Where KNO=?"), {code}).getLong(0) == 0)
        return QStringLiteral("科目“") + code + QStringLiteral("”不存在！");
    return QStringLiteral("科目“") + code + QStringLiteral("”不是项目或单位核算科目！");
}

} // namespace

void CCkSelectDlg::SetProjectPicker(ProjectPicker picker)
{
    ProjectPickerHook() = std::move(picker);
}

// Only builds and wires the widgets. A derived constructor sets the starting conditions after this
// one has run, so showing them is left to OnInitDialog.
CCkSelectDlg::CCkSelectDlg(JetDb& db, std::uint32_t templateId, QWidget* parent)
    : CVkDlg(templateId, parent), database(db)
{
    setWindowTitle(QStringLiteral("打开"));
    auto* grid = new QGridLayout(this);
    const auto edit = [this](int id) {
        auto* e = new CVkEdit(this);
        SetControlId(e, id);
        connect(e, &QLineEdit::textChanged, this, [this, id] {
            // The handlers themselves end in UpdateData(false), which sets these texts. Without
            // this test that write would call them again, and they would read back widgets that
            // are only partly refreshed.
            if (m_bUpdating)
                return;
            // Typing is no command: a file another operator holds is asked about here.
            RunRetryingBusyFile([this, id] {
                if (id == IDC_SUBJECT)
                    OnSubjectChanged();
                else if (id == IDC_UNIT)
                    OnUnitChanged();
                else
                    OnProjectChanged(id == IDC_PROJECT1 ? 0 : 1);
            }, this);
        });
        return e;
    };
    const auto shown = [this](int id) {
        auto* e = new QLineEdit(this);
        SetControlId(e, id);
        e->setReadOnly(true);
        return e;
    };
    m_pSubject = edit(IDC_SUBJECT);
    m_pSubjectName = shown(IDC_SUBJECT_NAME);
    m_pProject[0] = edit(IDC_PROJECT1);
    m_pProjectName[0] = shown(IDC_PROJECT1_NAME);
    m_pProject[1] = edit(IDC_PROJECT2);
    m_pProjectName[1] = shown(IDC_PROJECT2_NAME);
    m_pUnit = edit(IDC_UNIT);
    m_pUnitName = shown(IDC_UNIT_NAME);
    QPushButton* subjectPick = MakeButton(IDC_SUBJECT_PICK, QStringLiteral("…"));
    m_pProjectPick[0] = MakeButton(IDC_PROJECT1_PICK, QStringLiteral("…"));
    m_pProjectPick[1] = MakeButton(IDC_PROJECT2_PICK, QStringLiteral("…"));
    m_pUnitPick = MakeButton(IDC_UNIT_PICK, QStringLiteral("…"));
    const struct {
        const char16_t* label;
        CVkEdit* code;
        QPushButton* pick;
        QLineEdit* name;
    } rows[] = {{u"&1.会计科目：", m_pSubject, subjectPick, m_pSubjectName},
                {u"&2.第一项目：", m_pProject[0], m_pProjectPick[0], m_pProjectName[0]},
                {u"&3.第二项目：", m_pProject[1], m_pProjectPick[1], m_pProjectName[1]},
                {u"&4.单    位：", m_pUnit, m_pUnitPick, m_pUnitName}};
    int r = 0;
    // Tab along each row: the code, its picker, its name.
    QList<QWidget*> order;
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf16(row.label), this);
        label->setBuddy(row.code);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.code, r, 1);
        grid->addWidget(row.pick, r, 2);
        grid->addWidget(row.name, r, 3);
        order << row.code << row.pick << row.name;
        ++r;
    }
    SetTabChain(order);
    for (int i = 0; i < 2; ++i) {
        m_pMonth[i] = new QComboBox(this);
        SetControlId(m_pMonth[i], i == 0 ? IDC_FROM : IDC_TO);
    }
    m_pToLabel = new QLabel(QStringLiteral("至"), this);
    SetControlId(m_pToLabel, IDC_TO_LABEL);
    m_pUnreviewed = new QCheckBox(QStringLiteral("&5.包含未核凭证"), this);
    SetControlId(m_pUnreviewed, IDC_UNREVIEWED);
    m_pMulti = new QCheckBox(QStringLiteral("多栏账,栏按："), this);
    SetControlId(m_pMulti, IDC_MULTI);
    m_pKind = new QComboBox(this);
    SetControlId(m_pKind, IDC_KIND);
    m_pHide = new QCheckBox(QStringLiteral("隐藏空栏"), this);
    SetControlId(m_pHide, IDC_HIDE);
    auto* period = new QHBoxLayout;
    period->addWidget(m_pMonth[0]);
    period->addWidget(m_pToLabel);
    period->addWidget(m_pMonth[1]);
    period->addWidget(m_pUnreviewed);
    period->addStretch();
    grid->addLayout(period, r++, 0, 1, 4);
    auto* layoutRow = new QHBoxLayout;
    layoutRow->addWidget(m_pMulti);
    layoutRow->addWidget(m_pKind);
    layoutRow->addWidget(m_pHide);
    layoutRow->addStretch();
    grid->addLayout(layoutRow, r++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.打开")));
    grid->addLayout(buttons, r, 0, 1, 4);
    // Hidden and disabled until a ledger condition uses them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pMonth[0], m_pMonth[1], m_pToLabel, m_pUnreviewed, m_pMulti,
                                                      m_pKind, m_pHide}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    // clicked comes only from the user, not from setChecked, so the refresh in DoDataExchange does
    // not trigger it. RebuildColumnKinds therefore calls the handler itself.
    connect(m_pMulti, &QCheckBox::clicked, this, [this] { OnMultiColumnClicked(); });
}

// Positions count from 1 here: 1 and 2 are the projects, 3 the unit. Callers looping over projects
// from 0 pass i + 1.
bool CCkSelectDlg::IsDimensionEnabled(int)
{
    return true;
}

// The subject's project flag for position 0 or 1, empty when the subject is not split that way. It
// is also the prefix of the full project code.
QString CCkSelectDlg::Flag(int i) const
{
    return subject.Text(i == 0 ? CZwSubt::K0 : CZwSubt::K1);
}

bool CCkSelectDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    const bool period = withPeriod != 0;
    m_pUnreviewed->setVisible(period);
    m_pUnreviewed->setEnabled(period);
    m_pToLabel->setVisible(period);
    m_pToLabel->setEnabled(period);
    m_pSubject->SetInputType(QStringLiteral("MDBSTRING"), 25);
    for (CVkEdit* e : {m_pUnit, m_pProject[0], m_pProject[1]})
        e->SetInputType(QStringLiteral("MDBSTRING"), 20);
    for (int i = 0; i < 2; ++i) {
        // The fields show the code without its leading flag: "30102" appears as "0102", and
        // OnProjectChanged puts the flag back in front.
        projectText[i] = projects[i].KNO.mid(1);
        m_pMonth[i]->clear();
        for (int month = 1; month <= 12; ++month)
            m_pMonth[i]->addItem(TwoDigits(month) + QStringLiteral("月"));
        const int month = months[i].toInt();
        // Month "03" selects index 2. An empty text or one outside 1 to 12 selects nothing, which
        // CCkBookCondDlg::ValidateInput refuses.
        m_pMonth[i]->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : -1);
        m_pMonth[i]->setVisible(period);
        m_pMonth[i]->setEnabled(period);
    }
    // Without a period the rows below the positions stay hidden and the dialog shrinks to
    // what is shown.
    if (!period)
        adjustSize();
    // Must come before the handlers below: each starts by reading the widgets, and the still empty
    // fields would overwrite the conditions the dialog was opened with.
    UpdateData(false);
    OnSubjectChanged();
    OnProjectChanged(0);
    OnProjectChanged(1);
    OnUnitChanged();
    return true;
}

// The names go only to the screen, since they are derived from the codes. The month lists are
// filled in OnInitDialog, and the column kind is handled by RebuildColumnKinds and ValidateInput,
// so neither is written here.
bool CCkSelectDlg::DoDataExchange(bool save)
{
    if (save) {
        subject.Code() = m_pSubject->text();
        for (int i = 0; i < 2; ++i) {
            projectText[i] = m_pProject[i]->text();
            const int month = m_pMonth[i]->currentIndex();
            // With nothing selected the earlier month stays as it was; index 2 is stored as "03".
            if (withPeriod && month >= 0)
                months[i] = TwoDigits(month + 1);
        }
        unit.KNO = m_pUnit->text();
        includeUnreviewed = m_pUnreviewed->isChecked() ? 1 : 0;
        multiColumn = m_pMulti->isChecked() ? 1 : 0;
        hideEmptyColumns = m_pHide->isChecked() ? 1 : 0;
        return true;
    }
    // Held over the whole refresh: a handler running after the first setText would save the old
    // project and unit texts over the members not yet shown.
    m_bUpdating = true;
    m_pSubject->setText(subject.Code());
    m_pSubjectName->setText(subject.Name());
    for (int i = 0; i < 2; ++i) {
        m_pProject[i]->setText(projectText[i]);
        m_pProjectName[i]->setText(projects[i].NA);
    }
    m_pUnit->setText(unit.KNO);
    m_pUnitName->setText(unit.NA);
    m_pUnreviewed->setChecked(includeUnreviewed != 0);
    m_pMulti->setChecked(multiColumn != 0);
    m_pHide->setChecked(hideEmptyColumns != 0);
    m_bUpdating = false;
    return true;
}

bool CCkSelectDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_SUBJECT_PICK: OnPickSubject(); return true;
    case IDC_PROJECT1_PICK: OnPickProject(0); return true;
    case IDC_PROJECT2_PICK: OnPickProject(1); return true;
    case IDC_UNIT_PICK: OnPickUnit(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CCkSelectDlg::OnSubjectChanged()
{
    UpdateData(true);
    // This runs on every keystroke, so the code is often incomplete and the load fails. It is kept
    // and put back below so that the refresh does not wipe what the user is typing.
    const QString code = subject.Code();
    subject.Name().clear();
    if (!subject.LoadSplitSubject(code, database))
        subject.ClearValues();
    subject.Code() = code;
    // A position the subject does not use, or the dialog closes, loses its entry. This has to
    // precede UpdateData(false), or the old text would stay visible in a disabled field.
    for (int i = 0; i < 2; ++i)
        if (Flag(i).isEmpty() || !IsDimensionEnabled(i + 1)) {
            projects[i].Clear();
            projectText[i].clear();
        }
    const bool unitOpen = !subject.Text(CZwSubt::DW).isEmpty() && IsDimensionEnabled(3);
    if (!unitOpen)
        unit.Clear();
    UpdateData(false);
    for (int i = 0; i < 2; ++i) {
        const bool open = !Flag(i).isEmpty() && IsDimensionEnabled(i + 1);
        m_pProject[i]->setEnabled(open);
        m_pProjectPick[i]->setEnabled(open);
    }
    m_pUnit->setEnabled(unitOpen);
    m_pUnitPick->setEnabled(unitOpen);
    RebuildColumnKinds();
}

void CCkSelectDlg::OnPickSubject()
{
    UpdateData(true);
    CCkModeListDlg picker(1, subject.Code(), database, this);
    if (picker.DoModal() == IDOK) {
        subject.Copy(picker.m_subject);
        // The chosen code must be in the widget before OnSubjectChanged, which begins by reading
        // it from there and would otherwise return to the old one.
        UpdateData(false);
        OnSubjectChanged();
    }
    m_pSubject->setFocus();
}

// Refills the column choices from the subject's flags. The digit in parentheses is the kind, not
// the list index: a subject split by second project and unit lists "(1)…" at index 0 and "(2)单位"
// at index 1.
void CCkSelectDlg::RebuildColumnKinds()
{
    if (!withPeriod)
        return;
    m_pKind->clear();
    for (int i = 0; i < 2; ++i) {
        if (Flag(i).isEmpty())
            continue;
        int quantity = 0;
        QString name;
        CCkKm::GetProjectInfo(Flag(i).toInt(), quantity, name, database);
        m_pKind->addItem(QStringLiteral("(%1)%2.%3").arg(i).arg(Flag(i), name.isEmpty() ? QStringLiteral("未命名") : name));
    }
    if (!subject.Text(CZwSubt::DW).isEmpty())
        m_pKind->addItem(QStringLiteral("(2)单位"));
    // The earlier kind is found again by its prefix, since its index shifts with the subject. If
    // the subject no longer offers it, nothing is selected.
    const QString wanted = QStringLiteral("(%1)").arg(columnKind);
    m_pKind->setCurrentIndex(-1);
    for (int i = 0; i < m_pKind->count(); ++i)
        if (m_pKind->itemText(i).startsWith(wanted)) {
            m_pKind->setCurrentIndex(i);
            break;
        }
    const bool split = !Flag(0).isEmpty() || !Flag(1).isEmpty() || !subject.Text(CZwSubt::DW).isEmpty();
    m_pMulti->setEnabled(split);
    m_pMulti->setVisible(split);
    OnMultiColumnClicked();
}

void CCkSelectDlg::OnMultiColumnClicked()
{
    if (!withPeriod)
        return;
    UpdateData(true);
    const bool split = !Flag(0).isEmpty() || !Flag(1).isEmpty() || !subject.Text(CZwSubt::DW).isEmpty();
    // The split test matters because the box may still be ticked from an earlier subject after
    // being hidden; the kind list and the hide box must then disappear too.
    const bool on = split && multiColumn;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pKind, m_pHide}) {
        w->setEnabled(on);
        w->setVisible(on);
    }
}

void CCkSelectDlg::OnProjectChanged(int i)
{
    UpdateData(true);
    // Cleared before the lookup so that a code not found leaves no name from the previous one.
    // Flag "2" and text "01" search for "201".
    projects[i].Clear();
    projects[i].KNO = Flag(i) + projectText[i];
    projects[i].Find(database, 0);
    UpdateData(false);
}

void CCkSelectDlg::OnPickProject(int i)
{
    UpdateData(true);
    // The picker works on a copy, so cancelling leaves the typed code alone. Without a registered
    // picker the button only moves the focus.
    QString code = projectText[i];
    const ProjectPicker& picker = ProjectPickerHook();
    if (picker && picker(database, Flag(i).toInt(), code, this)) {
        projects[i].KNO = Flag(i) + code;
        projectText[i] = code;
        UpdateData(false);
        OnProjectChanged(i);
    }
    m_pProject[i]->setFocus();
}

void CCkSelectDlg::OnUnitChanged()
{
    UpdateData(true);
    // Emptied first so that an unknown code does not keep the last unit's name. The result of the
    // load is not checked here, as the code may be half typed.
    unit.NA.clear();
    unit.Load(unit.KNO, database);
    UpdateData(false);
}

void CCkSelectDlg::OnPickUnit()
{
    UpdateData(true);
    CCkDwListDlg picker(1, unit.KNO, database, this);
    if (picker.DoModal() == IDOK) {
        unit = picker.unit;
        UpdateData(false);
        OnUnitChanged();
    }
    m_pUnit->setFocus();
}

// Returns false every time, so a validator can report, move the focus and fail in one return
// statement.
bool CCkSelectDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    focus->setFocus();
    return false;
}

// ---------------------------------------------------------------- CCkInitBalDlg

CCkInitBalDlg::CCkInitBalDlg(int balanceKind, JetDb& db) : CCkSelectDlg(db, IDD, nullptr), kind(balanceKind)
{
}

// kind counts from 0 and n from 1: kind 1 closes position 2, the second project, and kind 2 closes
// the unit. The closed position is the one left open in the balance conditions.
bool CCkInitBalDlg::IsDimensionEnabled(int n)
{
    return n != kind + 1;
}

// The subject must be split by the position that kind names, and that position is cleared. Every
// other position the subject uses must be filled in; those it does not use are cleared.
bool CCkInitBalDlg::ValidateInput()
{
    if (const QString refusal = SplitSubjectRefusal(subject, database); !refusal.isEmpty())
        return Refuse(refusal, m_pSubject);
    for (int i = 0; i < 2; ++i) {
        projects[i].KNO = Flag(i) + projectText[i];
        // Tested before the skip for kind below, because a subject without that very position has
        // to be refused rather than passed over.
        if (Flag(i).isEmpty()) {
            if (i == kind)
                return Refuse(QStringLiteral("该会计科目不按第%1项目核算!").arg(i + 1), m_pSubject);
            projects[i].Clear();
            continue;
        }
        if (i == kind) {
            projects[i].Clear();
            continue;
        }
        // A second object runs the other search so that projects[i] keeps the row it found. It
        // takes the code before the first Find, and both searches must return exactly 1 for the
        // code to be accepted.
        CCkKm probe(projects[i].KNO);
        if (projects[i].Find(database, 0) != 1 || probe.Find(database, 1) != 1)
            return Refuse(QStringLiteral("第%1项目的科目应为某一最低级科目!").arg(i + 1), ProjectEdit(i));
        int quantity = 0;
        QString name;
        CCkKm::GetProjectInfo(Flag(i).toInt(), quantity, name, database);
        if (quantity)
            return Refuse(QStringLiteral("第%1项目按数量金额核算，不能用此种方式录入年初余额！!").arg(i + 1), ProjectEdit(i));
    }
    if (!subject.Text(CZwSubt::DW).isEmpty()) {
        if (kind == 2) {
            unit.Clear();
            return true;
        }
        if (!unit.Load(unit.KNO, database))
            return Refuse(QStringLiteral("应指定一个存在的单位或部门!"), m_pUnit);
        return true;
    }
    // Reached only when the subject has no unit split, which kind 2 depends on.
    if (kind == 2)
        return Refuse(QStringLiteral("该会计科目不按单位或部门核算!"), m_pSubject);
    unit.Clear();
    return true;
}

// ---------------------------------------------------------------- CCkBookCondDlg

CCkBookCondDlg::CCkBookCondDlg(const CZwSubt& cond, const CCkKm* current, const CCkDw& condUnit, int unreviewed,
                               const QString& fromMonth, const QString& toMonth, JetDb& db)
    : CCkSelectDlg(db, IDD, nullptr)
{
    subject.Copy(cond);
    // May be null, leaving both projects blank; otherwise it must point to at least two entries.
    if (current) {
        projects[0] = current[0];
        projects[1] = current[1];
    }
    unit = condUnit;
    includeUnreviewed = unreviewed;
    months[0] = fromMonth;
    months[1] = toMonth;
    // Has to be set before OnInitDialog, which uses it to show the month lists and the unreviewed
    // box.
    withPeriod = 1;
}

bool CCkBookCondDlg::ValidateInput()
{
    if (const QString refusal = SplitSubjectRefusal(subject, database); !refusal.isEmpty())
        return Refuse(refusal, m_pSubject);
    for (int i = 0; i < 2; ++i) {
        // Unlike the opening balance dialog, this one does not look the codes up: an empty text is
        // accepted and leaves just the flag as the code.
        projects[i].Clear();
        projects[i].KNO = Flag(i) + projectText[i];
        const int month = m_pMonth[i]->currentIndex();
        if (month < 0)
            return Refuse(QStringLiteral("未指定%1月!").arg(i == 0 ? QStringLiteral("起始") : QStringLiteral("终止")),
                          m_pMonth[i]);
        months[i] = TwoDigits(month + 1);
    }
    if (!multiColumn)
        return true;
    if (m_pKind->currentIndex() < 0)
        return Refuse(QStringLiteral("未选择栏模式！"), m_pKind);
    // Takes the digit after the parenthesis: "(2)单位" gives 2. Without multiple columns the
    // function has already returned and columnKind keeps its value.
    columnKind = m_pKind->currentText().mid(1, 1).toInt();
    return true;
}
