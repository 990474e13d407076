#pragma once

#include "generator/GdLib.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>

class CGdLibDlg;
class CVkEdit;
class JetDb;
class QLabel;

// The warehouses of an inventory file (list 1000 of dialog 916): code, name and the attribute
// columns in use. Changing commands need right 0701; in selecting mode a double-click or Enter
// picks a row without it. Rows copied or cut here paste into another inventory file's list.
class CGdLibList : public CVkListCtrl {
    Q_OBJECT
public:
    CGdLibList(JetDb& database, bool selecting, CGdLibDlg* dialog, QWidget* parent = nullptr);

    // Reads the attribute captions (Cs 10 of the file) and makes the columns.
    void Setup();
    void Refresh();
    void SelectCode(const QString& code);
    const CGdLibRecArray& GetWarehouses() const { return m_warehouses; }

    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 516; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 606; }
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;
    void OnPaste() override;

private:
    // Runs the edit dialog; true after OK, with the stored code.
    bool Edit(const CGdLibRec& warehouse, bool add, QString& code);

    JetDb& m_database;
    bool m_bSelecting;
    CGdLibDlg* m_pDialog;
    int m_nAttributes = 0;
    CGdLibRec m_captions;
    CGdLibRecArray m_warehouses;
};

// Dialog 916 "存货存放仓库目录". Constructed with the inventory database, the initial code and
// the mode (1 selecting, 0 maintaining); after OK in selecting mode GetCode is the chosen code.
class CGdLibDlg : public CVkDlg {
    Q_OBJECT
public:
    CGdLibDlg(JetDb& database, const QString& code, int selecting, QWidget* parent = nullptr);

    QString GetCode() const { return m_strCode; }
    void SetCode(const QString& code) { m_strCode = code; }
    CGdLibList* GetList() const { return m_pList; }
    bool IsSelecting() const { return m_bSelecting; }
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;

private:
    JetDb& m_database;
    QString m_strCode;
    bool m_bSelecting;
    CGdLibList* m_pList;
};

// Dialog 915: adds a warehouse or changes one (a new code is carried into the stock lines).
// Codes run from 01 to 99; the attribute rows beyond the count in use are hidden, and with
// seven or fewer the dialog is shortened.
class CGdLibEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CGdLibEditDlg(JetDb& database, const CGdLibRec& warehouse, bool add, QWidget* parent = nullptr);

    // Set by the caller before DoModal: how many attributes are in use, and the labels
    // (code, name and attribute captions).
    int m_nAttributes = 0;
    CGdLibRec m_captions;

    const CGdLibRec& GetWarehouse() const { return m_warehouse; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    JetDb& m_database;
    CGdLibRec m_warehouse;
    CGdLibRec m_received;
    bool m_bAdd;
    CVkEdit* m_pCode;
    CVkEdit* m_pName;
    QLabel* m_pCodeLabel;
    QLabel* m_pNameLabel;
    QList<QLabel*> m_attributeLabels;
    QList<CVkEdit*> m_attributeEdits;
};
