// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/preview.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "app/screen.h"
#include "format/document.h"
#include "format/page_text.h"
#include "tools/archive/host_archive.h"
#include "tools/check/issue_source.h"
#include "tools/export/export_site.h"
#include "tools/io/tool_files.h"
#include "tools/project/build_state.h"
#include "tools/project/file_watcher.h"
#include "tools/project/manifest.h"
#include "tools/project/preview_server.h"
#include "tools/project/reader_route.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Saves come in bursts (an editor writes, renames, touches): the build waits this long for quiet.
constexpr int kQuietMs = 40;
// The reader in a window runs on the real clock: the route starts once its main screen is surely
// up, the sound kit's setup screen and the loading done.
constexpr int kWindowSettleMs = 700;

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

long long NowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The project folder's own name, as the user knows the project ("myissue" for "myissue/" or ".").
std::string ProjectName(const std::string& project) {
    std::error_code ec;
    fs::path path = fs::absolute(project, ec).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    return path.filename().empty() ? "issue" : path.filename().string();
}

// What each page of a document shows: its text codes, pictures and links, to tell which page an
// edit changed.
std::vector<std::string> PageContents(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> pages;
    ByteView view(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!view.I32(DOC_PAGE_COUNT_AT, &count)) return pages;
    for (int32_t p = 1; p <= count && p <= DOC_MOST_PAGES; p++) {
        std::string page;
        int32_t record = -1;
        if (FindPageRecord(view, p, &record)) {
            PageRecords r;
            ReadPageRecords(view, record, &r);
            WalkPageText(view, r.text, [&](const TextCode& code, TextPen&) {
                page += std::to_string(code.kind) + ":" + std::to_string(code.byte) + ":" + std::to_string(code.font) + " ";
            });
            for (const PictureRecord& pic : r.pictures)
                page += pic.name.name + "@" + std::to_string(pic.x) + "," + std::to_string(pic.y) + " ";
            for (const LinkRecord& l : r.links)
                page += l.name.name + "#" + std::to_string(l.page) + "@" + std::to_string(l.x1) + "," +
                        std::to_string(l.y1) + "," + std::to_string(l.x2) + "," + std::to_string(l.y2) + " ";
        }
        pages.push_back(page);
    }
    return pages;
}

class Previewer {
public:
    explicit Previewer(const PreviewOptions& options) : options_(options) {}

    int Run() {
        BuildPaths(options_.build, &out_, &work_);
        std::error_code ec;
        preview_ = fs::absolute(fs::path(work_) / "preview", ec).string();
        // The reader runs in a folder of its own, named as the project, which its window's title shows.
        window_ = (fs::path(preview_) / "window" / ProjectName(options_.build.project)).string();
        if (!watcher_.Ok()) return Fail("cannot watch files (inotify)");
        if (options_.web) {
            std::string error;
            bool listening = false;
            for (int k = 0; k < (options_.port ? 20 : 1) && !listening; k++)
                listening = server_.Listen(options_.port ? options_.port + k : 0, &error);
            if (!listening) return Fail(error);
            std::printf("preview: http://127.0.0.1:%d/\n", server_.Port());
        }
        StartAt(options_.start);
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        Rebuild({});
        long long due = -1;   // when the changes seen so far are built
        std::vector<std::string> changed;
        while (!gStop) {
            std::vector<pollfd> fds{pollfd{watcher_.Fd(), POLLIN, 0}};
            server_.AddDescriptors(&fds);
            int timeout = server_.Timeout();
            if (due >= 0) {
                int quiet = static_cast<int>(std::max(0LL, due - NowMs()));
                timeout = timeout < 0 ? quiet : std::min(timeout, quiet);
            }
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
            if (gStop) break;
            if (fds[0].revents & POLLIN)
                for (const std::string& path : watcher_.Changes())
                    if (Source(path)) {
                        if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
                        due = NowMs() + kQuietMs;
                    }
            server_.Serve(fds);
            if (due >= 0 && NowMs() >= due) {
                Rebuild(changed);
                changed.clear();
                due = -1;
            }
            ReapReader();
        }
        StopReader();
        std::printf("\npreview: stopped\n");
        return 0;
    }

private:
    int Fail(const std::string& message) {
        std::fprintf(stderr, "jqtool preview: %s\n", message.c_str());
        return 1;
    }

    void StartAt(const std::string& start) {
        target_ = {MAIN_MENU, 1};
        if (start.empty()) return;
        size_t hash = start.find('#');
        target_.first = start.substr(0, hash);
        if (hash != std::string::npos) target_.second = std::max(1, std::atoi(start.c_str() + hash + 1));
    }

