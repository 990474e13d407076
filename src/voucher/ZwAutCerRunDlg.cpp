/*
 * Turns the lines of a template into voucher entries by evaluating their formulas, one dialog
 * button driving the whole run through ValidateInput. The first press prepares the evaluator,
 * loads the lines and expands their subject patterns; the loop then calls EvaluateLine until
 * m_nKept equals m_lines.size(). A line evaluated in its pass is either kept, which raises
 * m_nKept, or removed, which shrinks m_lines, while a line of another pass stays for a later
 * round. The evaluator carries shared state between lines: the pass number, the current subject
 * and the debit and credit totals so far. m_nIndex is -1 until the run starts.
 */
#include "voucher/ZwAutCerRunDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "formula/CaculateChild.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Row captions of the list: the line's results and formulas stand in rows 0, 2, 4, 6, 8.
const char16_t* const kRowCaptions[] = {u"摘要", u"", u"科目", u"", u"方向", u"", u"金额", u"", u"数量或本位币"};

} // namespace

CZwAutCerRunDlg::CZwAutCerRunDlg(const QString& templateNumber, int year, int month, int day, QWidget* parent)
    : CVkDlg(IDD, parent),
      m_strNumber(templateNumber),
      m_nYear(year),
      m_nMonth(month),
      m_nDay(day),
      m_pEvaluator(std::make_unique<CCaculateChild>())
{
    setWindowTitle(QStringLiteral("利用凭证分录模板生成凭证"));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QTableWidget(9, 3, this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setHorizontalHeaderLabels({QStringLiteral("分录项"), QStringLiteral("结果"), QStringLiteral("模板公式")});
    m_pList->verticalHeader()->hide();
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setColumnWidth(0, 100);
    m_pList->setColumnWidth(1, 100);
    m_pList->setColumnWidth(2, 260);
    m_pList->setMinimumSize(480, 260);
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    m_pPause = new QCheckBox(QStringLiteral("逐条暂停"), this);
    SetControlId(m_pPause, IDC_PAUSE);
    connect(m_pPause, &QCheckBox::clicked, this, [this] { SendCommand(IDC_PAUSE); });
    buttons->addWidget(m_pPause);
    buttons->addStretch();
    m_pRun = MakeButton(IDOK, QStringLiteral("开始(&S)"));
    buttons->addWidget(m_pRun);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消(&X)")));
    layout->addLayout(buttons);
}

CZwAutCerRunDlg::~CZwAutCerRunDlg() = default;

// A database error is turned into the evaluator's own message with m_nError at 0, so GetError
// below serves both kinds of failure. PassOnBusyFile sees the error first, before it is put down
// to the formula.
bool CZwAutCerRunDlg::EvaluateFormulaNumber(CCaculateChild& evaluator, const QString& formula, int decimals,
                                            double& value, QString& text)
{
    value = 0.0;
    bool ok = false;
    try {
        ok = evaluator.EvaluateNumber(&value, formula);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        evaluator.m_nError = 0;
        evaluator.m_strMessage = DatabaseErrorText(error);
    }
    if (!ok) {
        int code = 0, position = 0;
        evaluator.GetError(&code, text, &position);
        value = 0.0;
        return false;
    }
    value = FormatNumberFixed(value, decimals);
    text = FormatNumber(value, 0, decimals, decimals);
    return true;
}

bool CZwAutCerRunDlg::EvaluateFormulaText(CCaculateChild& evaluator, const QString& formula, QString& text)
{
    int type = CCaculate::TypeText;
    bool ok = false;
    try {
        ok = evaluator.Evaluate(text, type, formula);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        evaluator.m_nError = 0;
        evaluator.m_strMessage = DatabaseErrorText(error);
    }
    if (!ok) {
        int code = 0, position = 0;
        evaluator.GetError(&code, text, &position);
    }
    return ok;
}

bool CZwAutCerRunDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    JetDb& db = *GetYearDatabase();
    if (m_dir.Load(m_strNumber, db).isEmpty()) {
        VkMessageBox(QStringLiteral("无此凭证分录模板！"));
        EndDialog(IDCANCEL);
        return true;
    }
    setWindowTitle(QStringLiteral("利用分录模板--(") + m_strNumber + QStringLiteral(")") + m_dir.NA +
                   QStringLiteral("：自动生成凭证"));
    // Nine rows hold five items with a blank row between them. The cells are created here because
    // ShowLine calls setText on them without checking that they exist.
    for (int row = 0; row < 9; ++row) {
        m_pList->setItem(row, 0, new QTableWidgetItem(QString::fromUtf16(kRowCaptions[row])));
        m_pList->setItem(row, 1, new QTableWidgetItem);
        m_pList->setItem(row, 2, new QTableWidgetItem);
    }
    m_nIndex = -1;
    m_nKept = 0;
    UpdateRunButton();
    m_bPause = false;
    m_pPause->setChecked(false);
    return true;
}

