// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/project/preview_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "tools/io/tool_files.h"

namespace {

// A held state request is answered after this long even when no build came.
constexpr long long kHoldMs = 20000;
constexpr size_t kMostRequest = 16384;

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

}  // namespace

PreviewServer::~PreviewServer() {
    for (Client& c : clients_) close(c.fd);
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
        listen(listen_, 16) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    port_ = ntohs(address.sin_port);
    return true;
}

void PreviewServer::Publish(const std::string& site, const std::string& page, const std::string& errors) {
    if (!site.empty()) site_ = site;
    if (!page.empty()) page_ = page;
    errors_ = errors;
    version_++;
    for (Client& c : clients_)
        if (c.waiting) SendState(&c);
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
                   clients_.end());
}

void PreviewServer::AddDescriptors(std::vector<pollfd>* fds) const {
    if (listen_ >= 0) fds->push_back(pollfd{listen_, POLLIN, 0});
    for (const Client& c : clients_) fds->push_back(pollfd{c.fd, POLLIN, 0});
}

int PreviewServer::Timeout() const {
    long long soonest = -1, now = NowMs();
    for (const Client& c : clients_)
        if (c.waiting && (soonest < 0 || c.deadline < soonest)) soonest = c.deadline;
    return soonest < 0 ? -1 : static_cast<int>(std::max(0LL, soonest - now));
}

void PreviewServer::Serve(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (p.fd == listen_) {
            for (int fd; (fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                clients_.push_back(Client{fd, "", false, 0, 0});
            continue;
        }
        for (Client& c : clients_)
            if (c.fd == p.fd) Read(&c);
    }
    long long now = NowMs();
    for (Client& c : clients_)
        if (c.fd >= 0 && c.waiting && c.deadline <= now) SendState(&c);
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const Client& c) { return c.fd < 0; }),
                   clients_.end());
}

void PreviewServer::Read(Client* c) {
    char buffer[4096];
    ssize_t n = recv(c->fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Drop(c);
        return;
    }
    if (c->waiting) return;   // nothing more is read from a held request
    c->request.append(buffer, size_t(n));
    if (c->request.size() > kMostRequest) return Drop(c);
    size_t end = c->request.find("\r\n\r\n");
    if (end == std::string::npos) return;
    std::istringstream line(c->request.substr(0, c->request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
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
        c->waiting = true;
        c->since = since;
        c->deadline = NowMs() + kHoldMs;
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
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadInput(site_ + path, kEntryInput, &bytes, &why))
        return Send(c, "404 Not Found", "text/plain", "not in the preview\n");
    std::string text(bytes.begin(), bytes.end());
    std::string type = TypeOf(path);
    if (type.compare(0, 9, "text/html") == 0) {
        size_t end = text.rfind("</body>");
        text.insert(end == std::string::npos ? text.size() : end, "<script src=\"/__preview.js\"></script>\n");
    }
    Send(c, "200 OK", type, text);
}

void PreviewServer::SendState(Client* c) {
    Send(c, "200 OK", "application/json",
         "{\"version\":" + std::to_string(version_) + ",\"page\":" + Json(page_) + ",\"errors\":" + Json(errors_) + "}");
}

void PreviewServer::Send(Client* c, const char* status, const std::string& type, const std::string& body,
                         const std::string& extraHeaders) {
    std::string reply = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                        "\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    // The client is local: the reply goes out whole, waiting where the socket is full.
    int flags = fcntl(c->fd, F_GETFL);
    fcntl(c->fd, F_SETFL, flags & ~O_NONBLOCK);
    for (size_t sent = 0; sent < reply.size();) {
        ssize_t n = send(c->fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    Drop(c);
}

void PreviewServer::Drop(Client* c) {
    if (c->fd >= 0) close(c->fd);
    c->fd = -1;
    c->waiting = false;
}
