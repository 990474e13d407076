/*
 * Shows the currencies of a ledger database beside the dated exchange rates of the selected one,
 * and lets the user add, change and delete both. Each list loads its records into an array and
 * looks them up by row number, so array and rows must be refilled together after a write. To edit,
 * a list lends m_current by reference to an edit dialog, which checks the input, writes the
 * database and the log, and only then changes the lent record; the list then refills and finds the
 * row again by its key. Selecting a currency sets m_strCurrency in the rate list, which must
 * happen before that list is filled. The focus decides through m_nActive which list the dialog's
 * buttons act on.
 */
#include "ledger/ZwCurrencyDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"
#include "ui/VkListWindow.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Each log entry written here, for currencies and rates alike, carries this code.
constexpr int kLogCode = 20;

// The active-list marker: an arrow towards the active list (bitmaps 413 and 414).
QPixmap MarkerPicture(bool currencyActive)
{
    // The size matches the fixed size that the dialog gives the marker label.
    QPixmap picture(29, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 160));
    // The second arrow mirrors the first at x = 29 - x: the tip at 1 goes to 28, the head's base
    // at 11 to 18. The currency list stands on the left, so its arrow points left.
    const QPolygonF arrow = currencyActive
                                ? QPolygonF{{1, 8}, {11, 1}, {11, 5}, {28, 5}, {28, 11}, {11, 11}, {11, 15}}
                                : QPolygonF{{28, 8}, {18, 1}, {18, 5}, {1, 5}, {1, 11}, {18, 11}, {18, 15}};
    painter.drawPolygon(arrow);
    return picture;
}

// Removes commas and outer blanks from the formatted number, so a text like "1,234.5" is shown as
// "1234.5".
QString RateText(double value)
{
    return FormatNumber(value, 0, 0, 4).trimmed().remove(u',');
}

} // namespace

// ---------------------------------------------------------------- CZwCurrencyList

CZwCurrencyList::CZwCurrencyList(CZwCurrencyDlg* dialog, JetDb& db) : CVkListCtrl(dialog), m_pDialog(dialog), m_db(db)
{
}

// Gives an empty path while the database is closed. OnPaste compares this path with the
// clipboard's source to refuse a paste into the same file.
QString CZwCurrencyList::GetDatabasePath()
{
    return m_db.IsOpen() ? m_db.GetName() : QString();
}

// Rebuilds array and rows in one pass, in the same order, because the other methods use a row
// number as an index into m_currencies. The old rows go away, so callers that want a selection
// must set it afterwards.
void CZwCurrencyList::Fill()
{
    m_currencies.clear();
    DeleteAllItems();
    LoadCurrencyList(m_currencies, m_db);
    for (const CZwWbt& currency : std::as_const(m_currencies))
        AddRow({currency.WNO, currency.NA, currency.HO}, 0);
}

// Finds the row by its code after a refill, when old row numbers may no longer fit. An unknown
// code leaves both the selection and m_current as they were.
void CZwCurrencyList::SelectCode(const QString& code)
{
    const int row = SelectItemByText(code);
    if (row < 0)
        return;
    SelectOnly(row);
    SetFocusedItem(row);
    EnsureVisible(row);
    // Takes the record from the freshly loaded array, so m_current matches what the list shows.
    m_current = m_currencies.value(row);
}

void CZwCurrencyList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Cut});
}

bool CZwCurrencyList::IsCommandAllowed(int command)
{
    // Opening and changing work on one record, while deleting and copying take one or more.
    const int selected = int(GetSelectedItems().size());
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
        return selected == 1;
    case VkCmd::Delete:
    case VkCmd::Copy:
        return selected >= 1;
    case VkCmd::Cut:
        return false;
    case VkCmd::Paste:
        // This is the same number that GetClipboardFormat returns for this list.
        return ClipboardHasFormat(521);
    default:
        return true;
    }
}

