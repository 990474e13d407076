// The voucher window's view: cell rules, the reactions to finished edits, the layout switch,
// the drawn voucher form, numbering and the subject picker.
#include "voucher/ZwCerView.h"

#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "docview/DocFactory.h"
#include "docview/FormChildFrm.h"
#include "ledger/ZwSetupMenu.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwSubtDlg.h"
#include "ledger/ZwWbt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkDlg.h"
#include "ui/VkPrintDraw.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerDoc.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

const QString kNumberNote = QStringLiteral("凭证号");

bool IsFootArea(const QString& area)
{
    return area == kFoot || area == u"TAIL";
}

// A subject looked up as the view needs it: how many subjects the code and its sub-codes
// are (1: one lowest-level subject), its full name, the names of its levels and its FZ.
struct SubjectLookup {
    int count = 0;
    QString fullName;
    QStringList codes;
    QStringList names;
    QString fz;
};

// A popup's commands as one flat list of a frame menu, its sub-menus set off by separators.
void AppendMenuItems(const QMenu& menu, QList<CFormMenuItem>& items)
{
    const auto separate = [&items] {
        if (!items.isEmpty() && items.last().id != 0)
            items.append(CFormMenuItem{0, QString()});
    };
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            separate();
        } else if (action->menu()) {
            separate();
            AppendMenuItems(*action->menu(), items);
            separate();
        } else {
            items.append(CFormMenuItem{action->data().toInt(), action->text()});
        }
    }
}

SubjectLookup LookUpSubject(const QString& code, JetDb& db)
{
    SubjectLookup found;
    if (code.isEmpty())
        return found;
    CZwSubt subject(1);
    subject.Code() = code;
    found.count = subject.GetFullName(db, found.fullName, found.codes, found.names);
    found.fz = found.count > 0 ? subject.Text(CZwSubt::FZ).trimmed() : QString();
    return found;
}

} // namespace

QString VoucherCellNumber(double value, int decimals)
{
    return ReplaceAll(FormatNumber(value, 0, 0, decimals), QStringLiteral(","), QString());
}

CVkzwpzView::CVkzwpzView(CVkzwpzDoc* document, QWidget* parent) : CForthView(document, parent) {}

CVkzwpzDoc* CVkzwpzView::GetVoucherDoc() const
{
    return static_cast<CVkzwpzDoc*>(GetDocument());
}

void RegisterVoucherView()
{
    RegisterViewClass(QStringLiteral("CVkzwpzView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* voucher = dynamic_cast<CVkzwpzDoc*>(doc);
        return voucher ? new CVkzwpzView(voucher, parent) : nullptr;
    });
    if (FindFormResource(309))
        return;
    // The ledger's windows share resource 309: its keys reach the voucher view's commands, and
    // its menu is the ledger's setup popup, whose voucher commands the view answers.
    CFormResource resource;
    if (std::unique_ptr<QMenu> popup{NewLedgerSetupMenu()}) {
        CFormMenu setup{popup->title(), {}};
        AppendMenuItems(*popup, setup.items);
        while (!setup.items.isEmpty() && setup.items.last().id == 0)
            setup.items.removeLast();
        resource.menus.append(setup);
    }
    resource.toolBar = {{57603, QStringLiteral("保存")},
                        {0, {}},
                        {ID_GRID_PRINT, QStringLiteral("打印")},
                        {ID_GRID_PRINT_PREVIEW, QStringLiteral("打印预览")},
                        {0, {}},
                        {ID_GRID_REFRESH, QStringLiteral("刷新")},
                        {ID_FILE_CLOSE, QStringLiteral("关闭")}};
    // F2 and F11 are the keys the voucher's menu items show twice: F2 numbers the voucher on
    // its 凭证号 field and opens the subject list elsewhere, F11 reviews or takes a review back.
    resource.accelerators = {{QStringLiteral("F2"), ID_CER_KEY_F2, {ID_CER_NEXT_FREE_NUMBER, ID_CER_SUBJECT_PICKER}},
                             {QStringLiteral("Ctrl+F2"), ID_CER_MAX_NUMBER, {}},
                             {QStringLiteral("F11"), ID_CER_KEY_F11, {ID_CER_REVIEW, ID_CER_CANCEL_REVIEW}},
                             {QStringLiteral("Ctrl+PgUp"), ID_CER_PREV_VOUCHER, {}},
                             {QStringLiteral("Ctrl+PgDown"), ID_CER_NEXT_VOUCHER, {}}};
    RegisterFormResource(309, resource);
}

