/*
 * These tests run a report view's commands by their numeric ids on a document held in memory and
 * check the outcome in the cells' layers, the undo log, the change counters and the commands'
 * enabled and checked states. LayerPane pairs the document with its view, and OnCmdMsg is the
 * common way in: given a CCmdUI it reports a command's state, given nullptr it carries the command
 * out. A command that opens a dialog needs its VkModalScript set up beforehand, as the script
 * presses the dialog's buttons while the command is still running. Calculation and consolidation
 * also read tables or vouchers which the test first stores in the fixture's database.
 */
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbView.h"

#include "formula/Caculate.h"
#include "formula/VkVarTabDlg.h"
#include "platform/db/JetDb.h"
#include "report/BbDataType.h"
#include "reportedit/VkbbSetPasswordDlg.h"
#include "ui/CaculateDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A report in a pane: columns x rows, cells as given (whole cell strings).
struct LayerPane {
    // The view holds a pointer to this document. Members are destroyed in reverse order, so doc
    // has to stay declared before view to outlive it.
    CVkbbDoc doc;
    std::unique_ptr<CVkbbView> view;
    LayerPane(int columns, int rows)
    {
        doc.bbData.SetGridSize(columns, rows);
        for (auto& format : doc.bbData.arNumFmt)
            format = {0, 2};
        view = std::make_unique<CVkbbView>(&doc);
    }
    // A saved database sub-table of report 5.
    void StoredSubTable(const QString& subNo)
    {
        // Only the document's identity is set here; nothing is written to the database. A test
        // whose command reads stored data must save it itself under the same numbers, as the
        // calculation test does with 5 and "3".
        doc.nSaveForm = 1;
        doc.nNo = 5;
        doc.sSubNo = subNo;
        doc.bSubTable = 1;
    }
    // Asks for a command's state without running it. The id must be one the view handles,
    // otherwise the expectation fails and names the id.
    CCmdUI State(int id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(view->OnCmdMsg(id, &ui)) << id;
        return ui;
    }
    // One cell string carries all its layers; this takes out the plain text of a single one, with
    // layers numbered from 0 to 3.
    QString Layer(int column, int row, int layer) const
    {
        return CVkbbData::GetPlainLayer(doc.bbData.GetCell(column, row), layer);
    }
};

using VkbbLayerCmds = ReportEditTest;

