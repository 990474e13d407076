#include "ReportFixture.h"

#include "report/BbConsolidate.h"
#include "report/BbConsolidateDlg.h"

#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class BbConsolidateTest : public ReportTest {
protected:
    // Report 5 of 2 x 2 cells with sub-tables 1, 2, 3 and 3\01 holding `value` in A1.
    void saveSubTables(const QString& value)
    {
        CVkbbData report = Model(2, 2, {}, 0);
        report.sNa = u"汇总表"_s;
        ASSERT_TRUE(report.SaveToDb(5, QString(), false, db()));
        for (const QString& sub : {u"1"_s, u"2"_s, u"3"_s, u"3\\01"_s}) {
            CVkbbData table = report;
            CVkbbData::SetCellLayer(table.arCell[0], value, 3);
            ASSERT_TRUE(table.SaveToDb(5, sub, false, db()));
        }
    }
    QString ref(const QString& sub) { return yearFile() + u"\\5\\"_s + sub; }
};

// The source program: blocks, comments, keywords in any case of their values, defaults from
// the target, ranges, patterns, and each error with its line.
TEST_F(BbConsolidateTest, TheSourceProgramGivesItsReferencesOrItsError)
{
    saveSubTables(u"1"_s);
    CVkbbData target = Model(2, 2, {}, 3);
    CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表\\3\\01"_s);
    const QString folder = QFileInfo(yearFile()).absolutePath();
    // The target, 3\01, is never one of its sources: left out, and the operator told.
    const QString targetLeftOut = u"目标报表本身不参与汇总，已从源报表中去掉：\n\n"_s + ref(u"3\\01"_s);
    const struct {
        QString program;
        QStringList references;  // or
        QString error;
    } cases[] = {
        {CBbConsolidation::DefaultProgram(), {}, targetLeftOut},
        {u"/* 注释\n开始 */开始 母表号 5 子表号 1;2//行注释\n 结束"_s, {ref(u"1"_s), ref(u"2"_s)}, {}},
        {u"开始 年度 2005:2007 子表号 * 结束"_s, {ref(QString()), ref(u"1"_s), ref(u"2"_s), ref(u"3"_s)}, targetLeftOut},
        // "#xh" is 01 here, a sub-table report 5 does not hold: named all the same.
        {u"开始 文件 RWD 子表号 #xh;3\\#XH;3\\#XH 结束"_s, {ref(u"01"_s)}, targetLeftOut},
        // A sub-table named without a pattern is listed though it is not there, so that the run
        // asks about it; a pattern lists what it finds, a range of reports only those there.
        {u"开始 子表号 1 结束 开始 母表号 5 子表号 13 结束"_s, {ref(u"1"_s), ref(u"13"_s)}, {}},
        {u"开始 子表号 1? 结束"_s, {}, {}},
        {u"开始 母表号 4:5 子表号 2;13 结束"_s, {ref(u"2"_s), ref(u"13"_s)}, {}},
        {u"开始 母表号 4 子表号 2 结束"_s, {yearFile() + u"\\4\\2"_s}, {}},
        {u"开始 母表号 3:5 子表号 1 结束 开始 母表号 9:10 结束"_s, {ref(u"1"_s)}, {}},
        {u"开始\n开始"_s, {}, u"第2行错误：\n\n“开始”无“”配对！"_s},
        {u"\n\n结束"_s, {}, u"第3行错误：\n\n“结束”无“开始”配对！"_s},
        {u"x 开始"_s, {}, u"第1行错误：\n\n无先导词！"_s},
        {u"开始\n 年度 2007:2005\n结束"_s, {}, u"第2行错误：\n\n年度错误！"_s},
        {u"开始 年度 07 结束"_s, {}, u"第1行错误：\n\n年度错误！"_s},
        {u"开始\n\n\n 母表号 5:3 结束"_s, {}, u"第4行错误：\n\n母表号错误！"_s},
        {u"开始 账套位置 "_s + folder + u"/nosuch 结束"_s, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        PromptScript prompts;
        QStringList list;
        EXPECT_EQ(run.ParseProgram(true, c.program, list), c.error.isEmpty() || c.error == targetLeftOut);
        EXPECT_EQ(prompts.messages(), c.error.isEmpty() ? QStringList() : QStringList({c.error}));
        EXPECT_EQ(list, c.references);
    }
}

// The default program also finds the same year in the folders below the open year file's,
// with its extension in any case.
TEST_F(BbConsolidateTest, TheDefaultProgramWalksTheFoldersBelow)
{
    saveSubTables(u"1"_s);
    const QString below = QFileInfo(yearFile()).absolutePath() + u"/单位甲/二级"_s;
    ASSERT_TRUE(QDir().mkpath(below));
    ASSERT_TRUE(QFile::copy(yearFile(), below + u"/2007.RWD"_s));
    CVkbbData target = Model(2, 2, {}, 3);
    CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"3"_s), u"汇总表\\3"_s);
    QStringList list;
    PromptScript prompts;
    ASSERT_TRUE(run.ParseProgram(true, CBbConsolidation::DefaultProgram(), list));
    // The same sub-table of the open year file is the target itself.
    EXPECT_EQ(list, QStringList({below + u"/2007.RWD\\5\\3"_s}));
    EXPECT_EQ(prompts.messages().size(), 1);
}

