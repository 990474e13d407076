/*
 * Asks for the balance table's conditions, extending the ledger's dialog with a subject, two
 * projects, a unit and the kind of rows. The subject steers the rest: each change reloads its
 * split flags, which clear, enable or disable the other fields and refill the mode list. Controls
 * and members are exchanged by DoDataExchange, while m_bUpdating keeps text set by the program
 * from counting as typing. ValidateOK loads the subject once more and puts the full project codes
 * together, so the public members are complete results only after it has succeeded.
 */
#include "split/CkFseDlg.h"

#include "data/NumberText.h"
#include "data/VkData.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "split/CkDwListDlg.h"
#include "split/CkKmListDlg.h"
#include "ui/VkEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The base gets an empty account, because the subject takes its place; the split presets are kept
// here until the controls exist.
CCkFseDlg::CCkFseDlg(JetDb& db, const QString& startDate, const QString& endDate, const QString& subject,
                     const CCkProjects& projects, const QString& unit, int outputMode, const QString& level,
                     int includeUnreviewed, int dropZeroBalance, int dropZeroTurnover, int balanceOnly,
                     QWidget* parent)
    : CZwFaShengEDlg(1, db, startDate, endDate, QString(), level, includeUnreviewed, 1, dropZeroBalance,
                     dropZeroTurnover, balanceOnly, IDD, parent),
      m_projects(projects),
      m_strUnit(unit),
      m_nOutputMode(outputMode)
{
    setWindowTitle(QStringLiteral("打开余额及发生额表"));
    m_subject.Code() = subject;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const auto edit = [this](int id) {
        auto* e = new CVkEdit(this);
        SetControlId(e, id);
        return e;
    };
    m_pSubject = edit(IDC_SUBJECT);
    m_pProject[0] = edit(IDC_PROJECT1);
    m_pProject[1] = edit(IDC_PROJECT2);
    m_pUnit = edit(IDC_UNIT);
    m_pProjectPick[0] = MakeButton(IDC_PROJECT1_PICK, QStringLiteral("浏览..."));
    m_pProjectPick[1] = MakeButton(IDC_PROJECT2_PICK, QStringLiteral("浏览..."));
    m_pUnitPick = MakeButton(IDC_UNIT_PICK, QStringLiteral("浏览..."));
    m_pMode = new QComboBox(this);
    SetControlId(m_pMode, IDC_MODE);
    // Typing is no command: a file another operator holds is asked about here, with 重试.
    connect(m_pSubject, &QLineEdit::textChanged, this, [this] {
        // Programmatic changes to the field are skipped here; DoDataExchange and OnSubjectChanged
        // raise the flag around theirs.
        if (!m_bUpdating)
            RunRetryingBusyFile([this] { OnSubjectChanged(); }, this);
    });

    // The split rows go where the base's account row was; its buttons move to the end.
    QLayoutItem* buttons = grid ? grid->itemAtPosition(11, 1) : nullptr;
    // Detached, not deleted: the item belongs to nobody until addItem gives it back to the grid
    // below the new rows.
    if (grid && buttons)
        grid->removeItem(buttons);
    const struct {
        const char16_t* label;
        QWidget* field;
        QWidget* button;
    } rows[] = {{u"会计科目：", m_pSubject, MakeButton(IDC_SUBJECT_PICK, QStringLiteral("浏览..."))},
                {u"第一项目：", m_pProject[0], m_pProjectPick[0]},
                {u"第二项目：", m_pProject[1], m_pProjectPick[1]},
                {u"单位：", m_pUnit, m_pUnitPick},
                {u"子目输出模式：", m_pMode, nullptr}};
    int r = 12;
    // Tab as the rows read: the base's fields, these rows with each picker after its field,
    // then the base's buttons, which were made before these rows.
    QList<QWidget*> order;
    QList<QWidget*> baseButtons;
    if (auto* row = buttons ? buttons->layout() : nullptr)
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* button = row->itemAt(i)->widget())
                baseButtons << button;
    // The widget just before the first base button starts the chain, so the new fields follow the
    // base's last field rather than its buttons.
    if (!baseButtons.isEmpty())
        order << baseButtons.first()->previousInFocusChain();
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->addWidget(row.field);
        order << row.field;
        if (row.button) {
            line->addWidget(row.button);
            order << row.button;
        }
        if (grid) {
            grid->addWidget(new QLabel(QString::fromUtf16(row.label), this), r, 0);
            grid->addLayout(line, r++, 1);
        }
    }
    if (grid && buttons)
        grid->addItem(buttons, r, 1);
    SetTabChain(order + baseButtons);
    if (QLayoutItem* label = grid ? grid->itemAtPosition(3, 0) : nullptr; label && label->widget())
        label->widget()->hide();
}

