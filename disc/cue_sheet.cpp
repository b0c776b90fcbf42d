#include "cue_sheet.h"

#include <algorithm>
#include <array>

#include "container_track.h"
#include "descriptor_text.h"
#include "name_lookup.h"

namespace quarrow {
namespace {

constexpr int kMaxTracks = 99;
constexpr std::uint64_t kFramesPerSecond = 75;

// The next word of a line, or a quoted name; rest is what follows it.
std::string_view NextWord(std::string_view& rest) {
    rest = TrimSpaces(rest);
    std::string_view word;
    if (!rest.empty() && rest[0] == '"') {
        const std::size_t close = rest.find('"', 1);
        word = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        return word;
    }
    const std::size_t end = rest.find_first_of(" \t");
    word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= limit;
}

// mm:ss:ff in frames of 1/75 s.
bool ParseTime(std::string_view text, std::uint64_t& frames) {
    std::uint64_t parts[3] = {};
    const std::uint64_t limits[3] = {9999, 59, kFramesPerSecond - 1};
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = i < 2 ? text.find(':') : text.size();
        if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), limits[i], parts[i])) return false;
        text.remove_prefix(std::min(text.size(), colon + 1));
    }
    frames = (parts[0] * 60 + parts[1]) * kFramesPerSecond + parts[2];
    return true;
}

constexpr std::array<const char*, 10> kSheetCommands = {"FILE",      "REM",   "TRACK",      "CATALOG", "PERFORMER",
                                                        "TITLE",     "FLAGS", "SONGWRITER", "CDTEXTFILE", "ISRC"};

struct TrackMode {
    const char* name;
    SectorLayout layout;
};
// The data modes a sheet may give; the user data sits as their layouts say.
constexpr TrackMode kDataModes[] = {
    {"MODE1/2048", kPlainIsoLayout},
    {"MODE1/2352", kRawMode1Layout},
    {"MODE2/2336", kMode2HeaderlessLayout},
    {"MODE2/2352", kRawMode2Form1Layout},
};

const TrackMode* DataModeOf(const std::string& mode) {
    for (const TrackMode& known : kDataModes) {
        if (mode == known.name) return &known;
    }
    return nullptr;
}

// Where a track begins in its file: its pregap when the file holds it.
std::uint64_t BeginOf(const CueTrack& track) {
    return track.index0 ? *track.index0 : *track.index1;
}

// CD+G: audio whose 96 bytes of subchannel carry the graphics.
bool IsAudio(const std::string& mode) {
    return mode == "AUDIO" || mode == "CDG";
}

std::uint32_t SectorSizeOf(const std::string& mode) {
    if (mode == "CDG") return 2448;
    const std::size_t slash = mode.find('/');
    std::uint64_t size = 2352; // AUDIO, and the modes of 2352 bytes
    if (slash != std::string::npos && ParseNumber(mode.substr(slash + 1), 2448, size) && size >= 2048) {
        return static_cast<std::uint32_t>(size);
    }
    return 2352;
}

// FILE name TYPE: an unquoted name may hold spaces, so the type is the
// last word. Empty when it reads, else why not.
std::string ReadFileCommand(std::string_view rest, CueSheet& sheet) {
    const std::string_view line = TrimSpaces(rest);
    const std::size_t cut = line.find_last_of(" \t");
    if (cut == std::string_view::npos) return "FILE without a name and type";
    std::string_view name = TrimSpaces(line.substr(0, cut));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return "FILE without a name";
    sheet.files.push_back({std::string(name), UpperCase(line.substr(cut + 1))});
    return {};
}

// TRACK number MODE, in the last FILE, numbered upwards.
std::string ReadTrackCommand(std::string_view rest, CueSheet& sheet) {
    std::uint64_t number = 0;
    if (sheet.files.empty()) return "TRACK before any FILE";
    if (!ParseNumber(NextWord(rest), kMaxTracks, number) || number == 0) return "a track number outside 1 to 99";
    if (!sheet.tracks.empty() && static_cast<int>(number) <= sheet.tracks.back().number) {
        return "track " + std::to_string(number) + " comes after track " + std::to_string(sheet.tracks.back().number);
    }
    CueTrack added;
    added.number = static_cast<int>(number);
    added.mode = UpperCase(NextWord(rest));
    added.file = sheet.files.size() - 1;
    sheet.tracks.push_back(std::move(added));
    return {};
}

