/*
 * Keeps one table each for document, frame and view makers, keyed by class name, and creates an
 * object by looking up its name and calling the stored maker. The register functions fill one
 * shared registry that the create functions read, so a name has to be registered before it is
 * asked for.
 */
#include "docview/DocFactory.h"

#include "docview/FormChildFrm.h"

#include <QHash>

namespace {

struct Registry {
    QHash<QString, DocMaker> docs;
    QHash<QString, FrameMaker> frames;
    QHash<QString, ViewMaker> views;
    Registry()
    {
        // The grid frame is this folder's own: every template may name it without registering.
        frames.insert(QStringLiteral("CFormChildFrm"), [] { return static_cast<CVkChildFrm*>(new CFormChildFrm); });
    }
};

Registry& TheRegistry()
{
    // Built on the first call, so registration works even from another source file's static
    // initialisation.
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterDocMaker(const QString& className, DocMaker maker) { TheRegistry().docs.insert(className, std::move(maker)); }

void RegisterFrameMaker(const QString& className, FrameMaker maker)
{
    TheRegistry().frames.insert(className, std::move(maker));
}

void RegisterViewMaker(const QString& className, ViewMaker maker)
{
    TheRegistry().views.insert(className, std::move(maker));
}

CVkDoc* CreateDocObject(const QString& className)
{
    // An unknown name yields an empty std::function, which the next line turns into null.
    const DocMaker maker = TheRegistry().docs.value(className);
    return maker ? maker() : nullptr;
}

CVkChildFrm* CreateFrameObject(const QString& className)
{
    const FrameMaker maker = TheRegistry().frames.value(className);
    return maker ? maker() : nullptr;
}

QWidget* CreateViewObject(const QString& className, CVkDoc* document, QWidget* parent)
{
    const ViewMaker maker = TheRegistry().views.value(className);
    return maker ? maker(document, parent) : nullptr;
}

bool IsDocClassRegistered(const QString& className) { return TheRegistry().docs.contains(className); }
