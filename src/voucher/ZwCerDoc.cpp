/*
 * Keeps one voucher as an editable header and a grid of text rows, and carries it between the
 * database, the head notes and the cells. Opening goes through QueryBeforeLoad or OpenWithParams,
 * which leave a header in m_current, and OnOpenFrame then fills the rows; a new voucher goes
 * through OnNewFrame. m_current is the header being worked on and m_loaded the stored one, whose
 * empty CER marks a voucher not saved yet. Two layouts share the code: SetLayout rebuilds the grid
 * and drops the rows, so its callers fill them again. A list of live documents serves the serials
 * of new vouchers and the news of a closed month.
 */
#include "voucher/ZwCerDoc.h"

#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/VkProgressDlg.h"
#include "ui/VkWaitBox.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwAutCerRunDlg.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerAllDoc.h"
#include "voucher/ZwCerDirDlg.h"
#include "voucher/ZwCerView.h"

#include <QDate>
#include <QListWidget>
#include <QSet>
#include <cmath>
#include <memory>

namespace {

VoucherDirectoryRunner g_directoryRunner = &RunVoucherDirectory;
CPzMakerHooks* g_generator = nullptr;

// Null when no application services are installed, so callers fall back to today's year or an
// empty operator name.
CVkYearFile* YearFile()
{
    CVkAppServices* services = GetAppServices();
    return services ? services->GetYearFilePtr() : nullptr;
}

// Numbers in cells: fixed decimals, no group separators.
QString FixedText(double value, int decimals) { return QString::number(FormatNumberFixed(value, decimals), 'f', decimals); }

// A stored figure as its cell shows it: fixed decimals, zero an empty cell as where it was typed.
QString ShownFixed(double value, int decimals)
{
    // The test is on the rounded figure, not the raw one, so a remainder too small for the cell's
    // decimals also gives an empty cell instead of "0.00".
    return FormatNumberFixed(value, decimals) == 0.0 ? QString() : FixedText(value, decimals);
}

} // namespace

void SetVoucherGenerator(CPzMakerHooks* generator) { g_generator = generator; }
CPzMakerHooks* GetVoucherGenerator() { return g_generator; }
void SetVoucherDirectoryRunner(VoucherDirectoryRunner runner) { g_directoryRunner = runner; }

void RegisterVoucherClasses()
{
    RegisterDocClass<CVkzwpzDoc>(QStringLiteral("CVkzwpzDoc"));
    RegisterVoucherView();
    RegisterVoucherSummaryClasses();
}

QString VoucherOperatorText(const QString& code, JetDb& db)
{
    // An empty code is answered without touching the database.
    CVkOpr opr;
    if (code.isEmpty() || !LoadOperator(code, opr, db))
        return QString();
    return opr.m_strName + u'(' + code + u')';
}

namespace {

// The voucher documents alive, for the new ones' serials.
QList<CVkzwpzDoc*>& LiveVouchers()
{
    // A function-local static is built on first use, so the list exists before the first
    // constructor adds to it.
    static QList<CVkzwpzDoc*> vouchers;
    return vouchers;
}

} // namespace

CVkzwpzDoc::CVkzwpzDoc()
{
    LiveVouchers() << this;
}

CVkzwpzDoc::~CVkzwpzDoc()
{
    // Must happen before the object is gone: OnNewFrame and FollowClosedMonths dereference every
    // pointer in the list.
    LiveVouchers().removeOne(this);
}

QString CVkzwpzDoc::GetTitleDetail() const
{
    // Judged by the stored header, so a number typed into an unsaved voucher does not reach the
    // title. With TT "01" and CER "记001" the saved form reads "1月 记001"; toInt drops the leading
    // zero.
    if (m_loaded.CER.isEmpty())
        return m_nNewSerial > 1 ? QStringLiteral("(新%1)").arg(m_nNewSerial) : QStringLiteral("(新)");
    return QStringLiteral("%1月 %2").arg(m_loaded.TT.toInt()).arg(m_loaded.CER);
}

QStringList& CVkzwpzDoc::Params()
{
    // The template's list is shared by the documents made from it, which is how a condition
    // outlives one window; a document without a template uses its own list.
    return GetDocTemplate() ? GetDocTemplate()->m_conditions : m_ownParams;
}

