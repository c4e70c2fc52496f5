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

#include "EndSignals.h"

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
        // A signal to end cancels the file, so that it can be removed.
        if (EndSignal()) {
            Errno = EINTR;
            break;
        }
        if (GoOn && !GoOn()) {
            Errno = ECANCELED;
            break;
        }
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
std::optional<std::string> WriteAll(int Fd, const TFileWriter& Write, const std::function<bool()>& GoOn) {
    TByteSink sink(Fd, GoOn);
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

// Whether a symbolic link may be followed: in a folder that is sticky and
// writable by everyone (/tmp) only one owned by the folder's owner or by
// the caller, as the kernel's protected_symlinks has it, so that another
// user's link there cannot aim the write at a file of the caller's.
bool MayFollow(const std::string& Link, const struct stat& LinkStat) {
    const std::size_t slash = Link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Link.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || LinkStat.st_uid == st.st_uid || LinkStat.st_uid == ::geteuid();
}

// The file a symbolic link names, followed link by link so that a link to a
// file not yet there names it too: the link stays a link. False with Errno
// where a link may not be followed.
bool ResolveTarget(std::string& Path, int& Errno) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (!MayFollow(Path, st)) {
            Errno = EACCES;
            return false;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Path.c_str(), link.data(), link.size());
        if (n <= 0) return true;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = Path.rfind('/');
        Path = link.front() == '/' || slash == std::string::npos ? link : Path.substr(0, slash + 1) + link;
    }
    return true;
}

}  // namespace

std::optional<std::string> WriteToDescriptor(int Fd, const TFileWriter& Write, const std::function<bool()>& GoOn) {
    return WriteAll(Fd, Write, GoOn);
}

std::optional<std::string> ReplaceRefusal(const std::string& Path) {
    // As the caller's effective ids, as the kernel would judge a write.
    if (::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return std::nullopt;
    return Reason(errno);
}

std::optional<std::string> WriteFileSafely(const std::string& Path, const TFileWriter& Write,
                                           const std::function<bool()>& GoOn) {
    if (Path.empty()) return Reason(ENOENT);
    std::string target = Path;
    if (int why = 0; !ResolveTarget(target, why)) return Reason(why);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return Reason(errno);
        std::optional<std::string> failed = WriteAll(fd, Write, GoOn);
        if (::close(fd) != 0 && !failed && errno != EINTR) failed = Reason(errno);
        return failed;
    }
    // The rename would replace a file the caller may not write, as cp and
    // the shell refuse to.
    if (exists && S_ISREG(st.st_mode))
        if (auto refused = ReplaceRefusal(target)) return refused;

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
    if (exists && S_ISREG(st.st_mode)) {
        // A replaced file keeps its owner and group where the caller may
        // give them (root, or a group of the caller's), then its
        // permissions (a change of owner clears the set-id bits).
        const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
        static_cast<void>(owned);  // otherwise the caller's, as a new file would be
        ::fchmod(fd, st.st_mode & 07777);
    }

    // No fsync: it costs a third of a whole run on ext4, and the failures it
    // would add are rare hardware errors. A full disk or a file size limit
    // fails write(), a network file system reports at close(); ext4 and
    // btrfs write a file out before a rename over another commits, so there
    // even a crash leaves the old picture or the new one.
    std::optional<std::string> failed = WriteAll(fd, Write, GoOn);
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = Reason(errno);
    if (!failed && EndSignal()) failed = Reason(EINTR);
    if (!failed && ::rename(temporary.c_str(), target.c_str()) != 0) failed = Reason(errno);
    if (failed) ::unlink(temporary.c_str());
    return failed;
}
