// HttpSession: a blocking HTTP client session on libcurl, for one response at a time.
#pragma once

#include <chrono>
#include <functional>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>

#include <curl/curl.h>

// A blocking HTTP client session on libcurl, for one response at a time.
// Compressed answers (gzip, deflate and the like) are decoded.
//
// The response body is read line by line as it arrives, so that a reader that
// stops early (an HTML page where a version text was expected) never waits for
// the rest. libcurl takes the proxy from the usual environment variables
// (http_proxy, https_proxy, all_proxy, no_proxy), which are the system's proxy
// settings on Linux. Every failure is thrown as HttpError; exhausted memory
// while the body is buffered is thrown as std::bad_alloc.
class HttpSession {
public:
    // Opens a session that sends `userAgent` with every request.
    explicit HttpSession(const std::string& userAgent);
    ~HttpSession();

    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Time allowed for establishing a connection (all addresses of the host together).
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // How many times openUrl tries to connect before it gives up. Each try
    // connects to every address of the host once; the default is one try.
    void setConnectAttempts(int attempts);
    // Bound on one whole transfer: connection, request and reading the body.
    // Zero, the default, leaves the transfer unbounded.
    void setTimeout(std::chrono::milliseconds timeout);
    // A stop asked for through `stop` (from any thread) ends a transfer at
    // once, as a failure; waiting for the network is cut short.
    void setStopToken(std::stop_token stop);
    // Bound on the body of an answer (after decoding): a longer one ends the
    // transfer as a failure, and bodyTooLarge() says why. Zero, the default,
    // leaves it unbounded.
    void setMaxBodySize(std::size_t bytes);
    bool bodyTooLarge() const { return tooLarge_; }

    // Sends a GET for `url`, following redirections, and waits until the body
    // of the final answer begins or the answer is complete. The body of an
    // answer of any status is readable. Throws HttpError when no answer can be had.
    void openUrl(const std::string& url);

    // The next line of the body: CR bytes are dropped wherever they stand and
    // the line's LF is removed; any other byte, NUL included, is kept. A last
    // line without LF is a line. Returns false once nothing at all is left;
    // throws when the transfer broke off (a partly received line is then lost).
    bool readLine(std::string& line);

    // The HTTP status of the answer that openUrl got (after redirections).
    long statusCode() const;

    // Releases the response; the session stays open for another openUrl.
    void closeFile();

private:
    void start(const std::string& url);
    // Runs the transfer until more body bytes are buffered or it has finished;
    // returns false when it has finished (the last bytes may have come with it).
    bool pump();
    void throwIfFailed() const;
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);

    CURL* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    std::stop_token stop_;
    // Wakes a wait in curl_multi_poll when a stop is asked for.
    std::optional<std::stop_callback<std::function<void()>>> wakeOnStop_;
    int connectAttempts_ = 1;
    bool active_ = false;   // the easy handle is attached to the multi handle
    bool done_ = false;     // the transfer has finished, successfully or not
    int result_ = 0;        // CURLcode of the finished transfer
    bool outOfMemory_ = false;
    std::size_t maxBody_ = 0;
    std::size_t received_ = 0; // body bytes of this answer so far
    bool tooLarge_ = false;
    char errorText_[256] = {};
    std::string buffer_;    // body bytes received; those before consumed_ are handed out
    std::size_t consumed_ = 0;
    std::size_t scanned_ = 0; // bytes from consumed_ up to here hold no LF
};
