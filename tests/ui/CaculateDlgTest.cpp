/*
 * Drives the calculator dialog by its control ids, and by F12 in a CVkEdit, against a small
 * evaluator that knows two-number sums. The evaluator is installed by a free function and not per
 * dialog, so the fixture sets it before a test and clears it after. DoModal blocks, so a
 * VkModalScript step is queued first; it runs on the open dialog, acts on it and has to end it. In
 * these tests 1000 holds the expression, 1004 the result or error, 1001 sends, 1002 clears and
 * 1003 calculates.
 */
#include "support/WidgetEvents.h"
#include "ui/CaculateDlg.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A test evaluator: one number, or two numbers joined by one of + - * /. Enough to drive the
// dialog; the formula language itself is the evaluator's business.
bool TwoNumbers(const QString& expression, double* value, QString* message)
{
    const QString e = expression.trimmed();
    bool ok = false;
    // The whole text is tried as one number first, so "1e-5" is not split at its minus sign.
    const double single = e.toDouble(&ok);
    if (ok) {
        *value = single;
        return true;
    }
    // The search starts at the second character, so a leading sign stays with the first number:
    // "-7/8" splits at the slash into -7 and 8, giving -0.875.
    for (int i = 1; i < e.size(); ++i) {
        const QChar op = e[i];
        if (!QStringLiteral("+-*/").contains(op))
            continue;
        bool okA = false, okB = false;
        const double a = e.left(i).toDouble(&okA);
        const double b = e.mid(i + 1).toDouble(&okB);
        // The first operator found decides. "2*" leaves an empty right side, which does not
        // convert, so the loop ends and the error message is set.
        if (!okA || !okB)
            break;
        *value = op == u'+' ? a + b : op == u'-' ? a - b : op == u'*' ? a * b : a / b;
        return true;
    }
    *message = QStringLiteral("表达式有误：") + e;
    return false;
}

class CalculatorTest : public ::testing::Test {
protected:
    void SetUp() override { SetCalculatorEvaluator(TwoNumbers); }
    void TearDown() override { SetCalculatorEvaluator(nullptr); }
};

QString Text(CVkDlg& d, int id)
{
    return d.GetDlgItemAs<QLineEdit>(id)->text();
}

