/*
 * Opens document windows from a template's entries and keeps the main window's bars in step with
 * them. OpenEntry and OpenEntryWithParams make a document, put its questions to the operator, lay
 * out its grid and pass it to FinishAnswered, which makes the frame and view, and on to
 * FillNewFrame, which loads and shows it. A unique_ptr holds the document until the frame becomes
 * its QObject parent; an engine error hands it back, so a retry need not ask again. g_mainBars
 * keeps the bars' earlier state from the first window to the last.
 */
#include "docview/VkDocTemplate.h"

#include "admin/VkLogDb.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDoc.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"
#include "ui/VkListWindow.h"

#include <QIcon>
#include <QMdiArea>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Null until a runner is registered; RunPropertySheet then shows nothing and returns.
DocPropertySheetRunner g_propertySheet = nullptr;
DocCommandRunner g_textExport = nullptr;

// The main bars as they were before the first document window hid them.
struct MainBarsState {
    QPointer<CVkMainFrm> frame;  // the frame whose bars were hidden
    bool hidden = false;
    bool toolBar = true;
    bool statusBar = true;
};
MainBarsState g_mainBars;

CVkMainFrm* MainFrame()
{
    CVkApp* app = GetVkApp();
    return app ? app->GetMainFrame() : nullptr;
}

void ReportCreationFailure()
{
    VkMessageBox(QStringLiteral("未能创建文档。"), MB_ICONEXCLAMATION);
}

}  // namespace

void SetDocPropertySheetRunner(DocPropertySheetRunner runner) { g_propertySheet = runner; }
DocPropertySheetRunner GetDocPropertySheetRunner() { return g_propertySheet; }
void SetDocTextExportRunner(DocCommandRunner runner) { g_textExport = runner; }
DocCommandRunner GetDocTextExportRunner() { return g_textExport; }

void HideMainBarsForFirstDocument()
{
    CVkMainFrm* frame = MainFrame();
    // A second call for the same frame must not record again: it would store the bars as hidden,
    // and the restore would then leave them so. A retried opening can come here twice. For another
    // main frame the state is taken afresh.
    if (!frame || (g_mainBars.hidden && g_mainBars.frame == frame))
        return;
    g_mainBars.frame = frame;
    g_mainBars.hidden = true;
    // isHidden tells whether the bar itself was hidden, while isVisible would also be false when
    // only the main window is not on screen.
    g_mainBars.toolBar = frame->GetToolBar() && !frame->GetToolBar()->isHidden();
    g_mainBars.statusBar = !frame->statusBar()->isHidden();
    if (frame->GetToolBar())
        frame->ShowControlBar(frame->GetToolBar(), false);
    frame->ShowControlBar(frame->statusBar(), false);
}

void RestoreMainBarsAfterLastDocument()
{
    CVkMainFrm* frame = MainFrame();
    if (!frame)
        return;
    // The stored state counts only for the frame it was taken from. Clearing the flag lets the
    // next first document record the bars anew.
    if (g_mainBars.hidden && g_mainBars.frame == frame) {
        g_mainBars.hidden = false;
        if (frame->GetToolBar())
            frame->ShowControlBar(frame->GetToolBar(), g_mainBars.toolBar);
        frame->ShowControlBar(frame->statusBar(), g_mainBars.statusBar);
    }
    if (!IsTemplateBoxVisible())
        ShowTemplateBox(true);
    if (CVkTemplateBox* box = frame->GetTemplateBox()) {
        box->SelectModule(box->GetSelectedIndex());
        if (QWidget* pane = box->GetCurrentPane())
            pane->setFocus();
    }
}

void CloseDocumentWindow(CVkChildFrm* frame)
{
    // Read before the removal, which detaches the frame from its area; the area is needed again
    // below to see whether any window is left.
    QMdiArea* area = frame->mdiArea();
    if (area)
        area->removeSubWindow(frame);
    frame->hide();
    // Deletion waits for the event loop, because the call may come from code of this frame or of
    // its document, and the document is deleted with the frame.
    frame->deleteLater();
    if (area && area->subWindowList().isEmpty())
        RestoreMainBarsAfterLastDocument();
}

CVkDocTemplate::CVkDocTemplate(int resourceId, const QString& docClass, const QString& frameClass,
                               const QString& viewClass, std::int32_t flag, std::int32_t copyable)
    : CMultiDocTemplate(resourceId),
      m_nFlag(flag),
      m_bCopyable(copyable),
      m_strDocClass(docClass),
      m_strFrameClass(frameClass),
      m_strViewClass(viewClass)
{
}

