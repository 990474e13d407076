/*
 * Runs the report module against real year files in a temporary folder and checks it mostly
 * through plain SQL rather than through the module's own readers. The fixture creates a file and
 * lets the module add its tables. Each test then saves, upgrades, carries forward, renumbers or
 * copies reports and compares table rows, often a snapshot taken before with one taken after. The
 * last tests need no database: they register a recording opener in the module's single static
 * slot, drive OpenReport and the file dialog, and clear the slot again before the opener goes out
 * of scope.
 */
#include "report/BbDataType.h"
#include "report/BbInfo7.h"
#include "report/VkbbFileDialog.h"
#include "report/VkbbData.h"

#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The tests create this table themselves before CreateTables runs, both for new files and for
// those imitating an older year.
const char* const kVariableTable = "CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)";

// A year file with the variable table and the report tables, made by the module itself.
class ReportTablesTest : public ::testing::Test {
protected:
    void SetUp() override { MakeYearFile(db, QStringLiteral("2007.rwd")); }

    // Also called for a second year file within one test. All files share one folder, so each call
    // needs a different name. CreateTables comes last because the variable table has to be there
    // already.
    void MakeYearFile(JetDb& file, const QString& name)
    {
        JetDb::SetDefaultBusyTimeout(200);
        file.Create(dir.file(name));
        file.Execute(QString::fromUtf8(kVariableTable), dbFailOnError);
        module.CreateTables(file);
    }

    // Gives one string per row with the columns joined by a bar, so an empty column shows as two
    // bars in a row: "1||资产表" is number 1 with an empty sSubNo. The order is that of the query, so
    // a caller expecting several rows adds Order By or sorts the result.
    QStringList rows(JetDb& file, const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = file.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.columnCount(); ++c)
                values << rs.getText(c);
            out << values.join(u'|');
        }
        return out;
    }
    QStringList rows(const QString& sql) { return rows(db, sql); }

    // Every row of every report table and the variables, to see that nothing changed.
    QStringList everything(JetDb& file)
    {
        // Each table's name goes in front of its rows, so a row that moved to another table makes
        // the lists differ. There is no Order By: a comparison counts on unchanged tables being
        // read in the same order twice. FMT1 to FMT3 and SheetTab are not part of it.
        QStringList all;
        for (const char* table : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7",
                                  "VKVAR"})
            all << QString::fromUtf8(table) << rows(file, QStringLiteral("Select * From %1").arg(QString::fromUtf8(table)));
        return all;
    }

    // Declared before db so that it is destroyed after it: the database object is gone by the time
    // the folder is removed.
    TempDir dir;
    JetDb db;
    CBbDataType module;
};

// Report 7: a landscape 3 x 2 report with every kind of part.
CVkbbData IncomeReport()
{
    CVkbbData data;
    data.SetGridSize(3, 2);
    data.sNa = QStringLiteral("利润表");
    data.sTabNa = data.sNa;
    data.srptNo = QStringLiteral("会企02");
    data.sWritePsd = QStringLiteral("pw");
    // Six cells, row by row. Character 1 separates a cell's layers: the second cell has "a" in
    // layer 0, nothing in layer 1 and "c" in layer 2. The literals are split after the escapes
    // because B and c are hex digits and would otherwise be read as part of the character code.
    // The escape character and the apostrophe in the first cell test how special characters are
    // stored.
    data.arCell = {QStringLiteral("\x1b" "B项'目"), QStringLiteral("a\x01\x01" "c"), QStringLiteral("本月\x01zw(\"5101\")"),
                   QStringLiteral("收入"), QString(), QStringLiteral("\x01" "B2\x01" "B2>0")};
    data.arLineStyle[data.PointIndex(1, 1)] = {2, 0};
    // Gives every line colour a known value first, so the comparison after loading does not depend
    // on what SetGridSize fills in.
    for (CVkbbPair& colour : data.arLineColor)
        colour = {0, 0};
    data.arLineColor[data.PointIndex(3, 2)] = {255, 0xC0C0C0};
    data.arBackColor[4] = 0x00FFFF;
    data.arAlign[0] = {6, 0};
    data.arAlign[1] = {6, 0};
    data.arSpanTo[0] = {1, 0};
    data.arSpanTo[1] = {1, 0};
    data.arNumFmt[0] = {-1, 0};
    data.arColWidth = {400, 250, 200};
    data.arRowHeight = {100, 80};
    data.arColBreak = {1};
    data.arRowBreak = {0, 1};
    data.bIsRowFirst = 2;
    data.rectBound = {100, 200, 300, 400};
    data.nLpFact = 90;
    // Longer than one stored piece: 60 one-byte characters are cut into 27, 27 and 6.
    data.sHzProg = QString(60, u'x');
    data.varTab.vars = {CVkVar(QStringLiteral("#y"), QStringLiteral("2007"), 4, QStringLiteral("年"))};
    return data;
}

TEST_F(ReportTablesTest, FreshFileGetsEveryTableAndALaterLoginChangesNothing)
{
    for (const char* table : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7",
                              "FMT1", "FMT2", "FMT3", "SheetTab"})
        EXPECT_TRUE(db.TableExists(QString::fromUtf8(table))) << table;
    // The upgrade's working table must not be left in a file that needed no upgrade.
    EXPECT_FALSE(db.TableExists(QStringLiteral("bbInfotmp")));
    PromptScript prompts;
    // SetUp has already run CreateTables on this file, so this is the second run, as at a later
    // login. It must find nothing to ask about.
    module.CreateTables(db);
    EXPECT_TRUE(prompts.messages().isEmpty());

    module.InitNewYearFile(db, 2007);
    // Two groups, yearly and monthly. Both have the year at level N2=1, and the monthly one adds
    // twelve months at N2=2, which makes 2 + 12 = 14 rows in FMT3.
    EXPECT_EQ(rows(QStringLiteral("Select N1,Na From FMT1 Order By N1")), QStringList({"1|年报表", "2|月报表"}));
    EXPECT_EQ(rows(QStringLiteral("Select Na From FMT3 Where N2=1 Order By N1")), QStringList({"2007", "2007"}));
    // Ordered by N3, not by the name: sorted as text, "10" would come before "2".
    EXPECT_EQ(rows(QStringLiteral("Select Na From FMT3 Where N1=2 And N2=2 Order By N3")),
              QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
}