bool CZwAutCerRunDlg::OnCommand(int id)
{
    if (id == IDC_PAUSE) {
        TogglePause();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

bool CZwAutCerRunDlg::LoadLines()
{
    m_lines.clear();
    CZwAutCerArray::LoadTemplate(m_strNumber, m_lines, *GetYearDatabase());
    if (m_lines.isEmpty()) {
        VkMessageBox(QStringLiteral("此模板未定义凭证分录行！"));
        EndDialog(IDCANCEL);
        return false;
    }
    // From the last line down, so that inserted lines never move one still to be expanded.
    for (int i = int(m_lines.size()) - 1; i >= 0; --i)
        ExpandLine(i);
    return true;
}

void CZwAutCerRunDlg::ExpandLine(int index)
{
    // The line leaves the list before anything can go wrong, so a blank subject or a bad pattern
    // ends with it dropped.
    const CZwAutCer line = m_lines.takeAt(index);
    if (CCaculate::IsBlank(line.KNO))
        return;
    QString condition = line.KNO;
    QStringList codes;
    bool built = false;
    try {
        built = m_pEvaluator->BuildCodeCondition(condition, QStringLiteral("KNO"), QStringLiteral("-"));
        if (built)
            for (JetRecordset rs = GetYearDatabase()->OpenRecordset(
                     QStringLiteral("SELECT DISTINCT TRIM(KNO) FROM SUBT WHERE ") + condition);
                 !rs.isEOF(); rs.moveNext())
                codes << rs.getText(0);
    } catch (const JetError& error) {
        // A busy file is no fault of the subject.
        PassOnBusyFile(error);
        built = false;
    }
    if (!built) {
        VkMessageBox(QStringLiteral("科目“") + line.KNO + QStringLiteral("”出错！"));
        return;
    }
    int inserted = 0;
    for (const QString& code : codes) {
        CZwSubt subject(1);
        subject.Code() = code;
        // Codes whose subtree find gives anything but 1 are passed over, which leaves the
        // lowest-level subjects.
        if (subject.Find(*GetYearDatabase(), VK_FIND_SUBTREE, false) != 1)
            continue;
        CZwAutCer expanded = line;
        expanded.KNO = code;
        // The expanded lines keep the order of the codes: with index 2 and codes A and B they land
        // at 2 and 3, and the line that stood at 3 is now at 4.
        m_lines.insert(index + inserted++, expanded);
    }
}

// Resets the evaluator and the run counters together; m_nIndex 0 marks the run as started, and
// pass 0 is the first. Prepare comes last, when file, date and variables are in place.
void CZwAutCerRunDlg::PrepareEvaluator()
{
    JetDb& db = *GetYearDatabase();
    CCaculateChild& evaluator = *m_pEvaluator;
    evaluator.OpenDataFile(db.GetName());
    evaluator.m_context = CCaculateChild::DataContext();
    evaluator.m_context.year = m_nYear;
    evaluator.m_context.month = m_nMonth;
    evaluator.m_context.day = m_nDay;
    evaluator.m_varTab.RemoveAll();
    evaluator.m_varTab.nSoft = 1;
    evaluator.m_varTab.nNo = 0;
    evaluator.m_varTab.Load(db);
    evaluator.m_bComments = true;
    evaluator.m_bPassFilter = true;
    evaluator.m_nPass = 0;
    m_nKept = 0;
    m_nIndex = 0;
    m_result.clear();
    m_failed.clear();
    m_bFailuresShown = false;
    evaluator.Prepare();
}

void CZwAutCerRunDlg::StartRun()
{
    // The evaluator goes first because ExpandLine, called from LoadLines, builds its subject
    // condition with it.
    PrepareEvaluator();
    if (!LoadLines())
        return;
    UpdateRunButton();
    UpdateData(false);
}

// Three states: not started (index -1), lines left to do, and done. With 5 lines and 2 kept the
// button reads 继续; with 5 of 5 it reads 确认.
void CZwAutCerRunDlg::UpdateRunButton()
{
    if (m_nIndex < 0)
        m_pRun->setText(QStringLiteral("开始(&S)"));
    else if (m_nKept < m_lines.size())
        m_pRun->setText(QStringLiteral("继续(&S)"));
    else
        m_pRun->setText(QStringLiteral("确认(&S)"));
}

// With 3 lines the index runs 0, 1, 2 and back to 0, and the wrap raises the pass from 0 to 1.
void CZwAutCerRunDlg::AdvanceLine()
{
    if (m_nIndex < int(m_lines.size()) - 1) {
        ++m_nIndex;
    } else {
        m_nIndex = 0;
        ++m_pEvaluator->m_nPass;
    }
}

int CZwAutCerRunDlg::EvaluateLine()
{
    CCaculateChild& evaluator = *m_pEvaluator;
    const CZwAutCer line = m_lines.at(m_nIndex);
    evaluator.m_context.subject = line.KNO;

    evaluator.m_bPassFilter = true;
    double amount = 0.0;
    QString amountText;
    const bool amountOk = EvaluateFormulaNumber(evaluator, line.FML, 2, amount, amountText);
    // An amount formula of pass 1 met in pass 0 leaves the line untouched for the next round. The
    // same test steps over lines already kept, since they stay in m_lines and their pass is
    // behind.
    if (amountOk && evaluator.m_nFormulaPass != evaluator.m_nPass) {
        AdvanceLine();
        UpdateRunButton();
        return 2;
    }
    QString failure = amountOk ? QString() : amountText;

    // The pass belongs to the amount formula, so the filter is off for quantity and summary and
    // goes back on before the line is shown.
    evaluator.m_bPassFilter = false;
    double quantity = 0.0;
    QString quantityText;
    const bool quantityOk = EvaluateFormulaNumber(evaluator, line.FMLNU, 4, quantity, quantityText);
    if (!quantityOk && failure.isEmpty())
        failure = quantityText;

    QString summary;
    const bool summaryOk = EvaluateFormulaText(evaluator, line.MRY, summary);
    if (!summaryOk && failure.isEmpty())
        failure = summary;
    evaluator.m_bPassFilter = true;

    ShowLine(summary, line, amountText, quantityText);

    const bool succeeded = amountOk && quantityOk && summaryOk;
    // Amounts are rounded to 2 decimals and quantities to 4, so the smallest values that count are
    // 0.01 and 0.0001, well above these limits. A line with either one non-zero is kept, negative
    // figures included.
    if (succeeded && (std::fabs(amount) > 0.001 || std::fabs(quantity) > 0.0000001)) {
        if (line.direction < 0)
            evaluator.m_context.credit += amount;
        else
            evaluator.m_context.debit += amount;
        CZwP0 entry;
        entry.MRY = summary;
        entry.KNO = line.KNO;
        entry.F = line.direction < 0 ? -1 : 1;
        entry.MY = amount;
        entry.NU = quantity;
        m_result.append(entry);
        ++m_nKept;
        AdvanceLine();
    } else {
        if (!succeeded)
            m_failed << line.KNO + QStringLiteral("：") + failure;
        // The index stays put, as the next line slides into its place. After the last line is
        // removed it equals the size, which ValidateInput corrects before the next call.
        m_lines.removeAt(m_nIndex);
    }
    UpdateRunButton();
    m_pList->viewport()->repaint();
    return succeeded ? 1 : 0;
}

void CZwAutCerRunDlg::ShowLine(const QString& summary, const CZwAutCer& line, const QString& amount,
                               const QString& quantity)
{
    const QString side = line.direction < 0 ? QStringLiteral("贷") : QStringLiteral("借");
    const QString cells[5][2] = {
        {summary, line.MRY}, {line.KNO, line.KNO}, {side, side}, {amount, line.FML}, {quantity, line.FMLNU}};
    for (int i = 0; i < 5; ++i) {
        m_pList->item(2 * i, 1)->setText(cells[i][0]);
        m_pList->item(2 * i, 2)->setText(cells[i][1]);
    }
}

void CZwAutCerRunDlg::TogglePause()
{
    m_bPause = !m_bPause;
    m_pPause->setChecked(m_bPause);
}

bool CZwAutCerRunDlg::ValidateInput()
{
    if (m_nIndex < 0) {
        StartRun();
        if (GetResult() != 0)  // the template has no lines: the dialog was cancelled
            return false;
    } else if (m_nKept >= m_lines.size()) {
        CZwAutDir reloaded;
        CVkLogDb(1, 5, QStringLiteral("使用分录模板“") + reloaded.Load(m_strNumber, *GetYearDatabase()) +
                           QStringLiteral("”生成记账凭证"));
        return true;
    }
    // With 3 lines and the last removed, index 2 meets size 2; AdvanceLine moves to 0 and starts
    // the next pass. The press that finishes the run still returns false, so the operator sees the
    // result and confirms with another press.
    while (m_nKept < m_lines.size()) {
        if (m_nIndex >= m_lines.size())
            AdvanceLine();
        // A skipped line does not stop a paused run, as nothing new is shown for it.
        if (EvaluateLine() != 2 && m_bPause)
            break;
    }
    // A line lost to a failing formula is named before the operator confirms the voucher.
    if (m_nKept >= m_lines.size() && !m_failed.isEmpty() && !m_bFailuresShown) {
        m_bFailuresShown = true;
        VkMessageBox(QStringLiteral("以下分录行取数出错，未生成凭证分录：\n") + m_failed.join(u'\n'),
                     MB_ICONWARNING);
    }
    return false;
}
