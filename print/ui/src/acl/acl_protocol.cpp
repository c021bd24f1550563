// Requests and reply rules of the printer command channel's seventeen operations.
#include "driverui/acl_protocol.h"

#include <algorithm>
#include <cstdio>

namespace driverui::acl {
namespace {

// Builds the requests of the printer's command channel and judges its replies. Each build function
// settles the command, a parameter word, how much of the reply to read and which timeouts apply;
// wire() then lays header, body and payload out as one byte sequence. The decode functions check
// that the reply's header echoes the command before they copy values into DeviceSettings, except
// for auto power off, which stores first. Nothing is remembered between calls, so a request and
// its decode rule are tied together only by the command they both name.
Request request(Command command, WORD parameter, ReplyRead read, Timeouts timeouts = Timeouts::HandleDefault)
{
    Request r{AclHeader(command, parameter)};
    r.read = read;
    r.timeouts = timeouts;
    return r;
}

Request textRequest(Command command, std::string payload, Timeouts timeouts)
{
    // The parameter word carries the payload's length; a payload longer than it can say is cut there.
    if (payload.size() > 0xFFFF) payload.resize(0xFFFF);
    // The cut above keeps this cast exact: 70000 bytes become 65535 with parameter 0xFFFF, where
    // an uncut payload would announce only 4464.
    Request r = request(command, static_cast<WORD>(payload.size()), ReplyRead::HeaderPayload, timeouts);
    r.payload = std::move(payload);
    r.payloadLimit = kNamedPayloadLimit;
    return r;
}

// A decimal number as the printer writes it: optional blanks and sign, then digits; 0 when none.
long decimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // A sign is consumed even when no digit follows, so "-" gives 0, while " -12x" gives -12.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 999'999'999L);
    return negative ? -value : value;
}

// The view points into the payload and copies nothing, so it must not outlive the reply.
std::string_view text(const std::vector<BYTE>& payload)
{
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

// Completeness is tested first, so a header that was cut short never counts as an echo.
bool headerEchoes(const Reply& reply, Command command) { return reply.headerComplete && reply.header.echoes(command); }

// A block reply's payload: whole and within its buffer.
bool blockPayload(const Reply& reply, size_t size)
{
    // The size limit keeps the decoders' std::copy inside their fixed blocks. A payload shorter
    // than the block is accepted.
    return !reply.payloadTooLong && reply.payloadComplete && reply.payload.size() <= size;
}

}  // namespace

std::vector<BYTE> Request::wire() const
{
    std::vector<BYTE> bytes;
    auto append = [&](const void* data, size_t size) {
        const auto* from = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), from, from + size);
    };
    // The sum matches the six appends below, the exit sequence counting twice, so the vector does
    // not grow while it is filled.
    bytes.reserve(2 * kUniversalExit.size() + kEnterAcl.size() + header.bytes.size() + body.size() + payload.size());
    append(kUniversalExit.data(), kUniversalExit.size());
    append(kEnterAcl.data(), kEnterAcl.size());
    // Header, body and payload must follow the enter sequence in this order; an empty body or
    // payload simply adds no bytes.
    append(header.bytes.data(), header.bytes.size());
    append(body.data(), body.size());
    append(payload.data(), payload.size());
    append(kUniversalExit.data(), kUniversalExit.size());
    return bytes;
}

Request buildQueryAutoPowerOff()
{
    std::string payload;
    // Each row becomes "name=tag" and a carriage return. parseAutoPowerOff assigns values by
    // position in kAutoPowerOffRows, so reordering the table changes both the query and the
    // meaning of the reply.
    for (const auto& row : kAutoPowerOffRows) {
        payload += row.name;
        payload += '=';
        payload += row.tag;
        payload += '\r';
    }
    return textRequest(Command::QueryNamed, std::move(payload), Timeouts::AfterWrites);
}

Request buildGetNamedValue(std::string_view tag) { return textRequest(Command::QueryNamed, std::string(tag), Timeouts::HandleDefault); }

Request buildSetNamedValue(std::string_view name, long value)
{
    // The number is written in decimal with its sign, so value -5 ends the payload with "=-5".
    return textRequest(Command::SetNamed, std::string(name) + "=" + std::to_string(value), Timeouts::HandleDefault);
}

