#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void TByteSink::Write(const void* Data, std::size_t Size) {
    if (Errno != 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    if (Buffer.size() + Size > Capacity) {
        Flush();
        if (Size >= Capacity) return WriteOut(bytes, Size);
    }
    Buffer.insert(Buffer.end(), bytes, bytes + Size);
}

bool TByteSink::Flush() {
    WriteOut(Buffer.data(), Buffer.size());
    Buffer.clear();
    return Errno == 0;
}

void TByteSink::WriteOut(const std::uint8_t* Data, std::size_t Size) {
    while (Errno == 0 && Size > 0) {
        const ssize_t n = ::write(Fd, Data, Size);
        if (n < 0) {
            if (errno != EINTR) Errno = errno;
            continue;
        }
        if (n == 0) Errno = EIO;  // no progress and no reason: never loop on it
        Data += n;
        Size -= static_cast<std::size_t>(n);
    }
}

namespace {

std::string Reason(int Errno) { return std::strerror(Errno); }

// Runs the writer and flushes the sink: the first failure's text, if any.
std::optional<std::string> WriteAll(int Fd, const TFileWriter& Write) {
    TByteSink sink(Fd);
    std::optional<std::string> failed = Write(sink);
    // A sink failure explains a writer's failure better than the writer can.
    if (!sink.Flush()) return Reason(sink.Error());
    return failed;
}

// A name no other file in the folder has: "." NAME "." RANDOM ".tmp".
std::string TemporaryName(const std::string& Folder, const std::string& Name, unsigned Attempt) {
    static unsigned counter = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix = static_cast<unsigned long long>(now) * 0x9E3779B97F4A7C15ull ^
                                   (static_cast<unsigned long long>(::getpid()) << 20) ^ (++counter + Attempt);
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", mix);
    // Kept well below NAME_MAX whatever the target's name.
    return Folder + "." + Name.substr(0, 200) + "." + std::string(suffix + 8, 8) + ".tmp";
}

// The file a symbolic link names, followed link by link so that a link to a
// file not yet there names it too: the link stays a link.
std::string ResolvedTarget(std::string Path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Path.c_str(), link.data(), link.size());
        if (n <= 0) break;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = Path.rfind('/');
        Path = link.front() == '/' || slash == std::string::npos ? link : Path.substr(0, slash + 1) + link;
    }
    return Path;
}

}  // namespace

std::optional<std::string> WriteToDescriptor(int Fd, const TFileWriter& Write) { return WriteAll(Fd, Write); }

std::optional<std::string> WriteFileSafely(const std::string& Path, const TFileWriter& Write) {
    if (Path.empty()) return Reason(ENOENT);
    struct stat st;
    const bool exists = ::stat(Path.c_str(), &st) == 0;
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return Reason(errno);
        std::optional<std::string> failed = WriteAll(fd, Write);
        if (::close(fd) != 0 && !failed && errno != EINTR) failed = Reason(errno);
        return failed;
    }

    const std::string target = ResolvedTarget(Path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(folder, name, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Reason(errno);
    }
    if (fd < 0) return Reason(EEXIST);
    // A replaced file keeps its permissions.
    if (exists && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);

    // No fsync: it costs a third of a whole run on ext4, and the failures it
    // would add are rare hardware errors. A full disk or a file size limit
    // fails write(), a network file system reports at close(); ext4 and
    // btrfs write a file out before a rename over another commits, so there
    // even a crash leaves the old picture or the new one.
    std::optional<std::string> failed = WriteAll(fd, Write);
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = Reason(errno);
    if (!failed && ::rename(temporary.c_str(), target.c_str()) != 0) failed = Reason(errno);
    if (failed) ::unlink(temporary.c_str());
    return failed;
}
