// The ledger's report formula functions: sums of posted lines of P0 (or the split lines of
// PM) compiled into one-value queries, and the formulas composed of them.
#include "ledger/ZwDataType.h"

#include "ledger/ZwFetchBatch.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <QDate>
#include <cmath>

namespace {

// The date and context of the evaluator's default report entry, which the report's owner
// sets, or the data context an owner set instead (the entry-template run): its date, current
// subject and running debit and credit. Today's date, empty texts and zero amounts until then.
struct ReportEntry {
    // The date is held as three numbers because the report may have some of them set and others at
    // zero, and each one falls back to today on its own.
    int year = 0, month = 0, day = 0;
    QString mainText;
    QString texts[4];
    // Index 0 is the debit and index 1 the credit; EvalContextValue picks between them by the
    // letter d in the function's name.
    double amounts[2] = {0.0, 0.0};
};

// Builds the entry in layers: the report's own values first, with today filling a zero year, month
// or day, then whatever the data context has set on top. The evaluator and its report are only
// read, so a later call sees any change made to them in between.
ReportEntry DefaultReportEntry(CCaculateChild* evaluator)
{
    ReportEntry entry;
    const CBbRefReport& report = evaluator->DefaultReport();
    const QDate today = CCaculate::Today();
    entry.year = report.m_nYear ? report.m_nYear : today.year();
    entry.month = report.m_nMonth ? report.m_nMonth : today.month();
    entry.day = report.m_nDay ? report.m_nDay : today.day();
    entry.mainText = report.m_strText;
    for (int i = 0; i < 4; ++i)
        entry.texts[i] = report.m_strTexts[i];
    entry.amounts[0] = report.m_dAmount1;
    entry.amounts[1] = report.m_dAmount2;
    const CCaculateChild::DataContext& context = evaluator->m_context;
    // The context's date is taken as a whole or not at all. A context of 2023, 2, 30 is no
    // calendar date, so the report's date stays instead of being mixed with parts of it.
    if (context.year > 0 && QDate(context.year, context.month, context.day).isValid()) {
        entry.year = context.year;
        entry.month = context.month;
        entry.day = context.day;
    }
    if (!context.subject.isEmpty())
        entry.mainText = context.subject;
    // One nonzero amount brings in both. With a context debit of 0 and credit of 50 the entry gets
    // 0 and 50, so the report's debit is not paired with the context's credit.
    if (context.debit != 0.0 || context.credit != 0.0) {
        entry.amounts[0] = context.debit;
        entry.amounts[1] = context.credit;
    }
    return entry;
}

// A code argument made up of these characters alone is taken as typed; with any other character in
// it, it is evaluated as an expression first. The backslash parts the code columns, the semicolon
// parts a list, and "*" and "?" make a pattern.
const QString kLiteralCodeChars = QStringLiteral("0123456789-\\;*?");

// A failure the evaluator has no code of its own for: its message, under code 0.
int FailWith(CCaculateChild* evaluator, const QString& message)
{
    evaluator->m_nError = 0;
    evaluator->m_strMessage = message;
    return -1;
}

// Evaluates the text in a child evaluator and hands back its value as text. The type of the value
// is dropped, so a number and a text serve the caller alike.
bool EvaluateText(CCaculateChild* evaluator, const QString& text, QString& value)
{
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    int type = CCaculate::TypeNumber;
    return evaluator->EvaluateIn(*child, text, value, type);
}

// The month argument, "#y" when empty.
QString MonthArgument(const QString& arguments, int index)
{
    const QString month = CCaculate::GetArgument(arguments, index).trimmed();
    return month.isEmpty() ? QStringLiteral("#y") : month;
}

// The file argument, "#z" when empty.
QString FileArgument(const QString& arguments, int index)
{
    const QString file = CCaculate::GetArgument(arguments, index).trimmed();
    return file.isEmpty() ? QStringLiteral("#z") : file;
}

// Makes the file the argument names the evaluator's query database.
bool UseFileArgument(CCaculateChild* evaluator, const QString& file)
{
    // The argument is itself an expression, "#z" included, so it is evaluated before the file is
    // opened. Queries through m_pQueryDb have to come after this call, or they read the file that
    // was in use before.
    QString name;
    if (!EvaluateText(evaluator, file, name))
        return false;
    return evaluator->UseDataFile(name);
}

// " And (bz='1' Or bz='2')" for the suffix "12"; nothing without a suffix.
QString LineMarkCondition(const QString& suffix)
{
    if (suffix.isEmpty())
        return QString();
    // The condition opens with " And " so that it can be put straight behind a finished one. The
    // brackets keep the Or of the marks from loosening the conditions in front of it.
    QStringList marks;
    for (QChar digit : suffix)
        marks << QStringLiteral("bz='%1'").arg(digit);
    return QStringLiteral(" And (") + marks.join(QStringLiteral(" Or ")) + u')';
}

// The one optional argument of pzt and pk: its whole-number value, n left as it is without it.
bool OptionalNumberArgument(CCaculateChild* evaluator, const QString& arguments, int& n)
{
    if (!evaluator->CheckArgumentRange(arguments, 0, 1))
        return false;
    if (CCaculate::CountArguments(arguments) == 0)
        return true;
    // The value is cut, not rounded: an argument of 1.9 gives 1. Callers tell a missing argument
    // by counting the arguments, not by the value of n.
    double value = 0.0;
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    if (!evaluator->EvaluateNumberIn(*child, CCaculate::GetArgument(arguments, 0), &value))
        return false;
    n = CCaculate::TruncateToInt(value);
    return true;
}

// Reads a one-value query from the query database, which the caller has set through
// UseFileArgument beforehand.
double SumQuery(CCaculateChild* evaluator, const QString& sql)
{
    return ExecScalarDouble(*evaluator->m_pQueryDb, sql);
}

// The common ending of the amount functions: the value as ledger text, the number type, and the 1
// that reports success.
int NumberResult(double value, QString& result, int& type)
{
    result = LedgerNumberText(value);
    type = CCaculate::TypeNumber;
    return 1;
}

// A code list of one group of tl, on KNO: the code and its sub-codes.
bool BuildTransferCondition(CCaculateChild* evaluator, const QString& argument, QString& condition)
{
    // BuildCodeCondition works in place: the variable goes in as a code list and comes out as an
    // SQL condition, hence the copy of the argument.
    condition = argument.trimmed();
    return evaluator->BuildCodeCondition(condition, QStringLiteral("KNO"), QStringLiteral("-"));
}

// A project code of a split fetch as the windows show it, without its category digit, takes
// the category of the subject's project (or, without a plain subject, the one category in
// which it is a project); a code typed with its digit stays. False, with the message naming
// it, for a code that is a project neither way or in several categories. Only codes of
// digits alone are looked up: patterns and ranges go as written.
bool ResolveProjectCode(CCaculateChild* evaluator, const QString& subject, int which, QString& part)
{
    // Without a PRG table there is nothing to look the code up in, and it stays as typed, as do
    // lists with blanks, patterns and codes with "-".
    JetDb* db = evaluator->m_pQueryDb;
    if (!db || part.isEmpty() || !IsAllCharsInSet(part, QStringLiteral("0123456789")) || !db->TableExists(QStringLiteral("PRG")))
        return true;
    // The match is by prefix, so a code counts as a project when a row of PRG begins with it, even
    // if it has no row of exactly that code.
    const auto isProject = [db](const QString& code) {
        JetRecordset rs = db->OpenRecordset(QStringLiteral("Select Count(*) From PRG Where KNO Like ?"), {code + u'*'});
        return !rs.isEOF() && rs.getDouble(0) > 0;
    };
    QString categories = QStringLiteral("0123456789");
    // A list or pattern of subjects has no single row in SUBT, so all ten categories stay open.
    // For one subject the first character of K0 (second part) or K1 (third part) narrows them to
    // one: with K0 "2", the piece "05" is tried as "205" only.
    if (!subject.isEmpty() && IsAllCharsInSet(subject, QStringLiteral("0123456789-"))) {
        JetRecordset rs = db->OpenRecordset(QStringLiteral("Select %1 From SUBT Where KNO=?")
                                                .arg(which == 1 ? QStringLiteral("K0") : QStringLiteral("K1")),
                                            {subject});
        const QString own = rs.isEOF() ? QString() : rs.getText(0).trimmed();
        if (!own.isEmpty())
            categories = own.left(1);
    }
    QStringList shown;
    for (const QChar digit : categories)
        if (isProject(digit + part))
            shown << digit + part;
    // The form without the category digit is preferred. If both "205" and "05" begin project codes
    // and the category is 2, the typed "05" becomes "205".
    if (shown.size() == 1) {
        part = shown.first();
        return true;
    }
    // No single category fits, so the code may have been typed with its digit already; then it is
    // left alone. Several categories can turn up only where the subject did not settle one, which
    // is the case of the second message.
    if (isProject(part))
        return true;
    FailWith(evaluator, shown.isEmpty() ? QStringLiteral("项目代码“%1”不存在！").arg(part)
                                        : QStringLiteral("项目代码“%1”属于多个项目类别，请在代码前加类别号！").arg(part));
    return false;
}

} // namespace

