#include "kinds/PngBands.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include <zlib.h>

#include "process/Interrupt.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace {

// Worker threads at most: past this the bands come out faster than a file takes them.
const unsigned mostWorkers = 16;
// Bands under way a worker: enough that none waits for the writer, few enough to bound memory.
const size_t bandsPerWorker = 2;
// zlib's largest memory level: a little smaller output for 256 KiB of state a stream.
const int memoryLevel = 9;

enum Filter : uint8_t { filterNone, filterSub, filterUp, filterAverage, filterPaeth };

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A filtered byte's weight in the choice: its distance from 0 as a signed byte.
unsigned weight(uint8_t value) {
    return value < 128 ? value : 256u - value;
}

// `row` filtered after `prior` (zeros above the top row) into `out`: its filter's byte, then
// the row. Each of the five is made and the one of the least weight kept.
void filterRow(const uint8_t* row, const uint8_t* prior, size_t bytes, size_t pixel, bool choose,
               std::vector<uint8_t>* candidates, uint8_t* out) {
    if (!choose) {
        out[0] = filterNone;
        std::copy(row, row + bytes, out + 1);
        return;
    }
    candidates->resize(5 * bytes);
    uint8_t* sub = candidates->data();
    uint8_t* up = sub + bytes;
    uint8_t* average = up + bytes;
    uint8_t* paethed = average + bytes;
    for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= pixel ? row[i - pixel] : 0;
        const int above = prior[i];
        const int corner = i >= pixel ? prior[i - pixel] : 0;
        sub[i] = static_cast<uint8_t>(row[i] - left);
        up[i] = static_cast<uint8_t>(row[i] - above);
        average[i] = static_cast<uint8_t>(row[i] - ((left + above) >> 1));
        paethed[i] = static_cast<uint8_t>(row[i] - paeth(left, above, corner));
    }
    const uint8_t* made[5] = {row, sub, up, average, paethed};
    unsigned long sums[5] = {};
    for (int f = 0; f < 5; ++f) {
        for (size_t i = 0; i < bytes; ++i) {
            sums[f] += weight(made[f][i]);
        }
    }
    const int best = static_cast<int>(std::min_element(sums, sums + 5) - sums);
    out[0] = static_cast<uint8_t>(best);
    std::copy(made[best], made[best] + bytes, out + 1);
}

struct Band {
    int firstRow = 0;          // the image's row of rows[0]
    int leadRows = 0;          // rows before the band's own, for its first filter and its dictionary
    std::vector<uint8_t> rows; // raw rows: the lead rows, then the band's
    bool last = false;
    // The worker's results.
    bool done = false;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t length = 0;  // the filtered bytes deflated
    std::string error;
};

// zlib's header for a deflate of 32 KiB window at `level`: its level band in FLEVEL.
std::vector<uint8_t> zlibHeader(int level) {
    const int band = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const int method = 0x78;
    int flags = band << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<uint8_t>(method), static_cast<uint8_t>(flags)};
}

}  // namespace

struct PngBands::State {
    size_t rowBytes;
    int rows;
    size_t pixelBytes;
    bool filtered;
    int level;
    std::function<bool(const std::vector<uint8_t>&)> emit;
    int rowsPerBand;
    int dictionaryRows;  // filtered rows that fill the dictionary
    int rowsAdded = 0;
    uLong adler = 1;
    bool headerSent = false;
    bool failed = false;
    std::string error;
    std::unique_ptr<Band> filling;
    std::deque<std::unique_ptr<Band>> underWay;  // in the stream's order
    size_t mostUnderWay = 1;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable finished;
    std::deque<Band*> waiting;
    bool stopping = false;
    std::vector<std::thread> workers;

