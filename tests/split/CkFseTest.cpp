// The split balance and turnover table: its dialog, rows by project or unit, head texts,
// quantities, the tree walk, page sums and agreement with the column book and the ledger.
#include "SplitStoreFixture.h"

#include "books/ZwFaShengEDoc.h"
#include "split/CkColumnBook.h"
#include "split/CkDwListDlg.h"
#include "split/CkFse.h"
#include "split/CkFseDlg.h"
#include "split/CkKm.h"
#include "split/CkKmListDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Subject 1801 (first project, unit), own lines:
//   opening 10101/0001 100          0001 Jan 10101/0001 debit 10
//   0002 Feb 10102/0003 credit 4    0003 Feb 102/0001 debit 3
//   0004 Feb 10101 without unit debit 6
//   0005 Mar 10102/0001 debit 2.5, not reviewed; a reported-in line that never counts.
// Subject 1803 (first project, second project of quantity category 2):
//   opening 102/20101 20 qty 4      0006 Jan 10101/20101 debit 50 qty 5
//   0007 Jan 10102/20101 debit 30 qty 2    0008 Jan 10101/20102 credit 8 qty 1
// Subject 1804 split by the first project only. The ledger's P0 holds the same own lines.
class CkFseTest : public SplitStoreTest {
protected:
    // Runs the base fixture's fill first and adds its own subject and lines on top. The expected
    // figures in the tests are worked out by hand from these rows, so changing an amount, date or
    // mark here moves several tests at once.
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                   u"Values('1804','科目1804',1,'a','0','','',1,0,'1','','')"_s,
                   dbFailOnError);
        // The eighth value marks review and the ninth a reported-in line. Voucher 0005 has "0" in
        // the eighth and the last line has "1" in the ninth, so neither its 2.5 nor the 900 may
        // show up in a table. The odd sizes make a wrongly counted line easy to spot: 900 would
        // swamp the true closing total of 115.
        addLines(db, {
            {"20070101", "", "10101", "0001", 1, 100, 0, "4", "0", "1801"},
            {"20070110", "0001", "10101", "0001", 1, 10, 0, "4", "0", "1801"},
            {"20070215", "0002", "10102", "0003", -1, 4, 0, "4", "0", "1801"},
            {"20070220", "0003", "102", "0001", 1, 3, 0, "4", "0", "1801"},
            {"20070225", "0004", "10101", "", 1, 6, 0, "4", "0", "1801"},
            {"20070305", "0005", "10102", "0001", 1, 2.5, 0, "0", "0", "1801"},
            {"20070216", "0000", "10101", "0001", 1, 900, 0, "4", "1", "1801"},
        });
        const struct {
            const char *t, *cer, *kno0, *kno1;
            int f;
            double my, nu;
        } both[] = {{"20070101", "", "102", "20101", 1, 20, 4},
                    {"20070110", "0006", "10101", "20101", 1, 50, 5},
                    {"20070115", "0007", "10102", "20101", 1, 30, 2},
                    {"20070120", "0008", "10101", "20102", -1, 8, 1}};
        // These lines have a project in both code fields and a quantity as well, so each is built
        // field by field; whatever is not set here keeps the default of Line.
        for (const auto& b : both) {
            Line line;
            line.kno = u"1803"_s;
            line.t = QString::fromLatin1(b.t);
            // The month is cut out of the date, so 20070115 gives 01. The opening line dated
            // 20070101 gets 01 too and differs from January's vouchers by its empty voucher
            // number.
            line.tt = line.t.mid(4, 2);
            line.cer = QString::fromLatin1(b.cer);
            line.kno0 = QString::fromLatin1(b.kno0);
            line.kno1 = QString::fromLatin1(b.kno1);
            line.f = b.f;
            line.my = b.my;
            line.nu = b.nu;
            addLine(db, line);
        }
        // Has to run after both groups of lines are in PM, as it copies what is there at that
        // moment. The JC='0' condition keeps the 900 line out of the ledger, without which the
        // comparison with the ledger's table would fail.
        db.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                   u"Select T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz From PM Where JC='0'"_s,
                   dbFailOnError);
        CCkKm::SaveProjectInfo(2, 1, u"材料"_s, db);
    }

    // Defaults for one table, so that a test names just what it changes. They give subject 1801 by
    // the first project of category 1, next level, from February to December; with that start the
    // January voucher falls into the opening balance, 100 + 10 = 110.
    struct Open {
        const char* subject = "1801";
        const char* first = "1";
        const char* second = "";
        const char* unit = "";
        int mode = 0;
        const char* level = "1";
        const char* start = "20070201";
        const char* end = "20071231";
    };
    // Opens a table without the dialog, by setting the fields the dialog would have filled. The
    // mode numbers are 0 for the first project, 1 for the second and 2 for the unit.
    std::unique_ptr<CCkFseDoc> openTable(const Open& o)
    {
        auto doc = std::make_unique<CCkFseDoc>();
        doc->m_nFlag = 106;
        doc->m_nModule = 1;
        doc->InitDocument();
        // The conditions are set after InitDocument, because that call fills the same members from
        // the stored condition texts and would overwrite them.
        doc->m_strCode = QString::fromLatin1(o.subject);
        doc->m_projects = {QString::fromLatin1(o.first), QString::fromLatin1(o.second)};
        doc->m_strUnit = QString::fromLatin1(o.unit);
        doc->m_nOutputMode = o.mode;
        doc->m_strLevel = QString::fromLatin1(o.level);
        doc->m_strStart = QString::fromLatin1(o.start);
        doc->m_strEnd = QString::fromLatin1(o.end);
        doc->m_nWithTurnover = 1;
        // The layout number depends on the conditions and the grid is built for that layout, so
        // this order has to stay: conditions, layout, grid, then the load.
        doc->m_nLayout = doc->LayoutNumber();
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
    std::unique_ptr<CCkFseView> makeView(CCkFseDoc& doc)
    {
        auto view = std::make_unique<CCkFseView>(&doc);
        view->ResetView();
        view->resize(1000, 700);
        view->OnInitialUpdate();
        return view;
    }
    // Reads a cell by its column code rather than its position, so the same expectation works in
    // each layout. A column that the layout lacks gives "-", which keeps it apart from a cell that
    // is there but blank.
    static QString cell(const CZwFaShengEDoc& doc, int row, int code)
    {
        // Some layouts have no name column of their own; the name is then taken from the row's
        // extra data.
        if (code == BT_NAME && doc.GetDataColumnIndex(BT_NAME) < 0)
            return doc.Extra(row, BX_NAME);
        const int c = doc.GetDataColumnIndex(code);
        return c < 0 ? u"-"_s : doc.GetCell(row, c);
    }
    // Joins the wanted cells of each row with "|", so a whole table is compared in one expectation
    // and a failure prints it in readable form.
    static QStringList rows(const CZwFaShengEDoc& doc, std::initializer_list<int> codes)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            QStringList cells;
            for (int code : codes)
                cells << cell(doc, r, code);
            out << cells.join(u'|');
        }
        return out;
    }
    // The ledger's own balance table of the year's top level.
    std::unique_ptr<CZwFaShengEDoc> ledgerTable(const QString& start, const QString& end)
    {
        auto doc = std::make_unique<CZwFaShengEDoc>();
        doc->m_nFlag = 106;
        doc->m_nModule = 1;
        doc->InitDocument();
        doc->m_strStart = start;
        doc->m_strEnd = end;
        doc->m_nWithTurnover = 1;
        doc->m_nLayout = doc->LayoutNumber();
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
};

