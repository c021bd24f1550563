// twainjob: stages ScanBench with the TWAIN manager, ImgWriter and the test data source into the sandbox
// root, runs it on a source script and reports what it showed and wrote:
//
//   twainjob [--prefix P] [--model M] [--lib DIR] [--ini SECTION/KEY=VALUE]... [--reg VALUE=DATA]...
//            [--mail] [--ocr[=MS]] --script FILE [--log FILE] [-- ARGS...]
//
// --mail stages a mail program as File Prefix + "mail.exe" beside ScanBench and as "C:\Mail\mail.exe"
// (for szMailProgram); each appends "mail <its command line>" and "mailshow <flags> <show>" to the log.
// --ocr stages the OCR library "Glyphor.dll" and the OCR program "GlyphorRun.exe" beside ScanBench (without
// it they are taken away); the program appends "ocr <its command line>" to the log, holds MS milliseconds
// of clock time (default 0) and writes the office document listing the TIFF's pages.
// Output: "box 0x<flags> <caption>: <text>" for each message box, "file <host path>" for every file in the
// save folder, "open <verb> <target>" and "select <folder> | <item> ..." (Windows paths) for each document or
// folder ScanBench opened, and "exit <code>". A --lib folder without "TWAINDSM.dll.so" runs ScanBench without the manager.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "base/handle.h"
#include "base/records.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "process/command_line.h"
#include "process/process.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "scanbench/save_settings.h"
#include "script.h"
#include "staging.h"
#include "sync/wait.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string prefix = "TST";
    std::string model = "model1";
    fs::path lib = TWAINJOB_LIB_DIR;
    fs::path bin = TWAINJOB_BIN_DIR;
    std::vector<std::string> ini;
    std::vector<std::string> reg;
    fs::path script;
    fs::path log;
    bool mail = false;
    bool ocr = false;
    std::string ocrHoldMs = "0";
    std::vector<std::string> args;
};

int usage()
{
    std::fprintf(stderr, "usage: twainjob [--prefix P] [--model M] [--lib DIR] [--ini SECTION/KEY=VALUE]... "
                         "[--reg VALUE=DATA]...\n                [--mail] [--ocr[=MS]] --script FILE [--log FILE] [-- ARGS...]\n");
    return 2;
}

bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (!fs::exists(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec)) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// Copies a file in unless the same bytes are there already; a new file is renamed over the old one, so a
// program still running from it keeps its own.
bool stageFile(const fs::path& from, const fs::path& to, std::string& why)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (sameBytes(from, to)) return true;
    fs::path fresh = to;
    fresh += ".new";
    fs::copy_file(from, fresh, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(fresh, to, ec);
    if (ec) why = "cannot stage " + from.string() + ": " + ec.message();
    return !ec;
}

bool writeIni(const Options& o, const std::u16string& ini, const std::string& sourceKey, const std::string& product,
              std::string& why)
{
    const std::u16string prefix = ps::to_utf16(o.prefix);
    WritePrivateProfileStringW(u"TWAIN", u"File Prefix", prefix.c_str(), ini.c_str());
    WritePrivateProfileStringW(u"TWAIN", u"Setting Path", (u"\\" + prefix + u"\\Scan\\").c_str(), ini.c_str());
    WritePrivateProfileStringW(u"TWAIN", u"Registry", (u"SOFTWARE\\" + prefix + u"\\Scan").c_str(), ini.c_str());
    WritePrivateProfileStringW(u"Data Source", ps::to_utf16(sourceKey).c_str(), ps::to_utf16(product).c_str(),
                               ini.c_str());
    for (const auto& item : o.ini) {
        size_t slash = item.find('/'), equals = item.find('=');
        if (slash == std::string::npos || equals == std::string::npos || equals < slash) {
            why = "--ini wants SECTION/KEY=VALUE, not \"" + item + "\"";
            return false;
        }
        WritePrivateProfileStringW(ps::to_utf16(item.substr(0, slash)).c_str(),
                                   ps::to_utf16(item.substr(slash + 1, equals - slash - 1)).c_str(),
                                   ps::to_utf16(item.substr(equals + 1)).c_str(), ini.c_str());
    }
    WCHAR keyName[260];
    GetPrivateProfileStringW(u"TWAIN", u"Registry", u"", keyName, 260, ini.c_str());
    HKEY key = nullptr;
    if (keyName[0] &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
        for (const auto& item : o.reg) {
            size_t equals = item.find('=');
            std::u16string name = ps::to_utf16(item.substr(0, equals));
            std::u16string data = equals == std::string::npos ? u"" : ps::to_utf16(item.substr(equals + 1));
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
        }
        RegCloseKey(key);
    } else if (!o.reg.empty()) {
        why = "--reg needs [TWAIN] \"Registry\" to name a key";
        return false;
    }
    return true;
}

