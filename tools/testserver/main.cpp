// Runs the test peer by hand: prints its address and serves until Enter is pressed.
#include <iostream>

#include "test_server.h"

int main() {
    TestServer::Server server;
    server.On("/api/Adv/get_adv", [](const TestServer::Received&) {
        return TestServer::Reply{
            200, R"({"code":1,"data":{"id":1,"type":2,"url":"https://example.org/",)"
                 R"("img":"","rewarded":false},"msg":""})"};
    });
    std::cout << server.base() << std::endl;
    std::cin.get();
    return 0;
}
