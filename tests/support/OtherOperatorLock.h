#pragma once

#include "platform/OtherOperatorWait.h"
#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Another operator's connection to a file, outside this process's workspace, holding a lock
// from construction until release() or destruction: "SHARED" is his long read (our writes
// cannot commit), "IMMEDIATE" keeps writers out (a long write), "EXCLUSIVE" readers too.
// held() tells whether the lock was taken.
class OtherOperatorLock {
public:
    OtherOperatorLock(const QString& path, const char* mode)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        if (QByteArray(mode) == "SHARED")
            m_held = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
        else
            m_held = sqlite3_exec(m_db, (QByteArray("BEGIN ") + mode).constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherOperatorLock()
    {
        release();
        sqlite3_close_v2(m_db);
    }
    OtherOperatorLock(const OtherOperatorLock&) = delete;
    OtherOperatorLock& operator=(const OtherOperatorLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// A file another operator holds is told in the program's words: no message may show the
// engine's text or a statement.
inline void ExpectNoEngineText(const QStringList& messages)
{
    for (QString message : messages) {
        // The work a busy message names may be the SQL dialog's own title.
        message.remove(QStringLiteral("SQL语言数据维护："));
        for (const char* engine : {"locked", "select", "insert", "update", "delete", "sql"})
            EXPECT_FALSE(message.contains(QString::fromLatin1(engine), Qt::CaseInsensitive)) << message.toStdString();
    }
}

// Whether `text` is the busy message: the work that met the file, "：", then
// "数据文件“2008.rwd”正忙，请稍后再试！" naming the file (`file`'s name when given, else any).
inline bool IsBusyMessage(const QString& text, const QString& file = QString())
{
    const QString name = file.isEmpty() ? QStringLiteral("[^”]+") : QRegularExpression::escape(QFileInfo(file).fileName());
    return QRegularExpression(QStringLiteral("^(.+：)?数据文件“") + name + QStringLiteral("”正忙，请稍后再试！$"))
        .match(text)
        .hasMatch();
}

// The first message of a command that met another operator's hold: the busy message with 重试
// and 取消, naming the file, every scripted answer taken, nothing in the engine's words.
inline void ExpectTheBusyMessageWithRetry(const PromptScript& prompts)
{
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_TRUE(IsBusyMessage(prompts.messages()[0])) << prompts.messages()[0].toStdString();
    EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
    EXPECT_EQ(prompts.pending(), 0);
    ExpectNoEngineText(prompts.messages());
}

// The timings of a wait for another operator, lowered for a test and set back after it: the
// engine's wait on every connection opened meanwhile (and `db`'s own), and the moment the
// waiting box shows.
class BusyWaitTimings {
public:
    BusyWaitTimings(int timeoutMs, int boxAfterMs, JetDb* db = nullptr)
        : m_timeout(JetDefaultBusyTimeout()), m_delay(OtherOperatorWaitDelay()), m_db(db)
    {
        JetDb::SetDefaultBusyTimeout(timeoutMs);
        SetOtherOperatorWaitDelay(boxAfterMs);
        if (m_db)
            m_db->SetBusyTimeout(timeoutMs);
    }
    ~BusyWaitTimings()
    {
        JetDb::SetDefaultBusyTimeout(m_timeout);
        SetOtherOperatorWaitDelay(m_delay);
        if (m_db)
            m_db->SetBusyTimeout(m_timeout);
    }
    BusyWaitTimings(const BusyWaitTimings&) = delete;
    BusyWaitTimings& operator=(const BusyWaitTimings&) = delete;

private:
    int m_timeout;
    int m_delay;
    JetDb* m_db;
};

// What the operator sees while a command waits for another operator, from start(): when a
// window was first painted (the program answers), and when the waiting box came, whether it
// showed 取消 and whether, meanwhile, a key typed into `typedInto` reached it (it must not:
// nothing can start while the file is awaited).
class BusyWaitWatch : public QObject {
public:
    BusyWaitWatch() { qApp->installEventFilter(this); }
    ~BusyWaitWatch() override { qApp->removeEventFilter(this); }

    // Starts the clock; `painted` is asked to repaint, and is counted when it is.
    void start(QWidget* painted)
    {
        m_painted = painted;
        paintMs = boxMs = askedAt = -1;
        boxes = boxesAsked = 0;
        paintedAsked = false;
        boxHasCancel = false;
        m_clock.start();
        if (painted)
            painted->update();
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Called as the busy message comes: what had happened by then.
    void asked()
    {
        askedAt = elapsed();
        boxesAsked = boxes;
        paintedAsked = paintMs >= 0;
    }

    qint64 paintMs = -1;  // first paint of the watched window, -1 none
    qint64 boxMs = -1;    // the waiting box shown, -1 never
    int boxes = 0;        // how often the waiting box showed: once for each wait
    bool boxHasCancel = false;
    qint64 askedAt = -1;  // asked(): when the message came
    int boxesAsked = 0;   // the waits before it
    bool paintedAsked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_clock.isValid())
            return false;
        if (event->type() == QEvent::Paint && m_painted && watched == m_painted && paintMs < 0)
            paintMs = m_clock.elapsed();
        // A window hears of its showing twice, the second time from the window system: a box is
        // counted once.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->objectName() == QLatin1String("VkBusyWait"))
            ++boxes;
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("VkBusyWait") && boxMs < 0) {
            boxMs = m_clock.elapsed();
            for (auto* button : static_cast<QWidget*>(watched)->findChildren<QAbstractButton*>())
                boxHasCancel = boxHasCancel || (button->text() == QStringLiteral("取消") && button->isVisibleTo(static_cast<QWidget*>(watched)));
        }
        return false;
    }

private:
    QWidget* m_painted = nullptr;
    QElapsedTimer m_clock;
};

// A command that waited once for another operator, then said the file was busy (the watch's
// asked() called as the message came): told by the order of what the operator saw, never by
// how long it took, so it holds on a loaded machine. The window painted while it waited, the
// waiting box with 取消 came after its delay, exactly one wait (one box) went before the
// message, and the message came no sooner than the wait's timeout.
inline void ExpectOneWaitThenTheBusyMessage(const BusyWaitWatch& watch, qint64 timeoutMs, qint64 boxAfterMs)
{
    EXPECT_TRUE(watch.paintedAsked) << "the window was not painted while it waited";
    EXPECT_GE(watch.boxMs, boxAfterMs);
    EXPECT_TRUE(watch.boxHasCancel);
    EXPECT_EQ(watch.boxesAsked, 1) << "not one wait before the busy message";
    EXPECT_GE(watch.askedAt, timeoutMs) << "the busy message before the wait was over";
}

// Answers the busy message with `answer` (重试 or 取消): the watch notes that it came, and the
// other operator lets go of the file first, so that 重试 finds it free.
inline void AnswerTheBusyMessageLettingGo(PromptScript& prompts, int answer, BusyWaitWatch& watch,
                                          std::unique_ptr<OtherOperatorLock>& held)
{
    prompts.answer(answer, [&watch, &held] {
        watch.asked();
        held.reset();
    });
}

// Does what `press` says with the waiting box as soon as it shows (the first time), as the
// operator would.
class PressOnBox : public QObject {
public:
    using Press = std::function<void(QWidget*)>;
    explicit PressOnBox(Press press) : m_press(std::move(press)) { qApp->installEventFilter(this); }
    ~PressOnBox() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("VkBusyWait") && m_press)
            std::exchange(m_press, nullptr)(static_cast<QWidget*>(watched));
        return false;
    }

private:
    Press m_press;
};

// Presses 取消 on the waiting box as soon as it shows.
inline PressOnBox::Press CancelTheWait()
{
    return [](QWidget* shown) {
        for (auto* button : shown->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("取消"))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    };
}
