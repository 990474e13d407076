#include "AppTestSupport.h"
#include "support/OtherOperatorLock.h"
#include "support/CommittingWriter.h"
#include "support/OtherProcess.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include "admin/VkLoginCheck.h"
#include "admin/VkNewYearFileDlg.h"
#include "app/StandardInterface.h"
#include "app/VkMainFrm.h"
#include "app/VkDataType.h"
#include "data/AccountCalendar.h"
#include "data/TextFile.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/VkDlg.h"

#include <QCryptographicHash>
#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A module with one section, one data file and one table of its own: "[甲]" names 甲.txt,
// whose lines are the rows of table 甲T as "K<TAB>V". A line without exactly two fields is
// refused with the module's own message.
class InterfaceModule : public TestModule {
public:
    InterfaceModule(int id, const QString& name) : TestModule(id, name), m_name(name)
    {
        tables = {u"CREATE TABLE %1T(K CHAR(10),V DOUBLE)"_s.arg(name)};
    }
    QString table() const { return m_name + u'T'; }
    QString fileName() const { return m_name + u".txt"_s; }

    QString GetStandardSections() override { return u"[%1]\n文件名=%2\n"_s.arg(m_name, fileName()); }
    QString ExportStandardData(const QString& folder) override
    {
        exportedTo = folder;
        descriptionWhileExporting = QFile::exists(QDir(folder).filePath(u"Format.int"_s));
        if (failsToWrite)
            return QString();
        const QString path = QDir(folder).filePath(fileName());
        if (toldFailure)
            return StandardWriteFailure(path);
        QStringList lines;
        for (JetRecordset rs = GetYearDatabase()->OpenRecordset(u"Select K,V From %1 Order By K"_s.arg(table()));
             !rs.isEOF(); rs.moveNext())
            lines << rs.getText(0) + u'\t' + rs.getText(1);
        return WriteStandardDataFile(path, lines) ? QString() : StandardWriteFailure(path);
    }
    bool ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                            StandardImportReport&) override
    {
        importedFrom = folder;
        importedDescription = description;
        const QString name = GetIniValue(GetIniSection(description, m_name), u"文件名"_s, 0);
        CVkTextFile file;
        if (name.isEmpty() || !file.OpenRead(QDir(folder).filePath(name)))
            return true;
        QString line;
        for (bool end = false; !end;) {
            end = ReadToken(file, line, u"\n"_s);
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u'\t');
            if (fields.size() != 2) {
                VkMessageBox(m_name + u"数据有误："_s + line, MB_ICONERROR);
                return false;
            }
            db.Execute(u"Insert Into %1(K,V) Values(?,?)"_s.arg(table()), {fields[0], fields[1].toDouble()},
                       dbFailOnError);
        }
        return true;
    }

    void GetStandardCounts(JetDb& db, QList<StandardCount>& counts) override
    {
        JetRecordset rs = db.OpenRecordset(u"Select Count(*) From %1"_s.arg(table()));
        counts.append({m_name + u"表"_s, u"行"_s, rs.getLong(0), guarded});
    }
    // Its table is what its file carries, counted above.
    void GetStandardRecordKinds(QList<StandardRecordKind>& kinds) override { kinds.append({table(), {}, {}}); }

    QString exportedTo, importedFrom, importedDescription;
    bool guarded = true;
    bool descriptionWhileExporting = false;
    bool failsToWrite = false;  // as a full disk or a killed export would leave it, unnoticed
    bool toldFailure = false;   // a write that failed and says so

private:
    QString m_name;
};

// The engine's file layer made to refuse opening one database file the next `count` times:
// a replacement whose new file does not open, or whose old one does not open again at once.
class RefusedOpens {
public:
    RefusedOpens(const QString& path, int count)
    {
        s_path = QFile::encodeName(QFileInfo(path).absoluteFilePath());
        s_left = count;
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "refused-opens";
        s_vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
            if ((flags & SQLITE_OPEN_MAIN_DB) && name && s_path == name && s_left > 0) {
                --s_left;
                file->pMethods = nullptr;
                return SQLITE_CANTOPEN;
            }
            return s_real->xOpen(s_real, name, file, flags, outFlags);
        };
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~RefusedOpens() { sqlite3_vfs_unregister(&s_vfs); }
    RefusedOpens(const RefusedOpens&) = delete;
    RefusedOpens& operator=(const RefusedOpens&) = delete;
    static int left() { return s_left; }

private:
    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline QByteArray s_path;
    static inline int s_left = 0;
};

class StandardInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        first = addModule(1, u"甲"_s);
        second = addModule(3, u"乙"_s);
        ASSERT_TRUE(QDir().mkpath(folders.path(u"帐套"_s)));
        ASSERT_TRUE(QDir().mkpath(exchange));
        createYearFile();
    }

    InterfaceModule* addModule(int id, const QString& name)
    {
        auto module = std::make_unique<InterfaceModule>(id, name);
        module->Initialize();
        InterfaceModule* raw = module.get();
        app.keep(std::move(module));
        return raw;
    }

    // The year 2007 of a unit with three closed months, a calendar whose months start on
    // the 26th, and rows of the first module's table.
    void createYearFile()
    {
        JetDb& db = year();
        db.Close();
        QFile::remove(path);
        QFile::remove(path + u"_vkBackup"_s);
        db.Create(path);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        db.Execute(u"Update SYSTAB Set NA='示范单位',MM=3"_s, dbFailOnError);
        for (int n = 1; n <= 12; ++n)
            db.Execute(u"Update SysCsTab Set CsVal=? Where Cs=4 And CsN=?"_s,
                       {QDate(2006, 12, 26).addMonths(n - 1).toString(u"yyyyMMdd"_s), std::int64_t(n)}, dbFailOnError);
        db.Execute(u"Update SysCsTab Set CsVal='20071225' Where Cs=4 And CsN=13"_s, dbFailOnError);
        db.Execute(u"Insert Into 甲T(K,V) Values('1001',1.5)"_s, dbFailOnError);
        db.Execute(u"Insert Into 甲T(K,V) Values('1002',-2.25)"_s, dbFailOnError);
    }

    JetDb& year() { return app.GetYearFile().m_database; }
    QStringList rows(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = year().OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.columnCount(); ++c)
                values << rs.getText(c);
            out << values.join(u'|');
        }
        return out;
    }
    QStringList systab() { return rows(u"Select NA,KJ,AN,PY,MM,JT,T1,T13 From SYSTAB"_s); }
    QStringList calendar() { return rows(u"Select CsN,CsVal From SysCsTab Where Cs=4 Order By CsN"_s); }
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeDescription(const QString& text)
    {
        CVkTextFile file;
        ASSERT_TRUE(file.OpenWrite(QDir(exchange).filePath(u"Format.int"_s)));
        file.Write(text);
        ASSERT_TRUE(file.Close());
    }

    // The folder browser answered with the folder and OK.
    static VkModalScript::Handler ChooseFolder(const QString& folder)
    {
        return [folder](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1013)->setText(folder);
            d.SendCommand(IDOK);
        };
    }

    UserFolders folders;
    TestApp app;
    InterfaceModule* first = nullptr;
    InterfaceModule* second = nullptr;
    const QString path = folders.path(u"帐套/2007.rwd"_s);
    const QString exchange = folders.path(u"接口"_s);
};

// Another program's description is read as written: a section starts only at a line that
// starts with "[", and blanks count only around a key and its value.
TEST(StandardInterfaceIni, SectionsStartAtALineAndValuesKeepTheirInnerBlanks)
{
    const QString text = u" [ 帐套 ]\n帐套名称=ABC Trading\n单位名称=[总部]分公司\n 会计年度 = 2007 \n备注=O'Brien; --\n"
                         u"[会计月历]\n期间=1,a\n期间 = 2,b\n会计期间=9\n期间=3"_s;
    const struct {
        const char* section;
        const char* key;
        int n;
        const char* value;
    } cases[] = {
        {"帐套", "帐套名称", 0, "ABC Trading"},
        {"帐套", "单位名称", 0, "[总部]分公司"},  // "[" inside a value opens no section
        {"帐套", "会计年度", 0, "2007"},
        {"帐套", "备注", 0, "O'Brien; --"},
        {"帐套", "期间", 0, ""},  // the section ends at the next line "[...]"
        {"会计月历", "期间", 0, "1,a"},
        {"会计月历", "期间", 1, "2,b"},
        {"会计月历", "期间", 2, "3"},  // "会计期间=" is another key; the last line without its line feed
        {"会计月历", "期间", 3, ""},
        {"科目", "文件名", 0, ""},
        {"总部", "文件名", 0, ""},
    };
    for (const auto& c : cases) {
        const QString section = GetIniSection(text, QString::fromUtf8(c.section));
        EXPECT_EQ(GetIniValue(section, QString::fromUtf8(c.key), c.n), QString::fromUtf8(c.value))
            << c.section << " " << c.key << " " << c.n;
    }
    EXPECT_EQ(GetIniSection(text, u"帐套"_s),
              u"\n帐套名称=ABC Trading\n单位名称=[总部]分公司\n 会计年度 = 2007 \n备注=O'Brien; --\n"_s);
    EXPECT_EQ(GetIniSection(u"[科目]"_s, u"科目"_s), QString());
}

