// Unit data exchange: the ".ckbb" file written by one account set and loaded by another, the
// read-in from a unit's own year file, and the checks of incoming codes.
#include "ledger/LedgerTestSupport.h"
#include "split/SplitTestSupport.h"
#include "support/OtherProcess.h"
#include "support/FailingDisk.h"
#include "support/SmallDisk.h"
#include "support/YearInUse.h"

#include "platform/Prompt.h"
#include "split/CkDataFile.h"
#include "split/CkReported.h"
#include "split/CkType.h"
#include "split/SplitUnitCommands.h"
#include "app/CmdTarget.h"
#include "ui/VkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <iostream>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kFilter = u"分项目单位核算数据(*.ckbb)|*.ckbb||"_s;

void AddLine(JetDb& db, const char* jc, const char* dw, const char* tt, const char* cer, int f, double my,
             const char* kno0, const char* mk = "4", const char* kno = "1801", const char* kno1 = "")
{
    db.Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
               u"Values('20070101',?,1,'旧',?,?,?,?,?,?,0,?,?,'101','0','0',?)"_s,
               {QString::fromLatin1(cer), QString::fromLatin1(kno), QString::fromLatin1(kno0),
                QString::fromLatin1(kno1), QString::fromLatin1(dw), std::int64_t(f), my, QString::fromLatin1(mk),
                QString::fromLatin1(tt), QString::fromLatin1(jc)},
               dbFailOnError);
}

void AddSubjects(JetDb& db)
{
    for (const char* code : {"1801", "1802", "1802-01"})
        db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                   u"Values(?,'科目',1,'a','0','','',1,0,'0','','1')"_s,
                   {QString::fromLatin1(code)}, dbFailOnError);
    for (const char* code : {"001", "00101", "00102"})
        db.Execute(u"Insert Into PRG(KNO,NA,UN) Values(?,'项目','')"_s, {QString::fromLatin1(code)}, dbFailOnError);
}

// A disk that takes every write of the engine without a word but keeps, of files under one
// folder, only the first `g_keepPercent` percent of each write: what a failing disk or a lying
// cache leaves, a file of the right length whose pages end in what was there before.
namespace short_disk {

inline QByteArray g_folder;  // with its last '/'; empty: the disk keeps everything
inline int g_keepPercent = 100;
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
inline WriteCall g_write = nullptr;
inline PwriteCall g_pwrite = nullptr;
inline PwriteCall g_pwrite64 = nullptr;

inline bool Under(int fd)
{
    return failing_disk::IsUnder(fd, g_folder);
}
inline size_t Kept(size_t n)
{
    return n * size_t(g_keepPercent) / 100;
}
inline ssize_t Pwrite(int fd, const void* p, size_t n, off_t at)
{
    if (!Under(fd))
        return g_pwrite(fd, p, n, at);
    return g_pwrite(fd, p, Kept(n), at) == ssize_t(Kept(n)) ? ssize_t(n) : -1;
}
inline ssize_t Pwrite64(int fd, const void* p, size_t n, off_t at)
{
    if (!Under(fd))
        return g_pwrite64(fd, p, n, at);
    return g_pwrite64(fd, p, Kept(n), at) == ssize_t(Kept(n)) ? ssize_t(n) : -1;
}
inline ssize_t Write(int fd, const void* p, size_t n)
{
    if (!Under(fd))
        return g_write(fd, p, n);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (g_write(fd, p, Kept(n)) != ssize_t(Kept(n)))
        return -1;
    ::lseek(fd, at + off_t(n), SEEK_SET);
    return ssize_t(n);
}

class ShortDisk {
public:
    ShortDisk(const QString& folder, int keepPercent)
    {
        using small_disk::PutInFrontOfEngineCall;
        static const bool guarded = PutInFrontOfEngineCall<WriteCall>("write", g_write, &Write)
                                    && PutInFrontOfEngineCall<PwriteCall>("pwrite", g_pwrite, &Pwrite)
                                    && PutInFrontOfEngineCall<PwriteCall>("pwrite64", g_pwrite64, &Pwrite64);
        EXPECT_TRUE(guarded);
        g_folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
        g_keepPercent = keepPercent;
        std::cout << "[ ShortDisk ] " << g_folder.constData() << ": the engine's writes keep " << keepPercent
                  << "% of each write (injected at its write calls)" << std::endl;
    }
    ~ShortDisk() { g_folder.clear(); }
    ShortDisk(const ShortDisk&) = delete;
    ShortDisk& operator=(const ShortDisk&) = delete;
};

} // namespace short_disk