// A program or typed list that names the target, by any path to its year file and in any
// case, leaves it out and says so; run twice, it gives the sources' sum both times.
TEST_F(BbConsolidateTest, TheTargetIsNeverItsOwnSource)
{
    saveSubTables(u"10"_s);
    const QString program = u"开始 子表号 ?;3\\?? 结束"_s;
    const QString twisted = QFileInfo(yearFile()).absolutePath() + u"/./"_s + QFileInfo(yearFile()).fileName() +
                            u"\\5\\3\\01"_s;
    CVkbbData target = Model(2, 2, {}, 3);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(target.LoadFromDb(5, u"3\\01"_s, false, db()));
        CBbConsolidation consolidation(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
        PromptScript prompts;
        QStringList list;
        ASSERT_TRUE(consolidation.ParseProgram(true, program, list));
        EXPECT_EQ(list, QStringList({ref(u"1"_s), ref(u"2"_s), ref(u"3"_s)}));
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].endsWith(ref(u"3\\01"_s)));
        // A typed list naming the target by another path is told too.
        EXPECT_EQ(consolidation.Consolidate(list + QStringList{twisted}), CBbConsolidation::Done);
        ASSERT_EQ(prompts.messages().size(), 2);
        EXPECT_TRUE(prompts.messages()[1].endsWith(twisted));
        EXPECT_EQ(consolidation.m_values[0], u"30"_s);
        for (int i = 0; i < consolidation.m_values.size(); ++i)
            CVkbbData::SetCellLayer(target.arCell[i], consolidation.m_values[i], 3);
        ASSERT_TRUE(target.SaveToDb(5, u"3\\01"_s, false, db()));
    }
}

// A typed list naming one sub-table in several spellings (another path to the year file, "/"
// for "\", the report number with a leading zero) adds it once and names the repeats; the
// program's own list, with each table once, gives the same sums.
TEST_F(BbConsolidateTest, OneSubTableNamedInSeveralSpellingsIsAddedOnce)
{
    saveSubTables(u"8062.41"_s);
    const QString folder = QFileInfo(yearFile()).absolutePath();
    const QString name = QFileInfo(yearFile()).fileName();
    const QStringList spellings = {ref(u"1"_s), folder + u"/./"_s + name + u"/5/1"_s,
                                   folder + u"/../"_s + QFileInfo(folder).fileName() + u'/' + name + u"\\05\\1"_s};
    const QStringList typed = CBbConsolidation::SplitSourceList(spellings.join(u"\r\n"_s) + u"\r\n"_s + ref(u"2"_s));
    ASSERT_EQ(typed.size(), 4);  // each spelled apart
    CVkbbData target = Model(2, 2, {}, 3);
    CBbConsolidation typedRun(target, CBbTableId::Stored(yearFile(), 5, u"3"_s), u"汇总表"_s);
    PromptScript prompts;
    EXPECT_EQ(typedRun.Consolidate(typed), CBbConsolidation::Done);
    EXPECT_EQ(typedRun.m_values[0], u"16124.82"_s);  // 2 x 8,062.41: sub-tables 1 and 2
    ASSERT_EQ(prompts.messages().size(), 1);
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(prompts.messages()[0].contains(spellings[i] + u"（即 "_s + spellings[0] + u'）'))
            << prompts.messages()[0].toStdString();

    CBbConsolidation programRun(target, CBbTableId::Stored(yearFile(), 5, u"3"_s), u"汇总表"_s);
    QStringList list;
    ASSERT_TRUE(programRun.ParseProgram(true, u"开始 子表号 1;2 结束"_s, list));
    EXPECT_EQ(programRun.Consolidate(list), CBbConsolidation::Done);
    EXPECT_EQ(programRun.m_values[0], typedRun.m_values[0]);
    EXPECT_EQ(prompts.messages().size(), 1);
}