QString LedgerNumberText(double value)
{
    // The negated comparison also catches a value that is not a number, since comparing it with
    // anything is false. Such values and those below the limit give an empty text, not "0".
    if (!(std::fabs(value) >= 0.0000001))
        return QString();
    return ReplaceAll(FormatNumber(value, 0, 0, 6), QStringLiteral(","), QString());
}

// Sends a function name to the method that computes it. A return of 0 means the name is not one of
// these functions, 1 that the result is set, and -1 that the evaluation failed. The order of the
// tests matters: whole names come first, then names with their trailing digits split off, and the
// amount codes last.
int CZwDataType::EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                  QString& result, int& type)
{
    // The single-entry books' functions: their amount codes would otherwise read as the
    // ledger's ("xmyjc" as "yjm").
    if (name.startsWith(u"xm"))
        return 0;
    if (name == u"pzt")
        return EvalContextDate(evaluator, arguments, result, type);
    for (const char16_t* context : {u"p", u"jp", u"pj", u"dp", u"pd", u"pk"})
        if (name == context)
            return EvalContextValue(evaluator, name, arguments, result, type);

    QString letters = name;
    QString suffix;
    // The digits at the end of the name are line marks: "tl12" becomes the letters "tl" and the
    // suffix "12". From here on the letters choose the function and the suffix narrows the lines
    // it reads.
    if (!CCaculate::SplitNameNumber(letters, suffix))
        return 0;
    for (const char16_t* net : {u"k", u"kj", u"kd", u"jk", u"dk"})
        if (letters == net)
            return EvalNetExcluding(evaluator, letters, suffix, arguments, result, type);
    // The transfer functions have to be recognised before the amount codes, because below a code
    // beginning with t is taken for a sided balance.
    const QString marks = LineMarkCondition(suffix);
    if (letters == u"tl")
        return EvalTransfer(evaluator, arguments, marks, result, type);
    if (letters == u"tll" || letters == u"tp" || letters == u"tpp")
        return EvalTransferFormula(evaluator, letters, suffix, arguments, result, type);

    // The answer tells which column is summed: 1 is MY, any other value from 0 up is NU, and a
    // negative one means the letters are no amount code. The methods below pick characters out of
    // the letters by position, so they need them as this call leaves them.
    const int lowerCase = evaluator->NormalizeAmountCode(letters);
    if (lowerCase < 0)
        return 0;
    const QString column = lowerCase == 1 ? QStringLiteral("MY") : QStringLiteral("NU");
    if (letters.startsWith(u't'))
        return EvalSidedBalance(evaluator, letters, column, arguments, suffix, result, type);
    return EvalAmount(evaluator, letters, column, arguments, suffix, result, type);
}

