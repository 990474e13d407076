#include "ReportFixture.h"

#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "report/BbInfo7.h"
#include "voucher/ZwCerDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class BbInterfaceTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        exchange = folders.path(u"接口"_s);
        QDir().mkpath(exchange);
        target.Create(folders.path(u"2007b.rwd"_s));
        app.CreateSystemTables(target);
        app.InsertSystemDefaults(target, 2007);
    }
    void TearDown() override
    {
        target.Close();
        ReportTest::TearDown();
    }

    QByteArray fileBytes(const QString& name)
    {
        QFile file(QDir(exchange).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }
    void writeFile(const QString& name, const QString& text)
    {
        QFile file(QDir(exchange).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToGb18030(text));
    }
    QStringList targetRows(const QString& sql, const JetValues& values = {})
    {
        QStringList out;
        for (JetRecordset rs = target.OpenRecordset(sql, values); !rs.isEOF(); rs.moveNext()) {
            QStringList fields;
            for (int i = 0; i < int(rs.columnNames().size()); ++i)
                fields << rs.getText(i);
            out << fields.join(u'|');
        }
        return out;
    }

    QString exchange;
    JetDb target;
};

// A report of 40 rows by 5 columns with month sub-tables 1 and 3 (and 1\2 below 1) travels
// through the text files into another year file: one line per cell of each first-level
// sub-table, the report's own text winning over the sub-table's, and back as the months of
// report 1 with the grid's sizes.
TEST_F(BbInterfaceTest, MonthSubTablesTravelThroughTheTextFiles)
{
    CVkbbData report = Model(5, 40, {}, 0);
    report.sNa = u"资产负债表"_s;
    CVkbbData::SetCellLayer(report.arCell[0], u"\x1b"_s + u"B项目"_s, 0);  // bold markup before the text
    report.arNumFmt[2] = {-1, 0};                                               // C1 a text cell
    ASSERT_TRUE(report.SaveToDb(7, QString(), false, db()));
    for (const char16_t* sub : {u"1", u"3", u"1\\2"}) {
        CVkbbData month = report;
        CVkbbData::SetCellLayer(month.arCell[0], u"被遮住"_s, 3);
        CVkbbData::SetCellLayer(month.arCell[1], u"12.5"_s, 3);
        CVkbbData::SetCellLayer(month.arCell[2], u"100"_s, 3);
        CVkbbData::SetCellLayer(month.arCell[5 * 39 + 4], u"O'Brien"_s, 3);
        CVkbbData::SetCellLayer(month.arCell[6], QString::fromUtf16(sub), 3);
        ASSERT_TRUE(month.SaveToDb(7, QString::fromUtf16(sub), false, db()));
    }
    CVkbbData empty = Model(2, 2, {}, 0);
    empty.sNa = u"空表"_s;
    ASSERT_TRUE(empty.SaveToDb(9, QString(), false, db()));

    const QString description = CBbDataType::GetInterfaceDescription(db());
    EXPECT_EQ(description, u"[报表]\n报表数=2\n报表名=资产负债表,报表7.txt\n报表名=空表,报表9.txt\n字段数=6\n"
                           "字段=会计年度,0,2\n字段=会计期间,1,2\n字段=行号,2,2\n字段=列号,3,2\n字段=类型,4,2\n字段=值,5,2\n"_s);
    EXPECT_TRUE(CBbDataType::ExportInterfaceData(db(), 2007, exchange).isEmpty());

    const QByteArray bytes = fileBytes(u"报表7.txt"_s);
    EXPECT_EQ(bytes.count("\r\n"), 400);  // two first-level sub-tables of 200 cells
    EXPECT_EQ(bytes.count('\n'), 400);
    const QStringList lines = FromGb18030(bytes).split(u"\r\n"_s);
    EXPECT_EQ(lines[0], u"2007\t1\t1\t1\t2\t项目"_s);
    EXPECT_EQ(lines[1], u"2007\t1\t1\t2\t1\t12.5"_s);
    EXPECT_EQ(lines[2], u"2007\t1\t1\t3\t2\t100"_s);
    EXPECT_EQ(lines[3], u"2007\t1\t1\t4\t1\t"_s);
    EXPECT_EQ(lines[199], u"2007\t1\t40\t5\t2\tO'Brien"_s);
    EXPECT_EQ(lines[206], u"2007\t3\t2\t2\t1\t3"_s);
    EXPECT_FALSE(FromGb18030(bytes).contains(u"1\\2"_s));
    EXPECT_EQ(fileBytes(u"报表9.txt"_s), QByteArray());

    // The description as the application writes it, with the reports' section.
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(target, 2007, exchange, u"[帐套]\n会计年度=2007\n"_s + description));
    EXPECT_EQ(targetRows(u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s),
              QStringList({u"1||资产负债表"_s, u"1|1|月"_s, u"1|3|月"_s, u"2||空表"_s}));
    EXPECT_EQ(targetRows(u"Select nNo,nRowNum,nColNum From bbInfo Order By nNo"_s),
              QStringList({u"1|40|5"_s, u"2|10|4"_s}));
    EXPECT_EQ(targetRows(u"Select sFlg,Count(*),Min(nValue),Max(nValue) From bbInfo3 Where nNo=1 Group By sFlg"_s),
              QStringList({u"0|5|400|400"_s, u"1|40|70|70"_s}));
    EXPECT_EQ(targetRows(u"Select Count(*) From bbInfo3 Where nNo=2"_s), QStringList({u"14"_s}));

    CVkbbData back;
    ASSERT_TRUE(back.LoadFromDb(1, u"1"_s, false, target));
    QStringList values;
    back.GetLayerArray(values, 3);
    ASSERT_EQ(values.size(), 200);
    EXPECT_EQ(values.mid(0, 3), QStringList({u"项目"_s, u"12.5"_s, u"100"_s}));
    EXPECT_EQ(values[199], u"O'Brien"_s);
    ASSERT_TRUE(back.LoadFromDb(1, u"3"_s, false, target));
    back.GetLayerArray(values, 3);
    EXPECT_EQ(values[6], u"3"_s);
}

