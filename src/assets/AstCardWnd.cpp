/*
 * Runs the asset card window: a list of the group's cards beside a form for one card. The document
 * holds that card twice, m_card as edited and m_saved as last loaded or stored, and the difference
 * decides whether there is something to save. TakeValues brings the controls into m_card,
 * ShowValues writes m_card back to them, and BuildSheet lays out the drawn sheet under the
 * controls. Choosing a row leads through OnSelectionChanged and LoadCard to the document's
 * OnOpenFrame, which reads the card. The frame sends commands to the pane that last had the focus.
 */
#include "assets/AstCardWnd.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "docview/DocFactory.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkFormView.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/ToolIcons.h"
#include "ui/VkDlg.h"
#include "ui/VkEdit.h"
#include "ui/VkPhraseCombo.h"
#include "ui/VkWaitBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QValidator>
#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Without this right the document is read-only, the card's controls are disabled and deleting is
// refused.
const QString kEditRight = QStringLiteral("0130");

// The printed names of the methods 0 to 3.
QString MethodName(int method)
{
    // The index is the card's K. A value outside 0 to 3, such as the -1 of a combo box with
    // nothing chosen, prints as nothing.
    static const char16_t* const names[] = {u"平均年限法", u"工作量法", u"年数和法", u"双倍余额递减法"};
    return method >= 0 && method < 4 ? QString::fromUtf16(names[method]) : QString();
}

// A number as an edit shows it: at most `decimals` decimals, no separators, empty for zero.
QString EditNumberText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a decimal point, otherwise 100 would shrink to 1. With 6 decimals
    // 12.5 is printed as 12.500000 and cut to 12.5; with 2 decimals 3 becomes 3.00, then "3." and
    // then 3.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value can round to zero and keep its sign: -0.001 with 2 decimals prints as
    // -0.00, is cut to -0 and ends up empty too.
    return text == u"0" || text == u"-0" ? QString() : text;
}

// The remark as stored (CR LF between lines) and as the edit shows it.
QString StoredLines(const QString& text)
{
    QString lines = text;
    // Existing CR LF pairs are folded to LF first. Without this step the next replacement would
    // turn each pair into CR CR LF, and the text would grow with every pass.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\n', QStringLiteral("\r\n"));
    return lines;
}

// The subject picker of the ledger in a mode (1 lowest level, 2 any level) starting at a
// code; false when cancelled.
bool PickSubject(JetDb& db, int mode, const QString& start, QWidget* parent, QString& chosen)
{
    CZwSubtDlg dialog(1, db, mode, start, 0, 0, 0, 0, 0, 0, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // When no code was selected in the list, the level code of the dialog is taken; if that is
    // empty as well, the choice counts as cancelled.
    chosen = !dialog.m_selectedCodes.isEmpty() ? dialog.m_selectedCodes.first() : dialog.m_strLevelCode;
    return !chosen.isEmpty();
}

// A phrase field refuses the characters that would break the stored phrase rows.
class PhraseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Invalid makes the edit refuse the whole change, so a pasted text with one such character
        // is not taken at all. An empty text passes.
        for (QChar c : input)
            if (c == u'\'' || c == u'|' || c == u'[' || c == u']' || c == u'\\')
                return Invalid;
        return Acceptable;
    }
};

// The controls of the form in their cells: id, cell, width, height (pixels, as laid out for
// the screen area of 662 x 470).
struct ControlPlace {
    int id;
    // The index of the cell in BuildSheet's cells array, which the control is laid over.
    int cell;
    int width;
    int height;
};
// For example, edit 1012 lies over cell 1, the value cell right of the caption 代码, and the remark
// 1026 over cell 41, the last one.
const ControlPlace kPlaces[] = {
    {1012, 1, 120, 22},  {1028, 5, 540, 22},  {1029, 7, 225, 22},  {1032, 9, 225, 22},  {1015, 13, 120, 22},
    {1030, 15, 120, 22}, {1017, 17, 120, 22}, {1018, 19, 120, 22}, {1019, 21, 120, 22}, {1020, 23, 120, 22},
    {1021, 26, 120, 22}, {1022, 29, 120, 22}, {1027, 31, 120, 22}, {1031, 33, 120, 22}, {1024, 35, 120, 22},
    {1025, 39, 50, 22},  {1026, 41, 580, 80},
};
// The three subject pickers sit just left of the name cells, at the right end of the code cells.
const ControlPlace kPickers[] = {{1036, 2, 24, 22}, {1034, 24, 24, 22}, {1035, 27, 24, 22}};

} // namespace

// ---------------------------------------------------------------- CAstCardDoc

CAstCardDoc::CAstCardDoc() : m_group(1)
{
}

void CAstCardDoc::OnInitDocument()
{
    m_sheet.m_nScreenMarginLeft = 10;
    m_sheet.m_nScreenMarginTop = 30;
    m_sheet.m_nScreenMarginRight = 10;
    m_sheet.m_nScreenMarginBottom = 0;
    m_sheet.m_nScreenWidth = 662;
    m_sheet.m_nScreenHeight = 470;
    if (CVkDocTemplate* docTemplate = GetDocTemplate()) {
        // The two conditions are the group code and the card code that OnCloseDocument left at the
        // last closing. Any other number of them is replaced by group 171 and no card, so the two
        // reads below stay within the list.
        if (docTemplate->m_conditions.size() != 2)
            docTemplate->m_conditions = {QStringLiteral("171"), QString()};
        m_strGroupCode = docTemplate->m_conditions[0];
        m_strCardCode = docTemplate->m_conditions[1];
    } else {
        m_strGroupCode = QStringLiteral("171");
        m_strCardCode.clear();
    }
    m_group.Code() = m_strGroupCode;
}

// Asks for the group before anything is loaded; cancelling gives false. With group 171-01 chosen,
// a kept card 171-01-3 stays and 171-02 is dropped. The hyphen added to the group keeps 171-010
// from passing as one of its members.
bool CAstCardDoc::QueryBeforeLoad(bool)
{
    if (!m_pDatabase)
        return false;
    QString chosen;
    if (!PickSubject(*m_pDatabase, 2, m_strGroupCode, nullptr, chosen))
        return false;
    // The group's name is read as the window fills: a file another operator holds then is
    // tried again with the group chosen, not from the choice.
    m_strGroupCode = chosen;
    // The card kept from the last opening is shown only when it lies in the group chosen now:
    // another group's card would stand beside a list that does not hold it.
    if (!m_strCardCode.isEmpty() && !m_strGroupCode.isEmpty() && m_strCardCode != m_strGroupCode
        && !m_strCardCode.startsWith(m_strGroupCode + u'-'))
        m_strCardCode.clear();
    return true;
}

void CAstCardDoc::ShowEmptyCard()
{
    m_card.Clear();
    m_strCardCode.clear();
    // The blank card is also the saved one, so nothing counts as modified until something is
    // entered.
    m_saved = m_card;
    BuildSheet(false);
    if (CAstCardFrmView* form = GetFormView()) {
        form->ShowValues();
        form->GetForm()->update();
        form->EnableControls();
    }
}

