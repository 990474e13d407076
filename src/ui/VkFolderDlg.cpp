/*
 * Lets the operator choose a folder by typing it or picking it in a tree, with m_strFolder as the
 * value both routes end in. A tree pick is copied into the edit, but typing doesn't move the tree.
 * On OK the text is read back from the edit, so what stands there is what gets checked and
 * returned. Two flags tell the program's own selection of the start folder from a later pick by
 * the operator.
 */
#include "ui/VkFolderDlg.h"

#include "data/VkPath.h"
#include "platform/FileLists.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The folder last confirmed in this run: a caller without a folder of its own starts there.
QString& LastFolder()
{
    // Returned by reference so that ValidateInput can assign through it; empty until a first
    // folder is confirmed.
    static QString folder;
    return folder;
}

} // namespace

CVkFolderDlg::CVkFolderDlg(const QString& startFolder, QWidget* parent)
    : CVkDlg(804, parent, 128), m_strFolder(startFolder.isEmpty() ? LastFolder() : startFolder)
{
    setWindowTitle(QStringLiteral("文件夹浏览"));
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, 1013);
    m_pTree = new QTreeView(this);
    SetControlId(m_pTree, 1014);
    m_pTree->setHeaderHidden(true);
    m_pTree->setMinimumSize(300, 280);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pEdit);
    layout->addWidget(m_pTree, 1);
    layout->addLayout(buttons);
}

bool CVkFolderDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The model and its connections are made once; a repeated initialisation only selects the
    // start folder again.
    if (!m_pModel) {
        m_pModel = new CProgramLocaleFileModel(this);
        m_pModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        m_pModel->setRootPath(QDir::rootPath());
        m_pTree->setModel(m_pModel);
        for (int c = 1; c < m_pModel->columnCount(); ++c)
            m_pTree->hideColumn(c);
        // The view gets its selection model from setModel, so this connection has to come after
        // it.
        connect(m_pTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &CVkFolderDlg::OnSelChanged);
        // The model reads and sorts folders in the background: rows that arrive above the start
        // folder push it down, so it is brought back into view until the operator picks another.
        const auto keepInView = [this] {
            if (m_bFollowStart && m_pTree->currentIndex().isValid())
                m_pTree->scrollTo(m_pTree->currentIndex());
        };
        connect(m_pModel, &QAbstractItemModel::rowsInserted, this, keepInView);
        connect(m_pModel, &QAbstractItemModel::layoutChanged, this, keepInView);
    }
    // The tree opens at the start folder, else at the home folder; its selection must not
    // replace the folder the caller gave.
    const QString start = m_strFolder;
    QString shown = QDir::fromNativeSeparators(start);
    if (shown.isEmpty() || !QFileInfo(shown).isDir())
        shown = QDir::homePath();
    // setCurrentIndex emits currentChanged at once; without the flag OnSelChanged would overwrite
    // m_strFolder with the folder shown. With a start of "D:\none" that doesn't exist, the tree
    // opens at home while the edit still reads "D:\none".
    m_bFilling = true;
    const QModelIndex index = m_pModel->index(QFileInfo(shown).absoluteFilePath());
    if (index.isValid()) {
        m_pTree->expand(index);
        m_pTree->setCurrentIndex(index);
        m_pTree->scrollTo(index);
    }
    m_bFollowStart = index.isValid();
    m_bFilling = false;
    m_strFolder = start;
    UpdateData(false);
    return true;
}

bool CVkFolderDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strFolder = m_pEdit->text();
    else
        m_pEdit->setText(m_strFolder);
    return true;
}

void CVkFolderDlg::OnSelChanged()
{
    if (m_bFilling)
        return;
    // Cleared before the index is checked, so rows arriving later no longer scroll the tree away
    // from the operator's choice.
    m_bFollowStart = false;
    const QModelIndex index = m_pTree->currentIndex();
    if (!index.isValid())
        return;
    const QString path = m_pModel->filePath(index);
    if (path.isEmpty())
        return;
    m_strFolder = QDir::toNativeSeparators(path);
    m_pEdit->setText(m_strFolder);
}

bool CVkFolderDlg::ValidateInput()
{
    UpdateData(true);
    if (m_strFolder.isEmpty()) {
        VkMessageBox(QStringLiteral("没有指定文件夹名！"), MB_ICONERROR);
        return false;
    }
    CVkPath path(m_strFolder);
    path.CheckFolderExists();
    // Status 1 lets the name pass, though the folder may still be absent; that case is asked about
    // below.
    if (path.m_nStatus != 1) {
        QString text;
        path.GetStatusText(text);
        VkMessageBox(text, MB_ICONERROR);
        return false;
    }
    if (!QFileInfo(QDir::fromNativeSeparators(m_strFolder)).isDir()
        && VkMessageBox(QStringLiteral("文件夹“%1”不存在，要创建它吗？").arg(m_strFolder), MB_YESNO | MB_ICONQUESTION) ==
               IDYES) {
        CVkPath creator;
        creator.CreateFolder(m_strFolder);
    }
    // Reached after a No as well, so a folder that was not created is still remembered and
    // returned.
    LastFolder() = m_strFolder;
    return true;
}