// A report of 30 rows by 60 columns, as wide as the editor makes one, travels whole: every
// one of its 1,800 cells of each month comes back in its row and column, and nothing is named
// as left behind.
TEST_F(BbInterfaceTest, AReportSixtyColumnsWideComesBackCellForCell)
{
    constexpr int kColumns = 60, kRows = 30;
    CVkbbData report = Model(kColumns, kRows, {}, 0);
    report.sNa = u"宽表"_s;
    ASSERT_TRUE(report.SaveToDb(4, QString(), false, db()));
    for (const int month : {1, 2}) {
        CVkbbData values = report;
        for (int i = 0; i < values.arCell.size(); ++i)
            CVkbbData::SetCellLayer(values.arCell[i], u"%1-%2:%3"_s.arg(month).arg(i / kColumns + 1).arg(i % kColumns + 1), 3);
        ASSERT_TRUE(values.SaveToDb(4, QString::number(month), false, db()));
    }
    const QString description = CBbDataType::GetInterfaceDescription(db());
    ASSERT_EQ(CBbDataType::ExportInterfaceData(db(), 2007, exchange), QString());
    QStringList dropped;
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(target, 2007, exchange, description, nullptr, &dropped));
    EXPECT_EQ(dropped, QStringList());
    EXPECT_EQ(targetRows(u"Select nRowNum,nColNum From bbInfo"_s), QStringList({u"30|60"_s}));
    for (const int month : {1, 2}) {
        SCOPED_TRACE(month);
        CVkbbData back;
        ASSERT_TRUE(back.LoadFromDb(1, QString::number(month), false, target));
        ASSERT_EQ(back.nColNum, kColumns);
        QStringList values;
        back.GetLayerArray(values, 3);
        ASSERT_EQ(values.size(), kRows * kColumns);
        int wrong = 0;
        for (int i = 0; i < values.size(); ++i)
            if (values[i] != u"%1-%2:%3"_s.arg(month).arg(i / kColumns + 1).arg(i % kColumns + 1))
                ++wrong;
        EXPECT_EQ(wrong, 0) << "first cells of column 27: " << values[26].toStdString();
    }
}

