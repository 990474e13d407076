#include "ui/VkQueryCancel.h"

#include "platform/db/JetQueryWatch.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QThread>
#include <algorithm>

namespace {

// How often the window system runs while a query waits: often enough for a prompt answer
// to 取消, seldom enough to leave the engine its time.
constexpr qint64 kPumpEveryMs = 50;

thread_local int t_active = 0;
thread_local int t_unattendedLimitMs = 0;

bool InWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

} // namespace

CVkQueryCancel::CVkQueryCancel() : m_box(QStringLiteral("VkQueryCancel"), QStringLiteral("正在查询数据，请稍候……"))
{
    if (t_active > 0 || !InWindowThread())
        return;
    ++t_active;
    m_nLimitMs = t_unattendedLimitMs;
    m_clock.start();
    m_watch.emplace([this] { return Poll(); });
}

CVkQueryCancel::~CVkQueryCancel()
{
    if (!m_watch)
        return;
    m_watch.reset();
    --t_active;
    m_box.Hide();
}

bool CVkQueryCancel::Poll()
{
    if (m_box.Cancelled())
        return true;
    const qint64 now = m_clock.elapsed();
    if (m_nLimitMs > 0 && now >= m_nLimitMs)
        return true;
    if (now < kShowAfterMs || now - m_nLastPump < kPumpEveryMs)
        return false;
    m_nLastPump = now;
    if (m_nLimitMs > 0) {
        // Painting only: typed keys and clicks wait in the window system for the work to end.
        m_box.Pump();
        return false;
    }
    if (!m_box.IsShown()) {
        QWidget* active = QApplication::activeWindow();
        m_box.Show(active ? active : GetMainWindow());
    }
    m_box.Pump();
    if (m_box.Cancelled())
        m_box.Hide();
    return m_box.Cancelled();
}

CVkQueryCancel::Unattended::Unattended(int limitMs) : m_nOuterLimitMs(t_unattendedLimitMs)
{
    t_unattendedLimitMs = std::max(1, limitMs);
}

CVkQueryCancel::Unattended::~Unattended()
{
    t_unattendedLimitMs = m_nOuterLimitMs;
}
