/*
 * Drives the page setup dialog through scripted modal runs and checks its messages, texts,
 * selections and the values it leaves behind. The helpers fill a dialog from a default report and
 * read or change its controls by id. A run registers its steps with a VkModalScript first, because
 * DoModal returns only after those steps have worked on the open dialog. The first four tests use
 * the dialog alone and read its public members afterwards. The last one goes through the view's
 * command and checks what reaches the document.
 */
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbPageSetupDlg.h"
#include "reportedit/VkbbView.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// A dialog over a report of 6 columns and 10 rows with the default print settings.
void FillSixByTen(CVkbbPageSetupDlg& dlg)
{
    // The expected values in the tests rest on these defaults: paper 210 by 297 mm, margins of 20
    // left, 25 top, 20 right and 20 bottom, two fixed rows at the top, and one fixed column at the
    // left. A changed default in CVkbbData shows up here as failing numbers.
    CVkbbData d;
    // The size is set before anything is copied, so that the counts and the height and width
    // arrays describe the same 6 by 10 grid.
    d.SetGridSize(6, 10);
    dlg.m_nRows = d.nRowNum;
    dlg.m_nCols = d.nColNum;
    dlg.m_arRowHeight = d.arRowHeight;
    dlg.m_arColWidth = d.arColWidth;
    dlg.m_rectBound = d.rectBound;
    dlg.m_rectStatic = d.rectStatic;
    dlg.m_nPaperWidth = d.sizePaper.first;
    dlg.m_nPaperLength = d.sizePaper.second;
    dlg.m_nScale = d.nLpFact;
}

// Reads an edit or a label by the same call: an id that is not a QLineEdit is taken as a QLabel,
// so the id must belong to one of the two.
QString Text(CVkDlg& dlg, int id)
{
    if (auto* edit = dlg.GetDlgItemAs<QLineEdit>(id))
        return edit->text();
    return dlg.GetDlgItemAs<QLabel>(id)->text();
}

// Replaces the text from code, which in Qt emits no editingFinished. A test that wants the
// handling of a left edit calls OnEditLeft itself.
void SetText(CVkDlg& dlg, int id, const QString& text)
{
    dlg.GetDlgItemAs<QLineEdit>(id)->setText(text);
}