void CVkzwpzDoc::Output(const QString& line)
{
    // The line is kept in m_outLines first, so OutputLines() has it even when there is no main
    // frame or info box to show it.
    m_outLines << line;
    if (auto* app = dynamic_cast<CVkApp*>(GetAppServices()))
        if (CVkMainFrm* frame = app->GetMainFrame(); frame && frame->GetInfoBox())
            frame->GetInfoBox()->AddNote(line);
}

void CVkzwpzDoc::ClearOutput()
{
    m_outLines.clear();
    if (auto* app = dynamic_cast<CVkApp*>(GetAppServices()))
        if (CVkMainFrm* frame = app->GetMainFrame(); frame && frame->GetInfoBox() && frame->GetInfoBox()->GetList())
            frame->GetInfoBox()->GetList()->clear();
}

// The result is false in every case, so a check can end with "return Refuse(...)". The text goes
// to the output box before the modal message.
bool CVkzwpzDoc::Refuse(const QString& message, bool suffix)
{
    const QString text = suffix ? message + QStringLiteral("\n\n不能存盘！") : message;
    Output(text);
    Output(QStringLiteral("存盘失败！"));
    VkMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// ---------------------------------------------------------------- hooks

void CVkzwpzDoc::OnInitDocument()
{
    m_entry.nForm = 0;
    m_bBrowse = 0;
    m_strGeneratorMark.clear();
    // Reserves the hidden cells behind the data cells; they are addressed as m_nDataCols + VH_...,
    // so this must agree with the enum.
    m_nExtraCells = VH_COUNT;
    QStringList& params = Params();
    // A list that already has 14 entries is kept, so the conditions last used survive; any other
    // size is replaced whole by the defaults.
    if (params.size() != 14) {
        const QDate today = QDate::currentDate();
        CVkYearFile* year = YearFile();
        const int y = year ? year->m_nYear : today.year();
        params = QStringList(14, QString());
        params[0] = TwoDigits(today.month());
        params[1] = QStringLiteral("0001");
        // The date is packed as eight digits from the year file's year and today's month and day:
        // year 2024 on 5 March gives 2024 * 10000 + 300 + 5 = 20240305.
        params[2] = QString::number(y * 10000 + today.month() * 100 + today.day());
        params[3] = params[4] = params[9] = params[10] = QStringLiteral("0");
        params[12] = params[13] = QStringLiteral("1");
    }
}

void CVkzwpzDoc::GetDefaultTitle(CFormTemplate& form)
{
    form.sFna = QStringLiteral("记账凭证");
    form.nOpen = 0;
    form.nTopNum = 1;
}

void CVkzwpzDoc::GetDefaultColumns(CFormTemplate& form)
{
    static const CFormColumnDefault columns[] = {
        {VC_SUMMARY, 3040, 0, 0, u"摘      要/MDBSTRING/LEFT"},
        {VC_SUBJECT, 3025, 0, 0, u"会计科目/CLASSNOSTRING/LEFT"},
        {VC_SUBJECT_NAME, 3050, 0, 0, u"科目名称/MDBSTRING/LEFT"},
        {VC_QUANTITY, 1014, 0, 4, u"外币或数量/NUMBER/RIGHT"},
        {VC_PRICE, 1014, 2, 4, u"汇率或单价/NUMBER/RIGHT"},
        {VC_DEBIT, 1214, 2, 2, u"借方金额/NUMBER/RIGHT"},
        {VC_CREDIT, 1214, 2, 2, u"贷方金额/NUMBER/RIGHT"},
    };
    // A column that BindColumn answers with non-zero has 100 added to its code. In the narrow
    // layout VC_QUANTITY stays 10, in the wide one it becomes 110; VC_SUBJECT_NAME becomes 103 in
    // both.
    SetDefaultFormulas(form, columns, [&](int code) { return BindColumn(form, code) != 0 ? 100 + code : code; });
    FixStoredColumns(form);
}

int CVkzwpzDoc::BindColumn(CFormTemplate&, int column)
{
    // The remainder lets a code be asked with or without the added 100: 110 and 10 both mean
    // VC_QUANTITY. The answer for quantity and price depends on the form number, so m_entry.nForm
    // must be set before the columns are built.
    switch (column % 100) {
    case VC_SUMMARY:
    case VC_SUBJECT:
    case VC_DEBIT:
    case VC_CREDIT: return 1;
    case VC_QUANTITY:
    case VC_PRICE: return m_entry.nForm == 1 ? 1 : 0;
    default: return 2;
    }
}

void CVkzwpzDoc::GetDefaultNotes(CFormTemplate& form)
{
    // OnNoteField finds its fields by these note names, so renaming 凭证号, 附件数, 制证年, 制证月 or 制证日 here
    // without changing it there would cut the field off from the header.
    static const struct {
        const char16_t* note;
        const char16_t* words;
        int tail, row, percent, use, system;
    } notes[] = {
        {u"制证年", u"用户录入", 0, 0, 439, 1, 1},   {u"制证年后缀", u"年", 0, 0, 44, 1, 0},
        {u"制证月", u"用户录入", 0, 0, 247, 1, 1},   {u"制证月后缀", u"月", 0, 0, 50, 1, 0},
        {u"制证日", u"用户录入", 0, 0, 253, 1, 1},   {u"制证日后缀", u"日", 0, 0, 56, 1, 0},
        {u"凭证号前导", u"第", 0, 0, 59, 1, 0},      {u"凭证号", u"用户录入", 0, 0, 462, 1, 1},
        {u"凭证号后缀", u"号", 0, 0, 68, 1, 0},      {u"附件数前导", u"附件：", 0, 0, 85, 1, 0},
        {u"附件数", u"用户录入", 0, 0, 491, 1, 1},   {u"附件数后缀", u"张", 0, 0, 97, 1, 0},
        {u"主管前导", u"会计主管：", 1, 0, 0, 1, 0}, {u"主管名", u"系统生成", 1, 0, 10, 1, 0},
        {u"记账员前导", u"记账：", 1, 0, 20, 1, 0},  {u"记账员", u"", 1, 0, 28, 1, 0},
        {u"出纳员前导", u"出纳：", 1, 0, 40, 1, 0},  {u"出纳员", u"", 1, 0, 48, 1, 0},
        {u"复核员前导", u"复核：", 1, 0, 60, 1, 0},  {u"复核员", u"", 1, 0, 68, 1, 0},
        {u"制证员前导", u"制证：", 1, 0, 80, 1, 0},  {u"制证员", u"", 1, 0, 88, 1, 0},
        {u"主体名", u"系统生成", 0, 0, 0, 0, 0},
    };
    form.m_headNotes.clear();
    for (const auto& n : notes) {
        CFormHeadNote note;
        note.Set(n.tail, n.row, n.percent, n.use, n.system, QString::fromUtf16(n.note), QString::fromUtf16(n.words));
        form.m_headNotes.append(note);
    }
}

bool CVkzwpzDoc::IsReadOnly()
{
    if (!HasFunctionRight(1, QStringLiteral("16")) || m_bBrowse)
        return true;
    // A filled OPN means the voucher is reviewed and posted; otherwise only the operator in OPP
    // may change it.
    return !m_current.OPN.isEmpty() || m_current.OPP != CurrentOperatorNo();
}

QString CVkzwpzDoc::ReadOnlyReason()
{
    // The tests repeat those of IsReadOnly in the same order; a condition added to one belongs in
    // the other, or a locked voucher would have no reason to show.
    if (!HasFunctionRight(1, QStringLiteral("16")))
        return QStringLiteral("您无记账凭证制作权！");
    if (m_bBrowse)
        return QStringLiteral("逐张浏览的凭证不能修改！");
    if (!m_current.OPN.isEmpty())
        return QStringLiteral("此凭证已被复核登账，不能修改！\n若要修改，请先取消复核。");
    if (m_current.OPP != CurrentOperatorNo())
        return QStringLiteral("此凭证由") + (m_strPreparer.isEmpty() ? m_current.OPP : m_strPreparer)
               + QStringLiteral("制作，只有制作员本人才能修改！");
    return QString();
}

bool CVkzwpzDoc::OpenWithParams(QStringList params)
{
    m_nPosition = -1;
    m_strChosen.clear();
    if (params.size() != 1 || !m_pDatabase)
        return false;
    // The single parameter is a voucher key: two characters of month, one that is skipped, then
    // the number from position 3 on.
    return CZwCerDir::Load(params[0].left(2), params[0].mid(3), m_current, *m_pDatabase);
}

bool CVkzwpzDoc::QueryBeforeLoad(bool bOpen)
{
    m_nPosition = -1;
    m_strChosen.clear();
    // A new voucher needs the making right only; the header is filled later, in OnNewFrame.
    if (!bOpen) {
        if (!HasFunctionRight(1, QStringLiteral("16"))) {
            VkMessageBox(QStringLiteral("您无记账凭证制作权！"), MB_OK | MB_ICONERROR);
            return false;
        }
        return true;
    }
    bool browse = false;
    if (!g_directoryRunner || !g_directoryRunner(this, 0, browse))
        return false;
    // The runner leaves its choice in condition 8 as keys of seven characters run together without
    // separators, so 21 characters are three vouchers.
    m_strChosen = Params().value(8);
    const int count = int(m_strChosen.size() / 7);
    if (count < 1)
        return false;
    // Paging keeps all chosen vouchers in this one window and starts at the last; m_nPosition >= 0
    // then also switches off the progress box and the opening of further windows below.
    if (browse) {
        m_bBrowse = 1;
        m_nPosition = count - 1;
    }
    CVkWaitBox wait;
    std::unique_ptr<CVkProgressDlg> progress;
    if (count > 3 && m_nPosition < 0) {
        progress = std::make_unique<CVkProgressDlg>();
        // One step fewer than the vouchers chosen, since the last is read into this document after
        // the loop.
        progress->Create(count - 1);
        progress->Show();
    }
    // Once the operator gave up on a file another operator holds, the vouchers left would only
    // wait for it again: the command ends there, one wait for all it chose.
    const FailureReasonScope opening{QString()};
    // Each voucher but the last gets a document of its own through the template. With three
    // chosen, entries 0 and 1 open here and entry 2 is loaded below.
    if (m_nPosition < 0 && GetDocTemplate()) {
        for (int i = 0; i < count - 1 && !opening.gaveUpOnBusyFile(); ++i) {
            GetDocTemplate()->OpenEntryWithParams(m_entry, {m_strChosen.mid(i * 7, 7)}, true);
            if (progress)
                progress->StepIt();
        }
    }
    if (progress)
        progress->Hide();
    if (opening.gaveUpOnBusyFile())
        return false;
    const QString last = m_strChosen.mid((count - 1) * 7, 7);
    // Read under the busy message's own 重试: the opening's would show the directory again.
    bool loaded = false;
    // The retry wrapper tells whether the read was carried through, `loaded` whether the voucher
    // was found; both are needed for the window to open.
    if (!m_pDatabase
        || !RunRetryingBusyFile([&] { loaded = CZwCerDir::Load(last.left(2), last.mid(3), m_current, *m_pDatabase); }))
        return false;
    return loaded;
}

void CVkzwpzDoc::OnNewFrame()
{
    AppendEmptyRow();
    // The header must be filled before the lines below, which copy the drawn month and number from
    // it and write it into the head notes.
    m_current.InitNew(*m_pDatabase, Params().value(11));
    m_strDrawnTT = m_current.TT;
    m_strDrawnCER = m_current.CER;
    m_strGivenCER.clear();
    int direction = 1;
    ForEachNoteField(&direction);
    CVkYearFile* year = YearFile();
    m_strPreparer = (year ? year->GetOperatorName() : QString()) + u'(' + m_current.OPP + u')';
    m_strReviewer.clear();
    // The lowest serial no other unsaved voucher holds.
    QSet<int> taken;
    // Gaps are used again: with serials 1 and 3 held by unsaved vouchers the new one gets 2.
    // Saving a voucher frees its serial, because m_loaded.CER is then no longer empty.
    for (const CVkzwpzDoc* other : std::as_const(LiveVouchers()))
        if (other != this && other->m_loaded.CER.isEmpty())
            taken.insert(other->m_nNewSerial);
    m_nNewSerial = 1;
    while (taken.contains(m_nNewSerial))
        ++m_nNewSerial;
    SetTitle();
}

void CVkzwpzDoc::FollowClosedMonths(JetDb& db)
{
    const QString closed = ClosedMonthCode(db);
    for (CVkzwpzDoc* doc : std::as_const(LiveVouchers())) {
        // Documents on another database are passed over, as the month was closed in `db` alone.
        if (doc->m_pDatabase != &db)
            continue;
        doc->m_strClosedMonth = closed;
        // A stored voucher takes over the new closed month but keeps its date and number.
        if (doc->m_bOpen)
            continue;
        // The date as the face shows it, typed or proposed.
        int direction = 0;
        doc->ForEachNoteField(&direction);
        doc->ValidateVoucherDate();
        // Months are compared as two-digit text, so "02" > "01" holds and "00", no month closed,
        // lies below them all.
        if (doc->m_current.TT.isEmpty() || doc->m_current.TT > closed)
            continue;
        CZwCerDir proposal;
        proposal.InitNew(db, doc->m_current.T);
        // When even the proposal falls in a closed month there is nowhere to move to, and the
        // voucher keeps its date.
        if (proposal.TT <= closed)
            continue;
        doc->m_current.T = proposal.T;
        doc->m_current.TT = proposal.TT;
        // The number is worked out from the new TT, so this follows the assignment; the head notes
        // are written after it to show date and number together.
        doc->FollowMonthWithNumber();
        direction = 1;
        doc->ForEachNoteField(&direction);
        for (QWidget* view : doc->GetViews())
            if (auto* grid = dynamic_cast<CVkFormView*>(view)) {
                // Only head fields have changed, so a current cell in the kText area is left as it
                // is.
                if (grid->GetCurrentArea() != kText)
                    grid->ReloadCurrentCell();
                grid->viewport()->update();
            }
    }
}

void CVkzwpzDoc::ReloadFromHeader(const CZwCerDir& header)
{
    m_current = header;
    // Making both headers equal marks the voucher as stored and unchanged in its head. The title
    // is built from m_loaded, so SetTitle comes last.
    m_loaded = header;
    m_strGivenCER.clear();
    m_strPreparer = VoucherOperatorText(m_current.OPP, *m_pDatabase);
    m_strReviewer = VoucherOperatorText(m_current.OPN, *m_pDatabase);
    SetTitle();
}

void CVkzwpzDoc::OnOpenFrame()
{
    ReloadFromHeader(m_current);
    // The rows are read first because they decide the layout. If the wide one is needed, SetLayout
    // clears them and they are read again, now with quantity and price columns to go into.
    FillRowsFromEntries();
    if (NeedsWideLayout() && m_entry.nForm != 1) {
        SetLayout(1);
        FillRowsFromEntries();
    }
}

// All rows are lost here: their cells are placed by column index, which differs between the
// layouts. Collect the lines first or reload them afterwards.
void CVkzwpzDoc::SetLayout(int form)
{
    m_entry.nForm = form;
    m_template.nForm = form;
    m_rows.clear();
    m_rowStates.clear();
    // The form numbers are set before this call, since they settle which columns the grid gets.
    BuildGrid();
    int direction = 1;
    ForEachNoteField(&direction);
}

QString CVkzwpzDoc::RowCell(int row, int code) const
{
    const int column = GetDataColumnIndex(code);
    if (column < 0 || row < 0 || row >= m_rows.size())
        return QString();
    return m_rows[row].value(column);
}

void CVkzwpzDoc::SetRowCell(int row, int code, const QString& text)
{
    // A field without a column in the present layout is skipped silently, so the filling code may
    // write the price in the narrow layout without asking.
    const int column = GetDataColumnIndex(code);
    if (column >= 0 && row >= 0 && row < m_rows.size())
        m_rows[row][column] = text;
}

int CVkzwpzDoc::AppendRow()
{
    QStringList row;
    QString state;
    MakeEmptyRow(row, state);
    // Rows and states are parallel lists with one index; appending to one alone would shift the
    // marks of the rows after it.
    m_rows.append(row);
    m_rowStates.append(state);
    return int(m_rows.size()) - 1;
}

void CVkzwpzDoc::FillRowsFromEntries()
{
    CVkWaitBox wait;
    int direction = 1;
    ForEachNoteField(&direction);
    m_rows.clear();
    m_rowStates.clear();
    CZwP0Array lines;
    CZwP0Array::LoadVoucher(m_current.TT, m_current.CER, lines, *m_pDatabase);
    m_strClosedMonth = ClosedMonthCode(*m_pDatabase);
    const bool wide = GetDataColumnIndex(VC_QUANTITY) >= 0;
    for (const CZwP0& line : lines) {
        const int r = AppendRow();
        // Kind "0" stands until the subject is found, so a line with an empty or unknown subject
        // still has a valid mark.
        m_rows[r][m_nDataCols + 1] = QStringLiteral("0");
        SetRowCell(r, VC_SUMMARY, line.MRY);
        SetRowCell(r, VC_SUBJECT, line.KNO);
        CZwSubt subject(1);
        subject.Code() = line.KNO;
        if (!line.KNO.isEmpty() && subject.Find(*m_pDatabase, VK_FIND_SELF, false) > 0) {
            m_rows[r][m_nDataCols + 1] = subject.Text(CZwSubt::FZ).trimmed();
            QString fullName;
            QStringList codes, names;
            subject.GetFullName(*m_pDatabase, fullName, codes, names);
            // The name goes to its column when there is one, otherwise to the hidden cell, from
            // which CollectGridLines reads it by the same test.
            if (GetDataColumnIndex(VC_SUBJECT_NAME) >= 0)
                SetRowCell(r, VC_SUBJECT_NAME, fullName);
            else
                m_rows[r][m_nDataCols] = fullName;
        }
        // The quantity is kept in its hidden cell whatever the layout: a narrow one saves it too.
        m_rows[r][m_nDataCols + VH_QUANTITY] = FixedText(line.NU, 4);
        if (wide)
            SetRowCell(r, VC_QUANTITY, ShownFixed(line.NU, 4));
        // F >= 1 puts the amount on the debit side; any other value, 0 included, goes to credit.
        SetRowCell(r, line.F >= 1 ? VC_DEBIT : VC_CREDIT, ShownFixed(line.MY, 2));
        // The price is derived from amount and quantity: 1000.00 over 8 shows 125.0000. The limit
        // also keeps a zero quantity from being divided by.
        if (std::fabs(line.NU) > 1e-6)
            SetRowCell(r, VC_PRICE, ShownFixed(line.MY / line.NU, 4));
    }
}

void CVkzwpzDoc::OnNoteField(int field, QString& text, void* param)
{
    const int direction = param ? *static_cast<int*>(param) : 1;
    if (field < 0 || field >= m_template.m_headNotes.size())
        return;
    const QString note = m_template.m_headNotes[field].sNote;
    // The date is cut by position, so a short one is filled with blanks to eight characters:
    // "2024" still yields the year, with blank month and day.
    if (direction == 1)
        m_current.T = m_current.T.leftJustified(8, u' ', true);
    if (note == u"凭证号") {
        if (direction == 1) {
            text = m_current.CER;
        } else {
            // The text is normalised in place, so the note and the header hold the same number
            // afterwards.
            NormalizeVoucherNumber(text, *m_pDatabase);
            m_current.CER = text;
        }
    } else if (note == u"附件数") {
        // Zero attachments show as an empty note on a new voucher but as "0" on an opened one.
        if (direction == 1)
            text = (m_bOpen || m_current.PN != 0) ? QString::number(m_current.PN) : QString();
        else
            m_current.PN = ScanDecimalInt(text);
    } else if (note == u"制证年") {
        if (direction == 1) {
            text = m_current.T.left(4);
        } else {
            StrToFixedWidth(text, 4, true);
            m_current.T = text + m_current.T.mid(4);
        }
    } else if (note == u"制证月") {
        if (direction == 1) {
            text = m_current.T.mid(4, 2);
        } else {
            // The width is fixed before the text is put back. Setting a bare "3" into 20241205
            // would give 2024305, and the day would be cut from the wrong place.
            StrToFixedWidth(text, 2, true);
            m_current.T = m_current.T.left(4) + text + m_current.T.mid(6);
        }
    } else if (note == u"制证日") {
        if (direction == 1) {
            text = m_current.T.mid(6);
        } else {
            StrToFixedWidth(text, 2, true);
            m_current.T = m_current.T.left(6) + text;
        }
    }
}

void CVkzwpzDoc::OnCloseDocument()
{
    // The window opens again with the narrow layout.
    m_entry.nForm = 0;
    CVkDoc::OnCloseDocument();
}

bool CVkzwpzDoc::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id == ID_FILE_SAVE_AS && ui) {
        // A null ui means the command is being run, not asked about, and that goes on to the base
        // class.
        ui->Enable(!UpdateReadOnly() && m_current.LY == u"0");
        return true;
    }
    return CVkDoc::OnCmdMsg(id, ui);
}