// Keeps offering a new add dialog after each saved currency until the user cancels, so several can
// be entered in a row.
void CZwCurrencyList::OnNew()
{
    const QList<int> selected = GetSelectedItems();
    const bool none = selected.isEmpty();
    // The dialog needs a record to write its result into. In add mode it does not read this one,
    // so the choice only settles what m_current holds if the user cancels: the first selected
    // currency, else the last one, else a blank.
    m_current = !none ? m_currencies.value(selected.first())
                : !m_currencies.isEmpty() ? m_currencies.last() : CZwWbt();
    for (;;) {
        CZwCurrencyEditDlg dialog(m_db, m_current, 1, m_pDialog);
        if (dialog.DoModal() != IDOK)
            break;
        // The refill comes first, since the new code has no row until then. By now the dialog has
        // put the saved record into m_current.
        Fill();
        SelectCode(m_current.WNO);
    }
    if (none)
        m_pDialog->UpdateButtons();
}

void CZwCurrencyList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    m_current = m_currencies.value(selected.first());
    // The dialog changes m_current through its reference, so a copy is needed to tell whether
    // confirming altered anything. If not, the list is not reloaded.
    const CZwWbt before = m_current;
    CZwCurrencyEditDlg dialog(m_db, m_current, 0, m_pDialog);
    if (dialog.DoModal() == IDOK && !(m_current == before)) {
        Fill();
        SelectCode(m_current.WNO);
    }
}

// Tries each selected currency by itself: one that cannot be deleted is put aside for the closing
// message and does not stop the others.
void CZwCurrencyList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    QString note = QStringLiteral("删除外币科目：");
    QStringList kept;
    bool deleted = false;
    // The row numbers stay valid through the loop because m_currencies is not reloaded until Fill
    // below.
    for (int row : selected) {
        const QString code = m_currencies.value(row).WNO;
        if (CZwWbt::Delete(code, m_db)) {
            note += code + u' ';
            deleted = true;
        } else {
            kept << code + u' ' + m_currencies.value(row).NA;
        }
    }
    Fill();
    if (GetItemCount() > 0) {
        const int row = qMin(int(selected.size()), GetItemCount() - 1);
        SelectOnly(row);
        SetFocusedItem(row);
        EnsureVisible(row);
    }
    // Nothing is logged when every deletion was refused.
    if (deleted)
        CVkLogDb(kLogCode, note);
    if (!kept.isEmpty())
        VkMessageBox(QStringLiteral("下列外币已被科目或账户使用，没有删除：\n") + kept.join(u'\n'),
                     MB_OK | MB_ICONEXCLAMATION, kProgramCaption);
}

// Copies the currencies named on the clipboard from another database into this one, then selects
// the last of them.
void CZwCurrencyList::OnPaste()
{
    QStringList codes;
    bool cut = false;
    if (ReadClipboard(codes, cut) == 0)
        return;
    const QString path = GetClipboardSourcePath();
    // Source and target must be different files, so this test comes before the source is opened.
    if (SameDatabasePath(path, GetDatabasePath())) {
        VkMessageBox(QStringLiteral("不能就地粘贴！"), MB_OK);
        return;
    }
    // The path comes from the clipboard: the lists' one rule opens only a year file, read-only.
    std::unique_ptr<JetDb> opened;
    JetDb* sourceDb = OpenListPasteSource(path, opened);
    if (!sourceDb)
        return;
    QString note = QStringLiteral("复制外币科目：");
    for (const QString& code : std::as_const(codes)) {
        CopyCurrency(code, m_db, *sourceDb);
        note += code + u' ';
    }
    sourceDb->Close();
    Fill();
    if (GetItemCount() > 0) {
        SelectCode(codes.last());
        // Brings the rate list to the currency just selected. The call does nothing if that list
        // already stands on this code.
        m_pDialog->OnCurrencyChanged();
        CVkLogDb(kLogCode, note);
    }
}

// ---------------------------------------------------------------- CZwRateList