void CAstCardDoc::OnNewCard()
{
    // The card shown is asked about first, as when another card is chosen; Cancel keeps it.
    if (!SaveModified())
        return;
    ShowEmptyCard();
    // Row -1 only clears the selection, and quietly, so that OnSelectionChanged does not load a
    // card over the blank form.
    if (CAstCardListView* list = GetListView())
        list->SelectQuietly(-1);
    // A card is made by typing its code and saving: the code is where the operator starts.
    if (CAstCardFrmView* form = GetFormView())
        if (QWidget* code = form->GetDlgItem(1012))
            code->setFocus();
}

void CAstCardDoc::ReadGroup()
{
    m_group.Code() = m_strGroupCode;
    m_group.Name().clear();
    if (!m_pDatabase || m_strGroupCode.isEmpty())
        return;
    // When no subject is found the code is set again and the name emptied: the form then shows the
    // chosen group code without a name.
    if (m_group.Find(*m_pDatabase, VK_FIND_SELF, false) == 0) {
        m_group.Code() = m_strGroupCode;
        m_group.Name().clear();
    }
}

bool CAstCardDoc::OnNewDocument()
{
    ReadGroup();
    return CVkCardDoc::OnNewDocument();
}

// Reads the card of m_strCardCode into m_card, both at opening and for each card LoadCard shows.
// It leaves m_saved alone, so the caller has to copy m_card there afterwards.
void CAstCardDoc::OnOpenFrame()
{
    if (m_pDatabase) {
        // A file another operator holds is read again on 重试; 取消 shows an empty card.
        bool found = false;
        bool read = false;
        try {
            read = RunRetryingBusyFile([&] { found = m_card.Load(true, m_strCardCode, *m_pDatabase); });
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        }
        // A read that failed halfway may have filled some fields; clearing removes them before the
        // sheet is built.
        if (!read)
            m_card.Clear();
        // A code without a stored card gives a blank card that still carries the code.
        if (!found)
            m_card.KNO = m_strCardCode;
    }
    BuildSheet(false);
}

bool CAstCardDoc::IsReadOnly()
{
    return !HasRight(kEditRight);
}

// Asking has a side effect: the controls are copied into m_card first, so the comparison sees what
// has been typed. A read-only document answers false before that and leaves m_card untouched.
bool CAstCardDoc::IsDataModified(QString&)
{
    if (UpdateReadOnly())
        return false;
    if (CAstCardFrmView* form = GetFormView())
        form->TakeValues();
    return !m_card.IsEqual(m_saved);
}

bool CAstCardDoc::SaveData(bool)
{
    CAstCardFrmView* form = GetFormView();
    return form && form->SaveCard();
}

void CAstCardDoc::OnCloseDocument()
{
    // OnInitDocument reads these two codes back at the next opening, in this order.
    if (CVkDocTemplate* docTemplate = GetDocTemplate())
        docTemplate->m_conditions = {m_strGroupCode, m_card.KNO};
    CVkCardDoc::OnCloseDocument();
}

bool CAstCardDoc::OnCmdMsg(int id, CCmdUI* ui)
{
    // With ui set the call only asks for the command's state; without it the command runs. Save As
    // is claimed in both cases, so the base class never gets it.
    if (id == ID_FILE_SAVE_AS) {
        if (ui)
            ui->Enable(false);
        return true;
    }
    // 新建 in the card window makes a new card on the form (with the right to edit cards).
    if (id == ID_FILE_NEW) {
        if (ui)
            ui->Enable(!IsReadOnly());
        else if (!IsReadOnly())
            OnNewCard();
        return true;
    }
    return CVkCardDoc::OnCmdMsg(id, ui);
}

QString CAstCardDoc::GetCardTitle(int)
{
    return QStringLiteral("固定资产卡片");
}

int CAstCardDoc::GetCardTitleHeight(int)
{
    return 10;
}

void CAstCardDoc::OnCardContextMenu(QWidget*, const QPoint& globalPoint)
{
    if (CAstCardListView* list = GetListView())
        if (QMenu* menu = list->GetContextMenu()) {
            // The menu state is brought up to date before the menu opens. The chosen action
            // carries its command number as data, and exec gives null when the menu is dismissed.
            list->UpdateMenuState();
            if (QAction* chosen = menu->exec(globalPoint))
                list->SendCommand(chosen->data().toInt());
        }
}

// Gives null as long as the form is not among the document's views, so callers have to check it.
CAstCardFrmView* CAstCardDoc::GetFormView() const
{
    for (QWidget* view : GetViews())
        if (auto* form = qobject_cast<CAstCardFrmView*>(view))
            return form;
    return nullptr;
}

CAstCardListView* CAstCardDoc::GetListView() const
{
    for (QWidget* view : GetViews())
        if (auto* list = qobject_cast<CAstCardListView*>(view))
            return list;
    return nullptr;
}

