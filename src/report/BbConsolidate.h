#pragma once

#include "report/BbCalc.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Report consolidation without a window: the source program kept with the report (sHzProg),
// the source list it generates and the adding of the sources into a copy of the target's
// values. The dialog drives it; after a consolidation the caller merges m_values into the
// value layer of the open table.
class CBbConsolidation {
public:
    // The target: the open table's model and identity; its name as the dialog shows it.
    CBbConsolidation(const CVkbbData& model, const CBbTableId& table, const QString& targetName,
                     QWidget* parent = nullptr);

    // The program template of a report without one.
    static QString DefaultProgram();
    // Reads a stored text: the settings prefix (three digits and 0x1B) and the program.
    void ReadStoredText(const QString& stored);
    // The text to store for the program and settings: the prefix only when a setting is not its
    // default; empty when the program is the default one.
    QString StoredText(const QString& program) const;

    // The source program into references, each once (ignoring case). Errors name their line
    // and end the parse with what was found before them; year files that do not open are
    // named when showOpenErrors. The target
    // itself is left out, and the operator told so.
    bool ParseProgram(bool showOpenErrors, const QString& program, QStringList& list);
    // The references of a source list, one a line, trimmed, each once (ignoring case).
    static QStringList SplitSourceList(const QString& text);

    enum Result { Done, NoSources, BadTarget, Stopped };
    // Adds every source but the target itself into the target's values: numbers are added unrounded and each cell
    // written once at the end with the chosen decimals. NoSources and BadTarget after their
    // message; Stopped when the operator stopped at a source (the values then as before).
    Result Consolidate(const QStringList& list);

    int m_nScale = 0;      // sources divided by 10^scale
    int m_nDecimals = 2;
    bool m_bClear = true;  // numeric target cells start empty
    QStringList m_values;  // the target's values, row by row

private:
    bool ExpandBlock(bool showOpenErrors, QString values[5], const int lines[5], QStringList& list);
    // The target is never one of its own sources: a reference naming it, by whatever path to
    // its year file, is taken out of the list and the operator told; true when one was.
    bool IsTarget(const QString& reference) const;
    bool LeaveOutTarget(QStringList& references) const;
    // A source named again in another spelling (another path to its year file, "/" for "\",
    // a report number with leading zeros) is taken out, the operator told which; true when one was.
    bool LeaveOutRepeats(QStringList& references) const;
    void AddFolderTree(const QString& folder, QStringList& folders) const;
    bool Fail(const QString& text, int line) const;

    CBbTableId m_table;
    QString m_strTargetName;
    QString m_strYearFile;  // the open year file
    int m_nRows = 0;
    int m_nCols = 0;
    QList<CVkbbPair> m_numFmt;
    QWidget* m_pParent = nullptr;
};