// Two account sets in sibling folders: A (unit "A/B", own code 001) reports to B, which
// knows A as its unit 001 "甲公司". B's accounting year starts on 26 December and its month 3
// ends on 25 March.
class CkExchangeTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        QDir(dir.path()).mkpath(u"A"_s);
        QDir(dir.path()).mkpath(u"B"_s);
        pathA = dir.file(u"A/2007.rwd"_s);
        pathB = dir.file(u"B/2007.rwd"_s);
        exchange = dir.file(u"A_B_03.ckbb"_s);
        createFile(pathA, [](JetDb& db) {
            db.Execute(u"Update SYSTAB Set NA='A/B',AN='001'"_s, dbFailOnError);
            AddSubjects(db);
            AddLine(db, "0", "", "01", "", 1, 100, "00101");
            AddLine(db, "0", "", "03", "0001", 1, 30, "00101");
            AddLine(db, "0", "", "03", "0002", 1, 20, "00101");
            AddLine(db, "0", "", "03", "0003", -1, 10, "00101");
            AddLine(db, "0", "", "04", "0004", 1, 99, "00101", "0");  // unreviewed, after March
            AddLine(db, "1", "009", "02", "0000", 1, 7, "00102");     // reported in by A's own unit
        });
        createFile(pathB, [](JetDb& db) {
            db.Execute(u"Update SYSTAB Set NA='总公司',AN='100'"_s, dbFailOnError);
            db.Execute(u"Update SysCsTab Set CsVal='20061226' Where Cs=4 And CsN=1"_s, dbFailOnError);
            db.Execute(u"Update SysCsTab Set CsVal='20070326' Where Cs=4 And CsN=4"_s, dbFailOnError);
            AddSubjects(db);
            db.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('001','甲公司','../A\\')"_s, dbFailOnError);
            db.Execute(u"Insert Into CKDW(KNO,Na,Path) Values('002','乙公司','../Missing\\')"_s, dbFailOnError);
            AddLine(db, "0", "001", "03", "0001", 1, 5, "00101");   // B's own line on unit 001
            AddLine(db, "1", "001", "01", "", 1, 11, "00101");      // 001's earlier report
            AddLine(db, "1", "001", "02", "0000", 1, 12, "00101");
            AddLine(db, "1", "001", "04", "0000", 1, 13, "00101");  // a later month
            AddLine(db, "1", "002", "03", "0000", 1, 14, "00101");  // another unit
        });
    }

    void createFile(const QString& file, const std::function<void(JetDb&)>& fill)
    {
        JetDb db;
        db.Create(file);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        JetTransaction transaction(db);
        fill(db);
        transaction.commit();
    }
    void openAs(const QString& file)
    {
        if (db().IsOpen() && QFileInfo(db().GetName()) == QFileInfo(file))
            return;
        app.GetYearFile().Close();
        ASSERT_EQ(app.GetYearFile().Open(file, u"101"_s, 0, u"rwd"_s), 1);
        GetCkType()->CreateTables(db());
    }

    // A's export of a month with the options given; the messages shown. Without `store`, the
    // dialog's settings are not stored first (a write of the settings file).
    QStringList exportFromA(const QString& month, int own, int reported, const QString& target, bool store = true)
    {
        openAs(pathA);
        PromptScript prompts;
        CCkDataFileDlg dialog(0, u"ckbb"_s, kFilter, u"A_B_03.ckbb"_s);
        dialog.OnInitDialog();
        dialog.m_pMonth->setCurrentIndex(month.toInt() - 1);
        dialog.OnMonthChosen();
        dialog.m_pOwn->setChecked(own);
        dialog.m_pReported->setChecked(reported);
        dialog.UpdateData(true);
        dialog.m_strPath = target;
        dialog.m_strFolder = dir.path();
        if (store)
            dialog.Execute();
        else
            dialog.ExportCkData();
        return prompts.messages();
    }
    // B's import of a file with the answers given; the messages shown.
    QStringList importIntoB(const QString& file, std::initializer_list<int> answers = {}, const QString& unit = {})
    {
        openAs(pathB);
        PromptScript prompts;
        for (int answer : answers)
            prompts.answer(answer);
        CCkDataFileDlg dialog(1, u"ckbb"_s, kFilter);
        dialog.OnInitDialog();
        dialog.m_strPath = file;
        dialog.OnFileSelected(file);
        if (!unit.isEmpty())
            dialog.m_pUnitCode->setText(unit);
        dialog.Execute();
        return prompts.messages();
    }
    // Every line of PM in the open year file, for comparing before and after.
    QStringList allLines()
    {
        return Rows(db(), u"Select JC,DW,TT,CER,T,F,MY,KNO0,MRY,RN From PM Order By JC,DW,TT,CER,F Desc,MY"_s);
    }
    QStringList reportedLines(const char* unit)
    {
        return Rows(db(), u"Select TT,CER,T,F,MY,KNO0,MRY From PM "
                          u"Where JC='1' And DW='"_s + QString::fromLatin1(unit) + u"' Order By TT,CER,F Desc"_s);
    }
    static QStringList fileLines(const QString& file)
    {
        JetDb db;
        db.Open(file, true);
        return Rows(db, u"Select JC,TT,CER,F,MY,KNO0,DW,MK,T,MRY From PM Order By TT,CER,F Desc"_s);
    }
    static QStringList fileParams(const QString& file)
    {
        JetDb db;
        db.Open(file, true);
        QStringList out;
        for (const QString& row : Rows(db, u"Select CSN,CSVAL From SYSCSTAB Where CS=9152 Order By CSN"_s))
            out << QString(row).replace(u'|', u'=');
        return out;
    }

    QString pathA, pathB, exchange;
};

