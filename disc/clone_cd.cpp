#include "clone_cd.h"

#include <algorithm>

#include "container_track.h"
#include "descriptor_text.h"
#include "name_lookup.h"
#include "native_file.h"

namespace quarrow {
namespace {

constexpr int kMaxTrack = 99;
// Far beyond any disc (an hour and a half of sectors is 405,000).
constexpr std::int64_t kMaxSector = 10'000'000;

bool ParseInteger(std::string_view text, std::int64_t limit, std::int64_t& value) {
    text = TrimSpaces(text);
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return value <= limit;
}

// A [section] line: [TRACK n] opens track n, any other section closes
// the open track. Empty when it reads, else why not.
std::string ReadSection(std::string_view line, CloneCdParse& parse, CloneCdTrack*& track, bool& sawHeader) {
    const std::string section = UpperCase(TrimSpaces(line.substr(1, line.find(']') - 1)));
    if (section == "CLONECD") sawHeader = true;
    track = nullptr;
    if (section.rfind("TRACK", 0) != 0) return {};
    std::int64_t number = 0;
    if (!ParseInteger(section.substr(5), kMaxTrack, number) || number < 1) return "a track number outside 1 to 99";
    for (const CloneCdTrack& other : parse.tracks) {
        if (other.number == number) return "track " + std::to_string(number) + " twice";
    }
    parse.tracks.emplace_back();
    parse.tracks.back().number = static_cast<int>(number);
    track = &parse.tracks.back();
    return {};
}

// A key=value line of a [TRACK n]: its MODE and INDEX 0 and 1; other keys
// are not needed.
std::string ReadTrackKey(std::string_view line, CloneCdTrack& track) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string key = UpperCase(TrimSpaces(line.substr(0, equals)));
    const std::string_view value = line.substr(equals + 1);
    std::int64_t number = 0;
    if (key == "MODE") {
        if (!ParseInteger(value, 2, number) || number < 0) return "a MODE other than 0, 1 or 2";
        track.mode = static_cast<int>(number);
    } else if (key == "INDEX 0" || key == "INDEX 1") {
        if (!ParseInteger(value, kMaxSector, number) || number < 0) return "an INDEX outside the disc";
        (key == "INDEX 0" ? track.index0 : track.index1) = number;
    }
    return {};
}

// The tracks read, in the order of their numbers, each with its INDEX 1.
void CheckTracks(bool sawHeader, CloneCdParse& parse) {
    if (!sawHeader) {
        parse.error = "no [CloneCD] section";
        return;
    }
    std::sort(parse.tracks.begin(), parse.tracks.end(),
              [](const CloneCdTrack& a, const CloneCdTrack& b) { return a.number < b.number; });
    if (parse.tracks.empty()) parse.error = "no [TRACK n] section";
    for (const CloneCdTrack& each : parse.tracks) {
        if (!each.index1) parse.error = "track " + std::to_string(each.number) + " has no INDEX 1";
    }
}

// Whether the text is a .ccd's: it has the [CloneCD] section.
bool HasCloneCdSection(std::string_view text) {
    for (const std::string_view line : SplitLines(WithoutByteOrderMark(text))) {
        if (UpperCase(TrimSpaces(line)).rfind("[CLONECD]", 0) == 0) return true;
    }
    return false;
}

// The .ccd and its text: the probed file itself, or the .ccd beside a
// probed .img. Nothing, with error empty, when the probe is neither or the
// file beside it is no .ccd;
// nothing, with error saying why, when the descriptor cannot be read.
std::optional<std::string> DescriptorTextOf(const ImageProbe& probe, std::string& descriptor, std::string& error) {
    const std::string_view head(reinterpret_cast<const char*>(probe.head.data()), probe.head.size());
    if (HasExtension(probe.path, ".ccd") ||
        UpperCase(TrimSpaces(WithoutByteOrderMark(head).substr(0, 16))).rfind("[CLONECD]", 0) == 0) {
        descriptor = probe.path;
        std::optional<std::string> text = ReadDescriptorText(probe.file, probe.size);
        if (!text) error = probe.path + " is too large for a CloneCD descriptor, or cannot be read";
        return text;
    }
    // An .img given: its .ccd beside it, if there is one.
    if (!HasExtension(probe.path, ".img")) return std::nullopt;
    std::optional<DescriptorBeside> beside = FindDescriptorBeside(probe.path, ".ccd", kMaxDescriptorSize, HasCloneCdSection);
    if (!beside) return std::nullopt;
    descriptor = std::move(beside->path);
    return std::move(beside->bytes);
}

// The .img of the tracks: the probed one, or the namesake of a probed .ccd.
bool FindImageOf(const ImageProbe& probe, const std::string& descriptor, DataTrack& track, std::string& error) {
    if (descriptor != probe.path) {
        track.path = probe.path;
        return true;
    }
    std::string why;
    track.path = FindNamedFile(descriptor, StemOf(descriptor) + ".img", track.notes, why);
    if (track.path.empty()) {
        error = "the CloneCD image " + why;
        return false;
    }
    // The .img beside a .ccd is named after it; another case is no news.
    track.notes.clear();
    return true;
}

} // namespace

