#include "ReportFixture.h"

#include "data/CodeText.h"
#include "report/BbAuditDlg.h"
#include "report/BbCalcDlg.h"

#include "support/OtherOperatorLock.h"
#include "ui/VkQueryCancel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Qt::StringLiterals;

class BbCalcTest : public ReportTest {
protected:
    CBbTableId table() { return CBbTableId::Stored(yearFile(), 5, u"3"_s); }
};

TEST_F(BbCalcTest, AWholeReportIsVisitedRowByRowAndFormattedByEachCell)
{
    CVkbbData model = Model(3, 2,
                            {u"1234.5"_s, u"1234.5"_s, u"\"文字\""_s, u"0"_s, u"  "_s, u"1234.5678"_s}, 1);
    CVkbbData::SetCellLayer(model.arCell[4], u"旧值"_s, 3);
    model.arNumFmt[0] = {2, 2};
    model.arNumFmt[1] = {0, 2};
    model.arNumFmt[2] = {2, 2};
    model.arNumFmt[5] = {-1, 0};
    CBbCalcRun run(model, table());
    EXPECT_EQ(run.m_strAreaText, u"全部：A1 至 C2"_s);
    QStringList visited;
    run.Run([&] { visited << run.m_strLabel + u' ' + run.m_strHint; });
    EXPECT_EQ(visited, QStringList({u"A1 正确!"_s, u"B1 正确!"_s, u"C1 正确!"_s, u"A2 正确!"_s, u"B2 无公式!"_s,
                                    u"C2 正确!"_s}));
    EXPECT_EQ(run.m_values, QStringList({u"1234.50"_s, u"1234.5"_s, u"文字"_s, QString(), u"旧值"_s, u"1235"_s}));
    EXPECT_FALSE(run.AreasRemain());
    // One row below the area's bottom-left cell.
    EXPECT_EQ(run.CellLabel(), u"A3"_s);
}

TEST_F(BbCalcTest, TwoAreasAreVisitedBeforeTheSelection)
{
    CVkbbData model = Model(3, 3, QStringList(9, u"row()*10+col()"_s), 1);
    model.nSelMode = 2;
    model.arArea = {CVkbbRect{2, 2, 2, 2}};
    model.rectSel = CVkbbRect{1, 1, 0, 0};
    CBbCalcRun run(model, table());
    EXPECT_EQ(run.m_strAreaText, u"多区域：共 2 个区域"_s);
    QStringList visited;
    run.Run([&] { visited << run.m_strLabel; });
    EXPECT_EQ(visited, QStringList({u"C3"_s, u"A1"_s, u"B1"_s, u"A2"_s, u"B2"_s}));
    EXPECT_EQ(run.m_values, QStringList({u"11"_s, u"12"_s, QString(), u"21"_s, u"22"_s, QString(), QString(), QString(),
                                         u"33"_s}));
}

// A later pass reads what the earlier one computed, also in an empty new sub-table.
TEST_F(BbCalcTest, APassOneTotalReadsThePassZeroCellsOfANewSubTable)
{
    CVkbbData model = Model(1, 4, {u"1:sum(A2:A4)"_s, u"100.25"_s, u"get(A2)*2"_s, u"sql(\"Select 1\")*0+3"_s}, 1);
    for (auto& f : model.arNumFmt)
        f = {2, 2};
    CBbCalcRun run(model, table());
    run.Run();
    EXPECT_EQ(run.m_values, QStringList({u"303.75"_s, u"100.25"_s, u"200.50"_s, u"3.00"_s}));
}

