// imgwrite: writes PNM pages through ImgWriter's exports, loaded by name from a program folder of the
// sandbox root as ScanBench loads it, so a person (and the tests) can try every saver and document writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "imgwriter/imgwriter.h"
#include "module/library.h"
#include "pnm.h"
#include "staging.h"

namespace fs = std::filesystem;

namespace {

// Carries one command from the command line through ImgWriter and back to host files. The library
// is first staged into a program folder of the sandbox and loaded from there, and its exports are
// bound by name. Input pages are parsed from PNM and handed over as memory mappings, and the
// library writes into a private work folder whose finished files are then moved to the host paths
// asked for. The exit status is 0 when every step succeeded, 1 when a library call or a move was
// reported as failed, and 2 when the command could not be carried out.
constexpr const char* kUsage =
    "usage: imgwrite [--lib DIR] [--prefix P] [--dpi N] [--quality Q] [--page N] COMMAND ARGS\n"
    "(the options may also follow the command, before its arguments)\n"
    "  save IN OUT...            SaveFile for each OUT, all from one mapping of IN, in this order\n"
    "  bmp IN OUT                SaveAsBMP\n"
    "  jpg IN OUT                SaveAsJPG with quality Q (default 90)\n"
    "  tiff IN OUT               SaveAsTIFF with page number N (default 0)\n"
    "  pdf OUT IN...             PDF_AddPage for each IN (page numbers from 1), then PDF_Finish\n"
    "  ofd OUT IN...             the same, then OFD_Finish\n"
    "  docpdf OUT IN...          the same, then PDF_DOC_Finish\n"
    "  bmp2jpg IN.bmp OUT.jpg    BmpToJpg with quality Q (it deletes IN.bmp)\n"
    "IN pages are binary PNM (P4, P5, P6; maxval 255); IN and OUT are host paths.\n";

// What parseOptions() fills in; the values here hold for options not given. `args` keeps the paths
// in command order, so args[0] is the input for the savers and the output for the document
// commands.
struct Options {
    fs::path lib = IMGWRITE_DEFAULT_LIB;
    std::string prefix;
    int dpi = 300;
    int quality = 90;
    int page = 0;
    std::string command;
    std::vector<std::string> args;
};

// Filled by bindAll(). The pointers lead into the loaded module, so they may be called only until
// main() frees it.
struct Exports {
    PFN_SaveFile SaveFile;
    PFN_SaveAsBMP SaveAsBMP;
    PFN_SaveAsJPG SaveAsJPG;
    PFN_SaveAsTIFF SaveAsTIFF;
    PFN_SaveAsPDF SaveAsPDF;
    PFN_PDF_AddPage PDF_AddPage;
    PFN_PDF_Finish PDF_Finish;
    PFN_OFD_Finish OFD_Finish;
    PFN_PDF_DOC_Finish PDF_DOC_Finish;
    PFN_BmpToJpg BmpToJpg;
    PFN_SaveAsOCRFormat SaveAsOCRFormat;
};

// Takes the whole text or nothing: "12x" is refused, and `out` then keeps its old value. The limit
// of one million either way also makes the narrowing to int lossless.
bool number(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Options may stand before the command or right after it ("imgwrite save --dpi 300 IN OUT").
bool parseOptions(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options count only while at most one positional has been seen, the command itself. In
        // "save --dpi 300 a.pnm --page" the dpi is an option, but "--page" follows the second
        // positional and is taken as a path.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0 || positional.size() > 1) {
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) return false;
        // The next argument is consumed as the value whatever it looks like, even when it begins
        // with "--".
        const char* value = argv[++i];
        if (arg == "--lib") o.lib = value;
        else if (arg == "--prefix") o.prefix = value;
        else if (arg == "--dpi") { if (!number(value, o.dpi) || o.dpi <= 0) return false; }
        else if (arg == "--quality") { if (!number(value, o.quality)) return false; }
        else if (arg == "--page") { if (!number(value, o.page)) return false; }
        else return false;
    }
    if (positional.empty()) return false;
    o.command = positional.front();
    o.args.assign(positional.begin() + 1, positional.end());
    // These counts are what lets runCommand() use a[0], a[1] and the first page without checking.
    const size_t n = o.args.size();
    if (o.command == "save" || o.command == "pdf" || o.command == "ofd" || o.command == "docpdf") return n >= 2;
    if (o.command == "bmp" || o.command == "jpg" || o.command == "tiff" || o.command == "bmp2jpg") return n == 2;
    return false;
}

