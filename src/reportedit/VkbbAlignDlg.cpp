/*
 * Builds the alignment dialog's radio buttons and carries one horizontal and one vertical code
 * between the caller's fields and those buttons. OnInitDialog turns a code whose set flag is on
 * into a checked radio and otherwise replaces it with -1; ValidateInput turns the checked radios
 * back into codes and raises the flags. The fields therefore have to be filled before the dialog
 * is initialised.
 */
#include "reportedit/VkbbAlignDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Radios 1041 to 1048: horizontal codes 0 to 7; 1049 to 1052: vertical codes 0, 1, 2, 4.
const char16_t* const kHorizontal[8] = {u"居左(&A)",     u"居右(&B)",     u"居中(&C)",     u"分散(&D)",
                                        u"跨栏居左(&E)", u"跨栏居右(&F)", u"跨栏居中(&G)", u"跨栏分散(&H)"};
const char16_t* const kVertical[4] = {u"居中(&I)", u"靠下(&J)", u"靠上(&K)", u"跨行(&L)"};
// Indexed by radio position, not by code: the fourth radio (1052) gives code 4, and there is no
// code 3.
const int kVerticalCodes[4] = {0, 1, 2, 4};

} // namespace

CVkbbAlignDlg::CVkbbAlignDlg(QWidget* parent) : CVkDlg(826, parent)
{
    setWindowTitle(QStringLiteral("对齐格式"));
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    auto* horizontal = new QGroupBox(QStringLiteral("水平对齐"), this);
    SetControlId(horizontal, 1034);
    auto* hGrid = new QGridLayout(horizontal);
    auto* hButtons = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(kHorizontal[i]), horizontal);
        SetControlId(radio, 1041 + i);
        hButtons->addButton(radio);
        // Fills the grid column by column: i = 5 lands in row 1, column 1, so codes 4 to 7 stand
        // beside 0 to 3.
        hGrid->addWidget(radio, i % 4, i / 4);
    }
    auto* vertical = new QGroupBox(QStringLiteral("垂直对齐"), this);
    SetControlId(vertical, 1035);
    auto* vBox = new QVBoxLayout(vertical);
    auto* vButtons = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(kVertical[i]), vertical);
        SetControlId(radio, 1049 + i);
        vButtons->addButton(radio);
        vBox->addWidget(radio);
    }
    groups->addWidget(horizontal);
    groups->addWidget(vertical);
    layout->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

bool CVkbbAlignDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    const auto check = [this](int id) {
        if (auto* radio = GetDlgItemAs<QRadioButton>(id))
            radio->setChecked(true);
    };
    if (m_bSetH)
        check(m_nH >= 0 && m_nH <= 6 ? 1041 + m_nH : 1048);
    else
        m_nH = -1;
    if (m_bSetV)
        check(m_nV == 0 ? 1049 : m_nV == 1 ? 1050 : m_nV == 2 ? 1051 : 1052);
    else
        m_nV = -1;
    // Disabling a radio does not uncheck it: a horizontal code 5 set above stays checked and is
    // read back.
    if (m_bSeveral)
        for (int id : {1045, 1046, 1047, 1048, 1052})
            if (QWidget* radio = GetDlgItem(id))
                radio->setEnabled(false);
    return true;
}

bool CVkbbAlignDlg::ValidateInput()
{
    for (int i = 0; i < 8; ++i)
        if (auto* radio = GetDlgItemAs<QRadioButton>(1041 + i); radio && radio->isChecked())
            m_nH = i;
    for (int i = 0; i < 4; ++i)
        if (auto* radio = GetDlgItemAs<QRadioButton>(1049 + i); radio && radio->isChecked())
            m_nV = kVerticalCodes[i];
    // With no radio checked the code is still -1 from OnInitDialog, so a flag that came in false
    // stays false.
    if (m_nH >= 0 && m_nH <= 7)
        m_bSetH = true;
    if (m_nV == 0 || m_nV == 1 || m_nV == 2 || m_nV == 4)
        m_bSetV = true;
    return true;
}
