#include "FrameFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AtomicFile.h"
#include "PictureFile.h"

TFrameFolder::TFrameFolder(std::string Path) : Folder(std::move(Path)) {
    while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
}

TFrameFolder::~TFrameFolder() {
    if (!Hidden.empty()) {
        for (int n = 1; n <= Frames; ++n) ::unlink((Hidden + "/" + FrameName(n)).c_str());
        ::rmdir(Hidden.c_str());
    }
    if (MadeFolder && !Committed) ::rmdir(Folder.c_str());
}

std::string TFrameFolder::FrameName(int Number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", Number);
    return name;
}

std::optional<std::string> TFrameFolder::Begin() {
    if (::mkdir(Folder.c_str(), 0777) == 0)
        MadeFolder = true;
    else if (errno != EEXIST)
        return std::strerror(errno);
    std::string hidden = Folder + "/.frames-XXXXXX";
    if (!::mkdtemp(hidden.data())) return std::strerror(errno);
    Hidden = hidden;
    return std::nullopt;
}

std::optional<std::string> TFrameFolder::AddFrame(const TPixelRows& Rows) {
    const std::string path = Hidden + "/" + FrameName(Frames + 1);
    if (auto failed = WritePictureFile(path, Rows, TOutputFormat::Png)) return failed;
    ++Frames;
    return std::nullopt;
}

namespace {

// The number of a name that is a frame's name as FrameName makes it.
std::optional<int> FrameNumber(const char* Name) {
    int number = 0;
    if (std::sscanf(Name, "frame-%9d.png", &number) != 1 || number < 1) return std::nullopt;
    if (TFrameFolder::FrameName(number) != Name) return std::nullopt;
    return number;
}

}  // namespace

std::optional<std::string> TFrameFolder::Commit() {
    // Every target first, so that a refused commit changes nothing: a
    // frame's name may not be a folder, nor a file the caller could not
    // write in place.
    for (int n = 1; n <= Frames; ++n) {
        const std::string target = Folder + "/" + FrameName(n);
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return std::strerror(errno);
        }
        if (S_ISDIR(st.st_mode)) return FrameName(n) + ": " + std::strerror(EISDIR);
        if (const auto refused = ReplaceRefusal(target)) return FrameName(n) + ": " + *refused;
    }
    Committed = true;
    for (int n = 1; n <= Frames; ++n) {
        const std::string name = FrameName(n);
        if (::rename((Hidden + "/" + name).c_str(), (Folder + "/" + name).c_str()) != 0) return std::strerror(errno);
    }
    ::rmdir(Hidden.c_str());
    Hidden.clear();
    // Frames of an earlier, longer turntable would join this one for a
    // video tool reading frame-%04d.png: they go. Other files stay.
    if (DIR* folder = ::opendir(Folder.c_str())) {
        std::vector<std::string> older;
        while (const dirent* entry = ::readdir(folder))
            if (const auto number = FrameNumber(entry->d_name); number && *number > Frames) older.emplace_back(entry->d_name);
        ::closedir(folder);
        for (const std::string& name : older) {
            const std::string path = Folder + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
        }
    }
    return std::nullopt;
}
