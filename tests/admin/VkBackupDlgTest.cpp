#include "BackupTestSupport.h"

#include "admin/VkBackupDlg.h"
#include "admin/VkFileSwap.h"
#include "admin/VkMDBBak.h"
#include "platform/FileNameText.h"
#include "platform/FileWrite.h"
#include "support/FailingDisk.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Another operator's program on the year file: keeps it open ("open"), or ("write") says it
// is ready, opens the file as soon as it can (waiting as long as it takes) and adds row 77 to
// BAKT, printing "wrote" once that is committed.
TEST(VkBackupDlgChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by VkBackupDlgTest";
    const QString mode = other_process::ChildMode();
    JetDb db;
    if (mode == u"open") {
        db.Open(path);
        other_process::SayReady(path);
    } else if (mode == u"write") {
        other_process::SayReady(path);
        JetDb::SetDefaultBusyTimeout(60000);
        db.Open(path);
        db.Execute(u"INSERT INTO BAKT(N,TX) VALUES(77,'另一操作员')"_s, dbFailOnError);
        std::printf("wrote\n");
        std::fflush(stdout);
    }
    ASSERT_TRUE(other_process::WaitToQuit(path));
}

constexpr char kChild[] = "VkBackupDlgChild.DISABLED_Run";

class VkBackupDlgTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        yearDb().Execute(u"INSERT INTO BAKT(N,S,D,TX) VALUES(1,2,3.25,'备份前')"_s, dbFailOnError);
        // A Null text comes back empty (the set has no mark for it), so the file has none.
        yearDb().Execute(u"UPDATE SYSTAB SET AN='A0001'"_s, dbFailOnError);
        media = folders.path(u"media"_s);
        QDir().mkpath(media);
    }

    // Runs the dialog; the body gets it initialised and shown, and whatever it leaves open
    // is closed with Cancel.
    int run(int mode, const std::function<void(CVkBackupDlg&)>& body)
    {
        VkModalScript script;
        script.then([&](CVkDlg& d) { body(static_cast<CVkBackupDlg&>(d)); });
        CVkBackupDlg dlg(mode);
        return dlg.DoModal();
    }
    // Presses "&B.浏览" and picks the folder in the folder dialog.
    // 卸出数据, then 拷贝 to `target` in the folder `location`: the step the dialog is at then.
    int unloadAndCopy(const QString& location, const QString& target)
    {
        int step = -1;
        run(0, [&](CVkBackupDlg& dlg) {
            dlg.SendCommand(IDOK);
            dlg.m_strLocation = location;
            dlg.m_strFileName = target;
            dlg.UpdateData(false);
            dlg.SendCommand(IDOK);
            step = dlg.m_nStep;
        });
        return step;
    }
    static void browse(CVkBackupDlg& dlg, const QString& folder)
    {
        VkModalScript inner;
        inner.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1013)->setText(folder);
            d.SendCommand(IDOK);
        });
        dlg.SendCommand(3);
    }
    static QPushButton* button(CVkBackupDlg& dlg, int id) { return dlg.GetDlgItemAs<QPushButton>(id); }
    // Restores the first set in the media folder, which does not go through: the dialog stays
    // at its restore step and may be left.
    void restoreNotTaken()
    {
        run(1, [&](CVkBackupDlg& dlg) {
            browse(dlg, media);
            dlg.SendCommand(IDOK);
            EXPECT_EQ(dlg.m_nStep, 10);
            EXPECT_TRUE(button(dlg, IDCANCEL)->isEnabled());
        });
    }
    QStringList logNotes(int code)
    {
        QStringList notes;
        for (JetRecordset rs =
                 app.GetLogDatabasePtr()->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=?"_s, {std::int64_t(code)});
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    QString savedFolder()
    {
        return CSysCsTab(app.GetSettingsDatabasePtr()).GetValue(9006, 1);
    }
    QString defaultName() const
    {
        return CVkBackupDlg::DefaultBackupName(u"示例单位"_s, QDate::currentDate(), 2007, u"rwd"_s);
    }

    QString media;
};

TEST(VkBackupDlgNames, TheDefaultNameAndTheSafetyCopy)
{
    EXPECT_EQ(CVkBackupDlg::DefaultBackupName(u"××单位"_s, QDate(2007, 5, 3), 2007, u"rwd"_s),
              u"××单位20070503_2007_rwd.bak"_s);
    EXPECT_EQ(CVkBackupDlg::DefaultBackupName(u"甲"_s, QDate(2008, 12, 31), 2007, u".rwd"_s), u"甲20081231_2007_rwd.bak"_s);
    // The safety copy of a restore is never a name the restore lists.
    const QString safety = CVkBackupDlg::SafetyCopyPath(u"/d/2007.rwd"_s);
    EXPECT_NE(safety, u"/d/2007.rwd.bak"_s);
    EXPECT_FALSE(safety.endsWith(u".bak"_s, Qt::CaseInsensitive));
}

TEST(VkBackupDlgNames, BackupFilesAreFoundByTheirNamesInEverySubfolder)
{
    TempDir dir;
    const struct {
        const char* name;
        bool listed;
    } cases[] = {
        {"2007.rwd.bak", true},    {"单位20070503_2007_rwd.bak", true}, {"sub/deep/x_RWD.BAK", true},
        {"2007.rwd", false},       {"单位_2007_cwd.bak", false},        {"rwd.bak", true},
        {"wd.bak", false},         {"2007.rwd.bak.txt", false},         {"sub/2007.rwd_vkSafety", false},
    };
    QStringList expected;
    for (const auto& c : cases) {
        const QString file = dir.file(QString::fromUtf8(c.name));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (c.listed)
            expected << file;
    }
    expected.sort();
    EXPECT_EQ(CVkBackupDlg::FindBackupFiles(dir.path(), u"rwd"_s), expected);
}

TEST_F(VkBackupDlgTest, BackupUnloadsThenCopiesIntoTheChosenFolder)
{
    PromptScript prompts;
    prompts.answer(IDNO).answer(IDYES);  // the two overwrite questions
    const QString work = path + u".bak"_s;
    const QString target = media + u'/' + defaultName();
    run(0, [&](CVkBackupDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"数据备份"_s);
        EXPECT_EQ(button(dlg, IDOK)->text(), u"&S.卸出数据"_s);
        EXPECT_TRUE(dlg.GetDlgItem(1060)->isHidden());
        EXPECT_FALSE(button(dlg, 3)->isEnabled());
        EXPECT_EQ(dlg.m_strWorkFile, work);
        EXPECT_EQ(dlg.m_strLocation, QFileInfo(path).absolutePath() + u'/');
        EXPECT_EQ(dlg.m_strHint, u"    备份数据前应当先从数据库中卸出数据，请按“卸出数据”按钮卸出数据。"_s);

        dlg.SendCommand(IDOK);  // unload
        ASSERT_EQ(dlg.m_nStep, 1);
        EXPECT_TRUE(QFileInfo::exists(work));
        EXPECT_EQ(button(dlg, IDOK)->text(), u"&S.拷贝"_s);
        EXPECT_TRUE(button(dlg, 3)->isEnabled());
        EXPECT_TRUE(dlg.m_strHint.startsWith(u"    已成功地卸出数据！\r\n    备份件长度为："_s));
        EXPECT_TRUE(dlg.m_strHint.contains(u"将文件“"_s + work + u"”拷贝到您的介质上"_s));
        // No folder saved yet: the home folder, which the hint names (no floppy disk).
        EXPECT_EQ(dlg.m_strLocation, QDir::homePath() + u'/');
        EXPECT_TRUE(dlg.m_strHint.contains(u"系统为您默认的备份位置是“"_s + QDir::homePath() + u"/”"_s))
            << dlg.m_strHint.toStdString();
        EXPECT_FALSE(dlg.m_strHint.contains(u"软盘"_s) || dlg.m_strHint.contains(u"按扭"_s));
        EXPECT_EQ(dlg.m_strFileName, QDir::homePath() + u'/' + defaultName());

        browse(dlg, media);
        EXPECT_EQ(dlg.m_strLocation, media + u'/');
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1059)->text(), target);
        // The hint names the folder chosen, no longer the default one.
        EXPECT_TRUE(dlg.m_strHint.contains(u"备份件将拷贝到您选定的位置“"_s + media + u"/”"_s)) << dlg.m_strHint.toStdString();
        EXPECT_FALSE(dlg.m_strHint.contains(QDir::homePath())) << dlg.m_strHint.toStdString();
        EXPECT_TRUE(dlg.GetDlgItemAs<QPlainTextEdit>(1058)->toPlainText().contains(media + u"/”"_s));
        dlg.SendCommand(IDOK);  // copy
        EXPECT_EQ(dlg.m_nStep, 2);
        EXPECT_EQ(readAll(target), readAll(work));
        EXPECT_TRUE(dlg.m_strHint.startsWith(u"    备份成功"_s));

        writeAll(target, "older");
        dlg.SendCommand(IDOK);  // declined
        EXPECT_EQ(readAll(target), QByteArray("older"));
        dlg.SendCommand(IDOK);  // overwritten
        EXPECT_EQ(readAll(target), readAll(work));

        dlg.m_strLocation = media + u"/gone/"_s;
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"“%1”已存在，覆盖它吗？"_s.arg(target), u"“%1”已存在，覆盖它吗？"_s.arg(target),
                           u"“%1/gone/”不存在！"_s.arg(media)}));
    EXPECT_EQ(savedFolder(), media + u'/');
    EXPECT_EQ(logNotes(22), (QStringList{u"成功地进行了数据备份。"_s, u"成功地进行了数据备份。"_s}));
    // The work file is a set of the year file.
    CVkMDBBak set(&yearDb());
    EXPECT_TRUE(set.Restore(work, 1));
}

