#include "admin/VkYearEndDlg.h"

#include "admin/VkFileSwap.h"
#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetFileHold.h"
#include "ui/VkListCommands.h"
#include "ui/VkWaitBox.h"

#include <QCoreApplication>
#include <QDir>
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

QString CVkYearEndDlg::FindSourceFile(bool* told) const
{
    if (told)
        *told = false;
    const int year = m_yearFile.m_nYear;
    const QString extension = m_yearFile.GetExtension();
    for (int back = 1; back <= 10; ++back) {
        const QString path = m_yearFile.GetFolder() + u'/' + QString::number(year - back) + u'.' + extension;
        if (!QFileInfo(path).isFile())
            continue;
        for (;;) {
            CVkYearFile probe;
            if (probe.Open(path, QStringLiteral("101"), 0, extension) == 1) {
                probe.Close();
                return path;
            }
            const int code = probe.GetLastCode();
            // The nearest earlier year is that year's file whatever stops it (another operator
            // holds it, it cannot be read, its inner year is another): an older year in its place
            // would carry stale figures, so it is told, never passed over.
            if (code == -14) {
                if (probe.AskRetryBusy(QStringLiteral("年末转账")))
                    continue;
            } else {
                QString reason = probe.GetOpenErrorText(code);
                if (reason.isEmpty())
                    reason = QStringLiteral("无法打开此文件！");
                VkMessageBox(CannotOpenSourceText(path, reason), MB_KIND_UNUSABLE_FILE);
            }
            if (told)
                *told = true;
            return QString();
        }
    }
    return QString();
}

QString CVkYearEndDlg::CannotOpenSourceText(const QString& path, const QString& reason)
{
    return QStringLiteral("无法打开年度数据文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”，无法结转！\n") +
           reason;
}

bool CVkYearEndDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pUnit->setText(m_yearFile.GetUnitName());
    m_pTargetYear->setText(QString::number(m_yearFile.GetYear()));
    bool told = false;
    m_strSourcePath = FindSourceFile(&told);
    if (!m_strSourcePath.isEmpty()) {
        // The earlier year is only read: nothing a carry-forward does may change it.
        try {
            if (!RunRetryingBusyFile([this] { m_source.Open(m_strSourcePath, true); }, this))
                told = true;
        } catch (const JetError& error) {
            VkMessageBox(CannotOpenSourceText(m_strSourcePath, DatabaseErrorText(error)), MB_KIND_UNUSABLE_FILE);
            told = true;
        }
        if (told) {
            m_source.Close();
            m_strSourcePath.clear();
        }
    }
    if (m_strSourcePath.isEmpty()) {
        if (!told)
            VkMessageBox(QStringLiteral("无最近十年内的年度数据文件，无法结转！"), MB_ICONERROR);
        EndDialog(IDCANCEL);
        return false;
    }
    m_pSourceYear->setText(QFileInfo(m_strSourcePath).fileName().left(4));
    m_pList->InsertColumns({QStringLiteral("结转项目")}, {400});
    m_pList->Initialize();
    m_pProgress->hide();
    FillItems();
    m_pList->setFocus();
    return false;
}

bool CVkYearEndDlg::HoldsRows(JetDb& db, const QString& tables)
{
    for (const QString& table : tables.split(u' ', Qt::SkipEmptyParts)) {
        try {
            JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Count(*) From ") + table);
            if (!rs.isEOF() && rs.getLong(0) > 0)
                return true;
        } catch (const JetError& error) {
            // A file another operator holds is no empty table: it goes on to the command that
            // opened the dialog, which offers 重试.
            PassOnBusyFile(error);
            // A table the year file lacks holds nothing.
        }
    }
    return false;
}

bool CVkYearEndDlg::IsItemEmpty(const QString& tables)
{
    return !HoldsRows(m_yearFile.m_database, tables);
}

int CVkYearEndDlg::FindItemRow(int module, int number) const
{
    for (int row = 0; row < m_numbers.size(); ++row) {
        const int each = m_numbers[row];
        // A shared item (100 and above) is listed once, under whichever module offered it first.
        if (number >= 100 ? each % 1000 == number : each == module * 1000 + number)
            return row;
    }
    return -1;
}

