/*
 * Calculates and audits the cells of a report table, area by area, without changing the model it
 * is given. CBbAreaWalk holds the areas, the position and the evaluator, and its Run loop repeats
 * LoadCell, EvaluateCell and the step to the next cell, which CBbCalcRun and CBbAuditRun supply in
 * their own way. A calculation may go over an area several times, once per formula pass, while an
 * audit goes over it once. Values are held in m_values and in the evaluator's default report, and
 * a change has to reach both. A file locked by another operator halts the run on its cell, so that
 * running on tries it again. FormulaTrialError uses the same runs on a single cell to check a
 * formula just typed.
 */
#include "report/BbCalc.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

CBbTableId CBbTableId::File(const QString& path)
{
    CBbTableId id;
    id.path = path;
    return id;
}

CBbTableId CBbTableId::Stored(const QString& yearFile, std::int32_t nNo, const QString& sSubNo)
{
    CBbTableId id;
    id.yearFile = yearFile;
    id.nNo = nNo;
    id.sSubNo = sSubNo;
    return id;
}

// A stored table is told by its sub-number, a report file by its extension.
bool CBbTableId::IsSubTable() const
{
    if (IsStored())
        return !sSubNo.isEmpty();
    return CVkFontHelper::GetFileExtension(path) == u"QRS";
}

QString CBbTableId::Name() const
{
    if (!IsStored())
        return path;
    // The three texts are filled in one step, so a "%2" inside the file's path stays as it is. A
    // main table has an empty sub-number, and its name then ends with the backslash.
    return QStringLiteral("%1\\%2\\%3").arg(yearFile, QString::number(nNo), sSubNo);
}

QString CBbTableId::ShownName() const
{
    return QString(Name()).replace(u'\\', u'/');
}

// Gives the id of a sub-table belonging to this table, or the id itself if it already is one. Only
// the name is formed and no file is looked for: "D:/r/Q1.QRX" gives "D:/r/Q1/1.QRS", and a stored
// main table gets sub-number 1.
CBbTableId CBbTableId::SubTableStandIn() const
{
    if (IsSubTable())
        return *this;
    if (IsStored())
        return Stored(yearFile, nNo, QStringLiteral("1"));
    // A report file's sub-tables lie in a folder named after it.
    const QFileInfo report(path.isEmpty() ? QStringLiteral("新报表.QRX") : path);
    return File(QDir(report.path()).filePath(report.completeBaseName() + QStringLiteral("/1.QRS")));
}

// ---------------------------------------------------------------- areas

namespace {

// Rows count from 0 in the model and from 1 in the name: row 4 is shown as 5.
QString CellName(int column, int row)
{
    return ColumnNumberToLetters(column) + QString::number(row + 1);
}

} // namespace

// Selection mode 0 takes the whole grid, mode 1 the current cell, and any other mode the stored
// areas followed by the current selection. If nothing is left after clipping, there is no area and
// the area text stays empty.
CBbAreaWalk::CBbAreaWalk(const CVkbbData& model, const CBbTableId& table)
    : m_strTableName(table.Name()), m_nRows(model.nRowNum), m_nCols(model.nColNum), m_numFmt(model.arNumFmt),
      m_table(table)
{
    if (model.nSelMode == 0) {
        m_areas << CVkbbRect{0, 0, model.nColNum - 1, model.nRowNum - 1};
    } else if (model.nSelMode == 1) {
        m_areas << CVkbbRect{model.ptCur.first, model.ptCur.second, model.ptCur.first, model.ptCur.second};
    } else {
        m_areas << model.arArea;
        const CVkbbRect& s = model.rectSel;
        // The selection's corners may come in either order: left 5 and right 2 become 2 to 5.
        m_areas << CVkbbRect{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                             std::max(s.top, s.bottom)};
    }
    // Areas are kept inside the grid: a stored selection may be stale.
    for (qsizetype i = m_areas.size() - 1; i >= 0; --i) {
        // In a grid of 10 columns, an area over columns 8 to 12 shrinks to 8 to 9, while one over
        // 11 to 12 becomes 11 to 9 and is dropped. The loop goes backwards so that a removal does
        // not shift the areas still to be looked at.
        CVkbbRect& a = m_areas[i];
        a.left = std::max(0, a.left);
        a.top = std::max(0, a.top);
        a.right = std::min(m_nCols - 1, a.right);
        a.bottom = std::min(m_nRows - 1, a.bottom);
        if (a.left > a.right || a.top > a.bottom)
            m_areas.removeAt(i);
    }
    if (m_areas.size() > 1) {
        m_strAreaText = QStringLiteral("多区域：共 %1 个区域").arg(m_areas.size());
    } else if (m_areas.size() == 1) {
        const CVkbbRect& a = m_areas[0];
        if (a.left == a.right && a.top == a.bottom)
            m_strAreaText = QStringLiteral("单元格：") + CellName(a.left, a.top);
        else
            m_strAreaText = (a == CVkbbRect{0, 0, m_nCols - 1, m_nRows - 1} ? QStringLiteral("全部")
                                                                             : QStringLiteral("单区域")) +
                            QStringLiteral("：%1 至 %2").arg(CellName(a.left, a.top), CellName(a.right, a.bottom));
    }
    if (!m_areas.isEmpty()) {
        m_nCol = m_areas[0].left;
        m_nRow = m_areas[0].top;
    }
}

