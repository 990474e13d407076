#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;

// A warehouse of the inventory file (table GdLib): code, name and the attribute texts in use
// (Nt0 .., as many as row Cs 5 CsN 10 of the file's SysCsTab says, at most ten).
class CGdLibRec {
public:
    void Assign(const CGdLibRec& other) { *this = other; }
    // Equal when code, name and every attribute text are the same, character for character.
    bool operator==(const CGdLibRec& other) const = default;

    QString KNo;
    QString Na;
    QStringList Nt;
};
using CGdLibRecArray = QList<CGdLibRec>;

// The number of attribute columns in use (0 when the row is missing or negative).
int GdLibAttributeCount(JetDb& db);
// Name and attributes of a code; the record's code is not touched.
bool GdLibRead(const QString& code, CGdLibRec& rec, JetDb& db);
// Appends every warehouse in code order; returns how many.
int GdLibReadAll(CGdLibRecArray& list, JetDb& db);
// Writes all ten attribute columns; false, with nothing stored, when the code is taken.
bool GdLibInsert(const CGdLibRec& rec, JetDb& db);
// False, with nothing deleted, while a stock line (P3) or a cost link (BenToZw) names it.
bool GdLibDelete(const QString& code, JetDb& db);
// A new code is carried into P3 and BenToZw; all of it in one transaction, false and nothing
// changed when the new code is then not unique. An unchanged record writes nothing.
bool GdLibUpdate(const CGdLibRec& oldRec, const CGdLibRec& newRec, JetDb& db);
// The position of a code in the list of GdLibReadAll (codes not above it, minus one); -1
// when no code is.
int GdLibIndexOf(const QString& code, JetDb& db);
