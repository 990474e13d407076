#pragma once

#include "app/DocTemplate.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>

class CVkbbDoc;

// The report module's document template (resource 304): makes a CVkbbDoc, its frame
// CVkbbChildFrm and the frame's CVkbbView panes, opens a report by file path or by report
// and sub-table number, and hides the main frame's template box, info box, status bar and
// tool bar while report windows are open.
class CVkbbDocTemplate : public CMultiDocTemplate {
public:
    static constexpr int kResourceId = 304;

    explicit CVkbbDocTemplate(int resourceId = kResourceId);

    // path: a report or sub-table file ("" none); form 0 file, 1 year file; nNo -1 none. The
    // document, or null after a message (nothing is left open then).
    CVkbbDoc* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo, bool readOnly,
                         bool makeVisible);

    // The open report documents of this template, in opening order.
    QList<CVkbbDoc*> GetDocuments() const;
    int GetUntitledCount() const { return m_nUntitledCount; }

private:
    friend class CVkbbDoc;
    void RemoveDocument(CVkbbDoc* document);

    QList<QPointer<CVkbbDoc>> m_documents;
    int m_nUntitledCount = 0;
};

// The template of the running application's report module; null when none is registered.
CVkbbDocTemplate* FindReportTemplate();

// Makes the report editor known: the report module registers a CVkbbDocTemplate, and
// CBbDataType::OpenReport opens through it. Run once at start-up, before the modules.
void InstallReportEditor();