TEST_F(CkExchangeTest, ExportedMonthReplacesTheUnitsLinesUpToItDatedByTheImportersCalendar)
{
    EXPECT_EQ(exportFromA(u"03"_s, 1, 1, exchange), QStringList{u"已成功地卸出数据！"_s});
    const QString today = u"%1年%2月%3日"_s.arg(QDate::currentDate().year())
                              .arg(QDate::currentDate().month())
                              .arg(QDate::currentDate().day());
    EXPECT_EQ(fileParams(exchange), (QStringList{u"0=0"_s, u"1=001"_s, u"2=A/B"_s, u"3=03"_s, u"4="_s + today,
                                                 u"5="_s + app.GetYearFile().GetOperatorName(), u"6=1"_s, u"7=1"_s}));
    // Own and reported-in lines summed per month, side, kind and project; no unit, date or summary.
    EXPECT_EQ(fileLines(exchange), (QStringList{u"1|01||1|100|00101||4||"_s, u"1|02|0000|1|7|00102||4||"_s,
                                                u"1|03|0000|1|50|00101||4||"_s, u"1|03|0000|-1|10|00101||4||"_s}));
    EXPECT_FALSE(QFile::exists(exchange + u".part"_s));

    EXPECT_EQ(importIntoB(exchange), QStringList{u"已成功地载入数据！"_s});
    // January and February of 001 replaced, April kept; dated by B's calendar.
    EXPECT_EQ(reportedLines("001"),
              (QStringList{u"01||20061226|1|100|00101|甲公司01月报表数据"_s, u"02|0000|20070228|1|7|00102|甲公司02月报表数据"_s,
                           u"03|0000|20070325|1|50|00101|甲公司03月报表数据"_s,
                           u"03|0000|20070325|-1|10|00101|甲公司03月报表数据"_s, u"04|0000|20070101|1|13|00101|旧"_s}));
    EXPECT_EQ(Column(db(), u"Select RN From PM Where JC='1' And DW='001' And TT<='03' Order By RN"_s),
              (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(reportedLines("002"), QStringList{u"03|0000|20070101|1|14|00101|旧"_s});
    EXPECT_EQ(Column(db(), u"Select MY From PM Where JC='0'"_s), QStringList{u"5"_s});

    // The same month again: asked; No keeps everything, Yes loads it once more.
    const QStringList loaded = allLines();
    EXPECT_EQ(importIntoB(exchange, {IDNO}), QStringList{u"已有该单位的此时段内的数据。\n\t要覆盖它吗？"_s});
    EXPECT_EQ(allLines(), loaded);
    EXPECT_EQ(importIntoB(exchange, {IDYES}),
              (QStringList{u"已有该单位的此时段内的数据。\n\t要覆盖它吗？"_s, u"已成功地载入数据！"_s}));
    EXPECT_EQ(allLines(), loaded);
}

TEST_F(CkExchangeTest, ExportOptionsAndRefusals)
{
    const struct {
        const char* month;
        int own, reported;
        const char16_t* message;
        QStringList lines;  // of the file; empty: no file written
    } cases[] = {
        {"03", 0, 1, u"已成功地卸出数据！", {u"1|02|0000|1|7|00102||4||"_s}},
        {"01", 1, 0, u"已成功地卸出数据！", {u"1|01||1|100|00101||4||"_s}},
        {"01", 0, 1, u"无此月以前的分项目单位核算数据！", {}},
        {"04", 1, 1, u"本月以前还有未复核的会计凭证，不能报出数据！", {}},
    };
    for (const auto& c : cases) {
        const QString target = dir.file(u"out.ckbb"_s);
        QFile::remove(target);
        EXPECT_EQ(exportFromA(QString::fromLatin1(c.month), c.own, c.reported, target),
                  QStringList{QString::fromUtf16(c.message)})
            << c.month << c.own << c.reported;
        EXPECT_EQ(QFile::exists(target), !c.lines.isEmpty()) << c.month;
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(fileLines(target), c.lines) << c.month;
            EXPECT_EQ(fileParams(target).mid(6), (QStringList{u"6=%1"_s.arg(c.own), u"7=%1"_s.arg(c.reported)}));
        }
    }
    // A refused export leaves an earlier file as it was.
    ASSERT_EQ(exportFromA(u"03"_s, 1, 1, exchange), QStringList{u"已成功地卸出数据！"_s});
    const QStringList before = fileLines(exchange);
    EXPECT_EQ(exportFromA(u"04"_s, 1, 1, exchange), QStringList{u"本月以前还有未复核的会计凭证，不能报出数据！"_s});
    EXPECT_EQ(fileLines(exchange), before);
}

TEST_F(CkExchangeTest, ExportPanelProposesTheNameAndKeepsOneOptionOn)
{
    openAs(pathA);
    CCkDataFileDlg dialog(0, u"ckbb"_s, kFilter, u"x.ckbb"_s);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), u"报出数据"_s);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), u"&O.导出"_s);
    EXPECT_TRUE(dialog.m_pUnitCode->isReadOnly());
    EXPECT_EQ(dialog.m_pUnitCode->text(), u"001"_s);
    dialog.m_pMonth->setCurrentIndex(4);
    dialog.OnMonthChosen();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(u"fileNameEdit"_s)->text(), u"A_B_05.ckbb"_s);
    EXPECT_EQ(dialog.GetParam(kCkParamMonth), u"05"_s);
    EXPECT_EQ(CkExportFileName(u"A/B"_s, 12), u"A_B_12.ckbb"_s);
    EXPECT_EQ(CkExportFileName(u"总公司\\一:部"_s, 1), u"总公司_一_部_01.ckbb"_s);
    // Never a hidden file the listings leave out.
    EXPECT_EQ(CkExportFileName(u"..甲.乙"_s, 3), u"__甲.乙_03.ckbb"_s);

    // Clicking off the last option that is on turns it on again.
    dialog.m_pOwn->click();
    EXPECT_EQ(std::pair(dialog.includeOwn, dialog.includeReported), std::pair(0, 1));
    dialog.m_pReported->click();
    EXPECT_EQ(std::pair(dialog.includeOwn, dialog.includeReported), std::pair(0, 1));
    EXPECT_TRUE(dialog.m_pReported->isChecked());

    // The settings of this direction are stored on execution and read back by the next export.
    dialog.m_strPath = dir.file(u"o.ckbb"_s);
    dialog.m_strFolder = dir.path();
    PromptScript prompts;
    dialog.Execute();
    CCkDataFileDlg next(0, u"ckbb"_s, kFilter);
    EXPECT_EQ(std::pair(next.includeOwn, next.includeReported), std::pair(0, 1));
    EXPECT_EQ(next.m_strFolder, dir.path());
    CCkDataFileDlg import(1, u"ckbb"_s, kFilter);
    EXPECT_EQ(std::pair(import.includeOwn, import.includeReported), std::pair(0, 0));
}