// Values are added unrounded and written once: three sources of 1499 at a thousandth and no
// decimals give 4 (4.497), where rounding after each would give 3.
TEST_F(BbConsolidateTest, SourcesAreAddedUnroundedAndWrittenOnce)
{
    saveSubTables(u"1499"_s);
    CVkbbData target = Model(2, 2, {u"7"_s, u"合计"_s, u"5"_s}, 3);
    target.arNumFmt[2] = {-1, 0};  // a text cell keeps its text
    const QStringList sources = {ref(u"1"_s), ref(u"2"_s), ref(u"3"_s)};

    CBbConsolidation thousand(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
    thousand.m_nScale = 3;
    thousand.m_nDecimals = 0;
    EXPECT_EQ(thousand.Consolidate(sources), CBbConsolidation::Done);
    EXPECT_EQ(thousand.m_values, QStringList({u"4"_s, u"合计"_s, u"5"_s, QString()}));

    // Without clearing, the target's number is added to.
    CBbConsolidation keep(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
    keep.m_bClear = false;
    EXPECT_EQ(keep.Consolidate({ref(u"1"_s)}), CBbConsolidation::Done);
    EXPECT_EQ(keep.m_values[0], u"1506"_s);

    // A source of another size answered No, a table from a file, an empty list: nothing changes.
    CVkbbData wide = Model(3, 2, {u"1"_s}, 0);
    wide.sNa = u"宽表"_s;
    ASSERT_TRUE(wide.SaveToDb(6, u"1"_s, false, db()));
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
        EXPECT_EQ(run.Consolidate({ref(u"1"_s), yearFile() + u"\\6\\1"_s}), CBbConsolidation::Stopped);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(u"\t2行\t3栏\n目标报表：汇总表\n\t2行\t2栏\n"_s));
        EXPECT_EQ(run.m_values, QStringList({u"7"_s, u"合计"_s, u"5"_s, QString()}));
    }
    for (const auto& [table, sourceList, message] :
         {std::tuple{CBbTableId::File(u"/tmp/表.QRX"_s), sources, u"目标表号有误！"_s},
          std::tuple{CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), QStringList(), u"无可汇总的报表！"_s}}) {
        PromptScript prompts;
        CBbConsolidation run(target, table, u"汇总表"_s);
        EXPECT_NE(run.Consolidate(sourceList), CBbConsolidation::Done);
        EXPECT_EQ(prompts.messages(), QStringList({message}));
    }
}

// A source that is not there, be it a year file, a report or a sub-table of a report that is,
// is asked about by name; answered Yes it is left out, and the end names every one left out.
// Answered No the consolidation stops with the target as it was.
TEST_F(BbConsolidateTest, AMissingSourceIsAskedAboutAndNamedAtTheEnd)
{
    saveSubTables(u"10"_s);
    const QString folder = QFileInfo(yearFile()).absolutePath();
    const QStringList missing = {ref(u"13"_s), ref(u"3\\09"_s), yearFile() + u"\\77\\1"_s,
                                 folder + u"/2006.rwd\\5\\1"_s};
    for (const QString& absent : missing) {
        SCOPED_TRACE(absent.toStdString());
        CVkbbData target = Model(2, 2, {u"7"_s}, 3);
        {
            PromptScript prompts;
            prompts.answer(IDYES);
            CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
            EXPECT_EQ(run.Consolidate({ref(u"1"_s), absent, ref(u"2"_s)}), CBbConsolidation::Done);
            EXPECT_EQ(prompts.messages(),
                      QStringList({absent + u"\n无法打开此报表！继续吗？"_s,
                                   u"以下 1 个报表无法打开，未参与汇总：\n\n"_s + absent}));
            EXPECT_EQ(run.m_values[0], u"20"_s);
        }
        PromptScript prompts;
        prompts.answer(IDNO);
        CBbConsolidation stopped(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
        EXPECT_EQ(stopped.Consolidate({ref(u"1"_s), absent}), CBbConsolidation::Stopped);
        EXPECT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(stopped.m_values[0], u"7"_s);
    }
}

// A program naming a sub-table that is not there: the run asks about it by name (No the
// default) and names it at the end, as for a typed list; its figures are not in the sums.
TEST_F(BbConsolidateTest, AProgramsMissingSubTableIsAskedAboutAndNamed)
{
    saveSubTables(u"10"_s);
    CVkbbData target = Model(2, 2, {}, 3);
    CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"3\\01"_s), u"汇总表"_s);
    QStringList list;
    ASSERT_TRUE(run.ParseProgram(true, u"开始 子表号 1 结束\n开始 子表号 13 结束"_s, list));
    PromptScript prompts;
    prompts.answer(IDYES);
    EXPECT_EQ(run.Consolidate(list), CBbConsolidation::Done);
    EXPECT_EQ(prompts.messages(), QStringList({ref(u"13"_s) + u"\n无法打开此报表！继续吗？"_s,
                                               u"以下 1 个报表无法打开，未参与汇总：\n\n"_s + ref(u"13"_s)}));
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().at(0).style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
    EXPECT_EQ(run.m_values[0], u"10"_s);
}

