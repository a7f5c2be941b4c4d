// TestHttpServer: a small HTTP/1.1 server on 127.0.0.1 for the tests.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the tests: it listens on an
// ephemeral port from construction to destruction, answers every connection
// from a table of routes (each on a thread of its own, as a browser keeps
// spare connections open), and records every request it receives.
class TestHttpServer {
public:
    enum class Mode {
        Answer,   // the whole answer, then the connection is closed
        Stall,    // the request is read and never answered
        Trickle,  // the headers, then one byte of the body every 50 ms, forever
        BreakOff, // the headers promise more than the body, which is sent before closing
        Flood,    // the body, then digits as fast as the client takes them: 1 GiB, its length announced
        FloodUnannounced, // the same without a length: the body ends when the connection closes
        EndlessChunks,    // the body, then chunks of digits for ever
    };
    struct Route {
        Route() = default;
        // A page: its body, type, status and extra header lines (without CR LF).
        Route(std::string body_, std::string contentType_ = "text/html; charset=utf-8", std::string status_ = "200 OK",
              std::vector<std::string> headers_ = {})
            : status(std::move(status_)), contentType(std::move(contentType_)), body(std::move(body_)), headers(std::move(headers_))
        {
        }
        // A plain-text answer sent the way `mode` says.
        Route(std::string status_, std::string body_, std::vector<std::string> headers_, Mode mode_)
            : status(std::move(status_)), body(std::move(body_)), headers(std::move(headers_)), mode(mode_)
        {
        }
        std::string status = "200 OK";
        std::string contentType = "text/plain";
        std::string body;
        std::vector<std::string> headers; // extra header lines without CR LF
        Mode mode = Mode::Answer;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string userAgent; // empty when the request had no such header
    };

    TestHttpServer();
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:PORT/"
    std::string baseUrl() const;
    // A path without a route is answered with an empty 404.
    void route(const std::string& path, Route route);
    std::vector<Request> requests() const;
    // Whether a request for `path` came in.
    bool saw(const std::string& path) const;

private:
    void serve();
    void handle(int client);
    // Waits until `fd` is readable or the server stops; false when it stops.
    bool waitReadable(int fd) const;
    bool sendAll(int client, const std::string& bytes) const;

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    std::thread thread_;
    std::vector<std::thread> clients_; // touched by the accepting thread only
};
