// The editing history of a plain grid window, driven as a user drives it (clicks, drags, keys
// through the frame) in seeded random sequences of typing, block deletion, whole-row
// deletion, row insertion, copy and paste (into cells and as new rows), undo and redo; after
// every step the document's rows must equal a model of row texts with its own undo stack.
#include "DocViewTestSupport.h"
#include "GridFixture.h"

#include "docview/ForthView.h"
#include "docview/SecondView.h"
#include "support/EditHistoryModel.h"
#include "support/KeyPress.h"

#include <gtest/gtest.h>

namespace {

// Differs from kTestFlag, so the two templates alive in this fixture do not share a flag.
constexpr int kHistoryFlag = 779;
constexpr int kColumns = 3;

// Three text columns, every cell editable, a few filled rows.
class CHistoryDoc : public CVkDoc {
public:
    // Read by OnOpenFrame while the window opens, so it must be set before OpenEntry. Each row
    // needs at least kColumns texts, because the cells are taken by index without a check.
    static inline EditHistoryModel::Rows startRows;
    bool IsReadOnly() override { return false; }
    void GetDefaultTitle(CFormTemplate& form) override
    {
        form.sFna = u"编辑记录"_s;
        form.nTopNum = 1;
    }
    void GetDefaultColumns(CFormTemplate& form) override
    {
        for (int c = 0; c < kColumns; ++c) {
            CFormFormula f;
            f.Set(101 + c, 1010, 0, 0, u"栏%1/STRING NOT/LEFT/0/0"_s.arg(c + 1));
            form.m_formulas.append(f);
        }
    }
    void OnOpenFrame() override
    {
        for (const QStringList& row : startRows) {
            // The empty row is appended first and its cells are then written straight into
            // m_rows.last(), without going through the view's editing commands.
            AppendEmptyRow();
            for (int c = 0; c < kColumns; ++c)
                m_rows.last()[c] = row[c];
        }
    }
};

class EditHistoryGridTest : public DocViewTest {
protected:
    void SetUp() override
    {
        // The base must run first: it starts the application and registers the form resource that
        // this template uses as well.
        DocViewTest::SetUp();
        RegisterDocClass<CHistoryDoc>(u"CHistoryDoc"_s);
        RegisterViewClass(u"CHistoryView"_s,
                          [](CVkDoc* doc, QWidget* parent) { return new CForthView(doc, parent); });
        historyTemplate = std::make_unique<CVkDocTemplate>(kTestResource, u"CHistoryDoc"_s, u"CFormChildFrm"_s,
                                                           u"CHistoryView"_s, kHistoryFlag, 1);
        historyTemplate->AddEntry(0, u"编辑记录"_s, QString(), 0, u"0001"_s, 130, 0);
    }
    std::unique_ptr<CVkDocTemplate> historyTemplate;
};

QPoint CellLeft(CVkFormView& view, int row, int column)
{
    // Two pixels inside the left edge, so that the click puts the caret before the first
    // character. The model relies on this when it inserts typed text from index 0.
    const QRect box = view.GetCellRect(row, column, kText);
    return ClientPoint(view, QPoint(box.left() + 2, box.center().y()));
}

void Click(CVkFormView& view, int row, int column)
{
    GridInput::Click(view.viewport(), CellLeft(view, row, column));
}

void Drag(CVkFormView& view, int r1, int c1, int r2, int c2)
{
    // The second cell may lie above or to the left of the first, so callers order the corners with
    // min and max before they change the model.
    GridInput::Press(view.viewport(), CellLeft(view, r1, c1));
    GridInput::Move(view.viewport(), CellLeft(view, r2, c2));
    GridInput::Release(view.viewport(), CellLeft(view, r2, c2));
}

EditHistoryModel::Rows DocRows(CVkDoc& doc)
{
    EditHistoryModel::Rows rows;
    for (int r = 0; r < doc.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < kColumns; ++c)
            row << doc.GetCell(r, c);
        rows << row;
    }
    return rows;
}

// The columns of a block: whole rows half the time, and two cells at least on one row.
std::pair<int, int> RandomColumns(QRandomGenerator& random, bool oneRow)
{
    int c1 = random.bounded(kColumns), c2 = random.bounded(kColumns);
    // The full width matters because deleting or pasting whole rows takes another path than a
    // block of cells.
    if (random.bounded(2))
        c1 = 0, c2 = kColumns - 1;
    // Press and release on the same cell would be a plain click and mark no block. The next column
    // is taken, wrapping at the end: c1 = 2 gives c2 = (2 + 1) % 3 = 0.
    if (oneRow && c1 == c2)
        c2 = (c1 + 1) % kColumns;
    return {c1, c2};
}

