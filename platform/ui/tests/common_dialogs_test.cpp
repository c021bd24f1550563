// The headless common dialogs: what each records, how queued answers come back to the caller, and
// the checks a real dialog makes on a name before it lets it through.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/message_box.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"
#include "ui/common_dialogs.h"
#include "ui/message_queue.h"
#include "ui/shell_folder.h"

namespace dialogs = ps::ui::common_dialog;

namespace {

// Gives each test a scratch C: drive with one folder, C:\Scans, holding one empty file, page1.jpg.
// The queues and records behind the dialogs, message boxes and debug sink live outside the
// fixture, so they are emptied by hand before each test rather than by constructing new objects.
class CommonDialogs : public ::testing::Test {
protected:
    // root_ is a member, so it is already constructed when this runs and the folder and file land
    // inside the test root. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        dialogs::clearAnswers();
        dialogs::clearRecords();
        ps::message_box::clearAnswers();
        ps::debug::clear();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Scans", nullptr));
        HANDLE file = CreateFileW(u"C:\\Scans\\page1.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The handle was opened with share mode 0, which shuts out other opens, so it has to be
        // closed before a test touches page1.jpg.
        CloseHandle(file);
    }
    // An answer that a test queued but did not use would otherwise wait for the next dialog shown
    // in this process.
    void TearDown() override { dialogs::clearAnswers(); }

    // The open-file call of a watermark picture browser: first filter, a 256-character path buffer
    // that starts as the initial folder, room for 519 characters as the platform's call passes.
    OPENFILENAMEW open(DWORD flags, DWORD room = 519)
    {
        // The structure points into the fixture's own path_ and title_, so calls within one test
        // share these buffers: what one dialog writes into path_ is the next one's starting file
        // name.
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        // Name and pattern alternate, each ended by a null. The written \0 at the end plus the
        // literal's own terminator make the double null that closes the list.
        ofn.lpstrFilter = u"Pictures (*.jpg)\0*.jpg\0All files\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = path_;
        // Counted in characters, not bytes. The default of 519 stays one below the size of path_;
        // a test passes less to claim a smaller buffer than there is.
        ofn.nMaxFile = room;
        ofn.lpstrFileTitle = title_;
        ofn.nMaxFileTitle = 64;
        ofn.lpstrInitialDir = u"C:\\Scans";
        ofn.Flags = flags;
        return ofn;
    }

    ps::fs::ScopedTestRoot root_;
    WCHAR path_[520] = u"C:\\Scans";
    WCHAR title_[64] = {};
};

}  // namespace

TEST_F(CommonDialogs, OpenFileRecordsTheDialogAndReturnsTheQueuedPath)
{
    dialogs::queuePath(u"C:\\Scans\\page1.jpg");
    OPENFILENAMEW ofn = open(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOLONGNAMES);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(path_), u"C:\\Scans\\page1.jpg");
    // Both offsets count from the start of the path: "C:\Scans\" fills indexes 0 to 8, so the name
    // starts at 9, and "page1." fills 9 to 14, so the extension starts at 15, after the dot.
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFileExtension, 15);
    EXPECT_EQ(std::u16string(title_), u"page1.jpg");

    auto records = dialogs::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, dialogs::Kind::OpenFile);
    // The four flags passed above add up: 0x2 + 0x4 + 0x800 + 0x40000 = 0x40806.
    EXPECT_EQ(records[0].flags, 0x40806u);
    ASSERT_EQ(records[0].filters.size(), 2u);
    EXPECT_EQ(records[0].filters[0].first, u"Pictures (*.jpg)");
    EXPECT_EQ(records[0].filters[1].second, u"*.*");
    EXPECT_EQ(records[0].initialFolder, u"C:\\Scans");
    // The record keeps what path_ held before the call, although the same buffer holds the chosen
    // path by now.
    EXPECT_EQ(records[0].initialFile, u"C:\\Scans");
    EXPECT_NE(ps::debug::contents().find("GetOpenFileNameW owner=0x0 flags=0x40806 title=\"\" filter=\"Pictures (*.jpg)|*.jpg|All files|*.*\""),
              std::string::npos)
        << ps::debug::contents();
}

