#pragma once

#include "report/BbInfo7.h"
#include "ui/VkDlg.h"

#include <cstdint>

class CVkEdit;
class JetDb;

// The report save dialog (832 "文件保存"): a parent table's number, name and reporting
// number, and a sub-table's number, name and reporting number. Modes 0 "保存母表",
// 1 "新增母、子表", 2 "新增子表" only propose and check; 3 "修改母表" and 4 "修改子表"
// also rename or renumber the catalogue entry (CBbInfo7::Update) and close only when that
// succeeded. The caller reads m_parent and m_sub after IDOK.
class CVkbbSaveDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkbbSaveDlg(int mode, std::int32_t number, const QString& subNumber, JetDb& db, QWidget* parent = nullptr);

    int m_nMode;
    CBbInfo7 m_parent;
    CBbInfo7 m_sub;
    CBbInfo7 m_given;
    QString m_strNumber;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    bool Refuse(const QString& message, CVkEdit* focus);

    JetDb& m_db;
    CVkEdit* m_pEdits[6] = {};
};
