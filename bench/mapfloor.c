/* The least that listing a directory's maps can cost: one pass over it with
 * readdir, keeping the names that end in ".map" in any letter case, one sort
 * with strcasecmp, the names written out. bench_lists runs it beside the
 * window as the reference for the big map list.
 *
 *   mapfloor DIR
 */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static int byName(const void* a, const void* b)
{
    return strcasecmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: mapfloor DIR\n");
        return 2;
    }
    DIR* dir = opendir(argv[1]);
    if (!dir) {
        perror(argv[1]);
        return 1;
    }
    size_t count = 0, capacity = 1024;
    char** names = malloc(capacity * sizeof *names);
    if (!names)
        return 1;
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        const size_t length = strlen(entry->d_name);
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".map") != 0)
            continue;
        if (count == capacity) {
            capacity *= 2;
            char** grown = realloc(names, capacity * sizeof *names);
            if (!grown)
                return 1;
            names = grown;
        }
        if (!(names[count++] = strdup(entry->d_name)))
            return 1;
    }
    closedir(dir);
    qsort(names, count, sizeof *names, byName);
    for (size_t i = 0; i < count; ++i)
        puts(names[i]);
    return 0;
}