CloneCdParse ParseCloneCd(std::string_view text) {
    CloneCdParse parse;
    CloneCdTrack* track = nullptr;
    bool sawHeader = false;
    const std::vector<std::string_view> lines = SplitLines(WithoutByteOrderMark(text));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = TrimSpaces(lines[n]);
        if (line.empty() || line[0] == ';') continue;
        std::string why;
        if (line[0] == '[') {
            why = ReadSection(line, parse, track, sawHeader);
        } else if (track != nullptr) {
            why = ReadTrackKey(line, *track);
        }
        if (!why.empty()) {
            parse.error = "line " + std::to_string(n + 1) + ": " + why;
            return parse;
        }
    }
    CheckTracks(sawHeader, parse);
    return parse;
}

std::optional<DataTrackSearch> ProbeCloneCd(const ImageProbe& probe) {
    DataTrackSearch search;
    std::string descriptor;
    const std::optional<std::string> text = DescriptorTextOf(probe, descriptor, search.error);
    if (!text) {
        if (search.error.empty()) return std::nullopt;
        return search;
    }
    const std::string named = "the CloneCD descriptor " + descriptor;
    const CloneCdParse parse = ParseCloneCd(*text);
    if (!parse.error.empty()) {
        search.error = named + " cannot be read: " + parse.error;
        return search;
    }
    const auto data = std::find_if(parse.tracks.begin(), parse.tracks.end(),
                                   [](const CloneCdTrack& track) { return track.mode != 0; });
    if (data == parse.tracks.end()) {
        search.error = named + " lists no data track";
        return search;
    }

    DataTrack track;
    if (!FindImageOf(probe, descriptor, track, search.error)) return search;
    const auto first = static_cast<std::uint64_t>(*data->index1);
    const auto next = std::next(data);
    if (next != parse.tracks.end() &&
        !NextTrackBeginsAfter(named, data->number, first, next->number,
                              static_cast<std::uint64_t>(next->index0 ? *next->index0 : *next->index1),
                              track.sectors, search.error)) {
        return search;
    }
    track.start = first * kRawSectorSize;
    const std::optional<std::uint64_t> unpacked = TakeNamedFile(track, search.error);
    if (!unpacked) return search;
    const std::uint64_t size = *unpacked;
    if (!TrackStartsInsideFile(named, data->number, "at sector " + std::to_string(first), track.path, track.start,
                               size, search.error)) {
        return search;
    }
    track.layout = data->mode == 1 ? kRawMode1Layout : kRawMode2Form1Layout;
    TakeModeFromCodes(track);
    track.number = data->number;
    track.kind = "CloneCD image";
    search.track = std::move(track);
    return search;
}

} // namespace quarrow
