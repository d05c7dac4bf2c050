#pragma once

#include <QObject>

// The setter of an observable property: stores `value` in `member` and, when it differs from
// what was there, emits `changed` of `owner`.
template<typename Owner, typename T>
void assignNotifying(Owner &owner, T &member, const T &value, void (Owner::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(owner.*changed)();
}