// The stored mode passed in is 1, the second project. It can be selected for 1802 and 1803 only;
// for the other subjects the box must stay without a selection instead of falling back to another
// mode.
TEST_F(CkFseTest, DialogOffersTheSubjectsDimensionsOnly)
{
    const struct {
        const char* subject;
        QStringList items;
        bool first, second, unit;
    } cases[] = {
        {"1804", {u"0 第一项目"_s}, true, false, false},
        {"1802", {u"1 第二项目"_s}, false, true, false},
        {"1801", {u"0 第一项目"_s, u"2 单位"_s}, true, false, true},
        {"1803", {u"0 第一项目"_s, u"1 第二项目"_s}, true, true, false},
        {"1001", {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        CCkFseDlg dialog(db(), u"20070101"_s, u"20070131"_s, QString::fromLatin1(c.subject), {u"101"_s, u"201"_s},
                         u"0001"_s, 1, u"1"_s, 0, 0, 0, 0);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            auto* mode = d.GetDlgItemAs<QComboBox>(CCkFseDlg::IDC_MODE);
            QStringList items;
            for (int i = 0; i < mode->count(); ++i)
                items << mode->itemText(i);
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(mode->isEnabled(), !c.items.isEmpty());
            // The stored mode is selected where offered.
            EXPECT_EQ(mode->currentText(), c.second ? u"1 第二项目"_s : QString());
            // A closed field must also lose its stored code: with 1804 the second project 201 and
            // the unit 0001 are passed in, yet both fields read empty. An open project field shows
            // the code without its category digit, so 101 reads 01.
            const struct {
                int edit, button;
                bool open;
                const char* kept;
            } fields[] = {{CCkFseDlg::IDC_PROJECT1, CCkFseDlg::IDC_PROJECT1_PICK, c.first, "01"},
                          {CCkFseDlg::IDC_PROJECT2, CCkFseDlg::IDC_PROJECT2_PICK, c.second, "01"},
                          {CCkFseDlg::IDC_UNIT, CCkFseDlg::IDC_UNIT_PICK, c.unit, "0001"}};
            for (const auto& f : fields) {
                EXPECT_EQ(d.GetDlgItem(f.edit)->isEnabled(), f.open) << f.edit;
                EXPECT_EQ(d.GetDlgItem(f.button)->isEnabled(), f.open) << f.button;
                EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(f.edit)->text(), f.open ? QString::fromLatin1(f.kept) : QString())
                    << f.edit;
            }
            for (int id : {1080, 1029, 1054, 1057}) {
                EXPECT_FALSE(d.GetDlgItem(id)->isVisible()) << id;
                EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
            }
        });
        dialog.DoModal();
        EXPECT_EQ(script.pending(), 0);
    }
}

