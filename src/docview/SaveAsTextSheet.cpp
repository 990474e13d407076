/*
 * Lets the operator tick columns of a grid document, see them as tab-separated text and write that
 * text to a file. Page 1 fills its list from the document's template and the value remembered in
 * SysCsTab; its ticks are the one source of the column choice. Page 2 builds the text from those
 * ticks each time it is entered, and page 3 writes exactly what page 2 built, so the pages must be
 * passed in order. After a successful write, page 3 stores the ticks again in the format page 1
 * reads.
 */
#include "docview/SaveAsTextSheet.h"

#include "data/SysCsTab.h"
#include "data/TextFile.h"
#include "data/VkPath.h"
#include "docview/VkDoc.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkDlg.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The Cs value under which the chosen columns are kept. Page 1 reads with it and page 3 deletes
// and inserts with it, so both sides must keep using the same number.
constexpr int kColumnsCs = 1358;

// The name part of the remembered row's key. Together with the document's m_nFlag it separates one
// form's column choice from another's, so reading and storing must both build it here.
QString RememberedKey(const CVkDoc& doc)
{
    return QString::number(doc.m_entry.nForm);
}

} // namespace

// Ordered by rising power of ten from -6 to 6, with 原数 (factor 1) at index 6. ScaleName counts on
// this order and on that middle position.
const QStringList& ScaleNames()
{
    static const QStringList names = {
        QStringLiteral("百万分之一"), QStringLiteral("十万分之一"), QStringLiteral("万分之一"), QStringLiteral("千分之一"),
        QStringLiteral("百分之一"),   QStringLiteral("十分之一"),   QStringLiteral("原数"),     QStringLiteral("十倍"),
        QStringLiteral("百倍"),       QStringLiteral("千倍"),       QStringLiteral("万倍"),     QStringLiteral("十万倍"),
        QStringLiteral("百万倍"),
    };
    return names;
}

// Shifts the scale to an index: -2 becomes 4, which is 百分之一, and 3 becomes 9, which is 千倍. A scale
// outside -6 .. 6 yields an empty text, because value() checks the bounds.
QString ScaleName(int scale)
{
    return ScaleNames().value(scale + 6);
}

// Kinds 0 and 1 have their own texts; whatever other number arrives is shown as 运算栏.
QString ColumnKindText(int kind)
{
    return kind == 0 ? QStringLiteral("固定栏") : kind == 1 ? QStringLiteral("公式栏") : QStringLiteral("运算栏");
}

QString ValueTypeText(const QString& type)
{
    return IsNumberType(type) ? QStringLiteral("数值") : QStringLiteral("文字");
}

// An empty alignment counts as left. A text that is neither LEFT nor RIGHT is shown as centred, so
// an unknown word does not leave the cell blank.
QString AlignmentText(const QString& align)
{
    if (align.isEmpty() || align == u"LEFT")
        return QStringLiteral("居左");
    return align == u"RIGHT" ? QStringLiteral("居右") : QStringLiteral("居中");
}

// ---------------------------------------------------------------- the column list

CVkOutputColumnList::CVkOutputColumnList(CVkDoc* document, QWidget* parent) : CVkListCtrl(parent), m_pDocument(document)
{
    setObjectName(QStringLiteral("1002"));
    // The model reports changes of all its cells, but the tick sits in column 0. The signal also
    // fires while Fill adds rows, so a listener must bear being called on a half-filled list.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item && item->column() == 0)
            emit ticksChanged();
    });
}

void CVkOutputColumnList::OnPrepareContextMenu(QMenu* popup)
{
    popup->clear();
}

void CVkOutputColumnList::Fill(const QString& remembered)
{
    Initialize();
    SetViewMode(LVS_REPORT);
    SetSingleSelection(true);
    AddExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    InsertColumns({QStringLiteral("栏序"), QStringLiteral("栏名称"), QStringLiteral("栏公式"), QStringLiteral("栏类型"),
                   QStringLiteral("值类型"), QStringLiteral("对齐方式"), QStringLiteral("显示宽度"),
                   QStringLiteral("编辑宽度"), QStringLiteral("至少小数位"), QStringLiteral("至多小数位"),
                   QStringLiteral("放缩因子")},
                  {50, 100, 100, 50, 50, 60, 60, 60, 75, 75, 75});
    // Every column in sight, without scrolling sideways.
    if (auto* view = findChild<QTreeView*>())
        setMinimumWidth(view->header()->length() + 2 * view->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // The blanks around the value make each index a whole word: the search for " 1 " does not hit
    // the 1 inside " 12 ". An empty value ticks nothing.
    const QString ticks = u' ' + remembered + u' ';
    const CFormTemplate& form = m_pDocument->m_template;
    for (int i = 0; i < m_pDocument->GetDataColumnCount(); ++i) {
        // The list's rows are shown columns, while the formulas are those of the template;
        // m_dataColumnIndex leads from one to the other. The row number, not the template index,
        // is what gets ticked and remembered.
        const CFormFormula f = form.m_formulas.value(m_pDocument->m_dataColumnIndex.value(i));
        QString name, type, align, formula;
        int kind = 0, scale = 0, total = 0;
        f.ParseFormat(name, type, align, kind, formula, scale, total);
        // nFact packs two widths into one number: 1208 gives a display width of 12 and an edit
        // width of 8.
        AddRow({QString::number(i + 1), name, formula, ColumnKindText(kind), ValueTypeText(type), AlignmentText(align),
                QString::number(f.nFact / 100), QString::number(f.nFact % 100), QString::number(f.nLess),
                QString::number(f.nMore), ScaleName(scale)});
        SetCheck(i, ticks.contains(QStringLiteral(" %1 ").arg(i)));
    }    // A long column name (two lines in the window's head) is read whole.
    WidenColumnToFit(1);
}

QList<int> CVkOutputColumnList::GetChosenColumns() const
{
    QList<int> out;
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetCheck(row))
            out << row;
    return out;
}

