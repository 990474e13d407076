// Every dialog and document window a user reaches through the program's commands, opened
// offscreen over a small year file and looked at as a person would: controls sized and inside
// their window, the window small enough for a 1024 x 768 screen, texts not cut and free of a
// lone "&" or of the toolkit's English, Tab going through the fields in reading order, no key
// claimed twice, and tool-bar buttons with pictures. Every key a window's menus, tool bar and
// context menu show is pressed where a person's focus would be and must run its item's command.
#include "ZwApp.h"
#include "admin/VkNewAccountSetDlg.h"
#include "admin/VkNewYearFileDlg.h"
#include "admin/VkOpenDataDlg.h"
#include "admin/VkzwFileDlg.h"
#include "admin/VkYearFile.h"
#include "app/MenuKeys.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"
#include "support/KeyPress.h"
#include "app/VkChildFrm.h"
#include "app/VkDataType.h"
#include "app/LowerFolderHooks.h"
#include "app/QtTranslations.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "docview/FormChildFrm.h"
#include "docview/FormDataType.h"
#include "docview/VkDoc.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkFormView.h"
#include "docview/SecondView.h"
#include "generator/ChSubtDlg.h"
#include "generator/FrdDlg.h"
#include "generator/GdLibDlg.h"
#include "generator/MoneyDirDlg.h"
#include "generator/PzMaker.h"
#include "generator/PzMakerContext.h"
#include "generator/PzMakerLinkDlg.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/BbTree.h"
#include "report/VkbbData.h"
#include "singlebook/XmInterest.h"
#include "split/CkAutCerRunDlg.h"
#include "support/InventoryFixture.h"
#include "support/WidgetEvents.h"
#include "ui/VkDlg.h"
#include "ui/VkListWindow.h"
#include "ui/VkTreeCtrl.h"
#include "voucher/ZwAutCerRunDlg.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QEventLoop>
#include <QDirIterator>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QWizard>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <typeinfo>
#include <iostream>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The program is looked at on a screen of 1024 x 768: the offscreen platform gets one before the
// application starts (this file's globals are set up before main).
const bool kScreen1024x768 = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZQ_SOURCE_DIR "/../tests/zwapp/Screen1024x768.json");
    return true;
}();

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

// What a list shows cut: a text wider than its cell (the first rows, as they are laid out), or
// a side scroll bar where the columns could have fitted the window.
QStringList CrampedView(QAbstractItemView* view)
{
    QStringList problems;
    QAbstractItemModel* model = view->model();
    if (!model || !view->isVisible())
        return problems;
    if (view->horizontalScrollBar()->isVisible())
        problems << u"needs a side scroll bar (%1 px wide)"_s.arg(view->width());
    // Lists of icons or names lay their items out to their texts; columns are the lists'.
    if (!qobject_cast<QTreeView*>(view) && !qobject_cast<QTableView*>(view))
        return problems;
    const QFontMetrics fm = view->fontMetrics();
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < qMin(model->rowCount(root), 40); ++r)
        for (int c = 0; c < model->columnCount(root); ++c) {
            const QModelIndex index = model->index(r, c, root);
            const QRect cell = view->visualRect(index);
            const QString text = index.data().toString().trimmed();
            if (cell.isEmpty() || text.isEmpty() || text.contains(u'\n'))
                continue;
            int need = fm.horizontalAdvance(text) + margin;
            if (!index.data(Qt::DecorationRole).isNull())
                need += view->iconSize().width() + 4;
            if (need > cell.width() + 1) {
                const QString heading = model->headerData(c, Qt::Horizontal).toString();
                problems << u"column \"%1\" cuts \"%2\": needs %3 px, has %4"_s.arg(heading, text).arg(need).arg(cell.width());
                break;
            }
        }
    return problems;
}

// The class a window was made as.
QString ClassOf(const QObject* object);

// Dialogs whose Tab does not go in reading order by design, by class, with the reason.
const std::map<QString, QString>& TabOrderExceptions()
{
    static const std::map<QString, QString> listed = {
        {u"CVkbbFileDialog"_s, u"the toolkit's file dialog with 以只读方式打开 added below its buttons"_s},
        {u"CCkDataFileDlg"_s, u"the toolkit's file dialog with the month and unit fields added below its buttons"_s},
    };
    return listed;
}

class LayoutChecker {
public:
    QStringList failures;
    QSet<QString> dialogsSeen;
    QSet<QString> windowsSeen;
    // The dialogs and windows whose Tab was followed.
    QSet<QString> dialogsTabbed;
    QSet<QString> windowsTabbed;
    // The tab pages shown in turn that a dialog did not open on.
    int pagesShown = 0;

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
        CheckMnemonics(where, dlg);
        if (!TabOrderExceptions().count(ClassOf(dlg))) {
            CheckTabOrder(where, dlg);
            dialogsTabbed.insert(where);
        }
        CheckShortcuts(where, dlg->findChildren<QAction*>());
        CheckHiddenPages(where, dlg);
    }

    // The pages not shown when the dialog opened, each shown in turn and looked at as the first
    // one was: a tab widget's as a click on its tab shows them (the dialog is left on the page
    // it opened on), a wizard's as 下一步 reaches them (it is started again after).
    void CheckHiddenPages(const QString& where, QDialog* dlg)
    {
        const auto check = [&](const QString& page) {
            ++pagesShown;
            CheckControls(page, dlg);
            CheckMnemonics(page, dlg);
            if (!TabOrderExceptions().count(ClassOf(dlg)))
                CheckTabOrder(page, dlg);
        };
        for (QTabWidget* tabs : dlg->findChildren<QTabWidget*>()) {
            if (tabs->window() != dlg || !tabs->isVisibleTo(dlg))
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == shown || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                check(where + u" page \""_s + tabs->tabText(i).trimmed() + u'"');
            }
            tabs->setCurrentIndex(shown);
        }
        if (auto* wizard = qobject_cast<QWizard*>(dlg)) {
            const QList<int> pages = wizard->pageIds();
            for (int step = 0; step < pages.size() && wizard->nextId() != -1; ++step) {
                const int before = wizard->currentId();
                wizard->next();
                if (wizard->currentId() == before)
                    break;  // the page keeps its answer: the count of pages shown tells
                check(where + u" page %1 \""_s.arg(wizard->currentId()) + wizard->currentPage()->title() + u'"');
            }
            wizard->restart();
        }
    }

    void CheckWindow(CVkMainFrm* frame, CVkChildFrm* child)
    {
        const QString where = u"window "_s + QString::fromLatin1(child->metaObject()->className()) + u" \""_s +
                              child->windowTitle() + u'"';
        windowsSeen.insert(where);
        CheckTabOrder(where, child);
        windowsTabbed.insert(where);
        // Without a picture of its own (the frame's is only inherited) a document window
        // shows the toolkit's logo in its corner and in the menu bar when maximized.
        if (!child->testAttribute(Qt::WA_SetWindowIcon) || child->windowIcon().isNull())
            fail(where, nullptr, u"has no window icon"_s);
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
                // A tip shows its text as it stands: a menu's mnemonic would be read as "&T".
                else if (action->toolTip().contains(u'&'))
                    fail(where, bar, u"the tip \"%1\" shows a mnemonic's \"&\""_s.arg(action->toolTip()));
            }
        }
        // Alt with a letter opens one menu of the menu bar the window shows.
        std::map<QChar, QString> menuKeys;
        for (QAction* menu : frame->menuBar()->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(menu->text());
            if (!menu->isVisible() || key.isEmpty())
                continue;
            const QChar letter = key.toString().back().toUpper();
            auto [it, fresh] = menuKeys.emplace(letter, menu->text());
            if (!fresh)
                fail(where, nullptr, u"the menus \"%1\" and \"%2\" share Alt+%3"_s.arg(it->second, menu->text()).arg(letter));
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
            auto* tool = qobject_cast<QToolButton*>(w);
            if (text.isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
                return;  // a picture button does not draw its text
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
            for (const QString& problem : CrampedView(view))
                fail(where, w, problem);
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

    // Alt with a letter must reach one control: with two, the key only moves the focus
    // between them and neither is pressed or ticked.
    void CheckMnemonics(const QString& where, QWidget* top)
    {
        std::map<QChar, QWidget*> byKey;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(top) || !w->isEnabled() || w->window() != top)
                continue;
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() && label->buddy()->isEnabled())
                text = label->text();
            else if (auto* group = qobject_cast<QGroupBox*>(w); group && group->isCheckable())
                text = group->title();
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (key.isEmpty())
                continue;
            const QChar letter = key.toString().back().toUpper();
            auto [it, fresh] = byKey.emplace(letter, w);
            if (!fresh)
                fail(where, w, u"Alt+%1 also belongs to %2"_s.arg(letter).arg(Describe(it->second)));
        }
    }

