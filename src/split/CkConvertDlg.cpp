/*
 * A dialog that takes a subject code and starts one of the three conversions on it. The direction
 * given to the constructor decides the title, the content of the combo box and the routine that
 * ValidateInput calls: 1 turns a split back into sub-subjects, other values turn sub-subjects into
 * projects or units. The name field follows the code as it is typed or picked, and the combo box
 * matters only while the project button is checked.
 */
#include "split/CkConvertDlg.h"

#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkConvert.h"
#include "split/CkKm.h"
#include "ui/VkEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CCkConvertDlg::CCkConvertDlg(int direction, JetDb& database, QWidget* parent)
    : CVkPosDlg(IDD, parent), m_nDirection(direction), m_database(database)
{
    m_pAccount = new CVkEdit(this);
    SetControlId(m_pAccount, IDC_ACCOUNT);
    QPushButton* pick = MakeButton(IDC_PICK, QStringLiteral("..."));
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pName->setReadOnly(true);
    m_pByProject = new QRadioButton(QStringLiteral("按科目"), this);
    SetControlId(m_pByProject, IDC_BY_PROJECT);
    m_pByUnit = new QRadioButton(QStringLiteral("按单位"), this);
    SetControlId(m_pByUnit, IDC_BY_UNIT);
    m_pKind = new QComboBox(this);
    SetControlId(m_pKind, IDC_KIND);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("会计科目"), this), 0, 0);
    grid->addWidget(m_pAccount, 0, 1);
    grid->addWidget(pick, 0, 2);
    grid->addWidget(m_pName, 1, 1, 1, 2);
    auto* ways = new QHBoxLayout;
    ways->addWidget(m_pByProject);
    ways->addWidget(m_pByUnit);
    grid->addLayout(ways, 2, 1, 1, 2);
    grid->addWidget(m_pKind, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Typing is no command: a file another operator holds is asked about here, with 重试.
    connect(m_pAccount, &QLineEdit::textChanged, this, [this] { RunRetryingBusyFile([this] { RefreshName(); }, this); });
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing the unit button also toggles this one.
    connect(m_pByProject, &QRadioButton::toggled, this, [this] { UpdateKindEnabled(); });
}

bool CCkConvertDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    // The 25 characters match the limit that CkConvert.cpp sets for subject codes.
    m_pAccount->SetInputType(QStringLiteral("MDBSTRING 0123456789-"), 25);
    m_pAccount->setMaxLength(25);
    m_pKind->clear();
    if (m_nDirection == 1) {
        setWindowTitle(QStringLiteral("撤销会计科目的分项目、单位核算模式 ..."));
        // The positions are passed on as the kind, so the first project must stay at index 0 and
        // the second at index 1.
        m_pKind->addItems({QStringLiteral("第一项目"), QStringLiteral("第二项目")});
    } else {
        setWindowTitle(QStringLiteral("将会计科目的子目项目化或单位化 ..."));
        CCkKm::FillProjectCombo(m_pKind, m_database);
    }
    m_pKind->setCurrentIndex(0);
    m_pByProject->setChecked(true);
    // Called directly because setChecked sends no signal when the button is already checked.
    UpdateKindEnabled();
    RefreshName();
    return true;
}

void CCkConvertDlg::UpdateKindEnabled()
{
    m_pKind->setEnabled(m_pByProject->isChecked());
}

void CCkConvertDlg::RefreshName()
{
    CZwSubt subject(1);
    const QString code = m_pAccount->text().trimmed();
    QString name;
    if (!code.isEmpty()) {
        if (subject.LoadSplitSubject(code, m_database) == 1 || subject.Find(m_database, 0, true) > 0)
            name = subject.Name();
    }
    m_pName->setText(name);
}

bool CCkConvertDlg::OnCommand(int id)
{
    if (id == IDC_PICK) {
        Pick();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

void CCkConvertDlg::Pick()
{
    CZwSubtDlg dialog(1, m_database, 2, m_pAccount->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The first selected code wins; without a selection the dialog's level code is used. If both
    // are empty, the text stays as it was.
    const QString chosen = !dialog.m_selectedCodes.isEmpty() ? dialog.m_selectedCodes.first() : dialog.m_strLevelCode;
    if (!chosen.isEmpty())
        m_pAccount->setText(chosen);
    RefreshName();
    m_pAccount->setFocus();
}

// Checks the input and also runs the conversion. It returns false on every path, after a success
// too, so the caller never sees the input as accepted.
bool CCkConvertDlg::ValidateInput()
{
    const QString code = m_pAccount->text().trimmed();
    CZwSubt subject(1);
    subject.Code() = code;
    if (code.isEmpty() || subject.Find(m_database, 0, true) <= 0) {
        VkMessageBox(QStringLiteral("应指定一个存在的会计科目！"), MB_ICONERROR);
        m_pAccount->setFocus();
        return false;
    }
    const bool byProject = m_pByProject->isChecked();
    const int index = m_pKind->currentIndex();
    if (byProject && index < 0) {
        VkMessageBox(m_nDirection == 1 ? QStringLiteral("应指定撤销哪个项目核算！") : QStringLiteral("应指定项目类型！"),
                     MB_ICONERROR);
        m_pKind->setFocus();
        return false;
    }
    try {
        if (m_nDirection == 1)
            RevertSplitToSubSubjects(code, byProject ? index : 2, m_database);
        else if (byProject)
            ConvertSubSubjectsToProjects(code, index, m_database);
        else
            ConvertSubSubjectsToUnits(code, m_database);
    } catch (const JetError& error) {
        // The conversions show their other database errors themselves. A file held by another
        // operator comes through to here and is passed on once more, so that the whole command can
        // be repeated.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    RefreshName();
    return false;
}
