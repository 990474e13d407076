/*
 * Runs the two dialogs that set a report's modify and read-only passwords. The first keeps the
 * passwords it was opened with beside the newly typed ones, and its confirm step compares the
 * pairs to cancel, accept or ask for a second typing. For that it opens the second dialog with the
 * changed passwords, an empty string standing for one that needs no retyping. Both dialogs move
 * text between edits and members in DoDataExchange, so the members hold the typed text only after
 * an exchange with true. The result stays in public members for the caller.
 */
#include "reportedit/VkbbSetPasswordDlg.h"

#include "platform/Prompt.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPasswordType =
    QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// Both dialogs build their edits here, so a password that fits the first can also be typed in full
// in the second.
CVkEdit* PasswordEdit(QWidget* parent)
{
    auto* edit = new CVkEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->SetInputType(kPasswordType, 20);
    edit->setMaxLength(20);
    return edit;
}

} // namespace

// ---- 836 ------------------------------------------------------------------------------

CVkbbSetPasswordDlg::CVkbbSetPasswordDlg(const QString& name, const QString& readPassword,
                                         const QString& writePassword, QWidget* parent)
    : CVkDlg(836, parent),
      m_strName(name),
      m_strReadPsd(readPassword),
      m_strWritePsd(writePassword),
      m_strNewWrite(writePassword),
      m_strNewRead(readPassword)
{
    setWindowTitle(QStringLiteral("密码设置"));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("文件:"), this));
    m_pName = new QLabel(this);
    SetControlId(m_pName, 1013);
    nameRow->addWidget(m_pName, 1);
    layout->addLayout(nameRow);
    auto* form = new QFormLayout;
    // Edit 1045 is created before 1054 because Qt's focus chain follows creation order, and
    // OnEnterKey moves along that chain.
    m_pWrite = PasswordEdit(this);
    SetControlId(m_pWrite, 1045);
    m_pRead = PasswordEdit(this);
    SetControlId(m_pRead, 1054);
    auto* writeLabel = new QLabel(QStringLiteral("&M.修改权限密码:"), this);
    writeLabel->setBuddy(m_pWrite);
    auto* readLabel = new QLabel(QStringLiteral("&R.只读权限密码:"), this);
    readLabel->setBuddy(m_pRead);
    form->addRow(writeLabel, m_pWrite);
    form->addRow(readLabel, m_pRead);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pConfirm = MakeButton(1055, QStringLiteral("确认"));
    buttons->addWidget(m_pConfirm);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    layout->addLayout(buttons);
    // The signal covers the whole application. Focus going anywhere but the two edits leaves
    // m_nLastFocus alone, so it still names the last edit used after a button is clicked.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_pWrite)
            m_nLastFocus = 1;
        else if (now == m_pRead)
            m_nLastFocus = 2;
    });
}

// The focus leaves the edits while QWidget's destructor deletes them, after this part of
// the dialog is gone.
CVkbbSetPasswordDlg::~CVkbbSetPasswordDlg()
{
    disconnect(m_focusWatch);
}

bool CVkbbSetPasswordDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pWrite->setFocus();
    return false;
}

// Saving writes the m_strNew members and leaves m_strWritePsd and m_strReadPsd as they were, since
// OnConfirm needs them to tell what changed.
bool CVkbbSetPasswordDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNewWrite = m_pWrite->text();
        m_strNewRead = m_pRead->text();
    } else {
        m_pName->setText(m_strName);
        m_pWrite->setText(m_strNewWrite);
        m_pRead->setText(m_strNewRead);
    }
    return true;
}

