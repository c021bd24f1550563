// USB printer control requests: the control endpoint beside the data endpoint and its messages.
#include "device/usbprint.h"

#include "base/endian.h"
#include "device/endpoint.h"

namespace ps::device::usbprint {
namespace {

std::optional<DWORD> readWord(int fd)
{
    BYTE word[4];
    if (!recvAll(fd, word, sizeof word)) return std::nullopt;
    return ps::le32(word);
}

void putWord(std::vector<BYTE>& out, DWORD value)
{
    BYTE word[4];
    ps::put_le32(word, value);
    out.insert(out.end(), word, word + 4);
}

// Reads a length word and then that many bytes, the form both encoders write. The length is
// checked against kMaxControlBytes before anything is allocated. After a refusal the payload is
// still unread, so the stream cannot go on to another message.
std::optional<std::vector<BYTE>> readBytes(int fd)
{
    auto size = readWord(fd);
    if (!size || *size > kMaxControlBytes) return std::nullopt;
    std::vector<BYTE> bytes(*size);
    if (!recvAll(fd, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

std::filesystem::path controlEndpointOf(const std::filesystem::path& endpoint)
{
    std::filesystem::path control = endpoint;
    // += extends the file name itself, so "p0" gives "p0.ctl"; /= would name a child of the
    // endpoint instead.
    control += ".ctl";
    return control;
}

// Must match readRequest field for field: with three input bytes, code, length, input and room
// take 4 + 4 + 3 + 4 = 15 bytes.
std::vector<BYTE> encodeRequest(const ControlRequest& request)
{
    std::vector<BYTE> out;
    putWord(out, request.code);
    putWord(out, static_cast<DWORD>(request.input.size()));
    out.insert(out.end(), request.input.begin(), request.input.end());
    putWord(out, request.outputRoom);
    return out;
}

// Mirrored by readReply. An empty output still sends its zero length, 8 bytes in all.
std::vector<BYTE> encodeReply(const ControlReply& reply)
{
    std::vector<BYTE> out;
    putWord(out, reply.status);
    putWord(out, static_cast<DWORD>(reply.output.size()));
    out.insert(out.end(), reply.output.begin(), reply.output.end());
    return out;
}

std::optional<ControlRequest> readRequest(int fd)
{
    ControlRequest request;
    auto code = readWord(fd);
    if (!code) return std::nullopt;
    request.code = *code;
    auto input = readBytes(fd);
    // The room follows the input on the wire, so it is read only once the input has arrived.
    auto room = input ? readWord(fd) : std::nullopt;
    if (!room) return std::nullopt;
    request.input = std::move(*input);
    request.outputRoom = *room;
    return request;
}

std::optional<ControlReply> readReply(int fd)
{
    ControlReply reply;
    auto status = readWord(fd);
    if (!status) return std::nullopt;
    reply.status = *status;
    auto output = readBytes(fd);
    if (!output) return std::nullopt;
    reply.output = std::move(*output);
    return reply;
}

}  // namespace ps::device::usbprint
