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
    // The account books of these records are the books' document, known here by class name
    // only (its folder lies above this one).
    auto* books = new CVkDocTemplate(m_nResourceId, QStringLiteral("CZwSanLDoc"), QStringLiteral("CFormChildFrm"),
                                     QStringLiteral("CZwSanLView"), 122, 0);
    books->m_nModule = m_nId;
    books->AddEntry(0, QStringLiteral("会计账簿"), QString(), 0, QStringLiteral("0201"), 633, 0);
    AddTemplate(books);
    CVkDataType::RegisterTemplates();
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
