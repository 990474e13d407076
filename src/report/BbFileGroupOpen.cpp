/*
 * Lets the user open several reports of one report group in a single step. The dialog reads the
 * groups from SheetTab and, for the chosen group, builds one multi-select list per FMT2 key,
 * filled with that key's FMT3 values. On confirmation the selected values are multiplied into the
 * group's path format, and the resulting paths are left in m_arPaths. OpenByGroup runs the dialog
 * and opens those paths one after another.
 */
#include "report/BbFileGroupOpen.h"

#include "data/AppServices.h"
#include "data/TextUtil.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/BbDataType.h"

#include <QComboBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

CBbGroupValueList::CBbGroupValueList(int format, int key, const QString& keyName, JetDb& db, QWidget* parent)
    : CVkListCtrl(parent), m_nFormat(format), m_nKey(key), m_strKeyName(keyName), m_db(db)
{
    SetViewMode(LVS_REPORT);
    SetSingleSelection(false);
    AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    Initialize();
    InsertColumns({keyName}, {120});
}

void CBbGroupValueList::Fill()
{
    // Clearing first lets Fill be called again without doubling the rows.
    DeleteAllItems();
    for (JetRecordset rs =
             m_db.OpenRecordset(QStringLiteral("Select N3,Trim(Na) From FMT3 Where N1=? And N2=? Order By N3"),
                                {std::int64_t(m_nFormat), std::int64_t(m_nKey)});
         !rs.isEOF(); rs.moveNext()) {
        AddRow({rs.getText(1)}, 0);
        // N3 goes with the row as item data while only the text is displayed. The index relies on
        // AddRow having put the new row last.
        SetItemData(GetItemCount() - 1, rs.getLong(0));
    }
}

QStringList CBbGroupValueList::SelectedValues() const
{
    QStringList values;
    for (int row : GetSelectedItems())
        values << GetItemText(row, 0);
    return values;
}

bool CBbGroupValueList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::New:
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete:
    case VkCmd::Copy:
    case VkCmd::Cut:
    case VkCmd::Paste: return false;
    default: return true;
    }
}

