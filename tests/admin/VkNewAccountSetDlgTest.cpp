/*
 * Drives the account set search dialog through its controls and checks the folders, years, result
 * path and log entries that come out. The fixture lays out a small tree of year files under root;
 * a test then queues a lambda in a VkModalScript, and DoModal runs it while the dialog is up. In
 * that lambda control 1105 takes the location, command 1160 returns once the search is over, and
 * command 1009 opens the chosen year. What outlives the dialog is checked after DoModal. The last
 * test compares snapshots of a folder to show that searching leaves it unchanged.
 */
#include "AdminTestSupport.h"

#include "support/SideFiles.h"

#include "admin/VkLogDb.h"
#include "admin/VkNewAccountSetDlg.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

class VkNewAccountSetDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The tests compare full paths built on root, so it has to be set before the files below
        // are made.
        root = setsRoot();
        makeYearFile(u"A/2006.rwd"_s, 2006);
        makeYearFile(u"A/sub/C/2007.rwd"_s, 2007);  // a set below a set
        makeYearFile(u"B/2006.rwd"_s, 2006);
        b2007 = makeYearFile(u"B/2007.rwd"_s, 2007);
        QDir().mkpath(root + u"/D"_s);
        // D holds only plain text, one file with a year's name and one without. D must stay out of
        // every result, which shows that a name like 2008.rwd is not enough.
        for (const char16_t* name : {u"/D/abcd.rwd", u"/D/2008.rwd"}) {
            QFile text(root + QString::fromUtf16(name));
            EXPECT_TRUE(text.open(QIODevice::WriteOnly));
            text.write("no year file");
        }
    }
    static QStringList items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // A failed ASSERT here leaves just this helper, not the test that called it.
    void writeMounts(const QString& text)
    {
        QFile table(folders.path(u"mounts"_s));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(text.toUtf8());
    }

    QString root;
    QString b2007;
};

TEST_F(VkNewAccountSetDlgTest, FoldersWithYearFilesAreFoundOnce)
{
    CVkNewAccountSetDlg dialog(1);
    VkModalScript script;
    // The step is queued before DoModal, which blocks until the dialog closes; captured locals
    // must therefore outlive that call.
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
        d.GetDlgItemAs<QLineEdit>(1105)->setText(root);
        d.SendCommand(1160);
        EXPECT_FALSE(dlg.IsSearching());
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1105)->text(), root);  // the location typed comes back
        EXPECT_EQ(items(dlg.GetFolderList()), (QStringList{root + u"/A"_s, root + u"/A/sub/C"_s, root + u"/B"_s}));

        // "打开" without a year keeps the dialog.
        d.SendCommand(1009);
        EXPECT_TRUE(d.isVisible());
        // The folders are listed in the order A, A/sub/C, B, so row 2 is B, the one folder here
        // with two years.
        dlg.GetFolderList()->setCurrentRow(2);
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1105)->text(), root + u"/B"_s);
        EXPECT_EQ(items(dlg.GetYearList()), (QStringList{u"2006"_s, u"2007"_s}));
        EXPECT_EQ(dlg.GetYearList()->currentItem()->text(), u"2007"_s);  // the latest
        // Moves off the preselected 2007, so the result path below proves that the operator's
        // choice counts and not the default.
        dlg.GetYearList()->setCurrentRow(0);
        d.SendCommand(1009);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResultPath(), root + u"/B/2006.rwd"_s);
    EXPECT_EQ(dialog.GetLocation(), root + u"/B"_s);
}

TEST_F(VkNewAccountSetDlgTest, TheOpenSetIsChosenAndTheSearchLogged)
{
    // The first case runs with no year file open and expects nothing preselected. The second
    // expects the open file's own folder and year. The order matters, because the login made in
    // the second case stays in app.
    const struct {
        bool loggedIn;
        QString folder;
        QString year;
        QString entries;
    } cases[] = {{false, QString(), QString(), u"0"_s}, {true, root + u"/B"_s, u"2007"_s, u"1"_s}};
    for (const auto& c : cases) {
        if (c.loggedIn) {
            ASSERT_EQ(app.GetYearFile().Open(b2007, u"101"_s, 0, u"rwd"_s), 1);
            ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
        }
        CVkNewAccountSetDlg dialog(1);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(root);
            d.SendCommand(1160);
            // With nothing chosen currentItem() is null; the checks below turn that into an empty
            // string to compare with the case.
            QListWidgetItem* folder = dlg.GetFolderList()->currentItem();
            QListWidgetItem* year = dlg.GetYearList()->currentItem();
            EXPECT_EQ(folder ? folder->text() : QString(), c.folder);
            EXPECT_EQ(year ? year->text() : QString(), c.year);
        });
        dialog.DoModal();
        if (c.loggedIn) {
            EXPECT_EQ(column(app.GetLogDatabasePtr()->GetName(),
                             u"SELECT Count(*) FROM VkLog WHERE nTaskID=4 AND sNote='搜索账套'"_s),
                      QStringList{c.entries});
        }
    }
}

