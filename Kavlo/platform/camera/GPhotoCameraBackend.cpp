/*
 * Lists the cameras on USB, opens one of them at a time, waits for its events and downloads its
 * files, all through libgphoto2. The context, the loaded model list and the open camera live in
 * one private struct. While a call runs, the library's callbacks add error text to that struct and
 * ask it about cancelling; afterwards the returned code and the gathered text together become the
 * result. The text is cleared before each such run, so that an old message is not taken for a new
 * one. Events and downloads need a successful open first.
 */
#include "platform/camera/GPhotoCameraBackend.h"

#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <libintl.h>
#include <unistd.h>

#include <gphoto2/gphoto2-abilities-list.h>
#include <gphoto2/gphoto2-camera.h>
#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-file.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-result.h>

#if defined(KAVLO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(KAVLO_ADDRESS_SANITIZER)
// The library's port drivers keep small allocations they never free, and are unloaded before the
// leak check could name them; what this thread allocates while one is alive is not reported.
using LibraryAllocations = __lsan::ScopedDisabler;
#else
// Empty in ordinary builds, so that the guards below can be declared without an #if at each place.
struct LibraryAllocations
{
};
#endif

// What the library's context asks and tells while a call runs.
struct ContextReports
{
    // May be empty; askCancel() then lets the work go on.
    std::function<bool()> cancelled;
    // What the library reported during the current call.
    QString errorText;
};

void collectError(GPContext *, const char *text, void *data)
{
    auto *reports = static_cast<ContextReports *>(data);
    // One call can report several errors. They are joined with line breaks, so that
    // isAccessDenied() can search them all at once.
    if (!reports->errorText.isEmpty())
        reports->errorText += QLatin1Char('\n');
    reports->errorText += QString::fromUtf8(text);
}

GPContextFeedback askCancel(GPContext *, void *data)
{
    const auto *reports = static_cast<const ContextReports *>(data);
    return reports->cancelled && reports->cancelled() ? GP_CONTEXT_FEEDBACK_CANCEL
                                                      : GP_CONTEXT_FEEDBACK_OK;
}

// A PTP camera that refuses access answers "Access Denied"; the library reports it only as a
// generic error, with that text (translated when the library's messages are) on the context.
bool isAccessDenied(const QString &errorText)
{
    static const char english[] = "PTP Access Denied";
    // dgettext() gives back the English text when it has no translation, and the second search
    // then equals the first. The lookup is made once, so a later change of language is not
    // followed.
    static const QString translated = QString::fromUtf8(dgettext("libgphoto2-6", english));
    return errorText.contains(QLatin1String(english), Qt::CaseInsensitive)
        || errorText.contains(translated, Qt::CaseInsensitive);
}

} // namespace

struct GPhotoCameraBackend::Private
{
    GPContext *context = nullptr;
    // Null until the first successful loadAbilities(), then kept until the destructor.
    CameraAbilitiesList *abilities = nullptr;
    Camera *camera = nullptr;
    // The context holds a pointer to this member, so it has to stay at the same address for as
    // long as the context lives.
    ContextReports reports;

    // The outcome of a library call that returned `code`.
    CameraResult result(int code) const;
    bool loadAbilities();
};

CameraResult GPhotoCameraBackend::Private::result(int code) const
{
    return resultOf(code, reports.errorText);
}

// Loads the model list once and keeps it for later sessions; a failure leaves nothing behind, so
// the next open() tries again.
bool GPhotoCameraBackend::Private::loadAbilities()
{
    if (abilities)
        return true;
    [[maybe_unused]] const LibraryAllocations unreported;
    if (gp_abilities_list_new(&abilities) < GP_OK)
        return false;
    if (gp_abilities_list_load(abilities, context) < GP_OK) {
        // A list that failed to load must not stay in `abilities`: the check at the top would take
        // it for a loaded one.
        gp_abilities_list_free(abilities);
        abilities = nullptr;
        return false;
    }
    return true;
}

GPhotoCameraBackend::GPhotoCameraBackend(std::function<bool()> cancelled)
    : d(std::make_unique<Private>())
{
    d->reports.cancelled = std::move(cancelled);
    d->context = gp_context_new();
    gp_context_set_error_func(d->context, collectError, &d->reports);
    gp_context_set_cancel_func(d->context, askCancel, &d->reports);
}

GPhotoCameraBackend::~GPhotoCameraBackend()
{
    // The camera is closed with the context, so the context has to be released last.
    close();
    if (d->abilities)
        gp_abilities_list_free(d->abilities);
    gp_context_unref(d->context);
}

QList<CameraDevice> GPhotoCameraBackend::autodetect()
{
    QList<CameraDevice> devices;
    CameraList *list = nullptr;
    if (gp_list_new(&list) < GP_OK)
        return devices;
    d->reports.errorText.clear();
    [[maybe_unused]] const LibraryAllocations unreported;
    const int count = gp_camera_autodetect(list, d->context);
    // An error is a negative count: the loop does not run and the empty list is returned.
    for (int i = 0; i < count; ++i) {
        const char *name = nullptr;
        const char *port = nullptr;
        if (gp_list_get_name(list, i, &name) < GP_OK || gp_list_get_value(list, i, &port) < GP_OK
            || !port)
            continue;
        // The name and port strings belong to `list`, so they are copied before it is freed.
        const QString portText = QString::fromUtf8(port);
        if (portText.startsWith(QLatin1String("usb:")))
            devices.append({ QString::fromUtf8(name ? name : ""), portText });
    }
    gp_list_free(list);
    return devices;
}

