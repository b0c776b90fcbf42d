#include "image_track.h"

#include "command_output.h"

namespace quarrow::cli {

std::optional<DataTrack> FindAndReportTrack(const std::string& image) {
    DataTrackSearch search = FindDataTrack(image);
    if (!search.track) {
        Fail(search.error);
        return std::nullopt;
    }
    for (const std::string& note : search.track->notes) Fail(note);
    return std::move(search.track);
}

std::string WhatWasTried(bool recognised) {
    if (recognised) return {};
    return "; it is none of the kinds read (" + KindsTried() + ") and was tried as a plain image";
}

} // namespace quarrow::cli
