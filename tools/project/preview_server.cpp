// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/preview_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "tools/io/tool_files.h"

namespace {

constexpr size_t kMostRequest = 16384;
// A burst of connections is taken this many at a time, in turns with the clients there.
constexpr int kAcceptsAtOnce = 64;
// Out of descriptors with nothing to drop: accepting waits this long rather than spin.
constexpr long long kAcceptRetryMs = 100;
// A file goes out this much at a time, and a client gets at most a few of them per turn.
constexpr size_t kChunkBytes = 65536, kTurnBytes = 1 << 20;

// The monotonic clock keeps deadlines right when the system time is set. 12 s and 345000000 ns
// give 12345.
long long NowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What every served page runs: it asks for the state at once, then holds a request open until
// the next build answers it.
const char kScript[] = R"(// jqtool preview: follows the builds.
(function () {
  function show(errors) {
    var box = document.getElementById('jqpreview-errors');
    if (!errors) { if (box) box.remove(); return; }
    if (!box) {
      box = document.createElement('pre');
      box.id = 'jqpreview-errors';
      box.style.cssText = 'position:fixed;left:0;right:0;top:0;margin:0;padding:0.8em;max-height:60%;' +
        'overflow:auto;z-index:1000;background:#2a0d10;color:#ffd6d6;border-bottom:3px solid #e04040;' +
        'font:13px monospace;white-space:pre-wrap';
      document.body.appendChild(box);
    }
    box.textContent = 'The last build failed; this is the one before it.\n\n' + errors;
  }
  function wait(since) {
    fetch('/__preview/state?since=' + since, {cache: 'no-store'})
      .then(function (r) { return r.json(); })
      .then(function (s) {
        if (since >= 0 && s.version !== since && !s.errors) { location.href = '/' + s.page; return; }
        show(s.errors);
        wait(s.version);
      })
      .catch(function () { setTimeout(function () { wait(since); }, 1000); });
  }
  wait(-1);
})();
)";

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string TypeOf(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css"}, {".js", "text/javascript"},
        {".png", "image/png"}, {".ogg", "audio/ogg"}, {".txt", "text/plain; charset=utf-8"}};
    for (const auto& [ext, type] : kTypes)
        if (path.size() >= std::strlen(ext) && path.compare(path.size() - std::strlen(ext), std::string::npos, ext) == 0)
            return type;
    return "application/octet-stream";
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Whether a request's header lines (each ending in CR LF) name this server: one Host, 127.0.0.1,
// localhost or [::1] with the port (which a browser leaves out when it is 80).
bool OwnHost(const std::string& head, int port) {
    std::vector<std::string> hosts;
    for (size_t at = head.find("\r\n") + 2; at < head.size();) {   // past the request line
        size_t end = head.find("\r\n", at);
        std::string line = head.substr(at, end - at);
        at = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos || Lower(line.substr(0, colon)) != "host") continue;
        size_t first = line.find_first_not_of(" \t", colon + 1), last = line.find_last_not_of(" \t");
        hosts.push_back(first == std::string::npos ? "" : Lower(line.substr(first, last - first + 1)));
    }
    if (hosts.size() != 1) return false;
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (hosts[0] == name + (":" + std::to_string(port)) || (port == 80 && hosts[0] == name)) return true;
    return false;
}

std::string Head(const char* status, const std::string& type, uint64_t length, const std::string& extraHeaders) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
           std::to_string(length) + "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

// Over a draft's page: what it is, and why the issue's readers do not see it.
const char kDraftNote[] =
    "<p id=\"jqpreview-draft\" style=\"margin:0 0 0.5em;padding:0.6em 0.8em;background:#3a3410;color:#fff2b0;"
    "border-left:4px solid #e0c040;font:14px sans-serif\">A draft: nothing leads here from the contents yet. "
    "The preview shows it; the issue's readers cannot reach it, and the exported site leaves it out.</p>\n";

}  // namespace

PreviewServer::PreviewServer(const PreviewLimits& limits) : limits_(limits) {}

PreviewServer::~PreviewServer() {
    for (Client& c : clients_) Drop(&c);
    if (listen_ >= 0) close(listen_);
}

bool PreviewServer::Listen(int port, std::string* error) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_, SOMAXCONN) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        if (listen_ >= 0) close(listen_);
        listen_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // The clients leave the builds, the export and the reader half the descriptors at least.
    struct rlimit files = {};
    most_ = limits_.clients;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        most_ = std::min<size_t>(most_, std::max<size_t>(4, size_t(files.rlim_cur / 2)));
    return true;
}

void PreviewServer::Publish(const std::string& site, const std::string& page, const std::string& errors,
                            const std::set<std::string>& drafts) {
    if (!site.empty()) site_ = site, drafts_ = drafts;
    if (!page.empty()) page_ = page;
    errors_ = errors;
    version_++;
    state_.reset();
    for (Client& c : clients_)
        if (c.fd >= 0 && c.phase == Client::HOLDING) SendState(&c);
    Sweep();
}

