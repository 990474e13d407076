/*
 * Lets the operator change or remove a password in two passes through ValidateInput, with m_nStage
 * telling them apart. Stage 0 checks the old password and turns the same dialog into the entry
 * form; stage 1 compares the two new entries and stores the result. DoDataExchange moves the text
 * between the fields and m_strFirst and m_strSecond, so it has to run before each validation.
 */
#include "admin/VkPasswordDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkLoginCheck.h"
#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "ui/VkEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CVkPasswordDlg::CVkPasswordDlg(JetDb& database, const QString& operatorNo, QWidget* parent)
    : CVkDlg(812, parent), m_database(database), m_strOperatorNo(operatorNo)
{
    setWindowTitle(QStringLiteral("操作员口令设置"));
    m_pFirst = new CVkEdit(this);
    SetControlId(m_pFirst, 1005);
    m_pFirst->setEchoMode(QLineEdit::Password);
    m_pSecond = new CVkEdit(this);
    SetControlId(m_pSecond, 1006);
    m_pSecond->setEchoMode(QLineEdit::Password);
    // The captions set here suit stage 1; OnInitDialog replaces the first one for the old
    // password, and ValidateInput puts it back.
    m_pFirstLabel = new QLabel(QStringLiteral("输入口令："), this);
    SetControlId(m_pFirstLabel, 1065);
    m_pFirstLabel->setBuddy(m_pFirst);
    m_pSecondLabel = new QLabel(QStringLiteral("确认口令："), this);
    SetControlId(m_pSecondLabel, 1066);
    m_pSecondLabel->setBuddy(m_pSecond);
    auto* hint = new QLabel(QStringLiteral("设置口令是保护操作员身份的有效手段"), this);
    hint->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout;
    grid->addWidget(m_pFirstLabel, 0, 0);
    grid->addWidget(m_pFirst, 0, 1);
    grid->addWidget(m_pSecondLabel, 1, 0);
    grid->addWidget(m_pSecond, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.确定"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CVkPasswordDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    for (CVkEdit* edit : {m_pFirst, m_pSecond}) {
        // The limit of 10 applies to typed text only; the much longer hash never passes through
        // these fields.
        edit->SetInputType(PasswordInputType(), 10);
        edit->setMaxLength(10);
    }
    m_pFirstLabel->setText(QStringLiteral("输入老口令："));
    m_pSecondLabel->hide();
    m_pSecond->hide();
    m_pSecond->setEnabled(false);
    return true;
}

bool CVkPasswordDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strFirst = m_pFirst->text();
        m_strSecond = m_pSecond->text();
    } else {
        m_pFirst->setText(m_strFirst);
        m_pSecond->setText(m_strSecond);
    }
    return true;
}

bool CVkPasswordDlg::ValidateInput()
{
    // The comparison uses the copy held by the year-file object, not a fresh read of OPR.
    CVkYearFile* yearFile = GetAppYearFile();
    const QString stored = yearFile ? yearFile->GetPassword() : QString();
    if (m_nStage == 0) {
        if (!IsOperatorPassword(stored, m_strFirst)) {
            VkMessageBox(QStringLiteral("老口令校验不能通过！"), MB_ICONERROR);
            m_pFirst->setFocus();
            return false;
        }
        m_pSecond->show();
        m_pSecond->setEnabled(true);
        m_pFirstLabel->setText(QStringLiteral("输入口令："));
        m_pSecondLabel->show();
        // The first field is reused for the new password, so the old one is cleared from the
        // member and UpdateData(false) then empties the field. Returning false after a correct old
        // password keeps the dialog open for stage 1.
        m_strFirst.clear();
        m_pFirst->setFocus();
        m_nStage = 1;
        UpdateData(false);
        return false;
    }
    // Two empty entries count as equal, which is how a password gets removed.
    if (m_strFirst != m_strSecond) {
        VkMessageBox(QStringLiteral("两次输入不一致！请重新确认。"), MB_ICONERROR);
        m_pSecond->setFocus();
        return false;
    }
    // The password it already is: nothing to store.
    if (IsOperatorPassword(stored, m_strFirst))
        return true;
    // An engine error leaves the method here, so the log entry, the message and the year-file
    // update follow only a completed store.
    const QString newStored = StoreOperatorPassword(m_database, m_strOperatorNo, m_strFirst);
    const bool removed = m_strFirst.isEmpty();
    CVkLogDb(3, QStringLiteral("操作员(") + m_strOperatorNo + (removed ? QStringLiteral(")取消口令") : QStringLiteral(")设置口令")));
    VkMessageBox(removed ? QStringLiteral("您的口令已被取消!") : QStringLiteral("您的口令设置成功，请牢记之！"),
                 MB_ICONINFORMATION, QStringLiteral("Zelquin软件"));
    // Keeps the copy in step with OPR: the new hash, or "" after a removal. Otherwise the next
    // change in this session would check the old password against the replaced value.
    if (yearFile)
        yearFile->SetPassword(newStored);
    return true;
}
