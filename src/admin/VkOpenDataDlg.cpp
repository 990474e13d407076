/*
 * Runs the login over account sets as a chain of narrowing choices: the root folder gives the
 * years, the year gives the account sets, the chosen set gives the operators, and the operator is
 * asked for a password. The filling steps call one another in that order, so a change at one level
 * refreshes the levels below it. m_bFilling keeps the list's selection signal from starting the
 * operator step while rows are being replaced. Files are opened briefly to be listed and closed
 * again; m_yearFile is opened for the login itself when OK validates the choice.
 */
#include "admin/VkOpenDataDlg.h"

#include "admin/VkLoginCheck.h"
#include "admin/VkNewAccountSetDlg.h"
#include "admin/VkNewYearFileDlg.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"
#include "ui/VkEdit.h"
#include "ui/VkFolderDlg.h"
#include "ui/VkWaitBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QLabel* MakeLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// ---------------------------------------------------------------- CVkOpenDataList

CVkOpenDataList::CVkOpenDataList(CVkOpenDataDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog) {}

void CVkOpenDataList::OnPrepareContextMenu(QMenu* popup)
{
    // Only open stays of the row commands: the list shows files, it does not edit them.
    static const int removed[] = {VkCmd::New,  VkCmd::Modify, VkCmd::Delete,   VkCmd::Cut,
                                  VkCmd::Copy, VkCmd::Paste,  VkCmd::SelectAll};
    // actions() returns a copy of the list, so taking actions out of the popup does not disturb
    // the loop.
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && std::find(std::begin(removed), std::end(removed), action->data().toInt())
                                          != std::end(removed))
            popup->removeAction(action);
}

bool CVkOpenDataList::IsCommandAllowed(int command)
{
    if (command == VkCmd::Open)
        return GetSelectedCount() == 1;
    return true;
}

void CVkOpenDataList::CollectIcons(QList<int>& iconIds)
{
    iconIds << 608;
}

void CVkOpenDataList::OnOpen()
{
    // Goes through the dialog's OK, so opening from the list passes the same checks in
    // ValidateInput as the button.
    if (IsCommandEnabled(VkCmd::Open))
        m_pDialog->SendCommand(IDOK);
}

bool CVkOpenDataList::OnKeyPress(QKeyEvent* event)
{
    // Enter counts as handled even when OnOpen finds the command disabled, so the base class does
    // not see it in either case.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOpen();
        return true;
    }
    return CVkListCtrl::OnKeyPress(event);
}

// ---------------------------------------------------------------- CVkOpenDataDlg

