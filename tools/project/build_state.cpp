// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/build_state.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "format/archive.h"
#include "format/document.h"
#include "tools/io/tool_files.h"

// Keeps the record that lets a build skip work: hashes of the files it read, and for each output a
// step with its key, hash and kept lines. Load fills the two tables from tab-separated text and
// checks the lines against Forms, dropping everything at the first bad one. During the build
// FileHash, Made and Keep mark entries as used or kept, while Find and Intact tell whether an old
// output still serves. Unkept and DropUnused go by those marks, so they belong after that work,
// and Save comes last. The changed_ flag carries through all of this and decides whether Save
// writes.
Hasher& Hasher::Add(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The xor comes before the multiplication, as FNV-1a has it, and the product wraps at 64 bits.
    // The value carries over between calls, so a key depends on the order in which its parts are
    // added.
    for (size_t i = 0; i < size; i++) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    return *this;
}

Hasher& Hasher::Add(const std::string& text) {
    // The length keeps neighbouring texts apart: without it "ab" then "c" would hash like "a" then
    // "bc".
    Add(uint64_t(text.size()));
    return Add(text.data(), text.size());
}

Hasher& Hasher::Add(uint64_t value) {
    uint8_t bytes[8];
    // Lowest byte first whatever the machine's byte order, so 0x0102 is hashed as 02, 01 and six
    // zeros.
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
    // A read error leaves n at -1. *hash then covers only the part that was read, so it counts
    // only when this returns true.
    return n == 0;
}

namespace {

// A state with another version in its header is loaded as FOREIGN, not dropped: its steps still
// name its outputs.
constexpr std::string_view kVersion = "2";
// A line is about one source or output; none comes near the largest source a build reads.
constexpr size_t kLongestLine = 16u << 20;

// Cuts at every tab, so n tabs give n + 1 fields and an empty line gives one empty field; callers
// may thus read the first field unchecked. The fields are views into `line` and last no longer
// than its bytes.
void Split(std::string_view line, std::vector<std::string_view>* fields) {
    fields->clear();
    for (size_t at = 0;;) {
        size_t tab = line.find('\t', at);
        fields->push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) return;
        at = tab + 1;
    }
}

// Texts in a line: backslash, tab, line ends and NUL escaped.
std::string Escape(std::string_view text) {
    // The backslash has to be escaped as well, or a text holding a backslash and a "t" would come
    // back as a tab.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

// The strict reverse of Escape: a raw NUL, an unknown escape or a backslash at the very end is
// refused. After a refusal *out holds the part read so far.
bool Unescape(std::string_view text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\0') return false;   // written as \0
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case '0': *out += '\0'; break;
        default: return false;
        }
    }
    return true;
}

bool Decimal(std::string_view text, int64_t low, int64_t high, int64_t* out) {
    int64_t value = 0;
    // from_chars takes no leading space or plus sign and reports overflow. Since it stops at the
    // first character that is no digit, the end must be compared too: "12x" would otherwise pass
    // as 12.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < low || value > high)
        return false;
    *out = value;
    return true;
}

