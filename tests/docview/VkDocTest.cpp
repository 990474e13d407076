/*
 * Checks the document class at two levels. The first group works on documents built in memory,
 * calling one row, cell, title or entry rule at a time and comparing the result with a table of
 * cases. The second group uses a fixture that opens documents through a document template on a
 * real year file, then compares the hook log, the stored layout rows, the operator log, the
 * prompts and the open windows. Static switches and counters on the test document class steer and
 * record its behaviour, so they carry over from one opening to the next within a test. A closed
 * document is followed by Settle() before its removal or a reopening is checked.
 */
#include "DocViewTestSupport.h"
#include "support/OtherOperatorLock.h"

#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "platform/TextCodec.h"

namespace {

// A bare document with number columns of the given scales and decimals, for the row and
// cell operations that need no template in storage.
struct BareDoc {
    explicit BareDoc(QList<std::pair<int, int>> numberColumns = {{0, 2}})
    {
        // Each pair adds one visible column, and the column list, the index list and the width
        // list must grow together, since the document finds a data column through the index list.
        // m_nDataCols is then set to the same count.
        for (const auto& [scale, decimals] : numberColumns) {
            CVkDocColumn c;
            c.type = u"NUMBER"_s;
            c.scale = scale;
            c.maxDecimals = decimals;
            // The size is read before the column is appended, so it is the index the new column is
            // about to get: 0 for the first, 1 for the second.
            doc.m_dataColumnIndex << int(doc.m_columns.size());
            doc.m_columns << c;
            doc.m_dataWidths << 10;
        }
        doc.m_nDataCols = int(numberColumns.size());
    }
    // Replaces all rows with one row per given text. Texts and states are both cleared because
    // they are parallel lists, and a leftover state would be paired with the wrong row.
    void setRows(const QStringList& firstCells)
    {
        doc.m_rows.clear();
        doc.m_rowStates.clear();
        for (const QString& cell : firstCells) {
            // AppendEmptyRow() makes the row with its cells and its state, so only the first cell
            // remains to be filled in. This needs at least one data column, or there is no cell 0
            // to write.
            doc.AppendEmptyRow();
            doc.m_rows.last()[0] = cell;
        }
    }
    QStringList firstCells() const
    {
        QStringList out;
        for (const QStringList& row : doc.m_rows)
            out << row[0];
        return out;
    }
    CVkDoc doc;
};

// A range is written out as a bracketed sum, so that what follows applies to the whole of it:
// "#c12:10*2" becomes (#c10+#c11+#c12)*2, not a doubling of the last column alone. A colon with no
// "#c" before it, as in "b:c" or "#x2:3", is left as it stands, and so is a range with nothing
// after its colon.
TEST(VkDocRulesTest, RangesExpandIntoSums)
{
    const struct {
        const char16_t* formula;
        const char16_t* expanded;
    } cases[] = {
        {u"#c2:4", u"(#c2+#c3+#c4)"},
        {u"#c1:1", u"(#c1)"},
        {u"#c1:3+#c5:6", u"(#c1+#c2+#c3)+(#c5+#c6)"},
        // A reversed range sums the same columns.
        {u"#c4:2", u"(#c2+#c3+#c4)"},
        {u"#c12:10*2", u"(#c10+#c11+#c12)*2"},
        {u"#c2:x", u"(#c)x"},
        {u"#c2:", u"#c2:"},
        {u"iif(a,b:c)", u"iif(a,b:c)"},
        {u"#x2:3", u"#x2:3"},
        {u"#c1+2:3", u"(#c1+#c2+#c3)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVkDoc::ReplaceColumnReferences(QString::fromUtf16(c.formula)), QString::fromUtf16(c.expanded))
            << QString::fromUtf16(c.formula).toStdString();
}

// The scale shifts the decimal point before rounding: scale 1 turns 1,234.5 into 12345, and scale
// -2 turns 1234567 into 12345.67. Rounding takes halves away from zero (2.5 with no decimals gives
// 3), trailing zeros are dropped, and the zero test comes after rounding, which is why 0.001 at
// two decimals ends up blank. Thousands separators are accepted in the input but not written back,
// and text that is no number gives a blank cell.
TEST(VkDocRulesTest, FormatNumberColumnsScalesRoundsAndBlanksZero)
{
    const struct {
        int scale, decimals;
        const char16_t* cell;
        const char16_t* shown;
    } cases[] = {
        {1, 0, u"1,234.5", u"12345"},
        {0, 2, u"12.50", u"12.5"},
        {0, 2, u"12.00", u"12"},
        {0, 2, u"0.001", u""},
        {0, 2, u"", u""},
        {0, 2, u"abc", u""},
        {-2, 4, u"1234567", u"12345.67"},
        {0, 2, u"-1,000.456", u"-1000.46"},
        {0, 0, u"2.5", u"3"},
    };
    for (const auto& c : cases) {
        BareDoc bare({{c.scale, c.decimals}});
        bare.setRows({QString::fromUtf16(c.cell)});
        EXPECT_EQ(bare.doc.FormatNumberColumns(), 1);
        EXPECT_EQ(bare.firstCells(), QStringList{QString::fromUtf16(c.shown)}) << QString::fromUtf16(c.cell).toStdString();
    }
    // Without rows there is nothing to format and the result is 0, whereas the one-row documents
    // above give 1 even where the cell comes out blank.
    BareDoc empty;
    EXPECT_EQ(empty.doc.FormatNumberColumns(), 0);
}

// The argument is a change in the number of rows, not a new total. Taking 5 from three rows leaves
// a single blank row instead of none, adding 2 to that one gives 3, and taking 1 from three drops
// the last row.
TEST(VkDocRulesTest, ResizeRowsKeepsAtLeastOneRow)
{
    BareDoc bare;
    bare.setRows({u"1"_s, u"2"_s, u"3"_s});
    bare.doc.ResizeRows(-5);
    EXPECT_EQ(bare.firstCells(), QStringList{QString()});
    // The state text holds one character per data column, so the one-column document's fresh row
    // has "0".
    EXPECT_EQ(bare.doc.m_rowStates, QStringList{u"0"_s});
    bare.doc.ResizeRows(2);
    EXPECT_EQ(bare.doc.GetRowCount(), 3);
    bare.setRows({u"1"_s, u"2"_s, u"3"_s});
    bare.doc.ResizeRows(-1);
    EXPECT_EQ(bare.firstCells(), (QStringList{u"1"_s, u"2"_s}));
}

// The row count stays the same: as many rows as the block travels are lost on the side it moves
// towards, and the same number of blank rows appear on the side it leaves. Moving 4 to 6 up by 2
// drops rows 2 and 3 and leaves two blanks behind the block. Moving 1 to 2 down by 3 drops rows 3,
// 4 and 5 and leaves three blanks ahead of it.
TEST(VkDocRulesTest, MoveRowsLeavesEmptyRowsWhereTheBlockWas)
{
    const struct {
        int first, last, delta;
        QStringList expected;
    } cases[] = {
        {4, 6, -2, {u"0"_s, u"1"_s, u"4"_s, u"5"_s, u"6"_s, u""_s, u""_s, u"7"_s, u"8"_s, u"9"_s}},
        {1, 2, 3, {u"0"_s, u""_s, u""_s, u""_s, u"1"_s, u"2"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}},
        // A move beyond the ends goes as far as there are rows.
        {1, 1, -4, {u"1"_s, u""_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}},
        {8, 9, 1, {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}},
    };
    for (const auto& c : cases) {
        BareDoc bare;
        QStringList rows;
        for (int i = 0; i < 10; ++i)
            rows << QString::number(i);
        bare.setRows(rows);
        // Marks the first row of the block so it can be followed. After the move the row is found
        // again by its cell text, which works because the ten numbers are all different.
        bare.doc.m_rowStates[c.first] = u"1"_s;
        bare.doc.MoveRows(c.first, c.last, c.delta);
        EXPECT_EQ(bare.firstCells(), c.expected) << c.first << ' ' << c.delta;
        EXPECT_EQ(bare.doc.m_rowStates.size(), 10);
        // The state text moves with its row.
        EXPECT_EQ(bare.doc.m_rowStates[bare.firstCells().indexOf(QString::number(c.first))], u"1"_s);
    }
}

// Length is counted in GB18030 bytes, not characters. A name of up to 30 bytes is kept whole; a
// longer one is cut to at most 28 bytes and given three dots. In the four-byte case byte 28 would
// fall inside the last character, so the cut moves back to 27 bytes.
TEST(VkDocRulesTest, TitlesAreCutAtThirtyBytesWithoutHalvingACharacter)
{
    const QString thirty = QString(30, u'a');
    const QString cjk = u"凭证"_s.repeated(7) + u"abc"_s;   // 31 bytes, the cut falls after 14 characters
    const QString fourByte = QString(27, u'b') + QString::fromUcs4(U"\U00020000");  // 31 bytes
    const struct {
        QString name, title;
    } cases[] = {
        {thirty, thirty},
        {thirty + u'z', QString(28, u'a') + u"..."_s},
        {cjk, u"凭证"_s.repeated(7) + u"..."_s},
        {fourByte, QString(27, u'b') + u"..."_s},
        {u"记账凭证"_s, u"记账凭证"_s},
    };
    // Confirms the premise of that case: 27 single-byte letters and one four-byte character make
    // 31 bytes, one over the limit. With another encoded length the case would no longer test a
    // cut inside a character.
    ASSERT_EQ(ToGb18030(fourByte).size(), 31);
    for (const auto& c : cases) {
        CVkDoc doc;
        doc.m_entry.strName = c.name;
        // The text passed in does not reach the title here, because the entry's name takes its
        // place.
        doc.SetTitle(u"ignored"_s);
        EXPECT_EQ(doc.GetTitle(), c.title);
    }
}

// The two kinds of copy differ. A newly constructed copy starts with the page-sum flag at 0, while
// assignment leaves the target's own flag untouched, so c keeps its 1 although everything else
// checked comes from a.
TEST(VkDocRulesTest, EntryCopiesLeaveThePageSumFlagOut)
{
    VkDocEntry a;
    a.nForm = 3;
    a.bPageSum = 1;
    a.strName = u"名"_s;
    a.strRight = u"0114"_s;
    a.bEnabled = 1;
    a.bCopy = 1;
    VkDocEntry b(a);
    EXPECT_EQ(b.bPageSum, 0);
    EXPECT_EQ(b.nForm, 3);
    EXPECT_EQ(b.strRight, u"0114"_s);
    EXPECT_EQ(b.bCopy, 1);
    VkDocEntry c;
    c.bPageSum = 1;
    c = a;
    EXPECT_EQ(c.bPageSum, 1);
    EXPECT_EQ(c.strName, u"名"_s);

    CVkDocTemplate t(1, u"A"_s, u"B"_s, u"C"_s, 5, 0);
    // An empty title falls back to the entry's name, as the first entry shows; the second has a
    // title of its own and keeps it.
    t.AddEntry(2, u"名称"_s, QString(), 1, u"0001"_s, 130, 0);
    t.AddEntry(3, u"名称"_s, u"说明"_s, 0, u"0002"_s, 131, 1);
    EXPECT_EQ(t.m_entries[0].strTitle, u"名称"_s);
    EXPECT_EQ(t.m_entries[1].strTitle, u"说明"_s);
    EXPECT_EQ(t.m_entries[0].bEnabled, 1);
}

// ---------------------------------------------------------------- opened through the template

TEST_F(DocViewTest, TheFirstOpeningStoresTheDefaultsAndTheSecondLoadsThem)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    // On a first opening the defaults are asked for between BuildGrid and OnColumnsMapped, and
    // FixStoredColumns and OnTemplateReady run twice: once while the defaults are put together and
    // once more at the end. The second opening below logs that pair just once and asks for no
    // defaults. The order matters to document classes that override these hooks.
    EXPECT_EQ(HookLog(), (QStringList{u"InitDocument"_s, u"OnInitDocument"_s, u"QueryBeforeLoad 1"_s,
                                      u"BuildGrid"_s, u"GetDefaultTitle"_s, u"GetDefaultColumns"_s,
                                      u"FixStoredColumns"_s, u"GetDefaultNotes"_s, u"OnTemplateReady"_s,
                                      u"MakeDefaultHeaderBlocks"_s, u"FixStoredColumns"_s, u"OnTemplateReady"_s,
                                      u"OnColumnsMapped"_s, u"OnNewDocument"_s, u"OnOpenFrame"_s,
                                      u"EvalAllRows"_s, u"FormatNumberColumns"_s, u"OnInitialUpdate"_s}));
    EXPECT_EQ(rows(u"VkFormList"_s), 1);
    EXPECT_EQ(rows(u"VkFormFormula"_s), 8);
    EXPECT_EQ(rows(u"VkFormTopWord"_s), 7);
    EXPECT_EQ(rows(u"VkFormHeadNote"_s), 4);
    EXPECT_EQ(ExecScalarString(db(), u"SELECT Trim(sWords) FROM VkFormTopWord WHERE nFlag=777 AND nCol1=2"_s),
              u"金额\\甲"_s);
    // Taken as a copy, because the document it belongs to is closed before the comparison.
    const CFormTemplate stored = doc->m_template;
    EXPECT_EQ(logEntries(), QStringList{u"13 打开文档：测试凭证录入"_s});
    doc->OnCloseDocument();
    Settle();

    // The log goes on growing across openings, so it is emptied here to hold the second one alone.
    HookLog().clear();
    doc = open();
    ASSERT_TRUE(doc);
    EXPECT_EQ(HookLog(), (QStringList{u"InitDocument"_s, u"OnInitDocument"_s, u"QueryBeforeLoad 1"_s,
                                      u"BuildGrid"_s, u"FixStoredColumns"_s, u"OnTemplateReady"_s,
                                      u"OnColumnsMapped"_s, u"OnNewDocument"_s, u"OnOpenFrame"_s,
                                      u"EvalAllRows"_s, u"FormatNumberColumns"_s, u"OnInitialUpdate"_s}));
    // Still eight rows: loading a stored layout must not add its columns a second time.
    EXPECT_EQ(rows(u"VkFormFormula"_s), 8);
    EXPECT_EQ(doc->m_template.m_formulas, stored.m_formulas);
    EXPECT_EQ(doc->m_template.m_topWords, stored.m_topWords);
    EXPECT_EQ(doc->m_template.sFna, u"测试凭证"_s);
}

// A window that only shows figures opens without writing its layout, so it never waits on
// another operator who reads or saves: no busy message, the defaults shown all the same, and
// the year file unchanged (its change counter, read from another connection). A second
// opening in the run shows what the first showed, still without writing.
TEST_F(DocViewTest, AReadOnlyFirstOpeningWritesNothingAndDoesNotWaitOnAnotherOperator)
{
    CTestDoc::readOnly = true;
    sqlite3* watcher = nullptr;
    // The counter has to be read on a connection of its own. SQLite's data_version changes when
    // some other connection commits to the file, and it does not report a connection's own
    // commits, so asking through db() would miss the very writes looked for.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db().GetName()).constData(), &watcher, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto changes = [&] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &statement, nullptr);
        // A failed query gives -1, which the check on the starting value catches. Otherwise two
        // failures would compare equal and pass as an unchanged file.
        const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return version;
    };
    const qint64 before = changes();
    ASSERT_GE(before, 0);
    CFormTemplate first;
    // His long read, then his save under way.
    for (const char* lock : {"SHARED", "IMMEDIATE"}) {
        SCOPED_TRACE(lock);
        OtherOperatorLock other(db().GetName(), lock);
        ASSERT_TRUE(other.held());
        PromptScript prompts;
        prompts.answer(IDCANCEL);  // a busy message, were one to come
        CTestDoc* doc = open();
        EXPECT_EQ(prompts.messages(), QStringList());
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_template.m_formulas.size(), 8);
        EXPECT_EQ(doc->GetDataColumnCount(), 7);
        // The first pass keeps its layout as the reference and the second is compared with it. An
        // empty formula list tells the passes apart, which works because a shown layout has eight.
        if (first.m_formulas.isEmpty())
            first = doc->m_template;
        EXPECT_EQ(doc->m_template, first);
        doc->OnCloseDocument();
        Settle();
    }
    EXPECT_EQ(changes(), before) << "the year file was written";
    EXPECT_EQ(rows(u"VkFormList"_s), 0);
    EXPECT_EQ(rows(u"VkFormFormula"_s), 0);
    sqlite3_close_v2(watcher);
}

