/*
 * Drives one account book window: it answers the book's commands, rebuilds the book when a setting
 * changes, and prints it for one account or several. Settings live in the document, so a command
 * changes them there and RefreshBook rebuilds first the rows, then the grid. For a detail book,
 * printing goes through PreparePrintLayout to PaginateBook, which puts carry rows into the
 * document itself and notes their indices in m_inserted. OnEndPrinting must follow to take them
 * out, so the print paths hold a ScopeExit that calls it.
 */
#include "books/ZwSanLView.h"

#include "app/VkApp.h"
#include "books/BookText.h"
#include "books/ZwSanLDoc.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "data/VkFontHelper.h"
#include "docview/GridPrintJob.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/db/JetDb.h"
#include "ui/VkPrintDraw.h"
#include "ui/VkPrintJob.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {


// Runs at the end of a scope whatever way it is left.
template <class F>
struct ScopeExit {
    F f;
    // Locals declared later in the scope are destroyed before f runs. f must not throw: an
    // exception leaving a destructor ends the program.
    ~ScopeExit() { f(); }
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

// A command listed here gets OnEndPrinting once the base class has handled it; a print command
// left out would miss that cleanup.
bool IsPrintCommand(int id)
{
    switch (id) {
    case ID_GRID_PRINT:
    case ID_GRID_PRINT_DIRECT:
    case ID_GRID_PRINT_PREVIEW:
    case ID_GRID_OVERLAY_PRINT:
    case ID_GRID_OVERLAY_PREVIEW: return true;
    default: return false;
    }
}

} // namespace

CZwSanLView::CZwSanLView(CZwSanLDoc* document, QWidget* parent) : CZwQueryView(document, parent) {}

CZwSanLDoc* CZwSanLView::GetBookDocument() const
{
    return dynamic_cast<CZwSanLDoc*>(GetDocument());
}

QString CZwSanLView::GetHeadFieldText(const QString& field)
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc)
        return QString();
    if (field == u"账户代码")
        return doc->m_strCode;
    if (field == u"账户名称")
        return doc->m_strFullName;
    if (field == u"日期")
        return doc->m_strPeriod;
    if (field == u"辅助核算")
        return doc->m_strAux;
    return QString();
}

void CZwSanLView::FillNoteWords(CFormHeadNote& note)
{
    // The names must match the branches of GetHeadFieldText: a field handled there but missing
    // here goes to the base class instead.
    static const QStringList fields = {QStringLiteral("账户代码"), QStringLiteral("账户名称"), QStringLiteral("日期"),
                                       QStringLiteral("辅助核算")};
    if (fields.contains(note.sNote))
        note.sWords = GetHeadFieldText(note.sNote);
    else
        CZwQueryView::FillNoteWords(note);
}

// ---------------------------------------------------------------- grid

void CZwSanLView::OnInitGrid()
{
    // Indices noted for earlier rows must not outlive a new grid, or OnEndPrinting would delete
    // genuine lines at those positions.
    m_inserted.clear();
    CZwQueryView::OnInitGrid();
    CZwSanLDoc* doc = GetBookDocument();
    // Each count of sub-account columns keeps its own printed widths.
    if (doc && doc->m_nLayout == 9)
        m_printFormat.FieldMode = QString::number(doc->m_nColumnCount + 9);
}

void CZwSanLView::RefreshBook()
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc)
        return;
    doc->OnOpenFrame();
    ReloadGrid();
}

// ---------------------------------------------------------------- commands

void CZwSanLView::SetOutputMode(int mode)
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc)
        return;
    doc->m_nOutputMode = mode;
    // The book is rebuilt only when the detail flag changes. Going from automatic to detail while
    // automatic already gives detail rows changes just the mode.
    const int detail = doc->DetailFlagFor(mode);
    const bool changed = detail != doc->m_nDetail;
    doc->m_nDetail = detail;
    if (changed)
        RefreshBook();
    QStringList& c = doc->Conditions();
    if (c.size() == 9) {
        c[3] = QString::number(doc->m_nOutputMode);
        c[4] = QString::number(doc->m_nDetail);
    }
}

void CZwSanLView::ToggleRecordOption(int which)
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc)
        return;
    int& option = which == 1 ? doc->m_nOption1 : doc->m_nOption2;
    option = option ? 0 : 1;
    RefreshBook();
}

