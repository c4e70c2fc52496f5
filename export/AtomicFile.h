// Writing a file so that it is either whole or not written at all: the bytes
// go to a temporary file in the target's folder, which replaces the target
// only once every byte is written and the file is closed without error.
// A failed write leaves an existing target as it was. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Buffered writing to a file descriptor. The first failure is kept and
// what is written after it is dropped, so a writer need not check each call.
// A signal to end (EndSignals.h) fails it as interrupted; GoOn, where
// given, is asked before each block goes out, and false fails it as
// cancelled (ECANCELED).
class TByteSink {
public:
    explicit TByteSink(int Fd, std::function<bool()> GoOn = {}) : Fd(Fd), GoOn(std::move(GoOn)) {
        Buffer.reserve(Capacity);
    }
    TByteSink(const TByteSink&) = delete;
    TByteSink& operator=(const TByteSink&) = delete;

    void Write(const void* Data, std::size_t Size);
    void Write(std::string_view Text) { Write(Text.data(), Text.size()); }
    // Writes out what is buffered; false once anything failed.
    bool Flush();
    // The errno of the first failure, 0 while nothing failed.
    int Error() const { return Errno; }

private:
    void WriteOut(const std::uint8_t* Data, std::size_t Size);

    static constexpr std::size_t Capacity = 64 * 1024;
    int Fd;
    std::function<bool()> GoOn;
    int Errno = 0;
    std::vector<std::uint8_t> Buffer;
};

// Writes a file's bytes into the sink: nothing when it could form them, the
// reason otherwise. The sink's own failures are reported by the caller.
using TFileWriter = std::function<std::optional<std::string>(TByteSink&)>;

// Why the caller may not replace the existing file at Path: it could not
// write it in place (read-only: "Permission denied"). Nothing when it may
// or when there is no file.
std::optional<std::string> ReplaceRefusal(const std::string& Path);

// Writes Path through Write, safely: a temporary file beside the target is
// written, closed and renamed over the target, which keeps its permissions
// and, where the caller may give them, its owner and group; a file the
// caller could not write in place is refused (ReplaceRefusal). A file with
// other hard links becomes a file of its own: they keep the old bytes. An
// existing FIFO or device is written directly (a rename would replace it);
// a symbolic link has the file it names replaced, but in a sticky folder
// writable by everyone only a link of the folder's owner or the caller's
// is followed ("Permission denied" otherwise). Nothing on success;
// otherwise the reason, the system's text where the system failed ("No
// space left on device"), and no temporary file is left behind; a signal
// to end is such a failure, and so is GoOn's false (see TByteSink).
std::optional<std::string> WriteFileSafely(const std::string& Path, const TFileWriter& Write,
                                           const std::function<bool()>& GoOn = {});

// Writes through Write to an open descriptor (standard output, a pipe).
std::optional<std::string> WriteToDescriptor(int Fd, const TFileWriter& Write, const std::function<bool()>& GoOn = {});
