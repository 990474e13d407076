/*
 * Drives the text export wizard of a document page by page, the way a user would: tick columns,
 * look at the preview, choose a path, write. The fixture builds a small document in memory whose
 * shown columns skip one hidden template column, so the tests prove that list rows, document
 * columns and template columns are mapped onto one another. The chosen columns are stored in the
 * database under the document's flag and form number, which is how a later sheet finds them again.
 * Refused writes are checked by their message, by the page staying unfinished and by the state of
 * the folder afterwards.
 */
#include "DocViewTestSupport.h"

#include "docview/SaveAsTextSheet.h"
#include "platform/TextCodec.h"
#include "support/SmallDisk.h"
#include "ui/VkEdit.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace {

// A document of three shown columns over four template columns: the second template column
// (a number) is hidden, so shown column 2 displays template column 3.
class TextExportTest : public DocViewTest {
protected:
    void SetUp() override
    {
        DocViewTest::SetUp();
        doc.m_pDatabase = &db();
        doc.m_nFlag = 555;
        doc.m_entry.nForm = 0;
        doc.m_template.sFna = u"明细"_s;
        const struct {
            int type, fact, less, more;
            const char16_t* format;
        } columns[] = {
            {101, 1010, 0, 0, u"名称/STRING/LEFT"},
            {2, 1210, 0, 2, u"隐藏/NUMBER/RIGHT"},
            {103, 2020, 0, 0, u"备注/STRING/MID/00/0/left(1)"},
            {104, 1210, 1, 2, u"金额/NUMBER/RIGHT/12/3"},
        };
        // A type of 100 or more marks a shown column. Of the types 101, 2, 103 and 104 the second
        // fails that test, so m_dataColumnIndex becomes 0, 2, 3, while m_columns still holds all
        // four.
        for (int i = 0; i < 4; ++i) {
            CFormFormula f;
            f.Set(columns[i].type, columns[i].fact, columns[i].less, columns[i].more, QString::fromUtf16(columns[i].format));
            doc.m_template.m_formulas << f;
            CVkDocColumn c;
            QString name, align, formula;
            int total = 0;
            f.ParseFormat(name, c.type, align, c.kind, formula, c.scale, total);
            doc.m_columns << c;
            if (f.nType >= 100)
                doc.m_dataColumnIndex << i;
        }
        doc.m_nDataCols = 3;
        // Row texts are indexed by shown column, three a row, so "12" belongs to template column
        // 3. The second row has an empty number on purpose: the export writes it as 0.
        doc.m_rows = {{u"A"_s, u"x"_s, u"12"_s}, {u"乙"_s, u""_s, u""_s}};
        doc.m_rowStates = {u"000"_s, u"000"_s};
    }
    static QStringList rowTexts(CVkOutputColumnList& list, int row)
    {
        QStringList out;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            out << list.GetItemText(row, c);
        return out;
    }
    CVkDoc doc;
};