bool CZwSanLView::OpenVoucher()
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc || !IsCommandAllowed(ID_BOOK_OPEN_VOUCHER, nullptr))
        return false;
    return OpenVoucherOf(doc->RowDate(GetCurrentRow()), doc->RowCer(GetCurrentRow()));
}

bool CZwSanLView::IsCommandAllowed(int id, CCmdUI* ui)
{
    CZwSanLDoc* doc = GetBookDocument();
    bool enabled = true;
    int check = 0;
    switch (id) {
    case ID_BOOK_MODE_AUTO:
    case ID_BOOK_MODE_DETAIL:
    case ID_BOOK_MODE_SUMMARY:
        // The three ids are consecutive, so subtracting the first gives the mode: 43509 is 0,
        // 43510 is 1, 43511 is 2. The mode in use is disabled.
        enabled = doc && doc->m_nOutputMode != id - ID_BOOK_MODE_AUTO;
        break;
    case ID_BOOK_OPTION_FIRST:
        check = doc && doc->m_nOption1 ? 1 : 0;
        break;
    case ID_BOOK_OPTION_SECOND:
        enabled = doc && !doc->IsDoubleEntry();
        check = doc && doc->m_nOption2 ? 1 : 0;
        break;
    case ID_BOOK_OPEN_VOUCHER:
        // The order matters: a null document stops the chain before it is used, and the row is
        // looked up only while the cursor is in the text area.
        enabled = doc && doc->IsDoubleEntry() && HasFunctionRight(1, QStringLiteral("14")) && m_strArea == kText
                  && !doc->RowCer(GetCurrentRow()).isEmpty();
        break;
    default: break;
    }
    if (ui) {
        ui->Enable(enabled);
        ui->SetCheck(check);
    }
    return enabled;
}

// The first switch hands commands that are not the book's own to the base class. With ui set the
// call only asks for state; without it the second switch runs the command.
bool CZwSanLView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_BOOK_MODE_AUTO:
    case ID_BOOK_MODE_DETAIL:
    case ID_BOOK_MODE_SUMMARY:
    case ID_BOOK_OPTION_FIRST:
    case ID_BOOK_OPTION_SECOND:
    case ID_BOOK_OPEN_VOUCHER:
    case ID_BOOK_PRINT_ACCOUNTS:
    case ID_BOOK_OVERLAY_ACCOUNTS:
    case ID_GRID_REFRESH:
        break;
    default:
        // Only real execution gets the cleanup: a menu asking for a print command's state must not
        // take carry rows out of the document.
        if (!ui && IsPrintCommand(id)) {
            // However the print ends (done, cancelled, refused, failed), the carry rows go.
            ScopeExit end{[this] { OnEndPrinting(); }};
            return CZwQueryView::OnCmdMsg(id, ui);
        }
        return CZwQueryView::OnCmdMsg(id, ui);
    }
    if (ui) {
        IsCommandAllowed(id, ui);
        return true;
    }
    switch (id) {
    case ID_BOOK_MODE_AUTO:
    case ID_BOOK_MODE_DETAIL:
    case ID_BOOK_MODE_SUMMARY:
        if (IsCommandAllowed(id, nullptr))
            SetOutputMode(id - ID_BOOK_MODE_AUTO);
        break;
    case ID_BOOK_OPTION_FIRST: ToggleRecordOption(1); break;
    case ID_BOOK_OPTION_SECOND:
        if (IsCommandAllowed(id, nullptr))
            ToggleRecordOption(2);
        break;
    case ID_BOOK_OPEN_VOUCHER: OpenVoucher(); break;
    case ID_BOOK_PRINT_ACCOUNTS: PrintAccounts(false); break;
    case ID_BOOK_OVERLAY_ACCOUNTS: PrintAccounts(true); break;
    case ID_GRID_REFRESH: RefreshBook(); break;
    default: break;
    }
    return true;
}

