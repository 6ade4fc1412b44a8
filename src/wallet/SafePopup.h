#pragma once
// SafePopup: moves an amount between the spendable wallet and the safe. Each
// time it is shown it resets to "into the safe" with an empty whole-number
// amount; the direction buttons switch it with SetValue. The amount is sent
// as typed (the server alone checks it against the balances), and any
// answer other than a transport failure is shown as a toast and closes the
// popup. Balances are never written here: the balance labels' next loads
// show the result.
//
// Scene-supplied: amount (input field), safearrow and outarrow (direction
// indicators), saveText (label of the action button), enableCallback
// (raised at the end of every reset; may have no subscribers). Buttons:
// action → FreeOrUnfreezChips, directions → SetValue(0) / SetValue(1).

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <string>

namespace platform {
class InputField;
class Node;
class Text;
}

class SafePopup : public platform::Behaviour {
public:
    struct SafeData {
        std::string status;
        std::string message;
        JSON_FIELDS(SafeData, status, message)
    };

    platform::Event<> enableCallback;
    platform::Handle<platform::InputField> amount;
    // 0: wallet to safe; anything else: safe to wallet.
    int32_t safeOrFreez = 0;
    platform::Handle<platform::Node> safearrow, outarrow;
    platform::Handle<platform::Text> saveText;

    void ResetPopup();
    void SetValue(int value);
    void FreeOrUnfreezChips();
    void OnSafeResponse(const std::string& response);

protected:
    void OnEnable() override { ResetPopup(); }
};