bool CBbAreaWalk::AtStart() const
{
    return !m_areas.isEmpty() && m_nCol == m_areas[0].left && m_nRow == m_areas[0].top;
}

QString CBbAreaWalk::CellLabel() const
{
    return CellName(m_nCol, m_nRow);
}

// Gives the evaluator the table's values, so the derived constructors must fill m_values before
// calling it. Later changes are passed on one cell at a time with SetDefaultReportCell.
void CBbAreaWalk::PrepareEvaluator(const CVkbbData& model)
{
    m_evaluator.EditDefaultReport().Set(m_strTableName, m_nRows, m_nCols, m_values);
    m_evaluator.m_varTab = model.varTab;
    m_evaluator.m_bComments = true;
    m_evaluator.m_nPass = 0;
    m_evaluator.Prepare();
}

void CBbAreaWalk::MarkFailedCells(const CVkbbData& model)
{
    // Only an empty cell is taken over as failed: one that holds a value has something to be read.
    // Indexes outside the grid are passed over.
    for (const int index : model.failedCells)
        if (index >= 0 && index < m_values.size() && m_values[index].isEmpty()) {
            m_evaluator.SetDefaultReportCellFailed(index, true);
            m_failedCells.insert(index);
        }
}

// A cell with a fetch formula but no value may never have been computed, may fail, or may rightly
// be empty. It is marked so that a formula reading it makes EvaluateFormula find out.
// MarkFailedCells has to run first, because cells known to have failed are left out here.
void CBbAreaWalk::MarkUnsettledCells(const CVkbbData& model, const QStringList& fetches)
{
    for (qsizetype i = 0; i < fetches.size() && i < m_values.size(); ++i)
        if (!CCaculate::IsBlank(fetches[i]) && m_values[i].isEmpty() && !m_failedCells.contains(int(i))) {
            m_evaluator.SetDefaultReportCellMark(int(i), CBbRefReportSet::Unsettled);
            m_unsettled.insert(int(i));
        }
    if (m_unsettled.isEmpty())
        return;
    // The copy is made only when there is something to settle; without it EvaluateFormula never
    // calls Settle.
    m_settleModel = std::make_unique<CVkbbData>(model);
    m_settleModel->varTab = model.varTab;  // a copy leaves them out
    // The whole grid is computed, whatever is selected, as an unsettled cell may lie outside the
    // selection.
    m_settleModel->nSelMode = 0;
}

// Finds out the state of the unsettled cells by calculating the copied model. On false nothing has
// been settled and the copy is kept, so a later read can try again; m_busyFile then tells a locked
// file from a stopped run.
bool CBbAreaWalk::Settle()
{
    // Nothing of the copy's figures is kept: only what it tells about the unsettled cells.
    CBbCalcRun calc(*m_settleModel, m_table, false);
    // The inner run was built with settle false, so it marks no unsettled cells and cannot start a
    // further settling run.
    calc.Run();
    if (const JetError* busy = calc.BusyFile()) {
        m_busyFile = *busy;
        return false;
    }
    // A run that ended early says nothing reliable about the cells it did not reach, so none of
    // its findings are used.
    if (calc.AreasRemain() || calc.m_evaluator.m_bCancelled)
        return false;
    for (const int index : std::as_const(m_unsettled)) {
        if (m_evaluator.DefaultReportCellMark(index) != CBbRefReportSet::Unsettled)
            continue;  // computed, or failed, by this run meanwhile
        // There are three outcomes: the formula failed, it gives a value this table does not hold
        // yet, or it gives an empty result. In the last case the mark is removed and the cell
        // reads as an ordinary empty one.
        if (calc.m_failedCells.contains(index)) {
            m_evaluator.SetDefaultReportCellMark(index, CBbRefReportSet::Failed);
            m_failedCells.insert(index);
        } else if (!calc.m_values.value(index).isEmpty()) {
            m_evaluator.SetDefaultReportCellMark(index, CBbRefReportSet::Uncomputed);
        } else {
            m_evaluator.SetDefaultReportCellMark(index, std::nullopt);
        }
    }
    m_unsettled.clear();
    // Dropping the copy also makes sure that EvaluateFormula settles no second time.
    m_settleModel.reset();
    return true;
}

