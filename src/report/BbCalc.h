#pragma once

#include "formula/CaculateChild.h"
#include "platform/db/JetError.h"
#include "report/VkbbData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Which table of a report is open: a report or sub-table file (path), or a report kept in
// a year file (its path, the report number and the sub-table number, "" the report itself).
struct CBbTableId {
    QString path;
    QString yearFile;
    std::int32_t nNo = -1;
    QString sSubNo;

    static CBbTableId File(const QString& path);
    static CBbTableId Stored(const QString& yearFile, std::int32_t nNo, const QString& sSubNo);
    bool IsStored() const { return nNo >= 0 && path.isEmpty(); }
    // A sub-table holds its values in layer 3, the report itself in layer 0.
    bool IsSubTable() const;
    int ValueLayer() const { return IsSubTable() ? 3 : 0; }
    // The path, or "year file\number\sub-table" for a stored report.
    QString Name() const;
    // The name as a caption shows it: "/" throughout, as in the year file's path.
    QString ShownName() const;
    // A sub-table of this report, its first month, for trying the report's formulas as its
    // sub-tables compute them; a sub-table is its own.
    CBbTableId SubTableStandIn() const;
};

// The walk over the areas of a report that calculation and audit share: the areas by the
// report's selection mode, their description and the current cell.
class CBbAreaWalk {
public:
    CBbAreaWalk(const CVkbbData& model, const CBbTableId& table);
    virtual ~CBbAreaWalk() = default;

    bool AreasRemain() const { return m_nArea < m_areas.size(); }
    // The current cell is the first area's top-left cell.
    bool AtStart() const;
    // The label of the current cell ("B3").
    QString CellLabel() const;
    int CellIndex() const { return m_nRow * m_nCols + m_nCol; }
    // Shows the current cell and tells the evaluator about it.
    virtual void LoadCell();
    // Evaluates the current cell; false on a formula error.
    virtual bool EvaluateCell() = 0;
    // The next cell; false when the run is complete.
    virtual bool NextCell() = 0;
    // Runs from the current cell until the end, until a failure with the pause switch on, or
    // until `refresh`, called after each cell, asks to stop (Stop), or the operator stops a
    // cell's queries (取消 past a second): the run then stands on the cell after the last one
    // evaluated, ready to continue. A cell that meets a file another operator holds stops the
    // run on that cell (BusyFile), so that running on computes it again.
    void Run(const std::function<void()>& refresh = {});
    void Stop() { m_bStop = true; }
    // The busy file that stopped the run, if one did.
    const JetError* BusyFile() const { return m_busyFile ? &*m_busyFile : nullptr; }

    QList<CVkbbRect> m_areas;  // left, top, right, bottom, in visiting order
    QString m_strAreaText;     // the description of the areas
    QString m_strTableName;
    int m_nCol = 0;
    int m_nRow = 0;
    int m_nArea = 0;
    int m_nRows = 0;
    int m_nCols = 0;
    QStringList m_values;    // the value layer of every cell
    QStringList m_formulas;  // the formula layer of every cell
    QList<CVkbbPair> m_numFmt;
    CCaculateChild m_evaluator;
    bool m_bPauseOnError = false;
    // Cells whose formula failed (in this run, or in the last one while they hold no value):
    // what reads them fails too. The editor keeps them in CVkbbData::failedCells.
    QSet<int> m_failedCells;

protected:
    bool m_bStop = false;
    std::optional<JetError> m_busyFile;
    CBbTableId m_table;
    // Sets the evaluator up for a run over this report (default report, variables).
    void PrepareEvaluator(const CVkbbData& model);
    // Takes over the model's failed cells that still hold no value.
    void MarkFailedCells(const CVkbbData& model);
    // A cell with a fetch formula and no value, unmarked, may be one that failed before the
    // report was last opened (its mark is lost), or one never calculated, or one whose figure
    // is 0 (an empty text): it is marked unsettled, and the first formula that reads one has
    // the report calculated on a copy (Settle) to tell which, then is evaluated again. So no
    // figure is built on a missing one, in a whole or a partial run, after a reopen as before.
    void MarkUnsettledCells(const CVkbbData& model, const QStringList& fetches);
    // One column right, or the next row's first column; false past the area's bottom row.
    bool StepInArea();
    // The next area's top-left cell; false (the cell left where it is) after the last.
    bool NextArea();
    // Evaluates in the evaluator; an engine error is a failure with its message.
    bool EvaluateFormula(const QString& formula, QString& result, int& type, QString& error);

private:
    bool EvaluateOnce(const QString& formula, QString& result, int& type, QString& error);
    // The report calculated on a copy: each unsettled cell becomes failed, uncomputed (the copy
    // computes a figure the cell lacks) or plain (its figure is 0). False when the copy met a
    // busy file (m_busyFile) or was stopped by the operator.
    bool Settle();