// A description whose counts or sections cannot be true is refused naming 格式文件 and the
// line or section, at once: a count is held to the lines it counts and a report count to the
// files of the folder, never looped through as it stands.
TEST(StandardInterfaceIni, CountsAndSectionsThatCannotBeTrueAreRefusedNamingThem)
{
    TempDir dir;
    const QString folder = dir.path();
    for (const char* name : {"Format.int", "甲.txt", "报表1.txt"}) {
        QFile file(QDir(folder).filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\t2\r\n");
    }
    const QString account = u"[帐套]\n会计年度=2007\n格式段=会计月历,甲,报表\n[会计月历]\n期间数=0\n"_s;
    const QString first = u"[甲]\n文件名=甲.txt\n字段数=2\n字段=K,0,2\n字段=V,1,2\n"_s;
    const QString reports = u"[报表]\n报表数=%1\n报表名=甲,报表1.txt\n"_s;
    const struct {
        const char* what;
        QString description;
        QString refusal;
    } cases[] = {
        {"two thousand million reports", account + first + reports.arg(u"2000000000"_s),
         u"格式文件第12行：[报表]段报表数=2000000000超出了接口文件夹中的文件数（3个）：每张报表各有一个数据文件！"_s},
        {"more reports than digits the reader reads", account + first + reports.arg(u"99999999999999"_s),
         u"格式文件第12行：[报表]段报表数=99999999999999超出了接口文件夹中的文件数（3个）：每张报表各有一个数据文件！"_s},
        {"more reports than entries", account + first + reports.arg(u"3"_s),
         u"格式文件不完整：\n[报表]段报表数=3，而“报表名=”只有1行！"_s},
        {"fewer reports than entries", account + first + reports.arg(1) + u"报表名=乙,报表1.txt\n"_s,
         u"格式文件第12行：[报表]段报表数=1，而“报表名=”有2行：两者应相等！"_s},
        {"no periods counted over two", QString(account).replace(u"期间数=0\n"_s, u"期间数=0\n期间=1,20070101,20070131,0\n期间=2,20070201,20070228,0\n"_s) + first + reports.arg(1),
         u"格式文件第5行：[会计月历]段期间数=0，而“期间=”有2行：两者应相等！"_s},
        {"fewer fields than their lines", account + u"[甲]\n文件名=甲.txt\n字段数=01\n字段=K,0,2\n字段=V,1,2\n"_s + reports.arg(1),
         u"格式文件第8行：[甲]段字段数=01，而“字段=”有2行：两者应相等！"_s},
        {"a count that is no number", account + first + reports.arg(u"二"_s),
         u"格式文件第12行：[报表]段报表数“二”不是数目！"_s},
        {"a field count past what its reader reads", account + u"[甲]\n文件名=甲.txt\n字段数=1000\n"_s + reports.arg(1),
         u"格式文件第8行：[甲]段字段数=1000超出了999：其读入只取3位数字！"_s},
        {"cut between two sections", account + first, u"格式文件不完整：\n缺少[报表]段（格式段=会计月历,甲,报表），格式文件在[甲]段之后被截断！"_s},
        {"cut after a section's name", account + first + u"[报表]\n"_s,
         u"格式文件不完整：\n[报表]段（第11行）没有内容，格式文件在此被截断！"_s},
        {"a section given twice", account + first + reports.arg(1) + first,
         u"格式文件第14行：[甲]段已在第6行给出，格式文件中一段只能给出一次！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StandardDescriptionRefusal(c.description, folder).toStdString(), c.refusal.toStdString());
    }
    // Whole, the same description passes; without the list of sections (another program's)
    // a description may leave a section out.
    EXPECT_EQ(StandardDescriptionRefusal(account + first + reports.arg(1), folder), QString());
    // A count is read as written, leading zeros and all.
    EXPECT_EQ(StandardDescriptionRefusal(account + QString(first).replace(u"字段数=2"_s, u"字段数=0000000002"_s)
                                             + reports.arg(u"0000000000001"_s),
                                         folder),
              QString());
    EXPECT_EQ(StandardDescriptionRefusal(QString(account).remove(u"格式段=会计月历,甲,报表\n"_s) + first, folder), QString());
}

// Texts of the data files read back equal, tabs and line breaks included, and another
// program's "%" stays as it is unless two hex digits follow it.
TEST(StandardInterfaceIni, DataTextsAreWrittenSoThatTheyReadBackEqual)
{
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {u"甲\t乙"_s, u"甲%09乙"_s},
        {u"第一行\r\n第二行"_s, u"第一行%0D%0A第二行"_s},
        {u"增长率5%"_s, u"增长率5%"_s},
        {u"%1 %2 %% a%2b"_s, u"%1 %2 %% a%252b"_s},
        {u"%20"_s, u"%2520"_s},
        {u"%\t%4"_s, u"%%09%4"_s},
        {u"O'Brien [甲],=乙"_s, u"O'Brien [甲],=乙"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeStandardText(c.text), c.written) << c.text.toStdString();
        EXPECT_EQ(UnescapeStandardName(EscapeStandardText(c.text)), c.text) << c.text.toStdString();
    }
}

// Each data file is judged on its own bytes. Bytes that are no UTF-8 are GB18030, and so are
// bytes whose UTF-8 reading is no text (GB18030 "聞" is a control character in UTF-8); valid
// UTF-8 that is no GB18030 text is named as UTF-8. Bytes that read as text both ways cannot
// be told apart, whichever way they were written (Western words, lone letters or signs saved
// as UTF-8, common Chinese saved as GB18030): each is refused with both readings of its line,
// unless the import lets the file be read as GB18030.
TEST(StandardInterfaceIni, EachFileIsJudgedOnItsOwnAndBytesReadingBothWaysAreNeverGuessed)
{
    TempDir dir;
    const QString refused = u"数据文件“t.txt”第%1行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s;
    const auto either = [](int line, const QString& utf8, const QString& gb) {
        return u"数据文件“t.txt”第%1行：既可按UTF-8读作：\n%2\n也可按GB18030读作：\n%3\n"
               u"无法确定其编码，未导入！若此文件为GB18030编码，请指明按GB18030导入；若为UTF-8编码，请转换为GB18030编码后再导入。"_s
            .arg(QString::number(line), utf8, gb);
    };
    const auto utf8Either = [&](int line, const QString& prefix, const QString& text) {
        return either(line, prefix + text, prefix + FromGb18030(text.toUtf8()));
    };
    const struct {
        QByteArray bytes;
        QString refusal;
        QStringList lines;
    } cases[] = {
        {QByteArray("1\t2\r\n") + u"摘要\t3\r\n"_s.toUtf8(), refused.arg(2), {}},
        {u"1\t现金，Cash。\r\n"_s.toUtf8(), refused.arg(1), {}},
        {u"1\t“quotes” — €\r\n"_s.toUtf8(), refused.arg(1), {}},
        {QByteArray("1\tplain\r\n") + u"2\t€\r\n"_s.toUtf8(), refused.arg(2), {}},
        {u"1\tCafé crème\r\n"_s.toUtf8(), either(1, u"1\tCafé crème"_s, u"1\tCaf茅 cr猫me"_s), {}},
        {QByteArray("1\t2\r\n\r\n") + u"2\tMüller\r\n"_s.toUtf8(), either(3, u"2\tMüller"_s, u"2\tM眉ller"_s), {}},
        {u"1\tКасса\r\n"_s.toUtf8(), utf8Either(1, u"1\t"_s, u"Касса"_s), {}},
        {QByteArray("1\t2\r\n") + u"2\tŠkoda 5°C\r\n"_s.toUtf8(), utf8Either(2, u"2\t"_s, u"Škoda 5°C"_s), {}},
        {u"3\tŒuvre\r\n"_s.toUtf8(), utf8Either(1, u"3\t"_s, u"Œuvre"_s), {}},
        // Lone letters and signs beside no word: "¥ 100" must not become "楼 100".
        {u"1\t¥ 100\r\n"_s.toUtf8(), either(1, u"1\t¥ 100"_s, u"1\t楼 100"_s), {}},
        {u"1\t± 5\r\n"_s.toUtf8(), either(1, u"1\t± 5"_s, u"1\t卤 5"_s), {}},
        {u"1\té\r\n"_s.toUtf8(), either(1, u"1\té"_s, u"1\t茅"_s), {}},
        {u"1\tα β γ\r\n"_s.toUtf8(), either(1, u"1\tα β γ"_s, u"1\t伪 尾 纬"_s), {}},
        {u"1\tЯ\r\n"_s.toUtf8(), either(1, u"1\tЯ"_s, u"1\t携"_s), {}},
        // Common Chinese written as GB18030 by another program reads as Cyrillic or Latin
        // letters too: "小学" as "Сѧ", "5毛" as "5ë".
        {ToGb18030(u"1\tCaf茅 cr猫me\r\n"_s), either(1, u"1\tCafé crème"_s, u"1\tCaf茅 cr猫me"_s), {}},
        {ToGb18030(u"学校\t小学\r\n"_s), either(1, QString::fromUtf8(ToGb18030(u"学校\t小学"_s)), u"学校\t小学"_s), {}},
        {ToGb18030(u"1\t5毛\r\n"_s), either(1, u"1\t5ë"_s, u"1\t5毛"_s), {}},
        // GB18030 whose UTF-8 reading is no text, or that is no UTF-8 at all.
        {ToGb18030(u"1\t聞\r\n"_s), QString(), {u"1\t聞"_s}},
        {ToGb18030(u"1\t末\r\n"_s), either(1, u"1\tĩ"_s, u"1\t末"_s), {}},
        {ToGb18030(u"摘要\t3\r\n"_s), either(1, u"ժҪ\t3"_s, u"摘要\t3"_s), {}},
        {ToGb18030(u"1\t現金日記賬\r\n"_s), QString(), {u"1\t現金日記賬"_s}},
        {ToGb18030(u"学校\t小学\r\n系统\t毛\t全权\t现金日记账\r\n"_s), QString(),
         {u"学校\t小学"_s, u"系统\t毛\t全权\t现金日记账"_s}},
        {QByteArray("1\tplain\r\n"), QString(), {u"1\tplain"_s}},
    };
    for (const auto& c : cases) {
        QFile file(dir.file(u"t.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        QStringList lines;
        EXPECT_EQ(ReadStandardDataFile(dir.file(u"t.txt"_s), lines), c.refusal) << c.bytes.toHex().toStdString();
        EXPECT_EQ(lines, c.lines);
    }
    // Every letter or sign beyond ASCII saved alone as UTF-8, as a currency's name stands
    // between tabs, is never taken for GB18030: it is refused, as UTF-8 or with both readings.
    for (char32_t c = 0x80; c <= 0xffff; ++c) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse
            || category == QChar::Other_Surrogate || c == 0xfffd)
            continue;
        const StandardEncoding judged = JudgeStandardEncoding(u"0001\t"_s.toUtf8() + QString(QChar(c)).toUtf8() + "\t\r\n");
        ASSERT_TRUE(judged.kind == StandardEncoding::Utf8 || judged.kind == StandardEncoding::Either)
            << std::hex << unsigned(c);
        EXPECT_EQ(judged.wide, 5) << std::hex << unsigned(c);
    }
}

// Each file of a set is judged on its own, whatever the others are: a data file whose bytes
// read as text both ways ("naïve café" saved as UTF-8, "摘要" saved as GB18030 by another
// program) is asked about, both readings shown, 否 by default; one that is no UTF-8 ("現金"
// in GB18030) is read without a question; one saved as UTF-8 that is no GB18030 ("“Œuvre” —
// €") is refused as UTF-8, though the description is the export's own.
TEST_F(StandardInterfaceTest, EachFileOfASetIsJudgedOnItsOwn)
{
    // The export reads its own files back as the GB18030 it wrote, though a text of common
    // characters reads as a Western one in UTF-8 ("Caf茅 cr猫me" as "Café crème").
    year().Execute(u"Insert Into 甲T(K,V) Values('Caf茅 cr猫me',3)"_s, dbFailOnError);
    QString failure;
    ASSERT_TRUE(app.ExportStandard(exchange, &failure)) << failure.toStdString();
    year().Execute(u"Delete From 甲T Where V=3"_s, dbFailOnError);
    const QString dataFile = QDir(exchange).filePath(first->fileName());
    const QStringList before = rows(u"Select K From 甲T Order By K"_s);
    const QString asked = u"数据文件“%1”第2行：既可按UTF-8读作：\n"_s.arg(first->fileName());
    const QString asUtf8 = u"数据文件“%1”第2行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s.arg(first->fileName());
    const struct {
        const char* name;
        QByteArray data;
        QList<int> answers;
        QString firstShown;  // the start of the first box; "" for the import's own question
        QString readings;    // what the first box shows of the line both ways
        bool imported;
        QStringList keys;  // after the import
    } cases[] = {
        {"naïve café saved as UTF-8, the import left at its default", u"1001\t1.5\r\nnaïve café\t2\r\n"_s.toUtf8(), {},
         asked, u"\nnaïve café\t2\n也可按GB18030读作：\nna茂ve caf茅\t2\n"_s, false, before},
        {"naïve café saved as UTF-8, 是", u"1001\t1.5\r\nnaïve café\t2\r\n"_s.toUtf8(), {IDYES, IDYES}, asked,
         u"\nnaïve café\t2\n"_s, true, {u"1001"_s, u"na茂ve caf茅"_s}},
        {"摘要 saved as GB18030 by another program, 是", ToGb18030(u"1001\t1.5\r\n摘要\t2\r\n"_s), {IDYES, IDYES}, asked,
         u"\nժҪ\t2\n也可按GB18030读作：\n摘要\t2\n"_s, true, {u"1001"_s, u"摘要"_s}},
        {"現金 in GB18030", ToGb18030(u"現金\t2\r\n"_s), {IDYES}, QString(), QString(), true, {u"現金"_s}},
        {"“Œuvre” — € saved as UTF-8", u"1001\t1.5\r\n“Œuvre” — €\t2\r\n"_s.toUtf8(), {}, asUtf8, QString(), false,
         before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createYearFile();
        {
            QFile file(dataFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.data);
        }
        PromptScript prompts;
        for (int answer : c.answers)
            prompts.answer(answer);
        EXPECT_EQ(app.ImportStandard(exchange), c.imported);
        ASSERT_FALSE(prompts.shown().empty());
        const QString shown = prompts.shown()[0].text;
        if (c.firstShown.isEmpty())
            EXPECT_TRUE(shown.endsWith(u"继续吗？"_s)) << shown.toStdString();
        else
            EXPECT_TRUE(shown.startsWith(c.firstShown)) << shown.toStdString();
        if (c.firstShown == asked) {
            EXPECT_TRUE(shown.contains(c.readings)) << shown.toStdString();
            EXPECT_EQ(prompts.shown()[0].style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
        }
        EXPECT_EQ(rows(u"Select K From 甲T Order By K"_s), c.keys);
    }

    // A description of Latin letters saved as UTF-8 that reads as common Chinese too is asked about.
    createYearFile();
    writeDescription(QString());
    {
        QFile file(QDir(exchange).filePath(u"Format.int"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(u"[Café]\r\n"_s.toUtf8());
    }
    const QString question = u"格式文件“Format.int”第1行：既可按UTF-8读作：\n[Café]\n也可按GB18030读作：\n[Caf茅]\n"
                             u"接口文件应为GB18030编码。按GB18030导入此文件吗？"_s;
    const QByteArray year = bytes(path);
    PromptScript prompts;
    EXPECT_FALSE(app.ImportStandard(exchange));
    ASSERT_EQ(prompts.shown().size(), 1u) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(prompts.shown()[0].text, question);
    EXPECT_EQ(prompts.shown()[0].style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
    EXPECT_TRUE(bytes(path) == year);
}

TEST_F(StandardInterfaceTest, ExportWritesTheDescriptionAndEveryModulesFilesIntoTheChosenFolder)
{
    {
        PromptScript prompts;
        VkModalScript script;
        script.then(ChooseFolder(exchange));
        app.OnExportStandard();
        // The command ends saying where it wrote and what.
        EXPECT_EQ(prompts.messages(), QStringList{u"标准接口数据已导出到：\n%1\n\n甲表2行，乙表0行。"_s.arg(exchange)});
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    }
    const QByteArray raw = bytes(QDir(exchange).filePath(u"Format.int"_s));
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(raw.count("\n"), raw.count("\r\n"));  // every line ends in CR LF
    const QString text = FromGb18030(raw).replace(u"\r\n"_s, u"\n"_s);

    QString expected = u"[帐套]\n帐套名称=示范单位\n单位名称=示范单位\n启用会计期=20061226\n会计年度=2007\n"
                       u"软件名称=Zelquin财务软件\n软件版本=测试\n帐套号=0001\n格式段=会计月历,甲,乙,文件校验\n[会计月历]\n期间数=12\n"_s;
    for (int n = 1; n <= 12; ++n) {
        const QDate start = QDate(2006, 12, 26).addMonths(n - 1);
        // Months 1 to 3 are closed.
        expected += u"期间=%1,%2,%3,%4\n"_s.arg(n)
                        .arg(start.toString(u"yyyyMMdd"_s), start.addMonths(1).addDays(-1).toString(u"yyyyMMdd"_s))
                        .arg(n <= 3 ? 1 : 0);
    }
    expected += u"[甲]\n文件名=甲.txt\n[乙]\n文件名=乙.txt\n"_s;
    // Last, each data file it wrote by its digest.
    const auto sha = [](const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); };
    expected += u"[文件校验]\n甲.txt=%1\n乙.txt=%2\n"_s.arg(sha(bytes(QDir(exchange).filePath(u"甲.txt"_s))),
                                                            sha(bytes(QDir(exchange).filePath(u"乙.txt"_s))));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(StandardExportedFiles(exchange, u"Format.int"_s),
              (QSet<QString>{QDir(exchange).filePath(u"甲.txt"_s), QDir(exchange).filePath(u"乙.txt"_s)}));

    // The modules write into a folder of the export's own inside the chosen one, gone after.
    EXPECT_EQ(QFileInfo(first->exportedTo).absolutePath(), exchange);
    EXPECT_EQ(second->exportedTo, first->exportedTo);
    EXPECT_FALSE(QFileInfo::exists(first->exportedTo));
    EXPECT_EQ(FromGb18030(bytes(QDir(exchange).filePath(u"甲.txt"_s))), u"1001\t1.5\r\n1002\t-2.25\r\n"_s);
    // A file changed since is judged on its bytes again.
    {
        QFile file(QDir(exchange).filePath(u"甲.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("1003\t1\r\n");
    }
    EXPECT_EQ(StandardExportedFiles(exchange, u"Format.int"_s), QSet<QString>{QDir(exchange).filePath(u"乙.txt"_s)});

    // Cancelling the folder browser writes nothing.
    QFile::remove(QDir(exchange).filePath(u"Format.int"_s));
    first->exportedTo.clear();
    {
        PromptScript prompts;
        VkModalScript script;
        script.cancel();
        app.OnExportStandard();
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(QDir(exchange).filePath(u"Format.int"_s)));
    EXPECT_TRUE(first->exportedTo.isEmpty());
}

// 导出 from the menu while another operator holds the year file alone: the folder is chosen, the
// export waits once and says the file is busy; 重试, once he is done, exports into the folder
// chosen without asking for one again; 取消 writes nothing anywhere.
TEST_F(StandardInterfaceTest, RetryAfterABusyExportWritesIntoTheFolderChosenWithoutAskingAgain)
{
    ASSERT_TRUE(app.CreateMainFrame());
    app.GetYearFile().m_strOperatorNo = u"101"_s;
    const BusyWaitTimings timings(1000, 200, &year());
    const QString elsewhere = folders.path(u"别处"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        for (const QString& folder : {exchange, elsewhere})
            for (const QString& name : {u"Format.int"_s, u"甲.txt"_s, u"乙.txt"_s})
                QFile::remove(QDir(folder).filePath(name));
        std::unique_ptr<OtherOperatorLock> held;
        int asked = 0;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            ++asked;
            ChooseFolder(exchange)(d);
            held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
            ASSERT_TRUE(held->held());
        });
        // Asked again, the operator would take another folder.
        script.then([&](CVkDlg& d) {
            ++asked;
            ChooseFolder(elsewhere)(d);
        });
        BusyWaitWatch watch;
        watch.start(nullptr);
        PromptScript prompts;
        AnswerTheBusyMessageLettingGo(prompts, answer, watch, held);
        app.GetMainFrame()->SendCommand(43132);
        held.reset();

        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], path)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(watch.boxesAsked, 1);
        EXPECT_EQ(watch.boxes, 1) << "the export waited again";
        EXPECT_EQ(asked, 1) << "the folder was asked for again";
        EXPECT_FALSE(QFile::exists(QDir(elsewhere).filePath(u"Format.int"_s)));
        if (answer == IDCANCEL) {
            EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
            EXPECT_FALSE(QFile::exists(QDir(exchange).filePath(u"Format.int"_s)));
            EXPECT_EQ(QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
            continue;
        }
        EXPECT_EQ(prompts.messages().mid(1),
                  QStringList{u"标准接口数据已导出到：\n%1\n\n甲表2行，乙表0行。"_s.arg(exchange)});
        EXPECT_EQ(FromGb18030(bytes(QDir(exchange).filePath(u"甲.txt"_s))), u"1001\t1.5\r\n1002\t-2.25\r\n"_s);
        EXPECT_TRUE(QFile::exists(QDir(exchange).filePath(u"Format.int"_s)));
    }
}

// The description is the export's last file: while the modules write theirs there is none
// (an older one included), and when one of them is missing there is none at all.
TEST_F(StandardInterfaceTest, TheDescriptionIsWrittenLastAndOnlyOverAWholeExport)
{
    writeDescription(u"[帐套]\n会计年度=2007\n"_s);  // an older export's
    ASSERT_TRUE(app.ExportStandard(exchange));
    EXPECT_FALSE(first->descriptionWhileExporting);
    EXPECT_FALSE(second->descriptionWhileExporting);
    EXPECT_TRUE(bytes(QDir(exchange).filePath(u"Format.int"_s)).contains(ToGb18030(u"[乙]\r\n文件名=乙.txt"_s)));

    // An export that fails leaves the older one as it was, description and data files alike.
    const QStringList names = QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QList<QByteArray> before;
    for (const QString& name : names)
        before << bytes(QDir(exchange).filePath(name));
    second->failsToWrite = true;
    EXPECT_FALSE(app.ExportStandard(exchange));
    EXPECT_EQ(QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), names);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(bytes(QDir(exchange).filePath(names[i])) == before[i]) << names[i].toStdString();
}

// A failed export says so in the window; the files of an export are new files of the
// folder: a link of one of their names is replaced and the file it points to left alone.
TEST_F(StandardInterfaceTest, AFailedExportSaysSoAndAnExportNeverWritesThroughALink)
{
    const QString outside = folders.path(u"outside.txt"_s);
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the export's");
    }
    for (const QString& name : {u"Format.int"_s, u"甲.txt"_s})
        ASSERT_TRUE(QFile::link(outside, QDir(exchange).filePath(name)));
    ASSERT_TRUE(app.ExportStandard(exchange));
    EXPECT_EQ(bytes(outside), QByteArray("not the export's"));
    for (const QString& name : {u"Format.int"_s, u"甲.txt"_s})
        EXPECT_FALSE(QFileInfo(QDir(exchange).filePath(name)).isSymLink()) << name.toStdString();
    EXPECT_EQ(FromGb18030(bytes(QDir(exchange).filePath(u"甲.txt"_s))), u"1001\t1.5\r\n1002\t-2.25\r\n"_s);

    QFile::remove(QDir(exchange).filePath(u"乙.txt"_s));
    second->failsToWrite = true;
    PromptScript prompts;
    {
        VkModalScript script;
        script.then(ChooseFolder(exchange));
        app.OnExportStandard();
    }
    EXPECT_EQ(prompts.messages(), QStringList{u"导出标准接口数据失败：\n[乙]段：格式文件中的数据文件“乙.txt”不存在，"
                                              u"或不是接口文件夹中的文件！\n文件夹中原有的文件未做任何改动。"_s});
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    // The earlier export stays whole; 乙.txt, removed by hand, does not come back.
    EXPECT_EQ(QDir(exchange).entryList(QDir::Files), (QStringList{u"Format.int"_s, u"甲.txt"_s}));
}

// An export into a folder holding an older one, whichever of its files cannot be written:
// the failure names the file and why, says the folder is unchanged, and the older export is
// left whole, as it was.
TEST_F(StandardInterfaceTest, AFailedExportLeavesTheOlderExportAsItWas)
{
    const QString older = u"1001\t1.5\r\n1002\t-2.25\r\n"_s;
    const QString unchanged = u"\n文件夹中原有的文件未做任何改动。"_s;
    const struct {
        const char* what;
        QString folderAt;  // a folder stands in that file's place
        bool unnoticed;    // 乙's write fails without its module noticing
        bool told;         // 乙's write fails and its module says so
        QString failure;
    } cases[] = {
        {"a folder named Format.int", u"Format.int"_s, false, false,
         u"“%1/Format.int”是文件夹，不能写入格式文件！"_s.arg(exchange) + unchanged},
        {"a folder named 甲.txt", u"甲.txt"_s, false, false,
         u"“%1/甲.txt”是文件夹，不能写入数据文件！"_s.arg(exchange) + unchanged},
        {"a folder named 乙.txt", u"乙.txt"_s, false, false,
         u"“%1/乙.txt”是文件夹，不能写入数据文件！"_s.arg(exchange) + unchanged},
        {"乙.txt not written, unnoticed", QString(), true, false,
         u"[乙]段：格式文件中的数据文件“乙.txt”不存在，或不是接口文件夹中的文件！"_s + unchanged},
        {"乙.txt not written, told", QString(), false, true,
         u"不能写入数据文件“%1/乙.txt”（磁盘已满、文件夹只读或无权写入）！"_s.arg(exchange) + unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        createYearFile();
        QDir(exchange).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(exchange));
        ASSERT_TRUE(app.ExportStandard(exchange));
        ASSERT_EQ(FromGb18030(bytes(QDir(exchange).filePath(u"甲.txt"_s))), older);
        ASSERT_TRUE(QFileInfo(QDir(exchange).filePath(u"乙.txt"_s)).isFile());
        year().Execute(u"Insert Into 甲T(K,V) Values('9999',7)"_s, dbFailOnError);
        if (!c.folderAt.isEmpty()) {
            ASSERT_TRUE(QFile::remove(QDir(exchange).filePath(c.folderAt)));
            ASSERT_TRUE(QDir(exchange).mkdir(c.folderAt));
        }
        const QStringList names = QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QList<QByteArray> before;
        for (const QString& name : names)
            before << bytes(QDir(exchange).filePath(name));
        second->failsToWrite = c.unnoticed;
        second->toldFailure = c.told;
        QString failure;
        EXPECT_FALSE(app.ExportStandard(exchange, &failure));
        second->failsToWrite = second->toldFailure = false;
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), names);
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(QFileInfo(QDir(exchange).filePath(names[i])).isDir(), names[i] == c.folderAt);
            EXPECT_TRUE(bytes(QDir(exchange).filePath(names[i])) == before[i]) << names[i].toStdString();
        }
    }
    // Once the folder is free the export writes the whole new set.
    QDir(exchange).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(exchange));
    ASSERT_TRUE(app.ExportStandard(exchange));
    EXPECT_EQ(FromGb18030(bytes(QDir(exchange).filePath(u"甲.txt"_s))), older + u"9999\t7\r\n"_s);
}