bool CVkzwpzDoc::OnHeaderInserted(CZwCerDir, CZwP0Array&, JetDb&) { return true; }

bool CVkzwpzDoc::RunEntryTemplate(const QString& number, QWidget* parent, CZwP0Array& lines)
{
    const QString& date = m_current.T;
    CZwAutCerRunDlg run(number, StrToInt(date.left(4)), StrToInt(date.mid(4, 2)), StrToInt(date.mid(6, 2)), parent);
    // On cancel `lines` stays as the caller passed it.
    if (run.DoModal() != IDOK)
        return false;
    lines = run.GetLinesMade();
    return true;
}

// ---------------------------------------------------------------- paging

bool CVkzwpzDoc::StepSelection(CZwCerDir& header, bool backwards)
{
    const int n = int(m_strChosen.size() / 7);
    if (n <= 1)
        return false;
    int position = m_nPosition;
    // Tries each of the other chosen vouchers at most once and skips those that no longer load.
    // m_nPosition moves only on success, so a failed search leaves the window where it was.
    for (int i = 0; i < n - 1; ++i) {
        // The added n keeps the remainder from going negative: stepping back from 0 among three
        // gives (-1 + 3) % 3 = 2, and forward from 2 gives 0.
        position = ((backwards ? position - 1 : position + 1) % n + n) % n;
        const QString piece = m_strChosen.mid(position * 7, 7);
        if (CZwCerDir::Load(piece.left(2), piece.mid(3), header, *m_pDatabase)) {
            m_nPosition = position;
            return true;
        }
    }
    return false;
}

