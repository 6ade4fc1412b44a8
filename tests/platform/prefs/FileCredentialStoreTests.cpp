/*
 * Checks a credential store kept in one file by writing through one store object and reading back
 * through another on the same folder, so that a value seen by the second must have come from disk.
 * Each test works in its own temporary folder. The cases cover persistence and file modes, values
 * held only in memory, a symbolic link at the file's path, and damaged contents.
 */
#include "platform/prefs/FileCredentialStore.h"
#include "platform/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempFolder;

namespace {

// Reads in binary so that bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileCredentialStore, SecretsPersistInAnOwnerOnlyFile) {
    TempFolder folder;
    std::string data = folder / "data";
    {
        FileCredentialStore store(data);
        EXPECT_EQ(store.LoadError(), "");
        EXPECT_FALSE(store.Get("User_password"));
        // The explicit length 7 keeps the zero byte and the newline after it; built from the bare
        // literal, the string would end after the 5 characters of "pa:ss".
        ASSERT_TRUE(store.Set("User_password", std::string("pa:ss\0\n", 7)));
        ASSERT_TRUE(store.Set("token", "t1"));
        ASSERT_TRUE(store.Set("token", "t2"));
        struct stat info {};
        // lstat reports on the path itself, so a link there would fail the regular file check that
        // stat would let pass.
        ASSERT_EQ(lstat(store.Path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(data.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(std::filesystem::exists(store.Path() + ".tmp"));
    }
    FileCredentialStore store(data);
    EXPECT_EQ(store.LoadError(), "");
    EXPECT_EQ(store.Get("User_password"), std::string("pa:ss\0\n", 7));
    EXPECT_EQ(store.Get("token"), "t2");
    ASSERT_TRUE(store.Delete("token"));
    EXPECT_FALSE(store.Get("token"));
    EXPECT_FALSE(FileCredentialStore(data).Get("token"));
    ASSERT_TRUE(store.Clear());
    EXPECT_FALSE(std::filesystem::exists(store.Path()));
    EXPECT_FALSE(FileCredentialStore(data).Get("User_password"));
}

TEST(FileCredentialStore, KeepsNoPasswordAndHoldsAValueForThisRunInMemoryOnly) {
    TempFolder folder;
    FileCredentialStore store(folder.Path());
    EXPECT_FALSE(store.KeepsPasswords());
    ASSERT_TRUE(store.Set("User_password", "written-by-an-older-build"));
    ASSERT_TRUE(store.Set("token", "t1"));
    // This one call must both hide the stored value from Get and remove it from the file, while
    // leaving the token there alone.
    ASSERT_TRUE(store.SetForThisRun("User_password", "typed-this-run"));
    EXPECT_EQ(store.Get("User_password"), "typed-this-run");
    EXPECT_EQ(ReadFile(store.Path()).find("typed-this-run"), std::string::npos);
    EXPECT_EQ(ReadFile(store.Path()).find("written-by-an-older-build"), std::string::npos) << "the stored one goes";
    EXPECT_FALSE(FileCredentialStore(folder.Path()).Get("User_password")) << "the next run does not have it";
    EXPECT_EQ(FileCredentialStore(folder.Path()).Get("token"), "t1");
    ASSERT_TRUE(store.Clear());
    EXPECT_FALSE(store.Get("User_password"));
    // After Clear the value exists only in memory, so Delete has to succeed and drop it without a
    // stored copy.
    ASSERT_TRUE(store.SetForThisRun("User_password", "again"));
    ASSERT_TRUE(store.Delete("User_password"));
    EXPECT_FALSE(store.Get("User_password"));
}

TEST(FileCredentialStore, NeverFollowsALinkAtItsPath) {
    TempFolder folder;
    std::string target = folder / "target";
    {
        std::ofstream out(target);
        out << "not yours";
    }
    // The link must exist before the store is built, since loading has to report it and Set then
    // has to put a regular file in its place, leaving the target's text as it was.
    ASSERT_EQ(symlink(target.c_str(), (folder / FileCredentialStore::FileName).c_str()), 0);
    FileCredentialStore store(folder.Path());
    EXPECT_NE(store.LoadError(), "");
    ASSERT_TRUE(store.Set("User_password", "pw"));
    EXPECT_EQ(ReadFile(target), "not yours");
    struct stat info {};
    ASSERT_EQ(lstat(store.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(FileCredentialStore(folder.Path()).Get("User_password"), "pw");
}

TEST(FileCredentialStore, DamagedFileReadsEmptyAndIsReplaced) {
    // The second literal is split before "ab" because those letters are hex digits and would join
    // the \x00 escape; its length is 6 + 4 + 2 = 12, given explicitly because of the zero bytes.
    const std::string damaged[] = {"garbage", std::string("CRED1\n\x05\x00\x00\x00" "ab", 12), "CRED1\n\x01"};
    for (const std::string& contents : damaged) {
        TempFolder folder;
        {
            std::ofstream out(folder / FileCredentialStore::FileName, std::ios::binary);
            out << contents;
        }
        FileCredentialStore store(folder.Path());
        EXPECT_NE(store.LoadError(), "");
        EXPECT_FALSE(store.Get("ab"));
        ASSERT_TRUE(store.Set("k", "v"));
        FileCredentialStore reread(folder.Path());
        EXPECT_EQ(reread.LoadError(), "");
        EXPECT_EQ(reread.Get("k"), "v");
    }
}

} // namespace
