// SPDX-License-Identifier: GPL-2.0-or-later
// pack, list, unpack: the resource archive on the host, through the same layout rules as
// CResource.
#include <limits.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "format/archive.h"
#include "machine/host_text.h"
#include "tools/archive/host_archive.h"
#include "tools/commands.h"
#include "tools/io/tool_files.h"

namespace fs = std::filesystem;

namespace {

// An entry name as text: up to 12 characters, with anything unprintable shown as \xNN.
std::string ShownName(const ArchiveEntry& entry) {
    // The empty case is caught here because PrintableName would turn it into two quote marks; an
    // unnamed entry shows as blank instead. An escaped byte takes four characters, so a shown name
    // can be wider than 12.
    return entry.name[0] != 0 ? PrintableName(EntryName(entry)) : std::string();
}

// The archive on the host, or one error line that starts with its path.
bool ReadArchive(const std::string& path, HostArchive* archive, std::string* error) {
    std::string why;
    if (archive->Read(path, &why) == HostArchive::READ) return true;
    *error = path + ": " + why;
    return false;
}

}  // namespace

// The first path is the archive to write and the rest are the files to pack. The whole archive is
// built in memory and written in one call at the end, so an error in reading, naming or packing a
// file returns before the output path is touched.
int CmdPack(int argc, char** argv) {
    const char* cmd = argv[0];
    bool store = false;
    std::vector<std::string> paths;
    // Turned off by "--", after which a file whose name starts with a dash can be given. A lone
    // "-" is taken as a path in either case.
    bool options = true;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--store") {
            store = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return ToolError(cmd, "unknown option '%s'", arg.c_str());
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() < 2) return ToolError(cmd, "need an archive name and at least one file (see --help)");
    const std::string out = paths[0];
    paths.erase(paths.begin());
    // A second run over the same glob would pack the archive into itself.
    std::error_code ec;
    // The index moves on only when a path is kept, because erasing one brings the next path into
    // the same slot.
    for (size_t i = 0; i < paths.size();) {
        // This compares the files themselves, so another spelling of the archive's path is caught
        // too. On an error, as when the archive does not exist yet, the result is false and the
        // path stays; a missing input is reported later by ReadInput.
        if (!fs::equivalent(paths[i], out, ec)) {
            i++;
            continue;
        }
        std::fprintf(stderr, "jqtool %s: %s: not packed: it is the archive being written\n", cmd,
                     HostQuoted(paths[i], PATH_MAX).c_str());
        paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (paths.empty()) return ToolError(cmd, "no file to pack but the archive itself");
    // Dividing the space left after the header bounds the count without a product that could
    // overflow, and keeps header and directory together within INT32_MAX.
    if (paths.size() > static_cast<size_t>((INT32_MAX - ARCHIVE_HEADER_BYTES) / ARCHIVE_ENTRY_BYTES))
        return ToolError(cmd, "too many files");
    if (!ArchiveLzoReady()) return ToolError(cmd, "the LZO library failed its initialisation check");

    std::vector<PackedEntry> entries;
    std::unordered_set<std::string> names;   // as the reader compares them
    // Starts with the header and directory and then grows by each entry's stored bytes. It is 64
    // bits wide so that it can pass INT32_MAX and be caught by the check in the loop.
    int64_t total = ARCHIVE_HEADER_BYTES + static_cast<int64_t>(ARCHIVE_ENTRY_BYTES) * paths.size();
    for (const std::string& path : paths) {
        // Only the part after the last slash is stored: "art/cover.btm" becomes "cover.btm".
        size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Both come from the command line, and a glob brings any name a folder holds.
        const std::string shown = HostQuoted(path, PATH_MAX), shownName = HostQuoted(name);
        // This comes before the duplicate check because ResourceKey looks at the first 12
        // characters only, and PackEntry would cut a longer name without a word.
        if (name.size() > static_cast<size_t>(ARCHIVE_NAME_LENGTH))
            return ToolError(cmd, "%s: name '%s' is longer than 12 characters", shown.c_str(), shownName.c_str());
        if (!PlainFileName(name.c_str()))
            return ToolError(cmd, "%s: '%s' is not a plain file name", shown.c_str(), shownName.c_str());
        // "a/PAGE.JQA" and "b/page.jqa" both give the key "page.jqa". Packing both would leave the
        // second one out of the reader's reach, since a name leads to its first entry.
        if (!names.insert(ResourceKey(name.c_str())).second)
            return ToolError(cmd, "%s: entry name '%s' given twice (names ignore case)", shown.c_str(),
                             shownName.c_str());

        if (fs::is_directory(path, ec))
            return ToolError(cmd, "%s: a folder; pack takes files (the folder's own: %s/*)", shown.c_str(),
                             shown.c_str());
        std::vector<uint8_t> data;
        std::string why;
        if (!ReadInput(path, kEntryInput, &data, &why)) return ToolError(cmd, "%s: %s", shown.c_str(), why.c_str());
        PackedEntry& entry = entries.emplace_back();
        if (!PackEntry(name, data, store ? Packing::STORE : Packing::BEST, &entry, &why))
            return ToolError(cmd, "%s: %s", shown.c_str(), why.c_str());
        // Counts the bytes as stored, so a file that compressed well adds its packed length and
        // not its full size.
        total += static_cast<int64_t>(entry.stored.size());
        if (total > INT32_MAX) return ToolError(cmd, "archive would be larger than 2 GiB");
    }

    std::vector<uint8_t> archive = ArchiveBytes(entries);
    std::string why;
    if (!WriteOutput(out, archive, &why)) return ToolError(cmd, "%s: %s", out.c_str(), why.c_str());
    return 0;
}

