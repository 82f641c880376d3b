#pragma once

// The logger: a stack of output streams. Text written to the top stream is
// handed, at every flush, as one string to that logger's printer. Until a
// printer is pushed, the bottom logger drops everything.
//
// Used by the main thread only; nothing is locked.

#include <boost/shared_ptr.hpp>
#include <deque>
#include <ostream>
#include <sstream>
#include <stack>
#include <string>

#include "GT/Com/Trace.h"

namespace SL {

// A string buffer that passes what was put since the last flush to a printer.
class CGeneralStringBuffer : public std::stringbuf {
public:
    class IPrinter {
    public:
        virtual ~IPrinter() {}
        // Receives one flushed text, line end included when the writer used
        // std::endl.
        virtual void Print(std::string const& text) = 0;
    };

    // The printer is not owned and must outlive the buffer.
    explicit CGeneralStringBuffer(IPrinter& printer);
    // Flushes pending text to the printer.
    ~CGeneralStringBuffer() override;

protected:
    int sync() override;
    int_type overflow(int_type c) override;

private:
    IPrinter& mPrinter;
};

class CLogger : public std::ostream {
public:
    // A printer that drops every text.
    class CNullPrinter : public CGeneralStringBuffer::IPrinter {
    public:
        void Print(std::string const&) override {}
    };

    typedef boost::shared_ptr<CGeneralStringBuffer::IPrinter> PrinterPtr;
    typedef std::stack<boost::shared_ptr<CLogger>, std::deque<boost::shared_ptr<CLogger>>> LoggerStack;

    // A logger writing through the printer (a null printer drops the text).
    explicit CLogger(PrinterPtr printer);
    // Releases the buffer first, which flushes pending text, then the printer.
    ~CLogger() override;

    // Pushes a new logger writing through the printer; it becomes the current one.
    static void Push(PrinterPtr printer);
    // Removes the current logger; nothing when there is none.
    static void Pop();
    // Removes every logger, the current one first.
    static void Clear();
    // The current logger. On an empty stack a logger with a CNullPrinter is
    // pushed first, so text written before any printer is installed is dropped.
    static std::ostream& Instance();

private:
    CLogger(CLogger const&) = delete;
    CLogger& operator=(CLogger const&) = delete;

    // The stack, created on first use and destroyed at exit (which flushes
    // the loggers left on it).
    static LoggerStack& sLoggers();

    PrinterPtr mPrinter;
    boost::shared_ptr<CGeneralStringBuffer> mBuffer;
};

} // namespace SL
