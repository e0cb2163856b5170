// SPDX-License-Identifier: GPL-2.0-or-later
// What the last build of a project made, kept in its work folder (state.txt) so that the next
// build redoes only what changed: the files it read, with their size, time and content hash, and
// for each output the key of everything it was made from.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// FNV-1a, 64 bits: the content hashes and step keys of the build.
class Hasher {
public:
    Hasher& Add(const void* data, size_t size);
    Hasher& Add(const std::string& text);   // its length, then its bytes
    Hasher& Add(uint64_t value);
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

class BuildState {
public:
    // An output as last made: the key of its inputs, its content hash, and lines of its own
    // (anchors, warnings) that the build keeps with it.
    struct Step {
        uint64_t key = 0;
        uint64_t hash = 0;
        std::vector<std::string> lines;
    };

    // Reads the state a build with the same `tool` left; anything else starts afresh.
    void Load(const std::string& path, const std::string& tool);
    bool Save(const std::string& path) const;

    // The content hash of a file, read anew only when its size or modification time is not the
    // one recorded. False when it cannot be read.
    bool FileHash(const std::string& path, uint64_t* hash);

    // The step an output was last made by when it was made from `key`; nullptr otherwise.
    const Step* Fresh(const std::string& output, uint64_t key) const;
    Step& Made(const std::string& output, uint64_t key, uint64_t hash);
    Step* Find(const std::string& output);
    void Forget(const std::string& output) { steps_.erase(output); }
    // Drops what this build did not touch (sources that are gone).
    void KeepOnly(const std::vector<std::string>& outputs, const std::vector<std::string>& files);

private:
    struct File {
        int64_t size = -1, time = 0;
        uint64_t hash = 0;
    };
    std::string tool_;
    std::map<std::string, File> files_;
    std::map<std::string, Step> steps_;
};

// The whole file's content hash; false when it cannot be read.
bool HashFile(const std::string& path, uint64_t* hash);