bool CVkzwpzDoc::MoveToVoucher(bool backwards)
{
    CZwCerDir header;
    // The next header is found before anything on screen changes; if none loads, the present
    // voucher stays.
    if (!StepSelection(header, backwards))
        return false;
    ReloadFromHeader(header);
    m_rows.clear();
    m_rowStates.clear();
    FillRowsFromEntries();
    // Works both ways, unlike OnOpenFrame, which only widens: paging from a quantity voucher to a
    // plain one returns to the narrow layout.
    const int presence = NeedsWideLayout() ? 1 : 0;
    if (presence != m_entry.nForm) {
        SetLayout(presence);
        FillRowsFromEntries();
    }
    return true;
}

// ---------------------------------------------------------------- layout switch

void CVkzwpzDoc::CollectGridLines(CZwP0Array& lines, QStringList& names, QStringList& fzMarks, QString& subjectMarks)
{
    // Each row adds one entry to all four outputs, empty rows included, so RefillGridLines can
    // match them by index.
    const int subjectColumn = GetDataColumnIndex(VC_SUBJECT);
    for (int r = 0; r < m_rows.size(); ++r) {
        CZwP0 line;
        line.MRY = RowCell(r, VC_SUMMARY);
        line.NU = RowQuantity(r);
        const double debit = StrToDouble(RowCell(r, VC_DEBIT));
        const double credit = StrToDouble(RowCell(r, VC_CREDIT));
        // The debit is tested first and wins if both cells hold an amount. Amounts stay positive
        // or negative as typed; the side is carried by F, 1 or -1.
        if (std::fabs(debit) > 0.001) {
            line.MY = debit;
            line.F = 1;
        } else if (std::fabs(credit) > 0.001) {
            line.MY = credit;
            line.F = -1;
        } else {
            line.MY = credit;
            // Without an amount, a line with a quantity counts as debit and one without gets F =
            // 0.
            line.F = std::fabs(line.NU) > 1e-6 ? 1 : 0;
        }
        line.KNO = RowCell(r, VC_SUBJECT);
        lines.append(line);
        names << (GetDataColumnIndex(VC_SUBJECT_NAME) >= 0 ? RowCell(r, VC_SUBJECT_NAME) : m_rows[r].value(m_nDataCols));
        const QString fz = m_rows[r].value(m_nDataCols + 1);
        fzMarks << (fz == u"1" || fz == u"2" ? fz : QStringLiteral("0"));
        // One character per row, with "0" standing in when there is no subject column, keeps the
        // string aligned with the lines.
        subjectMarks += subjectColumn >= 0 ? m_rowStates[r].at(subjectColumn) : QChar(u'0');
    }
}

