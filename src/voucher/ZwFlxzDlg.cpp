/*
 * Lists the entry types of a year's database, edits them, and tests selected types against the
 * vouchers and against one another. The list's rows serve as the working copy: Fill writes five
 * texts per type, and TypeOfRow, OnCopy and OnPaste depend on that same column order. Typed and
 * pasted types both go through CheckEntryTypeInput, which cleans the type in place before it is
 * stored. After a change the list is reloaded first and the affected rows are then selected by
 * code. Enter in the outer dialog leads through ValidateInput to OnModify, and the edit dialog
 * hands the saved type back through GetType.
 */
#include "voucher/ZwFlxzDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "ui/VkWaitBox.h"
#include "voucher/MenuCommand.h"
#include "voucher/ZwCerDir.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kBlanks = QStringLiteral(" \n\t\r");

bool MayEdit()
{
    return HasFunctionRight(1, QStringLiteral("32"));
}

// A pattern list the dialog accepts: digits, "-", ";", "?" and "*", not empty, no empty
// pattern, no empty or zero-led segment.
bool PatternsAcceptable(const QString& patterns)
{
    if (patterns.isEmpty())
        return false;
    for (QChar c : patterns)
        if (!QStringLiteral("0123456789-;?*").contains(c))
            return false;
    // The pairs catch what is wrong inside the list; the loop after them catches a separator at
    // either end, which no pair can show. So "1001-1;2*" passes, "1001-01" is refused by "-0" and
    // "1001;" by the end test.
    for (const char* bad : {";;", ";-", "-;", "--", "-0"})
        if (patterns.contains(QLatin1String(bad)))
            return false;
    for (QChar edge : {QChar(u';'), QChar(u'-')})
        if (patterns.startsWith(edge) || patterns.endsWith(edge))
            return false;
    return true;
}

} // namespace

// The marks are told apart by position, so a blank can be read back only in second place: Use0 1
// with Use1 2 gives "√", which reads as 1 and 2 again. This needs Use0 to be 0 or 1, as
// CheckEntryTypeInput demands.
QString EntryTypeUseMarks(const CZwFlxz& type)
{
    auto mark = [](int use) { return use == 0 ? QStringLiteral("×") : use == 1 ? QStringLiteral("√") : QString(); };
    return mark(type.Use0) + mark(type.Use1);
}

void ReadEntryTypeUseMarks(const QString& marks, CZwFlxz& type)
{
    auto use = [&marks](int at) {
        // A missing character and an unknown one both read as 2. An empty text therefore gives 2
        // twice, and CheckEntryTypeInput then refuses the 2 in Use0.
        const QChar c = at < marks.size() ? marks.at(at) : QChar();
        return c == u'×' ? 0 : c == u'√' ? 1 : 2;
    };
    type.Use0 = use(0);
    type.Use1 = use(1);
}

// The tests stop at the first failure, so one message and one control come back. The type changes
// along the way: KNO is set once the code passes and stays as the caller left it when the code is
// refused, which ValidateInput uses to tell the two cases apart.
QString CheckEntryTypeInput(CZwFlxz& type, const QString& codeText, int& field)
{
    QString code = codeText.trimmed();
    const bool digits = !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
    // The digit test comes first, so StrToFixedWidth is not reached with empty or non-digit text.
    // A result other than 1 counts as a refusal.
    if (!digits || StrToFixedWidth(code, 4, false) != 1 || code.isEmpty()) {
        field = CZwFlxzEditDlg::IDC_CODE;
        return QStringLiteral("代码为空或代码不合适！");
    }
    type.KNO = code;
    // Cleaning comes before the empty test, so a name made of blanks alone is refused as empty.
    type.NA = RemoveChars(type.NA, kBlanks);
    if (type.NA.isEmpty()) {
        field = CZwFlxzEditDlg::IDC_NAME;
        return QStringLiteral("名称不能为空！");
    }
    type.KNOJ = RemoveChars(type.KNOJ, kBlanks);
    type.KNOD = RemoveChars(type.KNOD, kBlanks);
    if (!PatternsAcceptable(type.KNOJ)) {
        field = CZwFlxzEditDlg::IDC_DEBIT;
        return QStringLiteral("借方科目不合适！");
    }
    // A combo box without a choice gives -1, which is refused here and for Use1 below. The value 2
    // is accepted for Use1 but not for Use0.
    if (type.Use0 != 0 && type.Use0 != 1) {
        field = CZwFlxzEditDlg::IDC_USE0;
        return QStringLiteral("分录使用情况不正确！");
    }
    if (!PatternsAcceptable(type.KNOD)) {
        field = CZwFlxzEditDlg::IDC_CREDIT;
        return QStringLiteral("贷方科目不合适！");
    }
    if (type.Use1 < 0 || type.Use1 > 2) {
        field = CZwFlxzEditDlg::IDC_USE1;
        return QStringLiteral("分录使用情况不正确！");
    }
    field = 0;
    return QString();
}

