// Dialog 960, the conditions of the project and unit detail table, run as the table runs it.
#include "split/SplitStoreFixture.h"

#include "platform/Prompt.h"
#include "split/CkDwListDlg.h"
#include "split/CkKmListDlg.h"
#include "split/CkModeDlg.h"
#include "split/CkRptDlg.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives the conditions dialog through its controls and checks what the screen shows as well as
// what the members hold after OK. A case may first set members, as stored conditions would, and
// then act on the open dialog; the loop at the end sends IDOK and compares. Row elements are 0
// first project, 1 second project, 2 unit, 3 subject and -1 none; in the row and category combos
// the item index is one higher, because item 0 is the empty choice. Refused cases are judged by
// their message and the focused control, accepted ones by the members.
class CkRptDlgTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        db.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,1,'产品','0')"_s, dbFailOnError);
    }
};

// The operator's gestures, through the controls.
void Choose(CCkRptDlg& dlg, int id, int index)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    combo->setCurrentIndex(index);
    // Qt emits activated only when the user picks an item, not on setCurrentIndex, so it is sent
    // by hand to reach handlers that listen for it.
    emit combo->activated(index);
}

void Click(CCkRptDlg& dlg, int id)
{
    dlg.GetDlgItemAs<QAbstractButton>(id)->click();
}

QString Ticks(const CCkRptDlg& dlg)
{
    QString out;
    // This order fixes the meaning of the six digits: 111010 is the first three boxes and own
    // records ticked.
    for (int id : {CCkRptDlg::IDC_SUPPRESS1, CCkRptDlg::IDC_SUPPRESS2, CCkRptDlg::IDC_SUPPRESS_UNIT,
                   CCkRptDlg::IDC_SUPPRESS_SUBJECT, CCkRptDlg::IDC_OWN, CCkRptDlg::IDC_REPORTED})
        out += dlg.GetDlgItemAs<QCheckBox>(id)->isChecked() ? u'1' : u'0';
    return out;
}

// "code:open" of a project's code edit and its "…".
QString Project(const CCkRptDlg& dlg, int i)
{
    const int edit = i == 0 ? CCkRptDlg::IDC_PROJECT1 : CCkRptDlg::IDC_PROJECT2;
    const int pick = i == 0 ? CCkRptDlg::IDC_PROJECT1_PICK : CCkRptDlg::IDC_PROJECT2_PICK;
    return dlg.GetDlgItemAs<QLineEdit>(edit)->text() + u':' + (dlg.GetDlgItem(edit)->isEnabled() ? u'1' : u'0') +
           (dlg.GetDlgItem(pick)->isEnabled() ? u'1' : u'0');
}

// The ids of the lower part that are enabled, and whether it is shown.
QString LowerPart(const CCkRptDlg& dlg)
{
    QStringList on;
    // Walks the ids as one consecutive range, so a control added inside it appears in the expected
    // texts. The second category and the 更多 button have ids in the range but are not part of what
    // is listed.
    for (int id = CCkRptDlg::IDC_ROW1; id <= CCkRptDlg::IDC_SUPPRESS_SUBJECT; ++id)
        if (id != CCkRptDlg::IDC_CATEGORY2 && id != CCkRptDlg::IDC_MORE && dlg.GetDlgItem(id)->isEnabled())
            on << QString::number(id);
    // One control stands for the whole lower part. isVisibleTo asks whether it is hidden within
    // the dialog, whether or not the dialog itself is on the screen.
    const bool shown = dlg.GetDlgItem(CCkRptDlg::IDC_MONEY_UNIT)->isVisibleTo(&dlg);
    return (shown ? u"shown "_s : u"hidden "_s) + on.join(u' ');
}

