#pragma once

#include "platform/GdiTypes.h"

#include <QList>
#include <QString>
#include <cstdint>

class JetDb;

// The print format of one kind of view: paging, paper and margins (0.1 mm), colours, the
// four area fonts and the printed column widths. Stored per (document flag, field mode) in
// the year file's tables VKPAGESET (one row), VKFONT (four rows, nOrd 0 to 3) and FIELDWIDTH
// (one row per column).
class CVkPrintFormat {
public:
    CVkPrintFormat();
    CVkPrintFormat(const CVkPrintFormat&) = default;
    CVkPrintFormat& operator=(const CVkPrintFormat&) = default;
    virtual ~CVkPrintFormat() = default;

    // 1 when the 19 settings, the widths and the four fonts are equal; the field mode is not
    // compared.
    int Compare(const CVkPrintFormat& other) const;
    bool operator!=(const CVkPrintFormat& other) const { return Compare(other) == 0; }

    // The defaults of every setting and font; field mode and widths stay.
    void SetDefaults();
    // The widths become exactly these; an empty list changes nothing. Returns the count.
    int SetFieldWidths(const QList<std::int32_t>& widths);
    // The defaults, then the owning module's defaults for this kind of view.
    void ResetForView(int flag, const QString& fieldMode);

    // Page settings (the module's defaults when there is no row), fonts (kept when their
    // row is missing) and widths (none when there are no rows).
    void Load(JetDb& db, int flag, const QString& fieldMode);
    // Replaces the stored rows of the key, in one transaction.
    void Save(JetDb& db, int flag, const QString& fieldMode);

    bool LoadPageSet(JetDb& db, int flag, const QString& fieldMode);
    void InsertPageSet(JetDb& db, int flag, const QString& fieldMode);
    bool LoadFont(JetDb& db, int flag, const QString& fieldMode, int ord, LOGFONT& font);
    void InsertFont(JetDb& db, int flag, const QString& fieldMode, int ord, const LOGFONT& font);
    void LoadFieldWidths(JetDb& db, int flag, const QString& fieldMode);
    void InsertFieldWidth(JetDb& db, int flag, const QString& fieldMode, int field, std::int32_t width);

    // The column lists of the two tables, with or without their key columns; the font list
    // read back has "rtrim(lfFaceName)".
    static QString GetPageColumns(bool withKey);
    static QString GetFontColumns(bool withKey, bool forReading = false);

    std::int32_t AllPage;
    std::int32_t SelectPage;
    std::int32_t MaxPage;
    std::int32_t FromPage;
    std::int32_t ToPage;
    std::int32_t PageRow;
    std::int32_t PageWidth;
    std::int32_t PageLength;
    std::int32_t PageLeft;
    std::int32_t PageTop;
    std::int32_t PageRight;
    std::int32_t PageBottom;
    std::int32_t PageCopies;  // 0 means landscape: width and length are stored exchanged
    COLORREF TopicColor;
    COLORREF HeadColor;
    COLORREF TextColor;
    COLORREF TailColor;
    COLORREF OutBox;
    COLORREF FormLine;
    LOGFONT TopicFont;  // nOrd 0
    LOGFONT HeadFont;   // nOrd 1
    LOGFONT TextFont;   // nOrd 2
    LOGFONT TailFont;   // nOrd 3
    QString FieldMode;
    QList<std::int32_t> FieldWidths;

private:
    LOGFONT& FontAt(int ord);
};

// VKFONT, and VKPAGESET then FIELDWIDTH, of a year file.
void CreateFontTable(JetDb& db);
void CreatePageSetTables(JetDb& db);

// Saves, for each document flag in order, the default format of that flag under field mode
// "0" (ResetForView, then Save). The modules call it while they make their tables.
void CreateDefaultPrintFormats(JetDb& db, const QList<int>& flags);