void CBbAreaWalk::LoadCell()
{
    m_evaluator.m_nCurCol = m_nCol;
    m_evaluator.m_nCurRow = m_nRow;
}

// Evaluates from the current cell on and calls refresh after each one, failed cells included. On a
// locked file, or a failure with the pause set, it returns without moving, so the next call
// evaluates the same cell again. After a stop it has already moved on, and the next call starts
// with the following cell.
void CBbAreaWalk::Run(const std::function<void()>& refresh)
{
    // A stop request left over from a single step would otherwise end this run after its first
    // cell.
    m_bStop = false;
    while (AreasRemain()) {
        LoadCell();
        const bool ok = EvaluateCell();
        if (refresh)
            refresh();
        // Every later cell would wait for the same file: the cell is tried again once the
        // operator says so.
        if (m_busyFile)
            return;
        if (!ok && m_bPauseOnError)
            return;
        if (!NextCell())
            break;
        if (m_bStop) {
            m_bStop = false;
            // The position has changed since the last LoadCell, so the cell the run now stands on
            // is loaded before returning.
            LoadCell();
            return;
        }
    }
}

// Goes left to right, then down: in B2:C3 the order is B2, C2, B3, C3. On false the position lies
// below the area, and the caller must set it anew.
bool CBbAreaWalk::StepInArea()
{
    const CVkbbRect& a = m_areas[m_nArea];
    if (++m_nCol > a.right) {
        m_nCol = a.left;
        ++m_nRow;
    }
    return m_nRow <= a.bottom;
}

// On false m_nArea has passed the last area and the position is left alone, so callers check
// AreasRemain before using the area again.
bool CBbAreaWalk::NextArea()
{
    if (++m_nArea >= m_areas.size())
        return false;
    m_nCol = m_areas[m_nArea].left;
    m_nRow = m_areas[m_nArea].top;
    return true;
}

// Evaluates a formula for the current cell and, if it met an unsettled cell, settles those cells
// and evaluates it once more. On false, error holds the text to show, and a set m_busyFile means
// that the cell itself is not to blame.
bool CBbAreaWalk::EvaluateFormula(const QString& formula, QString& result, int& type, QString& error)
{
    if (EvaluateOnce(formula, result, type, error))
        return true;
    // It read a cell whose state is still unknown: found out, the formula is read again.
    if (!m_busyFile && error.startsWith(CCaculateChild::kUnsettledCellText) && m_settleModel) {
        if (!Settle()) {
            if (m_busyFile) {
                error = DatabaseErrorText(*m_busyFile);
            } else {
                // Settling that ended early without a locked file counts as the operator's cancel,
                // which stops this run too.
                error = CCaculate::kCancelledText;
                m_bStop = true;
            }
            return false;
        }
        // A successful evaluation does not write error, so the first attempt's text has to be
        // cleared here.
        error.clear();
        return EvaluateOnce(formula, result, type, error);
    }
    return false;
}

bool CBbAreaWalk::EvaluateOnce(const QString& formula, QString& result, int& type, QString& error)
{
    m_evaluator.m_nCurCol = m_nCol;
    m_evaluator.m_nCurRow = m_nRow;
    try {
        if (m_evaluator.Evaluate(result, type, formula))
            return true;
    } catch (const JetError& engine) {
        // A file another operator holds is told as such; the engine's text goes to the log.
        error = DatabaseErrorText(engine);
        // Only a lock sets m_busyFile, on which the callers leave the cell as it was; any other
        // database error fails the cell with its text.
        if (engine.kind() == JetErrorClass::Locked)
            m_busyFile = engine;
        return false;
    }
    int code = 0;
    int position = 0;
    m_evaluator.GetError(&code, error, &position);
    // A token left over is told where it stands, as the typed check tells it.
    if (code == -8)
        error = QStringLiteral("第 %1 个字符处：%2").arg(m_evaluator.ErrorCharacter()).arg(error);
    // The operator stopped the cell's queries: the run stops after it.
    if (m_evaluator.m_bCancelled)
        m_bStop = true;
    return false;
}