TEST_F(CkRptDlgTest, Conditions)
{
    using Dlg = CCkRptDlg;
    // Each member has a default, so a case names only what matters to it. With a message set, the
    // loop stops after the message and focus checks, and rows, categories, levels, ticks and texts
    // are not looked at.
    const struct Case {
        const char* name = "";
        std::function<void(Dlg&)> preset{};
        std::function<void(Dlg&, QStringList&)> act{};
        QStringList seen{};
        const char16_t* message = u"";  // empty: accepted
        int focus = 0;            // the refused control
        std::array<int, 3> rows{};
        std::array<int, 2> categories{};
        std::array<int, 2> levels{};
        const char16_t* ticks = u"";  // the four "消空行", then own records and reported data
        const char* texts = "|||";    // subject, first project, second project, unit
        std::vector<VkModalScript::Handler> pickers{};
    } cases[] = {
        {.name = "opens collapsed; 更多 opens the row controls of the chosen elements",
         .preset = [](Dlg& d) { d.sMonth = u"05"_s; },
         .act =
             [](Dlg& d, QStringList& seen) {
                 const int collapsed = d.height();
                 seen << LowerPart(d);
                 Click(d, Dlg::IDC_MORE);
                 seen << LowerPart(d) << (d.height() > collapsed ? u"taller"_s : u"not taller"_s);
                 Click(d, Dlg::IDC_MORE);
                 seen << LowerPart(d);
                 // The down arrow opens the list and leaves the choice alone.
                 auto* month = d.GetDlgItemAs<QComboBox>(Dlg::IDC_MONTH);
                 QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                 QApplication::sendEvent(month, &down);
                 seen << month->currentText() + (month->view()->isVisible() ? u" open"_s : u" closed"_s);
                 month->hidePopup();
             },
         .seen = {u"hidden "_s, u"shown 1042 1043 1044 1045 1046 1047 1048 1049 1050 1052 1053"_s, u"taller"_s,
                  u"hidden "_s, u"05月 open"_s},
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"111010"},
        {.name = "the empty category closes the code; another category empties it",
         .preset =
             [](Dlg& d) {
                 d.sProject[0] = u"01"_s;
                 d.nProjectNo[1] = -1;
                 d.sProject[1] = u"01"_s;
             },
         .act =
             [](Dlg& d, QStringList& seen) {
                 seen << Project(d, 0) << Project(d, 1);
                 Choose(d, Dlg::IDC_CATEGORY1, 0);
                 seen << Project(d, 0);
                 // The second code is closed and empty at this point. Text is put in from code so
                 // that the change to another category has something to empty.
                 d.GetDlgItemAs<QLineEdit>(Dlg::IDC_PROJECT2)->setText(u"9"_s);
                 Choose(d, Dlg::IDC_CATEGORY2, 3);
                 seen << Project(d, 1);
             },
         .seen = {u"01:11"_s, u":00"_s, u":00"_s, u":11"_s},
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {-1, 2},
         .levels = {0, 0},
         .ticks = u"111010"},
        {.name = "the last ticked 消空行 is ticked again",
         .preset = [](Dlg& d) { std::ranges::copy(std::array{1, 0, 0, 0}, d.bSuppress); },
         .act =
             [](Dlg& d, QStringList& seen) {
                 // The boxes can be clicked only once the lower part is open. Unticking the only
                 // ticked box brings it back, giving 100010; with the second box ticked first, the
                 // first may go, giving 010010. Own records comes back in the same way while
                 // reported data is clear.
                 Click(d, Dlg::IDC_MORE);
                 Click(d, Dlg::IDC_SUPPRESS1);
                 seen << Ticks(d);
                 Click(d, Dlg::IDC_SUPPRESS2);
                 Click(d, Dlg::IDC_SUPPRESS1);
                 seen << Ticks(d);
                 Click(d, Dlg::IDC_OWN);
                 seen << Ticks(d);
             },
         .seen = {u"100010"_s, u"010010"_s, u"010010"_s},
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"010010"},
        {.name = "all 消空行 and both scopes clear: the unit's box and own records are ticked",
         .preset =
             [](Dlg& d) {
                 std::ranges::fill(d.bSuppress, 0);
                 d.bOwnRecords = 0;
             },
         .act = [](Dlg& d, QStringList& seen) {
             // Called directly, since no box is clicked in this case. It ticks the unit's box
             // alone, hence 001000; own records is still clear here and is ticked by the time OK
             // has been accepted, hence 001010 in the members.
             d.OnSuppressClicked();
             seen << Ticks(d);
         },
         .seen = {u"001000"_s},
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"001010"},
        {.name = "(empty, 单位, empty) is the unit alone",
         .act =
             [](Dlg& d, QStringList&) {
                 Click(d, Dlg::IDC_MORE);
                 // The gaps are closed up on OK: choices 0, 3, 0 become unit, none, none, so the
                 // unit ends up as the first element.
                 Choose(d, Dlg::IDC_ROW1, 0);
                 Choose(d, Dlg::IDC_ROW2, 3);
                 Choose(d, Dlg::IDC_ROW3, 0);
             },
         .message = u"",
         .rows = {2, -1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"111010"},
        {.name = "(会计科目, empty, 第1项目) is subject then first project; the second needs no level",
         .preset = [](Dlg& d) { d.nLevel[1] = -1; },
         .act =
             [](Dlg& d, QStringList& seen) {
                 // Items 4, 0, 1 become 3, 0, -1 once the gap is closed. Compared with the first
                 // case, 1045 and 1046 are no longer enabled and 1056 is, as the subject has taken
                 // the second project's place. The missing second level does not matter, because
                 // no row uses that project.
                 Click(d, Dlg::IDC_MORE);
                 Choose(d, Dlg::IDC_ROW1, 4);
                 Choose(d, Dlg::IDC_ROW2, 0);
                 Choose(d, Dlg::IDC_ROW3, 1);
                 seen << LowerPart(d);
             },
         .seen = {u"shown 1042 1043 1044 1047 1048 1049 1050 1052 1053 1056"_s},
         .message = u"",
         .rows = {3, 0, -1},
         .categories = {0, 1},
         .levels = {0, -1},
         .ticks = u"111010"},
        {.name = "单位 × 会计科目 × 单位 is refused",
         .act =
             [](Dlg& d, QStringList&) {
                 // The two units are not neighbours, so the check must compare the first choice
                 // with the third as well.
                 Click(d, Dlg::IDC_MORE);
                 Choose(d, Dlg::IDC_ROW1, 3);
                 Choose(d, Dlg::IDC_ROW2, 4);
                 Choose(d, Dlg::IDC_ROW3, 3);
             },
         .message = u"行输出要素重复使用!",
         .focus = Dlg::IDC_ROW1},
        {.name = "no row element",
         .preset = [](Dlg& d) { std::ranges::fill(d.nRowElement, -1); },
         .message = u"未选择行输出要素!",
         .focus = Dlg::IDC_ROW1},
        {.name = "a used project without a level is refused, collapsed or not",
         .preset =
             [](Dlg& d) {
                 // Element 1 is the second project, so its level is now required, unlike in the
                 // case above where the same missing level was accepted.
                 d.nRowElement[0] = 1;
                 d.nRowElement[1] = -1;
                 d.nLevel[1] = -1;
             },
         .message = u"第2项目未选择输出级次!",
         .focus = Dlg::IDC_LEVEL2},
        {.name = "the month is checked before the money unit",
         .preset =
             [](Dlg& d) {
                 // Both values are invalid, and a single message about the month shows that
                 // checking stops at the first refusal.
                 d.sMonth = u"13"_s;
                 d.nMoneyUnit = 7;
             },
         .message = u"未选择报告期!",
         .focus = Dlg::IDC_MONTH},
        {.name = "no money unit",
         .preset = [](Dlg& d) { d.nMoneyUnit = -1; },
         .message = u"未选择金额单位!",
         .focus = Dlg::IDC_MONEY_UNIT},
        {.name = "stored choices past the items show none",
         .preset =
             [](Dlg& d) {
                 // Values without an item are shown as no choice. Row element 7 drops out and the
                 // unit moves up to first place, category 12 becomes -1, which empties and closes
                 // its code, and level 9 becomes -1 while 5 is still valid. The missing first
                 // level is accepted because the rows use the unit only.
                 std::ranges::copy(std::array{7, 2, -1}, d.nRowElement);
                 std::ranges::copy(std::array{12, 1}, d.nProjectNo);
                 std::ranges::copy(std::array{9, 5}, d.nLevel);
                 d.sProject[0] = u"01"_s;
             },
         .act = [](Dlg& d, QStringList& seen) { seen << Project(d, 0); },
         .seen = {u":00"_s},
         .message = u"",
         .rows = {2, -1, -1},
         .categories = {-1, 1},
         .levels = {-1, 5},
         .ticks = u"111010"},
        {.name = "the code edits take only what a code or a pattern holds",
         .act =
             [](Dlg& d, QStringList&) {
                 // Each good text is followed by a bad one, which must leave the good one
                 // standing. The project code holds 15 characters and refuses a 16th. The unit is
                 // tried twice because its bad texts fail for different reasons: a character that
                 // is not allowed, and a fifth character.
                 const struct {
                     int id;
                     const char* good;
                     const char* bad;
                 } typed[] = {{Dlg::IDC_SUBJECT, "1801-01", "1801a"},
                              {Dlg::IDC_PROJECT1, "0?*", "0%"},
                              {Dlg::IDC_PROJECT2, "123456789012345", "1234567890123456"},
                              {Dlg::IDC_UNIT, "00*1", "00_1"},
                              {Dlg::IDC_UNIT, "00*1", "00011"}};
                 for (const auto& t : typed) {
                     auto* edit = d.GetDlgItemAs<QLineEdit>(t.id);
                     edit->setText(QString::fromLatin1(t.good));
                     edit->setText(QString::fromLatin1(t.bad));
                 }
             },
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"111010",
         .texts = "1801-01|0?*|123456789012345|00*1"},
        {.name = "the three pickers",
         .act =
             [](Dlg& d, QStringList&) {
                 Choose(d, Dlg::IDC_CATEGORY2, 2);
                 // The unit's picker is opened twice: the first time it returns 0003, the second
                 // time it is cancelled, and the code must stay 0003. The order of the ids must
                 // match that of the pickers below, whose casts depend on it.
                 for (int id : {Dlg::IDC_SUBJECT_PICK, Dlg::IDC_PROJECT2_PICK, Dlg::IDC_UNIT_PICK, Dlg::IDC_UNIT_PICK})
                     Click(d, id);
             },
         .message = u"",
         .rows = {0, 1, -1},
         .categories = {0, 1},
         .levels = {0, 0},
         .ticks = u"111010",
         .texts = "1802||01|0003",
         .pickers = {[](CVkDlg& picker) {
                         auto* list = picker.GetDlgItemAs<CCkModeListCtrl>(CCkModeListDlg::IDC_LIST);
                         list->ClearSelection();
                         list->SelectItemByText(u"1802"_s);
                         picker.SendCommand(IDOK);
                     },
                     [](CVkDlg& picker) {
                         auto& list = static_cast<CCkKmListDlg&>(picker);
                         // Item 2 of the category combo stands for category 1, and the picker must
                         // get the category, not the item index.
                         EXPECT_EQ(list.GetCategory(), 1);
                         // A project with children may be picked.
                         list.GetCodeList().ClearSelection();
                         list.GetCodeList().SelectItemByText(u"01"_s);
                         picker.SendCommand(IDOK);
                     },
                     [](CVkDlg& picker) {
                         static_cast<CCkDwListDlg&>(picker).GetList()->SelectCodes({u"0003"_s});
                         picker.SendCommand(IDOK);
                     },
                     [](CVkDlg& picker) { picker.SendCommand(IDCANCEL); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCkRptDlg dialog(db());
        if (c.preset)
            c.preset(dialog);
        QStringList seen;
        QString focus;
        VkModalScript modal;
        // The handler runs inside DoModal, when the controls exist and have been filled from the
        // members, so presets have to come before it and gestures within it. It must be queued
        // ahead of the pickers, which open while it is still running.
        modal.then([&](CVkDlg& d) {
            auto& dlg = static_cast<CCkRptDlg&>(d);
            if (c.act)
                c.act(dlg, seen);
            dlg.SendCommand(IDOK);
            // After a refusal the result is still 0 and the dialog is still open, so the focus has
            // to be read here, before DoModal returns.
            if (dlg.GetResult() == 0 && dlg.focusWidget())
                focus = dlg.focusWidget()->objectName();
        });
        for (const auto& picker : c.pickers)
            modal.then(picker);
        PromptScript prompts;
        const int result = dialog.DoModal();
        // A picker left in the queue would mean that its button opened nothing.
        EXPECT_EQ(modal.pending(), 0);
        EXPECT_EQ(seen.join(u" / ").toStdString(), c.seen.join(u" / ").toStdString());
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(prompts.messages().join(u'/').toStdString(), message.toStdString());
        if (!message.isEmpty()) {
            EXPECT_EQ(result, IDCANCEL);
            // A control's object name is its id written as text, which lets the focus be compared
            // with the expected id.
            EXPECT_EQ(focus.toStdString(), std::to_string(c.focus));
            continue;
        }
        ASSERT_EQ(result, IDOK);
        EXPECT_EQ(std::to_array(dialog.nRowElement), c.rows);
        EXPECT_EQ(std::to_array(dialog.nProjectNo), c.categories);
        EXPECT_EQ(std::to_array(dialog.nLevel), c.levels);
        QString ticks;
        for (int v : dialog.bSuppress)
            ticks += QString::number(v);
        ticks += QString::number(dialog.bOwnRecords) + QString::number(dialog.bReportedData);
        EXPECT_EQ(ticks.toStdString(), QString::fromUtf16(c.ticks).toStdString());
        const QStringList texts{dialog.sSubject, dialog.sProject[0], dialog.sProject[1], dialog.sUnit};
        EXPECT_EQ(texts.join(u'|').toStdString(), c.texts);
    }
}

} // namespace
