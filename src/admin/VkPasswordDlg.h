#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QLabel;

// The password dialog (812 "操作员口令设置"): the logged-in operator confirms the old password,
// then types the new one twice. The new password is stored as a hash (NULL when it is
// removed), logged as operation 3 and kept by the application's year-file object.
class CVkPasswordDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkPasswordDlg(JetDb& database, const QString& operatorNo, QWidget* parent = nullptr);

    int GetStage() const { return m_nStage; }

    QString m_strFirst;
    QString m_strSecond;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    CVkEdit* m_pFirst = nullptr;
    CVkEdit* m_pSecond = nullptr;
    QLabel* m_pFirstLabel = nullptr;
    QLabel* m_pSecondLabel = nullptr;
    JetDb& m_database;
    QString m_strOperatorNo;
    int m_nStage = 0;
};
