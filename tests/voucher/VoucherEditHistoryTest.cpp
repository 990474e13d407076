// The editing history of the voucher window, driven as an accountant drives it (clicks,
// drags, keys, the generator's and the entry template's commands) in seeded random sequences
// of typing, amounts typed on the other side of a line and subjects changed (the edit rules),
// block deletion, row insertion, copy and paste, lines put in from outside, undo and redo,
// and Ctrl+S with the voucher closed and opened again; after every step the lines (summary,
// subject, debit, credit) and the header values a command sets (the fetch flag, the
// generator's kind) must equal a model of row texts with its own undo stack, and what a save
// stores must be what the model holds.
#include "VoucherTestSupport.h"

#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/NumberText.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "platform/Clipboard.h"
#include "support/EditHistoryModel.h"
#include "support/KeyPress.h"
#include "support/PaintedVoucherView.h"
#include "support/VoucherDocSupport.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>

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
        // An entry template of two lines whose fetch flag is 3.
        exec(u"Insert Into AUTDIR(N,NA,bz) Values(1,'收到货款模板',3)"_s);
        exec(u"Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'\"收到货款\"','1001',1,'100','')"_s);
        exec(u"Insert Into AUTCER(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,2,'\"收到货款\"','5101',-1,'100','')"_s);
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
    // A new voucher window in January holding these lines (summary, subject, debit, credit),
    // as typed and finished; by default debits 1,500 and credits 1,200.
    CVkzwpzView* newVoucher(const QList<QStringList>& start = {{u"收款"_s, u"1001"_s, u"1500"_s, QString()},
                                                              {u"收入"_s, u"5101"_s, QString(), u"1200"_s}})
    {
        CVkDoc* opened = voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false);
        auto* view = opened ? dynamic_cast<CVkzwpzView*>(opened->GetFirstView()) : nullptr;
        if (!view)
            return nullptr;
        view->window()->resize(1200, 960);
        CVkzwpzDoc& doc = *view->GetVoucherDoc();
        doc.m_current.T = u"20070115"_s;
        // The month the save derives from the date: the number is free in it.
        doc.m_current.TT = u"01"_s;
        doc.m_current.CER = NextFreeVoucherNumber(QString(), doc.m_current.TT, db());
        int direction = 1;
        doc.ForEachNoteField(&direction);
        for (int r = 0; r < start.size(); ++r) {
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
    // The stored voucher "TT_CER" in the voucher window, sized as a new one.
    CVkzwpzView* openVoucher(const QString& key)
    {
        CVkDoc* opened = voucherTemplate()->OpenEntryWithParams(voucherTemplate()->m_entries[0], {key}, true);
        auto* view = opened ? dynamic_cast<CVkzwpzView*>(opened->GetFirstView()) : nullptr;
        if (!view)
            return nullptr;
        view->window()->resize(1200, 960);
        view->setFocus();
        QCoreApplication::processEvents();
        return view;
    }
    // The main window shown and active, as Ctrl+S needs it.
    void showFrame()
    {
        CVkMainFrm* frame = app.GetMainFrame();
        frame->resize(1200, 960);
        frame->show();
        QApplication::setActiveWindow(frame);
        QCoreApplication::processEvents();
    }
    TwoLineGenerator generator;
};

// The lines, then one row of the header values commands set: the fetch flag (bz) and the
// generator's kind.
// Lines that balance: a save says nothing beyond its success.
const QList<QStringList> kBalanced{{u"收款"_s, u"1001"_s, u"1500"_s, QString()},
                                   {u"收入"_s, u"5101"_s, QString(), u"1500"_s}};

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
    rows << QStringList{u"bz"_s, doc.m_current.bz, QString::number(doc.m_nGeneratorKind), doc.m_strGeneratorMark};
    return rows;
}

// An amount as the voucher shows a stored one.
QString StoredAmount(const QString& typed)
{
    const double value = StrToDouble(typed);
    return std::fabs(value) > 0.001 ? VoucherCellNumber(value, 2) : QString();
}

// The lines a save stores from these lines (header row last), or the lines it refuses, each
// as "第n行：" and why; `difference` gets debit less credit as the window's total line has it.
QStringList PredictSave(const EditHistoryModel::Rows& rows, EditHistoryModel::Rows& stored, double& difference)
{
    QStringList refusals;
    difference = 0.0;
    for (int i = 0; i + 1 < rows.size(); ++i) {
        const QStringList& l = rows[i];
        const double debit = StrToDouble(l[2]), credit = StrToDouble(l[3]);
        difference += debit - credit;
        const QString prefix = u"第%1行："_s.arg(i + 1);
        const bool hasDebit = std::fabs(debit) > 0.001, hasCredit = std::fabs(credit) > 0.001;
        if (hasDebit && hasCredit)
            refusals << prefix + kBothSidesNote;
        else if (!hasDebit && !hasCredit) {
            // A line the operator touched shows what it is: without an amount it is named.
            if (!l[0].isEmpty() || !l[1].isEmpty())
                refusals << prefix + u"无金额！"_s;
            continue;
        }
        else if (l[1] == u"1002")
            refusals << prefix + u"会计科目非最低级"_s;
        else if (!QStringList{u"1001"_s, u"1002-01"_s, u"1002-02"_s, u"5101"_s}.contains(l[1]))
            refusals << prefix + u"会计科目不存在"_s;
        else
            stored << QStringList{l[0], l[1], StoredAmount(l[2]), StoredAmount(l[3])};
    }
    return refusals;
}

