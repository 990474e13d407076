#pragma once

#include "app/DocTemplate.h"
#include "docview/VkDocEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class CVkChildFrm;
class CVkDoc;

// The document template of the grid windows of one module flag: the class names of its
// document, frame and view (made through the makers of DocFactory.h), its resource id (the
// frame's menus, tool bar and accelerators, see FormChildFrm.h), its entries and the
// condition list its documents share while the program runs.
class CVkDocTemplate : public CMultiDocTemplate {
public:
    CVkDocTemplate(int resourceId, const QString& docClass, const QString& frameClass, const QString& viewClass,
                   std::int32_t flag, std::int32_t copyable);

    // Appends an entry, enabled; an empty title becomes the name.
    void AddEntry(std::int32_t form, const QString& name, const QString& title, std::int32_t openOnly,
                  const QString& right, std::int32_t iconId, std::int32_t copy);

    // From the template list: bOpen 1 opens existing data, 0 creates; bPropertiesOnly only
    // builds the document for its property sheet and discards it. Null when nothing opened.
    // An engine error ends the opening without a window: a file another operator holds shows
    // the busy message, whose 重试 opens the window again (once its query was answered, with
    // that answer: the query is not asked again); any other error is named.
    CVkDoc* OpenEntry(const VkDocEntry& entry, bool bOpen, bool bMakeVisible, bool bPropertiesOnly);
    // From program code, with the parameters for OpenWithParams; engine errors as OpenEntry.
    CVkDoc* OpenEntryWithParams(const VkDocEntry& entry, const QStringList& params, bool bMakeVisible);
    // The common second half: frame, new-document step, first rows, window and log entry. An
    // engine error deletes the frame made and passes on.
    CVkDoc* FinishOpen(bool bOpen, CVkDoc* document, bool bMakeVisible);
    // The frame with its view for the document; null when a class is missing or fails.
    virtual CVkChildFrm* CreateNewFrame(CVkDoc* document, CVkChildFrm* other);

    const QString& GetDocClass() const { return m_strDocClass; }
    const QString& GetFrameClass() const { return m_strFrameClass; }
    const QString& GetViewClass() const { return m_strViewClass; }
    int GetUntitledCount() const { return m_nUntitledCount; }

    std::int32_t m_nModule = 0;
    std::int32_t m_nFlag = 0;
    std::int32_t m_bCopyable = 0;
    QList<VkDocEntry> m_entries;
    QStringList m_conditions;
    // Set while an opening is tried again after an engine error (重试) that came before its
    // query was answered: the new document keeps the conditions the failed try read, so that
    // the query comes back where the operator left it instead of at the settings last saved.
    bool m_bRetryingOpen = false;

private:
    // The document of the class, bound to this template; message 61700 when it fails.
    CVkDoc* CreateDocument();
    // CreateDocument, then the document's module, entry, flag and open mode, then InitDocument.
    std::unique_ptr<CVkDoc> CreateInitialisedDocument(const VkDocEntry& entry, bool bOpen);
    // Shows the document's property sheet, when one exists.
    void RunPropertySheet(CVkDoc* document);
    // Runs an opening; on an engine error VkDatabaseErrorBox, whose 重试 runs it again with
    // m_bRetryingOpen set.
    CVkDoc* OpenHandlingEngineErrors(const std::function<CVkDoc*()>& open);
    // Opens `entry` under the busy message naming it: a new document, `ask`ed its conditions
    // (false: nothing opens), then `goOn` with it. The busy message's 重试 before the answer asks
    // again; after it, goes on with the document answered, never asking again.
    CVkDoc* OpenAsked(const VkDocEntry& entry, bool bOpen, const std::function<bool(CVkDoc&)>& ask,
                      const std::function<CVkDoc*(std::unique_ptr<CVkDoc>&)>& goOn);
    // FinishOpen of a document held by the caller: on an engine error the document, taken
    // out of the frame deleted, is handed back in `document` for the retry to go on with.
    CVkDoc* FinishAnswered(bool bOpen, std::unique_ptr<CVkDoc>& document, bool bMakeVisible);
    // FinishOpen once the frame holds the document.
    CVkDoc* FillNewFrame(bool bOpen, CVkDoc* document, CVkChildFrm* frame, bool bMakeVisible);

    QString m_strDocClass;
    QString m_strFrameClass;
    QString m_strViewClass;
    int m_nUntitledCount = 0;
};

// The property sheet of a grid document ("文档属性"); installed by the folder that builds it.
// It answers true when it stored a changed template under the document's (new) number, so
// that an open window lays itself out again. Without one, the properties-only opening builds
// and discards the document.
using DocPropertySheetRunner = bool (*)(CVkDoc* document);
void SetDocPropertySheetRunner(DocPropertySheetRunner runner);
DocPropertySheetRunner GetDocPropertySheetRunner();
// The save-as-text wizard of command 43409, installed the same way.
using DocCommandRunner = void (*)(CVkDoc* document);
void SetDocTextExportRunner(DocCommandRunner runner);
DocCommandRunner GetDocTextExportRunner();

// The main frame's tool bar and status bar: hidden while document windows are open, and put
// back as they were before the first one opened when the last one closes (with the template
// box shown and the current module reselected).
void HideMainBarsForFirstDocument();
void RestoreMainBarsAfterLastDocument();
// Takes a document window out of the document area and deletes it later (its document with
// it); after the last one the main bars come back.
void CloseDocumentWindow(CVkChildFrm* frame);