// ---------------------------------------------------------------- columns and notes

int CVkzwpzView::ColumnCode(int column) const
{
    const CVkzwpzDoc* doc = GetVoucherDoc();
    return doc ? doc->GetDataColumnCode(column) : -1;
}

int CVkzwpzView::ColumnOf(int code) const
{
    const CVkzwpzDoc* doc = GetVoucherDoc();
    return doc ? doc->GetDataColumnIndex(code) : -1;
}

QString CVkzwpzView::NoteAt(int row, int column, const QString& area) const
{
    const CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || (area != kHead && !IsFootArea(area)))
        return QString();
    const int field = (area == kHead ? doc->m_headFields : doc->m_tailFields).value(row).value(column, -1);
    return field >= 0 && field < doc->m_template.m_headNotes.size() ? doc->m_template.m_headNotes[field].sNote
                                                                     : QString();
}

// ---------------------------------------------------------------- output box

bool CVkzwpzView::IsOutBoxShown() const
{
    CVkApp* app = GetVkApp();
    CVkMainFrm* frame = app ? app->GetMainFrame() : nullptr;
    COutBox* box = frame ? frame->GetInfoBox() : nullptr;
    return box && !box->isHidden();
}

void CVkzwpzView::AddOutputLine(const QString& line)
{
    AddOutBoxNote(line);
}

void CVkzwpzView::ClearOutputBox()
{
    if (QListWidget* list = GetOutBoxList())
        list->clear();
}

// ---------------------------------------------------------------- set-up and cells

void CVkzwpzView::OnInitGrid()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    SetAreaSizes(1, 0, 1, 0, 0);
    if (doc && !doc->m_bOpen) {
        int row = 0, position = 0, side = 0;
        if (doc->FindNoteField(kNumberNote, row, position, side)) {
            m_nRow = m_nAnchorRow = row;
            m_nColumn = m_nAnchorColumn = position;
            m_strArea = m_strAnchorArea = side ? kFoot : kHead;
            m_nCaret = m_nAnchorCaret = 0;
        }
    }
    m_bEditAll = 0;
    m_bFillAll = 0;
    CForthView::OnInitGrid();
}

void CVkzwpzView::OnInitialUpdate()
{
    CForthView::OnInitialUpdate();
    // The number a new voucher opens on is taken whole: the first key replaces it, never
    // writing over its first digits.
    const CVkzwpzDoc* doc = GetVoucherDoc();
    if (doc && !doc->m_bOpen && NoteAt(m_nRow, m_nColumn, m_strArea) == kNumberNote)
        TakeCellWhole();
}

void CVkzwpzView::GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                               int& decimals, int reserved)
{
    CForthView::GetCellValue(row, column, area, text, type, width, decimals, reserved);
    if (area != kHead && !IsFootArea(area))
        return;
    const QString note = NoteAt(row, column, area);
    if (note == u"制证年" || note == u"制证月" || note == u"制证日" || note == u"附件数")
        type = QStringLiteral("STRING DIGIT");
    else
        type = QStringLiteral("STRING NOT |[]'\"");
}

bool CVkzwpzView::CanEditCell(int row, int column, const QString& area)
{
    if (m_bEditAll || area != kText)
        return true;
    const int code = ColumnCode(column);
    if (code >= 3 && code <= 9)
        return false;
    if (code == VC_SUMMARY)
        return true;
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (subjectColumn < 0 || !doc || row < 0 || row >= doc->GetRowCount())
        return false;
    bool hasAmount = false;
    for (int amountCode : {VC_QUANTITY, VC_PRICE, VC_DEBIT, VC_CREDIT}) {
        const int c = ColumnOf(amountCode);
        if (c >= 0 && std::fabs(StrToDouble(doc->GetCell(row, c))) > 0.00001) {
            hasAmount = true;
            break;
        }
    }
    const bool free = doc->IsSubjectFree(doc->GetCell(row, subjectColumn));
    if (column == subjectColumn)
        return !hasAmount || free;
    return free;
}

