/*
 * Creates the data file of a new year in an account-set folder, lists the years already there and
 * deletes one on the Delete key. A change of path clears the year and refills the list, and the
 * list in turn decides through UpdateCreateButton whether a year may be created. CreateYearFile
 * builds the file under a side name, fills it with defaults or from a neighbouring year through
 * CopyYearInfo, and gives it its real name only once it is complete. m_bFilling marks the
 * program's own writes to the fields, whose change signals must not be taken for typing.
 */
#include "admin/VkNewYearFileDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkLoginCheck.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/SysCsTab.h"
#include "data/VkDbset.h"
#include "data/VkPath.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileHold.h"
#include "ui/VkEdit.h"
#include "ui/VkFolderDlg.h"
#include "ui/VkWaitBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <optional>

namespace {

// Gives null without services, without a year file object or with its database closed, so callers
// need to test only the pointer.
CVkYearFile* OpenYearFile()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile && yearFile->m_database.IsOpen() ? yearFile : nullptr;
}

int CountRows(JetDb& db, const char* table)
{
    // The table name goes into the SQL text as it stands, so only fixed names such as "OPR" and
    // "PWR" may be passed.
    return ExecScalarLong(db, QStringLiteral("SELECT Count(*) FROM ") + QString::fromLatin1(table));
}

} // namespace

// Moves a date of the form YYYYMMDD by whole years. Text that is not eight digits, a month outside
// 1 to 12 or a resulting year outside 1 to 9999 comes back unchanged.
QString ShiftDateByYears(const QString& date, int years)
{
    if (date.size() != 8)
        return date;
    for (QChar c : date)
        if (c < u'0' || c > u'9')
            return date;
    const int year = date.left(4).toInt() + years;
    const int month = date.mid(4, 2).toInt();
    int day = date.mid(6, 2).toInt();
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return date;
    // 29 February is the case that matters: "20240229" moved by 1 becomes "20250228", because the
    // day is cut to the length of the month in the new year.
    day = std::min(day, DaysInMonth(year, month));
    return QString::asprintf("%04d%02d%02d", year, month, day);
}

CVkNewYearFileDlg::CVkNewYearFileDlg(QWidget* parent) : CVkDlg(813, parent, 128)
{
    setWindowTitle(QStringLiteral("建立新年度数据文件"));
    // Without an open year file the account sets' root is offered, where new sets belong.
    const CVkYearFile* open = OpenYearFile();
    m_strPath = open ? open->GetFolder() : GetDataRootFolder();

    m_pPath = new CVkEdit(this);
    SetControlId(m_pPath, 1155);
    m_pPath->setMinimumWidth(320);
    m_pYear = new CVkEdit(this);
    SetControlId(m_pYear, 1105);
    m_pList = new QListWidget(this);
    SetControlId(m_pList, 1157);
    m_pList->setSortingEnabled(true);
    // The Delete key is caught in eventFilter, which sees the list's key presses before the list
    // does.
    m_pList->installEventFilter(this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("路径:"), this), 0, 0);
    grid->addWidget(m_pPath, 0, 1, 1, 2);
    grid->addWidget(MakeButton(1074, QStringLiteral("&B.浏览…")), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("输入新建年度:"), this), 1, 0);
    grid->addWidget(m_pYear, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("已有年度文件->"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_pList, 2, 1, 2, 1);
    QString note = QStringLiteral("    注意：当建立了新年\r度文件后，请使用年末转\r账功能转账。\r    删除年度文件之前请\r做好备份。");
    note.replace(u'\r', u'\n');
    grid->addWidget(new QLabel(note, this), 2, 2, 1, 2, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("删除：按删除键"), this), 3, 2, 1, 2, Qt::AlignBottom);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* create = MakeButton(IDOK, QStringLiteral("&N.新建"));
    create->setDefault(true);
    buttons->addWidget(create);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Tab and Enter in reading order: the folder with its button, the year, the years there
    // are, then 新建.
    QWidget* order[] = {m_pPath, GetDlgItem(1074), m_pYear, m_pList, create, GetDlgItem(IDCANCEL)};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_pPath, &QLineEdit::textChanged, this, [this] {
        if (!m_bFilling)
            OnPathChanged();
    });
    connect(m_pYear, &QLineEdit::textChanged, this, [this] {
        if (!m_bFilling) {
            m_strYear = m_pYear->text();
            UpdateCreateButton();
        }
    });
}

bool CVkNewYearFileDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pPath->SetInputType(QStringLiteral("MDBSTRING"), 260);
    m_pPath->setMaxLength(260);
    m_pYear->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    m_pYear->setMaxLength(4);
    // Filling the fields this way keeps their handlers silent, so the list and the button have to
    // be brought up to date by hand afterwards.
    UpdateData(false);
    FillYearList();
    UpdateCreateButton();
    return true;
}

