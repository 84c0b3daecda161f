// A PNG's image data compressed in bands side by side: rows gather into bands of about
// bandBytes, each band is filtered (per row the filter of the least absolute sum, for 8-bit gray
// and RGB) and deflated by a worker thread, and the bands come out in order as the pieces of
// one zlib stream. Each band's deflate starts from the last 32 KiB of filtered rows before it as
// its dictionary, so the stream is about as small as one deflate of the whole; the file's bytes
// depend on the image and the level alone, never on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The filtered bytes a band gathers before it is deflated; the last band may hold fewer.
const size_t pngBandBytes = 128 * 1024;
// Deflate's window: the bytes before a band that its dictionary holds.
const size_t pngDictionaryBytes = 32 * 1024;

class PngBands {
public:
    // Rows of `rowBytes` bytes, `rows` of them, `pixelBytes` a pixel (filters look that far
    // back); `filtered` chooses a filter per row, else every row is unfiltered. `level` is zlib's.
    // `emit` takes each piece of the stream in order and answers false to stop.
    PngBands(size_t rowBytes, int rows, size_t pixelBytes, bool filtered, int level,
             std::function<bool(const std::vector<uint8_t>&)> emit);
    ~PngBands();  // stops the workers, whatever is left undone
    PngBands(const PngBands&) = delete;
    PngBands& operator=(const PngBands&) = delete;

    // The next row, top first. False once anything failed.
    bool addRow(const uint8_t* row);
    // After the last row: waits for the bands and emits the rest, the stream's end last.
    bool finish();
    // Why it failed, when emit did not stop it.
    const std::string& error() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};
