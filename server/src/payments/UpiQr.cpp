/*
 * Builds the UPI payment address and keeps its QR code as a PNG on disk. PictureFor hashes the
 * address, takes the file name from the hash and encodes a picture only when no file of that name
 * exists.
 */
#include "payments/UpiQr.h"

#include <filesystem>
#include <fstream>

#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "media/QrCode.h"
#include "payments/SandboxGateway.h"

namespace gameserver {

std::string UpiQr::PaymentUri(std::string_view upiId)
{
    return "upi://pay?pa=" + SandboxGateway::PercentEncode(upiId, "@") + "&pn=Table%20Stakes&cu=INR";
}

std::optional<std::string> UpiQr::PictureFor(const ServerContext& server, std::string_view upiId)
{
    std::string uri = PaymentUri(upiId);
    std::string digest = Secrets::Digest(uri);
    static const char* hex = "0123456789abcdef";
    std::string name = "upi_qr_";
    // Eight digest bytes become sixteen hex digits, so a byte 0xA7 adds "a7". The cast to unsigned
    // char keeps b >> 4 within 0 to 15; a negative char would index outside the table.
    for (int i = 0; i < 8; ++i) {
        auto b = static_cast<unsigned char>(digest[static_cast<std::size_t>(i)]);
        name.push_back(hex[b >> 4]);
        name.push_back(hex[b & 15]);
    }
    name += ".png";
    std::filesystem::path folder = std::filesystem::path(server.config.dataDir) / "images";
    std::filesystem::path path = folder / name;
    std::error_code failure;
    if (std::filesystem::exists(path, failure))
        return name;
    auto png = QrCode::Png(uri);
    if (!png)
        return std::nullopt;
    // Written under a temporary name first, so a reader never sees half a file.
    std::filesystem::path partial = folder / (name + "." + Secrets::NewToken().substr(0, 8) + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(png->data(), static_cast<std::streamsize>(png->size()));
        if (!out)
            return std::nullopt;
    }
    // Both names lie in one folder, so the finished file takes its final name by a plain rename,
    // replacing a picture that a concurrent request may have put there for the same address.
    std::filesystem::rename(partial, path, failure);
    if (failure) {
        std::filesystem::remove(partial, failure);
        return std::nullopt;
    }
    return name;
}

}  // namespace gameserver
