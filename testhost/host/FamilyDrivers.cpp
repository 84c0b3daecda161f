// The phase families, driven in the order a host calls them, with the area's rows moved
// between the stripe buffer and the host's image after every call that leaves pixels set.
#include <algorithm>
#include <cstring>
#include <new>

#include "StripeCopy.h"
#include "TestHostState.h"
#include "base/Phases.h"

namespace {

// A family's result is the first non-zero result of its calls.
void keepFirst(int16_t* result, int16_t next) {
    if (*result == 0) {
        *result = next;
    }
}

}  // namespace

// Clears what the module is to set in its start call. With pixels null, a start that hands over no
// stripe makes runContinues return 0 without a continue call; the plane order starts as the
// identity, so plane n lies at n * planeStep unless the module changes it.
void TestHost::prepareStart() {
    block_.pixels = nullptr;
    block_.area = ImageArea{0, 0, 0, 0};
    block_.planeOrder[0] = 0;
    block_.planeOrder[1] = 1;
    block_.planeOrder[2] = 2;
}

void TestHost::describeImage(const HostImage& image) {
    block_.mode = image.mode;
    block_.rows = image.rows;
    block_.cols = image.cols;
    block_.resX = image.resX;
    block_.resY = image.resY;
    std::memcpy(block_.palette, image.palette, sizeof block_.palette);
}

HostImage TestHost::describedImage() const {
    HostImage image;
    image.mode = block_.mode;
    image.rows = block_.rows;
    image.cols = block_.cols;
    image.resX = block_.resX;
    image.resY = block_.resY;
    std::memcpy(image.palette, block_.palette, sizeof image.palette);
    const size_t bytes = static_cast<size_t>(image.rowBytes()) * static_cast<size_t>(std::max<int16_t>(image.rows, 0));
    // With a bandHook the rows go out band by band and the whole image is not held. Otherwise an
    // image over largestImageBytes, or one whose memory cannot be had, keeps empty pixels: the run
    // goes on, but the stripe copies find no storage and move nothing.
    if (!bandHook && bytes <= largestImageBytes) {
        try {
            image.pixels.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            image.pixels.clear();  // not held, as an image over the limit
        }
    }
    return image;
}

bool TestHost::moveBand(const HostImage& described, bool reading) {
    StripeLayout layout = stripeLayoutOf(block_);
    const int16_t top = std::max<int16_t>(layout.area.top, 0);
    const int16_t bottom = std::min<int16_t>(layout.area.bottom, described.rows);
    if (bottom <= top) {
        return true;  // no row of the image to move
    }
    HostImage band;
    band.mode = described.mode;
    band.cols = described.cols;
    band.rows = static_cast<int16_t>(bottom - top);
    band.resX = described.resX;
    band.resY = described.resY;
    std::memcpy(band.palette, described.palette, sizeof band.palette);
    band.pixels.assign(static_cast<size_t>(band.rowBytes()) * static_cast<size_t>(band.rows), 0);
    // The same rows, counted from the band's first.
    layout.area.top = static_cast<int16_t>(layout.area.top - top);
    layout.area.bottom = static_cast<int16_t>(layout.area.bottom - top);
    if (!areaInsideBuffer(band, &layout)) {
        return true;  // counted as outside the buffer, not moved
    }
    if (reading) {
        stripeMoves.toImage(layout, block_.pixels, &band);
        return bandHook(band, top, described.rows);
    }
    if (!bandSource(top, &band)) {
        return false;
    }
    stripeMoves.fromImage(layout, band, block_.pixels);
    return true;
}

bool TestHost::areaInsideBuffer(const HostImage& image, const StripeLayout* layout) {
    int64_t lowest = 0;
    int64_t end = 0;
    if (!stripeSpan(layout != nullptr ? *layout : stripeLayoutOf(block_), image, &lowest, &end)) {
        return false;  // nothing of the image to move
    }
    for (const auto& buffer : state_->buffers) {
        const uint8_t* start = buffer.second.data.get();
        if (block_.pixels >= start && block_.pixels < start + buffer.second.size) {
            const int64_t offset = block_.pixels - start;
            // Both ends are checked because a negative lineStep reaches back from pixels: 4 rows
            // from the area's top at -12 have row offsets 0 to -36, so with samples starting at
            // offset 0 pixels must lie at least 36 bytes into the buffer.
            if (offset + lowest >= 0 && offset + end <= buffer.second.size) {
                return true;
            }
            break;
        }
    }
    // Reached when no buffer holds the pointer or the span leaves the one that does; an area with
    // nothing to move returned earlier and is not counted.
    ++state_->counters.areasOutsideBuffer;
    return false;
}

