#include "list_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "command_output.h"
#include "data_track.h"
#include "image_track.h"
#include "install_source.h"
#include "text_columns.h"
#include "tree_walker.h"

namespace quarrow::cli {

int RunList(const Command& command) {
    // gog and steam name the image status finds, as they do for install and verify.
    const InstallSource found = ResolveImageSource(command.source);
    if (!found.error.empty()) return Fail(found.error);
    if (found.isDisc) return Fail(found.path + " is a disc read through its files; list reads an image");
    const std::string& image = found.path;
    const std::string notAnImage = NotAnImageFile(image);
    if (!notAnImage.empty()) return Fail(notAnImage);
    const std::optional<DataTrack> track = FindAndReportTrack(image);
    if (!track) return 1;
    const std::unique_ptr<FileReader> reader = OpenTrackReader(*track, SectorReading::AsTheyAre);
    if (!reader) return Fail(image + ": " + ExtractResultMessage(ExtractCannotOpen));
    // Paths as the image names them (version suffix included), "/" between
    // levels; folders end in "/" and have no size.
    Output& output = Output::Program();
    const ExtractResult result = WalkTree(*reader, [&output](const TreeEntry& entry) {
        const std::string size = entry.isDirectory ? "-" : std::to_string(entry.WrittenSize());
        output.Line(RightAligned(size, 12) + "  " + ListedPath(entry));
        // Nobody reads the rest (a pipe into head closed).
        return output.ResultClosed() ? WalkStep::Stop : WalkStep::Take;
    });
    if (output.ResultClosed()) return 0;
    if (result != ExtractOk) return Fail(image + ": " + ExtractResultMessage(result) + WhatWasTried(*track));
    return 0;
}

} // namespace quarrow::cli
