// What Jet SQL means, checked on real rows: each case runs its statements on a fresh file
// with the ledger's tables, then compares every row of its query (columns joined by ",",
// rows by "|") with the expected text.
#include "support/JetFixture.h"

#include "platform/db/JetQueryWatch.h"

#include <QElapsedTimer>

namespace {

// One row of a table-driven test. The setup statements run in the order given, then the query runs
// once. The name becomes part of the gtest name, so it may hold only letters, digits and
// underscores and must be unique within its array. The texts are narrow literals read as UTF-8.
struct SqlCase {
    const char* name;
    std::vector<const char*> setup;
    const char* query;
    const char* expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of SqlCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SqlCase& c, std::ostream* os) { *os << c.name; }

// Adds a parameter to the common file fixture, so the table-driven cases here and the plain TEST_F
// cases below start from the same set-up.
class JetSql : public JetFileTest, public ::testing::WithParamInterface<SqlCase> {
protected:
    // Flattens a whole result into one string. Null and empty text both come out as nothing
    // between the separators, so a row of 0 and Null reads "0,". No rows at all gives "", the same
    // as one row with a single empty column; a case that must tell the two apart should select a
    // count as well.
    QString rows(const QString& sql)
    {
        QStringList out;
        // A newly opened recordset already stands on its first row, so the end is tested before
        // anything is read and an empty result skips the loop.
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList cols;
            for (int c = 0; c < rs.columnCount(); ++c)
                cols << rs.getText(c);
            out << cols.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(JetSql, GivesJetsAnswer)
{
    const SqlCase& c = GetParam();
    exec(c.setup);
    // Both sides are compared as std::string, so a mismatch prints as readable text, Chinese
    // included.
    EXPECT_EQ(rows(QString::fromUtf8(c.query)).toStdString(), std::string(c.expected));
}

// Builds the statement by joining adjacent literals, so every argument must itself be a string
// literal. The code comes first in the argument list although CER stands before KNO in the row.
// The amount is spliced in without quotes and so is a number, while the other three arguments
// become quoted texts.
#define P0ROW(kno, cer, tt, my) "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070105','" cer "',1,'x','" kno "',1," my ",0,'4','" tt "','101','0','0')"

// In the first case MY--5.00 has to mean MY minus -5. The rows -5 and -4 give 0 and 1 there, and
// -2 and -1 against -3.00, so both pass; the row -2 gives 1 in the last test and fails, hence 2.
// Were "--" to start a comment, the rest of the condition would be lost. In the second case the
// update closes forms 0 and 1 and leaves 2 open. In the third, a doubled quote inside a text
// stands for one quote.
const SqlCase kLexing[] = {
    {"MinusMinusIsNotAComment",
     {P0ROW("1001", "A001", "01", "-5"), P0ROW("1001", "A002", "01", "-4"), P0ROW("1001", "A003", "01", "-2")},
     "Select Count(*) From P0 Where Val(TT)>=1 And Val(TT)<=12 And MK='4' And MY--5.00>=-0.000001 And MY--3.00<=0.000001",
     "2"},
    {"BangEqualsIsNotEqual",
     {"Insert Into VkFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(1,0,'',1,0)",
      "Insert Into VkFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(1,1,'',1,0)",
      "Insert Into VkFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(1,2,'',1,0)",
      "Update VkFormList Set nOpen = 0 WHERE nFlag=1 AND nForm!=2"},
     "Select nForm From VkFormList Where nOpen=1", "2"},
    {"DoubleQuotedWordIsAText", {}, "Select \"KNO\", 'it''s'", "KNO,it's"},
};
// The lambda takes the test's suffix from the case's name instead of its index, so a failure names
// the rule that broke and adding a case renames no other.
INSTANTIATE_TEST_SUITE_P(Lexing, JetSql, ::testing::ValuesIn(kLexing), [](const auto& i) { return i.param.name; });

// Comparison with = ignores case and trailing blanks, while strcomp with 0 counts case: of A001
// and a002 only the second starts with 'a'. Four blanks stored in CER equal '' and have length 0.
// Grouping folds case too, so 'ab' and 'AB' make one group with count 2 and sum 1+2=3. In the
// Distinct case it does not matter which spelling survives, because In matches both rows either
// way.
const SqlCase kText[] = {
    {"FourBlanksAreEmpty",
     {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070101','    ',0,'上年结转','1001',1,5.00,0.0000,'4','01','101','0','0')"},
     "Select Count(*),Len(CER),Max(MRY) From P0 Where Cer=''", "1,0,上年结转"},
    {"StrcompWithBlanksFindsEmpty", {P0ROW("1001", "", "01", "1"), P0ROW("1001", "A001", "01", "1")},
     "Select Count(*) From P0 Where KNO='1001' And strcomp(CER,'    ',0)=0", "1"},
    {"StrcompBinaryCountsCase",
     {"Insert Into CerDir(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070301','A001','101','',0,'0','0','03','0')",
      "Insert Into CerDir(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070301','a002','101','',0,'0','0','03','0')"},
     "Select Count(*) From CerDir Where TT='03' And strcomp(Left(CER,1),'a',0)=0", "1"},
    {"ExpressionComparisonIgnoresCase", {"Insert Into CerCls(CNO,NA) Values('A','现金')"},
     "Select Count(*) From CerCls Where Trim(CNO)='a'", "1"},
    {"ColumnComparisonIgnoresCaseAndBlanks", {"Insert Into SUBT(KNO,NA,CLAS) Values('ab-1','x',1)"},
     "Select Count(*) From SUBT Where KNO='AB-1  '", "1"},
    {"PlusJoinsTexts", {"Insert Into CKDW(KNO,Na,Path) Values('07','x','')", "Update CKDW Set KNO='00'+KNO"},
     "Select KNO From CKDW", "0007"},
    {"OrderIgnoresCase",
     {"Insert Into SUBT(KNO,NA,CLAS) Values('b','',1)", "Insert Into SUBT(KNO,NA,CLAS) Values('A','',1)",
      "Insert Into SUBT(KNO,NA,CLAS) Values('a1','',1)"},
     "Select KNO From SUBT Order By KNO", "A|a1|b"},
    {"OrderOfAnExpressionIgnoresCase",
     {"Insert Into SUBT(KNO,NA,CLAS) Values('b','',1)", "Insert Into SUBT(KNO,NA,CLAS) Values('A','',1)"},
     "Select Trim(KNO) From SUBT Order By Trim(KNO) Desc", "b|A"},
    {"GroupIgnoresCase",
     {"Insert Into SUBT(KNO,NA,CLAS) Values('ab','',1)", "Insert Into SUBT(KNO,NA,CLAS) Values('AB','',2)"},
     "Select Count(*),Sum(CLAS) From SUBT Group By Rtrim(KNO)", "2,3"},
    {"DistinctIgnoresCase",
     {"Insert Into SUBT(KNO,NA,CLAS) Values('ab','',1)", "Insert Into SUBT(KNO,NA,CLAS) Values('AB','',2)"},
     "Select Count(*) From SUBT Where KNO In (Select Distinct Trim(KNO) From SUBT)", "2"},
    {"NumberStoredInTextColumnReadsAsJetWritesIt", {"Insert Into SUBT(KNO,NA,CLAS) Values(5.00,12.5,1)"},
     "Select KNO,NA From SUBT", "5,12.5"},
};
INSTANTIATE_TEST_SUITE_P(Text, JetSql, ::testing::ValuesIn(kText), [](const auto& i) { return i.param.name; });

// For cases where only the code matters: the name is always 'x' and CLAS always 1. As with P0ROW,
// the argument must be a string literal.
#define SUBTROW(kno) "Insert Into SUBT(KNO,NA,CLAS) Values('" kno "','x',1)"

// The dash in '1001-*' keeps 10011 out, so a code and its children count 3 there. A row that meets
// several Or branches counts once: 1001-01 fits three of them in the overlapping case. '?' needs
// exactly one character, so '2?' takes 21 but neither 2 nor 211. A Null code satisfies neither
// Like nor Not Like, which leaves 1 of 2 rows. In the class case A1 and B2 fit '[a-b]#', DX fits
// '[!a-c]?', and C3 fits neither.
const SqlCase kLike[] = {
    {"CodeAndChildren",
     {P0ROW("1001", "A001", "01", "1"), P0ROW("1001-01", "A001", "01", "1"), P0ROW("1001-02-01", "A001", "01", "1"),
      P0ROW("10011", "A001", "01", "1"), P0ROW("1002", "A001", "01", "1")},
     "Select Count(*) From P0 Where (KNO='1001' Or KNO Like '1001-*')", "3"},
    {"PatternsOfCodes",
     {P0ROW("1001", "A001", "01", "1"), P0ROW("1001-01", "A001", "01", "1"), P0ROW("1001-02-01", "A001", "01", "1"),
      P0ROW("10011", "A001", "01", "1"), P0ROW("1002", "A001", "01", "1")},
     "Select Count(*) From P0 Where (KNO='1001' Or KNO Like '1001-*' OR Rtrim(KNO) Like '10*' Or KNO Like '10*-*')", "5"},
    {"OverlappingCodesCountOnce",
     {P0ROW("1001", "A001", "01", "1"), P0ROW("1001-01", "A001", "01", "1"), P0ROW("1001-02-01", "A001", "01", "1"),
      P0ROW("a1-B", "A001", "01", "1"), P0ROW("1002", "A001", "01", "1")},
     "Select Count(*) From P0 Where (KNO='1001' Or KNO Like '1001-*' Or kno Like '1001-0*' Or RTrim(KNO)='1001-01 ' "
     "Or KNO Like 'A1-*' Or KNO='A1-b')",
     "4"},
    {"CodesOfTheSecondTableOfAJoin",
     {SUBTROW("1001"), SUBTROW("1001-01"), SUBTROW("1002"), P0ROW("1001-01", "A001", "01", "7"), P0ROW("1002", "A001", "01", "5")},
     "Select Count(*), Sum(p.MY) From SUBT s, P0 p Where s.KNO=p.KNO And (p.KNO='1001' Or p.KNO Like '1001-*')", "1,7"},
    {"QuestionMarkIsOneCharacter",
     {P0ROW("21", "A001", "01", "1"), P0ROW("21-1", "A001", "01", "1"), P0ROW("211", "A001", "01", "1"),
      P0ROW("2", "A001", "01", "1")},
     "Select KNO From P0 Where (RTrim(KNO) Like '2?' Or KNO Like '2?-*') Order By KNO", "21|21-1"},
    {"BackslashIsPlain",
     {"Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'1','','')",
      "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'1\\2','','')",
      "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'1\\2\\3','','')",
      "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'12','','')"},
     "Select sSubNo From bbinfo7 Where nNo=1 And sSubNo Like '1\\*' And sSubNo Not Like '1\\*\\*'", "1\\2"},
    {"PatternFromAColumn",
     {"Insert Into CerCls(CNO,NA) Values('ab','')", "Insert Into CerCls(CNO,NA) Values('C','')"},
     "Select CNO From CerCls Where 'AB0012' Like Trim(CNO)+'*'", "ab"},
    {"CorrelatedLike",
     {SUBTROW("1001"), SUBTROW("1001-01"), P0ROW("1001", "A001", "01", "1"), P0ROW("1001-01", "A001", "01", "2"),
      "Delete From P0 Where 0<(Select Count(*) From Subt Where Subt.KNO Like Rtrim(P0.KNO)+'-*')"},
     "Select KNO From P0", "1001-01"},
    {"WildcardsAroundIgnoreCase",
     {"Insert Into SUBT(KNO,NA,CLAS) Values('1','xAByz',1)", "Insert Into SUBT(KNO,NA,CLAS) Values('2','中文ab',1)",
      "Insert Into SUBT(KNO,NA,CLAS) Values('3','a b',1)"},
     "Select Count(*) From SUBT Where NA Like '*ab*'", "2"},
    {"NullNeverMatches", {SUBTROW("1001-01"), "Insert Into SUBT(NA,CLAS) Values('no code',2)"},
     "Select Count(*) From SUBT Where KNO Like '1001-*' Or Not (KNO Like '1001-*')", "1"},
    {"DigitAndClasses",
     {SUBTROW("A1"), SUBTROW("B2"), SUBTROW("C3"), SUBTROW("DX")},
     "Select KNO From SUBT Where KNO Like '[a-b]#' Or KNO Like '[!a-c]?' Order By KNO", "A1|B2|DX"},
    {"NoWildcardIsEquality", {SUBTROW("ab"), SUBTROW("abc")}, "Select KNO From SUBT Where KNO Like 'AB'", "ab"},
    {"NumbersMatchByTheirText", {SUBTROW("1001"), SUBTROW("10"), "Insert Into SUBT(KNO,NA,CLAS) Values('2','x',12)"},
     "Select KNO From SUBT Where Len(KNO) Like '4' Or CLAS Like '1?'", "1001|2"},
    {"PrefixThenMoreWildcards", {SUBTROW("1001-01"), SUBTROW("1001-011"), SUBTROW("1001-1")},
     "Select KNO From SUBT Where KNO Like '1001-0?' Order By KNO", "1001-01"},
};
INSTANTIATE_TEST_SUITE_P(Like, JetSql, ::testing::ValuesIn(kLike), [](const auto& i) { return i.param.name; });

// Str puts a blank before a positive number, so 2007+1 joined to '0101' gives ' 20080101'.
// Right(100+n,2) pads to two digits: 5, 10 and 47 become '05', '10' and '47' and sort as numbers
// do, whereas the plain text '5' would come last. Power binds tighter than the minus sign, so -2^2
// is -4, and & takes Null as empty. Division of two Long columns keeps its fraction: 7/2 is 3.5.
// Sum over no rows is Null, which is why the last case ends in a bare comma.
const SqlCase kNumbers[] = {
    {"StrKeepsItsLeadingBlank",
     {"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,1,'','20070101')",
      "Update SYSCSTAB Set CSVAL=str(val(left(trim(CSVAL),4))+1)+right(trim(CSVAL),4) Where Cs=4"},
     "Select '['+CsVal+']' From SysCsTab", "[ 20080101]"},
    {"RecodeKeepsTheTail",
     {SUBTROW("1001"), SUBTROW("1001-01"), SUBTROW("10011"),
      "Update SUBT Set KNO='1002'+Mid(KNO,5) Where KNO='1001' Or KNO Like '1001-*'"},
     "Select KNO From SUBT Order By KNO", "10011|1002|1002-01"},
    {"NumberIntoTextHasNoDecimals",
     {"Create Table bbInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))",
      "Insert Into bbInfotmp(nNo,nSubNo,nx,ny,sValue) Values(1,12,0,0,'v')",
      "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Select nNo,Left(nSubNo,15),nx,ny,sValue From bbInfotmp"},
     "Select sSubNo From bbInfo6", "12"},
    {"TextPlusFunctionOfNumber", {"Insert Into CKDW(KNO,Na,Path) Values('0003','甲','')"},
     "Select 5,'1\\'+Rtrim(Mid(Val(KNO),1,15)),NA,'' From CKDW", "5,1\\3,甲,"},
    {"OrderByRightOfASum",
     {"Create Table VkFormHeadNote(bIsTail Long,nRow Long,nColPecent Long)",
      "Insert Into VkFormHeadNote(bIsTail,nRow,nColPecent) Values(0,1,5)",
      "Insert Into VkFormHeadNote(bIsTail,nRow,nColPecent) Values(0,1,47)",
      "Insert Into VkFormHeadNote(bIsTail,nRow,nColPecent) Values(0,1,10)"},
     "Select nColPecent From VkFormHeadNote Order By \t\tbIsTail,nRow,Right(100+nColPecent,2)", "5|10|47"},
    {"PlusOnNumbersAdds",
     {"Insert Into bbInfo(nNo,sNa) Values(3,'a')", "Insert Into bbInfo(nNo,sNa) Values(7,'b')"},
     "Select 1+iif(Count(*)>0,max(nNo),0) From bbInfo", "8"},
    {"DivisionIsNeverIntegral",
     {"Create Table Wbr2(WNO Char(4),MY1 Long,MY2 Long)", "Insert Into Wbr2(WNO,MY1,MY2) Values('USD',2,7)"},
     "Select iif(My1=0,0,My2/My1) From Wbr2", "3.5"},
    {"VbaOperators", {}, "Select 7 Mod 3, 7\\2, 2^3, -2^2, 'a' & Null & 5", "1,3,8,-4,a5"},
    {"NullsAndGuards", {}, "Select iif(Count(*)>0,Sum(F*MY),0), Sum(F*MY) From P0 Where TT='13'", "0,"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, JetSql, ::testing::ValuesIn(kNumbers), [](const auto& i) { return i.param.name; });

// The operator argument is spliced in without quotes, so a case can pass NULL as well as a quoted
// text; a text has to bring its own quotes, as in "'102'".
#define CERROW(cer, opn) "Insert Into CerDir(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070301','" cer "','101'," opn ",0,'0','0','03','0')"

// A comparison written =NULL or <>NULL acts as Is Null or Is Not Null. In the first case only the
// row whose Opno was set to NULL is changed to '102'; the other keeps '101'. In the second, A002
// falls to <>'' and A003 to <>NULL. Under the usual rule, where comparing with Null is unknown,
// the second query would return nothing.
const SqlCase kNull[] = {
    {"EqualsNullMeansIsNull",
     {P0ROW("1001", "", "01", "1"), P0ROW("1001", "", "01", "2"), "Update P0 Set Opno=NULL Where MY=1",
      "Update P0 Set Opno='102' Where CER='' And (Opno='' Or Opno=NULL)"},
     "Select Count(*) From P0 Where Opno='102'", "1"},
    {"NotEqualsNullMeansIsNotNull", {CERROW("A001", "'102'"), CERROW("A002", "''"), CERROW("A003", "NULL")},
     "Select CER From CerDir Where OPN<>'' And OPN<>NULL", "A001"},
};
INSTANTIATE_TEST_SUITE_P(Null, JetSql, ::testing::ValuesIn(kNull), [](const auto& i) { return i.param.name; });

// The long expression in the voucher case cuts a code at the first dash after its fourth
// character. For 1001-01, Mid from 5 is '-01', the dash is at 1, and 4+1-1 keeps '1001'; 2202 has
// nothing after its fourth character and stays whole, so its 60 and 40 add up to 100. In the
// negated order both rows share sT, so -1 sorts before 0 and task 1 comes first. In the last case
// 'A' joins to 'a' and lies between 'a' and 'b' because case is ignored.
const SqlCase kShapes[] = {
    {"InsertSelectDistinct",
     {"Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'1',0,0,'a')",
      "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'1',0,1,'b')",
      "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'2',0,0,'c')",
      "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select distinct nNo,sSubNo,'月','' From bbInfo6"},
     "Select nNo,sSubNo,sNa From bbInfo7 Order By sSubNo", "1,1,月|1,2,月"},
    {"NotInSubquery",
     {"Insert Into Wbt(WNO,NA,HO) Values('01','美元','')",
      "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN) Values('1002','a',1,'2','01')",
      "Insert Into SUBT(KNO,NA,CLAS,FZ,FZN) Values('1003','b',1,'2','09')",
      "Update SUBT Set FZ='0',FZN='' Where FZ='2' And FZN Not In (Select WNO From Wbt)"},
     "Select KNO,FZ From SUBT Order By KNO", "1002,2|1003,0"},
    {"VoucherSummaryJoin",
     {"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(2000,1,'A001','03')",
      "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070301','A001',1,'x','1001-01',-1,100,0,'4','03','101','0','0')",
      "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070301','A001',2,'x','2202',1,60,0,'4','03','101','0','0')",
      "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20070301','A001',3,'x','2202',1,40,0,'4','03','101','0','0')"},
     "Select Trim(Left(KNO,4+Iif(Instr(MId(KNO,5),'-')>0,Instr(MId(KNO,5),'-')-1,Len(MId(KNO,5))))),F,Sum(MY) "
     "From P0,SysCsTab Where TT=CsVal And CER=CsNa And Cs=2000 "
     "Group By Trim(Left(KNO,4+Iif(Instr(MId(KNO,5),'-')>0,Instr(MId(KNO,5),'-')-1,Len(MId(KNO,5))))),F "
     "Order By Val(Mid(Trim(Left(KNO,4+Iif(Instr(MId(KNO,5),'-')>0,Instr(MId(KNO,5),'-')-1,Len(MId(KNO,5))))),1)),-F",
     "1001,-1,100|2202,1,100"},
    {"OrderByNegatedCode",
     {"Insert Into VkLog(nTask,sOp,sT,nTaskID,sNote) Values(1,'101','20070101120000',0,'a')",
      "Insert Into VkLog(nTask,sOp,sT,nTaskID,sNote) Values(1,'101','20070101120000',1,'b')"},
     "SELECT RTrim(sOp),RTrim(sT),RTrim(sNote),nTaskID From VkLog \t\tWhere nTask = 1 Order By sT,-1*nTaskID",
     "101,20070101120000,b,1|101,20070101120000,a,0"},
    {"CommaJoinWithAliases",
     {"Insert Into CerCls(CNO,NA) Values('A','甲')", "Insert Into Wbt(WNO,NA,HO) Values('A','乙','')"},
     "Select p1.CNO,trim(p2.NA) From CerCls p1,Wbt p2 Where p1.CNO=p2.WNO Order By p1.CNO", "A,乙"},
    {"InnerJoinAndBetween",
     {"Insert Into CerCls(CNO,NA) Values('A','甲')", "Insert Into Wbt(WNO,NA,HO) Values('a','乙','')"},
     "Select c.NA From CerCls AS c INNER JOIN Wbt AS w ON c.CNO=w.WNO Where c.CNO Between 'a' And 'b'", "甲"},
};
INSTANTIATE_TEST_SUITE_P(Shapes, JetSql, ::testing::ValuesIn(kShapes), [](const auto& i) { return i.param.name; });

// ---- result names and binding --------------------------------------------------------

TEST_F(JetFileTest, ComputedColumnsAreNamedExprByPlace)
{
    // Both texts end in blanks, so the reads below also depend on Rtrim having cut them.
    exec(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(4,1,'名  ','值   ')"));
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where Cs=4 And CsN=1"));
    // An unnamed result is called Expr plus 1000 plus its zero-based place, and named columns use
    // up places too: the third column is Expr1002, not Expr1000. Plain columns do not keep the
    // query's spelling; Cs comes back as CS.
    EXPECT_EQ(rs.columnNames(), QStringList({"CS", "CSN", "Expr1002", "Expr1003"}));
    // Looking a column up by name ignores case, for computed names and plain ones alike.
    EXPECT_EQ(rs.getText(rs.requireColumn(QStringLiteral("exPR1003"))), QStringLiteral("值"));
    EXPECT_EQ(rs.getLong(rs.requireColumn(QStringLiteral("cs"))), 4);

    // Fifteen results, with constants, an aggregate and grouped expressions mixed, to show that
    // the numbering runs by place alone: the first is Expr1000, F in second place keeps its own
    // name, and the last, at index 14, is Expr1014.
    rs = db.OpenRecordset(QStringLiteral(
        "Select 0,F,Sum(MY),'',Rtrim(TT),iif(Cer='','','0000'),'',Rtrim(KNO),Rtrim(KNO0),\t\tRtrim(KNO1),'','4','','0',Rtrim(bz) "
        "From PM Where Mk='4' And TT<='12'\t\tGroup By f,Rtrim(TT),iif(Cer='','','0000'),Rtrim(KNO),Rtrim(KNO0),Rtrim(KNO1),Rtrim(bz)"));
    EXPECT_EQ(rs.columnNames().first(), QStringLiteral("Expr1000"));
    EXPECT_EQ(rs.columnNames()[1], QStringLiteral("F"));
    EXPECT_EQ(rs.columnNames().last(), QStringLiteral("Expr1014"));
}

// The query's only column has a name of its own, so no Expr1000 exists. The lookup has to raise
// rather than hand back an index that a later read would use.
TEST_F(JetFileTest, BindingANameTheQueryLacksRaises)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("SELECT nForm FROM VkFormList WHERE nFlag=1 AND nOpen = 1"));
    try {
        rs.requireColumn(QStringLiteral("Expr1000"));
        // FAIL records the failure and returns from the test; it is not a JetError, so the handler
        // below does not swallow it.
        FAIL() << "bound a missing column";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::MissingObject);
    }
}

// One row holds every kind of value under test, and the getters are then called with types that
// differ from the stored ones.
TEST_F(JetFileTest, ValuesConvertAsJetConvertsThem)
{
    // No code is '9999', but an aggregate without Group By still yields one row, with Max as Null.
    // That gives a Null to read in column 0 next to the constants.
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Max(Len(RTrim(KNO))), 2.5, 3.5, '12', 'x', ' 7 ', 5.0 From SUBT Where KNO='9999'"));
    ASSERT_FALSE(rs.isEOF());
    EXPECT_TRUE(rs.isNull(0));
    // A Null reads as 0 or as an empty text without raising; only isNull tells it from a real zero
    // or empty value.
    EXPECT_EQ(rs.getLong(0), 0);
    EXPECT_EQ(rs.getText(0), QString());
    EXPECT_EQ(rs.getLong(1), 2);  // halves to even
    EXPECT_EQ(rs.getLong(2), 4);
    // A text that is a number converts, while one that is not raises instead of giving 0.
    EXPECT_EQ(rs.getDouble(3), 12.0);
    EXPECT_THROW(rs.getDouble(4), JetError);
    // Trailing blanks are cut from a text on reading, leading ones are kept.
    EXPECT_EQ(rs.getText(5), QStringLiteral(" 7"));
    EXPECT_EQ(rs.getText(6), QStringLiteral("5"));
}

// ---- statements the layer refuses -----------------------------------------------------

TEST_F(JetFileTest, RefusedStatementsChangeNothingAndCarryTheirText)
{
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    // Each entry breaks one rule: a second statement after a semicolon, an unescaped quote, a
    // block comment, a date literal, a function that is not accepted, fewer values than columns,
    // and Sum over a star.
    const char* refused[] = {
        "Update CerCls Set NA=NA+'y'; Delete From CerCls",
        "Insert Into CerCls(CNO,NA) Values('A','it's')",
        "Delete From CerCls /* all */",
        "Select * From CerCls Where T=#2007-01-01#",
        "Update CerCls Set NA=Format(NA)",
        "Insert Into CerCls(CNO,NA) Values('A')",
        "Select Sum(*) From CerCls",
    };
    for (const char* sql : refused) {
        // This local hides the fixture's text() within the loop; the call after the loop reaches
        // the method again.
        const QString text = QString::fromUtf8(sql);
        try {
            db.Execute(text, dbFailOnError);
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Syntax) << sql;
            // The error carries the statement exactly as the caller wrote it, not a translated
            // form.
            EXPECT_EQ(e.jetSql(), text);
        }
    }
    // Proves that the first half of a refused pair did not run either: its update would have made
    // the name 'xy', and either delete would have left no row.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) & '/' & Max(NA) From CerCls")), QStringLiteral("1/x"));
}

// A missing table and a missing field share one class, so a caller can test for both at once.
TEST_F(JetFileTest, MissingTablesAndFieldsRaiseTheirClass)
{
    for (const char* sql : {"Select Count(*) From NoSuchTable", "Select NoSuchField From SUBT"}) {
        try {
            db.OpenRecordset(QString::fromUtf8(sql));
            ADD_FAILURE() << sql;
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::MissingObject) << sql;
        }
    }
}

TEST_F(JetFileTest, ParametersBindValuesAsGiven)
{
    // Bound values need no quoting, so "it's" goes in with a single quote, where the same text
    // spliced into a statement is refused as a syntax error.
    db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS) Values(?,?,?)"),
               {QStringLiteral("1001  "), QStringLiteral("it's"), std::int64_t(3)}, dbFailOnError);
    // The stored code was bound with two trailing blanks and is still found without them. The '|'
    // joined to the name would show up any blanks left at its end.
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select NA+'|', CLAS From SUBT Where KNO=?"), {QStringLiteral("1001")});
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.getText(0), QStringLiteral("it's|"));
    EXPECT_EQ(rs.getLong(1), 3);
    // A placeholder without a value raises; it is not taken as Null.
    EXPECT_THROW(db.OpenRecordset(QStringLiteral("Select NA From SUBT Where KNO=?")), JetError);

    // "+" between values whose types only the run knows: texts join, anything else adds.
    const QString plus = QStringLiteral("Select ?+?");
    // Two texts join to '0007' even though both look like numbers. One number is enough to make it
    // an addition, so 3 and '4' give 7. An empty variant stands for Null and makes the result
    // Null, and 'x' beside a number raises because it cannot be converted.
    EXPECT_EQ(db.OpenRecordset(plus, {QStringLiteral("00"), QStringLiteral("07")}).getText(0), QStringLiteral("0007"));
    EXPECT_EQ(db.OpenRecordset(plus, {std::int64_t(3), QStringLiteral("4")}).getText(0), QStringLiteral("7"));
    EXPECT_TRUE(db.OpenRecordset(plus, {std::monostate(), QStringLiteral("4")}).isNull(0));
    EXPECT_THROW(db.OpenRecordset(plus, {std::int64_t(3), QStringLiteral("x")}), JetError);
}

