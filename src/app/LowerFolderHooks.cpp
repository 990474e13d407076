/*
 * Connects lower-level code to the application through two host objects, an icon loader and a
 * calculator callback. The hosts keep no application pointer: each call asks GetVkApp again, and
 * without an application it answers false, null, zero or an empty text. Installing again sets the
 * same two static hosts once more.
 */
#include "app/LowerFolderHooks.h"

#include "app/AppResources.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "formula/Caculate.h"
#include "formula/FormulaHost.h"
#include "ui/CaculateDlg.h"
#include "ui/VkListWindow.h"
#include "ui/VkPrintHost.h"

namespace {

class AppPrintHost : public CVkPrintHost {
public:
    bool SetPaperSize(int width, int length, int* resolution) override
    {
        CVkApp* app = GetVkApp();
        return app && app->SetPaperSize(width, length, resolution);
    }
    QPrinter* GetPrinter() override { return GetVkApp() ? GetVkApp()->GetPrinter() : nullptr; }
    void SetPrintOrientation(bool landscape) override
    {
        if (CVkApp* app = GetVkApp())
            app->SetPrintOrientation(landscape);
    }
    int GetMinPrintMarginX() const override { return GetVkApp() ? GetVkApp()->GetMinPrintMarginX() : 0; }
    int GetMinPrintMarginY() const override { return GetVkApp() ? GetVkApp()->GetMinPrintMarginY() : 0; }
    bool ShowPrintDialog(QPrinter& printer, CPrintInfo& info, QWidget* parent) override
    {
        // The base class shows the dialog. The printer is remembered only after it returns true,
        // so a cancelled dialog leaves the stored choice as it was.
        if (!CVkPrintHost::ShowPrintDialog(printer, info, parent))
            return false;
        if (CVkApp* app = GetVkApp())
            app->RememberPrinterChoice(printer);
        return true;
    }
    bool ChooseOutputFile(QPrinter& printer, QWidget* parent) override
    {
        if (!CVkPrintHost::ChooseOutputFile(printer, parent))
            return false;
        // The file named is the one offered next time.
        if (CVkApp* app = GetVkApp())
            app->RememberPrinterChoice(printer);
        return true;
    }
    bool PrintsToFileOnly() const override { return GetVkApp() && GetVkApp()->PrintsToFileOnly(); }
};

class AppFormulaHost : public CFormulaHost {
public:
    QString GetOperatorName() override { return GetVkApp() ? GetVkApp()->GetYearFile().GetOperatorName() : QString(); }
    bool GetTemplateVariables(int module, CVkVarTab& table) override
    {
        // For a module without a registered data type the table is left untouched and the answer
        // is false.
        CVkDataType* type = FindDataType(module);
        if (!type)
            return false;
        type->GetTemplateVariables(table);
        return true;
    }
};

} // namespace

void InstallLowerFolderHooks()
{
    // The hosts are handed over by address, so they are static and outlive this call.
    static AppPrintHost printHost;
    static AppFormulaHost formulaHost;
    SetPrintHost(&printHost);
    SetFormulaHost(&formulaHost);
    SetListIconLoader(&LoadIconResource);
    SetCalculatorEvaluator([](const QString& expression, double* value, QString* message) {
        // A fresh evaluator for each expression, so no error or state carries over from the one
        // before. Both value and message are written through and must not be null.
        CCaculate evaluator;
        *value = 0.0;
        if (evaluator.EvaluateNumber(value, expression))
            return true;
        // The error is read from the same evaluator that failed, while it still exists. The
        // callback passes on the text alone; code and position are dropped.
        int code = 0;
        int position = 0;
        evaluator.GetError(&code, *message, &position);
        return false;
    });
}