void CVkzwpzView::OnTypingRefused(int row, int column, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || area != kText || row < 0 || row >= doc->GetRowCount() || column < 0 || column >= doc->GetDataColumnCount())
        return;
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    if (subjectColumn >= 0 && !doc->IsSubjectFree(doc->GetCell(row, subjectColumn))) {
        VkMessageBox(QStringLiteral("科目有专门用途（凭证生成器或分项目核算），不能录入此行"), MB_ICONEXCLAMATION, QString(), this);
        return;
    }
    const QString caption =
        doc->m_template.m_formulas.value(doc->m_dataColumnIndex.value(column)).sFormula.section(u'/', 0, 0);
    VkMessageBox(QStringLiteral("“%1”栏此时不能录入").arg(caption), MB_ICONEXCLAMATION, QString(), this);
}

void CVkzwpzView::OnCellEdited(const QString& text, int row, int column, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    if (area == kHead || IsFootArea(area)) {
        const QString note = NoteAt(row, column, area);
        if (note == kNumberNote)
            SetNoteFieldText(text, row, column, area);
        else if (note == u"制证年" || note == u"制证月" || note == u"制证日")
            ShowNumberOfMonth();
        return;
    }
    if (area != kText)
        return;
    // A line the operator changed is his: without an amount it is refused, not left out.
    doc->SetMadeLine(row, false);
    const int code = ColumnCode(column);
    if (column == ColumnOf(VC_SUBJECT)) {
        const bool wholeRows = std::abs(GetAnchorColumn() - GetCurrentColumn()) == GetTextColumnCount() - 1;
        if (!m_bEditAll && !wholeRows && !doc->IsSubjectFree(text)) {
            WriteCell(row, column, QString());
            return;
        }
        ApplySubjectCode(text, row, column);
    } else if (code >= 10 && code <= 49) {
        RecalcLineAmounts(text, row, column);
        RedrawPageSums();
    }
}

QString CVkzwpzView::SignMismatch(const QString& text, int row, int column) const
{
    const CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || row < 0 || row >= doc->GetRowCount())
        return QString();
    const int qColumn = ColumnOf(VC_QUANTITY), dColumn = ColumnOf(VC_DEBIT), cColumn = ColumnOf(VC_CREDIT);
    const auto value = [&](int c) { return c < 0 ? 0.0 : StrToDouble(c == column ? text : doc->GetCell(row, c)); };
    const double quantity = value(qColumn);
    double debit = value(dColumn), credit = value(cColumn);
    // A side typed takes the line's amount from the other one.
    if (column == dColumn && std::fabs(debit) > 1e-7)
        credit = 0.0;
    else if (column == cColumn && std::fabs(credit) > 1e-7)
        debit = 0.0;
    const double amount = std::fabs(debit) > 1e-7 ? debit : credit;
    if (std::fabs(quantity) <= 1e-7 || std::fabs(amount) <= 1e-7 || (quantity < 0) == (amount < 0))
        return QString();
    return doc->m_rows[row].value(doc->m_nDataCols + VH_FZ) == u"2" ? QStringLiteral("外币与本位币金额的符号不匹配！")
                                                                     : QStringLiteral("数量、金额的符号不匹配！");
}

QString CVkzwpzView::CellEditRefusal(const QString&, const QString& text, int row, int column, const QString& area)
{
    if (area != kText || m_bEditAll)
        return QString();
    const int code = ColumnCode(column);
    if (code != VC_QUANTITY && code != VC_DEBIT && code != VC_CREDIT)
        return QString();
    return SignMismatch(text, row, column);
}

void CVkzwpzView::OnCellRestored(int row, int column, const QString& area)
{
    // The subject's hidden marks follow its code; its name came back from its own record.
    if (area == kText && column >= 0 && column == ColumnOf(VC_SUBJECT))
        if (CVkzwpzDoc* doc = GetVoucherDoc(); doc && row >= 0 && row < doc->GetRowCount())
            ApplySubjectCode(doc->GetCell(row, column), row, column);
    RedrawPageSums();
}

