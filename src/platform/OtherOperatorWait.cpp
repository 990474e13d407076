#include "platform/OtherOperatorWait.h"

#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/WaitCancelBox.h"
#include "platform/db/JetBusyTimeout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

constexpr int kDefaultDelayMs = 1000;
// How often the windows get their events during a wait: a paint within a fraction of a
// second, a press on 取消 taken at once.
constexpr qint64 kPumpEveryMs = 50;
int g_delayMs = kDefaultDelayMs;

bool InWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

class OtherOperatorWait : public JetBusyWaiter {
public:
    OtherOperatorWait()
    {
        // Should a wait end where nobody tells (a path the layer does not watch), the box goes
        // as soon as the program is back in its event loop, where no wait can be going on.
        m_check.setInterval(250);
        QObject::connect(&m_check, &QTimer::timeout, [this] {
            if (m_lastCall.isValid() && m_lastCall.elapsed() > 200)
                Over();
        });
    }

    bool Waiting(std::int64_t elapsedMs) override
    {
        if (!InWindowThread())
            return true;
        if (!m_box) {
            m_box = std::make_unique<WaitCancelBox>(QStringLiteral("VkBusyWait"), OtherOperatorWaitText());
            m_pump.start();
            m_check.start();
        }
        m_lastCall.start();
        if (m_pump.elapsed() < kPumpEveryMs)
            return true;
        m_pump.start();
        if (elapsedMs >= g_delayMs && !m_box->IsShown())
            m_box->Show();
        m_box->Pump();
        m_lastCall.start();
        return !m_box->Cancelled();
    }

    void Over() override
    {
        if (!InWindowThread())
            return;
        m_check.stop();
        m_lastCall.invalidate();
        m_box.reset();
    }

private:
    std::unique_ptr<WaitCancelBox> m_box;
    QElapsedTimer m_pump;
    QElapsedTimer m_lastCall;
    QTimer m_check;
};

} // namespace

QString OtherOperatorWaitText()
{
    QString text = QString::fromUtf16(kOtherOperatorWaitText);
    if (const QString file = JetWaitingFile(); !file.isEmpty())
        text.insert(text.indexOf(u'，'), QStringLiteral("“") + QFileInfo(UserFileOf(file)).fileName() + QStringLiteral("”"));
    const QString work = BusyWorkName();
    return work.isEmpty() ? text : work + QStringLiteral("：\n") + text;
}

void InstallOtherOperatorWait()
{
    static OtherOperatorWait* waiter = nullptr;
    if (!waiter && InWindowThread())
        waiter = new OtherOperatorWait;
    if (waiter)
        SetJetBusyWaiter(waiter);
}

void SetOtherOperatorWaitDelay(int ms)
{
    g_delayMs = ms;
}

int OtherOperatorWaitDelay()
{
    return g_delayMs;
}
