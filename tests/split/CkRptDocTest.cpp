// The project and unit detail table on the split fixture: conditions, columns, header blocks,
// limit texts, nested rows, suppression, scopes, reload, page sums and agreement with the
// balance sums by unit.
#include "SplitStoreFixture.h"

#include "docview/FormChildFrm.h"
#include "docview/FormTemplate.h"
#include "platform/Prompt.h"
#include "split/CkPm.h"
#include "split/CkRptDlg.h"
#include "split/CkRptDoc.h"
#include "docview/VkDocTemplate.h"
#include "ui/VkDlg.h"

#include <QComboBox>
#include <QStatusBar>
#include "docview/CellTextSupport.h"
#include "ui/PrintTestSupport.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class CkRptDocTest : public SplitStoreTest {
protected:
    void SetUp() override
    {
        SplitStoreTest::SetUp();
        JetTransaction tx(db());
        // Month 03 is the report month; the line of month 04 lies after it.
        addLines(db(), {{"20070115", "0001", "10101", "0001", 1, 100, 2, "4", "0", "1801"},
                        {"20070215", "0002", "10102", "0003", 1, 50, 0, "4", "0", "1801"},
                        {"20070315", "0003", "10101", "", 1, 30, 0, "4", "0", "1801"},
                        {"20070315", "0004", "102", "0001", 1, 40, 0, "4", "0", "1801"},
                        {"20070316", "0005", "102", "0001", -1, 40, 0, "4", "0", "1801"},
                        {"20070317", "0000", "10102", "0003", 1, 70, 0, "4", "1", "1801"},
                        {"20070318", "0006", "10101", "0001", 1, 5, 0, "0", "0", "1801"},
                        {"20070415", "0007", "10101", "0001", 1, 1000, 0, "4", "0", "1801"}});
        Line line;
        line.kno = u"1803"_s;
        line.kno0 = u"10101"_s;
        line.kno1 = u"20101"_s;
        line.f = -1;
        line.my = 20;
        line.tt = u"03"_s;
        addLine(db(), line);
        tx.commit();
    }

    // Subject 1806, split by units alone, with a line of `amount` for unit 0001 in month 03.
    void addUnitSubject(double amount)
    {
        db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1806','科目1806',1,'a','0','','',1,0,'','','1')"_s,
                     dbFailOnError);
        Line line;
        line.kno = u"1806"_s;
        line.dw = u"0001"_s;
        line.my = amount;
        line.tt = u"03"_s;
        line.cer = u"0009"_s;
        addLine(db(), line);
    }

    // The table as the window opens it, the conditions set by `setup` in place of the dialog.
    std::unique_ptr<CCkRptDoc> open(const std::function<void(CCkRptDoc&)>& setup = {})
    {
        auto doc = std::make_unique<CCkRptDoc>();
        doc->m_nFlag = 261;
        doc->m_nModule = 1;
        doc->InitDocument();
        doc->sMonth = u"03"_s;
        doc->nProjectNo[0] = 1;
        doc->nProjectNo[1] = -1;  // a category set would keep only the lines that carry one
        doc->nRowElement[1] = 2;  // first project, then unit
        if (setup)
            setup(*doc);
        doc->BuildGrid();
        doc->m_bOpen = 1;
        doc->OnOpenFrame();
        doc->EvalAllRows();
        doc->FormatNumberColumns();
        return doc;
    }

    // Each row as "keys|name|shown key cells|number cells".
    static QStringList rows(const CCkRptDoc& doc)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            QStringList cells;
            for (int k = 0; k < 3; ++k)
                cells << doc.RowKey(r, k);
            for (int c = 0; c < doc.GetDataColumnCount(); ++c)
                cells << doc.GetCell(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    QStringList columnFormats(const CCkRptDoc& doc) const
    {
        QStringList out;
        for (const CFormFormula& f : doc.m_template.m_formulas)
            out << QString::number(f.nType) + u':' + f.sFormula;
        return out;
    }
    QString ownUnitName() { return app.GetYearFile().GetUnitName(); }
    // The 合计 the view prints under each subject's column "y(code)", by code.
    static QMap<QString, double> subjectTotals(CCkRptDoc& doc)
    {
        CCkRptView view(&doc);
        view.ResetView();
        view.resize(1200, 700);
        view.OnInitialUpdate();
        QList<double> sums(doc.GetDataColumnCount(), 0.0);
        for (int r = 0; r < doc.GetRowCount(); ++r)
            view.AddRowToSums(r, sums);
        QMap<QString, double> totals;
        for (int c = 0; c < doc.GetDataColumnCount(); ++c)
            if (const QString& formula = doc.GetDataColumn(c).formula; formula.startsWith(u"y("_s) && formula.endsWith(u')'))
                totals[formula.mid(2, formula.size() - 3)] = sums[c];
        return totals;
    }
};

