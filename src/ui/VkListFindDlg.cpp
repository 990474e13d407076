/*
 * Asks for a search text in an editable combo box backed by a history in the registry. Opening the
 * dialog loads the stored texts into the box and then shows m_strTarget. Confirming reads the box
 * back through DoDataExchange, refuses an empty text and stores one the box does not list yet. The
 * search itself is left to the caller, who finds the text in m_strTarget.
 */
#include "ui/VkListFindDlg.h"

#include "data/RegKey.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString kHistoryRoot = QStringLiteral("Software\\ZiRurad\\VkListCtrl\\");
constexpr int kHistoryLimit = 50;

} // namespace

CVkListFindDlg::CVkListFindDlg(int column, QWidget* parent)
    : CVkDlg(803, parent, 128), m_nColumn(column), m_pOwner(parent)
{
    setWindowTitle(QStringLiteral("在列表框中查找"));
    auto* label = new QLabel(QStringLiteral("查找目标"), this);
    m_pTarget = new QComboBox(this);
    SetControlId(m_pTarget, 1000);
    m_pTarget->setEditable(true);
    // With NoInsert, Enter does not add the typed text to the box, so ValidateInput can take a
    // text missing there as new to the history.
    m_pTarget->setInsertPolicy(QComboBox::NoInsert);
    m_pTarget->setMinimumWidth(220);
    m_pTarget->installEventFilter(this);
    m_pTarget->lineEdit()->installEventFilter(this);
    label->setBuddy(m_pTarget);
    m_pNote = new QLabel(this);
    SetControlId(m_pNote, 1003);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_pTarget, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pNote, 1);
    bottom->addWidget(MakeButton(IDOK, QStringLiteral("确认(&S)")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(bottom);
}

QString CVkListFindDlg::GetHistoryName() const
{
    // window() climbs to the top-level window, so lists in the same window share one history.
    QWidget* owner = m_pOwner ? m_pOwner->window() : GetMainWindow();
    const QString caption = owner ? owner->windowTitle() : QString();
    return caption.isEmpty() ? QStringLiteral("Zelquin列表框") : caption;
}

void CVkListFindDlg::LoadHistory(QStringList& history) const
{
    history.clear();
    CVkRegKey key;
    if (key.Open(RegRoot::CurrentUser, kHistoryRoot + GetHistoryName()) != RegSuccess)
        return;
    QStringList names;
    // When the enumeration fails, whatever it filled in is dropped.
    if (key.EnumValues(history, names, QString()) != RegSuccess)
        history.clear();
}

void CVkListFindDlg::AddToHistory()
{
    QStringList history;
    LoadHistory(history);
    history.append(m_strTarget);
    const auto settings = OpenRegistrySettings(kHistoryRoot + GetHistoryName());
    if (!settings)
        return;
    // Three stored texts and the new one rewrite the values 1 to 4; with 50 stored, the new text
    // sits at index 50 and is not reached.
    const int count = qMin(int(history.size()), kHistoryLimit);
    for (int i = 0; i < count; ++i) {
        settings->setValue(QString::number(i + 1), history[i]);
        // Syncing after each value lets status() report on that write, and the first failure ends
        // the loop.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            break;
    }
}

bool CVkListFindDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pNote->setText(QStringLiteral("注：在第 %1 栏中查找").arg(m_nColumn + 1));
    QStringList history;
    LoadHistory(history);
    m_pTarget->addItems(history);
    // Adding items to an empty combo box makes the first one current, so the target is written
    // after them.
    UpdateData(false);
    return true;
}

bool CVkListFindDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strTarget = m_pTarget->currentText();
    else
        m_pTarget->setEditText(m_strTarget);
    return true;
}

bool CVkListFindDlg::ValidateInput()
{
    UpdateData(true);
    if (m_strTarget.isEmpty())
        return false;
    // MatchFixedString ignores case: with "abc" listed, "ABC" is not stored again.
    if (m_pTarget->findText(m_strTarget, Qt::MatchFixedString) < 0)
        AddToHistory();
    return true;
}

bool CVkListFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys open the list of earlier texts.
    if ((watched == m_pTarget || watched == m_pTarget->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier
            && m_pTarget->count() > 0) {
            m_pTarget->showPopup();
            // Consuming the key keeps the combo box from also stepping to another item.
            return true;
        }
    }
    return CVkDlg::eventFilter(watched, event);
}
