// Every dialog and document window a user reaches through the program's commands, opened
// offscreen over a small year file and looked at as a person would: controls sized and inside
// their window, the window small enough for a 1024 x 768 screen, texts not cut and free of a
// lone "&" or of the toolkit's English, Tab going through the fields in reading order, no key
// claimed twice, and tool-bar buttons with pictures.
#include "ZwApp.h"
#include "app/VkChildFrm.h"
#include "app/VkDataType.h"
#include "app/QtTranslations.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "docview/FormChildFrm.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/WidgetEvents.h"
#include "ui/VkDlg.h"
#include "ui/VkListWindow.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <iostream>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The text a control shows: a single "&" of a mnemonic is drawn as an underline.
QString Shown(const QString& text, bool mnemonic)
{
    if (!mnemonic)
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            out += text[i] == u'&' ? u"&"_s : QString(text[i]);
            continue;
        }
        out += text[i];
    }
    return out;
}

int TextWidth(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// The toolkit's own English that a window of this program must never show.
bool HasToolkitEnglish(const QString& text)
{
    static const QRegularExpression words(
        u"\\b(OK|Cancel|Apply|Close|Yes|No|Help|Save|Open|Reset|Abort|Retry|Ignore|Discard|Back|Next|Finish|"
        u"Print|Preview|Find|Look in|File name|Files of type|Options|Properties|Page|Setup|Default|Defaults|"
        u"Select|Choose|Name|Size|Type|Date|Value|Font|Color|Colour|Style|Error|Warning|Untitled|Search)\\b"_s);
    return words.match(text).hasMatch();
}

QString Describe(const QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(w))
        text = group->title();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += u" #"_s + w->objectName();
    if (!text.isEmpty())
        out += u" \""_s + text.left(30) + u'"';
    return out;
}

// Widgets a person fills or chooses in, the ones Tab should visit.
bool IsInput(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) && qobject_cast<const QComboBox*>(w->parentWidget()))
        return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QCheckBox*>(w) ||
           qobject_cast<const QRadioButton*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// Inside an item view or a composite control: laid out by its owner, not by the window.
bool IsInner(const QWidget* w, const QWidget* top)
{
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QToolBar*>(p))
            return true;
    return false;
}

class LayoutChecker {
public:
    QStringList failures;
    QSet<QString> dialogsSeen;
    QSet<QString> windowsSeen;

    static QString NameOf(const QWidget* window)
    {
        QString id;
        if (auto* dlg = qobject_cast<const CVkDlg*>(window))
            id = QString::number(dlg->GetTemplateId());
        else
            id = QString::fromLatin1(window->metaObject()->className());
        return id + u" \""_s + window->windowTitle() + u'"';
    }

    void fail(const QString& where, const QWidget* w, const QString& problem)
    {
        const QString line = where + u": "_s + (w ? Describe(w) + u": "_s : QString()) + problem;
        if (!failures.contains(line))
            failures << line;
    }

    void CheckDialog(QDialog* dlg)
    {
        if (qobject_cast<QMessageBox*>(dlg))
            return;
        const QString where = u"dialog "_s + NameOf(dlg);
        dialogsSeen.insert(where);
        // The frame adds a title bar and borders: a window of 1024 x 768 holds about this much.
        if (dlg->width() > 1024 - 8 || dlg->height() > 768 - 32)
            fail(where, nullptr, u"%1 x %2 does not fit a 1024 x 768 screen"_s.arg(dlg->width()).arg(dlg->height()));
        if (dlg->windowTitle().contains(u'&'))
            fail(where, nullptr, u"the title shows an \"&\""_s);
        if (HasToolkitEnglish(dlg->windowTitle()))
            fail(where, nullptr, u"an English title"_s);
        CheckControls(where, dlg);
        CheckTabOrder(where, dlg);
        CheckShortcuts(where, dlg->findChildren<QAction*>());
    }