public:
    // Tab in reading order: top to bottom, left to right within a row, a picker right after
    // its field, the buttons after the fields they stand below or beside. Also for the fields
    // of a document window: top is then the window's frame.
    void CheckTabOrder(const QString& where, QWidget* top)
    {
        QList<QWidget*> chain;
        for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
            if (chain.contains(w))
                break;
            if (w->window() != top->window() || !top->isAncestorOf(w) || !w->isVisibleTo(top) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                !(IsInput(w) || qobject_cast<QPushButton*>(w)) || IsInner(w, top))
                continue;
            // Inside a tab page that is not shown: reached when its page is.
            chain << w;
        }
        // A text box that takes Tab as a character keeps the keyboard in it: Tab never reaches
        // the fields and buttons after it.
        for (QWidget* w : chain) {
            const auto* plain = qobject_cast<const QPlainTextEdit*>(w);
            const auto* rich = qobject_cast<const QTextEdit*>(w);
            if ((plain && !plain->isReadOnly() && !plain->tabChangesFocus()) || (rich && !rich->isReadOnly() && !rich->tabChangesFocus()))
                fail(where, w, u"Tab types a tab here instead of going on to the next field"_s);
        }
        // The chain is a ring: it is read from the first field, where the dialog opens (a
        // wizard makes its buttons before its pages).
        const auto first = std::find_if(chain.begin(), chain.end(), [](QWidget* w) { return !IsCommitButton(w); });
        std::rotate(chain.begin(), first, chain.end());
        // A row of options below the form (a login's 下次用文件对话框打开 beside 搜索 and 新建) may
        // follow the buttons that finish it, as Enter after the password reaches 打开: it
        // stands below every field Tab passed before them.
        int formBottom = -1;
        for (QWidget* w : chain) {
            if (IsCommitButton(w))
                break;
            if (IsInput(w))
                formBottom = std::max(formBottom, w->mapTo(top, QPoint(0, 0)).y() + w->height() - 1);
        }
        for (int i = 1; i < chain.size(); ++i) {
            const QRect a(chain[i - 1]->mapTo(top, QPoint(0, 0)), chain[i - 1]->size());
            const QRect b(chain[i]->mapTo(top, QPoint(0, 0)), chain[i]->size());
            const bool above = b.bottom() < a.top();
            const bool rightColumn = b.left() >= a.right();
            const bool sameRow = b.top() <= a.bottom() && b.bottom() >= a.top();
            const bool leftOnRow = sameRow && b.right() <= a.left();
            const QString after = Describe(chain[i - 1]);
            // Other buttons of the button row (更多, 后退, 文件框) may come among them.
            if (IsCommitButton(chain[i - 1]) && IsInput(chain[i]) && b.top() <= formBottom)
                fail(where, chain[i], u"Tab comes to this field after the button %1: the buttons come last"_s.arg(after));
            else if (IsCommitButton(chain[i - 1]) && !IsCommitButton(chain[i]))
                continue;
            else if (IsCommitButton(chain[i]) && IsCommitButton(chain[i - 1]) ? leftOnRow
                                                                               : !IsCommitButton(chain[i]) && ((above && !rightColumn) || leftOnRow))
                fail(where, chain[i], u"Tab comes here after %1, against the reading order"_s.arg(after));
        }
    }

    // The buttons that end a dialog (确认, 取消, a wizard's), which Tab reaches after every field,
    // wherever they stand.
    static bool IsCommitButton(const QWidget* w)
    {
        return qobject_cast<const QPushButton*>(w) &&
               (w->objectName() == u"1"_s || w->objectName() == u"2"_s || w->objectName().startsWith(u"qt_wizard_"_s) ||
                qobject_cast<const QDialogButtonBox*>(w->parentWidget()));
    }

private:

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
    // What a person fills in before confirming, while a window is being opened.
    std::function<void(QDialog*)> answer;
    // What a person opens from a dialog before leaving it (true while that goes on, and the
    // dialog is left alone); not while a window is being opened.
    std::function<bool(QDialog*)> explore;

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
        if (!confirm && explore && explore(dlg))
            return;
        int& visits = m_visits[dlg];
        if (visits++ == 0) {
            // A dialog made on the stack is often made again at the same address: its count
            // ends with it.
            QObject::connect(dlg, &QDialog::finished, &m_timer, [this, dlg] { m_visits.erase(dlg); });
            QObject::connect(dlg, &QObject::destroyed, &m_timer, [this, dlg] { m_visits.erase(dlg); });
            m_checker.CheckDialog(dlg);
            // The answers take a turn of the event loop before the confirmation, as typing does.
            if (confirm && answer) {
                answer(dlg);
                return;
            }
        }
        const bool accept = confirm && visits == (answer ? 2 : 1);
        auto* vk = qobject_cast<CVkDlg*>(dlg);
        if (visits > 4) {
            dlg->done(QDialog::Rejected);
        } else if (vk) {
            vk->SendCommand(accept ? IDOK : IDCANCEL);
        } else if (accept) {
            dlg->accept();
        } else {
            dlg->reject();
        }
    }

    LayoutChecker& m_checker;
    QTimer m_timer;
    std::map<QDialog*, int> m_visits;
};

// Commands a sweep leaves alone, each with its reason.
struct SkippedCommand {
    int id;
    const char* reason;
};
const std::vector<SkippedCommand>& SkippedCommands()
{
    static const std::vector<SkippedCommand> skipped = {
        {57665, "退出 closes the main window: the program the sweep looks at would end"},
        {43100, "操作环境注册 logs in again: the windows and the year file the sweep works in would close"},
        {57602, "文件→关闭 closes the window being swept; the sweep closes each window itself when it is done"},
        {57670, "帮助 hands the request to the desktop's help (WinHelp), outside the program"},
        {57669, "上下文帮助 enters the help mode, which waits for the next click anywhere on the screen"},
        {57607, "打印 sends a job to the printer: the sweep's machine may have none, and must not print"},
        {57609, "打印预览 lays the pages out for the printer the machine may not have; the print tests run it "
                "with a printer of their own"},
        {57605, "页面设置 is the printer's page setup, which needs a printer"},
        {57606, "打印设置 is the printer setup, which needs a printer"},
    };
    return skipped;
}

bool Skipped(int id)
{
    return std::any_of(SkippedCommands().begin(), SkippedCommands().end(),
                       [id](const SkippedCommand& s) { return s.id == id; });
}

// The command an item runs, read as the program's routing reads it.
int CommandIdOf(const QAction* action)
{
    return CommandIdOfItem(action);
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


// ---------------------------------------------------------------- what a person answers

// Rows of a list, depth first, the way a person reads them.
void EachRow(QAbstractItemModel* model, const QModelIndex& parent, const std::function<bool(const QModelIndex&)>& visit)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (visit(index))
            return;
        EachRow(model, index, visit);
    }
}

void Choose(QAbstractItemView* view, const QModelIndex& index)
{
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (auto* tree = qobject_cast<QTreeView*>(view))
            tree->expand(up);
    view->setFocus();
    view->setCurrentIndex(index);
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

// Picks, in the dialog's lists, the row whose first column reads `code` (alone or before its name).
void ChooseRow(QDialog* dlg, const QString& code)
{
    for (QAbstractItemView* view : dlg->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(dlg) || !view->model() || !view->selectionModel())
            continue;
        bool found = false;
        EachRow(view->model(), QModelIndex(), [&](const QModelIndex& index) {
            const QString text = index.data().toString().trimmed();
            if (text != code && !text.startsWith(code + u' ') && !text.startsWith(code + u'\t'))
                return false;
            Choose(view, index);
            found = true;
            return true;
        });
        if (found)
            return;
    }
}

// Chooses every row of the dialog's first list (the vouchers of a directory).
void ChooseAll(QDialog* dlg)
{
    for (QAbstractItemView* view : dlg->findChildren<QAbstractItemView*>())
        if (view->isVisibleTo(dlg) && view->model() && view->model()->rowCount() > 0) {
            view->setFocus();
            view->selectAll();
            return;
        }
}

// Ticks the check box whose text holds `text`, as a click does.
void Tick(QDialog* dlg, const QString& text)
{
    for (QCheckBox* box : dlg->findChildren<QCheckBox*>())
        if (box->isVisibleTo(dlg) && box->isEnabled() && Shown(box->text(), true).contains(text) && !box->isChecked()) {
            box->click();
            return;
        }
}

// Types or picks `text` in the dialog's control `id` (a field, a list box), as a person does.
void Fill(QDialog* dlg, int id, const QString& text)
{
    for (QWidget* w : dlg->findChildren<QWidget*>(QString::number(id))) {
        if (!w->isVisibleTo(dlg) || !w->isEnabled())
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(text);
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int at = combo->findText(text);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(text);
            return;
        }
    }
}

using Answer = std::function<void(QDialog*)>;

// Fills the controls of one kind of dialog (its template number), then does `then`.
Answer In(int dialog, std::vector<std::pair<int, QString>> fields, Answer then = {})
{
    return [dialog, fields, then](QDialog* dlg) {
        auto* vk = qobject_cast<CVkDlg*>(dlg);
        if (!vk || vk->GetTemplateId() != std::uint32_t(dialog))
            return;
        for (const auto& [id, text] : fields)
            Fill(dlg, id, text);
        if (then)
            then(dlg);
    };
}

Answer Row(const QString& code)
{
    return [code](QDialog* dlg) { ChooseRow(dlg, code); };
}

Answer RowTicked(const QString& code, const QString& box)
{
    return [code, box](QDialog* dlg) {
        ChooseRow(dlg, code);
        Tick(dlg, box);
    };
}

// One window a person opens from a module's pane: the entry, open (打开) or new (新建), and
// what they answer in the condition dialogs on the way.
struct PaneVisit {
    int module;            // the template box's tab
    const char16_t* entry; // the pane's entry, by its name
    bool open;
    const char16_t* what;  // the window a person expects, for the failure
    Answer answer;
    // Who is logged in: the supervisor holds every right but does not edit reports.
    const char* operatorNo = "101";
    // A figure the window's grid must show, when the year holds lines for it.
    const char16_t* figure = nullptr;
};

const std::vector<PaneVisit>& PaneVisits()
{
    static const std::vector<PaneVisit> visits = {
        {0, u"记账凭证", false, u"凭证录入", {}},
        // The directory shows the vouchers of every month, all of them chosen.
        {0, u"记账凭证", true, u"凭证查询", In(878, {{1001, u""_s}}, ChooseAll)},
        {0, u"记账凭证汇总表", true, u"记账凭证汇总表", In(878, {{1001, u""_s}}, ChooseAll)},
        {0, u"分类账", true, u"现金日记账", Row(u"1001"_s)},
        {0, u"分类账", true, u"明细账", Row(u"5101"_s)},
        {0, u"分类账", true, u"总账", Row(u"1243"_s)},
        {0, u"分类账", true, u"多栏账", RowTicked(u"1243"_s, u"多栏账"_s)},
        {0, u"分类账", true, u"数量金额账", Row(u"1211"_s)},
        {0, u"分类账", true, u"外币账", Row(u"1009"_s)},
        {0, u"项目、单位明细账", true, u"项目、单位明细账", In(959, {{1017, u"5501"_s}}), "101", u"200"},
        {0, u"分类账记录搜索", true, u"分类账记录搜索", In(871, {{1019, u"1001"_s}, {1112, u"01"_s}, {1113, u"12"_s}})},
        {0, u"余额及发生额表", true, u"余额表", {}},
        {0, u"余额及发生额表", true, u"项目余额表", In(964, {{1179, u"5501"_s}, {1178, u"0 第一项目"_s}}), "101", u"200"},
        // The table's first project is category 0 until one is chosen; 5501 splits by category 1.
        {0, u"项目、单位明细表", true, u"项目、单位明细表",
         In(960, {{1030, u"01月"_s}, {1031, u"5501"_s}, {1041, u"1工程"_s}, {1054, u""_s}}), "101", u"200"},
        {0, u"利息计算表", true, u"利息计算表", In(866, {{1211, u"1001"_s}})},
        {0, u"会计账簿与相关账簿余额对照表", true, u"余额对照表", {}},
        {0, u"账户表", true, u"账户表", {}},
        {0, u"固定资产卡片", true, u"固定资产卡片", Row(u"1601"_s)},
        {1, u"按户录入数据", true, u"按户录入数据", In(880, {{1105, u"1001"_s}})},
        {1, u"按日期录入数据", true, u"按日期录入数据", {}},
        {1, u"会计账簿", true, u"单式账账簿", Row(u"1001"_s)},
        {1, u"账簿记录搜索", true, u"账簿记录搜索", In(871, {{1019, u"1001"_s}, {1112, u"01"_s}, {1113, u"12"_s}})},
        {1, u"账簿余额及发生额表", true, u"单式账余额表", {}},
        {1, u"利息计算表", true, u"单式账利息计算表", In(866, {{1211, u"1001"_s}})},
        {1, u"余额调节表", true, u"余额调节表", In(882, {{1225, u"1002-1"_s}})},
        {1, u"账户表", true, u"单式账账户表", {}},
        {2, u"资产负债表", true, u"报表", {}, "102"},
        {2, u"我的报表", false, u"新报表", {}, "102"},
    };
    return visits;
}

