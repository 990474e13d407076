#pragma once

#include "app/DocTemplate.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "data/VkPrintFormat.h"
#include "platform/PasswordHash.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>

// Every call a test module receives, as "<id>:<operation>", in the order received.
// The titles of the main frame's menu bar, left to right.
inline QStringList MenuBarTitles(CVkMainFrm* frame)
{
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions())
        titles << action->text();
    return titles;
}

inline QStringList& CallLog()
{
    static QStringList log;
    return log;
}

// A module object whose answers a test sets. Each module records the hooks it is asked.
class TestModule : public CVkDataType {
public:
    TestModule(int id, const QString& label, int resource = 0, bool registers = true)
        : m_registers(registers)
    {
        m_nId = id;
        m_strLabel = label;
        m_nResourceId = resource;
    }

    void RegisterTemplates() override
    {
        if (m_registers)
            AddTemplate(new CMultiDocTemplate(m_nResourceId));
        CVkDataType::RegisterTemplates();
    }
    void CreateTables(JetDb& db) override
    {
        note(QStringLiteral("CreateTables"));
        for (const QString& sql : tables)
            db.Execute(sql, dbFailOnError);
    }
    void InitNewYearFile(JetDb& db, int year) override
    {
        note(QStringLiteral("InitNewYearFile %1").arg(year));
        for (const QString& sql : defaults)
            db.Execute(sql, dbFailOnError);
    }
    void CopyNewYearTables(JetDb&, JetDb&) override { note(QStringLiteral("CopyNewYearTables")); }
    void GetFunctionList(QStringList& codes, QStringList& names) override
    {
        codes += functionCodes;
        names += functionNames;
    }
    void GetExtraRights(QStringList& codes, QStringList& names) override
    {
        codes += extraCodes;
        names += extraNames;
    }
    void GetDependentTables(const QString& key, QStringList& tables, QStringList& columns) override
    {
        note(QStringLiteral("GetDependentTables ") + key);
        for (const auto& [table, column] : dependents.value(key)) {
            tables << table;
            columns << column;
        }
    }
    void GetDefaultPrintFormat(int flag, const QString& mode, CVkPrintFormat& format) override
    {
        note(QStringLiteral("GetDefaultPrintFormat %1 %2").arg(flag).arg(mode));
        if (printDefaults)
            printDefaults(flag, format);
    }
    bool CanChangeBusinessMonths(int row, const QString& newDate, const QString&) override
    {
        note(QStringLiteral("CanChange %1 %2").arg(row).arg(newDate));
        return allowMonths;
    }
    void OnBusinessMonthsChanged(int row, const QString&, const QString&) override
    {
        note(QStringLiteral("Changed %1").arg(row));
    }
    int EvaluateFunction(CCaculateChild*, const QString& name, const QString& arguments, QString& result,
                         int& type) override
    {
        note(QStringLiteral("Evaluate ") + name);
        if (formulaAnswer == 1) {
            result = label() + u':' + arguments;
            type = 5;
        }
        return formulaAnswer;
    }
    void GetSpecialPrintItems(int, int, QList<int>& numbers, QStringList& names, int) override
    {
        numbers << m_nId * 10;
        names << label();
    }
    void AddSystemLogOperations(QList<int>& codes, QStringList& names) override
    {
        codes += systemLogCodes;
        for (int code : systemLogCodes)
            names << QStringLiteral("%1的操作%2").arg(label()).arg(code);
    }
    void SavePaneSettings() override { note(QStringLiteral("SavePaneSettings")); }
    bool CreatePane(QWidget* parent) override
    {
        if (!withPane)
            return true;
        auto* pane = new QLabel(label(), parent);
        pane->setObjectName(QStringLiteral("pane%1").arg(m_nId));
        m_pPane = pane;
        return true;
    }
    // A new popup of the items (id, text) on every call; null without items.
    QMenu* GetSetupMenu() override
    {
        if (setupItems.isEmpty())
            return nullptr;
        auto* menu = new QMenu;
        for (const auto& [id, text] : setupItems)
            menu->addAction(text)->setData(id);
        ++setupMenusMade;
        return menu;
    }

