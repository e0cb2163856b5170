// SPDX-License-Identifier: GPL-2.0-or-later
// The preview's web side: the web export of the last good build served on localhost. Every page
// it serves carries a script that waits for the next build (a request the server answers when
// one is done): after a good build it goes to the page being edited, after a failed one it shows
// the errors over the page, which stays as the last good build drew it.
#pragma once
#include <poll.h>

#include <string>
#include <vector>

class PreviewServer {
public:
    PreviewServer() = default;
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port the system picks); false with *error.
    bool Listen(int port, std::string* error);
    int Port() const { return port_; }

    // A new build: the site's folder (empty: none yet), the page file to show, and the errors of
    // a failed build (empty when it was good). Answers every page that waits.
    void Publish(const std::string& site, const std::string& page, const std::string& errors);

    // The descriptors to wait on, and the work when poll() says they are ready.
    void AddDescriptors(std::vector<pollfd>* fds) const;
    void Serve(const std::vector<pollfd>& fds);
    // Milliseconds until a waiting page must be answered anyway (-1: none waits).
    int Timeout() const;

private:
    struct Client {
        int fd;
        std::string request;
        bool waiting = false;   // a state request held until the next build
        long since = 0;
        long long deadline = 0;   // ms, monotonic
    };
    void Read(Client* client);
    void Answer(Client* client, const std::string& path, const std::string& query);
    void SendState(Client* client);
    void Send(Client* client, const char* status, const std::string& type, const std::string& body,
              const std::string& extraHeaders = "");
    void Drop(Client* client);

    int listen_ = -1, port_ = 0;
    std::vector<Client> clients_;
    std::string site_, page_, errors_;
    long version_ = 0;
};