void PreviewServer::AddDescriptors(std::vector<pollfd>* fds) const {
    size_t open = 0;
    bool roomToMake = false;
    for (const Client& c : clients_) {
        if (c.fd < 0) continue;
        open++;
        roomToMake = roomToMake || c.phase != Client::WRITING;
        fds->push_back(pollfd{c.fd, short(c.phase == Client::WRITING ? POLLOUT : POLLIN), 0});
    }
    if (listen_ >= 0 && NowMs() >= acceptAfter_ && (open < most_ || roomToMake))
        fds->push_back(pollfd{listen_, POLLIN, 0});
}

int PreviewServer::Timeout() const {
    long long soonest = -1, now = NowMs();
    auto consider = [&](long long t) { soonest = soonest < 0 ? t : std::min(soonest, t); };
    for (const Client& c : clients_)
        if (c.fd >= 0) consider(c.deadline);
    if (acceptAfter_ > now) consider(acceptAfter_);
    return soonest < 0 ? -1 : static_cast<int>(std::min<long long>(std::max(0LL, soonest - now), INT_MAX));
}

void PreviewServer::Serve(const std::vector<pollfd>& fds) {
    std::unordered_map<int, short> ready;
    bool incoming = false;
    for (const pollfd& p : fds) {
        if (!p.revents) continue;
        if (p.fd == listen_) incoming = true;
        else ready[p.fd] = p.revents;
    }
    // The clients first: a descriptor that one of them gave up is not taken for a new one yet.
    for (Client& c : clients_) {
        if (c.fd < 0 || !ready.count(c.fd)) continue;
        if (c.phase == Client::WRITING) Flush(&c);
        else Read(&c);
    }
    long long now = NowMs();
    for (Client& c : clients_) {
        if (c.fd < 0 || c.deadline > now) continue;
        if (c.phase == Client::HOLDING) SendState(&c);
        else Drop(&c);   // a request that did not come whole in time, or a reply not taken
    }
    Sweep();
    if (incoming && now >= acceptAfter_) Accept(now);
}

void PreviewServer::Accept(long long now) {
    for (int k = 0; k < kAcceptsAtOnce; k++) {
        if (clients_.size() >= most_ && !MakeRoom()) return;
        int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && MakeRoom()) continue;
            acceptAfter_ = now + kAcceptRetryMs;   // the connection waits in the queue meanwhile
            return;
        }
        Client& c = clients_.emplace_back();
        c.fd = fd;
        c.opened = now;
        c.deadline = now + limits_.requestMs;
        Read(&c);   // a browser's request is usually there already
        Sweep();
    }
}

// Closes a connection for a new one: the oldest still sending its request, else a held state
// request answered early (its page asks again). False when every client is taking a reply.
bool PreviewServer::MakeRoom() {
    for (Client::Phase phase : {Client::READING, Client::HOLDING}) {
        for (;;) {
            Client* oldest = nullptr;
            for (Client& c : clients_)
                if (c.fd >= 0 && c.phase == phase && (!oldest || c.opened < oldest->opened)) oldest = &c;
            if (!oldest) break;
            if (phase == Client::READING) Drop(oldest);
            else SendState(oldest);
            if (oldest->fd < 0) {
                Sweep();
                return true;
            }
        }
    }
    return false;
}

