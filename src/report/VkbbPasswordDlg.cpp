/*
 * Shows a prompt naming the protected report and checks the typed password against the expected
 * one. DoDataExchange moves the text between the edit and m_strTyped, and ValidateInput compares
 * only that member, so the exchange with true has to come first.
 */
#include "report/VkbbPasswordDlg.h"

#include "ui/VkEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPasswordType =
    QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

CVkbbPasswordDlg::CVkbbPasswordDlg(const QString& name, const QString& password, QWidget* parent)
    : CVkDlg(835, parent), m_strPassword(password)
{
    setWindowTitle(QStringLiteral("密码"));
    m_strPrompt = QStringLiteral("“") + name + QStringLiteral("”有密码保护");
    auto* layout = new QVBoxLayout(this);
    m_pPrompt = new QLabel(this);
    SetControlId(m_pPrompt, 1013);
    layout->addWidget(m_pPrompt);
    m_pEdit = new CVkEdit(this);
    SetControlId(m_pEdit, 1045);
    m_pEdit->setEchoMode(QLineEdit::Password);
    // Input is restricted to digits and unaccented letters, at most 20 characters, so an expected
    // password outside that set could not be typed.
    m_pEdit->SetInputType(kPasswordType, 20);
    m_pEdit->setMaxLength(20);
    layout->addWidget(m_pEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

bool CVkbbPasswordDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strTyped = m_pEdit->text();
    } else {
        m_pPrompt->setText(m_strPrompt);
        m_pEdit->setText(m_strTyped);
    }
    return true;
}

bool CVkbbPasswordDlg::ValidateInput()
{
    QString message;
    // Empty input is refused before the comparison, so an empty expected password can never be
    // matched; the dialog suits only reports that have one.
    if (m_strTyped.isEmpty())
        message = QStringLiteral("请输入密码以进行验证。密码应区分大小写字母。");
    else if (m_strTyped != m_strPassword)
        message = QStringLiteral("输入的密码不正确。密码应区分大小写字母。");
    if (message.isEmpty())
        return true;
    VkMessageBox(message, MB_OK | MB_ICONERROR, QString(), this);
    // Focus returns to the edit for another try, and false tells the caller that the input was not
    // accepted.
    m_pEdit->setFocus();
    return false;
}