// ---- widths and execute options -------------------------------------------------------

TEST_F(JetFileTest, TooLongTextIsSkippedWithoutFailOnErrorAndRaisedWithIt)
{
    const QString insert = QStringLiteral(
        "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values('1001-01-01-01-01-01-01-01-01','x',9,'0','0','','0',0,0,'','','')");
    // Without dbFailOnError the refused row is dropped quietly; the count of 0 is the only sign of
    // it, so a caller that ignores the result learns nothing.
    EXPECT_EQ(db.Execute(insert, dbDenyWrite), 0);
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From SUBT")), QStringLiteral("0"));
    try {
        db.Execute(insert, dbFailOnError);
        FAIL() << "width not checked";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Constraint);
    }
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From SUBT")), QStringLiteral("0"));
    // Widths count characters: 30 Chinese characters fit a CHAR(30).
    EXPECT_EQ(db.Execute(QStringLiteral("Insert Into SUBT(KNO,NA) Values('1','%1')").arg(QString(30, QChar(0x4F1A))), dbFailOnError), 1);
}

TEST_F(JetFileTest, UpdateWithoutFailOnErrorSkipsOnlyRefusedRows)
{
    // The second code has 22 characters and fits its column. With five more it would have 27 and
    // does not, while the first grows only to 6.
    exec({SUBTROW("1"), SUBTROW("1234567890123456789012")});
    EXPECT_EQ(db.Execute(QStringLiteral("Update SUBT Set KNO=KNO+'-0001'"), 0), 1);
    EXPECT_EQ(column(QStringLiteral("Select KNO From SUBT Order By KNO")),
              QStringList({"1-0001", "1234567890123456789012"}));
    // Here the first row alone would still fit, as '1-0001-0001'. The second row's refusal must
    // undo it, which the next line checks.
    EXPECT_THROW(db.Execute(QStringLiteral("Update SUBT Set KNO=KNO+'-0001'"), dbFailOnError), JetError);
    EXPECT_EQ(text(QStringLiteral("Select Min(KNO) From SUBT")), QStringLiteral("1-0001"));  // the whole statement undone
}

