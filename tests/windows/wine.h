#pragma once

#include <windows.h>

// True when the test runs under Wine rather than Windows: a test that needs
// what Wine does differently skips there, naming the difference.
inline bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
