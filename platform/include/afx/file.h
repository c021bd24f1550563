// The class layer's binary file object and the error it reports an open failure with.
#pragma once

#include "afx/string.h"
#include "base/types.h"

class CFileException {
public:
    // The error's kind, from the platform error of the failed call.
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const WCHAR* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    static int OsErrorToException(LONG osError);
    // The error's text with the file's name, cut to maxError - 1 characters; FALSE (and an empty text)
    // when there is no buffer.
    BOOL GetErrorMessage(WCHAR* error, UINT maxError, UINT* helpContext = nullptr) const;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the file; on failure FALSE, with the cause, the platform error and the name in `error` when given.
    virtual BOOL Open(const WCHAR* fileName, UINT openFlags, CFileException* error = nullptr);
    // The bytes read, up to `count`: 0 at the end of the file, and 0 with the last error set on a failure.
    virtual UINT Read(void* buffer, UINT count);
    virtual ULONGLONG GetLength() const;
    virtual void Close();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