// Each case types into an empty dialog and presses OK. A case with a message expects the dialog to
// refuse, say exactly that and put the focus on the field at fault; one without a message checks
// the codes that come out.
TEST_F(CkFseTest, DialogChecksAndResults)
{
    const struct {
        const char* subject;
        const char* first;
        const char* second;
        const char* unit;
        // This is the position in the list, not the mode number. Position 1 is the unit for 1801,
        // which gives mode 2, but the second project for 1803, which gives mode 1.
        int modeIndex;  // -1 none selected
        const char16_t* message;
        int focus;
        // Both project codes joined by "|", with the category digit put back: 01 becomes 101. An
        // open field left empty gives the bare category, as in 1803's "1|20101", while a dimension
        // the subject lacks stays empty, as in "101|".
        const char* projectsOut;
        const char* unitOut;
        int modeOut;
    } cases[] = {
        {"1001", "", "", "", -1, u"会计科目“1001”不存在或没有子科目，请重输！", CCkFseDlg::IDC_SUBJECT, "", "", 0},
        {"9999", "", "", "", -1, u"会计科目“9999”不存在或没有子科目，请重输！", CCkFseDlg::IDC_SUBJECT, "", "", 0},
        {"1801", "01", "", "0003", -1, u"未选择按何种子目输出余额表！", CCkFseDlg::IDC_MODE, "", "", 0},
        {"1801", "01", "", "0003", 1, u"", 0, "101|", "0003", 2},
        {"1803", "", "0101", "", 1, u"", 0, "1|20101", "", 1},
        {"", "", "", "", -1, u"", 0, "|", "", 0},  // the ledger's table of the whole chart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + "/" + c.first + "/" + c.second);
        CCkFseDlg dialog(db(), u"20070101"_s, u"20070131"_s, QString(), {}, QString(), 0, u"1"_s, 0, 0, 0, 0);
        VkModalScript script;
        PromptScript prompts;
        int focus = 0;
        script.then([&](CVkDlg& d) {
            // The subject goes in first, since it decides which modes the list offers; the
            // position chosen below would mean nothing in a list not yet filled for it.
            d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_SUBJECT)->setText(QString::fromLatin1(c.subject));
            d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_PROJECT1)->setText(QString::fromLatin1(c.first));
            d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_PROJECT2)->setText(QString::fromLatin1(c.second));
            d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_UNIT)->setText(QString::fromLatin1(c.unit));
            d.GetDlgItemAs<QComboBox>(CCkFseDlg::IDC_MODE)->setCurrentIndex(c.modeIndex);
            d.SendCommand(IDOK);
            // Still visible after OK means the input was refused. The focus has to be read here,
            // while the dialog is open; the controls' object names are their ids, so the name
            // converts straight to a number.
            if (d.isVisible()) {
                QWidget* w = d.focusWidget();
                focus = w ? w->objectName().toInt() : -1;
            }
        });
        const int result = dialog.DoModal();
        const QString message = QString::fromUtf16(c.message);
        if (!message.isEmpty()) {
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(prompts.messages(), QStringList{message});
            EXPECT_EQ(focus, c.focus);
            continue;
        }
        ASSERT_EQ(result, IDOK) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(dialog.m_subject.Code(), QString::fromLatin1(c.subject));
        EXPECT_EQ(dialog.m_projects[0] + u'|' + dialog.m_projects[1], QString::fromLatin1(c.projectsOut));
        EXPECT_EQ(dialog.m_strUnit, QString::fromLatin1(c.unitOut));
        EXPECT_EQ(dialog.m_nOutputMode, c.modeOut);
    }
}

