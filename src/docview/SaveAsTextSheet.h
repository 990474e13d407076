#pragma once

#include "ui/VkListCtrl.h"

#include <QList>
#include <QString>
#include <QWizard>
#include <QWizardPage>

class CVkDoc;
class CVkEdit;
class QPlainTextEdit;

// Texts of the column lists: kinds, value types, alignments and the scale names -6 .. 6.
QString ColumnKindText(int kind);
QString ValueTypeText(const QString& type);
QString AlignmentText(const QString& align);
QString ScaleName(int scale);
const QStringList& ScaleNames();

// The column list of the first page (1002): one row per shown column of the document, ticked
// for the columns to write. Its context menu is empty.
class CVkOutputColumnList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkOutputColumnList(CVkDoc* document, QWidget* parent = nullptr);

    // Rows of the shown columns, then the ticks of the remembered value (" 0 2 5 ").
    void Fill(const QString& remembered);
    // The ticked rows (shown-column indexes), in order.
    QList<int> GetChosenColumns() const;

    void OnPrepareContextMenu(QMenu* popup) override;

signals:
    void ticksChanged();

private:
    CVkDoc* m_pDocument;
};

class CSaveAsTextPage1 : public QWizardPage {
    Q_OBJECT
public:
    explicit CSaveAsTextPage1(CVkDoc* document, QWidget* parent = nullptr);
    void initializePage() override;
    bool isComplete() const override;
    CVkOutputColumnList* GetList() const { return m_pList; }

private:
    CVkDoc* m_pDocument;
    CVkOutputColumnList* m_pList;
    bool m_bFilled = false;
};

class CSaveAsTextPage2 : public QWizardPage {
    Q_OBJECT
public:
    CSaveAsTextPage2(CVkDoc* document, CSaveAsTextPage1* columns, QWidget* parent = nullptr);
    void initializePage() override;
    QString GetPreview() const { return m_strPreview; }
    QString GetExportText() const { return m_strExport; }

private:
    CVkDoc* m_pDocument;
    CSaveAsTextPage1* m_pColumns;
    QPlainTextEdit* m_pPreview;
    QString m_strPreview;
    QString m_strExport;
};

class CSaveAsTextPage3 : public QWizardPage {
    Q_OBJECT
public:
    CSaveAsTextPage3(CVkDoc* document, CSaveAsTextPage1* columns, CSaveAsTextPage2* preview, QWidget* parent = nullptr);
    void initializePage() override;
    // Finish: checks the path, writes the file, remembers the columns; false keeps the page.
    bool validatePage() override;
    CVkEdit* GetPathEdit() const { return m_pPath; }
    static QString InstructionText();

private:
    CVkDoc* m_pDocument;
    CSaveAsTextPage1* m_pColumns;
    CSaveAsTextPage2* m_pPreview;
    CVkEdit* m_pPath;
    QPlainTextEdit* m_pInstruction;
};

// The save-as-text wizard of a grid document (command 43409): choose the shown columns,
// preview, then write a tab-separated text file in GB18030 with CR LF line ends. The chosen
// columns are remembered per document kind in the year file (Cs 1358).
class CSaveAsTextSheet : public QWizard {
    Q_OBJECT
public:
    explicit CSaveAsTextSheet(CVkDoc* document, QWidget* parent = nullptr);

    CSaveAsTextPage1* GetColumnsPage() const { return m_pPage1; }
    CSaveAsTextPage2* GetPreviewPage() const { return m_pPage2; }
    CSaveAsTextPage3* GetSavePage() const { return m_pPage3; }

    // Runs the wizard on the document (the command's runner).
    static void Run(CVkDoc* document);

private:
    CSaveAsTextPage1* m_pPage1;
    CSaveAsTextPage2* m_pPage2;
    CSaveAsTextPage3* m_pPage3;
};