    // The manifest's folders: sources are the files there of the endings the build takes.
    void WatchSources() {
        ProjectManifest manifest;
        std::vector<DocDiagnostic> ignored;
        ReadManifest(options_.build.project, work_, &manifest, &ignored);
        manifest_ = manifest.path;
        closing_ = manifest.closing;
        folders_ = {{manifest.docs, {".txt"}}, {manifest.pictures, {".png", ".btm"}}, {manifest.music, {".xm"}}};
        std::vector<std::string> watched = {options_.build.project, fs::path(closing_).parent_path().string()};
        for (const auto& [folder, endings] : folders_) watched.push_back(folder);
        watcher_.Watch(watched);
    }

    bool Source(const std::string& path) const {
        if (fs::path(path) == fs::path(manifest_) || fs::path(path) == fs::path(closing_)) return true;
        std::string folder = fs::path(path).parent_path().string(), ending = Lower(fs::path(path).extension().string());
        for (const auto& [watched, endings] : folders_)
            if (fs::path(folder) == fs::path(watched) && std::find(endings.begin(), endings.end(), ending) != endings.end())
                return true;
        return false;
    }

    void Rebuild(const std::vector<std::string>& changed) {
        long long start = NowMs();
        BuildResult result = BuildProject(options_.build);
        WatchSources();
        std::string errors;
        int count = 0;
        for (const DocDiagnostic& d : result.diagnostics) {
            std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
            if (d.severity == DocDiagnostic::ERROR) errors += FormatDiagnostic(d) + "\n", count++;
        }
        if (!result.ok) {
            std::printf("preview: %d error%s; still showing the last good build\n", count, count == 1 ? "" : "s");
            if (options_.web) server_.Publish("", "", errors);
            failed_ = true;
            return;
        }
        if (!result.written && shown_) {
            // The issue is the one shown (a comment changed, or a failed build was undone).
            std::printf("preview: the issue is as it was\n");
            if (failed_ && options_.web) server_.Publish("", "", "");
            failed_ = false;
            return;
        }
        FollowEdit(result, changed);
        if (draft_) {
            std::printf("preview: nothing leads from the contents to %s page %d yet: a draft, shown all the same\n",
                        target_.first.c_str(), target_.second);
            if (options_.window && door_.document.empty())
                std::printf("preview: the window shows the contents: no page it reaches has room for a link to it\n");
        }
        Show(result);
        shown_ = true;
        failed_ = false;
        std::printf("preview: built in %lld ms; showing %s page %d%s\n", NowMs() - start, target_.first.c_str(),
                    target_.second, draft_ ? " (a draft)" : "");
    }

    // The page being edited: in the document whose source changed, the first page that shows
    // something else now; the page shown before when no document changed.
    void FollowEdit(const BuildResult& result, const std::vector<std::string>& changed) {
        IssueSource issue;
        std::string error;
        if (!issue.Open(out_, &error)) return;
        std::map<std::string, std::vector<std::string>> pages;
        for (const BuiltDocument& doc : result.documents) {
            std::vector<uint8_t> bytes;
            issue.Fetch(doc.name, &bytes, &error);
            pages[doc.name] = PageContents(bytes);
        }
        for (const std::string& path : changed)
            for (const BuiltDocument& doc : result.documents) {
                if (fs::path(doc.source) != fs::path(path)) continue;
                const std::vector<std::string>& before = pages_[doc.name];
                const std::vector<std::string>& now = pages[doc.name];
                size_t p = 0;
                while (p < now.size() && p < before.size() && now[p] == before[p]) p++;
                if (p == now.size() && now.size() == before.size()) continue;   // only a comment changed
                target_ = {doc.name, static_cast<int>(std::min(p, now.size() - 1)) + 1};
            }
        // A document that went, or pages that did: the contents, or the last page there is.
        if (!pages.count(target_.first)) target_ = {MAIN_MENU, 1};
        if (pages.count(target_.first))
            target_.second = std::min<int>(target_.second, std::max<int>(1, static_cast<int>(pages[target_.first].size())));
        pages_ = pages;
        // The tunes, whose audio the web export keeps while they are the same.
        Hasher tunes;
        HostArchive archive;
        if (archive.Read(out_, &error) == HostArchive::READ)
            for (int32_t i = 0; i < archive.count; i++) {
                std::string name = Lower(EntryName(archive.directory[i]));
                std::vector<uint8_t> bytes;
                if (name.size() > 3 && name.compare(name.size() - 3, 3, ".xm") == 0 && archive.Fetch(i, &bytes, &error))
                    tunes.Add(name).Add(bytes.data(), bytes.size());
            }
        modules_ = std::to_string(tunes.Value());
        // The way there; a page nothing leads to yet (a draft) is shown all the same: the window
        // through a link of its own in its copy of the archive, the web with a note on its pages.
        std::vector<RouteStep> route;
        door_ = DraftRoute();
        draft_ = !FindRoute(issue, target_.first, target_.second, &route);
        if (draft_ && FindDraftRoute(issue, target_.first, target_.second, &door_)) route = door_.route;
        route_ = RouteScript(route, kWindowSettleMs);
        const std::set<std::string> reached = ReachedDocuments(issue);
        drafts_.clear();
        for (const auto& [name, contents] : pages)
            if (!reached.count(Lower(name)))
                for (size_t p = 1; p <= contents.size(); p++) drafts_.insert(PageFileName(SafeName(name), int(p)));
    }

