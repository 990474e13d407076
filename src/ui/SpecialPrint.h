#pragma once

#include "data/VkPrintField.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "ui/VkPrintJob.h"

#include <QList>
#include <QString>
#include <QStringList>

class CSpecialPrintDlg;
class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QPushButton;

// Commands of the special print list's context menu.
enum : int { ID_PRINT_COORDINATES = 43019, ID_RESTORE_DEFAULTS = 43203 };

// The forms the modules offer for special printing (second = -1), or the default fields of
// one form, which the module stores in the year file (second = the form's number). Empty
// without an application.
void GetSpecialPrintItems(int second, QList<int>& numbers, QStringList& names);

// The coordinate chart printed to lay a pre-printed form over: 5 mm squares and labels in
// 0.1 mm every 20 mm, drawn in 0.1 mm from the printable area's corner, so that its labels
// are the coordinates of the print fields on any printer.
class CPrintCoordJob : public CVkPrintJob {
public:
    void OnPrint(QPainter& dc, CPrintInfo& info) override;
};

// The fields of the selected form: number, name, position, font and print width. New,
// modify and delete edit the stored layout at once; the operator's own fields (from 1000 up)
// may be deleted, the module's may only be moved and restyled.
class CSpecialPrintList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CSpecialPrintList(QWidget* parent = nullptr);

    void SetDatabase(JetDb* db) { m_pDatabase = db; }
    void SetForm(int form) { m_nForm = form; }
    int GetForm() const { return m_nForm; }
    void SetDialog(CSpecialPrintDlg* dialog) { m_pDialog = dialog; }

    static QStringList ColumnNames();
    static QList<int> ColumnWidths();

    void Reload();
    void AddFields();
    void ModifyField();
    void DeleteField();
    void OnPrintCoordinates();
    void OnRestoreDefaults();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void OnNew() override { AddFields(); }
    void OnModify() override { ModifyField(); }
    void OnDelete() override { DeleteField(); }
    QString GetDatabasePath() override;

protected:
    bool OnCommand(int command) override;

private:
    // The row and the number in the first column of the first selected row; false when none is selected.
    bool SelectedNumber(int& row, int& number) const;

    JetDb* m_pDatabase = nullptr;
    int m_nForm = -1;
    CSpecialPrintDlg* m_pDialog = nullptr;
};

// The special print setup (819 "特殊打印设置"): a form, its paper size and its fields. The
// paper size is edited after "纸张" and stored with "确认"; Enter modifies the selected field
// and never closes the dialog, which closes with Esc or its close box.
class CSpecialPrintDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CSpecialPrintDlg(JetDb* db, QWidget* parent = nullptr);

    int GetFormNumber() const { return m_nForm; }
    bool IsEditingPaper() const { return m_bEditingPaper; }
    QString GetPaperText() const { return m_strPaper; }
    CSpecialPrintList* GetList() const { return m_list; }

    // The paper size of the form as the list read it.
    void SetPaperSize(std::int32_t width, std::int32_t length);

    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    void ReadSelectedForm();
    void OnFormCloseUp();
    void UpdateControls();
    void OnPaperButton();
    void OnPaperCancel();

private:
    JetDb* m_pDatabase;
    int m_nForm = -1;
    bool m_bEditingPaper = false;
    QString m_strPaper;
    QComboBox* m_forms = nullptr;
    QComboBox* m_paper = nullptr;
    QPushButton* m_paperButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    CSpecialPrintList* m_list = nullptr;
};

// One field of a form's layout, added (number proposed from 1000 up) or modified (821).
// Run again after an addition, it starts from the field just added with a new number.
class CPrintFieldDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CPrintFieldDlg(JetDb* db, int form, int field, bool add, QWidget* parent = nullptr);

    static QStringList FaceNames();

    CVkPrintField m_field;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    JetDb* m_pDatabase;
    int m_nForm;
    int m_nFieldNumber;
    bool m_bAdd;
    CVkEdit* m_number = nullptr;
    CVkEdit* m_name = nullptr;
    CVkEdit* m_x = nullptr;
    CVkEdit* m_y = nullptr;
    CVkEdit* m_height = nullptr;
    CVkEdit* m_weight = nullptr;
    CVkEdit* m_width = nullptr;
    QComboBox* m_face = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
};
