#include "iso_records.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace quarrow {
PrimaryVolume DecodePrimaryVolume(const unsigned char* descriptor) {
    PrimaryVolume volume;
    volume.isPrimary = descriptor[0] == 1;
    volume.hasIdentifier = std::memcmp(descriptor + 1, "CD001", 5) == 0;
    volume.rootLocation = LittleEndian32(descriptor + 156 + 2);
    volume.rootDataLength = LittleEndian32(descriptor + 156 + 10);
    volume.volumeSpaceSize = LittleEndian32(descriptor + 80);
    volume.pathTableSize = LittleEndian32(descriptor + 132);
    volume.pathTableL = LittleEndian32(descriptor + 140);
    volume.optionalPathTableL = LittleEndian32(descriptor + 144);
    volume.pathTableM = BigEndian32(descriptor + 148);
    volume.optionalPathTableM = BigEndian32(descriptor + 152);
    return volume;
}

bool DirectoryRecord::ExtentOffset(std::uint32_t& offset) const {
    const std::uint64_t wide = std::uint64_t{location} * kLogicalSectorSize;
    if (wide > UINT32_MAX) return false;
    offset = static_cast<std::uint32_t>(wide);
    return true;
}

RecordStatus DecodeDirectoryRecord(const unsigned char* bytes, std::uint32_t available,
                                   DirectoryRecord& record) {
    if (available == 0 || bytes[0] == 0) return RecordStatus::EndOfSector;
    const std::uint8_t length = bytes[0];
    if (length < kMinimumRecordLength || length > available) return RecordStatus::Malformed;
    const std::uint8_t identifierLength = bytes[32];
    if (identifierLength == 0 || 33u + identifierLength > length) return RecordStatus::Malformed;

    record.length = length;
    record.location = LittleEndian32(bytes + 2);
    record.dataLength = LittleEndian32(bytes + 10);
    record.flags = bytes[25];
    record.identifier = std::string_view(reinterpret_cast<const char*>(bytes + 33), identifierLength);
    const std::uint32_t systemUse = std::min<std::uint32_t>(length, 33u + identifierLength + (identifierLength % 2 == 0));
    record.systemUse = std::span<const unsigned char>(bytes + systemUse, length - systemUse);
    return RecordStatus::Record;
}

} // namespace quarrow
