#pragma once

#include "ui/VkDlg.h"

class JetDb;
class QPlainTextEdit;

// The SQL maintenance dialog (795 "SQL语言数据维护"): one statement typed or loaded from a
// ".sql" file runs on the year database in a transaction, which the operator then commits
// or rolls back. The statement is Jet SQL and goes through the database layer like every
// other. A refused statement is rolled back and the engine's message shown.
class CVkSqlDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkSqlDlg(JetDb& database, QWidget* parent = nullptr);

    // "&E.执行SQL": runs the text; the dialog stays open.
    bool OnExecute();
    QString FinishedQuestion(long rows) const;
    // "&R.读取SQL" and "&W.保存SQL".
    void OnLoad();
    void OnSave();

    QString m_strSql;

protected:
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    bool OnCommand(int id) override;

private:
    QString ProposedFileName() const;

    JetDb& m_database;
    QPlainTextEdit* m_pText = nullptr;
};
