#pragma once
// RummyLogic: a marker component of the rummy table with no behaviour.

#include "platform/Behaviour.h"

class RummyLogic : public platform::Behaviour {};
