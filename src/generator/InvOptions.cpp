#include "generator/InvOptions.h"

#include "data/SysCsTab.h"
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QFileInfo>

namespace {

const QString kDefaultLedgerPattern = QStringLiteral(".\\*.CWD");

int DefaultOption(int i)
{
    return i >= 1 && i <= 7 ? 1 : i == 10 ? -1 : 0;
}

}  // namespace

CInvOptions::CInvOptions() : m_strLedgerFile(kDefaultLedgerPattern)
{
    for (int i = 0; i < 11; ++i)
        m_nOptions[i] = DefaultOption(i);
}

void CInvOptions::Load(JetDb& db)
{
    CSysCsTab settings(&db);
    m_strLedgerFile = settings.GetValue(0, 0);
    for (int i = 0; i < 11; ++i)
        m_nOptions[i] = int(settings.GetValueDouble(1, i));
    ApplyDefaults(db);
}

void CInvOptions::ApplyDefaults(JetDb& db)
{
    for (int i = 0; i < 10; ++i)
        if (m_nOptions[i] < 0)
            m_nOptions[i] = DefaultOption(i);
    if (m_nOptions[10] >= 0 && m_nOptions[10] >= int(CSysCsTab(&db).GetValueDouble(5, 12)))
        m_nOptions[10] = -1;
    if (m_strLedgerFile.isEmpty())
        m_strLedgerFile = kDefaultLedgerPattern;
    FindLedgerFile(m_strLedgerFile, db);
}

bool CInvOptions::FindLedgerFile(QString& pattern, JetDb& db)
{
    const QString folder = QFileInfo(db.GetName()).absolutePath();
    const QString found = FindFileTitled(pattern, folder, OpenYearText(&db));
    pattern.clear();
    if (found.isEmpty())
        return false;
    // Only the tables are looked at: the file is opened read-only, without a login.
    try {
        JetDb ledger;
        ledger.Open(found, true);
        if (!ledger.TableExists(QStringLiteral("Subt")) || !ledger.TableExists(QStringLiteral("CerDir")))
            return false;
    } catch (const JetError& error) {
        // A ledger file another operator holds is there, only busy: the command that needs it
        // says so, with 重试, rather than report that there is none.
        PassOnBusyFile(error);
        return false;
    }
    pattern = found;
    return true;
}

bool CInvOptions::HasLedgerFile(JetDb& db)
{
    Load(db);
    ApplyDefaults(db);
    return !m_strLedgerFile.isEmpty();
}