TEST_F(ReportTablesTest, OlderFileIsUpgradedOnceAndAFailedUpgradeKeepsItsTables)
{
    // Builds a file in the older layout, where bbInfo6 has a numeric nSubNo and there is no
    // bbInfo7, bbInfo5, FMT table or SheetTab. The caller supplies the definition of bbInfo,
    // because the width of sNa decides whether the upgrade can succeed.
    auto olderFile = [&](JetDb& file, const QString& name, const char* bbInfo) {
        file.Create(dir.file(name));
        file.Execute(QString::fromUtf8(kVariableTable), dbFailOnError);
        file.Execute(QString::fromUtf8(bbInfo), dbFailOnError);
        QStringList ddl;
        CBbDataType::GetReportTableDdl(ddl);
        // Picks statements by position, so this loop depends on the order in which
        // GetReportTableDdl lists them. A statement inserted near the front would shift the range.
        for (int i = 2; i < 10; ++i)  // bbInfo1 to bbInfo4 with their indexes
            file.Execute(ddl[i], dbFailOnError);
        file.Execute(QStringLiteral("Create Table bbInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))"),
                     dbFailOnError);
        // Three cells in two sub-tables, 3 and 123456789. The upgrade has to derive one catalogue
        // entry per sub-table, not one per cell.
        file.Execute(QStringLiteral("Insert Into bbInfo6 Values(1,3,1,1,'x')"), dbFailOnError);
        file.Execute(QStringLiteral("Insert Into bbInfo6 Values(1,3,2,1,'y')"), dbFailOnError);
        file.Execute(QStringLiteral("Insert Into bbInfo6 Values(1,123456789,1,2,'z')"), dbFailOnError);
    };
    JetDb older;
    olderFile(older, QStringLiteral("2006.rwd"), "Create Table bbInfo(nNo Long,sNa Char(60),sCopyRight Char(10),"
                                                 "sWritePsd Char(20),sReadPsd Char(20),nRowNum Long,nColNum Long)");
    older.Execute(QStringLiteral("Insert Into bbInfo(nNo,sNa,nRowNum,nColNum) Values(1,'资产表',2,2)"), dbFailOnError);
    {
        PromptScript prompts;
        module.CreateTables(older);
        EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("需要为“报表的多级化”而升级本年度数据")}));
    }
    // The report itself gets the entry with the empty sSubNo. Its two sub-tables follow, both
    // named 月, and sort as text, which puts 123456789 before 3.
    EXPECT_EQ(rows(older, QStringLiteral("Select nNo,sSubNo,sNa From bbInfo7 Order By sSubNo")),
              QStringList({"1||资产表", "1|123456789|月", "1|3|月"}));
    // The numbers became text without losing digits, and each cell stayed with its sub-table.
    EXPECT_EQ(rows(older, QStringLiteral("Select sSubNo,sValue From bbInfo6 Order By sValue")),
              QStringList({"3|x", "3|y", "123456789|z"}));
    for (const char* table : {"bbInfo5", "FMT1", "FMT2", "FMT3", "SheetTab"})
        EXPECT_TRUE(older.TableExists(QString::fromUtf8(table))) << table;
    EXPECT_FALSE(older.TableExists(QStringLiteral("bbInfotmp")));
    // Taken after the first upgrade: a second run has to recognise the new layout, stay silent and
    // leave each of these rows as it is.
    const QStringList upgraded = everything(older);
    {
        PromptScript prompts;
        module.CreateTables(older);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_EQ(everything(older), upgraded);

    // A name too long for the catalogue stops the upgrade after bbInfo6 was rebuilt: all of
    // it is undone.
    JetDb broken;
    olderFile(broken, QStringLiteral("2005.rwd"), "Create Table bbInfo(nNo Long,sNa Char(100),sCopyRight Char(10),"
                                                  "sWritePsd Char(20),sReadPsd Char(20),nRowNum Long,nColNum Long)");
    // Seventy characters fit the Char(100) of this older bbInfo, so the insert succeeds and the
    // failure comes only when the upgrade copies the name.
    broken.Execute(QStringLiteral("Insert Into bbInfo(nNo,sNa) Values(1,'%1')").arg(QString(70, u'名')), dbFailOnError);
    PromptScript prompts;
    EXPECT_THROW(module.CreateTables(broken), JetError);
    // The old column is back, which shows that the rebuilt bbInfo6 was rolled back together with
    // its rows and not merely emptied.
    EXPECT_TRUE(broken.TableHasField(QStringLiteral("bbInfo6"), QStringLiteral("nSubNo")));
    EXPECT_EQ(rows(broken, QStringLiteral("Select nSubNo From bbInfo6 Order By sValue")),
              QStringList({"3", "3", "123456789"}));
    EXPECT_FALSE(broken.TableExists(QStringLiteral("bbInfo7")));
    EXPECT_FALSE(broken.TableExists(QStringLiteral("bbInfotmp")));
}

