#pragma once

#include <QString>
#include <QStringView>

// Pinyin initials of Chinese names, for type-ahead search in lists. The level-1 characters
// of GB2312 are ordered by pinyin, so a character's initial is found by its GB code among
// the first characters of each initial's range.

// The initial letter of the character the text begins with: 'A' to 'Z' (no I, U or V);
// '0' for anything below the table (ASCII, symbols); 'Z' for anything above it,
// including the level-2 characters.
int GetPinyinInitial(QStringView text);
// The initials of the text's Chinese characters; ASCII characters and characters without
// a letter are left out: "中国" gives "ZG", "会计A1" gives "HJ".
QString GetPinyinInitials(QStringView text);