// Whether a grid window shows the text in one of its cells.
bool GridHolds(CVkChildFrm* child, const QString& text)
{
    auto* form = qobject_cast<CFormChildFrm*>(child);
    CVkDoc* doc = form ? form->GetDocument() : nullptr;
    for (int r = 0; doc && r < doc->GetRowCount(); ++r)
        for (int c = 0; c < doc->GetDataColumnCount(); ++c)
            if (doc->GetCell(r, c).trimmed() == text)
                return true;
    return false;
}

// What a grid window shows, in short: its filled rows and the first of them.
QString Shows(CVkChildFrm* child)
{
    auto* form = qobject_cast<CFormChildFrm*>(child);
    CVkDoc* doc = form ? form->GetDocument() : nullptr;
    if (!doc)
        return {};
    int filled = 0;
    QString first;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < doc->GetDataColumnCount(); ++c)
            if (!doc->GetCell(r, c).trimmed().isEmpty())
                cells << doc->GetCell(r, c).trimmed();
        if (cells.isEmpty())
            continue;
        if (filled++ == 0)
            first = cells.join(u'|');
    }
    return u" (%1 rows: %2)"_s.arg(filled).arg(first);
}

// ---------------------------------------------------------------- the year the windows show

// What the windows need to show something: voucher classes and vouchers (one with split
// lines), opening balances, quantity and foreign-currency subjects, a multi-column parent,
// split projects and a unit, an asset card, single-entry accounts with records, a report.
void FillLayoutYear(JetDb& db)
{
    const auto exec = [&db](const QString& sql, const JetValues& params = {}) { db.Execute(sql, params, dbFailOnError); };
    JetTransaction transaction(db);
    const struct {
        const char* code;
        const char16_t* name;
        int level;
        const char* fz;
        const char16_t* fzn;
    } subjects[] = {{"1009", u"外币存款", 1, "2", u"USD"}, {"1211", u"原材料", 1, "1", u"吨"},
                    {"1601", u"固定资产", 1, "0", u""},     {"1601-1", u"车床", 2, "0", u""},
                    {"1602", u"累计折旧", 1, "0", u""},     {"1602-1", u"设备折旧", 2, "0", u""},
                    {"5502", u"管理费用", 1, "0", u""},     {"5502-1", u"折旧费", 2, "0", u""}};
    for (const auto& s : subjects)
        exec(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,?,'0',?,?,'',0,0,'','','')"_s,
             {QString::fromLatin1(s.code), QString::fromUtf16(s.name), std::int64_t(s.level),
              QString::fromLatin1(s.fz), QString::fromUtf16(s.fzn)});
    // The multi-column book's parent shows its children as columns.
    exec(u"Update SUBT Set DLF=1,DLW=8 Where KNO Like '1243-%'"_s);
    // 5501 is split by projects of category 1 and by unit.
    exec(u"Update SUBT Set K0='1',K1='',DW='1' Where KNO='5501'"_s);
    exec(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9150,101,'','4')"_s);
    // The name a person gives category 1 in the project list.
    exec(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9011,1,'工程','0')"_s);
    for (const char* code : {"101", "10101", "102"})
        exec(u"Insert Into PRG(KNO,NA,UN) Values(?,?,'件')"_s,
             {QString::fromLatin1(code), u"项目"_s + QString::fromLatin1(code)});
    exec(u"Insert Into CKDW(KNO,NA,Path) Values('0001','一分厂','')"_s);
    exec(u"Insert Into WBT(WNO,NA,HO) Values('USD','美元','')"_s);
    exec(u"Insert Into WBR(WNO,T,MY1,MY2) Values('USD','20070101',1,6.8)"_s);
    exec(u"Insert Into CERCLS(CNO,NA) Values('A','现金凭证')"_s);
    exec(u"Insert Into CERCLS(CNO,NA) Values('B','转账凭证')"_s);

    const auto line = [&](const QString& t, const QString& cer, int rn, const QString& mry, const QString& kno, int f,
                          double my, double nu, const QString& mk) {
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,?,?,?,?,?,?,?,?,'101','0','0')"_s,
             {t, cer, std::int64_t(rn), mry, kno, std::int64_t(f), my, nu, mk,
              cer.trimmed().isEmpty() ? u"01"_s : t.mid(4, 2)});
    };
    const QString open = u"20070101"_s;
    line(open, u"    "_s, 0, u"年初余额"_s, u"1001"_s, 1, 1000, 0, u"4"_s);
    line(open, u"    "_s, 0, u"年初余额"_s, u"1009"_s, 1, 680, 100, u"4"_s);
    line(open, u"    "_s, 0, u"年初余额"_s, u"1211"_s, 1, 500, 10, u"4"_s);
    line(open, u"    "_s, 0, u"年初余额"_s, u"1601-1"_s, 1, 50000, 0, u"4"_s);
    line(open, u"    "_s, 0, u"年初余额"_s, u"1602-1"_s, -1, 5000, 0, u"4"_s);
    line(open, u"    "_s, 0, u"年初余额"_s, u"2121"_s, -1, 46180, 0, u"4"_s);
    const struct {
        const char* t;
        const char* cer;
        const char* mk;
        const char16_t* mry;
        const char* debit;
        const char* credit;
        double amount, quantity;
    } vouchers[] = {{"20070105", "A001", "4", u"销售收款", "1001", "5101", 500, 0},
                    {"20070110", "A002", "4", u"分项费用", "5501", "1001", 200, 0},
                    {"20070115", "B001", "4", u"购料", "1211", "2121", 300, 6},
                    {"20070120", "B002", "4", u"粮油入库", "1243-1", "2121", 120, 0},
                    {"20070125", "B003", "0", u"日用品入库", "1243-2", "2121", 80, 0},
                    {"20070205", "A001", "0", u"收款", "1001", "1131", 60, 0}};
    for (const auto& v : vouchers) {
        const QString t = QString::fromLatin1(v.t);
        const QString cer = QString::fromLatin1(v.cer);
        const QString mk = QString::fromLatin1(v.mk);
        exec(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,'101',?,0,'0',?,?,'0')"_s,
             {t, cer, mk == u"4" ? u"101"_s : QString(), mk, t.mid(4, 2)});
        line(t, cer, 1, QString::fromUtf16(v.mry), QString::fromLatin1(v.debit), 1, v.amount, v.quantity, mk);
        line(t, cer, 2, QString::fromUtf16(v.mry), QString::fromLatin1(v.credit), -1, v.amount, 0, mk);
    }
    // The split lines of A002.
    exec(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
         "Values('20070110','A002',1,'分项费用','5501','10101','','0001',1,200,0,'4','01','101','0','0','0')"_s);
    exec(u"Insert Into AST(KNO,ggtz,cfdd,sybm,uy,nu,dw,mmy,Amy,zy,MO,ZO,BT,K,gb,bz,zt,my) "
         "Values('1601-1','C620','一车间','生产部',10,1,'台',0,0,500,'1602-1','5502-1','200612','0','','',120,0)"_s);

    // The single-entry books: cash and a bank with two accounts, records in January.
    const struct {
        const char* code;
        const char16_t* name;
        int level;
    } accounts[] = {{"1001", u"现金", 1}, {"1002", u"银行存款", 1}, {"1002-1", u"工行", 2}, {"1002-2", u"建行", 2}};
    for (const auto& a : accounts)
        exec(u"Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,?,'0','0','','',0,0,'','','')"_s,
             {QString::fromLatin1(a.code), QString::fromUtf16(a.name), std::int64_t(a.level)});
    const struct {
        const char* t;
        const char* kno;
        int f, rn;
        double my;
    } records[] = {{"20070101", "1001", 1, 0, 800},   {"20070101", "1002-1", 1, 0, 5000},
                   {"20070108", "1001", 1, 1, 300},   {"20070112", "1001", -1, 1, 120},
                   {"20070118", "1002-1", -1, 1, 900}};
    for (const auto& r : records)
        exec(u"Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) Values(?,?,'摘要','0',?,0,?,'4',?,?,'101','0','0')"_s,
             {QString::fromLatin1(r.t), QString::fromLatin1(r.kno), std::int64_t(r.f), r.my, std::int64_t(r.rn),
              QString::fromLatin1(r.t).mid(4, 2)});
    // A formatted report group, which 用报表(文件)组打开 offers.
    exec(u"Insert Into SheetTab(N1,N2,Na,pth) Values(1,1,'月报','月报')"_s);
    // An entry template: depreciation from a formula.
    exec(u"Insert Into AutDir(N,NA,bz) Values(1,'计提折旧','0')"_s);
    exec(u"Insert Into AutCer(N,RN,MRY,KNO,F,FML,FMLNU) Values(1,1,'计提折旧','5502-1',1,'500','')"_s);
    transaction.commit();

    CVkbbData report;
    report.SetGridSize(5, 4);
    report.sNa = u"资产负债表"_s;
    report.sTabNa = u"资产负债表"_s;
    report.SaveToDb(1, QString(), false, db);
}

// ---------------------------------------------------------------- the dialog classes to reach

