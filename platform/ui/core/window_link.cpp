// Top-level windows shared between processes: each process keeps a record of its top-level windows and
// serves a Unix socket in the root's private "windows" folder; others read the records to find windows
// and connect to the socket to post, send or ask.
#include "window_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "clock/time.h"
#include "core_private.h"
#include "device/endpoint.h"
#include "fs/atomic_file.h"
#include "fs/paths.h"
#include "sync/thread.h"
#include "ui/geometry.h"
#include "ui/window.h"
#include "window_frames.h"
#include "window_state.h"

namespace ps::ui::detail::link {

namespace {

namespace fsys = std::filesystem;

// How long a connection thread waits for a request's bytes before giving up on the peer.
constexpr int kReadTimeoutMs = 5000;

fsys::path folder()
{
    fsys::path dir = ps::fs::systemDir("windows");
    // Only the owner may reach another's windows: the folder is private whatever the umask made it.
    ::chmod(dir.c_str(), 0700);
    return dir;
}

// allWindows reads the pid back out of the record's name, so the pattern "4321.windows" must stay
// the same here and there.
fsys::path recordPath(const fsys::path& dir, DWORD pid) { return dir / (std::to_string(pid) + ".windows"); }
fsys::path socketPath(const fsys::path& dir, DWORD pid) { return dir / (std::to_string(pid) + ".sock"); }

// The kernel's start time of a process (clock ticks since boot), which tells a live process from a
// later one that got the same id. nullopt when the process is gone.
std::optional<unsigned long long> startTime(DWORD pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself hold spaces or ')', so the search runs
    // from the end: in "12 (a) b) S 1 ..." the last ')' is the one before the state. If the
    // process is gone the file can't be opened, the text stays empty and nothing is found.
    auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skipping ") " puts the state first in the stream, which is why the count below starts at 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields after the command: state is the 3rd of the line, start time the 22nd.
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    return std::nullopt;
}

// A record separates fields with tabs and windows with line ends, so neither may appear raw in a
// title or class name. The backslash is doubled as well, or unescape could not tell a written "\t"
// from an escaped tab. Working on single bytes is fine in UTF-8, where the bytes of a multi-byte
// character are all 0x80 or above.
std::string escape(std::u16string_view text)
{
    std::string out;
    for (char c : ps::to_utf8(text)) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::u16string unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        // Both characters of the pair are consumed here, so a doubled backslash followed by t
        // gives a backslash and a t, not a tab. A character with no special meaning stands for
        // itself, which covers the doubled backslash.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return ps::to_utf16(out);
}

// Empty parts are kept: n separators give n + 1 parts. parseRecord relies on this, as a window
// with an empty title must still yield seven fields.
std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = line.find(separator, start);
        parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// Reverses the text that topLevelChanged writes: a head line of "process", pid and start time,
// then one line of seven fields for each window. A wrong head rejects the whole record, a wrong
// window line only itself. The start time stays text, since readRecord compares it as text.
std::optional<ParsedRecord> parseRecord(std::string_view bytes, DWORD pid)
{
    std::istringstream lines{std::string(bytes)};
    std::string line;
    if (!std::getline(lines, line)) return std::nullopt;
    auto head = split(line, '\t');
    if (head.size() != 3 || head[0] != "process" || head[1] != std::to_string(pid)) return std::nullopt;
    ParsedRecord parsed;
    parsed.startTime = head[2];
    while (std::getline(lines, line)) {
        auto f = split(line, '\t');
        if (f.size() != 7) continue;  // a line cut short by a crash is skipped, not guessed at
        WindowRecord r;
        // The handle is the one field written in hexadecimal; thread id and creation value are
        // decimal.
        r.hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::strtoull(f[0].c_str(), nullptr, 16)));
        r.pid = pid;
        r.tid = static_cast<DWORD>(std::strtoul(f[1].c_str(), nullptr, 10));
        r.visible = f[2] == "1";
        r.iconic = f[3] == "1";
        r.created = std::strtoull(f[4].c_str(), nullptr, 10);
        r.className = unescape(f[5]);
        r.title = unescape(f[6]);
        // A record names only its own process's windows.
        if (processOf(r.hwnd) == pid) parsed.windows.push_back(std::move(r));
    }
    return parsed;
}