bool Hex(std::string_view text, uint64_t* out) {
    // Save writes 16 digits with leading zeros, so another length is out of form.
    if (text.size() != 16) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

// A file's modification time, or -1 when it changed within the last seconds: it may change again
// within the same tick of its clock, unseen by size and time, so its hash is taken anew next time.
int64_t SettledTime(const struct stat& st) {
    const int64_t time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A file changed 1.5 seconds ago gives -1, one changed 3 seconds ago gives its time. A time
    // ahead of the clock makes the difference negative and gives -1 too.
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - time > 2000000000 ? time : -1;
}

std::string Hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The forms of the lines kept with each kind of step: a field is a number within bounds or a
// text; where `repeats`, the last may come any number of times, none included.
struct FieldForm {
    bool text;
    // Both bounds belong to the range; a text field leaves them unused.
    int64_t low = 0, high = 0;
};
constexpr FieldForm kText{true};
constexpr FieldForm Number(int64_t low, int64_t high) { return FieldForm{false, low, high}; }
constexpr FieldForm kCount = Number(0, INT32_MAX);

struct Form {
    std::string_view folder, kind;
    std::vector<FieldForm> fields;
    // A repeated field takes the form of the last one in `fields`.
    bool repeats = false;
};

const std::vector<Form>& Forms() {
    // BuildLineFits refuses a kind that has no row for its folder, and Load then drops the whole
    // state. A new kind of kept line, or a new field in one, therefore needs its row changed here
    // as well.
    static const std::vector<Form> forms = {
        // a warning said again when the output is taken as it is: file, line, column, kind, message
        {"fonts", "warning", {kText, kCount, kCount, kText, kText}},
        {"fonts", "flaw", {Number(0, 2), Number(0, 255), Number(0, 0x10FFFF)}},   // FontFlaw's kind, byte, character
        {"docs", "anchor", {kText, Number(1, DOC_MOST_PAGES)}},
        {"docs", "link", {kText, kText, kCount, kCount, kCount}, true},
        {"docs", "pictures", {kCount}, true},
        {"docs", "links", {kCount}, true},
        {"docs", "warning", {kText, kCount, kCount, kText, kText}},
        {"docs", "uses", {Number(0, 31), kText}, true},
        {"packed", "stored", {Number(0, 1), kCount, kCount}},
        {"packed-fast", "stored", {Number(0, 1), kCount, kCount}},
        {"archive", "warning", {kText, kCount, kCount, kText, kText}},
        {"", "warning", {kText, kCount, kCount, kText, kText}},   // the closing text's
    };
    return forms;
}

// The folder part of a step's name: "docs" of "docs/help.jqa"; "" for a file at the top.
std::string_view FolderOf(std::string_view step) {
    size_t slash = step.find('/');
    // "archive" stands as its own folder so that its lines have their own rows in Forms, apart
    // from those of files at the top, whose folder is "".
    return slash == std::string_view::npos ? (step == "archive" ? step : std::string_view()) : step.substr(0, slash);
}

// A step names OUT ("archive"), a file at the top of the work folder, or FOLDER/NAME in one of
// its own folders; NAME is an entry name.
bool BuildStepName(std::string_view step) {
    if (step == "archive") return true;
    // For "docs/help.jqa" the folder is "docs" and the name starts after its 4 letters and the
    // slash. The name is checked strictly because a step read from the state may lead to a file
    // being removed.
    std::string_view folder = FolderOf(step), name = folder.empty() ? step : step.substr(folder.size() + 1);
    bool known = folder.empty();
    for (const char* own : kWorkFolders) known = known || folder == own;
    return known && name.size() <= static_cast<size_t>(ARCHIVE_NAME_LENGTH) &&
           PlainFileName(std::string(name).c_str());
}

bool BuildLineFits(std::string_view step, const std::vector<std::string_view>& fields) {
    std::string ignored;
    for (const Form& form : Forms()) {
        if (form.folder != FolderOf(step) || form.kind != fields[1]) continue;
        const size_t given = fields.size() - 2, wanted = form.fields.size();
        // The "link" form has 5 fields and repeats the last: 4 given fields pass, as do 5 or 9,
        // but 3 do not. Without `repeats` the number must match exactly.
        if (form.repeats ? given + 1 < wanted : given != wanted) return false;
        for (size_t k = 0; k < given; k++) {
            // Fields past the end of the form are held to its last one.
            const FieldForm& f = form.fields[std::min(k, wanted - 1)];
            int64_t value;
            if (f.text ? !Unescape(fields[k + 2], &ignored) : !Decimal(fields[k + 2], f.low, f.high, &value))
                return false;
        }
        return true;
    }
    return false;
}

// The lines of a file, each at most kLongestLine bytes, read a block at a time.
class LineReader {
public:
    // Takes over the descriptor: the destructor closes it on each way out of Load.
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() { close(fd_); }
    // False at the end, on a read error or at a line that is too long (Failed).
    bool Next(std::string_view* line) {
        // The unread bytes lie between start_ and end_. The view handed out points into buffer_,
        // so the next call, which may move or resize the buffer, makes it invalid.
        for (;;) {
            const char* newline =
                end_ > start_ ? static_cast<const char*>(std::memchr(buffer_.data() + start_, '\n', end_ - start_)) : nullptr;
            if (newline) {
                *line = std::string_view(buffer_.data() + start_, size_t(newline - buffer_.data()) - start_);
                start_ = size_t(newline - buffer_.data()) + 1;
                return true;
            }
            // Without this bound a file with no line end would be read into memory whole.
            if (end_ - start_ > kLongestLine) return Fail();
            if (done_) {
                // A last line without a line end is still handed out once; the call after it finds
                // nothing left and returns false.
                if (start_ == end_) return false;
                *line = std::string_view(buffer_.data() + start_, end_ - start_);
                start_ = end_;
                return true;
            }
            // The rest of an unfinished line moves to the front so that the next block joins onto
            // it; memmove, as the two ranges may overlap.
            if (end_ > start_) std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
            if (buffer_.size() - end_ < kBlock) buffer_.resize(end_ + kBlock);
            ssize_t n = read(fd_, buffer_.data() + end_, kBlock);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail();
            end_ += size_t(n);
            // End of file only sets the flag; the loop goes round once more to hand out what
            // remains.
            done_ = n == 0;
        }
    }
    bool Failed() const { return failed_; }

private:
    static constexpr size_t kBlock = 1 << 20;
    bool Fail() {
        failed_ = true;
        return false;
    }
    int fd_;
    std::vector<char> buffer_;
    size_t start_ = 0, end_ = 0;
    bool done_ = false, failed_ = false;
};

}  // namespace