// The dialog classes of the program: every class of the sources whose bases lead to one of the
// toolkit's dialogs, with the file that declares it.
std::map<QString, QString> DialogClassesOfSources()
{
    static const QRegularExpression declaration(
        uR"(^[ \t]*class[ \t]+(\w+)[ \t]*(?:final[ \t]*)?:[ \t]*(?:public|protected|private)?[ \t]*([\w:]+))"_s,
        QRegularExpression::MultilineOption);
    static const QSet<QString> toolkit = {u"QDialog"_s,      u"QFileDialog"_s,     u"QWizard"_s,
                                          u"QMessageBox"_s,  u"QProgressDialog"_s, u"QInputDialog"_s,
                                          u"QColorDialog"_s, u"QFontDialog"_s,     u"QPrintDialog"_s,
                                          u"QPageSetupDialog"_s, u"QPrintPreviewDialog"_s};
    const QDir top(QStringLiteral(ZQ_SOURCE_DIR));
    std::map<QString, QString> baseOf;
    std::map<QString, QString> fileOf;
    QDirIterator files(top.path(), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = declaration.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            baseOf[m.captured(1)] = m.captured(2).split(u"::"_s).constLast();
            fileOf[m.captured(1)] = top.relativeFilePath(path);
        }
    }
    std::map<QString, QString> out;
    for (const auto& [name, file] : fileOf) {
        QString base = name;
        for (int depth = 0; depth < 20 && baseOf.count(base); ++depth) {
            base = baseOf[base];
            if (toolkit.contains(base)) {
                out[name] = file;
                break;
            }
        }
    }
    return out;
}

// The class a window was made as.
QString ClassOf(const QObject* object)
{
    const char* mangled = typeid(*object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

// Dialog classes the sweep never opens as themselves, with the reason.
const std::map<QString, QString>& DialogClassesNotOpened()
{
    static const std::map<QString, QString> listed = {
        {u"CVkDlg"_s, u"the base of every dialog"_s},
        {u"CVkPosDlg"_s, u"the base of the dialogs that remember their place"_s},
        {u"CVkCodeListDlg"_s, u"the base of the code-list dialogs"_s},
        {u"CInvDirDlg"_s, u"the base of the inventory file's document lists"_s},
        {u"CInvCodeEditDlg"_s, u"the base of the inventory file's code edits"_s},
        {u"CXmPeriodDlg"_s, u"the base of the single-entry books' period dialogs"_s},
        {u"CCkSelectDlg"_s, u"the base of the split ledgers' condition dialogs"_s},
        {u"CZwCerWriteDlg"_s, u"the base of the depreciation run's voucher dialog"_s},
        {u"CPrintFieldDlg"_s, u"no module offers a special print form yet, so 特殊打印设置 has no field to edit"_s},
    };
    return listed;
}

// Notes the class of every dialog that shows, whoever opened it.
class DialogClassWatch : public QObject {
public:
    DialogClassWatch() { qApp->installEventFilter(this); }
    ~DialogClassWatch() override { qApp->removeEventFilter(this); }
    QSet<QString> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dlg = qobject_cast<QDialog*>(watched); dlg && dlg->isWindow())
                seen.insert(ClassOf(dlg));
        return QObject::eventFilter(watched, event);
    }
};

// Looks at every dialog and message as it shows: a window kept on top (the wait box) that
// stands over it, or a dialog whose frame is not wholly on a 1024 x 768 screen where the program
// put it, is a finding.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(LayoutChecker& checker) : m_checker(checker)
    {
        qApp->installEventFilter(this);
        SetPromptObserver([this](const PromptRecord& record) {
            const QString where = u"message \""_s + record.text.left(40) + u'"';
            if (!record.coveredBy.isEmpty())
                m_checker.fail(where, nullptr, u"shown under %1, kept on top"_s.arg(record.coveredBy.join(u", "_s)));
            if (record.kind != PromptRecord::Message)
                return;
            // Every box speaks in one voice: its icon is the one its wording came with (the
            // system's own boxes) or its kind's from the one table; a plain box with neither
            // would take the buttons' icon, which says nothing of what happened.
            if ((record.style & (MB_ICONMASK | MB_KINDMASK)) == 0 && (record.style & MB_TYPEMASK) == MB_OK)
                m_checker.fail(where, nullptr, u"shows neither its own icon nor its kind's"_s);
            // A box is centred over the shown window it belongs to; over none it stands at the
            // screen's corner.
            ++placed;
            if (record.over.isNull())
                m_checker.fail(where, nullptr, u"centred over no shown window"_s);
            else if (!QRect(0, 0, 1024, 768).contains(record.over.center()))
                m_checker.fail(where, nullptr, u"centred over a window off the screen (%1,%2)"_s.arg(record.over.center().x())
                                                   .arg(record.over.center().y()));
        });
    }
    ~ShowWatch() override
    {
        SetPromptObserver(nullptr);
        qApp->removeEventFilter(this);
    }
    // The dialogs and messages whose place was looked at.
    int placed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dlg = qobject_cast<QDialog*>(watched);
        if (!dlg || !dlg->isWindow())
            return QObject::eventFilter(watched, event);
        // Looked at when first painted: its place is settled by then, and what steps aside for
        // it has. One answered before it was painted is looked at as it goes (its place only:
        // what stands over a window never drawn is not seen), so every dialog shown is looked
        // at once, however fast the run.
        if (event->type() == QEvent::Show)
            m_shown.insert(dlg);
        else if (event->type() == QEvent::Hide && m_shown.remove(dlg))
            Look(dlg, false);
        else if (event->type() == QEvent::Paint && m_shown.remove(dlg))
            Look(dlg, true);
        return QObject::eventFilter(watched, event);
    }

    void Look(QDialog* dlg, bool drawn)
    {
        const QString where = u"dialog "_s + LayoutChecker::NameOf(dlg);
        if (const QStringList over = drawn ? WindowsOverPrompts() : QStringList(); !over.isEmpty())
            m_checker.fail(where, nullptr, u"shown under %1, kept on top"_s.arg(over.join(u", "_s)));
        QRect screen(0, 0, 1024, 768);
        if (const QScreen* s = dlg->screen())
            screen &= s->availableGeometry();
        EXPECT_TRUE(kScreen1024x768);
        // The title bar holds the icon, the caption and the buttons.
        if (!dlg->windowTitle().isEmpty() && !qobject_cast<QMessageBox*>(dlg)) {
            const int room = QFontMetrics(QApplication::font()).horizontalAdvance(dlg->windowTitle()) + 130;
            if (dlg->frameGeometry().width() < room)
                m_checker.fail(where, nullptr, u"its title needs %1 px with the title bar's buttons, the window is %2"_s
                                                   .arg(room)
                                                   .arg(dlg->frameGeometry().width()));
        }
        const QRect frame = dlg->frameGeometry();
        ++placed;
        if (!screen.contains(frame))
            m_checker.fail(where, nullptr,
                           u"its frame (%1,%2 %3 x %4) is not wholly on a 1024 x 768 screen"_s.arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height()));
        // It stands over the window it belongs to: its parent's, else the main window.
        QWidget* owner = dlg->parentWidget() ? dlg->parentWidget()->window() : GetMainWindow();
        if (owner && owner != dlg && owner->isVisible() && !owner->frameGeometry().contains(frame.center()))
            m_checker.fail(where, nullptr,
                           u"its middle (%1,%2) lies outside %3 (%4,%5 %6 x %7), the window it belongs to"_s
                               .arg(frame.center().x())
                               .arg(frame.center().y())
                               .arg(LayoutChecker::NameOf(owner))
                               .arg(owner->frameGeometry().x())
                               .arg(owner->frameGeometry().y())
                               .arg(owner->frameGeometry().width())
                               .arg(owner->frameGeometry().height()));
    }

private:
    LayoutChecker& m_checker;
    QSet<QDialog*> m_shown;
};

// Every dialog class of the sources was opened, or is listed with its reason; prints the counts.
void CheckDialogClassesReached(const DialogClassWatch& watch, LayoutChecker& checker)
{
    const std::map<QString, QString> classes = DialogClassesOfSources();
    int reached = 0;
    int listed = 0;
    for (const auto& [name, file] : classes) {
        if (watch.seen.contains(name))
            ++reached;
        else if (DialogClassesNotOpened().count(name))
            ++listed;
        else
            checker.failures << u"the dialog class %1 (%2) was not reached"_s.arg(name, file);
    }
    for (const auto& [name, reason] : DialogClassesNotOpened())
        if (!classes.count(name))
            checker.failures << u"the listed dialog class %1 is not in the sources"_s.arg(name);
    std::cout << "[ classes ] dialog classes in the sources: " << classes.size() << ", reached: " << reached
              << ", listed as not opened: " << listed << std::endl;
}

// ---------------------------------------------------------------- what a person opens from a dialog

// The list commands that open a dialog of their own: new, modify, find, page setup.
const int kListDialogCommands[] = {43004, 43006, 57636, 57605};

