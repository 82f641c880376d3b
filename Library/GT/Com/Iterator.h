#pragma once

// The small iteration interface shared by the enumeration descriptions and the
// reference sets: ask HasNext(), then take the value with Next().

#include <boost/mpl/empty_base.hpp>

namespace GT {

template <typename T, typename Base = boost::mpl::empty_base>
class IIterator : public Base {
public:
    virtual ~IIterator() {}
    virtual bool HasNext() = 0;
    // Returns the current value and moves on.
    virtual T Next() = 0;
};

} // namespace GT
