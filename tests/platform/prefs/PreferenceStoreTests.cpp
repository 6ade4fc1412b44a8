/*
 * Runs one set of behaviour tests against both the in-memory and the SQLite preference store, so
 * that code using either sees the same defaults, typing, replacement and deletion. Each test gets
 * a new folder and a store built there by the maker of the kind under test. Credentials sit in a
 * separate store reached through the preference store, and deleting everything has to clear both.
 * A last test uses the memory stores alone, since it needs credential writes that fail on demand.
 */
#include "platform/prefs/FileCredentialStore.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/MemoryPreferenceStore.h"
#include "platform/prefs/SqlitePreferenceStore.h"
#include "platform/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using namespace platform;
using testing_support::TempFolder;

namespace {

// One implementation under test: the name labels its test cases, and the function builds a new
// store in the given folder.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<PreferenceStore>(const std::string& folder)> make;
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

class PreferenceStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        // The subfolder does not exist yet, so a store that keeps files has to create it.
        store = GetParam().make(folder.Path() + "/data");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(store, nullptr);
    }
    // Declared before the store so that it is destroyed after it; the folder is removed only once
    // the store has closed its files.
    TempFolder folder;
    std::unique_ptr<PreferenceStore> store;
};

TEST_P(PreferenceStoreContract, NeverWrittenKeysReadDefaults) {
    EXPECT_EQ(store->GetInt("login_done"), 0);
    EXPECT_EQ(store->GetFloat("User_Chips"), 0.0f);
    EXPECT_EQ(store->GetString("User_phone"), "");
    EXPECT_FALSE(store->HasKey("login_done"));
}

TEST_P(PreferenceStoreContract, ValuesKeepTheirType) {
    ASSERT_TRUE(store->SetInt("User_Id", 42));
    ASSERT_TRUE(store->SetFloat("User_Chips", 12.5f));
    ASSERT_TRUE(store->SetString("User_phone", "9876543210"));
    // A float with a whole value must stay a float; further down, reading it as an int gives 0,
    // not 3.
    ASSERT_TRUE(store->SetFloat("whole", 3.0f));

    EXPECT_EQ(store->GetInt("User_Id"), 42);
    EXPECT_EQ(store->GetFloat("User_Chips"), 12.5f);
    EXPECT_EQ(store->GetString("User_phone"), "9876543210");
    // Read as another type, a key gives that type's default.
    EXPECT_EQ(store->GetFloat("User_Id"), 0.0f);
    EXPECT_EQ(store->GetString("User_Id"), "");
    EXPECT_EQ(store->GetInt("User_phone"), 0);
    EXPECT_EQ(store->GetInt("User_Chips"), 0);
    EXPECT_EQ(store->GetInt("whole"), 0);
    EXPECT_EQ(store->GetFloat("whole"), 3.0f);
    EXPECT_TRUE(store->HasKey("User_phone"));
}

TEST_P(PreferenceStoreContract, WritesReplaceValueAndType) {
    store->SetFloat("User_Chips", 10.0f);
    // Writing the same value a second time must leave the key as it was.
    store->SetFloat("User_Chips", 10.0f);
    EXPECT_EQ(store->GetFloat("User_Chips"), 10.0f);
    // A key holds one value of one type: after the text is written, the old int is gone and reads
    // as the default 0.
    store->SetInt("Spin", 1);
    store->SetString("Spin", "one");
    EXPECT_EQ(store->GetInt("Spin"), 0);
    EXPECT_EQ(store->GetString("Spin"), "one");
}

TEST_P(PreferenceStoreContract, ExactValuesAndAwkwardText) {
    struct IntCase { const char* key; int32_t value; };
    for (IntCase c : {IntCase{"min", INT32_MIN}, IntCase{"max", INT32_MAX}, IntCase{"zero", 0}}) {
        store->SetInt(c.key, c.value);
        EXPECT_EQ(store->GetInt(c.key), c.value) << c.key;
    }
    // These are compared exactly. 0.1f has no exact decimal match, -1.0e-40f is below the normal
    // float range and 3.4028235e38f is the largest float, so rounding or flushing to zero on the
    // way would show.
    for (float f : {0.1f, -1.0e-40f, 3.4028235e38f, 12345.678f}) {
        store->SetFloat("f", f);
        EXPECT_EQ(store->GetFloat("f"), f);
    }
    // The second text needs its length of 10 to keep the embedded zero byte. The third would break
    // out of an SQL statement built by pasting text together.
    const std::string texts[] = {
        "", std::string("nul\0inside", 10), "quote ' \" ; DROP TABLE kv; --", "\xE0\xA4\x85\xF0\x9F\x98\x80",
        std::string(100000, 'x'),
    };
    for (const std::string& text : texts) {
        // The key itself holds a quote and a comment mark, and it is reused so that each text has
        // to replace the one before.
        store->SetString("it's a key; --", text);
        EXPECT_EQ(store->GetString("it's a key; --"), text);
    }
    EXPECT_TRUE(store->HasKey("it's a key; --"));  // also after storing empty text
    // The empty string is a key like any other.
    store->SetString("", "empty key");
    EXPECT_EQ(store->GetString(""), "empty key");
}

TEST_P(PreferenceStoreContract, DeleteKeyAndDeleteAllIncludingCredentials) {
    store->SetInt("login_done", 1);
    store->SetInt("MusicEnabled", 1);
    store->SetString("User_phone", "98");
    ASSERT_TRUE(store->Credentials().Set("User_password", "s3cret"));
    ASSERT_TRUE(store->Credentials().Set("token", "abc"));

    EXPECT_TRUE(store->DeleteKey("MusicEnabled"));
    EXPECT_FALSE(store->HasKey("MusicEnabled"));
    EXPECT_EQ(store->GetInt("login_done"), 1);
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store->DeleteKey("never-written"));

    EXPECT_TRUE(store->DeleteAll());
    EXPECT_FALSE(store->HasKey("login_done"));
    EXPECT_EQ(store->GetString("User_phone"), "");
    EXPECT_FALSE(store->Credentials().Get("User_password"));
    EXPECT_FALSE(store->Credentials().Get("token"));
    store->SetInt("login_done", 1);  // the store stays usable
    EXPECT_EQ(store->GetInt("login_done"), 1);
}

// The last argument turns the kind's name into the test suffix, giving names that end in /Memory
// or /Sqlite. GoogleTest needs these suffixes to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Stores, PreferenceStoreContract,
    ::testing::Values(
        StoreKind{"Memory", [](const std::string&) -> std::unique_ptr<PreferenceStore> {
                      // There is nothing to keep on disk, so the folder is ignored.
                      return std::make_unique<MemoryPreferenceStore>();
                  }},
        StoreKind{"Sqlite", [](const std::string& folder) -> std::unique_ptr<PreferenceStore> {
                      std::string error;
                      auto store = SqlitePreferenceStore::Open(folder, std::make_shared<FileCredentialStore>(folder), error);
                      EXPECT_EQ(error, "");
                      return store;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferenceStore, DeleteAllReportsCredentialFailure) {
    auto credentials = std::make_shared<MemoryCredentialStore>();
    MemoryPreferenceStore store(credentials);
    credentials->Set("User_password", "pw");
    store.SetInt("login_done", 1);
    // Switched on only after the password is stored, so that there is a credential left to delete.
    credentials->SetFailWrites(true);
    // False means that not everything was removed, not that nothing was: the preferences are gone
    // even though the credentials could not be cleared.
    EXPECT_FALSE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("login_done"));
}

} // namespace
