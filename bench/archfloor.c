/* The least that listing the maps inside a directory's archives can cost: one
 * pass over the directory with readdir, and every *.zip, *.7z and *.rar (any
 * letter case) opened with libarchive and its entry names read, keeping those
 * that end in ".map". bench_archives runs it beside the map list.
 *
 *   archfloor DIR
 */
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static int endsWith(const char* name, size_t length, const char* suffix)
{
    const size_t n = strlen(suffix);
    return length > n && strcasecmp(name + length - n, suffix) == 0;
}

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: archfloor DIR\n");
        return 2;
    }
    DIR* dir = opendir(argv[1]);
    if (!dir) {
        perror(argv[1]);
        return 1;
    }
    size_t maps = 0;
    char path[4096];
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        const size_t length = strlen(entry->d_name);
        if (!endsWith(entry->d_name, length, ".zip") && !endsWith(entry->d_name, length, ".7z") &&
            !endsWith(entry->d_name, length, ".rar"))
            continue;
        snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
        struct archive* a = archive_read_new();
        archive_read_support_format_zip(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        if (archive_read_open_filename(a, path, 64 * 1024) == ARCHIVE_OK) {
            struct archive_entry* e;
            while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
                const char* name = archive_entry_pathname(e);
                if (name && endsWith(name, strlen(name), ".map"))
                    ++maps;
            }
        }
        archive_read_free(a);
    }
    closedir(dir);
    printf("%zu\n", maps);
    return 0;
}