QList<CZwQueryView::MenuItem> CZwSanLView::GetContextMenuItems()
{
    CZwSanLDoc* doc = GetBookDocument();
    const bool doubleEntry = !doc || doc->IsDoubleEntry();
    QList<MenuItem> items = {{ID_BOOK_MODE_AUTO, QStringLiteral("自动选择输出方式")},
                             {ID_BOOK_MODE_DETAIL, QStringLiteral("输出明细记录")},
                             {ID_BOOK_MODE_SUMMARY, QStringLiteral("输出汇总记录")}};
    if (doubleEntry)
        items << MenuItem{ID_BOOK_OPEN_VOUCHER, QStringLiteral("查凭证")};
    items << MenuItem{};
    if (!doubleEntry)
        items << MenuItem{ID_BOOK_OPTION_SECOND, QStringLiteral("含本账户账簿记录"), true};
    // One id serves two meanings: unreviewed vouchers in a double-entry book, the opposite
    // account's records in the other kind.
    items << MenuItem{ID_BOOK_OPTION_FIRST,
                      doubleEntry ? QStringLiteral("包含未核凭证") : QStringLiteral("含对方账户账簿记录"), true};
    items << MenuItem{} << MenuItem{ID_BOOK_PRINT_ACCOUNTS, QStringLiteral("打印多个账户账页")}
          << MenuItem{ID_BOOK_OVERLAY_ACCOUNTS, QStringLiteral("套打多个账户账页")} << MenuItem{};
    return items;
}

bool CZwSanLView::IsContextCommandEnabled(int id)
{
    // The output modes belong to the amount and multi-column books.
    if (id >= ID_BOOK_MODE_AUTO && id <= ID_BOOK_MODE_SUMMARY)
        if (QAction* action = m_actions.value(id)) {
            CZwSanLDoc* doc = GetBookDocument();
            action->setVisible(doc && (doc->m_nLayout == 0 || doc->m_nLayout == 9));
        }
    return CZwQueryView::IsContextCommandEnabled(id);
}

// ---------------------------------------------------------------- multi-account printing

bool CZwSanLView::PrintCurrentBook(bool overlay)
{
    // Declared before the job, so the job is destroyed first and the carry rows are removed after
    // it is gone.
    ScopeExit end{[this] { OnEndPrinting(); }};
    CVkGridPrintJob job(*this);
    m_bOverlay = overlay ? 1 : 0;
    const bool printed = job.Print(ID_FILE_PRINT_DIRECT);
    m_bOverlay = 0;
    return printed;
}

