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
    // The query windows over the single-entry records are the books' documents, known here
    // by class name only (their folder lies above this one).
    static const struct {
        int key;
        const char* document;
        const char* view;
        int copyable;
        const char* right;
        const char16_t* name;
        const char16_t* title;  // empty: the name
        int icon;
    } templates[] = {
        {122, "CZwSanLDoc", "CZwSanLView", 0, "0201", u"会计账簿", u"", 633},
    };
    for (const auto& t : templates) {
        auto* docTemplate = new CVkDocTemplate(m_nResourceId, QString::fromLatin1(t.document),
                                               QStringLiteral("CFormChildFrm"), QString::fromLatin1(t.view), t.key,
                                               t.copyable);
        docTemplate->m_nModule = m_nId;
        docTemplate->AddEntry(0, QString::fromUtf16(t.name), QString::fromUtf16(t.title), 0, QString::fromLatin1(t.right),
                              t.icon, 0);
        AddTemplate(docTemplate);
    }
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
