/*
 * Logs one error through ArchivosLog under a temporary Qt message handler, then checks the
 * captured text and category.
 */
#include "platform/log/ArchivosLog.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

namespace {

QStringList captured;
QString capturedCategory;

// Keeps critical messages only, so other levels logged meanwhile do not change the count.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg) {
        captured.append(message);
        capturedCategory = QString::fromLatin1(context.category);
    }
}

} // namespace

TEST(ArchivosLog, ErrorsKeepTheMessageAndWithholdThePath)
{
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&capture);
    ArchivosLog::error(QStringLiteral("No se pudo escribir el archivo de marcas"),
        QStringLiteral("/home/ana/Bodas/García/.kavlo.json"));
    // The handler is global to the process, so it is put back before the assertions, which can
    // leave the test early.
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured.size(), 1);
    EXPECT_TRUE(
        captured.first().contains(QStringLiteral("No se pudo escribir el archivo de marcas")));
    EXPECT_FALSE(captured.first().contains(QStringLiteral("García")));
    EXPECT_FALSE(captured.first().contains(QStringLiteral("/home")));
    EXPECT_EQ(capturedCategory, QStringLiteral("com.morvek.kavlo.archivos"));
}
