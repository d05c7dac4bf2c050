// kavlo-probe info and facettab: what the info panel's two tabs show for real files.
//
//   info FILE... [--preview]        the information tab for those photos (selected in the grid,
//                                   or the first one alone in the large view)
//   facettab DIR [--choose FACET=LABEL]...
//                                   the filter tab of the folder after ticking those values

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "search/AllDataList.h"
#include "search/FacetTabModel.h"
#include "search/InfoLines.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// The complete list of data of a single photo. With no photo or several it is null, which differs
// from the empty array of a photo whose file yields no rows.
QJsonValue infoAll(const InfoLines::PhotoList &targets)
{
    if (targets.size() != 1)
        return QJsonValue::Null;
    QJsonArray rows;
    // Each row becomes a pair in an array, not a key of an object, because an object would lose
    // the order of the rows and merge those with the same name.
    for (const AllDataList::Row &row : AllDataList::readFile(targets.first()->previewURL()))
        rows.append(QJsonArray { row.first, row.second });
    return rows;
}

int infoCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, {});
    if (files.isEmpty())
        return fail(QStringLiteral("usage: info FILE... [--preview]"), 2);
    // The paths are made absolute because they are compared as text with the absolute paths of the
    // photos' files below.
    QStringList paths;
    for (const QString &file : files)
        paths.append(absolutePath(file));
    // Only the folder of the first file is opened. A file from another folder finds no photo there
    // and makes the command fail further down.
    const QString folder = QFileInfo(paths.first()).path();
    AppState state;
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the folder did not load"));

    // The photo of the first file becomes the current one.
    QSet<QUuid> chosen;
    // Stays -1 until the photo that holds the first path is found.
    int first = -1;
    for (qsizetype i = 0; i < state.visible().size(); ++i) {
        const std::shared_ptr<Photo> &photo = state.visible().at(i);
        // A photo can have more than one file, so each of them is compared; naming any one is
        // enough to pick the photo.
        for (const QString &file : photo->files()) {
            const qsizetype at = paths.indexOf(QFileInfo(file).absoluteFilePath());
            if (at < 0)
                continue;
            // The ids form a set, so a photo matched through two of its files is entered once.
            chosen.insert(photo->id());
            // Position 0 is the first file on the command line, whatever its place in the folder.
            // Its photo becomes the current one.
            if (at == 0)
                first = int(i);
        }
    }
    // Each path must bring its own photo. A mistyped path adds no id, and two files of one photo
    // add a single id for two paths; either way the numbers differ and the command is refused.
    // Provided that a file belongs to one photo only, equal numbers also mean that the first path
    // was found and first is a valid index.
    if (chosen.size() != paths.size())
        return fail(QStringLiteral("not every file is a photo of its folder"), 2);
    state.setCurrentIndex(first);
    state.setSelection(chosen);
    if (hasFlag(arguments, QStringLiteral("--preview")))
        state.setMode(ViewMode::preview);

    // Read only now, because the current photo, the selection and the mode decide which photos the
    // tab describes. Everything printed below uses this one list.
    const InfoLines::PhotoList targets = state.infoTargets();
    QJsonArray sections;
    for (const InfoSection &section : InfoSection::all()) {
        const QList<InfoRow> rows = InfoLines::rows(section, targets);
        // A section without rows is left out entirely, so the output has no entries with an empty
        // list.
        if (rows.isEmpty())
            continue;
        QJsonArray lines;
        for (const InfoRow &row : rows) {
            // Only the titles of the menu are listed; none of its actions is run.
            QJsonArray menu;
            for (const InfoMenuItem &item : InfoLines::menu(row, targets))
                menu.append(item.title);
            lines.append(QJsonObject {
                { QStringLiteral("title"), row.field->title },
                { QStringLiteral("text"), row.text },
                { QStringLiteral("uniform"), row.uniform },
                { QStringLiteral("menu"), menu },
            });
        }
        sections.append(QJsonObject {
            { QStringLiteral("id"), section.id }, { QStringLiteral("rows"), lines } });
    }
    // The link is given for a single photo only, and stays null if that photo yields none. The URL
    // is printed percent-encoded, so it can be used as it stands.
    QJsonValue map = QJsonValue::Null;
    if (targets.size() == 1) {
        if (const std::optional<QUrl> url = InfoLines::mapLink(*targets.first()))
            map = url->toString(QUrl::FullyEncoded);
    }
    printJson(QJsonObject {
        { QStringLiteral("header"), QJsonArray::fromStringList(InfoLines::header(targets)) },
        { QStringLiteral("reading"), InfoLines::isReading(targets) },
        { QStringLiteral("sections"), sections },
        { QStringLiteral("map"), map },
        { QStringLiteral("all"), infoAll(targets) },
    });
    return 0;
}