TEST_F(CkExchangeTest, OwnUnitCodeMustBeDigitsOfTheUnitCodeLength)
{
    openAs(pathA);
    const QString message = u"　　请使用“系统／年度文件信息”菜单\n功能，输入本单位的代码(标识码)，单位\n码由一般由接受数据的单位给定。"_s;
    // The refusal says how long the code must be and what it is now.
    const struct {
        const char* code;
        bool ok;
        const char16_t* rule;
    } cases[] = {{"001", true, u""},
                 {"01", false, u"\n单位代码应为3位数字，现为“01”。"},
                 {"0a1", false, u"\n单位代码应为3位数字，现为“0a1”。"},
                 {"", false, u"\n单位代码应为3位数字。"},
                 {"0001", false, u"\n单位代码应为3位数字，现为“0001”。"}};
    for (const auto& c : cases) {
        db().Execute(u"Update SYSTAB Set AN=?"_s, {QString::fromLatin1(c.code)}, dbFailOnError);
        PromptScript prompts;
        EXPECT_EQ(CheckOwnUnitCode(), c.ok) << c.code;
        EXPECT_EQ(prompts.messages(), c.ok ? QStringList() : QStringList{message + QString::fromUtf16(c.rule)}) << c.code;
    }
    // The command refuses before any dialog opens.
    PromptScript prompts;
    OnSplitUnitCommand(ID_SPLIT_EXPORT, nullptr);
    EXPECT_EQ(prompts.messages(), QStringList{message + u"\n单位代码应为3位数字，现为“0001”。"_s});
}

