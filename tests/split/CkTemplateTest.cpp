// Entry-template lines on split subjects expanded to voucher lines and split lines.
#include "SplitStoreFixture.h"

#include "formula/CaculateChild.h"
#include "split/CkPm.h"
#include "voucher/ZwAutCer.h"

using namespace Qt::StringLiterals;

namespace {

// 1002 with 1002-01 (plain), 1002-02 (split by unit), 1002-03 (another use); unit 0005 besides
// 0001 and 0003. Reviewed ledger lines on the three children; reviewed own split lines of
// 1002-02 name 0001 and 0003, an unreviewed one and a reported-in one name 0005.
class CkTemplateTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        // The base rows go in first; the cases on 1803 and 1001 rest on them, since nothing below
        // inserts those subjects.
        SplitStoreTest::fill(db);
        const struct {
            const char* code;
            const char* op;
            const char* dw;
        } subjects[] = {{"1002", "0", ""}, {"1002-01", "0", ""}, {"1002-02", "A", "1"}, {"1002-03", "1", ""}};
        for (const auto& s : subjects)
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,'子目',1,?,'0','','',1,0,'','',?)"_s,
                       {QString::fromLatin1(s.code), QString::fromLatin1(s.op), QString::fromLatin1(s.dw)}, dbFailOnError);
        addUnit(db, u"0005"_s, u"丙"_s);
        // 1002-03 gets a ledger line too, so with choice 1 it still counts as a subject in use,
        // although no case expects a voucher line for it.
        for (const char* code : {"1002-01", "1002-02", "1002-03"})
            db.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO) Values('20070115','0001',1,'',?,1,5,0,'4','01','101')"_s,
                       {QString::fromLatin1(code)}, dbFailOnError);
        // 0003 comes first and twice, yet the cases expect one split line for each unit, in code
        // order. 0005 has only an unreviewed line and a reported-in one: choice 0 still lists it,
        // choice 1 leaves it out.
        const struct {
            const char* dw;
            const char* mk;
            const char* jc;
        } lines[] = {{"0003", "4", "0"}, {"0001", "4", "0"}, {"0003", "4", "0"}, {"0005", "0", "0"}, {"0005", "4", "1"}};
        for (const auto& l : lines) {
            Line line;
            line.kno = u"1002-02"_s;
            line.dw = QString::fromLatin1(l.dw);
            line.mk = QString::fromLatin1(l.mk);
            line.jc = QString::fromLatin1(l.jc);
            line.my = 1;
            addLine(db, line);
        }
    }

    struct Result {
        int count = 0;
        QStringList lines;
        QStringList splitLines;
        QStringList index;
        QString firstPattern;
    };
    Result expand(const CCkPatterns& given, int choice)
    {
        CZwAutCer line;
        line.direction = -1;
        line.choice = choice;
        line.FML = u"ye(KNO)"_s;
        line.KNO = u"ignored"_s;
        CZwAutCerArray lines;
        // The seeded line shows that expansion appends: it must still be first, its KNO untouched,
        // when the call returns. Taking it off leaves only the added lines for r.lines.
        lines.Add(line);
        CZwAutCerArray splitLines;
        CCkExpandIndex index;
        // The call may write into the patterns, so it gets a copy and the case's own stay intact
        // for the later comparison.
        CCkPatterns patterns = given;
        CCaculateChild evaluator;
        Result r;
        r.count = CCkPm::ExpandTemplateLine(lines, splitLines, index, patterns, line, evaluator, db());
        EXPECT_EQ(lines.takeFirst().KNO, u"ignored"_s);
        for (const CZwAutCer& l : lines) {
            r.lines << l.KNO;
            EXPECT_EQ(l.StoredF(), line.StoredF());
            EXPECT_EQ(l.FML, line.FML);
        }
        for (const CZwAutCer& l : splitLines) {
            r.splitLines << l.KNO;
            EXPECT_EQ(l.StoredF(), line.StoredF());
        }
        // Each pair belongs to one added voucher line: where its split lines begin in splitLines
        // and how many there are. 1001 with none before 1803 with three gives 0+0 and 0+3.
        for (const auto& [first, count] : index)
            r.index << u"%1+%2"_s.arg(first).arg(count);
        r.firstPattern = patterns[0];
        return r;
    }
};

