/*
 * Tests the CLogger stack of stream loggers, the TRACE macro and the IProgress interface. The
 * fixture clears the process-wide stack before and after each test. Its recording printers write
 * every text they receive, and their own release, into one journal, so the order of printing and
 * release can be compared. The tests show that text reaches the printer only on flush and that the
 * top of the stack receives output. They also show that Pop and Clear flush pending text before
 * releasing a printer, and that an empty stack or a null printer drops output.
 */
#include "GT/Com/Logger.h"
#include "GT/Com/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

namespace {

// Records what it receives, and when it is released, into a shared journal.
class CRecordingPrinter : public SL::CGeneralStringBuffer::IPrinter {
public:
    CRecordingPrinter(std::vector<std::string>& journal, std::string const& name) : mJournal(journal), mName(name) {}
    // The destructor entry shows when the stack releases a printer relative to its last Print.
    ~CRecordingPrinter() override { mJournal.push_back(mName + " released"); }
    void Print(std::string const& text) override { mJournal.push_back(mName + ":" + text); }

private:
    std::vector<std::string>& mJournal;
    std::string mName;
};

class LoggerTest : public ::testing::Test {
protected:
    // Clearing in both SetUp and TearDown keeps loggers from leaking between tests, since the
    // stack is static state reached through CLogger.
    void SetUp() override { SL::CLogger::Clear(); }
    void TearDown() override { SL::CLogger::Clear(); }

    SL::CLogger::PrinterPtr Printer(std::string const& name)
    {
        return boost::make_shared<CRecordingPrinter>(mJournal, name);
    }

