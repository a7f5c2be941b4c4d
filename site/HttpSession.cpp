#include "site/HttpSession.h"

#include <algorithm>
#include <new>

#include "site/HttpError.h"

namespace {

// libcurl's global state must exist before the first handle; it lives as long as the process.
void initCurl()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw HttpError(result, curl_easy_strerror(result));
}

template <typename Value>
void setOption(CURL* curl, CURLoption option, Value value)
{
    const CURLcode result = curl_easy_setopt(curl, option, value);
    if (result != CURLE_OK)
        throw HttpError(result, curl_easy_strerror(result));
}

// Bytes [from, to) of `text` without their CR bytes.
std::string withoutCr(const std::string& text, std::size_t from, std::size_t to)
{
    std::string line;
    line.reserve(to - from);
    std::copy_if(text.begin() + from, text.begin() + to, std::back_inserter(line),
                 [](char c) { return c != '\r'; });
    return line;
}

} // namespace

HttpSession::HttpSession(const std::string& userAgent)
{
    initCurl();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    try {
        if (!curl_ || !multi_)
            throw HttpError(CURLE_FAILED_INIT, "cannot create an HTTP session");
        setOption(curl_, CURLOPT_USERAGENT, userAgent.c_str());
        setOption(curl_, CURLOPT_HTTPGET, 1L);
        setOption(curl_, CURLOPT_FOLLOWLOCATION, 1L);
        // Only the web: a redirection cannot lead the session to a file or another protocol.
        setOption(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        setOption(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // The session runs on the user-interface thread: time-outs must not rely on signals.
        setOption(curl_, CURLOPT_NOSIGNAL, 1L);
        // Every encoding that libcurl can decode is offered, and decoded.
        setOption(curl_, CURLOPT_ACCEPT_ENCODING, "");
        setOption(curl_, CURLOPT_ERRORBUFFER, errorText_);
        setOption(curl_, CURLOPT_WRITEFUNCTION, &HttpSession::onBody);
        setOption(curl_, CURLOPT_WRITEDATA, this);
    } catch (...) {
        if (multi_)
            curl_multi_cleanup(multi_);
        if (curl_)
            curl_easy_cleanup(curl_);
        throw;
    }
}

HttpSession::~HttpSession()
{
    wakeOnStop_.reset();
    closeFile();
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(curl_);
}

void HttpSession::setConnectTimeout(std::chrono::milliseconds timeout)
{
    setOption(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
}

void HttpSession::setConnectAttempts(int attempts)
{
    connectAttempts_ = std::max(attempts, 1);
}

void HttpSession::setTimeout(std::chrono::milliseconds timeout)
{
    setOption(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
}

void HttpSession::setStopToken(std::stop_token stop)
{
    wakeOnStop_.reset();
    stop_ = std::move(stop);
    // curl_multi_wakeup may be called from any thread.
    wakeOnStop_.emplace(stop_, std::function<void()>([this] { curl_multi_wakeup(multi_); }));
}

void HttpSession::setMaxBodySize(std::size_t bytes)
{
    maxBody_ = bytes;
    // An answer that announces a longer body is refused before it is read.
    setOption(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

long HttpSession::statusCode() const
{
    long code = 0;
    if (curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return code;
}

void HttpSession::openUrl(const std::string& url)
{
    for (int attempt = 1;; ++attempt) {
        start(url);
        while (buffer_.empty() && pump()) {
        }
        // A body that has begun is readable even when the transfer broke off
        // later: readLine hands out its lines before it reports the failure.
        if (!buffer_.empty() || result_ == CURLE_OK)
            return;
        // Only a connection that could not be made is worth another try.
        if (outOfMemory_ || result_ != CURLE_COULDNT_CONNECT || attempt >= connectAttempts_)
            break;
    }
    try {
        throwIfFailed();
    } catch (...) {
        closeFile();
        throw;
    }
}

bool HttpSession::readLine(std::string& line)
{
    line.clear();
    if (!active_)
        return false;
    for (;;) {
        const std::size_t lf = buffer_.find('\n', std::max(consumed_, scanned_));
        if (lf != std::string::npos) {
            line = withoutCr(buffer_, consumed_, lf);
            consumed_ = scanned_ = lf + 1;
            return true;
        }
        scanned_ = buffer_.size();
        // Handed-out bytes are dropped before more arrive, so that the buffer
        // holds about one line however long the body is.
        if (consumed_ > 0) {
            buffer_.erase(0, consumed_);
            scanned_ -= consumed_;
            consumed_ = 0;
        }
        if (done_)
            break;
        pump();
    }
    throwIfFailed();
    if (consumed_ == buffer_.size())
        return false;
    line = withoutCr(buffer_, consumed_, buffer_.size());
    consumed_ = scanned_ = buffer_.size();
    return true;
}

void HttpSession::closeFile()
{
    if (active_) {
        // Detaching an easy handle that this session attached cannot fail in a
        // way that leaves anything to undo, so its result is not looked at.
        curl_multi_remove_handle(multi_, curl_);
        active_ = false;
    }
    buffer_.clear();
    consumed_ = scanned_ = 0;
}

void HttpSession::start(const std::string& url)
{
    closeFile();
    done_ = false;
    result_ = CURLE_OK;
    outOfMemory_ = false;
    received_ = 0;
    tooLarge_ = false;
    errorText_[0] = '\0';
    setOption(curl_, CURLOPT_URL, url.c_str());
    const CURLMcode added = curl_multi_add_handle(multi_, curl_);
    if (added != CURLM_OK)
        throw HttpError(added, curl_multi_strerror(added));
    active_ = true;
}

bool HttpSession::pump()
{
    const std::size_t before = buffer_.size();
    while (!done_) {
        if (stop_.stop_requested())
            throw HttpError(CURLE_ABORTED_BY_CALLBACK, "the transfer was stopped");
        int running = 0;
        CURLMcode status = curl_multi_perform(multi_, &running);
        if (status != CURLM_OK)
            throw HttpError(status, curl_multi_strerror(status));
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
                done_ = true;
                result_ = message->data.result;
                if (result_ == CURLE_FILESIZE_EXCEEDED)
                    tooLarge_ = true;
            }
        }
        if (done_)
            break;
        if (buffer_.size() > before)
            return true;
        // Waits for the socket or for libcurl's next timer (the time-outs among them).
        status = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        if (status != CURLM_OK)
            throw HttpError(status, curl_multi_strerror(status));
    }
    return false;
}

void HttpSession::throwIfFailed() const
{
    if (outOfMemory_)
        throw std::bad_alloc();
    if (result_ != CURLE_OK)
        throw HttpError(result_, errorText_[0] ? errorText_ : curl_easy_strerror(static_cast<CURLcode>(result_)));
}

std::size_t HttpSession::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* session = static_cast<HttpSession*>(self);
    // A short count makes libcurl end the transfer with a write error.
    session->received_ += size * count;
    if (session->maxBody_ != 0 && session->received_ > session->maxBody_) {
        session->tooLarge_ = true;
        return 0;
    }
    // No exception may cross libcurl: the reader learns of the exhausted memory.
    try {
        session->buffer_.append(data, size * count);
    } catch (const std::bad_alloc&) {
        session->outOfMemory_ = true;
        return 0;
    }
    return size * count;
}
