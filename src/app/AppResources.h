#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icons and pictures by their resource numbers: 1 the program and its data
// files, 2 the log files, 128 the main frame, 304 / 309 / 310 the report, ledger and
// single-entry module tabs; bitmap 404 the start-up picture. Drawn once and kept.
QIcon LoadIconResource(int id);
QPixmap LoadBitmapResource(int id);
