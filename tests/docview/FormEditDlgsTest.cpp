/*
 * Drives the dialogs that edit a form template's columns, header blocks, and head and tail fields.
 * A handler types into the controls and sends IDOK while DoModal() is running; afterwards the
 * tests compare the messages, the dialog's result and the template. The dialogs work on the
 * fixture's form through m_pTemplate, so an accepted entry shows up there, while a refused one
 * must leave its message and no change. Controls are addressed by number, and the same number as
 * text is the object name by which the focus is checked.
 */
#include "DocViewTestSupport.h"

#include "docview/FormEditDlgs.h"
#include "ui/VkEdit.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

// An id that is not a line edit reads as an empty string, just like an empty field.
QString Text(CVkDlg& dlg, int id)
{
    if (auto* edit = dlg.GetDlgItemAs<QLineEdit>(id))
        return edit->text();
    return QString();
}
// The id must belong to a line edit of the dialog; the pointer is used unchecked.
void Set(CVkDlg& dlg, int id, const QString& text)
{
    dlg.GetDlgItemAs<QLineEdit>(id)->setText(text);
}
// Asks the dialog for its own focus widget, which Qt keeps even while the window is not the active
// one. No focus gives an empty string.
QString Focused(CVkDlg& dlg)
{
    QWidget* w = dlg.focusWidget();
    return w ? w->objectName() : QString();
}

// The test document's default columns (8, the seventh hidden) as the sheet's copy.
class FormEditDlgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.GetDefaultColumns(form);
        // Two header rows; the header block test counts its cells by this number.
        form.nTopNum = 2;
    }
    // Runs the dialog with the handler; the messages shown and the dialog's result.
    template <class Dlg>
    std::pair<QStringList, int> run(Dlg& dlg, const std::function<void(Dlg&)>& handler)
    {
        // Both scripts must exist before DoModal(), which returns only once the dialog has closed.
        PromptScript prompts;
        VkModalScript script;
        // The script hands over the base class and the cast is unchecked, so Dlg must be the class
        // of the dialog being run.
        script.then([&](CVkDlg& d) { handler(static_cast<Dlg&>(d)); });
        const int result = dlg.DoModal();
        return {prompts.messages(), result};
    }
    CTestDoc doc;
    CFormTemplate form;
};

TEST_F(FormEditDlgsTest, ColumnChecksRefuseWithTheirMessageAndFocus)
{
    // column is an index from 0 while the place typed into 1010 counts from 1, so with eight
    // columns 9 is the first place out of range.
    const struct {
        int column;
        int id;
        QString value;
        const char16_t* message;
        const char* focus;
    } cases[] = {
        {1, 1014, u"  "_s, u"栏名不能为空，重输！", "1014"},
        {1, 1010, u"9"_s, u"栏顺序号超界！", "1010"},
        {1, 1020, u"13"_s, u"显示宽度超界！", "1020"},  // the default 金额 column is 12 wide
        {1, 1022, u"0"_s, u"编辑宽度超界！", "1022"},
        {1, 1024, u"5"_s, u"至少保留小数位数不合适！", "1024"},
        {1, 1026, u"x"_s, u"最多保留小数位数不合适！", "1026"},
        {7, 1018, QString(180, u'x'), u"公式长度超界！", "1018"},
    };
    for (const auto& c : cases) {
        // The cases share one form, so each compares it with a copy taken just before; a refused
        // entry that slipped through would also spoil the cases after it.
        const CFormTemplate before = form;
        CFormColumnDlg dlg(c.column);
        dlg.m_pDocument = &doc;
        dlg.m_pTemplate = &form;
        auto [messages, result] = run<CFormColumnDlg>(dlg, [&](CFormColumnDlg& d) {
            // Name and formula are stored in one format string, so a long name is set as well: 40
            // + 180 is already 220 characters before the type, alignment and digits are added.
            if (c.id == 1018)
                Set(d, 1014, QString(40, u'n'));
            Set(d, c.id, c.value);
            d.SendCommand(IDOK);
            // The focus is read inside the handler, while the refused dialog is still open.
            EXPECT_EQ(Focused(d), QString::fromLatin1(c.focus)) << c.focus;
        });
        EXPECT_EQ(messages, QStringList{QString::fromUtf16(c.message)}) << c.focus;
        // The handler sent IDOK, but a refused OK does not end the dialog with it, so the result
        // is IDCANCEL.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(form == before);
    }
}

