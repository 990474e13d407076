// Typing into cells (keys and input-method commits), deletion, undo and redo, the
// calculator and the clipboard of the grid view.
#include "GridFixture.h"

#include "platform/Clipboard.h"
#include "ui/CaculateDlg.h"
#include "ui/VkDlg.h"

#include <QInputMethodEvent>
#include <QToolTip>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {


struct Input {
    enum Kind { KeyText, Commit, Key } kind;
    QString text;
    int key = 0;
};

void Send(CGridTestView& view, const Input& input)
{
    if (input.kind == Input::Commit) {
        QInputMethodEvent event;
        event.setCommitString(input.text);
        QApplication::sendEvent(&view, &event);
    } else if (input.kind == Input::Key) {
        PressKey(&view, input.key);
    } else {
        PressKey(&view, Qt::Key_unknown, Qt::NoModifier, input.text);
    }
}

// A view whose columns are, in order: TIMESTRING (year, month, day), NUMBER with two
// decimals, MDBSTRING, CLASSNOSTRING, plain STRING.
std::unique_ptr<CGridTestView> TypingView()
{
    auto view = MakeGridView(6);
    view->columns[0] = {QStringLiteral("TIMESTRING"), 10, 0, 111};
    view->columns[4] = {QStringLiteral("STRING"), 10, 0};
    for (QStringList& row : view->rows)
        row = QStringList(5);
    return view;
}

} // namespace

TEST(VkFormViewTyping, TypingTable)
{
    const QString wide = QString::fromUcs4(U"\U00020000");
    struct Step {
        Input input;
        QString text;  // the cell's text after the step
        int caret;
        int undo;       // undo records after the step
    };
    struct Case {
        const char* what;
        int column;
        std::vector<Step> steps;
    } cases[] = {
        {"NUMBER with a full-width stop",
         1,
         {{{Input::KeyText, QStringLiteral("1")}, QStringLiteral("1"), 1, 1},
          {{Input::KeyText, QStringLiteral("a")}, QStringLiteral("1"), 1, 1},
          {{Input::KeyText, QStringLiteral("2")}, QStringLiteral("12"), 2, 2},
          {{Input::Commit, QStringLiteral("。")}, QStringLiteral("12."), 3, 3},
          {{Input::KeyText, QStringLiteral("5")}, QStringLiteral("12.5"), 4, 4},
          {{Input::KeyText, QStringLiteral("。")}, QStringLiteral("12.5"), 4, 4},
          {{Input::KeyText, QStringLiteral("0")}, QStringLiteral("12.50"), 5, 5},
          {{Input::KeyText, QStringLiteral("1")}, QStringLiteral("12.50"), 5, 5}}},
        {"MDBSTRING",
         2,
         {{{Input::Commit, QStringLiteral("中文")}, QStringLiteral("中文"), 2, 1},
          {{Input::KeyText, QStringLiteral("。")}, QStringLiteral("中文。"), 3, 2},
          {{Input::KeyText, QStringLiteral("'")}, QStringLiteral("中文。"), 3, 2},
          {{Input::Commit, wide}, QStringLiteral("中文。") + wide, 5, 3},
          {{Input::Key, {}, Qt::Key_Backspace}, QStringLiteral("中文。"), 3, 4},
          {{Input::KeyText, QStringLiteral("\t")}, QStringLiteral("中文。"), 3, 4}}},
        {"plain STRING refuses everything",
         4,
         {{{Input::KeyText, QStringLiteral("a")}, QString(), 0, 0},
          {{Input::Commit, QStringLiteral("中")}, QString(), 0, 0}}},
        {"TIMESTRING: whole dates only",
         0,
         {{{Input::KeyText, QStringLiteral("2")}, QString(), 0, 0},
          {{Input::Commit, QStringLiteral("20261301")}, QString(), 0, 0},
          {{Input::Commit, QStringLiteral("20260230")}, QString(), 0, 0},
          {{Input::Commit, QStringLiteral("20261231")}, QStringLiteral("20261231"), 8, 1},
          {{Input::KeyText, QStringLiteral("5")}, QStringLiteral("20261231"), 8, 1}}},
        {"CLASSNOSTRING",
         3,
         {{{Input::KeyText, QStringLiteral("1")}, QStringLiteral("1"), 1, 1},
          {{Input::KeyText, QStringLiteral("-")}, QStringLiteral("1-"), 2, 2},
          {{Input::KeyText, QStringLiteral("-")}, QStringLiteral("1-"), 2, 2},
          {{Input::KeyText, QStringLiteral("0")}, QStringLiteral("1-"), 2, 2},
          {{Input::KeyText, QStringLiteral("2")}, QStringLiteral("1-2"), 3, 3},
          {{Input::KeyText, QStringLiteral("x")}, QStringLiteral("1-2"), 3, 3}}},
    };
    for (const Case& c : cases) {
        auto view = TypingView();
        view->SetCurrentCell(1, c.column, 0, kText);
        int step = 0;
        for (const Step& s : c.steps) {
            const int modifiedBefore = view->m_bModified;
            const int undoBefore = int(view->m_undoList.size());
            Send(*view, s.input);
            ++step;
            EXPECT_EQ(view->rows[1][c.column], s.text) << c.what << " step " << step;
            EXPECT_EQ(view->GetCaretIndex(), s.caret) << c.what << " step " << step;
            EXPECT_EQ(int(view->m_undoList.size()), s.undo) << c.what << " step " << step;
            if (s.undo == undoBefore)
                EXPECT_EQ(view->m_bModified, modifiedBefore) << c.what << " step " << step << ": refused";
            else
                EXPECT_EQ(view->m_bModified, 1) << c.what << " step " << step;
        }
    }
}