TEST_F(CkTemplateTest, ExpandTemplateLine)
{
    const struct {
        const char* name;
        // Subject, first project, second project, unit. A project pattern takes in the codes below
        // it: 101 selects 10101 and 10102. The 9 has no effect on 1002-02, which is split by unit
        // only.
        CCkPatterns patterns;
        int choice;
        // Subjects selected, not lines added: 1002 with choice 0 gives 4, itself and its three
        // children, though only two become lines. Choice 1 gives 3, the children with ledger
        // lines.
        int count;
        QStringList lines;
        // Empty parts keep their backslash, so a code split by unit only has three in a row before
        // the unit.
        QStringList splitLines;
        QStringList index;
    } cases[] = {
        {"all sub-subjects", {u"1002"_s, u""_s, u""_s, u""_s}, 0, 4,
         {u"1002-01"_s, u"1002-02"_s}, {u"1002-02\\\\\\0001"_s, u"1002-02\\\\\\0003"_s, u"1002-02\\\\\\0005"_s},
         {u"0+0"_s, u"0+3"_s}},
        {"all sub-subjects, some units", {u"1002"_s, u"9"_s, u""_s, u"0003;0005"_s}, 0, 4,
         {u"1002-01"_s, u"1002-02"_s}, {u"1002-02\\\\\\0003"_s, u"1002-02\\\\\\0005"_s}, {u"0+0"_s, u"0+2"_s}},
        {"sub-subjects in use", {u"1002"_s, u""_s, u""_s, u""_s}, 1, 3,
         {u"1002-01"_s, u"1002-02"_s}, {u"1002-02\\\\\\0001"_s, u"1002-02\\\\\\0003"_s}, {u"0+0"_s, u"0+2"_s}},
        {"in use, one unit", {u"1002-02"_s, u""_s, u""_s, u"0001"_s}, 1, 1,
         {u"1002-02"_s}, {u"1002-02\\\\\\0001"_s}, {u"0+1"_s}},
        {"a parent project pattern", {u"1803"_s, u"101"_s, u""_s, u""_s}, 0, 1, {u"1803"_s},
         {u"1803\\10101\\20101\\"_s, u"1803\\10101\\20102\\"_s, u"1803\\10102\\20101\\"_s, u"1803\\10102\\20102\\"_s},
         {u"0+4"_s}},
        {"a project pattern selecting nothing", {u"1803"_s, u"103"_s, u""_s, u""_s}, 0, 1, {u"1803"_s}, {}, {u"0+0"_s}},
        {"no split lines in use", {u"1803;1001"_s, u""_s, u""_s, u""_s}, 1, 0, {}, {}, {}},
        {"two subjects", {u"1803;1001"_s, u""_s, u"20102"_s, u""_s}, 0, 2, {u"1001"_s, u"1803"_s},
         {u"1803\\10101\\20102\\"_s, u"1803\\10102\\20102\\"_s, u"1803\\102\\20102\\"_s}, {u"0+0"_s, u"0+3"_s}},
        {"blank", {u"  "_s, u""_s, u""_s, u""_s}, 0, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const Result r = expand(c.patterns, c.choice);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.splitLines, c.splitLines) << c.name;
        EXPECT_EQ(r.index, c.index) << c.name;
        // The first pattern ends up as the code of the last line added, 1803 for "1803;1001"; when
        // no line is added it stays as given.
        EXPECT_EQ(r.firstPattern, c.lines.isEmpty() ? c.patterns[0] : c.lines.last()) << c.name;
    }
}

} // namespace