TEST_F(FormEditDlgsTest, ColumnTotalsDecimalsAndMoves)
{
    // 水平运算产生 on a formula column is stored as a vertical sum.
    {
        // Index 7 is the eighth and last of the default columns, the one with a formula.
        CFormColumnDlg dlg(7);
        dlg.m_pDocument = &doc;
        dlg.m_pTemplate = &form;
        run<CFormColumnDlg>(dlg, [](CFormColumnDlg& d) {
            d.GetDlgItemAs<QRadioButton>(1012)->click();
            d.GetDlgItemAs<QComboBox>(1030)->setCurrentIndex(2);
            d.SendCommand(IDOK);
        });
        QString name, type, align, formula;
        int kind = 0, scale = 0, total = 0;
        form.m_formulas[7].ParseFormat(name, type, align, kind, formula, scale, total);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(type, u"NUMBER"_s);
        // Entry 2 was picked in the list, yet the stored total reads back as 1.
        EXPECT_EQ(total, 1);
    }
    // 文字 then 数值 resets the total; the minimum carries the maximum up when it is left.
    {
        CFormColumnDlg dlg(1);
        dlg.m_bNew = true;
        dlg.m_pDocument = &doc;
        dlg.m_pTemplate = &form;
        run<CFormColumnDlg>(dlg, [](CFormColumnDlg& d) {
            auto* total = d.GetDlgItemAs<QComboBox>(1030);
            // A total is chosen first so that the 0 expected further down proves a reset and not
            // just the starting value.
            total->setCurrentIndex(1);
            d.GetDlgItemAs<QRadioButton>(1013)->click();
            EXPECT_FALSE(total->isEnabled());
            d.GetDlgItemAs<QRadioButton>(1012)->click();
            EXPECT_TRUE(total->isEnabled());
            EXPECT_EQ(total->currentIndex(), 0);
            Set(d, 1024, u"3"_s);
            // setText() does not send editingFinished, so the test emits it in place of the user
            // leaving the field. The maximum in 1026 then follows to 3.
            emit d.GetDlgItemAs<QLineEdit>(1024)->editingFinished();
            EXPECT_EQ(Text(d, 1026), u"3"_s);
            Set(d, 1014, u"新栏"_s);
            d.SendCommand(IDOK);
        });
        // The dialog was given index 1 and afterwards reports place 2, counted from 1; the new
        // column is m_formulas[1] and the list grows from 8 to 9.
        EXPECT_EQ(dlg.m_nColumn, 2);
        ASSERT_EQ(form.m_formulas.size(), 9);
        EXPECT_EQ(form.m_formulas[1].nType, 100);
        EXPECT_EQ(form.m_formulas[1].nLess, 3);
        EXPECT_EQ(form.m_formulas[1].nMore, 3);
        // In the digits 01 the first is the total, 0 after the reset, and the second is the kind,
        // 1.
        EXPECT_TRUE(form.m_formulas[1].sFormula.startsWith(u"新栏/NUMBER/RIGHT/01/0"_s))
            << form.m_formulas[1].sFormula.toStdString();
    }
    // Moving the fifth column to the second place shifts the former second to fourth back.
    QStringList before;
    // Only the name, the part before the first slash, is kept to follow the columns. The list
    // already holds the column inserted above, so there are nine.
    for (const CFormFormula& f : form.m_formulas)
        before << f.sFormula.section(u'/', 0, 0);
    CFormColumnDlg dlg(4);
    dlg.m_pDocument = &doc;
    dlg.m_pTemplate = &form;
    run<CFormColumnDlg>(dlg, [](CFormColumnDlg& d) {
        Set(d, 1010, u"2"_s);
        d.SendCommand(IDOK);
    });
    QStringList after;
    for (const CFormFormula& f : form.m_formulas)
        after << f.sFormula.section(u'/', 0, 0);
    // Index 4 goes to place 2: columns 0 1 2 3 4 become 0 4 1 2 3, and the four from index 5 on
    // keep their places.
    EXPECT_EQ(after, (QStringList{before[0], before[4], before[1], before[2], before[3]} + before.mid(5)));
    EXPECT_EQ(dlg.m_nColumn, 2);
}