// An export the disk cannot take whole leaves the older export of that name as it was, and
// says so, naming the file and why: the disk is full, or it refuses to keep what was written.
TEST_F(CkExchangeTest, AnExportTheDiskCannotTakeKeepsTheOlderFileWhole)
{
    const struct {
        const char* name;
        bool mount;
        std::optional<WriteFault> sync;  // else the disk is filled
        const char16_t* reason;
    } cases[] = {
        {"full, mounted where possible", true, std::nullopt, u"磁盘已满，无法写入数据文件“%1”！"},
        {"full, injected", false, std::nullopt, u"磁盘已满，无法写入数据文件“%1”！"},
        {"the sync refused", false, WriteFault{1 << 30, 0, EIO}, u"磁盘读写出错"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(dir.file(QString::fromLatin1(c.name).section(u',', 0, 0) + QString::number(c.mount)), 256 * 1024,
                       c.mount);
        const QString target = disk.Folder() + u"/A_B_03.ckbb"_s;
        ASSERT_EQ(exportFromA(u"03"_s, 1, 1, target), QStringList{u"已成功地卸出数据！"_s});
        const QStringList olderLines = fileLines(target);
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        const QByteArray olderBytes = older.readAll();
        older.close();
        // The new export would differ from the older one.
        db().Execute(u"Update PM Set MY=MY+1 Where CER='0001'"_s, dbFailOnError);

        if (c.sync)
            SetWriteFault(c.sync);
        else
            disk.Fill(4096);
        const QStringList told = exportFromA(u"03"_s, 1, 1, target, false);
        SetWriteFault(std::nullopt);
        disk.Unfill();

        EXPECT_EQ(told.join(u'|').toStdString(),
                  (u"创建数据文件"_s + target + u"失败！\n原因："_s + QString::fromUtf16(c.reason).replace(u"%1"_s, target)
                   + u"\n原有的文件"_s + target + u"没有改变。"_s)
                      .toStdString());
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), olderBytes);
        older.close();
        EXPECT_EQ(fileLines(target), olderLines);
        QStringList left = QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(u".filler"_s);
        EXPECT_EQ(left, QStringList{u"A_B_03.ckbb"_s});
        db().Execute(u"Update PM Set MY=MY-1 Where CER='0001'"_s, dbFailOnError);
    }
}

// 报出数据 named like a year in use (the one open, or one another operator is in) is refused
// before anything is made, naming the file, and the year stays as it was and open; a year
// nobody uses is replaced only after the question that says it is one, 否 keeping it.
TEST_F(CkExchangeTest, AnExportNeverReplacesAYearInUse)
{
    JetDb::SetDefaultBusyTimeout(200);
    openAs(pathA);
    const QByteArray bytesA = FileBytesOf(pathA), bytesB = FileBytesOf(pathB);
    const QStringList linesA = allLines();
    const QString refused = u"报出数据失败！\n文件：%1\n原因：这是%2正在使用的年度数据文件，不能替换\n原有的文件没有改变。"_s;
    {
        SCOPED_TRACE("the open year");
        EXPECT_EQ(exportFromA(u"03"_s, 1, 1, pathA, false), QStringList{refused.arg(pathA, u"本程序"_s)});
        EXPECT_EQ(FileBytesOf(pathA), bytesA);
        EXPECT_EQ(db().GetName(), pathA);
        EXPECT_EQ(allLines(), linesA);
    }
    {
        SCOPED_TRACE("another operator's year");
        OtherOperatorIn other(pathB);
        EXPECT_EQ(exportFromA(u"03"_s, 1, 1, pathB, false), QStringList{refused.arg(pathB, u"其他操作员"_s)});
        EXPECT_EQ(FileBytesOf(pathB), bytesB);
    }
    {
        SCOPED_TRACE("a year nobody uses, 否");
        openAs(pathA);
        PromptScript prompts;
        prompts.answer(IDNO);
        CCkDataFileDlg dialog(0, u"ckbb"_s, kFilter, u"A_B_03.ckbb"_s);
        dialog.OnInitDialog();
        dialog.m_pMonth->setCurrentIndex(2);
        dialog.OnMonthChosen();
        dialog.UpdateData(true);
        dialog.m_strPath = pathB;
        EXPECT_FALSE(dialog.ExportCkData());
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.messages()[0], u"“"_s + pathB + u"”是年度数据文件，替换后其中的数据将全部丢失！\n要替换它吗？"_s);
        EXPECT_EQ(FileBytesOf(pathB), bytesB);
        EXPECT_EQ(QDir(dir.file(u"B"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"2007.rwd"_s});
    }
}

// A disk that keeps only part of each write, saying nothing: the export reads its file back
// before it takes the name, refuses it naming the file, and the older export stays
// whole with nothing left beside it.
TEST_F(CkExchangeTest, AnExportTheDiskKeptOnlyPartOfIsRefusedAndTheOlderFileStays)
{
    const QString folder = dir.file(u"short"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + u"/A_B_03.ckbb"_s;
    ASSERT_EQ(exportFromA(u"03"_s, 1, 1, target), QStringList{u"已成功地卸出数据！"_s});
    const QByteArray olderBytes = SmallDisk::Read(target);
    const QStringList olderLines = fileLines(target);
    db().Execute(u"Update PM Set MY=MY+1 Where CER='0001'"_s, dbFailOnError);
    for (const int keep : {25, 50, 90}) {
        SCOPED_TRACE(keep);
        QStringList told;
        {
            short_disk::ShortDisk disk(folder, keep);
            told = exportFromA(u"03"_s, 1, 1, target, false);
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].toStdString(),
                  (u"创建数据文件"_s + target + u"失败！\n原因：读回检查发现磁盘上的文件不完整（磁盘没有存下写入的全部内容）"_s
                   + u"\n原有的文件"_s + target + u"没有改变。"_s)
                      .toStdString());
        EXPECT_EQ(SmallDisk::Read(target), olderBytes);
        EXPECT_EQ(fileLines(target), olderLines);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"A_B_03.ckbb"_s});
    }
    // The disk sound again: the new export takes the name.
    ASSERT_EQ(exportFromA(u"03"_s, 1, 1, target), QStringList{u"已成功地卸出数据！"_s});
    EXPECT_NE(fileLines(target), olderLines);
}

