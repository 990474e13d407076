#include "admin/VkBackupDlg.h"

#include "admin/VkFileSwap.h"
#include "admin/VkLogDb.h"
#include "admin/VkMDBBak.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "data/VkPath.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/FileNameText.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileHold.h"
#include "ui/VkEdit.h"
#include "ui/VkFolderDlg.h"
#include "ui/VkWaitBox.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kFolderSetting = 9006;

void RefuseUnusableSet(const QString& path, const QString& why, QWidget* parent)
{
    VkMessageBox(QStringLiteral("所选择源文件，不是可用备份件！\n") + FileFailureLines(path, why), MB_KIND_UNUSABLE_FILE,
                 QString(), parent);
}

QString HomeFolder()
{
    return QDir::homePath() + u'/';
}

QString WithSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString Blanks()
{
    return QString::asprintf("%4s", "");
}

QString KiloBytes(const QString& path)
{
    return QString::number(FileSizeOf(path) / 1024);
}

void WriteLog(int code, const QString& note)
{
    try {
        CVkLogDb(code, note);
    } catch (const JetError&) {
        // A log that cannot take the entry does not undo the backup or the restore.
    }
}

} // namespace

CVkBackupDlg::CVkBackupDlg(int mode, QWidget* parent) : CVkDlg(817, parent, 128), m_nMode(mode), m_nStep(10 * mode)
{
    CVkYearFile* yearFile = GetAppYearFile();
    m_strDefaultName = DefaultBackupName(yearFile ? yearFile->GetUnitName() : QString(), QDate::currentDate(),
                                         yearFile ? yearFile->GetYear() : 0, GetAppDataFileExtension());

    m_pHint = new QPlainTextEdit(this);
    SetControlId(m_pHint, 1058);
    m_pHint->setReadOnly(true);
    m_pHint->setMinimumSize(420, 150);
    m_pLocation = new QLabel(this);
    SetControlId(m_pLocation, 1061);
    m_pLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pFileName = new CVkEdit(this);
    SetControlId(m_pFileName, 1059);
    m_pFileName->setReadOnly(true);
    m_pSources = new QComboBox(this);
    SetControlId(m_pSources, 1060);
    connect(m_pSources, &QComboBox::activated, this, [this] { OnShowSource(); });

    auto* location = new QHBoxLayout;
    location->addWidget(new QLabel(QStringLiteral("备份件："), this));
    location->addWidget(m_pLocation, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(3, QStringLiteral("&B.浏览")));
    buttons->addStretch();
    QPushButton* confirm = MakeButton(IDOK, QStringLiteral("&S.确认"));
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    buttons->addWidget(MakeButton(4, QStringLiteral("&F.文件框")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("操作提示"), this));
    layout->addWidget(m_pHint);
    layout->addLayout(location);
    layout->addWidget(m_pFileName);
    layout->addWidget(m_pSources);
    layout->addLayout(buttons);
}

QString CVkBackupDlg::DefaultBackupName(const QString& unit, const QDate& today, int year, const QString& dataExtension)
{
    QString ext = dataExtension;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString tail =
        QStringLiteral("%1_%2_%3.bak").arg(10000 + 100 * today.month() + today.day()).arg(year).arg(ext);
    // The unit's name (which an imported description can carry) is part of one file name in
    // the chosen folder.
    return FileNamePartOf(unit) + QString::number(today.year()) + tail.mid(1);
}

QString CVkBackupDlg::SafetyCopyPath(const QString& yearFile)
{
    return yearFile + QStringLiteral("_vkSafety");
}

QStringList CVkBackupDlg::FindBackupFiles(const QString& folder, const QString& dataExtension)
{
    QStringList found;
    QString ext = dataExtension.toUpper();
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    // Linked folders are not followed, so a link up the tree cannot make the search endless.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString title = file.completeBaseName().toUpper();
        if (file.suffix().toUpper() == QStringLiteral("BAK") && title.size() >= 3 && title.endsWith(ext))
            found << file.filePath();
    }
    found.sort();
    return found;
}

