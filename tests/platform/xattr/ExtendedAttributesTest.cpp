/*
 * Round-trips user attributes on real files in temporary folders through set, get, list and
 * remove, and checks the status each call answers. Names go in and come back without the "user."
 * prefix they carry on disk, which getfattr, when installed, confirms from outside. A test that
 * writes to an existing file first probes the file system with a throwaway attribute and skips
 * itself where none are kept. The probe stays on the file, so a test that later lists names has to
 * remove it first. The remaining checks keep failures apart: missing file, absent attribute,
 * unsupported file system, symbolic link.
 */
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using Status = ExtendedAttributes::Status;

namespace {

// Whether the file system under the temporary folder keeps user attributes at all.
bool supportsUserAttributes(const QString &path)
{
    // The probe is a real write. Only NotSupported counts as a no: an Error still answers true, so
    // the test is not skipped over it.
    return ExtendedAttributes::set(path, QStringLiteral("kavlo.probe"), "1")
        != Status::NotSupported;
}

} // namespace

TEST(ExtendedAttributes, RoundTripUnderTheUserPrefix)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("IMG_0001.JPG"), "jpeg");
    if (!supportsUserAttributes(file))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    // With the probe left on the file, list() below would give two names and the comparison with
    // one would fail.
    ExtendedAttributes::remove(file, QStringLiteral("kavlo.probe"));

    // The length is explicit because the value holds a NUL: 13 bytes of JSON, the NUL and "tail"
    // make 18. Without it the constructor would stop at the NUL and keep 13.
    const QByteArray value("{\"r\":3,\"c\":2}\0tail", 18);
    EXPECT_EQ(
        ExtendedAttributes::set(file, QStringLiteral("com.morvek.kavlo.marks"), value), Status::Ok);

    const ExtendedAttributes::Value read
        = ExtendedAttributes::get(file, QStringLiteral("com.morvek.kavlo.marks"));
    ASSERT_TRUE(read.isOk());
    EXPECT_EQ(read.data, value);

    const ExtendedAttributes::Names names = ExtendedAttributes::list(file);
    ASSERT_EQ(names.status, Status::Ok);
    EXPECT_EQ(names.names, QStringList { QStringLiteral("com.morvek.kavlo.marks") });

    // Other tools see the attribute under its full name.
    if (hasTool(QStringLiteral("getfattr"))) {
        // The raw value is printed without quoting or encoding, so the output can be compared byte
        // for byte, NUL included.
        const ToolResult tool = runTool(QStringLiteral("getfattr"),
            { QStringLiteral("--only-values"), QStringLiteral("-n"),
                QStringLiteral("user.com.morvek.kavlo.marks"), file });
        EXPECT_EQ(tool.exitCode, 0);
        EXPECT_EQ(tool.out, value);
    }

    EXPECT_EQ(
        ExtendedAttributes::remove(file, QStringLiteral("com.morvek.kavlo.marks")), Status::Ok);
    EXPECT_EQ(ExtendedAttributes::get(file, QStringLiteral("com.morvek.kavlo.marks")).status,
        Status::NoAttribute);
    // Removing twice is told apart from a failure: the second call finds nothing and says so.
    EXPECT_EQ(ExtendedAttributes::remove(file, QStringLiteral("com.morvek.kavlo.marks")),
        Status::NoAttribute);
}

TEST(ExtendedAttributes, AnEmptyValueIsAValue)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("a.jpg"), "x");
    if (!supportsUserAttributes(file))
        GTEST_SKIP() << "no user attributes here";
    ASSERT_EQ(ExtendedAttributes::set(file, QStringLiteral("empty"), QByteArray()), Status::Ok);
    // The status, not the size of the data, tells an empty value from an absent one.
    const ExtendedAttributes::Value read = ExtendedAttributes::get(file, QStringLiteral("empty"));
    EXPECT_TRUE(read.isOk());
    EXPECT_TRUE(read.data.isEmpty());
}

TEST(ExtendedAttributes, AMissingFileIsAnErrorNotAMissingAttribute)
{
    TempDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    const ExtendedAttributes::Value read = ExtendedAttributes::get(missing, QStringLiteral("x"));
    EXPECT_EQ(read.status, Status::Error);
    EXPECT_EQ(read.error, ENOENT);
    int error = 0;
    EXPECT_EQ(ExtendedAttributes::set(missing, QStringLiteral("x"), "1", &error), Status::Error);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(ExtendedAttributes::list(missing).status, Status::Error);
}

TEST(ExtendedAttributes, FileSystemsWithoutUserAttributesSayNotSupported)
{
    // /proc keeps no user attributes: the same answer a FAT memory card gives.
    const ExtendedAttributes::Value read = ExtendedAttributes::get(
        QStringLiteral("/proc/self/status"), QStringLiteral("com.morvek.kavlo.marks"));
    EXPECT_EQ(read.status, Status::NotSupported);
}

// A link in the folder that points at a file elsewhere (`ln -s /etc/passwd p.jpg`): attributes
// are those of the link itself, which keeps none, so nothing reaches the file it points at.
TEST(ExtendedAttributes, ALinkIsNeverFollowed)
{
    TempDir folder;
    TempDir elsewhere;
    const QString target = elsewhere.write(QStringLiteral("ajena"), "not a photo");
    if (!supportsUserAttributes(target))
        GTEST_SKIP() << "no user attributes here";
    ExtendedAttributes::remove(target, QStringLiteral("kavlo.probe"));
    const QString link = folder.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString name = QStringLiteral("com.morvek.kavlo.marks");

    int error = 0;
    // Linux keeps user attributes on regular files and directories only. On the link itself set
    // and remove therefore answer NotSupported, while get answers NoAttribute and list comes back
    // empty.
    EXPECT_EQ(ExtendedAttributes::set(link, name, "{\"r\":5}", &error), Status::NotSupported);
    EXPECT_EQ(ExtendedAttributes::get(target, name).status, Status::NoAttribute);
    EXPECT_EQ(ExtendedAttributes::list(target).names, QStringList());

    // What the target holds is neither read nor removed through the link.
    ASSERT_EQ(ExtendedAttributes::set(target, name, "{\"r\":2}"), Status::Ok);
    EXPECT_EQ(ExtendedAttributes::get(link, name).status, Status::NoAttribute);
    EXPECT_EQ(ExtendedAttributes::list(link).names, QStringList());
    EXPECT_EQ(ExtendedAttributes::remove(link, name), Status::NotSupported);
    EXPECT_EQ(ExtendedAttributes::get(target, name).data, QByteArray("{\"r\":2}"));

    // getfattr, reading the target itself, agrees.
    if (hasTool(QStringLiteral("getfattr"))) {
        const ToolResult tool = runTool(QStringLiteral("getfattr"),
            { QStringLiteral("--only-values"), QStringLiteral("-n"), QStringLiteral("user.") + name,
                target });
        EXPECT_EQ(tool.exitCode, 0);
        EXPECT_EQ(tool.out, QByteArray("{\"r\":2}"));
    }
}
