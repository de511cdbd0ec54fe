// The file version the about box shows and the settings store: the four words in their order, and the
// product version of the file's first translation.
#include "ConstVars.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

TEST(FileVersion, WordsInOrderAndTheFirstTranslationsProductVersion) {
    const struct {
        std::string path;
        core::FileVersion words;
        const char* product;
    } cases[] = {
        {OwnPath(), {4, 3, 2, 1}, "9.8 beta"},
        {OwnPath() + ".missing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string product = "left over";
        const core::FileVersion words = GetFileVersion(c.path, &product);
        EXPECT_EQ(c.words.major, words.major);
        EXPECT_EQ(c.words.minor, words.minor);
        EXPECT_EQ(c.words.release, words.release);
        EXPECT_EQ(c.words.build, words.build);
        EXPECT_EQ(c.product, product);
    }
}

} // namespace
