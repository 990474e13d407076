#pragma once

#include "docview/FormDataType.h"

// The single-entry books' module object (module 2, tab "单式账"): its eight document
// templates with their rights and icons, the accounts XM and records PX of a year file and
// their upgrades, the defaults of a new year file, the carry-forward items, the calendar
// hooks, the log operations and the report functions "xm…" (XmFunctions.cpp).
class CXmDataType : public CFormDataType {
public:
    CXmDataType();

    // Templates 120, 121, 122, 127, 126, 128, 129, 130 (resource 310, frame CFormChildFrm),
    // each with one open-only entry; the classes of 120 are this folder's, the others'
    // come from the folders that build them. Also describes resource 310 (the "设置(&S)"
    // popup, the tool bar and the accelerators of the module's windows).
    void RegisterTemplates() override;
    // A new file: XM and PX with their indexes, then WBT and WBR when the file lacks them.
    // A file that has XM is upgraded: "Opno" in PX (FillBookEntryOperators), then "LY"/"bz"
    // in PX with "K0"/"K1"/"DW" in XM; each step is one transaction together with the field
    // that marks it, so a step that fails leaves the file as it was and runs again at the
    // next open.
    void CreateTables(JetDb& db) override;
    // The import's question names XM and PX, which the interface does not carry.
    void GetStandardRecordKinds(QList<StandardRecordKind>& kinds) override;
    // The module's (empty) variable table and the print formats of templates 120 to 130.
    void InitNewYearFile(JetDb& db, int year) override;
    // Rights "02" + 01, 06, 07, 08, 09, 11, 12, 13, 14.
    void GetFunctionList(QStringList& codes, QStringList& names) override;
    // The shared right "0002" "外币账户设置".
    void GetExtraRights(QStringList& codes, QStringList& names) override;
    // For "OPR": PX.opno.
    void GetDependentTables(const QString& key, QStringList& tables, QStringList& columns) override;
    void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format) override;
    // 100 外币科目, 101 外币汇率, 0 单式账科目, 1 单式账账簿余额.
    void GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts) override;
    bool CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear,
                           QWidget* progress) override;
    // Rates and subjects need the currencies, the balances the subjects.
    QList<int> GetCarryForwardPrerequisites(int number) override;
    // Refuses ("在修改的范围内已有单式账账簿记录，修改失败!") to move a month boundary over
    // records; opening records do not count.
    bool CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate) override;
    // A new first day of the year moves the opening records to it.
    void OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate) override;
    // The shared log operation 20 "外币账户设置".
    void AddSystemLogOperations(QList<int>& codes, QStringList& names) override;
    // 0 "账户设置", 1 "账户年初余额", 2 "数据操纵" (logged as 200, 201, 202).
    void GetLogOperations(QList<int>& codes, QStringList& names) override;

    // --- report functions (XmFunctions.cpp) ---
    // "xm" + an amount code: 0 not one of them, 1 evaluated (a number, type 4), -1 failed
    // with the evaluator's error set.
    int EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments, QString& result,
                         int& type) override;
    // Classes f, n, y (canonical codes fj, fd, nj, nd, yjc, ydc, yjm, ydm) over MY, or NU
    // when `amounts` is false.
    static int SumRecords(CCaculateChild* evaluator, bool amounts, const QString& code, const QString& arguments,
                          QString& result, int& type);
    // Class t: the accounts' balances of one side, from one grouped query.
    static int SumBalancesBySide(CCaculateChild* evaluator, bool amounts, const QString& code,
                                 const QString& arguments, QString& result, int& type);
};

// Records without an operator get the lowest-numbered operator other than the supervisor
// 101; with no such operator they stay as they are. Runs inside the caller's transaction.
void FillBookEntryOperators(JetDb& db);