// Fills the sheet's cells from m_card. On screen withValues is false and the cells under controls
// stay blank, so that text does not show twice. The subject names and the two ledger figures have
// no control, so cells 3, 11, 24, 27 and 37 get their text either way.
void CAstCardDoc::BuildSheet(bool withValues)
{
    const CAstCard& c = m_card;
    const auto two = [](double v) { return FormatNumber(v, 0, 2, 2); };
    const auto six = [](double v) { return FormatNumber(v, 0, 0, 6); };
    QString remark = c.bz;
    // Line breaks become a backslash, the mark that captions such as 备\注 carry too. CR LF goes
    // first: replacing LF alone would leave a stray CR in front of each backslash.
    remark.replace(QStringLiteral("\r\n"), QStringLiteral("\\"));
    remark.replace(u'\n', u'\\');
    const auto value = [&](const QString& text) { return withValues ? text : QString(); };

    struct Cell {
        QString text;
        // Edges on a grid 900 wide and 120 high. Neighbours repeat the shared edge, so moving the
        // right side of one cell means moving the left side of the next.
        int left, top, right, bottom;
        int borders[4];
        bool caption;
    };
    // The order is fixed, because kPlaces and kPickers name cells by their index here. A cell
    // inserted in the middle shifts the later ones away from their controls.
    const Cell cells[42] = {
        {u"代码"_s, 0, 0, 100, 10, {2, 2, 1, 1}, true},
        {value(c.KNO), 100, 0, 300, 10, {1, 2, 1, 1}, false},
        {u"名称"_s, 300, 0, 400, 10, {1, 2, 1, 1}, true},
        {c.m_strSubjectName, 400, 0, 900, 10, {1, 2, 2, 1}, false},
        {u"规格特征"_s, 0, 10, 100, 20, {2, 1, 1, 1}, true},
        {value(c.ggtz), 100, 10, 900, 20, {1, 1, 2, 1}, false},
        {u"存放地点"_s, 0, 20, 100, 30, {2, 1, 1, 1}, true},
        {value(c.cfdd), 100, 20, 450, 30, {1, 1, 1, 1}, false},
        {u"使用部门"_s, 450, 20, 550, 30, {1, 1, 1, 1}, true},
        {value(c.sybm), 550, 20, 900, 30, {1, 1, 2, 1}, false},
        {u"原值"_s, 0, 30, 100, 40, {2, 1, 1, 1}, true},
        {two(c.m_dCost), 100, 30, 300, 40, {1, 1, 1, 1}, false},
        {u"数量"_s, 300, 30, 400, 40, {1, 1, 1, 1}, true},
        {value(six(c.nu)), 400, 30, 600, 40, {1, 1, 1, 1}, false},
        {u"单位"_s, 600, 30, 700, 40, {1, 1, 1, 1}, true},
        {value(c.dw), 700, 30, 900, 40, {1, 1, 2, 1}, false},
        {u"买价"_s, 0, 40, 100, 50, {2, 1, 1, 1}, true},
        {value(two(c.mmy)), 100, 40, 300, 50, {1, 1, 1, 1}, false},
        {u"安装费"_s, 300, 40, 400, 50, {1, 1, 1, 1}, true},
        {value(two(c.Amy)), 400, 40, 600, 50, {1, 1, 1, 1}, false},
        {u"残值"_s, 600, 40, 700, 50, {1, 1, 1, 1}, true},
        {value(two(c.zy)), 700, 40, 900, 50, {1, 1, 2, 1}, false},
        {u"累计折\\旧科目"_s, 0, 50, 100, 60, {2, 1, 1, 1}, true},
        {value(c.MO), 100, 50, 300, 60, {1, 1, 1, 1}, false},
        {c.m_strDepreciationName, 300, 50, 900, 60, {1, 1, 2, 1}, false},
        {u"折旧费\\用科目"_s, 0, 60, 100, 70, {2, 1, 1, 1}, true},
        {value(c.ZO), 100, 60, 300, 70, {1, 1, 1, 1}, false},
        {c.m_strExpenseName, 300, 60, 900, 70, {1, 1, 2, 1}, false},
        {u"购建年月"_s, 0, 70, 100, 80, {2, 1, 1, 1}, true},
        {value(c.BT), 100, 70, 300, 80, {1, 1, 1, 1}, false},
        {u"折旧方法"_s, 300, 70, 400, 80, {1, 1, 1, 1}, true},
        {value(MethodName(c.K)), 400, 70, 600, 80, {1, 1, 1, 1}, false},
        {u"工作量\\单位"_s, 600, 70, 700, 80, {1, 1, 1, 1}, true},
        {value(c.gb), 700, 70, 900, 80, {1, 1, 2, 1}, false},
        {u"使用年限或\\总工作量"_s, 0, 80, 100, 90, {2, 1, 1, 1}, true},
        {value(six(c.uy)), 100, 80, 300, 90, {1, 1, 1, 1}, false},
        {u"已提折旧"_s, 300, 80, 400, 90, {1, 1, 1, 1}, true},
        {two(c.m_dDepreciation), 400, 80, 600, 90, {1, 1, 1, 1}, false},
        {u"折旧计提期或当期工作量"_s, 600, 80, 800, 90, {2, 1, 1, 1}, true},
        {value(six(c.zt)), 800, 80, 900, 90, {1, 1, 2, 1}, false},
        {u"备\\注"_s, 0, 90, 50, 120, {2, 1, 1, 2}, true},
        {value(remark), 50, 90, 900, 120, {1, 1, 2, 2}, false},
    };
    m_sheet.m_title.m_strText = GetCardTitle(0);
    m_sheet.m_cells.resize(42);
    for (int i = 0; i < 42; ++i) {
        const Cell& d = cells[i];
        m_sheet.m_cells[i].Set(d.text, d.left, d.top, d.right, d.bottom, d.borders[0], d.borders[1], d.borders[2],
                               d.borders[3], 1, d.caption ? 1 : 0, 1, d.caption ? 6 : 0, 0, 2, 2, 1);
    }
}

// ---------------------------------------------------------------- CAstCardListView

CAstCardListView::CAstCardListView(CAstCardDoc* document, QWidget* parent)
    : CVkListView(parent), m_pDocument(document)
{
    // The handler is connected before the list has rows, so code that fills the list or selects in
    // it sets m_bQuiet to keep OnSelectionChanged from acting.
    connect(GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
}

void CAstCardListView::OnInitialUpdate()
{
    // Selecting the kept card here is only a display matter; without the flag the selection change
    // would run LoadCard.
    m_bQuiet = true;
    CVkListView::OnInitialUpdate();
    GetDetailsView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (m_pDocument)
        SelectItemByText(m_pDocument->m_strCardCode);
    m_bQuiet = false;
}

void CAstCardListView::GetColumns(QList<int>& widths, QStringList& names)
{
    widths = {100, 250};
    names = {QStringLiteral("代码"), QStringLiteral("名称")};
}

void CAstCardListView::CollectIcons(QList<int>& iconIds)
{
    if (m_pDocument)
        iconIds = {m_pDocument->m_entry.nIconId};
}

void CAstCardListView::FillRows()
{
    if (!m_pDocument || !m_pDocument->m_pDatabase)
        return;
    CVkWaitBox wait;
    // The old value is put back at the end instead of a plain false, so a caller that is already
    // quiet stays quiet after the refill.
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    DeleteAllItems();
    // A file another operator holds is read again on 重试; 取消 leaves the list empty.
    for (;;) {
        try {
            CAstCard::ListCodes(m_pDocument->m_strGroupCode, m_pDocument->m_codes, m_pDocument->m_names,
                                *m_pDocument->m_pDatabase);
            break;
        } catch (const JetError& error) {
            // The wait box is hidden before the question appears, and both lists are emptied
            // because ListCodes may have filled them in part.
            wait.Hide();
            m_pDocument->m_codes.clear();
            m_pDocument->m_names.clear();
            if (!VkDatabaseErrorBox(error, this))
                break;
        }
    }
    // After giving up both lists are empty and no row is added. A missing name gives an empty text
    // here instead of an index out of range.
    for (int i = 0; i < m_pDocument->m_codes.size(); ++i)
        AddRow({m_pDocument->m_codes[i], m_pDocument->m_names.value(i)}, 0);
    m_bQuiet = quiet;
}

void CAstCardListView::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::New, VkCmd::Open, VkCmd::Modify, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste});
}

bool CAstCardListView::IsCommandAllowed(int command)
{
    // This limits Delete alone; OnDelete checks the same right once more before it acts.
    return command != VkCmd::Delete || HasRight(kEditRight);
}

bool CAstCardListView::OnKeyPress(QKeyEvent* event)
{
    // Only these three modifiers are tested, so Delete on the numeric keypad works too, while
    // Shift+Delete and Ctrl+Delete go on to the base class.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                  Qt::AltModifier)) == 0) {
        SendCommand(VkCmd::Delete);
        return true;
    }
    return CVkListView::OnKeyPress(event);
}

bool CAstCardListView::OnCommand(int command)
{
    if (command == ID_CARD_NEXT_PANE) {
        if (auto* frame = m_pDocument ? qobject_cast<CAstCardChildFrm*>(m_pDocument->GetFrame()) : nullptr)
            frame->ActivateNextPane(true);
        return true;
    }
    return CVkListView::OnCommand(command);
}

