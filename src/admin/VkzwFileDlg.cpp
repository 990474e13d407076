#include "admin/VkzwFileDlg.h"

#include "admin/VkLoginCheck.h"
#include "admin/VkNewAccountSetDlg.h"
#include "admin/VkNewYearFileDlg.h"
#include "data/VkDbset.h"
#include "data/VkPath.h"
#include "platform/FileLists.h"
#include "platform/Prompt.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// The file list's own button: up one folder level.
constexpr int kUpOneLevel = 1088;

// Tells of a press of the left button on the row that is already current: no change of the
// current row reports it.
class PressOnCurrentRow : public QObject {
public:
    PressOnCurrentRow(QTreeView* view, std::function<void(const QModelIndex&)> pressed)
        : QObject(view), m_view(view), m_pressed(std::move(pressed))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_view->indexAt(press->position().toPoint());
            if (press->button() == Qt::LeftButton && index.isValid()
                && index.siblingAtColumn(0) == m_view->currentIndex().siblingAtColumn(0))
                m_pressed(index.siblingAtColumn(0));
        }
        return false;
    }

private:
    QTreeView* m_view;
    std::function<void(const QModelIndex&)> m_pressed;
};

} // namespace

CVkzwFileDlg::CVkzwFileDlg(const QString& operatorNo, bool, const QString& defaultExt, const QString& initialFile,
                           unsigned, const QString& filter, QWidget* parent)
    : CVkDlg(806, parent), m_strOperatorNo(operatorNo), m_strDefExt(defaultExt)
{
    m_yearFile.SetPathAndOperator(initialFile, operatorNo);
    const qsizetype bracket = filter.indexOf(u'(');
    m_strFileType = bracket > 0 ? filter.left(bracket) : QString();
    setWindowTitle(QStringLiteral("打开") + m_strFileType);

    m_pFolder = new QLineEdit(this);
    SetControlId(m_pFolder, 1137);
    m_pFolder->setReadOnly(true);
    m_pFiles = new QTreeView(this);
    SetControlId(m_pFiles, 1120);
    m_pFiles->setMinimumSize(520, 240);
    m_pFiles->setRootIsDecorated(false);
    m_pFiles->setItemsExpandable(false);
    m_pFileName = new QLineEdit(this);
    SetControlId(m_pFileName, 1152);
    // A file is chosen in the list, by "新建" or by "搜索", never typed.
    m_pFileName->setReadOnly(true);
    m_pFileTypes = new QComboBox(this);
    m_pFileTypes->addItem(filter.section(u'|', 0, 0));

    m_pUnit = new QLabel(this);
    SetControlId(m_pUnit, 1134);
    m_pYear = new QLabel(this);
    SetControlId(m_pYear, 1139);
    m_pYear->setAlignment(Qt::AlignCenter);
    m_pOperator = new QComboBox(this);
    SetControlId(m_pOperator, 1001);
    m_pOperator->setMinimumWidth(140);
    m_pPassword = new CVkEdit(this);
    SetControlId(m_pPassword, 1105);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pDate = new QLabel(this);
    SetControlId(m_pDate, 1136);
    m_pDate->setAlignment(Qt::AlignCenter);
    m_pSetDialog = new QCheckBox(QStringLiteral("下次用账套组框打开"), this);
    SetControlId(m_pSetDialog, 1056);

    auto* fileGrid = new QGridLayout;
    // The mnemonic labels lead to their fields (without a buddy the "&" would show).
    const auto labelFor = [this](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        return label;
    };
    fileGrid->addWidget(labelFor(QStringLiteral("文件名(&N):"), m_pFileName), 0, 0);
    fileGrid->addWidget(m_pFileName, 0, 1);
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("确定"));
    ok->setDefault(true);
    fileGrid->addWidget(ok, 0, 2);
    fileGrid->addWidget(labelFor(QStringLiteral("文件类型(&T):"), m_pFileTypes), 1, 0);
    fileGrid->addWidget(m_pFileTypes, 1, 1);
    fileGrid->addWidget(MakeButton(IDCANCEL, QStringLiteral("放弃")), 1, 2);

    auto* panel = new QGridLayout;
    panel->addWidget(new QLabel(QStringLiteral("单位名："), this), 0, 0);
    panel->addWidget(m_pUnit, 0, 1, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("年度："), this), 1, 0);
    panel->addWidget(m_pYear, 1, 1);
    panel->addWidget(new QLabel(QStringLiteral("时  间："), this), 1, 2);
    panel->addWidget(m_pDate, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("操作员："), this), 2, 0);
    panel->addWidget(m_pOperator, 2, 1);
    panel->addWidget(new QLabel(QStringLiteral("操作员口令："), this), 2, 2);
    panel->addWidget(m_pPassword, 2, 3);
    panel->addWidget(m_pSetDialog, 3, 0, 1, 2);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(MakeButton(1141, QStringLiteral("搜索")));
    panelButtons->addWidget(MakeButton(1075, QStringLiteral("新建")));
    panel->addLayout(panelButtons, 3, 2, 1, 2);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(3, 1);

    auto* lookIn = new QHBoxLayout;
    lookIn->addWidget(labelFor(QStringLiteral("查找范围(&I):"), m_pFolder));
    lookIn->addWidget(m_pFolder, 1);
    lookIn->addWidget(MakeButton(kUpOneLevel, QStringLiteral("上一级")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lookIn);
    layout->addWidget(m_pFiles, 1);
    layout->addLayout(fileGrid);
    layout->addLayout(panel);
    // Tab and Enter go down the form to 确定 after the password, as the login is done there;
    // 放弃, the check box and the panel's buttons follow.
    QWidget* order[] = {m_pFolder,    GetDlgItem(kUpOneLevel), m_pFiles,         m_pFileName,
                        m_pFileTypes, m_pOperator,             m_pPassword,      ok,
                        GetDlgItem(IDCANCEL), m_pSetDialog,    GetDlgItem(1141), GetDlgItem(1075)};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_pOperator, &QComboBox::activated, this, [this] { m_pPassword->setFocus(); });
    connect(m_pFiles, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!m_pModel)
            return;
        if (m_pModel->isDir(index))
            ShowFolder(m_pModel->filePath(index), QString());
        else
            SendCommand(IDOK);
    });
}