bool CVkBackupDlg::OnInitDialog()
{
    m_pFileName->SetInputType(QStringLiteral("STRING NOT :*?\"<>|"), 260);
    m_pFileName->setMaxLength(260);
    if (m_nMode == 1) {
        setWindowTitle(QStringLiteral("数据恢复"));
        m_pFileName->hide();
        m_pFileName->setEnabled(false);
        // Greyed until a set is found; never the backup's "拷贝", which the restore has not.
        SetConfirm(QStringLiteral("&S.恢复数据"), false);
        SetLocation(SavedFolder());
        m_strHint = Blanks()
                    + QStringLiteral("恢复数据前应当先从存储介质中选择备份文件，请按“浏览”按钮选择备份文件所处的位置（即所处的文件夹）。");
    } else {
        setWindowTitle(QStringLiteral("数据备份"));
        m_pSources->hide();
        m_pSources->setEnabled(false);
        m_pFileName->setEnabled(false);
        if (QWidget* browse = GetDlgItem(3))
            browse->setEnabled(false);
        SetConfirm(QStringLiteral("&S.卸出数据"));
        JetDb* db = GetYearDatabase();
        m_strWorkFile = (db && db->IsOpen() ? db->GetName() : QString()) + QStringLiteral(".bak");
        m_strFileName = m_strWorkFile;
        m_strLocation = WithSlash(QFileInfo(m_strWorkFile).absolutePath());
        m_strHint = Blanks() + QStringLiteral("备份数据前应当先从数据库中卸出数据，请按“卸出数据”按钮卸出数据。");
    }
    CVkDlg::OnInitDialog();
    return true;
}

bool CVkBackupDlg::DoDataExchange(bool saveAndValidate)
{
    // The file name is shown only (the edit is read-only): the member stays what counts, also
    // for a name longer than the edit holds.
    if (!saveAndValidate) {
        m_pFileName->setText(m_strFileName);
        m_pLocation->setText(m_strLocation);
        QString shown = m_strHint;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_pHint->setPlainText(shown);
    }
    return true;
}

