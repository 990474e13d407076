#pragma once

#include <QString>

// The names the operation log records for each work task.

// This computer's host name; "" when it cannot be read.
QString GetComputerNameText();
// The login name of the user running the program; "" when it cannot be read.
QString GetUserNameText();
// The table of mounted file systems a search of every volume reads: the system's, unless the
// process set its own (a test process lists only its own folders, so no search of it walks
// the machine's disks).
QString GetMountTablePath();
void SetMountTablePath(const QString& path);
