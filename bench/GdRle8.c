/* RLE8 as libgd writes it, for the benchmark corpus:  gd_rle8 IN.png OUT.bmp  reads a palette
 * PNG and writes it with gdImageBmp's compression on. */
#include <gd.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gd_rle8 IN.png OUT.bmp\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    gdImagePtr image = gdImageCreateFromPng(in);
    fclose(in);
    if (image == NULL || gdImageTrueColor(image)) {
        fprintf(stderr, "%s: not a palette PNG\n", argv[1]);
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) {
        perror(argv[2]);
        return 1;
    }
    gdImageBmp(image, out, 1);
    gdImageDestroy(image);
    return fclose(out) == 0 ? 0 : 1;
}