void CVkzwpzView::SetNoteFieldText(const QString& text, int row, int column, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    QString number = text;
    NormalizeVoucherNumber(number, *doc->m_pDatabase);
    doc->SetCellText(row, column, area == kHead ? kHead : kFoot, number);
    if (row == m_nLoadedRow && column == m_nLoadedColumn && area == m_strLoadedArea)
        m_strLoadedText = number;
    InvalidateLogical(GetCellRect(row, column, area));
}

void CVkzwpzView::ShowNumberOfMonth()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    int direction = 0;
    doc->ForEachNoteField(&direction);
    if (!doc->ValidateVoucherDate().isEmpty() || !doc->FollowMonthWithNumber())
        return;
    direction = 1;
    doc->ForEachNoteField(&direction);
    int row = 0, position = 0, side = 0;
    if (doc->FindNoteField(kNumberNote, row, position, side)) {
        const QString area = side ? kFoot : kHead;
        if (row == m_nLoadedRow && position == m_nLoadedColumn && area == m_strLoadedArea)
            m_strLoadedText = doc->m_current.CER;
        InvalidateLogical(GetCellRect(row, position, area));
    }
}

void CVkzwpzView::WriteCell(int row, int column, const QString& text)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || column < 0 || row < 0 || row >= doc->GetRowCount())
        return;
    // Inside a command's step the rule's write goes back with it.
    if (row < GetTextRowCount() && column < GetTextColumnCount() && doc->m_rows[row][column] != text)
        RecordCellUndo(row, column, kText);
    doc->m_rows[row][column] = text;
    if (row == m_nLoadedRow && column == m_nLoadedColumn && m_strLoadedArea == kText)
        m_strLoadedText = text;
    if (row < GetTextRowCount() && column < GetTextColumnCount())
        InvalidateLogical(GetCellRect(row, column, kText));
}

void CVkzwpzView::ApplySubjectCode(const QString& code, int row, int column)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase || row < 0 || row >= doc->GetRowCount())
        return;
    const SubjectLookup found = LookUpSubject(code, *doc->m_pDatabase);
    const int cells = doc->m_nDataCols;
    doc->m_rows[row][cells + 1] = found.fz.isEmpty() ? QStringLiteral("0") : found.fz;
    QChar mark = u'0';
    if (found.count != 1 && !code.isEmpty()) {
        QApplication::beep();
        mark = u'1';
    }
    if (column >= 0 && column < doc->m_rowStates[row].size())
        doc->m_rowStates[row][column] = mark;
    const int nameColumn = ColumnOf(VC_SUBJECT_NAME);
    if (nameColumn >= 0)
        WriteCell(row, nameColumn, found.fullName);
    else
        doc->m_rows[row][cells] = found.fullName;
    if (row < GetTextRowCount() && column < GetTextColumnCount())
        InvalidateLogical(GetCellRect(row, column, kText));
}