TEST_F(JetFileTest, ExecuteCountsTheRowsItChanged)
{
    exec({SUBTROW("1001"), SUBTROW("1001-01"), SUBTROW("1002")});
    // The pattern has no dash, so it takes 1001 and 1001-01 but not 1002. GetRecordsAffected then
    // repeats the count that Execute returned.
    EXPECT_EQ(db.Execute(QStringLiteral("Update SUBT Set CLAS=2 Where KNO Like '1001*'")), 2);
    EXPECT_EQ(db.GetRecordsAffected(), 2);
    EXPECT_EQ(db.Execute(QStringLiteral("Delete From SUBT Where KNO='nothing'")), 0);
    // Execute takes only statements that change something; a Select has to go through
    // OpenRecordset.
    EXPECT_THROW(db.Execute(QStringLiteral("Select * From SUBT")), JetError);
}

} // namespace

namespace {

// Builds the very long statements used below; zero times gives an empty text.
QString Repeat(const char* part, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += QString::fromUtf8(part);
    return out;
}

} // namespace

// Statements nested or chained beyond what the layer parses safely are refused as too
// complex, before anything recurses that deep (the engine behind refuses far less deep ones
// with its own error); moderately nested ones still run.
TEST_F(JetFileTest, TooDeeplyNestedStatementsAreRefusedAsTooComplex)
{
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    // Every way a statement can grow here gets its own entry: brackets, chains of +, Or and &,
    // runs of Not and of minus signs, nested calls, nested Selects, and brackets around a table
    // name. The chains look flat on the page but are refused just as the nested ones are.
    const QString refused[] = {
        QStringLiteral("Select ") + Repeat("(", 5000) + u'1' + Repeat(")", 5000) + QStringLiteral(" From CerCls"),
        QStringLiteral("Select 1") + Repeat("+1", 4999) + QStringLiteral(" From CerCls"),
        QStringLiteral("Select Count(*) From CerCls Where ") + Repeat("Not ", 5000) + QStringLiteral("CNO='A'"),
        QStringLiteral("Select ") + Repeat("-", 5000) + QStringLiteral("1 From CerCls"),
        QStringLiteral("Select NA From CerCls Where CNO='A'") + Repeat(" Or CNO='B'", 5000),
        QStringLiteral("Select ") + Repeat("Abs(", 3000) + u'1' + Repeat(")", 3000) + QStringLiteral(" From CerCls"),
        QStringLiteral("Select ") + Repeat("(Select ", 1000) + u'1' + Repeat(")", 1000) + QStringLiteral(" From CerCls"),
        QStringLiteral("Select Count(*) From ") + Repeat("(", 2000) + QStringLiteral("CerCls") + Repeat(")", 2000),
        QStringLiteral("Update CerCls Set NA=NA") + Repeat("&'y'", 5000),
    };
    for (const QString& sql : refused) {
        try {
            // Execute raises on a Select, so each statement goes to the call that takes its kind;
            // otherwise it could be refused for the wrong reason.
            if (sql.startsWith(u"Update"))
                db.Execute(sql, dbFailOnError);
            else
                db.OpenRecordset(sql);
            // The statements run to thousands of characters, so only the first 60 are printed.
            ADD_FAILURE() << "accepted: " << sql.left(60).toStdString();
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Syntax) << sql.left(60).toStdString();
            // Other refusals share the Syntax class, so only the message shows that depth was the
            // cause.
            EXPECT_TRUE(e.message().contains(QStringLiteral("too complex"))) << e.message().toStdString();
        }
    }
    // The other side of the limit: 60 levels must still run, so a limit set too low fails here.
    EXPECT_EQ(text(QStringLiteral("Select ") + Repeat("(", 60) + u'7' + Repeat(")", 60) + QStringLiteral(" From CerCls")),
              QStringLiteral("7"));
    // 1 plus 59 more ones is 60, so a term lost from the chain would show in the answer.
    EXPECT_EQ(text(QStringLiteral("Select 1") + Repeat("+1", 59) + QStringLiteral(" From CerCls")), QStringLiteral("60"));
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls Where CNO='A'") + Repeat(" Or CNO='B'", 60)),
              QStringLiteral("1"));
    // An even number of Nots cancels out, so the single row still matches; with an odd number the
    // count would be 0.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls Where ") + Repeat("Not ", 20) + QStringLiteral("CNO='A'")),
              QStringLiteral("1"));
}

