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
    struct Route {
        Route() = default;
        Route(std::string body_, std::string contentType_ = "text/html; charset=utf-8", std::string status_ = "200 OK",
              std::vector<std::string> headers_ = {})
            : status(std::move(status_)), contentType(std::move(contentType_)), body(std::move(body_)), headers(std::move(headers_))
        {
        }
        std::string status = "200 OK";
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::vector<std::string> headers; // extra header lines without CR LF
    };
    struct Request {
        std::string method;
        std::string path;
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
    std::vector<std::thread> clients_; // touched by the accepting thread only
    std::thread thread_;
};
