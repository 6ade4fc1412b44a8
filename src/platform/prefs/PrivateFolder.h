#pragma once
// Creating the data folder: every missing component is made owner-only
// (0700), so the preference database and the credential file are never
// readable by other users through a folder we created. Folders that already
// exist keep their permissions.

#include <string>

namespace platform {

// Creates the folder (and missing parents) 0700 and tightens an existing
// folder to 0700. Returns false and a readable reason when it cannot.
bool CreatePrivateFolder(const std::string& path, std::string& error);

} // namespace platform