// A chain of SELECTs joined by Union is translated member by member: each member once, so the
// SQL grows by the same length for every member added, and a long chain runs at once.
TEST_F(JetFileTest, AUnionChainTranslatesInLinearSizeAndRunsAtOnce)
{
    // Groups all the inserts under one commit.
    JetTransaction transaction(db);
    // Codes are padded to three digits, 000 to 199. The chain below formats its members the same
    // way, so member i finds exactly row i.
    for (int i = 0; i < 200; ++i)
        exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS) Values('%1','x',1)").arg(i, 3, 10, QLatin1Char('0')));
    exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS) Values('007','y',1)"));
    transaction.commit();
    // The padding also keeps every member's text equally long, without which the length sums below
    // would not come out even. The one Order By at the end sorts the whole union.
    const auto chain = [](int members) {
        QStringList selects;
        for (int i = 0; i < members; ++i)
            selects << QStringLiteral("Select KNO From SUBT Where KNO='%1'").arg(i, 3, 10, QLatin1Char('0'));
        return selects.join(QStringLiteral(" Union ")) + QStringLiteral(" Order By KNO");
    };
    // Three sizes are needed: the first two give the length per member, and the third checks that
    // the same figure still holds further on.
    const qsizetype length10 = db.Translate(chain(10)).size();
    const qsizetype length100 = db.Translate(chain(100)).size();
    const qsizetype length200 = db.Translate(chain(200)).size();
    // Every member adds the same length: 90 of them between 10 and 100, 100 more up to 200.
    ASSERT_EQ((length100 - length10) % 90, 0);
    const qsizetype perMember = (length100 - length10) / 90;
    EXPECT_LT(perMember, 200);
    // If a member were translated more than once as the chain grows, the second hundred would add
    // more than the first rate predicts.
    EXPECT_EQ(length200 - length100, 100 * perMember);

    QElapsedTimer clock;
    clock.start();
    const QStringList codes = column(chain(200));
    // Room for a loaded machine: it only tells a run from one that grows past all bounds.
    EXPECT_LT(clock.elapsed(), 30000);
    ASSERT_EQ(codes.size(), 200);  // the second '007' is one row with the first
    // Padded codes sort as texts in the order of their numbers, so the first and last member stand
    // at the two ends.
    EXPECT_EQ(codes.front(), QStringLiteral("000"));
    EXPECT_EQ(codes.back(), QStringLiteral("199"));
}

