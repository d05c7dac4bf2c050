/*
 * Reads the stored link setting once, when the group is constructed.
 */
#include "zoom/ZoomSyncGroup.h"

#include "platform/prefs/Preferences.h"

ZoomSyncGroup::ZoomSyncGroup(const Preferences &preferences)
    : m_linked(preferences.boolValue(QStringLiteral("compareLinked")).value_or(true))
{
}
