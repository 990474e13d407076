/*
 * Makes the balance table interactive: it moves up and down the account tree, switches level and
 * options, and draws the line of page sums. A command enters through OnCmdMsg, is judged by
 * IsCommandAllowed, changes the document's current code or switches, and ends in LoadData,
 * SetTitle and ReloadGrid, in that order. The rows belong to the document; the view reads their
 * hidden cells where a visible one lacks the sign or the name.
 */
#include "books/ZwFaShengEDoc.h"

#include "books/ZwSanLView.h"
#include "data/DateText.h"
#include "data/NumberText.h"

#include <cmath>

CZwFaShengEView::CZwFaShengEView(CZwFaShengEDoc* document, QWidget* parent) : CZwQueryView(document, parent) {}

// Null when the view's document is of another class, so callers test the result or, like
// ShownCellText, rely on ShowsNameForCode having done so.
CZwFaShengEDoc* CZwFaShengEView::GetBalanceDocument() const
{
    return dynamic_cast<CZwFaShengEDoc*>(GetDocument());
}

bool CZwFaShengEView::HasCodeColumn() const
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    return doc && doc->GetDataColumnIndex(BT_CODE) >= 0;
}

QString CZwFaShengEView::GetHeadFieldText(const QString& field)
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    if (!doc)
        return QString();
    if (field == u"账户代码")
        return doc->m_strCode;
    if (field == u"账户名称")
        return doc->m_strName;
    if (field == u"日期")
        return FormatPeriodText(doc->m_strStart, doc->m_strEnd);
    return QString();
}

void CZwFaShengEView::FillNoteWords(CFormHeadNote& note)
{
    // These are the three names GetHeadFieldText can answer; one added there must be added here
    // too, or it goes to the base class.
    if (note.sNote == u"账户代码" || note.sNote == u"账户名称" || note.sNote == u"日期")
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

void CZwFaShengEView::OnInitGrid()
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    // The page-sum line only where the rows do not hold each other's sums.
    const int footer = doc && doc->m_strLevel == u"1" ? 1 : 0;
    // In a whole-tree listing a parent of 100 with children of 60 and 40 would total 200, hence
    // footer 0 there. The sizes are set before the base class initialises the grid.
    SetAreaSizes(GetTextRowCount(), GetFormHeadRowCount(), footer, GetHeadLineCount(), GetFootLineCount());
    CZwQueryView::OnInitGrid();
}

QList<CZwQueryView::MenuItem> CZwFaShengEView::GetContextMenuItems()
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    const bool doubleEntry = !doc || doc->IsDoubleEntry();
    QList<MenuItem> items = {{ID_BALANCE_DOWN, QStringLiteral("子目余额")},
                             {ID_BALANCE_UP, QStringLiteral("后退")},
                             {},
                             {ID_BALANCE_NEXT_LEVEL, QStringLiteral("下级同级账户"), true},
                             {ID_BALANCE_ALL_LEVELS, QStringLiteral("所有下级账户"), true},
                             {}};
    if (doubleEntry) {
        items << MenuItem{ID_BOOK_OPTION_FIRST, QStringLiteral("包含未核凭证"), true};
    } else {
        // ID_BOOK_OPTION_FIRST has another caption here than in a double-entry book, yet toggles
        // the same m_nOption1.
        items << MenuItem{ID_BOOK_OPTION_SECOND, QStringLiteral("含本账户账簿记录"), true}
              << MenuItem{ID_BOOK_OPTION_FIRST, QStringLiteral("含对方账户账簿记录"), true};
    }
    items << MenuItem{ID_BALANCE_DROP_ZERO_BALANCE, QStringLiteral("去掉余额平的账户"), true}
          << MenuItem{ID_BALANCE_DROP_ZERO_TURNOVER, QStringLiteral("去掉零发生额的账户"), true} << MenuItem{};
    return items;
}

// Serves both the menu update, where ui receives the state, and the check before execution, where
// ui is null and only the result counts.
bool CZwFaShengEView::IsCommandAllowed(int id, CCmdUI* ui)
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    bool enabled = doc != nullptr;
    int check = 0;
    if (doc) {
        const bool body = m_strArea == u"TEXT";
        switch (id) {
        case ID_BALANCE_NEXT_LEVEL: check = doc->m_strLevel == u"1"; break;
        case ID_BALANCE_ALL_LEVELS: check = doc->m_strLevel != u"1"; break;
        case ID_BOOK_OPTION_FIRST: check = doc->m_nOption1 != 0; break;
        case ID_BOOK_OPTION_SECOND:
            enabled = !doc->IsDoubleEntry();
            check = doc->m_nOption2 != 0;
            break;
        case ID_BALANCE_DROP_ZERO_BALANCE: check = doc->m_nDropZeroBalance != 0; break;
        case ID_BALANCE_DROP_ZERO_TURNOVER: check = doc->m_nDropZeroTurnover != 0; break;
        // Both moves are asked with apply 0, so testing them leaves the current code alone.
        case ID_BALANCE_UP: {
            QString code;
            enabled = body && HasCodeColumn() && doc->GoUpAccount(code, 0);
            break;
        }
        case ID_BALANCE_DOWN: {
            const int column = doc->GetDataColumnIndex(BT_CODE);
            enabled = body && column >= 0 && GetCurrentRow() < doc->GetRowCount()
                      && doc->GoDownAccount(doc->GetCell(GetCurrentRow(), column), 0);
            break;
        }
        default: break;
        }
    }
    if (ui) {
        ui->Enable(enabled);
        ui->SetCheck(check);
    }
    return enabled;
}

