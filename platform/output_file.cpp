#include "output_file.h"

#include <cerrno>
#include <random>

#ifdef __linux__
#include <fcntl.h>
#endif

#include "native_file.h"

namespace quarrow {
namespace {

// Seeded once per thread from the system's randomness: opening that
// source for each of a few hundred files cost more than writing the small
// ones. The names need only differ from other imports' (the file is made
// new, so a clash is a retry, never an overwrite), not be unguessable.
std::uint64_t RandomToken() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return generator();
}

} // namespace

OutputFile::OutputFile() : m_tokens(RandomToken) {}

OutputFile::OutputFile(TokenSource tokens) : m_tokens(std::move(tokens)) {}

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::TemporaryPathFor(const std::string& targetPath, std::uint64_t token) {
    const std::size_t cut = targetPath.find_last_of(std::string("/") + kPathSeparator);
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, token >>= 4) hex[static_cast<std::size_t>(i)] = kHex[token & 0xF];
    return targetPath.substr(0, nameStart) + ".quarrow-" + hex + ".part";
}

bool OutputFile::Open(const std::string& targetPath) {
    Discard();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = TemporaryPathFor(targetPath, m_tokens());
        m_file = CreateNewFile(candidate, m_error);
        if (m_file != nullptr) {
            // The copies hand over blocks of up to a megabyte; a stream
            // buffer of its own would only split each into two writes.
            std::setvbuf(m_file, nullptr, _IONBF, 0);
            m_targetPath = targetPath;
            m_temporaryPath = candidate;
            return true;
        }
        if (m_error != std::errc::file_exists) return false; // no folder, no room, no right: another name will not help
    }
    return false;
}

void OutputFile::Reserve(std::uint64_t size) {
#ifdef __linux__
    // A failure (no such call on this file system, no room) is left to the
    // writes, which report it as theirs.
    if (m_file != nullptr && size > 0) {
        (void)fallocate(fileno(m_file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    }
#else
    (void)size;
#endif
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (m_file == nullptr) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) == size) return true;
    m_error.assign(errno != 0 ? errno : EIO, std::generic_category());
    return false;
}

int OutputFile::Descriptor() {
    if (m_file == nullptr || std::fflush(m_file) != 0) return -1;
#ifdef _WIN32
    return _fileno(m_file);
#else
    return fileno(m_file);
#endif
}

bool OutputFile::Commit() {
    if (m_file == nullptr) return false;
    errno = 0;
    const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
    const bool closed = std::fclose(m_file) == 0;
    if (!flushed || !closed) m_error.assign(errno != 0 ? errno : EIO, std::generic_category());
    m_file = nullptr;
    if (!flushed || !closed || !ReplaceFile(m_temporaryPath, m_targetPath, m_error)) {
        RemoveFileQuietly(m_temporaryPath);
        m_temporaryPath.clear();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporaryPath.empty()) {
        RemoveFileQuietly(m_temporaryPath);
        m_temporaryPath.clear();
    }
}

} // namespace quarrow