// The layout a first opening shows is the one storing it and reading it back gives (texts,
// the page-sum mark, the order of the header blocks and of the head fields, which the test
// document's defaults do not keep), whether the window stores it itself or, showing figures
// only, keeps it unwritten until the operator stores a layout: later openings then read the
// same layout from the file.
TEST_F(DocViewTest, TheFirstLayoutIsWhatStoringItAndReadingItBackGives)
{
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editing");
        // Removes the layout stored by the pass before, so that both passes are first openings.
        // Without it the read-only pass would load the rows written by the editing one.
        CFormTemplate::DeleteTemplate(kTestFlag, entry().nForm, db());
        CTestDoc::readOnly = readOnly;
        CTestDoc* doc = open();
        ASSERT_TRUE(doc);
        const CFormTemplate shown = doc->m_template;
        const int columns = doc->GetDataColumnCount();
        doc->OnCloseDocument();
        Settle();
        if (readOnly) {
            // The operator stores the layout as shown (the property sheet's store).
            EXPECT_EQ(rows(u"VkFormList"_s), 0);
            CFormTemplate stored = shown;
            // The copied layout is tied to the database, template number and form it is to be
            // stored under before any of its save calls run.
            stored.Bind(&db(), kTestFlag, entry().nForm);
            // The list row and the three detail tables are written in one transaction and
            // committed together after the last of them, so a layout is not left half stored.
            JetTransaction transaction(db());
            stored.InsertListRow();
            stored.SaveFormulas();
            stored.SaveTopWords();
            stored.SaveHeadNotes();
            transaction.commit();
        }
        // Reads the layout into a fresh object, so the comparison is with what the file holds and
        // not with anything the document still has in memory.
        CFormTemplate read(&db(), kTestFlag, entry().nForm);
        ASSERT_EQ(read.LoadHead(), 1);
        read.LoadFormulas();
        read.LoadTopWords();
        read.LoadHeadNotes();
        // The notes and the header texts are compared on their own first, so that a failure shows
        // which part differs before the whole layout is compared.
        EXPECT_EQ(shown.m_headNotes, read.m_headNotes);
        EXPECT_EQ(shown.m_topWords, read.m_topWords);
        EXPECT_EQ(shown, read);
        doc = open();
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_template, shown);
        EXPECT_EQ(doc->GetDataColumnCount(), columns);
        doc->OnCloseDocument();
        Settle();
    }
}