// ---------------------------------------------------------------- CZwFlxzList

CZwFlxzList::CZwFlxzList(JetDb& database, QWidget* parent) : CVkListCtrl(parent), m_database(database) {}

QString CZwFlxzList::GetDatabasePath()
{
    return m_database.GetName();
}

void CZwFlxzList::OnPrepareContextMenu(QMenu* popup)
{
    // The Cut entry marks the place for the two tests. It has to stay in the menu until they and
    // the separator are inserted before it, and is removed and deleted last. A menu without Cut is
    // left unchanged.
    QAction* cut = FindMenuCommand(popup, VkCmd::Cut);
    if (!cut)
        return;
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("检测凭证"), ID_FLXZ_CHECK_VOUCHERS));
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("唯一性检测"), ID_FLXZ_CHECK_UNIQUE));
    popup->insertSeparator(cut);
    popup->removeAction(cut);
    delete cut;
}

bool CZwFlxzList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::New: return MayEdit();
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete: return GetSelectedCount() == 1 && MayEdit();
    case ID_FLXZ_CHECK_VOUCHERS: return GetSelectedCount() >= 1;
    // Overlap is a matter between types, so this test needs at least two rows, while the voucher
    // test can work with one.
    case ID_FLXZ_CHECK_UNIQUE: return GetSelectedCount() >= 2;
    case VkCmd::Cut: return false;
    default: return true;
    }
}

bool CZwFlxzList::OnCommand(int command)
{
    switch (command) {
    case ID_FLXZ_CHECK_VOUCHERS: CheckVouchers(); return true;
    case ID_FLXZ_CHECK_UNIQUE: CheckUniqueness(); return true;
    default: return CVkListCtrl::OnCommand(command);
    }
}

void CZwFlxzList::Fill()
{
    DeleteAllItems();
    CZwFlxzArray types;
    CZwFlxzArray::LoadAll(types, m_database, QString());
    // The column order here is a contract: column 0 is the key for modifying, deleting and
    // reselecting, and copied text holds the columns in this order. A Use0 other than 0 or 1 is
    // passed on as -1.
    for (const CZwFlxz& type : std::as_const(types))
        AddRow({type.KNO, EntryTypeUseMarks(type), type.NA, type.KNOJ, type.KNOD},
               type.Use0 == 0 || type.Use0 == 1 ? type.Use0 : -1);
}

// Rebuilt from the row's texts without reading the database, so the two tests judge the types as
// they stood at the last Fill.
CZwFlxz CZwFlxzList::TypeOfRow(int row) const
{
    CZwFlxz type;
    type.KNO = GetItemText(row, 0);
    ReadEntryTypeUseMarks(GetItemText(row, 1), type);
    type.NA = GetItemText(row, 2);
    type.KNOJ = GetItemText(row, 3);
    type.KNOD = GetItemText(row, 4);
    return type;
}

void CZwFlxzList::SelectCode(const QString& code)
{
    ClearSelection();
    SelectItemByText(code);
}

void CZwFlxzList::OnNew()
{
    if (!IsCommandEnabled(VkCmd::New))
        return;
    // Each saved type is followed by a fresh dialog, which proposes the next code, until one is
    // closed without IDOK. Fill must come before SelectCode, as the new row does not exist until
    // then.
    for (;;) {
        CZwFlxzEditDlg dialog(true, QString(), m_database, this);
        if (dialog.DoModal() != IDOK)
            break;
        Fill();
        SelectCode(dialog.GetType().KNO);
    }
}

void CZwFlxzList::OnModify()
{
    const QList<int> rows = GetSelectedItems();
    // Enter in the outer dialog also arrives here, possibly with nothing selected; the size test
    // keeps rows.first() from being called on an empty list.
    if (!IsCommandEnabled(VkCmd::Modify) || rows.size() != 1)
        return;
    CZwFlxzEditDlg dialog(false, GetItemText(rows.first(), 0), m_database, this);
    if (dialog.DoModal() != IDOK)
        return;
    Fill();
    // The code comes from the dialog, not from the old row, because the edit may have changed it.
    SelectCode(dialog.GetType().KNO);
}

