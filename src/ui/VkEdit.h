#pragma once

#include <QLineEdit>
#include <QString>
#include <cstdint>

// The edit control of fields that accept only a certain kind of text, given as a type
// descriptor ("MDBSTRING", "STRING DIGIT", "NUMBER 1 13" ...) and judged by
// ValidateTypedText: a typed character that would make the text invalid is refused with a
// word beside the field (what it is and, in a digit or number field, that only digits go in),
// never dropped unseen; any other change (paste, cut, text set by the program) that leaves it
// invalid is undone. F12 opens the calculator and, in a field that accepts input, takes its
// result.
class CVkEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CVkEdit(QWidget* parent = nullptr);

    // "MDBSTRING" is kept as "STRING NOT |[]'"; an empty descriptor switches the checks off.
    // The limits go to the check unchanged (the first is usually the maximum length, -1 none).
    void SetInputType(const QString& descriptor, std::int32_t limit1 = -1, std::int32_t limit2 = -1);
    QString GetInputType() const { return m_strType; }
    QString GetLastAccepted() const { return m_strLastText; }

    // Whether typing `ch` at the caret (replacing the selection) keeps the text valid.
    bool IsCharAcceptable(const QString& ch) const;
    // Runs the calculator as F12 does.
    void OnCalculator();
    // What the refusal of a character the field takes nowhere says after "不能输入“x”：";
    // empty: the type's own word ("这里只能输入数字" in a digit or number field, else nothing).
    void SetRefusalNote(const QString& note) { m_strRefusalNote = note; }
    // The refusal word of a typed character, as it shows.
    QString RefusalText(const QString& ch) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void OnUpdate();
    bool Accepts(const QString& text) const;
    void TellRefused(const QString& ch);

    QString m_strType;
    std::int32_t m_nLimit1 = -1;
    std::int32_t m_nLimit2 = -1;
    QString m_strLastText;
    QString m_strRefusalNote;
    bool m_bReverting = false;
};