std::string productOf(const fs::path& script)
{
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    std::string why, product = "TwainSim Scanner";
    if (auto parsed = twainsim::parseScript(text.str(), why))
        for (const auto& st : *parsed)
            if (st.op == twainsim::Statement::Product) product = st.text;
    return product;
}

// Hands the job's debug text on to the caller's own PRINTSUITE_DEBUG_OUT.
void passOn(const std::string& text, const char* callerTarget)
{
    if (!callerTarget || !*callerTarget) return;
    if (std::string(callerTarget) == "stderr") std::fwrite(text.data(), 1, text.size(), stderr);
    else std::ofstream(callerTarget, std::ios::app) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--") {
            for (++i; i < argc; ++i) o.args.push_back(argv[i]);
        } else if (a == "--prefix" && more) o.prefix = argv[++i];
        else if (a == "--model" && more) o.model = argv[++i];
        else if (a == "--lib" && more) o.lib = o.bin = argv[++i];
        else if (a == "--ini" && more) o.ini.push_back(argv[++i]);
        else if (a == "--reg" && more) o.reg.push_back(argv[++i]);
        else if (a == "--mail") o.mail = true;
        else if (a == "--ocr") o.ocr = true;
        else if (a.starts_with("--ocr=") && a.size() > 6 &&
                 a.find_first_not_of("0123456789", 6) == std::string::npos) {
            o.ocr = true;
            o.ocrHoldMs = a.substr(6);
        }
        else if (a == "--script" && more) o.script = fs::absolute(argv[++i]);
        else if (a == "--log" && more) o.log = fs::absolute(argv[++i]);
        else return usage();
    }
    if (o.script.empty() || !fs::exists(o.script)) return usage();
    if (o.args.empty()) o.args.push_back("TwainSim");

    std::string why;
    if (!ps::fs::initRoot()) {
        std::fprintf(stderr, "twainjob: cannot lay out the root %s\n", ps::fs::root().c_str());
        return 1;
    }
    // The save folder the scripts use; another one that does not exist tests the missing-folder report.
    std::error_code made;
    fs::create_directories(*ps::fs::toHostPath(u"C:\\Scans"), made);
    const std::u16string folder = u"C:\\Windows\\twain_32\\VEXO\\" + ps::to_utf16(o.model);
    const fs::path hostFolder = *ps::fs::toHostPath(folder);
    const std::u16string program = folder + u"\\" + ps::to_utf16(o.prefix) + u"APP.exe";
    fs::path scanbench = o.bin / "ScanBench.exe";
    if (!fs::exists(scanbench)) scanbench = fs::path(TWAINJOB_BIN_DIR) / "ScanBench.exe";
    // A library folder without the manager stages none, and ScanBench runs as it does where the manager was
    // never installed.
    const fs::path manager = o.lib / "TWAINDSM.dll.so";
    std::error_code gone;
    if (!fs::exists(manager)) {
        fs::remove(hostFolder / "TWAINDSM.dll.so", gone);
        std::fprintf(stderr, "twainjob: no TWAINDSM.dll.so in %s: ScanBench runs without the manager\n", o.lib.c_str());
    }
    if (!stageFile(scanbench, hostFolder / (o.prefix + "APP.exe"), why) ||
        (fs::exists(manager) && !stageFile(manager, hostFolder / "TWAINDSM.dll.so", why)) ||
        !stageFile(o.lib / "TwainSim.ds.so", *ps::fs::toHostPath(u"C:\\Windows\\twain_32\\TwainSim") / "TwainSim.ds.so",
                   why) ||
        !imgwrite::stageImgWriter(o.lib, folder, o.prefix, why)) {
        std::fprintf(stderr, "twainjob: %s\n", why.c_str());
        return 1;
    }
    if (o.mail) {
        const fs::path mailFolder = *ps::fs::toHostPath(u"C:\\Mail");
        fs::create_directories(mailFolder, made);
        if (!stageFile(TWAINJOB_MAILSIM, hostFolder / (o.prefix + "mail.exe"), why) ||
            !stageFile(TWAINJOB_MAILSIM, mailFolder / "mail.exe", why)) {
            std::fprintf(stderr, "twainjob: %s\n", why.c_str());
            return 1;
        }
    }
    if (o.ocr) {
        if (!stageFile(TWAINJOB_GLYPHOR, hostFolder / "Glyphor.dll.so", why) ||
            !stageFile(TWAINJOB_GLYPHORRUN, hostFolder / "GlyphorRun.exe", why)) {
            std::fprintf(stderr, "twainjob: %s\n", why.c_str());
            return 1;
        }
        ::setenv("PRINTSUITE_GLYPHOR_HOLD_MS", o.ocrHoldMs.c_str(), 1);
    } else {
        fs::remove(hostFolder / "Glyphor.dll.so", gone);
        fs::remove(hostFolder / "GlyphorRun.exe", gone);
    }
    const std::u16string ini = u"C:\\Windows\\" + ps::to_utf16(o.prefix) + u".ini";
    if (!writeIni(o, ini, o.args.front(), productOf(o.script), why)) {
        std::fprintf(stderr, "twainjob: %s\n", why.c_str());
        return 1;
    }

    // The job's own debug file; the caller's target gets the text afterwards.
    const std::string callerDebug = std::getenv("PRINTSUITE_DEBUG_OUT") ? std::getenv("PRINTSUITE_DEBUG_OUT") : "";
    const fs::path debugFile = ps::fs::root() / ("twainjob-" + std::to_string(::getpid()) + ".debug");
    fs::remove(debugFile);
    ::setenv("PRINTSUITE_DEBUG_OUT", debugFile.c_str(), 1);
    ::setenv("PRINTSUITE_TWAINSIM_SCRIPT", o.script.c_str(), 1);
    if (!o.log.empty()) ::setenv("PRINTSUITE_TWAINSIM_LOG", o.log.c_str(), 1);

    std::u16string commandLine = u"\"" + program + u"\"";
    for (const auto& a : o.args) commandLine += u" " + ps::process::quoteArgument(ps::to_utf16(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "twainjob: cannot start %s\n", ps::to_utf8(program).c_str());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    std::ifstream debugIn(debugFile, std::ios::binary);
    const std::string debugText((std::istreambuf_iterator<char>(debugIn)), std::istreambuf_iterator<char>());
    fs::remove(debugFile);
    passOn(debugText, callerDebug.empty() ? nullptr : callerDebug.c_str());
    // Diagnostic lines carry no line ends of their own, so a box's sink line is found wherever it starts.
    for (size_t at = debugText.find("MessageBox(0x"); at != std::string::npos;
         at = debugText.find("MessageBox(0x", at + 1)) {
        size_t close = debugText.find(") ", at), end = debugText.find('\n', at);
        if (close == std::string::npos || end == std::string::npos || close > end) continue;
        std::printf("box 0x%s %s\n", debugText.substr(at + 13, close - at - 13).c_str(),
                    debugText.substr(close + 2, end - close - 2).c_str());
    }

    // Documents and folders ScanBench asked the shell to show.
    for (size_t at = debugText.find("ShellExecute: "); at != std::string::npos; at = debugText.find("ShellExecute: ", at + 1)) {
        const size_t quote = debugText.find(" \"", at), close = debugText.find("\": recorded", at);
        const size_t end = debugText.find('\n', at);
        if (quote == std::string::npos || close == std::string::npos || close > end) continue;
        std::printf("open %s %s\n", debugText.substr(at + 14, quote - at - 14).c_str(),
                    debugText.substr(quote + 2, close - quote - 2).c_str());
    }
    for (size_t at = debugText.find("SHOpenFolderAndSelectItems \""); at != std::string::npos;
         at = debugText.find("SHOpenFolderAndSelectItems \"", at + 1)) {
        const size_t end = debugText.find('\n', at);
        std::string line = debugText.substr(at + 28, end - at - 28), out = "select ";
        const size_t folderEnd = line.find("\":");
        if (folderEnd == std::string::npos) continue;
        out += line.substr(0, folderEnd) + " |";
        for (size_t q = line.find('"', folderEnd + 2); q != std::string::npos; q = line.find('"', q + 1)) {
            const size_t e = line.find('"', q + 1);
            if (e == std::string::npos) break;
            out += " " + line.substr(q + 1, e - q - 1);
            q = e;
        }
        std::printf("%s\n", out.c_str());
    }

    // The files of the save folder the data source last wrote into the settings file.
    WCHAR appData[260] = {}, settingPath[260] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    GetPrivateProfileStringW(u"TWAIN", u"Setting Path", u"", settingPath, 260, ini.c_str());
    if (auto settingsFile = ps::fs::toHostPath(std::u16string(appData) + settingPath + u"imgSaveSettings.dat")) {
        std::ifstream in(*settingsFile, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImgSaveSettings settings = scanbench::readSaveSettings(bytes);
        std::error_code ec;
        auto saveFolder = settings.szSaveFolder[0] ? ps::fs::toHostPath(settings.szSaveFolder) : std::nullopt;
        if (saveFolder && fs::is_directory(*saveFolder, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(*saveFolder, ec))
                if (entry.is_regular_file(ec)) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) std::printf("file %s\n", file.c_str());
        }
    }
    std::printf("exit %u\n", code);
    return 0;
}
