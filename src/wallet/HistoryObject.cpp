/*
 * Writes one history record into whichever of the row's five labels are set and tints the state
 * label from a fixed table.
 */
#include "wallet/HistoryObject.h"

#include "platform/ui/Text.h"

// Comparison is case-sensitive: "Paid" gives green, "paid" gives nullopt.
std::optional<platform::Color> HistoryObject::StateColour(const std::string& state) {
    const platform::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1};
    if (state == "Hold" || state == "Pending" || state == "Proccessing") return yellow;
    if (state == "Paid") return green;
    if (state == "Failed" || state == "PAYMENT_ERROR" || state == "Rejected") return red;
    return std::nullopt;
}

void HistoryObject::Setvalues(const std::string& num, const std::string& amt, const std::string& rowId,
                              const std::string& when, const std::string& state) {
    if (number) number->text = num;
    if (amount) amount->text = amt;
    if (id) id->text = rowId;
    if (date) date->text = when;
    if (status) {
        status->text = state;
        // The text is written even when the table has no colour for it.
        if (auto colour = StateColour(state)) status->color = *colour;
    }
}