// ---------------------------------------------------------------- calculation

CBbCalcRun::CBbCalcRun(const CVkbbData& model, const CBbTableId& table, bool settle) : CBbAreaWalk(model, table)
{
    model.GetLayerArray(m_formulas, 1);
    model.GetLayerArray(m_values, table.ValueLayer());
    // In a sub-table, layer 0 is the parent's text. A cell counts as taken when anything but
    // commas is left in it: "1,234" does, a lone "," does not.
    if (table.IsSubTable()) {
        QStringList parent;
        model.GetLayerArray(parent, 0);
        for (qsizetype i = 0; i < parent.size(); ++i)
            if (!parent[i].remove(u',').isEmpty())
                m_parentTextCells.insert(int(i));
    }
    // With the filter on, only the formulas of the pass in m_nPass are computed; NextCell raises
    // that number.
    m_evaluator.m_bPassFilter = true;
    m_evaluator.m_bStrict = true;
    PrepareEvaluator(model);
    MarkFailedCells(model);
    if (settle)
        MarkUnsettledCells(model, m_formulas);
    // The flag is part of both inner conditions, so the search ends at the first formula found.
    for (const CVkbbRect& area : std::as_const(m_areas))
        for (int row = area.top; row <= area.bottom && !m_bAnyFormula; ++row)
            for (int column = area.left; column <= area.right && !m_bAnyFormula; ++column)
                m_bAnyFormula = !CCaculate::IsBlank(m_formulas.value(row * m_nCols + column));
    // With no fetch formula in the areas, the cells whose text reads like one are noted, so that
    // EndText can name them.
    if (!m_bAnyFormula)
        for (const CVkbbRect& area : std::as_const(m_areas))
            for (int row = area.top; row <= area.bottom; ++row)
                for (int column = area.left; column <= area.right; ++column) {
                    const QString& cell = model.GetCell(column, row);
                    if (CCaculate::ReadsAsFormula(CVkbbData::GetPlainLayer(cell, 0)) ||
                        CCaculate::ReadsAsFormula(CVkbbData::GetPlainLayer(cell, 3)))
                        m_formulaLikeTexts << CellName(column, row);
                }
    // Called from the constructor, this runs the class's own LoadCell, never an override in a
    // derived class.
    LoadCell();
}

// Takes over the label and formula of the current cell and clears what the last one left. Fail and
// EvaluateCell use the label, so this must follow each change of position.
void CBbCalcRun::LoadCell()
{
    m_strLabel = CellLabel();
    m_strFormula = m_formulas.value(CellIndex());
    m_strResult.clear();
    m_strHint.clear();
    m_evaluator.m_nCurCol = m_nCol;
    m_evaluator.m_nCurRow = m_nRow;
}

// Applies the cell's number format, with the maximum never below the minimum: (2, 0) is used as 2
// and 2, (-1, 3) as 0 and 3. Commas are taken out of the text that is stored.
QString CBbCalcRun::FormatValue(double value, int index) const
{
    const CVkbbPair format = m_numFmt.value(index, CVkbbPair(0, 0));
    const int minimum = std::max(0, format.first);
    const int maximum = std::max(minimum, format.second);
    return FormatNumber(value, 0, minimum, maximum).remove(u',');
}

