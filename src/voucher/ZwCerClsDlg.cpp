/*
 * Lets a user list, add, change, delete and paste the voucher classes of one year file. The list
 * dialog owns a list control that loads the classes into an array and shows them row for row, so a
 * row number doubles as an array index until the next reload. New and Modify open the edit dialog,
 * which stores the class itself while it validates, so the list only has to reload and reselect
 * after an OK. Deletion and pasting write from the list control directly, one class at a time, and
 * skip those that are refused. Changes end in the log.
 */
#include "voucher/ZwCerClsDlg.h"

#include "admin/VkLogDb.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "voucher/VoucherStore.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {


// Log 102. A long note is cut and marked with "……" so that, marks included, it stays within
// the 230 bytes the log keeps whole.
void LogClasses(QString note)
{
    // The cut leaves room for the mark: "……" takes 4 bytes in GB18030, so a note of 300 bytes
    // keeps at most 226 and ends at 230 or less.
    const QString mark = QStringLiteral("……");
    if (Gb18030Width(note) > 230)
        note = CutToGb18030Width(note, 230 - Gb18030Width(mark)) + mark;
    CVkLogDb(1, 2, note);
}

} // namespace

// ---------------------------------------------------------------- CZwCerClsList

CZwCerClsList::CZwCerClsList(JetDb& database, CZwCerClsDlg* dialog, QWidget* parent)
    : CVkListCtrl(parent), m_database(database), m_pDialog(dialog)
{
}

QString CZwCerClsList::GetDatabasePath()
{
    return m_database.GetName();
}

void CZwCerClsList::Fill()
{
    // LoadVoucherClasses appends, so the array is cleared together with the rows. Both must be
    // refilled in the same order, because the handlers use a row number as index into m_classes.
    DeleteAllItems();
    m_classes.clear();
    LoadVoucherClasses(m_classes, m_database);
    for (const CZwCerCls& cls : m_classes)
        AddRow({cls.CNO, cls.NA}, 0);
}

bool CZwCerClsList::IsCommandAllowed(int command)
{
    // The commands that work on one class need exactly one selected row, those that take a set
    // need at least one, and the rest do not depend on the selection.
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify: return GetSelectedCount() == 1;
    case VkCmd::Delete:
    case VkCmd::Copy: return GetSelectedCount() >= 1;
    default: return true;
    }
}

void CZwCerClsList::SelectClass(const QString& code)
{
    // A code that no class has selects the first row, since FindVoucherClass answers 0 for it. The
    // empty list is left before that, as it has no row 0.
    ClearSelection();
    if (m_classes.isEmpty())
        return;
    SelectOnly(FindVoucherClass(code, m_classes));
}

void CZwCerClsList::OnNew()
{
    // The pattern for the new class is the first selected row, else the last class: with three
    // classes and no selection, row 2. An empty list gives row -1 and so a blank pattern.
    const QList<int> selected = GetSelectedItems();
    const int row = selected.isEmpty() ? int(m_classes.size()) - 1 : selected.first();
    m_prototype = row >= 0 ? m_classes[row] : CZwCerCls();
    // The dialog comes up again after each saved class, so several can be entered in a row until
    // one is cancelled. Each saved class becomes the pattern for the next, which takes over its
    // name but not its code.
    for (;;) {
        CZwCerClsEditDlg dialog(m_database, m_prototype, true, this);
        if (dialog.DoModal() != IDOK)
            break;
        Fill();
        SelectClass(dialog.GetClass().CNO);
        m_prototype = dialog.GetClass();
    }
    m_pDialog->UpdateButtons();
}

void CZwCerClsList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1 || selected.first() >= m_classes.size())
        return;
    // The copy holds the class as it was before the dialog, so an OK that changed nothing can be
    // told apart and skips the reload.
    const CZwCerCls original = m_classes[selected.first()];
    CZwCerClsEditDlg dialog(m_database, original, false, this);
    if (dialog.DoModal() == IDOK && !(dialog.GetClass() == original)) {
        Fill();
        SelectClass(dialog.GetClass().CNO);
    }
    m_pDialog->UpdateButtons();
}