TEST_F(ReportTablesTest, ReportAndSubTableSaveAndLoadBackEqual)
{
    CVkbbData report = IncomeReport();
    report.sHzProg = QStringLiteral("汇总").repeated(20) + QStringLiteral("  ");  // 82 bytes, blanks at the end
    report.sTabNa = QStringLiteral("三月");
    report.srptNo = QStringLiteral("03");
    // Read back, every cell holds four layers.
    for (QString& cell : report.arCell)
        while (cell.count(QChar(0x01)) < 3)
            cell += QChar(0x01);
    // The fifth cell was empty and now holds just its three separators, so appending puts the text
    // into layer 3, the sub-table's own content. Index 4 in a grid of three columns is column 2,
    // row 2, which is the 2|2 found in bbInfo6 below.
    report.arCell[4] += QStringLiteral("12.50");
    ASSERT_TRUE(report.SaveToDb(7, QStringLiteral("1/3"), false, db));

    // The paper is stored with the longer side first, though the loaded pair further down is 2100
    // by 2970. Loading turns the pair round again.
    EXPECT_EQ(rows(QStringLiteral("Select sizePaper,rectBound From bbInfo1")), QStringList({"2970 2100|100 200 300 400"}));
    // The apostrophe is stored as character 15 and restored on loading, since the loaded cells
    // compare equal to the saved ones. A query that reads sValue directly sees the replacement.
    EXPECT_EQ(rows(QStringLiteral("Select sFlg,nx,ny,sValue From bbInfo5 Where nx=1 And ny=1")),
              QStringList({QStringLiteral("0|1|1|\x1b" "B项\x0f目")}));
    // sFlg is the layer number. The empty layer 1 of this cell gets no row, and loading has to put
    // its separator back.
    EXPECT_EQ(rows(QStringLiteral("Select sFlg From bbInfo5 Where nx=2 And ny=1 Order By sFlg")), QStringList({"0", "2"}));
    // The number passed as "1/3" is stored with a backslash, and SQL conditions on sSubNo must use
    // that form.
    EXPECT_EQ(rows(QStringLiteral("Select sSubNo,nx,ny,sValue From bbInfo6")), QStringList({"1\\3|2|2|12.50"}));
    // The report's own entry takes sNa and leaves srptNo empty. The name in sTabNa and the number
    // 03 belong to the sub-table's entry.
    EXPECT_EQ(rows(QStringLiteral("Select sSubNo,sNa,srptNo From bbInfo7 Order By sSubNo")),
              QStringList({"|利润表|", "1\\3|三月|03"}));
    // Forty characters of two bytes and two blanks are cut into pieces of 28, 28 and 26 bytes,
    // hence three rows.
    EXPECT_EQ(rows(QStringLiteral("Select ny,sValue From bbInfo4 Where sFlg='7' Order By ny")).size(), 3);

    CVkbbData read;
    // Set to something other than the origin so that the check below shows loading resets the
    // cursor.
    read.ptCur = {2, 1};
    ASSERT_TRUE(read.LoadFromDb(7, QStringLiteral("1\\3"), false, db));
    EXPECT_EQ(read.sNa, report.sNa);
    EXPECT_EQ(read.sTabNa, QStringLiteral("三月"));
    EXPECT_EQ(read.srptNo, QStringLiteral("03"));
    EXPECT_EQ(read.sWritePsd, report.sWritePsd);
    EXPECT_EQ(read.arCell, report.arCell);
    EXPECT_EQ(read.arLineStyle, report.arLineStyle);
    EXPECT_EQ(read.arLineColor, report.arLineColor);
    EXPECT_EQ(read.arBackColor, report.arBackColor);
    EXPECT_EQ(read.arAlign, report.arAlign);
    EXPECT_EQ(read.arSpanTo, report.arSpanTo);
    EXPECT_EQ(read.arNumFmt, report.arNumFmt);
    EXPECT_EQ(read.arColWidth, report.arColWidth);
    EXPECT_EQ(read.arRowHeight, report.arRowHeight);
    EXPECT_EQ(read.arColBreak, report.arColBreak);
    EXPECT_EQ(read.arRowBreak, report.arRowBreak);
    EXPECT_EQ(read.sizePaper, CVkbbPair(2100, 2970));
    EXPECT_EQ(read.rectBound, report.rectBound);
    EXPECT_EQ(read.nLpFact, 90);
    EXPECT_EQ(read.sHzProg, report.sHzProg);
    EXPECT_EQ(read.ptCur, CVkbbPair(0, 0));
    EXPECT_EQ(read.varTab.vars, report.varTab.vars);
    // Nothing here sets these two fields: loading fills them in. Reports keep their variables in
    // VKVAR under nSoft 3 and their own number, and a later save finds them by that pair.
    EXPECT_EQ(read.varTab.nSoft, 3);
    EXPECT_EQ(read.varTab.nNo, 7);

    // The sub-table alone by its reference, the parent's layers left out.
    CVkbbData referenced;
    // The reference is the file name, the report number and the sub-table number. The last part
    // may itself contain a slash: "/7/1/3" is sub-table 1/3 of report 7. The cells come back as
    // plain texts without separators.
    ASSERT_TRUE(referenced.LoadByReference(db.GetName() + QStringLiteral("/7/1/3"), db));
    EXPECT_EQ(referenced.arCell, QStringList({"", "", "", "", "12.50", ""}));
    EXPECT_FALSE(referenced.LoadByReference(QStringLiteral("a.QRX"), db));
    // A sub-table or report the catalogue does not hold is missing, not empty.
    for (const char* absent : {"/7/1/9", "/7/2", "/8/1"}) {
        CVkbbData none;
        EXPECT_FALSE(none.LoadByReference(db.GetName() + QString::fromLatin1(absent), db)) << absent;
    }

    // A number without rows loads as an empty report.
    CVkbbData missing;
    EXPECT_TRUE(missing.LoadFromDb(8, QString(), false, db));
    // A true result from LoadFromDb therefore does not prove that the report exists, whereas
    // LoadByReference returns false for one the catalogue lacks. The row count tells the two cases
    // apart here.
    EXPECT_EQ(missing.nRowNum, 0);
}

