#pragma once

#include "report/VkbbData.h"
#include "ui/VkDlg.h"

#include <QStringList>

// Dialog 833 (caption "Zelquin软件"): the number format of the selection, numeric with a
// minimum and a maximum of decimals (0 <= minimum <= maximum <= 6) or text, or "保持原状"
// (left as it is). The decimals fields only show the spins' values.
class CVkbbNumFormatDlg : public CVkDlg {
    Q_OBJECT
public:
    // A negative minimum is a text format; uniform whether the whole selection has it.
    CVkbbNumFormatDlg(int minimum, int maximum, bool uniform, QWidget* parent = nullptr);

    // After OK: (-1, 0) for text, else (minimum, maximum).
    CVkbbPair GetResult() const;
    // "保持原状" was ticked at OK: nothing is to change.
    bool IsKept() const;
    // The step of spin 1049 (minimum) or 1051 (maximum); a negative step is up. False, with a
    // beep, when refused.
    bool OnSpin(int spinId, int delta);
    void SetKeep(bool keep);
    void SetNumeric(bool numeric);
    // The lines of the preview.
    QStringList PreviewLines() const;

    int GetMinimum() const { return m_nMinimum; }
    int GetMaximum() const { return m_nMaximum; }

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSpins();
    void ShowValues();

    int m_nMinimum;
    int m_nMaximum;
    bool m_bUniform;
    bool m_bNumeric;
    bool m_bKeep = false;
    QStringList m_decimals;
    QWidget* m_pPreview = nullptr;
};
