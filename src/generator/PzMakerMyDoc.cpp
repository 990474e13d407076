/*
 * Compares the ledger balance of accounting subjects with the balance found in a related data
 * file, up to the end of a chosen month. The document restores the last source, category and
 * month, then QueryBeforeLoad shows a dialog in which the user may change them. That dialog opens
 * the source file in the JetDb object lent by the document, which stays open afterwards so that
 * FillRows can query it next to the ledger. FillRows therefore depends on the dialog having ended
 * with OK. The associations come from CPzMaker, which also supplies the SQL for the related side.
 */
#include "generator/PzMakerMyDoc.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkListCommands.h"
#include "ui/VkWaitBox.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char16_t* const kTitle = u"会计账簿与相关账簿余额对照表";

// The first field of the first row, with 0.0 standing in for both an empty result and a Null, so
// callers can calculate without checking.
double OneValue(JetDb& db, const QString& sql, const JetValues& params = {})
{
    JetRecordset rs = db.OpenRecordset(sql, params);
    return rs.isEOF() || rs.isNull(0) ? 0.0 : rs.getDouble(0);
}

// An amount as the comparison shows it: two decimals, no separators, never "-0.00".
QString AmountText(double value)
{
    // A small negative such as -0.004 rounds to negative zero. That compares equal to 0.0, so the
    // conditional replaces it with plain zero and the text is "0.00".
    const double rounded = FormatNumberFixed(value, 2);
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2);
}

// A code and its lower codes ("-" between levels), quoted into the statement.
QString CodeCondition(const QString& column, const QString& code)
{
    // For code 12 this accepts 12 and 12-01 but not 120, because the pattern demands the "-" after
    // the code. The parentheses keep the Or from cancelling the date and type conditions before
    // it. The pattern gets its own escaping so that wildcard characters in a code are matched
    // literally. One arg call fills all places at once, so a "%1" inside a code is not substituted
    // again.
    return QStringLiteral(" And (%1='%2' Or %1 Like '%3-*')").arg(column, JetEscape(code), JetEscape(JetLikeLiteral(code)));
}

} // namespace

// ---------------------------------------------------------------- CPzMaker

