#pragma once

#include "LedgerTestSupport.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QLabel>
#include <QLineEdit>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A ledger year file opened for operator 101 with the operation log running, and a few
// helpers that read what the dialogs wrote.
class LedgerDlgTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
    }
    void TearDown() override
    {
        app.GetYearFile().Close();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
    }
    void open(std::initializer_list<const char*> statements)
    {
        makeYearFile([&](JetDb& db) { ExecAll(db, statements); });
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // The log entries the dialogs wrote: "code:note".
    QStringList logNotes()
    {
        QStringList notes;
        JetDb* log = app.GetLogDatabasePtr();
        if (!log || !log->IsOpen())
            return notes;
        for (JetRecordset rs = log->OpenRecordset(
                 QStringLiteral("Select nTaskID,sNote From VkLog Where nTaskID=20 Or nTaskID>=100"));
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0) + u':' + rs.getText(1);
        return notes;
    }
    QStringList column(const QString& sql) { return Column(db(), sql); }
    static QString text(CVkDlg& dialog, int id)
    {
        if (auto* edit = dialog.GetDlgItemAs<QLineEdit>(id))
            return edit->text();
        if (auto* label = dialog.GetDlgItemAs<QLabel>(id))
            return label->text();
        return QStringLiteral("<none>");
    }
    // Selects the row of that code alone in the subject dialog's list.
    static void select(CVkDlg& subjectDialog, const QString& code)
    {
        CVkCodeList& list = static_cast<CZwSubtDlg&>(subjectDialog).GetCodeList();
        list.SelectOnly(list.SelectItemByText(code));
    }
    static void setText(CVkDlg& dialog, int id, const QString& value)
    {
        dialog.GetDlgItemAs<QLineEdit>(id)->setText(value);
    }
};