// The sleep, silent print and toner save queries read the header alone, because their answer comes
// back in its data word.
Request buildGetSleepTime() { return request(Command::GetSleepTime, 0, ReplyRead::Header, Timeouts::BeforeWrites); }
Request buildSetSleepTime(WORD minutes) { return request(Command::SetSleepTime, minutes, ReplyRead::Header); }
Request buildGetSilentPrint() { return request(Command::GetSilentPrint, 0, ReplyRead::Header, Timeouts::BeforeWrites); }
Request buildSetSilentPrint(BYTE on) { return request(Command::SetSilentPrint, on, ReplyRead::Header); }
Request buildGetTonerSave() { return request(Command::GetTonerSave, 0, ReplyRead::Header, Timeouts::BeforeWrites); }
Request buildSetTonerSave(BYTE on) { return request(Command::SetTonerSave, on, ReplyRead::Header); }

Request buildGetDeviceBlock()
{
    Request r = request(Command::GetDeviceBlock, kSelectPageValues, ReplyRead::PayloadOnEcho, Timeouts::BeforeWrites);
    r.payloadLimit = DeviceBlock::kSize;
    return r;
}

// Returns nullopt for a selector outside the four cases, so the caller must test the result before
// sending.
std::optional<Request> buildSetDeviceBlock(const DeviceSettings& settings, WORD selector)
{
    // The selector names the part of the block the printer takes; every other byte goes as 0.
    DeviceBlock block;
    auto take = [&](size_t from, size_t to) {
        // Both ends of the range are included. An index past the end of sendBlock is served from
        // sendByte27, the byte the settings keep apart, just as decodeGetDeviceBlock stores
        // readByte27 separately.
        for (size_t i = from; i <= to; ++i) block.bytes[i] = i < settings.sendBlock.size() ? settings.sendBlock[i] : settings.sendByte27;
    };
    ReplyRead read = ReplyRead::Header;
    switch (selector) {
    case kSelectFirstList: take(DeviceBlock::kFirstList, DeviceBlock::kFirstList); break;
    case kSelectFiveLevel: take(DeviceBlock::kFiveLevel, DeviceBlock::kFiveLevel); break;
    case kSelectPageValues:
        // The page values are one run of bytes plus the third-list byte, hence two takes.
        take(DeviceBlock::kAdjustments, DeviceBlock::kReserved19);
        take(DeviceBlock::kThirdList, DeviceBlock::kThirdList);
        break;
    case kSelectDocumentValues:
        // The upper bound is included, so + 3 takes four bytes.
        take(DeviceBlock::kDocumentValues, DeviceBlock::kDocumentValues + 3);
        read = ReplyRead::None;  // the printer does not answer this one
        break;
    default: return std::nullopt;
    }
    Request r = request(Command::SetDeviceBlock, selector, read);
    r.body.assign(block.bytes.begin(), block.bytes.end());
    return r;
}

Request buildGetTrayBlock()
{
    Request r = request(Command::GetTrayBlock, kTrayBothGroups, ReplyRead::PayloadOnEcho, Timeouts::BeforeWrites);
    r.payloadLimit = TrayBlock::kSize;
    return r;
}

Request buildSetTrayBlock(const DeviceSettings& settings)
{
    // Only the four list values travel; byte 0 and the 16-bit values go as 0.
    TrayBlock block;
    // sendTray is indexed like the block itself, so one index serves both sides.
    for (size_t i : {1, 2, 7, 8}) block.bytes[i] = settings.sendTray[i];
    Request r = request(Command::SetTrayBlock, kTrayBothGroups, ReplyRead::None);
    r.body.assign(block.bytes.begin(), block.bytes.end());
    return r;
}

Request buildGetLevel() { return request(Command::GetLevel, kLevelSelector, ReplyRead::Header, Timeouts::BeforeWrites); }

Request buildSetLevel(LONG level)
{
    // Built without request(), which has no place for a third header word. The cast wraps, and
    // decodeGetLevel undoes it: a level one below kLevelOffset travels as 0xFFFF, and adding the
    // offset and cutting to 16 bits gives the level back.
    Request r{AclHeader(Command::SetLevel, kLevelSelector, static_cast<WORD>(level - kLevelOffset))};
    r.read = ReplyRead::Header;
    return r;
}

Request buildSendDeviceAction(WORD action) { return request(Command::DeviceAction, action, ReplyRead::Header); }

Request buildSendConfirmedCommand()
{
    Request r = request(Command::ConfirmedCommand, kLevelSelector, ReplyRead::None);
    // The body needs its 14 bytes before index 13, the last one, can be set.
    r.body.assign(14, 0);
    r.body[13] = 1;
    return r;
}