// A finished edit the view refuses: the cell gets back the text it had when it was entered,
// the refusal is told, and the keys that made the refused text leave the history, so an undo
// takes back the edit before it. A key typed while two cells are selected is told too. A paste
// leaves a refused cell as it was.
TEST(VkFormViewTyping, ARefusedEditGivesTheCellItsTextBackAndIsTold)
{
    auto view = TypingView();
    view->refusedTexts[u"-5"_s] = u"不行"_s;
    view->SetCurrentCell(1, 2, 0, kText);
    Send(*view, {Input::KeyText, u"7"_s});
    view->SetCurrentCell(1, 3, 0, kText);
    view->SetCurrentCell(1, 2, 0, kText);
    view->TakeCellWhole();
    for (const QString key : {u"-"_s, u"5"_s})
        Send(*view, {Input::KeyText, key});
    EXPECT_EQ(view->rows[1][2], u"-5"_s);
    view->SetCurrentCell(1, 3, 0, kText);
    EXPECT_EQ(view->rows[1][2], u"7"_s);
    EXPECT_EQ(QToolTip::text(), u"不行"_s);
    EXPECT_FALSE(view->events.contains(u"edited TEXT 1 2 -5"_s)) << view->events.join(u'|').toStdString();
    view->UndoRedo(true);
    EXPECT_EQ(view->rows[1][2], QString());
    // Two cells selected: the key goes nowhere, and says so.
    QToolTip::hideText();
    view->SetCurrentCell(2, 1, 0, kText);
    view->SetCurrentCell(2, 2, 0, kText, 0, 0, false);
    Send(*view, {Input::KeyText, u"4"_s});
    EXPECT_EQ(view->rows[2][1], QString());
    EXPECT_EQ(view->rows[2][2], QString());
    EXPECT_EQ(QToolTip::text(), kBlockSelectedNote);
    // Pasted, the refused value stays out of its cell; the others go in.
    ASSERT_TRUE(PutClipboardText(u"8\t-5\n"_s, ClipboardFormatText));
    view->SetCurrentCell(3, 1, 0, kText);
    view->OnEditPaste();
    EXPECT_EQ(view->rows[3][1], u"8"_s);
    EXPECT_EQ(view->rows[3][2], QString());
}