int CZwDataType::EvalContextDate(CCaculateChild* evaluator, const QString& arguments, QString& result, int& type)
{
    int n = -1;
    if (!OptionalNumberArgument(evaluator, arguments, n))
        return -1;
    const ReportEntry date = DefaultReportEntry(evaluator);
    if (CCaculate::CountArguments(arguments) == 0) {
        // Without an argument the date is one text of eight digits: 2024, 3 and 5 give 20240000 +
        // 300 + 5 = "20240305".
        result = QString::number(date.year * 10000 + date.month * 100 + date.day);
        type = CCaculate::TypeText;
        return 1;
    }
    // 0 asks for the year and 1 for the month; any other number gives the day, so no argument is
    // refused here.
    result = QString::number(n == 0 ? date.year : (n == 1 ? date.month : date.day));
    type = CCaculate::TypeNumber;
    return 1;
}

int CZwDataType::EvalContextValue(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                  QString& result, int& type)
{
    const ReportEntry entry = DefaultReportEntry(evaluator);
    if (name != u"pk") {
        if (!evaluator->CheckArgumentCount(arguments, 0))
            return -1;
        // The names with a d (dp, pd) read the credit, the others (p, jp, pj) the debit. The
        // amount has two decimals and no thousands separators, so a zero stays a written number
        // here, unlike in LedgerNumberText.
        const double amount = entry.amounts[name.contains(u'd') ? 1 : 0];
        result = ReplaceAll(FormatNumber(amount, 0, 2, 2), QStringLiteral(","), QString());
        type = CCaculate::TypeNumber;
        return 1;
    }
    int n = -1;
    if (!OptionalNumberArgument(evaluator, arguments, n))
        return -1;
    type = CCaculate::TypeText;
    if (CCaculate::CountArguments(arguments) == 0) {
        result = entry.mainText;
        return 1;
    }
    // The range guards the index into the four texts. The starting -1 does not get this far, since
    // a call without an argument has returned the main text already.
    if (n < 0 || n > 3)
        return FailWith(evaluator, QStringLiteral("pk函数的参数应为0到3！"));
    result = entry.texts[n];
    return 1;
}

