#include "FrameFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

std::optional<std::string> TFrameFolder::Commit() {
    Committed = true;
    for (int n = 1; n <= Frames; ++n) {
        const std::string name = FrameName(n);
        if (::rename((Hidden + "/" + name).c_str(), (Folder + "/" + name).c_str()) != 0) return std::strerror(errno);
    }
    ::rmdir(Hidden.c_str());
    Hidden.clear();
    return std::nullopt;
}
