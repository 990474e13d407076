#pragma once

#include "data/AppServices.h"
#include "data/VkDlgPlacement.h"

// The application as the lower folders see it, for their tests: the databases the test
// gives, every right held, no log, and hooks that neither object nor add anything. A test
// overrides the hooks it is about. Installed while it lives.
class StubAppServices : public CVkAppServices {
public:
    explicit StubAppServices(JetDb* year, JetDb* settings = nullptr) : m_year(year), m_settings(settings)
    {
        SetAppServices(this);
    }
    ~StubAppServices() override { SetAppServices(nullptr); }

    JetDb* GetYearDatabasePtr() override { return m_year; }
    JetDb* GetSettingsDatabasePtr() override { return m_settings ? m_settings : m_year; }
    QString GetModuleFileName() const override { return QString(); }
    bool HasRight(const QString&) const override { return true; }
    bool IsLogOn() const override { return false; }
    CVkDlgPlacement& GetDlgPlacement() override { return m_placement; }
    void GetSystemFunctions(QStringList&, QStringList&) override {}
    bool CountReferences(JetDb&, const QString&, const QString&, const int*) override { return false; }
    void UpdateReferences(JetDb&, const QString&, const QString&, const QString&, const int*, const int*) override {}
    void GetDefaultPrintFormat(int, const QString&, CVkPrintFormat&) override {}
    int GetSystemLogOperations(QList<int>&, QStringList&) override { return 0; }
    bool CanAddSubLevel(const QString&, const QString&) override { return true; }
    bool CanChangeBusinessMonths(int, const QString&, const QString&) override { return true; }
    void OnBusinessMonthsChanged(int, const QString&, const QString&) override {}
    int DispatchFormulaFunction(CCaculateChild*, const QString&, const QString&, QString&, int&) override { return 0; }
    void GetSpecialPrintItems(int, int, QList<int>&, QStringList&, int) override {}
    void CreateSystemTables(JetDb&) override {}
    void InsertSystemDefaults(JetDb&, int) override {}
    bool CopyNewYearTables(JetDb&, JetDb&) override { return true; }

protected:
    JetDb* m_year;

private:
    JetDb* m_settings;
    CVkDlgPlacement m_placement;
};