    void runWorker() {
#if !defined(_WIN32)
        // Signals are bmphost's main thread's to hear.
        sigset_t held;
        sigemptyset(&held);
        for (int number : interruptSignals()) {
            sigaddset(&held, number);
        }
        pthread_sigmask(SIG_BLOCK, &held, nullptr);
#endif
        std::vector<uint8_t> candidates;
        for (;;) {
            Band* band = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                work.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping) {
                    return;
                }
                band = waiting.front();
                waiting.pop_front();
            }
            try {
                compress(band, &candidates);
            } catch (const std::bad_alloc&) {
                band->error = "not enough memory to compress the image";
            }
            std::lock_guard<std::mutex> lock(mutex);
            band->done = true;
            finished.notify_all();
        }
    }

    void compress(Band* band, std::vector<uint8_t>* candidates) {
        const size_t stride = rowBytes + 1;
        const int count = static_cast<int>(band->rows.size() / rowBytes);
        // The first lead row is there only as the prior of the next, unless it is the top row.
        const int from = band->firstRow == 0 ? 0 : 1;
        std::vector<uint8_t> filteredRows(static_cast<size_t>(count - from) * stride);
        const std::vector<uint8_t> zeros(rowBytes, 0);
        for (int k = from; k < count; ++k) {
            const uint8_t* row = band->rows.data() + static_cast<size_t>(k) * rowBytes;
            const uint8_t* prior = k == 0 ? zeros.data() : row - rowBytes;
            filterRow(row, prior, rowBytes, pixelBytes, filtered, candidates,
                      filteredRows.data() + static_cast<size_t>(k - from) * stride);
        }
        const size_t dictionary = static_cast<size_t>(band->leadRows - from) * stride;
        const uint8_t* data = filteredRows.data() + dictionary;
        band->length = filteredRows.size() - dictionary;
        band->adler = adler32(1, data, static_cast<uInt>(band->length));

        z_stream stream = {};
        const int strategy = filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        if (deflateInit2(&stream, level, Z_DEFLATED, -15, memoryLevel, strategy) != Z_OK) {
            band->error = "zlib could not start: not enough memory";
            return;
        }
        const size_t kept = std::min(dictionary, pngDictionaryBytes);
        if (kept > 0) {
            deflateSetDictionary(&stream, data - kept, static_cast<uInt>(kept));
        }
        // Room for the worst case and the flush's marker; more is asked for if it falls short.
        band->deflated.resize(deflateBound(&stream, band->length) + 16);
        stream.next_in = const_cast<uint8_t*>(data);
        stream.avail_in = static_cast<uInt>(band->length);
        const int flush = band->last ? Z_FINISH : Z_SYNC_FLUSH;
        int status = Z_OK;
        do {
            if (stream.total_out == band->deflated.size()) {
                band->deflated.resize(band->deflated.size() * 2);
            }
            stream.next_out = band->deflated.data() + stream.total_out;
            stream.avail_out = static_cast<uInt>(band->deflated.size() - stream.total_out);
            status = deflate(&stream, flush);
        } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0 || band->last));
        band->deflated.resize(stream.total_out);
        deflateEnd(&stream);
        if (status != (band->last ? Z_STREAM_END : Z_OK) && status != Z_BUF_ERROR) {
            band->error = "zlib failed to compress the image";
        }
    }

    void fail(const std::string& reason) {
        failed = true;
        if (error.empty()) {
            error = reason;
        }
    }

    // Emits the bands at the front that are done, waiting for them while more than `allowed`
    // are under way.
    bool emitDone(size_t allowed) {
        while (!failed && !underWay.empty()) {
            Band* front = underWay.front().get();
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (underWay.size() > allowed) {
                    finished.wait(lock, [front] { return front->done; });
                } else if (!front->done) {
                    return true;
                }
            }
            if (!front->error.empty()) {
                fail(front->error);
                return false;
            }
            std::vector<uint8_t> piece;
            if (!headerSent) {
                piece = zlibHeader(level);
                headerSent = true;
            }
            piece.insert(piece.end(), front->deflated.begin(), front->deflated.end());
            adler = adler32_combine(adler, front->adler, static_cast<z_off_t>(front->length));
            if (front->last) {
                for (int shift = 24; shift >= 0; shift -= 8) {
                    piece.push_back(static_cast<uint8_t>(adler >> shift));
                }
            }
            if (!emit(piece)) {
                failed = true;
                return false;
            }
            underWay.pop_front();
        }
        return !failed;
    }

    // Starts a band with the rows before it that its filters and dictionary need.
    void startBand() {
        filling.reset(new Band);
        filling->leadRows = static_cast<int>(leadRows.size() / rowBytes);
        filling->firstRow = rowsAdded - filling->leadRows;
        filling->rows.reserve(leadRows.size() + static_cast<size_t>(rowsPerBand) * rowBytes);
        filling->rows.assign(leadRows.begin(), leadRows.end());
    }

    void submit() {
        Band* band = filling.get();
        band->last = rowsAdded == rows;
        // The next band's lead rows: this band's last ones.
        const size_t had = band->rows.size() / rowBytes;
        const size_t lead = std::min(had, static_cast<size_t>(dictionaryRows) + 1);
        leadRows.assign(band->rows.end() - static_cast<long>(lead * rowBytes), band->rows.end());
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(band);
        underWay.push_back(std::move(filling));
        work.notify_one();
    }

    std::vector<uint8_t> leadRows;
};

PngBands::PngBands(size_t rowBytes, int rows, size_t pixelBytes, bool filtered, int level,
                   std::function<bool(const std::vector<uint8_t>&)> emit)
    : state_(new State) {
    State& s = *state_;
    s.rowBytes = rowBytes;
    s.rows = rows;
    s.pixelBytes = pixelBytes;
    s.filtered = filtered;
    s.level = level;
    s.emit = std::move(emit);
    const size_t stride = rowBytes + 1;
    s.rowsPerBand = static_cast<int>(std::max<size_t>(1, pngBandBytes / stride));
    s.dictionaryRows = static_cast<int>((pngDictionaryBytes + stride - 1) / stride);
    const int bands = (rows + s.rowsPerBand - 1) / s.rowsPerBand;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min({cores, mostWorkers, static_cast<unsigned>(std::max(bands, 1))});
    s.mostUnderWay = workers * bandsPerWorker;
    for (unsigned k = 0; k < workers; ++k) {
        s.workers.emplace_back([&s] { s.runWorker(); });
    }
}

PngBands::~PngBands() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->work.notify_all();
    }
    for (std::thread& worker : state_->workers) {
        worker.join();
    }
}

bool PngBands::addRow(const uint8_t* row) {
    State& s = *state_;
    if (s.failed) {
        return false;
    }
    try {
        if (s.filling == nullptr) {
            s.startBand();
        }
        s.filling->rows.insert(s.filling->rows.end(), row, row + s.rowBytes);
        ++s.rowsAdded;
        const int own = static_cast<int>(s.filling->rows.size() / s.rowBytes) - s.filling->leadRows;
        if (own == s.rowsPerBand || s.rowsAdded == s.rows) {
            s.submit();
            if (!s.emitDone(s.mostUnderWay - 1)) {
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        s.fail("not enough memory to compress the image");
    }
    return !s.failed;
}

bool PngBands::finish() {
    State& s = *state_;
    if (!s.failed && s.rowsAdded != s.rows) {
        s.fail("the image ended before its last row");
    }
    return !s.failed && s.emitDone(0);
}

const std::string& PngBands::error() const {
    return state_->error;
}
