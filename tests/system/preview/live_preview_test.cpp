// SPDX-License-Identifier: GPL-2.0-or-later
// A running `jqtool preview` of a starter project, seen through its web side as a browser would:
// an edited document's page is served once the build is done, at the page the edit is on; a
// failed build shows its errors and keeps the last good pages; a fixed one goes on. A new
// document nothing leads to yet is shown as a draft, and left out of the exported site. Clients
// that take nothing of a reply, or send half a request, hold up neither the others nor the
// builds, and the loop does not spin when they are more than it may serve.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A connected socket, or -1 when the server's queue takes none within 2 s.
int Connect(int port, int receiveBuffer = 0) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    close(fd);
    return -1;
}

std::string LocalHost(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// The whole reply to GET PATH with that Host; empty when there is none within `seconds`.
std::string Request(int port, const std::string& path, const std::string& host, int seconds = 20) {
    int fd = Connect(port);
    timeval limit{seconds, 0};   // the server answers a held request within 20 s
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", reply;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[65536];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, size_t(n));
    close(fd);
    return reply;
}

// The body of http://127.0.0.1:PORT/PATH; empty when there is no answer.
std::string Get(int port, const std::string& path, int seconds = 20) {
    std::string reply = Request(port, path, LocalHost(port), seconds);
    size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

long Version(const std::string& state) {
    size_t at = state.find("\"version\":");
    return at == std::string::npos ? -1 : std::strtol(state.c_str() + at + 10, nullptr, 10);
}

// The processor time a process has had, user and system, from /proc.
double CpuSeconds(pid_t pid) {
    std::string stat = testsupport::ReadText("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    std::istringstream fields(stat.substr(at + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int k = 3; k <= 15 && fields >> field; k++) {   // fields 14 and 15: utime, stime
        if (k == 14) user = std::atoll(field.c_str());
        if (k == 15) system = std::atoll(field.c_str());
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

class LivePreview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(testsupport::RunProgram(JQTOOL_PATH, {"new", "x"}, scratch_.Str(), {}, {}).status, 0);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            if (FileLimit()) {
                rlimit files{FileLimit(), FileLimit()};
                setrlimit(RLIMIT_NOFILE, &files);
            }
            dup2(out[1], 1);
            close(out[0]);
            if (chdir(scratch_.Str().c_str()) != 0) _exit(120);
            execl(JQTOOL_PATH, JQTOOL_PATH, "preview", "x", "--no-window", "--port", "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output_ = fdopen(out[0], "r");
        // "preview: http://127.0.0.1:PORT/", then a line when the first build is shown.
        char line[512];
        while (port_ == 0 && std::fgets(line, sizeof line, output_)) std::sscanf(line, "preview: http://127.0.0.1:%d/", &port_);
        ASSERT_GT(port_, 0);
        ASSERT_TRUE(std::fgets(line, sizeof line, output_));
        EXPECT_NE(std::string(line).find("preview: built in"), std::string::npos) << line;
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        if (output_) std::fclose(output_);
    }

    // The descriptors the preview may have; 0: as many as the tests.
    virtual rlim_t FileLimit() const { return 0; }

    // The preview's lines up to the next "preview: built in", that one included.
    std::string UntilBuilt() {
        std::string lines;
        char line[4096];
        while (std::fgets(line, sizeof line, output_)) {
            lines += line;
            if (std::string(line).rfind("preview: built in", 0) == 0) break;
        }
        return lines;
    }

    void Edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string path = scratch_.File("x/" + file), text = testsupport::ReadText(path);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text.replace(at, from.size(), to);
    }

    testsupport::ScratchFolder scratch_{"jqpreview-"};
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    int port_ = 0;
};

TEST_F(LivePreview, AnEditShowsOnItsPageAndAFailedBuildKeepsTheLastGoodOne) {
    std::string state = Get(port_, "/__preview/state?since=-1");
    long version = Version(state);
    ASSERT_GE(version, 1) << state;
    EXPECT_NE(state.find("\"page\":\"mainmenu-1.html\""), std::string::npos) << state;
    EXPECT_NE(Get(port_, "/mainmenu-1.html").find("<script src=\"/__preview.js\"></script>"), std::string::npos);

    // The page a browser waits on is answered when the build is done, with the edited page.
    Clock::time_point saved = Clock::now();
    Edit("docs/article.txt", "Tab stops line up columns", "Tab stops, freshly edited, line up columns");
    state = Get(port_, "/__preview/state?since=" + std::to_string(version));
    std::string page = Get(port_, "/article-2.html");
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - saved).count();
    RecordProperty("edit_to_page_ms", static_cast<int>(ms));
    std::printf("edit to served page: %ld ms\n", ms);
    EXPECT_GT(Version(state), version) << state;
    EXPECT_NE(state.find("\"page\":\"article-2.html\",\"errors\":\"\""), std::string::npos) << state;
    EXPECT_NE(page.find("freshly edited"), std::string::npos);
    version = Version(state);

    // A failed build: its errors at their place; the pages stay the last good build's.
    Edit("docs/help.txt", "{2}Keys{1}", "{2}Keys{1}\n@bogus");
    state = Get(port_, "/__preview/state?since=" + std::to_string(version));
    EXPECT_NE(state.find("x/docs/help.txt:14:1: error: unknown directive '@bogus'"), std::string::npos) << state;
    EXPECT_NE(Get(port_, "/article-2.html").find("freshly edited"), std::string::npos);
    version = Version(state);

    Edit("docs/help.txt", "{2}Keys{1}\n@bogus", "{2}All the keys{1}");
    state = Get(port_, "/__preview/state?since=" + std::to_string(version));
    EXPECT_NE(state.find("\"errors\":\"\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"page\":\"help-1.html\""), std::string::npos) << state;

    // What a page of another site, led here by its DNS name, would read.
    std::string refused = Request(port_, "/__preview/state?since=-1", "attacker.example:" + std::to_string(port_));
    EXPECT_EQ(refused.compare(0, 12, "HTTP/1.1 403"), 0) << refused;
    EXPECT_EQ(refused.find("\"version\""), std::string::npos) << refused;
}

TEST_F(LivePreview, ANewDocumentIsShownAsADraftAndLeftOutOfTheExport) {
    long version = Version(Get(port_, "/__preview/state?since=-1"));
    std::ofstream(scratch_.File("x/docs/novy.txt"))
        << "title: Novy\n\n{2}A new article{1}\n\nNothing links here yet.\n";
    std::string state = Get(port_, "/__preview/state?since=" + std::to_string(version));
    EXPECT_NE(state.find("\"page\":\"novy-1.html\",\"errors\":\"\""), std::string::npos) << state;
    std::string said = UntilBuilt();
    EXPECT_NE(said.find("preview: nothing leads from the contents to novy.jqa page 1 yet: a draft, shown all the same"),
              std::string::npos) << said;
    EXPECT_NE(said.find("showing novy.jqa page 1 (a draft)"), std::string::npos) << said;
    std::string page = Get(port_, "/novy-1.html");
    EXPECT_NE(page.find("Nothing links here yet."), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"jqpreview-draft\""), std::string::npos) << page;
    EXPECT_EQ(Get(port_, "/article-1.html").find("jqpreview-draft"), std::string::npos);

    // The site that goes out has no drafts.
    testsupport::RunResult exported = testsupport::RunProgram(
        JQTOOL_PATH, {"export", "x/jq_ruvo.dat", "site"}, scratch_.Str(), {}, {});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(scratch_.File("site/article-1.html")));
    EXPECT_FALSE(fs::exists(scratch_.File("site/novy-1.html")));
    EXPECT_NE(exported.err.find("novy.jqa: no link or panel button reaches it; not exported"), std::string::npos)
        << exported.err;

    // Once a link leads there, it is a page like the others.
    Edit("docs/mainmenu.txt", "(article.jqa)", "(article.jqa) [{3}new{1}](novy.jqa)");
    UntilBuilt();
    EXPECT_EQ(Get(port_, "/novy-1.html").find("jqpreview-draft"), std::string::npos);
}