// Each account borrows this window's document: its code is swapped in, the book rebuilt, the grid
// reloaded and one job printed. Months and options chosen in the dialog stay in the document
// afterwards; only the account code is put back.
bool CZwSanLView::PrintAccounts(bool overlay)
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc || !doc->m_pDatabase)
        return false;
    JetDb& db = *doc->m_pDatabase;
    const int ledger = doc->IsDoubleEntry() ? 1 : 0;
    CZwSubtDlg dialog(ledger, db, 3, doc->m_strCode, 1, 0, doc->m_nOption1, doc->m_nOption2, doc->m_nMultiWish,
                      doc->m_nHideEmpty, this);
    dialog.m_strQueryTime = doc->m_strYear + doc->m_strStart + doc->m_strEnd;
    if (dialog.DoModal() != IDOK)
        return false;
    doc->m_strStart = dialog.m_strStartMonth;
    doc->m_strEnd = dialog.m_strEndMonth;
    doc->m_nOption1 = dialog.m_nUnreviewed;
    doc->m_nOption2 = dialog.m_nOwnBook;
    QStringList chosen = dialog.m_selectedCodes;
    if (chosen.isEmpty() && !dialog.m_strCurrent.isEmpty())
        chosen << dialog.m_strCurrent;

    QStringList accounts;
    for (const QString& code : chosen) {
        CZwSubt account(ledger);
        account.Code() = code;
        CVkDataArray list;
        account.LoadList(db, list, VK_FIND_SUBTREE);
        for (int i = 0; i < list.GetSize(); ++i)
            accounts << list[i].m_textValues[CZwSubt::KNO];
    }

    const QString before = doc->m_strCode;
    // Whatever happens on the way, the window shows the account from before again.
    ScopeExit back{[this, doc, before] {
        SetPrintDirect(0);
        doc->m_strCode = before;
        RefreshBook();
    }};
    SetPrintDirect(1);
    for (const QString& code : accounts) {
        doc->m_strCode = code;
        doc->MakeCaption();
        // BuildBook is called directly because its row count is needed: an account with an empty
        // book is skipped and the run goes on.
        const int count = doc->BuildBook();
        doc->SetYearInHeaders();
        if (count <= 0)
            continue;
        ReloadGrid();
        if (!PrintCurrentBook(overlay))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- page carry

void CZwSanLView::PreparePrintLayout()
{
    CZwQueryView::PreparePrintLayout();
    PaginateBook();
}

bool CZwSanLView::OnPreparePrinting(CPrintInfo& info)
{
    // Pagination may already have added carry rows when the base class refuses, so they are taken
    // out before giving up.
    if (!CZwQueryView::OnPreparePrinting(info)) {
        OnEndPrinting();
        return false;
    }
    if (CVkDoc* doc = GetDocument())
        SetTextRowCount(doc->GetRowCount());
    return true;
}

// Walks the rows once and, where a page end would split a run of voucher rows, inserts a
// carried-forward line there and a brought-forward line at the top of the next page. With 20 rows
// per page and vouchers at rows 18 and 19, the carry goes in at 19, its copy at 20, and the old
// row 19 moves to 21. The next page end is row 39, since the modulus counts inserted rows too.
void CZwSanLView::PaginateBook()
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc || !doc->m_nDetail)
        return;
    m_inserted.clear();
    const int rpp = GetRowsPerPage(true);
    if (rpp < 1)
        return;
    const int cerColumn = doc->GetDataColumnIndex(BF_CER);
    const int summary = doc->GetDataColumnIndex(BF_SUMMARY);
    const int debitQty = doc->GetDataColumnIndex(BF_DEBIT_QTY);
    const int debitPrice = doc->GetDataColumnIndex(BF_DEBIT_PRICE);
    const int debit = doc->GetDataColumnIndex(BF_DEBIT);
    const int creditQty = doc->GetDataColumnIndex(BF_CREDIT_QTY);
    const int creditPrice = doc->GetDataColumnIndex(BF_CREDIT_PRICE);
    const int credit = doc->GetDataColumnIndex(BF_CREDIT);
    // Sub-account columns are taken to lie directly after the summary column, at summary + 1 + k,
    // so without a summary column none are summed.
    const int columns = doc->m_nLayout == 9 && summary >= 0 ? doc->m_nColumnCount : 0;

    double sDebitQty = 0, sDebit = 0, sCreditQty = 0, sCredit = 0;
    QList<double> sColumns(columns, 0.0);
    const auto zero = [&] {
        sDebitQty = sDebit = sCreditQty = sCredit = 0;
        sColumns.fill(0.0);
    };
    // A negative index means the column is not there: it adds 0 here and is passed over by set.
    const auto cell = [doc](int row, int column) {
        return column >= 0 ? StrToDouble(doc->GetCell(row, column)) : 0.0;
    };
    const auto set = [](QStringList& row, int column, const QString& text) {
        if (column >= 0)
            row[column] = text;
    };
    QStringList blank;
    QString blankState;
    doc->MakeEmptyRow(blank, blankState);

    for (int i = 0; i < doc->GetRowCount(); ++i) {
        // A row without a voucher starts a new run. Inserted rows have none either, but the index
        // jumps past them, so a run over three pages keeps adding up.
        if (doc->RowCer(i).isEmpty())
            zero();
        if (i > 0 && i % rpp == rpp - 1 && !doc->RowCer(i).isEmpty()) {
            // After a row without a voucher nothing has been summed yet, so a blank line fills the
            // page and the voucher opens the next one.
            if (doc->RowCer(i - 1).isEmpty()) {
                doc->m_rows.insert(i, blank);
                doc->m_rowStates.insert(i, blankState);
                m_inserted << i;
                ++i;
            } else {
                // Columns not set below keep what the row above shows. Prices are worked out from
                // the summed amount and quantity, because unit prices cannot be added.
                QStringList carry = doc->m_rows[i - 1];
                set(carry, cerColumn, QString());
                set(carry, summary, QStringLiteral("  过  次  页"));
                set(carry, debitQty, books::QuantityText(sDebitQty));
                set(carry, debitPrice, books::PriceText(sDebit, sDebitQty, 0.00001));
                set(carry, debit, books::AmountText(sDebit));
                set(carry, creditQty, books::QuantityText(sCreditQty));
                set(carry, creditPrice, books::PriceText(sCredit, sCreditQty, 0.00001));
                set(carry, credit, books::AmountText(sCredit));
                for (int k = 0; k < columns; ++k)
                    set(carry, summary + 1 + k, books::AmountText(sColumns[k]));
                const QString state = doc->m_rowStates.value(i - 1);
                doc->m_rows.insert(i, carry);
                doc->m_rowStates.insert(i, state);
                m_inserted << i;
                set(carry, summary, QStringLiteral("  承  前  页"));
                doc->m_rows.insert(i + 1, carry);
                doc->m_rowStates.insert(i + 1, state);
                m_inserted << i + 1;
                // Now i is the original voucher row again, and it is summed below, after the carry
                // was made. With debits of 100 and 50 above and 30 here, the carry says 150 and
                // the sum goes on to 180.
                i += 2;
            }
        }
        if (!doc->RowCer(i).isEmpty()) {
            sDebitQty += cell(i, debitQty);
            sDebit += cell(i, debit);
            sCreditQty += cell(i, creditQty);
            sCredit += cell(i, credit);
            for (int k = 0; k < columns; ++k)
                sColumns[k] += cell(i, summary + 1 + k);
        }
    }
    SetTextRowCount(doc->GetRowCount());
}

