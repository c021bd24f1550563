// COfdWriter: the OFD file tree in a private folder of the temporary folder, zipped and copied out.
#include "imgwriter/ofd_writer.h"

#include <minizip/zip.h>

#include <filesystem>
#include <optional>
#include <random>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "module/library.h"
#include "log.h"
#include "module_self.h"
#include "ofd_templates.h"
#include "pdf_body.h"
#include "temp_file.h"
#include "win_file.h"

namespace imgwriter {

namespace {

constexpr size_t kZipBlock = 0xA00000;  // source files are read into the archive 10 MiB at a time

std::string utf8(const std::u16string& s)
{
    return ps::to_utf8(s);
}

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    // The search resumes behind the inserted value, so a value that itself contains the
    // placeholder is not replaced again.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// A file name may hold characters that XML reserves.
std::string xmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes UTF-8 text (no byte-order mark, no terminator) to a file created anew.
bool writeTextFile(const std::u16string& path, const std::string& text)
{
    FileHandle file = createForWriting(path.c_str());
    return file && writeAll(file.get(), text);
}

bool makeFolder(const std::u16string& path)
{
    // An existing folder counts as success. CreateDirectoryW makes only the last level of a path,
    // so parents have to be created first.
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string millimetres(float mm)
{
    // Five decimals, as in "25.40000" for 300 pixels at 300 dpi.
    return format("%0.5f", static_cast<double>(mm));
}

// An export of the zip library as the function type the minizip header gives it.
template <class F>
void bindProc(HMODULE module, const char* name, F& out)
{
    // A missing export leaves out null; LoadZlib checks for that after binding all the functions.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

size_t lastSeparator(const std::u16string& path)
{
    // Both separators count because paths here mix them: the tree's root is joined with a
    // backslash, the names below it with slashes.
    return path.find_last_of(u"\\/");
}

}  // namespace

// decltype takes only the function types from the minizip header; the calls themselves go through
// the pointers bound from the loaded library.
struct COfdWriter::Zip {
    HMODULE module = nullptr;
    decltype(&zipOpen) open = nullptr;
    decltype(&zipClose) close = nullptr;
    decltype(&zipOpenNewFileInZip) openEntry = nullptr;
    decltype(&zipWriteInFileInZip) write = nullptr;
    decltype(&zipCloseFileInZip) closeEntry = nullptr;
};

COfdWriter::COfdWriter(OfdWriterOptions options) : options_(options)
{
    // The result is not lost: LoadZlib sets zip_ only on success, and SaveAsOfd refuses to work
    // without it.
    LoadZlib();
}

COfdWriter::~COfdWriter()
{
    // The module handle lives inside zip_, so the library is released before the struct is
    // deleted.
    if (zip_ && zip_->module) FreeLibrary(zip_->module);
    delete zip_;
}

bool COfdWriter::IsZlibLoaded() const
{
    return zip_ != nullptr;
}

bool COfdWriter::LoadZlib()
{
    const bool program = options_.zipSearch == OfdWriterOptions::ZipSearch::ProgramFolder;
    WCHAR self[MAX_PATH + 1] = {};
    // A null module stands for the running program, so the module search also ends in the
    // program's folder when no module was recorded. A result of 0 means failure and leaves the
    // folder empty.
    const DWORD n = GetModuleFileNameW(program ? nullptr : moduleOfThisCode(), self, MAX_PATH);
    std::u16string folder(self, n);
    if (!program) log("1:the zlib dll path is %s", utf8(folder).c_str());
    const size_t cut = folder.find_last_of(u'\\');
    // Keeps the trailing backslash so a file name can be appended directly: "C:\app\a.dll" becomes
    // "C:\app\".
    folder.resize(cut == std::u16string::npos ? 0 : cut + 1);
    if (!program) log("the zlib dll path is %s", utf8(folder).c_str());

    auto tryLoad = [&](const std::u16string& path) -> HMODULE {
        if (!program) log("the zlib dll path is %s", utf8(path).c_str());
        return LoadLibraryW(path.c_str());
    };
    HMODULE module = n ? tryLoad(folder + u"zlibwapi.dll") : nullptr;
    // Only the module search has this second place to look; the program search gives up after its
    // own folder.
    if (!module && !program && n) module = tryLoad(folder + u"x32\\zlibwapi.dll");
    if (!module) {
        log(program ? "1:load zlibwapi.dll fail!" : "load zlibwapi.dll fail! 3");
        return false;
    }
    auto zip = new Zip;
    zip->module = module;
    bindProc(module, "zipOpen", zip->open);
    bindProc(module, "zipClose", zip->close);
    bindProc(module, "zipOpenNewFileInZip", zip->openEntry);
    bindProc(module, "zipWriteInFileInZip", zip->write);
    bindProc(module, "zipCloseFileInZip", zip->closeEntry);
    // The archive code calls all five functions without testing them, so a library lacking one of
    // them is unloaded and counts as not found.
    if (!zip->open || !zip->close || !zip->openEntry || !zip->write || !zip->closeEntry) {
        log(program ? "2:load zlibwapi.dll fail! " : "load zlibwapi.dll fail! 4");
        FreeLibrary(module);
        delete zip;
        return false;
    }
    zip_ = zip;
    return true;
}

bool COfdWriter::CreateOfdXml(const std::u16string& root)
{
    if (!makeFolder(root)) return false;
    return writeTextFile(root + u"/OFD.xml", std::string(ofd_template::kOfdXml));
}

bool COfdWriter::CreateDocFiles(const std::u16string& docFolder)
{
    if (!makeFolder(docFolder)) return false;
    const int pages = static_cast<int>(fullPaths_.size());
    // Identifiers run through the whole document: with 3 pages the images get 1 to 3, the page
    // entries 4 to 6, and CreatePages continues with 7 to 12 for layers and objects. This method
    // must therefore run before CreatePages.
    unitCounter_ = 1;
    std::string media, pageIds;
    for (int i = 0; i < pages; ++i)
        media += format("<ofd:MultiMedia ID=\"%d\" Type=\"Image\" Format=\"JPG\"><ofd:MediaFile>%s</ofd:MediaFile>"
                        "</ofd:MultiMedia>",
                        unitCounter_++, xmlEscape(utf8(fileNames_[i])).c_str());
    for (int i = 0; i < pages; ++i)
        pageIds += format("<ofd:Page ID=\"%d\" BaseLoc=\"Pages/Page_%d/Content.xml\"/>", unitCounter_++, i);

    std::string res(ofd_template::kDocumentResXml);
    replaceAll(res, "<XXXXMultiMediaXXXX>", media);
    if (!writeTextFile(docFolder + u"/DocumentRes.xml", res)) {
        log("%s/DocumentRes.xml open false", utf8(docFolder).c_str());
        return false;
    }
    std::string doc(ofd_template::kDocumentXml);
    // Each page uses four identifiers: image, page entry, layer and object. Three pages thus end
    // at 12; a further identifier per page would have to raise this factor.
    replaceAll(doc, "<XXXXMaxUnitIDXXXX>", format("<ofd:MaxUnitID>%d</ofd:MaxUnitID>", 4 * pages));
    replaceAll(doc, "<XXXXPageIDXXXX>", pageIds);
    // The document's default page area is A4 in millimetres; each page carries its own box.
    replaceAll(doc, "WidthXXXX", "210");
    replaceAll(doc, "HeightXXXX", "297");
    if (!writeTextFile(docFolder + u"/Document.xml", doc)) {
        log("%s/Document.xml open false", utf8(docFolder).c_str());
        return false;
    }
    return true;
}

bool COfdWriter::CreateResFolder(const std::u16string& resFolder)
{
    if (!makeFolder(resFolder)) return false;
    for (size_t i = 0; i < fullPaths_.size(); ++i) {
        // fileNames_[i] is the last path part of fullPaths_[i], and DocumentRes.xml names the same
        // file relative to its base folder Res, so the copy must keep that name.
        const std::u16string target = resFolder + u"/" + fileNames_[i];
        log("CreateResFolder");
        log("%s", utf8(fullPaths_[i]).c_str());
        log("%s", utf8(target).c_str());
        if (!CopyFileW(fullPaths_[i].c_str(), target.c_str(), FALSE)) return false;
    }
    return true;
}

bool COfdWriter::CreatePages(const std::u16string& pagesFolder, const std::vector<int>& widths,
                             const std::vector<int>& heights)
{
    if (!makeFolder(pagesFolder)) return false;
    const size_t pages = fullPaths_.size();
    // Every page needs its size; extra sizes belong to no page here.
    if (widths.size() < pages || heights.size() < pages || dpi_ <= 0) return false;
    for (size_t i = 0; i < pages; ++i) {
        // The division is done in floating point to keep fractions of an inch: 1700 pixels at 200
        // dpi are 8.5 inches, about 215.9 mm.
        const float w = static_cast<float>(widths[i]) / static_cast<float>(dpi_) * 25.4f;
        const float h = static_cast<float>(heights[i]) / static_cast<float>(dpi_) * 25.4f;
        if (!CreatePageContent(pagesFolder, static_cast<int>(i), w, h)) return false;
    }
    return true;
}

bool COfdWriter::CreatePageContent(const std::u16string& pagesFolder, int page, float widthMm, float heightMm)
{
    const std::u16string folder = pagesFolder + ps::to_utf16(format("/Page_%d", page));
    if (!makeFolder(folder)) return false;
    std::string text(ofd_template::kContentXml);
    // The width occurs in the page box, the image matrix and the boundary. One call fills them
    // all, which keeps the image exactly as large as its page.
    replaceAll(text, "WidthXXXX", millimetres(widthMm));
    replaceAll(text, "HeightXXXX", millimetres(heightMm));
    replaceAll(text, "LayerIDXXXX", format("%d", unitCounter_++));
    replaceAll(text, "ObjIDXXXX", format("%d", unitCounter_++));
    // Pages count from 0 but image identifiers from 1, in the same order, so page 0 shows resource
    // 1. This relies on CreateDocFiles numbering the images first.
    replaceAll(text, "ResourceIDXXXX", format("ResourceID=\"%d\"", page + 1));
    return writeTextFile(folder + u"/Content.xml", text);
}

bool COfdWriter::AddFileToZip(void* archive, const std::string& entry, const std::u16string& source)
{
    log("AddFileToZip");
    log("%s", entry.c_str());
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);  // entry dates and attributes zero
    if (zip_->openEntry(archive, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                        Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        log("nErr != ZIP_OK");
        return false;
    }
    bool ok = true;
    // A folder entry comes with an empty source and gets a header but no data.
    if (!source.empty()) {
        FileHandle in = openForReading(source.c_str());
        if (!in) {
            log("NULL == srcfp");
            // The entry is already open in the archive, so it is closed even though it has no
            // content; ZipFileToOfd still closes the archive afterwards.
            zip_->closeEntry(archive);
            return false;
        }
        std::vector<uint8_t> block(kZipBlock);
        for (;;) {
            const int64_t got = readSome(in.get(), block);
            if (got < 0) ok = false;
            // Zero is the end of the file and a negative count a read error. Both leave the loop
            // towards closeEntry, but only the error clears ok.
            if (got <= 0) break;
            if (zip_->write(archive, block.data(), static_cast<unsigned>(got)) != ZIP_OK) {
                ok = false;
                break;
            }
        }
        log("%s", utf8(source).c_str());
    }
    // Closing the entry writes out what the compressor still holds, so a failure here spoils the
    // entry as much as a failed write.
    if (zip_->closeEntry(archive) != ZIP_OK) ok = false;
    return ok;
}

bool COfdWriter::ZipFileToOfd(const std::u16string& root)
{
    log("ZipFileToOfd");
    // The suffix is added to the whole root name, so the archive gets a different name from the
    // tree folder beside it: the folder "a.ofd" is zipped into "a.ofd.ofd".
    const std::u16string archivePath = root + u".ofd";
    // The zip library opens host files; the archive lies in the temporary folder of the root.
    const auto host = ps::fs::toHostPath(archivePath);
    zipFile archive = host ? zip_->open(host->c_str(), APPEND_STATUS_CREATE) : nullptr;
    if (!archive) {
        log("zFile == NULL");
        log("%s", utf8(archivePath).c_str());
        return false;
    }
    // The entries are listed by hand, not read from the disk, so they must match what the Create
    // methods wrote. A file added there is missing from the archive until it is named here as
    // well.
    std::vector<std::string> files = {"Doc_0/", "Doc_0/Document.xml", "Doc_0/DocumentRes.xml", "Doc_0/Pages/"};
    for (size_t i = 0; i < fullPaths_.size(); ++i) {
        files.push_back(format("Doc_0/Pages/Page_%zu/", i));
        files.push_back(format("Doc_0/Pages/Page_%zu/Content.xml", i));
    }
    files.push_back("Doc_0/Res/");
    for (const std::u16string& name : fileNames_) files.push_back("Doc_0/Res/" + utf8(name));
    files.push_back("OFD.xml");

    bool ok = true;
    for (const std::string& entry : files) {
        const bool folderEntry = entry.back() == '/';
        if (!AddFileToZip(archive, entry, folderEntry ? std::u16string() : root + u"/" + ps::to_utf16(entry))) {
            ok = false;
            break;
        }
    }
    // The archive is closed even after a failed entry, to release its file. Closing also writes
    // the central directory, without which a zip cannot be read, so its result counts.
    if (zip_->close(archive, nullptr) != ZIP_OK) ok = false;
    return ok;
}

bool COfdWriter::DeleteFolder(const std::u16string& folder)
{
    // The file search lists a link as what it leads to, so the walk goes over the host tree, where a link is
    // removed as the link it is and never followed.
    const auto host = ps::fs::toHostPath(folder);
    if (!host) return false;
    std::error_code error;
    // The overload with an error code does not throw, and a folder that does not exist is no
    // error. SaveAsOfd can therefore clean up after a step that failed early.
    std::filesystem::remove_all(*host, error);
    return !error;
}

namespace {

// A new folder of the temporary folder that no other run shares, created exclusively.
std::optional<std::u16string> makePrivateFolder(const std::u16string& temp)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is appended directly, so temp must end in a separator for the folder to lie
        // inside it. The random number gives eight hexadecimal digits.
        const std::u16string path = temp + ps::to_utf16(format("ofd%08X", random()));
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        // Only a name already taken is worth another try; any other error would meet the next name
        // too.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool COfdWriter::SaveAsOfd(const std::list<std::u16string>& jpegPaths, const std::vector<int>& widths,
                           const std::vector<int>& heights, int dpi, const WCHAR* outPath)
{
    // This early return comes before the cleanup at the end, so the page files stay in place
    // whatever keepPagesOnFailure says.
    if (!zip_ || jpegPaths.empty()) return false;
    fullPaths_.assign(jpegPaths.begin(), jpegPaths.end());
    fileNames_.clear();
    for (const std::u16string& path : fullPaths_) {
        const size_t cut = lastSeparator(path);
        fileNames_.push_back(cut == std::u16string::npos ? path : path.substr(cut + 1));
    }
    dpi_ = dpi;
    const std::u16string out = outPath ? std::u16string(ps::wview(outPath)) : std::u16string();
    log("SaveAsOfd");
    log("%s", utf8(out).c_str());
    const size_t cut = lastSeparator(out);
    const std::u16string name = cut == std::u16string::npos ? out : out.substr(cut + 1);

    bool written = false;
    // An empty name would make the tree folder the temporary folder itself.
    const auto temp = name.empty() ? std::nullopt : tempFolder();
    const auto holder = temp ? makePrivateFolder(*temp) : std::nullopt;
    if (holder) {
        // The tree takes the output's file name inside the private folder, so two runs writing the
        // same name do not meet.
        const std::u16string root = *holder + u"\\" + name;
        const std::u16string doc = root + u"/Doc_0";
        // The order matters: each step creates the folder the next ones need, CreateDocFiles
        // starts the numbering that CreatePages continues, and zipping needs the finished tree.
        // The first failure skips the rest.
        const bool zipped = CreateOfdXml(root) && CreateDocFiles(doc) && CreateResFolder(doc + u"/Res") &&
                            CreatePages(doc + u"/Pages", widths, heights) && ZipFileToOfd(root);
        DeleteFolder(root);
        const std::u16string archive = root + u".ofd";
        // Only a closed archive is a document; the output path never receives a broken one.
        written = zipped && CopyFileW(archive.c_str(), out.c_str(), FALSE);
        // This also removes the archive, so it has to wait until the copy to the output path is
        // done.
        DeleteFolder(*holder);
    }
    // The page JPEGs are consumed: they are deleted after success, and after a failure too unless
    // keepPagesOnFailure is set. A caller that wants to retry needs that option.
    if (written || !options_.keepPagesOnFailure)
        for (const std::u16string& path : fullPaths_) deleteFile(path);
    return written;
}

}  // namespace imgwriter
