// A fake USB printer: answers the command channel from a device state, records print jobs and every
// conversation, and obeys a script of misbehaviour.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"
#include "device/endpoint.h"
#include "driverui/acl_records.h"
#include "script.h"

namespace fakeprinter {

// What the printer holds and the commands read and change.
struct DeviceState {
    WORD sleepTime = 15;
    BYTE silentPrint = 0;
    BYTE tonerSave = 0;
    BYTE autoOffEnabled = 1;
    BYTE autoOffTime = 8;
    BYTE autoOffCondition = 0;
    driverui::acl::DeviceBlock block;
    driverui::acl::TrayBlock tray;
    SHORT level = 0;  // centred on 0, as the printer keeps it
    WORD lastAction = 0;
    int confirmedCommands = 0;
    // Setup's queries: the address texts of FF 0F and the host name of OID_NETWORK_HOST_NAME.
    std::string ipv4, ipv6, hostName;
    // FF EE: no answer when absent; otherwise status 0x0100 and 10 bytes whose first word is 1 for
    // the newer system-on-chip family.
    std::optional<bool> newSoc;
    // The USB print class's protocol (2 or 4); 0: the device takes no protocol requests.
    DWORD protocol = 0;
    int addChildRequests = 0;
};

// A command as it arrived: its 16-byte header and the bytes that followed it before the closing exit.
struct Received {
    std::array<BYTE, 16> header{};
    std::vector<BYTE> body;
    WORD command() const { return static_cast<WORD>(header[2] << 8 | header[3]); }
    WORD parameter() const { return static_cast<WORD>(header[4] << 8 | header[5]); }
    WORD word8() const { return static_cast<WORD>(header[8] << 8 | header[9]); }
};

struct Answer {
    driverui::acl::AclResponse header;
    std::vector<BYTE> payload;
};

// One command the printer understands: how many bytes follow its header, and its answer (none for
// commands the printer does not answer). Setup's commands are added the same way.
struct CommandHandler {
    std::function<size_t(const Received&)> bodySize;
    std::function<std::optional<Answer>(DeviceState&, const Received&)> answer;
};

class FakePrinter {
public:
    struct Options {
        std::filesystem::path log;   // one hex line per conversation; empty: kept in memory only
        std::filesystem::path jobs;  // print jobs, one file each; empty: jobs are counted and dropped
        Script script;
    };

    explicit FakePrinter(Options options);

    void addCommand(WORD command, CommandHandler handler) { commands_[command] = std::move(handler); }

    // Serves one connection to its end and closes the socket.
    void serve(int fd);
    // Serves one control request (the control socket beside the endpoint) and closes the socket.
    void serveControl(int fd);

    int opens() const { return opens_; }
    int jobs() const { return jobCount_; }
    std::vector<std::string> conversations() const;
    // Waits (up to a few seconds) until `count` conversations have ended; the caller's side of a
    // conversation ends before the printer has logged it.
    bool waitForConversations(size_t count) const;
    DeviceState state() const;
    void setState(const DeviceState& state);
    void setScript(Script script);

private:
    void record(const std::vector<BYTE>& received);
    std::optional<Answer> answerFor(const Received& command, const ScriptRule* rule);

    Options options_;
    std::map<WORD, CommandHandler> commands_;
    mutable std::mutex mutex_;  // state, script and log
    mutable std::condition_variable logged_;
    DeviceState state_;
    std::vector<std::string> conversations_;
    std::atomic<int> opens_{0};
    std::atomic<int> jobCount_{0};
};

// Serves a fake printer on an endpoint from a thread of its own, one connection at a time.
// Control requests come on a socket of their own, served beside the data connection.
class FakePrinterServer {
public:
    FakePrinterServer(FakePrinter& printer, const std::filesystem::path& endpoint);
    ~FakePrinterServer();
    bool listening() const { return listener_.listening(); }

private:
    FakePrinter& printer_;
    ps::device::EndpointListener listener_;
    ps::device::EndpointListener control_;
    std::thread thread_;
    std::thread controlThread_;
};

// Registers the interface of a fake USB printer in the device table with its "Port Number", and
// returns its device path. `ipp`: the IPP-over-USB class; `dot4`: a "#dot4#" path; `instanceId`: the
// device node (made with the printer class) that owns the interface, none when empty.
std::u16string registerInterface(DWORD portNumber, bool ipp, bool dot4, const std::u16string& instanceId = {});
// Adds the queue on the USB port with the recording driver package; false with a message in `error`.
bool addQueue(const std::u16string& queue, const std::u16string& port, std::string& error);

}  // namespace fakeprinter