// Makes the given entries the whole selection; clearing first keeps breaks loaded from the report
// from mixing in. Rows count from 0, so {3, 4} means report rows 4 and 5, or columns D and E.
void Select(CVkDlg& dlg, int listId, std::initializer_list<int> rows)
{
    auto* list = dlg.GetDlgItemAs<QListWidget>(listId);
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

using VkbbPageSetupDlgTest = ReportEditTest;

// OK's checks in their order: the first that fails shows its message and takes the focus to
// its control, and the dialog stays; the accepted settings next to them pass.
TEST_F(VkbbPageSetupDlgTest, OkChecksEachSettingInOrder)
{
    // Each case changes as little as it can from the defaults, so that the earlier checks still
    // pass. Width 39.9 is just under the 20 + 20 mm of side margins, length 40 is under 25 + 20,
    // 11 fixed rows exceed the 10 rows, and 7 fixed columns exceed the 6 columns.
    const struct {
        const char* name;
        std::function<void(CVkDlg&)> change;
        QString message;  // "" accepted
        // Control expected to hold the focus after a refusal; 0 in the accepted cases, where it is
        // not read.
        int focus;
    } cases[] = {
        {"paper width", [](CVkDlg& d) { SetText(d, 1005, u"0"_s); }, u"纸张宽度不合理！"_s, 1005},
        {"paper length", [](CVkDlg& d) { SetText(d, 1007, u"-1"_s); }, u"纸张长度不合理！"_s, 1007},
        {"top margin", [](CVkDlg& d) { SetText(d, 1008, u"-1"_s); }, u"页面上边距不合理！"_s, 1008},
        {"bottom margin", [](CVkDlg& d) { SetText(d, 1009, u"-0.5"_s); }, u"页面下边距不合理！"_s, 1009},
        {"left margin", [](CVkDlg& d) { SetText(d, 1010, u"-1"_s); }, u"页面左边距不合理！"_s, 1010},
        {"right margin", [](CVkDlg& d) { SetText(d, 1011, u"-1"_s); }, u"页面右边距不合理！"_s, 1011},
        {"width against margins", [](CVkDlg& d) { SetText(d, 1005, u"39.9"_s); },
         u"纸张宽、页面左边距、右边距三个数字互相矛盾！"_s, 1005},
        {"length against margins", [](CVkDlg& d) { SetText(d, 1007, u"40"_s); },
         u"纸张长、页面上边距、下边距三个数字互相矛盾！"_s, 1007},
        {"top fixed rows", [](CVkDlg& d) { SetText(d, 1017, u"11"_s); }, u"上边固定行数不合理！"_s, 1017},
        {"bottom fixed rows", [](CVkDlg& d) { SetText(d, 1018, u"-1"_s); }, u"下边固定行数不合理！"_s, 1018},
        {"fixed rows together",
         [](CVkDlg& d) {
             // Each number alone fits into 10 rows, so only the check of the sum, 6 + 5 = 11, can
             // refuse them.
             SetText(d, 1017, u"6"_s);
             SetText(d, 1018, u"5"_s);
         },
         u"上边固定行数、下边固定行数、总行数三个数字互相矛盾！"_s, 1017},
        {"left fixed columns", [](CVkDlg& d) { SetText(d, 1019, u"7"_s); }, u"左边固定栏数不合理！"_s, 1019},
        {"right fixed columns", [](CVkDlg& d) { SetText(d, 1020, u"-1"_s); }, u"右边固定栏数不合理！"_s, 1020},
        {"fixed columns together",
         [](CVkDlg& d) {
             // The same for columns: 4 and 3 are each within 6, but together make 7.
             SetText(d, 1019, u"4"_s);
             SetText(d, 1020, u"3"_s);
         },
         u"左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！"_s, 1019},
        {"rows 4 and 5", [](CVkDlg& d) { Select(d, 1032, {3, 4}); }, u"行分页线不能连续！"_s, 1032},
        {"columns C and D", [](CVkDlg& d) { Select(d, 1033, {2, 3}); }, u"栏分页线不能连续！"_s, 1033},
        {"row 2 is fixed at the top", [](CVkDlg& d) { Select(d, 1032, {1}); }, u"上边固定参照行不能选为行分页线！"_s, 1032},
        {"row 10 is fixed at the bottom", [](CVkDlg& d) { Select(d, 1032, {9}); },
         u"下边固定参照行不能选为行分页线！"_s, 1032},
        {"column A is fixed at the left", [](CVkDlg& d) { Select(d, 1033, {0}); },
         u"左边固定参照栏不能选为栏分页线！"_s, 1033},
        {"column F is fixed at the right", [](CVkDlg& d) { Select(d, 1033, {5}); },
         u"右边固定参照栏不能选为栏分页线！"_s, 1033},
        {"row 3 below two fixed rows", [](CVkDlg& d) { Select(d, 1032, {2}); }, QString(), 0},
        {"rows 4 and 6, columns B and D", [](CVkDlg& d) {
             // One entry lies between the two breaks in each list, which is enough for them not to
             // count as consecutive.
             Select(d, 1032, {3, 5});
             Select(d, 1033, {1, 3});
         },
         QString(), 0},
        {"100 mm margins on 210 mm paper", [](CVkDlg& d) {
             // The margins add up to 200 mm and leave 10 mm of the paper, so a large margin is
             // accepted as long as the sum fits. The two spellings show that decimals are
             // optional.
             SetText(d, 1010, u"100"_s);
             SetText(d, 1011, u"100.00"_s);
         },
         QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so no changed text or selection carries over to the next
        // one.
        CVkbbPageSetupDlg dlg;
        FillSixByTen(dlg);
        PromptScript prompts;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            c.change(d);
            d.SendCommand(IDOK);
            if (!c.message.isEmpty()) {
                // focusWidget gives the dialog's own focus child, so the check does not depend on
                // the window being active.
                EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.focus));
            }
        });
        // After a refusal the dialog is still open when the step ends, and the run then comes back
        // as IDCANCEL instead of IDOK.
        EXPECT_EQ(dlg.DoModal(), c.message.isEmpty() ? IDOK : IDCANCEL);
        // Comparing the whole list also proves that checking stops at the first failure, since a
        // second message would make it longer.
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        if (c.message.isEmpty())
            EXPECT_EQ(prompts.shown().size(), 0u);
        else
            EXPECT_EQ(prompts.shown().at(0).caption, u"Zelquin软件"_s);
    }
}