namespace {

// Reads another process's record: nullopt when that process is gone (its files are then removed).
std::optional<std::vector<WindowRecord>> readRecord(const fsys::path& dir, DWORD pid)
{
    std::string bytes;
    // With no record to read, nothing is removed; the process may simply never have had a
    // top-level window.
    if (!ps::fs::readWholeFile(recordPath(dir, pid), bytes)) return std::nullopt;
    auto parsed = parseRecord(bytes, pid);
    auto started = startTime(pid);
    // The pid alone proves nothing, as ids are reused: if the record says start 900 and the
    // process now running as 4321 started at 5000, the record belongs to an earlier process. An
    // unreadable head is treated the same way.
    if (!parsed || !started || std::to_string(*started) != parsed->startTime) {
        // The process that wrote it is gone (killed before it could clean up): so are its windows.
        std::error_code ec;
        fsys::remove(recordPath(dir, pid), ec);
        fsys::remove(socketPath(dir, pid), ec);
        return std::nullopt;
    }
    return std::move(parsed->windows);
}

// Copies the windows' state under the UI lock, so callers can sort, format and write the records
// without touching live Window objects.
std::vector<WindowRecord> ownWindows()
{
    std::vector<WindowRecord> records;
    Lock lock(uiLock());
    for (HWND hwnd : state().topLevel) {
        Window* w = find(hwnd);
        // A handle in the list that no longer resolves to a window is left out.
        if (!w) continue;
        records.push_back(WindowRecord{hwnd, static_cast<DWORD>(::getpid()), w->tid, (w->style & WS_VISIBLE) != 0,
                                       (w->style & WS_MINIMIZE) != 0, w->created, w->cls->name, w->text});
    }
    return records;
}

// ---- Serving

class Server {
public:
    // Serves the socket of the current root (a process that moves to another root, as tests do,
    // serves there too), and returns its folder.
    fsys::path ensureServing()
    {
        // Several threads may come here through topLevelChanged or at exit; lock_ covers the
        // epoch, folder and listener together.
        std::lock_guard guard(lock_);
        uint64_t epoch = ps::fs::rootEpoch();
        // The usual case: already listening, and the root has not changed since. A new epoch means
        // another root, so a new folder, socket and accept thread are set up below.
        if (listener_ && epoch == epoch_) return dir_;
        epoch_ = epoch;
        dir_ = folder();
        auto listener = std::make_shared<ps::device::EndpointListener>(socketPath(dir_, static_cast<DWORD>(::getpid())));
        if (!listener->listening()) {
            ps::debug::write("winlink: cannot serve the window socket in " + dir_.string() + "\n");
            // The folder is returned even so, and topLevelChanged writes its record there. While
            // listener_ is still null, the next call tries again.
            return dir_;
        }
        listener_ = listener;
        // The thread holds its own reference to the listener, so replacing listener_ after a
        // change of root does not destroy an object that is still inside accept().
        std::thread([listener] { acceptLoop(listener); }).detach();
        static std::once_flag cleanup;
        // Registered once however many roots are served; removeFiles uses the folder that is
        // current at exit.
        std::call_once(cleanup, [] { std::atexit([] { server().removeFiles(); }); });
        return dir_;
    }

    // Runs at a normal exit. A killed process never gets here, and its files are removed by the
    // next process that calls readRecord for it. Errors are ignored, since a file may already be
    // gone.
    void removeFiles()
    {
        std::lock_guard guard(lock_);
        if (dir_.empty()) return;
        std::error_code ec;
        fsys::remove(recordPath(dir_, static_cast<DWORD>(::getpid())), ec);
        fsys::remove(socketPath(dir_, static_cast<DWORD>(::getpid())), ec);
    }

