#include "platform/durablefile.h"

#include <cerrno>
#include <cstdint>

// A profile write on Windows: a game file's links and junctions are followed
// only while they stay in the game directory (durablefile's staysInside).
namespace platform::detail {

bool writeProfileFile(const char* file, bool gameFile,
                      const std::function<std::optional<Edit>(std::string_view)>& plan,
                      ProfileWriteError& error)
{
    const auto fail = [&error](ProfileWriteError why) {
        error = why;
        return false;
    };
    std::string target;
    struct stat st {};
    bool exists = false;
    if (!resolveTarget(file, target, st, exists))
        return fail(profileWriteErrorFor(errno));
    if (gameFile && target != file) {
        if (!exists)
            return fail(ProfileWriteError::DanglingLink);
        if (!staysInside(file, target))
            return fail(ProfileWriteError::LinkOutside);
    }
    FileBytes bytes;
    if (exists) {
        // A read-only file is refused before writing, as the replacement
        // would succeed in a writable directory.
        if (!S_ISREG(st.st_mode))
            return fail(ProfileWriteError::Failed);
        if (static_cast<std::uintmax_t>(st.st_size) > MaxProfileFileSize)
            return fail(ProfileWriteError::TooLarge);
        if (!mayWrite(target, st))
            return fail(ProfileWriteError::NoPermission);
        if (!readWholeFile(target.c_str(), bytes))
            return fail(profileWriteErrorFor(errno));
    }
    const std::string_view all = bytes.view();
    const std::optional<Edit> edit = plan(all);
    if (!edit)
        return true; // the file already says so: nothing on disk changes
    if (!gameFile && !exists) {
        if (!makeParentDirectories(target))
            return fail(profileWriteErrorFor(errno));
    }
    if (!replaceFile(target, exists ? &st : nullptr,
                     {all.substr(0, edit->begin), edit->insert, all.substr(edit->end)}))
        return fail(profileWriteErrorFor(errno));
    return true;
}

} // namespace platform::detail