const StateForm kBuildStateForm = {"jqbuild", BuildStepName, BuildLineFits};

bool KeptTextField(std::string_view field) {
    std::string ignored;
    return Unescape(field, &ignored);
}

bool OwnWorkName(std::string_view name) {
    for (const char* own : kWorkFolders)
        if (name == own) return true;
    return name == "preview" || name == kStateName;
}

std::string KeptLine(std::initializer_list<std::string_view> fields) {
    std::string line;
    // The address tells the first field, which gets no tab before it. This works because the loop
    // variable is a reference into the list; a copy would have another address.
    for (const std::string_view& field : fields) line += (&field == fields.begin() ? "" : "\t") + Escape(field);
    return line;
}

std::vector<std::string> KeptFields(const std::string& line) {
    std::vector<std::string> fields;
    std::vector<std::string_view> raw;
    Split(line, &raw);
    // The result of Unescape is not looked at: lines come from KeptLine or have passed Load's
    // check. Number fields hold no backslash and come through unchanged.
    for (std::string_view field : raw) Unescape(field, &fields.emplace_back());
    return fields;
}

// Gives 0 for a field that does not start with a number, and checks no bounds.
int64_t KeptNumber(const std::string& field) {
    int64_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

namespace {

bool Begins(std::string_view head, std::string_view magic) {
    // The tab is part of the comparison, so a longer first word that merely begins with the magic
    // does not match. A head shorter than that fails without being read past its end.
    return head.substr(0, magic.size() + 1) == std::string(magic) + "\t";
}

}  // namespace

bool BuildState::IsState(std::string_view head) {
    return Begins(head, kBuildStateForm.magic);
}

BuildState::Loaded BuildState::Load(const std::string& path, const std::string& tool, std::string* why) {
    tool_ = tool;
    foreign_ = false;
    // Stays true for an absent or dropped state, so that Save writes a new one.
    changed_ = true;
    files_.clear();
    steps_.clear();
    struct stat st;
    // lstat does not follow links: a link to nothing is not taken for an absent state but goes on
    // to HostOpenRegular.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return ABSENT;
    int fd = HostOpenRegular(path, why);
    if (fd < 0) return DROPPED;
    LineReader lines(fd);
    // Some hundred bytes a file and a step: the tables are made once at their size.
    files_.reserve(size_t(st.st_size) / 64);
    steps_.reserve(size_t(st.st_size) / 64);
    std::string_view line;
    size_t n = 1;
    // Both tables are emptied, so a state that fails at its last line leaves nothing of the lines
    // before it.
    auto drop = [&](const std::string& reason) {
        files_.clear();
        steps_.clear();
        *why = reason;
        return DROPPED;
    };
    auto outOfForm = [&](const std::string& more = "") { return drop("line " + std::to_string(n) + " is out of form" + more); };
    if (!lines.Next(&line) || !Begins(line, form_->magic))
        return drop(lines.Failed() ? std::strerror(EIO) : "not a state of " + std::string(form_->magic));
    std::vector<std::string_view> header, f;
    Split(line, &header);
    foreign_ = header.size() != 3 || header[1] != kVersion || header[2] != tool_;
    Step* step = nullptr;
    std::string_view stepName;   // of `step`, which the lines after it belong to
    std::string pathText;
    while (lines.Next(&line)) {
        n++;
        Split(line, &f);
        if (f[0] == "step") {
            // Another jqtool's (the last format's too) may say less of its output than this one.
            Step made;
            // The short form ends after the hash; size and time then keep their -1.
            const bool sized = f.size() == 6, shorter = foreign_ && f.size() == 4;
            if ((!sized && !shorter) || !form_->stepName(f[1]) || !Hex(f[2], &made.key) || !Hex(f[3], &made.hash) ||
                (sized && (!Decimal(f[4], -1, INT64_MAX, &made.size) || !Decimal(f[5], -1, INT64_MAX, &made.time))))
                return outOfForm();
            auto [it, fresh] = steps_.emplace(std::string(f[1]), std::move(made));
            if (!fresh) return outOfForm(": step " + std::string(f[1]) + " again");
            // Elements of an unordered_map stay where they are when it grows, so this pointer and
            // the view of the key outlast later steps. The name in `f` would not: it points into
            // the reader's buffer.
            step = &it->second;
            stepName = it->first;
        } else if (foreign_) {
            continue;   // another jqtool's lines: only what it made counts
        } else if (f[0] == "file") {
            File file;
            if (f.size() != 5 || !Unescape(f[1], &pathText) || pathText.empty() ||
                !Decimal(f[2], 0, INT64_MAX, &file.size) || !Decimal(f[3], -1, INT64_MAX, &file.time) ||
                !Hex(f[4], &file.hash))
                return outOfForm();
            if (!files_.emplace(pathText, file).second) return outOfForm(": a file again");
        } else if (f[0] == "+") {
            // A "+" line belongs to the step above it, so one before the first step is out of
            // form. BuildLineFits reads the kind in the second field, hence the check for two.
            if (!step || f.size() < 2 || !form_->lineFits(stepName, f)) return outOfForm();
            // Only the "+" and its tab are cut off. The text stays escaped, as KeptFields expects
            // it and as Save writes it back.
            step->lines.emplace_back(line.substr(2));
        } else {
            return outOfForm();
        }
    }
    // n counts the lines that were read, so the one that failed is the next.
    if (lines.Failed()) return drop("line " + std::to_string(n + 1) + " cannot be read or is too long");
    // A foreign state must be saved even if nothing else changes, to carry this tool's header.
    changed_ = foreign_;
    return foreign_ ? FOREIGN : READ;
}

bool BuildState::Save(const std::string& path, std::string* why) {
    if (!changed_) return true;
    HostOutputFile out;
    if (!out.Open(path, why)) return false;
    std::string text = std::string(form_->magic) + "\t" + std::string(kVersion) + "\t" + tool_ + "\n";
    auto flush = [&](bool always) {
        // Text goes out in pieces of about 1 MiB, cut between entries, so a large state is not
        // built up in memory whole.
        if (text.size() < (1u << 20) && !always) return;
        out.Write(text.data(), text.size());
        text.clear();
    };
    std::vector<const std::pair<const std::string, File>*> files;
    for (const auto& entry : files_) files.push_back(&entry);
    // The maps have no fixed order; sorting makes equal states equal byte for byte. Pointers are
    // sorted so that no entry is copied.
    std::sort(files.begin(), files.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : files) {
        text += "file\t" + Escape(entry->first) + "\t" + std::to_string(entry->second.size) + "\t" +
                std::to_string(entry->second.time) + "\t" + Hex(entry->second.hash) + "\n";
        flush(false);
    }
    std::vector<const std::pair<const std::string, Step>*> steps;
    for (const auto& entry : steps_) steps.push_back(&entry);
    std::sort(steps.begin(), steps.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : steps) {
        text += "step\t" + entry->first + "\t" + Hex(entry->second.key) + "\t" + Hex(entry->second.hash) + "\t" +
                std::to_string(entry->second.size) + "\t" + std::to_string(entry->second.time) + "\n";
        for (const std::string& line : entry->second.lines) text += "+\t" + line + "\n";
        flush(false);
    }
    flush(true);
    if (!out.Commit(why)) return false;
    // Cleared only after Commit, so a Save that failed can be tried again.
    changed_ = false;
    return true;
}

bool BuildState::FileHash(const std::string& path, uint64_t* hash) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    const int64_t time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // A path seen for the first time gets size -1, which matches no real file, so it is hashed
    // below. An unsettled time of -1 leads there in the same way.
    File& file = files_[path];
    file.used = true;
    if (file.size == int64_t(st.st_size) && file.time == time) {
        *hash = file.hash;
        return true;
    }
    changed_ = true;
    if (!HashFile(path, hash)) {
        files_.erase(path);
        return false;
    }
    // Size and time come from before the reading: if the file changes meanwhile, the next stat
    // differs from them and the file is hashed again.
    file = File{int64_t(st.st_size), SettledTime(st), *hash, true};
    return true;
}

