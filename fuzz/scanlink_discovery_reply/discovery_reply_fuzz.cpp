// The discovery reply rules on arbitrary reply bytes: every search stays within the received bytes and
// every address taken is a dotted IPv4 address.
//
// Input: byte 0 is the length of the wanted text that follows; the rest is the reply.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > scanlink::discovery::kReplyMax + 256) return 0;
    const size_t wantedLength = std::min<size_t>(data[0], size - 1);
    const std::string wanted(reinterpret_cast<const char*>(data + 1), wantedLength);
    // The reply in a buffer of its own size, so that a read past it is caught.
    const size_t replySize = size - 1 - wantedLength;
    std::string reply(reinterpret_cast<const char*>(data + 1 + wantedLength), replySize);
    const std::string_view bytes(reply.data(), reply.size());
    namespace d = scanlink::discovery;
    if (auto name = d::modelName(bytes)) {
        if (name->empty() || name->size() > 1023) std::abort();
    }
    d::modelMatches(bytes, wanted);
    if (d::platformLMatches(bytes, wanted) && bytes.size() <= d::kTextFrom) std::abort();
    if (auto address = d::xIpAddress(bytes)) {
        in_addr parsed{};
        if (::inet_pton(AF_INET, address->c_str(), &parsed) != 1) std::abort();
    }
    return 0;
}
