/*
 * An editable combo box whose items are phrases kept in SysCsTab, keyed by a list and a field
 * number. Initialize loads them and must run first, since it stores the keys and the database that
 * saving and deleting use. The context menu leads to OnSavePhrase or OnDeletePhrase; both change
 * the table through Execute and touch the items only when it returns true.
 */
#include "ui/VkPhraseCombo.h"

#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

CVkPhraseCombo::CVkPhraseCombo(QWidget* parent) : QComboBox(parent)
{
}

void CVkPhraseCombo::Initialize(std::int32_t listNumber, std::int32_t fieldNumber, JetDb* database,
                                const QString& caption)
{
    m_nList = listNumber;
    m_nField = fieldNumber;
    m_pDatabase = database;
    m_strCaption = caption;
    clear();
    // Has to come before lineEdit() is used, because a combo box that is not editable has no line
    // edit.
    setEditable(true);
    // Otherwise Enter would add the typed text to the items without storing it in the table.
    setInsertPolicy(QComboBox::NoInsert);
    // The phrase menu replaces the edit's own.
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);

    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    VK_Dbset rs(0, 0, 1, *m_pDatabase);
    // Jet gives the unnamed Rtrim expression the column name Expr1000, and the value is fetched by
    // that name.
    rs.m_textNames[0] = QStringLiteral("Expr1000");
    rs.Open(QStringLiteral("Select Rtrim(CsVal) From SysCsTab Where Cs=9007 And CsN=%1 And CsNa='%2'")
                .arg(m_nList)
                .arg(m_nField));
    for (; !rs.IsEOF(); rs.MoveNext())
        addItem(rs.m_textValues[0]);
    rs.Close();
    // Adding the first item to an empty combo box makes it current; this leaves the field blank
    // until the operator picks or types.
    setCurrentIndex(-1);
}

std::unique_ptr<QMenu> CVkPhraseCombo::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("具有存词功能的组合框"), this);
    menu->addAction(QStringLiteral("保存词语"))->setData(43023);
    menu->addAction(QStringLiteral("删除词条"))->setData(43024);
    return menu;
}

void CVkPhraseCombo::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // Returns null when the menu is closed without a choice. The action belongs to the menu, so
    // the menu must live until the action's data is read.
    QAction* chosen = menu->exec(event->globalPos());
    if (!chosen)
        return;
    if (chosen->data().toInt() == 43023)
        OnSavePhrase();
    else
        OnDeletePhrase();
}

void CVkPhraseCombo::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys open the list, as in the program's other phrase fields.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && !(event->modifiers() & Qt::AltModifier)) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool CVkPhraseCombo::Execute(const QString& sql)
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return false;
    // The phrase menu is no command that could be tried again: a file another operator holds
    // is offered again here (重试).
    try {
        return RunRetryingBusyFile([&] { m_pDatabase->Execute(sql, dbFailOnError); }, this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
}

void CVkPhraseCombo::OnSavePhrase()
{
    const QString phrase = currentText();
    // The match is by prefix and ignores case: with "abcdef" listed, "abc" is not saved, while
    // "abcdefg" is.
    if (findText(phrase, Qt::MatchStartsWith) >= 0)
        return;
    // Stored first, so the list shows only what the database holds.
    if (!Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9007,%1,'%2',%3)")
                     .arg(m_nList)
                     .arg(m_nField)
                     .arg(JetQuote(phrase))))
        return;
    addItem(phrase);
    setCurrentIndex(count() - 1);
}

void CVkPhraseCombo::OnDeletePhrase()
{
    const QString phrase = currentText();
    // Unlike saving, this needs the whole text to match, still ignoring case, so a mere beginning
    // of a phrase deletes nothing.
    const int index = findText(phrase, Qt::MatchFixedString);
    if (index < 0)
        return;
    if (!Execute(QStringLiteral("Delete From SysCsTab Where Cs=9007 And CsN=%1 And CsNa='%2' And CsVal=%3")
                     .arg(m_nList)
                     .arg(m_nField)
                     .arg(JetQuote(phrase))))
        return;
    // The field keeps its text, as it did before the item went.
    removeItem(index);
    // Removing the current item makes the box change its text, hence the copy taken at the start.
    setEditText(phrase);
}