// Evaluates the formulas of the areas once in advance, only to gather their fetches in a batch
// shared with the run; the results are thrown away. EvaluateCell calls it before the first cell.
void CBbCalcRun::CollectFetches()
{
    m_bCollected = true;
    auto batch = std::make_shared<CFetchBatch>();
    // Set before CopyContextTo, since the collector is handed the batch in no other way here.
    m_evaluator.m_pFetchBatch = batch;
    // A copy of the evaluator collects, so that the reports it opens stay out of the run's cache.
    CCaculateChild collector;
    m_evaluator.CopyContextTo(&collector);
    collector.m_bComments = true;
    // The filter is off here, so that formulas of later passes are gathered in the same round.
    collector.m_bPassFilter = false;
    // Each way out below has to switch this off again, because the run's own evaluator goes on
    // with the same batch.
    batch->m_bCollecting = true;
    for (const CVkbbRect& area : std::as_const(m_areas))
        for (int row = area.top; row <= area.bottom; ++row)
            for (int column = area.left; column <= area.right; ++column) {
                const QString formula = m_formulas.value(row * m_nCols + column);
                if (CCaculate::IsBlank(formula))
                    continue;
                collector.m_nCurCol = column;
                collector.m_nCurRow = row;
                QString result;
                int type = CCaculate::TypeNumber;
                try {
                    collector.Evaluate(result, type, formula);
                } catch (const JetError& engine) {
                    // A busy file stops the run before its first figure, rather than have each
                    // cell wait for it again; any other error the calculation proper meets and
                    // reports.
                    if (engine.kind() == JetErrorClass::Locked) {
                        batch->m_bCollecting = false;
                        m_evaluator.m_pFetchBatch.reset();
                        // Nothing counts as collected after a lock, so the next attempt starts the
                        // collection afresh.
                        m_bCollected = false;
                        m_busyFile = engine;
                        return;
                    }
                }
                // Stopped by the operator: the cell fails with that, and the run stops.
                if (collector.m_bCancelled) {
                    batch->m_bCollecting = false;
                    // The batch stays marked as collected, so going on after the stop does not
                    // collect again. EvaluateCell turns this flag into one failed cell.
                    m_bCollectCancelled = true;
                    return;
                }
            }
    batch->m_bCollecting = false;
}

// Clears the value in both places; left in the evaluator's report, other formulas would still read
// it.
void CBbCalcRun::ForgetValue(int index)
{
    if (index < m_values.size()) {
        m_values[index].clear();
        m_evaluator.SetDefaultReportCell(index, QString());
    }
}

// Records the failure of the current cell under m_strLabel, so index must be the cell LoadCell
// loaded last. A cell has one entry at most: a new failure replaces the old one in its place, and
// the cell leaves m_computed, so EndText does not count it twice.
void CBbCalcRun::Fail(int index, const QString& reason)
{
    m_strHint = reason;
    CBbCalcFailure failure{m_strLabel, m_formulas.value(index), reason};
    auto same = std::find_if(m_failures.begin(), m_failures.end(),
                             [&](const CBbCalcFailure& f) { return f.label == failure.label; });
    if (same != m_failures.end())
        *same = failure;
    else
        m_failures.append(failure);
    ForgetValue(index);
    m_computed.remove(index);
    // What reads it fails in turn, rather than take its missing value for a figure.
    m_evaluator.SetDefaultReportCellFailed(index, true);
    m_failedCells.insert(index);
}

QString CBbCalcRun::EndText() const
{
    if (!m_bAnyFormula) {
        QString text = QStringLiteral("计算完毕：计算区域中没有取数公式，没有计算任何单元格。");
        // At most five cells are named: of 7, the first five followed by "等" and the number 7; of
        // 3, all of them with "共" and 3.
        if (!m_formulaLikeTexts.isEmpty())
            text += QStringLiteral("%1%2 %3 个单元格的正文像公式，但不是取数公式；取数公式请在取数公式编辑状态（F4）中输入。")
                        .arg(m_formulaLikeTexts.mid(0, 5).join(u'、'))
                        .arg(m_formulaLikeTexts.size() > 5 ? QStringLiteral("等") : QStringLiteral("共"))
                        .arg(m_formulaLikeTexts.size());
        return text;
    }
    return QStringLiteral("计算完毕：%1 个单元格已计算，%2 个单元格计算失败。").arg(m_computed.size()).arg(m_failures.size());
}

QString CBbCalcRun::FailureText() const
{
    if (m_failures.isEmpty())
        return QString();
    QString text = QStringLiteral("有 %1 个单元格的公式出错，未计算（已清空）：\n").arg(m_failures.size());
    // The three texts are filled in one step, so a "%" sign with a digit in a formula is not taken
    // for a place to fill.
    for (const CBbCalcFailure& f : m_failures)
        text += QStringLiteral("\n%1  %2\n      %3").arg(f.label, f.formula.trimmed(), f.reason);
    return text;
}

