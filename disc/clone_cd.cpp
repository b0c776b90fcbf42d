#include "clone_cd.h"

#include <algorithm>
#include <memory>

#include "descriptor_text.h"
#include "name_lookup.h"
#include "native_file.h"
#include "sector_layout_detect.h"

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

std::string StemOf(const std::string& path) {
    const std::string name = LastComponent(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

CloneCdParse ParseCloneCd(std::string_view text) {
    CloneCdParse parse;
    CloneCdTrack* track = nullptr;
    bool sawHeader = false;
    const std::vector<std::string_view> lines = SplitLines(WithoutByteOrderMark(text));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = TrimSpaces(lines[n]);
        const auto fail = [&](const std::string& why) {
            parse.error = "line " + std::to_string(n + 1) + ": " + why;
        };
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::string section = UpperCase(TrimSpaces(line.substr(1, line.find(']') - 1)));
            if (section == "CLONECD") sawHeader = true;
            track = nullptr;
            if (section.rfind("TRACK", 0) != 0) continue;
            std::int64_t number = 0;
            if (!ParseInteger(section.substr(5), kMaxTrack, number) || number < 1) {
                fail("a track number outside 1 to 99");
                return parse;
            }
            for (const CloneCdTrack& other : parse.tracks) {
                if (other.number == number) {
                    fail("track " + std::to_string(number) + " twice");
                    return parse;
                }
            }
            parse.tracks.emplace_back();
            parse.tracks.back().number = static_cast<int>(number);
            track = &parse.tracks.back();
            continue;
        }
        if (track == nullptr) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = UpperCase(TrimSpaces(line.substr(0, equals)));
        const std::string_view value = line.substr(equals + 1);
        std::int64_t number = 0;
        if (key == "MODE") {
            if (!ParseInteger(value, 2, number) || number < 0) {
                fail("a MODE other than 0, 1 or 2");
                return parse;
            }
            track->mode = static_cast<int>(number);
        } else if (key == "INDEX 0" || key == "INDEX 1") {
            if (!ParseInteger(value, kMaxSector, number) || number < 0) {
                fail("an INDEX outside the disc");
                return parse;
            }
            (key == "INDEX 0" ? track->index0 : track->index1) = number;
        }
    }
    if (!sawHeader) {
        parse.error = "no [CloneCD] section";
        return parse;
    }
    std::sort(parse.tracks.begin(), parse.tracks.end(),
              [](const CloneCdTrack& a, const CloneCdTrack& b) { return a.number < b.number; });
    if (parse.tracks.empty()) parse.error = "no [TRACK n] section";
    for (const CloneCdTrack& each : parse.tracks) {
        if (!each.index1) parse.error = "track " + std::to_string(each.number) + " has no INDEX 1";
    }
    return parse;
}

std::optional<DataTrackSearch> ProbeCloneCd(const ImageProbe& probe) {
    const std::string_view head(reinterpret_cast<const char*>(probe.head.data()), probe.head.size());
    std::string descriptor;
    std::string text;
    DataTrackSearch search;
    if (HasExtension(probe.path, ".ccd") ||
        UpperCase(TrimSpaces(WithoutByteOrderMark(head).substr(0, 16))).rfind("[CLONECD]", 0) == 0) {
        descriptor = probe.path;
        const std::optional<std::string> read = ReadDescriptorText(probe.file, probe.size);
        if (!read) {
            search.error = probe.path + " is too large for a CloneCD descriptor, or cannot be read";
            return search;
        }
        text = *read;
    } else {
        // An .img given: its .ccd beside it, if there is one.
        if (!HasExtension(probe.path, ".img")) return std::nullopt;
        descriptor = FindInFolderIgnoringCase(FolderOf(probe.path), StemOf(probe.path) + ".ccd");
        if (descriptor.empty()) return std::nullopt;
        const std::unique_ptr<std::FILE, FileCloser> file(OpenFile(descriptor, "rb"));
        const std::optional<std::string> read =
            file ? ReadDescriptorText(file.get(), FileSizeOf(descriptor)) : std::nullopt;
        if (!read) {
            search.error = "the CloneCD descriptor " + descriptor + " cannot be read";
            return search;
        }
        text = *read;
    }

    const CloneCdParse parse = ParseCloneCd(text);
    if (!parse.error.empty()) {
        search.error = "the CloneCD descriptor " + descriptor + " cannot be read: " + parse.error;
        return search;
    }
    const auto data = std::find_if(parse.tracks.begin(), parse.tracks.end(),
                                   [](const CloneCdTrack& track) { return track.mode != 0; });
    if (data == parse.tracks.end()) {
        search.error = "the CloneCD descriptor " + descriptor + " lists no data track";
        return search;
    }

    DataTrack track;
    if (descriptor == probe.path) {
        std::string error;
        track.path = FindNamedFile(descriptor, StemOf(descriptor) + ".img", track.notes, error);
        if (track.path.empty()) {
            search.error = "the CloneCD image " + error;
            return search;
        }
        // The .img beside a .ccd is named after it; another case is no news.
        track.notes.clear();
    } else {
        track.path = probe.path;
    }
    const std::int64_t first = *data->index1;
    const auto next = std::next(data);
    if (next != parse.tracks.end()) {
        const std::int64_t end = next->index0 ? *next->index0 : *next->index1;
        if (end <= first) {
            search.error = "the CloneCD descriptor " + descriptor + " has track " + std::to_string(next->number) +
                           " begin inside or before track " + std::to_string(data->number);
            return search;
        }
        track.sectors = static_cast<std::uint64_t>(end - first);
    }
    track.start = static_cast<std::uint64_t>(first) * kRawSectorSize;
    const std::uint64_t size = FileSizeOf(track.path);
    if (track.start >= size) {
        search.error = "the CloneCD descriptor " + descriptor + " puts track " + std::to_string(data->number) +
                       " at sector " + std::to_string(first) + ", past the end of " + track.path;
        return search;
    }
    track.layout = data->mode == 1 ? kRawMode1Layout : kRawMode2Form1Layout;
    if (const std::optional<SectorMode> codes = ModeOfTrack(track, size)) {
        track.layout = *codes == SectorMode::Mode1 ? kRawMode1Layout : kRawMode2Form1Layout;
    }
    track.kind = "CloneCD image";
    search.track = std::move(track);
    return search;
}

} // namespace quarrow