// The lines that hold anything, the header row left out.
EditHistoryModel::Rows FilledLines(const EditHistoryModel::Rows& rows)
{
    EditHistoryModel::Rows out;
    for (int i = 0; i + 1 < rows.size(); ++i)
        if (!rows[i].join(QString()).isEmpty())
            out << rows[i];
    return out;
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
    showFrame();
    int saves = 0, refused = 0;
    const std::string failure = RunSeededSequences(1, 250, [&](int, QRandomGenerator& random, QStringList& trace) {
        CVkzwpzView* view = newVoucher();
        if (!view)
            return u"no voucher window"_s;
        CVkzwpzDoc* doc = view->GetVoucherDoc();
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
        for (int step = 0; step < 14 && mismatch.isEmpty(); ++step) {
            // The last row of the model is the header's.
            const int rowCount = int(model.rows.size()) - 1;
            const int r = random.bounded(rowCount);
            const int kind = random.bounded(13);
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
                if (std::min(c1, c2) == 0 && std::max(c1, c2) == lastColumn) {
                    // Whole lines go: no blank line stays where the saved voucher has none; the
                    // grid keeps one line to type into.
                    model.rows.erase(model.rows.begin() + std::min(r, r2), model.rows.begin() + std::max(r, r2) + 1);
                    if (model.rows.size() == 1)  // the header values' row only
                        model.rows.insert(0, QStringList(kFields));
                } else {
                    for (int i = std::min(r, r2); i <= std::max(r, r2); ++i)
                        for (int f = 0; f < kFields; ++f)
                            if (columns[f] >= std::min(c1, c2) && columns[f] <= std::max(c1, c2))
                                model.rows[i][f].clear();
                }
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
                model.rows.last()[2] = u"3"_s;
            } else if (kind == 7) {
                trace << u"Ctrl+Z"_s;
                PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
                model.Undo();
            } else if (kind == 8) {
                trace << u"Ctrl+Y"_s;
                PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
                model.Redo();
            } else if (kind == 9) {
                // An amount typed on the other side of a line with one amount: the rule clears
                // the first, and the typing with the cleared amount is one step. A debit is
                // finished with Tab (Enter after an amount would go on to the next line), a credit
                // by a click on the line's summary.
                const bool debit = !model.rows[r][2].isEmpty(), credit = !model.rows[r][3].isEmpty();
                if (debit == credit)
                    continue;
                const int other = debit ? 3 : 2;
                const QString typed = QString::number(1 + random.bounded(99));
                trace << u"type %1 into field %2 of line %3 holding %4, then %5"_s.arg(typed).arg(other).arg(r)
                             .arg(model.rows[r][5 - other], other == 2 ? u"Tab"_s : u"a click on the summary"_s);
                Drag(*view, r, columns[other], r, columns[other]);
                TypeKeys(*view, typed);
                if (other == 2)
                    PressUserKey(view, Qt::Key_Tab);
                else
                    Drag(*view, r, columns[0], r, columns[0]);
                model.Step();
                model.rows[r][other] = typed;
                model.rows[r][5 - other].clear();
            } else if (kind == 10) {
                // Another subject: the old code deleted key by key, the new one typed, Enter; the
                // name the rule writes joins the step.
                const QString code = model.rows[r][1] == u"1001" ? u"5101"_s : u"1001"_s;
                trace << u"subject %1 of line %2 becomes %3"_s.arg(model.rows[r][1]).arg(r).arg(code);
                Drag(*view, r, columns[1], r, columns[1]);
                for (qsizetype i = 0; i < model.rows[r][1].size(); ++i)
                    PressUserKey(view, Qt::Key_Delete);
                TypeKeys(*view, code);
                PressUserKey(view, Qt::Key_Return);
                model.Step();
                model.rows[r][1] = code;
            } else if (kind == 11) {
                if (rowCount + 2 > maxRows)
                    continue;
                trace << u"entry template before line %1"_s.arg(r);
                Drag(*view, r, columns[0], r, columns[0]);
                VkModalScript script;
                ScriptFirstTemplateRun(script);
                PromptScript prompts;
                view->RunViewCommand(ID_CER_ENTRY_TEMPLATE);
                if (!prompts.messages().isEmpty())
                    mismatch = u"the template said: "_s + prompts.messages().join(u" / "_s);
                model.Step();
                model.rows.insert(r, {u"收到货款"_s, u"5101"_s, QString(), u"100"_s});
                model.rows.insert(r, {u"收到货款"_s, u"1001"_s, u"100"_s, QString()});
                model.rows.last()[1] = u"3"_s;
            } else {
                // Ctrl+S, then the voucher closed and opened again: it stores what the model
                // holds, or refuses naming each line it cannot store and why.
                trace << u"Ctrl+S, closed and opened again"_s;
                EditHistoryModel::Rows stored;
                double difference = 0.0;
                const QStringList refusals = PredictSave(model.rows, stored, difference);
                const bool wasStored = doc->m_bOpen != 0;
                PromptScript prompts;
                PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
                const QString said = prompts.messages().join(u" / "_s);
                const QStringList output = doc->OutputLines();
                ++saves;
                if (!refusals.isEmpty()) {
                    ++refused;
                    const QString count = u"一共有 %1 行记录有问题"_s.arg(refusals.size());
                    if (!said.contains(count))
                        mismatch = u"the save said \"%1\", not \"%2\""_s.arg(said, count);
                    for (const QString& refusal : refusals)
                        if (!output.contains(refusal))
                            mismatch = u"the save's report lacks \"%1\": %2"_s.arg(refusal, output.join(u" / "_s));
                } else if (stored.isEmpty()) {
                    // Nothing to store: a new voucher says so; a stored one asks before it goes,
                    // and the default 否 keeps it.
                    const QString expected = wasStored ? u"的分录已全部删除，删除这张凭证吗？"_s : u"凭证中没有分录，未存盘"_s;
                    if (prompts.messages().size() != 1 || !said.contains(expected) || output.contains(u"存盘成功！"_s))
                        mismatch = u"the save of no line said \"%1\" (%2), not \"%3\""_s.arg(said, output.join(u" / "_s),
                                                                                         expected);
                } else {
                    const QString unbalanced =
                        std::fabs(difference) > 0.001
                            ? u"借贷不平：借-贷=%1，此凭证不能复核！"_s.arg(QString::number(difference, 'f', 2))
                            : QString();
                    if (output.value(output.size() - (unbalanced.isEmpty() ? 1 : 2)) != u"存盘成功！")
                        mismatch = u"the save did not succeed: %1 / %2"_s.arg(output.join(u" / "_s), said);
                    else if (unbalanced.isEmpty() ? said.contains(u"借贷不平"_s) : said != unbalanced)
                        mismatch = u"the save said \"%1\" where the window shows a difference of %2"_s.arg(said).arg(
                            difference, 0, 'f', 2);
                    else if (QString prompt; doc->IsDataModified(prompt))
                        mismatch = u"the voucher just saved counts as changed"_s;
                    else if (!stored.isEmpty()) {
                        const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
                        const QString flag = model.rows.last()[1];
                        doc->OnCloseDocument();
                        QCoreApplication::processEvents();
                        view = openVoucher(key);
                        if (!view)
                            return u"the voucher %1 does not open again"_s.arg(key);
                        doc = view->GetVoucherDoc();
                        const EditHistoryModel::Rows reopened = Lines(*view);
                        if (FilledLines(reopened) != stored)
                            mismatch = u"the voucher opened again holds\n%1\nthe model stored\n%2"_s.arg(
                                RowsText(FilledLines(reopened)), RowsText(stored));
                        else if (doc->m_current.bz != flag)
                            mismatch = u"the voucher opened again has the fetch flag %1, the model %2"_s.arg(
                                doc->m_current.bz, flag);
                        // A history starts afresh with the opened voucher.
                        model = EditHistoryModel();
                        model.rows = reopened;
                        clip.clear();
                        continue;
                    }
                }
            }
            if (!mismatch.isEmpty())
                break;
            const EditHistoryModel::Rows shown = Lines(*view);
            if (shown != model.rows)
                mismatch = u"the voucher holds\n%1\nthe model\n%2"_s.arg(RowsText(shown), RowsText(model.rows));
            else if (view->GetTextRowCount() != doc->GetRowCount())
                mismatch = u"the view counts %1 lines, the voucher %2"_s.arg(view->GetTextRowCount())
                               .arg(doc->GetRowCount());
        }
        doc->OnCloseDocument();
        QCoreApplication::processEvents();
        return mismatch;
    });
    std::cout << "saves: " << saves << ", refused: " << refused << std::endl;
    EXPECT_EQ(failure, std::string());
    // Measured over these seeds: 285 saves, 53 of them refused.
    EXPECT_GE(saves, 250);
    EXPECT_GE(refused, 40);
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