// A report wider than the interface carries stops the export naming it and its size, before
// its file is written: no cell of it is lost on the way.
TEST_F(BbInterfaceTest, AReportWiderThanTheInterfaceStopsTheExportNamingIt)
{
    CVkbbData report = Model(CBbDataType::kInterfaceColumns + 1, 2, {}, 0);
    report.sNa = u"超宽表"_s;
    ASSERT_TRUE(report.SaveToDb(3, QString(), false, db()));
    ASSERT_TRUE(report.SaveToDb(3, u"1"_s, false, db()));
    EXPECT_EQ(CBbDataType::ExportInterfaceData(db(), 2007, exchange),
              u"报表“超宽表”有2行1000列，标准接口只能容纳999行999列，数据文件“报表3.txt”未写入！"_s);
    EXPECT_FALSE(QFileInfo::exists(QDir(exchange).filePath(u"报表3.txt"_s)));
}

// A month sub-table that cannot be read stops the export naming the report and the month:
// its file is not written, so a month left out cannot pass for one without values.
TEST_F(BbInterfaceTest, AMonthThatCannotBeReadStopsTheExportNamingIt)
{
    CVkbbData report = Model(2, 2, {}, 0);
    report.sNa = u"资产负债表"_s;
    ASSERT_TRUE(report.SaveToDb(7, QString(), false, db()));
    ASSERT_TRUE(report.SaveToDb(7, u"1"_s, false, db()));
    db().Execute(u"Drop Table bbInfo6"_s, dbFailOnError);
    EXPECT_EQ(CBbDataType::ExportInterfaceData(db(), 2007, exchange),
              u"报表“资产负债表”的表页“1”不能读出（数据文件中没有表“bbInfo6”！），数据文件“报表7.txt”未写入！"_s);
    EXPECT_FALSE(QFileInfo::exists(QDir(exchange).filePath(u"报表7.txt"_s)));
}

// Report names travel in the description escaped where its readers would cut or change them,
// and come back as they were; a report of 30 Chinese characters fills its column exactly.
TEST_F(BbInterfaceTest, ReportNamesComeBackAsTheyWere)
{
    const QStringList names = {u"a,b"_s, u"[节]"_s, u"a[b"_s, u"x=y"_s, u" 甲 乙"_s,
                               u"O'Brien \"报\""_s, u"100%"_s, u"字段=值,5"_s, QString(30, u'报')};
    for (int i = 0; i < names.size(); ++i) {
        CVkbbData report = Model(2, 2, {}, 0);
        report.sNa = names[i];
        ASSERT_TRUE(report.SaveToDb(i + 1, QString(), false, db()));
    }
    const QString description = CBbDataType::GetInterfaceDescription(db());
    EXPECT_TRUE(description.contains(u"\n报表名=a%2Cb,报表1.txt\n报表名=%5B节%5D,报表2.txt\n报表名=a%5Bb,报表3.txt\n"_s))
        << description.toStdString();
    EXPECT_TRUE(CBbDataType::ExportInterfaceData(db(), 2007, exchange).isEmpty());
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(target, 2007, exchange, u"[帐套]\n会计年度=2007\n"_s + description));
    EXPECT_EQ(targetRows(u"Select sNa From bbInfo7 Where sSubNo='' Order By nNo"_s), names);
    EXPECT_EQ(targetRows(u"Select sNa From bbInfo Order By nNo"_s), names);
}