// A page in a memory-backed mapping of the platform, as the scan application keeps it; closed on exit.
class MappedPage {
public:
    // Any early return leaves ok_ false, so callers must ask ok() before using image(). The
    // destructor closes a mapping that was created even if the later steps failed.
    MappedPage(const imgwrite::PnmPage& pnm, int dpi)
    {
        const DWORD size = static_cast<DWORD>(pnm.rows.size());
        // INVALID_HANDLE_VALUE asks for a mapping backed by memory and not by a file on disk.
        image_.m_hFileMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
        if (!image_.m_hFileMapping) return;
        void* view = MapViewOfFile(image_.m_hFileMapping, FILE_MAP_WRITE, 0, 0, size);
        if (!view) return;
        std::memcpy(view, pnm.rows.data(), size);
        // The view is needed only for the copy. The pixels stay in the mapping for as long as its
        // handle, which the image structure carries, is open.
        UnmapViewOfFile(view);
        image_.m_dwTotalSize = size;
        image_.m_iWidth = pnm.width;
        image_.m_iHeight = pnm.height;
        image_.m_iBitsPerPixel = pnm.bits;
        image_.m_iLineBytes = static_cast<INT>(pnm.lineBytes());
        image_.m_iResolution = dpi;
        ok_ = true;
    }
    ~MappedPage()
    {
        if (image_.m_hFileMapping) CloseHandle(image_.m_hFileMapping);
    }
    // A copy would hold the same handle, and the two destructors would close it twice.
    MappedPage(const MappedPage&) = delete;
    MappedPage& operator=(const MappedPage&) = delete;
    bool ok() const { return ok_; }
    // The pointer is good only during the life of this object, which still owns the image and its
    // mapping.
    ImgWriterImage* image() { return &image_; }

private:
    ImgWriterImage image_{};
    bool ok_ = false;
};

