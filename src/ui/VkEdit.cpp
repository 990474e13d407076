#include "ui/VkEdit.h"

#include "data/NumberText.h"
#include "data/TypedText.h"
#include "platform/TextCodec.h"
#include "platform/Prompt.h"
#include "ui/CaculateDlg.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolTip>

CVkEdit::CVkEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CVkEdit::OnUpdate);
}

void CVkEdit::SetInputType(const QString& descriptor, std::int32_t limit1, std::int32_t limit2)
{
    m_strType = descriptor == QStringLiteral("MDBSTRING") ? QStringLiteral("STRING NOT |[]'") : descriptor;
    m_nLimit1 = limit1;
    m_nLimit2 = limit2;
}

bool CVkEdit::Accepts(const QString& text) const
{
    return m_strType.isEmpty() || ValidateTypedText(text, QString(), 0, m_strType, m_nLimit1, m_nLimit2) != 0;
}

bool CVkEdit::IsCharAcceptable(const QString& ch) const
{
    if (ch.isEmpty() || m_strType.isEmpty())
        return true;
    // Control characters (backspace, the Ctrl combinations) always pass.
    if (ch.size() == 1 && ch.at(0).category() == QChar::Other_Control)
        return true;
    QString candidate = text();
    if (hasSelectedText())
        candidate.replace(selectionStart(), selectedText().size(), ch);
    else
        candidate.insert(cursorPosition(), ch);
    return Accepts(candidate);
}

void CVkEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        OnCalculator();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Alt with a key is a command of the window (Alt+1 logs in again), never typing: the
    // toolkit would otherwise put the "1" of an Alt+1 no shortcut took into the field.
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier) && !typed.isEmpty()
        && typed.at(0).isPrint()) {
        event->ignore();
        return;
    }
    if (!command && !typed.isEmpty() && !IsCharAcceptable(typed)) {
        TellRefused(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CVkEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Characters composed by an input method are typed characters too.
    if (!event->commitString().isEmpty() && !IsCharAcceptable(event->commitString())) {
        TellRefused(event->commitString());
        QInputMethodEvent dropped(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&dropped);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

QString CVkEdit::RefusalText(const QString& ch) const
{
    // The note is for a character the field takes nowhere; one it takes elsewhere is refused
    // for the text's length or form, which the bare word tells.
    QString note;
    if (!Accepts(ch)) {
        note = !m_strRefusalNote.isEmpty() ? m_strRefusalNote
               : m_strType.contains(u"DIGIT") || m_strType.startsWith(u"NUMBER") ? QStringLiteral("这里只能输入数字")
                                                                                  : QString();
    } else if (m_strType.startsWith(u"STRING") && m_nLimit1 > 0) {
        // A field that is full says how much it holds.
        QString candidate = text();
        if (hasSelectedText())
            candidate.replace(selectionStart(), selectedText().size(), ch);
        else
            candidate.insert(cursorPosition(), ch);
        if (Gb18030Width(candidate) > m_nLimit1)
            note = m_strType.contains(u"DIGIT") ? QStringLiteral("这里最多%1位数字").arg(m_nLimit1)
                                                : QStringLiteral("这里最多%1个字符（汉字算两个）").arg(m_nLimit1);
    } else if (m_strType.startsWith(u"NUMBER")) {
        const int point = int(text().indexOf(u'.'));
        if (ch == u"." && point >= 0)
            note = QStringLiteral("只能有一个小数点");
        else if (ch == u"-" || ch == u"+")
            note = QStringLiteral("正负号只能在数字最前面");
        else if (point >= 0 && cursorPosition() > point && m_nLimit2 >= 0)
            note = QStringLiteral("最多%1位小数").arg(m_nLimit2);
        else if (m_nLimit1 > 0)
            note = QStringLiteral("最多%1位").arg(m_nLimit1);
    }
    const QString word = QStringLiteral("不能输入“%1”").arg(ch);
    return note.isEmpty() ? word : word + u'：' + note;
}

// A refused key shows beside the field, where the operator looks while typing.
void CVkEdit::TellRefused(const QString& ch)
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusalText(ch), this);
}

void CVkEdit::OnUpdate()
{
    if (m_bReverting)
        return;
    const QString now = text();
    if (Accepts(now)) {
        m_strLastText = now;
        return;
    }
    if (now != m_strLastText) {
        m_bReverting = true;
        setText(m_strLastText);
        m_bReverting = false;
    }
}

void CVkEdit::OnCalculator()
{
    const bool sendBack = !isReadOnly() && isEnabled() && isVisible();
    const QString start = FormatNumber(StrToDouble(text()), 0, 0, 6).remove(u',');
    CCaculateDlg calculator(sendBack ? 1 : 0, start, nullptr);
    if (calculator.DoModal() == IDOK && sendBack)
        setText(calculator.m_strResult);
}