    void CheckWindow(CVkMainFrm* frame, CVkChildFrm* child)
    {
        const QString where = u"window "_s + QString::fromLatin1(child->metaObject()->className()) + u" \""_s +
                              child->windowTitle() + u'"';
        windowsSeen.insert(where);
        CheckControls(where, child);
        // Its tool bar shows pictures with tips, not numbers or bare words.
        QList<QToolBar*> bars = child->findChildren<QToolBar*>();
        if (child->GetToolBar() && !bars.contains(child->GetToolBar()))
            bars << child->GetToolBar();
        for (QToolBar* bar : bars) {
            if (!bar->isVisibleTo(frame))
                continue;
            for (QAction* action : bar->actions()) {
                if (action->isSeparator() || bar->widgetForAction(action) == nullptr ||
                    qobject_cast<QToolButton*>(bar->widgetForAction(action)) == nullptr)
                    continue;
                if (action->icon().isNull())
                    fail(where, bar, u"the button \"%1\" has no picture"_s.arg(action->text()));
                if (action->toolTip().isEmpty())
                    fail(where, bar, u"the button \"%1\" has no tip"_s.arg(action->text()));
            }
        }
        // The keys of the active window: the frame's and the document's.
        QList<QAction*> actions = frame->actions();
        actions += child->findChildren<QAction*>();
        for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
            actions += menu->actions();
        CheckShortcuts(where, actions);
    }

private:
    void CheckControls(const QString& where, QWidget* top)
    {
        const QRect area = top->rect();
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(top) || w->isWindow() || IsInner(w, top))
                continue;
            const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QGroupBox*>(w) || qobject_cast<QTabBar*>(w) || IsInput(w);
            if (!control)
                continue;
            const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text().isEmpty() && label->pixmap().isNull())
                continue;  // an empty text pane sized by what comes later
            if (r.width() <= 0 || r.height() <= 0)
                fail(where, w, u"has no size (%1 x %2)"_s.arg(r.width()).arg(r.height()));
            else if (!area.contains(r))
                fail(where, w, u"lies outside its window (%1,%2 %3 x %4 in %5 x %6)"_s.arg(r.x())
                                   .arg(r.y())
                                   .arg(r.width())
                                   .arg(r.height())
                                   .arg(area.width())
                                   .arg(area.height()));
            CheckText(where, w);
        }
    }

    void CheckText(const QString& where, QWidget* w)
    {
        const QFontMetrics fm = w->fontMetrics();
        const auto english = [&](const QString& text) {
            if (HasToolkitEnglish(text))
                fail(where, w, u"shows the toolkit's English"_s);
        };
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->pixmap().isNull() || label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                return;
            const bool mnemonic = label->buddy() != nullptr;
            if (!mnemonic && label->text().contains(u'&'))
                fail(where, w, u"shows a lone \"&\" (a mnemonic without its buddy)"_s);
            const QString text = Shown(label->text(), mnemonic);
            english(text);
            const int room = label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    fail(where, w, u"its wrapped text needs %1 px of height, has %2"_s.arg(label->heightForWidth(label->width())).arg(label->height()));
            } else if (TextWidth(fm, text) > room) {
                fail(where, w, u"text cut: needs %1 px, has %2"_s.arg(TextWidth(fm, text)).arg(room));
            } else if (fm.height() > label->contentsRect().height() + 2) {
                fail(where, w, u"text cut: needs %1 px of height, has %2"_s.arg(fm.height()).arg(label->contentsRect().height()));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = Shown(button->text(), true);
            if (text.isEmpty())
                return;
            english(text);
            int room = button->width() - 8;
            if (qobject_cast<QCheckBox*>(w))
                room = button->width() - w->style()->pixelMetric(QStyle::PM_IndicatorWidth) -
                       w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            else if (qobject_cast<QRadioButton*>(w))
                room = button->width() - w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
                       w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
            if (!button->icon().isNull())
                room -= button->iconSize().width() + 4;
            if (TextWidth(fm, text) > room)
                fail(where, w, u"text cut: needs %1 px, has %2"_s.arg(TextWidth(fm, text)).arg(room));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const QString text = Shown(group->title(), true);
            english(text);
            if (TextWidth(fm, text) + 8 > group->width())
                fail(where, w, u"title cut"_s);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = Shown(tabs->tabText(i), true);
                english(text);
                const QRect tab = tabs->tabRect(i);
                if (tab.isEmpty() || tab.right() > tabs->width() || TextWidth(fm, text) > tab.width())
                    fail(where, w, u"tab \"%1\" cut or out of sight"_s.arg(text));
            }
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            CheckHeader(where, w, view);
        }
    }

    void CheckHeader(const QString& where, QWidget* w, QAbstractItemView* view)
    {
        auto* header = view->findChild<QHeaderView*>();
        if (!header || !header->isVisibleTo(view) || header->orientation() != Qt::Horizontal || !view->model())
            return;
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        const QFontMetrics fm = header->fontMetrics();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) <= 0)
                continue;
            const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
            if (text.trimmed().isEmpty())
                continue;
            if (text.contains(u'&'))
                fail(where, w, u"heading \"%1\" shows an \"&\""_s.arg(text));
            if (HasToolkitEnglish(text))
                fail(where, w, u"heading \"%1\" is English"_s.arg(text));
            if (fm.horizontalAdvance(text.trimmed()) + margin > header->sectionSize(c))
                fail(where, w, u"heading \"%1\" cut: needs %2 px, has %3"_s.arg(text)
                                   .arg(fm.horizontalAdvance(text.trimmed()) + margin)
                                   .arg(header->sectionSize(c)));
        }
    }

    void CheckTabOrder(const QString& where, QWidget* top)
    {
        QList<QWidget*> chain;
        for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
            if (chain.contains(w))
                break;
            if (w->window() != top || !w->isVisibleTo(top) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                !IsInput(w) || IsInner(w, top))
                continue;
            // Inside a tab page that is not shown: reached when its page is.
            chain << w;
        }
        for (int i = 1; i < chain.size(); ++i) {
            const QRect a(chain[i - 1]->mapTo(top, QPoint(0, 0)), chain[i - 1]->size());
            const QRect b(chain[i]->mapTo(top, QPoint(0, 0)), chain[i]->size());
            const bool above = b.bottom() < a.top();
            const bool rightColumn = b.left() >= a.right();
            const bool sameRow = b.top() <= a.bottom() && b.bottom() >= a.top();
            const bool leftOnRow = sameRow && b.right() <= a.left();
            if ((above && !rightColumn) || leftOnRow)
                fail(where, chain[i], u"Tab comes here after %1, against the reading order"_s.arg(Describe(chain[i - 1])));
        }
    }

    void CheckShortcuts(const QString& where, const QList<QAction*>& actions)
    {
        std::map<QString, QAction*> byKey;
        QSet<QAction*> seen;
        for (QAction* action : actions) {
            if (seen.contains(action) || !action->isEnabled() || action->menu())
                continue;
            seen.insert(action);
            for (const QKeySequence& keys : action->shortcuts()) {
                if (keys.isEmpty())
                    continue;
                const QString key = keys.toString();
                auto [it, fresh] = byKey.emplace(key, action);
                if (!fresh && it->second != action)
                    fail(where, nullptr,
                         u"the key %1 belongs to \"%2\" and \"%3\""_s.arg(key, it->second->text(), action->text()));
            }
        }
    }
};

