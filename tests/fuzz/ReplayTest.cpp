// Every input kept in the tree, run through its target as an ordinary test: the seed corpora
// (corpus/<target>/), the inputs that long fuzz runs found to reach further (found/<target>/),
// and the files that once made a target fail (regressions/<target>/). A broken rule fails the
// test with the file's name instead of aborting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"

namespace {

struct NamedTarget {
    const char* name;
    FuzzTarget run;
};

const NamedTarget targets[] = {
    {"read", fuzzReadFamily},
    {"rle", fuzzRleDecoders},
    {"save", fuzzSaveFamilies},
    {"options", fuzzOptionsStep},
};

std::vector<std::string> brokenRules;

void collectFailure(const std::string& what) {
    brokenRules.push_back(what);
}

std::vector<std::filesystem::path> keptInputs(const std::string& target) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"corpus", "found", "regressions"}) {
        const std::filesystem::path path = std::filesystem::path(VORI7_FUZZ_FOLDER) / folder / target;
        if (!std::filesystem::is_directory(path)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ReplayTest : public ::testing::TestWithParam<NamedTarget> {};

TEST_P(ReplayTest, EveryKeptInputHoldsEveryRule) {
    const NamedTarget& target = GetParam();
    const std::vector<std::filesystem::path> files = keptInputs(target.name);
    ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;
    setFuzzFailureHandler(collectFailure);
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        brokenRules.clear();
        target.run(bytes.data(), bytes.size());
        std::string text;
        for (const std::string& rule : brokenRules) {
            text += "\n  " + rule;
        }
        EXPECT_TRUE(brokenRules.empty()) << file.string() << text;
    }
    setFuzzFailureHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, ReplayTest, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<NamedTarget>& info) { return std::string(info.param.name); });

}  // namespace