// The category digit of a project column, empty when the subject is not split by it. It reflects
// the last load of m_subject, by OnSubjectChanged or ValidateOK.
QString CCkFseDlg::Flag(int column) const
{
    return m_subject.Text(column == 0 ? CZwSubt::K0 : CZwSubt::K1);
}

bool CCkFseDlg::IsSplit() const
{
    return m_subject.Text(CZwSubt::OP) == u"a";
}

bool CCkFseDlg::OnInitDialog()
{
    // A full code "10203" is shown as "0203"; the digit belongs to the subject and is put back by
    // ValidateOK. The texts are ready before the base's set-up, in case that fills the controls.
    for (int i = 0; i < 2; ++i)
        m_projectText[i] = m_projects[i].mid(1);
    if (!CZwFaShengEDlg::OnInitDialog())
        return false;
    m_pSubject->SetInputType(QStringLiteral("STRING 0123456789-"), 25);
    m_pSubject->setMaxLength(25);
    for (CVkEdit* e : m_pProject) {
        e->SetInputType(QStringLiteral("STRING DIGIT"), 20);
        e->setMaxLength(20);
    }
    m_pUnit->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    m_pUnit->setMaxLength(4);
    // The table's account is the subject: the base's account and book switches are not used.
    for (int id : {1080, 1029, 1054, 1057})
        if (QWidget* w = GetDlgItem(id)) {
            w->hide();
            w->setEnabled(false);
        }
    // Brings flags, mode list and enabled states in line with the preset subject, whether or not
    // filling the field raised a change.
    OnSubjectChanged();
    return true;
}

bool CCkFseDlg::DoDataExchange(bool save)
{
    if (!CZwFaShengEDlg::DoDataExchange(save))
        return false;
    if (save) {
        m_subject.Code() = m_pSubject->text().trimmed();
        // Saving takes only the shown texts; m_projects is still the old value until ValidateOK
        // joins digit and text.
        for (int i = 0; i < 2; ++i)
            m_projectText[i] = m_pProject[i]->text().trimmed();
        m_strUnit = m_pUnit->text().trimmed();
        return true;
    }
    // Without the flag, setting the subject would run OnSubjectChanged halfway through, while the
    // other fields still hold their old texts.
    m_bUpdating = true;
    m_pSubject->setText(m_subject.Code());
    for (int i = 0; i < 2; ++i)
        m_pProject[i]->setText(m_projectText[i]);
    m_pUnit->setText(m_strUnit);
    m_bUpdating = false;
    return true;
}

bool CCkFseDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_SUBJECT_PICK: OnBrowseSubject(); return true;
    case IDC_PROJECT1_PICK: OnBrowseProject(0); return true;
    case IDC_PROJECT2_PICK: OnBrowseProject(1); return true;
    case IDC_UNIT_PICK: OnBrowseUnit(); return true;
    default: return CZwFaShengEDlg::OnCommand(id);
    }
}

// Reloads the split flags for the typed code and fits the dialog to them. A code that is half
// typed or not split leaves the flags empty, which clears and disables the split fields.
void CCkFseDlg::OnSubjectChanged()
{
    const QString code = m_pSubject->text().trimmed();
    if (!m_subject.LoadSplitSubject(code, m_db))
        m_subject.ClearValues();
    // The code is written last, since either branch above may have changed the whole record.
    m_subject.Code() = code;
    m_bUpdating = true;
    for (int i = 0; i < 2; ++i)
        if (Flag(i).isEmpty()) {
            m_projectText[i].clear();
            m_pProject[i]->clear();
        }
    if (m_subject.Text(CZwSubt::DW).isEmpty()) {
        m_strUnit.clear();
        m_pUnit->clear();
    }
    m_bUpdating = false;
    FillModeCombo();
    EnableSplitControls();
}

// Offers only the dimensions the subject is split by. Each text starts with its mode number, which
// is matched here and read back by ValidateOK.
void CCkFseDlg::FillModeCombo()
{
    m_pMode->clear();
    const struct {
        bool present;
        const char16_t* text;
    } items[] = {{!Flag(0).isEmpty(), u"0 第一项目"},
                 {!Flag(1).isEmpty(), u"1 第二项目"},
                 {!m_subject.Text(CZwSubt::DW).isEmpty(), u"2 单位"}};
    for (const auto& item : items)
        if (item.present)
            m_pMode->addItem(QString::fromUtf16(item.text));
    // If the wanted mode is not on offer, nothing stays selected and ValidateOK asks for a choice;
    // no other mode is slipped in.
    m_pMode->setCurrentIndex(-1);
    const QString wanted = QString::number(m_nOutputMode);
    for (int i = 0; i < m_pMode->count(); ++i)
        if (m_pMode->itemText(i).startsWith(wanted)) {
            m_pMode->setCurrentIndex(i);
            break;
        }
}