    void Show(const BuildResult& result) {
        // Made once the build has taken the work folder as its own, and never through a link: the
        // site folders in it are emptied on every build.
        std::string why;
        for (const fs::path& folder : {fs::path(preview_), fs::path(preview_) / "window", fs::path(window_)})
            if (!HostMakeFolder(folder.string(), &why)) {
                std::fprintf(stderr, "jqtool preview: %s: %s\n", folder.c_str(), why.c_str());
                return;
            }
        if (options_.web) ShowWeb(result);
        if (options_.window) RestartReader();
    }

    // The export goes to the other of two folders, so that the one served stays whole; the tunes'
    // audio, slow to make, is kept from the last export while the tunes are the same.
    void ShowWeb(const BuildResult& result) {
        const std::string site = (fs::path(preview_) / (site_ == "site-a" ? "site-b" : "site-a")).string();
        const std::string last = (fs::path(preview_) / site_).string();
        std::error_code ec;
        fs::remove_all(site, ec);
        fs::create_directories(fs::path(site) / "audio", ec);
        if (!site_.empty() && modules_ == exportedModules_)
            for (const fs::directory_entry& e : fs::directory_iterator(fs::path(last) / "audio", ec))
                fs::create_hard_link(e.path(), fs::path(site) / "audio" / e.path().filename(), ec);
        if (!options_.exportSite(out_, site, result.codepage)) {
            server_.Publish("", "", "the web export failed (see the terminal)\n");
            return;
        }
        site_ = fs::path(site).filename().string();
        exportedModules_ = modules_;
        server_.Publish(site, PageFileName(SafeName(target_.first), target_.second), "", drafts_);
    }

    // The reader, started anew in a folder of its own with a copy of the archive, and a script
    // that passes the setup screen and clicks its way to the page.
    void RestartReader() {
        StopReader();
        const fs::path folder = window_;
        const std::string script = (folder / "route.txt").string();
        std::vector<uint8_t> archive;
        std::string why;
        if (!WindowArchive(&archive, &why) || !WriteOutput((folder / ARCHIVE_NAME).string(), archive, &why) ||
            !WriteOutput(script, route_, &why)) {
            std::fprintf(stderr, "jqtool preview: cannot prepare %s: %s\n", folder.c_str(), why.c_str());
            return;
        }
        reader_ = fork();
        if (reader_ == 0) {
            // The reader's console output goes to a log, its input is nothing: the terminal stays
            // the preview's.
            int null = open("/dev/null", O_RDONLY);
            int log = open((folder / "reader.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
            if (null >= 0) dup2(null, 0);
            if (log >= 0) dup2(log, 1), dup2(log, 2);
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("JQ_SCRIPT", script.c_str(), 1);
            execl(options_.reader.c_str(), options_.reader.c_str(), "nointro", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (reader_ < 0) std::fprintf(stderr, "jqtool preview: cannot start %s\n", options_.reader.c_str());
    }

    // The build's archive, with the draft's link when there is one.
    bool WindowArchive(std::vector<uint8_t>* bytes, std::string* why) {
        if (door_.document.empty()) return ReadInput(out_, kArchiveInput, bytes, why);
        HostArchive archive;
        if (archive.Read(out_, why) != HostArchive::READ) return false;
        if (ReplaceEntry(archive, door_.document, door_.bytes, bytes)) return true;
        *why = "cannot give " + door_.document + " the link to the draft";
        return false;
    }

    // At once: the reader keeps nothing, and its confirmed exit would take a second.
    void StopReader() {
        if (reader_ <= 0) return;
        kill(reader_, SIGKILL);
        waitpid(reader_, nullptr, 0);
        reader_ = -1;
    }

    // A reader that ended (its window closed) is not started again before the next build.
    void ReapReader() {
        if (reader_ > 0 && waitpid(reader_, nullptr, WNOHANG) == reader_) reader_ = -1;
    }

    PreviewOptions options_;
    std::string out_, work_, preview_, window_, manifest_, closing_;
    std::vector<std::pair<std::string, std::vector<std::string>>> folders_;
    FileWatcher watcher_;
    PreviewServer server_;
    std::pair<std::string, int> target_;
    std::map<std::string, std::vector<std::string>> pages_;   // of the last good build
    std::string modules_, exportedModules_, site_, route_;
    bool draft_ = false, shown_ = false, failed_ = false;
    DraftRoute door_;                  // the window's way to a draft
    std::set<std::string> drafts_;     // the page files of documents nothing leads to
    pid_t reader_ = -1;
};

}  // namespace

int RunPreview(const PreviewOptions& options) {
    return Previewer(options).Run();
}
