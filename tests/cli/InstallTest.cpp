// `cmake --install` of the build into a fresh prefix: bmphost runs from bin/ and finds its
// module without --module, its manual page renders without a warning, and its completion works
// in a shell that has read nothing else.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

#if !defined(_WIN32)
namespace {

const char* const completionScript = R"(source "$1" || exit 1
complete -p bmphost
ask() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _bmphost; echo "${COMPREPLY[*]}"; }
ask bmphost ''
ask bmphost convert --d
ask bmphost convert in.png out.bmp --depth ''
ask bmphost convert a.png folder --to p
ask bmphost info --module "$2"
)";

TEST(InstallTest, BmphostRunsFromItsPrefixWithItsModuleManualAndCompletion) {
    TempFolder prefix;
    const ProgramRun install = runProgram({VORI7_CMAKE_COMMAND, "--install", VORI7_BUILD_DIR, "--prefix", prefix.file("")});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string bmphost = prefix.file("bin/bmphost");

    const ProgramRun version = runProgram({bmphost, "--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, runBmphost({"--version"}).out);
    // A BMP goes through the module, which the installed bmphost finds by itself.
    TempFolder folder;
    writeBytes(folder.file("in.bmp"), bmpOf(testPicture(4, 3, 3), 8));
    const ProgramRun info = runProgram({bmphost, "info", folder.file("in.bmp")});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("opens as     indexed image"), std::string::npos) << info.out;

    const ProgramRun manual = runProgram({"/usr/bin/man", "--warnings", "-l", prefix.file("share/man/man1/bmphost.1")},
                                         {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}});
    EXPECT_EQ(manual.status, 0);
    EXPECT_EQ(manual.err, "");
    EXPECT_NE(manual.out.find("bmphost convert IN OUT"), std::string::npos) << manual.out;

    const ProgramRun completion =
        runProgram({"/bin/bash", "--norc", "--noprofile", "-c", completionScript, "bash",
                    prefix.file("share/bash-completion/completions/bmphost"), prefix.file("bin/bm")});
    EXPECT_EQ(completion.err, "");
    EXPECT_EQ(completion.out, "complete -o filenames -F _bmphost bmphost\n"
                              "info convert -h --help --version\n"
                              "--dither --depth --dialog\n"
                              "1 4 8 24\n"
                              "png pnm ppm pgm pbm\n" +
                                  prefix.file("bin/bmphost") + "\n");
}

}  // namespace
#endif