// What a killed export left beside its target (its file and the journal, named with the
// ended process) goes at the next export; a running export's file is never touched.
TEST_F(CkExchangeTest, AKilledExportsLeftoversGoAtTheNextExportAndARunningOnesStay)
{
    const QString dead = QString::number(other_process::EndedProcessId());
    const QString left = exchange + u".vkPart"_s + dead + u"-1a2b3c4d"_s;
    const QString running = exchange + u".vkPart"_s + QString::number(::getppid()) + u"-5e6f7a8b"_s;
    for (const QString& name : {left, left + u"-journal"_s, running}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part of an export");
    }
    ASSERT_EQ(exportFromA(u"03"_s, 1, 1, exchange), QStringList{u"已成功地卸出数据！"_s});
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(left + u"-journal"_s));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_EQ(fileLines(exchange).size(), 4);
}

// The other side of the test below: exports of its own year, again and again, to the target
// beside the file it is given, once told to go; each message it is shown, printed.
TEST_F(CkExchangeTest, DISABLED_ChildExportsAgainAndAgain)
{
    const QString run = other_process::ChildPath();
    if (run.isEmpty())
        GTEST_SKIP();
    const QString folder = QFileInfo(run).absolutePath();
    ASSERT_TRUE(other_process::WaitForFile(folder + u"/go"_s));
    for (int i = 0; i < 25; ++i)
        for (const QString& message : exportFromA(u"03"_s, 1, 1, folder + u"/out/A_B_03.ckbb"_s, false))
            std::printf("EXPORT %s\n", message.toUtf8().constData());
    std::fflush(stdout);
    other_process::SayReady(run);
    other_process::WaitToQuit(run);
}