TEST_F(CommonDialogs, AnswersTheDialogWouldRefuseCancelIt)
{
    // One row per refusal. An extended error of 0 means the caller sees an ordinary cancel; only
    // the short buffer reports a code of its own.
    struct Case {
        const char* name;
        std::u16string answer;  // empty: cancel queued; "-": nothing queued
        DWORD flags;
        DWORD room;
        DWORD extendedError;
    };
    const Case cases[] = {
        {"cancelled", u"", 0, 519, 0},
        {"nothing queued", u"-", 0, 519, 0},
        {"file must exist", u"C:\\Scans\\missing.jpg", OFN_FILEMUSTEXIST, 519, 0},
        {"folder must exist", u"C:\\Nowhere\\a.jpg", OFN_PATHMUSTEXIST, 519, 0},
        {"buffer too small", u"C:\\Scans\\page1.jpg", 0, 8, FNERR_BUFFERTOOSMALL},
    };
    for (const Case& c : cases) {
        // An empty answer queues an explicit cancel, while "-" leaves the queue empty; both must
        // look the same to the caller.
        if (c.answer == u"") dialogs::queueCancel();
        else if (c.answer != u"-") dialogs::queuePath(c.answer);
        OPENFILENAMEW ofn = open(c.flags, c.room);
        EXPECT_FALSE(GetOpenFileNameW(&ofn)) << c.name;
        EXPECT_EQ(CommDlgExtendedError(), c.extendedError) << c.name;
        // Keeps a row's leftover answer from being taken by the dialog of the next row.
        dialogs::clearAnswers();
    }
    // The platform tells a too-small buffer how much it needs in its first character.
    EXPECT_EQ(path_[0], static_cast<WCHAR>(19));

    OPENFILENAMEW wrongSize = open(0);
    // No answer is queued here, which alone would give FALSE with error 0, so it is the error code
    // that shows the size was checked.
    wrongSize.lStructSize = 100;
    EXPECT_FALSE(GetOpenFileNameW(&wrongSize));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogs, SavingOverAFileAsksFirst)
{
    // page1.jpg exists from SetUp, so both rounds raise the question. No makes the save dialog
    // return FALSE and Yes lets the path through, which leaves two message box records.
    for (int reply : {IDNO, IDYES}) {
        dialogs::queuePath(u"C:\\Scans\\page1.jpg");
        ps::message_box::queueAnswer(reply);
        OPENFILENAMEW ofn = open(OFN_OVERWRITEPROMPT);
        EXPECT_EQ(GetSaveFileNameW(&ofn), reply == IDYES ? TRUE : FALSE);
    }
    auto boxes = ps::message_box::records();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"C:\\Scans\\page1.jpg already exists.\nDo you want to replace it?");
}

namespace {

// Filled by browseCallback through the pointer passed as the callback's data. Messages are kept in
// order of arrival, while changedTo holds just the latest path.
struct BrowseLog {
    std::vector<UINT> messages;
    std::u16string changedTo;
};

// Acts as a program that preselects a folder: it waits for BFFM_INITIALIZED, when the dialog
// window can take messages, and then sends the selection to it. TRUE in wParam says that lParam is
// a path string and not an item id list.
int browseCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    auto* log = reinterpret_cast<BrowseLog*>(data);
    log->messages.push_back(message);
    if (message == BFFM_INITIALIZED) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(u"C:\\Scans"));
    if (message == BFFM_SELCHANGED) {
        WCHAR path[MAX_PATH];
        // With BFFM_SELCHANGED, lParam is the id list of the new selection, which has to be turned
        // into a path to be logged.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) log->changedTo = path;
    }
    return 0;
}

}  // namespace

