// The editing history of the voucher window, driven as an accountant drives it (clicks,
// drags, keys, the generator's command) in seeded random sequences of typing, block
// deletion, row insertion, copy and paste, lines put in from outside, undo and redo; after
// every step the lines (summary, subject, debit, credit) must equal a model of row texts
// with its own undo stack.
#include "VoucherTestSupport.h"

#include "app/VkMainFrm.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "support/EditHistoryModel.h"
#include "support/KeyPress.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// A generator that hands over the same two lines each time, without a mark of its own.
class TwoLineGenerator : public CPzMakerHooks {
public:
    bool CheckBeforeSave(int, const QString&, QString&, JetDb&) override { return true; }
    void MarkSourceAfterSave(int, const QString&, const QString&, const QString&, JetDb&) override {}
    void RenumberSourceRefs(const QString&, const QString&, const QString&, const QString&, const QString&,
                            JetDb&) override
    {
    }
    void ClearSourceRefs(const QString&, const QString&, const QString&, JetDb&) override {}
    bool OpenSource(const QString&, const QString&, const QString&) override { return false; }
    bool Run(JetDb&, CPzMakerRun& run) override
    {
        run.kind = 3;
        run.lines = lines;
        return true;
    }
    CZwP0Array lines;
};

const int kCodes[] = {VC_SUMMARY, VC_SUBJECT, VC_DEBIT, VC_CREDIT};
constexpr int kFields = 4;

class VoucherEditHistoryTest : public VoucherLogTest {
public:
    void SetUp() override
    {
        VoucherLogTest::SetUp();
        for (const QString& name : {u"CVkzwpzView"_s, u"CCkView"_s})
            RegisterViewClass(name, [](CVkDoc* doc, QWidget* parent) -> QWidget* {
                return new CVkzwpzView(static_cast<CVkzwpzDoc*>(doc), parent);
            });
        ASSERT_TRUE(app.CreateMainFrame());
        app.GetYearFile().m_strRights = u"01010114011601170118012101240125"_s;
        generator.lines << line(u"进账"_s, u"1001"_s, 1, 60.0) << line(u"付出"_s, u"5101"_s, -1, 60.0);
        SetVoucherGenerator(&generator);
    }
    void TearDown() override
    {
        SetVoucherGenerator(nullptr);
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        VoucherLogTest::TearDown();
    }
    CVkDocTemplate* voucherTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100)
                return t;
        return nullptr;
    }
    // A new voucher window in January holding the lines of the walk: debits 1,500 and
    // credits 1,200, as typed and finished.
    CVkzwpzView* newVoucher()
    {
        CVkDoc* opened = voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false);
        auto* view = opened ? dynamic_cast<CVkzwpzView*>(opened->GetFirstView()) : nullptr;
        if (!view)
            return nullptr;
        view->window()->resize(1200, 960);
        CVkzwpzDoc& doc = *view->GetVoucherDoc();
        doc.m_current.T = u"20070115"_s;
        doc.m_current.CER = NextFreeVoucherNumber(QString(), doc.m_current.TT, db());
        int direction = 1;
        doc.ForEachNoteField(&direction);
        const QStringList start[] = {{u"收款"_s, u"1001"_s, u"1500"_s, QString()},
                                     {u"收入"_s, u"5101"_s, QString(), u"1200"_s}};
        for (int r = 0; r < 2; ++r) {
            while (doc.GetRowCount() <= r)
                doc.AppendEmptyRow();
            view->SetTextRowCount(doc.GetRowCount());
            for (int f = 0; f < kFields; ++f) {
                const int column = view->ColumnOf(kCodes[f]);
                doc.m_rows[r][column] = start[r][f];
                view->OnCellEdited(start[r][f], r, column, kText);
            }
        }
        view->setFocus();
        QCoreApplication::processEvents();
        return view;
    }
    TwoLineGenerator generator;
};

EditHistoryModel::Rows Lines(CVkzwpzView& view)
{
    CVkzwpzDoc& doc = *view.GetVoucherDoc();
    EditHistoryModel::Rows rows;
    for (int r = 0; r < doc.GetRowCount(); ++r) {
        QStringList row;
        for (int code : kCodes)
            row << doc.GetCell(r, view.ColumnOf(code));
        rows << row;
    }
    return rows;
}

QPoint CellLeft(CVkFormView& view, int row, int column)
{
    const QRect box = view.GetCellRect(row, column, kText);
    return QPoint(box.left() + 2, box.center().y())
        - QPoint(view.horizontalScrollBar()->value(), view.GetFirstVisibleRow());
}

