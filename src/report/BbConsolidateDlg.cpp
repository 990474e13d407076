/*
 * Lets the operator edit a source program or the source list it generates, both in the same text
 * box, and starts the consolidation. m_nMode tells which of the two the box holds, 0 for the
 * program and 1 for the sources, and the text must be stored before the mode changes.
 * CBbConsolidation does the parsing and adding; the dialog copies the scale, decimals and clearing
 * settings into it first. A changed program is kept in m_strNewStored with m_bProgramChanged set,
 * without asking after a successful consolidation and after a question on cancel.
 */
#include "report/BbConsolidateDlg.h"

#include "data/TextUtil.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Indexed by the scale, so there must be one name for each value from 0 to 6 that the spin box
// allows.
const char16_t* const kScaleNames[] = {u"不缩小", u"十  倍", u"一百倍", u"一千倍", u"一万倍", u"十万倍", u"百万倍"};

} // namespace

// The run is given this dialog as parent for its messages, and has read the stored settings from
// the model by the time the controls are built.
CBbConsolidateDlg::CBbConsolidateDlg(const CVkbbData& model, const CBbTableId& table, const QString& targetName,
                                     QWidget* parent)
    : CVkDlg(839, parent), m_model(model), m_run(model, table, targetName, this), m_strTargetName(targetName)
{
    setWindowTitle(QStringLiteral("报表汇总"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("目标报表："), this), 0, 0);
    m_pTarget = new QLabel(this);
    SetControlId(m_pTarget, 1137);
    grid->addWidget(m_pTarget, 0, 1, 1, 3);
    m_pEdit = new QPlainTextEdit(this);
    SetControlId(m_pEdit, 1135);
    // Tab goes on to the buttons below, as in every dialog's text box.
    m_pEdit->setTabChangesFocus(true);
    grid->addWidget(m_pEdit, 1, 0, 1, 4);
    m_pEditProgram = MakeButton(1094, QStringLiteral("&E.编辑“源报表生成程序”"));
    grid->addWidget(m_pEditProgram, 2, 0, 1, 2);
    grid->addWidget(MakeButton(1093, QStringLiteral("&R.用源报表程序生成源报表")), 2, 2, 1, 2);
    m_pEditSources = MakeButton(1096, QStringLiteral("&F.编辑参与汇总的源报表"));
    grid->addWidget(m_pEditSources, 3, 0, 1, 2);
    QLabel* scaleLabel = MakeDlgLabel(this, 0, QStringLiteral("&A.缩小倍数："));
    grid->addWidget(scaleLabel, 4, 0);
    m_pScaleName = new QLineEdit(this);
    m_pScaleName->setReadOnly(true);
    SetControlId(m_pScaleName, 1045);
    grid->addWidget(m_pScaleName, 4, 1);
    m_pScale = new QSpinBox(this);
    m_pScale->setRange(0, 6);
    SetControlId(m_pScale, 1069);
    grid->addWidget(m_pScale, 4, 2);
    scaleLabel->setBuddy(m_pScale);
    QLabel* decimalsLabel = MakeDlgLabel(this, 0, QStringLiteral("&B.小数位数："));
    grid->addWidget(decimalsLabel, 5, 0);
    m_pDecimalsText = new QLineEdit(this);
    m_pDecimalsText->setReadOnly(true);
    SetControlId(m_pDecimalsText, 1070);
    grid->addWidget(m_pDecimalsText, 5, 1);
    m_pDecimals = new QSpinBox(this);
    m_pDecimals->setRange(0, 6);
    SetControlId(m_pDecimals, 1071);
    grid->addWidget(m_pDecimals, 5, 2);
    decimalsLabel->setBuddy(m_pDecimals);
    m_pClear = new QCheckBox(QStringLiteral("&Q.清空目标表"), this);
    SetControlId(m_pClear, 1067);
    grid->addWidget(m_pClear, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("汇总(&S)")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消(&X)")));
    grid->addLayout(buttons, 7, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    setLayout(grid);
    connect(m_pScale, &QSpinBox::valueChanged, this, [this](int index) {
        m_pScaleName->setText(QString::fromUtf16(kScaleNames[index]));
    });
    connect(m_pDecimals, &QSpinBox::valueChanged, this,
            [this](int decimals) { m_pDecimalsText->setText(QString::number(decimals)); });
    resize(520, 420);
}

bool CBbConsolidateDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    const QString& stored = m_model.sHzProg;
    const qsizetype mark = stored.indexOf(QChar(0x1B));
    // Drops the settings prefix, which the run has already read. An empty program, stored when the
    // default one was in use, is shown as the template again.
    m_strProgram = mark >= 0 ? stored.mid(mark + 1) : stored;
    if (TrimCharSet(m_strProgram, u" \n\t\r").isEmpty())
        m_strProgram = CBbConsolidation::DefaultProgram();
    m_pScale->setValue(m_run.m_nScale);
    // Set directly because a spin box emits no valueChanged when the value it is given equals its
    // present one, as with scale 0 in a new box.
    m_pScaleName->setText(QString::fromUtf16(kScaleNames[m_run.m_nScale]));
    m_pDecimals->setValue(m_run.m_nDecimals);
    m_pDecimalsText->setText(QString::number(m_run.m_nDecimals));
    m_pClear->setChecked(m_run.m_bClear);
    m_pTarget->setText(m_strTargetName);
    m_nMode = 0;
    m_pEdit->setPlainText(m_strProgram);
    m_pEditProgram->setEnabled(false);
    m_pEditSources->setEnabled(true);
    return true;
}

bool CBbConsolidateDlg::OnCommand(int id)
{
    switch (id) {
    case 1094: SetEditMode(0); return true;
    case 1096: SetEditMode(1); return true;
    case 1093: OnGenerateSources(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

// Saves the box into the text that m_nMode names, so it must run while the mode still matches what
// is shown.
void CBbConsolidateDlg::StoreEditBox()
{
    (m_nMode == 0 ? m_strProgram : m_strSources) = m_pEdit->toPlainText();
}

void CBbConsolidateDlg::ReadSettings()
{
    m_run.m_nScale = m_pScale->value();
    m_run.m_nDecimals = m_pDecimals->value();
    m_run.m_bClear = m_pClear->isChecked();
}

void CBbConsolidateDlg::SetEditMode(int mode)
{
    StoreEditBox();
    m_nMode = mode;
    m_pEditProgram->setEnabled(mode != 0);
    m_pEditSources->setEnabled(mode != 1);
    m_pEdit->setPlainText(mode == 0 ? m_strProgram : m_strSources);
}

// The parser's result is not needed: after an error the operator still gets the references found
// before it.
void CBbConsolidateDlg::OnGenerateSources()
{
    StoreEditBox();
    QStringList list;
    m_run.ParseProgram(true, m_strProgram, list);
    m_strSources.clear();
    for (const QString& reference : std::as_const(list))
        m_strSources += reference + QStringLiteral("\r\n");
    // The switch is made by hand because SetEditMode stores the box first; if the old source list
    // was showing, that would overwrite the list just generated.
    m_nMode = 1;
    m_pEditProgram->setEnabled(true);
    m_pEditSources->setEnabled(false);
    m_pEdit->setPlainText(m_strSources);
}

// In source mode the box holds the list, and the program was stored when the mode changed.
void CBbConsolidateDlg::SaveProgram(bool ask)
{
    if (m_nMode == 0)
        m_strProgram = m_pEdit->toPlainText();
    // Must come before StoredText, which builds the prefix from the run's settings. A changed
    // setting alone therefore counts as a change: three decimals instead of two give "031" and the
    // mark.
    ReadSettings();
    const QString stored = m_run.StoredText(m_strProgram);
    // Compares with the text accepted last in this dialog, or with the model's when none has been,
    // so the same change is not asked about twice.
    if (stored == (m_bProgramChanged ? m_strNewStored : m_model.sHzProg))
        return;
    if (ask && VkMessageBox(QStringLiteral("汇总程序被改变，认可吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) !=
                   IDYES)
        return;
    m_bProgramChanged = true;
    m_strNewStored = stored;
}

bool CBbConsolidateDlg::ValidateInput()
{
    // Stores whatever is in the box and shows the list that will be used. If no sources were
    // generated or typed, the list is empty and Consolidate reports that.
    SetEditMode(1);
    ReadSettings();
    // Any result but Done keeps the dialog open with the list in view, and the program is not
    // saved.
    if (m_run.Consolidate(CBbConsolidation::SplitSourceList(m_strSources)) != CBbConsolidation::Done)
        return false;
    SaveProgram(false);
    return true;
}

// Cancelling gives up the consolidation but not necessarily the edits: a changed program can still
// be accepted, and the dialog closes whichever answer is given.
void CBbConsolidateDlg::OnCancel()
{
    StoreEditBox();
    SaveProgram(true);
    CVkDlg::OnCancel();
}
