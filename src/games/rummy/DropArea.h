#pragma once
// DropArea: marks a screen element as a place a dragged card can be dropped
// on (the open pile).

#include "platform/Behaviour.h"

class DropArea : public platform::Behaviour {};
