#pragma once

class QObject;

// Makes Qt speak the program's language whatever the session's: the default locale becomes
// Simplified Chinese (sizes, dates and file types in Qt's lists and dialogs), Qt's own
// Simplified Chinese texts are loaded ("qt" and "qtbase" from Qt's translations folder), so
// the print, preview, page, file, font and colour dialogs and the standard buttons speak it,
// and the few texts those catalogues lack (the file lists' "Folder") get theirs. The
// translators belong to owner and leave with it. The count of Qt's catalogues loaded (none
// when the translations package is missing).
int InstallQtTranslations(QObject* owner);
