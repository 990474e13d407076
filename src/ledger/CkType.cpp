#include "ledger/CkType.h"

CCkType::CCkType() = default;
