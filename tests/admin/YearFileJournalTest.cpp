// A year file whose journal is no regular file: the program's open refuses it at once and says
// which file is in the way; recognising it (as the account-set search does) answers no.
#include "AdminTestSupport.h"

#include "support/SideFiles.h"

using namespace Qt::StringLiterals;
using namespace side_files;

namespace {

class YearFileJournalTest : public AdminTest {};

TEST_F(YearFileJournalTest, AFifoAsTheJournalIsRefusedWithItsName)
{
    const QString year = makeYearFile(u"A/2007.rwd"_s, 2007);
    const QString journal = year + u"-journal"_s;
    ASSERT_TRUE(MakeFifo(journal));
    CVkYearFile file;
    PromptScript prompts;
    int opened = -1;
    int recognised = -1;
    {
        FifoWatchdog watchdog({journal});
        opened = file.Open(year, u"101"_s, 1, u"rwd"_s);
        recognised = CVkYearFile().Recognise(year, u"rwd"_s);
        ASSERT_FALSE(watchdog.fired()) << "the open waited on the FIFO";
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(recognised, 0);
    EXPECT_EQ(file.GetLastCode(), -13);
    EXPECT_EQ(prompts.messages(),
              QStringList{u"“%1”\n无法打开此文件！\n数据文件旁的“%2”不是普通文件，无法打开数据文件！"_s.arg(year, journal)});
    EXPECT_EQ(KindOf(journal), 'p');

    // Without it the same file opens and is recognised; any other failure keeps its own message.
    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_EQ(CVkYearFile().Recognise(year, u"rwd"_s), 1);
    EXPECT_EQ(file.Open(year, u"101"_s, 1, u"rwd"_s), 1);
    file.Close();
    QFile text(folders.path(u"sets/A/2008.rwd"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no year file");
    text.close();
    PromptScript other;
    EXPECT_EQ(file.Open(text.fileName(), u"101"_s, 1, u"rwd"_s), 0);
    EXPECT_EQ(other.messages(),
              QStringList{u"“"_s + text.fileName() + u"”\n无法打开此文件！\n文件不是数据库文件，不是年度数据文件。"_s});
}

} // namespace