TEST_F(TextExportTest, ChosenColumnsAreWrittenAsGb18030LinesAndRemembered)
{
    const QString file = folders.path(u"home/明细.TXT"_s);
    {
        CSaveAsTextSheet sheet(&doc);
        sheet.restart();
        CVkOutputColumnList& list = *sheet.GetColumnsPage()->GetList();
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(rowTexts(list, 1), (QStringList{u"2"_s, u"备注"_s, u"left(1)"_s, u"固定栏"_s, u"文字"_s, u"居中"_s,
                                                 u"20"_s, u"20"_s, u"0"_s, u"0"_s, u"原数"_s}));
        // The third list row describes template column 3, not 2. Its less and more values, 1 and
        // 2, appear in the ninth and tenth cells.
        EXPECT_EQ(rowTexts(list, 2), (QStringList{u"3"_s, u"金额"_s, QString(), u"运算栏"_s, u"数值"_s, u"居右"_s,
                                                 u"12"_s, u"10"_s, u"1"_s, u"2"_s, u"千倍"_s}));
        EXPECT_TRUE(list.GetContextMenu()->actions().isEmpty());
        // Nothing ticked: Next stays off.
        EXPECT_FALSE(sheet.GetColumnsPage()->isComplete());
        // Rows 0 and 2 leave out 备注, so its "x" must be missing from the preview: "A", a tab,
        // "12".
        list.SetCheck(0, true);
        list.SetCheck(2, true);
        EXPECT_TRUE(sheet.GetColumnsPage()->isComplete());

        sheet.next();
        EXPECT_EQ(sheet.GetPreviewPage()->GetPreview(), u"A\t12\r\n乙\t0\r\n"_s);
        sheet.next();
        CVkEdit& path = *sheet.GetSavePage()->GetPathEdit();
        EXPECT_EQ(path.text(), QDir::homePath() + u"/明细.TXT"_s);

        // A folder that cannot be written: its message, the wizard stays, no file.
        QFile plain(folders.path(u"home/plain"_s));
        // A plain file takes the place of the folder, so nothing can be created beneath it,
        // whatever rights the test runs with.
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        path.setText(folders.path(u"home/plain/x.txt"_s));
        {
            PromptScript prompts;
            EXPECT_FALSE(sheet.GetSavePage()->validatePage());
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        }
        EXPECT_FALSE(QFile::exists(folders.path(u"home/plain/x.txt"_s)));

        path.setText(file);
        PromptScript prompts;
        EXPECT_TRUE(sheet.GetSavePage()->validatePage());
        EXPECT_EQ(prompts.messages(), QStringList{u"保存完毕！"_s});
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ToGb18030(u"A\t12\r\n乙\t0\r\n"_s));
    // The choice is keyed by m_nFlag 555 and nForm 0, the latter as text. A count of 1 rules out a
    // duplicate row.
    EXPECT_EQ(ExecScalarLong(db(), u"SELECT Count(*) FROM SysCsTab WHERE Cs=1358 AND CsN=555 AND CsNa='0'"_s), 1);

    // The next time the same columns are ticked.
    CSaveAsTextSheet again(&doc);
    again.restart();
    EXPECT_EQ(again.GetColumnsPage()->GetList()->GetChosenColumns(), (QList<int>{0, 2}));
}

// A disk without room: the message names the file and the full disk and says the older file
// was kept; the wizard stays on its last page.
TEST_F(TextExportTest, AnExportOnAFullDiskNamesTheFileAndKeepsTheOlderOne)
{
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 256 * 1024, mount);
        const QString file = disk.Put(u"明细.TXT"_s, "an older export");
        CSaveAsTextSheet sheet(&doc);
        sheet.restart();
        sheet.GetColumnsPage()->GetList()->SetCheck(0, true);
        sheet.next();
        sheet.next();
        sheet.GetSavePage()->GetPathEdit()->setText(file);
        // The disk is filled after the wizard has reached its last page, so the write itself meets
        // the lack of room. It is emptied again before the folder is inspected.
        disk.Fill(0);
        PromptScript prompts;
        const bool saved = sheet.GetSavePage()->validatePage();
        disk.Unfill();
        EXPECT_FALSE(saved);
        EXPECT_EQ(prompts.messages(), QStringList{u"不能写入文件“%1”！\n文件：%1\n原因：磁盘已满\n原有的文件没有改变。"_s.arg(file)});
        EXPECT_EQ(SmallDisk::Read(file), QByteArray("an older export"));
        // Listing hidden files too shows up a half-written or temporary file left beside the old
        // export; the filler belongs to the disk helper and is taken out first.
        QStringList left = QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(u".filler"_s);
        EXPECT_EQ(left, QStringList{u"明细.TXT"_s});
    }
}

TEST_F(TextExportTest, ADocumentWithoutRowsNeverOffersNext)
{
    // The stored choice has blanks around the 1 and must still be read as column 1. That gives a
    // ticked column, so the missing rows alone keep the page incomplete.
    db().Execute(u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(1358,555,'0',' 1 ')"_s, dbFailOnError);
    doc.m_rows.clear();
    doc.m_rowStates.clear();
    CSaveAsTextSheet sheet(&doc);
    sheet.restart();
    EXPECT_EQ(sheet.GetColumnsPage()->GetList()->GetChosenColumns(), QList<int>{1});
    EXPECT_FALSE(sheet.GetColumnsPage()->isComplete());
}

} // namespace
