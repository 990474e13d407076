/*
 * Searches the mounted volumes, or one typed folder, for folders that hold year files, then lets
 * the operator pick a folder and a year. OnSearch runs the whole walk on the window's own thread:
 * SearchDrives or SearchFolder starts the recursive SearchFolderIn, which calls OnTick before each
 * subfolder it enters so that events are handled. OnCancel then only sets m_bStop, and the walk
 * returns at its next entry. m_strLocation carries both the typed text and the folder being
 * searched, so OnSearch saves it first and puts it back afterwards. ValidateInput joins the chosen
 * folder and year into the result path.
 */
#include "admin/VkNewAccountSetDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "ui/VkEdit.h"
#include "ui/VkFolderDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Mount table fields escape blanks and the like as octal ("\040").
QString UnescapeMountField(const QString& field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool ok = false;
        // A backslash counts as an escape only when three more characters follow and read as
        // octal: "/mnt/my\040disk" gives "/mnt/my disk", since octal 040 is 32. Otherwise ok stays
        // false and the character is copied as it stands.
        const int code = field[i] == u'\\' && i + 3 < field.size() ? field.mid(i + 1, 3).toInt(&ok, 8) : 0;
        if (ok) {
            out += QChar(code);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

QList<CVkVolume> ParseMounts(const QString& table)
{
    QList<CVkVolume> mounts;
    for (const QString& line : table.split(u'\n', Qt::SkipEmptyParts)) {
        // The fields wanted are the second, the mount point, and the third, the type. Splitting
        // comes before unescaping: a blank inside a mount point is still "\040" here and cannot
        // break the field in two.
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        mounts.append({UnescapeMountField(fields[1]), fields[2]});
    }
    return mounts;
}

QString ReadMountTable(const QString& path)
{
    QByteArray bytes;
    ReadWholeFile(path, bytes);
    return QString::fromUtf8(bytes);
}

// One frame of the search's animation: a magnifying glass circling.
QPixmap AnimationFrame(int frame)
{
    QPixmap pixmap(47, 47);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    static const QPointF centres[] = {{17, 17}, {27, 19}, {21, 26}};
    // Three centres in turn make the circle. The handle is drawn before the lens, which then
    // covers its inner end; the furthest handle end lies at 27 + 16 = 43 and fits the 47 pixels.
    const QPointF c = centres[frame % 3];
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(c + QPointF(8, 8), c + QPointF(16, 16));
    painter.setPen(QPen(QColor(0x20, 0x50, 0xA0), 3));
    painter.setBrush(QColor(0xD0, 0xE8, 0xFF));
    painter.drawEllipse(c, 10, 10);
    return pixmap;
}

} // namespace

QList<CVkVolume> SearchableVolumes(const QString& mountTable)
{
    // The kernel's own file systems hold no files of anyone's, optical discs are never searched.
    static const QSet<QString> skipped = {
        QStringLiteral("proc"),      QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),    QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),  QStringLiteral("tracefs"),
        QStringLiteral("mqueue"),    QStringLiteral("hugetlbfs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"),       QStringLiteral("autofs"),    QStringLiteral("fusectl"),
        QStringLiteral("configfs"),  QStringLiteral("binfmt_misc"), QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),      QStringLiteral("efivarfs"),  QStringLiteral("iso9660"),
        QStringLiteral("udf"),
    };
    QList<CVkVolume> volumes;
    QSet<QString> seen;
    for (const CVkVolume& mount : ParseMounts(mountTable)) {
        // A skipped type is not noted in seen, so a real file system mounted over an autofs point
        // is still listed when its own line comes. Among the kept mounts the first one at a point
        // wins.
        if (skipped.contains(mount.type) || seen.contains(mount.mountPoint))
            continue;
        const QString& point = mount.mountPoint;
        bool system = false;
        // Mounts below these roots are dropped whatever their type, such as a tmpfs on "/dev/shm".
        // The slash added to the prefix keeps a folder like "/development" in.
        for (const char* root : {"/proc", "/sys", "/dev"})
            system = system || point == QLatin1String(root) || point.startsWith(QLatin1String(root) + u'/');
        if (system)
            continue;
        seen.insert(point);
        volumes.append(mount);
    }
    return volumes;
}