bool CBbCalcRun::EvaluateCell()
{
    // Forgetting the locked file is what lets a repeated run try it again.
    m_busyFile.reset();
    if (m_bBatch && !m_bCollected)
        CollectFetches();
    // Cleared so that a pass number left by the previous cell is not taken for this one's; a
    // formula without a prefix counts as pass 0.
    m_evaluator.m_nFormulaPass = 0;
    m_strResult.clear();
    const int index = CellIndex();
    // The cancel met while collecting is used up here: it fails this one cell and stops the run,
    // and the next cell is evaluated normally.
    if (std::exchange(m_bCollectCancelled, false)) {
        Fail(index, CCaculate::kCancelledText);
        m_bStop = true;
        return false;
    }
    // A file another operator holds fails the calculation, never the cell: its value stays
    // and the run stands on it until the operator tries again.
    if (m_busyFile) {
        m_strHint = DatabaseErrorText(*m_busyFile);
        return false;
    }
    QString formula = m_formulas.value(index);
    if (QString(formula).remove(u' ').isEmpty()) {
        m_strHint = QStringLiteral("无公式!");
        // Cells without a formula count as done too, since NextCell compares the number of done
        // cells with the size of the area.
        m_done.insert(index);
        // Nothing to compute: its value is the operator's, never a failure.
        m_failures.removeIf([&](const CBbCalcFailure& f) { return f.label == m_strLabel; });
        return true;
    }
    // Such a cell holds no value of its own (CVkbbData::SetCellLayer): a figure computed there
    // would be lost without a word.
    if (m_parentTextCells.contains(index)) {
        // Marked as done although it fails, as no later pass could change the outcome.
        m_done.insert(index);
        Fail(index, kParentTextCellText);
        return false;
    }
    m_evaluator.m_nPass = m_nPass;
    QString result;
    int type = CCaculate::TypeNumber;
    QString error;
    const bool ok = EvaluateFormula(formula, result, type, error);
    if (m_busyFile) {
        m_strHint = error;
        return false;
    }
    // A formula of another pass is neither done nor stored now. One with prefix 2 is visited in
    // passes 0 and 1 without effect and computed in pass 2.
    const bool thisPass = m_evaluator.m_nFormulaPass == m_nPass;
    if (thisPass)
        m_done.insert(index);
    if (!ok) {
        // A value left from an earlier run would pass for this run's.
        Fail(index, error.isEmpty() ? QStringLiteral("错误!") : error);
        return false;
    }
    if (!thisPass)
        return true;
    m_failures.removeIf([&](const CBbCalcFailure& f) { return f.label == m_strLabel; });
    // A cell that failed before is readable again, so formulas evaluated after it get its figure.
    m_evaluator.SetDefaultReportCellFailed(index, false);
    m_failedCells.remove(index);
    m_computed.insert(index);
    m_strHint = QStringLiteral("正确!");
    // Numbers are stored in the cell's own format, texts as they come.
    const QString value = type == CCaculate::TypeNumber ? FormatValue(CCaculate::ReadNumber(result), index) : result;
    m_strResult = value;
    if (index < m_values.size()) {
        // Both copies are set, so that the cells computed after this one read the new value.
        m_values[index] = value;
        m_evaluator.SetDefaultReportCell(index, value);
    }
    return true;
}

// Both edges belong to the area: B2:C4 has 2 times 3, that is 6 cells.
int CBbCalcRun::AreaCellCount() const
{
    const CVkbbRect& a = m_areas[m_nArea];
    return (a.right - a.left + 1) * (a.bottom - a.top + 1);
}

bool CBbCalcRun::NextCell()
{
    if (!AreasRemain())
        return false;
    if (StepInArea())
        return true;
    // A prefix has at most two digits: after pass 99 a cell that is still not done (its
    // formula corrected to an earlier pass) can never be, and the next area follows.
    if (m_done.size() < AreaCellCount() && m_nPass < 99) {
        // The area is gone over again for the next pass. If one of 6 cells has prefix 2, m_done
        // holds 5 after passes 0 and 1 and 6 after pass 2, and only then does the next area
        // follow.
        ++m_nPass;
        m_nCol = m_areas[m_nArea].left;
        m_nRow = m_areas[m_nArea].top;
        return true;
    }
    m_nPass = 0;
    // m_done counts the cells of one area only; kept over, it would make the next area look
    // finished too early.
    m_done.clear();
    return NextArea();
}

// Moves first and then evaluates, so the cell the run stood on is left as it is.
void CBbCalcRun::Next()
{
    if (!AreasRemain())
        return;
    if (NextCell()) {
        LoadCell();
        EvaluateCell();
    }
}

void CBbCalcRun::SetCurrentFormula(const QString& formula)
{
    const int index = CellIndex();
    // Only the run's own list of formulas changes, not the model. Past the last area the position
    // belongs to no cell, so nothing is set.
    if (AreasRemain() && index < m_formulas.size())
        m_formulas[index] = formula;
}

// ---------------------------------------------------------------- audit