CZwRateList::CZwRateList(CZwCurrencyDlg* dialog, JetDb& db) : CVkListCtrl(dialog), m_pDialog(dialog), m_db(db)
{
}

// Loads the rates of m_strCurrency, so that field must be set first. Array and rows are rebuilt
// together, as a row number serves as an index into m_rates.
void CZwRateList::Fill()
{
    m_rates.clear();
    DeleteAllItems();
    LoadRates(m_strCurrency, m_rates, m_db);
    for (const CZwWbr& rate : std::as_const(m_rates))
        AddRow({rate.T, RateText(rate.MY1), RateText(rate.MY2)}, 0);
}

// Looks for the date as the text stored in the record, such as 20240305, which is also what the
// first column shows. An unknown date changes nothing.
void CZwRateList::SelectDate(const QString& date)
{
    const int row = SelectItemByText(date);
    if (row < 0)
        return;
    SelectOnly(row);
    SetFocusedItem(row);
    EnsureVisible(row);
    m_current = m_rates.value(row);
}

void CZwRateList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::SelectAll, VkCmd::InvertSelection});
}

bool CZwRateList::IsCommandAllowed(int command)
{
    const int selected = int(GetSelectedItems().size());
    switch (command) {
    case VkCmd::New:
        // A rate belongs to a currency, so this depends on the other list: exactly one currency
        // must be selected there, whatever is selected here.
        return m_pDialog->GetCurrencyList().GetSelectedItems().size() == 1;
    case VkCmd::Open:
    case VkCmd::Modify:
        return selected == 1;
    case VkCmd::Delete:
        return selected >= 1;
    case VkCmd::Cut:
    case VkCmd::Copy:
    case VkCmd::Paste:
        return false;
    default:
        return true;
    }
}

int CZwRateList::GetColumnFormat(int column)
{
    // The two amounts are aligned right, the date in column 0 left.
    return column > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

void CZwRateList::OnNew()
{
    // The dialog's OnAdd calls this method directly, so the rule of one selected currency is
    // checked again here.
    if (!IsCommandAllowed(VkCmd::New))
        return;
    const QList<int> selected = GetSelectedItems();
    const bool none = selected.isEmpty();
    m_current = !none ? m_rates.value(selected.first()) : !m_rates.isEmpty() ? m_rates.last() : CZwWbr();
    // As with currencies, the dialog returns after each saved rate until it is cancelled. Each
    // round refills the list and selects the date just stored.
    for (;;) {
        CZwRateEditDlg dialog(m_db, m_strCurrency, m_current, 1, m_pDialog);
        if (dialog.DoModal() != IDOK)
            break;
        Fill();
        SelectDate(m_current.T);
    }
    if (none)
        m_pDialog->UpdateButtons();
}

void CZwRateList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1)
        return;
    m_current = m_rates.value(selected.first());
    // Kept for comparison, because the dialog overwrites m_current when it saves.
    const CZwWbr before = m_current;
    CZwRateEditDlg dialog(m_db, m_strCurrency, m_current, 0, m_pDialog);
    if (dialog.DoModal() == IDOK && !(m_current == before)) {
        Fill();
        SelectDate(m_current.T);
    }
}

void CZwRateList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    QString note = QStringLiteral("删除科目“") + m_strCurrency + QStringLiteral("”下列时间的汇率：");
    // A rate is identified by currency and date together. Rows are read from the unchanged array,
    // which is reloaded only after the loop.
    for (int row : selected) {
        const QString date = m_rates.value(row).T;
        DeleteRate(m_strCurrency, date, m_db);
        note += date + u' ';
    }
    Fill();
    if (GetItemCount() > 0) {
        const int last = GetItemCount() - 1;
        SelectOnly(last);
        SetFocusedItem(last);
        EnsureVisible(last);
    }
    CVkLogDb(kLogCode, note);
}

// ---------------------------------------------------------------- CZwCurrencyDlg