// ---------------------------------------------------------------- page 1

CSaveAsTextPage1::CSaveAsTextPage1(CVkDoc* document, QWidget* parent)
    : QWizardPage(parent), m_pDocument(document), m_pList(new CVkOutputColumnList(document, this))
{
    setObjectName(QStringLiteral("847"));
    setTitle(QStringLiteral("选择输出栏"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    connect(m_pList, &CVkOutputColumnList::ticksChanged, this, &QWizardPage::completeChanged);
}

void CSaveAsTextPage1::initializePage()
{
    // The list is filled once per wizard. Filling it again when the page is initialised anew would
    // replace the operator's ticks with the remembered ones.
    if (m_bFilled)
        return;
    m_bFilled = true;
    QString remembered;
    // Without an open database the value stays empty, so no column is ticked and the page waits
    // for the operator to choose.
    if (JetDb* db = m_pDocument->m_pDatabase; db && db->IsOpen())
        remembered = CSysCsTab(db).GetValueByName(kColumnsCs, m_pDocument->m_nFlag, RememberedKey(*m_pDocument));
    m_pList->Fill(remembered);
    emit completeChanged();
}

// Next stays disabled for a document without rows, whatever is ticked, and for a list without a
// tick. The wizard asks again on each completeChanged, which the list's ticksChanged sets off.
bool CSaveAsTextPage1::isComplete() const
{
    return m_pDocument->GetRowCount() > 0 && !m_pList->GetChosenColumns().isEmpty();
}

// ---------------------------------------------------------------- page 2

CSaveAsTextPage2::CSaveAsTextPage2(CVkDoc* document, CSaveAsTextPage1* columns, QWidget* parent)
    : QWizardPage(parent), m_pDocument(document), m_pColumns(columns), m_pPreview(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("848"));
    setTitle(QStringLiteral("预览"));
    m_pPreview->setObjectName(QStringLiteral("1003"));
    m_pPreview->setReadOnly(true);
    m_pPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPreview);
}

// Both texts are rebuilt on each entry, since the operator may have gone back and changed the
// ticks. They differ in the line end alone: CR LF for the preview, LF for the text page 3 hands to
// the file.
void CSaveAsTextPage2::initializePage()
{
    m_strPreview.clear();
    m_strExport.clear();
    const QList<int> chosen = m_pColumns->GetList()->GetChosenColumns();
    for (int row = 0; row < m_pDocument->GetRowCount(); ++row) {
        QString line;
        for (int i = 0; i < chosen.size(); ++i) {
            const int column = chosen[i];
            // The tab stands between cells, not after the last one. An empty cell of a number
            // column becomes 0, so the cells "A", empty number, "5" give A, tab, 0, tab, 5.
            if (i > 0)
                line += u'\t';
            const QString& cell = m_pDocument->GetCell(row, column);
            // The type is that of the template column the shown column displays.
            line += cell.isEmpty() && IsNumberType(m_pDocument->GetDataColumn(column).type) ? QStringLiteral("0") : cell;
        }
        m_strPreview += line + QStringLiteral("\r\n");
        m_strExport += line + u'\n';
    }
    m_pPreview->setPlainText(m_strPreview);
}

// ---------------------------------------------------------------- page 3

QString CSaveAsTextPage3::InstructionText()
{
    return QStringLiteral("\r\n\t操 作 提 示\r\n\r\n") + QStringLiteral("    请在本页对话框下方的编辑框中录入即将生成的文本文件的")
           + QStringLiteral("全路径名，然后单击“完成”按扭即可。\r\n")
           + QStringLiteral("    这里生成的文本文件可以用Windows的“记事本”程序（或其他")
           + QStringLiteral("能打开文本文件的程序）来打开。\r\n");
}