// The unit switch shows the same sizes in centimetres and back; what is read in either unit is
// the same tenths of a millimetre; the scale halves the table part of both result texts.
TEST_F(VkbbPageSetupDlgTest, UnitsScaleAndResultTexts)
{
    CVkbbPageSetupDlg dlg;
    FillSixByTen(dlg);
    dlg.m_nScale = 0;  // as a damaged file may hold
    VkModalScript script;
    script.then([](CVkDlg& d) {
        auto& p = static_cast<CVkbbPageSetupDlg&>(d);
        auto* scale = d.GetDlgItemAs<QComboBox>(1190);
        // Entries run from 10 to 400 in steps of 5, so entry i stands for 10 + 5 * i percent: 78
        // gives 400, 18 gives 100 and 8 gives 50. The stored scale of 0 lies below the range and
        // shows as the lowest entry.
        EXPECT_EQ(scale->count(), 79);
        EXPECT_EQ(scale->currentText(), u" 10％"_s);
        EXPECT_EQ(scale->itemText(78), u"400％"_s);
        scale->setCurrentIndex(18);  // 100
        // setCurrentIndex from code does not emit activated, which Qt keeps for a user's choice,
        // so the handler is called directly.
        p.OnScaleChosen();
        // The table is 12.0 cm wide and the side margins add 4.0, giving 16.0. At 50 percent only
        // the table shrinks: 6.0 + 4.0 = 10.0. For the length, 8.0 + 4.5 = 12.5 becomes 4.0 + 4.5
        // = 8.5.
        EXPECT_EQ(Text(d, 1048), u"表宽+左右边距=16.0(厘米)"_s);
        EXPECT_EQ(Text(d, 1049), u"表长+上下边距=12.5(厘米)"_s);
        scale->setCurrentIndex(8);  // 50
        p.OnScaleChosen();
        EXPECT_EQ(Text(d, 1048), u"表宽+左右边距=10.0(厘米)"_s);
        EXPECT_EQ(Text(d, 1049), u"表长+上下边距=8.5(厘米)"_s);

        SetText(d, 1010, u"23.50"_s);
        // Order of the texts compared below: paper width, paper length, then left, top, right and
        // bottom margin, as in m_rectBound.
        const int ids[] = {1005, 1007, 1010, 1008, 1011, 1009};
        QStringList millimetres;
        for (int id : ids)
            millimetres << Text(d, id);
        EXPECT_EQ(millimetres, QStringList({u"210.00"_s, u"297.00"_s, u"23.50"_s, u"25.00"_s, u"20.00"_s, u"20.00"_s}));
        p.OnUnit(1035);
        p.OnUnit(1035);  // the unit already shown changes nothing
        EXPECT_TRUE(p.IsCentimetres());
        QStringList centimetres;
        for (int id : ids)
            centimetres << Text(d, id);
        EXPECT_EQ(centimetres, QStringList({u"21.00"_s, u"29.70"_s, u"2.35"_s, u"2.50"_s, u"2.00"_s, u"2.00"_s}));
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The dialog is closed while showing centimetres, so 2.35 has to be read as 235 tenths of a
    // millimetre, the same as 23.50 in the other unit.
    EXPECT_EQ(dlg.m_rectBound, (CVkbbRect{235, 250, 200, 200}));
    EXPECT_EQ(std::pair(dlg.m_nPaperWidth, dlg.m_nPaperLength), std::pair(2100, 2970));
    EXPECT_EQ(dlg.m_nScale, 50);

    // And back to millimetres.
    CVkbbPageSetupDlg again;
    FillSixByTen(again);
    VkModalScript back;
    back.then([](CVkDlg& d) {
        auto& p = static_cast<CVkbbPageSetupDlg&>(d);
        p.OnUnit(1035);
        p.OnUnit(1036);
        EXPECT_EQ(Text(d, 1007), u"297.00"_s);
        d.SendCommand(IDCANCEL);
    });
    again.DoModal();
}

// Spins: a negative delta is up; refusals beep and change nothing.
TEST_F(VkbbPageSetupDlgTest, SpinsStepWithinTheirLimits)
{
    // Lengths step by 0.10 mm and fixed counts by 1. A refused step has to leave the text exactly
    // as it was, hence "191" and "9999" without added decimals.
    const struct {
        const char* name;
        std::function<void(CVkbbPageSetupDlg&)> setup;
        int spin, delta, edit;
        bool done;
        QString text;
    } cases[] = {
        {"top margin up", {}, 1012, -1, 1008, true, u"25.10"_s},
        {"top margin down", {}, 1012, 1, 1008, true, u"24.90"_s},
        {"top margin down at 0", [](CVkbbPageSetupDlg& p) { SetText(p, 1008, u"0.00"_s); }, 1012, 1, 1008, false,
         u"0.00"_s},
        {"left margin up while the width does not fit",
         [](CVkbbPageSetupDlg& p) {
             // 191 on the left and the default 20 on the right make 211, more than the 210 mm of
             // paper.
             SetText(p, 1010, u"191"_s);
             p.OnEditLeft(1010);
         },
         1014, -1, 1010, false, u"191"_s},
        {"paper width down while the width does not fit",
         [](CVkbbPageSetupDlg& p) {
             // Again 211 mm of margins against 210, this time with the paper width being stepped.
             SetText(p, 1011, u"191"_s);
             p.OnEditLeft(1011);
         },
         1006, 1, 1005, false, u"210.00"_s},
        {"paper length up", {}, 1016, -1, 1007, true, u"297.10"_s},
        {"paper length up at 9999", [](CVkbbPageSetupDlg& p) { SetText(p, 1007, u"9999"_s); }, 1016, -1, 1007,
         false, u"9999"_s},
        {"top fixed up", {}, 1021, -1, 1017, true, u"3"_s},
        {"top fixed up at rows less bottom", [](CVkbbPageSetupDlg& p) { SetText(p, 1017, u"9"_s); }, 1021, -1, 1017,
         false, u"9"_s},
        {"right fixed up at columns less left", [](CVkbbPageSetupDlg& p) { SetText(p, 1020, u"5"_s); }, 1024, -1,
         1020, false, u"5"_s},
        {"left fixed down", {}, 1023, 1, 1019, true, u"0"_s},
        {"left fixed down at 0", [](CVkbbPageSetupDlg& p) { SetText(p, 1019, u"0"_s); }, 1023, 1, 1019, false,
         u"0"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbPageSetupDlg dlg;
        FillSixByTen(dlg);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto& p = static_cast<CVkbbPageSetupDlg&>(d);
            // Cases that start from the defaults have an empty function, and calling one would
            // throw.
            if (c.setup)
                c.setup(p);
            EXPECT_EQ(p.OnSpin(c.spin, c.delta), c.done);
            EXPECT_EQ(Text(d, c.edit), c.text);
            d.SendCommand(IDCANCEL);
        });
        dlg.DoModal();
    }
}

// Ctrl with an arrow toggles the caret entry of the list that had the focus last; the order
// radios choose the picture.
TEST_F(VkbbPageSetupDlgTest, CtrlArrowsToggleTheCaretEntryOfTheLastList)
{
    CVkbbPageSetupDlg dlg;
    FillSixByTen(dlg);
    // Breaks are stored as list positions counted from 0, so 4 preselects the fifth row.
    dlg.m_arRowBreak = {4};
    VkModalScript script;
    script.then([](CVkDlg& d) {
        auto& p = static_cast<CVkbbPageSetupDlg&>(d);
        auto* rows = d.GetDlgItemAs<QListWidget>(1032);
        auto* columns = d.GetDlgItemAs<QListWidget>(1033);
        EXPECT_TRUE(rows->item(4)->isSelected());
        const auto focus = [](QWidget* w) {
            // The events are sent by hand and handled before sendEvent returns, so the last list
            // is already known when the key arrives.
            QFocusEvent in(QEvent::FocusIn);
            QApplication::sendEvent(w, &in);
        };
        const auto ctrl = [](QWidget* w, int key) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QApplication::sendEvent(w, &press);
        };
        focus(rows);
        // NoUpdate moves the caret without touching the selection; otherwise the entry could be
        // selected before the key toggles it.
        rows->setCurrentRow(6, QItemSelectionModel::NoUpdate);
        ctrl(rows, Qt::Key_Down);
        EXPECT_TRUE(rows->item(6)->isSelected());
        focus(columns);
        columns->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        ctrl(columns, Qt::Key_Up);
        EXPECT_EQ(p.GetLastList(), 1033);
        EXPECT_TRUE(columns->item(2)->isSelected());
        // A second arrow clears the same entry, which shows that Ctrl with an arrow leaves the
        // caret in place. Row entry 6 stays selected because only the last list is affected.
        ctrl(columns, Qt::Key_Left);
        EXPECT_FALSE(columns->item(2)->isSelected());
        EXPECT_TRUE(rows->item(6)->isSelected());

        EXPECT_EQ(p.GetOrderPicture(), 410);
        d.GetDlgItemAs<QRadioButton>(1026)->click();
        EXPECT_EQ(p.GetOrderPicture(), 409);
        d.GetDlgItemAs<QRadioButton>(1038)->click();
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The loaded break and the one added by key come back together in ascending order.
    EXPECT_EQ(dlg.m_arRowBreak, QList<std::int32_t>({4, 6}));
    EXPECT_TRUE(dlg.m_bColFirst);
    EXPECT_TRUE(dlg.m_bLandscape);
}

// The page setup command fills the dialog from the report and takes its choice back: order and
// landscape into the print flags both ways, the change counted without an undo entry.
TEST_F(VkbbPageSetupDlgTest, ThePageSetupCommandStoresTheChoice)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(6, 10);
    // Above the highest entry, so the dialog opens at 400%. The first OK stores 400, and the later
    // steps start from that.
    doc.bbData.nLpFact = 1000;
    CVkbbView view(&doc);
    const struct {
        int order;  // radio
        int direction;
        // Expected print flags: 1 for order radio 1026, 2 for landscape radio 1038, so both
        // together give 3. Going from 3 to 0 in the second step shows that both bits are also
        // cleared.
        int flags;
    } steps[] = {{1026, 1038, 3}, {1025, 1037, 0}, {1025, 1038, 2}};
    int count = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.flags);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1190)->currentText(), u"400％"_s);
            EXPECT_EQ(Text(d, 1005), u"210.00"_s);
            d.GetDlgItemAs<QRadioButton>(s.order)->click();
            d.GetDlgItemAs<QRadioButton>(s.direction)->click();
            SetText(d, 1010, u"15"_s);
            Select(d, 1033, {2});
            d.SendCommand(IDOK);
        });
        // The command runs the dialog to its end, so the document can be checked right after it.
        view.OnCmdMsg(57605, nullptr);
        EXPECT_EQ(doc.bbData.bIsRowFirst, s.flags);
        // The stored paper size stays upright even for landscape; only GetPageSize swaps the two
        // sides.
        EXPECT_EQ(doc.bbData.sizePaper, CVkbbPair(2100, 2970));
        EXPECT_EQ(doc.GetPageSize(), (s.flags & 2) ? CVkbbPair(2970, 2100) : CVkbbPair(2100, 2970));
        EXPECT_EQ(doc.bbData.rectBound.left, 150);
        EXPECT_EQ(doc.bbData.arColBreak, QList<std::int32_t>({2}));
        EXPECT_EQ(doc.bbData.nLpFact, 400);
        // Every accepted dialog counts once, even in the later steps, where margin and break
        // already have the chosen values.
        EXPECT_EQ(doc.nChange[8], ++count);
    }
    EXPECT_TRUE(doc.undoLog.isEmpty());
    VkModalScript cancel;
    // A cancelled dialog must not raise the counter.
    cancel.cancel();
    view.OnCmdMsg(57605, nullptr);
    EXPECT_EQ(doc.nChange[8], count);
}

} // namespace