TEST_F(DocViewTest, ColumnsFormulasAndPassesComputeEachRow)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    // The hidden column is no data column; "@04" brought in column 4's range, times 2; the
    // "1:" column sums the results of pass 0.
    EXPECT_EQ(doc->GetDataColumnCount(), 7);
    // One width per data column, in screen order; the hidden column has no entry here although it
    // is among the eight formulas.
    EXPECT_EQ(doc->m_dataWidths, (QList<int>{20, 12, 10, 12, 12, 12, 10}));
    EXPECT_EQ(doc->m_columns[4].formula, u"#c2:3*2"_s);
    EXPECT_EQ(doc->m_template.m_formulas[6].nType, 7);
    // Columns in formulas count from 1, cells in a row from 0, so #c2 is cell 1. In the first row
    // 1234.5+2 gives 1236.5, twice that gives 2473, and the pass-1 column adds both to 3709.5. In
    // the second row the same steps give 10.5, 21 and 31.5.
    const QList<QStringList> expected = {
        {u"工资"_s, u"1234.5"_s, u"2"_s, u"1236.5"_s, u"2473"_s, u"3709.5"_s, u"y(1)"_s},
        {u"奖金"_s, u"10"_s, u"0.5"_s, u"10.5"_s, u"21"_s, u"31.5"_s, u""_s},
    };
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(doc->m_rows[r].mid(0, 7), expected[r]) << r;

    // Column variables are typed: a text column compared as text, a number as a number.
    CCaculateChild evaluator;
    QList<int> columns;
    QStringList formulas;
    ASSERT_TRUE(doc->CompileFormulas(evaluator, columns, formulas));
    // CompileFormulas() returns the zero-based positions of the computed columns and, in the same
    // order, their formulas. Ranges are already expanded, but the "1:" prefix is still there,
    // since EvalRowFormulas() reads the pass from it.
    EXPECT_EQ(columns, (QList<int>{3, 4, 5}));
    EXPECT_EQ(formulas, (QStringList{u"(#c2+#c3)"_s, u"(#c2+#c3)*2"_s, u"1:(#c4+#c5)"_s}));
    CVkVar var;
    ASSERT_TRUE(evaluator.m_varTab.Find(u"#c1"_s, &var));
    EXPECT_EQ(var.nType, 5);
    ASSERT_TRUE(evaluator.m_varTab.Find(u"#c2"_s, &var));
    EXPECT_EQ(var.nType, 4);

    // Passes are sorted before the sweeps: a pass-1 formula listed first still sees pass 0.
    QList<int> reordered{5, 3};
    QStringList reorderedFormulas{u"1:#c4*10"_s, u"#c2+1"_s};
    doc->m_rows[0][1] = u"5"_s;
    // Cell 1 is 5, so pass 0 puts 5+1=6 into cell 3 and pass 1 then puts 6*10=60 into cell 5. Run
    // in the order listed, cell 5 would have been computed from the earlier 1236.5 in cell 3.
    doc->EvalRowFormulas(evaluator, reordered, reorderedFormulas, 0);
    EXPECT_EQ(doc->m_rows[0][3], u"6"_s);
    EXPECT_EQ(doc->m_rows[0][5], u"60"_s);

    // A formula whose comment cannot be stripped stops every computation with its message.
    doc->m_columns[3].formula = u"/*注*/\"x{y"_s;
    doc->m_rows[1][3] = u"留"_s;
    PromptScript script;
    doc->EvalAllRows();
    // The document has two rows but gives one message: the formulas are compiled once for the
    // whole run, not once for each row. The marker put into the second row must still be there
    // afterwards, so a run that fails leaves that cell alone.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"栏公式：“\"x{y”出错！"_s);
    EXPECT_EQ(doc->m_rows[1][3], u"留"_s);
}