// A client asks for a large tune's audio and reads nothing of it, another waits for the next build
// and reads nothing either: other clients are served, and a save is built and shown.
TEST_F(LivePreview, AClientThatTakesNothingHoldsUpNeitherClientsNorBuilds) {
    // The starter's tunes are short: a long one's audio, where the export puts it, more than the
    // sockets' buffers take (a few MB on loopback).
    {
        std::ofstream tune(scratch_.File("x/work/preview/site-a/audio/long.ogg"), std::ios::binary);
        std::string block(1 << 20, 'o');
        for (int k = 0; k < 24; k++) tune << block;
    }
    const std::string path = "/audio/long.ogg";
    ASSERT_EQ(Get(port_, path).size(), size_t(24) << 20);   // served, to a client that reads
    int stalled = Connect(port_, 2048);
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + LocalHost(port_) + "\r\n\r\n";
    send(stalled, request.data(), request.size(), MSG_NOSIGNAL);
    long version = Version(Get(port_, "/__preview/state?since=-1"));
    ASSERT_GE(version, 1);
    int waiting = Connect(port_, 2048);
    request = "GET /__preview/state?since=" + std::to_string(version) + " HTTP/1.1\r\nHost: " + LocalHost(port_) +
              "\r\n\r\n";
    send(waiting, request.data(), request.size(), MSG_NOSIGNAL);

    EXPECT_NE(Get(port_, "/mainmenu-1.html", 5).find("/__preview.js"), std::string::npos);
    Edit("docs/article.txt", "Tab stops line up columns", "Tab stops, saved while a client stalled, line up columns");
    std::string state = Get(port_, "/__preview/state?since=" + std::to_string(version));
    EXPECT_GT(Version(state), version) << state;
    EXPECT_NE(Get(port_, "/article-2.html", 5).find("saved while a client stalled"), std::string::npos);
    close(stalled);
    close(waiting);
}