// A finished edit whose rule writes another cell is one step with what the rule wrote: one
// Ctrl+Z gives back the line as it was before the typing, one Ctrl+Y the line as the rule left
// it. An amount finished by Enter or by a click, and a subject with the name it brings.
TEST_F(VoucherEditHistoryTest, AnEditAndTheRuleItFiresUndoAndRedoAsOneStep)
{
    const struct {
        const char* what;
        int row, code;
        int deletes;
        QString typed;
        bool enter;
        int changedCode;  // the cell the rule writes
        QString before, after;  // its text
    } cases[] = {
        {"a debit over a credit, Tab", 1, VC_DEBIT, 0, u"80"_s, true, VC_CREDIT, u"1200"_s, QString()},
        {"a credit over a debit, a click elsewhere", 0, VC_CREDIT, 0, u"70"_s, false, VC_DEBIT, u"1500"_s, QString()},
        {"another subject, Enter", 0, VC_SUBJECT, 4, u"5101"_s, true, VC_SUBJECT_NAME, u"现金"_s,
         u"主营业务收入"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVkzwpzView* view = newVoucher();
        ASSERT_TRUE(view);
        CVkzwpzDoc& doc = *view->GetVoucherDoc();
        const int column = view->ColumnOf(c.code), changed = view->ColumnOf(c.changedCode);
        ASSERT_GE(changed, 0);
        const EditHistoryModel::Rows start = Lines(*view);
        ASSERT_EQ(doc.GetCell(c.row, changed), c.before);
        Drag(*view, c.row, column, c.row, column);
        for (int i = 0; i < c.deletes; ++i)
            PressUserKey(view, Qt::Key_Delete);
        TypeKeys(*view, c.typed);
        // Enter after an amount goes on to the next line: an amount is finished by Tab.
        if (c.enter)
            PressUserKey(view, c.code == VC_DEBIT ? Qt::Key_Tab : Qt::Key_Return);
        else
            Drag(*view, c.row, view->ColumnOf(VC_SUMMARY), c.row, view->ColumnOf(VC_SUMMARY));
        const EditHistoryModel::Rows edited = Lines(*view);
        EXPECT_EQ(doc.GetCell(c.row, column), c.typed);
        EXPECT_EQ(doc.GetCell(c.row, changed), c.after);
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Lines(*view), start) << RowsText(Lines(*view)).toStdString();
        EXPECT_EQ(doc.GetCell(c.row, changed), c.before);
        PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Lines(*view), edited) << RowsText(Lines(*view)).toStdString();
        EXPECT_EQ(doc.GetCell(c.row, changed), c.after);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// The walk of the fault: line 1 is 1001 with a credit of 50, line 2 1002-01 with a debit of
// 50; a debit of 80 typed on line 1 and Enter, Ctrl+Z, Ctrl+S: the voucher balances, saves
// without a word and opens again as it was shown.
TEST_F(VoucherEditHistoryTest, ADebitTypedOverACreditThenUndoneSavesWhatTheWindowShows)
{
    showFrame();
    const QList<QStringList> start{{u"存现"_s, u"1001"_s, QString(), u"50"_s}, {u"存现"_s, u"1002-01"_s, u"50"_s, QString()}};
    CVkzwpzView* view = newVoucher(start);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    const EditHistoryModel::Rows shown = Lines(*view);
    const int debit = view->ColumnOf(VC_DEBIT);
    Drag(*view, 0, debit, 0, debit);
    TypeKeys(*view, u"80"_s);
    PressUserKey(view, Qt::Key_Return);
    ASSERT_EQ(Lines(*view)[0], (QStringList{u"存现"_s, u"1001"_s, u"80"_s, QString()}));
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Lines(*view), shown) << RowsText(Lines(*view)).toStdString();
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
        EXPECT_EQ(prompts.messages(), QStringList());
        EXPECT_EQ(doc->OutputLines().value(doc->OutputLines().size() - 1), u"存盘成功！"_s);
    }
    const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
    doc->OnCloseDocument();
    QCoreApplication::processEvents();
    CVkzwpzView* reopened = openVoucher(key);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(FilledLines(Lines(*reopened)), FilledLines(shown));
    reopened->GetVoucherDoc()->OnCloseDocument();
    QCoreApplication::processEvents();
}

