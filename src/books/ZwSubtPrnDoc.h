#pragma once

#include "books/ZwQueryView.h"
#include "docview/VkDoc.h"

// The account table "账户表" of both book kinds (SUBT or XM): every account, or those below
// one parent, in tree order with code, name, level and the auxiliary settings, for reading
// and printing; the operator steps into an account's sub-accounts and back.
class CZwSubtPrnDoc : public CVkDoc {
public:
    CZwSubtPrnDoc();

    // The parent whose accounts are shown, when not all are: a window without a title could
    // not be told from another in the window menu.
    QString GetTitleDetail() const override;
    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    // No dialog; refused with a message when the year has no accounts.
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;

    virtual void LoadAccounts();
    // 1 when the account has sub-accounts.
    int HasSubAccounts(const QString& code) const;
    // The parent shown, kept as the condition for the next opening.
    void SetParent(const QString& code);
    bool IsDoubleEntry() const { return m_nBookKind == 1; }
    QString AccountTable() const { return IsDoubleEntry() ? QStringLiteral("Subt") : QStringLiteral("XM"); }

    QStringList& Conditions();

    int m_nBookKind = 1;
    QString m_strParent;

private:
    QStringList m_ownConditions;
};

class CZwSubtPrnView : public CZwQueryView {
public:
    explicit CZwSubtPrnView(CZwSubtPrnDoc* document, QWidget* parent = nullptr);
    CZwSubtPrnDoc* GetTableDocument() const;

    virtual QString GetHeadFieldText(const QString& field);
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    QList<MenuItem> GetContextMenuItems() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void FillNoteWords(CFormHeadNote& note) override;

    void OnForward();
    void OnBack();

protected:
    // Today, for the 日期 field.
    QDate CurrentDate() const override { return m_today.isValid() ? m_today : CZwQueryView::CurrentDate(); }

public:
    QDate m_today;
};
