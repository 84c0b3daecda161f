// GIF through giflib, read from IN's stream: the first frame, on a canvas of the logical
// screen's size, as an indexed image with the frame's palette (its own, or else the file's).
// A transparent entry takes the background colour; the canvas around a smaller frame is that
// entry where there is one, the screen's background entry otherwise. A frame that is not
// interlaced passes its rows on one at a time; an interlaced one, whose rows come in four
// passes, is held whole first. The frames after the first are counted, not decoded.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "base/ResultCodes.h"
#include "kinds/RowReader.h"
#include "pixels/Compositing.h"
#include "process/Interrupt.h"

namespace {

// The rows of an interlaced frame, pass by pass: the first row and the step of each.
const int interlaceStart[] = {0, 4, 2, 1};
const int interlaceStep[] = {8, 8, 4, 2};

// begin() must succeed first, since the other calls use the frame it found; then readRow() once
// for each canvas row from the top, if rows are wanted, and end() last.
class GifReader : public RowReader {
public:
    GifReader(InputStream* input, const Colour& background) : input_(input), background_(background) {}
    ~GifReader() override {
        if (gif_ != nullptr) {
            int ignored = 0;
            DGifCloseFile(gif_, &ignored);
        }
    }

    bool begin(HostImage* description, std::string* error) override {
        int code = 0;
        part_ = "its header";
        // `this` becomes the UserData that readInput casts back, so the object must stay where it
        // is while the file is open.
        gif_ = DGifOpen(this, readInput, &code);
        if (gif_ == nullptr) {
            return fail(code, error);
        }
        if (!findFirstFrame()) {
            return fail(gif_->Error, error);
        }
        const GifImageDesc& frame = gif_->Image;
        // The frame's own palette goes before the file's.
        const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
        if (colours == nullptr) {
            *error = "its first frame has no palette, and neither has the file";
            return false;
        }
        // The canvas grows when the frame passes the screen's edge: a screen 100 wide with a frame
        // 20 wide at 90 gives 110. readRow relies on this to write the frame's row inside the
        // canvas.
        const long width = std::max<long>(gif_->SWidth, static_cast<long>(frame.Left) + frame.Width);
        const long height = std::max<long>(gif_->SHeight, static_cast<long>(frame.Top) + frame.Height);
        // Checked before the casts to int16_t below, which could not hold a larger size.
        const std::string tooLarge = sizeProblem(width, height);
        if (!tooLarge.empty() || frame.Width < 1 || frame.Height < 1) {
            *error = !tooLarge.empty() ? tooLarge : "its first frame is empty";
            return false;
        }
        HostImage image;
        image.mode = modeIndexed;
        image.cols = static_cast<int16_t>(width);
        image.rows = static_cast<int16_t>(height);
        const int entries = std::min(colours->ColorCount, 256);
        for (int index = 0; index < entries; ++index) {
            const GifColorType& entry = colours->Colors[index];
            // Compositing is done in the palette: the transparent entry takes the background's
            // colour, and the pixels keep their indices.
            const bool clear = index == transparent_;
            image.palette[0][index] = clear ? background_.red : entry.Red;
            image.palette[1][index] = clear ? background_.green : entry.Green;
            image.palette[2][index] = clear ? background_.blue : entry.Blue;
        }
        padPalette(&image, entries);
        // A transparent index past the palette's end changed no entry above, so it does not count.
        composited_ = transparent_ >= 0 && transparent_ < entries;
        // Around a smaller frame: the transparent entry, else the screen's background.
        filler_ = static_cast<uint8_t>(transparent_ >= 0 ? transparent_ : std::min(gif_->SBackGroundColor, 255));
        cols_ = static_cast<size_t>(width);
        *description = image;
        facts_.kind = "GIF";
        facts_.form = std::string(DGifGetGifVersion(gif_)) + (frame.Interlace ? ", interlaced" : "");
        facts_.samples = "palette";
        facts_.bitsPerSample = colours->BitsPerPixel;
        facts_.depth = colours->BitsPerPixel;
        facts_.paletteEntries = colours->ColorCount;
        part_ = "its first frame";
        return true;
    }

    bool readRow(uint8_t* row, std::string* error) override {
        const GifImageDesc& frame = gif_->Image;
        // Counts rows of the canvas, not of the frame; y - frame.Top is the frame's row.
        const int y = nextRow_++;
        std::memset(row, filler_, cols_);
        if (y < frame.Top || y >= frame.Top + frame.Height) {
            return true;
        }
        uint8_t* inFrame = row + frame.Left;
        if (!frame.Interlace) {
            // giflib decodes the frame's lines one after another, so the rows have to be asked for
            // in order.
            if (DGifGetLine(gif_, inFrame, frame.Width) == GIF_ERROR) {
                return fail(gif_->Error, error);
            }
            // end() compares this with the frame's height to know whether image data is still
            // waiting in the stream.
            ++framesRows_;
            return true;
        }
        // The first row inside the frame decodes all of it; later rows are copied from held_.
        if (held_.empty() && !holdInterlaced()) {
            return fail(gif_->Error, error);
        }
        const size_t width = static_cast<size_t>(frame.Width);
        std::memcpy(inFrame, held_.data() + static_cast<size_t>(y - frame.Top) * width, width);
        return true;
    }