// `code` carries the first failure through the whole chain: each later step runs only while it is
// still good, so the cleanup and the result are handled in one place at the end.
CameraResult GPhotoCameraBackend::open(const CameraDevice &device)
{
    close();
    d->reports.errorText.clear();
    [[maybe_unused]] const LibraryAllocations unreported;
    if (!d->loadAbilities())
        return d->result(GP_ERROR_LIBRARY);
    // The ports are listed anew each time: a camera plugged in again has a new address.
    GPPortInfoList *ports = nullptr;
    int code = gp_port_info_list_new(&ports);
    if (code < GP_OK)
        return d->result(code);
    code = gp_port_info_list_load(ports);
    // One number holds either an index or an error. Errors are negative and GP_OK is 0, so index 0
    // is a valid port while a failed lookup is passed on as the code.
    const int portIndex = code < GP_OK
        ? code
        : gp_port_info_list_lookup_path(ports, device.port.toUtf8().constData());
    GPPortInfo portInfo = nullptr;
    code = portIndex < GP_OK ? portIndex : gp_port_info_list_get_info(ports, portIndex, &portInfo);

    Camera *camera = nullptr;
    if (code >= GP_OK)
        code = gp_camera_new(&camera);
    if (code >= GP_OK) {
        const int model
            = gp_abilities_list_lookup_model(d->abilities, device.name.toUtf8().constData());
        CameraAbilities abilities;
        // A model that the list does not know is no failure here: `code` stays good and the
        // opening goes on without abilities being set.
        if (model >= GP_OK
            && gp_abilities_list_get_abilities(d->abilities, model, &abilities) >= GP_OK)
            code = gp_camera_set_abilities(camera, abilities);
    }
    if (code >= GP_OK)
        code = gp_camera_set_port_info(camera, portInfo);
    if (code >= GP_OK)
        code = gp_camera_init(camera, d->context);
    // `portInfo` was taken from this list, so the list is freed only after its last use.
    gp_port_info_list_free(ports);
    if (code < GP_OK) {
        // Still null when a step before gp_camera_new() failed.
        if (camera)
            gp_camera_free(camera);
        return d->result(code);
    }
    // Set only after a successful init, so a camera that is not null is one that close() has to
    // exit and free.
    d->camera = camera;
    return {};
}

CameraEvent GPhotoCameraBackend::waitForEvent(int timeoutMs)
{
    CameraEvent event;
    if (!d->camera) {
        event.kind = CameraEvent::Kind::failed;
        event.result = d->result(GP_ERROR_BAD_PARAMETERS);
        return event;
    }
    d->reports.errorText.clear();
    CameraEventType type = GP_EVENT_UNKNOWN;
    // Stays null when the library hands nothing over, and freeing null does nothing.
    void *data = nullptr;
    const int code = gp_camera_wait_for_event(d->camera, timeoutMs, &type, &data, d->context);
    if (code < GP_OK) {
        event.kind = CameraEvent::Kind::failed;
        event.result = d->result(code);
    } else if (type == GP_EVENT_TIMEOUT) {
        event.kind = CameraEvent::Kind::timeout;
    } else if (type == GP_EVENT_FILE_ADDED && data) {
        const auto *path = static_cast<const CameraFilePath *>(data);
        event.kind = CameraEvent::Kind::fileAdded;
        // The folder and name are arrays of fixed size; the bounded length keeps the view inside
        // them even if no zero ends the text.
        event.folder = FileNames::decode(
            QByteArrayView(path->folder, qstrnlen(path->folder, sizeof path->folder)));
        event.name = FileNames::decode(
            QByteArrayView(path->name, qstrnlen(path->name, sizeof path->name)));
    } else {
        // Also reached by a file-added event without data, as there is no path to pass on.
        event.kind = CameraEvent::Kind::other;
    }
    // Every kind of event hands over its data (a path or a text) to be freed by the caller.
    std::free(data);
    return event;
}

// Downloads into a file that must already exist, as the open does not create it. Its old content
// is gone once it is opened, and a download that fails or is cancelled does not remove it.
CameraResult GPhotoCameraBackend::getFile(
    const QString &folder, const QString &name, const QString &path)
{
    if (!d->camera)
        return d->result(GP_ERROR_BAD_PARAMETERS);
    // O_NOFOLLOW makes the open fail when the last part of `path` is a symbolic link, so the
    // download is not written to the link's target.
    const int fd
        = ::open(FileNames::encode(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return { CameraResult::Kind::failed, systemErrorText(errno) };
    CameraFile *file = nullptr;
    // The file takes the descriptor over and closes it when freed.
    int code = gp_file_new_from_fd(&file, fd);
    if (code < GP_OK) {
        ::close(fd);
        return d->result(code);
    }
    d->reports.errorText.clear();
    code = gp_camera_file_get(d->camera, FileNames::encode(folder).constData(),
        FileNames::encode(name).constData(), GP_FILE_TYPE_NORMAL, file, d->context);
    gp_file_free(file);
    return d->result(code);
}

CameraResult GPhotoCameraBackend::resultOf(int code, const QString &messages)
{
    if (code >= GP_OK)
        return {};
    // The code alone settles a busy camera; a denial is seen only in the text. GP_ERROR with "PTP
    // Access Denied" is restricted, while GP_ERROR with other text is failed.
    const bool restricted = code == GP_ERROR_CAMERA_BUSY || isAccessDenied(messages);
    return { restricted ? CameraResult::Kind::restricted : CameraResult::Kind::failed,
        QString::fromUtf8(gp_result_as_string(code)) };
}

// Does nothing without an open camera, so open() and the destructor can call it at any time.
void GPhotoCameraBackend::close()
{
    if (!d->camera)
        return;
    gp_camera_exit(d->camera, d->context);
    gp_camera_free(d->camera);
    d->camera = nullptr;
}