TEST_F(VkNewAccountSetDlgTest, CancelStopsASearchAndTheDialogStays)
{
    CVkNewAccountSetDlg dialog(1);
    VkModalScript script;
    bool openAfterCancel = false;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
        d.GetDlgItemAs<QLineEdit>(1105)->setText(root);
        // Pressed while the search runs: it comes in at the search's first tick.
        QTimer::singleShot(0, &d, [&d] { d.SendCommand(IDCANCEL); });
        // The search handles events while it runs, so the cancel queued above arrives inside this
        // call, before it returns.
        d.SendCommand(1160);
        // Taken here because after DoModal the dialog is closed in any case. Cancel during a
        // search must end the search alone.
        openAfterCancel = d.isVisible();
        EXPECT_TRUE(items(dlg.GetFolderList()).isEmpty());
        EXPECT_TRUE(d.GetDlgItem(1160)->isEnabled());
        EXPECT_TRUE(d.GetDlgItem(1009)->isEnabled());
    });
    dialog.DoModal();
    EXPECT_TRUE(openAfterCancel);
}

TEST_F(VkNewAccountSetDlgTest, TheVolumesAreEveryMountButDiscsAndTheKernels)
{
    // Nine lines with "/" given twice, hence eight mount points in all. Dropping proc, sysfs,
    // devpts and the two disc file systems leaves three. tmpfs stays, since users can keep files
    // there, and \040 is the table's octal escape for a space.
    const QString table = u"/dev/sda1 / ext4 rw 0 0\n"
                          u"proc /proc proc rw 0 0\n"
                          u"sysfs /sys sysfs rw 0 0\n"
                          u"/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                          u"/dev/sr1 /media/dvd udf ro 0 0\n"
                          u"tmpfs /tmp tmpfs rw 0 0\n"
                          u"devpts /dev/pts devpts rw 0 0\n"
                          u"/dev/sdb1 /media/usb\\040disk vfat rw 0 0\n"
                          u"/dev/sda1 / ext4 rw 0 0\n"_s;
    QStringList points;
    for (const CVkVolume& v : SearchableVolumes(table))
        points << v.mountPoint;
    EXPECT_EQ(points, (QStringList{u"/"_s, u"/tmp"_s, u"/media/usb disk"_s}));
    EXPECT_EQ(AllMountPoints(table).size(), 8);
}

TEST_F(VkNewAccountSetDlgTest, AnEmptyLocationSearchesTheVolumes)
{
    makeYearFile(u"V/A/2006.rwd"_s, 2006);
    makeYearFile(u"V/inner/B/2006.rwd"_s, 2006);
    makeYearFile(u"CD/C/2006.rwd"_s, 2006);
    // V/inner is a mount inside another mount, so B can be reached from both lines and must still
    // be listed once. CD is skipped for its iso9660 type although it holds a proper year file.
    writeMounts(QStringLiteral("x %1/V ext4 rw 0 0\nx %1/V/inner ext4 rw 0 0\ny %1/CD iso9660 ro 0 0\n").arg(root));
    CVkNewAccountSetDlg dialog(1);
    // Replaces the machine's mount table, so the result doesn't depend on where the test runs.
    dialog.m_strMountTable = folders.path(u"mounts"_s);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
        d.SendCommand(1160);
        EXPECT_EQ(items(dlg.GetFolderList()), (QStringList{root + u"/V/A"_s, root + u"/V/inner/B"_s}));
    });
    dialog.DoModal();
}

// What a folder holds, byte for byte and time for time, each file's own kind included.
QStringList Snapshot(const QString& folder)
{
    QStringList out;
    // QDir::System is what makes Qt return FIFOs, devices and dangling links; without it a change
    // to one of them would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const char kind = side_files::KindOf(path);
        // lstat describes a link itself, so a dangling link still gives a size and a time.
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QByteArray digest;
        // Only regular files are opened: reading a FIFO that has no writer would block the test.
        if (kind == 'f') {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        // The nanoseconds reveal a rewrite within the same second, even one that puts back the
        // same bytes.
        out << u"%1 %2 %3 %4.%5 %6"_s.arg(path, QChar(kind)).arg(qint64(st.st_size)).arg(qint64(st.st_mtim.tv_sec))
                   .arg(qint64(st.st_mtim.tv_nsec)).arg(QString::fromLatin1(digest));
    }
    // Directory order is unspecified, so two snapshots are comparable only once sorted.
    out.sort();
    return out;
}

// Another program's transaction on a copy of `year`, caught in the middle: the copy and its
// journal are left as a crash would leave them (a hot journal nobody holds).
void LeaveHotJournal(const QString& year, const QString& copy)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(year).constData(), &db), SQLITE_OK);
    // The one-page cache cannot hold 2000 rows of 200 bytes, about 400 KB, so SQLite spills
    // uncommitted pages into the database file. The copy then really needs its journal to become
    // consistent again.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size=1; BEGIN; CREATE TABLE scratch(x); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                           "INSERT INTO scratch SELECT randomblob(200) FROM n; UPDATE SYSTAB SET PY=1999",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::exists(year + u"-journal"_s));
    ASSERT_TRUE(QFile::copy(year, copy));
    // SQLite finds a journal by the database's name plus "-journal", so the copy's journal must
    // carry the copy's name.
    ASSERT_TRUE(QFile::copy(year + u"-journal"_s, copy + u"-journal"_s));
    // Undoes the change in the original, which is why the donor still counts as a year file in the
    // test below.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The search over files no year file search may open as it opens a year file: a year file with