// One sequence of a seed on a freshly opened window.
QString GridSequence(CVkDocTemplate& tmpl, QRandomGenerator& random, QStringList& trace)
{
    EditHistoryModel model;
    model.rows = {{u"a1"_s, u"b1"_s, u"c1"_s}, {u"a2"_s, QString(), u"c2"_s}, {u"a3"_s, u"b3"_s, QString()}};
    // Window and model start from the same rows; this has to precede OpenEntry, which loads them.
    CHistoryDoc::startRows = model.rows;
    CVkDoc* doc = tmpl.OpenEntry(tmpl.m_entries[0], true, true, false);
    if (!doc)
        return u"the window did not open"_s;
    auto* view = static_cast<CForthView*>(doc->GetFirstView());
    QWidget* window = view->window();
    // A fixed, roomy size gives the mouse points of CellLeft the same window to land in for each
    // sequence.
    window->resize(900, 700);
    view->setFocus();
    QCoreApplication::processEvents();
    EditHistoryModel::Rows clip;
    QString mismatch;
    // Stops at the first difference, so the trace ends with the step that caused it.
    for (int step = 0; step < 14 && mismatch.isEmpty(); ++step) {
        // The model never runs out of rows, since deleting the last one leaves a blank row. The
        // draw below therefore has a range and model.rows[r] exists.
        const int rowCount = int(model.rows.size());
        // Of the eight values two mean typing, and deletion, insertion, copy, paste, undo and redo
        // get one each. Draws come from the seeded generator, so adding or reordering one changes
        // what every seed plays.
        const int kind = random.bounded(8);
        const int r = random.bounded(rowCount), c = random.bounded(kColumns);
        if (kind <= 1) {
            const QString typed = QString(u"xyzuvw"_s.at(random.bounded(6))).repeated(1 + random.bounded(2));
            trace << u"type %1 at (%2,%3)"_s.arg(typed).arg(r).arg(c);
            // Keeps a cell at eight characters or fewer: two letters for a cell of seven would
            // make nine, so nothing is typed.
            if (model.rows[r][c].size() + typed.size() > 8)
                continue;
            Click(*view, r, c);
            for (int i = 0; i < typed.size(); ++i) {
                PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, 1));
                // Step() comes before the model's rows change, here and in the other editing
                // branches. It is called for each key, so typing "xx" into "a1" gives "xa1", then
                // "xxa1", and takes two undos to remove.
                model.Step();
                model.rows[r][c].insert(i, typed[i]);
            }
        } else if (kind == 2) {
            const int r2 = random.bounded(rowCount);
            const auto [c1, c2] = RandomColumns(random, r == r2);
            trace << u"delete (%1,%2)-(%3,%4)"_s.arg(r).arg(c1).arg(r2).arg(c2);
            Drag(*view, r, c1, r2, c2);
            PressUserKey(view, Qt::Key_Delete);
            // One step for the whole block, whether or not its cells held any text.
            model.Step();
            const int top = std::min(r, r2), bottom = std::max(r, r2);
            const int left = std::min(c1, c2), right = std::max(c1, c2);
            // A block over all columns removes its rows instead of clearing them. Dragging from
            // row 2 up to row 0 gives top 0 and bottom 2, so three rows go; if those were all, one
            // blank row takes their place.
            if (left == 0 && right == kColumns - 1) {
                model.rows.remove(top, bottom - top + 1);
                if (model.rows.isEmpty())
                    model.rows.append(QStringList(kColumns));
            } else {
                for (int i = top; i <= bottom; ++i)
                    for (int j = left; j <= right; ++j)
                        model.rows[i][j].clear();
            }
        } else if (kind == 3) {
            const bool at = random.bounded(2);
            trace << (at ? u"Shift+Enter at %1"_s : u"Ctrl+Enter at %1"_s).arg(r);
            Click(*view, r, c);
            PressUserKey(view, Qt::Key_Return, at ? Qt::ShiftModifier : Qt::ControlModifier);
            model.Step();
            // Shift+Enter puts the blank row at the clicked one and pushes that down; Ctrl+Enter
            // puts it below. For r = 1 the new row is row 1 or row 2.
            model.rows.insert(at ? r : r + 1, QStringList(kColumns));
        } else if (kind == 4) {
            // At most two rows are copied, so one paste adds no more than two.
            const int r2 = std::min(rowCount - 1, r + random.bounded(2));
            const auto [c1, c2] = RandomColumns(random, r == r2);
            trace << u"copy (%1,%2)-(%3,%4)"_s.arg(r).arg(c1).arg(r2).arg(c2);
            Drag(*view, r, c1, r2, c2);
            PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
            // Copying changes no rows and so takes no Step(). The clip is filled from the model,
            // not from the window, so a wrong copy shows up at the next paste. Columns 2 and 0
            // give mid(0, 3), the whole row.
            clip.clear();
            for (int i = std::min(r, r2); i <= std::max(r, r2); ++i)
                clip << model.rows[i].mid(std::min(c1, c2), std::abs(c2 - c1) + 1);
        } else if (kind == 5) {
            // Nothing has been copied in this sequence yet, while the application's clipboard may
            // still hold text from an earlier one.
            if (clip.isEmpty())
                continue;
            trace << u"paste at (%1,%2)"_s.arg(r).arg(c);
            Click(*view, r, c);
            PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
            model.Step();
            const int width = int(clip.first().size());
            // A narrower clip, or a paste that starts right of the first column, overwrites cells
            // and is cut at the last row and column: two columns pasted at column 2 write only the
            // first. Full rows pasted at column 0 are inserted at r in their order and push the
            // old rows down.
            if (c > 0 || width < kColumns) {
                for (int i = 0; i < clip.size() && r + i < model.rows.size(); ++i)
                    for (int j = 0; j < width && c + j < kColumns; ++j)
                        model.rows[r + i][c + j] = clip[i][j];
            } else {
                for (int i = 0; i < clip.size(); ++i)
                    model.rows.insert(r + i, clip[i]);
            }
        } else if (kind == 6) {
            trace << u"Ctrl+Z"_s;
            PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
            // Undo and redo are drawn whether or not there is anything to take back or repeat, so
            // the ends of the history are exercised too.
            model.Undo();
        } else {
            trace << u"Ctrl+Y"_s;
            PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
            model.Redo();
        }
        // What the view shows is read through the document the window saves.
        view->CommitCellEdit();
        const EditHistoryModel::Rows shown = DocRows(*doc);
        // The contents are compared first; the row counts then catch a view that has not followed
        // a document whose rows are right.
        if (shown != model.rows)
            mismatch = u"the window holds\n%1\nthe model\n%2"_s.arg(RowsText(shown), RowsText(model.rows));
        else if (view->GetTextRowCount() != doc->GetRowCount())
            mismatch = u"the view counts %1 rows, the document %2"_s.arg(view->GetTextRowCount()).arg(doc->GetRowCount());
    }
    // Reached after a mismatch as well, so the next sequence does not start beside a window left
    // open.
    doc->OnCloseDocument();
    QCoreApplication::processEvents();
    return mismatch;
}

} // namespace

