#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;

// The tables of the inventory file as the generator reads and writes them: document headers
// (GdDir) and lines (P3), goods-money settlements (MoneySheetDir, MoneySheet), money
// accounts (MoneyDir) and opening stock rows (P3 rows without a document number). Every
// operation takes the open inventory database last; values are bound, never pasted.

// A document header: the 17 texts of GdDir, then the note texts (Nt0 ..).
class CGdDirRec {
public:
    void Clear();  // empties every text, keeps the number of notes

    QString Yw, GNo, PTT, PT, TT, T, Cer, STT, ST, SCer, DPY, DNo, FNo, Op0, Op1, Op2, Op3;
    QStringList Nt;
};
using CGdDirRecArray = QList<CGdDirRec>;

struct CP3LineRec {
    QString CNo, KNo, FNO, MRY;
    double Nu = 0.0;
    int F = 0;
    double My = 0.0, Mym = 0.0, MyPercent = 0.0, Mys = 0.0, Tax = 0.0;
};

struct CMoneySheetDirRec {
    QString Yw, JTT, JT, JNo, FNo, Op2, TT, Cer, Op3;
};
using CMoneySheetDirRecArray = QList<CMoneySheetDirRec>;

struct CMoneySheetRec {
    QString FNo, KNo, PY, PTT, PT, GNo;
    int F = 0;
    double My = 0.0;
};
using CMoneySheetRecArray = QList<CMoneySheetRec>;

// Three texts: here a money account's code, name and third text (MNo).
struct CVkStringTriple {
    QString s1, s2, s3;
    bool operator==(const CVkStringTriple&) const = default;
};
using CVkStringTripleArray = QList<CVkStringTriple>;

struct CQtyAmount {
    double qty = 0.0;
    double amount = 0.0;
};

// A goods item as the opening-stock reader needs it: its code and ISGOODS ("0" for a class).
struct CGoodsItemKey {
    QString KNO;
    QString ISGOODS;
};

// Document headers. The note count of a type is row (Cs 5, CsN 40 + type), 0 when missing.
int GdDirNoteCount(int type, JetDb& db);
int GdDirGetNoteCaptions(const QString& type, QStringList& captions, JetDb& db);
bool GdDirRead(int type, const QString& number, CGdDirRec& rec, JetDb& db);
// The tail is the caller's own SQL condition (" And ..."), appended after the type.
int GdDirReadList(int type, const QString& tail, CGdDirRecArray& list, JetDb& db);
void GdDirDelete(int type, const QString& number, JetDb& db);
// Op1 of the header and of its lines: the logged-in operator when set, else empty.
void GdDirSetKeeper(int type, const QString& number, bool set, JetDb& db);

// Deletes a whole document in one transaction: header, lines and, for purchases (0) and
// sales (1), the settlement lines of the open year that settle it.
void GdDirDeleteDocument(int type, const QString& number, JetDb& db);

// The lines of one document in line order; returns how many were appended.
int P3ReadLines(int type, const QString& number, QList<CP3LineRec>& lines, JetDb& db);
void P3DeleteLines(int type, const QString& number, JetDb& db);
// The last month whose cost sheet was computed (the highest CsN of the Cs 6 rows), 0 for none.
int GetLastCostMonth(JetDb& db);

// The operators of the inventory file as (number, name, ""), in number order, "101" left
// out. Their passwords are not read.
int InvReadOperators(CVkStringTripleArray& list, JetDb& db);

// Settlements (types are taken modulo 6 where they are deleted).
int MoneySheetDirRead(int type, const QString& number, CMoneySheetDirRec& rec, JetDb& db);
int MoneySheetDirReadList(int type, const QString& tail, CMoneySheetDirRecArray& list, JetDb& db);
void MoneySheetDirDelete(int type, const QString& number, JetDb& db);
int MoneySheetReadLines(int type, const QString& number, CMoneySheetRecArray& lines, JetDb& db);
void MoneySheetDelete(int type, const QString& number, JetDb& db);
// A settlement sheet with its lines, in one transaction.
void MoneySheetDeleteSheet(int type, const QString& number, JetDb& db);
// The settlement lines that settle a goods document of the given year ("" the open year):
// payments (F -1) for a purchase document, receipts (F +1) for the others.
void MoneySheetDeleteForDocument(int type, const QString& number, const QString& year, JetDb& db);

// Money accounts.
int MoneyDirReadAll(CVkStringTripleArray& list, JetDb& db);
// The index of the first triple whose code is the given one (case-sensitive), -1 for none.
int FindTripleByCode(const QString& code, const CVkStringTripleArray& list);
// The code proposed for a new account: one above the highest numeric code, at most 9999.
void MoneyDirNextCode(QString& code, JetDb& db);
// Both false, with nothing changed, when the code would then not be unique.
bool MoneyDirInsert(const CVkStringTriple& account, JetDb& db);
bool MoneyDirUpdate(const QString& oldCode, const CVkStringTriple& account, JetDb& db);
// False, with nothing deleted, while a settlement line uses the account.
bool MoneyDirDelete(const QString& code, JetDb& db);

// Opening stock rows in P3.
int P3ReadOpening(const QString& warehouse, const QString& goods, CQtyAmount& out, JetDb& db);
void P3ReadOpeningByPrefix(const QString& warehouse, const QString& prefix, const QList<CGoodsItemKey>& items,
                           QList<CQtyAmount>& out, JetDb& db);
// Replaces the opening row of a warehouse and goods item; an entry of no quantity and no
// amount (within 0.00001) only removes it. The amount is kept to the cent, the quantity to
// six decimals.
void P3SaveOpening(const QString& warehouse, const QString& date, const QString& text, const QString& operatorNo,
                   const QString& goods, double quantity, double amount, JetDb& db);
