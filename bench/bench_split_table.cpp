// The project and unit detail table as the program computes it -- default columns (one closing
// balance per split subject), rows nested first project (three levels) x unit, month 12, in 分 --
// against one hand-written grouped SQLite statement whose groups are added up per row in
// memory. Prints how many figures agree and the time ratio.
#include "SplitYear.h"

#include "books/BookText.h"
#include "platform/db/JetDb.h"
#include "split/CkRptDoc.h"

#include <sqlite3.h>

#include <QHash>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<CCkRptDoc> MakeTable(JetDb& db)
{
    auto doc = std::make_unique<CCkRptDoc>();
    doc->m_pDatabase = &db;
    doc->m_nFlag = 261;
    doc->sMonth = QStringLiteral("12");
    doc->nRowElement[0] = 0;
    doc->nRowElement[1] = 2;
    doc->nRowElement[2] = -1;
    doc->nProjectNo[0] = 1;
    doc->nProjectNo[1] = -1;
    doc->nLevel[0] = 2;
    doc->nMoneyUnit = 0;
    doc->m_nExtraCells = 3;
    books::BuildDefaultGrid(*doc);
    return doc;
}

void RunTable(CCkRptDoc& doc)
{
    doc.LoadData();
    doc.EvalAllRows();
    doc.FormatNumberColumns();
}

// Per row of the table and per subject column: the closing balance of the row's path.
struct Figures {
    std::vector<QString> keys;  // "project|unit|subject"
    std::vector<double> values;
};

Figures TableFigures(const CCkRptDoc& doc)
{
    Figures f;
    for (int r = 0; r < doc.GetRowCount(); ++r)
        for (int c = 0; c < doc.GetDataColumnCount(); ++c) {
            const CVkDocColumn& column = doc.GetDataColumn(c);
            if (column.kind != 1)
                continue;
            const QString subject = column.formula.mid(2, column.formula.size() - 3);  // y(code)
            f.keys.push_back(doc.RowKey(r, 0) + u'|' + doc.RowKey(r, 1) + u'|' + subject);
            f.values.push_back(doc.GetCell(r, c).toDouble());
        }
    return f;
}

// One grouped statement; each group is added to the row of its project at every level, alone
// and with its unit (an empty unit counted as the own unit "000").
QHash<QString, double> QuerySums(sqlite3* db)
{
    NativeStatement st(db, "SELECT KNO0, DW, KNO, sum(F*MY) FROM PM WHERE TT<='12' AND JC='0' AND MK='4' "
                           "AND KNO0 LIKE '1%' GROUP BY KNO0, DW, KNO");
    QHash<QString, double> sums;
    sums.reserve(1 << 20);
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const QString project = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        QString unit = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        if (unit.isEmpty())
            unit = QStringLiteral("000");
        const QString subject = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)));
        const double sum = sqlite3_column_double(st.get(), 3);
        for (const int length : {3, 5, 7}) {
            const QString prefix = project.left(length);
            sums[prefix + u'|' + u'|' + subject] += sum;
            sums[prefix + u'|' + unit + u'|' + subject] += sum;
        }
    }
    return sums;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_split_table");
    const SplitYearCodes codes = MakeSplitYearCodes();
    if (!OpenSplitYearFile(run.app, run.path, codes, run.options.lines))
        return 1;
    JetDb& db = run.Db();
    std::unique_ptr<CCkRptDoc> table = MakeTable(db);
    // The summary statement as the layer runs it, with its plan: it reads PM once, in file
    // order (no code index applies to a whole category).
    PrintPlans(db.handle(), [&] { RunTable(*table); });
    const Figures figures = TableFigures(*table);
    const QHash<QString, double> sums = QuerySums(db.handle());
    size_t agree = 0;
    for (size_t i = 0; i < figures.keys.size(); ++i)
        agree += std::fabs(figures.values[i] - sums.value(figures.keys[i])) <= 0.005 ? 1 : 0;
    std::printf("rows: %d, columns: %d, figures: %zu, agreeing: %zu%s\n", table->GetRowCount(),
                table->GetDataColumnCount(), figures.keys.size(), agree,
                agree == figures.keys.size() && !figures.keys.empty() ? "" : "  MISMATCH");
    if (agree != figures.keys.size() || figures.keys.empty())
        return 1;

    const double ratio = TimeAlternating(
        run.options.rounds, "table", "query", [&] { RunTable(*table); }, [&] { QuerySums(db.handle()); });
    std::printf("ratio table/query: %.3f\n", ratio);
    return 0;
}