int16_t TestHost::runContinues(int16_t selector, int16_t rows, const std::function<bool()>& moveArea, int* calls) {
    // Every call that leaves pixels set hands over at least one row, and one more finds none.
    const int mostCalls = std::max<int>(rows, 0) + 2;
    // The stripe set by the start call or the last continue call is moved before the next call,
    // which may reuse the buffer. The loop ends well when the module leaves pixels null.
    while (block_.pixels != nullptr) {
        state_->counters.areas.push_back(block_.area);
        if (!moveArea()) {
            return hostBandRefused;
        }
        // For 10 rows the limit is 12 continue calls: a module that still has pixels set after the
        // twelfth gets its area moved once more and the run ends in hostRunaway.
        if (*calls >= mostCalls) {
            return hostRunaway;
        }
        const int16_t result = call(selector);
        ++*calls;
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

TestHost::ReadOutcome TestHost::readFile(const std::string& path, int16_t modeMask) {
    ReadOutcome outcome;
    newDocument();
    if (!openForReading(path)) {
        outcome.result = hostOpenFailed;
        return outcome;
    }
    block_.modeMask = modeMask;
    block_.resX = HostImage().resX;
    block_.resY = HostImage().resY;
    outcome.result = call(selectorReadPrepare);
    if (outcome.result == 0) {
        prepareStart();
        outcome.result = call(selectorReadStart);
    }
    if (outcome.result == 0) {
        outcome.image = describedImage();
        HostImage& image = outcome.image;
        outcome.result = runContinues(selectorReadContinue, image.rows, [&] {
            if (bandHook) {
                return moveBand(image, true);
            }
            if (areaInsideBuffer(image)) {
                stripeMoves.toImage(stripeLayoutOf(block_), block_.pixels, &image);
            }
            return true;
        }, &outcome.continueCalls);
        keepFirst(&outcome.result, call(selectorReadFinish));
    }
    closeFile();
    return outcome;
}

int16_t TestHost::runOptions(const HostImage& image) {
    describeImage(image);
    int16_t result = call(selectorOptionsPrepare);
    if (result == 0) {
        result = call(selectorOptionsStart);
    }
    if (result == 0) {
        result = call(selectorOptionsFinish);
    }
    return result;
}

TestHost::EstimateOutcome TestHost::runEstimate(const HostImage& image) {
    EstimateOutcome outcome;
    describeImage(image);
    outcome.result = call(selectorEstimatePrepare);
    if (outcome.result == 0) {
        prepareStart();
        outcome.result = call(selectorEstimateStart);
    }
    if (outcome.result == 0) {
        outcome.result = runContinues(selectorEstimateContinue, image.rows, [&] {
            if (bandSource) {
                return moveBand(image, false);
            }
            if (areaInsideBuffer(image)) {
                stripeMoves.fromImage(stripeLayoutOf(block_), image, block_.pixels);
            }
            return true;
        }, &outcome.continueCalls);
        keepFirst(&outcome.result, call(selectorEstimateFinish));
    }
    outcome.minFileBytes = block_.minFileBytes;
    outcome.maxFileBytes = block_.maxFileBytes;
    return outcome;
}

int16_t TestHost::writeFile(const std::string& path, const HostImage& image) {
    if (!openForWriting(path)) {
        return hostOpenFailed;
    }
    const int16_t result = writeOpenFile(image);
    closeFile();
    return result;
}

int16_t TestHost::writeOpenFile(const HostImage& image) {
    describeImage(image);
    int16_t result = call(selectorWritePrepare);
    if (result == 0) {
        prepareStart();
        result = call(selectorWriteStart);
    }
    if (result == 0) {
        int continueCalls = 0;
        result = runContinues(selectorWriteContinue, image.rows, [&] {
            if (bandSource) {
                return moveBand(image, false);
            }
            if (areaInsideBuffer(image)) {
                stripeMoves.fromImage(stripeLayoutOf(block_), image, block_.pixels);
            }
            return true;
        }, &continueCalls);
        keepFirst(&result, call(selectorWriteFinish));
    }
    return result;
}

TestHost::SaveOutcome TestHost::saveFile(const std::string& path, const HostImage& image) {
    SaveOutcome outcome;
    // Opening for writing empties an existing file, so the options and estimate families must
    // succeed first; a failure in either returns before the file at path is opened.
    outcome.result = runOptions(image);
    if (outcome.result != 0) {
        return outcome;
    }
    outcome.estimate = runEstimate(image);
    outcome.result = outcome.estimate.result;
    if (outcome.result != 0) {
        return outcome;
    }
    outcome.result = writeFile(path, image);
    return outcome;
}
