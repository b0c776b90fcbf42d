#include "system_use.h"

#include <vector>

#include "byte_order.h"
#include "iso_records.h"

namespace quarrow {
namespace {

constexpr std::size_t kEntryHeader = 4;

struct Continuation {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Offers the entries of one area; a CE entry among them is noted in next.
SystemUseStatus ForEachInArea(std::span<const unsigned char> area,
                              const std::function<void(const SystemUseEntry&)>& visit,
                              std::optional<Continuation>& next) {
    std::size_t at = 0;
    while (area.size() - at >= kEntryHeader && area[at] != 0) {
        const std::size_t length = area[at + 2];
        if (length < kEntryHeader || length > area.size() - at) return SystemUseStatus::Malformed;
        SystemUseEntry entry;
        entry.signature = std::string_view(reinterpret_cast<const char*>(area.data() + at), 2);
        entry.version = area[at + 3];
        entry.data = area.subspan(at + kEntryHeader, length - kEntryHeader);
        at += length;
        if (entry.signature == "ST") break;
        if (entry.signature == "CE") {
            // One continuation per area; its three fields are both-endian.
            if (next || entry.data.size() < 24) return SystemUseStatus::Malformed;
            next = Continuation{LittleEndian32(entry.data.data()), LittleEndian32(entry.data.data() + 8),
                                LittleEndian32(entry.data.data() + 16)};
            continue;
        }
        visit(entry);
    }
    return SystemUseStatus::Ok;
}

} // namespace

std::optional<std::uint8_t> SharingProtocolSkip(std::span<const unsigned char> rootDotField) {
    if (rootDotField.size() < 7) return std::nullopt;
    const unsigned char* sp = rootDotField.data();
    if (sp[0] != 'S' || sp[1] != 'P' || sp[2] < 7 || sp[4] != 0xBE || sp[5] != 0xEF) return std::nullopt;
    return sp[6];
}

SystemUseStatus ForEachSystemUseEntry(FileReader& reader, std::span<const unsigned char> field, std::uint8_t skip,
                                      const std::function<void(const SystemUseEntry&)>& visit) {
    std::optional<Continuation> next;
    const SystemUseStatus status =
        ForEachInArea(field.subspan(std::min<std::size_t>(skip, field.size())), visit, next);
    if (status != SystemUseStatus::Ok) return status;

    std::vector<unsigned char> area;
    for (int followed = 0; next; ++followed) {
        const Continuation ce = *next;
        next.reset();
        // An area lies within one sector; more of them than any record needs is a loop.
        if (followed == kMaxContinuationAreas || ce.offset >= kLogicalSectorSize ||
            ce.length > kLogicalSectorSize - ce.offset) {
            return SystemUseStatus::Malformed;
        }
        if (ce.length == 0) continue; // an empty area holds no entry, and nothing is read for it
        const std::uint64_t start = std::uint64_t{ce.block} * kLogicalSectorSize + ce.offset;
        if (start + ce.length > UINT32_MAX) return SystemUseStatus::OutsideImage;
        area.resize(ce.length);
        if (reader.Read(static_cast<std::uint32_t>(start), ce.length, area.data()) != ce.length) {
            return SystemUseStatus::OutsideImage;
        }
        const SystemUseStatus inArea = ForEachInArea(area, visit, next);
        if (inArea != SystemUseStatus::Ok) return inArea;
    }
    return SystemUseStatus::Ok;
}

} // namespace quarrow
