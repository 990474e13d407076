// Every road that writes a year file or reads the open one, run by its own function on a disk
// that fails the engine's reads or writes (an I/O error, the system saying nothing more): each
// tells the operator 磁盘读写出错, never the engine's English, never a damaged file, never a
// full or read-only disk; a year-end into a year on such a disk stops at the first error.
#include "ZwApp.h"
#include "admin/Compact.h"
#include "admin/VkMDBBak.h"
#include "admin/VkNewYearFileDlg.h"
#include "admin/VkYearEndDlg.h"
#include "app/VkMainFrm.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"
#include "report/VkbbData.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbDocTemplate.h"
#include "admin/VkBackupDlg.h"
#include "support/FailingDisk.h"
#include "support/FailingVfs.h"
#include "support/InventoryFixture.h"
#include "support/TableDigest.h"
#include "support/VoucherDocSupport.h"
#include "support/WidgetEvents.h"
#include "support/YearEndRun.h"

#include <QLineEdit>

#include <functional>
#include <iostream>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class DiskErrorRoadsTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        // Every connection of the test goes through the layer, the year's among them; it
        // fails nothing until a case says so.
        disk.emplace(dir.path());
        std::cout << "[ FailingVfs ] " << failing_calls::g_folder.constData()
                  << ": the engine's reads or writes of files there fail with an I/O error (a file system layer)"
                  << std::endl;
        InventoryFixture::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        ASSERT_TRUE(app.CreateMainFrame());
        startLog();
    }
    void TearDown() override
    {
        if (CVkMainFrm* frame = app.GetMainFrame())
            frame->GetMdiArea()->closeAllSubWindows();
        Settle();
        InventoryFixture::TearDown();
    }

    // What the operator is told while `run` works on a disk failing `call`: the messages,
    // the lines a window writes out, and an error the command's handler would show (the
    // frame shows it as VkDatabaseErrorBox does).
    QStringList toldOnFailingDisk(failing_calls::Call call, const std::function<void(QStringList&)>& run,
                                  const std::vector<int>& answers = {})
    {
        QStringList told;
        PromptScript prompts;
        for (int answer : answers)
            prompts.answer(answer);
        disk->Fail(call, false);
        try {
            run(told);
        } catch (const JetError& error) {
            disk->Fail(failing_calls::None, false);
            VkDatabaseErrorBox(error, nullptr);
        }
        disk->Fail(failing_calls::None, false);
        return prompts.messages() + told;
    }
    // The open year again, as the operator logs in after a road that left it closed.
    void yearOpenAgain()
    {
        if (!ledger().IsOpen())
            ASSERT_EQ(app.GetYearFile().Open(yearPath, u"101"_s, 0, u"rwd"_s), 1);
    }

    // What the operator is told while `run` works with the year's folder (or the one `file`)
    // failing every read and write with the system's EIO; an engine error that leaves the
    // command fails the road.
    QStringList toldOnEio(const std::function<void()>& run, const QString& file = QString())
    {
        PromptScript prompts;
        {
            std::optional<FailingDisk> wholeFolder;
            std::optional<FailingFile> one;
            if (file.isEmpty())
                wholeFolder.emplace(folder, false);
            else
                one.emplace(file);
            try {
                run();
            } catch (const JetError& error) {
                ADD_FAILURE() << "the engine's error left the command: " << error.message().toStdString();
            }
        }
        return prompts.messages();
    }
    // 磁盘读写出错 first, naming the file, and nothing of the engine's words or of a success.
    static void ExpectToldAsADiskError(const QStringList& told, const QString& file)
    {
        const QString all = told.join(u"\n---\n"_s);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told[0].contains(u"磁盘读写出错"_s)) << all.toStdString();
        EXPECT_TRUE(all.contains(file)) << all.toStdString();
        for (const char* never : {"malformed", "disk I/O", "database", "损坏", "新年度中无此科目", "成功"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(never), Qt::CaseInsensitive)) << never << "\n" << all.toStdString();
    }
    // The year as it is on the disk, read afresh.
    static QMap<QString, QStringList> OnDisk(const QString& path)
    {
        JetDb db;
        db.Open(path);
        return DatabaseDigest(db);
    }

    std::optional<failing_calls::FailingCalls> disk;
    TempDir elsewhere;  // on a sound disk: the backup set and the export
};