    static Server& server()
    {
        static auto* s = new Server;  // the accept thread outlives static destruction
        return *s;
    }

private:
    static void acceptLoop(std::shared_ptr<ps::device::EndpointListener> listener)
    {
        for (;;) {
            int fd = listener->accept();
            if (fd < 0) {
                // These two errors concern one call or one connection, so the loop goes on; any
                // other error ends the thread.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // Each connection gets its own thread because handle may block until the window's
            // thread has answered. Served in turn, one busy window would hold up requests for all
            // the others.
            std::thread([fd] { serveConnection(fd); }).detach();
        }
    }

    // The credentials come from the kernel, not from the frame, so the peer can't choose them.
    // Only this process's user and root are admitted, and a failed lookup counts as a refusal.
    static bool peerAllowed(int fd)
    {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
        return peer.uid == ::getuid() || peer.uid == 0;
    }

    // Reads exactly size bytes, or fails. A size of 0 succeeds at once, so a request without
    // payload needs no special case.
    static bool readFully(int fd, void* buffer, size_t size)
    {
        auto* p = static_cast<char*>(buffer);
        while (size > 0) {
            pollfd pfd{fd, POLLIN, 0};
            // The time limit applies to each wait for more bytes, not to the whole read.
            if (::poll(&pfd, 1, kReadTimeoutMs) <= 0) return false;
            ssize_t n = ::read(fd, p, size);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 means the peer closed its end before the frame was complete.
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    static void writeFully(int fd, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, a peer
            // that has already hung up would raise SIGPIPE, which by default ends the process.
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Carries one request and one reply, then closes. The peer is checked before any of its bytes
    // are read.
    static void serveConnection(int fd)
    {
        if (!peerAllowed(fd)) {
            ps::debug::write("winlink: refused a connection from another user\n");
            ::close(fd);
            return;
        }
        unsigned char head[sizeof(RequestHeader)];
        std::string payload;
        std::optional<RequestHeader> request;
        if (readFully(fd, head, sizeof head)) request = decodeRequestHeader(head);
        if (request) {
            // The size was already held to kMaxPayload by decodeRequestHeader, so this allocates
            // 64 MiB at most.
            payload.resize(request->payloadSize);
            if (!readFully(fd, payload.data(), payload.size())) request.reset();
        }
        // No reply is sent here: the other side sees the connection end, and exchange reports that
        // as receiverDied.
        if (!request) {
            ps::debug::write("winlink: dropped a malformed frame\n");
            ::close(fd);
            return;
        }
        std::string reply = handle(*request, std::move(payload));
        writeFully(fd, reply);
        ::close(fd);
    }

    // Runs on the connection's thread, not the window's. A post is put in the window's queue and
    // answered at once; every other operation is wrapped in a SentMessage, queued for the window's
    // thread and waited for.
    static std::string handle(const RequestHeader& request, std::string payload)
    {
        auto hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.hwnd));
        auto op = static_cast<Operation>(request.operation);
        auto wParam = static_cast<WPARAM>(request.wParam);
        auto lParam = static_cast<LPARAM>(request.lParam);
        // post and send make the same check before they connect, but the frame comes from another
        // process, so it is made again here. WM_COPYDATA is accepted only as a send, because its
        // data arrives in the payload and the post path passes no payload on.
        if ((op == Operation::Post || op == Operation::Send) &&
            (!crossesByValue(request.message, lParam) || (request.message == WM_COPYDATA && op != Operation::Send))) {
            ps::debug::write(ps::format("winlink: message %u cannot cross between processes\n", request.message));
            return buildReply(ERROR_INVALID_PARAMETER, 0, {});
        }
        // The Send case reads dwData from the first 8 bytes. Exactly 8 is valid and means no data:
        // the receiver then sees cbData 0 and a null lpData.
        if (request.message == WM_COPYDATA && payload.size() < 8) {
            ps::debug::write("winlink: dropped a WM_COPYDATA frame without its header\n");
            return buildReply(ERROR_INVALID_PARAMETER, 0, {});
        }
        // Held from the lookup until the message is queued, so the window found here is still the
        // one that the message goes to.
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w || isForeign(hwnd) || !w->queue->alive) return buildReply(ERROR_INVALID_WINDOW_HANDLE, 0, {});
        if (op == Operation::Post) {
            bool posted = postLocked(hwnd, request.message, wParam, lParam);
            return buildReply(posted ? 0 : ERROR_INVALID_WINDOW_HANDLE, posted, {});
        }
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = hwnd;
        sent->message = request.message;
        sent->wParam = wParam;
        sent->lParam = lParam;
        // The snapshot action writes to this local by reference; that holds because the function
        // does not return until the action is done.
        std::string answerPayload;
        switch (op) {
        case Operation::Send:
            if (request.message == WM_COPYDATA) {
                // The receiver gets its own copy; no pointer of the sender's crosses.
                sent->copyBytes.assign(payload.begin() + 8, payload.end());
                sent->copy.dwData = static_cast<ULONG_PTR>(ps::le64(payload.data()));
                sent->copy.cbData = static_cast<DWORD>(sent->copyBytes.size());
                sent->copy.lpData = sent->copyBytes.empty() ? nullptr : sent->copyBytes.data();
                // The pointer leads into the SentMessage itself, so that object must live until
                // the window procedure has returned. It replaces the lParam from the frame, which
                // send sets to 0.
                sent->lParam = reinterpret_cast<LPARAM>(&sent->copy);
            }
            break;
        case Operation::Show: sent->action = [hwnd, wParam] { return LRESULT{ShowWindow(hwnd, static_cast<int>(wParam))}; }; break;
        case Operation::ZOrder:
            sent->action = [hwnd, wParam] {
                // wParam carries the handle to insert after. The zeros for position and size are
                // ignored because of SWP_NOMOVE and SWP_NOSIZE: only the order changes, without
                // activation.
                return LRESULT{SetWindowPos(hwnd, reinterpret_cast<HWND>(wParam), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)};
            };
            break;
        case Operation::Foreground: sent->action = [hwnd] { return LRESULT{SetForegroundWindow(hwnd)}; }; break;
        case Operation::LastActivePopup:
            sent->action = [hwnd] { return reinterpret_cast<LRESULT>(GetLastActivePopup(hwnd)); };
            break;
        case Operation::Snapshot:
            sent->action = [hwnd, &answerPayload] {
                // With no hook set the picture is empty and the result 0; on the asking side,
                // snapshot turns an empty payload into ERROR_INVALID_DATA.
                answerPayload = snapshotHook() ? snapshotHook()(hwnd) : std::string();
                return LRESULT{answerPayload.empty() ? 0 : 1};
            };
            break;
        default:
            ps::debug::write(ps::format("winlink: dropped a frame of unknown kind %u\n", request.operation));
            return buildReply(ERROR_INVALID_PARAMETER, 0, {});
        }
        std::condition_variable answered;
        sent->external = &answered;
        queueSend(*w->queue, sent);
        // Waiting gives up the UI lock, which the window's thread needs in order to run the
        // message. The test of done covers spurious wake-ups, and the local condition variable
        // stays valid because this frame is not left before then.
        answered.wait(lock, [&] { return sent->done; });
        if (sent->failed) return buildReply(ERROR_INVALID_WINDOW_HANDLE, 0, {});
        return buildReply(0, static_cast<uint64_t>(sent->result), answerPayload);
    }

    // Guards the three fields below.
    std::mutex lock_;
    uint64_t epoch_ = 0;
    fsys::path dir_;
    std::shared_ptr<ps::device::EndpointListener> listener_;
};

std::mutex g_recordLock;  // one writer of this process's record at a time

// ---- Asking another process

// Runs sends addressed to the calling thread while it waits for another process (when it has a queue).
void serviceOwnSends()
{
    Lock lock(uiLock());
    auto& queues = state().queues;
    // Looked up with find, so a thread without a queue is not given one just by waiting.
    auto it = queues.find(GetCurrentThreadId());
    if (it != queues.end()) runIncomingSends(lock, *it->second);
}

// receiverDied separates a connection that ended without a usable reply from an error the receiver
// reported. send answers 0 for the first; the other callers just see the error set beside it.
struct Answer {
    DWORD error = 0;
    LRESULT result = 0;
    std::string payload;
    bool receiverDied = false;
};

// Sends one request to the process that owns hwnd and waits for its reply. nullopt means no answer
// was obtained: process gone, no connection, or time run out. An Answer may still hold an error,
// so callers check both.
std::optional<Answer> exchange(HWND hwnd, Operation op, UINT message, WPARAM wParam, LPARAM lParam, std::string_view payload,
                               DWORD timeoutMs)
{
    DWORD pid = processOf(hwnd);
    fsys::path dir = folder();
    // Read only to learn whether the process still lives, and to clear its files if not; whether
    // the window exists is decided by the receiver.
    auto records = readRecord(dir, pid);
    if (!records) return fail<std::optional<Answer>>(std::nullopt, ERROR_INVALID_WINDOW_HANDLE);
    int fd = ps::device::connectEndpoint(socketPath(dir, pid));
    if (fd < 0) return fail<std::optional<Answer>>(std::nullopt, ERROR_INVALID_WINDOW_HANDLE);
    // The payload size is left 0 here, as buildRequest fills it in from the payload itself.
    RequestHeader head{kRequestMagic, static_cast<uint32_t>(op), static_cast<uint64_t>(reinterpret_cast<ULONG_PTR>(hwnd)),
                       message, 0, static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam)};
    std::string frame = buildRequest(head, payload);
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A failed send does not return yet: the loop below finds the connection ended, or picks
        // up a reply that was sent before it closed.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    std::string reply;
    ULONGLONG start = GetTickCount64();
    Answer answer;
    for (;;) {
        // While it waits, the caller still answers sends addressed to it, so two processes that send
        // to each other do not lock up.
        serviceOwnSends();
        // INFINITE is an ordinary large number, so it has to be tested separately. The time counts
        // from after the frame was sent, and a timeout of 0 gives up on the first pass.
        if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs) {
            ::close(fd);
            return fail<std::optional<Answer>>(std::nullopt, ERROR_TIMEOUT);
        }
        pollfd pfd{fd, POLLIN, 0};
        // The wait is cut into 10 ms slices because poll watches only the socket; a send queued
        // for this thread is noticed when the loop comes round again.
        int ready = ::poll(&pfd, 1, 10);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[65536];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
        // The reply can arrive in pieces. A 100 KiB picture makes a frame of 24 + 102400 = 102424
        // bytes, so with this 65536-byte buffer it takes at least two reads.
        if (reply.size() >= sizeof(ReplyHeader)) {
            auto h = decodeReplyHeader(reply.data());
            if (!h) break;
            if (reply.size() >= sizeof(ReplyHeader) + h->payloadSize) {
                ::close(fd);
                answer.error = h->error;
                answer.result = static_cast<LRESULT>(h->result);
                answer.payload = reply.substr(sizeof(ReplyHeader), h->payloadSize);
                return answer;
            }
        }
    }
    ::close(fd);
    // The connection ended without a reply: the receiving process died.
    answer.receiverDied = true;
    answer.error = ERROR_INVALID_WINDOW_HANDLE;
    return answer;
}

}  // namespace

