#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh folder per test, removed afterwards; files inside are named by the test.
class TempDir {
public:
    TempDir() = default;
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
