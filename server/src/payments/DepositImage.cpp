/*
 * Takes the bytes of a screenshot and writes the picture anew as a plain PNG, so the stored file
 * holds decoded pixels rather than the bytes received. DepositImage::Store checks size and
 * signature, then runs DecodePng or DecodeJpeg. Once the dimensions are accepted, the decoder asks
 * the shared DecodeGate for a turn and feeds rows to a PngFileWriter. Both C libraries report
 * errors by longjmp, so Store owns the buffers, the turn and the writer, and the decoders only
 * borrow them.
 */
#include "payments/DepositImage.h"

#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

namespace gameserver {

namespace {

// substr cuts at the end of the input, so bytes shorter than the magic compare unequal.
bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// The caller must make sure that at + 4 bytes exist. The cast stops bytes above 0x7F from being
// sign-extended; 00 00 02 80 gives 640.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A turn at the gate, given back when it goes out of scope.
struct Turn {
    std::int64_t weight = 0;
    bool held = false;
    bool Take(std::int64_t bytes)
    {
        weight = bytes;
        held = DecodeGate::Shared().Enter(bytes);
        return held;
    }
    ~Turn()
    {
        // A refused turn was never counted by the gate, so it must not be subtracted.
        if (held)
            DecodeGate::Shared().Leave(weight);
    }
};

// Writes an 8-bit RGB or RGBA PNG row by row (no filtering) into a file.
class PngFileWriter {
public:
    // Opening truncates the file, so an earlier picture of that name is gone even if decoding
    // fails later. Failures are kept in `ready` and reported by Begin.
    explicit PngFileWriter(const std::filesystem::path& file) : out(file, std::ios::binary | std::ios::trunc)
    {
        stream.zalloc = Z_NULL;
        stream.zfree = Z_NULL;
        stream.opaque = Z_NULL;
        ready = out.good() && deflateInit(&stream, Z_BEST_SPEED) == Z_OK;
    }
    // Harmless when deflateInit never ran: the zeroed stream has no state and zlib just returns an
    // error.
    ~PngFileWriter() { deflateEnd(&stream); }

    // Must succeed before the first Row, since it sets rowBytes and writes the signature and
    // header that precede the pixel data.
    bool Begin(std::uint32_t width, std::uint32_t height, int channels)
    {
        if (!ready)
            return false;
        rowBytes = static_cast<std::size_t>(width) * channels;
        out.write("\x89PNG\r\n\x1a\n", 8);
        std::string header;
        Put(header, width);
        Put(header, height);
        // Built from single characters because the zero bytes would end a string literal. Colour
        // type 6 is RGBA, 2 is RGB.
        header += std::string{'\x08', channels == 4 ? '\x06' : '\x02', '\0', '\0', '\0'};
        Chunk("IHDR", header);
        return out.good();
    }

    // Expects rowBytes readable bytes. The filter byte that PNG wants before each row goes through
    // the same stream.
    bool Row(const unsigned char* pixels)
    {
        static const unsigned char kNoFilter = 0;
        return Deflate(&kNoFilter, 1, Z_NO_FLUSH) && Deflate(pixels, rowBytes, Z_NO_FLUSH);
    }

    // Call it once, after the last row: it drains what zlib still holds. Closing before the check
    // brings out write errors that were still buffered.
    bool Finish()
    {
        if (!Deflate(nullptr, 0, Z_FINISH))
            return false;
        if (!packed.empty())
            Chunk("IDAT", packed);
        Chunk("IEND", {});
        out.close();
        return !out.fail();
    }

private:
    // A threshold, not an exact size: up to 65535 pending bytes plus one 16384-byte buffer can go
    // out, so a chunk has at most 81919 bytes.
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    static void Put(std::string& to, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.push_back(static_cast<char>((value >> shift) & 0xFF));
    }

