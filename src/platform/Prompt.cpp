#include "platform/Prompt.h"

#include "platform/db/JetError.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "zelquin.database")
const QString kBusyFileText = QStringLiteral("数据文件正忙，请稍后再试！");

PromptScript* g_script = nullptr;
// The title bar's own parts beside the caption: the icon, the buttons and the margins.
constexpr int kTitleBarRoom = 130;
QString g_caption;

struct ButtonDef {
    int id;
    const char16_t* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonDef> ButtonsOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, u"确定", QMessageBox::AcceptRole}, {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"中止(&A)", QMessageBox::RejectRole},
                {IDRETRY, u"重试(&R)", QMessageBox::AcceptRole},
                {IDIGNORE, u"忽略(&I)", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"是(&Y)", QMessageBox::YesRole},
                {IDNO, u"否(&N)", QMessageBox::NoRole},
                {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, u"是(&Y)", QMessageBox::YesRole}, {IDNO, u"否(&N)", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, u"取消", QMessageBox::RejectRole}};
    default:
        return {{IDOK, u"确定", QMessageBox::AcceptRole}};
    }
}

int DefaultButton(unsigned style)
{
    const auto buttons = ButtonsOf(style);
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

QString CaptionOr(const QString& caption)
{
    if (!caption.isEmpty())
        return caption;
    return GetPromptCaption();
}

// A short message would give a box narrower than its caption, which the title bar then cuts
// ("Zelqui…"): the box is made as wide as the caption and the title bar's buttons need, within
// most of the screen.
void WidenForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(QApplication::font());
    int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() * 3 / 5);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QMessageBox::Icon IconOf(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

void SetPromptCaption(const QString& caption)
{
    g_caption = caption;
}

QString GetPromptCaption()
{
    return g_caption.isEmpty() ? QCoreApplication::applicationName() : g_caption;
}

int VkMessageBox(const QString& text, unsigned style, const QString& caption, QWidget* parent)
{
    if (g_script) {
        PromptRecord record;
        record.kind = PromptRecord::Message;
        record.text = text;
        record.caption = CaptionOr(caption);
        record.style = style;
        std::function<void()> whileShown;
        if (!g_script->m_answers.empty()) {
            record.answer = g_script->m_answers.front();
            g_script->m_answers.erase(g_script->m_answers.begin());
            whileShown = std::move(g_script->m_whileShown.front());
            g_script->m_whileShown.erase(g_script->m_whileShown.begin());
            record.scripted = true;
        } else {
            record.answer = DefaultButton(style);
        }
        g_script->m_shown.push_back(record);
        if (whileShown)
            whileShown();
        return record.answer;
    }

    QMessageBox box(IconOf(style), CaptionOr(caption), text, QMessageBox::NoButton, parent);
    const auto buttons = ButtonsOf(style);
    std::vector<std::pair<QAbstractButton*, int>> made;
    QAbstractButton* escape = nullptr;
    for (const ButtonDef& def : buttons) {
        QPushButton* button = box.addButton(QString::fromUtf16(def.text), def.role);
        made.emplace_back(button, def.id);
        if (def.id == IDCANCEL)
            escape = button;
        if (def.id == DefaultButton(style))
            box.setDefaultButton(button);
    }
    // Without a cancel button, Esc and the close box give the only or default button, as
    // the system's boxes do.
    box.setEscapeButton(escape ? escape : box.defaultButton());
    WidenForCaption(box);
    box.exec();
    for (const auto& [button, id] : made)
        if (box.clickedButton() == button)
            return id;
    return escape ? IDCANCEL : DefaultButton(style);
}

QString FileFilterToQt(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        if (name.isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the last brackets, so they follow the name even when the
        // name shows them already.
        out << name + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(u";;");
}

QString PromptForFile(FileChoice kind, const QString& caption, const QString& initialPath, const QString& filter,
                      QWidget* parent)
{
    if (g_script) {
        PromptRecord record;
        record.kind = PromptRecord::File;
        record.text = initialPath;
        record.caption = caption;
        record.style = unsigned(kind);
        record.filter = filter;
        if (!g_script->m_files.empty()) {
            record.file = g_script->m_files.front();
            g_script->m_files.erase(g_script->m_files.begin());
            record.scripted = true;
        }
        g_script->m_shown.push_back(record);
        return record.file;
    }

    switch (kind) {
    case FileChoice::Open:
        return QFileDialog::getOpenFileName(parent, caption, initialPath, FileFilterToQt(filter));
    case FileChoice::Save:
        return QFileDialog::getSaveFileName(parent, caption, initialPath, FileFilterToQt(filter));
    case FileChoice::Folder:
        return QFileDialog::getExistingDirectory(parent, caption, initialPath);
    }
    return QString();
}

PromptScript::PromptScript() : m_outer(g_script)
{
    g_script = this;
}

PromptScript::~PromptScript()
{
    g_script = m_outer;
}

PromptScript& PromptScript::answer(int buttonId)
{
    return answer(buttonId, {});
}

PromptScript& PromptScript::answer(int buttonId, std::function<void()> whileShown)
{
    m_answers.push_back(buttonId);
    m_whileShown.push_back(std::move(whileShown));
    return *this;
}

PromptScript& PromptScript::answerFile(const QString& path)
{
    m_files.push_back(path);
    return *this;
}

QStringList PromptScript::messages() const
{
    QStringList out;
    for (const PromptRecord& r : m_shown)
        if (r.kind == PromptRecord::Message)
            out << r.text;
    return out;
}

void LogDatabaseError(const JetError& error)
{
    // The statement as the caller gave it, else what the layer ran (a commit, say).
    const QString statement = error.jetSql().isEmpty() ? error.nativeSql() : error.jetSql();
    qCWarning(lcDatabase).noquote() << JetError::className(error.kind()) << error.message()
                                    << (statement.isEmpty() ? QString() : u'\n' + statement);
}

QString DatabaseErrorText(const JetError& error, bool withStatement)
{
    if (error.kind() != JetErrorClass::Locked)
        return withStatement ? error.describe() : error.message();
    LogDatabaseError(error);
    return kBusyFileText;
}

bool VkDatabaseErrorBox(const JetError& error, QWidget* parent)
{
    if (error.kind() == JetErrorClass::Locked) {
        LogDatabaseError(error);
        return VkMessageBox(kBusyFileText, MB_RETRYCANCEL | MB_ICONEXCLAMATION, QString(), parent) == IDRETRY;
    }
    VkMessageBox(error.describe(), MB_ICONERROR, QString(), parent);
    return false;
}

void PassOnBusyFile(const JetError& error)
{
    if (error.kind() == JetErrorClass::Locked)
        throw;
}

bool RunRetryingBusyFile(const std::function<void()>& command, QWidget* parent)
{
    for (;;) {
        try {
            command();
            return true;
        } catch (const JetError& error) {
            if (error.kind() != JetErrorClass::Locked)
                throw;
            if (!VkDatabaseErrorBox(error, parent))
                return false;
        }
    }
}
