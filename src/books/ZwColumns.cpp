/*
 * Lists the direct sub-accounts of an account as book columns, in the debit-first order on which
 * LoadColumnBook bases its column signs.
 */
#include "books/ZwColBookRow.h"

#include "ledger/ZwSubt.h"

int CZwColBookRow::ListColumns(int isDoubleEntry, const QString& code, QStringList& codes, QStringList& names,
                               QList<int>& widths, JetDb& db)
{
    CZwSubt parent(isDoubleEntry ? 1 : 0);
    parent.Code() = code;
    CVkDataArray children;
    parent.LoadList(db, children, VK_FIND_CHILDREN);
    int debitColumns = 0;
    // Two passes over the same children keep their loaded order within each side; the first takes
    // directions of 0 or more, the second the negative ones.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < children.GetSize(); ++i) {
            const CZwSubt& child = static_cast<const CZwSubt&>(children[i]);
            const int direction = child.Long(CZwSubt::DLF);
            if ((pass == 0) != (direction >= 0))
                continue;
            codes << child.Code();
            names << child.Name();
            // Direction 0 ignores the stored width and gives 10; otherwise a stored 6 gives 12.
            widths << 2 * (direction == 0 ? 5 : child.Long(CZwSubt::DLW));
            debitColumns += pass == 0;
        }
    }
    return debitColumns;
}
