// The ledger's standard interface files: code structure, the subject and currency files,
// their import (codes checked, currencies numbered, names bound) and the round trip
// through zwtool.
#include "ledger/ZwInterface.h"
#include "ledger/ZwDataType.h"
#include "LedgerTestSupport.h"
#include "support/ToolPaths.h"

#include "platform/Prompt.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty bytes, so a missing export shows up as a failed
// comparison at the caller, not as an error here.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text as another program writes it: GB18030, lines ended by CR LF.
void WriteInterfaceFile(const QString& path, const QStringList& lines)
{
    // WriteOnly empties a file that is already there, so a loop can write the same name again for
    // its next case. The destructor closes the file, so its text is on disk before an import reads
    // it.
    QFile file(path);
    // ASSERT_TRUE leaves only this helper; the calling test goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        file.write(ToGb18030(line) + "\r\n");
}

// The description of the subject and currency sections with the structure given.
QString Description(const QString& structure)
{
    // The second number of a 字段 line is the column's place in a tab-separated line, counted from
    // 0: 科目代码 is column 0 and 币别 column 6, the order the subject lines in these tests keep. The
    // structure goes in unchecked, so that malformed ones can be tried too.
    return u"[帐套]\n会计年度=2007\n[科目]\n文件名=会计科目.txt\n科目结构="_s + structure +
           u"\n字段数=7\n字段=科目代码,0,2\n字段=科目级次,1,1\n字段=科目名称,2,2\n字段=科目类别,3,2\n"
           u"字段=科目方向,4,2\n字段=科目单位,5,2\n字段=币别,6,2\n"
           u"[货币]\n文件名=货币.txt\n字段数=3\n字段=货币代码,0,2\n字段=货币名称,1,2\n字段=是否本位币,2,2\n"_s;
}

// The fixture adds a folder for interface files to the ledger fixture. Tests that call the
// functions directly work on db() or a fresh JetDb, while the zwtool tests need year files that
// this process does not hold open, which bareYearFile makes.
class ZwInterfaceTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        folder = dir.file(u"interface"_s);
        // Opening a QFile for writing makes no folders, so the folder has to exist before
        // WriteInterfaceFile runs.
        QDir().mkpath(folder);
    }
    // A year file made as the program makes one, not opened.
    QString bareYearFile(const QString& name, int year)
    {
        // The name may lead into a subfolder; the test makes that folder first.
        const QString file = dir.file(name);
        JetDb db;
        db.Create(file);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, year);
        return file;
    }
    QString folder;
};