// A query that runs long (a cross join of the year's lines through sql()): past a
// second the calculation shows 取消, which stops it at once (Esc or a click); the cell fails
// with the reason and the run stops after it. Both where the run first collects what the
// report fetches and where the cell itself is evaluated.
TEST_F(BbCalcTest, ARunawayQueryIsStoppedByCancelWithinASecond)
{
    // Enough for the query to run seconds past the key when nothing stops it.
    addJanuaryLines(700);
    const struct {
        const char* name;
        bool batch;
        bool escape;  // else a click on the button
    } cases[] = {{"collecting, Esc", true, true}, {"evaluating, 取消 clicked", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbData model = Model(2, 1, {u"sql(\"Select Count(*) From P0 a, P0 b, P0 c\",0)"_s, u"1+1"_s}, 1);
        // The value of an earlier calculation, which a stopped cell must not keep.
        CVkbbData::SetCellLayer(model.arCell[0], u"854670349.00"_s, 3);
        CBbCalcRun run(model, table());
        ASSERT_EQ(run.m_values.value(0), u"854670349.00"_s);
        run.m_bBatch = c.batch;

        // The operator, in the window thread once the box is there: what shows, then the key.
        QElapsedTimer clock;
        std::atomic<qint64> pressedAt{-1};
        QString boxText;
        bool onScreen = false;
        std::atomic<bool> done{false};
        std::thread operatorHand([&] {
            while (!done && pressedAt < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                QMetaObject::invokeMethod(qApp, [&] {
                    if (pressedAt >= 0)
                        return;
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (w->objectName() != u"VkQueryCancel"_s || !w->isVisible())
                            continue;
                        auto* button = w->findChild<QPushButton*>(u"2"_s);
                        boxText = button ? button->text() : QString();
                        onScreen = w->screen() && w->screen()->geometry().contains(w->frameGeometry())
                                   && w->width() > 50 && w->height() > 10;
                        pressedAt = clock.elapsed();
                        // As the window system delivers them: to the box's window first.
                        QWindow* window = w->windowHandle();
                        if (c.escape) {
                            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                            QCoreApplication::sendEvent(window, &press);
                        } else if (button) {
                            const QPointF at = button->mapTo(w, button->rect().center());
                            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                                QMouseEvent mouse(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                  Qt::NoModifier);
                                QCoreApplication::sendEvent(window, &mouse);
                            }
                        }
                        return;
                    }
                }, Qt::QueuedConnection);
            }
        });
        QStringList visited;
        clock.start();
        run.Run([&] { visited << run.m_strLabel + u' ' + run.m_strHint; });
        const qint64 endedAt = clock.elapsed();
        done = true;
        operatorHand.join();
        QCoreApplication::processEvents();

        ASSERT_GE(pressedAt, 0) << "no box with 取消 came";
        EXPECT_GE(pressedAt, CVkQueryCancel::kShowAfterMs);
        // The stop itself is told by the cell's reason below; this only tells a stop taken at
        // the key from one taken when the query is done, with room for a loaded machine.
        EXPECT_LT(endedAt - pressedAt, 10000);
        EXPECT_EQ(boxText, u"取消"_s);
        EXPECT_TRUE(onScreen);
        EXPECT_EQ(visited, QStringList{u"A1 查询已取消！"_s});
        EXPECT_EQ(run.m_values.value(0), QString()) << "the stopped cell kept its old value";
        EXPECT_EQ(run.m_failures.size(), 1);
        EXPECT_EQ(run.CellLabel(), u"B1"_s);
        EXPECT_TRUE(run.AreasRemain());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->objectName() == u"VkQueryCancel"_s && w->isVisible()) << "the box stays";
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

