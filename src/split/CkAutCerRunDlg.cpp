/*
 * Expands the entry lines of a voucher template into rows and evaluates each row's formulas into
 * voucher entries and attached lines. LoadLines comes first: it fills the rows, one flat list of
 * children and an index giving each row its stretch of that list. EvaluateLine then takes the row
 * at m_nIndex and sends its children, and after them the row itself, through RunLine, which
 * carries the children's sum along. Rows and index entries are matched by position, so they have
 * to be removed together.
 */
#include "split/CkAutCerRunDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"

#include <QTableWidget>
#include <cmath>

CCkAutCerRunDlg::CCkAutCerRunDlg(const QString& templateNumber, int year, int month, int day, QWidget* parent)
    : CZwAutCerRunDlg(templateNumber, year, month, day, parent)
{
}

CCkAutCerRunDlg::~CCkAutCerRunDlg() = default;

// Splits at backslashes outside double quotes and keeps the quotes: 101\"a\b"\7 gives 101, "a\b"
// and 7. An empty pattern gives one empty field.
QStringList CCkAutCerRunDlg::SplitPatternFields(const QString& pattern)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u'\\' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

bool CCkAutCerRunDlg::LoadLines()
{
    m_lines.clear();
    m_children.clear();
    m_index.clear();
    m_attachedMade.clear();
    JetDb& db = *GetYearDatabase();
    CZwAutCerArray lines;
    CZwAutCerArray::LoadTemplate(m_strNumber, lines, db);
    if (lines.isEmpty()) {
        VkMessageBox(QStringLiteral("此模板未定义凭证分录行！"));
        EndDialog(IDCANCEL);
        return false;
    }
    for (const CZwAutCer& line : lines) {
        if (line.KNO.trimmed().isEmpty())
            continue;
        const QStringList fields = SplitPatternFields(line.KNO);
        // A pattern has room for four fields. A longer one is reported and skipped while the other
        // lines go on; missing fields become empty texts.
        if (fields.size() > 4) {
            VkMessageBox(QStringLiteral("科目“") + line.KNO + QStringLiteral("”出错！"), MB_ICONINFORMATION);
            continue;
        }
        CCkPatterns patterns;
        for (int i = 0; i < 4; ++i)
            patterns[i] = fields.value(i);
        try {
            CCkPm::ExpandTemplateLine(m_lines, m_children, m_index, patterns, line, *m_pEvaluator, db);
        } catch (const JetError& error) {
            // A busy file is no fault of the subject: the run's button offers 重试.
            PassOnBusyFile(error);
            VkMessageBox(QStringLiteral("科目“") + line.KNO + QStringLiteral("”出错！"), MB_ICONINFORMATION);
        }
    }
    return true;
}

// Returns 1 when the line was evaluated, 0 when a needed formula failed and 2 when its amount
// formula belongs to another pass. With 2 the run has already moved on, so the caller must return
// without touching the row.
int CCkAutCerRunDlg::RunLine(const CZwAutCer& line, bool child, double& childSum, bool hasChildren, bool& produced)
{
    produced = false;
    CCaculateChild& evaluator = *m_pEvaluator;
    evaluator.m_context.subject = line.KNO;
    const QStringList fields = SplitPatternFields(line.KNO);
    // The evaluator is shared by all lines, so all four texts are set each time; otherwise a
    // shorter pattern would keep fields of the line before.
    for (int i = 0; i < 4; ++i)
        evaluator.EditDefaultReport().m_strTexts[i] = fields.value(i);

    evaluator.m_bPassFilter = true;
    double amount = 0.0;
    QString amountText;
    const bool amountOk = EvaluateFormulaNumber(evaluator, line.FML, 2, amount, amountText);
    if (amountOk && evaluator.m_nFormulaPass != evaluator.m_nPass) {
        AdvanceLine();
        UpdateRunButton();
        return 2;
    }
    QString failure = amountOk ? QString() : amountText;
    // A row's own amount counts only without children: theirs is its amount.
    bool ok = amountOk || (!child && hasChildren);

    double quantity = 0.0;
    QString quantityText;
    if (!child) {
        evaluator.m_bPassFilter = false;
        const bool quantityOk = EvaluateFormulaNumber(evaluator, line.FMLNU, 4, quantity, quantityText);
        if (!quantityOk && failure.isEmpty())
            failure = quantityText;
        ok = ok && quantityOk;
    }
    evaluator.m_bPassFilter = false;
    QString summary;
    const bool summaryOk = EvaluateFormulaText(evaluator, line.MRY, summary);
    if (!summaryOk && failure.isEmpty())
        failure = summary;
    ok = ok && summaryOk;
    evaluator.m_bPassFilter = true;

    ShowLine(summary, line, amountText, quantityText);
    if (!ok) {
        m_failed << line.KNO + QStringLiteral("：") + failure;
        return 0;
    }
    if (!child && hasChildren)
        amount = FormatNumberFixed(childSum, 2);
    // An amount of 0 with a quantity of 3 still makes an entry. For a child the quantity stays 0,
    // so only its amount counts.
    if (std::fabs(amount) > 0.001 || std::fabs(quantity) > 0.0000001) {
        const int f = line.direction < 0 ? -1 : 1;
        if (child) {
            CCkPm attached;
            attached.Mry = summary;
            attached.F = f;
            attached.MY = amount;
            attached.KNO = fields.value(0);
            attached.KNOx[0] = fields.value(1);
            attached.KNOx[1] = fields.value(2);
            attached.DW = fields.value(3);
            m_attachedMade << attached;
            childSum += amount;
        } else {
            (f < 0 ? evaluator.m_context.credit : evaluator.m_context.debit) += amount;
            CZwP0 entry;
            entry.MRY = summary;
            entry.KNO = line.KNO;
            entry.F = f;
            entry.MY = amount;
            entry.NU = quantity;
            m_result.append(entry);
        }
        produced = true;
    }
    return 1;
}

int CCkAutCerRunDlg::EvaluateLine()
{
    const int row = m_nIndex;
    // A row without an index entry counts as having no children.
    const auto [first, count] = m_index.value(row, {0, 0});
    const qsizetype attachedBefore = m_attachedMade.size();
    double childSum = 0.0;
    bool produced = false;
    int result = 1;
    for (int i = 0; i < count && result == 1; ++i) {
        result = RunLine(m_children.at(first + i), true, childSum, false, produced);
        if (result == 2)
            return 2;
    }
    // The row comes after its children because it needs their complete sum; if a child failed, it
    // is not run at all. Its call also resets produced, so the row alone decides whether it is
    // kept: children of 5 and -5 sum to 0, and without a quantity the row is dropped.
    if (result == 1) {
        result = RunLine(m_lines.at(row), false, childSum, count > 0, produced);
        if (result == 2)
            return 2;
    }
    if (result == 1 && produced) {
        ++m_nKept;
        AdvanceLine();
    } else {
        // A row that failed or made no line leaves no attached line behind: none would
        // belong to a line of the voucher.
        m_attachedMade.resize(attachedBefore);
        // m_nIndex stays put, as the next row moves up into this place. m_children is left whole,
        // so the offsets in the remaining index entries stay right.
        m_lines.removeAt(row);
        if (row < m_index.size())
            m_index.removeAt(row);
    }
    UpdateRunButton();
    m_pList->viewport()->repaint();
    return result;
}