// A line holding a debit and a credit, however it came about (here as an import leaves it), is
// refused naming the line, as a line on a parent subject is, and nothing is stored; a voucher
// that does not balance is stored with the difference its total line shows.
TEST_F(VoucherEditHistoryTest, ASaveRefusesALineWithBothAmountsAndItsDifferenceIsTheWindows)
{
    showFrame();
    const struct {
        const char* what;
        QList<QStringList> lines;
        QStringList report;  // what the output box must hold
        QStringList said;
        long stored;
    } cases[] = {
        {"both amounts on line 1",
         {{u"存现"_s, u"1001"_s, u"80"_s, u"50"_s}, {u"存现"_s, u"1002-01"_s, u"50"_s, QString()}},
         {u"第1行："_s + kBothSidesNote},
         {u"一共有 1 行记录有问题\n第1行："_s + kBothSidesNote + u"\n\n不能存盘！"_s},
         0},
        {"a parent subject on line 2",
         {{u"存现"_s, u"1001"_s, QString(), u"50"_s}, {u"存现"_s, u"1002"_s, u"50"_s, QString()}},
         {u"第2行：会计科目非最低级"_s},
         {u"一共有 1 行记录有问题\n第2行：会计科目非最低级\n\n不能存盘！"_s},
         0},
        {"debits 80, credits 50",
         {{u"存现"_s, u"1001"_s, u"80"_s, QString()}, {u"存现"_s, u"1002-01"_s, QString(), u"50"_s}},
         {u"存盘成功！"_s, u"借贷不平：借-贷=30.00，此凭证不能复核！"_s},
         {u"借贷不平：借-贷=30.00，此凭证不能复核！"_s},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(u"Delete From P0"_s);
        exec(u"Delete From CERDIR"_s);
        CVkzwpzView* view = newVoucher({{u"x"_s, u"1001"_s, u"1"_s, QString()}, {u"x"_s, u"5101"_s, QString(), u"1"_s}});
        ASSERT_TRUE(view);
        CVkzwpzDoc* doc = view->GetVoucherDoc();
        for (int r = 0; r < c.lines.size(); ++r)
            for (int f = 0; f < kFields; ++f)
                doc->m_rows[r][view->ColumnOf(kCodes[f])] = c.lines[r][f];
        double debit = 0.0, credit = 0.0;
        for (int r = 0; r < doc->GetRowCount(); ++r) {
            debit += StrToDouble(doc->GetCell(r, view->ColumnOf(VC_DEBIT)));
            credit += StrToDouble(doc->GetCell(r, view->ColumnOf(VC_CREDIT)));
        }
        PromptScript prompts;
        PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
        EXPECT_EQ(prompts.messages(), c.said);
        for (const QString& line : c.report)
            EXPECT_TRUE(doc->OutputLines().contains(line)) << doc->OutputLines().join(u" / "_s).toStdString();
        EXPECT_EQ(count(u"Select Count(*) From P0"_s), c.stored);
        if (c.stored) {
            EXPECT_TRUE(prompts.messages().join(QString()).contains(
                u"借-贷=%1"_s.arg(QString::number(debit - credit, 'f', 2))))
                << "the window's total line shows 借-贷=" << debit - credit;
        }
        doc->OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// 分录模板 puts its lines and its fetch flag in one step: Ctrl+Z takes both back, Ctrl+Y
// brings both, and a voucher saved after the undo stores the flag it had before.
TEST_F(VoucherEditHistoryTest, UndoingAnEntryTemplateTakesItsFetchFlagBack)
{
    showFrame();
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    const EditHistoryModel::Rows start = Lines(*view);
    const QString flag = doc->m_current.bz;
    ASSERT_NE(flag, u"3"_s);
    Drag(*view, 0, 0, 0, 0);
    {
        VkModalScript script;
        ScriptFirstTemplateRun(script);
        PromptScript prompts;
        view->RunViewCommand(ID_CER_ENTRY_TEMPLATE);
        EXPECT_EQ(prompts.messages(), QStringList());
    }
    const EditHistoryModel::Rows inserted = Lines(*view);
    ASSERT_EQ(inserted.size(), start.size() + 2);
    EXPECT_EQ(doc->m_current.bz, u"3"_s);
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), start) << RowsText(Lines(*view)).toStdString();
    EXPECT_EQ(doc->m_current.bz, flag);
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Lines(*view), inserted) << RowsText(Lines(*view)).toStdString();
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
        ASSERT_EQ(doc->OutputLines().value(doc->OutputLines().size() - 1), u"存盘成功！"_s);
    }
    EXPECT_EQ(column(u"Select bz From CERDIR"_s), QStringList{flag.isEmpty() ? u"0"_s : flag});
    doc->OnCloseDocument();
    QCoreApplication::processEvents();
}

