#pragma once

#include "docview/FormDataType.h"

// The double-entry ledger's module object (module 1): its document templates, tables,
// rights, formula functions and interface files belong to the ledger's subsystems.
class CZwDataType : public CFormDataType {
public:
    CZwDataType();

    void RegisterTemplates() override;
    // Creates the ledger tables of a new year file, or brings an older file's tables up to
    // date. Each upgrade step runs in one transaction together with the field or table
    // that marks it done, so a step that fails leaves the file as it was and runs again at
    // the next open.
    void CreateTables(JetDb& db) override;
    // The defaults of a new year file: the module's variable table (module 1, number 0) and
    // the print formats of the template keys 100 to 109.
    void InitNewYearFile(JetDb& db, int year) override;
    // The module's function numbers and names (right codes "01" + number).
    void GetFunctionList(QStringList& codes, QStringList& names) override;
    // The shared right "0002" "外币账户设置".
    void GetExtraRights(QStringList& codes, QStringList& names) override;
    // For "OPR": the voucher headers' preparer and reviewer and the lines' operator.
    void GetDependentTables(const QString& key, QStringList& tables, QStringList& columns) override;
    // Page, fonts and column widths by template key and field mode.
    void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format) override;
    // Refuses to move a month boundary across recorded vouchers ("在修改的范围内已有会计记录，
    // 修改失败!"); moving the year's end later is always allowed.
    bool CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate) override;
    // A new first day of the year moves the opening rows of P0 and PM to it, together.
    void OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate) override;
    // "#z" the current data file, "#n" the voucher year, "#y" the voucher month.
    void GetTemplateVariables(CVkVarTab& table) override;
    // The shared log operations 20 "外币账户设置" and 21 "变量表".
    void AddSystemLogOperations(QList<int>& codes, QStringList& names) override;
    // The module's log operations 0 to 11.
    void GetLogOperations(QList<int>& codes, QStringList& names) override;
    // Year-end carry-forward (ZwCarryForward.cpp): the nine items, and one item run in a
    // transaction of its own on the next year (false when it did not go through).
    void GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts) override;
    bool CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear,
                           QWidget* progress) override;
    // Subjects name their currency, and the rates, balances, entry types, templates, the
    // generator's subjects and the asset cards name subjects or currencies.
    QList<int> GetCarryForwardPrerequisites(int number) override;
    // The same items for the ledger (1) or the single-entry books (0).
    static bool CarryForwardLedgerItem(int ledger, int number, JetDb& source, JetDb& target, QWidget* progress);
    // The standard interface (ZwInterface.cpp): the sections "[科目]", "[货币]", "[凭证]" and
    // "[余额]"; the subject and currency files, then the voucher store's files when the
    // voucher folder installed them; the import reads currencies, subjects, then balances
    // and vouchers, and shows the voucher store's report once at the end.
    QString GetStandardSections() override;
    QString ExportStandardData(const QString& folder) override;
    bool ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                            StandardImportReport& report) override;
    // Subjects, vouchers, their lines and the opening rows.
    void GetStandardCounts(JetDb& db, QList<StandardCount>& counts) override;
    QStringList GetStandardImportNotes(const QString& description) override;
    void GetStandardRecordKinds(QList<StandardRecordKind>& kinds) override;
    void GetStandardImportChanges(JetDb& present, JetDb& rebuilt, QStringList& changes) override;
    void GetStandardNotCarried(QStringList& what) override;

    // --- report formula functions (ZwFunctions.cpp) ---
    // The ledger's functions over posted lines: 1 evaluated (a number as text, type 4, or a
    // text, type 5), -1 failed with the evaluator's error set, 0 not a ledger function.
    int EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments, QString& result,
                         int& type) override;
    // pzt: the default report entry's date, or its year, month or day.
    int EvalContextDate(CCaculateChild* evaluator, const QString& arguments, QString& result, int& type);
    // p, jp, pj, dp, pd, pk: the default report entry's amounts and texts.
    int EvalContextValue(CCaculateChild* evaluator, const QString& name, const QString& arguments, QString& result,
                         int& type);
    // f, n and y codes (normalised: fj, fd, nj, nd, yjc, ydc, yjm, ydm) over MY or NU, on the
    // lines whose mark is one of the suffix's digits. Answered from the evaluator's fetch
    // batch when it can (ZwFetchBatch.h), else by its own query.
    int EvalAmount(CCaculateChild* evaluator, const QString& code, const QString& column, const QString& arguments,
                   const QString& suffix, QString& result, int& type);
    // t codes: the balances of the lowest-level keys, debit ones added (tj.) or credit ones (td.).
    int EvalSidedBalance(CCaculateChild* evaluator, const QString& code, const QString& column,
                         const QString& arguments, const QString& suffix, QString& result, int& type);
    // tl: what the credit group passed to the debit group, voucher by voucher.
    int EvalTransfer(CCaculateChild* evaluator, const QString& arguments, const QString& marks, QString& result,
                     int& type);
    // tll, tp, tpp: formulas of tl terms evaluated by a child evaluator.
    int EvalTransferFormula(CCaculateChild* evaluator, const QString& name, const QString& suffix,
                            const QString& arguments, QString& result, int& type);
    // k, kj, kd, jk, dk: net turnover without what moved between the two groups.
    int EvalNetExcluding(CCaculateChild* evaluator, const QString& name, const QString& suffix,
                         const QString& arguments, QString& result, int& type);
    // A code argument (subjects \ first projects \ second projects \ units \ JC mark) as the
    // conditions of its parts, each followed by " And "; split is set when it addresses PM.
    // `subjects`, when given, receives the subject codes of a code of one part;
    // `subjectsOfAnyPart` (given with `subjects`) those of any code.
    static bool BuildLedgerCodeCondition(CCaculateChild* evaluator, const QString& argument, QString& condition,
                                         bool& split, QStringList* subjects = nullptr,
                                         QStringList* subjectsOfAnyPart = nullptr);
};

// One voucher's share in tl (date and number), read from its lines: 1 with the amount, 0
// when it lacks a matching line on one side, -1 when it has other lines on both sides and
// cannot be split. The conditions select the debit and the credit group's subjects.
int VoucherTransferAmount(JetDb& db, const QString& debitCondition, const QString& creditCondition,
                          const QString& date, const QString& number, double& amount);
// A ledger function's number as text: up to six decimals, no separators, "" below 1e-7.
QString LedgerNumberText(double value);