std::function<std::string(HWND)>& snapshotHook()
{
    // Never destroyed, so that a detached connection thread can still reach it while the process
    // shuts down.
    static auto* hook = new std::function<std::string(HWND)>;
    return *hook;
}

// Decides which messages may go to another process, where a pointer from this one means nothing.
// WM_SETTEXT, for example, is refused because its lParam points to a string. WM_COPYDATA is let
// through because send packs its data into the payload.
bool crossesByValue(UINT message, LPARAM lParam)
{
    // A device change crosses only as the system broadcasts a changed device tree: no record behind lParam.
    if (message == WM_DEVICECHANGE) return lParam == 0;
    // Everything from WM_USER up passes, private and registered messages included; their
    // parameters cross as plain numbers.
    return message == WM_NULL || message == WM_CLOSE || message == WM_SYSCOMMAND || message == WM_COMMAND ||
           message == WM_COPYDATA || message == WM_POWERBROADCAST || message >= WM_USER;
}

// Rewrites the whole record from the current windows rather than patching it. Once a record has
// been published, an empty list is written too, or closed windows would stay visible to other
// processes.
void topLevelChanged()
{
    auto own = ownWindows();
    std::lock_guard guard(g_recordLock);
    static bool published = false;  // a process that never had a top-level window writes nothing
    if (own.empty() && !published) return;
    published = true;
    // Serving starts before the record is written, so a process that finds a window there has a
    // socket to connect to.
    fsys::path dir = Server::server().ensureServing();
    DWORD pid = static_cast<DWORD>(::getpid());
    std::string text = "process\t" + std::to_string(pid) + "\t" + std::to_string(startTime(pid).value_or(0)) + "\n";
    // The order and number of fields must match parseRecord, which skips any line that does not
    // have exactly seven.
    for (auto& r : own)
        text += ps::format("%llx\t%u\t%d\t%d\t%llu\t", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(r.hwnd)),
                           r.tid, r.visible ? 1 : 0, r.iconic ? 1 : 0, static_cast<unsigned long long>(r.created)) +
                escape(r.className) + "\t" + escape(r.title) + "\n";
    ps::fs::replaceFile(recordPath(dir, pid), text, 0600);
}