QString CPzMaker::GetRelatedBalanceSql(int fn, int rn, const QString& m, const CPzMakerLink& row)
{
    // An empty string means there is no statement for this source or category; FillRows then takes
    // the related balance as 0. Of the sources, just index 0 has statements.
    if (fn != 0)
        return QString();
    enum Condition { WarehouseGoods, Goods, Partner, Account };
    // The position in this table is the category index passed as rn, so entries must stay in the
    // order of that source's categories. The condition tells which columns the association's codes
    // restrict. The iif gives 0 instead of Null when no row matches, and the factor -1 turns the
    // sign for the categories that need it to be comparable with the ledger.
    static const struct {
        const char* statement;
        Condition condition;
    } kStatements[] = {
        {"Select iif(Count(*)>0,Sum(F*My),0) From P3 Where TT<='%s' And TT<>''", WarehouseGoods},
        {"Select iif(Count(*)>0,Sum(F*Mys),0) From P3 Where TT<='%s' And TT<>'' And Yw='1'", Goods},
        {"Select iif(Count(*)>0,-1*Sum(F*My),0) From P3 Where TT<='%s' And TT<>'' And Yw='1'", Goods},
        {"Select iif(Count(*)>0,-1*Sum(F*My),0) From P3 Where TT<='%s' And TT<>'' And Yw='3'", Partner},
        {"Select iif(Count(*)>0,Sum(F*Tax),0) From P3 Where TT<='%s' And TT<>'' And Yw='0'", Goods},
        {"Select iif(Count(*)>0,Sum(F*Tax),0) From P3 Where TT<='%s' And TT<>'' And Yw='1'", Goods},
        {"Select iif(Count(*)>0,Sum(F*My),0) From MoneySheet Where JTT<='%s' And JTT<>'' And Yw='0'", Partner},
        {"Select iif(Count(*)>0,Sum(F*My),0) From MoneySheet Where JTT<='%s' And JTT<>'' And Yw='1'", Partner},
        {"Select iif(Count(*)>0,-1*Sum(F*My),0) From MoneySheet Where TT<='%s' And TT<>''", Account},
        {"Select iif(Count(*)>0,-1*Sum(F*Mys),0) From P3 Where TT<='%s' And TT<>'' And Yw='2'", Partner},
        {"Select iif(Count(*)>0,-1*Sum(F*(Mys-My)),0) From P3 Where TT<='%s' And TT<>'' And Yw='2'", Partner},
    };
    if (rn < 0 || rn >= int(std::size(kStatements)))
        return QString();
    // The month is compared as text, so it must arrive with two digits, as FillRows passes it. The
    // statements exclude blank months separately because an empty string sorts before "01" and
    // would otherwise be counted.
    QString sql = QString::fromLatin1(kStatements[rn].statement).replace(QStringLiteral("%s"), JetEscape(m));
    // Value 0 of an association is the subject; the external codes start at 1. An empty code adds
    // no condition, so the sum then covers all codes, which FillRows shows as "全部".
    const QString code1 = row.value(1);
    const QString code2 = row.value(2);
    switch (kStatements[rn].condition) {
    case WarehouseGoods:
        // The two codes narrow independently: either may be empty while the other still applies.
        // The first must match exactly, the second also takes in its lower codes.
        if (!code1.isEmpty())
            sql += QStringLiteral(" And CNO='%1'").arg(JetEscape(code1));
        if (!code2.isEmpty())
            sql += CodeCondition(QStringLiteral("KNO"), code2);
        break;
    case Goods:
        if (!code1.isEmpty())
            sql += CodeCondition(QStringLiteral("KNO"), code1);
        break;
    case Partner:
        if (!code1.isEmpty())
            sql += CodeCondition(QStringLiteral("FNO"), code1);
        break;
    case Account:
        if (!code1.isEmpty())
            sql += QStringLiteral(" And KNO='%1'").arg(JetEscape(code1));
        break;
    }
    return sql;
}

// ---------------------------------------------------------------- CPzMakerMyDoc

CPzMakerMyDoc::CPzMakerMyDoc() : m_pSource(std::make_unique<JetDb>()) {}

CPzMakerMyDoc::~CPzMakerMyDoc()
{
    if (m_pSource->IsOpen())
        m_pSource->Close();
}

// Returns a reference, so assigning to the result stores the choices. They live in the document
// template when there is one, otherwise in this document.
QStringList& CPzMakerMyDoc::Conditions()
{
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownConditions;
}

void CPzMakerMyDoc::OnInitDocument()
{
    if (m_pDatabase && m_pDatabase->IsOpen())
        m_maker.Load(*m_pDatabase);
    QStringList& stored = Conditions();
    // The three texts are source index, category index and month, in that order. A list of another
    // length counts as not yet set and becomes the first source, its first category and the
    // current month.
    if (stored.size() != 3)
        stored = {QStringLiteral("0"), QStringLiteral("0"), QString::number(QDate::currentDate().month())};
    m_nSource = ScanDecimalInt(stored[0]);
    m_nCategory = ScanDecimalInt(stored[1]);
    m_nMonth = ScanDecimalInt(stored[2]);
}

void CPzMakerMyDoc::GetDefaultTitle(CFormTemplate& form)
{
    form.sFna = QString::fromUtf16(kTitle);
    form.nOpen = 0;
    form.nTopNum = 3;
}

