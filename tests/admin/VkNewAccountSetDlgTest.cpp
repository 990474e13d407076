#include "AdminTestSupport.h"

#include "admin/VkLogDb.h"
#include "admin/VkNewAccountSetDlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class VkNewAccountSetDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        root = setsRoot();
        makeYearFile(u"A/2006.rwd"_s, 2006);
        makeYearFile(u"A/sub/C/2007.rwd"_s, 2007);  // a set below a set
        makeYearFile(u"B/2006.rwd"_s, 2006);
        b2007 = makeYearFile(u"B/2007.rwd"_s, 2007);
        QDir().mkpath(root + u"/D"_s);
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
        dlg.GetFolderList()->setCurrentRow(2);
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1105)->text(), root + u"/B"_s);
        EXPECT_EQ(items(dlg.GetYearList()), (QStringList{u"2006"_s, u"2007"_s}));
        EXPECT_EQ(dlg.GetYearList()->currentItem()->text(), u"2007"_s);  // the latest
        dlg.GetYearList()->setCurrentRow(0);
        d.SendCommand(1009);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResultPath(), root + u"/B/2006.rwd"_s);
    EXPECT_EQ(dialog.GetLocation(), root + u"/B"_s);
}

TEST_F(VkNewAccountSetDlgTest, TheOpenSetIsChosenAndTheSearchLogged)
{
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
        d.SendCommand(1160);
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
    writeMounts(QStringLiteral("x %1/V ext4 rw 0 0\nx %1/V/inner ext4 rw 0 0\ny %1/CD iso9660 ro 0 0\n").arg(root));
    CVkNewAccountSetDlg dialog(1);
    dialog.m_strMountTable = folders.path(u"mounts"_s);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CVkNewAccountSetDlg&>(d);
        d.SendCommand(1160);
        EXPECT_EQ(items(dlg.GetFolderList()), (QStringList{root + u"/V/A"_s, root + u"/V/inner/B"_s}));
    });
    dialog.DoModal();
}

} // namespace