int CVkYearEndDlg::MissingPrerequisite(int row, const QList<int>& chosen, const QSet<int>& notCarried)
{
    CVkAppServices* services = GetAppServices();
    if (!services)
        return -1;
    const int number = m_numbers.value(row);
    for (int prerequisite : services->GetCarryForwardPrerequisites(number / 1000, number % 1000)) {
        const int needed = FindItemRow(number / 1000, prerequisite);
        if (needed < 0)
            continue;
        // A file another operator holds has been waited for once already: it is told at once
        // (PassOnBusyFile), never waited for again by the item itself.
        if (chosen.contains(needed)) {
            // An item the earlier year holds nothing of stands in nobody's way, carried or not.
            if (notCarried.contains(needed)) {
                try {
                    if (!HoldsRows(m_source, m_tables.value(needed)))
                        continue;
                } catch (const JetError& error) {
                    PassOnBusyFile(error);
                }
                return needed;
            }
            continue;
        }
        // Not chosen this time: carried before when the new year holds its rows, or nothing to
        // carry. Another error stops the item itself, with its own reason.
        try {
            if (!HoldsRows(m_yearFile.m_database, m_tables.value(needed)) && HoldsRows(m_source, m_tables.value(needed)))
                return needed;
        } catch (const JetError& error) {
            PassOnBusyFile(error);
        }
    }
    return -1;
}

void CVkYearEndDlg::FillItems()
{
    CVkAppServices* services = GetAppServices();
    if (!services)
        return;
    // Everything is read before the list is touched: a file another operator holds, given up
    // on, leaves the list as it was, so the year-end can still be run again from it.
    QList<int> itemNumbers;
    QStringList itemNames, itemTables;
    QList<int> icons;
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
            itemNumbers << module * 1000 + numbers[i];
            itemNames << names.value(i);
            itemTables << tables.value(i);
            icons << (IsItemEmpty(tables.value(i)) ? 0 : 1);
        }
    }
    m_pList->DeleteAllItems();
    m_numbers = itemNumbers;
    m_names = itemNames;
    m_tables = itemTables;
    for (int i = 0; i < m_names.size(); ++i)
        m_pList->AddRow({m_names[i]}, icons[i]);
}

void CVkYearEndDlg::timerEvent(QTimerEvent* event)
{
    // Id 0 is the tick the row copier sends per row; the bar counts items, not rows.
    if (event->timerId() == 0)
        return;
    CVkPosDlg::timerEvent(event);
}