// Presses the dialog's button of that id, as a click does, with a row of its lists chosen.
bool Press(QDialog* dlg, int id)
{
    for (VkListWindow* list : dlg->findChildren<VkListWindow*>())
        if (list->isVisibleTo(dlg) && list->GetSelectedCount() == 0 && list->GetItemCount() > 0)
            list->SelectOnly(0);
    for (QAbstractButton* button : dlg->findChildren<QAbstractButton*>(QString::number(id)))
        if (button->isVisibleTo(dlg) && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

// What a person opens from a dialog beside its lists, by the dialog's class: its buttons that
// open a dialog of their own.
const std::multimap<QString, std::function<void(QDialog*)>>& DialogSteps()
{
    const auto press = [](int id) { return [id](QDialog* dlg) { Press(dlg, id); }; };
    static const std::multimap<QString, std::function<void(QDialog*)>> steps = {
        {u"CZwSubtDlg"_s, press(1047)},           // 属性
        {u"CVkFontDlg"_s, press(1032)},           // the colour
        {u"CVkPageSetupDlg"_s, press(1010)},      // the lines' colour
        {u"CCkKmListDlg"_s, press(1066)},         // 项目名
        {u"CVkOpenDataDlg"_s, press(1075)},       // 新建
        {u"CVkOpenDataDlg"_s, press(1141)},       // 搜索
        {u"CVkzwFileDlg"_s, press(1075)},
        // Two new passwords, then 确认, which asks for them again.
        {u"CVkbbSetPasswordDlg"_s,
         [](QDialog* dlg) {
             Fill(dlg, 1045, u"abc"_s);
             Fill(dlg, 1054, u"xyz"_s);
             Press(dlg, 1055);
         }},
    };
    return steps;
}

// Whether a control can be shown: it is visible, or on a page of a tab widget that is not the
// current one (then made current when `show` is set).
bool ShowPageOf(QWidget* control, QDialog* dlg, bool show)
{
    for (QWidget* w = control; w && w != dlg; w = w->parentWidget()) {
        QWidget* holder = w->parentWidget();
        auto* stack = holder ? qobject_cast<QStackedWidget*>(holder) : nullptr;
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) {
            if (show)
                tabs->setCurrentWidget(w);
            continue;
        }
        if (w->isHidden())
            return false;
    }
    return true;
}

// Runs each list's dialog commands and presses the buttons that open dialogs, the first time a
// dialog of its class shows; each dialog they open is looked at and left by the watch.
class DialogExplorer {
public:
    bool operator()(QDialog* dlg)
    {
        if (m_busy->contains(dlg))
            return true;
        // Once per kind of dialog: a class can be a browser and a picker, with other buttons.
        const QString name = ClassOf(dlg);
        const QString kind = name + u' ' + dlg->windowTitle();
        if (m_explored.contains(kind))
            return false;
        m_explored.insert(kind);
        QList<std::function<void()>> steps;
        for (VkListWindow* list : dlg->findChildren<VkListWindow*>()) {
            if (!ShowPageOf(list, dlg, false) || list->window() != dlg || !list->GetContextMenu())
                continue;
            for (int id : kListDialogCommands)
                steps << [dlg, list, id] {
                    ShowPageOf(list, dlg, true);
                    // A row of each list chosen, as a person does before a command on one.
                    for (VkListWindow* any : dlg->findChildren<VkListWindow*>())
                        if (any->isVisibleTo(dlg) && any->GetSelectedCount() == 0 && any->GetItemCount() > 0)
                            any->SelectOnly(0);
                    list->UpdateMenuState();
                    for (QAction* action : list->GetContextMenu()->actions())
                        if (action->data().toInt() == id && action->isEnabled()) {
                            list->SendCommand(id);
                            return;
                        }
                };
        }
        for (CVkTreeCtrl* tree : dlg->findChildren<CVkTreeCtrl*>()) {
            if (!tree->isVisibleTo(dlg) || tree->window() != dlg || !tree->GetContextMenu())
                continue;
            for (int id : kListDialogCommands)
                steps << [tree, id] {
                    if (!tree->GetSelectedItem() && tree->topLevelItemCount() > 0)
                        tree->setCurrentItem(tree->topLevelItem(0));
                    tree->UpdateMenuState();
                    for (QAction* action : tree->GetContextMenu()->actions())
                        if (action->data().toInt() == id && action->isEnabled()) {
                            tree->SendCommand(id);
                            return;
                        }
                };
        }
        const auto [first, last] = DialogSteps().equal_range(name);
        for (auto it = first; it != last; ++it) {
            const auto& step = it->second;
            steps << [dlg, step] { step(dlg); };
        }
        if (steps.isEmpty())
            return false;
        QPointer<QDialog> guard(dlg);
        m_busy->insert(dlg);
        QTimer::singleShot(0, dlg, [steps, guard, busy = m_busy, dlg] {
            PromptScript prompts;
            for (const auto& step : steps) {
                if (!guard || !guard->isVisible())
                    break;
                step();
                Settle();
            }
            busy->remove(dlg);
        });
        return true;
    }

private:
    QSet<QString> m_explored;
    // The dialogs whose exploration goes on (shared: the watch keeps a copy of the explorer).
    std::shared_ptr<QSet<QDialog*>> m_busy = std::make_shared<QSet<QDialog*>>();
};

// ---------------------------------------------------------------- the rest of the way

// Runs a command as its menu item or key does, its messages answered by their default.
void RunCommand(CVkMainFrm* frame, int id)
{
    PromptScript prompts;
    frame->SendCommand(id);
    Settle();
}

void CloseAllWindows(CVkMainFrm* frame)
{
    // Closed as a person closes everything between two jobs: what a window holds unsaved is
    // not kept (否 to each save question), whichever windows the steps before left open.
    PromptScript prompts;
    for (qsizetype i = 0; i < frame->GetMdiArea()->subWindowList().size(); ++i)
        prompts.answer(IDNO);
    frame->GetMdiArea()->closeAllSubWindows();
    Settle();
    QStringList left;
    for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
        left << w->windowTitle();
    EXPECT_TRUE(left.isEmpty()) << "windows left open: " << left.join(u", "_s).toStdString() << "; said "
                                << prompts.messages().join(u" / "_s).toStdString();
}

// The operator the program works for from now on, his rights and panes with him.
void WorkAs(CZwApp& app, const char* operatorNo)
{
    CVkYearFile& year = app.GetYearFile();
    year.m_strOperatorNo = QLatin1String(operatorNo);
    year.LoadRights();
    for (CVkDataType* module : app.GetModules())
        module->RefreshPane();
    Settle();
}

// Opens (or makes new) the entry of a module's pane, answering its condition dialogs as a
// person does; true when a window came up.
bool OpenPaneEntry(CZwApp& app, CVkMainFrm* frame, DialogWatch& watch, int module, const QString& entry, bool open,
                   const Answer& answer = {})
{
    frame->GetTemplateBox()->SelectModule(module);
    Settle();
    auto* list = qobject_cast<VkListWindow*>(app.GetModules()[module]->GetPane());
    if (!list)
        return false;
    int row = -1;
    for (int e = 0; e < list->GetItemCount(); ++e)
        if (list->GetItemText(e, 0).trimmed() == entry)
            row = e;
    if (row < 0)
        return false;
    list->SelectOnly(row);
    const qsizetype before = frame->GetChildFrames().size();
    PromptScript prompts;
    watch.confirm = true;
    watch.answer = answer;
    if (open)
        app.GetModules()[module]->OpenSelected();
    else
        app.GetModules()[module]->NewFromSelected();
    Settle();
    watch.confirm = false;
    watch.answer = nullptr;
    return frame->GetChildFrames().size() > before;
}

// The report catalogue's item of that name, selected; null when there is none.
QTreeWidgetItem* SelectReport(CVkTreeCtrl* tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchContains | Qt::MatchRecursive);
    if (found.isEmpty())
        return nullptr;
    tree->setCurrentItem(found.first());
    return found.first();
}

// Runs a command of the tree's context menu, when it is enabled there.
void RunTreeCommand(CVkTreeCtrl* tree, int id)
{
    tree->UpdateMenuState();
    for (QAction* action : tree->GetContextMenu()->actions())
        if (action->data().toInt() == id && action->isEnabled()) {
            PromptScript prompts;
            tree->SendCommand(id);
            Settle();
            return;
        }
}

// The dialogs that the commands of the frame and of the windows above do not open, reached
// the way a person reaches them: logging in again, the year-end carry-forward once a next
// year exists, page setups, the window list past nine windows, the report catalogue's
// commands and a month sub-table's calculation, audit and consolidation, a report with a
// modify password. The voucher generator's pickers and runs and the entry-template and
// interest-posting dialogs are opened directly: they need the inventory file's documents,
// an entry template with variables, or interest rows the small year does not have.
void OpenWhatTheSweepLeftClosed(CZwApp& app, CVkMainFrm* frame, DialogWatch& watch, const QString& inventoryPath)
{
    CVkYearFile& year = app.GetYearFile();
    CloseAllWindows(frame);
    WorkAs(app, "101");
    // The carry-forward reads the year before this one, from its file beside this one.
    {
        const QString earlier = QFileInfo(year.GetPathName()).absolutePath() + u"/2006.rwd"_s;
        JetDb db;
        db.Create(earlier);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2006);
        for (CVkDataType* module : app.GetModules())
            module->CreateTables(db);
    }
    RunCommand(frame, 43109);
    // The login, in each of its two forms; cancelled, it keeps the operator where he was.
    for (int mode : {0, 1}) {
        year.m_nDialogMode = mode;
        RunCommand(frame, ID_LOGIN_AGAIN);
    }
    // The module tab's title.
    frame->GetTemplateBox()->OnRenameModule();
    Settle();

    // Page setups: of a grid window, of the card window.
    if (OpenPaneEntry(app, frame, watch, 0, u"账户表"_s, true))
        RunCommand(frame, 57605);
    CloseAllWindows(frame);
    if (OpenPaneEntry(app, frame, watch, 0, u"固定资产卡片"_s, true, Row(u"1601"_s))) {
        // The card's own page setup, from the card's pane (窗口切换 reaches it).
        RunCommand(frame, 43713);
        RunCommand(frame, 57605);
    }
    CloseAllWindows(frame);

    // Ten vouchers: the window menu lists nine and offers the others in a list.
    for (int i = 0; i < 10; ++i)
        OpenPaneEntry(app, frame, watch, 0, u"记账凭证"_s, false);
    RunCommand(frame, ID_WINDOW_MORE);
    CloseAllWindows(frame);

    // The report catalogue, as the operator who edits reports.
    WorkAs(app, "102");
    frame->GetTemplateBox()->SelectModule(2);
    Settle();
    auto* tree = app.GetModules()[2]->GetPane() ? app.GetModules()[2]->GetPane()->findChild<CVkTreeCtrl*>() : nullptr;
    if (!tree)
        tree = qobject_cast<CVkTreeCtrl*>(app.GetModules()[2]->GetPane());
    if (tree && SelectReport(tree, u"资产负债表"_s)) {
        for (int id : {BbCmd::OpenFileDialog, BbCmd::OpenByGroup, BbCmd::EditGroups, BbCmd::EditGroupFormats,
                       BbCmd::ExportReports, BbCmd::ImportReports})
            RunTreeCommand(tree, id);
        // A month sub-table of the report is what is calculated, audited and consolidated.
        SelectReport(tree, u"资产负债表"_s);
        RunTreeCommand(tree, BbCmd::MonthSubTables);
        if (QTreeWidgetItem* report = SelectReport(tree, u"资产负债表"_s); report && report->childCount() > 0) {
            tree->setCurrentItem(report->child(0));
            RunTreeCommand(tree, 43005);
            for (int id : {43319, 43320, 43323, 57605, 43324})
                RunCommand(frame, id);
            CloseAllWindows(frame);
        }
        // A report with a modify password asks for it before it is changed.
        app.GetYearFile().m_database.Execute(u"Update bbInfo Set sWritePsd='甲' Where sNa='资产负债表'"_s, dbFailOnError);
        if (SelectReport(tree, u"资产负债表"_s))
            RunTreeCommand(tree, 43006);
        CloseAllWindows(frame);
    }
    WorkAs(app, "101");

    // The voucher generator over the inventory file: its pickers, and the documents,
    // settlements and cost month each kind of run picks from.
    {
        PromptScript prompts;
        JetDb source;
        source.Open(inventoryPath);
        JetDb& ledger = app.GetYearFile().m_database;
        { CChSubtDlg dialog(source, 0, QString(), frame); dialog.DoModal(); }
        { CFrdDlg dialog(source, 0, 0, QString(), frame); dialog.DoModal(); }
        { CGdLibDlg dialog(source, QString(), 0, frame); dialog.DoModal(); }
        { CMoneyDirDlg dialog(source, QString(), 0, frame); dialog.DoModal(); }
        { CPzMakerLinkItemDlg dialog(3, ledger, source, frame); dialog.DoModal(); }
        CPzMaker maker;
        maker.Load(ledger);
        for (int kind = 0; kind < 12; ++kind) {
            maker.m_nCurrent = kind;
            CPzMakerContext run(maker, source);
            run.Run();
            Settle();
        }
    }
    // A template's variables asked when its lines are made, in the ledger and in the split
    // lines; the interest table's posting.
    {
        PromptScript prompts;
        { CZwAutCerRunDlg dialog(u"1"_s, 2007, 1, 31, frame); dialog.DoModal(); }
        { CCkAutCerRunDlg dialog(u"1"_s, 2007, 1, 31, frame); dialog.DoModal(); }
        { CXmInterestPostDlg dialog(app.GetYearFile().m_database, u"20071231"_s, frame); dialog.DoModal(); }
    }
    Settle();
}

