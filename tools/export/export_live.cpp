// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/export/export_live.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "tools/io/tool_files.h"

namespace fs = std::filesystem;

// Links exported pages to the live reader and puts that reader, with the issue it shows, beside
// the site. CheckLiveReader tells whether a folder holds the reader's needed files, and
// WriteLiveReader, which relies on that check having passed, copies them and the issue and ends
// with a list of the issue's files. LiveHref builds addresses as text and touches no files, so its
// default path has to agree with the folder WriteLiveReader fills.
std::string LiveHref(const std::string& page, const std::string& at, const std::string& prefix) {
    std::string href = (prefix.empty() ? std::string(LIVE_FOLDER) + "/index.html?back=../" : prefix) + page;
    if (at.empty()) return href;
    // Straight to the page the reader was looking at: the setup screen passed, no intro.
    href += "&nosetup&nointro#";
    const char* hex = "0123456789ABCDEF";
    // The unsigned type matters: a byte such as 0xE9 must shift to 14 and give "%E9", where a
    // negative char would index outside hex. A space becomes "%20", while "reader.jqa/2" passes
    // unchanged.
    for (unsigned char c : at) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-' || c == '/';
        href += plain ? std::string(1, char(c)) : std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return href;
}

bool CheckLiveReader(const fs::path& reader, std::string* error) {
    std::error_code ec;
    for (const char* need : {"index.html", "jqreader.js", "jqreader.wasm"})
        if (!fs::is_regular_file(reader / need, ec)) {
            *error = reader.string() + " is not the web build's site (make web): it has no " + need;
            return false;
        }
    return true;
}

// Stops at the first failure and leaves what has been copied so far in place. The file list comes
// last, so it is written once all the files it names are there.
bool WriteLiveReader(const fs::path& reader, const fs::path& source, bool folder, const fs::path& out,
                     std::string* error) {
    std::error_code ec;
    fs::path live = out / LIVE_FOLDER, issue = live / "issue";
    std::string why;
    // Both helpers report success as "error is still empty", which is why error is cleared before
    // their first use.
    auto make = [&](const fs::path& path) {
        if (!HostMakeFolder(path.string(), &why)) *error = "cannot make " + path.string() + ": " + why;
        return error->empty();
    };
    auto copy = [&](const fs::path& from, const fs::path& to, const InputKind& kind) {
        std::vector<uint8_t> bytes;
        // The whole file is read before anything is written, so an unreadable source does not
        // touch its target.
        if (!ReadInput(from.string(), kind, &bytes, &why))
            *error = "cannot copy " + from.string() + ": " + why;
        else if (!WriteOutput(to.string(), bytes, &why))
            *error = "cannot copy " + from.string() + " to " + to.string() + ": " + why;
        return error->empty();
    };
    error->clear();
    if (!make(live)) return false;
    fs::remove_all(issue, ec);   // an earlier export's issue (a link there goes, not what it names)
    if (!make(issue)) return false;
    // The reader's own files: the regular files at the top of its site. A link there is not the
    // reader's, wherever it leads.
    for (const fs::directory_entry& entry : fs::directory_iterator(reader, ec)) {
        std::error_code type;
        // symlink_status looks at the entry itself, where is_regular_file would follow a link.
        // Subfolders fail the test too, which keeps the reader's own issue folder out.
        if (entry.symlink_status(type).type() == fs::file_type::regular &&
            !copy(entry.path(), live / entry.path().filename(), kEntryInput))
            return false;
    }

    std::vector<std::string> names;
    if (folder) {
        if (!make(issue / "data")) return false;
        for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
            if (!entry.is_regular_file()) continue;
            // One relative name serves as the copy's place under the issue folder and as its line
            // in files.txt.
            std::string name = "data/" + entry.path().filename().string();
            if (!copy(entry.path(), issue / name, kEntryInput)) return false;
            names.push_back(name);
        }
    } else {
        if (!copy(source, issue / "jq_ruvo.dat", kArchiveInput)) return false;
        names.push_back("jq_ruvo.dat");
    }
    // Directory order is unspecified; sorting gives the same list for the same set of files.
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) list += name + "\n";
    if (!WriteOutput((issue / "files.txt").string(), list, &why)) {
        *error = "cannot write " + (issue / "files.txt").string() + ": " + why;
        return false;
    }
    return true;
}
