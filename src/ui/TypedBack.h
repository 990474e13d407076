#pragma once

#include <QObject>
#include <QString>

class CVkDlg;
class QWidget;

// The keys typed into a picker that a grid's Enter opened were meant for the grid: the first
// printable key typed into the watched list closes the dialog with nothing chosen (IDCANCEL),
// and it and the keys typed on after it are kept for the grid to put into its cell. Arrows,
// Enter, F-keys, shortcuts and clicks stay the picker's.
class CTypedBack : public QObject {
public:
    // Watches `list` and its parts while both live.
    CTypedBack(CVkDlg& dialog, QWidget& list);

    QString Text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CVkDlg& m_dialog;
    QString m_text;
};
