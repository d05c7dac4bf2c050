// Every subsystem folder without widgets builds into the core library; this unit keeps it
// valid while a folder is still empty.
namespace {
[[maybe_unused]] constexpr int kCoreLibrary = 0;
}
