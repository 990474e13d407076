#pragma once

#include <QString>

// Reading the standard interface's description file ("Format.int"): sections that start
// with "[name]" and hold key=value lines. Both functions remove every blank from the text
// first, so a value read back never holds one, not even inside a name.

// The text after "[name]" up to the next "[" (or the end); "" when there is no such section.
QString GetIniSection(const QString& text, const QString& name);
// The value of the (n + 1)-th "key=" (each searched after the one before) up to the end of
// its line; "" when there are fewer.
QString GetIniValue(const QString& text, const QString& key, int n);

// The data file a description names, as a path in the folder: "" unless the name is a
// relative one that leads (links resolved) to a regular file inside the folder, so that a
// description cannot make the import read a device, a pipe or a file elsewhere.
QString StandardDataFilePath(const QString& folder, const QString& name);
// The message refusing an import whose description names that file.
QString StandardDataFileRefusal(const QString& name);
// What makes a description unusable before anything is replaced, as the message to show;
// "" when it is whole: a section with fewer "字段=" lines than its "字段数" (or a calendar
// with fewer "期间=" lines than its "期间数") was cut short, and every "文件名" must name a
// data file as StandardDataFilePath accepts it.
QString StandardDescriptionRefusal(const QString& description, const QString& folder);
