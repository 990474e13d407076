#pragma once

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <memory>

class JetDb;
class QMenu;

// A combo box that remembers the phrases the operator types often in one field. Its context
// menu saves the current text as a phrase or deletes it; the phrases are rows of SysCsTab
// (Cs 9007, CsN the list number, CsNa the field number as text, CsVal the phrase) in the
// database the owner gives, and fill the drop-down list at initialisation.
class CVkPhraseCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CVkPhraseCombo(QWidget* parent = nullptr);

    // Called by the owner once the control exists: keeps the values, makes the box editable
    // with the arrow keys opening the list, and fills it with the stored phrases.
    void Initialize(std::int32_t listNumber, std::int32_t fieldNumber, JetDb* database, const QString& caption);

    // "保存词语": stores the text unless an item already begins with it.
    void OnSavePhrase();
    // "删除词条": removes the item equal to the text and its row.
    void OnDeletePhrase();
    // The context menu as shown (actions carry their command ids 43023 and 43024).
    std::unique_ptr<QMenu> CreateContextMenu();

    QString GetCaption() const { return m_strCaption; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Execute(const QString& sql);

    QString m_strCaption;
    std::int32_t m_nList = 0;
    std::int32_t m_nField = 0;
    JetDb* m_pDatabase = nullptr;
};