void CAstCardListView::OnDelete()
{
    CAstCardDoc* doc = m_pDocument;
    QStringList codes;
    if (!doc || !doc->m_pDatabase || GetSelectedTexts(codes) == 0 || !HasRight(kEditRight))
        return;
    // The question names the cards it deletes.
    QStringList named;
    for (int row : GetSelectedItems())
        named << GetItemText(row, 0) + u' ' + GetItemText(row, 1);
    const QString listed = ListedForMessage(named, QStringLiteral("张卡片"), QStringLiteral("\n"));
    if (VkMessageBox(QStringLiteral("真的要删除被选择固定资产卡片吗？\n") + listed, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The row is remembered now, because FillRows rebuilds the list and the selection is gone
    // afterwards.
    const int first = GetFirstSelectedItem(*this);
    try {
        FailureReasonScope reason{QString()};
        // All of them or none; 重试 on a file another operator holds deletes them without asking again.
        const bool deleted = RunRetryingBusyFile(
            [&] {
                // The transaction is opened inside the repeated step, so each retry starts with a
                // new one and goes through all the codes again.
                JetTransaction transaction(*doc->m_pDatabase);
                for (const QString& code : codes)
                    CAstCard::Delete(code, *doc->m_pDatabase);
                transaction.commit();
            },
            this);
        if (!deleted) {
            // Given up on a file another operator holds: no card was deleted, and it is said.
            VkMessageBox(NotDoneText(QStringLiteral("固定资产卡片没有删除"), reason.reason()), MB_KIND_NOT_DONE, QString(),
                         this);
            return;
        }
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return;
    }
    // A deleted card leaves the form empty, with nothing to save: a card typed there next is a
    // new one, not one that keeps the deleted card's code and values.
    if (codes.contains(doc->m_card.KNO))
        doc->ShowEmptyCard();
    FillRows();
    if (codes.size() != 1 || GetItemCount() == 0)
        return;
    // After a single deletion the next card has moved up into the freed row. Deleting row 2 of 5
    // selects row 2 again; deleting the last, row 4, leaves rows 0 to 3 and selects 3.
    SelectAndLoad(first < GetItemCount() ? first : GetItemCount() - 1);
}

int CAstCardListView::RowOf(const QString& code) const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemText(row, 0) == code)
            return row;
    return -1;
}

void CAstCardListView::SelectQuietly(int row)
{
    // Selects without loading a card. The flag's old value is restored so that calls can nest, and
    // a row of -1 leaves nothing selected.
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    ClearSelection();
    if (row >= 0)
        SelectOnly(row);
    m_bQuiet = quiet;
}

// Replaces the card shown without asking about changes, so the caller has to settle them first, as
// OnPickGroup does.
void CAstCardListView::SelectAndLoad(int row)
{
    SelectQuietly(row);
    if (row >= 0)
        LoadCard(GetItemText(row, 0));
}

void CAstCardListView::OnSelectionChanged()
{
    // With several rows selected, say for deleting, the form keeps the card it shows.
    if (m_bQuiet || !m_pDocument || GetSelectedCount() != 1)
        return;
    CAstCardDoc* doc = m_pDocument;
    // The code is kept, not the row number: saving the old card under a new code refills the list,
    // and rows may move.
    const QString code = GetItemText(GetSelectedItems().first(), 0);
    if (code != doc->m_card.KNO) {
        // The card shown is asked about as closing asks; Cancel (or a refused save) keeps it.
        const QString shown = doc->m_card.KNO;
        if (!doc->SaveModified()) {
            // The selection has already moved to the new row, so it is put back. If the shown code
            // has no row, RowOf gives -1 and nothing is selected.
            SelectQuietly(RowOf(shown));
            return;
        }
        // A save on the way may have refilled the list and selected the saved card, so the row the
        // operator picked is looked up and selected again.
        SelectQuietly(RowOf(code));
    }
    LoadCard(code);
}

void CAstCardListView::LoadCard(const QString& code)
{
    CAstCardDoc* doc = m_pDocument;
    if (!doc)
        return;
    // OnOpenFrame reads the card of m_strCardCode, so the code has to be set first.
    doc->m_strCardCode = code;
    doc->OnOpenFrame();
    // The loaded card becomes the reference for changes. Left out, the card just loaded would be
    // compared with the previous one and count as modified.
    doc->m_saved = doc->m_card;
    if (CAstCardFrmView* form = doc->GetFormView()) {
        form->ShowValues();
        form->GetForm()->update();
        form->EnableControls();
    }
}

// ---------------------------------------------------------------- CAstCardFrmView

