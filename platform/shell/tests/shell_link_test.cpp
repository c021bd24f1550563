// Shell links: the interfaces, COM's per-thread rule, and the file read back by Debian's lnkinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "fs/paths.h"
#include "fs/test_root.h"
#include "shell/shell_link.h"

namespace {

// Builds a shell link through its COM interfaces, saves it under a test root and checks the file
// with the external lnkinfo tool, whose output run collects as text.
std::string run(const std::string& command)
{
    // pclose is the deleter, so the pipe is closed on return and the exit status is dropped. If
    // popen fails, the pointer is null and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[512];
    for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

}  // namespace

TEST(ShellLink, SavedLinkReadsBackWithLnkinfo)
{
    ps::fs::ScopedTestRoot root;
    std::filesystem::create_directories(root.host() / "c" / "Program Files" / "VEXO");
    // Seven bytes without a newline, the size expected from lnkinfo at the end. The temporary
    // stream closes here, so the file is complete before Save looks it up.
    std::ofstream(root.host() / "c" / "Program Files" / "VEXO" / "扫描.exe") << "program";

    // The null pointer is reported first, although the thread isn't initialised yet either.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, nullptr), E_POINTER);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Raises the count to 2, which is why CoUninitialize is called twice below.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // An interface id stands in for the class id, as an example of an unknown class.
    EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object), S_OK);
    auto* link = static_cast<IShellLinkW*>(object);
    EXPECT_EQ(link->SetPath(u"C:\\Program Files\\VEXO\\扫描.exe"), S_OK);
    EXPECT_EQ(link->SetArguments(u"\"VEXO KRM7300DW\""), S_OK);
    EXPECT_EQ(link->SetDescription(u"VEXO 扫描"), S_OK);
    EXPECT_EQ(link->SetWorkingDirectory(u"C:\\Program Files\\VEXO"), S_OK);
    EXPECT_EQ(link->SetShowCmd(5), S_OK);
    IPersistFile* persist = nullptr;
    // Both interfaces share one reference count, so this adds a second reference and both Release
    // calls are needed.
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    EXPECT_EQ(persist->Save(u"C:\\Users\\Public\\Desktop\\Scan.lnk", TRUE), S_OK);
    EXPECT_EQ(persist->Save(u"C:\\missing\\folder\\Scan.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    persist->Release();
    link->Release();
    CoUninitialize();
    CoUninitialize();

    std::string info = run("lnkinfo '" + (root.host() / "c" / "Users" / "Public" / "Desktop" / "Scan.lnk").string() + "' 2>&1");
    // "rror" matches "Error" and "error", and 2>&1 brings in what the tool writes to stderr.
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    EXPECT_NE(info.find("Local path\t\t\t: C:\\Program Files\\VEXO\\扫描.exe"), std::string::npos) << info;
    EXPECT_NE(info.find("Description\t\t\t: VEXO 扫描"), std::string::npos) << info;
    EXPECT_NE(info.find("Command line arguments\t\t: \"VEXO KRM7300DW\""), std::string::npos) << info;
    EXPECT_NE(info.find("Working directory\t\t: C:\\Program Files\\VEXO"), std::string::npos) << info;
    EXPECT_NE(info.find("File size\t\t\t: 7 bytes"), std::string::npos) << info;
}