// As many descriptors as a desktop session gives (1,024), and 3,000 connections that each send
// half a request and then nothing: a page is still served at once, and the loop sleeps.
class CrowdedPreview : public LivePreview {
protected:
    rlim_t FileLimit() const override { return 1024; }
};

TEST_F(CrowdedPreview, HalfSentRequestsStarveNoOneAndNothingSpins) {
    constexpr int kHalfSent = 3000;
    rlimit files;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8192));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_cur, rlim_t(kHalfSent + 100)) << "the tests need descriptors for " << kHalfSent << " clients";

    const std::string half = "GET /mainmenu-1.html HTTP/1.1\r\nHost: " + LocalHost(port_) + "\r\n";
    std::vector<int> clients;
    for (int k = 0; k < kHalfSent; k++) {
        int fd = Connect(port_);
        ASSERT_GE(fd, 0) << "after " << k;
        clients.push_back(fd);
        send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    }
    for (int k = 0; k < 5; k++) EXPECT_NE(Get(port_, "/mainmenu-1.html", 5).find("/__preview.js"), std::string::npos) << k;
    double cpu = CpuSeconds(pid_);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu = CpuSeconds(pid_) - cpu;
    RecordProperty("cpu_ms_in_2_s", static_cast<int>(cpu * 1000));
    EXPECT_LT(cpu, 0.4) << "the preview's loop spun";
    for (int fd : clients) close(fd);
}

// The reader's window under Xvfb, opened by the preview: its title is the project's name.
TEST(PreviewWindow, TheTitleIsTheProjects) {
    const std::string display = std::to_string(900 + getpid() % 800);   // test programs side by side start apart
    if (std::system(("command -v xvfb-run xdotool > /dev/null 2>&1 && xvfb-run -a -n " + display +
                     " true > /dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no Xvfb or xdotool";
    testsupport::ScratchFolder scratch("jqtitle-");
    ASSERT_EQ(testsupport::RunProgram(JQTOOL_PATH, {"new", "My issue"}, scratch.Str(), {}, {}).status, 0);
    std::ofstream(scratch.File("host.sh"))
        << "\"$1\" preview 'My issue' --window --no-web > preview.txt 2>&1 & p=$!\n"
        << "w=$(timeout 60 xdotool search --sync --name 'jqreader' | head -1)\n"
        << "xdotool getwindowname $w > title.txt\n"
        << "kill -TERM $p; wait $p; echo $? > status.txt\n";
    std::string command = "cd '" + scratch.Str() + "' && env -u JQ_CLOCK -u JQ_VBE -u JQ_MOUSE -u JQ_WAV -u JQ_SCRIPT "
                          "-u JQ_DISPLAY JQ_SCALE=1 SDL_AUDIODRIVER=dummy timeout 100 xvfb-run -a -n " + display +
                          " -s '-screen 0 1024x768x24' sh host.sh '" + JQTOOL_PATH + "' > out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testsupport::ReadText(scratch.File("out.txt"));
    EXPECT_EQ(testsupport::ReadText(scratch.File("title.txt")), "My issue - jqreader\n")
        << testsupport::ReadText(scratch.File("preview.txt"));
    EXPECT_EQ(testsupport::ReadText(scratch.File("status.txt")), "0\n");
    EXPECT_TRUE(fs::exists(scratch.File("My issue/work/preview/window/My issue/reader.log")));
}

}  // namespace