// The lines give the grid and the months, empty cells included: a month whose cells are all
// empty arrives, and so do the report's last rows and columns though they hold nothing. Two
// lines of one cell (the months "01" and "1" both read as 1) leave the later one, named.
TEST_F(BbInterfaceTest, EmptyCellsCarryTheirMonthAndTheGridAndALaterLineOfACellReplacesIt)
{
    writeFile(u"r.txt"_s, u"2007\t1\t1\t1\t1\t5\r\n"
                          "2007\t1\t3\t4\t2\t\r\n"  // the grid's last cell, empty
                          "2007\t2\t1\t1\t2\t\r\n"  // a month of empty cells
                          "2007\t01\t1\t1\t1\t6\r\n"_s);
    QStringList dropped;
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(
        target, 2007, exchange,
        u"[报表]\n报表数=1\n报表名=表,r.txt\n字段数=6\n字段=会计年度,0,2\n字段=会计期间,1,2\n字段=行号,2,2\n"
        u"字段=列号,3,2\n字段=类型,4,2\n字段=值,5,2\n"_s,
        nullptr, &dropped));
    EXPECT_EQ(targetRows(u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s),
              QStringList({u"1||表"_s, u"1|1|月"_s, u"1|2|月"_s}));
    EXPECT_EQ(targetRows(u"Select nRowNum,nColNum From bbInfo"_s), QStringList{u"3|4"_s});
    EXPECT_EQ(targetRows(u"Select sSubNo,nx,ny,sValue From bbInfo6"_s), QStringList{u"1|1|1|6"_s});
    EXPECT_EQ(dropped, QStringList{u"报表“表”的数据文件“r.txt”中有1行未能完整导入：第4行与第1行是同一单元格（1月第1行第1列），"
                                   u"以后一行为准。"_s});
}

