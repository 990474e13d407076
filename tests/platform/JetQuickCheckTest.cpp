#include "support/JetFixture.h"

#include <QFile>

namespace {

class JetQuickCheckTest : public JetFileTest {
protected:
    // Enough lines that the table's pages lie far beyond the schema's.
    void addLines()
    {
        db.BeginTrans();
        for (int i = 0; i < 3000; ++i)
            exec(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY) Values('20070105','%1',1,'付办公用品款','1001',1,%2)")
                     .arg(i % 9999, 4, 10, QLatin1Char('0'))
                     .arg(i));
        db.CommitTrans();
    }
};

// The check reads the whole file through a small cache of its own; the connection keeps its
// large cache for the queries that follow, and damage past the first pages is still found.
TEST_F(JetQuickCheckTest, FindsAGarbagePageAndLeavesTheConnectionsCacheAsItWas)
{
    addLines();
    const int before = cacheSize();
    ASSERT_LT(before, -2000);  // the large cache, in KiB
    EXPECT_EQ(db.QuickCheck(), QString());
    EXPECT_EQ(cacheSize(), before);

    const QString path = db.GetName();
    db.Close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / 4096;
    ASSERT_GT(pages, 20);
    file.seek((pages - 3) * 4096);
    file.write(QByteArray(4096, char(0xA5)));
    file.close();

    db.Open(path);
    EXPECT_NE(db.QuickCheck(), QString());
    EXPECT_EQ(cacheSize(), before);
}

} // namespace