void CZwCerClsList::OnDelete()
{
    // The rows stay valid as indexes through the loop because the list is reloaded only after it.
    // No transaction surrounds the loop: a class refused here does not bring back those already
    // deleted.
    const QList<int> selected = GetSelectedItems();
    QString note = QStringLiteral("删除凭证类别：");
    for (int row : selected) {
        // value() gives a blank class for a row outside the array, and its empty code is skipped.
        const QString code = m_classes.value(row).CNO;
        if (code.isEmpty())
            continue;
        // The prefix is compared with its case: vouchers of "a" do not hold class "A".
        const long vouchers = CountOf(m_database,
                                    QStringLiteral("Select Count(*) From CerDir Where strcomp(LEFT(CER,%1),?,0)=0")
                                        .arg(code.size()),
                                    {code});
        // For the code "AB" the count takes the vouchers whose number starts with these two
        // characters, such as "AB01"; a single one keeps the class.
        if (vouchers < 1) {
            m_database.Execute(QStringLiteral("Delete From CerCls Where Trim(CNO)=?"), {code}, dbFailOnError);
            note += code + u' ';
        } else {
            VkMessageBox(QStringLiteral("类别字“") + code + QStringLiteral("”已存在记账凭证，不能删除！"), MB_OK, QString(),
                         this);
        }
    }
    Fill();
    if (GetItemCount() > 0)
        SelectOnly(std::min<int>(int(selected.size()), GetItemCount() - 1));
    // Also a deletion that empties the list is logged.
    LogClasses(note);
    m_pDialog->UpdateButtons();
}

void CZwCerClsList::OnPaste()
{
    QStringList codes;
    bool cut = false;
    if (ReadClipboard(codes, cut) == 0)
        return;
    // The length check below reads row 0, so a list that is empty while the table has classes is
    // loaded first.
    if (GetItemCount() == 0 && CountOf(m_database, QStringLiteral("Select Count(*) From CerCls")) > 0)
        Fill();
    // Comparing one code from each side is enough, as the codes of a year have one length. An
    // empty list accepts either length.
    if (GetItemCount() > 0 && GetItemText(0, 0).size() != codes.first().size()) {
        VkMessageBox(QStringLiteral("类别字长度不相等，不能粘贴！"), MB_OK, QString(), this);
        return;
    }
    const QString sourcePath = GetClipboardSourcePath();
    if (SameDatabasePath(sourcePath, GetDatabasePath())) {
        VkMessageBox(QStringLiteral("不能就地粘贴！"), MB_OK, QString(), this);
        return;
    }
    std::unique_ptr<JetDb> opened;
    // The source may be a database held by `opened`, which is therefore released only after the
    // last name has been read through it.
    JetDb* source = OpenListPasteSource(sourcePath, opened, this);
    if (!source)
        return;
    QString note = QStringLiteral("从") + sourcePath + QStringLiteral("粘贴凭证类别：");
    for (const QString& code : codes) {
        CZwCerCls cls;
        cls.CNO = code;
        // Only the codes come from the clipboard; the names are looked up in the source file.
        cls.NA = VoucherClassName(code, *source);
        // A duplicate, or a year that has vouchers, keeps its classes without a word.
        CZwCerCls::Insert(cls, m_database);
        note += code + u' ';
    }
    opened.reset();
    Fill();
    if (GetItemCount() > 0) {
        SelectClass(codes.last());
        LogClasses(note);
    }
    m_pDialog->UpdateButtons();
}

void CZwCerClsList::SelectAll()
{
    CVkListCtrl::SelectAll();
    m_pDialog->UpdateButtons();
}

// ---------------------------------------------------------------- CZwCerClsDlg

CZwCerClsDlg::CZwCerClsDlg(JetDb& database, QWidget* parent) : CVkDlg(875, parent), m_database(database)
{
    setWindowTitle(QStringLiteral("设置凭证类别..."));
    auto* heading = new QLabel(QStringLiteral("凭 证 类 别 表"), this);
    heading->setAlignment(Qt::AlignCenter);
    m_pList = new CZwCerClsList(database, this, this);
    SetControlId(m_pList, 1009);
    // The button numbers are the ones OnCommand switches on; closing has no case there and goes to
    // the base class.
    QPushButton* add = MakeButton(1006, QStringLiteral("&A.新增"));
    m_pModify = MakeButton(1007, QStringLiteral("&M.修改"));
    m_pDelete = MakeButton(1008, QStringLiteral("&D.删除"));
    QPushButton* close = MakeButton(IDCANCEL, QStringLiteral("&X.关闭"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add, m_pModify, m_pDelete, close})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(m_pList, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body);
}

