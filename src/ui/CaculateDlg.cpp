/*
 * Shows a calculator dialog whose arithmetic is done by an evaluator installed from outside. One
 * evaluator is shared by all calculators of the process. Text moves between the members and the
 * edits through UpdateData, so calculating first reads the edit and then writes both boxes.
 * Sending is a calculation that closes the dialog on success, leaving the result in m_strResult
 * for the caller.
 */
#include "ui/CaculateDlg.h"

#include "data/NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

CalculatorEvaluator& Evaluator()
{
    // A function-local static is built on first use, so installing an evaluator doesn't depend on
    // the initialization order of other globals.
    static CalculatorEvaluator evaluator;
    return evaluator;
}

} // namespace

void SetCalculatorEvaluator(CalculatorEvaluator evaluator)
{
    Evaluator() = std::move(evaluator);
}

const CalculatorEvaluator& GetCalculatorEvaluator()
{
    return Evaluator();
}

CCaculateDlg::CCaculateDlg(int sendBack, const QString& startExpression, QWidget* parent)
    : CVkDlg(800, parent, 128), m_nSendBack(sendBack), m_strExpression(startExpression)
{
    setWindowTitle(QStringLiteral("Zelquin计算器"));
    m_pExpression = new QLineEdit(this);
    SetControlId(m_pExpression, 1000);
    m_pExpression->setMinimumWidth(320);
    auto* resultLabel = new QLabel(QStringLiteral("计算结果："), this);
    m_pResult = new QLineEdit(this);
    SetControlId(m_pResult, 1004);
    m_pResult->setReadOnly(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1003, QStringLiteral("&D.计算")));
    buttons->addWidget(MakeButton(1002, QStringLiteral("&C.清空")));
    buttons->addWidget(MakeButton(1001, QStringLiteral("&S.送数")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));

    auto* result = new QHBoxLayout;
    result->addWidget(resultLabel);
    result->addWidget(m_pResult, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pExpression);
    layout->addLayout(result);
    layout->addLayout(buttons);
}

bool CCaculateDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // Sending is possible only when the caller asked for a result.
    if (QWidget* send = GetDlgItem(1001))
        send->setEnabled(m_nSendBack != 0);
    // Enter calculates, or sends where the caller takes the result.
    SetDefID(m_nSendBack ? 1001 : 1003);
    if (auto* button = GetDlgItemAs<QPushButton>(GetDefID()))
        button->setDefault(true);
    UpdateData(false);
    return true;
}

bool CCaculateDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // Only the expression is read back; the result box is read-only and is filled from
        // m_strResult.
        m_strExpression = m_pExpression->text();
    } else {
        m_pExpression->setText(m_strExpression);
        m_pResult->setText(m_strResult);
    }
    return true;
}

bool CCaculateDlg::OnCommand(int id)
{
    switch (id) {
    case 1003: OnCalculate(); return true;
    case 1002: OnClear(); return true;
    case 1001: OnSend(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

bool CCaculateDlg::OnCalculate()
{
    UpdateData(true);
    double value = 0.0;
    QString message;
    const CalculatorEvaluator& evaluate = GetCalculatorEvaluator();
    // An empty std::function tests false, so without an evaluator the call is skipped, message
    // stays empty and the result box is blank.
    const bool ok = evaluate && evaluate(m_strExpression, &value, &message);
    // Separators are stripped so the text can be taken over as a plain number: 1,234.5 is kept as
    // 1234.5. On failure m_strResult holds the message instead, so callers must go by the return
    // value.
    if (ok)
        m_strResult = FormatNumber(value, 0, 0, 6).remove(u',');
    else
        m_strResult = message;
    UpdateData(false);
    m_pExpression->setFocus(Qt::OtherFocusReason);
    return ok;
}

void CCaculateDlg::OnSend()
{
    // A failed calculation keeps the dialog open with the message showing and the expression ready
    // to correct.
    if (OnCalculate())
        EndDialog(IDOK);
}

void CCaculateDlg::OnClear()
{
    // Both members are cleared before UpdateData copies them out, otherwise the old text would
    // return to the boxes.
    m_strResult.clear();
    m_strExpression.clear();
    UpdateData(false);
    m_pExpression->setFocus(Qt::OtherFocusReason);
}
