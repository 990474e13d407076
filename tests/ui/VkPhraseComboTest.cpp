/*
 * Checks a combo box that keeps phrases in the SysCsTab table, by comparing its list with the rows
 * read straight from the database. The fixture creates an empty table for each test, Save types a
 * text and runs the save command, and Items and Stored give the two sides to compare. A combo has
 * to be tied to a list number, a field number and a database by Initialize before it is used. List
 * and table must change together, or not at all when a write fails.
 */
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "support/TempDir.h"
#include "ui/VkPhraseCombo.h"

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class PhraseComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(QStringLiteral("2007.rwd")));
        // CsVal holds 200 characters; the test of a failing write relies on this limit.
        db.Execute(QStringLiteral("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"),
                   dbFailOnError);
    }
    QStringList Items(const CVkPhraseCombo& combo)
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << combo.itemText(i);
        return out;
    }
    // Reads past the combo: CsN is the list number and CsNa the field number held as text, so
    // Initialize(3, 1, ...) matches Stored(3, 1). The rows come sorted by phrase, not in the order
    // of saving. A null database means the fixture's own.
    QStringList Stored(int list, int field, JetDb* in = nullptr)
    {
        QStringList out;
        JetRecordset rs = (in ? *in : db).OpenRecordset(
            QStringLiteral("SELECT CsVal FROM SysCsTab WHERE Cs=9007 AND CsN=%1 AND CsNa='%2' ORDER BY CsVal")
                .arg(list)
                .arg(field));
        for (; !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    void Save(CVkPhraseCombo& combo, const QString& text)
    {
        combo.setEditText(text);
        combo.OnSavePhrase();
    }

    // Members are destroyed in reverse order, so the folder outlives the database whose file lies
    // in it.
    TempDir dir;
    JetDb db;
};

TEST_F(PhraseComboTest, SavedPhrasesFillTheListOfTheirFieldOnly)
{
    {
        // These combos end with the block, so the one made after it can only get its phrases from
        // the table.
        CVkPhraseCombo combo;
        combo.Initialize(3, 1, &db, QStringLiteral("摘要"));
        Save(combo, QStringLiteral("收到货款"));
        Save(combo, QStringLiteral("支付运费"));
        CVkPhraseCombo other;
        other.Initialize(3, 2, &db, QStringLiteral("备注"));
        Save(other, QStringLiteral("月末结转"));
    }
    CVkPhraseCombo combo;
    combo.Initialize(3, 1, &db, QStringLiteral("摘要"));
    EXPECT_EQ(Items(combo), (QStringList{"收到货款", "支付运费"}));
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.GetCaption(), QStringLiteral("摘要"));

    // Another database holds other phrases.
    JetDb second;
    second.Create(dir.file(QStringLiteral("2008.rwd")));
    second.Execute(QStringLiteral("CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"),
                   dbFailOnError);
    CVkPhraseCombo elsewhere;
    // The same list and field numbers as before, so only the database can account for the empty
    // list.
    elsewhere.Initialize(3, 1, &second, QString());
    EXPECT_EQ(elsewhere.count(), 0);
}

TEST_F(PhraseComboTest, APhraseThatBeginsAnItemIsNotSavedAgain)
{
    CVkPhraseCombo combo;
    combo.Initialize(3, 1, &db, QString());
    Save(combo, QStringLiteral("收到货款"));
    Save(combo, QStringLiteral("支付运费"));
    // A text is refused when some item begins with it. 收到 begins 收到货款, and 支付运费 equals an item; 运费
    // only ends one, and the trailing space makes the last text longer than its item, so these two
    // are saved.
    const struct { const char* typed; bool saved; } cases[] = {
        {"收到", false}, {"运费", true}, {"支付运费", false}, {"收到货款 ", true},
    };
    for (const auto& c : cases) {
        const int before = combo.count();
        Save(combo, QString::fromUtf8(c.typed));
        EXPECT_EQ(combo.count() - before, c.saved ? 1 : 0) << c.typed;
    }
    // Two phrases from the start and two from the cases: four rows in the table and four items in
    // the list.
    EXPECT_EQ(Stored(3, 1).size(), combo.count());
    EXPECT_EQ(combo.currentText(), QStringLiteral("收到货款 "));
}

TEST_F(PhraseComboTest, APhraseWithAQuoteIsStoredAsTyped)
{
    CVkPhraseCombo combo;
    combo.Initialize(4, 1, &db, QString());
    PromptScript prompts;
    // An unescaped quote would end the SQL text early. The phrase has two, and both the save and
    // the delete below must cope with them.
    Save(combo, QStringLiteral("O'Neil's 货款"));
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(Stored(4, 1), QStringList{QStringLiteral("O'Neil's 货款")});
    combo.setEditText(QStringLiteral("O'Neil's 货款"));
    combo.OnDeletePhrase();
    EXPECT_TRUE(Stored(4, 1).isEmpty());
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(PhraseComboTest, AWriteThatFailsLeavesTheListAsItWas)
{
    CVkPhraseCombo combo;
    combo.Initialize(5, 1, &db, QString());
    PromptScript prompts;
    Save(combo, QString(201, u'长'));  // longer than the stored column
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(Stored(5, 1).isEmpty());

    // This save works; then the table is dropped, so the delete fails and must keep the item.
    Save(combo, QStringLiteral("保留"));
    db.Execute(QStringLiteral("DROP TABLE SysCsTab"), dbFailOnError);
    combo.setEditText(QStringLiteral("保留"));
    combo.OnDeletePhrase();
    EXPECT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("保留")});
}

TEST_F(PhraseComboTest, DeleteRemovesTheEqualItemAndItsRowOnly)
{
    CVkPhraseCombo combo;
    combo.Initialize(3, 1, &db, QString());
    CVkPhraseCombo other;
    other.Initialize(3, 2, &db, QString());
    Save(combo, QStringLiteral("收到货款"));
    Save(combo, QStringLiteral("支付运费"));
    // The same phrase under field 2 shows that a delete is limited to its own field.
    Save(other, QStringLiteral("收到货款"));

    combo.setEditText(QStringLiteral("收到"));  // not equal to an item: nothing
    combo.OnDeletePhrase();
    EXPECT_EQ(combo.count(), 2);

    combo.setEditText(QStringLiteral("收到货款"));
    combo.OnDeletePhrase();
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("支付运费")});
    EXPECT_EQ(combo.currentText(), QStringLiteral("收到货款"));
    EXPECT_EQ(Stored(3, 1), QStringList{QStringLiteral("支付运费")});
    EXPECT_EQ(Stored(3, 2), QStringList{QStringLiteral("收到货款")});
}

TEST_F(PhraseComboTest, TheContextMenuSavesAndDeletes)
{
    CVkPhraseCombo combo;
    combo.Initialize(3, 1, &db, QString());
    std::unique_ptr<QMenu> menu = combo.CreateContextMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("具有存词功能的组合框"));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("保存词语"));
    EXPECT_EQ(menu->actions()[0]->data().toInt(), 43023);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("删除词条"));
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 43024);
    // With this policy Qt leaves the right click to the parent, so the combo's menu can take the
    // place of the line edit's standard one.
    EXPECT_EQ(combo.lineEdit()->contextMenuPolicy(), Qt::NoContextMenu);
}

} // namespace