void PreviewServer::Read(Client* c) {
    char buffer[4096];
    ssize_t n = recv(c->fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Drop(c);
    if (n < 0 || c->phase != Client::READING) return;   // nothing more is read from a held request
    c->request.append(buffer, size_t(n));
    if (c->request.size() > kMostRequest) return Drop(c);
    size_t end = c->request.find("\r\n\r\n");
    if (end == std::string::npos) return;
    const std::string head = c->request.substr(0, end + 2);
    if (!OwnHost(head, port_))
        return Send(c, "403 Forbidden", "text/plain",
                    "jqtool preview answers only http://127.0.0.1:" + std::to_string(port_) + "/, http://localhost:" +
                        std::to_string(port_) + "/ and http://[::1]:" + std::to_string(port_) + "/\n");
    const std::string line = head.substr(0, head.find("\r\n"));   // METHOD TARGET VERSION
    const size_t space = line.find(' '), after = line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    const std::string target = space == std::string::npos ? "" : line.substr(space + 1, after - space - 1);
    if (method != "GET" || target.empty() || target[0] != '/')
        return Send(c, "400 Bad Request", "text/plain", "GET only\n");
    size_t question = target.find('?');
    Answer(c, target.substr(0, question), question == std::string::npos ? "" : target.substr(question + 1));
}

void PreviewServer::Answer(Client* c, const std::string& path, const std::string& query) {
    if (path == "/__preview/state") {
        long since = -1;
        if (query.compare(0, 6, "since=") == 0) since = std::strtol(query.c_str() + 6, nullptr, 10);
        if (since != version_) return SendState(c);
        c->phase = Client::HOLDING;
        c->since = since;
        c->deadline = NowMs() + limits_.holdMs;
        c->request.clear();
        return;
    }
    if (path == "/__preview.js") return Send(c, "200 OK", "text/javascript", kScript);
    if (path == "/" && page_.empty())   // no good build yet: its errors, and the page once there is one
        return Send(c, "200 OK", "text/html; charset=utf-8",
                    "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>jqtool preview</title></head>\n"
                    "<body>\n<p>No good build yet.</p>\n<script src=\"/__preview.js\"></script>\n</body>\n</html>\n");
    if (path == "/") return Send(c, "302 Found", "text/plain", "", "Location: /" + page_ + "\r\n");
    // A file of the site; nothing outside it.
    if (site_.empty() || path.find("..") != std::string::npos || path.find('\\') != std::string::npos)
        return Send(c, "404 Not Found", "text/plain", "not in the preview\n");
    std::string type = TypeOf(path);
    if (type.compare(0, 9, "text/html") != 0) return SendFile(c, site_ + path);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(site_ + path, kEntryInput, &bytes, &why))
        return Send(c, "404 Not Found", "text/plain", "not in the preview\n");
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.rfind("</body>");
    text.insert(end == std::string::npos ? text.size() : end, "<script src=\"/__preview.js\"></script>\n");
    if (drafts_.count(path.substr(1))) {
        size_t body = text.find("<body");
        body = body == std::string::npos ? std::string::npos : text.find('>', body);
        text.insert(body == std::string::npos ? 0 : body + 1, std::string("\n") + kDraftNote);
    }
    Send(c, "200 OK", type, text);
}

void PreviewServer::SendState(Client* c) {
    if (!state_)
        state_ = std::make_shared<const std::string>("{\"version\":" + std::to_string(version_) + ",\"page\":" +
                                                     Json(page_) + ",\"errors\":" + Json(errors_) + "}");
    Reply(c, Head("200 OK", "application/json", state_->size(), ""), state_);
}

// Sent from the open file a chunk at a time: a large tune costs each client a chunk, not the file.
void PreviewServer::SendFile(Client* c, const std::string& path) {
    std::string why;
    int fd = HostOpenRegular(path, &why);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return Send(c, "404 Not Found", "text/plain", "not in the preview\n");
    }
    c->file = fd;
    c->fileLeft = uint64_t(st.st_size);
    Reply(c, Head("200 OK", TypeOf(path), c->fileLeft, ""), nullptr);
}

void PreviewServer::Send(Client* c, const char* status, const std::string& type, const std::string& body,
                         const std::string& extraHeaders) {
    Reply(c, Head(status, type, body.size(), extraHeaders) + body, nullptr);
}

void PreviewServer::Reply(Client* c, std::string head, std::shared_ptr<const std::string> body) {
    c->phase = Client::WRITING;
    c->head = std::move(head);
    c->body = std::move(body);
    c->sent = 0;
    c->deadline = NowMs() + limits_.stallMs;
    std::string().swap(c->request);
    Flush(c);
}

// As much as the socket takes now, up to a turn's worth; the client is closed when all is sent.
void PreviewServer::Flush(Client* c) {
    for (size_t turn = 0; turn < kTurnBytes;) {
        const size_t bodySize = c->body ? c->body->size() : 0;
        const char* data;
        size_t size;
        if (c->sent < c->head.size()) {
            data = c->head.data() + c->sent, size = c->head.size() - c->sent;
        } else if (c->sent < c->head.size() + bodySize) {
            size_t at = c->sent - c->head.size();
            data = c->body->data() + at, size = bodySize - at;
        } else if (c->fileLeft > 0) {   // the file's next chunk takes the head's place
            c->head.resize(size_t(std::min<uint64_t>(c->fileLeft, kChunkBytes)));
            ssize_t n = read(c->file, c->head.data(), c->head.size());
            if (n <= 0) return Drop(c);   // the file got shorter: the reply cannot be whole
            c->head.resize(size_t(n));
            c->fileLeft -= uint64_t(n);
            c->body.reset();
            c->sent = 0;
            continue;
        } else {
            return Drop(c);   // all sent
        }
        ssize_t n = send(c->fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return Drop(c);
        c->sent += size_t(n);
        turn += size_t(n);
        c->deadline = NowMs() + limits_.stallMs;
    }
}

void PreviewServer::Drop(Client* c) {
    if (c->fd >= 0) close(c->fd);
    if (c->file >= 0) close(c->file);
    c->fd = c->file = -1;
    c->fileLeft = 0;
    std::string().swap(c->request);
    std::string().swap(c->head);
    c->body.reset();
}

void PreviewServer::Sweep() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
                   clients_.end());
}
