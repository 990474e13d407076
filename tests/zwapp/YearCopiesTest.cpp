// A year holding every table, the operator's own among them, with dates, memos and Nulls, goes
// through the roads that copy, rebuild or carry it: a backup and its restore and a compaction
// give the same year table by table; a new year has every table and field of it and the rows it
// takes over as they were; a year-end carries its items' tables whole.
#include "ZwApp.h"
#include "admin/Compact.h"
#include "admin/VkMDBBak.h"
#include "admin/VkNewYearFileDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/TableDigest.h"
#include "support/WidgetEvents.h"
#include "support/YearEndRun.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

class YearCopiesTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        startLog();
        JetDb& db = ledger();
        // The operator's own table, made in SQL语言数据维护.
        db.Execute(u"Create Table MYNOTE(KNO Char(25), NOTE Char(100), D DateTime)"_s, dbFailOnError);
        db.Execute(u"Create Index MYNOTE On MYNOTE(KNO)"_s, dbFailOnError);
        db.Execute(u"Insert Into MYNOTE(KNO,NOTE,D) Values('1601-1','车床大修','2007-06-20')"_s, dbFailOnError);
        db.Execute(u"Insert Into MYNOTE(KNO) Values('1601-2')"_s, dbFailOnError);
        // Every other table that is empty gets a row of values and a row of Nulls but its first
        // column (another value, so that a copy by keys takes both rows).
        JetTransaction transaction(db);
        for (const JetTableInfo& table : db.Tables()) {
            if (!table.updatable || (table.attributes & dbSystemObject))
                continue;
            if (db.OpenRecordset(u"Select Count(*) From [%1]"_s.arg(table.name)).getLong(0) > 0)
                continue;
            QStringList columns, marks;
            JetValues values, nulls;
            for (const JetFieldInfo& field : db.Fields(table.name)) {
                columns << u'[' + field.name + u']';
                marks << u"?"_s;
                values.push_back(SampleValue(field, 0));
                nulls.push_back(nulls.empty() ? SampleValue(field, 1) : JetValue());
            }
            const QString insert = u"Insert Into [%1](%2) Values(%3)"_s.arg(table.name, columns.join(u','), marks.join(u','));
            db.Execute(insert, values, dbFailOnError);
            db.Execute(insert, nulls, dbFailOnError);
        }
        transaction.commit();
        // Nulls in rows the program wrote.
        db.Execute(u"Update SUBT Set FZN=Null Where KNO='1001'"_s, dbFailOnError);
        db.Execute(u"Update SYSTAB Set AN=Null"_s, dbFailOnError);
    }
    // The n-th sample value (0 or 1) a field of that kind holds.
    static JetValue SampleValue(const JetFieldInfo& field, int n)
    {
        switch (field.type) {
        case dbText: return (n ? u"丁戊己"_s : u"甲乙丙"_s).left(std::max(1, std::min(3, field.size)));
        case dbMemo: return QString(300, n ? u'录' : u'记');
        case dbDate: return n ? u"2007-12-31"_s : u"2007-06-20"_s;
        case dbDouble:
        case dbSingle:
        case dbCurrency: return 1.25 + n;
        default: return std::int64_t(1 + n);
        }
    }
    // The tables a new year takes over from the year before, row for row.
    static QStringList TakenOver()
    {
        return {u"OPR"_s, u"PWR"_s, u"VKFONT"_s, u"VKPAGESET"_s, u"FIELDWIDTH"_s, u"VKFORMLIST"_s,
                u"VKFORMFORMULA"_s, u"VKFORMTOPWORD"_s, u"VKFORMHEADNOTE"_s, u"VKVAR"_s};
    }
    // Every table with its fields (name and type), to compare the tables two years define.
    static QMap<QString, QStringList> Definitions(JetDb& db)
    {
        QMap<QString, QStringList> out;
        for (const JetTableInfo& table : db.Tables())
            if (table.updatable && !(table.attributes & dbSystemObject))
                for (const JetFieldInfo& field : db.Fields(table.name))
                    out[table.name.toUpper()] << u"%1:%2:%3"_s.arg(field.name.toUpper()).arg(field.type).arg(field.size);
        return out;
    }
};