bool CZwFaShengEView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_BALANCE_DOWN:
    case ID_BALANCE_UP:
    case ID_BALANCE_NEXT_LEVEL:
    case ID_BALANCE_ALL_LEVELS:
    case ID_BOOK_OPTION_FIRST:
    case ID_BOOK_OPTION_SECOND:
    case ID_BALANCE_DROP_ZERO_BALANCE:
    case ID_BALANCE_DROP_ZERO_TURNOVER:
    case ID_GRID_REFRESH:
        break;
    default:
        return CZwQueryView::OnCmdMsg(id, ui);
    }
    // With ui set this is only a query for the command's state, so nothing may be executed.
    if (ui) {
        IsCommandAllowed(id, ui);
        return true;
    }
    CZwFaShengEDoc* doc = GetBalanceDocument();
    // A refused command still returns true, so it counts as handled and does not reach the base
    // class.
    if (!doc || !IsCommandAllowed(id, nullptr))
        return true;
    switch (id) {
    // The two moves reload the table themselves and return. The switches, and a plain refresh
    // through the default case, go on to OnRefresh.
    case ID_BALANCE_DOWN: OnGoDown(); return true;
    case ID_BALANCE_UP: OnGoUp(); return true;
    case ID_BALANCE_NEXT_LEVEL: doc->m_strLevel = QStringLiteral("1"); break;
    case ID_BALANCE_ALL_LEVELS: doc->m_strLevel = QStringLiteral("0"); break;
    case ID_BOOK_OPTION_FIRST: doc->m_nOption1 = !doc->m_nOption1; break;
    case ID_BOOK_OPTION_SECOND: doc->m_nOption2 = !doc->m_nOption2; break;
    case ID_BALANCE_DROP_ZERO_BALANCE: doc->m_nDropZeroBalance = !doc->m_nDropZeroBalance; break;
    case ID_BALANCE_DROP_ZERO_TURNOVER: doc->m_nDropZeroTurnover = !doc->m_nDropZeroTurnover; break;
    default: break;
    }
    OnRefresh();
    return true;
}

void CZwFaShengEView::OnRefresh()
{
    if (CZwFaShengEDoc* doc = GetBalanceDocument()) {
        doc->LoadData();
        doc->SetTitle();
    }
    ReloadGrid();
}

void CZwFaShengEView::OnGoDown()
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    const int column = doc ? doc->GetDataColumnIndex(BT_CODE) : -1;
    // Tested again because this method is public and can be called without IsCommandAllowed.
    if (column < 0 || m_strArea != u"TEXT" || GetCurrentRow() >= doc->GetRowCount())
        return;
    if (!doc->GoDownAccount(doc->GetCell(GetCurrentRow(), column), 1))
        return;
    // The old row number belongs to the listing being left and could lie beyond the end of the new
    // one, so the cursor returns to the first cell.
    m_nRow = m_nAnchorRow = 0;
    m_nColumn = m_nAnchorColumn = 0;
    doc->LoadData();
    doc->SetTitle();
    ReloadGrid();
}

void CZwFaShengEView::OnGoUp()
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    if (!doc || !HasCodeColumn())
        return;
    QString left;
    // The document moves to the parent and left receives the code it came from. Going up from
    // "1001-02" lists what is below "1001" and puts the cursor on the row "1001-02".
    if (!doc->GoUpAccount(left, 1))
        return;
    doc->LoadData();
    doc->SetTitle();
    int row = 0;
    // Looked up only now because LoadData may have rebuilt the grid with other columns. If the
    // account left is not in the new listing, the cursor stays at row 0.
    const int column = doc->GetDataColumnIndex(BT_CODE);
    for (int r = 0; column >= 0 && r < doc->GetRowCount(); ++r)
        if (doc->GetCell(r, column) == left) {
            row = r;
            break;
        }
    m_strArea = m_strAnchorArea = QStringLiteral("TEXT");
    m_nRow = m_nAnchorRow = row;
    ReloadGrid();
    EnsureCurrentCellVisible();
}