TEST_F(CommonDialogs, FolderBrowserStartsAtTheCallbacksSelectionAndReturnsTheAnswer)
{
    BrowseLog log;
    WCHAR name[MAX_PATH] = {};
    // The address of log travels as an integer to the callback, so log must outlive each browse
    // call made with info, including the two at the end of the test.
    BROWSEINFOW info{nullptr, nullptr, name, u"Save scans to", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, browseCallback,
                     reinterpret_cast<LPARAM>(&log), 0};
    // The queued answer has to name an existing folder, or the browser would return null.
    CreateDirectoryW(u"C:\\Scans\\Out", nullptr);
    dialogs::queuePath(u"C:\\Scans\\Out");
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&info);
    ASSERT_NE(pidl, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
    EXPECT_EQ(std::u16string(path), u"C:\\Scans\\Out");
    EXPECT_EQ(std::u16string(name), u"Out");
    // The id list belongs to the caller, who frees it once the path has been read from it.
    CoTaskMemFree(pidl);
    // The first selection change comes from the callback choosing C:\Scans, the second from the
    // queued answer C:\Scans\Out.
    EXPECT_EQ(log.messages, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_SELCHANGED}));
    EXPECT_EQ(log.changedTo, u"C:\\Scans\\Out");
    auto records = dialogs::records();
    ASSERT_EQ(records.size(), 1u);
    // BROWSEINFOW carries no starting folder here, so this value can only have come from the
    // callback's BFFM_SETSELECTIONW.
    EXPECT_EQ(records[0].initialFolder, u"C:\\Scans");
    EXPECT_EQ(records[0].title, u"Save scans to");

    // A folder that does not exist cannot be picked; nothing queued is a cancel.
    dialogs::queuePath(u"C:\\Nowhere");
    // The first call uses up the queued C:\Nowhere and the second finds the queue empty; both
    // return null.
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
}

TEST_F(CommonDialogs, HtmlHelpIsRecordedInTheSink)
{
    // The owner is a made-up handle that serves to be recognised in the log. The sink prints
    // numbers in hexadecimal, so topic 1021 appears as 0x3FD.
    EXPECT_EQ(HtmlHelpW(reinterpret_cast<HWND>(0x1234), u"C:\\Drivers\\3\\help.chm", HH_HELP_CONTEXT, 1021), nullptr);
    EXPECT_NE(ps::debug::contents().find("HtmlHelpW owner=0x1234 file=\"C:\\Drivers\\3\\help.chm\" command=0xF data=0x3FD\n"),
              std::string::npos)
        << ps::debug::contents();
}

TEST_F(CommonDialogs, SpecialFolderLocationsReadBackAsTheirPaths)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    PIDLIST_ABSOLUTE pidl = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, &pidl), S_OK);
    WCHAR path[MAX_PATH] = {}, expected[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
    EXPECT_EQ(std::u16string(path), std::u16string(expected));
    // The shell allocated the id list, so it goes back through the shell's allocator, and the
    // allocator is released after that.
    malloc->Free(pidl);
    malloc->Release();
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7F, &pidl), E_INVALIDARG);
    // pidl still held the freed pointer before the failing call, so null here proves that the call
    // resets its output on failure.
    EXPECT_EQ(pidl, nullptr);
}

TEST_F(CommonDialogs, DesktopParsesExistingPathsAndSelectionIsRecorded)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Picked", nullptr));
    HANDLE file = CreateFileW(u"C:\\Picked\\scan 1.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    // Arrays rather than literals, because ParseDisplayName takes a pointer to writable text.
    WCHAR folderName[] = u"C:\\Picked", fileName[] = u"C:\\Picked\\scan 1.jpg", missing[] = u"C:\\Picked\\gone.jpg";
    // none starts as a non-null dummy so that the later null check shows the failed parse wrote to
    // it.
    PIDLIST_RELATIVE folder = nullptr, item = nullptr, none = reinterpret_cast<PIDLIST_RELATIVE>(1);
    ULONG eaten = 0;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, folderName, &eaten, &folder, nullptr), S_OK);
    // The whole of "C:\Picked" was consumed, which is 9 characters.
    EXPECT_EQ(eaten, 9u);
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, fileName, nullptr, &item, nullptr), S_OK);
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, missing, nullptr, &none, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(none, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(item, path));
    EXPECT_EQ(std::u16string(path), u"C:\\Picked\\scan 1.jpg");
    // Drops earlier log output so that the next check can compare the entire contents and not just
    // search them.
    ps::debug::clear();
    PCUITEMID_CHILD items[] = {item};
    EXPECT_EQ(SHOpenFolderAndSelectItems(folder, 1, items, 0), S_OK);
    EXPECT_EQ(ps::debug::contents(), "SHOpenFolderAndSelectItems \"C:\\Picked\": \"C:\\Picked\\scan 1.jpg\"\n");
    EXPECT_EQ(SHOpenFolderAndSelectItems(nullptr, 0, nullptr, 0), E_INVALIDARG);
    // Both parsed id lists belong to the test. The final Release returns 0, which shows that no
    // reference to the desktop object was left behind by the calls above.
    ILFree(folder);
    ILFree(item);
    EXPECT_EQ(desktop->Release(), 0u);
}