// Turns a code argument of up to five parts into one SQL condition, a column for each part in the
// order of the table below. For "1001\\\D1" the first part goes to KNO and the fourth to DW, and
// the empty parts between them add nothing. It queries the database in use for project codes, so
// the file must be chosen before.
bool CZwDataType::BuildLedgerCodeCondition(CCaculateChild* evaluator, const QString& argument, QString& condition,
                                           bool& split, QStringList* subjects, QStringList* subjectsOfAnyPart)
{
    if (subjects)
        subjects->clear();
    if (subjectsOfAnyPart)
        subjectsOfAnyPart->clear();
    static const char16_t* const columns[] = {u"KNO", u"KNO0", u"KNO1", u"DW", u"JC"};
    QString codes = CCaculateChild::WithoutListBlanks(argument);
    // An expression is evaluated first and its value is then read as the code list, so the
    // splitting below works on plain codes in either case.
    if (!IsAllCharsInSet(codes, kLiteralCodeChars)) {
        QString value;
        if (!evaluator->RefuseStrayTokens(codes, kLiteralCodeChars) || !EvaluateText(evaluator, codes, value))
            return false;
        codes = value;
    }
    const int parts = CountFields(codes, u'\\', u'"');
    if (parts < 1 || parts > 5) {
        FailWith(evaluator, QStringLiteral("代码参数最多五段！"));
        return false;
    }
    condition.clear();
    for (int i = 0; i < parts; ++i) {
        QString part = GetField(codes, i, u'\\', u'"').trimmed();
        if (part.isEmpty())
            continue;
        const QString column = QString::fromUtf16(columns[i]);
        // Each piece of a project list is resolved by itself and the list is put together again,
        // so "01;02" can become "201;202". The piece is changed in place through the reference.
        if (i == 1 || i == 2) {
            QStringList pieces = part.split(u';');
            for (QString& piece : pieces)
                if (!ResolveProjectCode(evaluator, GetField(codes, 0, u'\\', u'"').trimmed(), i, piece))
                    return false;
            part = pieces.join(u';');
        }
        // The subject column alone gets the "-" that joins code levels, and it alone collects the
        // codes it names.
        if (!evaluator->BuildCodeCondition(part, column, i == 0 ? QStringLiteral("-") : QString(),
                                           i == 0 ? subjects : nullptr))
            return false;
        // The copy is taken before the list is emptied for a split argument below, so the caller
        // can still check that the subjects exist.
        if (i == 0 && subjectsOfAnyPart && subjects)
            *subjectsOfAnyPart = *subjects;
        // The condition is left ending in " And ": the callers put the month condition right
        // behind it. If all parts are empty it is an empty text and the month condition stands
        // alone.
        condition += part + QStringLiteral(" And ");
    }
    // Split depends on the number of parts, not on whether the later ones hold text. The codes of
    // a split fetch are withheld because the batch answers sums over P0, while a split fetch reads
    // PM.
    split = parts > 1;
    if (split && subjects)
        subjects->clear();
    return true;
}

