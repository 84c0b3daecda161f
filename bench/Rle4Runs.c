/* An RLE4 encoder that is not the module's, for the benchmark corpus:  rle4_runs IN.bmp OUT.bmp
 * reads an uncompressed 4-bit Windows BMP and writes the same picture as RLE4 made of encoded
 * runs alone, as a simple encoder writes it: from each column, the longest run (up to 255
 * pixels) that repeats the pair of pixels there, an end of line after every row and an end of
 * bitmap after the last. Written from the file format, sharing nothing with the module. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: rle4_runs IN.bmp OUT.bmp\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    uint8_t* file = malloc((size_t)size);
    if (file == NULL || fread(file, 1, (size_t)size, in) != (size_t)size) {
        fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    fclose(in);
    const uint32_t bits = le32(file + 10);
    const int32_t width = (int32_t)le32(file + 18);
    const int32_t height = (int32_t)le32(file + 22);
    if (size < 54 || le32(file + 14) < 40 || file[28] != 4 || le32(file + 30) != 0 || width <= 0 || height <= 0) {
        fprintf(stderr, "%s: not an uncompressed bottom-up 4-bit Windows BMP\n", argv[1]);
        return 1;
    }
    const uint32_t rowBytes = ((uint32_t)width * 4 + 31) / 32 * 4;
    if (bits + (uint64_t)rowBytes * (uint32_t)height > (uint64_t)size) {
        fprintf(stderr, "%s: cut short\n", argv[1]);
        return 1;
    }
    /* The worst case is a code of two bytes a pixel, plus an end of line a row. */
    uint8_t* codes = malloc((size_t)width * 2 * (size_t)height + 2 * (size_t)height + 2);
    uint8_t* pixels = malloc((size_t)width);
    size_t n = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = file + bits + (size_t)y * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            pixels[x] = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        }
        for (int32_t x = 0; x < width;) {
            const uint8_t first = pixels[x];
            const uint8_t second = x + 1 < width ? pixels[x + 1] : 0;
            int32_t run = 1;
            while (run < 255 && x + run < width && pixels[x + run] == (run % 2 == 0 ? first : second)) {
                ++run;
            }
            codes[n++] = (uint8_t)run;
            codes[n++] = (uint8_t)(first << 4 | second);
            x += run;
        }
        codes[n++] = 0;
        codes[n++] = y + 1 < height ? 0 : 1;
    }
    /* The headers and palette as they stand, with the compression and the sizes made RLE4's. */
    uint8_t* out = malloc(bits + n);
    memcpy(out, file, bits);
    memcpy(out + bits, codes, n);
    put32(out + 2, (uint32_t)(bits + n));
    put32(out + 30, 2);
    put32(out + 34, (uint32_t)n);
    FILE* target = fopen(argv[2], "wb");
    if (target == NULL || fwrite(out, 1, bits + n, target) != bits + n || fclose(target) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
