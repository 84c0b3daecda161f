// WebP through libwebp, which decodes from memory: IN's stream is read whole, then decoded
// whole, as RGB, or RGB and alpha composited over the background; an animated file's first
// frame is taken from libwebp's frame decoder, which composes it on its canvas. WebP holds
// no resolution, so the picture opens at the host's.
#include <cstring>
#include <new>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "base/ResultCodes.h"
#include "kinds/RowReader.h"
#include "pixels/Compositing.h"
#include "process/Interrupt.h"

namespace {

// The codes left to the default, such as VP8_STATUS_INVALID_PARAM, share one general sentence.
const char* statusSentence(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "not enough memory to decode it";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "its image data is damaged";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "it uses a feature libwebp does not decode";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the file ends inside its image data";
        default:
            return "libwebp cannot decode it";
    }
}

// begin must succeed before the first readRow: it loads the file and describes the picture from
// its headers, and the pixels are decoded only when the first row is asked for. A caller that
// wants just the description and facts_ therefore pays for no decoding. Decoding releases the
// file's bytes, so it can happen only once.
class WebpReader : public RowReader {
public:
    WebpReader(InputStream* input, const Colour& background) : input_(input), background_(background) {}

    bool begin(HostImage* description, std::string* error) override {
        if (!readWhole(error)) {
            return false;
        }
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(file_.data(), file_.size(), &features);
        if (status != VP8_STATUS_OK) {
            *error = statusSentence(status);
            return false;
        }
        animated_ = features.has_animation != 0;
        // An animated file's canvas comes as RGB and alpha, whatever its frames hold.
        alpha_ = features.has_alpha != 0 || animated_;
        if (animated_) {
            // WebPData only points at the bytes in file_ and copies nothing, so file_ must stay
            // unchanged until the demuxer is deleted.
            const WebPData data = {file_.data(), file_.size()};
            WebPDemuxer* demuxer = WebPDemux(&data);
            if (demuxer == nullptr) {
                *error = "its frames cannot be told apart: the file is damaged or cut";
                return false;
            }
            facts_.frames = static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT));
            WebPDemuxDelete(demuxer);
        }
        HostImage image;
        image.mode = modeRGB;
        image.cols = static_cast<int16_t>(features.width);
        image.rows = static_cast<int16_t>(features.height);
        facts_.kind = "WebP";
        // Animation is tested first, because libwebp reports format 0, neither lossy (1) nor
        // lossless (2), for an animated file.
        facts_.form = animated_ ? "animated" : features.format == 2 ? "lossless" : "lossy";
        // The facts tell what the file declares, so they ask has_alpha and not alpha_: an animated
        // file without alpha is reported as RGB with depth 24, though its canvas is decoded to
        // four bytes a pixel.
        facts_.samples = features.has_alpha != 0 ? "RGB and alpha" : "RGB";
        facts_.bitsPerSample = 8;
        facts_.depth = features.has_alpha != 0 ? 32 : 24;
        *description = image;
        image_ = image;
        return true;
    }

    // Gives the next row, from the top down, as 3 bytes a pixel, so row must have room for 3 times
    // the width. nextRow_ counts the calls and is not checked against the height: the caller asks
    // for no more rows than the description has.
    bool readRow(uint8_t* row, std::string* error) override {
        if (pixels_.empty() && !decode(error)) {
            return false;
        }
        const size_t cols = static_cast<size_t>(width_);
        // With a width of 100, the third row (nextRow_ 2) starts at byte 2 * 100 * 4 = 800 with
        // alpha, and at 600 without.
        const uint8_t* read = pixels_.data() + static_cast<size_t>(nextRow_++) * cols * (alpha_ ? 4 : 3);
        if (alpha_) {
            // Gathered with |= so that one composited row keeps the flag set, whatever later rows
            // answer.
            composited_ |= compositeRow(read, cols, 3, background_, row);
        } else {
            std::memcpy(row, read, 3 * cols);
        }
        return true;
    }