void CPzMakerMyDoc::GetDefaultColumns(CFormTemplate& form)
{
    // The difference column carries an extra 100 in its type. BindColumn takes it off again with %
    // 100, which works as long as the PZMY_ values stay below 100.
    static const CFormColumnDefault columns[] = {
        {PZMY_SUBJECT, 1012, 0, 0, u"会计科\\目代码/STRING DIGIT/LEFT"},
        {PZMY_NAME, 2630, 0, 0, u"会计科\\目名称/STRING DIGIT/LEFT"},
        {PZMY_ITEM, 1212, 0, 0, u"会计科目\\的关联项/STRING DIGIT/LEFT"},
        {PZMY_LEDGER, 1414, 2, 2, u"会计账\\簿余额/NUMBER/RIGHT"},
        {PZMY_RELATED, 1414, 2, 2, u"关联账\\簿余额/NUMBER/RIGHT"},
        {100 + PZMY_DIFFERENCE, 1414, 2, 2, u"差  额/NUMBER/RIGHT"},
    };
    SetDefaultFormulas(form, columns);
    CVkDoc::GetDefaultColumns(form);
}

int CPzMakerMyDoc::BindColumn(CFormTemplate& form, int column)
{
    return form.m_formulas[column].nType % 100 == PZMY_DIFFERENCE ? 2 : 1;
}

void CPzMakerMyDoc::GetDefaultNotes(CFormTemplate& form)
{
    // The name "时间" is also the key by which CPzMakerMyView::FillNoteWords recognises the note and
    // replaces its text, so the two must be changed together.
    static const struct {
        int tail, row, position;
        const char16_t* name;
        const char16_t* text;
    } notes[] = {
        {0, 0, 40, u"时间", u"系统生成"},     {1, 0, 0, u"主体名", u"系统生成"},
        {1, 0, 50, u"主管前导", u"主管："},   {1, 0, 57, u"主管名", u"系统生成"},
        {1, 0, 80, u"操作前导", u"操作："},   {1, 0, 87, u"操作员", u"系统生成"},
    };
    for (const auto& n : notes) {
        CFormHeadNote note;
        note.Set(n.tail, n.row, n.position, 1, 0, QString::fromUtf16(n.name), QString::fromUtf16(n.text));
        form.m_headNotes.append(note);
    }
}

// Cancelling returns false before anything is stored, so the remembered source, category and month
// stay as they were. After OK they go both to the members used by FillRows and to the stored
// conditions that pre-select the next dialog.
bool CPzMakerMyDoc::QueryBeforeLoad(bool)
{
    const QStringList stored = Conditions();
    CPzMakerMyDlg dialog(m_maker, ScanDecimalInt(stored.value(2)), GetMainWindow());
    dialog.m_nSource = ScanDecimalInt(stored.value(0));
    dialog.m_nCategory = ScanDecimalInt(stored.value(1));
    // The dialog gets a plain pointer and the document keeps ownership. The file opened there
    // remains open after the dialog is gone, which FillRows needs.
    dialog.m_pSource = m_pSource.get();
    if (dialog.DoModal() != IDOK)
        return false;
    m_nSource = dialog.m_nSource;
    m_nCategory = dialog.m_nCategory;
    m_nMonth = dialog.m_nMonth;
    Conditions() = {QString::number(m_nSource), QString::number(m_nCategory), QString::number(m_nMonth)};
    return true;
}

void CPzMakerMyDoc::OnOpenFrame()
{
    FillRows();
}