TEST_F(VkBackupDlgTest, ACopyGoesToTheWholeNameHoweverLong)
{
    // More than the 260 bytes the edit takes.
    const QString deep = media + u'/' + QString(60, u'长') + u'/' + QString(60, u'路');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString target = deep + u'/' + defaultName();
    ASSERT_GT(Gb18030Width(target), 260);
    PromptScript prompts;
    EXPECT_EQ(unloadAndCopy(deep + u'/', target), 2);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
    EXPECT_EQ(readAll(target), readAll(path + u".bak"_s));
}

// A folder under the set's name is refused at once, before a question its answer could not
// change, and stays as it was.
TEST_F(VkBackupDlgTest, ACopyOntoAFolderIsRefusedBeforeTheQuestion)
{
    const QString target = media + u'/' + defaultName();
    ASSERT_TRUE(QDir().mkpath(target + u"/inside"_s));
    PromptScript prompts;
    EXPECT_EQ(unloadAndCopy(media + u'/', target), 1);
    EXPECT_EQ(prompts.messages(), QStringList{u"拷贝失败！\n文件："_s + target + u"\n原因：这个名字被一个文件夹占用"_s});
    EXPECT_EQ(MessageBoxIconKind(prompts.shown().at(0).style), unsigned(MB_ICONERROR));
    EXPECT_TRUE(QFileInfo(target + u"/inside"_s).isDir());
}