bool CVkbbSetPasswordDlg::OnCommand(int id)
{
    if (id == 1055) {
        OnConfirm();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CVkbbSetPasswordDlg::OnOK()
{
    // Only the confirm button ends the dialog.
}

void CVkbbSetPasswordDlg::OnEnterKey()
{
    // Read before the focus moves, because afterwards focusWidget() would name the next control.
    // Enter in 1045 thus leads to 1054, and Enter there to the confirm button.
    const bool fromRead = focusWidget() == m_pRead;
    focusNextPrevChild(true);
    if (fromRead) {
        m_pConfirm->setDefault(true);
        m_pConfirm->setFocus();
    }
}

void CVkbbSetPasswordDlg::OnConfirm()
{
    UpdateData(true);
    // Tested before the empty case, so confirming a report that had no passwords and still has
    // none ends here as a cancel.
    if (m_strNewWrite == m_strWritePsd && m_strNewRead == m_strReadPsd) {
        EndDialog(IDCANCEL);
        return;
    }
    if (m_strNewWrite.isEmpty() && m_strNewRead.isEmpty()) {
        // Clearing both passwords is a real change, but there is nothing to type again, so it is
        // accepted at once.
        if (!m_strWritePsd.isEmpty() || !m_strReadPsd.isEmpty()) {
            EndDialog(IDOK);
            return;
        }
        VkMessageBox(QStringLiteral("没有输入的密码。"), MB_OK | MB_ICONERROR, kProgramCaption, this);
        m_pWrite->setFocus();
        return;
    }
    if (m_strNewWrite.isEmpty()) {
        const QString warning = QStringLiteral("    设置了只读权限密码必须同时设置修改权密码。\r\r")
                                + QStringLiteral("若您坚持不设置修改权限密码，则本系统自动为您设\r\r")
                                + QStringLiteral("置修改权限密码与只读权限密码一样样。\r\r\r您愿意这样做吗？");
        // No is the default button, and any answer but Yes returns to the edit with the dialog
        // still open.
        if (VkMessageBox(warning, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, QStringLiteral("黄牌警告："), this)
            != IDYES) {
            m_pWrite->setFocus();
            return;
        }
    }
    // An unchanged password is passed as an empty string, which disables its edit in the second
    // dialog. If just the modify password changed, that is the one to be typed again.
    CVkbbConfirmPasswordDlg confirm(m_strNewRead != m_strReadPsd ? m_strNewRead : QString(),
                                    m_strNewWrite != m_strWritePsd ? m_strNewWrite : QString(), this);
    if (confirm.DoModal() != IDOK)
        return;
    VkMessageBox(QStringLiteral("请牢记密码。存盘时，系统将提示“其他设置”已改变，\r\r")
                     + QStringLiteral("您应确保其他设置被选中并存盘，否则设置无效。"),
                 MB_OK | MB_ICONINFORMATION, kProgramCaption, this);
    // The copy waits until the confirmation has succeeded. Made earlier, it would reach the second
    // dialog as a changed modify password and have the same text typed twice there.
    if (m_strNewWrite.isEmpty())
        m_strNewWrite = m_strNewRead;
    EndDialog(IDOK);
}

// ---- 837 ------------------------------------------------------------------------------

CVkbbConfirmPasswordDlg::CVkbbConfirmPasswordDlg(const QString& readPassword, const QString& writePassword,
                                                 QWidget* parent)
    : CVkDlg(837, parent), m_strReadPsd(readPassword), m_strWritePsd(writePassword)
{
    setWindowTitle(QStringLiteral("确认密码"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请再输入一次新设置的密码。"), this));
    auto* form = new QFormLayout;
    m_pRead = PasswordEdit(this);
    SetControlId(m_pRead, 1057);
    m_pWrite = PasswordEdit(this);
    SetControlId(m_pWrite, 1045);
    auto* readLabel = new QLabel(QStringLiteral("&R.确认只读权限密码:"), this);
    readLabel->setBuddy(m_pRead);
    auto* writeLabel = new QLabel(QStringLiteral("&M.确认修改权限密码:"), this);
    writeLabel->setBuddy(m_pWrite);
    form->addRow(readLabel, m_pRead);
    form->addRow(writeLabel, m_pWrite);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    layout->addLayout(buttons);
}

bool CVkbbConfirmPasswordDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The enabled state set here also tells ValidateInput which entries to compare. It must
    // precede setFocus, as a disabled widget cannot take the focus.
    m_pRead->setEnabled(!m_strReadPsd.isEmpty());
    m_pWrite->setEnabled(!m_strWritePsd.isEmpty());
    (m_pRead->isEnabled() ? m_pRead : m_pWrite)->setFocus();
    return false;
}

bool CVkbbConfirmPasswordDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strTypedRead = m_pRead->text();
        m_strTypedWrite = m_pWrite->text();
    } else {
        m_pRead->setText(m_strTypedRead);
        m_pWrite->setText(m_strTypedWrite);
    }
    return true;
}

// Compares the typed members, not the edits, so DoDataExchange(true) must have run first. On a
// mismatch it shows the message, moves the focus to a wrong entry and returns false.
bool CVkbbConfirmPasswordDlg::ValidateInput()
{
    // A disabled entry matches its empty password.
    const bool readDiffers = m_pRead->isEnabled() && m_strTypedRead != m_strReadPsd;
    const bool writeDiffers = m_pWrite->isEnabled() && m_strTypedWrite != m_strWritePsd;
    if (!readDiffers && !writeDiffers)
        return true;
    QString message = QStringLiteral("确认的只读密码与先前输入的不一致。");
    CVkEdit* focus = m_pRead;
    // The defaults above fit the case where just the read-only entry differs. If both differ, the
    // general message is shown and the focus goes to the modify entry.
    if (writeDiffers) {
        message = readDiffers ? QStringLiteral("确认的密码与先前输入的不一致。")
                              : QStringLiteral("确认的修改密码与先前输入的不一致。");
        focus = m_pWrite;
    }
    VkMessageBox(message, MB_OK | MB_ICONERROR, kProgramCaption, this);
    focus->setFocus();
    return false;
}