// Answers every modal dialog the commands open: looks at it once, then cancels it (or, while
// a window is being opened, confirms it so the window comes up); closes pop-up menus.
class DialogWatch {
public:
    explicit DialogWatch(LayoutChecker& checker) : m_checker(checker)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    bool confirm = false;

private:
    void tick()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        int& visits = m_visits[dlg];
        if (visits++ == 0)
            m_checker.CheckDialog(dlg);
        auto* vk = qobject_cast<CVkDlg*>(dlg);
        if (visits > 3) {
            dlg->done(QDialog::Rejected);
        } else if (vk) {
            vk->SendCommand(confirm && visits == 1 ? IDOK : IDCANCEL);
        } else if (confirm && visits == 1) {
            dlg->accept();
        } else {
            dlg->reject();
        }
    }

    LayoutChecker& m_checker;
    QTimer m_timer;
    std::map<QDialog*, int> m_visits;
};

// Commands a sweep leaves alone: ending the program, logging in again, and the ones that
// would wait for the desktop (help, a printer).
bool Skipped(int id)
{
    static const QSet<int> ids = {57665, 43100, 57670, 57669, 57607, 57609, 57605, 57606, 43022, 57602};
    return ids.contains(id);
}

int CommandIdOf(const QAction* action)
{
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (ok && id > 0)
        return id;
    const int named = action->objectName().toInt(&ok);
    return ok && named > 0 ? named : 0;
}

void CollectCommands(const QMenu* menu, QList<int>& ids)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectCommands(sub, ids);
        else if (const int id = CommandIdOf(action); id > 0 && !ids.contains(id))
            ids << id;
    }
}

class LayoutCheckTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        // Qt's own dialogs speak Chinese through Qt's catalogues, which the program loads at
        // start; once for the whole run.
        static const int catalogues = InstallQtTranslations(qApp);
        ASSERT_EQ(catalogues, 2);
        ASSERT_TRUE(app.OpenSettingsDatabase());
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        frame->resize(1024, 768);
        frame->show();
        for (CVkDataType* module : app.GetModules())
            module->RefreshPane();
        Settle();
    }
    void TearDown() override
    {
        {
            PromptScript prompts;
            frame->GetMdiArea()->closeAllSubWindows();
            Settle();
        }
        InventoryFixture::TearDown();
    }

    QList<CVkChildFrm*> windows() const
    {
        QList<CVkChildFrm*> out;
        for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
            if (auto* child = qobject_cast<CVkChildFrm*>(w))
                out << child;
        return out;
    }

    // Runs a command as its menu item does, when it is enabled.
    void run(int id)
    {
        if (Skipped(id) || !frame->QueryCommand(id).m_bEnabled)
            return;
        PromptScript prompts;
        frame->SendCommand(id);
        Settle();
    }

    // Looks at the windows that came up since, then closes them.
    void closeNewWindows(const QList<CVkChildFrm*>& before, LayoutChecker& checker)
    {
        for (CVkChildFrm* child : windows()) {
            if (before.contains(child))
                continue;
            checker.CheckWindow(frame, child);
            PromptScript prompts;
            child->close();
            Settle();
        }
    }

    CVkMainFrm* frame = nullptr;
};

TEST_F(LayoutCheckTest, EveryDialogAndWindowReachedByACommandIsUsable)
{
    LayoutChecker checker;
    DialogWatch watch(checker);
    CVkTemplateBox* box = frame->GetTemplateBox();
    ASSERT_NE(box, nullptr);

    // The frame's menus with each module's setup popup, as the template box selects them.
    for (int m = 0; m < box->GetTabCount(); ++m) {
        box->SelectModule(m);
        Settle();
        QList<int> ids;
        for (QMenu* menu : frame->GetMainMenus())
            CollectCommands(menu, ids);
        for (int id : ids) {
            SCOPED_TRACE(id);
            const QList<CVkChildFrm*> before = windows();
            run(id);
            closeNewWindows(before, checker);
        }
    }

    // Every document a module's pane offers, opened and then its own commands.
    for (int m = 0; m < box->GetTabCount(); ++m) {
        box->SelectModule(m);
        Settle();
        CVkDataType* module = app.GetModules()[m];
        auto* list = qobject_cast<VkListWindow*>(module->GetPane());
        const int entries = list ? list->GetItemCount() : 1;
        for (int e = 0; e < entries; ++e) {
            for (bool fresh : {false, true}) {
                SCOPED_TRACE(QStringLiteral("module %1 entry %2").arg(m).arg(e).toStdString());
                const QList<CVkChildFrm*> before = windows();
                if (list)
                    list->SelectOnly(e);
                {
                    PromptScript prompts;
                    watch.confirm = true;
                    if (fresh)
                        module->NewFromSelected();
                    else
                        module->OpenSelected();
                    Settle();
                    watch.confirm = false;
                }
                for (CVkChildFrm* child : windows()) {
                    if (before.contains(child))
                        continue;
                    child->setFocus();
                    Settle();
                    checker.CheckWindow(frame, child);
                    QList<int> ids;
                    for (QMenu* menu : child->GetMenus())
                        CollectCommands(menu, ids);
                    for (int id : ids) {
                        SCOPED_TRACE(id);
                        if (!windows().contains(child))
                            break;
                        const QList<CVkChildFrm*> inner = windows();
                        run(id);
                        closeNewWindows(inner, checker);
                    }
                }
                closeNewWindows(before, checker);
            }
        }
    }

    std::cout << "[ layout  ] dialogs opened: " << checker.dialogsSeen.size()
              << ", document windows opened: " << checker.windowsSeen.size() << std::endl;
    // The sweep reached what it was meant to: the frame's and the modules' dialogs, and windows.
    EXPECT_GE(checker.dialogsSeen.size(), 25);
    EXPECT_GE(checker.windowsSeen.size(), 2);
    EXPECT_TRUE(checker.failures.isEmpty()) << checker.failures.size() << " findings:\n"
                                            << checker.failures.join(u'\n').toStdString();
}

} // namespace
