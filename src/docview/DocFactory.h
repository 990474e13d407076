#pragma once

#include <QString>
#include <functional>

class CVkChildFrm;
class CVkDoc;
class QWidget;

// Document, frame and view classes by class name. A document template names its three
// classes (e.g. "CVkLogDoc", "CFormChildFrm", "CVkLogView"); the folders that define them
// register a maker under that name before the template opens anything, normally in their
// module's template registration:
//
//     RegisterDocClass<CMyDoc>("CMyDoc");
//     RegisterFrameClass<CFormChildFrm>("CFormChildFrm");      // docview registers this one itself
//     RegisterViewClass("CMyView", [](CVkDoc* doc, QWidget* parent) { return new CMyView(doc, parent); });
//
// Registering a name again replaces its maker. A maker may answer null (creation failed).
// Makers are plain functions, not static objects, because static-library objects that
// nothing references are dropped by the linker.
using DocMaker = std::function<CVkDoc*()>;
using FrameMaker = std::function<CVkChildFrm*()>;
// A view is any widget shown in the frame for the document; it is created with the frame
// as (or inside) its parent.
using ViewMaker = std::function<QWidget*(CVkDoc* document, QWidget* parent)>;

void RegisterDocMaker(const QString& className, DocMaker maker);
void RegisterFrameMaker(const QString& className, FrameMaker maker);
void RegisterViewMaker(const QString& className, ViewMaker maker);

template <class T>
void RegisterDocClass(const QString& className)
{
    RegisterDocMaker(className, [] { return static_cast<CVkDoc*>(new T); });
}
template <class T>
void RegisterFrameClass(const QString& className)
{
    RegisterFrameMaker(className, [] { return static_cast<CVkChildFrm*>(new T); });
}
inline void RegisterViewClass(const QString& className, ViewMaker maker)
{
    RegisterViewMaker(className, std::move(maker));
}

// Null when the name is not registered or its maker fails.
CVkDoc* CreateDocObject(const QString& className);
CVkChildFrm* CreateFrameObject(const QString& className);
QWidget* CreateViewObject(const QString& className, CVkDoc* document, QWidget* parent);
bool IsDocClassRegistered(const QString& className);