CVkOpenDataDlg::CVkOpenDataDlg(const QString& operatorNo, const QString& path, const QString& rootDir,
                               QWidget* parent)
    : CVkDlg(815, parent), m_strOperatorNo(operatorNo), m_strPath(path)
{
    setWindowTitle(QStringLiteral("打开Zelquin数据文件"));
    m_yearFile.SetPathAndOperator(path, operatorNo);
    m_yearFile.m_strRootDir = rootDir;

    m_pRoot = new QLineEdit(this);
    SetControlId(m_pRoot, 1052);
    m_pRoot->setReadOnly(true);
    m_pYear = new QComboBox(this);
    SetControlId(m_pYear, 1054);
    m_pList = new CVkOpenDataList(this);
    SetControlId(m_pList, 1050);
    m_pList->setMinimumSize(560, 200);
    m_pOperator = new QComboBox(this);
    SetControlId(m_pOperator, 1051);
    m_pOperator->setMinimumWidth(140);
    m_pPassword = new CVkEdit(this);
    SetControlId(m_pPassword, 1049);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // The box itself carries only the mnemonic; its caption is the two stacked labels beside it,
    // which have the box as their buddy.
    m_pFileMode = new QCheckBox(QStringLiteral("&G"), this);
    SetControlId(m_pFileMode, 1053);
    m_pClock = new QLabel(this);
    SetControlId(m_pClock, 1055);
    m_pClock->setAlignment(Qt::AlignCenter);
    m_pClock->setMinimumWidth(220);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel(QStringLiteral("账套组位置:"), m_pRoot, this), 0, 0);
    grid->addWidget(m_pRoot, 0, 1, 1, 3);
    grid->addWidget(MakeButton(1303, QStringLiteral("&B.浏览")), 0, 4);
    grid->addWidget(MakeLabel(QStringLiteral("&Y.年度:"), m_pYear, this), 1, 0);
    grid->addWidget(m_pYear, 1, 1);
    grid->addWidget(m_pClock, 1, 2, 1, 3);
    grid->addWidget(m_pList, 2, 0, 1, 5);
    grid->addWidget(MakeLabel(QStringLiteral("&C.操作员:"), m_pOperator, this), 3, 0);
    grid->addWidget(m_pOperator, 3, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&K.口令:"), m_pPassword, this), 3, 2, Qt::AlignRight);
    grid->addWidget(m_pPassword, 3, 3, 1, 2);
    grid->setColumnStretch(3, 1);

    auto* modeLabels = new QVBoxLayout;
    modeLabels->setSpacing(0);
    modeLabels->addWidget(MakeLabel(QStringLiteral("下次用文件"), m_pFileMode, this));
    modeLabels->addWidget(MakeLabel(QStringLiteral("对话框打开"), m_pFileMode, this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pFileMode);
    buttons->addLayout(modeLabels);
    buttons->addStretch();
    buttons->addWidget(MakeButton(1141, QStringLiteral("&F.搜索")));
    buttons->addWidget(MakeButton(1075, QStringLiteral("&N.新建")));
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&O.打开"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Tab and Enter go down the form to 打开 after the password, as the login is done; the
    // check box and the other buttons of the bottom row follow.
    QWidget* order[] = {m_pRoot,     GetDlgItem(1303), m_pYear, m_pList,          m_pOperator,     m_pPassword,
                        ok,          GetDlgItem(IDCANCEL), m_pFileMode, GetDlgItem(1141), GetDlgItem(1075)};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(1000);
    connect(m_pTimer, &QTimer::timeout, this, &CVkOpenDataDlg::OnClock);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so the filling
    // methods can set both combo boxes without running these handlers.
    connect(m_pYear, &QComboBox::activated, this, &CVkOpenDataDlg::OnYearChosen);
    connect(m_pOperator, &QComboBox::activated, this, &CVkOpenDataDlg::OnOperatorChosen);
}

CVkOpenDataDlg::~CVkOpenDataDlg()
{
    // ValidateInput leaves m_yearFile open after a successful login so that the caller can still
    // read it; the file is closed here at the latest.
    m_pTimer->stop();
    m_yearFile.Close();
}

QString CVkOpenDataDlg::FormatClock(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Numbers are padded with blanks, not zeros, to keep the text from jumping each second:
    // 9:07:02 on 5 March 2024 gives "2024年 3月 5日   9时 7分 2秒".
    return QString::asprintf("%4d", d.year()) + QStringLiteral("年") + QString::asprintf("%2d", d.month())
           + QStringLiteral("月") + QString::asprintf("%2d", d.day()) + QStringLiteral("日  ")
           + QString::asprintf("%2d", t.hour()) + QStringLiteral("时") + QString::asprintf("%2d", t.minute())
           + QStringLiteral("分") + QString::asprintf("%2d", t.second()) + QStringLiteral("秒");
}

bool CVkOpenDataDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pPassword->SetInputType(PasswordInputType(), 10);
    m_pPassword->setMaxLength(10);
    m_pTimer->start();
    // The first timeout comes a second after the start; this call keeps the clock from being blank
    // until then.
    OnClock();

    m_strPassword.clear();
    // The file is opened only to learn its year. If that fails the year stays empty, and FillYears
    // then starts from the current one.
    if (m_yearFile.Open(m_strPath, m_strOperatorNo, 0, GetAppDataFileExtension())) {
        m_strYear = QString::number(m_yearFile.GetYear());
        m_yearFile.Close();
    } else {
        m_strYear.clear();
    }
    // Read back from the year file object, not from the constructor's arguments, so the dialog
    // goes on with what the object holds after the attempt to open.
    m_strRoot = m_yearFile.m_strRootDir;
    m_strPath = m_yearFile.GetPathName();
    m_strOperatorNo = m_yearFile.GetOperatorNo();

    m_pList->SetSingleSelection(true);
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->Initialize();
    m_pList->SetViewMode(m_nListStyle);
    m_pList->InsertColumns({QStringLiteral("账套名"), QStringLiteral("主管"), QStringLiteral("文件名")}, {130, 65, 400});
    connect(m_pList->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While rows are being replaced the selection is in flux; FillAccountSets starts the
        // operator step itself once the list is complete.
        if (!m_bFilling)
            FillOperators();
    });
    // Must come before RefillYears: it writes the emptied password into its field, while the
    // filling clears that field again and may move the focus to it.
    UpdateData(false);
    RefillYears();
    // With an operator chosen the password is what the operator types first; the filling gave
    // it the focus, which the first control in Tab order would otherwise take.
    return m_pOperator->currentIndex() < 0;
}

