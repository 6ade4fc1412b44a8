#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "http/StaticFiles.h"

namespace servertest {
namespace {

using gameserver::HttpAnswer;
using gameserver::StaticFiles;

std::string HeaderOf(const HttpAnswer& answer, const std::string& name)
{
    for (const auto& [key, value] : answer.headers)
        if (key == name)
            return value;
    return "";
}

class WebClientFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("static-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Write("index.html", "<!doctype html>");
        Write("index.html.gz", "GZ-INDEX");
        Write("app.0123456789abcdef.wasm", "WASM");
        Write("app.0123456789abcdef.wasm.br", "BR-WASM");
        Write("app.0123456789abcdef.wasm.gz", "GZ-WASM");
        Write(".hidden", "secret");
        std::ofstream(dir.parent_path() / "outside.txt") << "outside";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }

    std::filesystem::path dir;
};

TEST_F(WebClientFiles, OnlyPlainNamesOfTheFolderAreServed)
{
    StaticFiles files(dir.string());
    for (const char* name : {"../outside.txt", "..", ".hidden", "sub/index.html", "index.html.gz", "a\\b", "%2e%2e", "missing.js"})
        EXPECT_FALSE(files.Serve(name, nullptr)) << name;
    EXPECT_FALSE(StaticFiles("").Serve("index.html", nullptr)) << "no folder, nothing served";
    auto index = files.Serve("", nullptr);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->body, "<!doctype html>");
    EXPECT_EQ(index->contentType, "text/html; charset=utf-8");
}

TEST_F(WebClientFiles, TheAcceptedCompressionHashedNamesCachedLongTheRestChecked)
{
    StaticFiles files(dir.string());
    struct Case {
        const char* name;
        const char* accept;  // null: no header
        const char* body;
        const char* encoding;
        const char* cache;
    } cases[] = {
        {"app.0123456789abcdef.wasm", "gzip, deflate, br", "BR-WASM", "br", "public, max-age=31536000, immutable"},
        {"app.0123456789abcdef.wasm", "gzip", "GZ-WASM", "gzip", "public, max-age=31536000, immutable"},
        {"app.0123456789abcdef.wasm", "br;q=0, gzip;q=0.5", "GZ-WASM", "gzip", "public, max-age=31536000, immutable"},
        {"app.0123456789abcdef.wasm", nullptr, "WASM", "", "public, max-age=31536000, immutable"},
        {"index.html", "br, gzip", "GZ-INDEX", "gzip", "no-cache"},
    };
    for (const auto& c : cases) {
        std::string accept = c.accept ? c.accept : "";
        auto answer = files.Serve(c.name, c.accept ? &accept : nullptr);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->body, c.body) << c.name << " / " << accept;
        EXPECT_EQ(HeaderOf(*answer, "Content-Encoding"), c.encoding) << c.name << " / " << accept;
        EXPECT_EQ(HeaderOf(*answer, "Cache-Control"), c.cache) << c.name;
        EXPECT_EQ(HeaderOf(*answer, "Vary"), "Accept-Encoding");
        EXPECT_EQ(HeaderOf(*answer, "Content-Security-Policy"), StaticFiles::kContentSecurityPolicy);
    }
    EXPECT_EQ(files.Serve("app.0123456789abcdef.wasm", nullptr)->contentType, "application/wasm");
    EXPECT_FALSE(StaticFiles::HashedName("app.0123456789ABCDEF.wasm")) << "lowercase hex only";
    EXPECT_FALSE(StaticFiles::HashedName("sw.js"));
}

}  // namespace
}  // namespace servertest
