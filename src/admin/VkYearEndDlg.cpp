#include "admin/VkYearEndDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "ui/VkListCommands.h"
#include "ui/VkWaitBox.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kEmptyIcon = 612;
constexpr int kFilledIcon = 613;

} // namespace

// ---------------------------------------------------------------- CVkYearEndList

CVkYearEndList::CVkYearEndList(CVkYearEndDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog) {}

void CVkYearEndList::OnPrepareContextMenu(QMenu* popup)
{
    static const int removed[] = {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste};
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        if (command == VkCmd::Open) {
            action->setText(QStringLiteral("结转"));
        } else if (std::find(std::begin(removed), std::end(removed), command) != std::end(removed)) {
            popup->removeAction(action);
            delete action;
        }
    }
}

bool CVkYearEndList::IsCommandAllowed(int command)
{
    if (command == VkCmd::Open)
        return GetSelectedCount() > 0;
    return true;
}

void CVkYearEndList::CollectIcons(QList<int>& iconIds)
{
    iconIds << kEmptyIcon << kFilledIcon;
}

void CVkYearEndList::OnOpen()
{
    m_pDialog->SendCommand(IDOK);
}

// ---------------------------------------------------------------- CVkYearEndDlg

CVkYearEndDlg::CVkYearEndDlg(CVkYearFile& yearFile, QWidget* parent)
    : CVkPosDlg(809, parent), m_yearFile(yearFile)
{
    m_bEnterMovesFocus = false;
    setWindowTitle(QStringLiteral("年末转账"));
    m_pUnit = new QLabel(this);
    SetControlId(m_pUnit, 1089);
    m_pList = new CVkYearEndList(this);
    SetControlId(m_pList, 1026);
    m_pCurrent = new QLabel(this);
    SetControlId(m_pCurrent, 1092);
    m_pSourceYear = new QLabel(this);
    SetControlId(m_pSourceYear, 1090);
    m_pProgress = new QProgressBar(this);
    SetControlId(m_pProgress, 1101);
    m_pProgress->setTextVisible(false);
    m_pArrow = new QLabel(QStringLiteral("==========>>"), this);
    SetControlId(m_pArrow, 1062);
    m_pTargetYear = new QLabel(this);
    SetControlId(m_pTargetYear, 1091);
    QPushButton* carry = MakeButton(IDOK, QStringLiteral("结转(&S)"));
    carry->setDefault(true);
    QPushButton* close = MakeButton(IDCANCEL, QStringLiteral("关闭(&X)"));

    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("账   套:"), this));
    unitRow->addWidget(m_pUnit, 1);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(m_pSourceYear);
    yearRow->addWidget(m_pProgress, 1);
    yearRow->addWidget(m_pArrow, 1, Qt::AlignCenter);
    yearRow->addWidget(m_pTargetYear);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(carry);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(unitRow);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pCurrent);
    layout->addLayout(yearRow);
    layout->addLayout(buttons);
}

CVkYearEndDlg::~CVkYearEndDlg()
{
    if (m_source.IsOpen())
        m_source.Close();
}

QString CVkYearEndDlg::FindSourceFile() const
{
    const int year = m_yearFile.m_nYear;
    const QString extension = m_yearFile.GetExtension();
    for (int back = 1; back <= 10; ++back) {
        const QString path = m_yearFile.GetFolder() + u'/' + QString::number(year - back) + u'.' + extension;
        if (!QFileInfo(path).isFile())
            continue;
        CVkYearFile probe;
        if (probe.Open(path, QStringLiteral("101"), 0, extension) == 1) {
            probe.Close();
            return path;
        }
    }
    return QString();
}

bool CVkYearEndDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pUnit->setText(m_yearFile.GetUnitName());
    m_pTargetYear->setText(QString::number(m_yearFile.GetYear()));
    m_strSourcePath = FindSourceFile();
    if (!m_strSourcePath.isEmpty()) {
        // The earlier year is only read: nothing a carry-forward does may change it.
        try {
            m_source.Open(m_strSourcePath, true);
        } catch (const JetError&) {
            m_strSourcePath.clear();
        }
    }
    if (m_strSourcePath.isEmpty()) {
        VkMessageBox(QStringLiteral("无最近十年内的年度数据文件，无法结转!"), MB_ICONERROR);
        EndDialog(IDCANCEL);
        return false;
    }
    m_pSourceYear->setText(QFileInfo(m_strSourcePath).fileName().left(4));
    m_pList->InsertColumns({QStringLiteral("结转项目")}, {400});
    m_pList->Initialize();
    m_pProgress->setRange(1, 100);
    m_pProgress->setValue(1);
    m_pProgress->hide();
    FillItems();
    m_pList->setFocus();
    return false;
}

