#include "GT/Com/Logger.h"

namespace SL {

CGeneralStringBuffer::CGeneralStringBuffer(IPrinter& printer)
    : std::stringbuf(std::ios_base::out), mPrinter(printer)
{
}

CGeneralStringBuffer::~CGeneralStringBuffer()
{
    try {
        sync();
    } catch (...) {
        // A printer that fails while the buffer goes away loses its text.
    }
}

int CGeneralStringBuffer::sync()
{
    if (pptr() != pbase()) {
        std::string const text(pbase(), pptr());
        // Start over before printing, so a printer that writes to this logger
        // again begins a new text.
        str(std::string());
        mPrinter.Print(text);
    }
    return 0;
}

CGeneralStringBuffer::int_type CGeneralStringBuffer::overflow(int_type c)
{
    return std::stringbuf::overflow(c);
}

CLogger::CLogger(PrinterPtr printer)
    : std::ostream(nullptr)
    , mPrinter(printer ? printer : PrinterPtr(new CNullPrinter))
    , mBuffer(new CGeneralStringBuffer(*mPrinter))
{
    rdbuf(mBuffer.get());
}

CLogger::~CLogger()
{
    rdbuf(nullptr);
    mBuffer.reset();
    mPrinter.reset();
}

CLogger::LoggerStack& CLogger::sLoggers()
{
    static LoggerStack sStack;
    return sStack;
}

void CLogger::Push(PrinterPtr printer)
{
    sLoggers().push(boost::shared_ptr<CLogger>(new CLogger(printer)));
}

void CLogger::Pop()
{
    LoggerStack& loggers = sLoggers();
    if (!loggers.empty()) {
        loggers.pop();
    }
}

void CLogger::Clear()
{
    LoggerStack& loggers = sLoggers();
    while (!loggers.empty()) {
        loggers.pop();
    }
}

std::ostream& CLogger::Instance()
{
    LoggerStack& loggers = sLoggers();
    if (loggers.empty()) {
        Push(PrinterPtr(new CNullPrinter));
    }
    return *loggers.top();
}

} // namespace SL