TEST_F(ReportTablesTest, ConsolidationProgramIsStoredInPiecesOfWholeCharacters)
{
    // One-byte characters are cut after 27. Two-byte characters go up to 14, which is 28 bytes, as
    // the next checks show: a piece may end one byte later rather than split a character.
    const QStringList ascii = CVkbbData::SplitProgram(QString(60, u'a'));
    EXPECT_EQ((QList<qsizetype>{ascii[0].size(), ascii[1].size(), ascii[2].size()}), (QList<qsizetype>{27, 27, 6}));
    for (const QString& piece : CVkbbData::SplitProgram(QString(30, u'汇')))
        EXPECT_LE(piece.size(), 14);
    EXPECT_EQ(CVkbbData::SplitProgram(QString(30, u'汇')).first().size(), 14) << "28 bytes";
    // The second character takes two QChars, so the text has 30 of them. Joining the pieces must
    // neither lose nor repeat one where two pieces meet.
    EXPECT_EQ(CVkbbData::SplitProgram(QStringLiteral("a𠀀").repeated(10)).join(QString()), QStringLiteral("a𠀀").repeated(10));

    // Stored as rows "7" with ny 0, 1, 2 and read back whole, blanks included.
    CVkbbData report;
    report.SetGridSize(1, 1);
    // The two blanks fall into the last piece, where a column that drops trailing blanks would
    // lose them.
    report.sHzProg = QString(58, u'a') + QStringLiteral("  ");
    ASSERT_TRUE(report.SaveToDb(4, QString(), false, db));
    // Each piece is stored with two extra characters, so 27, 27 and 6 become 29, 29 and 8. Loading
    // has to take them off again to give back the same program.
    EXPECT_EQ(rows(QStringLiteral("Select nx,ny,Len(sValue) From bbInfo4 Where sFlg='7' Order By ny")),
              QStringList({"0|0|29", "0|1|29", "0|2|8"}));
    CVkbbData read;
    read.LoadFromDb(4, QString(), false, db);
    EXPECT_EQ(read.sHzProg, report.sHzProg);
}

TEST_F(ReportTablesTest, SavingChangesWritesOnlyWhatDiffers)
{
    CVkbbData report = IncomeReport();
    // Without variables the report and the copy taken below are alike in every part, which the
    // first SaveChangesToDb needs.
    report.varTab.vars.clear();
    // This cell already has two separators, so the third one puts "88" into layer 3, the part
    // stored in bbInfo6.
    report.arCell[5] += QStringLiteral("\x01" "88");
    ASSERT_TRUE(report.SaveToDb(7, QStringLiteral("2"), false, db));
    const CVkbbData opened = report;
    // A value planted behind the module's back. As long as 999 is read back, the sizes have not
    // been rewritten. Emptying bbInfo6 works the other way round: a row there proves that the
    // sub-table was written.
    db.Execute(QStringLiteral("Update bbInfo3 Set nValue=999 Where nNo=7 And sFlg='1' And nxy=1"), dbFailOnError);
    db.Execute(QStringLiteral("Delete From bbInfo6"), dbFailOnError);

    // Unchanged and without variables: only the sub-table is written.
    ASSERT_TRUE(report.SaveChangesToDb(opened, true, 7, QStringLiteral("2"), db));
    EXPECT_EQ(rows(QStringLiteral("Select nValue From bbInfo3 Where sFlg='1' And nxy=1")), QStringList({"999"}));
    EXPECT_EQ(rows(QStringLiteral("Select sValue From bbInfo6 Where sSubNo='2'")), QStringList({"88"}));
    EXPECT_TRUE(rows(QStringLiteral("Select SVAR From VKVAR")).isEmpty());

    // Variables count as changed against a copy, which carries none.
    report.varTab.vars = {CVkVar(QStringLiteral("#m"), QStringLiteral("3"), 4, QString())};
    ASSERT_TRUE(report.SaveChangesToDb(opened, true, 7, QStringLiteral("2"), db));
    EXPECT_EQ(rows(QStringLiteral("Select SVAR,SEXP From VKVAR Where nSoft=3 And nNo=7")), QStringList({"#m|3"}));
    // The changed variables were written without touching the sizes.
    EXPECT_EQ(rows(QStringLiteral("Select nValue From bbInfo3 Where sFlg='1' And nxy=1")), QStringList({"999"}));

    // A changed size rewrites the sizes; without compare everything is written.
    report.arRowHeight[1] = 120;
    // Only the second height differs, yet the first goes from 999 back to 100: the sizes are
    // written as a whole, not row by row.
    ASSERT_TRUE(report.SaveChangesToDb(opened, true, 7, QStringLiteral("2"), db));
    EXPECT_EQ(rows(QStringLiteral("Select nValue From bbInfo3 Where sFlg='1' Order By nxy")), QStringList({"100", "120"}));
    // The model still equals the opened copy in this field, so only a save that skips the
    // comparison puts 90 back.
    db.Execute(QStringLiteral("Update bbInfo1 Set nLpFact=5"), dbFailOnError);
    ASSERT_TRUE(report.SaveChangesToDb(opened, false, 7, QStringLiteral("2"), db));
    EXPECT_EQ(rows(QStringLiteral("Select nLpFact From bbInfo1")), QStringList({"90"}));
}