// Saved under 另存为, the voucher holds what is stored: closing it asks nothing.
TEST_F(VoucherEditHistoryTest, AVoucherSavedAsCountsAsSaved)
{
    showFrame();
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    Drag(*view, 0, view->ColumnOf(VC_SUMMARY), 0, view->ColumnOf(VC_SUMMARY));
    TypeKeys(*view, u"x"_s);
    {
        PromptScript prompts;
        doc->OnFileSaveAs();
        ASSERT_EQ(doc->OutputLines().value(doc->OutputLines().size() - 1), u"存盘成功！"_s)
            << prompts.messages().join(u" / "_s).toStdString();
    }
    EXPECT_FALSE(doc->IsModified());
    PromptScript prompts;
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(prompts.messages(), QStringList());
    doc->OnCloseDocument();
    QCoreApplication::processEvents();
}

namespace {

// What the status bars of the voucher's window and of the main window say.
QStringList StatusSaid(CVkMainFrm* main, CVkzwpzView* view)
{
    QStringList said{main->statusBar()->currentMessage()};
    if (QWidget* frame = view->GetVoucherDoc()->GetFrame())
        for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
            said << bar->currentMessage();
    said.removeAll(QString());
    return said;
}

bool SavedSignShown(CVkMainFrm* main, CVkzwpzView* view)
{
    const QStringList said = StatusSaid(main, view);
    return std::any_of(said.begin(), said.end(), [](const QString& s) { return s.startsWith(u"存盘成功！"_s); });
}

// A point on the empty ruled lines below the last line, in a column.
QPoint BelowLastLine(CVkFormView& view, int linesBelow, int column)
{
    return CellLeft(view, view.GetTextRowCount() - 1 + linesBelow, column);
}

// The lines the window shows against the lines the file holds of the voucher, in number and
// order: each row of the grid (blank ones too) beside the stored line of its number.
QStringList ShownAgainstStored(CVkzwpzView& view, JetDb& db)
{
    CVkzwpzDoc& doc = *view.GetVoucherDoc();
    CZwP0Array stored;
    CZwP0Array::LoadVoucher(doc.m_current.TT, doc.m_current.CER, stored, db);
    QStringList out;
    for (int r = 0; r < std::max<int>(doc.GetRowCount(), int(stored.size())); ++r) {
        const QString shown = r < doc.GetRowCount()
                                  ? doc.RowCell(r, VC_SUMMARY) + u'|' + doc.RowCell(r, VC_SUBJECT) + u'|' +
                                        StoredAmount(doc.RowCell(r, VC_DEBIT)) + u'|' +
                                        StoredAmount(doc.RowCell(r, VC_CREDIT))
                                  : u"<none>"_s;
        QString file = u"<none>"_s;
        if (r < stored.size()) {
            const CZwP0& l = stored[r];
            const QString amount = VoucherCellNumber(l.MY, 2);
            file = l.MRY + u'|' + l.KNO + u'|' + (l.F > 0 ? amount : QString()) + u'|' + (l.F > 0 ? QString() : amount);
        }
        // A trailing blank row is where the next line is typed, not a line.
        if (file == u"<none>"_s && shown == u"|||"_s)
            continue;
        out << u"row %1: shown %2, stored %3"_s.arg(r + 1).arg(shown, file);
    }
    return out;
}

bool ShownIsStored(const QStringList& rows)
{
    for (const QString& row : rows) {
        const QString shown = row.section(u", stored "_s, 0, 0).section(u"shown "_s, 1);
        if (shown != row.section(u", stored "_s, 1))
            return false;
    }
    return true;
}

} // namespace