TEST_F(FormEditDlgsTest, HeaderBlocksMayNotOverlapOrOverflow)
{
    form.m_formulas = form.m_formulas.mid(0, 2);  // two shown columns, two header rows
    CFormTopWord w;
    // The arguments are left column, top row, right column, bottom row. 甲 takes both cells of row
    // 1, while 乙 and 丙 take one cell each in row 2, which makes all four cells of the 2 by 2
    // header.
    w.Set(1, 1, 2, 1, u"甲"_s);
    form.m_topWords << w;
    w.Set(1, 2, 1, 2, u"乙"_s);
    form.m_topWords << w;
    w.Set(2, 2, 2, 2, u"丙"_s);
    form.m_topWords << w;
    {
        // Every cell is covered: the dialog ends at once.
        CFormTopWordDlg dlg;
        dlg.m_bNew = true;
        dlg.m_pTemplate = &form;
        PromptScript prompts;
        VkModalScript script;
        script.ok();
        // The result is IDCANCEL although the script holds an OK, because there is no free cell
        // left to define.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(prompts.messages(), QStringList{u"栏头单元块已被定义完毕！"_s});
    }
    // Block 1 is 乙. Stretched to column 2 it meets 丙; from column 2 back to column 1 its corners
    // are reversed; column 3 lies outside the two that are shown. When a block is changed, the
    // cells it already holds do not count as an overlap.
    const struct {
        int block;
        int col1, row1, col2, row2;
        const char16_t* words;
        const char16_t* message;  // empty: accepted
    } cases[] = {
        {1, 1, 2, 2, 2, u"乙", u"当前定义的单元块与已定义的重叠！"},
        {1, 2, 2, 1, 2, u"乙", u"单元块定义不合适！"},
        {1, 1, 2, 3, 2, u"乙", u"右下角栏坐标超界！"},
        {1, 1, 2, 1, 2, u" ", u"栏名不能为空！"},
        {1, 1, 2, 1, 2, u"乙二", u""},  // its own cells
        {0, 1, 1, 2, 1, u"甲", u""},
    };
    for (const auto& c : cases) {
        CFormTopWordDlg dlg;
        dlg.m_nBlock = c.block;
        dlg.m_pTemplate = &form;
        auto [messages, result] = run<CFormTopWordDlg>(dlg, [&](CFormTopWordDlg& d) {
            Set(d, 1028, QString::fromUtf16(c.words));
            Set(d, 1029, QString::number(c.col1));
            Set(d, 1031, QString::number(c.row1));
            Set(d, 1033, QString::number(c.col2));
            Set(d, 1035, QString::number(c.row2));
            d.SendCommand(IDOK);
        });
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(messages, message.isEmpty() ? QStringList{} : QStringList{message}) << message.toStdString();
        EXPECT_EQ(result, message.isEmpty() ? IDOK : IDCANCEL);
    }
    // Written by the fifth case; the refused ones before it left the block alone.
    EXPECT_EQ(form.m_topWords[1].sWords, u"乙二"_s);
}

TEST_F(FormEditDlgsTest, HeadAndTailFieldsKeepTheirPlacesAndPrompts)
{
    doc.GetDefaultNotes(form);  // 日期 (head 0, 62 %), 编号 (head 0, 8 %), 单位, 制单
    // Rows are typed from 1 and stored from 0, so row 1 at 8 % is exactly where 编号 already stands.
    // The adding cases must all fail, while the two changes both act on field 2 and build on each
    // other.
    const struct {
        bool add;
        int field;
        int row, position;
        const char16_t* note;
        const char16_t* message;
    } cases[] = {
        {true, 0, 1, 8, u"新字域", u"该字域的位置已存在!"},
        {true, 0, 1, 9, u"编号", u"该字域提示已存在!"},
        {true, 0, 16, 9, u"新字域", u"显示行次超界！"},
        {true, 0, 1, 100, u"新字域", u"栏位置超界！"},
        {false, 2, 1, 8, u"单位", u""},   // changing onto another field's place is accepted
        {false, 2, 1, 99, u"单位", u""},  // 99 % with the length unchanged
    };
    for (const auto& c : cases) {
        CFormHeadNoteDlg dlg(c.add);
        dlg.m_nField = c.field;
        dlg.m_pDocument = &doc;
        dlg.m_pTemplate = &form;
        auto [messages, result] = run<CFormHeadNoteDlg>(dlg, [&](CFormHeadNoteDlg& d) {
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1047)->maxLength(), 20);
            // A change leaves the prompt and content as the dialog loaded them; note is typed only
            // when a field is added.
            if (c.add) {
                Set(d, 1047, QString::fromUtf16(c.note));
                Set(d, 1048, u"内容"_s);
            }
            Set(d, 1039, QString::number(c.row));
            Set(d, 1041, QString::number(c.position));
            d.SendCommand(IDOK);
        });
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(messages, message.isEmpty() ? QStringList{} : QStringList{message}) << message.toStdString();
    }
    // Still the four default fields, so no refused addition got in.
    EXPECT_EQ(form.m_headNotes.size(), 4);
    // The last two digits are the position and the part before them the length: 20 * 100 + 99.
    EXPECT_EQ(form.m_headNotes[2].nColPecent, 2099);
    EXPECT_EQ(form.m_headNotes[2].nRow, 0);
}

} // namespace
