#pragma once
// Shared pieces of the extraction tests: hand-laid images, a destination
// watched from its parent folder, and a reader that lets a test step in.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_writer.h"
#include "iso_extract.h"
#include "memory_reader.h"
#include "native_file.h"
#include "scratch_dir.h"

namespace quarrow::test {

// An image laid out record by record. The root directory sits at sector 18;
// Allocate hands out the sectors behind it in order.
class HandImage {
public:
    static constexpr std::uint32_t kRoot = 18;

    std::uint32_t Allocate(std::uint32_t sectors = 1) {
        const std::uint32_t location = m_next;
        m_next += sectors;
        m_writer.Reserve(m_next);
        return location;
    }

    // A file record whose data is written to freshly allocated sectors.
    RecordSpec File(const std::string& identifier, const Bytes& data) {
        const std::uint32_t location = Allocate(static_cast<std::uint32_t>((data.size() + kSector - 1) / kSector));
        m_writer.PutBytes(location * kSector, data);
        return {identifier, location, static_cast<std::uint32_t>(data.size()), false, {}, {}};
    }

    static RecordSpec Dir(const std::string& identifier, std::uint32_t location, std::uint32_t sectors = 1) {
        return {identifier, location, sectors * kSector, true, {}, {}};
    }

    // Returns the number of sectors the records took.
    std::uint32_t Directory(std::uint32_t location, std::uint32_t parent, const std::vector<RecordSpec>& records,
                            const Bytes& dotSystemUse = {}) {
        return m_writer.PutDirectory(location, parent, records, dotSystemUse);
    }

    ImageWriter& Writer() { return m_writer; }

    Bytes Finish(std::uint32_t rootSectors = 1) {
        m_writer.PutPrimaryVolume(kRoot, rootSectors * kSector);
        return m_writer.Plain();
    }

private:
    ImageWriter m_writer;
    std::uint32_t m_next = kRoot + 1;
};

inline bool AcceptAll(std::string) {
    return true;
}

// A destination folder "dest" inside a scratch folder, so that a test can
// tell that nothing was written beside it.
class WatchedDestination {
public:
    WatchedDestination() : m_dest(m_parent / "dest") {
        if (MakeFolder(m_dest) != FolderStatus::Created) throw std::runtime_error("cannot make " + m_dest);
        Rebase();
    }

    const std::string& Path() const { return m_dest; }
    // Path() joined with a relative path written with "/".
    std::string operator/(const std::string& relative) const { return m_parent / ("dest/" + relative); }
    // A path beside the destination, for image files.
    std::string Beside(const std::string& name) const { return m_parent / name; }

    Tree Contents() const { return SnapshotTree(m_dest); }

    // Everything in the parent folder that is not below the destination.
    Tree Outside() const {
        Tree outside;
        for (auto& [path, bytes] : SnapshotTree(m_parent.Path())) {
            if (path.rfind("dest/", 0) != 0) outside.emplace(path, bytes);
        }
        return outside;
    }
    bool OutsideUnchanged() const { return Outside() == m_outsideBefore; }
    // Makes the folders (paths ending in "/") and files of tree below the destination.
    void Plant(const Tree& tree) const { PlantTree(m_dest, tree); }

    // Takes the snapshot of the outside again, after a test put its image there.
    void Rebase() { m_outsideBefore = Outside(); }

    ExtractResult Extract(FileReader& reader, PathFilter filter = AcceptAll, ExtractOptions options = {}) const {
        options.destination = m_dest;
        return ExtractTree(reader, std::move(filter), options);
    }
    ExtractResult Extract(const Bytes& plain, PathFilter filter = AcceptAll, ExtractOptions options = {}) const {
        MemoryReader reader(plain);
        return Extract(reader, std::move(filter), std::move(options));
    }

private:
    ScratchDir m_parent{"quarrow-extract"};
    std::string m_dest;
    Tree m_outsideBefore;
};

// A reader that passes every read on and calls onRead once, right after the
// first read that takes in bytes at logical offset `from` or beyond.
class WatchingReader final : public FileReader {
public:
    WatchingReader(FileReader& inner, std::uint32_t from, std::function<void()> onRead)
        : m_inner(inner), m_from(from), m_onRead(std::move(onRead)) {}

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override {
        const std::uint32_t got = m_inner.Read(offset, count, buffer);
        if (m_onRead && std::uint64_t{offset} + count > m_from) {
            const std::function<void()> once = std::move(m_onRead);
            m_onRead = nullptr;
            once();
        }
        return got;
    }

private:
    FileReader& m_inner;
    std::uint32_t m_from;
    std::function<void()> m_onRead;
};

} // namespace quarrow::test
