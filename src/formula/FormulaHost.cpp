/*
 * Keeps one process-wide host pointer, which nothing here deletes.
 */
#include "formula/FormulaHost.h"

namespace {
CFormulaHost* g_host = nullptr;
}

void SetFormulaHost(CFormulaHost* host)
{
    g_host = host;
}

CFormulaHost* GetFormulaHost()
{
    return g_host;
}
