// JPEG through libjpeg-turbo, read from IN's stream by a source manager of its own and decoded
// a row at a time: gray files open as gray images, CMYK and YCCK as RGB (Adobe's inverted
// samples undone), every other colour space as RGB, by the library's own conversion. A JFIF
// density in dots per inch or per centimetre gives the resolution. libjpeg's errors end the
// reading with its sentence, and its warnings (damaged data it decodes past) are kept for the
// user; a file that ends before its last row is refused. Each call into libjpeg sits in a
// small function with its own setjmp, which holds nothing that a jump back could leave half
// made.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "base/ResultCodes.h"
#include "kinds/RowReader.h"
#include "process/Interrupt.h"

namespace {

const double centimetresPerInch = 2.54;
// libjpeg's warnings kept for the user: a damaged file can give one for each of its blocks.
const size_t keptWarnings = 4;

struct JpegState {
    jpeg_decompress_struct decompress;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    InputStream* input = nullptr;
    std::string error;
    const char* part = "its header";  // where the file is being read, for a file cut short
    std::vector<std::string> warnings;
    JOCTET buffer[1 << 14];
};

JpegState* stateOf(j_common_ptr common) {
    return static_cast<JpegState*>(common->client_data);
}

void onError(j_common_ptr common) {
    JpegState* state = stateOf(common);
    if (state->error.empty()) {
        char message[JMSG_LENGTH_MAX];
        common->err->format_message(common, message);
        state->error = std::string("libjpeg: ") + message;
    }
    std::longjmp(state->jump, 1);
}

void onMessage(j_common_ptr common, int level) {
    JpegState* state = stateOf(common);
    if (level >= 0 || state->warnings.size() >= keptWarnings) {
        return;  // trace messages, or more warnings of the same damage
    }
    char message[JMSG_LENGTH_MAX];
    common->err->format_message(common, message);
    state->warnings.push_back(std::string("libjpeg warns: ") + message);
}

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr decompress) {
    JpegState* state = stateOf(reinterpret_cast<j_common_ptr>(decompress));
    const long got = state->input->read(state->buffer, sizeof state->buffer);
    if (got <= 0) {
        // A file cut short is refused: libjpeg would go on with gray rows.
        state->error = interruptRequested()                 ? std::string("cancelled")
                       : !state->input->error().empty() ? "cannot read it: " + state->input->error()
                                                        : "the file ends inside " + std::string(state->part);
        std::longjmp(state->jump, 1);
    }
    decompress->src->next_input_byte = state->buffer;
    decompress->src->bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void skipSource(j_decompress_ptr decompress, long count) {
    jpeg_source_mgr* source = decompress->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        fillSource(decompress);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void endSource(j_decompress_ptr) {}

const char* colourSpaceName(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return "gray";
        case JCS_RGB:
            return "RGB";
        case JCS_YCbCr:
            return "YCbCr";
        case JCS_CMYK:
            return "CMYK";
        case JCS_YCCK:
            return "YCCK";
        default:
            return "unknown colour space";
    }
}

class JpegReader : public RowReader {
public:
    explicit JpegReader(InputStream* input) {
        state_.input = input;
        state_.decompress.err = jpeg_std_error(&state_.errors);
        state_.errors.error_exit = onError;
        state_.errors.emit_message = onMessage;
        state_.decompress.client_data = &state_;
        created_ = create();
    }
    ~JpegReader() override {
        if (created_) {
            jpeg_destroy_decompress(&state_.decompress);
        }
    }

    bool begin(HostImage* description, std::string* error) override {
        if (!created_ || !readHeader()) {
            return failed(error);
        }
        const jpeg_decompress_struct& d = state_.decompress;
        const std::string tooLarge = sizeProblem(static_cast<long>(d.image_width), static_cast<long>(d.image_height));
        if (!tooLarge.empty()) {
            *error = tooLarge;
            return false;
        }
        state_.part = "its image data";
        cmyk_ = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
        state_.decompress.out_color_space = d.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk_ ? JCS_CMYK : JCS_RGB;
        if (!start()) {
            return failed(error);
        }
        HostImage image;
        image.mode = d.out_color_space == JCS_GRAYSCALE ? int16_t(modeGray) : int16_t(modeRGB);
        image.cols = static_cast<int16_t>(d.output_width);
        image.rows = static_cast<int16_t>(d.output_height);
        setModePalette(&image);
        const double perInch = d.density_unit == 1 ? 1 : d.density_unit == 2 ? centimetresPerInch : 0;
        facts_.resolution = d.saw_JFIF_marker && setDotsPerInch(d.X_density * perInch, d.Y_density * perInch, &image);
        *description = image;
        facts_.kind = "JPEG";
        facts_.form = std::string(d.progressive_mode ? "progressive" : "sequential") +
                      (d.arith_code ? ", arithmetic coding" : "");
        facts_.samples = colourSpaceName(d.jpeg_color_space);
        facts_.bitsPerSample = d.data_precision;
        facts_.depth = d.num_components * d.data_precision;
        if (cmyk_) {
            cmykRow_.resize(4 * static_cast<size_t>(d.output_width));
        }
        return true;
    }

    bool readRow(uint8_t* row, std::string* error) override {
        if (!readScanline(cmyk_ ? cmykRow_.data() : row)) {
            return failed(error);
        }
        if (cmyk_) {
            toRgb(row);
        }
        return true;
    }

    const std::vector<std::string>& warnings() const override { return state_.warnings; }

private:
    bool create() {
        if (setjmp(state_.jump)) {
            return false;
        }
        jpeg_create_decompress(&state_.decompress);
        state_.source.init_source = startSource;
        state_.source.fill_input_buffer = fillSource;
        state_.source.skip_input_data = skipSource;
        state_.source.resync_to_restart = jpeg_resync_to_restart;
        state_.source.term_source = endSource;
        state_.source.bytes_in_buffer = 0;
        state_.source.next_input_byte = nullptr;
        state_.decompress.src = &state_.source;
        return true;
    }

    bool readHeader() {
        if (setjmp(state_.jump)) {
            return false;
        }
        jpeg_read_header(&state_.decompress, TRUE);
        return true;
    }

    bool start() {
        if (setjmp(state_.jump)) {
            return false;
        }
        jpeg_start_decompress(&state_.decompress);
        return true;
    }

    bool readScanline(uint8_t* into) {
        if (setjmp(state_.jump)) {
            return false;
        }
        JSAMPROW rows[1] = {into};
        return jpeg_read_scanlines(&state_.decompress, rows, 1) == 1 ||
               (state_.error = "the file ends inside its image data", false);
    }

    // CMYK as RGB: what is left of white under the black ink, less each colour's ink of it,
    // rounded as a product over 255 is. Adobe's files store every sample inverted.
    void toRgb(uint8_t* row) const {
        const bool inverted = state_.decompress.saw_Adobe_marker != 0;
        const size_t cols = state_.decompress.output_width;
        for (size_t x = 0; x < cols; ++x) {
            const uint8_t* ink = &cmykRow_[4 * x];
            const int white = inverted ? ink[3] : 255 - ink[3];
            for (int k = 0; k < 3; ++k) {
                const int colour = inverted ? 255 - ink[k] : ink[k];
                const int product = colour * white + 128;
                row[3 * x + static_cast<size_t>(k)] = static_cast<uint8_t>(white - ((product + (product >> 8)) >> 8));
            }
        }
    }

    bool failed(std::string* error) {
        *error = state_.error.empty() ? std::string("libjpeg could not start: not enough memory") : state_.error;
        return false;
    }

    JpegState state_;
    bool created_ = false;
    bool cmyk_ = false;
    std::vector<uint8_t> cmykRow_;
};

}  // namespace

std::unique_ptr<RowReader> makeJpegReader(InputStream* input) {
    return std::unique_ptr<RowReader>(new JpegReader(input));
}