// An export killed half-way leaves its own folder inside the chosen one. The next export there
// finishes with it before anything else (shown by a next export that then fails, leaving the
// folder as the clean-up made it): a set not yet whole goes, the older files untouched; once the
// older files had begun to go aside, the new set takes all its names, so no file of a set lives
// only in that folder. The folder of an export still running in another process stays.
TEST_F(StandardInterfaceTest, WhatAKilledExportLeftGoesWithTheNext)
{
    createYearFile();
    ASSERT_TRUE(app.ExportStandard(exchange));
    const QStringList set = QDir(exchange).entryList(QDir::Files);
    ASSERT_EQ(set, (QStringList{u"Format.int"_s, u"乙.txt"_s, u"甲.txt"_s}));
    QMap<QString, QByteArray> fresh, older;
    for (const QString& name : set) {
        fresh[name] = bytes(QDir(exchange).filePath(name));
        older[name] = "older " + name.toUtf8();
    }
    const QString stage = QDir(exchange).filePath(u"_vkExport-%1-KiLLed"_s.arg(other_process::EndedProcessId()));
    const QString running = QDir(exchange).filePath(u"_vkExport-1-RunNin"_s);  // the first process runs as long as the system
    const auto put = [](const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    const struct {
        const char* what;
        QStringList aside;   // older files gone aside into the killed export's folder
        QStringList movedIn;  // new ones that had taken their names
        bool newSet;         // what the folder holds after the clean-up
    } cases[] = {
        {"writing its set", {}, {}, false},
        {"moving the older files aside", {u"甲.txt"_s}, {}, true},
        {"taking the names", set, {u"甲.txt"_s}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(exchange).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(stage));
        ASSERT_TRUE(QDir().mkpath(running));
        put(running + u"/甲.txt"_s, "running");
        for (const QString& name : set)
            put(QDir(exchange).filePath(name), older[name]);
        if (c.aside.isEmpty() && c.movedIn.isEmpty()) {
            put(stage + u"/甲.txt"_s, fresh[u"甲.txt"_s].left(3));
        } else {
            ASSERT_TRUE(QDir().mkpath(stage + u"/_vkOlder"_s));
            for (const QString& name : set)
                put(stage + u'/' + name, fresh[name]);
            for (const QString& name : c.aside)
                ASSERT_TRUE(QFile::rename(QDir(exchange).filePath(name), stage + u"/_vkOlder/"_s + name));
            for (const QString& name : c.movedIn)
                ASSERT_TRUE(QFile::rename(stage + u'/' + name, QDir(exchange).filePath(name)));
        }
        second->toldFailure = true;
        EXPECT_FALSE(app.ExportStandard(exchange));
        second->toldFailure = false;
        QStringList left = QDir(exchange).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList expected = set + QStringList{QFileInfo(running).fileName()};
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        for (const QString& name : set)
            EXPECT_TRUE(bytes(QDir(exchange).filePath(name)) == (c.newSet ? fresh : older)[name]) << name.toStdString();
        EXPECT_EQ(bytes(running + u"/甲.txt"_s), QByteArray("running"));
    }
}

// An export onto a disk that fills up: whichever file the disk cannot take whole, the export
// fails naming it and the full disk, and leaves no description an import would take.
TEST_F(StandardInterfaceTest, AnExportOnAFullDiskSaysWhichFileAndWhy)
{
    createYearFile();
    ASSERT_TRUE(app.ExportStandard(exchange));
    QStringList dataFiles = QDir(exchange).entryList(QDir::Files);
    dataFiles.removeAll(u"Format.int"_s);
    ASSERT_EQ(dataFiles, (QStringList{u"乙.txt"_s, u"甲.txt"_s}));
    for (const bool mount : {true, false}) {
        SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 256 * 1024, mount);
        // Room for the data files and not the description: a mounted disk counts whole pages.
        qint64 dataRoom = 0;
        for (const QString& name : dataFiles) {
            const qint64 size = QFileInfo(QDir(exchange).filePath(name)).size();
            dataRoom += disk.Mounted() ? (size + 4095) / 4096 * 4096 : size;
        }
        const struct {
            const char* what;
            qint64 room;
            QString failure;
        } cases[] = {
            {"no room", 0, u"不能写入数据文件“%1/甲.txt”：磁盘已满！\n文件夹中原有的文件未做任何改动。"_s.arg(disk.Folder())},
            {"room for the data files only", dataRoom,
             u"不能写入格式文件“%1/Format.int”：磁盘已满！\n文件夹中原有的文件未做任何改动。"_s.arg(disk.Folder())},
        };
        for (const auto& c : cases) {
            // The folder as chosen, and with a closing "/": the file is named with one "/" either way.
            for (const QString& closing : {QString(), u"/"_s}) {
                SCOPED_TRACE(std::string(c.what) + (mount ? ", mounted where possible" : ", injected")
                             + (closing.isEmpty() ? "" : ", folder given with a closing /"));
                disk.Fill(c.room);
                QString failure;
                const bool exported = app.ExportStandard(disk.Folder() + closing, &failure);
                disk.Unfill();
                EXPECT_FALSE(exported);
                EXPECT_EQ(failure, c.failure);
                EXPECT_FALSE(QFileInfo::exists(disk.Folder() + u"/Format.int"_s));
            }
        }
    }
}