void CZwFlxzList::OnDelete()
{
    const QList<int> rows = GetSelectedItems();
    if (!IsCommandEnabled(VkCmd::Delete) || rows.size() != 1)
        return;
    const int row = rows.first();
    try {
        CZwFlxz::Delete(GetItemText(row, 0), m_database);
    } catch (const JetError& error) {
        // This comes before the message box so that a busy file can be handled by the caller
        // instead of being reported as an ordinary failure.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    Fill();
    // Selects the row that moved into the deleted one's place, or the new last row. Deleting row 4
    // of five leaves four rows, and min(4, 3) selects row 3.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
}

void CZwFlxzList::OnCopy()
{
    QString text;
    for (int row : GetSelectedItems())
        for (int column = 0; column < 5; ++column)
            text += GetItemText(row, column) + u'\n';
    if (!text.isEmpty())
        PutClipboardText(text, CF_ZWFLXZ);
}

void CZwFlxzList::OnPaste()
{
    QString text;
    if (!GetClipboardText(text, CF_ZWFLXZ))
        return;
    const int fields = CountFields(text, u'\n', QChar());
    // The final line break leaves one empty field at the end, hence the 1 taken off: two copied
    // types count as 11 fields, and the loop below starts at 0 and 5. Text that does not divide
    // into groups of five is ignored whole.
    if (fields < 2 || (fields - 1) % 5 != 0)
        return;
    QStringList inserted;
    QStringList skipped;
    for (int at = 0; at + 5 < fields; at += 5) {
        CZwFlxz type;
        const QString code = GetField(text, at, u'\n', QChar());
        ReadEntryTypeUseMarks(GetField(text, at + 1, u'\n', QChar()), type);
        type.NA = GetField(text, at + 2, u'\n', QChar());
        type.KNOJ = GetField(text, at + 3, u'\n', QChar());
        type.KNOD = GetField(text, at + 4, u'\n', QChar());
        // Clipboard text gets the checks typed text gets.
        int field = 0;
        const QString refusal = CheckEntryTypeInput(type, code, field);
        if (!refusal.isEmpty()) {
            skipped << u'(' + code + u')' + type.NA + QStringLiteral("：") + refusal;
            continue;
        }
        // A busy file: 重试 pastes this type again, 取消 ends the paste here.
        const bool ran = RunRetryingBusyFile([&] {
            try {
                CZwFlxz existing;
                // A code already in use does not overwrite the existing type; the pasted one gets
                // a new code instead. The check is part of the retried work, so it is made again
                // on each attempt.
                if (existing.Load(type.KNO, m_database))
                    type.KNO = NextEntryTypeCode(m_database);
                if (type.Insert(m_database))
                    inserted << type.KNO;
            } catch (const JetError& error) {
                // A busy file has to leave this handler to reach RunRetryingBusyFile; other
                // database errors are noted under the pasted code, and the loop goes on with the
                // next type.
                PassOnBusyFile(error);
                skipped << u'(' + code + u')' + type.NA + QStringLiteral("：") + DatabaseErrorText(error);
            }
        }, this);
        if (!ran)
            break;
    }
    // Also reached after 取消, so types inserted before it stay and are shown. The selection uses
    // the codes as stored, which can differ from the pasted ones.
    Fill();
    ClearSelection();
    SelectItemsByText(inserted);
    if (!skipped.isEmpty())
        VkMessageBox(QStringLiteral("下列分录类型没有粘贴：\n") + skipped.join(u'\n'), MB_OK | MB_ICONWARNING,
                     QString(), this);
}

void CZwFlxzList::CheckVouchers()
{
    CZwFlxzArray types;
    for (int row : GetSelectedItems())
        types << TypeOfRow(row);
    if (types.isEmpty())
        return;
    bool violated = false;
    {
        // The wait box lives until the end of this block, so it is gone before the final result is
        // shown.
        CVkWaitBox wait;
        CZwCerDirArray headers;
        LoadVoucherHeaders(QString(), headers, m_database);
        // All lines in one ordered pass, handed to their vouchers.
        QHash<QString, CZwP0Array> lines;
        for (JetRecordset rs = m_database.OpenRecordset(
                 QStringLiteral("Select Rtrim(TT),Rtrim(CER),Rtrim(KNO),F,MY,NU From P0 Where CER<>'' "
                                "Order By TT,CER,RN"));
             !rs.isEOF(); rs.moveNext()) {
            CZwP0 line;
            line.KNO = rs.getText(2);
            line.F = int(rs.getLong(3));
            line.MY = rs.getDouble(4);
            line.NU = rs.getDouble(5);
            // The key joins type and number just as the lookup by header does below; the two must
            // be built alike or a voucher would appear to have no lines. RN in the ordering keeps
            // the lines of a voucher in sequence.
            lines[rs.getText(0) + u'_' + rs.getText(1)] << line;
        }
        for (const CZwCerDir& header : std::as_const(headers)) {
            // A voucher without lines gets an empty array and is still tested.
            const CZwP0Array voucherLines = lines.value(header.TT + u'_' + header.CER);
            for (const CZwFlxz& type : std::as_const(types)) {
                if (!type.IsViolatedBy(voucherLines))
                    continue;
                violated = true;
                const QString question = QStringLiteral("凭证%1_%2不符合：\n(%3)%4\n对分录的限制！\n\t继续检测吗？")
                                             .arg(header.TT, header.CER, type.KNO, type.NA);
                // Asked for each violated type of each voucher. An answer other than 是 ends the
                // test at once, without the closing result.
                if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
                    return;
            }
        }
    }
    VkMessageBox(violated ? QStringLiteral("检测完毕，结果不正确！") : QStringLiteral("检测完毕，结果正确！"),
                 MB_OK | MB_ICONINFORMATION, QString(), this);
}

void CZwFlxzList::CheckUniqueness()
{
    CZwFlxzArray types;
    for (int row : GetSelectedItems())
        types << TypeOfRow(row);
    int first = 0;
    int second = 0;
    // On failure the call has set the two indexes into `types`, which follows the order of the
    // selected rows. One overlapping pair is reported.
    if (CheckEntryTypesUnique(types, first, second)) {
        VkMessageBox(QStringLiteral("检测完毕，符合唯一性！"), MB_OK | MB_ICONINFORMATION, QString(), this);
        return;
    }
    VkMessageBox(QStringLiteral("(%1)%2\n  和\n(%3)%4\n存在交叉部份！")
                     .arg(types[first].KNO, types[first].NA, types[second].KNO, types[second].NA),
                 MB_OK | MB_ICONERROR, QString(), this);
}

// ---------------------------------------------------------------- CZwFlxzDlg

CZwFlxzDlg::CZwFlxzDlg(JetDb& database, QWidget* parent) : CVkDlg(IDD, parent)
{
    setWindowTitle(QStringLiteral("分录类型"));
    m_pList = new CZwFlxzList(database, this);
    SetControlId(m_pList, IDC_LIST);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    resize(640, 360);
}

bool CZwFlxzDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // With focus movement off and IDOK as default, Enter reaches ValidateInput instead of moving
    // on to the next control.
    m_bEnterMovesFocus = false;
    SetDefID(IDOK);
    m_pList->InsertColumns({QStringLiteral("代码"), QStringLiteral("使用"), QStringLiteral("名称"),
                            QStringLiteral("借方科目"), QStringLiteral("贷方科目")},
                           {60, 45, 250, 125, 125});
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();
    m_pList->Fill();
    return true;
}

