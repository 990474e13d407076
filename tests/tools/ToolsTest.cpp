// The jetsql tool, run as a separate process the way support staff and scripts run it:
// what it prints, what it leaves in the file, and its exit codes.
#include "support/SideFiles.h"
#include "support/TempDir.h"
#include "support/ToolPaths.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun runJetsql(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(JetsqlPath(), args);
    EXPECT_TRUE(p.waitForStarted()) << JetsqlPath().toStdString();
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

class Jetsql : public ::testing::Test {
protected:
    QString file() const { return dir.file(QStringLiteral("2007.rwd")); }

    // A file with one small table, made by the tool itself.
    void makeFile()
    {
        const ToolRun r = runJetsql({QStringLiteral("--create"), file()},
                                    "Create Table SUBT(KNO CHAR(8),NA CHAR(20),CLAS LONG,MY DOUBLE)\n"
                                    "Insert Into SUBT(KNO,NA,CLAS,MY) Values('1001','现金',1,5)\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.out, "");
    }

    TempDir dir;
};

TEST_F(Jetsql, CreatesRunsAndPrintsRowsTabSeparated)
{
    const QByteArray script =
        "CREATE TABLE P0(KNO CHAR(8),NA CHAR(20),F LONG,MY DOUBLE)\n"
        "Insert Into P0(KNO,NA,F,MY) Values('1001','现金  ',1,0.1)\n"
        "\n"
        "Insert Into P0(KNO,NA,F,MY) _\n"
        " Values('1002', _\n"
        "'银行存款',-2,Null)\n"
        "   \n"
        "Select KNO,NA+'|',F,MY+0.2,F/2 From P0 Order By KNO\n"
        "Select Count(*),'a  ',Sum(F*MY) From P0\n";
    const ToolRun r = runJetsql({QStringLiteral("--create"), QStringLiteral("--header"), file()}, script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Unnamed expressions are Expr + 1000 + their place; the trailing blanks of '现金  ' were
    // dropped when stored, those of an expression's result are printed as they come; Null is
    // empty; a whole double prints as a whole number.
    EXPECT_EQ(r.out,
              "KNO\tExpr1001\tF\tExpr1003\tExpr1004\n"
              "1001\t现金|\t1\t0.30000000000000004\t0.5\n"
              "1002\t银行存款|\t-2\t\t-1\n"
              "Expr1000\tExpr1001\tExpr1002\n"
              "2\ta  \t0.1\n");
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(Jetsql, PrintsNumbersInTheShortestFormThatReadsBack)
{
    makeFile();
    struct Case {
        const char* expr;
        const char* printed;
    };
    const Case cases[] = {
        {"1/3", "0.3333333333333333"},
        {"1e21", "1e+21"},
        {"-0.5", "-0.5"},
        {"2147483647+1", "2147483648"},
        {"MY", "5"},
        {"MY/4", "1.25"},
        {"CLAS", "1"},
        {"Null", ""},
    };
    for (const Case& c : cases) {
        const ToolRun r = runJetsql({file()}, QByteArray("Select ") + c.expr + " From SUBT\n");
        EXPECT_EQ(r.exitCode, 0) << c.expr << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.printed) + "\n") << c.expr;
    }
}

TEST_F(Jetsql, ReadsLinesInAnyEnding)
{
    makeFile();
    struct Case {
        const char* name;
        QByteArray input;
        const char* printed;
    };
    const Case cases[] = {
        {"crlf", "Select KNO _\r\nFrom SUBT\r\n\r\nSelect NA From SUBT\r\n", "1001\n现金\n"},
        {"no final newline", "Select CLAS From SUBT", "1\n"},
        {"byte order mark", "\xEF\xBB\xBFSelect KNO From SUBT\n", "1001\n"},
        {"continued inside a text", "Select 'a _\nb' From SUBT\n", "a b\n"},
        {"underscore without blank is kept", "Select 'a_' From SUBT\n", "a_\n"},
        {"only blank lines", "\n  \n\t\n", ""},
    };
    for (const Case& c : cases) {
        const ToolRun r = runJetsql({file()}, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.printed) << c.name;
    }
}

TEST_F(Jetsql, StopsAtTheFirstErrorKeepingWhatRanBefore)
{
    struct Case {
        const char* name;
        const char* bad;          // the failing statement
        const char* errorClass;   // as the error names it
        const char* message;      // part of the engine's message
    };
    const Case cases[] = {
        {"too wide", "Insert Into SUBT(KNO,NA,CLAS) Values('123456789','x',2)", "constraint", "length"},
        {"missing table", "Insert Into NOPE(KNO) Values('1')", "missing object", "NOPE"},
        {"bad syntax", "Selec KNO From SUBT", "syntax", ""},
        {"query on a missing column", "Select NOCOL From SUBT", "missing object", "NOCOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const QString path = caseDir.file(QStringLiteral("e.rwd"));
        const QByteArray script = QByteArray("Create Table SUBT(KNO CHAR(8),NA CHAR(20),CLAS LONG)\n"
                                             "Insert Into SUBT(KNO,NA,CLAS) Values('1001','kept',1)\n"
                                             "Select KNO From SUBT\n")
                                  + c.bad + "\n" + "Insert Into SUBT(KNO,NA,CLAS) Values('1002','after',3)\n";
        const ToolRun r = runJetsql({QStringLiteral("--create"), path}, script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "1001\n");  // the rows printed before the error
        EXPECT_NE(r.err.find(std::string(c.errorClass) + " error"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(c.bad) + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;

        // A second run sees the statements before the error, and none after it.
        const ToolRun again = runJetsql({path}, "Select KNO,NA From SUBT Order By KNO\n");
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, "1001\tkept\n");
    }
}

TEST_F(Jetsql, CreateRefusesAnExistingFile)
{
    makeFile();
    const ToolRun r = runJetsql({QStringLiteral("--create"), file()}, "Create Table X(A LONG)\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("I/O error"), std::string::npos) << r.err;
    // The file is left as it was, and nothing of the script ran.
    const ToolRun check = runJetsql({file()}, "Select KNO,NA,CLAS From SUBT\nSelect A From X\n");
    EXPECT_EQ(check.out, "1001\t现金\t1\n");
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find("missing object error"), std::string::npos) << check.err;
}

TEST_F(Jetsql, RefusesFilesItCannotOpen)
{
    const QString notThere = dir.file(QStringLiteral("missing.rwd"));
    const QString text = dir.file(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("this is not a database, just some text that is long enough\n").repeated(20));
    f.close();

    struct Case {
        QString path;
        const char* errorClass;
    };
    for (const Case& c : {Case{notThere, "I/O error"}, Case{text, "not a database error"}}) {
        const ToolRun r = runJetsql({c.path}, "Select 1\n");
        EXPECT_EQ(r.exitCode, 1) << c.path.toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errorClass), std::string::npos) << r.err;
    }
    EXPECT_FALSE(QFile::exists(notThere));  // opening never creates
}

// A FIFO as the journal of the file named, opened or made: the tool says which file it cannot
// open, and ends.
TEST_F(Jetsql, AJournalThatIsAFifoIsRefusedByName)
{
    makeFile();
    const QString made = dir.file(QStringLiteral("2008.rwd"));
    for (const QStringList& args : {QStringList{file()}, QStringList{QStringLiteral("--create"), made}}) {
        const QString journal = args.last() + QStringLiteral("-journal");
        ASSERT_TRUE(side_files::MakeFifo(journal));
        const ToolRun r = runJetsql(args, "Select Count(*) From SUBT\n");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(QString::fromStdString(r.err),
                  QStringLiteral("jetsql: I/O error: 数据文件旁的“%1”不是普通文件，无法打开数据文件！\n").arg(journal));
        EXPECT_EQ(side_files::KindOf(journal), 'p');
    }
    EXPECT_FALSE(QFile::exists(made));
}

TEST_F(Jetsql, BadCommandLineShowsUsage)
{
    makeFile();
    const QStringList cases[] = {
        {},
        {QStringLiteral("--header")},
        {QStringLiteral("--bogus"), file()},
        {file(), file()},
        {QStringLiteral("-c"), file()},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = runJetsql(args, "Insert Into SUBT(KNO,NA,CLAS) Values('2','x',1)\n");
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: jetsql [--create] [--header] FILE"), std::string::npos) << r.err;
    }
    // Nothing ran.
    const ToolRun check = runJetsql({file()}, "Select Count(*) From SUBT\n");
    EXPECT_EQ(check.out, "1\n");
}

} // namespace

namespace {

// zwtool's import into a year that is not there: a refused import leaves no year behind, nor
// anything of the year's build beside it.
TEST(ZwtoolImport, ARefusedImportIntoANewYearLeavesNoYearFile)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("in"));
    const QString yearFolder = dir.file(QStringLiteral("year"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(yearFolder));
    // A description that tells the year and names a data file the folder does not hold: the
    // import refuses it.
    QFile description(folder + QStringLiteral("/Format.int"));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    QStringEncoder gb18030("GB18030");
    description.write(gb18030(QStringLiteral("[帐套]\r\n会计年度=2007\r\n[科目]\r\n文件名=科目.txt\r\n")));
    description.close();
    QProcess p;
    p.start(ZwtoolPath(), {QStringLiteral("import-standard"), folder, yearFolder + QStringLiteral("/2007.rwd")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(yearFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