// INDEX number mm:ss:ff of the last track, which must lie in the last FILE.
std::string ReadIndexCommand(std::string_view rest, CueSheet& sheet) {
    std::uint64_t number = 0;
    std::uint64_t frames = 0;
    if (sheet.tracks.empty() || sheet.tracks.back().file != sheet.files.size() - 1) return "INDEX outside a track";
    if (!ParseNumber(NextWord(rest), 99, number) || !ParseTime(NextWord(rest), frames)) {
        return "an INDEX that is not a number and mm:ss:ff";
    }
    if (number == 0) sheet.tracks.back().index0 = frames;
    if (number == 1) sheet.tracks.back().index1 = frames;
    // Indexes 2 and up mark places inside the track; nothing needs them.
    return {};
}

// Every track has its INDEX 01, with its INDEX 00 (the pregap) no later.
std::string CheckIndexes(const CueSheet& sheet) {
    for (const CueTrack& track : sheet.tracks) {
        if (!track.index1) return "track " + std::to_string(track.number) + " has no INDEX 01";
        if (track.index0 && *track.index0 > *track.index1) {
            return "track " + std::to_string(track.number) + " has INDEX 00 after INDEX 01";
        }
    }
    return sheet.tracks.empty() ? "no TRACK" : std::string();
}

// The probed file read and parsed as a cue sheet, the error naming it.
CueParse ReadCueSheet(const ImageProbe& probe) {
    CueParse parse;
    const std::optional<std::string> text = ReadDescriptorText(probe.file, probe.size);
    if (!text) {
        parse.error = probe.path + " is too large for a cue sheet, or cannot be read as text";
        return parse;
    }
    parse = ParseCueSheet(*text);
    if (!parse.error.empty()) parse.error = "the cue sheet " + probe.path + " cannot be read: " + parse.error;
    return parse;
}

using TrackIterator = std::vector<CueTrack>::const_iterator;

// The first data track in a file of sectors: audio files (WAVE, MP3,
// AIFF, MOTOROLA's byte-swapped audio) never hold one.
TrackIterator FirstDataTrack(const CueSheet& sheet) {
    return std::find_if(sheet.tracks.begin(), sheet.tracks.end(), [&](const CueTrack& track) {
        return !IsAudio(track.mode) && sheet.files[track.file].type == "BINARY";
    });
}

// The byte of its file where the data track's INDEX 01 lies. INDEX times
// count frames from the start of the file, each frame as large as the
// sectors of the track it lies in.
bool ByteStartOf(const CueSheet& sheet, TrackIterator data, std::uint32_t sectorSize, const std::string& named,
                 std::uint64_t& start, std::string& error) {
    std::uint64_t position = 0;
    std::uint64_t frame = 0;
    std::uint32_t frameSize = 0;
    for (auto track = sheet.tracks.begin(); track != std::next(data); ++track) {
        if (track->file != data->file) continue;
        if (frameSize == 0) frameSize = SectorSizeOf(track->mode); // what lies before the file's first track
        if (BeginOf(*track) < frame) {
            error = named + " has track " + std::to_string(track->number) +
                    " begin before the track ahead of it in the same file";
            return false;
        }
        position += (BeginOf(*track) - frame) * frameSize;
        frame = BeginOf(*track);
        frameSize = SectorSizeOf(track->mode);
    }
    start = position + (*data->index1 - BeginOf(*data)) * sectorSize;
    return true;
}

} // namespace

bool LooksLikeCueSheet(std::string_view text) {
    text = WithoutByteOrderMark(text);
    for (const std::string_view line : SplitLines(text)) {
        std::string_view rest = line;
        const std::string word = UpperCase(NextWord(rest));
        if (word.empty()) continue;
        return std::find(kSheetCommands.begin(), kSheetCommands.end(), word) != kSheetCommands.end();
    }
    return false;
}