TEST_F(DocViewTest, HeadAndTailFieldsAreFoundByTheirPrompts)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    doc->OnCloseDocument();
    Settle();
    doc = open();  // loaded: the 8 % field comes first
    ASSERT_TRUE(doc);
    // m_headFields has one list per header block, holding positions in m_headNotes, not texts. The
    // state text has one character for each field of its block, which makes it "00" for the first
    // block and empty for the second, which has no input fields.
    ASSERT_EQ(doc->m_headFields.size(), 2);
    EXPECT_EQ(doc->m_headFields[0].size(), 2);
    EXPECT_TRUE(doc->m_headFields[1].isEmpty());
    EXPECT_EQ(doc->m_headStates, (QStringList{u"00"_s, u""_s}));
    ASSERT_EQ(doc->m_tailFields.size(), 1);
    EXPECT_EQ(doc->m_template.m_headNotes[doc->m_headFields[0][0]].sNote, u"编号"_s);

    // For the head the first two arguments are the block and the field within it, so this fills
    // the second field of the first block, the date. The tail is addressed in the same way.
    doc->SetCellText(0, 1, u"HEAD"_s, u"2007-01-31"_s);
    doc->SetCellText(0, 0, u"TAIL"_s, u"张三"_s);
    // The string works both ways: it goes in as the prompt to look for and comes back as the text
    // typed into that field. When no input field has the prompt, the result is false and the
    // string is emptied, so the prompt does not survive the call.
    QString text = u"日期"_s;
    EXPECT_TRUE(doc->GetNoteFieldText(text));
    EXPECT_EQ(text, u"2007-01-31"_s);
    text = u"制单"_s;
    EXPECT_TRUE(doc->GetNoteFieldText(text));
    EXPECT_EQ(text, u"张三"_s);
    text = u"单位"_s;  // a fixed text is no input field
    EXPECT_FALSE(doc->GetNoteFieldText(text));
    EXPECT_EQ(text, QString());

    QString cell, type;
    int width = 0, decimals = 0;
    doc->GetCellText(0, 1, u"HEAD"_s, cell, type, width, decimals);
    EXPECT_EQ(cell, u"2007-01-31"_s);
    EXPECT_EQ(type, u"STRING"_s);
    EXPECT_EQ(width, 10);
    // In the body the arguments are row and data column, both from 0. The decimals come from the
    // column, not from the cell's text, hence 2 for a plain "10".
    doc->GetCellText(1, 1, u"TEXT"_s, cell, type, width, decimals);
    EXPECT_EQ(cell, u"10"_s);
    EXPECT_EQ(type, u"NUMBER"_s);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(decimals, 2);

    int first = 0;
    QList<int> found;
    // The wanted columns may be given in any order. They come back sorted, with the zero-based
    // position of the first, so {3, 2} gives {2, 3} starting at 1. Columns 1 and 3 have column 2
    // between them and are refused.
    EXPECT_TRUE(doc->FindContiguousColumns(doc->m_template, first, found, {3, 2}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(found, (QList<int>{2, 3}));
    EXPECT_FALSE(doc->FindContiguousColumns(doc->m_template, first, found, {1, 3}));
    // The two lookups differ for a hidden column. Number 7 has position 6 in the full column list
    // but no place among the data columns, so the data lookup gives -1, and a caller must check
    // for that before using it as a cell index.
    EXPECT_EQ(doc->GetDataColumnIndex(103), 2);
    EXPECT_EQ(doc->GetDataColumnIndex(7), -1);
    EXPECT_EQ(doc->GetColumnIndex(7), 6);
}

TEST_F(DocViewTest, NewDocumentsParametersAndACancelledQuery)
{
    CTestDoc* doc = open(false);
    ASSERT_TRUE(doc);
    // A new document takes another path after OnNewDocument: OnNewFrame and one appended empty row
    // stand where an opened one has OnOpenFrame, the evaluation of its rows and the formatting.
    EXPECT_EQ(HookLog().mid(HookLog().indexOf(u"OnNewDocument"_s)),
              (QStringList{u"OnNewDocument"_s, u"OnNewFrame"_s, u"AppendEmptyRow"_s, u"OnInitialUpdate"_s}));
    EXPECT_TRUE(HookLog().contains(u"QueryBeforeLoad 0"_s));
    EXPECT_EQ(doc->GetRowCount(), 1);
    EXPECT_EQ(doc->m_rows[0].size(), 7);
    EXPECT_EQ(doc->m_rowStates, QStringList{u"0000000"_s});
    EXPECT_EQ(logEntries(), QStringList{u"12 新建文档：测试凭证录入"_s});

    HookLog().clear();
    ASSERT_TRUE(docTemplate->OpenEntryWithParams(entry(), {u"01"_s, u"101"_s}, true));
    // The two initialising hooks at the start are skipped. Parameters the document does not accept
    // are followed by the ordinary query; once acceptParams is set, the query is left out and the
    // grid is built straight away.
    EXPECT_EQ(HookLog().mid(2, 3),
              (QStringList{u"OpenWithParams 01,101"_s, u"QueryBeforeLoad 1"_s, u"BuildGrid"_s}));
    HookLog().clear();
    CTestDoc::acceptParams = true;
    ASSERT_TRUE(docTemplate->OpenEntryWithParams(entry(), {u"02"_s}, true));
    EXPECT_EQ(HookLog().mid(2, 2), (QStringList{u"OpenWithParams 02"_s, u"BuildGrid"_s}));
    Settle();
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 3);

    // Taken while three documents are open, so the refused openings below are measured against it.
    // They must leave no document, window or log entry behind.
    const int before = CTestDoc::alive;
    const QStringList logged = logEntries();
    CTestDoc::acceptParams = false;
    CTestDoc::acceptQuery = false;
    EXPECT_EQ(docTemplate->OpenEntry(entry(), true, true, false), nullptr);
    EXPECT_EQ(docTemplate->OpenEntryWithParams(entry(), {u"x"_s}, true), nullptr);
    Settle();
    EXPECT_EQ(CTestDoc::alive, before);
    EXPECT_EQ(logEntries(), logged);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 3);

    // Properties only: built, never shown, not logged.
    static int sheets = 0;
    // The counter is static so that the lambda can reach it without a capture. The runner holds
    // for the whole process, so it is taken out again after use, or later tests would find a
    // property sheet installed.
    SetDocPropertySheetRunner([](CVkDoc*) { ++sheets; return false; });
    EXPECT_EQ(docTemplate->OpenEntry(entry(), true, true, true), nullptr);
    SetDocPropertySheetRunner(nullptr);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(CTestDoc::alive, before);
    EXPECT_EQ(logEntries(), logged);
}