bool CVkBackupDlg::OnCommand(int id)
{
    switch (id) {
    case 3: OnBrowse(); return true;
    case 4: OnFileBox(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

bool CVkBackupDlg::ValidateInput()
{
    if (m_nStep == 11)
        return true;
    OnConfirm();
    return false;
}

void CVkBackupDlg::OnCancel()
{
    if (m_nStep == 11)
        return;
    CVkDlg::OnCancel();
}

void CVkBackupDlg::OnConfirm()
{
    switch (m_nStep) {
    case 0: OnUnload(); break;
    case 1:
    case 2: OnCopy(); break;
    case 10: OnRestore(); break;
    default: break;
    }
}

void CVkBackupDlg::SetHint(const QString& hint)
{
    m_strHint = hint;
    UpdateData(false);
}

void CVkBackupDlg::SetConfirm(const QString& text, bool enabled)
{
    m_strButtonText = text;
    if (auto* confirm = GetDlgItemAs<QPushButton>(IDOK)) {
        confirm->setText(text);
        confirm->setEnabled(enabled);
    }
}

void CVkBackupDlg::SetLocation(QString folder)
{
    m_strLocation = WithSlash(folder.isEmpty() ? HomeFolder() : folder);
}

QString CVkBackupDlg::SavedFolder() const
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return QString();
    try {
        return CSysCsTab(settings).GetValue(kFolderSetting, 1);
    } catch (const JetError&) {
        return QString();
    }
}

void CVkBackupDlg::SaveFolder(const QString& folder)
{
    JetDb* settings = GetSettingsDatabase();
    if (!settings || !settings->IsOpen())
        return;
    try {
        JetTransaction transaction(*settings);
        CSysCsTab table(settings);
        table.Delete(kFolderSetting, 1);
        CSysCsTab row;
        row.Set(kFolderSetting, 1, QString(), folder);
        table.Insert(row, nullptr, dbFailOnError);
        transaction.commit();
    } catch (const JetError&) {
        // Remembering the folder is a convenience; the old one stays.
    }
}

QString CVkBackupDlg::UnusableSetReason(const QString& path)
{
    // Asked of every file a folder holds: a file that cannot be read (a FIFO, say) or is not
    // whole is told here, in the list, with no box for each.
    QString why;
    if (QFile file; !OpenPlainFileForReading(file, path, &why))
        return why;
    if (QFileInfo(path).size() == 0)
        return QStringLiteral("文件是空的");
    CVkMDBBak set(GetYearDatabase());
    if (!set.Restore(path, 0, this))
        return QStringLiteral("文件不是备份件");
    // A set cut short (a copy that met a full disk) has a good header: only the whole of it tells.
    if (const QString cut = CVkMDBBak::CheckWholeSet(path); !cut.isEmpty())
        return cut;
    if (!set.Restore(path, 1, this)) {
        if (set.m_nProduct != CVkMDBBak::kProductNo)
            return QStringLiteral("备份件不是本软件的数据");
        CVkYearFile* year = GetAppYearFile();
        if (year && set.m_nYear != year->GetYear())
            return QStringLiteral("备份件是%1年度的数据，当前数据文件是%2年度的").arg(set.m_nYear).arg(year->GetYear());
        return QStringLiteral("文件不是备份件");
    }
    return QString();
}

void CVkBackupDlg::OnUnload()
{
    bool written = false;
    // A year another operator keeps writing is waited for and told here, so that 取消 says what
    // it left undone (the unload's 重试 writes the set again).
    FailureReasonScope reason{QString()};
    const bool ran = RunRetryingBusyFile(
        [&] {
            CVkWaitBox wait;
            CVkMDBBak set(GetYearDatabase());
            written = set.Backup(m_strWorkFile, this);
        },
        this);
    if (!ran) {
        VkMessageBox(NotDoneText(QStringLiteral("没有卸出数据"), reason.reason()), MB_KIND_NOT_DONE, QString(), this);
        return;
    }
    if (!written)
        return;
    if (QWidget* browse = GetDlgItem(3))
        browse->setEnabled(true);
    m_pFileName->setEnabled(true);
    SetConfirm(QStringLiteral("&S.拷贝"));
    SetLocation(SavedFolder());
    m_strHint = CopyHint(false);
    m_strFileName = m_strLocation + m_strDefaultName;
    m_nStep = 1;
    UpdateData(false);
}

QString CVkBackupDlg::CopyHint(bool chosen) const
{
    const QString b = Blanks();
    const QString where = QDir::toNativeSeparators(m_strLocation);
    // Once the operator has chosen the folder, the hint names his choice, not the default.
    const QString place =
        chosen ? QStringLiteral("备份件将拷贝到您选定的位置“%1”，请按“拷贝”按钮拷贝备份文件。\r\n").arg(where)
               : QStringLiteral("准备好备份介质，系统为您默认的备份位置是“%1”，").arg(where)
                     + QStringLiteral("若不是您要的位置，请按“浏览”按钮找出您的备份文件存放位置。")
                     + QStringLiteral("然后请按“拷贝”按钮拷贝备份文件。\r\n");
    return b + QStringLiteral("已成功地卸出数据！\r\n") + b
           + QStringLiteral("备份件长度为：%1千字节。\r\n").arg(KiloBytes(m_strWorkFile)) + b + place + b
           + QStringLiteral("此时您也可以使用其它备份工具将文件“%1”拷贝到您的介质上").arg(m_strWorkFile)
           + QStringLiteral("(如光盘刻录程序)，若这样，现在您即可退出！");
}

void CVkBackupDlg::OnCopy()
{
    UpdateData(true);
    if (!QFileInfo(m_strLocation).isDir()) {
        VkMessageBox(QStringLiteral("“%1”不存在！").arg(m_strLocation), MB_ICONWARNING, QString(), this);
        return;
    }
    // A folder or another non-file under the name is refused before the question, which it
    // would only seem to answer.
    if (const QString taken = NameTakenFailure(m_strFileName); !taken.isEmpty()) {
        VkMessageBox(QStringLiteral("拷贝失败！\n") + taken, MB_KIND_UNUSABLE_FILE, QString(), this);
        return;
    }
    if (QFileInfo::exists(m_strFileName)
        && VkMessageBox(QStringLiteral("“%1”已存在，覆盖它吗？").arg(m_strFileName), MB_YESNO | MB_ICONQUESTION,
                        QString(), this)
               != IDYES)
        return;
    bool copied;
    QString failure;
    {
        CVkWaitBox wait;
        // A copy onto the work file itself has nothing to do.
        copied = SameExistingFile(m_strWorkFile, m_strFileName)
                 || CopyFileComplete(m_strWorkFile, m_strFileName, &failure);
    }
    if (copied) {
        WriteLog(22, QStringLiteral("成功地进行了数据备份。"));
        SetHint(Blanks() + QStringLiteral("备份成功，若还想拷贝一个备件，请更换存储介质(或位置)后，再按“拷贝”按钮拷贝！"));
        m_nStep = 2;
    } else {
        WriteLog(22, QStringLiteral("数据备份失败。"));
        VkMessageBox(QStringLiteral("拷贝失败！\n") + failure + KeptLine(m_strFileName), MB_KIND_FAILED, QString(), this);
    }
}

void CVkBackupDlg::OnBrowse()
{
    CVkFolderDlg dialog(m_strLocation, this);
    if (dialog.DoModal() != IDOK)
        return;
    const QString folder = WithSlash(dialog.GetFolder());
    m_strLocation = folder;
    m_strFileName = folder + m_strDefaultName;
    SaveFolder(folder);

    if (m_nMode == 1 && m_nStep == 10) {
        ListSets(folder);
        return;
    }
    if (m_nMode == 0 && m_nStep >= 1)
        m_strHint = CopyHint(true);
    UpdateData(false);
}

void CVkBackupDlg::ListSets(const QString& folder)
{
    CVkWaitBox wait;
    // Every set found is listed: one that cannot be restored greyed, with why, so that the
    // operator sees what the folder holds and may choose another (浏览 stays).
    m_pSources->clear();
    auto* items = qobject_cast<QStandardItemModel*>(m_pSources->model());
    int firstUsable = -1;
    QStringList unusable;
    for (const QString& path : FindBackupFiles(folder, GetAppDataFileExtension())) {
        const QString why = UnusableSetReason(path);
        m_pSources->addItem(why.isEmpty() ? path : QStringLiteral("%1（%2）").arg(path, why), path);
        const int row = m_pSources->count() - 1;
        if (why.isEmpty()) {
            if (firstUsable < 0)
                firstUsable = row;
            continue;
        }
        unusable << Blanks() + QStringLiteral("%1：%2").arg(path, why);
        if (QStandardItem* item = items ? items->item(row) : nullptr) {
            item->setEnabled(false);
            item->setToolTip(why);
        }
    }
    wait.Hide();
    SetConfirm(QStringLiteral("&S.恢复数据"), firstUsable >= 0);
    if (firstUsable >= 0) {
        m_pSources->setCurrentIndex(firstUsable);
        UpdateData(false);
        OnShowSource();
        return;
    }
    m_pSources->setCurrentIndex(m_pSources->count() > 0 ? 0 : -1);
    const QString shown = QDir::toNativeSeparators(folder);
    SetHint(unusable.isEmpty()
                ? Blanks() + QStringLiteral("“%1”中没有找到备份件，请按“浏览”按钮另选备份文件所处的位置。").arg(shown)
                : Blanks() + QStringLiteral("“%1”中找到的备份件都不能用来恢复数据：\r\n").arg(shown)
                      + unusable.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + Blanks()
                      + QStringLiteral("请按“浏览”按钮另选备份文件所处的位置。"));
}

QString CVkBackupDlg::SelectedSource() const
{
    return m_pSources->currentData().toString();
}

void CVkBackupDlg::OnShowSource()
{
    if (m_pSources->count() == 0)
        return;
    if (m_pSources->currentIndex() < 0) {
        VkMessageBox(QStringLiteral("未选择源文件！"), MB_ICONWARNING, QString(), this);
        return;
    }
    const QString path = SelectedSource();
    if (const QString why = UnusableSetReason(path); !why.isEmpty()) {
        RefuseUnusableSet(path, why, this);
        return;
    }
    CVkMDBBak set(GetYearDatabase());
    set.Restore(path, 1, this);
    const QString b = Blanks();
    SetHint(b + QStringLiteral("这是一个可用备份件：\r\n") + b
            + QStringLiteral("备份件长度为：%1千字节。\r\n").arg(KiloBytes(path)) + b
            + QStringLiteral("原始数据文件名：%1\r\n").arg(set.m_strSourcePath) + b
            + QStringLiteral("数据文件的主体：%1\r\n").arg(set.m_strUnit) + b
            + QStringLiteral("原备份人：%1\r\n").arg(set.m_strOperator) + b
            + QStringLiteral("备份时间：%1\r\n").arg(set.m_strTime) + b
            + QStringLiteral("请按“恢复数据”按钮即可将所选备份件中的数据") + QStringLiteral("替换您当前年度文件中的数据！"));
}

void CVkBackupDlg::OnRestore()
{
    if (m_pSources->count() == 0)
        return;
    if (m_pSources->currentIndex() < 0) {
        VkMessageBox(QStringLiteral("未选择源文件！"), MB_ICONWARNING, QString(), this);
        return;
    }
    const QString source = SelectedSource();
    if (const QString why = UnusableSetReason(source); !why.isEmpty()) {
        RefuseUnusableSet(source, why, this);
        return;
    }
    JetDb* db = GetYearDatabase();
    CVkYearFile* yearFile = GetAppYearFile();
    if (!db || !db->IsOpen())
        return;

    CVkWaitBox wait;
    const QString yearPath = db->GetName();
    // The file is this process's alone for the whole restore: no operator of the program writes
    // into it meanwhile. A file others have open is refused before anything is done or left
    // behind.
    JetFileHold hold;
    if (const QString refused = HoldForReplacementRetrying(hold, yearPath, this); !hold.IsHeld()) {
        wait.Hide();
        // Given up on another operator's file (取消), the restore says what it did not do, as
        // after a 否 at its question.
        if (!refused.isEmpty())
            VkMessageBox(refused, MB_KIND_UNUSABLE_FILE, QString(), this);
        else
            VkMessageBox(QStringLiteral("数据没有恢复。\n") + YearUnchanged(), MB_KIND_NOT_DONE, QString(), this);
        return;
    }
    const QString oldCode = yearFile ? yearFile->GetAccountSetNo() : QString();
    // A year the disk cannot read (its year for the set's header, its tables) is told, unchanged.
    const auto unreadable = [&](const JetError& error) {
        wait.Hide();
        if (!db->IsOpen())
            TryOpen(*db, yearPath);
        VkMessageBox(QStringLiteral("数据恢复失败！\n") + FileFailureLines(yearPath, DatabaseErrorReason(error)) + u'\n'
                         + YearUnchanged(),
                     MB_ICONERROR, QString(), this);
    };
    std::optional<CVkMDBBak> reading;
    try {
        reading.emplace(db);
    } catch (const JetError& error) {
        unreadable(error);
        return;
    }
    CVkMDBBak& set = *reading;
    set.m_pHold = &hold;
    // The set is loaded whole beside the year and asked about before anything of the year
    // changes: a 否 leaves the file as it was, and every other program's commit with it.
    bool codeDeclined = false;
    QString newCode = oldCode;
    set.m_confirm = [&](const QString& built) {
        if (!yearFile)
            return true;
        // A code that cannot be read is never taken for the same one: the set may be another
        // account set's, and the operator is asked, told why it could not be read.
        QString unread;
        JetDb restored;
        if (!TryOpen(restored, built, &unread)) {
            if (unread.isEmpty())
                unread = QStringLiteral("备份件无法打开");
        } else {
            try {
                if (JetRecordset row = restored.OpenRecordset(QStringLiteral("Select rtrim(AN) From SYSTAB")); !row.isEOF())
                    newCode = row.getText(0);
                else
                    unread = QStringLiteral("备份件中没有单位信息");
            } catch (const JetError& error) {
                unread = DatabaseErrorReason(error);
                if (unread.endsWith(u'！'))
                    unread.chop(1);
            }
        }
        if (restored.IsOpen())
            restored.Close();
        if (unread.isEmpty() && newCode == oldCode)
            return true;
        const QString question =
            unread.isEmpty()
                ? QStringLiteral("当前数据文件的标识码为：“%1”，\n备份件的标识码为：“%2”，\n两者不一致！\n"
                                 "用备份件替换当前数据文件吗？")
                      .arg(oldCode, newCode)
                : QStringLiteral("当前数据文件的标识码为：“%1”，\n备份件的标识码无法读出（%2），\n不能确定两者是否一致！\n"
                                 "用备份件替换当前数据文件吗？")
                      .arg(oldCode, unread);
        const bool replace =
            VkMessageBox(question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, QString(), this) == IDYES;
        codeDeclined = !replace;
        return replace;
    };
    bool restored = false;
    try {
        restored = set.Restore(source, 2, this);
    } catch (const JetError& error) {
        unreadable(error);
        return;
    }
    if (restored) {
        if (yearFile)
            yearFile->GetAccountSetNo(true);
        wait.Hide();
        // Every row of the set went in: a table or field the year lacked was made from the set.
        VkMessageBox(QStringLiteral("数据恢复成功！\n  请退出重新注册。"), MB_ICONINFORMATION, QString(), this);
        m_nStep = 11;
        if (QWidget* cancel = GetDlgItem(IDCANCEL))
            cancel->setEnabled(false);
        m_pSources->setEnabled(false);
        SetConfirm(QStringLiteral("&S.重新注册"));
        // The hint asking for 恢复数据 is done with.
        SetHint(Blanks() + QStringLiteral("数据恢复成功！\r\n") + Blanks()
                + QStringLiteral("请按“重新注册”按钮重新注册后再使用恢复的数据。"));
        WriteLog(23, QStringLiteral("成功地进行了数据恢复"));
        return;
    }
    wait.Hide();
    if (codeDeclined) {
        VkMessageBox(YearUnchanged(), MB_KIND_NOT_DONE, QString(), this);
        return;
    }
    WriteLog(23, QStringLiteral("数据恢复失败。"));
    // A restore that did not go through never changed the file (the set is loaded into a new
    // file first and copied in by the engine in one write); it only has to be open again.
    if (!db->IsOpen() && !TryOpen(*db, yearPath)) {
        VkMessageBox(QStringLiteral("复原原数据失败！\n  当前数据文件被破坏，您只有新建一套账，\n然后从其它备件中恢复数据！"),
                     MB_ICONERROR, QString(), this);
        return;
    }
    if (yearFile)
        yearFile->GetAccountSetNo(true);
    if (set.WasDeclined())
        VkMessageBox(QStringLiteral("数据没有恢复。\n") + YearUnchanged(), MB_KIND_NOT_DONE, QString(), this);
    else
        VkMessageBox(QStringLiteral("数据恢复失败！\n") + YearUnchanged(), MB_KIND_FAILED, QString(), this);
}

QString CVkBackupDlg::YearUnchanged()
{
    return QStringLiteral("当前年度数据文件没有改变，仍是恢复前的数据。");
}

void CVkBackupDlg::OnFileBox()
{
    // The system's file box, to look at files only: nothing is taken from it.
    PromptForFile(FileChoice::Open, QString(), m_strLocation, QString(), this);
}
