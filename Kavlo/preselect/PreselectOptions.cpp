/*
 * Builds the record for one preselection run from the stored "pre.*" settings, with a default
 * wherever the reader gives no value.
 */
#include "preselect/PreselectOptions.h"

#include "platform/prefs/Preferences.h"

PreselectOptions PreselectOptions::fromSettings(const Preferences &store)
{
    const auto integer = [&store](const char *key, qint64 fallback) {
        return store.integer(QLatin1String(key)).value_or(fallback);
    };
    const auto boolean = [&store](const char *key, bool fallback) {
        return store.boolValue(QLatin1String(key)).value_or(fallback);
    };
    PreselectOptions options;
    options.sensitivity = integer("pre.sensitivity", 1);
    const qint64 perGroup = integer("pre.perGroup", 1);
    // Only the lower bound is enforced: 0 or -4 becomes 1, while 5 stays 5.
    options.perGroup = perGroup >= 2 ? perGroup : 1;
    options.dropBlurry = boolean("pre.dropBlurry", true);
    options.dropEyes = boolean("pre.dropEyes", true);
    options.alwaysOne = boolean("pre.alwaysOne", true);
    options.chosenColor = integer("pre.chosenColor", 3);
    options.restColor = integer("pre.restColor", 0);
    options.rejectColor = integer("pre.rejectColor", 0);
    options.keepExisting = boolean("pre.keepExisting", true);
    options.showChosen = boolean("pre.showChosen", true);
    // onlySelection is not read from the store and leaves here as false, so a caller that wants
    // the selected photos must set it afterwards.
    return options;
}