TEST_F(CalculatorTest, ResultsHaveAtMostSixDecimalsAndNoSeparators)
{
    // 2/3 is rounded at the sixth decimal to 0.666667. 0.0000004 rounds to zero there, and zero
    // shows as an empty text, as 1-1 does.
    const struct { const char* expression; const char* shown; } cases[] = {
        {"10/4", "2.5"}, {"2/3", "0.666667"}, {"1000*2", "2000"}, {"1234567*1", "1234567"},
        {"1-1", ""}, {"0.0000004", ""}, {"-7/8", "-0.875"},
    };
    for (const auto& c : cases) {
        CCaculateDlg dlg(0, QString::fromUtf8(c.expression));
        VkModalScript script;
        QString shown;
        bool ok = false;
        script.then([&](CVkDlg& d) {
            ok = static_cast<CCaculateDlg&>(d).OnCalculate();
            shown = Text(d, 1004);
            d.SendCommand(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(ok) << c.expression;
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.expression;
    }
}

TEST_F(CalculatorTest, EnterCalculatesWithoutSendBackAndTheSendButtonIsOff)
{
    CCaculateDlg dlg(0, QString());
    VkModalScript script;
    script.then([](CVkDlg& d) {
        EXPECT_FALSE(d.GetDlgItem(1001)->isEnabled());
        // With 0 as the first argument the default button is 1003, so Enter calculates and leaves
        // the dialog open.
        EXPECT_EQ(d.GetDefID(), 1003);
        auto* expression = d.GetDlgItemAs<QLineEdit>(1000);
        expression->setFocus();
        expression->setText(QStringLiteral("6*7"));
        PressEnter(expression);
        EXPECT_EQ(Text(d, 1004), QStringLiteral("42"));
        EXPECT_TRUE(d.isVisible());
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CalculatorTest, SendBackSendsAValidResultAndStaysOpenOnAnError)
{
    // With 1 as the first argument sending is enabled, and Enter sends instead of only
    // calculating.
    CCaculateDlg dlg(1, QStringLiteral("1234.5"));
    VkModalScript script;
    script.then([](CVkDlg& d) {
        EXPECT_TRUE(d.GetDlgItem(1001)->isEnabled());
        EXPECT_EQ(Text(d, 1000), QStringLiteral("1234.5"));
        auto* expression = d.GetDlgItemAs<QLineEdit>(1000);
        expression->setText(QStringLiteral("2*"));
        PressEnter(expression);  // Enter sends: the error shows and the dialog stays
        EXPECT_EQ(Text(d, 1004), QStringLiteral("表达式有误：2*"));
        EXPECT_TRUE(d.isVisible());
        expression->setText(QStringLiteral("2*3.25"));
        // 2*3.25 evaluates, so this click ends the dialog with IDOK and m_strResult holds "6.5".
        d.GetDlgItemAs<QPushButton>(1001)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strResult, QStringLiteral("6.5"));
}

TEST_F(CalculatorTest, ClearEmptiesBothBoxesAndPutsTheCaretInTheExpression)
{
    CCaculateDlg dlg(0, QStringLiteral("1+1"));
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.SendCommand(1003);
        EXPECT_EQ(Text(d, 1004), QStringLiteral("2"));
        // Moves the focus off the expression first, so that finding it there after the clear shows
        // that 1002 put it back.
        d.GetDlgItem(1004)->setFocus();
        d.GetDlgItemAs<QPushButton>(1002)->click();
        EXPECT_EQ(Text(d, 1000), QString());
        EXPECT_EQ(Text(d, 1004), QString());
        EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(1000));
        d.SendCommand(IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(CalculatorTest, WithoutAnEvaluatorNothingIsCalculated)
{
    // Undoes what SetUp installed. Even with sending enabled, 1001 must then neither close the
    // dialog nor write a result.
    SetCalculatorEvaluator(nullptr);
    CCaculateDlg dlg(1, QStringLiteral("1+2"));
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.SendCommand(1001);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Text(d, 1004), QString());
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// --- F12 in a typed edit ---

void PressF12(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    // sendEvent delivers at once and returns after the modal dialog has closed, so callers can
    // read the edit straight away, and the event can live on the stack.
    QApplication::sendEvent(target, &press);
}

TEST_F(CalculatorTest, F12StartsFromTheFieldsNumberAndSendsTheResultBack)
{
    const struct { const char* field; const char* start; } cases[] = {
        // A text that is not a plain number reads as 0, which the number form writes as "".
        {"1234.50", "1234.5"}, {"1,234", ""}, {"", ""}, {"abc", ""}, {"-0.125", "-0.125"},
    };
    for (const auto& c : cases) {
        QWidget host;
        auto* edit = new CVkEdit(&host);
        host.show();
        edit->setText(QString::fromUtf8(c.field));
        QString start;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            start = Text(d, 1000);
            // The sent result replaces the field's whole text: 3/4 leaves "0.75" whatever stood
            // there before.
            d.GetDlgItemAs<QLineEdit>(1000)->setText(QStringLiteral("3/4"));
            d.SendCommand(1001);
        });
        PressF12(edit);
        EXPECT_EQ(start, QString::fromUtf8(c.start)) << c.field;
        EXPECT_EQ(edit->text(), QStringLiteral("0.75")) << c.field;
    }
}

TEST_F(CalculatorTest, F12InAFieldThatTakesNoInputLeavesItUnchanged)
{
    QWidget host;
    auto* readOnly = new CVkEdit(&host);
    auto* disabled = new CVkEdit(&host);
    host.show();
    readOnly->setText(QStringLiteral("88"));
    readOnly->setReadOnly(true);
    disabled->setText(QStringLiteral("99"));
    disabled->setEnabled(false);
    for (CVkEdit* edit : {readOnly, disabled}) {
        const QString before = edit->text();
        // Starts as true, so the check below fails if the step never ran.
        bool sendEnabled = true;
        QString start;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            start = Text(d, 1000);
            sendEnabled = d.GetDlgItem(1001)->isEnabled();
            d.GetDlgItemAs<QLineEdit>(1000)->setText(QStringLiteral("5"));
            d.SendCommand(1003);
            // Ends with IDOK although sending is off, so the unchanged field cannot be put down to
            // a cancelled dialog.
            d.EndDialog(IDOK);
        });
        // Called directly because a disabled QWidget does not handle key presses, so F12 would not
        // reach the second edit's handler.
        edit->OnCalculator();
        EXPECT_EQ(start, before);
        EXPECT_FALSE(sendEnabled);
        EXPECT_EQ(edit->text(), before);
    }
}

} // namespace
