/*
 * Runs the install command from destination check to closing summary. RunInstall first sets the
 * callbacks through which the import reports, then resolves the source, unpacks an installer if it
 * was given one, finds the data track and imports. The callbacks hold references to locals of
 * RunInstall, which therefore have to outlive the import; they fill the tallies that the closing
 * messages read. Lines printed on the way go through Output::Program, the same output the progress
 * bar draws on, so the bar is erased before each of them.
 */
#include "install_command.h"

#include <optional>
#include <string>

#include "chd_image.h"
#include "command_output.h"
#include "data_track.h"
#include "game_facts.h"
#include "image_track.h"
#include "import_failure.h"
#include "import_job.h"
#include "import_messages.h"
#include "install_destination.h"
#include "install_source.h"
#include "installer_image.h"
#include "installer_source.h"
#include "interrupt.h"
#include "name_lookup.h"
#include "native_file.h"
#include "progress_display.h"
#include "terminal.h"

namespace quarrow::cli {
namespace {

// The sectors the parity mended in the files written.
struct SectorTotals {
    std::uint64_t sectors = 0;
    std::uint64_t files = 0;

    // Takes the count of one finding. Zero is skipped so that files counts only findings with
    // something mended: Add(3), Add(0), Add(1) describes itself as "4 sectors were mended, in 2
    // files or directories".
    void Add(std::uint32_t mended) {
        if (mended == 0) return;
        sectors += mended;
        ++files;
    }
    std::string Describe() const {
        if (sectors == 0) return "none needed mending";
        return std::to_string(sectors) + (sectors == 1 ? " sector was" : " sectors were") + " mended, in " +
               std::to_string(files) + (files == 1 ? " file or directory" : " files or directories");
    }
};

// What the import did with each file it put in place.
struct PlacedFiles {
    std::uint64_t inPlace = 0;
    std::uint64_t written = 0;