// Every set the folder holds is listed; one that cannot be restored is greyed, with why (cut at
// which table, empty, not a set, another year), and the first usable one is chosen. 浏览 stays,
// so that another folder can be chosen; a folder with no usable set says what it found.
TEST_F(VkBackupDlgTest, EverySetFoundIsListedAnUnusableOneGreyedWithWhy)
{
    const QString good = media + u"/good_rwd.bak"_s;
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(good));
    }
    const QByteArray whole = readAll(good);
    const QString cut = media + u"/cut_rwd.bak"_s;
    writeAll(cut, whole.left(whole.size() - 40));
    const QString cutWhy = CVkMDBBak::CheckWholeSet(cut);
    ASSERT_TRUE(cutWhy.startsWith(u"备份件不完整（在第"_s)) << cutWhy.toStdString();
    writeAll(media + u"/empty_rwd.bak"_s, QByteArray());
    writeAll(media + u"/not_a_set_rwd.bak"_s, "plain text");
    QDir().mkpath(media + u"/sub"_s);
    writeAll(media + u"/sub/other_year_rwd.bak"_s, SetBytes().header(2008, 0).bytes());
    QFile::copy(good, media + u"/good_cwd.bak"_s);  // another program's data: not looked at
    const QString unusableOnly = folders.path(u"unusable"_s);
    QDir().mkpath(unusableOnly);
    QFile::copy(cut, unusableOnly + u"/cut_rwd.bak"_s);
    writeAll(unusableOnly + u"/empty_rwd.bak"_s, QByteArray());
    const QString none = folders.path(u"none"_s);
    QDir().mkpath(none);

    const auto listed = [](CVkBackupDlg& dlg) {
        auto* list = dlg.GetDlgItemAs<QComboBox>(1060);
        auto* items = qobject_cast<QStandardItemModel*>(list->model());
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << (items->item(i)->isEnabled() ? u""_s : u"greyed "_s) + list->itemText(i);
        return out;
    };
    PromptScript prompts;
    run(1, [&](CVkBackupDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"数据恢复"_s);
        EXPECT_EQ(button(dlg, IDOK)->text(), u"&S.恢复数据"_s);
        EXPECT_FALSE(button(dlg, IDOK)->isEnabled());
        EXPECT_TRUE(dlg.GetDlgItem(1059)->isHidden());
        EXPECT_EQ(dlg.m_strLocation, QDir::homePath() + u'/');

        browse(dlg, media);
        EXPECT_EQ(listed(dlg), (QStringList{u"greyed "_s + cut + u"（"_s + cutWhy + u"）"_s,
                                            u"greyed "_s + media + u"/empty_rwd.bak（文件是空的）"_s,
                                            good,
                                            u"greyed "_s + media + u"/not_a_set_rwd.bak（文件不是备份件）"_s,
                                            u"greyed "_s + media
                                                + u"/sub/other_year_rwd.bak（备份件是2008年度的数据，当前数据文件是2007年度的）"_s}));
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(1060)->currentText(), good);
        EXPECT_EQ(button(dlg, IDOK)->text(), u"&S.恢复数据"_s);
        EXPECT_TRUE(button(dlg, IDOK)->isEnabled());
        EXPECT_TRUE(button(dlg, 3)->isEnabled());
        EXPECT_TRUE(dlg.m_strHint.startsWith(u"    这是一个可用备份件：\r\n    备份件长度为："_s));
        EXPECT_TRUE(dlg.m_strHint.contains(u"    原始数据文件名："_s + path + u"\r\n    数据文件的主体：示例单位\r\n"
                                           u"    原备份人：管理员(101)\r\n    备份时间："_s));

        // Only a cut and an empty set: both listed greyed, nothing to restore, and said so.
        browse(dlg, unusableOnly);
        EXPECT_EQ(listed(dlg), (QStringList{u"greyed "_s + unusableOnly + u"/cut_rwd.bak（"_s
                                                + CVkMDBBak::CheckWholeSet(unusableOnly + u"/cut_rwd.bak"_s) + u"）"_s,
                                            u"greyed "_s + unusableOnly + u"/empty_rwd.bak（文件是空的）"_s}));
        EXPECT_FALSE(button(dlg, IDOK)->isEnabled());
        EXPECT_TRUE(button(dlg, 3)->isEnabled());
        EXPECT_EQ(dlg.m_strHint, u"    “"_s + unusableOnly + u"/”中找到的备份件都不能用来恢复数据：\r\n    "_s
                                     + unusableOnly + u"/cut_rwd.bak："_s
                                     + CVkMDBBak::CheckWholeSet(unusableOnly + u"/cut_rwd.bak"_s) + u"\r\n    "_s
                                     + unusableOnly + u"/empty_rwd.bak：文件是空的\r\n    请按“浏览”按钮另选备份文件所处的位置。"_s);
        EXPECT_EQ(dlg.m_nStep, 10);

        browse(dlg, none);
        EXPECT_TRUE(listed(dlg).isEmpty());
        EXPECT_FALSE(button(dlg, IDOK)->isEnabled());
        EXPECT_EQ(dlg.m_strHint, u"    “"_s + none + u"/”中没有找到备份件，请按“浏览”按钮另选备份文件所处的位置。"_s);

        // And back to the good one.
        browse(dlg, media);
        EXPECT_EQ(dlg.GetDlgItemAs<QComboBox>(1060)->currentText(), good);
        EXPECT_TRUE(button(dlg, IDOK)->isEnabled());
    });
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
}