// Works from the directory and offsets alone and decompresses nothing, so damaged LZO data does
// not show here; CmdUnpack finds it. Entries with a note do not change the exit status.
int CmdList(int argc, char** argv) {
    const char* cmd = argv[0];
    if (argc != 2) return ToolError(cmd, "need one archive (see --help)");
    HostArchive archive;
    std::string error;
    if (!ReadArchive(argv[1], &archive, &error)) return ToolError(cmd, "%s", error.c_str());
    for (int32_t i = 0; i < archive.count; i++) {
        const ArchiveEntry& entry = archive.directory[i];
        const char* note = "";
        // An entry that is both undeliverable and hidden gets only the first note.
        if (!ArchiveEntryDeliverable(entry, archive.offsets[i])) note = "  (cannot be fetched)";
        else if (archive.FirstOfName(i) != i) note = "  (hidden by an earlier entry of that name)";
        // The first number is the size the reader would deliver, the second the bytes taken up in
        // the archive.
        std::printf("%-12s %10d %10d %s%s\n", ShownName(entry).c_str(), entry.size, ArchiveStoredLength(entry),
                    ArchiveEntryCompressed(entry) ? "compressed" : "plain", note);
    }
    return 0;
}

// Errors before the loop end the command. Inside the loop a bad entry is reported and skipped so
// that the others still come out, and status keeps what the latest ToolError returned.
int CmdUnpack(int argc, char** argv) {
    const char* cmd = argv[0];
    if (argc != 3) return ToolError(cmd, "need an archive and a folder (see --help)");
    if (!ArchiveLzoReady()) return ToolError(cmd, "the LZO library failed its initialisation check");
    HostArchive archive;
    std::string error;
    // The archive is read before the folder is made, so a wrong archive path leaves no new folder
    // behind.
    if (!ReadArchive(argv[1], &archive, &error)) return ToolError(cmd, "%s", error.c_str());
    std::string folder = argv[2], why;
    if (!HostMakeFolder(folder, &why, true)) return ToolError(cmd, "%s: %s", folder.c_str(), why.c_str());

    int status = 0;
    for (int32_t i = 0; i < archive.count; i++) {
        const ArchiveEntry& entry = archive.directory[i];
        // With "A.TXT" as entry 0 and "a.txt" as entry 3, FirstOfName(3) is 0 and entry 3 is
        // skipped. Only names are compared, so a later entry stays hidden even when the first one
        // is damaged.
        if (int32_t first = archive.FirstOfName(i); first != i) {   // the reader only ever fetches the first
            status = ToolError(cmd, "entry %d '%s' is hidden by entry %d '%s' (names ignore case); not written", i,
                               ShownName(entry).c_str(), first, ShownName(archive.directory[first]).c_str());
            continue;
        }
        // The name comes out of the archive's own bytes and is joined to the folder's path below,
        // so it has to pass this check before a path is built from it.
        if (!PlainFileName(entry.name)) {
            status = ToolError(cmd, "entry %d: '%s' is not a plain file name; not written", i,
                               ShownName(entry).c_str());
            continue;
        }
        std::vector<uint8_t> data;
        if (!archive.Fetch(i, &data, &why)) {
            status = ToolError(cmd, "entry %d '%s' cannot be fetched (damaged); not written", i,
                               ShownName(entry).c_str());
            continue;
        }
        // A link, a FIFO or a device of that name in the folder is not written through.
        const std::string path = folder + "/" + EntryName(entry);
        if (!WriteOutput(path, data, &why)) status = ToolError(cmd, "%s: %s", path.c_str(), why.c_str());
    }
    return status;
}