// The pickers open as nested dialogs inside SendCommand, so the second and third script steps run
// while the first is still in progress. The order of the steps must therefore follow the order in
// which the first one presses the buttons.
TEST_F(CkFseTest, BrowseButtonsFillTheCodes)
{
    CCkFseDlg dialog(db(), u"20070101"_s, u"20070131"_s, u"1801"_s, {u"1"_s, u""_s}, QString(), 0, u"1"_s, 0, 0, 0,
                     0);
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_PROJECT1)->setText(u"0102"_s);
        d.SendCommand(CCkFseDlg::IDC_UNIT_PICK);
        // SendCommand returns only after the picker has closed, so this checks that the focus goes
        // to the edit field and does not stay on the button.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(CCkFseDlg::IDC_UNIT));
        d.SendCommand(CCkFseDlg::IDC_PROJECT1_PICK);
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(CCkFseDlg::IDC_PROJECT1));
        d.SendCommand(IDOK);
    });
    script.then([](CVkDlg& d) {
        static_cast<CCkDwListDlg&>(d).GetList()->SelectCodes({u"0003"_s});
        d.SendCommand(IDOK);
    });
    script.then([](CVkDlg& d) {
        auto& list = static_cast<CCkKmListDlg&>(d);
        // Cleared first, so that an entry the list may have opened with, such as the 0102 typed
        // before, is not taken along with 0101.
        list.GetCodeList().ClearSelection();
        list.GetCodeList().SelectItemByText(u"0101"_s);
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(script.shown().size(), 3u);
    // The nested pickers end before the dialog that opened them, so they are entries 0 and 1 and
    // the main dialog is the last of the three.
    EXPECT_EQ(script.shown()[0].templateId, 957u);  // recorded as each run ends
    EXPECT_EQ(script.shown()[1].templateId, 955u);
    EXPECT_EQ(dialog.m_strUnit, u"0003"_s);
    // The member holds the full code with category digit 1, while the edit field checked below
    // keeps the short 0101.
    EXPECT_EQ(dialog.m_projects[0], u"10101"_s);
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_PROJECT1)->text(), u"0101"_s);
}

TEST_F(CkFseTest, QueryStoresFourteenTextsAndUnitsIgnoreTheLevel)
{
    auto doc = std::make_unique<CCkFseDoc>();
    doc->m_nFlag = 106;
    doc->m_nModule = 1;
    // The texts go by position: the first two are the dates, the fourth is the level, and the last
    // five are the subject, first project, second project, unit and mode. The subject stands in
    // the third place as well.
    doc->Conditions() = QStringList{u"20050301"_s, u"20050331"_s, u"1801"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s,
                                    u"0"_s,        u"1"_s,        u"1801"_s, u"101"_s, u""_s, u"0001"_s, u"2"_s};
    doc->InitDocument();
    EXPECT_EQ(doc->m_strStart, u"20070301"_s);  // the open year's
    EXPECT_EQ(doc->m_strEnd, u"20070331"_s);
    EXPECT_EQ(doc->m_subject.Code(), u"1801"_s);
    EXPECT_EQ(doc->m_projects[0], u"101"_s);
    EXPECT_EQ(doc->m_strUnit, u"0001"_s);
    EXPECT_EQ(doc->m_nOutputMode, 2);
    EXPECT_EQ(doc->m_strLevel, u"0"_s);

    VkModalScript script;
    script.then([](CVkDlg& d) {
        // The dialog shows what was stored.
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_PROJECT1)->text(), u"01"_s);
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(CCkFseDlg::IDC_MODE)->currentText(), u"2 单位"_s);
        EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1048)->isChecked());
        d.GetDlgItemAs<QLineEdit>(CCkFseDlg::IDC_UNIT)->setText(u"0003"_s);
        d.SendCommand(IDOK);
    });
    ASSERT_TRUE(doc->QueryBeforeLoad(true));
    // The stored level was 0 and the script changed nothing but the unit, yet the level comes back
    // as 1: with units as rows the level is not kept.
    EXPECT_EQ(doc->m_strLevel, u"1"_s);
    EXPECT_EQ(doc->Conditions(), (QStringList{u"20070301"_s, u"20070331"_s, u"1801"_s, u"1"_s, u"0"_s, u"1"_s,
                                              u"0"_s, u"0"_s, u"1"_s, u"1801"_s, u"101"_s, u""_s, u"0003"_s, u"2"_s}));

    // A list of another length starts again from the defaults.
    CCkFseDoc fresh;
    fresh.m_nFlag = 106;
    // Nine texts instead of fourteen. All of them are "1", so one that was taken over by mistake
    // would show in the places expected to be empty or 0.
    fresh.Conditions() = QStringList(9, u"1"_s);
    fresh.InitDocument();
    EXPECT_EQ(fresh.Conditions().size(), 14);
    // The two dates at the front are left out of the comparison; what follows is no subject, next
    // level, no projects, no unit and mode 0.
    EXPECT_EQ(fresh.Conditions().mid(2), (QStringList{u""_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s, u""_s,
                                                      u""_s, u""_s, u""_s, u"0"_s}));
}