void Mouse(CVkFormView& view, QEvent::Type type, QPoint point)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), view.viewport()->mapToGlobal(QPointF(point)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

void Drag(CVkFormView& view, int r1, int c1, int r2, int c2)
{
    Mouse(view, QEvent::MouseButtonPress, CellLeft(view, r1, c1));
    if (r1 != r2 || c1 != c2)
        Mouse(view, QEvent::MouseMove, CellLeft(view, r2, c2));
    Mouse(view, QEvent::MouseButtonRelease, CellLeft(view, r2, c2));
}

void TypeKeys(CVkFormView& view, const QString& text)
{
    for (const QChar c : text)
        PressUserKey(&view, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

} // namespace

// Several hundred seeded sequences; a failure names the seed, the step and the steps before.
TEST_F(VoucherEditHistoryTest, TheLinesFollowEveryStepUndoAndRedo)
{
    const std::string failure = RunSeededSequences(1, 250, [&](int, QRandomGenerator& random, QStringList& trace) {
        CVkzwpzView* view = newVoucher();
        if (!view)
            return u"no voucher window"_s;
        CVkzwpzDoc& doc = *view->GetVoucherDoc();
        EditHistoryModel model;
        model.rows = Lines(*view);
        int columns[kFields];
        for (int f = 0; f < kFields; ++f)
            columns[f] = view->ColumnOf(kCodes[f]);
        const int lastColumn = view->GetTextColumnCount() - 1;
        // Every line stays on the screen, where the mouse reaches it.
        const int maxRows = std::min(8, view->GetRowsPerPage(false));
        if (maxRows < 4)
            return u"the window shows %1 lines only"_s.arg(maxRows);
        EditHistoryModel::Rows clip;
        int clipColumn = 0;
        QString mismatch;
        for (int step = 0; step < 12 && mismatch.isEmpty(); ++step) {
            const int rowCount = int(model.rows.size());
            const int r = random.bounded(rowCount);
            const int kind = random.bounded(9);
            if (kind <= 1) {
                // The summary, or the amount on the line's side (debit unless it has a credit).
                const bool summary = random.bounded(2);
                const int field = summary ? 0 : model.rows[r][3].isEmpty() ? 2 : 3;
                const QString typed = summary ? QString(u"xyz"_s.at(random.bounded(3))).repeated(1 + random.bounded(2))
                                              : QString::number(1 + random.bounded(9));
                trace << u"type %1 into field %2 of line %3"_s.arg(typed).arg(field).arg(r);
                if (model.rows[r][field].size() + typed.size() > 7)
                    continue;
                Drag(*view, r, columns[field], r, columns[field]);
                TypeKeys(*view, typed);
                for (int i = 0; i < typed.size(); ++i) {
                    model.Step();
                    model.rows[r][field].insert(i, typed[i]);
                }
            } else if (kind == 2) {
                const int r2 = random.bounded(rowCount);
                int c1 = random.bounded(lastColumn + 1), c2 = random.bounded(lastColumn + 1);
                if (random.bounded(2))
                    c1 = 0, c2 = lastColumn;
                if (r == r2 && c1 == c2)
                    c2 = c1 == lastColumn ? c1 - 1 : c1 + 1;
                trace << u"delete (%1,%2)-(%3,%4)"_s.arg(r).arg(c1).arg(r2).arg(c2);
                Drag(*view, r, c1, r2, c2);
                PressUserKey(view, Qt::Key_Delete);
                model.Step();
                for (int i = std::min(r, r2); i <= std::max(r, r2); ++i)
                    for (int f = 0; f < kFields; ++f)
                        if (columns[f] >= std::min(c1, c2) && columns[f] <= std::max(c1, c2))
                            model.rows[i][f].clear();
            } else if (kind == 3) {
                if (rowCount + 1 > maxRows)
                    continue;
                const bool at = random.bounded(2);
                trace << (at ? u"Shift+Enter on line %1"_s : u"Ctrl+Enter on line %1"_s).arg(r);
                Drag(*view, r, columns[0], r, columns[0]);
                PressUserKey(view, Qt::Key_Return, at ? Qt::ShiftModifier : Qt::ControlModifier);
                model.Step();
                model.rows.insert(at ? r : r + 1, QStringList(kFields));
            } else if (kind == 4) {
                // Copied lines or cells, pasted into the same columns.
                const int r2 = std::min(rowCount - 1, r + random.bounded(2));
                const bool whole = random.bounded(2);
                const int f1 = random.bounded(kFields - 1);
                const int c1 = whole ? 0 : columns[f1], c2 = whole ? lastColumn : columns[f1 + 1];
                trace << u"copy (%1,%2)-(%3,%4)"_s.arg(r).arg(c1).arg(r2).arg(c2);
                Drag(*view, r, c1, r2, c2);
                PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
                clip = model.rows.mid(r, r2 - r + 1);
                clipColumn = whole ? -1 : f1;
            } else if (kind == 5) {
                if (clip.isEmpty() || (clipColumn < 0 && rowCount + clip.size() > maxRows))
                    continue;
                // Amounts go only onto lines of their side: a debit over a credit clears it,
                // which is the voucher's rule, not the history's.
                if (clipColumn >= 0) {
                    bool crosses = false;
                    for (int i = 0; i < clip.size() && r + i < rowCount; ++i)
                        for (int f = clipColumn; f <= clipColumn + 1; ++f)
                            if (f >= 2 && !clip[i][f].isEmpty() && !model.rows[r + i][5 - f].isEmpty())
                                crosses = true;
                    if (crosses)
                        continue;
                }
                const int at = clipColumn < 0 ? 0 : columns[clipColumn];
                trace << u"paste at (%1,%2)"_s.arg(r).arg(at);
                Drag(*view, r, at, r, at);
                PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
                model.Step();
                if (clipColumn < 0) {
                    for (int i = 0; i < clip.size(); ++i)
                        model.rows.insert(r + i, clip[i]);
                } else {
                    for (int i = 0; i < clip.size() && r + i < rowCount; ++i)
                        for (int f = clipColumn; f <= clipColumn + 1; ++f)
                            model.rows[r + i][f] = clip[i][f];
                }
            } else if (kind == 6) {
                if (rowCount + 2 > maxRows)
                    continue;
                trace << u"generator's lines before line %1"_s.arg(r);
                Drag(*view, r, columns[0], r, columns[0]);
                view->RunViewCommand(ID_CER_GENERATOR);
                model.Step();
                model.rows.insert(r, {u"付出"_s, u"5101"_s, QString(), u"60"_s});
                model.rows.insert(r, {u"进账"_s, u"1001"_s, u"60"_s, QString()});
            } else if (kind == 7) {
                trace << u"Ctrl+Z"_s;
                PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
                model.Undo();
            } else {
                trace << u"Ctrl+Y"_s;
                PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
                model.Redo();
            }
            const EditHistoryModel::Rows shown = Lines(*view);
            if (shown != model.rows)
                mismatch = u"the voucher holds\n%1\nthe model\n%2"_s.arg(RowsText(shown), RowsText(model.rows));
            else if (view->GetTextRowCount() != doc.GetRowCount())
                mismatch = u"the view counts %1 lines, the voucher %2"_s.arg(view->GetTextRowCount())
                               .arg(doc.GetRowCount());
        }
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
        return mismatch;
    });
    EXPECT_EQ(failure, std::string());
}

// The walk of the fault: debits 1,500 and credits 1,200 being typed, Ctrl+Z, Shift+Enter on
// the first line, Ctrl+Z, then Ctrl+Y twice: after each the voucher is as it was.
TEST_F(VoucherEditHistoryTest, UndoAfterAnInsertedBlankLineTakesTheLineOutAgain)
{
    CVkzwpzView* view = newVoucher();
    ASSERT_TRUE(view);
    const int credit = view->ColumnOf(VC_CREDIT);
    Drag(*view, 1, credit, 1, credit);
    // A 9 typed in front of the credit, then taken back.
    TypeKeys(*view, u"9"_s);
    const EditHistoryModel::Rows typed = Lines(*view);
    ASSERT_EQ(typed[1][3], u"91200"_s);
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    const EditHistoryModel::Rows first = Lines(*view);
    EXPECT_EQ(first[1][3], u"1200"_s);
    Drag(*view, 0, view->ColumnOf(VC_SUMMARY), 0, view->ColumnOf(VC_SUMMARY));
    PressUserKey(view, Qt::Key_Return, Qt::ShiftModifier);
    const EditHistoryModel::Rows inserted = Lines(*view);
    ASSERT_EQ(inserted.size(), first.size() + 1);
    EXPECT_EQ(inserted[0], QStringList(kFields));
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), first) << "the blank line goes, nothing is written into it";
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), first) << "nothing older to undo";
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), inserted) << "the blank line comes back";
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), inserted) << "the typing undone before the insertion is not redone";
}