// A stored voucher emptied (every line selected and deleted) and saved asks first: 否 leaves
// the file and the window as they were; 是 deletes it, says so in place of a success, and the
// window becomes a new voucher.
TEST_F(VoucherEditHistoryTest, AnEmptiedStoredVoucherIsDeletedOnlyWhenTheOperatorSaysSo)
{
    showFrame();
    CVkMainFrm* main = app.GetMainFrame();
    const struct {
        int answer;
        int vouchersLeft;
    } cases[] = {{IDNO, 1}, {IDYES, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CVkzwpzView* view = newVoucher(kBalanced);
        ASSERT_TRUE(view);
        CVkzwpzDoc* doc = view->GetVoucherDoc();
        {
            PromptScript prompts;
            PressCtrlSInVoucherWindow(main, view);
            ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
        }
        const QString name = u"凭证1月 %1"_s.arg(doc->m_current.CER);
        const QString title = doc->GetTitle();
        ASSERT_TRUE(title.endsWith(u"1月 "_s + doc->m_current.CER)) << title.toStdString();
        Drag(*view, 0, 0, 1, view->GetTextColumnCount() - 1);
        PressUserKey(view, Qt::Key_Delete);
        ASSERT_TRUE(FilledLines(Lines(*view)).isEmpty());
        PromptScript prompts;
        prompts.answer(c.answer);
        PressCtrlSInVoucherWindow(main, view);
        const QString question = name + u"的分录已全部删除，删除这张凭证吗？"_s;
        EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), c.vouchersLeft);
        EXPECT_EQ(count(u"Select Count(*) From P0"_s), 2 * c.vouchersLeft);
        EXPECT_FALSE(SavedSignShown(main, view)) << StatusSaid(main, view).join(u'|').toStdString();
        if (c.answer == IDNO) {
            EXPECT_EQ(prompts.messages(), QStringList{question});
            EXPECT_EQ(doc->GetTitle(), title);
            EXPECT_TRUE(FilledLines(Lines(*view)).isEmpty());
            QString prompt;
            EXPECT_TRUE(doc->IsDataModified(prompt));
        } else {
            EXPECT_EQ(prompts.messages(), (QStringList{question, name + u"已删除"_s}));
            EXPECT_TRUE(doc->GetTitle().contains(u"(新"_s)) << doc->GetTitle().toStdString();
            EXPECT_TRUE(StatusSaid(main, view).contains(name + u"已删除"_s))
                << StatusSaid(main, view).join(u'|').toStdString();
            EXPECT_EQ(view->GetTextRowCount(), doc->GetRowCount());
            EXPECT_TRUE(FilledLines(Lines(*view)).isEmpty());
            EXPECT_EQ(doc->m_bOpen, 0);
            PromptScript closing;
            closing.answer(IDNO);
            doc->OnCloseDocument();
            QCoreApplication::processEvents();
            continue;
        }
        PromptScript closing;
        closing.answer(IDNO);
        doc->OnCloseDocument();
        QCoreApplication::processEvents();
        exec(u"Delete From P0"_s);
        exec(u"Delete From CerDir"_s);
    }
}

// A new voucher without a line saved says that nothing was stored; no number is taken and
// no success is shown.
TEST_F(VoucherEditHistoryTest, AnEmptyNewVoucherSaysNothingWasStored)
{
    showFrame();
    CVkMainFrm* main = app.GetMainFrame();
    CVkzwpzView* view = newVoucher({});
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    const QString title = doc->GetTitle();
    PromptScript prompts;
    PressCtrlSInVoucherWindow(main, view);
    EXPECT_EQ(prompts.messages(), QStringList{u"凭证中没有分录，未存盘"_s});
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_TRUE(title.contains(u"(新"_s)) << title.toStdString();
    EXPECT_FALSE(SavedSignShown(main, view)) << StatusSaid(main, view).join(u'|').toStdString();
    EXPECT_EQ(count(u"Select Count(*) From CerDir"_s), 0);
}