// Values are matched by position, and the names in the reply are not compared. "A=1\rB=\rC=30"
// gives 1, the second row's fallback and 30. An empty payload gives all three fallbacks.
std::array<BYTE, 3> parseAutoPowerOff(std::string_view payload)
{
    std::array<BYTE, 3> values{};
    for (size_t i = 0; i < values.size(); ++i) values[i] = kAutoPowerOffRows[i].fallback;
    size_t n = 0;
    for (size_t i = 0; i < payload.size() && n < values.size(); ++i) {
        if (payload[i] != '=') continue;
        // The value runs to the next "\r", or to the end of the payload, and holds at most 15 characters.
        size_t end = payload.find('\r', i + 1);
        std::string_view value = payload.substr(i + 1, (end == std::string_view::npos ? payload.size() : end) - i - 1);
        if (value.size() > 15) value = value.substr(0, 15);
        if (!value.empty()) values[n] = static_cast<BYTE>(decimal(value));
        // An empty value still uses up its row, so the values after it keep their places.
        ++n;
    }
    return values;
}

bool decodeQueryAutoPowerOff(const Reply& reply, DeviceSettings& settings)
{
    // The values are stored whatever the header says; a refused payload gives the defaults.
    auto values = parseAutoPowerOff(reply.payloadTooLong ? std::string_view{} : text(reply.payload));
    settings.autoOffEnabled = values[0];
    settings.autoOffTime = values[1];
    settings.autoOffCondition = values[2];
    return headerEchoes(reply, Command::QueryNamed) && reply.header.cmdData() == kAccepted && !reply.payloadTooLong;
}

bool decodeGetNamedValue(const Reply& reply, long& value)
{
    if (!decodeAccepted(reply, Command::QueryNamed) || reply.payloadTooLong) return false;
    // Reading starts at the first character, so text that does not begin with a number gives 0 and
    // still counts as success.
    value = decimal(text(reply.payload));
    return true;
}

bool decodeAccepted(const Reply& reply, Command command)
{
    // This is the shared rule for commands whose data word is a status; what the payload says
    // plays no part.
    return headerEchoes(reply, command) && reply.header.cmdData() == kAccepted && !reply.payloadTooLong;
}

bool decodeGetSleepTime(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetSleepTime)) return false;
    // Here the data word is the value itself and not a status, so it is not compared with
    // kAccepted. The silent print and toner save rules work the same way.
    settings.sleepTime = reply.header.cmdData();
    return true;
}

bool decodeGetSilentPrint(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetSilentPrint)) return false;
    // Only the low byte is kept: 0x0101 is stored as 1.
    settings.silentPrint = static_cast<BYTE>(reply.header.cmdData() & 0xFF);
    return true;
}

bool decodeGetTonerSave(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetTonerSave)) return false;
    settings.tonerSave = static_cast<BYTE>(reply.header.cmdData() & 0xFF);
    return true;
}

bool decodeGetDeviceBlock(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetDeviceBlock) || !blockPayload(reply, DeviceBlock::kSize)) return false;
    DeviceBlock block;
    // The reply goes into a full-size block first, so the fixed offsets below can be read even
    // when the payload was short.
    std::copy(reply.payload.begin(), reply.payload.end(), block.bytes.begin());
    // readBlock sets the number of bytes copied, so it must not be larger than DeviceBlock.
    std::copy_n(block.bytes.begin(), settings.readBlock.size(), settings.readBlock.begin());
    settings.readByte27 = block.bytes[DeviceBlock::kThirdList];
    return true;
}

bool decodeGetTrayBlock(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetTrayBlock) || !blockPayload(reply, TrayBlock::kSize)) return false;
    TrayBlock block;
    std::copy(reply.payload.begin(), reply.payload.end(), block.bytes.begin());
    auto takeGroup = [&](size_t from) {
        std::copy_n(block.bytes.begin() + from, TrayBlock::kGroupSize, settings.readTray.begin() + from);
    };
    settings.readTray[TrayBlock::kHead] = block.bytes[TrayBlock::kHead];
    // The reply's data word names the groups it carries. A group not named keeps its earlier
    // values, and an unknown word updates the head byte alone yet still returns true.
    WORD kind = reply.header.cmdData();
    if (kind == kTrayFirstGroup || kind == kTrayBothGroups) takeGroup(TrayBlock::kFirstGroup);
    if (kind == kTraySecondGroup || kind == kTrayBothGroups) takeGroup(TrayBlock::kSecondGroup);
    return true;
}

bool decodeGetLevel(const Reply& reply, DeviceSettings& settings)
{
    if (!headerEchoes(reply, Command::GetLevel)) return false;
    // The answer counts even without a valid value; the level then stays as it was.
    if (reply.header.status() == kAccepted)
        settings.deviceLevel = static_cast<SHORT>(static_cast<WORD>(reply.header.value() + kLevelOffset));
    return true;
}

bool decodeSetLevel(const Reply& reply)
{
    return headerEchoes(reply, Command::SetLevel) && reply.header.cmdData() == kLevelSelector &&
           reply.header.value() == kAccepted;
}

}  // namespace driverui::acl