// Each code of a subject names a subject of the file the sums read, and each pattern at least
// one: a slip in a code would otherwise be a figure of 0.
static bool CheckSubjects(CCaculateChild* evaluator, const QStringList& codes)
{
    for (const QString& written : codes) {
        const QString code = written.trimmed();
        if (code.isEmpty())
            continue;
        CZwFetchBatch* batch = CZwFetchBatch::Of(evaluator);
        JetDb& db = *evaluator->m_pQueryDb;
        bool known = false;
        // A pattern needs a search of the table, while a plain code can be answered from the
        // batch's set of subjects when there is a batch. Both look in the current query database,
        // so the check has to follow the choice of the file.
        if (code.contains(u'*') || code.contains(u'?'))
            known = !db.OpenRecordset(QStringLiteral("Select KNO From SUBT Where Rtrim(KNO) Like ?"), {code}).isEOF();
        else
            known = batch ? batch->HasSubject(db, code)
                          : !db.OpenRecordset(QStringLiteral("Select KNO From SUBT Where KNO=?"), {code}).isEOF();
        if (!known) {
            FailWith(evaluator, QStringLiteral("科目“%1”不存在").arg(code));
            return false;
        }
    }
    return true;
}

// The arguments (codes[, months[, file]]) of the sums: the code condition, the month
// condition of the mode, and the file made the query database; the request receives the
// codes of P0 and the months as the batch reads them.
static bool PrepareSum(CCaculateChild* evaluator, const QString& arguments, int mode, QString& codeCondition,
                       bool& split, QString& months, CZwFetchRequest& request)
{
    if (!evaluator->CheckArgumentRange(arguments, 1, 3))
        return false;
    // The file first: a project code is looked up where the figures are read.
    if (!UseFileArgument(evaluator, FileArgument(arguments, 2)))
        return false;
    QStringList subjects;
    if (!CZwDataType::BuildLedgerCodeCondition(evaluator, CCaculate::GetArgument(arguments, 0), codeCondition, split,
                                               &request.codes, &subjects))
        return false;
    // The text is rewritten in place from a month argument to an SQL condition, and the same call
    // fills the request's months. Query and batch thus work from one reading of the argument.
    months = MonthArgument(arguments, 1);
    request.mode = mode;
    if (!evaluator->BuildMonthCondition(months, mode, QStringLiteral("TT"), QStringLiteral("CER"), &request.months))
        return false;
    return CheckSubjects(evaluator, subjects);
}

// Whether the evaluator only collects what the calculation will fetch: the request is noted
// when the batch can answer it, and the function answers 0.
static bool CollectOnly(CCaculateChild* evaluator, bool split, const CZwFetchRequest& request)
{
    // This is called once the arguments have been checked and the request is complete, marks and
    // side included; a mark set later would be missing from what the batch notes.
    CZwFetchBatch* batch = CZwFetchBatch::Of(evaluator);
    if (!batch || !evaluator->m_pFetchBatch->m_bCollecting)
        return false;
    if (!split && CZwFetchBatch::CanAnswer(request))
        batch->Collect(*evaluator->m_pQueryDb, QStringLiteral("P0"), request);
    // While collecting, the answer is true even for a request that was not noted. The caller then
    // returns 0 without a query, and the calculation proper reads such a sum by itself.
    return true;
}