TEST_F(DocViewTest, ATemplateWithoutColumnsStaysUnstoredAndKeepsOneRow)
{
    // The template makes its document from a class name, so the plain document class has to be
    // registered under that name before it can be opened.
    RegisterDocClass<CVkDoc>(u"CVkDoc"_s);
    CVkDocTemplate plain(kTestResource, u"CVkDoc"_s, u"CFormChildFrm"_s, u"CTestView"_s, 778, 0);
    plain.AddEntry(0, u"空白"_s, QString(), 0, u"0001"_s, 130, 0);
    CVkDoc* doc = plain.OpenEntry(plain.m_entries[0], true, true, false);
    ASSERT_TRUE(doc);
    // A layout with no columns is not stored even though this is a first opening. The document
    // still gets its one row, which then has no data cells.
    EXPECT_EQ(ExecScalarLong(db(), u"SELECT Count(*) FROM VkFormList WHERE nFlag=778"_s), 0);
    EXPECT_EQ(doc->GetRowCount(), 1);
    EXPECT_EQ(doc->GetDataColumnCount(), 0);
    EXPECT_TRUE(doc->m_headFields.isEmpty());
    EXPECT_TRUE(doc->UpdateReadOnly());
    EXPECT_FALSE(frame->QueryCommand(ID_FILE_SAVE).m_bEnabled);
    doc->OnCloseDocument();
    Settle();
}