// A count a sweep reaches, held at what it was measured at less a small margin: a sweep that
// stops reaching windows, dialogs or commands fails rather than passing on what is left.
void ExpectReached(const char* what, qsizetype count, qsizetype measured)
{
    EXPECT_GE(count, measured - std::max<qsizetype>(1, measured * 3 / 100))
        << what << ": " << count << ", measured at " << measured;
}

class LayoutCheckTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        // What an earlier test copied would decide what the paste commands do here.
        QGuiApplication::clipboard()->clear();
        FillLayoutYear(ledger());
        // The login lets every module read its settings from the year file (the split module its
        // project and unit code structure); the fixture opened the year without one.
        for (CVkDataType* module : app.GetModules())
            module->CreateTables(ledger());
        // The operation log is open from the login on, as in the program.
        startLog();
        // Qt's own dialogs speak Chinese through Qt's catalogues, which the program loads at
        // start; once for the whole run.
        static const int catalogues = InstallQtTranslations(qApp);
        ASSERT_EQ(catalogues, 2);
        // The pictures and hosts the program installs at start (the windows' icons among them).
        InstallLowerFolderHooks();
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
        // A command that tells the program to end leaves every later dialog and window dead.
        QEventLoop loop;
        QTimer::singleShot(1, &loop, [&loop] { loop.exit(1); });
        EXPECT_EQ(loop.exec(), 1) << "command " << id << " ended the program";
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

    // Looks at each window that came up since, runs each of its own menu commands (looking at
    // what they open), then closes it.
    void lookAtNewWindows(const QList<CVkChildFrm*>& before, LayoutChecker& checker)
    {
        for (CVkChildFrm* child : windows()) {
            // A command of a window looked at before may have closed this one.
            if (before.contains(child) || !windows().contains(child))
                continue;
            child->setFocus();
            Settle();
            checker.CheckWindow(frame, child);
            QList<int> ids;
            for (QMenu* menu : child->GetMenus())
                CollectCommands(menu, ids);
            // 新建 and 打开 replace the window with another: they come last, so that they never
            // cut off the commands (and dialogs) of the window they replace.
            std::stable_partition(ids.begin(), ids.end(), [](int id) { return id != 57600 && id != 57601; });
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

    // Selects the pane's entry of that name, as a click on it does.
    bool selectPaneEntry(int module, const QString& name)
    {
        QWidget* pane = app.GetModules()[module]->GetPane();
        if (auto* list = qobject_cast<VkListWindow*>(pane)) {
            for (int e = 0; e < list->GetItemCount(); ++e)
                if (list->GetItemText(e, 0).trimmed() == name) {
                    list->SelectOnly(e);
                    return true;
                }
            return false;
        }
        auto* tree = qobject_cast<QTreeWidget*>(pane);
        if (!tree && pane)
            tree = pane->findChild<QTreeWidget*>();
        if (!tree)
            return false;
        const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchContains | Qt::MatchRecursive);
        if (found.isEmpty())
            return false;
        tree->setCurrentItem(found.first());
        return true;
    }


    // Runs every command of the frame's menus (each module's setup popup too), opens every
    // document each module's pane offers and every window of the pane visits, with their own
    // commands, and what the rest of the way opens: every dialog a person can reach shows
    // under the watch. `reached` gets the windows of the pane visits.
    void reachEverything(LayoutChecker& checker, DialogWatch& watch, QStringList& reached)
    {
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
                    lookAtNewWindows(before, checker);
                }
            }
        }

        // The windows a person opens with the answers their condition dialogs need.
        for (const PaneVisit& visit : PaneVisits()) {
            const QString what = QString::fromUtf16(visit.what);
            SCOPED_TRACE(what.toStdString());
            if (CVkYearFile& year = app.GetYearFile(); year.m_strOperatorNo != QLatin1String(visit.operatorNo)) {
                year.m_strOperatorNo = QLatin1String(visit.operatorNo);
                year.LoadRights();
                for (CVkDataType* module : app.GetModules())
                    module->RefreshPane();
            }
            box->SelectModule(visit.module);
            Settle();
            if (!selectPaneEntry(visit.module, QString::fromUtf16(visit.entry))) {
                checker.failures << u"the pane offers no entry \"%1\" for %2"_s.arg(QString::fromUtf16(visit.entry), what);
                continue;
            }
            const QList<CVkChildFrm*> before = windows();
            CVkDataType* module = app.GetModules()[visit.module];
            QStringList said;
            {
                PromptScript prompts;
                watch.confirm = true;
                watch.answer = visit.answer;
                if (visit.open)
                    module->OpenSelected();
                else
                    module->NewFromSelected();
                Settle();
                watch.confirm = false;
                watch.answer = nullptr;
                said = prompts.messages();
            }
            if (windows().size() == before.size())
                checker.failures << u"%1: no window came up through \"%2\" (messages: %3)"_s.arg(
                    what, QString::fromUtf16(visit.entry), said.join(u" / "_s));
            else {
                reached << what + u" → "_s + windows().constLast()->windowTitle() + Shows(windows().constLast());
                if (visit.figure && !GridHolds(windows().constLast(), QString::fromUtf16(visit.figure)))
                    checker.failures << u"%1 does not show %2%3"_s.arg(what, QString::fromUtf16(visit.figure),
                                                                      Shows(windows().constLast()));
            }
            lookAtNewWindows(before, checker);
        }
        OpenWhatTheSweepLeftClosed(app, frame, watch, inventoryPath);
    }

    CVkMainFrm* frame = nullptr;
};

TEST_F(LayoutCheckTest, EveryDialogAndWindowReachedByACommandIsUsable)
{
    QStringList reached;
    LayoutChecker checker;
    DialogWatch watch(checker);
    DialogClassWatch classes;
    ShowWatch shows(checker);
    watch.explore = DialogExplorer();
    reachEverything(checker, watch, reached);
    CheckDialogClassesReached(classes, checker);
    for (const QString& line : std::as_const(reached))
        std::cout << "[ window  ] " << line.toStdString() << std::endl;

    std::cout << "tab order: " << checker.dialogsTabbed.size() << " dialogs" << std::endl;
    std::cout << "[ tab     ] document windows tabbed: " << checker.windowsTabbed.size() << ", dialogs listed as exceptions: "
              << TabOrderExceptions().size() << ", tab pages shown in turn: " << checker.pagesShown << std::endl;
    std::cout << "dialogs placed: " << shows.placed << std::endl;
    std::cout << "[ layout  ] dialogs opened: " << checker.dialogsSeen.size()
              << ", document windows opened: " << checker.windowsSeen.size() << ", pane entries opened: "
              << reached.size() << " of " << PaneVisits().size() << std::endl;
    // The sweep reached what it was meant to: the frame's and the modules' dialogs, and windows.
    EXPECT_EQ(reached.size(), qsizetype(PaneVisits().size())) << "a pane entry opened no window";
    EXPECT_GE(checker.dialogsSeen.size(), 56);
    EXPECT_GE(checker.windowsSeen.size(), 19);
    // Measured with every window's own commands run before the 新建 and 打开 that replace it:
    // fewer replacement windows, many more dialogs and pages.
    ExpectReached("dialogs opened", checker.dialogsSeen.size(), 134);
    ExpectReached("document windows opened", checker.windowsSeen.size(), 31);
    ExpectReached("dialogs whose Tab was followed", checker.dialogsTabbed.size(), 132);
    ExpectReached("document windows whose Tab was followed", checker.windowsTabbed.size(), 31);
    ExpectReached("tab pages shown in turn", checker.pagesShown, 199);
    ExpectReached("dialogs and messages placed", shows.placed, 990);
    EXPECT_TRUE(checker.failures.isEmpty()) << checker.failures.size() << " findings:\n"
                                            << checker.failures.join(u'\n').toStdString();
}

