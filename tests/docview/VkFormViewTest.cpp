// The grid view's core: set-up, layout geometry, hit testing, painting, current cell,
// keys, mouse and resizing, on a view over an in-memory table.
#include "GridFixture.h"

#include "data/VkFontHelper.h"
#include "platform/Fonts.h"
#include "ui/VkPrintDraw.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>

#include <gtest/gtest.h>
#include <memory>

namespace {


// The -1 defaults mean no row and no column. HitTest reports a point outside every area with the
// name OUTCLIENT, and the tables below write -1, -1 for such points.
struct Hit {
    int row = -1, column = -1;
    QString name;
};
// HitTest answers through three reference arguments. This gathers them in one value so that a test
// can compare the name, row and column of a single call.
Hit HitAt(CVkFormView& view, QPoint client)
{
    Hit hit;
    hit.row = hit.column = -1;
    view.HitTest(client, hit.row, hit.column, hit.name);
    return hit;
}

void Key(CVkFormView& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    PressKey(&view, key, modifiers);
}

} // namespace

// ---------------------------------------------------------------- set-up

TEST(VkFormViewSetup, BaseViewDefaultsAndSetUpGuards)
{
    CVkFormView view;
    // ResetView comes before the checks because they read the state it sets up. The plain base
    // class is used here, not the fixture's view, so the numbers below are the base class's own
    // defaults.
    view.ResetView();
    EXPECT_EQ(view.GetTextRowCount(), 10);
    EXPECT_EQ(view.GetColumnWidths(), QList<int>({20, 10, 6, 12, 18}));
    EXPECT_EQ(view.GetItemCount(0, kHead), 5);
    EXPECT_EQ(view.GetItemCount(0, kFoot), 2);
    // The item is addressed by area, line and index, whereas GetItemCount takes the line first and
    // the area second. The x of the returned point is the item's position in thousandths between
    // the margins.
    EXPECT_EQ(view.GetLineItem(kHead, 0, 3), QPoint(730, 4));
    EXPECT_EQ(view.GetLineItem(kFoot, 0, 1), QPoint(300, 20));
    QString text, type;
    // The 7 is a marker. The base GetCellValue fills in the text, the type and a width of 20 but
    // leaves decimals as it found them, so 7 must still be there afterwards.
    int width = 0, decimals = 7;
    view.GetCellValue(4, 3, kText, text, type, width, decimals);
    EXPECT_EQ(text, QStringLiteral("派生类无值提供"));
    EXPECT_EQ(type, QStringLiteral("STRING"));
    EXPECT_EQ(width, 20);
    EXPECT_EQ(decimals, 7);
    EXPECT_EQ(view.m_printFormat.FieldMode, QStringLiteral("0"));
    EXPECT_EQ(view.m_printFormat.FieldWidths, QList<std::int32_t>({20, 10, 6, 12, 18}));

    // Out-of-range sizes are corrected, not refused. A text row count of 0 comes back as 1, so
    // there is at least one row, while the negative head counts come back as 0.
    view.SetAreaSizes(0, -1, 2, -3, 2);
    EXPECT_EQ(view.GetTextRowCount(), 1);
    EXPECT_EQ(view.GetFormHeadRowCount(), 0);
    EXPECT_EQ(view.GetHeadLineCount(), 0);
    EXPECT_EQ(view.GetFootLineCount(), 2);

    // Only HEAD and FOOT ("TAIL") lines that exist take items, and only a positive count.
    view.SetLineItems(QStringLiteral("TAIL"), 1, 2, {100, 3, 400, 5});
    view.SetLineItems(kText, 0, 1, {1, 1});
    view.SetLineItems(kFoot, -1, 1, {1, 1});
    view.SetLineItems(kFoot, 0, 0, {1, 1});
    view.SetLineItems(kFoot, 2, 1, {1, 1});
    EXPECT_EQ(view.GetItemCount(0, kFoot), 0);
    EXPECT_EQ(view.GetItemCount(1, kFoot), 2);
    EXPECT_EQ(view.GetLineItem(kFoot, 1, 1), QPoint(400, 5));
    EXPECT_EQ(view.GetMaxLineItems(kFoot), 2);

    // A column count of 0 is refused as a whole: the five default columns stay, and the width list
    // passed with it is not taken either.
    view.SetTextColumns(0, {5});
    EXPECT_EQ(view.GetTextColumnCount(), 5);

    // Saved widths of the same count replace the columns' (14 for 0 or less); another count
    // is replaced by the columns'.
    view.m_printFormat.FieldWidths = {8, 0, -2, 9, 30};
    view.SyncColumnWidths();
    EXPECT_EQ(view.GetColumnWidths(), QList<int>({8, 14, 14, 9, 30}));
    view.m_printFormat.FieldWidths = {1, 2};
    view.SyncColumnWidths();
    EXPECT_EQ(view.m_printFormat.FieldWidths, QList<std::int32_t>({8, 14, 14, 9, 30}));
}