CAstCardFrmView::CAstCardFrmView(CAstCardDoc* document, QWidget* parent) : CVkCardFrmView(document, 977, parent)
{
    QWidget* form = GetForm();
    const auto edit = [&](int id, int width) {
        auto* e = new CVkEdit(form);
        // The object name holds the control id. GetDlgItem finds controls by it, and OnPickSubject
        // turns it back into a number.
        e->setObjectName(QString::number(id));
        e->resize(width, 22);
        // The filter lets eventFilter see Enter before the edit does.
        e->installEventFilter(this);
        return e;
    };
    const auto button = [&](int id, const QString& text, int width) {
        auto* b = new QPushButton(text, form);
        b->setObjectName(QString::number(id));
        b->resize(width, 22);
        b->setAutoDefault(false);
        return b;
    };

    auto* label = new QLabel(QStringLiteral("固定资产类组对应的会计科目："), form);
    label->move(10, 5);
    label->adjustSize();
    // The rest of the line follows the measured label. The code edit is 100 wide, so the name
    // starts at x + 104; that one is 220 wide, so the button starts at x + 328, each with a gap of
    // 4.
    const int x = 10 + label->width() + 4;
    m_groupCode = edit(1013, 100);
    m_groupName = edit(1014, 220);
    m_groupCode->move(x, 4);
    m_groupName->move(x + 104, 4);
    for (CVkEdit* e : {m_groupCode, m_groupName}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    // Named for what it does: a bare "B" told the operator nothing.
    QPushButton* group = button(1037, QStringLiteral("&B.选择类组..."), 30);
    // The 30 pixels are a minimum; the button widens to what its text needs.
    group->resize(std::max(group->width(), group->sizeHint().width()), group->height());
    group->move(x + 328, 4);
    connect(group, &QPushButton::clicked, this, [this] { OnPickGroup(); });

    const auto placeOf = [](int id) {
        for (const ControlPlace& p : kPlaces)
            if (p.id == id)
                return p;
        // An id missing from kPlaces gets the common size of 120 by 22.
        return ControlPlace{id, 0, 120, 22};
    };
    m_code = edit(1012, placeOf(1012).width);
    m_depreciation = edit(1020, placeOf(1020).width);
    m_expense = edit(1021, placeOf(1021).width);
    m_month = edit(1022, placeOf(1022).width);
    // The order is that of nu, mmy, Amy, zy, uy, zt. PrepareControls, ShowValues and TakeValues
    // use the same order, so a change here has to be made in all of them.
    const int numberIds[6] = {1015, 1017, 1018, 1019, 1024, 1025};
    for (int i = 0; i < 6; ++i)
        m_numbers[std::size_t(i)] = edit(numberIds[i], placeOf(numberIds[i]).width);
    // The order is ggtz, cfdd, sybm, dw, gb, as in ShowValues and TakeValues. Index 4, control
    // 1031, is the one that is enabled for method 1 only.
    const int phraseIds[5] = {1028, 1029, 1032, 1030, 1031};
    for (int i = 0; i < 5; ++i) {
        auto* combo = new CVkPhraseCombo(form);
        combo->setObjectName(QString::number(phraseIds[i]));
        combo->resize(placeOf(phraseIds[i]).width, 22);
        combo->installEventFilter(this);
        // Its field now, so that it stands beside the list in the order Tab goes.
        combo->setEditable(true);
        m_phrases[std::size_t(i)] = combo;
    }
    m_method = new QComboBox(form);
    m_method->setObjectName(QString::number(1027));
    // An item's index is stored as the card's K, so reordering these items would change the
    // meaning of stored cards.
    m_method->addItems({QStringLiteral("平均年限法"), QStringLiteral("工作量法"), QStringLiteral("年数总和法"),
                        QStringLiteral("双倍余额递减法")});
    m_method->resize(placeOf(1027).width, 22);
    m_method->installEventFilter(this);
    // The activated signal comes from the operator's choice only. ShowValues can therefore set the
    // index without running OnMethodChosen again.
    connect(m_method, qOverload<int>(&QComboBox::activated), this, [this] { OnMethodChosen(); });
    m_remark = new QPlainTextEdit(form);
    m_remark->setObjectName(QString::number(1026));
    m_remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_remark->setTabChangesFocus(true);
    m_remark->resize(placeOf(1026).width, placeOf(1026).height);
    m_remark->installEventFilter(this);
    // The stored remark holds at most 250 characters, a line break counting as CR LF.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        // A line break counts twice here. A text of 240 characters with 12 breaks among them has
        // 252 as stored, so the loop cuts characters from the end until 250 are left.
        const QString text = m_remark->toPlainText();
        if (StoredLines(text).size() <= 250)
            return;
        // Setting the text would send textChanged again and re-enter this handler.
        const QSignalBlocker block(m_remark);
        QString cut = text;
        while (!cut.isEmpty() && StoredLines(cut).size() > 250)
            cut.chop(1);
        m_remark->setPlainText(cut);
        // Setting the text moves the cursor to the start; typing has to go on at the end.
        m_remark->moveCursor(QTextCursor::End);
    });

    for (const ControlPlace& p : kPickers) {
        QPushButton* picker = button(p.id, QStringLiteral("..."), p.width);
        const int id = p.id;
        connect(picker, &QPushButton::clicked, this, [this, id] { OnPickSubject(id); });
    }
    // The textEdited signal comes with typing, not with setText, so ShowValues can write these
    // edits without starting OnCodeEdited again.
    for (CVkEdit* e : {m_code, m_depreciation, m_expense}) {
        const int id = e->objectName().toInt();
        connect(e, &QLineEdit::textEdited, this, [this, id] { OnCodeEdited(id); });
    }
    // Tab goes through the card as it reads, row by row and left to right, each picker just
    // after the code it fills.
    QWidget* order[] = {group,         m_code,         GetDlgItem(1036), m_phrases[0], m_phrases[1],
                        m_phrases[2],  m_numbers[0],   m_phrases[3],     m_numbers[1], m_numbers[2],
                        m_numbers[3],  m_depreciation, GetDlgItem(1034), m_expense,    GetDlgItem(1035),
                        m_month,       m_method,       m_phrases[4],     m_numbers[4], m_numbers[5],
                        m_remark};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The hidden default button takes Enter.
    m_enter = button(3, QString(), 10);
    // A hidden button still reacts to click(), which is how eventFilter runs OnEnter.
    m_enter->hide();
    connect(m_enter, &QPushButton::clicked, this, [this] { OnEnter(); });
}

CAstCardDoc* CAstCardFrmView::GetCardDocument() const
{
    // The constructor takes only a CAstCardDoc, so the cast holds.
    return static_cast<CAstCardDoc*>(GetDocument());
}