CZwCurrencyDlg::CZwCurrencyDlg(JetDb& db, QWidget* parent) : CVkPosDlg(863, parent)
{
    m_pCurrencies = new CZwCurrencyList(this, db);
    m_pRates = new CZwRateList(this, db);
    SetControlId(m_pCurrencies, 1032);
    SetControlId(m_pRates, 1033);
    m_pMarker = new QLabel(this);
    SetControlId(m_pMarker, 1034);
    m_pMarker->setFixedSize(29, 16);

    auto* captions = new QHBoxLayout;
    captions->addWidget(new QLabel(QStringLiteral("币 种 目 录 资 料"), this), 1, Qt::AlignCenter);
    captions->addWidget(m_pMarker);
    captions->addWidget(new QLabel(QStringLiteral("汇  率"), this), 1, Qt::AlignCenter);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_pCurrencies, 1);
    lists->addWidget(m_pRates, 1);
    m_pAdd = MakeButton(1030, QStringLiteral("&A.增加"));
    m_pModify = MakeButton(1036, QStringLiteral("&R.修改"));
    m_pDelete = MakeButton(1037, QStringLiteral("&D.删除"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pModify);
    buttons->addWidget(m_pDelete);
    // Id 2 is the standard cancel id. OnCommand below does not handle it and leaves it to the base
    // class.
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(captions);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(720, 360);
}

// Fills both lists and selects their first rows before the signals are connected, so the start
// state is set here by hand and not through OnCurrencyChanged.
bool CZwCurrencyDlg::OnInitDialog()
{
    m_pCurrencies->Initialize();
    m_pCurrencies->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pCurrencies->InsertColumns({QStringLiteral("代码"), QStringLiteral("外币名称"), QStringLiteral("汇兑损益科目")},
                                 {80, 120, 120});
    m_pRates->Initialize();
    m_pRates->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pRates->InsertColumns({QStringLiteral("设置日期"), QStringLiteral("外币数"), QStringLiteral("本位币数")},
                            {90, 90, 90});
    m_pCurrencies->Fill();
    if (m_pCurrencies->GetItemCount() > 0) {
        m_pCurrencies->SelectOnly(0);
        // Must be set before the rate list is filled. With no currencies it keeps its initial
        // empty value.
        m_pRates->m_strCurrency = m_pCurrencies->m_currencies.value(0).WNO;
    }
    m_pRates->Fill();
    if (m_pCurrencies->GetItemCount() > 0 && m_pRates->GetItemCount() > 0)
        m_pRates->SelectOnly(0);
    // The rates must follow first, since UpdateButtons counts the rows and selection of the active
    // list. The connection is to the view's present selection model; giving the view another model
    // would replace that and lose the connection.
    connect(m_pCurrencies->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        OnCurrencyChanged();
        UpdateButtons();
    });
    connect(m_pRates->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CZwCurrencyDlg::UpdateButtons);
    // The focus goes to widgets inside a list control, so the filter is set on all its
    // descendants. Widgets created after this point are not watched.
    for (CVkListCtrl* list : {static_cast<CVkListCtrl*>(m_pCurrencies), static_cast<CVkListCtrl*>(m_pRates)})
        for (QWidget* view : list->findChildren<QWidget*>())
            view->installEventFilter(this);
    CVkPosDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("外币币种设置..."));
    // Also sets the first state of the buttons, through UpdateButtons.
    DrawActiveMarker();
    return true;
}

bool CZwCurrencyDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus within one of the lists changes the active one. Clicking a button may move the
    // focus, but the button lies in neither list, so its command still goes to the list used
    // before.
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && m_pCurrencies->isAncestorOf(widget))
            OnCurrencyListFocus();
        else if (widget && m_pRates->isAncestorOf(widget))
            OnRateListFocus();
    } else if (event->type() == QEvent::KeyRelease) {
        // Keys can change a selection, so the buttons are checked again on release. The event
        // itself is passed on to the base class.
        UpdateButtons();
    }
    return CVkPosDlg::eventFilter(watched, event);
}