CSaveAsTextPage3::CSaveAsTextPage3(CVkDoc* document, CSaveAsTextPage1* columns, CSaveAsTextPage2* preview,
                                   QWidget* parent)
    : QWizardPage(parent),
      m_pDocument(document),
      m_pColumns(columns),
      m_pPreview(preview),
      m_pPath(new CVkEdit(this)),
      m_pInstruction(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("849"));
    setTitle(QStringLiteral("保存"));
    m_pInstruction->setObjectName(QStringLiteral("1004"));
    m_pInstruction->setReadOnly(true);
    // The instructions above are read, not filled: Tab goes from the path to the buttons (it
    // went up into them, made after the path).
    m_pInstruction->setFocusPolicy(Qt::ClickFocus);
    m_pPath->setObjectName(QStringLiteral("1005"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pInstruction, 1);
    layout->addWidget(m_pPath);
}

// Entering the page puts the document's proposed file name back, so a path typed before going back
// to the preview is not kept.
void CSaveAsTextPage3::initializePage()
{
    m_pPath->SetInputType(QStringLiteral("STRING NOT ?*\"<>|"), 260);
    m_pPath->setMaxLength(260);
    m_pPath->setText(m_pDocument->GetTextFileName());
    m_pInstruction->setPlainText(InstructionText());
}

// Works in the order path check, write, success message, remembering. A failure up to the write
// keeps the page open for another path; once the file is written the wizard ends, even when the
// columns cannot be remembered.
bool CSaveAsTextPage3::validatePage()
{
    const QString path = m_pPath->text();
    // The wait box is hidden by hand before each message, since it would otherwise last until the
    // method returns.
    CVkWaitBox wait;
    CVkPath check(path);
    if (check.m_nStatus != 1) {
        QString text;
        check.GetStatusText(text);
        wait.Hide();
        VkMessageBox(text, MB_OK | MB_ICONERROR, QString(), this);
        return false;
    }
    // The file takes its name only once it is written completely.
    CVkTextFile file;
    bool written = file.OpenWrite(path);
    if (written) {
        file.Write(m_pPreview->GetExportText());
        written = file.Close();
    }
    if (!written) {
        wait.Hide();
        // After a declined write the page simply stays, without an error message.
        if (file.Declined())
            return false;
        VkMessageBox(QStringLiteral("不能写入文件“%1”！\n").arg(path) + file.Failure() + KeptLine(path),
                     MB_OK | MB_ICONERROR, QString(), this);
        return false;
    }
    wait.Hide();
    VkMessageBox(QStringLiteral("保存完毕！"), MB_OK | MB_ICONINFORMATION, QString(), this);

    JetDb* db = m_pDocument->m_pDatabase;
    if (db && db->IsOpen()) {
        // Builds the form Fill expects, with a blank before and after each index: columns 0, 2 and
        // 5 become " 0 2 5 ".
        QString value = QStringLiteral(" ");
        for (int column : m_pColumns->GetList()->GetChosenColumns())
            value += QString::number(column) + u' ';
        // The wizard's Finish comes from no command that could try again: the columns are
        // remembered here, with 重试 for a file another operator holds.
        try {
            RunRetryingBusyFile(
                [&] {
                    // The transaction is opened inside the retried function, so each attempt
                    // begins afresh. Delete and insert are committed together, which replaces the
                    // old row without leaving two rows for the same key.
                    JetTransaction transaction(*db);
                    db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN=? And CsNa=?").arg(kColumnsCs),
                                {qint64(m_pDocument->m_nFlag), RememberedKey(*m_pDocument)}, dbFailOnError);
                    CSysCsTab row;
                    row.Set(kColumnsCs, m_pDocument->m_nFlag, RememberedKey(*m_pDocument), value);
                    CSysCsTab(db).Insert(row, nullptr, dbFailOnError);
                    transaction.commit();
                },
                this);
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_OK | MB_ICONERROR, QString(), this);
        }
    }
    return true;
}

// ---------------------------------------------------------------- the sheet

CSaveAsTextSheet::CSaveAsTextSheet(CVkDoc* document, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QStringLiteral("保存为文本文档"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    // Later pages keep pointers to the earlier ones, so they are created in this order; addPage
    // then gives the same order to Next and Back.
    m_pPage1 = new CSaveAsTextPage1(document, this);
    m_pPage2 = new CSaveAsTextPage2(document, m_pPage1, this);
    m_pPage3 = new CSaveAsTextPage3(document, m_pPage1, m_pPage2, this);
    addPage(m_pPage1);
    addPage(m_pPage2);
    addPage(m_pPage3);
}

void CSaveAsTextSheet::Run(CVkDoc* document)
{
    CSaveAsTextSheet sheet(document, GetMainWindow());
    sheet.exec();
}
