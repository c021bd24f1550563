// The page-transfer interface between the scan thread and the application: a stream per page and the
// messages of the job.
#pragma once

#include <cstdint>

#include "ole/objbase.h"

namespace scanrelay {

enum TransferMessageCode : int32_t {
    TRANSFER_MSG_STATUS = 0,           // progress (value 1 percent, value 2 bytes) or an error (status)
    TRANSFER_MSG_END_OF_STREAM = 1,    // a page is complete in its stream
    TRANSFER_MSG_END_OF_TRANSFER = 2,  // status: the job's final status
    TRANSFER_MSG_THREAD_END = 3,
    TRANSFER_MSG_NEW_PAGE = 5,
    TRANSFER_MSG_SHOW_DUPLEX = 6,      // the scanner waits for the sheets to be turned
    TRANSFER_MSG_HIDE_DUPLEX = 7,
};

struct TransferMessage {
    int32_t code;
    int32_t value1;
    int32_t value2;
    int32_t status;
};
static_assert(sizeof(TransferMessage) == 16);

// The job's statuses besides the scanner library's own.
inline constexpr int kStatusNoStream = -40;
inline constexpr int kStatusNoContext = -41;
inline constexpr int kStatusFolderMissing = -51;
inline constexpr int kStatusDiskFull = -54;
inline constexpr int kStatusNoOutputFile = -55;
inline constexpr int kStatusCancelled = 202;

class CTransferCallback {
public:
    // A fresh stream for the next page, kept by the callback (the job only writes it): 0, or an error status.
    virtual int GetDataStream(void* reserved, IStream** stream) = 0;
    // 0 to go on, 202 when the user cancelled, or an error status.
    virtual int TransferCallback(void* reserved, TransferMessage* message) = 0;

protected:
    ~CTransferCallback() = default;
};

}  // namespace scanrelay
