/*
 * Points the session bus address at a socket nobody created and checks that opening the keyring
 * store gives null while the file store keeps the value set before.
 */
#include "TestSupport.h"

#include "backend/desktop/KeyringCredentialStore.h"
#include "platform/prefs/FileCredentialStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Without a session bus no keyring answers, and the app keeps the file.
TEST(KeyringCredentialStore, NoKeyringMeansNoStoreSoTheFileIsKept) {
    desktoptest::TempDir dir;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because the setenv below may invalidate the pointer from getenv.
    std::string previous = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus")).c_str(), 1);
    auto file = std::make_shared<platform::FileCredentialStore>(dir / "data");
    file->Set("User_password", "Kq7!mZp2x");
    EXPECT_EQ(desktop::KeyringCredentialStore::Open(dir / "data", file), nullptr);
    EXPECT_EQ(file->Get("User_password").value_or(""), "Kq7!mZp2x") << "the file keeps its values";
    // An unset variable is removed again rather than left empty, so later tests see the original
    // environment.
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
