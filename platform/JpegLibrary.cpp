/*
 * Binds libjpeg at run time and uses it to turn JPEG data into pixels and back. Load fills a table
 * of function pointers which the decoder and the encoder call through, so it must succeed before
 * them, and Free must wait until no picture is in work. The three read functions share DecodeJpeg,
 * which asks a callback for the output memory once the size is known. Errors in the library do not
 * return: they jump back to a setjmp point in the running function, which destroys the codec
 * object and answers false.
 */
#include "platform/JpegLibrary.h"

#include "platform/Environment.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <utility>

namespace platform
{

namespace
{

// Pairs an exported name with the address of the pointer it fills, so that Load can bind functions
// of different types in one loop.
struct Entry
{
    const char* name;
    void** slot;
};

// The signatures must match those of jpeglib.h, because dlsym gives untyped addresses and the
// compiler cannot check them.
struct Functions
{
    jpeg_error_mgr* (*std_error)(jpeg_error_mgr*) = nullptr;
    void (*create_decompress)(j_decompress_ptr, int, size_t) = nullptr;
    void (*destroy_decompress)(j_decompress_ptr) = nullptr;
    void (*mem_src)(j_decompress_ptr, const unsigned char*, unsigned long) = nullptr;
    int (*read_header)(j_decompress_ptr, boolean) = nullptr;
    boolean (*start_decompress)(j_decompress_ptr) = nullptr;
    JDIMENSION (*read_scanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION) = nullptr;
    boolean (*finish_decompress)(j_decompress_ptr) = nullptr;
    void (*create_compress)(j_compress_ptr, int, size_t) = nullptr;
    void (*destroy_compress)(j_compress_ptr) = nullptr;
    void (*mem_dest)(j_compress_ptr, unsigned char**, unsigned long*) = nullptr;
    void (*set_defaults)(j_compress_ptr) = nullptr;
    void (*set_quality)(j_compress_ptr, int, boolean) = nullptr;
    void (*start_compress)(j_compress_ptr, boolean) = nullptr;
    JDIMENSION (*write_scanlines)(j_compress_ptr, JSAMPARRAY, JDIMENSION) = nullptr;
    void (*finish_compress)(j_compress_ptr) = nullptr;
};

// Guards the handle and the table while they are loaded, queried or freed.
std::mutex g_mutex;
void* g_handle = nullptr;
Functions g_functions;

// Views the typed function pointer as a void* slot, the form in which dlsym returns its result.
template <class F>
Entry Bind(const char* name, F& slot)
{
    return Entry{name, reinterpret_cast<void**>(&slot)};
}

// The library knows only the base part and hands it back in info->err. It must stay the first
// member, since OnError casts that pointer to the whole struct to reach the jump buffer.
struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

// The library requires that error_exit does not return, and its default handler ends the process.
// Jumping to the setjmp point turns a bad picture into an ordinary failure instead.
void OnError(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped, so data that the library can repair with a warning
// still counts as decoded.
void OnMessage(j_common_ptr, int) {}

void OnOutputMessage(j_common_ptr) {}

void SetUpErrors(ErrorManager& errors)
{
    // The library fills in its default handlers first; done after the three assignments, this call
    // would overwrite them.
    g_functions.std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.base.output_message = OnOutputMessage;
}

// Lives on the heap because locals changed between setjmp and longjmp have indeterminate values
// afterwards. `created` tells the error path whether there is a codec object to destroy.
struct DecodeState
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    bool created = false;
};

// On the heap for the same reason as DecodeState. The library allocates `buffer` and sets `size`
// through the pointers given to mem_dest, and `row` holds one line of pixels in RGB order.
struct EncodeState
{
    jpeg_compress_struct info;
    ErrorManager errors;
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;
};

} // namespace

bool JpegLibrary::Load(const char* name)
{
    std::lock_guard lock(g_mutex);
    // A library already loaded stays in place whatever name is asked for; another one can be
    // loaded only after Free.
    if (g_handle != nullptr)
        return true;
    if (GetEnvironmentValue("TARNHELVE_DISABLE_JPEG").value_or("") == "1")
        return false;
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a picture;
    // RTLD_LOCAL keeps the library's names from serving other libraries loaded later.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    // Bound into a local table and published only when complete, so a library that lacks a
    // function leaves the global table as it was.
    Functions functions;
    const Entry entries[] = {
        Bind("jpeg_std_error", functions.std_error),
        Bind("jpeg_CreateDecompress", functions.create_decompress),
        Bind("jpeg_destroy_decompress", functions.destroy_decompress),
        Bind("jpeg_mem_src", functions.mem_src),
        Bind("jpeg_read_header", functions.read_header),
        Bind("jpeg_start_decompress", functions.start_decompress),
        Bind("jpeg_read_scanlines", functions.read_scanlines),
        Bind("jpeg_finish_decompress", functions.finish_decompress),
        Bind("jpeg_CreateCompress", functions.create_compress),
        Bind("jpeg_destroy_compress", functions.destroy_compress),
        Bind("jpeg_mem_dest", functions.mem_dest),
        Bind("jpeg_set_defaults", functions.set_defaults),
        Bind("jpeg_set_quality", functions.set_quality),
        Bind("jpeg_start_compress", functions.start_compress),
        Bind("jpeg_write_scanlines", functions.write_scanlines),
        Bind("jpeg_finish_compress", functions.finish_compress),
    };
    for (const Entry& entry : entries)
    {
        *entry.slot = dlsym(handle, entry.name);
        if (*entry.slot == nullptr)
        {
            dlclose(handle);
            return false;
        }
    }
    g_functions = functions;
    g_handle = handle;
    return true;
}

bool JpegLibrary::IsLoaded()
{
    std::lock_guard lock(g_mutex);
    return g_handle != nullptr;
}

void JpegLibrary::Free()
{
    std::lock_guard lock(g_mutex);
    if (g_handle == nullptr)
        return;
    dlclose(g_handle);
    g_handle = nullptr;
    // Clears the pointers, which would otherwise lead into unloaded code.
    g_functions = Functions{};
}

namespace
{

// The decoder behind the readers: fitWidth and fitHeight above 0 read a larger picture at the first of 1/2, 1/4 and
// 1/8 of its size that fits them, and refuse it when none does.
bool DecodeJpeg(const uint8_t* data, size_t size, JpegPixelOrder order, JpegTarget target, void* context,
                int32_t fitWidth, int32_t fitHeight, int32_t& width, int32_t& height)
{
    width = height = 0;
    if (!JpegLibrary::IsLoaded() || data == nullptr || size == 0 || target == nullptr)
        return false;
    auto state = std::make_unique<DecodeState>();
    jpeg_decompress_struct& info = state->info;
    SetUpErrors(state->errors);
    info.err = &state->errors.base;
    // Errors raised by the library and the explicit longjmp calls below both arrive here with a
    // value other than 0. The jump must stay within this call, as the buffer is void once the
    // function has returned.
    if (setjmp(state->errors.jump) != 0)
    {
        if (state->created)
            g_functions.destroy_decompress(&info);
        return false;
    }
    // The library compares this version and struct size with its own and raises an error when they
    // differ, which rejects a build that does not match the header.
    g_functions.create_decompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    state->created = true;
    g_functions.mem_src(&info, data, static_cast<unsigned long>(size));
    if (g_functions.read_header(&info, TRUE) != JPEG_HEADER_OK)
        longjmp(state->errors.jump, 1);
    // Multiplied in 64 bits, since two 32-bit sides could overflow. 8192 x 4096 is exactly the
    // limit and passes; one more row is refused.
    int64_t pixels = static_cast<int64_t>(info.image_width) * info.image_height;
    bool grey = info.num_components == 1;
    // One component is grey and three are colour; other counts, such as four-component CMYK, are
    // refused.
    if (pixels <= 0 || pixels > kJpegMaxPixels || (!grey && info.num_components != 3))
        longjmp(state->errors.jump, 1);
    // Colour pictures decode straight into four-byte pixels when asked (the library's extended colour spaces).
    const bool rgba = order == JpegPixelOrder::Rgba;
    const int bytesPerPixel = rgba ? 4 : 3;
    info.out_color_space = grey ? JCS_GRAYSCALE : (rgba ? JCS_EXT_RGBA : JCS_RGB);
    // The library's scaled output rounds up.
    JDIMENSION denominator = 1;
    const auto scaled = [](JDIMENSION side, JDIMENSION by)
    {
        return (side + by - 1) / by;
    };
    if (fitWidth > 0 && fitHeight > 0)
    {
        // Tries 1, 2, 4 and 8 and leaves with 16 when none fits. For 1000 x 600 into 300 x 300,
        // the width gives 1000, then 500, then 250, so it stops at 4 with 250 x 150.
        while (denominator <= 8 && (scaled(info.image_width, denominator) > static_cast<JDIMENSION>(fitWidth) ||
                                    scaled(info.image_height, denominator) > static_cast<JDIMENSION>(fitHeight)))
            denominator *= 2;
        if (denominator > 8)
            longjmp(state->errors.jump, 1);
        info.scale_num = 1;
        info.scale_denom = denominator;
    }
    g_functions.start_decompress(&info);
    // Checked before memory is asked for: the row stride and the caller's allocation both rest on
    // these numbers.
    if (info.output_components != (grey ? 1 : bytesPerPixel) ||
        info.output_width != scaled(info.image_width, denominator) ||
        info.output_height != scaled(info.image_height, denominator))
        longjmp(state->errors.jump, 1);
    width = static_cast<int32_t>(info.output_width);
    height = static_cast<int32_t>(info.output_height);
    // From here on width and height stay set even if decoding fails, because the target has
    // already been asked with them.
    uint8_t* const out = target(context, width, height);
    if (out == nullptr)
        longjmp(state->errors.jump, 1);
    // The stride is that of the final pixels. A grey line arrives as one byte a pixel and fills
    // only the front of its row until it is spread.
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    while (info.output_scanline < info.output_height)
    {
        uint8_t* row = out + stride * info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (g_functions.read_scanlines(&info, rows, 1) != 1)
            longjmp(state->errors.jump, 1);
        if (grey && rgba)
        {
            // Spread the grey bytes, read into the front of the row, over four bytes from the back.
            for (int32_t x = width - 1; x >= 0; --x)
            {
                // Going backwards keeps unread bytes intact: with a width of 3, x = 2 writes bytes
                // 8 to 11, x = 1 writes 4 to 7, and x = 0 writes 0 to 3, each after its grey byte
                // was read.
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[x];
                row[4 * x + 3] = 0xFF;
            }
        }
        else if (grey)
        {
            // Spread the grey bytes, read into the front of the row, over three channels from the back.
            for (int32_t x = width - 1; x >= 0; --x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
        }
        else if (order == JpegPixelOrder::Bgr)
        {
            // The library was asked for RGB, so the first and third bytes are exchanged in place.
            for (int32_t x = 0; x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        }
    }
    g_functions.finish_decompress(&info);
    g_functions.destroy_decompress(&info);
    return true;
}

// Reads into a JpegImage (empty on failure).
bool DecodeJpegImage(const uint8_t* data, size_t size, JpegPixelOrder order, int32_t fitWidth, int32_t fitHeight,
                     JpegImage& image)
{
    image = JpegImage{};
    const size_t bytesPerPixel = order == JpegPixelOrder::Rgba ? 4 : 3;
    struct Sized
    {
        JpegImage* image;
        size_t bytesPerPixel;
    } sized{&image, bytesPerPixel};
    const auto target = [](void* context, int32_t width, int32_t height) -> uint8_t*
    {
        auto* s = static_cast<Sized*>(context);
        // The buffer is sized once, before the first row is written, so the pointer returned stays
        // valid for the whole decode.
        s->image->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * s->bytesPerPixel);
        return s->image->pixels.data();
    };
    if (DecodeJpeg(data, size, order, target, &sized, fitWidth, fitHeight, image.width, image.height))
        return true;
    // A failure in the middle of the picture leaves a size and some rows behind; the reset keeps
    // the promise of an empty image.
    image = JpegImage{};
    return false;
}

} // namespace

bool JpegReadInto(const uint8_t* data, size_t size, JpegPixelOrder order, JpegTarget target, void* context,
                  int32_t& width, int32_t& height)
{
    // Zero for both limits means no scaling: the picture comes at full size or is refused.
    return DecodeJpeg(data, size, order, target, context, 0, 0, width, height);
}

bool JpegRead(const uint8_t* data, size_t size, JpegPixelOrder order, JpegImage& image)
{
    return DecodeJpegImage(data, size, order, 0, 0, image);
}

bool JpegReadFitted(const uint8_t* data, size_t size, JpegPixelOrder order, int32_t maxWidth, int32_t maxHeight,
                    JpegImage& image)
{
    // Has to be caught here, because DecodeJpeg takes a limit of 0 or less as no limit and would
    // return the picture at full size.
    if (maxWidth <= 0 || maxHeight <= 0)
    {
        image = JpegImage{};
        return false;
    }
    return DecodeJpegImage(data, size, order, maxWidth, maxHeight, image);
}

bool JpegWrite(const uint8_t* pixels, int32_t width, int32_t height, JpegPixelOrder order, int32_t quality,
               std::vector<uint8_t>& file)
{
    file.clear();
    if (!JpegLibrary::IsLoaded() || pixels == nullptr || width <= 0 || height <= 0 || width > 65500 || height > 65500 ||
        order == JpegPixelOrder::Rgba)
        return false;
    auto state = std::make_unique<EncodeState>();
    jpeg_compress_struct& info = state->info;
    SetUpErrors(state->errors);
    info.err = &state->errors.base;
    // Done before setjmp, so an allocation failure leaves as a plain C++ exception with no codec
    // object to clean up.
    state->row.resize(static_cast<size_t>(width) * 3);
    if (setjmp(state->errors.jump) != 0)
    {
        if (state->created)
            g_functions.destroy_compress(&info);
        std::free(state->buffer);
        return false;
    }
    g_functions.create_compress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    state->created = true;
    g_functions.mem_dest(&info, &state->buffer, &state->size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives the component setup from in_color_space, so the input fields must be set before it,
    // and the quality after it, since it also resets the quantization tables.
    g_functions.set_defaults(&info);
    // The last argument keeps the quantization values within 8 bits, which a baseline file needs
    // even at low quality.
    g_functions.set_quality(&info, quality < 0 ? 0 : quality > 100 ? 100 : quality, TRUE);
    g_functions.start_compress(&info, TRUE);
    size_t stride = static_cast<size_t>(width) * 3;
    while (info.next_scanline < info.image_height)
    {
        const uint8_t* source = pixels + stride * info.next_scanline;
        uint8_t* row = state->row.data();
        // The line is copied because the swap below works in place and the caller's pixels are
        // const.
        std::memcpy(row, source, stride);
        if (order == JpegPixelOrder::Bgr)
            for (int32_t x = 0; x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        JSAMPROW rows[1] = {row};
        g_functions.write_scanlines(&info, rows, 1);
    }
    // Writes out the remaining data and sets the final buffer and size; both are read only after
    // this call.
    g_functions.finish_compress(&info);
    file.assign(state->buffer, state->buffer + state->size);
    g_functions.destroy_compress(&info);
    std::free(state->buffer);
    return true;
}

} // namespace platform