bool CVkNewYearFileDlg::DoDataExchange(bool saveAndValidate)
{
    // Without the flag, setting the path would run OnPathChanged, which clears m_strYear before
    // the line below can show it.
    m_bFilling = true;
    if (saveAndValidate) {
        m_strPath = m_pPath->text();
        m_strYear = m_pYear->text();
    } else {
        m_pPath->setText(m_strPath);
        m_pYear->setText(m_strYear);
    }
    m_bFilling = false;
    return true;
}

// The year typed so far was judged against the other folder's list, so it is dropped. The list
// must be filled before the button is updated, as the button's state is read from it.
void CVkNewYearFileDlg::OnPathChanged()
{
    m_strPath = m_pPath->text();
    m_strYear.clear();
    m_bFilling = true;
    m_pYear->clear();
    m_bFilling = false;
    FillYearList();
    UpdateCreateButton();
}

void CVkNewYearFileDlg::FillYearList()
{
    m_pList->clear();
    const QString ext = GetAppDataFileExtension();
    const QString folder = QDir::fromNativeSeparators(m_strPath);
    // This runs at each change of the text, so a half-typed path is usual here and simply leaves
    // the list empty.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.") + ext}, QDir::Files | QDir::Hidden | QDir::System);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const QFileInfo& file : files) {
        // A hidden or read-only file is not offered, though it still occupies its name.
        // CreateYearFile therefore tests the final path itself and does not rely on the list
        // alone.
        if (file.isDir() || file.isHidden() || !(file.permissions() & anyWrite) || !file.isWritable())
            continue;
        const QString title = file.completeBaseName();
        if (title.size() != 4)
            continue;
        if (IsListedYearFile(file, ext) && m_pList->findItems(title, Qt::MatchExactly).isEmpty())
            m_pList->addItem(title);
    }
    ShowListFocus();
}

bool CVkNewYearFileDlg::IsListedYearFile(const QFileInfo& file, const QString& extension)
{
    // Each round opens the file and closes it again. Code -14 is taken as busy and leads to the
    // question, whose "yes" starts another round; a file that fails for any other reason is not
    // listed.
    for (;;) {
        CVkYearFile probe;
        const bool opened = probe.Open(file.absoluteFilePath(), QStringLiteral("101"), 0, extension);
        const bool busy = !opened && probe.GetLastCode() == -14;
        probe.Close();
        if (!busy)
            return opened;
        // A year file another operator holds cannot be recognised now: it is said, and
        // listed all the same when he is not waited for, for its year is taken.
        // The file is named once, by the busy message.
        if (!probe.AskRetryBusy(QStringLiteral("读取年度文件"), this))
            return true;
    }
}

