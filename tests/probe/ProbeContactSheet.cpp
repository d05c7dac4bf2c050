// Contact sheets: the stored options, the layout, a whole PDF run and one preview page.
//
//   contactoptions
//       Prints the options ContactOptions::load reads from the settings (their JSON form).
//   contactlayout --count N [--set FIELD=JSON ...]
//       The layout of the default options with those fields changed, for N items:
//       {"page":[w,h],"margin","headerH","footerH","cols","rows","cellW","imgH","captionH","gap",
//       "perPage","pages","px","pxHigh"}.
//   contactsheet DIR -o OUT.pdf [--set FIELD=JSON ...] [--select FILE,...] [--open] [--hold]
//       Opens the folder, selects the named files (only the selection is used when two or more
//       are), and makes the sheet as "Crear PDF…" does once the file is chosen: the stored
//       options with the folder's name as title and the fields given, stored, then written.
//       Prints {"ok","toast","items","pages","px","decoded","cached"}. The PDF is opened only
//       with --open (and "openWhenDone" on), in the desktop's application for PDF documents as
//       the window opens it; "opened" then tells how that went ("opened", "noApplication",
//       "failed"; "" when it was not tried) and "toast" is the toast left at the end. --hold
//       stops the run at its first cell, while the PDF is being drawn, printing
//       {"holding": OUT.pdf}: a test kills the probe there.
//   contactpreview DIR --page N -o OUT.png [--set FIELD=JSON ...]
//       Draws one page of the window's preview of the folder's photos: thumbnails through the
//       disk cache, then the page. Prints {"width","height","page","pages"}.
//
// A field set with --set is decoded as strictly as stored options: a wrong kind is an error.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactOptions.h"
#include "contactsheet/ContactPdf.h"
#include "contactsheet/ContactPreview.h"
#include "contactsheet/ContactSheetRun.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <memory>
#include <optional>

namespace {

// Applies every "--set FIELD=JSON" to the options; false (with a message) when one fails.
bool applySets(const QStringList &arguments, ContactOptions &options)
{
    QJsonObject object = options.toJson();
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--set"))
            continue;
        const QString assignment = arguments.at(i + 1);
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            fail(QStringLiteral("--set wants FIELD=JSON"));
            return false;
        }
        const QString field = assignment.left(equals);
        const QByteArray json = "[" + assignment.mid(equals + 1).toUtf8() + "]";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1
            || !object.contains(field)) {
            fail(QStringLiteral("bad --set %1").arg(assignment));
            return false;
        }
        object.insert(field, document.array().first());
    }
    const std::optional<ContactOptions> decoded = ContactOptions::fromJson(object);
    if (!decoded) {
        fail(QStringLiteral("a --set value is of the wrong kind"));
        return false;
    }
    options = *decoded;
    return true;
}

QJsonObject layoutJson(const ContactLayout &l)
{
    return QJsonObject { { QStringLiteral("page"), QJsonArray { l.page.width(), l.page.height() } },
        { QStringLiteral("margin"), l.margin }, { QStringLiteral("headerH"), l.headerH },
        { QStringLiteral("footerH"), l.footerH }, { QStringLiteral("cols"), l.cols },
        { QStringLiteral("rows"), l.rows }, { QStringLiteral("cellW"), l.cellW },
        { QStringLiteral("imgH"), l.imgH }, { QStringLiteral("captionH"), l.captionH },
        { QStringLiteral("gap"), l.gap }, { QStringLiteral("perPage"), l.perPage },
        { QStringLiteral("pages"), l.pages }, { QStringLiteral("px"), l.pixelSize(false) },
        { QStringLiteral("pxHigh"), l.pixelSize(true) } };
}

int contactOptionsCommand(const QStringList &)
{
    printJson(ContactOptions::load().toJson());
    return 0;
}

int contactLayoutCommand(const QStringList &arguments)
{
    bool ok = false;
    const int count = optionValue(arguments, QStringLiteral("--count")).toInt(&ok);
    if (!ok || count < 0)
        return fail(QStringLiteral("usage: contactlayout --count N [--set FIELD=JSON ...]"), 2);
    ContactOptions options;
    if (!applySets(arguments, options))
        return 2;
    printJson(layoutJson(ContactLayout::make(options, count)));
    return 0;
}

// The state with the folder open and the window's options: stored, titled by the folder.
bool openSheet(
    CoreState &state, const QString &folder, const QStringList &arguments, ContactOptions &options)
{
    if (!openAndWait(state, folder))
        return false;
    options = ContactOptions::load(state.preferences());
    options.title = state.folder() ? Workspace::displayName(*state.folder()) : QString();
    return applySets(arguments, options);
}

int contactSheetCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("-o"), QStringLiteral("--set"),
        QStringLiteral("--select") };
    const QStringList folders = positionalArguments(arguments, valued);
    const QString out = optionValue(arguments, QStringLiteral("-o"));
    if (folders.size() != 1 || out.isEmpty())
        return fail(QStringLiteral("usage: contactsheet DIR -o OUT.pdf [--set FIELD=JSON ...] "
                                   "[--select FILE,...] [--open]"),
            2);
    if (arguments.contains(QStringLiteral("--hold"))) {
        const QString target = absolutePath(out);
        ContactPdf::setCellHookForTesting([target](int) { holdForever(target); });
    }
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    ContactOptions options;
    if (!openSheet(state, absolutePath(folders.first()), arguments, options))
        return fail(QStringLiteral("cannot open the folder or read the options"));
    const QStringList names = optionValue(arguments, QStringLiteral("--select"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QSet<QUuid> selection;
    for (const auto &photo : state.visible()) {
        if (names.contains(QFileInfo(photo->url()).fileName())
            || names.contains(QFileInfo(photo->previewURL()).fileName()))
            selection.insert(photo->id());
    }
    state.setSelection(selection);
    const bool onlySelection = selection.size() >= 2;
    const ContactSheetRun::PhotoList photos = ContactSheetRun::photos(state, onlySelection);
    const QString path = absolutePath(out);
    const int px = ContactLayout::make(options, int(photos.size())).pixelSize(options.highQuality);

    ContactPdfResult written;
    QEventLoop loop;
    bool finished = false;
    const bool open = arguments.contains(QStringLiteral("--open"));
    // Set on the writer's thread, read once the run has ended.
    auto opened = std::make_shared<std::optional<Workspace::Open>>();
    const ContactSheetRun::Opener opener = [open, opened](const QString &pdf) {
        if (!open)
            return Workspace::Open::opened;
        *opened = Workspace::openFile(pdf);
        return **opened;
    };
    const QList<ContactItem> items = ContactItem::makeAll(photos, options);
    const bool started = ContactSheetRun::start(
        state, photos, options, path, opener, [&](const ContactPdfResult &result) {
            written = result;
            finished = true;
            loop.quit();
        });
    if (started && !finished)
        loop.exec();
    const QJsonObject toast = state.toast()
        ? QJsonObject { { QStringLiteral("message"), state.toast()->message },
              { QStringLiteral("reveal"), QJsonArray::fromStringList(state.toast()->reveal) } }
        : QJsonObject();
    const ContactLayout layout = ContactLayout::make(options, int(items.size()));
    QJsonObject printed { { QStringLiteral("ok"), started && written.ok },
        { QStringLiteral("toast"), toast }, { QStringLiteral("items"), int(items.size()) },
        { QStringLiteral("pages"), layout.pages }, { QStringLiteral("px"), px },
        { QStringLiteral("decoded"), written.decoded },
        { QStringLiteral("cached"), written.cached } };
    if (open) {
        QString outcome;
        if (*opened == Workspace::Open::opened)
            outcome = QStringLiteral("opened");
        else if (*opened == Workspace::Open::noApplication)
            outcome = QStringLiteral("noApplication");
        else if (*opened == Workspace::Open::failed)
            outcome = QStringLiteral("failed");
        printed.insert(QStringLiteral("opened"), outcome);
    }
    printJson(printed);
    state.preferences().flush();
    return 0;
}

int contactPreviewCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("-o"), QStringLiteral("--set"),
        QStringLiteral("--page") };
    const QStringList folders = positionalArguments(arguments, valued);
    const QString out = optionValue(arguments, QStringLiteral("-o"));
    bool ok = false;
    const int page
        = optionValue(arguments, QStringLiteral("--page"), QStringLiteral("1")).toInt(&ok);
    if (folders.size() != 1 || out.isEmpty() || !ok)
        return fail(QStringLiteral("usage: contactpreview DIR --page N -o OUT.png "
                                   "[--set FIELD=JSON ...]"),
            2);
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    ContactOptions options;
    if (!openSheet(state, absolutePath(folders.first()), arguments, options))
        return fail(QStringLiteral("cannot open the folder or read the options"));
    const QList<ContactItem> items = ContactItem::makeAll(state.visible(), options);
    const ContactLayout layout = ContactLayout::make(options, int(items.size()));
    const int index = ContactPreview::clampedPage(page - 1, layout.pages);
    QHash<QString, QImage> thumbs;
    const auto loaded
        = ContactPreview::loadThumbnails(ContactPreview::missing(items, options, index, {}));
    for (const ContactPreview::Thumb &thumb : loaded) {
        if (!thumb.image.isNull())
            thumbs.insert(thumb.key, thumb.image);
    }
    const QImage image = ContactPreview::renderPage(items, options, index, thumbs);
    if (image.isNull() || !image.save(absolutePath(out), "PNG"))
        return fail(QStringLiteral("cannot draw or save the page"));
    printJson(QJsonObject { { QStringLiteral("width"), image.width() },
        { QStringLiteral("height"), image.height() }, { QStringLiteral("page"), index + 1 },
        { QStringLiteral("pages"), layout.pages } });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("contactoptions"),
                            QStringLiteral("contactoptions"), &contactOptionsCommand)
    && registerProbeCommand(QStringLiteral("contactlayout"),
        QStringLiteral("contactlayout --count N [--set FIELD=JSON ...]"), &contactLayoutCommand)
    && registerProbeCommand(QStringLiteral("contactsheet"),
        QStringLiteral(
            "contactsheet DIR -o OUT.pdf [--set FIELD=JSON ...] [--select FILE,...] [--open] "
            "[--hold]"),
        &contactSheetCommand)
    && registerProbeCommand(QStringLiteral("contactpreview"),
        QStringLiteral("contactpreview DIR --page N -o OUT.png [--set FIELD=JSON ...]"),
        &contactPreviewCommand);

} // namespace