void CPzMakerMyDoc::FillRows()
{
    CVkWaitBox wait;
    // Old rows go first, so every early return below leaves an empty table or one without amounts,
    // not stale figures.
    m_rows.clear();
    m_rowStates.clear();
    if (!m_pDatabase || !m_pDatabase->IsOpen() || m_nSource < 0 || m_nSource >= m_maker.m_sources.size())
        return;
    const QList<CPzMakerCategory>& categories = m_maker.m_sources[m_nSource].categories;
    if (m_nCategory < 0 || m_nCategory >= categories.size())
        return;
    const int n = int(categories[m_nCategory].captions.size());
    QList<CPzMakerLink> links;
    m_maker.LoadLinks(m_nSource, m_nCategory, links);

    const int subjectColumn = GetDataColumnIndex(PZMY_SUBJECT);
    const int nameColumn = GetDataColumnIndex(PZMY_NAME);
    const int itemColumn = GetDataColumnIndex(PZMY_ITEM);
    const int ledgerColumn = GetDataColumnIndex(PZMY_LEDGER);
    const int relatedColumn = GetDataColumnIndex(PZMY_RELATED);
    const int differenceColumn = GetDataColumnIndex(PZMY_DIFFERENCE);
    if (subjectColumn < 0)
        return;

    // Adds exactly one row per association. The amounts loop below pairs m_rows[r] with links[r],
    // so no association may be skipped or reordered here.
    for (const CPzMakerLink& link : std::as_const(links)) {
        QStringList row;
        QString state;
        MakeEmptyRow(row, state);
        row[subjectColumn] = link.value(0);
        if (nameColumn >= 0) {
            CZwSubt subject(1);
            subject.Code() = link.value(0);
            // A subject missing from the ledger keeps its row, with the name left as MakeEmptyRow
            // made it.
            if (subject.Find(*m_pDatabase, VK_FIND_SELF, false) > 0)
                row[nameColumn] = subject.Text(CZwSubt::NA);
        }
        if (itemColumn >= 0) {
            QStringList items;
            // With two captions and the codes "01" and an empty one, the cell reads "01_全部".
            for (int i = 1; i <= n; ++i)
                items << (link.value(i).isEmpty() ? QStringLiteral("全部") : link.value(i));
            row[itemColumn] = items.join(u'_');
        }
        m_rows.append(row);
        m_rowStates.append(state);
    }
    if (ledgerColumn < 0 || relatedColumn < 0)
        return;

    // Months are compared as text: March must be "03", since "10" sorts before "3" and October
    // would be included.
    const QString month = QString::number(m_nMonth).rightJustified(2, u'0');
    const bool sourceOpen = m_pSource->IsOpen();
    for (int r = 0; r < m_rows.size(); ++r) {
        const CPzMakerLink& link = links[r];
        const double ledger = OneValue(*m_pDatabase,
                                       QStringLiteral("Select iif(Count(*)>0,Sum(F*My),0) From P0 Where Mk='4' And TT<=? "
                                                      "And KNo=?"),
                                       {month, link.value(0)});
        m_rows[r][ledgerColumn] = AmountText(ledger);
        // Dialog 946 lets the document open only with the source file open.
        if (!sourceOpen)
            continue;
        // The category index doubles as the index of the statement.
        const QString sql = CPzMaker::GetRelatedBalanceSql(m_nSource, m_nCategory, month, link);
        const double related = sql.isEmpty() ? 0.0 : OneValue(*m_pSource, sql);
        m_rows[r][relatedColumn] = AmountText(related);
        // Both sides are rounded before subtracting, so the difference agrees with the two amounts
        // shown in the row.
        if (differenceColumn >= 0)
            m_rows[r][differenceColumn] = AmountText(FormatNumberFixed(ledger, 2) - FormatNumberFixed(related, 2));
    }

    // Rows of one subject: the subject, its name, its balance and the difference on the first.
    double sum = 0.0;
    // Needs rows of one subject to be adjacent. Take a ledger balance of 100 and related balances
    // 30, 50 and 15, giving differences 70, 50 and 85. At r = 2 the sum becomes 15; at r = 1 it
    // becomes 65, and the first row gets 70 - 65 = 5, which is 100 - 95. Running upwards matters:
    // a row is compared with the one above before its subject is cleared, whereas downwards the
    // third row would meet an emptied cell and start a new group.
    for (int r = int(m_rows.size()) - 1; r >= 1; --r) {
        QStringList& row = m_rows[r];
        QStringList& above = m_rows[r - 1];
        if (row[subjectColumn] != above[subjectColumn]) {
            // The row above belongs to another subject, so the related amounts gathered so far
            // must not be deducted from it.
            sum = 0.0;
            continue;
        }
        row[subjectColumn].clear();
        if (nameColumn >= 0)
            row[nameColumn].clear();
        row[ledgerColumn].clear();
        sum = FormatNumberFixed(sum + StrToDouble(row[relatedColumn]), 2);
        if (differenceColumn >= 0) {
            // On a middle row this value is temporary; the next step clears it, and the one on the
            // subject's first row remains.
            above[differenceColumn] = AmountText(StrToDouble(above[differenceColumn]) - sum);
            row[differenceColumn].clear();
        }
    }
}

