#pragma once

#include "data/SysCsTab.h"
#include "ledger/ZwDataType.h"

// The ledger module object with project and unit split accounting: the one the program
// registers as module 1, tab "复式账". It registers the ledger's eleven windows with their
// project and unit variants, keeps the code structure of project subjects and units (settings
// Cs 9150 of the open year file), adds the rights 40 and 41, joins PM to the voucher store's
// reference events and gives the settings popup of menu 316.
class CCkType : public CZwDataType {
public:
    CCkType();

    void RegisterTemplates() override;
    // Loads the code structure when the file holds the ledger (Subt), then the ledger's tables.
    void CreateTables(JetDb& db) override;
    // The ledger's rights, then "40" 数据转换 and "41" 数据报出载入.
    void GetFunctionList(QStringList& codes, QStringList& names) override;
    // The ledger's answer, then PM for "OPR", "CERDIR_DELETE" and "CERDIR_UPDATE_MK".
    void GetDependentTables(const QString& key, QStringList& tables, QStringList& columns) override;
    // The project and unit ledger (260) prints like the ledger's books (102).
    void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format) override;
    // The first popup of menu 316, newly made (the caller owns it).
    QMenu* GetSetupMenu() override;
    // The unit code length of the open year file's code structure.
    int GetOwnUnitCodeLength() override;
    // The ledger's items; "会计科目" (0) also carries the project subjects and units, and
    // "会计账余额" (4) the split balances after the ledger's (CkCarryForward.cpp). Each item
    // is one transaction on the new year.
    bool CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear,
                           QWidget* progress) override;

    // The code structure: 61 rows, CsN 0..59 (category x 6 + level) then 101 (unit code length).
    void ResetCodeStructure();
    // The defaults, then the rows of Cs 9150 of db over them; other CsN are ignored. Nothing
    // is written into the file.
    void LoadCodeStructure(JetDb& db);
    // 3 when the other file's structure equals the open year file's, 1 when only the unit
    // code length differs, 0 when a project level differs. Leaves the year file's loaded.
    int CompareCodeStructure(JetDb& other);
    const CSysCsTabArray& GetCodeStructure() const { return m_codeStructure; }
    // Puts back lengths taken with GetCodeStructure, without reading the file.
    void SetCodeStructure(const CSysCsTabArray& rows) { m_codeStructure = rows; }

private:
    CSysCsTabArray m_codeStructure;
};

enum : int {
    kCkCodeStructureCs = 9150,
    kCkUnitCodeLengthKey = 101,
    kCkCategoryCs = 9011,
    kCkSetupMenuResource = 316,
};

// The registered module 1 as the split-accounting module; null when it is not one.
CCkType* GetCkType();
// The length stored under a key of the code structure (category x 6 + level, or 101): 0 when
// absent, not a number, or no module is registered.
int GetCkCodeLength(int key);
int GetCkLevelLength(int category, int level);
// The total of levels 0..level of the category (0 for a level below 0): the length of a
// level's code without its category digit.
int GetCkCodeLengthToLevel(int category, int level);
inline int GetCkCumulativeLength(int category, int level) { return GetCkCodeLengthToLevel(category, level); }
// The level of a full project code: -2 empty, -1 the category digit alone, -3 no level fits.
int GetCkCodeLevel(const QString& code);
// The unit code length (key 101).
inline int GetCkUnitCodeLength() { return GetCkCodeLength(kCkUnitCodeLengthKey); }

// The classes of the module's windows, by the names its templates give.
void RegisterSplitClasses();
