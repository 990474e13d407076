#pragma once

#include <QWidget>

// The start-up picture: a bordered pop-up of the picture's size, centred on the screen,
// shown while the program starts.
class CSplashDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSplashDlg(QWidget* parent = nullptr);
};