TEST_F(VkBackupDlgTest, RestoreBringsTheSetBackAndAsksForANewLogin)
{
    // The set is the work file beside the year file: the safety copy must not overwrite it.
    const QString work = path + u".bak"_s;
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(work));
    }
    const QStringList backedUp = dump(yearDb());
    yearDb().Execute(u"UPDATE BAKT SET TX='备份后' WHERE N=1"_s, dbFailOnError);
    yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(2,'新增')"_s, dbFailOnError);

    PromptScript prompts;
    const int result = run(1, [&](CVkBackupDlg& dlg) {
        browse(dlg, QFileInfo(path).absolutePath());
        ASSERT_EQ(dlg.GetDlgItemAs<QComboBox>(1060)->currentText(), work);
        dlg.SendCommand(IDOK);  // restore
        ASSERT_EQ(dlg.m_nStep, 11);
        EXPECT_EQ(button(dlg, IDOK)->text(), u"&S.重新注册"_s);
        // The hint no longer asks for 恢复数据.
        EXPECT_EQ(dlg.m_strHint, u"    数据恢复成功！\r\n    请按“重新注册”按钮重新注册后再使用恢复的数据。"_s);
        EXPECT_FALSE(button(dlg, IDCANCEL)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1060)->isEnabled());
        dlg.SendCommand(IDCANCEL);  // the restored file must be logged in to
        EXPECT_TRUE(dlg.isVisible());
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{u"数据恢复成功！\n  请退出重新注册。"_s});
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_ICONINFORMATION));
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), backedUp);
    // The restore is whole: the copy of the year taken against its failure is gone.
    EXPECT_FALSE(QFileInfo::exists(CVkBackupDlg::SafetyCopyPath(path)));
    EXPECT_EQ(logNotes(23), QStringList{u"成功地进行了数据恢复"_s});
}

TEST_F(VkBackupDlgTest, ASetOfAnotherAccountSetIsTakenOnlyWhenConfirmed)
{
    const QString set = media + u"/other_rwd.bak"_s;
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QStringList backedUp = dump(yearDb());
    yearDb().Execute(u"UPDATE SYSTAB SET AN='B0002'"_s, dbFailOnError);
    yearDb().Execute(u"UPDATE BAKT SET TX='现在的'"_s, dbFailOnError);
    app.GetYearFile().GetAccountSetNo(true);
    const QStringList current = dump(yearDb());

    const struct {
        int answer;
        int step;
        QStringList rows;
    } cases[] = {
        {IDNO, 10, current},
        {IDYES, 11, backedUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        PromptScript prompts;
        prompts.answer(c.answer);
        run(1, [&](CVkBackupDlg& dlg) {
            browse(dlg, media);
            dlg.SendCommand(IDOK);
            EXPECT_EQ(dlg.m_nStep, c.step);
            if (c.step == 11)
                dlg.SendCommand(IDOK);
        });
        ASSERT_GE(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages()[0], u"当前数据文件的标识码为：“B0002”，\n备份件的标识码为：“A0001”，\n两者不一致！\n"
                                          u"用备份件替换当前数据文件吗？"_s);
        EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(dump(yearDb()), c.rows);
    }
}

// A set whose 标识码 cannot be read (no unit row in it) is never taken for one of this account
// set: the restore asks, saying that it could not be read and why, 否 its default, and 否
// leaves the year as it was.
TEST_F(VkBackupDlgTest, ASetWhoseCodeCannotBeReadIsTakenOnlyWhenConfirmed)
{
    const QString set = media + u"/nocode_rwd.bak"_s;
    {
        JetDb other;
        other.Open(makeYearFile(u"C/2007.rwd"_s, 2007, u"别的单位"_s));
        other.Execute(u"DELETE FROM SYSTAB"_s, dbFailOnError);
        CVkMDBBak bak(&other);
        ASSERT_TRUE(bak.Backup(set));
    }
    app.GetYearFile().GetAccountSetNo(true);
    const QStringList current = dump(yearDb());
    PromptScript prompts;
    prompts.answer(IDNO);
    run(1, [&](CVkBackupDlg& dlg) {
        browse(dlg, media);
        dlg.SendCommand(IDOK);
        EXPECT_EQ(dlg.m_nStep, 10);
    });
    ASSERT_GE(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0], u"当前数据文件的标识码为：“A0001”，\n备份件的标识码无法读出（备份件中没有单位信息），\n"
                                      u"不能确定两者是否一致！\n用备份件替换当前数据文件吗？"_s);
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), current);
}

