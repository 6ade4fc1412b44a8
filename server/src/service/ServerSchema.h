#pragma once

/*
 * ServerSchema: the schema steps of every area in the order they run. Each
 * area appends its own steps here (a name of its own, never reused); a step
 * that has run is never edited. Everything that opens a database migrates it
 * with this list.
 */

#include <span>

#include "db/Schema.h"

namespace gameserver {

class ServerSchema {
public:
    static std::span<const SchemaStep> Steps();
};

}  // namespace gameserver
