#pragma once

#include "data/VkData.h"

// One row of the inventory file's trading-partner table Frd: a class group (ISGOODS not "1")
// or a partner ("1") in the code tree of one partner type YW (0 suppliers, 1 customers, 2
// retail points, 3 units drawing stock). The type is a key: every search stays within it.
// P3, GdDir, MoneySheetDir and MoneySheet name partners of their own type in FNO.
class CFrd : public CVkData {
public:
    enum LongField { CLAS = 0 };
    enum TextField { YW = 0, KNO, NA, ISGOODS, FNO, NT0 };

    CFrd();
    CFrd(int type, const QString& code);

    std::unique_ptr<CVkData> CreateObject() const override;
    void GetTableInfo(QString& table, QStringList& fields) override;
    void AllocateFields() override;
    void GetReferenceQueries(QStringList& queries) override;
    void RecodeReferences(JetDb& db, const CVkData& old) override;
    void GetEditFields(CVkFieldDescArray& fields) override;
    // Children come class groups first, each kind in the order of its last code level.
    QString BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode) override;

    QString& Type() { return m_textValues[YW]; }
    QString& Code() { return m_textValues[KNO]; }
    QString Code() const { return m_textValues[KNO]; }
    QString& Name() { return m_textValues[NA]; }
    QString& IsPartner() { return m_textValues[ISGOODS]; }
};