// The three templates fail on an unknown document class, an unknown view class and an unknown
// resource. Each returns null with the same message. The count of living documents must be back at
// 0 as well, which covers a document that was made before a later step failed.
TEST_F(DocViewTest, ClassesThatCannotBeMadeGiveTheCreationMessage)
{
    PromptScript script;
    CVkDocTemplate noDoc(kTestResource, u"CNoSuchDoc"_s, u"CFormChildFrm"_s, u"CTestView"_s, kTestFlag, 0);
    EXPECT_EQ(noDoc.OpenEntry(entry(), true, true, false), nullptr);
    CVkDocTemplate noView(kTestResource, u"CTestDoc"_s, u"CFormChildFrm"_s, u"CNoSuchView"_s, kTestFlag, 0);
    EXPECT_EQ(noView.OpenEntry(entry(), true, true, false), nullptr);
    CVkDocTemplate noResource(4711, u"CTestDoc"_s, u"CFormChildFrm"_s, u"CTestView"_s, kTestFlag, 0);
    EXPECT_EQ(noResource.OpenEntry(entry(), true, true, false), nullptr);
    Settle();
    ASSERT_EQ(script.shown().size(), 3u);
    for (const PromptRecord& shown : script.shown())
        EXPECT_EQ(shown.text, u"未能创建文档。"_s);
    EXPECT_EQ(CTestDoc::alive, 0);
    EXPECT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(logEntries().isEmpty());
}

