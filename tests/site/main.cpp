#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The tests talk to their own server on 127.0.0.1 only: a proxy taken from
    // the environment must not carry their requests anywhere else.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
