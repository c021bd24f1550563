// The OCR program that twainjob stages as "GlyphorRun.exe" beside ScanBench. It takes ScanBench's command
// line ("<library>  <TIFF>  <type>", every blank inside the two paths written as "*"), appends
// "ocr <its command line>" to the twainjob log, holds for the job's clock time, reads the TIFF and writes
// the document beside it, named as ScanBench expects (the TIFF's extension replaced by "docx", "xls",
// "xlsx", "pptx", "txt", or "PDF" for type 12). The document lists the pages, one line each:
// "page <n> <width>x<height> <md5 of its decoded rows without padding>". A docx, xlsx or pptx document is
// a zip container holding the listing as "pages.txt", the PDF shows it on its one page, xls and txt are the
// listing itself, so that outside tools can check what a user would get.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <tiffio.h>

#include "base/text.h"
#include "clock/time.h"
#include "fs/paths.h"
#include "platform_default/md5.h"
#include "process/command_line.h"
#include "save_rules.h"

namespace {

int fail(const std::string& why)
{
    std::fprintf(stderr, "GlyphorRun: %s\n", why.c_str());
    return 1;
}

std::u16string unstarred(std::u16string path)
{
    for (char16_t& c : path)
        if (c == u'*') c = u' ';
    return path;
}

// The listing of every page of the TIFF; empty with `why` set when it cannot be read.
std::string listPages(const std::string& tiffPath, std::string& why)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(tiffPath.c_str(), "r");
    if (!tiff) {
        why = "cannot read the TIFF " + tiffPath;
        return {};
    }
    std::ostringstream listing;
    int number = 0;
    do {
        uint32_t width = 0, height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        const tmsize_t rowBytes = TIFFScanlineSize(tiff);
        if (rowBytes <= 0) {
            why = "page " + std::to_string(number + 1) + " has no rows to read";
            break;
        }
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        asp::Md5 md5;
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
                why = "page " + std::to_string(number + 1) + " row " + std::to_string(y) + " cannot be decoded";
                break;
            }
            md5.update(row.data(), row.size());
        }
        if (!why.empty()) break;
        listing << "page " << ++number << " " << width << "x" << height << " ";
        for (uint8_t byte : md5.finish()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            listing << hex;
        }
        listing << "\n";
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return why.empty() ? listing.str() : std::string();
}

bool writeZip(const std::string& path, const std::string& listing)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    bool ok = zipOpenNewFileInZip64(zip, "pages.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
              zipWriteInFileInZip(zip, listing.data(), static_cast<unsigned>(listing.size())) == ZIP_OK &&
              zipCloseFileInZip(zip) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// One A4 page showing the listing in Courier; the lines hold no character a PDF string would escape.
bool writePdf(const std::string& path, const std::string& listing)
{
    std::string content = "BT /F1 10 Tf 40 800 Td 12 TL\n";
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) content += "(" + line + ") Tj T*\n";
    content += "ET\n";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out << pdf);
}

}  // namespace

int main()
{
    const std::u16string commandLine = GetCommandLineW();
    if (const char* log = std::getenv("PRINTSUITE_TWAINSIM_LOG"))
        std::ofstream(log, std::ios::app) << "ocr " << ps::to_utf8(commandLine) << "\n";
    if (const char* hold = std::getenv("PRINTSUITE_GLYPHOR_HOLD_MS")) Sleep(static_cast<DWORD>(std::strtoul(hold, nullptr, 10)));

    const auto args = ps::process::splitCommandLine(commandLine);
    if (args.size() != 4) return fail("wants <library> <TIFF> <type>");
    const int type = std::atoi(ps::to_utf8(args[3]).c_str());
    if (!scanbench::isOfficeType(type)) return fail("type " + ps::to_utf8(args[3]) + " is no office type");
    const std::u16string tiff = unstarred(args[2]);
    const std::u16string document = scanbench::withExtension(tiff, scanbench::ocrDocumentExtension(type));
    const auto tiffHost = ps::fs::toHostPath(tiff);
    const auto documentHost = ps::fs::toHostPath(document);
    if (!tiffHost || !documentHost) return fail("no such place: " + ps::to_utf8(tiff));

    std::string why;
    const std::string listing = listPages(tiffHost->string(), why);
    if (listing.empty()) return fail(why.empty() ? "the TIFF has no pages" : why);
    bool written = false;
    switch (type) {
    case scanbench::kSaveDocx:
    case scanbench::kSaveXlsx:
    case scanbench::kSavePptx: written = writeZip(documentHost->string(), listing); break;
    case scanbench::kSaveOtherOffice: written = writePdf(documentHost->string(), listing); break;
    default: written = static_cast<bool>(std::ofstream(*documentHost, std::ios::binary) << listing);
    }
    return written ? 0 : fail("cannot write " + documentHost->string());
}