bool CVkOpenDataDlg::DoDataExchange(bool saveAndValidate)
{
    // The check box is written below but not read back here; ValidateInput takes its state over.
    if (saveAndValidate) {
        m_strPassword = m_pPassword->text();
        m_strRoot = m_pRoot->text();
    } else {
        m_pPassword->setText(m_strPassword);
        m_pRoot->setText(m_strRoot);
        m_pFileMode->setChecked(m_yearFile.m_nDialogMode != 0);
    }
    return true;
}

void CVkOpenDataDlg::OnClock()
{
    m_pClock->setText(FormatClock(QDateTime::currentDateTime()));
}

void CVkOpenDataDlg::RefillYears()
{
    // The wait box lasts to the end of the method, that is, through the whole chain of filling
    // steps.
    CVkWaitBox wait;
    FillYears();
}

void CVkOpenDataDlg::FillYears()
{
    m_pYear->clear();
    int first = 0;
    int last = 0;
    // Without a year file the combo box stays empty, which FillAccountSets recognises by the index
    // -1; it then empties the account sets and, through FillOperators, the operators.
    if (!ScanYearRange(m_strRoot, GetAppDataFileExtension(), first, last)) {
        m_strYear.clear();
        FillAccountSets();
        return;
    }
    // With no year wanted the current one is tried, and the comparison below moves it into the
    // range: for files from 2019 to 2022, 2025 becomes 2022 and 2010 becomes 2019.
    if (m_strYear.isEmpty())
        m_strYear = QString::number(QDate::currentDate().year());
    // The range is offered without gaps, so a year may be listed that has no file; choosing it
    // gives an empty account-set list.
    for (int year = first; year <= last; ++year)
        m_pYear->addItem(QString::number(year));
    // Byte-wise text comparison, as the years are texts here.
    if (m_strYear > QString::number(last))
        m_strYear = QString::number(last);
    else if (m_strYear < QString::number(first))
        m_strYear = QString::number(first);
    // The combo box selected its first entry by itself when it was filled; this moves the
    // selection to the wanted year.
    for (int i = 0; i < m_pYear->count(); ++i)
        if (m_pYear->itemText(i).startsWith(m_strYear)) {
            m_pYear->setCurrentIndex(i);
            break;
        }
    FillAccountSets();
}