// Which of F3, F4, the audit layer, F5, F7, F8, variables and passwords are enabled by the
// table's state.
TEST_F(VkbbLayerCmds, LayersAndOperationsAreEnabledByTheTablesState)
{
    // The flags of every case below follow this order: the switches to layers 0, 3, 1 and 2, then
    // calculation, audit, consolidation, variables and passwords. A new id needs a flag at the
    // same place in each case.
    const int ids[] = {43313, 43314, 43316, 43315, 43319, 43320, 43323, 43119, 43324};
    const struct {
        const char* name;
        std::function<void(LayerPane&)> setup;
        std::vector<bool> enabled;
    } cases[] = {
        {"saved database sub-table", [](LayerPane& e) { e.StoredSubTable(u"3"_s); },
         {true, true, true, true, true, true, true, true, true}},
        {"new database sub-table", [](LayerPane& e) {
             e.StoredSubTable(u"3"_s);
             // With no valid number the three operations go off, while the layers, variables and
             // passwords stay available.
             e.doc.nNo = -1;
         },
         {true, true, true, true, false, false, false, true, true}},
        {"database sub-table without number", [](LayerPane& e) { e.StoredSubTable(QString()); },
         {true, true, true, true, false, false, false, true, true}},
        {"file sub-table", [](LayerPane& e) {
             e.doc.bSubTable = 1;
             // A file path is enough for the operations; neither a report number nor a sub-table
             // number is set here.
             e.doc.sSubFilePath = u"/x/a.QRS"_s;
         },
         {true, true, true, true, true, true, true, true, true}},
        {"fetch layer shown", [](LayerPane& e) {
             e.StoredSubTable(u"3"_s);
             // Showing layer 1 turns off the audit alone; the next case shows layer 2 turning off
             // calculation alone.
             e.doc.nLayer = 1;
         },
         {true, true, true, true, true, false, true, true, true}},
        {"audit layer shown", [](LayerPane& e) {
             e.StoredSubTable(u"3"_s);
             e.doc.nLayer = 2;
         },
         {true, true, true, true, false, true, true, true, true}},
        {"read-only", [](LayerPane& e) {
             e.StoredSubTable(u"3"_s);
             // Read-only still lets the user look at each layer, but disables the five commands
             // after the switches.
             e.doc.bReadOnly = 1;
         },
         {true, true, true, true, false, false, false, false, false}},
        {"parent table", [](LayerPane& e) {
             // bSubTable is left unset, which makes this a parent table: it loses the switch to
             // layer 3 as well as the three operations.
             e.doc.nSaveForm = 1;
             e.doc.nNo = 5;
         },
         {true, false, true, true, false, false, false, true, true}},
        {"empty report", [](LayerPane& e) {
             e.StoredSubTable(u"3"_s);
             // Without cells only the switch to layer 0 remains, even though the table is
             // otherwise a stored sub-table.
             e.doc.bbData.SetGridSize(0, 0);
         },
         {true, false, false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pane for each case keeps one setup's fields from leaking into the next.
        LayerPane e(2, 2);
        c.setup(e);
        std::vector<bool> enabled;
        for (int id : ids)
            enabled.push_back(e.State(id).m_bEnabled);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// Layer commands switch and check their layer without undo or change; the band toggles keep at
// most one mode on.
TEST_F(VkbbLayerCmds, LayerSwitchesAndBandTogglesChangeNothingStored)
{
    LayerPane e(2, 2);
    // The switch to layer 3 is disabled for a parent table, so the pane has to be a sub-table.
    e.doc.bSubTable = 1;
    const struct {
        int id;
        // 43313 comes twice at the end: choosing the layer already shown keeps it, unlike the band
        // commands below, which switch off when repeated.
        int layer;
    } layers[] = {{43316, 1}, {43315, 2}, {43314, 3}, {43313, 0}, {43313, 0}};
    for (const auto& l : layers) {
        e.view->OnCmdMsg(l.id, nullptr);
        EXPECT_EQ(e.doc.nLayer, l.layer);
        EXPECT_EQ(e.State(l.id).m_nCheck, 1);
        for (int other : {43313, 43314, 43315, 43316})
            if (other != l.id) {
                EXPECT_EQ(e.State(other).m_nCheck, 0) << other;
            }
    }
    const struct {
        int id;
        // The flags expected after each step. For example, 43326 turns the column mode on, 43325
        // then swaps it for the row mode, and a second 43325 leaves both off.
        int row, column;
    } toggles[] = {{43326, 0, 1}, {43325, 1, 0}, {43325, 0, 0}, {43325, 1, 0}, {43326, 0, 1}, {43326, 0, 0}};
    for (const auto& t : toggles) {
        e.view->OnCmdMsg(t.id, nullptr);
        EXPECT_EQ(std::pair(e.doc.bRowPrint, e.doc.bColPrint), std::pair(t.row, t.column));
        EXPECT_EQ(e.State(43325).m_nCheck, t.row);
        EXPECT_EQ(e.State(43326).m_nCheck, t.column);
    }
    EXPECT_TRUE(e.doc.undoLog.isEmpty());
    EXPECT_EQ(std::count(std::begin(e.doc.nChange), std::end(e.doc.nChange), 0), 10);
}

// F5 on a stored sub-table whose formulas fetch ledger figures: values in layer 3, corrected
// formulas in layer 1, one entry whose undo restores the changed rectangle only; Cancel
// changes nothing.
TEST_F(VkbbLayerCmds, CalculationWritesValuesAndFormulasAsOneUndoableStep)
{
    ASSERT_TRUE(save(header(u"03"_s, u"0001"_s), simpleLines(1234.56)));
    login(u"202"_s);
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, u"03"_s, u"0001"_s, db())) << message.toStdString();

    LayerPane e(3, 3);
    CVkbbData& d = e.doc.bbData;
    CBbDataType().GetTemplateVariables(d.varTab);
    d.sNa = u"资产表"_s;
    d.arCell[0] = u"项目"_s;
    // Cells lie row by row, so in this 3 x 3 grid the index is row * 3 + column: 4 is B2, 5 is C2
    // and 7 is B3.
    CVkbbData::SetCellLayer(d.arCell[4], u"fj(1002,#y)"_s, 1);
    CVkbbData::SetCellLayer(d.arCell[5], u"1:get(B2)*2"_s, 1);
    CVkbbData::SetCellLayer(d.arCell[7], u"nosuch()"_s, 1);
    // Saved under the same numbers that StoredSubTable gives the document next.
    ASSERT_TRUE(d.SaveToDb(5, u"3"_s, false, db()));
    e.StoredSubTable(u"3"_s);
    e.doc.nLayer = 1;

    VkModalScript cancel;
    // The run is carried out before the cancel, so the test shows that computed results are
    // dropped, not merely that nothing was computed.
    cancel.then([](CVkDlg& dlg) {
        dlg.SendCommand(1049);
        dlg.SendCommand(IDCANCEL);
    });
    const QStringList original = d.arCell;
    {
        // The run's end lists the failing cell.
        PromptScript prompts;
        e.view->OnCmdMsg(43319, nullptr);
        EXPECT_EQ(prompts.messages(),
                  QStringList{u"有 1 个单元格的公式出错，未计算（已清空）：\n\nB3  nosuch()\n      函数名出错！"_s});
    }
    EXPECT_EQ(d.arCell, original);
    EXPECT_EQ(e.doc.nLayer, 1);
    EXPECT_TRUE(e.doc.undoLog.isEmpty());

    VkModalScript script;
    script.then([](CVkDlg& dlg) {
        // Paused at the failing formula, corrected, then run to the end and confirmed.
        dlg.GetDlgItemAs<QCheckBox>(1050)->setChecked(true);
        dlg.SendCommand(1049);
        dlg.GetDlgItemAs<QLineEdit>(1045)->setText(u"7"_s);
        dlg.SendCommand(1049);
        dlg.SendCommand(1049);
    });
    e.view->OnCmdMsg(43319, nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    // No IDOK was sent: the last 1049 itself closes the dialog as confirmed.
    EXPECT_EQ(script.shown()[0].result, IDOK);
    EXPECT_EQ(e.doc.nLayer, 3);
    // B2 is the voucher's amount, C2 is twice that, 2 * 1234.56 = 2469.12, and B3 is the corrected
    // formula's 7.
    EXPECT_EQ(QStringList({e.Layer(1, 1, 3), e.Layer(2, 1, 3), e.Layer(1, 2, 3)}),
              QStringList({u"1234.56"_s, u"2469.12"_s, u"7"_s}));
    EXPECT_EQ(e.Layer(1, 2, 1), u"7"_s);
    ASSERT_EQ(e.doc.undoLog.size(), 1);
    const CBbUndoRec entry = e.doc.undoLog.last();
    EXPECT_EQ(entry.nKind, 102);
    // The entry starts at B2, the top left of the changed cells, so A1 lies outside it.
    EXPECT_EQ(std::pair(entry.nCol, entry.nRow), std::pair(1, 1));

    // A change outside the rectangle survives the undo; the rectangle is as it was.
    d.arCell[0] = u"改过"_s;
    e.view->OnEditUndo();
    QStringList expected = original;
    expected[0] = u"改过"_s;
    EXPECT_EQ(d.arCell, expected);
    e.view->OnEditRedo();
    EXPECT_EQ(e.Layer(2, 1, 3), u"2469.12"_s);
}

// An audit that changes no audit formula records nothing but shows the value layer;
// consolidation is one kind-2 entry and keeps a confirmed program.
TEST_F(VkbbLayerCmds, AuditAndConsolidationRecordOnlyWhatChanged)
{
    CVkbbData source = Model(2, 2, {}, 0);
    source.sNa = u"汇总表"_s;
    ASSERT_TRUE(source.SaveToDb(5, QString(), false, db()));
    // Two sub-tables with 12345 in layer 3 of A1 are the input that the program below adds up.
    for (const QString& sub : {u"1"_s, u"2"_s}) {
        CVkbbData table = source;
        CVkbbData::SetCellLayer(table.arCell[0], u"12345"_s, 3);
        ASSERT_TRUE(table.SaveToDb(5, sub, false, db()));
    }

    LayerPane e(2, 2);
    e.doc.bbData.sNa = u"汇总表"_s;
    CVkbbData::SetCellLayer(e.doc.bbData.arCell[1], u"1 {成立}"_s, 2);
    e.StoredSubTable(u"3"_s);
    e.doc.nLayer = 2;
    VkModalScript audit;
    audit.then([](CVkDlg& dlg) {
        dlg.SendCommand(1063);
        dlg.SendCommand(1063);
    });
    e.view->OnCmdMsg(43320, nullptr);
    ASSERT_EQ(audit.shown().size(), 1u);
    EXPECT_EQ(audit.shown()[0].result, IDOK);
    EXPECT_EQ(e.doc.nLayer, 3);
    // The log is still empty after the audit, so the single entry counted further down belongs to
    // the consolidation alone.
    EXPECT_TRUE(e.doc.undoLog.isEmpty());

    const QString program = u"开始 子表号 1;2 结束"_s;
    VkModalScript consolidate;
    consolidate.then([&](CVkDlg& dlg) {
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1137)->text(), u"汇总表\\3"_s);
        dlg.GetDlgItemAs<QPlainTextEdit>(1135)->setPlainText(program);
        dlg.SendCommand(1093);
        dlg.SendCommand(IDOK);
    });
    e.view->OnCmdMsg(43323, nullptr);
    // Compared as a number, 24690, so the way the cell formats it does not matter.
    EXPECT_EQ(CCaculate::ReadNumber(e.Layer(0, 0, 3)), 2 * 12345.0);
    ASSERT_EQ(e.doc.undoLog.size(), 1);
    EXPECT_EQ(e.doc.undoLog.last().nKind, 2);
    // Only the end is compared; the stored text may hold something before the program.
    EXPECT_TRUE(e.doc.bbData.sHzProg.endsWith(program));
    EXPECT_TRUE(e.doc.IsModified());
    e.view->OnEditUndo();
    EXPECT_TRUE(e.Layer(0, 0, 3).isEmpty());
}

// Variables and passwords confirmed unchanged leave the report unmodified; a change counts.
TEST_F(VkbbLayerCmds, VariablesAndPasswordsCountOnlyRealChanges)
{
    LayerPane e(2, 2);
    e.doc.bbData.sReadPsd = u"r1"_s;
    e.doc.bbData.sWritePsd = u"w1"_s;
    e.doc.sFilePath = u"/x/a.QRX"_s;
    // The snapshot is taken after the passwords and path are set, so these count as the starting
    // state and not as changes.
    e.doc.TakeSnapshot();
    e.doc.ClearChangeState();
    ASSERT_FALSE(e.doc.IsModified());

    VkModalScript same;
    same.ok();
    e.view->OnCmdMsg(43119, nullptr);
    EXPECT_EQ(same.shown().size(), 1u);
    EXPECT_FALSE(e.doc.IsModified());

    // The password dialog answers with the passwords it was given, then with new ones.
    VkModalScript unchanged;
    unchanged.then([](CVkDlg& dlg) {
        auto& p = static_cast<CVkbbSetPasswordDlg&>(dlg);
        EXPECT_EQ(std::pair(p.m_strReadPsd, p.m_strWritePsd), std::pair(u"r1"_s, u"w1"_s));
        p.m_strNewRead = p.m_strReadPsd;
        p.m_strNewWrite = p.m_strWritePsd;
        p.EndDialog(IDOK);
    });
    e.view->OnCmdMsg(43324, nullptr);
    EXPECT_EQ(unchanged.shown().size(), 1u);
    EXPECT_FALSE(e.doc.IsModified());

    VkModalScript changed;
    changed.then([](CVkDlg& dlg) {
        auto& p = static_cast<CVkbbSetPasswordDlg&>(dlg);
        p.m_strNewRead = u"r1"_s;
        // Differs from "w1" only in case, which must already count as a change; the read password
        // stays the same.
        p.m_strNewWrite = u"W1"_s;
        p.EndDialog(IDOK);
    });
    e.view->OnCmdMsg(43324, nullptr);
    EXPECT_EQ(e.doc.bbData.sWritePsd, u"W1"_s);
    EXPECT_EQ(e.doc.nChange[8], 1);
    EXPECT_TRUE(e.doc.IsModified());
}

// The calculator starts with the selected numbers; its sent value is one undoable entry,
// and a read-only report only computes.
TEST_F(VkbbLayerCmds, TheCalculatorSendsItsResultIntoTheCurrentCell)
{
    // The program's evaluator, as the application installs it.
    const CalculatorEvaluator installed = GetCalculatorEvaluator();
    // The evaluator is shared by the whole process, so the previous one is kept and put back after
    // the loop.
    SetCalculatorEvaluator([](const QString& expression, double* value, QString*) {
        return CCaculate().EvaluateNumber(value, expression);
    });
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        LayerPane e(2, 2);
        CVkbbData& d = e.doc.bbData;
        // The expression takes up only the numbers, 1 and 2.5; the text cells add nothing. The
        // current cell (1, 1) is index 3, where the result 3.5 replaces the old text.
        d.arCell = {u"1"_s, u"2.5"_s, u"文字"_s, u"旧"_s};
        d.nSelMode = 2;
        d.rectSel = {0, 0, 1, 1};
        d.ptCur = {1, 1};
        e.doc.bReadOnly = readOnly;
        VkModalScript script;
        script.then([](CVkDlg& dlg) {
            auto& c = static_cast<CCaculateDlg&>(dlg);
            EXPECT_EQ(c.m_strExpression, u"1+2.5"_s);
            dlg.SendCommand(1001);
        });
        e.view->OnCmdMsg(43002, nullptr);
        // The dialog opens in both passes; read-only only keeps the result out of the cell and the
        // undo log.
        ASSERT_EQ(script.shown().size(), 1u);
        if (readOnly) {
            EXPECT_EQ(d.arCell[3], u"旧"_s);
            EXPECT_TRUE(e.doc.undoLog.isEmpty());
            continue;
        }
        EXPECT_EQ(d.arCell[3], u"3.5"_s);
        ASSERT_EQ(e.doc.undoLog.size(), 1);
        EXPECT_EQ(e.doc.undoLog.last().nKind, 1);
        e.view->OnEditUndo();
        EXPECT_EQ(d.arCell[3], u"旧"_s);
    }
    SetCalculatorEvaluator(installed);
}

} // namespace