TEST_F(CkRptDocTest, FirstOpeningProposesTheDefaultsAndStoresTwentyTexts)
{
    CCkRptDoc doc;
    doc.m_nFlag = 261;
    doc.InitDocument();
    EXPECT_EQ(doc.sMonth, u"%1"_s.arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')));
    EXPECT_EQ(std::vector<int>(doc.nRowElement, doc.nRowElement + 3), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(std::vector<int>(doc.nProjectNo, doc.nProjectNo + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(std::vector<int>(doc.nLevel, doc.nLevel + 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(std::vector<int>(doc.bSuppress, doc.bSuppress + 4), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(doc.bOwnRecords, 1);
    EXPECT_EQ(doc.bReportedData, 0);
    EXPECT_EQ(doc.nMoneyUnit, 1);
    EXPECT_EQ(doc.bUnreviewed, 0);
    EXPECT_EQ(doc.m_nExtraCells, 3);
    ASSERT_EQ(doc.Conditions().size(), 20);

    // Changed conditions go into the texts and come back from them.
    doc.sMonth = u"11"_s;
    doc.sUnit = u"0003"_s;
    doc.nRowElement[2] = 3;
    doc.nMoneyUnit = 4;
    doc.bUnreviewed = 1;
    doc.WriteConditionTexts();
    CCkRptDoc again;
    again.Conditions() = doc.Conditions();
    again.ReadConditionTexts();
    EXPECT_EQ(again.sMonth, u"11"_s);
    EXPECT_EQ(again.sUnit, u"0003"_s);
    EXPECT_EQ(again.nRowElement[2], 3);
    EXPECT_EQ(again.nMoneyUnit, 4);
    EXPECT_EQ(again.bUnreviewed, 1);
}

TEST_F(CkRptDocTest, StoredConditionsOutOfRangeTakeTheirDefaults)
{
    const QString thisMonth = u"%1"_s.arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'));
    // The stored text at an index, and what the condition becomes ("now": the clock's month).
    struct {
        int index;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, "13", "now"}, {0, "00", "now"}, {0, "x", "now"}, {0, "1", "now"}, {0, "12", "12"},
        {5, "4", "0"},    {7, "9", "-1"},   {6, "3", "3"},   {8, "10", "0"},  {9, "-2", "1"},
        {8, "9", "9"},    {10, "6", "1"},   {11, "5", "5"},  {11, "-1", "-1"}, {18, "7", "1"},
    };
    for (const auto& c : cases) {
        CCkRptDoc doc;
        doc.InitDocument();  // the defaults
        QStringList texts = doc.Conditions();
        texts[c.index] = QString::fromLatin1(c.text);
        doc.Conditions() = texts;
        doc.ReadConditionTexts();
        const QString read = c.index == 0    ? doc.sMonth
                             : c.index <= 7  ? QString::number(doc.nRowElement[c.index - 5])
                             : c.index <= 9  ? QString::number(doc.nProjectNo[c.index - 8])
                             : c.index <= 11 ? QString::number(doc.nLevel[c.index - 10])
                                             : QString::number(doc.nMoneyUnit);
        const QString expected = qstrcmp(c.expected, "now") == 0 ? thisMonth : QString::fromLatin1(c.expected);
        EXPECT_EQ(read, expected) << c.index << " " << c.text;
    }
    // A list of another length is replaced whole.
    CCkRptDoc doc;
    doc.Conditions() = {u"05"_s, u"1801"_s};
    doc.InitDocument();
    EXPECT_EQ(doc.Conditions().size(), 20);
    EXPECT_TRUE(doc.sSubject.isEmpty());
}

TEST_F(CkRptDocTest, DefaultColumnsFollowTheRowElementsAndTheSplitSubjects)
{
    db().Execute(u"Update SUBT Set NA='材料/钢材' Where KNO='1802'"_s, dbFailOnError);
    auto doc = open([](CCkRptDoc& d) { d.nRowElement[1] = 3; });  // first project, subject
    EXPECT_EQ(columnFormats(*doc),
              (QStringList{u"40:第1项目/STRING/LEFT"_s, u"101:第1项目第1级/STRING/MID"_s,
                           u"102:第1项目第2级/STRING/MID"_s, u"31:会计\\科目/STRING/LEFT"_s,
                           u"130:名    称/STRING/LEFT"_s, u"100:科目1801/NUMBER/RIGHT/1/0/y(1801)"_s,
                           u"100:材料\\钢材/NUMBER/RIGHT/1/0/y(1802)"_s,
                           u"100:科目1803/NUMBER/RIGHT/1/0/y(1803)"_s}));
    EXPECT_EQ(doc->m_template.m_formulas[5].nFact, 1515);
    EXPECT_EQ(doc->m_template.m_formulas[5].nMore, 2);
    // The name column is always shown.
    EXPECT_EQ(doc->BindColumn(doc->m_template, 4), 1);
    EXPECT_EQ(doc->BindColumn(doc->m_template, 1), 2);

    // Stored formula columns of the template are kept in their order and no subject column is made.
    CFormTemplate stored(&db(), 261, 0);
    CFormFormula mine;
    mine.Set(100, 1212, 0, 0, u"年初/NUMBER/RIGHT/1/0/yc(1801,1)"_s);
    CFormFormula text;
    text.Set(121, 303, 0, 0, u"单\\位/STRING/MID"_s);
    stored.m_formulas = {text, mine};
    stored.SaveFormulas();
    CFormTemplate form(&db(), 261, 0);
    doc->nRowElement[0] = 2;
    doc->nRowElement[1] = -1;
    doc->GetDefaultColumns(form);
    QStringList formats;
    for (const CFormFormula& f : form.m_formulas)
        formats << QString::number(f.nType) + u':' + f.sFormula;
    EXPECT_EQ(formats, (QStringList{u"121:单\\位/STRING/MID"_s, u"130:名    称/STRING/LEFT"_s,
                                    u"100:年初/NUMBER/RIGHT/1/0/yc(1801,1)"_s}));

    // A year without split subjects has no number column.
    stored.m_formulas.clear();
    stored.SaveFormulas();
    db().Execute(u"Update SUBT Set OP='0'"_s, dbFailOnError);
    doc->GetDefaultColumns(form);
    EXPECT_EQ(form.m_formulas.size(), 2);
}

TEST_F(CkRptDocTest, LevelColumnsSideBySideGetTheSubjectBlockAndCircledDigits)
{
    struct {
        int elements[3];
        const char* blocks;  // every header block as "c1,r1,c2,r2:words"
    } cases[] = {
        // The hidden project code columns do not break the run of level columns.
        {{0, 1, -1}, "1,2,1,2:⑴ 2,2,2,2:⑵ 3,2,3,2:① 4,2,4,2:② 5,1,5,2:名    称 6,1,6,2:科目1801 "
                     "7,1,7,2:科目1802 8,1,8,2:科目1803 1,1,4,1:科目"},
        // A unit between the two projects: each column keeps its own header.
        {{0, 2, 1}, "1,1,1,2:第1项目第1级 2,1,2,2:第1项目第2级 3,1,3,2:单\\位 4,1,4,2:第2项目第1级 "
                    "5,1,5,2:第2项目第2级 6,1,6,2:名    称 7,1,7,2:科目1801 8,1,8,2:科目1802 9,1,9,2:科目1803"},
    };
    for (const auto& c : cases) {
        CCkRptDoc doc;
        doc.m_pDatabase = &db();
        for (int k = 0; k < 3; ++k)
            doc.nRowElement[k] = c.elements[k];
        CFormTemplate form;
        doc.GetDefaultTitle(form);
        doc.GetDefaultColumns(form);
        doc.MakeDefaultHeaderBlocks(form);
        QStringList blocks;
        for (const CFormTopWord& b : form.m_topWords)
            blocks << u"%1,%2,%3,%4:%5"_s.arg(b.nCol1).arg(b.nRow1).arg(b.nCol2).arg(b.nRow2).arg(b.sWords);
        EXPECT_EQ(blocks.join(u' '), QString::fromUtf8(c.blocks)) << c.elements[1];
    }
}

TEST_F(CkRptDocTest, DefaultTitleAndNotes)
{
    CCkRptDoc doc;
    CFormTemplate form;
    doc.GetDefaultTitle(form);
    EXPECT_EQ(form.sFna, u"项目、单位明细表"_s);
    EXPECT_EQ(form.nTopNum, 2);
    EXPECT_EQ(form.nOpen, 0);
    doc.GetDefaultNotes(form);
    QStringList notes;
    for (const CFormHeadNote& n : form.m_headNotes) {
        EXPECT_EQ(n.bIsUse, 1);
        EXPECT_EQ(n.bIsSystem, 0);
        notes << u"%1,%2,%3,%4=%5"_s.arg(n.bIsTail).arg(n.nRow).arg(n.nColPecent).arg(n.sNote, n.sWords);
    }
    EXPECT_EQ(notes, (QStringList{u"0,0,1,限制1=系统生成"_s, u"0,1,1,限制2=系统生成"_s, u"0,1,70,限制3=系统生成"_s,
                                  u"0,1,45,报告期=系统生成"_s, u"0,0,90,页码=第 #pp 页"_s, u"0,0,91,套打页码=#pp"_s,
                                  u"1,0,0,主管前导=会计主管："_s, u"1,0,10,主管名=系统生成"_s,
                                  u"1,0,80,制表员前导=制表："_s, u"1,0,88,操作员(制表)=系统生成"_s}));
}

TEST_F(CkRptDocTest, RowsNestProjectsAndUnitsWithKeysNamesAndFigures)
{
    auto doc = open();
    const QString own = ownUnitName();
    // Columns: level 1, level 2, unit, name, 1801, 1802, 1803. A project with children in the
    // list gets no unit rows; the line without a unit stands under the own unit 0000; 10101 has
    // no line of unit 0003 (suppressed); 102's lines cancel out, so its unit row and then 102
    // itself are removed.
    EXPECT_EQ(rows(*doc), (QStringList{
                              u"101|||01|||项目101|180||-20"_s,
                              u"10101||||01||  项目10101|130||-20"_s,
                              u"10101|0000||||0000|    "_s + own + u"|30||-20"_s,
                              u"10101|0001||||0001|    甲|100||"_s,
                              u"10102||||02||  项目10102|50||"_s,
                              u"10102|0003||||0003|    乙|50||"_s,
                          }));
    EXPECT_EQ(doc->GetRowCount(), doc->m_rowStates.size());

    // Without the unit's suppression the empty unit rows come back; 102 stays for its unit row.
    // The columns follow the conditions: one level column now.
    auto all = open([](CCkRptDoc& d) {
        d.bSuppress[2] = 0;
        d.nLevel[0] = 0;  // first level only: 101 has no children in the list
    });
    EXPECT_EQ(rows(*all), (QStringList{
                              u"101|||01||项目101|180||-20"_s,
                              u"101|0000|||0000|  "_s + own + u"|30||-20"_s,
                              u"101|0001|||0001|  甲|100||"_s,
                              u"101|0003|||0003|  乙|50||"_s,
                              u"102|||02||项目102|||"_s,
                              u"102|0000|||0000|  "_s + own + u"|||"_s,
                              u"102|0001|||0001|  甲|||"_s,
                              u"102|0003|||0003|  乙|||"_s,
                          }));
}

// The second project's category, set by default, holds only for lines whose subject has a
// second project: the lines of subjects split by one project category stay in the table, and
// a line of another second category is left out.
TEST_F(CkRptDocTest, TheSecondCategoryLeavesTheLinesWithoutASecondProject)
{
    const QStringList withoutIt = rows(*open());
    const struct {
        int category;
        QStringList expected;
    } cases[] = {
        {1, {u"101|||01|||项目101|180||"_s, u"10101||||01||  项目10101|130||"_s, u"10101|0000||||0000|    "_s
                                                                                        + ownUnitName() + u"|30||"_s,
             u"10101|0001||||0001|    甲|100||"_s, u"10102||||02||  项目10102|50||"_s,
             u"10102|0003||||0003|    乙|50||"_s}},
        {2, withoutIt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        auto doc = open([&](CCkRptDoc& d) { d.nProjectNo[1] = c.category; });
        EXPECT_EQ(rows(*doc), c.expected);
    }
}

TEST_F(CkRptDocTest, ScopesReviewAndMoneyUnitChangeTheFigures)
{
    struct {
        int own, reported, unreviewed, unit;
        const char* figure;  // 1801 of the row 10101 / 0001, then of 10102 / 0003
    } cases[] = {
        {1, 0, 0, 1, "100 50"},   {1, 1, 0, 1, "100 120"}, {0, 1, 0, 1, " 70"},
        {1, 0, 1, 1, "105 50"},   {1, 1, 1, 0, "105 120"}, {1, 1, 0, 2, "1 1"},
    };
    for (const auto& c : cases) {
        auto doc = open([&](CCkRptDoc& d) {
            d.bOwnRecords = c.own;
            d.bReportedData = c.reported;
            d.bUnreviewed = c.unreviewed;
            d.nMoneyUnit = c.unit;
            d.bSuppress[2] = 0;
        });
        QString a, b;
        for (int r = 0; r < doc->GetRowCount(); ++r) {
            const QString figure = doc->GetCell(r, 4);
            if (doc->RowKey(r, 0) == u"10101" && doc->RowKey(r, 1) == u"0001")
                a = figure;
            if (doc->RowKey(r, 0) == u"10102" && doc->RowKey(r, 1) == u"0003")
                b = figure;
        }
        EXPECT_EQ(a + u' ' + b, QString::fromLatin1(c.figure)) << c.own << c.reported << c.unreviewed << c.unit;
    }
}

TEST_F(CkRptDocTest, LimitTextsMoveDownWhenTheThirdIsEmpty)
{
    struct {
        const char* subject;
        const char* project[2];
        const char* unit;
        const char* limits;
    } cases[] = {
        {"1801", {"", ""}, "", "|账户：(1801)科目1801|"},
        {"1801", {"01", "0101"}, "0003", "账户：(1801)科目1801|科目：(01)项目101×(0101)项目20101|单位：(0003)乙"},
        {"", {"01", ""}, "0009", "|科目：(01)项目101|单位：(0009)"},
        {"", {"", ""}, "", "||"},
    };
    for (const auto& c : cases) {
        auto doc = open([&](CCkRptDoc& d) {
            d.nProjectNo[1] = 2;
            d.sSubject = QString::fromLatin1(c.subject);
            d.sProject[0] = QString::fromLatin1(c.project[0]);
            d.sProject[1] = QString::fromLatin1(c.project[1]);
            d.sUnit = QString::fromLatin1(c.unit);
        });
        EXPECT_EQ(QStringList({doc->sLimit[0], doc->sLimit[1], doc->sLimit[2]}).join(u'|'),
                  QString::fromUtf8(c.limits));
        CCkRptView view(doc.get());
        EXPECT_EQ(view.GetHeadFieldText(u"限制2"_s), doc->sLimit[1]);
        EXPECT_EQ(view.GetHeadFieldText(u"报告期"_s), u"2007年 03月"_s);
    }
}

TEST_F(CkRptDocTest, TypedPatternsKeepOnlyTheirWildcards)
{
    PromptScript prompts;
    struct {
        const char* project;
        const char* unit;
        int rows;  // unit rows left (without suppression of projects)
    } cases[] = {
        {"0?01", "", 2},  // "?" is one character: 10101 with units 0000 and 0001
        {"", "000#", 0},  // "#" is no digit wildcard here
        {"", "00%", 0},   {"", "0'", 0}, {"0_01", "", 0}, {"", "*3", 1},
    };
    for (const auto& c : cases) {
        auto doc = open([&](CCkRptDoc& d) {
            d.sProject[0] = QString::fromLatin1(c.project);
            d.sUnit = QString::fromLatin1(c.unit);
        });
        int units = 0;
        for (int r = 0; r < doc->GetRowCount(); ++r)
            units += doc->RowKey(r, 1).isEmpty() ? 0 : 1;
        EXPECT_EQ(units, c.rows) << c.project << " " << c.unit;
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
}

TEST_F(CkRptDocTest, ReloadKeepsTheConditionsAndRebuildsTheRows)
{
    auto doc = open();
    CCkRptView view(doc.get());
    view.ResetView();
    view.resize(900, 600);
    view.OnInitialUpdate();
    const QStringList before = rows(*doc);
    Line line;
    line.kno0 = u"10102"_s;
    line.dw = u"0001"_s;
    line.my = 7;
    line.tt = u"02"_s;
    addLine(db(), line);
    CCmdUI* none = nullptr;
    ASSERT_TRUE(view.OnCmdMsg(ID_GRID_REFRESH, none));
    EXPECT_EQ(doc->sMonth, u"03"_s);
    EXPECT_EQ(doc->nRowElement[1], 2);
    const QStringList after = rows(*doc);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(after.contains(u"10102|0001||||0001|    甲|7||"_s)) << after.join(u'\n').toStdString();
    EXPECT_EQ(view.GetTextRowCount(), doc->GetRowCount());
}

TEST_F(CkRptDocTest, PrintedSumsCountEachFigureOnce)
{
    auto doc = open();
    CCkRptView view(doc.get());
    view.ResetView();
    view.resize(1200, 700);
    view.OnInitialUpdate();
    // 180 once, not with the 130 and 50 and the 30, 100 and 50 beneath it.
    QList<double> sums(doc->GetDataColumnCount(), 0.0);
    for (int r = 0; r < doc->GetRowCount(); ++r)
        view.AddRowToSums(r, sums);
    EXPECT_EQ(sums[4], 180.0);
    EXPECT_EQ(sums[6], -20.0);

    TempDir out;
    const QString pdf = out.file(u"table.pdf"_s);
    PdfPrintHost host(pdf, 150);
    view.OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    QString sumLine;
    for (const QString& line : PdfPageLines(pdf, 1))
        if (line.contains(u"累"_s) || line.contains(u"合"_s))
            sumLine = line;
    const QStringList words = sumLine.simplified().split(u' ');
    EXPECT_TRUE(words.contains(u"180"_s)) << sumLine.toStdString();
    EXPECT_TRUE(words.contains(u"-20"_s)) << sumLine.toStdString();
    EXPECT_FALSE(words.contains(u"540"_s)) << sumLine.toStdString();
}

TEST_F(CkRptDocTest, UnitTotalsEqualTheBalanceSumsByUnit)
{
    // Rows by unit only: each unit's closing balance of 1801 at the end of month 03.
    auto doc = open([](CCkRptDoc& d) {
        d.nRowElement[0] = 2;
        d.nRowElement[1] = -1;
        d.bSuppress[2] = 0;
    });
    QStringList codes{u"0001"_s, u"0003"_s, QString()};
    QStringList names = codes;
    CZwBalanceSums sums;
    int quantities = 0;
    CCkPm::LoadBalanceSums(0, 0, 0, u"1801"_s, {}, QString(), u"20070301"_s, u"20070331"_s, db(), 2, 0, quantities,
                           codes, names, sums);
    ASSERT_EQ(codes.size(), 3);
    QHash<QString, QString> table;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        table[doc->RowKey(r, 0)] = doc->GetCell(r, 2);  // unit, name, then 1801
    EXPECT_EQ(table.value(u"0001"_s), CkFormatMoney(sums[4][0], 1));
    EXPECT_EQ(table.value(u"0003"_s), CkFormatMoney(sums[4][1], 1));
    // The own unit's row holds the lines without a unit: the total less the named units.
    EXPECT_EQ(table.value(u"0000"_s), CkFormatMoney(sums[4][2] - sums[4][0] - sums[4][1], 1));
    EXPECT_EQ(table.value(u"0000"_s), u"30"_s);
    EXPECT_NE(table.value(u"0001"_s), QString());
}

TEST_F(CkRptDocTest, OpeningAsksForTheConditionsAndTheReloadDoesNot)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkDocTemplate* table = nullptr;
    for (const auto& t : app.GetDocTemplates())
        if (auto* docTemplate = dynamic_cast<CVkDocTemplate*>(t.get()); docTemplate && docTemplate->m_nFlag == 261)
            table = docTemplate;
    ASSERT_TRUE(table);
    PromptScript prompts;
    VkModalScript modal;
    // Cancel closes the new table before anything is loaded.
    modal.cancel();
    EXPECT_EQ(table->OpenEntry(table->m_entries[0], true, true, false), nullptr);
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 960u);

    // OK: the month and the categories chosen in the dialog are the table's and its texts'.
    modal.then([](CVkDlg& d) {
        d.findChild<QComboBox*>(u"1030"_s)->setCurrentIndex(2);  // 03月
        d.findChild<QComboBox*>(u"1041"_s)->setCurrentIndex(2);  // category 1
        d.findChild<QComboBox*>(u"1054"_s)->setCurrentIndex(0);  // none
        d.SendCommand(IDOK);
    });
    auto* doc = dynamic_cast<CCkRptDoc*>(table->OpenEntry(table->m_entries[0], true, true, false));
    ASSERT_TRUE(doc);
    ASSERT_EQ(modal.shown().size(), 2u);
    EXPECT_EQ(doc->sMonth, u"03"_s);
    EXPECT_EQ(doc->nProjectNo[0], 1);
    EXPECT_EQ(doc->nProjectNo[1], -1);
    ASSERT_EQ(doc->Conditions().size(), 20);
    EXPECT_EQ(doc->Conditions()[0], u"03"_s);
    EXPECT_EQ(doc->Conditions()[8], u"1"_s);
    EXPECT_EQ(doc->Conditions()[9], u"-1"_s);
    const QStringList before = rows(*doc);
    EXPECT_EQ(before.value(0), u"101|||01||||项目101|180||-20"_s);
    // The window's status bar says what the conditions leave out.
    auto* frame = qobject_cast<CFormChildFrm*>(doc->GetFrame());
    ASSERT_TRUE(frame && frame->GetFrameStatusBar());
    EXPECT_EQ(frame->GetFrameStatusBar()->currentMessage(), u"未复核的凭证未列入本表：科目1801的1条（5.00）"_s);

    auto* view = dynamic_cast<CCkRptView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->OnCmdMsg(ID_GRID_REFRESH, nullptr));
    EXPECT_EQ(modal.shown().size(), 2u);  // no dialog again
    EXPECT_EQ(rows(*doc), before);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    doc->OnCloseDocument();
}

} // namespace

namespace {

// A subject split by units alone (1806): rows by unit show its figure whatever project
// categories stand in the conditions; under rows of projects, where none of its lines can
// stand, the table names it, and says that unreviewed vouchers are left out unless asked for.
// A subject split by units alone has its figures on the unit rows only, above the rows of
// projects: its total adds them, as the total of a project subject adds its outermost rows.
TEST_F(CkRptDocTest, TheTotalOfASubjectSplitByUnitsAloneAddsItsUnitRows)
{
    addUnitSubject(80);
    auto doc = open([](CCkRptDoc& d) {
        d.nRowElement[0] = 2;  // unit, then first project
        d.nRowElement[1] = 0;
    });
    const QMap<QString, double> totals = subjectTotals(*doc);
    ASSERT_TRUE(totals.contains(u"1806"_s));
    ASSERT_TRUE(totals.contains(u"1801"_s));
    EXPECT_EQ(totals[u"1806"_s], 80.0) << rows(*doc).join(u'\n').toStdString();
    // The same lines as in the table by projects (PrintedSumsCountEachFigureOnce).
    EXPECT_EQ(totals[u"1801"_s], 180.0) << rows(*doc).join(u'\n').toStdString();
}

TEST_F(CkRptDocTest, ASubjectSplitByUnitsAloneIsShownOrNamed)
{
    addUnitSubject(80);
    const QString leftOut = u"科目1806的记录不在表中任何一行之下，未列入本表"_s;
    const struct {
        const char* what;
        std::function<void(CCkRptDoc&)> setup;
        const char* unitRow;  // the row of unit 0001, "" when the rows are projects
        QStringList note;
    } cases[] = {
        {"rows by unit, both categories at their defaults",
         [](CCkRptDoc& d) {
             d.nProjectNo[1] = 2;
             d.nRowElement[0] = 2;
             d.nRowElement[1] = -1;
         },
         "0001|||0001|甲|100|||80", {u"未复核的凭证未列入本表：科目1801的1条（5.00）"_s}},
        {"rows by the two projects, unreviewed vouchers asked for",
         [](CCkRptDoc& d) {
             d.nProjectNo[1] = 2;
             d.nRowElement[1] = 1;
             d.bUnreviewed = 1;
         },
         "", {leftOut}},
        {"rows by project, then unit", [](CCkRptDoc&) {}, "", {u"未复核的凭证未列入本表：科目1801的1条（5.00）"_s, leftOut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open(c.setup);
        const QStringList shown = rows(*doc);
        if (*c.unitRow)
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.unitRow))) << shown.join(u'\n').toStdString();
        else
            EXPECT_TRUE(shown.filter(u"|80"_s).isEmpty()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(doc->m_strNote, c.note.join(u'；'));
    }
}

} // namespace

namespace {

// Lines of another project category than the table's never reach its rows: the note counts
// them with their subject, as it counts the unreviewed ones, whichever category is chosen.
TEST_F(CkRptDocTest, LinesOfAnotherCategoryAreCountedInTheNote)
{
    {
        JetTransaction tx(db());
        Line line;
        line.kno = u"1803"_s;
        line.kno0 = u"001"_s;  // category 0
        line.dw = u"0001"_s;
        line.my = 30;
        line.tt = u"03"_s;
        line.cer = u"0010"_s;
        addLine(db(), line);
        line.cer = u"0011"_s;
        line.mk = u"0"_s;  // unreviewed as well: counted once, as unreviewed
        addLine(db(), line);
        line.kno0 = u"10101"_s;  // and one of category 1, unreviewed
        line.cer = u"0012"_s;
        addLine(db(), line);
        tx.commit();
    }
    const struct {
        const char* what;
        std::function<void(CCkRptDoc&)> setup;
        QStringList note;
    } cases[] = {
        {"category 1, rows by project then unit", {},
         {u"未复核的凭证未列入本表：科目1801的1条（5.00）、科目1803的2条（60.00）"_s,
          u"科目1803的1条（30.00）记录属于第一项目的其他类别（不是类别1），未列入本表"_s}},
        {"category 1, unreviewed asked for", [](CCkRptDoc& d) { d.bUnreviewed = 1; },
         {u"科目1803的2条（60.00）记录属于第一项目的其他类别（不是类别1），未列入本表"_s}},
        {"category 1, rows by unit", [](CCkRptDoc& d) { d.nRowElement[0] = 2; d.nRowElement[1] = 0; },
         {u"未复核的凭证未列入本表：科目1801的1条（5.00）、科目1803的2条（60.00）"_s,
          u"科目1803的1条（30.00）记录属于第一项目的其他类别（不是类别1），未列入本表"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open(c.setup);
        EXPECT_EQ(doc->m_strNote, c.note.join(u'；'));
    }
    // Category 0 chosen: it is the other lines that are counted, subject by subject.
    auto doc = open([](CCkRptDoc& d) { d.nProjectNo[0] = 0; });
    // The unreviewed lines of both categories.
    EXPECT_TRUE(doc->m_strNote.startsWith(u"未复核的凭证未列入本表：科目1801的1条（5.00）、科目1803的2条（60.00）；"_s))
        << doc->m_strNote.toStdString();
    EXPECT_TRUE(doc->m_strNote.contains(
        u"科目1801的5条（180.00）、科目1803的1条（-20.00）记录属于第一项目的其他类别（不是类别0），未列入本表"_s))
        << doc->m_strNote.toStdString();
}

// With two categories chosen, in the other order than a subject is split by, that subject's
// lines are in no row: the note names them, each line once, with its figure, so that the
// table's 合计 and the note's figures make up every subject's split lines, as by hand.
TEST_F(CkRptDocTest, WithTwoCategoriesEveryLineIsInARowOrInTheNote)
{
    {
        JetTransaction tx(db());
        db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values('1807','科目1807',1,'a','0','','',1,0,'2','1','')"_s,
                     dbFailOnError);
        const struct {
            const char* kno;
            const char* kno0;
            const char* kno1;
            int f;
            double my;
            const char* tt;
            const char* mk;
        } lines[] = {
            {"1803", "10102", "20102", 1, 33, "02", "4"},   // split 1 x 2: another category first
            {"1807", "20101", "10101", 1, 100, "03", "4"},  // split 2 x 1: in the table
            {"1807", "20102", "10102", -1, 50, "02", "4"},
            {"1807", "20102", "10101", 1, 7, "03", "0"},    // unreviewed
        };
        int rn = 10;
        for (const auto& l : lines) {
            Line line;
            line.kno = QString::fromLatin1(l.kno);
            line.kno0 = QString::fromLatin1(l.kno0);
            line.kno1 = QString::fromLatin1(l.kno1);
            line.f = l.f;
            line.my = l.my;
            line.tt = QString::fromLatin1(l.tt);
            line.mk = QString::fromLatin1(l.mk);
            line.cer = u"%1"_s.arg(rn++, 4, 10, QLatin1Char('0'));
            addLine(db(), line);
        }
        tx.commit();
    }
    auto doc = open([](CCkRptDoc& d) {
        d.nProjectNo[0] = 2;  // 第一项目 the second category, 第二项目 the first
        d.nProjectNo[1] = 1;
        d.nRowElement[1] = 1;
    });
    // By hand, reviewed own lines up to March: 1801 100 + 50 + 30 + 40 - 40 = 180 (its project
    // is of category 1), 1803 -20 + 33 = 13, 1807 100 - 50 = 50.
    EXPECT_EQ(doc->m_strNote,
              u"未复核的凭证未列入本表：科目1801的1条（5.00）、科目1807的1条（7.00）；"
              "科目1801的5条（180.00）、科目1803的2条（13.00）记录属于第一项目的其他类别（不是类别2），未列入本表"_s);
    const QMap<QString, double> totals = subjectTotals(*doc);
    ASSERT_EQ(totals.keys(), (QStringList{u"1801"_s, u"1802"_s, u"1803"_s, u"1807"_s}));
    EXPECT_EQ(totals[u"1807"_s], 50.0) << rows(*doc).join(u'\n').toStdString();
    // The table's 合计 and the note's figure of each subject make up its lines.
    EXPECT_EQ(totals[u"1801"_s] + 180.0, 100 + 50 + 30 + 40 - 40.0);
    EXPECT_EQ(totals[u"1803"_s] + 13.0, -20 + 33.0);
    EXPECT_EQ(totals[u"1807"_s] + 0.0, 100 - 50.0);
}

} // namespace

namespace {

// The table's columns follow the subjects as they are when it is opened: a subject split after
// an earlier opening (whose layout is kept) gets its column, and its figures show.
TEST_F(CkRptDocTest, ASubjectSplitAfterAnOpeningGetsItsColumn)
{
    const auto byUnit = [](CCkRptDoc& d) {
        d.nRowElement[0] = 2;
        d.nRowElement[1] = -1;
    };
    const auto subjectColumns = [](const CCkRptDoc& doc) {
        QStringList codes;
        for (const CFormFormula& f : doc.m_template.m_formulas) {
            QString name, type, align, formula;
            int kind = 0, scale = 0, total = 0;
            f.ParseFormat(name, type, align, kind, formula, scale, total);
            if (formula.startsWith(u"y("_s))
                codes << formula;
        }
        return codes;
    };
    QStringList before;
    {
        auto first = open(byUnit);
        before = subjectColumns(*first);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(before.contains(u"y(1806)"_s));
    }
    addUnitSubject(44);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto again = open(byUnit);
        EXPECT_EQ(subjectColumns(*again), before + QStringList{u"y(1806)"_s});
        // Headed by its name, as the other subjects' columns are.
        const int position = again->GetDataColumnCount() - 1;
        ASSERT_EQ(again->GetDataColumn(position).formula, u"y(1806)"_s);
        bool headed = false;
        for (const CFormTopWord& block : again->m_template.m_topWords)
            headed = headed || (block.nCol1 == position + 1 && block.sWords == u"科目1806"_s);
        EXPECT_TRUE(headed);
        const QStringList shown = rows(*again);
        EXPECT_FALSE(shown.filter(u"0001|||0001|"_s).filter(u"|44"_s).isEmpty()) << shown.join(u'\n').toStdString();
    }
}

// A subject split one level deeper after an opening is headed by its three names, one a line:
// the head grows to hold them all, in the layout kept from the first opening, on the screen as
// in the template, at every later opening too.
TEST_F(CkRptDocTest, AHeadingOfThreeLevelsStandsWholeInTheHead)
{
    {
        auto first = open();
        EXPECT_EQ(first->m_template.nTopNum, 2);
    }
    for (const auto& [code, name, op] : {std::tuple{"1807", "应付账款", "0"},
                                         std::tuple{"1807-1", "供应商甲", "0"},
                                         std::tuple{"1807-1-1", "甲一分户", "a"}})
        db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values(?,?,1,?,'0','','',1,0,'','','1')"_s,
                     {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(op)}, dbFailOnError);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto doc = open();
        const CFormTopWord* heading = nullptr;
        for (const CFormTopWord& block : doc->m_template.m_topWords)
            if (block.sWords.contains(u"甲一分户"_s))
                heading = &block;
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->sWords, u"应付账款\\供应商甲\\甲一分户"_s);
        EXPECT_GE(heading->nRow2 - heading->nRow1 + 1, 3);
        CCkRptView view(doc.get());
        view.ResetView();
        view.resize(1200, 700);
        view.OnInitialUpdate();
        EXPECT_GE(view.GetFormHeadRowCount(), 3);
        // The key columns' blocks still fill the head between them: 科目 over the circled digits.
        for (const CFormTopWord& block : doc->m_template.m_topWords)
            EXPECT_TRUE(block.nRow2 == doc->m_template.nTopNum || block.sWords == u"科目"_s) << block.sWords.toStdString();
    }
}

// The key columns follow the rows asked for at every opening of a run, in either order: the
// unit's code column for rows by unit, the second project's level columns for rows by it, and
// no column of an element the rows do not use.
TEST_F(CkRptDocTest, TheKeyColumnsFollowTheRowsAtEveryOpening)
{
    const auto projects = [](CCkRptDoc& d) {
        d.nProjectNo[1] = 2;
        d.nRowElement[0] = 0;
        d.nRowElement[1] = 1;
    };
    const auto unitsThenProject = [](CCkRptDoc& d) {
        d.nProjectNo[1] = 2;
        d.nRowElement[0] = 2;
        d.nRowElement[1] = 0;
    };
    const auto hasLevelColumn = [](const CCkRptDoc& doc, int element) {
        for (int level = 0; level < 6; ++level)
            if (doc.GetDataColumnIndex(1 + 10 * element + level) >= 0)
                return true;
        return false;
    };
    for (const bool unitsFirst : {false, true}) {
        SCOPED_TRACE(unitsFirst ? "units first" : "projects first");
        for (int opening = 0; opening < 2; ++opening) {
            const bool byUnits = (opening == 0) == unitsFirst;
            auto doc = open(byUnits ? std::function<void(CCkRptDoc&)>(unitsThenProject) : projects);
            EXPECT_EQ(doc->GetDataColumnIndex(CKR_UNIT) >= 0, byUnits) << opening;
            EXPECT_EQ(hasLevelColumn(*doc, 1), !byUnits) << opening;
            // The rows' own codes show in their key column (the second project's first level).
            const int keyColumn = doc->GetDataColumnIndex(byUnits ? CKR_UNIT : 11);
            ASSERT_GE(keyColumn, 0);
            int coded = 0;
            for (int r = 0; r < doc->GetRowCount(); ++r)
                coded += !doc->GetCell(r, keyColumn).trimmed().isEmpty();
            EXPECT_GT(coded, 0) << rows(*doc).join(u'\n').toStdString();
        }
    }
}

} // namespace

namespace {

// What the table leaves out is said on paper too: the note's sentences print under the
// table, and no code or figure is cut in its cells, on the screen or on the page.
TEST_F(CkRptDocTest, TheNotePrintsUnderTheTableAndNoCodeIsCut)
{
    Line other;  // of category 0: left out of a table of category 1
    other.kno = u"1803"_s;
    other.kno0 = u"001"_s;
    other.dw = u"0001"_s;
    other.my = 30;
    other.tt = u"03"_s;
    other.cer = u"0010"_s;
    addLine(db(), other);
    auto doc = open();
    const QStringList sentences = doc->m_strNote.split(u'；');
    ASSERT_EQ(sentences.size(), 2) << doc->m_strNote.toStdString();
    CCkRptView view(doc.get());
    view.ResetView();
    view.resize(1000, 700);
    view.OnInitialUpdate();

    TempDir out;
    const QString pdf = out.file(u"note.pdf"_s);
    PdfPrintHost host(pdf, 150);
    view.OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    if (qEnvironmentVariableIsSet("ZQ_RENDER_PAGES"))
        RenderPdfPage(pdf, 1, RenderFolder() + u"/split-table-note"_s);
    EXPECT_GE(view.GetPrintedNoteLines().size(), sentences.size());
    // The page's text without its line breaks and blanks: wrapped sentences read whole.
    QString page = PdfPageText(pdf, 1);
    page.remove(QRegularExpression(u"\\s"_s));
    for (const QString& sentence : sentences)
        EXPECT_TRUE(page.contains(sentence)) << sentence.toStdString() << "\n" << page.toStdString();
    // Below the table: after the last row's name and the tail line.
    const QString lastName = doc->GetCell(doc->GetRowCount() - 1, doc->GetDataColumnIndex(CKR_NAME)).trimmed();
    EXPECT_LT(page.indexOf(lastName), page.indexOf(sentences.first()));
    EXPECT_LT(page.indexOf(u"制表："_s), page.indexOf(sentences.first()));

    // Every cell whole where the view puts it: the codes of the first columns too.
    int codes = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        for (int c = 0; c < doc->GetDataColumnCount(); ++c)
            codes += view.ShownCellText(r, c) == u"01"_s || view.ShownCellText(r, c) == u"02"_s;
    EXPECT_GT(codes, 0);
    EXPECT_EQ(CutCells(view, *doc, false), QStringList());
    EXPECT_EQ(CutCells(view, *doc, true), QStringList());
}

} // namespace

namespace {

// A table of many split subjects is wider than the paper: its columns narrow on the page, and
// the codes of the key columns still read from their first digit.
TEST_F(CkRptDocTest, CodesOfANarrowedPrintedTableReadFromTheirFirstDigit)
{
    for (int k = 0; k < 8; ++k)
        db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                     "Values(?,?,1,'a','0','','',1,0,'1','','1')"_s,
                     {u"19%1"_s.arg(k, 2, 10, QChar(u'0')), u"分项科目%1"_s.arg(k)}, dbFailOnError);
    auto doc = open();
    CCkRptView view(doc.get());
    view.ResetView();
    view.resize(1000, 700);
    view.OnInitialUpdate();
    TempDir out;
    PdfPrintHost host(out.file(u"wide.pdf"_s), 600);
    view.OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    EXPECT_EQ(CutCells(view, *doc, true), QStringList());
}

} // namespace
