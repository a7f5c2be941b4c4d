// bench-stall-server: an HTTP server on 127.0.0.1:PORT that accepts every
// connection, reads the request and never answers: the vendor site at its
// worst for the start-up benchmark (startup.sh). Ends after SECONDS.
//
//   bench-stall-server PORT SECONDS

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: bench-stall-server PORT SECONDS\n", stderr);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
        std::perror("bench-stall-server");
        return 1;
    }
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    while (std::chrono::steady_clock::now() < end) {
        if (poll(fds.data(), fds.size(), 200) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                fds.push_back({client, POLLIN, 0});
        }
        // Requests are read and dropped; a client that went away is closed.
        for (std::size_t i = 1; i < fds.size();) {
            char buffer[4096];
            if ((fds[i].revents & (POLLIN | POLLHUP)) && read(fds[i].fd, buffer, sizeof buffer) <= 0) {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    return 0;
}
