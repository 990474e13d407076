#pragma once

#include "books/ZwFaShengEDoc.h"
#include "docview/FormChildFrm.h"
#include "split/CkDoc.h"
#include "split/CkFse.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

class QMenu;

// The frame of the ledger's grid windows under the split-accounting module: the frame's
// settings popup is menu 316's ("设置(&S)" with 分项目、单位核算) in place of the template's.
class CCkChild : public CFormChildFrm {
public:
    explicit CCkChild(QWidget* parent = nullptr);
    ~CCkChild() override;

    // Once per frame: a frame whose menus are merged already keeps them as they are.
    void MergeModuleMenu() override;
};

// The first popup of menu 316: the ledger's settings popup with the split-accounting popup
// after the opening balances. Newly made; the caller owns it.
QMenu* NewSplitSetupMenu();
