// COfdWriter: an OFD document (a zip archive of XML files and the page JPEGs) from the page JPEGs, zipped
// through the zip library "zlibwapi.dll" loaded at run time. ImgWriter's OFD_Finish and ScanRelay's merge
// both use it; ScanRelay's build differs only in its options.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "base/types.h"

namespace imgwriter {

struct OfdWriterOptions {
    enum class ZipSearch {
        ModuleFolderThenX32,  // ImgWriter: the library's own folder, then its "x32" subfolder
        ProgramFolder,        // ScanRelay: only the running program's folder
    };
    ZipSearch zipSearch = ZipSearch::ModuleFolderThenX32;
    // ScanRelay: a document that was not written leaves its page JPEGs in place, so the pages survive.
    bool keepPagesOnFailure = false;
};

class COfdWriter {
public:
    // Loads and binds the zip library (LoadZlib); the destructor unloads it.
    explicit COfdWriter(OfdWriterOptions options = {});
    ~COfdWriter();
    COfdWriter(const COfdWriter&) = delete;
    COfdWriter& operator=(const COfdWriter&) = delete;

    bool IsZlibLoaded() const;

    // Writes the document of the JPEGs (in page order; page i is widths[i] x heights[i] pixels at dpi) to
    // `outPath` and deletes the JPEGs (with keepPagesOnFailure, only when it was written). True only when
    // the document was written. With no zip library nothing is written and the JPEGs stay, for the caller.
    bool SaveAsOfd(const std::list<std::u16string>& jpegPaths, const std::vector<int>& widths,
                   const std::vector<int>& heights, int dpi, const WCHAR* outPath);

    // The steps of a run, each true for success; folder arguments are Windows paths.
    bool LoadZlib();
    bool CreateOfdXml(const std::u16string& root);
    bool CreateDocFiles(const std::u16string& docFolder);
    bool CreateResFolder(const std::u16string& resFolder);
    bool CreatePages(const std::u16string& pagesFolder, const std::vector<int>& widths,
                     const std::vector<int>& heights);
    bool CreatePageContent(const std::u16string& pagesFolder, int page, float widthMm, float heightMm);
    bool ZipFileToOfd(const std::u16string& root);
    // Removes a folder and everything below it; links are removed, never followed.
    static bool DeleteFolder(const std::u16string& folder);

private:
    struct Zip;
    bool AddFileToZip(void* archive, const std::string& entry, const std::u16string& source);

    OfdWriterOptions options_;
    Zip* zip_ = nullptr;
    int unitCounter_ = 1;                  // next identifier inside the document
    std::vector<std::u16string> fullPaths_;  // page JPEGs in page order
    std::vector<std::u16string> fileNames_;  // their names after the last separator
    int dpi_ = 0;
};

}  // namespace imgwriter
