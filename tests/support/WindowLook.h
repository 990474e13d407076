#pragma once

// What a person sees of a document window in the menu bar: the window's icon at its left while
// maximised, and the Alt keys of the menu titles.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMap>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

// The icon drawn at 16 pixels, as the menu bar shows it.
inline QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Menu titles that share their Alt key with another title, or have none, as "key: titles".
inline QStringList SharedMenuKeys(const QMenuBar* bar)
{
    QMap<QString, QStringList> byKey;
    for (const QAction* action : bar->actions())
        if (action->isVisible() && !action->isSeparator())
            byKey[QKeySequence::mnemonic(action->text()).toString()] << action->text();
    QStringList clashes;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.key().isEmpty() || it.value().size() > 1)
            clashes << (it.key().isEmpty() ? QStringLiteral("(none)") : it.key()) + QStringLiteral(": ")
                           + it.value().join(QStringLiteral(", "));
    return clashes;
}

// True when the image holds a pixel of the colour.
inline bool HoldsColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

// True when the menu bar's left corner, where a maximised document window shows its icon,
// shows this icon: the icon's ground colour is drawn there.
inline bool MenuBarShowsIcon(QMenuBar* bar, const QIcon& icon)
{
    QWidget* corner = bar->cornerWidget(Qt::TopLeftCorner);
    if (!corner || !corner->isVisible() || icon.isNull())
        return false;
    return HoldsColour(corner->grab().toImage(), IconImage(icon).pixel(8, 1));
}