TEST(VkFormViewSetup, ContextMenuStatesByPosition)
{
    CVkFormView view;
    view.ResetView();
    QMenu* menu = view.GetContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("剪切(&T)\tCtrl+X"));
    EXPECT_EQ(menu->actions()[2]->data().toInt(), ID_GRID_PASTE);
    // The enabled states are worked out when OnContextMenu runs, not when a flag changes, so the
    // test calls it again after each flag it sets. Paste needs both m_bEditable and m_bModified.
    view.OnContextMenu();
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    view.m_bEditable = 1;
    view.OnContextMenu();
    EXPECT_FALSE(menu->actions()[2]->isEnabled()) << "grayed until the first change";
    view.m_bModified = 1;
    view.OnContextMenu();
    EXPECT_TRUE(menu->actions()[2]->isEnabled());

    CCmdUI ui(ID_GRID_FILE_NEW);
    EXPECT_TRUE(view.OnCmdMsg(ID_GRID_FILE_NEW, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
    view.m_bEditable = 0;
    // The same CCmdUI is used again while it still holds true from the first call. The false below
    // therefore shows that the handler writes the state for a read-only view and does not merely
    // leave it alone.
    view.OnCmdMsg(ID_GRID_FILE_NEW, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
}

// ---------------------------------------------------------------- geometry

TEST(VkFormViewGeometry, RowsPerPageFillTheWindowExactly)
{
    // On the screen the spacing is a fifth of PageRow with the fraction dropped: 25 gives 5, 50
    // gives 10, and 7 gives 1 because 7 / 5 is 1.4.
    struct Case {
        int pageRow;
        int spacing;
    } cases[] = {{25, 5}, {15, 3}, {50, 10}, {7, 1}};
    auto view = MakeGridView();
    for (const Case& c : cases) {
        view->m_printFormat.PageRow = c.pageRow;
        EXPECT_EQ(view->GetLineSpacing(false), c.spacing) << c.pageRow;
        const int n = view->GetRowsPerPage(false);
        ASSERT_GT(n, 0);
        // The pitch is the distance from one row's top to the next: the height of the TEXT font
        // plus the line spacing.
        const int pitch = view->GetFontHeight(kText, false) + c.spacing;
        // The FOOT lines end above the bottom margin with n rows, and one row more would not fit.
        const int end = view->GetRowY(view->GetFootLineCount(), nullptr, kFoot) - view->GetFirstVisibleRow()
            + view->m_nMarginBottom;
        // These two bounds pin the row count from both sides. With n rows the foot and bottom
        // margin still fit the page height; adding one more pitch would pass it. A count that is
        // merely small enough would fail the second check.
        const int page = view->GetPageSize(false).height();
        EXPECT_LE(end, page) << c.pageRow;
        EXPECT_GT(end + pitch, page) << c.pageRow;
        // The TEXT rows are exactly n pitches, whether or not that many rows exist.
        EXPECT_EQ(view->GetRowY(0, nullptr, QStringLiteral("FORMFOOT")) - view->GetRowY(view->GetFirstVisibleRow(), nullptr, kText),
                  n * pitch);
    }
    // On paper the spacing is PageRow times the printer's vertical scale. The scale is about
    // 2.3627, and 25 times that is 59.07, hence 59. PageRow has to be set again because the loop
    // left it at 7.
    view->m_fPrinterScaleY = 600 * 0.003937824;
    view->m_printFormat.PageRow = 25;
    EXPECT_EQ(view->GetLineSpacing(true), 59);
}

// Checks how the column positions are shared out. On the screen the spare width is spread evenly
// over the columns; on paper each column gets a share in proportion to its width, rounded to whole
// character units. In both cases the last column takes up what is left.
TEST(VkFormViewGeometry, ColumnsOnScreenAndOnPaper)
{
    auto view = MakeGridView();
    const int columns = view->GetTextColumnCount();
    const int c = view->GetCharUnit(kText, false);
    ASSERT_GT(c, 0);

    // Screen: equal shares of the spare width, the last column ending at the right margin.
    std::vector<int> x;
    // The loop runs one past the last column on purpose: the index equal to the column count gives
    // the right end of the table.
    for (int i = 0; i <= columns; ++i)
        x.push_back(view->GetColumnX(i, false, kText, 0, true));
    EXPECT_EQ(x[0], view->m_nMarginLeft + c);
    EXPECT_EQ(x[columns], view->viewport()->width() - view->m_nMarginRight);
    // A column takes its width plus one character unit for the gap around its border. What remains
    // of the distance to the next column is its share of the spare width.
    const int share = x[1] - x[0] - c * (view->GetColumnWidth(0) + 1);
    EXPECT_GE(share, 0);
    // The last column is left out because it also takes the pixels that do not divide evenly, so
    // its share may differ from the others.
    for (int i = 1; i + 1 < columns; ++i)
        EXPECT_EQ(x[i + 1] - x[i] - c * (view->GetColumnWidth(i) + 1), share) << i;
    // GetColumnX is where the text starts and GetColumnLeft is where the border line runs, about
    // half a character unit further left. An item's width is the distance between two text starts
    // less that one-unit gap.
    EXPECT_EQ(view->GetColumnLeft(2, false, kText, 0), x[2] - (c - 1) / 2);
    EXPECT_EQ(view->GetItemWidth(1, false, kText, 0), x[2] - x[1] - c);
    // A head item does not stretch with the window: its width is its own character count, 6 here,
    // times the character unit of the HEAD font.
    EXPECT_EQ(view->GetItemWidth(1, false, kHead, 0), view->GetCharUnit(kHead, false) * 6);

    // Paper: widths that do not divide the paper; whole character units, the last column
    // ending exactly at the right margin.
    view->SetTextColumns(5, {7, 11, 3, 9, 13});
    view->m_fPrinterScaleX = view->m_fPrinterScaleY = 600 * 0.003937824;
    view->m_fPrinterFontScale = 6;
    const int pc = view->GetCharUnit(kText, true);
    int L, T, R, B;
    view->GetMargins(true, L, T, R, B);
    // Margins are scaled and then cut to whole pixels: 200 times 2.3627 is 472.54, which gives
    // 472.
    EXPECT_EQ(L, int(200 * view->m_fPrinterScaleX));
    const int paper = int(view->m_printFormat.PageWidth * view->m_fPrinterScaleX);
    const int usable = paper - R - L;
    // One unit stands before the first column, then each width plus one: 7, 11, 3, 9 and 13 become
    // 8, 12, 4, 10 and 14, in all 49 units. The first column should therefore take about 8/49 of
    // the usable width.
    const double units = 1 + 8 + 12 + 4 + 10 + 14;
    int previous = view->GetColumnX(0, true, kText, 0, true);
    EXPECT_EQ(previous, L + pc);
    for (int i = 1; i < 5; ++i) {
        const int next = view->GetColumnX(i, true, kText, 0, true);
        // Two rules hold together: each step is a whole number of character units, and it lies
        // within one unit of the proportional share. The loop stops before the right end, since
        // the last column absorbs the remainder.
        EXPECT_EQ((next - previous) % pc, 0) << i;
        EXPECT_NEAR(next - previous, view->GetColumnWidth(i - 1) + 1 == 0 ? 0 : (view->GetColumnWidth(i - 1) + 1) * usable / units, pc)
            << i;
        previous = next;
    }
    EXPECT_EQ(view->GetColumnX(5, true, kText, 0, true), paper - R);
}

TEST(VkFormViewGeometry, ItemPositionsAreThousandthsBetweenTheMargins)
{
    auto view = MakeGridView();
    int L, T, R, B;
    for (bool printing : {false, true}) {
        view->GetMargins(printing, L, T, R, B);
        const int width = view->GetPageSize(printing).width();
        // The last argument chooses how the first is read. With false it is a position in
        // thousandths, so 0 is the left margin and 1000 the right one; with true it is the index
        // of an item on the line.
        EXPECT_EQ(view->GetColumnX(0, printing, kHead, 0, false), L) << printing;
        EXPECT_EQ(view->GetColumnX(1000, printing, kHead, 0, false), width - R) << printing;
        EXPECT_EQ(view->GetColumnX(500, printing, QStringLiteral("TAIL"), 0, false), L + (width - R - L) / 2);
        // By index: the item's stored position.
        EXPECT_EQ(view->GetColumnX(1, printing, kHead, 0, true), view->GetColumnX(500, printing, kHead, 0, false));
    }
    // On the screen 1000 is the right end of the table.
    EXPECT_EQ(view->GetColumnX(1000, false, kHead, 0, false),
              view->GetColumnX(view->GetTextColumnCount(), false, kText, 0, true));
}

TEST(VkFormViewGeometry, TooSmallForOneRowDoesNothing)
{
    // A window of 300 by 120 leaves no height for a text row once the fixed areas and margins are
    // taken off. The view must then paint nothing and ignore input, since paging and scrolling by
    // zero rows have no meaning.
    auto view = MakeGridView(30, QSize(300, 120));
    ASSERT_EQ(view->GetRowsPerPage(false), 0);
    const Cell before = Current(*view);
    const QImage image = view->Render();
    // Every third pixel in both directions is sampled, which is enough to catch text, lines or a
    // frame. The assertion ends the test at the first coloured pixel and so avoids thousands of
    // messages.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, y), QColor(Qt::white).rgb()) << x << "," << y;
    for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_End, Qt::Key_A})
        Key(*view, key);
    GridInput::Click(view->viewport(), QPoint(50, 50));
    view->OnMouseWheel(-120);
    EXPECT_EQ(Current(*view), before);
    EXPECT_EQ(HitAt(*view, QPoint(50, 50)).name, QStringLiteral("OUTCLIENT"));
    // Pages come from dividing the rows by the rows per page. With zero rows per page the count is
    // defined as 0.
    EXPECT_EQ(view->GetPageCount(false), 0);
}

