#pragma once

// Returns when every mark write queued so far is on disk: the sidecar writes are drained, the
// marks store is flushed, then the attribute writes are drained, in that order. Blocks the
// calling thread; called before a folder changes, before files are moved or rewritten, and at
// quit.
void flushMarkWrites();
