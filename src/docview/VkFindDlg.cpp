/*
 * Asks for the text to find, in replace mode also the replacement, and hands both with the
 * whole-cell option to the grid view. The constructor builds the controls around the view's
 * proposed text, OnInitDialog fills the lists from the settings table SysCsTab of the year
 * database, and ValidateInput stores the texts there and writes them into the view. A missing or
 * closed database only costs the stored history and option; the search texts still reach the view.
 */
#include "docview/VkFindDlg.h"

#include "data/SysCsTab.h"
#include "data/VkDlgPlacement.h"
#include "docview/SecondView.h"
#include "platform/db/JetDb.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CVkFindDlg::CVkFindDlg(CSecondView* view, int mode, QWidget* parent)
    : CVkDlg(851, parent, 128), m_pView(view), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("查找"));
    m_strFind = view ? view->GetFindDefaultText() : QString();
    // In replace mode the replacement starts as a copy of the text to find, so that the operator
    // only has to edit the difference.
    if (m_nMode == 0)
        m_strReplace = m_strFind;

    auto* findLabel = new QLabel(QStringLiteral("查找目标"), this);
    m_pFindCombo = new QComboBox(this);
    SetControlId(m_pFindCombo, 1000);
    m_pReplaceLabel = new QLabel(QStringLiteral("替 换 成"), this);
    SetControlId(m_pReplaceLabel, 1005);
    m_pReplaceCombo = new QComboBox(this);
    SetControlId(m_pReplaceCombo, 1001);
    for (QComboBox* combo : {m_pFindCombo, m_pReplaceCombo}) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(240);
        combo->lineEdit()->setMaxLength(200);
    }
    m_pWholeCell = new QCheckBox(QStringLiteral("全部匹配"), this);
    SetControlId(m_pWholeCell, 1004);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_pFindCombo, 0, 1);
    grid->addWidget(m_pReplaceLabel, 1, 0);
    grid->addWidget(m_pReplaceCombo, 1, 1);
    grid->addWidget(m_pWholeCell, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确认(&S)")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消(&X)")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// The lists are filled before UpdateData, because the exchange looks at whether they hold rows
// when it decides if an empty text may be written.
bool CVkFindDlg::OnInitDialog()
{
    const bool result = CVkDlg::OnInitDialog();
    if (m_nMode == 1) {
        FillHistory(kFindHistory, m_strFind, m_pFindCombo);
        m_pReplaceCombo->hide();
        m_pReplaceLabel->hide();
    } else {
        FillHistory(kReplaceFindHistory, m_strFind, m_pFindCombo);
        FillHistory(kReplaceWithHistory, m_strReplace, m_pReplaceCombo);
        setWindowTitle(QStringLiteral("替换"));
    }
    // Without a stored option the box stays unticked.
    JetDb* db = m_pView ? m_pView->m_pYearDb : nullptr;
    CSysCsTab settings(db);
    // The database tests come first in the condition, so that the settings are not read through a
    // null or closed database.
    m_pWholeCell->setChecked(db && db->IsOpen() && settings.GetValueDouble(kWholeCellOption, 0) == 1.0);
    GetDialogPlacement().Restore(851, this);
    UpdateData(false);
    return result;
}

bool CVkFindDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strFind = m_pFindCombo->currentText();
        m_strReplace = m_pReplaceCombo->currentText();
    } else {
        // An empty text is written only into an empty list. With three stored rows and no proposed
        // text, the box keeps showing the newest row that FillHistory selected instead of being
        // blanked.
        if (!m_strFind.isEmpty() || m_pFindCombo->count() == 0)
            m_pFindCombo->setEditText(m_strFind);
        if (m_nMode == 0 && (!m_strReplace.isEmpty() || m_pReplaceCombo->count() == 0))
            m_pReplaceCombo->setEditText(m_strReplace);
    }
    return true;
}

