#include "admin/VkYearFile.h"

#include "data/VkDbset.h"

void CVkYearFile::Close()
{
    if (m_database.IsOpen())
        m_database.Close();
}

QString CVkYearFile::GetPathName() const
{
    return m_database.IsOpen() ? m_database.GetName() : QString();
}

void CVkYearFile::LoadRights()
{
    m_strRights.clear();
    if (!m_database.IsOpen())
        return;
    VK_Dbset set(0, 0, 1, m_database);
    set.m_textNames[0] = QStringLiteral("PWR");
    set.Open(QStringLiteral("Select PWR From PWR Where OPNO=?"), {m_strOperatorNo});
    QStringList codes;
    for (; !set.IsEOF(); set.MoveNext())
        codes << set.m_textValues[0];
    m_strRights = codes.join(u' ');
}

QString CVkYearFile::GetUnitName(bool reread)
{
    if (reread && m_database.IsOpen()) {
        VK_Dbset set(0, 0, 1, m_database);
        set.m_textNames[0] = QStringLiteral("NA");
        set.Open(QStringLiteral("Select NA From SYSTAB"));
        if (!set.IsEOF())
            m_strUnitName = set.m_textValues[0];
    }
    return m_strUnitName;
}
