#pragma once

#include "data/VkData.h"

// One row of the inventory file's goods table CH: a class group (ISGOODS "0") or a goods item
// ("1") in one code tree, with a reference cost and a tax rate in percent. P3, GdPrice and
// GdNum refer to goods codes.
class CChSubt : public CVkData {
public:
    enum LongField { CLAS = 0 };
    enum DoubleField { BEN = 0, TAXRATE };
    enum TextField { KNO = 0, NA, ISGOODS, NT0 };

    CChSubt();

    std::unique_ptr<CVkData> CreateObject() const override;
    void GetTableInfo(QString& table, QStringList& fields) override;
    void AllocateFields() override;
    void GetReferenceQueries(QStringList& queries) override;
    void RecodeReferences(JetDb& db, const CVkData& old) override;
    void GetEditFields(CVkFieldDescArray& fields) override;
    // Children come class groups first, each kind in the order of its last code level.
    QString BuildOrderBy(int codeField, const QString& separator, const QStringList& names, int mode) override;

    // Every descendant of the code takes the record's tax rate.
    void UpdateChildrenTaxRate(JetDb& db);

    QString& Code() { return m_textValues[KNO]; }
    QString Code() const { return m_textValues[KNO]; }
    QString& Name() { return m_textValues[NA]; }
    QString& IsGoods() { return m_textValues[ISGOODS]; }
    QString IsGoods() const { return m_textValues[ISGOODS]; }
    double& Cost() { return m_doubleValues[BEN]; }
    double& TaxRate() { return m_doubleValues[TAXRATE]; }
};