// Every window the pane visits open, all open at once with two more new vouchers: the window
// menu and the window list name each window's document, so no two titles are alike. Past nine
// windows the active one is still listed by number and checked; the frame's title names the
// active window once, and none when all are closed.
TEST_F(LayoutCheckTest, WindowTitlesTellTheOpenDocumentsApart)
{
    LayoutChecker checker;
    DialogWatch watch(checker);
    QStringList failures;
    for (const PaneVisit& visit : PaneVisits()) {
        if (app.GetYearFile().m_strOperatorNo != QLatin1String(visit.operatorNo))
            WorkAs(app, visit.operatorNo);
        frame->GetTemplateBox()->SelectModule(visit.module);
        Settle();
        const qsizetype before = frame->GetChildFrames().size();
        if (selectPaneEntry(visit.module, QString::fromUtf16(visit.entry))) {
            PromptScript prompts;
            watch.confirm = true;
            watch.answer = visit.answer;
            if (visit.open)
                app.GetModules()[visit.module]->OpenSelected();
            else
                app.GetModules()[visit.module]->NewFromSelected();
            Settle();
            watch.confirm = false;
            watch.answer = nullptr;
        }
        if (frame->GetChildFrames().size() == before)
            failures << u"no window came up for %1"_s.arg(QString::fromUtf16(visit.what));
    }
    WorkAs(app, "101");
    for (int i = 0; i < 2; ++i)
        OpenPaneEntry(app, frame, watch, 0, u"记账凭证"_s, false);
    const QList<CVkChildFrm*> open = frame->GetChildFrames();
    ASSERT_GT(open.size(), 9);

    // Two windows hold one document when their grids show the same cells (a book asked for as
    // a multi-column book of an account that has no columns is its ledger again).
    const auto cells = [](CVkChildFrm* child) {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        CVkDoc* doc = form ? form->GetDocument() : nullptr;
        QStringList out;
        for (int r = 0; doc && r < doc->GetRowCount(); ++r)
            for (int c = 0; c < doc->GetDataColumnCount(); ++c)
                out << doc->GetCell(r, c);
        return out.join(u'|');
    };
    std::map<QString, QStringList> byTitle;
    std::map<QString, QSet<QString>> contents;
    QStringList titles;
    for (CVkChildFrm* child : open) {
        // An empty grid (a new voucher) tells nothing: each is a document of its own.
        const QString shown = cells(child);
        if (QString(shown).remove(u'|').trimmed().isEmpty() || !contents[child->windowTitle()].contains(shown))
            byTitle[child->windowTitle()] << QString::number(open.indexOf(child) + 1);
        contents[child->windowTitle()].insert(shown);
        titles << u"%1 %2 (%3)"_s.arg(open.indexOf(child) + 1).arg(child->windowTitle(), ClassOf(child));
    }
    for (const auto& [title, windows] : byTitle)
        if (title.trimmed().isEmpty() || windows.size() > 1)
            failures << u"windows %1 are all titled \"%2\""_s.arg(windows.join(u", "_s), title);
    if (!failures.isEmpty())
        failures << u"the windows: "_s + titles.join(u" | "_s);

    // The window menu of the active window, the last one opened, as it shows.
    CVkChildFrm* active = frame->GetActiveChildFrame();
    ASSERT_EQ(active, open.constLast());
    QMenu* menu = active->GetWindowMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList listed;
    QString checked;
    for (QAction* action : menu->actions())
        if (action->property("vkWindowList").toBool() && !action->isSeparator()) {
            listed << action->text();
            if (action->isChecked())
                checked = action->text();
        }
    EXPECT_EQ(listed.size(), 10) << "nine windows by number and 其他窗口: " << listed.join(u" | "_s).toStdString();
    if (!checked.endsWith(u' ' + active->windowTitle()))
        failures << u"the window menu checks \"%1\", not the active \"%2\""_s.arg(checked, active->windowTitle());
    // The frame names the active window once, after its own title.
    const QString title = frame->windowTitle();
    if (!title.endsWith(u" - ["_s + active->windowTitle() + u']') || title.count(u" - ["_s) != 1)
        failures << u"the frame's title \"%1\" does not end with the active window's alone"_s.arg(title);
    std::cout << "window titles: " << open.size() << std::endl;
    ExpectReached("windows open at once", open.size(), 35);

    CloseAllWindows(frame);
    Settle();
    EXPECT_TRUE(frame->GetChildFrames().isEmpty());
    EXPECT_FALSE(frame->windowTitle().contains(u" - ["_s)) << frame->windowTitle().toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// ---------------------------------------------------------------- the keys a person presses

// One item a window shows with a key: its text, its command and where it stands.
struct KeyedItem {
    QString text;
    int id = 0;
    bool enabled = false;
    QString place;
};

// The items of a menu, read while it is open or from the menu bar.
void AddKeyedItems(const QList<QMenu*>& menus, const QString& place, QList<KeyedItem>& items)
{
    for (QAction* action : CommandItemsOf(menus))
        if (action->text().contains(u'\t'))
            items.append({action->text(), CommandIdOf(action), action->isEnabled(), place});
}

// Presses each key a window's menus, tool bar and context menu show, with the focus where the
// window put it (its grid, a cell, a field), and sees which command the key sends: the item's
// own, another or none. Where another command or none comes, what the key brings up (dialogs,
// messages, windows, the focus) must be what the item brings up. In form windows, Tab must go
// through the fields in reading order; in the report editor, Tab moves the current cell, what
// is typed then lands there, and Shift+Tab stays in the sheet.
class KeyCheckTest : public LayoutCheckTest {
protected:
    QStringList failures;
    int keysPressed = 0;
    int reportsTabbed = 0;
    QStringList windowsLooked;

    void fail(const QString& where, const QString& problem)
    {
        const QString line = where + u": "_s + problem;
        if (!failures.contains(line))
            failures << line;
    }

    // The widget that has the focus once the window is active; a window that leaves it on its
    // frame is a finding, and its first field takes it.
    QWidget* focusIn(CVkChildFrm* child, const QString& where, bool opening = false)
    {
        QApplication::setActiveWindow(frame);
        if (child && frame->GetMdiArea()->currentSubWindow() != child)
            frame->GetMdiArea()->setActiveSubWindow(child);
        Settle();
        QWidget* top = child ? static_cast<QWidget*>(child) : frame;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != top && top->isAncestorOf(focus) && !(child == nullptr && frame->GetMdiArea()->isAncestorOf(focus)))
            return focus;
        if (child && opening)
            fail(where, u"opens with the focus on no field and no grid (%1)"_s.arg(focus ? Describe(focus) : u"none"_s));
        for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
            if (top->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return w;
            }
        return nullptr;
    }

    // The items of the context menu the widget shows for the keyboard's menu key.
    QList<KeyedItem> contextItems(QWidget* focus)
    {
        QList<KeyedItem> items;
        QTimer::singleShot(0, frame, [&items] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                AddKeyedItems({menu}, u"右键菜单"_s, items);
                menu->close();
            }
        });
        const QPoint at = focus->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &event);
        Settle();
        return items;
    }

    // The commands a key sends to the frame; none of them runs unless `run` lets it.
    QList<int> press(QWidget* focus, const QKeySequence& keys, const std::function<bool(int)>& run = {})
    {
        QList<int> sent;
        frame->SetCommandWatch([&sent, &run](int id) {
            sent << id;
            return run && run(id);
        });
        const QKeyCombination key = keys[0];
        // A menu or dialog just closed leaves the frame to be made active again.
        QApplication::setActiveWindow(frame);
        focus->setFocus(Qt::OtherFocusReason);
        // What the key opens without the frame's routing is answered too.
        LayoutChecker opened;
        DialogWatch watch(opened);
        PromptScript prompts;
        PressUserKey(focus, key.key(), key.keyboardModifiers(),
                     key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ? u"\r"_s : QString());
        Settle();
        frame->SetCommandWatch({});
        ++keysPressed;
        return sent;
    }

    // Whether the window's key table gives the key a command of its own that stands for the
    // item (the one of several items showing the key that applies where the cursor is), and
    // the key sent it.
    static bool keyOfItem(CVkChildFrm* child, const QKeySequence& keys, int item, const QList<int>& sent)
    {
        if (!child)
            return false;
        for (QAction* action : child->actions())
            if (action->shortcuts().contains(keys) && sent.contains(action->data().toInt()) &&
                action->property(kKeyOfItemsProperty).toList().contains(item))
                return true;
        return false;
    }

    // What a person sees come up: messages, file choosers, dialogs (cancelled) and windows
    // (closed again).
    QStringList effect(const std::function<void()>& act)
    {
        const QList<CVkChildFrm*> before = windows();
        const QPointer<QWidget> focusBefore = QApplication::focusWidget();
        LayoutChecker dialogs;
        QStringList seen;
        {
            DialogWatch watch(dialogs);
            PromptScript prompts;
            act();
            Settle();
            for (const PromptRecord& shown : prompts.shown())
                seen << (shown.kind == PromptRecord::Message ? shown.text : u"选择文件 "_s + shown.caption);
        }
        QStringList names(dialogs.dialogsSeen.begin(), dialogs.dialogsSeen.end());
        names.sort();
        seen += names;
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != focusBefore)
            seen << u"焦点 "_s + Describe(focus);
        for (CVkChildFrm* child : windows())
            if (!before.contains(child)) {
                seen << u"窗口 "_s + child->windowTitle();
                PromptScript prompts;
                child->close();
                Settle();
            }
        return seen;
    }

    // Every key the window shows, pressed in it.
    void checkKeys(CVkChildFrm* window)
    {
        const QPointer<CVkChildFrm> child = window;
        const QString where = child ? u"window \"%1\""_s.arg(child->windowTitle()) : u"the main window"_s;
        windowsLooked << where;
        QPointer<QWidget> focus = focusIn(child, where, true);
        if (!focus)
            return;
        windowsLooked.last() += u" (focus: "_s + Describe(focus) + u')';
        QList<KeyedItem> items;
        QList<QMenu*> menus;
        for (QAction* title : frame->menuBar()->actions())
            if (title->menu())
                menus << title->menu();
        AddKeyedItems(menus, u"菜单"_s, items);
        for (KeyedItem& item : items)
            item.enabled = frame->QueryCommand(item.id).m_bEnabled;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            if (bar->isVisible())
                for (QAction* action : bar->actions())
                    if (action->text().contains(u'\t'))
                        items.append({action->text(), CommandIdOf(action), action->isEnabled(), u"工具栏"_s});
        items += contextItems(focus);

        QSet<QString> pressed;
        for (const KeyedItem& item : std::as_const(items)) {
            if (!item.enabled)
                continue;
            const QString what = u"%1 \"%2\""_s.arg(item.place, item.text.section(u'\t', 0, 0));
            const QList<QKeySequence> keys = KeysShownIn(item.text);
            if (keys.isEmpty())
                fail(where, what + u" shows \"%1\", which is no key"_s.arg(item.text.section(u'\t', 1)));
            for (const QKeySequence& keys1 : keys) {
                const QString name = keys1.toString();
                if (pressed.contains(QString::number(item.id) + name))
                    continue;
                pressed.insert(QString::number(item.id) + name);
                if (!focus || (window && !child)) {
                    fail(where, u"the window or its focus went away before %1 of %2"_s.arg(name, what));
                    return;
                }
                // A field that takes the key itself (a text field's copy or undo) does what the
                // item says to the text in it.
                const QKeyCombination key = keys1[0];
                QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
                probe.ignore();
                QApplication::sendEvent(focus, &probe);
                const QList<int> sent = press(focus, keys1);
                if (sent.contains(item.id) || probe.isAccepted() || keyOfItem(child, keys1, item.id, sent))
                    continue;
                // Another command, or the widget's own key: it must bring up what the item does.
                const QString instead = sent.isEmpty() ? u"sends no command"_s
                                                       : u"sends command %1, not %2"_s.arg(sent.first()).arg(item.id);
                const QStringList byKey =
                    effect([&] { press(focus, keys1, [](int id) { return !Skipped(id); }); });
                if (window && !child) {
                    fail(where, u"the key %1 of %2 %3 and closed the window"_s.arg(name, what, instead));
                    return;
                }
                focus = focusIn(child, where);
                const QStringList byItem = Skipped(item.id) ? QStringList()
                                                            : effect([&] { frame->SendCommand(item.id); });
                if (window && !child) {
                    fail(where, u"%1 closed the window; its key %2 %3"_s.arg(what, name, instead));
                    return;
                }
                focus = focusIn(child, where);
                if (byKey.isEmpty() || byKey != byItem)
                    fail(where, u"%1 shows %2, but the key %3 (it brings up: %4; the item: %5)"_s.arg(
                                    what, name, instead, byKey.join(u" / "_s), byItem.join(u" / "_s)));
            }
        }
    }

    // Tab and Shift+Tab in a report window stay in the sheet: Tab makes the next column's cell
    // current and what is typed then lands there; Shift+Tab stretches a range a column on.
    void checkReportTab(CVkbbChildFrm* child)
    {
        const QString where = u"window \"%1\""_s.arg(child->windowTitle());
        CVkbbView* view = child->GetActiveView();
        CVkbbDoc* doc = child->GetDocument();
        if (!view || !doc || doc->bbData.nColNum < 3 || doc->bbData.nRowNum < 1)
            return;  // an empty report: nothing to type into yet
        ++reportsTabbed;
        CVkbbData& d = doc->bbData;
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, 0);
        const QString before = CVkbbDoc::StripCodes(doc->GetCellText(0, 0, doc->nLayer));
        PressUserKey(view, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        Settle();
        ++keysPressed;
        if (!view->hasFocus() || d.ptCur != CVkbbPair(1, 0)) {
            fail(where, u"Tab in A1 leaves the focus on %1, current cell %2,%3"_s.arg(
                            QApplication::focusWidget() ? Describe(QApplication::focusWidget()) : u"none"_s)
                            .arg(d.ptCur.first)
                            .arg(d.ptCur.second));
            return;
        }
        if (!doc->bReadOnly) {
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"甲"_s);
            Settle();
            ++keysPressed;
            if (!CVkbbDoc::StripCodes(doc->GetCellText(1, 0, doc->nLayer)).contains(u"甲"_s) ||
                CVkbbDoc::StripCodes(doc->GetCellText(0, 0, doc->nLayer)) != before)
                fail(where, u"what is typed after Tab does not land in B1"_s);
        }
        // Shift+Tab is the sheet's too; with Shift it stretches a range, B1 staying current.
        PressUserKey(view, Qt::Key_Backtab, Qt::ShiftModifier);
        Settle();
        ++keysPressed;
        if (!view->hasFocus() || d.ptCur != CVkbbPair(1, 0) || d.nSelMode != 2)
            fail(where, u"Shift+Tab in B1 leaves the focus on %1, current cell %2,%3, no range"_s.arg(
                            QApplication::focusWidget() ? Describe(QApplication::focusWidget()) : u"none"_s)
                            .arg(d.ptCur.first)
                            .arg(d.ptCur.second));
    }

    // The window of a pane entry, opened as a person opens it; null when none came up.
    CVkChildFrm* open(const PaneVisit& visit)
    {
        if (CVkYearFile& year = app.GetYearFile(); year.m_strOperatorNo != QLatin1String(visit.operatorNo)) {
            year.m_strOperatorNo = QLatin1String(visit.operatorNo);
            year.LoadRights();
            for (CVkDataType* module : app.GetModules())
                module->RefreshPane();
        }
        frame->GetTemplateBox()->SelectModule(visit.module);
        Settle();
        if (!selectPaneEntry(visit.module, QString::fromUtf16(visit.entry)))
            return nullptr;
        const QList<CVkChildFrm*> before = windows();
        LayoutChecker ignored;
        DialogWatch watch(ignored);
        watch.confirm = true;
        watch.answer = visit.answer;
        PromptScript prompts;
        CVkDataType* module = app.GetModules()[visit.module];
        visit.open ? module->OpenSelected() : module->NewFromSelected();
        Settle();
        return windows().size() > before.size() ? windows().constLast() : nullptr;
    }
};

