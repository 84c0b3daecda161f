// Standard input as IN and standard output as OUT: a picture piped in is read as a file of its
// bytes' kind, and a picture piped out is the whole file, byte for byte, with no report.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Pipe {
    const char* name;
    Bytes input;
    const char* out;    // OUT's argument
    const char* saved;  // the same conversion saved to a file, for comparison
};

TEST(PipesTest, PicturesGoThroughStandardInputAndOutput) {
    const Picture picture = testPicture(9, 6, 7);
    const Picture tall = testPicture(13, 300, 20);
    const std::vector<Pipe> pipes = {
        {"png in, bmp out", pngOf(picture), "bmp:-", "same.bmp"},
        {"bmp in, png out", bmpOf(picture, 8), "png:-", "same.png"},
        {"rle8 bmp in by bands, ppm out", bmpOf(tall, 8, 40, 1), "ppm:-", "same.ppm"},
        {"pgm in, bmp out", pnmOf(testPicture(8, 3, 4, true), '5'), "bmp:-", "same.bmp"},
    };
    for (const Pipe& pipe : pipes) {
        SCOPED_TRACE(pipe.name);
        TempFolder folder;
        const std::string in = folder.file("in");
        writeBytes(in, pipe.input);
        const ProgramRun piped = runBmphostOn(in, {"convert", "-", pipe.out});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        const ProgramRun saved = runBmphost({"convert", in, folder.file(pipe.saved)});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(bytesOf(piped.outBytes), readBytes(folder.file(pipe.saved)));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in", pipe.saved}));  // no scratch file left
    }
}

TEST(PipesTest, WhatCannotBePipedIsRefused) {
    TempFolder folder;
    const std::string damaged = folder.file("damaged");
    Bytes cut = bmpOf(testPicture(20, 20, 30), 8);
    cut.resize(cut.size() - 100);
    writeBytes(damaged, cut);
    ProgramRun run = runBmphostOn(damaged, {"convert", "-", "bmp:-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.outBytes, "");  // nothing of a picture that failed
    EXPECT_NE(run.err.find("bmphost: -: "), std::string::npos) << run.err;

    run = runBmphostOn(damaged, {"convert", "-", "-"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard output needs the kind of file to write"), std::string::npos) << run.err;
}

}  // namespace
