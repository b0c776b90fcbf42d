/*
 * Gathers what a record's System Use entries say into one RockRidgeRecord, through a callback
 * handed to ForEachSystemUseEntry.
 */
#include "rock_ridge.h"

#include "byte_order.h"

namespace quarrow {

SystemUseStatus ReadRockRidge(FileReader& reader, std::span<const unsigned char> field, std::uint8_t skip,
                              RockRidgeRecord& record) {
    bool shortLink = false;
    const SystemUseStatus status = ForEachSystemUseEntry(reader, field, skip, [&](const SystemUseEntry& entry) {
        if (entry.signature == "CL") {
            // The location is both-endian; the little-endian half is read.
            if (entry.data.size() < 8) {
                shortLink = true;
            } else {
                record.childLink = LittleEndian32(entry.data.data());
            }
        } else if (entry.signature == "RE") {
            record.relocated = true;
        } else if (entry.signature == "SL" || entry.signature == "PN") {
            record.notAFile = true;
        } else if (entry.signature == "ZF" && !record.compressed) {
            // The first ZF decides; compressed is set even when its data yields no zisofs.
            record.compressed = true;
            record.zisofs = DecodeZisofsEntry(entry.data);
        }
    });
    // A short CL turns only an Ok status into Malformed; any other status is returned unchanged,
    // and fields already set in record stay set.
    return status == SystemUseStatus::Ok && shortLink ? SystemUseStatus::Malformed : status;
}

} // namespace quarrow