void CVkDocTemplate::AddEntry(std::int32_t form, const QString& name, const QString& title, std::int32_t openOnly,
                              const QString& right, std::int32_t iconId, std::int32_t copy)
{
    VkDocEntry entry;
    entry.nForm = form;
    entry.strName = name;
    // With name "A" and an empty title the list shows "A"; a title that is given is kept as it is.
    entry.strTitle = title.isEmpty() ? name : title;
    entry.bOpenOnly = openOnly;
    entry.strRight = right;
    entry.nIconId = iconId;
    entry.bEnabled = 1;
    entry.bCopy = copy;
    m_entries.append(entry);
}

CVkDoc* CVkDocTemplate::CreateDocument()
{
    CVkDoc* document = CreateDocObject(m_strDocClass);
    if (!document) {
        ReportCreationFailure();
        return nullptr;
    }
    document->m_pDocTemplate = this;
    return document;
}

void CVkDocTemplate::RunPropertySheet(CVkDoc* document)
{
    if (document->HasPropertySheet())
        if (DocPropertySheetRunner run = GetDocPropertySheetRunner())
            run(document);
}

std::unique_ptr<CVkDoc> CVkDocTemplate::CreateInitialisedDocument(const VkDocEntry& entry, bool bOpen)
{
    std::unique_ptr<CVkDoc> document(CreateDocument());
    if (!document)
        return nullptr;
    // These fields go in before InitDocument, so that an override can already read the entry, the
    // module and the open flag. Assigning the entry leaves bPageSum alone.
    document->m_nModule = m_nModule;
    document->m_entry = entry;
    document->m_nFlag = m_nFlag;
    document->m_bOpen = bOpen ? 1 : 0;
    document->InitDocument();
    return document;
}

// Runs open until it returns, with a document or null, or until the operator declines a retry in
// the error box. Only JetError is caught; other exceptions pass through. From the second attempt
// on m_bRetryingOpen is set, and the scope guard puts the outer opening's value back on every way
// out.
CVkDoc* CVkDocTemplate::OpenHandlingEngineErrors(const std::function<CVkDoc*()>& open)
{
    // An opening begun inside another one's retry (a window opening another) reads its own
    // settings.
    const bool outer = std::exchange(m_bRetryingOpen, false);
    const auto restore = qScopeGuard([&] { m_bRetryingOpen = outer; });
    for (;;) {
        try {
            return open();
        } catch (const JetError& error) {
            if (!VkDatabaseErrorBox(error))
                return nullptr;
            m_bRetryingOpen = true;
        }
    }
}

CVkDoc* CVkDocTemplate::OpenAsked(const VkDocEntry& entry, bool bOpen, const std::function<bool(CVkDoc&)>& ask,
                                   const std::function<CVkDoc*(std::unique_ptr<CVkDoc>&)>& goOn)
{
    const BusyWorkScope work(QStringLiteral("打开") + entry.strName);
    // Lives outside the retried lambda, so an error in goOn leads straight back to goOn with the
    // same document. An error while creating or asking leaves it empty, and the next attempt
    // starts with a new document and asks again.
    std::unique_ptr<CVkDoc> answered;
    return OpenHandlingEngineErrors([&]() -> CVkDoc* {
        if (!answered) {
            std::unique_ptr<CVkDoc> document = CreateInitialisedDocument(entry, bOpen);
            if (!document || !ask(*document))
                return nullptr;
            answered = std::move(document);
        }
        return goOn(answered);
    });
}

CVkDoc* CVkDocTemplate::OpenEntry(const VkDocEntry& entry, bool bOpen, bool bMakeVisible, bool bPropertiesOnly)
{
    // With bPropertiesOnly the query is skipped and the result is null even on success: the
    // document serves the sheet only and is destroyed when OpenAsked returns.
    return OpenAsked(
        entry, bOpen, [&](CVkDoc& document) { return bPropertiesOnly || document.QueryBeforeLoad(bOpen); },
        [&](std::unique_ptr<CVkDoc>& document) -> CVkDoc* {
            document->BuildGrid();
            if (!bPropertiesOnly)
                return FinishAnswered(bOpen, document, bMakeVisible);
            RunPropertySheet(document.get());
            return nullptr;
        });
}

CVkDoc* CVkDocTemplate::OpenEntryWithParams(const VkDocEntry& entry, const QStringList& params, bool bMakeVisible)
{
    // Parameters the document does not accept fall back to the ordinary query, so the operator is
    // asked only then.
    return OpenAsked(
        entry, true,
        [&](CVkDoc& document) { return document.OpenWithParams(params) || document.QueryBeforeLoad(true); },
        [&](std::unique_ptr<CVkDoc>& document) {
            document->BuildGrid();
            return FinishAnswered(true, document, bMakeVisible);
        });
}