// An interface code has no dashes, so each level is padded with zeros to a fixed width. The widths
// come from the longest part found at each level, and the same widths cut a code back into its
// levels.
TEST_F(ZwInterfaceTest, CodesAndTheirStructure)
{
    makeYearFile([](JetDb& db) {
        // The first level has one digit; the second has parts of one and two digits, so its width
        // is 2.
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1','a',1,'0','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1-2','b',2,'0','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1-12','c',2,'0','0')"});
    });
    QList<int> widths;
    // The return value is the number of levels; the widths come back in the list.
    EXPECT_EQ(GetSubjectLevelWidths(widths, db()), 2);
    EXPECT_EQ(widths, (QList<int>{1, 2}));
    EXPECT_EQ(SubjectCodeToInterfaceCode(u"1"_s, widths), u"1"_s);
    // Code 1-2 becomes 1 followed by 02. Without the padding it would be 12, which cannot be cut
    // by the widths 1,2.
    EXPECT_EQ(SubjectCodeToInterfaceCode(u"1-2"_s, widths), u"102"_s);
    EXPECT_EQ(SubjectCodeToInterfaceCode(u"1-12"_s, widths), u"112"_s);
    EXPECT_TRUE(GetLedgerInterfaceSections(db()).contains(u"科目级数=2\n科目结构=1,2\n字段数=7\n"_s));

    // Going back, leading zeros are dropped: 0102 with widths 2,2 is cut into 01 and 02 and gives
    // 1-2. Code 10203 still has two digits left after widths 1,2 are used up, so the result is
    // empty, as it is for an empty code.
    struct Case {
        QString code;
        QList<int> widths;
        QString subject;
    } cases[] = {{u"102"_s, {1, 2}, u"1-2"_s}, {u"1"_s, {1, 2}, u"1"_s},      {u"0102"_s, {2, 2}, u"1-2"_s},
                 {u"01"_s, {2, 2}, u"1"_s},    {u"10203"_s, {1, 2}, QString()}, {QString(), {1, 2}, QString()}};
    for (const Case& c : cases)
        EXPECT_EQ(InterfaceCodeToSubjectCode(c.code, c.widths), c.subject) << c.code.toStdString();

    // One width out of range refuses the whole structure: 2,11 gives no widths at all, not just
    // the 2. A width of 0 and an empty text are refused the same way.
    struct Structure {
        QString text;
        QList<int> widths;
    } structures[] = {{u"1,2"_s, {1, 2}}, {u"4,2,2"_s, {4, 2, 2}}, {u"0,2"_s, {}}, {u"2,11"_s, {}}, {QString(), {}}};
    for (const Structure& s : structures) {
        QList<int> read;
        // The count returned has to agree with the list, so a refused structure returns 0.
        EXPECT_EQ(ReadInterfaceCodeStructure(Description(s.text), read), s.widths.size()) << s.text.toStdString();
        EXPECT_EQ(read, s.widths) << s.text.toStdString();
    }
}

TEST_F(ZwInterfaceTest, SubjectAndCurrencyFilesAreGb18030WithCrLf)
{
    makeYearFile([](JetDb& db) {
        // FZ decides which column takes FZN: 1 puts it in the unit column (个), 2 in the currency
        // column (0001), and 0 leaves both empty.
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1001','现金',1,'0','0','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1001-01','零钱',2,'0','1','个')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1002','美元户',1,'0','2','0001')",
                     "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"});
    });
    ASSERT_TRUE(ExportSubjectsText(db(), folder));
    ASSERT_TRUE(ExportCurrenciesText(db(), folder));
    // The second level is two digits wide here, so 1001-01 is written as 100101. Empty trailing
    // columns keep their tabs, which holds every line at seven columns.
    EXPECT_EQ(ReadBytes(folder + u"/会计科目.txt"_s),
              ToGb18030(u"1001\t1\t现金\t资产\t借\t\t\r\n100101\t2\t零钱\t资产\t借\t个\t\r\n"
                        u"1002\t1\t美元户\t资产\t借\t\t0001\r\n"_s));
    EXPECT_EQ(ReadBytes(folder + u"/货币.txt"_s), ToGb18030(u"0001\t美元\t0\r\n"_s));
}

