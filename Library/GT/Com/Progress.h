#pragma once

// Small contracts that cross subsystem borders: the progress sink of long
// operations and the facet interfaces at the root of channels, envelopes and
// sample iterators.

#include <cstdint>
#include <string>

namespace GT {

// Progress sink. Every operation does nothing by default, so a plain IProgress
// is a sink that ignores everything and is never cancelled; implementations
// override what they support.
class IProgress {
public:
    virtual ~IProgress() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual void SetRange(std::int32_t) {}
    virtual std::int32_t GetRange() const { return 0; }
    virtual void SetPosition(std::int32_t) {}
    virtual std::int32_t GetPosition() const { return 0; }
    // One step forward, through the virtual position operations; a position
    // already at the largest value stays there instead of overflowing.
    virtual void Increase()
    {
        std::int32_t const position = GetPosition();
        if (position < INT32_MAX) {
            SetPosition(position + 1);
        }
    }
    virtual void SetTitle(std::string const&) {}
    virtual std::string GetTitle() const { return std::string(); }
    virtual void SetText(std::string const&) {}
    virtual std::string GetText() const { return std::string(); }
    virtual void SetCancelable(bool) {}
    virtual bool IsCancelable() const { return false; }
    virtual bool IsCanceled() const { return false; }

    // One shared sink that does nothing; it lives until the program ends.
    static IProgress& NullProgress()
    {
        static IProgress sNull;
        return sNull;
    }
};

class INullable {
public:
    virtual ~INullable() {}
    virtual bool IsNull() const = 0;
};

class IIteratorBase {
public:
    virtual ~IIteratorBase() {}
    virtual bool HasNext() = 0;
    // Moves to the next element.
    virtual void Next() = 0;
};

} // namespace GT