// An import onto a year's disk that fills up while the new year is built: the message names
// the file being written and the full disk, and says nothing was imported; the year file
// keeps every byte and the half-built file is gone.
TEST_F(StandardInterfaceTest, AnImportOnAFullDiskNamesTheFileAndSaysNothingWasImported)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    for (const bool mount : {true, false}) {
        SmallDisk disk(folders.path(mount ? u"small-year"_s : u"injected-year"_s), 1024 * 1024, mount);
        std::printf("the year's disk: %s\n", disk.Mounted() ? "a mounted small disk" : "an injected fault");
        const QString onDisk = QDir(disk.Folder()).filePath(u"2007.rwd"_s);
        year().Close();
        QFile::remove(onDisk);
        ASSERT_TRUE(QFile::copy(path, onDisk));
        const QByteArray before = bytes(onDisk);
        year().Open(onDisk);
        // No room at all, and room for part of the new year: the disk fills while its file is
        // made, while the tables are made, or while the modules' rows go in.
        for (const qint64 room : {qint64(0), qint64(8 * 1024), qint64(24 * 1024)}) {
            SCOPED_TRACE(u"room %1, %2"_s.arg(room).arg(mount ? u"mounted where possible"_s : u"injected"_s).toStdString());
            PromptScript prompts;
            disk.Fill(room);
            const bool imported = app.ImportStandard(exchange);
            disk.Unfill();
            EXPECT_FALSE(imported);
            ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
            const QString told = prompts.messages()[0];
            EXPECT_TRUE(told.contains(u"文件："_s + SideFileName(onDisk, u"_vkImport"_s) + u"\n原因：磁盘已满"_s)) << told.toStdString();
            EXPECT_TRUE(told.endsWith(u"没有导入任何数据，当前数据文件未做任何改动。"_s)) << told.toStdString();
            EXPECT_FALSE(QFileInfo::exists(SideFileName(onDisk, u"_vkImport"_s)));
            EXPECT_TRUE(year().IsOpen());
        }
        year().Close();
        EXPECT_TRUE(bytes(onDisk) == before);
        year().Open(path);
    }
}

