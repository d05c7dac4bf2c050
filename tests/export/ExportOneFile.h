#pragma once

#include "export/ExportRunner.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Exports one file with the settings, into its own folder, and returns the copy's path; empty
// (with the export's errors reported) when there is not exactly one copy.
inline QString exportOneFile(const QString &source, const ExportSettings &settings)
{
    const QFileInfo info(source);
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    ExportRunner runner;
    auto finished = std::make_shared<bool>(false);
    runner.start({ item }, settings, [finished](const QList<qint64> &) { *finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return *finished; }, 120000));
    EXPECT_TRUE(runner.errors().isEmpty()) << runner.errors().join(u'\n').toStdString();
    return runner.written().size() == 1 ? runner.written().first() : QString();
}
