#pragma once

#include "app/VkDataType.h"
#include "docview/VkDocEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class CVkDoc;
class CVkDocTemplate;
class CVkTemplateList;

// Command 43405 on a module's pane: the properties of the selected entry.
enum : int { ID_TEMPLATE_PROPERTIES = 43405 };

// The base of the module objects whose pane is a list of document entries (the ledger, the
// single-entry books): the template list as pane, new / open / properties on its selected
// entry, opening an entry by module flag and template number from program code, the
// "设置(&S)" popup of the module's resource, and the operation-log viewer shared by all.
//
// "The module's entries" are the entries of every CVkDocTemplate whose m_nModule is the
// module's id, template by template in registration order and entries in order; the n-th
// entry counts in that order.
class CFormDataType : public CVkDataType {
public:
    CFormDataType() = default;

    // The template registration, then RegisterLogTemplate.
    void Initialize() override;
    // The base registration (the tab label); a derived module calls it after its own.
    void RegisterTemplates() override;
    bool CreatePane(QWidget* parent) override;
    void RefreshPane() override;
    // The pane's view style: the two low bits of settings row (1201, module id).
    void LoadPaneSettings() override;
    void SavePaneSettings() override;
    // The first popup of the module's resource (FindFormResource), or null.
    QMenu* GetSetupMenu() override;
    // Opens the viewer of the log template (flag 990); true in every case.
    bool ViewLog() override;
    void NewFromSelected() override;
    void OpenSelected() override;
    bool CanActOnSelected(bool open) override;
    virtual void ShowSelectedProperties();

    // Opens the entry with those parameters (OpenEntryWithParams); null when the entry is
    // missing or disabled.
    CVkDoc* OpenDocumentByKey(std::int32_t flag, std::int32_t form, const QStringList& params);
    CVkDoc* OpenDocumentWithParam(std::int32_t flag, std::int32_t form, const QString& text);
    CVkDocTemplate* FindDocTemplate(std::int32_t flag) const;
    // This module's template of that flag when it holds an entry of that number (copied out).
    CVkDocTemplate* FindEntry(VkDocEntry& entry, std::int32_t flag, std::int32_t form) const;
    // The n-th entry of the module with its template's flag; null when out of range.
    CVkDocTemplate* GetEntryAt(int n, std::int32_t& flag, VkDocEntry& entry) const;
    // The position of the entry in the module's count; -1 when absent.
    int GetEntryIndex(std::int32_t flag, std::int32_t form) const;
    // New (bOpen 0), open, or properties only on the pane's one selected entry. Returns the
    // number of selected items when it is not one, else 1.
    int OpenSelectedEntry(bool bOpen, bool bPropertiesOnly);
    // The document template of the operation log, once for the program (module 0).
    void RegisterLogTemplate();

    // This module's document templates, in registration order.
    QList<CVkDocTemplate*> GetModuleTemplates() const;
    CVkTemplateList* GetTemplateList() const;
};

// Opens an entry of another window's module from program code (a line's account book, a
// book line's voucher): through that module's OpenDocumentByKey, so its rights hold; null
// when the module is not a form module.
CVkDoc* OpenModuleDocumentByKey(int module, std::int32_t flag, std::int32_t form, const QStringList& params);

// Every document template of the application, in registration order.
QList<CVkDocTemplate*> GetAllDocTemplates();
