#pragma once

#include "support/ToolPaths.h"

#include <QList>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One run of a command-line tool: its exit code (-1 when it did not end normally) and what
// it wrote to standard error.
struct ToolRun {
    int exitCode = -1;
    QString errors;
};

// zwtool once per argument list, a few processes at a time: each run is a process of its
// own, and most of its time is the start of a sanitized process.
inline QList<ToolRun> RunZwtool(const QList<QStringList>& runs)
{
    constexpr qsizetype kAtOnce = 6;
    QList<ToolRun> results(runs.size());
    std::vector<std::unique_ptr<QProcess>> processes(runs.size());
    qsizetype started = 0;
    for (qsizetype finished = 0; finished < runs.size(); ++finished) {
        for (; started < runs.size() && started - finished < kAtOnce; ++started) {
            processes[started] = std::make_unique<QProcess>();
            processes[started]->start(ZwtoolPath(), runs[started]);
        }
        QProcess& process = *processes[finished];
        EXPECT_TRUE(process.waitForFinished(300000)) << runs[finished].join(u' ').toStdString();
        results[finished] = {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                             QString::fromUtf8(process.readAllStandardError())};
        processes[finished].reset();
    }
    return results;
}