// Without a name column the code column shows the subject's name.
bool CZwFaShengEView::ShowsNameForCode(int row, int column) const
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    return doc && row >= 0 && row < doc->GetRowCount() && doc->GetDataColumnIndex(BT_NAME) < 0
        && column == doc->GetDataColumnIndex(BT_CODE);
}

QString CZwFaShengEView::ShownCellText(int row, int column)
{
    // Only the displayed text changes; GetCell still returns the code, which OnGoDown and OnGoUp
    // depend on.
    return ShowsNameForCode(row, column) ? GetBalanceDocument()->Extra(row, BX_NAME) : CForthView::ShownCellText(row, column);
}

int CZwFaShengEView::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    if (area != u"TEXT" || !ShowsNameForCode(row, column))
        return 0;
    DrawFieldText(row, column, dc, ShownCellText(row, column), GetBalanceDocument()->GetDataColumn(column).align, area, 0);
    return 1;
}

void CZwFaShengEView::AddRowToSums(int row, QList<double>& sums)
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    if (!doc)
        return;
    // sums is indexed by data column, so a field without one is ignored. Rounding after each
    // addition keeps binary remainders from building up down the page.
    const auto add = [&](int code, double value) {
        const int c = doc->GetDataColumnIndex(code);
        if (c >= 0 && c < sums.size())
            sums[c] = FormatNumberFixed(sums[c] + value, 2);
    };
    const auto cell = [&](int code) {
        const int c = doc->GetDataColumnIndex(code);
        return c >= 0 ? StrToDouble(doc->GetCell(row, c)) : 0.0;
    };
    add(BT_DEBIT, cell(BT_DEBIT));
    add(BT_CREDIT, cell(BT_CREDIT));
    // Balances come from the signed hidden cells: 借 100 and 贷 40 must net to 60, whereas their
    // visible figures would add up to 140.
    add(BT_OPEN, StrToDouble(doc->Extra(row, BX_OPEN)));
    add(BT_CLOSE, StrToDouble(doc->Extra(row, BX_CLOSE)));
    // Quantities are not summed: the subjects' units differ, and a balanced book would show a
    // side and a count of 件 and 吨 together under amounts that net to zero.
}

void CZwFaShengEView::DrawPageSums(const QStringList& texts, CVkGridDC& dc)
{
    CZwFaShengEDoc* doc = GetBalanceDocument();
    if (!doc)
        return;
    const auto text = [&](int code) {
        const int c = doc->GetDataColumnIndex(code);
        return c >= 0 ? StrToDouble(texts.value(c)) : 0.0;
    };
    // Only the balances beside their side lose the thousands separators; the turnover sums
    // keep them, as every other sum row does.
    // Every sum with its column's decimals, as the rows above it show theirs ("100.00").
    const auto draw = [&](int code, double value, bool separators) {
        const int c = doc->GetDataColumnIndex(code);
        if (c < 0 || c >= GetTextColumnCount())
            return;
        const CVkDocColumn& column = doc->GetDataColumn(c);
        QString shown = FormatNumber(value, 0, column.minDecimals, column.maxDecimals);
        if (!separators)
            shown.remove(u',');
        DrawFieldText(0, c, dc, shown.trimmed(), QStringLiteral("RIGHT"), QStringLiteral("FORMFOOT"), 0);
    };
    const struct {
        int side, amount, quantity;
    } groups[] = {{BT_OPEN_SIDE, BT_OPEN, BT_OPEN_QTY}, {BT_CLOSE_SIDE, BT_CLOSE, BT_CLOSE_QTY}};
    // A group whose side column is not shown is skipped whole, its amount included.
    for (const auto& g : groups) {
        const int sideColumn = doc->GetDataColumnIndex(g.side);
        if (sideColumn < 0 || sideColumn >= GetTextColumnCount())
            continue;
        const double amount = text(g.amount);
        const double quantity = text(g.quantity);
        // The quantity decides the side only when the amount is practically zero. An amount of -60
        // gives 贷 and 60, and when the deciding value is 0 the group shows neither side nor
        // figures.
        const int side = SignOf(std::fabs(amount) < 0.000001 ? quantity : amount);
        DrawFieldText(0, sideColumn, dc, side > 0 ? QStringLiteral("借") : side < 0 ? QStringLiteral("贷") : QString(),
                      QStringLiteral("MID"), QStringLiteral("FORMFOOT"), 0);
        if (side == 0)
            continue;
        draw(g.amount, std::fabs(amount), false);
        draw(g.quantity, std::fabs(quantity), false);
    }
    // Turnover has no side, so these sums keep their own sign and are drawn whatever the balances
    // came to.
    for (int code : {BT_DEBIT, BT_CREDIT})
        draw(code, text(code), true);
}