TEST_F(DiskErrorRoadsTest, EachRoadTellsAFailingDiskAsADiskError)
{
    using failing_calls::Call;
    // Made on the sound disk before the disk fails: a backup set of the year, an export of
    // it, a report stored in it.
    const QString set = elsewhere.file(u"2007.bak"_s);
    {
        PromptScript quiet;
        CVkMDBBak backup(&ledger());
        ASSERT_TRUE(backup.Backup(set));
    }
    const QString exported = elsewhere.file(u"interface"_s);
    ASSERT_TRUE(QDir().mkpath(exported));
    {
        QString failure;
        ASSERT_TRUE(app.ExportStandard(exported, &failure)) << failure.toStdString();
    }
    {
        CVkbbData stored;
        stored.SetGridSize(5, 10);
        stored.sNa = u"资产表"_s;
        stored.arCell[stored.CellIndex(1, 1)] = u"原有"_s;
        ASSERT_TRUE(stored.SaveToDb(8, QString(), false, ledger()));
    }

    const auto newYear = [&](QStringList&) {
        CVkNewYearFileDlg dialog;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1155)->setText(folder);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(u"2008"_s);
            d.SendCommand(IDOK);
            d.SendCommand(IDCANCEL);
        });
        dialog.DoModal();
    };
    const auto restore = [&](QStringList&) {
        CVkMDBBak restore(&ledger());
        restore.Restore(set, 2);
    };
    const auto import = [&](QStringList&) { app.ImportStandard(exported); };
    const auto compact = [&](QStringList&) { CompactDataFile([](int) {}, nullptr); };
    const auto saveReport = [&](QStringList&) {
        // The report is open, and changed, before the disk fails.
        const failing_calls::Call failing = failing_calls::g_fail;
        disk->Fail(Call::None, false);
        CVkbbDoc* doc = FindReportTemplate()->OpenReport(QString(), 1, 8, QString(), false, false);
        ASSERT_NE(doc, nullptr);
        doc->SetCellText(1, 1, u"新的"_s);
        doc->RecordUndo(CBbUndoRec{0, 1, 1, 0, 0, u"原有"_s}, false, true, true);
        disk->Fail(failing, false);
        doc->DoFileSave();
        doc->GetFrame()->deleteLater();
        Settle();
    };
    const auto saveVoucher = [&](QStringList& told) {
        auto doc = NewVoucherDoc();
        ASSERT_TRUE(doc);
        VoucherNote(*doc, u"制证月"_s) = u"01"_s;
        SetVoucherRows(*doc, {{u"收款", "1001", "100", ""}, {u"收款", "5101", "", "100"}});
        doc->SaveData(false);
        told << doc->OutputLines();
    };
    const struct {
        const char* road;
        Call call;
        std::function<void(QStringList&)> run;
        std::vector<int> answers;
    } roads[] = {
        {"a new 2008.rwd written", Call::Write, newYear, {IDYES}},
        {"the restore's side file written", Call::Write, restore, {}},
        {"the import's side file written", Call::Write, import, {}},
        {"the compaction's copy written", Call::Write, compact, {}},
        {"a report saved into the year", Call::Write, saveReport, {}},
        {"a voucher saved", Call::Write, saveVoucher, {}},
        {"the year read by the restore", Call::Read, restore, {}},
        {"the year read by the import", Call::Read, import, {}},
        {"the year read by the compaction", Call::Read, compact, {}},
        {"the year read for a report's save", Call::Read, saveReport, {}},
        {"the year read for a voucher's save", Call::Read, saveVoucher, {}},
        {"a new 2008.rwd made from the year read", Call::Read, newYear, {IDYES}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const QStringList told = toldOnFailingDisk(road.call, road.run, road.answers);
        const QString all = told.join(u"\n---\n"_s);
        EXPECT_TRUE(all.contains(u"磁盘读写出错"_s)) << all.toStdString();
        for (const char* never : {"malformed", "disk I/O error", "database", "SQL", "数据文件无法读写", "损坏", "磁盘已满"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(never), Qt::CaseInsensitive)) << never << "\n" << all.toStdString();
        yearOpenAgain();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(u"2008.rwd"_s)));
}