    int GetOwnUnitCodeLength() override { return unitCodeLength; }

    QString label() const { return GetLabel(); }

    QStringList tables;
    QStringList defaults;
    QStringList functionCodes, functionNames, extraCodes, extraNames;
    QHash<QString, QList<std::pair<QString, QString>>> dependents;
    std::function<void(int, CVkPrintFormat&)> printDefaults;
    bool allowMonths = true;
    int formulaAnswer = 0;
    QList<int> systemLogCodes;
    bool withPane = false;
    QList<std::pair<int, QString>> setupItems;
    int setupMenusMade = 0;
    int unitCodeLength = 0;

private:
    void note(const QString& what) { CallLog() << QString::number(m_nId) + u':' + what; }
    bool m_registers;
};

// An application whose modules the test supplies; it never starts the desktop's tools.
class TestApp : public CVkApp {
public:
    TestApp()
    {
        m_strProductName = QStringLiteral("Zelquin财务软件");
        m_strEdition = QStringLiteral("测试");
        m_strInternalName = QStringLiteral("VkrwTest");
        m_strDataFileExt = QStringLiteral("rwd");
        m_strDataFileDesc = QStringLiteral("Zelquin财务数据文件");
    }

    // Creates the module, keeps it and initialises it, as the real application does.
    TestModule* add(int id, const QString& label, int resource = 0, bool registers = true)
    {
        m_ownedModules.push_back(std::make_unique<TestModule>(id, label, resource, registers));
        auto* module = static_cast<TestModule*>(m_ownedModules.back().get());
        module->Initialize();
        return module;
    }
    // Keeps a module made and initialised by the test.
    void keep(std::unique_ptr<CVkDataType> module) { m_ownedModules.push_back(std::move(module)); }
    // Modules added by RegisterModules during start-up.
    std::function<void(TestApp&)> onRegisterModules;
    std::function<void(JetDb&)> settingsTables;
    int desktopRefreshes = 0;
    // Help requests as (data, command).
    QList<std::pair<unsigned, int>> helpRequests;
    // Commands the application handles in this test: id -> enabled; the ones run.
    QHash<int, bool> commands;
    QList<int> commandsRun;

    void WinHelp(unsigned data, int command) override { helpRequests.append({data, command}); }
    bool OnCmdMsg(int id, CCmdUI* ui) override
    {
        if (!commands.contains(id))
            return CVkApp::OnCmdMsg(id, ui);
        if (ui)
            ui->Enable(commands.value(id));
        else
            commandsRun << id;
        return true;
    }

    void SetAppIdentity() override {}
    void RegisterModules() override
    {
        if (onRegisterModules)
            onRegisterModules(*this);
    }

    // Start-up in the tests of the frame and the shell goes without a login (which would
    // show its dialog): the closing steps that need no year file run instead. The login's
    // own tests set realLogin.
    bool realLogin = false;
    int logins = 0;  // OpenYearFile calls, real or not
    bool OpenYearFile(const QString& path) override
    {
        ++logins;
        if (realLogin)
            return CVkApp::OpenYearFile(path);
        if (GetMainFrame()) {
            GetMainFrame()->OnUpdateFrameTitle(true);
            GetMainFrame()->LoadTemplateBoxLayout();
        }
        ShowTemplateBox(true);
        return true;
    }
    // The exit codes the program would have ended with.
    QList<int> terminations;
    void Terminate(int exitCode) override { terminations << exitCode; }

protected:
    void CreateSettingsTables(JetDb& db) override
    {
        if (settingsTables)
            settingsTables(db);
        else
            CVkApp::CreateSettingsTables(db);
    }
    void RefreshDesktopCaches(const QString&) override { ++desktopRefreshes; }
    // The machine's printers never take part: the tests' application sees none.
    QPrinterInfo FindSystemPrinter(const QString&) const override { return QPrinterInfo(); }
};
