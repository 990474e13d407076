/*
 * Shows a list of titles and reports the chosen one as a row index. The constructor fills and
 * sizes the list, DoDataExchange(false) selects the active row, and DoDataExchange(true) keeps the
 * current row for GetChosen. A double click sends the OK command itself.
 */
#include "app/VkWindowListDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CVkWindowListDlg::CVkWindowListDlg(const QStringList& titles, int active, QWidget* parent)
    : CVkDlg(IDD, parent), m_titles(titles), m_nActive(active)
{
    setWindowTitle(QStringLiteral("选择窗口"));
    // Enter chooses the window, as OK does.
    m_bEnterMovesFocus = false;
    m_pList = new QListWidget(this);
    SetControlId(m_pList, IDC_WINDOWS);
    auto* form = new QVBoxLayout;
    form->addWidget(MakeDlgLabel(this, 0, QStringLiteral("&W.活动窗口："), m_pList));
    form->addWidget(m_pList);
    LayOutAboveConfirmCancel(form);
    m_pList->addItems(m_titles);
    // Wide enough for the longest title (within reason), a dozen rows high.
    const int widest = m_pList->sizeHintForColumn(0) + 2 * m_pList->frameWidth() + 24;
    m_pList->setMinimumSize(qBound(320, widest, 640), m_pList->sizeHintForRow(0) * 12 + 2 * m_pList->frameWidth());
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { SendCommand(IDOK); });
}

bool CVkWindowListDlg::DoDataExchange(bool saveAndValidate)
{
    // With no row selected currentRow gives -1, the same value GetChosen has before OK.
    if (saveAndValidate)
        m_nChosen = m_pList->currentRow();
    else if (m_nActive >= 0 && m_nActive < m_pList->count())
        m_pList->setCurrentRow(m_nActive);
    return true;
}