private:
    bool readWhole(std::string* error) {
        uint8_t chunk[1 << 16];
        long got = 0;
        try {
            // A positive count is data, 0 ends the file, and a negative count is a failure, sorted
            // out after the loop.
            while ((got = input_->read(chunk, sizeof chunk)) > 0) {
                file_.insert(file_.end(), chunk, chunk + got);
            }
        } catch (const std::bad_alloc&) {
            *error = "not enough memory to hold the file, " + std::to_string(file_.size()) + " bytes and more";
            return false;
        }
        // An interrupt can end the read with a failure as well, so it is asked about first and the
        // user reads "cancelled" instead of a read error.
        if (got < 0) {
            *error = interruptRequested() ? std::string("cancelled") : "cannot read it: " + input_->error();
            return false;
        }
        return true;
    }

    // Fills pixels_ with the whole picture and sets width_, which readRow uses to step from row to
    // row.
    bool decode(std::string* error) {
        width_ = 0;
        if (animated_) {
            return decodeFirstFrame(error);
        }
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config) == 0) {
            *error = "libwebp could not start";
            return false;
        }
        config.output.colorspace = alpha_ ? MODE_RGBA : MODE_RGB;
        // Decoded straight into the rows handed on, so that the pixels are held once.
        width_ = image_.cols;
        // Rows are packed without padding, as readRow expects: 5 pixels of RGB take 15 bytes, and
        // 4 such rows take 60.
        const size_t rowBytes = static_cast<size_t>(width_) * (alpha_ ? 4 : 3);
        try {
            pixels_.resize(rowBytes * static_cast<size_t>(image_.rows));
        } catch (const std::bad_alloc&) {
            *error = "not enough memory for its pixels";
            return false;
        }
        // Marks the buffer as the caller's: libwebp writes into pixels_ within the stride and size
        // given, and WebPFreeDecBuffer leaves that memory alone.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels_.data();
        config.output.u.RGBA.stride = static_cast<int>(rowBytes);
        config.output.u.RGBA.size = pixels_.size();
        const VP8StatusCode status = WebPDecode(file_.data(), file_.size(), &config);
        WebPFreeDecBuffer(&config.output);
        // Assigning an empty vector gives the memory back, which clear() would not have to do. It
        // happens before the status is looked at, so a failed decode releases the file too.
        file_ = std::vector<uint8_t>();
        if (status != VP8_STATUS_OK) {
            *error = statusSentence(status);
            return false;
        }
        return true;
    }

    bool decodeFirstFrame(std::string* error) {
        WebPAnimDecoderOptions options;
        if (WebPAnimDecoderOptionsInit(&options) == 0) {
            *error = "libwebp could not start";
            return false;
        }
        // MODE_RGBA keeps the colours unmultiplied by alpha, four bytes a pixel, to match the step
        // of 4 in readRow.
        options.color_mode = MODE_RGBA;
        const WebPData data = {file_.data(), file_.size()};
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
        WebPAnimInfo info;
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        // The calls run in this order and stop at the first failure, so info and canvas are read
        // below only when all three succeeded.
        const bool decoded = decoder != nullptr && WebPAnimDecoderGetInfo(decoder, &info) != 0 &&
                             WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) != 0;
        if (decoded) {
            width_ = static_cast<int>(info.canvas_width);
            const size_t bytes = 4 * static_cast<size_t>(info.canvas_width) * info.canvas_height;
            // The canvas belongs to the decoder and goes with it, so it is copied before the
            // delete. A canvas of 10 by 4 pixels is 160 bytes.
            pixels_.assign(canvas, canvas + bytes);
        }
        // Also reached with a null decoder, which libwebp accepts here. The decoder reads from
        // file_ while it lives, so it goes first.
        WebPAnimDecoderDelete(decoder);
        file_ = std::vector<uint8_t>();
        if (!decoded) {
            *error = "its first frame cannot be decoded: the file is damaged or cut";
        }
        return decoded;
    }

    // Not owned, and read only during begin.
    InputStream* input_;
    Colour background_;
    // The encoded file, held from begin until the decode.
    std::vector<uint8_t> file_;
    // The decoded rows, top first, with 4 bytes a pixel when alpha_ is set and 3 otherwise; empty
    // means not decoded yet.
    std::vector<uint8_t> pixels_;
    HostImage image_;  // the description: the size decoded
    bool alpha_ = false;
    bool animated_ = false;
    int width_ = 0;
    int nextRow_ = 0;
};

}  // namespace

// The caller owns the reader but keeps the stream, which must last until begin has returned.
std::unique_ptr<RowReader> makeWebpReader(InputStream* input, const Colour& background) {
    return std::unique_ptr<RowReader>(new WebpReader(input, background));
}