TEST_F(ReportTablesTest, RefusedSavesLeaveEveryTable)
{
    CVkbbData report = IncomeReport();
    ASSERT_TRUE(report.SaveToDb(7, QStringLiteral("1"), false, db));
    const QStringList before = everything(db);

    CVkbbData tooLong = report;
    // Copying a CVkbbData leaves the variables behind, so they are assigned separately. Otherwise
    // this model would differ from the stored report in more than the cells meant to change.
    tooLong.varTab = report.varTab;
    // Layer 1 of the last cell, column 3 of row 2, which the message has to name as C2.
    tooLong.arCell[5] = QStringLiteral("\x01") + QString(251, u'x');
    // A valid change in an earlier cell. If saving wrote cells before noticing the long one, this
    // text would show up in the snapshot.
    tooLong.arCell[0] = QStringLiteral("改");
    {
        PromptScript prompts;
        EXPECT_FALSE(tooLong.SaveToDb(7, QStringLiteral("1"), false, db));
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(QStringLiteral("C2"))) << prompts.messages()[0].toStdString();
    }
    EXPECT_EQ(everything(db), before);

    // The engine refuses a name too long for its column after the earlier parts were written.
    CVkbbData badName = report;
    badName.varTab = report.varTab;
    badName.arCell[0] = QStringLiteral("改");
    badName.sTabNa = QString(61, u'名');
    // Two ways to fail: a text the module checks itself gives a prompt and false, while an error
    // from the engine reaches the caller as JetError. In both cases the tables must stay as they
    // were.
    EXPECT_THROW(badName.SaveToDb(7, QStringLiteral("1"), false, db), JetError);
    EXPECT_EQ(everything(db), before);
}

TEST_F(ReportTablesTest, CarryForwardTakesReportsWholeAndTheFileGroups)
{
    CVkbbData first = IncomeReport();
    first.arCell[5] += QStringLiteral("\x01" "5");
    ASSERT_TRUE(first.SaveToDb(1, QStringLiteral("1"), false, db));
    CVkbbData second = IncomeReport();
    second.sNa = QStringLiteral("第二表");
    ASSERT_TRUE(second.SaveToDb(2, QStringLiteral("1"), false, db));
    // A unit's sub-table with what was typed into it.
    CVkbbData unit = second;
    unit.sTabNa = QStringLiteral("北京分公司");
    for (QString& cell : unit.arCell)
        cell.clear();
    // SaveSubTableToDb takes the cells as the sub-table's plain texts, without layers, which is
    // why they were cleared of the report's own content first.
    unit.arCell[0] = QStringLiteral("北京分公司填报");
    ASSERT_TRUE(unit.SaveSubTableToDb(2, QStringLiteral("01"), true, db));
    // Fills the FMT tables of the old year only. The new file does not go through this call, so
    // its groups have to arrive with the carry-forward.
    module.InitNewYearFile(db, 2007);

    JetDb next;
    MakeYearFile(next, QStringLiteral("2008.rwd"));
    CVkbbData kept;
    kept.SetGridSize(1, 1);
    kept.sNa = QStringLiteral("新年度表一");
    // Takes number 1 in the new year before the carry-forward. The old year's report 1 must then
    // stay behind, and report 2, whose number is free, must come over.
    ASSERT_TRUE(kept.SaveToDb(1, QString(), false, next));
    // Collects what belongs to one report. The rows are sorted within each table, because two
    // files may return the same rows in a different order.
    auto reportRows = [&](JetDb& file, int nNo) {
        QStringList all;
        for (const char* table : {"bbInfo", "bbInfo1", "bbInfo2", "bbInfo3", "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7"}) {
            QStringList part = rows(file, QStringLiteral("Select * From %1 Where nNo=%2").arg(QString::fromUtf8(table)).arg(nNo));
            part.sort();
            all << QString::fromUtf8(table) << part;
        }
        // Its variables go with it: without them its formulas fail on #y.
        QStringList variables = rows(file, QStringLiteral("Select SVAR,SEXP,SNOTE,NTYPE From VKVAR Where nSoft=3 And nNo=%1").arg(nNo));
        variables.sort();
        all << QStringLiteral("VKVAR") << variables;
        return all;
    };
    const QStringList keptRows = reportRows(next, 1);

    QList<int> numbers;
    QStringList names, texts;
    // The module hands out the entries to carry forward, and each number is passed back with its
    // text. The test runs both, the reports and the file groups.
    module.GetCarryForwardTables(numbers, names, texts);
    ASSERT_EQ(numbers, QList<int>({0, 1}));
    for (int i = 0; i < numbers.size(); ++i)
        module.CarryForwardTable(numbers[i], texts[i], db, next, nullptr);

    EXPECT_EQ(reportRows(next, 1), keptRows);
    EXPECT_EQ(reportRows(next, 2), reportRows(db, 2));
    // The list always holds nine table names, so more than 19 entries means more than ten real
    // rows. Without this the equality above could also hold for two empty reports.
    EXPECT_GT(reportRows(next, 2).size(), 9 + 10);
    EXPECT_TRUE(reportRows(next, 2).contains(QStringLiteral("#y|2007|年|4"))) << reportRows(next, 2).join(u' ').toStdString();
    // The sub-table comes with its contents, as the report with its cells.
    EXPECT_NE(rows(db, QStringLiteral("Select Count(*) From bbInfo6 Where nNo=2")), QStringList({"0"}));
    EXPECT_EQ(rows(next, QStringLiteral("Select Count(*) From FMT3")), QStringList({"14"}));
    EXPECT_EQ(rows(next, QStringLiteral("Select Count(*) From FMT1")), QStringList({"2"}));
}

