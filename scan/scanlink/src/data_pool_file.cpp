// CDataPoolFile: page files named by the UTC second and a running number, written by one thread and
// read (possibly while still being written) by another.
#include "data_pool_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/text.h"
#include "clock/time.h"
#include "debug_print.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "scanlink/scanlink.h"
#include "switches.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "base/handle.h"

namespace {

// The pool keeps each page in a temporary file of its own, so the writer can run whole pages ahead
// of the reader. A shared name list and two indexes into it, one per thread, say which page each
// side is on; two byte counters say how far each has come within its page. The writer starts a
// page, puts bytes and finishes with EndData. The reader polls WaitForDateLen, then calls Get,
// which opens the file at its index and deletes it once the page is taken. SetDataSize must come
// first, because both sides find a page's end by that size.
constexpr int32_t kNotYet = 258;
constexpr DWORD kPollMs = 200;
constexpr ULONGLONG kNoPageLimitMs = 300'000;  // a reader waits 5 minutes for a next page

}  // namespace

namespace scanlink {

// CREATE_ALWAYS empties a file that already has this name. The share flags let the reader open the
// file while it is still being written, and let it be deleted while a handle is open.
bool PoolFile::OpenWrite(const std::u16string& path)
{
    Close();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. Mapping it to null lets
    // IsOpen and Close test for one value only.
    m_hFile = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return m_hFile != nullptr;
}

bool PoolFile::OpenRead(const std::u16string& path)
{
    Close();
    // The reader has to share write access too: the writer may still hold this file open, and
    // without FILE_SHARE_WRITE the open would fail.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_hFile = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return m_hFile != nullptr;
}

void PoolFile::Close()
{
    if (m_hFile) CloseHandle(m_hFile);
    m_hFile = nullptr;
}

// Returns the bytes the system reports as written, which is 0 when no file is open.
uint32_t PoolFile::Write(const void* data, uint32_t len)
{
    DWORD done = 0;
    if (!m_hFile || !WriteFile(m_hFile, data, len, &done, nullptr)) return done;
    return done;
}

uint32_t PoolFile::Read(void* buf, uint32_t len)
{
    uint32_t total = 0;
    // A read of 0 bytes means the end of the file as it stands now. On a page still being written,
    // a later call can get more, so a short total is no error.
    while (m_hFile && total < len) {
        DWORD done = 0;
        if (!ReadFile(m_hFile, static_cast<char*>(buf) + total, len - total, &done, nullptr) || done == 0) break;
        total += done;
    }
    return total;
}

}  // namespace scanlink

// The event resets itself and starts unsignalled, so one signal releases one wait.
CDataPoolFile::CDataPoolFile() : m_hMoved(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    ReleaseFiles();
}

CDataPoolFile::~CDataPoolFile()
{
    ReleaseFiles();
    if (m_hMoved) CloseHandle(m_hMoved);
}

void CDataPoolFile::moved()
{
    if (m_hMoved) SetEvent(m_hMoved);
}

void CDataPoolFile::pollWait()
{
    // A signal set before the wait begins stays set, so a put that lands between the reader's
    // check and this wait ends it at once. Without an event the full poll time is slept.
    if (m_hMoved) WaitForSingleObject(m_hMoved, kPollMs);
    else Sleep(kPollMs);
}

// Puts the pool back to its state before the first page. The file handles are used without a lock,
// so neither thread may be inside a put or a get while this runs.
void CDataPoolFile::ReleaseFiles()
{
    m_nCurFileIndexWrite = 0;
    m_nCurFileIndexRead = 0;
    m_nCurFileBytesIn = 0;
    m_nCurFileBytesOut = 0;
    m_nFileCounter = 0;
    m_WriteFile.Close();
    m_ReadFile.Close();
    std::lock_guard lock(m_namesLock);
    // The list also holds names of pages the reader has already deleted; deleting those again just
    // fails and is ignored.
    for (const auto& name : m_strFileNameArr) DeleteFileW(name.c_str());
    m_strFileNameArr.clear();
}

void CDataPoolFile::Clear()
{
    ReleaseFiles();
}

void CDataPoolFile::SetDataSize(uint32_t bytes)
{
    m_allDataSize = bytes;
    DebugPrintA("CDataPoolFile::SetDataSize (%d)", static_cast<int>(bytes));
}

std::vector<std::u16string> CDataPoolFile::fileNames() const
{
    std::lock_guard lock(m_namesLock);
    return m_strFileNameArr;
}

// Returns a copy, since the writer's next push_back may move the strings. An index past the list
// gives an empty name, which getFrom takes as a page that cannot be opened.
std::u16string CDataPoolFile::nameAt(uint32_t index) const
{
    std::lock_guard lock(m_namesLock);
    return index < m_strFileNameArr.size() ? m_strFileNameArr[index] : std::u16string();
}

