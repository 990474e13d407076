#pragma once

#include "ui/VkDlg.h"
#include "voucher/ZwAutCer.h"
#include "voucher/ZwCerDir.h"

#include <QStringList>
#include <memory>

class CCaculateChild;
class QCheckBox;
class QTableWidget;

// The run of one entry template (dialog 877): every line whose subject pattern names several
// subjects becomes one line per lowest-level subject, each line's amount, quantity and summary
// formulas are evaluated against the ledger pass by pass (a "n:" prefix puts an amount formula
// in pass n), zero lines are dropped and the rest handed to the caller. The run button starts,
// continues (with 逐条暂停 it stops after each evaluated line) and finally confirms: IDOK with
// GetLinesMade() in the order the lines were kept. Nothing is written but the log entry.
//
// A split-accounting run derives from this class and overrides LoadLines and EvaluateLine.
class CZwAutCerRunDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 877, IDC_PAUSE = 1171, IDC_LIST = 1172 };

    // The template number and the date of the voucher being entered.
    CZwAutCerRunDlg(const QString& templateNumber, int year, int month, int day, QWidget* parent = nullptr);
    ~CZwAutCerRunDlg() override;

    // --- virtual operations, in this order ---
    // The template's lines, expanded from the last to the first; false (after its message,
    // the dialog cancelled) when the template has none.
    virtual bool LoadLines();
    // Replaces line `index` by one line per lowest-level subject its pattern selects.
    virtual void ExpandLine(int index);
    // The evaluator on the year file at the voucher date, with the ledger's variables.
    virtual void PrepareEvaluator();
    virtual void StartRun();
    virtual void UpdateRunButton();
    // The next line, or the first line of the next pass.
    virtual void AdvanceLine();
    // The line at the current index: 2 skipped (another pass), 1 evaluated, 0 failed.
    virtual int EvaluateLine();
    virtual void TogglePause();
    // The run button: starts or continues the run; once every line is done, confirms.
    bool ValidateInput() override;

    const CZwP0Array& GetLinesMade() const { return m_result; }
    const CZwAutCerArray& GetLines() const { return m_lines; }
    int GetCurrentIndex() const { return m_nIndex; }
    int GetKeptCount() const { return m_nKept; }
    bool IsPaused() const { return m_bPause; }
    // "subject：error" of every line dropped because a formula failed, in run order.
    const QStringList& GetFailedLines() const { return m_failed; }
    QString GetTemplateName() const { return m_dir.NA; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void ShowLine(const QString& summary, const CZwAutCer& line, const QString& amount, const QString& quantity);
    // A number formula: true with the value rounded to `decimals` and its text, or false with
    // 0 and the evaluator's error text.
    static bool EvaluateFormulaNumber(CCaculateChild& evaluator, const QString& formula, int decimals, double& value,
                                      QString& text);
    // A text formula: true with its value, or false with the evaluator's error text.
    static bool EvaluateFormulaText(CCaculateChild& evaluator, const QString& formula, QString& text);

    QString m_strNumber;
    int m_nYear, m_nMonth, m_nDay;
    std::unique_ptr<CCaculateChild> m_pEvaluator;
    CZwAutDir m_dir;
    CZwAutCerArray m_lines;
    CZwP0Array m_result;
    QStringList m_failed;
    int m_nIndex = -1;
    int m_nKept = 0;
    bool m_bPause = false;
    bool m_bFailuresShown = false;
    QTableWidget* m_pList = nullptr;
    QCheckBox* m_pPause = nullptr;
    QPushButton* m_pRun = nullptr;
};
