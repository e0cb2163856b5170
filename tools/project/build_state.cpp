// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/build_state.h"

#include <sys/stat.h>
#include <time.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tools/io/tool_files.h"

Hasher& Hasher::Add(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; i++) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    return *this;
}

Hasher& Hasher::Add(const std::string& text) {
    Add(uint64_t(text.size()));
    return Add(text.data(), text.size());
}

Hasher& Hasher::Add(uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = uint8_t(value >> (8 * i));
    return Add(bytes, sizeof bytes);
}

bool HashFile(const std::string& path, uint64_t* hash) {
    std::string why;
    int fd = HostOpenRegular(path, &why);
    if (fd < 0) return false;
    Hasher h;
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0) h.Add(block, size_t(n));
    close(fd);
    *hash = h.Value();
    return n == 0;
}

namespace {

// Fields of a state line are separated by tabs; a path holds none.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

uint64_t Hex(const std::string& s) {
    return std::strtoull(s.c_str(), nullptr, 16);
}

std::string Hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

void BuildState::Load(const std::string& path, const std::string& tool) {
    tool_ = tool;
    files_.clear();
    steps_.clear();
    std::vector<uint8_t> bytes;
    std::string why, line;
    if (!ReadInput(path, kProjectInput, &bytes, &why)) return;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    if (!std::getline(in, line) || line != "jqbuild\t1\t" + tool) return;
    Step* step = nullptr;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        if (f.size() == 5 && f[0] == "file") {
            files_[f[1]] = File{std::strtoll(f[2].c_str(), nullptr, 10), std::strtoll(f[3].c_str(), nullptr, 10), Hex(f[4])};
        } else if (f.size() == 4 && f[0] == "step") {
            step = &steps_[f[1]];
            *step = Step{Hex(f[2]), Hex(f[3]), {}};
        } else if (f.size() >= 1 && f[0] == "+" && step) {
            step->lines.push_back(line.substr(2));
        }
    }
}

bool BuildState::Save(const std::string& path) const {
    std::ostringstream out;
    out << "jqbuild\t1\t" << tool_ << "\n";
    for (const auto& [name, file] : files_)
        out << "file\t" << name << "\t" << file.size << "\t" << file.time << "\t" << Hex(file.hash) << "\n";
    for (const auto& [name, step] : steps_) {
        out << "step\t" << name << "\t" << Hex(step.key) << "\t" << Hex(step.hash) << "\n";
        for (const std::string& line : step.lines) out << "+\t" << line << "\n";
    }
    std::string why;
    return WriteOutput(path, out.str(), &why);
}

bool BuildState::FileHash(const std::string& path, uint64_t* hash) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    int64_t time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    File& file = files_[path];
    if (file.size == int64_t(st.st_size) && file.time == time) {
        *hash = file.hash;
        return true;
    }
    if (!HashFile(path, hash)) {
        files_.erase(path);
        return false;
    }
    // A file changed within the last seconds may change again within the same tick of its clock,
    // unseen by size and time: its hash is taken anew next time.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bool settled = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - time > 2000000000;
    file = File{int64_t(st.st_size), settled ? time : -1, *hash};
    return true;
}

const BuildState::Step* BuildState::Fresh(const std::string& output, uint64_t key) const {
    auto found = steps_.find(output);
    return found != steps_.end() && found->second.key == key ? &found->second : nullptr;
}

BuildState::Step& BuildState::Made(const std::string& output, uint64_t key, uint64_t hash) {
    Step& step = steps_[output];
    step = Step{key, hash, {}};
    return step;
}

BuildState::Step* BuildState::Find(const std::string& output) {
    auto found = steps_.find(output);
    return found == steps_.end() ? nullptr : &found->second;
}

void BuildState::KeepOnly(const std::vector<std::string>& outputs, const std::vector<std::string>& files) {
    std::set<std::string> keepSteps(outputs.begin(), outputs.end()), keepFiles(files.begin(), files.end());
    for (auto it = steps_.begin(); it != steps_.end();) it = keepSteps.count(it->first) ? std::next(it) : steps_.erase(it);
    for (auto it = files_.begin(); it != files_.end();) it = keepFiles.count(it->first) ? std::next(it) : files_.erase(it);
}