void CVkOpenDataDlg::FillAccountSets()
{
    // Deleting a selected row changes the selection, which would read the operators of a list
    // about to be replaced.
    m_bFilling = true;
    m_pList->DeleteAllItems();
    m_bFilling = false;
    if (m_pYear->currentIndex() < 0) {
        FillOperators();
        return;
    }
    // From here on m_strYear equals the year shown, which OnYearChosen relies on to recognise a
    // real change.
    m_strYear = m_pYear->currentText();
    const QString ext = GetAppDataFileExtension();
    m_bFilling = true;
    for (const QString& file : FindYearFiles(m_strRoot, m_strYear.toInt(), ext)) {
        CVkYearFile probe;
        // A file that cannot be opened is left out without a message, so one bad file does not
        // keep the others from being listed.
        if (!probe.Open(file, QStringLiteral("101"), 0, ext))
            continue;
        m_pList->AddRow({probe.GetUnitName(), probe.GetKJ(), probe.GetPathName()}, 0);
        probe.Close();
    }
    // The row of the file used last is preferred, compared without regard to case. After OnNew
    // m_strPath holds a folder, so no row matches and the first one is taken.
    int chosen = -1;
    for (int row = 0; row < m_pList->GetItemCount(); ++row)
        if (m_pList->GetItemText(row, 2).compare(m_strPath, Qt::CaseInsensitive) == 0) {
            chosen = row;
            break;
        }
    if (chosen < 0 && m_pList->GetItemCount() > 0)
        chosen = 0;
    // Has to be lowered before SelectOnly, or the selection change would be ignored and the
    // operator list would stay as it was.
    m_bFilling = false;
    if (chosen >= 0)
        m_pList->SelectOnly(chosen);  // fills the operators through the selection change
    else
        FillOperators();
}

