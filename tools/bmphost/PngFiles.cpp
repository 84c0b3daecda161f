/*
 * Converts PNG bytes in memory to a host image and back, through stb_image. decodePng checks the
 * signature, the length, the header and the dimensions before it lets the decoder unpack pixels,
 * then copies them into a gray or RGB image. The caller's image is assigned only at the end, so a
 * refused file leaves it as it was. encodePng gathers the encoder's output through appendToBytes.
 */
#include "PngFiles.h"

#include <climits>
#include <cstring>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

#include "ImageModes.h"
#include "entry/ResultCodes.h"

namespace {

const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const int largestSide = 32767;

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// A sample with its alpha over white.
uint8_t overWhite(uint8_t sample, uint8_t alpha) {
    // Adding 127 before the division rounds to the nearest level: sample 100 at alpha 128 gives
    // 45312 / 255 = 177. Alpha 255 returns the sample unchanged and alpha 0 gives 255.
    return static_cast<uint8_t>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

void appendToBytes(void* context, void* data, int size) {
    Bytes* out = static_cast<Bytes*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool decodePng(const Bytes& file, HostImage* image, std::string* error) {
    if (file.size() < sizeof pngSignature || std::memcmp(file.data(), pngSignature, sizeof pngSignature) != 0) {
        *error = "not a PNG file";
        return false;
    }
    // The decoder takes the length as an int, so a larger size would not survive the casts below.
    if (file.size() > static_cast<size_t>(INT_MAX)) {
        *error = "the file is too large";
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels)) {
        *error = std::string("the PNG decoder refused it: ") + stbi_failure_reason();
        return false;
    }
    // Checked before decoding, so that an image the host cannot hold is never unpacked.
    if (width > largestSide || height > largestSide) {
        *error = std::to_string(width) + " x " + std::to_string(height) +
                 " pixels: a host image holds at most 32767 pixels each way";
        return false;
    }
    // The final 0 keeps the file's own channel count, so `channels` is the step between pixels
    // below. The unique_ptr frees the buffer on every return.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 0));
    if (pixels == nullptr) {
        *error = std::string("the PNG decoder refused it: ") + stbi_failure_reason();
        return false;
    }
    // One channel is gray, two are gray and alpha, three RGB, four RGB and alpha.
    const bool gray = channels <= 2;
    const bool alpha = channels == 2 || channels == 4;
    HostImage decoded = HostImage::make(gray ? modeGray : modeRGB, static_cast<int16_t>(width), static_cast<int16_t>(height));
    setModePalette(&decoded);
    const int colourSamples = gray ? 1 : 3;
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixelCount; ++i) {
        const stbi_uc* in = pixels.get() + i * channels;
        for (int k = 0; k < colourSamples; ++k) {
            decoded.pixels[i * colourSamples + k] = alpha ? overWhite(in[k], in[channels - 1]) : in[k];
        }
    }
    *image = std::move(decoded);
    return true;
}

bool encodePng(const HostImage& image, Bytes* file, std::string* error) {
    const int channels = image.mode == modeRGB ? 3 : 1;
    // Emptied first because appendToBytes only adds to the end.
    file->clear();
    if (!stbi_write_png_to_func(appendToBytes, file, image.cols, image.rows, channels, image.pixels.data(),
                                image.rowBytes())) {
        *error = "the PNG encoder failed";
        return false;
    }
    return true;
}