// Sums MY or NU over the lines the arguments choose, from the batch if it can answer and by a
// query if not. Both ways give a sum with the same sign, so the turn of the sign at the end serves
// both.
int CZwDataType::EvalAmount(CCaculateChild* evaluator, const QString& code, const QString& column,
                            const QString& arguments, const QString& suffix, QString& result, int& type)
{
    // The mode is read off the code's letters: a code beginning with y covers the time before the
    // month when its third letter is c and the time up to the month otherwise. Other codes cover
    // just the months listed.
    const int mode = code.startsWith(u'y') ? (code[2] == u'c' ? 1 : 2) : 0;
    QString codeCondition, months;
    bool split = false;
    CZwFetchRequest request;
    if (!PrepareSum(evaluator, arguments, mode, codeCondition, split, months, request))
        return -1;
    request.marks = suffix;
    request.quantity = column == u"NU";
    // The codes fj and fd add the plain amounts of one direction; for the rest, side 0 multiplies
    // each amount by its direction F.
    request.side = code == u"fj" ? 1 : (code == u"fd" ? -1 : 0);
    if (CollectOnly(evaluator, split, request))
        return NumberResult(0.0, result, type);
    const QString marks = LineMarkCondition(suffix);
    const QString table = split ? QStringLiteral("PM") : QStringLiteral("P0");
    double value = 0.0;
    CZwFetchBatch* batch = split ? nullptr : CZwFetchBatch::Of(evaluator);
    if (!batch || !batch->Sum(*evaluator->m_pQueryDb, table, request, &value)) {
        QString sql;
        // Sum over no rows is Null in SQL, and the iif with Count turns that into 0.
        if (code == u"fj" || code == u"fd")
            sql = QStringLiteral("Select iif(Count(*)>0,Sum(%1),0) From %2 Where Mk = '4' And %3 %4 And f=%5%6")
                      .arg(column, table, codeCondition, months,
                           code == u"fj" ? QStringLiteral("1") : QStringLiteral("-1"), marks);
        else
            sql = QStringLiteral("Select iif(Count(*)>0,Sum(f*%1),0) From %2 Where Mk = '4' And %3 %4%5")
                      .arg(column, table, codeCondition, months, marks);
        value = SumQuery(evaluator, sql);
    }
    // Credit lines have F = -1, so a credit of 100 comes out of the signed sum as -100 and is
    // turned to 100 here. The code fd is left out because it adds plain amounts, which are
    // positive already.
    if (code[0] != u'f' && code[1] == u'd')
        value = -value;
    return NumberResult(value, result, type);
}

// Adds up balances on one side without setting debits off against credits. Subjects with balances
// of 100 and -30 give 100 for the debit side and 30 for the credit side, where the plain signed
// sum would be 70.
int CZwDataType::EvalSidedBalance(CCaculateChild* evaluator, const QString& code, const QString& column,
                                  const QString& arguments, const QString& suffix, QString& result, int& type)
{
    const int mode = code[2] == u'c' ? 1 : 2;
    QString codeCondition, months;
    bool split = false;
    CZwFetchRequest request;
    if (!PrepareSum(evaluator, arguments, mode, codeCondition, split, months, request))
        return -1;
    request.marks = suffix;
    request.quantity = column == u"NU";
    if (CollectOnly(evaluator, split, request))
        return NumberResult(0.0, result, type);
    const bool debit = code[1] == u'j';
    CZwFetchBatch* batch = split ? nullptr : CZwFetchBatch::Of(evaluator);
    double batched = 0.0;
    if (batch && batch->SidedSum(*evaluator->m_pQueryDb, QStringLiteral("P0"), request, debit, &batched))
        return NumberResult(batched, result, type);
    const QString marks = LineMarkCondition(suffix);
    // The balance of each lowest-level key on its own lines: grouping by the exact key counts
    // every line once, also where one project or unit code begins with another.
    const QString sql = split ? QStringLiteral("Select Sum(F*%1) From PM Where MK = '4' And %2 %3%4 Group By KNO,KNO0,KNO1,DW")
                              : QStringLiteral("Select Sum(F*%1) From P0 Where MK = '4' And %2 %3%4 Group By KNO");
    // The query returns a row of signed balance for each group, and the choice of side is made in
    // the loop, so one statement serves debit and credit.
    JetRecordset balances = evaluator->m_pQueryDb->OpenRecordset(sql.arg(column, codeCondition, months, marks));
    double total = 0.0;
    for (; !balances.isEOF(); balances.moveNext()) {
        // A balance within 0.000001 of zero belongs to neither side, which keeps the remainders of
        // floating-point sums out of the total.
        const double balance = balances.getDouble(0);
        if (debit && balance > 1e-6)
            total += balance;
        else if (!debit && balance < -1e-6)
            total -= balance;
    }
    return NumberResult(total, result, type);
}