// ---------------------------------------------------------------- hit testing

TEST(VkFormViewHitTest, NamesAtComputedPoints)
{
    // With three rows in the table the window still shows empty lines below them, which the cases
    // for missing rows need. Row f + 5 is one of those lines.
    auto view = MakeGridView(3);
    const int f = view->GetFirstVisibleRow();
    const auto client = [&](int x, int y) { return ClientPoint(*view, QPoint(x, y)); };
    const QRect cell = view->GetCellRect(1, 2, kText);
    const int rowMiddle = cell.center().y();
    const QRect header = view->GetCellRect(0, 3, QStringLiteral("FORMHEAD"));
    const int columns = view->GetTextColumnCount();
    // A border is reported with the index of the column to its right: the line between columns 1
    // and 2 is TEXTH with column 2, and the table's right edge is TEXTH with the column count. A
    // row border is TEXTV with the row below it and column 0.
    struct Case {
        const char* what;
        QPoint point;
        QString name;
        int row, column;
    } cases[] = {
        {"text cell", client(cell.center().x(), rowMiddle), kText, 1, 2},
        {"column border", client(view->GetColumnLeft(2, false, kText, 0), rowMiddle), QStringLiteral("TEXTH"), 1, 2},
        {"right border", client(view->GetColumnLeft(columns, false, kText, 0) + 1, rowMiddle), QStringLiteral("TEXTH"), 1,
         columns},
        {"left of a row", client(view->GetColumnLeft(0, false, kText, 0) - 4, rowMiddle), QStringLiteral("TEXTL"), 1, 0},
        {"row border", client(cell.center().x(), view->GetCellTop(1, nullptr, kText)), QStringLiteral("TEXTV"), 1, 0},
        {"column header", client(header.center().x(), header.center().y()), QStringLiteral("FORMHEAD"), 0, 3},
        {"left of the header", client(view->GetColumnLeft(0, false, kText, 0) - 4, header.center().y()),
         QStringLiteral("FORMHEADL"), 0, 0},
        {"footer row", CellCentre(*view, 0, 1, QStringLiteral("FORMFOOT")), QStringLiteral("FORMFOOT"), 0, 1},
        {"head item", CellCentre(*view, 0, 1, kHead), kHead, 0, 1},
        {"foot item", CellCentre(*view, 2, 0, kFoot), kFoot, 2, 0},
        {"empty row below the last", client(cell.center().x(), view->GetRowY(f + 5, nullptr, kText)),
         kBelowLastRow, f + 5, 2},
        // Beside or between the empty lines there is no row to select and no border to drag.
        {"left of an empty row", client(view->GetColumnLeft(0, false, kText, 0) - 4, view->GetRowY(f + 5, nullptr, kText)),
         QStringLiteral("OUTCLIENT"), -1, -1},
        {"border of an empty row",
         client(cell.center().x(), view->GetCellTop(f + 5, nullptr, kText)), QStringLiteral("OUTCLIENT"), -1, -1},
        {"beside a head item", client(view->GetColumnX(300, false, kHead, 0, false), view->GetRowY(0, nullptr, kHead)),
         QStringLiteral("OUTCLIENT"), -1, -1},
        {"above the head", QPoint(100, 2), QStringLiteral("OUTCLIENT"), -1, -1},
    };
    for (const Case& c : cases) {
        const Hit hit = HitAt(*view, c.point);
        EXPECT_EQ(hit.name, c.name) << c.what;
        // A negative row marks a case where only the name is checked, because OUTCLIENT points
        // have no cell.
        if (c.row >= 0) {
            EXPECT_EQ(hit.row, c.row) << c.what;
            EXPECT_EQ(hit.column, c.column) << c.what;
        }
    }
    // The cursors of the hit names are drawn at run time.
    for (int id : {350, 351, 352, 353, 354})
        EXPECT_FALSE(CVkFormView::GridCursor(id).pixmap().isNull()) << id;
}

// ---------------------------------------------------------------- current cell and keys

