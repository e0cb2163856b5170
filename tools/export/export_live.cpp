#include "tools/export/export_live.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string LiveHref(const std::string& page) { return std::string(LIVE_FOLDER) + "/index.html?back=../" + page; }

bool CheckLiveReader(const fs::path& reader, std::string* error) {
    std::error_code ec;
    for (const char* need : {"index.html", "jqreader.js", "jqreader.wasm"})
        if (!fs::is_regular_file(reader / need, ec)) {
            *error = reader.string() + " is not the web build's site (make web): it has no " + need;
            return false;
        }
    return true;
}

bool WriteLiveReader(const fs::path& reader, const fs::path& source, bool folder, const fs::path& out,
                     std::string* error) {
    std::error_code ec;
    fs::path live = out / LIVE_FOLDER, issue = live / "issue";
    fs::remove_all(issue, ec);   // an earlier export's issue
    fs::create_directories(issue, ec);
    auto copy = [&](const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) *error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
        return !ec;
    };
    // The reader's own files: those at the top of its site.
    for (const fs::directory_entry& entry : fs::directory_iterator(reader, ec))
        if (entry.is_regular_file() && !copy(entry.path(), live / entry.path().filename())) return false;

    std::vector<std::string> names;
    if (folder) {
        fs::create_directories(issue / "data", ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
            if (!entry.is_regular_file()) continue;
            std::string name = "data/" + entry.path().filename().string();
            if (!copy(entry.path(), issue / name)) return false;
            names.push_back(name);
        }
    } else {
        if (!copy(source, issue / "jq_ruvo.dat")) return false;
        names.push_back("jq_ruvo.dat");
    }
    std::sort(names.begin(), names.end());
    std::ofstream list(issue / "files.txt", std::ios::binary | std::ios::trunc);
    for (const std::string& name : names) list << name << "\n";
    list.close();
    if (!list) {
        *error = "cannot write " + (issue / "files.txt").string();
        return false;
    }
    return true;
}