void CVkNewYearFileDlg::ShowListFocus()
{
    // An empty list has nothing to show the focus on: Tab passes it by. With years in it, the
    // first is current, so the focus shows on a row.
    m_pList->setFocusPolicy(m_pList->count() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (m_pList->count() > 0 && !m_pList->currentItem())
        m_pList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void CVkNewYearFileDlg::UpdateCreateButton()
{
    // Comparing as text is enough because the length is tested first: "1989" is refused and "1990"
    // allowed, unless the list already holds it.
    const bool free = m_strYear.size() == 4 && m_strYear >= QStringLiteral("1990")
                      && m_pList->findItems(m_strYear, Qt::MatchExactly).isEmpty();
    if (QWidget* create = GetDlgItem(IDOK))
        create->setEnabled(free);
}

// Returns the folder with a closing slash, creating the levels that do not exist yet, or an empty
// string when the name is refused or a level cannot be made.
QString CVkNewYearFileDlg::NormaliseFolder(const QString& typed)
{
    QString folder = QDir::fromNativeSeparators(typed.trimmed());
    // There are no drives: a folder is named from the root.
    if (!folder.startsWith(u'/'))
        return QString();
    for (QChar c : QStringLiteral("*:?\"><|"))
        if (folder.contains(c))
            return QString();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (folder.contains(QStringLiteral("//")))
        return QString();
    // For "/data/new/" the levels tried are "/data" and "/data/new"; the root is skipped, and for
    // "/" alone the loop does not run. A level that exists but is no folder ends the attempt, and
    // levels made before a failure stay.
    for (qsizetype slash = folder.indexOf(u'/', 1); slash > 0; slash = folder.indexOf(u'/', slash + 1)) {
        const QString level = folder.left(slash);
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(level))
            return QString();
    }
    return folder;
}

bool CVkNewYearFileDlg::ValidateInput()
{
    // False whatever came of it, so the input does not pass as an accepted OK and the dialog can
    // go on to another year. A busy file leaves CreateYearFile as a JetError, which passes through
    // here.
    CreateYearFile();
    return false;
}

bool CVkNewYearFileDlg::CopyYearInfo(JetDb& source, JetDb& target)
{
    VK_Dbset unit(0, 0, 7, source);
    // The selected expressions carry no alias, so they are fetched by the names Jet gives them,
    // Expr1000 to Expr1006, in the order of the SELECT.
    for (int i = 0; i < 7; ++i)
        unit.m_textNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
    unit.Open(QStringLiteral("SELECT TRIM(NA),TRIM(KJ),TRIM(AN),TRIM(JT),TRIM(T1),TRIM(T13),TRIM(PY) FROM SYSTAB"));
    if (unit.IsEOF())
        return false;
    const QStringList& v = unit.m_textValues;
    const int newYear = m_strYear.toInt();
    // The order differs from the SELECT: v[3] to v[5] go to JT, T1 and T13, after PY and MM. PY
    // takes the new year and MM starts at 0; the old year in v[6] is used only for the date shift
    // below.
    target.Execute(QStringLiteral("INSERT INTO SYSTAB(NA,KJ,AN,PY,MM,JT,T1,T13) \t\tVALUES(?,?,?,?,0,?,?,?)"),
                   {v[0], v[1], v[2], std::int64_t(newYear), v[3], v[4], v[5]}, dbFailOnError);
    CVkAppServices* services = GetAppServices();
    if (!services || !services->CopyNewYearTables(source, target))
        return false;
    if (TableExists(target, QStringLiteral("SysCsTab"))) {
        // Each date moves by the years between the files and stays a date of eight digits.
        const int years = newYear - v[6].toInt();
        CSysCsTabArray calendar;
        CSysCsTab(&target).ReadAll(4, calendar);
        for (const CSysCsTab& row : calendar) {
            const QString moved = ShiftDateByYears(row.CsVal.trimmed(), years);
            // Values that are not dates come back from ShiftDateByYears as they were, so a row is
            // written only if shifting or trimming changed its text.
            if (moved != row.CsVal)
                target.Execute(QStringLiteral("Update SYSCSTAB Set CSVAL=? Where Cs=4 And CsN=?"),
                               {moved, std::int64_t(row.CsN)}, dbFailOnError);
        }
        target.Execute(QStringLiteral("Delete From SYSCSTAB Where CS=9000"), dbFailOnError);
        target.Execute(QStringLiteral("Delete From SYSCSTAB Where CS=6"), dbFailOnError);
    }
    return true;
}

void InsertDefaultYearRows(JetDb& target, int year)
{
    if (CVkAppServices* services = GetAppServices())
        services->InsertSystemDefaults(target, year);
    // A file this program makes is of its own data version: its first login has nothing
    // to upgrade.
    CSysCsTab stamp(&target);
    // Deleting before inserting leaves one row under this key, whether or not the defaults above
    // wrote one.
    stamp.Delete(9133, 1);
    stamp.Set(9133, 1, QStringLiteral("0"), QString::number(kDataVersion));
    stamp.Insert(stamp, nullptr, dbFailOnError);
}

// Works in stages: ask, clear leftovers, build under a side name, compare the row counts, put in
// place, refresh the dialog. A stage that fails fills the failure text, the following ones run
// only while it is empty, and one block near the end cleans up for them all.
void CVkNewYearFileDlg::CreateYearFile()
{
    UpdateData(true);
    if (m_strYear.size() != 4 || !m_pList->findItems(m_strYear, Qt::MatchExactly).isEmpty())
        return;
    if (VkMessageBox(QStringLiteral("真的要在：\n%1\n位置下建立%2年的数据文件吗？").arg(m_strPath, m_strYear),
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
        return;
    // Comes after the question because it may create folders; a "no" leaves the disk untouched.
    const QString folder = NormaliseFolder(m_strPath);
    if (folder.isEmpty()) {
        VkMessageBox(QStringLiteral("账套文件夹名无效！"), MB_ICONERROR);
        return;
    }
    const QString ext = GetAppDataFileExtension();
    const QString finalPath = folder + m_strYear + u'.' + ext;
    const QString createFailed = QStringLiteral("创建年度文件“%1%2.%3” 失败！").arg(folder, m_strYear, ext);

    // The years of the list in ascending order (four digits each, so text order is year order).
    QStringList years;
    for (int i = 0; i < m_pList->count(); ++i)
        years << m_pList->item(i)->text();
    years.sort();
    QString sourceYear;
    if (!years.isEmpty()) {
        // The nearest earlier year is preferred, and the earliest later one serves if there is
        // none. With 2021, 2022 and 2024 listed, 2025 copies from 2024, 2023 from 2022 and 2020
        // from 2021. The new year itself cannot be in the list, as that was refused above. An
        // empty list leaves the source empty, and the file then gets default rows.
        if (years.last() < m_strYear)
            sourceYear = years.last();
        else if (years.first() > m_strYear)
            sourceYear = years.first();
        else
            for (auto it = years.crbegin(); it != years.crend(); ++it)
                if (*it < m_strYear) {
                    sourceYear = *it;
                    break;
                }
    }
    const QString sourcePath = sourceYear.isEmpty() ? QString() : folder + sourceYear + u'.' + ext;

    auto wait = std::make_unique<CVkWaitBox>();
    QString failure;
    // A file another operator holds stops the creation like any failure, then goes on to the
    // busy message with 重试 instead of the creation's own.
    std::optional<JetError> busy;
    // What a creation killed here left (the file and its journal) goes first: only a file whose
    // process has ended and that nobody has open. Its name is a side file's of the new year,
    // which the start's sweep knows too.
    const QString buildPrefix = m_strYear + u'.' + ext + QStringLiteral("_vkBuild");
    LeftoversOfEndedRuns(folder, buildPrefix, [](const QString& left) {
        const QString journal = QStringLiteral("-journal");
        if (left.endsWith(journal)) {
            // A journal whose database still exists is left to that database's own turn, since it
            // goes only together with it. One without its database is removed by itself.
            if (!QFileInfo::exists(left.chopped(journal.size())))
                QFile::remove(left);
            return;
        }
        JetFileHold hold;
        // Taken without waiting: a leftover that cannot be held at once is in use and stays. The
        // hold lasts to the end of the callback, so it covers both removals.
        if (hold.Acquire(left, 0) != JetFileHold::Held)
            return;
        QFile::remove(left + journal);
        QFile::remove(left);
    });
    // The random tail of eight hex digits gives each attempt a name of its own, so two creations
    // of the same year do not write into one file.
    const QString buildPath =
        SideFileName(finalPath, QStringLiteral("_vkBuild")) + QUuid::createUuid().toString(QUuid::Id128).left(8);
    CVkAppServices* services = GetAppServices();
    {
        JetDb target;
        JetDb source;
        try {
            if (QFileInfo::exists(finalPath) || !services)
                throw JetError(JetErrorClass::IO, QString());
            target.Create(buildPath, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        } catch (const JetError& error) {
            failure = createFailed + (error.message().isEmpty() ? QString() : u'\n' + DatabaseErrorText(error));
        }
        if (failure.isEmpty()) {
            try {
                services->CreateSystemTables(target);
                if (sourcePath.isEmpty()) {
                    InsertDefaultYearRows(target, m_strYear.toInt());
                    // A file without any operator or right counts as failed, even if each
                    // statement went through.
                    if (CountRows(target, "OPR") == 0 || CountRows(target, "PWR") == 0)
                        failure = createFailed;
                } else {
                    try {
                        source.Open(sourcePath, true);
                    } catch (const JetError& error) {
                        // Why, in the operator's words; a file another operator holds goes on
                        // to the busy message, with 重试.
                        if (error.kind() == JetErrorClass::Locked)
                            busy = error;
                        failure = QStringLiteral("打开年度文件“%1” 失败！").arg(sourcePath) + u'\n' + DatabaseErrorText(error);
                    }
                    // The new file must hold every operator and right of the old one. What
                    // stopped the copy is named; a busy file goes on to the busy message.
                    if (failure.isEmpty()) {
                        QString why;
                        bool copied = false;
                        try {
                            // The test against 0 is not covered by the comparison after it: two
                            // empty operator tables would agree in number. The && also skips the
                            // counts when the copy itself reported failure.
                            copied = CopyYearInfo(source, target) && CountRows(target, "OPR") != 0
                                     && CountRows(target, "OPR") == CountRows(source, "OPR")
                                     && CountRows(target, "PWR") == CountRows(source, "PWR");
                        } catch (const JetError& error) {
                            // Whatever is thrown on from here lands in the outer catch, which
                            // keeps a Locked error in busy.
                            PassOnBusyFile(error);
                            why = u'\n' + DatabaseErrorText(error);
                        }
                        // With no error caught, why is empty: either CopyYearInfo returned false
                        // or the counts differ, and only the source file is named.
                        if (!copied)
                            failure = QStringLiteral("从年度文件“%1”拷贝信息失败！").arg(sourcePath) + why;
                    }
                }
            } catch (const JetError& error) {
                if (error.kind() == JetErrorClass::Locked)
                    busy = error;
                failure = createFailed + u'\n' + DatabaseErrorText(error);
            }
        }
        // Both files are closed before the build file is moved to its final name or deleted.
        if (source.IsOpen())
            source.Close();
        if (target.IsOpen())
            target.Close();
    }
    // Through the writer's rule: a year that came under the name meanwhile is never replaced
    // unasked, nor one in use at all.
    if (QString reason; failure.isEmpty() && !PutFileInPlace(buildPath, finalPath, &reason))
        failure = createFailed + u'\n' + FileFailureLines(finalPath, reason);
    if (!failure.isEmpty()) {
        // The half-built file goes first, whichever way the failure is reported. The wait box is
        // hidden before anything else is shown, and a busy file leaves by exception instead of the
        // message. The typed year is kept, so the operator can try again at once.
        QFile::remove(buildPath);
        wait->Hide();
        if (busy)
            throw *busy;
        VkMessageBox(failure, MB_ICONERROR);
        m_pYear->setFocus();
        return;
    }
    if (!sourcePath.isEmpty())
        CVkLogDb(5, QStringLiteral("建立年数据文件：") + m_strYear);

    wait->Hide();
    // Set only on success, and before m_strYear is cleared below; the new year is looked up in the
    // refilled list by this copy.
    m_strNewFolder = folder;
    m_strNewYear = m_strYear;
    // The verdict on a line of its own: a long path wraps, never inside "创建成功！".
    VkMessageBox(QStringLiteral("年度文件“%1%2.%3”\n创建成功！").arg(folder, m_strYear, ext), MB_ICONINFORMATION);
    wait.reset();
    m_strYear.clear();
    m_bFilling = true;
    m_pYear->clear();
    m_bFilling = false;
    // The folder is read again rather than the title just added, so the new file passes the same
    // recognition as the others.
    FillYearList();
    UpdateCreateButton();
    const QList<QListWidgetItem*> created = m_pList->findItems(m_strNewYear, Qt::MatchExactly);
    if (!created.isEmpty())
        m_pList->setCurrentItem(created.first());
    m_pYear->setFocus();
}

void CVkNewYearFileDlg::OnDeleteYearFile()
{
    QListWidgetItem* item = m_pList->currentItem();
    // Being current is not enough: ShowListFocus makes a row current without the operator having
    // chosen it.
    if (!item || !item->isSelected())
        return;
    const QString year = item->text();
    // cleanPath drops a closing slash, so "/data/" and "/data" both lead to "/data/2023." plus the
    // extension.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(m_strPath)) + u'/' + year + u'.' + GetAppDataFileExtension();
    // The two paths are compared as files and not as text, so the open year file is refused under
    // another spelling of its path as well.
    if (const CVkYearFile* open = OpenYearFile(); open && SameExistingFile(open->GetPathName(), path)) {
        VkMessageBox(QStringLiteral("%1\n此年度数据文件正在使用，不能删除！").arg(path), MB_ICONERROR);
        return;
    }
    if (VkMessageBox(QStringLiteral("%1\n真的要删除此年度数据文件吗？").arg(path), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION)
        != IDYES)
        return;
    if (!QFile::remove(path)) {
        VkMessageBox(QStringLiteral("删除年度数据文件：\n%1\n失败！").arg(path), MB_ICONERROR);
        return;
    }
    // The row goes only after the file is really gone. takeItem hands the item over to the caller,
    // who must delete it; item is not valid after this. UpdateCreateButton below then finds the
    // year free again.
    delete m_pList->takeItem(m_pList->row(item));
    CVkLogDb(5, QStringLiteral("删除年度数据文件：") + path);
    UpdateCreateButton();
}

void CVkNewYearFileDlg::OnBrowse()
{
    CVkFolderDlg dialog(m_strPath, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_strPath = dialog.GetFolder();
    // The change signal is muted and OnPathChanged called directly, so it runs exactly once, even
    // when the folder picked equals the text already shown and no signal would come.
    m_bFilling = true;
    m_pPath->setText(m_strPath);
    m_bFilling = false;
    OnPathChanged();
}

bool CVkNewYearFileDlg::OnCommand(int id)
{
    if (id == 1074) {
        OnBrowse();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

bool CVkNewYearFileDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The key press is not swallowed after the deletion: it goes on to the base class, whose
    // answer decides whether the list gets it too.
    if (watched == m_pList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        OnDeleteYearFile();
    return CVkDlg::eventFilter(watched, event);
}
