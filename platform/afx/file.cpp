// CFile over the file handles, and the texts of CFileException.
#include "afx/file.h"

#include <string>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/files.h"

namespace {

// "%1" stands for the file's name.
const char16_t* causeText(int cause)
{
    // Each text with a file name holds "%1" once; GetErrorMessage replaces the first one it finds.
    switch (cause) {
    case CFileException::none: return u"No error occurred.";
    case CFileException::fileNotFound: return u"%1 was not found.";
    case CFileException::badPath: return u"%1 contains an incorrect path.";
    case CFileException::tooManyOpenFiles: return u"%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied: return u"Access to %1 was denied.";
    case CFileException::invalidFile: return u"An incorrect file handle was used with %1.";
    case CFileException::removeCurrentDir: return u"%1 could not be removed because it is the current folder.";
    case CFileException::directoryFull: return u"%1 could not be created because the folder is full.";
    case CFileException::badSeek: return u"Seeking in %1 failed.";
    case CFileException::hardIO: return u"A hardware error was reported while accessing %1.";
    case CFileException::sharingViolation: return u"A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation: return u"A locking violation occurred while accessing %1.";
    case CFileException::diskFull: return u"The disk was full while accessing %1.";
    case CFileException::endOfFile: return u"An attempt was made to access %1 past its end.";
    default: return u"An unexpected error occurred while accessing %1.";
    }
}

}  // namespace

// Several system codes share one cause, so the mapping cannot be turned back. Open therefore
// stores the system code beside the cause.
int CFileException::OsErrorToException(LONG osError)
{
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    // All five path errors, from a missing folder to a name that is too long, are reported as a
    // bad path.
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    // A write-protected disk counts as denied access, because the caller likewise cannot write
    // there.
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// Builds the text from the cause and the file name and cuts it to the caller's buffer. FALSE means
// there was no buffer to write to; the help context is set to 0 even then.
BOOL CFileException::GetErrorMessage(WCHAR* error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    if (!error || maxError == 0) return FALSE;
    std::u16string text = causeText(m_cause);
    const std::u16string name = m_strFileName.IsEmpty() ? std::u16string(u"an unnamed file") : m_strFileName.str();
    // A single replacement, so a "%1" inside the file name itself stays as it is.
    if (size_t at = text.find(u"%1"); at != std::u16string::npos) text.replace(at, 2, name);
    // One place is kept for the terminator: a buffer of 10 gets at most 9 characters and the zero.
    const size_t count = std::min<size_t>(text.size(), maxError - 1);
    text.copy(error, count);
    error[count] = u'\0';
    return TRUE;
}

// The object owns its handle, so a file still open is closed with it.
CFile::~CFile() { Close(); }

BOOL CFile::Open(const WCHAR* fileName, UINT openFlags, CFileException* error)
{
    // The old file goes first, even if the new one then fails to open. After a failure the object
    // is closed and not back on its former file.
    Close();
    DWORD access = GENERIC_READ;
    // The access modes are values of a small field and not separate flags, so they are masked and
    // compared. Anything but write or read-write opens for reading.
    switch (openFlags & 3) {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: break;
    }
    // Without a share mode, others may both read and write. Each deny mode leaves just the
    // opposite right, and exclusive leaves none.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (openFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    default: break;
    }
    // For an existing file of 100 bytes, modeCreate alone empties it, while modeCreate with
    // modeNoTruncate keeps the 100 bytes. Without modeCreate a missing file is an error, and
    // modeNoTruncate has no effect.
    const DWORD disposition = !(openFlags & modeCreate) ? OPEN_EXISTING : (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    m_hFile = CreateFileW(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile != INVALID_HANDLE_VALUE) return TRUE;
    if (error) {
        // Read at once and kept, since later calls may overwrite the thread's last error.
        const LONG osError = static_cast<LONG>(GetLastError());
        *error = CFileException(CFileException::OsErrorToException(osError), osError, fileName);
    }
    return FALSE;
}

// 0 stands for the end of the file and for a failed read alike. A count smaller than asked is
// normal near the end.
UINT CFile::Read(void* buffer, UINT count)
{
    DWORD got = 0;
    if (!ReadFile(m_hFile, buffer, count, &got, nullptr)) return 0;
    return got;
}

// A failure also gives 0, so the result alone does not tell an empty file from an error.
ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size)) return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
    // Marks the object closed, so a second Close or the destructor does not close a handle value
    // that the system may have given to something else.
    m_hFile = INVALID_HANDLE_VALUE;
}