// Names the description carries come back as they were, whatever the description's readers
// would make of them: written escaped, read back equal.
TEST_F(StandardInterfaceTest, TheUnitNameComesBackAsItWas)
{
    const struct {
        const char* what;
        QString name;
        QString written;
    } cases[] = {
        {"blanks inside and at the start", u" 甲 乙 丙"_s, u"%20甲%20乙%20丙"_s},
        {"brackets", u"甲[乙]公司"_s, u"甲%5B乙%5D公司"_s},
        {"a comma and an equals sign", u"a,b=c"_s, u"a%2Cb%3Dc"_s},
        {"a key inside the name", u"x会计年度=1999"_s, u"x会计年度%3D1999"_s},
        {"percent signs", u"增长%20率%"_s, u"增长%2520率%25"_s},
        {"quotes", u"O'Brien \"甲\""_s, u"O'Brien%20\"甲\""_s},
        {"as long as the column holds", QString(20, u'长'), QString(20, u'长')},
    };
    for (const auto& c : cases) {
        createYearFile();
        year().Execute(u"Update SYSTAB Set NA=?"_s, {c.name}, dbFailOnError);
        ASSERT_TRUE(app.ExportStandard(exchange)) << c.what;
        const QString description = FromGb18030(bytes(QDir(exchange).filePath(u"Format.int"_s)));
        EXPECT_TRUE(description.startsWith(u"[帐套]\r\n帐套名称=%1\r\n单位名称=%1\r\n"_s.arg(c.written))) << c.what;
        year().Execute(u"Update SYSTAB Set NA='改过'"_s, dbFailOnError);
        PromptScript prompts;
        prompts.answer(IDYES);
        ASSERT_TRUE(app.ImportStandard(exchange)) << c.what << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(prompts.messages().value(0).startsWith(u"单位名称："_s + c.name + u'\n')) << c.what;
        EXPECT_EQ(systab().value(0).section(u'|', 0, 0), c.name) << c.what;
    }
}

// The rebuilt file is made as a new year file of this version is: its settings rows are those
// of a new file (the calendar aside, which the description gives), so its next login has
// nothing to upgrade; the command then logs the operator in on it.
TEST_F(StandardInterfaceTest, TheRebuiltFileIsANewYearFileOfThisVersion)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    const QString reference = folders.path(u"帐套/reference.rwd"_s);
    {
        JetDb db;
        db.Create(reference);
        app.CreateSystemTables(db);
        InsertDefaultYearRows(db, 2007);
    }
    const QString settings = u"Select Cs,CsN,CsNa,CsVal From SysCsTab Where Cs<>4 Order By Cs,CsN"_s;
    QStringList expected;
    {
        JetDb db;
        db.Open(reference, true);
        for (JetRecordset rs = db.OpenRecordset(settings); !rs.isEOF(); rs.moveNext())
            expected << rs.getText(0) + u'|' + rs.getText(1) + u'|' + rs.getText(2) + u'|' + rs.getText(3);
    }
    ASSERT_TRUE(expected.contains(u"9133|1|0|%1"_s.arg(kDataVersion)));

    PromptScript prompts;
    prompts.answer(IDYES);
    const int loginsBefore = app.logins;
    {
        VkModalScript script;
        script.then(ChooseFolder(exchange));
        app.OnImportStandard();
    }
    EXPECT_EQ(prompts.messages().size(), 2);  // the question, and where the old file was kept
    EXPECT_EQ(app.logins, loginsBefore + 1);
    EXPECT_EQ(rows(settings), expected);
    // What the next login asks of the file: nothing.
    PromptScript login;
    EXPECT_TRUE(AcceptDataVersion(year()));
    EXPECT_TRUE(login.messages().isEmpty()) << login.messages().join(u'|').toStdString();
}

