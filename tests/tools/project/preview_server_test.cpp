// SPDX-License-Identifier: GPL-2.0-or-later
// The preview's web server with real sockets, driven here as its loop drives it: the Host a
// request must name, clients that take nothing of a large reply or send half a request, the bound
// on clients, and running out of descriptors without spinning.
#include "tools/project/preview_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class ServerTest : public ::testing::Test {
protected:
    void Start(const PreviewLimits& limits) {
        server_ = std::make_unique<PreviewServer>(limits);
        std::string error;
        ASSERT_TRUE(server_->Listen(0, &error)) << error;
        port_ = server_->Port();
        std::ofstream(scratch_.File("page-1.html")) << "<!DOCTYPE html>\n<html>\n<body>\n<p>page one</p>\n</body>\n</html>\n";
        std::ofstream(scratch_.File("draft-1.html"))
            << "<!DOCTYPE html>\n<html>\n<body class=\"x\">\n<p>draft</p>\n</body>\n</html>\n";
        std::ofstream big(scratch_.File("big.ogg"), std::ios::binary);
        std::string block(1 << 20, 'o');
        for (int k = 0; k < 32; k++) big << block;   // far more than two sockets' buffers hold
        big.close();
        server_->Publish(scratch_.Str(), "page-1.html", "", {"draft-1.html"});
    }

    // The loop of the preview: poll, then serve, for `ms`.
    void Pump(int ms) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) return;
            std::vector<pollfd> fds;
            server_->AddDescriptors(&fds);
            int timeout = server_->Timeout();
            poll(fds.data(), fds.size(), timeout < 0 ? left : std::min(timeout, left));
            server_->Serve(fds);
        }
    }

    // A connected socket; `receiveBuffer` small for a client that holds up what it is sent.
    int Connect(int receiveBuffer = 0) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        return fd;
    }

    int Ask(const std::string& path, const std::string& headers, int receiveBuffer = 0) {
        int fd = Connect(receiveBuffer);
        std::string request = "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n";
        EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
        return fd;
    }

    std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

    // What the server sends until it closes, serving meanwhile; within `ms` or fails.
    std::string Reply(int fd, int ms = 5000) {
        std::string reply;
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            char buffer[65536];
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) reply.append(buffer, size_t(n));
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                close(fd);
                return reply;
            }
            Pump(5);
        }
        ADD_FAILURE() << "no whole reply in " << ms << " ms; so far: " << reply.substr(0, 200);
        close(fd);
        return reply;
    }

    // Whether the server has closed the connection, within `ms` (what it sent is read and dropped).
    static bool Closed(int fd, int ms = 0) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            char buffer[65536];
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
            if (n > 0) continue;
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) == 0) return false;
        }
    }

    testsupport::ScratchFolder scratch_{"jqserver-"};
    std::unique_ptr<PreviewServer> server_;
    int port_ = 0;
};

TEST_F(ServerTest, OnlyALocalHostIsAnswered) {
    Start(PreviewLimits());
    const std::string p = std::to_string(port_);
    struct Case {
        std::string headers;
        bool answered;
    } cases[] = {
        {"Host: 127.0.0.1:" + p + "\r\n", true},
        {"Host: localhost:" + p + "\r\n", true},
        {"Host: [::1]:" + p + "\r\n", true},
        {"host:LocalHost:" + p + "  \r\nAccept: */*\r\n", true},
        {"Host: attacker.example:" + p + "\r\n", false},
        {"Host: 127.0.0.1.attacker.example:" + p + "\r\n", false},
        {"Host: localhost:" + p + ".attacker.example\r\n", false},
        {"Host: 127.0.0.1\r\n", false},   // port 80 only
        {"Host: 127.0.0.1:" + std::to_string(port_ + 1) + "\r\n", false},
        {"Host: [::1]\r\n", false},
        {"Host:\r\n", false},
        {"Accept: */*\r\n", false},
        {"Host: localhost:" + p + "\r\nHost: attacker.example\r\n", false},
        {"X-Host: localhost:" + p + "\r\n", false},
    };
    for (const Case& c : cases)
        for (const char* path : {"/__preview/state?since=-1", "/page-1.html"}) {
            std::string reply = Reply(Ask(path, c.headers));
            EXPECT_EQ(reply.compare(0, 12, c.answered ? "HTTP/1.1 200" : "HTTP/1.1 403"), 0) << c.headers << reply;
            if (!c.answered) {
                EXPECT_EQ(reply.find("\"version\""), std::string::npos) << c.headers;
                EXPECT_EQ(reply.find("page one"), std::string::npos) << c.headers;
            }
        }
}

