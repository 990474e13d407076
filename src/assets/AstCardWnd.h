#pragma once

#include "assets/AstCard.h"
#include "assets/CardDoc.h"
#include "docview/FormChildFrm.h"
#include "ledger/ZwSubt.h"
#include "ui/VkListView.h"

#include <QPointer>
#include <QStringList>
#include <array>

class CAstCardFrmView;
class CAstCardListView;
class CVkEdit;
class CVkPhraseCombo;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

// Command that moves between the list and the form (no menu entry or key carries it).
enum : int { ID_CARD_NEXT_PANE = 43713 };

// The fixed-asset card window's document: the group subject whose cards are listed, the card
// on the form and the card as stored. The first opening proposes group "171"; closing keeps
// the group and the card for the next opening.
class CAstCardDoc : public CVkCardDoc {
public:
    CAstCardDoc();

    void OnInitDocument() override;
    // The group subject (any level); false when the operator cancels. The card kept from the
    // last opening stays only when it lies in the group chosen.
    bool QueryBeforeLoad(bool bOpen) override;
    // The chosen group's name, read as the window fills.
    bool OnNewDocument() override;
    // Loads the card of the card code with its ledger figures (an unknown code stays on the
    // empty card) and builds the sheet without values.
    void OnOpenFrame() override;
    // Read-only without right 0130.
    bool IsReadOnly() override;
    // The form's values against the stored card.
    bool IsDataModified(QString& prompt) override;
    bool SaveData(bool bSaveAs) override;
    void OnCloseDocument() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    QString GetCardTitle(int card) override;
    int GetCardTitleHeight(int card) override;
    void OnCardContextMenu(QWidget* window, const QPoint& globalPoint) override;

    // The 42 cells; value cells hold the card's values, or without values only the figures
    // and names the form shows no control for (cells 3, 11, 24, 27, 37).
    void BuildSheet(bool withValues);
    // Reads the group subject of the group code (its name stays empty when there is none).
    void ReadGroup();
    // An empty card on the form, nothing to save (after its card was deleted).
    void ShowEmptyCard();
    // 新建: a changed card asked about, then an empty card with the focus in its code.
    void OnNewCard();

    CAstCardFrmView* GetFormView() const;
    CAstCardListView* GetListView() const;

    QString m_strGroupCode;
    QString m_strCardCode;
    CZwSubt m_group;
    CAstCard m_card;
    CAstCard m_saved;
    QStringList m_codes;
    QStringList m_names;
};

// The list of the group's cards (code, name) beside the form. Selecting one card loads it;
// unsaved changes of the card shown are asked about first, as closing the window does.
class CAstCardListView : public CVkListView, public CVkDocViewHook {
    Q_OBJECT
public:
    CAstCardListView(CAstCardDoc* document, QWidget* parent = nullptr);

    CAstCardDoc* GetDocument() const { return m_pDocument; }

    void OnInitialUpdate() override;
    void GetColumns(QList<int>& widths, QStringList& names) override;
    void FillRows() override;
    void OnPrepareContextMenu(QMenu* popup) override;
    void CollectIcons(QList<int>& iconIds) override;
    bool IsCommandAllowed(int command) override;
    void OnDelete() override;
    bool OnCommand(int command) override;

    // Selects a row (none: -1) without loading it.
    void SelectQuietly(int row);
    // Selects a row, scrolled into view, and loads its card without asking about the shown one.
    void SelectAndLoad(int row);
    // Loads a card into the document and shows it on the form.
    void LoadCard(const QString& code);

protected:
    bool OnKeyPress(QKeyEvent* event) override;

private:
    void OnSelectionChanged();
    int RowOf(const QString& code) const;

    QPointer<CAstCardDoc> m_pDocument;
    bool m_bQuiet = false;
};

// The card form of dialog 977: edit controls over the value cells of the card.
class CAstCardFrmView : public CVkCardFrmView {
    Q_OBJECT
public:
    CAstCardFrmView(CAstCardDoc* document, QWidget* parent = nullptr);

    CAstCardDoc* GetCardDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate() override;
    void OnDraw(QPainter& dc) override;
    void OnEndPrinting() override;

    // The controls to the card and back.
    void ShowValues();
    void TakeValues();
    // With right 0130 every editable control, combo 1031 only for method 1; else none.
    void EnableControls();
    // The checks and the write of the document's save; the focus on the control refused.
    bool SaveCard();

    void OnEnter();
    void OnPickSubject(int buttonId);
    void OnCodeEdited(int editId);
    void OnPickGroup();
    void OnMethodChosen();

    // A control of the form by its id; null for none.
    QWidget* GetDlgItem(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareControls();
    void PlaceControls();

    CVkEdit* m_groupCode = nullptr;
    CVkEdit* m_groupName = nullptr;
    CVkEdit* m_code = nullptr;
    CVkEdit* m_depreciation = nullptr;
    CVkEdit* m_expense = nullptr;
    CVkEdit* m_month = nullptr;
    std::array<CVkEdit*, 6> m_numbers{};  // nu, mmy, Amy, zy, uy, zt
    std::array<CVkPhraseCombo*, 5> m_phrases{};  // ggtz, cfdd, sybm, dw, gb
    QComboBox* m_method = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QPushButton* m_enter = nullptr;
    bool m_bPrepared = false;
};

// The frame: the list (120 wide) and the form (662) side by side in a splitter. Commands go
// to the pane last active, the list at first.
class CAstCardChildFrm : public CFormChildFrm {
    Q_OBJECT
public:
    explicit CAstCardChildFrm(QWidget* parent = nullptr);
    ~CAstCardChildFrm() override;

    bool OnCreate(CVkDoc* document, QWidget* view) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    QSplitter* GetSplitter() const { return m_pSplitter; }
    QWidget* GetActivePane() const;
    void SetActivePane(QWidget* pane);
    // The other pane becomes active: after the list the form, after the form the list.
    void ActivateNextPane(bool next);

private:
    QSplitter* m_pSplitter = nullptr;
    QPointer<QWidget> m_pActive;
    QMetaObject::Connection m_focusWatch;
};

// Makes the card window's classes known by name and describes resource 309's card commands.
void RegisterAssetClasses();