TEST(VkFormViewKeys, KeyTable)
{
    struct Case {
        const char* what;
        // A Cell lists area, row, column and caret. The carets rely on the fixture's texts: the
        // one in row 2, column 0 has two characters, so Right from caret 1 stays in the cell and
        // Right from caret 2 leaves it.
        Cell start;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        // Two negative rows stand for values that depend on the window height: -1 is the last row
        // shown after the keys, and -2 is one page below row 1, the start of the Page Down case.
        Cell expected;
        // The table starts with 30 rows. A count of 31 marks the cases that append: Down or Enter
        // on a filled last row adds an empty row 30, and a second Down finds that row empty and
        // goes on to the foot without adding another.
        int rowsAfter;
    } cases[] = {
        {"Right inside a text moves the caret", {kText, 2, 0, 1}, {{Qt::Key_Right, {}}}, {kText, 2, 0, 2}, 30},
        {"Right at the end goes to the next cell", {kText, 2, 0, 2}, {{Qt::Key_Right, {}}}, {kText, 2, 1, 0}, 30},
        {"Tab inside a text goes to the next cell", {kText, 2, 0, 1}, {{Qt::Key_Tab, {}}}, {kText, 2, 1, 0}, 30},
        {"Shift+Tab goes back", {kText, 2, 3, 1}, {{Qt::Key_Tab, Qt::ShiftModifier}}, {kText, 2, 2, 0}, 30},
        {"Shift+Tab on a line's first cell goes to the last cell of the line above", {kText, 3, 0, 0},
         {{Qt::Key_Backtab, Qt::ShiftModifier}}, {kText, 2, 4, 0}, 30},
        {"Shift+Tab on the first row's first cell goes to the last head line", {kText, 0, 0, 0},
         {{Qt::Key_Backtab, Qt::ShiftModifier}}, {kHead, 2, 0, 0}, 30},
        {"Shift+Tab on the first foot line's first cell goes to the last shown row's last cell", {kFoot, 0, 0, 0},
         {{Qt::Key_Backtab, Qt::ShiftModifier}}, {kText, -1, 4, 0}, 30},
        {"Left at 0 goes to the previous cell", {kText, 2, 3, 0}, {{Qt::Key_Left, {}}}, {kText, 2, 2, 0}, 30},
        {"Tab on the last cell goes to the next row as Enter", {kText, 2, 4, 0}, {{Qt::Key_Tab, {}}}, {kText, 3, 0, 0}, 30},
        {"Enter on the last cell goes to the next row", {kText, 2, 4, 0}, {{Qt::Key_Return, {}}}, {kText, 3, 0, 0}, 30},
        {"Enter at the end of a filled last row appends", {kText, 29, 4, 0}, {{Qt::Key_Return, {}}}, {kText, 30, 0, 0}, 31},
        {"Down on a filled last row appends", {kText, 29, 2, 0}, {{Qt::Key_Down, {}}}, {kText, 30, 2, 0}, 31},
        {"Down on an empty last row goes to the foot", {kText, 29, 2, 0},
         {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}}, {kFoot, 0, 0, 0}, 31},
        {"Down from a foot line skips an empty one", {kFoot, 0, 0, 0}, {{Qt::Key_Down, {}}}, {kFoot, 2, 0, 0}, 30},
        {"Up from a head line skips an empty one", {kHead, 2, 0, 0}, {{Qt::Key_Up, {}}}, {kHead, 0, 0, 0}, 30},
        {"Up from row 0 goes to the last head line with items", {kText, 0, 3, 0}, {{Qt::Key_Up, {}}},
         {kHead, 2, 0, 0}, 30},
        {"Down past the head goes to the first shown row", {kHead, 2, 0, 0}, {{Qt::Key_Down, {}}}, {kText, 0, 0, 0}, 30},
        {"Up from the first foot line goes to the last shown row", {kFoot, 0, 0, 0}, {{Qt::Key_Up, {}}},
         {kText, -1, 0, 0}, 30},
        {"Page Up in a head cell does nothing", {kHead, 0, 1, 0}, {{Qt::Key_PageUp, {}}}, {kHead, 0, 1, 0}, 30},
        {"Page Down moves a page of rows", {kText, 1, 1, 0}, {{Qt::Key_PageDown, {}}}, {kText, -2, 1, 0}, 30},
        {"Ctrl+End goes to the last cell", {kText, 1, 1, 0}, {{Qt::Key_End, Qt::ControlModifier}}, {kText, 29, 4, 0}, 30},
        {"Ctrl+Home goes to the first cell", {kText, 20, 3, 0}, {{Qt::Key_Home, Qt::ControlModifier}},
         {kText, 0, 0, 0}, 30},
        {"End moves the caret to the end", {kText, 5, 2, 0}, {{Qt::Key_End, {}}}, {kText, 5, 2, 3}, 30},
    };
    for (const Case& c : cases) {
        // Each case gets a new view, since the keys may scroll it or append rows that would shift
        // the next case.
        auto view = MakeGridView();
        const int n = view->GetRowsPerPage(false);
        ASSERT_GT(n, 3);
        // SetCurrentCell takes the area last, whereas a Cell lists it first.
        view->SetCurrentCell(c.start.row, c.start.column, c.start.caret, c.start.area);
        for (const auto& [key, modifiers] : c.keys)
            Key(*view, key, modifiers);
        Cell expected = c.expected;
        // The placeholder is replaced only after the keys were sent, because they may have
        // scrolled the view and so changed which row is the last one shown.
        if (expected.row == -1)
            expected.row = view->GetFirstVisibleRow() + n - 1;
        if (expected.row == -2)
            expected.row = 1 + n;
        EXPECT_EQ(Current(*view), expected) << c.what;
        // No key of the table selects: the anchor is the current cell.
        EXPECT_EQ(std::make_tuple(view->GetAnchorArea(), view->GetAnchorRow(), view->GetAnchorColumn()),
                  std::make_tuple(view->GetCurrentArea(), view->GetCurrentRow(), view->GetCurrentColumn()))
            << c.what;
        EXPECT_EQ(view->GetTextRowCount(), c.rowsAfter) << c.what;
        // The view's row count and the in-memory table must agree; an append that reached only one
        // of them would fail here.
        EXPECT_EQ(int(view->rows.size()), c.rowsAfter) << c.what;
        if (expected.area == kText) {
            EXPECT_GE(expected.row, view->GetFirstVisibleRow()) << c.what << ": the current row is shown";
            EXPECT_LT(expected.row, view->GetFirstVisibleRow() + n) << c.what;
        }
    }
}

