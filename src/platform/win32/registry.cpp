/*
 * Reads one string value from the 64-bit and then the 32-bit registry view and lists what it
 * finds, leaving out a view where the read fails or the string is empty.
 */
#include "platform/registry.h"

#include <vector>
#include <windows.h>

namespace platform {

namespace {

// Owns an open key.
struct Key {
    HKEY handle = nullptr;
    ~Key()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

QString readString(HKEY rootKey, const QString& key, const QString& name, REGSAM view)
{
    Key open;
    if (RegOpenKeyExW(rootKey, reinterpret_cast<LPCWSTR>(key.utf16()), 0, KEY_QUERY_VALUE | view,
                      &open.handle) != ERROR_SUCCESS)
        return {};
    // A null name asks for the key's default value.
    const LPCWSTR valueName = name.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(name.utf16());
    // REG_EXPAND_SZ values come expanded, as REG_SZ.
    const DWORD flags = RRF_RT_REG_SZ;
    // The first call fetches only the size, which sets the buffer; less than one character or more
    // than 64 KiB counts as no value.
    DWORD bytes = 0;
    if (RegGetValueW(open.handle, nullptr, valueName, flags, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t) || bytes > 64 * 1024)
        return {};
    // 10 bytes make six elements, one spare, so a NUL always follows the text.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = DWORD(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(open.handle, nullptr, valueName, flags, nullptr, buffer.data(), &got) !=
        ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(buffer.data()); // up to its NUL
}

} // namespace

QStringList registryStrings(RegistryRoot root, const QString& key, const QString& name)
{
    const HKEY rootKey =
        root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    QStringList values;
    // Keys shared by both views give the same string twice, and it is kept once.
    for (const REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
        const QString value = readString(rootKey, key, name, view);
        if (!value.isEmpty() && !values.contains(value))
            values.append(value);
    }
    return values;
}

} // namespace platform
