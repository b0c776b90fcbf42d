/*
 * Runs the innoextract program and turns the text it prints into answers: an installer's id, a
 * file's path and size, or the reason for a failure. RunInnoextract builds the argument list and
 * hands back a ProgramRun, which InstallerIdFrom sorts into a result, asking InnoextractReason for
 * words when the exit status is not zero. ListedFile works on the listing as a plain string.
 * Nothing is kept between calls, so one run's output can go to both InstallerIdFrom and
 * ListedFile.
 */
#include "innoextract.h"

#include <filesystem>
#include <string_view>

#include "ascii_case.h"
#include "file_closer.h"
#include "native_file.h"

namespace quarrow {
namespace {

// innoextract's answers are a few lines; its listing of one file, one.
constexpr std::size_t kOutputLimit = 64 * 1024;

// A path innoextract cannot take for an option.
std::string AsOperand(const std::string& path) {
    // "-game.exe" becomes "./-game.exe", which names the same file.
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

// The view returned points into text's own memory, so it must not outlive the string behind it.
std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

std::string Trimmed(std::string_view text) {
    text = TrimmedEnd(text);
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
    return std::string(text);
}

} // namespace

bool IsProgramFile(const std::string& path) {
    if (!EqualsIgnoringAsciiCase(NativePath(path).extension().string(), ".exe")) return false;
    const OwnedFile file(OpenFile(path, "rb"));
    char head[2] = {};
    // The stream is tested first because ReadFileAt needs an open one; a file of one byte reads
    // short and gives false.
    return file && ReadFileAt(file.get(), 0, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z';
}

ProgramRun RunInnoextract(std::vector<std::string> arguments, const std::string& installer,
                          const std::function<bool()>& stopRequested) {
    arguments.insert(arguments.begin(), {"-s", "-n", "--color=0", "--progress=0"});
    arguments.push_back(AsOperand(installer));
    return RunProgram(kInnoextractProgram, arguments, stopRequested, kOutputLimit);
}

// Without its tree drawing, its tally ("Done with 1 error.") and its plea to
// file a bug.
std::string InnoextractReason(const ProgramRun& run) {
    // Error output is preferred; standard output serves only when the other is blank.
    const std::string& said = Trimmed(run.err).empty() ? run.out : run.err;
    std::string reason;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        std::string line = Trimmed(std::string_view(said).substr(start, end - start));
        start = end + 1;
        for (const std::string_view branch : {"\u251c\u2500 ", "\u2514\u2500 "}) {
            if (line.rfind(branch, 0) == 0) line.erase(0, branch.size());
        }
        if (line.empty() || line.rfind("Done", 0) == 0 || line.rfind("If you are sure", 0) == 0 ||
            line.rfind("filing a bug report", 0) == 0) {
            continue;
        }
        reason += (reason.empty() ? "" : "; ") + line;
    }
    // A run that printed nothing useful still gets a reason, so the result is never empty.
    if (reason.empty()) {
        reason = run.signal != 0 ? "innoextract was ended by signal " + std::to_string(run.signal)
                                 : "innoextract ended with status " + std::to_string(run.exitStatus);
    }
    return reason;
}

InstallerId ReadInstallerGameId(const std::string& installer, const std::function<bool()>& stopRequested) {
    return InstallerIdFrom(RunInnoextract({"--gog-game-id"}, installer, stopRequested));
}

InstallerId InstallerIdFrom(const ProgramRun& run) {
    InstallerId id;
    // A stopped run is sorted out first, whatever its exit status says.
    if (run.stopped) {
        id.result = InstallerId::Stopped;
    } else if (!run.started) {
        id.result = InstallerId::NoInnoextract;
    } else if (run.exitStatus != 0) {
        id.result = InstallerId::Refused;
        id.reason = InnoextractReason(run);
    } else {
        // "No GOG.com game ID found!" where there is none.
        id.id = Trimmed(std::string_view(run.out).substr(0, run.out.find('\n')));
        // Text that is not all digits leaves an empty id while result stays Read: the installer
        // was read but has no id.
        if (id.id.empty() || id.id.find_first_not_of("0123456789") != std::string::npos) id.id.clear();
    }
    return id;
}

// path and size are overwritten at each match, so they mean something only when the result is
// true.
bool ListedFile(const std::string& listing, const char* fileName, std::string& path, std::uint64_t& size) {
    int found = 0;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line(TrimmedEnd(std::string_view(listing).substr(start, end - start)));
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        // Only the first space separates, so a path may hold more: "734 My Game/GAME.GOG" gives
        // the size 734 and the path "My Game/GAME.GOG", compared by its "GAME.GOG".
        const std::string name = line.substr(space + 1);
        const std::size_t slash = name.find_last_of('/');
        if (!EqualsIgnoringAsciiCase(slash == std::string::npos ? name : name.substr(slash + 1), fileName)) continue;
        std::uint64_t value = 0;
        bool digits = space > 0;
        for (std::size_t i = 0; i < space && digits; ++i) {
            digits = line[i] >= '0' && line[i] <= '9';
            value = value * 10 + static_cast<std::uint64_t>(line[i] - '0');
        }
        if (!digits) continue;
        path = name;
        size = value;
        ++found;
    }
    // Two would leave the choice to a guess.
    return found == 1;
}

} // namespace quarrow
