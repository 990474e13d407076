/*
 * Checks how a column's format string is taken apart and put together, and how whole templates are
 * kept in a year file. The format tests use CFormFormula alone. The others work on a new database,
 * where a template is known by its flag and form number: sample() builds one in memory, store()
 * writes its list row and three sets of parts, and load() reads them into an empty object, so what
 * is compared came from the tables. Raw SQL is used where the stored rows themselves matter.
 */
#include "DocViewTestSupport.h"

#include "data/VkDbset.h"
#include "docview/FormTemplate.h"

namespace {

// A year file with the system tables and nothing else running.
class FormTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to exist before the system tables can be created in it.
        db.Create(folders.path(u"2007.rwd"_s));
        app.CreateSystemTables(db);
    }
    // The title and the header word each contain a single quote, which would end a string literal
    // early if a save pasted the text into its SQL.
    CFormTemplate sample(int flag, int form)
    {
        CFormTemplate t(&db, flag, form);
        t.sFna = u"总账's"_s;
        t.nTopNum = 2;
        CFormFormula f;
        f.Set(101, 2010, 0, 2, u"科目/STRING/LEFT/0/0"_s);
        t.m_formulas << f;
        f.Set(100, 1212, 1, 2, u"金额/NUMBER/RIGHT/12/0/#c1:2"_s);
        t.m_formulas << f;
        CFormTopWord w;
        w.Set(1, 1, 2, 1, u"标'题"_s);
        t.m_topWords << w;
        CFormHeadNote n;
        n.Set(1, 0, 1020, 1, 1, u"制单"_s, u"制单："_s);
        t.m_headNotes << n;
        return t;
    }
    void store(CFormTemplate& t)
    {
        t.InsertListRow();
        t.SaveFormulas();
        t.SaveTopWords();
        t.SaveHeadNotes();
    }
    // Starts from an object that knows only its flag and form number, so a part that was not
    // stored comes back missing.
    CFormTemplate load(int flag, int form)
    {
        CFormTemplate t;
        t.Bind(&db, flag, form);
        t.LoadHead();
        t.LoadFormulas();
        t.LoadTopWords();
        t.LoadHeadNotes();
        return t;
    }
    long count(const QString& sql) { return ExecScalarLong(db, sql); }

    // Members are destroyed in reverse order, so db goes before the folders its file lies in.
    UserFolders folders;
    TestApp app;
    JetDb db;
};

TEST(FormFormulaTest, ParseFormatSplitsTheSixFields)
{
    // The parts are name, type, alignment, digits, scale and formula. With two digits the first is
    // the total and the second the kind, so 22 gives 2 and 2. A single digit is the kind, and the
    // total then takes its default: 1 for NUMBER, 0 for the text types here. The formula is
    // everything after the fifth slash, so #c1/#c2/2 keeps its own slashes.
    struct Case {
        QString format, name, type, align;
        int kind, scale, total;
        QString formula;
    } cases[] = {
        {u"%s/NUMBER/RIGHT/1/0/y(%s)"_s, u"%s"_s, u"NUMBER"_s, u"RIGHT"_s, 1, 0, 1, u"y(%s)"_s},
        {u"对账/STRING 012/LEFT"_s, u"对账"_s, u"STRING 012"_s, u"LEFT"_s, 0, 0, 0, u""_s},
        // A total digit on a text column is dropped.
        {u"摘要/STRING/MID/21"_s, u"摘要"_s, u"STRING"_s, u"MID"_s, 1, 0, 0, u""_s},
        {u"名称"_s, u"名称"_s, u"MDBSTRING"_s, u"LEFT"_s, 0, 0, 0, u""_s},
        {u"金额/NUMBER/RIGHT/22/-2/#c1/#c2/2"_s, u"金额"_s, u"NUMBER"_s, u"RIGHT"_s, 2, -2, 2, u"#c1/#c2/2"_s},
        // Empty fields keep their defaults; three digits: only the last is read, as the kind.
        {u"//RIGHT/102//x"_s, u""_s, u"MDBSTRING"_s, u"RIGHT"_s, 2, 0, 0, u"x"_s},
        {u"数/NUMBER//0/3"_s, u"数"_s, u"NUMBER"_s, u"LEFT"_s, 0, 3, 1, u""_s},
        {u"数/NUMBER/LEFT/1x/ab"_s, u"数"_s, u"NUMBER"_s, u"LEFT"_s, 0, 0, 1, u""_s},
        {u""_s, u""_s, u"MDBSTRING"_s, u"LEFT"_s, 0, 0, 0, u""_s},
    };
    for (const Case& c : cases) {
        CFormFormula f;
        f.sFormula = c.format;
        QString name, type, align, formula;
        // No case expects -1, so a number that ParseFormat left unset would fail the comparison.
        int kind = -1, scale = -1, total = -1;
        f.ParseFormat(name, type, align, kind, formula, scale, total);
        EXPECT_EQ(name, c.name) << c.format.toStdString();
        EXPECT_EQ(type, c.type) << c.format.toStdString();
        EXPECT_EQ(align, c.align) << c.format.toStdString();
        EXPECT_EQ(kind, c.kind) << c.format.toStdString();
        EXPECT_EQ(scale, c.scale) << c.format.toStdString();
        EXPECT_EQ(total, c.total) << c.format.toStdString();
        EXPECT_EQ(formula, c.formula) << c.format.toStdString();
    }
}