// The import's limits: each line that breaks one is skipped and named, and a description it
// cannot use imports nothing.
TEST_F(BbInterfaceTest, TheImportSkipsWhatBreaksItsLimits)
{
    writeFile(u"r.txt"_s, u"2007\t2\t1\t1\t1\t5\r\n"        // kept
                          "\r\n"                           // empty
                          "2007\t2\t1\t2\t1\r\n"           // a field short
                          "2006\t2\t1\t3\t1\t7\n"          // another year
                          "2007\t13\t1\t4\t1\t8\r"         // no such month
                          "2007\t0\t1\t4\t1\t8\n"
                          "2007\t2\t1000\t1\t1\t9\n"       // row past 999
                          "2007\t2\t1\t1000\t1\t9\n"       // column past 999
                          "2007\t2\t2\t1\t1\t\n"           // no value: an empty cell, nothing lost
                          "2007 \t 12x\t999\t60\t1\t中\n"_s);  // kept: year and month read from their start (中: GB18030 bytes that are no UTF-8)
    const QString fields = u"字段数=6\n字段=会计年度,0,2\n字段=会计期间,1,2\n字段=行号,2,2\n字段=列号,3,2\n字段=类型,4,2\n"
                           "字段=值,5,2\n"_s;
    QStringList dropped;
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(target, 2007, exchange,
                                                 u"[报表]\n报表数=1\n报表名= 月 报 ,r.txt\n"_s + fields, nullptr, &dropped));
    EXPECT_EQ(targetRows(u"Select nNo,sSubNo,nx,ny,sValue From bbInfo6 Order By sSubNo"_s),
              QStringList({u"1|12|60|999|中"_s, u"1|2|1|1|5"_s}));
    // The name another program wrote keeps its inner blank; only those around it go.
    EXPECT_EQ(targetRows(u"Select nNo,sSubNo,sNa From bbInfo7 Order By nNo,sSubNo"_s),
              QStringList({u"1||月 报"_s, u"1|12|月"_s, u"1|2|月"_s}));
    EXPECT_EQ(targetRows(u"Select nRowNum,nColNum From bbInfo"_s), QStringList({u"999|60"_s}));
    // Every line not taken is named with why, for the import's question.
    EXPECT_EQ(dropped, QStringList{u"报表“月 报”的数据文件“r.txt”中有6行未能完整导入：第3行有5个字段（应为6个）；"
                                   u"第4行的会计年度不是2007；第5行的会计期间不在1至12之间；第6行的会计期间不在1至12之间；"
                                   u"第7行的行号不在1至999之间；第8行的列号不在1至999之间。"_s});
    const QStringList imported = targetRows(u"Select nNo,sSubNo,nx,ny,sValue From bbInfo6"_s);

    // A report listed without its file, or with a file cut inside its last line, refuses the
    // import, reports read before it included (the year file being rebuilt is dropped).
    writeFile(u"cut.txt"_s, u"2007\t2\t1\t1\t1\t5\r\n2007\t2\t1"_s);
    const struct {
        const char* what;
        QString reports;
        QString message;
    } refused[] = {
        {"a missing file", u"报表数=2\n报表名=甲,r.txt\n报表名=缺,nosuch.txt\n"_s,
         u"格式文件中的数据文件“nosuch.txt”不存在，或不是接口文件夹中的文件！"_s},
        {"a cut file", u"报表数=2\n报表名=甲,r.txt\n报表名=断,cut.txt\n"_s,
         u"数据文件“cut.txt”第2行：行不完整，文件在行中结束（被截断）！"_s},
    };
    for (const auto& c : refused) {
        PromptScript prompts;
        EXPECT_FALSE(CBbDataType::ImportInterfaceData(target, 2007, exchange, u"[报表]\n"_s + c.reports + fields)) << c.what;
        EXPECT_EQ(prompts.messages(), QStringList{c.message}) << c.what;
        EXPECT_EQ(targetRows(u"Select nNo,sSubNo,nx,ny,sValue From bbInfo6"_s), imported) << c.what;
    }

    // Without 会计年度 lines of any year are taken; fields may stand in any order.
    writeFile(u"s.txt"_s, u"v1\t3\t1\t1\t1998\n"_s);
    ASSERT_TRUE(CBbDataType::ImportInterfaceData(
        target, 2007, exchange,
        u"[报表]\n报表数=1\n报表名=无年,s.txt\n字段数=5\n字段=值,0\n字段=会计期间,1\n字段=行号,2\n字段=列号,3\n字段=类型,4\n"_s));
    EXPECT_EQ(targetRows(u"Select sSubNo,sValue From bbInfo6 Where sValue='v1'"_s), QStringList({u"3|v1"_s}));

    // No section: nothing happens. A required field undeclared, or a field the section has
    // not (a misspelling), refuses the import naming the line; nothing is written either way.
    const int before = int(targetRows(u"Select nNo From bbInfo7"_s).size());
    const struct {
        QString description;
        QString message;  // "" imports nothing, without a word
    } unusable[] = {
        {u"[帐套]\n会计年度=2007\n"_s, QString()},
        {u"[报表]\n报表数=1\n报表名=甲,s.txt\n字段数=3\n字段=值,0\n"_s, u"格式文件第1行：[报表]段缺少字段“会计期间”！"_s},
        {u"[报表]\n报表数=1\n报表名=甲,s.txt\n字段数=5\n字段=值,0\n字段=会计期间,1\n字段=行号,2\n字段=列号,3\n字段=类别,4\n"_s,
         u"格式文件第9行：[报表]段的字段“类别”不是本段的字段（本段的字段有：会计年度、会计期间、行号、列号、类型、值）！"_s},
    };
    for (const auto& u : unusable) {
        PromptScript prompts;
        EXPECT_EQ(CBbDataType::ImportInterfaceData(target, 2007, exchange, u.description), u.message.isEmpty())
            << u.description.toStdString();
        EXPECT_EQ(prompts.messages(), u.message.isEmpty() ? QStringList() : QStringList{u.message});
        EXPECT_EQ(targetRows(u"Select nNo From bbInfo7"_s).size(), before) << u.description.toStdString();
    }
}

