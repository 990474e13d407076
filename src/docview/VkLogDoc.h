#pragma once

#include "admin/VkLogDb.h"
#include "docview/ForthView.h"
#include "docview/VkDoc.h"

// The operation-log viewer's document (module flag 990): the entries of one work task, read
// only, with the time split into the columns a template may show. The task is chosen in the
// log query dialog before the window opens; the condition list keeps the date, computer,
// operator and operation filters and the task number.
class CVkLogDoc : public CVkDoc {
public:
    CVkLogDoc();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    // The task's entries as rows, in time order (codes descending within a second).
    void LoadEntries();
    // The text a field code shows for an entry ("" for a code the log does not fill).
    static QString CellText(int code, const CVkLogEntry& entry);

    CVkLogDb m_task;
    QString m_strDate;
    QString m_strComputer;
    QString m_strOperator;
    QString m_strOperation;
};

// The viewer: the fourth-level grid with the task's time range, number, thread, computer
// and user in the head.
class CVkLogView : public CForthView {
public:
    CVkLogView(CVkDoc* document, QWidget* parent = nullptr);

    void FillNoteWords(CFormHeadNote& note) override;
    // The text of a head field by its prompt for that task; false for another prompt.
    static bool FillSystemField(const CVkLogDb& task, CFormHeadNote& note);
};