// A watch asks from time to time while a statement runs; true stops it with the Interrupted
// class, and every later statement it asks about too. While it asks, the file refuses other
// statements (they would re-enter the engine). Without a watch nothing asks.
TEST_F(JetFileTest, AQueryWatchStopsALongQueryAndRefusesStatementsWhileItAsks)
{
    JetTransaction transaction(db);
    // Three copies of 300 rows make 27 million combinations, enough work for the watch to be asked
    // several times.
    for (int i = 0; i < 300; ++i)
        exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS) Values('%1','x',1)").arg(i));
    transaction.commit();
    const QString crossJoin = QStringLiteral("Select Count(*) From SUBT a, SUBT b, SUBT c");
    // Declared outside the block so that they outlive the watch, whose callback refers to them.
    int asked = 0;
    // Starts as a class other than the expected one, so the check below passes only if the inner
    // statement really was refused.
    JetErrorClass refusedAs = JetErrorClass::Syntax;
    {
        JetQueryWatch watch([&] {
            // Only the first question tries a statement of its own. Its error is caught here, so
            // it does not leave the callback, and the query goes on.
            if (++asked == 1) {
                try {
                    db.OpenRecordset(QStringLiteral("Select Count(*) From SUBT"));
                } catch (const JetError& e) {
                    refusedAs = e.kind();
                }
            }
            // False for the first two questions, which shows that being asked does not by itself
            // stop a query, and true from the third on. As the count only grows, a later query is
            // stopped at its first question.
            return asked >= 3;
        });
        try {
            db.OpenRecordset(crossJoin);
            ADD_FAILURE() << "not stopped";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Interrupted) << e.message().toStdString();
        }
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(refusedAs, JetErrorClass::Locked);
        // Stopped for good: the next long statement stops at its first question.
        EXPECT_THROW(db.OpenRecordset(crossJoin), JetError);
        EXPECT_EQ(asked, 4);
        // A short one is never asked about.
        EXPECT_EQ(text(QStringLiteral("Select Count(*) From SUBT")), QStringLiteral("300"));
    }
    // The watch ended with its block, so this join runs to its end with nobody asked and the count
    // stays at 4. Codes are unique, so each row meets only itself.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From SUBT a, SUBT b Where a.KNO=b.KNO")), QStringLiteral("300"));
    EXPECT_EQ(asked, 4);
}