void CZwCurrencyDlg::OnCurrencyListFocus()
{
    m_nActive = 1;
    DrawActiveMarker();
}

void CZwCurrencyDlg::OnRateListFocus()
{
    m_nActive = 0;
    DrawActiveMarker();
}

void CZwCurrencyDlg::OnCurrencyChanged()
{
    const QList<int> selected = m_pCurrencies->GetSelectedItems();
    // A currency list being refilled has no selection for a while. The rates shown stay until
    // there is a currency to replace them with.
    if (selected.isEmpty())
        return;
    const QString code = m_pCurrencies->m_currencies.value(selected.first()).WNO;
    // Selecting the same currency again, as happens after a refill, does not reload the rates or
    // lose the selection among them.
    if (code == m_pRates->m_strCurrency)
        return;
    m_pRates->m_strCurrency = code;
    m_pRates->Fill();
}

void CZwCurrencyDlg::DrawActiveMarker()
{
    m_pMarker->setPixmap(MarkerPicture(m_nActive == 1));
    // The buttons depend on m_nActive, so they are refreshed whenever the marker is.
    UpdateButtons();
}

// Sets the buttons from the active list. Call it after anything that changes the rows, the
// selection or the active list.
void CZwCurrencyDlg::UpdateButtons()
{
    CVkListCtrl& active = m_nActive ? static_cast<CVkListCtrl&>(*m_pCurrencies) : *m_pRates;
    const int rows = active.GetItemCount();
    const int selected = int(active.GetSelectedItems().size());
    m_pModify->setEnabled(rows > 0 && selected == 1);
    // Rows are enough here, even with none selected; OnDelete of either list returns at once on an
    // empty selection.
    m_pDelete->setEnabled(rows > 0);
    // A currency can be added at any time, a rate only while exactly one currency is selected,
    // which is the rule of CZwRateList::IsCommandAllowed.
    m_pAdd->setEnabled(m_nActive == 1 || m_pCurrencies->GetSelectedItems().size() == 1);
}

void CZwCurrencyDlg::OnAdd()
{
    if (m_nActive)
        m_pCurrencies->OnNew();
    else
        m_pRates->OnNew();
    UpdateButtons();
}

void CZwCurrencyDlg::OnModify()
{
    if (m_nActive)
        m_pCurrencies->OnModify();
    else
        m_pRates->OnModify();
}

void CZwCurrencyDlg::OnDelete()
{
    if (m_nActive)
        m_pCurrencies->OnDelete();
    else
        m_pRates->OnDelete();
    UpdateButtons();
}

// The ids are those given to the buttons in the constructor; 1034, the marker's id, is no command
// here.
bool CZwCurrencyDlg::OnCommand(int id)
{
    switch (id) {
    case 1030:
        OnAdd();
        return true;
    case 1036:
        OnModify();
        return true;
    case 1037:
        OnDelete();
        return true;
    default:
        return CVkPosDlg::OnCommand(id);
    }
}

// ---------------------------------------------------------------- CZwCurrencyEditDlg

