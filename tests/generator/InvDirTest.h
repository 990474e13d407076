#pragma once

// What the directory tests share: the fixture pair with the inventory file open, the
// operation log started and operator 201 logged in, and small readers of list rows.
#include "docview/VkDocEntry.h"
#include "support/InventoryFixture.h"
#include "ui/VkListWindow.h"

class InvDirTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        startLog();
        app.GetYearFile().m_strOperatorNo = QStringLiteral("201");
    }
    // An entry named "ZW" picks; any other name browses.
    static VkDocEntry entry(bool picking, const QString& title, int icon)
    {
        VkDocEntry e;
        e.strName = picking ? QStringLiteral("ZW") : QStringLiteral("LL");
        e.strTitle = title;
        e.nIconId = icon;
        return e;
    }
    static QStringList rows(const VkListWindow& list)
    {
        QStringList out;
        for (int row = 0; row < list.GetItemCount(); ++row)
            out << list.GetItemText(row, 0);
        return out;
    }
    static void choose(VkListWindow& list, const QStringList& numbers)
    {
        list.ClearSelection();
        list.SelectItemsByText(numbers);
    }

    JetDb inv;
};