CVkzwFileDlg::~CVkzwFileDlg()
{
    m_yearFile.Close();
}

bool CVkzwFileDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pPassword->SetInputType(PasswordInputType(), 10);
    m_pPassword->setMaxLength(10);
    const QDate today = QDate::currentDate();
    m_strDate = QStringLiteral("%1 年 %2 月 %3 日").arg(today.year()).arg(today.month()).arg(today.day());

    if (!m_pModel) {
        m_pModel = new CProgramLocaleFileModel(this);
        m_pModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        m_pModel->setNameFilters({QStringLiteral("*.") + m_strDefExt});
        m_pModel->setNameFilterDisables(false);
        m_pModel->setRootPath(QDir::rootPath());
        m_pFiles->setModel(m_pModel);
        // The type and the date as wide as their texts ("Zelquin财务数据文件" whole), in the
        // program's locale; the name takes the room left, so that a scroll bar coming in
        // narrows the name column, never cuts the date (it was the last column, stretched to
        // the room left).
        m_pFiles->header()->setStretchLastSection(false);
        m_pFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        SizeFileColumnsToTexts(m_pFiles, {2, 3});
        // A folder is read in the background: the chosen file is marked once it has been.
        connect(m_pModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
            if (const QString folder = QDir::cleanPath(loaded); folder == m_strShownFolder)
                QTimer::singleShot(0, this, [this, folder] { FolderRead(folder); });
        });
        connect(m_pFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& index) {
                    if (m_bSelecting || !index.isValid() || m_pModel->isDir(index))
                        return;
                    // A click makes the row current before it selects it: the row is marked
                    // first, so that a message about the file shows over its own row.
                    m_bSelecting = true;
                    m_pFiles->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                                                  | QItemSelectionModel::Rows);
                    m_bSelecting = false;
                    OnFileNameChange(m_pModel->filePath(index));
                });
        // After the click is done: the view selects the row it was pressed on.
        connect(m_pFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (!m_bSelecting)
                QTimer::singleShot(0, this, &CVkzwFileDlg::KeepChosenHighlighted);
        });
        // A click on the chosen file that could not be read (取消 at the busy message) reads it
        // again, once the press is done: the operator clicks the file he wants, as at first.
        new PressOnCurrentRow(m_pFiles, [this](const QModelIndex& index) {
            if (m_bChosenReadable || m_pModel->isDir(index))
                return;
            QTimer::singleShot(0, this, [this, path = m_pModel->filePath(index)] {
                if (!m_bChosenReadable && m_pFileName->text() == path)
                    OnFileNameChange(path);
            });
        });
    }
    UpdateData(false);
    const QString initial = m_yearFile.GetPathName();
    ShowInList(initial);
    m_pFileName->setText(initial);
    const bool chosen = !initial.isEmpty();
    m_pOperator->setEnabled(chosen);
    m_pPassword->setEnabled(chosen);
    GetDlgItem(IDOK)->setEnabled(chosen);
    if (!chosen)
        return true;
    FillOperators();
    // With a file chosen the password is what the operator types first.
    m_pPassword->setFocus();
    return false;
}