// a FIFO as its journal, one with another program's hot journal, a device, a dangling link, a
// FIFO named as a year file and a folder nobody may read. It ends, lists what is a year file
// beside them, and leaves every byte, time and journal as it found them.
TEST_F(VkNewAccountSetDlgTest, TheSearchReadsOnlyAndPassesWhatIsNoFile)
{
    using namespace side_files;
    const QString place = root + u"/odd"_s;
    const auto at = [&](const QString& relative) { return place + u'/' + relative; };
    const auto yearFile = [&](const QString& relative, int y) { return makeYearFile(u"odd/"_s + relative, y); };
    yearFile(u"plain/2006.rwd"_s, 2006);
    yearFile(u"fifo/2007.rwd"_s, 2007);
    ASSERT_TRUE(MakeFifo(at(u"fifo/2007.rwd-journal"_s)));
    const QString donor = yearFile(u"donor/2008.rwd"_s, 2008);
    QDir().mkpath(at(u"hot"_s));
    LeaveHotJournal(donor, at(u"hot/2008.rwd"_s));
    // The ASSERTs in LeaveHotJournal return from that function only; this line stops the test if
    // one of them failed.
    ASSERT_FALSE(HasFatalFailure());
    QDir().mkpath(at(u"device"_s));
    // Making a device node can fail for lack of rights. The outcome is kept, and the last check
    // expects 'c' or '-' accordingly.
    const bool device = MakeDevice(at(u"device/2009.rwd"_s));
    QDir().mkpath(at(u"link"_s));
    // Nothing ever creates gone/2010.rwd, so the link dangles.
    ASSERT_TRUE(MakeLink(at(u"gone/2010.rwd"_s), at(u"link/2010.rwd"_s)));
    QDir().mkpath(at(u"pipe"_s));
    ASSERT_TRUE(MakeFifo(at(u"pipe/2011.rwd"_s)));
    yearFile(u"closed/2012.rwd"_s, 2012);
    ASSERT_TRUE(QFile::setPermissions(at(u"closed"_s), {}));
    // Gives the folder its permissions back however the test ends, so that it can be entered and
    // removed again.
    const auto reopen = qScopeGuard([&] {
        QFile::setPermissions(at(u"closed"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // The superuser reads a folder whatever its permissions say.
    const bool closedReadable = ::access(QFile::encodeName(at(u"closed"_s)).constData(), R_OK | X_OK) == 0;

    // The folders fifo, hot, device, link and pipe are missing here on purpose: the search must
    // pass them by without failing.
    QStringList expected{at(u"donor"_s), at(u"plain"_s)};
    if (closedReadable)
        expected << at(u"closed"_s);
    expected.sort();
    // Taken after the last change to the tree, permissions included, or the setup itself would
    // show up as a difference.
    const QStringList before = Snapshot(place);

    // Both ways of searching: below a folder typed, and over the volumes of a mount table.
    writeMounts(u"x %1 ext4 rw 0 0\n"_s.arg(place));
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed folder" : "volumes");
        CVkNewAccountSetDlg dialog(1);
        dialog.m_strMountTable = folders.path(u"mounts"_s);
        QStringList found;
        bool ended = false;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
            // An empty location sends the second pass through the mount table, whose single volume
            // is the same folder, so both passes expect the same list.
            d.GetDlgItemAs<QLineEdit>(1105)->setText(typed ? place : QString());
            // Has to exist before the search starts. If it fired, the search had been waiting on
            // one of these FIFOs, and ended becomes false even though the search returned.
            FifoWatchdog watchdog({at(u"fifo/2007.rwd-journal"_s), at(u"pipe/2011.rwd"_s)});
            d.SendCommand(1160);
            ended = !dlg.IsSearching() && !watchdog.fired();
            found = items(dlg.GetFolderList());
        });
        dialog.DoModal();
        EXPECT_TRUE(ended) << "the search waited on a FIFO";
        found.sort();
        EXPECT_EQ(found, expected);
        // Compared after each pass, so a write is pinned to the way of searching that made it. A
        // hot journal rolled back by the search would show here as changed bytes and a vanished
        // file.
        EXPECT_EQ(Snapshot(place), before);
    }
    EXPECT_EQ(KindOf(at(u"hot/2008.rwd-journal"_s)), 'f');
    EXPECT_EQ(KindOf(at(u"fifo/2007.rwd-journal"_s)), 'p');
    EXPECT_EQ(KindOf(at(u"device/2009.rwd"_s)), device ? 'c' : '-');
}

} // namespace