bool CZwFlxzDlg::ValidateInput()
{
    m_pList->OnModify();
    // Returning false keeps the dialog open, since IDOK here means modifying the selected type and
    // not finishing.
    return false;
}

// ---------------------------------------------------------------- CZwFlxzEditDlg

CZwFlxzEditDlg::CZwFlxzEditDlg(bool add, const QString& code, JetDb& database, QWidget* parent)
    : CVkDlg(IDD, parent), m_bAdd(add), m_strOldCode(code), m_database(database)
{
    setWindowTitle(add ? QStringLiteral("新增分录类型") : QStringLiteral("修改分录类型"));
    auto makeEdit = [this](int id, const QString& type, int limit) {
        auto* edit = new CVkEdit(this);
        SetControlId(edit, id);
        edit->SetInputType(type, limit);
        edit->setMaxLength(limit);
        return edit;
    };
    m_pCode = makeEdit(IDC_CODE, QStringLiteral("STRING DIGIT"), 4);
    m_pName = makeEdit(IDC_NAME, QStringLiteral("MDBSTRING"), 250);
    m_pDebit = makeEdit(IDC_DEBIT, QStringLiteral("STRING 0123456789-;?*"), 250);
    m_pCredit = makeEdit(IDC_CREDIT, QStringLiteral("STRING 0123456789-;?*"), 250);
    m_pUse0 = new QComboBox(this);
    SetControlId(m_pUse0, IDC_USE0);
    // The position of an item is the value stored: 0 for 禁止使用, 1 for 分录取数 and, in the second box,
    // 2 for 不指定. Reordering the items would change the meaning of saved types.
    m_pUse0->addItems({QStringLiteral("禁止使用"), QStringLiteral("分录取数")});
    m_pUse1 = new QComboBox(this);
    SetControlId(m_pUse1, IDC_USE1);
    m_pUse1->addItems({QStringLiteral("禁止使用"), QStringLiteral("分录取数"), QStringLiteral("不指定")});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("代码："), this), 0, 0);
    grid->addWidget(m_pCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("名称："), this), 1, 0);
    grid->addWidget(m_pName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("借方科目："), this), 2, 0);
    grid->addWidget(m_pDebit, 2, 1);
    grid->addWidget(MakeButton(IDC_PICK_DEBIT, QStringLiteral("...")), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("贷方科目："), this), 3, 0);
    grid->addWidget(m_pCredit, 3, 1);
    grid->addWidget(MakeButton(IDC_PICK_CREDIT, QStringLiteral("...")), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("本分录："), this), 4, 0);
    grid->addWidget(m_pUse0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("反向分录："), this), 5, 0);
    grid->addWidget(m_pUse1, 5, 1);
    LayOutAboveConfirmCancel(grid);
}