CZwCurrencyEditDlg::CZwCurrencyEditDlg(JetDb& db, CZwWbt& currency, int add, QWidget* parent)
    : CVkPosDlg(865, parent), m_db(db), m_nAdd(add), m_currency(currency)
{
    m_nPlacement = 10;
    m_pCode = new QLineEdit(this);
    m_pName = new CVkEdit(this);
    m_pSubject = new CVkEdit(this);
    SetControlId(m_pCode, 1031);
    SetControlId(m_pName, 1032);
    SetControlId(m_pSubject, 1033);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("币种代码"), this), 0, 0);
    grid->addWidget(m_pCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("币种名称"), this), 1, 0);
    grid->addWidget(m_pName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("汇兑损益科目"), this), 2, 0);
    grid->addWidget(m_pSubject, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1034, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CZwCurrencyEditDlg::OnCommand(int id)
{
    if (id == 1034) {
        OnOK();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

bool CZwCurrencyEditDlg::OnInitDialog()
{
    m_pCode->setMaxLength(4);
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'\""), 10);
    m_pName->setMaxLength(10);
    m_pSubject->SetInputType(QStringLiteral("CLASSNOSTRING"));
    m_pSubject->setMaxLength(25);
    if (m_nAdd) {
        // The proposal is capped at the highest code that ValidateInput accepts: a next number of
        // 10000 would be offered as 9999.
        m_strCode = QString::number(qMin(GetNextCurrencyNumber(m_db), 9999));
        m_strName.clear();
        m_strSubject.clear();
    } else {
        // The old code is kept apart because the user may change the code, and the update needs
        // the old one to find the record.
        m_strCode = m_strOldCode = m_currency.WNO;
        m_strName = m_currency.NA;
        m_strSubject = m_currency.HO;
    }
    // Nothing here copies the texts into the fields directly, so they must be ready before the
    // base class starts the dialog.
    CVkPosDlg::OnInitDialog();
    setWindowTitle(m_nAdd ? QStringLiteral("增加外币币种...") : QStringLiteral("修改外币币种..."));
    return true;
}

bool CZwCurrencyEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // Outer blanks are dropped, so a name made only of blanks counts as empty in
        // ValidateInput.
        m_strCode = m_pCode->text().trimmed();
        m_strName = m_pName->text().trimmed();
        m_strSubject = m_pSubject->text().trimmed();
    } else {
        m_pCode->setText(m_strCode);
        m_pName->setText(m_strName);
        m_pSubject->setText(m_strSubject);
    }
    return true;
}

// Checks the input and also saves it: true means the currency is stored, logged and handed back to
// the caller. It works on the member texts, so DoDataExchange(true) must have run before it.
bool CZwCurrencyEditDlg::ValidateInput()
{
    bool number = false;
    // The flag tells a text that is no number, such as "12a", from a real value.
    const int code = m_strCode.toInt(&number);
    if (!number || code < 1 || code > 9999) {
        VkMessageBox(QStringLiteral("币种代码不能小于1或大于9999，请重输！"), MB_OK | MB_ICONEXCLAMATION, kProgramCaption);
        m_pCode->setFocus();
        return false;
    }
    // Codes are stored with four digits, so 7 becomes "0007". The field is updated too, so the
    // user sees the final form if a later check fails.
    m_strCode = QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
    m_pCode->setText(m_strCode);
    if (m_strName.isEmpty()) {
        VkMessageBox(QStringLiteral("币名不能为空，请重输!"), MB_OK | MB_ICONEXCLAMATION, kProgramCaption);
        m_pName->setFocus();
        return false;
    }
    if (!m_strSubject.isEmpty()) {
        if (m_db.TableExists(QStringLiteral("SUBT"))) {
            // Counts the subject itself and those below it, whose codes continue with a hyphen.
            // One match is accepted: a subject with two below it gives 3, an unknown one with none
            // below gives 0. Both texts are filled in by one arg call, so a percent sign typed by
            // the user is not taken for a placeholder.
            const long count = ExecScalarLong(
                m_db, QStringLiteral("Select Count(*) From Subt Where Trim(KNO)=%1 or Trim(KNO) Like '%2-*'")
                          .arg(JetQuote(m_strSubject), JetEscape(JetLikeLiteral(m_strSubject))));
            if (count != 1) {
                VkMessageBox(QStringLiteral("汇兑损益科目不存在或非最低明细科目，请重输！"), MB_OK | MB_ICONEXCLAMATION,
                             kProgramCaption);
                m_pSubject->setFocus();
                return false;
            }
        } else {
            // Without a subject table the entry cannot be checked, so it is dropped and the
            // currency is saved with no subject.
            m_strSubject.clear();
        }
    }
    const CZwWbt record(m_strCode, m_strName, m_strSubject);
    // Either call returns 0 when the record was not stored, which is reported as a code already in
    // use.
    const int saved = m_nAdd ? record.Insert(m_db) : UpdateCurrency(m_strOldCode, record, m_db);
    if (!saved) {
        VkMessageBox(QStringLiteral("代码为") + m_strCode + QStringLiteral("的外币已存在，重新指定代码！"), MB_OK);
        return false;
    }
    // Set only after a successful save, so a refused or cancelled dialog leaves the caller's
    // record untouched. This is a reference to the list's m_current, which must outlive the
    // dialog.
    m_currency = record;
    CVkLogDb(kLogCode, m_nAdd ? QStringLiteral("设置外币(") + m_strCode + QStringLiteral(")：") + m_strName
                              : QStringLiteral("修改外币(") + m_strOldCode + QStringLiteral(")为：") + m_strCode);
    return true;
}

// ---------------------------------------------------------------- CZwRateEditDlg

CZwRateEditDlg::CZwRateEditDlg(JetDb& db, const QString& currency, CZwWbr& rate, int add, QWidget* parent)
    : CVkPosDlg(864, parent), m_db(db), m_strCurrency(currency), m_nAdd(add), m_rate(rate)
{
    m_nPlacement = 10;
    m_pYear = new QLineEdit(this);
    m_pMonth = new QLineEdit(this);
    m_pDay = new QLineEdit(this);
    m_pForeign = new CVkEdit(this);
    m_pBase = new CVkEdit(this);
    SetControlId(m_pYear, 1009);
    SetControlId(m_pMonth, 1062);
    SetControlId(m_pDay, 1063);
    SetControlId(m_pForeign, 1010);
    SetControlId(m_pBase, 1011);
    // Each field is wide enough for one digit more than its maximum length, five for the year and
    // three for month and day, plus 12 pixels.
    for (QLineEdit* edit : {m_pYear, m_pMonth, m_pDay})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(edit == m_pYear ? QStringLiteral("00000") : QStringLiteral("000")) + 12);
    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("设置时间"), this));
    date->addWidget(m_pYear);
    date->addWidget(new QLabel(QStringLiteral("年"), this));
    date->addWidget(m_pMonth);
    date->addWidget(new QLabel(QStringLiteral("月"), this));
    date->addWidget(m_pDay);
    date->addWidget(new QLabel(QStringLiteral("日"), this));
    date->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("外币数"), this), 0, 0);
    grid->addWidget(m_pForeign, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("本位币数"), this), 1, 0);
    grid->addWidget(m_pBase, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1012, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(date);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CZwRateEditDlg::OnCommand(int id)
{
    if (id == 1012) {
        OnOK();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

bool CZwRateEditDlg::OnInitDialog()
{
    m_pYear->setMaxLength(4);
    m_pMonth->setMaxLength(2);
    m_pDay->setMaxLength(2);
    for (CVkEdit* edit : {m_pForeign, m_pBase}) {
        edit->SetInputType(QStringLiteral("NUMBER"), 12, 2);
        edit->setMaxLength(14);
    }
    if (m_nAdd) {
        // The year comes from the open year file if there is one, month and day from today. On 5
        // March with a 2023 file, 2023, 3 and 5 are proposed. A 29 February can thus meet a year
        // without one, which ValidateInput refuses.
        int year = QDate::currentDate().year();
        if (CVkAppServices* app = GetAppServices())
            if (CVkYearFile* file = app->GetYearFilePtr())
                year = file->GetYear();
        const QDate today = QDate::currentDate();
        m_strYear = QString::number(year);
        m_strMonth = QString::number(today.month());
        m_strDay = QString::number(today.day());
        m_strForeign = QStringLiteral("100");
        // The base amount is left blank and must be entered, since blank text reads as 0 and is
        // refused.
        m_strBase.clear();
    } else {
        // Kept as the key of the stored rate, because the date itself may be changed.
        m_strOldDate = m_rate.T;
        // The date is text of eight digits: 20240305 gives 2024, 03 and 05.
        m_strYear = m_rate.T.left(4);
        m_strMonth = m_rate.T.mid(4, 2);
        m_strDay = m_rate.T.right(2);
        m_strForeign = QString::number(m_rate.MY1, 'f', 2);
        m_strBase = QString::number(m_rate.MY2, 'f', 2);
    }
    CVkPosDlg::OnInitDialog();
    setWindowTitle(m_nAdd ? QStringLiteral("增加汇率...") : QStringLiteral("修改汇率..."));
    return true;
}

bool CZwRateEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strYear = m_pYear->text().trimmed();
        m_strMonth = m_pMonth->text().trimmed();
        m_strDay = m_pDay->text().trimmed();
        m_strForeign = m_pForeign->text().trimmed();
        m_strBase = m_pBase->text().trimmed();
    } else {
        m_pYear->setText(m_strYear);
        m_pMonth->setText(m_strMonth);
        m_pDay->setText(m_strDay);
        m_pForeign->setText(m_strForeign);
        m_pBase->setText(m_strBase);
    }
    return true;
}

// Checks the input in field order, stops at the first bad value, then stores the rate. As in the
// currency dialog, true means saved and logged, and the texts must have been read from the fields
// before.
bool CZwRateEditDlg::ValidateInput()
{
    // Returns false each time, so a check can show its message, set the focus and leave in one
    // statement.
    auto refuse = [](const QString& message, QWidget* field) {
        VkMessageBox(message, MB_OK | MB_ICONSTOP, kProgramCaption);
        field->setFocus();
        return false;
    };
    // toInt gives 0 for text that is no number, which the range checks below refuse.
    const int year = m_strYear.toInt(), month = m_strMonth.toInt(), day = m_strDay.toInt();
    if (year < 1990 || year > 9999)
        return refuse(QStringLiteral("设置的年份不合理，输入一数!"), m_pYear);
    if (month < 1 || month > 12)
        return refuse(QStringLiteral("设置的月份不合理，输入一数!"), m_pMonth);
    // Needs the month checked first, since QDate(year, month, 1) must be a valid date. February
    // allows 29 days in 2024 and 28 in 2023.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        return refuse(QStringLiteral("设置的日期不合理，输入一数!"), m_pDay);
    // Text that cannot be read as a number gives 0, so the lower limit refuses it together with
    // zero and negative amounts.
    const double foreign = m_strForeign.toDouble(), base = m_strBase.toDouble();
    if (foreign < 0.000001)
        return refuse(QStringLiteral("外币数不合理，输入一数!"), m_pForeign);
    if (base < 0.000001)
        return refuse(QStringLiteral("本位币数不合理，输入一数!"), m_pBase);
    // Zero padding gives a fixed width, 2024, 3 and 5 becoming 20240305, so that dates sort
    // correctly as text.
    const QString date = QStringLiteral("%1%2%3")
                             .arg(year, 4, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(day, 2, 10, QLatin1Char('0'));
    const CZwWbr record(date, foreign, base);
    // A changed date that clashes with another rate leaves the stored rates as they were.
    JetTransaction transaction(m_db);
    // The old rate goes first; otherwise a change of the amounts alone would clash with its own
    // date on insertion.
    if (!m_nAdd)
        DeleteRate(m_strCurrency, m_strOldDate, m_db);
    // Leaving here skips the commit, so the deletion above does not last either.
    if (!InsertRate(m_strCurrency, record, m_db)) {
        VkMessageBox(QStringLiteral("当前设置日期的汇率已存在，重新指定一个日期！"), MB_OK);
        m_pYear->setFocus();
        return false;
    }
    transaction.commit();
    // The caller's record changes only after the commit. It gets the rounded amounts, and the list
    // compares these with its earlier copy to decide whether to reload.
    m_rate = CZwWbr(date, RoundAmount(foreign), RoundAmount(base));
    CVkLogDb(kLogCode, (m_nAdd ? QStringLiteral("设置外币(") : QStringLiteral("修改外币(")) + m_strCurrency +
                           QStringLiteral(")的汇率，时间：") + date);
    return true;
}
