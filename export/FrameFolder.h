// A turntable's frames as numbered PNG files in a folder, for video tools:
// frame-0001.png, frame-0002.png, ... Every frame is written into a hidden
// folder of its own inside the target first and moved into place once all
// of them are written, so a turntable that stops leaves no frame behind and
// the folder's earlier files as they were; one that is written leaves
// exactly its own frames there (and the files that are not frames). No Qt.
#pragma once

#include <optional>
#include <string>

#include "FrameWriter.h"

class TFrameFolder : public TFrameWriter {
public:
    // Folder may end in "/".
    explicit TFrameFolder(std::string Folder);
    // Removes what was not moved into place, and the folder itself where
    // Begin made it and no frame reached it.
    ~TFrameFolder() override;
    TFrameFolder(const TFrameFolder&) = delete;
    TFrameFolder& operator=(const TFrameFolder&) = delete;

    // Makes the folder where it is missing (its parent must be there) and
    // the hidden one inside it: nothing when done, the reason otherwise.
    std::optional<std::string> Begin();
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override;
    // Moves the frames into place, replacing files of the same names, once
    // every name is found free to take them (nothing moved otherwise);
    // then removes frames beyond the last of an earlier turntable, so that
    // the folder holds exactly this turntable's frames.
    std::optional<std::string> Commit();

    // "frame-0001.png" for Number 1: four digits at least.
    static std::string FrameName(int Number);

private:
    std::string Folder, Hidden;
    int Frames = 0;
    bool MadeFolder = false, Committed = false;
};
