#include "container_track.h"

namespace quarrow {

std::uint32_t StoredSectorSize(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::UserData: return 2048;
    case StoredSectors::Mode2NoSync: return 2336;
    case StoredSectors::RawMode1:
    case StoredSectors::RawMode2: return 2352;
    case StoredSectors::RawMode1Sub:
    case StoredSectors::RawMode2Sub: return 2448;
    }
    return 2048;
}

std::uint32_t StoredDataOffset(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::UserData: return 0;
    case StoredSectors::Mode2NoSync: return 8;
    case StoredSectors::RawMode1:
    case StoredSectors::RawMode1Sub: return 16;
    case StoredSectors::RawMode2:
    case StoredSectors::RawMode2Sub: return 24;
    }
    return 0;
}

SectorMode StoredMode(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::Mode2NoSync:
    case StoredSectors::RawMode2:
    case StoredSectors::RawMode2Sub: return SectorMode::Mode2;
    default: return SectorMode::Mode1;
    }
}

SectorLayout LayoutOf(StoredSectors stored) {
    return {StoredSectorSize(stored), 2048, StoredDataOffset(stored)};
}

DataTrack TrackOf(const std::string& path, const ContainerTrack& track, const char* kind) {
    DataTrack result;
    result.path = path;
    result.start = track.start;
    result.layout = LayoutOf(track.stored);
    result.sectors = track.sectors;
    result.kind = kind;
    return result;
}

} // namespace quarrow
