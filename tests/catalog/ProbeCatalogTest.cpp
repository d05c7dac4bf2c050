// The probe's catalogue commands: the summaries of the catalogue folder it finds in its data
// folder, and a path on a volume that cannot be catalogued.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "catalog/CatalogRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(ProbeCatalog, ListsTheSummariesAndRefusesVolumesWithoutIdentity)
{
    TempDir data;
    const QString folder = data.mkdir("kavlo/Catalogo");
    CatalogVolume volume;
    volume.uuid = "4A21-0C7E";
    volume.name = "EOS_DIGITAL";
    volume.root = "/media/ana/EOS_DIGITAL";
    volume.date = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 0, 250), Qt::UTC);
    CatalogEntry entry;
    entry.rel = "DCIM/IMG_1.JPG";
    entry.files = {"IMG_1.JPG"};
    volume.entries = {entry, entry};
    const QString file = data.write("kavlo/Catalogo/4A21-0C7E.json", *volume.encoded());
    data.write("kavlo/Catalogo/4A21-0C7E.miniaturas", QByteArray(100, 'x'));

    const ToolResult list = runProbe({"catalog", "list"}, {"XDG_DATA_HOME=" + data.path()});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out).array(),
              (QJsonArray{QJsonObject{{"uuid", "4A21-0C7E"},
                                      {"name", "EOS_DIGITAL"},
                                      {"count", 2},
                                      {"date", "2024-06-02T08:00:00.250Z"},
                                      {"bytes", QFileInfo(file).size() + 100}}}));

    const QString mountInfo = data.write("mountinfo", "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
                                                      "45 20 0:45 / /tmp/fotos rw - tmpfs tmpfs rw\n");
    const QString links = data.mkdir("by-uuid");
    for (const char *path : {"/tmp/fotos/a.jpg", "/home/ana"}) {
        const ToolResult volumeOf =
            runProbe({"catalog", "volume", path, "--mountinfo", mountInfo, "--by-uuid", links});
        ASSERT_EQ(volumeOf.exitCode, 0) << volumeOf.err.toStdString();
        EXPECT_EQ(volumeOf.out.trimmed(), "null") << path;
    }
}
