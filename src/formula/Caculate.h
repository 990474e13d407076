#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>
#include <utility>

// The evaluator of the formula language. A value is a text with a type: 4 a number, 5 a
// text. A computed number travels as its text (at most 6 decimals, trailing zeros dropped,
// zero as the empty text) and is read back wherever arithmetic needs it.
//
// Every function argument and every variable is evaluated by a fresh evaluator of the
// caller's own class (CreateInstance), which receives the caller's context (CopyContextTo)
// and hands a failure back (CopyErrorFrom). Subclasses add variables and functions through
// EvaluateVariable and EvaluateFunction.
class CCaculate {
public:
    enum { TypeNumber = 4, TypeText = 5 };

    CCaculate();
    virtual ~CCaculate();
    CCaculate(const CCaculate&) = delete;
    CCaculate& operator=(const CCaculate&) = delete;

    // --- virtual operations ---
    // The last failure: *code, its fixed text (for code 0 the message), and *position, the
    // byte offset (GB18030) in the formula as given (comments and prefix counted) where the
    // scan stood, also for code 0. True when the code is negative.
    virtual bool GetError(int* code, QString& text, int* position);
    // Resolves a variable; the name includes its "#". The base knows none: -6.
    virtual bool EvaluateVariable(const QString& name, QString& result, int& type);
    // A function call whose name is not built in; called with the result empty and the type
    // 4. Fills result and type, or sets m_nError and fails. The base knows none: -7.
    virtual bool EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type);
    // Gives a freshly created evaluator whatever context this one holds. The base holds none.
    virtual void CopyContextTo(CCaculate* child);
    // Takes over a child's failure: its code, and its message and remark when not empty.
    virtual void CopyErrorFrom(const CCaculate* child);
    // Called by owners after setting the evaluator up, before a series of evaluations.
    virtual bool Prepare();
    // A fresh evaluator of this object's own class, with the class's initial state.
    virtual std::unique_ptr<CCaculate> CreateInstance() const;

    // Evaluates one formula. On failure result and type hold whatever was reached and must
    // not be used; GetError tells why. Database errors of data functions are not caught:
    // they leave as JetError. The outermost evaluation lets the operator stop its queries
    // (ui/VkQueryCancel.h): the formula then fails (m_bCancelled).
    bool Evaluate(QString& result, int& type, QString formula);
    // The formula's value as a number; a text result is error -14.
    bool EvaluateNumber(double* value, const QString& formula);
    // Reads a formula without running a function or a variable (each stands for the number 1),
    // strictly (m_bStrict) and with comment mode as given: false when its form is wrong, with
    // the error's text and the 1-based character of the formula (after comments and prefix)
    // where the reading stopped. Errors only values raise (division by zero, a text where a
    // number is wanted) are left to the evaluation.
    static bool CheckForm(const QString& formula, bool comments, QString* text, int* position);
    // A text that reads as a formula (its form is right) and calls a function or names a "#"
    // variable: what a text cell holds when a formula was typed into the wrong layer. A plain
    // number or word, or a date such as "2007-01", is none.
    static bool ReadsAsFormula(const QString& text);
    QString GetRemark() const { return m_strRemark; }
    // The 1-based character of the last formula as given (comments and pass prefix counted)
    // where its scan stopped.
    int ErrorCharacter() const { return int(OriginalIndex(std::min(m_nScanEnd, m_strWork.size()))) + 1; }
    // The comment stripping and pass prefix of comment mode, for owners that prepare formulas
    // before evaluating them: false (error -13) when a quoted text is never closed; the pass
    // prefix is removed and returned (0 without one).
    bool StripFormulaComments(QString& formula) { return StripComments(formula); }
    int TakeFormulaPass(QString& formula)
    {
        m_nFormulaPass = 0;
        TakePassPrefix(formula);
        return m_nFormulaPass;
    }

    // --- argument utilities (the argument text is what stands between the call's brackets) ---
    // 0 for a blank text, else 1 plus the commas outside quotes at bracket depth 0.
    static int CountArguments(QStringView arguments);
    // Argument `index` (from 0), untrimmed; *start and *end receive its character positions
    // in the argument text. Beyond the last argument: "" with *start -1.
    static QString GetArgument(const QString& arguments, int index, int* start = nullptr, int* end = nullptr);
    // Fewer arguments than wanted set -11, more set -12.
    bool CheckArgumentCount(const QString& arguments, int count);
    bool CheckArgumentRange(const QString& arguments, int minimum, int maximum);

    // A child evaluator: CreateInstance, then CopyContextTo.
    std::unique_ptr<CCaculate> CreateChild();
    // Evaluates text in the child; a failure is taken over (CopyErrorFrom) and returns false.
    bool EvaluateIn(CCaculate& child, const QString& text, QString& result, int& type);
    // The same, as a number (a text result is -14).
    bool EvaluateNumberIn(CCaculate& child, const QString& text, double* value);

    // "bb12" gives "bb" and "12"; true unless the part from the first digit on holds more than
    // digits ("a1b" gives "a", "1b" and false). A name without digits is left as it is.
    static bool SplitNameNumber(QString& name, QString& number);
    // A report cell "B3": cell[0] the 0-based column, cell[1] the 0-based row; else -200.
    bool ParseCellRef(const QString& text, int* cell);
    // "B3:D7" (or one cell for both corners); first[2] and last[2] as ParseCellRef; else -200.
    bool ParseCellRange(const QString& text, int* first, int* last);

    // --- the value forms ---
    // The number text form: rounded to 6 decimals, trailing zeros and point dropped, zero
    // as "". Values outside the real numbers give "inf", "-inf" or "nan".
    static QString NumberText(double value);
    // FormatNumber(value, 0, minDecimals, maxDecimals) without the thousands separators.
    static QString PlainNumber(double value, int minDecimals, int maxDecimals);
    // "%lf": always six decimals.
    static QString FixedText(double value);
    // The numeric reading of a value's text ("%lf"; 0 when it does not scan).
    static double ReadNumber(const QString& text);
    // A number's integer part, saturated to the int range (0 for nan).
    static int TruncateToInt(double value);
    // Empty or only blanks, tabs, carriage returns and line feeds.
    static bool IsBlank(QStringView text);
    // The operator's calendar day (local time), read from the system at most once a second
    // per thread: formulas ask for it far more often than it can change.
    static QDate Today();

    // How deep a formula may nest (brackets, right-associated powers and function arguments
    // or variables evaluated by child evaluators, counted together), and how long a text
    // value may grow: beyond either the evaluation fails with code 0 and a message, instead
    // of overflowing the stack or running out of time and memory.
    static constexpr int kMaxNesting = 256;
    static constexpr qsizetype kMaxTextLength = 1000000;

    // --- state (set and read by owners and by the function providers) ---
    int m_nError = 0;           // 0 none, -1..-15 here, -200 and below in subclasses
    QString m_strMessage;       // reported by GetError for code 0
    QString m_strRemark;        // the last { } comment of the last formula (comment mode)
    bool m_bComments = false;   // strip comments and read the pass prefix
    bool m_bPassFilter = false; // with comment mode: skip a formula of another pass
    // A report cell's formula: at the outermost level a token that begins like a number must be
    // one ("6602管理费用" is -3, not a text), and nothing may follow the formula's end (-8).
    bool m_bStrict = false;
    int m_nPass = 0;            // the current pass
    int m_nFormulaPass = 0;     // the pass of the last formula, 0 without a prefix
    // The operator stopped the last formula's queries (取消 or Esc past a second): it failed
    // with code 0 and kCancelledText.
    bool m_bCancelled = false;
    static inline const QString kCancelledText = QStringLiteral("查询已取消！");