bool CZwCerClsDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The columns must exist before Fill adds rows. The selection signal is connected after Fill,
    // so loading does not run UpdateButtons.
    m_pList->InsertColumns({QStringLiteral("类别字"), QStringLiteral("类别名称")}, {80, 120});
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();
    m_pList->Fill();
    connect(m_pList->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CZwCerClsDlg::UpdateButtons);
    if (m_pList->GetItemCount() > 0) {
        m_pList->SelectOnly(0);
    } else if (CountOf(m_database, QStringLiteral("Select Count(*) From CerDir")) >= 1) {
        VkMessageBox(QStringLiteral("本年度已有记账凭证，不能再设置凭证类别!"), MB_OK | MB_ICONWARNING, kProgramCaption, this);
        EndDialog(IDCANCEL);
        return false;
    }
    // Sets the buttons for an empty list too, where no row was selected and no selection signal
    // came.
    UpdateButtons();
    return true;
}

void CZwCerClsDlg::UpdateButtons()
{
    const int rows = m_pList->GetItemCount();
    const int selected = m_pList->GetSelectedCount();
    // These are the same selection rules as in IsCommandAllowed, so the buttons and the commands
    // of the list should be changed together.
    m_pModify->setEnabled(rows > 0 && selected == 1);
    m_pDelete->setEnabled(rows > 0 && selected > 0);
}

bool CZwCerClsDlg::OnCommand(int id)
{
    switch (id) {
    case 1006: m_pList->OnNew(); return true;
    case 1007:
        // The list is asked again here, so a command that arrives while the selection does not fit
        // is swallowed without effect.
        if (m_pList->IsCommandEnabled(VkCmd::Modify))
            m_pList->OnModify();
        return true;
    case 1008:
        if (m_pList->IsCommandEnabled(VkCmd::Delete))
            m_pList->OnDelete();
        return true;
    default: return CVkDlg::OnCommand(id);
    }
}

// ---------------------------------------------------------------- CZwCerClsEditDlg