// A cell whose query meets a file another operator holds fails with the busy message, never
// the engine's text, and the run stops on it, since every later cell would wait for the same
// file; run on once the other operator is done, it computes that cell and the rest. With the
// fetches collected first (the batch) or not, the cell's query waits once, not once for the
// collection and again for the cell.
TEST_F(BbCalcTest, ACellThatMeetsABusyFileSaysSoAndStopsOnIt)
{
    for (const bool batch : {true, false}) {
        SCOPED_TRACE(batch ? "batch" : "cell by cell");
        // A short wait on every connection the run opens (each setup sets its own again), with
        // room after the box's delay for a loaded machine to show it.
        const BusyWaitTimings timings(1000, 200, &db());
        CVkbbData model = Model(2, 1, {u"sql(\"Select Count(*)+7 From P0\",0)"_s, u"1+1"_s}, 1);
        CBbCalcRun run(model, table());
        run.m_bBatch = batch;
        auto other = std::make_unique<OtherOperatorLock>(db().GetName(), "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        QStringList visited;
        int waits = 0;
        BusyWaitWatch watch;
        watch.start(nullptr);
        run.Run([&] {
            visited << run.m_strLabel + u' ' + run.m_strHint;
            waits += watch.boxMs >= 0;
            watch.start(nullptr);
        });
        EXPECT_EQ(visited, QStringList{u"A1 数据文件“2007.rwd”正忙，请稍后再试！"_s});
        EXPECT_EQ(waits, 1);
        ASSERT_NE(run.BusyFile(), nullptr);
        EXPECT_EQ(run.CellLabel(), u"A1"_s);
        // The calculation failed, not the cell.
        EXPECT_TRUE(run.m_failures.isEmpty());
        ExpectNoEngineText({run.m_strHint});
        other.reset();
        visited.clear();
        run.Run([&] { visited << run.m_strLabel + u' ' + run.m_strHint; });
        EXPECT_EQ(visited, (QStringList{u"A1 正确!"_s, u"B1 正确!"_s}));
        EXPECT_EQ(run.BusyFile(), nullptr);
        EXPECT_EQ(run.m_values.mid(0, 2), (QStringList{u"7"_s, u"2"_s}));
    }
}

// A value typed into a cell without a formula outlives a calculation that meets a hold: the
// hold fails the calculation, never a cell; tried again, every cell is computed, and the end
// says how many. The hold is met where a query is run: by a formula's own query, and by the
// fetches gathered for the whole report before its first cell, the typed cell then the current
// one.
TEST_F(BbCalcTest, ATypedValueOutlivesACalculationBehindAHold)
{
    const BusyWaitTimings timings(600, 100, &db());
    for (const QString& query : {u"sql(\"Select Count(*)+7 From P0\",0)"_s, u"fj(1001,1)+7"_s}) {
        SCOPED_TRACE(query.toStdString());
        CVkbbData model = Model(2, 2, {QString(), query, u"1+1"_s}, 1);
        CVkbbData::SetCellLayer(model.arCell[0], u"12345.67"_s, 3);
        CBbCalcRun run(model, table());
        auto other = std::make_unique<OtherOperatorLock>(db().GetName(), "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        run.Run();
        ASSERT_NE(run.BusyFile(), nullptr);
        EXPECT_EQ(run.m_values[0], u"12345.67"_s);
        EXPECT_TRUE(run.m_failures.isEmpty());
        EXPECT_TRUE(run.m_failedCells.isEmpty());
        other.reset();
        run.Run();
        EXPECT_EQ(run.BusyFile(), nullptr);
        EXPECT_EQ(run.m_values, (QStringList{u"12345.67"_s, u"7"_s, u"2"_s, QString()}));
        EXPECT_EQ(run.FailureText(), QString());
        EXPECT_EQ(run.EndText(), u"计算完毕：2 个单元格已计算，0 个单元格计算失败。"_s);
    }
}

// In the calculation dialog the busy file is told once with 重试 and 取消: 重试 once the other
// operator is done computes the report; 取消 ends the dialog, the report as it was.
TEST_F(BbCalcTest, TheDialogOffersRetryForABusyFile)
{
    const BusyWaitTimings timings(600, 100, &db());
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        CVkbbData model = Model(2, 1, {u"sql(\"Select Count(*)+7 From P0\",0)"_s, u"1+1"_s}, 1);
        auto other = std::make_unique<OtherOperatorLock>(db().GetName(), "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        BusyWaitWatch watch;
        PromptScript prompts;
        prompts.answer(answer, [&] {
            watch.asked();
            if (answer == IDRETRY)
                other.reset();
        });
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            watch.start(&d);
            d.SendCommand(1049);
            // Told by order, not by seconds. (ExpectOneWaitThenTheBusyMessage once the dialog's
            // run waits only once: it still waits twice before the message.)
            EXPECT_TRUE(watch.paintedAsked) << "the dialog was not painted while it waited";
            EXPECT_GE(watch.boxMs, 100);
            EXPECT_TRUE(watch.boxHasCancel);
            EXPECT_GE(watch.boxesAsked, 1);
            EXPECT_GE(watch.askedAt, 600);
            if (answer == IDRETRY) {
                EXPECT_EQ(d.GetDlgItemAs<QLabel>(1054)->text(), u"计算完毕：2 个单元格已计算，0 个单元格计算失败。"_s);
                d.SendCommand(1049);
            }
        });
        CBbCalcDlg dlg(model, table());
        const int result = dlg.DoModal();
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], u"2007.rwd"_s)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.shown().at(0).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        if (answer == IDRETRY) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dlg.GetValueArray().mid(0, 2), (QStringList{u"7"_s, u"2"_s}));
        } else {
            EXPECT_EQ(result, IDCANCEL);
        }
    }
}

TEST_F(BbCalcTest, PauseCorrectAndContinueInTheDialog)
{
    CVkbbData model = Model(2, 1, {u"nosuch(1)"_s, u"1:get(A1)+1"_s}, 1);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CBbCalcDlg&>(d);
        auto* ok = dlg.GetDlgItemAs<QPushButton>(1049);
        EXPECT_EQ(ok->text(), u"&B.开始"_s);
        dlg.GetDlgItemAs<QCheckBox>(1050)->setChecked(true);
        dlg.SendCommand(1049);
        // Paused at the failing first cell, still at the start.
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1051)->text(), u"A1"_s);
        EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(1054)->text(), u"函数名出错！"_s);
        EXPECT_EQ(ok->text(), u"&B.开始"_s);
        dlg.GetDlgItemAs<QLineEdit>(1045)->setText(u"41"_s);
        dlg.SendCommand(1049);
        EXPECT_EQ(ok->text(), u"&S.确认"_s);
        EXPECT_FALSE(dlg.GetDlgItem(1052)->isEnabled());
        EXPECT_EQ(dlg.GetValueArray(), QStringList({u"41"_s, u"42"_s}));
        EXPECT_EQ(dlg.GetFormulaArray()[0], u"41"_s);
        dlg.SendCommand(1049);
    });
    CBbCalcDlg dlg(model, table());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.windowTitle().startsWith(u"报表计算："_s));

    // Cancel after a complete run: the model is as it was. The run lists the cell that failed,
    // and the cell built on it.
    const CVkbbData before = model;
    PromptScript prompts;
    VkModalScript cancel;
    cancel.then([](CVkDlg& d) {
        d.SendCommand(1049);
        d.SendCommand(IDCANCEL);
    });
    CBbCalcDlg second(model, table());
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(model.arCell, before.arCell);
    EXPECT_EQ(prompts.messages(), QStringList{u"有 2 个单元格的公式出错，未计算（已清空）：\n\nA1  nosuch(1)\n      函数名出错！"
                                              u"\nB1  1:get(A1)+1\n      引用了计算失败的单元格A1"_s});
}