TEST_F(DocViewTest, TheConditionListIsKeptPerTemplateNumber)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    docTemplate->m_conditions = {u"月份='01'"_s, u"科目 Like '1*'"_s};
    doc->OnCloseDocument();
    Settle();
    // Changes the list while no document is open. The next opening reads the stored list over it,
    // which shows that closing writes the conditions and opening brings them back.
    docTemplate->m_conditions = {u"别的"_s};
    doc = open();
    EXPECT_EQ(docTemplate->m_conditions, (QStringList{u"月份='01'"_s, u"科目 Like '1*'"_s}));

    // A list the settings table refuses is not half written: the old one stays.
    docTemplate->m_conditions = {u"新"_s, QString(300, u'x')};
    PromptScript script;
    doc->OnCloseDocument();
    Settle();
    EXPECT_EQ(script.shown().size(), 1u);
    // Emptied first, so that what the next opening shows can only have come from the settings
    // table.
    docTemplate->m_conditions.clear();
    doc = open();
    EXPECT_EQ(docTemplate->m_conditions, (QStringList{u"月份='01'"_s, u"科目 Like '1*'"_s}));
}

TEST_F(DocViewTest, ClosingAsksAboutChangesAndSaves)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    // A QPointer turns null once the window is destroyed, so it can be tested after each attempt
    // to close; a plain pointer would be left dangling.
    QPointer<QMdiSubWindow> window = frame->GetMdiArea()->subWindowList().value(0);
    CTestDoc::modified = true;
    {
        PromptScript script;
        script.answer(IDCANCEL);
        EXPECT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
        Settle();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, u"当前文档已发生了变化，存盘吗？"_s);
        // The style also carries bits for the icon and the default button, so only the button set
        // is compared.
        EXPECT_EQ(script.shown()[0].style & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
        EXPECT_TRUE(window);
        EXPECT_EQ(CTestDoc::saves, 0);
    }
    {
        // Yes with a failing save keeps the window.
        CTestDoc::saveSucceeds = false;
        PromptScript script;
        script.answer(IDYES);
        window->close();
        Settle();
        EXPECT_TRUE(window);
        // The counter records attempts, the failed one included, which is why the successful save
        // below brings it to 2.
        EXPECT_EQ(CTestDoc::saves, 1);
    }
    {
        CTestDoc::saveSucceeds = true;
        PromptScript script;
        script.answer(IDYES);
        window->close();
        Settle();
        EXPECT_FALSE(window);
        EXPECT_EQ(CTestDoc::saves, 2);
        EXPECT_EQ(CTestDoc::alive, 0);
    }
    doc = open();
    CTestDoc::modified = false;
    {
        PromptScript script;
        EXPECT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
        Settle();
        EXPECT_TRUE(script.shown().empty());
        EXPECT_EQ(CTestDoc::alive, 0);
    }
}

