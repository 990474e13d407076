#pragma once

#include "ui/VkDlg.h"
#include "voucher/ZwCerDir.h"

#include <QString>

class CVkEdit;
class JetDb;
class QPlainTextEdit;

// Dialog 796 "生成会计记账凭证": writes the entry lines a computation produces as one
// voucher. The operator gives date, number and attachments; the subclass supplies the lines
// (BuildEntries), the dialog tidies and checks them (CheckEntries), refuses a set that does
// not balance, and writes header and lines in one transaction as an entered voucher (MK
// "0"). By itself it writes nothing: the base BuildEntries returns 0.
class CZwCerWriteDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CZwCerWriteDlg(JetDb& database, const QString& month, const QString& caption = QString(),
                   QWidget* parent = nullptr);

    // Button 1006: the number after the largest of the typed number's class in the typed month.
    void OnMaxNumber();
    // OK's check: true once a voucher with lines was written.
    bool WriteVoucher();

    // Merges lines of one subject and direction (amounts and quantities added, amounts to the
    // cent), puts the credit lines after the debit lines, and requires lowest-level subjects
    // and at least one line; false after its message.
    virtual bool CheckEntries();
    // Fills m_entries (MRY, KNO, F, MY, NU); 0 writes nothing. The header already holds T,
    // TT, PN, OPP and the typed CER.
    virtual int BuildEntries();
    // Asked inside the write's transaction, after the file is held for writing: a refusal
    // text writes nothing and is shown after the rollback; "" writes the voucher.
    virtual QString CheckBeforeWrite();
    // Inside the write's transaction, after the header and lines are stored: what the
    // computation keeps beside its voucher, committed with it or not at all.
    virtual void WriteAlongside();
    // After a voucher with lines was written.
    virtual void AfterWrite();

    CVkEdit* m_pYearEdit = nullptr;
    CVkEdit* m_pMonthEdit = nullptr;
    CVkEdit* m_pDayEdit = nullptr;
    CVkEdit* m_pNumberEdit = nullptr;
    CVkEdit* m_pAttachmentsEdit = nullptr;
    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strAttachments;
    QString m_strIntroduction;
    QString m_strCaption;
    // The month the dialog was opened for.
    QString m_strInitialMonth;
    CZwCerDir m_header;
    CZwP0Array m_entries;
    JetDb& m_database;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    bool Refuse(const QString& message, QWidget* focus);
    void DrawNumber(const QString& cls, const QString& month);

    // The number last drawn and the month it was drawn for: a voucher moved to another month
    // under it takes that month's next one.
    QString m_strDrawnTT;
    QString m_strDrawnCER;

    QPlainTextEdit* m_pIntroduction = nullptr;
};