// Several hundred seeded sequences; a failure names the seed, the step and the steps before.
TEST_F(EditHistoryGridTest, UndoAndRedoFollowTheRowsThroughEveryCommand)
{
    // An empty result means that every sequence matched. The sequences share one application and
    // template, but each opens its own window and starts with a new model.
    const std::string failure = RunSeededSequences(
        1, 300, [&](int, QRandomGenerator& random, QStringList& trace) { return GridSequence(*historyTemplate, random, trace); });
    EXPECT_EQ(failure, std::string());
}

// The fault as a user met it: Ctrl+Z, a blank row inserted above, Ctrl+Z again. The second
// undo acts on the row the typing was in, now one lower, and Ctrl+Y brings it back.
TEST_F(EditHistoryGridTest, UndoAfterAnInsertedRowActsOnTheRowThatMoved)
{
    CHistoryDoc::startRows = {{u"a1"_s, u"b1"_s, u"c1"_s}, {u"a2"_s, u"b2"_s, u"c2"_s}};
    CVkDoc* doc = historyTemplate->OpenEntry(historyTemplate->m_entries[0], true, true, false);
    ASSERT_TRUE(doc);
    auto* view = static_cast<CForthView*>(doc->GetFirstView());
    view->window()->resize(900, 700);
    QCoreApplication::processEvents();
    Click(*view, 1, 1);
    PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"7"_s);
    PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"8"_s);
    // Both keys went in before the old text, each as its own step, so the first undo takes back
    // only the "8".
    ASSERT_EQ(doc->GetCell(1, 1), u"78b2"_s);
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetCell(1, 1), u"7b2"_s);
    Click(*view, 0, 0);
    // The row with the typing moves from index 1 to 2, while its remaining undo step was recorded
    // at index 1.
    PressUserKey(view, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(doc->GetRowCount(), 3);
    EXPECT_EQ(DocRows(*doc)[0], QStringList(kColumns));
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->GetRowCount(), 2) << "the inserted row is the last step";
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DocRows(*doc), (EditHistoryModel::Rows{{u"a1"_s, u"b1"_s, u"c1"_s}, {u"a2"_s, u"b2"_s, u"c2"_s}}));
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    // The first redo types the "7" again at row 1; the second inserts the blank row above, which
    // moves that text to row 2. The "8" undone before the insertion is not among these two steps.
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(DocRows(*doc),
              (EditHistoryModel::Rows{QStringList(kColumns), {u"a1"_s, u"b1"_s, u"c1"_s}, {u"a2"_s, u"7b2"_s, u"c2"_s}}));
    doc->OnCloseDocument();
}