// Report `number` of 2 x 1 cells with a variable, and sub-tables with one text each.
void StoreReport(JetDb& db, std::int32_t number, const QString& name, const QStringList& subTables)
{
    // Each sub-table gets the name 子 and the text 值, both followed by its number, so a moved row
    // can be traced to where it came from. The variable holds the report's number for the same
    // reason. A failing ASSERT leaves only this helper, and the calling test goes on.
    CVkbbData report;
    report.SetGridSize(2, 1);
    report.sNa = name;
    report.arCell = {QStringLiteral("项目"), QString()};
    report.varTab.vars = {CVkVar(QStringLiteral("#n"), QString::number(number), 4, QString())};
    ASSERT_TRUE(report.SaveToDb(number, QString(), false, db));
    for (const QString& sub : subTables) {
        report.sTabNa = QStringLiteral("子") + sub;
        report.arCell = {QString(), QStringLiteral("值") + sub};
        ASSERT_TRUE(report.SaveSubTableToDb(number, sub, true, db));
    }
}

TEST_F(ReportTablesTest, CatalogueEntriesRenameRenumberDeleteAndCopy)
{
    auto catalogue = [&](JetDb& file) {
        QStringList list = rows(file, QStringLiteral("Select nNo,sSubNo,sNa From bbInfo7"));
        list.sort();
        return list;
    };
    auto texts = [&](JetDb& file) { return rows(file, QStringLiteral("Select nNo,sSubNo,sValue From bbInfo6 Order By nNo,sSubNo")); };
    struct Case {
        const char* name;
        // Returns true when the call ended as the case expects. Cases that must be refused negate
        // the result of Update.
        std::function<bool(JetDb&)> run;
        QStringList catalogue;  // afterwards; empty when unchanged
        QStringList messages;
    };
    // Thirteen characters. Child 1\3 would become 15 characters long and still fit, but 1\12 would
    // reach 16. One child that is too long is enough to refuse the whole renumbering.
    const QString longNumber = QStringLiteral("1234567890123");
    const QList<Case> cases = {
        {"rename a report", [](JetDb& d) {
             // Update is called on the entry as it should become and takes the entry as it is now.
             // Here the number is the same, so only the name changes and sub-table 1 of report 5
             // stays as it was.
             return CBbInfo7(5, "", "新名", "R5").Update(CBbInfo7(5, "", "表五", ""), d);
         }, {"1||表一", "1|1|子1", "1|1\\12|子1\\12", "1|1\\3|子1\\3", "1|10|子10", "1|11\\1|子11\\1", "1|2|子2", "1|2\\1|子2\\1", "1|3|子3", "3||表三", "5||新名", "5|1|子1"}, {}},
        {"renumber 5 to 9", [](JetDb& d) {
             // A different number takes the sub-tables along: 5|1 becomes 9|1.
             return CBbInfo7(9, "", "表五", "").Update(CBbInfo7(5, "", "表五", ""), d);
         }, {"1||表一", "1|1|子1", "1|1\\12|子1\\12", "1|1\\3|子1\\3", "1|10|子10", "1|11\\1|子11\\1", "1|2|子2", "1|2\\1|子2\\1", "1|3|子3", "3||表三", "9||表五", "9|1|子1"}, {}},
        {"renumber 5 to an existing 3", [](JetDb& d) {
             return !CBbInfo7(3, "", "表五", "").Update(CBbInfo7(5, "", "表五", ""), d);
         }, {}, {"该报表已存在！"}},
        {"sub-table 2 to 4 with its child", [](JetDb& d) {
             // The child follows as 4\1 but keeps its own name 子2\1. Only the number in front of
             // it is replaced.
             return CBbInfo7(1, "4", "四", "").Update(CBbInfo7(1, "2", "子2", ""), d);
         }, {"1||表一", "1|1|子1", "1|1\\12|子1\\12", "1|1\\3|子1\\3", "1|10|子10", "1|11\\1|子11\\1", "1|3|子3", "1|4|四", "1|4\\1|子2\\1", "3||表三", "5||表五", "5|1|子1"}, {}},
        {"sub-table 2 to an existing 3", [](JetDb& d) {
             return !CBbInfo7(1, "3", "子2", "").Update(CBbInfo7(1, "2", "子2", ""), d);
         }, {}, {"该子表已存在！"}},
        {"a child would pass 15 characters", [&](JetDb& d) {
             return !CBbInfo7(1, longNumber, "子1", "").Update(CBbInfo7(1, "1", "子1", ""), d);
         }, {}, {"修改成目标表号后表号超长！"}},
        {"a sub-table cannot move to another report", [](JetDb& d) {
             // Refused without a message, unlike the other refusals.
             return !CBbInfo7(3, "2", "子2", "").Update(CBbInfo7(1, "2", "子2", ""), d);
         }, {}, {}},
        {"delete sub-table 1 of report 1", [](JetDb& d) {
             // Takes the children 1\3 and 1\12 along but leaves 10 and 11\1, which merely begin
             // with the same digit. Matching on "1" without the backslash would delete those too.
             CBbInfo7::Delete(1, "1", d);
             return true;
         }, {"1||表一", "1|10|子10", "1|11\\1|子11\\1", "1|2|子2", "1|2\\1|子2\\1", "1|3|子3", "3||表三", "5||表五", "5|1|子1"}, {}},
        {"delete report 5", [](JetDb& d) {
             // An empty sub-table number means the whole report with its sub-tables.
             CBbInfo7::Delete(5, "", d);
             return true;
         }, {"1||表一", "1|1|子1", "1|1\\12|子1\\12", "1|1\\3|子1\\3", "1|10|子10", "1|11\\1|子11\\1", "1|2|子2", "1|2\\1|子2\\1", "1|3|子3", "3||表三"}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        JetDb file;
        // All cases share one folder, so the file name is a number computed from the case's name.
        // Each case starts from the same three reports and cannot see what another one changed.
        MakeYearFile(file, QStringLiteral("%1.rwd").arg(qHash(QString::fromUtf8(test.name)) % 100000 + 2000));
        StoreReport(file, 1, QStringLiteral("表一"), {"1", "1\\3", "1\\12", "10", "11\\1", "2", "2\\1", "3"});
        StoreReport(file, 3, QStringLiteral("表三"), {});
        StoreReport(file, 5, QStringLiteral("表五"), {"1"});
        const QStringList before = everything(file);
        PromptScript prompts;
        EXPECT_TRUE(test.run(file));
        EXPECT_EQ(prompts.messages(), test.messages);
        // No expected list means a refusal, and then every table is compared, not just the
        // catalogue.
        if (test.catalogue.isEmpty())
            EXPECT_EQ(everything(file), before);
        else
            EXPECT_EQ(catalogue(file), [&] { QStringList sorted = test.catalogue; sorted.sort(); return sorted; }());
    }

    // What moves with a report and a sub-table.
    StoreReport(db, 1, QStringLiteral("表一"), {"2", "2\\1"});
    StoreReport(db, 5, QStringLiteral("表五"), {"1"});
    ASSERT_TRUE(CBbInfo7(9, "", "表五", "").Update(CBbInfo7(5, "", "表五", ""), db));
    for (const char* table : {"bbInfo", "bbInfo1", "bbInfo3", "bbInfo5", "bbInfo6", "bbInfo7"})
        EXPECT_EQ(rows(QStringLiteral("Select Count(*) From %1 Where nNo=5").arg(QString::fromUtf8(table))), QStringList({"0"})) << table;
    // The variables moved from 5 to 9 along with the report.
    EXPECT_EQ(rows(QStringLiteral("Select nNo From VKVAR")), QStringList({"1", "9"}));
    ASSERT_TRUE(CBbInfo7(1, "4", "四", "").Update(CBbInfo7(1, "2", "子2", ""), db));
    EXPECT_EQ(texts(db), QStringList({"1|4|值2", "1|4\\1|值2\\1", "9|1|值1"}));
    EXPECT_TRUE(HasSubTableData(9, db));
    EXPECT_FALSE(HasSubTableData(5, db));

    // Copies: within the file under the next number, named once "复件_"; into another file
    // under the same number and name.
    std::int32_t copied = 0;
    ASSERT_TRUE(CBbInfo7::CopyReport(9, copied, db, db));
    // Report 9 has the highest number in use, so the copy gets 10.
    EXPECT_EQ(copied, 10);
    ASSERT_TRUE(CBbInfo7::CopyReport(10, copied, db, db));
    EXPECT_EQ(copied, 11);
    EXPECT_EQ(rows(QStringLiteral("Select nNo,sNa From bbInfo Where nNo>9 Order By nNo")),
              QStringList({"10|复件_表五", "11|复件_表五"}));
    EXPECT_EQ(texts(db).filter(QStringLiteral("11|")), QStringList({"11|1|值1"}));
    // The value is still the 5 that StoreReport wrote, carried through the renumbering to 9 and
    // two copies.
    EXPECT_EQ(rows(QStringLiteral("Select SEXP From VKVAR Where nNo=11")), QStringList({"5"}));
    EXPECT_FALSE(CBbInfo7::CopyReport(42, copied, db, db));
    JetDb other;
    MakeYearFile(other, QStringLiteral("2008.rwd"));
    // The target file comes before the source file in the argument list.
    ASSERT_TRUE(CBbInfo7::CopyReport(9, copied, other, db));
    EXPECT_EQ(copied, 9);
    EXPECT_EQ(catalogue(other), QStringList({"9|1|子1", "9||表五"}));
    EXPECT_EQ(texts(other), QStringList({"9|1|值1"}));
}

TEST_F(ReportTablesTest, SubTableStructurePastedBelowAnotherTable)
{
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString::number(i);
    StoreReport(db, 1, QStringLiteral("表一"), twelve);
    StoreReport(db, 2, QStringLiteral("表二"), {"5", "5\\3"});
    // Gives the existing 5\3 another name, so that the paste shows whether it replaces the entry.
    db.Execute(QStringLiteral("Update bbInfo7 Set sNa='旧' Where nNo=2 And sSubNo='5\\3'"), dbFailOnError);

    ASSERT_TRUE(CBbInfo7::CopySubTables(1, QString(), 2, QStringLiteral("5"), db, db));
    QList<CBbInfo7> below;
    // The pattern matches what lies below 5, not 5 itself. Twelve entries mean that the 5\3
    // already there was replaced and not added a second time.
    CBbInfo7::LoadList(QStringLiteral("Where nNo=? And sSubNo Like '5\\*' Order By sNa"), {std::int64_t(2)}, below, db);
    ASSERT_EQ(below.size(), 12);
    CBbInfo7 found;
    ASSERT_GE(found.FindIn(2, QStringLiteral("5\\3"), below), 0);
    // A failed search leaves the object as it was, so the name checked next is still the one found
    // for 5\3.
    EXPECT_EQ(found.FindIn(2, QStringLiteral("5\\13"), below), -1);
    EXPECT_EQ(found.sNa, QStringLiteral("子3"));
    EXPECT_EQ(rows(QStringLiteral("Select Count(*) From bbInfo6 Where nNo=2")), QStringList({"2"})) << "no cell texts";

    // A sub-table's children below a report's top level or below another sub-table, where
    // numbers past 15 characters are left out.
    StoreReport(db, 3, QStringLiteral("表三"), {"7", "7\\1", "7\\1234567890123"});
    // The leading 7 is dropped, since below a report the children become top-level sub-tables. The
    // 13-character number fits there, but under 99 it would need 16 characters and is left out.
    ASSERT_TRUE(CBbInfo7::CopySubTables(3, QStringLiteral("7"), 4, QString(), db, db));
    QStringList top = rows(QStringLiteral("Select sSubNo From bbInfo7 Where nNo=4"));
    top.sort();
    EXPECT_EQ(top, QStringList({"1", "1234567890123"}));
    ASSERT_TRUE(CBbInfo7::CopySubTables(3, QStringLiteral("7"), 6, QStringLiteral("99"), db, db));
    EXPECT_EQ(rows(QStringLiteral("Select sSubNo From bbInfo7 Where nNo=6")), QStringList({"99\\1"}));

    std::int32_t number = 0;
    QString sub;
    // Only the part before the first backslash is the report number. The rest stays in one piece,
    // and an empty key gives -1.
    SplitReportKey(QStringLiteral("12\\3\\1"), number, sub);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(sub, QStringLiteral("3\\1"));
    SplitReportKey(QString(), number, sub);
    EXPECT_EQ(number, -1);
    QStringList parts;
    SplitSubTableNumber(parts, 12, QStringLiteral("3\\1"));
    EXPECT_EQ(parts, QStringList({"12", "3", "1"}));
    // The list still holds three parts from the call before, so this also shows that it is cleared
    // for a number of -1.
    SplitSubTableNumber(parts, -1, QStringLiteral("3"));
    EXPECT_TRUE(parts.isEmpty());
}

// Notes the arguments of each call as one string joined by bars, a bool as 1 or 0, and returns its
// own document so that a test can compare the pointer.
class FakeOpener : public CVkbbReportOpener {
public:
    QObject* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo, bool readOnly) override
    {
        calls << QStringLiteral("%1|%2|%3|%4|%5").arg(path).arg(form).arg(nNo).arg(sSubNo).arg(readOnly);
        return &document;
    }
    QStringList calls;
    QObject document;
};

