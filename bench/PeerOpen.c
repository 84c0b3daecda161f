/* Opening a BMP file with stb_image, reading it whole with read(), or writing its bytes whole
 * with write() into OUT, timed inside the process:  peer_open stb|read FILE N  and
 * peer_open write FILE N OUT  print the median milliseconds of N runs (after one untimed run),
 * or "unreadable" when stb_image refuses the file or FILE cannot be read. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int openWithStb(const char* path) {
    int width, height, channels;
    unsigned char* pixels = stbi_load(path, &width, &height, &channels, 0);
    if (pixels == NULL) {
        return 0;
    }
    stbi_image_free(pixels);
    return 1;
}

/* The memory is kept from run to run: the floor is the read itself, not the first touch of
 * fresh pages. */
static char* wholeData = NULL;
static off_t wholeBytes = 0;

static int readWhole(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) {
        return 0;
    }
    if (wholeData == NULL) {
        wholeData = malloc((size_t)status.st_size);
    }
    int file = open(path, O_RDONLY);
    off_t got = 0;
    while (got < status.st_size) {
        ssize_t n = read(file, wholeData + got, (size_t)(status.st_size - got));
        if (n <= 0) {
            break;
        }
        got += n;
    }
    close(file);
    wholeBytes = got;
    return got == status.st_size;
}

/* The floor of a save: the file's bytes, read once and kept, go into a created or truncated
 * OUT in one call, as a save's writes would leave them. */
static const char* writeTarget = NULL;

static int writeWhole(const char* path) {
    if (wholeData == NULL && !readWhole(path)) {
        return 0;
    }
    int file = open(writeTarget, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) {
        return 0;
    }
    off_t done = 0;
    while (done < wholeBytes) {
        ssize_t n = write(file, wholeData + done, (size_t)(wholeBytes - done));
        if (n <= 0) {
            break;
        }
        done += n;
    }
    close(file);
    return done == wholeBytes;
}

static int compareMs(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    const int writing = argc == 5 && strcmp(argv[1], "write") == 0;
    if (argc != 4 && !writing) {
        fprintf(stderr, "usage: peer_open stb|read FILE N | write FILE N OUT\n");
        return 2;
    }
    int (*run)(const char*) = writing ? writeWhole : strcmp(argv[1], "stb") == 0 ? openWithStb : readWhole;
    writeTarget = writing ? argv[4] : NULL;
    int times = atoi(argv[3]);
    if (times < 1 || !run(argv[2])) {
        printf("unreadable\n");
        return 0;
    }
    double* ms = malloc(sizeof(double) * (size_t)times);
    for (int i = 0; i < times; ++i) {
        double start = nowMs();
        run(argv[2]);
        ms[i] = nowMs() - start;
    }
    qsort(ms, (size_t)times, sizeof(double), compareMs);
    printf("%.3f\n", ms[times / 2]);
    free(ms);
    return 0;
}
