#pragma once

// Every case of an enumeration in its declared order, as a std::array.
// Each enumeration that lists its cases specialises this in its own header.
template<typename E> constexpr auto allCases();
