/*
 * Asks the kernel which pages of a file are in memory, and reads a file through once to bring it
 * there. Both work on the page cache alone and keep no state between calls.
 */
#include "platform/disk/ReadGate.h"

#include "platform/files/FileNames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

bool ReadGate::needsRead(const QString &path)
{
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const size_t length = size_t(info.st_size);
    void *map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    // When residency cannot be learned, here or from mincore() below, the answer is that a read is
    // needed.
    if (map == MAP_FAILED)
        return true;
    const long page = ::sysconf(_SC_PAGESIZE);
    // One byte per page, rounded up: 4097 bytes on 4096-byte pages need two.
    std::vector<unsigned char> resident((length + size_t(page) - 1) / size_t(page));
    bool missing = true;
    if (::mincore(map, length, resident.data()) == 0)
        missing = std::any_of(
            resident.begin(), resident.end(), [](unsigned char c) { return (c & 1) == 0; });
    ::munmap(map, length);
    return missing;
}

bool ReadGate::warm(const QString &path)
{
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(size_t(1) << 20);
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) { }
    ::close(fd);
    // 0 is the end of the file; a read error leaves -1.
    return got == 0;
}