namespace {

// A condition's one comparison at its outermost level: its two sides; false when it has none,
// or more than one, or joins conditions (&&, ||).
bool SplitComparison(const QString& condition, QString& left, QString& right)
{
    // Only signs outside quotes, parentheses and brackets count. In "SUM(A1=2)+1>=B3" the first
    // "=" lies inside the parentheses, so the sides are "SUM(A1=2)+1" and "B3".
    int depth = 0;
    bool quoted = false;
    qsizetype at = -1;
    qsizetype length = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const char16_t c = condition[i].unicode();
        if (c == u'"')
            quoted = !quoted;
        if (quoted || c == u'"')
            continue;
        if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            --depth;
        } else if (depth == 0) {
            const char16_t next = i + 1 < condition.size() ? condition[i + 1].unicode() : 0;
            if ((c == u'&' && next == u'&') || (c == u'|' && next == u'|'))
                return false;
            qsizetype width = 0;
            // The two-character signs are tried first; otherwise ">=" would count as two
            // comparisons and be refused.
            if ((c == u'<' || c == u'>' || c == u'!') && next == u'=')
                width = 2;
            else if (c == u'<' || c == u'>' || c == u'=')
                width = 1;
            if (width == 0)
                continue;
            if (at >= 0)
                return false;
            at = i;
            length = width;
            i += width - 1;
        }
    }
    if (at < 0)
        return false;
    left = condition.left(at).trimmed();
    right = condition.mid(at + length).trimmed();
    // A sign with nothing on one side, as in ">5", is no comparison that could be shown.
    return !left.isEmpty() && !right.isEmpty();
}

} // namespace

// Tells what the two sides of a failed rule came to, or returns an empty text if it is no single
// comparison. Comments and pass prefix are taken off first, as they would end up in one of the
// sides.
QString CBbAuditRun::SideValues(const QString& formula)
{
    QString condition = formula;
    m_evaluator.StripFormulaComments(condition);
    m_evaluator.TakeFormulaPass(condition);
    QString left, right;
    if (!SplitComparison(condition, left, right))
        return QString();
    const auto value = [&](const QString& side) {
        QString result, error;
        int type = CCaculate::TypeNumber;
        // Comment handling is off only while a bare side is evaluated, and set back for the cells
        // that follow.
        const bool comments = std::exchange(m_evaluator.m_bComments, false);
        const bool ok = EvaluateFormula(side, result, type, error);
        m_evaluator.m_bComments = comments;
        // A side that cannot be evaluated shows its error in place of a value.
        if (!ok)
            return error;
        if (type != CCaculate::TypeNumber)
            return result;
        const QString number = CCaculate::NumberText(CCaculate::ReadNumber(result));
        return number.isEmpty() ? QStringLiteral("0") : number;
    };
    return QStringLiteral("左边：%1，右边：%2").arg(value(left), value(right));
}

// Audit formulas come from layer 2. The pass filter is off because an audit goes over each area
// once. Layer 1 is read only to learn which empty cells should have been computed.
CBbAuditRun::CBbAuditRun(const CVkbbData& model, const CBbTableId& table, bool settle)
    : CBbAreaWalk(model, table)
{
    model.GetLayerArray(m_formulas, 2);
    model.GetLayerArray(m_values, table.ValueLayer());
    m_evaluator.m_bPassFilter = false;
    m_evaluator.m_bStrict = true;
    PrepareEvaluator(model);
    MarkFailedCells(model);
    if (settle) {
        QStringList fetches;
        model.GetLayerArray(fetches, 1);
        MarkUnsettledCells(model, fetches);
    }
}