// Prints its own message on failure, so callers just pass the false on, and it ends as exit status
// 2.
bool readPage(const std::string& path, imgwrite::PnmPage& page)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "imgwrite: cannot read %s\n", path.c_str());
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!imgwrite::parsePnm(bytes, page, why)) {
        std::fprintf(stderr, "imgwrite: %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

// The tool's private folder of the root: outputs are written here under their own names, then moved out.
class WorkFolder {
public:
    // host_ is set last, so the destructor deletes nothing when an earlier step failed, such as
    // when a folder of this name already exists.
    bool create()
    {
        WCHAR temp[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH, temp);
        // On success the count leaves out the terminating NUL; a larger value than the limit is
        // the size that would have been needed, with no usable path in the buffer.
        if (n == 0 || n > MAX_PATH) return false;
        // The process id keeps runs at the same time apart. No separator is added, because the
        // temporary path already ends in a backslash.
        windows_ = std::u16string(temp, n) + ps::to_utf16("imgwrite-" + std::to_string(::getpid()));
        if (!CreateDirectoryW(windows_.c_str(), nullptr)) return false;
        auto host = ps::fs::toHostPath(windows_);
        if (!host) return false;
        host_ = *host;
        return true;
    }
    ~WorkFolder()
    {
        // Taking an error code makes a failed removal pass quietly instead of throwing out of a
        // destructor.
        std::error_code ec;
        if (!host_.empty()) fs::remove_all(host_, ec);
    }
    // A slot for output i, keeping the host file's name (its extension chooses the format).
    std::u16string slot(size_t i, const std::string& hostPath)
    {
        // A numbered folder for each slot keeps outputs of the same name apart: a/x.jpg and
        // b/x.jpg become 1\x.jpg and 2\x.jpg.
        const std::u16string folder = windows_ + u"\\" + ps::to_utf16(std::to_string(i));
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder + u"\\" + ps::to_utf16(fs::path(hostPath).filename().string());
    }
    // Also returns false when the library reported success but left no file in the slot.
    static bool moveOut(const std::u16string& windows, const std::string& hostPath)
    {
        auto from = ps::fs::toHostPath(windows);
        if (!from || !fs::exists(*from)) return false;
        std::error_code ec;
        // Replaces a file already at the target, but cannot cross file systems, which is when the
        // copy below takes over.
        fs::rename(*from, hostPath, ec);
        if (!ec) return true;
        // `ec` is set anew by this copy, so the result tells whether the copy worked. The file in
        // the slot is removed either way.
        fs::copy_file(*from, hostPath, fs::copy_options::overwrite_existing, ec);  // another file system
        fs::remove(*from);
        return !ec;
    }

private:
    std::u16string windows_;
    fs::path host_;
};

// F is deduced from the field passed in. Nothing checks that the export called `name` really has
// that signature, so name and field must be kept in step by hand.
template <class F>
bool bind(HMODULE module, const char* name, F& out)
{
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!out) std::fprintf(stderr, "imgwrite: ImgWriter has no export %s\n", name);
    return out != nullptr;
}

// Stops at the first missing export, so one message is printed and the fields after it stay null.
// Its false keeps main() from running the command.
bool bindAll(HMODULE m, Exports& e)
{
    return bind(m, "SaveFile", e.SaveFile) && bind(m, "SaveAsBMP", e.SaveAsBMP) && bind(m, "SaveAsJPG", e.SaveAsJPG) &&
           bind(m, "SaveAsTIFF", e.SaveAsTIFF) && bind(m, "SaveAsPDF", e.SaveAsPDF) &&
           bind(m, "PDF_AddPage", e.PDF_AddPage) && bind(m, "PDF_Finish", e.PDF_Finish) &&
           bind(m, "OFD_Finish", e.OFD_Finish) && bind(m, "PDF_DOC_Finish", e.PDF_DOC_Finish) &&
           bind(m, "BmpToJpg", e.BmpToJpg) && bind(m, "SaveAsOCRFormat", e.SaveAsOCRFormat);
}

// The library's calls return 1 for success. `allOk` is only ever cleared here, so one failure
// among several outputs decides the exit status even if later calls succeed. The call is an
// argument of report(), so it has finished before its line is printed.
int report(const std::string& call, int result, bool& allOk)
{
    std::printf("%s = %d\n", call.c_str(), result);
    if (result != 1) allOk = false;
    return result;
}

// Runs the command; false when an input cannot be read (exit 2). `allOk` turns false on any failed call.
bool runCommand(const Options& o, const Exports& x, WorkFolder& work, bool& allOk)
{
    const std::string& cmd = o.command;
    const auto& a = o.args;
    if (cmd == "bmp2jpg") {
        // The library works on a copy in slot 0, so its own deletion of the source touches only
        // that copy.
        const std::u16string bmp = work.slot(0, a[0]);
        const std::u16string jpg = work.slot(1, a[1]);
        std::error_code ec;
        fs::copy_file(a[0], *ps::fs::toHostPath(bmp), ec);
        if (ec) {
            std::fprintf(stderr, "imgwrite: cannot read %s\n", a[0].c_str());
            return false;
        }
        const int r = report("BmpToJpg(" + a[0] + ", " + std::to_string(o.quality) + ", " + a[1] + ")",
                             x.BmpToJpg(ps::to_utf8(bmp).c_str(), o.quality, ps::to_utf8(jpg).c_str()), allOk);
        // The host's BMP goes only after the JPG has reached its place; a failed conversion or
        // move leaves it where it was.
        if (r == 1 && WorkFolder::moveOut(jpg, a[1])) fs::remove(a[0], ec);
        return true;
    }
    if (cmd == "save" || cmd == "bmp" || cmd == "jpg" || cmd == "tiff") {
        imgwrite::PnmPage pnm;
        if (!readPage(a[0], pnm)) return false;
        // One mapping serves every output of the loop, so each saver sees whatever the one before
        // it left in the pixels.
        MappedPage page(pnm, o.dpi);
        if (!page.ok()) {
            std::fprintf(stderr, "imgwrite: cannot map the page\n");
            return false;
        }
        for (size_t i = 1; i < a.size(); ++i) {
            // Slot numbers follow the argument index and so begin at 1 here.
            const std::u16string out = work.slot(i, a[i]);
            int r;
            if (cmd == "save") {
                r = report("SaveFile(" + a[i] + ")", x.SaveFile(page.image(), out.c_str()), allOk);
            } else if (cmd == "bmp") {
                r = report("SaveAsBMP(" + a[i] + ")", x.SaveAsBMP(page.image(), out.c_str()), allOk);
            } else if (cmd == "jpg") {
                r = report("SaveAsJPG(" + a[i] + ", " + std::to_string(o.quality) + ")",
                           x.SaveAsJPG(page.image(), out.c_str(), o.quality), allOk);
            } else {
                // Pages above 1 join the document already at OUT.
                std::error_code ec;
                // The library sees only the slot, so the existing document has to be put there
                // before the page is added; moveOut() then replaces OUT with the result. For page
                // 0 or 1 the slot starts empty and an old OUT is simply replaced.
                if (o.page > 1 && fs::exists(a[i])) fs::copy_file(a[i], *ps::fs::toHostPath(out), ec);
                r = report("SaveAsTIFF(" + a[i] + ", " + std::to_string(o.page) + ")",
                           x.SaveAsTIFF(page.image(), out.c_str(), o.page), allOk);
            }
            if (r == 1 && !WorkFolder::moveOut(out, a[i])) {
                std::fprintf(stderr, "imgwrite: cannot write %s\n", a[i].c_str());
                allOk = false;
            }
        }
        return true;
    }
    // Documents: the first page's geometry goes to the finish call, as the scan application passes it.
    std::vector<imgwrite::PnmPage> pages(a.size() - 1);
    // Every page is read before the first library call, so an unreadable input ends the command
    // with no page added. Input a[1] becomes pages[0].
    for (size_t i = 1; i < a.size(); ++i)
        if (!readPage(a[i], pages[i - 1])) return false;
    ImgWriterPathList paths;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Each page's mapping lives for one turn of the loop, so only one is open at a time; what
        // the finish call gets is the list of paths.
        MappedPage page(pages[i], o.dpi);
        if (!page.ok()) return false;
        std::u16string temp;
        // A page that fails is left out of the list, but the numbering does not close up: if the
        // second of three fails, the pages numbered 1 and 3 are still finished into a document,
        // and the exit status is 1.
        if (report("PDF_AddPage(" + a[i + 1] + ", " + std::to_string(i + 1) + ")",
                   x.PDF_AddPage(page.image(), temp, static_cast<int>(i + 1)), allOk) == 1)
            paths.push_back(temp);
    }
    const std::u16string out = work.slot(0, a[0]);
    // Width, height and bit depth come from the first input even if its PDF_AddPage failed or
    // later pages differ.
    const auto& first = pages.front();
    int r;
    if (cmd == "pdf") r = report("PDF_Finish(" + a[0] + ")", x.PDF_Finish(paths, first.width, first.height, o.dpi, first.bits, out.c_str()), allOk);
    else if (cmd == "ofd") r = report("OFD_Finish(" + a[0] + ")", x.OFD_Finish(paths, first.width, first.height, o.dpi, first.bits, out.c_str()), allOk);
    else r = report("PDF_DOC_Finish(" + a[0] + ")", x.PDF_DOC_Finish(paths, first.width, first.height, o.dpi, first.bits, out.c_str()), allOk);
    if (r == 1 && !WorkFolder::moveOut(out, a[0])) {
        std::fprintf(stderr, "imgwrite: cannot write %s\n", a[0].c_str());
        allOk = false;
    }
    return true;
}

}  // namespace

