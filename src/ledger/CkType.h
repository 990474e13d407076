#pragma once

#include "ledger/ZwDataType.h"

// The ledger module object with project and unit split accounting: the one the program
// registers as module 1, tab "复式账".
class CCkType : public CZwDataType {
public:
    CCkType();
};
