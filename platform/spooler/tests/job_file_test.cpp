// Job files written by one process and read by another: round trip, and refusal of cut or bad records.
#include <gtest/gtest.h>

#include <string>

#include "../job_file.h"

using ps::spool::JobRecord;

TEST(JobFile, RoundTripsEveryField)
{
    JobRecord job;
    job.id = 42;
    job.printer = u"Office Laser";
    job.document = u"R\u00e9sum\u00e9\r\nline two";
    job.user = u"anna";
    job.machine = u"\\\\DESK";
    job.status = 0x18;
    job.pages = 3;
    job.process = 1234;
    job.submitted = SYSTEMTIME{2024, 6, 1, 17, 17, 19, 30, 123};
    auto back = ps::spool::parseJobFile(ps::spool::formatJobFile(job));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, 42u);
    EXPECT_EQ(back->document, u"R\u00e9sum\u00e9  line two");  // a line break cannot split the record
    EXPECT_EQ(back->machine, u"\\\\DESK");
    EXPECT_EQ(back->pages, 3u);
    EXPECT_EQ(back->submitted.wMilliseconds, 123);
    EXPECT_EQ(back->submitted.wDay, 17);
}

TEST(JobFile, RefusesCutAndMalformedRecords)
{
    JobRecord job;
    job.id = 7;
    job.printer = u"P";
    std::string text = ps::spool::formatJobFile(job);
    const std::string bad[] = {
        text.substr(0, text.size() / 2),                          // cut by a crash
        "",
        "JobId=0\nPrinter=P\nEnd=1\n",
        "JobId=x\nPrinter=P\nEnd=1\n",
        "JobId=7\nPrinter=P\nSubmitted=2024-13-01T00:00:00.000\nEnd=1\n",
        "JobId=7\nPrinter=P\nno equals sign\nEnd=1\n",
        "JobId=7\nEnd=1\n",
    };
    for (const auto& b : bad) EXPECT_FALSE(ps::spool::parseJobFile(b)) << b;
    EXPECT_TRUE(ps::spool::parseJobFile("JobId=7\nPrinter=P\nFuture=1\nEnd=1"));
}

// Whatever the reader accepts, the writer writes back so that the next reading finds the same job.
TEST(JobFile, AcceptedRecordsSurviveWritingAndReadingAgain)
{
    using namespace std::string_literals;
    const std::string accepted[] = {
        // No "Submitted" line, and a "Datatype" value holding "=" and a byte that is not UTF-8.
        "JobId=12\nPrinter=Office Laser\nDocument=Report\nUser=anna\nMachine=\\\\DESK\n"
        "Datatype=Rtted=2024-0\xb6-17T17:19:30.123\nEnd=1\n",
        "JobId=5\nPrinter=P\nDocument=a=b=c\nStatus=24\nPages=9\nEnd=1\n",
        "JobId=5\nPrinter=\0\nDocument=x\0y\nPages=2\nEnd=1\n"s,  // NULs cannot cut a value short
        "JobId=5\nPrinter=P\n=\nStatus=3\nEnd=1\nPages=4",         // an empty key is skipped
    };
    for (const auto& text : accepted) {
        SCOPED_TRACE(text);
        auto job = ps::spool::parseJobFile(text);
        ASSERT_TRUE(job);
        std::string written = ps::spool::formatJobFile(*job);
        auto again = ps::spool::parseJobFile(written);
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(again->id, job->id);
        EXPECT_EQ(again->status, job->status);
        EXPECT_EQ(again->pages, job->pages);
        EXPECT_EQ(again->process, job->process);
        EXPECT_EQ(again->document.size(), job->document.size());
        EXPECT_EQ(again->datatype, job->datatype);
        EXPECT_EQ(ps::spool::formatJobFile(*again), written);
    }
    // A value holding "=" stays whole in its own field.
    auto job = ps::spool::parseJobFile(accepted[1]);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->document, u"a=b=c");
    EXPECT_EQ(job->status, 24u);
    EXPECT_EQ(job->pages, 9u);
}
