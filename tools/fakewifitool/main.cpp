// fakewifitool: a stand-in for the outside Wi-Fi configuration tool that setup starts. It appends its
// command line and argument vector to the file FAKEWIFITOOL_LOG names, then does what
// FAKEWIFITOOL_SCRIPT says (comma-separated; default "status=0"):
//   status=N   the result's status (signed), ipv4=TEXT and ipv6=TEXT its addresses;
//   silent     end without writing a result;  hang  never end;  exit=N  the exit code (default 0).
// The result is the 88-byte record on standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "process/command_line.h"
#include "setup/wifi_result.h"

namespace {

struct Script {
    ps::setup::WifiResult result{0, {}, {}};
    bool silent = false;
    bool hang = false;
    int exitCode = 0;
};

bool parseScript(std::string_view text, Script& script)
{
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        size_t equals = item.find('=');
        std::string_view key = item.substr(0, equals);
        std::string value(equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1));
        if (key == "silent") {
            script.silent = true;
        } else if (key == "hang") {
            script.hang = true;
        } else if (key == "status" || key == "exit") {
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end) return false;
            (key == "status" ? script.result.status : script.exitCode) = static_cast<int>(number);
        } else if (key == "ipv4") {
            script.result.ipv4 = value;
        } else if (key == "ipv6") {
            script.result.ipv6 = value;
        } else if (!key.empty()) {
            return false;
        }
    }
    return true;
}

// Each entry as "<name> <byte count>:<bytes>", so blanks, quotes and backslashes read back exactly.
void logRun(const char* path, int argc, char** argv)
{
    FILE* log = std::fopen(path, "ab");
    if (!log) return;
    std::string line = ps::to_utf8(GetCommandLineW());
    std::fprintf(log, "run\ncmdline %zu:%s\n", line.size(), line.c_str());
    for (int i = 1; i < argc; ++i) std::fprintf(log, "arg %zu:%s\n", std::string_view(argv[i]).size(), argv[i]);
    std::fclose(log);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("FAKEWIFITOOL_LOG")) logRun(log, argc, argv);
    Script script;
    if (const char* text = std::getenv("FAKEWIFITOOL_SCRIPT"); text && !parseScript(text, script)) {
        std::fprintf(stderr, "fakewifitool: bad FAKEWIFITOOL_SCRIPT: %s\n", text);
        return 2;
    }
    if (script.hang)
        for (;;) ::pause();
    if (!script.silent) {
        auto bytes = ps::setup::encodeWifiResult(script.result);
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return 3;
            done += static_cast<size_t>(n);
        }
    }
    return script.exitCode;
}