int facetTabCommand(const QStringList &arguments)
{
    // --choose takes a value, which must not count as a second DIR. This holds for each of its
    // repetitions.
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--choose") });
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: facettab DIR [--choose FACET=LABEL]..."), 2);
    AppState state;
    if (!openAndWait(state, absolutePath(positional.first())))
        return fail(QStringLiteral("the folder did not load"));
    // Walks through the arguments by hand because --choose may be given several times. The bound i
    // + 1 keeps the access to the value inside the list, so a --choose in last place is passed
    // over.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--choose"))
            continue;
        const QString choice = arguments.at(i + 1);
        // The first equals sign separates the parts, so a label may contain more of them: "F=a=b"
        // gives the facet text "F" and the label "a=b".
        const qsizetype equals = choice.indexOf(QLatin1Char('='));
        // The position must be above 0: -1 means there is no equals sign, and 0 means that nothing
        // stands before it. Both are refused like an unknown facet.
        const std::optional<Facet> facet
            = equals > 0 ? Facets::fromRaw(choice.left(equals)) : std::nullopt;
        if (!facet)
            return fail(QStringLiteral("not FACET=LABEL: %1").arg(choice), 2);
        state.toggleFacetValue(*facet, choice.mid(equals + 1));
    }

    QJsonArray groups;
    // Computed once, after all choices have been applied, so the counts belong to the final
    // filter.
    for (const FacetTabGroup &group : FacetTabModel::compute(state)) {
        QJsonArray facets;
        for (const FacetItem &item : group.items) {
            // For a facet without ticked values this is an empty set, so every row is off and the
            // badge is 0.
            const QSet<QString> chosen = state.filter().meta.value(item.facet);
            const int total = int(item.counts.size());
            QJsonArray rows;
            // Lists only as many rows as the rules give for this total. moreTitle() below gets the
            // same arguments, so its text fits the shortened list.
            for (int i = 0; i < FacetRules::listedCount(total, false); ++i) {
                const FacetCount &count = item.counts.at(i);
                rows.append(QJsonObject { { QStringLiteral("label"), count.value.label },
                    { QStringLiteral("count"), count.count },
                    { QStringLiteral("on"), chosen.contains(count.value.label) } });
            }
            const std::optional<QString> more = FacetRules::moreTitle(total, false);
            // The badge counts all ticked labels of the facet, including those whose row is not
            // among the listed ones. The facet's open state is asked for with no explicit choice,
            // only with whether anything is ticked.
            facets.append(QJsonObject {
                { QStringLiteral("facet"), Facets::rawValue(item.facet) },
                { QStringLiteral("title"), Facets::title(item.facet) },
                { QStringLiteral("open"),
                    FacetRules::isOpen(item.facet, std::nullopt, !chosen.isEmpty()) },
                { QStringLiteral("badge"), int(chosen.size()) },
                { QStringLiteral("rows"), rows },
                { QStringLiteral("more"), more ? QJsonValue(*more) : QJsonValue::Null },
            });
        }
        groups.append(QJsonObject {
            { QStringLiteral("id"), group.group.id }, { QStringLiteral("facets"), facets } });
    }
    // The count line, the clear flag and the select title are taken from the same state as the
    // groups, after the choices.
    printJson(QJsonObject {
        { QStringLiteral("count"), FacetRules::countLine(state) },
        { QStringLiteral("clear"), state.filter().metaValueCount() > 0 },
        { QStringLiteral("select"), FacetRules::selectTitle(state) },
        { QStringLiteral("groups"), groups },
    });
    return 0;
}

// Registers both commands when the constant is initialised; facettab is registered only if info
// was accepted.
const bool registered = registerProbeCommand(QStringLiteral("info"),
                            QStringLiteral("info FILE... [--preview]"), &infoCommand)
    && registerProbeCommand(QStringLiteral("facettab"),
        QStringLiteral("facettab DIR [--choose FACET=LABEL]..."), &facetTabCommand);

} // namespace