void CCkFseDlg::EnableSplitControls()
{
    const bool byUnit = !m_subject.Text(CZwSubt::DW).isEmpty();
    m_pMode->setEnabled(!Flag(0).isEmpty() || !Flag(1).isEmpty() || byUnit);
    for (int i = 0; i < 2; ++i) {
        m_pProject[i]->setEnabled(!Flag(i).isEmpty());
        m_pProjectPick[i]->setEnabled(!Flag(i).isEmpty());
    }
    m_pUnit->setEnabled(byUnit);
    m_pUnitPick->setEnabled(byUnit);
}

void CCkFseDlg::OnBrowseSubject()
{
    CZwSubtDlg dialog(1, m_db, 3, m_pSubject->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() == IDOK && !dialog.m_strLevelCode.isEmpty())
        m_pSubject->setText(dialog.m_strLevelCode);  // runs OnSubjectChanged
    m_pSubject->setFocus();
}

void CCkFseDlg::OnBrowseProject(int column)
{
    QString code = m_pProject[column]->text().trimmed();
    m_projects[column] = Flag(column) + code;
    // The picker works within one category, so without a digit there is nothing to pick from. It
    // receives the typed code and hands back the chosen one in the same variable.
    if (!Flag(column).isEmpty() && PickProjectSubject(m_db, Flag(column).toInt(), code, this)) {
        m_projects[column] = Flag(column) + code;
        m_projectText[column] = code;
        m_pProject[column]->setText(code);
    }
    m_pProject[column]->setFocus();
}

void CCkFseDlg::OnBrowseUnit()
{
    CCkDwListDlg picker(1, m_pUnit->text().trimmed(), m_db, this);
    if (picker.DoModal() == IDOK) {
        m_strUnit = picker.unit.KNO;
        m_pUnit->setText(m_strUnit);
    }
    m_pUnit->setFocus();
}

// Returns false so that ValidateOK can report, move the focus and refuse in one statement.
bool CCkFseDlg::RefuseAt(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    focus->setFocus();
    return false;
}

// Checks what DoDataExchange saved and turns it into results: a split subject needs an output
// mode, an ordinary one needs sub-accounts.
bool CCkFseDlg::ValidateOK()
{
    if (!CZwFaShengEDlg::ValidateOK())
        return false;
    const QString code = m_subject.Code();
    // Loaded into a separate record, so a failed load cannot leave m_subject half filled.
    CZwSubt probe(1);
    const bool split = !code.isEmpty() && probe.LoadSplitSubject(code, m_db);
    if (split) {
        m_subject.Copy(probe);
        m_subject.Code() = code;
    } else {
        m_subject.ClearValues();
        m_subject.Code() = code;
    }
    if (!code.isEmpty() && !split) {
        CZwSubt account(1);
        account.Code() = code;
        // The count includes the account itself: 0 is unknown, 1 has no sub-accounts to list. An
        // empty code skips this check and is accepted.
        if (account.Find(m_db, VK_FIND_SUBTREE, false) <= 1)
            return RefuseAt(QStringLiteral("会计科目“%1”不存在或没有子科目，请重输！").arg(code), m_pSubject);
    }
    if (!split) {
        // The table then works as the ledger's: nothing of the split dimensions is kept.
        m_projects = {};
        m_projectText[0].clear();
        m_projectText[1].clear();
        m_strUnit.clear();
        return true;
    }
    if (m_pMode->currentIndex() < 0)
        return RefuseAt(QStringLiteral("未选择按何种子目输出余额表！"), m_pMode);
    // Reads the number at the start of the entry: "1 第二项目" gives 1. The list index would not do,
    // as modes the subject lacks are left out.
    m_nOutputMode = ScanDecimalInt(m_pMode->currentText());
    for (int i = 0; i < 2; ++i) {
        if (Flag(i).isEmpty())
            m_projectText[i].clear();
        // Digit "1" with "0203" gives "10203"; with nothing typed it gives "1", the whole
        // category. Without a digit both parts are empty.
        m_projects[i] = Flag(i) + m_projectText[i];
    }
    if (m_subject.Text(CZwSubt::DW).isEmpty())
        m_strUnit.clear();
    return true;
}
