/*
 * Turns a UPI id into a payment address, the address into a QR picture and the picture into a file
 * that is kept for later requests. PictureFor drives the other two: it names the file after a
 * digest of the address and calls Png just when no file of that name exists.
 */
#include "payments/UpiQr.h"

#include <qrencode.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "lobby/PngWriter.h"
#include "payments/SandboxGateway.h"

namespace gameserver {

std::string UpiQr::PaymentUri(std::string_view upiId)
{
    // The "@" between the two halves of a UPI id stays readable, so "shop@bank" gives
    // "pa=shop@bank"; other special characters are encoded and cannot start a parameter of their
    // own.
    return "upi://pay?pa=" + SandboxGateway::PercentEncode(upiId, "@") + "&pn=Table%20Stakes&cu=INR";
}

std::optional<std::string> UpiQr::Png(std::string_view text)
{
    std::string data(text);
    // Version 0 lets the library pick the smallest symbol that holds the text. The pointer's
    // deleter frees the code on each way out.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M),
                                                    &QRcode_free);
    if (!code)
        return std::nullopt;
    constexpr int kScale = 8, kQuiet = 4;
    int modules = code->width;
    int side = (modules + 2 * kQuiet) * kScale;
    // Starts as opaque white, so the quiet zone and the light modules need no drawing. A symbol of
    // 21 modules gives a side of (21 + 8) * 8 = 232 pixels.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 255);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of a module's byte says dark or light; the other bits describe its
            // role in the symbol and are masked off.
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx) {
                    std::size_t px = static_cast<std::size_t>((y + kQuiet) * kScale + dy) * side + (x + kQuiet) * kScale + dx;
                    rgba[px * 4] = rgba[px * 4 + 1] = rgba[px * 4 + 2] = 0;
                }
        }
    return PngWriter::Encode(side, side, rgba);
}

std::optional<std::string> UpiQr::PictureFor(const ServerContext& server, std::string_view upiId)
{
    std::string uri = PaymentUri(upiId);
    std::string digest = Secrets::Digest(uri);
    static const char* hex = "0123456789abcdef";
    std::string name = "upi_qr_";
    // Eight bytes of the digest give sixteen hex digits, so the same address leads to the same
    // name on each call.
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
    auto png = Png(uri);
    if (!png)
        return std::nullopt;
    // Written under a temporary name first, so a reader never sees half a file.
    std::filesystem::path partial = folder / (name + "." + Secrets::NewToken().substr(0, 8) + ".part");
    {
        // The inner block closes the stream before the rename. The random part of the name keeps
        // two requests for the same picture from writing into one file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(png->data(), static_cast<std::streamsize>(png->size()));
        if (!out)
            return std::nullopt;
    }
    std::filesystem::rename(partial, path, failure);
    if (failure) {
        std::filesystem::remove(partial, failure);
        return std::nullopt;
    }
    return name;
}

}  // namespace gameserver
