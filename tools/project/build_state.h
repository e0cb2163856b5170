// SPDX-License-Identifier: GPL-2.0-or-later
// What the last build of a project made, kept in its work folder (state.txt) so that the next
// build redoes only what changed: the files it read, with their size, time and content hash, and
// for each output (a step, named by its path in the work folder) the key of everything it was made
// from, its content hash and the lines the build keeps with it (anchors, warnings, ...).
//
// The state comes from a folder anyone may have written to, so it is read as outside input: every
// line must have its form, or the whole state is dropped. Its steps are also the only outputs a
// build may remove: a file of the work folder that no step names is never deleted.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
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

// A line kept with a step: a kind ("anchor", "warning", ...), then its fields, between tabs. Texts
// are escaped so that a line stays one line; KeptFields gives them back as they were.
std::string KeptLine(std::initializer_list<std::string_view> fields);
std::vector<std::string> KeptFields(const std::string& line);
// A number field of a line that the state's reader has checked.
int64_t KeptNumber(const std::string& field);

// The work folder's own folders, one for each kind of output. A step is named FOLDER/NAME after
// its output, or NAME for a file at the top of the work folder, or "archive" for OUT.
inline constexpr const char* kWorkFolders[] = {"pictures", "fonts", "docs", "packed", "packed-fast"};
constexpr const char* kStateName = "state.txt";

// A name at the top of a work folder that the build or the preview uses ("docs", "preview",
// "state.txt", ...): no source may lie there.
bool OwnWorkName(std::string_view name);

// What a state holds besides its files: its first word, the names its steps may have and the
// lines each step may keep. A line's fields come split at its tabs, the kind ("+") first. The
// project build's is the default; another tool's state (jqtool library's) brings its own.
struct StateForm {
    std::string_view magic;
    bool (*stepName)(std::string_view step);
    bool (*lineFits)(std::string_view step, const std::vector<std::string_view>& fields);
};
extern const StateForm kBuildStateForm;

// A field of a kept line that KeptFields reads back: its escapes are KeptLine's.
bool KeptTextField(std::string_view field);

class BuildState {
public:
    explicit BuildState(const StateForm& form = kBuildStateForm) : form_(&form) {}

    struct Step {
        uint64_t key = 0;
        uint64_t hash = 0;
        std::vector<std::string> lines;   // KeptLine's
        int64_t size = -1, time = -1;     // of the output file as last seen (-1: to be hashed)
        bool kept = false;                // this build made or used the output
    };

    enum Loaded {
        ABSENT,    // no state: a new work folder
        READ,
        FOREIGN,   // left by another jqtool: its steps say what it made, none is used again
        DROPPED,   // unreadable, or a line out of form (*why says which): nothing is known
    };
    // The state at `path`, as a build by `tool` would use it.
    Loaded Load(const std::string& path, const std::string& tool, std::string* why);
    // Written only when something changed since it was read.
    bool Save(const std::string& path, std::string* why);

    // Whether the first line of `head` (a file's first bytes) is a project build's state: the work
    // folder's mark.
    static bool IsState(std::string_view head);

    // The content hash of a file, read anew only when its size or modification time is not the
    // one recorded. False when it cannot be read. The file is one this build uses.
    bool FileHash(const std::string& path, uint64_t* hash);

    // The step an output was last made by; nullptr when there is none, or when the state is
    // another jqtool's and this build has not made it. Fresh: only when it was made from `key`.
    Step* Find(const std::string& output);
    Step* Fresh(const std::string& output, uint64_t key) {
        Step* step = Find(output);
        return step && step->key == key ? step : nullptr;
    }
    // An output made by this build, and kept; Wrote records the file it was written to.
    Step& Made(const std::string& output, uint64_t key, uint64_t hash);
    void Wrote(Step* step, const std::string& path);
    // Whether the file at `path` still holds the bytes the step made: its size and time are the
    // ones recorded, or else its content hash is the step's.
    bool Intact(Step* step, const std::string& path);
    // An output this build uses as it is (or will use: "archive" after a failed build).
    void Keep(const std::string& output);
    void Forget(const std::string& output);
    // The outputs in `folders` ("pictures", ...) that the state names and this build has not kept,
    // as "pictures/NAME".
    std::vector<std::string> Unkept(std::initializer_list<std::string_view> folders) const;
    // Drops the steps this build did not keep and the files it did not use (sources that went).
    void DropUnused();

private:
    struct File {
        int64_t size = -1, time = 0;
        uint64_t hash = 0;
        bool used = false;
    };
    const StateForm* form_;
    std::string tool_;
    bool foreign_ = false;   // steps known, none fresh
    bool changed_ = true;
    std::unordered_map<std::string, File> files_;
    std::unordered_map<std::string, Step> steps_;
};

// The whole file's content hash; false when it cannot be read.
bool HashFile(const std::string& path, uint64_t* hash);
