#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Loads a report by its name for the evaluator: the report folder, which knows the report
// model, installs one at start-up. `kind` is 2 a report file (QRX), 3 a sub-table file (QRS),
// 1 a database reference. False when the report does not load.
class CBbReportLoader {
public:
    virtual ~CBbReportLoader() = default;
    virtual bool LoadReport(const QString& name, int kind, int& rows, int& columns, QStringList& cells) = 0;
};

// Installs the loader (null removes it); without one no report opens.
void SetReportLoader(CBbReportLoader* loader);
CBbReportLoader* GetReportLoader();

// A snapshot of one report for the evaluator: its name, size and cell texts (row by row), plus
// the date and context fields the owners of the default entry set and the ledger's functions
// read (a date field left 0 stands for today's, which the reader supplies: entries are made
// for every child evaluator, and asking the clock each time cost more than the formulas). The name decides the kind: extension QRX a report file, QRS a sub-table file, none a
// database reference ("year file\number\sub-table levels").
class CBbRefReport {
public:
    CBbRefReport();
    virtual ~CBbRefReport() = default;
    CBbRefReport(const CBbRefReport&) = default;
    CBbRefReport& operator=(const CBbRefReport&) = default;

    // Closed, no name, no size; cells, date and context untouched.
    void Reset();
    // Open with that name, size and cells; date and context untouched.
    void Set(const QString& name, int rows, int columns, const QStringList& cells);
    void CopyFrom(const CBbRefReport& other) { *this = other; }
    // Loads the named report through the installed loader; on failure the entry is unchanged.
    bool Open(const QString& name);
    // For a report file's entry: the first layer of a cell text without its formatting codes;
    // other entries keep the text.
    void GetPlainCellText(QString& text) const;
    // The cell (column, row), "" outside the report.
    QString GetCell(int column, int row) const;
    // Adds the source's numeric cells into this entry's numeric cells over the common size,
    // skipping cells whose mask pair starts negative; the source values are divided by
    // 10^scale, the sums written with at most `decimals` decimals, no "," and zero as "".
    void AddValuesFrom(const CBbRefReport& source, const std::vector<std::pair<int, int>>& mask, int scale,
                       int decimals);

    bool m_bOpen = false;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    QString m_strText;
    QString m_strTexts[4];
    double m_dAmount1 = 0.0;
    double m_dAmount2 = 0.0;
    QString m_strReportName;
    QStringList m_cells;
    int m_nRows = 0;
    int m_nCols = 0;
};