TEST_F(YearCopiesTest, BackupRestoreAndCompactionGiveTheSameYear)
{
    const auto before = DatabaseDigest(ledger());
    ASSERT_TRUE(before.contains(u"MYNOTE"_s));
    ASSERT_TRUE(before.contains(u"ASTDEP"_s));
    const QString set = folders.path(u"2007.rwd.bak"_s);
    {
        PromptScript quiet;
        CVkMDBBak backup(&ledger());
        ASSERT_TRUE(backup.Backup(set)) << quiet.messages().join(u'\n').toStdString();
        CVkMDBBak restore(&ledger());
        ASSERT_TRUE(restore.Restore(set, 2)) << quiet.messages().join(u'\n').toStdString();
        EXPECT_TRUE(quiet.messages().isEmpty()) << quiet.messages().join(u'\n').toStdString();
    }
    EXPECT_EQ(DigestDifference(before, DatabaseDigest(ledger())), QString());
    EXPECT_EQ(Definitions(ledger())[u"MYNOTE"_s], (QStringList{u"KNO:10:25"_s, u"NOTE:10:100"_s, u"D:8:0"_s}));

    const CompactOutcome compacted =
        CompactDatabaseFile(ledger(), [this](JetDb& fresh) { app.CreateSystemTables(fresh); });
    ASSERT_TRUE(compacted.ok) << compacted.message.toStdString();
    EXPECT_EQ(DigestDifference(before, DatabaseDigest(ledger())), QString());
    EXPECT_EQ(Definitions(ledger())[u"MYNOTE"_s], (QStringList{u"KNO:10:25"_s, u"NOTE:10:100"_s, u"D:8:0"_s}));
}

TEST_F(YearCopiesTest, ANewYearAndAYearEndCarryTheirTablesWhole)
{
    const auto year2007 = DatabaseDigest(ledger());
    const auto defined2007 = Definitions(ledger());
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1155)->setText(folder);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(u"2008"_s);
            d.SendCommand(IDOK);
            d.SendCommand(IDCANCEL);
        });
        CVkNewYearFileDlg dialog;
        dialog.DoModal();
        ASSERT_EQ(prompts.messages().value(1), u"年度文件“"_s + folder + u"/2008.rwd”\n创建成功！"_s)
            << prompts.messages().join(u'\n').toStdString();
    }
    const QString next = folder + u"/2008.rwd"_s;
    {
        JetDb made;
        made.Open(next);
        // Every table and field of 2007, the operator's own among them.
        const auto defined2008 = Definitions(made);
        for (auto it = defined2007.cbegin(); it != defined2007.cend(); ++it)
            EXPECT_EQ(defined2008.value(it.key()), it.value()) << it.key().toStdString();
        const auto rows2008 = DatabaseDigest(made);
        for (const QString& table : TakenOver())
            EXPECT_EQ(rows2008.value(table), year2007.value(table)) << table.toStdString();
        EXPECT_TRUE(rows2008.value(u"MYNOTE"_s).isEmpty());
        // The report file groups of a year made from the defaults, with the new year.
        EXPECT_EQ(TableDigest(made, u"FMT1"_s), (QStringList{u"N1=i:1|NA=t:年报表"_s, u"N1=i:2|NA=t:月报表"_s}));
        const QStringList values = TableDigest(made, u"FMT3"_s);
        EXPECT_EQ(values.size(), 14);
        EXPECT_TRUE(values.contains(u"N1=i:1|N2=i:1|N3=i:1|NA=t:2008"_s)) << values.join(u'\n').toStdString();
        EXPECT_TRUE(values.contains(u"N1=i:2|N2=i:1|N3=i:1|NA=t:2008"_s)) << values.join(u'\n').toStdString();
    }

    // 年末转账 of every item into 2008.
    ledger().Close();
    ASSERT_EQ(app.GetYearFile().Open(next, u"101"_s, 0, u"rwd"_s), 1);
    // The 2007 labels of the default formats, as a year that kept them would have them.
    {
        JetDb last;
        last.Open(yearPath);
        last.Execute(u"Insert Into FMT3(N1,N2,N3,Na) Values(2,1,2,'2007')"_s, dbFailOnError);
    }
    {
        PromptScript prompts;
        for (int i = 0; i < 20; ++i)
            prompts.answer(IDYES);
        CarryEveryItem(app.GetYearFile());
        Settle();
    }
    const auto carried = DatabaseDigest(ledger());
    // Each report whole, its sub-tables with their contents; the other items' tables as 2007 had them.
    for (const QString& table : {u"BBINFO"_s, u"BBINFO1"_s, u"BBINFO2"_s, u"BBINFO3"_s, u"BBINFO4"_s, u"BBINFO5"_s,
                                 u"BBINFO6"_s, u"BBINFO7"_s, u"CERCLS"_s, u"FLXZ"_s, u"AUTDIR"_s, u"AUTCER"_s, u"WBT"_s,
                                 u"PZMAKERKNO"_s, u"SHEETTAB"_s})
        EXPECT_EQ(carried.value(table), year2007.value(table)) << table.toStdString();
    // No value keeps the old year's label, and none stands twice: the year values of 2007 are
    // 2008's own already.
    for (const QString& row : carried.value(u"FMT3"_s))
        EXPECT_FALSE(row.endsWith(u"NA=t:2007"_s)) << row.toStdString();
    EXPECT_EQ(carried.value(u"FMT3"_s).filter(u"N1=i:2|N2=i:1|"_s), QStringList{u"N1=i:2|N2=i:1|N3=i:1|NA=t:2008"_s});
}

} // namespace
