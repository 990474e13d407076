#pragma once

#include "platform/db/JetDb.h"

#include <QString>
#include <QStringList>

class QWidget;

// A table as another database can make it again: its fields in order, with their types and
// text widths, and its indexes.
struct TableDefinition {
    QString name;
    std::vector<JetFieldInfo> fields;
    std::vector<JetIndexInfo> indexes;
};
TableDefinition ReadTableDefinition(JetDb& db, const QString& table);
// Gives `db` the table as defined: made whole (fields and indexes) when `db` lacks it, else the
// fields its table of that name lacks are added. Raises JetError like the statements it runs.
void MakeTableLike(JetDb& db, const TableDefinition& definition);

// Copies every row of one table into the same table of another database, every column as it
// stands (whole numbers, doubles, texts, dates, Null). Key columns,
// when named, make the copy skip rows whose key values the destination already holds.
// While it runs, progress (may be null) shows the keys of the row being copied, and its
// parent window gets a timer event (id 0) per row so a progress dialog can keep painting.
// Raises JetError when the table is missing on either side (MissingObject) or the engine
// fails (a busy file, a row or column the destination refuses); then nothing of this table
// has been written (one transaction per table).
void CopyTableRows(JetDb& source, JetDb& destination, const QString& table, QWidget* progress = nullptr,
                   const QStringList& keyNames = {});

// One step of a copy shown in progress (may be null): its parent window gets a timer event
// (id 0) and the window shows the text.
void ShowCopyProgress(QWidget* progress, const QString& text);

// Opens the two files and copies every ordinary table of the first into the second; a table
// or field the second lacks is made there from the first's own definition. Returns "" on
// success, else the first failure's message (the table and what failed, in Chinese).
QString CopyDatabaseTables(const QString& sourcePath, const QString& destinationPath);