// The currency import fills codes with the number each file code was given, and the subject import
// looks its currency column up there, so the two must run in this order with the same codes
// object.
TEST_F(ZwInterfaceTest, ImportNumbersCurrenciesAndBindsNames)
{
    makeYearFile([](JetDb&) {});
    // Three of these lines leave no row: RMB, marked 1 as the home currency, the second line with
    // code 12, and the line without tabs.
    WriteInterfaceFile(folder + u"/货币.txt"_s,
                       {u"USD\t美元\t0"_s, u"12\t加元\t"_s, u"RMB\t人民币\t1"_s, u"EUR\t欧元\t0"_s, u"12\t重复\t0"_s,
                        u"bad line"_s});
    // The lines cover an apostrophe in a name, a currency given as a number, a subject with both a
    // unit and a currency, a currency the currency file does not have, and a repeated code.
    WriteInterfaceFile(folder + u"/会计科目.txt"_s,
                       {u"1\t1\t资产\t资产\t借\t\t"_s, u"101\t2\tO'Brien户\t资产\t借\t\tUSD"_s,
                        u"102\t2\t加元户\t资产\t借\t\t12"_s, u"103\t2\t库存\t资产\t借\t件\tEUR"_s,
                        u"104\t2\t日元户\t资产\t借\t\tJPY"_s, u"101\t2\t重复\t资产\t借\t\t"_s});
    JetDb fresh;
    fresh.Create(dir.file(u"fresh.rwd"_s));
    app.CreateSystemTables(fresh);
    QString error;
    ZwCurrencyCodes codes;
    ASSERT_TRUE(ImportCurrenciesText(Description(u"1,2"_s), folder, fresh, codes, error));
    ASSERT_TRUE(ImportSubjectsText(Description(u"1,2"_s), folder, fresh, codes, error)) << error.toStdString();
    // Numbers first, then the codes that are none take the next free numbers in file order.
    EXPECT_EQ(Column(fresh, u"Select WNO+' '+NA From WBT Order By WNO"_s),
              (QStringList{u"0012 加元"_s, u"0013 美元"_s, u"0014 欧元"_s}));
    // Currency codes have become numbers: USD is 0013 and 12 is 0012. For 1-3 the unit wins over
    // EUR, the unknown JPY leaves 1-4 without an auxiliary kind, and the first line for 101 stays.
    EXPECT_EQ(Column(fresh, u"Select KNO+'|'+NA+'|'+Trim(Str(CLAS))+'|'+FZ+'|'+FZN From SUBT Order By KNO"_s),
              (QStringList{u"1|资产|1|0|"_s, u"1-1|O'Brien户|2|2|0013"_s, u"1-2|加元户|2|2|0012"_s,
                           u"1-3|库存|2|1|件"_s, u"1-4|日元户|2|0|"_s}));
}