    std::string Describe() const {
        return std::to_string(inPlace) + (inPlace == 1 ? " file" : " files") + " already in place, " +
               std::to_string(written) + " written";
    }
};

// Only a raw image carries sector codes; says so when the source has none.
bool CanCheckSectors(bool isDisc, const std::string& source, const std::optional<DataTrack>& track) {
    // Each way to return false prints its reason, so call this once per import. A disc is settled
    // first because it has no track, and the packed kinds come before the layout test because
    // their layout may show codes that prove nothing about the original sectors.
    if (isDisc) {
        PrintLine(source + " is read through its files, which carry no sector codes: copying without checks");
        return false;
    }
    if (track && track->ecmPacked) {
        PrintLine(source + " was packed (ECM) without its sector codes: importing without checks of its sectors "
                  "(the checksum of the whole stream is checked before anything is written)");
        return false;
    }
    if (track && track->chdPacked && !ChdSectorsJudgedByCodes(*track)) {
        const std::string hunks = track->chdHunkCrcs ? "each hunk is checked against its CRC as it is unpacked"
                                                     : "chdman kept no CRC of its hunks";
        // Data that starts before byte 16 leaves no room for the sync and header of a raw sector,
        // so the sectors were stored bare.
        const std::string codes = track->layout.dataOffset < 16
                                      ? "its sectors were stored without their codes, so there are none to check"
                                      : "the sector codes chdman rebuilds prove nothing, so they are not checked";
        PrintLine(source + " is a CHD image: " + hunks + "; " + codes);
        return false;
    }
    if (track && HasSectorCodes(track->layout)) return true;
    PrintLine(source +
              " is a plain image of 2048-byte sectors, which carry no error codes: importing without checks");
    return false;
}

// "N sectors": the track's, as --no-verify left them unchecked.
std::string UncheckedSectors(const DataTrack& track) {
    std::uint64_t sectors = track.sectors;
    // A count of zero means the track does not give one, so it is worked out from the file:
    // 2352000 bytes from start 0 in 2352-byte sectors are 1000. A partial last sector is dropped,
    // and a start at or past the end gives 0 instead of wrapping around.
    if (sectors == 0) {
        const std::uint64_t size = FileSizeOf(track.path);
        sectors = size > track.start ? (size - track.start) / track.layout.sectorSize : 0;
    }
    return std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors");
}

// Why the import failed; for damage, also where to learn more. Returns 1.
// outputFailure: where the destination first refused, if it did.
int FailedImport(const std::string& source, ExtractResult result, const ImportReport& report,
                 const std::optional<DataTrack>& track, const std::optional<OutputFailure>& outputFailure,
                 bool verifiable) {
    Fail("import from " + source + " failed: " +
         DescribeImportFailure(result, report, outputFailure ? &*outputFailure : nullptr) +
         (track ? WhatWasTried(*track) : std::string()));
    // The verify hint needs a source the user can still name to that command; RunInstall passes
    // false for an installer, whose image was only a temporary copy.
    if (result == ExtractSectorDamaged && verifiable) {
        Fail(std::string("'") + kProgramName + " verify " + source + "' lists every damaged sector. " + kDamagedImageAdvice);
    }
    return 1;
}

} // namespace

int RunInstall(const Command& command) {
    ExtractOptions options;
    options.destination = command.destination.empty() ? "." : command.destination;
    // Given the destination as typed, which may be empty, not the "." put in its place above.
    const std::string refused = RefusedDestination(command.destination);
    if (!refused.empty()) return Fail(refused);
    // A file already equal to the source's is read, not written again: a
    // second run over a complete folder writes nothing.
    options.keepEqualFiles = true;
    PlacedFiles placed;
    // --verbose names each file written, not those found equal and left.
    const bool listWritten = command.verbose;
    options.filePlaced = [&placed, listWritten](const std::string& path, bool written) {
        // Counts the file under exactly one of the two tallies, whether or not its name is
        // printed.
        ++(written ? placed.written : placed.inPlace);
        if (written && listWritten) PrintLine(path);
    };

    ProgressDisplay display(Output::Program(), IsTerminal(stderr));
    options.progress = [&display](const Progress& progress) { display.Show(progress); };
    // Has to live through both the unpacking and the import, which poll it through stopRequested,
    // and until its exit status is returned.
    const InterruptCatcher interrupt;
    options.stopRequested = [&interrupt] { return interrupt.Requested(); };
    options.refusedFiles = [&display](const std::string& path, const std::string& why) {
        // The bar is finished before the refusal is printed, so the two do not share a line.
        display.Finish();
        PrintLine(DescribeRefusal(path, why));
    };
    ImportReport report;
    // The first refusal is the one the result reports.
    std::optional<OutputFailure> outputFailure;
    options.outputFailed = [&outputFailure](const OutputFailure& failure) {
        if (!outputFailure) outputFailure = failure;
    };
    if (command.verbose) {
        report.skipped = [](const SkippedEntry& entry) { PrintLine(DescribeSkip(entry)); };
    }

    const InstallSource found = ResolveInstallSource(command.source, command.destination);
    if (!found.error.empty()) return Fail(found.error);
    std::string source = found.path;
    // GOG's installer: its image is taken out into the destination first,
    // and that copy goes on every way out of here.
    const bool fromInstaller = !found.isDisc && IsProgramFile(source);
    // Declared outside the block below so that the unpacked image lasts until the import has read
    // it and a failure message has measured it.
    TemporaryFolder extracted;
    if (fromInstaller) {
        bool stopped = false;
        const std::optional<std::string> image =
            ImageFromInstaller(source, options.destination, options.stopRequested, extracted, stopped);
        // Tested before the missing image, so that an interrupt returns its own exit status and
        // not the plain 1.
        if (stopped) {
            Fail("interrupted; nothing was imported");
            return interrupt.ExitStatus();
        }
        if (!image) return 1;
        // From here source is the file to read, while found.path still names the installer.
        source = *image;
    }
    // What the messages call the image: not the temporary copy, which goes.
    const std::string shown = fromInstaller ? found.path : source;
    std::optional<DataTrack> track;
    if (!found.isDisc) {
        track = FindAndReportTrack(source);
        if (!track) return 1;
    }

    // Comes after the source and track are known, so a bad disc or image path returns before a
    // folder is made for it.
    const std::string notMade = MakeDestination(options.destination);
    if (!notMade.empty()) return Fail(notMade);

    SectorTotals mended;
    // Checked unless the player asks for the bytes as they are.
    const bool checked = !command.noVerify && CanCheckSectors(found.isDisc, shown, track);
    // A compressed CHD's hunks are held to their CRCs however it is read.
    const bool hunksChecked = !found.isDisc && track && track->chdPacked && track->chdHunkCrcs;
    if (checked) options.checkSectors = true;
    // Findings are printed for CRC-checked hunks too, even with --no-verify, but checkSectors
    // stays off for them.
    if (checked || hunksChecked) {
        options.sectorFindings = [&mended](const SectorFindings& findings) {
            PrintLine(DescribeSectorFindings(findings));
            // A finding with damage is left out, because the total speaks of files written and a
            // damaged file is not.
            if (findings.checks.damaged == 0) mended.Add(findings.checks.mended);
        };
    }

    const ExtractResult result =
        found.isDisc ? ImportDisc(source, options, report) : ImportTrack(*track, options, report);
    display.Finish();
    // Both conditions are needed: a stop without a caught interrupt is reported as an ordinary
    // failure below.
    if (result == ExtractStopped && interrupt.Requested()) {
        Fail("interrupted; the file being written was removed");
        return interrupt.ExitStatus();
    }
    if (result != ExtractOk) {
        // Explains the extra room before the failure itself, since the unpacked image and the
        // imported files share the destination.
        if (fromInstaller && result == ExtractNoRoom) {
            Fail("the " + std::string(kImageName) + " taken out of " + shown + " (" + DescribeSize(FileSizeOf(source)) +
                 ") takes room in the destination too until the import ends");
        }
        return FailedImport(shown, result, report, track, outputFailure, !fromInstaller);
    }
    PrintLine("DATA and FMV are now in " + AbsoluteFolder(options.destination) + ": " + placed.Describe());
    const SectorTally& tally = report.sectors;
    // The test for judged above zero matters: with nothing judged, 0 == 0 would claim the codes
    // were missing. 500 judged and 500 unprotected end here; 500 and 20 take the next branch,
    // which then mentions the 20.
    if (checked && tally.judged > 0 && tally.unprotected == tally.judged) {
        PrintLine(shown + " was saved without its sector codes (zeros in their place): nothing could be checked");
    } else if (checked) {
        PrintLine("Every sector read was checked against its error codes; " + mended.Describe() + ".");
        if (tally.unprotected > 0) {
            PrintLine(std::to_string(tally.unprotected) + " of the sectors read had no codes (zeros in their place) "
                      "and could not be checked.");
        }
    } else if (command.noVerify && track && HasSectorCodes(track->layout) && !track->ecmPacked &&
               (!track->chdPacked || ChdSectorsJudgedByCodes(*track))) {
        // Said only where leaving out --no-verify would have led to a check, by the same
        // conditions as CanCheckSectors; other sources had no checks to lose.
        PrintLine("Written as read, without --verify's checks: " + UncheckedSectors(*track) +
                  " of the image were not checked against their error codes.");
    }
    return 0;
}

} // namespace quarrow::cli
