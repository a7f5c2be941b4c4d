/*
 * Serves HTTP/1.1 on an ephemeral loopback port. The constructor binds and listens, then starts an
 * accepting thread that gives each connection a thread of its own. A connection thread reads the
 * request head and records its method, path and user agent under the mutex. It then looks up the
 * path's route and writes an answer shaped by the route's Mode. A pipe is the shared stop signal:
 * the destructor writes one byte to it, every poll on the pipe sees it, and the accepting thread
 * joins the client threads before the destructor joins it.
 */
#include "tests/site/TestHttpServer.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

std::string headerValue(const std::string& head, const char* name)
{
    // The key begins with CR LF, so only a name at the start of a header line matches, never the
    // request line. For example, "\r\nUser-Agent:" is compared ignoring case.
    const std::string key = std::string("\r\n") + name + ":";
    std::size_t pos = 0;
    for (;;) {
        pos = head.find("\r\n", pos);
        if (pos == std::string::npos)
            return {};
        if (strncasecmp(head.c_str() + pos, key.c_str(), key.size()) == 0)
            break;
        pos += 2;
    }
    std::size_t begin = pos + key.size();
    // Only spaces are skipped after the colon, not tabs.
    while (begin < head.size() && head[begin] == ' ')
        ++begin;
    // When no CR LF follows, find gives npos and substr takes the rest of the head.
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

} // namespace

TestHttpServer::TestHttpServer()
{
    // The stop pipe comes first, because every wait polls its read end.
    if (pipe(stopPipe_) != 0)
        fail("pipe");
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one.
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("bind");
    if (listen(listener_, 16) != 0)
        fail("listen");
    socklen_t length = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listener_ and port_ are set, since serve uses them.
    thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    const char stop = 'x';
    // The byte is never read, so the pipe stays readable. One write therefore wakes every poll in
    // every thread, now and later.
    if (write(stopPipe_[1], &stop, 1) != 1)
        std::terminate(); // the threads would never end: better to stop loudly
    // Joining first means no thread is still polling descriptors that are about to be closed.
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string TestHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void TestHttpServer::route(const std::string& path, Route route)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    // A copy is taken under the lock, so the caller can read it while connections keep arriving.
    return requests_;
}

bool TestHttpServer::saw(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; });
}

bool TestHttpServer::waitReadable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        // Returns false once the stop pipe is readable, even when fd is readable too, so stopping
        // always wins.
        return fds[1].revents == 0;
    }
}

bool TestHttpServer::sendAll(int client, const std::string& bytes) const
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL, a client that has closed makes send fail instead of raising SIGPIPE
        // in the test process.
        const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TestHttpServer::serve()
{
    while (waitReadable(listener_)) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped, and the loop waits again.
        if (client < 0)
            continue;
        clients_.emplace_back([this, client] {
            handle(client);
            close(client);
        });
    }
    // Each client thread ends on the stop signal too.
    for (std::thread& t : clients_)
        t.join();
}

void TestHttpServer::handle(int client)
{
    std::string head;
    // The head ends at the blank line; any request body is not read.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (!waitReadable(client))
            return;
        char chunk[1024];
        const ssize_t n = recv(client, chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        head.append(chunk, static_cast<std::size_t>(n));
    }

    Request request;
    // From a request line like "GET /file HTTP/1.1", method is the text before the first space,
    // and path is the text between the first and second spaces, "/file".
    const std::size_t space = head.find(' ');
    request.method = head.substr(0, space);
    request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    request.userAgent = headerValue(head, "User-Agent");
    Route route{"404 Not Found", {}, {}, Mode::Answer};
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before it is answered, so a stalled request is counted too.
        requests_.push_back(request);
        if (auto it = routes_.find(request.path); it != routes_.end())
            route = it->second;
    }

    // Connection: close means each connection carries one answer; the thread closes it when handle
    // returns.
    std::string answer = "HTTP/1.1 " + route.status + "\r\nContent-Type: " + route.contentType + "\r\nConnection: close\r\n";
    for (const std::string& header : route.headers)
        answer += header + "\r\n";
    switch (route.mode) {
    case Mode::Answer:
        answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\n\r\n" + route.body;
        sendAll(client, answer);
        return;
    case Mode::BreakOff:
        answer += "Content-Length: " + std::to_string(route.body.size() + 100) + "\r\n\r\n" + route.body;
        sendAll(client, answer);
        return;
    case Mode::Stall:
        // Held until the client gives up and closes, or the server stops.
        while (waitReadable(client)) {
            char chunk[256];
            if (recv(client, chunk, sizeof chunk, 0) <= 0)
                return;
        }
        return;
    case Mode::Flood:
    case Mode::FloodUnannounced:
    case Mode::EndlessChunks: {
        constexpr std::size_t kGiB = std::size_t(1) << 30;
        const bool chunked = route.mode == Mode::EndlessChunks;
        // Flood announces 1 GiB, FloodUnannounced ends only when the connection closes, and
        // EndlessChunks frames each block as a chunk.
        if (route.mode == Mode::Flood)
            answer += "Content-Length: " + std::to_string(kGiB) + "\r\n";
        if (chunked)
            answer += "Transfer-Encoding: chunked\r\n";
        answer += "\r\n";
        const std::string block(64 * 1024, '9');
        const auto framed = [&](const std::string& bytes) {
            if (!chunked)
                return bytes;
            char size[32];
            // Chunk sizes are written in hex; a 64 KiB block gets "10000\r\n".
            std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
            return size + bytes + "\r\n";
        };
        // An empty body is skipped, since a zero-size chunk would end a chunked answer.
        if (!sendAll(client, answer) || (!route.body.empty() && !sendAll(client, framed(route.body))))
            return;
        // Until the client has had enough (it closes), or the server stops.
        for (std::size_t sent = route.body.size(); chunked || sent < kGiB; sent += block.size()) {
            pollfd fds[1] = {{stopPipe_[0], POLLIN, 0}};
            // A poll with timeout 0 checks for the stop signal without waiting. A failed send
            // means the client has closed.
            if (poll(fds, 1, 0) != 0 || !sendAll(client, framed(block)))
                return;
        }
        return;
    }
    case Mode::Trickle:
        // At one byte per 50 ms, this length would take about 58 days to arrive.
        answer += "Content-Length: 100000000\r\n\r\n";
        if (!sendAll(client, answer))
            return;
        for (;;) {
            pollfd fds[1] = {{stopPipe_[0], POLLIN, 0}};
            // The 50 ms wait both paces the bytes and checks for the stop signal.
            if (poll(fds, 1, 50) != 0)
                return;
            if (!sendAll(client, "2"))
                return;
        }
    }
}