// A report brought into another account set's year through the interface, as the system menu
// does it, computes the fetch formulas typed into it there: the files carry no formulas and no
// variables, so it gets the report variables a new report gets, and #y, #z and #n read its
// month sub-table and its year file. A variable no report has still fails, as it would in any
// report.
TEST_F(BbInterfaceTest, AReportBroughtInThroughTheInterfaceComputesWithTheDefaultVariables)
{
    ASSERT_TRUE(save(header(u"03"_s, u"0001"_s), simpleLines(1234.56)));
    login(u"202"_s);
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, u"03"_s, u"0001"_s, db())) << message.toStdString();
    login(u"101"_s);
    CVkbbData report = Model(4, 2, {u"fj(1002,#y)"_s, u"fd(5101,#y,#z)"_s, u"#n"_s}, 1);
    report.sNa = u"收入月报"_s;
    ASSERT_TRUE(report.SaveToDb(7, QString(), false, db()));
    ASSERT_TRUE(report.SaveToDb(7, u"3"_s, false, db()));
    const QString out = folders.path(u"接口导出"_s);
    ASSERT_TRUE(QDir().mkpath(out));
    QString failure;
    ASSERT_TRUE(app.ExportStandard(out, &failure)) << failure.toStdString();

    // Another account set's year 2007, made as a new one is, takes the folder in.
    const QString other = folders.path(u"乙公司/2007.rwd"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    {
        JetDb made;
        made.Create(other);
        app.CreateSystemTables(made);
        app.InsertSystemDefaults(made, 2007);
    }
    db().Close();
    db().Open(other);
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        ASSERT_TRUE(app.ImportStandard(out)) << prompts.messages().join(u'|').toStdString();
    }
    ASSERT_TRUE(db().IsOpen());

    CVkbbData imported;
    ASSERT_TRUE(imported.LoadFromDb(1, u"3"_s, false, db()));
    EXPECT_EQ(imported.sNa, u"收入月报"_s);
    // The variables a new report gets (stored ones come back in the order of their names).
    CVkVarTab defaults;
    CBbDataType().GetTemplateVariables(defaults);
    const auto texts = [](const CVkVarTab& table) {
        QStringList out;
        for (const CVkVar& v : table.vars)
            out << u"%1=%2 (%3) %4"_s.arg(v.strName, v.strFormula).arg(v.nType).arg(v.strNote);
        out.sort();
        return out;
    };
    EXPECT_EQ(texts(imported.varTab), texts(defaults));
    EXPECT_EQ(imported.varTab.vars.size(), 25);

    // The accountant types the formulas into the imported report and calculates its March.
    const struct {
        QString formula;
        QString value;   // what the cell gets
        QString reason;  // why it fails; "" when it computes
    } cells[] = {
        {u"fj(1002,#y)"_s, u"1234.56"_s, {}},
        {u"fd(5101,#y,#z)"_s, u"1234.56"_s, {}},
        {u"#n"_s, u"2007.00"_s, {}},
        {u"fj(1002,#q)"_s, {}, u"变量名出错！"_s},
    };
    QStringList formulas;
    for (const auto& c : cells)
        formulas << c.formula;
    for (int i = 0; i < formulas.size(); ++i)
        CVkbbData::SetCellLayer(imported.arCell[i], formulas[i], 1);
    CBbCalcRun run(imported, CBbTableId::Stored(db().GetName(), 1, u"3"_s));
    run.Run();
    QStringList reasons;
    for (const CBbCalcFailure& f : run.m_failures)
        reasons << f.label + u": "_s + f.reason;
    for (int i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(formulas[i].toStdString());
        EXPECT_EQ(run.m_values.value(i), cells[i].value) << reasons.join(u'|').toStdString();
        const QString label = QChar(u'A' + i) + u"1"_s;
        EXPECT_EQ(reasons.contains(label + u": "_s + cells[i].reason), !cells[i].reason.isEmpty())
            << reasons.join(u'|').toStdString();
    }
    EXPECT_EQ(reasons.size(), 1) << reasons.join(u'|').toStdString();
}

} // namespace