// Order matters here: stage the library, load it, run the command, unload it, and only then delete
// the folder it was loaded from.
int main(int argc, char** argv)
{
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::u16string programFolder = u"C:\\Program Files\\imgwrite";
    std::string why;
    const auto library = imgwrite::stageImgWriter(o.lib, programFolder, o.prefix, why);
    if (!library) {
        std::fprintf(stderr, "imgwrite: %s\n", why.c_str());
        return 2;
    }
    // Stays 2 unless the command runs to its end, which covers a failed load, a missing export, a
    // work folder that cannot be made and an unreadable input.
    int status = 2;
    {
        HMODULE module = LoadLibraryW(library->c_str());
        Exports exports{};
        // Destroyed at the end of this block, after the library is unloaded, taking along any
        // outputs that were not moved out.
        WorkFolder work;
        if (!module) {
            std::fprintf(stderr, "imgwrite: cannot load %s (error %u)\n", ps::to_utf8(*library).c_str(), GetLastError());
        } else if (bindAll(module, exports) && work.create()) {
            bool allOk = true;
            if (runCommand(o, exports, work, allOk)) status = allOk ? 0 : 1;
        }
        if (module) FreeLibrary(module);
    }
    std::error_code ec;
    if (auto host = ps::fs::toHostPath(programFolder)) fs::remove_all(*host, ec);
    return status;
}