QStringList AllMountPoints(const QString& mountTable)
{
    // Nothing is filtered by type here: the walk of "/" must stop at "/proc" and at a disc's mount
    // point too, although neither is searched as a volume.
    QStringList points;
    for (const CVkVolume& mount : ParseMounts(mountTable))
        if (!points.contains(mount.mountPoint))
            points << mount.mountPoint;
    return points;
}

// With openButton 0 the dialog can only search: 打开 stays disabled and ValidateInput refuses every
// choice.
CVkNewAccountSetDlg::CVkNewAccountSetDlg(int openButton, QWidget* parent)
    : CVkDlg(808, parent, 128), m_nOpenButton(openButton)
{
    setWindowTitle(QStringLiteral("建立新账套"));
    m_pLocation = new CVkEdit(this);
    SetControlId(m_pLocation, 1105);
    m_pFolders = new QListWidget(this);
    SetControlId(m_pFolders, 1159);
    m_pFolders->setMinimumSize(320, 200);
    m_pYears = new QListWidget(this);
    SetControlId(m_pYears, 1162);
    // Sorting puts the highest year in the last row, which FillYears relies on when it selects
    // one.
    m_pYears->setSortingEnabled(true);
    m_pYears->setMaximumWidth(90);
    m_pAnimation = new QLabel(this);
    m_pAnimation->setFixedSize(47, 47);

    auto* label = new QLabel(QStringLiteral("&N.搜索位置："), this);
    SetControlId(label, 1161);
    label->setBuddy(m_pLocation);
    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_pLocation, 0, 1);
    grid->addWidget(MakeButton(1048, QStringLiteral("浏览...")), 0, 2);
    // The picker right after its field.
    SetTabChain({m_pLocation, GetDlgItem(1048)});
    grid->addWidget(m_pFolders, 1, 0, 2, 2);
    grid->addWidget(m_pYears, 1, 2);
    grid->addWidget(m_pAnimation, 2, 2, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    m_pSearch = MakeButton(1160, QStringLiteral("搜索"));
    buttons->addWidget(m_pSearch);
    buttons->addStretch();
    QPushButton* open = MakeButton(1009, QStringLiteral("打开"));
    open->setDefault(true);
    open->setEnabled(m_nOpenButton != 0);
    buttons->addWidget(open);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Started and stopped by OnSearch. As the walk keeps the thread busy, a timeout is delivered
    // only where events are processed, as in OnTick.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(5000);
    connect(m_pTimer, &QTimer::timeout, this, &CVkNewAccountSetDlg::OnTick);
    connect(m_pFolders, &QListWidget::currentTextChanged, this, [this](const QString& folder) {
        // While a search runs m_strLocation belongs to the walk, so a click in the list must not
        // overwrite it. The text is empty when no row is current, for instance after the list was
        // cleared.
        if (m_bSearching || folder.isEmpty())
            return;
        m_strLocation = folder;
        m_pLocation->setText(folder);
        FillYears(folder);
    });
    connect(m_pYears, &QListWidget::itemDoubleClicked, this, [this] { SendCommand(IDOK); });
}

bool CVkNewAccountSetDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // "/" separates folders here; the other characters no file name may hold are refused.
    m_pLocation->SetInputType(QStringLiteral("STRING NOT *?\"><|"), 260);
    m_pLocation->setMaxLength(260);
    m_pAnimation->setPixmap(AnimationFrame(0));
    UpdateData(false);
    return true;
}

bool CVkNewAccountSetDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strLocation = m_pLocation->text();
    else
        m_pLocation->setText(m_strLocation);
    return true;
}