// A set cut short (its blocks end before their counts) is listed greyed, not offered; a set whose row
// the year refuses is offered, and its restore ends with the year byte for byte as it was,
// said in the last word, never 成功.
TEST_F(VkBackupDlgTest, AFailedRestoreKeepsTheLiveFileAndSaysSo)
{
    const QString full = folders.path(u"full.bak"_s);
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(full));
    }
    const QByteArray bytes = readAll(full);
    SetBytes refused;
    refused.header(2007, 1).block(u"BAKT(N,TX)"_s, 1, 0, 1, 2).int32(1).text(u"一"_s).int32(2).text(QString(250, u'长'));
    yearDb().Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
    const QStringList before = dump(yearDb());
    yearDb().Close();
    const QByteArray hash = hashOf(path);
    yearDb().Open(path);

    const struct {
        const char* name;
        QByteArray set;
        QStringList told;
        QStringList log;
    } cases[] = {
        {"cut short", bytes.left(bytes.size() - 40), {}, {}},
        {"a row refused",
         refused.bytes(),
         {u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s,
          u"恢复数据时表“BAKT”的第2行不能写入：数据超出了字段的长度！\n恢复已中止，数据文件没有改变。"_s,
          u"数据恢复失败！\n当前年度数据文件没有改变，仍是恢复前的数据。"_s},
         {u"数据恢复失败。"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(media + u"/set_rwd.bak"_s);
        writeAll(media + u"/set_rwd.bak"_s, c.set);
        PromptScript prompts;
        prompts.answer(IDYES);
        run(1, [&](CVkBackupDlg& dlg) {
            browse(dlg, media);
            // Listed either way; the cut one greyed, with nothing to restore.
            EXPECT_EQ(dlg.findChild<QComboBox*>()->count(), 1);
            EXPECT_EQ(button(dlg, IDOK)->isEnabled(), !c.told.isEmpty());
            if (button(dlg, IDOK)->isEnabled())
                dlg.SendCommand(IDOK);
            EXPECT_EQ(dlg.m_nStep, 10);
            EXPECT_TRUE(button(dlg, IDCANCEL)->isEnabled());
        });
        EXPECT_EQ(prompts.messages(), c.told);
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(dump(yearDb()), before);
        yearDb().Close();
        EXPECT_EQ(hashOf(path), hash);
        yearDb().Open(path);
        EXPECT_EQ(logNotes(23), c.log);
    }
}

// A set listed as usable that is no longer one when it is shown or restored (emptied, cut short
// or replaced on the medium meanwhile) is refused naming the file and why, and nothing changes.
TEST_F(VkBackupDlgTest, AnUnusableSetIsRefusedNamingItAndWhy)
{
    const QString set = media + u"/set_rwd.bak"_s;
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QByteArray whole = readAll(set);
    const QStringList before = dump(yearDb());
    const QByteArray cut = whole.left(whole.size() - 40);
    writeAll(folders.path(u"cut.bak"_s), cut);
    const struct {
        const char* name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"emptied", QByteArray(), u"文件是空的"_s},
        {"cut short", cut, CVkMDBBak::CheckWholeSet(folders.path(u"cut.bak"_s))},
        {"another year", SetBytes().header(2008, 0).bytes(), u"备份件是2008年度的数据，当前数据文件是2007年度的"_s},
        {"no set", QByteArray("plain text"), u"文件不是备份件"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.why.isEmpty());
        for (const int command : {1060, int(IDOK)}) {  // shown (the list's choice), restored
            QFile::remove(set);
            writeAll(set, whole);
            PromptScript prompts;
            prompts.answer(IDYES);
            run(1, [&](CVkBackupDlg& dlg) {
                browse(dlg, media);
                ASSERT_EQ(dlg.findChild<QComboBox*>()->count(), 1);
                QFile::remove(set);
                writeAll(set, c.bytes);
                if (command == IDOK)
                    dlg.SendCommand(IDOK);
                else
                    dlg.OnShowSource();
            });
            EXPECT_EQ(prompts.messages(), QStringList{u"所选择源文件，不是可用备份件！\n文件："_s + set + u"\n原因："_s + c.why});
            if (!prompts.shown().empty()) {
                // A file that cannot be used, told with the icon of its kind.
                EXPECT_EQ(prompts.shown().front().style, unsigned(MB_KIND_UNUSABLE_FILE));
                EXPECT_EQ(MessageBoxIconKind(prompts.shown().front().style), unsigned(MB_ICONERROR));
            }
            EXPECT_EQ(dump(yearDb()), before);
        }
    }
}

