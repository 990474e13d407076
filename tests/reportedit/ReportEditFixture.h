#pragma once

#include "app/VkMainFrm.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "report/ReportFixture.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbDocTemplate.h"
#include "support/WidgetEvents.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

// A mouse event on a widget at a point of it, as the window system delivers it: a press
// gives the focus to the first widget from the target outwards that takes it by click.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint point)
{
    if (type == QEvent::MouseButtonPress) {
        QWidget* taker = target;
        while (taker && !(taker->focusPolicy() & Qt::ClickFocus) && !taker->isWindow())
            taker = taker->parentWidget();
        if (taker && (taker->focusPolicy() & Qt::ClickFocus))
            taker->setFocus(Qt::MouseFocusReason);
    }
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A click on a list's arrow, which drops the list down; the list's entries.
inline QAbstractItemView* ClickListArrow(QComboBox* list)
{
    const QPoint arrow(list->width() - 4, list->height() / 2);
    SendMouse(list, QEvent::MouseButtonPress, arrow);
    SendMouse(list, QEvent::MouseButtonRelease, arrow);
    Settle();
    return list->view();
}

inline void Wait(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline const QString kSep = QString(QChar(0x01));
inline const QString kEsc = QString(QChar(0x1B));
inline const QString kFs = QString(QChar(0x1C));

// A cell text written readably: "~" stands for the escape that starts a format code and "|"
// for the separator that ends one.
inline QString Coded(const QString& readable)
{
    QString text = readable;
    return text.replace(u'~', QChar(0x1B)).replace(u'|', QChar(0x1C));
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's application with its year file (ReportTest) and the report editor's
// template; the main frame is made by the tests that need it.
class ReportEditTest : public ReportTest {
protected:
    void TearDown() override
    {
        if (CVkMainFrm* frame = app.GetMainFrame())
            frame->GetMdiArea()->closeAllSubWindows();
        Settle();
        ReportTest::TearDown();
    }

    CVkbbDocTemplate* reportTemplate()
    {
        CVkbbDocTemplate* found = FindReportTemplate();
        EXPECT_NE(found, nullptr);
        return found;
    }

    // A new report of columns x rows in its shown window of 800 x 600; null when none opens.
    CVkbbDoc* openShownReport(int columns, int rows)
    {
        CVkbbDoc* doc = reportTemplate()->OpenReport(QString(), 0, -1, QString(), false, false);
        if (!doc)
            return nullptr;
        doc->bbData.SetGridSize(columns, rows);
        CVkbbChildFrm* frame = doc->GetFrame();
        frame->resize(800, 600);
        frame->show();
        Settle();
        return doc;
    }

    // A report file of columns x rows whose cells are the texts, row by row.
    QString writeReport(const QString& name, int columns, int rows, const QStringList& cells,
                        const QString& modifyPassword = QString(), const QString& readPassword = QString())
    {
        CVkbbData data;
        data.SetGridSize(columns, rows);
        for (int i = 0; i < cells.size() && i < data.arCell.size(); ++i)
            data.arCell[i] = cells[i];
        data.sWritePsd = modifyPassword;
        data.sReadPsd = readPassword;
        const QString path = folders.path(name);
        EXPECT_TRUE(data.SaveFile(path));
        return path;
    }
};