// Finds how much of one voucher moved between the debit and the credit condition. It returns 1
// with the amount, 0 with an amount of 0 if one of the two has no line in the voucher, and -1 if
// the lines do not settle the amount. All lines of the voucher are read, because the ones that
// match neither condition decide which case it is.
int VoucherTransferAmount(JetDb& db, const QString& debitCondition, const QString& creditCondition,
                          const QString& date, const QString& number, double& amount)
{
    amount = 0.0;
    JetRecordset lines = db.OpenRecordset(
        QStringLiteral("SELECT iif((%1 And F=1) Or (%2 And F=-1),1,0),F,MY FROM P0 \t\tWHERE T='%3' AND CER='%4' Order By Rn")
            .arg(debitCondition, creditCondition, JetEscape(date), JetEscape(number)));
    double matchDebit = 0.0, matchCredit = 0.0;
    int matchDebits = 0, matchCredits = 0, otherDebits = 0, otherCredits = 0;
    for (; !lines.isEOF(); lines.moveNext()) {
        const double my = lines.getDouble(2);
        // A line without an amount must not be counted: as an "other" line it would make a clear
        // voucher look undecided.
        if (std::fabs(my) < 0.00001)
            continue;
        const bool matches = lines.getLong(0) == 1;
        const bool debit = lines.getLong(1) == 1;
        if (matches && debit) {
            ++matchDebits;
            matchDebit += my;
        } else if (matches) {
            ++matchCredits;
            matchCredit += my;
        } else if (debit) {
            ++otherDebits;
        } else {
            ++otherCredits;
        }
    }
    if (matchDebits == 0 || matchCredits == 0)
        return 0;
    // If all debits match, the matched credits can only have gone to them, so their sum is the
    // amount. With debits of 100 matched and 50 other against one matched credit of 150, the
    // second case applies and the amount is 100. With other lines on both sides there is no
    // telling who paid whom.
    if (otherDebits == 0)
        amount = matchCredit;
    else if (otherCredits == 0)
        amount = matchDebit;
    else
        return -1;
    return 1;
}

// Adds up the transfers from the credit codes to the debit codes, voucher by voucher. A first
// query finds the vouchers with a matching line, and VoucherTransferAmount then settles each from
// its own lines.
int CZwDataType::EvalTransfer(CCaculateChild* evaluator, const QString& arguments, const QString& marks,
                              QString& result, int& type)
{
    if (!evaluator->CheckArgumentRange(arguments, 2, 4))
        return -1;
    QString debit, credit;
    if (!BuildTransferCondition(evaluator, CCaculate::GetArgument(arguments, 0), debit) ||
        !BuildTransferCondition(evaluator, CCaculate::GetArgument(arguments, 1), credit))
        return -1;
    QString months = MonthArgument(arguments, 2);
    if (!evaluator->BuildMonthCondition(months, 0, QStringLiteral("TT"), QStringLiteral("CER")))
        return -1;
    if (!UseFileArgument(evaluator, FileArgument(arguments, 3)))
        return -1;
    // Transfers are read voucher by voucher, never from the batch: collecting reads nothing.
    if (evaluator->m_pFetchBatch && evaluator->m_pFetchBatch->m_bCollecting)
        return NumberResult(0.0, result, type);
    JetDb& db = *evaluator->m_pQueryDb;
    JetRecordset vouchers = db.OpenRecordset(
        QStringLiteral("SELECT TRIM(T),TRIM(CER),SUM((ABS(F)+F)*MY)/2,SUM((ABS(F)-F)*MY)/2 FROM P0 WHERE MK = '4' AND ") +
        months + QStringLiteral(" AND ((") + debit + QStringLiteral(" AND F=1) OR (") + credit +
        QStringLiteral(" AND F=-1))") + marks + QStringLiteral(" GROUP BY T,CER"));
    double total = 0.0;
    for (; !vouchers.isEOF(); vouchers.moveNext()) {
        double amount = 0.0;
        // One undecided voucher fails the whole function with error -210 and an empty result; a
        // total that leaves it out would look like a complete figure.
        if (VoucherTransferAmount(db, debit, credit, vouchers.getText(0), vouchers.getText(1), amount) < 0) {
            evaluator->m_nError = -210;
            result.clear();
            return -1;
        }
        total += amount;
    }
    return NumberResult(total, result, type);
}