// From February, project 101 opens with 100 + 10 = 110, takes debit 6 and credit 4 and closes at
// 112. By unit, 0001 gets debit 3 and closes at 113, while the 6 of the line without a unit
// appears in no row.
TEST_F(CkFseTest, RowsByUnitOrProjectWithIndentation)
{
    const struct {
        const char* name;
        Open open;
        QStringList expected;  // code|name|opening side|opening|debit|credit|closing side|closing
    } cases[] = {
        {"units, next level",
         {.unit = "", .mode = 2, .level = "1"},
         {u"0001|甲|借|110|3||借|113"_s, u"0003|乙||||4|贷|4"_s}},
        {"units, all levels",
         {.unit = "", .mode = 2, .level = "0"},
         {u"0001|甲|借|110|3||借|113"_s, u"0003|乙||||4|贷|4"_s}},
        {"one unit by prefix", {.unit = "0003", .mode = 2}, {u"0003|乙||||4|贷|4"_s}},
        {"first level of the category",
         {.first = "1", .mode = 0, .level = "1"},
         {u"01|项目101|借|110|6|4|借|112"_s, u"02|项目102|||3||借|3"_s}},
        {"the whole category indented",
         {.first = "1", .mode = 0, .level = "0"},
         {u"01|项目101|借|110|6|4|借|112"_s, u"0101|  项目10101|借|110|6||借|116"_s,
          u"0102|  项目10102||||4|贷|4"_s, u"02|项目102|||3||借|3"_s}},
        {"a unit narrows the projects",
         {.first = "1", .unit = "0003", .mode = 0, .level = "0"},
         {u"01|项目101||||4|贷|4"_s, u"0101|  项目10101||||||"_s, u"0102|  项目10102||||4|贷|4"_s,
          u"02|项目102||||||"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = openTable(c.open);
        EXPECT_EQ(doc->m_nMixed, 0);
        EXPECT_EQ(rows(*doc, {BT_CODE, BT_NAME, BT_OPEN_SIDE, BT_OPEN, BT_DEBIT, BT_CREDIT, BT_CLOSE_SIDE, BT_CLOSE}),
                  c.expected);
    }
}

// The account normally takes the second field and the project or the unit the third. Only when
// both a project and a unit are fixed does it move up to the first field to make room. A bare
// category such as "1" names no project and leaves the third field blank.
TEST_F(CkFseTest, HeadTexts)
{
    const struct {
        Open open;
        const char16_t* limits[3];
    } cases[] = {
        {{.first = "1", .mode = 0}, {u"", u"账户：(1801)科目1801", u""}},
        {{.first = "101", .mode = 0}, {u"", u"账户：(1801)科目1801", u"科目：(01)项目101"}},
        {{.first = "101", .unit = "0001", .mode = 0},
         {u"账户：(1801)科目1801", u"科目：(01)项目101", u"单位：(0001)甲"}},
        {{.first = "1", .unit = "0009", .mode = 2}, {u"", u"账户：(1801)科目1801", u"单位：0009"}},
        {{.subject = "1803", .first = "101", .second = "20199", .mode = 0},
         {u"", u"账户：(1803)科目1803", u"科目：(01)项目101×0199"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open.first) + "/" + c.open.second + "/" + c.open.unit);
        auto doc = openTable(c.open);
        auto view = makeView(*doc);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(view->GetHeadFieldText(u"限制%1"_s.arg(n + 1)), QString::fromUtf16(c.limits[n])) << n + 1;
    }
}

TEST_F(CkFseTest, AFixedLeafOfAQuantityCategoryGivesQuantitiesAndPrices)
{
    // Project 101 has debits 50 and 30 with quantities 5 and 2, so 80 over 7 gives the price
    // 11.4286. Project 102 has just its opening 20 over 4, price 5. The credit of 8 belongs to
    // 20102 and stays out.
    auto leaf = openTable({.subject = "1803", .first = "1", .second = "20101", .mode = 0, .start = "20070101"});
    EXPECT_EQ(leaf->m_nMixed, 1);
    EXPECT_EQ(leaf->m_nLayout, 5);
    EXPECT_EQ(leaf->m_nQuantityPageSums, 1);
    EXPECT_EQ(rows(*leaf, {BT_CODE, BT_DEBIT_QTY, BT_DEBIT_PRICE, BT_DEBIT, BT_CLOSE_QTY, BT_CLOSE_PRICE, BT_CLOSE}),
              (QStringList{u"01|7.00|11.4286|80|7.00|11.4286|80"_s, u"02||||4.00|5|20"_s}));

    // A fixed project with sub-projects: amounts only, the credit on 20102 included.
    auto parent = openTable({.subject = "1803", .first = "1", .second = "201", .mode = 0, .start = "20070101"});
    EXPECT_EQ(parent->m_nMixed, 0);
    EXPECT_EQ(parent->m_nLayout, 1);
    // The "-" shows that the quantity column itself is gone, not just empty. The amounts now cover
    // 20101 and 20102 together: 80 less 8 leaves 72.
    EXPECT_EQ(rows(*parent, {BT_CODE, BT_DEBIT_QTY, BT_DEBIT, BT_CREDIT, BT_CLOSE}),
              (QStringList{u"01|-|80|8|72"_s, u"02|-|||20"_s}));
}

TEST_F(CkFseTest, PageSumsAddSignedBalancesAndRecomputePrices)
{
    auto doc = openTable({.subject = "1803", .first = "1", .second = "20101", .mode = 0, .start = "20070101"});
    auto view = makeView(*doc);
    const QStringList texts = view->GetSumTexts(false, 0);
    // A column the layout lacks, or a blank sum, reads as 0 here.
    const auto sum = [&](int code) { return texts.value(doc->GetDataColumnIndex(code)).toDouble(); };
    // The sums of the rows' figures, and prices of the sums, not sums of the prices.
    double debit = 0, debitQty = 0, close = 0, closeQty = 0, open = 0, openQty = 0, prices = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        debit += cell(*doc, r, BT_DEBIT).toDouble();
        debitQty += cell(*doc, r, BT_DEBIT_QTY).toDouble();
        // Balances are added from the extra data, where a credit balance is negative; the visible
        // cell holds the bare figure and leaves the side to its own column.
        close += doc->Extra(r, BX_CLOSE).toDouble();
        closeQty += doc->Extra(r, BX_CLOSE_QTY).toDouble();
        open += doc->Extra(r, BX_OPEN).toDouble();
        openQty += doc->Extra(r, BX_OPEN_QTY).toDouble();
        prices += cell(*doc, r, BT_CLOSE_PRICE).toDouble();
    }
    EXPECT_NEAR(sum(BT_DEBIT), debit, 1e-9);
    EXPECT_NEAR(sum(BT_DEBIT_QTY), debitQty, 1e-9);
    EXPECT_NEAR(sum(BT_CLOSE), close, 1e-9);
    EXPECT_NEAR(sum(BT_CLOSE_QTY), closeQty, 1e-9);
    EXPECT_NEAR(sum(BT_OPEN_QTY), openQty, 1e-9);
    EXPECT_NEAR(sum(BT_DEBIT_PRICE), debit / debitQty, 1e-4);
    EXPECT_NEAR(sum(BT_CLOSE_PRICE), close / closeQty, 1e-4);
    EXPECT_NEAR(sum(BT_OPEN_PRICE), open / openQty, 1e-4);
    // Makes sure the price check can tell the two ways apart: the prices add up to 11.4286 + 5 =
    // 16.4286, while 100 over 11 is about 9.09.
    EXPECT_GT(std::fabs(prices - close / closeQty), 1.0);
    EXPECT_NEAR(close, 100, 1e-9);

    // Rows that are the quantity category's projects: their quantities are not summed.
    auto own = openTable({.subject = "1803", .first = "1", .second = "2", .mode = 1, .level = "0", .start = "20070101"});
    ASSERT_EQ(own->m_nMixed, 1);
    EXPECT_EQ(own->m_nQuantityPageSums, 0);
    // The parent row 01 shows an amount but no quantity. Its 92 is 100 of 0101 less the credit 8
    // of 0102, whose cell reads 8 without a sign.
    EXPECT_EQ(rows(*own, {BT_CODE, BT_CLOSE_QTY, BT_CLOSE}),
              (QStringList{u"01||92"_s, u"0101|11.00|100"_s, u"0102|1.00|8"_s}));
    auto ownView = makeView(*own);
    const QStringList ownTexts = ownView->GetSumTexts(false, 0);
    EXPECT_EQ(ownTexts.value(own->GetDataColumnIndex(BT_CLOSE_QTY)).toDouble(), 0.0);
    // The page sum adds the rows as they stand, so the parent and its sub-projects both count: 92
    // + 100 - 8 = 184.
    EXPECT_NEAR(ownTexts.value(own->GetDataColumnIndex(BT_CLOSE)).toDouble(), 92 + 100 - 8, 1e-9);
}

// Going down replaces the first project in the same document and reloads it, and going up reverses
// that, so the steps below build on each other and cannot be reordered.
TEST_F(CkFseTest, BackAndDrillDown)
{
    auto doc = openTable({.first = "1", .mode = 0, .start = "20070101"});
    auto view = makeView(*doc);
    EXPECT_EQ(rows(*doc, {BT_CODE}), (QStringList{u"01"_s, u"02"_s}));
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_UP, nullptr));  // the category itself
    view->SetCurrentCell(1, 0, 0, u"TEXT"_s);
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));  // 102 has no sub-projects
    // Project 101 does have sub-projects, so the command opens up as soon as the current row
    // changes.
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    ASSERT_TRUE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));
    view->OnCmdMsg(ID_BALANCE_DOWN, nullptr);
    EXPECT_EQ(doc->m_projects[0], u"101"_s);
    EXPECT_EQ(rows(*doc, {BT_CODE, BT_CLOSE}), (QStringList{u"0101|116"_s, u"0102|4"_s}));
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    // Now the current row is 0101, a project without anything below it, so the walk ends here,
    // while the way back up is open.
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));
    ASSERT_TRUE(view->IsCommandAllowed(ID_BALANCE_UP, nullptr));
    view->OnCmdMsg(ID_BALANCE_UP, nullptr);
    EXPECT_EQ(doc->m_projects[0], u"1"_s);
    EXPECT_EQ(rows(*doc, {BT_CODE}), (QStringList{u"01"_s, u"02"_s}));
    EXPECT_EQ(view->GetCurrentRow(), 0);  // the row left

    // Units have neither.
    auto units = openTable({.mode = 2});
    QString code;
    // Zero means there is nowhere to go; with units as rows there is no tree to walk in either
    // direction.
    EXPECT_EQ(units->GoUpAccount(code, 0), 0);
    EXPECT_EQ(units->GoDownAccount(u"0001"_s, 0), 0);
}

