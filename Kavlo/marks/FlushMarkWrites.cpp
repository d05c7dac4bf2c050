/*
 * Waits for three stages of mark writing, each finished before the next.
 */
#include "marks/FlushMarkWrites.h"

#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "platform/queue/SerialQueue.h"

void flushMarkWrites()
{
    XMPStore::shared().queue().sync();
    MarksStore::shared().flush();
    MarksStore::xattrQueue().sync();
}