void CVkOpenDataDlg::FillOperators()
{
    // Cleared before the first return, so a password typed for one account set does not carry over
    // to another.
    m_strPassword.clear();
    m_pPassword->clear();
    m_pOperator->clear();
    const int row = GetFirstSelectedItem(*m_pList);
    if (row < 0)
        return;
    CVkYearFile probe;
    m_bOperatorsBusy = false;
    if (!probe.Open(m_pList->GetItemText(row, 2), QStringLiteral("101"), 0, GetAppDataFileExtension())) {
        // Only the code -14 marks the file as busy, which lets ValidateInput offer to read it
        // again; after another failure to open, the operator list just stays empty.
        m_bOperatorsBusy = probe.GetLastCode() == -14;
        return;
    }
    // An empty list would read as a file without operators: a busy file is told and may be
    // read again (取消 leaves it to 确定 to ask again), any other failure is named.
    CVkOprArray oprs;
    try {
        if (!RunRetryingBusyFile([&] {
                // A repeated attempt starts from an empty array, so nothing read by a broken-off
                // one is left in it.
                oprs.clear();
                LoadOperators(oprs, probe.m_database, 1);
            }, this)) {
            // A false result means that the user gave up on the busy file; a partly read list is
            // dropped, not shown as if it were complete.
            oprs.clear();
            m_bOperatorsBusy = true;
        }
    } catch (const JetError& error) {
        oprs.clear();
        VkMessageBox(QStringLiteral("读取操作员失败！\n") + DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    probe.Close();
    // Number, blank, name: the number comes first so that it can be matched with startsWith below
    // and cut off at the blank in ValidateInput.
    for (const CVkOpr& opr : oprs)
        m_pOperator->addItem(opr.m_strNo + u' ' + opr.m_strName);
    int selected = -1;
    if (!m_strOperatorNo.isEmpty())
        for (int i = 0; i < m_pOperator->count(); ++i)
            if (m_pOperator->itemText(i).startsWith(m_strOperatorNo)) {
                selected = i;
                break;
            }
    // If the wanted operator is not found, the second entry is proposed. With a single entry the
    // index stays -1 and the user has to choose.
    if (selected < 0 && m_pOperator->count() >= 2)
        selected = 1;
    // Needed for -1 as well: the combo box selected its first entry by itself while it was filled.
    m_pOperator->setCurrentIndex(selected);
    if (selected >= 0)
        m_pPassword->setFocus();
}

void CVkOpenDataDlg::OnYearChosen()
{
    // activated also comes when the same year is picked again; the files are then not read anew
    // and the typed password stays.
    if (m_pYear->currentText() == m_strYear)
        return;
    CVkWaitBox wait;
    FillAccountSets();
}

void CVkOpenDataDlg::OnOperatorChosen()
{
    m_pPassword->setFocus();
    // m_strOperatorNo is the number the dialog was last given, not the previous choice. The
    // password is kept only for an entry beginning with it; an empty number matches any entry.
    if (m_pOperator->currentIndex() < 0 || !m_pOperator->currentText().startsWith(m_strOperatorNo)) {
        m_strPassword.clear();
        m_pPassword->clear();
    }
}

void CVkOpenDataDlg::OnBrowse()
{
    CVkFolderDlg folder(m_strRoot, this);
    if (folder.DoModal() != IDOK || folder.GetFolder() == m_strRoot)
        return;
    m_strRoot = folder.GetFolder();
    m_pRoot->setText(m_strRoot);
    // The year of the old folder says nothing about the new one, so the search starts again from
    // the current year.
    m_strYear.clear();
    RefillYears();
}

void CVkOpenDataDlg::OnNew()
{
    CVkNewYearFileDlg dialog(this);
    dialog.DoModal();
    // The result of DoModal is of no use here because that dialog stays open after creating a file
    // and is then simply closed; a year in m_strNewYear tells that there is something to show.
    if (dialog.m_strNewYear.isEmpty())
        return;
    m_strRoot = dialog.m_strNewFolder;
    m_strPath = dialog.m_strNewFolder;
    m_strYear = dialog.m_strNewYear;
    m_strOperatorNo = QStringLiteral("101");
    m_pRoot->setText(m_strRoot);
    RefillYears();
}

void CVkOpenDataDlg::OnSearch()
{
    CVkNewAccountSetDlg dialog(1, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_strRoot = dialog.GetLocation();
    m_strPath = dialog.GetResultPath();
    // Only a starting point: FillYears moves the year into the range found below the new root.
    m_strYear = QString::number(QDate::currentDate().year());
    m_strOperatorNo = QStringLiteral("101");
    m_pRoot->setText(m_strRoot);
    RefillYears();
}

bool CVkOpenDataDlg::OnCommand(int id)
{
    switch (id) {
    case 1303: OnBrowse(); return true;
    case 1075: OnNew(); return true;
    case 1141: OnSearch(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

bool CVkOpenDataDlg::ValidateInput()
{
    // View, mode and root folder are taken over before the checks, so they are kept even if the
    // login is refused.
    m_nListStyle = m_pList->GetViewMode();
    m_yearFile.m_nDialogMode = m_pFileMode->isChecked() ? 1 : 0;
    m_yearFile.m_strRootDir = m_strRoot;

    const int row = GetFirstSelectedItem(*m_pList);
    if (row < 0) {
        VkMessageBox(QStringLiteral("未选择年度文件！"), MB_ICONEXCLAMATION);
        m_pList->setFocus();
        return false;
    }
    m_strPath = m_pList->GetItemText(row, 2);
    // Operators that a file another operator held kept from being read are no operator left
    // unchosen: the file is told busy, and 重试 reads them again.
    if (!ReadHeldOperatorsAgain([this] { return m_pOperator->currentIndex() < 0 && m_bOperatorsBusy; },
                                [this] { FillOperators(); }, m_strPassword, m_pPassword))
        return false;
    if (m_pOperator->currentIndex() < 0) {
        VkMessageBox(QStringLiteral("未选择操作员！"), MB_ICONEXCLAMATION);
        m_pOperator->setFocus();
        return false;
    }
    const QString entry = m_pOperator->currentText();
    // Takes the text before the first blank, so "102 name" gives "102"; an entry without a blank
    // is used whole.
    const QString operatorNo = entry.left(entry.indexOf(u' ') < 0 ? entry.size() : entry.indexOf(u' '));

    // Unlike the brief openings for the lists, this one uses the chosen operator and mode 1. After
    // a failure the object is closed so that the next attempt starts afresh.
    if (!m_yearFile.Open(m_strPath, operatorNo, 1, GetAppDataFileExtension())) {
        m_yearFile.Close();
        m_pList->setFocus();
        return false;
    }
    // Relative file names resolve against the account set's folder from here on.
    QDir::setCurrent(m_yearFile.GetFolder());

    if (!CheckOpenedLogin(m_yearFile, m_currentOpr, m_strPassword, m_pPassword)) {
        m_pList->setFocus();
        return false;
    }
    return true;
}

void CVkOpenDataDlg::OnEnterKey()
{
    if (LogsInOnEnter(m_pPassword))
        OnOK();
    else
        CVkDlg::OnEnterKey();
}
