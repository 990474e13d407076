#pragma once

#include "docview/FormDataType.h"

// The single-entry books' module object (module 2, tab "单式账").
class CXmDataType : public CFormDataType {
public:
    CXmDataType();

    void RegisterTemplates() override;
    // The accounts XM and records PX when the file lacks them, and the currency tables the
    // ledger shares.
    void CreateTables(JetDb& db) override;
};