// Computes the same balances in three ways: this table, the column book and the ledger. The book
// is loaded from the table's first month to December, so that its last row closes on the same date
// as the table.
TEST_F(CkFseTest, FiguresAgreeWithTheColumnBookAndTheLedger)
{
    const struct {
        int mode;
        const char* start;
        const char* first;
        const char* month;
    } cases[] = {{0, "20070101", "01", "01"}, {0, "20070201", "02", "02"}, {2, "20070201", "02", "02"},
                 {2, "20070301", "03", "03"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.start);
        auto doc = openTable({.first = "1", .mode = c.mode, .start = c.start});
        QStringList codes, names;
        QList<int> widths;
        if (c.mode == 0)
            LoadCkProjectColumns(u"1"_s, codes, names, widths, db());
        else
            LoadCkUnitColumns(codes, names, widths, db());
        CZwColBookRowArray book;
        LoadCkColumnBook(0, 0, u"1801"_s, {u"1"_s, u""_s}, QString(), {u"1"_s, u""_s}, 1, c.mode, codes,
                         QString::fromLatin1(c.month), u"12"_s, book, db(), 1);
        ASSERT_FALSE(book.isEmpty());
        // Row r is compared with column r of the book, so both must list the same projects or
        // units in the same order; a different count would make the comparison below meaningless.
        ASSERT_EQ(doc->GetRowCount(), codes.size());
        double total = 0;
        for (int r = 0; r < doc->GetRowCount(); ++r) {
            // The book's last year total is each column's closing balance.
            EXPECT_NEAR(doc->Extra(r, BX_CLOSE).toDouble(), book.last().m_amounts.value(r), 0.005) << r;
            total += doc->Extra(r, BX_CLOSE).toDouble();
        }
        if (c.mode == 0) {  // every line has a first project; units leave out the line without unit
            EXPECT_NEAR(total, book.last().m_dBalance, 0.005);
        }

        // The ledger's table of the same months: the subject's row holds the projects' totals.
        auto ledger = ledgerTable(QString::fromLatin1(c.start), u"20071231"_s);
        int row = -1;
        for (int r = 0; r < ledger->GetRowCount(); ++r)
            if (cell(*ledger, r, BT_CODE) == u"1801")
                row = r;
        ASSERT_GE(row, 0);
        // By unit the rows close at 113 - 4 = 109 but the subject at 115, because the debit 6
        // without a unit is in no row. Only the project rows can be held against the ledger.
        if (c.mode != 0)
            continue;
        double debit = 0, credit = 0;
        for (int r = 0; r < doc->GetRowCount(); ++r) {
            debit += cell(*doc, r, BT_DEBIT).toDouble();
            credit += cell(*doc, r, BT_CREDIT).toDouble();
        }
        EXPECT_NEAR(cell(*ledger, row, BT_DEBIT).toDouble(), debit, 0.005);
        EXPECT_NEAR(cell(*ledger, row, BT_CREDIT).toDouble(), credit, 0.005);
        EXPECT_NEAR(ledger->Extra(row, BX_CLOSE).toDouble(), total, 0.005);
        // The opening is summed from signed extra data too. From February it is 110, from January
        // just the 100 of the opening line, as the voucher of 10 then counts as turnover.
        EXPECT_NEAR(ledger->Extra(row, BX_OPEN).toDouble(),
                    [&] {
                        double open = 0;
                        for (int r = 0; r < doc->GetRowCount(); ++r)
                            open += doc->Extra(r, BX_OPEN).toDouble();
                        return open;
                    }(),
                    0.005);
    }
}