protected:
    // Sets the error code and answers false.
    bool Fail(int code);
    // A failure of the call being evaluated lies in `text`, one of its arguments or an item of
    // one, `offset` characters in: the scan's end is placed there (the item found whole
    // between the call's separators), so that the error is told at it, not at the name.
    void PlaceFault(const QString& text, qsizetype offset = 0);
    // False, with the message of a text too long, when a text of that length may not be made.
    bool CheckTextLength(qint64 length);

private:
    // Where a character of the working copy stands in the formula as given.
    qsizetype OriginalIndex(qsizetype work) const;
    bool StripComments(QString& formula);
    bool StripLineComments(QString& formula);
    bool StripBlockComments(QString& formula, QStringView open, QStringView close, bool keepRemark);
    void TakePassPrefix(QString& formula);

    // A value on its way through the grammar: a text, a token of the working copy not yet
    // copied, or a computed number not yet written. Reading it as a number or a text gives
    // exactly what the written form would give (a computed number is read back from its
    // number text), so keeping numbers between operators changes no result.
    struct Value {
        enum Kind { Text, Token, Number };
        Kind kind = Text;
        int type = TypeNumber;
        QString text;       // Text
        QStringView token;  // Token: valid while the working copy is
        double number = 0;  // Number: as computed, before its text form
        void SetText(QString value, int valueType)
        {
            kind = Text;
            text = std::move(value);
            type = valueType;
        }
        void SetNumber(double value)
        {
            kind = Number;
            number = value;
            type = TypeNumber;
        }
        qsizetype size() const;
    };
    static double NumberOf(const Value& value);
    static QString TextOf(const Value& value);
    // The text, made only when the value is a computed number.
    static QStringView ViewOf(Value& value);
    // What ReadNumber(NumberText(value)) gives, without the text.
    static double ReadBack(double value);
    // Evaluates the formula into a value (Evaluate without writing the result).
    bool EvaluateValue(Value& result, QString formula);
    // A call's argument text split at its commas in one scan. Count() is CountArguments; At(i)
    // is argument i (empty beyond the last) without a copy: it refers to the text, so it
    // serves only while that lives and must not be kept (the built-ins hand it to children).
    class Arguments {
    public:
        explicit Arguments(QStringView text);
        int Count() const { return m_nCount; }
        QString At(int index) const;
        // Where argument `index` stands in the text (-1, -1 beyond the last).
        std::pair<int, int> Span(int index) const;

    private:
        QStringView m_text;
        QVarLengthArray<std::pair<int, int>, 8> m_spans;
        int m_nCount = 0;
    };
    bool CheckArgumentRange(const Arguments& arguments, int minimum, int maximum);

    bool NextToken();
    // Counts a nesting level entered (Leave when it is left); false past the limit.
    bool Enter();
    void Leave() { --m_nNesting; }
    bool ParseOrAnd(Value& value);
    bool ParseNested(Value& value);
    bool ParseComparison(Value& value);
    bool ParseSum(Value& value);
    bool ParseProduct(Value& value);
    bool ParsePower(Value& value);
    bool ParseUnary(Value& value);
    bool ParsePrimary(Value& value);
    bool ParseAtom(Value& value);
    // After an operator: false (-9) when the formula ends without its operand.
    bool OperandFollows();
    bool FailAtToken();
    bool ApplyBinary(int op, Value& left, Value& right);
    bool ApplyUnary(QChar op, Value& value);
    bool EvaluateVariableToken(const QString& name, QString& result, int& type);
    bool EvaluateFunctionToken(QStringView call, QString& result, int& type);

    // Built-in functions (one group each).
    bool MathFunction(int id, const QString& arguments, QString& result, int& type);
    bool IifFunction(const QString& arguments, QString& result, int& type);
    bool CaseFunction(bool sum, const QString& arguments, QString& result, int& type);
    bool StrreplFunction(const QString& arguments, QString& result, int& type);
    bool FormatcodeFunction(const QString& arguments, QString& result, int& type);
    bool RoundFunction(const QString& arguments, QString& result, int& type);
    bool LenValFunction(bool isVal, const QString& arguments, QString& result, int& type);
    bool TextFunction(int id, const QString& arguments, QString& result, int& type);
    bool DateFunction(const QString& arguments, QString& result, int& type);
    bool WordsFunction(bool money, const QString& arguments, QString& result, int& type);

    // The scan of the last evaluation. The working copy is kept until the next one, so that
    // GetError can measure where the scan stopped.
    QString m_strWork;
    QString m_strGiven;  // the last formula as given, before its comments and prefix went
    const QChar* m_pStart = nullptr;
    const QChar* m_pCursor = nullptr;
    const QChar* m_pEnd = nullptr;
    QStringView m_pToken;    // the current token's text, a view into the working copy
    int m_nTokenType = 0;    // 0 none, 1 operator, 2 name, 3 function call, 4 number, 5 text
    int m_nTokenOp = -1;     // the binary operator the token's text spells, else -1
    int m_nDepth = 0;        // bracket depth counted by the tokeniser
    int m_nLevel = 0;        // evaluators above this one (CreateChild)
    int m_nNesting = 0;      // grammar levels entered in this evaluation
    bool m_bFormOnly = false; // CheckForm: functions and variables are not run
    bool m_bMetCall = false;  // the form's reading met a function call or a "#" variable
    // The text removed from the formula as given to make the working copy (comments, the
    // leading blanks and the pass prefix): each at its place in the text left, in order.
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 4> m_removed;
    qsizetype m_nScanEnd = 0; // characters of the working copy scanned when the evaluation ended
    // An argument read by a child: a token left after its end is an error (-8), never dropped.
    bool m_bArgument = false;
    // A child's failure already placed the scan's end at the fault inside the current call.
    bool m_bFaultPlaced = false;
    QStringView m_pPrevToken; // the token before the current one: an operator left without operand
    // The scan's end moved to where a failed argument's own scan stopped, when the argument's
    // text is found in the current call.
    void PlaceChildFault(const CCaculate& child, const QString& text);

    // EvaluateIn for the built-ins that read an argument's value as it is.
    bool EvaluateValueIn(CCaculate& child, const QString& text, Value& value);
};
