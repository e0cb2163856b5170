// SPDX-License-Identifier: GPL-2.0-or-later
// The preview's web side: the web export of the last good build served on localhost. Every page
// it serves carries a script that waits for the next build (a request the server answers when
// one is done): after a good build it goes to the page being edited, after a failed one it shows
// the errors over the page, which stays as the last good build drew it.
//
// One loop serves every client and builds on save, so nothing here waits on a client: replies
// go out as each socket takes them, a client that sends or takes nothing for too long is dropped,
// and at most a bounded number are served at once (at the bound, or out of descriptors, the
// oldest one still sending its request makes room). Requests must name the server as a local
// address does (Host 127.0.0.1, localhost or [::1] with the port), so that a page of another
// site that a DNS name led here reads nothing.
#pragma once
#include <poll.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct PreviewLimits {
    int requestMs = 10000;   // from the connection to the end of its request
    int stallMs = 10000;     // a reply the client takes no byte of for this long
    int holdMs = 20000;      // a state request held for the next build is answered anyway
    size_t clients = 256;    // at once; half the descriptor limit when that is less
};

class PreviewServer {
public:
    explicit PreviewServer(const PreviewLimits& limits = PreviewLimits());
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port the system picks); false with *error.
    bool Listen(int port, std::string* error);
    int Port() const { return port_; }

    // A new build: the site's folder (empty: none yet), the page file to show, and the errors of
    // a failed build (empty when it was good). Answers every page that waits. `drafts` are the
    // page files of documents nothing leads to yet, which the pages say.
    void Publish(const std::string& site, const std::string& page, const std::string& errors,
                 const std::set<std::string>& drafts = {});

    // The descriptors to wait on, and the work when poll() says they are ready.
    void AddDescriptors(std::vector<pollfd>* fds) const;
    void Serve(const std::vector<pollfd>& fds);
    // Milliseconds until a client is due (dropped, answered) or accepting may resume; -1: never.
    int Timeout() const;

private:
    struct Client {
        int fd = -1;
        enum Phase { READING, HOLDING, WRITING } phase = READING;
        long long opened = 0;     // ms, monotonic: the oldest half-sent request goes first
        long long deadline = 0;   // READING: the whole request; HOLDING: answered; WRITING: the next byte taken
        std::string request;
        long since = 0;           // HOLDING: the build the page shows
        // WRITING: the head (and a small body), then a body shared by clients given the same
        // state, then the rest of a file, read a chunk at a time.
        std::string head;
        std::shared_ptr<const std::string> body;
        size_t sent = 0;          // of head, then body
        int file = -1;
        uint64_t fileLeft = 0;
    };
    void Accept(long long now);
    bool MakeRoom();
    void Read(Client* client);
    void Answer(Client* client, const std::string& path, const std::string& query);
    void SendState(Client* client);
    void SendFile(Client* client, const std::string& path);
    void Send(Client* client, const char* status, const std::string& type, const std::string& body,
              const std::string& extraHeaders = "");
    void Reply(Client* client, std::string head, std::shared_ptr<const std::string> body);
    void Flush(Client* client);
    void Drop(Client* client);
    void Sweep();

    PreviewLimits limits_;
    int listen_ = -1, port_ = 0;
    size_t most_ = 0;                  // clients at once
    long long acceptAfter_ = 0;        // out of descriptors with no room to make: accepting waits
    std::vector<Client> clients_;
    std::string site_, page_, errors_;
    std::set<std::string> drafts_;
    std::shared_ptr<const std::string> state_;   // the state's reply body, made once per build
    long version_ = 0;
};