bool CVkzwFileDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strPassword = m_pPassword->text();
    } else {
        m_pPassword->setText(m_strPassword);
        m_pUnit->setText(m_strUnitName);
        m_pYear->setText(m_strYear);
        m_pDate->setText(m_strDate);
        m_pSetDialog->setChecked(false);
    }
    return true;
}

void CVkzwFileDlg::ShowInList(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(GetDataRootFolder()).isDir() ? GetDataRootFolder() : QDir::homePath();
    ShowFolder(folder, path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
}

void CVkzwFileDlg::ShowFolder(const QString& folder, const QString& file)
{
    m_strShownFolder = QDir::cleanPath(folder);
    m_strListedFolder.clear();
    m_strMarkedFile = file;
    // A folder entered by the operator shows the chosen file marked only where it lies.
    if (file.isEmpty()) {
        const QString chosen = m_yearFile.GetPathName();
        const bool here = !chosen.isEmpty() && QDir::cleanPath(QFileInfo(chosen).absolutePath()) == m_strShownFolder;
        m_strMarkedFile = here ? QFileInfo(chosen).absoluteFilePath() : QString();
        ShowChoice(here);
    }
    m_pFolder->setText(m_strShownFolder);
    m_bSelecting = true;
    const QModelIndex root = m_pModel->index(m_strShownFolder);
    m_pFiles->setRootIndex(root);
    m_bSelecting = false;
    MarkChosenFile();
    // A folder read before is not read again: it is listed as it stands.
    if (!m_pModel->canFetchMore(root))
        QTimer::singleShot(0, this, [this, shown = m_strShownFolder] { FolderRead(shown); });
}

void CVkzwFileDlg::FolderRead(const QString& folder)
{
    if (folder != m_strShownFolder)
        return;
    m_pModel->sort(0, Qt::AscendingOrder);
    MarkChosenFile();
    m_strListedFolder = folder;
    emit FolderListed(folder);
}

void CVkzwFileDlg::ShowChoice(bool shown)
{
    if (shown == m_bChoiceShown)
        return;
    m_bChoiceShown = shown;
    const bool usable = shown && m_bChosenReadable && !m_yearFile.GetPathName().isEmpty();
    // The password greyed under the focus would hand it on to 放弃, and Enter would leave the
    // login: the list the operator is moving about in takes it.
    if (!usable && focusWidget() == m_pPassword)
        m_pFiles->setFocus();
    if (!shown) {
        m_bSelecting = true;
        m_pFiles->selectionModel()->clearSelection();
        m_bSelecting = false;
    }
    m_pFileName->setText(shown ? m_yearFile.GetPathName() : QString());
    m_pOperator->setEnabled(usable);
    m_pPassword->setEnabled(usable);
    GetDlgItem(IDOK)->setEnabled(usable);
    m_strPassword.clear();
    m_pPassword->clear();
    if (usable) {
        FillOperators();
        return;
    }
    m_strUnitName.clear();
    m_pUnit->clear();
    m_strYear.clear();
    m_pYear->clear();
    m_pOperator->clear();
}

void CVkzwFileDlg::MarkChosenFile()
{
    if (m_strMarkedFile.isEmpty())
        return;
    const QModelIndex file = m_pModel->index(m_strMarkedFile);
    if (!file.isValid())
        return;
    m_bSelecting = true;
    m_pFiles->setCurrentIndex(file);
    m_pFiles->scrollTo(file);
    m_bSelecting = false;
}

void CVkzwFileDlg::KeepChosenHighlighted()
{
    const QString chosen = m_pFileName->text().isEmpty() ? QString() : QFileInfo(m_pFileName->text()).absoluteFilePath();
    const QModelIndexList rows = m_pFiles->selectionModel()->selectedRows();
    if (rows.size() == 1 && !chosen.isEmpty() && QFileInfo(m_pModel->filePath(rows[0])).absoluteFilePath() == chosen)
        return;
    if (rows.isEmpty())
        return;
    const QModelIndex file = chosen.isEmpty() ? QModelIndex() : m_pModel->index(chosen);
    m_bSelecting = true;
    if (file.isValid() && file.parent() == m_pFiles->rootIndex())
        m_pFiles->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_pFiles->selectionModel()->clearSelection();
    m_bSelecting = false;
}

void CVkzwFileDlg::OnFileNameChange(const QString& path)
{
    m_bChoiceShown = true;
    m_pFileName->setText(path);
    // A folder read again later (another operator's journal coming and going) marks this one.
    m_strMarkedFile = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (path != m_yearFile.GetPathName() || !m_bChosenReadable) {
        // The file clicked is the file chosen, read or not: putting the previous one back
        // would log into a year the operator did not pick. Nothing of the previous file stays
        // shown while this one is read.
        m_pUnit->clear();
        m_pYear->clear();
        m_pOperator->clear();
        GetDlgItem(IDOK)->setEnabled(false);
        CVkYearFile probe;
        for (;;) {
            if (probe.Open(path, QString(), 0, m_strDefExt)) {
                m_yearFile = probe;
                m_bChosenReadable = true;
                break;
            }
            m_bChosenReadable = false;
            const int code = probe.GetLastCode();
            if (code == -14) {
                if (probe.AskRetryBusy(QStringLiteral("打开年度文件"), this))
                    continue;
            } else {
                VkMessageBox(QStringLiteral("“") + QDir::toNativeSeparators(path) + QStringLiteral("”：")
                                 + probe.GetOpenErrorText(code),
                             CVkYearFile::OpenErrorKind(code), QString(), this);
            }
            break;
        }
        probe.Close();
        if (!m_bChosenReadable) {
            m_yearFile.Close();
            m_yearFile.SetPathAndOperator(path, QString());
            m_yearFile.m_nOpened = 0;
        }
    }
    const bool chosen = m_bChosenReadable && !m_yearFile.GetPathName().isEmpty();
    m_pOperator->setEnabled(chosen);
    GetDlgItem(IDOK)->setEnabled(chosen);
    m_pPassword->setEnabled(chosen);
    if (!chosen) {
        m_strUnitName.clear();
        m_pUnit->clear();
        m_strYear.clear();
        m_pYear->clear();
        m_pOperator->clear();
        m_strPassword.clear();
        m_pPassword->clear();
        return;
    }
    m_pPassword->setFocus();
    m_strUnitName.clear();
    m_pUnit->clear();
    FillOperators();
}

void CVkzwFileDlg::FillOperators()
{
    m_strYear = QFileInfo(m_yearFile.GetPathName()).completeBaseName();
    m_strPassword.clear();
    m_pPassword->clear();
    m_pYear->setText(m_strYear);
    CVkYearFile copy(m_yearFile);
    m_bOperatorsBusy = false;
    if (!copy.Open(m_yearFile.GetPathName(), m_yearFile.GetOperatorNo(), 0, m_strDefExt)) {
        m_bOperatorsBusy = copy.GetLastCode() == -14;
        return;
    }
    m_strUnitName = copy.GetUnitName();
    m_pUnit->setText(m_strUnitName);
    m_pOperator->clear();
    // An empty list would read as a file without operators: a busy file is told and may be
    // read again (取消 leaves it to 确定 to ask again), any other failure is named.
    try {
        QStringList operators;
        if (RunRetryingBusyFile([&] { operators = ReadOperators(copy.m_database); }, this))
            m_pOperator->addItems(operators);
        else
            m_bOperatorsBusy = true;
    } catch (const JetError& error) {
        VkMessageBox(QStringLiteral("读取操作员失败！\n") + DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    // The operator given by the caller, else the first after the supervisor.
    int selected = -1;
    for (int i = 0; i < m_pOperator->count() && !m_strOperatorNo.isEmpty(); ++i)
        if (m_pOperator->itemText(i).left(3).trimmed() == m_strOperatorNo) {
            selected = i;
            break;
        }
    if (selected < 0 && m_pOperator->count() >= 2)
        selected = 1;
    m_pOperator->setCurrentIndex(selected);
    copy.Close();
    m_yearFile = copy;
}

QStringList CVkzwFileDlg::ReadOperators(JetDb& db)
{
    QStringList operators;
    VK_Dbset set(0, 0, 2, db);
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    set.Open(QStringLiteral("SELECT RTRIM(OPNO),RTRIM(NA) FROM OPR ORDER BY VAL(OPNO)"));
    for (; !set.IsEOF(); set.MoveNext())
        operators << QString::asprintf("%3s", set.m_textValues[0].toUtf8().constData()) + QStringLiteral("  ")
                         + set.m_textValues[1];
    return operators;
}

void CVkzwFileDlg::TakeChosenPath(const QString& path)
{
    m_pFileName->setText(path);
    ShowInList(path);
    if (path != m_yearFile.GetPathName() || !m_bChoiceShown)
        OnFileNameChange(path);
}

bool CVkzwFileDlg::OnCommand(int id)
{
    if (id == 1075) {
        CVkNewYearFileDlg dialog(this);
        dialog.DoModal();
        if (!dialog.m_strNewYear.isEmpty())
            TakeChosenPath(dialog.m_strNewFolder + dialog.m_strNewYear + u'.' + m_strDefExt);
        return true;
    }
    if (id == 1141) {
        CVkNewAccountSetDlg dialog(1, this);
        if (dialog.DoModal() == IDOK)
            TakeChosenPath(dialog.GetResultPath());
        return true;
    }
    if (id == kUpOneLevel) {
        QDir up(m_strShownFolder);
        if (up.cdUp())
            ShowFolder(up.absolutePath(), QString());
        return true;
    }
    return CVkDlg::OnCommand(id);
}

bool CVkzwFileDlg::ValidateInput()
{
    // Enter or a double-click while 确定 is greyed: the file clicked could not be read, and
    // has been told so, or the folder shown does not hold it.
    if (!m_bChosenReadable || !m_bChoiceShown)
        return false;
    m_yearFile.m_nDialogMode = m_pSetDialog->isChecked() ? 0 : 1;
    // Operators that a file another operator held kept from being read are no operator left
    // unchosen: the file is told busy, and 重试 reads them again.
    if (!ReadHeldOperatorsAgain([this] { return m_pOperator->currentIndex() < 0 && m_bOperatorsBusy; },
                                [this] { FillOperators(); }, m_strPassword, m_pPassword))
        return false;
    if (m_pOperator->currentIndex() < 0) {
        VkMessageBox(QStringLiteral("没有选择操作员！"), MB_ICONEXCLAMATION);
        return false;
    }
    const QString operatorNo = m_pOperator->currentText().left(3).trimmed();
    if (!m_yearFile.Open(m_yearFile.GetPathName(), operatorNo, 1, m_strDefExt)) {
        m_yearFile.Close();
        return false;
    }
    return CheckOpenedLogin(m_yearFile, m_currentOpr, m_strPassword, m_pPassword);
}

void CVkzwFileDlg::OnEnterKey()
{
    // Enter on a folder in the list opens it, as a double-click does: the keyboard's only way down.
    if (const QModelIndex current = m_pFiles->currentIndex();
        focusWidget() == m_pFiles && current.isValid() && m_pModel && m_pModel->isDir(current)) {
        ShowFolder(m_pModel->filePath(current), QString());
        return;
    }
    if (LogsInOnEnter(m_pPassword))
        OnOK();
    else
        CVkDlg::OnEnterKey();
}
