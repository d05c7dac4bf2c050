/*
 * Changes the library's templates in two ways: by handing setTemplates a rebuilt list, or by
 * passing updateTemplate a function that alters one record. The read functions look the template
 * up by id on each call and fall back to a default, so no index or pointer into the list outlives
 * a call. The ingest template is held by the library as a separate id, which is why deletion has
 * to deal with it as well as with the list.
 */
#include "iptc/IPTCTemplateEdits.h"

#include "iptc/IPTCLibrary.h"

#include <algorithm>

namespace IPTCTemplateEdits {

namespace {

std::optional<QUuid> firstTemplate(const IPTCLibrary &library)
{
    if (library.templates().isEmpty())
        return std::nullopt;
    return library.templates().first().id;
}

} // namespace

QUuid addTemplate(IPTCLibrary &library)
{
    const IPTCTemplate made { QUuid::createUuid(), QStringLiteral("Plantilla nueva"), {},
        IPTCListMode::add };
    library.setTemplates(library.templates() + QList<IPTCTemplate> { made });
    return made.id;
}

std::optional<QUuid> duplicateTemplate(IPTCLibrary &library, const std::optional<QUuid> &id)
{
    std::optional<IPTCTemplate> copy = library.templateWithID(id);
    if (!copy)
        return std::nullopt;
    // The copy needs its own id before it joins the list; with the original's, lookups by id could
    // not tell the two apart.
    copy->id = QUuid::createUuid();
    copy->name += QStringLiteral(" (copia)");
    library.setTemplates(library.templates() + QList<IPTCTemplate> { *copy });
    return copy->id;
}

std::optional<QUuid> deleteTemplate(IPTCLibrary &library, const std::optional<QUuid> &id)
{
    // The search below dereferences the id, so an empty one has to leave here.
    if (!id)
        return std::nullopt;
    if (library.ingestTemplate() == id)
        library.setIngestTemplate(std::nullopt);
    // The erase works on this local list; the library gets the shorter one through setTemplates,
    // and only when something was removed.
    QList<IPTCTemplate> templates = library.templates();
    const auto found = std::find_if(templates.cbegin(), templates.cend(),
        [&id](const IPTCTemplate &candidate) { return candidate.id == *id; });
    if (found != templates.cend()) {
        templates.erase(found);
        library.setTemplates(templates);
    }
    return firstTemplate(library);
}

std::optional<QUuid> selectFirstIfNone(
    const IPTCLibrary &library, const std::optional<QUuid> &selected)
{
    // A selection that is set comes back as it is, without a check that the library still holds
    // that template.
    return selected ? selected : firstTemplate(library);
}

void setIngest(IPTCLibrary &library, const QUuid &id, bool on)
{
    if (!library.templateWithID(id))
        return;
    // Switching off clears the choice only when it is this template: with B chosen, switching A
    // off leaves B chosen.
    if (on)
        library.setIngestTemplate(id);
    else if (library.ingestTemplate() == id)
        library.setIngestTemplate(std::nullopt);
}

QString name(const IPTCLibrary &library, const QUuid &id)
{
    const std::optional<IPTCTemplate> found = library.templateWithID(id);
    return found ? found->name : QString();
}

QString text(const IPTCLibrary &library, const QUuid &id, IPTCKey key)
{
    const std::optional<IPTCTemplate> found = library.templateWithID(id);
    return found ? found->data.textValue(key) : QString();
}

QStringList list(const IPTCLibrary &library, const QUuid &id, IPTCKey key)
{
    const std::optional<IPTCTemplate> found = library.templateWithID(id);
    return found ? found->data.listValue(key) : QStringList();
}

IPTCListMode listMode(const IPTCLibrary &library, const QUuid &id)
{
    const std::optional<IPTCTemplate> found = library.templateWithID(id);
    // The fallback is the mode that addTemplate gives a new template.
    return found ? found->listMode : IPTCListMode::add;
}

void setName(IPTCLibrary &library, const QUuid &id, const QString &name)
{
    // The name is captured by reference, so this function is valid only while the call lasts.
    library.updateTemplate(id, [&name](IPTCTemplate &record) { record.name = name; });
}

void setText(IPTCLibrary &library, const QUuid &id, IPTCKey key, const QString &text)
{
    library.updateTemplate(
        id, [key, &text](IPTCTemplate &record) { record.data.setText(key, text); });
}

void setList(IPTCLibrary &library, const QUuid &id, IPTCKey key, const QStringList &items)
{
    library.updateTemplate(
        id, [key, &items](IPTCTemplate &record) { record.data.setList(key, items); });
}

void setListMode(IPTCLibrary &library, const QUuid &id, IPTCListMode mode)
{
    library.updateTemplate(id, [mode](IPTCTemplate &record) { record.listMode = mode; });
}

} // namespace IPTCTemplateEdits