// A refusal never shows beside the earlier save's sign: the sign is gone while the refusal's
// box is up. The info box gives each line of the refusal an item of its own.
TEST_F(VoucherEditHistoryTest, ARefusalShowsWithoutTheEarlierSavesSignAndOneLinePerItem)
{
    showFrame();
    CVkMainFrm* main = app.GetMainFrame();
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(main, view);
        ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
    ASSERT_TRUE(SavedSignShown(main, view));
    const int summary = view->ColumnOf(VC_SUMMARY);
    Mouse(*view, QEvent::MouseButtonPress, BelowLastLine(*view, 2, summary));
    Mouse(*view, QEvent::MouseButtonRelease, BelowLastLine(*view, 2, summary));
    ASSERT_EQ(view->GetCurrentRow(), 2);
    TypeKeys(*view, u"待补金额"_s);
    Drag(*view, 0, 0, 0, 0);
    bool signWhileRefused = true;
    PromptScript prompts;
    prompts.answer(IDOK, [&] { signWhileRefused = SavedSignShown(main, view); });
    PressCtrlSInVoucherWindow(main, view);
    ASSERT_EQ(prompts.messages(), QStringList{u"一共有 1 行记录有问题\n第3行：无金额！\n\n不能存盘！"_s});
    EXPECT_FALSE(signWhileRefused) << "the earlier save's sign stood beside the refusal";
    QListWidget* list = main->GetInfoBox()->GetList();
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    for (const QString& item : std::as_const(items))
        EXPECT_FALSE(item.contains(u'\n')) << item.toStdString();
    EXPECT_TRUE(items.contains(u"第3行：无金额！"_s)) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(u"不能存盘！"_s)) << items.join(u'|').toStdString();
    EXPECT_EQ(items.value(items.size() - 1), u"存盘失败！"_s);
}

// Delete on a whole selected line takes the line out: after the save the window's lines are
// the stored lines, in number and order, and stay so opened again.
TEST_F(VoucherEditHistoryTest, AfterDeleteOnASelectedLineTheSavedLinesAreTheLinesShown)
{
    showFrame();
    CVkMainFrm* main = app.GetMainFrame();
    CVkzwpzView* view = newVoucher({{u"收款"_s, u"1001"_s, u"100"_s, QString()},
                                    {u"再收"_s, u"1001"_s, u"50"_s, QString()},
                                    {u"收入"_s, u"5101"_s, QString(), u"100"_s}});
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(main, view);
        ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();  // unbalanced
    }
    Drag(*view, 1, 0, 1, view->GetTextColumnCount() - 1);
    PressUserKey(view, Qt::Key_Delete);
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(main, view);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
    ASSERT_EQ(count(u"Select Count(*) From P0"_s), 2);
    const QStringList rows = ShownAgainstStored(*view, db());
    EXPECT_TRUE(ShownIsStored(rows)) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
    EXPECT_EQ(doc->RowCell(1, VC_SUMMARY), u"收入"_s);
}

// A click on the empty ruled lines below the last line makes the first empty line current in
// the column clicked, so a summary typed there is a new line, and that line, given a subject
// but no amount, is refused naming it: the message says which line and why, the current cell
// goes to its amount, the earlier save's sign goes, and nothing is stored.
TEST_F(VoucherEditHistoryTest, ALineWithoutAnAmountIsRefusedNamingItWhereTheOperatorLooks)
{
    showFrame();
    CVkMainFrm* main = app.GetMainFrame();
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(main, view);
        ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
    ASSERT_TRUE(SavedSignShown(main, view)) << StatusSaid(main, view).join(u'|').toStdString();
    ASSERT_EQ(count(u"Select Count(*) From P0"_s), 2);
    const int summary = view->ColumnOf(VC_SUMMARY), subject = view->ColumnOf(VC_SUBJECT);
    // The current cell is on line 1 (as after the save); clicks two and five lines below the
    // last both reach the one empty line after it.
    view->SetCurrentCell(0, summary, 0, kText);
    for (const int below : {2, 5}) {
        SCOPED_TRACE(below);
        Mouse(*view, QEvent::MouseButtonPress, BelowLastLine(*view, below, subject));
        Mouse(*view, QEvent::MouseButtonRelease, BelowLastLine(*view, below, subject));
        EXPECT_EQ(view->GetCurrentArea(), kText);
        EXPECT_EQ(view->GetCurrentRow(), 2);
        EXPECT_EQ(view->GetCurrentColumn(), subject);
        EXPECT_EQ(view->GetTextRowCount(), 3);
    }
    TypeKeys(*view, u"1001"_s);
    Drag(*view, 2, summary, 2, summary);
    TypeKeys(*view, u"待补金额"_s);
    Drag(*view, 0, summary, 0, summary);
    EXPECT_EQ(doc->RowCell(0, VC_SUMMARY), u"收款"_s);
    EXPECT_EQ(doc->RowCell(2, VC_SUMMARY), u"待补金额"_s);
    EXPECT_EQ(doc->RowCell(2, VC_SUBJECT), u"1001"_s);

    PromptScript prompts;
    PressCtrlSInVoucherWindow(main, view);
    EXPECT_EQ(prompts.messages(), QStringList{u"一共有 1 行记录有问题\n第3行：无金额！\n\n不能存盘！"_s});
    EXPECT_EQ(view->GetCurrentArea(), kText);
    EXPECT_EQ(view->GetCurrentRow(), 2);
    EXPECT_EQ(view->GetCurrentColumn(), view->ColumnOf(VC_DEBIT));
    EXPECT_FALSE(SavedSignShown(main, view)) << StatusSaid(main, view).join(u'|').toStdString();
    EXPECT_EQ(count(u"Select Count(*) From P0"_s), 2);
    EXPECT_EQ(doc->RowCell(2, VC_SUMMARY), u"待补金额"_s);
}