// The restore's last words: 否 at its question leaves the year and says so; a table the year
// does not have comes in whole, made from the set, and the restore that went through says so; a
// row the year cannot take is told by its table and why, and the restore ends as a failure with
// the year as it was (no table made, no row of the set in it), never as a success over rows
// left out.
TEST_F(VkBackupDlgTest, TheRestoreSaysWhatTheYearHoldsAfterwards)
{
    SetBytes extra;
    extra.header(2007, 2)
        .block(u"BAKT(N,TX)"_s, 1, 0, 1, 1).int32(5).text(u"恢复的"_s)
        .block(u"NOSUCH(A)"_s, 1, 0, 0, 3).int32(1).int32(2).int32(3);
    SetBytes untakable;
    untakable.header(2007, 2)
        .block(u"BAKT(N,TX)"_s, 1, 0, 1, 2).int32(5).text(u"恢复的"_s).int32(6).text(QString(250, u'长'))
        .block(u"NOSUCH(A)"_s, 1, 0, 0, 3).int32(1).int32(2).int32(3);
    yearDb().Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
    const QStringList before = rows(u"SELECT N,TX FROM BAKT"_s);

    const struct {
        const char* name;
        QByteArray set;
        QList<int> answers;
        QStringList told;
        int step;
        unsigned lastIcon;  // the kind of the last word
        QStringList after;
        QStringList made;  // the rows of NOSUCH afterwards; none: no such table
    } cases[] = {
        {"否 at the table count", extra.bytes(), {IDNO},
         {u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s,
          u"数据没有恢复。\n当前年度数据文件没有改变，仍是恢复前的数据。"_s},
         10, MB_ICONINFORMATION, before, {}},
        {"a row the year cannot take", untakable.bytes(), {IDYES},
         {u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s,
          u"恢复数据时表“BAKT”的第2行不能写入：数据超出了字段的长度！\n恢复已中止，数据文件没有改变。"_s,
          u"数据恢复失败！\n当前年度数据文件没有改变，仍是恢复前的数据。"_s},
         10, MB_ICONERROR, before, {}},
        // The set has no unit row: whose it is cannot be told, and the restore asks.
        {"a table the year does not have", extra.bytes(), {IDYES, IDYES},
         {u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s,
          u"当前数据文件的标识码为：“A0001”，\n备份件的标识码无法读出（备份件中没有单位信息），\n不能确定两者是否一致！\n"
          u"用备份件替换当前数据文件吗？"_s,
          u"数据恢复成功！\n  请退出重新注册。"_s},
         11, MB_ICONINFORMATION, {u"i5|t恢复的"_s}, {u"i1"_s, u"i2"_s, u"i3"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(media + u"/extra_rwd.bak"_s);
        writeAll(media + u"/extra_rwd.bak"_s, c.set);
        PromptScript prompts;
        for (const int answer : c.answers)
            prompts.answer(answer);
        run(1, [&](CVkBackupDlg& dlg) {
            browse(dlg, media);
            dlg.SendCommand(IDOK);
            EXPECT_EQ(dlg.m_nStep, c.step);
            if (dlg.m_nStep == 11)
                dlg.SendCommand(IDOK);
        });
        EXPECT_EQ(prompts.messages(), c.told);
        // The last word's kind: left undone, a success with every row of the set in the year, or
        // a failure; never a success with exceptions.
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(MessageBoxIconKind(prompts.shown().back().style), c.lastIcon);
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(rows(u"SELECT N,TX FROM BAKT"_s), c.after);
        EXPECT_EQ(yearDb().TableExists(u"NOSUCH"_s), !c.made.isEmpty());
        if (!c.made.isEmpty()) {
            EXPECT_EQ(rows(u"SELECT A FROM NOSUCH"_s), c.made);
        }
    }
}

// A FIFO among the sets is listed greyed, naming why, without waiting on it; the sets beside it
// are listed as usable.
TEST_F(VkBackupDlgTest, ASetThatIsAFifoIsGreyedInTheList)
{
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/good_rwd.bak"_s));
    }
    const QString fifo = media + u"/fifo_rwd.bak"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PromptScript prompts;
    run(1, [&](CVkBackupDlg& dlg) {
        browse(dlg, media);
        auto* sets = dlg.findChild<QComboBox*>();
        ASSERT_EQ(sets->count(), 2);
        EXPECT_EQ(sets->itemText(0), fifo + u"（不是普通文件）"_s);
        EXPECT_FALSE(qobject_cast<QStandardItemModel*>(sets->model())->item(0)->isEnabled());
        EXPECT_EQ(sets->itemText(1), media + u"/good_rwd.bak"_s);
        EXPECT_EQ(sets->currentIndex(), 1);
    });
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
}

// 卸出数据 and 拷贝 on a full disk: each says so, naming the file and the full disk, and the
// step stays; nothing that looks whole is left under the name.
TEST_F(VkBackupDlgTest, UnloadAndCopyOnAFullDiskSayWhy)
{
    for (int i = 0; i < 300; ++i)
        yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(10 + i), QString(80, u'账')}, dbFailOnError);
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 512 * 1024, mount);
        PromptScript prompts;
        prompts.answer(IDYES);  // overwrite the copy's target
        const QString workFile = path + u".bak"_s;
        QFile::remove(workFile);
        run(0, [&](CVkBackupDlg& dlg) {
            // The work file lies beside the year file: the disk fills there first.
            SetWriteFault(WriteFault{1000, ENOSPC, 0});
            dlg.SendCommand(IDOK);
            SetWriteFault(std::nullopt);
            EXPECT_EQ(dlg.m_nStep, 0);
            EXPECT_FALSE(QFileInfo::exists(workFile));
            dlg.SendCommand(IDOK);
            ASSERT_EQ(dlg.m_nStep, 1);
            browse(dlg, disk.Folder());
            writeAll(dlg.m_strFileName, "an earlier copy");
            disk.Fill(4096);
            dlg.SendCommand(IDOK);
            disk.Unfill();
            EXPECT_EQ(dlg.m_nStep, 1);
            EXPECT_EQ(readAll(dlg.m_strFileName), QByteArray("an earlier copy"));
            ASSERT_EQ(prompts.messages().size(), 3);
            EXPECT_EQ(prompts.messages()[0], u"保存文档失败。\n文件："_s + workFile + u"\n原因：磁盘已满"_s);
            // The earlier copy kept is said so.
            EXPECT_EQ(prompts.messages()[2],
                      u"拷贝失败！\n文件："_s + dlg.m_strFileName + u"\n原因：磁盘已满\n原有的文件没有改变。"_s);
            // A full disk is a failure wherever it meets the backup, shown alike.
            for (std::size_t i : {std::size_t(0), std::size_t(2)})
                EXPECT_EQ(MessageBoxIconKind(prompts.shown()[i].style), unsigned(MB_ICONERROR)) << i;
        });
        EXPECT_EQ(logNotes(22).value(logNotes(22).size() - 1), u"数据备份失败。"_s);
    }
}

