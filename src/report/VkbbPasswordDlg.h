#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class QLabel;

// Asks for one password of a report (dialog 835 "密码"): closes with IDOK only when the
// typed text equals the expected password exactly, letter case included.
class CVkbbPasswordDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkbbPasswordDlg(const QString& name, const QString& password, QWidget* parent = nullptr);

    QString m_strPrompt;
    QString m_strPassword;
    QString m_strTyped;

protected:
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    QLabel* m_pPrompt = nullptr;
    CVkEdit* m_pEdit = nullptr;
};