TEST_F(CkFseTest, AnOrdinarySubjectIsTheLedgersTable)
{
    // Without sub-subjects: an empty table, no message.
    PromptScript prompts;
    auto plain = openTable({.subject = "1001"});
    EXPECT_EQ(plain->GetRowCount(), 0);
    EXPECT_TRUE(prompts.messages().isEmpty());
    // No subject: the ledger's rows of the whole chart.
    auto all = openTable({.subject = ""});
    // The dates repeat the defaults of Open and have to follow them if those change.
    auto ledger = ledgerTable(u"20070201"_s, u"20071231"_s);
    EXPECT_EQ(rows(*all, {BT_CODE, BT_DEBIT, BT_CREDIT, BT_CLOSE}), rows(*ledger, {BT_CODE, BT_DEBIT, BT_CREDIT, BT_CLOSE}));
    // Two empty tables would also be equal, so this makes sure that there was something to
    // compare.
    EXPECT_FALSE(rows(*all, {BT_CODE}).isEmpty());
}

// Tab goes as the dialog reads: the table kinds, then the subject, the two projects and the unit
// each with its picker after it, the output mode, and the buttons last; the mode's label ends
// with "：" as the others do.
TEST_F(CkFseTest, TabGoesDownTheRowsToTheButtonsLast)
{
    CCkFseDlg dialog(db(), u"20070101"_s, u"20070131"_s, u"1801"_s, {u"1"_s, u""_s}, QString(), 0, u"1"_s, 0, 0, 0,
                     0);
    VkModalScript script;
    script.then([](CVkDlg& d) {
        const int ids[] = {1003,
                           CCkFseDlg::IDC_SUBJECT,
                           CCkFseDlg::IDC_SUBJECT_PICK,
                           CCkFseDlg::IDC_PROJECT1,
                           CCkFseDlg::IDC_PROJECT1_PICK,
                           CCkFseDlg::IDC_PROJECT2,
                           CCkFseDlg::IDC_PROJECT2_PICK,
                           CCkFseDlg::IDC_UNIT,
                           CCkFseDlg::IDC_UNIT_PICK,
                           CCkFseDlg::IDC_MODE,
                           IDOK,
                           IDCANCEL};
        // The chain's order among these controls, whichever of them the subject enables now.
        QStringList expected, reached;
        // Held as text because the controls are recognised by their object names, which are their
        // ids.
        for (int id : ids)
            expected << QString::number(id);
        QWidget* start = d.GetDlgItem(ids[0]);
        // The chain is a ring that also contains disabled widgets, so 1801's closed second project
        // is still met. Other widgets in between are passed over, which tests the relative order
        // only. The walk ends when all ids are found or it is back at the start.
        for (QWidget* w = start; w && reached.size() < expected.size();) {
            if (expected.contains(w->objectName()) && !reached.contains(w->objectName()))
                reached << w->objectName();
            w = w->nextInFocusChain();
            if (w == start)
                break;
        }
        EXPECT_EQ(reached, expected);
        QStringList labels;
        // Searched by the beginning of the text and compared in full afterwards, so a label with
        // another ending is still found and shows up in the failure message.
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->text().startsWith(u"子目输出模式"_s))
                labels << label->text();
        EXPECT_EQ(labels, QStringList{u"子目输出模式："_s});
    });
    dialog.DoModal();
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