void CVkzwpzDoc::RefillGridLines(const CZwP0Array& lines, const QStringList& names, const QStringList& fzMarks,
                                 const QString& subjectMarks)
{
    const int subjectColumn = GetDataColumnIndex(VC_SUBJECT);
    for (int i = 0; i < lines.size(); ++i) {
        const CZwP0& line = lines[i];
        // Rows are added behind those already present; after SetLayout the grid is empty and they
        // start at 0.
        const int r = AppendRow();
        m_rows[r][m_nDataCols] = names.value(i);
        // The kind is restored from the collected marks, without reading the subject again.
        m_rows[r][m_nDataCols + 1] = fzMarks.value(i);
        SetRowCell(r, VC_SUMMARY, line.MRY);
        SetRowCell(r, VC_SUBJECT, line.KNO);
        if (subjectColumn >= 0 && i < subjectMarks.size())
            m_rowStates[r][subjectColumn] = subjectMarks.at(i);
        SetRowCell(r, VC_SUBJECT_NAME, names.value(i));
        m_rows[r][m_nDataCols + 2] = FixedText(line.NU, 6);
        // As the cells show on loading: a zero is an empty cell, where a typed figure starts.
        SetRowCell(r, VC_QUANTITY, VoucherCellNumber(line.NU, 6));
        // A line with F = 0 lands in the credit column.
        SetRowCell(r, line.F >= 1 ? VC_DEBIT : VC_CREDIT, VoucherCellNumber(line.MY, 2));
        if (std::fabs(line.NU) > 1e-6)
            SetRowCell(r, VC_PRICE, VoucherCellNumber(line.MY / line.NU, 6));
    }
}

