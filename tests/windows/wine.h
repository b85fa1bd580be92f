#pragma once

#include <QString>

#include <string>
#include <windows.h>

// True when the test runs under Wine rather than Windows: a test that needs
// what Wine does differently skips there, naming the difference.
inline bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine: makes `link` (a Windows path) a Unix symbolic link holding
// `target` (a relative Unix path), as an archive unpacked on the Unix side
// leaves it, by running the system's ln. Wine shows such a link as the file
// it leads to. False where that cannot be done.
inline bool makeUnixLink(const QString& link, const QString& target)
{
    // Wine's own calls between Windows and Unix paths.
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto find = [kernel](const char* name) {
        return kernel ? reinterpret_cast<void (*)()>(::GetProcAddress(kernel, name)) : nullptr;
    };
    const auto unixName = reinterpret_cast<char* (*)(const wchar_t*)>(find("wine_get_unix_file_name"));
    const auto dosName = reinterpret_cast<wchar_t* (*)(const char*)>(find("wine_get_dos_file_name"));
    if (!unixName || !dosName)
        return false;
    char* name = unixName(QString(link).replace('/', '\\').toStdWString().c_str());
    wchar_t* ln = dosName("/bin/ln");
    std::wstring line;
    if (name && ln)
        line = L"\"" + std::wstring(ln) + L"\" -s \"" + target.toStdWString() + L"\" \"" +
               QString::fromUtf8(name).toStdWString() + L"\"";
    ::HeapFree(::GetProcessHeap(), 0, name);
    ::HeapFree(::GetProcessHeap(), 0, ln);
    if (line.empty())
        return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return false;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    // Wine cannot wait for a Unix process: the link is waited for instead.
    const std::wstring made = QString(link).replace('/', '\\').toStdWString();
    for (int i = 0; i < 100; ++i) {
        if (::GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        ::Sleep(100);
    }
    return false;
}