bool CVkYearEndDlg::IsItemEmpty(const QString& tables)
{
    JetDb& db = m_yearFile.m_database;
    for (const QString& table : tables.split(u' ', Qt::SkipEmptyParts)) {
        try {
            JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Count(*) From ") + table);
            if (!rs.isEOF() && rs.getLong(0) > 0)
                return false;
        } catch (const JetError& error) {
            // A file another operator holds is no empty table: it goes on to the command that
            // opened the dialog, which offers 重试.
            PassOnBusyFile(error);
            // A table the year file lacks holds nothing.
        }
    }
    return true;
}

void CVkYearEndDlg::FillItems()
{
    m_pList->DeleteAllItems();
    m_numbers.clear();
    m_names.clear();
    m_tables.clear();
    CVkAppServices* services = GetAppServices();
    if (!services)
        return;
    QStringList labels;
    QList<int> modules;
    services->GetModuleTabs(labels, modules);
    QString seen = QStringLiteral(" ");
    for (int module : std::as_const(modules)) {
        QList<int> numbers;
        QStringList names, tables;
        services->GetCarryForwardTables(module, numbers, names, tables);
        for (int i = 0; i < numbers.size(); ++i) {
            if (numbers[i] >= 100) {
                const QString mark = QStringLiteral(" %1 ").arg(numbers[i] % 100);
                if (seen.contains(mark))
                    continue;
                seen += mark.mid(1);
            }
            const QString itemTables = tables.value(i);
            m_numbers << module * 1000 + numbers[i];
            m_names << names.value(i);
            m_tables << itemTables;
            m_pList->AddRow({names.value(i)}, IsItemEmpty(itemTables) ? 0 : 1);
        }
    }
}

void CVkYearEndDlg::StepProgress()
{
    int next = m_pProgress->value() + 3;
    if (next > m_pProgress->maximum())
        next = m_pProgress->minimum();
    m_pProgress->setValue(next);
}

void CVkYearEndDlg::timerEvent(QTimerEvent* event)
{
    // Id 0 is the tick the row copier sends while it works.
    if (event->timerId() == m_nTimer || event->timerId() == 0) {
        if (m_pProgress->isVisible())
            StepProgress();
        return;
    }
    CVkPosDlg::timerEvent(event);
}

void CVkYearEndDlg::OnOK()
{
    const QList<int> rows = m_pList->GetSelectedItems();
    if (rows.isEmpty()) {
        VkMessageBox(QStringLiteral("未选择结转项目！"));
        return;
    }
    CVkAppServices* services = GetAppServices();
    if (!services)
        return;
    QWidget* carry = GetDlgItem(IDOK);
    QStringList done, failed;
    {
        CVkWaitBox wait;
        carry->setEnabled(false);
        m_pArrow->hide();
        m_pProgress->show();
        m_nTimer = startTimer(10);
        const QList<int> numbers = m_numbers;
        const QStringList names = m_names;
        const QStringList tables = m_tables;
        for (int row : rows) {
            const int number = numbers.value(row);
            const bool ok = services->CarryForwardTable(number / 1000, number % 1000, tables.value(row), m_source,
                                                        m_yearFile.m_database, m_pCurrent);
            (ok ? done : failed) << names.value(row);
        }
        // The items are carried by now: a file another operator holds while the list is read
        // again is asked about here, so that 重试 reads the list, never carries again.
        RunRetryingBusyFile([this] { FillItems(); }, this);
        m_pCurrent->clear();
        killTimer(m_nTimer);
        m_nTimer = 0;
        m_pProgress->hide();
        m_pArrow->show();
    }
    // The log tells only of what was carried.
    if (!done.isEmpty()) {
        QString note = QStringLiteral("转账：") + m_pSourceYear->text() + QStringLiteral("到") + m_pTargetYear->text();
        if (!failed.isEmpty())
            note += QStringLiteral("（") + done.join(QStringLiteral("、")) + QStringLiteral("）");
        CVkLogDb(6, note);
    }
    if (failed.isEmpty())
        VkMessageBox(QStringLiteral("结转完毕！"));
    else
        VkMessageBox(QStringLiteral("以下项目未能结转，其数据保持原样：\n") + failed.join(u'\n'), MB_ICONERROR);
    carry->setEnabled(true);
}