// The year's disk failing (EIO) under the restore: the year cannot be read, and the operator is
// told so in his words, naming the file; nothing is restored or left behind.
TEST_F(VkBackupDlgTest, ARestoreOnAFailingDiskTellsTheDiskErrorInChinese)
{
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/eio_rwd.bak"_s));
    }
    yearDb().Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
    const QStringList before = dump(yearDb());
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList files = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    PromptScript prompts;
    {
        FailingDisk failing(QFileInfo(path).absolutePath());
        restoreNotTaken();
    }
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_EQ(prompts.messages().constLast(), u"数据恢复失败！\n文件："_s + path + u"\n原因：磁盘读写出错，无法读写数据文件“"_s
                                                  + path + u"”！\n当前年度数据文件没有改变，仍是恢复前的数据。"_s);
    for (const QString& message : prompts.messages()) {
        EXPECT_FALSE(message.contains(u"error"_s, Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"损坏"_s)) << message.toStdString();
    }
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), before);
}

TEST_F(VkBackupDlgTest, ARestoreRefusedForAnotherOperatorSaysWhatItDidNotDoAndLeavesNothing)
{
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/set_rwd.bak"_s));
    }
    yearDb().Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
    const QStringList before = dump(yearDb());
    other_process::Child other(path, "open", kChild);
    ASSERT_TRUE(other.ready());
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    // Told as any other operator's hold is: with 重试 and 取消.
    PromptScript prompts;
    prompts.answer(IDCANCEL);
    restoreNotTaken();
    EXPECT_EQ(prompts.messages(), (QStringList{u"数据恢复：数据文件“2007.rwd”正忙，请稍后再试！"_s,
                                               u"数据没有恢复。\n当前年度数据文件没有改变，仍是恢复前的数据。"_s}));
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    // No safety copy, no half-built file: the folder holds what it held.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_FALSE(QFileInfo::exists(CVkBackupDlg::SafetyCopyPath(path)));
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), before);
    EXPECT_TRUE(logNotes(23).isEmpty());
}

// 重试 once the other operator has closed the file restores it.
TEST_F(VkBackupDlgTest, RetryAfterTheOtherOperatorLeftRestores)
{
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/set_rwd.bak"_s));
    }
    const QStringList backedUp = dump(yearDb());
    yearDb().Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
    auto other = std::make_unique<other_process::Child>(path, "open", kChild);
    ASSERT_TRUE(other->ready());
    PromptScript prompts;
    prompts.answer(IDRETRY, [&] { other.reset(); });
    run(1, [&](CVkBackupDlg& dlg) {
        browse(dlg, media);
        dlg.SendCommand(IDOK);
        EXPECT_EQ(dlg.m_nStep, 11);
        dlg.SendCommand(IDOK);
    });
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"数据恢复：数据文件“2007.rwd”正忙，请稍后再试！"_s, u"数据恢复成功！\n  请退出重新注册。"_s}));
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), backedUp);
}

// A restore answered 否 at the identification-code question changes nothing: the set was
// loaded beside the year and asked about before the year changed, so the year, the chosen set
// and the folder are as they were, whatever an earlier run left under the old safety copy's
// name (a link to the set, a second name of it).
TEST_F(VkBackupDlgTest, ARestoreAnsweredNoChangesNothingAndLeavesNothing)
{
    const QString set = media + u"/other_rwd.bak"_s;
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QByteArray setBytes = readAll(set);
    yearDb().Execute(u"UPDATE SYSTAB SET AN='B0002'"_s, dbFailOnError);
    yearDb().Execute(u"UPDATE BAKT SET TX='现在的'"_s, dbFailOnError);
    app.GetYearFile().GetAccountSetNo(true);
    const QStringList current = dump(yearDb());
    const QString safety = CVkBackupDlg::SafetyCopyPath(path);
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const int left : {0, 1, 2}) {
        SCOPED_TRACE(left == 0 ? "nothing" : left == 1 ? "a link to the set" : "a second name of the set");
        QFile::remove(safety);
        if (left == 1)
            ASSERT_TRUE(QFile::link(set, safety));
        else if (left == 2)
            ASSERT_EQ(::link(QFile::encodeName(set).constData(), QFile::encodeName(safety).constData()), 0);
        const QStringList files = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        PromptScript prompts;
        prompts.answer(IDNO);
        restoreNotTaken();
        ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join(u'\n').toStdString();
        EXPECT_TRUE(prompts.messages()[0].contains(u"用备份件替换当前数据文件吗？"_s));
        EXPECT_EQ(prompts.messages()[1], u"当前年度数据文件没有改变，仍是恢复前的数据。"_s);
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(dump(yearDb()), current);
        EXPECT_TRUE(readAll(set) == setBytes);
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
    }
}

