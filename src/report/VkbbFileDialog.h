#pragma once

#include <QFileDialog>

class QCheckBox;

// The report files' own file dialog: the desktop's dialog drawn by Qt (so the box fits in),
// with the check box 1089 "以只读方式打开" below. Its state is the read-only choice:
// unchecked at first, shown when the dialog opens, taken back when the operator confirms.
class CVkbbFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // The filter may be written in the program's "名称|*.a;*.b|...||" form.
    CVkbbFileDialog(QWidget* parent, const QString& caption, const QString& filter, const QString& defaultSuffix);

    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_pReadOnlyBox = nullptr;
    bool m_bReadOnly = false;
};
