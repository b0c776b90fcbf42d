#include "list_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "command_output.h"
#include "data_track.h"
#include "image_track.h"
#include "install_source.h"
#include "shown_text.h"
#include "text_columns.h"
#include "tree_walker.h"

namespace quarrow::cli {

int RunList(const Command& command) {
    const std::string notAnImage = NotAnImageFile(command.source);
    if (!notAnImage.empty()) return Fail(notAnImage);
    const std::optional<DataTrack> track = FindAndReportTrack(command.source);
    if (!track) return 1;
    const std::unique_ptr<FileReader> reader = OpenTrackReader(*track, SectorReading::AsTheyAre);
    if (!reader) return Fail(command.source + ": " + ExtractResultMessage(ExtractCannotOpen));
    // Paths as the image names them (version suffix included), "/" between
    // levels; folders end in "/" and have no size.
    const ExtractResult result = WalkTree(*reader, [](const TreeEntry& entry) {
        const std::string size = entry.isDirectory ? "-" : std::to_string(entry.WrittenSize());
        WriteText(stdout, RightAligned(size, 12) + "  " + Shown(ListedPath(entry)) + "\n");
        return WalkStep::Take;
    });
    if (result != ExtractOk) return Fail(command.source + ": " + ExtractResultMessage(result) + WhatWasTried(track->recognised));
    return 0;
}

} // namespace quarrow::cli