void CVkFindDlg::FillHistory(int cs, const QString& initial, QComboBox* combo)
{
    combo->clear();
    JetDb* db = m_pView ? m_pView->m_pYearDb : nullptr;
    if (!db || !db->IsOpen())
        return;
    CSysCsTabArray rows;
    try {
        CSysCsTab(db).ReadAll(cs, rows);
    } catch (const JetError& error) {
        // A file another operator holds goes to the find command's 重试, not an empty history.
        PassOnBusyFile(error);
        // A read that broke off part way leaves no partial list.
        rows.clear();
    }
    for (const CSysCsTab& row : rows)
        combo->addItem(row.CsVal);
    if (initial.isEmpty() && combo->count() > 0)
        combo->setCurrentIndex(0);
}

// The comparison is for the whole text and minds the case, so "Abc" and "abc" are two entries. A
// text already listed counts as success and keeps its place; it does not move to the top.
bool CVkFindDlg::AddToHistory(int cs, const QString& text, QComboBox* combo)
{
    if (combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return true;
    JetDb* db = m_pView ? m_pView->m_pYearDb : nullptr;
    if (!db || !db->IsOpen())
        return false;
    try {
        JetTransaction trans(*db);
        // Moving the rows down frees number 0 for the new text. A full history numbered 0 to 50
        // becomes 1 to 51, the delete removes 51, and the insert at 0 makes it 51 rows again.
        db->Execute(QStringLiteral("Update SysCsTab Set CsN=CsN+1 Where Cs=?"), {std::int64_t(cs)}, dbFailOnError);
        db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=? And CsN>?"), {std::int64_t(cs), std::int64_t(kHistoryRows - 1)},
                    dbFailOnError);
        db->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(?,0,'',?)"), {std::int64_t(cs), text},
                    dbFailOnError);
        trans.commit();
    } catch (const JetError& error) {
        // A file another operator holds goes to the OK button's 重试 (a text stored already is
        // in the list and not stored twice); otherwise the history stays and the search goes on.
        PassOnBusyFile(error);
        return false;
    }
    // The list changes only after the commit. Were the text inserted earlier, a second try after a
    // failed store would find it in the list and report success without storing it.
    combo->insertItem(0, text);
    return true;
}

// An empty text to find is refused before anything is stored; an empty replacement is accepted.
// The results of AddToHistory are ignored, since a history that could not be stored must not stop
// the search.
bool CVkFindDlg::ValidateInput()
{
    if (m_strFind.isEmpty())
        return false;
    if (m_nMode == 1) {
        AddToHistory(kFindHistory, m_strFind, m_pFindCombo);
        m_pView->m_strFind = m_strFind;
    } else {
        AddToHistory(kReplaceFindHistory, m_strFind, m_pFindCombo);
        AddToHistory(kReplaceWithHistory, m_strReplace, m_pReplaceCombo);
        // Replace mode writes its own pair of fields, so the text of the view's plain search stays
        // as it was.
        m_pView->m_strReplaceFind = m_strFind;
        m_pView->m_strReplaceWith = m_strReplace;
    }
    m_pView->m_bWholeCell = m_pWholeCell->isChecked() ? 1 : 0;
    if (JetDb* db = m_pView->m_pYearDb; db && db->IsOpen()) {
        try {
            JetTransaction trans(*db);
            // Deleting before inserting leaves one row numbered 0 for the option, whether or not
            // one was stored before.
            db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=? And CsN=0"), {std::int64_t(kWholeCellOption)},
                        dbFailOnError);
            db->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(?,0,'',?)"),
                        {std::int64_t(kWholeCellOption), m_pView->m_bWholeCell ? QStringLiteral("1") : QStringLiteral("0")},
                        dbFailOnError);
            trans.commit();
        } catch (const JetError& error) {
            PassOnBusyFile(error);
            // The option holds for this search; the stored one stays.
        }
    }
    GetDialogPlacement().Remember(851, this);
    return true;
}