// Takes ownership of doc, whatever the outcome. There is no retry here: a JetError reaches the
// caller, and the document is destroyed on the way.
CVkDoc* CVkDocTemplate::FinishOpen(bool bOpen, CVkDoc* doc, bool bMakeVisible)
{
    std::unique_ptr<CVkDoc> document(doc);
    return FinishAnswered(bOpen, document, bMakeVisible);
}

CVkDoc* CVkDocTemplate::FinishAnswered(bool bOpen, std::unique_ptr<CVkDoc>& document, bool bMakeVisible)
{
    CVkChildFrm* frame = CreateNewFrame(document.get(), nullptr);
    if (!frame) {
        ReportCreationFailure();
        document.reset();
        return nullptr;
    }
    // From here on the frame owns the document.
    document->setParent(frame);
    document->m_pFrame = frame;
    CVkDoc* result = document.release();
    // An engine error while the window fills leaves no half-made window behind; the document
    // comes back out of it, still holding what its query was answered with.
    try {
        return FillNewFrame(bOpen, result, frame, bMakeVisible);
    } catch (const JetError&) {
        // The document must leave the frame before the frame is deleted, or it would be deleted as
        // its child. The rethrow then brings OpenHandlingEngineErrors to its error box.
        result->setParent(nullptr);
        result->m_pFrame = nullptr;
        document.reset(result);
        delete frame;
        throw;
    }
}

CVkDoc* CVkDocTemplate::FillNewFrame(bool bOpen, CVkDoc* result, CVkChildFrm* frame, bool bMakeVisible)
{
    result->SetTitle(QString());
    if (!bMakeVisible)
        result->m_bEmbedded = true;
    // Deleting the frame also deletes the document, its child by now. Null is returned without an
    // exception, so no retry follows.
    if (!result->OnNewDocument()) {
        delete frame;
        return nullptr;
    }
    ++m_nUntitledCount;
    if (bOpen)
        result->OnOpenFrame();
    else
        result->OnNewFrame();
    // A load that finds nothing still gives the views one row to stand on.
    if (result->m_rows.isEmpty())
        result->AppendEmptyRow();
    if (bOpen) {
        result->EvalAllRows();
        result->FormatNumberColumns();
    }

    // Must come before AddChildFrame, while the absence of an active child frame still marks this
    // document as the first.
    CVkMainFrm* mainFrame = MainFrame();
    if (mainFrame && !mainFrame->GetActiveChildFrame())
        HideMainBarsForFirstDocument();

    // The initial update: the views first (each of a frame with several panes, in the order
    // they were made), then the window in the document area.
    for (QWidget* view : result->GetViews())
        if (auto* hook = dynamic_cast<CVkDocViewHook*>(view))
            hook->OnInitialUpdate();
    if (bMakeVisible && mainFrame)
        mainFrame->AddChildFrame(frame);
    if (auto* formFrame = qobject_cast<CFormChildFrm*>(frame))
        formFrame->MergeModuleMenu();

    // Logged last, so a refused or failed attempt leaves no entry.
    if (bOpen)
        CVkLogDb(13, QStringLiteral("打开文档：") + result->m_entry.strName);
    else
        CVkLogDb(12, QStringLiteral("新建文档：") + result->m_entry.strName);
    return result;
}

CVkChildFrm* CVkDocTemplate::CreateNewFrame(CVkDoc* document, CVkChildFrm*)
{
    std::unique_ptr<CVkChildFrm> frame(CreateFrameObject(m_strFrameClass));
    if (!frame)
        return nullptr;
    // The view has no parent yet, so until a frame takes it in, a failure has to delete it by
    // hand, as after OnCreate below. A form frame may be given a null view and decides in
    // OnCreate; a plain frame cannot do without one.
    QWidget* view = CreateViewObject(m_strViewClass, document, nullptr);
    if (view)
        document->AddView(view);
    if (auto* formFrame = qobject_cast<CFormChildFrm*>(frame.get())) {
        formFrame->SetTemplateResource(GetResourceId());
        if (!formFrame->OnCreate(document, view)) {
            delete view;
            return nullptr;
        }
    } else {
        if (!view)
            return nullptr;
        frame->setWidget(view);
    }
    frame->setWindowTitle(document->GetTitle());
    // The window shows its entry's picture from the pane, not the toolkit's logo.
    if (const QIcon icon = LoadListIcon(document->m_entry.nIconId); !icon.isNull())
        frame->setWindowIcon(icon);
    return frame.release();
}