QWidget* CAstCardFrmView::GetDlgItem(int id) const
{
    // Only direct children of the form are searched, so the inner parts of a combo box are not
    // found. An unknown id gives null.
    return GetForm()->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CAstCardFrmView::PrepareControls()
{
    CAstCardDoc* doc = GetCardDocument();
    m_code->SetInputType(QStringLiteral("STRING 0123456789-"), 25, -1);
    m_depreciation->SetInputType(QStringLiteral("STRING 0123456789-"), 25, -1);
    m_expense->SetInputType(QStringLiteral("STRING 0123456789-"), 25, -1);
    m_month->SetInputType(QStringLiteral("STRING DIGIT"), 6, -1);
    // Quantity, total life or work, and period take 6 decimals; the three amounts take 2.
    // ShowValues formats with the same list.
    const int decimals[6] = {6, 2, 2, 2, 6, 6};
    for (int i = 0; i < 6; ++i)
        m_numbers[std::size_t(i)]->SetInputType(QStringLiteral("NUMBER"), 14, decimals[i]);
    const int keys[5] = {9773, 9776, 9771, 9775, 9774};
    const int lengths[5] = {60, 60, 30, 10, 10};
    JetDb* db = doc ? doc->m_pDatabase : nullptr;
    // Once the operator gives up on a file another operator holds, that list and the ones after
    // it are set up empty without the file, rather than asking again for each.
    bool gaveUp = false;
    for (int i = 0; i < 5; ++i) {
        CVkPhraseCombo* combo = m_phrases[std::size_t(i)];
        try {
            // After the first refusal the left side of the test is true, so the file is not
            // touched again and the remaining lists are set up with a null database.
            if (gaveUp || !RunRetryingBusyFile([&] { combo->Initialize(1, keys[i], db, QString()); }, this)) {
                gaveUp = true;
                combo->Initialize(1, keys[i], nullptr, QString());
            }
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        }
        combo->model()->sort(0);
        // No phrase is preselected; the field's text comes from the card, in ShowValues.
        combo->setCurrentIndex(-1);
        combo->setValidator(new PhraseValidator(combo));
        combo->lineEdit()->setMaxLength(lengths[i]);
        // Keys typed in an editable combo box arrive at its inner line edit, so the filter has to
        // sit there as well as on the box.
        combo->lineEdit()->installEventFilter(this);
    }
    m_enter->hide();
    m_bPrepared = true;
}

void CAstCardFrmView::OnInitialUpdate()
{
    CVkCardFrmView::OnInitialUpdate();
    // The controls are prepared before the values go in: setCurrentIndex(-1) in PrepareControls
    // would otherwise empty the phrase fields that ShowValues had just filled.
    PrepareControls();
    ShowValues();
    EnableControls();
    if (CAstCardDoc* doc = GetCardDocument())
        doc->m_saved = doc->m_card;
}

void CAstCardFrmView::OnUpdate()
{
    CVkCardFrmView::OnUpdate();
    PlaceControls();
}

void CAstCardFrmView::PlaceControls()
{
    for (const ControlPlace& p : kPlaces)
        PlaceOverCell(GetDlgItem(p.id), p.cell, 10, false);
    // The negative offset moves a picker to the left of its cell, onto the end of the code cell.
    for (const ControlPlace& p : kPickers)
        PlaceOverCell(GetDlgItem(p.id), p.cell, -30, false);
}

void CAstCardFrmView::OnDraw(QPainter& dc)
{
    CAstCardDoc* doc = GetCardDocument();
    // On screen the controls show the values, so the sheet is drawn as it stands, without them.
    if (!doc || !IsPrintingDevice(dc.device())) {
        CVkCardFrmView::OnDraw(dc);
        return;
    }
    // The values are on the sheet only while a page is drawn.
    struct Empty {
        CAstCardDoc* doc;
        // The destructor takes the values off the sheet on each way out, also when drawing throws.
        ~Empty() { doc->BuildSheet(false); }
    } empty{doc};
    doc->BuildSheet(true);
    CVkCardFrmView::OnDraw(dc);
}

void CAstCardFrmView::OnEndPrinting()
{
    if (CAstCardDoc* doc = GetCardDocument())
        doc->BuildSheet(false);
    CVkCardFrmView::OnEndPrinting();
}

void CAstCardFrmView::ShowValues()
{
    CAstCardDoc* doc = GetCardDocument();
    if (!doc)
        return;
    const CAstCard& c = doc->m_card;
    // Text is written only when it differs. ShowValues runs on each keystroke in a code edit, and
    // setText would move the cursor to the end while the operator types in the middle.
    const auto set = [](QLineEdit* e, const QString& text) {
        if (e->text() != text)
            e->setText(text);
    };
    set(m_groupCode, doc->m_strGroupCode);
    set(m_groupName, doc->m_group.Name());
    set(m_code, c.KNO);
    set(m_depreciation, c.MO);
    set(m_expense, c.ZO);
    set(m_month, c.BT);
    const double numbers[6] = {c.nu, c.mmy, c.Amy, c.zy, c.uy, c.zt};
    const int decimals[6] = {6, 2, 2, 2, 6, 6};
    for (int i = 0; i < 6; ++i)
        set(m_numbers[std::size_t(i)], EditNumberText(numbers[i], decimals[i]));
    const QString* texts[5] = {&c.ggtz, &c.cfdd, &c.sybm, &c.dw, &c.gb};
    for (int i = 0; i < 5; ++i)
        if (m_phrases[std::size_t(i)]->currentText() != *texts[i])
            m_phrases[std::size_t(i)]->setEditText(*texts[i]);
    // A K outside 0 to 3 selects nothing, instead of showing a method the card does not have.
    m_method->setCurrentIndex(c.K >= 0 && c.K < 4 ? c.K : -1);
    QString remark = c.bz;
    // The editor returns LF alone, so the stored CR LF is converted before the comparison.
    // Otherwise a remark of several lines would look different each time and be set anew.
    remark.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
}

// Copies the controls into m_card. The subject names and the ledger figures have no controls and
// stay as they were, so they still match m_saved in the comparison.
void CAstCardFrmView::TakeValues()
{
    CAstCardDoc* doc = GetCardDocument();
    if (!doc)
        return;
    CAstCard& c = doc->m_card;
    c.KNO = m_code->text().trimmed();
    c.MO = m_depreciation->text().trimmed();
    c.ZO = m_expense->text().trimmed();
    c.BT = m_month->text().trimmed();
    double* numbers[6] = {&c.nu, &c.mmy, &c.Amy, &c.zy, &c.uy, &c.zt};
    for (int i = 0; i < 6; ++i)
        *numbers[i] = StrToDouble(m_numbers[std::size_t(i)]->text());
    QString* texts[5] = {&c.ggtz, &c.cfdd, &c.sybm, &c.dw, &c.gb};
    for (int i = 0; i < 5; ++i)
        *texts[i] = m_phrases[std::size_t(i)]->currentText();
    // This is -1 when no method is chosen, which SaveCard refuses.
    c.K = m_method->currentIndex();
    // Brought back to CR LF, the form in which SaveCard stores the remark.
    c.bz = StoredLines(m_remark->toPlainText());
}

void CAstCardFrmView::EnableControls()
{
    const bool editable = HasRight(kEditRight);
    CAstCardDoc* doc = GetCardDocument();
    for (const ControlPlace& p : kPlaces)
        if (QWidget* control = GetDlgItem(p.id))
            control->setEnabled(editable);
    for (const ControlPlace& p : kPickers)
        if (QWidget* control = GetDlgItem(p.id))
            control->setEnabled(editable);
    // Set after the loop over kPlaces, which enables control 1031 with the others. The unit of
    // work belongs to method 1 alone.
    m_phrases[4]->setEnabled(editable && doc && doc->m_card.K == 1);
}

// Takes the controls, checks them one after another and stores the card only when each check has
// passed. The first failed check shows its message, puts the focus on its control and returns
// false, so nothing is written.
bool CAstCardFrmView::SaveCard()
{
    CAstCardDoc* doc = GetCardDocument();
    if (!doc || !doc->m_pDatabase)
        return false;
    TakeValues();
    CAstCard& c = doc->m_card;
    JetDb& db = *doc->m_pDatabase;
    const auto refuse = [this](const char16_t* message, int control) {
        VkMessageBox(QString::fromUtf16(message), MB_ICONERROR);
        if (QWidget* w = GetDlgItem(control))
            w->setFocus();
        return false;
    };
    // The small tolerance lets a rounding remainder just below zero pass as zero.
    if (c.zy < -0.00001)
        return refuse(u"残值应不小于零！", 1019);
    if (c.zt < -0.00001)
        return refuse(u"本期折旧期长(或工作量)应不小于零！", 1025);
    if (c.uy < -0.00001)
        return refuse(u"使用年限(或总工作量)应不小于零！", 1024);
    // Here the tolerance works around 1: a quantity of 0.99995 passes, 0.5 is refused, and so is
    // an empty field, which counts as 0.
    if (c.nu < 0.9999)
        return refuse(u"数量应不小于1！", 1015);
    if (c.mmy < -0.00001)
        return refuse(u"买价应不小于零！", 1017);
    if (c.Amy < -0.00001)
        return refuse(u"安装费应不小于零！", 1018);
    if (c.K < 0 || c.K > 3)
        return refuse(u"折旧方法不正确！", 1027);
    if (c.dw.isEmpty())
        return refuse(u"未给出固定资产计量单位！", 1030);
    if (c.K == 1 && c.gb.isEmpty())
        return refuse(u"未给出固定资产工作量的计量单位！", 1031);
    // OnMethodChosen clears the unit as well; this line also covers a card that was loaded with
    // one under another method.
    if (c.K != 1)
        c.gb.clear();
    // Comparing as text works because the parts have a fixed width of 4 and 2 digits. 202403
    // passes; 202413 fails on the month, 099912 on the year, and 20243 on the length.
    if (c.BT.size() != 6 || c.BT.left(4) < u"1000" || c.BT.right(2) < u"01" || c.BT.right(2) > u"12")
        return refuse(u"未录入有效的固定资产购建年月！", 1022);
    if (!AstIsLowestSubject(db, c.KNO))
        return refuse(u"固定资产应为最低级会计科目！", 1012);
    if (!AstIsLowestSubject(db, c.MO))
        return refuse(u"累计折旧科目应为最低级会计科目！", 1020);
    if (!AstIsLowestSubject(db, c.ZO))
        return refuse(u"折旧费科目应为最低级会计科目！", 1021);
    m_code->setFocus();
    // An unchanged card is not written again. The test comes after the checks, so a stored card
    // that breaks one of them is refused even without a change.
    if (c.IsEqual(doc->m_saved))
        return true;
    try {
        // A changed code stores the card under the new code and keeps the old one: a copy. The
        // save is one transaction, so 重试 on a file another operator holds saves it whole.
        FailureReasonScope reason{QString()};
        if (!RunRetryingBusyFile([&] { c.Save(db); }, this)) {
            // Given up on a file another operator holds: nothing was written, and it is said.
            VkMessageBox(NotDoneText(QStringLiteral("卡片“%1”没有存盘").arg(c.KNO), reason.reason()), MB_KIND_NOT_DONE,
                         QString(), this);
            return false;
        }
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    // The rows show only code and name, so the list is refilled just when the code has changed.
    if (c.KNO != doc->m_saved.KNO)
        if (CAstCardListView* list = doc->GetListView()) {
            list->FillRows();
            // A code outside the group shown has no row; the row then stays -1 and nothing is
            // selected.
            int row = -1;
            for (int r = 0; r < list->GetItemCount(); ++r)
                if (list->GetItemText(r, 0) == c.KNO)
                    row = r;
            list->SelectQuietly(row);
        }
    doc->m_strCardCode = c.KNO;
    // The sheet shows what the ledger holds for the codes just saved.
    try {
        // The card is stored by now, so giving up on this read does not make the save a failure.
        RunRetryingBusyFile([&] { c.LoadLedgerFigures(db); }, this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    // Copied after the ledger figures are read, because IsEqual compares the names and figures
    // too. Copied earlier, the card would count as modified right after saving.
    doc->m_saved = c;
    ShowValues();
    doc->BuildSheet(false);
    GetForm()->update();
    return true;
}

void CAstCardFrmView::OnEnter()
{
    QWidget* focus = QApplication::focusWidget();
    CAstCardDoc* doc = GetCardDocument();
    // For each code edit, the control that follows a valid code and the picker that opens for any
    // other. A valid code in 1012 leads on to 1028; an empty or unfinished one opens picker 1036.
    const struct {
        CVkEdit* edit;
        int next;
        int picker;
    } codes[] = {{m_code, 1028, 1036}, {m_depreciation, 1021, 1034}, {m_expense, 1022, 1035}};
    for (const auto& c : codes) {
        if (focus != c.edit)
            continue;
        const QString code = c.edit->text().trimmed();
        if (doc && doc->m_pDatabase && AstIsLowestSubject(*doc->m_pDatabase, code)) {
            if (QWidget* next = GetDlgItem(c.next))
                next->setFocus();
        } else {
            OnPickSubject(c.picker);
        }
        return;
    }
    // The next control that takes the focus, past the parts of a combo box.
    QWidget* from = focus && focus->parentWidget() && qobject_cast<QComboBox*>(focus->parentWidget())
                        ? focus->parentWidget()
                        : focus;
    // With no focus to start from, Enter leads to the code edit.
    if (!from) {
        m_code->setFocus();
        return;
    }
    // The chain is a ring, so the loop ends when it is back at its start; if no other control can
    // take the focus, it stays where it is.
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain())
        if (next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus) && !from->isAncestorOf(next)) {
            next->setFocus();
            return;
        }
}

void CAstCardFrmView::OnPickSubject(int buttonId)
{
    CAstCardDoc* doc = GetCardDocument();
    // Any id other than 1036 and 1034 means the expense subject.
    CVkEdit* field = buttonId == 1036 ? m_code : buttonId == 1034 ? m_depreciation : m_expense;
    QString chosen;
    if (!doc || !doc->m_pDatabase || !PickSubject(*doc->m_pDatabase, 1, field->text().trimmed(), this, chosen))
        return;
    field->setText(chosen);
    // The setText call does not send textEdited, so the name lookup is started here by hand.
    OnCodeEdited(field->objectName().toInt());
    field->setFocus();
}

// Looks up the name for the code just entered. The controls are taken into the card first, because
// ShowValues writes the whole card back and would otherwise undo what was typed elsewhere on the
// form.
void CAstCardFrmView::OnCodeEdited(int editId)
{
    CAstCardDoc* doc = GetCardDocument();
    if (!doc || !doc->m_pDatabase)
        return;
    TakeValues();
    CAstCard& c = doc->m_card;
    const QString code = editId == 1012 ? c.KNO : editId == 1020 ? c.MO : c.ZO;
    QString& name = editId == 1012 ? c.m_strSubjectName : editId == 1020 ? c.m_strDepreciationName : c.m_strExpenseName;
    if (!code.isEmpty()) {
        const QString full = AstSubjectFullName(*doc->m_pDatabase, code);
        if (!full.isEmpty())
            name = full;
    }
    ShowValues();
    // The subject names are drawn as cell text, not in controls, so the sheet has to be rebuilt
    // and repainted to show a new one.
    doc->BuildSheet(false);
    GetForm()->update();
}

void CAstCardFrmView::OnPickGroup()
{
    CAstCardDoc* doc = GetCardDocument();
    QString chosen;
    if (!doc || !doc->m_pDatabase || !PickSubject(*doc->m_pDatabase, 2, doc->m_strGroupCode, this, chosen) ||
        chosen == doc->m_strGroupCode)
        return;
    // Another group replaces the card shown: its changes are asked about first.
    if (!doc->SaveModified())
        return;
    // The group changes only after the question about changes, as a save may refill the list and
    // FillRows reads this code. ReadGroup then fetches the name that ShowValues displays.
    doc->m_strGroupCode = chosen;
    doc->ReadGroup();
    ShowValues();
    if (CAstCardListView* list = doc->GetListView()) {
        list->FillRows();
        if (list->GetItemCount() > 0)
            list->SelectAndLoad(0);
    }
}

void CAstCardFrmView::OnMethodChosen()
{
    CAstCardDoc* doc = GetCardDocument();
    if (!doc)
        return;
    // The controls are taken first, so that ShowValues at the end keeps unsaved entries and only
    // empties the unit when the method is not 1.
    TakeValues();
    if (doc->m_card.K != 1)
        doc->m_card.gb.clear();
    m_phrases[4]->setEnabled(HasRight(kEditRight) && doc->m_card.K == 1);
    ShowValues();
}

bool CAstCardFrmView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Key_Return and the one on the numeric keypad as Key_Enter;
        // both count.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter makes a new line in the remark.
        if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // When the key came from a combo box's inner line edit, the box is its parent.
            if (!combo)
                combo = qobject_cast<QComboBox*>(watched->parent());
            // While the list of a combo box is open, Enter is left to it, to choose the item.
            if (!(combo && combo->view()->isVisible())) {
                // Plain Enter acts as a step to the next control, in the remark as well. Returning
                // true keeps the key from the control itself.
                m_enter->click();
                return true;
            }
        }
        if (enter && watched == m_remark && (key->modifiers() & Qt::ControlModifier)) {
            m_remark->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return CVkCardFrmView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- CAstCardChildFrm

CAstCardChildFrm::CAstCardChildFrm(QWidget* parent) : CFormChildFrm(parent)
{
}

// The focus moves while QWidget's destructor deletes the panes, after the splitter is gone.
CAstCardChildFrm::~CAstCardChildFrm()
{
    disconnect(m_focusWatch);
}

bool CAstCardChildFrm::OnCreate(CVkDoc* document, QWidget* view)
{
    auto* doc = dynamic_cast<CAstCardDoc*>(document);
    if (!doc || !view)
        return false;
    m_pSplitter = new QSplitter(Qt::Horizontal);
    m_pSplitter->setChildrenCollapsible(false);
    auto* form = new CAstCardFrmView(doc);
    // The list becomes pane 0 and the form pane 1; the sizes below and ActivateNextPane count on
    // this.
    m_pSplitter->addWidget(view);
    m_pSplitter->addWidget(form);
    // The list starts narrow, but wide enough to show the code column and the name's whole heading.
    const QStyle* style = view->style();
    const int listWidth = 100 + view->fontMetrics().horizontalAdvance(u"名称"_s) +
                          2 * style->pixelMetric(QStyle::PM_HeaderMargin) + style->pixelMetric(QStyle::PM_ScrollBarExtent) +
                          2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    m_pSplitter->setSizes({qMax(120, listWidth), 662});
    m_pSplitter->setStretchFactor(1, 1);
    // Once the list has its columns, it is as wide as they are (within half the window), so a
    // card's name is read whole without scrolling sideways.
    QTimer::singleShot(0, m_pSplitter, [splitter = QPointer<QSplitter>(m_pSplitter), view] {
        auto* header = view->findChild<QHeaderView*>();
        if (!splitter || !header || header->length() <= 0)
            return;
        const QStyle* style = view->style();
        const int columns = header->length() + style->pixelMetric(QStyle::PM_ScrollBarExtent) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // With columns of 380 and panes of 150 and 662, half of the 812 is 406, so the list gets
        // 380 and the form 432. Columns of 500 would be held at 406.
        const int list = qMin(columns, total / 2);
        // The list is only ever widened here, so narrow columns do not shrink it below its
        // starting width.
        if (list > sizes.value(0))
            splitter->setSizes({list, total - list});
    });
    document->AddView(form);
    m_pActive = view;
    if (!CFormChildFrm::OnCreate(document, m_pSplitter)) {
        // The form is taken out of the document's views before the splitter, its parent, deletes
        // it, so the document keeps no dangling pointer.
        document->RemoveView(form);
        // The view stays the caller's to delete.
        view->setParent(nullptr);
        delete m_pSplitter;
        m_pSplitter = nullptr;
        return false;
    }
    // The card's overlay print and preview beside the resource's buttons.
    if (QToolBar* bar = GetFrameToolBar())
        for (const auto& [id, text, tip] : {std::tuple{int(ID_CARD_OVERLAY_PREVIEW), u"套打预览"_s, u"套打预览"_s},
                                            std::tuple{int(ID_CARD_OVERLAY_PRINT), u"套打(&T)"_s, u"套打"_s}}) {
            QAction* action = MakeCommandAction(bar, id, text);
            action->setToolTip(tip);
            action->setIcon(ToolIcon(id == ID_CARD_OVERLAY_PRINT ? u"document-print"_s : u"document-print-preview"_s));
            // The lambda captures this copy, since C++17 does not let a lambda capture a
            // structured binding.
            const int command = id;
            connect(action, &QAction::triggered, this, [this, command] { RunFrameCommand(this, command); });
            bar->addAction(action);
        }
    // The window opens with the focus in the list of cards, the pane that speaks first.
    view->setFocus(Qt::OtherFocusReason);
    // The signal reports focus changes in the whole application. Focus that goes elsewhere, to a
    // tool bar or another window, matches neither pane and leaves m_pActive alone, so a command
    // chosen there still reaches the pane last worked in.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_pSplitter || !now)
            return;
        for (int i = 0; i < m_pSplitter->count(); ++i)
            if (QWidget* pane = m_pSplitter->widget(i); pane == now || pane->isAncestorOf(now))
                m_pActive = pane;
    });
    return true;
}

