#pragma once
// An address on this computer's loopback interface, for the servers and relays of the tests.

#include <arpa/inet.h>
#include <netinet/in.h>

inline sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