// A key that does not fit a cell its text fills replaces a text of one character (a side
// code) and overwrites at the caret otherwise (a month); a cell with room takes it as ever,
// and a key nothing can take leaves the cell as it was. One undo gives the text back.
TEST(VkFormViewTyping, AFullCellTakesTheKeyInPlaceOfItsText)
{
    const struct {
        const char* descriptor;
        int width;
        const char* start;
        int caret;
        const char* typed;
        const char* text;
        int caretAfter;
    } cases[] = {
        {"STRING 012", 1, "0", 0, "1", "1", 1},    {"STRING 012", 1, "0", 1, "2", "2", 1},
        {"STRING 012", 1, "0", 0, "7", "0", 0},    {"STRING DIGIT", 2, "12", 0, "0", "02", 1},
        {"STRING DIGIT", 2, "12", 1, "5", "15", 2}, {"STRING DIGIT", 2, "12", 2, "5", "12", 2},
        {"STRING DIGIT", 4, "12", 0, "3", "312", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " \"" + c.start + "\" caret " + std::to_string(c.caret) + " typed " +
                     c.typed);
        auto view = TypingView();
        view->columns[4] = {QString::fromLatin1(c.descriptor), c.width, 0};
        view->rows[1][4] = QString::fromLatin1(c.start);
        view->SetCurrentCell(1, 4, c.caret, kText);
        Send(*view, {Input::KeyText, QString::fromLatin1(c.typed)});
        EXPECT_EQ(view->rows[1][4], QString::fromLatin1(c.text));
        EXPECT_EQ(view->GetCaretIndex(), c.caretAfter);
        if (QString::fromLatin1(c.text) != QString::fromLatin1(c.start)) {
            view->UndoRedo(true);
            EXPECT_EQ(view->rows[1][4], QString::fromLatin1(c.start));
        }
    }
}