void CVkzwpzView::RecalcLineAmounts(const QString& text, int row, int column)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || row < 0 || row >= doc->GetRowCount())
        return;
    const int edited = ColumnCode(column);
    const int qColumn = ColumnOf(VC_QUANTITY), pColumn = ColumnOf(VC_PRICE);
    const int dColumn = ColumnOf(VC_DEBIT), cColumn = ColumnOf(VC_CREDIT);
    const auto value = [&](int c) {
        if (c < 0)
            return 0.0;
        return StrToDouble(c == column ? text : doc->GetCell(row, c));
    };
    double Q = value(qColumn), P = value(pColumn), D = value(dColumn), C = value(cColumn);
    const auto write = [&](int c, double v, int decimals) {
        if (c >= 0)
            WriteCell(row, c, VoucherCellNumber(v, decimals));
    };
    if (P < 0) {
        P = -P;
        write(pColumn, P, 6);
    }
    // A pasted line may bring both sides: the one written last stays, and the paste says so.
    if (edited == VC_DEBIT && std::fabs(D) > 1e-7) {
        if (std::fabs(C) > 1e-7)
            NotePasteChange(BothSidesPastedNote(row, false));
        write(cColumn, 0.0, 2);
        C = 0.0;
    } else if (edited == VC_CREDIT && std::fabs(C) > 1e-7) {
        if (std::fabs(D) > 1e-7)
            NotePasteChange(BothSidesPastedNote(row, true));
        write(dColumn, 0.0, 2);
        D = 0.0;
    }
    const double amount = std::fabs(D) > 1e-7 ? D : C;
    const bool foreign = doc->m_rows[row].value(doc->m_nDataCols + VH_FZ) == u"2";
    // A quantity and an amount of opposite signs (a paste can bring them) give no price, and no
    // amount is made from one: nothing typed is written over; the save names the line.
    if (!SignMismatch(text, row, column).isEmpty()) {
        NotePasteChange(QStringLiteral("第%1行").arg(row + 1) + SignMismatch(text, row, column));
        return;
    }
    // The price follows the amount only when the line has one: a typed rate is not wiped by
    // the quantity that is to give the amount.
    if ((edited == VC_QUANTITY || edited == VC_DEBIT || edited == VC_CREDIT) && pColumn >= 0 && std::fabs(Q) > 1e-7
        && std::fabs(amount) > 1e-7) {
        P = amount / Q;
        write(pColumn, P, 6);
    }
    // A quantity or price taken back leaves the typed amount alone: only a figure gives one.
    // Without a quantity a unit price means nothing and goes; a rate stays. So does the unit
    // price of an amount taken back, which no longer gives it.
    const bool amountGone = (edited == VC_DEBIT || edited == VC_CREDIT) && std::fabs(amount) <= 1e-7;
    if ((edited == VC_QUANTITY && std::fabs(Q) <= 1e-7) || amountGone) {
        if (pColumn >= 0 && std::fabs(P) > 1e-7 && !foreign)
            write(pColumn, 0.0, 6);
        return;
    }
    if (edited == VC_PRICE && std::fabs(P) <= 1e-7)
        return;
    if ((edited == VC_QUANTITY || edited == VC_PRICE) && dColumn >= 0 && cColumn >= 0) {
        write(std::fabs(C) > 1e-7 ? cColumn : dColumn, P * Q, 2);
    }
}

void CVkzwpzView::OnCellChanged(int row, int column, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || area != kText || !IsOutBoxShown() || row < 0 || row >= doc->GetRowCount())
        return;
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    if (subjectColumn >= 0 && (column == subjectColumn || column == ColumnOf(VC_SUBJECT_NAME))) {
        ShowSubjectInfo(row, doc->GetCell(row, subjectColumn));
    } else if (column >= 0 && column == ColumnOf(VC_PRICE) && !doc->m_bReadOnly
               && doc->m_rows[row].value(doc->m_nDataCols + 1) == u"2") {
        FillExchangeRate(row, column);
    }
}

void CVkzwpzView::ShowSubjectInfo(int, const QString& code)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    const SubjectLookup found = LookUpSubject(code, *doc->m_pDatabase);
    if (found.count != 1 && !code.isEmpty())
        QApplication::beep();
    ClearOutputBox();
    if (code.isEmpty())
        return;
    if (found.count == 0) {
        AddOutputLine(QStringLiteral("科目：") + code + QStringLiteral(" 不存在！"));
        return;
    }
    if (found.count > 1)
        AddOutputLine(QStringLiteral("科目：") + code + QStringLiteral(" 非最低级！"));
    AddOutputLine(QStringLiteral("代码：") + code);
    AddOutputLine(QStringLiteral("名称：") + found.fullName);
    for (int level = 1; level <= found.names.size(); ++level)
        AddOutputLine(QString::number(level).leftJustified(3) + QStringLiteral("级：") + found.names[level - 1]);
}

void CVkzwpzView::FillExchangeRate(int row, int column)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    if (!doc || !doc->m_pDatabase || subjectColumn < 0 || !doc->GetCell(row, column).isEmpty())
        return;
    const QString message = doc->CheckVoucherDate();
    if (!message.isEmpty()) {
        AddOutputLine(message);
        return;
    }
    const double rate = GetExchangeRate(doc->m_current.T, doc->GetCell(row, subjectColumn), *doc->m_pDatabase, 1);
    if (std::fabs(rate) < 1e-6)
        return;
    const QString text = VoucherCellNumber(rate, 6);
    WriteCell(row, column, text);
    OnCellEdited(text, row, column, kText);
}

void CVkzwpzView::OnLeaveCell(int, int column, const QString& area)
{
    ClearOutputBox();
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (doc && area == kText && column == ColumnOf(VC_SUBJECT) && !doc->m_bReadOnly)
        SwitchLayoutIfNeeded();
}

