#pragma once

#include <QString>

// A text the operator typed (a unit's name, say) made into one part of a file name the program
// proposes or writes: a folder separator ("/" and "\"), a control character and whatever
// `alsoReplaced` lists become `replacement`, and so do the dots it begins with, so the name
// neither leads into another folder nor names a hidden file that listings leave out.
QString FileNamePartOf(const QString& text, QChar replacement = u'_', const QString& alsoReplaced = QString());
