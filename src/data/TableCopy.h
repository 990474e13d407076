#pragma once

#include "platform/db/JetDb.h"

#include <QString>
#include <QStringList>

class QWidget;

// Copies every row of one table into the same table of another database. Key columns,
// when named, make the copy skip rows whose key values the destination already holds.
// While it runs, progress (may be null) shows the keys of the row being copied, and its
// parent window gets a timer event (id 0) per row so a progress dialog can keep painting.
// Raises JetError when the table is missing on either side (MissingObject), has a column
// other than whole numbers, doubles and text, or the engine fails (a busy file, a row the
// destination refuses); then nothing of this table has been written (one transaction per
// table).
void CopyTableRows(JetDb& source, JetDb& destination, const QString& table, QWidget* progress = nullptr,
                   const QStringList& keyNames = {});

// One step of a copy shown in progress (may be null): its parent window gets a timer event
// (id 0) and the window shows the text.
void ShowCopyProgress(QWidget* progress, const QString& text);

// Opens the two files and copies every ordinary table of the first into the second, whose
// tables must exist. Returns "" on success, else the first failure's message (the table and
// what failed, in Chinese).
QString CopyDatabaseTables(const QString& sourcePath, const QString& destinationPath);