TEST_F(ServerTest, AClientThatTakesNothingHoldsUpNoOne) {
    PreviewLimits limits;
    limits.stallMs = 400;
    Start(limits);
    // One asks for a large file and reads none of it; another waits for the next build and reads
    // nothing of its 12 MB of errors.
    int stalled = Ask("/big.ogg", Host(), 4096);
    int state = Ask("/__preview/state?since=1", Host(), 4096);
    Pump(50);
    std::string page = Reply(Ask("/page-1.html", Host()), 1000);
    EXPECT_NE(page.find("page one"), std::string::npos) << page;
    EXPECT_NE(page.find("/__preview.js"), std::string::npos);

    int waiting = Ask("/__preview/state?since=1", Host());
    Pump(20);
    const std::string errors(12 << 20, 'e');
    alarm(60);   // a server that waited on a client would never come back from here
    server_->Publish("", "", errors);
    alarm(0);
    std::string answer = Reply(waiting, 10000);
    EXPECT_NE(answer.find("\"version\":2"), std::string::npos) << answer.substr(0, 300);
    EXPECT_GT(answer.size(), errors.size());

    // Neither got its reply whole; both are let go once they have taken nothing for a while.
    Pump(600);
    EXPECT_TRUE(Closed(stalled, 2000));
    EXPECT_TRUE(Closed(state, 2000));
    close(stalled);
    close(state);
    EXPECT_NE(Reply(Ask("/draft-1.html", Host())).find("<body class=\"x\">\n<p id=\"jqpreview-draft\""),
              std::string::npos);
    EXPECT_EQ(Reply(Ask("/page-1.html", Host())).find("jqpreview-draft"), std::string::npos);
}

TEST_F(ServerTest, SilentAndHalfSentRequestsAreDroppedInTime) {
    PreviewLimits limits;
    limits.requestMs = 1000;
    limits.holdMs = 2500;
    Start(limits);
    int silent = Connect();
    int half = Connect();
    send(half, "GET /page-1.html HTTP/1.1\r\nHo", 29, MSG_NOSIGNAL);
    int held = Ask("/__preview/state?since=1", Host());
    Pump(200);
    EXPECT_FALSE(Closed(silent));
    EXPECT_FALSE(Closed(half));
    Pump(1000);
    EXPECT_TRUE(Closed(silent));
    EXPECT_TRUE(Closed(half));
    EXPECT_FALSE(Closed(held));   // a held request waits for the build, not for its sender
    std::string answer = Reply(held, 3000);
    EXPECT_NE(answer.find("\"version\":1"), std::string::npos) << answer;
    close(silent);
    close(half);
}

TEST_F(ServerTest, AtTheBoundTheOldestHalfSentRequestMakesRoom) {
    PreviewLimits limits;
    limits.clients = 8;
    Start(limits);
    std::vector<int> half;
    for (int k = 0; k < 8; k++) {
        half.push_back(Connect());
        send(half.back(), "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
        Pump(5);
    }
    std::string reply = Reply(Ask("/__preview/state?since=-1", Host()), 1000);
    EXPECT_NE(reply.find("\"page\":\"page-1.html\""), std::string::npos) << reply;
    EXPECT_TRUE(Closed(half.front()));
    for (size_t k = 1; k < half.size(); k++) EXPECT_FALSE(Closed(half[k])) << k;
    for (int fd : half) close(fd);
}

// Out of descriptors, a waiting connection cannot be taken: the oldest half-sent request makes
// room, and when none is left the server waits rather than spin.
TEST_F(ServerTest, OutOfDescriptorsTheServerGoesOnWithoutSpinning) {
    PreviewLimits limits;
    limits.clients = 1000;
    limits.requestMs = 2000;
    Start(limits);
    std::vector<int> silent;
    for (int k = 0; k < 40; k++) silent.push_back(socket(AF_INET, SOCK_STREAM, 0));
    int normal = socket(AF_INET, SOCK_STREAM, 0);
    // A limit that leaves four descriptors free (those above it stay open).
    std::set<int> open;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd"))
        open.insert(std::atoi(e.path().filename().c_str()));
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 0;
    for (int free = 0; free < 4; low.rlim_cur++) free += !open.count(int(low.rlim_cur));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    for (int fd : silent) ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(connect(normal, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // (Not a state request: a sanitizer's own checks want a pipe, which they cannot have now.)
    std::string request = "GET /__preview.js HTTP/1.1\r\n" + Host() + "\r\n";
    send(normal, request.data(), request.size(), MSG_NOSIGNAL);

    std::string reply = Reply(normal, 1500);
    EXPECT_NE(reply.find("jqtool preview: follows the builds"), std::string::npos) << reply;
    int dropped = 0;
    for (int fd : silent) dropped += Closed(fd);
    EXPECT_GE(dropped, 1);   // made room well before their time was up
    for (int fd : silent) close(fd);
    Pump(50);

    // Every descriptor taken, and nothing the server could drop: a new connection waits in the
    // queue, and the loop sleeps meanwhile, until descriptors are free again.
    int late = socket(AF_INET, SOCK_STREAM, 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(connect(late, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    send(late, request.data(), request.size(), MSG_NOSIGNAL);
    double cpu = ThreadSeconds();
    Pump(1000);
    cpu = ThreadSeconds() - cpu;
    EXPECT_LT(cpu, 0.2) << "the loop spun";
    for (int fd : taken) close(fd);
    reply = Reply(late, 1500);
    EXPECT_NE(reply.find("jqtool preview: follows the builds"), std::string::npos) << reply;
}

}  // namespace