CZwCerClsEditDlg::CZwCerClsEditDlg(JetDb& database, const CZwCerCls& cls, bool add, QWidget* parent)
    : CVkDlg(876, parent), m_database(database), m_class(cls), m_strOldCode(cls.CNO), m_bAdd(add)
{
    setWindowTitle(add ? QStringLiteral("增加凭证类别...") : QStringLiteral("修改凭证类别..."));
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, 1011);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1012);
    m_pOk = MakeButton(1010, QStringLiteral("&S.确认"));
    QPushButton* cancel = MakeButton(IDCANCEL, QStringLiteral("&X.取消"));
    // Connected only once m_pOk exists, because OnTextChanged uses it.
    connect(m_pCode, &QLineEdit::textChanged, this, &CZwCerClsEditDlg::OnTextChanged);
    connect(m_pName, &QLineEdit::textChanged, this, &CZwCerClsEditDlg::OnTextChanged);

    auto* form = new QVBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("类别字："), this));
    form->addWidget(m_pCode);
    form->addWidget(new QLabel(QStringLiteral("类别名称："), this));
    form->addWidget(m_pName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

int CZwCerClsEditDlg::AllowedCodeLength()
{
    // Once another class or a voucher exists, the longest stored code sets the length. With "A" as
    // the only class and no voucher, adding allows 1 character, while changing "A" itself allows
    // 2, because no other code or number depends on its length.
    const long vouchers = CountOf(m_database, QStringLiteral("Select Count(*) From CerDir"));
    const long classes = CountOf(m_database, QStringLiteral("Select Count(*) From CerCls"));
    if (vouchers > 0 || classes > 1 || (classes == 1 && m_bAdd))
        return int(CountOf(m_database, QStringLiteral("Select Max(Len(Trim(CNO))) From CerCls")));
    return 2;
}

bool CZwCerClsEditDlg::OnInitDialog()
{
    m_nLength = AllowedCodeLength();
    // At least one character can be typed even if the length comes out as 0.
    m_pCode->SetInputType(QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::max(m_nLength, 1));
    m_pCode->setMaxLength(std::max(m_nLength, 1));
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'\""), 20);
    m_pName->setMaxLength(20);
    // Adding starts with an empty code but keeps the pattern's name. Both strings are set before
    // the base call, as DoDataExchange copies them into the fields.
    m_strCode = m_bAdd ? QString() : m_class.CNO;
    m_strName = m_class.NA;
    CVkDlg::OnInitDialog();
    // Called directly because setting a field to the text it already has sends no textChanged; an
    // empty new class would otherwise leave the confirm button enabled.
    OnTextChanged();
    return true;
}

bool CZwCerClsEditDlg::DoDataExchange(bool saveAndValidate)
{
    // ValidateInput works on these strings and not on the fields, so they have to be fetched
    // before it runs.
    if (saveAndValidate) {
        m_strCode = m_pCode->text();
        m_strName = m_pName->text();
    } else {
        m_pCode->setText(m_strCode);
        m_pName->setText(m_strName);
    }
    return true;
}

bool CZwCerClsEditDlg::OnCommand(int id)
{
    if (id == 1010) {
        OnOK();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CZwCerClsEditDlg::OnTextChanged()
{
    m_pOk->setEnabled(!m_pCode->text().isEmpty() && !m_pName->text().isEmpty());
}

bool CZwCerClsEditDlg::Refuse(const QString& message, QWidget* focus)
{
    // The result is false in every case, so that ValidateInput can show the message and fail in
    // one return statement.
    VkMessageBox(message, MB_OK | MB_ICONWARNING, kProgramCaption, this);
    focus->setFocus();
    return false;
}

bool CZwCerClsEditDlg::ValidateInput()
{
    if (m_strCode.isEmpty())
        return Refuse(QStringLiteral("类别字不能为空，请重输!"), m_pCode);
    if (m_strName.isEmpty())
        return Refuse(QStringLiteral("类别名称不能为空，请重输!"), m_pName);
    // The length is worked out again, as the classes may have changed since the dialog opened. The
    // field limits only the maximum, so in a year with codes of 2 characters a typed "A" gets this
    // far and is refused here.
    m_nLength = AllowedCodeLength();
    const long vouchers = CountOf(m_database, QStringLiteral("Select Count(*) From CerDir"));
    const long classes = CountOf(m_database, QStringLiteral("Select Count(*) From CerCls"));
    const bool lengthFixed = classes > 1 || (classes == 1 && m_bAdd) || (vouchers > 0 && !m_bAdd);
    if (lengthFixed && m_strCode.size() != m_nLength)
        return Refuse(QStringLiteral("类别字应为%1个字符，请重输!").arg(m_nLength), m_pCode);

    CZwCerCls cls;
    cls.CNO = m_strCode;
    cls.NA = m_strName;
    bool stored = false;
    // Validation also does the saving, so its true result means that the class is stored. A
    // database error becomes a refusal, with m_class still as before.
    try {
        stored = m_bAdd ? CZwCerCls::Insert(cls, m_database) : CZwCerCls::Rename(m_strOldCode, cls, m_database);
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        // A locked file, or the generator's file refusing the renumbered references.
        return Refuse(QStringLiteral("凭证类别没有保存，凭证和相关数据文件都没有改动：\n") + DatabaseErrorText(error), m_pCode);
    }
    // Rename answers false both for a taken code and for vouchers in a closed month, so a count
    // picks the message. With month "03" closed, a voucher "A001" in "02" blocks a new code for
    // class "A".
    if (!stored) {
        // A new code is also refused while the class has vouchers in a closed month.
        const bool closedVouchers =
            !m_bAdd && cls.CNO != m_strOldCode
            && CountOf(m_database,
                     QStringLiteral("Select Count(*) From CerDir Where TT<=? And Left(Trim(CER),%1)=?")
                         .arg(m_strOldCode.size()),
                     {ClosedMonthCode(m_database), m_strOldCode})
                   > 0;
        return Refuse(closedVouchers ? QStringLiteral("类别字“%1”在已月结的月份中有记账凭证，不能修改类别字！").arg(m_strOldCode)
                                     : QStringLiteral("类别字已存在，请重输!"),
                      m_pCode);
    }
    // Set only after the store succeeded, because the list reselects and logs by what GetClass
    // returns as saved.
    m_class = cls;
    LogClasses((m_bAdd ? QStringLiteral("增加") : QStringLiteral("修改")) + QStringLiteral("凭证类别：") + cls.NA
               + u'(' + cls.CNO + u')');
    return true;
}
