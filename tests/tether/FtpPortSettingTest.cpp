// The control port setting the camera hub reads for the built-in FTP server.

#include "support/TempDir.h"

#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpPortSetting, StoredIntegersAsStoredElseAnUnprivilegedPort)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    EXPECT_EQ(Prefs::ftpPort(prefs), 2121);
    const struct
    {
        QVariant stored;
        qint64 expected;
    } cases[] = {
        { 21, 21 },
        { 0, 0 }, // kept as entered; the hub clamps when it starts the server
        { 70000, 70000 },
        { QStringLiteral("21"), 2121 },
        { 2.5, 2121 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        prefs.setValue(QStringLiteral("cam.ftpPort"), c.stored);
        EXPECT_EQ(Prefs::ftpPort(prefs), c.expected);
    }
}

} // namespace
