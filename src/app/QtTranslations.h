#pragma once

class QObject;

// Loads Qt's own Simplified Chinese texts ("qt" and "qtbase" from Qt's translations folder),
// so the print, preview, page, file, font and colour dialogs and the standard buttons speak
// the program's language. The translators belong to owner and leave with it. The count of
// catalogues loaded (none when the translations package is missing).
int InstallQtTranslations(QObject* owner);