// This process's windows come from memory, those of others from their records. Reading those also
// clears away the files of processes that have died.
std::vector<WindowRecord> allWindows()
{
    std::vector<WindowRecord> all = ownWindows();
    fsys::path dir = folder();
    DWORD self = static_cast<DWORD>(::getpid());
    std::error_code ec;
    for (auto& entry : fsys::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".windows")) continue;
        char* end = nullptr;
        unsigned long pid = std::strtoul(name.c_str(), &end, 10);
        // The digits must be followed by exactly ".windows": "43x.windows" leaves "x.windows" and
        // is skipped. A name without digits gives pid 0 and is skipped too.
        if (!end || std::string_view(end) != ".windows" || pid == self || pid == 0) continue;
        if (auto records = readRecord(dir, static_cast<DWORD>(pid))) all.insert(all.end(), records->begin(), records->end());
    }
    // Newest first; windows with equal creation values keep the order in which they were gathered.
    std::stable_sort(all.begin(), all.end(), [](const WindowRecord& a, const WindowRecord& b) { return a.created > b.created; });
    return all;
}

// Answers from the owner's record without contacting the owner, so it shows the window as it was
// last published.
std::optional<WindowRecord> describe(HWND hwnd)
{
    auto records = readRecord(folder(), processOf(hwnd));
    if (!records) return std::nullopt;
    for (auto& r : *records)
        if (r.hwnd == hwnd) return r;
    return std::nullopt;
}

bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!crossesByValue(message, lParam) || message == WM_COPYDATA) {
        ps::debug::write(ps::format("winlink: message %u cannot cross between processes\n", message));
        return fail(false, ERROR_INVALID_PARAMETER);
    }
    // The reply comes as soon as the message is queued, so this does not wait for the window to
    // handle it.
    auto answer = exchange(hwnd, Operation::Post, message, wParam, lParam, {}, INFINITE);
    if (!answer) return false;
    if (answer->error) return fail(false, answer->error);
    return true;
}

std::optional<LRESULT> send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs)
{
    if (!crossesByValue(message, lParam)) {
        ps::debug::write(ps::format("winlink: message %u cannot cross between processes\n", message));
        return fail<std::optional<LRESULT>>(std::nullopt, ERROR_INVALID_PARAMETER);
    }
    std::string payload;
    if (message == WM_COPYDATA) {
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // A null lpData is accepted only when cbData is 0.
        if (!copy || (copy->cbData && !copy->lpData)) return fail<std::optional<LRESULT>>(std::nullopt, ERROR_INVALID_PARAMETER);
        // dwData goes first as 8 bytes, then the data: a cbData of 5 makes a payload of 13, from
        // which handle gets 5 back.
        payload.resize(8);
        ps::put_le64(payload.data(), copy->dwData);
        payload.append(static_cast<const char*>(copy->lpData), copy->cbData);
        lParam = 0;
    }
    auto answer = exchange(hwnd, Operation::Send, message, wParam, lParam, payload, timeoutMs);
    if (!answer) return std::nullopt;
    if (answer->receiverDied) return LRESULT{0};  // a receiver that dies answers 0 at once
    if (answer->error) return fail<std::optional<LRESULT>>(std::nullopt, answer->error);
    return answer->result;
}

// For operations whose only argument is wParam. The message is 0, so the receiver's WM_COPYDATA
// check does not apply. Unlike in send, a receiver that dies is an error here.
std::optional<LRESULT> request(HWND hwnd, Operation operation, WPARAM wParam)
{
    auto answer = exchange(hwnd, operation, 0, wParam, 0, {}, INFINITE);
    if (!answer) return std::nullopt;
    if (answer->error) return fail<std::optional<LRESULT>>(std::nullopt, answer->error);
    return answer->result;
}

std::string snapshot(HWND hwnd)
{
    auto answer = exchange(hwnd, Operation::Snapshot, 0, 0, 0, {}, INFINITE);
    if (!answer) return {};
    // An empty picture without a reported error still counts as a failure, so an empty string from
    // this function means there is no snapshot.
    if (answer->error || answer->payload.empty()) return fail(std::string(), answer->error ? answer->error : ERROR_INVALID_DATA);
    return answer->payload;
}

}  // namespace ps::ui::detail::link
