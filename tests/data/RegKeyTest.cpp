/*
 * Exercises registry-style access on top of QSettings files: backslash paths are mapped to a
 * settings file and a group in it, and CVkRegKey opens, reads and enumerates them with
 * registry-like result codes. The suite first redirects QSettings to a temporary folder, then each
 * test starts from the same history list and last-use values, written through OpenRegistrySettings
 * and read back through CVkRegKey.
 */
#include "data/RegKey.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The settings of these tests live in a folder of their own, never in the user's.
class RegKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The redirection has to come before the first settings object is made, since
        // QSettings::setPath does not affect objects that already exist.
        s_dir = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_dir->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        auto history = OpenRegistrySettings(u"Software\\ZiRurad\\VkListCtrl\\科目列表"_s);
        ASSERT_TRUE(history);
        // An empty key removes everything in the current group, so each test finds exactly the
        // eleven values written next.
        history->remove(QString());
        for (int i = 1; i <= 11; ++i)
            history->setValue(QString::number(i), u"查找%1"_s.arg(i));
        auto lastUse = OpenRegistrySettings(u"Software\\ZiRurad\\Vkrw\\标准版"_s);
        lastUse->setValue(u"DataDir"_s, u"/home/u/Zelquin数据/2007.rwd"_s);
        lastUse->setValue(u"Opno"_s, u"101"_s);
    }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* RegKeyTest::s_dir = nullptr;

TEST_F(RegKeyTest, KeysMapToTheApplicationsSettingsFile)
{
    // sync writes pending changes to disk; without it the file might not exist yet when it is
    // looked for.
    OpenRegistrySettings(u"Software\\ZiRurad\\Vkrw\\标准版"_s)->sync();
    EXPECT_TRUE(QFileInfo::exists(s_dir->filePath(u"ZiRurad/Vkrw.conf"_s)));
    EXPECT_EQ(OpenRegistrySettings(u"Software\\ZiRurad"_s), nullptr);
}

TEST_F(RegKeyTest, OpenAndQueryString)
{
    CVkRegKey key;
    QString value = u"unchanged"_s;
    EXPECT_EQ(key.QueryString(value, u"DataDir"_s), RegInvalidHandle);
    // A failed Open leaves the key closed, and its code differs from the one a closed key gives.
    EXPECT_EQ(key.Open(RegRoot::CurrentUser, u"Software\\ZiRurad\\Vkrw\\专业版"_s), RegFileNotFound);
    EXPECT_FALSE(key.IsOpen());

    ASSERT_EQ(key.Open(RegRoot::CurrentUser, u"Software\\ZiRurad\\Vkrw\\标准版"_s), RegSuccess);
    EXPECT_EQ(key.QueryString(value, u"DataDir"_s), RegSuccess);
    EXPECT_EQ(value, u"/home/u/Zelquin数据/2007.rwd"_s);
    EXPECT_EQ(key.QueryString(value, u"RootDir"_s), RegFileNotFound);
    EXPECT_EQ(key.Close(), RegSuccess);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.QueryString(value, u"Opno"_s), RegInvalidHandle);

    // The levels above the applications always open, as in the registry.
    EXPECT_EQ(key.Open(RegRoot::CurrentUser, u"Software"_s), RegSuccess);
}

TEST_F(RegKeyTest, EnumValuesInTheOrderTheyWereNumbered)
{
    CVkRegKey key;
    ASSERT_EQ(key.Open(RegRoot::CurrentUser, u"Software\\ZiRurad\\VkListCtrl"_s), RegSuccess);
    QStringList values{u"stale"_s};
    QStringList names{u"stale"_s};
    ASSERT_EQ(key.EnumValues(values, names, u"科目列表"_s), RegSuccess);
    // Eleven values are needed to tell the orders apart: sorted as text, 10 and 11 would come
    // before 2, and names[9] would not be 10.
    ASSERT_EQ(names.size(), 11);
    EXPECT_EQ(names.first(), u"1"_s);
    EXPECT_EQ(names[9], u"10"_s);
    EXPECT_EQ(names.last(), u"11"_s);
    EXPECT_EQ(values[1], u"查找2"_s);
    EXPECT_EQ(values[10], u"查找11"_s);

    EXPECT_EQ(key.EnumValues(values, names, u"凭证列表"_s), RegFileNotFound);
    // A failed lookup empties both lists, so results of the previous call cannot be mistaken for
    // new ones.
    EXPECT_TRUE(values.isEmpty() && names.isEmpty());

    CVkRegKey closed;
    EXPECT_EQ(closed.EnumValues(values, names, u"科目列表"_s), RegInvalidHandle);
}

TEST_F(RegKeyTest, OpenBelowAnOpenKey)
{
    CVkRegKey software;
    ASSERT_EQ(software.Open(RegRoot::CurrentUser, u"Software"_s), RegSuccess);
    CVkRegKey key;
    ASSERT_EQ(key.Open(software, u"ZiRurad\\Vkrw\\标准版"_s), RegSuccess);
    QString value;
    EXPECT_EQ(key.QueryString(value, u"Opno"_s), RegSuccess);
    EXPECT_EQ(value, u"101"_s);
}

} // namespace