    std::vector<std::string> mJournal;
};

TEST_F(LoggerTest, InstanceOnAnEmptyStackPushesOneNullLogger)
{
    std::ostream& first = SL::CLogger::Instance();
    // Two calls return the same stream, so only one null logger is pushed.
    EXPECT_EQ(&first, &SL::CLogger::Instance());
    first << "dropped" << std::endl;
    EXPECT_TRUE(first.good());
}

TEST_F(LoggerTest, NothingReachesThePrinterBeforeAFlush)
{
    SL::CLogger::Push(Printer("p"));
    std::ostream& log = SL::CLogger::Instance();
    log << "abc";
    EXPECT_TRUE(mJournal.empty());
    log.flush();
    // The second flush adds nothing, since no text is pending.
    log.flush();
    EXPECT_EQ((std::vector<std::string>{"p:abc"}), mJournal);
    log << 'x' << std::endl;
    EXPECT_EQ("p:x\n", mJournal.back());
    // Texts longer than any initial buffer arrive whole.
    std::string const long_text(100000, 'z');
    log << long_text << std::endl;
    EXPECT_EQ("p:" + long_text + "\n", mJournal.back());
    log << "" << std::flush;
    // Flushing an empty text calls no Print: the journal still holds exactly three entries.
    EXPECT_EQ(3u, mJournal.size());
}

TEST_F(LoggerTest, TheTopLoggerIsCurrent)
{
    SL::CLogger::Instance() << "before any printer" << std::endl;
    SL::CLogger::Push(Printer("a"));
    SL::CLogger::Push(Printer("b"));
    SL::CLogger::Instance() << "to b" << std::endl;
    // Pop releases b at once and a becomes current. The text written before any printer went to
    // the null logger pushed on demand and never reaches the journal.
    SL::CLogger::Pop();
    SL::CLogger::Instance() << "to a" << std::endl;
    EXPECT_EQ((std::vector<std::string>{"b:to b\n", "b released", "a:to a\n"}), mJournal);
}

TEST_F(LoggerTest, PopFlushesPendingTextBeforeReleasingThePrinter)
{
    SL::CLogger::Push(Printer("p"));
    SL::CLogger::Instance() << "pending";
    SL::CLogger::Pop();
    EXPECT_EQ((std::vector<std::string>{"p:pending", "p released"}), mJournal);
}

TEST_F(LoggerTest, ClearFlushesEveryLoggerTopFirst)
{
    SL::CLogger::Push(Printer("a"));
    SL::CLogger::Instance() << "one";
    SL::CLogger::Push(Printer("b"));
    SL::CLogger::Instance() << "two";
    SL::CLogger::Clear();
    EXPECT_EQ((std::vector<std::string>{"b:two", "b released", "a:one", "a released"}), mJournal);
    // After Clear a new null logger is pushed on demand.
    SL::CLogger::Instance() << "dropped" << std::endl;
    EXPECT_EQ(4u, mJournal.size());
}

TEST_F(LoggerTest, PopOnAnEmptyStackAndANullPrinterAreHarmless)
{
    SL::CLogger::Pop();
    SL::CLogger::Pop();
    // Push accepts a null PrinterPtr, and text sent through it is dropped.
    SL::CLogger::Push(SL::CLogger::PrinterPtr());
    SL::CLogger::Instance() << "dropped" << std::endl;
    SL::CLogger::Pop();
    EXPECT_TRUE(mJournal.empty());
}

// A printer that logs again while printing starts a fresh text rather than
// seeing its own text twice.
class CEchoPrinter : public SL::CGeneralStringBuffer::IPrinter {
public:
    explicit CEchoPrinter(std::vector<std::string>& journal) : mJournal(journal) {}
    void Print(std::string const& text) override
    {
        mJournal.push_back(text);
        // Only the first Print logs again, so the recursion stops after one echo.
        if (mJournal.size() < 2) {
            SL::CLogger::Instance() << "echo" << std::flush;
        }
    }

private:
    std::vector<std::string>& mJournal;
};

TEST_F(LoggerTest, PrinterThatWritesAgain)
{
    SL::CLogger::Push(boost::make_shared<CEchoPrinter>(mJournal));
    SL::CLogger::Instance() << "first" << std::flush;
    // The echo arrives as its own text, not appended to the text being printed.
    EXPECT_EQ((std::vector<std::string>{"first", "echo"}), mJournal);
}

TEST(TraceTest, AcceptsAnyArgumentsAndShowsNothing)
{
    std::string const path = "/card/OSTREL";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // TRACE is given a C string for %s, a std::string object, and no arguments at all; none of
    // these may reach stdout or stderr.
    TRACE("failed to delete: %s\n", path.c_str());
    TRACE("%d %s", 5, path);
    TRACE("plain");
    // Flushing the C streams before reading the captures makes any buffered output visible to
    // them.
    std::fflush(stdout);
    std::fflush(stderr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// A progress sink that stores its position.
class CCountingProgress : public GT::IProgress {
public:
    // Only the position is overridden; the next test relies on Increase going through these
    // virtual members.
    void SetPosition(std::int32_t position) override { mPosition = position; }
    std::int32_t GetPosition() const override { return mPosition; }
    std::int32_t mPosition = 0;
};

TEST(ProgressTest, NullProgressDoesNothing)
{
    GT::IProgress& sink = GT::IProgress::NullProgress();
    // NullProgress returns one shared instance, and every setter is expected to leave the defaults
    // 0, empty and false in place.
    EXPECT_EQ(&sink, &GT::IProgress::NullProgress());
    sink.SetRange(10);
    sink.Start();
    sink.Increase();
    sink.SetTitle("t");
    sink.SetText("x");
    sink.SetCancelable(true);
    sink.Stop();
    EXPECT_EQ(0, sink.GetPosition());
    EXPECT_EQ(0, sink.GetRange());
    EXPECT_EQ("", sink.GetTitle());
    EXPECT_EQ("", sink.GetText());
    EXPECT_FALSE(sink.IsCancelable());
    EXPECT_FALSE(sink.IsCanceled());
}

TEST(ProgressTest, IncreaseGoesThroughTheVirtualPosition)
{
    CCountingProgress progress;
    progress.Increase();
    progress.Increase();
    EXPECT_EQ(2, progress.GetPosition());
    progress.SetPosition(INT32_MAX);
    progress.Increase();
    // Increase at INT32_MAX leaves the position at INT32_MAX instead of wrapping to a negative
    // value.
    EXPECT_EQ(INT32_MAX, progress.GetPosition());
}

} // namespace
