#include "singlebook/XmDataType.h"

#include "app/DocTemplate.h"
#include "docview/VkDocTemplate.h"
#include "ledger/LedgerSchema.h"
#include "platform/db/JetDb.h"

CXmDataType::CXmDataType()
{
    m_nId = 2;
    m_nResourceId = 310;
    m_strLabel = QStringLiteral("单式账");
}

void CXmDataType::RegisterTemplates()
{
    // The query windows over these records are the books' documents, known here by class
    // name only (their folder lies above this one).
    const auto add = [this](int key, const QString& document, const QString& view, int copyable, const QString& right,
                            const QString& name, const QString& title, int icon) {
        auto* entry = new CVkDocTemplate(m_nResourceId, document, QStringLiteral("CFormChildFrm"), view, key, copyable);
        entry->m_nModule = m_nId;
        entry->AddEntry(0, name, title, 0, right, icon, 0);
        AddTemplate(entry);
    };
    add(122, QStringLiteral("CZwSanLDoc"), QStringLiteral("CZwSanLView"), 0, QStringLiteral("0201"),
        QStringLiteral("会计账簿"), QString(), 633);
    add(127, QStringLiteral("CMarkyDoc"), QStringLiteral("CMarkyView"), 1, QStringLiteral("0207"),
        QStringLiteral("账簿记录搜索"), QString(), 634);
    add(126, QStringLiteral("CZwFaShengEDoc"), QStringLiteral("CZwFaShengEView"), 0, QStringLiteral("0206"),
        QStringLiteral("账簿余额及发生额表"), QStringLiteral("账簿余额及发生额表"), 630);
    add(130, QStringLiteral("CZwSubtPrnDoc"), QStringLiteral("CZwSubtPrnView"), 1, QStringLiteral("0209"),
        QStringLiteral("账户表"), QStringLiteral("浏览或打印账户表"), 608);
    CFormDataType::RegisterTemplates();
}

void CXmDataType::CreateTables(JetDb& db)
{
    if (!db.TableExists(QStringLiteral("XM"))) {
        JetTransaction step(db);
        for (const char* sql : {
                 "CREATE TABLE XM(KNO CHAR(25),NA CHAR(30),CLAS LONG,\t\tOP CHAR(1),FZ CHAR(1),FZN CHAR(10),DL CHAR(1),"
                 "DLF LONG,DLW LONG,\t\tK0 CHAR(1),K1 CHAR(1),DW CHAR(1))",
                 "CREATE INDEX XM ON XM(KNO)",
                 "CREATE INDEX XM1 ON XM(CLAS,KNO)",
             })
            db.Execute(QString::fromUtf8(sql), dbFailOnError);
        step.commit();
    }
    if (!db.TableExists(QStringLiteral("PX"))) {
        JetTransaction step(db);
        for (const char* sql : {
                 "CREATE TABLE PX(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),\t\tKNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
                 "MK CHAR(1),\t\tTT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
                 "CREATE INDEX PX ON PX(T,RN)",
                 "CREATE INDEX PX1 ON PX(KNO,T)",
                 "CREATE INDEX PX2 ON PX(KNO,TT)",
             })
            db.Execute(QString::fromUtf8(sql), dbFailOnError);
        step.commit();
    }
    CreateCurrencyTables(db);
}
