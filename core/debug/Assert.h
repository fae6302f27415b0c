#pragma once
// Fatal assertions for programming errors. A failed KORVANE_ASSERT(condition) throws a
// new Korvane::Strings::WString* with the framed text:
//
//     |------------------------
//     | File.cpp
//     |   line 42
//     |------------------------
//
//     Fatal Assertion failed:
//      Assert(condition);
//
// Catchers own the thrown string. Only the file name is shown (everything up to the
// last "/" or "\\" is removed).

#include "core/strings/String.h"

namespace Korvane::Debug
{

[[noreturn]] void FailAssertion(const char* file, int line, const char* condition);
Strings::WString* MakeAssertionText(const char* file, int line, const char* condition);

} // namespace Korvane::Debug

#define KORVANE_ASSERT(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
            ::Korvane::Debug::FailAssertion(__FILE__, __LINE__, #condition);                       \
    } while (false)
