// The fake printer's conversation handling, its command table and its device state.
#include "fake_printer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "device/usbprint.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace fakeprinter {
namespace {

using driverui::acl::AclResponse;
using driverui::acl::Command;
using driverui::acl::DeviceBlock;
using driverui::acl::TrayBlock;

// Gives the key under which a command stands in the table, comparable with what
// Received::command() reads from header bytes 2 and 3.
constexpr WORD word(Command command) { return static_cast<WORD>(command); }

// Builds the common answer: the command's own id echoed, a data word, and a length field that
// matches the payload. The length is a 16-bit field, so a payload has to stay below 65536 bytes.
// Handlers that use further header fields fill them in afterwards.
Answer reply(const Received& command, WORD data, std::vector<BYTE> payload = {})
{
    Answer answer;
    ps::put_be16(&answer.header.bytes[AclResponse::kCmdId], command.command());
    ps::put_be16(&answer.header.bytes[AclResponse::kCmdData], data);
    // The size has to be taken before the payload is moved into the answer on the next line.
    ps::put_be16(&answer.header.bytes[AclResponse::kPayloadLength], static_cast<WORD>(payload.size()));
    answer.payload = std::move(payload);
    return answer;
}

// The object a tag names: "<!--#ssi IDr OID_... -->" gives "OID_...".
std::string objectOf(std::string_view tag)
{
    auto start = tag.find("IDr ");
    // Text without "IDr " is taken to be the object name itself and returned whole.
    if (start == std::string_view::npos) return std::string(tag);
    start += 4;
    auto end = tag.find(" -->", start);
    return std::string(tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Returns a pointer into the state, so one lookup serves both reading and writing, or null for an
// unknown object. The pointer is used only while answerFor holds the mutex.
BYTE* namedObject(DeviceState& state, std::string_view object)
{
    if (object == "OID_PLATFORM_AUTO_SHUTDOWN_ENABLED") return &state.autoOffEnabled;
    if (object == "OID_PLATFORM_AUTO_SHUTDOWN_TIME") return &state.autoOffTime;
    if (object == "OID_PLATFORM_AUTO_SHUTDOWN_CONDITION") return &state.autoOffCondition;
    return nullptr;
}

// Rows of "name=tag" or a bare tag, each ended by "\r"; answered as "name=value\r" or the bare value.
std::optional<Answer> queryNamed(DeviceState& state, const Received& command)
{
    std::string_view text(reinterpret_cast<const char*>(command.body.data()), command.body.size());
    std::string out;
    while (!text.empty()) {
        auto end = text.find('\r');
        std::string_view row = text.substr(0, end);
        // A last row without "\r" is still handled: the remaining text becomes empty and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (row.empty()) continue;
        if (row.find("OID_NETWORK_HOST_NAME") != std::string_view::npos) {
            out += state.hostName;  // the name alone, as the printer answers setup
            continue;
        }
        auto equals = row.find('=');
        // A row is named only if its "=" stands before the tag's opening, so an "=" inside a bare
        // tag doesn't split it. With the default state, a row "t=" followed by the tag for
        // OID_PLATFORM_AUTO_SHUTDOWN_TIME is answered "t=8\r", and the bare tag just "8".
        bool named = equals != std::string_view::npos && row.find("<!--") > equals;
        BYTE* value = namedObject(state, objectOf(named ? row.substr(equals + 1) : row));
        // An unknown object gets an empty value, not a refusal, so the other rows are still
        // answered.
        std::string number = value ? std::to_string(*value) : "";
        out += named ? std::string(row.substr(0, equals)) + "=" + number + "\r" : number;
    }
    return reply(command, driverui::acl::kAccepted, std::vector<BYTE>(out.begin(), out.end()));
}

// Takes a single "object=value" text with the object's plain name, without a tag:
// "OID_PLATFORM_AUTO_SHUTDOWN_TIME=15" stores 15. A missing "=" or an unknown object changes
// nothing and is answered with data word 0.
std::optional<Answer> setNamed(DeviceState& state, const Received& command)
{
    std::string_view text(reinterpret_cast<const char*>(command.body.data()), command.body.size());
    auto equals = text.find('=');
    BYTE* value = equals == std::string_view::npos ? nullptr : namedObject(state, text.substr(0, equals));
    if (!value) return reply(command, 0);
    *value = static_cast<BYTE>(std::atoi(std::string(text.substr(equals + 1)).c_str()));
    return reply(command, driverui::acl::kAccepted);
}

// The caller sends a whole block, but the parameter selects which bytes of it are stored; the
// others keep their old values. The body can be indexed without checks because the command is
// registered with a fixed body of DeviceBlock::kSize and serve() drops a command whose body comes
// short.
std::optional<Answer> setDeviceBlock(DeviceState& state, const Received& command)
{
    // Both ends are included, so take(0, 0) copies exactly one byte.
    auto take = [&](size_t from, size_t to) {
        for (size_t i = from; i <= to; ++i) state.block.bytes[i] = command.body[i];
    };
    switch (command.parameter()) {
    case driverui::acl::kSelectFirstList: take(0, 0); break;
    case driverui::acl::kSelectFiveLevel: take(DeviceBlock::kFiveLevel, DeviceBlock::kFiveLevel); break;
    case driverui::acl::kSelectPageValues:
        take(DeviceBlock::kAdjustments, DeviceBlock::kReserved19);
        take(DeviceBlock::kThirdList, DeviceBlock::kThirdList);
        break;
    case driverui::acl::kSelectDocumentValues:
        take(DeviceBlock::kDocumentValues, DeviceBlock::kDocumentValues + 3);
        return std::nullopt;  // taken without an answer
    default: return reply(command, 0);
    }
    return reply(command, driverui::acl::kAccepted);
}

size_t noBody(const Received&) { return 0; }
// For these commands the parameter word is the body's length, high byte first: header bytes 4 and
// 5 of 01 02 announce 258 bytes.
size_t payloadBody(const Received& command) { return command.parameter(); }
auto fixedBody(size_t size) { return [size](const Received&) { return size; }; }

// Setup's address query FF 0F: the 240-byte payload, the IPv4 text in the first 48 bytes. Its SoC
// query FF EE: status word 0x0100 (bytes 00 01) and 10 bytes, the first word little-endian.
void addSetupCommands(FakePrinter& printer)
{
    printer.addCommand(word(Command::SocQuery), {noBody, [](DeviceState& s, const Received& c) {
                           // An absent value means no answer at all, which differs from false:
                           // that one is answered with a first word of 0.
                           if (!s.newSoc) return std::optional<Answer>();
                           std::vector<BYTE> payload(10, 0);
                           payload[0] = *s.newSoc ? 1 : 0;
                           return std::optional(reply(c, 0x0001, std::move(payload)));
                       }});
    printer.addCommand(word(Command::AddressQuery), {noBody, [](DeviceState& s, const Received& c) {
                           // With neither address set the answer is data word 0 and no payload.
                           if (s.ipv4.empty() && s.ipv6.empty()) return std::optional(reply(c, 0));
                           std::vector<BYTE> payload(240, 0);
                           std::copy_n(s.ipv4.begin(), std::min<size_t>(s.ipv4.size(), 48), payload.begin());
                           // At most 191 bytes from offset 48 end at offset 238, so the last of
                           // the 240 bytes stays zero and ends the text.
                           std::copy_n(s.ipv6.begin(), std::min<size_t>(s.ipv6.size(), 191), payload.begin() + 48);
                           return std::optional(reply(c, driverui::acl::kAccepted, std::move(payload)));
                       }});
}

// The seventeen operations' commands.
void addChannelCommands(FakePrinter& printer)
{
    printer.addCommand(word(Command::QueryNamed), {payloadBody, queryNamed});
    printer.addCommand(word(Command::SetNamed), {payloadBody, setNamed});
    // The value travels in the answer's data word, without a payload; silent print and toner save
    // are read the same way.
    printer.addCommand(word(Command::GetSleepTime), {noBody, [](DeviceState& s, const Received& c) { return std::optional(reply(c, s.sleepTime)); }});
    printer.addCommand(word(Command::SetSleepTime), {noBody, [](DeviceState& s, const Received& c) {
                           s.sleepTime = c.parameter();
                           return std::optional(reply(c, driverui::acl::kAccepted));
                       }});
    printer.addCommand(word(Command::GetSilentPrint), {noBody, [](DeviceState& s, const Received& c) { return std::optional(reply(c, s.silentPrint)); }});
    printer.addCommand(word(Command::SetSilentPrint), {noBody, [](DeviceState& s, const Received& c) {
                           // Only the low byte of the parameter is kept: 0x0101 is stored as 1.
                           s.silentPrint = static_cast<BYTE>(c.parameter());
                           return std::optional(reply(c, driverui::acl::kAccepted));
                       }});
    printer.addCommand(word(Command::GetTonerSave), {noBody, [](DeviceState& s, const Received& c) { return std::optional(reply(c, s.tonerSave)); }});
    printer.addCommand(word(Command::SetTonerSave), {noBody, [](DeviceState& s, const Received& c) {
                           s.tonerSave = static_cast<BYTE>(c.parameter());
                           return std::optional(reply(c, driverui::acl::kAccepted));
                       }});
    printer.addCommand(word(Command::GetDeviceBlock), {noBody, [](DeviceState& s, const Received& c) {
                           return std::optional(reply(c, driverui::acl::kAccepted, {s.block.bytes.begin(), s.block.bytes.end()}));
                       }});
    printer.addCommand(word(Command::SetDeviceBlock), {fixedBody(DeviceBlock::kSize), setDeviceBlock});
    printer.addCommand(word(Command::GetTrayBlock), {noBody, [](DeviceState& s, const Received& c) {
                           return std::optional(reply(c, driverui::acl::kTrayBothGroups, {s.tray.bytes.begin(), s.tray.bytes.end()}));
                       }});
    printer.addCommand(word(Command::SetTrayBlock), {fixedBody(TrayBlock::kSize), [](DeviceState& s, const Received& c) {
                           // Only these four bytes of the block are taken over; the rest of the
                           // body is read but has no effect on the state. The command gets no
                           // answer.
                           for (size_t i : {1, 2, 7, 8}) s.tray.bytes[i] = c.body[i];
                           return std::optional<Answer>();
                       }});
    printer.addCommand(word(Command::GetLevel), {noBody, [](DeviceState& s, const Received& c) {
                           Answer a = reply(c, driverui::acl::kLevelSelector);
                           // The level is signed and goes out as its 16-bit pattern, so -1 is sent
                           // as FF FF. Here the acceptance stands in the status field, since the
                           // value field is occupied.
                           ps::put_be16(&a.header.bytes[AclResponse::kValue], static_cast<WORD>(s.level));
                           ps::put_be16(&a.header.bytes[AclResponse::kStatus], driverui::acl::kAccepted);
                           return std::optional(a);
                       }});
    printer.addCommand(word(Command::SetLevel), {noBody, [](DeviceState& s, const Received& c) {
                           // The new level comes in header bytes 8 and 9, not in the parameter
                           // word; FF FF is stored as -1. The acceptance is returned in the value
                           // field, unlike in the answer to GetLevel.
                           s.level = static_cast<SHORT>(c.word8());
                           Answer a = reply(c, driverui::acl::kLevelSelector);
                           ps::put_be16(&a.header.bytes[AclResponse::kValue], driverui::acl::kAccepted);
                           return std::optional(a);
                       }});
    printer.addCommand(word(Command::DeviceAction), {noBody, [](DeviceState& s, const Received& c) {
                           // The action is only remembered, for a caller of state() to look at;
                           // nothing else in the state changes.
                           s.lastAction = c.parameter();
                           return std::optional(reply(c, driverui::acl::kAccepted));
                       }});
    // The 14 body bytes have to be consumed, or they would be read as the closing exit and the
    // next header. The command is counted and not answered.
    printer.addCommand(word(Command::ConfirmedCommand), {fixedBody(14), [](DeviceState& s, const Received&) {
                           ++s.confirmedCommands;
                           return std::optional<Answer>();
                       }});
}

// Reads up to `size` bytes (fewer only at the end of the connection), keeping a copy of each.
size_t readSome(int fd, BYTE* data, size_t size, std::vector<BYTE>& received)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // An error other than an interruption is treated like the end of the connection; callers
        // notice it by the short count.
        if (n <= 0) break;
        // The copy has to come before `got` moves on, because data + got is where the new piece
        // starts.
        received.insert(received.end(), data + got, data + got + n);
        got += static_cast<size_t>(n);
    }
    return got;
}

// Repeats until everything is sent, since one send may take only a part. MSG_NOSIGNAL keeps a
// caller that has already hung up from ending the process with SIGPIPE; on failure the rest is
// dropped without a report.
void sendAll(int fd, const BYTE* data, size_t size)
{
    while (size) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// Fills the command table before any connection is served. addCommand takes no lock, so further
// commands have to be added before a server starts on this printer. Adding a command id again
// replaces its handler.
FakePrinter::FakePrinter(Options options) : options_(std::move(options)) {
    addChannelCommands(*this);
    addSetupCommands(*this);
}

std::vector<std::string> FakePrinter::conversations() const
{
    std::lock_guard lock(mutex_);
    return conversations_;
}

// Returns false if the count isn't reached within ten seconds. Control requests count as
// conversations too, but print jobs don't, as serve() returns for them without recording.
bool FakePrinter::waitForConversations(size_t count) const
{
    std::unique_lock lock(mutex_);
    return logged_.wait_for(lock, std::chrono::seconds(10), [&] { return conversations_.size() >= count; });
}

DeviceState FakePrinter::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

// Replaces the whole state. A caller that changes a copy from state() and writes it back also
// undoes what commands changed in between.
void FakePrinter::setState(const DeviceState& state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
}

// Takes effect with the next command, even in the middle of a conversation, because serve() looks
// up the rule anew for each one.
void FakePrinter::setScript(Script script)
{
    std::lock_guard lock(mutex_);
    options_.script = std::move(script);
}

void FakePrinter::record(const std::vector<BYTE>& received)
{
    std::string line = toHex(received.data(), received.size());
    // One lock covers the list and the file, so lines from the data thread and the control thread
    // stay whole and in the same order in both.
    std::lock_guard lock(mutex_);
    conversations_.push_back(line);
    if (!options_.log.empty()) {
        std::ofstream log(options_.log, std::ios::app);
        log << line << '\n';
    }
    logged_.notify_all();
}

// Runs the command's handler, then lets the script's rule overwrite parts of its answer. The
// handler has changed the state by then, so a scripted refusal doesn't undo a set command. Null
// means that nothing is sent, which is also the result for an unknown command without a rule.
std::optional<Answer> FakePrinter::answerFor(const Received& command, const ScriptRule* rule)
{
    std::optional<Answer> answer;
    {
        std::lock_guard lock(mutex_);
        auto handler = commands_.find(command.command());
        // Handlers run with the mutex held. It isn't recursive, so a handler must work on the
        // state it is given and not call state() or setState().
        if (handler != commands_.end()) answer = handler->second.answer(state_, command);
    }
    if (!rule) return answer;
    // A rule forces an answer even where the printer would give none, starting from data word 0.
    if (!answer) answer = reply(command, 0);
    auto put = [&](size_t offset, const std::optional<WORD>& value) {
        if (value) ps::put_be16(&answer->header.bytes[offset], *value);
    };
    if (rule->payload) {
        answer->payload = *rule->payload;
        ps::put_be16(&answer->header.bytes[AclResponse::kPayloadLength], static_cast<WORD>(rule->payload->size()));
    }
    put(AclResponse::kCmdId, rule->echo);
    put(AclResponse::kCmdData, rule->data);
    // Applied after the payload has set its own length, so a script can announce a length that
    // differs from the bytes sent.
    put(AclResponse::kPayloadLength, rule->length);
    put(AclResponse::kValue, rule->value);
    put(AclResponse::kStatus, rule->status);
    return answer;
}

// Tells a command conversation from a print job by the opening bytes, then handles commands one
// after another until the caller stops, a command comes incomplete or the script closes early.
// Whatever arrives is gathered in `received`, which becomes the log line or the job file.
void FakePrinter::serve(int fd)
{
    ++opens_;
    std::vector<BYTE> received;
    std::string prologue(driverui::acl::kUniversalExit);
    prologue += driverui::acl::kEnterAcl;
    size_t matched = 0;
    // Reads byte by byte so as not to take more than the prologue. A byte that differs is already
    // in `received`, so a print job loses nothing of its start.
    for (BYTE b; matched < prologue.size() && readSome(fd, &b, 1, received) == 1 && b == static_cast<BYTE>(prologue[matched]);)
        ++matched;

    // A connection that ends without sending a byte isn't a job; it skips the command loop and is
    // recorded as an empty conversation.
    if (matched < prologue.size() && !received.empty()) {
        // Not the command channel: a print job.
        BYTE buffer[4096];
        // A job carries no length here, so it lasts until the caller stops sending.
        while (readSome(fd, buffer, sizeof buffer, received) > 0) {
        }
        int number = ++jobCount_;
        if (!options_.jobs.empty()) {
            char name[32];
            // Numbers start at 1 and are padded to four digits: the first job is job0001.prn.
            std::snprintf(name, sizeof name, "job%04d.prn", number);
            std::ofstream(options_.jobs / name, std::ios::binary).write(reinterpret_cast<const char*>(received.data()), received.size());
        }
        ::close(fd);
        return;
    }

    bool open = matched == prologue.size();
    while (open) {
        Received command;
        if (readSome(fd, command.header.data(), command.header.size(), received) < command.header.size()) break;
        // The handler is copied under the lock and asked for the body size after it. For an
        // unknown command it stays empty and the body is taken to be zero bytes long.
        CommandHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (auto it = commands_.find(command.command()); it != commands_.end()) handler = it->second;
        }
        command.body.resize(handler.bodySize ? handler.bodySize(command) : 0);
        if (readSome(fd, command.body.data(), command.body.size(), received) < command.body.size()) break;
        // Nine closing bytes follow each command. They are consumed to reach the next header and
        // recorded, but not compared with anything.
        BYTE exit[9];
        if (readSome(fd, exit, sizeof exit, received) < sizeof exit) break;

        ScriptRule rule;
        bool scripted = false;
        {
            std::lock_guard lock(mutex_);
            // The rule is copied because setScript may replace the script while this command is
            // still being handled.
            if (const ScriptRule* found = options_.script.find(command.command())) rule = *found, scripted = true;
        }
        // The stall comes before anything is sent, stray replies included, and holds no lock, so
        // the state can still be read meanwhile.
        if (rule.stallMs) Sleep(rule.stallMs);
        for (const StrayReply& stray : rule.before) {
            // Replies left over from other exchanges, ahead of this command's own.
            AclResponse header;
            ps::put_be16(&header.bytes[AclResponse::kCmdId], stray.command);
            ps::put_be16(&header.bytes[AclResponse::kCmdData], driverui::acl::kAccepted);
            ps::put_be16(&header.bytes[AclResponse::kPayloadLength], stray.length);
            std::vector<BYTE> payload(stray.length, 0x5A);
            sendAll(fd, header.bytes.data(), header.bytes.size());
            sendAll(fd, payload.data(), payload.size());
        }
        // Both this and the silent case skip answerFor, so a set command then leaves the state
        // unchanged. Closing early ends the loop; silence goes on to the next command.
        if (rule.closeEarly) break;
        if (rule.silent) continue;
        if (auto answer = answerFor(command, scripted ? &rule : nullptr)) {
            sendAll(fd, answer->header.bytes.data(), answer->header.bytes.size());
            sendAll(fd, answer->payload.data(), answer->payload.size());
        }
    }
    // Hang up unless the script keeps quiet to the end: a caller that is still reading sees the end.
    ::shutdown(fd, SHUT_WR);
    BYTE rest[256];
    // Keeps reading after the hang-up, so the recorded line also holds what the caller sends until
    // it closes its side.
    while (readSome(fd, rest, sizeof rest, received) > 0) {
    }
    record(received);
    ::close(fd);
}

void FakePrinter::serveControl(int fd)
{
    using namespace ps::device::usbprint;
    auto request = readRequest(fd);
    // A request that can't be read is dropped without a reply or a log entry.
    if (!request) {
        ::close(fd);
        return;
    }
    ControlReply answer;
    {
        std::lock_guard lock(mutex_);
        auto putWord = [&](DWORD value) {
            answer.output.resize(4);
            ps::put_le32(answer.output.data(), value);
        };
        // Protocol 0 refuses every request, including the one that would set a protocol; only
        // setState can change it.
        if (state_.protocol == 0) {
            answer.status = ERROR_INVALID_FUNCTION;
        } else if (request->code == IOCTL_USBPRINT_GET_PROTOCOL) {
            if (request->outputRoom < 4) answer.status = ERROR_INSUFFICIENT_BUFFER;
            else putWord(state_.protocol);
        } else if (request->code == IOCTL_USBPRINT_SET_PROTOCOL) {
            // Input shorter than four bytes counts as 0, which the next check refuses like any
            // value other than the two accepted ones.
            DWORD value = request->input.size() >= 4 ? ps::le32(request->input.data()) : 0;
            if (value != USB_PRINTER_PROTOCOL_BIDIRECTIONAL && value != USB_PRINTER_PROTOCOL_IPP) answer.status = ERROR_INVALID_PARAMETER;
            else state_.protocol = value;
        } else if (request->code == IOCTL_USBPRINT_ADD_CHILD_DEVICE) {
            ++state_.addChildRequests;
        } else {
            answer.status = ERROR_INVALID_FUNCTION;
        }
    }
    auto bytes = encodeReply(answer);
    // The reply goes out before the request is logged, so a caller has to use waitForConversations
    // before it looks for the "ctl" line.
    sendAll(fd, bytes.data(), bytes.size());
    ::close(fd);
    // Logged as "ctl" and the request's bytes, beside the channel's conversations.
    auto requestBytes = encodeRequest(*request);
    std::string line = "ctl " + toHex(requestBytes.data(), requestBytes.size());
    std::lock_guard lock(mutex_);
    conversations_.push_back(line);
    if (!options_.log.empty()) std::ofstream(options_.log, std::ios::app) << line << '\n';
    logged_.notify_all();
}

// Both listeners exist before the threads start. Each thread serves one connection at a time until
// accept returns a negative value. The printer is held by reference and has to outlive the server.
FakePrinterServer::FakePrinterServer(FakePrinter& printer, const std::filesystem::path& endpoint)
    : printer_(printer), listener_(endpoint), control_(ps::device::usbprint::controlEndpointOf(endpoint))
{
    thread_ = std::thread([this] {
        for (int fd; (fd = listener_.accept()) >= 0;) printer_.serve(fd);
    });
    controlThread_ = std::thread([this] {
        for (int fd; (fd = control_.accept()) >= 0;) printer_.serveControl(fd);
    });
}

// The listeners are shut down first so that accept returns and the loops end; joining before that
// would wait forever. The joins still wait for a connection being served to finish.
FakePrinterServer::~FakePrinterServer()
{
    listener_.shutDown();
    control_.shutDown();
    thread_.join();
    controlThread_.join();
}

// Port 7 without `ipp` or `dot4` gives a path with "usb#vid_0482&pid_0a01#fake007#" before the
// class GUID. The same `ipp` flag picks the GUID in the path and the registered interface class,
// so the two have to be changed together. An empty result means that registration failed.
std::u16string registerInterface(DWORD portNumber, bool ipp, bool dot4, const std::u16string& instanceId)
{
    char path[160];
    std::snprintf(path, sizeof path, "\\\\?\\%s#vid_0482&pid_0a01%s#fake%03u#%s", dot4 ? "dot4" : "usb", ipp ? "&MI_00" : "",
                  portNumber, ipp ? "{f2f40381-f46d-4e51-bce7-62de6cf2d098}" : "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    std::u16string devicePath = ps::to_utf16(path);
    // With an instance id the interface belongs to a device node of that id (made here).
    if (!instanceId.empty() && !ps::device::addNode({instanceId, GUID_DEVCLASS_PRINTER, {}, 0, 0})) return {};
    if (!ps::device::addInterface(ipp ? GUID_DEVINTERFACE_IPPUSB : GUID_DEVINTERFACE_USBPRINT, devicePath, portNumber, instanceId))
        return {};
    return devicePath;
}

// The driver and the port come first because the queue names both. A queue that already exists
// counts as success, so the call can be repeated.
bool addQueue(const std::u16string& queue, const std::u16string& port, std::string& error)
{
    if (!ps::spool::addDriver(u"RECdrv", u"RECdrv.dll", u"RECui.dll")) {
        error = "cannot install the recording driver (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    ps::spool::addPort({port, ps::spool::PortKind::Usb});  // already there is as good
    if (!ps::spool::addQueue(queue, u"RECdrv", port) && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        error = "cannot add the queue (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

}  // namespace fakeprinter
