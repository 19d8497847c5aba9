/*
 * Reads and writes PNG pictures through libpng's simplified png_image interface. Both readers open
 * their source and leave the rest to Finish, which checks the size, decodes and packs the pixels
 * into words. Both writers let PrepareWrite unpack the words into bytes and fill the png_image,
 * then hand the bytes to libpng. On failure libpng's message is copied out and the png_image is
 * freed.
 */
#include "platform/PngFile.h"

#include <png.h>

#include <cstring>

namespace platform
{

namespace
{

// Expects an image on which a begin-read call has been made, failed or not. The caller's width,
// height and pixels are assigned only after decoding has succeeded, so a failed read leaves them
// as they were.
bool Finish(png_image& image, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels, std::string& error)
{
    if (PNG_IMAGE_FAILED(image))
    {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // The header is known here but no pixel memory is taken yet, so the limit also bounds the
    // allocation below: 16384 x 16384 pixels of 4 bytes are 1 GiB.
    if (image.width == 0 || image.height == 0 || image.width > MaxPngSide || image.height > MaxPngSide)
    {
        error = "picture size out of range";
        png_image_free(&image);
        return false;
    }
    // Setting the format before the finishing call makes libpng convert to four 8-bit channels,
    // which is what lets one 32-bit word hold one pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> read(static_cast<size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, read.data(), 0, nullptr) == 0)
    {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    pixels.resize(read.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        // libpng stores red, green, blue, alpha in memory order. Building the word by shifts gives
        // the same value on either byte order: 11 22 33 FF becomes 0xFF332211.
        uint8_t bytes[4];
        std::memcpy(bytes, &read[i], 4);
        pixels[i] = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    return true;
}

} // namespace

bool PngRead(const std::string& path, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels,
             std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // The result is not tested here because a failure is also recorded in the image, where Finish
    // looks for it.
    png_image_begin_read_from_file(&image, path.c_str());
    return Finish(image, width, height, pixels, error);
}

bool PngReadMemory(const uint8_t* data, size_t size, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels,
                   std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, data, size);
    return Finish(image, width, height, pixels, error);
}

namespace
{

// The picture's bytes as libpng's simplified writer takes them; false when the size is out of range.
bool PrepareWrite(int32_t width, int32_t height, const uint32_t* pixels, bool opaque, png_image& image,
                  std::vector<uint8_t>& bytes, std::string& error)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || width > MaxPngSide || height > MaxPngSide)
    {
        error = "picture size out of range";
        return false;
    }
    // Opaque pictures drop the top byte of each word: 0xFF332211 is written as 11 22 33, otherwise
    // as 11 22 33 FF.
    const int32_t channels = opaque ? 3 : 4;
    bytes.resize(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    {
        for (int32_t c = 0; c < channels; ++c)
            bytes[i * channels + c] = static_cast<uint8_t>(pixels[i] >> (8 * c));
    }
    // The image is set up only after the checks have passed, so callers must not touch it, not
    // even to free it, when this function returns false.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    return true;
}

bool WriteFailed(png_image& image, std::string& error)
{
    error = image.message;
    png_image_free(&image);
    return false;
}

} // namespace

bool PngWrite(const std::string& path, int32_t width, int32_t height, const uint32_t* pixels, bool opaque,
              std::string& error)
{
    png_image image;
    std::vector<uint8_t> bytes;
    if (!PrepareWrite(width, height, pixels, opaque, image, bytes, error))
        return false;
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0)
        return WriteFailed(image, error);
    return true;
}

bool PngWriteMemory(int32_t width, int32_t height, const uint32_t* pixels, bool opaque, std::vector<uint8_t>& file,
                    std::string& error)
{
    png_image image;
    std::vector<uint8_t> bytes;
    file.clear();
    if (!PrepareWrite(width, height, pixels, opaque, image, bytes, error))
        return false;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call writes the file
    // into a buffer of that size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr) == 0)
        return WriteFailed(image, error);
    file.resize(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, bytes.data(), 0, nullptr) == 0)
    {
        file.clear();
        return WriteFailed(image, error);
    }
    // The second call stores the number of bytes really written in size, so the vector is fitted
    // to it.
    file.resize(size);
    return true;
}

} // namespace platform
