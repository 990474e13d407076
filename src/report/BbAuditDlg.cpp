/*
 * Drives an audit run over a table's cells and shows one list row per audited cell. The
 * constructor only builds the controls; OnInitDialog creates the run, so the handlers that use
 * m_run need it to have gone first. From then on the run holds the position and the lines, and the
 * dialog reads the area text and the button texts from it. The OK button runs on to the next halt,
 * the other one moves a single cell, and ShowLine copies the run's latest line into the list.
 */
#include "report/BbAuditDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

CBbAuditDlg::CBbAuditDlg(const CVkbbData& model, const CBbTableId& table, QWidget* parent)
    : CVkDlg(838, parent), m_model(model), m_table(table)
{
    setWindowTitle(QStringLiteral("报表审核"));
    auto* grid = new QGridLayout;
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, 1058);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pArea = new QLabel(this);
    SetControlId(m_pArea, 1059);
    m_pPause = new QCheckBox(QStringLiteral("&E.在公式错误处暂停"), this);
    SetControlId(m_pPause, 1060);
    connect(m_pPause, &QCheckBox::toggled, this, [this] { OnPauseOnError(); });
    grid->addWidget(m_pList, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("审核区域："), this), 1, 0);
    grid->addWidget(m_pArea, 1, 1, 1, 2);
    grid->addWidget(m_pPause, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pOk = MakeButton(1063, QStringLiteral("OK"));
    m_pNext = MakeButton(1062, QStringLiteral("&N.下一个"));
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pNext);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setLayout(grid);
    resize(560, 320);
}

CBbAuditDlg::~CBbAuditDlg() = default;

bool CBbAuditDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("报表审核：") + m_table.ShownName());
    // A new box is already unchecked, so this sends no toggled signal; checking it here would
    // reach OnPauseOnError while m_run is still null.
    m_pPause->setChecked(false);
    m_pList->setHeaderLabels({QStringLiteral("单元格"), QStringLiteral("说明"), QStringLiteral("结果"),
                              QStringLiteral("审核公式")});
    const int widths[] = {50, 200, 70, 200};
    for (int i = 0; i < 4; ++i)
        m_pList->setColumnWidth(i, widths[i]);
    m_run = std::make_unique<CBbAuditRun>(m_model, m_table);
    m_pArea->setText(m_run->m_strAreaText);
    UpdateButtons();
    return true;
}

bool CBbAuditDlg::OnCommand(int id)
{
    switch (id) {
    case 1063: OnOK(); return true;
    case 1062: OnNext(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

void CBbAuditDlg::ShowLine()
{
    // The index is -1 after a cell that gave no line, such as one without an audit formula; the
    // list then stays as it is.
    const int index = m_run->m_nLastLine;
    if (index < 0)
        return;
    const CBbAuditLine& line = m_run->m_lines[index];
    const QStringList texts{line.label, line.remark, line.result, line.formula};
    QTreeWidgetItem* item = nullptr;
    // Rows are matched by cell label: a cell audited again, say B3 after a pause, gets its new row
    // where the old one stood.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->text(0) == line.label) {
            delete m_pList->takeTopLevelItem(i);
            item = new QTreeWidgetItem(texts);
            m_pList->insertTopLevelItem(i, item);
            break;
        }
    if (!item) {
        item = new QTreeWidgetItem(texts);
        m_pList->addTopLevelItem(item);
    }
    // The remark (with the compared values), a result with its reason ("无法审核：…") and the
    // rule are often wider than their columns.
    item->setToolTip(1, line.remark);
    item->setToolTip(2, line.result);
    item->setToolTip(3, line.formula);
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
    // Run calls this between cells without returning to the event loop, so the row is painted at
    // once.
    repaint();
}

void CBbAuditDlg::UpdateButtons()
{
    const bool remain = m_run->AreasRemain();
    if (remain)
        m_pOk->setText(m_run->AtStart() ? QStringLiteral("&B.开始") : QStringLiteral("&C.继续"));
    else
        m_pOk->setText(QStringLiteral("&S.确认"));
    m_pNext->setEnabled(remain);
}

void CBbAuditDlg::OnOK()
{
    // The same button closes the dialog only when no cells remain; until then it runs the audit.
    if (!m_run->AreasRemain()) {
        CVkDlg::OnOK();
        return;
    }
    m_run->Run([this] { ShowLine(); });
    UpdateButtons();
}

void CBbAuditDlg::OnNext()
{
    // A run paused on a faulty formula stands on that cell and would try it again; this moves past
    // it.
    m_run->Next();
    ShowLine();
    UpdateButtons();
}

void CBbAuditDlg::OnPauseOnError()
{
    m_run->m_bPauseOnError = m_pPause->isChecked();
}