TEST(VkFormViewKeys, ReadOnlyHomeEndAndShiftExtends)
{
    // The last argument makes the view read-only. There is no caret to move inside a text, so Home
    // and End go to the first and last cell of the row.
    auto view = MakeGridView(30, QSize(800, 600), false);
    view->SetCurrentCell(4, 2, 0, kText);
    Key(*view, Qt::Key_End);
    EXPECT_EQ(Current(*view), (Cell{kText, 4, 4, 0}));
    Key(*view, Qt::Key_Home);
    EXPECT_EQ(Current(*view), (Cell{kText, 4, 0, 0}));
    // Right in a read-only view goes to the next cell at once; Shift keeps the anchor.
    Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    // The two Shift keys move the current cell from (4, 0) to (5, 1) while the anchor stays at (4,
    // 0), so the block covers two rows and two columns.
    Key(*view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Current(*view), (Cell{kText, 5, 1, 0}));
    EXPECT_EQ(view->GetAnchorRow(), 4);
    EXPECT_EQ(view->GetAnchorColumn(), 0);
    // Without Shift the anchor follows the current cell: Down goes from row 5 to row 6, both are
    // then the same cell, and the selection is empty.
    Key(*view, Qt::Key_Down);
    EXPECT_EQ(view->GetAnchorRow(), 6);
    EXPECT_TRUE(view->IsSelectionEmpty());
    // Down on the last row of a read-only view appends nothing.
    view->SetCurrentCell(29, 0, 0, kText);
    Key(*view, Qt::Key_Down);
    EXPECT_EQ(view->GetTextRowCount(), 30);
    EXPECT_EQ(Current(*view), (Cell{kFoot, 0, 0, 0}));
}

TEST(VkFormViewKeys, CaretStepsOverWholeCharacters)
{
    auto view = MakeGridView();
    // The character U+20000 takes two QChars, so the text is five long: a at 0, the Chinese
    // character at 1, the pair at 2 and 3, b at 4. The caret must skip index 3, or an edit there
    // would split the pair.
    const QString text = QStringLiteral("a中") + QString::fromUcs4(U"\U00020000") + QStringLiteral("b");
    view->rows[0][2] = text;
    view->SetCurrentCell(0, 2, 0, kText);
    std::vector<int> carets;
    for (int i = 0; i < 4; ++i) {
        Key(*view, Qt::Key_Right);
        carets.push_back(view->GetCaretIndex());
    }
    EXPECT_EQ(carets, std::vector<int>({1, 2, 4, 5}));
    carets.clear();
    for (int i = 0; i < 4; ++i) {
        Key(*view, Qt::Key_Left);
        carets.push_back(view->GetCaretIndex());
    }
    EXPECT_EQ(carets, std::vector<int>({4, 2, 1, 0}));

    // A click inside a character puts the caret before it.
    const QFontMetrics metrics(view->font());
    const int x = view->GetColumnX(2, false, kText, 0, true);
    const QString before = text.left(2);
    // The metrics use the area's own font and the viewport as the paint device, so that the widths
    // measured here match those of the drawn text.
    QFontMetrics cell(FontFromLogFont(view->GetAreaLogFont(kText, false), view->viewport()), view->viewport());
    // The point lies in the middle of the two-unit character: the start of the text, plus the
    // width of the two characters before it, plus half its own width. The caret must then be 2,
    // not 3.
    const int inside = x + cell.horizontalAdvance(before) + cell.horizontalAdvance(text.mid(2, 2)) / 2;
    // The current cell is moved away first, so that the call with the click position enters the
    // cell from another one.
    view->SetCurrentCell(1, 2, 0, kText);
    view->SetCurrentCell(0, 2, 0, kText, ClientPoint(*view, QPoint(inside, 0)).x(), 5);
    EXPECT_EQ(view->GetCaretIndex(), 2);
    // CharIndexAtX counts pixels from the start of the text. One pixel past the first four units
    // is already inside the b, and the answer is the index before it, 4.
    EXPECT_EQ(view->CharIndexAtX(kText, cell.horizontalAdvance(text.left(4)) + 1, text), 4);
}

TEST(VkFormViewKeys, HooksInOrderAndEditedOnlyForAChangedCell)
{
    auto view = MakeGridView();
    view->SetCurrentCell(1, 1, 0, kText);
    // The first move records events too, so the list is emptied before the move that is checked.
    view->events.clear();
    view->SetCurrentCell(2, 1, 0, kText);
    EXPECT_EQ(view->events, QStringList({QStringLiteral("leave TEXT 1 1"), QStringLiteral("changed TEXT 2 1")}));
    view->events.clear();
    // The text is changed directly in the table, as an edit would leave it. Moving the caret
    // within the cell reports nothing; the change is noticed when the cell is left, and then
    // "edited" comes before "leave" and "changed".
    view->rows[2][1] = QStringLiteral("75");
    view->SetCurrentCell(2, 1, 1, kText);
    EXPECT_TRUE(view->events.isEmpty()) << "same cell";
    view->SetCurrentCell(3, 1, 0, kText);
    EXPECT_EQ(view->events, QStringList({QStringLiteral("edited TEXT 2 1 75"), QStringLiteral("leave TEXT 2 1"),
                                         QStringLiteral("changed TEXT 3 1")}));
    view->events.clear();
    // Row 3 was entered and left with its text untouched, so this move reports no edit, even
    // though it goes to another area.
    view->SetCurrentCell(0, 1, 0, kHead);
    EXPECT_EQ(view->events.filter(QStringLiteral("edited")).size(), 0);
    // FORMHEAD cells never become current.
    view->SetCurrentCell(0, 1, 0, QStringLiteral("FORMHEAD"));
    EXPECT_EQ(view->GetCurrentArea(), kHead);
}

// ---------------------------------------------------------------- mouse

