#include "iptc/WriteIPTC.h"

void writeIPTC(AppState &, const QList<std::shared_ptr<Photo>> &, const QString &,
    const std::function<IPTCData(const IPTCData &)> &, const std::function<void()> &)
{ }

IPTCData pastingIPTC(const IPTCData &data, const QList<IPTCKey> &keys, const IPTCData &copied)
{
    IPTCData pasted = data;
    for (const IPTCKey key : keys) {
        if (IPTCKeys::isList(key))
            pasted.setList(key, copied.listValue(key));
        else
            pasted.setText(key, copied.textValue(key));
    }
    return pasted;
}