bool CBbAuditRun::EvaluateCell()
{
    m_busyFile.reset();
    // Stays -1 when this cell gives no line, which tells the dialog that there is no row to show.
    m_nLastLine = -1;
    const QString formula = m_formulas.value(CellIndex());
    if (CCaculate::IsBlank(formula))
        return true;
    m_evaluator.m_nFormulaPass = 0;
    const QString label = CellLabel();
    QString result;
    int type = CCaculate::TypeNumber;
    QString error;
    bool ok = EvaluateFormula(formula, result, type, error);
    if (m_busyFile)
        return false;
    // A formula with a pass prefix other than 0 gives no line, whether its evaluation succeeded or
    // not.
    if (m_evaluator.m_nFormulaPass != 0)
        return true;
    if (ok && type != CCaculate::TypeNumber) {
        // A condition must be a number.
        m_evaluator.m_nError = -14;
        int code = 0, position = 0;
        m_evaluator.GetError(&code, error, &position);
        ok = false;
    }
    CBbAuditLine line;
    line.label = label;
    // Read before SideValues, which uses the same evaluator again for the two sides.
    line.remark = m_evaluator.GetRemark();
    line.formula = formula;
    if (ok) {
        // The result is cut to a whole number first: 2 or -1 holds, 0.4 becomes 0 and does not.
        const bool holds = CCaculate::TruncateToInt(CCaculate::ReadNumber(result)) != 0;
        line.result = holds ? QStringLiteral("正确!") : QStringLiteral("错误!");
        // What was compared, so that a failed rule can be judged without working it out.
        if (!holds) {
            const QString sides = SideValues(formula);
            if (!sides.isEmpty())
                line.remark = line.remark.isEmpty() ? sides : line.remark + QStringLiteral("；") + sides;
        }
    } else if (CCaculateChild::IsMarkedCellText(error)) {
        // The rule reads a cell the calculation could not compute: it can be neither right nor
        // wrong.
        line.result = QStringLiteral("无法审核：") + error;
    } else
        line.result = QStringLiteral("公式错误：") + error;
    m_nLastLine = -1;
    // A cell audited again keeps its place in the lines, so there is one line per label at most.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].label == label) {
            m_lines.removeAt(i);
            m_lines.insert(i, line);
            m_nLastLine = i;
            break;
        }
    if (m_nLastLine < 0) {
        m_lines.append(line);
        m_nLastLine = int(m_lines.size()) - 1;
    }
    // Tells whether the formula could be evaluated, not whether the rule holds: a rule that does
    // not hold returns true, so the pause on errors does not halt there.
    return ok;
}

bool CBbAuditRun::NextCell()
{
    if (!AreasRemain())
        return false;
    if (StepInArea())
        return true;
    return NextArea();
}

void CBbAuditRun::Next()
{
    if (AreasRemain() && NextCell())
        EvaluateCell();
}

// ---------------------------------------------------------------- the typed check

QString FormulaTrialError(const CVkbbData& model, const CBbTableId& table, int column, int row, int layer)
{
    // Only layers 1 and 2 hold formulas to try out; an empty return means that there is nothing to
    // report.
    if (layer != 1 && layer != 2)
        return QString();
    const QString formula = CVkbbData::GetPlainLayer(model.GetCell(column, row), layer);
    // The form is checked first and spares an evaluation; for a blank formula its result is
    // returned as it is.
    const QString formError = CVkbbData::FormulaFormError(formula);
    if (!formError.isEmpty() || CCaculate::IsBlank(formula))
        return formError;
    // A main table is tried under a sub-table's id too, so the check for text in layer 0 applies
    // to either kind of table.
    const CBbTableId trial = table.SubTableStandIn();
    if (layer == 1 && !CVkbbData::GetPlainLayer(model.GetCell(column, row), 0).remove(u',').isEmpty())
        return CBbCalcRun::kParentTextCellText;
    // The cell alone, computed as the calculation or the audit would: a name, month or code
    // only the evaluation can judge is told when the cell is left, not first at the run.
    CVkbbData cell = model;
    cell.varTab = model.varTab;  // a copy leaves them out
    cell.nSelMode = 1;
    cell.ptCur = CVkbbPair(column, row);
    std::unique_ptr<CBbAreaWalk> run;
    if (layer == 1) {
        // Settling is off, so checking one cell does not calculate the whole grid.
        auto calc = std::make_unique<CBbCalcRun>(cell, trial, false);
        calc->m_bBatch = false;
        // Switched off after the constructor, which turns it on: a formula with prefix 2 would
        // otherwise be skipped in pass 0 and its errors missed.
        calc->m_evaluator.m_bPassFilter = false;
        run = std::move(calc);
    } else {
        run = std::make_unique<CBbAuditRun>(cell, trial, false);
    }
    run->LoadCell();
    QString text;
    int code = 0;
    int position = 0;
    // A locked file or a cancel says nothing about the formula, so neither is reported as its
    // error. An audit rule that merely does not hold also counts as evaluated.
    if (run->EvaluateCell() || run->BusyFile() || run->m_evaluator.m_bCancelled)
        return QString();
    if (!run->m_evaluator.GetError(&code, text, &position) && text.isEmpty())
        return QString();
    return QStringLiteral("第 %1 个字符处：%2").arg(run->m_evaluator.ErrorCharacter()).arg(text);
}
