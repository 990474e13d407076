/*
 * Makes the book windows known to the document factory: each document class is registered under
 * its name, and beside it a view name with a function that builds the view. Such a function casts
 * the document it is given to the class its view needs. Last, the grid resources 309 and 310 get a
 * toolbar if none is registered for them yet.
 */
#include "books/MarkyDoc.h"
#include "books/ZwFaShengEDoc.h"
#include "books/ZwSanLDoc.h"
#include "books/ZwSubtPrnDoc.h"
#include "books/ZwSanLView.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"

namespace {

// The frame resource of a module's grid windows, unless its module described it already.
void EnsureBookResource(int resourceId)
{
    // A resource found here is kept whole, toolbar included; the plain one below is only the
    // fallback.
    if (FindFormResource(resourceId))
        return;
    CFormResource resource;
    resource.toolBar = {{ID_GRID_PRINT, QStringLiteral("打印")},
                        {ID_GRID_PRINT_PREVIEW, QStringLiteral("打印预览")},
                        {0, {}},
                        {ID_GRID_REFRESH, QStringLiteral("刷新")}};
    RegisterFormResource(resourceId, resource);
}

} // namespace

void RegisterBookClasses()
{
    RegisterDocClass<CZwSanLDoc>(QStringLiteral("CZwSanLDoc"));
    // A view name paired with a document of another class gives null, since the cast fails, so a
    // view is built only on its own document.
    RegisterViewClass(QStringLiteral("CZwSanLView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* book = dynamic_cast<CZwSanLDoc*>(doc);
        return book ? new CZwSanLView(book, parent) : nullptr;
    });
    RegisterDocClass<CZwFaShengEDoc>(QStringLiteral("CZwFaShengEDoc"));
    RegisterViewClass(QStringLiteral("CZwFaShengEView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* table = dynamic_cast<CZwFaShengEDoc*>(doc);
        return table ? new CZwFaShengEView(table, parent) : nullptr;
    });
    RegisterDocClass<CZwSubtPrnDoc>(QStringLiteral("CZwSubtPrnDoc"));
    RegisterViewClass(QStringLiteral("CZwSubtPrnView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* table = dynamic_cast<CZwSubtPrnDoc*>(doc);
        return table ? new CZwSubtPrnView(table, parent) : nullptr;
    });
    RegisterDocClass<CMarkyDoc>(QStringLiteral("CMarkyDoc"));
    RegisterViewClass(QStringLiteral("CMarkyView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* search = dynamic_cast<CMarkyDoc*>(doc);
        return search ? new CMarkyView(search, parent) : nullptr;
    });
    EnsureBookResource(309);
    EnsureBookResource(310);
}