bool CVkNewAccountSetDlg::OnCommand(int id)
{
    switch (id) {
    case 1160:
        OnSearch();
        return true;
    // 打开 has an id of its own and is handed on as IDOK, the command a double click on a year sends
    // too.
    case 1009:
        return CVkDlg::OnCommand(IDOK);
    case 1048: {
        CVkFolderDlg dialog(m_strLocation, this);
        if (dialog.DoModal() == IDOK) {
            m_strLocation = dialog.GetFolder();
            m_pLocation->setText(m_strLocation);
        }
        return true;
    }
    default:
        return CVkDlg::OnCommand(id);
    }
}

void CVkNewAccountSetDlg::OnCancel()
{
    // During a search "取消" stops the search; the dialog stays.
    if (m_bSearching) {
        // The walk is still on the call stack beneath this call, which arrived through OnTick's
        // event processing. A flag is all that can be set; the walk unwinds by itself.
        m_bStop = true;
        return;
    }
    CVkDlg::OnCancel();
}

bool CVkNewAccountSetDlg::IsYearFileOf(const QFileInfo& file) const
{
    // Only a regular file is looked into: a FIFO or a device named like a year file would block
    // the read, and a link leads out of the folder searched.
    struct stat st = {};
    if (::lstat(QFile::encodeName(file.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Both tests are needed: isWritable asks for the current user, and root may write even a file
    // without a single write bit.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const QString ext = GetAppDataFileExtension();
    if (file.isHidden() || !(file.permissions() & anyWrite) || !file.isWritable())
        return false;
    // Four characters before the last dot are required, but not that they are digits; telling a
    // real year file is left to Recognise, which comes last because it has to read the file.
    if (file.completeBaseName().size() != 4 || file.suffix().compare(ext, Qt::CaseInsensitive) != 0)
        return false;
    // The search looks into other people's folders: their files are recognised by reading only.
    const QString path = file.absoluteFilePath();
    // Outside a search m_looked is empty and each call reads the file anew. During one, refusals
    // are kept as well as hits.
    if (m_looked)
        if (const auto known = m_looked->constFind(path); known != m_looked->cend())
            return *known;
    const bool recognised = CVkYearFile().Recognise(path, ext) != 0;
    if (m_looked)
        m_looked->insert(path, recognised);
    return recognised;
}

void CVkNewAccountSetDlg::FillYears(const QString& folder)
{
    m_pYears->clear();
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.") + GetAppDataFileExtension()},
                                                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QString title = file.completeBaseName();
        // Names that differ only in the case of the extension pass the filter together and give
        // the same title, so the title is looked up before it is added.
        if (IsYearFileOf(file) && m_pYears->findItems(title, Qt::MatchExactly).isEmpty())
            m_pYears->addItem(title);
    }
    if (m_pYears->count() > 0)
        m_pYears->setCurrentRow(m_pYears->count() - 1);
}

void CVkNewAccountSetDlg::OnTick()
{
    // The picture changes at every fifth tick, starting with the first. The counter wraps at 100,
    // a multiple of 5, so the rhythm holds across the wrap.
    if (m_nTick % 5 == 0) {
        m_pAnimation->setPixmap(AnimationFrame(m_nFrame % 3));
        ++m_nFrame;
    }
    m_nTick = (m_nTick + 1) % 100;
    m_pLocation->setText(m_strLocation);
    // The search runs here, so the window is painted and "取消" heard at each tick.
    QApplication::processEvents();
}

void CVkNewAccountSetDlg::OnSearch()
{
    UpdateData(true);
    const QString typed = m_strLocation;
    QWidget* open = GetDlgItem(1009);
    // OnTick processes events during the walk, so a click could start a second search inside this
    // one or open a half-found result. The controls for that are locked before the walk begins.
    m_pSearch->setEnabled(false);
    m_pTimer->start();
    m_pLocation->setReadOnly(true);
    open->setEnabled(false);
    m_pFolders->clear();
    m_pYears->clear();
    m_bSearching = true;
    m_bStop = false;
    m_looked.emplace();
    // The kept results go at whichever return is taken, after the FillYears below has used them,
    // so a later look reads the files again.
    const auto forget = qScopeGuard([this] { m_looked.reset(); });

    if (!typed.isEmpty())
        SearchFolder(typed);
    else
        SearchDrives();

    // Must be cleared before a row is made current below, or the list's handler would ignore the
    // change.
    m_bSearching = false;
    m_strLocation = typed;
    m_pLocation->setText(typed);
    m_pSearch->setEnabled(true);
    open->setEnabled(m_nOpenButton != 0);
    m_pLocation->setReadOnly(false);
    m_pTimer->stop();

    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    if (!yearFile || yearFile->GetFolder().isEmpty())
        return;
    const QList<QListWidgetItem*> folders = m_pFolders->findItems(yearFile->GetFolder(), Qt::MatchExactly);
    if (folders.isEmpty())
        return;
    m_pFolders->setCurrentItem(folders.first());
    // Selecting the row fills the years through the handler only if the current row really
    // changed, hence the direct call. The results kept by the search spare a second reading.
    FillYears(yearFile->GetFolder());
    const QList<QListWidgetItem*> years =
        m_pYears->findItems(QString::number(yearFile->GetYear()), Qt::MatchExactly);
    if (!years.isEmpty()) {
        m_pYears->setCurrentItem(years.first());
        CVkLogDb(4, QStringLiteral("搜索账套"));
    }
}

void CVkNewAccountSetDlg::SearchDrives()
{
    const QString table = ReadMountTable(m_strMountTable);
    m_mountPoints = AllMountPoints(table);
    for (const CVkVolume& volume : SearchableVolumes(table)) {
        if (m_bStop)
            break;
        m_strLocation = volume.mountPoint;
        OnTick();
        // A single file can be a mount point too, with nothing below it to walk.
        if (QFileInfo(volume.mountPoint).isDir()) {
            m_strVolume = volume.mountPoint;
            SearchFolderIn(volume.mountPoint, 0);
        }
    }
    // Cleared because SearchFolder shares the walk: below a typed folder, mounted volumes are
    // entered like other folders.
    m_mountPoints.clear();
    m_strVolume.clear();
}

void CVkNewAccountSetDlg::SearchFolder(const QString& folderIn)
{
    QString folder = QDir::fromNativeSeparators(folderIn);
    // "/data//" becomes "/data", while "/" alone is kept.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    SearchFolderIn(folder, 0);
}

void CVkNewAccountSetDlg::SearchFolderIn(const QString& folder, int depth)
{
    // One year file is enough to list the folder, so the rest are not opened. Files sort before
    // folders, so a folder is listed before its subfolders are entered, and those are walked in
    // either case.
    bool recognised = false;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (m_bStop)
            return;
        if (entry.isDir()) {
            // Linked folders are not followed (a link up the tree would never end), and another
            // volume's mount point is searched as that volume.
            if (entry.isSymLink() || depth >= 64 || m_mountPoints.contains(entry.absoluteFilePath()))
                continue;
            m_strLocation = entry.absoluteFilePath();
            OnTick();
            SearchFolderIn(entry.absoluteFilePath(), depth + 1);
            continue;
        }
        if (recognised || !IsYearFileOf(entry))
            continue;
        recognised = true;
        const QString found = entry.absolutePath();
        if (m_pFolders->findItems(found, Qt::MatchExactly).isEmpty())
            m_pFolders->addItem(found);
    }
}

bool CVkNewAccountSetDlg::ValidateInput()
{
    QListWidgetItem* folder = m_pFolders->currentItem();
    QListWidgetItem* year = m_pYears->currentItem();
    // Both a folder and a year must be current: "/data/a" and "2023" give "/data/a/2023." plus the
    // extension. On refusal the result is emptied, so no earlier path is handed back.
    if (m_nOpenButton && folder && year) {
        m_strResult = folder->text() + u'/' + year->text() + u'.' + GetAppDataFileExtension();
        return true;
    }
    m_strResult.clear();
    return false;
}