    void end() override {
        // The rest of the first frame, when its rows were not read (info), then the frames after.
        const GifImageDesc& frame = gif_->Image;
        const bool frameRead = framesRows_ == frame.Height || !held_.empty();
        // Data left unread has to be skipped, or the next record type would be read from the
        // middle of the image.
        if (!frameRead && !skipImageData()) {
            return noteDamage();
        }
        part_ = "the frames after its first";
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(gif_, &record) == GIF_ERROR) {
                return noteDamage();
            }
            if (record == TERMINATE_RECORD_TYPE) {
                return;
            }
            if (record == EXTENSION_RECORD_TYPE && !skipExtension()) {
                return noteDamage();
            }
            if (record == IMAGE_DESC_RECORD_TYPE) {
                // This overwrites gif_->Image with the later frame, so readRow() must not be
                // called after end().
                if (DGifGetImageDesc(gif_) == GIF_ERROR || !skipImageData()) {
                    return noteDamage();
                }
                // Counted only once its data was skipped whole; a frame cut short is not.
                ++facts_.frames;
            }
        }
    }

private:
    // Static because giflib takes a plain function. A short read returns 0, which giflib treats as
    // a failed read.
    static int readInput(GifFileType* gif, GifByteType* into, int count) {
        GifReader* reader = static_cast<GifReader*>(gif->UserData);
        const bool whole = reader->input_->readAll(into, static_cast<size_t>(count));
        // A short read without a stream error means the file ended; the flag stays set so that
        // fail() can say so.
        reader->ended_ = reader->ended_ || (!whole && reader->input_->error().empty());
        return whole ? count : 0;
    }

    // The records up to the first image, taking the transparent entry from its graphic control.
    bool findFirstFrame() {
        part_ = "its records before the first frame";
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(gif_, &record) == GIF_ERROR) {
                return false;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                // A terminator is a valid record and sets no error in giflib, so one is set here
                // for fail() to name.
                gif_->Error = D_GIF_ERR_NO_IMAG_DSCR;
                return false;
            }
            if (record == IMAGE_DESC_RECORD_TYPE) {
                return DGifGetImageDesc(gif_) != GIF_ERROR;
            }
            if (record == EXTENSION_RECORD_TYPE && !skipExtension()) {
                return false;
            }
        }
    }

    bool skipExtension() {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) {
            return false;
        }
        // Only a control block before the first image counts; those of later frames, met from
        // end(), must not change the entry.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && facts_.frames == 1 && gif_->ImageCount == 0) {
            GraphicsControlBlock control;
            // The first byte of an extension block is its length, so the data starts at block + 1.
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparent_ = control.TransparentColor;
            }
        }
        // All sub-blocks must be read, up to the null that ends them, before the next record can
        // be.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) {
                return false;
            }
        }
        return true;
    }

    // Walks the compressed blocks without decoding them, up to the null block that ends the image.
    bool skipImageData() {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif_, &codeSize, &block) == GIF_ERROR) {
            return false;
        }
        while (block != nullptr) {
            if (DGifGetCodeNext(gif_, &block) == GIF_ERROR) {
                return false;
            }
        }
        return true;
    }

    bool holdInterlaced() {
        const GifImageDesc& frame = gif_->Image;
        const size_t width = static_cast<size_t>(frame.Width);
        held_.assign(width * static_cast<size_t>(frame.Height), filler_);
        for (int pass = 0; pass < 4; ++pass) {
            // For 10 rows the passes fill 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
            for (int y = interlaceStart[pass]; y < frame.Height; y += interlaceStep[pass]) {
                if (rowInterrupted() || DGifGetLine(gif_, held_.data() + static_cast<size_t>(y) * width, frame.Width) == GIF_ERROR) {
                    // Emptied so that a frame held in part is not taken for a whole one by
                    // readRow() or end().
                    held_.clear();
                    return false;
                }
            }
        }
        return true;
    }

    // Trouble after the first frame does not fail the reading; it is kept in the facts as text.
    void noteDamage() {
        std::string reason;
        fail(gif_->Error, &reason);
        facts_.restProblem = reason;
    }

    // Interrupts, stream errors and an early end all reach giflib as a failed read, so they are
    // tested first and giflib's own code is used last. It returns false so that callers can return
    // it directly.
    bool fail(int code, std::string* error) {
        *error = interruptRequested()           ? std::string("cancelled")
                 : !input_->error().empty() ? "cannot read it: " + input_->error()
                 : ended_                   ? "the file ends inside " + std::string(part_)
                                            : std::string("giflib: ") + GifErrorString(code);
        return false;
    }

    // Not owned: the destructor leaves it alone, so it must outlive the reader.
    InputStream* input_;
    Colour background_;
    GifFileType* gif_ = nullptr;
    const char* part_ = "";
    bool ended_ = false;
    // -1 when no entry is transparent; 0 is a real index.
    int transparent_ = -1;
    uint8_t filler_ = 0;
    size_t cols_ = 0;
    int nextRow_ = 0;
    int framesRows_ = 0;  // of a frame that is not interlaced, read by DGifGetLine
    std::vector<uint8_t> held_;
};

}  // namespace

std::unique_ptr<RowReader> makeGifReader(InputStream* input, const Colour& background) {
    return std::unique_ptr<RowReader>(new GifReader(input, background));
}