TEST(FormFormulaTest, SetFormatWritesTheStringAndDropsTheFieldCode)
{
    // The digits are written total first, so total 1 and kind 2 give 12. In the first case the
    // empty type and alignment become STRING and LEFT, the unknown kind 5 becomes 0, and the total
    // is dropped because the column is text. Kinds 1 and 2 take the field code out of nType, so
    // 105 becomes 100 and 5 becomes 0; the columns that end with kind 0 keep 105 and 112.
    struct Case {
        int nType;
        QString name, type, align;
        int kind;
        QString formula;
        int scale, total;
        QString format;
        int nTypeAfter;
    } cases[] = {
        {105, u"栏"_s, u""_s, u""_s, 5, u""_s, 0, 1, u"栏/STRING/LEFT/00/0/"_s, 105},
        {105, u"栏"_s, u"NUMBER"_s, u"RIGHT"_s, 2, u"#c1*2"_s, 1, 1, u"栏/NUMBER/RIGHT/12/1/#c1*2"_s, 100},
        {5, u"栏"_s, u"NUMBER"_s, u"MID"_s, 1, u"y(1)"_s, -3, 2, u"栏/NUMBER/MID/21/-3/y(1)"_s, 0},
        {112, u"栏"_s, u"CLASSNOSTRING"_s, u"LEFT"_s, 0, u""_s, 9, 2, u"栏/CLASSNOSTRING/LEFT/00/9/"_s, 112},
    };
    for (const Case& c : cases) {
        CFormFormula f;
        f.nType = c.nType;
        f.SetFormat(c.name, c.type, c.align, c.kind, c.formula, c.scale, c.total);
        EXPECT_EQ(f.sFormula, c.format);
        EXPECT_EQ(f.nType, c.nTypeAfter) << c.format.toStdString();
    }
}

TEST_F(FormTemplateTest, ATemplateRoundTripsWithQuotesAndItsTabMarker)
{
    CFormTemplate t = sample(100, 3);
    t.bPageSum = 1;
    store(t);
    // Reads the row past the template class: bPageSum has no column in this check but shows as a
    // tab before the title, which loading takes off again.
    EXPECT_EQ(ExecScalarString(db, u"SELECT sFna AS Expr1000 FROM VkFormList WHERE nFlag=100"_s), u"\t总账's"_s);

    CFormTemplate back = load(100, 3);
    EXPECT_EQ(back.sFna, u"总账's"_s);
    EXPECT_EQ(back.bPageSum, 1);
    EXPECT_EQ(back, t);
    EXPECT_EQ(back.GetStoredTitle(), u"\t总账's"_s);

    // Without the flag the title is stored as it stands.
    back.bPageSum = 0;
    // Bound to another form number, the same object is stored as a second template; only its list
    // row is needed for the title.
    back.Bind(&db, 100, 4);
    back.InsertListRow();
    CFormTemplate plain = load(100, 4);
    EXPECT_EQ(plain.bPageSum, 0);
    EXPECT_EQ(plain.sFna, u"总账's"_s);

    CFormTemplate none;
    none.Bind(&db, 100, 9);
    // An old title is put in first to show that LoadHead clears it when there is no such row, and
    // does not just return 0.
    none.sFna = u"旧"_s;
    EXPECT_EQ(none.LoadHead(), 0);
    EXPECT_EQ(none.sFna, QString());
    EXPECT_EQ(none.LoadFormulas(), 0);
}

TEST_F(FormTemplateTest, HeadFieldsOfARowLoadByTheirPosition)
{
    CFormTemplate t(&db, 100, 0);
    CFormHeadNote n;
    n.Set(1, 0, 1010, 1, 1, u"尾"_s, u""_s);
    t.m_headNotes << n;
    n.Set(0, 0, 1062, 1, 1, u"右"_s, u""_s);
    t.m_headNotes << n;
    // As a whole number 2008 is larger than 1062, but the position is the last two digits. 左 at 8
    // therefore has to come before 右 at 62.
    n.Set(0, 0, 2008, 1, 1, u"左"_s, u""_s);
    t.m_headNotes << n;
    n.Set(0, 1, 1000, 0, 1, u"下"_s, u""_s);
    t.m_headNotes << n;
    t.SaveHeadNotes();
    // Loaded into the object that was just saved: the list must be replaced, since appending would
    // give eight fields and not four.
    t.LoadHeadNotes();
    QStringList order;
    for (const CFormHeadNote& h : t.m_headNotes)
        order << h.sNote;
    // Head before tail, then by row, then by position; the fields were added in a different order
    // on purpose.
    EXPECT_EQ(order, (QStringList{u"左"_s, u"右"_s, u"下"_s, u"尾"_s}));
    EXPECT_EQ(t.GetNoteRowCount(0, 1), 2);
    EXPECT_EQ(t.GetNoteRowCount(0, 0), 1);
    EXPECT_EQ(t.GetNoteRowCount(1, 0), 1);
}

