#include "install_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "command_output.h"
#include "data_track.h"
#include "image_track.h"
#include "import_job.h"
#include "import_messages.h"
#include "install_source.h"
#include "interrupt.h"
#include "native_file.h"
#include "progress_display.h"
#include "terminal.h"

namespace quarrow::cli {
namespace {

// The sectors the parity mended in the files written.
struct SectorTotals {
    std::uint64_t sectors = 0;
    std::uint64_t files = 0;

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

// Only a raw image carries sector codes; says so when the source has none.
bool CanCheckSectors(const InstallSource& source, const std::optional<DataTrack>& track) {
    if (source.isDisc) {
        PrintLine(source.path + " is read through its files, which carry no sector codes: copying without checks");
        return false;
    }
    if (track && track->ecmPacked) {
        std::printf("%s was packed (ECM) without its sector codes: importing without checks\n", source.path.c_str());
        return false;
    }
    if (track && HasSectorCodes(track->layout)) return true;
    PrintLine(source.path +
              " is a plain image of 2048-byte sectors, which carry no error codes: importing without checks");
    return false;
}

// Why the import failed; for damage, also where to learn more. Returns 1.
int FailedImport(const std::string& source, ExtractResult result, const ImportReport& report,
                 const std::optional<DataTrack>& track) {
    Fail("import from " + source + " failed: " + DescribeFailure(result, report) +
         (track ? WhatWasTried(track->recognised) : std::string()));
    if (result == ExtractSectorDamaged) {
        Fail("'quarrow verify " + source + "' lists every damaged sector. " + kDamagedImageAdvice);
    }
    return 1;
}

} // namespace

int RunInstall(const Command& command) {
    ExtractOptions options;
    options.destination = command.destination.empty() ? "." : command.destination;
    if (!IsFolder(options.destination)) return Fail("the destination " + options.destination + " is not a folder");

    ProgressDisplay display(stdout, IsTerminal(stdout));
    options.progress = [&display](const Progress& progress) { display.Show(progress); };
    const InterruptCatcher interrupt;
    options.stopRequested = [&interrupt] { return interrupt.Requested(); };
    options.refusedFiles = [&display](const std::string& path, const std::string& why) {
        display.Finish();
        PrintLine(DescribeRefusal(path, why));
    };
    ImportReport report;
    if (command.verbose) {
        report.skipped = [&display](const SkippedEntry& entry) {
            display.Finish();
            PrintLine(DescribeSkip(entry));
        };
    }

    const InstallSource found = ResolveInstallSource(command.source);
    if (!found.error.empty()) return Fail(found.error);
    const std::string& source = found.path;
    std::optional<DataTrack> track;
    if (!found.isDisc) {
        track = FindAndReportTrack(source);
        if (!track) return 1;
    }

    SectorTotals mended;
    const bool checked = command.verify && CanCheckSectors(found, track);
    if (checked) {
        options.checkSectors = true;
        options.sectorFindings = [&display, &mended](const SectorFindings& findings) {
            display.Finish();
            PrintLine(DescribeSectorFindings(findings));
            if (findings.checks.damaged == 0) mended.Add(findings.checks.mended);
        };
    }

    const ExtractResult result =
        found.isDisc ? ImportDisc(source, options, report) : ImportTrack(*track, options, report);
    display.Finish();
    if (result == ExtractStopped && interrupt.Requested()) {
        Fail("interrupted; the file being written was removed");
        return interrupt.ExitStatus();
    }
    if (result != ExtractOk) return FailedImport(source, result, report, track);
    PrintLine("DATA and FMV are now in " + options.destination);
    if (checked) {
        std::printf("Every sector read was checked against its error codes; %s.\n", mended.Describe().c_str());
    }
    return 0;
}

} // namespace quarrow::cli