    void Chunk(const char* type, const std::string& data)
    {
        std::string head;
        Put(head, static_cast<std::uint32_t>(data.size()));
        head += type;
        // The CRC runs over type and data in two steps, which spares joining them in a copy.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        std::string tail;
        Put(tail, static_cast<std::uint32_t>(crc));
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }

    bool Deflate(const unsigned char* data, std::size_t size, int flush)
    {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        unsigned char buffer[16 * 1024];
        int result = Z_OK;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            // Z_BUF_ERROR is let through: it only means that there was nothing left to do, as when
            // the previous call filled the buffer exactly.
            if (result == Z_STREAM_ERROR)
                return false;
            packed.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
            if (packed.size() >= kChunkBytes) {
                Chunk("IDAT", packed);
                packed.clear();
            }
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return out.good();
    }

    std::ofstream out;
    z_stream stream{};
    bool ready = false;
    std::size_t rowBytes = 0;
    // Compressed bytes not yet written as an IDAT chunk.
    std::string packed;
};

// Store turns these into its own outcome: Unreadable blames the picture, Busy means the gate gave
// no turn, WriteFailed that the writer failed.
enum class Decoded { Done, Unreadable, Busy, WriteFailed };

// ---- PNG (libpng, row by row) ----

struct PngInput {
    std::string_view bytes;
    std::size_t at = 0;
};

void ReadPngBytes(png_structp png, png_bytep into, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Subtracting from the size avoids the overflow that at + length could have. png_error does
    // not return.
    if (input->bytes.size() - input->at < length)
        png_error(png, "truncated");
    std::memcpy(into, input->bytes.data() + input->at, length);
    input->at += length;
}

void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// Only plain data and the caller's objects live here: libpng leaves by longjmp.
Decoded DecodePng(PngInput& input, bool interlaced, std::int64_t weight, Turn& turn, std::vector<unsigned char>& rows,
                  PngFileWriter& writer)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFailed, &PngWarned);
    if (!png)
        return Decoded::Unreadable;
    png_infop info = png_create_info_struct(png);
    // Volatile, because it changes after setjmp and is read after a longjmp.
    volatile Decoded outcome = Decoded::Unreadable;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &input, &ReadPngBytes);
        png_set_user_limits(png, DepositImage::kMaxSide, DepositImage::kMaxSide);
        png_set_chunk_malloc_max(png, 1024 * 1024);
        png_set_chunk_cache_max(png, 64);
        png_read_info(png, info);
        png_uint_32 width = png_get_image_width(png, info);
        png_uint_32 height = png_get_image_height(png, info);
        // These settings bring every PNG kind to 8-bit RGBA: samples are cut or widened to 8 bits,
        // palette and gray become RGB, and a picture without alpha gets 0xFF. They must precede
        // png_read_update_info, which makes the row size below reflect them.
        png_set_strip_16(png);
        png_set_packing(png);
        png_set_palette_to_rgb(png);
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        std::size_t rowBytes = png_get_rowbytes(png, info);
        // The writer and the row buffers count on 4 bytes a pixel.
        if (rowBytes != static_cast<std::size_t>(width) * 4) {
            outcome = Decoded::Unreadable;
        } else if (!turn.Take(weight)) {
            outcome = Decoded::Busy;
        } else if (!writer.Begin(width, height, 4)) {
            outcome = Decoded::WriteFailed;
        } else {
            bool written = true;
            if (interlaced) {
                // Every pass fills in rows of the whole picture.
                rows.assign(rowBytes * height, 0);
                for (int pass = 0; pass < passes; ++pass)
                    for (png_uint_32 y = 0; y < height; ++y)
                        png_read_row(png, rows.data() + rowBytes * y, nullptr);
                for (png_uint_32 y = 0; y < height && written; ++y)
                    written = writer.Row(rows.data() + rowBytes * y);
            } else {
                // One row is reused throughout: a width of 2000 needs 8000 bytes, where the
                // interlaced branch needs that times the height.
                rows.assign(rowBytes, 0);
                for (png_uint_32 y = 0; y < height && written; ++y) {
                    png_read_row(png, rows.data(), nullptr);
                    written = writer.Row(rows.data());
                }
            }
            outcome = written && writer.Finish() ? Decoded::Done : Decoded::WriteFailed;
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return outcome;
}

