/*
 * Chooses the row reader for a file's kind, and words the notes and the size refusal that readers
 * and reports share.
 */
#include "kinds/RowReader.h"

#include "kinds/PnmFiles.h"

std::unique_ptr<RowReader> rowReaderFor(FileKind kind, InputStream* input, const Colour& background) {
    switch (kind) {
#if BMPHOST_READS_JPEG
        case fileJpeg:
            return makeJpegReader(input);
#endif
        case fileGif:
            return makeGifReader(input, background);
#if BMPHOST_READS_TIFF
        case fileTiff:
            return makeTiffReader(input, background);
#endif
#if BMPHOST_READS_WEBP
        case fileWebp:
            return makeWebpReader(input, background);
#endif
        case filePam:
            return makePamReader(input, background);
        default:
            // A kind whose case is compiled out also lands here, so the caller must pass one this
            // build reads. PnmReader::begin() tells P1 to P6 apart itself and refuses other
            // signatures.
            return std::unique_ptr<RowReader>(new PnmReader(input));
    }
}

std::vector<std::string> readNotes(const PictureFacts& facts) {
    std::vector<std::string> notes;
    if (facts.frames > 1) {
        notes.push_back("the first of " + std::to_string(facts.frames) + " " + facts.frameWord + "s, the others left out");
    }
    if (!facts.restProblem.empty()) {
        notes.push_back("the first " + std::string(facts.frameWord) + " alone: what follows it is damaged (" +
                        facts.restProblem + ")");
    }
    return notes;
}

// An empty result means the size fits, so both sides can be stored as int16_t; 0 x 5 is refused
// just as 40000 x 5 is.
std::string sizeProblem(long width, long height) {
    if (width >= 1 && height >= 1 && width <= 32767 && height <= 32767) {
        return std::string();
    }
    return std::to_string(width) + " x " + std::to_string(height) + " pixels: a host image holds 1 to 32767 pixels each way";
}
