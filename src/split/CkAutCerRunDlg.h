#pragma once

#include "split/CkPm.h"
#include "voucher/ZwAutCerRunDlg.h"

// The entry-template run of the split-accounting voucher window (dialog 877): a template
// line's pattern "subject\first project\second project\unit" (up to four fields, "\" inside
// double quotes not counting) gives one row per lowest-level subject and, for a split
// subject, one child line per matching project and unit combination. Children run before
// their row; each produces an attached line, and the row's amount is their sum. A row that
// fails takes its children's attached lines with it. On OK the window takes the attached
// lines (GetAttachedMade) and the lines (GetLinesMade).
class CCkAutCerRunDlg : public CZwAutCerRunDlg {
public:
    CCkAutCerRunDlg(const QString& templateNumber, int year, int month, int day, QWidget* parent = nullptr);
    ~CCkAutCerRunDlg() override;

    // The rows of the template's lines in order, with their child lines and index pairs;
    // a pattern of more than four fields is refused with its message and passed over.
    bool LoadLines() override;
    // The current row: its child lines, then the row itself. 2 another pass, 1 done, 0 failed.
    int EvaluateLine() override;

    // The pattern's fields split at "\" outside double quotes.
    static QStringList SplitPatternFields(const QString& pattern);

    const CCkPmArray& GetAttachedMade() const { return m_attachedMade; }
    const CZwAutCerArray& GetChildLines() const { return m_children; }
    const CCkExpandIndex& GetChildIndex() const { return m_index; }

protected:
    // One line, a row or (child) a child line: 2 another pass (the run advanced), 1
    // evaluated, 0 failed. A child's attached line and a row's voucher line are produced
    // when nonzero; `produced` tells which.
    int RunLine(const CZwAutCer& line, bool child, double& childSum, bool hasChildren, bool& produced);

    CZwAutCerArray m_children;
    CCkExpandIndex m_index;
    CCkPmArray m_attachedMade;
};
