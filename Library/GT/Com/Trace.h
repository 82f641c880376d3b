#pragma once

// The diagnostic trace: failure and state texts of the audio layer, the card
// conversion and the bitmap loader are handed to it. It shows nothing, so no
// behaviour depends on it; the arguments are accepted whatever their types.

template <typename... TArguments>
inline void TRACE(char const* /*format*/, TArguments const&... /*arguments*/)
{
}