// Two exports to one target at once, in two programs: neither removes the other's file, each
// succeeds, and the target is a whole export with nothing left beside it.
TEST_F(CkExchangeTest, TwoExportsToOneTargetAtOnceBothSucceed)
{
    ASSERT_TRUE(QDir().mkpath(dir.file(u"out"_s)));
    const QString first = dir.file(u"first"_s);
    const QString second = dir.file(u"second"_s);
    other_process::Child one(first, "export", "CkExchangeTest.DISABLED_ChildExportsAgainAndAgain", false);
    other_process::Child two(second, "export", "CkExchangeTest.DISABLED_ChildExportsAgainAndAgain", false);
    other_process::Touch(dir.file(u"go"_s));
    ASSERT_TRUE(one.waitReady(240000));
    ASSERT_TRUE(two.waitReady(240000));
    for (const QString& out : {one.quit(), two.quit()}) {
        QStringList told;
        for (const QString& line : out.split(u'\n'))
            if (line.startsWith(u"EXPORT "_s))
                told << line.mid(7);
        EXPECT_EQ(told, QStringList(25, u"已成功地卸出数据！"_s));
    }
    const QString target = dir.file(u"out/A_B_03.ckbb"_s);
    EXPECT_EQ(fileLines(target).size(), 4);
    EXPECT_EQ(QDir(dir.file(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"A_B_03.ckbb"_s});
}

TEST_F(CkExchangeTest, UndefinedCodesAreListedByAllThreeChecks)
{
    // A file using a subject B lacks (1803), one with a sub-subject in B (1802), an unknown
    // first project and a second project that has children.
    const QString file = dir.file(u"codes.ckbb"_s);
    {
        openAs(pathB);
        CCkDataFileDlg writer(0, u"ckbb"_s, kFilter);
        JetDb out;
        CCkDataFileDlg::MakeCkDataFile(out, file);
        out.Execute(u"Insert Into SYSCSTAB(CS,CSN,CSNA,CSVAL) Values(9152,1,'','001')"_s, dbFailOnError);
        out.Execute(u"Insert Into SYSCSTAB(CS,CSN,CSNA,CSVAL) Values(9152,3,'','03')"_s, dbFailOnError);
        AddLine(out, "1", "", "03", "0000", 1, 1, "00101", "4", "1803");
        AddLine(out, "1", "", "03", "0000", 1, 1, "00109", "4", "1802", "001");
    }
    openAs(pathB);
    const QStringList before = allLines();
    EXPECT_EQ(importIntoB(file),
              (QStringList{u"待载入数据中下列代码为：\n1802\t1803\t\n的会计科目在本账套中未被定义或非最低级！"_s,
                           u"待载入数据中下列代码为：\n0-0109\t\n的项目科目在本账套中未被定义或非最低级！"_s,
                           u"待载入数据中下列代码为：\n0-01\t\n的项目科目在本账套中未被定义或非最低级！"_s}));
    EXPECT_EQ(allLines(), before);
}

TEST_F(CkExchangeTest, DamagedFilesAndFailuresLeaveTheLinesAsTheyWere)
{
    ASSERT_EQ(exportFromA(u"03"_s, 1, 1, exchange), QStringList{u"已成功地卸出数据！"_s});
    const auto damaged = [&](const QString& name, const std::function<void(JetDb&)>& change) {
        const QString copy = dir.file(name);
        QFile::remove(copy);
        QFile::copy(exchange, copy);
        JetDb file;
        file.Open(copy);
        change(file);
        return copy;
    };
    const QString garbage = dir.file(u"garbage.ckbb"_s);
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no database at all, only text that happens to end in .ckbb");
    }
    const struct {
        QString file;
        const char16_t* message;
    } cases[] = {
        {garbage, u"打开数据文件失败！"},
        {damaged(u"nocs.ckbb"_s, [](JetDb& f) { f.Execute(u"DROP TABLE SYSCSTAB"_s, dbFailOnError); }),
         u"不是有效的数据文件！"},
        {damaged(u"nopm.ckbb"_s, [](JetDb& f) { f.Execute(u"DROP TABLE PM"_s, dbFailOnError); }),
         u"无数据库表或数据库表不全！"},
        {damaged(u"empty.ckbb"_s, [](JetDb& f) { f.Execute(u"Delete From PM"_s, dbFailOnError); }),
         u"上报文件中无分项目单位核算数据！"},
        {damaged(u"side.ckbb"_s, [](JetDb& f) { f.Execute(u"Update PM Set F=2 Where MY=50"_s, dbFailOnError); }),
         u"不是有效的数据文件！"},
        {damaged(u"month.ckbb"_s, [](JetDb& f) { f.Execute(u"Update PM Set TT='13' Where MY=50"_s, dbFailOnError); }),
         u"不是有效的数据文件！"},
        {damaged(u"later.ckbb"_s, [](JetDb& f) { f.Execute(u"Update PM Set TT='05' Where MY=50"_s, dbFailOnError); }),
         u"不是有效的数据文件！"},
        {damaged(u"amount.ckbb"_s,
                 [](JetDb& f) { f.ExecuteNative(u"UPDATE PM SET MY='lots' WHERE MY=50"_s); }),
         u"不是有效的数据文件！"},
        {damaged(u"param.ckbb"_s,
                 [](JetDb& f) { f.Execute(u"Update SYSCSTAB Set CSVAL='3' Where CSN=3"_s, dbFailOnError); }),
         u"不是有效的数据文件！"},
    };
    openAs(pathB);
    const QStringList before = allLines();
    for (const auto& c : cases) {
        EXPECT_EQ(importIntoB(c.file), QStringList{QString::fromUtf16(c.message)}) << c.file.toStdString();
        EXPECT_EQ(allLines(), before) << c.file.toStdString();
    }
    // A unit code typed over the file's that B does not know.
    EXPECT_EQ(importIntoB(exchange, {}, u"077"_s), QStringList{u"未录入有效的单位码！"_s});

    // The engine fails on the third line written: nothing of the import stays.
    db().ExecuteNative(u"CREATE TRIGGER pm_full BEFORE INSERT ON PM WHEN NEW.MY=50 "
                       u"BEGIN SELECT RAISE(ABORT,'disk full'); END"_s);
    CCkDataFileDlg dialog(1, u"ckbb"_s, kFilter);
    dialog.OnInitDialog();
    dialog.m_strPath = exchange;
    dialog.OnFileSelected(exchange);
    PromptScript prompts;
    EXPECT_THROW(dialog.ImportCkData(), JetError);
    EXPECT_EQ(allLines(), before);
}