// Of many lines at fault the message names the first five and counts them all.
TEST_F(VoucherEditHistoryTest, ARefusalOfManyLinesNamesTheFirstFiveAndCountsThem)
{
    showFrame();
    QList<QStringList> lines = kBalanced;
    for (int i = 0; i < 7; ++i)
        lines << QStringList{u"摘要%1"_s.arg(i), QString(), QString(), QString()};
    CVkzwpzView* view = newVoucher(lines);
    ASSERT_TRUE(view);
    PromptScript prompts;
    PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
    EXPECT_EQ(prompts.messages(), QStringList{u"一共有 7 行记录有问题\n第3行：无金额！\n第4行：无金额！\n第5行：无金额！\n"
                                              "第6行：无金额！\n第7行：无金额！\n等7行\n\n不能存盘！"_s});
    EXPECT_EQ(view->GetCurrentRow(), 2);
    EXPECT_EQ(count(u"Select Count(*) From P0"_s), 0);
}

// A line of zero that the generator wrote is left out by the save, and the save takes it off
// the screen and names it: the window and the voucher opened again hold the same lines.
TEST_F(VoucherEditHistoryTest, AZeroLineTheGeneratorWroteIsLeftOutAndLeavesTheScreen)
{
    showFrame();
    generator.lines.clear();
    generator.lines << line(u"进账"_s, u"1001"_s, 1, 60.0) << line(u"待定"_s, u"5101"_s, -1, 0.0)
                    << line(u"付出"_s, u"5101"_s, -1, 60.0);
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    Drag(*view, 2, 0, 2, 0);
    view->RunViewCommand(ID_CER_GENERATOR);
    ASSERT_EQ(doc->RowCell(3, VC_SUMMARY), u"待定"_s);
    {
        PromptScript prompts;
        PressCtrlSInVoucherWindow(app.GetMainFrame(), view);
        EXPECT_EQ(prompts.messages(), QStringList{u"第4行无金额，未存入"_s});
    }
    EXPECT_TRUE(doc->OutputLines().contains(u"第4行无金额，未存入"_s)) << doc->OutputLines().join(u'|').toStdString();
    const EditHistoryModel::Rows shown = FilledLines(Lines(*view));
    ASSERT_EQ(shown.size(), 4);
    for (const QStringList& row : shown)
        EXPECT_NE(row[0], u"待定"_s);
    EXPECT_EQ(view->GetTextRowCount(), doc->GetRowCount());
    EXPECT_EQ(count(u"Select Count(*) From P0"_s), 4);
    const QString key = doc->m_current.TT + u'_' + doc->m_current.CER;
    doc->OnCloseDocument();
    QCoreApplication::processEvents();
    CVkzwpzView* reopened = openVoucher(key);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(FilledLines(Lines(*reopened)), shown);
}

// A pasted line that holds a debit and a credit keeps the side the edit rule keeps (the one
// written last, the credit) and says so once, naming the line.
TEST_F(VoucherEditHistoryTest, APastedLineWithBothAmountsSaysWhichItKept)
{
    showFrame();
    CVkzwpzView* view = newVoucher(kBalanced);
    ASSERT_TRUE(view);
    CVkzwpzDoc* doc = view->GetVoucherDoc();
    ASSERT_EQ(view->GetTextColumnCount(), 5);
    ASSERT_TRUE(PutClipboardText(u"付款\t1001\t\t30\t20\n"_s, ClipboardFormatText));
    Drag(*view, 1, 0, 1, 0);
    PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(doc->RowCell(1, VC_SUMMARY), u"付款"_s);
    EXPECT_EQ(doc->RowCell(1, VC_DEBIT), QString());
    EXPECT_EQ(StrToDouble(doc->RowCell(1, VC_CREDIT)), 20.0);
    const QStringList said = StatusSaid(app.GetMainFrame(), view);
    EXPECT_EQ(said.filter(u"借贷方同时有金额"_s), QStringList{u"第2行借贷方同时有金额，只保留了贷方"_s});
}