TEST_F(KeyCheckTest, EveryKeyAMenuShowsDoesWhatTheMenuSaysAndTabFollowsTheScreen)
{
    checkKeys(nullptr);
    for (const PaneVisit& visit : PaneVisits()) {
        SCOPED_TRACE(QString::fromUtf16(visit.what).toStdString());
        const QPointer<CVkChildFrm> child = open(visit);
        if (!child) {
            failures << u"no window came up for %1"_s.arg(QString::fromUtf16(visit.what));
            continue;
        }
        const QString where = u"window \"%1\""_s.arg(child->windowTitle());
        // Windows with fields of a form: Tab through them as they read.
        LayoutChecker tab;
        tab.CheckTabOrder(where, child);
        failures += tab.failures;
        checkKeys(child);
        if (auto* report = qobject_cast<CVkbbChildFrm*>(child.data()))
            checkReportTab(report);
        PromptScript prompts;
        frame->GetMdiArea()->closeAllSubWindows();
        Settle();
    }
    for (const QString& line : std::as_const(windowsLooked))
        std::cout << "[ keys    ] " << line.toStdString() << std::endl;
    std::cout << "[ keys    ] pressed " << keysPressed << " keys in " << windowsLooked.size() << " windows"
              << std::endl;
    ExpectReached("keys pressed", keysPressed, 251);
    EXPECT_EQ(windowsLooked.size(), qsizetype(PaneVisits().size()) + 1);
    EXPECT_EQ(reportsTabbed, 1) << "the report with a sheet";
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

// Ctrl+P, Ctrl+F and Ctrl+H pressed in the grid of the voucher window and of the balance
// table: Ctrl+P reaches the print command the menu item 打印 runs, Ctrl+F and Ctrl+H open the
// find dialog for finding and for replacing. Where 替换 is greyed (the balance table is read
// only) Ctrl+H does nothing either.
TEST_F(KeyCheckTest, CtrlPFAndHPrintFindAndReplaceInTheVoucherAndTheBalanceTable)
{
    static QList<int> modes;
    CSecondView::SetFindDialogRunner([](CSecondView&, int mode) {
        modes << mode;
        return false;
    });
    const auto runAll = [](int) { return true; };
    // Compared as vectors: QList's comparison hands memcmp a null pointer when one is empty.
    const auto ids = [](const QList<int>& list) { return std::vector<int>(list.begin(), list.end()); };
    for (const char16_t* name : {u"凭证录入", u"余额表"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        const auto visit = std::find_if(PaneVisits().begin(), PaneVisits().end(),
                                        [name](const PaneVisit& v) { return QString::fromUtf16(v.what) == name; });
        ASSERT_NE(visit, PaneVisits().end());
        const QPointer<CVkChildFrm> child = open(*visit);
        ASSERT_TRUE(child);
        auto* grid = dynamic_cast<CVkFormView*>(focusIn(child, QString()));
        ASSERT_TRUE(grid) << "the window opens with the focus in its grid";
        const bool voucher = visit == PaneVisits().begin();
        // The voucher's lines, where a person types and replaces.
        if (voucher)
            grid->SetCurrentCell(0, 0, 0, kText);

        EXPECT_EQ(ids(press(grid, QKeySequence(u"Ctrl+P"_s))), std::vector<int>{ID_GRID_PRINT});
        modes.clear();
        EXPECT_EQ(ids(press(grid, QKeySequence(u"Ctrl+F"_s), runAll)), std::vector<int>{ID_GRID_FIND});
        EXPECT_EQ(ids(modes), std::vector<int>{1});
        modes.clear();
        EXPECT_EQ(frame->QueryCommand(ID_GRID_REPLACE).m_bEnabled, voucher);
        const QList<int> replaced = press(grid, QKeySequence(u"Ctrl+H"_s), runAll);
        EXPECT_EQ(ids(replaced), voucher ? std::vector<int>{ID_GRID_REPLACE} : std::vector<int>{});
        EXPECT_EQ(ids(modes), voucher ? std::vector<int>{0} : std::vector<int>{});
        PromptScript prompts;
        frame->GetMdiArea()->closeAllSubWindows();
        Settle();
    }
    CSecondView::SetFindDialogRunner(nullptr);
}

// The dialogs a person meets before a year file is open: laid out, and Tab going through them
// as they read.
TEST_F(KeyCheckTest, TheDialogsBeforeTheLoginReadInTabOrder)
{
    LayoutChecker checker;
    DialogWatch watch(checker);
    {
        CVkOpenDataDlg login(u"101"_s, yearPath, folder);
        login.DoModal();
    }
    {
        CVkNewYearFileDlg newYear;
        newYear.DoModal();
    }
    {
        CVkNewAccountSetDlg newSet(1);
        newSet.DoModal();
    }
    {
        CVkzwFileDlg fileLogin(u"101"_s, true, u"rwd"_s, yearPath, 0, u"Zelquin财务数据文件(*.rwd)|*.rwd||"_s);
        fileLogin.DoModal();
    }
    EXPECT_EQ(checker.dialogsSeen.size(), 4) << QStringList(checker.dialogsSeen.begin(), checker.dialogsSeen.end())
                                                     .join(u" / "_s)
                                                     .toStdString();
    EXPECT_TRUE(checker.failures.isEmpty()) << checker.failures.join(u'\n').toStdString();
}

} // namespace

// The command sweep reuses this file's windows and answers.
#include "CommandSweep.h"
// The same sweeps with the year file held by another operator.
#include "BusySweep.h"
// Every document window saves what it shows.
#include "SavedAsShownSweep.h"
