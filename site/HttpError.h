// HttpError: a failure of an HTTP session.
#pragma once

#include <stdexcept>
#include <string>

// A failure of an HTTP session: no session, no answer (connect, resolve, open),
// or a transfer that broke off while its body was being read.
class HttpError : public std::runtime_error {
public:
    HttpError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

    // The libcurl result code (CURLcode or CURLMcode) behind the failure.
    int code() const { return code_; }

private:
    int code_;
};
