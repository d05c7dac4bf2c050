/*
 * Hands out the one face detector the process shares and finds the folder its models are read
 * from. shared() prefers the detector given to setShared() and otherwise builds the bundled one
 * from bundledModelFolder(), both under one mutex. Callers hold a shared_ptr, so a detector
 * replaced during their work lives on until they let go of it.
 */
#include "platform/vision/FaceDetector.h"

#include "platform/log/ArchivosLog.h"
#include "platform/vision/ModelFaceDetector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <mutex>

namespace {

std::mutex detectorMutex;
std::shared_ptr<const FaceDetector> installedDetector;

// The detector on the bundled models, made on first use; when they are missing it finds
// nothing, and says so once in the log.
std::shared_ptr<const FaceDetector> bundledDetector()
{
    // Kept for the life of the process even when the models were missing: files added later are
    // not noticed.
    static const std::shared_ptr<const FaceDetector> detector = [] {
        auto made = std::make_shared<const ModelFaceDetector>(FaceDetector::bundledModelFolder());
        if (!made->available())
            ArchivosLog::error(QString::fromUtf8(kFacesUnavailableText) + QStringLiteral(" (")
                + made->error() + QLatin1Char(')'));
        return made;
    }();
    return detector;
}

bool holdsModels(const QString &folder)
{
    // One missing file rules the folder out, so a half-filled folder does not hide a complete one
    // further down the list.
    for (const QString &name : ModelFaceDetector::modelFiles()) {
        if (!QFileInfo(folder + QLatin1Char('/') + name).isFile())
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const FaceDetector> FaceDetector::shared()
{
    std::lock_guard lock(detectorMutex);
    // The first bundled use parses the models with the mutex held; other callers wait for it.
    return installedDetector ? installedDetector : bundledDetector();
}

void FaceDetector::setShared(std::shared_ptr<const FaceDetector> detector)
{
    std::lock_guard lock(detectorMutex);
    installedDetector = std::move(detector);
}

QString FaceDetector::bundledModelFolder()
{
    // applicationDirPath() needs the application object.
    if (!QCoreApplication::instance())
        return {};
    const QString programs = QCoreApplication::applicationDirPath();
    QStringList folders { programs + QStringLiteral("/models"),
        programs + QStringLiteral("/../share/kavlo/models") };
    // An installed Kavlo's data, for a program that was copied or linked elsewhere.
    folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("kavlo/models"), QStandardPaths::LocateDirectory);
#ifdef KAVLO_INSTALL_DATADIR
    folders.append(QStringLiteral(KAVLO_INSTALL_DATADIR "/kavlo/models"));
#endif
    for (const QString &folder : std::as_const(folders)) {
        if (holdsModels(folder))
            return QDir::cleanPath(folder);
    }
    return {};
}