// ---- JPEG (libjpeg, scanline by scanline) ----

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr) {}

Decoded DecodeJpeg(std::string_view bytes, Turn& turn, std::vector<unsigned char>& row, PngFileWriter& writer,
                   bool& tooLarge)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegFailed;
    errors.manager.output_message = &JpegMessage;
    volatile Decoded outcome = Decoded::Unreadable;
    // Tells the cleanup whether `info` was set up; if creating it fails, there is nothing to
    // destroy.
    volatile bool created = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        created = true;
        // Has to follow jpeg_create_decompress, which makes the memory manager and gives it a
        // default limit.
        info.mem->max_memory_to_use = DepositImage::kJpegMemoryBytes;
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        std::int64_t width = info.image_width, height = info.image_height;
        if (width <= 0 || height <= 0) {
            outcome = Decoded::Unreadable;
        } else if (width > DepositImage::kMaxSide || height > DepositImage::kMaxSide
                   || width * height > DepositImage::kMaxPixels) {
            tooLarge = true;
        } else {
            info.out_color_space = JCS_RGB;
            // A progressive picture keeps every coefficient (2 bytes each).
            std::int64_t weight = jpeg_has_multiple_scans(&info)
                                    ? width * height * info.num_components * 2 + width * 3
                                    : width * 3 * 16 + 1024 * 1024;
            if (!turn.Take(weight)) {
                outcome = Decoded::Busy;
            } else {
                // With several scans this call already reads them all into memory, so the turn
                // must be held by now.
                jpeg_start_decompress(&info);
                if (info.output_components != 3) {
                    outcome = Decoded::Unreadable;
                } else if (!writer.Begin(info.output_width, info.output_height, 3)) {
                    outcome = Decoded::WriteFailed;
                } else {
                    row.assign(static_cast<std::size_t>(info.output_width) * 3, 0);
                    bool written = true;
                    while (written && info.output_scanline < info.output_height) {
                        JSAMPROW line = row.data();
                        jpeg_read_scanlines(&info, &line, 1);
                        written = writer.Row(row.data());
                    }
                    outcome = written && writer.Finish() ? Decoded::Done : Decoded::WriteFailed;
                    // Finishing with scanlines unread is an error in libjpeg, so it is skipped
                    // after a failed write. The outcome is set already, and an error raised here
                    // does not change it.
                    if (written)
                        jpeg_finish_decompress(&info);
                }
            }
        }
    }
    if (created)
        jpeg_destroy_decompress(&info);
    return outcome;
}

}  // namespace

DecodeGate::DecodeGate(int concurrent, int queueLength, std::chrono::milliseconds wait, std::int64_t allowanceBytes)
    : concurrent(concurrent), queueLength(queueLength), wait(wait), allowanceBytes(allowanceBytes)
{
}

// One gate for the whole process, built on first use; C++ makes that initialisation thread-safe.
DecodeGate& DecodeGate::Shared()
{
    static DecodeGate gate(DepositImage::kConcurrentDecodes, DepositImage::kQueueLength,
                           std::chrono::milliseconds(DepositImage::kQueueWaitMilliseconds), kAllowanceBytes);
    return gate;
}