TEST_F(ZwInterfaceTest, ASubjectLineBreakingTheCodeRulesStopsTheImport)
{
    makeYearFile([](JetDb&) {});
    // With widths 1,2 each line breaks one rule: 1x2 is not all digits, 203 has no subject 2 above
    // it, and 10203 is longer than the three digits the structure allows.
    struct Case {
        QString line;
    } cases[] = {{u"1x2\t2\t坏\t资产\t借\t\t"_s}, {u"203\t2\t无上级\t资产\t借\t\t"_s}, {u"10203\t3\t太长\t资产\t借\t\t"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The first line is valid, so the refusal can only come from the second.
        WriteInterfaceFile(folder + u"/会计科目.txt"_s, {u"1\t1\t资产\t资产\t借\t\t"_s, c.line});
        JetDb fresh;
        const QString file = dir.file(u"fresh.rwd"_s);
        // Each case creates the file under the same name, so the one left by the case before must
        // go first. On the first turn there is nothing to remove, which does no harm.
        QFile::remove(file);
        fresh.Create(file);
        app.CreateSystemTables(fresh);
        QString error;
        EXPECT_FALSE(ImportSubjectsText(Description(u"1,2"_s), folder, fresh, {}, error));
        // The message quotes the offending line whole, so the user can find it in the file.
        EXPECT_TRUE(error.contains(c.line)) << error.toStdString();
    }
}

TEST_F(ZwInterfaceTest, RoundTripThroughZwtool)
{
    const QString source = bareYearFile(u"2007.rwd"_s, 2007);
    {
        // The block ends this JetDb's life before zwtool, a process of its own, opens the file.
        JetDb db;
        db.Open(source);
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1001','现金',1,'0','0','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1001-1','零钱',2,'0','1','个')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1002','美元户',1,'0','2','0001')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('5101','O''Neil收入',1,'0','0','')",
                     "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                     "Insert Into WBT(WNO,NA,HO) Values('0002','欧元','')"});
    }
    // Runs zwtool to its end, for at most 60 seconds, and returns its exit code. The error text is
    // read as UTF-8 and may be left out when only the code matters.
    const auto run = [](const QStringList& args, QString* errors = nullptr) {
        QProcess tool;
        tool.start(ZwtoolPath(), args);
        EXPECT_TRUE(tool.waitForFinished(60000));
        if (errors)
            *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    QString errors;
    ASSERT_EQ(run({u"export-standard"_s, source, folder}, &errors), 0) << errors.toStdString();
    const QByteArray description = ReadBytes(folder + u"/Format.int"_s);
    // The structure is 4,1 because the longest second-level part is the single digit of 1001-1.
    EXPECT_TRUE(description.contains(ToGb18030(u"[科目]\r\n文件名=会计科目.txt\r\n科目级数=2\r\n科目结构=4,1\r\n"_s)));
    EXPECT_TRUE(description.contains(ToGb18030(u"[余额]\r\n文件名=余额.txt\r\n字段数=22\r\n"_s)));

    // Only the folder is made; the import makes the year file in it.
    const QString rebuilt = dir.file(u"new/2007.rwd"_s);
    QDir().mkpath(dir.file(u"new"_s));
    ASSERT_EQ(run({u"import-standard"_s, folder, rebuilt}, &errors), 0) << errors.toStdString();
    JetDb before, after;
    before.Open(source, true);
    after.Open(rebuilt, true);
    const QString subjects = u"Select KNO+'|'+NA+'|'+Trim(Str(CLAS))+'|'+FZ+'|'+FZN From SUBT Order By KNO"_s;
    const QString currencies = u"Select WNO+'|'+NA From WBT Order By WNO"_s;
    EXPECT_EQ(Column(after, subjects), Column(before, subjects));
    EXPECT_EQ(Column(after, currencies), Column(before, currencies));
    // Zwtool is given this file again below, so it is closed here first.
    after.Close();

    // A folder without a description and a year that is not the file's fail with their messages.
    const QString empty = dir.file(u"empty"_s);
    QDir().mkpath(empty);
    EXPECT_EQ(run({u"import-standard"_s, empty, rebuilt}, &errors), 1);
    EXPECT_TRUE(errors.contains(u"下无格式文件"_s)) << errors.toStdString();
    const QString other = bareYearFile(u"2008.rwd"_s, 2008);
    EXPECT_EQ(run({u"import-standard"_s, folder, other}, &errors), 1);
    EXPECT_TRUE(errors.contains(u"格式文件中的数据年度为：2007，与当前数据文件年度（2008）不一致！"_s)) << errors.toStdString();
    // A missing argument gives 2, apart from the 1 of an import that was refused.
    EXPECT_EQ(run({u"import-standard"_s, folder}), 2);
}

// Each file of a set is judged on its own. A file whose UTF-8 bytes read as GB18030 text too
// (subjects "naïve café" saved as UTF-8, "na茂ve caf茅" as GB18030) leaves zwtool without a way
// to tell: refused naming the file and the line with both readings, rc 1, the year as it was,
// unless --encoding says which (gb18030 reads it so, utf-8 refuses it as UTF-8). A file saved
// as UTF-8 that is no GB18030 ("Škoda 5°C €") is refused as UTF-8 whatever the option, never
// imported garbled.
TEST_F(ZwInterfaceTest, ZwtoolJudgesEachFileOnItsOwnAndTakesTheEncodingWhereItCannotTell)
{
    const QString source = bareYearFile(u"2007.rwd"_s, 2007);
    {
        JetDb db;
        db.Open(source);
        // GB18030 can hold every Unicode character, so ï and é survive the export and can be read
        // back below.
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1001','Cash',1,'0','0','')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN) Values('1002','naïve café',1,'0','0','')"});
    }
    const auto run = [](const QStringList& args, QString* errors) {
        QProcess tool;
        tool.start(ZwtoolPath(), args);
        EXPECT_TRUE(tool.waitForFinished(60000));
        *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    QString errors;
    ASSERT_EQ(run({u"export-standard"_s, source, folder}, &errors), 0) << errors.toStdString();
    const QString subjects = folder + u"/会计科目.txt"_s;
    // As another program writes the file: without the Chinese category and side, in UTF-8.
    const QString text = FromGb18030(ReadBytes(subjects)).replace(u"资产"_s, u"A"_s).replace(u"借"_s, u"D"_s);
    ASSERT_TRUE(text.contains(u"naïve café"_s));
    const auto writeSubjects = [&](const QString& written) {
        QFile file(subjects);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written.toUtf8());
    };
    writeSubjects(text);
    // A folder of its own lets the target bear the same name, 2007.rwd, as the source.
    QDir().mkpath(dir.file(u"target"_s));
    const QString target = bareYearFile(u"target/2007.rwd"_s, 2007);
    const QString rows = u"Select KNO+'|'+NA From SUBT Order By KNO"_s;
    // Opens the target anew on each call, so it shows what the last zwtool run left.
    const auto subjectsOf = [&] {
        JetDb db;
        db.Open(target, true);
        return Column(db, rows);
    };
    const QStringList before = subjectsOf();
    // Lines are counted from 1: the single line break ahead of the name, after 1001's line, gives
    // 2.
    const int line = int(text.left(text.indexOf(u"naïve café"_s)).count(u'\n')) + 1;
    EXPECT_EQ(run({u"import-standard"_s, u"--replace"_s, folder, target}, &errors), 1);
    EXPECT_TRUE(errors.contains(u"zwtool: refused: 数据文件“会计科目.txt”第%1行：既可按UTF-8读作："_s.arg(line))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"naïve café"_s) && errors.contains(u"na茂ve caf茅"_s)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"--encoding=gb18030"_s)) << errors.toStdString();
    EXPECT_EQ(subjectsOf(), before);
    EXPECT_EQ(run({u"import-standard"_s, u"--replace"_s, u"--encoding=utf-8"_s, folder, target}, &errors), 1);
    EXPECT_TRUE(errors.contains(
        u"zwtool: refused: 数据文件“会计科目.txt”第%1行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s.arg(line)))
        << errors.toStdString();
    EXPECT_EQ(subjectsOf(), before);
    // An encoding name the tool does not know ends with 2, as a missing argument does, not with
    // the 1 of a refused file.
    EXPECT_EQ(run({u"import-standard"_s, u"--encoding=latin1"_s, folder, target}, &errors), 2);
    // Told it is GB18030, zwtool reads it so.
    EXPECT_EQ(run({u"import-standard"_s, u"--replace"_s, u"--encoding=gb18030"_s, folder, target}, &errors), 0)
        << errors.toStdString();
    // In UTF-8 ï is C3 AF and é is C3 A9; read as GB18030, these pairs are 茂 and 茅.
    EXPECT_EQ(subjectsOf(), (QStringList{u"1001|Cash"_s, u"1002|na茂ve caf茅"_s}));

    // UTF-8 that is no GB18030 text: refused whatever the option.
    QString western = text;
    // The last byte of €, AC, is followed by a tab, which cannot be the second byte of a GB18030
    // pair, so that reading fails.
    writeSubjects(western.replace(u"naïve café"_s, u"Škoda 5°C €"_s));
    const QStringList imported = subjectsOf();
    // The first turn only repeats --replace, which amounts to giving no encoding.
    for (const QString& option : {u"--replace"_s, u"--encoding=gb18030"_s}) {
        EXPECT_EQ(run({u"import-standard"_s, u"--replace"_s, option, folder, target}, &errors), 1);
        EXPECT_TRUE(errors.contains(
            u"数据文件“会计科目.txt”第%1行：是UTF-8编码的文本，而接口文件应为GB18030编码，请转换后再导入！"_s.arg(line)))
            << errors.toStdString();
        EXPECT_EQ(subjectsOf(), imported);
    }
    // A bare year file may have no subjects. This makes sure the comparisons above did not all set
    // one empty list against another.
    EXPECT_FALSE(before.isEmpty() && imported.isEmpty());
}

} // namespace
