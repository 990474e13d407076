#pragma once

// The framework's document template: one kind of document that a module opens in the main
// frame, known by its resource number (its menu, icon and title). A module registers its
// templates with the application (CVkDataType::AddTemplate); the document/view folder and
// the report editor derive the templates that create documents, frames and views.
class CMultiDocTemplate {
public:
    explicit CMultiDocTemplate(int resourceId) : m_nResourceId(resourceId) {}
    virtual ~CMultiDocTemplate() = default;
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

    int GetResourceId() const { return m_nResourceId; }

private:
    int m_nResourceId;
};
