#pragma once

#include "naming/NamePattern.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

// The edits the name-pattern editor makes, as pure functions on a pattern. Blocks are named by
// their id, never by a position remembered from an earlier state: an id no block has (a stale
// chip, a drop of a block removed meanwhile) changes nothing.
namespace NamePatternEdit {

// Appends a new block of `kind` (the kind's default format, no text) and returns its id.
QUuid add(NamePattern &pattern, NameToken::Kind kind);
// Removes every block with `id`; the others keep their order.
void remove(NamePattern &pattern, const QUuid &id);
// Swaps the block with the one `offset` places away; nothing when that place is outside the
// blocks or no block has `id`.
void move(NamePattern &pattern, const QUuid &id, qint64 offset);

// The block id a drop carries: its first text, a 36-character UUID in either letter case.
// Nothing when there is no text or the first one is no id.
std::optional<QUuid> droppedId(const QStringList &texts);
// A drop on the block `target`: the dragged block takes the target's place (removed, then
// inserted at the target's former index). Returns whether the drop is accepted, that is whether
// it carries an id; a drop on itself or of an id no block has is accepted and changes nothing.
bool dropOnBlock(NamePattern &pattern, const QStringList &texts, const QUuid &target);
// A drop outside every block: the dragged block moves after the last one. Accepted as above.
bool dropAtEnd(NamePattern &pattern, const QStringList &texts);

// Removes every block; the separator stays.
void clear(NamePattern &pattern);
// Blocks and separator become the template's.
void applyPreset(NamePattern &pattern, const NamePatternPreset &preset);
// The templates all of whose block kinds are among `kinds`, in their order; built anew.
QList<NamePatternPreset> presetsFor(const QList<NameToken::Kind> &kinds);

// The block with `id`; a new empty text block (not added to the pattern) when none has it.
NameToken token(const NamePattern &pattern, const QUuid &id);
// Replaces the block with the id of `token`; nothing when none has it.
void setToken(NamePattern &pattern, const NameToken &token);

// A kind the palette no longer offers: any kind but text, once a block of it is present.
bool isPresent(const NamePattern &pattern, NameToken::Kind kind);
// Whether the editor warns that names may repeat: blocks, but no counter or original one.
bool showsWarning(const NamePattern &pattern);
// Whether the counter's start and digits are offered: a counter block is present.
bool showsCounterControls(const NamePattern &pattern);
// What stands between two chips: the separator as written, "␣" for a single blank; empty for
// the empty separator (no glyph is shown then).
QString separatorGlyph(const QString &separator);

// The bounds of the digits stepper.
constexpr qint64 kMinDigits = 1;
constexpr qint64 kMaxDigits = 6;

} // namespace NamePatternEdit
