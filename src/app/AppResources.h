#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's icons and pictures by their resource numbers: 1 the program and its data
// files, 2 the log files, 128 the main frame, 304 / 309 / 310 the report, ledger and
// single-entry module tabs, 612 / 613 the year-end's items still empty and already filled in
// the new year; bitmap 404 the start-up picture, bitmap 1001 the docking bars'
// caption glyphs (39 x 13, pure green transparent). Drawn once and kept.
QIcon LoadIconResource(int id);
QPixmap LoadBitmapResource(int id);

// A strip of equal square images cut apart, the given colour made transparent.
QList<QPixmap> CutImageList(const QPixmap& strip, int size, const QColor& transparent);
// The buttons of tool-bar resource 128 (16 x 15 each), in button order: new, open, copy,
// paste, calculator, context help.
QList<QPixmap> LoadToolBarImages(int id);