CueParse ParseCueSheet(std::string_view text) {
    CueParse parse;
    CueSheet& sheet = parse.sheet;
    const std::vector<std::string_view> lines = SplitLines(WithoutByteOrderMark(text));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view rest = lines[n];
        const std::string command = UpperCase(NextWord(rest));
        std::string why;
        if (command == "FILE") why = ReadFileCommand(rest, sheet);
        if (command == "TRACK") why = ReadTrackCommand(rest, sheet);
        if (command == "INDEX") why = ReadIndexCommand(rest, sheet);
        // REM, PREGAP, POSTGAP (silence not in the file), CATALOG, FLAGS,
        // CD-Text and whatever else: nothing the data track depends on.
        if (!why.empty()) {
            parse.error = "line " + std::to_string(n + 1) + ": " + why;
            return parse;
        }
    }
    parse.error = CheckIndexes(sheet);
    return parse;
}

std::optional<DataTrackSearch> ProbeCueSheet(const ImageProbe& probe) {
    const std::string_view head(reinterpret_cast<const char*>(probe.head.data()), probe.head.size());
    const bool named = HasExtension(probe.path, ".cue");
    if (!named && (probe.size > kMaxDescriptorSize || head.find('\0') != std::string_view::npos ||
                   !LooksLikeCueSheet(head))) {
        return std::nullopt;
    }
    DataTrackSearch search;
    const CueParse parse = ReadCueSheet(probe);
    if (!parse.error.empty()) {
        search.error = parse.error;
        return search;
    }
    const CueSheet& sheet = parse.sheet;
    const std::string sheetName = "the cue sheet " + probe.path;

    const TrackIterator data = FirstDataTrack(sheet);
    if (data == sheet.tracks.end()) {
        search.error = sheetName + " lists no data track in a BINARY file";
        return search;
    }
    const TrackMode* mode = DataModeOf(data->mode);
    if (mode == nullptr) {
        search.error = sheetName + " gives track " + std::to_string(data->number) + " the mode " + ShortName(data->mode) +
                       ", which is not read (MODE1/2048, MODE1/2352, MODE2/2336, MODE2/2352 are)";
        return search;
    }
    std::uint64_t start = 0;
    if (!ByteStartOf(sheet, data, mode->layout.sectorSize, sheetName, start, search.error)) return search;
    // It ends where the next track of its file begins.
    std::uint64_t sectors = 0;
    const auto next = std::next(data);
    if (next != sheet.tracks.end() && next->file == data->file &&
        !NextTrackBeginsAfter(sheetName, data->number, *data->index1, next->number, BeginOf(*next), sectors,
                              search.error)) {
        return search;
    }

    DataTrack track;
    std::string error;
    track.path = FindNamedFile(probe.path, sheet.files[data->file].name, track.notes, error);
    if (track.path.empty()) {
        search.error = "the cue sheet " + error;
        return search;
    }
    const std::optional<std::uint64_t> unpacked = TakeNamedFile(track, search.error);
    if (!unpacked) return search;
    const std::uint64_t fileSize = *unpacked;
    if (!TrackStartsInsideFile(sheetName, data->number, "at byte " + std::to_string(start), track.path, start,
                               fileSize, search.error)) {
        search.error += " (" + std::to_string(fileSize) + " bytes)";
        return search;
    }
    track.start = start;
    track.layout = mode->layout;
    TakeModeFromCodes(track);
    // A later track in a file of its own: this one ends with its file (a
    // final partial sector counted), and the volume may go on past it.
    if (next != sheet.tracks.end() && next->file != data->file) {
        sectors = (fileSize - start + mode->layout.sectorSize - 1) / mode->layout.sectorSize;
    }
    track.sectors = sectors;
    track.number = data->number;
    track.kind = "cue sheet";
    search.track = std::move(track);
    return search;
}

} // namespace quarrow
