// A stand-in for the printer maker's communication library prnlink: it answers the status monitor's
// seven calls from fixture files, one folder per target, and logs every call with its arguments.
//
// FAKEPRNLINK_DIR (default: the folder "prnlink" beside this library) holds a folder per target (the
// port name or address text given): "dynamic" (288-byte records served in order, the last repeated),
// "static" (216 bytes), "trc" (1,036 bytes) and "result" (lines "function=code"; a non-zero code is
// returned and the buffer left alone). A target without a folder answers 1. FAKEPRNLINK_LOG names a
// file that gets one line per call.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "statusmonitor/prnlink.h"

namespace {

namespace fs = std::filesystem;

std::mutex gLock;
std::map<std::string, size_t> gDynamicServed;  // records served per target

fs::path fixtureRoot()
{
    if (const char* dir = std::getenv("FAKEPRNLINK_DIR"); dir && *dir) return dir;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&fixtureRoot), &info) && info.dli_fname)
        return fs::path(info.dli_fname).parent_path() / "prnlink";
    return "prnlink";
}

std::string quoted(const char* target) { return std::string("\"") + (target ? target : "") + "\""; }

void log(const std::string& line)
{
    const char* file = std::getenv("FAKEPRNLINK_LOG");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app);
    out << line << "\n";
}

std::string last(const void* p) { return p ? "ptr" : "null"; }

// The target's folder; empty when the target names none (or tries to leave the fixture root).
fs::path targetFolder(const char* target)
{
    if (!target || !*target) return {};
    std::string name(target);
    if (name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    fs::path folder = fixtureRoot() / name;
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

// The code the "result" file gives the function (0 when it names none).
int resultOf(const fs::path& folder, const char* function)
{
    std::ifstream in(folder / "result");
    std::string line;
    std::string prefix = std::string(function) + "=";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atoi(line.c_str() + prefix.size());
    return 0;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Copies a fixture into the caller's buffer, never past `size`.
void serve(void* buffer, int size, const std::string& bytes)
{
    if (!buffer || size <= 0) return;
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
}

int answer(const char* function, const char* target, const char* file, void* buffer, int size, size_t recordSize)
{
    fs::path folder = targetFolder(target);
    if (folder.empty()) return 1;
    if (int code = resultOf(folder, function)) return code;
    std::string bytes = readFile(folder / file);
    if (recordSize == sizeof(PrinterDynamicStatus) && bytes.size() >= recordSize) {
        std::lock_guard guard(gLock);
        size_t count = bytes.size() / recordSize;
        size_t& served = gDynamicServed[target];
        size_t index = served < count ? served : count - 1;
        ++served;
        bytes = bytes.substr(index * recordSize, recordSize);
    }
    serve(buffer, size, bytes);
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int tl_set_log_level(int level)
{
    log("tl_set_log_level " + std::to_string(level));
    return 0;
}

__attribute__((visibility("default"))) int tl_usb_get_static_data(const char* port, int unknown, int timeoutMs,
                                                                  void* buffer, int size, void* reserved)
{
    log(std::string("tl_usb_get_static_data ") + quoted(port) + " " + std::to_string(unknown) + " " +
        std::to_string(timeoutMs) + " " + std::to_string(size) + " " + last(reserved));
    return answer("tl_usb_get_static_data", port, "static", buffer, size, sizeof(PrinterStaticStatus));
}

__attribute__((visibility("default"))) int tl_usb_get_dynamic_data(const char* port, int unknown, int timeoutMs,
                                                                   void* buffer, int size, void* reserved)
{
    log(std::string("tl_usb_get_dynamic_data ") + quoted(port) + " " + std::to_string(unknown) + " " +
        std::to_string(timeoutMs) + " " + std::to_string(size) + " " + last(reserved));
    return answer("tl_usb_get_dynamic_data", port, "dynamic", buffer, size, sizeof(PrinterDynamicStatus));
}

__attribute__((visibility("default"))) int tl_usb_get_colorcollect(const char* port, int unknown, int unknown2,
                                                                   int timeoutMs, void* buffer, int size, void* reserved)
{
    log(std::string("tl_usb_get_colorcollect ") + quoted(port) + " " + std::to_string(unknown) + " " +
        std::to_string(unknown2) + " " + std::to_string(timeoutMs) + " " + std::to_string(size) + " " + last(reserved));
    return answer("tl_usb_get_colorcollect", port, "trc", buffer, size, kTrcRecordSize);
}

__attribute__((visibility("default"))) int tl_socket_get_static_data_with_authentication(const char* address,
                                                                                         int timeoutMs, void* buffer,
                                                                                         int size, void* authentication)
{
    log(std::string("tl_socket_get_static_data_with_authentication ") + quoted(address) + " " +
        std::to_string(timeoutMs) + " " + std::to_string(size) + " " + last(authentication));
    return answer("tl_socket_get_static_data_with_authentication", address, "static", buffer, size,
                  sizeof(PrinterStaticStatus));
}

__attribute__((visibility("default"))) int tl_socket_get_dynamic_data_with_authentication(const char* address,
                                                                                          int timeoutMs, void* buffer,
                                                                                          int size, void* authentication)
{
    log(std::string("tl_socket_get_dynamic_data_with_authentication ") + quoted(address) + " " +
        std::to_string(timeoutMs) + " " + std::to_string(size) + " " + last(authentication));
    return answer("tl_socket_get_dynamic_data_with_authentication", address, "dynamic", buffer, size,
                  sizeof(PrinterDynamicStatus));
}

__attribute__((visibility("default"))) int tl_socket_get_colorcollect_with_authentication(const char* address,
                                                                                          int unknown, int timeoutMs,
                                                                                          void* buffer, int size,
                                                                                          void* authentication)
{
    log(std::string("tl_socket_get_colorcollect_with_authentication ") + quoted(address) + " " +
        std::to_string(unknown) + " " + std::to_string(timeoutMs) + " " + std::to_string(size) + " " +
        last(authentication));
    return answer("tl_socket_get_colorcollect_with_authentication", address, "trc", buffer, size, kTrcRecordSize);
}

}
