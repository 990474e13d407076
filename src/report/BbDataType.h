#pragma once

#include "app/VkDataType.h"

// The reports' module object (module 3, tab "报表").
class CBbDataType : public CVkDataType {
public:
    CBbDataType();

    void RegisterTemplates() override;
};
