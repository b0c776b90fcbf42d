#include "verify_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "image_track.h"
#include "import_messages.h"
#include "install_source.h"
#include "native_file.h"
#include "interrupt.h"
#include "progress_display.h"
#include "shown_text.h"
#include "terminal.h"
#include "text_columns.h"
#include "wanted_path.h"

namespace quarrow::cli {
namespace {

std::string LayoutWords(const VerifyResult& result) {
    if (result.ecmPacked) return "ECM-packed image";
    if (result.chdPacked) {
        return result.layout.dataOffset == 0 ? "CHD image of sectors stored without their codes"
                                             : "CHD image of raw sectors";
    }
    if (!result.sectorCodes) return "plain 2048-byte sectors";
    std::string words = result.layout.sectorSize == 2336 ? "2336-byte Mode 2 sectors without sync and header"
                        : "raw " + std::to_string(result.layout.sectorSize) + "-byte sectors";
    if (result.layout.sectorSize > kRawSectorSize) words += " with subchannel";
    words += result.mode == SectorMode::Mode1 ? ", Mode 1" : ", Mode 2 Form 1";
    if (result.kind != "raw image" && !result.kind.empty()) words += " (" + result.kind + ")";
    return words;
}

const char* LayoutKey(const VerifyResult& result) {
    // An ECM image's sectors carry no codes of their own, but are laid out all the same.
    if (!HasSectorCodes(result.layout)) return "plain";
    // A CHD's cooked sectors sit alone in frames of 2448 bytes.
    if (result.chdPacked && result.layout.dataOffset < 16) return "plain";
    return result.mode == SectorMode::Mode1 ? "rawMode1" : "rawMode2Form1";
}

const char* KindKey(SectorKind kind) {
    switch (kind) {
    case SectorKind::Intact: return "intact";
    case SectorKind::Repairable: return "repairable";
    case SectorKind::Damaged: return "damaged";
    case SectorKind::Unprotected: return "unprotected";
    }
    return "damaged";
}

const char* FaultKey(SectorFault fault) {
    switch (fault) {
    case SectorFault::None: return nullptr;
    case SectorFault::Codes: return "codes";
    case SectorFault::Address: return "address";
    case SectorFault::Mode: return "mode";
    case SectorFault::Incomplete: return "incomplete";
    case SectorFault::Unpacked: return "unpacked wrong";
    case SectorFault::Missing: return "missing";
    }
    return nullptr;
}


const char* OwnerKey(OwnerKind kind) {
    switch (kind) {
    case OwnerKind::File: return "file";
    case OwnerKind::Folder: return "folder";
    case OwnerKind::Descriptors: return "descriptors";
    case OwnerKind::PathTables: return "pathTables";
    }
    return "file";
}

std::string OwnerWords(const SectorOwner& owner) {
    switch (owner.kind) {
    case OwnerKind::File:
    case OwnerKind::Folder: return owner.imported ? Shown(owner.path) : Shown(owner.path) + " (not imported)";
    case OwnerKind::Descriptors: return "volume descriptors";
    case OwnerKind::PathTables: return "path tables";
    }
    return Shown(owner.path);
}

const OwnerSpan* SpanOf(const VerifyResult& result, const VerifyFinding& finding) {
    return result.ownersKnown ? &result.owners.Spans()[finding.span] : nullptr;
}

std::string OwnersWords(const VerifyResult& result, const VerifyFinding& finding) {
    const OwnerSpan* span = SpanOf(result, finding);
    if (span == nullptr) return "owner unknown";
    if (span->owners.empty()) return "unused space";
    std::string text;
    for (const std::uint32_t owner : span->owners) {
        if (!text.empty()) text += ", ";
        text += OwnerWords(result.owners.Owners()[owner]);
    }
    if (span->ownerCount > span->owners.size()) {
        text.append(" and ").append(std::to_string(span->ownerCount - span->owners.size())).append(" more");
    }
    return text;
}

// Whom damaged sectors reach: the files and folders an import takes, only
// others, or nothing that a record uses.
enum class DamageReach { Import, OtherRecords, NoRecord };

DamageReach DamageReaches(const VerifyResult& result) {
    // Findings not listed could lie anywhere.
    if (result.findingsLeftOut > 0) return DamageReach::Import;
    DamageReach reach = DamageReach::NoRecord;
    for (const VerifyFinding& finding : result.findings) {
        if (finding.verdict.kind != SectorKind::Damaged) continue;
        const OwnerSpan& span = result.owners.Spans()[finding.span];
        if (span.ownerCount > span.owners.size()) return DamageReach::Import;
        for (const std::uint32_t index : span.owners) {
            const SectorOwner& owner = result.owners.Owners()[index];
            if (owner.kind != OwnerKind::File && owner.kind != OwnerKind::Folder) continue;
            if (owner.imported) return DamageReach::Import;
            reach = DamageReach::OtherRecords;
        }
    }
    return reach;
}

std::string Sectors(const VerifyFinding& finding) {
    std::string text = std::to_string(finding.first);
    if (finding.count > 1) text.append("-").append(std::to_string(finding.first + finding.count - 1));
    return text;
}

std::string CountLine(const char* label, std::uint64_t count, std::size_t width, const char* note = "") {
    return Padded(label, 19) + RightAligned(std::to_string(count), width) + note + "\n";
}

// The volume's size against the image's, and whether the walk reached all
// of it.
std::string VolumeLines(const VerifyResult& result) {
    std::string text;
    if (result.volumeSectors) {
        text.append("Volume:  ").append(std::to_string(*result.volumeSectors)).append(" sectors (the image has ");
        text.append(std::to_string(result.imageSectors)).append(")\n");
    } else {
        text += "Volume:  unknown: the volume descriptor cannot be read (damaged, or not ISO 9660),\n"
                "         so every sector of the image was judged and what they belong to is unknown\n";
    }
    if (result.ownersKnown && result.walkResult != ExtractOk) {
        text += std::string("Note:    the directory walk stopped short (") + ExtractResultMessage(result.walkResult) +
                "); sectors of what it could not reach show as unused\n";
    }
    return text;
}

// How many sectors of each kind, the numbers in one column.
std::string CountLines(const VerifyResult& result) {
    const SectorCounts& counts = result.counts;
    const std::size_t width = std::to_string(std::max({counts.intact, counts.repairable, counts.damaged,
                                                       counts.unprotected, result.afterVolume, result.outsideTrack}))
                                  .size();
    std::string text;
    text += CountLine("Intact:", counts.intact, width);
    text += CountLine("Repairable:", counts.repairable, width);
    text += CountLine("Damaged:", counts.damaged, width);
    text += CountLine("Unprotected:", counts.unprotected, width);
    if (result.volumeSectors) {
        text += CountLine("After the volume:", result.afterVolume, width,
                          result.afterVolume > 0 ? " (not judged: audio tracks or padding)" : "");
    }
    if (result.outsideTrack > 0) {
        text += CountLine("Past the track:", result.outsideTrack, width,
                          " (not judged: a later track holds them)");
    }
    return text;
}

// The files and folders that lie in a later track than the data track:
// named, and not checked.
std::string OutsideTrackLines(const VerifyResult& result) {
    if (result.ownersOutsideTrack.empty()) return {};
    std::string text = result.trackNumber > 0 ? "\nIn track " + std::to_string(result.trackNumber + 1) +
                                                    " or later (past data track " + std::to_string(result.trackNumber) +
                                                    "), not checked:\n"
                                              : std::string("\nIn a later track than the data track, not checked:\n");
    for (const std::uint32_t owner : result.ownersOutsideTrack) {
        text.append("  ").append(OwnerWords(result.owners.Owners()[owner])).append("\n");
    }
    return text;
}

// A line per run of sectors that are not intact, with what they belong to;
// empty when every sector is.
std::string FindingLines(const VerifyResult& result) {
    if (result.findings.empty()) return {};
    std::string text = "\nSectors that are not intact:\n";
    std::size_t column = 0;
    for (const VerifyFinding& finding : result.findings) column = std::max(column, Sectors(finding).size());
    for (const VerifyFinding& finding : result.findings) {
        text.append("  ").append(Padded(Sectors(finding), column)).append("  ");
        text.append(Padded(KindKey(finding.verdict.kind), 11)).append("  ").append(OwnersWords(result, finding));
        if (finding.verdict.kind == SectorKind::Damaged) {
            text.append(" (").append(DescribeSectorFault(finding.verdict.fault)).append(")");
        }
        text += "\n";
    }
    if (result.findingsLeftOut > 0) {
        text.append("  ... and ").append(std::to_string(result.findingsLeftOut));
        text += " more runs of sectors, not listed\n";
    }
    return text;
}

// What damaged sectors mean for an import: it depends on whom they reach.
std::string DamageWords(const VerifyResult& result) {
    if (!result.ownersKnown) {
        return std::string("Damaged sectors cannot be mended, and which files they belong to is unknown.\n") +
               kDamagedImageAdvice + "\n";
    }
    switch (DamageReaches(result)) {
    case DamageReach::Import:
        return std::string("Damaged sectors cannot be mended: the files listed cannot be imported intact.\n") +
               kDamagedImageAdvice + "\n";
    case DamageReach::OtherRecords:
        return "Damaged sectors cannot be mended, but only files and folders that an import\n"
               "does not take use them: an import is not affected. A faithful copy of the\n"
               "image has none.\n";
    case DamageReach::NoRecord: break;
    }
    return "Damaged sectors cannot be mended, but no file or folder uses them: an import\n"
           "is not affected. A faithful copy of the image has none.\n";
}

// What the counts mean, and what to do about them.
std::string Verdict(const VerifyResult& result) {
    const SectorCounts& counts = result.counts;
    if (!result.volumeSectors && counts.damaged == 0) {
        return std::string("The image holds no readable ISO 9660 volume descriptor: it cannot be imported.\n") +
               kDamagedImageAdvice + "\n";
    }
    if (counts.repairable == 0 && counts.damaged == 0) {
        if (counts.unprotected == 0) return "Every sector is intact.\n";
        return "Every sector that carries codes is intact; the unprotected ones have none to check by.\n";
    }
    std::string text;
    if (counts.repairable > 0) {
        text += "Repairable sectors hold a few wrong bytes that their codes put right:\n"
                "'" + std::string(kProgramName) + " install --verify' imports the files mended.\n";
    }
    if (counts.damaged > 0) text += DamageWords(result);
    return text;
}

} // namespace

std::string VerifyText(const std::string& image, const VerifyResult& result) {
    const std::string text = "Image:   " + Shown(image) + "\nLayout:  " + LayoutWords(result) + "\n";
    if (result.chdPacked && !result.chdHunkCrcs) {
        return text + "\nchdman keeps no CRC or SHA-1 of a CHD it stores uncompressed, and its sectors were\n"
                      "stored without their codes: there is nothing to check them by.\n";
    }
    if (result.chdPacked) {
        const std::string codes =
            std::string("\nEach hunk of the image is held to its CRC and the whole to the SHA-1 its header\n") +
            (result.layout.dataOffset < 16 ? "keeps; its sectors were stored without their codes.\n"
                                           : "keeps; sector codes rebuilt on unpacking prove nothing, so they are not checked.\n");
        if (!result.chdDamage.empty()) return text + codes + "Damaged: " + result.chdDamage + ".\n";
        return text + codes + "Every hunk matches its CRC, and the whole its SHA-1.\n";
    }
    if (result.ecmPacked) {
        const std::string codes = "\nThe image was packed (ECM) without its sector codes: those rebuilt on reading prove\n"
                                  "nothing, so there is nothing to check its sectors by.\n";
        if (!result.ecmDamage.empty()) return text + codes + "Damaged: " + result.ecmDamage + ".\n";
        return text + codes + "Its unpacked bytes match the checksum at its end.\n";
    }
    if (!result.sectorCodes) {
        return text + "\nA plain image has no sector codes: there is nothing to check its sectors by.\n";
    }
    const std::string counted = text + VolumeLines(result) + "\n" + CountLines(result);
    const std::uint64_t judged = result.counts.Total();
    if (judged > 0 && result.counts.unprotected == judged) {
        return counted + "\nThe image was saved without its sector codes (zeros in their place): there is\n"
                         "nothing to check its sectors by.\n";
    }
    return counted + OutsideTrackLines(result) + FindingLines(result) + "\n" + Verdict(result);
}

namespace {

using Json = nlohmann::ordered_json;

// Paths from a disc need not be UTF-8; such bytes become U+FFFD, as in the
// status document.
std::string Dump(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// The files and folders in a later track than the data track.
Json PastTrackOwnersJson(const VerifyResult& result) {
    Json owners = Json::array();
    for (const std::uint32_t index : result.ownersOutsideTrack) {
        const SectorOwner& owner = result.owners.Owners()[index];
        owners.push_back({{"kind", OwnerKey(owner.kind)}, {"path", owner.path}});
    }
    return owners;
}

Json FindingJson(const VerifyResult& result, const VerifyFinding& finding) {
    Json owners = Json::array();
    const OwnerSpan* span = SpanOf(result, finding);
    if (span == nullptr) {
        owners.push_back({{"kind", "unknown"}, {"path", ""}});
    } else if (span->owners.empty()) {
        owners.push_back({{"kind", "unused"}, {"path", ""}});
    } else {
        for (const std::uint32_t index : span->owners) {
            const SectorOwner& owner = result.owners.Owners()[index];
            Json entry = {{"kind", OwnerKey(owner.kind)}, {"path", owner.path}};
            if (owner.kind == OwnerKind::File || owner.kind == OwnerKind::Folder) entry["imported"] = owner.imported;
            owners.push_back(std::move(entry));
        }
    }
    const char* fault = FaultKey(finding.verdict.fault);
    Json entry = {
        {"first", finding.first},
        {"count", finding.count},
        {"kind", KindKey(finding.verdict.kind)},
        {"fault", fault == nullptr ? Json(nullptr) : Json(fault)},
        {"owners", std::move(owners)},
    };
    if (span != nullptr && span->ownerCount > span->owners.size()) {
        entry["moreOwners"] = span->ownerCount - span->owners.size();
    }
    return entry;
}

// A value as a member of the document, indented by two.
std::string Member(const char* key, const Json& value) {
    std::string text = Dump(value, 2);
    std::string indented;
    for (const char c : text) {
        indented += c;
        if (c == '\n') indented += "  ";
    }
    return "  " + Dump(Json(key)) + ": " + indented;
}

} // namespace

void WriteVerifyJson(Output& out, const std::string& image, const VerifyResult& result) {
    const SectorCounts& counts = result.counts;
    const Json head = {
        {"image", image},
        {"layout", LayoutKey(result)},
        {"sectorSize", result.layout.sectorSize},
        {"sectorCodes", result.sectorCodes},
        {"ecmPacked", result.ecmPacked},
        {"ecmChecksum", !result.ecmPacked ? Json(nullptr) : Json(result.ecmDamage.empty() ? "matches" : "fails")},
        {"chdPacked", result.chdPacked},
        {"chdChecksum", !result.chdHunkCrcs ? Json(nullptr) : Json(result.chdDamage.empty() ? "matches" : "fails")},
        {"imageSectors", result.imageSectors},
        {"volumeSectors", result.volumeSectors ? Json(*result.volumeSectors) : Json(nullptr)},
        {"ownersKnown", result.ownersKnown},
        {"counts",
         {{"intact", counts.intact},
          {"repairable", counts.repairable},
          {"damaged", counts.damaged},
          {"unprotected", counts.unprotected}}},
        {"afterVolume", result.afterVolume},
        {"pastTrack", result.outsideTrack},
        {"pastTrackOwners", PastTrackOwnersJson(result)},
    };
    out.Document("{\n");
    for (const auto& [key, value] : head.items()) out.Document(Member(key.c_str(), value) + ",\n");
    // One finding at a time: a hundred thousand of them never make one
    // document in memory.
    if (result.findings.empty()) {
        out.Document("  \"findings\": [],\n");
    } else {
        out.Document("  \"findings\": [\n");
        for (std::size_t i = 0; i < result.findings.size(); ++i) {
            std::string text = Dump(FindingJson(result, result.findings[i]), 2);
            std::string indented = "    ";
            for (const char c : text) {
                indented += c;
                if (c == '\n') indented += "    ";
            }
            out.Document(indented + (i + 1 < result.findings.size() ? ",\n" : "\n"));
        }
        out.Document("  ],\n");
    }
    out.Document(Member("findingsLeftOut", result.findingsLeftOut) + "\n}\n");
}

int RunVerify(const Command& command) {
    // The bar only where a person watches; it goes to stderr, so never
    // into a JSON document.
    Output& output = Output::Program();
    const bool showBar = IsTerminal(stderr);
    ProgressDisplay display(output, showBar);
    VerifyOptions options;
    if (showBar) {
        options.progress = [&display](const Progress& progress) { display.Show(progress); };
    }
    const InterruptCatcher interrupt;
    options.stopRequested = [&interrupt] { return interrupt.Requested(); };

    // gog and steam name the image status finds, as they do for install; a
    // folder is no image.
    const InstallSource found = ResolveImageSource(command.source);
    if (!found.error.empty()) return output.Fail(found.error);
    const std::string& image = found.path;
    if (found.isDisc) {
        output.Line(image + " is read through its files, which carry no sector codes: there is nothing to check");
        return 0;
    }

    options.imports = IsWantedPath;
    const VerifyResult result = VerifyImage(image, options);
    display.Finish();
    for (const std::string& note : result.notes) output.Fail(note);
    switch (result.status) {
    case VerifyStatus::Done: break;
    case VerifyStatus::Stopped: output.Fail("interrupted"); return interrupt.ExitStatus();
    case VerifyStatus::CannotOpen:
        if (!result.error.empty()) {
            return output.Fail(result.error);
        }
        return output.Fail(image + ": " + ExtractResultMessage(ExtractCannotOpen));
    case VerifyStatus::ReadFailed:
        return output.Fail(image + ": reading the image failed");
    }
    if (!result.recognised) {
        // Neither sectors nor a volume descriptor: nothing says this is a disc image.
        return output.Fail(image + ": no disc image" + WhatWasTried(false));
    }
    if (command.json) {
        WriteVerifyJson(output, image, result);
    } else {
        output.Lines(VerifyText(image, result));
    }
    return VerifiedSound(result) ? 0 : 1;
}

} // namespace quarrow::cli