// The order matters to the reader: the file is opened, the byte count zeroed and the name listed
// before the write index moves. A reader that sees the new index therefore finds the name in the
// list and no count left from the page before.
bool CDataPoolFile::startPage()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    // The running number keeps pages started within the same second apart; the first page after a
    // release ends in "-001.dat".
    ++m_nFileCounter;
    char name[96];
    std::snprintf(name, sizeof name, "%s%04d%02d%02d%02d%02d%02d-%03u.dat", m_bTwain ? "AdjData" : "RawData", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, m_nFileCounter);
    std::u16string path = m_temp.path() + ps::to_utf16(name);
    m_WriteFile.Close();
    bool opened = m_WriteFile.OpenWrite(path);
    m_nCurFileBytesIn = 0;
    size_t pages;
    {
        std::lock_guard lock(m_namesLock);
        m_strFileNameArr.push_back(path);
        pages = m_strFileNameArr.size();
    }
    // The index is the name's place in the list: the first page gives size 1 and index 0. It
    // advances even if the file could not be opened, because the name is listed either way.
    m_nCurFileIndexWrite = static_cast<uint32_t>(pages - 1);
    moved();
    DebugPrintA("CDataPoolFile: page %d", static_cast<int>(pages));
    return opened;
}

// Starts a new page. Outside the page-per-file mode this is the only way a file gets opened for
// writing, so it must run before the first Put of each page.
void CDataPoolFile::ResetPool()
{
    if (!startPage()) DebugPrintA("ResetPool() m_WriteFile.Open() = FALSE");
}

uint32_t CDataPoolFile::Put(const void* data, uint32_t len, uint32_t* put)
{
    if (m_bTwain) return tw_Put(data, len, put);
    if (m_nCurFileBytesIn >= m_allDataSize) {
        DebugPrintA("CDataPoolFile::Put() the page is full (%d)", static_cast<int>(m_allDataSize.load()));
        return 0;
    }
    if (!m_WriteFile.IsOpen()) {
        DebugPrintA("CDataPoolFile::Put()---> m_WriteFile.m_hFile == NULL");
        return 0;
    }
    m_WriteFile.Write(data, len);
    m_nCurFileBytesIn += len;
    moved();
    if (put) *put = len;
    return len;
}

uint32_t CDataPoolFile::tw_Put(const void* data, uint32_t len, uint32_t* put)
{
    // In this mode pages follow one another without ResetPool: a closed file means the last page
    // is complete, and the next put starts a new one.
    if (m_bPagePerFile) {
        if (!m_WriteFile.IsOpen()) {
            if (!startPage()) {
                DebugPrintA("m_WriteFile.Open() = FALSE");
                return 0;
            }
            DebugPrintA("tw_Put: adjusted page %d begins", static_cast<int>(m_nCurFileIndexWrite + 1));
        }
        // A page is cut to its size: what passes its end belongs to no page (an unadjusted band that
        // stayed 8-bit in a 1-bit job) and would shift every later page.
        uint32_t room = m_allDataSize - std::min<uint32_t>(m_nCurFileBytesIn, m_allDataSize);
        // With a page size of 1000 and 900 bytes in, a put of 300 has room for 100. It writes and
        // returns 100, drops 200 and closes the file.
        uint32_t n = std::min(len, room);
        if (n < len) DebugPrintA("tw_Put: %d bytes past the page's end dropped", static_cast<int>(len - n));
        m_WriteFile.Write(data, n);
        m_nCurFileBytesIn += n;
        moved();
        if (put) *put = n;
        if (m_nCurFileBytesIn >= m_allDataSize) {
            m_WriteFile.Close();
            DebugPrintA("tw_Put: adjusted page %d ends", static_cast<int>(m_nCurFileIndexWrite + 1));
        }
        return n;
    }
    if (!m_WriteFile.IsOpen()) return 0;
    DebugPrintA("the data size =%d", static_cast<int>(len));
    if (m_nCurFileBytesIn >= m_allDataSize) {
        DebugPrintA("tw_Put: the page's data is full");
        return 0;
    }
    uint32_t n = std::min<uint32_t>(len, m_allDataSize - m_nCurFileBytesIn);
    m_WriteFile.Write(data, n);
    m_nCurFileBytesIn += n;
    moved();
    if (put) *put = n;
    return n;
}

