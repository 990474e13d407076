#pragma once

#include "ui/VkDlg.h"

// Dialog 826 "对齐格式": the horizontal and vertical alignment of the selection. The caller
// sets the codes, their set flags (a part whose code is the same over the selection) and
// whether extra ranges are selected; after OK it reads the codes and the set flags, a part
// left without a choice keeping its flag 0.
class CVkbbAlignDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkbbAlignDlg(QWidget* parent = nullptr);

    int m_nH = 0;
    int m_nV = 0;
    bool m_bSetH = false;
    bool m_bSetV = false;
    bool m_bSeveral = false;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;
};