// The settings travel before the program only when one differs from its default.
TEST_F(BbConsolidateTest, SettingsArePrefixedOnlyWhenNotTheDefaults)
{
    CVkbbData target = Model(1, 1, {}, 3);
    CBbConsolidation run(target, CBbTableId::Stored(yearFile(), 5, u"1"_s), u"汇总表"_s);
    const QString program = u"开始 年度 2007 结束"_s;
    EXPECT_EQ(run.StoredText(program), program);
    EXPECT_EQ(run.StoredText(CBbConsolidation::DefaultProgram()), QString());
    EXPECT_EQ(run.StoredText(CBbConsolidation::DefaultProgram().replace(u"\r\n"_s, u"\n"_s)), QString());
    run.m_nScale = 3;
    run.m_nDecimals = 0;
    run.m_bClear = false;
    const QString stored = run.StoredText(program);
    EXPECT_EQ(stored, u"300\x1b"_s + program);
    target.sHzProg = stored;
    CBbConsolidation back(target, CBbTableId::Stored(yearFile(), 5, u"1"_s), u"汇总表"_s);
    EXPECT_EQ(std::tuple(back.m_nScale, back.m_nDecimals, back.m_bClear), std::tuple(3, 0, false));
}

// The dialog: the program generates the source list, 汇总 adds it with the chosen settings and
// stores the changed program; Cancel asks before keeping a changed program and drops the values.
TEST_F(BbConsolidateTest, TheDialogGeneratesAddsAndStoresTheProgram)
{
    saveSubTables(u"12345"_s);
    CVkbbData target = Model(2, 2, {}, 3);
    const CBbTableId table = CBbTableId::Stored(yearFile(), 5, u"3\\01"_s);
    const QString program = u"开始 子表号 1;2 结束"_s;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CBbConsolidateDlg&>(d);
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1137)->text(), u"汇总表\\3\\01"_s);
        auto* edit = dlg.GetDlgItemAs<QPlainTextEdit>(1135);
        EXPECT_EQ(edit->toPlainText(), CBbConsolidation::DefaultProgram().replace(u"\r\n"_s, u"\n"_s));
        EXPECT_FALSE(dlg.GetDlgItem(1094)->isEnabled());
        EXPECT_TRUE(dlg.GetDlgItemAs<QCheckBox>(1067)->isChecked());
        EXPECT_EQ(dlg.GetDlgItemAs<QSpinBox>(1071)->value(), 2);
        edit->setPlainText(program);
        dlg.SendCommand(1093);
        EXPECT_EQ(edit->toPlainText(), ref(u"1"_s) + u"\n"_s + ref(u"2"_s) + u"\n"_s);
        EXPECT_TRUE(dlg.GetDlgItem(1094)->isEnabled());
        dlg.GetDlgItemAs<QSpinBox>(1069)->setValue(3);
        EXPECT_EQ(dlg.GetDlgItemAs<QLineEdit>(1045)->text(), u"一千倍"_s);
        dlg.GetDlgItemAs<QSpinBox>(1071)->setValue(0);
        dlg.SendCommand(IDOK);
    });
    CBbConsolidateDlg dlg(target, table, u"汇总表\\3\\01"_s);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetValueArray(), QStringList({u"25"_s, QString(), QString(), QString()}));  // 24.69
    EXPECT_TRUE(dlg.IsProgramChanged());
    EXPECT_EQ(dlg.GetStoredProgram(), u"301\x1b"_s + program);

    // Cancel with a changed program: asked, answered No, nothing kept.
    PromptScript prompts;
    prompts.answer(IDNO);
    VkModalScript cancel;
    cancel.then([](CVkDlg& d) {
        d.GetDlgItemAs<QPlainTextEdit>(1135)->setPlainText(u"开始 结束"_s);
        d.SendCommand(IDCANCEL);
    });
    CBbConsolidateDlg second(target, table, u"汇总表"_s);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList({u"汇总程序被改变，认可吗？"_s}));
    EXPECT_FALSE(second.IsProgramChanged());
}

} // namespace
