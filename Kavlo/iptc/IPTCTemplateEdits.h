#pragma once

#include "iptc/IPTCTemplate.h"
#include "marks/IPTCKey.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class IPTCLibrary;

// What the templates tab does to the library, shared by the tab, the probe and the tests. Every
// operation addresses a template by its id, so that an edit that arrives after the list changed
// never lands in another template: an id that no template has reads empty and changes nothing.
// Each change goes through the library's mutators and so is saved at once.
namespace IPTCTemplateEdits {

// Appends "Plantilla nueva" (no values, list mode add) and returns its id.
QUuid addTemplate(IPTCLibrary &library);
// Appends a copy of the template (name + " (copia)", same values and list mode, never the card
// import's template) and returns the copy's id; nothing for an unknown id.
std::optional<QUuid> duplicateTemplate(IPTCLibrary &library, const std::optional<QUuid> &id);
// Removes the template, first clearing the card import's template when it is this one, and
// returns the id to select next: the first template left, or none. Nothing for no id; an
// unknown id removes nothing and still answers the first template.
std::optional<QUuid> deleteTemplate(IPTCLibrary &library, const std::optional<QUuid> &id);
// The selection to show: the one given when set, else the first template, else none.
std::optional<QUuid> selectFirstIfNone(
    const IPTCLibrary &library, const std::optional<QUuid> &selected);
// Marks the template as the one the card import applies (`on`), or leaves no such template.
// An unknown id changes nothing.
void setIngest(IPTCLibrary &library, const QUuid &id, bool on);

// The template's fields as stored; empty for an unknown id.
QString name(const IPTCLibrary &library, const QUuid &id);
QString text(const IPTCLibrary &library, const QUuid &id, IPTCKey key);
QStringList list(const IPTCLibrary &library, const QUuid &id, IPTCKey key);
IPTCListMode listMode(const IPTCLibrary &library, const QUuid &id);

// Writes one field of the template, untrimmed for the name, through IPTCData::setText and
// setList for the values; an unknown id writes and saves nothing.
void setName(IPTCLibrary &library, const QUuid &id, const QString &name);
void setText(IPTCLibrary &library, const QUuid &id, IPTCKey key, const QString &text);
void setList(IPTCLibrary &library, const QUuid &id, IPTCKey key, const QStringList &items);
void setListMode(IPTCLibrary &library, const QUuid &id, IPTCListMode mode);

} // namespace IPTCTemplateEdits
