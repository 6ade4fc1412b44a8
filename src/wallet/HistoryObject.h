#pragma once
// HistoryObject: one row of the payment history: number, amount, id, date
// and state, the state coloured by its exact text (yellow while waiting,
// green when paid, red when it failed or was rejected; any other text keeps
// the template's colour).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/ui/Graphic.h"

#include <optional>
#include <string>

namespace platform {
class Text;
}

class HistoryObject : public platform::Behaviour {
public:
    platform::Handle<platform::Text> number, amount, id, date, status;

    void Setvalues(const std::string& num, const std::string& amt, const std::string& id, const std::string& date,
                   const std::string& status);

    // The colour of a state text, or nothing for a text outside the table.
    static std::optional<platform::Color> StateColour(const std::string& state);
};
