// The file pool: one temporary file per page, so whole pages of any size wait on disk until the caller
// reads them. One writer thread and one reader thread; no lock but the one on the name list.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/types.h"
#include "temp_folder.h"

namespace scanlink {

// A file handle that closes itself.
class PoolFile {
public:
    PoolFile() = default;
    ~PoolFile() { Close(); }
    PoolFile(const PoolFile&) = delete;
    PoolFile& operator=(const PoolFile&) = delete;

    bool OpenWrite(const std::u16string& path);
    bool OpenRead(const std::u16string& path);
    bool IsOpen() const { return m_hFile != nullptr; }
    void Close();
    uint32_t Write(const void* data, uint32_t len);
    uint32_t Read(void* buf, uint32_t len);  // until len bytes or the end of the file

    HANDLE m_hFile = nullptr;
};

}  // namespace scanlink

class CDataPoolFile {
public:
    CDataPoolFile();
    virtual ~CDataPoolFile();
    CDataPoolFile(const CDataPoolFile&) = delete;
    CDataPoolFile& operator=(const CDataPoolFile&) = delete;

    void ReleaseFiles();
    void Clear();
    void SetTwain(bool flag) { m_bTwain = flag ? 1 : 0; }
    void SetPagePerFile(bool flag) { m_bPagePerFile = flag ? 1 : 0; }
    void SetDataSize(uint32_t bytes);
    void ResetPool();
    uint32_t Put(const void* data, uint32_t len, uint32_t* put);
    int32_t Get(void* buf, int32_t len, int32_t* got);
    uint32_t tw_Put(const void* data, uint32_t len, uint32_t* put);
    int32_t tw_Get(void* buf, int32_t len, int32_t* got);
    uint32_t GetCurPageSize();
    // 0 go on, 258 not yet, 5 past the page's end, 14 no next page for 5 minutes.
    int32_t WaitForDateLen(uint32_t len);
    int32_t WaitForFreeLen(uint32_t) { return 0; }
    int32_t EndData();

    // The page files still named (oldest first), for tests and diagnostics.
    std::vector<std::u16string> fileNames() const;

    std::atomic<uint32_t> m_allDataSize{0};
    int32_t m_bTwain = 0;
    int32_t m_bPagePerFile = 0;
    scanlink::PoolFile m_WriteFile;
    scanlink::PoolFile m_ReadFile;
    std::atomic<uint32_t> m_nCurFileIndexWrite{0};
    std::atomic<uint32_t> m_nCurFileIndexRead{0};
    std::atomic<uint32_t> m_nCurFileBytesIn{0};
    std::atomic<uint32_t> m_nCurFileBytesOut{0};
    uint32_t m_nFileCounter = 0;

private:
    // Makes the next page file's name, opens it for writing and appends it to the list.
    bool startPage();
    std::u16string nameAt(uint32_t index) const;
    void moved();
    void pollWait();
    int32_t getFrom(void* buf, int32_t len, int32_t* got, bool twain);

    scanlink::TempFolderUse m_temp;
    mutable std::mutex m_namesLock;  // the writer appends while the reader looks names up
    std::vector<std::u16string> m_strFileNameArr;
    // Signalled whenever the writer moves (a put, a new page), so a waiting reader need not sit out its
    // whole poll; the results stay those of the poll.
    HANDLE m_hMoved = nullptr;
    // The reader's unbroken run of waits for a page that has not started (clock ticks; 0: none).
    ULONGLONG m_waitSince = 0;
};