CBbGroupOpenDlg::CBbGroupOpenDlg(JetDb& db, QWidget* parent) : CVkDlg(841, parent), m_db(db)
{
    setWindowTitle(QStringLiteral("打开"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("报表："), this);
    SetControlId(label, 1080);
    m_pGroups = new QComboBox(this);
    SetControlId(m_pGroups, 1075);
    top->addWidget(label);
    top->addWidget(m_pGroups, 1);
    layout->addLayout(top);
    // The row stays empty here; BuildKeyLists fills it once a group is known.
    m_pListRow = new QHBoxLayout;
    m_pListRow->setSpacing(12);
    layout->addLayout(m_pListRow, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&O.打开")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
    resize(520, 340);
    // A combo's change is no command that could be tried again: a file another operator holds
    // is offered again here (重试).
    connect(m_pGroups, &QComboBox::currentIndexChanged, this,
            [this](int index) { RunRetryingBusyFile([&] { BuildKeyLists(index); }, this); });
}

bool CBbGroupOpenDlg::OnInitDialog()
{
    // m_groups and the combo are filled in the same order, so a combo index is also an index into
    // m_groups. BuildKeyLists and ValidateInput rely on this.
    m_groups.clear();
    for (JetRecordset rs =
             m_db.OpenRecordset(QStringLiteral("Select N1,N2,trim(Na),trim(Pth) From SheetTab Order By N1"));
         !rs.isEOF(); rs.moveNext())
        m_groups.append({rs.getLong(0), rs.getLong(1), rs.getText(2), rs.getText(3)});
    if (m_groups.isEmpty()) {
        VkMessageBox(QStringLiteral("未定义格式化报表组！"), MB_OK, QString(), this);
        EndDialog(IDCANCEL);
        return false;
    }
    {
        // Adding the first item to an empty combo makes it current and emits currentIndexChanged.
        // Without the blocker the lists would be built during filling and then again by the direct
        // call below.
        const QSignalBlocker block(m_pGroups);
        for (const Group& group : m_groups)
            m_pGroups->addItem(group.name);
        m_pGroups->setCurrentIndex(0);
    }
    BuildKeyLists(0);
    return CVkDlg::OnInitDialog();
}

void CBbGroupOpenDlg::BuildKeyLists(int index)
{
    // Deleting a widget also takes it out of its layout, so the old group's lists vanish before
    // new ones are added. An index outside the groups, such as -1, therefore leaves the row empty.
    qDeleteAll(m_lists);
    m_lists.clear();
    if (index < 0 || index >= m_groups.size())
        return;
    const int format = m_groups[index].format;
    int id = 1010;
    for (JetRecordset rs = m_db.OpenRecordset(
             QStringLiteral("Select N2,Trim(Na) From FMT2 Where N1=? Order By N2"), {std::int64_t(format)});
         !rs.isEOF(); rs.moveNext()) {
        const int key = rs.getLong(0);
        JetRecordset width = m_db.OpenRecordset(
            QStringLiteral("Select iif(Count(*)>0,Max(Len(Trim(Na))),6) From FMT3 \t\t\tWhere N1=? And N2=?"),
            {std::int64_t(format), std::int64_t(key)});
        // The stretch factor grows with the longest value: 8 characters give 8*7+40 = 96, while a
        // key without values counts as 6 characters and gets 82.
        const int weight = (width.isEOF() ? 6 : width.getLong(0)) * 7 + 40;
        auto* list = new CBbGroupValueList(format, key, rs.getText(1), m_db, this);
        SetControlId(list, id++);
        list->Fill();
        m_pListRow->addWidget(list, weight);
        m_lists.append(list);
    }
    // The lists, made after the buttons, come before them in the Tab order, as they read.
    QList<QWidget*> order{m_pGroups};
    for (CBbGroupValueList* list : std::as_const(m_lists))
        order << list->GetDetailsView();
    SetTabChain(order << GetDlgItem(IDOK) << GetDlgItem(IDCANCEL));
}

QStringList CBbGroupOpenDlg::ExpandPaths(const QString& pathFormat, const QList<CBbKeyChoice>& choices)
{
    // Starts with the bare format and multiplies it key by key. "<1>/<2>" with A, B for key 1 and
    // x, y for key 2 becomes A/<2>, B/<2>, then A/x, A/y, B/x, B/y. A format without placeholders
    // yields itself, whatever is selected.
    QStringList paths{pathFormat};
    for (const CBbKeyChoice& choice : choices) {
        const QString placeholder = QStringLiteral("<%1>").arg(choice.key);
        if (!pathFormat.contains(placeholder))
            continue;
        QStringList expanded;
        for (const QString& path : paths)
            for (const QString& value : choice.values)
                expanded << ReplaceAll(path, placeholder, value);
        // A used key without values leaves the list empty here, and no later key can refill it;
        // ValidateInput reports that case.
        paths = expanded;
    }
    return paths;
}

bool CBbGroupOpenDlg::ValidateInput()
{
    const int index = m_pGroups->currentIndex();
    if (index < 0 || index >= m_groups.size())
        return false;
    QList<CBbKeyChoice> choices;
    for (const CBbGroupValueList* list : m_lists)
        choices.append({list->m_nKey, list->SelectedValues()});
    const QStringList paths = ExpandPaths(m_groups[index].pathFormat, choices);
    if (paths.isEmpty()) {
        VkMessageBox(QStringLiteral("没有选择报表！"), MB_OK, QString(), this);
        return false;
    }
    // Stored only after every check has passed, so a refused attempt does not touch the earlier
    // paths.
    m_arPaths = paths;
    return true;
}

void CBbDataType::OpenByGroup(QWidget* parent)
{
    // Without an open year database there are no groups to read, and the call ends silently.
    CVkAppServices* services = GetAppServices();
    JetDb* db = services ? services->GetYearDatabasePtr() : nullptr;
    if (!db || !db->IsOpen())
        return;
    CBbGroupOpenDlg dialog(*db, parent);
    if (dialog.DoModal() != IDOK)
        return;
    // Each path is taken by value because the separators are changed in place; m_arPaths keeps the
    // stored form.
    for (QString path : dialog.m_arPaths) {
        // Stored formats may separate folders with "\".
        path.replace(u'\\', u'/');
        OpenReport(path, 0, -1, QString(), false, parent);
    }
}