// A cell whose formula fails holds no value from an earlier run, whatever the failure; the
// run lists each failed cell once with its formula and reason, and a cell computed later (a
// corrected formula) leaves the list.
TEST_F(BbCalcTest, AFailedCellLosesItsOldValueAndIsListed)
{
    const struct {
        QString formula;
        QString reason;  // "" when it computes
    } cells[] = {
        {u"yjm(\"6602\""_s, u"函数无右括号！"_s},
        {u"0/0"_s, u"除数为零！"_s},
        {u"6602管理费用"_s, u"数字出错！"_s},
        {u"fj(9999,1)"_s, u"科目“9999”不存在"_s},
        {u"fj(1001,1)+5"_s, {}},      // an existing subject without lines is 0
        {u"1+1 管理费用"_s, u"第 5 个字符处：符号出错！"_s},  // text after the formula
        {u"fj(1001,1 3)"_s, u"第 11 个字符处：符号出错！"_s},  // and after an argument
        {u"fj(1001 ;1002,1 :3)+5"_s, {}},  // blanks between an argument's tokens are ignored
        {u"\"管理费用\""_s, {}},     // a quoted text is a text
    };
    QStringList formulas;
    for (const auto& c : cells)
        formulas << c.formula;
    CVkbbData model = Model(int(formulas.size()), 1, formulas, 1);
    for (QString& cell : model.arCell)
        CVkbbData::SetCellLayer(cell, u"0.11"_s, 3);  // last run's value
    CBbCalcRun run(model, table());
    run.Run();
    QStringList failedLabels;
    for (int i = 0; i < int(formulas.size()); ++i) {
        SCOPED_TRACE(formulas[i].toStdString());
        const bool fails = !cells[i].reason.isEmpty();
        if (fails) {
            failedLabels << ColumnNumberToLetters(i) + u'1';
            EXPECT_EQ(run.m_values[i], QString());
        } else {
            EXPECT_NE(run.m_values[i], u"0.11"_s);
        }
    }
    EXPECT_EQ(run.m_values[4], u"5"_s);
    EXPECT_EQ(run.m_values[7], u"5"_s);
    EXPECT_EQ(run.m_values[8], u"管理费用"_s);
    ASSERT_EQ(run.m_failures.size(), failedLabels.size());
    for (qsizetype n = 0; n < run.m_failures.size(); ++n) {
        const CBbCalcFailure& failure = run.m_failures[n];
        const int i = ColumnLettersToNumber(failure.label.chopped(1));
        EXPECT_EQ(failure.label, failedLabels.value(n));
        EXPECT_EQ(failure.formula, cells[i].formula);
        EXPECT_EQ(failure.reason, cells[i].reason);
        EXPECT_TRUE(run.FailureText().contains(failure.label + u"  "_s + failure.formula + u"\n      "_s + failure.reason))
            << failure.label.toStdString();
    }
    EXPECT_TRUE(run.FailureText().startsWith(u"有 6 个单元格的公式出错，未计算（已清空）："_s));

    // Corrected and computed again, a cell leaves the list.
    CBbCalcRun again(model, table());
    again.m_bPauseOnError = true;
    again.Run();
    ASSERT_EQ(again.m_strLabel, u"A1"_s);
    ASSERT_EQ(again.m_failures.size(), 1);
    again.SetCurrentFormula(u"yjm(\"1002\",1)+3"_s);
    again.m_bPauseOnError = false;
    again.Run();
    EXPECT_EQ(again.m_values[0], u"3"_s);
    EXPECT_EQ(again.m_failures.size(), 5);
    EXPECT_NE(again.m_failures.value(0).label, u"A1"_s);
    CBbCalcRun fine(Model(1, 1, {u"1"_s}, 1), table());
    fine.Run();
    EXPECT_EQ(fine.FailureText(), QString());
}

// The dialog's run ends with the list of failed cells on screen, never with 正确!.
TEST_F(BbCalcTest, TheDialogListsTheFailedCellsAtTheEnd)
{
    CVkbbData model = Model(3, 1, {u"1+1"_s, u"fj(9999,1)"_s, u"2+2"_s}, 1);
    CVkbbData::SetCellLayer(model.arCell[1], u"303342.78"_s, 3);
    PromptScript prompts;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        d.SendCommand(1049);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1054)->text(), u"计算完毕：2 个单元格已计算，1 个单元格计算失败。"_s);
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1051)->text(), QString());
        EXPECT_EQ(d.GetDlgItemAs<QPushButton>(1049)->text(), u"&S.确认"_s);
        d.SendCommand(1049);
    });
    CBbCalcDlg dlg(model, table());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages()[0],
              u"有 1 个单元格的公式出错，未计算（已清空）：\n\nB1  fj(9999,1)\n      科目“9999”不存在"_s);
    EXPECT_EQ(prompts.shown().at(0).style & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(dlg.GetValueArray(), QStringList({u"2"_s, QString(), u"4"_s}));
}