bool CZwFlxzEditDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    if (m_bAdd) {
        m_type = CZwFlxz();
        m_type.KNO = NextEntryTypeCode(m_database);
    } else if (!m_type.Load(m_strOldCode, m_database)) {
        // When the type cannot be loaded, the dialog still shows the code it was opened for,
        // beside the default values.
        m_type.KNO = m_strOldCode;
    }
    m_pCode->setText(m_type.KNO);
    m_pName->setText(m_type.NA);
    m_pDebit->setText(m_type.KNOJ);
    m_pCredit->setText(m_type.KNOD);
    // A stored value outside the items shows as no choice, and CheckEntryTypeInput then refuses
    // saving until one is made.
    m_pUse0->setCurrentIndex(m_type.Use0 >= 0 && m_type.Use0 < m_pUse0->count() ? m_type.Use0 : -1);
    m_pUse1->setCurrentIndex(m_type.Use1 >= 0 && m_type.Use1 < m_pUse1->count() ? m_type.Use1 : -1);
    return true;
}

bool CZwFlxzEditDlg::OnCommand(int id)
{
    if (id == IDC_PICK_DEBIT || id == IDC_PICK_CREDIT) {
        Pick(id == IDC_PICK_DEBIT ? m_pDebit : m_pCredit);
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CZwFlxzEditDlg::Pick(CVkEdit* patterns)
{
    CZwSubtDlg dialog(1, m_database, 3, QString(), 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() == IDOK && !dialog.m_selectedCodes.isEmpty()) {
        QString text = patterns->text();
        // The separator is added only where it is missing, because ";;" and a leading ";" are
        // refused on saving. "1001" with 2001 and 2002 picked becomes "1001;2001;2002".
        if (!text.isEmpty() && !text.endsWith(u';'))
            text += u';';
        patterns->setText(text + dialog.m_selectedCodes.join(u';'));
    }
    patterns->setFocus();
}

bool CZwFlxzEditDlg::ValidateInput()
{
    CZwFlxz type;
    type.NA = m_pName->text();
    type.KNOJ = m_pDebit->text();
    type.KNOD = m_pCredit->text();
    type.Use0 = m_pUse0->currentIndex();
    type.Use1 = m_pUse1->currentIndex();
    int field = 0;
    const QString refusal = CheckEntryTypeInput(type, m_pCode->text(), field);
    // Done before the refusal is handled, so an accepted code appears in its four-digit form even
    // when another field fails. An empty KNO means the code itself was refused, and the typed text
    // stays.
    m_pCode->setText(type.KNO.isEmpty() ? m_pCode->text() : type.KNO);
    if (!refusal.isEmpty()) {
        VkMessageBox(refusal, MB_OK | MB_ICONERROR, QString(), this);
        if (QWidget* control = GetDlgItem(field))
            control->setFocus();
        return false;
    }
    // The cleaned texts go back into the fields before saving, so after a failed save the operator
    // sees what was tried.
    m_pName->setText(type.NA);
    m_pDebit->setText(type.KNOJ);
    m_pCredit->setText(type.KNOD);
    bool saved = false;
    try {
        // Update is given the old code to find the record, as the code field may hold a new one.
        // An error leaves `saved` false, and the dialog stays open just as for a false result.
        saved = m_bAdd ? type.Insert(m_database) : type.Update(m_strOldCode, m_database);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    if (!saved) {
        m_pCode->setFocus();
        return false;
    }
    // Set only after a successful save, because the list reads the code to select from GetType
    // once the dialog has returned IDOK.
    m_type = type;
    return true;
}