TEST_F(FormTemplateTest, ARefusedRowLeavesTheStoredTemplateWhole)
{
    CFormTemplate t = sample(100, 1);
    store(t);
    CFormTemplate changed = t;
    // This first row is acceptable and comes ahead of the one that is refused. A save that kept
    // what it had done before the error would leave 新 in the table.
    changed.m_formulas[0].sFormula = u"新"_s;
    CFormFormula tooLong;
    tooLong.Set(100, 0, 0, 0, QString(201, u'x'));
    changed.m_formulas << tooLong;
    EXPECT_THROW(changed.SaveFormulas(), JetError);
    // One text too long for each of the other two tables: 101 characters for the header words, and
    // 21 below for a field's note.
    changed.m_topWords[0].sWords = QString(101, u'y');
    EXPECT_THROW(changed.SaveTopWords(), JetError);
    changed.m_headNotes[0].sNote = QString(21, u'z');
    EXPECT_THROW(changed.SaveHeadNotes(), JetError);
    // One comparison covers all three refused saves, as the loaded template must equal the one
    // first stored in every part.
    EXPECT_EQ(load(100, 1), t);
}

TEST_F(FormTemplateTest, EnsureOpenTemplateKeepsOneOpen)
{
    // None stored: the template in memory becomes template 0, open.
    CFormTemplate first = sample(200, 7);
    first.bPageSum = 1;
    first.EnsureOpenTemplate();
    // The template was number 7 in memory and takes number 0 once it is stored.
    EXPECT_EQ(first.nForm, 0);
    EXPECT_EQ(load(200, 0).nOpen, 1);
    EXPECT_EQ(load(200, 0).m_formulas, first.m_formulas);
    // The page sum flag set above is not carried into the stored template 0.
    EXPECT_EQ(load(200, 0).bPageSum, 0);

    // Two open, read as 3 then 5: 3 stays open.
    for (int form : {3, 5}) {
        CFormTemplate t = sample(300, form);
        t.nOpen = 1;
        t.InsertListRow();
    }
    // No template has the number -1, so the 3 found below must come from the table and not from
    // this object.
    CFormTemplate probe(&db, 300, -1);
    EXPECT_EQ(probe.LoadOpenTemplate(), 1);
    EXPECT_EQ(probe.nForm, 3);
    EXPECT_EQ(load(300, 3).nOpen, 1);
    EXPECT_EQ(load(300, 5).nOpen, 0);

    // None open: template 0 is marked.
    CFormTemplate zero = sample(400, 0);
    zero.InsertListRow();
    CFormTemplate other = sample(400, 2);
    other.InsertListRow();
    CFormTemplate ask(&db, 400, 2);
    ask.EnsureOpenTemplate();
    // The object asked as template 2 and is moved to template 0, the one that was marked.
    EXPECT_EQ(ask.nForm, 0);
    EXPECT_EQ(load(400, 0).nOpen, 1);
    EXPECT_EQ(load(400, 2).nOpen, 0);
}

TEST_F(FormTemplateTest, DeleteTemplateRemovesItsRowsAndItsOwnPrintFormat)
{
    for (int form : {1, 2}) {
        CFormTemplate t = sample(100, form);
        store(t);
        // Each form gets two print formats, its own number and that number plus 10: 1 and 11 for
        // the first, 2 and 12 for the second.
        for (const QString& mode : {QString::number(form), QString::number(form + 10)}) {
            db.Execute(u"INSERT INTO FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) VALUES(100,?,0,10)"_s, {mode},
                       dbFailOnError);
            db.Execute(u"INSERT INTO VKPAGESET(NFLAG,SFIELDMODE) VALUES(100,?)"_s, {mode}, dbFailOnError);
            db.Execute(u"INSERT INTO VKFONT(NFLAG,SFIELDMODE) VALUES(100,?)"_s, {mode}, dbFailOnError);
        }
    }
    CFormTemplate::DeleteTemplate(100, 1, db);
    for (const char* table : {"VkFormList", "VkFormFormula", "VkFormTopWord", "VkFormHeadNote"}) {
        // Counting by form number alone is enough, because this test stores nothing under a flag
        // other than 100.
        EXPECT_EQ(count(u"SELECT Count(*) FROM %1 WHERE nForm=1"_s.arg(QLatin1String(table))), 0) << table;
        EXPECT_GT(count(u"SELECT Count(*) FROM %1 WHERE nForm=2"_s.arg(QLatin1String(table))), 0) << table;
    }
    for (const char* table : {"FIELDWIDTH", "VKPAGESET", "VKFONT"}) {
        const QString sql = u"SELECT SFIELDMODE FROM %1 ORDER BY SFIELDMODE"_s.arg(QLatin1String(table));
        QStringList modes;
        for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            modes << rs.getText(0);
        // Of the four modes only 1 has gone; 11 stays, so the mode is matched whole and not by its
        // beginning. The modes are text, which is why 11 and 12 sort before 2.
        EXPECT_EQ(modes, (QStringList{u"11"_s, u"12"_s, u"2"_s})) << table;
    }
}

}  // namespace