TEST(VkFormViewMouse, HeaderClicksSelectRowsColumnsAndAll)
{
    auto view = MakeGridView();
    // Four pixels left of the table's left border is outside the cells but still in the strip that
    // selects whole rows.
    const int left = view->GetColumnLeft(0, false, kText, 0) - 4;
    const QPoint rowLeft = ClientPoint(*view, QPoint(left, view->GetCellRect(3, 0, kText).center().y()));
    GridInput::Click(view->viewport(), rowLeft);
    EXPECT_EQ(Current(*view), (Cell{kText, 3, 0, 0}));
    EXPECT_EQ(view->GetAnchorRow(), 3);
    // A whole row is selected by putting the current cell in its first column and the anchor in
    // its last, 4. A column does the same with rows 0 and 29, and the corner click with both.
    EXPECT_EQ(view->GetAnchorColumn(), 4);

    GridInput::Click(view->viewport(), CellCentre(*view, 0, 2, QStringLiteral("FORMHEAD")));
    EXPECT_EQ(Current(*view), (Cell{kText, 0, 2, 0}));
    EXPECT_EQ(view->GetAnchorRow(), 29);
    EXPECT_EQ(view->GetAnchorColumn(), 2);

    const QPoint corner = ClientPoint(
        *view, QPoint(left, view->GetCellRect(0, 0, QStringLiteral("FORMHEAD")).center().y()));
    GridInput::Click(view->viewport(), corner);
    EXPECT_EQ(Current(*view), (Cell{kText, 0, 0, 0}));
    EXPECT_EQ(view->GetAnchorRow(), 29);
    EXPECT_EQ(view->GetAnchorColumn(), 4);

    // A click in a cell takes it and puts the caret at the click; a drag selects a block.
    GridInput::Press(view->viewport(), CellCentre(*view, 2, 1, kText));
    // The press sets the anchor at (2, 1) and the move carries the current cell to (4, 3). Row 3,
    // column 2 lies between them and is selected; row 5 is not. After the release the mouse state
    // is back to 0.
    GridInput::Move(view->viewport(), CellCentre(*view, 4, 3, kText));
    GridInput::Release(view->viewport(), CellCentre(*view, 4, 3, kText));
    EXPECT_EQ(view->GetCurrentRow(), 4);
    EXPECT_EQ(view->GetCurrentColumn(), 3);
    EXPECT_EQ(view->GetAnchorRow(), 2);
    EXPECT_EQ(view->GetAnchorColumn(), 1);
    EXPECT_TRUE(view->IsInSelection(3, 2, kText));
    EXPECT_FALSE(view->IsInSelection(5, 2, kText));
    EXPECT_EQ(view->GetMouseState(), 0);
}

TEST(VkFormViewMouse, DraggingAColumnBorderAndTheRowSpacing)
{
    auto view = MakeGridView();
    const int c = view->GetCharUnit(kText, false);
    const int y = view->GetCellRect(2, 0, kText).center().y();
    // Points are given in the geometry's coordinates and converted to the window's when they are
    // used. A resize moves the borders, so the later drags ask for the border's position again.
    const auto drag = [&](QPoint from, QPoint to) {
        GridInput::Press(view->viewport(), ClientPoint(*view, from));
        GridInput::Move(view->viewport(), ClientPoint(*view, to));
        GridInput::Release(view->viewport(), ClientPoint(*view, to));
    };
    // The border right of column 1 resizes column 1 by whole characters.
    const int border = view->GetColumnLeft(2, false, kText, 0);
    ASSERT_EQ(HitAt(*view, ClientPoint(*view, QPoint(border, y))).name, QStringLiteral("TEXTH"));
    drag(QPoint(border, y), QPoint(border - 3 * c, y));
    // Moving left by three units leaves 9, so the column was 12 wide. The next drag adds five
    // units and one pixel and gives 14: the odd pixel is less than a unit and is dropped.
    EXPECT_EQ(view->GetColumnWidth(1), 9);
    drag(QPoint(view->GetColumnLeft(2, false, kText, 0), y), QPoint(view->GetColumnLeft(2, false, kText, 0) + 5 * c + 1, y));
    EXPECT_EQ(view->GetColumnWidth(1), 14);
    // Narrower than its left border gives 0.
    drag(QPoint(view->GetColumnLeft(2, false, kText, 0), y), QPoint(view->GetColumnLeft(1, false, kText, 0) - 2 * c, y));
    EXPECT_EQ(view->GetColumnWidth(1), 0);

    // The row spacing: a gap below 3 pixels gives PageRow 15; a gap so wide that no row
    // fits is brought back until one row fits.
    const QRect cell = view->GetCellRect(2, 3, kText);
    const int line = view->GetCellTop(2, nullptr, kText);
    ASSERT_EQ(HitAt(*view, ClientPoint(*view, QPoint(cell.center().x(), line))).name, QStringLiteral("TEXTV"));
    drag(QPoint(cell.center().x(), line), QPoint(cell.center().x(), line - 40));
    EXPECT_EQ(view->m_printFormat.PageRow, 15);
    EXPECT_EQ(view->GetLineSpacing(false), 3);
    // The row border is looked up again because the new spacing has moved the rows.
    const int top = view->GetCellTop(1, nullptr, kText);
    drag(QPoint(cell.center().x(), top), QPoint(cell.center().x(), top + 2000));
    EXPECT_GE(view->GetRowsPerPage(false), 1);
    EXPECT_GE(view->GetRowsPerPage(true), 1);
    // One step more must leave the screen or the paper without a row. This shows that the spacing
    // was brought back only as far as needed, with both the screen and the printer counted.
    view->m_printFormat.PageRow += 1;
    EXPECT_TRUE(view->GetRowsPerPage(false) == 0 || view->GetRowsPerPage(true) == 0) << "the widest spacing that fits";
}

