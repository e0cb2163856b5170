// SPDX-License-Identifier: GPL-2.0-or-later
// A running `jqtool preview` of a starter project, seen through its web side as a browser would:
// an edited document's page is served once the build is done, at the page the edit is on; a
// failed build shows its errors and keeps the last good pages; a fixed one goes on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// The body of http://127.0.0.1:PORT/PATH; empty when there is no answer.
std::string Get(int port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    timeval limit{20, 0};   // the server answers a held request within 20 s
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, size_t(n));
    }
    close(fd);
    size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

long Version(const std::string& state) {
    size_t at = state.find("\"version\":");
    return at == std::string::npos ? -1 : std::strtol(state.c_str() + at + 10, nullptr, 10);
}

class LivePreview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(testsupport::RunProgram(JQTOOL_PATH, {"new", "x"}, scratch_.Str(), {}, {}).status, 0);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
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
}

}  // namespace
