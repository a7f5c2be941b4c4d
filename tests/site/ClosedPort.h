// ClosedPort: a port on 127.0.0.1 that refuses every connection.
#pragma once

#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port on 127.0.0.1 that refuses every connection: bound, so that nothing
// else can take it while the test runs, but never listening.
class ClosedPort {
public:
    ClosedPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            if (fd_ >= 0)
                close(fd_);
            throw std::runtime_error("cannot reserve a closed port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { close(fd_); }

    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};
