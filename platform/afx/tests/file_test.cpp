// CFile: opening by Windows name, reading, and the error an open failure leaves.
#include <gtest/gtest.h>

#include <fstream>

#include "afx/file.h"
#include "base/errors.h"
#include "fs/test_root.h"

namespace {

TEST(CFile, OpensAndReadsAnExistingFile)
{
    ps::fs::ScopedTestRoot root;
    // The temporary stream closes at the end of this statement, so all six bytes are written
    // before Open. The name is lower case here and upper case in Open, so the lookup has to ignore
    // case.
    std::ofstream(root.host() / "c" / "data.bin", std::ios::binary) << "abcdef";
    CFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(u"C:\\DATA.BIN", CFile::modeRead | CFile::shareDenyNone, &error));
    EXPECT_EQ(file.GetLength(), 6u);
    char bytes[8] = {};
    EXPECT_EQ(file.Read(bytes, 4), 4u);
    // Two bytes remain after the first read, so a request for four returns a short count of 2. The
    // array starts zeroed, which leaves the terminator EXPECT_STREQ needs after the sixth byte.
    EXPECT_EQ(file.Read(bytes + 4, 4), 2u);
    EXPECT_STREQ(bytes, "abcdef");
    EXPECT_EQ(file.Read(bytes, 4), 0u);   // the end
    file.Close();
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
}

TEST(CFile, FailedOpenNamesItsCauseAndTheFile)
{
    ps::fs::ScopedTestRoot root;
    // The first case lacks only the file, the second lacks its directory; each must give its own
    // cause, system error and text.
    struct Case {
        const char16_t* name;
        int cause;
        LONG osError;
        const char16_t* text;
    } cases[] = {
        {u"C:\\nope.dat", CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, u"C:\\nope.dat was not found."},
        {u"C:\\no\\such.dat", CFileException::badPath, ERROR_PATH_NOT_FOUND, u"C:\\no\\such.dat contains an incorrect path."},
    };
    for (const auto& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name, CFile::modeRead, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        WCHAR text[1024];
        ASSERT_TRUE(error.GetErrorMessage(text, 1024));
        EXPECT_EQ(std::u16string(text), c.text);
        ASSERT_TRUE(error.GetErrorMessage(text, 5));   // cut to the buffer
        // Five units hold four characters and the terminator, so the first case is cut to its
        // drive, colon, backslash and "n".
        EXPECT_EQ(std::u16string(text), std::u16string(c.text).substr(0, 4));
    }
    CFileException error;
    EXPECT_FALSE(error.GetErrorMessage(nullptr, 10));
}

}  // namespace