// ---------------------------------------------------------------- CPzMakerMyView

CPzMakerMyView::CPzMakerMyView(CVkDoc* document, QWidget* parent) : CForthView(document, parent) {}

void CPzMakerMyView::FillNoteWords(CFormHeadNote& note)
{
    auto* doc = dynamic_cast<CPzMakerMyDoc*>(GetDocument());
    // For year 2024 and month 3 the note reads "2024年 3月末". The other notes, and views on another
    // kind of document, use the base class.
    if (doc && note.sNote == u"时间")
        note.sWords = QStringLiteral("%1年 %2月末").arg(OpenYearText(doc->m_pDatabase).toInt()).arg(doc->m_nMonth);
    else
        CForthView::FillNoteWords(note);
}

// ---------------------------------------------------------------- CPzMakerMyList

// The open command keeps its standard text.
CPzMakerMyList::CPzMakerMyList(CPzMakerMyDlg* dialog, QWidget* parent)
    : CPzMakerOpenList(QString(), parent), m_pDialog(dialog)
{
}

bool CPzMakerMyList::IsCommandAllowed(int command)
{
    // Opening is blocked while the source file is closed, the same condition ValidateInput checks
    // for OK. Other commands are not restricted here.
    return command != VkCmd::Open || m_pDialog->IsSourceOpen();
}

QString CPzMakerMyList::GetDatabasePath()
{
    JetDb* ledger = m_pDialog->Maker().m_pDatabase;
    return ledger ? ledger->GetName() : QString();
}

void CPzMakerMyList::OnOpen()
{
    // Opening a category is the same as pressing OK, so both go through one path and its checks.
    m_pDialog->SendCommand(IDOK);
}

// ---------------------------------------------------------------- CPzMakerMyDlg

CPzMakerMyDlg::CPzMakerMyDlg(CPzMaker& maker, int month, QWidget* parent)
    : CVkDlg(946, parent), m_nMonth(month), m_maker(maker)
{
    setWindowTitle(QStringLiteral("设置凭证生成器的数据关联"));
    m_bEnterMovesFocus = false;
    m_pSources = new QComboBox(this);
    SetControlId(m_pSources, 1006);
    m_pList = new CPzMakerMyList(this, this);
    SetControlId(m_pList, 1007);
    m_pMonths = new QComboBox(this);
    SetControlId(m_pMonths, 1011);

    auto* sourceRow = new QHBoxLayout;
    auto* sourceLabel = new QLabel(QStringLiteral("&Z.账套："), this);
    sourceLabel->setBuddy(m_pSources);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_pSources, 1);
    auto* monthRow = new QHBoxLayout;
    auto* monthLabel = new QLabel(QStringLiteral("&T.截止"), this);
    monthLabel->setBuddy(m_pMonths);
    monthRow->addWidget(monthLabel);
    monthRow->addWidget(m_pMonths);
    monthRow->addWidget(new QLabel(QStringLiteral("月底"), this));
    monthRow->addStretch();
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&O.打开"));
    ok->setDefault(true);
    monthRow->addWidget(ok);
    monthRow->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(m_pList, 1);
    layout->addLayout(monthRow);
    resize(420, 360);
}

bool CPzMakerMyDlg::IsSourceOpen() const
{
    // The pointer is set by the caller after construction, so it may still be null here.
    return m_pSource && m_pSource->IsOpen();
}