bool DecodeGate::Enter(std::int64_t weight)
{
    std::unique_lock lock(mutex);
    // A picture heavier than the whole allowance still gets in when nothing else runs, otherwise
    // it could never be decoded. With an allowance of 100 and 60 in use, a weight of 50 waits;
    // with nothing running, 150 passes.
    auto fits = [&] { return running < concurrent && (running == 0 || used + weight <= allowanceBytes); };
    if (waiting == 0 && fits()) {
        ++running;
        used += weight;
        return true;
    }
    // Whoever finds others waiting, or does not fit, needs a place in the queue; when that is full
    // the answer is an immediate no.
    if (waiting >= queueLength)
        return false;
    ++waiting;
    // Returns the last value of `fits`, so false means that the time ran out. The lock is held
    // again here, which keeps check and booking together.
    bool turn = changed.wait_for(lock, wait, fits);
    --waiting;
    if (turn) {
        ++running;
        used += weight;
    }
    return turn;
}

// The weight must be the one given to Enter, or `used` drifts.
void DecodeGate::Leave(std::int64_t weight)
{
    {
        std::lock_guard lock(mutex);
        --running;
        used -= weight;
    }
    // Wakes all, since weights differ: a single woken waiter might not fit while another would.
    changed.notify_all();
}

int DecodeGate::Waiting() const
{
    std::lock_guard lock(mutex);
    return waiting;
}

// `error` is set for each outcome but Stored. Input refused for its size or signature leaves
// `file` untouched; after that, any failure removes it.
DepositImage::Outcome DepositImage::Store(std::string_view bytes, const std::filesystem::path& file, std::string& error)
{
    if (bytes.empty()) {
        error = "Attach a screenshot of the payment";
        return Outcome::Refused;
    }
    if (bytes.size() > kMaxBytes) {
        error = "The screenshot is too large (at most 5 MB)";
        return Outcome::Refused;
    }
    bool png = StartsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8));
    bool jpeg = StartsWith(bytes, std::string_view("\xFF\xD8\xFF", 3));
    if (!png && !jpeg) {
        error = "The screenshot must be a PNG or JPEG picture";
        return Outcome::Refused;
    }

    // The decoders' large buffers (coefficients, whole pictures) must go back
    // to the system when freed: by default glibc raises its mmap threshold
    // after the first such free, and later ones then stay in each worker
    // thread's own arena.
    static std::once_flag fixedThreshold;
    std::call_once(fixedThreshold, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });

    // Declared before `rows` and so destroyed after it: the memory is freed before the gate lets
    // the next picture in.
    Turn turn;
    std::vector<unsigned char> rows;
    Decoded decoded = Decoded::Unreadable;
    bool tooLarge = false;
    {
        PngFileWriter writer(file);
        if (png) {
            // The size from the header chunk, before libpng reads a byte of pixels.
            if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR") {
                decoded = Decoded::Unreadable;
            } else {
                std::int64_t width = BigEndian(bytes, 16), height = BigEndian(bytes, 20);
                bool interlaced = bytes[28] != 0;
                if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
                    tooLarge = true;
                } else if (width > 0 && height > 0) {
                    // An interlaced 2000 by 1000 picture weighs 8000000 bytes, the size of its
                    // full buffer; otherwise 2000 * 16 + 1048576 = 1080576.
                    std::int64_t weight = interlaced ? width * height * 4 : width * 16 + 1024 * 1024;
                    PngInput input{bytes, 0};
                    decoded = DecodePng(input, interlaced, weight, turn, rows, writer);
                }
            }
        } else {
            decoded = DecodeJpeg(bytes, turn, rows, writer, tooLarge);
        }
    }
    if (decoded == Decoded::Done)
        return Outcome::Stored;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // Tested before the switch, because `decoded` is still Unreadable for a picture that is too
    // large.
    if (tooLarge) {
        error = kTooLarge;
        return Outcome::Refused;
    }
    switch (decoded) {
    case Decoded::Busy:
        error = kBusy;
        return Outcome::Busy;
    case Decoded::WriteFailed:
        error = "The screenshot could not be stored";
        return Outcome::Trouble;
    default:
        error = "The screenshot could not be read";
        return Outcome::Refused;
    }
}

}  // namespace gameserver
