#pragma once

#include "ui/VkDlg.h"

#include <QString>
#include <functional>

class QLineEdit;

// What evaluates the calculator's expressions. The formula evaluator sits above this folder,
// so the application installs it here: it returns true with the value, or false with the
// evaluator's message. Null: nothing can be calculated and the result box stays empty.
using CalculatorEvaluator = std::function<bool(const QString& expression, double* value, QString* message)>;
void SetCalculatorEvaluator(CalculatorEvaluator evaluator);
const CalculatorEvaluator& GetCalculatorEvaluator();

// The calculator (dialog 800, "Zelquin计算器"): evaluates the typed expression and shows the
// value with at most six decimals and no separators. With send-back set, "&S.送数"
// calculates and closes with OK, so the caller can take the result text.
class CCaculateDlg : public CVkDlg {
    Q_OBJECT
public:
    CCaculateDlg(int sendBack, const QString& startExpression, QWidget* parent = nullptr);

    // Calculates the expression in the edit; false with the message in the result box.
    bool OnCalculate();
    void OnSend();
    void OnClear();

    int m_nSendBack = 0;
    QString m_strExpression;
    QString m_strResult;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    QLineEdit* m_pExpression = nullptr;
    QLineEdit* m_pResult = nullptr;
};
