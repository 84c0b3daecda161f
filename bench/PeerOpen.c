/* Opening a BMP file with stb_image, or reading it whole with read(), timed inside the
 * process:  peer_open stb|read FILE N  prints the median milliseconds of N runs (after one
 * untimed run), or "unreadable" when stb_image refuses the file. */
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
static int readWhole(const char* path) {
    static char* data = NULL;
    struct stat status;
    if (stat(path, &status) != 0) {
        return 0;
    }
    if (data == NULL) {
        data = malloc((size_t)status.st_size);
    }
    int file = open(path, O_RDONLY);
    off_t got = 0;
    while (got < status.st_size) {
        ssize_t n = read(file, data + got, (size_t)(status.st_size - got));
        if (n <= 0) {
            break;
        }
        got += n;
    }
    close(file);
    return got == status.st_size;
}

static int compareMs(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: peer_open stb|read FILE N\n");
        return 2;
    }
    int (*run)(const char*) = strcmp(argv[1], "stb") == 0 ? openWithStb : readWhole;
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
