#pragma once

#include <QColor>
#include <QDialog>
#include <memory>

class PromptCoverLift;
class QFrame;
class QPainter;

// The progress window of a long job run in the GUI thread (dialog 801, no caption): a dark
// blue bar growing from the left with the percentage written across it. Construct it, Create
// with the number of steps, Show, StepIt once per step, Hide. While it shows, a wait box of the
// same job steps aside (PromptCoverLift) instead of standing over the bar.
class CVkProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVkProgressDlg(QWidget* parent = nullptr);
    ~CVkProgressDlg() override;

    // Sets the number of steps (at least 1) and places the window centred over the main
    // window near its bottom edge; not shown yet.
    bool Create(int range, QWidget* parent = nullptr);
    // Draws the bar for the current position, then moves on one step (never past the range).
    virtual void StepIt();
    virtual void DrawBar(QPainter& painter);
    // Back to the first step, shown and painted at once.
    virtual void Show();
    virtual void Hide();

    int GetRange() const { return m_nRange; }
    int GetPos() const { return m_nPos; }
    // The percentage text of the bar last drawn ("25％").
    QString GetBarText() const;
    // The bar's frame (control 1000).
    QFrame* GetFrame() const { return m_pFrame; }

    QColor m_crBar = QColor(0, 0, 128);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_nRange = 100;
    int m_nPos = 1;
    int m_nDrawnPos = 0;  // the position the bar shows; 0 before the first step
    QFrame* m_pFrame = nullptr;
    std::unique_ptr<PromptCoverLift> m_pLift;
};
