#pragma once

// The program's voucher view (the split-accounting one) with the texts it paints in the lines
// recorded, so that a test sees what the window shows, and Ctrl+S as a user presses it in that
// window. Register the view under the program's view name with `RegisterPaintedVoucherView`
// after the modules are registered.
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "split/CkView.h"
#include "support/KeyPress.h"
#include "support/WidgetEvents.h"
#include "voucher/ZwCerDoc.h"

#include <QStringList>
#include <gtest/gtest.h>

class PaintedCkView : public CCkView {
public:
    using CCkView::CCkView;
    void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                       const QString& area, int yOffset) override
    {
        if (area == kText && !text.isEmpty())
            painted << text;
        CCkView::DrawFieldText(row, position, dc, text, alignment, area, yOffset);
    }
    // The texts a repaint of the whole grid draws in its lines.
    QStringList paintLines()
    {
        painted.clear();
        viewport()->grab();
        return painted;
    }
    QStringList painted;
};

inline void RegisterPaintedVoucherView()
{
    RegisterViewClass(QStringLiteral("CCkView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        return new PaintedCkView(static_cast<CVkzwpzDoc*>(doc), parent);
    });
}

// The document template of 记账凭证 (module flag 100).
inline CVkDocTemplate* VoucherWindowTemplate(CVkApp& app)
{
    for (const auto& owned : app.GetDocTemplates())
        if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100)
            return t;
    return nullptr;
}

// 记账凭证 opened new, as its entry's 新增 does, or on the stored voucher "TT_CER"; its view,
// with the keyboard in it (the cursor where the window puts it). Null when no window came.
inline PaintedCkView* OpenPaintedVoucher(CVkApp& app, const QString& key = QString())
{
    CVkDocTemplate* voucher = VoucherWindowTemplate(app);
    if (!voucher)
        return nullptr;
    CVkDoc* doc = key.isEmpty() ? voucher->OpenEntry(voucher->m_entries[0], false, true, false)
                                : voucher->OpenEntryWithParams(voucher->m_entries[0], {key}, true);
    auto* view = doc ? dynamic_cast<PaintedCkView*>(doc->GetFirstView()) : nullptr;
    if (view) {
        Settle();
        view->setFocus();
        Settle();
    }
    return view;
}

// Ctrl+S pressed in the voucher window, the keyboard back in its lines as after a click there
// (a modal dialog that ran before takes the focus with it).
inline void PressCtrlSInVoucherWindow(CVkMainFrm* frame, CVkzwpzView* view)
{
    QApplication::setActiveWindow(frame);
    view->setFocus();
    Settle();
    ASSERT_TRUE(view->hasFocus());
    ASSERT_EQ(frame->GetActiveChildFrame(), view->GetVoucherDoc()->GetFrame());
    PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
    Settle();
}
