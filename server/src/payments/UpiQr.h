#pragma once

/*
 * UpiQr: the deposit QR code, a real QR code of the UPI payment address of
 * the receiving UPI id, written once as a PNG into the picture folder under a
 * name derived from the address (a changed UPI id gets a picture of its own).
 */

#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

struct ServerContext;

class UpiQr {
public:
    // "upi://pay?pa=<id>&pn=Table%20Stakes&cu=INR", the id percent-encoded.
    static std::string PaymentUri(std::string_view upiId);
    // The picture name of the QR of `upiId`, written when missing; nothing
    // when it cannot be made.
    static std::optional<std::string> PictureFor(const ServerContext& server, std::string_view upiId);
};

}  // namespace gameserver