// A copy that fails part-way leaves a link at the target as it was, pointing where it did.
TEST(VkFileSwapCopy, ACopyThatFailsLeavesALinkAtTheTargetAsItWas)
{
    TempDir dir;
    const QString unread = u"/proc/self/mem"_s;  // opens, and fails at the first read
    if (!QFileInfo(unread).exists())
        GTEST_SKIP() << "no file that opens and then fails to read";
    const QString pointed = dir.file(u"pointed.rwd"_s), target = dir.file(u"target.rwd"_s);
    {
        QFile file(pointed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    ASSERT_TRUE(QFile::link(pointed, target));
    EXPECT_FALSE(CopyFileComplete(unread, target));
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFileInfo(target).symLinkTarget(), pointed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{u"pointed.rwd"_s, u"target.rwd"_s}));
    // Whole, the copy replaces the link and leaves what it pointed to alone.
    EXPECT_TRUE(CopyFileComplete(pointed, target));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("kept"));
}

// The unit's name is part of one file name in the chosen folder, whatever it holds.
TEST_F(VkBackupDlgTest, TheUnitNameBecomesPartOfOneFileNameInTheChosenFolder)
{
    const struct {
        QString unit;
        QString part;
    } cases[] = {
        {u"../逃逸"_s, u"___逃逸"_s},
        {u".隐藏"_s, u"_隐藏"_s},
        {u"a/b"_s, u"a_b"_s},
        {u"a\\b"_s, u"a_b"_s},
        {u"甲\n乙\t丙"_s, u"甲_乙_丙"_s},
        {u"示例单位"_s, u"示例单位"_s},
    };
    // The user's settings (where the writers note the folders they write to) are a folder of the
    // test's own beside the chosen one, there from the start as a user's are.
    ASSERT_TRUE(QDir().mkpath(folders.path(u"registry"_s)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        EXPECT_EQ(FileNamePartOf(c.unit), c.part);
        EXPECT_EQ(CVkBackupDlg::DefaultBackupName(c.unit, QDate(2007, 5, 3), 2007, u"rwd"_s),
                  c.part + u"20070503_2007_rwd.bak"_s);
        yearDb().Execute(u"UPDATE SYSTAB SET NA=?"_s, {c.unit}, dbFailOnError);
        app.GetYearFile().GetUnitName(true);
        QDir(media).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(media));
        const QStringList beside = QFileInfo(media).absoluteDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        PromptScript prompts;
        run(0, [&](CVkBackupDlg& dlg) {
            dlg.SendCommand(IDOK);  // unload
            browse(dlg, media);
            dlg.SendCommand(IDOK);  // copy
            EXPECT_EQ(dlg.m_nStep, 2);
        });
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
        const QString name = CVkBackupDlg::DefaultBackupName(c.unit, QDate::currentDate(), 2007, u"rwd"_s);
        EXPECT_EQ(QDir(media).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
        EXPECT_EQ(QFileInfo(media).absoluteDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), beside);
    }
}

// Another operator's program that tries the file while the operator answers the
// identification-code question gets in once the restore has let the file go, and its row stays.
TEST_F(VkBackupDlgTest, AnotherOperatorTryingTheFileDuringTheQuestionLosesNothing)
{
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/other_rwd.bak"_s));
    }
    yearDb().Execute(u"UPDATE SYSTAB SET AN='B0002'"_s, dbFailOnError);
    yearDb().Execute(u"UPDATE BAKT SET TX='现在的'"_s, dbFailOnError);
    app.GetYearFile().GetAccountSetNo(true);
    const QStringList current = rows(u"SELECT N,TX FROM BAKT"_s);

    std::optional<other_process::Child> other;
    PromptScript prompts;
    prompts.answer(IDNO, [&] {
        // The set is loaded beside the year; the other program starts on the year and is
        // given time to get in, should it be let in.
        other.emplace(path, "write", kChild);
        ASSERT_TRUE(other->ready());
        QThread::msleep(500);
    });
    restoreNotTaken();
    ASSERT_TRUE(other.has_value());
    // The other program finishes its write once the restore has let the file go.
    EXPECT_TRUE(other->quit().contains(u"wrote"_s));
    ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join(u'\n').toStdString();
    EXPECT_EQ(prompts.messages()[1], u"当前年度数据文件没有改变，仍是恢复前的数据。"_s);
    ASSERT_TRUE(yearDb().IsOpen());
    QStringList expected = current;
    expected << u"i77|t另一操作员"_s;
    expected.sort();
    EXPECT_EQ(rows(u"SELECT N,TX FROM BAKT"_s), expected);
    EXPECT_EQ(rows(u"SELECT AN FROM SYSTAB"_s), QStringList{u"tB0002"_s});
    for (const char* leftover : {"_vkRestore", "_vkPrevious"}) {
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(leftover))) << leftover;
        EXPECT_FALSE(QFileInfo::exists(SideFileName(path, QLatin1String(leftover)))) << leftover;
    }
}

} // namespace