    std::unique_ptr<CVkbbData> m_settleModel;  // the report to calculate, while cells are unsettled
    QSet<int> m_unsettled;
};

// A cell the calculation could not compute.
struct CBbCalcFailure {
    QString label;    // "E22"
    QString formula;  // as evaluated
    QString reason;   // the evaluator's error text
};

// Report calculation: steps through the areas, evaluates each cell's fetch formula (layer 1)
// in passes by its prefix, formats numbers by the cell's number format and keeps the results
// in the value array. What a cell computes is seen at once by the formulas after it. Runs
// without a window: the dialog, and zwtool, drive it. Before its first cell the run evaluates
// every formula of its areas once to collect what they fetch (nothing is kept of those
// values), so that the modules answer the fetches from one read each (CFetchBatch).
class CBbCalcRun : public CBbAreaWalk {
public:
    // settle: cells whose state is unknown are found out when a formula reads one (see
    // MarkUnsettledCells); the typed check of one cell, and the copy that finds out, go without.
    CBbCalcRun(const CVkbbData& model, const CBbTableId& table, bool settle = true);

    // Shows the current cell: label, formula, cleared result and hint.
    void LoadCell() override;
    // Evaluates the current cell; false on a formula error (the hint tells it).
    bool EvaluateCell() override;
    // The next cell, a further pass or the next area.
    bool NextCell() override;
    // Moves to the next cell and evaluates it (the button 下一个).
    void Next();
    // Stores a corrected formula at the current cell.
    void SetCurrentFormula(const QString& formula);
    // Formats a computed number as the cell at `index` shows it.
    QString FormatValue(double value, int index) const;

    int m_nPass = 0;
    QSet<int> m_done;  // cells of the current area done
    QString m_strLabel;
    QString m_strFormula;
    QString m_strResult;
    QString m_strHint;
    // Every cell whose formula failed and that no later evaluation computed, in the order they
    // failed: such a cell holds no value.
    QList<CBbCalcFailure> m_failures;
    // The failures as the end of a run tells them: "" when there are none.
    QString FailureText() const;
    // How many cells the run computed and how many failed, as its end tells it; a run whose
    // areas hold no fetch formula says so, naming the cells whose text reads as one (typed
    // into a text layer, where nothing is computed).
    QString EndText() const;
    QSet<int> m_computed;  // cells whose formula this run computed
    // Fetch in one batch; off, every formula queries on its own.
    bool m_bBatch = true;
    // Why a formula in a sub-table's cell that shows the parent's text is not computed.
    static inline const QString kParentTextCellText = QStringLiteral("此单元格显示母表文字，不能设公式");

private:
    int AreaCellCount() const;
    void CollectFetches();
    // A cell not computed by this run: its old value goes.
    void ForgetValue(int index);
    // The cell fails with `reason`: listed (once) and emptied.
    void Fail(int index, const QString& reason);

    QSet<int> m_parentTextCells;  // a sub-table's cells that show the parent's text
    bool m_bAnyFormula = false;   // some cell of the areas has a fetch formula
    QStringList m_formulaLikeTexts;  // else: the cells whose text reads as a formula
    bool m_bCollected = false;
    bool m_bCollectCancelled = false;  // the operator stopped the collection's queries
};

// One line of the audit list.
struct CBbAuditLine {
    QString label;
    QString remark;
    QString result;
    QString formula;
};

// Report audit: evaluates each cell's audit formula (layer 2) as a condition and lists per
// cell whether it holds; the report is never changed.
class CBbAuditRun : public CBbAreaWalk {
public:
    // settle: a rule that reads an empty cell with a fetch formula has the report calculated on
    // a copy to tell whether the cell failed or was never computed (MarkUnsettledCells), so
    // that such a rule is "无法审核", never a comparison with a partial sum; the typed check of
    // one rule goes without it.
    CBbAuditRun(const CVkbbData& model, const CBbTableId& table, bool settle = true);

    bool EvaluateCell() override;
    bool NextCell() override;
    void Next();

    QList<CBbAuditLine> m_lines;
    int m_nLastLine = -1;  // the line the last evaluation wrote, -1 none

private:
    // "左边：…，右边：…" with the values of the condition's two sides, "" when it is not one
    // comparison.
    QString SideValues(const QString& formula);
};

// What the formula of layer 1 (fetch) or 2 (audit) at the cell would fail with when it is
// calculated or audited, "" when it would not (or meets a busy file, or is stopped):
// "第 n 个字符处：…". Its form first (CVkbbData::FormulaFormError), then the cell evaluated on
// its own over the model and the table; a report's own formulas are tried as its sub-tables
// compute them (SubTableStandIn). The editor tells it when a typed cell is left.
QString FormulaTrialError(const CVkbbData& model, const CBbTableId& table, int column, int row, int layer);