void CVkzwpzView::SwitchLayoutIfNeeded()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    const int presence = doc->NeedsWideLayout() ? 1 : 0;
    if (presence == doc->Layout())
        return;
    int direction = 0;
    doc->ForEachNoteField(&direction);
    CZwP0Array lines;
    QStringList names, fzMarks;
    QString subjectMarks;
    doc->CollectGridLines(lines, names, fzMarks, subjectMarks);
    QList<bool> made;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        made << doc->IsMadeLine(r);
    doc->SetLayout(presence);
    m_printFormat.FieldMode = QString::number(presence);
    doc->RefillGridLines(lines, names, fzMarks, subjectMarks);
    for (int r = 0; r < made.size(); ++r)
        doc->SetMadeLine(r, made[r]);
    direction = 1;
    doc->ForEachNoteField(&direction);
    CForthView::OnInitGrid();
    UpdateScrollSizes(true);
    // The columns moved: the records name columns of the other layout.
    ClearUndoHistory(kLayoutSwitchedNote);
}

void CVkzwpzView::mousePressEvent(QMouseEvent* event)
{
    CForthView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_bEditable)
        return;
    const QString note = NoteAt(m_nRow, m_nColumn, m_strArea);
    if (note == kNumberNote || note == u"制证月" || note == u"制证日")
        TakeCellWhole();
}

int CVkzwpzView::OnEnterKey()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    if (!doc || !doc->m_pDatabase || m_strArea != kText)
        return 0;
    // A line is done with its amount: Enter after a figure goes to the next line's 摘要; on an
    // empty debit it goes on to the credit.
    if ((m_nColumn == ColumnOf(VC_DEBIT) || m_nColumn == ColumnOf(VC_CREDIT)) && m_nColumn >= 0
        && std::fabs(StrToDouble(doc->GetCell(m_nRow, m_nColumn))) > 1e-7) {
        EnterNextLineByKey();
        return 1;
    }
    if (m_nColumn != subjectColumn || subjectColumn < 0)
        return 0;
    const QString code = doc->GetCell(m_nRow, subjectColumn);
    if (!code.isEmpty() && CountSubjectAndBelow(code, *doc->m_pDatabase) == 1)
        return 0;
    OnSubjectPicker(true);
    return 1;
}

// ---------------------------------------------------------------- drawing

COLORREF CVkzwpzView::GetCellColor(int column, int row, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    QString marks;
    if (doc && area == kText)
        marks = doc->m_rowStates.value(row);
    else if (doc && area == kHead)
        marks = doc->m_headStates.value(row);
    else if (doc && IsFootArea(area))
        marks = doc->m_tailStates.value(row);
    if (column >= 0 && column < marks.size() && marks[column] != u'0')
        return 0x00FF0000;  // RGB(0, 0, 255)
    return GetAreaColor(area);
}

COLORREF CVkzwpzView::GetFieldColor(int column, int row, const QString& area)
{
    return GetCellColor(column, row, area);
}

QString CVkzwpzView::GetSystemNoteText(const QString& note, const QString& text)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return text;
    if (note == u"制证员")
        return doc->m_strPreparer;
    if (note == u"复核员" || note == u"记账员")
        return doc->m_strReviewer;
    return text;
}

void CVkzwpzView::DrawNotes(CVkGridDC& dc)
{
    DrawNoteFields(dc);
}

void CVkzwpzView::DrawNoteFields(CVkGridDC& dc)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !m_bTemplateInUse)
        return;
    int pages = 0, page = 0;
    if (dc.printing) {
        const int r = GetRowsPerPage(true);
        if (r > 0) {
            pages = (GetTextRowCount() + r - 1) / r;
            page = GetViewportTop(&dc) / r + 1;
        }
    }
    for (const CFormHeadNote& stored : m_template.m_headNotes) {
        CFormHeadNote note = stored;
        ResolveSystemNote(dc, note);
        FillNoteWords(note);
        note.sWords = GetSystemNoteText(note.sNote, note.sWords);
        if (dc.printing) {
            if (note.sNote == kNumberNote || note.sNote == u"凭证号后缀")
                continue;
            if (note.sNote == u"凭证号前导") {
                QString number = kNumberNote;
                doc->GetNoteFieldText(number);
                note.sWords = QStringLiteral("第") + number
                              + (pages >= 2 ? QStringLiteral("(%1/%2)").arg(page).arg(pages) : QString())
                              + QStringLiteral("号");
            }
        }
        if (note.sWords.isEmpty() || note.bIsSystem != 0 || (IsOverlayPrint(dc) && note.bIsUse == 0))
            continue;
        DrawFieldText(note.nRow, (note.nColPecent % 100) * 10, dc, note.sWords, QStringLiteral("PERCENT"),
                      note.bIsTail ? kFoot : kHead, 0);
    }
}

