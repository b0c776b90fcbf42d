#include "image_track.h"

#include <cstdio>

namespace quarrow::cli {

std::optional<DataTrack> FindAndReportTrack(const std::string& image) {
    DataTrackSearch search = FindDataTrack(image);
    if (!search.track) {
        std::fprintf(stderr, "quarrow: %s\n", search.error.c_str());
        return std::nullopt;
    }
    for (const std::string& note : search.track->notes) std::fprintf(stderr, "quarrow: %s\n", note.c_str());
    return std::move(search.track);
}

std::string WhatWasTried(bool recognised) {
    if (recognised) return {};
    return "; it is none of the kinds read (" + KindsTried() + ") and was tried as a plain image";
}

} // namespace quarrow::cli