// A cell entered by a key is taken whole: a figure typed there replaces its text instead of
// landing in front of it ("20" and 75 typed is 75, never 7520); Esc gives back the text the
// cell had when it was entered, and that too is an undo step. A cell reached by a click keeps
// the caret where it was put.
TEST(VkFormViewTyping, ACellEnteredByAKeyIsTakenWholeAndEscGivesItBack)
{
    const struct {
        const char* what;
        int fromRow, fromColumn;
        int key;
    } cases[] = {
        {"Tab", 2, 0, Qt::Key_Tab},       {"Enter", 2, 0, Qt::Key_Return}, {"Down", 1, 1, Qt::Key_Down},
        {"Up", 3, 1, Qt::Key_Up},         {"Left", 2, 2, Qt::Key_Left},    {"Shift+Tab", 2, 2, Qt::Key_Backtab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = MakeGridView(6);
        ASSERT_EQ(view->rows[2][1], u"20"_s);
        view->SetCurrentCell(c.fromRow, c.fromColumn, 0, kText);
        PressKey(view.get(), c.key);
        ASSERT_EQ(Current(*view).row, 2);
        ASSERT_EQ(Current(*view).column, 1);
        EXPECT_EQ(view->GetAnchorCaret(), 2);
        EXPECT_EQ(view->GetCaretIndex(), 0);
        Send(*view, {Input::KeyText, u"7"_s});
        Send(*view, {Input::KeyText, u"5"_s});
        EXPECT_EQ(view->rows[2][1], u"75"_s);
        PressKey(view.get(), Qt::Key_Escape);
        EXPECT_EQ(view->rows[2][1], u"20"_s);
        // Typing again replaces it again; an undo takes the Esc back.
        EXPECT_EQ(view->GetAnchorCaret(), 2);
        view->UndoRedo(true);
        EXPECT_EQ(view->rows[2][1], u"75"_s);
    }
    // A click leaves the caret where it fell: the cell is not taken whole, and Esc on an
    // unchanged cell changes nothing.
    auto view = MakeGridView(6);
    view->SetCurrentCell(2, 1, 1, kText);
    EXPECT_EQ(view->GetAnchorCaret(), view->GetCaretIndex());
    PressKey(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->rows[2][1], u"20"_s);
    EXPECT_TRUE(view->m_undoList.isEmpty());
}

TEST(VkFormViewTyping, PreeditShownAtTheCaretOutsideTheCell)
{
    auto view = TypingView();
    view->SetCurrentCell(2, 2, 0, kText);
    EXPECT_TRUE(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(view.get(), &composing);
    EXPECT_EQ(view->GetPreeditText(), QStringLiteral("zhong"));
    EXPECT_EQ(view->rows[2][2], QString());
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(view.get(), &done);
    EXPECT_EQ(view->GetPreeditText(), QString());
    EXPECT_EQ(view->rows[2][2], QStringLiteral("中"));
    EXPECT_EQ(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("中"));
    EXPECT_EQ(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    // The candidate window goes to the caret: in the cell, one font high.
    const QRect caret = static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect cell = view->GetCellRect(2, 2, kText).translated(0, -view->GetFirstVisibleRow());
    EXPECT_TRUE(cell.contains(caret.topLeft())) << caret.x() << "," << caret.y();
    EXPECT_EQ(caret.height(), view->GetFontHeight(kText, false));
    view->m_bEditable = 0;
    EXPECT_FALSE(static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST(VkFormViewTyping, BackspaceAndDeleteOverMixedText)
{
    const QString wide = QString::fromUcs4(U"\U00020000");
    auto view = TypingView();
    view->rows[0][2] = QStringLiteral("a中") + wide + QStringLiteral("b");
    view->SetCurrentCell(0, 2, 4, kText);
    PressKey(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(view->rows[0][2], QStringLiteral("a中b"));
    EXPECT_EQ(view->GetCaretIndex(), 2);
    PressKey(view.get(), Qt::Key_Backspace);
    EXPECT_EQ(view->rows[0][2], QStringLiteral("ab"));
    EXPECT_EQ(view->GetCaretIndex(), 1);
    view->rows[0][2] = wide + QStringLiteral("x");
    view->SetCurrentCell(0, 2, 0, kText);
    PressKey(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->rows[0][2], QStringLiteral("x"));
    const int undo = int(view->m_undoList.size());
    EXPECT_EQ(undo, 3);
    PressKey(view.get(), Qt::Key_End);
    PressKey(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->rows[0][2], QStringLiteral("x"));
    EXPECT_EQ(int(view->m_undoList.size()), undo) << "Delete at the end records nothing";
    // With a block selected typing changes nothing.
    SelectBlock(*view, 1, 1, 2, 2);
    PressKey(view.get(), Qt::Key_unknown, Qt::NoModifier, QStringLiteral("7"));
    EXPECT_EQ(view->rows[2][2], QString());
    EXPECT_EQ(view->rows[2][1], QString());
    EXPECT_EQ(int(view->m_undoList.size()), undo);
    view->SetCurrentCell(0, 2, 1, kText);
    // A cell the view may not edit takes nothing.
    view->locked.insert({0, 2});
    PressKey(view.get(), Qt::Key_Backspace);
    PressKey(view.get(), Qt::Key_unknown, Qt::NoModifier, QStringLiteral("y"));
    EXPECT_EQ(view->rows[0][2], QStringLiteral("x"));
}

TEST(VkFormViewTyping, TypingOverASelectionIsTwoUndoStepsAndRedo)
{
    auto view = TypingView();
    view->rows[3][2] = QStringLiteral("abcdef");
    view->SetCurrentCell(3, 2, 1, kText);
    PressKey(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    PressKey(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(view->GetAnchorCaret(), 1);
    ASSERT_EQ(view->GetCaretIndex(), 3);
    PressKey(view.get(), Qt::Key_X, Qt::ShiftModifier, QStringLiteral("X"));
    EXPECT_EQ(view->rows[3][2], QStringLiteral("aXdef"));
    EXPECT_EQ(view->m_undoList.size(), 2);
    EXPECT_TRUE(view->IsSelectionEmpty());

    PressKey(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->rows[3][2], QStringLiteral("adef"));
    EXPECT_EQ(view->GetCaretIndex(), 1);
    view->SetCurrentCell(0, 0, 0, kText);
    PressKey(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->rows[3][2], QStringLiteral("abcdef"));
    EXPECT_EQ(Current(*view).row, 3);
    EXPECT_EQ(view->GetCaretIndex(), 3);
    EXPECT_TRUE(view->m_undoList.isEmpty());
    EXPECT_EQ(view->m_redoList.size(), 2);
    // The second undo was made away from the cell, so its redo puts the caret at 0.
    PressKey(view.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(view->rows[3][2], QStringLiteral("adef"));
    EXPECT_EQ(view->GetCaretIndex(), 0);
    EXPECT_EQ(view->m_undoList.size(), 1);
    // A new edit empties the redo list.
    PressKey(view.get(), Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Q"));
    EXPECT_EQ(view->rows[3][2], QStringLiteral("Qadef"));
    EXPECT_TRUE(view->m_redoList.isEmpty());

    // Writing the same text again adds no record; neither does a repeat of the last record.
    CVkUndoRecord present;
    present.Set(view->GetCaretIndex(), 3, 2, kText, QStringLiteral("Qadef"));
    const qsizetype records = view->m_undoList.size();
    view->AddUndo(present);
    view->AddUndo(view->m_undoList.last());
    EXPECT_EQ(view->m_undoList.size(), records);
    // Undo of a cell that no longer exists is dropped.
    CVkUndoRecord gone;
    gone.Set(0, 99, 0, kText, QStringLiteral("z"));
    view->m_undoList.append(gone);
    view->UndoRedo(true);
    EXPECT_EQ(view->m_undoList.size(), records);
    EXPECT_TRUE(view->m_redoList.isEmpty());
}

TEST(VkFormViewDelete, BlocksAndWholeRows)
{
    auto view = MakeGridView(10);
    // A block not spanning all columns is cleared where the view may edit.
    view->locked.insert({2, 2});
    SelectBlock(*view, 1, 1, 3, 2);
    view->OnCmdMsg(ID_GRID_DELETE, nullptr);
    EXPECT_EQ(view->rows[2][1], QString());
    EXPECT_EQ(view->rows[3][2], QString());
    EXPECT_EQ(view->rows[2][2], QStringLiteral("中文2"));
    EXPECT_EQ(view->rows[2][0], QStringLiteral("r2"));
    EXPECT_EQ(Current(*view), (Cell{kText, 1, 1, 0}));
    EXPECT_TRUE(view->IsSelectionEmpty());
    EXPECT_TRUE(view->events.contains(QStringLiteral("edited TEXT 3 2 ")));

    // Whole rows 2 to 5 with one cell of row 3 the view may not edit: row 3 stays (with
    // only that cell), the rows below move up behind it.
    view = MakeGridView(10);
    view->locked.insert({3, 1});
    SelectBlock(*view, 2, 4, 5, 0);
    view->OnCmdMsg(ID_GRID_DELETE, nullptr);
    EXPECT_EQ(view->GetTextRowCount(), 7);
    ASSERT_EQ(view->rows.size(), 7);
    EXPECT_EQ(view->rows[1][0], QStringLiteral("r1"));
    EXPECT_EQ(view->rows[2][1], QStringLiteral("30"));
    EXPECT_EQ(view->rows[2][0], QString());
    EXPECT_EQ(view->rows[3][0], QStringLiteral("r6"));
    EXPECT_EQ(view->rows[6][0], QStringLiteral("r9"));
    EXPECT_EQ(Current(*view), (Cell{kText, 3, 0, 0}));
    EXPECT_TRUE(view->events.contains(QStringLiteral("resize -3")));
    EXPECT_EQ(view->m_bModified, 1);

    // Deleting every row leaves one.
    view = MakeGridView(4);
    SelectBlock(*view, 0, 4, 3, 0);
    view->OnDelete();
    EXPECT_EQ(view->GetTextRowCount(), 1);
    EXPECT_EQ(view->rows.size(), 1);
    EXPECT_EQ(Current(*view), (Cell{kText, 0, 0, 0}));
}

// 删除 is offered where it has something to take away: a block, or one editable cell with
// text; on an empty cell or one the view may not edit it is greyed, and sent anyway it
// changes nothing.
TEST(VkFormViewDelete, GreyedWhereNothingCanBeDeleted)
{
    const struct {
        const char* what;
        int r1, c1, r2, c2;
        bool locked;
        bool enabled;
    } cases[] = {
        {"a cell with text", 1, 0, 1, 0, false, true},
        {"an empty cell", 1, 4, 1, 4, false, false},
        {"a cell the view may not edit", 1, 0, 1, 0, true, false},
        {"whole rows", 1, 4, 2, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = MakeGridView(4);
        if (c.locked)
            view->locked.insert({c.r1, c.c1});
        SelectBlock(*view, c.r1, c.c1, c.r2, c.c2);
        CCmdUI ui(ID_GRID_DELETE);
        ASSERT_TRUE(view->OnCmdMsg(ID_GRID_DELETE, &ui));
        EXPECT_EQ(ui.m_bEnabled, c.enabled);
        const QList<QStringList> before = view->rows;
        view->OnCmdMsg(ID_GRID_DELETE, nullptr);
        if (!c.enabled)
            EXPECT_EQ(view->rows, before);
        else
            EXPECT_NE(view->rows, before);
    }
}

TEST(VkFormViewCalculator, StartsWithTheSelectedNumbersAndSendsBack)
{
    SetCalculatorEvaluator([](const QString& expression, double* value, QString*) {
        *value = expression == QLatin1String("2+3") ? 5 : 0;
        return true;
    });
    auto view = MakeGridView(6);
    view->rows[1][1] = QStringLiteral("1,200.50");
    view->rows[2][1] = QStringLiteral(" ");
    view->rows[3][1] = QStringLiteral("3");
    view->SetCurrentCell(1, 1, 0, kText);
    PressKey(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    PressKey(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QString start;
    {
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            start = static_cast<CCaculateDlg&>(dialog).m_strExpression;
            dialog.EndDialog(IDCANCEL);
        });
        PressKey(view.get(), Qt::Key_F12);
        EXPECT_EQ(script.shown().size(), 1u);
    }
    EXPECT_EQ(start, QStringLiteral("1200.50+3"));

    view->SetCurrentCell(4, 1, 0, kText);
    {
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            auto& calculator = static_cast<CCaculateDlg&>(dialog);
            EXPECT_EQ(calculator.m_nSendBack, 1);
            calculator.m_strResult = QStringLiteral("5");
            dialog.EndDialog(IDOK);
        });
        view->OnCmdMsg(ID_GRID_CALCULATOR, nullptr);
    }
    EXPECT_EQ(view->rows[4][1], QStringLiteral("5"));
    EXPECT_EQ(view->m_undoList.size(), 1);
    SetCalculatorEvaluator(nullptr);
}

// ---------------------------------------------------------------- clipboard

TEST(VkFormViewClipboard, MeasureAndCells)
{
    struct Case {
        QString text;
        int rows, columns;
    } cases[] = {
        {QString(), 1, 1},
        {QStringLiteral("abc"), 1, 1},
        {QStringLiteral("a\tb"), 1, 2},
        {QStringLiteral("a\tb\n"), 1, 2},
        {QStringLiteral("a\tb\tc\nd\n"), 2, 3},
        {QStringLiteral("a\t"), 1, 1},
        {QStringLiteral("1\t2\r\n3\t4\r\n"), 2, 2},
        {QStringLiteral("x\ny"), 2, 1},
    };
    for (const Case& c : cases) {
        int rows = -1, columns = -1;
        CVkFormView::MeasureClipboardText(c.text, rows, columns);
        EXPECT_EQ(rows, c.rows) << c.text.toStdString();
        EXPECT_EQ(columns, c.columns) << c.text.toStdString();
    }
    const QString text = QStringLiteral("a\tb\r\nc\td\r\ne");
    EXPECT_EQ(CVkFormView::GetClipboardCell(text, 0, 1), QStringLiteral("b"));
    EXPECT_EQ(CVkFormView::GetClipboardCell(text, 1, 0), QStringLiteral("c"));
    EXPECT_EQ(CVkFormView::GetClipboardCell(text, 2, 0), QStringLiteral("e"));
    EXPECT_EQ(CVkFormView::GetClipboardCell(text, 2, 1), QString());
    EXPECT_EQ(CVkFormView::GetClipboardCell(text, 3, 0), QString());
}

TEST(VkFormViewClipboard, CopyABlockAndPasteItElsewhere)
{
    auto view = MakeGridView(10);
    PutClipboardText(QStringLiteral("untouched"), ClipboardFormatText);
    view->SetCurrentCell(1, 2, 0, kText);
    CCmdUI copy(ID_GRID_COPY), cut(ID_GRID_CUT);
    view->OnCmdMsg(ID_GRID_COPY, &copy);
    view->OnCmdMsg(ID_GRID_CUT, &cut);
    EXPECT_FALSE(copy.m_bEnabled);
    EXPECT_FALSE(cut.m_bEnabled);
    PressKey(view.get(), Qt::Key_C, Qt::ControlModifier);
    QString clip;
    GetClipboardText(clip, ClipboardFormatText);
    EXPECT_EQ(clip, QStringLiteral("untouched"));

    SelectBlock(*view, 1, 0, 2, 2);
    PressKey(view.get(), Qt::Key_C, Qt::ControlModifier);
    GetClipboardText(clip, ClipboardFormatText);
    EXPECT_EQ(clip, QStringLiteral("r1\t10\t中文1\nr2\t20\t中文2\n"));

    // Into existing cells from column 1: the block lands on six cells, where the types
    // accept them; nothing grows.
    view->columns[1].type = view->columns[3].type = QStringLiteral("STRING NOT");
    view->SetCurrentCell(7, 1, 0, kText);
    PressKey(view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->rows[7].mid(1, 3), QStringList({QStringLiteral("r1"), QStringLiteral("10"), QStringLiteral("中文1")}));
    EXPECT_EQ(view->rows[8].mid(1, 3), QStringList({QStringLiteral("r2"), QStringLiteral("20"), QStringLiteral("中文2")}));
    EXPECT_EQ(view->rows[9][1], QStringLiteral("90"));
    EXPECT_EQ(view->GetTextRowCount(), 10);
    // At the bottom right the cells beyond the grid are dropped.
    view->SetCurrentCell(9, 3, 0, kText);
    view->OnEditPaste();
    EXPECT_EQ(view->rows[9].mid(3, 2), QStringList({QStringLiteral("r1"), QStringLiteral("10")}));
    EXPECT_EQ(view->rows[9][2], QStringLiteral("中文9"));
    EXPECT_EQ(view->GetTextRowCount(), 10);
    EXPECT_EQ(view->m_bModified, 1);
}

TEST(VkFormViewClipboard, SingleValuesRowsAndRefusals)
{
    auto view = MakeGridView(6);
    // One value goes in at the caret.
    view->rows[2][1] = QStringLiteral("3.5");
    view->SetCurrentCell(2, 1, 1, kText);
    PutClipboardText(QStringLiteral("12"), ClipboardFormatText);
    view->OnCmdMsg(ID_GRID_PASTE, nullptr);
    EXPECT_EQ(view->rows[2][1], QStringLiteral("312.5"));
    EXPECT_EQ(view->GetCaretIndex(), 3);
    EXPECT_EQ(view->m_undoList.size(), 1);
    PutClipboardText(QStringLiteral("x"), ClipboardFormatText);
    view->OnEditPaste();
    EXPECT_EQ(view->rows[2][1], QStringLiteral("312.5")) << "a NUMBER cell refuses it";
    EXPECT_EQ(view->m_undoList.size(), 1);

    // Rows with CR LF at column 0 go in before the current row, which stays current.
    PutClipboardText(QStringLiteral("n1\t1\t新1\t1-1\tz\r\nn2\t2\t新2\t1-2\tz\r\n"), ClipboardFormatText);
    view->SetCurrentCell(3, 0, 0, kText);
    view->OnEditPaste();
    EXPECT_EQ(view->GetTextRowCount(), 8);
    EXPECT_EQ(view->rows[3], QStringList({QStringLiteral("n1"), QStringLiteral("1"), QStringLiteral("新1"),
                                          QStringLiteral("1-1"), QStringLiteral("z")}));
    EXPECT_EQ(view->rows[4][4], QStringLiteral("z")) << "the carriage return belongs to the line end";
    EXPECT_EQ(view->rows[5][0], QStringLiteral("r3"));
    EXPECT_EQ(Current(*view), (Cell{kText, 5, 0, 0}));
    EXPECT_TRUE(view->events.contains(QStringLiteral("move 3 5 2")));

    // A value a NUMBER cell refuses leaves the other cells filled; a last line without a
    // line feed is a row.
    PutClipboardText(QStringLiteral("x\t7"), ClipboardFormatText);
    view->columns[2].type = QStringLiteral("NUMBER");
    view->SetCurrentCell(0, 1, 0, kText);
    view->OnEditPaste();
    EXPECT_EQ(view->rows[0][1], QStringLiteral("0"));
    EXPECT_EQ(view->rows[0][2], QStringLiteral("7"));

    // While a block is selected nothing is pasted.
    view->SetCurrentCell(1, 1, 0, kText);
    PressKey(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    PutClipboardText(QStringLiteral("9"), ClipboardFormatText);
    view->OnEditPaste();
    EXPECT_EQ(view->rows[1][1], QStringLiteral("10"));
    EXPECT_EQ(view->rows[2][1], QStringLiteral("312.5"));
}

// One cell pasted into a filled cell: a text or a cell goes in at the caret, an empty cell
// (a line end alone, as the report editor copies one) empties it.
TEST(VkFormViewClipboard, ACopiedEmptyCellEmptiesTheCellItIsPastedInto)
{
    const struct {
        const char* what;
        QString clip;
        QString after;
        int undo;
    } cases[] = {
        {"a text", u"12"_s, u"312.5"_s, 1},
        {"a cell", u"12\n"_s, u"312.5"_s, 1},
        {"an empty cell", u"\n"_s, QString(), 1},
        {"an empty cell from another program", u"\r\n"_s, QString(), 1},
        {"an empty text", QString(), u"3.5"_s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = MakeGridView(6);
        view->rows[2][1] = u"3.5"_s;
        view->SetCurrentCell(2, 1, 1, kText);
        PutClipboardText(c.clip, ClipboardFormatText);
        view->OnCmdMsg(ID_GRID_PASTE, nullptr);
        EXPECT_EQ(view->rows[2][1], c.after);
        EXPECT_EQ(view->m_undoList.size(), c.undo);
        if (c.undo) {
            view->OnCmdMsg(ID_GRID_UNDO, nullptr);
            EXPECT_EQ(view->rows[2][1], u"3.5"_s);
        }
    }
}

TEST(VkFormViewClipboard, CutCopiesThenSendsTheViewsOwnDelete)
{
    struct CutView : CGridTestView {
        int deletes = 0;
        bool OnCmdMsg(int id, CCmdUI* ui) override
        {
            if (id == ID_GRID_DELETE && !ui)
                ++deletes;
            return CGridTestView::OnCmdMsg(id, ui);
        }
    };
    CutView view;
    view.columns = {{QStringLiteral("MDBSTRING"), 10, 0}};
    view.rows = {{QStringLiteral("abcdef")}};
    view.ResetView();
    view.resize(600, 400);
    view.OnInitialUpdate();
    view.SetCurrentCell(0, 0, 1, kText);
    PressKey(&view, Qt::Key_Right, Qt::ShiftModifier);
    PressKey(&view, Qt::Key_Right, Qt::ShiftModifier);
    PressKey(&view, Qt::Key_X, Qt::ControlModifier);
    QString clip;
    GetClipboardText(clip, ClipboardFormatText);
    EXPECT_EQ(clip, QStringLiteral("bc"));
    EXPECT_EQ(view.deletes, 1);
    EXPECT_EQ(view.rows[0][0], QStringLiteral("adef"));
}