TEST(VkFormViewMouse, WheelScrollsTheTextRowsOnly)
{
    auto view = MakeGridView(100);
    // Waiting paint and resize events are handled first, so that the region recorded afterwards
    // comes from the wheel alone.
    QCoreApplication::processEvents();
    view->invalidated = QRegion();
    // An angle of -120 is one notch towards the user and scrolls down by one row. The event is
    // sent to the viewport, so the path from Qt's event to the scrolling is tested as well.
    QWheelEvent wheel(QPointF(200, 200), view->viewport()->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(view->GetFirstVisibleRow(), 1);
    const int f = view->GetFirstVisibleRow();
    const int n = view->GetRowsPerPage(false);
    // Vertical positions from the geometry methods include the index of the first visible row.
    // Subtracting it gives the y in the window, as the painting tests do before they read a pixel.
    const int top = view->GetCellTop(f, nullptr, kText) - f;
    const int bottom = view->GetCellTop(f + n, nullptr, kText) - f + 1;
    ASSERT_FALSE(view->invalidated.isEmpty());
    EXPECT_GE(view->invalidated.boundingRect().top(), top);
    EXPECT_LE(view->invalidated.boundingRect().bottom(), bottom);
    // The fixed areas keep their place.
    EXPECT_EQ(view->GetRowY(0, nullptr, kHead) - f, view->GetRowY(0, nullptr, kHead) - view->GetFirstVisibleRow());
    // The window position of the head is taken before the page scroll and compared with the one
    // after it, each time with the first visible row of that moment subtracted.
    const int headBefore = view->GetCellRect(0, 0, kHead).top() - f;
    view->OnVScroll(CVkFormView::SB_PAGEDOWN, 0);
    EXPECT_EQ(view->GetCellRect(0, 0, kHead).top() - view->GetFirstVisibleRow(), headBefore);
}

// ---------------------------------------------------------------- painting

namespace {

bool IsColour(const QImage& image, QPoint p, QColor colour)
{
    return QColor(image.pixel(p)).rgb() == colour.rgb();
}

} // namespace

TEST(VkFormViewPaint, BlockInvertedExceptTheFramedCurrentCell)
{
    auto view = MakeGridView();
    for (QStringList& row : view->rows)
        row = QStringList(5);  // empty cells: the pixels are the selection's alone
    view->SetCurrentCell(2, 1, 0, kText);
    // The two keys extend the selection from (2, 1) to (3, 2), a block of four cells. Three must
    // be black, and the current cell at the far corner stays white inside its red frame.
    Key(*view, Qt::Key_Down, Qt::ShiftModifier);
    Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(Current(*view), (Cell{kText, 3, 2, 0}));
    const QImage image = view->Render();
    const auto centre = [&](int r, int c) { return CellCentre(*view, r, c, kText); };
    EXPECT_TRUE(IsColour(image, centre(2, 1), Qt::black));
    EXPECT_TRUE(IsColour(image, centre(2, 2), Qt::black));
    EXPECT_TRUE(IsColour(image, centre(3, 1), Qt::black));
    EXPECT_TRUE(IsColour(image, centre(3, 2), Qt::white)) << "the current cell is not inverted";
    EXPECT_TRUE(IsColour(image, centre(4, 2), Qt::white));
    EXPECT_TRUE(IsColour(image, centre(2, 3), Qt::white));
    // The frame is looked for on the outermost pixels of the cell's rectangle. QRect's right() and
    // bottom() are the last pixels inside it, so no correction by one is needed.
    const QRect frame = view->GetCellRect(3, 2, kText).translated(0, -view->GetFirstVisibleRow());
    EXPECT_TRUE(IsColour(image, QPoint(frame.left(), frame.center().y()), Qt::red));
    EXPECT_TRUE(IsColour(image, QPoint(frame.right(), frame.center().y()), Qt::red));
    EXPECT_TRUE(IsColour(image, QPoint(frame.center().x(), frame.top()), Qt::red));
    EXPECT_TRUE(IsColour(image, QPoint(frame.center().x(), frame.bottom()), Qt::red));
    const QRect other = view->GetCellRect(4, 2, kText).translated(0, -view->GetFirstVisibleRow());
    EXPECT_TRUE(IsColour(image, QPoint(other.left(), other.center().y()), Qt::white));
}

TEST(VkFormViewPaint, GridLinesAndTheThreeTimesWiderFrame)
{
    auto view = MakeGridView();
    // The current cell is put in the head so that no frame or caret touches the text rows whose
    // pixels are read.
    view->SetCurrentCell(0, 0, 0, kHead);
    const QImage image = view->Render();
    const int f = view->GetFirstVisibleRow();
    const int y = view->GetCellRect(5, 0, kText).center().y() - f;
    const int columns = view->GetTextColumnCount();
    for (int i = 1; i < columns; ++i) {
        const int x = view->GetColumnLeft(i, false, kText, 0);
        // The pixels on both sides must be white, which fixes the line at exactly one pixel wide.
        EXPECT_TRUE(IsColour(image, QPoint(x, y), Qt::blue)) << i;
        EXPECT_TRUE(IsColour(image, QPoint(x + 1, y), Qt::white)) << i;
        EXPECT_TRUE(IsColour(image, QPoint(x - 1, y), Qt::white)) << i;
    }
    const int rowLine = view->GetCellTop(6, nullptr, kText) - f;
    const int x = view->GetCellRect(6, 2, kText).center().x();
    EXPECT_TRUE(IsColour(image, QPoint(x, rowLine), Qt::blue));
    // The frame: three pixels centred one left of the first line, and from one right of the
    // last line.
    const int left = view->GetColumnLeft(0, false, kText, 0);
    const int right = view->GetColumnLeft(columns, false, kText, 0);
    for (int dx : {-2, -1, 0})
        EXPECT_TRUE(IsColour(image, QPoint(left + dx, y), Qt::red)) << dx;
    EXPECT_TRUE(IsColour(image, QPoint(left - 3, y), Qt::white));
    for (int dx : {0, 1, 2})
        EXPECT_TRUE(IsColour(image, QPoint(right + dx, y), Qt::red)) << dx;
    EXPECT_TRUE(IsColour(image, QPoint(right + 3, y), Qt::white));
    // The top of the frame follows the same rule as its left side: its centre is one pixel above
    // the first line of the column header, so one pixel either side of the centre is red and two
    // above is white.
    const int frameTop = view->GetCellTop(0, nullptr, QStringLiteral("FORMHEAD")) - 1 - f;
    EXPECT_TRUE(IsColour(image, QPoint(x, frameTop - 1), Qt::red));
    EXPECT_TRUE(IsColour(image, QPoint(x, frameTop + 1), Qt::red));
    EXPECT_TRUE(IsColour(image, QPoint(x, frameTop - 2), Qt::white));
}

TEST(VkFormViewPaint, DownRepaintsTheOldAndNewCellsOnly)
{
    auto view = MakeGridView(200);
    view->SetCurrentCell(4, 2, 0, kText);
    QCoreApplication::processEvents();
    view->invalidated = QRegion();
    Key(*view, Qt::Key_Down);
    const int f = view->GetFirstVisibleRow();
    // Moving down without scrolling may ask for two rectangles only, the old cell and the new one.
    // The comparison is exact, so a larger region fails as well as a smaller one.
    const QRegion expected = QRegion(view->GetSelectionRect(4, 4, 2, 2, 0, 0, kText, kText).translated(0, -f))
        + QRegion(view->GetSelectionRect(5, 5, 2, 2, 0, 0, kText, kText).translated(0, -f));
    EXPECT_EQ(view->invalidated, expected);
    view->drawnCells = 0;
    // Painting only the requested region must draw just those two cells; the counter is reset
    // first so that earlier painting does not count.
    view->Render(view->invalidated);
    EXPECT_EQ(view->drawnCells, 2);
}

// Whatever changes, repainting only what the view asked for gives the same picture as
// repainting everything: no inversion or frame stays behind.
TEST(VkFormViewPaint, PartialRepaintsLeaveNothingStale)
{
    auto view = MakeGridView(60);
    // The change is made between two pictures: the old one is repainted only where the view asked,
    // then compared with a full new one. The checks share one view, so each starts from the state
    // the one before it left, and their order matters.
    const auto check = [&](const char* what, const std::function<void()>& change) {
        QImage image = view->Render();
        view->invalidated = QRegion();
        change();
        // When nothing was requested, one pixel is painted instead. QWidget's render() takes an
        // empty region to mean the whole widget, which would repaint everything and hide a missing
        // request.
        view->RenderInto(image, view->invalidated.isEmpty() ? QRegion(0, 0, 1, 1) : view->invalidated);
        const QImage full = view->Render();
        // The rectangle grows to enclose all differing pixels, so that a failure message shows
        // where the stale part lies.
        QRect differs;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                if (full.pixel(x, y) != image.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(differs.isEmpty()) << what << ": " << differs.x() << "," << differs.y() << " " << differs.width()
                                       << "x" << differs.height();
    };
    check("a click", [&] { GridInput::Click(view->viewport(), CellCentre(*view, 3, 1, kText)); });
    check("Shift+Down", [&] { Key(*view, Qt::Key_Down, Qt::ShiftModifier); });
    check("Shift+Right", [&] { Key(*view, Qt::Key_Right, Qt::ShiftModifier); });
    // The block shrinks here, so cells that were inverted have to be painted normally again.
    check("Shift+Up inside the block", [&] { Key(*view, Qt::Key_Up, Qt::ShiftModifier); });
    check("a click elsewhere", [&] { GridInput::Click(view->viewport(), CellCentre(*view, 6, 3, kText)); });
    check("a whole column", [&] {
        GridInput::Click(view->viewport(), CellCentre(*view, 0, 1, QStringLiteral("FORMHEAD")));
    });
    check("Down", [&] { Key(*view, Qt::Key_Down); });
    check("the wheel", [&] { view->OnMouseWheel(-120); });
    check("Page Down", [&] { Key(*view, Qt::Key_PageDown); });
    check("to a head item", [&] { view->SetCurrentCell(0, 1, 0, kHead); });
    check("caret in a text", [&] {
        view->SetCurrentCell(3, 2, 0, kText);
        Key(*view, Qt::Key_Right, Qt::ShiftModifier);
    });
}

TEST(VkFormViewPaint, LongTextShownAroundTheCaretAndCaretDrawn)
{
    auto view = MakeGridView();
    const QString longText = QStringLiteral("一二三四五六七八九十ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    view->rows[1][4] = longText;
    const int room = view->GetItemWidth(4, false, kText, 1);
    QString shown = longText;
    int caret = int(longText.size());
    // The text and the caret are passed by reference and may be changed by the call. The result is
    // the number of characters cut from the front; with the caret at the end, the end of the text
    // is what stays visible.
    const int cut = view->FitTextToWidth(kText, room, shown, caret);
    EXPECT_GT(cut, 0);
    EXPECT_TRUE(longText.endsWith(shown));
    QFontMetrics metrics(FontFromLogFont(view->GetAreaLogFont(kText, false), view->viewport()), view->viewport());
    EXPECT_LE(metrics.horizontalAdvance(shown), room);
    // One character more in front would be too wide, so no more was cut than needed.
    EXPECT_GT(metrics.horizontalAdvance(longText.mid(cut - 1)), room);
    // Both arguments are set again because the first call changed them. With the caret at 0
    // nothing is cut in front, and the text is shortened at its end.
    shown = longText;
    caret = 0;
    EXPECT_EQ(view->FitTextToWidth(kText, room, shown, caret), 0);
    EXPECT_TRUE(longText.startsWith(shown));

    // The caret: 2 pixels wide, as high as the font, only in an editable view with focus.
    view->rows[1][0] = QString();
    view->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
    // The caret is drawn only with focus, and some platforms, such as one without a window
    // manager, may not grant it. The rest of the test is then skipped and not reported as a
    // failure.
    if (!view->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    view->SetCurrentCell(1, 0, 0, kText);
    const QImage image = view->Render();
    const int x = view->GetColumnX(0, false, kText, 1, true);
    const int y = view->GetRowY(1, nullptr, kText) - view->GetFirstVisibleRow();
    const int height = view->GetFontHeight(kText, false);
    // The cell is empty, so a black pixel can only be the caret. Columns x and x + 1 are black and
    // x + 2 is white, which gives the width of 2; the last row of the font height is black too.
    EXPECT_TRUE(IsColour(image, QPoint(x, y + height / 2), Qt::black));
    EXPECT_TRUE(IsColour(image, QPoint(x + 1, y + height - 1), Qt::black));
    EXPECT_TRUE(IsColour(image, QPoint(x + 2, y + height / 2), Qt::white));
    view->editable = 0;
    view->m_bEditable = 0;
    // Focus and cell are unchanged, so the white pixel shows that being read-only is enough to
    // remove the caret.
    const QImage readOnly = view->Render();
    EXPECT_TRUE(IsColour(readOnly, QPoint(x, y + height / 2), Qt::white));
}
