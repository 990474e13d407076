#pragma once

// What a window's rows should hold after a user's editing, kept apart from the window: a
// list of row texts with its own undo and redo stacks, one entry a step. Model tests drive
// the real window with keys and the mouse, make the same step here and compare after each.
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

struct EditHistoryModel {
    using Rows = QList<QStringList>;
    Rows rows;
    QList<Rows> undo, redo;
    // What each step was, for windows that join steps (typing in one cell).
    QStringList undoTags, redoTags;
    // The most steps kept (0: no limit); the oldest goes first.
    int cap = 0;

    // Before a step that changes the rows: the rows as they were go onto the undo stack.
    void Step(const QString& tag = QString())
    {
        undo.append(rows);
        undoTags.append(tag);
        if (cap > 0 && undo.size() > cap) {
            undo.removeFirst();
            undoTags.removeFirst();
        }
        redo.clear();
        redoTags.clear();
    }
    bool Undo() { return Move(undo, undoTags, redo, redoTags); }
    bool Redo() { return Move(redo, redoTags, undo, undoTags); }
    QString LastTag() const { return undoTags.isEmpty() ? QString() : undoTags.last(); }
    int Columns() const { return rows.isEmpty() ? 0 : int(rows.first().size()); }

private:
    bool Move(QList<Rows>& from, QStringList& fromTags, QList<Rows>& to, QStringList& toTags)
    {
        if (from.isEmpty())
            return false;
        to.append(rows);
        toTags.append(fromTags.takeLast());
        rows = from.takeLast();
        return true;
    }
};

// The rows as one text per row, cells between '|', for a readable difference.
inline QString RowsText(const EditHistoryModel::Rows& rows)
{
    QStringList lines;
    for (const QStringList& row : rows)
        lines << row.join(u'|');
    return lines.join(u'\n');
}

// A run of seeded sequences: `sequence(seed, random, trace)` makes the steps of one
// sequence and returns the first mismatch ("" when every step matched); the trace names the
// steps made so far. Stops at the first failing seed, naming it.
inline std::string RunSeededSequences(int firstSeed, int count,
                                      const std::function<QString(int seed, QRandomGenerator& random,
                                                                   QStringList& trace)>& sequence)
{
    for (int seed = firstSeed; seed < firstSeed + count; ++seed) {
        QRandomGenerator random(quint32(seed) * 2654435761u + 17u);
        QStringList trace;
        const QString mismatch = sequence(seed, random, trace);
        if (!mismatch.isEmpty())
            return QStringLiteral("seed %1, step %2 (%3): %4\nsteps: %5")
                .arg(seed)
                .arg(trace.size())
                .arg(trace.isEmpty() ? QString() : trace.last(), mismatch, trace.join(QStringLiteral("; ")))
                .toStdString();
    }
    return {};
}
