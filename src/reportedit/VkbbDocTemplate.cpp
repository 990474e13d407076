/*
 * Opens report documents and builds the window around each one, and plugs this ability into the
 * report module. InstallReportEditor registers a template maker and an opener with CBbDataType;
 * the opener then looks up the application's report template and passes each request to its
 * OpenReport. OpenReport creates document and frame as a pair, loads or initialises the document,
 * and only then touches the main window. The template keeps guarded pointers to its documents
 * without owning them, since each document belongs to its frame.
 */
#include "reportedit/VkbbDocTemplate.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "docview/VkDocTemplate.h"
#include "platform/Prompt.h"
#include "report/BbDataType.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"

#include <QApplication>
#include <QGuiApplication>
#include <memory>

namespace {

// The report module's way to the editor.
class CVkbbEditorOpener : public CVkbbReportOpener {
public:
    QObject* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo,
                        bool readOnly) override
    {
        CVkbbDocTemplate* docTemplate = FindReportTemplate();
        if (!docTemplate) {
            VkMessageBox(QStringLiteral("没有安装报表处理模块！"), MB_ICONERROR);
            return nullptr;
        }
        return docTemplate->OpenReport(path, form, nNo, sSubNo, readOnly, true);
    }

    // Anything that is not a CVkbbDoc, null included, is ignored.
    void SetNewSubTableEntry(QObject* document, const QString& name, const QString& reportingNumber) override
    {
        if (auto* doc = qobject_cast<CVkbbDoc*>(document)) {
            doc->bbData.sTabNa = name;
            doc->bbData.srptNo = reportingNumber;
        }
    }
};

CMultiDocTemplate* MakeReportTemplate(int resourceId)
{
    return new CVkbbDocTemplate(resourceId);
}

} // namespace

CVkbbDocTemplate::CVkbbDocTemplate(int resourceId) : CMultiDocTemplate(resourceId) {}

// Leaves out documents already destroyed, whose guarded pointers read null, and those marked as
// closing.
QList<CVkbbDoc*> CVkbbDocTemplate::GetDocuments() const
{
    QList<CVkbbDoc*> documents;
    for (const QPointer<CVkbbDoc>& document : m_documents)
        if (document && !document->IsClosing())
            documents.append(document);
    return documents;
}

void CVkbbDocTemplate::RemoveDocument(CVkbbDoc* document)
{
    // Entries whose document is already gone are dropped in the same pass.
    m_documents.removeIf([document](const QPointer<CVkbbDoc>& d) { return !d || d == document; });
}

CVkbbDoc* CVkbbDocTemplate::OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo,
                                       bool readOnly, bool makeVisible)
{
    auto document = std::make_unique<CVkbbDoc>();
    document->m_pDocTemplate = this;
    // Declared after the document so that, if OnCreate fails, the frame is destroyed first, while
    // the document it was given still exists.
    auto frame = std::make_unique<CVkbbChildFrm>();
    if (!frame->OnCreate(document.get())) {
        VkMessageBox(QStringLiteral("未能创建文档。"), MB_ICONEXCLAMATION);
        document->m_pDocTemplate = nullptr;
        return nullptr;
    }
    // From here on the frame owns the document.
    CVkbbDoc* doc = document.release();
    doc->setParent(frame.get());
    doc->m_pFrame = frame.get();
    m_documents.append(doc);

    // Set before loading, because OnOpenDocument receives only the path.
    doc->nNo = nNo;
    doc->nSaveForm = form;
    doc->sSubNo = sSubNo;
    doc->bReadOnly = readOnly ? 1 : 0;
    // Form 1 goes by number and other forms by path: form 1 with nNo -1 starts a new report even
    // if a path is given, while nNo 0 opens an existing one.
    const bool exists = form == 1 ? nNo >= 0 : !path.isEmpty();
    if (exists) {
        bool opened = false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        opened = doc->OnOpenDocument(path);
        QGuiApplication::restoreOverrideCursor();
        if (!opened) {
            // Keeps GetDocuments from listing the document while the frame's unique_ptr tears both
            // down on return.
            doc->m_bClosing = true;
            return nullptr;  // the frame goes with the document
        }
        doc->SetPathName(path);
    } else {
        doc->SetPathName();
        if (!makeVisible)
            doc->m_bEmbedded = true;
        if (!doc->OnNewDocument()) {
            doc->m_bClosing = true;
            return nullptr;
        }
        // Counted only after OnNewDocument succeeds, so a failed attempt leaves the count alone.
        ++m_nUntitledCount;
    }

    // The report window carries its own bars; the main frame's go while report windows are open.
    CVkApp* app = GetVkApp();
    CVkMainFrm* mainFrame = app ? app->GetMainFrame() : nullptr;
    if (mainFrame) {
        // Reached only once the document is ready, so a failed open leaves the main frame's bars
        // as they were.
        HideMainBarsForFirstDocument();
        if (IsTemplateBoxVisible())
            ShowTemplateBox(false);
        if (QWidget* infoBox = mainFrame->GetInfoBox(); infoBox && !infoBox->isHidden())
            mainFrame->ShowControlBar(infoBox, false);
    }
    CVkbbChildFrm* shown = frame.release();
    for (CVkbbView* view : shown->GetViews())
        view->OnInitialUpdate();
    if (makeVisible && mainFrame)
        mainFrame->AddChildFrame(shown);
    return doc;
}

CVkbbDocTemplate* FindReportTemplate()
{
    CVkApp* app = GetVkApp();
    if (!app)
        return nullptr;
    for (const auto& docTemplate : app->GetDocTemplates())
        if (auto* report = dynamic_cast<CVkbbDocTemplate*>(docTemplate.get()))
            return report;
    return nullptr;
}

void InstallReportEditor()
{
    // Static because CBbDataType is handed its address, which must outlive this call.
    static CVkbbEditorOpener opener;
    CBbDataType::SetReportTemplateMaker(&MakeReportTemplate);
    CBbDataType::SetReportOpener(&opener);
}