TEST(ReportModule, OpeningAReportNeedsTheEditor)
{
    CBbDataType module;
    {
        PromptScript prompts;
        // Relies on no opener being registered yet. The slot is static and shared by all tests,
        // which is why each test that fills it also clears it.
        EXPECT_EQ(module.OpenReport(QString(), 1, 4, QStringLiteral("2"), false), nullptr);
        EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("没有安装报表处理模块！")}));
    }
    FakeOpener opener;
    CBbDataType::SetReportOpener(&opener);
    EXPECT_EQ(module.OpenReport(QStringLiteral("a.QRX"), 0, -1, QString(), true), &opener.document);
    CBbDataType::SetReportOpener(nullptr);
    EXPECT_EQ(opener.calls, QStringList({"a.QRX|0|-1||1"}));
}

// Answers the next modal file dialog: in `folder`, the box 1089 set as given, the names typed
// as the operator would, OK; an empty list cancels.
void AnswerFileDialog(const QString& folder, bool readOnly, const QString& typed, QString* caption)
{
    // Must be called before the dialog is opened: opening blocks, and the timer fires inside the
    // dialog's own event loop. The caption pointer is copied into the lambda, so the caller's
    // string has to live until then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<CVkbbFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *caption = dialog->windowTitle();
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        // Set before the names, because they are typed without a folder.
        dialog->setDirectory(folder);
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("1089"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("以只读方式打开"));
        // Checked for each dialog, so a read-only choice made in one must not carry over to the
        // next.
        EXPECT_FALSE(box->isChecked());
        box->setChecked(readOnly);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        dialog->accept();
    });
}