TEST_F(StandardInterfaceTest, AnExportedYearImportsBackWithItsCalendarAndClosedMonths)
{
    const QStringList unitBefore = systab();
    const QStringList calendarBefore = calendar();
    {
        PromptScript exported;
        VkModalScript script;
        script.then(ChooseFolder(exchange));
        app.OnExportStandard();
    }
    // The year file changes after the export: another name, no month closed, the default
    // calendar, other rows.
    year().Execute(u"Update SYSTAB Set NA='改过的单位',MM=0"_s, dbFailOnError);
    ResetCalendar(year(), 2007);
    year().Execute(u"Delete From 甲T"_s, dbFailOnError);
    year().Execute(u"Insert Into 甲T(K,V) Values('9999',7)"_s, dbFailOnError);

    PromptScript prompts;
    prompts.answer(IDYES);
    {
        VkModalScript script;
        script.then(ChooseFolder(exchange));
        app.OnImportStandard();
    }
    ASSERT_EQ(prompts.messages().size(), 2);
    // The question names what comes in against what is there; its default is No.
    // It names what changes of the year (its name, its closed months) and what the folder
    // never carries.
    EXPECT_EQ(prompts.messages()[0], u"单位名称：示范单位\n数据年度：2007\n原用软件：Zelquin财务软件(测试)\n\n"
                                     u"导入后：\n甲表2行（现有1行）\n乙表0行（现有0行）\n\n"
                                     u"注意：单位名称将由“改过的单位”变为“示范单位”。\n\n"
                                     u"注意：已结账的月份将由0个月变为3个月。\n\n"_s
                                         + app.GetStandardNotCarried()
                                         + u"\n\n导入此数据时，将先删除当前年度数据文件中的数据，继续吗？"_s);
    EXPECT_TRUE(app.GetStandardNotCarried().startsWith(
        u"接口文件不带以下数据，导入后它们同新建的年度文件一样（没有或为初始值）：操作员；操作权限；系统设置；账表格式；"_s));
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(prompts.messages()[1], u"标准接口数据已导入。\n原数据文件已保存为：\n%1_vkBackup"_s.arg(QFileInfo(path).absoluteFilePath()));
    EXPECT_EQ(prompts.shown()[1].style & MB_ICONMASK, unsigned(MB_ICONINFORMATION));

    ASSERT_TRUE(year().IsOpen());
    EXPECT_EQ(year().GetName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(systab(), unitBefore);
    EXPECT_EQ(calendar(), calendarBefore);
    EXPECT_EQ(rows(u"Select K,V From 甲T Order By K"_s), (QStringList{u"1001|1.5"_s, u"1002|-2.25"_s}));
    EXPECT_EQ(first->importedFrom, exchange);
    EXPECT_TRUE(first->importedDescription.startsWith(u"[帐套]\n帐套名称=示范单位\n"_s));
    EXPECT_EQ(second->importedFrom, exchange);
    EXPECT_FALSE(QFile::exists(SideFileName(path, u"_vkImport"_s)));

    // The replaced file stays beside the new one.
    JetDb backup;
    backup.Open(path + u"_vkBackup"_s, true);
    JetRecordset rs = backup.OpenRecordset(u"Select NA From SYSTAB"_s);
    EXPECT_EQ(rs.getText(0), u"改过的单位"_s);
}

// The import builds the year anew, which leaves its identification code (标识码) empty: the
// question says so, naming the code it resets.
TEST_F(StandardInterfaceTest, TheImportsQuestionNamesTheIdentificationCodeItResets)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    year().Execute(u"Update SYSTAB Set AN='A001'"_s, dbFailOnError);
    const QByteArray before = bytes(path);
    PromptScript prompts;
    prompts.answer(IDNO);
    EXPECT_FALSE(app.ImportStandard(exchange));
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[1], u"没有导入任何数据。"_s);
    EXPECT_TRUE(prompts.messages()[0].contains(
        u"注意：当前数据文件的标识码“A001”导入后将被清空，请在“系统／年度文件信息”中重新输入！\n\n"_s))
        << prompts.messages()[0].toStdString();
    EXPECT_TRUE(bytes(path) == before);
}

TEST_F(StandardInterfaceTest, ARefusedImportLeavesTheOpenYearFileByteForByte)
{
    const QString account = u"[帐套]\n单位名称=甲\n会计年度=2007\n软件名称=某软件\n软件版本=1.0\n"_s;
    // A folder without the first module's rows brings fewer than the year holds.
    const QString question = u"单位名称：甲\n数据年度：2007\n原用软件：某软件(1.0)\n\n"
                             u"导入后：\n甲表0行（现有2行）\n乙表0行（现有0行）\n\n"
                             u"注意：单位名称将由“示范单位”变为“甲”。\n\n注意：已结账的月份将由3个月变为12个月。\n\n"
                             u"注意：导入后的甲表比现有的少！\n\n"_s
                             + app.GetStandardNotCarried() + u"\n\n导入此数据时，将先删除当前年度数据文件中的数据，继续吗？"_s;
    const QString missing = u"位置:\n%1\n下无格式文件：\nFormat.int"_s.arg(exchange);
    // A data file as another program writes it: GB18030, every line ended by CR LF.
    const auto lines = [](QString text) { return ToGb18030(text.replace(u"\n"_s, u"\r\n"_s)); };
    const QString nothingImported = u"没有导入任何数据。"_s;  // after 否
    const QString fields = u"[甲]\n文件名=甲.txt\n字段数=2\n字段=K,0,2\n字段=V,1,2\n"_s;
    const auto calendarLine = [](int line, const QString& period, const QString& reason) {
        return u"格式文件中的会计期间有误（第%1行）：\n期间=%2\n%3"_s.arg(line).arg(period, reason);
    };
    const struct {
        const char* what;
        QString description;  // "" no file; "/" a folder of that name; "|" a pipe
        QByteArray data;      // the first module's data file
        std::vector<int> answers;
        QStringList messages;
    } cases[] = {
        {"no description", QString(), {}, {}, {missing}},
        {"a folder named like it", u"/"_s, {}, {}, {missing}},
        {"a pipe named like it", u"|"_s, {}, {},
         {u"格式文件不能读取（不是普通文件，或无权读取）：\n%1/Format.int"_s.arg(exchange)}},
        {"no account section", u"[会计月历]\n期间数=12\n"_s, {}, {}, {u"格式文件中无帐套信息!"_s}},
        {"no year", u"[帐套]\n单位名称=甲\n"_s, {}, {}, {u"格式文件中无年度信息!"_s}},
        {"another year", u"[帐套]\n会计年度=2006\n"_s, {}, {},
         {u"格式文件中的数据年度为：2006，与当前数据文件年度（2007）不一致！"_s}},
        {"answered no", account, {}, {IDNO}, {question, nothingImported}},
        {"the question left at its default", account, {}, {}, {question, nothingImported}},
        // A year or a field position out of range is refused naming the line.
        {"a year of fourteen digits", u"[帐套]\n单位名称=甲\n会计年度=20079999999999\n"_s, {}, {},
         {u"格式文件第3行：会计年度“20079999999999”不是年度！"_s}},
        {"a field past the line's fields", account + u"[甲]\n文件名=甲.txt\n字段数=2\n字段=K,0,2\n字段=V,99,2\n"_s,
         lines(u"1001\t1\n"_s), {}, {u"格式文件第10行：[甲]段的字段“V”的位置“99”不在0至1之间（字段数=2）！"_s}},
        {"a position that is no number", account + u"[甲]\n文件名=甲.txt\n字段数=2\n字段=K,0,2\n字段=V,一,2\n"_s,
         lines(u"1001\t1\n"_s), {}, {u"格式文件第10行：[甲]段的字段“V”的位置“一”不在0至1之间（字段数=2）！"_s}},
        // A calendar that is not one is refused before the question, naming its line.
        {"a calendar line that is no date", account + u"[会计月历]\n期间数=2\n期间=1,20070101,20070131,1\n期间=4,2007X401,20070430,0\n"_s,
         {}, {}, {calendarLine(9, u"4,2007X401,20070430,0"_s, u"日期无效！"_s)}},
        {"a year end that is no date", account + u"[会计月历]\n期间数=1\n期间=12,20071201,20071399,1\n"_s, {}, {},
         {calendarLine(8, u"12,20071201,20071399,1"_s, u"日期无效！"_s)}},
        {"a month starting before the one before it",
         account + u"[会计月历]\n期间数=3\n期间=1,20070101,20070131,1\n期间=2,20070201,20070228,1\n期间=3,20070110,20070331,0\n"_s,
         {}, {}, {calendarLine(10, u"3,20070110,20070331,0"_s, u"开始日期20070110不在第2期间的开始日期20070201之后！"_s)}},
        {"a month ending after the next one starts",
         account + u"[会计月历]\n期间数=2\n期间=1,20070101,20070215,1\n期间=2,20070201,20070228,1\n"_s, {}, {},
         {calendarLine(8, u"1,20070101,20070215,1"_s, u"结束日期20070215不在第2期间的开始日期20070201之前！"_s)}},
        {"a month given twice",
         account + u"[会计月历]\n期间数=2\n期间=1,20070101,20070131,1\n期间=1,20070201,20070228,1\n"_s, {}, {},
         {calendarLine(9, u"1,20070201,20070228,1"_s, u"第1期间已在前面给出！"_s)}},
        {"a year that ends before its last month starts", account + u"[会计月历]\n期间数=1\n期间=12,20071201,20071130,1\n"_s,
         {}, {}, {calendarLine(8, u"12,20071201,20071130,1"_s, u"结束日期20071130早于开始日期20071201！"_s)}},
        // A description cut short, or naming a data file the folder does not hold as a plain
        // file of its own, is refused before the question.
        {"a calendar cut short", account + u"[会计月历]\n期间数=12\n期间=1,20070101,20070131,1\n期间=2,2007"_s, {},
         {}, {u"格式文件不完整：\n[会计月历]段期间数=12，而“期间=”只有2行！"_s}},
        {"fields cut short", account + u"[甲]\n文件名=甲.txt\n字段数=3\n字段=K,0,2\n"_s, lines(u"1001\t1\n"_s), {},
         {u"格式文件不完整：\n[甲]段字段数=3，而“字段=”只有1行！"_s}},
        {"a missing data file", account + u"[甲]\n文件名=缺.txt\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“缺.txt”不存在，或不是接口文件夹中的文件！"_s}},
        {"a missing report file", account + u"[报表]\n报表数=1\n报表名=甲,报表1.txt\n"_s, {}, {},
         {u"[报表]段：格式文件中的数据文件“报表1.txt”不存在，或不是接口文件夹中的文件！"_s}},
        {"a file name cut off", account + u"[甲]\n文件名=\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“”不存在，或不是接口文件夹中的文件！"_s}},
        {"a device", account + u"[甲]\n文件名=/dev/zero\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“/dev/zero”不存在，或不是接口文件夹中的文件！"_s}},
        {"a file elsewhere", account + u"[甲]\n文件名=/etc/passwd\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“/etc/passwd”不存在，或不是接口文件夹中的文件！"_s}},
        {"a file beside the folder", account + u"[甲]\n文件名=../beside.txt\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“../beside.txt”不存在，或不是接口文件夹中的文件！"_s}},
        {"a link out of the folder", account + u"[甲]\n文件名=link.txt\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“link.txt”不存在，或不是接口文件夹中的文件！"_s}},
        {"a folder named as the file", account + u"[甲]\n文件名=sub\n"_s, {}, {},
         {u"[甲]段：格式文件中的数据文件“sub”不存在，或不是接口文件夹中的文件！"_s}},
        // Data files that are there but not whole are refused before the question, naming
        // the file and the line.
        {"a data file cut inside its last line", account + fields, lines(u"1001\t1\n1002\t"_s), {},
         {u"数据文件“甲.txt”第2行：行不完整，文件在行中结束（被截断）！"_s}},
        {"bytes that are no GB18030 text", account + fields, lines(u"1001\t1\n"_s) + "1002\t\xff\x80\r\n", {},
         {u"数据文件“甲.txt”第2行：不是GB18030编码的文本！"_s}},
        {"a file in UTF-16", account + fields, QStringEncoder(QStringConverter::Utf16LE).encode(u"1001\t1\r\n"_s), {},
         {u"数据文件“甲.txt”第1行：不是GB18030编码的文本！"_s}},
        {"a file of line ends only", account + fields, lines(u"\n\n"_s), {},
         {u"数据文件“甲.txt”第1行：文件不空，却没有一行数据！"_s}},
        {"no line of the declared fields", account + fields, lines(u"1001\n1002 1\n"_s), {},
         {u"数据文件“甲.txt”第1行：有1个字段，而格式文件[甲]段的字段数为2，文件中没有一行可以读入！"_s}},
        {"the description named as a data file", account + u"[甲]\n文件名=Format.int\n字段数=2\n字段=K,0,2\n字段=V,1,2\n"_s,
         {}, {}, {u"数据文件“Format.int”第1行：有1个字段，而格式文件[甲]段的字段数为2，文件中没有一行可以读入！"_s}},
        {"two fields in one column", account + u"[甲]\n文件名=甲.txt\n字段数=2\n字段=K,0,2\n字段=V,0,2\n"_s,
         lines(u"1001\t1\n"_s), {}, {u"格式文件第10行：[甲]段的字段“V”与“K”同在第0列！"_s}},
        // What a module refuses while reading its file is refused before anything is asked.
        {"a bad line in a module's file", account + u"[甲]\n文件名=甲.txt\n"_s, lines(u"1001\t1\n坏行\n"_s), {},
         {u"甲数据有误：坏行"_s}},
    };
    for (const auto& c : cases) {
        createYearFile();
        QDir(exchange).removeRecursively();
        QDir().mkpath(exchange);
        if (c.description == u"/"_s)
            QDir(exchange).mkdir(u"Format.int"_s);
        else if (c.description == u"|"_s)
            ASSERT_EQ(mkfifo(QFile::encodeName(QDir(exchange).filePath(u"Format.int"_s)).constData(), 0600), 0);
        else if (!c.description.isEmpty())
            writeDescription(c.description);
        if (!c.data.isEmpty()) {
            QFile data(QDir(exchange).filePath(u"甲.txt"_s));
            ASSERT_TRUE(data.open(QIODevice::WriteOnly));
            data.write(c.data);
        }
        // Files a hostile description might name: beside the folder, and reached by a link.
        {
            QFile beside(QDir(exchange).filePath(u"../beside.txt"_s));
            ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
            beside.write("1001\t1\r\n");
        }
        ASSERT_TRUE(QFile::link(QDir(exchange).filePath(u"../beside.txt"_s), QDir(exchange).filePath(u"link.txt"_s)));
        ASSERT_TRUE(QDir(exchange).mkdir(u"sub"_s));
        const QByteArray before = bytes(path);
        ASSERT_FALSE(before.isEmpty());

        PromptScript prompts;
        for (int a : c.answers)
            prompts.answer(a);
        EXPECT_FALSE(app.ImportStandard(exchange)) << c.what;
        EXPECT_EQ(prompts.messages(), c.messages) << c.what;
        for (const PromptRecord& shown : prompts.shown()) {
            if (shown.text != question) {
                EXPECT_EQ(shown.style & MB_ICONMASK,
                          unsigned(shown.text == nothingImported ? MB_ICONINFORMATION : MB_ICONERROR))
                    << c.what;
            }
        }
        EXPECT_TRUE(bytes(path) == before) << c.what;
        EXPECT_TRUE(year().IsOpen()) << c.what;
        EXPECT_EQ(systab().value(0).section(u'|', 0, 0), u"示范单位"_s) << c.what;
        EXPECT_FALSE(QFile::exists(SideFileName(path, u"_vkImport"_s))) << c.what;
        EXPECT_FALSE(QFile::exists(path + u"_vkBackup"_s)) << c.what;
    }
}