// A year-end into 2008 on a disk that fails its writes: the first item tells the disk error,
// the others are listed as not carried for that reason, and nothing asks about balances as if
// the new year lacked their subjects.
TEST_F(DiskErrorRoadsTest, AYearEndIntoAYearOnAFailingDiskStopsAtTheFirstError)
{
    const QString next = QDir(folder).filePath(u"2008.rwd"_s);
    {
        JetDb db;
        db.Create(next);
        app.CreateSystemTables(db);
        InsertDefaultYearRows(db, 2008);
    }
    ASSERT_EQ(app.GetYearFile().Open(next, u"101"_s, 0, u"rwd"_s), 1);
    const QStringList told = toldOnFailingDisk(failing_calls::Write, [&](QStringList&) {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& dialog = static_cast<CVkYearEndDlg&>(d);
            for (int row = 0; row < dialog.GetList()->GetItemCount(); ++row)
                dialog.GetList()->SetItemSelected(row, true);
            // An error leaving 结转 would leave the window's button press unanswered.
            try {
                d.SendCommand(IDOK);
            } catch (const JetError& error) {
                ADD_FAILURE() << "结转 let the engine's error out: " << error.message().toStdString();
            }
            d.SendCommand(IDCANCEL);
        });
        CVkYearEndDlg dialog(app.GetYearFile());
        dialog.DoModal();
    });
    const QString all = told.join(u"\n---\n"_s);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told[0].contains(u"磁盘读写出错"_s)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"新年度中无此科目"_s)) << all.toStdString();
    for (const char* never : {"malformed", "disk I/O error", "database", "数据文件无法读写", "损坏"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(never), Qt::CaseInsensitive)) << never << "\n" << all.toStdString();
    ASSERT_GE(told.size(), 2) << all.toStdString();
    // The items not carried, each with the disk's reason; an item carried before the disk
    // failed stays carried, and a log line the disk did not take is said too.
    const QStringList listed = told[1].section(u"\n\n"_s, 0, 0).split(u'\n');
    EXPECT_EQ(listed.value(0), u"以下项目未能结转，其数据保持原样："_s) << all.toStdString();
    for (const QString& item : listed.mid(1))
        EXPECT_TRUE(item.contains(u"：磁盘读写出错"_s)) << item.toStdString();
}

// The roads that copy, rebuild or carry a year, on a disk whose reads and writes end in the
// system's EIO: each tells 磁盘读写出错 with the file before anything else, lets no engine error
// out of its command, and leaves the year as it was.
TEST_F(DiskErrorRoadsTest, EachRoadThatCopiesTheYearTellsEioAndLeavesTheYear)
{
    const QString set = elsewhere.file(u"2007.rwd.bak"_s);
    {
        PromptScript quiet;
        CVkMDBBak backup(&ledger());
        ASSERT_TRUE(backup.Backup(set));
    }
    const QString exported = elsewhere.file(u"interface"_s);
    ASSERT_TRUE(QDir().mkpath(exported));
    ASSERT_TRUE(app.ExportStandard(exported));
    ledger().Close();
    const auto before = OnDisk(yearPath);

    const struct {
        const char* road;
        std::function<void()> run;
    } roads[] = {
        {"数据恢复", [&] {
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 VkModalScript browse;
                 browse.then([&](CVkDlg& f) {
                     f.GetDlgItemAs<QLineEdit>(1013)->setText(elsewhere.path());
                     f.SendCommand(IDOK);
                 });
                 d.SendCommand(3);
                 d.SendCommand(IDOK);
                 if (d.isVisible())
                     d.SendCommand(IDCANCEL);
             });
             CVkBackupDlg dialog(1);
             dialog.DoModal();
         }},
        {"标准接口引入", [&] { app.ImportStandard(exported); }},
        {"整理当前年度数据文件", [&] { CompactDataFile([](int) {}, nullptr); }},
        {"数据备份", [&] {
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 d.SendCommand(IDOK);
                 d.SendCommand(IDCANCEL);
             });
             CVkBackupDlg dialog(0);
             dialog.DoModal();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_EQ(app.GetYearFile().Open(yearPath, u"101"_s, 0, u"rwd"_s), 1);
        // Nothing of the year in the engine's cache: every page is read from the disk.
        ledger().Close();
        ledger().Open(yearPath);
        ExpectToldAsADiskError(toldOnEio(road.run), yearPath);
        if (ledger().IsOpen())
            ledger().Close();
        EXPECT_EQ(DigestDifference(before, OnDisk(yearPath)), QString());
    }
}

// A year-end into a 2008 the disk cannot read or write (2007 beside it sound) says so first,
// never that the new year lacks the subjects whose balances it could not look up.
TEST_F(DiskErrorRoadsTest, AYearEndIntoAYearTheDiskCannotReadSaysSoFirst)
{
    const QString next = QDir(folder).filePath(u"2008.rwd"_s);
    {
        JetDb db;
        db.Create(next);
        app.CreateSystemTables(db);
        InsertDefaultYearRows(db, 2008);
    }
    ASSERT_EQ(app.GetYearFile().Open(next, u"101"_s, 0, u"rwd"_s), 1);
    const auto before = DatabaseDigest(ledger());
    const QStringList told = toldOnEio([&] { CarryEveryItem(app.GetYearFile()); }, next);
    ExpectToldAsADiskError(told, next);
    ledger().Close();
    EXPECT_EQ(DigestDifference(before, OnDisk(next)), QString());
}

} // namespace