// A total built on a cell that failed fails too, named in the list with the cell it reads,
// rather than show the sum of the other cells; the audit cannot call a rule over it right.
TEST_F(BbCalcTest, ACellReadingAFailedCellFailsAndItsAuditRuleIsNotChecked)
{
    const struct {
        const char* name;
        QString total;  // B5's formula, over A1:A3 where A1 fails
        QStringList failed;
    } cases[] = {
        {"sum", u"sum(A1:A3)"_s, {u"A1"_s, u"B4"_s, u"B5"_s}},
        {"get", u"get(A1)+get(A2)"_s, {u"A1"_s, u"B4"_s, u"B5"_s}},
        {"through a total", u"get(B4)*2"_s, {u"A1"_s, u"B4"_s, u"B5"_s}},
        {"around it", u"sum(A2:A3)"_s, {u"A1"_s, u"B4"_s}},
        {"count", u"count(A1:A3)"_s, {u"A1"_s, u"B4"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbData model = Model(2, 5, QStringList(10), 1);
        const auto at = [&](int column, int row) -> QString& { return model.arCell[row * 2 + column]; };
        CVkbbData::SetCellLayer(at(0, 0), u"yjm(9999,3)"_s, 1);
        CVkbbData::SetCellLayer(at(0, 1), u"100"_s, 1);
        CVkbbData::SetCellLayer(at(0, 2), u"20.5"_s, 1);
        CVkbbData::SetCellLayer(at(1, 3), u"sum(A1:A3)"_s, 1);
        CVkbbData::SetCellLayer(at(1, 4), c.total, 1);
        // The value an earlier calculation left in A1.
        CVkbbData::SetCellLayer(at(0, 0), u"-117747.05"_s, 3);
        CBbCalcRun run(model, table());
        run.Run();
        QStringList labels;
        for (const CBbCalcFailure& f : run.m_failures)
            labels << f.label;
        // The reasons below are read by place: a list of another length ends the test here.
        ASSERT_EQ(labels, c.failed);
        EXPECT_EQ(run.m_failures[0].reason, u"科目“9999”不存在"_s);
        EXPECT_EQ(run.m_failures[1].reason, u"引用了计算失败的单元格A1"_s);
        EXPECT_EQ(run.m_values[7], QString());
        if (c.failed.contains(u"B5"_s)) {
            EXPECT_EQ(run.m_values[9], QString());
            EXPECT_EQ(run.m_failures.last().reason,
                      c.total.contains(u"B4"_s) ? u"引用了计算失败的单元格B4"_s : u"引用了计算失败的单元格A1"_s);
        } else {
            EXPECT_FALSE(run.m_values[9].isEmpty());
        }
        EXPECT_EQ(run.m_values[0], QString());
        EXPECT_EQ(run.m_failedCells.contains(0), true);

        // The audit of the calculated report: a rule over the failed cell is not checkable.
        CVkbbData calculated = model;
        calculated.MergeLayerArray(run.m_values, 3);
        calculated.failedCells = run.m_failedCells;
        CVkbbData::SetCellLayer(calculated.arCell[9], u"get(B5)="_s + c.total, 2);
        CVkbbData::SetCellLayer(calculated.arCell[3], u"get(A2)=100"_s, 2);
        CBbAuditRun audit(calculated, table());
        audit.Run();
        ASSERT_EQ(audit.m_lines.size(), 2);
        EXPECT_EQ(audit.m_lines[0].result, u"正确!"_s);
        if (c.failed.contains(u"B5"_s))
            EXPECT_TRUE(audit.m_lines[1].result.startsWith(u"无法审核：引用了计算失败的单元格"_s))
                << audit.m_lines[1].result.toStdString();
        else
            EXPECT_EQ(audit.m_lines[1].result, u"正确!"_s);
    }
    // Reopened, the marks are gone: the audit finds the cell that cannot be computed, and a
    // rule over it is not checkable rather than a comparison with a partial sum.
    {
        CVkbbData reopened = Model(1, 3, {u"yjm(9999,3)"_s, u"100"_s, u"sum(A1:A2)"_s}, 1);
        CVkbbData::SetCellLayer(reopened.arCell[1], u"100"_s, 3);
        CVkbbData::SetCellLayer(reopened.arCell[0], u"get(A2)=100"_s, 2);
        CVkbbData::SetCellLayer(reopened.arCell[2], u"get(A3)=sum(A1:A2)"_s, 2);
        ASSERT_TRUE(reopened.failedCells.isEmpty());
        CBbAuditRun audit(reopened, table());
        audit.Run();
        ASSERT_EQ(audit.m_lines.size(), 2);
        EXPECT_EQ(audit.m_lines[0].result, u"正确!"_s);
        EXPECT_TRUE(audit.m_lines[1].result.startsWith(u"无法审核：引用了计算失败的单元格"_s))
            << audit.m_lines[1].result.toStdString();
        // What the audit found is only its own: the values are as they were.
        EXPECT_EQ(audit.m_values.mid(0, 3), (QStringList{QString(), u"100"_s, QString()}));
    }
    // A value typed into the failed cell since counts again.
    CVkbbData model = Model(1, 2, {u"yjm(9999,3)"_s, u"get(A1)*2"_s}, 1);
    model.failedCells = {0};
    CVkbbData::SetCellLayer(model.arCell[0], u"4"_s, 3);
    CVkbbData::SetCellLayer(model.arCell[1], u"get(A1)=4"_s, 2);
    CBbAuditRun audit(model, table());
    audit.Run();
    ASSERT_EQ(audit.m_lines.size(), 1);
    EXPECT_EQ(audit.m_lines[0].result, u"正确!"_s);
}

// A report reopened has lost the marks of its failed cells: a calculation of a selected area,
// or a total above the cells it sums, that reads a cell whose fetch formula holds no value
// finds out first what that cell is. A failed cell, or one never calculated, fails the total
// (counted at the end among the failures), never gives the sum of the others; a cell whose
// figure is 0 (held as an empty text) is added as 0.
TEST_F(BbCalcTest, AReportReopenedNeverBuildsAFigureOnACellItCannotCompute)
{
    const struct {
        const char* name;
        QString a2;        // A2's fetch formula; A2 holds no value
        bool selectTotal;  // the selection A7:A8; else the whole report, the total in A1
        QString total;     // the total's value after the run, or its failure
    } cases[] = {
        {"a failed cell, a selected total", u"yjm(9999,1)"_s, true, u"引用了计算失败的单元格A2"_s},
        {"a failed cell, the total above it", u"yjm(9999,1)"_s, false, u"引用了计算失败的单元格A2"_s},
        {"a cell never calculated", u"5"_s, true, u"引用了未计算的单元格A2"_s},
        {"a cell whose figure is 0", u"0"_s, true, u"120.5"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A2 the fetch, A3 and A4 computed before, the total over A2:A4 (no value: it failed).
        const int total = c.selectTotal ? 6 : 0;
        QStringList fetches(8);
        fetches[1] = c.a2;
        fetches[2] = u"100"_s;
        fetches[3] = u"20.5"_s;
        fetches[total] = u"sum(A2:A4)"_s;
        CVkbbData model = Model(1, 8, fetches, 1);
        CVkbbData::SetCellLayer(model.arCell[2], u"100"_s, 3);
        CVkbbData::SetCellLayer(model.arCell[3], u"20.5"_s, 3);
        ASSERT_TRUE(model.failedCells.isEmpty());
        if (c.selectTotal) {
            model.nSelMode = 2;
            model.rectSel = CVkbbRect{0, 6, 0, 7};
        }
        CBbCalcRun run(model, table());
        run.Run();
        QStringList failed;
        for (const CBbCalcFailure& f : run.m_failures)
            failed << f.label + u' ' + f.reason;
        if (c.total.startsWith(u"引用"_s)) {
            EXPECT_EQ(run.m_values[total], QString());
            EXPECT_TRUE(failed.contains(u"A%1 "_s.arg(total + 1) + c.total)) << failed.join(u'|').toStdString();
            EXPECT_FALSE(run.m_computed.contains(total));
            EXPECT_EQ(run.EndText(), u"计算完毕：%1 个单元格已计算，%2 个单元格计算失败。"_s
                                         .arg(run.m_computed.size())
                                         .arg(run.m_failures.size()));
            EXPECT_GE(run.m_failures.size(), 1);
        } else {
            EXPECT_EQ(run.m_values[total], c.total);
            EXPECT_TRUE(failed.isEmpty()) << failed.join(u'|').toStdString();
        }
        // A failed cell is kept as failed for the next run; one that is only uncalculated not.
        EXPECT_EQ(run.m_failedCells.contains(1), c.total.contains(u"计算失败"_s));
    }
}

// A run over cells without a fetch formula says so, and names the cells whose text reads as a
// formula (typed into a text layer, where nothing is computed); one with formulas counts them.
TEST_F(BbCalcTest, ARunWithoutFormulasSaysSoAndNamesTheTextsThatReadAsFormulas)
{
    CVkbbData model = Model(3, 2, {u"项目"_s, u"fd(1122,1:3)"_s, u"sum(B1:B1)"_s, u"2007-01"_s}, 0);
    CVkbbData::SetCellLayer(model.arCell[5], u"#ymd"_s, 3);
    CBbCalcRun run(model, table());
    run.Run();
    EXPECT_TRUE(run.m_computed.isEmpty());
    EXPECT_EQ(run.EndText(), u"计算完毕：计算区域中没有取数公式，没有计算任何单元格。B1、C1、C2共 3 个单元格的正文像公式，"
                             "但不是取数公式；取数公式请在取数公式编辑状态（F4）中输入。"_s);
    CVkbbData::SetCellLayer(model.arCell[4], u"1+1"_s, 1);
    CBbCalcRun withFormula(model, table());
    withFormula.Run();
    EXPECT_EQ(withFormula.EndText(), u"计算完毕：1 个单元格已计算，0 个单元格计算失败。"_s);
}

// The check when a typed cell is left tries the cell as the calculation would: a slip only
// the evaluation can see (a name, a month, a code) is told there, with where it stopped.
TEST_F(BbCalcTest, TheTypedCheckTellsEachSlipAndPassesGoodFormulas)
{
    const struct {
        int layer;
        QString formula;
        QString error;  // "" none
    } cases[] = {
        {1, u"fj(1002,1:3)-"_s, u"第 13 个字符处：运算符号出错！"_s},  // at the operator
        {1, u"fj(1002,1:3)*"_s, u"第 13 个字符处：运算符号出错！"_s},
        {1, u"fjd(1002,1)"_s, u"第 1 个字符处：函数名出错！"_s},  // at the name
        {1, u"yjmc(1002,1)"_s, u"第 1 个字符处：函数名出错！"_s},
        {1, u"fj(1002,13)"_s, u"第 9 个字符处：月份13不在1～12之内！"_s},  // at the month
        {1, u"yjm(1002,99)"_s, u"第 10 个字符处：月份99不在1～12之内！"_s},
        {1, u"fj(1312,1:13)"_s, u"第 11 个字符处：月份13不在1～12之内！"_s},
        {1, u"fj(1002,1:3) /* 注 */ 5"_s, u"第 22 个字符处：符号出错！"_s},  // comments counted
        {1, u"1:fj(1002,1:3) 5"_s, u"第 16 个字符处：符号出错！"_s},       // and the pass prefix
        {1, u"fj (1002,1:3)"_s, QString()},                                // a blank before the bracket
        {1, u"f j(1002,1:3)"_s, u"第 3 个字符处：符号出错！"_s},           // a name split by a blank
        {1, u"fj(99*,1:3)"_s, u"第 1 个字符处：科目“99*”不存在"_s},
        {1, u"6602管理费用"_s, u"第 1 个字符处：数字出错！"_s},
        {2, u"get(A1)=fjd(1002,1)"_s, u"第 9 个字符处：函数名出错！"_s},
        {1, u"fj(1001,1 3)"_s, u"第 11 个字符处：符号出错！"_s},  // a token left over
        {1, u"fj(1001 9,1)"_s, u"第 9 个字符处：符号出错！"_s},
        {1, u"fj(1001 ;1002,1 :3)"_s, QString()},  // blanks between tokens
        {1, u"fj(1002,1:3)"_s, QString()},
        {1, u"yjm(1002,12)-yjc(1002,1)"_s, QString()},
        {1, u"1:fj(1001,1)+get(A1)"_s, QString()},  // a later pass's formula too
        {2, u"get(A1)=fj(1002,1:3)"_s, QString()},
        {1, u"  "_s, QString()},
    };
    // The report itself, stored or in a file, is checked as its sub-tables compute it: the same
    // slips told at the same places, and its month variables read as a sub-table's.
    const CBbTableId parents[] = {CBbTableId::Stored(yearFile(), 5, QString()),
                                  CBbTableId::File(u"/tmp/资产负债表.QRX"_s)};
    for (const CBbTableId& parent : parents)
        for (const auto& c : cases) {
            SCOPED_TRACE((parent.Name() + u' ' + c.formula).toStdString());
            CVkbbData model = Model(2, 2, {u"1"_s}, 1);
            CVkbbData::SetCellLayer(model.arCell[3], c.formula, c.layer);
            EXPECT_EQ(FormulaTrialError(model, table(), 1, 1, c.layer), c.error);
            EXPECT_EQ(FormulaTrialError(model, parent, 1, 1, c.layer), c.error);
        }
    for (const CBbTableId& parent : parents) {
        SCOPED_TRACE(parent.Name().toStdString());
        // A stored report's sub-tables are numbered by month (#y); a sub-table file's name is none.
        const QString month = parent.IsStored() ? u"#y"_s : u"1"_s;
        CVkbbData model = Model(2, 2, {u"1"_s, u"fj(1002,%1)"_s.arg(month), u"fj(1002,%1) 3"_s.arg(month)}, 1);
        EXPECT_EQ(FormulaTrialError(model, parent, 1, 0, 1), QString());
        EXPECT_EQ(FormulaTrialError(model, parent, 0, 1, 1), u"第 %1 个字符处：符号出错！"_s.arg(parent.IsStored() ? 13 : 12));
        // A formula in a cell with the report's text fails in every sub-table.
        CVkbbData::SetCellLayer(model.arCell[1], u"银行存款"_s, 0);
        EXPECT_EQ(FormulaTrialError(model, parent, 1, 0, 1), CBbCalcRun::kParentTextCellText);
    }
}

// A sub-table's cell that shows the parent's text holds no value: a formula there is listed as
// failed (and refused when typed), never computed into a figure that is not kept.
TEST_F(BbCalcTest, AFormulaInACellShowingTheParentsTextIsListed)
{
    CVkbbData model = Model(3, 1, {u"fj(1002,1:3)"_s, u"2+2"_s, u"3"_s}, 1);
    CVkbbData::SetCellLayer(model.arCell[0], u"银行存款"_s, 0);
    CVkbbData::SetCellLayer(model.arCell[2], u","_s, 0);  // a comma alone is no text
    CBbCalcRun run(model, table());
    run.Run();
    ASSERT_EQ(run.m_failures.size(), 1);
    EXPECT_EQ(run.m_failures[0].label, u"A1"_s);
    EXPECT_EQ(run.m_failures[0].reason, u"此单元格显示母表文字，不能设公式"_s);
    EXPECT_EQ(run.m_values, QStringList({QString(), u"4"_s, u"3"_s}));
    EXPECT_EQ(FormulaTrialError(model, table(), 0, 0, 1), u"此单元格显示母表文字，不能设公式"_s);
    EXPECT_EQ(FormulaTrialError(model, table(), 1, 0, 1), QString());
    // The report itself shows its own text there: computed.
    CBbCalcRun parent(model, CBbTableId::Stored(yearFile(), 5, QString()));
    parent.Run();
    EXPECT_TRUE(parent.m_failures.isEmpty());
}

// A rule that does not hold shows what its two sides came to, after its remark.
TEST_F(BbCalcTest, AFailedAuditRuleShowsTheValuesOfBothSides)
{
    const struct {
        QString rule;
        QString remark;
    } cases[] = {
        {u"get(A1)=get(B1) {平衡}"_s, u"平衡；左边：303342.78，右边：233713.79"_s},
        {u"get(A1)-get(B1)>=sum(A1:B1)"_s, u"左边：69628.99，右边：537056.57"_s},
        {u"get(A1)<>get(B1)"_s, {}},                    // not one comparison: no sides
        {u"get(A1)>0 && get(B1)<0"_s, {}},               // two conditions
        {u"get(A1)!=get(B1)"_s, {}},                     // holds
        {u"iif(get(A1)>0,0,1)"_s, {}},                   // the comparison is inside a call
        {u"\"a=b\"=get(C1)"_s, u"左边：a=b，右边：0"_s},  // "=" in a quoted text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.toStdString());
        CVkbbData model = Model(3, 1, {QString(), QString(), c.rule}, 2);
        CVkbbData::SetCellLayer(model.arCell[0], u"303342.78"_s, 3);
        CVkbbData::SetCellLayer(model.arCell[1], u"233713.79"_s, 3);
        CBbAuditRun run(model, table());
        run.Run();
        ASSERT_EQ(run.m_lines.size(), 1);
        EXPECT_EQ(run.m_lines[0].remark, c.remark);
    }
}

// A formula corrected in a later pass to an earlier one is never done: the run still ends.
TEST_F(BbCalcTest, AFormulaCorrectedToAnEarlierPassEndsAfterPass99)
{
    CVkbbData model = Model(2, 1, {u"1"_s, u"1:nosuch()"_s}, 1);
    CBbCalcRun run(model, table());
    run.m_bPauseOnError = true;
    run.Run();
    ASSERT_EQ(run.m_strLabel, u"B1"_s);
    EXPECT_EQ(run.m_nPass, 1);
    run.SetCurrentFormula(u"5"_s);
    run.Run();
    EXPECT_FALSE(run.AreasRemain());
    EXPECT_EQ(run.m_values, QStringList({u"1"_s, QString()}));
}

TEST_F(BbCalcTest, AuditListsEachCellOnceWithItsResult)
{
    CVkbbData model = Model(3, 2, {u"1 {成立}"_s, u"0.5"_s, u"\"文字\""_s, QString(), u"1:0"_s, u"nosuch()"_s}, 2);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto& dlg = static_cast<CBbAuditDlg&>(d);
        auto* list = dlg.GetDlgItemAs<QTreeWidget>(1058);
        auto lines = [&] {
            QStringList out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList texts;
                for (int c = 0; c < 4; ++c)
                    texts << list->topLevelItem(i)->text(c);
                out << texts.join(u'|');
            }
            return out;
        };
        const QStringList expected = {u"A1|成立|正确!|1 {成立}"_s, u"B1||错误!|0.5"_s, u"C1||公式错误：数据类型不匹配！|\"文字\""_s,
                                      u"C2||公式错误：函数名出错！|nosuch()"_s};
        dlg.SendCommand(1063);
        EXPECT_EQ(lines(), expected);
        // What a narrow column elides shows whole when pointed at.
        EXPECT_EQ(list->topLevelItem(0)->toolTip(1), u"成立"_s);
        EXPECT_EQ(list->topLevelItem(3)->toolTip(3), u"nosuch()"_s);
        EXPECT_EQ(list->topLevelItem(2)->toolTip(2), u"公式错误：数据类型不匹配！"_s);
        EXPECT_EQ(dlg.GetDlgItemAs<QPushButton>(1063)->text(), u"&S.确认"_s);
        // A second run replaces the lines.
        dlg.GetRun().m_nArea = 0;
        dlg.GetRun().m_nCol = 0;
        dlg.GetRun().m_nRow = 0;
        dlg.SendCommand(1063);
        EXPECT_EQ(lines(), expected);
        dlg.SendCommand(1063);
    });
    CBbAuditDlg dlg(model, table());
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

} // namespace