TEST_F(CkExchangeTest, ImportPanelShowsTheChosenFilesParameters)
{
    ASSERT_EQ(exportFromA(u"03"_s, 0, 1, exchange), QStringList{u"已成功地卸出数据！"_s});
    openAs(pathB);
    CCkDataFileDlg dialog(1, u"ckbb"_s, kFilter);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), u"载入报入数据"_s);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), u"&O.载入"_s);
    EXPECT_FALSE(dialog.m_pMonth->isEnabled());
    EXPECT_EQ(dialog.m_pMonth->currentIndex(), -1);
    EXPECT_FALSE(dialog.m_pOwn->isEnabled());
    dialog.OnFileSelected(exchange);
    EXPECT_EQ(dialog.m_pMonth->currentIndex(), 2);
    EXPECT_EQ(dialog.m_pUnitCode->text(), u"001"_s);
    EXPECT_EQ(dialog.m_pUnitName->text(), u"甲公司"_s);  // B's name for the code
    EXPECT_EQ(std::pair(dialog.m_pOwn->isChecked(), dialog.m_pReported->isChecked()), std::pair(false, true));
    dialog.m_pUnitCode->setText(u"002"_s);
    EXPECT_EQ(dialog.m_pUnitName->text(), u"乙公司"_s);
}

TEST_F(CkExchangeTest, ReadInFromTheUnitsOwnYearFile)
{
    openAs(pathB);
    EXPECT_EQ(UnitYearFilePath(db(), u"../A\\"_s), QDir::cleanPath(pathA));
    EXPECT_EQ(UnitYearFilePath(db(), QString()), QString());
    const QString cwd = QDir::currentPath();
    {
        PromptScript prompts;
        EXPECT_TRUE(ImportReportedData(db(), u"001"_s, u"甲公司"_s, u"../A\\"_s));
        EXPECT_EQ(prompts.messages(), QStringList());
    }
    EXPECT_EQ(QDir::currentPath(), cwd);
    // Every reviewed total of A's year, own and reported-in, replaces every month of 001.
    EXPECT_EQ(reportedLines("001"),
              (QStringList{u"01||20061226|1|100|00101|甲公司01月报表数据"_s, u"02|0000|20070228|1|7|00102|甲公司02月报表数据"_s,
                           u"03|0000|20070325|1|50|00101|甲公司03月报表数据"_s,
                           u"03|0000|20070325|-1|10|00101|甲公司03月报表数据"_s}));
    const QStringList loaded = allLines();
    PromptScript prompts;
    EXPECT_FALSE(ImportReportedData(db(), u"002"_s, u"乙公司"_s, u"../Missing\\"_s));
    EXPECT_FALSE(ImportReportedData(db(), u"002"_s, u"乙公司"_s, QString()));
    EXPECT_EQ(prompts.messages(), QStringList{u"文件“%1”不存在！"_s.arg(dir.file(u"Missing/2007.rwd"_s))});
    EXPECT_EQ(allLines(), loaded);
}

TEST(CkReported, FindUndefinedCodes)
{
    const struct {
        QStringList used, defined;
        int project;
        int result;
        const char* listing;
    } cases[] = {
        {{"1001", "1002-01"}, {"1001", "1001-01", "1002-01"}, 0, 0, "1001\t"},
        {{"1001"}, {"1001", "1001a"}, 0, 1, ""},  // a longer code that is no sub-subject
        {{"10203"}, {"10203"}, 1, 1, ""},
        {{"10203"}, {"102", "10203", "1020301"}, 1, 0, "1-0203\t"},
        {{"5", "1", "2", "3", "4"}, {}, 0, 0, "5\t1\t2\t3\n4\t"},
        {{"201", "3"}, {"1"}, 1, 0, "2-01\t3-\t"},
        {{}, {"1"}, 0, 1, ""},
    };
    for (const auto& c : cases) {
        QString out = u"old"_s;
        EXPECT_EQ(FindUndefinedCodes(c.used, c.defined, out, c.project), c.result) << c.used.join(u',').toStdString();
        EXPECT_EQ(out, QString::fromLatin1(c.listing)) << c.used.join(u',').toStdString();
    }
}

TEST_F(CkExchangeTest, DeleteReportedDataByMonthOrYear)
{
    openAs(pathB);
    DeleteReportedData(db(), u"03"_s, {u"002"_s, u"001"_s});
    EXPECT_EQ(reportedLines("002"), QStringList());
    EXPECT_EQ(reportedLines("001").size(), 3);
    DeleteReportedData(db(), QString(), {u"001"_s});
    EXPECT_EQ(reportedLines("001"), QStringList());
    EXPECT_EQ(Column(db(), u"Select Count(*) From PM Where JC='0'"_s), QStringList{u"1"_s});
}

TEST_F(CkExchangeTest, CommandsNeedTheRightAndNoDocument)
{
    openAs(pathB);
    for (int id : {ID_SPLIT_EXPORT, ID_SPLIT_IMPORT}) {
        CCmdUI ui(id);
        EXPECT_TRUE(OnSplitUnitCommand(id, &ui));
        EXPECT_TRUE(ui.m_bEnabled) << id;
    }
    app.GetYearFile().Close();
    CCmdUI ui(ID_SPLIT_IMPORT);
    OnSplitUnitCommand(ID_SPLIT_IMPORT, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_FALSE(OnSplitUnitCommand(43816, nullptr));
}

} // namespace