void CVkYearEndDlg::OnOK()
{
    const QList<int> rows = m_pList->GetSelectedItems();
    if (rows.isEmpty()) {
        VkMessageBox(QStringLiteral("未选择结转项目！"), MB_KIND_REFUSED, QString(), this);
        return;
    }
    CVkAppServices* services = GetAppServices();
    if (!services)
        return;
    QWidget* carry = GetDlgItem(IDOK);
    QStringList done, failed, partly, notices;
    // The items replace tables of the new year: nobody may work in it meanwhile, typing
    // vouchers against subjects and balances that change under him. It is this program's alone
    // for the whole 结转, as for a compaction: another operator in it is waited for once and
    // then named, and 取消 carries nothing.
    JetFileHold hold;
    QString why;
    {
        FailureReasonScope reason(QStringLiteral("年末转账"));
        const QString refused = HoldForWorkRetrying(hold, m_yearFile.m_database.GetName(), this);
        why = refused.isEmpty() ? reason.reason() : refused;
    }
    if (!hold.IsHeld()) {
        QStringList names;
        for (int row : rows)
            names << m_names.value(row);
        VkMessageBox(NotDoneText(QStringLiteral("年末转账没有进行"), why) + QStringLiteral("\n以下项目都没有结转，其数据保持原样：\n")
                         + names.join(QStringLiteral("、")) + QStringLiteral("。"),
                     MB_KIND_NOT_DONE, QString(), this);
        return;
    }
    {
        CVkWaitBox wait;
        carry->setEnabled(false);
        m_pArrow->hide();
        m_pProgress->setRange(0, int(rows.size()));
        m_pProgress->setValue(0);
        m_pProgress->show();
        const QList<int> numbers = m_numbers;
        const QStringList names = m_names;
        const QStringList tables = m_tables;
        QSet<int> notCarried;
        // Every item reads the earlier year and writes the new one: once the operator has given
        // up on a file another operator holds, the items left are listed with that reason at
        // once, so that one 结转 waits once however many items were chosen.
        QString givenUp;
        for (int row : rows) {
            const int number = numbers.value(row);
            const QString name = names.value(row);
            if (!givenUp.isEmpty()) {
                failed << name + QStringLiteral("：") + givenUp;
                notCarried.insert(row);
                m_pProgress->setValue(m_pProgress->value() + 1);
                continue;
            }
            m_pCurrent->setText(name);
            FailureReasonScope reason(QStringLiteral("结转“") + name + QStringLiteral("”"));
            // An item whose rows refer to another's is not carried without that one: balances
            // without their subjects would all be passed over, and still count as carried.
            int missing = -1;
            bool checked = false;
            try {
                checked = RunRetryingBusyFile([&] { missing = MissingPrerequisite(row, rows, notCarried); }, this);
            } catch (const JetError& error) {
                VkDatabaseErrorBox(error, this);
            }
            if (!checked) {
                failed << (reason.reason().isEmpty() ? name : name + QStringLiteral("：") + reason.reason());
                notCarried.insert(row);
            } else if (missing >= 0) {
                failed << name + QStringLiteral("：需先结转“") + names.value(missing) + QStringLiteral("”");
                notCarried.insert(row);
            } else {
                CarryForwardReport report;
                if (services->CarryForwardTable(number / 1000, number % 1000, tables.value(row), m_source,
                                                m_yearFile.m_database, m_pCurrent)) {
                    for (const QString& notice : report.notices())
                        notices << name + QStringLiteral("：") + notice;
                    if (report.leftOut().isEmpty())
                        done << name;
                    else
                        partly << name + QStringLiteral("（部分结转，未结转：")
                                      + ListedForMessage(report.leftOut(), QStringLiteral("项")) + QStringLiteral("）");
                } else {
                    const QString why = !report.declined().isEmpty() ? report.declined() : reason.reason();
                    failed << (why.isEmpty() ? name : name + QStringLiteral("：") + why);
                    notCarried.insert(row);
                }
            }
            // A disk that failed fails every item after it too: they are listed with its reason,
            // never run into it (and asked about) one by one.
            if (reason.gaveUpOnBusyFile() || reason.diskFailed())
                givenUp = reason.reason();
            m_pProgress->setValue(m_pProgress->value() + 1);
            QCoreApplication::processEvents();
        }
        // The items are carried by now: a file another operator holds while the list is read
        // again is asked about here, so that 重试 reads the list, never carries again. With
        // nothing carried the icons stand as they were, and a file the operator just gave up
        // on is not waited for again.
        if ((!done.isEmpty() || !partly.isEmpty()) && givenUp.isEmpty())
            RunRetryingBusyFile([this] { FillItems(); }, this);
        m_pCurrent->clear();
        m_pProgress->hide();
        m_pArrow->show();
    }
    // The log tells only of what was carried, an item carried in part as such.
    if (!done.isEmpty() || !partly.isEmpty()) {
        QString note = QStringLiteral("转账：") + m_pSourceYear->text() + QStringLiteral("到") + m_pTargetYear->text();
        if (!failed.isEmpty() || !partly.isEmpty())
            note += QStringLiteral("（") + (done + partly).join(QStringLiteral("、")) + QStringLiteral("）");
        // What was carried stays carried, and is told, whatever becomes of its log line (a
        // disk failing under the log file beside the year).
        try {
            CVkLogDb(6, note);
        } catch (const JetError& error) {
            notices << QStringLiteral("操作日志未能记下此次结转：") + DatabaseErrorText(error);
        }
    }
    // "结转完毕！" only over items carried whole with nothing to heed (openings in balance,
    // every line of the earlier year carried).
    if (failed.isEmpty() && partly.isEmpty() && notices.isEmpty()) {
        VkMessageBox(QStringLiteral("结转完毕！"), MB_ICONINFORMATION, QString(), this);
    } else {
        // Each line a sentence, as every line the program words.
        const auto lines = [](QStringList list) {
            for (QString& line : list)
                line = AsSentence(line);
            return list.join(u'\n');
        };
        QStringList text;
        if (!partly.isEmpty())
            text << QStringLiteral("以下项目只结转了一部分：\n") + lines(partly);
        if (!failed.isEmpty())
            text << QStringLiteral("以下项目未能结转，其数据保持原样：\n") + lines(failed);
        if (!notices.isEmpty())
            text << (text.isEmpty() ? QStringLiteral("所选项目已结转，请注意：\n") : QStringLiteral("请注意：\n"))
                        + lines(notices);
        VkMessageBox(text.join(QStringLiteral("\n\n")), failed.isEmpty() ? MB_KIND_DONE_EXCEPT : MB_KIND_FAILED);
    }
    carry->setEnabled(true);
}
