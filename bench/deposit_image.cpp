// Peak memory of the game server while 20 manual-deposit uploads of the
// costliest pictures it accepts arrive at once: small files that decode to 12
// megapixels. Two kinds are sent, 20 of each in turn: progressive JPEGs with
// full-resolution colour (libjpeg keeps every coefficient, about 72 MB) and
// interlaced RGBA PNGs (the whole picture is held, 48 MB). The figure is the
// larger growth of the server's peak resident memory (VmHWM, reset before each
// batch through /proc/<pid>/clear_refs) over its resident memory before it.
//
// The server runs in a child process, so the memory is the server's alone.

#include "Figures.h"
#include "ServerLoad.h"

#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"
#include "gameserver/ServerConfig.h"

namespace {

constexpr int kUploads = 20;
constexpr int kWidth = 4000, kHeight = 3000;

std::string ProgressiveJpeg()
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kWidth * 3, 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

std::string InterlacedPng()
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(kWidth * 4, 0x80);
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < kHeight; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string Field(const std::string& reply, const std::string& key)
{
    auto at = reply.find("\"" + key + "\":\"");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    return reply.substr(at, reply.find('"', at) - at);
}

// One multipart upload over a fresh connection; the reply's message.
struct Player {
    std::string phone, token;
};

std::string Upload(std::uint16_t port, const Player& player, const std::string& utr, const std::string& picture)
{
    const std::string token = player.token;
    const std::string boundary = "----benchboundary";
    std::string body;
    for (auto [name, value] :
         {std::pair<std::string, std::string>{"phone", player.phone}, {"utr", utr}, {"amount", "500"}})
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"image.png\"\r\n"
            "Content-Type: image/png\r\n\r\n" + picture + "\r\n--" + boundary + "--\r\n";
    std::string raw = bench::Exchange(port,
                                      "POST /Wallet/deposit HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                      "Content-Type: multipart/form-data; boundary=" + boundary
                                          + "\r\nAuthorization: Bearer " + token + "\r\nContent-Length: "
                                          + std::to_string(body.size()) + "\r\n\r\n" + body,
                                      60);
    return Field(raw, "message");
}

long StatusKib(pid_t pid, const char* key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Peak growth in MiB while the batch is answered; negative on failure.
double Batch(pid_t server, std::uint16_t port, const std::vector<Player>& tokens, const std::string& picture,
             int batch, int& stored, int& busy)
{
    std::ofstream(("/proc/" + std::to_string(server) + "/clear_refs")) << "5";
    long before = StatusKib(server, "VmRSS:");
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < kUploads; ++i)
        replies.push_back(std::async(std::launch::async, [&, i] {
            return Upload(port, tokens[i / 3], std::to_string(7'000'000'000LL + batch * 100 + i), picture);
        }));
    stored = busy = 0;
    for (auto& reply : replies) {
        std::string message = reply.get();
        if (message == "success")
            ++stored;
        else if (message.rfind("The server is busy", 0) == 0)
            ++busy;
        else
            std::fprintf(stderr, "bench_deposit_image: unexpected reply: %s\n", message.c_str());
    }
    long peak = StatusKib(server, "VmHWM:");
    if (before < 0 || peak < 0 || stored == 0)
        return -1;
    return static_cast<double>(peak - before) / 1024.0;
}

int RunServer(int portOut, int stopIn)
{
    auto folder = std::filesystem::temp_directory_path() / ("bench-deposit-image-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.developmentMode = true;
    config.requireOtp = false;
    config.deliverSms = [](const std::string&, const std::string&) {};
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    auto server = gameserver::EmbeddedServer::Start(config);
    std::uint16_t port = server ? server->Port() : 0;
    (void)!::write(portOut, &port, sizeof port);
    char byte;
    (void)!::read(stopIn, &byte, 1);
    if (server)
        server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return port ? 0 : 1;
}

}  // namespace

int main()
{
    const std::string jpeg = ProgressiveJpeg();
    const std::string png = InterlacedPng();
    int portPipe[2], stopPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0)
        return 1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(stopPipe[1]);
        std::_Exit(RunServer(portPipe[1], stopPipe[0]));
    }
    ::close(portPipe[1]);
    ::close(stopPipe[0]);
    std::uint16_t port = 0;
    if (::read(portPipe[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "bench_deposit_image: the server did not start\n");
        return 1;
    }

    // Players enough for every upload: each may have three waiting.
    std::vector<Player> tokens;
    const std::string login = "Basic " + bench::Base64(gameserver::kDevelopmentLoginCredential);
    for (int i = 0; i < 2 * (kUploads + 2) / 3; ++i) {
        std::string phone = "98765" + std::to_string(43000 + i);
        bench::Post(port, "Auth/register",
                    "name=Bench+" + std::to_string(i) + "&phone=" + phone + "&password=Bench-pass-77&invite_code=&otp=", "");
        tokens.push_back(
            {phone, Field(bench::Post(port, "auth/login", "phone=" + phone + "&password=Bench-pass-77", login), "token")});
        if (tokens.back().token.empty()) {
            std::fprintf(stderr, "bench_deposit_image: player %d could not log in\n", i);
            return 1;
        }
    }

    std::printf("upload sizes: progressive JPEG %zu bytes, interlaced PNG %zu bytes, %d x %d each\n", jpeg.size(),
                png.size(), kWidth, kHeight);
    double worst = 0;
    int batch = 0;
    bool ok = true;
    for (const auto& [kind, picture] : {std::pair<const char*, const std::string*>{"progressive JPEG", &jpeg},
                                        {"interlaced PNG", &png}}) {
        std::vector<Player> players(tokens.begin() + batch * ((kUploads + 2) / 3), tokens.end());
        int stored = 0, busy = 0;
        double growth = Batch(child, port, players, *picture, batch++, stored, busy);
        std::printf("%d %s uploads at once: peak growth %.1f MiB, %d stored, %d told the server is busy\n", kUploads,
                    kind, growth, stored, busy);
        ok = ok && growth >= 0;
        worst = std::max(worst, growth);
    }
    ::close(stopPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ok) {
        std::fprintf(stderr, "bench_deposit_image: a batch failed\n");
        return 1;
    }
    bench::PrintFigure("deposit_image_peak_mib", worst, "MiB");
    return 0;
}