// The swap itself fails: the backup cannot be written, or the year cannot be read for it. The
// year file stays as it was under its name, open, and nothing is left beside it.
TEST_F(StandardInterfaceTest, AnImportWhoseSwapFailsLeavesTheYearFileWholeUnderItsName)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    year().Execute(u"Update SYSTAB Set NA='导出后改过'"_s, dbFailOnError);
    const QString notKept = u"不能保存当前数据文件的备份：\n%1_vkBackup\n未导入，当前数据文件未做任何改动！\n文件："_s.arg(
        QFileInfo(path).absoluteFilePath());
    const struct {
        const char* what;
        int refusedOpens;
        bool backupIsAFolder;
        QString message;
    } cases[] = {
        // Nothing was deleted: the message says what failed.
        {"the backup cannot be written", 0, true,
         u"不能保存当前数据文件的备份：\n%1_vkBackup\n未导入，当前数据文件未做任何改动！\n文件：%1_vkBackup\n原因：这是一个文件夹"_s.arg(
             QFileInfo(path).absoluteFilePath())},
        // The engine cannot open the year to copy it: nothing goes in without the backup.
        {"the year cannot be read for its backup", 1, false, notKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.backupIsAFolder) {
            ASSERT_TRUE(QDir().mkpath(path + u"_vkBackup"_s));
        }
        // Closed once first: a close may store the engine's statistics.
        year().Close();
        const QByteArray before = bytes(path);
        year().Open(path);
        const QStringList files = QFileInfo(path).absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        PromptScript prompts;
        prompts.answer(IDYES);
        {
            RefusedOpens refused(path, c.refusedOpens);
            EXPECT_FALSE(app.ImportStandard(exchange));
            EXPECT_EQ(RefusedOpens::left(), 0);
        }
        ASSERT_EQ(prompts.messages().size(), 2);
        if (c.refusedOpens > 0) {
            EXPECT_TRUE(prompts.messages()[1].startsWith(c.message)) << prompts.messages()[1].toStdString();
        } else {
            EXPECT_EQ(prompts.messages()[1], c.message);
        }
        EXPECT_TRUE(year().IsOpen());
        EXPECT_EQ(year().GetName(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(systab().value(0).section(u'|', 0, 0), u"导出后改过"_s);
        EXPECT_TRUE(bytes(path) == before);
        EXPECT_EQ(QFileInfo(path).absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
        QDir(path + u"_vkBackup"_s).removeRecursively();
    }
    // Once the file opens again the same import goes through.
    PromptScript prompts;
    prompts.answer(IDYES);
    EXPECT_TRUE(app.ImportStandard(exchange));
    EXPECT_EQ(systab().value(0).section(u'|', 0, 0), u"示范单位"_s);
}

// When neither the new file nor the old one opens again, no year is open: the window's title
// and operator pane stop naming one, the items that need a year are greyed, and the message
// asks for a new login. The file itself is the old one, whole.
TEST_F(StandardInterfaceTest, AnImportThatCannotOpenTheYearAgainLeavesNoYearInTheTitle)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    const auto changePasswordEnabled = [&] {
        for (QMenu* menu : frame->GetMainMenus()) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (action->data().toInt() == 43105)
                    return action->isEnabled();
        }
        ADD_FAILURE() << "no 修改口令 item";
        return false;
    };
    ASSERT_TRUE(app.ExportStandard(exchange));
    year().Close();
    const QByteArray before = bytes(path);
    year().Open(path);
    const QString yearName = year().GetName();
    frame->OnUpdateFrameTitle(true);
    ASSERT_TRUE(frame->windowTitle().contains(yearName)) << frame->windowTitle().toStdString();
    ASSERT_TRUE(changePasswordEnabled());

    PromptScript prompts;
    prompts.answer(IDYES);
    {
        RefusedOpens refused(path, 1000);
        EXPECT_FALSE(app.ImportStandard(exchange));
    }
    ASSERT_FALSE(year().IsOpen());
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages()[1].contains(u"未能重新打开"_s)) << prompts.messages()[1].toStdString();
    EXPECT_TRUE(prompts.messages()[1].endsWith(u"请重新登录。"_s)) << prompts.messages()[1].toStdString();
    EXPECT_EQ(frame->windowTitle(), app.GetAppTitle());
    EXPECT_FALSE(frame->windowTitle().contains(QFileInfo(path).fileName()));
    ASSERT_NE(frame->GetStatusPane(1), nullptr);
    EXPECT_EQ(frame->GetStatusPane(1)->text(), QString());
    EXPECT_FALSE(changePasswordEnabled());
    EXPECT_TRUE(bytes(path) == before);
}

