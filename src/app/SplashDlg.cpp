/*
 * Builds the splash window entirely in its constructor, nesting a picture label in a framed box,
 * then fixing its size and position.
 */
#include "app/SplashDlg.h"

#include "app/AppResources.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CSplashDlg::CSplashDlg(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("805"));
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    border->setLineWidth(1);
    auto* picture = new QLabel(border);
    picture->setObjectName(QStringLiteral("1001"));
    picture->setPixmap(LoadBitmapResource(404));
    auto* inner = new QVBoxLayout(border);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->addWidget(picture);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(border);
    // Needs the pixmap and both layouts in place, since the size comes from their hints.
    adjustSize();
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        // In an available area of 1920x1040 at the origin, a 400x300 window lands at (760, 370).
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