TEST_F(DocViewTest, ClosingTheProgramAsksEachChangedDocument)
{
    open();
    open();
    CTestDoc::modified = true;
    {
        PromptScript script;
        // The answers are used in order: No lets the first document go unsaved, Cancel on the
        // second stops the program from closing. The first is not brought back, so one window
        // remains for the next part.
        script.answer(IDNO).answer(IDCANCEL);
        EXPECT_FALSE(frame->close());
        Settle();
        EXPECT_EQ(script.shown().size(), 2u);
        EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(CTestDoc::alive, 1);
    }
    {
        PromptScript script;
        script.answer(IDNO);
        EXPECT_TRUE(frame->close());
        Settle();
        EXPECT_EQ(CTestDoc::alive, 0);
    }
}

TEST_F(DocViewTest, DocumentCommandsFollowTheirRules)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(frame->QueryCommand(ID_FILE_SAVE).m_bEnabled);
    EXPECT_TRUE(frame->QueryCommand(ID_FILE_SAVE_AS).m_bEnabled);
    // No sheet installed (a form module made by an earlier test installs one for the process).
    SetDocPropertySheetRunner(nullptr);
    EXPECT_FALSE(frame->QueryCommand(ID_DOCUMENT_PROPERTIES).m_bEnabled);

    static QList<CVkDoc*> shown;
    SetDocPropertySheetRunner([](CVkDoc* d) { shown << d; return false; });
    EXPECT_TRUE(frame->QueryCommand(ID_DOCUMENT_PROPERTIES).m_bEnabled);
    EXPECT_TRUE(frame->SendCommand(ID_DOCUMENT_PROPERTIES));
    EXPECT_EQ(shown, QList<CVkDoc*>{doc});
    // The sheet is still installed here, so it is the header count of 0 alone that disables the
    // command.
    doc->m_template.nTopNum = 0;
    EXPECT_FALSE(frame->QueryCommand(ID_DOCUMENT_PROPERTIES).m_bEnabled);
    SetDocPropertySheetRunner(nullptr);

    // A save clears the view's changed mark, and so does save as: the window then holds
    // what is stored, and closing it asks nothing.
    auto* view = static_cast<CTestView*>(doc->GetFirstView());
    view->changed = true;
    EXPECT_TRUE(doc->HasUnsavedEdits());
    EXPECT_TRUE(frame->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_FALSE(view->changed);
    EXPECT_FALSE(doc->HasUnsavedEdits());
    view->changed = true;
    EXPECT_TRUE(frame->SendCommand(ID_FILE_SAVE));
    EXPECT_FALSE(view->changed);
    EXPECT_FALSE(doc->HasUnsavedEdits());
    // Save as calls SaveData with 1 and a plain save calls it with 0, in the order sent above.
    EXPECT_EQ(HookLog().mid(HookLog().size() - 2), (QStringList{u"SaveData 1"_s, u"SaveData 0"_s}));
    // A read-only document reports no unsaved edits even when its view is marked as changed. The
    // switch is set back afterwards because the shortcut below has to save.
    view->changed = true;
    CTestDoc::readOnly = true;
    EXPECT_FALSE(doc->HasUnsavedEdits());
    CTestDoc::readOnly = false;

    // The template's accelerators run their commands.
    for (QAction* action : doc->GetFrame()->actions())
        if (action->shortcut() == QKeySequence(u"Ctrl+S"_s))
            action->trigger();
    EXPECT_EQ(HookLog().last(), u"SaveData 0"_s);
    // Save as, save and the shortcut make three. This count is what proves the shortcut ran: the
    // last log line was already "SaveData 0" before it, and the loop does nothing if no action has
    // that key.
    EXPECT_EQ(CTestDoc::saves, 3);

    // A document that was never opened through a template has nothing to save: it may be closed
    // without a question, and its save command is off. Its text file name is then just the
    // extension in the home folder.
    CVkDoc readOnly;
    EXPECT_TRUE(readOnly.SaveModified());
    CCmdUI ui(ID_FILE_SAVE);
    readOnly.OnCmdMsg(ID_FILE_SAVE, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(readOnly.GetTextFileName(), QDir::homePath() + u"/.TXT"_s);
}

}  // namespace
