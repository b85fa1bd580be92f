/* The least that a first index of a collection can cost: the tree walked with
 * readdir, every *.map read whole with its SHA-256 taken and its header's
 * version and sector count looked at, and every *.zip opened with libarchive
 * and each of its *.map entries read and hashed the same way. Nothing is kept
 * or written. bench_search runs it beside the index.
 *
 *   indexfloor DIR
 */
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

/* SHA-256 (FIPS 180-4), the plain way. */
static const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
/* Both operands are evaluated more than once, so x must have no side effects, and n must lie
   between 1 and 31, since a shift by 32 is undefined for a 32-bit value. */
#define ROR(x, n) (((x) >> (n)) | ((x) << (32 - (n))))

/* Folds the 64 bytes at p into the running state h. The words are put together byte by byte,
   highest first, so neither the alignment of p nor the host's byte order matters. */
static void block(uint32_t h[8], const unsigned char* p)
{
    /* The eighth working variable is k, because h already names the state. */
    uint32_t w[64], a, b, c, d, e, f, g, k;
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)p[4 * i] << 24 | (uint32_t)p[4 * i + 1] << 16 | (uint32_t)p[4 * i + 2] << 8 | p[4 * i + 3];
    /* Each further word needs those 2, 7, 15 and 16 places before it, so the schedule has to be
       filled in rising order. */
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = ROR(w[i - 15], 7) ^ ROR(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = ROR(w[i - 2], 17) ^ ROR(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = k + (ROR(e, 6) ^ ROR(e, 11) ^ ROR(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 = (ROR(a, 2) ^ ROR(a, 13) ^ ROR(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        /* The order counts: every variable takes its neighbour's value before that neighbour is
           overwritten, and t1 and t2 were worked out from the old values above. */
        k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

/* Hashes the whole input but hands back only the first word of the digest, which is enough for the
   total. */
static uint32_t sha256(const unsigned char* data, size_t size)
{
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t i = 0;
    /* Afterwards i is the largest multiple of 64 not above size: for 150 bytes two blocks are
       done, i is 128 and 22 bytes are left for the tail. */
    for (; i + 64 <= size; i += 64)
        block(h, data + i);
    unsigned char tail[128] = {0};
    const size_t rest = size - i;
    memcpy(tail, data + i, rest);
    tail[rest] = 0x80;
    /* The 0x80 byte and the eight length bytes must fit behind the rest. With 55 bytes left 55 + 1
       + 8 fills one block exactly; with 56 a second block is needed. */
    const size_t end = rest < 56 ? 64 : 128;
    const uint64_t bits = (uint64_t)size * 8;
    /* The length in bits goes into the last eight bytes, highest byte first. */
    for (int j = 0; j < 8; ++j)
        tail[end - 1 - j] = (unsigned char)(bits >> (8 * j));
    block(h, tail);
    if (end == 128)
        block(h, tail + 64);
    return h[0];
}

/* The name must be longer than the suffix, so a file called just ".map" does not count, and the
   pointer never moves before the name's start. */
static int endsWith(const char* name, const char* suffix)
{
    const size_t n = strlen(suffix), length = strlen(name);
    return length > n && strcasecmp(name + length - n, suffix) == 0;
}

/* The count and the sum are what main prints; the buffer is shared by all files and holds one at a
   time. */
static size_t maps;
static uint32_t sum; /* so that nothing is left out as unused */
static unsigned char* buffer;
static size_t room;

/* Expects the file's bytes in buffer already. The two header fields are touched only if 22 bytes
   are there, which reaches past the two-byte count at offset 20. */
static void take(size_t size)
{
    if (size >= 22)
        sum += buffer[0] + buffer[20];
    sum += sha256(buffer, size);
    ++maps;
}

/* Makes twice the room asked for, so a run of slowly growing files does not reallocate each time.
   Callers ask for one byte more than the file has, so that an empty file gets a buffer too. */
static void grow(size_t size)
{
    if (size > room) {
        room = size * 2;
        buffer = realloc(buffer, room);
        if (!buffer)
            exit(1);
    }
}

static void zip(int dirFd, const char* name)
{
    const int fd = openat(dirFd, name, O_RDONLY);
    if (fd < 0)
        return;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_filter_all(a);
    struct archive_entry* entry;
    if (archive_read_open_fd(a, fd, 65536) == ARCHIVE_OK)
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            if (!endsWith(archive_entry_pathname(entry), ".map"))
                continue;
            const size_t size = (size_t)archive_entry_size(entry);
            grow(size + 1);
            /* An entry that yields fewer bytes than its header gives is not counted. */
            if (archive_read_data(a, buffer, size) == (la_ssize_t)size)
                take(size);
        }
    archive_read_free(a);
    /* libarchive does not close a descriptor it was handed as a number, so it is closed here,
       after the reader is freed. */
    close(fd);
}

/* Once fdopendir has succeeded the stream owns dirFd, and closedir closes it. Each level of the
   recursion keeps its folder open while those below are walked. */
static void walk(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir)
        return;
    struct dirent* e;
    while ((e = readdir(dir))) {
        /* Only "." and ".." are left out; other names that begin with a dot are walked. */
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        if (e->d_type == DT_DIR) {
            /* Opened relative to the folder in hand, and O_NOFOLLOW refuses a symbolic link, so
               the walk cannot be led in a circle by one. */
            const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0)
                walk(sub);
        } else if (e->d_type == DT_REG && endsWith(e->d_name, ".map")) {
            const int fd = openat(dirfd(dir), e->d_name, O_RDONLY);
            struct stat st;
            if (fd < 0 || fstat(fd, &st) != 0) {
                if (fd >= 0)
                    close(fd);
                continue;
            }
            grow((size_t)st.st_size + 1);
            if (read(fd, buffer, (size_t)st.st_size) == st.st_size)
                take((size_t)st.st_size);
            close(fd);
        } else if (e->d_type == DT_REG && endsWith(e->d_name, ".zip")) {
            zip(dirfd(dir), e->d_name);
        }
    }
    closedir(dir);
}

int main(int argc, char* argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: indexfloor DIR\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    walk(fd);
    printf("%zu %u\n", maps, sum);
    return 0;
}
