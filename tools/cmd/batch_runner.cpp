// The batch runner: the script's lines parsed once, then run from the first with jumps to labels.
#include "batch_runner.h"

#include <map>
#include <optional>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"

namespace cmd {

namespace {

// Runs a small subset of batch script against the sandboxed file system. The text is first cut
// into trimmed lines and scanned for labels; then one index walks the lines, and a jump is nothing
// more than setting that index. The lines are views into the caller's text, which must stay alive
// for the whole run. A path is checked to lie inside the root before it reaches a file call. Each
// non-empty line is echoed to the debug output before it is acted on, so a refused line stands
// just ahead of its reason.
constexpr DWORD kLoopPause = 100;  // each jump back rests, as the system's interpreter lets the disk settle

std::string_view trim(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// `word` must be in lower case, since OR with 0x20 folds only the line's letters: 'D' (0x44)
// becomes 'd' (0x64). A blank has to follow, so "delete" is not "del"; a bare "del" fails the size
// test, which also keeps the last index in range.
bool startsWithWord(std::string_view line, std::string_view word)
{
    if (line.size() <= word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((line[i] | 0x20) != word[i]) return false;
    return line[word.size()] == ' ' || line[word.size()] == '\t';
}

// A quoted path at the front of `rest`; the rest after it.
std::optional<std::string> quoted(std::string_view& rest)
{
    rest = trim(rest);
    if (rest.size() < 2 || rest.front() != '"') return std::nullopt;
    size_t close = rest.find('"', 1);
    // The search starts behind the opening quote, so a `close` of 1 means an empty pair of quotes,
    // which counts as no path.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    std::string path(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    return path;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return out;
}

void sink(const std::string& text) { ps::debug::write("cmd: " + text + "\n"); }

// The path layer refuses names that leave the root; such a line ends the run.
bool insideRoot(const std::string& path)
{
    if (ps::fs::toHostPath(ps::to_utf16(path))) return true;
    sink("refused, outside the root: " + path);
    return false;
}

}  // namespace

int runBatchText(std::string_view text)
{
    std::vector<std::string_view> lines;
    // `<=` lets a text that ends in LF give one last empty line, which the run skips: for "a\n"
    // `from` goes 0, 2, 3 and then stops.
    for (size_t from = 0; from <= text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(trim(text.substr(from, end - from)));
        from = end + 1;
    }
    std::map<std::string, size_t> labels;
    // `emplace` keeps the first of two equal labels. Names are stored in lower case, as the lookup
    // for "goto" folds its label too.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > 1 && lines[i].front() == ':') labels.emplace(lower(trim(lines[i].substr(1))), i);

    for (size_t at = 0; at < lines.size(); ++at) {
        std::string_view line = lines[at];
        if (line.empty()) continue;
        sink(std::string(line));
        if (line.front() == ':') continue;
        if (startsWithWord(line, "del")) {
            std::string_view rest = line.substr(3);
            auto path = quoted(rest);
            if (!path || !trim(rest).empty()) {
                sink("not understood: " + std::string(line));
                return 1;
            }
            if (!insideRoot(*path)) return 1;
            std::u16string wide = ps::to_utf16(*path);
            DWORD attributes = GetFileAttributesW(wide.c_str());
            // The result is not checked: a file that could not be deleted does not end the run,
            // and a following "if exist" can jump back to try again.
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(wide.c_str());
            continue;
        }
        if (startsWithWord(line, "if")) {
            std::string_view rest = trim(line.substr(2));
            if (!startsWithWord(rest, "exist")) {
                sink("not understood: " + std::string(line));
                return 1;
            }
            rest.remove_prefix(5);
            auto path = quoted(rest);
            rest = trim(rest);
            if (!path || !startsWithWord(rest, "goto")) {
                sink("not understood: " + std::string(line));
                return 1;
            }
            std::string label = lower(trim(rest.substr(4)));
            // The label is looked up before the path is tested, so an unknown one ends the run
            // even when the file is missing.
            auto target = labels.find(label);
            if (target == labels.end()) {
                sink("no such label: " + label);
                return 1;
            }
            if (!insideRoot(*path)) return 1;
            if (!PathFileExistsW(ps::to_utf16(*path).c_str())) continue;
            if (target->second <= at) Sleep(kLoopPause);
            at = target->second;  // the label line itself is passed over by the loop's step
            continue;
        }
        sink("not understood: " + std::string(line));
        return 1;
    }
    return 0;
}

int runBatchFile(std::u16string_view windowsPath)
{
    std::u16string path(windowsPath);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        sink("the script cannot be read: " + ps::to_utf8(path));
        return 1;
    }
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    // The text is in memory and the handle closed before the run, so a script can delete its own
    // file.
    CloseHandle(file);
    return runBatchText(text);
}

}  // namespace cmd
