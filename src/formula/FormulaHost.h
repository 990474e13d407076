#pragma once

#include <QString>

class CVkVarTab;

// What the formula folder needs of the application beyond CVkAppServices: the logged-in
// operator's name (the co(3) function) and the module objects' default variables. The
// application implements it and installs itself while it exists; without one the operator
// name is empty and no module offers variables.
class CFormulaHost {
public:
    virtual ~CFormulaHost() = default;
    // The name of the operator logged in to the open year file.
    virtual QString GetOperatorName() = 0;
    // Lets the module object of that id add its default variables to the table (its
    // GetTemplateVariables); false when no module has that id.
    virtual bool GetTemplateVariables(int module, CVkVarTab& table) = 0;
};

// Installs the host (null removes it).
void SetFormulaHost(CFormulaHost* host);
CFormulaHost* GetFormulaHost();