double CVkzwpzDoc::RowQuantity(int row) const
{
    // A row out of range gives an empty text on either path, not an access outside the list.
    return StrToDouble(GetDataColumnIndex(VC_QUANTITY) >= 0 ? RowCell(row, VC_QUANTITY)
                                                             : m_rows.value(row).value(m_nDataCols + VH_QUANTITY));
}

bool CVkzwpzDoc::NeedsWideLayout() const
{
    // The subject marks are asked first, so a quantity subject needs the wide layout even before a
    // quantity is typed.
    if (HasSideMarkedRows())
        return true;
    for (int r = 0; r < m_rows.size(); ++r)
        if (std::fabs(RowQuantity(r)) > 1e-6)
            return true;
    return false;
}

bool CVkzwpzDoc::IsSubjectFree(const QString& code)
{
    // An empty code counts as free and saves the query.
    if (code.isEmpty())
        return true;
    // The aggregate returns one row even if no subject matches, so an unknown code gives an empty
    // text. Like "0" it passes the text comparison below and counts as free, while "1" does not.
    const QString used = ExecScalarString(
        *m_pDatabase, QStringLiteral("Select iif(Count(*)>0,max(OP),'') From Subt Where KNO=") + JetQuote(code));
    return used <= QStringLiteral("0");
}