bool CPzMakerMyDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    for (const CPzMakerSource& source : std::as_const(m_maker.m_sources))
        m_pSources->addItem(source.name + QStringLiteral("  ") + source.pattern);
    // A remembered index that no longer fits the list of sources gives no selection instead of a
    // wrong one.
    m_pSources->setCurrentIndex(m_nSource >= 0 && m_nSource < m_pSources->count() ? m_nSource : -1);
    for (int month = 1; month <= 12; ++month)
        m_pMonths->addItem(QString::number(month));
    // Combo positions run from 0 to 11 for months 1 to 12; ValidateInput adds the 1 back.
    m_pMonths->setCurrentIndex(m_nMonth >= 1 && m_nMonth <= 12 ? m_nMonth - 1 : -1);
    m_pList->SetSingleSelection(true);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->Initialize();
    m_pList->InsertColumns({QStringLiteral("数据关联类别")}, {300});
    connect(m_pSources, &QComboBox::activated, this, [this](int index) { OnSourceChanged(index); });
    // The activated signal is sent for a user's choice, not for setCurrentIndex, so the initial
    // source has to be loaded by this direct call.
    OnSourceChanged(m_pSources->currentIndex());
    // Must follow OnSourceChanged, which fills the list and selects its first row; this then moves
    // the selection to the remembered category if it exists.
    if (m_nCategory >= 0 && m_nCategory < m_pList->GetItemCount())
        m_pList->SelectOnly(m_nCategory);
    return true;
}

void CPzMakerMyDlg::OnSourceChanged(int index)
{
    // Choosing the source already shown neither reopens its file nor loses the selected category.
    if (index == m_nShown)
        return;
    m_nShown = index;
    // One database object serves all sources, so the previous file is closed before the next is
    // opened in it.
    if (m_pSource && m_pSource->IsOpen())
        m_pSource->Close();
    m_pList->DeleteAllItems();
    if (index < 0 || index >= m_maker.m_sources.size())
        return;
    // The combo's change is no command that could be tried again: a source file another
    // operator holds is offered again here (重试); 取消 leaves it closed.
    if (m_pSource)
        RunRetryingBusyFile([&] { m_maker.OpenSourceFile(index, m_pSource); }, this);
    // Categories are listed even if the file could not be opened, because they come from CPzMaker;
    // opening one is then refused. Rows keep the order of the categories, so a row number can
    // serve as category index.
    for (const CPzMakerCategory& category : std::as_const(m_maker.m_sources[index].categories))
        m_pList->AddRow({category.name}, 0);
    if (m_pList->GetItemCount() > 0)
        m_pList->SelectOnly(0);
}

bool CPzMakerMyDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    const int source = m_pSources->currentIndex();
    const int category = selected.isEmpty() ? -1 : selected.first();
    const int month = m_pMonths->currentIndex();
    // Without a source, category or month the dialog stays as it is, with no message.
    if (source < 0 || category < 0 || month < 0)
        return false;
    // Every related balance is read from the source file.
    if (!IsSourceOpen()) {
        VkMessageBox(QStringLiteral("打开关联数据文件失败！"), MB_ICONERROR, QString(), this);
        return false;
    }
    // The results are written after all checks have passed, so a refused OK leaves the previous
    // choices in place.
    m_nSource = source;
    m_nCategory = category;
    m_nMonth = month + 1;
    return true;
}

// ---------------------------------------------------------------- registration

void RegisterGeneratorClasses()
{
    // The names are plain strings, not tied to the class names by the compiler, so renaming a
    // class does not change the name it is registered under.
    RegisterDocClass<CPzMakerMyDoc>(QStringLiteral("CPzMakerMyDoc"));
    RegisterViewClass(QStringLiteral("CPzMakerMyView"),
                      [](CVkDoc* doc, QWidget* parent) -> QWidget* { return new CPzMakerMyView(doc, parent); });
}
