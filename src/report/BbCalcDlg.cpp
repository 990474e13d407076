/*
 * Steps the operator through calculating one table's formulas and shows the current cell while a
 * CBbCalcRun does the work. OnInitDialog creates the run, and the handlers and getters use it from
 * then on. ValidateInput drives a continuous run and OnNext a single step; both then settle busy
 * files, show the state, refresh the buttons and tell the end, in that order. Nothing is written
 * to the model here: the results stay in the run for the caller to fetch.
 */
#include "report/BbCalcDlg.h"

#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The model is kept by reference and must outlive the dialog.
CBbCalcDlg::CBbCalcDlg(const CVkbbData& model, const CBbTableId& table, QWidget* parent)
    : CVkDlg(834, parent), m_model(model), m_table(table)
{
    setWindowTitle(QStringLiteral("按公式填制报表:"));
    auto* grid = new QGridLayout;
    m_pLabel = new QLabel(this);
    SetControlId(m_pLabel, 1051);
    m_pFormula = new QLineEdit(this);
    SetControlId(m_pFormula, 1045);
    m_pResult = new QLabel(this);
    SetControlId(m_pResult, 1053);
    m_pHint = new QLabel(this);
    SetControlId(m_pHint, 1054);
    m_pArea = new QLabel(this);
    SetControlId(m_pArea, 1055);
    m_pPause = new QCheckBox(QStringLiteral("在公式错误处暂停"), this);
    SetControlId(m_pPause, 1050);
    connect(m_pPause, &QCheckBox::toggled, this, [this] { OnPauseOnError(); });
    grid->addWidget(m_pArea, 0, 0, 1, 2);
    grid->addWidget(m_pLabel, 1, 0);
    grid->addWidget(m_pFormula, 1, 1);
    grid->addWidget(m_pResult, 2, 1);
    grid->addWidget(m_pHint, 3, 1);
    grid->addWidget(m_pPause, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pOk = MakeButton(1049, QStringLiteral("继续"));
    m_pNext = MakeButton(1052, QStringLiteral("&N.下一个"));
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pNext);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setLayout(grid);
    resize(460, 200);
}

CBbCalcDlg::~CBbCalcDlg() = default;

bool CBbCalcDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("报表计算：") + m_table.ShownName());
    // A new check box is already unchecked, so this emits no toggled signal; OnPauseOnError would
    // otherwise use m_run before the next line creates it.
    m_pPause->setChecked(false);
    m_run = std::make_unique<CBbCalcRun>(m_model, m_table);
    m_pArea->setText(m_run->m_strAreaText);
    ShowState();
    UpdateButtons();
    return true;
}

// Run's callback processes events, so button presses can arrive here in the middle of a run. They
// are swallowed then, because a second ValidateInput or OnNext would work on the same run from
// inside the first.
bool CBbCalcDlg::OnCommand(int id)
{
    if (m_bRunning) {
        if (id == IDCANCEL)
            m_run->Stop();
        return true;
    }
    switch (id) {
    case 1049: OnOK(); return true;
    case 1052: OnNext(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CBbCalcDlg::ShowState()
{
    m_pLabel->setText(m_run->m_strLabel);
    m_pFormula->setText(m_run->m_strFormula);
    m_pResult->setText(m_run->m_strResult);
    m_pHint->setText(m_run->m_strHint);
}

void CBbCalcDlg::UpdateButtons()
{
    const bool remain = m_run->AreasRemain();
    if (m_run->AtStart())
        m_pOk->setText(QStringLiteral("&B.开始"));
    else if (remain)
        m_pOk->setText(QStringLiteral("&C.继续"));
    else
        m_pOk->setText(QStringLiteral("&S.确认"));
    m_pNext->setEnabled(remain);
    m_pFormula->setEnabled(remain);
}

// True means the results are taken, which happens only on a press made when no area remains. The
// press that finishes the last area still gives false, so the operator sees the outcome and
// confirms it with a further press.
bool CBbCalcDlg::ValidateInput()
{
    if (!m_run->AreasRemain())
        return true;
    m_run->SetCurrentFormula(m_pFormula->text());
    // The operator may stop a long run between cells (取消 or Esc), and continue it later.
    const auto run = [this] {
        m_bRunning = true;
        m_run->Run([this] {
            ShowState();
            repaint();
            QCoreApplication::processEvents();
        });
        m_bRunning = false;
    };
    // The first pass runs here; RetryOnBusyFile repeats the same lambda, so m_bRunning is set
    // during retries too.
    run();
    if (!RetryOnBusyFile(run))
        return false;
    ShowState();
    UpdateButtons();
    TellEnd();
    return false;
}

void CBbCalcDlg::OnNext()
{
    // Next stays outside the retried step: repeating it would move the run on again instead of
    // reloading the cell that met the busy file.
    m_run->Next();
    if (!RetryOnBusyFile([this] {
            m_run->LoadCell();
            m_run->EvaluateCell();
        }))
        return;
    ShowState();
    UpdateButtons();
    TellEnd();
}

void CBbCalcDlg::TellEnd()
{
    if (m_run->AreasRemain() || m_bEndTold)
        return;
    // Must follow ShowState, which would put the last cell's texts back over the summary.
    m_bEndTold = true;
    // The end is the whole run's, not the last cell's.
    m_pLabel->clear();
    m_pResult->clear();
    m_pHint->setText(m_run->EndText());
    if (m_run->m_failures.isEmpty())
        return;
    VkMessageBox(m_run->FailureText(), MB_OK | MB_ICONWARNING, QString(), this);
}

bool CBbCalcDlg::RetryOnBusyFile(const std::function<void()>& again)
{
    while (m_run->BusyFile()) {
        ShowState();
        if (!VkDatabaseErrorBox(*m_run->BusyFile(), this)) {
            // Given up: the calculation is not taken, the report stays as it was.
            EndDialog(IDCANCEL);
            return false;
        }
        again();
    }
    return true;
}

void CBbCalcDlg::OnPauseOnError()
{
    m_run->m_bPauseOnError = m_pPause->isChecked();
}