// May run more than once for one print: the first call empties m_inserted, and later ones just set
// the row count.
void CZwSanLView::OnEndPrinting()
{
    CVkDoc* doc = GetDocument();
    if (!doc)
        return;
    if (!m_inserted.isEmpty()) {
        // The indices were noted in rising order. Going from the last one down keeps the earlier
        // ones valid, as a removal shifts only the rows after it.
        for (int k = int(m_inserted.size()) - 1; k >= 0; --k) {
            const int i = m_inserted[k];
            if (i >= 0 && i < doc->m_rows.size()) {
                doc->m_rows.removeAt(i);
                if (i < doc->m_rowStates.size())
                    doc->m_rowStates.removeAt(i);
            }
        }
        m_inserted.clear();
        RedrawPageSums();
    }
    SetTextRowCount(doc->GetRowCount());
}

// ---------------------------------------------------------------- red rules

void CZwSanLView::DrawTextRows(CVkGridDC& dc)
{
    // After the rows: a cell clears its box before its text.
    CZwQueryView::DrawTextRows(dc);
    if (dc.printing)
        DrawRedRules(dc);
}

void CZwSanLView::DrawRedRules(CVkGridDC& dc)
{
    CZwSanLDoc* doc = GetBookDocument();
    if (!doc || !doc->m_nDetail || !dc.painter)
        return;
    const int rpp = GetRowsPerPage(true);
    const int count = doc->GetRowCount();
    const int last = std::min(count, dc.firstRow + rpp);
    const int summary = doc->GetDataColumnIndex(BF_SUMMARY);
    const int gap = GetLineSpacing(true);
    // Across the body from the first column's left edge to the last one's right, inside the
    // frame, which keeps its colour.
    int left = 0, right = 0;
    GetFrameInside(dc, left, right);
    // An eighth of a millimetre, but at least one pixel: 6 pixels per quarter give 3, while 1
    // would give 0 and is raised to 1.
    const int width = std::max(1, PixelsPerQuarterMm(dc.device()) / 2);
    const QColor red(255, 0, 0);
    QPainter& p = *dc.painter;
    const auto drawRule = [&](int y) { FillRule(p, QRect(left, y - width / 2, right - left, width), red); };
    for (int r = dc.firstRow; r < last; ++r) {
        const QString cer = doc->RowCer(r);
        const QString text = books::CompactSummary(summary >= 0 ? doc->GetCell(r, summary) : QString());
        bool rule = false;
        if (cer.isEmpty()) {
            // Total rows are known by their first character; the carry lines 过次页 and 承前页 match
            // neither and get no rule of their own.
            rule = text.startsWith(u'本') || text.startsWith(u'结');
        } else {
            // A voucher row is ruled where its run ends: at the last row, before a row without a
            // voucher, or where the first six characters of the date change, as from 20240131 to
            // 20240201. The last-row test comes first because row r + 1 does not exist there.
            rule = r == count - 1 || doc->RowCer(r + 1).isEmpty()
                   || doc->RowDate(r + 1).left(6) != doc->RowDate(r).left(6);
        }
        if (!rule)
            continue;
        const int y = GetCellTop(r + 1, &dc, kText) - gap / 4;
        drawRule(y);
        // 本年累计 gets a second line only in the last two rows: of 30 rows, those at 28 and 29.
        // Further up it keeps a single rule.
        const bool twice = cer.isEmpty()
                           && (text == u"结转下年" || (text == u"本年累计" && r >= count - 2));
        if (twice)
            drawRule(y - gap / 4);
    }
}
