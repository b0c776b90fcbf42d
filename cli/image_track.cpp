#include "image_track.h"

#include "command_output.h"

#include "sector_check.h"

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

namespace {

std::string LayoutWords(const SectorLayout& layout) {
    if (layout.sectorSize == 2336) return "2336-byte Mode 2 sectors without sync and header";
    if (!HasSectorCodes(layout)) return "plain " + std::to_string(layout.sectorSize) + "-byte sectors";
    std::string words = "raw " + std::to_string(layout.sectorSize) + "-byte sectors";
    if (layout.sectorSize > kRawSectorSize) words += " with subchannel";
    return words + (layout.dataOffset == 16 ? ", Mode 1" : ", Mode 2 Form 1");
}

} // namespace

std::string WhatWasTried(const DataTrack& track) {
    if (!track.recognised) return WhatWasTried(false);
    if (track.ecmPacked || track.chdPacked || track.kind == "raw image" || track.kind == "plain image") return {};
    return "; as the " + track.kind + " says, " + track.path + " was read as " + LayoutWords(track.layout);
}

} // namespace quarrow::cli
