#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class QLabel;
class QPushButton;

// Dialog 836 "密码设置": the new modify password (edit 1045) and read-only password (edit
// 1054) of a report, started from the current ones. Confirm (1055) checks them and has the
// changed ones typed again (dialog 837); IDCANCEL for Cancel and for a confirmation without
// change. Enter moves to the next control and never closes; after Enter in 1054 the confirm
// button becomes the default. The caller reads m_strNewRead and m_strNewWrite after IDOK.
class CVkbbSetPasswordDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkbbSetPasswordDlg(const QString& name, const QString& readPassword, const QString& writePassword,
                        QWidget* parent = nullptr);
    ~CVkbbSetPasswordDlg() override;

    QString m_strName;
    QString m_strReadPsd;
    QString m_strWritePsd;
    QString m_strNewWrite;
    QString m_strNewRead;
    int m_nLastFocus = 1;  // 1: edit 1045, 2: edit 1054

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnEnterKey() override;

private:
    void OnConfirm();

    QLabel* m_pName = nullptr;
    CVkEdit* m_pWrite = nullptr;
    CVkEdit* m_pRead = nullptr;
    QPushButton* m_pConfirm = nullptr;
    QMetaObject::Connection m_focusWatch;
};

// Dialog 837 "确认密码": the new read-only password (edit 1057) and modify password (edit
// 1045) typed again; an entry whose password need not be confirmed (empty) is disabled.
// IDOK when every enabled entry matches.
class CVkbbConfirmPasswordDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkbbConfirmPasswordDlg(const QString& readPassword, const QString& writePassword, QWidget* parent = nullptr);

    QString m_strReadPsd;
    QString m_strWritePsd;
    QString m_strTypedRead;
    QString m_strTypedWrite;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    CVkEdit* m_pRead = nullptr;
    CVkEdit* m_pWrite = nullptr;
};