// Serves both Get and tw_Get. The result is 0 on every path, so callers learn from got whether
// bytes came. One call reads from one file only and so never mixes two pages; at a page's end it
// may return fewer bytes than asked.
int32_t CDataPoolFile::getFrom(void* buf, int32_t len, int32_t* got, bool twain)
{
    if (got) *got = 0;
    if (len < 0) return 0;
    if (!m_ReadFile.IsOpen()) {
        std::u16string name = nameAt(m_nCurFileIndexRead);
        if (twain && fileNames().empty()) {
            DebugPrintA("tw_Get()--->m_strFileNameArr.GetSize() = 0");
            return 0;
        }
        if (name.empty() || !m_ReadFile.OpenRead(name)) {
            DebugPrintA(twain ? "m_ReadFile.Open() = FALSE" : "CDataPoolFile::Get() m_ReadFile.Open() = FALSE");
            return 0;
        }
        DebugPrintA("CDataPoolFile: sending page %d", static_cast<int>(m_nCurFileIndexRead + 1));
    }
    uint32_t n = m_ReadFile.Read(buf, static_cast<uint32_t>(len));
    m_nCurFileBytesOut += n;
    if (got) *got = static_cast<int32_t>(n);
    if (m_nCurFileBytesOut >= m_allDataSize) {
        m_ReadFile.Close();
        // The file is deleted before the index moves on, as the index is what finds its name. The
        // name itself stays in the list, so the places of later pages do not shift.
        DeleteFileW(nameAt(m_nCurFileIndexRead).c_str());
        ++m_nCurFileIndexRead;
        m_nCurFileBytesOut = 0;
        if (twain) ++m_ReadPages;
    }
    return 0;
}

int32_t CDataPoolFile::Get(void* buf, int32_t len, int32_t* got)
{
    return getFrom(buf, len, got, m_bTwain != 0);
}

int32_t CDataPoolFile::tw_Get(void* buf, int32_t len, int32_t* got)
{
    return getFrom(buf, len, got, true);
}

// While the reader is on the page being written, this is the number of bytes in so far; otherwise
// it is the full page size.
uint32_t CDataPoolFile::GetCurPageSize()
{
    return m_nCurFileIndexRead == m_nCurFileIndexWrite ? m_nCurFileBytesIn.load() : m_allDataSize.load();
}

int32_t CDataPoolFile::WaitForDateLen(uint32_t len)
{
    uint32_t write = m_nCurFileIndexWrite, read = m_nCurFileIndexRead;
    if (write == read) {
        m_waitSince = 0;
        if (m_nCurFileBytesOut >= m_allDataSize) {
            DebugPrintA("CDataPoolFile::WaitForDateLen: the end of the file has been reached");
            return ScanLink_STATUS_EOF;
        }
        if (m_nCurFileBytesIn - m_nCurFileBytesOut >= len) return 0;
        pollWait();
        return m_nCurFileBytesIn - m_nCurFileBytesOut >= len ? 0 : kNotYet;
    }
    // The writer has moved on to a later page, so the reader's page gets no more bytes and can be
    // read without waiting.
    if (write > read) {
        m_waitSince = 0;
        return 0;
    }
    // The reader is ahead: the next page has not been started.
    ULONGLONG now = GetTickCount64();
    // The start time is kept across calls, since each call waits 200 ms at most. The five minutes
    // thus span many calls in a row, and either branch above ends the run.
    if (m_waitSince == 0) m_waitSince = now;
    pollWait();
    DebugPrintA("WAIT_TIMEOUT: m_nCurFileIndexRead(%d) > m_nCurFileIndexWrite(%d), len = %d, m_bTwain = %d",
                static_cast<int>(read), static_cast<int>(write), static_cast<int>(len), m_bTwain);
    if (GetTickCount64() - m_waitSince >= kNoPageLimitMs) {
        DebugPrintA("CTScanner::ReadScanData: WaitForDateLen TIMEOUT 5 min for ");
        m_waitSince = 0;
        return ScanLink_OverTime;
    }
    return kNotYet;
}

int32_t CDataPoolFile::EndData()
{
    uint32_t in = m_nCurFileBytesIn, all = m_allDataSize;
    DebugPrintA("CDataPoolFile::EndData()---->in (%d)  out(%d) m_allDataSize (%d)", static_cast<int>(in),
                static_cast<int>(m_nCurFileBytesOut.load()), static_cast<int>(all));
    if (in < all) {
        // With 1000 bytes of a 1200-byte page in, 200 bytes of 0xFF go through Put, so the reader
        // can reach the page size and move on to the next page.
        std::vector<uint8_t> white(all - in, 0xFF);
        uint32_t put = 0;
        Put(white.data(), all - in, &put);
        DebugPrintA("CDataPoolFile::EndData: %d bytes of white", static_cast<int>(all - in));
    }
    m_WriteFile.Close();
    return 0;
}