// These functions compute nothing themselves: they write a formula of tl calls and have a child
// evaluator work it out. The suffix is repeated in each call so that the line marks still apply.
int CZwDataType::EvalTransferFormula(CCaculateChild* evaluator, const QString& name, const QString& suffix,
                                     const QString& arguments, QString& result, int& type)
{
    QString formula;
    if (name == u"tll") {
        if (!evaluator->CheckArgumentRange(arguments, 2, 4))
            return -1;
        const QString a = CCaculate::GetArgument(arguments, 0);
        const QString b = CCaculate::GetArgument(arguments, 1);
        const QString m = MonthArgument(arguments, 2);
        const QString f = FileArgument(arguments, 3);
        // The net transfer is one direction less the other: tll12(A,B) becomes
        // "tl12(A,B,#y,#z)-tl12(B,A,#y,#z)".
        formula = QStringLiteral("tl%1(%2,%3,%4,%5)-tl%1(%3,%2,%4,%5)").arg(suffix, a, b, m, f);
    } else {
        if (!evaluator->CheckArgumentRange(arguments, 1, 3))
            return -1;
        const QString m = MonthArgument(arguments, 1);
        const QString f = FileArgument(arguments, 2);
        // The classes are looked up in Flxz of the named file, so it has to be in use before the
        // loop.
        if (!UseFileArgument(evaluator, f))
            return -1;
        QString types;
        if (!EvaluateText(evaluator, CCaculate::GetArgument(arguments, 0), types))
            return -1;
        QStringList terms;
        const int count = CountFields(types, u';', u'"');
        for (int i = 0; i < count; ++i) {
            // Class codes are padded to four places to meet the key: "12" is looked up as "0012".
            // A code that is not found is passed over and adds no term.
            const QString typeCode = GetField(types, i, u';', u'"').trimmed().rightJustified(4, u'0');
            JetRecordset entry = evaluator->m_pQueryDb->OpenRecordset(
                QStringLiteral("Select RTrim(KNOj),RTrim(KNOd) From Flxz Where KNO=?"), {typeCode});
            if (entry.isEOF())
                continue;
            const QString debit = entry.getText(0);
            const QString credit = entry.getText(1);
            QString term = QStringLiteral("tl%1(%2,%3,%4,%5)").arg(suffix, debit, credit, m, f);
            // The reverse transfer belongs to this term; since the terms are joined with "+", its
            // minus sign does not reach the next one.
            if (name == u"tpp")
                term += QStringLiteral("-tl%1(%2,%3,%4,%5)").arg(suffix, credit, debit, m, f);
            terms << term;
        }
        formula = terms.join(u'+');
    }
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    if (!evaluator->EvaluateIn(*child, formula, result, type))
        return -1;
    return 1;
}

// Writes a formula of an amount and two transfers and has a child evaluator work it out. k12(A,B)
// becomes "n12(B,#y,#z)+tl12(A,B,#y,#z)-tl12(B,A,#y,#z)".
int CZwDataType::EvalNetExcluding(CCaculateChild* evaluator, const QString& name, const QString& suffix,
                                  const QString& arguments, QString& result, int& type)
{
    if (!evaluator->CheckArgumentRange(arguments, 2, 4))
        return -1;
    const QString a = CCaculate::GetArgument(arguments, 0);
    const QString b = CCaculate::GetArgument(arguments, 1);
    const QString m = MonthArgument(arguments, 2);
    const QString f = FileArgument(arguments, 3);
    // This piece holds the start of the first call, up to its code. A name with a d starts it as
    // "nd" on the first argument, the others as "n" on the second; the two transfer terms are the
    // same either way.
    const QString net = name.contains(u'd') ? QStringLiteral("d") + suffix + u'(' + a : suffix + u'(' + b;
    const QString formula =
        QStringLiteral("n%1,%2,%3)+tl%4(%5,%6,%2,%3)-tl%4(%6,%5,%2,%3)").arg(net, m, f, suffix, a, b);
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    if (!evaluator->EvaluateIn(*child, formula, result, type))
        return -1;
    return 1;
}
