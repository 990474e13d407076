#pragma once

#include "app/VkDataType.h"

// The double-entry ledger's module object (module 1): its document templates, tables,
// rights, formula functions and interface files belong to the ledger's subsystems.
class CZwDataType : public CVkDataType {
public:
    CZwDataType();

    void RegisterTemplates() override;
    // The shared right "0002" "外币账户设置".
    void GetExtraRights(QStringList& codes, QStringList& names) override;
};