// A folder under the name the import builds the new year under is named with why, and the year
// file stays as it was.
TEST_F(StandardInterfaceTest, AFolderUnderANameTheImportNeedsIsNamed)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const struct {
        const char* suffix;
        QString told;  // the last message (after the question, when it is asked)
    } cases[] = {
        {"_vkImport", u"创建当前年度数据文件失败！\n文件：%1\n原因：这个名字被一个文件夹占用\n"
                      u"没有导入任何数据，当前数据文件未做任何改动。"_s.arg(SideFileName(absolute, u"_vkImport"_s))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        // The side file is named with this process's id.
        const QString folder = SideFileName(absolute, QLatin1String(c.suffix));
        ASSERT_TRUE(QDir().mkpath(folder + u"/x"_s));
        year().Close();
        const QByteArray before = bytes(path);
        year().Open(path);
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_FALSE(app.ImportStandard(exchange));
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().constLast(), c.told);
        EXPECT_TRUE(year().IsOpen());
        EXPECT_TRUE(bytes(path) == before);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        QDir(folder).removeRecursively();
    }
}

// A link in the backup's place, to a file outside the folder or to nothing, is replaced by
// the backup: the file it points to is left as it was, and the import goes through.
TEST_F(StandardInterfaceTest, ABackupNamedByALinkIsANewFileOfTheFolder)
{
    ASSERT_TRUE(app.ExportStandard(exchange));
    const QString outside = folders.path(u"outside.rwd"_s);
    const QString backup = path + u"_vkBackup"_s;
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file outside");
        QFile::remove(outside);
        QFile::remove(backup);
        if (!dangling) {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not the year's");
        }
        ASSERT_TRUE(QFile::link(outside, backup));
        year().Execute(u"Update SYSTAB Set NA='导入前'"_s, dbFailOnError);
        PromptScript prompts;
        prompts.answer(IDYES);
        ASSERT_TRUE(app.ImportStandard(exchange)) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(systab().value(0).section(u'|', 0, 0), u"示范单位"_s);
        EXPECT_FALSE(QFileInfo(backup).isSymLink());
        // The engine's copy of the year as it was.
        JetDb kept;
        kept.Open(backup, true);
        EXPECT_EQ(kept.OpenRecordset(u"Select NA From SYSTAB"_s).getText(0), u"导入前"_s);
        kept.Close();
        EXPECT_EQ(QFileInfo::exists(outside), !dangling);
        if (!dangling) {
            EXPECT_EQ(bytes(outside), QByteArray("not the year's"));
        }
    }
}

TEST_F(StandardInterfaceTest, TheImportedUnitNameAndCalendarFollowTheDescription)
{
    const QStringList defaultCalendar = [&] {
        ResetCalendar(year(), 2007);
        return calendar();
    }();
    auto withCalendar = [](const QString& unit, const QString& periods) {
        return u"[帐套]\n单位名称="_s + unit + u"\n会计年度=2007XYZ\n"_s + periods;
    };
    auto periods = [](QList<int> flags) {
        QString text = u"[会计月历]\n期间数=%1\n"_s.arg(flags.size());
        for (int n = 1; n <= flags.size(); ++n)
            text += u"期间=%1,2007%2%3,2007%2%4,%5\n"_s.arg(n)
                        .arg(n, 2, 10, QChar(u'0'))
                        .arg(u"02"_s, u"27"_s)
                        .arg(flags[n - 1]);
        return text;
    };
    const QString longName = QString(25, u'长');
    const struct {
        const char* what;
        QString description;
        QString unit;
        int closedMonths;
    } cases[] = {
        // Read as written, blanks and brackets inside included.
        {"no calendar section", withCalendar(u"ABC Trading"_s, QString()), u"ABC Trading"_s, 12},
        {"a bracket in the name", withCalendar(u"[总部]分公司"_s, QString()), u"[总部]分公司"_s, 12},
        {"blanks and dashes", withCalendar(u"甲 乙 丙 O'Brien; --"_s, QString()), u"甲 乙 丙 O'Brien; --"_s, 12},
        {"a name longer than its column", withCalendar(longName, QString()), QString(20, u'长'), 12},
        {"a quote in the name", withCalendar(u"O'Brien"_s, QString()), u"O'Brien"_s, 12},
        // Another program's "%" that escapes nothing stays as it is.
        {"a percent sign", withCalendar(u"增长率%,%4G%"_s, QString()), u"增长率%,%4G%"_s, 12},
        {"three closed months", withCalendar(u"甲"_s, periods({1, 1, 1, 0, 1})), u"甲"_s, 3},
        {"every month closed", withCalendar(u"甲"_s, periods(QList<int>(12, 1))), u"甲"_s, 12},
        {"none closed", withCalendar(u"甲"_s, periods(QList<int>(12, 0))), u"甲"_s, 0},
        // The count is read as written, leading zeros and all.
        {"a period count with leading zeros",
         withCalendar(u"甲"_s, periods({1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}).replace(u"期间数=12"_s, u"期间数=0000000012"_s)),
         u"甲"_s, 3},
        // Last, so that the calendar checked below shows the year's end kept.
        {"a thirteenth period is passed over", withCalendar(u"甲"_s, periods(QList<int>(13, 1))), u"甲"_s, 12},
    };
    for (const auto& c : cases) {
        createYearFile();
        writeDescription(c.description);
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_TRUE(app.ImportStandard(exchange)) << c.what;
        EXPECT_EQ(prompts.messages().size(), 2) << c.what;  // the question, and where the old file was kept
        EXPECT_EQ(systab().value(0).section(u'|', 0, 0), c.unit) << c.what;
        EXPECT_EQ(systab().value(0).section(u'|', 4, 4), QString::number(c.closedMonths)) << c.what;
        EXPECT_EQ(systab().value(0).section(u'|', 3, 3), u"2007"_s) << c.what;
        EXPECT_TRUE(rows(u"Select K From 甲T"_s).isEmpty()) << c.what;
    }

    // The start dates come from the periods given; period 12 also sets the year's end, which
    // the thirteenth leaves alone.
    QStringList expected = defaultCalendar;
    for (int n = 1; n <= 12; ++n)
        expected[n - 1] = u"%1|2007%2%3"_s.arg(n).arg(n, 2, 10, QChar(u'0')).arg(u"02"_s);
    expected[12] = u"13|20071227"_s;
    EXPECT_EQ(calendar(), expected);

    createYearFile();
    writeDescription(withCalendar(u"甲"_s, QString()));
    PromptScript prompts;
    prompts.answer(IDYES);
    ASSERT_TRUE(app.ImportStandard(exchange));
    EXPECT_EQ(calendar(), defaultCalendar);
}

TEST(StandardInterfaceWriterChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by StandardInterfaceTest";
    committing_writer::RunChild(path, other_process::ChildMode());
}

// Another program commits into the year 20 times a second, through one connection held open
// and through a new connection for each row, while the import puts the new year in: the year
// file keeps its place, so every commit acknowledged to it is in the year afterwards or, made
// before the import, in the backup the last message names; its held connection goes on
// writing without a read-only or I/O error.
TEST_F(StandardInterfaceTest, AnotherProgramsCommitsAreInTheYearOrInTheImportsBackup)
{
    // His commits are short; the import waits for them as for any operator's.
    JetDb::SetDefaultBusyTimeout(10000);
    ASSERT_TRUE(app.ExportStandard(exchange));
    const QString backup = QFileInfo(path).absoluteFilePath() + u"_vkBackup"_s;
    // His rows in a file, read between his commits.
    const auto writerRows = [](JetDb& db) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            try {
                QSet<int> found;
                for (JetRecordset rs =
                         db.OpenRecordset(u"Select CsN From SysCsTab Where Cs=%1"_s.arg(committing_writer::kMark));
                     !rs.isEOF(); rs.moveNext())
                    found.insert(int(rs.getLong(0)));
                return found;
            } catch (const JetError& error) {
                if (error.kind() != JetErrorClass::Locked || clock.elapsed() > 60000)
                    throw;
            }
        }
    };
    const auto waitForRows = [&](const QSet<int>& before, int count) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if ((writerRows(year()) - before).size() >= count)
                return true;
            QThread::msleep(20);
        }
        return false;
    };
    for (const char* mode : {"held", "new"}) {
        SCOPED_TRACE(mode);
        year().Execute(u"Delete From SysCsTab Where Cs=%1"_s.arg(committing_writer::kMark), dbFailOnError);
        other_process::Child writer(path, mode, "StandardInterfaceWriterChild.DISABLED_Run");
        ASSERT_TRUE(writer.ready());
        ASSERT_TRUE(waitForRows({}, 5));
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_TRUE(app.ImportStandard(exchange));
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().constLast(), u"标准接口数据已导入。\n原数据文件已保存为：\n"_s + backup);
        ASSERT_TRUE(year().IsOpen());
        EXPECT_TRUE(waitForRows(writerRows(year()), 5)) << "the writer's rows stopped coming";

        const committing_writer::Answers answers = committing_writer::Read(writer.quit());
        EXPECT_TRUE(answers.refused.isEmpty()) << answers.refused.join(u", "_s).toStdString();
        ASSERT_GE(answers.committed.size(), 10);
        const QSet<int> present = writerRows(year());
        ASSERT_FALSE(present.isEmpty());
        const int firstAfter = *std::min_element(present.begin(), present.end());
        JetDb replaced;
        replaced.Open(backup, true);
        const QSet<int> kept = writerRows(replaced);
        for (int row : committing_writer::Missing(answers, present)) {
            EXPECT_TRUE(kept.contains(row)) << "commit " << row << " is neither in the year nor in the backup";
            EXPECT_LT(row, firstAfter) << "a commit made after the import is missing";
        }
    }
}

} // namespace