TEST(ReportModule, FileDialogOpensEachChosenFileInOrder)
{
    TempDir dir;
    // The files can stay empty, as the opener only records their paths.
    for (const char* name : {"a.QRX", "b.QRS", "c.QRX"}) {
        QFile file(dir.file(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FakeOpener opener;
    CBbDataType::SetReportOpener(&opener);
    CBbDataType module;
    QString caption;
    // Deliberately not in alphabetical order, so that the calls show the order of typing and not
    // that of the folder.
    AnswerFileDialog(dir.path(), true, QStringLiteral("\"c.QRX\" \"a.QRX\" \"b.QRS\""), &caption);
    module.OpenReportFileDialog();
    EXPECT_EQ(caption, QStringLiteral("打开报表文件"));
    EXPECT_EQ(opener.calls, QStringList({dir.file("c.QRX") + "|0|-1||1", dir.file("a.QRX") + "|0|-1||1",
                                         dir.file("b.QRS") + "|0|-1||1"}));

    opener.calls.clear();
    AnswerFileDialog(dir.path(), false, QStringLiteral("b.QRS"), &caption);
    module.OpenReportFileDialog();
    // A single name needs no quotes, and the unchecked box arrives as 0.
    EXPECT_EQ(opener.calls, QStringList({dir.file("b.QRS") + "|0|-1||0"}));

    opener.calls.clear();
    AnswerFileDialog(dir.path(), true, QString(), &caption);
    module.OpenReportFileDialog();
    EXPECT_TRUE(opener.calls.isEmpty());
    CBbDataType::SetReportOpener(nullptr);
}

} // namespace