// Without a name column the subject column shows the subject's name.
bool CVkzwpzView::ShowsNameForCode(int row, int column) const
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    return doc && column == ColumnOf(VC_SUBJECT) && ColumnOf(VC_SUBJECT_NAME) < 0 && row >= 0 && row < doc->GetRowCount();
}

QString CVkzwpzView::ShownCellText(int row, int column)
{
    if (!ShowsNameForCode(row, column))
        return CForthView::ShownCellText(row, column);
    CVkzwpzDoc* doc = GetVoucherDoc();
    return doc->m_rows[row].value(doc->m_nDataCols);
}

int CVkzwpzView::DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area)
{
    return DrawCustomCell(dc, row, column, area) ? 1 : 0;
}

bool CVkzwpzView::DrawCustomCell(CVkGridDC& dc, int row, int column, const QString& area)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return false;
    if (area == kText) {
        if (!ShowsNameForCode(row, column))
            return false;
        DrawFieldText(row, column, dc, ShownCellText(row, column), doc->GetDataColumn(column).align, kText, 0);
        return true;
    }
    return dc.printing && (area == kHead || IsFootArea(area)) && NoteAt(row, column, area) == kNumberNote;
}

void CVkzwpzView::DrawSumFooter(CVkGridDC& dc)
{
    DrawFormFoot(dc);
}

void CVkzwpzView::DrawFormFoot(CVkGridDC& dc)
{
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    if (subjectColumn >= 0)
        DrawFieldText(0, subjectColumn, dc, QStringLiteral("合      计"), QStringLiteral("MID"), kFormFoot, 0);
    if (IsOverlayPrint(dc))
        return;
    const int pen = dc.printing ? PixelsPerQuarterMm(dc.device()) : 1;
    const QColor color = ColorFromColorref(m_printFormat.FormLine);
    const int top = GetCellTop(0, &dc, kFormFoot), bottom = GetCellTop(1, &dc, kFormFoot);
    for (int code : {VC_SUBJECT, VC_DEBIT, VC_CREDIT}) {
        const int c = ColumnOf(code);
        if (c < 0)
            continue;
        const int x = GetColumnLeft(c, dc.printing, kText, 0);
        FillRule(*dc.painter, QRect(x - pen / 2, top, pen, bottom - top), color);
    }
}

void CVkzwpzView::SumDebitCredit(double& debit, double& credit, CVkGridDC& dc)
{
    debit = credit = 0.0;
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    const int rows = doc->GetRowCount();
    int first = 0, last = rows;
    if (dc.printing) {
        const int pageFirst = GetViewportTop(&dc);
        first = IsPageSum() ? pageFirst : 0;
        last = std::min(rows, pageFirst + std::max(0, GetRowsPerPage(true)));
    }
    const int d = ColumnOf(VC_DEBIT), c = ColumnOf(VC_CREDIT);
    for (int r = std::max(0, first); r < last; ++r) {
        if (d >= 0)
            debit += StrToDouble(doc->GetCell(r, d));
        if (c >= 0)
            credit += StrToDouble(doc->GetCell(r, c));
    }
}