BuildState::Step& BuildState::Made(const std::string& output, uint64_t key, uint64_t hash) {
    changed_ = true;
    Step& step = steps_[output];
    // Clears the lines, size and time of an earlier build. Until Wrote is called, Intact has to
    // compare hashes.
    step = Step();
    step.key = key;
    step.hash = hash;
    step.kept = true;
    return step;
}

void BuildState::Wrote(Step* step, const std::string& path) {
    struct stat st;
    // Set first, so that a failed stat leaves the output to be hashed and not trusted by an old
    // size and time.
    step->size = step->time = -1;
    if (stat(path.c_str(), &st) != 0) return;
    step->size = st.st_size;
    step->time = SettledTime(st);
}

bool BuildState::Intact(Step* step, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    const int64_t time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (step->size == int64_t(st.st_size) && step->time == time) return true;
    uint64_t hash;
    if (!HashFile(path, &hash) || hash != step->hash) return false;
    // The bytes are the same and only the time moved, as after a touch. Recording the new values
    // spares the next build the hashing.
    step->size = st.st_size;
    step->time = SettledTime(st);
    changed_ = true;
    return true;
}

void BuildState::Keep(const std::string& output) {
    if (auto found = steps_.find(output); found != steps_.end()) found->second.kept = true;
}

BuildState::Step* BuildState::Find(const std::string& output) {
    auto found = steps_.find(output);
    // In a foreign state a step is found only once this build has made or kept it.
    return found == steps_.end() || (foreign_ && !found->second.kept) ? nullptr : &found->second;
}

void BuildState::Forget(const std::string& output) {
    // The erase stands on the left because || skips its right side: with changed_ already true the
    // step would otherwise stay.
    changed_ = steps_.erase(output) > 0 || changed_;
}

std::vector<std::string> BuildState::Unkept(std::initializer_list<std::string_view> folders) const {
    // Reads the table directly and not through Find, so a foreign state's outputs are listed too.
    // After DropUnused the list would be empty.
    std::vector<std::string> outputs;
    for (const auto& [name, step] : steps_)
        if (!step.kept && std::find(folders.begin(), folders.end(), FolderOf(name)) != folders.end())
            outputs.push_back(name);
    return outputs;
}

void BuildState::DropUnused() {
    // Erasing can only lower this sum, so an equal sum afterwards means that nothing went. The
    // marks are false after Load: called before the build's work, this would empty both tables.
    const size_t before = steps_.size() + files_.size();
    std::erase_if(steps_, [](const auto& entry) { return !entry.second.kept; });
    std::erase_if(files_, [](const auto& entry) { return !entry.second.used; });
    changed_ = changed_ || steps_.size() + files_.size() != before;
}
