// SPDX-License-Identifier: GPL-2.0-or-later
// Fixtures for the resource and archive tests: a scratch current folder, files, and archives
// built here with every field settable, damaged ones included.
#pragma once
#include <lzo/lzo1x.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace restest {

namespace fs = std::filesystem;

// A scratch folder made the current one; the previous one is back at the end.
class TempFolder {
public:
    TempFolder() : previous_(fs::current_path()) {
        if (!folder_.Made()) std::abort();
        fs::current_path(folder_.Path());
    }
    ~TempFolder() { fs::current_path(previous_); }
    const fs::path& Path() const { return folder_.Path(); }

private:
    fs::path previous_;
    testsupport::ScratchFolder folder_{"jqres-"};
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// LZO1X-999, as jqtool pack makes it.
inline std::string Compress(const std::string& data) {
    if (lzo_init() != LZO_E_OK) std::abort();
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    std::string out(data.size() + data.size() / 16 + 64 + 3, '\0');
    lzo_uint length = out.size();
    lzo1x_999_compress(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                       reinterpret_cast<uint8_t*>(out.data()), &length, work.data());
    out.resize(length);
    return out;
}

// One directory record and its stored bytes, with every field settable, damaged ones included.
struct Entry {
    std::string name;      // the first 12 bytes are stored
    uint32_t flags;
    int32_t size;
    int32_t packedSize;
    std::string stored;
};

inline Entry Plain(const std::string& name, const std::string& data) {
    return {name, 0, static_cast<int32_t>(data.size()), 0, data};
}
inline Entry Packed(const std::string& name, const std::string& data) {
    std::string packed = Compress(data);
    return {name, 1, static_cast<int32_t>(data.size()), static_cast<int32_t>(packed.size()), packed};
}

inline void PutI32(std::string* out, int64_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) out->push_back(static_cast<char>(v >> (8 * i)));
}

// count < 0: the number of entries.
inline std::string BuildArchive(const std::vector<Entry>& entries, int64_t count = -1) {
    std::string out;
    PutI32(&out, count < 0 ? static_cast<int64_t>(entries.size()) : count);
    for (const Entry& e : entries) {
        std::string name = e.name.substr(0, 12);
        name.resize(12, '\0');
        out += name;
        PutI32(&out, e.flags);
        PutI32(&out, e.size);
        PutI32(&out, e.packedSize);
    }
    for (const Entry& e : entries) out += e.stored;
    return out;
}

// Bytes that compress well and are not all alike: a picture-like ramp with some noise.
inline std::string Pattern(size_t size, uint32_t seed = 1) {
    std::string out(size, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < size; i++) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<char>((i / 64) + ((state >> 16) % 4 == 0 ? (state >> 24) : 0));
    }
    return out;
}

}  // namespace restest

namespace restest {

// Runs a shell command; its exit status, or -1 when it did not exit normally.
inline int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A python3 that has the lzo module, or "" when there is none.
inline std::string LzoPython() {
    for (std::string candidate : {std::string("python3"), std::string(SYSTEM_PYTHON3)}) {
        if (candidate.empty() || candidate.find("NOTFOUND") != std::string::npos) continue;
        if (Shell(Quote(candidate) + " -c 'import lzo' >/dev/null 2>&1") == 0) return candidate;
    }
    return "";
}

}  // namespace restest