void CVkzwpzView::ComputePageSums(CVkGridDC& dc)
{
    double debit = 0.0, credit = 0.0;
    SumDebitCredit(debit, credit, dc);
    const int summary = ColumnOf(VC_SUMMARY);
    if (std::fabs(debit - credit) > 0.001 && summary >= 0)
        DrawFieldText(0, summary, dc, QStringLiteral("借-贷=") + QString::number(debit - credit, 'f', 2),
                      QStringLiteral("MID"), kFormFoot, 0);
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::NumberOptions());
    const int d = ColumnOf(VC_DEBIT), c = ColumnOf(VC_CREDIT);
    if (d >= 0)
        DrawFieldText(0, d, dc, grouped.toString(debit, 'f', 2), QStringLiteral("RIGHT"), kFormFoot, 0);
    if (c >= 0)
        DrawFieldText(0, c, dc, grouped.toString(credit, 'f', 2), QStringLiteral("RIGHT"), kFormFoot, 0);
}

// ---------------------------------------------------------------- numbering and picking

void CVkzwpzView::GenerateVoucherNumber(bool maximum)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase || doc->UpdateReadOnly())
        return;
    JetDb& db = *doc->m_pDatabase;
    int direction = 0;
    doc->ForEachNoteField(&direction);
    QString message = NormalizeVoucherNumber(doc->m_current.CER, db);
    if (message.isEmpty())
        message = doc->ValidateVoucherDate();
    QString number;
    if (message.isEmpty()) {
        const QString cls = ClassOfVoucherNumber(doc->m_current.CER, db);
        number = maximum ? NextMaxVoucherNumber(cls, doc->m_current.TT, db)
                         : NextFreeVoucherNumber(cls, doc->m_current.TT, db);
    }
    if (number.isEmpty()) {
        // An invalid prefix or date, or a class whose serials are used up: the number stays.
        if (!message.isEmpty())
            AddOutputLine(message);
        AddOutputLine(QStringLiteral("无法产生凭证号！"));
        VkMessageBox(message.isEmpty() ? QStringLiteral("无法产生凭证号！") : message + QStringLiteral("\n无法产生凭证号！"),
                     MB_OK);
        direction = 1;
        doc->ForEachNoteField(&direction);
        InvalidateLogical(GetCellRect(m_nRow, m_nColumn, m_strArea));
        return;
    }
    doc->m_current.CER = number;
    direction = 1;
    doc->ForEachNoteField(&direction);
    if (m_strArea != kText) {
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(m_nRow, m_nColumn, m_strArea, text, type, width, decimals);
        OnCellEdited(text, m_nRow, m_nColumn, m_strArea);
        OnCellChanged(m_nRow, m_nColumn, m_strArea);
    }
    SetCurrentCell(m_nRow, m_nColumn, 0, m_strArea);
    ReloadCurrentCell();
    m_bModified = 1;
    viewport()->update();
}

void CVkzwpzView::OnNextFreeNumber()
{
    if (NoteAt(m_nRow, m_nColumn, m_strArea) == kNumberNote)
        GenerateVoucherNumber(false);
}

void CVkzwpzView::OnMaxNumber()
{
    GenerateVoucherNumber(true);
}

void CVkzwpzView::OnKeyF2()
{
    if (NoteAt(m_nRow, m_nColumn, m_strArea) == kNumberNote)
        GenerateVoucherNumber(false);
    else
        OnSubjectPicker();
}

void CVkzwpzView::OnSubjectPicker(bool byEnter)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    const bool picking =
        m_strArea == kText && subjectColumn >= 0 && m_nColumn == subjectColumn && !doc->UpdateReadOnly();
    const int row = m_nRow, column = m_nColumn;
    const QString code = picking ? doc->GetCell(row, column) : QString();
    CZwSubtDlg dialog(1, *doc->m_pDatabase, picking ? 1 : 0, code, 0, 0, 0, 0, 0, 0, this);
    dialog.SetTypingGoesBack(byEnter && picking);
    const int answer = dialog.DoModal();
    // Keys typed into the picker Enter opened go to the line; no code is taken for them.
    if (PutTypedBack(row, column, dialog.TypedBack()))
        return;
    if (answer != IDOK || !picking)
        return;
    const QString chosen = !dialog.m_selectedCodes.isEmpty() ? dialog.m_selectedCodes.first() : dialog.m_strLevelCode;
    if (chosen.isEmpty())
        return;
    WriteCell(row, column, chosen);
    OnCellEdited(chosen, row, column, kText);
    OnCellChanged(row, column, kText);
    SetCurrentCell(row, column, 0, kText);
    ReloadCurrentCell();
    m_bModified = 1;
    viewport()->update();
}