QWidget* CAstCardChildFrm::GetActivePane() const
{
    return m_pActive;
}

void CAstCardChildFrm::SetActivePane(QWidget* pane)
{
    // With a null pane the focus stays where it is, and OnCmdMsg sends commands straight to the
    // base class.
    m_pActive = pane;
    if (pane)
        pane->setFocus();
}

void CAstCardChildFrm::ActivateNextPane(bool)
{
    if (!m_pSplitter || m_pSplitter->count() < 2)
        return;
    // Two panes: the next and the previous one are the other one.
    SetActivePane(m_pActive == m_pSplitter->widget(0) ? m_pSplitter->widget(1) : m_pSplitter->widget(0));
}

// Routes a command by the active pane. With the list active, the commands named here belong to the
// list even while they are disabled, so Print prints the list and not the card. The form is asked
// first when it is active, and what neither pane takes goes to the base class.
bool CAstCardChildFrm::OnCmdMsg(int id, CCmdUI* ui)
{
    QWidget* pane = m_pActive;
    if (auto* list = qobject_cast<CAstCardListView*>(pane)) {
        switch (id) {
        case VkCmd::Delete:
        case VkCmd::Find:
        case VkCmd::FindNext:
        case VkCmd::SelectAll:
        case VkCmd::InvertSelection:
        case VkCmd::Print:
        case VkCmd::PageSetup:
        case ID_CARD_NEXT_PANE:
            if (ui)
                ui->Enable(id == ID_CARD_NEXT_PANE || list->IsCommandEnabled(id));
            else
                list->SendCommand(id);
            return true;
        default:
            break;
        }
    } else if (auto* form = qobject_cast<CAstCardFrmView*>(pane)) {
        if (id == ID_CARD_NEXT_PANE) {
            // A state query is only claimed; the switch itself happens when the command runs.
            if (!ui)
                ActivateNextPane(false);
            return true;
        }
        if (form->OnCmdMsg(id, ui))
            return true;
    }
    return CFormChildFrm::OnCmdMsg(id, ui);
}

// ---------------------------------------------------------------- registration

void RegisterAssetClasses()
{
    // The ledger's windows share resource 309; the card window needs it even alone.
    if (!FindFormResource(309)) {
        CFormResource resource;
        resource.toolBar = {{57603, u"保存"_s}, {0, {}}, {ID_GRID_PRINT, u"打印"_s},
                            {ID_GRID_PRINT_PREVIEW, u"打印预览"_s}, {0, {}}, {ID_FILE_CLOSE, u"关闭"_s}};
        RegisterFormResource(309, resource);
    }
    RegisterDocClass<CAstCardDoc>(QStringLiteral("CAstCardDoc"));
    RegisterFrameClass<CAstCardChildFrm>(QStringLiteral("CAstCardChildFrm"));
    RegisterViewClass(QStringLiteral("CAstCardListView"), [](CVkDoc* doc, QWidget* parent) -> QWidget* {
        auto* cards = dynamic_cast<CAstCardDoc*>(doc);
        // A document of another class gets no list view, as the view works on the card document's
        // members.
        return cards ? new CAstCardListView(cards, parent) : nullptr;
    });
}
