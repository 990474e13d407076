#pragma once

#include "ui/VkDlg.h"

#include <QString>

class JetDb;
class QLabel;
class QPushButton;

// Month-end closing: the month after the last closed one (SYSTAB MM + 1, two digits) and
// the checks its vouchers must pass before it is closed for good.

// The number of voucher headers of the month.
int CountMonthVouchers(const QString& tt, JetDb& db);
// The first reason a month that has vouchers cannot be closed, in this order: an unreviewed
// voucher, a gap in the numbers of a class (class prefixes compared with their case), a
// month out of balance by more than 0.00001; "" when it may be closed.
QString MonthClosingRefusal(const QString& tt, JetDb& db);
// Closes the month in one write transaction: the closed months are read again and must
// still end just before it, the month is checked again (for an empty month: that it is
// still empty) and MM rises by one only where it still has the value read. False, with
// the reason and nothing changed, otherwise. Engine errors raise.
bool CloseAccountingMonth(const QString& tt, bool emptyMonth, JetDb& db, QString& refusal);

// Dialog 879: shows the month to close (1109); OK runs the checks and the closing, Cancel is
// the default button. Every path of OK ends the dialog; IDOK only after a closing.
class CZwCloseMonthDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CZwCloseMonthDlg(JetDb& database, QWidget* parent = nullptr);

    // The month offered, two digits ("13" once December is closed).
    QString GetMonthText() const { return m_strMonth; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Closes, logs, and ends the dialog with OK; a refusal is shown and cancels.
    void Close(bool emptyMonth);
    void Refuse(const QString& message);

    JetDb& m_database;
    QString m_strMonth;
    QLabel* m_pMonth = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
