#pragma once

#include "ledger/ZwDataType.h"

// The ledger module object with project and unit split accounting: the one the program
// registers as module 1, tab "复式账". Until the split-accounting module exists it keeps
// every operation of the ledger, its template registration included.
class CCkType : public CZwDataType {
public:
    CCkType();

    // The ledger's "设置(&S)" popup; the application handles its commands.
    QMenu* GetSetupMenu() override;
};
